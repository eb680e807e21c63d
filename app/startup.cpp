#include "startup.h"

#include "calarmmanager.h"
#include "cbroadcastdlg.h"
#include "cclient.h"
#include "cclientprivate.h"
#include "cdeviceconfigthread.h"
#include "cemapdlg.h"
#include "cglobalregistry.h"
#include "chelpbox.h"
#include "cinitlanguage.h"
#include "cinisettings.h"
#include "clogindlg.h"
#include "cmainwindow.h"
#include "cmatrixsdkconnect.h"
#include "cmyapplication.h"
#include "cprocessmonitorproject.h"
#include "crashhandler.h"
#include "csplitwnd.h"
#include "ctourplangroup.h"
#include "executable.h"
#include "launcher.h"
#include "localsettings.h"
#include "modalseam.h"
#include "passwordcipher.h"
#include "skincolors.h"

#include <QDir>
#include <QStyleFactory>
#include <QTranslator>
#include <cstdio>
#include <cstring>

std::function<void(CMainWindow *)> g_mainWindowShown;

namespace {

QWidget *makeTourPlanGroup()
{
    return new CTourPlanGroup(nullptr);
}

QDialog *makeHelpBox()
{
    return new CHelpBox(nullptr);
}

QObject *matrixConnect()
{
    return CMatrixSdkConnect::instance();
}

// Logs in with the saved last login of "Config.ini"; the dialog's login shows any failure.
bool autoLogin(CLoginDlg &dlg, const QString &appPath)
{
    CIniSettings config(appPath + QStringLiteral("/Config.ini"));
    const QString address = config.value(QStringLiteral("Login_Info/ServerIP")).toString();
    const QString port = config.value(QStringLiteral("Login_Info/ServerPort")).toString();
    const QString user = config.value(QStringLiteral("Login_Info/UserName")).toString();
    const QByteArray cipher = config.value(QStringLiteral("Login_Info/Password")).toByteArray();
    char plain[256];
    std::memset(plain, 0, sizeof plain);
    decryptPassword(cipher.constData(), plain, sizeof plain);
    const QString password = QString::fromUtf8(plain);
    std::memset(plain, 0, sizeof plain);
    return dlg.login(address, port, user, password) >= 0;
}

} // namespace

int runClient(int argc, char *argv[])
{
    // Relative names such as "dump.dmp" land in the program folder.
    QDir::setCurrent(platform::executableFolder());

    auto *app = new CMyApplication(argc, argv);
    CMyApplication::setStyle(QStyleFactory::create(QStringLiteral("fusion")));
    platform::installCrashHandler();
    if (platform::takePendingCrashReport())
        ModalSeam::messageBox(QMessageBox::NoIcon, QStringLiteral("Test"),
                              QStringLiteral("Message from Catch handler"));
    CMyApplication::setWindowIcon(QIcon(QStringLiteral(":icon/win32/icon.ico")));

    // A "Config.ini" lost in a crash comes back from its backup before anything reads it: the
    // language, the skin and the password key are in it.
    LocalSettings::restoreConfig(QDir::fromNativeSeparators(QDir::currentPath()));
    CInitLanguage *lang = CInitLanguage::instance();
    lang->init(QDir::currentPath());
    const QString appPath = lang->appPath();
    PasswordCipher::loadKeySetting(appPath + QStringLiteral("/Config.ini"));

    QTranslator translator;
    if (translator.load(QStringLiteral("%1/Language/%2.qm").arg(appPath, lang->currentLanguage()),
                        QString(), QString(), QString()))
        CMyApplication::installTranslator(&translator);

    app->setStyleSheet(skinStyleSheet());

    CMyApplication::addLibraryPath(appPath + QStringLiteral("/plugins"));

    // The objects of higher floors that the client core makes or takes.
    CGlobalRegistry::setTourPlanGroupMaker(makeTourPlanGroup);
    CClientPrivate::setAlarmManagerMaker(CAlarmManager::make);
    CClientPrivate::setMatrixConnectGetter(matrixConnect);
    CMatrixDialogTitle::setHelpBoxMaker(makeHelpBox);
    CClient::instance();
    CClient::instance()->init();
    // The monitor-plan runner of the tour menu and the scheduled tours.
    CProjectCommandHandler::instance();
    CBroadcastDlg::removeEndedProgramsSoundFiles();

    auto *loginDlg = new CLoginDlg;
    bool loggedIn = false;
    if (CClient::instance()->localSettings().AutoLogin)
        loggedIn = autoLogin(*loginDlg, appPath);
    if (!loggedIn)
        loggedIn = ModalSeam::exec(loginDlg) == QDialog::Accepted;

    CMainWindow *mainWindow = nullptr;
    int exitCode = 0;
    if (loggedIn) {
        if (CClient::instance()->localSettings().SupportMatrix)
            CMatrixSdkConnect::instance()->start();
        CMyApplication::processEvents();
        mainWindow = new CMainWindow;
        QObject::connect(app, &CMyApplication::resetApp, mainWindow, &CMainWindow::showNormaled);
        mainWindow->show();
        mainWindow->restorePreview(false);
        if (auto *group = qobject_cast<CTourPlanGroup *>(CGlobalRegistry::instance()->m_tourPlanGroup))
            group->restoreState();
        app->finishSplash(mainWindow);
        // No screen opens the picture e-map dialog: "-EMap" on the command line shows it.
        if (CMyApplication::arguments().contains(QStringLiteral("-EMap"))) {
            auto *emap = new CEMapDlg(mainWindow);
            emap->setAttribute(Qt::WA_DeleteOnClose);
            emap->show();
        }
        if (g_mainWindowShown)
            g_mainWindowShown(mainWindow);
        exitCode = CMyApplication::exec();

        try {
            // A job of the configuration worker still under way (a device's blocks read for the
            // page, an apply) ends before the facade and the SDK go from under it.
            CDeviceConfigThread::release();
            CMatrixSdkConnect::shutdown(); // the task worker and the registry, within 3 s
            CInitLanguage::release();
            CClient::release();
        } catch (const char *text) {
            std::printf("%s\n", text);
        }
        if (exitCode == 773 && !platform::restartSelf({QStringLiteral("-Auto")})) {
            // Said in the stored language: this run's objects are gone by now.
            CInitLanguage::instance()->init(appPath);
            ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text(LANGKEY("System.Prompt")),
                                  CInitLanguage::text(LANGKEY("Tip.Restart failed, start it again!")));
        }
        delete mainWindow;
        // Widgets cannot outlive the application object: the login dialog goes first.
        delete loginDlg;
        loginDlg = nullptr;
        delete app;
    }
    CClient::release();
    CInitLanguage::release();
    delete loginDlg;
    return 0;
}
