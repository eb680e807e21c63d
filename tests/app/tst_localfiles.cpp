// The program's own XML files, each through its real reader and the save the program makes by
// itself: GB18030 names under a UTF-8 declaration are read, what the reader does not take goes
// back as it was, and a file that cannot be read is kept aside rather than replaced.
#include <QFile>
#include <QListWidget>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include "cclient.h"
#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "chelpbox.h"
#include "cmatrixdevice.h"
#include "cmatrixsdkconnect.h"
#include "ctourplanmonitor.h"
#include "livelayoutfile.h"
#include "localsettings.h"
#include "modalseam.h"
#include "savedlogins.h"
#include "xmldecoderdocuments.h"

namespace {

const QByteArray kManage = "\xb9\xdc\xc0\xed";                                     // 管理
const QByteArray kDecoderTwo = "\xbd\xe2\xc2\xeb\xc6\xf7\xb6\xfe\xba\xc5";          // 解码器二号
const QByteArray kJinxin = "\xbd\xf0\xf6\xce";                                     // 金鑫
const QByteArray kQi = "\xe7\xf7";                                                  // 琪
const QByteArray kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n";
// GB18030 texts whose bytes are UTF-8 as well ("վ̨", "ְԱ" read so), and one whose bytes are not.
const QByteArray kPlatform = "\xd5\xbe\xcc\xa8";  // 站台
const QByteArray kClerk = "\xd6\xb0\xd4\xb1";     // 职员
const QByteArray kSouthGate = "\xc4\xcf\xc3\xc5"; // 南门

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

// The live grid as the layout file asks it by name: one page of windows.
class LayoutGrid : public QObject
{
    Q_OBJECT
public:
    QList<int> pages{4};
    Q_INVOKABLE int GetPageCount() const { return pages.size(); }
    Q_INVOKABLE int GetPageWndCount(int page) const { return pages.value(page); }
    Q_INVOKABLE int GetWndIndex(void *) const { return -1; }
    Q_INVOKABLE void *GetWndHandle(int) const { return nullptr; }
    Q_INVOKABLE void SetShowWndNum(int count, int page, bool)
    {
        while (pages.size() <= page)
            pages << 0;
        pages[page] = count;
    }
signals:
    void sig_activeWnd(void *hWnd);
};

class TestLocalFiles : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
        QDir(m_dir.path()).mkpath(QStringLiteral("Language"));
        CInitLanguage::instance()->init(m_dir.path());
        LocalSettings &s = CClient::instance()->localSettings();
        s.UserName = QStringLiteral("admin");
        s.ServerIP = QStringLiteral("127.0.0.1");
        s.ServerPort = QStringLiteral("9000");
        CGlobalRegistry::registerObject(QStringLiteral("DisplayBox"), &m_grid);
    }
    void cleanupTestCase()
    {
        CMatrixSdkConnect::release();
        CClient::release();
    }
    void init()
    {
        CMatrixSdkConnect::release();
        for (const QString &name : QDir(m_dir.path()).entryList(QDir::Files))
            QFile::remove(m_dir.filePath(name));
    }

    // Each file with GB18030 names under the UTF-8 declaration, beside parts the program does
    // not know: its reader takes what it reads, and the program's next save keeps the rest.
    void namesRead_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("read");
        QTest::addColumn<QByteArrayList>("kept");

        const QByteArray otherLogin = "<monitor Page=\"1\" WndCount=\"1\" bProj=\"1\" ProjName=\"" + kManage + kJinxin
                                      + "\" User=\"" + kManage + "\" ServerIP=\"10.0.0.1\" ServerPort=\"9000\" />";
        QTest::newRow("preview.xml")
            << "preview.xml"
            << kDecl + "<preview>" + otherLogin
                   + "<monitor Page=\"1\" WndCount=\"9\" bProj=\"0\" ProjName=\"\" User=\"admin\" ServerIP=\"127.0.0.1\" "
                     "ServerPort=\"9000\" zoom=\"2\"><Note a=\"" + kQi + "\" /></monitor><Extra note=\"" + kJinxin + "\" /></preview>"
            << "9" << QByteArrayList{otherLogin, "<Extra note=\"" + kJinxin + "\" />", "zoom=\"2\"", "<Note a=\"" + kQi + "\" />"};

        const QByteArray otherKind = "<Device id=\"3\" ip=\"10.0.0.3\" title=\"" + kManage + "\" vender=\"7\" />";
        QTest::newRow("MatrixDeviceList.xml")
            << "MatrixDeviceList.xml"
            << kDecl + "<DeviceList><Device id=\"2\" ip=\"10.0.0.2\" title=\"" + kDecoderTwo + "\" user=\"" + kManage
                   + "\" password=\"p\" row=\"1\" column=\"1\" vender=\"1\" port=\"8088\" />" + otherKind + "</DeviceList>"
            << QString::fromUtf8("解码器二号 管理")
            << QByteArrayList{"title=\"" + kDecoderTwo + "\" user=\"" + kManage + "\"", otherKind};

        // A list in the code page of the systems that write it: GB18030 even where its bytes are
        // UTF-8 as well.
        QTest::newRow("MatrixDeviceList.xml, texts that are UTF-8 bytes too")
            << "MatrixDeviceList.xml"
            << kDecl.toLower() + "<DeviceList><Device id=\"2\" ip=\"10.0.0.2\" title=\"" + kPlatform + "\" user=\"" + kClerk
                   + "\" password=\"p\" row=\"1\" column=\"1\" vender=\"1\" port=\"8088\" /></DeviceList>"
            << QString::fromUtf8("站台 职员") << QByteArrayList{"title=\"" + kPlatform + "\" user=\"" + kClerk + "\"", "title=\"Found\""};

        // Texts given by character references are GB18030 as the list's texts are, whatever it
        // declares: kept as the same characters.
        QTest::newRow("MatrixDeviceList.xml, texts given by character references")
            << "MatrixDeviceList.xml"
            << kDecl + "<DeviceList><Device id=\"2\" ip=\"10.0.0.2\" title=\"&#31449;&#21488;\" user=\"&#x804C;&#x5458;\" "
                       "password=\"p\" row=\"1\" column=\"1\" vender=\"1\" port=\"8088\" /></DeviceList>"
            << QString::fromUtf8("站台 职员") << QByteArrayList{"title=\"" + kPlatform + "\" user=\"" + kClerk + "\""};

        QTest::newRow("camera layouts")
            << "layouts.xml"
            << kDecl + "<DECODERWND><LAYOUT id=\"1\" name=\"" + kJinxin + "\" times=\"2\"><Channel Channel=\"D1\" /></LAYOUT>"
                   "<GLOBAL index=\"2\" /></DECODERWND>"
            << QString::fromUtf8("金鑫 D1") << QByteArrayList{};

        QTest::newRow("camera layouts, a text not UTF-8")
            << "layouts.xml"
            << kDecl + "<DECODERWND><LAYOUT id=\"1\" name=\"" + kPlatform + "\" times=\"2\"><Channel Channel=\"" + kSouthGate
                   + "\" /></LAYOUT><GLOBAL index=\"2\" /></DECODERWND>"
            << QString::fromUtf8("站台 南门") << QByteArrayList{};

        QTest::newRow("icon table")
            << "delivery.xml" << kDecl + "<Icons><Icon name=\"" + kManage + "\" IconPath=\"icons/m.png\" /></Icons>"
            << "icons/m.png" << QByteArrayList{};

        QTest::newRow("icon table, declared GB18030")
            << "delivery.xml"
            << "<?xml version=\"1.0\" encoding=\"GB18030\" ?>\n<Icons><Icon name=\"" + QString::fromUtf8("管理").toUtf8()
                   + "\" IconPath=\"icons/m.png\" /><Icon name=\"" + kManage + "\" IconPath=\"icons/" + kPlatform
                   + ".png\" /></Icons>"
            << QString::fromUtf8("icons/站台.png") << QByteArrayList{};

        QTest::newRow("help topics")
            << "help.xml"
            << "<?xml version=\"1.0\" encoding=\"GB2312\" ?>\r\n<Help><English><T title=\"" + kQi + kManage
                   + "\" content=\"x\" /></English></Help>\r\n"
            << QString::fromUtf8("琪管理") << QByteArrayList{};

        // The login's tour plans saved by hand in GB18030: read as text, and the run state written
        // at a tour's start or stop keeps what it does not write as it stands (in UTF-8, as the file
        // is written).
        const QByteArray early = "\xd4\xe7\xb0\xe0"; // 早班
        QTest::newRow("tour plan file")
            << "admin@127.0.0.1_9000.json"
            << "[{\"name\":\"" + early + "\",\"time\":[{\"begin\":\"08:00\",\"end\":\"09:00\",\"note\":\"" + kManage
                   + "\"}]},{\"state\":1,\"by\":\"" + kQi + "\"}]"
            << QString::fromUtf8("早班")
            << QByteArrayList{QString::fromUtf8("\"name\":\"早班\"").toUtf8(), QString::fromUtf8("\"note\":\"管理\"").toUtf8(),
                              QString::fromUtf8("\"by\":\"琪\"").toUtf8(), "\"state\":3"};

        // Lines another writer put in that are no keys stay through the save of the local settings.
        QTest::newRow("Config.ini")
            << "Config.ini"
            << QByteArray("# written by the installer\r\n[LocalSet_Info]\r\nRecordSize=600\r\nnot a key\r\n"
                          "[Extra]\r\n# kept\r\nNote=1\r\n")
            << "600" << QByteArrayList{"# written by the installer\r\n", "RecordSize=600\r\nnot a key\r\n", "[Extra]\r\n# kept\r\nNote=1\r\n"};
    }

    void namesRead()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, text);
        QFETCH(QByteArrayList, kept);
        const QString path = m_dir.filePath(file);
        QVERIFY(writeBytes(path, text));
        QTEST(readWithProgram(file), "read");
        saveUnasked(file);
        const QByteArray after = readBytes(path);
        for (const QByteArray &part : kept)
            QVERIFY2(after.contains(part), (part + " not kept in\n" + after).constData());
        QVERIFY(!QFile::exists(path + ".unread"));
    }

    // This login's layout as an older version wrote it under a Chinese code page: the user and
    // the running plan in GB18030. It is this login's (read, then replaced by its save), not
    // another login's kept beside a second layout of the same login; a layout this program wrote
    // for the login later, in its own bytes, comes first.
    void ownLayoutInGb18030_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QByteArray>("layouts");
        QTest::addColumn<QString>("read");
        QTest::addColumn<int>("layoutsAfter");
        for (const QString &user : {QString::fromUtf8("管理"), QString::fromUtf8("职员")}) {
            const QByteArray gb = QTextCodec::codecForName("GB18030")->fromUnicode(user);
            const QByteArray older = "<monitor Page=\"1\" WndCount=\"9\" bProj=\"0\" ProjName=\"" + kJinxin + "\" User=\"" + gb
                                     + "\" ServerIP=\"127.0.0.1\" ServerPort=\"9000\" />";
            const QByteArray own = "<monitor Page=\"1\" WndCount=\"6\" bProj=\"0\" ProjName=\"\" User=\"" + user.toLocal8Bit()
                                   + "\" ServerIP=\"127.0.0.1\" ServerPort=\"9000\" />";
            const QByteArray tag = " (" + user.toUtf8() + ")";
            QTest::newRow("older version's only" + tag) << user << older << "9" << 1;
            QTest::newRow("beside this program's own" + tag) << user << older + own << "6" << 2;
        }
        // An older layout whose bytes are all UTF-8 as well: its user is still this login.
        const QByteArray older = "<monitor Page=\"1\" WndCount=\"9\" bProj=\"0\" ProjName=\"\" User=\"" + kClerk
                                 + "\" ServerIP=\"127.0.0.1\" ServerPort=\"9000\" />";
        QTest::newRow("older version's only, nothing else in GB18030") << QString::fromUtf8("职员") << older << "9" << 1;
    }
    void ownLayoutInGb18030()
    {
        QFETCH(QString, user);
        QFETCH(QByteArray, layouts);
        QFETCH(int, layoutsAfter);
        LocalSettings &s = CClient::instance()->localSettings();
        const auto restoreUser = qScopeGuard([&s] { s.UserName = QStringLiteral("admin"); });
        s.UserName = user;
        const QString path = m_dir.filePath(QStringLiteral("preview.xml"));
        QVERIFY(writeBytes(path, kDecl + "<preview>" + layouts + "</preview>"));
        QTEST(readWithProgram(QStringLiteral("preview.xml")), "read");
        m_grid.pages = {16};
        QVERIFY(LiveLayoutFile::save(path));
        const QByteArray after = readBytes(path);
        QCOMPARE(after.count("<monitor "), layoutsAfter);
        QVERIFY2(after.contains("WndCount=\"16\"") && after.contains("User=\"" + user.toLocal8Bit() + "\""), after.constData());
    }

    // Settings files another program wrote in GB18030 are GB18030 throughout, also where a
    // value's bytes are UTF-8 as well (职员 beside 南门): each through the program's reader.
    void settingsInGb18030_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("read");
        const QByteArray folder = QFile::encodeName(m_dir.path());
        QTest::newRow("Config.ini, the last login")
            << "Config.ini"
            << "[Login_Info]\r\nUserName=" + kClerk + "\r\nServerIP=10.0.0.1\r\nServerPort=9000\r\n[LocalSet_Info]\r\nRecordPath="
                   + folder + "/" + kSouthGate + "\r\n"
            << QString::fromUtf8("职员 10.0.0.1 %1/南门").arg(m_dir.path());
        QTest::newRow("UserConfig.ini")
            << "UserConfig.ini"
            << "[Login_Count]\r\nCount=2\r\n[Login_Info1]\r\nUserName=" + kClerk
                   + "\r\nServerIP=10.0.0.1\r\nServerPort=9000\r\n[Login_Info2]\r\nUserName=" + kSouthGate
                   + "\r\nServerIP=10.0.0.2\r\nServerPort=9000\r\n"
            << QString::fromUtf8("职员 南门");
        QTest::newRow("sound.ini")
            << "sound.ini"
            << "[MOTION_DETECT]\r\nPath=" + folder + "/" + kSouthGate + "/" + kClerk + ".wav\r\n"
            << QString::fromUtf8("%1/南门/职员.wav").arg(m_dir.path());
    }
    void settingsInGb18030()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, text);
        QVERIFY(writeBytes(m_dir.filePath(file), text));
        QTEST(readWithProgram(file), "read");
        // Again, after whatever the reader wrote into the file.
        QTEST(readWithProgram(file), "read");
    }

    // A file that cannot be read is not replaced by a save the operator did not make: it goes
    // aside, beside a copy set aside earlier with other bytes, and the save is made.
    void unreadableKeptAside_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("preview.xml, cut short") << "preview.xml" << QByteArray("<preview><monitor Page=\"1\"");
        QTest::newRow("preview.xml, another root") << "preview.xml" << QByteArray("<layouts><monitor /></layouts>");
        QTest::newRow("MatrixDeviceList.xml, cut short") << "MatrixDeviceList.xml" << QByteArray("<DeviceList><Device id=\"1\"");
    }

    void unreadableKeptAside()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, text);
        const QString path = m_dir.filePath(file);
        QVERIFY(writeBytes(path, text));
        QVERIFY(writeBytes(path + ".unread", "set aside before"));
        readWithProgram(file);
        saveUnasked(file);
        QCOMPARE(readBytes(path + ".unread"), QByteArray("set aside before"));
        QCOMPARE(readBytes(path + ".unread.2"), text);
        QVERIFY(readBytes(path) != text);
    }

private:
    // What the program's reader of the file takes from it.
    QString readWithProgram(const QString &file)
    {
        const QString path = m_dir.filePath(file);
        if (file == QLatin1String("preview.xml")) {
            m_grid.pages = {4};
            LiveLayoutFile::restore(path, false);
            return QString::number(m_grid.pages.value(0));
        }
        if (file == QLatin1String("MatrixDeviceList.xml")) {
            CMatrixSdkConnect *registry = CMatrixSdkConnect::instance();
            registry->LoadDeviceList();
            const CMatrixDevice *d = registry->GetDevice(QStringLiteral("2"));
            return d ? d->GetTitle() + QLatin1Char(' ') + d->GetUser() : QString();
        }
        if (file == QLatin1String("layouts.xml")) {
            CXmlCameraLayoutManager layouts;
            if (layouts.Load(QFile::encodeName(path).constData()) != 0 || !layouts.FindById(1))
                return QString();
            return layouts.FindById(1)->name + QLatin1Char(' ') + layouts.FindById(1)->channels.join(QLatin1Char(','));
        }
        if (file == QLatin1String("delivery.xml")) {
            CGlobalRegistry::instance()->loadIconTable(m_dir.path());
            return CGlobalRegistry::instance()->iconPath(QString::fromUtf8("管理"));
        }
        if (file == QLatin1String("help.xml")) {
            CHelpBox box;
            QStringList titles;
            if (const QListWidget *list = box.findChild<QListWidget *>())
                for (int i = 0; i < list->count(); ++i)
                    titles << list->item(i)->text();
            return titles.join(QLatin1Char(','));
        }
        if (file.endsWith(QLatin1String(".json"))) {
            const CTourPlanMonitor monitor;
            return monitor.planNames().join(QLatin1Char(','));
        }
        if (file == QLatin1String("Config.ini")) {
            m_local = LocalSettings();
            m_local.load(m_dir.path(), LocalSettingsSdk{});
            const SavedLogin last = SavedLogins(m_dir.path()).configLogin();
            if (!last.userName.isEmpty())
                return last.userName + QLatin1Char(' ') + last.serverIP + QLatin1Char(' ') + m_local.RecordPath;
            return QString::number(m_local.RecordSize);
        }
        if (file == QLatin1String("UserConfig.ini")) {
            const SavedLogins logins(m_dir.path());
            return logins.readEntry(1).userName + QLatin1Char(' ') + logins.readEntry(2).userName;
        }
        if (file == QLatin1String("sound.ini"))
            return LocalSettings::initAlarmSounds(m_dir.path()).value(3);
        return QStringLiteral("<no reader>");
    }

    // The save the program makes without the operator: at quit or server loss, after a LAN
    // search found a matrix; the tour plans' run state at a tour's start or stop; the local
    // settings' save, which writes keys the operator did not touch.
    void saveUnasked(const QString &file)
    {
        if (file == QLatin1String("preview.xml"))
            QVERIFY(LiveLayoutFile::save(m_dir.filePath(file)));
        else if (file == QLatin1String("MatrixDeviceList.xml"))
            QVERIFY(CMatrixSdkConnect::instance()->AddDevice("9", "Found", "10.0.0.9", "u", "p", 1, 1, 1, 8088));
        else if (file.endsWith(QLatin1String(".json")))
            CTourPlanMonitor().saveState(3);
        else if (file == QLatin1String("Config.ini"))
            QCOMPARE(m_local.save(m_dir.path(), LocalSettingsSdk{}), 0);
    }

    QTemporaryDir m_dir;
    LayoutGrid m_grid;
    LocalSettings m_local;
};

QTEST_MAIN(TestLocalFiles)
#include "tst_localfiles.moc"
