// Snapshot addresses of the stand-in and its loopback picture server: the server the demo
// data starts, the address checks, and what the server answers.
#include <QtTest>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <cstring>

#include "corsett.h"
#include "corsett_control.h"
#include "corsett_picturecontrol.h"

namespace {

// GET of an address: the HTTP status (0 when none) and the body.
QPair<int, QByteArray> fetch(const QString &url)
{
    // The manager lives only for this call. The wait is skipped when the reply is already finished
    // and otherwise lasts up to 10 s. A reply with no HTTP status gives 0 through toInt().
    QNetworkAccessManager manager;
    QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(url)));
    QSignalSpy done(reply, &QNetworkReply::finished);
    if (!reply->isFinished())
        done.wait(10000);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return qMakePair(status, reply->readAll());
}

} // namespace

class TestPictureServer : public QObject
{
    Q_OBJECT

    char m_url[P_CLIENT_PICTURE_URL_LEN];

    int address(const char *device, int channel, const char *file)
    {
        // Clearing the buffer first lets addressChecks see that a refused call leaves an empty
        // string.
        std::memset(m_url, 0, sizeof m_url);
        return P_Client_GetPictureURL(m_url, device, channel, 0, file);
    }

private slots:
    // Runs once, so the picture server stays up across all tests until cleanupTestCase stops it.
    void initTestCase()
    {
        qputenv("CORSETT_DEMO_DIR", clienttest::sourceDir("/resources/app/demo-server").toLocal8Bit());
        CorsettControl::setDemoDir(QString());
        CorsettControl::reset();
        CorsettControl::setScheduleEnabled(false);
        QCOMPARE(P_Client_Login("127.0.0.1", 9000, "admin", "admin123", 5000), 0);
    }
    void cleanupTestCase()
    {
        CorsettControl::stopPictureServer();
        P_Client_Cleanup();
    }

    void demoDataStartsTheServer()
    {
        QCOMPARE(address("D1001", 0, "/mnt/sd/snapshot/D1001C01_20260301083000_19.jpg"), 0);
        const QString url = QString::fromUtf8(m_url);
        QVERIFY2(url.startsWith("http://127.0.0.1:"), m_url);
        // The device, channel and percent-encoded file path follow /snapshot/ in the address.
        QVERIFY(url.endsWith("/snapshot/D1001/0/%2Fmnt%2Fsd%2Fsnapshot%2FD1001C01_20260301083000_19.jpg"));
        QCOMPARE(CorsettControl::startPictureServer(), url.section('/', 0, 2));
        const auto got = fetch(url);
        QCOMPARE(got.first, 200);
        QCOMPARE(got.second, CorsettControl::snapshotJpeg("D1001C01", QDateTime(QDate(2026, 3, 1), QTime(8, 30))));
        QImage picture;
        QVERIFY(picture.loadFromData(got.second, "JPG"));
        QCOMPARE(picture.size(), QSize(352, 288));
    }

    void addressChecks_data()
    {
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<int>("channel");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("result");
        QTest::newRow("unknown device") << QByteArray("D9999") << 0 << QByteArray("a.jpg") << P_CLIENT_ERR_NOT_FOUND;
        QTest::newRow("channel past the device's") << QByteArray("D1001") << 8 << QByteArray("a.jpg") << P_CLIENT_ERR_NOT_FOUND;
        QTest::newRow("negative channel") << QByteArray("D1001") << -1 << QByteArray("a.jpg") << P_CLIENT_ERR_NOT_FOUND;
        QTest::newRow("no file name") << QByteArray("D1001") << 0 << QByteArray() << P_CLIENT_ERR_BAD_ARGUMENT;
    }
    void addressChecks()
    {
        QFETCH(QByteArray, device);
        QFETCH(int, channel);
        QFETCH(QByteArray, file);
        QFETCH(int, result);
        QCOMPARE(address(device.constData(), channel, file.constData()), result);
        // Every refused address leaves the buffer empty.
        QCOMPARE(m_url[0], '\0');
    }

    void longAddressIsCutAndTerminated()
    {
        const QByteArray file(3000, 'a');
        QCOMPARE(address("D1001", 0, file.constData()), 0);
        // A 3000-character name yields an address cut to one less than the buffer, followed by its
        // terminator.
        QCOMPARE(int(qstrnlen(m_url, sizeof m_url)), P_CLIENT_PICTURE_URL_LEN - 1);
    }

    void serverAnswers_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::newRow("unknown path") << "/other/a.jpg" << 404;
        QTest::newRow("unknown device") << "/snapshot/D9999/0/a.jpg" << 404;
        QTest::newRow("scripted error") << "/snapshot/D1001/0/broken.jpg" << 503;
        QTest::newRow("picture without a time") << "/snapshot/D1001/1/a.jpg" << 200;
    }
    void serverAnswers()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        CorsettControl::PictureReply reply;
        reply.status = 503;
        reply.body = "busy";
        // broken.jpg is scripted to answer 503 "busy". The request log is cleared so the
        // comparison below sees only this row's path.
        CorsettControl::scriptPictureReply("broken.jpg", reply);
        CorsettControl::clearPictureRequests();
        const auto got = fetch(CorsettControl::startPictureServer() + path);
        QCOMPARE(got.first, status);
        QCOMPARE(CorsettControl::pictureRequests(), QStringList{path});
        // Drops the scripted replies so later rows and tests get the server's own answers.
        CorsettControl::clearPictureReplies();
    }

    void baseCanPointElsewhere()
    {
        CorsettControl::setPictureBaseUrl("ftp://elsewhere");
        QCOMPARE(address("D1001", 1, "b.jpg"), 0);
        // The file name is appended without encoding after the given base, device and channel. The
        // base is reset afterwards so later tests get the local server again.
        QCOMPARE(QByteArray(m_url), QByteArray("ftp://elsewhere/snapshot/D1001/1/b.jpg"));
        CorsettControl::setPictureBaseUrl(QString());
    }
};

QTEST_MAIN(TestPictureServer)
#include "tst_pictureserver.moc"
