#pragma once
// A spy for a signal that a worker thread emits: the calls reach it through the event queue of
// the spy's own thread, so the list the test reads is filled only on that thread (a QSignalSpy
// is filled by a direct call, on the emitting thread, while the test reads it). Read it as a
// QSignalSpy: count(), at(), first(), wait().
#include <QList>
#include <QMetaMethod>
#include <QObject>
#include <QVariant>

namespace clienttest {

class QueuedSignalSpy : public QObject, public QList<QList<QVariant>>
{
public:
    template <typename Sender, typename Signal>
    QueuedSignalSpy(const Sender *sender, Signal signal)
    {
        connectTo(sender, QMetaMethod::fromSignal(signal));
    }

    bool isValid() const { return m_valid; }
    // Waits up to `timeout` ms for a further call; true when one came.
    bool wait(int timeout = 5000);

    int qt_metacall(QMetaObject::Call call, int id, void **args) override;

private:
    void connectTo(const QObject *sender, const QMetaMethod &signal);

    QMetaMethod m_signal;
    bool m_valid = false;
};

} // namespace clienttest
