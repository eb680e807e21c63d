#include "httpfile.h"
#include "loopbackhttpserver.h"

#include <QtTest>

// Downloads through the picture downloader from web servers that no one here wrote, each
// started by the test on a free loopback port: nginx (HTTP/1.1, kept connections) and
// Python's http.server (HTTP/1.0, a connection per answer).
class TestWebServers : public QObject
{
    Q_OBJECT
private slots:
    void filesByteForByte_data();
    void filesByteForByte();
};

namespace {
QByteArray sample(int size, int seed)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 131 + seed) ^ (i >> 9));
    return b;
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}
} // namespace

void TestWebServers::filesByteForByte_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("nginx") << int(ExternalHttpServer::Nginx);
    QTest::newRow("python3 -m http.server") << int(ExternalHttpServer::PythonHttp);
}

void TestWebServers::filesByteForByte()
{
    QFETCH(int, kind);
    ExternalHttpServer server {ExternalHttpServer::Kind(kind)};
    // Names as a map document gives them: one with a space and a Chinese name (UTF-8 here).
    const QList<QPair<QString, QByteArray>> files {
        {QStringLiteral("empty.png"), QByteArray()},
        {QStringLiteral("one.png"), QByteArray("x")},
        {QStringLiteral("ten.png"), sample(10 * 1024, 1)},
        {QStringLiteral("mega.png"), sample(1024 * 1024, 2)},
        {QStringLiteral("gate 3.png"), sample(777, 3)},
        {QStringLiteral("北门.png"), sample(4096, 4)},
    };
    for (const auto &f : files)
        QVERIFY(server.writeFile(f.first, f.second));
    QVERIFY2(server.start(), qPrintable(server.error()));

    QTemporaryDir dir;
    CPicFileDownload download;
    // Twice through, one downloader: the second round goes over the kept (or a new) connection.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < files.size(); ++i) {
            const QString local = dir.path() + QStringLiteral("/%1-%2.bin").arg(round).arg(i);
            const QByteArray url = server.url("/" + files[i].first.toUtf8());
            QCOMPARE(download.downloadFile(url, local.toUtf8()), int(HTTP_FILE_OK));
            QVERIFY2(fileBytes(local) == files[i].second, qPrintable(files[i].first));
        }
    }
    // A missing file is a failed download that leaves no file, and the next one works.
    const QString missing = dir.path() + QStringLiteral("/missing.bin");
    QCOMPARE(download.downloadFile(server.url("/missing.png"), missing.toUtf8()), int(HTTP_FILE_BAD_STATUS));
    QVERIFY(!QFile::exists(missing));
    const QString after = dir.path() + QStringLiteral("/after.bin");
    QCOMPARE(download.downloadFile(server.url("/ten.png"), after.toUtf8()), int(HTTP_FILE_OK));
    QCOMPARE(fileBytes(after), files[2].second);
}

QTEST_GUILESS_MAIN(TestWebServers)
#include "tst_webservers.moc"
