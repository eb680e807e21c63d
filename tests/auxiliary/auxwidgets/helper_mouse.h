#pragma once
// Mouse events delivered straight to a widget, and a clock for Qt's animations.
#include "clock.h"

#include <QAnimationDriver>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

namespace AuxTest {

void send(QWidget *w, QEvent::Type type, const QPoint &pos, Qt::MouseButton button = Qt::NoButton,
          Qt::MouseButtons buttons = Qt::NoButton);
// Press, move and release with the left button, positions in widget coordinates.
void press(QWidget *w, const QPoint &pos, Qt::MouseButton button = Qt::LeftButton);
void move(QWidget *w, const QPoint &pos, Qt::MouseButtons buttons = Qt::NoButton);
void release(QWidget *w, const QPoint &pos, Qt::MouseButton button = Qt::LeftButton);

// Every Qt animation advances only when the test steps this driver; its time is the
// manual clock's.
class ManualAnimationDriver : public QAnimationDriver
{
public:
    ManualAnimationDriver() { install(); }
    ~ManualAnimationDriver() override { uninstall(); }
    qint64 elapsed() const override { return m_clock.tickMs(); }
    void step(qint64 ms)
    {
        // animations register their timers through a queued call
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            if (isRunning())
                advance(); // animations started since the last step begin at the present time
        }
        m_clock.advance(ms);
        advance();
    }

private:
    platform::ManualClock m_clock;
};

} // namespace AuxTest
