// The loopback server the demo's map picture host is built on, as it runs for the whole run of
// the program: each connection's thread is joined once the connection has ended, so that a
// picture host asked thousands of times (every map shown, by this program and by any other on
// the machine) holds threads only for the connections open now.
#include <QtTest>
#include <QTcpSocket>

#include <memory>
#include <vector>

#include "loopbacksocketserver.h"

namespace {

// Answers each request of a connection until the peer closes it, as the picture host does.
class KeptAliveHost : public LoopbackSocketServer
{
public:
    ~KeptAliveHost() override { stop(); }

protected:
    void serve(int fd) override
    {
        QByteArray in;
        QByteArray head;
        while (readHead(fd, in, &head, 10000)) {
            const QByteArray answer = QByteArrayLiteral("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
            if (!sendAll(fd, answer.constData(), answer.size()))
                return;
        }
    }
};

bool askOnce(QTcpSocket &socket)
{
    socket.write("GET /map.png HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray got;
    while (!got.endsWith("ok") && socket.waitForReadyRead(10000))
        got += socket.readAll();
    return got.startsWith("HTTP/1.1 200") && got.endsWith("ok");
}

} // namespace

class TestLoopbackServer : public QObject
{
    Q_OBJECT

private slots:
    void endedConnectionsHoldNoThread_data()
    {
        QTest::addColumn<int>("connections");
        QTest::addColumn<bool>("atOnce");
        QTest::newRow("one after another") << 60 << false;
        QTest::newRow("thirty open at once") << 30 << true;
    }
    void endedConnectionsHoldNoThread()
    {
        QFETCH(int, connections);
        QFETCH(bool, atOnce);
        KeptAliveHost host;
        QVERIFY(host.listenOn(0));
        std::vector<std::unique_ptr<QTcpSocket>> open;
        for (int i = 0; i < connections; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            socket->connectToHost(QStringLiteral("127.0.0.1"), host.port());
            QVERIFY(socket->waitForConnected(10000));
            QVERIFY2(askOnce(*socket), qPrintable(QStringLiteral("connection %1").arg(i + 1)));
            if (atOnce) {
                open.push_back(std::move(socket));
                continue;
            }
            socket->disconnectFromHost();
        }
        QTRY_COMPARE_WITH_TIMEOUT(host.connections(), connections, 10000);
        if (atOnce) {
            // Every connection still open is served by its thread; they all answer again.
            QCOMPARE(host.threadsHeld(), connections);
            for (auto &socket : open)
                QVERIFY(askOnce(*socket));
            for (auto &socket : open)
                socket->disconnectFromHost();
        }
        // The peers have gone: no thread is held for them, though no connection comes after.
        QTRY_COMPARE_WITH_TIMEOUT(host.threadsHeld(), 0, 10000);
    }
};

QTEST_GUILESS_MAIN(TestLoopbackServer)
#include "tst_loopbackserver.moc"
