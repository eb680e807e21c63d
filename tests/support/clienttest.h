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

// The tests of a folder are one executable. Each test source registers its main function
// under its file name ("tst_bars"); the executable runs the test named by its first argument
// or, in the processes a test starts of itself, by CLIENT_TEST (tests/support/testmain.cpp).
namespace clienttest {
using TestMain = int (*)(int argc, char *argv[]);
bool registerTest(const char *sourceFile, TestMain main);
// A file with several test classes hands each class the whole command line: a function named
// there is run by the class that has it, and the others leave it out. True when functions were
// named and no class of the run had any of them.
bool namedFunctionsMissed();
} // namespace clienttest

// Names unique in the unit: a unity build compiles several test sources as one.
#define CLIENT_TEST_CAT2(a, b) a##b
#define CLIENT_TEST_CAT(a, b) CLIENT_TEST_CAT2(a, b)
#define CLIENT_TEST_REGISTER(function) \
    static const bool CLIENT_TEST_CAT(clientTestRegistered, __COUNTER__) = \
        clienttest::registerTest(__FILE__, function);

#undef QTEST_MAIN
#define QTEST_MAIN(TestObject) \
    static int clientTestMain_##TestObject(int argc, char *argv[]) { QTEST_MAIN_IMPL(TestObject) } \
    CLIENT_TEST_REGISTER(clientTestMain_##TestObject)

#undef QTEST_GUILESS_MAIN
#define QTEST_GUILESS_MAIN(TestObject) \
    static int clientTestMain_##TestObject(int argc, char *argv[]) \
    { \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>(); \
        QCoreApplication app(argc, argv); \
        app.setAttribute(Qt::AA_Use96Dpi, true); \
        TestObject tc; \
        QTEST_SET_MAIN_SOURCE_PATH \
        return QTest::qExec(&tc, argc, argv); \
    } \
    CLIENT_TEST_REGISTER(clientTestMain_##TestObject)

#undef QTEST_APPLESS_MAIN
#define QTEST_APPLESS_MAIN(TestObject) \
    static int clientTestMain_##TestObject(int argc, char *argv[]) \
    { \
        TestObject tc; \
        QTEST_SET_MAIN_SOURCE_PATH \
        return QTest::qExec(&tc, argc, argv); \
    } \
    CLIENT_TEST_REGISTER(clientTestMain_##TestObject)
