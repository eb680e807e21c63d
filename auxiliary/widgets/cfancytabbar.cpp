/*
 * A slim tab that sits at the right edge of a target widget, centred vertically, and switches
 * between a collapsed arrow strip and an expanded grey panel. Mouse moves expand it at once.
 * Leaving starts a one-second animation of the fader property toward zero. When that animation
 * finishes, onAnimationFinished sets the collapsed state from the final fader value, restores full
 * opacity, resizes the tab to the matching size hint and moves it back into place. Pinning keeps
 * the tab expanded.
 */
#include "cfancytabbar.h"

#include "auxwidgetimages.h"

#include <QEvent>
#include <QPainter>
#include <QPixmap>
#include <QPropertyAnimation>

CFancyTabBar::CFancyTabBar(QWidget *parent)
    : QFrame(parent)
    , m_animation(new QPropertyAnimation(this, "fader", this))
{
    initAuxWidgetImages();
    m_animation->setDuration(1000);
    // No start value is set, so each run begins from the fader's current value, normally 1.0, and
    // fades to zero.
    m_animation->setEndValue(0.0f);
    connect(m_animation, &QPropertyAnimation::finished, this, [this] { onAnimationFinished(); });
    resize(sizeHint());
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
}

void CFancyTabBar::setTargetWidget(QWidget *target)
{
    m_target = target;
    if (!target)
        return;
    // An unpinned tab becomes a child of the target and is placed in target coordinates; a pinned
    // one is placed at the target's top-right corner on screen.
    if (!m_pinned)
        setParent(target);
    else
        move(target->mapToGlobal(target->rect().topRight()));
}

void CFancyTabBar::setPinned(bool pinned)
{
    if (m_pinned != pinned)
        m_pinned = pinned;
}

bool CFancyTabBar::isCollapsed() const
{
    return m_pinned ? false : m_collapsed;
}

void CFancyTabBar::setCollapsed(bool collapse, bool animate)
{
    if (m_pinned)
        collapse = false;
    // An animated collapse only starts the fade; the collapsed state changes when the animation
    // finishes.
    if (animate && collapse) {
        m_animation->start();
        return;
    }
    if (!animate) {
        m_animation->stop();
        m_fader = 1.0f;
        update();
    }
    m_collapsed = collapse;
    onAnimationFinished(false);
}

void CFancyTabBar::setFader(float value)
{
    m_fader = value;
    update();
}

void CFancyTabBar::onAnimationFinished(bool bAuto)
{
    if (bAuto)
        m_collapsed = m_fader == 0.0f;
    m_fader = 1.0f;
    resize(sizeHint());
    if (!m_target)
        return;
    // Example: a 400x600 target with an expanded 80x200 tab gives x 320 and y 200; once collapsed
    // to 12 pixels wide, x becomes 388.
    int x = qMax(0, m_target->width() - width());
    int y = qMax(0, m_target->height() - height());
    y /= 2;
    // A child stands at that point of the target; a window at its place on the screen.
    if (parentWidget() == m_target && !isWindow())
        move(x, y);
    else
        move(m_target->mapToGlobal(QPoint(x, y)));
}

bool CFancyTabBar::event(QEvent *e)
{
    switch (e->type()) {
    case QEvent::MouseMove:
        setCollapsed(false, false);
        emit mouseEnter();
        return false;
    case QEvent::Leave:
        if (!m_pinned)
            setCollapsed(true, true);
        return false;
    default:
        return QFrame::event(e);
    }
}

QSize CFancyTabBar::sizeHint() const
{
    return m_collapsed ? QSize(12, 200) : QSize(80, 200);
}

QSize CFancyTabBar::minimumSizeHint() const
{
    return sizeHint();
}

void CFancyTabBar::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter p(this);
    p.setOpacity(m_fader);
    if (m_collapsed) {
        p.fillRect(rect(), Qt::transparent);
        p.drawPixmap(1, int(height() / 2.0), QPixmap(QStringLiteral(":/resources/images/arrow_left.png")));
    } else {
        p.fillRect(rect(), QColor(100, 100, 100, int(m_fader * 80)));
    }
}
