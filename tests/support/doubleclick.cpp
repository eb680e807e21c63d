#include "doubleclick.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>
#include <QtTest>

namespace clienttest {

namespace {
void doubleClick(QWidget *w, QPoint at, const std::function<void()> &betweenClicks, bool windowUnderPoint)
{
    QWindow *window = w->window()->windowHandle();
    QTEST_ASSERT(window);
    const QPoint global = w->mapToGlobal(at);
    QCursor::setPos(global);
    // Time stamps as the mouse gives them: the four events within the double-click interval,
    // well apart from the clicks before and after.
    int &stamp = QTest::lastMouseTimestamp;
    stamp += QTest::mouseDoubleClickInterval;
    auto send = [&](QEvent::Type type, Qt::MouseButtons held) {
        qt_handleMouseEvent(window, window->mapFromGlobal(global), global, held, Qt::LeftButton, type,
                            Qt::NoModifier, ++stamp);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    // Between the clicks the event loop runs, and what the first click let go of is gone.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (betweenClicks)
        betweenClicks();
    if (windowUnderPoint) {
        // The window shown there now: one the first click brought there (the active one), else
        // the one clicked while it stands, else the one behind it. The screen's own look-up
        // knows no window beyond the offscreen screen's size.
        QWindow *under = nullptr;
        int rank = 0;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            QWindow *handle = top->windowHandle();
            if (!handle || !top->isVisible() || top->windowType() == Qt::Desktop
                || !top->frameGeometry().contains(global))
                continue;
            const int r = top == QApplication::activeWindow() ? 3 : handle == window ? 2 : 1;
            if (r > rank) {
                rank = r;
                under = handle;
            }
        }
        if (under)
            window = under;
    }
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    stamp += QTest::mouseDoubleClickInterval;
    QCoreApplication::processEvents();
}
} // namespace

void doubleClickAt(QWidget *w, QPoint at, const std::function<void()> &betweenClicks)
{
    doubleClick(w, at, betweenClicks, false);
}

void doubleClickThroughWindows(QWidget *w, QPoint at)
{
    doubleClick(w, at, {}, true);
}
} // namespace clienttest
