// Bounded copies, the mutex record and the thread start.
#include <QtTest>

#include "safestring.h"

#include <atomic>
#include <cstring>

// Each *_data slot fills the table its same-named test runs once per row; the thread tests start
// probeMain with a Probe.
class TestSafeString : public QObject
{
    Q_OBJECT
private slots:
    void copy_data();
    void copy();
    void cat_data();
    void cat();
    void nullDestinations();
    void mutexRecord();
    void threadStart();
    void threadWaitsForPriority();
    void suspendedThread();
};

void TestSafeString::copy_data()
{
    QTest::addColumn<QByteArray>("src");
    QTest::addColumn<bool>("nullSrc");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("limit"); // -1: SafeStrCpy
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("result");

    // A 4-byte field takes 3 characters and the terminator: abcdef becomes abc, and 3, the count
    // stored, is returned.
    QTest::newRow("cut to 3") << QByteArray("abcdef") << false << 4 << -1 << QByteArray("abc") << 3;
    QTest::newRow("fits") << QByteArray("abc") << false << 4 << -1 << QByteArray("abc") << 3;
    QTest::newRow("size 1") << QByteArray("abcdef") << false << 1 << -1 << QByteArray("") << 0;
    // A null source stores an empty string and returns 0.
    QTest::newRow("null source") << QByteArray() << true << 8 << -1 << QByteArray("") << 0;
    QTest::newRow("limit 2") << QByteArray("abcdef") << false << 10 << 2 << QByteArray("ab") << 2;
    // The smaller bound wins: limit 9 in a field of 4 still keeps 3 characters.
    QTest::newRow("limit above size") << QByteArray("abcdef") << false << 4 << 9 << QByteArray("abc") << 3;
    QTest::newRow("limit 0") << QByteArray("abcdef") << false << 10 << 0 << QByteArray("") << 0;
}

void TestSafeString::copy()
{
    QFETCH(QByteArray, src);
    QFETCH(bool, nullSrc);
    QFETCH(int, size);
    QFETCH(int, limit);
    QFETCH(QByteArray, stored);
    QFETCH(int, result);

    char buf[32];
    // Every byte starts as x so that a write past the field shows up.
    std::memset(buf, 'x', sizeof(buf));
    const char *s = nullSrc ? nullptr : src.constData();
    // A negative limit selects SafeStrCpy; any other limit selects SafeStrNCpy.
    const int r = limit < 0 ? SafeStrCpy(buf, s, size_t(size)) : SafeStrNCpy(buf, size_t(size), s, size_t(limit));
    QCOMPARE(r, result);
    QCOMPARE(QByteArray(buf), stored);
    // Nothing beyond the field is touched.
    for (int i = size; i < int(sizeof(buf)); ++i)
        QCOMPARE(buf[i], 'x');
}

void TestSafeString::cat_data()
{
    QTest::addColumn<QByteArray>("dst"); // initial bytes of the destination (no terminator added)
    QTest::addColumn<QByteArray>("src");
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("result");

    // abc uses 3 of 6 bytes, leaving room for 2 characters and the terminator: de is appended and
    // 2 is returned.
    QTest::newRow("cut") << QByteArray("abc\0", 4) << QByteArray("def") << 6 << QByteArray("abcde") << 2;
    QTest::newRow("fits") << QByteArray("ab\0", 3) << QByteArray("cd") << 8 << QByteArray("abcd") << 2;
    QTest::newRow("full already") << QByteArray("abcde\0", 6) << QByteArray("x") << 6 << QByteArray("abcde") << 0;
    // There is no terminator within 6 bytes: the row expects the string ended at byte 5, as abcde,
    // with nothing added.
    QTest::newRow("no terminator") << QByteArray("abcdefgh") << QByteArray("x") << 6 << QByteArray("abcde") << 0;
    QTest::newRow("empty dst") << QByteArray("\0", 1) << QByteArray("xyz") << 4 << QByteArray("xyz") << 3;
}

void TestSafeString::cat()
{
    QFETCH(QByteArray, dst);
    QFETCH(QByteArray, src);
    QFETCH(int, size);
    QFETCH(QByteArray, stored);
    QFETCH(int, result);

    char buf[32];
    std::memset(buf, 'x', sizeof(buf));
    std::memcpy(buf, dst.constData(), size_t(dst.size()));
    QCOMPARE(SafeStrCat(buf, src.constData(), size_t(size)), result);
    QCOMPARE(QByteArray(buf), stored);
    // The check starts past the larger of size and the row's bytes, because the no-terminator row
    // writes 8 bytes into a field of 6.
    for (int i = qMax(size, dst.size()); i < int(sizeof(buf)); ++i)
        QCOMPARE(buf[i], 'x');
}

void TestSafeString::nullDestinations()
{
    // A null destination or source, or a zero size, returns 0.
    QCOMPARE(SafeStrCpy(nullptr, "abc", 4), 0);
    QCOMPARE(SafeStrCat(nullptr, "abc", 4), 0);
    char buf[4] = {'q', 'q', 'q', 'q'};
    QCOMPARE(SafeStrCat(buf, nullptr, 4), 0);
    QCOMPARE(SafeStrCat(buf, "a", 0), 0);
    QCOMPARE(buf[0], 'q');
    char field[8];
    // Without a size the array bounds the copy: 8 bytes keep 7 characters and a terminator.
    QCOMPARE(SafeStrCpy(field, "0123456789"), 7);
    QCOMPARE(QByteArray(field), QByteArray("0123456"));
}

void TestSafeString::mutexRecord()
{
    MutexRecord rec;
    rec.ownerCount = 9;
    rec.destroyed = 1;
    // The stale values 9 and 1 show that MutexInit clears both fields; it returns the record it
    // was given.
    QCOMPARE(MutexInit(&rec, 123), &rec);
    QCOMPARE(rec.ownerCount, qint64(0));
    QCOMPARE(rec.destroyed, 0);
    MutexLock(&rec);
    MutexLock(&rec); // re-entrant
    QCOMPARE(rec.ownerCount, qint64(2));
    MutexUnlock(&rec);
    MutexUnlock(&rec);
    MutexDestroy(&rec);
    QCOMPARE(rec.destroyed, 1);
    MutexDestroy(&rec);
    QCOMPARE(rec.destroyed, 1);
}

namespace {
// Shared between the test thread and the started thread, hence the atomics; handle is set only by
// threadWaitsForPriority.
struct Probe
{
    std::atomic<int> runs {0};
    ThreadHandle *handle = nullptr;
    std::atomic<int> priorityAtStart {-1};
    std::atomic<bool> resumed {false};
    std::atomic<bool> ranBeforeResume {false};
};
// Reads the priority through the handle when one is set, records whether it ran before the test
// set resumed, then counts the run.
unsigned long probeMain(void *p)
{
    auto *probe = static_cast<Probe *>(p);
    if (probe->handle && *probe->handle)
        probe->priorityAtStart = ThreadPriorityOf(*probe->handle);
    if (!probe->resumed)
        probe->ranBeforeResume = true;
    ++probe->runs;
    return 0;
}
}

void TestSafeString::threadStart()
{
    Probe probe;
    unsigned long tid = 0;
    ThreadHandle h = nullptr;
    QCOMPARE(CreateThreadEx(probeMain, &probe, 0, &tid, &h, ThreadPriorityDefault, 0, 0), 0);
    QVERIFY(h);
    QVERIFY(tid != 0);
    WaitThreadEx(h);
    QCOMPARE(probe.runs.load(), 1);
    QCOMPARE(ThreadPriorityOf(h), int(ThreadPriorityDefault));
    CloseThreadHandle(h);

    // Without a handle pointer the thread still runs.
    Probe lone;
    QCOMPARE(CreateThreadEx(probeMain, &lone, 0, nullptr, nullptr, ThreadPriorityDefault, 0, 256 * 1024), 0);
    // There is no handle to wait on, so the count is polled.
    QTRY_COMPARE(lone.runs.load(), 1);
    // No routine: no thread, a null handle.
    ThreadHandle none = reinterpret_cast<ThreadHandle>(1);
    QCOMPARE(CreateThreadEx(nullptr, nullptr, 0, nullptr, &none, 0, 0, 0), 0);
    QVERIFY(!none);
}

void TestSafeString::threadWaitsForPriority()
{
    Probe probe;
    ThreadHandle h = nullptr;
    probe.handle = &h;
    // The routine must read priority 3 through &h as it starts, so the handle and the priority are
    // in place before it runs.
    QCOMPARE(CreateThreadEx(probeMain, &probe, 0, nullptr, &h, 3, 0, 0), 0);
    WaitThreadEx(h);
    QCOMPARE(probe.runs.load(), 1);
    QCOMPARE(probe.priorityAtStart.load(), 3);
    CloseThreadHandle(h);
}

void TestSafeString::suspendedThread()
{
    Probe probe;
    ThreadHandle h = nullptr;
    QCOMPARE(CreateThreadEx(probeMain, &probe, ThreadCreateSuspended, nullptr, &h, 2, 0, 0), 0);
    // Set before the resume: a routine that ran while suspended would record ranBeforeResume.
    probe.resumed = true;
    QVERIFY(ResumeThreadEx(h));
    QTRY_COMPARE(probe.runs.load(), 1);
    QVERIFY(!probe.ranBeforeResume);
    CloseThreadHandle(h);
    QVERIFY(!ResumeThreadEx(nullptr));
}

QTEST_GUILESS_MAIN(TestSafeString)
#include "tst_safestring.moc"
