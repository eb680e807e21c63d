#include "doubleclick.h"

#include <QWidget>
#include <QWindow>
#include <QtTest>

namespace clienttest {

void doubleClickAt(QWidget *w, QPoint at, const std::function<void()> &betweenClicks)
{
    QWindow *window = w->window()->windowHandle();
    QTEST_ASSERT(window);
    const QPoint global = w->mapToGlobal(at);
    const QPoint local = window->mapFromGlobal(global);
    QCursor::setPos(global);
    // Time stamps as the mouse gives them: the four events within the double-click interval,
    // well apart from the clicks before and after.
    int &stamp = QTest::lastMouseTimestamp;
    stamp += QTest::mouseDoubleClickInterval;
    auto send = [&](QEvent::Type type, Qt::MouseButtons held) {
        qt_handleMouseEvent(window, local, global, held, Qt::LeftButton, type, Qt::NoModifier, ++stamp);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    // Between the clicks the event loop runs, and what the first click let go of is gone.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (betweenClicks)
        betweenClicks();
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    stamp += QTest::mouseDoubleClickInterval;
    QCoreApplication::processEvents();
}
} // namespace clienttest
