// The demo data starts a decoder on the address of the demo server's decoder entry (in tests,
// on the tests' own address), holding the demo wall and inputs, for `make run` and the screens'
// tests. It behaves as a decoder: an enlarged window is shown without becoming its window file,
// its window states are those of its wall, and it answers the LAN search.
#include "bramlin.h"
#include "cclient.h"
#include "cinitlanguage.h"
#include "cmatrixsdkconnect.h"
#include "cnvddevice.h"
#include "corsett_control.h"
#include "cqvmatrixsearch.h"
#include "helper_wallfixture.h"
#include "helper_walltests.h"

#include <QFile>
#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>

namespace {

// The demo decoders answer LAN searches on a port no other program uses.
quint16 discoveryPort()
{
    static const quint16 port = freeUdpPort();
    return port;
}
const QString kDemoDecoderId = QStringLiteral("9");

QList<int> windowIds(const HdCanvas *c)
{
    QList<int> out;
    for (const HdScreen *s = c ? c->screens : nullptr; s; s = s->next)
        for (const HdWindow *w = s->windows; w; w = w->next)
            out << int(w->id);
    return out;
}

} // namespace

class TestDemoDecoder : public QObject {
    Q_OBJECT

    CMatrixSdkConnect *registry() { return CMatrixSdkConnect::instance(); }

private slots:
    void initTestCase()
    {
        qputenv("CORSETT_DEMO_DISCOVERY_PORT", QByteArray::number(discoveryPort()));
        CorsettControl::setDemoDir(clienttest::demoDir());
        CorsettControl::reset();
    }

    void init()
    {
        // The demo decoder through a device of the registry, its wall back to four whole screens.
        QVERIFY(registry()->AddDevice(kDemoDecoderId, "Demo decoder", clienttest::kDemoDecoderIp,
                                      "admin", "", 2, 2, 0, 0));
        QCOMPARE(static_cast<CNvdDevice *>(registry()->GetDevice(kDemoDecoderId))->Login(), 0);
        QVERIFY(registry()->InitScreen(kDemoDecoderId));
    }

    void cleanup()
    {
        CMatrixSdkConnect::release();
    }

    void cleanupTestCase() { CClient::release(); }

    void demoDecoderAnswers()
    {
        QFile org(clienttest::sourceDir("/resources/app/demo-server/organization.xml"));
        QVERIFY(org.open(QIODevice::ReadOnly));
        QVERIFY(org.readAll().contains("<Decoder id=\"X9001\" type=\"1\" ip=\"127.0.0.90\""));
        uint32_t info[6];
        HdSocket s = 0;
        QCOMPARE(NetworkHdLogin("admin", "", info, clienttest::kDemoDecoderIp, &s), 0);
        int32_t err = 1;
        HdCanvas *c = NetworkHdGetWindowConfigFile(&err, s);
        QCOMPARE(err, 0);
        QVERIFY(c);
        QCOMPARE(int(c->rows) * c->cols, 4);
        NetworkHdFreeCanvas(c);
        HdInputListNode *inputs = NetworkHdGetInputConfigFile(&err, s);
        QCOMPARE(err, 0);
        int count = 0;
        for (HdInputListNode *n = inputs; n; n = n->next)
            ++count;
        QCOMPARE(count, 3);
        NetworkHdFreeInputList(inputs);
        QVERIFY(NetworkHdKeepAlive(s) >= 0);
        QCOMPARE(NetworkHdLogout(s), 0);
    }

    // Playback's wall shows the last device of the list file, which the registry writes in the
    // text order of the ids: the shipped list keeps the demo decoder last when the operator or
    // the LAN search adds devices (new ids count on from the last one).
    void shippedListShowsTheDecoderLast()
    {
        CMatrixSdkConnect::release();
        CInitLanguage::instance()->init(clienttest::appDir());
        registry()->LoadDeviceList();
        QCOMPARE(registry()->GetDeviceMap().keys(), QStringList{kDemoDecoderId});
        QCOMPARE(registry()->GetIp(kDemoDecoderId), QString::fromLatin1(clienttest::kDemoDecoderIp));
        QCOMPARE(registry()->GetDevice(kDemoDecoderId)->GetVender(), 0);
        QVERIFY(registry()->AddDevice("10", "Found", "127.0.0.77", "admin", "", 1, 1, 1, 8088));
        QCOMPARE(registry()->GetDeviceMap().lastKey(), kDemoDecoderId);
    }

    // A window enlarged over the wall or over its screen, then restored: the restore reads back
    // the wall from before, as a decoder keeps it.
    void zoomAndRestoreKeepTheWall_data()
    {
        QTest::addColumn<bool>("wall");
        QTest::newRow("over the wall") << true;
        QTest::newRow("over its screen") << false;
    }

    void zoomAndRestoreKeepTheWall()
    {
        QFETCH(bool, wall);
        // Screen 2 split in four first, so the wall is not the one a reset would give.
        QCOMPARE(registry()->WindowSplit(kDemoDecoderId, 2, 2, 2), 0);
        QVERIFY(registry()->GetWindowConfig(kDemoDecoderId));
        const QList<int> before = windowIds(registry()->GetWindowConfig(kDemoDecoderId));
        QCOMPARE(before.size(), 7);
        const int window = before.at(2);
        const int zoomed = wall ? registry()->DoubleClickWall(kDemoDecoderId, 0, window, true)
                                : registry()->DoubleClickScreen(kDemoDecoderId, 2, window, true);
        QCOMPARE(zoomed, 0);
        const int restored = wall ? registry()->DoubleClickWall(kDemoDecoderId, 0, window, false)
                                  : registry()->DoubleClickScreen(kDemoDecoderId, 2, window, false);
        QCOMPARE(restored, 0);
        QCOMPARE(windowIds(registry()->GetWindowConfig(kDemoDecoderId)), before);
        QCOMPARE(WallFixture::decoderWindows(clienttest::kDemoDecoderIp), QList<int>({1, 4, 1, 1}));
    }

    // The window states are those of the windows of the wall, whatever its split.
    void windowStatesFollowTheWall()
    {
        QCOMPARE(registry()->WindowSplit(kDemoDecoderId, 1, 3, 3), 0);
        const QList<int> windows = windowIds(registry()->GetWindowConfig(kDemoDecoderId));
        QCOMPARE(windows.size(), 12);
        QCOMPARE(registry()->UpdateWindowsState(kDemoDecoderId), 0);
        QList<int> states;
        const HdWindowStateCopy list = registry()->GetWindowsStateCopy(kDemoDecoderId);
        for (const HdWindowStateNode *n = list.get(); n; n = n->next)
            states << int(n->window);
        QCOMPARE(states, windows);
        // A window of the split takes a video.
        QVERIFY(registry()->VideoChange(kDemoDecoderId, 2, 0, windows.last()));
        QCOMPARE(registry()->UpdateWindowsState(kDemoDecoderId), 0);
        int input = 0;
        const HdWindowStateCopy after = registry()->GetWindowsStateCopy(kDemoDecoderId);
        for (const HdWindowStateNode *n = after.get(); n; n = n->next)
            if (int(n->window) == windows.last())
                input = int(n->input);
        QCOMPARE(input, 2);
    }

    // The demo decoders answer a LAN search from their own addresses with their web port: the
    // command sent to one of them, or broadcast as the program sends it.
    void answersTheLanSearch_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("answering");
        QTest::newRow("to the decoder") << QString::fromLatin1(clienttest::kDemoDecoderIp)
                                        << QStringList{QString::fromLatin1(clienttest::kDemoDecoderIp)};
        QTest::newRow("broadcast") << QStringLiteral("255.255.255.255")
                                   << QStringList{QString::fromLatin1(clienttest::kDemoDecoderIp), QString::fromLatin1(clienttest::kDemoLanDecoderIp)};
    }

    void answersTheLanSearch()
    {
        QFETCH(QString, target);
        QFETCH(QStringList, answering);
        QUdpSocket probe;
        probe.setSocketOption(QAbstractSocket::MulticastLoopbackOption, 1);
        if (probe.writeDatagram("{}", QHostAddress(target), quint16(discoveryPort() + 1)) < 0)
            QSKIP("this machine sends no datagram to that address");
        CQvMatrixSearch search;
        search.setTarget(target, discoveryPort());
        QSignalSpy found(&search, &CQvMatrixSearch::qvMatrixSearched);
        search.startSearch(300);
        QVERIFY(search.wait(10000));
        QCoreApplication::processEvents();
        QStringList from;
        for (const QList<QVariant> &reply : qAsConst(found)) {
            from << reply.at(0).toString();
            QCOMPARE(reply.at(1).toInt(), 80);
        }
        from.sort();
        QCOMPARE(from, answering);
    }
};

QTEST_MAIN(TestDemoDecoder)
#include "tst_demodecoder.moc"
