// Three decoders that fail the way real firmware and links do (every reply one byte a second; a
// reply's head, then silence; a login never answered) sit in the device list beside a healthy
// one. The healthy decoder is kept alive every tick all the same, and the program's own release
// path returns within 3 s, leaving no connection open behind it. Logins that their decoders never
// answer are cut by the release, so no call is left for the process's exit to wait for; and a
// busy GUI thread delays no keep-alive.
#include "cclient.h"
#include "cinitlanguage.h"
#include "cmatrixsdkconnect.h"
#include "decodercall.h"
#include "decoderstandin.h"
#include "modalseam.h"
#include "helper_walltests.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

enum class Fault { ByteASecond, HeadThenSilence, NeverAnswers };

// Answers every request (the logins included) the way fault says, for as long as a test runs.
void scriptFault(DecoderStandin &decoder, Fault fault)
{
    const DecoderStandin::Bytes frame = DecoderStandin::reply(0, 1, 0, DecoderStandin::Bytes(6, 1));
    DecoderStandin::Answer answer;
    switch (fault) {
    case Fault::ByteASecond:
        for (uint8_t b : frame)
            answer.chunks.push_back({b});
        answer.pauseMs = 1000;
        break;
    case Fault::HeadThenSilence:
        answer.chunks.push_back(DecoderStandin::Bytes(frame.begin(), frame.begin() + 5));
        break;
    case Fault::NeverAnswers:
        break;
    }
    for (int i = 0; i < 200; ++i)
        decoder.script(answer);
}

bool isKeepAlive(const DecoderStandin::Bytes &request)
{
    return request.size() >= 11 && request[9] == 0xFF && request[10] == 0xFF;
}

size_t keepAlives(const DecoderStandin &decoder)
{
    size_t n = 0;
    for (const DecoderStandin::Bytes &r : decoder.requests())
        n += isKeepAlive(r) ? 1 : 0;
    return n;
}

bool isLogin(const DecoderStandin::Bytes &request)
{
    return request.size() >= 11 && request[9] == 0 && request[10] == 1;
}

bool loginArrived(const DecoderStandin &decoder)
{
    for (const DecoderStandin::Bytes &r : decoder.requests()) {
        if (isLogin(r))
            return true;
    }
    return false;
}

} // namespace

class TestBrokenDecoders : public QObject {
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

    void healthyKeptAliveAndPromptRelease()
    {
        const QByteArray healthyIp = ownAddress(95);
        DecoderStandin healthy(healthyIp.toStdString());
        QVERIFY(healthy.listening());
        const QList<QPair<Fault, QByteArray>> faults = {{Fault::ByteASecond, ownAddress(96)},
                                                        {Fault::HeadThenSilence, ownAddress(97)},
                                                        {Fault::NeverAnswers, ownAddress(98)}};
        std::vector<std::unique_ptr<DecoderStandin>> broken;
        for (const auto &f : faults) {
            broken.push_back(std::make_unique<DecoderStandin>(f.second.toStdString()));
            QVERIFY(broken.back()->listening());
            scriptFault(*broken.back(), f.first);
        }
        auto stopBroken = qScopeGuard([&] {
            CMatrixSdkConnect::release();
            for (auto &b : broken)
                b->dropConnections();
        });

        // Listed first (ids in text order), as a pass that called them one after another would
        // take them before the healthy one.
        for (int i = 0; i < faults.size(); ++i)
            QVERIFY(registry()->AddDevice(QStringLiteral("B%1").arg(i), QStringLiteral("Broken"),
                                          QString::fromLatin1(faults.at(i).second), QStringLiteral("admin"), QString(),
                                          1, 1, 0, 0));
        QVERIFY(registry()->AddDevice(QStringLiteral("H1"), QStringLiteral("Healthy"), QString::fromLatin1(healthyIp),
                                      QStringLiteral("admin"), QString(), 1, 1, 0, 0));
        registry()->start();

        // Logged in at the first tick, then kept alive at every tick: no two keep-alives more than
        // 2.5 s apart for 20 s, while the broken decoders keep their calls waiting.
        QTRY_VERIFY_WITH_TIMEOUT(keepAlives(healthy) >= 1, 10000);
        QElapsedTimer watched, sinceLast;
        watched.start();
        sinceLast.start();
        size_t seen = keepAlives(healthy);
        qint64 longestGap = 0;
        while (watched.elapsed() < 20000) {
            QTRY_VERIFY_WITH_TIMEOUT(keepAlives(healthy) > seen, 2500);
            longestGap = qMax(longestGap, sinceLast.restart());
            seen = keepAlives(healthy);
        }
        QVERIFY2(longestGap <= 2500, qPrintable(QString::number(longestGap)));
        for (auto &b : broken)
            QVERIFY(b->requestCount() > 0); // they were tried meanwhile

        // Calls of the broken decoders are still waiting for their answers: the release cuts
        // them or leaves them to end on their own, and returns within 3 s.
        QElapsedTimer released;
        released.start();
        stopBroken.dismiss();
        CMatrixSdkConnect::shutdown();
        QVERIFY2(released.elapsed() < 3000, qPrintable(QString::number(released.elapsed())));
        // No connection outlives its device: the healthy one is logged out, and the calls left
        // to end on their own close theirs when they do.
        QVERIFY(healthy.waitForOpenConnections(0));
        for (auto &b : broken)
            QVERIFY(b->waitForOpenConnections(0, 10000));
    }

    void releaseCutsLoginsInFlight_data()
    {
        QTest::addColumn<int>("decoders");
        QTest::newRow("one decoder") << 1;
        QTest::newRow("forty decoders") << 40;
    }

    // Decoders that accept the connection and never answer the login: the release path, started
    // while their logins wait, returns within 3 s with no decoder call left running.
    void releaseCutsLoginsInFlight()
    {
        QFETCH(int, decoders);
        std::vector<std::unique_ptr<DecoderStandin>> silent;
        for (int i = 0; i < decoders; ++i) {
            silent.push_back(std::make_unique<DecoderStandin>(ownAddress(100 + i).toStdString()));
            QVERIFY(silent.back()->listening());
            scriptFault(*silent.back(), Fault::NeverAnswers);
            QVERIFY(registry()->AddDevice(QStringLiteral("S%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Silent"),
                                          QString::fromStdString(silent.back()->ip()), QStringLiteral("admin"),
                                          QString(), 1, 1, 0, 0));
        }
        auto stop = qScopeGuard([&] {
            CMatrixSdkConnect::release();
            for (auto &d : silent)
                d->dropConnections();
        });
        registry()->startKeepAlives();
        // As many logins wait for their answer as run at once (the others wait their turn).
        const int inFlight = qMin(decoders, 16);
        auto waiting = [&] {
            return int(std::count_if(silent.begin(), silent.end(), [](const auto &d) { return loginArrived(*d); }));
        };
        QTRY_COMPARE_WITH_TIMEOUT(waiting(), inFlight, 10000);

        QElapsedTimer released;
        released.start();
        stop.dismiss();
        CMatrixSdkConnect::shutdown();
        const qint64 took = released.elapsed();
        QVERIFY2(took < 3000, qPrintable(QString::number(took)));
        QVERIFY(waitForKeepAliveCalls(0));
        QVERIFY(waitForDecoderCalls(0));
        for (auto &d : silent)
            QVERIFY(d->waitForOpenConnections(0));
    }

    // The GUI thread is kept busy for 3 s (no events handled): a healthy decoder's keep-alives
    // still come at most 2.5 s apart.
    void keptAliveWhileGuiThreadBusy()
    {
        DecoderStandin healthy(ownAddress(99).toStdString());
        QVERIFY(healthy.listening());
        auto stop = qScopeGuard([] { CMatrixSdkConnect::release(); });
        QVERIFY(registry()->AddDevice(QStringLiteral("K1"), QStringLiteral("Healthy"),
                                      QString::fromStdString(healthy.ip()), QStringLiteral("admin"), QString(), 1, 1,
                                      0, 0));
        registry()->start();
        QTRY_VERIFY_WITH_TIMEOUT(keepAlives(healthy) >= 1, 10000);
        const size_t first = keepAlives(healthy);
        QTRY_VERIFY_WITH_TIMEOUT(keepAlives(healthy) > first, 5000);

        QElapsedTimer busy, sinceLast;
        busy.start();
        sinceLast.start();
        size_t seen = keepAlives(healthy);
        qint64 longestGap = 0;
        while (busy.elapsed() < 3000) {
            const size_t now = keepAlives(healthy);
            if (now > seen) {
                longestGap = qMax(longestGap, sinceLast.restart());
                seen = now;
            }
        }
        longestGap = qMax(longestGap, sinceLast.elapsed());
        QVERIFY2(longestGap <= 2500, qPrintable(QString::number(longestGap)));
    }
};

QTEST_MAIN(TestBrokenDecoders)
#include "tst_brokendecoders.moc"
