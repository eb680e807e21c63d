/*
 * Records the calls of a signal as queued calls into the spy's own qt_metacall, so its list of
 * argument lists grows only on the spy's thread. connectTo links the signal to the first method
 * index past QObject's own. qt_metacall turns each call's arguments into QVariants and appends
 * them. wait() runs the event loop until the list grows.
 */
#include "queuedspy.h"

#include <QtTest>

namespace clienttest {

void QueuedSignalSpy::connectTo(const QObject *sender, const QMetaMethod &signal)
{
    m_signal = signal;
    // The calls are taken by qt_metacall at the first index past QObject's own methods.
    m_valid = sender && signal.isValid() && signal.methodType() == QMetaMethod::Signal
              && QMetaObject::connect(sender, signal.methodIndex(), this, QObject::staticMetaObject.methodCount(),
                                      Qt::QueuedConnection, nullptr);
    if (!m_valid)
        qWarning("QueuedSignalSpy: %s is no signal that can be queued", signal.methodSignature().constData());
}

bool QueuedSignalSpy::wait(int timeout)
{
    // The size is counted before waiting, so calls that arrived earlier do not make wait() return
    // true.
    const int before = size();
    QElapsedTimer timer;
    timer.start();
    while (size() == before && timer.elapsed() < timeout)
        QTest::qWait(10);
    return size() > before;
}

int QueuedSignalSpy::qt_metacall(QMetaObject::Call call, int id, void **args)
{
    // QObject's handler takes the indices of its own methods and returns what remains. An id of 0
    // is therefore the single call this spy is connected at.
    id = QObject::qt_metacall(call, id, args);
    if (id < 0)
        return id;
    if (call == QMetaObject::InvokeMetaMethod) {
        if (id == 0) {
            QList<QVariant> values;
            for (int i = 0; i < m_signal.parameterCount(); ++i) {
                const int type = m_signal.parameterType(i);
                // args[0] is the return value's slot, so the parameters start at args[1]. A
                // QVariant parameter is taken as it is rather than wrapped in a second QVariant.
                values << (type == QMetaType::QVariant ? *static_cast<QVariant *>(args[i + 1])
                                                       : QVariant(type, args[i + 1]));
            }
            append(values);
        }
        // Ids past this class's one method are passed on reduced by one, as qt_metacall's protocol
        // expects of each class.
        --id;
    }
    return id;
}

} // namespace clienttest
