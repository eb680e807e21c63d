#pragma once
// A double-click with the left button as the window delivers it: each of its four events (press,
// release, second press, release) goes to the widget that lies at the point when it comes, so
// what the first click removed or moved is not pressed again, and what took its place is.
#include <QPoint>

class QWidget;

namespace clienttest {
// at is in w's coordinates.
void doubleClickAt(QWidget *w, QPoint at);
} // namespace clienttest
