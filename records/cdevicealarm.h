#pragma once
// The device alarm record window: the search tab asks for the alarm times of a channel, the
// result tab lists them, and a double click plays the recording around an alarm in video
// window 0. A right click on a video window offers close, local zoom, snapshot and recording.
#include <QDateTime>
#include <QFrame>
#include <QModelIndex>
#include <QPoint>

class CAlarmSearchResultPanel;
class CBottomFrame;
class CDeviceAlarmOption;
class CLogoTitle;
class CPlaybackLeftPanel;
class CVideoWnd;
class QAction;
class QMenu;
class QTableView;

class CDeviceAlarm : public QFrame
{
    Q_OBJECT
public:
    enum { VideoWindows = 4, LeadSeconds = 5, PlaySeconds = 300 };
    // Data of the video menu's entries.
    enum MenuEntry { CloseWindow = 1, CloseAll = 2, Capture = 4, Record = 5, LocalRange = 10 };

    explicit CDeviceAlarm(QWidget *parent = nullptr);
    ~CDeviceAlarm() override;

    CLogoTitle *titleBar() const { return m_titleBar; }
    CDeviceAlarmOption *optionPanel() const { return m_option; }
    CAlarmSearchResultPanel *resultPanel() const { return m_result; }
    CPlaybackLeftPanel *leftPanel() const { return m_leftPanel; }
    CVideoWnd *videoArea() const { return m_videoWnd; }
    CBottomFrame *bottomFrame() const { return m_bottom; }
    int currentTab() const;
    void *videoWindowHandle(int index) const;

    // The played range around an alarm at local time t: t - 5 s to t + 295 s.
    static void playRange(const QDateTime &alarm, QDateTime *begin, QDateTime *end);
    // The right-click menu of a video window (the caller owns it).
    QMenu *buildVideoMenu(void *hWnd);

public slots:
    void onPlay(const QModelIndex &index);
    void onRightClicked(void *hWnd);
    void onMenuTriggered(QAction *action);
    void onCloseAll();
    void onClosePlay(void *hWnd);
    void onClosePlay() { onClosePlay(nullptr); }
    void onLocalRange(void *hWnd, bool on);
    void onLocalRange(void *hWnd, QPoint start, QPoint end, int width, int height);
    void onCapture();
    void onRecord(bool on);
    void onShowSearchResult();
    // A playback of one of its windows that the SDK refused or ended with a code: the window
    // says why.
    void onPlayFailed(void *hWnd, int code);
    void setCurrentTab(int index);

private:
    // Stops the four windows; 0, or the first code the SDK refused with.
    int stopAll();

    CLogoTitle *m_titleBar;
    CPlaybackLeftPanel *m_leftPanel;
    CDeviceAlarmOption *m_option;
    CAlarmSearchResultPanel *m_result;
    QTableView *m_searchResultTable;
    CVideoWnd *m_videoWnd;
    CBottomFrame *m_bottom;
};
