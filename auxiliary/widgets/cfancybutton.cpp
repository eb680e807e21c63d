/*
 * A tool button that acts through its own action, with a fader property animated towards 1 when
 * the pointer enters and towards 0 when it leaves. Its size hint grows for actions marked
 * "titledAction". Values set by key are kept in a map beside it.
 */
#include "cfancybutton.h"

#include <QAction>
#include <QEvent>
#include <QFontMetrics>
#include <QPropertyAnimation>

CFancyButton::CFancyButton(QWidget *parent)
    : QToolButton(parent)
    , m_action(new QAction(parent ? static_cast<QObject *>(parent) : this)) // a button without parent owns it
{
    // The action becomes the button's default action, so its text, icon and properties drive the
    // button.
    setDefaultAction(m_action);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void CFancyButton::setFader(float value)
{
    m_fader = value;
    update();
}

bool CFancyButton::setActionProperty(const char *name, const QVariant &value)
{
    return m_action->setProperty(name, value);
}

void CFancyButton::setData(int key, const QVariant &value)
{
    m_data.insert(key, value);
}

QVariant CFancyButton::data(int key) const
{
    return m_data.value(key);
}

void CFancyButton::animateFader(float end)
{
    // Each enter or leave starts a 125 ms animation from the current fader value, and the
    // animation deletes itself when it stops.
    auto *animation = new QPropertyAnimation(this, "fader");
    animation->setDuration(125);
    animation->setEndValue(end);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

bool CFancyButton::event(QEvent *e)
{
    switch (e->type()) {
    case QEvent::Enter:
        animateFader(1.0f);
        // mouseEntered is emitted only on enter; leaving only fades out.
        emit mouseEntered();
        return false;
    case QEvent::Leave:
        animateFader(0.0f);
        return false;
    default:
        return QToolButton::event(e);
    }
}

QSize CFancyButton::sizeHint() const
{
    // At least 64 by 38. A titled action adds 10, plus a 10-point bold line and 2 each for heading
    // and subtitle: with line height 16, 38 becomes 38 + 10 + 18 + 18 = 84.
    QSizeF size = QSizeF(iconSize().expandedTo(QSize(64, 38)));
    if (m_action->property("titledAction").toBool()) {
        QFont bold = font();
        bold.setPointSize(10);
        bold.setBold(true);
        const int h = QFontMetrics(bold).height();
        size.rheight() += 10;
        if (!m_action->property("heading").toString().isEmpty())
            size.rheight() += h + 2;
        if (!m_action->property("subtitle").toString().isEmpty())
            size.rheight() += h + 2;
    }
    return size.toSize();
}

QSize CFancyButton::minimumSizeHint() const
{
    return sizeHint();
}
