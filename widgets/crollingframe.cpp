/*
 * Scrolls stored text lines upward. A timer, started on show and stopped on hide, calls step. step
 * animates the fader property from the current offset to one line spacing higher, and setFader
 * turns each value into the first line's y and repaints. Once the offset would pass above all the
 * content, it jumps back below the frame's bottom without animating. Painting draws the lines
 * downward from the offset, eliding each one to the frame's width.
 */
#include "crollingframe.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>

CRollingFrame::CRollingFrame(QWidget *parent)
    : QFrame(parent)
    , m_animation(new QPropertyAnimation(this, "fader", this))
{
    m_animation->setDuration(700);
    m_animation->setEndValue(0.0f);
    connect(m_animation, &QAbstractAnimation::finished, this, &CRollingFrame::onAnimationFinished);
}

CRollingFrame::~CRollingFrame()
{
    if (m_timerId)
        killTimer(m_timerId);
}

void CRollingFrame::addText(const QString &line)
{
    m_lines.append(line);
    updateContentHeight();
}

void CRollingFrame::removeText(const QString &line)
{
    m_lines.removeAll(line);
    updateContentHeight();
}

void CRollingFrame::removeOneText(const QString &line)
{
    m_lines.removeOne(line);
    updateContentHeight();
}

void CRollingFrame::updateContentHeight()
{
    // Uses the font height per line: three lines at height 16 give 48.
    m_contentHeight = fontMetrics().height() * m_lines.size();
}

void CRollingFrame::setFader(float value)
{
    // The animated float is truncated to whole pixels.
    m_offset = int(value);
    update();
}

void CRollingFrame::setSlideDuration(int ms)
{
    m_animation->setDuration(ms);
}

void CRollingFrame::onAnimationFinished()
{
    update();
}

bool CRollingFrame::event(QEvent *event)
{
    const bool result = QFrame::event(event);
    // Emitted after the base handling, for every mouse button.
    if (event->type() == QEvent::MouseButtonPress)
        emit clicked();
    else if (event->type() == QEvent::FontChange)
        updateContentHeight(); // the skin's font, or the screen's DPI, came after the lines
    return result;
}

void CRollingFrame::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    if (m_timerId)
        killTimer(m_timerId);
    // The old timer is killed first, so a repeated show never runs two timers.
    m_timerId = startTimer(m_stepInterval);
}

void CRollingFrame::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    if (m_timerId)
        killTimer(m_timerId);
    m_timerId = 0;
}

void CRollingFrame::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
}

void CRollingFrame::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_timerId)
        step();
    else
        QFrame::timerEvent(event);
}

void CRollingFrame::step()
{
    // With content 48, line spacing 17 and offset -40, next is -57, which is below -48. The offset
    // then resets to 16 plus the frame height, just under the bottom edge.
    const int next = m_offset - fontMetrics().lineSpacing();
    if (next < -m_contentHeight) {
        m_offset = fontMetrics().height() + height();
        update();
        return;
    }
    // The slide starts from the current offset, so a slide that has not finished gives way without
    // a jump.
    m_animation->stop();
    m_animation->setStartValue(float(m_offset));
    m_animation->setEndValue(float(next));
    m_animation->start();
}

void CRollingFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(QColor(255, 255, 255));
    const QFontMetrics metrics = fontMetrics();
    const int h = metrics.height();
    int y = m_offset;
    for (const QString &line : qAsConst(m_lines)) {
        // Lines past the bottom end the loop; lines above the top are skipped but still move y
        // down.
        if (y > height())
            break;
        // A line longer than the frame ends in an ellipsis rather than cut.
        if (y >= -h)
            p.drawText(m_textX, y, metrics.elidedText(line, Qt::ElideRight, width() - m_textX));
        y += h;
    }
}
