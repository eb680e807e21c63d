#pragma once
// A spinning busy indicator: twelve capsules whose trail fades counter-clockwise.
#include <QColor>
#include <QWidget>

class CProgressIndicator : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int delay READ animationDelay WRITE setAnimationDelay)
    Q_PROPERTY(bool displayedWhenStopped READ isDisplayedWhenStopped WRITE setDisplayedWhenStopped)
    Q_PROPERTY(QColor color READ color WRITE setColor)
public:
    explicit CProgressIndicator(QWidget *parent = nullptr);

    int animationDelay() const { return m_delay; }
    bool isAnimated() const { return m_timerId != -1; }
    bool isRunning() const { return isAnimated(); }
    bool isDisplayedWhenStopped() const { return m_displayedWhenStopped; }
    bool displaysWhenStopped() const { return m_displayedWhenStopped; }
    QColor color() const { return m_color; }
    int angle() const { return m_angle; }

    QSize sizeHint() const override;
    int heightForWidth(int w) const override;

    // Radii and capsule size for a side of w pixels.
    struct Geometry
    {
        int outerRadius;
        int innerRadius;
        int capsuleLength;
        int capsuleWidth;
        int cornerRadius;
    };
    static Geometry geometryFor(int w);

public slots:
    void startAnimation();
    void stopAnimation();
    void setAnimationDelay(int delay);
    void setDisplayedWhenStopped(bool state);
    void setColor(const QColor &color);

protected:
    void timerEvent(QTimerEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int m_angle = 0;
    int m_timerId = -1;
    int m_delay = 40;
    bool m_displayedWhenStopped = false;
    QColor m_color = Qt::black;
};

// Gives the widget a fixed grey shadow; the effect's Qt parent is the owner.
void addDropShadow(QObject *owner, QWidget *widget);
