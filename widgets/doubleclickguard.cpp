#include "doubleclickguard.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QWidget>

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
