#pragma once
// Notice lines in white that move up one line per period with a short slide and start
// again from below once the last line has left the top.
#include <QFrame>
#include <QStringList>

class QPropertyAnimation;

class CRollingFrame : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(float fader READ fader WRITE setFader)
public:
    explicit CRollingFrame(QWidget *parent = nullptr);
    ~CRollingFrame() override;

    void addText(const QString &line);
    // Every line equal to `line` leaves; the text wraps after the lines that remain.
    void removeText(const QString &line);
    // The first line equal to `line` leaves, its equals stay.
    void removeOneText(const QString &line);
    QStringList lines() const { return m_lines; }

    // The first line's baseline.
    float fader() const { return m_offset; }
    void setFader(float value);
    int contentHeight() const { return m_contentHeight; }

    // Period of the upward steps (3000 ms) and length of a slide (700 ms); a new period
    // takes effect at the next show.
    void setStepInterval(int ms) { m_stepInterval = ms; }
    int stepInterval() const { return m_stepInterval; }
    void setSlideDuration(int ms);
    bool isRolling() const { return m_timerId != 0; }

    // One upward step, as the timer does it.
    void step();

signals:
    void clicked();

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private slots:
    void onAnimationFinished();

private:
    void updateContentHeight();

    int m_timerId = 0;
    int m_offset = 0;
    int m_contentHeight = 0;
    int m_textX = 0;
    QStringList m_lines;
    QPropertyAnimation *m_animation;
    int m_stepInterval = 3000;
};
