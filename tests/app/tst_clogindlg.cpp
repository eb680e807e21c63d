/*
 * Tests the login dialog without a server by building CLoginDlg against a LoginFixture that init
 * resets before each test. Tests write last-login keys into Config.ini and entries into
 * UserConfig.ini, then check the address, port, user and password fields, the save and auto-login
 * boxes, and the AutoLogin flag held in CClient's local settings. Every message box or dialog the
 * code opens goes through ModalSeam. A test replaces its answerer to act on the user list or
 * language chooser while that window is up. The answerer's return value becomes the modal's
 * result.
 */
#include <QtTest>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include "cclient.h"
#include "clanguagedlg.h"
#include "clogindlg.h"
#include "cuserlist.h"
#include "helper_loginfixture.h"
#include "modalseam.h"
#include "passwordcipher.h"

namespace {
// Finds the dialog's four editors and two check boxes by object name; a member stays null if no
// child carries that name.
struct Fields
{
    QLineEdit *address, *port, *user, *password;
    QCheckBox *save, *autoLogin;
    explicit Fields(QWidget *dlg)
        : address(dlg->findChild<QLineEdit *>("servaddrLE")),
          port(dlg->findChild<QLineEdit *>("portLE")),
          user(dlg->findChild<QLineEdit *>("usernameLE")),
          password(dlg->findChild<QLineEdit *>("passwordLE")),
          save(dlg->findChild<QCheckBox *>("saveCB")),
          autoLogin(dlg->findChild<QCheckBox *>("autoCB"))
    {
    }
};

// Lets data rows store a password in the same encrypted text form that the saved settings hold.
QString cipher(const QString &password)
{
    return encryptPasswordText(password);
}

// The local position stays `local` while the global one is that point mapped to the screen plus
// globalShift. So a move with shift (40, 25) reports the pointer 40 px right and 25 px lower than
// the press, without changing the local point.
void pressAt(QWidget *w, const QPoint &local, QEvent::Type type = QEvent::MouseButtonPress,
             const QPoint &globalShift = QPoint())
{
    // A move carries no triggering button; a press and a release name the left one.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    // The held-buttons state is left for a press and a move, and none after a release, as a real
    // drag reports it.
    QMouseEvent ev(type, QPointF(local), QPointF(w->mapToGlobal(local) + globalShift), button,
                   type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &ev);
}

// A reference, so a test can both reset the flag and read what the dialog's boxes wrote into the
// shared settings.
bool &autoLoginFlag()
{
    return CClient::instance()->localSettings().AutoLogin;
}
} // namespace

// Everything of the login dialog that does not need the server.
class TestLoginDlg : public QObject
{
    Q_OBJECT
    LoginFixture m_fx;

    // Writes a whole last-login group to Config.ini, always port 6000 and user alice; only the
    // address, the two ticks and the stored password vary.
    void saveConfigLogin(const QString &ip, bool check, bool autoLogin, const QString &password)
    {
        m_fx.setConfig("Login_Info/ServerIP", ip);
        m_fx.setConfig("Login_Info/ServerPort", "6000");
        m_fx.setConfig("Login_Info/UserName", "alice");
        m_fx.setConfig("Login_Info/Check", check);
        m_fx.setConfig("Login_Info/AutoLogin", autoLogin);
        m_fx.setConfig("Login_Info/Password", password);
    }
    // Writes entry n as group Login_Info<n> of UserConfig.ini; its port is "70" followed by n, so
    // entry 1 gets "701".
    void saveUserEntry(int n, const QString &ip, const QString &user, bool check, bool autoLogin,
                       const QString &password)
    {
        const QString g = QString("Login_Info%1/").arg(n);
        m_fx.setUserConfig(g + "ServerIP", ip);
        m_fx.setUserConfig(g + "ServerPort", "70" + QString::number(n));
        m_fx.setUserConfig(g + "UserName", user);
        m_fx.setUserConfig(g + "Check", check);
        m_fx.setUserConfig(g + "AutoLogin", autoLogin);
        m_fx.setUserConfig(g + "Password", password);
        // Raises Count to n + 1 only when it does not yet cover n. An absent key reads as 0, so
        // entry 0 sets Count to 1, and rewriting a lower entry later never shrinks it.
        if (m_fx.userConfig("Login_Count/Count").toInt() <= n)
            m_fx.setUserConfig("Login_Count/Count", n + 1);
    }

private slots:
    // Ends the SDK and its threads while the application still runs.
    void cleanupTestCase() { CClient::release(); }

    // Each test starts from reset files, the flag off, no recorded modals, and every modal
    // answered Ok.
    void init()
    {
        m_fx.reset();
        autoLoginFlag() = false;
        ModalSeam::clearRequests();
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
    }
    // Drops the answerer, so a lambda that captured a finished test's locals by reference is not
    // called again.
    void cleanup() { ModalSeam::setAnswerer({}); }

    // The expected texts are the keys the dialog shows in this setup. Equal minimum and maximum
    // sizes of 450 x 366 mean a fixed window.
    void textsAndWindow()
    {
        CLoginDlg dlg;
        Fields f(&dlg);
        QCOMPARE(dlg.windowTitle(), QString("Top.Client"));
        QCOMPARE(f.user->placeholderText(), QString("Login.Username"));
        QCOMPARE(f.address->placeholderText(), QString("Login.ServerIp"));
        QCOMPARE(f.password->echoMode(), QLineEdit::Password);
        QCOMPARE(dlg.findChild<QPushButton *>("loginBtn")->text(), QString("Login.OK"));
        QCOMPARE(f.save->text(), QString("Login.Save"));
        QCOMPARE(dlg.findChild<QToolButton *>("userBtn")->toolTip(), QString("LocalSet.UserList"));
        QVERIFY(dlg.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(dlg.minimumSize(), QSize(450, 366));
        QCOMPARE(dlg.maximumSize(), QSize(450, 366));
        QVERIFY(dlg.findChild<QPushButton *>("loginBtn")->isDefault());
        // Nothing is written by building the dialog.
        QVERIFY(!QFile::exists(m_fx.configPath()));
        // Building the dialog must not create either settings file.
        QVERIFY(!QFile::exists(m_fx.userConfigPath()));
    }

    // The last three rows store text the dialog refuses to show, leaving the password field empty
    // even though saving is ticked.
    void lastLoginFromConfig_data()
    {
        QTest::addColumn<bool>("check");
        QTest::addColumn<bool>("autoLogin");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("saved password") << true << false << cipher("s3cret") << "s3cret";
        QTest::newRow("auto login") << true << true << cipher("s3cret") << "s3cret";
        QTest::newRow("not saved") << false << false << cipher("s3cret") << "";
        QTest::newRow("lower-case text refused") << true << false << cipher("s3cret").toLower() << "";
        QTest::newRow("odd length refused") << true << false << QString("ABC") << "";
        // 208 'A' characters have an even length and only upper-case letters, yet are refused, so
        // length alone decides this row.
        QTest::newRow("too long refused") << true << false << QString(208, 'A') << "";
    }
    // The user entry is saved with another address and user, so every compared field proves
    // Config.ini was read instead.
    void lastLoginFromConfig()
    {
        QFETCH(bool, check);
        QFETCH(bool, autoLogin);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        saveConfigLogin("10.1.1.1", check, autoLogin, stored);
        // "Config.ini" wins over the last saved entry.
        saveUserEntry(0, "10.9.9.9", "bob", true, false, cipher("other"));
        CLoginDlg dlg;
        Fields f(&dlg);
        QCOMPARE(f.address->text(), QString("10.1.1.1"));
        QCOMPARE(f.port->text(), QString("6000"));
        QCOMPARE(f.user->text(), QString("alice"));
        QCOMPARE(f.save->isChecked(), check);
        QCOMPARE(f.autoLogin->isChecked(), autoLogin);
        QCOMPARE(f.password->text(), shown);
        // The shared flag follows the stored AutoLogin tick when the dialog loads.
        QCOMPARE(autoLoginFlag(), autoLogin);
    }

    void lastLoginFromUserConfig()
    {
        // No address in "Config.ini": the entry named by nLastSelect fills the fields, and its
        // automatic login checks both boxes and sets the flag.
        m_fx.setConfig("Login_Info/ServerIP", "");
        // Entry 0 exists but is not the one named by nLastSelect.
        saveUserEntry(0, "10.0.0.1", "alice", true, false, cipher("a"));
        saveUserEntry(1, "10.0.0.2", "bob", true, true, cipher("b-pass"));
        m_fx.setUserConfig("Login_Count/nLastSelect", "1");
        CLoginDlg dlg;
        Fields f(&dlg);
        QCOMPARE(f.address->text(), QString("10.0.0.2"));
        // "701" comes from saveUserEntry's port rule for entry 1.
        QCOMPARE(f.port->text(), QString("701"));
        QCOMPARE(f.user->text(), QString("bob"));
        QCOMPARE(f.password->text(), QString("b-pass"));
        QVERIFY(f.save->isChecked());
        QVERIFY(f.autoLogin->isChecked());
        QVERIFY(autoLoginFlag());
    }

    // Here nLastSelect is never written and entry 0 is the blank one; the complete entry 1 is not
    // used.
    void noLastLogin()
    {
        // nLastSelect names a blank entry (as after clearing): the fields stay empty.
        saveUserEntry(0, "", "", false, false, "");
        saveUserEntry(1, "10.0.0.2", "bob", true, false, cipher("b"));
        CLoginDlg dlg;
        Fields f(&dlg);
        QCOMPARE(f.address->text(), QString());
        QCOMPARE(f.user->text(), QString());
        QVERIFY(!f.save->isChecked());
    }

    // Ticking auto-login ticks save, unticking save unticks auto-login, and the shared flag always
    // follows the auto-login box.
    void checkBoxCoupling()
    {
        CLoginDlg dlg;
        Fields f(&dlg);
        f.autoLogin->setChecked(true);
        QVERIFY(f.save->isChecked());
        QVERIFY(autoLoginFlag());
        f.save->setChecked(false);
        QVERIFY(!f.autoLogin->isChecked());
        QVERIFY(!autoLoginFlag());
        // Saving the password alone does not turn on the automatic login.
        f.save->setChecked(true);
        QVERIFY(!f.autoLogin->isChecked());
        f.autoLogin->setChecked(true);
        f.autoLogin->setChecked(false);
        // Unticking auto-login leaves save as it was.
        QVERIFY(f.save->isChecked());
        QVERIFY(!autoLoginFlag());
    }

    // selectSavedLogin takes an entry index. A valid one fills every field and both boxes; -1
    // changes nothing; an index past Count empties the fields.
    void selectSavedLogin()
    {
        saveUserEntry(0, "10.0.0.1", "alice", true, true, cipher("pa"));
        saveUserEntry(1, "10.0.0.2", "bob", false, false, "");
        CLoginDlg dlg;
        Fields f(&dlg);
        dlg.selectSavedLogin(0);
        QCOMPARE(f.user->text(), QString("alice"));
        QCOMPARE(f.password->text(), QString("pa"));
        QVERIFY(f.autoLogin->isChecked());
        // An entry without a saved password keeps what was typed.
        f.password->setText("typed");
        dlg.selectSavedLogin(1);
        QCOMPARE(f.address->text(), QString("10.0.0.2"));
        // Entry 1 has no saved password, so the password the user typed stays.
        QCOMPARE(f.password->text(), QString("typed"));
        QVERIFY(!f.save->isChecked());
        QVERIFY(!f.autoLogin->isChecked());
        QVERIFY(!autoLoginFlag());
        // The password saved for another login does not stay for this one.
        dlg.selectSavedLogin(0);
        QCOMPARE(f.password->text(), QString("pa"));
        dlg.selectSavedLogin(1);
        QCOMPARE(f.password->text(), QString());
        dlg.selectSavedLogin(-1);
        // -1 leaves the fields from the last selection.
        QCOMPARE(f.address->text(), QString("10.0.0.2"));
        // No such entry: empty fields, both boxes off.
        dlg.selectSavedLogin(7);
        QCOMPARE(f.address->text(), QString());
        QCOMPARE(f.user->text(), QString());
        QVERIFY(!f.save->isChecked());
    }

    void userListChooses_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("expectedAddress");
        QTest::newRow("choose second row") << "row2" << "10.0.0.2";
        QTest::newRow("cancel") << "cancel" << "typed";
        QTest::newRow("clear keeps the fields") << "clear" << "typed";
    }
    // While the user list runs modally, the answerer finds the list among the top-level widgets,
    // acts on it and returns the list's own result as the modal's answer.
    void userListChooses()
    {
        QFETCH(QString, action);
        QFETCH(QString, expectedAddress);
        saveUserEntry(0, "10.0.0.1", "alice", true, false, cipher("pa"));
        saveUserEntry(1, "10.0.0.2", "bob", true, false, cipher("pb"));
        m_fx.setConfig("Login_Info/ServerIP", "");
        CLoginDlg dlg;
        Fields f(&dlg);
        f.address->setText("typed");
        QString title;
        ModalSeam::setAnswerer([&](const ModalRequest &r) {
            // Other modals get Yes for a question, which confirms Clear, and Ok for anything else.
            if (r.kind != ModalRequest::Dialog)
                return int(r.icon == QMessageBox::Question ? QMessageBox::Yes : QMessageBox::Ok);
            title = r.title;
            CUserList *list = nullptr;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *l = qobject_cast<CUserList *>(w))
                    list = l;
            if (!list)
                return int(QDialog::Rejected);
            if (action == "row2")
                list->slotRowDoubleClicked(list->model()->index(1, 1));
            else if (action == "cancel")
                list->findChild<QPushButton *>("btnCancel")->click();
            else
                list->findChild<QPushButton *>("btnClear")->click();
            return list->result();
        });
        dlg.findChild<QToolButton *>("userBtn")->click();
        QCOMPARE(title, QString("LocalSet.UserList"));
        // Cancel and Clear both leave the typed address untouched; only choosing a row refills it.
        QCOMPARE(f.address->text(), expectedAddress);
        if (action == "row2")
            QCOMPARE(f.password->text(), QString("pb"));
        // Clear empties the user file: Count falls to 0 and entry 1's address is gone.
        if (action == "clear") {
            QCOMPARE(m_fx.userConfig("Login_Count/Count").toInt(), 0);
            QCOMPARE(m_fx.userConfig("Login_Info1/ServerIP").toString(), QString());
        }
    }

    // The strip is 62 px high, and both y = 0 and y = 62 start a drag, so its bottom pixel row
    // counts as part of it.
    void dragStrip_data()
    {
        QTest::addColumn<int>("y");
        QTest::addColumn<bool>("drags");
        QTest::newRow("top edge") << 0 << true;
        QTest::newRow("last pixel of the strip") << 62 << true;
        QTest::newRow("first pixel below") << 63 << false;
        QTest::newRow("middle") << 200 << false;
    }
    void dragStrip()
    {
        QFETCH(int, y);
        QFETCH(bool, drags);
        CLoginDlg dlg;
        // A known position, so a move can be compared against a fixed start.
        dlg.move(100, 100);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QCOMPARE(dlg.height(), 366);
        QCOMPARE(dlg.dragStripHeight(), 62);
        const QPoint start = dlg.pos();
        pressAt(&dlg, QPoint(5, y));
        QCOMPARE(dlg.isDragging(), drags);
        // The local point does not change, so any move of the dialog comes only from the global
        // shift, here (40, 25).
        pressAt(&dlg, QPoint(5, y), QEvent::MouseMove, QPoint(40, 25));
        QCOMPARE(dlg.pos(), drags ? start + QPoint(40, 25) : start);
        pressAt(&dlg, QPoint(5, y), QEvent::MouseButtonRelease, QPoint(40, 25));
        QVERIFY(!dlg.isDragging());
        // After the release a move does nothing.
        const QPoint after = dlg.pos();
        // A later move without a press must not move the window.
        pressAt(&dlg, QPoint(5, y), QEvent::MouseMove, QPoint(90, 90));
        QCOMPARE(dlg.pos(), after);
    }

    // The answerer records the chooser's properties while it is open, since it is gone once the
    // button's handler returns.
    void languageButtonOpensTheChooser()
    {
        CLoginDlg dlg;
        Fields f(&dlg);
        f.address->setText("kept");
        ModalSeam::clearRequests();
        // The chooser as it is when it runs: no parent, a fixed 200 x 120 window that stays on
        // top with only a close button.
        bool found = false;
        // Starts as the login dialog, so only the chooser itself can make the null-parent
        // comparison pass.
        QWidget *parent = &dlg;
        Qt::WindowFlags flags;
        QSize minSize, maxSize;
        ModalSeam::setAnswerer([&](const ModalRequest &r) {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (auto *chooser = qobject_cast<CLanguageDlg *>(w)) {
                    found = true;
                    parent = chooser->parentWidget();
                    flags = chooser->windowFlags();
                    minSize = chooser->minimumSize();
                    maxSize = chooser->maximumSize();
                }
            }
            return r.kind == ModalRequest::Dialog ? int(QDialog::Rejected) : int(QMessageBox::Ok);
        });
        dlg.findChild<QToolButton *>("languageBtn")->click();
        QVERIFY(found);
        QCOMPARE(parent, static_cast<QWidget *>(nullptr));
        // Qt adds the system menu hint to a customized title bar with a close button.
        const Qt::WindowFlags wanted = Qt::WindowStaysOnTopHint | Qt::Window | Qt::WindowTitleHint
                                       | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint;
        // Every wanted flag must be present; extra flags such as the system menu hint are allowed.
        QCOMPARE(int(flags & wanted), int(wanted));
        // No minimise or maximise button.
        QCOMPARE(int(flags & Qt::WindowMinMaxButtonsHint), 0);
        // Fixed, 200 x 120 or more where the screen's DPI draws its letters larger.
        QCOMPARE(minSize, maxSize);
        // At least rather than exactly, since the size grows with the screen's DPI.
        QVERIFY(minSize.width() >= 200 && minSize.height() >= 120);
        // The chooser is gone once it returns.
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<CLanguageDlg *>(w));
        // Requests were cleared after building the dialog, so the one request left is the
        // chooser's own.
        const QList<ModalRequest> reqs = ModalSeam::requests();
        QCOMPARE(reqs.size(), 1);
        QCOMPARE(reqs[0].kind, ModalRequest::Dialog);
        QCOMPARE(reqs[0].objectName, QString("CLanguageDlg"));
        QCOMPARE(reqs[0].title, QString("LocalSet.Language"));
        // Opening the chooser leaves the typed address.
        QCOMPARE(f.address->text(), QString("kept"));
        QCOMPARE(dlg.findChild<QToolButton *>("languageBtn")->text(), QString("LocalSet.Language"));
    }

    // The automatic login ticked and the language chooser applied before any login: Config.ini
    // keeps what it held (a login that succeeds writes the tick; the chooser writes the
    // language alone).
    void autoLoginTickWaitsForALogin_data()
    {
        // Empty means the row writes no AutoLogin key at all.
        QTest::addColumn<QString>("held"); // empty: no such key
        QTest::newRow("not in the file") << QString();
        QTest::newRow("off in the file") << QString("false");
    }
    void autoLoginTickWaitsForALogin()
    {
        QFETCH(QString, held);
        // Only a non-empty value is written, so the first row has no key in the file.
        if (!held.isEmpty())
            m_fx.setConfig("Login_Info/AutoLogin", held);
        m_fx.setConfig("skin/Language", "English");
        // Resets the shared settings and reloads them from the fixture's files; load is expected
        // to return 0.
        CClient::instance()->localSettings() = LocalSettings();
        QCOMPARE(CClient::instance()->localSettings().load(m_fx.appPath(), LocalSettingsSdk()), 0);
        CLoginDlg dlg;
        Fields f(&dlg);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // A real mouse click on the box's left end rather than setChecked, so the dialog's
        // reaction to a user's tick is exercised.
        QTest::mouseClick(f.autoLogin, Qt::LeftButton, {}, QPoint(6, f.autoLogin->height() / 2));
        QVERIFY(f.autoLogin->isChecked());
        bool applied = false;
        ModalSeam::setAnswerer([&](const ModalRequest &r) {
            if (r.kind != ModalRequest::Dialog)
                return int(QMessageBox::Ok);
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (auto *chooser = qobject_cast<CLanguageDlg *>(w)) {
                    // Applies the language from inside the chooser while it is modal.
                    QTest::mouseClick(chooser->findChild<QToolButton *>("m_tbApply"), Qt::LeftButton);
                    applied = true;
                }
            }
            return int(QDialog::Accepted);
        });
        QTest::mouseClick(dlg.findChild<QToolButton *>("languageBtn"), Qt::LeftButton);
        QVERIFY(applied);
        // The key must exist afterwards only if it existed before, and keep the same text, so the
        // unsaved tick never reached the file.
        QCOMPARE(m_fx.config("Login_Info/AutoLogin").isValid(), !held.isEmpty());
        QCOMPARE(m_fx.config("Login_Info/AutoLogin").toString(), held);
        QCOMPARE(m_fx.config("skin/Language").toString(), QString("English"));
        // Applying a language leaves the tick on screen.
        QVERIFY(f.autoLogin->isChecked());
    }

    // The cancel button must both reject and hide the dialog.
    void closeButtonRejects()
    {
        CLoginDlg dlg;
        dlg.show();
        dlg.findChild<QToolButton *>("cancelBtn")->click();
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QVERIFY(!dlg.isVisible());
    }
};

// Creates the application and runs every private slot of TestLoginDlg.
QTEST_MAIN(TestLoginDlg)
#include "tst_clogindlg.moc"
