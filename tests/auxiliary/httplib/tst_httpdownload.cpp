#include "httpfile.h"
#include "tpobject.h"
#include "loopbackhttpserver.h"
#include "queuedspy.h"

#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Answer = LoopbackHttpServer::Answer;

// A download that ends with its answer returns well before the downloader's 5 s time-out, with
// room for a loaded or instrumented build.
constexpr qint64 kWellBeforeTimeOut = 4500;

QByteArray pattern(int size)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 31) ^ (i >> 8));
    return b;
}

// The large bodies are made once, before any download is timed: an answer's size never races
// the downloader's 5 s limit on a loaded machine.
const QByteArray kBigBody = pattern(10 * 1024 * 1024);
const QByteArray kLargeBody = pattern(3 * 1024 * 1024 + 17);

Answer answerFor(const QByteArray &path)
{
    if (path == "/ok.png")
        return LoopbackHttpServer::ok("picture bytes");
    if (path == "/partial.png")
        return LoopbackHttpServer::ok("part", 206, "Partial Content");
    if (path == "/250.png")
        return LoopbackHttpServer::ok("no", 250, "Low on Storage Space");
    if (path == "/missing.png")
        return LoopbackHttpServer::ok("not found", 404, "Not Found");
    if (path == "/empty.png")
        return LoopbackHttpServer::ok("");
    if (path == "/untilclose.png" || path == "/nobody.png") {
        // No length: the body runs until the server closes.
        Answer a;
        a.head = "HTTP/1.1 200 OK\r\nServer: loop\r\nConnection: close";
        a.body = path == "/nobody.png" ? QByteArray() : pattern(70000);
        a.bodyDelayMs = 300;
        a.closeAfter = true;
        return a;
    }
    if (path == "/lowercase.png") {
        Answer a;
        a.head = "HTTP/1.1 200 OK\r\ncontent-length: 1000\r\ncontent-type: image/png";
        a.body = pattern(1000);
        a.headSplitDelayMs = 100;
        a.bodyDelayMs = 300;
        return a;
    }
    if (path == "/hugeheaders.png") {
        Answer a;
        a.head = "HTTP/1.1 200 OK";
        for (int i = 0; i < 2000; ++i)
            a.head += "\r\nX-Filler-" + QByteArray::number(i) + ": " + QByteArray(40, 'f');
        a.head += "\r\nContent-Length: 13";
        a.body = "picture bytes";
        return a;
    }
    if (path == "/overlimit.png") {
        Answer a;
        a.head = "HTTP/1.1 200 OK\r\nContent-Length: 9000000";
        a.body = "the start of a body never read";
        return a;
    }
    if (path == "/stray.png") {
        Answer a = LoopbackHttpServer::ok("picture bytes");
        a.extra = "stray bytes nobody asked for";
        a.extraDelayMs = 300;
        return a;
    }
    if (path == "/slow.png") {
        Answer a = LoopbackHttpServer::ok("late");
        a.delayMs = 7000;
        return a;
    }
    if (path == "/big.png")
        return LoopbackHttpServer::ok(kBigBody);
    if (path == "/large.png")
        return LoopbackHttpServer::ok(kLargeBody);
    if (path == "/cut.png") {
        Answer a = LoopbackHttpServer::ok(pattern(100000));
        a.closeMidBody = true;
        return a;
    }
    if (path == "/chunked.png" || path == "/chunkedcut.png") {
        Answer a;
        a.head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked";
        a.body = "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n";
        a.closeMidBody = path == "/chunkedcut.png";
        return a;
    }
    if (path == "/longheaders.png") {
        Answer a;
        a.head = "HTTP/1.1 200 OK";
        for (int i = 0; i < 60; ++i)
            a.head += "\r\nX-Filler-" + QByteArray::number(i) + ": " + QByteArray(40, 'f');
        a.head += "\r\nContent-Length: 13";
        a.body = "picture bytes";
        return a;
    }
    if (path == "/negative.png") {
        Answer a;
        a.head = "HTTP/1.1 200 OK\r\nContent-Length: -5";
        a.body = "picture bytes";
        return a;
    }
    if (path == "/short.png") {
        Answer a;
        a.head = "HTTP/1.1 200 OK\r\nContent-Length: 4";
        a.body = "picture bytes";
        return a;
    }
    if (path.startsWith("/each") && path.endsWith(".png")) {
        // Every answer ends its connection; each file's bytes name the file.
        Answer a = LoopbackHttpServer::ok("file " + path + " " + pattern(200 + path.size()).toHex());
        a.closeAfter = true;
        return a;
    }
    if (path.startsWith("/turn")) {
        // /turn<i>-<kind>.png: kind "keep" keeps the connection, "close" says so and closes it,
        // "drop" closes it without a word. Each file's bytes name the file.
        const QByteArray name = path.mid(5, path.size() - 9);
        Answer a = LoopbackHttpServer::ok("file " + name + " " + pattern(50 + name.size() * 37 % 900).toHex());
        if (name.endsWith("-close"))
            a.head += "\r\nConnection: close";
        a.closeAfter = !name.endsWith("-keep");
        return a;
    }
    if (path == "/closing.png") {
        Answer a = LoopbackHttpServer::ok("then closed");
        a.closeAfter = true;
        return a;
    }
    return LoopbackHttpServer::ok("", 500, "Error");
}

// Accepts, reads the request, waits, and closes the connection without a byte of an answer,
// on every connection.
class SilentServer : public LoopbackSocketServer
{
public:
    explicit SilentServer(int waitMs) : m_waitMs(waitMs) {}
    ~SilentServer() override { stop(); }
    QByteArray url(const QByteArray &path) const { return "http://127.0.0.1:" + QByteArray::number(port()) + path; }
    int requests() const { return m_requests.load(); }

private:
    void serve(int fd) override
    {
        QByteArray in;
        QByteArray head;
        if (!readHead(fd, in, &head, 30000))
            return;
        ++m_requests;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_waitMs);
        while (!stopping() && std::chrono::steady_clock::now() < end) {
            // The client gone, there is nobody to keep waiting for.
            char byte;
            if (waitFor(fd, POLLIN, 20) && ::recv(fd, &byte, 1, 0) <= 0)
                return;
        }
    }

    const int m_waitMs;
    std::atomic<int> m_requests {0};
};

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestHttpDownload : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void answers_data();
    void answers();
    void previousPicture_data();
    void previousPicture();
    void backToBackWithClosingServer();
    void keptAndClosedAnswersInTurn();
    void strayBytesAfterBody_data();
    void strayBytesAfterBody();
    void wireRequestsShareConnection();
    void timeoutThenNextDownload();
    void silentCloseRetriedWithinTheTimeOut();
    void stalledReconnectWithinTheTimeOut();
    void otherServer();
    void closedAfterFinish();
    void localFailures_data();
    void localFailures();
    void hostNameLookedUp();
    void lookUpThatNeverAnswers();
    void localPathIn();
    void splitUrl_data();
    void splitUrl();
    void requestHead_data();
    void requestHead();
    void answersMatchRequestsInOrder_data();
    void answersMatchRequestsInOrder();
    void noRequestBehindAnEndingAnswer();

private:
    QByteArray local(const QByteArray &name) const { return (m_dir->path() + "/").toUtf8() + name; }
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<LoopbackHttpServer> m_server;
};

void TestHttpDownload::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_server = std::make_unique<LoopbackHttpServer>();
    QVERIFY(m_server->start([](const QByteArray &path, const QByteArray &) { return answerFor(path); }));
}

void TestHttpDownload::cleanup()
{
    m_server.reset();
    m_dir.reset();
}

void TestHttpDownload::answers_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("content"); // expected file; "-" for no file
    QTest::newRow("200") << QByteArray("/ok.png") << 0 << QByteArray("picture bytes");
    QTest::newRow("206") << QByteArray("/partial.png") << 0 << QByteArray("part");
    QTest::newRow("250") << QByteArray("/250.png") << -13 << QByteArray("-");
    QTest::newRow("404") << QByteArray("/missing.png") << -13 << QByteArray("-");
    QTest::newRow("Content-Length 0") << QByteArray("/empty.png") << 0 << QByteArray("");
    // Heads and bodies in separate, delayed packets.
    QTest::newRow("no length, closed, late body") << QByteArray("/untilclose.png") << 0 << pattern(70000);
    QTest::newRow("no length, closed before any body byte") << QByteArray("/nobody.png") << -14 << QByteArray("-");
    QTest::newRow("lower-case length, late body") << QByteArray("/lowercase.png") << 0 << pattern(1000);
    QTest::newRow("3 MiB") << QByteArray("/large.png") << 0 << kLargeBody;
    QTest::newRow("closed mid body") << QByteArray("/cut.png") << -14 << QByteArray("-");
    QTest::newRow("10 MiB: above the largest answer") << QByteArray("/big.png") << -15 << QByteArray("-");
    QTest::newRow("9,000,000 bytes") << QByteArray("/overlimit.png") << -15 << QByteArray("-");
    QTest::newRow("100 KB of headers") << QByteArray("/hugeheaders.png") << -15 << QByteArray("-");
    // Answers whose body is not the one the header promised.
    QTest::newRow("chunked") << QByteArray("/chunked.png") << -15 << QByteArray("-");
    QTest::newRow("chunked, cut") << QByteArray("/chunkedcut.png") << -15 << QByteArray("-");
    QTest::newRow("length after 3 KB of headers") << QByteArray("/longheaders.png") << -15 << QByteArray("-");
    QTest::newRow("negative length") << QByteArray("/negative.png") << -15 << QByteArray("-");
    QTest::newRow("length short of the body") << QByteArray("/short.png") << -15 << QByteArray("-");
}

void TestHttpDownload::answers()
{
    QFETCH(QByteArray, path);
    QFETCH(int, result);
    QFETCH(QByteArray, content);
    CPicFileDownload download;
    // The worker emits the end: the spy takes it on the test's own thread.
    clienttest::QueuedSignalSpy finished(&download, &CPicFileDownload::finished);
    const QByteArray file = local("map.png");
    QElapsedTimer took;
    took.start();
    QCOMPARE(download.downloadFile(m_server->url(path), file), result);
    // Only a time-out waits for the time-out; every other end comes with the answer. An answer
    // of megabytes is judged by its result alone (a time-out would give -12): its transfer time
    // on a loaded machine is no fault.
    const bool sized = path == "/big.png" || path == "/large.png";
    if (result != HTTP_FILE_TIMEOUT && !sized)
        QVERIFY2(took.elapsed() < kWellBeforeTimeOut, qPrintable(QString::number(took.elapsed())));
    if (content == "-") {
        QVERIFY(!QFile::exists(QString::fromUtf8(file)));
        QCOMPARE(finished.count(), 0);
    } else {
        QCOMPARE(readFile(QString::fromUtf8(file)), content);
        // Emitted by the worker after it has woken the waiting caller.
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toString(), QString::fromUtf8(file));
    }
    if (result == HTTP_FILE_TIMEOUT)
        return;
    // Nothing of that answer reaches the next download, which gets its own file at once.
    QObject::disconnect(&download, nullptr, &finished, nullptr); // its report may outlive the spy
    QElapsedTimer timer;
    timer.start();
    const QByteArray next = local("next.png");
    QCOMPARE(download.downloadFile(m_server->url("/ok.png"), next), 0);
    QVERIFY(timer.elapsed() < kWellBeforeTimeOut);
    QCOMPARE(readFile(QString::fromUtf8(next)), QByteArray("picture bytes"));
}

// A picture already at the path is replaced by a whole answer only; a failed one leaves it as
// it was, and nothing beside it.
void TestHttpDownload::previousPicture_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("200") << QByteArray("/ok.png") << 0 << QByteArray("picture bytes");
    QTest::newRow("chunked, cut") << QByteArray("/chunkedcut.png") << -15 << QByteArray("previous picture");
    QTest::newRow("length short of the body") << QByteArray("/short.png") << -15 << QByteArray("previous picture");
}

void TestHttpDownload::previousPicture()
{
    QFETCH(QByteArray, path);
    QFETCH(int, result);
    QFETCH(QByteArray, content);
    const QString file = QString::fromUtf8(local("map.png"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("previous picture");
    }
    CPicFileDownload download;
    QCOMPARE(download.downloadFile(m_server->url(path), local("map.png")), result);
    QCOMPARE(readFile(file), content);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"map.png"});
}

void TestHttpDownload::backToBackWithClosingServer()
{
    // Each answer closes its connection; a download right after it must never get the bytes
    // of another URL, and a request that met the closed connection is not lost.
    CPicFileDownload download;
    int ok = 0;
    QMap<int, int> failures;
    for (int i = 0; i < 150; ++i) {
        const QByteArray path = "/each" + QByteArray::number(i % 7) + ".png";
        const QByteArray file = local("each" + QByteArray::number(i) + ".png");
        const int r = download.downloadFile(m_server->url(path), file);
        if (r == 0) {
            ++ok;
            QCOMPARE(readFile(QString::fromUtf8(file)), answerFor(path).body);
        } else {
            ++failures[r];
            QVERIFY(!QFile::exists(QString::fromUtf8(file)));
        }
    }
    QVERIFY2(ok == 150, qPrintable(QStringLiteral("%1 of 150 finished; failures by code: %2")
                                       .arg(ok)
                                       .arg(QVariant::fromValue(failures.keys()).toStringList().join(','))));
}

void TestHttpDownload::keptAndClosedAnswersInTurn()
{
    // One downloader, answers alternating between a kept connection and one the server ends
    // (saying so, or not): every download gets exactly its own URL's bytes, and no request is
    // sent again on a connection that still owes its answer.
    CPicFileDownload download;
    const char *kinds[] = {"keep", "close", "keep", "drop"};
    const int count = 2000;
    // The downloads follow each other at once (a check in between would give the worker time
    // to see each close first); the files are checked afterwards.
    QVector<QByteArray> paths;
    QVector<int> results;
    for (int i = 0; i < count; ++i) {
        paths.append("/turn" + QByteArray::number(i) + "-" + kinds[i % 4] + ".png");
        results.append(download.downloadFile(m_server->url(paths[i]), local("turn" + QByteArray::number(i))));
    }
    for (int i = 0; i < count; ++i) {
        QVERIFY2(results[i] == 0, qPrintable(QStringLiteral("%1: %2").arg(QString::fromUtf8(paths[i])).arg(results[i])));
        QVERIFY2(readFile(QString::fromUtf8(local("turn" + QByteArray::number(i)))) == answerFor(paths[i]).body,
                 paths[i].constData());
    }
    QSet<QPair<int, QByteArray>> asked;
    QSet<QByteArray> cseqs;
    for (const LoopbackHttpServer::Received &r : m_server->received()) {
        const QByteArray path = r.head.split(' ').value(1);
        QVERIFY2(!asked.contains({r.connection, path}), path.constData());
        asked.insert({r.connection, path});
        const int cseq = r.head.indexOf("CSeq: ");
        const QByteArray number = r.head.mid(cseq + 6, r.head.indexOf('\r', cseq) - cseq - 6);
        QVERIFY2(!cseqs.contains(number), number.constData());
        cseqs.insert(number);
    }
    QVERIFY(asked.size() >= count);
}

void TestHttpDownload::strayBytesAfterBody_data()
{
    QTest::addColumn<bool>("waitForStray");
    QTest::newRow("next request before the stray bytes") << false;
    QTest::newRow("next request after them") << true;
}

void TestHttpDownload::strayBytesAfterBody()
{
    // Bytes that come 300 ms after a complete answer belong to no request: the connection
    // holding them is not used again, however late they came, and the next download succeeds.
    QFETCH(bool, waitForStray);
    CPicFileDownload download;
    QCOMPARE(download.downloadFile(m_server->url("/stray.png"), local("a.png")), 0);
    QCOMPARE(readFile(QString::fromUtf8(local("a.png"))), QByteArray("picture bytes"));
    if (waitForStray)
        QTRY_COMPARE(m_server->extrasSent(), 1);
    QElapsedTimer took;
    took.start();
    QCOMPARE(download.downloadFile(m_server->url("/partial.png"), local("b.png")), 0);
    QVERIFY(took.elapsed() < kWellBeforeTimeOut);
    QCOMPARE(readFile(QString::fromUtf8(local("b.png"))), QByteArray("part"));
    QCOMPARE(m_server->connections(), 2);
}

void TestHttpDownload::wireRequestsShareConnection()
{
    CPicFileDownload download;
    QCOMPARE(download.downloadFile(m_server->url("/ok.png"), local("a.png")), 0);
    QCOMPARE(download.downloadFile(m_server->url("/partial.png"), local("b.png")), 0);
    QCOMPARE(m_server->connections(), 1);
    const QList<QByteArray> requests = m_server->requests();
    QCOMPARE(requests.size(), 2);
    const QByteArray host = "Host: 127.0.0.1:" + QByteArray::number(m_server->port()) + "\r\n";
    QCOMPARE(requests[0], "GET /ok.png HTTP/1.1\r\nContent-Length: 0\r\nCSeq: 1\r\n" + host + "\r\n");
    QCOMPARE(requests[1], "GET /partial.png HTTP/1.1\r\nContent-Length: 0\r\nCSeq: 2\r\n" + host + "\r\n");
    QTRY_COMPARE(download.processor()->PendingCount(), 0);
}

void TestHttpDownload::timeoutThenNextDownload()
{
    CPicFileDownload download;
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(download.downloadFile(m_server->url("/slow.png"), local("slow.png")), int(HTTP_FILE_TIMEOUT));
    QVERIFY(timer.elapsed() >= 4900);
    QVERIFY(!QFile::exists(QString::fromUtf8(local("slow.png"))));
    QVERIFY(!download.processor()->IsConnected());
    // The next download starts on a new connection and is not disturbed by the late answer.
    QCOMPARE(download.downloadFile(m_server->url("/ok.png"), local("next.png")), 0);
    QCOMPARE(readFile(QString::fromUtf8(local("next.png"))), QByteArray("picture bytes"));
    QCOMPARE(m_server->connections(), 2);
}

void TestHttpDownload::silentCloseRetriedWithinTheTimeOut()
{
    // The request is not served (the connection ends without a byte) and is sent once more on a
    // new connection, which the server keeps silent too: the two waits share the 5 s.
    SilentServer silent(4800);
    QVERIFY(silent.listenOn(0));
    CPicFileDownload download;
    QElapsedTimer took;
    took.start();
    const int result = download.downloadFile(silent.url("/map.png"), local("silent.png"));
    const qint64 elapsed = took.elapsed();
    QCOMPARE(result, int(HTTP_FILE_TIMEOUT));
    // Room for a loaded machine, well short of a second full wait (9.6 s).
    QVERIFY2(elapsed < 5600, qPrintable(QString::number(elapsed)));
    QVERIFY2(elapsed >= 4900, qPrintable(QString::number(elapsed)));
    QTRY_COMPARE(silent.requests(), 2);
    QVERIFY(!QFile::exists(QString::fromUtf8(local("silent.png"))));
}

void TestHttpDownload::stalledReconnectWithinTheTimeOut()
{
    // The first connection takes the request and ends unserved after 3 s; by then the server's
    // accept queue is full, so the retry's connect gets no answer at all. The whole call, that
    // connect included, still ends within the 5 s.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QVERIFY(listener >= 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QCOMPARE(::bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    QCOMPARE(::listen(listener, 0), 0);
    socklen_t len = sizeof a;
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&a), &len);
    std::vector<int> fillers;
    std::atomic<bool> requested {false};
    std::thread server([&] {
        pollfd p {listener, POLLIN, 0};
        if (::poll(&p, 1, 10000) != 1)
            return;
        const int fd = ::accept(listener, nullptr, nullptr);
        char buffer[1024];
        pollfd in {fd, POLLIN, 0};
        if (::poll(&in, 1, 10000) == 1 && ::recv(fd, buffer, sizeof buffer, 0) > 0)
            requested = true;
        QThread::msleep(3000);
        // Connections nobody accepts fill the queue before the first one ends.
        for (int i = 0; i < 3; ++i) {
            const int f = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            ::connect(f, reinterpret_cast<sockaddr *>(&a), sizeof a);
            fillers.push_back(f);
        }
        QThread::msleep(100);
        ::close(fd);
    });
    CPicFileDownload download;
    QElapsedTimer took;
    took.start();
    const int result =
        download.downloadFile("http://127.0.0.1:" + QByteArray::number(ntohs(a.sin_port)) + "/map.png", local("stall.png"));
    const qint64 elapsed = took.elapsed();
    server.join();
    for (int f : fillers)
        ::close(f);
    ::close(listener);
    QVERIFY(requested.load());
    QCOMPARE(result, int(HTTP_FILE_TIMEOUT));
    // Room for a loaded machine, well short of a second full connect wait (8 s).
    QVERIFY2(elapsed < 5800, qPrintable(QString::number(elapsed)));
    QVERIFY(!QFile::exists(QString::fromUtf8(local("stall.png"))));
}

void TestHttpDownload::otherServer()
{
    LoopbackHttpServer other;
    QVERIFY(other.start([](const QByteArray &path, const QByteArray &) { return answerFor(path); }));
    CPicFileDownload download;
    QCOMPARE(download.downloadFile(m_server->url("/ok.png"), local("a.png")), 0);
    QCOMPARE(download.downloadFile(other.url("/ok.png"), local("b.png")), int(HTTP_FILE_OTHER_SERVER));
    QVERIFY(!QFile::exists(QString::fromUtf8(local("b.png"))));
    QVERIFY(download.processor()->IsConnected());
    QCOMPARE(other.connections(), 0);
    // The open connection stays and serves the first server.
    QCOMPARE(download.downloadFile(m_server->url("/partial.png"), local("c.png")), 0);
}

void TestHttpDownload::closedAfterFinish()
{
    // The server's close of the connection after a finished download leaves the file.
    CPicFileDownload download;
    QCOMPARE(download.downloadFile(m_server->url("/closing.png"), local("kept.png")), 0);
    QTRY_VERIFY(!download.processor()->IsConnected());
    QCOMPARE(readFile(QString::fromUtf8(local("kept.png"))), QByteArray("then closed"));
    // A new connection is made for the next one.
    QCOMPARE(download.downloadFile(m_server->url("/ok.png"), local("again.png")), 0);
    QCOMPARE(m_server->connections(), 2);
}

void TestHttpDownload::localFailures_data()
{
    QTest::addColumn<QByteArray>("url");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("result");
    const QByteArray port = QByteArray::number(0); // filled in the test
    QTest::newRow("no slashes") << QByteArray("127.0.0.1:80/ok.png") << QByteArray("f.png") << -1;
    QTest::newRow("host too long") << "http://" + QByteArray(58, 'h') + ":80/ok.png" << QByteArray("f.png") << -1;
    QTest::newRow("port beyond range") << QByteArray("http://127.0.0.1:4294967377/ok.png") << QByteArray("f.png") << -1;
    QTest::newRow("host name that is no host") << QByteArray("http://no-such-host.invalid:PORT/ok.png") << QByteArray("f.png") << -2;
    QTest::newRow("refused") << QByteArray("http://127.0.0.1:CLOSED/ok.png") << QByteArray("f.png") << -2;
    QTest::newRow("folder missing") << QByteArray("http://127.0.0.1:PORT/ok.png") << QByteArray("none/f.png") << -11;
    QTest::newRow("dot dot") << QByteArray("http://127.0.0.1:PORT/ok.png") << QByteArray("sub/../f.png") << -11;
    QTest::newRow("url too long") << "http://127.0.0.1:PORT/" + QByteArray(300, 'a') << QByteArray("f.png") << -1;
}

void TestHttpDownload::localFailures()
{
    QFETCH(QByteArray, url);
    QFETCH(QByteArray, name);
    QFETCH(int, result);
    quint16 closed;
    {
        LoopbackHttpServer s;
        QVERIFY(s.start([](const QByteArray &, const QByteArray &) { return Answer(); }));
        closed = s.port();
    }
    url.replace("PORT", QByteArray::number(m_server->port())).replace("CLOSED", QByteArray::number(closed));
    QDir(m_dir->path()).mkdir("sub");
    CPicFileDownload download;
    QCOMPARE(download.downloadFile(url, local(name)), result);
    QVERIFY(!QFile::exists(QString::fromUtf8(local("f.png"))));
    QCOMPARE(m_server->requests().size(), 0);
}

// A server named by its host name is looked up and asked, under its name.
void TestHttpDownload::hostNameLookedUp()
{
    CPicFileDownload download;
    const QByteArray url = "http://localhost:" + QByteArray::number(m_server->port()) + "/ok.png";
    QCOMPARE(download.downloadFile(url, local("f.png")), 0);
    QCOMPARE(readFile(QString::fromUtf8(local("f.png"))), QByteArray("picture bytes"));
    QCOMPARE(m_server->requests().size(), 1);
    QVERIFY2(m_server->requests().value(0).contains("\r\nHost: localhost:" + QByteArray::number(m_server->port()) + "\r\n"),
             m_server->requests().value(0).constData());
}

// A resolver that never answers holds neither the download past its 5 s nor the next one: the
// look-up is left behind, and a name the resolver does answer is fetched meanwhile.
void TestHttpDownload::lookUpThatNeverAnswers()
{
    // Answers every name with the loop-back address but "maps.hang.example", whose look-up
    // waits until the test ends.
    struct HangingResolver
    {
        std::mutex mutex;
        std::condition_variable wake;
        bool released = false;
        int hanging = 0;
        HangingResolver()
        {
            TPSetHostLookUp([this](const std::string &name, std::string &address) {
                if (name != "maps.hang.example") {
                    address = "127.0.0.1";
                    return true;
                }
                std::unique_lock<std::mutex> lock(mutex);
                ++hanging;
                wake.wait(lock, [this] { return released; });
                --hanging;
                wake.notify_all();
                return false;
            });
        }
        ~HangingResolver()
        {
            std::unique_lock<std::mutex> lock(mutex);
            released = true;
            wake.notify_all();
            wake.wait_for(lock, std::chrono::seconds(10), [this] { return hanging == 0; });
            TPSetHostLookUp(nullptr);
        }
        int waiting()
        {
            std::lock_guard<std::mutex> lock(mutex);
            return hanging;
        }
    };
    const QByteArray port = QByteArray::number(m_server->port());
    CPicFileDownload download;
    std::future<int> hung;
    {
        HangingResolver resolver;
        QElapsedTimer took;
        took.start();
        hung = std::async(std::launch::async, [&] {
            return download.downloadFile("http://maps.hang.example:" + port + "/ok.png", local("hang.png"));
        });
        const bool ended = hung.wait_for(std::chrono::seconds(9)) == std::future_status::ready;
        const qint64 elapsed = took.elapsed();
        QVERIFY2(ended, "the download waits on the look-up");
        QCOMPARE(hung.get(), int(HTTP_FILE_TIMEOUT));
        QVERIFY2(elapsed < 5800, qPrintable(QString::number(elapsed)));
        QVERIFY(!QFile::exists(QString::fromUtf8(local("hang.png"))));
        QCOMPARE(resolver.waiting(), 1);
        // The next picture, its name answered, comes while the first look-up still hangs.
        QCOMPARE(download.downloadFile("http://maps.depot.example:" + port + "/ok.png", local("f.png")), 0);
        QCOMPARE(readFile(QString::fromUtf8(local("f.png"))), QByteArray("picture bytes"));
        QCOMPARE(resolver.waiting(), 1);
    }
}

void TestHttpDownload::localPathIn()
{
    const QString folder = m_dir->path();
    QCOMPARE(CPicFileDownload::localPathIn(folder, "a.png"), folder + "/a.png");
    QCOMPARE(CPicFileDownload::localPathIn(folder, "../../etc/a.png"), folder + "/a.png");
    QCOMPARE(CPicFileDownload::localPathIn(folder, "..\\x\\b.png"), folder + "/b.png");
    QCOMPARE(CPicFileDownload::localPathIn(folder, ".."), QString());
    QCOMPARE(CPicFileDownload::localPathIn(folder, "dir/"), QString());
    QCOMPARE(CPicFileDownload::localPathIn(folder + "/missing", "a.png"), QString());
    QVERIFY(QFile::link("/tmp", folder + "/link.png"));
    QCOMPARE(CPicFileDownload::localPathIn(folder, "link.png"), QString());
}

void TestHttpDownload::splitUrl_data()
{
    QTest::addColumn<QByteArray>("url");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<int>("port");
    QTest::newRow("address and port") << QByteArray("http://192.168.1.20:80/maps/a.png") << 0 << QByteArray("192.168.1.20") << 80;
    QTest::newRow("scheme not read") << QByteArray("xyz://10.0.0.1:8080/a") << 0 << QByteArray("10.0.0.1") << 8080;
    QTest::newRow("port text with letters") << QByteArray("http://10.0.0.1:81x/a") << 0 << QByteArray("10.0.0.1") << 81;
    // A URL without a port asks HTTP's own, 80; a host may be a name.
    QTest::newRow("no port") << QByteArray("http://192.168.1.20/maps/a.png") << 0 << QByteArray("192.168.1.20") << 80;
    QTest::newRow("host name, no port") << QByteArray("http://maps.example.com/a:b.png") << 0 << QByteArray("maps.example.com") << 80;
    QTest::newRow("host name and port") << QByteArray("http://pictures.depot.example.org:8080/a") << 0
                                        << QByteArray("pictures.depot.example.org") << 8080;
    QTest::newRow("57 characters") << "http://" + QByteArray(57, 'h') + ":1/a" << 0 << QByteArray(57, 'h') << 1;
    QTest::newRow("58 characters") << "http://" + QByteArray(58, 'h') + ":1/a" << -1 << QByteArray() << 0;
    QTest::newRow("no host") << QByteArray("http://:80/a") << -1 << QByteArray() << 0;
    QTest::newRow("port over 10") << QByteArray("http://1.2.3.4:12345678901/a") << -1 << QByteArray() << 0;
    QTest::newRow("no slash after port") << QByteArray("http://1.2.3.4:80") << -1 << QByteArray() << 0;
}

void TestHttpDownload::splitUrl()
{
    QFETCH(QByteArray, url);
    QFETCH(int, result);
    QFETCH(QByteArray, host);
    QFETCH(int, port);
    char h[64];
    int32_t p = 0;
    QCOMPARE(HTTPFileProcessor::SplitUrl(url.constData(), h, &p), result);
    if (result == 0) {
        QCOMPARE(QByteArray(h), host);
        QCOMPARE(p, port);
    }
}

void TestHttpDownload::requestHead_data()
{
    QTest::addColumn<QByteArray>("url");
    QTest::addColumn<QByteArray>("head"); // empty: no request
    const QByteArray tail = "Content-Length: 0\r\nCSeq: 9\r\n";
    QTest::newRow("port 80: Host without it") << QByteArray("http://192.168.1.20:80/maps/a.png")
                                              << "GET /maps/a.png HTTP/1.1\r\n" + tail + "Host: 192.168.1.20\r\n\r\n";
    QTest::newRow("other port: Host with it") << QByteArray("http://10.0.0.1:8080/a.png")
                                              << "GET /a.png HTTP/1.1\r\n" + tail + "Host: 10.0.0.1:8080\r\n\r\n";
    QTest::newRow("query kept, fragment dropped") << QByteArray("http://10.0.0.1:81/a.png?v=2&x=y#top")
                                                  << "GET /a.png?v=2&x=y HTTP/1.1\r\n" + tail + "Host: 10.0.0.1:81\r\n\r\n";
    // A space or a line end would end the request line early; bytes above 127 are escaped as
    // they come (the map's names are in the local encoding).
    QTest::newRow("space, line end, non-ASCII")
        << QByteArray("http://10.0.0.1:81/maps/gate 3\r\nX: y/\xe5\x8c\x97.png")
        << "GET /maps/gate%203%0D%0AX:%20y/%E5%8C%97.png HTTP/1.1\r\n" + tail + "Host: 10.0.0.1:81\r\n\r\n";
    QTest::newRow("escapes kept, a lone % escaped") << QByteArray("http://10.0.0.1:81/a%20b%zz%4.png")
                                                    << "GET /a%20b%25zz%254.png HTTP/1.1\r\n" + tail + "Host: 10.0.0.1:81\r\n\r\n";
    QTest::newRow("255 characters") << "http://10.0.0.1:81/" + QByteArray(254, 'a')
                                    << "GET /" + QByteArray(254, 'a') + " HTTP/1.1\r\n" + tail + "Host: 10.0.0.1:81\r\n\r\n";
    QTest::newRow("256 characters") << "http://10.0.0.1:81/" + QByteArray(255, 'a') << QByteArray();
    QTest::newRow("too long once escaped") << "http://10.0.0.1:81/" + QByteArray(90, ' ') << QByteArray();
    QTest::newRow("no port: 80, Host without it") << QByteArray("http://10.0.0.1/a.png")
                                                 << "GET /a.png HTTP/1.1\r\n" + tail + "Host: 10.0.0.1\r\n\r\n";
    QTest::newRow("host name") << QByteArray("http://maps.example.com:8080/a.png")
                               << "GET /a.png HTTP/1.1\r\n" + tail + "Host: maps.example.com:8080\r\n\r\n";
}

void TestHttpDownload::requestHead()
{
    QFETCH(QByteArray, url);
    QFETCH(QByteArray, head);
    HTTPRequest *request = HTTPFileProcessor::MakeRequest(url.constData(), 9);
    QCOMPARE(request != nullptr, !head.isEmpty());
    if (!request)
        return;
    request->AddRef();
    const char *built = request->Build();
    const QByteArray wire = built ? QByteArray(built, request->GetSendLength()) : QByteArray();
    request->Release();
    QCOMPARE(wire, head);
}

namespace {
// Every report of a processor, by request.
struct FileReports : IHTTPFileListener
{
    int32_t OnFileData(int32_t, int32_t seq, const char *data, int32_t length, int32_t) override
    {
        std::lock_guard<std::mutex> g(lock);
        bytes[seq].append(data, length);
        return 0;
    }
    int32_t OnFileFinished(int32_t, int32_t seq, int32_t status) override
    {
        std::lock_guard<std::mutex> g(lock);
        ends.append({seq, status});
        return 0;
    }
    int32_t OnFileFailed(int32_t, int32_t seq, int32_t reason) override
    {
        std::lock_guard<std::mutex> g(lock);
        ends.append({seq, -reason});
        return 0;
    }
    int endCount()
    {
        std::lock_guard<std::mutex> g(lock);
        return ends.size();
    }
    std::mutex lock;
    QMap<int, QByteArray> bytes;
    QList<QPair<int, int>> ends; // request, status or minus the failure reason
};
} // namespace

void TestHttpDownload::answersMatchRequestsInOrder_data()
{
    // Requests /p0, /p1, ... all sent before the first answer; the server answers them in turn.
    QTest::addColumn<QList<int>>("statuses");
    QTest::addColumn<QList<int>>("sizes");
    QTest::newRow("three files, one over several reads") << QList<int> {200, 200, 200} << QList<int> {13, 300000, 1};
    QTest::newRow("a failure between two files") << QList<int> {200, 404, 200} << QList<int> {500, 9, 7000};
    QTest::newRow("an empty file first") << QList<int> {200, 206, 200, 200} << QList<int> {0, 4, 0, 2};
}

void TestHttpDownload::answersMatchRequestsInOrder()
{
    QFETCH(QList<int>, statuses);
    QFETCH(QList<int>, sizes);
    auto bodyOf = [](int i, int size) {
        QByteArray b = pattern(size);
        for (int k = 0; k < size; k += 97)
            b[k] = char('A' + i); // no two answers alike
        return b;
    };
    // The first answer waits until every request has been written to the connection.
    std::atomic<bool> allSent {false};
    LoopbackHttpServer server;
    QVERIFY(server.start([&](const QByteArray &path, const QByteArray &) {
        const int i = path.mid(2).toInt();
        for (int wait = 0; i == 0 && !allSent.load() && wait < 1500; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return LoopbackHttpServer::ok(bodyOf(i, sizes[i]), statuses[i], statuses[i] == 404 ? "Not Found" : "OK");
    }));
    FileReports reports;
    {
        HTTPFileProcessor processor(3, &reports, 1);
        QList<int> seqs;
        for (int i = 0; i < sizes.size(); ++i) {
            seqs.append(processor.GetFile(server.url("/p" + QByteArray::number(i))));
            QVERIFY(seqs.last() > 0);
        }
        QTRY_COMPARE(processor.PendingCount(), 0);
        allSent = true;
        QTRY_COMPARE_WITH_TIMEOUT(reports.endCount(), sizes.size(), 10000);
        QCOMPARE(server.connections(), 1);
        QCOMPARE(server.requests().size(), sizes.size());
        std::lock_guard<std::mutex> g(reports.lock);
        for (int i = 0; i < sizes.size(); ++i) {
            const bool ok = statuses[i] != 404;
            QCOMPARE(reports.ends[i], qMakePair(seqs[i], ok ? statuses[i] : -1));
            QVERIFY2(reports.bytes.value(seqs[i]) == bodyOf(i, sizes[i]), qPrintable(QString::number(i)));
        }
    }
}

void TestHttpDownload::noRequestBehindAnEndingAnswer()
{
    // An HTTP/1.0 answer ends its connection: a request made while its body is still coming
    // is refused, and neither that answer nor a later request is lost.
    LoopbackHttpServer server;
    QVERIFY(server.start([](const QByteArray &path, const QByteArray &) {
        Answer a = LoopbackHttpServer::ok(path == "/a" ? "hello" : "bee");
        a.head.replace("HTTP/1.1", "HTTP/1.0");
        a.bodyDelayMs = path == "/a" ? 400 : 0;
        a.closeAfter = true;
        return a;
    }));
    FileReports reports;
    HTTPFileProcessor processor(3, &reports, 1);
    const int first = processor.GetFile(server.url("/a"));
    QVERIFY(first > 0);
    // The head has been read once its (empty) first body piece is reported.
    QTRY_VERIFY([&] {
        std::lock_guard<std::mutex> g(reports.lock);
        return reports.bytes.contains(first);
    }());
    QCOMPARE(processor.GetFile(server.url("/b")), int(HTTP_FILE_SEND_FAILED));
    QTRY_COMPARE_WITH_TIMEOUT(reports.endCount(), 1, 10000);
    const int second = processor.GetFile(server.url("/b"));
    QVERIFY(second > 0);
    QTRY_COMPARE_WITH_TIMEOUT(reports.endCount(), 2, 10000);
    std::lock_guard<std::mutex> g(reports.lock);
    QCOMPARE(reports.ends, (QList<QPair<int, int>> {{first, 200}, {second, 200}}));
    QCOMPARE(reports.bytes.value(first), QByteArray("hello"));
    QCOMPARE(reports.bytes.value(second), QByteArray("bee"));
    QCOMPARE(server.connections(), 2);
}

QTEST_GUILESS_MAIN(TestHttpDownload)
#include "tst_httpdownload.moc"
