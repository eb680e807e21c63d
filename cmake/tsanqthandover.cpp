// Linked with tsanqmutex.cpp into every target of a ThreadSanitizer build. Qt hands a queued
// signal, an invoked method, a posted event or a deferred delete to another thread through its
// event queue, whose lock the checker cannot see (Qt is not built with it): everything the
// sending thread wrote before the hand-over would show up as a race with what the receiving
// thread reads after it. The hand-overs are announced here, as Qt makes them:
// - a signal's emission (of any class, Qt's own included) releases on its sender, and the
//   queued call that names that sender acquires on it when it is delivered;
// - QMetaObject::invokeMethod and QObject::deleteLater release on the receiver, and a queued
//   call without sender or a deferred delete acquires on its receiver;
// - an event posted by our code releases on the event, which its delivery acquires;
// - a thread's end emits QThread::finished: wait, isFinished and isRunning acquire on the
//   thread once it has ended (isFinished and isRunning wait for the end they report).
// A QSignalSpy is filled by a direct call, on the thread that emits: a fill on another thread
// than the spy's own is announced as a write to the spy's list, so a test that reads the spy
// without waiting for that thread shows up as the race it is.
#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <dlfcn.h>
#include <typeinfo>

extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);
extern "C" void __tsan_write8(void *addr);

// Qt's hook for signal emissions (qobject_p.h, not installed): the set is kept by pointer.
struct QSignalSpyCallbackSet
{
    typedef void (*BeginCallback)(QObject *caller, int signal_or_method_index, void **argv);
    typedef void (*EndCallback)(QObject *caller, int signal_or_method_index);
    BeginCallback signal_begin_callback, slot_begin_callback;
    EndCallback signal_end_callback, slot_end_callback;
};
void qt_register_signal_spy_callbacks(QSignalSpyCallbackSet *callback_set);

namespace {

template<typename Fn>
Fn qtSymbol(const char *symbol)
{
    Fn fn = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, symbol));
    if (!fn)
        abort();
    return fn;
}

// The start of Qt's QAbstractMetaCallEvent (qobject_p.h): the event, the signal and its sender,
// laid out as the compiler lays out a class derived from QEvent (the signal's number takes
// QEvent's tail padding). Never made: a delivered event is read through it.
struct MetaCallHead : QEvent
{
    MetaCallHead() = delete;
    int signalId;
    const QObject *sender;
};
static_assert(sizeof(QEvent) == 24, "QEvent's layout is not that of Qt 5");
// QSignalSpy derives from QObject first, then from its list of calls.
static_assert(sizeof(QObject) == 16, "QObject's layout is not that of Qt 5");

void *token(const void *object)
{
    return const_cast<void *>(object);
}

// Another set registered through Qt's hook (Qt Test's signal dump), called after ours. Atomic,
// relaxed: read by every emitting thread, it orders nothing of the program's.
std::atomic<QSignalSpyCallbackSet *> s_chained {nullptr};

QSignalSpyCallbackSet *chained()
{
    return s_chained.load(std::memory_order_relaxed);
}

void signalBegin(QObject *caller, int index, void **argv)
{
    __tsan_release(token(caller));
    if (QSignalSpyCallbackSet *other = chained(); other && other->signal_begin_callback)
        other->signal_begin_callback(caller, index, argv);
}

void slotBegin(QObject *receiver, int index, void **argv)
{
    if (receiver && receiver->thread() != QThread::currentThread()
        && std::strcmp(typeid(*receiver).name(), "10QSignalSpy") == 0)
        __tsan_write8(reinterpret_cast<char *>(receiver) + sizeof(QObject));
    if (QSignalSpyCallbackSet *other = chained(); other && other->slot_begin_callback)
        other->slot_begin_callback(receiver, index, argv);
}

void signalEnd(QObject *caller, int index)
{
    if (QSignalSpyCallbackSet *other = chained(); other && other->signal_end_callback)
        other->signal_end_callback(caller, index);
}

void slotEnd(QObject *receiver, int index)
{
    if (QSignalSpyCallbackSet *other = chained(); other && other->slot_end_callback)
        other->slot_end_callback(receiver, index);
}

QSignalSpyCallbackSet s_ours = {signalBegin, slotBegin, signalEnd, slotEnd};

const auto realRegister = qtSymbol<void (*)(QSignalSpyCallbackSet *)>(
    "_Z32qt_register_signal_spy_callbacksP21QSignalSpyCallbackSet");

// Every event Qt delivers passes here first (data: receiver, event, result).
bool beforeDelivery(void **data)
{
    auto *receiver = static_cast<QObject *>(data[0]);
    auto *event = static_cast<QEvent *>(data[1]);
    if (!event)
        return false;
    __tsan_acquire(event);
    if (event->type() == QEvent::MetaCall) {
        const QObject *sender = static_cast<const MetaCallHead *>(event)->sender;
        __tsan_acquire(token(sender ? sender : receiver));
    } else if (event->type() == QEvent::DeferredDelete) {
        __tsan_acquire(token(receiver));
    }
    return false;
}

const bool s_installed = [] {
    realRegister(&s_ours);
    QInternal::registerCallback(QInternal::EventNotifyCallback, beforeDelivery);
    return true;
}();

} // namespace

void qt_register_signal_spy_callbacks(QSignalSpyCallbackSet *callback_set)
{
    // Ours stay; another set is called after them.
    s_chained.store(callback_set == &s_ours ? nullptr : callback_set, std::memory_order_relaxed);
    realRegister(&s_ours);
}

void QCoreApplication::postEvent(QObject *receiver, QEvent *event, int priority)
{
    static const auto real = qtSymbol<void (*)(QObject *, QEvent *, int)>(
        "_ZN16QCoreApplication9postEventEP7QObjectP6QEventi");
    __tsan_release(event);
    real(receiver, event, priority);
}

bool QMetaObject::invokeMethodImpl(QObject *object, QtPrivate::QSlotObjectBase *slot, Qt::ConnectionType type,
                                   void *ret)
{
    static const auto real = qtSymbol<bool (*)(QObject *, QtPrivate::QSlotObjectBase *, Qt::ConnectionType, void *)>(
        "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv");
    __tsan_release(token(object));
    return real(object, slot, type, ret);
}

bool QMetaObject::invokeMethod(QObject *obj, const char *member, Qt::ConnectionType type,
                               QGenericReturnArgument ret, QGenericArgument val0, QGenericArgument val1,
                               QGenericArgument val2, QGenericArgument val3, QGenericArgument val4,
                               QGenericArgument val5, QGenericArgument val6, QGenericArgument val7,
                               QGenericArgument val8, QGenericArgument val9)
{
    using Fn = bool (*)(QObject *, const char *, Qt::ConnectionType, QGenericReturnArgument, QGenericArgument,
                        QGenericArgument, QGenericArgument, QGenericArgument, QGenericArgument, QGenericArgument,
                        QGenericArgument, QGenericArgument, QGenericArgument, QGenericArgument);
    static const auto real = qtSymbol<Fn>(
        "_ZN11QMetaObject12invokeMethodEP7QObjectPKcN2Qt14ConnectionTypeE22QGenericReturnArgument"
        "16QGenericArgumentS7_S7_S7_S7_S7_S7_S7_S7_S7_");
    __tsan_release(token(obj));
    return real(obj, member, type, ret, val0, val1, val2, val3, val4, val5, val6, val7, val8, val9);
}

void QObject::deleteLater()
{
    static const auto real = qtSymbol<void (*)(QObject *)>("_ZN7QObject11deleteLaterEv");
    __tsan_release(this);
    real(this);
}

namespace {

const auto realWait = qtSymbol<bool (*)(QThread *, QDeadlineTimer)>("_ZN7QThread4waitE14QDeadlineTimer");

// A thread counts as finished (and not running) from the start of its finish, a moment before it
// emits finished(): the caller that saw it end waits for that end before it acquires.
void acquireEnded(const QThread *thread)
{
    auto *t = const_cast<QThread *>(thread);
    if (QThread::currentThread() != t)
        realWait(t, QDeadlineTimer(QDeadlineTimer::Forever));
    __tsan_acquire(t);
}

} // namespace

bool QThread::wait(QDeadlineTimer deadline)
{
    const bool ended = realWait(this, deadline);
    if (ended)
        __tsan_acquire(this);
    return ended;
}

bool QThread::wait(unsigned long time)
{
    static const auto real = qtSymbol<bool (*)(QThread *, unsigned long)>("_ZN7QThread4waitEm");
    const bool ended = real(this, time);
    if (ended)
        __tsan_acquire(this);
    return ended;
}

bool QThread::isFinished() const
{
    static const auto real = qtSymbol<bool (*)(const QThread *)>("_ZNK7QThread10isFinishedEv");
    const bool finished = real(this);
    if (finished)
        acquireEnded(this);
    return finished;
}

bool QThread::isRunning() const
{
    static const auto real = qtSymbol<bool (*)(const QThread *)>("_ZNK7QThread9isRunningEv");
    const bool running = real(this);
    if (!running)
        acquireEnded(this);
    return running;
}
