// A full disk: each of the program's writers, with a previous file in place, finds that its
// bytes did not all reach the disk, tells the operator, leaves the previous file byte for byte
// and no file beside it; with room again the same write succeeds. The disk fills through a
// limit on the size of the files the child process writes (RLIMIT_FSIZE, SIGXFSZ ignored:
// writes past it fail with EFBIG), set to the previous file's size around each write: a copy of
// the previous file still fits, the longer new file does not.
#include <QtTest>
#include <QCheckBox>
#include <QLineEdit>

#include <csignal>
#include <sys/resource.h>

#include <tinyxml.h>

#include "cbridge.h"
#include "cclient.h"
#include "cdevicemanager.h"
#include "cdeccofingpanel.h"
#include "cinisettings.h"
#include "cinitlanguage.h"
#include "clocalconfigpanel.h"
#include "clogindlg.h"
#include "cmainwindow.h"
#include "cmatrixsdkconnect.h"
#include "corsett.h"
#include "corsett_control.h"
#include "ctourplangroup.h"
#include "ctvwalltreeview.h"
#include "fancymessagebox.h"
#include "localsettings.h"
#include "modalseam.h"
#include "savedfile.h"
#include "tablemodel.h"
#include "cglobalregistry.h"
#include "cplaywndinfo.h"

#include "helper_childfolder.h"
#include "videoprobe.h"

namespace {

const char kDiskChildFlag[] = "--full-disk-child";
const char kDiskFolderVariable[] = "CLIENT_FULL_DISK_FOLDER";

// The settings with a saved login, the serial alarm output and a key no page shows.
const QByteArray kSeededConfig = "[Login_Info]\r\nServerIP=127.0.0.1\r\nServerPort=9000\r\nUserName=admin\r\n"
                                 "Password=5A3C91E0B2\r\nCheck=true\r\nWebPort=8090\r\n"
                                 "[LocalSet_Info]\r\nComEnable=true\r\nCom=ttyS1\r\nStartCode=AA\r\nEndCode=BB\r\n"
                                 "MatrixMultiScheme=true\r\n";

QString diskFile(const QString &name)
{
    return qEnvironmentVariable(kDiskFolderVariable) + QLatin1Char('/') + name;
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Files this process writes may grow to `bytes` and no further.
bool limitFileSize(rlim_t bytes)
{
    struct rlimit limit;
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return false;
    limit.rlim_cur = bytes;
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

bool liftFileSizeLimit()
{
    struct rlimit limit;
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return false;
    limit.rlim_cur = limit.rlim_max;
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

// What the operator was told since start(): boxes, the fading line, notices of writes nobody
// asked for.
class Told
{
public:
    void start()
    {
        ModalSeam::clearRequests();
        FancyMessageBox::instance()->setText(QString());
        m_noticesBefore = WriteFailures::announced().size();
    }
    QString text() const
    {
        QStringList all = childfolder::boxTexts();
        all << FancyMessageBox::instance()->text() << WriteFailures::announced().mid(m_noticesBefore);
        return all.join(QLatin1Char('\n'));
    }

private:
    int m_noticesBefore = 0;
};

// One writer of the program: the file it replaces, the file as it was, the write as the operator
// asks for it, and the words that tell its failure.
struct DiskWriter
{
    const char *tag;
    QString file;
    QByteArray previous;
    std::function<void()> write;
    QString failureText;
};

QList<DiskWriter> diskWriters()
{
    const auto failure = [](const QString &file) { return SavedFile::failureText(diskFile(file)); };
    QList<DiskWriter> rows;
    rows.append({"Config.ini through Local Settings' Apply", "Config.ini", kSeededConfig,
                 [] {
                     CLocalConfigPanel page;
                     page.findChild<QCheckBox *>("m_ckbDisplayChannelInfo")->setChecked(true);
                     page.applySettings();
                 },
                 QStringLiteral("Tip.Save failed!")});
    rows.append({"UserConfig.ini through a login with the password saved", "UserConfig.ini",
                 "[General]\r\nLogin_Count=0\r\n",
                 [] {
                     CLoginDlg dlg;
                     dlg.findChild<QCheckBox *>("saveCB")->setChecked(true);
                     dlg.findChild<QLineEdit *>("servaddrLE")->setText("127.0.0.1");
                     dlg.findChild<QLineEdit *>("portLE")->setText("9000");
                     dlg.login("127.0.0.1", "9000", "admin", "admin123");
                 },
                 failure("UserConfig.ini")});
    // Config.ini fails too: each file is named.
    rows.append({"UserConfig.ini through the map page's web port", "UserConfig.ini",
                 "[Login_Count]\r\nCount=1\r\n[Login_Info0]\r\nServerIP=127.0.0.1\r\n",
                 [] {
                     static int port = 8090;
                     CBridge().setWebPort(QString::number(++port));
                 },
                 failure("UserConfig.ini")});
    rows.append({"sound.ini through the alarm settings' upload", "sound.ini",
                 "[VIDEO_LOST]\r\nPath=lost.wav\r\n",
                 [] { CClient::instance()->uploadAlarmConfig(P_CLIENT_DOC_ALARM_GLOBAL, false); },
                 failure("sound.ini")});
    rows.append({"MatrixDeviceList.xml through a matrix found on the LAN", "MatrixDeviceList.xml",
                 "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<DeviceList />\n",
                 [] {
                     static int found = 0;
                     CTVWallTreeView view(nullptr);
                     view.onQvMatrixSearched(QStringLiteral("127.0.3.%1").arg(++found), 1);
                 },
                 failure("MatrixDeviceList.xml")});
    rows.append({"MatrixScheme.xml through a scheme", "MatrixScheme.xml",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<Schemes />\n",
                 [] {
                     TiXmlDocument doc;
                     doc.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
                     auto *root = new TiXmlElement("Schemes");
                     doc.LinkEndChild(root);
                     for (int id = 1; id <= 3; ++id) {
                         auto *scheme = new TiXmlElement("Scheme");
                         scheme->SetAttribute("ID", id);
                         root->LinkEndChild(scheme);
                     }
                     CDecCofingPanel::writeSchemeFile(doc, CDecCofingPanel::schemeFilePath());
                 },
                 failure("MatrixScheme.xml")});
    rows.append({"a tour plan file through Save", "admin@127.0.0.1_9000.json",
                 "[{\"name\": \"Task 1\", \"time\": []}, {\"state\": 0}]\n",
                 [] {
                     CTourPlanGroup group;
                     group.monitor()->addPlanTime("Task 1", "08:00", "09:00", TourTime::Added);
                     group.saveAll();
                 },
                 QStringLiteral("Tip.Save failed!")});
    rows.append({"preview.xml at quit", "preview.xml",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<preview />\n",
                 [] {
                     CMainWindow w;
                     w.SavePreview(false);
                 },
                 failure("preview.xml")});
    return rows;
}

// The files below the picture and record folders, with their bytes.
QMap<QString, QByteArray> mediaFiles(const QString &folder)
{
    QMap<QString, QByteArray> files = childfolder::snapshot(folder);
    for (auto it = files.begin(); it != files.end();) {
        if (it.key().startsWith(QLatin1String("Pictures/")) || it.key().startsWith(QLatin1String("Records/")))
            ++it;
        else
            it = files.erase(it);
    }
    return files;
}

// A folder of the disk as the operator's words name it, up to its files' names.
QString folderWords(const char *subFolder)
{
    return QDir::toNativeSeparators(QFileInfo(diskFile(QLatin1String(subFolder))).absoluteFilePath()) + QLatin1Char('/');
}

// The operator's words for a file of that folder that was not written.
QString notSavedIn(const char *subFolder)
{
    return QStringLiteral("Tip.File not saved: ") + folderWords(subFolder);
}

const CorsettControl::StreamInfo *streamOf(const QList<CorsettControl::StreamInfo> &streams, void *hWnd)
{
    for (const CorsettControl::StreamInfo &s : streams)
        if (s.window == quintptr(hWnd))
            return &s;
    return nullptr;
}

int framesOf(void *hWnd)
{
    const QList<CorsettControl::StreamInfo> streams = CorsettControl::streams();
    const CorsettControl::StreamInfo *s = streamOf(streams, hWnd);
    return s ? s->framesDelivered : -1;
}

// A snapshot, a recording or a download of the live window, as the operator starts it, with the
// disk full from `fullFrom` on; it returns when the program has told what it will tell.
struct MediaWrite
{
    const char *tag;
    std::function<void(void *hWnd)> write;
    QString words; // what the operator reads, up to the file's name
    bool keepsWhatFitted = false; // a recording keeps its pictures written whole; the others leave no file
};

// Where the disk filled up in the last row that let a file grow, in bytes.
qint64 fullAt = 0;

} // namespace

QList<MediaWrite> mediaWrites()
{
    QList<MediaWrite> rows;
    rows.append({"snapshot", [](void *h) {
                     QVERIFY(limitFileSize(0));
                     CClient::instance()->onCapture(h);
                     QTRY_VERIFY_WITH_TIMEOUT(!childfolder::boxTexts().isEmpty(), 60000);
                 },
                 QStringLiteral("Tip.Capture faild!\n") + notSavedIn("Pictures")});
    rows.append({"recording that cannot begin", [](void *h) {
                     QVERIFY(limitFileSize(0));
                     CClient::instance()->onStartLocalRecord(h);
                 },
                 QStringLiteral("Tip.Recording not started: ") + folderWords("Records")});
    rows.append({"recording that runs out of room", [](void *h) {
                     CClient *client = CClient::instance();
                     client->onStartLocalRecord(h);
                     const CPlayWndInfo *info = CGlobalRegistry::instance()->getPlayWndInfo(h);
                     QVERIFY(info->m_bRecording);
                     const int from = framesOf(h);
                     QTRY_VERIFY_WITH_TIMEOUT(framesOf(h) >= from + 2, 60000);
                     // Room for part of the next picture, not for all of it.
                     fullAt = QFileInfo(info->m_strRecordFile).size() + 1000;
                     QVERIFY(limitFileSize(rlim_t(fullAt)));
                     // The recording ends by itself and the operator is told at once: no stop.
                     QTRY_VERIFY_WITH_TIMEOUT(!childfolder::boxTexts().isEmpty(), 60000);
                     QVERIFY(!info->m_bRecording);
                 },
                 QStringLiteral("Tip.Recording ended, disk full: ") + folderWords("Records"), true});
    const auto download = [](const char *channel, int recordType) {
        return [channel, recordType](void *) {
            CClient *client = CClient::instance();
            QVERIFY(limitFileSize(0));
            QPair<QDateTime, QDateTime> range(QDateTime::currentDateTime().addSecs(-20), QDateTime::currentDateTime());
            const int rows = client->downloadModel()->rowCount();
            client->addDownloadTask(QString::fromLatin1(channel), range, 0, recordType, nullptr, QString());
            TableModel *table = client->downloadModel();
            QTRY_COMPARE_WITH_TIMEOUT(table->index(rows, 2).data().toInt(), -1, 60000); // "Download failed"
            QTRY_VERIFY_WITH_TIMEOUT(!client->isDownloading(), 60000);
        };
    };
    rows.append({"video download", download("D1001C02", 0), notSavedIn("Records")});
    rows.append({"picture download", download("D1001C03", 18), notSavedIn("Pictures")});
    return rows;
}

// Runs in the child, whose file size limit the rows set and lift.
class FullDiskChild : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        ::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails instead of ending the process
        qRegisterMetaType<void *>("void*");
        ModalSeam::setAnswerer([](const ModalRequest &r) {
            return r.kind == ModalRequest::Dialog ? int(QDialog::Accepted) : int(QMessageBox::Ok);
        });
        const QString folder = qEnvironmentVariable(kDiskFolderVariable);
        QVERIFY(!folder.isEmpty());
        CInitLanguage::instance()->init(folder);
        qputenv("CORSETT_DEMO_DIR", clienttest::sourceDir("/resources/app/demo-server").toLocal8Bit());
        CorsettControl::setDemoDir(QString());
        CorsettControl::reset();
        CorsettControl::setScheduleEnabled(false);
        CClient::instance()->init();
        CMatrixSdkConnect::instance();
    }
    void cleanupTestCase()
    {
        CMatrixSdkConnect::release();
        CClient::release();
        ModalSeam::setAnswerer(nullptr);
    }

    void writerOnFullDisk_data()
    {
        QTest::addColumn<int>("row");
        const QList<DiskWriter> rows = diskWriters();
        for (int i = 0; i < rows.size(); ++i)
            QTest::newRow(rows.at(i).tag) << i;
    }
    void writerOnFullDisk()
    {
        QFETCH(int, row);
        const DiskWriter w = diskWriters().at(row);
        const QString folder = qEnvironmentVariable(kDiskFolderVariable);
        const QString path = diskFile(w.file);
        const QString tempConfig = LocalSettings::tempConfigPath(folder);
        childfolder::put(diskFile("Config.ini"), kSeededConfig);
        QFile::remove(tempConfig);
        childfolder::put(path, w.previous);
        const QMap<QString, QByteArray> before = childfolder::snapshot(folder);

        // Room for the previous file's bytes, not for a longer file.
        Told told;
        told.start();
        QVERIFY(limitFileSize(rlim_t(w.previous.size())));
        w.write();
        QVERIFY(liftFileSizeLimit());
        QVERIFY2(told.text().contains(w.failureText), qPrintable(told.text()));

        QMap<QString, QByteArray> after = childfolder::snapshot(folder);
        if (w.file == QLatin1String("Config.ini")) {
            // Apply keeps the backup of the previous settings while the new ones are not on disk.
            QCOMPARE(after.take("tempConfig"), w.previous);
            CIniSettings ini(path);
            QCOMPARE(ini.value("Login_Info/ServerIP").toString(), QStringLiteral("127.0.0.1"));
            QCOMPARE(ini.value("Login_Info/Password").toString(), QStringLiteral("5A3C91E0B2"));
        }
        QCOMPARE(after.keys(), before.keys()); // no file left beside the previous one
        QCOMPARE(after, before);

        // With room the same write succeeds, and it is a write the limit stopped.
        told.start();
        w.write();
        QVERIFY2(!told.text().contains(w.failureText), qPrintable(told.text()));
        const QByteArray written = fileBytes(path);
        QVERIFY2(written.size() > w.previous.size(), written.constData());
        QCOMPARE(childfolder::snapshot(folder).keys(), before.keys());
        if (w.file == QLatin1String("Config.ini")) {
            CIniSettings ini(path);
            QCOMPARE(ini.value("Login_Info/Password").toString(), QStringLiteral("5A3C91E0B2"));
            QCOMPARE(ini.value("LocalSet_Info/DisplayChannelInfo").toBool(), true);
            QVERIFY(!QFile::exists(tempConfig));
        }
    }

    // Snapshots, recordings and downloads are written by the SDK: on a full disk each says so in
    // words that name its file; a recording keeps the pictures that fitted, whole, and the
    // others leave no file behind.
    void mediaOnFullDisk_data()
    {
        QTest::addColumn<int>("row");
        for (int i = 0; i < mediaWrites().size(); ++i)
            QTest::newRow(mediaWrites().at(i).tag) << i;
    }
    void mediaOnFullDisk()
    {
        QFETCH(int, row);
        const MediaWrite w = mediaWrites().at(row);
        CClient *client = CClient::instance();
        if (!CorsettControl::loggedIn())
            QVERIFY(client->login("127.0.0.1", "9000", "admin", "admin123") >= 0);
        if (!CDeviceManager::getChannel("D1001C01")) {
            client->m_serverVersion = "20190520";
            client->updateDeviceInfo();
        }
        CorsettControl::setDownloadPace(20, 25);
        QWidget wnd;
        wnd.resize(160, 120);
        void *h = reinterpret_cast<void *>(wnd.winId());
        client->onOpenVideo(h, "D1001C01", 1, 1);
        QTRY_VERIFY_WITH_TIMEOUT(framesOf(h) > 0, 60000);

        const QString folder = qEnvironmentVariable(kDiskFolderVariable);
        const QMap<QString, QByteArray> before = mediaFiles(folder);
        Told told;
        told.start();
        w.write(h);
        QVERIFY(liftFileSizeLimit());
        QVERIFY2(told.text().contains(w.words), qPrintable(told.text()));
        QMap<QString, QByteArray> after = mediaFiles(folder);
        if (w.keepsWhatFitted) {
            // One file more: the pictures before the one that did not fit, whole, and it plays.
            QStringList added = after.keys();
            for (const QString &name : before.keys())
                added.removeOne(name);
            QCOMPARE(added.size(), 1);
            const QString kept = folder + QLatin1Char('/') + added.first();
            QVERIFY2(told.text().contains(QDir::toNativeSeparators(QFileInfo(kept).absoluteFilePath())),
                     qPrintable(told.text()));
            const qint64 size = after.take(added.first()).size();
            QVERIFY2(size > 0 && size != fullAt, qPrintable(QString::number(size)));
            const VideoProbe probe = probeVideo(kept);
            QCOMPARE(probe.codec, QString("h264"));
            QVERIFY(probe.packets >= 2);
            QCOMPARE(probe.decodedFrames, probe.packets);
        }
        QCOMPARE(after, before);
        QVERIFY(!CGlobalRegistry::instance()->getPlayWndInfo(h)->m_bRecording);
        client->onCloseVideo(h);
    }
};

class TestFullDisk : public QObject
{
    Q_OBJECT
private slots:
    void everyWriterKeepsThePreviousFile()
    {
        QTemporaryDir base;
        QVERIFY(base.isValid());
        const QString folder = base.filePath("app folder");
        childfolder::seedAppFolder(folder);
        QProcessEnvironment env;
        env.insert(kDiskFolderVariable, folder);
        const childfolder::ChildRun child = childfolder::runChild(kDiskChildFlag, base.filePath("home"), env);
        QVERIFY2(child.finished, "the child did not end in time: its output is above");
        QVERIFY2(child.passed, "the child failed: its output and its failing rows stand whole above");
    }
};

static int fullDiskMain(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], kDiskChildFlag) == 0) {
        QApplication app(argc, argv);
        FullDiskChild t;
        return QTest::qExec(&t, QStringList{QString::fromLocal8Bit(argv[0])});
    }
    QApplication app(argc, argv);
    TestFullDisk t;
    return QTest::qExec(&t, argc, argv);
}
CLIENT_TEST_REGISTER(fullDiskMain)

#include "tst_fulldisk.moc"
