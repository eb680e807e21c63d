/*
 * Builds mouse events in widget coordinates, derives the global position from the widget's own
 * mapping, and delivers them with sendEvent, so the widget's handlers have run by the time each
 * call returns.
 */
#include "helper_mouse.h"

#include <QApplication>

namespace AuxTest {

void send(QWidget *w, QEvent::Type type, const QPoint &pos, Qt::MouseButton button,
          Qt::MouseButtons buttons)
{
    QMouseEvent e(type, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void press(QWidget *w, const QPoint &pos, Qt::MouseButton button)
{
    send(w, QEvent::MouseButtonPress, pos, button, button);
}

void move(QWidget *w, const QPoint &pos, Qt::MouseButtons buttons)
{
    send(w, QEvent::MouseMove, pos, Qt::NoButton, buttons);
}

void release(QWidget *w, const QPoint &pos, Qt::MouseButton button)
{
    // After a release no button is held any more, so the buttons state is NoButton, while press
    // reports the pressed button as both the cause and the held state.
    send(w, QEvent::MouseButtonRelease, pos, button, Qt::NoButton);
}

} // namespace AuxTest
