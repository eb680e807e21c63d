/*
 * Records signals emitted on any thread without moc-generated slots. watch connects each signal
 * declared by the object's own class to a dynamic slot index past QObject's methods. qt_metacall
 * maps that index back to the stored signal, turns the arguments into variants and appends a
 * record under the mutex. all, named and clear read or reset the records under the same lock.
 */
#include "helper_signalrecorder.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QThread>

SignalRecorder::~SignalRecorder() = default;

void SignalRecorder::watch(QObject *object)
{
    const QMetaObject *mo = object->metaObject();
    for (int i = mo->methodOffset(); i < mo->methodCount(); ++i) {
        const QMetaMethod m = mo->method(i);
        if (m.methodType() != QMetaMethod::Signal)
            continue;
        QMutexLocker lock(&m_mutex);
        // Slot ids begin after QObject's own methods: if QObject has N methods, the third stored
        // signal gets N + 2, which qt_metacall turns back into m_slots position 2.
        const int slotIndex = QObject::staticMetaObject.methodCount() + m_slots.size();
        m_slots.append({m}); // in place before the first call can arrive
        lock.unlock();
        if (!QMetaObject::connect(object, i, this, slotIndex, Qt::DirectConnection)) {
            lock.relock();
            m_slots.removeLast();
        }
    }
}

int SignalRecorder::qt_metacall(QMetaObject::Call call, int id, void **args)
{
    // QObject's handler takes the ids below its method count and returns the rest, so from here on
    // id counts from m_slots' first entry.
    id = QObject::qt_metacall(call, id, args);
    if (id < 0 || call != QMetaObject::InvokeMetaMethod)
        return id;
    QMutexLocker slotLock(&m_mutex);
    const int slotCount = m_slots.size();
    const QMetaMethod signal = id < slotCount ? m_slots.at(id).signal : QMetaMethod();
    slotLock.unlock();
    if (id < slotCount) {
        RecordedSignal rec;
        rec.name = signal.name();
        rec.guiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        for (int p = 0; p < signal.parameterCount(); ++p) {
            const QByteArray type = signal.parameterTypes().at(p);
            void *arg = args[p + 1];
            // A char pointer is turned into text while the emit is still running, since the buffer
            // may not outlive the call.
            if (type == "char*" || type == "const char*") {
                const char *text = *reinterpret_cast<const char **>(arg);
                rec.args.append(QString::fromUtf8(text ? text : ""));
            } else {
                const int typeId = signal.parameterType(p);
                rec.args.append(typeId != QMetaType::UnknownType ? QVariant(typeId, arg)
                                                                 : QVariant());
            }
        }
        QMutexLocker lock(&m_mutex);
        m_records.append(rec);
    }
    // An id past the stored slots records nothing; subtracting slotCount hands the remainder back
    // to the caller.
    return id - slotCount;
}

QList<RecordedSignal> SignalRecorder::all() const
{
    QMutexLocker lock(&m_mutex);
    return m_records;
}

QList<RecordedSignal> SignalRecorder::named(const QByteArray &name) const
{
    QMutexLocker lock(&m_mutex);
    QList<RecordedSignal> out;
    for (const RecordedSignal &r : m_records)
        if (r.name == name)
            out.append(r);
    return out;
}

void SignalRecorder::clear()
{
    QMutexLocker lock(&m_mutex);
    m_records.clear();
}
