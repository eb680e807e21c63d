#include <QtTest>
#include <QTemporaryDir>
#include <QStandardPaths>
#include <QScopeGuard>
#include <QProcess>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include "doubleclick.h"
#include "cclient.h"
#include "cerrormessager.h"
#include "clogindlg.h"
#include "clocalconfigpanel.h"
#include "corsett_control.h"
#include "helper_loginfixture.h"
#include "modalseam.h"
#include "passwordcipher.h"
#include "ctourplanmonitor.h"
#include "savedlogins.h"
#include "cinisettings.h"
#include "cuserlist.h"
#include "testpaths.h"

// The login procedure against the SDK stand-in and its demo server (127.0.0.1:9000,
// admin/admin123).

namespace {
// Config.ini's last login as the dialog saves it with "Save password" and automatic login ticked.
void saveAutoLogin(CIniSettings &c, const QString &address)
{
    c.setValue("Login_Info/UserName", "admin");
    c.setValue("Login_Info/Check", true);
    c.setValue("Login_Info/AutoLogin", true);
    c.setValue("Login_Info/ServerIP", address);
    c.setValue("Login_Info/ServerPort", "9000");
    c.setValue("Login_Info/Password", encryptPasswordText("admin123"));
}
} // namespace
class TestLoginProcedure : public QObject
{
    Q_OBJECT
    LoginFixture m_fx;

    struct Dialog
    {
        CLoginDlg dlg;
        QLineEdit *address, *port, *user, *password;
        QCheckBox *save, *autoLogin;
        Dialog()
            : address(dlg.findChild<QLineEdit *>("servaddrLE")),
              port(dlg.findChild<QLineEdit *>("portLE")),
              user(dlg.findChild<QLineEdit *>("usernameLE")),
              password(dlg.findChild<QLineEdit *>("passwordLE")),
              save(dlg.findChild<QCheckBox *>("saveCB")),
              autoLogin(dlg.findChild<QCheckBox *>("autoCB"))
        {
        }
        void fill(const QString &a, const QString &p, const QString &u, const QString &pw)
        {
            address->setText(a);
            port->setText(p);
            user->setText(u);
            password->setText(pw);
        }
        void clickLogin() { dlg.findChild<QPushButton *>("loginBtn")->click(); }
    };

    static QStringList shownTexts()
    {
        QStringList texts;
        for (const ModalRequest &r : ModalSeam::requests()) {
            if (r.kind == ModalRequest::MessageBox) {
                texts << r.text;
                if (r.title != "System.Prompt")
                    texts << "bad title: " + r.title;
            }
        }
        return texts;
    }

    // Every debug, warning and log line written while a test runs.
    static QStringList &messages()
    {
        static QStringList list;
        return list;
    }
    static void collect(QtMsgType, const QMessageLogContext &, const QString &text)
    {
        messages() << text;
    }

    static LocalSettings &settings() { return CClient::instance()->localSettings(); }

private slots:
    // Ends the SDK and its threads while the application still runs.
    void cleanupTestCase() { CClient::release(); }

    void init()
    {
        m_fx.reset();
        CorsettControl::reset();
        settings() = LocalSettings();
    }

    void emptyFields_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        const QStringList full{"127.0.0.1", "9000", "admin", "admin123"};
        auto without = [&](int i) { QStringList f = full; f[i].clear(); return f; };
        QTest::newRow("address") << without(0) << -16 << "Tip.LoginDlg.Empty Host address.";
        QTest::newRow("port") << without(1) << -17 << "Tip.LoginDlg.Empty Port.";
        QTest::newRow("user") << without(2) << -18 << "Tip.LoginDlg.Empty User Name.";
        QTest::newRow("password") << without(3) << -19 << "Tip.LoginDlg.Empty Password.";
        QTest::newRow("all: address first") << QStringList{"", "", "", ""} << -16
                                            << "Tip.LoginDlg.Empty Host address.";
        QTest::newRow("port and password: port first") << QStringList{"h", "", "u", ""} << -17
                                                       << "Tip.LoginDlg.Empty Port.";
    }
    void emptyFields()
    {
        QFETCH(QStringList, fields);
        QFETCH(int, code);
        QFETCH(QString, text);
        Dialog d;
        d.save->setChecked(true);
        QCOMPARE(d.dlg.login(fields[0], fields[1], fields[2], fields[3]), code);
        QCOMPARE(shownTexts(), QStringList{text});
        QVERIFY(CorsettControl::calls("P_Client_Login").isEmpty());
        QVERIFY(!QFile::exists(m_fx.configPath()));
        QVERIFY(!QFile::exists(m_fx.userConfigPath()));
    }

    void spacesAreNotEmpty()
    {
        Dialog d;
        QCOMPARE(d.dlg.login(" ", "9000", " ", " "), -6);
        QCOMPARE(CorsettControl::calls("P_Client_Login").size(), 1);
    }

    // A port the server cannot have is refused before the SDK is asked; the ends of the range
    // are asked.
    void portRange_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("asked");
        QTest::newRow("0") << "0" << false;
        QTest::newRow("65536") << "65536" << false;
        QTest::newRow("one more than 32 bits") << "4294967297" << false;
        QTest::newRow("negative") << "-1" << false;
        QTest::newRow("not a number") << "90a" << false;
        QTest::newRow("1") << "1" << true;
        QTest::newRow("65535") << "65535" << true;
    }
    void portRange()
    {
        QFETCH(QString, port);
        QFETCH(bool, asked);
        Dialog d;
        d.save->setChecked(true);
        ModalSeam::clearRequests();
        const int result = d.dlg.login("127.0.0.1", port, "admin", "admin123");
        QCOMPARE(CorsettControl::calls("P_Client_Login").size(), asked ? 1 : 0);
        if (!asked) {
            QCOMPARE(result, int(CLoginDlg::BadPort));
            QCOMPARE(shownTexts(), QStringList{"Tip.The port must be from 1 to 65535!"});
            QVERIFY(!QFile::exists(m_fx.configPath()));
        } else {
            QVERIFY(!shownTexts().contains("Tip.The port must be from 1 to 65535!"));
        }
    }

    void failureTexts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        const QList<QPair<int, const char *>> known{
            {-2, "Tip.LoginServer timeout."},
            {-3, "Tip.User no find."},
            {-4, "Tip.User password error."},
            {-5, "Tip.User has logined."},
            {-6, "Tip.Can't connect the server,check the ip address and port!"},
            {-7, "Tip.Get group permissions list time out"},
            {-8, "Tip.Get group permissions info time out"},
            {-9, "Tip.File parsing failed,check whether the version is matching please"},
            {-10, "Tip.User has no permissions"},
            {-11, "Tip.Invalid user ID!"},
            {-12, "Tip.Connection has some abnormals"},
            {-13, "Tip.User has locked."},
            {-14, "Tip.Account is not activated!"},
            {-15, "Tip.Get monitor scheme failed"},
            {-506, "Tip.Change CMS"},
        };
        for (const auto &k : known)
            QTest::newRow(QByteArray::number(k.first).constData()) << k.first << QString(k.second);
        // Every other negative code, the field checks' own codes included, is named, with the
        // SDK's own text of the shipped "errors.ini" where it has one: no lost link is told as
        // an account not activated.
        for (int other : {-1, -16, -17, -18, -19, -20, -100, -505, -507, INT_MIN})
            QTest::newRow(("other " + QByteArray::number(other)).constData())
                << other << QString("Tip.Login failed (%1)").arg(other);
        QTest::newRow("other -601") << -601 << "Tip.Login failed: No connect (-601)";
        QTest::newRow("other -702") << -702 << "Tip.Login failed: Device grant changed (-702)";
    }
    void failureTexts()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        {
            // A saved login that a failure must leave alone.
            CIniSettings c(m_fx.configPath());
            c.setValue("Login_Info/ServerIP", "10.0.0.9");
            c.setValue("Login_Info/UserName", "kept");
        }
        const QByteArray configBefore = m_fx.readFile("Config.ini");
        // The error texts the program ships, read from its folder.
        QFile::remove(m_fx.appPath() + "/errors.ini");
        QVERIFY(QFile::copy(clienttest::sourceDir("/resources/app/errors.ini"), m_fx.appPath() + "/errors.ini"));
        CErrorMessager::release();
        const auto dropTexts = qScopeGuard([this] {
            QFile::remove(m_fx.appPath() + "/errors.ini");
            CErrorMessager::release();
        });
        Dialog d;
        d.fill("127.0.0.1", "9000", "admin", "admin123");
        d.save->setChecked(true);
        ModalSeam::clearRequests();
        CorsettControl::scriptResult("P_Client_Login", code);
        d.clickLogin();
        QCOMPARE(shownTexts(), QStringList{text});
        QCOMPARE(d.dlg.result(), int(QDialog::Rejected));
        QCOMPARE(m_fx.readFile("Config.ini"), configBefore);
        QVERIFY(!QFile::exists(m_fx.userConfigPath()));
        QCOMPARE(settings().UserName, QString());
        QCOMPARE(settings().Password, QString());
        // The fields keep their texts.
        QCOMPARE(d.password->text(), QString("admin123"));
        QCOMPARE(d.dlg.login("127.0.0.1", "9000", "admin", "x"), -4); // the stand-in answers again
    }

    // A double-click on Login logs in once: a refused login tells its refusal once, a login
    // that succeeds is not asked again behind the accepted dialog.
    void doubleClickOnLoginLogsInOnce_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("told");
        QTest::newRow("refused") << "nope" << int(QDialog::Rejected) << QStringList{"Tip.User password error."};
        QTest::newRow("accepted") << "admin123" << int(QDialog::Accepted) << QStringList{};
    }
    void doubleClickOnLoginLogsInOnce()
    {
        QFETCH(QString, password);
        QFETCH(int, result);
        QFETCH(QStringList, told);
        Dialog d;
        d.fill("127.0.0.1", "9000", "admin", password);
        d.dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d.dlg));
        ModalSeam::clearRequests();
        auto *button = d.dlg.findChild<QPushButton *>("loginBtn");
        clienttest::doubleClickAt(button, button->rect().center());
        QCOMPARE(CorsettControl::calls("P_Client_Login").size(), 1);
        QCOMPARE(shownTexts(), told);
        QCOMPARE(d.dlg.result(), result);
    }

    void demoServerAnswers_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("wrong password") << "admin" << "nope" << -4 << "Tip.User password error.";
        QTest::newRow("unknown user") << "ghost" << "x" << -3 << "Tip.User no find.";
        QTest::newRow("locked") << "locked" << "locked" << -13 << "Tip.User has locked.";
        QTest::newRow("not activated") << "inactive" << "inactive" << -14 << "Tip.Account is not activated!";
    }
    void demoServerAnswers()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(int, code);
        QFETCH(QString, text);
        Dialog d;
        ModalSeam::clearRequests();
        QCOMPARE(d.dlg.login("127.0.0.1", "9000", user, password), code);
        QCOMPARE(shownTexts(), QStringList{text});
    }

    // The wrong-password box stands over the login dialog where the dialog is shown; an
    // automatic login refused before the dialog shows puts the box in the screen's middle, not
    // over the corner the hidden dialog is known at.
    void wrongPasswordBoxOverTheDialog_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::newRow("dialog shown") << true;
        QTest::newRow("automatic login before the dialog shows") << false;
    }
    void wrongPasswordBoxOverTheDialog()
    {
        QFETCH(bool, shown);
        Dialog d;
        const QPoint placed(300, 200);
        if (shown) {
            d.dlg.move(placed);
            d.dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&d.dlg));
        }
        ModalSeam::clearRequests();
        QCOMPARE(d.dlg.login("127.0.0.1", "9000", "admin", "nope"), -4);
        const QList<ModalRequest> boxes = ModalSeam::requests();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, QString("Tip.User password error."));
        QCOMPARE(boxes[0].parent.data(), shown ? static_cast<QWidget *>(&d.dlg) : nullptr);
        if (shown)
            QCOMPARE(d.dlg.pos(), placed);
    }

    // Under a window manager (started in the X server of this test's own run), the borderless
    // dialog is known, once active, at the place it was shown at, where it stands: openbox left
    // it known at the screen's corner, so a box over it stood there and a drag of it jumped.
    void placeKeptUnderAWindowManager_data()
    {
        QTest::addColumn<QString>("manager");
        QTest::newRow("fluxbox") << "fluxbox";
        QTest::newRow("openbox") << "openbox";
    }
    void placeKeptUnderAWindowManager()
    {
        QFETCH(QString, manager);
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server (the run of this test under xvfb-run)");
        const QString program = QStandardPaths::findExecutable(manager);
        if (program.isEmpty())
            QSKIP("the window manager is not installed");
        // The manager's settings go into a folder of the test's own.
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcess wm;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
        wm.setProcessEnvironment(env);
        wm.setStandardOutputFile(QProcess::nullDevice());
        wm.setStandardErrorFile(QProcess::nullDevice());
        wm.start(program, QStringList());
        QVERIFY(wm.waitForStarted());
        const auto stop = qScopeGuard([&wm] {
            wm.terminate();
            if (!wm.waitForFinished(5000))
                wm.kill();
            wm.waitForFinished(5000);
        });
        // The manager has taken the screen once it frames a window with a title.
        {
            QWidget probe;
            probe.setWindowTitle(QStringLiteral("probe"));
            probe.resize(120, 80);
            probe.show();
            QVERIFY(QTest::qWaitForWindowExposed(&probe));
            QTRY_VERIFY_WITH_TIMEOUT(probe.windowHandle()->frameMargins().top() > 0, 20000);
        }
        // Shown as the program shows it: centred on the screen by the dialog itself.
        Dialog d;
        d.dlg.show();
        const QPoint placed = d.dlg.pos();
        QVERIFY(placed != QPoint(0, 0));
        QVERIFY(QTest::qWaitForWindowExposed(&d.dlg));
        QVERIFY(QTest::qWaitForWindowActive(&d.dlg));
        QTRY_COMPARE(d.dlg.pos(), placed);
        // The wrong-password box stands over the dialog where it is.
        ModalSeam::clearRequests();
        QCOMPARE(d.dlg.login("127.0.0.1", "9000", "admin", "nope"), -4);
        QCOMPARE(ModalSeam::requests().size(), 1);
        QCOMPARE(ModalSeam::requests().at(0).parent.data(), static_cast<QWidget *>(&d.dlg));
        QCOMPARE(d.dlg.pos(), placed);
    }

    void successSavesBothFiles()
    {
        {
            CIniSettings c(m_fx.configPath());
            c.setValue("skin/Style", "Pellmark");
            c.setValue("Login_Info/WebPort", "8080");
        }
        Dialog d;
        d.fill("127.0.0.1", "9000", "admin", "admin123");
        d.autoLogin->setChecked(true);
        ModalSeam::clearRequests();
        messages().clear();
        const QtMessageHandler previous = qInstallMessageHandler(collect);
        d.clickLogin();
        qInstallMessageHandler(previous);
        QCOMPARE(d.dlg.result(), int(QDialog::Accepted));
        QVERIFY(shownTexts().isEmpty());
        for (const QString &line : messages())
            QVERIFY2(!line.contains("admin123"), qPrintable(line));
        for (const CorsettControl::Call &call : CorsettControl::calls())
            QVERIFY(!call.args.contains("admin123"));
        QVERIFY(CorsettControl::loggedIn());

        QCOMPARE(settings().ServerIP, QString("127.0.0.1"));
        QCOMPARE(settings().ServerPort, QString("9000"));
        QCOMPARE(settings().UserName, QString("admin"));
        QCOMPARE(settings().Password, QString("admin123"));
        // What the decoders' logins on their keep-alive threads take.
        const CClient::ServerLogin shared = CClient::instance()->sharedServerLogin();
        QCOMPARE(QStringList({shared.ip, shared.port, shared.user, shared.password}),
                 QStringList({"127.0.0.1", "9000", "admin", "admin123"}));

        QCOMPARE(m_fx.config("Login_Info/UserName").toString(), QString("admin"));
        QCOMPARE(m_fx.config("Login_Info/Check").toString(), QString("true"));
        QCOMPARE(m_fx.config("Login_Info/AutoLogin").toString(), QString("true"));
        QCOMPARE(m_fx.config("Login_Info/ServerIP").toString(), QString("127.0.0.1"));
        QCOMPARE(m_fx.config("Login_Info/ServerPort").toString(), QString("9000"));
        const QString configCipher = m_fx.config("Login_Info/Password").toString();
        QCOMPARE(configCipher, encryptPasswordText("admin123"));
        QCOMPARE(m_fx.config("Login_Info/WebPort").toString(), QString("8080"));
        QCOMPARE(m_fx.config("skin/Style").toString(), QString("Pellmark"));

        QCOMPARE(m_fx.userConfig("Login_Count/Count").toInt(), 1);
        QCOMPARE(m_fx.userConfig("Login_Count/nLastSelect").toString(), QString("0"));
        QCOMPARE(m_fx.keyOrder("UserConfig.ini", "Login_Info0"),
                 QStringList({"UserName", "Check", "AutoLogin", "ServerIP", "ServerPort", "Password"}));
        QCOMPARE(m_fx.userConfig("Login_Info0/AutoLogin").toString(), QString("true"));
        QString back;
        QVERIFY(decryptPasswordText(m_fx.userConfig("Login_Info0/Password").toString(), &back));
        QCOMPARE(back, QString("admin123"));
        for (const char *file : {"Config.ini", "UserConfig.ini"})
            QVERIFY2(!m_fx.readFile(file).contains("admin123"), file);

        // The next dialog fills itself from what was saved.
        Dialog next;
        QCOMPARE(next.address->text(), QString("127.0.0.1"));
        QCOMPARE(next.password->text(), QString("admin123"));
        QVERIFY(next.autoLogin->isChecked());
    }

    void anyNonNegativeResultIsSuccess()
    {
        Dialog d;
        d.fill("10.1.2.3", "7000", "op", "pw");
        d.save->setChecked(true);
        CorsettControl::scriptResult("P_Client_Login", 5);
        QCOMPARE(d.dlg.login("10.1.2.3", "7000", "op", "pw"), 5);
        QCOMPARE(m_fx.config("Login_Info/UserName").toString(), QString("op"));
        QCOMPARE(m_fx.config("Login_Info/AutoLogin").toString(), QString("false"));
        QCOMPARE(m_fx.userConfig("Login_Info0/ServerIP").toString(), QString("10.1.2.3"));
    }

    void successWithoutSaveForgets()
    {
        {
            CIniSettings c(m_fx.configPath());
            saveAutoLogin(c, "127.0.0.1");
            c.setValue("Login_Info/WebPort", "8080");
            CIniSettings u(m_fx.userConfigPath());
            u.setValue("Login_Count/Count", 3);
            u.setValue("Login_Count/nLastSelect", "2");
            u.setValue("Login_Info0/ServerIP", "127.0.0.1");
            u.setValue("Login_Info0/WebPort", "8080");
            u.setValue("Login_Info1/ServerIP", "10.0.0.5");
            u.setValue("Login_Info2/ServerIP", "127.0.0.1");
        }
        Dialog d;
        QVERIFY(d.save->isChecked());
        d.save->setChecked(false);
        d.clickLogin();
        QCOMPARE(d.dlg.result(), int(QDialog::Accepted));
        for (const char *k : {"UserName", "Check", "AutoLogin", "ServerIP", "ServerPort", "Password"}) {
            QVERIFY2(m_fx.config(QString("Login_Info/") + k).isValid(), k);
            QCOMPARE(m_fx.config(QString("Login_Info/") + k).toString(), QString());
        }
        QCOMPARE(m_fx.config("Login_Info/WebPort").toString(), QString("8080"));
        QCOMPARE(m_fx.userConfig("Login_Info0/ServerIP").toString(), QString());
        QCOMPARE(m_fx.userConfig("Login_Info0/WebPort").toString(), QString("8080"));
        QCOMPARE(m_fx.userConfig("Login_Info1/ServerIP").toString(), QString("10.0.0.5"));
        QCOMPARE(m_fx.userConfig("Login_Info2/ServerIP").toString(), QString());
        QCOMPARE(m_fx.userConfig("Login_Count/Count").toInt(), 3);
        QCOMPARE(m_fx.userConfig("Login_Count/nLastSelect").toString(), QString("2"));
        // The in-memory login is kept for the run all the same.
        QCOMPARE(settings().Password, QString("admin123"));
    }

    // Config.ini cannot be written (a folder stands in its place): the login goes on, the
    // failure names the file, and the automatic login ticked in the dialog is not kept in
    // memory, where the local configuration page would show it and its next save write it.
    void unsavedAutoLoginIsNotKept()
    {
        QVERIFY(QDir(m_fx.appPath()).mkdir("Config.ini"));
        Dialog d;
        d.fill("127.0.0.1", "9000", "admin", "admin123");
        d.autoLogin->setChecked(true);
        QVERIFY(settings().AutoLogin);
        ModalSeam::clearRequests();
        d.clickLogin();
        QCOMPARE(d.dlg.result(), int(QDialog::Accepted));
        const QStringList texts = shownTexts();
        QCOMPARE(texts.size(), 1);
        QVERIFY(texts[0].contains("Config.ini"));
        QVERIFY(!settings().AutoLogin);
        QVERIFY(m_fx.userConfig("Login_Info0/AutoLogin").toBool()); // the file that was written
    }

    // The login writes the automatic login into Config.ini; Local Settings' Apply afterwards
    // writes the box as the operator leaves it, whatever the file held when the program read it.
    void localSettingsAfterLoginWriteAutoLogin_data()
    {
        QTest::addColumn<bool>("atStart");
        QTest::addColumn<bool>("saveAtLogin");
        QTest::addColumn<bool>("autoAtLogin");
        QTest::newRow("ticked at the login, unticked on the page") << false << true << true;
        QTest::newRow("unticked at the login, ticked on the page") << true << true << false;
        QTest::newRow("login not saved, ticked on the page") << true << false << false;
    }
    void localSettingsAfterLoginWriteAutoLogin()
    {
        QFETCH(bool, atStart);
        QFETCH(bool, saveAtLogin);
        QFETCH(bool, autoAtLogin);
        {
            CIniSettings c(m_fx.configPath());
            saveAutoLogin(c, "127.0.0.1");
            c.setValue("Login_Info/AutoLogin", atStart);
        }
        QCOMPARE(settings().load(m_fx.appPath(), LocalSettingsSdk()), 0);
        QCOMPARE(settings().AutoLogin, atStart);
        {
            Dialog d;
            d.fill("127.0.0.1", "9000", "admin", "admin123");
            d.save->setChecked(saveAtLogin);
            d.autoLogin->setChecked(autoAtLogin);
            d.clickLogin();
            QCOMPARE(d.dlg.result(), int(QDialog::Accepted));
        }
        QCOMPARE(settings().AutoLogin, autoAtLogin);

        CLocalConfigPanel page;
        page.resize(1100, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCheckBox *box = page.m_ckAutoLogin;
        QCOMPARE(box->isChecked(), autoAtLogin);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        QCOMPARE(box->isChecked(), !autoAtLogin);
        ModalSeam::clearRequests();
        QTest::mouseClick(page.m_btnApply, Qt::LeftButton);
        QCOMPARE(shownTexts(), QStringList{"Tip.Save success!"});
        QCOMPARE(m_fx.config("Login_Info/AutoLogin").toString(), QString(autoAtLogin ? "false" : "true"));
    }

    // The whole of "Config.ini" after a login, byte for byte: CR LF line ends, the six
    // "Login_Info" keys in the order they are set, the group's other keys and the other groups
    // unchanged and in their places.
    void configFileBytes_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("after");
        QTest::newRow("saved into the group that holds the web port")
            << "config-webport.ini" << true << "saved-webport.ini";
        QTest::newRow("saved as a new group") << "config-nologin.ini" << true << "saved-nologin.ini";
        QTest::newRow("not saved: the six keys emptied")
            << "config-webport.ini" << false << "forgotten-webport.ini";
    }
    void configFileBytes()
    {
        QFETCH(QString, before);
        QFETCH(bool, save);
        QFETCH(QString, after);
        const QString data = clienttest::testData("/login/");
        QVERIFY(QFile::copy(data + before, m_fx.configPath()));
        QFile::setPermissions(m_fx.configPath(), QFile::ReadOwner | QFile::WriteOwner);
        QFile expectedFile(data + after);
        QVERIFY(expectedFile.open(QIODevice::ReadOnly));
        QByteArray expected = expectedFile.readAll();
        expected.replace("@PASSWORD@", encryptPasswordText("admin123").toLatin1());

        Dialog d;
        d.fill("127.0.0.1", "9000", "admin", "admin123");
        d.save->setChecked(save);
        d.autoLogin->setChecked(save);
        d.clickLogin();
        QCOMPARE(d.dlg.result(), int(QDialog::Accepted));
        QCOMPARE(m_fx.readFile("Config.ini"), expected);
    }

    // An address typed with spaces around it is logged in, kept for the run and saved without
    // them, so the saved login works at the next start and finds its own entry again.
    void addressWithSpacesSavedTrimmed()
    {
        for (int round = 0; round < 2; ++round) {
            Dialog d;
            d.fill("  127.0.0.1 ", "9000", "admin", "admin123");
            d.save->setChecked(true);
            d.clickLogin();
            QCOMPARE(d.dlg.result(), int(QDialog::Accepted));
            QCOMPARE(CorsettControl::calls("P_Client_Login").value(round).args.value(0), QString("127.0.0.1"));
            QCOMPARE(m_fx.config("Login_Info/ServerIP").toString(), QString("127.0.0.1"));
            QCOMPARE(m_fx.userConfig("Login_Info0/ServerIP").toString(), QString("127.0.0.1"));
            QCOMPARE(settings().ServerIP, QString("127.0.0.1"));
            // The same address keeps its one entry.
            QCOMPARE(m_fx.userConfig("Login_Count/Count").toInt(), 1);
        }
        Dialog d;
        d.fill(" 127.0.0.1", "9000", "admin", "admin123");
        d.save->setChecked(false);
        d.clickLogin();
        QCOMPARE(d.dlg.result(), int(QDialog::Accepted));
        QCOMPARE(m_fx.userConfig("Login_Info0/ServerIP").toString(), QString());
        QCOMPARE(m_fx.userConfig("Login_Info0/Password").toString(), QString());
    }

    // Files written before addresses were trimmed: the automatic login with the saved values
    // works, and the saved entry is found again (updated when saved, blanked when not).
    void olderFilesWithSpaces_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("saved again") << true;
        QTest::newRow("password no longer saved") << false;
    }
    void olderFilesWithSpaces()
    {
        QFETCH(bool, save);
        {
            CIniSettings c(m_fx.configPath());
            saveAutoLogin(c, " 127.0.0.1 ");
            CIniSettings u(m_fx.userConfigPath());
            u.setValue("Login_Count/Count", 1);
            u.setValue("Login_Count/nLastSelect", "0");
            u.setValue("Login_Info0/ServerIP", " 127.0.0.1 ");
            u.setValue("Login_Info0/UserName", "admin");
            u.setValue("Login_Info0/Password", encryptPasswordText("admin123"));
        }
        // The scheduled tours of that login, kept under the address with its spaces.
        const QString oldPlans = m_fx.path("admin_ 127_0_0_1 .json");
        {
            QFile f(oldPlans);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[]");
        }
        QCOMPARE(CTourPlanMonitor::planReadPath(), oldPlans);
        Dialog d;
        d.save->setChecked(save);
        const SavedLogin saved = SavedLogins(m_fx.appPath()).configLogin();
        QString password;
        QVERIFY(decryptPasswordText(saved.password, &password));
        QCOMPARE(d.dlg.login(saved.serverIP, saved.serverPort, saved.userName, password), 0);
        QCOMPARE(settings().ServerIP, QString("127.0.0.1"));
        QCOMPARE(m_fx.userConfig("Login_Count/Count").toInt(), 1);
        QCOMPARE(m_fx.userConfig("Login_Info0/ServerIP").toString(), save ? QString("127.0.0.1") : QString());
        QCOMPARE(m_fx.userConfig("Login_Info0/Password").toString().isEmpty(), !save);
        QVERIFY(!m_fx.userConfig("Login_Info1/ServerIP").isValid());
        // Saved or not, the tours stay with the login in effect.
        // Read under the trimmed address (without the port, as that older version named it)
        // until the login's own file is written.
        QCOMPARE(CTourPlanMonitor::planReadPath(), m_fx.path("admin_127_0_0_1.json"));
        QCOMPARE(CTourPlanMonitor::planFilePath(), m_fx.path("admin@127.0.0.1_9000.json"));
        QVERIFY(QFile::exists(CTourPlanMonitor::planReadPath()));
        QVERIFY(!QFile::exists(oldPlans));
    }

    // Saved logins are found by server, address and port: a login to another server at the
    // same address keeps the first one's entry; an entry saved without a port (another writer)
    // is taken over once. Entries are "address|port|user", by entry number.
    void savedLoginPerServer_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("save");
        QTest::addColumn<QStringList>("after");
        const QString a = "127.0.0.1";
        QTest::newRow("another port adds an entry")
            << QStringList{a + "|9000|admin"} << "9001" << true << QStringList{a + "|9000|admin", a + "|9001|op"};
        QTest::newRow("ports compared as numbers")
            << QStringList{a + "|09000|admin"} << "9000" << true << QStringList{a + "|9000|op"};
        QTest::newRow("entry without a port is taken over")
            << QStringList{a + "||admin"} << "9001" << true << QStringList{a + "|9001|op"};
        QTest::newRow("own port before an entry without one")
            << QStringList{a + "||admin", a + "|9001|bob"} << "9001" << true
            << QStringList{a + "||admin", a + "|9001|op"};
        QTest::newRow("not saved forgets only its own server")
            << QStringList{a + "|9000|admin", a + "|9001|bob"} << "9001" << false
            << QStringList{a + "|9000|admin", "||"};
    }
    void savedLoginPerServer()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, port);
        QFETCH(bool, save);
        QFETCH(QStringList, after);
        {
            CIniSettings u(m_fx.userConfigPath());
            u.setValue("Login_Count/Count", before.size());
            for (int i = 0; i < before.size(); ++i) {
                const QStringList f = before[i].split('|');
                const QString g = QString("Login_Info%1/").arg(i);
                u.setValue(g + "UserName", f[2]);
                u.setValue(g + "Check", true);
                u.setValue(g + "ServerIP", f[0]);
                u.setValue(g + "ServerPort", f[1]);
                u.setValue(g + "Password", encryptPasswordText("old"));
                u.setValue(g + "WebPort", QString("80%1").arg(i));
            }
        }
        Dialog d;
        d.fill("127.0.0.1", port, "op", "pw");
        d.save->setChecked(save);
        CorsettControl::scriptResult("P_Client_Login", 0);
        d.clickLogin();
        QCOMPARE(d.dlg.result(), int(QDialog::Accepted));
        QCOMPARE(m_fx.userConfig("Login_Count/Count").toInt(), after.size());
        for (int i = 0; i < after.size(); ++i) {
            const QString g = QString("Login_Info%1/").arg(i);
            QCOMPARE(QStringList({m_fx.userConfig(g + "ServerIP").toString(), m_fx.userConfig(g + "ServerPort").toString(),
                                  m_fx.userConfig(g + "UserName").toString()})
                         .join('|'),
                     after[i]);
            // What the bridge stored stays with the entry.
            if (i < before.size())
                QCOMPARE(m_fx.userConfig(g + "WebPort").toString(), QString("80%1").arg(i));
        }
    }

    // Two servers at one address, each saved with its own login: the saved-user list tells
    // them apart, and the one picked fills its own port, user and password.
    void pickingOneOfTwoServersAtAnAddress_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("filled");
        QTest::newRow("first") << 0 << QStringList{"9000", "admin", "admin123"};
        QTest::newRow("second") << 1 << QStringList{"9001", "op", "pw"};
    }
    void pickingOneOfTwoServersAtAnAddress()
    {
        QFETCH(int, row);
        QFETCH(QStringList, filled);
        {
            Dialog first;
            first.fill("127.0.0.1", "9000", "admin", "admin123");
            first.save->setChecked(true);
            first.clickLogin();
            QCOMPARE(first.dlg.result(), int(QDialog::Accepted));
            Dialog second;
            second.fill("127.0.0.1", "9001", "op", "pw");
            second.save->setChecked(true);
            CorsettControl::scriptResult("P_Client_Login", 0);
            second.clickLogin();
            QCOMPARE(second.dlg.result(), int(QDialog::Accepted));
        }
        Dialog d;
        d.dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d.dlg));
        QStringList shown;
        int answered = -1;
        ModalSeam::setAnswerer([&](const ModalRequest &r) {
            CUserList *list = nullptr;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *l = qobject_cast<CUserList *>(w))
                    list = l;
            if (r.kind != ModalRequest::Dialog || !list)
                return int(QMessageBox::Ok);
            list->show();
            if (!QTest::qWaitForWindowExposed(list))
                return int(QDialog::Rejected);
            for (int i = 0; i < list->model()->rowCount(); ++i)
                shown << list->model()->index(i, 1).data().toString();
            auto *table = list->findChild<QTableView *>("tableView");
            if (row < list->model()->rowCount())
                clienttest::doubleClickAt(table->viewport(), table->visualRect(list->model()->index(row, 1)).center());
            answered = list->result();
            return answered;
        });
        auto *userBtn = d.dlg.findChild<QToolButton *>("userBtn");
        QTest::mouseClick(userBtn, Qt::LeftButton, {}, userBtn->rect().center());
        ModalSeam::setAnswerer({});
        QCOMPARE(shown, QStringList({"127.0.0.1:9000", "127.0.0.1:9001"}));
        QCOMPARE(answered, int(QDialog::Accepted));
        QCOMPARE(d.address->text(), QString("127.0.0.1"));
        QCOMPARE(QStringList({d.port->text(), d.user->text(), d.password->text()}), filled);
    }

    void tooLongPasswordIsNotSaved()
    {
        const QString longPassword(96, 'p');
        Dialog d;
        d.fill("10.1.2.3", "7000", "op", longPassword);
        d.save->setChecked(true);
        CorsettControl::scriptResult("P_Client_Login", 0);
        ModalSeam::clearRequests();
        d.clickLogin();
        QCOMPARE(d.dlg.result(), int(QDialog::Accepted));
        QCOMPARE(shownTexts(), QStringList{"Tip.Password too long to save"});
        QCOMPARE(m_fx.config("Login_Info/UserName").toString(), QString("op"));
        QCOMPARE(m_fx.config("Login_Info/Password").toString(), QString());
        QCOMPARE(m_fx.userConfig("Login_Info0/Password").toString(), QString());
        QCOMPARE(settings().Password, longPassword);
        // The longest password that fits is saved.
        Dialog again;
        again.save->setChecked(true);
        CorsettControl::scriptResult("P_Client_Login", 0);
        ModalSeam::clearRequests();
        QCOMPARE(again.dlg.login("10.1.2.3", "7000", "op", QString(95, 'p')), 0);
        QVERIFY(shownTexts().isEmpty());
        QString back;
        QVERIFY(decryptPasswordText(m_fx.config("Login_Info/Password").toString(), &back));
        QCOMPARE(back, QString(95, 'p'));
    }

    void automaticLoginFromSavedValues()
    {
        // What start-up does: the dialog is built (not shown), the flag is read, the saved
        // password is deciphered and login is called directly.
        {
            CIniSettings c(m_fx.configPath());
            saveAutoLogin(c, "127.0.0.1");
        }
        Dialog d;
        QVERIFY(settings().AutoLogin);
        const SavedLogin saved = SavedLogins(m_fx.appPath()).configLogin();
        QString password;
        QVERIFY(decryptPasswordText(saved.password, &password));
        QCOMPARE(d.dlg.login(saved.serverIP, saved.serverPort, saved.userName, password), 0);
        QVERIFY(!d.dlg.isVisible());
        QCOMPARE(m_fx.config("Login_Info/AutoLogin").toString(), QString("true"));
    }
};

QTEST_MAIN(TestLoginProcedure)
#include "tst_loginprocedure.moc"
