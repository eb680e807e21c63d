#pragma once
// The device alarm record window: the search tab asks for the alarm times of a channel, the
// result tab lists them, and a double click plays the recording around an alarm in video
// window 0.
#include <QDateTime>
#include <QFrame>
#include <QModelIndex>

#include <functional>

class CAlarmSearchResultPanel;
class CDeviceAlarmOption;
class CLogoTitle;
class QButtonGroup;
class QStackedWidget;
class QTableView;

class CDeviceAlarm : public QFrame
{
    Q_OBJECT
public:
    enum { VideoWindows = 4, LeadSeconds = 5, PlaySeconds = 300 };

    // Starts (channel id, source, begin, end) or stops (empty channel id) the time playback
    // of a window; the window is given by its native handle.
    using PlaybackControl = std::function<void(void *hWnd, const QString &channelId, int source,
                                               const QDateTime &begin, const QDateTime &end)>;

    explicit CDeviceAlarm(QWidget *parent = nullptr);
    ~CDeviceAlarm() override;

    CLogoTitle *titleBar() const { return m_titleBar; }
    CDeviceAlarmOption *optionPanel() const { return m_option; }
    CAlarmSearchResultPanel *resultPanel() const { return m_result; }
    int currentTab() const;
    void *videoWindowHandle(int index) const;

    void setPlaybackControl(const PlaybackControl &control) { m_playback = control; }
    // The played range around an alarm at local time t: t - 5 s to t + 295 s.
    static void playRange(const QDateTime &alarm, QDateTime *begin, QDateTime *end);

public slots:
    void onPlay(const QModelIndex &index);
    void onClosePlay(void *hWnd = nullptr);
    void onCloseAll();
    void onShowSearchResult();
    void setCurrentTab(int index);

private:
    CLogoTitle *m_titleBar;
    CDeviceAlarmOption *m_option;
    CAlarmSearchResultPanel *m_result;
    QTableView *m_searchResultTable;
    QButtonGroup *m_tabs;
    QStackedWidget *m_pages;
    QList<QWidget *> m_videoWindows;
    QList<int> m_playHandles;
    PlaybackControl m_playback;
};
