#include "textroom.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QLayout>
#include <QLineEdit>
#include <QStyleOptionFrame>
#include <QHelpEvent>
#include <QStyleOptionViewItem>
#include <QToolTip>
#include <QTableView>
#include <QTextDocument>
#include <QTreeView>
#include <QCheckBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QPointer>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionToolButton>
#include <QToolButton>
#include <QWidget>
#include <QtMath>

#include <functional>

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

// Applies a size again whenever the control shows or takes another font or style.
class ScaledWidth : public QObject
{
public:
    ScaledWidth(QWidget *control, std::function<void()> apply)
        : QObject(control)
        , m_control(control)
        , m_apply(std::move(apply))
    {
        control->installEventFilter(this);
        m_apply();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_control) {
            switch (event->type()) {
            case QEvent::Show:
                m_apply();
                break;
            case QEvent::FontChange:
            case QEvent::StyleChange:
                if (!m_pending) {
                    m_pending = true;
                    QMetaObject::invokeMethod(this, [this] {
                        m_pending = false;
                        m_apply();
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
    QWidget *m_control;
    std::function<void()> m_apply;
    bool m_pending = false;
};

// Shows a cut cell text whole as the cell's tool tip.
class CutTextTips : public QObject
{
public:
    explicit CutTextTips(QAbstractItemView *view)
        : QObject(view)
        , m_view(view)
    {
        setObjectName(QStringLiteral("CutTextTips")); // what the screen walk looks for
        view->viewport()->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The type first: the viewport's last events come while the view is being destroyed.
        if (event->type() != QEvent::ToolTip || watched != m_view->viewport())
            return QObject::eventFilter(watched, event);
        auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = m_view->indexAt(help->pos());
        if (!index.isValid() || !index.data(Qt::ToolTipRole).toString().isEmpty())
            return QObject::eventFilter(watched, event);
        const QString text = index.data(Qt::DisplayRole).toString();
        // A column wider than the view is cut at the view's edge, where its scroll bar stands.
        const QRect rect = m_view->visualRect(index);
        const QRect shown = rect.intersected(m_view->viewport()->rect());
        QStyleOptionViewItem option;
        option.initFrom(m_view->viewport());
        option.font = m_view->font();
        option.fontMetrics = m_view->fontMetrics();
        option.rect = rect;
        QAbstractItemDelegate *delegate = m_view->itemDelegate(index);
        if (!text.isEmpty() && delegate && delegate->sizeHint(option, index).width() > shown.width()) {
            QToolTip::showText(help->globalPos(), plainTip(text), m_view->viewport(), shown);
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QAbstractItemView *m_view;
};

// Shows a line edit's text whole as its tool tip where its field cuts it.
class CutTextTip : public QObject
{
public:
    explicit CutTextTip(QLineEdit *edit)
        : QObject(edit)
        , m_edit(edit)
    {
        setObjectName(QStringLiteral("CutTextTip"));
        edit->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ToolTip || watched != m_edit || !m_edit->toolTip().isEmpty())
            return QObject::eventFilter(watched, event);
        const QString text = m_edit->displayText();
        QStyleOptionFrame o;
        o.initFrom(m_edit);
        o.lineWidth = m_edit->hasFrame() ? m_edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, m_edit) : 0;
        const QRect room = m_edit->style()->subElementRect(QStyle::SE_LineEditContents, &o, m_edit)
                               .marginsRemoved(m_edit->textMargins());
        // The field keeps 2 px clear of the text at each side.
        if (text.isEmpty() || m_edit->echoMode() != QLineEdit::Normal
            || m_edit->fontMetrics().horizontalAdvance(text) <= room.width() - 4)
            return QObject::eventFilter(watched, event);
        auto *help = static_cast<QHelpEvent *>(event);
        QToolTip::showText(help->globalPos(), plainTip(text), m_edit, m_edit->rect());
        return true;
    }

private:
    QLineEdit *m_edit;
};

} // namespace

QString plainTip(const QString &text)
{
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

int fontScaled(const QWidget *control, int px)
{
    // A font given in points draws larger in proportion to the screen's logical DPI; one given
    // in pixels does not. Screens of 96 to 100 DPI are the forms' own.
    const int dpi = control->logicalDpiX();
    if (control->font().pointSizeF() <= 0 || dpi <= 100)
        return px;
    return qMax(px, qCeil(px * dpi / 96.0));
}

int boundedNamesWidth(const QWidget *view, int usual, int need)
{
    return qMax(usual, qMin(need, fontScaled(view, usual * 3 / 2)));
}

QSize fontScaledSize(const QWidget *window, const QSize &form)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QSize avail = screen ? screen->availableGeometry().size() : QSize();
    const auto side = [window](int px, int room) {
        const int scaled = fontScaled(window, px);
        return room < px ? scaled : qMax(px, qMin(scaled, room));
    };
    return QSize(side(form.width(), avail.width()), side(form.height(), avail.height()));
}

void keepScaledWidth(QWidget *control, int px)
{
    if (!control)
        return;
    QPointer<QWidget> c(control);
    new ScaledWidth(control, [c, px] {
        if (c)
            c->setFixedWidth(fontScaled(c, px));
    });
}

void keepScaledColumn(QAbstractItemView *view, int column, int px)
{
    if (!view)
        return;
    QPointer<QAbstractItemView> v(view);
    // Sized again only when the font asks for another width: a width the operator dragged stays.
    new ScaledWidth(view, [v, column, px, applied = -1]() mutable {
        QHeaderView *header = nullptr;
        if (auto *table = qobject_cast<QTableView *>(v.data()))
            header = table->horizontalHeader();
        else if (auto *tree = qobject_cast<QTreeView *>(v.data()))
            header = tree->header();
        if (!header || column >= header->count())
            return;
        const int width = fontScaled(v, px);
        if (width != applied || header->sectionSize(column) < px) {
            header->resizeSection(column, width);
            applied = width;
        }
    });
}

void keepTextRoom(QWidget *control, Qt::Orientations directions)
{
    if (control)
        new TextRoom(control, directions);
}

void tipCutTexts(QAbstractItemView *view)
{
    if (view)
        new CutTextTips(view);
}

void tipCutText(QLineEdit *edit)
{
    if (edit)
        new CutTextTip(edit);
}

void settleLayouts(QWidget *window)
{
    if (!window)
        return;
    // Inner layouts first: the outer one takes their sizes.
    for (QWidget *w : window->findChildren<QWidget *>())
        if (QLayout *l = w->layout()) {
            l->invalidate();
            l->activate();
        }
    if (QLayout *l = window->layout()) {
        l->invalidate();
        l->activate();
    }
}

void keepOnScreen(QWidget *window)
{
    if (!window)
        return;
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    const QRect frame = window->frameGeometry();
    QPoint to = frame.topLeft();
    to.setX(qMax(room.left(), qMin(to.x(), room.right() + 1 - frame.width())));
    to.setY(qMax(room.top(), qMin(to.y(), room.bottom() + 1 - frame.height())));
    if (to != frame.topLeft())
        window->move(window->pos() + (to - frame.topLeft()));
}
