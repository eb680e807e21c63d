#include "textroom.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QEvent>
#include <QFontMetrics>
#include <QPointer>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionToolButton>
#include <QToolButton>
#include <QWidget>

namespace {

class TextRoom : public QObject
{
public:
    TextRoom(QWidget *control, Qt::Orientations directions)
        : QObject(control)
        , m_control(control)
        , m_directions(directions)
        , m_fixedWidth(control->minimumWidth() == control->maximumWidth())
        , m_fixedHeight(control->minimumHeight() == control->maximumHeight())
        , m_leastWidth(control->minimumWidth())
        , m_leastHeight(control->minimumHeight())
    {
        control->installEventFilter(this);
        if (control->isVisible())
            fit();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_control) {
            switch (event->type()) {
            case QEvent::Show:
                // Polished by now: measured in the skin's font and padding.
                fit();
                break;
            case QEvent::FontChange:
            case QEvent::StyleChange:
                // The control measures its text anew once it has taken the change.
                if (!m_pending) {
                    m_pending = true;
                    QMetaObject::invokeMethod(this, [this] {
                        m_pending = false;
                        fit();
                    }, Qt::QueuedConnection);
                }
                break;
            default:
                break;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // What the control's text needs: the size its style asks for it; for a button that shows
    // a text (and perhaps an icon beside it), the text's width with the style's frame around it
    // and at least 3 px clear of each side, and its letters' height within the frame (the
    // button's own hint asks more: a tool button two spaces' width, every button a whole line).
    QSize need() const
    {
        auto *button = qobject_cast<QAbstractButton *>(m_control);
        auto *tool = qobject_cast<QToolButton *>(m_control);
        // An icon beside the text takes its width and 4 px before the text.
        const int icon = tool && !tool->icon().isNull() && tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon
                             ? tool->iconSize().width() + 4
                             : 0;
        if (!button || button->text().isEmpty() || (!button->icon().isNull() && !icon)
            || qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button))
            return m_control->sizeHint();
        const QSize big(2000, 500);
        QSize frame;
        if (tool) {
            QStyleOptionToolButton o;
            o.initFrom(tool);
            o.toolButtonStyle = Qt::ToolButtonTextOnly;
            frame = tool->style()->sizeFromContents(QStyle::CT_ToolButton, &o, big, tool) - big;
        } else {
            QStyleOptionButton o;
            o.initFrom(button);
            frame = button->style()->sizeFromContents(QStyle::CT_PushButton, &o, big, button) - big;
        }
        const QFontMetrics fm = button->fontMetrics();
        const QString text = QString(button->text()).remove(QLatin1Char('&'));
        return QSize(icon + fm.horizontalAdvance(text) + qMax(frame.width(), 6),
                     qMax(fm.tightBoundingRect(text).height(), icon ? tool->iconSize().height() : 0) + frame.height());
    }

    void fit()
    {
        const QSize hint = need();
        if (m_directions & Qt::Horizontal) {
            const int width = qMax(m_leastWidth, hint.width());
            if (m_fixedWidth) {
                m_control->setFixedWidth(width);
            } else {
                m_control->setMinimumWidth(width);
                m_control->setMaximumWidth(qMax(width, m_control->maximumWidth()));
            }
        }
        if (m_directions & Qt::Vertical) {
            const int height = qMax(m_leastHeight, hint.height());
            if (m_fixedHeight) {
                m_control->setFixedHeight(height);
            } else {
                m_control->setMinimumHeight(height);
                m_control->setMaximumHeight(qMax(height, m_control->maximumHeight()));
            }
        }
    }

    QWidget *m_control;
    Qt::Orientations m_directions;
    bool m_fixedWidth;
    bool m_fixedHeight;
    int m_leastWidth;
    int m_leastHeight;
    bool m_pending = false;
};

} // namespace

void keepTextRoom(QWidget *control, Qt::Orientations directions)
{
    if (control)
        new TextRoom(control, directions);
}
