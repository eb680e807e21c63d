#pragma once
// The video area of the live view: the split grid, its tool bar and the notice bar. Opens and
// closes channels, devices and departments in the grid's windows through the client, keeps the
// windows of one channel on one stream and follows the active window.
#include <QFrame>
#include <QHash>
#include <QModelIndex>
#include <QPoint>
#include <QSet>

class CLogInfoDlg;
class CMonitorToolBar;
class CNoticeBar;
class CPlayWndInfo;
class CPTZExtendPanel;
class CVideoWnd;
class CDepartment;
class CDevice;
class QAction;
class QActionGroup;
class QGridLayout;
class QMenu;
class CLiveZoomOverlay;

class CBroadcastDlg;

class CDisplayBox : public QFrame
{
    Q_OBJECT
public:
    explicit CDisplayBox(QWidget *parent = nullptr, bool mapMode = false);
    ~CDisplayBox() override;

    CVideoWnd *videoWnd() const { return m_grid; }
    CMonitorToolBar *toolBar() const { return m_toolBar; }
    CNoticeBar *noticeBar() const { return m_noticeBar; }
    CLogInfoDlg *logInfoDlg() const { return m_logDlg; }
    CPTZExtendPanel *ptzExtendPanel() const { return m_ptzPanel; }
    // The broadcast dialog, made by the first press of the broadcast button.
    CBroadcastDlg *broadcastDlg() const { return m_broadcastDlg; }
    bool isMapMode() const { return m_mapMode; }

    // Number of windows in use of the grid.
    int wndCount() const;
    void enterCompactMode();
    void leaveCompactMode();
    bool isCompactMode() const { return m_compact; }
    // Gives the active window to the map as a floating surface of its own; returns its handle.
    void *popOutActiveWnd(QWidget **surface);

    // The right-click menu of hWnd as it would be shown; the caller owns it.
    QMenu *buildWndMenu(void *hWnd);
    QMenu *fluencyMenu() const { return m_fluencyMenu; }
    QList<QAction *> fluencyActions() const { return m_fluencyActions; }
    // The rectangle drawn over hWnd during a zoom selection, null when none was drawn.
    CLiveZoomOverlay *zoomOverlay(void *hWnd) const;
    // Replaces QMenu::exec for tests; returns the chosen action or null.
    using MenuRunner = QAction *(*)(QMenu *menu);
    static void setMenuRunner(MenuRunner runner);

signals:
    void selectChannel(QString channelId);
    void sig_KeyPressEvent(int nKey);

public slots:
    void onOpenVideo(QString channelId, int stream);
    void onPlayDevice(QString deviceId);
    void onPlayDepart(QString departmentId);
    void onCloseDevice(QString deviceId);
    void onCloseDepart(QString departmentId);
    void onCloseVideo(void *hWnd);
    void onCloseVideo(QModelIndex index);
    void onCloseAll();
    void onWndClosed(void *hWnd);
    void onVideoOpened(QString channelId, void *hWnd);
    void onVideoClosed(QString channelId, void *hWnd);
    void onVideoException(void *hWnd, QString text);
    // The split of the page shown, or of the given page (a tour's windows are the first page's).
    void changePageNo(int n);
    void changePageNo(int n, int page);
    void onShowModeChanged(void *hWnd, int mode);
    // A window made active: by the operator's click, or by the program (a split change, the
    // saved layout), whose sound refusals go to the notice line.
    void onActiveWnd(void *hWnd, bool byOperator = true);
    // The saved layout's restore after the server link's return: the active window is the one
    // it was, and the panels take it again; the sound stays where the reopens put it back, as
    // at a device's return.
    void onActiveWndBack(void *hWnd);
    // Shows the split tool bar as a frameless window at the bottom centre of the desktop.
    void showToolBarFloating();

    // Window operations: full screen, broadcast, context menu, local zoom, colour and PTZ.
    void showFullScreen(bool on);
    void broadcast(bool on);
    void onRightClicked(void *hWnd);
    void onMenuTriggered(QAction *action);
    void onCapture();
    void onRecord(bool on);
    void onSound(bool on);
    void onPlayMode(QAction *action);
    void onLocalRange(void *hWnd, bool on);
    void onLocalRange(void *hWnd, QPoint start, QPoint end, int width, int height);
    void onRectanglePoint(void *hWnd, QPoint start, QPoint cur);
    void onColorChanged(int brightness, int contrast, int saturation, int hue);
    void onColorDefault(int brightness, int contrast, int saturation, int hue);
    void onDefaultColor();
    void onPTZCommand(int code, int value);
    void onCommanded(int type, int code, int value);
    void onShowLogInfoDlg();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    enum PlayResult { Opened, WindowSearchEnded, AllWindowsBusy };
    static bool tourHoldsTheWindows();
    // Opens the channels of one device from window index *index on; stops when the window
    // search ended (no handle or no record) or when no window is free for a channel.
    PlayResult playDeviceFrom(CDevice *dev, int stream, int *index);
    PlayResult playDepartFrom(CDepartment *dept, int stream, int *index);
    // Closes this box's windows in use, those of the channels given when there are.
    void closeOwnWindows(const QSet<QString> *channels);
    // The live video channels of a device, of every device under a department.
    static void addLiveChannels(CDevice *dev, QSet<QString> *channels);
    static void addLiveChannels(CDepartment *dept, QSet<QString> *channels);
    void colourRefused(void *hWnd);
    void showWindowsPicture(const CPlayWndInfo *rec);
    // Makes hWnd the window the side bar acts on: the registry's active window, its camera's
    // presets and cruises, its colours and the PTZ keys. Its record when it plays live video.
    CPlayWndInfo *takeSideBar(void *hWnd);
    // The side bar's window shows no camera: the PTZ panel is off and shows no camera's
    // presets and cruises.
    void leaveNoCamera();
    // The side bar came to stand on a surface: this grid's active window takes it back.
    void onSideBarAnchor(QWidget *anchor);
    // Turns off the live sound of another window than hWnd before hWnd's opens; false when the
    // SDK would not turn it off (told): one audio source plays, and hWnd's stays off.
    bool silenceOtherSound(void *hWnd);
    // Tells on the notice line what a window in its reconnect countdown does at its reopen.
    static void tellCountdown(const char *key, const CPlayWndInfo *rec);
    void placeInLayout();
    // The grid, the tool bar and the notice bar leave the layout; the grid becomes a window.
    void detachFromLayout();
    void buildFluencyMenu();
    // The window the menu's items act on: the one whose menu stands (another may become active
    // meanwhile), else the active one.
    void *targetWnd() const;
    // The menu's window shows another camera than when its menu was built (a tour's step, say):
    // an entry for that camera leaves the new one alone, and the notice line says so.
    bool menuCameraLeft() const;

    QGridLayout *m_layout = nullptr;
    CVideoWnd *m_grid = nullptr;
    CMonitorToolBar *m_toolBar = nullptr;
    CNoticeBar *m_noticeBar = nullptr;
    CLogInfoDlg *m_logDlg = nullptr;
    CPTZExtendPanel *m_ptzPanel = nullptr;
    CBroadcastDlg *m_broadcastDlg = nullptr;
    QMenu *m_fluencyMenu = nullptr;
    QActionGroup *m_fluencyGroup = nullptr;
    QList<QAction *> m_fluencyActions;
    void *m_menuWnd = nullptr;
    // The channel the menu's window showed or waited for when its menu was built.
    QString m_menuChannel;
    // The stream of each window whose settings were given back (window to its stream's bind).
    QHash<void *, quint64> m_restoredStreams;
    bool m_mapMode = false;
    // The map box's split count; the live box's is the registry's, which others read.
    int m_splitCount = 4;
    QMetaObject::Connection m_sideBarLink;
    bool m_compact = false;
};
