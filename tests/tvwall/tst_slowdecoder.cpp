// A decoder that answers slowly, or starts an answer and falls silent, sits in the device list
// while the keep-alive pass logs it in. Meanwhile the GUI thread adds a device found by the LAN
// search, repaints and reloads the wall view of a healthy decoder: its event loop keeps running
// (a timer probe never sees a gap over 0.5 s), where it used to wait for the whole pass.
#include "cclient.h"
#include "cinitlanguage.h"
#include "cmatrixsdkconnect.h"
#include "cmatrixwnd.h"
#include "ctvwalltreeview.h"
#include "decodercall.h"
#include "decoderstandin.h"
#include "helper_wallfixture.h"
#include "modalseam.h"
#include "helper_walltests.h"

#include <QElapsedTimer>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

Q_DECLARE_METATYPE(DecoderStandin::Answer)

namespace {

// This process's loopback addresses beside its demo decoders' (127.x.y.90 and .91).
// The longest time between two ticks of a 20 ms timer on the GUI thread while it runs.
class LoopProbe : public QObject
{
public:
    LoopProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.elapsed();
            m_longest = qMax(m_longest, now - m_last);
            m_last = now;
        });
        m_clock.start();
        m_timer.start(20);
    }
    qint64 longestGapMs() const { return m_longest; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

} // namespace

class TestSlowDecoder : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    CMatrixSdkConnect *registry() { return CMatrixSdkConnect::instance(); }

private slots:
    void initTestCase()
    {
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
        m_dir = languageFolder();
        CClient::instance()->localSettings().SupportMatrix = true;
    }

    void cleanupTestCase()
    {
        ModalSeam::setAnswerer({});
        CMatrixSdkConnect::release();
    }

    void guiKeepsRunning_data()
    {
        QTest::addColumn<DecoderStandin::Answer>("answer");
        // The LAN search's find: an address of its own per row, since a device removed stays
        // removed from the search for the run.
        QTest::addColumn<QString>("found");
        // A reply frame of 20 body bytes: the library has its head and waits for the rest.
        const DecoderStandin::Bytes frame = DecoderStandin::reply(1, 1, 0, DecoderStandin::Bytes(19, 0));
        DecoderStandin::Answer head{{DecoderStandin::Bytes(frame.begin(), frame.begin() + 5)}, 0, false};
        QTest::newRow("head, then silence") << head << "10.9.8.7";
        DecoderStandin::Answer trickle;
        for (uint8_t b : frame)
            trickle.chunks.push_back({b});
        trickle.pauseMs = 1000;
        QTest::newRow("one byte a second") << trickle << "10.9.8.8";
    }
    void guiKeepsRunning()
    {
        QFETCH(DecoderStandin::Answer, answer);
        QFETCH(QString, found);
        const QByteArray healthyIp = ownAddress(93);
        const QByteArray slowIp = ownAddress(92);
        WallFixture wall;
        QVERIFY(wall.setUp(healthyIp.constData(), QStringLiteral("H1"), 1, 2, WallFixture::evenScreens(1, 2, {2, 2})));
        CMatrixWnd view;
        view.setDeviceId(wall.id());
        QVERIFY(view.loadScreens());
        view.resize(400, 200);
        view.show();

        // The slow decoder answers both logins of the pass (a first attempt and a second one).
        DecoderStandin slow(slowIp.toStdString());
        QVERIFY(slow.listening());
        slow.script(answer);
        slow.script(answer);
        QVERIFY(registry()->AddDevice(QStringLiteral("S1"), QStringLiteral("Slow"), QString::fromLatin1(slowIp),
                                      QStringLiteral("admin"), QString(), 1, 1, 0, 0));
        auto endPass = qScopeGuard([&] {
            slow.dropConnections();
            registry()->wait();
        });
        CTVWallTreeView list(nullptr);
        const int rowsBefore = list.model()->rowCount(); // the two decoders

        static_cast<QThread *>(registry())->start(); // one keep-alive pass, as a tick starts it
        QVERIFY(slow.waitForRequests(1));
        LoopProbe probe;
        QVERIFY(registry()->isRunning());
        // A LAN search result: the device is registered and listed at once.
        list.onQvMatrixSearched(found, 8088);
        const int rowsAdded = list.model()->rowCount() - rowsBefore;
        const bool addedDuringPass = registry()->isRunning();
        // The wall view repaints and reads its decoder again.
        view.repaint();
        view.loadScreens(); // may fail while a slow call holds the library
        view.repaint();
        QTest::qWait(1000);
        QVERIFY2(probe.longestGapMs() < 500, qPrintable(QStringLiteral("the GUI thread stalled %1 ms")
                                                            .arg(probe.longestGapMs())));
        QVERIFY(addedDuringPass);
        QCOMPARE(rowsAdded, 1);
        QVERIFY(registry()->IsIpUsed(found));

        endPass.dismiss();
        slow.dropConnections();
        QVERIFY(registry()->wait(120000));
        // The keep-alive left the device list as it was: three devices, the wall still readable.
        QCOMPARE(registry()->GetDeviceMap().size(), 3);
        QVERIFY(view.loadScreens());
        registry()->RemoveDevice(list.model()->item(list.model()->rowCount() - 1)->data(CTVWallTreeView::IdRole).toString());
        registry()->RemoveDevice(QStringLiteral("S1"));
        wall.tearDown();
    }

    // A device removed while its keep-alive waits for a slow login answer: the removal does not
    // wait for it, and the login that succeeds afterwards is logged out at once (no reads, no
    // second login), its connection closed.
    void removedWhileItsLoginWaits()
    {
        const QByteArray slowIp = ownAddress(92);
        DecoderStandin slow(slowIp.toStdString());
        QVERIFY(slow.listening());
        slow.setAnswerDelayMs(1000);
        QVERIFY(registry()->AddDevice(QStringLiteral("A1"), QStringLiteral("Slow"), QString::fromLatin1(slowIp),
                                      QStringLiteral("admin"), QString(), 1, 1, 0, 0));
        registry()->startKeepAlives();
        QVERIFY(slow.waitForRequests(1));
        QElapsedTimer clock;
        clock.start();
        registry()->RemoveDevice(QStringLiteral("A1"));
        QVERIFY(clock.elapsed() < 500);
        QVERIFY(!registry()->HasDevice(QStringLiteral("A1")));
        QVERIFY(slow.waitForOpenConnections(0, 10000));
        QVERIFY(waitForKeepAliveCalls(10000));
        const std::vector<DecoderStandin::Bytes> requests = slow.requests();
        QCOMPARE(requests.size(), size_t(2));
        QCOMPARE(int(requests.at(0).at(10)), 1); // the login
        QCOMPARE(int(requests.at(1).at(10)), 5); // its logout
        QCOMPARE(slow.connections(), 1);
    }
};

QTEST_MAIN(TestSlowDecoder)
#include "tst_slowdecoder.moc"
