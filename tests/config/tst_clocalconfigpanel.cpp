// The local configuration page: controls loaded from the local settings record, the apply with
// its refusals, the bytes it leaves in Config.ini, the start-with-the-system entry and the
// restart offer.
#include <QtTest>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest/qtestspontaneevent.h>

#include "cclient.h"
#include "cinitlanguage.h"
#include "clocalconfigpanel.h"
#include "modalseam.h"
#include "savedfile.h"

// The page as one page of a window's stack, as the main window holds it.
struct PageHost
{
    explicit PageHost(QWidget *page) : m_page(page)
    {
        m_window.resize(1100, 700);
        m_window.addWidget(page);
        m_window.addWidget(&m_other);
        m_window.setCurrentWidget(page);
        m_window.show();
    }
    ~PageHost() { release(); }
    void leave() { m_window.setCurrentWidget(&m_other); }
    void comeBack() { m_window.setCurrentWidget(m_page); }
    // The page goes back to its test: the stack does not delete it.
    void release()
    {
        if (m_page && m_window.indexOf(m_page) >= 0) {
            m_window.removeWidget(m_page);
            m_page->setParent(nullptr);
        }
        m_window.removeWidget(&m_other);
    }

    QStackedWidget m_window;
    QWidget m_other;
    QWidget *m_page;
};

class TestCLocalConfigPanel : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QTemporaryDir m_xdg;
    int m_answer = QMessageBox::Ok;

    void write(const QString &rel, const QByteArray &content)
    {
        const QString path = m_dir->filePath(rel);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    // English and Deutsch, the record set to known values; no Config.ini yet.
    void setUpApp()
    {
        m_dir.reset(new QTemporaryDir);
        write("Language/a.lang", "[Info]\nLanguage=English\n[String]\n");
        write("Language/b.lang", "[Info]\nLanguage=Deutsch\n[String]\n");
        write("skin/Pellmark/skin.xml", "<Skin/>");
        CInitLanguage::release();
        CInitLanguage::instance()->init(m_dir->path());
        LocalSettings &s = CClient::instance()->localSettings();
        s = LocalSettings();
        s.Language = QStringLiteral("English");
        s.RecordSize = 600;
        s.PicPath = QStringLiteral("/data/pictures");
        s.RecordPath = QStringLiteral("/data/records");
        QFile::remove(CLocalConfigPanel::autostartPath());
        ModalSeam::clearRequests();
        m_answer = QMessageBox::Ok;
    }

    QByteArray configBytes() const
    {
        QFile f(m_dir->filePath("Config.ini"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QStringList boxTexts() const
    {
        QStringList out;
        for (const ModalRequest &r : ModalSeam::requests())
            if (r.kind == ModalRequest::MessageBox)
                out << r.text;
        return out;
    }

    template <typename T>
    static T *child(CLocalConfigPanel &page, const char *name)
    {
        return page.findChild<T *>(QLatin1String(name));
    }

private slots:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_xdg.path()));
        ModalSeam::setAnswerer([this](const ModalRequest &r) {
            return r.kind == ModalRequest::Dialog ? int(QDialog::Accepted) : m_answer;
        });
    }
    void init() { setUpApp(); }
    void cleanupTestCase()
    {
        ModalSeam::setAnswerer(nullptr);
        CInitLanguage::release();
        CClient::release();
    }

    void loadsRecord()
    {
        LocalSettings &s = CClient::instance()->localSettings();
        s.Language = QStringLiteral("deutsch"); // no exact match: the first entry stays
        s.MapType = 5;
        s.RecordSize = 90;
        s.SingleMulty = true;
        s.UseAccessory = false;
        s.VideoStorageFormat = QStringLiteral("h264");
        s.AlarmVideo = true;
        s.AutoLogin = true;
        CLocalConfigPanel page;
        QCOMPARE(page.m_cmblanguage->currentText(), QStringLiteral("English"));
        QCOMPARE(page.m_cmbMap->currentIndex(), -1);
        QCOMPARE(page.m_leRecordLength->text(), QStringLiteral("1"));
        QVERIFY(s.UseAccessory); // forced on in the record itself
        QVERIFY(page.m_ckbUseSubStream->isChecked());
        QVERIFY(!page.m_ckbUseSubStream->isEnabled());
        QCOMPARE(page.m_cmVideoStorageFormat->currentText(), QStringLiteral("h264"));
        QVERIFY(page.m_ckbAlarmVideo->isChecked());
        QVERIFY(page.m_ckAutoLogin->isChecked());
        QCOMPARE(page.m_lePicturePath->text(), QStringLiteral("/data/pictures"));
        QVERIFY(!page.m_lePicturePath->isEnabled());
        QVERIFY(page.m_ckbAlarmReport->isHidden());
        QVERIFY(page.m_MapWidget->isHidden());
        QVERIFY(page.m_cmbProtocol->isHidden());
        QCOMPARE(page.m_btnApply->objectName(), QStringLiteral("BtnBottom"));
        // The version of the build date.
        QVERIFY(QRegularExpression("^V6\\.1\\.4\\.1\\.T\\.\\d{8}$").match(page.m_lbAppViersion->text()).hasMatch());
        QCOMPARE(page.m_lbSDkVersion->text(), page.m_lbAppViersion->text());

        // Edits not applied are dropped when the page is shown again.
        page.m_leRecordLength->setText("77");
        page.m_ckAutoLogin->setChecked(false);
        page.show();
        QCOMPARE(page.m_leRecordLength->text(), QStringLiteral("1"));
        QVERIFY(page.m_ckAutoLogin->isChecked());
    }

    void buildDate_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("version");
        QTest::newRow("padded day") << QByteArray("Dec  5 2026") << "V6.1.4.1.T.20261205";
        QTest::newRow("two digits") << QByteArray("Jan 31 2027") << "V6.1.4.1.T.20270131";
        QTest::newRow("unknown month") << QByteArray("Foo 10 2026") << "V6.1.4.1.T.00000000";
    }

    void buildDate()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, version);
        const QDate date = CLocalConfigPanel::getBuildDate(text.constData());
        const QString shown = date.isValid() ? CLocalConfigPanel::buildVersion(date) : QStringLiteral("V6.1.4.1.T.00000000");
        QCOMPARE(shown, version);
    }

    void recordLengthRefused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("zero") << "0";
    }

    void recordLengthRefused()
    {
        QFETCH(QString, text);
        CLocalConfigPanel page;
        page.m_ckbAutoStart->setChecked(true);
        page.m_leRecordLength->setText(text);
        page.applySettings();
        QCOMPARE(boxTexts(), QStringList{"Tip.Record size must be greater than 1 minute,save failed"});
        QCOMPARE(page.m_leRecordLength->text(), QStringLiteral("1"));
        QVERIFY(configBytes().isEmpty());
        QVERIFY(!QFile::exists(CLocalConfigPanel::autostartPath()));
        QCOMPARE(CClient::instance()->localSettings().RecordSize, 600);
    }

    void applyWritesConfig()
    {
        CLocalConfigPanel page;
        page.m_leRecordLength->setText("15");
        page.m_ckbDisplayChannelInfo->setChecked(true);
        page.m_ckbChannelName->setChecked(true);
        page.m_cmVideoStorageFormat->setCurrentIndex(1);
        page.m_ckbSingle_Multy->click();
        page.m_btnApply->click();
        QCOMPARE(boxTexts(), QStringList{"Tip.Save success!"});
        const LocalSettings &s = CClient::instance()->localSettings();
        QCOMPARE(s.RecordSize, 900);
        QVERIFY(s.SingleMulty && s.UseAccessory);
        QFile golden(clienttest::testData("/config/config-after-apply.ini"));
        QVERIFY(golden.open(QIODevice::ReadOnly));
        QCOMPARE(configBytes(), golden.readAll());
    }

    void autostartEntry()
    {
        CLocalConfigPanel page;
        page.m_ckbAutoStart->setChecked(true);
        page.applySettings();
        QFile entry(CLocalConfigPanel::autostartPath());
        QVERIFY(entry.fileName().startsWith(m_xdg.path() + "/autostart/"));
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QByteArray text = entry.readAll();
        QVERIFY(text.startsWith("[Desktop Entry]\nType=Application\n"));
        QVERIFY(text.contains("Exec=\"" + QFile::encodeName(QCoreApplication::applicationFilePath()) + "\"\n"));
        entry.close();
        page.m_ckbAutoStart->setChecked(false);
        page.applySettings();
        QVERIFY(!QFile::exists(CLocalConfigPanel::autostartPath()));
        // Removing an entry that is not there is no failure.
        page.applySettings();
        QCOMPARE(boxTexts(), (QStringList{"Tip.Save success!", "Tip.Save success!", "Tip.Save success!"}));
    }

    // The program's path in the entry's Exec line: quoted whole, a double quote, backquote, dollar
    // or backslash escaped inside the quotes, then the string escapes over that; a percent sign
    // doubled. Each row's expected text is what the entry file holds.
    void autostartExecOfAPath_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << "/opt/Client/Client" << "\"/opt/Client/Client\"";
        QTest::newRow("space") << "/opt/My Client/Client" << "\"/opt/My Client/Client\"";
        QTest::newRow("double quote") << "/opt/a\"b/Client" << "\"/opt/a\\\\\"b/Client\"";
        QTest::newRow("backslash") << "/opt/a\\b/Client" << "\"/opt/a\\\\\\\\b/Client\"";
        QTest::newRow("dollar") << "/opt/$HOME/Client" << "\"/opt/\\\\$HOME/Client\"";
        QTest::newRow("backquote") << "/opt/`id`/Client" << "\"/opt/\\\\`id\\\\`/Client\"";
        QTest::newRow("percent") << "/opt/100%/Client" << "\"/opt/100%%/Client\"";
        QTest::newRow("field code") << "/opt/a%f/Client" << "\"/opt/a%%f/Client\"";
        QTest::newRow("newline") << "/opt/a\nb/Client" << "\"/opt/a\\nb/Client\"";
        QTest::newRow("tab") << "/opt/a\tb/Client" << "\"/opt/a\\tb/Client\"";
    }
    void autostartExecOfAPath()
    {
        QFETCH(QString, program);
        QFETCH(QString, exec);
        QCOMPARE(CLocalConfigPanel::autostartExec(program), exec);
    }

    // An Apply that leaves "start with the system" as it was leaves the start-up entry as it
    // stands: lines the desktop or the operator added stay. One that finds the entry gone while
    // the setting is on writes it again.
    void autostartEntryLeftAsWritten()
    {
        CLocalConfigPanel page;
        page.m_ckbAutoStart->setChecked(true);
        page.applySettings();
        QFile entry(CLocalConfigPanel::autostartPath());
        QVERIFY(entry.open(QIODevice::Append));
        entry.write("X-GNOME-Autostart-Delay=10\n");
        entry.close();
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QByteArray edited = entry.readAll();
        entry.close();
        page.m_ckAutoLogin->setChecked(!page.m_ckAutoLogin->isChecked());
        page.applySettings();
        QVERIFY(entry.open(QIODevice::ReadOnly));
        QCOMPARE(entry.readAll(), edited);
        entry.close();
        QVERIFY(QFile::remove(CLocalConfigPanel::autostartPath()));
        page.m_ckAutoLogin->setChecked(!page.m_ckAutoLogin->isChecked());
        page.applySettings();
        QVERIFY(entry.open(QIODevice::ReadOnly));
        QVERIFY(entry.readAll().startsWith("[Desktop Entry]\nType=Application\n"));
    }

    // The start-up entry's folder cannot be made (a file stands in its place): the settings are
    // saved, and the box names the entry that was not written instead of saying nothing was saved.
    // A saved change of language still offers the restart it needs.
    void autostartEntryNotWritten_data()
    {
        QTest::addColumn<bool>("languageChanged");
        QTest::newRow("nothing else") << false;
        QTest::newRow("language changed") << true;
    }
    void autostartEntryNotWritten()
    {
        QFETCH(bool, languageChanged);
        const QString folder = QFileInfo(CLocalConfigPanel::autostartPath()).absolutePath();
        QVERIFY(QDir(folder).removeRecursively());
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        m_answer = QMessageBox::Cancel;
        CLocalConfigPanel page;
        page.m_ckbAutoStart->setChecked(true);
        if (languageChanged)
            page.m_cmblanguage->setCurrentIndex(1);
        page.applySettings();
        QVERIFY(QFile::remove(folder));
        QStringList expected{SavedFile::failureText(CLocalConfigPanel::autostartPath())};
        if (languageChanged)
            expected << "Tip.Language&some changed will be in effect after the restart!\nTip.Will you restart now?";
        QCOMPARE(boxTexts(), expected);
        QVERIFY(configBytes().contains("AutoStart=true"));
        QVERIFY(CClient::instance()->localSettings().AutoStart);
        QCOMPARE(configBytes().contains("Language=Deutsch"), languageChanged);
    }

    void restartOffer_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("map");
        QTest::newRow("language, OK") << int(QMessageBox::Ok) << false;
        QTest::newRow("language, cancel") << int(QMessageBox::Cancel) << false;
        QTest::newRow("map type, OK") << int(QMessageBox::Ok) << true;
    }

    void restartOffer()
    {
        QFETCH(int, answer);
        QFETCH(bool, map);
        m_answer = answer;
        CLocalConfigPanel page;
        if (map)
            page.m_cmbMap->setCurrentIndex(1);
        else
            page.m_cmblanguage->setCurrentIndex(1);
        QEventLoop loop;
        QTimer::singleShot(0, &page, &CLocalConfigPanel::applySettings);
        QTimer::singleShot(300, &loop, [&loop] { loop.exit(-1); });
        const int code = loop.exec();
        QCOMPARE(code, answer == QMessageBox::Ok ? CLocalConfigPanel::RestartCode : -1);
        QCOMPARE(boxTexts(), QStringList{"Tip.Save success!\nTip.Language&some changed will be in effect after the "
                                         "restart!\nTip.Will you restart now?"});
        // Saved either way.
        QVERIFY(configBytes().contains(map ? "MapType=1" : "Language=Deutsch"));
        if (answer == QMessageBox::Ok) {
            // Let the application's own loop run once so later loops do not end at once.
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
            QCoreApplication::exec();
        }
    }

    // Stored values the controls cannot show stay as they are through an apply that leaves
    // those controls alone: no value rounded to whole minutes (nor one under a minute, shown as
    // 0, refused), no map type -1, no other language.
    void applyKeepsWhatTheControlsCannotShow_data()
    {
        QTest::addColumn<int>("recordSize");
        QTest::addColumn<int>("mapType");
        QTest::addColumn<QString>("language");
        QTest::newRow("90 s") << 90 << 0 << "English";
        QTest::newRow("30 s") << 30 << 0 << "English";
        QTest::newRow("map type 7") << 600 << 7 << "English";
        QTest::newRow("language not listed") << 600 << 0 << "deutsch";
        QTest::newRow("storage format not listed") << 600 << 0 << "English";
    }
    void applyKeepsWhatTheControlsCannotShow()
    {
        QFETCH(int, recordSize);
        QFETCH(int, mapType);
        QFETCH(QString, language);
        LocalSettings &s = CClient::instance()->localSettings();
        s.RecordSize = recordSize;
        s.MapType = mapType;
        s.Language = language;
        const bool oddFormat = QByteArray(QTest::currentDataTag()) == "storage format not listed";
        s.VideoStorageFormat = oddFormat ? QStringLiteral("MP4") : QStringLiteral("mp4");
        CLocalConfigPanel page;
        if (oddFormat) {
            // An edit discarded on leaving is not shown again when the page comes back.
            m_answer = QMessageBox::Discard;
            PageHost host(&page);
            QCOMPARE(page.m_cmVideoStorageFormat->currentIndex(), -1);
            page.m_cmVideoStorageFormat->setCurrentIndex(1);
            host.leave();
            QTRY_COMPARE(boxTexts().size(), 1);
            host.comeBack();
            QCOMPARE(page.m_cmVideoStorageFormat->currentIndex(), -1);
            host.release();
            ModalSeam::clearRequests();
            m_answer = QMessageBox::Ok;
        }
        page.m_ckbChannelName->setChecked(!s.ShowChannelName);
        page.applySettings();
        QCOMPARE(boxTexts(), QStringList{"Tip.Save success!"}); // no restart offered
        QCOMPARE(page.m_leRecordLength->text(), QString::number(recordSize / 60));
        QCOMPARE(s.RecordSize, recordSize);
        QCOMPARE(s.MapType, mapType);
        QCOMPARE(s.Language, language);
        QCOMPARE(s.VideoStorageFormat, oddFormat ? QStringLiteral("MP4") : QStringLiteral("mp4"));
        QVERIFY(configBytes().contains("RecordSize=" + QByteArray::number(recordSize)));
        // What the operator does change is written.
        page.m_leRecordLength->setText("2");
        page.m_cmblanguage->setCurrentIndex(1);
        m_answer = QMessageBox::Cancel;
        page.applySettings();
        QCOMPARE(s.RecordSize, 120);
        QCOMPARE(s.Language, QStringLiteral("Deutsch"));
        // The length as loaded first is no longer what is stored: typed again, it is written.
        page.m_leRecordLength->setText("1");
        page.applySettings();
        QCOMPARE(s.RecordSize, 60);
    }

    // A key another program on the folder (or a hand edit) changed after this program read
    // Config.ini stays as the other wrote it when the operator applies another field; what this
    // program changed in the record (the login's AutoLogin) is written with the field applied.
    void applyKeepsAnotherWritersKeys_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("recording folder") << QByteArray("RecordPath=/data/records")
                                          << QByteArray("RecordPath=/mnt/other/records");
        QTest::newRow("alarm window") << QByteArray("AlarmVideo=false") << QByteArray("AlarmVideo=true");
        QTest::newRow("storage format") << QByteArray("VideoStorageFormat=mp4") << QByteArray("VideoStorageFormat=h264");
        QTest::newRow("length") << QByteArray("RecordSize=600") << QByteArray("RecordSize=1800");
    }
    void applyKeepsAnotherWritersKeys()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        const QByteArray file = "[Login_Info]\r\nAutoLogin=false\r\n\r\n[LocalSet_Info]\r\nRecordSize=600\r\n"
                                "RecordPath=/data/records\r\nPicPath=/data/pictures\r\nAlarmVideo=false\r\n"
                                "DisplayChannelInfo=false\r\nVideoStorageFormat=mp4\r\n\r\n[skin]\r\nLanguage=English\r\n";
        write("Config.ini", file);
        LocalSettings &s = CClient::instance()->localSettings();
        QCOMPARE(s.load(m_dir->path(), LocalSettingsSdk()), 0);
        s.AutoLogin = true; // the login's change, left for the next save
        CLocalConfigPanel page;
        PageHost host(&page);
        QVERIFY(QTest::qWaitForWindowExposed(&host.m_window));
        // Behind the program's back.
        QByteArray changed = file;
        changed.replace(before, after);
        QVERIFY(changed != file);
        write("Config.ini", changed);

        QTest::mouseClick(page.m_ckbDisplayChannelInfo, Qt::LeftButton, {}, QPoint(8, page.m_ckbDisplayChannelInfo->height() / 2));
        QVERIFY(page.m_ckbDisplayChannelInfo->isChecked());
        QTest::mouseClick(page.m_btnApply, Qt::LeftButton);
        QCOMPARE(boxTexts(), QStringList{"Tip.Save success!"});
        const QByteArray bytes = configBytes();
        QVERIFY2(bytes.contains("\r\n" + after + "\r\n"), bytes);
        QVERIFY2(bytes.contains("DisplayChannelInfo=true\r\n"), bytes);
        QVERIFY2(bytes.contains("AutoLogin=true\r\n"), bytes);
        // Applied again with nothing changed: the other's value still stands.
        ModalSeam::clearRequests();
        QTest::mouseClick(page.m_btnApply, Qt::LeftButton);
        QCOMPARE(boxTexts(), QStringList{"Tip.Save success!"});
        QVERIFY2(configBytes().contains("\r\n" + after + "\r\n"), configBytes());
        host.release();
    }

    // Two programs on one Config.ini: the file holds a key in another spelling of the value this
    // program read ("1", "0300", the blank AutoLogin a login without a saved password leaves);
    // another program stores its own value there; this program applies "Show channel name".
    // The key is not this program's change: the other's value stays.
    void applyKeepsAnotherProgramsValueOfAKeyInAnotherSpelling_data()
    {
        QTest::addColumn<QByteArray>("held");  // the key's line as both programs read it
        QTest::addColumn<QString>("field");    // what the other program sets
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QByteArray>("stored"); // the line the other program leaves
        QTest::newRow("blank auto login") << QByteArray("AutoLogin=") << "AutoLogin" << QVariant(true) << QByteArray("AutoLogin=true");
        QTest::newRow("auto login 0") << QByteArray("AutoLogin=0") << "AutoLogin" << QVariant(true) << QByteArray("AutoLogin=true");
        QTest::newRow("auto login 1") << QByteArray("AutoLogin=1") << "AutoLogin" << QVariant(false) << QByteArray("AutoLogin=false");
        QTest::newRow("alarm window 1") << QByteArray("AlarmVideo=1") << "AlarmVideo" << QVariant(false) << QByteArray("AlarmVideo=false");
        QTest::newRow("length 0300") << QByteArray("RecordSize=0300") << "RecordSize" << QVariant(1800) << QByteArray("RecordSize=1800");
        // The shipped file leaves the paths blank: the folders beside the program.
        QTest::newRow("blank record path") << QByteArray("RecordPath=") << "RecordPath" << QVariant("/data/other")
                                           << QByteArray("RecordPath=/data/other");
        QTest::newRow("blank picture path") << QByteArray("PicPath=") << "PicPath" << QVariant("/data/shots")
                                            << QByteArray("PicPath=/data/shots");
        QTest::newRow("blank language") << QByteArray("Language=") << "Language" << QVariant("Chinese")
                                        << QByteArray("Language=Chinese");
        // A key the file left out reads as blank.
        QTest::newRow("no record path") << QByteArray("RecordPath") << "RecordPath" << QVariant("/data/other")
                                        << QByteArray("RecordPath=/data/other");
        QTest::newRow("no alarm window") << QByteArray("AlarmVideo") << "AlarmVideo" << QVariant(true)
                                         << QByteArray("AlarmVideo=true");
    }
    void applyKeepsAnotherProgramsValueOfAKeyInAnotherSpelling()
    {
        QFETCH(QByteArray, held);
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(QByteArray, stored);
        QByteArray file = "[Login_Info]\r\nAutoLogin=false\r\n\r\n[LocalSet_Info]\r\nRecordSize=600\r\n"
                          "RecordPath=/data/records\r\nPicPath=/data/pictures\r\nAlarmVideo=false\r\n"
                          "ShowChannelName=false\r\n\r\n[skin]\r\nLanguage=English\r\n";
        const QByteArray key = held.contains('=') ? held.left(held.indexOf('=') + 1) : held + '=';
        const int at = file.indexOf("\n" + key) + 1;
        QVERIFY(at > 0);
        if (held.contains('='))
            file.replace(at, file.indexOf("\r\n", at) - at, held);
        else
            file.remove(at, file.indexOf("\r\n", at) + 2 - at);
        QVERIFY(held.contains('=') ? file.contains("\r\n" + held + "\r\n") : !file.contains(key));
        write("Config.ini", file);
        LocalSettings &s = CClient::instance()->localSettings();
        QCOMPARE(s.load(m_dir->path(), LocalSettingsSdk()), 0);
        CLocalConfigPanel page;
        PageHost host(&page);
        QVERIFY(QTest::qWaitForWindowExposed(&host.m_window));

        // The other program, which read the file as this one did, stores its value.
        LocalSettings other;
        QCOMPARE(other.load(m_dir->path(), LocalSettingsSdk()), 0);
        if (field == QLatin1String("AutoLogin"))
            other.AutoLogin = value.toBool();
        else if (field == QLatin1String("AlarmVideo"))
            other.AlarmVideo = value.toBool();
        else if (field == QLatin1String("RecordPath"))
            other.RecordPath = value.toString();
        else if (field == QLatin1String("PicPath"))
            other.PicPath = value.toString();
        else if (field == QLatin1String("Language"))
            other.Language = value.toString();
        else
            other.RecordSize = value.toInt();
        QCOMPARE(other.save(m_dir->path(), LocalSettingsSdk()), 0);
        QVERIFY2(configBytes().contains("\r\n" + stored + "\r\n"), configBytes());

        QTest::mouseClick(page.m_ckbChannelName, Qt::LeftButton, {}, QPoint(8, page.m_ckbChannelName->height() / 2));
        QVERIFY(page.m_ckbChannelName->isChecked());
        QTest::mouseClick(page.m_btnApply, Qt::LeftButton);
        QCOMPARE(boxTexts(), QStringList{"Tip.Save success!"});
        QVERIFY2(configBytes().contains("ShowChannelName=true\r\n"), configBytes());
        QVERIFY2(configBytes().contains("\r\n" + stored + "\r\n"), configBytes());
        host.release();
    }

    // Another program on the folder (or a hand edit) stores a setting this program did not
    // change: the page, shown again, shows the file's value, and so does the page after an
    // Apply of another field (the record took it, the file keeps it as written). A value the
    // controls cannot show, or one that takes effect only at the next start (language, map
    // type), stays as stored in the file while the record keeps the one in use.
    void pageFollowsAnotherWriter_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("shownBefore");
        QTest::addColumn<QString>("shownAfter");
        QTest::newRow("alarm window") << QByteArray("AlarmVideo=false") << QByteArray("AlarmVideo=true") << "alarm" << "0" << "1";
        QTest::newRow("auto login") << QByteArray("AutoLogin=false") << QByteArray("AutoLogin=true") << "login" << "0" << "1";
        QTest::newRow("auto login 1") << QByteArray("AutoLogin=false") << QByteArray("AutoLogin=1") << "login" << "0" << "1";
        QTest::newRow("length") << QByteArray("RecordSize=600") << QByteArray("RecordSize=1800") << "length" << "10" << "30";
        QTest::newRow("length under a minute") << QByteArray("RecordSize=600") << QByteArray("RecordSize=30") << "length" << "10" << "0";
        QTest::newRow("length unreadable") << QByteArray("RecordSize=600") << QByteArray("RecordSize=abc") << "length" << "10" << "5";
        QTest::newRow("format spelt otherwise") << QByteArray("VideoStorageFormat=mp4") << QByteArray("VideoStorageFormat=H264")
                                                << "format" << "mp4" << "h264";
        QTest::newRow("format unknown") << QByteArray("VideoStorageFormat=h264") << QByteArray("VideoStorageFormat=avi")
                                        << "format" << "h264" << "mp4";
        QTest::newRow("language") << QByteArray("Language=English") << QByteArray("Language=Deutsch") << "language"
                                  << "English" << "English";
        QTest::newRow("map type") << QByteArray("MapType=0") << QByteArray("MapType=1") << "map" << "0" << "0";
    }
    void pageFollowsAnotherWriter()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(QString, control);
        QFETCH(QString, shownBefore);
        QFETCH(QString, shownAfter);
        QByteArray file = "[Login_Info]\r\nAutoLogin=false\r\n\r\n[LocalSet_Info]\r\nRecordSize=600\r\n"
                          "AlarmVideo=false\r\nShowChannelName=false\r\nVideoStorageFormat=mp4\r\nMapType=0\r\n"
                          "\r\n[skin]\r\nLanguage=English\r\n";
        if (!file.contains(before))
            file.replace("VideoStorageFormat=mp4", before);
        QVERIFY(file.contains(before));
        write("Config.ini", file);
        LocalSettings &s = CClient::instance()->localSettings();
        QCOMPARE(s.load(m_dir->path(), LocalSettingsSdk()), 0);
        CLocalConfigPanel page;
        PageHost host(&page);
        QVERIFY(QTest::qWaitForWindowExposed(&host.m_window));
        auto shown = [&page, &control]() -> QString {
            if (control == QLatin1String("alarm"))
                return QString::number(page.m_ckbAlarmVideo->isChecked());
            if (control == QLatin1String("login"))
                return QString::number(page.m_ckAutoLogin->isChecked());
            if (control == QLatin1String("length"))
                return page.m_leRecordLength->text();
            if (control == QLatin1String("format"))
                return page.m_cmVideoStorageFormat->currentText();
            if (control == QLatin1String("language"))
                return page.m_cmblanguage->currentText();
            return QString::number(page.m_cmbMap->currentIndex());
        };
        QCOMPARE(shown(), shownBefore);
        auto store = [this](const QByteArray &from, const QByteArray &to) {
            QByteArray now = configBytes();
            QVERIFY2(now.contains("\n" + from + "\r\n"), now.constData());
            write("Config.ini", now.replace("\n" + from + "\r\n", "\n" + to + "\r\n"));
        };

        // stored there while the page stands; this program applies "Show channel name"
        store(before, after);
        QTest::mouseClick(page.m_ckbChannelName, Qt::LeftButton, {}, QPoint(8, page.m_ckbChannelName->height() / 2));
        QTest::mouseClick(page.m_btnApply, Qt::LeftButton);
        QCOMPARE(boxTexts(), QStringList{"Tip.Save success!"}); // no restart offered
        QVERIFY2(configBytes().contains("\n" + after + "\r\n"), configBytes().constData());
        QVERIFY2(configBytes().contains("ShowChannelName=true\r\n"), configBytes().constData());
        QCOMPARE(shown(), shownAfter);
        QVERIFY(!page.hasUnappliedEdits());
        QCOMPARE(s.Language, QStringLiteral("English"));
        QCOMPARE(s.MapType, 0);

        // stored back there while another page is shown: this page, shown again, follows
        host.leave();
        store(after, before);
        host.comeBack();
        QCOMPARE(shown(), shownBefore);
        ModalSeam::clearRequests();
        QTest::mouseClick(page.m_btnApply, Qt::LeftButton);
        QCOMPARE(boxTexts(), QStringList{"Tip.Save success!"});
        QVERIFY2(configBytes().contains("\n" + before + "\r\n"), configBytes().constData());
        host.release();
    }

    // This program and another on the folder (or a hand edit) both change one setting of
    // Config.ini since it was read, to other values: Apply asks, naming it as the page does;
    // Yes writes this program's value, No leaves the other's in the file and on the page. A
    // value both set alike (in any spelling) asks nothing, nor does one changed here only.
    void bothChangedAsks_data()
    {
        QTest::addColumn<QString>("field"); // "length" (minutes) or "pictures"
        QTest::addColumn<QString>("here");
        QTest::addColumn<QByteArray>("there"); // the line the other program writes; empty: none
        QTest::addColumn<int>("answer");       // 0: nothing asked
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("shown");
        const int yes = QMessageBox::Yes, no = QMessageBox::No;
        QTest::newRow("length, Yes") << "length" << "20" << QByteArray("RecordSize=1800") << yes << QByteArray("RecordSize=1200") << "20";
        QTest::newRow("length, No") << "length" << "20" << QByteArray("RecordSize=1800") << no << QByteArray("RecordSize=1800") << "30";
        QTest::newRow("length, both alike") << "length" << "30" << QByteArray("RecordSize=1800") << 0 << QByteArray("RecordSize=1800") << "30";
        QTest::newRow("length, alike spelt otherwise there")
            << "length" << "30" << QByteArray("RecordSize=01800") << 0 << QByteArray("RecordSize=01800") << "30";
        QTest::newRow("length, here only") << "length" << "20" << QByteArray() << 0 << QByteArray("RecordSize=1200") << "20";
        QTest::newRow("picture folder, Yes")
            << "pictures" << "/here/pics" << QByteArray("PicPath=/there/pics") << yes << QByteArray("PicPath=/here/pics") << "/here/pics";
        QTest::newRow("picture folder, No")
            << "pictures" << "/here/pics" << QByteArray("PicPath=/there/pics") << no << QByteArray("PicPath=/there/pics") << "/there/pics";
        QTest::newRow("picture folder, alike spelt otherwise there")
            << "pictures" << "/same/pics" << QByteArray("PicPath=/same//pics/") << 0 << QByteArray("PicPath=/same//pics/") << "/same/pics";
    }
    void bothChangedAsks()
    {
        QFETCH(QString, field);
        QFETCH(QString, here);
        QFETCH(QByteArray, there);
        QFETCH(int, answer);
        QFETCH(QByteArray, stored);
        QFETCH(QString, shown);
        // The question's own text names the settings, as the page labels them.
        write("Language/a.lang", "[Info]\nLanguage=English\n[String]\nTip.Local settings changed by another program too=%1\n");
        CInitLanguage::release();
        CInitLanguage::instance()->init(m_dir->path());
        const QString pictures = m_dir->filePath("pics");
        write("Config.ini", "[Login_Info]\r\nAutoLogin=false\r\n\r\n[LocalSet_Info]\r\nRecordSize=600\r\nPicPath=" + pictures.toUtf8()
                                + "\r\nRecordPath=" + m_dir->filePath("records").toUtf8() + "\r\nVideoStorageFormat=mp4\r\n");
        LocalSettings &s = CClient::instance()->localSettings();
        QCOMPARE(s.load(m_dir->path(), LocalSettingsSdk()), 0);
        CLocalConfigPanel page;
        PageHost host(&page);
        QVERIFY(QTest::qWaitForWindowExposed(&host.m_window));
        QLineEdit *edit = field == "length" ? page.m_leRecordLength : page.m_lePicturePath;
        edit->setText(here);
        if (!there.isEmpty()) {
            QByteArray now = configBytes();
            const QByteArray line = field == "length" ? QByteArray("RecordSize=600") : "PicPath=" + pictures.toUtf8();
            QVERIFY(now.contains(line));
            write("Config.ini", now.replace(line, there));
        }
        QStringList questions;
        ModalSeam::setAnswerer([&](const ModalRequest &r) {
            if (r.icon != QMessageBox::Question)
                return int(QMessageBox::Ok);
            questions << r.text;
            return r.defaultButton == QMessageBox::No && answer ? answer : int(QMessageBox::Cancel);
        });
        const auto back = qScopeGuard([this] {
            ModalSeam::setAnswerer([this](const ModalRequest &r) {
                return r.kind == ModalRequest::Dialog ? int(QDialog::Accepted) : m_answer;
            });
        });
        QTest::mouseClick(page.m_btnApply, Qt::LeftButton);
        QCOMPARE(questions.size(), answer ? 1 : 0);
        if (answer) {
            const char *label = field == "length" ? "LocalSet.RecordMaxSize" : "Sys.PicturePath";
            QVERIFY2(questions.first().contains(label), qPrintable(questions.first()));
        }
        QVERIFY2(configBytes().contains("\n" + stored + "\r\n"), configBytes().constData());
        QCOMPARE(edit->text(), shown);
        QVERIFY(!page.hasUnappliedEdits());
        host.release();
    }

    // The language or the map type both programs changed, left to the other program at the
    // question: the file keeps the other's, and the page and the record keep the one in use until
    // the next start, as when only the other changed it; the next Apply asks nothing again.
    void bothChangedLeftToTheOther_data()
    {
        QTest::addColumn<QByteArray>("read"); // the line the file holds when read
        QTest::addColumn<QByteArray>("there"); // the line the other program writes
        QTest::addColumn<QString>("shown");    // the page's language, or map type's index
        QTest::newRow("language") << QByteArray("Language=English") << QByteArray("Language=Francais") << "English";
        QTest::newRow("map type") << QByteArray("MapType=5") << QByteArray("MapType=1") << "-1";
    }
    void bothChangedLeftToTheOther()
    {
        QFETCH(QByteArray, read);
        QFETCH(QByteArray, there);
        QFETCH(QString, shown);
        const bool language = read.startsWith("Language");
        write("Language/a.lang", "[Info]\nLanguage=English\n[String]\nTip.Local settings changed by another program too=%1\n");
        CInitLanguage::release();
        CInitLanguage::instance()->init(m_dir->path());
        write("Config.ini", "[LocalSet_Info]\r\nRecordSize=600\r\nVideoStorageFormat=mp4\r\nMapType=5\r\n"
                            "\r\n[skin]\r\nLanguage=English\r\n");
        LocalSettings &s = CClient::instance()->localSettings();
        QCOMPARE(s.load(m_dir->path(), LocalSettingsSdk()), 0);
        CLocalConfigPanel page;
        PageHost host(&page);
        QVERIFY(QTest::qWaitForWindowExposed(&host.m_window));
        if (language)
            page.m_cmblanguage->setCurrentIndex(1); // Deutsch
        else
            page.m_cmbMap->setCurrentIndex(0);
        QByteArray now = configBytes();
        QVERIFY(now.contains("\n" + read + "\r\n"));
        write("Config.ini", now.replace("\n" + read + "\r\n", "\n" + there + "\r\n"));
        int questions = 0;
        // The other's kept; no restart now.
        ModalSeam::setAnswerer([&questions](const ModalRequest &r) {
            if (r.icon != QMessageBox::Question)
                return int(QMessageBox::Cancel);
            ++questions;
            return int(QMessageBox::No);
        });
        const auto back = qScopeGuard([this] {
            ModalSeam::setAnswerer([this](const ModalRequest &r) {
                return r.kind == ModalRequest::Dialog ? int(QDialog::Accepted) : m_answer;
            });
        });
        QTest::mouseClick(page.m_btnApply, Qt::LeftButton);
        QCOMPARE(questions, 1);
        QVERIFY2(configBytes().contains("\n" + there + "\r\n"), configBytes().constData());
        const auto shownNow = [&] {
            return language ? page.m_cmblanguage->currentText() : QString::number(page.m_cmbMap->currentIndex());
        };
        QCOMPARE(shownNow(), shown);
        QCOMPARE(s.Language, QStringLiteral("English"));
        QCOMPARE(s.MapType, 5);

        // Another setting applied next: the one left to the other is not asked about again.
        QTest::mouseClick(page.m_ckbChannelName, Qt::LeftButton, {}, QPoint(8, page.m_ckbChannelName->height() / 2));
        QTest::mouseClick(page.m_btnApply, Qt::LeftButton);
        QCOMPARE(questions, 1);
        QVERIFY2(configBytes().contains("\n" + there + "\r\n"), configBytes().constData());
        QVERIFY2(configBytes().contains("ShowChannelName=true\r\n"), configBytes().constData());
        QCOMPARE(shownNow(), shown);
        host.release();
    }

    // Leaving the page (another page of the window takes its place) with edits not applied
    // asks Apply or Discard; a window going to the task bar and back keeps the edits as they are.
    void leavingWithEditsAsks_data()
    {
        QTest::addColumn<QString>("length"); // typed before leaving; empty: left as shown
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("shownAfter"); // the length field when the page is back
        const QString ask = "Tip.Local settings not applied";
        QTest::newRow("no edit") << QString() << int(QMessageBox::Apply) << QStringList() << false << "10";
        QTest::newRow("discard") << "5" << int(QMessageBox::Discard) << QStringList{ask} << false << "10";
        QTest::newRow("apply") << "5" << int(QMessageBox::Apply) << QStringList{ask, "Tip.Save success!"} << true
                               << "5";
        QTest::newRow("apply refused")
            << "0" << int(QMessageBox::Apply)
            << QStringList{ask, "Tip.Record size must be greater than 1 minute,save failed"} << false << "1";
    }
    void leavingWithEditsAsks()
    {
        QFETCH(QString, length);
        QFETCH(int, answer);
        QFETCH(QStringList, boxes);
        QFETCH(bool, saved);
        QFETCH(QString, shownAfter);
        m_answer = answer;
        CLocalConfigPanel page;
        PageHost host(&page);
        const bool alarmVideo = page.m_ckbAlarmVideo->isChecked();
        if (!length.isEmpty()) {
            page.m_leRecordLength->setText(length);
            page.m_ckbAlarmVideo->click();
        }
        QVERIFY(page.hasUnappliedEdits() != length.isEmpty());
        host.leave();
        if (boxes.isEmpty())
            QTest::qWait(50); // the question would be queued: give it its turn
        QTRY_COMPARE(boxTexts(), boxes);
        if (!boxes.isEmpty()) {
            const ModalRequest asked = ModalSeam::requests().first();
            QCOMPARE(asked.buttons, QMessageBox::Apply | QMessageBox::Discard);
            QCOMPARE(asked.parent.data(), page.window());
        }
        const LocalSettings &s = CClient::instance()->localSettings();
        QCOMPARE(s.AlarmVideo != alarmVideo, saved);
        QCOMPARE(configBytes().isEmpty(), !saved);
        host.comeBack();
        QCOMPARE(page.m_leRecordLength->text(), shownAfter);
        // Edits that could not be applied wait on the page; the rest shows what is stored.
        QCOMPARE(page.m_ckbAlarmVideo->isChecked() != alarmVideo,
                 saved || QByteArray(QTest::currentDataTag()) == "apply refused");
        ModalSeam::clearRequests();
        // To the task bar and back: the edits stay, nothing is asked.
        page.m_leRecordLength->setText("7");
        QHideEvent hidden;
        QSpontaneKeyEvent::setSpontaneous(&hidden);
        qApp->notify(&page, &hidden); // sendEvent would take the flag off
        QShowEvent shown;
        QSpontaneKeyEvent::setSpontaneous(&shown);
        qApp->notify(&page, &shown);
        QTest::qWait(50);
        QCOMPARE(page.m_leRecordLength->text(), QStringLiteral("7"));
        QCOMPARE(boxTexts(), QStringList());
        host.release();
    }

    // The page shown again before the question its leaving queued has come (two page switches
    // handled in one turn of the event loop): the edits are on show again, nothing is asked,
    // and the next leaving asks.
    void backBeforeTheQuestionKeepsTheEdits()
    {
        m_answer = int(QMessageBox::Discard);
        CLocalConfigPanel page;
        PageHost host(&page);
        page.m_leRecordLength->setText("5");
        host.leave();
        host.comeBack();
        QTest::qWait(50);
        QCOMPARE(page.m_leRecordLength->text(), QStringLiteral("5"));
        QVERIFY(page.hasUnappliedEdits());
        QCOMPARE(boxTexts(), QStringList());
        host.leave();
        QTRY_COMPARE(boxTexts(), QStringList{"Tip.Local settings not applied"});
        host.comeBack();
        QCOMPARE(page.m_leRecordLength->text(), QStringLiteral("10"));
        host.release();
    }

    // Config.ini cannot be written (a folder stands in its place): the failure is told, no
    // restart is offered, and the record in memory keeps what the file holds, so that the page
    // shows it again and no later save writes the refused edits.
    void failedSaveKeepsTheRecord()
    {
        QVERIFY(QDir(m_dir->path()).mkdir("Config.ini"));
        CLocalConfigPanel page;
        page.m_leRecordLength->setText("2");
        page.m_cmblanguage->setCurrentIndex(1);
        page.m_ckbChannelName->setChecked(true);
        page.m_ckbAutoStart->setChecked(true);
        page.m_ckbSingle_Multy->click();
        page.applySettings();
        QCOMPARE(boxTexts(), QStringList{"Tip.Save failed!"});
        const LocalSettings &s = CClient::instance()->localSettings();
        QCOMPARE(s.RecordSize, 600);
        QCOMPARE(s.Language, QStringLiteral("English"));
        QVERIFY(!s.ShowChannelName);
        QVERIFY(!s.AutoStart);
        QVERIFY(!s.SingleMulty && !s.UseAccessory);
        QVERIFY(!QFile::exists(CLocalConfigPanel::autostartPath()));
        page.hide();
        page.show();
        QCOMPARE(page.m_leRecordLength->text(), QStringLiteral("10"));
        QCOMPARE(page.m_cmblanguage->currentText(), QStringLiteral("English"));
    }

    void singleMulty()
    {
        CClient::instance()->localSettings().UseAccessory = false;
        CLocalConfigPanel page;
        page.m_ckbSingle_Multy->click();
        QVERIFY(page.m_ckbUseSubStream->isChecked());
        QVERIFY(!page.m_ckbUseSubStream->isEnabled());
        page.m_ckbSingle_Multy->click();
        QVERIFY(!page.m_ckbUseSubStream->isChecked());
        QVERIFY(page.m_ckbUseSubStream->isEnabled());
    }

    void folderLength_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("taken");
        QTest::newRow("216") << 216 << true;
        QTest::newRow("217") << 217 << false;
    }

    void folderLength()
    {
        QFETCH(int, length);
        QFETCH(bool, taken);
        // A folder of exactly this length, made of nested parts, chosen as the current folder.
        QString folder = m_dir->path();
        while (folder.size() + 51 < length)
            folder += QLatin1Char('/') + QString(50, QLatin1Char('d'));
        folder += QLatin1Char('/') + QString(length - folder.size() - 1, QLatin1Char('e'));
        QCOMPARE(folder.size(), length);
        QVERIFY(QDir().mkpath(folder));
        const QString previous = QDir::currentPath();
        QDir::setCurrent(folder);
        CLocalConfigPanel page;
        page.on_m_btnPicturePreview_clicked();
        page.on_m_btnHandlePreview_clicked();
        QDir::setCurrent(previous);
        QCOMPARE(page.m_lePicturePath->text(), taken ? folder : QStringLiteral("/data/pictures"));
        QCOMPARE(page.m_leHandleRdPath->text(), taken ? folder : QStringLiteral("/data/records"));
        const QStringList refused{"Picture dir too long, please select new dir", "Record dir too long, please select new dir"};
        QCOMPARE(boxTexts(), taken ? QStringList() : refused);
        QCOMPARE(CClient::instance()->localSettings().PicPath, QStringLiteral("/data/pictures"));
    }
};

QTEST_MAIN(TestCLocalConfigPanel)
#include "tst_clocalconfigpanel.moc"
