// The password change dialog: the local checks of the three entries, the server's answers and
// the one plain restart after a change.
#include <QtTest>
#include <QLineEdit>
#include <QToolButton>

#include "cclient.h"
#include "clock.h"
#include "cinisettings.h"
#include "cinitlanguage.h"
#include "cmodifypwdlg.h"
#include "corsett_control.h"
#include "launcher.h"
#include "modalseam.h"
#include "passwordcipher.h"

// Drives the password change dialog through its widgets and OnBnClickedOk, with fakes installed in
// place of the real services. The launcher records starts instead of spawning a process, and the
// manual clock is read before and after to measure the dialog's wait. The modal seam answers every
// message box with Ok and records it, and CorsettControl returns a scripted result per procedure
// name. initTestCase installs these fakes once, init empties their records before each function
// and data row, and cleanupTestCase removes them. Expected texts are the keys themselves, such as
// "Tip.Timeout!".
class TestCModifyPWDlg : public QObject
{
    Q_OBJECT
private:
    // Kept for the whole run and emptied in init; its start result can be forced to false with
    // setStartResult.
    platform::RecordingLauncher m_launcher;
    platform::ManualClock m_clock;

    // Finds an entry by object name and dereferences the result at once, so every name used here
    // must match the dialog's object names.
    static QLineEdit *field(CModifyPWDlg &dlg, const char *name) { return dlg.findChild<QLineEdit *>(name); }
    // Order is old, new, confirm, the same order as the "after" column of checks_data.
    static QStringList state(CModifyPWDlg &dlg)
    {
        return {field(dlg, "m_leOldPsw")->text(), field(dlg, "m_leNewPsw")->text(), field(dlg, "m_leConfirmPsw")->text()};
    }

private slots:
    void initTestCase()
    {
        platform::setLauncher(&m_launcher);
        platform::setClock(&m_clock);
        // Returning Ok at once lets the dialog's message boxes return without waiting, so a whole
        // click runs to its end inside one test line.
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
    }
    void cleanupTestCase()
    {
        // Cleared so that nothing keeps pointing at this object's members once the test object is
        // gone.
        platform::setLauncher(nullptr);
        platform::setClock(nullptr);
        ModalSeam::setAnswerer(nullptr);
        // Releases the client singleton that savedLoginsTakeTheNewPassword reached through
        // instance().
        CClient::release();
    }
    // Runs before every test function and every data row, so counts such as requests().size() == 1
    // see only the current case.
    void init()
    {
        ModalSeam::clearRequests();
        CorsettControl::clearCalls();
        m_launcher.clear();
    }

    void form()
    {
        CModifyPWDlg dlg;
        for (const char *name : {"m_leOldPsw", "m_leNewPsw", "m_leConfirmPsw"})
            QCOMPARE(field(dlg, name)->echoMode(), QLineEdit::Password);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Top.Client-Tool.Modify Password"));
        QVERIFY(dlg.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(dlg.findChild<QToolButton *>("m_btnOk")->text(), QStringLiteral("Tool.Confirm"));
        QCOMPARE(dlg.findChild<QToolButton *>("m_btnCancel")->text(), QStringLiteral("Tool.Cancel"));
    }

    // Length limits are tested at both edges. Five characters are refused and six pass, twenty
    // pass in every field, and twenty-one in any field is refused and clears all three. A mismatch
    // clears only the confirmation.
    void checks_data()
    {
        QTest::addColumn<QString>("oldPw");
        QTest::addColumn<QString>("newPw");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("message"); // empty: sent to the server
        QTest::addColumn<QStringList>("after");

        const QString twenty(20, QLatin1Char('a'));
        // The four-byte UTF-8 sequence is one code point outside the BMP, stored as a surrogate
        // pair. That makes 20 characters but 21 units, and the refusal shows the limit counts
        // UTF-16 units.
        const QString wide = QString(19, QLatin1Char('b')) + QString::fromUtf8("\xf0\x9f\x94\x92"); // 21 UTF-16 units
        QTest::newRow("new too short") << "old" << "12345" << "12345" << "Tip.Password size must be more than 6!"
                                       << QStringList{"old", "12345", "12345"};
        // The old password is not checked for emptiness locally; this row goes on to the server.
        QTest::newRow("six, empty old") << "" << "123456" << "123456" << "" << QStringList{"", "123456", "123456"};
        QTest::newRow("twenty everywhere") << twenty << twenty << twenty << "" << QStringList{twenty, twenty, twenty};
        // Only the old entry is too long, yet all three entries are cleared.
        QTest::newRow("old too long") << twenty + "a" << "123456" << "123456" << "Tip.Input string is overload!"
                                      << QStringList{"", "", ""};
        QTest::newRow("new too long in UTF-16") << "old" << wide << wide << "Tip.Input string is overload!"
                                                << QStringList{"", "", ""};
        QTest::newRow("confirm too long") << "old" << "123456" << twenty + "x" << "Tip.Input string is overload!"
                                          << QStringList{"", "", ""};
        // The comparison is case-sensitive, and the old and new entries survive the refusal.
        QTest::newRow("confirm differs in case") << "old" << "abcdef" << "abcdeF" << "Tip.Failed to confirm password!"
                                                 << QStringList{"old", "abcdef", ""};
    }

    void checks()
    {
        QFETCH(QString, oldPw);
        QFETCH(QString, newPw);
        QFETCH(QString, confirm);
        QFETCH(QString, message);
        QFETCH(QStringList, after);
        CModifyPWDlg dlg;
        field(dlg, "m_leOldPsw")->setText(oldPw);
        field(dlg, "m_leNewPsw")->setText(newPw);
        field(dlg, "m_leConfirmPsw")->setText(confirm);
        // Refused by the server here, so the dialog stays open.
        if (message.isEmpty())
            CorsettControl::scriptResult(QStringLiteral("P_Client_ModifyPassword"), -21);
        // Clicking the button, rather than calling the slot, also checks that the button is
        // connected to it.
        dlg.findChild<QToolButton *>("m_btnOk")->click();
        const auto boxes = ModalSeam::requests();
        // A local refusal stops before the server, and the scripted -21 yields one box, so each
        // row shows exactly one.
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().icon, QMessageBox::Warning);
        QCOMPARE(boxes.first().title, QStringLiteral("System.Prompt"));
        QCOMPARE(boxes.first().text, message.isEmpty() ? QStringLiteral("Tip.Invalid old password!") : message);
        // A local refusal never calls the procedure; a row that passes the checks calls it once.
        QCOMPARE(CorsettControl::calls(QStringLiteral("P_Client_ModifyPassword")).size(), message.isEmpty() ? 1 : 0);
        QCOMPARE(state(dlg), after);
        QVERIFY(m_launcher.requests().isEmpty());
    }

    void serverAnswers_data()
    {
        QTest::addColumn<int>("sdk");
        QTest::addColumn<QString>("message");
        // Zero is the only success; -21, -22 and -6 have their own texts, and any other code gets
        // the generic text with the code in brackets, as in -601 giving "(-601)".
        QTest::newRow("changed") << 0 << "Tip.Success to modify password,Please login again!";
        QTest::newRow("old password wrong") << -21 << "Tip.Invalid old password!";
        QTest::newRow("not stored") << -22 << "Tip.Failed to write new password to database!";
        QTest::newRow("timeout") << -6 << "Tip.Timeout!";
        QTest::newRow("other, with its code") << -601 << "Tip.Failed to modify password! (-601)";
    }

    void serverAnswers()
    {
        QFETCH(int, sdk);
        QFETCH(QString, message);
        CModifyPWDlg dlg;
        QSignalSpy accepted(&dlg, &QDialog::accepted);
        field(dlg, "m_leOldPsw")->setText("old");
        field(dlg, "m_leNewPsw")->setText("secret1");
        field(dlg, "m_leConfirmPsw")->setText("secret1");
        const qint64 before = m_clock.tickMs();
        CorsettControl::scriptResult(QStringLiteral("P_Client_ModifyPassword"), sdk);
        dlg.OnBnClickedOk();
        QCOMPARE(ModalSeam::requests().size(), 1);
        QCOMPARE(ModalSeam::requests().first().text, message);
        if (sdk != 0) {
            QCOMPARE(accepted.count(), 0);
            // Unlike local refusals, a server refusal leaves all three entries as typed.
            QCOMPARE(state(dlg), (QStringList{"old", "secret1", "secret1"}));
            QVERIFY(m_launcher.requests().isEmpty());
            return;
        }
        // One plain start of the same program, no arguments; the wait passes on the clock.
        QCOMPARE(accepted.count(), 1);
        const auto starts = m_launcher.requests();
        QCOMPARE(starts.size(), 1);
        QVERIFY(starts.first().detached);
        QCOMPARE(starts.first().program, QCoreApplication::applicationFilePath());
        QVERIFY(starts.first().arguments.isEmpty());
        // The difference is exactly RestartWaitMs, so the wait before the restart goes through the
        // clock.
        QCOMPARE(m_clock.tickMs() - before, qint64(CModifyPWDlg::RestartWaitMs));
    }

    // After a change, the saved logins of this account (user, address and port; a port written
    // with a leading zero is the same port) hold the new password, ciphered, so the automatic
    // login at the restart works; other accounts, another server's on the same address, and
    // logins saved without a password stay as they were.
    void savedLoginsTakeTheNewPassword_data()
    {
        QTest::addColumn<bool>("configSaved");
        QTest::addColumn<QString>("configPort");
        QTest::addColumn<bool>("configChanged");
        // configSaved false writes an empty password into Config.ini; configPort is the port of
        // Config.ini's last login.
        QTest::newRow("saved everywhere") << true << "9000" << true;
        QTest::newRow("last login saved without password") << false << "9000" << false;
        QTest::newRow("last login on another server of the address") << true << "9001" << false;
        QTest::newRow("last login's port with a leading zero") << true << "09000" << true;
    }
    void savedLoginsTakeTheNewPassword()
    {
        QFETCH(bool, configSaved);
        QFETCH(QString, configPort);
        QFETCH(bool, configChanged);
        // The checks below read Config.ini and UserConfig.ini back from this directory, so the
        // dialog must find its files through the path given to init.
        QTemporaryDir dir;
        QDir(dir.path()).mkpath("Language");
        QDir(dir.path()).mkpath("skin/Pellmark");
        QFile skin(dir.filePath("skin/Pellmark/skin.xml"));
        QVERIFY(skin.open(QIODevice::WriteOnly));
        skin.write("<Skin/>");
        skin.close();
        CInitLanguage::instance()->init(dir.path());
        const QString oldCipher = encryptPasswordText("old");
        {
            CIniSettings c(dir.filePath("Config.ini"));
            c.setValue("Login_Info/UserName", "admin");
            c.setValue("Login_Info/ServerIP", "127.0.0.1");
            c.setValue("Login_Info/ServerPort", configPort);
            c.setValue("Login_Info/Password", configSaved ? oldCipher : QString());
            c.setValue("skin/Language", "English");
            CIniSettings u(dir.filePath("UserConfig.ini"));
            // The count of five matches the groups Login_Info0 to Login_Info4 written below.
            u.setValue("Login_Count/Count", 5);
            // Entries 0 and 4 match the account in spite of a leading space in the address or port
            // and a leading zero. Entry 1 differs by user, entry 2 by address and entry 3 by port.
            const char *users[] = {"admin", "operator", "admin", "admin", "admin"};
            const char *servers[] = {" 127.0.0.1", "127.0.0.1", "10.0.0.5", "127.0.0.1", "127.0.0.1"};
            const char *ports[] = {"9000", "9000", "9000", "9001", " 09000"};
            for (int i = 0; i < 5; ++i) {
                const QString g = QStringLiteral("Login_Info%1/").arg(i);
                u.setValue(g + "UserName", users[i]);
                u.setValue(g + "ServerIP", servers[i]);
                u.setValue(g + "ServerPort", ports[i]);
                u.setValue(g + "Password", oldCipher);
            }
        }
        // The in-memory settings of the logged-in account are what saved entries are compared
        // against.
        LocalSettings &s = CClient::instance()->localSettings();
        s.UserName = "admin";
        s.ServerIP = "127.0.0.1";
        s.ServerPort = "9000";
        s.Password = "old";
        CModifyPWDlg dlg;
        field(dlg, "m_leOldPsw")->setText("old");
        field(dlg, "m_leNewPsw")->setText("secret1");
        field(dlg, "m_leConfirmPsw")->setText("secret1");
        CorsettControl::scriptResult(QStringLiteral("P_Client_ModifyPassword"), 0);
        dlg.OnBnClickedOk();
        QCOMPARE(s.Password, QStringLiteral("secret1"));
        // The decoders' logins on their keep-alive threads take the new one.
        QCOMPARE(CClient::instance()->sharedServerLogin().password, QStringLiteral("secret1"));

        // An empty cipher gives an empty string; a cipher that fails to decrypt gives "?", which
        // equals no expected value.
        auto password = [&dir](const char *file, const QString &key) {
            const QString cipher = CIniSettings(dir.filePath(file)).value(key).toString();
            QString plain;
            return cipher.isEmpty() ? QString() : decryptPasswordText(cipher, &plain) ? plain : QStringLiteral("?");
        };
        // With a matching last login the new password is saved. Otherwise the old cipher stays, or
        // the entry stays empty when no password was saved.
        QCOMPARE(password("Config.ini", "Login_Info/Password"),
                 configChanged ? QStringLiteral("secret1") : configSaved ? QStringLiteral("old") : QString());
        // Saving the password leaves the other keys of Config.ini intact.
        QCOMPARE(CIniSettings(dir.filePath("Config.ini")).value("skin/Language").toString(), QStringLiteral("English"));
        // Only the two matching entries, 0 and 4, take the new password.
        QCOMPARE(password("UserConfig.ini", "Login_Info0/Password"), QStringLiteral("secret1"));
        QCOMPARE(password("UserConfig.ini", "Login_Info1/Password"), QStringLiteral("old"));
        QCOMPARE(password("UserConfig.ini", "Login_Info2/Password"), QStringLiteral("old"));
        QCOMPARE(password("UserConfig.ini", "Login_Info3/Password"), QStringLiteral("old"));
        QCOMPARE(password("UserConfig.ini", "Login_Info4/Password"), QStringLiteral("secret1"));
        // Saving adds no box of its own when it works.
        QCOMPARE(ModalSeam::requests().size(), 1); // the success alone
        // Released so later tests do not use a language instance bound to the temporary directory
        // removed at the end of this function.
        CInitLanguage::release();
    }

    // A new password the cipher cannot take (a NUL inside would cut it short): the saved logins
    // keep the old one, and the operator is told so after the success.
    void newPasswordNotKeptIsTold()
    {
        CModifyPWDlg dlg;
        const QString password = QStringLiteral("secret") + QChar(0) + QStringLiteral("1");
        field(dlg, "m_leOldPsw")->setText("old");
        field(dlg, "m_leNewPsw")->setText(password);
        field(dlg, "m_leConfirmPsw")->setText(password);
        // The entry keeps the embedded NUL, so the dialog really receives a password with one.
        QCOMPARE(field(dlg, "m_leNewPsw")->text(), password);
        CorsettControl::scriptResult(QStringLiteral("P_Client_ModifyPassword"), 0);
        dlg.OnBnClickedOk();
        QStringList texts;
        for (const ModalRequest &r : ModalSeam::requests())
            texts << r.text;
        // The success box comes first and the note about the automatic login follows it.
        QCOMPARE(texts, (QStringList{"Tip.Success to modify password,Please login again!",
                                     "Tip.New password not kept for the automatic login"}));
    }

    // The new copy cannot be started: the operator is told to start the program again.
    void failedRestartIsTold()
    {
        CModifyPWDlg dlg;
        field(dlg, "m_leOldPsw")->setText("old");
        field(dlg, "m_leNewPsw")->setText("secret1");
        field(dlg, "m_leConfirmPsw")->setText("secret1");
        CorsettControl::scriptResult(QStringLiteral("P_Client_ModifyPassword"), 0);
        // Forced to fail for this click only and reset right after, so later tests start normally.
        m_launcher.setStartResult(false);
        dlg.OnBnClickedOk();
        m_launcher.setStartResult(true);
        // The start is attempted exactly once, with no second try after the failure.
        QCOMPARE(m_launcher.requests().size(), 1);
        const QList<ModalRequest> boxes = ModalSeam::requests();
        QCOMPARE(boxes.size(), 2);
        // Two boxes: the success, then the restart failure.
        QCOMPARE(boxes.last().text, QStringLiteral("Tip.Restart failed, start it again!"));
    }

    void cancelRejects()
    {
        CModifyPWDlg dlg;
        QSignalSpy rejected(&dlg, &QDialog::rejected);
        dlg.findChild<QToolButton *>("m_btnCancel")->click();
        QCOMPARE(rejected.count(), 1);
        // Cancelling rejects the dialog without ever calling the procedure.
        QVERIFY(CorsettControl::calls(QStringLiteral("P_Client_ModifyPassword")).isEmpty());
    }
};

// QTEST_MAIN supplies main with an application object; the .moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestCModifyPWDlg)
#include "tst_cmodifypwdlg.moc"
