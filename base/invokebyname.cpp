/*
 * Calls a QObject's method by its name through Qt's meta-object system. The method's signature is
 * built from the arguments' type names, so a missing method or a wrong return type is caught
 * before anything is invoked. Each invokeByName overload supplies what its caller left out: a
 * direct connection when no type is given, and an empty return argument when none is given. All
 * four then pass seven arguments to one shared call. Failures go through reportError, which logs
 * to lcInvoke and then hands the description to the handler kept under g_handlerMutex.
 */
#include "invokebyname.h"

#include <QMetaMethod>
#include <QMetaObject>
#include <QMutex>

Q_LOGGING_CATEGORY(lcInvoke, "client.invoke")

namespace {

QMutex g_handlerMutex;
InvokeErrorHandler g_handler;

void reportError(const QString &description)
{
    qCCritical(lcInvoke).noquote() << description;
    // The handler is copied under the lock and called only after the lock is released, so a
    // handler that itself calls setInvokeErrorHandler does not lock the mutex a second time.
    InvokeErrorHandler handler;
    {
        QMutexLocker lock(&g_handlerMutex);
        handler = g_handler;
    }
    if (handler)
        handler(description);
}

QByteArray signatureOf(const char *method, const QGenericArgument *args, int count)
{
    QByteArray sig(method);
    sig += '(';
    // The arguments end at the first one with no type name, as unused defaults have none: setValue
    // with arguments named int and bool plus five empty ones gives setValue(int,bool).
    for (int i = 0; i < count && args[i].name(); ++i) {
        if (i)
            sig += ',';
        sig += args[i].name();
    }
    sig += ')';
    return QMetaObject::normalizedSignature(sig.constData());
}

bool call(QObject *target, const char *method, Qt::ConnectionType type, QGenericReturnArgument ret,
          const QGenericArgument (&a)[7])
{
    if (!target)
        return false;
    const QByteArray sig = signatureOf(method, a, 7);
    const QMetaObject *mo = target->metaObject();
    const int index = mo->indexOfMethod(sig.constData());
    if (index < 0) {
        reportError(QStringLiteral("Call by name failed: %1 (\"%2\") has no method %3")
                        .arg(QLatin1String(mo->className()), target->objectName(),
                             QLatin1String(sig)));
        return false;
    }
    const QMetaMethod mm = mo->method(index);
    // A return argument with no type name, as the overloads without one pass, skips the check;
    // otherwise the normalized expected type must equal the method's declared type name exactly.
    if (ret.name()) {
        const QByteArray want = QMetaObject::normalizedType(ret.name());
        if (want != mm.typeName()) {
            reportError(QStringLiteral("Call by name failed: %1::%2 returns %3, the caller expects %4")
                            .arg(QLatin1String(mo->className()), QLatin1String(sig),
                                 QLatin1String(mm.typeName()), QLatin1String(want)));
            return false;
        }
    }
    const bool ok = mm.invoke(target, type, ret, a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
    if (!ok)
        reportError(QStringLiteral("Call by name failed: %1::%2 could not be invoked")
                        .arg(QLatin1String(mo->className()), QLatin1String(sig)));
    return ok;
}

} // namespace

bool invokeByName(QObject *target, const char *method, Qt::ConnectionType type,
                  QGenericReturnArgument ret, QGenericArgument a0, QGenericArgument a1,
                  QGenericArgument a2, QGenericArgument a3, QGenericArgument a4,
                  QGenericArgument a5, QGenericArgument a6)
{
    return call(target, method, type, ret, {a0, a1, a2, a3, a4, a5, a6});
}

bool invokeByName(QObject *target, const char *method, Qt::ConnectionType type,
                  QGenericArgument a0, QGenericArgument a1, QGenericArgument a2,
                  QGenericArgument a3, QGenericArgument a4, QGenericArgument a5,
                  QGenericArgument a6)
{
    return call(target, method, type, QGenericReturnArgument(), {a0, a1, a2, a3, a4, a5, a6});
}

bool invokeByName(QObject *target, const char *method, QGenericReturnArgument ret,
                  QGenericArgument a0, QGenericArgument a1, QGenericArgument a2,
                  QGenericArgument a3, QGenericArgument a4, QGenericArgument a5,
                  QGenericArgument a6)
{
    return call(target, method, Qt::DirectConnection, ret, {a0, a1, a2, a3, a4, a5, a6});
}

bool invokeByName(QObject *target, const char *method, QGenericArgument a0, QGenericArgument a1,
                  QGenericArgument a2, QGenericArgument a3, QGenericArgument a4,
                  QGenericArgument a5, QGenericArgument a6)
{
    return call(target, method, Qt::DirectConnection, QGenericReturnArgument(),
                {a0, a1, a2, a3, a4, a5, a6});
}

bool hasMethod(const QObject *target, const char *method, const char *parameterTypes)
{
    if (!target)
        return false;
    // This is normalized the same way as call's signature, so spacing such as "int, bool" still
    // matches; unlike call, a miss is not reported.
    const QByteArray sig = QMetaObject::normalizedSignature(
        (QByteArray(method) + '(' + parameterTypes + ')').constData());
    return target->metaObject()->indexOfMethod(sig.constData()) >= 0;
}

InvokeErrorHandler setInvokeErrorHandler(InvokeErrorHandler handler)
{
    QMutexLocker lock(&g_handlerMutex);
    std::swap(g_handler, handler);
    return handler;
}
