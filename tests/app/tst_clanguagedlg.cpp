#include <QtTest>
#include <QComboBox>
#include <QLabel>
#include <QToolButton>
#include "cclient.h"
#include "cinisettings.h"
#include "cinitlanguage.h"
#include "clanguagedlg.h"
#include "launcher.h"
#include "modalseam.h"
#include "savedlogins.h"

class TestCLanguageDlg : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir *m_dir = nullptr;
    platform::RecordingLauncher m_launcher;

    void write(const QString &rel, const QByteArray &content)
    {
        const QString path = m_dir->filePath(rel);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    // Two languages (listed English first), the stored language in Config.ini and the record.
    void setUpApp(const QString &stored, bool withLanguages = true)
    {
        delete m_dir;
        m_dir = new QTemporaryDir;
        QDir().mkpath(m_dir->filePath("Language"));
        if (withLanguages) {
            write("Language/a.lang", "[Info]\nLanguage=English\n[String]\nOK=OK\nCancel=Cancel\n"
                                     "LocalSet.Language=Language\n");
            write("Language/b.lang", "[Info]\nLanguage=" + QByteArray("\xe7\xae\x80\xe4\xbd\x93\xe4\xb8\xad\xe6\x96\x87")
                                         + "\n[String]\nLocalSet.Language=" + QByteArray("\xe8\xaf\xad\xe8\xa8\x80") + "\n");
        }
        write("skin/Pellmark/skin.xml", "<Skin/>");
        write("Config.ini", "[skin]\nLanguage=" + stored.toUtf8() + "\n");
        CInitLanguage::release();
        CInitLanguage::instance()->init(m_dir->path());
        CClient::instance()->localSettings().Language = stored;
        m_launcher.clear();
    }

    QString storedLanguage()
    {
        CIniSettings ini(m_dir->filePath("Config.ini"));
        return ini.value("skin/Language").toString();
    }

    // Runs the apply in an event loop like the login dialog's; returns the loop's exit code
    // (-1 when nothing ended it).
    int applyInLoop(CLanguageDlg &dlg)
    {
        QEventLoop loop;
        QTimer::singleShot(0, &dlg, &CLanguageDlg::onApplyClicked);
        QTimer::singleShot(300, &loop, [&loop] { loop.exit(-1); });
        return loop.exec();
    }

private slots:
    void initTestCase()
    {
        platform::setLauncher(&m_launcher);
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
    }
    void init()
    {
        // An exit(773) leaves every later event loop returning at once until the application's
        // own loop runs again: run it briefly so each case starts like a fresh program.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }
    void cleanupTestCase()
    {
        platform::setLauncher(nullptr);
        CClient::release();
        CInitLanguage::release();
        delete m_dir;
    }

    void listsLanguagesOnTheStoredOne_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("current");
        QTest::newRow("second stored") << QString::fromUtf8("简体中文") << 1;
        QTest::newRow("first stored") << "English" << 0;
        QTest::newRow("stored name not listed: the first") << "english" << 0;
    }
    void listsLanguagesOnTheStoredOne()
    {
        QFETCH(QString, stored);
        QFETCH(int, current);
        setUpApp(stored);
        CLanguageDlg dlg;
        auto *combo = dlg.findChild<QComboBox *>("m_cmblanguage");
        QVERIFY(combo);
        QCOMPARE(combo->count(), 2);
        QCOMPARE(combo->itemText(0), QString("English"));
        QCOMPARE(combo->itemText(1), QString::fromUtf8("简体中文"));
        QCOMPARE(combo->currentIndex(), current);
    }

    void texts()
    {
        setUpApp(QString::fromUtf8("简体中文"));
        CLanguageDlg dlg;
        QCOMPARE(dlg.findChild<QLabel *>("m_lblanguage")->text(), QString::fromUtf8("语言"));
        QCOMPARE(dlg.findChild<QToolButton *>("m_tbApply")->text(), QString("OK"));
        QCOMPARE(dlg.findChild<QToolButton *>("m_tbCancel")->text(), QString("Cancel"));
        setUpApp("English");
        CLanguageDlg english;
        QCOMPARE(english.findChild<QLabel *>("m_lblanguage")->text(), QString("Language"));
    }

    // OK at once, as the dialog opens: the stored language stays and nothing restarts.
    void okAtOnceKeepsTheStoredLanguage()
    {
        setUpApp(QString::fromUtf8("简体中文"));
        write("Config.ini", "[skin]\nStyle=Pellmark\n");
        CLanguageDlg dlg;
        dlg.show();
        QCOMPARE(applyInLoop(dlg), -1);
        QCOMPARE(CClient::instance()->localSettings().Language, QString::fromUtf8("简体中文"));
        QCOMPARE(storedLanguage(), QString::fromUtf8("简体中文"));
        QVERIFY(m_launcher.requests().isEmpty());
        QVERIFY(dlg.isVisible());
    }

    // A key another program on the folder (or a hand edit) changed after this program read
    // Config.ini is not written back by OK; the language chosen here is.
    void okKeepsAnotherWritersKeys_data()
    {
        QTest::addColumn<int>("pick");
        QTest::newRow("stored language") << 0;
        QTest::newRow("other language") << 1;
    }
    void okKeepsAnotherWritersKeys()
    {
        QFETCH(int, pick);
        setUpApp("English");
        write("Config.ini", "[LocalSet_Info]\r\nRecordPath=/data/records\r\nAlarmVideo=false\r\n\r\n"
                            "[skin]\r\nLanguage=English\r\n");
        LocalSettings &s = CClient::instance()->localSettings();
        QCOMPARE(s.load(m_dir->path(), LocalSettingsSdk()), 0);
        write("Config.ini", "[LocalSet_Info]\r\nRecordPath=/mnt/other/records\r\nAlarmVideo=true\r\n\r\n"
                            "[skin]\r\nLanguage=English\r\n");
        CLanguageDlg dlg;
        dlg.findChild<QComboBox *>("m_cmblanguage")->setCurrentIndex(pick);
        dlg.show();
        applyInLoop(dlg);
        QCOMPARE(storedLanguage(), dlg.findChild<QComboBox *>("m_cmblanguage")->itemText(pick));
        CIniSettings ini(m_dir->filePath("Config.ini"));
        QCOMPARE(ini.value("LocalSet_Info/RecordPath").toString(), QString("/mnt/other/records"));
        QCOMPARE(ini.value("LocalSet_Info/AlarmVideo").toString(), QString("true"));
    }

    void applyStoresAndRestartsOnChange_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("withLanguages");
        QTest::addColumn<int>("pick");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("restart");
        QTest::newRow("first language picked") << QString::fromUtf8("简体中文") << true << 0
                                                         << "English" << true;
        QTest::newRow("other language") << "English" << true << 1 << QString::fromUtf8("简体中文") << true;
        QTest::newRow("stored language: no restart") << "English" << true << 0 << "English" << false;
        QTest::newRow("no languages: nothing chosen, nothing changes") << "English" << false << -1 << "English" << false;
    }
    void applyStoresAndRestartsOnChange()
    {
        QFETCH(QString, stored);
        QFETCH(bool, withLanguages);
        QFETCH(int, pick);
        QFETCH(QString, expected);
        QFETCH(bool, restart);
        setUpApp(stored, withLanguages);
        write("Config.ini", "[skin]\nStyle=Pellmark\n"); // the apply writes the language back
        CLanguageDlg dlg;
        dlg.findChild<QComboBox *>("m_cmblanguage")->setCurrentIndex(pick);
        dlg.show();
        const int code = applyInLoop(dlg);

        QCOMPARE(CClient::instance()->localSettings().Language, expected);
        QCOMPARE(storedLanguage(), expected);
        const auto reqs = m_launcher.requests();
        if (restart) {
            QCOMPARE(code, 773);
            QCOMPARE(reqs.size(), 1);
            QVERIFY(reqs[0].detached);
            QCOMPARE(reqs[0].program, QCoreApplication::applicationFilePath());
            QCOMPARE(reqs[0].arguments, QStringList{"-Auto"});
            QVERIFY(!dlg.isVisible()); // every window closed
        } else {
            QCOMPARE(code, -1);
            QVERIFY(reqs.isEmpty());
            QVERIFY(dlg.isVisible()); // the chooser stays open
        }
    }

    // Config.ini cannot be written (a folder stands in its place): the failure box stands over
    // the dialog, which stays on top of every other window, and nothing restarts.
    void failedSaveBoxStandsOverTheDialog()
    {
        setUpApp("English");
        QVERIFY(QFile::remove(m_dir->filePath("Config.ini")));
        QVERIFY(QDir(m_dir->path()).mkdir("Config.ini"));
        CLanguageDlg dlg;
        dlg.setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
        dlg.findChild<QComboBox *>("m_cmblanguage")->setCurrentIndex(1);
        dlg.show();
        ModalSeam::clearRequests();
        QCOMPARE(applyInLoop(dlg), -1);
        const QList<ModalRequest> boxes = ModalSeam::requests();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, QString("Tip.Save failed!"));
        QCOMPARE(boxes[0].parent.data(), static_cast<QWidget *>(&dlg));
        QVERIFY(m_launcher.requests().isEmpty());
        QVERIFY(dlg.isVisible());
        // The change the file did not take is not kept in memory either.
        QCOMPARE(CClient::instance()->localSettings().Language, QString("English"));
        // Later writers of the file write what was stored, not the refused choice: the login's
        // own keys first, then the local settings.
        QVERIFY(QDir(m_dir->filePath("Config.ini")).removeRecursively());
        SavedLogin login;
        login.userName = QStringLiteral("admin");
        login.serverIP = QStringLiteral("127.0.0.1");
        QVERIFY(SavedLogins(m_dir->path()).writeConfigLogin(login));
        QCOMPARE(storedLanguage(), QString());
        QVERIFY(CClient::instance()->applyLocalSettings());
        QCOMPARE(storedLanguage(), QString("English"));
    }

    // The new instance cannot be started: the operator is told, this one keeps running and no
    // event loop ends; the language is saved for the next start.
    void failedRestartIsTold()
    {
        setUpApp("English");
        CLanguageDlg dlg;
        dlg.findChild<QComboBox *>("m_cmblanguage")->setCurrentIndex(1);
        dlg.show();
        ModalSeam::clearRequests();
        m_launcher.setStartResult(false);
        const int code = applyInLoop(dlg);
        m_launcher.setStartResult(true);
        QCOMPARE(code, -1);
        QCOMPARE(m_launcher.requests().size(), 1);
        const QList<ModalRequest> boxes = ModalSeam::requests();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, QString("Tip.Restart failed!"));
        QCOMPARE(boxes[0].parent.data(), static_cast<QWidget *>(&dlg));
        QVERIFY(dlg.isVisible());
        QCOMPARE(storedLanguage(), QString::fromUtf8("简体中文"));
    }

    void cancelClosesWithoutStoring()
    {
        setUpApp("English");
        CLanguageDlg dlg;
        dlg.findChild<QComboBox *>("m_cmblanguage")->setCurrentIndex(1);
        dlg.show();
        dlg.findChild<QToolButton *>("m_tbCancel")->click();
        QVERIFY(!dlg.isVisible());
        QCOMPARE(CClient::instance()->localSettings().Language, QString("English"));
        QCOMPARE(storedLanguage(), QString("English"));
        QVERIFY(m_launcher.requests().isEmpty());
    }

    void loginLoopEndsRejected()
    {
        // A chooser run from another modal dialog: that dialog's exec ends without acceptance.
        setUpApp("English");
        QDialog login;
        CLanguageDlg *dlg = new CLanguageDlg(&login);
        dlg->findChild<QComboBox *>("m_cmblanguage")->setCurrentIndex(1);
        QTimer::singleShot(0, dlg, [dlg] {
            dlg->show();
            dlg->onApplyClicked();
        });
        QCOMPARE(login.exec(), int(QDialog::Rejected));
        QCOMPARE(m_launcher.requests().size(), 1);
    }
};

QTEST_MAIN(TestCLanguageDlg)
#include "tst_clanguagedlg.moc"
