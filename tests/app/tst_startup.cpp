// Start-up as a whole: each case runs the program's start-up in a child process whose
// executable sits in a temporary application folder laid out from the built one.
#include <QScopeGuard>
#include <QtTest>
#include <algorithm>
#include <cstdio>

#include "cbroadcastdlg.h"
#include "cclient.h"
#include "cconfigpagebase.h"
#include "cdisplaybox.h"
#include "cnode.h"
#include "filelock.h"
#include <QComboBox>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QToolButton>
#include "fancymessagebox.h"
#include "cinisettings.h"
#include "cinitlanguage.h"
#include "corsett_control.h"
#include "cmainwindow.h"
#include "launcher.h"
#include "modalseam.h"
#include "passwordcipher.h"
#include "startup.h"

// How long a child's start-up and exit may take on a loaded machine before the test gives up.
static constexpr int kStartLimitMs = 240000;

// A configuration page whose apply job, on the configuration worker, waits a while for the
// SDK's clean-up and says whether it came while the job ran.
class SlowApplyPage : public CConfigPageBase
{
public:
    using CConfigPageBase::CConfigPageBase;
    int setConfig() override
    {
        QDeadlineTimer deadline(2000);
        while (!CorsettControl::cleanedUp() && !deadline.hasExpired())
            QThread::msleep(10);
        std::printf("CONFIGJOB:%s\n", CorsettControl::cleanedUp() ? "cut" : "whole");
        std::fflush(stdout);
        return 1;
    }

protected:
    bool usesSharedBlocks() const override { return false; }
};

// The windows of the program in the order they come up, and where the notice stands.
class ShowWatch : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *w = qobject_cast<QWidget *>(watched);
        if (event->type() != QEvent::Show || !w || !w->isWindow() || w->windowType() == Qt::Popup
            || w->windowType() == Qt::ToolTip)
            return false;
        if (!qobject_cast<FancyMessageBox *>(w)) {
            std::printf("SHOWN:%s\n", w->metaObject()->className());
        } else {
            // Centred on its window; a notice wider than the screen keeps to the screen sideways.
            QString over = QStringLiteral("none");
            const QPoint centre = w->geometry().center();
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top != w && top->isVisible() && top->frameGeometry().center().y() == centre.y()
                    && top->frameGeometry().contains(centre))
                    over = QString::fromLatin1(top->metaObject()->className());
            std::printf("NOTICE:%s\nOVER:%s\n", qPrintable(static_cast<QLabel *>(w)->text()), qPrintable(over));
        }
        std::fflush(stdout);
        return false;
    }
};

static void watchShows()
{
    qApp->installEventFilter(new ShowWatch(qApp)); // goes with the application
}

// Runs the event loop until a notice is up, or a long while has gone by.
static void waitForNotice()
{
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        const QWidgetList windows = QApplication::topLevelWidgets();
        if (std::any_of(windows.cbegin(), windows.cend(),
                        [](QWidget *w) { return qobject_cast<FancyMessageBox *>(w) && w->isVisible(); }))
            return;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

// The live box's broadcast of a converted MP3 file, left running as the program is closed.
// The converted sound file the child's broadcast reads.
static QString g_broadcastFile;

static void broadcastConvertedFile(CMainWindow *w, platform::RecordingLauncher &launcher)
{
    CBroadcastDlg::setConverterProgram("sh");
    auto *box = w->findChild<CDisplayBox *>();
    box->broadcast(true);
    CBroadcastDlg *dlg = box->broadcastDlg();
    QStandardItemModel *tree = CClient::instance()->broadcastTreeModel();
    const QModelIndexList camera = tree->match(tree->index(0, 0), NodeIdRole, "D1004", 1,
                                               Qt::MatchExactly | Qt::MatchRecursive);
    if (camera.isEmpty())
        return;
    tree->itemFromIndex(camera.first())->setCheckState(Qt::Checked);
    dlg->typeBox()->setCurrentIndex(0);
    dlg->fileField()->setText(QDir::temp().filePath("announcement.mp3"));
    dlg->startButton()->click();
    if (launcher.requests().isEmpty())
        return;
    const QStringList args = launcher.requests().last().arguments;
    const QString out = args.at(args.size() - 2);
    QFile converted(out);
    if (!converted.open(QIODevice::WriteOnly) || converted.write(QByteArray(1600, 'S')) != 1600)
        return;
    converted.close();
    launcher.finishRunning(0);
    g_broadcastFile = out;
    std::printf("BROADCAST:%d:%s\n", dlg->isBroadcasting() ? 1 : 0, qPrintable(out));
    std::fflush(stdout);
}

static int runStartupChild(int argc, char **argv)
{
    const bool watchNotice = qEnvironmentVariableIsSet("CLIENT_TEST_NOTICE");
    if (watchNotice)
        qAddPreRoutine(watchShows);
    const int exitWith = qEnvironmentVariableIntValue("CLIENT_TEST_EXIT");
    const bool realRestart = qEnvironmentVariableIsSet("CLIENT_TEST_PUSH");
    if (realRestart && argc > 1 && QByteArray(argv[argc - 1]) == "-Auto") {
        // The copy started by the restart: leave a note for the test and stop.
        QFile note(QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath() + "/restarted.txt");
        note.open(QIODevice::WriteOnly);
        note.write(QByteArray(argv[argc - 1]));
        return 0;
    }
    static platform::RecordingLauncher launcher;
    if (!realRestart)
        platform::setLauncher(&launcher);
    launcher.setStartResult(qEnvironmentVariableIsEmpty("CLIENT_TEST_START_FAILS"));
    ModalSeam::setAnswerer([watchNotice](const ModalRequest &r) {
        if (r.kind == ModalRequest::Dialog) {
            std::printf("DIALOG:%s\n", qPrintable(r.objectName));
            std::fflush(stdout);
            if (watchNotice) { // the dialog comes up as its run would show it, until a notice is up
                for (QWidget *w : QApplication::topLevelWidgets()) {
                    if (w->objectName() == r.objectName) {
                        w->show();
                        waitForNotice();
                        w->hide();
                    }
                }
            }
            return 0; // cancelled
        }
        std::printf("BOX:%s\n", qPrintable(r.text));
        std::fflush(stdout);
        return int(QMessageBox::Ok);
    });
    const bool configJob = qEnvironmentVariableIsSet("CLIENT_TEST_CONFIG_JOB");
    const bool broadcast = qEnvironmentVariableIsSet("CLIENT_TEST_BROADCAST");
    // The program runs on until this file is there (another program starts meanwhile).
    const QString holdUntil = qEnvironmentVariable("CLIENT_TEST_HOLD");
    g_mainWindowShown = [exitWith, realRestart, configJob, watchNotice, broadcast, holdUntil](CMainWindow *w) {
        std::printf("MAINWINDOW:%d\n", w->isVisible() ? 1 : 0);
        if (watchNotice)
            waitForNotice();
        QWidget *emap = w->findChild<QWidget *>(QStringLiteral("CEMapDlg"));
        std::printf("EMAP:%d\n", emap && emap->isVisible() ? 1 : 0);
        std::printf("LANGUAGE:%s\n", CInitLanguage::instance()->currentLanguage().toUtf8().constData());
        std::fflush(stdout);
        if (configJob) // a job still running on the worker as the program ends
            (new SlowApplyPage(w))->apply();
        if (broadcast)
            broadcastConvertedFile(w, launcher);
        if (realRestart) { // the server says the user was modified: the run ends with 773
            CorsettControl::pushMessage(qEnvironmentVariableIntValue("CLIENT_TEST_PUSH"), 0, {}, 0, {});
        } else if (!holdUntil.isEmpty()) {
            auto *poll = new QTimer(qApp);
            QObject::connect(poll, &QTimer::timeout, [exitWith, holdUntil] {
                if (QFileInfo::exists(holdUntil))
                    QCoreApplication::exit(exitWith);
            });
            poll->start(50);
        } else {
            QTimer::singleShot(0, [exitWith] { QCoreApplication::exit(exitWith); });
        }
    };
    const int rc = runClient(argc, argv);
    // The program's windows are gone, its last clean-up at the exit is still to come.
    if (!g_broadcastFile.isEmpty())
        std::printf("SOUNDFILE AFTER THE WINDOWS:%d\n", QFileInfo::exists(g_broadcastFile) ? 1 : 0);
    for (const auto &r : launcher.requests())
        std::printf("START:%s\n", qPrintable(r.arguments.join(' ')));
    std::printf("RETURN:%d\n", rc);
    std::fflush(stdout); // a leak report at the exit would end the process before its own flush
    return 0;
}

class TestStartup : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_exe;
    QProcessEnvironment m_extraEnv; // added to the next child's environment

    void copyTree(const QString &from, const QString &to)
    {
        QDir().mkpath(to);
        const QDir src(from);
        for (const QFileInfo &fi : src.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (fi.isDir())
                copyTree(fi.filePath(), to + "/" + fi.fileName());
            else
                QFile::copy(fi.filePath(), to + "/" + fi.fileName());
        }
    }

    void writeLogin(bool autoLogin, const QString &password)
    {
        QFile::remove(m_dir.filePath("Config.ini"));
        QFile::copy(clienttest::appDir("/Config.ini"), m_dir.filePath("Config.ini"));
        QFile::setPermissions(m_dir.filePath("Config.ini"), QFile::ReadOwner | QFile::WriteOwner);
        CIniSettings ini(m_dir.filePath("Config.ini"));
        ini.setValue("Login_Info/ServerIP", "127.0.0.1");
        ini.setValue("Login_Info/ServerPort", "9000");
        ini.setValue("Login_Info/UserName", "admin");
        ini.setValue("Login_Info/Password", encryptPasswordText(password).toLatin1());
        ini.setValue("Login_Info/AutoLogin", autoLogin);
    }

    QByteArray run(int exitCode = 0, int pushMessage = 0, const QStringList &arguments = QStringList(),
                   bool startFails = false, bool configJob = false, bool watchNotice = false)
    {
        QProcess p;
        start(p, exitCode, pushMessage, arguments, startFails, configJob, watchNotice);
        if (!p.waitForFinished(kStartLimitMs))
            p.kill();
        return p.readAllStandardOutput();
    }

    void start(QProcess &p, int exitCode = 0, int pushMessage = 0, const QStringList &arguments = QStringList(),
               bool startFails = false, bool configJob = false, bool watchNotice = false)
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        if (watchNotice)
            e.insert("CLIENT_TEST_NOTICE", "1");
        if (configJob)
            e.insert("CLIENT_TEST_CONFIG_JOB", "1");
        if (startFails)
            e.insert("CLIENT_TEST_START_FAILS", "1");
        if (pushMessage)
            e.insert("CLIENT_TEST_PUSH", QString::number(pushMessage));
        e.insert("CLIENT_TEST_CHILD", "1");
        e.insert("CLIENT_TEST_EXIT", QString::number(exitCode));
        e.insert("TMPDIR", m_dir.path());
        e.insert("QT_QPA_PLATFORM", "offscreen");
        e.insert(m_extraEnv);
        m_extraEnv.clear();
        p.setProcessEnvironment(e);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(m_exe, arguments);
    }

    // What a running child has printed until a line that starts with prefix: that line.
    static QByteArray waitForLine(QProcess &p, QByteArray &out, const QByteArray &prefix)
    {
        QDeadlineTimer deadline(kStartLimitMs);
        for (;;) {
            const int at = out.indexOf(prefix);
            if (at >= 0 && out.indexOf('\n', at) > at)
                return out.mid(at, out.indexOf('\n', at) - at);
            if (deadline.hasExpired() || p.state() == QProcess::NotRunning)
                return QByteArray();
            p.waitForReadyRead(200);
            out += p.readAllStandardOutput();
        }
    }

    // Every file under the folder, by its path below it.
    static QStringList filesUnder(const QString &folder)
    {
        QStringList files;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(folder).relativeFilePath(it.next());
        files.sort();
        return files;
    }

private slots:
    void initTestCase()
    {
        m_dir.setAutoRemove(qEnvironmentVariableIsEmpty("KEEPDIR"));
        for (const char *d : {"Language", "skin", "demo-server"})
            copyTree(clienttest::appDir("/") + d, m_dir.filePath(d));
        QFile::copy(clienttest::appDir("/errors.ini"), m_dir.filePath("errors.ini"));
        m_exe = m_dir.filePath("startup-under-test");
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), m_exe));
        QFile::setPermissions(m_exe, QFile::ExeOwner | QFile::ReadOwner | QFile::WriteOwner);
    }

    void autoLoginShowsMainWindowWithoutDialog()
    {
        writeLogin(true, "admin123");
        const QByteArray out = run();
        QVERIFY2(out.contains("MAINWINDOW:1"), out.constData());
        QVERIFY(!out.contains("DIALOG:"));
        QVERIFY(!out.contains("START:"));
        QVERIFY2(out.contains("RETURN:0"), out.constData());
    }

    // No screen opens the picture e-map dialog; "-EMap" shows it beside the main window.
    void emapArgumentOpensTheMapDialog_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("shown");
        QTest::newRow("plain start") << QStringList() << false;
        QTest::newRow("-EMap") << QStringList{"-EMap"} << true;
    }

    void emapArgumentOpensTheMapDialog()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, shown);
        writeLogin(true, "admin123");
        const QByteArray out = run(0, 0, arguments);
        QVERIFY2(out.contains("MAINWINDOW:1"), out.constData());
        QVERIFY2(out.contains(shown ? "EMAP:1" : "EMAP:0"), out.constData());
        QVERIFY2(out.contains("RETURN:0"), out.constData());
    }

    void withoutAutoLoginTheDialogComesUp()
    {
        writeLogin(false, "admin123");
        const QByteArray out = run();
        QVERIFY2(out.contains("DIALOG:"), out.constData());
        QVERIFY(!out.contains("MAINWINDOW"));
        QVERIFY2(out.contains("RETURN:0"), out.constData());
    }

    void refusedAutoLoginFallsBackToTheDialog()
    {
        writeLogin(true, "wrong");
        const QByteArray out = run();
        QVERIFY2(out.contains("BOX:"), out.constData());
        QVERIFY(out.indexOf("BOX:") < out.indexOf("DIALOG:"));
        QVERIFY(!out.contains("MAINWINDOW"));
    }

    void exitCode773RestartsWithAuto()
    {
        writeLogin(true, "admin123");
        const QByteArray out = run(773);
        QVERIFY2(out.contains("MAINWINDOW:1"), out.constData());
        QVERIFY(out.contains("START:-Auto\n"));
        QVERIFY2(out.contains("RETURN:0"), out.constData());
    }

    // The new copy cannot be started: the operator is told, in the language of the run, before
    // the program ends.
    void failedRestartIsTold()
    {
        writeLogin(true, "admin123");
        const QByteArray out = run(773, 0, QStringList(), true);
        QVERIFY2(out.contains("START:-Auto\n"), out.constData());
        QVERIFY2(out.contains("BOX:The program could not be started again."), out.constData());
        QVERIFY2(out.indexOf("BOX:The program") < out.indexOf("RETURN:0"), out.constData());
    }

    void serverMessageRestartsForReal()
    {
        writeLogin(true, "admin123");
        QFile::remove(m_dir.filePath("restarted.txt"));
        const QByteArray out = run(0, 4);
        QVERIFY2(out.contains("MAINWINDOW:1"), out.constData());
        QVERIFY2(out.contains("BOX:"), out.constData());
        QVERIFY2(out.contains("RETURN:0"), out.constData());
        // The detached copy was started with the single argument "-Auto".
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(m_dir.filePath("restarted.txt")).size() > 0, kStartLimitMs);
        QFile note(m_dir.filePath("restarted.txt"));
        QVERIFY(note.open(QIODevice::ReadOnly));
        QCOMPARE(note.readAll(), QByteArray("-Auto"));
    }

    // Every way out of the program tears down quietly: Qt warns on the output when a timer is
    // started after the event loop has gone, as a widget left for the very end would.
    void exitIsQuiet_data()
    {
        QTest::addColumn<bool>("autoLogin");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("main window closed") << true << 0;
        QTest::newRow("restart") << true << 773;
        QTest::newRow("login cancelled") << false << 0;
    }
    void exitIsQuiet()
    {
        QFETCH(bool, autoLogin);
        QFETCH(int, exitCode);
        writeLogin(autoLogin, "admin123");
        const QByteArray out = run(exitCode);
        QVERIFY2(out.contains("RETURN:0"), out.constData());
        for (const char *warning : {"QBasicTimer", "Timers cannot", "QObject::killTimer", "QObject::startTimer"})
            QVERIFY2(!out.contains(warning), out.constData());
    }

    // A tour plan file with windows that overlap is read when the program starts and again when
    // the login starts the saved schedule: one notice for the start, and the windows stay in the
    // file as they were.
    void tourPlanNoticeOncePerStart()
    {
        writeLogin(true, "admin123");
        const QString planFile = m_dir.filePath("admin_127_0_0_1.json");
        QFile::remove(planFile);
        QFile file(planFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[{\"name\":\"Gate\",\"time\":[{\"begin\":\"08:00\",\"end\":\"09:00\"},"
                   "{\"begin\":\"08:30\",\"end\":\"09:30\"},{\"begin\":\"10:00\",\"end\":\"07:00\"}]},"
                   "{\"state\":3}]");
        file.close();
        const QByteArray out = run();
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray kept = file.readAll();
        file.close();
        QFile::remove(planFile);
        QFile::remove(m_dir.filePath("admin@127.0.0.1_9000.json")); // the state written at quit
        QVERIFY2(out.contains("MAINWINDOW:1"), out.constData());
        QVERIFY2(out.contains("RETURN:0"), out.constData());
        QCOMPARE(out.count("BOX:"), 1);
        QVERIFY2(kept.contains("08:30") && kept.contains("07:00"), kept.constData());
    }

    // A setting the program cannot use is told at start over the first window that comes up
    // (the login dialog, or the main window of an automatic login), after it, so that the window
    // does not stand over the notice's middle; two such settings are told in one notice.
    void unusableSettingToldOverTheFirstWindow_data()
    {
        QTest::addColumn<bool>("autoLogin");
        QTest::addColumn<QString>("window");
        QTest::newRow("login dialog") << false << "CLoginDlg";
        QTest::newRow("automatic login") << true << "CMainWindow";
    }
    void unusableSettingToldOverTheFirstWindow()
    {
        QFETCH(bool, autoLogin);
        QFETCH(QString, window);
        writeLogin(autoLogin, "admin123");
        {
            CIniSettings ini(m_dir.filePath("Config.ini"));
            ini.setValue("LocalSet_Info/RecordSize", "99999999999");
            ini.setValue("LocalSet_Info/VideoStorageFormat", "avi");
        }
        const QString out = QString::fromUtf8(run(0, 0, QStringList(), false, false, true));
        QVERIFY2(out.contains("RETURN:0"), qPrintable(out));
        const QStringList lines = out.split('\n');
        QStringList shown;
        for (const QString &line : lines)
            if (line.startsWith("SHOWN:") || line.startsWith("NOTICE:"))
                shown << line.section(':', 0, 0);
        QVERIFY2(shown.size() >= 2 && shown.first() == "SHOWN" && shown.count("NOTICE") == 1, qPrintable(out));
        QVERIFY2(out.contains("SHOWN:" + window), qPrintable(out));
        QVERIFY2(out.indexOf("SHOWN:" + window) < out.indexOf("NOTICE:"), qPrintable(out));
        QVERIFY2(out.contains("OVER:" + window + "\n"), qPrintable(out));
        const QString notice = lines.filter(QRegularExpression("^NOTICE:")).value(0);
        for (const char *value : {"LocalSet_Info/RecordSize=99999999999", "LocalSet_Info/VideoStorageFormat=avi"})
            QVERIFY2(notice.contains(value), qPrintable(notice));
    }

    // "Config.ini" lost in a crash and its backup "tempConfig" left: the start reads the
    // language and the password key from the restored file, and the saved login works with them.
    void restoredConfigReadFirst()
    {
        writeLogin(true, "admin123");
        const QByteArray key = "0123456789ABCDEF0123";
        {
            CIniSettings ini(m_dir.filePath("Config.ini"));
            ini.setValue("skin/Language", QString::fromUtf8("简体中文"));
            ini.setValue("Security/PasswordKey", QString::fromLatin1(key));
        }
        PasswordCipher::setKey(QByteArray::fromHex(key));
        {
            CIniSettings ini(m_dir.filePath("Config.ini"));
            ini.setValue("Login_Info/Password", encryptPasswordText("admin123").toLatin1());
        }
        PasswordCipher::setKey(QByteArray());
        QFile::remove(m_dir.filePath("tempConfig"));
        QVERIFY(QFile::rename(m_dir.filePath("Config.ini"), m_dir.filePath("tempConfig")));
        const QByteArray out = run();
        QFile::remove(m_dir.filePath("tempConfig"));
        QVERIFY2(out.contains("MAINWINDOW:1"), out.constData());
        QVERIFY2(!out.contains("DIALOG:"), out.constData());
        QVERIFY2(out.contains(QString::fromUtf8("LANGUAGE:简体中文").toUtf8()), out.constData());
        QVERIFY2(out.contains("RETURN:0"), out.constData());
    }

    // A job still running on the device configuration worker when the program ends (closed, or
    // restarted), as the read of a device's blocks that choosing it in the tree starts with no
    // busy indicator: the job ends before the facade and the SDK go, not cut by the clean-up
    // nor left using a facade deleted under it.
    void configJobEndsBeforeTheSdk_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::newRow("closed") << 0;
        QTest::newRow("restart") << 773;
    }
    void configJobEndsBeforeTheSdk()
    {
        QFETCH(int, exitCode);
        writeLogin(true, "admin123");
        const QByteArray out = run(exitCode, 0, QStringList(), false, true);
        QVERIFY2(out.contains("MAINWINDOW:1"), out.constData());
        QVERIFY2(out.contains("CONFIGJOB:whole"), out.constData());
        QVERIFY2(out.contains("RETURN:0"), out.constData());
    }

    // A broadcast of a converted file running as the program ends: its sound file goes with the
    // dialog that broadcast it, as the program's windows go (closed, or restarted); at the start, the files of programs that ended before
    // (quit mid-broadcast, crashed) go too, and those of another program still running stay.
    void broadcastSoundFileGoesWithTheProgram_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::newRow("closed") << 0;
        QTest::newRow("restart") << 773;
    }
    void broadcastSoundFileGoesWithTheProgram()
    {
        QFETCH(int, exitCode);
        QTemporaryDir runtime; // the user's private folder of the child, 0700
        QVERIFY(runtime.isValid());
        const QString folder = runtime.filePath("broadcast");
        QVERIFY(QDir().mkpath(folder));
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const auto make = [&folder](const QString &name) {
            QFile f(folder + "/" + name);
            // Left an hour ago.
            return f.open(QIODevice::WriteOnly) && f.write("sound") == 5 && f.flush()
                   && f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
        };
        // Another program that still runs holds the lock named after its number; an ended one's
        // lock is free.
        platform::FileLock::setLockDirectory(runtime.path());
        const auto back = qScopeGuard([] { platform::FileLock::setLockDirectory(QString()); });
        platform::FileLock running(folder + "/sound-77001");
        QVERIFY(running.tryLock(platform::FileLock::Write));
        // And of this kind: a file whose lock is gone, a lock whose owner ended before its file
        // was written.
        for (const char *name : {"sound-77001-1.pcm", "sound-77002-1.pcm", "sound-77002-4.pcm", "sound.pcm",
                                 "sound-77003-2.pcm.part", "sound-00000000000000aa.pcm",
                                 "sound-00000000000000bb.pcm.lock"})
            QVERIFY(make(name));

        writeLogin(true, "admin123");
        m_extraEnv.insert("XDG_RUNTIME_DIR", runtime.path());
        m_extraEnv.insert("CLIENT_TEST_BROADCAST", "1");
        const QByteArray out = run(exitCode);
        QVERIFY2(out.contains("RETURN:0"), out.constData());
        const int at = out.indexOf("BROADCAST:");
        QVERIFY2(at >= 0, out.constData());
        const QList<QByteArray> line = out.mid(at, out.indexOf('\n', at) - at).split(':');
        QCOMPARE(line.value(1), QByteArray("1")); // it was broadcasting
        const QString converted = QString::fromLocal8Bit(line.value(2));
        QCOMPARE(QFileInfo(converted).absolutePath(), folder);
        QVERIFY(!QFileInfo::exists(converted));
        // It went with the dialog that broadcast it, not only with the program's last clean-up.
        QVERIFY2(out.contains("SOUNDFILE AFTER THE WINDOWS:0"), out.constData());
        QStringList left = QDir(folder).entryList({"sound*"}, QDir::Files);
        left.sort();
        QCOMPARE(left, QStringList({"sound-77001-1.pcm", "sound-77003-2.pcm.part", "sound.pcm"}));
        // The ended program's lock file went with its files; the running one's stays.
        QVERIFY(!QFileInfo::exists(platform::FileLock::lockFilePath(folder + "/sound-77002")));
        QVERIFY(QFileInfo::exists(platform::FileLock::lockFilePath(folder + "/sound-77001")));
    }

    // Program A broadcasts a converted file while program B starts, as one table of what A is
    // then: B's start removes A's file and its lock only once A has ended, whatever number A's
    // lock file names; and once both have ended the user's private folder holds no more than a
    // run without a broadcast leaves there (before, every broadcasting run left a lock file).
    void broadcastSoundFilesOfTwoPrograms_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("kept");
        QTest::newRow("A broadcasting") << "running" << true;
        QTest::newRow("A broadcasting, a lock of its number held elsewhere as it converted")
            << "number held" << true;
        QTest::newRow("A broadcasting, its lock names a number that does not run") << "names dead" << true;
        QTest::newRow("A crashed") << "crashed" << false;
        QTest::newRow("A crashed, its number now another program's") << "number reused" << false;
    }
    void broadcastSoundFilesOfTwoPrograms()
    {
        QFETCH(QString, state);
        QFETCH(bool, kept);
        QTemporaryDir runtime; // the user's private folder of both programs, 0700
        QVERIFY(runtime.isValid());
        const QString folder = runtime.filePath("broadcast");
        writeLogin(true, "admin123");
        m_extraEnv.insert("XDG_RUNTIME_DIR", runtime.path());
        QVERIFY2(run().contains("RETURN:0"), "a run without a broadcast");
        const QStringList plainRun = filesUnder(runtime.path());

        QProcess a;
        const QString release = runtime.filePath("release-a");
        m_extraEnv.insert("XDG_RUNTIME_DIR", runtime.path());
        m_extraEnv.insert("CLIENT_TEST_BROADCAST", "1");
        m_extraEnv.insert("CLIENT_TEST_HOLD", release);
        start(a);
        const auto endA = qScopeGuard([&a, &release] {
            QFile(release).open(QIODevice::WriteOnly);
            if (!a.waitForFinished(kStartLimitMs))
                a.kill();
        });
        QVERIFY(a.waitForStarted());
        // A program in another namespace of numbers with A's number: the lock an earlier
        // program named after its number, held as A converts.
        platform::FileLock::setLockDirectory(runtime.path());
        const auto back = qScopeGuard([] { platform::FileLock::setLockDirectory(QString()); });
        platform::FileLock sameNumber(folder + "/sound-" + QString::number(a.processId()));
        if (state == "number held")
            QVERIFY(sameNumber.tryLock(platform::FileLock::Write));
        QByteArray outA;
        const QList<QByteArray> line = waitForLine(a, outA, "BROADCAST:").split(':');
        QVERIFY2(line.value(1) == "1", outA.constData()); // A broadcasts
        sameNumber.unlock();
        const QString converted = QString::fromLocal8Bit(line.value(2));
        QCOMPARE(QFileInfo(converted).absolutePath(), folder);
        QVERIFY(QFileInfo::exists(converted));
        if (state == "number held")
            QFile::remove(platform::FileLock::lockFilePath(folder + "/sound-" + QString::number(a.processId())));
        // What A's lock file says of its owner (number, program, machine), made to say another.
        const auto rewriteOwner = [&folder](qint64 pid, const QString &program) {
            const QStringList locks = QDir(folder).entryList({"*.lock"}, QDir::Files);
            QFile f(locks.size() == 1 ? folder + "/" + locks.first() : QString());
            if (!f.open(QIODevice::ReadWrite))
                return false;
            QList<QByteArray> lines = f.readAll().split('\n');
            lines[0] = QByteArray::number(pid);
            if (!program.isEmpty() && lines.size() > 1)
                lines[1] = program.toUtf8();
            return f.resize(0) && f.seek(0) && f.write(lines.join('\n')) > 0;
        };
        if (state == "names dead") {
            QVERIFY(rewriteOwner(0x7ffffff0, QString()));
        } else if (state == "crashed" || state == "number reused") {
            a.kill();
            QVERIFY(a.waitForFinished(kStartLimitMs));
            // This test program runs under A's number now, and A crashed a while ago.
            if (state == "number reused") {
                QVERIFY(rewriteOwner(QCoreApplication::applicationPid(), QCoreApplication::applicationFilePath()));
                for (const QString &name : QDir(folder).entryList({"*.lock"}, QDir::Files)) {
                    QFile lock(folder + "/" + name);
                    QVERIFY(lock.open(QIODevice::ReadWrite));
                    QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                             QFileDevice::FileModificationTime));
                }
            }
        }
        const QStringList filesOfA = QDir(folder).entryList({"sound*"}, QDir::Files);

        m_extraEnv.insert("XDG_RUNTIME_DIR", runtime.path());
        const QByteArray outB = run();
        QVERIFY2(outB.contains("RETURN:0"), outB.constData());
        QCOMPARE(QFileInfo::exists(converted), kept);
        // A's file and its lock stay or go together.
        QCOMPARE(QDir(folder).entryList({"sound*"}, QDir::Files), kept ? filesOfA : QStringList());

        if (kept) {
            QVERIFY(QFile(release).open(QIODevice::WriteOnly));
            QVERIFY(a.waitForFinished(kStartLimitMs));
            outA += a.readAllStandardOutput();
            QVERIFY2(outA.contains("RETURN:0"), outA.constData());
        }
        QFile::remove(release);
        QCOMPARE(filesUnder(runtime.path()), plainRun);
    }

    void otherExitCodesDoNotRestart()
    {
        writeLogin(true, "admin123");
        const QByteArray out = run(5);
        QVERIFY(out.contains("MAINWINDOW:1"));
        QVERIFY(!out.contains("START:"));
        QVERIFY2(out.contains("RETURN:0"), out.constData());
    }
};

static int startupMain(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsEmpty("CLIENT_TEST_CHILD"))
        return runStartupChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestStartup t;
    return QTest::qExec(&t, argc, argv);
}
CLIENT_TEST_REGISTER(startupMain)
#include "tst_startup.moc"
