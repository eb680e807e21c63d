// The password change dialog: the local checks of the three entries, the server's answers and
// the one plain restart after a change.
#include <QtTest>
#include <QLineEdit>
#include <QToolButton>

#include "cclient.h"
#include "clock.h"
#include "cmodifypwdlg.h"
#include "corsett_control.h"
#include "launcher.h"
#include "modalseam.h"

class TestCModifyPWDlg : public QObject
{
    Q_OBJECT
private:
    platform::RecordingLauncher m_launcher;
    platform::ManualClock m_clock;

    static QLineEdit *field(CModifyPWDlg &dlg, const char *name) { return dlg.findChild<QLineEdit *>(name); }
    static QStringList state(CModifyPWDlg &dlg)
    {
        return {field(dlg, "m_leOldPsw")->text(), field(dlg, "m_leNewPsw")->text(), field(dlg, "m_leConfirmPsw")->text()};
    }

private slots:
    void initTestCase()
    {
        platform::setLauncher(&m_launcher);
        platform::setClock(&m_clock);
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
    }
    void cleanupTestCase()
    {
        platform::setLauncher(nullptr);
        platform::setClock(nullptr);
        ModalSeam::setAnswerer(nullptr);
        CClient::release();
    }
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

    void checks_data()
    {
        QTest::addColumn<QString>("oldPw");
        QTest::addColumn<QString>("newPw");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("message"); // empty: sent to the server
        QTest::addColumn<QStringList>("after");

        const QString twenty(20, QLatin1Char('a'));
        const QString wide = QString(19, QLatin1Char('b')) + QString::fromUtf8("\xf0\x9f\x94\x92"); // 21 UTF-16 units
        QTest::newRow("new too short") << "old" << "12345" << "12345" << "Tip.Password size must be more than 6!"
                                       << QStringList{"old", "12345", "12345"};
        QTest::newRow("six, empty old") << "" << "123456" << "123456" << "" << QStringList{"", "123456", "123456"};
        QTest::newRow("twenty everywhere") << twenty << twenty << twenty << "" << QStringList{twenty, twenty, twenty};
        QTest::newRow("old too long") << twenty + "a" << "123456" << "123456" << "Tip.Input string is overload!"
                                      << QStringList{"", "", ""};
        QTest::newRow("new too long in UTF-16") << "old" << wide << wide << "Tip.Input string is overload!"
                                                << QStringList{"", "", ""};
        QTest::newRow("confirm too long") << "old" << "123456" << twenty + "x" << "Tip.Input string is overload!"
                                          << QStringList{"", "", ""};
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
        dlg.findChild<QToolButton *>("m_btnOk")->click();
        const auto boxes = ModalSeam::requests();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().icon, QMessageBox::Warning);
        QCOMPARE(boxes.first().title, QStringLiteral("System.Prompt"));
        QCOMPARE(boxes.first().text, message.isEmpty() ? QStringLiteral("Tip.Invalid old password!") : message);
        QCOMPARE(CorsettControl::calls(QStringLiteral("P_Client_ModifyPassword")).size(), message.isEmpty() ? 1 : 0);
        QCOMPARE(state(dlg), after);
        QVERIFY(m_launcher.requests().isEmpty());
    }

    void serverAnswers_data()
    {
        QTest::addColumn<int>("sdk");
        QTest::addColumn<QString>("message");
        QTest::newRow("changed") << 0 << "Tip.Success to modify password,Please login again!";
        QTest::newRow("old password wrong") << -21 << "Tip.Invalid old password!";
        QTest::newRow("not stored") << -22 << "Tip.Failed to write new password to database!";
        QTest::newRow("timeout") << -6 << "Tip.Timeout!";
        QTest::newRow("other") << -1 << "Tip.Failed to modify password!";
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
        QCOMPARE(m_clock.tickMs() - before, qint64(CModifyPWDlg::RestartWaitMs));
    }

    void cancelRejects()
    {
        CModifyPWDlg dlg;
        QSignalSpy rejected(&dlg, &QDialog::rejected);
        dlg.findChild<QToolButton *>("m_btnCancel")->click();
        QCOMPARE(rejected.count(), 1);
        QVERIFY(CorsettControl::calls(QStringLiteral("P_Client_ModifyPassword")).isEmpty());
    }
};

QTEST_MAIN(TestCModifyPWDlg)
#include "tst_cmodifypwdlg.moc"
