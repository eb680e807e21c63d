#pragma once
// The split-window video grid that every video screen embeds: pages of play windows under a
// page tab bar, one active window, windows addressed by the native handle of their surface.
#include <QFrame>
#include <QPoint>
#include <QRect>

#include <functional>

#include "videotypes.h"

class CVideoWindow;
class CVideoWidget;
class CWndTabBar;
class QSubWidget;
class QStackedWidget;
class CVideoWndPrivate;

class CVideoWnd : public QFrame
{
    Q_OBJECT
public:
    // pageType: 1 decoder display, 2 alarm-linkage video, 3 live display, 4 playback.
    explicit CVideoWnd(int pageType, QWidget *parent = nullptr);
    ~CVideoWnd() override;

    static void SetLanguageFile(QString path);
    // Tests that start the program's language over: the next SetLanguageFile reads its file.
    static void ForgetLanguageFile();
    static void SetSkinPath(QString path);
    void SetDropHandler(QObject *handler);
    // Asked for each window before it leaves use or sight (a smaller split, its page's tab
    // closed), from the last one: false keeps it, and its page and split as they are. Boxes
    // asked meanwhile wait for the walk's end.
    using LeaveCheck = std::function<bool(void *hWnd)>;
    void SetLeaveCheck(LeaveCheck check);
    // The check of grids of live windows: a window's live video (or its wait for its device)
    // is closed before the window goes; false when the SDK refused the stop (told).
    static bool CloseLiveVideoBeforeLeaving(void *hWnd);
    // kind 0 live windows, 2 playback windows; maximum windows in use; auto-paging (live only).
    void Init(int kind, int maximum, bool autoPage);
    void SetPtzExtendPanel(QWidget *panel);
    void ClearPtzExtendPanel() { SetPtzExtendPanel(nullptr); }
    void SetColorValue(int brightness, int contrast, int saturation, int hue);
    void SetFullScreen(bool on);
    bool IsFullScreen() const;
    void SetTabBarVisible(bool on);
    void UpdateSideBarPos();

    Q_INVOKABLE int GetPageCount() const;
    CVideoWindow *GetPage(int index) const;
    CVideoWindow *GetCurrentPageWidget() const;
    Q_INVOKABLE int GetPageWndCount(int index) const;
    // The number of windows the page shown shows.
    int GetShownSplit() const;
    Q_INVOKABLE int GetWndCount() const;

    Q_INVOKABLE void *GetActiveWnd() const;
    Q_INVOKABLE void *GetWndHandle(int index) const;
    void *GetWndHandleAt(int index) const { return GetWndHandle(index); }
    Q_INVOKABLE void *GetOrAddWndHandle(int index);
    Q_INVOKABLE int GetWndIndex(void *hWnd) const;
    Q_INVOKABLE int GetActiveIndex() const;
    void GetWndPosition(void *hWnd, int *page, int *indexInPage) const;
    QSubWidget *GetSubWidget(void *hWnd) const;
    CVideoWidget *GetVideoWidget(void *hWnd) const;

    Q_INVOKABLE void SetWndMessage(void *hWnd, QString text);
    int OpenPicture(void *hWnd, QString path);
    void ClosePicture(void *hWnd);
    void SetOperateMode(void *hWnd, int mode);
    void UpdateWnd(void *hWnd);
    void UpdateWndAt(int index);
    bool IsWndFloating(void *hWnd) const;
    void SetWndFloatingSize(void *hWnd, bool floating, int width, int height);
    // keptFor: the channel the program opens in the window again by itself, whose fisheye mount
    // and shape chosen by the operator the next stream keeps; empty, the next starts afresh.
    void CloseVRView(QString keptFor, void *hWnd);
    // The channel the window plays now (a mount and shape kept for another one go).
    void SetVRChannel(void *hWnd, const QString &channelId);
    void SetAudioBtnCheck(void *hWnd, bool on);
    void SetRecordBtnCheck(void *hWnd, bool on);
    void SetPlayBtnCheck(void *hWnd, bool on);
    // A window's record (1) or audio (3) state: its own button follows, and for the active
    // window so does the tool bar attached to wndBtnStateChanged.
    void SetWndBtnState(void *hWnd, Btn_type_EX type, int nState);
    void ResetWnd(void *hWnd);
    void SetWndPos(void *hWnd, int position);
    void SetWndSpeed(void *hWnd, int speed);
    QRect GetWndRect(void *hWnd) const;
    CVideoWidget *FindWndOnCurrentPage(void *hWnd) const;
    CVideoWidget *FindWndOnCurrentPage(void *hWnd, int, int) const { return FindWndOnCurrentPage(hWnd); }

    CWndTabBar *tabBar() const;
    // Play windows ever created; windows parked for reuse.
    int createdCount() const;
    int spareCount() const;
    int allocatedPageCount() const;

signals:
    void sig_activeWnd(void *hWnd);
    void sig_OnRightMouseClick(void *hWnd);
    void sig_OnWndBtnClick(void *hWnd, Btn_type_EX type);
    void sig_SliderMoved(void *hWnd, int value);
    void sig_SendPtzCommand(void *hWnd, int command, int type);
    void sig_RectanglePoint(void *hWnd, QPoint start, QPoint cur);
    void sig_SelectRegion(void *hWnd, QPoint start, QPoint end, int width, int height);
    void sig_KeyPressEvent(int nKey);
    void wndShowModeChanged(void *hWnd, int nMode);
    void defaultColor();
    void colorChanged(int brightness, int contrast, int saturation, int hue);
    void colorDefault(int brightness, int contrast, int saturation, int hue);
    void ptzContral(int code, int value);
    void wndClosed(void *hWnd);
    void activeWnd(int windowNumber);
    // The button state of the active window, for an attached tool bar.
    void wndBtnStateChanged(Btn_type_EX type, int nState);
    // The page shown or its split changed: the number of windows it shows now.
    void splitShown(int count);

public slots:
    int GetCurrentPage() const;
    void SetCurrentPage(int nPageIndex);
    void SetShowWndNum(int nNum, int nPageIndex = -1, bool bManual = false);
    void SetActiveWnd(void *hWnd, bool bSend = false);
    void SetActiveWnd(int index, bool bSend = false);
    void ActiveNext(bool bActive = true);
    void slot_setActiveWnd(void *hWnd);
    void setWndFloating(void *hWnd, bool floating);
    bool onBufferChanged(const char *data, int width, int height, long hWnd);
    void onInfoFrameCallBack(long type, const char *buf, long size, long hWnd);
    void slot_OnRightMouseClick(void *hWnd);
    void slot_OnWndBtnClicked(void *hWnd, Btn_type_EX type);
    void slot_OnWndBtnClicked(Btn_type_EX type);
    void slot_dbWndClick(void *hWnd);
    void slot_SliderMoved(int value);
    void onRClickedTab(int index);
    void onCloseTab();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;

private:
    // Ends the fisheye view of the window (every window with none named) that plays no stream
    // and is not moved on to another stream of channelId, the channel whose stream ended.
    void endFisheyeViews(void *hWnd, const QString &channelId);
    friend class CVideoWndPrivate;
    int m_pageType;
    CVideoWndPrivate *d;
};
