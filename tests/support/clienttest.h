#pragma once
// Included before every test source. Every run of a test object goes through clientExec,
// which fails the running test when a call by name misses its method or Qt reports a
// connection to a signal or slot that does not exist.
#include <QtTest/QtTest>

#include "testpaths.h"

namespace QTest {
int clientExec(QObject *testObject, int argc = 0, char **argv = nullptr);
int clientExec(QObject *testObject, const QStringList &arguments);
} // namespace QTest

#define qExec clientExec
