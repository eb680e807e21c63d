/*
 * A spinning busy indicator. A timer started by startAnimation advances a 30-degree angle, and
 * each paint draws twelve rounded capsules around the centre: the leading one opaque, each
 * following one a twelfth more transparent. Capsule sizes scale with the widget's smaller side. A
 * free helper gives any widget a grey drop shadow.
 */
#include "cprogressindicator.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QTimerEvent>

CProgressIndicator::CProgressIndicator(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
}

QSize CProgressIndicator::sizeHint() const
{
    return QSize(20, 20);
}

int CProgressIndicator::heightForWidth(int w) const
{
    return w;
}

CProgressIndicator::Geometry CProgressIndicator::geometryFor(int w)
{
    Geometry g;
    // Example: a 20-pixel side gives an outer radius of 9, an inner radius of 3, capsule length 6,
    // capsule width 2 and corner radius 1; above 32 pixels, capsules are thinner relative to their
    // length.
    g.outerRadius = int((w - 1) * 0.5);
    g.innerRadius = int((w - 1) * 0.5 * 0.38);
    g.capsuleLength = g.outerRadius - g.innerRadius;
    g.capsuleWidth = int(g.capsuleLength * (w > 32 ? 0.23 : 0.35));
    g.cornerRadius = g.capsuleWidth / 2;
    return g;
}

void CProgressIndicator::startAnimation()
{
    m_angle = 0;
    // Restarting resets the angle but never starts a second timer.
    if (m_timerId == -1)
        m_timerId = startTimer(m_delay);
}

void CProgressIndicator::stopAnimation()
{
    if (m_timerId != -1)
        killTimer(m_timerId);
    m_timerId = -1;
    update();
}

void CProgressIndicator::setAnimationDelay(int delay)
{
    const bool running = m_timerId != -1;
    if (running)
        killTimer(m_timerId);
    m_delay = delay;
    // A running timer is restarted with the new delay; a stopped one only stores the delay.
    m_timerId = running ? startTimer(m_delay) : -1;
}

void CProgressIndicator::setDisplayedWhenStopped(bool state)
{
    m_displayedWhenStopped = state;
    update();
}

void CProgressIndicator::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void CProgressIndicator::timerEvent(QTimerEvent *event)
{
    // Timers not started here go to the base class.
    if (event->timerId() != m_timerId) {
        QWidget::timerEvent(event);
        return;
    }
    m_angle = (m_angle + 30) % 360;
    update();
}

void CProgressIndicator::paintEvent(QPaintEvent *)
{
    if (!m_displayedWhenStopped && !isAnimated())
        return;
    const int w = qMin(width(), height());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Geometry g = geometryFor(w);
    for (int i = 0; i < 12; ++i) {
        QColor color = m_color;
        color.setAlphaF(1.0 - i / 12.0);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.save();
        p.translate(rect().center());
        p.rotate(m_angle - i * 30.0);
        // Before rotation, each capsule spans from the inner radius to the outer radius straight
        // above the centre.
        p.drawRoundedRect(int(-g.capsuleWidth * 0.5), -(g.innerRadius + g.capsuleLength),
                          g.capsuleWidth, g.capsuleLength, g.cornerRadius, g.cornerRadius);
        p.restore();
    }
}

void addDropShadow(QObject *owner, QWidget *widget)
{
    auto *shadow = new QGraphicsDropShadowEffect(owner);
    shadow->setOffset(-2, 5);
    shadow->setColor(Qt::gray);
    shadow->setBlurRadius(8);
    widget->setGraphicsEffect(shadow);
}
