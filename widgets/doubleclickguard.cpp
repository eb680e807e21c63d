#include "doubleclickguard.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

namespace {
// The second press of a double-click whose first press went to a guarded control, wherever it
// lands: the first click may have closed, moved or replaced what lay under the cursor (a tab
// closed lets the next one take its place, a page opened lies where the control was), and the
// second press must not act on what is there now.
class SecondPressTaker : public QObject
{
public:
    static SecondPressTaker *instance()
    {
        static QPointer<SecondPressTaker> taker;
        if (!taker && QCoreApplication::instance()) {
            taker = new SecondPressTaker(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(taker);
        }
        return taker;
    }
    void arm() { m_armed = true; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            // The window gets every press first, the double-click's second one too (its widget
            // gets the double-click instead): only a press a widget gets is one of its own, and
            // then no double-click follows the guarded one.
            if (!watched->isWidgetType())
                break;
            m_armed = false;
            m_takeRelease = false;
            break;
        case QEvent::MouseButtonDblClick:
            // Qt has timed it: with no press of a widget since the guarded one, it is that
            // press's double-click, however long its first click took to act.
            if (m_armed) {
                m_armed = false;
                m_takeRelease = true;
                event->accept();
                return true;
            }
            m_armed = false;
            break;
        case QEvent::MouseButtonRelease:
            if (m_takeRelease) {
                m_takeRelease = false;
                event->accept();
                return true;
            }
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    explicit SecondPressTaker(QObject *parent) : QObject(parent) {}
    bool m_armed = false;
    bool m_takeRelease = false;
};
} // namespace

DoubleClickGuard::DoubleClickGuard(QWidget *watched, QAbstractItemView *view,
                                   std::function<bool(const QModelIndex &)> acts)
    : QObject(watched)
    , m_watched(watched)
    , m_view(view)
    , m_acts(std::move(acts))
{
    watched->installEventFilter(this);
}

void DoubleClickGuard::install(QWidget *control)
{
    if (control && !control->findChild<DoubleClickGuard *>(QString(), Qt::FindDirectChildrenOnly))
        new DoubleClickGuard(control, nullptr, {});
}

void DoubleClickGuard::install(QAbstractItemView *view, std::function<bool(const QModelIndex &)> acts)
{
    // The view's mouse events come through its viewport.
    if (view && acts)
        new DoubleClickGuard(view->viewport(), view, std::move(acts));
}

bool DoubleClickGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_watched)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *press = static_cast<QMouseEvent *>(event);
        m_takeRelease = false;
        m_armed = press->button() == Qt::LeftButton && m_view && m_acts(m_view->indexAt(press->pos()));
        if (!m_view && press->button() == Qt::LeftButton)
            if (SecondPressTaker *taker = SecondPressTaker::instance())
                taker->arm();
        break;
    }
    case QEvent::MouseButtonDblClick:
        // A control takes no second press at all: its first press may have gone to the control
        // the first click removed.
        if (m_armed || !m_view) {
            // The first click has acted: the second press does nothing, on any entry.
            m_armed = false;
            m_takeRelease = true;
            event->accept();
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (m_takeRelease) {
            m_takeRelease = false;
            event->accept();
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
