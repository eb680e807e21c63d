// TV-wall devices: the interface's defaults, the web matrix, the registry's forwarders and list
// file, the stream address, and decoders kept alive against the decoder stand-in.
#include "cclient.h"
#include "cinitlanguage.h"
#include "cmatrixsdkconnect.h"
#include "cnvddevice.h"
#include "helper_walltests.h"
#include "modalseam.h"
#include "decoderstandin.h"
#include "fancymessagebox.h"
#include "passwordcipher.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUdpSocket>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QScopeGuard>
#include <QtTest>
#include <sys/stat.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

using Edit = std::function<QByteArray(QByteArray)>;
using RegistryEdit = std::function<void(CMatrixSdkConnect *)>;
Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(RegistryEdit)
using Probe = std::function<QString(CMatrixDevice *)>;
using Forward = std::function<QString(CMatrixSdkConnect *, const QString &)>;
Q_DECLARE_METATYPE(Probe)
Q_DECLARE_METATYPE(Forward)

namespace {

const char *listDecoderIp()
{
    static const QByteArray ip = ownAddress(41);
    return ip.constData();
}

QString ptr(const void *p)
{
    return p ? QStringLiteral("object") : QStringLiteral("null");
}

QString flag(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray deviceLine(const QByteArray &id, const QByteArray &ip, const QByteArray &title, const QByteArray &user,
                      const QByteArray &password, int row, int column, int vender, int port)
{
    return "    <Device id=\"" + id + "\" ip=\"" + ip + "\" manufacturer=\"30\" title=\"" + title + "\" user=\"" + user
           + "\" password=\"" + password + "\" row=\"" + QByteArray::number(row) + "\" column=\""
           + QByteArray::number(column) + "\" vender=\"" + QByteArray::number(vender) + "\" port=\""
           + QByteArray::number(port) + "\" />\n";
}

QByteArray listText(const QByteArray &devices)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<DeviceList>\n" + devices + "</DeviceList>\n";
}

} // namespace

class TestMatrixDevices : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;

    CMatrixSdkConnect *registry() { return CMatrixSdkConnect::instance(); }

private slots:
    void initTestCase() { ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); }); }

    void init()
    {
        m_dir = languageFolder();
        LocalSettings &s = CClient::instance()->localSettings();
        s.ServerIP = QStringLiteral("127.0.0.1");
        s.ServerPort = QStringLiteral("9000");
        s.UserName = QStringLiteral("admin");
        s.Password = QStringLiteral("admin123");
        CClient::instance()->shareServerLogin(); // as the login does
    }

    void cleanup() { CMatrixSdkConnect::release(); }

    // Every wall operation of the base class has its default; the web matrix overrides none.
    void webMatrixDefaults_data()
    {
        QTest::addColumn<Probe>("probe");
        QTest::addColumn<QString>("expected");
        int window = 0;
        QString text;
        QTest::newRow("GetPort") << Probe([](CMatrixDevice *d) { return QString::number(d->GetPort()); }) << "8088";
        QTest::newRow("ReLogin") << Probe([](CMatrixDevice *d) { return QString::number(d->ReLogin()); }) << "-1";
        QTest::newRow("Logout") << Probe([](CMatrixDevice *d) { return QString::number(d->Logout()); }) << "-1";
        QTest::newRow("IsSingleScreen") << Probe([](CMatrixDevice *d) { return flag(d->IsSingleScreen()); }) << "false";
        QTest::newRow("GetWindowConfig") << Probe([](CMatrixDevice *d) { return ptr(d->GetWindowConfig()); }) << "null";
        QTest::newRow("WindowSplit") << Probe([](CMatrixDevice *d) { return QString::number(d->WindowSplit(1, 2, 2)); }) << "-1";
        QTest::newRow("WindowJoint") << Probe([](CMatrixDevice *d) { return QString::number(d->WindowJoint(1, 2)); }) << "-1";
        QTest::newRow("DoubleClickWall") << Probe([](CMatrixDevice *d) { return QString::number(d->DoubleClickWall(1, 1, true)); }) << "-1";
        QTest::newRow("GetWindowInput") << Probe([](CMatrixDevice *d) { return QString::number(d->GetWindowInput(1)); }) << "-1";
        QTest::newRow("FindInput") << Probe([](CMatrixDevice *d) { return ptr(d->FindInput(1)); }) << "null";
        QTest::newRow("VideoChange") << Probe([](CMatrixDevice *d) { return flag(d->VideoChange(1, 1, 1)); }) << "false";
        QTest::newRow("AddInputByUrl") << Probe([](CMatrixDevice *d) { return QString::number(d->AddInputByUrl("rtsp://x")); }) << "-1";
        QTest::newRow("GetInputIdByUrl") << Probe([](CMatrixDevice *d) { return QString::number(d->GetInputIdByUrl("1")); }) << "-1";
        QTest::newRow("FindScreen") << Probe([](CMatrixDevice *d) { return ptr(d->FindScreen(1)); }) << "null";
        QTest::newRow("DoubleClickScreen") << Probe([](CMatrixDevice *d) { return QString::number(d->DoubleClickScreen(1, 1, true)); }) << "-1";
        QTest::newRow("CreateTourConfig") << Probe([](CMatrixDevice *d) { return ptr(d->CreateTourConfig()); }) << "null";
        QTest::newRow("GetTourNodes") << Probe([](CMatrixDevice *d) { return ptr(d->GetTourNodes(1)); }) << "null";
        QTest::newRow("FindTourOfInput") << Probe([window](CMatrixDevice *d) mutable { return flag(d->FindTourOfInput(1, 1, window)); }) << "false";
        QTest::newRow("GetWindowTourState") << Probe([](CMatrixDevice *d) { return QString::number(d->GetWindowTourState(1)); }) << "-1";
        QTest::newRow("GetInputIdByName") << Probe([](CMatrixDevice *d) { return QString::number(d->GetInputIdByName("a")); }) << "-1";
        QTest::newRow("SaveTourConfig") << Probe([](CMatrixDevice *d) { return QString::number(d->SaveTourConfig()); }) << "-1";
        QTest::newRow("InitScreen") << Probe([](CMatrixDevice *d) { return flag(d->InitScreen()); }) << "false";
        QTest::newRow("GetWindowStreamType") << Probe([](CMatrixDevice *d) { return QString::number(d->GetWindowStreamType(1)); }) << "-1";
        QTest::newRow("CloseVideo") << Probe([](CMatrixDevice *d) { return QString::number(d->CloseVideo(1)); }) << "-1";
        QTest::newRow("OpenVideo") << Probe([](CMatrixDevice *d) { return QString::number(d->OpenVideo(1)); }) << "-1";
        QTest::newRow("SendStreamRequest") << Probe([](CMatrixDevice *d) { return QString::number(d->SendStreamRequest(1)); }) << "-1";
        QTest::newRow("StopStream") << Probe([](CMatrixDevice *d) { return QString::number(d->StopStream(1)); }) << "0";
        QTest::newRow("SendStream") << Probe([](CMatrixDevice *d) { return QString::number(d->SendStream(1, "x", 1)); }) << "-1";
        QTest::newRow("GetWindowVideo") << Probe([text, window](CMatrixDevice *d) mutable { QString r; return flag(d->GetWindowVideo(text, window, r, 1)); }) << "false";
        QTest::newRow("GetWindowsStateList") << Probe([](CMatrixDevice *d) { return ptr(d->GetWindowsStateList()); }) << "null";
        QTest::newRow("UpdateWindowsState") << Probe([](CMatrixDevice *d) { return QString::number(d->UpdateWindowsState()); }) << "-1";
        QTest::newRow("FindWindowOfInput") << Probe([window](CMatrixDevice *d) mutable { return QString::number(d->FindWindowOfInput(1, 1, window)); }) << "-1";
        QTest::newRow("DeleteTourConfig") << Probe([](CMatrixDevice *d) { return QString::number(d->DeleteTourConfig()); }) << "-1";
        QTest::newRow("SetWindowConfigByXml") << Probe([](CMatrixDevice *d) { return QString::number(d->SetWindowConfigByXml(nullptr)); }) << "-1";
        QTest::newRow("SetTourConfigByXml") << Probe([](CMatrixDevice *d) { return QString::number(d->SetTourConfigByXml(nullptr)); }) << "-1";
        QTest::newRow("SetWindowVideoByXml") << Probe([](CMatrixDevice *d) { return QString::number(d->SetWindowVideoByXml(nullptr)); }) << "-1";
        QTest::newRow("GetDeviceInfo") << Probe([](CMatrixDevice *d) { return QString::number(d->GetDeviceInfo()); }) << "-1";
        QTest::newRow("SaveWindowConfig") << Probe([](CMatrixDevice *d) { return QString::number(d->SaveWindowConfig()); }) << "-1";
    }

    void webMatrixDefaults()
    {
        QFETCH(Probe, probe);
        QFETCH(QString, expected);
        CQvMatrix matrix;
        QCOMPARE(matrix.GetVender(), -1);
        QCOMPARE(probe(&matrix), expected);
    }

    // A web matrix is online while its web port accepts a connection, checked off the GUI
    // thread at each pass; titles and states reach CClient.
    void webMatrixOnlineAndTitle()
    {
        QTcpServer web;
        QVERIFY(web.listen(QHostAddress(QString::fromLatin1(listDecoderIp()))));
        const int port = web.serverPort();
        QSignalSpy status(CClient::instance(), &CClient::deviceStatusChanged);
        QSignalSpy title(CClient::instance(), &CClient::matrixDeviceTitleChanged);
        QVERIFY(registry()->AddDevice("7", "Hall", listDecoderIp(), "u", "p", 1, 2, 1, port));
        QCOMPARE(title.size(), 1);
        QCOMPARE(title[0], QVariantList({"7", "Hall"}));
        QCOMPARE(registry()->GetDevice("7")->GetPort(), port);
        std::atomic<bool> onGuiThread{false};
        connect(registry()->GetDevice("7"), &CMatrixDevice::MatrixDeviceStateChanged, this,
                [&] { onGuiThread = onGuiThread || QThread::currentThread() == qApp->thread(); }, Qt::DirectConnection);
        registry()->keepAlivePass();
        QTRY_COMPARE(status.size(), 1);
        QCOMPARE(status[0], QVariantList({"7", 1}));
        // Switched off: offline at the next pass, and online again once it answers.
        web.close();
        registry()->keepAlivePass();
        QTRY_COMPARE(status.size(), 2);
        QCOMPARE(status[1], QVariantList({"7", 0}));
        QVERIFY(web.listen(QHostAddress(QString::fromLatin1(listDecoderIp())), quint16(port)));
        registry()->keepAlivePass();
        QTRY_COMPARE(status.size(), 3);
        QCOMPARE(status[2], QVariantList({"7", 1}));
        QVERIFY(!onGuiThread);
        // One without a port of its own (a decoder turned into a web matrix) asks the default.
        QVERIFY(registry()->AddDevice("8", "Gate", listDecoderIp(), "u", "p", 1, 1, 1, 0));
        QCOMPARE(registry()->GetDevice("8")->GetPort(), 8088);
        registry()->SetTitle("7", "Lobby");
        QCOMPARE(title.last(), QVariantList({"7", "Lobby"}));
        QCOMPARE(registry()->GetWindowStreamType("7", 1), -1);
        QCOMPARE(registry()->GetWindowStreamType("nobody", 1), 1);
    }

    // A web port that takes no connection (its queue full, so the connection is never
    // answered) is offline after a bounded wait, not a pass held up for as long as the system
    // tries.
    void webMatrixCheckIsBounded()
    {
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(listener >= 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        QCOMPARE(::inet_pton(AF_INET, listDecoderIp(), &address.sin_addr), 1);
        QCOMPARE(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        QCOMPARE(::listen(listener, 0), 0);
        socklen_t length = sizeof address;
        QCOMPARE(::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length), 0);
        const quint16 port = ntohs(address.sin_port);
        // Fill the queue: connections nobody accepts.
        std::vector<std::unique_ptr<QTcpSocket>> waiting;
        for (int i = 0; i < 4; ++i) {
            waiting.push_back(std::make_unique<QTcpSocket>());
            waiting.back()->connectToHost(QString::fromLatin1(listDecoderIp()), port);
            waiting.back()->waitForConnected(300);
        }
        QSignalSpy status(CClient::instance(), &CClient::deviceStatusChanged);
        QVERIFY(registry()->AddDevice("6", "Hall", listDecoderIp(), "u", "p", 1, 1, 1, port));
        QElapsedTimer timer;
        timer.start();
        registry()->keepAlivePass();
        const qint64 took = timer.elapsed();
        QTRY_COMPARE(status.size(), 1);
        QCOMPARE(status[0], QVariantList({"6", 0}));
        QVERIFY2(took >= CQvMatrix::kWebPortWaitMs - 200 && took < CQvMatrix::kWebPortWaitMs + 10000, qPrintable(QString::number(took)));
        waiting.clear();
        ::close(listener);
    }

    // Forwarders for an id that is not registered.
    void unregisteredForwarders_data()
    {
        QTest::addColumn<Forward>("call");
        QTest::addColumn<QString>("expected");
        auto n = [](int v) { return QString::number(v); };
        QTest::newRow("SaveWindowConfig") << Forward([n](CMatrixSdkConnect *r, const QString &id) { return n(r->SaveWindowConfig(id)); }) << "-1";
        QTest::newRow("WindowSplit") << Forward([n](CMatrixSdkConnect *r, const QString &id) { return n(r->WindowSplit(id, 1, 2, 2)); }) << "-1";
        QTest::newRow("SendStream") << Forward([n](CMatrixSdkConnect *r, const QString &id) { return n(r->SendStream(id, 1, "x", 1)); }) << "-1";
        QTest::newRow("GetRow") << Forward([n](CMatrixSdkConnect *r, const QString &id) { return n(r->GetRow(id)); }) << "0";
        QTest::newRow("GetDeviceInfo") << Forward([n](CMatrixSdkConnect *r, const QString &id) { return n(r->GetDeviceInfo(id)); }) << "0";
        QTest::newRow("CloseVideo") << Forward([n](CMatrixSdkConnect *r, const QString &id) { return n(r->CloseVideo(id, 1)); }) << "0";
        QTest::newRow("OpenVideo") << Forward([n](CMatrixSdkConnect *r, const QString &id) { return n(r->OpenVideo(id, 1)); }) << "0";
        QTest::newRow("GetWindowStreamType") << Forward([n](CMatrixSdkConnect *r, const QString &id) { return n(r->GetWindowStreamType(id, 1)); }) << "1";
        QTest::newRow("VideoChange") << Forward([](CMatrixSdkConnect *r, const QString &id) { return flag(r->VideoChange(id, 1, 1, 1)); }) << "false";
        QTest::newRow("GetWindowConfig") << Forward([](CMatrixSdkConnect *r, const QString &id) { return ptr(r->GetWindowConfig(id)); }) << "null";
        QTest::newRow("GetTitle") << Forward([](CMatrixSdkConnect *r, const QString &id) { return r->GetTitle(id); }) << "";
        QTest::newRow("GetRowColumn keeps the values") << Forward([](CMatrixSdkConnect *r, const QString &id) {
            int rows = 7, columns = 8;
            const int result = r->GetRowColumn(id, rows, columns);
            return QString("%1 %2 %3").arg(result).arg(rows).arg(columns);
        }) << "0 7 8";
    }

    void unregisteredForwarders()
    {
        QFETCH(Forward, call);
        QFETCH(QString, expected);
        QCOMPARE(call(registry(), QStringLiteral("404")), expected);
    }

    void streamAddress_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("stream");
        QTest::newRow("whole") << "rtsp://10.0.0.1:554/device/1234567890123/channel/2/stream/1" << "1234567890123" << 2 << 1;
        QTest::newRow("two-digit channel") << "rtsp://10.0.0.1:554/device/1234567890123/channel/12/stream/0" << "1234567890123" << 12 << 0;
        QTest::newRow("cut after the channel") << "rtsp://10.0.0.1:554/device/1234567890123/channel/2" << "1234567890123" << -5 << -6;
        QTest::newRow("longer digit run") << "rtsp://a:1/device/12345678901234567/channel/3/stream/2" << "1234567890123" << 3 << 2;
        QTest::newRow("three-digit channel, stream 3") << "rtsp://a:1/device/1234567890123/channel/123/stream/3" << "1234567890123" << -5 << -6;
        QTest::newRow("no device") << "rtsp://a:1/device/12345/channel/4/stream/2" << "keep" << 4 << 2;
    }

    void streamAddress()
    {
        QFETCH(QString, url);
        QString id = "keep";
        int channel = -5, stream = -6;
        CMatrixSdkConnect::ParseStreamUrl(url, id, channel, stream);
        QTEST(id, "id");
        QTEST(channel, "channel");
        QTEST(stream, "stream");
    }

    // The list file byte for byte: ascending ids by text, every attribute in order, the password
    // enciphered; an old file's plain password is read and enciphered at the next write; an
    // unknown kind is dropped.
    void listFile()
    {
        QVERIFY(!QFile::exists(CMatrixSdkConnect::listPath()));
        QVERIFY(!registry()->AddDevice("3", "x", "1.1.1.1", "u", "p", 1, 1, 2, 0));
        QVERIFY(!QFile::exists(CMatrixSdkConnect::listPath()));
        QVERIFY(registry()->AddDevice("9", "Wall", "10.0.0.9", "admin", "secret", 2, 3, 0, 77));
        QVERIFY(registry()->AddDevice("10", "Web", "10.0.0.10", "op", "", 1, 1, 1, 8088));
        const QByteArray cipher = encryptPasswordText("secret").toLatin1();
        QVERIFY(!cipher.isEmpty() && cipher != "secret");
        const QByteArray expected = listText(deviceLine("10", "10.0.0.10", "Web", "op", encryptPasswordText("").toLatin1(), 1, 1, 1, 8088)
                                             + deviceLine("9", "10.0.0.9", "Wall", "admin", cipher, 2, 3, 0, 0));
        QCOMPARE(readAll(CMatrixSdkConnect::listPath()), expected);

        // an older file: plain password, a kind that is not known; the load writes nothing, the
        // next write enciphers the password and keeps the other kind
        CMatrixSdkConnect::release();
        const QByteArray older = listText(deviceLine("9", "10.0.0.9", "Wall", "admin", "secret", 2, 3, 0, 0)
                                          + deviceLine("5", "10.0.0.5", "Odd", "a", "b", 1, 1, 2, 0));
        QVERIFY(writeAll(CMatrixSdkConnect::listPath(), older));
        registry()->LoadDeviceList();
        QVERIFY(registry()->HasDevice("9"));
        QVERIFY(!registry()->HasDevice("5"));
        QCOMPARE(registry()->GetPassword("9"), QString("secret"));
        QCOMPARE(readAll(CMatrixSdkConnect::listPath()), older);
        QVERIFY(registry()->SaveDeviceList());
        QCOMPARE(readAll(CMatrixSdkConnect::listPath()),
                 listText(deviceLine("9", "10.0.0.9", "Wall", "admin", cipher, 2, 3, 0, 0)
                          + deviceLine("5", "10.0.0.5", "Odd", "a", "b", 1, 1, 2, 0)));
        // read back enciphered
        CMatrixSdkConnect::release();
        registry()->LoadDeviceList();
        QCOMPARE(registry()->GetPassword("9"), QString("secret"));
        QVERIFY(registry()->IsIpUsed("10.0.0.9"));
        registry()->RemoveDevice("9");
        registry()->RemoveDevice("9");
        QVERIFY(!registry()->HasDevice("9"));
    }

    // Loading reads the whole list before anything is written, and writes nothing when the file
    // already holds it as it would be written (once per device, a crash during the load left part
    // of the list).
    void loadingLeavesAWrittenListAlone()
    {
        for (int i = 1; i <= 24; ++i)
            QVERIFY(registry()->AddDevice(QString::number(i), "D", QString("10.0.7.%1").arg(i), "u", "p", 1, 1, i % 2, 8088));
        CMatrixSdkConnect::release();
        const QString file = CMatrixSdkConnect::listPath();
        const QByteArray written = readAll(file);
        struct stat before;
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &before), 0);
        registry()->LoadDeviceList();
        QCOMPARE(registry()->GetDeviceMap().size(), 24);
        struct stat after;
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino); // a write replaces the file, and its inode
        QCOMPARE(readAll(file), written);
    }

    // The list's texts are GB18030, the code page of the systems that write it, also where their
    // bytes are UTF-8 as well (站台 reads "վ̨" as UTF-8, 职员 "ְԱ"): the title is shown as
    // written, the decoder gets the user it knows, and a device the program adds reads back.
    void listTextsInGb18030_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("user");
        QTest::newRow("UTF-8 bytes as well") << QString::fromUtf8("站台") << QString::fromUtf8("职员");
        QTest::newRow("not UTF-8") << QString::fromUtf8("南门") << QString::fromUtf8("南门");
    }
    void listTextsInGb18030()
    {
        QFETCH(QString, title);
        QFETCH(QString, user);
        QTextCodec *gb = QTextCodec::codecForName("GB18030");
        const QString path = CMatrixSdkConnect::listPath();
        QVERIFY(writeAll(path, listText(deviceLine("1", listDecoderIp(), gb->fromUnicode(title), gb->fromUnicode(user), "pw", 1, 1, 0, 77))));
        registry()->LoadDeviceList();
        QCOMPARE(registry()->GetTitle("1"), title);
        QCOMPARE(registry()->GetUser("1"), user);
        {
            DecoderStandin decoder(listDecoderIp());
            QVERIFY(decoder.listening());
            decoder.addUser(gb->fromUnicode(user).toStdString(), "pw");
            QCOMPARE(static_cast<CNvdDevice *>(registry()->GetDevice("1"))->Login(), 0);
            registry()->GetDevice("1")->Logout();
        }
        QVERIFY(registry()->AddDevice("5", title, "10.0.0.5", user, "p", 1, 1, 1, 8088));
        QVERIFY(readAll(path).contains("title=\"" + gb->fromUnicode(title) + "\" user=\"" + gb->fromUnicode(user) + "\""));
        CMatrixSdkConnect::release();
        registry()->LoadDeviceList();
        QCOMPARE(registry()->GetTitle("5"), title);
        QCOMPARE(registry()->GetUser("5"), user);
    }

    // What the registry does not take stays in the file as it was: the load writes nothing, and a
    // later write changes only what was asked (a device edited, added or removed). Texts in the
    // decoders' encoding are read as such, and the login sends them so.
    void listKeepsWhatItDoesNotTake()
    {
        const QByteArray south = "\xc4\xcf\xc3\xc5"; // 南门 in GB18030
        const QByteArray file = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"
                                "<DeviceList source=\"import\">\n"
                                "    <Note text=\"kept\" />\n"
                                "    <Device id=\"1\" ip=\"" + QByteArray(listDecoderIp()) + "\" manufacturer=\"30\" title=\"" + south
                                + "\" user=\"" + south + "\" password=\"pw\" row=\"1\" column=\"1\" vender=\"0\" port=\"77\" "
                                  "site=\"north\">\n"
                                  "        <Screen no=\"4\" />\n"
                                  "    </Device>\n"
                                + deviceLine("2", "10.0.0.2", "First of two", "a", "b", 1, 1, 1, 8090)
                                + deviceLine("2", "10.0.0.3", "Second of two", "a", "b", 1, 1, 1, 8091)
                                + deviceLine("3", "10.0.0.4", "Other kind", "a", "b", 1, 1, 2, 0)
                                + deviceLine("4", "10.0.0.5", "Web", "a", "b", 2, 2, 1, 0)
                                + "    <Group name=\"yard\" />\n"
                                  "</DeviceList>\n";
        const QString path = CMatrixSdkConnect::listPath();
        QVERIFY(writeAll(path, file));
        struct stat before;
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
        registry()->LoadDeviceList();
        QCOMPARE(registry()->GetDeviceMap().keys(), QStringList({"1", "2", "4"}));
        QCOMPARE(registry()->GetTitle("1"), QString::fromUtf8("南门"));
        QCOMPARE(registry()->GetUser("1"), QString::fromUtf8("南门"));
        QCOMPARE(registry()->GetIp("2"), QString("10.0.0.3"));
        QCOMPARE(registry()->GetDevice("4")->GetPort(), 8088);
        struct stat after;
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(readAll(path), file);
        // the decoder knows the user by its GB18030 name
        {
            DecoderStandin decoder(listDecoderIp());
            QVERIFY(decoder.listening());
            decoder.addUser(south.toStdString(), "pw");
            QCOMPARE(static_cast<CNvdDevice *>(registry()->GetDevice("1"))->Login(), 0);
            registry()->GetDevice("1")->Logout();
        }
        // nothing asked: nothing written at exit either
        CMatrixSdkConnect::release();
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);

        // one title edited, one device added, one removed: only those change
        registry()->LoadDeviceList();
        registry()->GetDevice("4")->SetTitle("Web hall");
        QVERIFY(registry()->AddDevice("11", "New", "10.0.0.11", "u", "", 1, 1, 0, 0));
        registry()->RemoveDevice("2");
        QVERIFY(registry()->SaveDeviceList());
        const QByteArray expected = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"
                                    "<DeviceList source=\"import\">\n"
                                    "    <Note text=\"kept\" />\n"
                                    "    <Device id=\"1\" ip=\"" + QByteArray(listDecoderIp()) + "\" manufacturer=\"30\" title=\"" + south
                                    + "\" user=\"" + south + "\" password=\"" + encryptPasswordText("pw").toLatin1()
                                    + "\" row=\"1\" column=\"1\" vender=\"0\" port=\"77\" site=\"north\">\n"
                                      "        <Screen no=\"4\" />\n"
                                      "    </Device>\n"
                                    + deviceLine("11", "10.0.0.11", "New", "u", encryptPasswordText("").toLatin1(), 1, 1, 0, 0)
                                    + deviceLine("3", "10.0.0.4", "Other kind", "a", "b", 1, 1, 2, 0)
                                    + deviceLine("4", "10.0.0.5", "Web hall", "a", encryptPasswordText("b").toLatin1(), 2, 2, 1, 0)
                                    + "    <Group name=\"yard\" />\n"
                                      "</DeviceList>\n";
        QCOMPARE(readAll(path), expected);
        CMatrixSdkConnect::release();
        registry()->LoadDeviceList();
        QCOMPARE(registry()->GetDeviceMap().keys(), QStringList({"1", "11", "4"}));
        QCOMPARE(registry()->GetTitle("1"), QString::fromUtf8("南门"));
        QCOMPARE(readAll(path), expected);
    }

    // Another program on the folder (or a hand edit) writes the list after this one read it:
    // a device added or removed here goes into the file as it is now, and the devices that
    // writer added, and its edit of a device this program did not change, stay.
    void otherWritersDevicesStay()
    {
        const QString path = CMatrixSdkConnect::listPath();
        QVERIFY(writeAll(path, listText(deviceLine("9", "10.0.0.9", "Wall", "admin", "pw", 2, 3, 0, 77)
                                        + deviceLine("10", "10.0.0.10", "Web", "op", "pw", 1, 1, 1, 8088))));
        registry()->LoadDeviceList();
        QVERIFY(writeAll(path, listText(deviceLine("9", "10.0.0.9", "Wall B", "admin", "pw", 2, 3, 0, 77)
                                        + deviceLine("10", "10.0.0.10", "Web", "op", "pw", 1, 1, 1, 8088)
                                        + deviceLine("12", "10.0.0.12", "Theirs", "u", "pw", 1, 1, 1, 8088))));
        QVERIFY(registry()->AddDevice("11", "New", "10.0.0.11", "u", "", 1, 1, 0, 0));
        registry()->RemoveDevice("10");
        QVERIFY(registry()->SaveDeviceList());
        const QByteArray now = readAll(path);
        QVERIFY2(now.contains("id=\"12\" ip=\"10.0.0.12\" manufacturer=\"30\" title=\"Theirs\""), now.constData());
        QVERIFY2(now.contains("id=\"11\""), now.constData());
        QVERIFY2(now.contains("id=\"9\" ip=\"10.0.0.9\" manufacturer=\"30\" title=\"Wall B\""), now.constData());
        QCOMPARE(registry()->GetTitle("9"), QString("Wall B"));
        QVERIFY2(!now.contains("id=\"10\""), now.constData());
        QVERIFY(!QFile::exists(CMatrixSdkConnect::unreadableListPath()));
    }

    // Two writers on one list file: this program read it, another program (or a hand edit)
    // stored it since, and this program saves an edit of its own. What this program changed goes
    // onto the file as it is now, attribute by attribute; what the other changed comes into this
    // program's devices; a value both changed is asked about (where nobody can be asked, the
    // file's stays); a device removed there stays removed unless it was changed here (then
    // the operator is asked); values the other spelt otherwise, and what it put in that this
    // program does not know, stay as written; a file that cannot be read now is not written over.
    void twoWritersMeetFieldByField_data()
    {
        QTest::addColumn<Edit>("theirs");
        QTest::addColumn<RegistryEdit>("ours");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QByteArrayList>("fileHas");
        QTest::addColumn<QByteArrayList>("fileLacks");
        QTest::addColumn<QStringList>("records");
        QTest::addColumn<QStringList>("question"); // its key and what it names; empty: none asked
        QTest::addColumn<bool>("atExit");           // saved as at the exit, where nobody is asked

        const QByteArray wall = encryptPasswordText("pw").toLatin1();
        const QByteArray fresh = encryptPasswordText("fresh").toLatin1();
        auto retitle = [](const QString &id, const QString &title) {
            return RegistryEdit([id, title](CMatrixSdkConnect *r) { r->GetDevice(id)->SetTitle(title); });
        };
        auto replace = [](const QByteArray &from, const QByteArray &to) {
            return Edit([from, to](QByteArray file) { return file.replace(from, to); });
        };
        const QByteArray webLine = deviceLine("10", "10.0.0.10", "Web", "op", wall, 1, 1, 1, 8088);

        QTest::newRow("renamed there, another renamed here")
            << replace("title=\"Wall\"", "title=\"Hall\"") << retitle("10", "Lobby") << 0 << true
            << QByteArrayList{"title=\"Hall\"", "title=\"Lobby\""} << QByteArrayList{"title=\"Wall\""}
            << QStringList{"9 Hall 10.0.0.9 pw", "10 Lobby 10.0.0.10 pw"}
            << QStringList{} << false;
        QTest::newRow("new address there, renamed here")
            << replace("ip=\"10.0.0.9\"", "ip=\"10.0.0.19\"") << retitle("9", "Ours") << 0 << true
            << QByteArrayList{"id=\"9\" ip=\"10.0.0.19\" manufacturer=\"30\" title=\"Ours\""} << QByteArrayList{"10.0.0.9\""}
            << QStringList{"9 Ours 10.0.0.19 pw", "10 Web 10.0.0.10 pw"}
            << QStringList{} << false;
        QTest::newRow("new password there, enciphered")
            << replace("id=\"9\" ip=\"10.0.0.9\" manufacturer=\"30\" title=\"Wall\" user=\"admin\" password=\"" + wall,
                       "id=\"9\" ip=\"10.0.0.9\" manufacturer=\"30\" title=\"Wall\" user=\"admin\" password=\"" + fresh)
            << retitle("10", "Lobby") << 0 << true << QByteArrayList{"password=\"" + fresh + "\" row=\"2\""}
            << QByteArrayList{} << QStringList{"9 Wall 10.0.0.9 fresh", "10 Lobby 10.0.0.10 pw"}
            << QStringList{} << false;
        QTest::newRow("new password there, plain")
            << replace("password=\"" + wall + "\" row=\"2\"", "password=\"fresh\" row=\"2\"") << retitle("10", "Lobby")
            << 0 << true << QByteArrayList{"password=\"" + fresh + "\" row=\"2\""} << QByteArrayList{"\"fresh\""}
            << QStringList{"9 Wall 10.0.0.9 fresh", "10 Lobby 10.0.0.10 pw"}
            << QStringList{} << false;
        QTest::newRow("removed there, untouched here")
            << replace(webLine, "") << retitle("9", "Ours") << 0 << true << QByteArrayList{"title=\"Ours\""}
            << QByteArrayList{"id=\"10\""} << QStringList{"9 Ours 10.0.0.9 pw"}
            << QStringList{} << false;
        QTest::newRow("removed there, edited here, kept")
            << replace(webLine, "") << retitle("10", "Lobby") << int(QMessageBox::Yes) << true
            << QByteArrayList{"id=\"10\" ip=\"10.0.0.10\" manufacturer=\"30\" title=\"Lobby\""} << QByteArrayList{}
            << QStringList{"9 Wall 10.0.0.9 pw", "10 Lobby 10.0.0.10 pw"}
            << QStringList{"TvWall.Device removed by another program", "Lobby", "10.0.0.10"} << false;
        QTest::newRow("removed there, edited here, let go")
            << replace(webLine, "") << retitle("10", "Lobby") << int(QMessageBox::No) << true << QByteArrayList{"id=\"9\""}
            << QByteArrayList{"id=\"10\""} << QStringList{"9 Wall 10.0.0.9 pw"}
            << QStringList{"TvWall.Device removed by another program", "Lobby", "10.0.0.10"} << false;
        QTest::newRow("added on both sides")
            << replace("</DeviceList>", deviceLine("12", "10.0.0.12", "Theirs", "u", "pw", 1, 1, 1, 8088) + "</DeviceList>")
            << RegistryEdit([](CMatrixSdkConnect *r) { QVERIFY(r->AddDevice("11", "Mine", "10.0.0.11", "u", "p", 1, 1, 0, 0)); })
            << 0 << true << QByteArrayList{"id=\"11\" ip=\"10.0.0.11\"", "id=\"12\" ip=\"10.0.0.12\" manufacturer=\"30\" title=\"Theirs\""}
            << QByteArrayList{}
            << QStringList{"10 Web 10.0.0.10 pw", "11 Mine 10.0.0.11 p", "12 Theirs 10.0.0.12 pw", "9 Wall 10.0.0.9 pw"}
            << QStringList{} << false;
        QTest::newRow("unknown attributes and elements, values spelt otherwise")
            << Edit([](QByteArray file) {
                   return file.replace("vender=\"1\" port=\"8088\"", "vender=\"1\" port=\"8088\" zone=\"A\"")
                       .replace("row=\"2\" column=\"3\"", "row=\"02\" column=\"3\"")
                       .replace("</DeviceList>", "    <Group name=\"yard\" />\n</DeviceList>");
               })
            << RegistryEdit([](CMatrixSdkConnect *r) {
                   r->GetDevice("10")->SetTitle("Lobby");
                   r->GetDevice("9")->SetTitle("Ours");
               })
            << 0 << true
            << QByteArrayList{"title=\"Lobby\" user=\"op\" password=\"" + wall + "\" row=\"1\" column=\"1\" vender=\"1\" port=\"8088\" zone=\"A\"",
                              "row=\"02\"", "<Group name=\"yard\" />", "title=\"Ours\""}
            << QByteArrayList{} << QStringList{"9 Ours 10.0.0.9 pw", "10 Lobby 10.0.0.10 pw"}
            << QStringList{} << false;
        // Both changed the same value: asked (the device named as its row shows it), or, where
        // nobody can be asked, the file's value stays.
        QTest::newRow("renamed on both sides, this program's kept")
            << replace("title=\"Wall\"", "title=\"Hall\"") << retitle("9", "Ours") << int(QMessageBox::Yes) << true
            << QByteArrayList{"title=\"Ours\""} << QByteArrayList{"title=\"Hall\""}
            << QStringList{"9 Ours 10.0.0.9 pw", "10 Web 10.0.0.10 pw"}
            << QStringList{"TvWall.Device changed by another program too", "Ours", "10.0.0.9", "Device name"} << false;
        QTest::newRow("renamed on both sides, the other's taken")
            << replace("title=\"Wall\"", "title=\"Hall\"") << retitle("9", "Ours") << int(QMessageBox::No) << true
            << QByteArrayList{"title=\"Hall\""} << QByteArrayList{"title=\"Ours\""}
            << QStringList{"9 Hall 10.0.0.9 pw", "10 Web 10.0.0.10 pw"}
            << QStringList{"TvWall.Device changed by another program too", "Ours", "10.0.0.9", "Device name"} << false;
        QTest::newRow("renamed alike on both sides")
            << replace("title=\"Wall\"", "title=\"Ours\"") << retitle("9", "Ours") << 0 << true
            << QByteArrayList{"title=\"Ours\""} << QByteArrayList{"title=\"Wall\""}
            << QStringList{"9 Ours 10.0.0.9 pw", "10 Web 10.0.0.10 pw"} << QStringList{} << false;
        QTest::newRow("new password on both sides, new address there, the other's taken")
            << Edit([wall, fresh](QByteArray file) {
                   return file.replace("ip=\"10.0.0.9\"", "ip=\"10.0.0.19\"")
                       .replace("password=\"" + wall + "\" row=\"2\"", "password=\"" + fresh + "\" row=\"2\"");
               })
            << RegistryEdit([](CMatrixSdkConnect *r) { r->GetDevice("9")->SetLoginInfo("10.0.0.9", "admin", "mine"); })
            << int(QMessageBox::No) << true << QByteArrayList{"ip=\"10.0.0.19\"", "password=\"" + fresh + "\" row=\"2\""}
            << QByteArrayList{"10.0.0.9\""} << QStringList{"9 Wall 10.0.0.19 fresh", "10 Web 10.0.0.10 pw"}
            << QStringList{"TvWall.Device changed by another program too", "Wall", "10.0.0.9", "Password"} << false;
        QTest::newRow("renamed on both sides, at the exit")
            << replace("title=\"Wall\"", "title=\"Hall\"") << retitle("9", "Ours") << 0 << true
            << QByteArrayList{"title=\"Hall\""} << QByteArrayList{"title=\"Ours\""}
            << QStringList{"9 Hall 10.0.0.9 pw", "10 Web 10.0.0.10 pw"} << QStringList{} << true;
        // The addresses a device had before (boxes of the TV wall schemes placed then name it by
        // them) are a value of the device both programs may change: an address one side adds
        // stays, and a new address one side gave it that the merge did not keep becomes one.
        auto move = [](const QString &ip) {
            return RegistryEdit([ip](CMatrixSdkConnect *r) { r->GetDevice("9")->ChangeLoginInfo(ip, "admin", "pw"); });
        };
        auto moveTwice = [](const QString &ip, const QString &then) {
            return RegistryEdit([ip, then](CMatrixSdkConnect *r) {
                r->GetDevice("9")->ChangeLoginInfo(ip, "admin", "pw");
                r->GetDevice("9")->ChangeLoginInfo(then, "admin", "pw");
            });
        };
        auto movedThere = [](const QByteArray &ip, const QByteArray &former) {
            return Edit([ip, former](QByteArray file) {
                return file.replace("id=\"9\" ip=\"10.0.0.9\"",
                                    "id=\"9\" ip=\"" + ip + '"' + (former.isEmpty() ? QByteArray() : " formerIp=\"" + former + '"'));
            });
        };
        QTest::newRow("moved here, another program's attribute there")
            << replace("vender=\"0\" port=\"0\"", "vender=\"0\" port=\"0\" zone=\"A\"") << move("10.0.0.19") << 0 << true
            << QByteArrayList{"id=\"9\" ip=\"10.0.0.19\"", "port=\"0\" zone=\"A\" formerIp=\"10.0.0.9\""} << QByteArrayList{}
            << QStringList{"9 Wall 10.0.0.19 pw [10.0.0.9]", "10 Web 10.0.0.10 pw"} << QStringList{} << false;
        QTest::newRow("moved there, renamed here")
            << movedThere("10.0.0.19", "10.0.0.9") << retitle("9", "Ours") << 0 << true
            << QByteArrayList{"id=\"9\" ip=\"10.0.0.19\" formerIp=\"10.0.0.9\" manufacturer=\"30\" title=\"Ours\""}
            << QByteArrayList{} << QStringList{"9 Ours 10.0.0.19 pw [10.0.0.9]", "10 Web 10.0.0.10 pw"} << QStringList{} << false;
        QTest::newRow("moved alike on both sides")
            << movedThere("10.0.0.19", "10.0.0.9") << move("10.0.0.19") << 0 << true
            << QByteArrayList{"ip=\"10.0.0.19\" formerIp=\"10.0.0.9\""} << QByteArrayList{}
            << QStringList{"9 Wall 10.0.0.19 pw [10.0.0.9]", "10 Web 10.0.0.10 pw"} << QStringList{} << false;
        QTest::newRow("moved on both sides, this program's kept")
            << movedThere("10.0.0.29", "10.0.0.9") << move("10.0.0.19") << int(QMessageBox::Yes) << true
            << QByteArrayList{"ip=\"10.0.0.19\""} << QByteArrayList{"ip=\"10.0.0.29\""}
            << QStringList{"9 Wall 10.0.0.19 pw [10.0.0.29,10.0.0.9]", "10 Web 10.0.0.10 pw"}
            << QStringList{"TvWall.Device changed by another program too", "Wall", "10.0.0.19", "IP/Domain"} << false;
        QTest::newRow("moved on both sides, the other's taken")
            << movedThere("10.0.0.29", "10.0.0.9") << move("10.0.0.19") << int(QMessageBox::No) << true
            << QByteArrayList{"ip=\"10.0.0.29\""} << QByteArrayList{"ip=\"10.0.0.19\""}
            << QStringList{"9 Wall 10.0.0.29 pw [10.0.0.19,10.0.0.9]", "10 Web 10.0.0.10 pw"}
            << QStringList{"TvWall.Device changed by another program too", "Wall", "10.0.0.19", "IP/Domain"} << false;
        QTest::newRow("moved and back here, renamed there")
            << replace("title=\"Wall\"", "title=\"Hall\"") << moveTwice("10.0.0.19", "10.0.0.9") << 0 << true
            << QByteArrayList{"ip=\"10.0.0.9\" manufacturer=\"30\" title=\"Hall\"", "formerIp=\"10.0.0.19\""} << QByteArrayList{}
            << QStringList{"9 Hall 10.0.0.9 pw [10.0.0.19]", "10 Web 10.0.0.10 pw"} << QStringList{} << false;
        QTest::newRow("moved here, removed there, kept")
            << replace(deviceLine("9", "10.0.0.9", "Wall", "admin", wall, 2, 3, 0, 0), "") << move("10.0.0.19")
            << int(QMessageBox::Yes) << true << QByteArrayList{"id=\"9\" ip=\"10.0.0.19\"", "formerIp=\"10.0.0.9\""}
            << QByteArrayList{} << QStringList{"9 Wall 10.0.0.19 pw [10.0.0.9]", "10 Web 10.0.0.10 pw"}
            << QStringList{"TvWall.Device removed by another program", "Wall", "10.0.0.19"} << false;
        QTest::newRow("moved here, renamed there, at the exit")
            << replace("title=\"Wall\"", "title=\"Hall\"") << move("10.0.0.19") << 0 << true
            << QByteArrayList{"ip=\"10.0.0.19\" manufacturer=\"30\" title=\"Hall\"", "formerIp=\"10.0.0.9\""} << QByteArrayList{}
            << QStringList{"9 Hall 10.0.0.19 pw [10.0.0.9]", "10 Web 10.0.0.10 pw"} << QStringList{} << true;
        QTest::newRow("unreadable now")
            << Edit([](QByteArray file) { return file.left(80); }) << retitle("9", "Ours") << 0 << false
            << QByteArrayList{} << QByteArrayList{"Ours"} << QStringList{"9 Ours 10.0.0.9 pw", "10 Web 10.0.0.10 pw"}
            << QStringList{} << false;
    }

    void twoWritersMeetFieldByField()
    {
        QFETCH(Edit, theirs);
        QFETCH(RegistryEdit, ours);
        QFETCH(int, answer);
        QFETCH(bool, saved);
        QFETCH(QByteArrayList, fileHas);
        QFETCH(QByteArrayList, fileLacks);
        QFETCH(QStringList, records);
        QFETCH(QStringList, question);
        QFETCH(bool, atExit);
        QVERIFY(useShippedEnglish(m_dir->path()));
        const QString path = CMatrixSdkConnect::listPath();
        const QByteArray wall = encryptPasswordText("pw").toLatin1();
        QVERIFY(writeAll(path, listText(deviceLine("9", "10.0.0.9", "Wall", "admin", wall, 2, 3, 0, 0)
                                        + deviceLine("10", "10.0.0.10", "Web", "op", wall, 1, 1, 1, 8088))));
        registry()->LoadDeviceList();
        const QByteArray stored = theirs(readAll(path));
        QVERIFY(writeAll(path, stored));
        QStringList asked;
        ModalSeam::setAnswerer([&](const ModalRequest &r) {
            asked << r.text;
            return answer ? answer : int(QMessageBox::Ok);
        });
        ours(registry());
        QCOMPARE(atExit ? registry()->saveIfChanged() : registry()->SaveDeviceList(), saved);
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
        if (!question.isEmpty()) {
            QString text = CInitLanguage::text(question.first());
            for (const QString &named : question.mid(1))
                text = text.arg(named);
            QCOMPARE(asked, QStringList{text});
        } else {
            QCOMPARE(asked, QStringList());
        }
        const QByteArray now = readAll(path);
        if (!saved)
            QCOMPARE(now, stored);
        for (const QByteArray &has : fileHas)
            QVERIFY2(now.contains(has), (has + "\n" + now).constData());
        for (const QByteArray &lacks : fileLacks)
            QVERIFY2(!now.contains(lacks), (lacks + "\n" + now).constData());
        // A device with former addresses shows them after its values.
        const auto described = [](const CMatrixDevice *d) {
            QStringList former = d->GetFormerIps();
            former.sort();
            const QString values = QStringList{d->GetId(), d->GetTitle(), d->GetIp(), d->GetPassword()}.join(' ');
            return former.isEmpty() ? values : values + " [" + former.join(',') + ']';
        };
        QStringList held;
        const QMap<QString, CMatrixDevice *> devices = registry()->GetDeviceMap();
        for (CMatrixDevice *d : devices)
            held << described(d);
        records.sort();
        held.sort();
        QCOMPARE(held, records);
        if (!saved)
            return;
        // what was written is what the next start reads
        CMatrixSdkConnect::release();
        registry()->LoadDeviceList();
        QStringList read;
        const QMap<QString, CMatrixDevice *> again = registry()->GetDeviceMap();
        for (CMatrixDevice *d : again)
            if (records.join('\n').contains(d->GetId() + ' '))
                read << described(d);
        read.sort();
        QCOMPARE(read, records);
    }

    // The other program stores the value again while the question about it stands: the file is
    // read again after the answer, and the operator is asked about the value it holds now.
    void bothChangedAskedAgainAfterAStoreWhileAsked()
    {
        QVERIFY(useShippedEnglish(m_dir->path()));
        const QString path = CMatrixSdkConnect::listPath();
        const QByteArray wall = encryptPasswordText("pw").toLatin1();
        const QByteArray read = listText(deviceLine("9", "10.0.0.9", "Wall", "admin", wall, 2, 3, 0, 0));
        QVERIFY(writeAll(path, read));
        registry()->LoadDeviceList();
        QVERIFY(writeAll(path, QByteArray(read).replace("title=\"Wall\"", "title=\"Hall\"")));
        registry()->GetDevice("9")->SetTitle("Ours");
        QStringList asked;
        ModalSeam::setAnswerer([&](const ModalRequest &r) {
            asked << r.text;
            if (asked.size() == 1) {
                writeAll(path, QByteArray(read).replace("title=\"Wall\"", "title=\"Hall 2\""));
                return int(QMessageBox::Yes);
            }
            return int(QMessageBox::No);
        });
        QVERIFY(registry()->SaveDeviceList());
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
        const QString question = CInitLanguage::text("TvWall.Device changed by another program too").arg("Ours", "10.0.0.9", "Device name");
        QCOMPARE(asked, (QStringList{question, question}));
        QVERIFY2(readAll(path).contains("title=\"Hall 2\""), readAll(path).constData());
        QCOMPARE(registry()->GetTitle("9"), QString("Hall 2"));
    }

    // A window-state read that fails keeps the states read before: the wall's windows keep
    // their sources until a read succeeds.
    void failedStateReadKeepsTheStates()
    {
        DecoderStandin decoder(listDecoderIp());
        QVERIFY(decoder.listening());
        decoder.setWindows(4);
        decoder.setFile(3, std::string("@454/[{\"id\":1,\"num\":1,\"name\":\"Camera 1\",\"location\":\"10.0.0.1\",\"gn\":1,"
                                       "\"port\":\"554\",\"remark\":\"D1001;x\"}]"));
        QVERIFY(registry()->AddDevice("26", "Decoder", listDecoderIp(), "admin", "pw", 1, 1, 0, 0));
        auto *d = static_cast<CNvdDevice *>(registry()->GetDevice("26"));
        QCOMPARE(d->Login(), 0);
        QVERIFY(d->VideoChange(1, 2, 3));
        QCOMPARE(d->UpdateWindowsState(), 0);
        auto source = [d] {
            QString key, resolution;
            int channel = -1;
            return d->GetWindowVideo(key, channel, resolution, 3) ? key + QStringLiteral("/") + QString::number(channel) : QString();
        };
        QCOMPARE(source(), QString("D1001/2"));
        decoder.scriptClose(); // the state query: the connection closes
        QVERIFY(d->UpdateWindowsState() < 0);
        QCOMPARE(source(), QString("D1001/2"));
        d->Logout();
        registry()->RemoveDevice("26");
    }

    // The list holds the devices' passwords: written for its owner only, also over an older
    // file that others could read.
    void listFileIsOwnerOnly_data()
    {
        QTest::addColumn<bool>("existed");
        QTest::newRow("new file") << false;
        QTest::newRow("file readable by all") << true;
    }

    void listFileIsOwnerOnly()
    {
        QFETCH(bool, existed);
        const QString file = CMatrixSdkConnect::listPath();
        if (existed) {
            QVERIFY(writeAll(file, listText(QByteArray())));
            QVERIFY(QFile::setPermissions(file, QFileDevice::Permissions(0x6644))); // rw-r--r--
        }
        QVERIFY(registry()->AddDevice("9", "Wall", "10.0.0.9", "admin", "secret", 2, 3, 0, 77));
        const int perms = int(QFile::permissions(file));
        QCOMPARE(perms & 0x6000, 0x6000);
        QCOMPARE(perms & 0x0077, 0);
        CMatrixSdkConnect::release();
        registry()->LoadDeviceList();
        QCOMPARE(registry()->GetPassword("9"), QString("secret"));
    }

    void missingOrRootlessFile()
    {
        registry()->LoadDeviceList();
        QVERIFY(registry()->GetDeviceMap().isEmpty());
        QVERIFY(writeAll(CMatrixSdkConnect::listPath(), "<?xml version=\"1.0\" ?>\n<Other/>\n"));
        registry()->LoadDeviceList();
        QVERIFY(registry()->GetDeviceMap().isEmpty());
        QVERIFY(writeAll(CMatrixSdkConnect::listPath(), "<DeviceList><Device id=\"1\" vender=\"0\""));
        registry()->LoadDeviceList();
        QVERIFY(registry()->GetDeviceMap().isEmpty());
    }

    // Titles and users in GB18030 under the UTF-8 declaration (管理 ends in a byte that UTF-8
    // reads as the lead of three, which would take the quote): the list is read, shown as
    // written, and a write keeps their bytes.
    void gb18030NamesRead()
    {
        const QByteArray title = "\xbd\xe2\xc2\xeb\xc6\xf7\xb6\xfe\xba\xc5"; // 解码器二号
        const QByteArray file = listText(deviceLine("1", "10.0.0.1", title, "\xb9\xdc\xc0\xed", "pw", 1, 1, 1, 8088)
                                         + deviceLine("2", "10.0.0.2", "Hall", "u", "pw", 1, 1, 1, 8088));
        QVERIFY(writeAll(CMatrixSdkConnect::listPath(), file));
        registry()->LoadDeviceList();
        QCOMPARE(registry()->GetDeviceMap().keys(), QStringList({"1", "2"}));
        QCOMPARE(registry()->GetTitle("1"), QString::fromUtf8("解码器二号"));
        QCOMPARE(registry()->GetUser("1"), QString::fromUtf8("管理"));
        QVERIFY(registry()->AddDevice("5", "Found", "10.0.0.5", "u", "p", 1, 1, 1, 8088));
        const QByteArray written = readAll(CMatrixSdkConnect::listPath());
        QVERIFY2(written.contains("title=\"" + title + "\" user=\"\xb9\xdc\xc0\xed\""), written.constData());
        QVERIFY(!QFile::exists(CMatrixSdkConnect::unreadableListPath()));
    }

    // A list file the reader cannot take is told once, and the first write (a web matrix the LAN
    // search finds, say) keeps it byte for byte beside the new list; an older kept copy holding
    // something else stays too, beside a new copy, and the list is saved.
    void unreadableListKeptAside_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("cut short") << listText(deviceLine("1", "10.0.0.1", "Hall", "u", "pw", 1, 1, 0, 0)).left(90);
        QTest::newRow("another root") << QByteArray("<?xml version=\"1.0\" ?>\n<Devices><Device id=\"1\" vender=\"0\"/></Devices>\n");
    }

    void unreadableListKeptAside()
    {
        QFETCH(QByteArray, file);
        QVERIFY(useShippedEnglish(m_dir->path()));
        const QString path = CMatrixSdkConnect::listPath();
        const QString aside = CMatrixSdkConnect::unreadableListPath();
        QVERIFY(writeAll(path, file));
        QStringList told;
        ModalSeam::setAnswerer([&told](const ModalRequest &r) {
            told << r.text;
            return int(QMessageBox::Ok);
        });
        registry()->LoadDeviceList();
        registry()->LoadDeviceList();
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
        QVERIFY(registry()->GetDeviceMap().isEmpty());
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().contains(QStringLiteral("MatrixDeviceList.xml.unread")), qPrintable(told.first()));
        QCOMPARE(readAll(path), file);

        QVERIFY(registry()->AddDevice("5", "Found", "10.0.0.5", "u", "p", 1, 1, 1, 8088));
        QCOMPARE(readAll(aside), file);
        registry()->LoadDeviceList();
        QCOMPARE(registry()->GetDeviceMap().keys(), QStringList({"5"}));

        // a copy kept earlier with other bytes stays, the file goes beside it, and the save is made
        CMatrixSdkConnect::release();
        QVERIFY(writeAll(path, file));
        QVERIFY(writeAll(aside, "earlier"));
        told.clear();
        ModalSeam::setAnswerer([&told](const ModalRequest &r) {
            told << r.text;
            return int(QMessageBox::Ok);
        });
        registry()->LoadDeviceList();
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
        QVERIFY(registry()->AddDevice("6", "Found", "10.0.0.6", "u", "p", 1, 1, 1, 8088));
        QCOMPARE(readAll(aside), QByteArray("earlier"));
        QCOMPARE(readAll(aside + ".2"), file);
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().contains(QStringLiteral("MatrixDeviceList.xml.unread.2")), qPrintable(told.first()));
        registry()->LoadDeviceList();
        QCOMPARE(registry()->GetDeviceMap().keys(), QStringList({"6"}));
        // and the next one again
        CMatrixSdkConnect::release();
        QVERIFY(writeAll(path, file + "x"));
        registry()->LoadDeviceList();
        QVERIFY(registry()->AddDevice("7", "Found", "10.0.0.7", "u", "p", 1, 1, 1, 8088));
        QCOMPARE(readAll(aside + ".3"), file + "x");
    }

    // A decoder in the list file: online within one keep-alive pass of the registry's own thread,
    // pointed at the management server once, offline after it stops.
    void decoderKeptAlive()
    {
        auto decoder = std::make_unique<DecoderStandin>(listDecoderIp());
        QVERIFY(decoder->listening());
        QVERIFY(writeAll(CMatrixSdkConnect::listPath(),
                         listText(deviceLine("21", listDecoderIp(), "Decoder", "admin", "pw", 1, 2, 0, 0))));
        QSignalSpy status(CClient::instance(), &CClient::deviceStatusChanged);
        QSignalSpy alive(registry(), &CMatrixSdkConnect::Sig_UpdateWindowState);
        registry()->start();
        QVERIFY(registry()->HasDevice("21"));
        QVERIFY(status.wait(5000));
        QCOMPARE(status.first(), QVariantList({"21", 1}));
        QCOMPARE(QString::fromStdString(decoder->serverInterface()), QString("127.0.0.1:9000 admin admin123"));
        auto setRequests = [&] {
            int n = 0;
            for (const auto &r : decoder->requests())
                n += r.size() > 10 && r[7] == 0 && r[9] == 6 && r[10] == 0x27;
            return n;
        };
        QCOMPARE(setRequests(), 1);
        // the next pass answers the keep-alive; a fresh login finds the same server and sets nothing
        QVERIFY(alive.wait(5000));
        QCOMPARE(registry()->GetDevice("21")->ReLogin(), 0);
        QCOMPARE(setRequests(), 1);

        status.clear();
        decoder.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!status.isEmpty() && status.last() == QVariantList({"21", 0}), 8000);
    }

    // A login again (re-login, or a keep-alive that finds the connection gone) drops the tours
    // and the layout the decoder no longer holds: the next tour save writes none of them back.
    void loginDropsWhatDecoderNoLongerHolds_data()
    {
        QTest::addColumn<bool>("keepAlive");
        QTest::newRow("re-login") << false;
        QTest::newRow("keep-alive after the connection was lost") << true;
    }

    void loginDropsWhatDecoderNoLongerHolds()
    {
        QFETCH(bool, keepAlive);
        DecoderStandin decoder(listDecoderIp());
        QVERIFY(decoder.listening());
        decoder.setWindows(4);
        QFile window(clienttest::sourceDir("/resources/app/demo-server/decoder/window.txt"));
        QVERIFY(window.open(QIODevice::ReadOnly));
        decoder.setFile(1, window.readAll().toStdString());
        QVERIFY(registry()->AddDevice("23", "Decoder", listDecoderIp(), "admin", "pw", 1, 1, 0, 0));
        auto *d = static_cast<CNvdDevice *>(registry()->GetDevice("23"));
        QCOMPARE(d->Login(), 0);
        d->AddTourNode(2, 1, 0, 10);
        QCOMPARE(d->SaveTourConfig(), 0);
        QVERIFY(d->GetTourNodes(2));
        QVERIFY(d->FindScreen(1));

        decoder.removeFile(7);
        decoder.removeFile(1);
        QSignalSpy state(d, &CMatrixDevice::Sig_LoginState);
        if (keepAlive) {
            decoder.dropConnections();
            d->KeepAlive();
        } else {
            QCOMPARE(d->ReLogin(), 0);
        }
        QCOMPARE(state.last(), QVariantList({"23", keepAlive}));
        QVERIFY(d->handle() != 0);
        QVERIFY(!d->GetTourNodes(2));
        QVERIFY(!d->FindScreen(1));
        QVERIFY(!d->GetWindowConfigCopy());

        d->AddTourNode(3, 1, 0, 5);
        QCOMPARE(d->SaveTourConfig(), 0);
        QVERIFY(d->CreateTourConfig());
        QVERIFY(!d->GetTourNodes(2));
        QVERIFY(d->GetTourNodes(3));
    }

    // At login the decoder is pointed at the operator's server unless it already is, with the
    // same address, port, user and password.
    void serverInterfaceFollowsOperator_data()
    {
        QTest::addColumn<QString>("held"); // ip, port, user, password the decoder holds
        QTest::addColumn<bool>("set");
        QTest::newRow("the same") << "127.0.0.1 9000 admin admin123" << false;
        QTest::newRow("the password before a change") << "127.0.0.1 9000 admin old-secret" << true;
        QTest::newRow("another user") << "127.0.0.1 9000 guard admin123" << true;
        QTest::newRow("another port") << "127.0.0.1 9001 admin admin123" << true;
    }

    void serverInterfaceFollowsOperator()
    {
        QFETCH(QString, held);
        QFETCH(bool, set);
        DecoderStandin decoder(listDecoderIp());
        QVERIFY(decoder.listening());
        const QStringList parts = held.split(' ');
        decoder.setServerInterface(parts[0].toStdString(), quint16(parts[1].toInt()), parts[2].toStdString(),
                                   parts[3].toStdString());
        QVERIFY(registry()->AddDevice("24", "Decoder", listDecoderIp(), "admin", "pw", 1, 1, 0, 0));
        QCOMPARE(static_cast<CNvdDevice *>(registry()->GetDevice("24"))->Login(), 0);
        int setRequests = 0;
        for (const auto &r : decoder.requests())
            setRequests += r.size() > 10 && r[7] == 0 && r[9] == 6 && r[10] == 0x27;
        QCOMPARE(setRequests, set ? 1 : 0);
        QCOMPARE(QString::fromStdString(decoder.serverInterface()), QString("127.0.0.1:9000 admin admin123"));
    }

    // A decoder that will not take this client's server stays in use (the login holds), and the
    // operator is told, once while it keeps refusing; taken again, a later refusal is told anew.
    // It refuses with a short answer or with a status byte in a whole one.
    void refusedServerInterfaceIsTold_data()
    {
        QTest::addColumn<int>("status"); // -1: an answer without one
        QTest::addColumn<QString>("error");
        QTest::newRow("answered short") << -1 << "-1";
        QTest::newRow("status byte 1") << 1 << "1";
        QTest::newRow("status byte 9") << 9 << "9";
    }

    void refusedServerInterfaceIsTold()
    {
        QFETCH(int, status);
        QFETCH(QString, error);
        const DecoderStandin::Bytes refusal = status < 0 ? DecoderStandin::frame(77, 0, 0, 6, 0x27)
                                                         : DecoderStandin::reply(6, 0x27, uint8_t(status), {}, 77);
        DecoderStandin decoder(listDecoderIp());
        QVERIFY(decoder.listening());
        QVERIFY(registry()->AddDevice("27", "Hall decoder", listDecoderIp(), "admin", "pw", 1, 1, 0, 0));
        auto *d = static_cast<CNvdDevice *>(registry()->GetDevice("27"));
        // Read in the shipped English, as the operator reads it.
        const QString languageBefore = CInitLanguage::instance()->appPath();
        const auto restoreLanguage = qScopeGuard([languageBefore] { CInitLanguage::instance()->init(languageBefore); });
        QTemporaryDir english;
        QVERIFY(useShippedEnglish(english.path()));
        FancyMessageBox *notice = FancyMessageBox::instance();
        const QString told = CInitLanguage::instance()
                                 ->translate(QStringLiteral("TvWall.Decoder server not set"))
                                 .arg(QStringLiteral("Hall decoder"), error);
        // Logged in; the server it holds cannot be read, and its setting is refused.
        auto loginRefusingTheServer = [&decoder, refusal] {
            decoder.scriptFrame(DecoderStandin::reply(0, 1, 0, DecoderStandin::Bytes(12, 0), 77));
            decoder.scriptFrame(DecoderStandin::frame(77, 0, 0, 6, 0x29));
            decoder.scriptFrame(refusal);
        };
        notice->setText(QString());
        loginRefusingTheServer();
        QCOMPARE(d->Login(), 0);
        QCOMPARE(decoder.scriptLeft(), size_t(0));
        QVERIFY(d->handle() != 0);
        QCOMPARE(notice->text(), told);
        notice->setText(QString());
        loginRefusingTheServer();
        QCOMPARE(d->Login(), 0);
        QCOMPARE(notice->text(), QString());
        // Taken (the decoder answers from its own state), then refused again.
        QCOMPARE(d->Login(), 0);
        QVERIFY(!decoder.serverInterface().empty());
        QCOMPARE(notice->text(), QString());
        loginRefusingTheServer();
        QCOMPARE(d->Login(), 0);
        QCOMPARE(notice->text(), told);
    }

    // An operator with a Chinese name: the decoder is pointed at the server with the login in
    // GB18030, as the server reads it at the operator's own login; a decoder that holds it so is
    // left alone, one that holds it in UTF-8 is set again.
    void serverLoginInGb18030_data()
    {
        QTest::addColumn<QString>("heldCodec");
        QTest::addColumn<bool>("set");
        QTest::newRow("held in GB18030") << "GB18030" << false;
        QTest::newRow("held in UTF-8") << "UTF-8" << true;
    }

    void serverLoginInGb18030()
    {
        QFETCH(QString, heldCodec);
        QFETCH(bool, set);
        LocalSettings &settings = CClient::instance()->localSettings();
        const LocalSettings kept = settings;
        const auto restore = qScopeGuard([&settings, kept] { settings = kept; });
        settings.UserName = QString::fromUtf8("管理员");
        settings.Password = QString::fromUtf8("密码1");
        QTextCodec *gb = QTextCodec::codecForName("GB18030");
        QTextCodec *held = QTextCodec::codecForName(heldCodec.toLatin1());
        DecoderStandin decoder(listDecoderIp());
        QVERIFY(decoder.listening());
        decoder.setServerInterface(settings.ServerIP.toStdString(), quint16(settings.ServerPort.toInt()),
                                   held->fromUnicode(settings.UserName).toStdString(),
                                   held->fromUnicode(settings.Password).toStdString());
        QVERIFY(registry()->AddDevice("26", "Decoder", listDecoderIp(), "admin", "pw", 1, 1, 0, 0));
        QCOMPARE(static_cast<CNvdDevice *>(registry()->GetDevice("26"))->Login(), 0);
        int setRequests = 0;
        for (const auto &r : decoder.requests())
            setRequests += r.size() > 10 && r[7] == 0 && r[9] == 6 && r[10] == 0x27;
        QCOMPARE(setRequests, set ? 1 : 0);
        const QByteArray expected = settings.ServerIP.toLatin1() + ':' + settings.ServerPort.toLatin1() + ' '
                                    + gb->fromUnicode(settings.UserName) + ' ' + gb->fromUnicode(settings.Password);
        QCOMPARE(QByteArray::fromStdString(decoder.serverInterface()), expected);
    }

    // A decoder without a login tries twice per pass; a refusal (status 2, the library's -6) is
    // offline like any other failure, and a second attempt that gets in is online.
    void refusedLoginsReportedOffline_data()
    {
        QTest::addColumn<int>("first");  // status of the first login's answer
        QTest::addColumn<int>("second"); // of the second; -1: answered from the stand-in's state
        QTest::addColumn<int>("state");
        QTest::newRow("refused twice") << 2 << 2 << 0;
        QTest::newRow("refused, then a wrong user") << 2 << 1 << 0;
        QTest::newRow("refused, then in") << 2 << -1 << 1;
    }

    void refusedLoginsReportedOffline()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(int, state);
        DecoderStandin decoder(listDecoderIp());
        QVERIFY(decoder.listening());
        decoder.scriptFrame(DecoderStandin::reply(0, 1, uint8_t(first), DecoderStandin::Bytes(12, 0)));
        if (second >= 0)
            decoder.scriptFrame(DecoderStandin::reply(0, 1, uint8_t(second), DecoderStandin::Bytes(12, 0)));
        QVERIFY(registry()->AddDevice("25", "Decoder", listDecoderIp(), "admin", "pw", 1, 1, 0, 0));
        auto *d = static_cast<CNvdDevice *>(registry()->GetDevice("25"));
        QSignalSpy states(d, &CMatrixDevice::MatrixDeviceStateChanged);
        d->KeepAlive();
        QCOMPARE(decoder.scriptLeft(), size_t(0));
        QTRY_COMPARE(states.size(), 1);
        QCOMPARE(states[0], QVariantList({"25", state}));
        QCOMPARE(d->handle() != 0, state == 1);
    }

    // A decoder that does not answer is logged in again by its keep-alive, twice a pass on the
    // keep-alive threads, while the operator applies Local Settings on the GUI thread: the
    // logins take the operator's server login without reading the settings record that thread
    // writes (the thread checker's build sees any such read).
    void keepAliveLoginsBesideLocalSettingsApply()
    {
        // Nothing listens at the decoder's address.
        QVERIFY(registry()->AddDevice("28", "Decoder", listDecoderIp(), "admin", "pw", 1, 1, 0, 0));
        CMatrixDevice *d = registry()->GetDevice("28");
        std::atomic<int> passesOffline{0};
        connect(
            d, &CMatrixDevice::Sig_LoginState, d, [&passesOffline](const QString &, bool online) {
                if (!online)
                    ++passesOffline;
            },
            Qt::DirectConnection);
        CClient *client = CClient::instance();
        LocalSettings &settings = client->localSettings();
        const LocalSettings kept = settings;
        std::atomic<bool> stop{false};
        std::thread passes([&] {
            while (!stop)
                registry()->keepAlivePass();
        });
        bool ended = false;
        const auto end = [&] {
            if (std::exchange(ended, true))
                return;
            stop = true;
            passes.join();
            settings = kept;
        };
        const auto atEnd = qScopeGuard(end);
        // Applied as the Local Settings page applies them, until the keep-alive has logged in
        // again a few times meanwhile.
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; passesOffline < 3 && clock.elapsed() < 60000; ++i) {
            settings.RecordPath = m_dir->path() + QStringLiteral("/records%1").arg(i % 2);
            settings.PicPath = m_dir->path() + QStringLiteral("/pictures%1").arg(i % 2);
            settings.ShowChannelName = i % 2;
            QVERIFY(client->applyLocalSettings());
            QCoreApplication::processEvents();
        }
        end();
        QVERIFY(passesOffline >= 3);
        QCOMPARE(static_cast<CNvdDevice *>(d)->handle(), HdSocket(0));
    }

    void decoderStreamFlags()
    {
        DecoderStandin decoder(listDecoderIp());
        QVERIFY(decoder.startStreamCapture());
        QVERIFY(registry()->AddDevice("22", "Decoder", listDecoderIp(), "admin", "pw", 1, 1, 0, 0));
        auto *d = static_cast<CNvdDevice *>(registry()->GetDevice("22"));
        QCOMPARE(d->Login(), 0);
        decoder.clearRequests();
        const QByteArray unit = QByteArray::fromHex("0000000141") + QByteArray(10, 'x');
        QCOMPARE(registry()->SendStream("22", 3, unit.constData(), unit.size()), -1);
        QCOMPARE(registry()->StopStream("22", 3), 0);
        QCOMPARE(decoder.requestCount(), size_t(0));
        QCOMPARE(registry()->SendStreamRequest("22", 3), 0);
        QCOMPARE(registry()->SendStreamRequest("22", 3), 0);
        QCOMPARE(decoder.requestCount(), size_t(1));
        QCOMPARE(registry()->SendStream("22", 3, unit.constData(), unit.size()), 0);
        QVERIFY(decoder.waitForStreamBytes(16 + 11));
        QCOMPARE(registry()->StopStream("22", 3), 0);
        QCOMPARE(registry()->SendStream("22", 3, unit.constData(), unit.size()), -1);
        // A new connection has none of the old one's streams: after a re-login the window's
        // stream is asked for again and carries video.
        QCOMPARE(registry()->SendStreamRequest("22", 3), 0);
        QCOMPARE(d->ReLogin(), 0);
        decoder.clearRequests();
        QCOMPARE(registry()->SendStreamRequest("22", 3), 0);
        QCOMPARE(decoder.requestCount(), size_t(1));
        decoder.clearStreamBytes();
        QCOMPARE(registry()->SendStream("22", 3, unit.constData(), unit.size()), 0);
        QVERIFY(decoder.waitForStreamBytes(16 + 11));
        // A stop the decoder refuses is the caller's failure, and the window's stream stays
        // marked (the decoder still plays it): nothing is pushed, the next stop asks again, and
        // a request asks the stop again before the new stream.
        for (const QString &next : {"stop", "request"}) {
            decoder.scriptFrame(DecoderStandin::reply(7, 2, 3));
            QCOMPARE(registry()->StopStream("22", 3), -2);
            QCOMPARE(registry()->SendStream("22", 3, unit.constData(), unit.size()), -1);
            decoder.clearRequests();
            if (next == "stop") {
                QCOMPARE(registry()->StopStream("22", 3), 0);
                QCOMPARE(decoder.requestCount(), size_t(1));
                QCOMPARE(decoder.lastRequest().at(10), uint8_t(2)); // group 7, code 2: stop
                QCOMPARE(registry()->StopStream("22", 3), 0);
                QCOMPARE(decoder.requestCount(), size_t(1));
                QCOMPARE(registry()->SendStreamRequest("22", 3), 0);
            } else {
                QCOMPARE(registry()->SendStreamRequest("22", 3), 0);
                QCOMPARE(decoder.requestCount(), size_t(2));
                QCOMPARE(decoder.requests().at(0).at(10), uint8_t(2));
                QCOMPARE(decoder.requests().at(1).at(10), uint8_t(1));
            }
            decoder.clearStreamBytes();
            QCOMPARE(registry()->SendStream("22", 3, unit.constData(), unit.size()), 0);
            QVERIFY(decoder.waitForStreamBytes(16 + 11));
        }
        registry()->RemoveDevice("22");
        QVERIFY(decoder.waitForOpenConnections(0));
    }

    // The stand-in answers a LAN discovery command on the port given to it.
    void standinAnswersDiscovery()
    {
        DecoderStandin decoder(listDecoderIp());
        const quint16 port = freeUdpPort();
        QVERIFY(decoder.startDiscovery(port));
        QUdpSocket socket;
        QVERIFY(socket.bind(QHostAddress(QHostAddress::LocalHost), quint16(0)));
        const QByteArray command = "{\"Command\":1,\"Sequence\":0,\"Result\":-1,\"IntParam1\":0,\"IntParam2\":0,"
                                   "\"IntParam3\":0,\"IntParam4\":0,\"StrParam1\":\"\",\"StrParam2\":\"\",\"StrParam3\":\"\"}";
        socket.writeDatagram(command, QHostAddress(listDecoderIp()), port);
        QTRY_VERIFY(socket.hasPendingDatagrams());
        QByteArray reply(512, 0);
        reply.resize(int(socket.readDatagram(reply.data(), reply.size())));
        const QJsonObject o = QJsonDocument::fromJson(reply).object();
        QCOMPARE(o.value("Result").toInt(-1), 0);
        QCOMPARE(o.value("StrParam1").toString(), QString(listDecoderIp()));
        QCOMPARE(o.value("IntParam1").toInt(), 8088);
        QCOMPARE(decoder.discoveryRequests(), 1);
    }

    // Keep-alive passes, forwarders from other threads and RemoveDevice at once.
    void keepAliveForwardersAndRemoval()
    {
        DecoderStandin decoder(listDecoderIp());
        for (int i = 0; i < 4; ++i)
            QVERIFY(registry()->AddDevice(QString::number(30 + i), "D", listDecoderIp(), "admin", "pw", 1, 1, 0, 0));
        std::atomic<bool> stop{false};
        std::thread passes([&] {
            while (!stop)
                registry()->keepAlivePass();
        });
        std::thread forwarders([&] {
            while (!stop) {
                for (int i = 0; i < 4; ++i) {
                    const QString id = QString::number(30 + i);
                    registry()->GetWindowStreamType(id, 1);
                    registry()->GetTitle(id);
                    registry()->IsSingleScreen(id);
                    registry()->GetWindowInput(id, 1);
                }
            }
        });
        QTest::qWait(300);
        for (int i = 0; i < 4; ++i) {
            registry()->RemoveDevice(QString::number(30 + i));
            QTest::qWait(50);
        }
        stop = true;
        passes.join();
        forwarders.join();
        QVERIFY(registry()->GetDeviceMap().isEmpty());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

QTEST_MAIN(TestMatrixDevices)
#include "tst_matrixdevices.moc"
