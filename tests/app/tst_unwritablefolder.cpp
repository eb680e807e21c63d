// An application folder its user cannot write: every file the program writes there tells the
// operator that it was not written (a box or a fading line in the screen that asked, a notice on
// the bar for writes nobody asked for), nothing says saved, and the folder is left as it was.
// The checks run in a child process over a folder made read-only for its owner; a child of root
// runs without the capabilities that write through permissions.
#include <QtTest>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>

#include <grp.h>
#include <unistd.h>

#include <tinyxml.h>

#include "cbridge.h"
#include "cclient.h"
#include "ccomsenddlg.h"
#include "cdeccofingpanel.h"
#include "cglobalregistry.h"
#include "chelpbox.h"
#include "cinitlanguage.h"
#include "clanguagedlg.h"
#include "clistwidgetuse.h"
#include "clocalconfigpanel.h"
#include "clogindlg.h"
#include "cmainwindow.h"
#include "cmatrixsdkconnect.h"
#include "cnoticebar.h"
#include "corsett.h"
#include "corsett_control.h"
#include "cplaywndinfo.h"
#include "crollingframe.h"
#include "ctourplangroup.h"
#include "ctvwalltreeview.h"
#include "fancymessagebox.h"
#include "modalseam.h"
#include "savedfile.h"

#include "helper_childfolder.h"

namespace {

const char kChildFlag[] = "--unwritable-child";
const char kFolderVariable[] = "CLIENT_UNWRITABLE_FOLDER";

// Permissions of the folder and everything below it: read for all, write as given.
void setTreeWritable(const QString &root, bool writable)
{
    const QFileDevice::Permissions read = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    const QFileDevice::Permissions exec = QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    const QFileDevice::Permissions write = writable ? QFileDevice::WriteOwner : QFileDevice::Permissions();
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile::setPermissions(path, read | write | (it.fileInfo().isDir() ? exec : QFileDevice::Permissions()));
    }
    QFile::setPermissions(root, read | exec | write);
}

QString folderFile(const char *name)
{
    return qEnvironmentVariable(kFolderVariable) + QLatin1Char('/') + QLatin1String(name);
}

QString failure(const char *name)
{
    return SavedFile::failureText(folderFile(name));
}

void *handleOf(QWidget *w)
{
    return reinterpret_cast<void *>(w->winId());
}

// The stand-in has sent every state of the window's stream up to "opened".
bool streamOpened(void *hWnd)
{
    for (const CorsettControl::StreamInfo &s : CorsettControl::streams())
        if (s.window == quintptr(hWnd))
            return s.handle != 0 && s.state == 0;
    return false;
}

} // namespace

// Runs in the child, which cannot write the folder. The slots run in order: the writes nobody
// asked for are collected on the way and looked for on the main window's notice bar at the end.
class UnwritableChild : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qRegisterMetaType<void *>("void*");
        ModalSeam::setAnswerer([](const ModalRequest &r) {
            return r.kind == ModalRequest::Dialog ? int(QDialog::Accepted) : int(QMessageBox::Ok);
        });
        const QString folder = qEnvironmentVariable(kFolderVariable);
        QVERIFY(!folder.isEmpty());
        QVERIFY2(!QFileInfo(folder).isWritable(), "the folder must not be writable here");
        CInitLanguage::instance()->init(folder);
        qputenv("CORSETT_DEMO_DIR", clienttest::sourceDir("/resources/app/demo-server").toLocal8Bit());
        CorsettControl::setDemoDir(QString());
        CorsettControl::reset();
        CorsettControl::setScheduleEnabled(false);
    }
    void init()
    {
        ModalSeam::clearRequests();
        FancyMessageBox::instance()->setText(QString());
    }
    void cleanupTestCase()
    {
        CMatrixSdkConnect::release();
        CClient::release();
        ModalSeam::setAnswerer(nullptr);
    }

    // The alarm sounds' default paths are written at start, asked by nobody.
    void startupSoundPaths()
    {
        CClient::instance()->init();
        QCOMPARE(WriteFailures::announced(), QStringList{failure("sound.ini")});
    }

    // A login succeeds; the saved login stays as the files hold it, and the dialog says so.
    void loginNotSaved()
    {
        CLoginDlg dlg;
        dlg.findChild<QCheckBox *>("saveCB")->setChecked(true);
        dlg.findChild<QLineEdit *>("servaddrLE")->setText("127.0.0.1");
        dlg.findChild<QLineEdit *>("portLE")->setText("9000");
        QVERIFY(dlg.login("127.0.0.1", "9000", "admin", "admin123") >= 0);
        QCOMPARE(childfolder::boxTexts(), QStringList{failure("UserConfig.ini") + '\n' + failure("Config.ini")});
    }

    void localSettingsApply()
    {
        CLocalConfigPanel page;
        page.findChild<QCheckBox *>("m_ckbAlarmVideo")->setChecked(true);
        page.applySettings();
        QCOMPARE(childfolder::boxTexts(), QStringList{"Tip.Save failed!"});
    }

    // A language chosen at the login window: no restart into a language that was not stored.
    void languageApply()
    {
        CLanguageDlg dlg;
        auto *languages = dlg.findChild<QComboBox *>();
        QVERIFY(languages && languages->count() == 2);
        languages->setCurrentIndex(1);
        QSignalSpy quit(qApp, &QCoreApplication::aboutToQuit);
        dlg.onApplyClicked();
        QCOMPARE(childfolder::boxTexts(), QStringList{"Tip.Save failed!"});
        CClient::instance()->localSettings().Language = QStringLiteral("English");
    }

    void helpBoxChoice()
    {
        CHelpBox box;
        box.show();
        auto *tick = box.findChild<QCheckBox *>();
        QVERIFY(tick);
        tick->click(); // only a changed tick is written
        box.close();
        QCOMPARE(childfolder::boxTexts(), QStringList{failure("Config.ini")});
    }

    void serialAlarmOutput()
    {
        CComSendDlg dlg;
        dlg.findChild<QLineEdit *>("lineEditStart")->setText("AA");
        dlg.findChild<QLineEdit *>("lineEditEnd")->setText("BB");
        dlg.findChild<QLineEdit *>("lineEditTimes")->setText("2");
        dlg.findChild<QLineEdit *>("lineEditInterval")->setText("1");
        dlg.on_btnSet_clicked();
        QCOMPARE(childfolder::boxTexts(), QStringList{failure("Config.ini")});
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
    }

    // The alarm sounds go with the upload of the alarm settings.
    // The sounds in use stay the defaults of the start, which the file could not take, at every
    // showing of the alarm page and after the upload.
    void alarmSoundsWithUpload()
    {
        const QString folder = qEnvironmentVariable(kFolderVariable);
        const QMap<int, QString> defaults = {{P_CLIENT_ALARM_VIDEO_LOST, folder + "/sound/lost.wav"},
                                             {P_CLIENT_ALARM_EXTERNAL, folder + "/sound/outAlarm.wav"},
                                             {P_CLIENT_ALARM_MOTION_DETECT, folder + "/sound/motion.wav"},
                                             {P_CLIENT_ALARM_VIDEO_SHELTER, folder + "/sound/cover.wav"},
                                             {P_CLIENT_ALARM_VIDEO_ANALYZE, folder + "/sound/analyze.wav"},
                                             {P_CLIENT_ALARM_HUMAN_DETECT, folder + "/sound/humanDetect.wav"}};
        QCOMPARE(CClient::instance()->alarmSounds(), defaults);
        for (int showing = 0; showing < 2; ++showing) {
            CClient::instance()->loadAlarmSoundPaths(); // as the page does at every showing
            CClient::instance()->loadAlarmConfigs(); // the server's copy read
            QCOMPARE(CClient::instance()->alarmSounds(), defaults);
        }
        CClient::instance()->uploadAlarmConfig(P_CLIENT_DOC_ALARM_GLOBAL, false);
        QCOMPARE(childfolder::boxTexts(), QStringList{failure("sound.ini")});
        CClient::instance()->loadAlarmSoundPaths();
        QCOMPARE(CClient::instance()->alarmSounds(), defaults);
    }

    // A device the TV wall's list file cannot hold is not added (a wall scheme could name its id,
    // which another device takes after a restart); the list is unchanged, so nothing is written
    // at exit.
    void deviceList()
    {
        CMatrixSdkConnect::instance();
        CTVWallTreeView view(nullptr);
        view.onQvMatrixSearched("127.0.0.1", 1);
        QVERIFY(!CMatrixSdkConnect::instance()->IsIpUsed("127.0.0.1"));
        QCOMPARE(FancyMessageBox::instance()->text(), failure("MatrixDeviceList.xml"));
        CMatrixSdkConnect::release();
        QVERIFY(!WriteFailures::announced().contains(failure("MatrixDeviceList.xml")));
    }

    void wallSchemeFile()
    {
        CDecCofingPanel::writeSchemeFile(TiXmlDocument(), CDecCofingPanel::schemeFilePath());
        QCOMPARE(childfolder::boxTexts(), QStringList{failure("MatrixScheme.xml")});
    }

    // The plans saved from the dialog say so; the run state written on a start or stop is a notice.
    void tourPlans()
    {
        CTourPlanGroup group;
        group.monitor()->addPlanTime("Task 1", "08:00", "09:00", TourTime::Added);
        group.saveAll();
        QCOMPARE(childfolder::boxTexts(), QStringList{"Tip.Save failed!"});
        // Not saved, so not switched by the scheduler either.
        const QList<TourPlan> plans = group.monitor()->plans();
        QVERIFY(!plans.isEmpty() && !plans.first().windows.isEmpty());
        QCOMPARE(int(plans.first().windows.first().state), int(TourTime::Added));
        group.saveState(3);
        QVERIFY(WriteFailures::announced().contains(failure("admin@127.0.0.1_9000.json")));
    }

    // The map page stores the server's web port by itself.
    void mapWebPort()
    {
        CBridge bridge;
        bridge.setWebPort("8090");
        QVERIFY(WriteFailures::announced().contains(failure("Config.ini")));
    }

    // Snapshots, recordings and downloads go to the picture and record folders of the folder.
    void snapshotRecordingDownload()
    {
        CClient *client = CClient::instance();
        client->m_serverVersion = "20190520";
        client->updateDeviceInfo();
        QWidget wnd;
        wnd.resize(160, 120);
        void *h = handleOf(&wnd);
        client->onOpenVideo(h, "D1001C01", 1, 1);
        QTRY_VERIFY_WITH_TIMEOUT(streamOpened(h), 120000);

        client->onCapture(h);
        QTRY_COMPARE_WITH_TIMEOUT(childfolder::boxTexts().size(), 1, 120000);
        // The warning names the picture that was not written.
        const QString pictures = QDir::toNativeSeparators(QFileInfo(folderFile("Pictures")).absoluteFilePath());
        QVERIFY2(childfolder::boxTexts().first().startsWith("Tip.Capture faild!\nTip.File not saved: " + pictures + "/"),
                 qPrintable(childfolder::boxTexts().first()));
        QVERIFY(childfolder::boxTexts().first().endsWith(".bmp"));

        ModalSeam::clearRequests();
        client->onStartLocalRecord(h);
        // The refused start names the folder it could not write.
        const QString recordFolder = QDir::toNativeSeparators(folderFile("Records"));
        QCOMPARE(childfolder::boxTexts(), QStringList{QString("Tip.Recording not started: %s").replace("%s", recordFolder)});
        QVERIFY(!CGlobalRegistry::instance()->getPlayWndInfo(h)->m_bRecording);
        client->onCloseVideoAll();

        QPair<QDateTime, QDateTime> range(QDateTime::currentDateTime().addSecs(-60), QDateTime::currentDateTime());
        client->addDownloadTask("D1001C01", range, 0, 0, nullptr, QString());
        client->processDownloadQueue();
        TableModel *rows = client->downloadModel();
        QCOMPARE(rows->rowCount(), 1);
        QCOMPARE(rows->index(0, 2).data().toInt(), -1); // "Download failed"
        client->processDownloadQueue(); // not tried again
        QCOMPARE(CorsettControl::calls("P_Client_DownloadByTime").size(), 1);
    }

    // The viewer copy of a snapshot of the query page goes into the picture folder.
    void pictureViewerCopy()
    {
        CListWidgetUse list;
        list.addPicture(QByteArray("GIF89a"), "a");
        list.enlargeImage(list.listView()->item(0));
        const QString copy = QStringLiteral("Pictures/") + QFileInfo(CListWidgetUse::viewerCopyPath("GIF89a")).fileName();
        QCOMPARE(childfolder::boxTexts(), QStringList{failure(copy.toUtf8().constData())});
    }

    // At quit the live layout is written, asked by nobody; the main window's notice bar shows
    // each write nobody asked for once.
    void noticeBar()
    {
        CMainWindow w;
        w.SavePreview(false);
        const QStringList unasked{failure("sound.ini"), failure("admin@127.0.0.1_9000.json"), failure("Config.ini"),
                                  failure("preview.xml")};
        QCOMPARE(WriteFailures::announced(), unasked);
        const QList<CNoticeBar *> bars = w.findChildren<CNoticeBar *>();
        QVERIFY(!bars.isEmpty());
        const QStringList lines = bars.first()->rollingFrame()->lines();
        for (const QString &text : unasked)
            QCOMPARE(lines.filter(text).size(), 1);
    }
};

class TestUnwritableFolder : public QObject
{
    Q_OBJECT
private slots:
    void everySavePathTellsTheOperator()
    {
        QTemporaryDir base;
        QVERIFY(base.isValid());
        const QString folder = base.filePath("app folder");
        const QString home = base.filePath("home");
        // The program's own files as a copied folder holds them after a first run as admin.
        childfolder::seedAppFolder(folder);
        const QMap<QString, QByteArray> before = childfolder::snapshot(folder);

        // Root writes through any permission: its child drops the capabilities that let it, and
        // stays root, so it still reaches the build wherever that was cloned.
        QStringList wrapper;
        if (::geteuid() == 0)
            wrapper = QStringList{"setpriv", "--bounding-set=-dac_override,-dac_read_search,-fowner", "--"};
        setTreeWritable(folder, false);

        QProcessEnvironment env;
        env.insert(kFolderVariable, folder);
        const childfolder::ChildRun child = childfolder::runChild(kChildFlag, home, env, wrapper);
        setTreeWritable(folder, true);
        QVERIFY2(child.finished, "the child did not end in time: its output is above");
        QVERIFY2(child.passed, "the child failed: its output and its failing rows stand whole above");
        QCOMPARE(childfolder::snapshot(folder), before);
    }
};

static int unwritableFolderMain(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], kChildFlag) == 0) {
        QApplication app(argc, argv);
        UnwritableChild t;
        return QTest::qExec(&t, QStringList{QString::fromLocal8Bit(argv[0])});
    }
    QApplication app(argc, argv);
    TestUnwritableFolder t;
    return QTest::qExec(&t, argc, argv);
}
CLIENT_TEST_REGISTER(unwritableFolderMain)

#include "tst_unwritablefolder.moc"
