#pragma once
// A double-click with the left button as a person's mouse gives it: press, release, press and
// release through the window, the event loop running between the clicks. Qt then delivers it as
// it delivers real input: the second press reaches the window first, and the widget that lies
// at the point then gets the double-click (what the first click removed or moved is not pressed
// again, and what took its place is).
#include <QPoint>
#include <functional>

class QWidget;

namespace clienttest {
// at is in w's coordinates; w's window is shown. betweenClicks runs after the first click has
// acted, before the second press.
void doubleClickAt(QWidget *w, QPoint at, const std::function<void()> &betweenClicks = {});
// The same, the second click going to the window that lies at the point once the first click
// has acted (it hid its window and the one behind is there now, or it brought a window over
// the point), as the mouse's second click goes to whatever window is under it.
void doubleClickThroughWindows(QWidget *w, QPoint at);
} // namespace clienttest
