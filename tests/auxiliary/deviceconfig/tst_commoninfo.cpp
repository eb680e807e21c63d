// The shared block cache of the selected device and the configuration worker.
#include <QtTest>
#include <cstring>

#include "cconfigpagebase.h"
#include "cdeviceconfigcommoninfo.h"
#include "cdeviceconfigthread.h"
#include "corsett_control.h"
#include "helper_configfixture.h"
#include "modalseam.h"
#include "queuedspy.h"

namespace {
// Each call goes to the shared singleton. init releases it, so every test starts from an empty
// cache.
CDeviceConfigCommonInfo *info() { return CDeviceConfigCommonInfo::instance(); }

// A page whose jobs report fixed results and where they ran.
class ProbePage : public CConfigPageBase
{
public:
    // Fixed results returned by the jobs, so a test can tell which job ran and what the worker
    // reported.
    int getResult = 1;
    int setResult = 1;
    // Set by whichever job runs, to the thread it ran on; it stays null if neither job runs.
    QThread *ranOn = nullptr;
    int getConfig() override
    {
        ranOn = QThread::currentThread();
        return getResult;
    }
    int setConfig() override
    {
        ranOn = QThread::currentThread();
        return setResult;
    }
};
} // namespace

class TestCommonInfo : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_fixture.setUp()); }
    void cleanupTestCase() { m_fixture.tearDown(); }
    void init()
    {
        // Dropping the cache, the call log, the modal requests and the message keeps each test
        // independent of the device the previous one selected.
        CDeviceConfigCommonInfo::release();
        CorsettControl::clearCalls();
        ModalSeam::clearRequests();
        ConfigFixture::clearMessage();
    }

    void emptyBeforeAnyDevice()
    {
        QVERIFY(!info()->hasDevice());
        QCOMPARE(info()->localChannelCount(), 0);
        QVERIFY(!info()->isVersionAtLeast26207());
        QVERIFY(!info()->hasFlag0());
        // Even with no device the blocks keep their full sizes, all zero: 192 bytes for the
        // general block and 9132 for encode capabilities.
        QCOMPARE(info()->generalBlock(), QByteArray(192, '\0'));
        QCOMPARE(info()->encodeCapabilityBlock().size(), 9132);
    }

    void readsFourBlocksInOrderOnce()
    {
        info()->setDevice(QStringLiteral("D1002"));
        // The fetch order is general (17), system info (101), capabilities (100), then encode
        // capabilities (50).
        QCOMPARE(ConfigFixture::reads(),
                 (QStringList{"17/-1/192", "101/-1/816", "100/-1/144", "50/-1/9132"}));
        QVERIFY(info()->hasDevice());
        QCOMPARE(info()->localChannelCount(), 4);
        QCOMPARE(info()->audioChannelCount(), 4);
        QCOMPARE(info()->digitalChannelCount(), 0);
        QCOMPARE(info()->versionText(), QByteArray("V2.62.R10"));
        QVERIFY(info()->hasFlag0());
        QVERIFY(info()->hasFlag3());
        QVERIFY(!info()->hasFlag5());
        QVERIFY(!info()->supportsDigitalChannels());
        QCOMPARE(i32At(info()->generalBlock(), 0), 2025);

        info()->setDevice(QStringLiteral("D1002"));
        QCOMPARE(ConfigFixture::reads().size(), 4); // same device: no second fetch
        // refresh reads all four blocks again even for the same device, and here returns 9132, the
        // size of the last block.
        QCOMPARE(info()->refresh(), 9132);
        QCOMPARE(ConfigFixture::reads().size(), 8);
    }

    // A block not read whole (failed, empty or short) stops the refresh and leaves it and every
    // later block empty: nothing of the device selected before answers for the new one.
    void stopsAfterFailingRead_data()
    {
        QTest::addColumn<QString>("answer"); // of command 101
        QTest::addColumn<int>("result");
        // Only the error row gives a negative result; every other way of not getting the block
        // whole refreshes to 0.
        QTest::newRow("fails") << "error" << -114;
        QTest::newRow("empty") << "empty" << 0;
        QTest::newRow("short") << "short" << 0;
        QTest::newRow("as before") << "as before" << 0; // no bytes come with it
        QTest::newRow("success with no bytes") << "no bytes" << 0;
    }

    void stopsAfterFailingRead()
    {
        QFETCH(QString, answer);
        QFETCH(int, result);
        info()->setDevice(QStringLiteral("D1002"));
        QVERIFY(info()->hasFlag0());
        // D1003 answers the general block only, and its system information as the row says.
        QByteArray general(192, '\0');
        // Marks D1003's general block with 1999 instead of D1002's 2025, so the test can see the
        // new block was taken.
        general.replace(0, 4, i32Bytes(1999));
        ConfigFixture::storeBlock(QStringLiteral("D1003"), -1, 17, general);
        if (answer == "short")
            ConfigFixture::storeBlock(QStringLiteral("D1003"), -1, 101, QByteArray(400, '\x07'));
        CorsettControl::clearCalls();
        // The scripted answer for command 101 is set here and set again before the refresh, so
        // both fetches meet the same answer.
        auto script = [&answer] {
            if (answer == "error" || answer == "as before" || answer == "no bytes")
                CorsettControl::scriptConfigRead(101, QStringLiteral("D1003"), -1,
                                                 answer == "error" ? -114 : answer == "no bytes" ? 1 : 2);
        };
        script();

        info()->setDevice(QStringLiteral("D1003"));
        // Reading stops at command 101; capabilities and encode capabilities are never asked for.
        QCOMPARE(ConfigFixture::reads(), (QStringList{"17/-1/192", "101/-1/816"}));
        QCOMPARE(i32At(info()->generalBlock(), 0), 1999);
        QCOMPARE(info()->systemInfoBlock(), QByteArray(816, '\0'));
        QCOMPARE(info()->capabilityBlock(), QByteArray(144, '\0'));
        QCOMPARE(info()->encodeCapabilityBlock(), QByteArray(9132, '\0'));
        // With the capability block zeroed, D1002's flag and channel count no longer show through.
        QVERIFY(!info()->hasFlag0());
        QCOMPARE(info()->localChannelCount(), 0);

        // The result of the read that stopped it, 0 for a short one; a failing first read
        // leaves nothing either.
        script();
        QCOMPARE(info()->refresh(), result);
        // Now every configuration read fails, so the first read, of the general block, fails too.
        CorsettControl::scriptResult(QStringLiteral("P_Client_GetDeviceConfig"), -114);
        QCOMPARE(info()->refresh(), -114);
        QCOMPARE(info()->generalBlock(), QByteArray(192, '\0'));
    }

    void versionChecks_data()
    {
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<bool>("flag1Byte");
        QTest::addColumn<bool>("at26207");
        QTest::addColumn<bool>("flag1");
        QTest::newRow("V2.62.R10") << QByteArray("V2.62.R10") << true << true << true;
        QTest::newRow("V2.62.R07") << QByteArray("V2.62.R07") << true << true << true;
        QTest::newRow("V2.62.R06") << QByteArray("V2.62.R06") << true << false << true;
        QTest::newRow("V3.00.R00") << QByteArray("V3.00.R00") << false << true << false;
        QTest::newRow("empty") << QByteArray() << true << false << false;
        QTest::newRow("below V1.22.R03") << QByteArray("V1.22.R02") << true << false << false;
        QTest::newRow("V1.22.R03") << QByteArray("V1.22.R03") << true << false << true;
        // By numbers, not byte-wise: "V10" is above "V2", "V2.7" below "V2.62".
        QTest::newRow("V10.00.R00") << QByteArray("V10.00.R00") << true << true << true;
        QTest::newRow("V2.100.R00") << QByteArray("V2.100.R00") << true << true << true;
        QTest::newRow("V2.7.R99") << QByteArray("V2.7.R99") << true << false << true;
        QTest::newRow("V1.9.R99") << QByteArray("V1.9.R99") << true << false << false;
        QTest::newRow("V2.62.R7 without the zero") << QByteArray("V2.62.R7") << true << true << true;
        QTest::newRow("V02.062.R007 with more zeros") << QByteArray("V02.062.R007") << true << true << true;
        QTest::newRow("V2.62 without its release") << QByteArray("V2.62") << true << false << true;
        QTest::newRow("no numbers") << QByteArray("Vx.yy.Rzz") << true << false << false;
        QTest::newRow("longer text") << QByteArray("V2.62.R07b") << true << true << true;
    }

    void versionChecks()
    {
        QFETCH(QByteArray, version);
        QFETCH(bool, flag1Byte);
        QFETCH(bool, at26207);
        QFETCH(bool, flag1);
        // The system info is zeroed first, so a longer text from the previous row cannot trail the
        // new one.
        std::memset(info()->systemInfo(), 0, 816);
        std::memcpy(info()->systemInfo(), version.constData(), size_t(version.size()));
        // Capability byte 1 feeds hasFlag1; the V3.00.R00 row clears it and gets false despite its
        // high version.
        info()->capabilities()[1] = flag1Byte ? 1 : 0;
        // Fields compare as numbers: V2.7.R99 reads as 2, 7, 99, which is below 2, 62, 7 because 7
        // is less than 62.
        QCOMPARE(info()->isVersionAtLeast26207(), at26207);
        QCOMPARE(info()->isVersionAtLeast26207Checked(), at26207);
        // hasFlag1 also needs the version to be at least V1.22.R03: empty text or V1.22.R02 gives
        // false even with the byte set.
        QCOMPARE(info()->hasFlag1(), flag1);
    }

    void versionTextWithoutEndIsBounded()
    {
        // 816 bytes of '9' with no terminator: the text is cut at the block's end rather than read
        // beyond it.
        std::memset(info()->systemInfo(), '9', 816);
        QCOMPARE(info()->versionText().size(), 816);
        QVERIFY(info()->isVersionAtLeast26207()); // one number of 816 digits, above 2
    }

    void capabilityFlags_data()
    {
        QTest::addColumn<int>("byte");
        QTest::addColumn<int>("which");
        for (int b : {0, 3, 5, 116, 118, 133})
            QTest::addRow("byte %d", b) << b << b;
    }

    void capabilityFlags()
    {
        QFETCH(int, byte);
        QFETCH(int, which);
        // Any nonzero value sets the flag. Every other byte is still zero from init, so only the
        // matching flag may answer true.
        info()->capabilities()[byte] = 7;
        const QMap<int, bool> answers{{0, info()->hasFlag0()},    {3, info()->hasFlag3()},
                                      {5, info()->hasFlag5()},    {116, info()->supportsDigitalChannels()},
                                      {118, info()->hasFlag118()}, {133, info()->hasFlag133()}};
        for (auto it = answers.begin(); it != answers.end(); ++it)
            QCOMPARE(it.value(), it.key() == which);
        // The twin follows byte 118 exactly, and isFeatureOff stays false whichever byte is set.
        QCOMPARE(info()->hasFlag118Twin(), info()->hasFlag118());
        QVERIFY(!info()->isFeatureOff());
    }

    void counts()
    {
        char *s = info()->systemInfo();
        // Pairs of offset and value. The negative value and the value above 16 bits come back
        // unchanged, so the counts are not clamped.
        const int values[][2] = {{288, 16}, {316, 3}, {324, -2}, {332, 70000}};
        for (const auto &v : values)
            std::memcpy(s + v[0], i32Bytes(v[1]).constData(), 4);
        QCOMPARE(info()->localChannelCount(), 16);
        QCOMPARE(info()->audioChannelCount(), 3);
        QCOMPARE(info()->digitalChannelCount(), -2);
        QCOMPARE(info()->infoValue332(), 70000);
    }

    void workerRunsJobsOffTheGuiThread_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("failed");
        QTest::newRow("fetch") << 0 << 5 << false;
        QTest::newRow("apply") << 1 << 3 << false;
        QTest::newRow("fetch fails") << 0 << 0 << true;
        QTest::newRow("apply fails") << 1 << -2 << true;
        QTest::newRow("unknown job") << 7 << 0 << true;
    }

    void workerRunsJobsOffTheGuiThread()
    {
        QFETCH(int, kind);
        QFETCH(int, result);
        QFETCH(bool, failed);
        ProbePage page;
        // The job not under test returns 99, so reporting its result would fail the comparison
        // below.
        page.getResult = kind == 0 ? result : 99;
        page.setResult = kind == 1 ? result : 99;
        // The worker emits the end: the spy takes it on the test's own thread.
        clienttest::QueuedSignalSpy ends(&page, &CConfigPageBase::Sig_HandleEnd);
        CDeviceConfigThread *worker = CDeviceConfigThread::instance();
        worker->setPage(&page);
        // Kind 0 runs the fetch and kind 1 the apply; kind 7 runs neither and ends with result 0.
        worker->startJob(kind);
        QTRY_COMPARE(ends.size(), 1);
        QCOMPARE(ends.first().first().toInt(), result);
        // The page stores the result after the signal reaches it, so this comparison is retried as
        // well.
        QTRY_COMPARE(page.lastResult(), result);
        // Real jobs must run on the worker thread, and the unknown kind must call neither job.
        if (kind == 0 || kind == 1)
            QVERIFY(page.ranOn && page.ranOn != QThread::currentThread());
        else
            QVERIFY(!page.ranOn);
        // A result of 0 equals the page's initial one: the message shows that its handler ran. A
        // failed apply does not say that a fetch failed.
        const QString told = kind == 1 ? QStringLiteral("Set config failed") : QStringLiteral("Get config failed");
        // The unknown kind is reported as a failed fetch, since only kind 1 gets the apply
        // message.
        QTRY_COMPARE(ConfigFixture::message(), failed ? told : QString());
    }

    void pageJobsRunBehindTheBusyDialog()
    {
        ProbePage page;
        page.setResult = 1;
        // With modals answered at once, apply records the busy dialog and returns while the job
        // may still run, hence waitIdle.
        page.apply();
        QCOMPARE(ConfigFixture::busyDialogRuns(), 1);
        // The recorded dialog is recognised as the loading widget by its object name.
        QCOMPARE(ModalSeam::requests().first().objectName, CLoadingWidgetName());
        QVERIFY(ConfigFixture::waitIdle(&page));
        QCOMPARE(page.lastResult(), 1);
        QCOMPARE(ConfigFixture::message(), QString());

        // The base page's apply always fails.
        CConfigPageBase plain;
        plain.apply();
        QVERIFY(ConfigFixture::waitIdle(&plain));
        // A result of 0 counts as failure and brings the apply message.
        QCOMPARE(plain.lastResult(), 0);
        QCOMPARE(ConfigFixture::message(), QStringLiteral("Set config failed"));
    }

private:
    // Gives the object name under which the busy dialog's requests are recorded.
    static QString CLoadingWidgetName();
    ConfigFixture m_fixture;
};

#include "cloadingwidget.h"
QString TestCommonInfo::CLoadingWidgetName() { return CLoadingWidget::instance()->objectName(); }

QTEST_MAIN(TestCommonInfo)
#include "tst_commoninfo.moc"
