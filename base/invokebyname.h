#pragma once
// Calls a method of an object from a higher floor by its name. A target that has no such
// method, or one whose parameters or return type differ, is reported as an error (never a
// silent no-op); a missing target is an ordinary false.
#include <QGenericArgument>
#include <QGenericReturnArgument>
#include <QLoggingCategory>
#include <QObject>
#include <functional>

Q_DECLARE_LOGGING_CATEGORY(lcInvoke)

// Returns true when the method was found and called (queued calls: posted).
bool invokeByName(QObject *target, const char *method, Qt::ConnectionType type,
                  QGenericReturnArgument ret, QGenericArgument a0 = QGenericArgument(nullptr),
                  QGenericArgument a1 = QGenericArgument(), QGenericArgument a2 = QGenericArgument(),
                  QGenericArgument a3 = QGenericArgument(), QGenericArgument a4 = QGenericArgument(),
                  QGenericArgument a5 = QGenericArgument(), QGenericArgument a6 = QGenericArgument());
bool invokeByName(QObject *target, const char *method, Qt::ConnectionType type,
                  QGenericArgument a0 = QGenericArgument(nullptr),
                  QGenericArgument a1 = QGenericArgument(), QGenericArgument a2 = QGenericArgument(),
                  QGenericArgument a3 = QGenericArgument(), QGenericArgument a4 = QGenericArgument(),
                  QGenericArgument a5 = QGenericArgument(), QGenericArgument a6 = QGenericArgument());
// Direct calls, the common case.
bool invokeByName(QObject *target, const char *method, QGenericReturnArgument ret,
                  QGenericArgument a0 = QGenericArgument(nullptr),
                  QGenericArgument a1 = QGenericArgument(), QGenericArgument a2 = QGenericArgument(),
                  QGenericArgument a3 = QGenericArgument(), QGenericArgument a4 = QGenericArgument(),
                  QGenericArgument a5 = QGenericArgument(), QGenericArgument a6 = QGenericArgument());
bool invokeByName(QObject *target, const char *method,
                  QGenericArgument a0 = QGenericArgument(nullptr),
                  QGenericArgument a1 = QGenericArgument(), QGenericArgument a2 = QGenericArgument(),
                  QGenericArgument a3 = QGenericArgument(), QGenericArgument a4 = QGenericArgument(),
                  QGenericArgument a5 = QGenericArgument(), QGenericArgument a6 = QGenericArgument());

// Whether the target has the method with exactly these parameter types ("int,bool").
bool hasMethod(const QObject *target, const char *method, const char *parameterTypes);

// Receives every failed call's description; tests install one that fails the running test.
using InvokeErrorHandler = std::function<void(const QString &description)>;
// Returns the handler it replaces.
InvokeErrorHandler setInvokeErrorHandler(InvokeErrorHandler handler);
