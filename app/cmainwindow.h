#pragma once
#include <QFrame>
#include <QLabel>
#include <QPoint>
#include <functional>

#include "cpanelhost.h"
#include "ctitlebar.h"

class QLabel;
class QStackedLayout;
class QVBoxLayout;
class QToolButton;
class CAlarmLinkVideoDlg;
class CContralPanel;
class CDeviceAlarm;
class CDevicePicture;
class CFloatingFrame;
class CMainTabBar;
class CMonitorPanel;
class CPlayBackPanel;

// The main window's own title bar: a hidden convert button, and a close that waits 3 s when
// the TV wall was opened less than 3000 ms before.
class CMainTitleBar : public CTitleBar
{
    Q_OBJECT
public:
    explicit CMainTitleBar(QWidget *window);

    void setTVWallTime(qint64 tick)
    {
        m_tvWallTime = tick;
        m_tvWallOpened = true;
    }
    qint64 tvWallTime() const { return m_tvWallTime; }
    bool shutdownDelayed() const { return m_delayShutdown; }
    QToolButton *convertButton() const { return m_btnConvert; }

    // How the close waits; tests replace it.
    static std::function<void(int ms)> sleeper;
    // How long the close lets the decoder task worker carry out what is queued.
    static constexpr int kDecoderTasksWaitMs = 10000;
    // Ends the program as the close button does; false when the operator chose to stay, or when
    // a quit already runs.
    bool quit();
    // A restart asked while the quit runs (at one of its questions): true when a quit runs, which
    // then ends with the restart unless a later question keeps this instance.
    bool restartAtQuitEnd();
    // The close waits a while (the TV wall was opened just before).
    bool closeWaits() const;
    // What every end of the program does first: the decoder tasks and calls queued are carried
    // out for a while, those left are told, and the decoders' connections close.
    void finishHandedWork();

public slots:
    void setSkinPath(const QString &path) override;
    void onMinimal() override;
    void onMaxNormal(bool checked = false) override;
    void onClose() override;
    void onConvert();

signals:
    void sig_convert();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Downloads not finished are named, and the operator may stay with them running.
    bool mayEndDownloads();

    QToolButton *m_btnConvert;
    bool m_delayShutdown = false;
    bool m_quitting = false;
    bool m_restartAtEnd = false;
    qint64 m_tvWallTime = 0;
    bool m_tvWallOpened = false;
};

// A picture that drags the main window with the mouse.
class CMainLogo : public QLabel
{
    Q_OBJECT
public:
    CMainLogo(QWidget *mainWindow, QWidget *parent);
    // The picture gives way to the tabs: it may shrink to nothing and shows only when whole.
    void setYielding();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_dragging = false;
    bool m_yielding = false;
    QPoint m_pressPos;
    QPoint m_windowPos;
    QWidget *m_mainWindow;
};

// The frameless top-level window the operator works in after login.
class CMainWindow : public QFrame, public CPanelHost
{
    Q_OBJECT
public:
    explicit CMainWindow(QWidget *parent = nullptr);
    ~CMainWindow() override;

    CMainTitleBar *titleBar() const { return m_titleBar; }
    CMainTabBar *tabBar() const { return m_tabBar; }
    CMonitorPanel *monitorPanel() const { return m_monitorPanel; }
    CPlayBackPanel *playbackWindow() const { return m_playback; }
    CDevicePicture *pictureWindow() const { return m_picture; }
    CDeviceAlarm *alarmRecordWindow() const { return m_alarmRecord; }
    CContralPanel *controlPanel() const { return m_controlPanel; }
    CFloatingFrame *titleFrame() const { return m_titleFrame; }
    int currentTab() const { return m_currentTab; }
    bool isCompactMode() const { return m_compact; }
    int currentPage() const;
    // Asked before the program ends: pages with edits not applied settle them with the
    // operator; false when the program should stay (and the page is shown).
    bool mayQuit();
    // The quit will ask the operator something (edits not applied, arm all running).
    bool quitAsks() const;

signals:
    void wndMoved(const QPoint &pos);

public slots:
    int addPanel(const QString &tabName, QWidget *widget) override;
    void setCurrentPanel(QWidget *widget) override;
    void onMapMode() {}
    void switchPanel(int index);
    void showNormaled();
    void onModifyPw();
    void onAlarm(int) {}
    // flag: the save at the server's loss.
    void SavePreview(bool flag = false);
    void restorePreview(bool manual = false);
    void slot_convert();
    void slot_KeyPressEvent(int key);
    void getTVWallTime(qint64 tick);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void initGeometry();
    bool enterConvertMode();
    bool leaveConvertMode();
    void showTitleFrameFloating();
    void rebuildMainLayout();

    CMainTitleBar *m_titleBar;
    CMainTabBar *m_tabBar;
    CMainLogo *m_logo = nullptr;
    QStackedLayout *m_pages;
    QFrame *m_pagesFrame;
    CFloatingFrame *m_titleFrame;
    QVBoxLayout *m_mainLayout;
    CMonitorPanel *m_monitorPanel;
    CPlayBackPanel *m_playback = nullptr;
    CDevicePicture *m_picture = nullptr;
    CDeviceAlarm *m_alarmRecord = nullptr;
    CContralPanel *m_controlPanel = nullptr;
    CAlarmLinkVideoDlg *m_alarmLink;
    int m_currentTab = 0;
    bool m_compact = false;
    bool m_restoringState = false;
    // The file holds the layout saved at the server's loss, not yet brought back.
    bool m_layoutAwaitsRestore = false;
};
