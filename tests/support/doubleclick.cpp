#include "doubleclick.h"

#include <QPointer>
#include <QWidget>
#include <QtTest>

namespace clienttest {
namespace {
QWidget *widgetAt(QWidget *top, QPoint global)
{
    QWidget *child = top->childAt(top->mapFromGlobal(global));
    return child ? child : top;
}
} // namespace

void doubleClickAt(QWidget *w, QPoint at)
{
    QWidget *top = w->window();
    const QPoint global = w->mapToGlobal(at);
    QCursor::setPos(global);
    // The release goes where the press went, while that widget lives.
    QPointer<QWidget> first = widgetAt(top, global);
    QTest::mousePress(first, Qt::LeftButton, {}, first->mapFromGlobal(global));
    if (first)
        QTest::mouseRelease(first, Qt::LeftButton, {}, first->mapFromGlobal(global));
    // Between the clicks the event loop runs, and what the first click let go of is gone.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QPointer<QWidget> second = widgetAt(top, global);
    QTest::mouseDClick(second, Qt::LeftButton, {}, second->mapFromGlobal(global));
    if (second)
        QTest::mouseRelease(second, Qt::LeftButton, {}, second->mapFromGlobal(global));
    QCoreApplication::processEvents();
}
} // namespace clienttest
