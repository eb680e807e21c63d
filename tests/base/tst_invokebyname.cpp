/*
 * Tests invokeByName and hasMethod against a small QObject with three invokable methods. Matching
 * calls run and return true. Each kind of mismatch returns false, reaches the installed error
 * handler exactly once with a message naming the wrong signature, and never runs the method.
 * ErrorCapture puts in a collecting handler and puts the earlier one back when it is destroyed.
 */
#include <QtTest>

#include "invokebyname.h"

namespace {

// Each invokable stores what it received in lastValue or lastText, so a test can tell whether a
// call reached it; a fresh Target starts at 0 and an empty string.
class Target : public QObject
{
    Q_OBJECT
public:
    int lastValue = 0;
    QString lastText;
    Q_INVOKABLE int twice(int v) { lastValue = v; return 2 * v; }
    Q_INVOKABLE void show(void *handle, const QString &text)
    {
        lastValue = handle ? 1 : 0;
        lastText = text;
    }
    Q_INVOKABLE void setCount(int n, int page, bool manual) { lastValue = n + page + (manual ? 100 : 0); }
};

// Captures the errors of calls by name for the length of one test.
class ErrorCapture
{
public:
    ErrorCapture()
    {
        // Stores the handler that setInvokeErrorHandler returns, so the destructor can put it
        // back; nested captures unwind in order.
        m_previous = setInvokeErrorHandler([this](const QString &d) { errors.append(d); });
    }
    ~ErrorCapture() { setInvokeErrorHandler(m_previous); }
    QStringList errors;

private:
    InvokeErrorHandler m_previous;
};

} // namespace

class TestInvokeByName : public QObject
{
    Q_OBJECT
private slots:
    void matchingCallsRun()
    {
        Target t;
        ErrorCapture capture;
        int r = 0;
        QVERIFY(invokeByName(&t, "twice", Q_RETURN_ARG(int, r), Q_ARG(int, 21)));
        QCOMPARE(r, 42);
        // This form also passes a connection type before the arguments; a void* argument is passed
        // through unchanged.
        QVERIFY(invokeByName(&t, "show", Qt::DirectConnection, Q_ARG(void *, &t), Q_ARG(QString, "x")));
        QCOMPARE(t.lastText, QStringLiteral("x"));
        // setCount adds its two ints plus 100 when manual is true: 4 + 1 + 100 = 105.
        QVERIFY(invokeByName(&t, "setCount", Q_ARG(int, 4), Q_ARG(int, 1), Q_ARG(bool, true)));
        QCOMPARE(t.lastValue, 105);
        QVERIFY(capture.errors.isEmpty());
    }

    void mismatchesAreReported_data()
    {
        QTest::addColumn<int>("form");
        QTest::addColumn<QString>("mentions");
        QTest::newRow("missing method") << 0 << "closeAllPlayback()";
        QTest::newRow("three ints for int,int,bool") << 1 << "setCount(int,int,int)";
        QTest::newRow("wrong return type") << 2 << "returns int";
        QTest::newRow("too few arguments") << 3 << "twice()";
    }
    void mismatchesAreReported()
    {
        QFETCH(int, form);
        QFETCH(QString, mentions);
        Target t;
        ErrorCapture capture;
        // A failed call is also expected to log a critical message matching this pattern; QtTest
        // fails the test if that message never appears.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("Call by name failed"));
        bool ok = true;
        QString text;
        switch (form) {
        case 0: ok = invokeByName(&t, "closeAllPlayback"); break;
        case 1: ok = invokeByName(&t, "setCount", Q_ARG(int, 1), Q_ARG(int, 2), Q_ARG(int, 3)); break;
        case 2: ok = invokeByName(&t, "twice", Q_RETURN_ARG(QString, text), Q_ARG(int, 1)); break;
        case 3: ok = invokeByName(&t, "twice"); break;
        }
        QVERIFY(!ok);
        QCOMPARE(capture.errors.size(), 1);
        QVERIFY2(capture.errors.first().contains(mentions), qPrintable(capture.errors.first()));
        // lastValue is still 0, so no mismatched call reached the method.
        QCOMPARE(t.lastValue, 0);
    }

    void missingTargetIsNoError()
    {
        ErrorCapture capture;
        // A null target makes the call fail quietly, with nothing sent to the handler.
        QVERIFY(!invokeByName(nullptr, "twice", Q_ARG(int, 1)));
        QVERIFY(capture.errors.isEmpty());
    }

    void hasMethodMatchesExactParameters()
    {
        Target t;
        // The parameter list must match the signature exactly, as a comma-separated string with no
        // spaces.
        QVERIFY(hasMethod(&t, "setCount", "int,int,bool"));
        QVERIFY(!hasMethod(&t, "setCount", "int,int,int"));
        QVERIFY(!hasMethod(nullptr, "setCount", "int,int,bool"));
    }
};

QTEST_MAIN(TestInvokeByName)
#include "tst_invokebyname.moc"
