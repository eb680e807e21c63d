/*
 * Declares the bar's buttons, its two commanded signals and the slots that emit them; the
 * accessors hand out the controls themselves. Command codes are fixed numbers with 7 left unused,
 * and Sound carries a second value.
 */
#pragma once
// The row of playback controls under the play windows. It emits command codes and is told by
// the playback window which controls are enabled, the sound state and the speed text.
#include <QFrame>

class QSlider;
class QToolButton;

class CPlayBackBar : public QFrame
{
    Q_OBJECT
public:
    // Codes travel as plain ints: Sound goes only through the two-argument signal and every other
    // code through the one-argument one.
    enum Command { Play = 0, Stop = 1, Pause = 2, Fast = 3, Slow = 4, NextFrame = 5, PreviousFrame = 6, Sound = 8 };

    explicit CPlayBackBar(QWidget *parent = nullptr);

    void setControlsEnabled(bool on);
    void setWallControlsEnabled(bool on);
    void setSoundEnabled(bool on);
    void setSound(bool on, int volume);
    void setSpeedText(const QString &text);

    QToolButton *playButton() const { return m_play; }
    QToolButton *pauseButton() const { return m_pause; }
    QToolButton *stopButton() const { return m_stop; }
    QToolButton *previousFrameButton() const { return m_previous; }
    QToolButton *nextFrameButton() const { return m_next; }
    QToolButton *slowButton() const { return m_slow; }
    QToolButton *fastButton() const { return m_fast; }
    QToolButton *soundButton() const { return m_sound; }
    QSlider *volumeSlider() const { return m_volume; }

signals:
    // The two overloads share a name, so a string-based connect must spell out the argument list,
    // such as commanded(int,int) for Sound.
    void commanded(int nType);
    void commanded(int nType, int nParm);

public slots:
    void onPlay();
    void onStop();
    void onPause();
    void onSpeed();
    void onSlow();
    void onForward();
    void onRewind();
    // The bool overload serves the sound toggle and the plain one serves the volume slider.
    void onVoice(bool bEnable);
    void onVoice();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QToolButton *makeButton(const char *tipKey, const char *icon);

    QToolButton *m_play = nullptr;
    QToolButton *m_pause = nullptr;
    QToolButton *m_stop = nullptr;
    QToolButton *m_previous = nullptr;
    QToolButton *m_next = nullptr;
    QToolButton *m_slow = nullptr;
    QToolButton *m_fast = nullptr;
    QToolButton *m_sound = nullptr;
    QSlider *m_volume = nullptr;
};
