#pragma once
// Small frameless window that plays the camera of a running alarm and closes the video
// 20 seconds after the alarm has stopped. Placed by its number in 400 x 300 cells across the
// screen that holds its parent.
#include <QString>
#include <QWidget>

#include "cvideonotice.h"

class CDialogTitle;

class CDisplay : public QWidget
{
    Q_OBJECT
public:
    static constexpr int CellWidth = 400;
    static constexpr int CellHeight = 300;
    static constexpr int CloseDelayMs = 20000;

    CDisplay(int index, QWidget *parent);
    // Closes a video that still plays: the SDK must not keep drawing into a window that is gone.
    ~CDisplay() override;

    // Titles the pop-up, opens the channel's live video in the video area and shows the
    // pop-up. A countdown of an earlier video is cancelled.
    void openVideo(const QString &channelId);
    // Starts the close countdown when the id is the pop-up's and none is running yet.
    void onAlarmStop(const QString &channelId);
    // The alarm of the pop-up's camera starts again: the video stays, the countdown of the
    // end before it stops.
    void onAlarmStart(const QString &channelId);
    bool isChannel(const QString &channelId) const { return channelId == m_channelId; }
    bool isIdle() const { return m_channelId.isEmpty(); }
    bool isPlaying() const { return !m_channelId.isEmpty(); }
    QString channelId() const { return m_channelId; }
    bool closePending() const { return m_closeTimer != 0; }
    int closeTimerId() const { return m_closeTimer; }

    // Top-left corner of cell `index` on a screen: columns of 400 pixels from the left edge
    // (at least one, however narrow the screen), rows of 300 pixels from y = 1.
    static QPoint cellPosition(int index, const QRect &screen);
    // How often a running countdown looks at the clock.
    void setPollInterval(int ms) { m_pollMs = ms; }

    void *videoHandle() const;
    CDialogTitle *titleBar() const { return m_title; }
    QWidget *videoArea() const { return m_video; }
    QLabel *notice() const { return m_notice; }

public slots:
    // Closes the video area's live video and forgets the channel; visibility stays, but a
    // pop-up whose stop the SDK refused is shown again.
    void onClosed();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    // False when the SDK refused the stop: the channel stays the pop-up's.
    bool stopVideo(bool byCountdown = false);
    void stopCountdown();

    CDialogTitle *m_title = nullptr;
    QWidget *m_video = nullptr;
    CVideoNotice *m_notice = nullptr;
    QString m_channelId;
    int m_closeTimer = 0;
    qint64 m_closeAtMs = 0;
    int m_pollMs = 500;
};
