// The help box: topics of the current language or the last English section, the list and the
// text view, and the "Not auto prompt" setting's way between Config.ini and the local settings.
#include <QtTest>
#include <QCheckBox>
#include <QListWidget>
#include <QTextEdit>

#include "cclient.h"
#include "chelpbox.h"
#include "cinisettings.h"
#include "cinitlanguage.h"
#include "modalseam.h"

class TestCHelpBox : public QObject
{
    Q_OBJECT
private:
    // Replaced on each setUpApp, which deletes the previous folder and its files.
    std::unique_ptr<QTemporaryDir> m_dir;

    // Makes the missing folders first, so paths such as Language/a.lang can be written into a
    // fresh folder.
    void write(const QString &rel, const QByteArray &content)
    {
        const QString path = m_dir->filePath(rel);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    // Builds a program folder with two languages, a skin, Config.ini naming the language followed
    // by any extra config text, and help.xml; a null help writes no help file, as the missing-file
    // row needs.
    void setUpApp(const QByteArray &language, const QByteArray &help, const QByteArray &config = QByteArray())
    {
        m_dir.reset(new QTemporaryDir);
        write("Language/a.lang", "[Info]\nLanguage=English\n[String]\n");
        write("Language/b.lang", "[Info]\nLanguage=Deutsch\n[String]\n");
        write("skin/Pellmark/skin.xml", "<Skin/>");
        write("Config.ini", "[skin]\nLanguage=" + language + "\n" + config);
        if (!help.isNull())
            write("help.xml", help);
        // The language singleton is released and initialised again so it reads this folder and not
        // an earlier one.
        CInitLanguage::release();
        CInitLanguage::instance()->init(m_dir->path());
    }

    static QStringList titles(CHelpBox &box)
    {
        QStringList out;
        auto *list = box.findChild<QListWidget *>();
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }

    static QString shown(CHelpBox &box) { return box.findChild<QTextEdit *>()->toPlainText(); }

    // Reads the setting from Config.ini or from another file in the folder, such as tempConfig; an
    // absent key gives an invalid QVariant.
    QVariant stored(const char *file = "Config.ini")
    {
        CIniSettings ini(m_dir->filePath(QString::fromLatin1(file)));
        return ini.value(QStringLiteral("LocalSet_Info/AutoShowHelp"));
    }

private slots:
    // Both singletons are released so nothing from the last row outlives the test.
    void cleanupTestCase()
    {
        CInitLanguage::release();
        CClient::release();
    }

    void sections_data()
    {
        QTest::addColumn<QByteArray>("language");
        QTest::addColumn<QByteArray>("help");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("withBox");

        // The comment and the stray text in Deutsch must be skipped when sections and topics are
        // looked up; a T without title gives an empty list entry, a T without content an empty
        // text, and the second English section's content is escaped HTML.
        const QByteArray twoEnglish = "<Help><!-- c --><English><T title=\"e1\" content=\"first\"/></English>"
                                      "<Deutsch>text<T title=\"d1\" content=\"erstes\"/><T content=\"zweites\"/></Deutsch>"
                                      "<English><T title=\"e2\" content=\"&lt;b&gt;second&lt;/b&gt;\"/><T title=\"e3\"/></English></Help>";
        // The current language's section wins, and the text shown is its first topic's content.
        QTest::newRow("current language") << QByteArray("Deutsch") << twoEnglish << QStringList{"d1", ""} << "erstes" << true;
        // With two English sections and English current, the first one is used.
        QTest::newRow("first English section") << QByteArray("English") << twoEnglish << QStringList{"e1"} << "first" << true;
        // Deutsch has no section, so the last English section is used; its content is HTML, shown
        // as the plain text b.
        QTest::newRow("no section: last English")
            << QByteArray("Deutsch") << QByteArray("<Help><English><T title=\"e1\" content=\"a\"/></English>"
                                                   "<English><T title=\"e2\" content=\"&lt;b&gt;b&lt;/b&gt;\"/></English></Help>")
            << QStringList{"e2"} << "b" << true;
        // With no matching or English section, the box is still built, checkbox included, with an
        // empty list.
        QTest::newRow("no section, no English") << QByteArray("Deutsch") << QByteArray("<Help><Francais/></Help>")
                                                << QStringList{} << "" << true;
        // A missing or malformed file gives a box with no checkbox at all.
        QTest::newRow("missing file") << QByteArray("English") << QByteArray() << QStringList{} << "" << false;
        QTest::newRow("malformed") << QByteArray("English") << QByteArray("<Help><English>") << QStringList{} << "" << false;
        // Saved by another writer in GB18030 under its own declaration, with CR LF line ends: 琪's
        // first byte reads in UTF-8 as the lead of a character that would swallow the quote.
        QTest::newRow("GB18030 file")
            << QByteArray("English")
            << QByteArray("<?xml version=\"1.0\" encoding=\"GB2312\" ?>\r\n<Help>\r\n<English>\r\n"
                          "<T title=\"\xb0\xef\xd6\xfa\xe7\xf7\" content=\"\xb9\xdc\xc0\xed\" />\r\n</English>\r\n</Help>\r\n")
            << QStringList{QString::fromUtf8("帮助琪")} << QString::fromUtf8("管理") << true;
        // The value ours loads the help.xml shipped with the program instead of inline text.
        QTest::newRow("our own file") << QByteArray("English") << QByteArray("ours") << QStringList{} << "" << true;
    }

    void sections()
    {
        QFETCH(QByteArray, language);
        QFETCH(QByteArray, help);
        QFETCH(QStringList, titles);
        QFETCH(QString, text);
        QFETCH(bool, withBox);
        QByteArray content = help;
        if (help == "ours") {
            QFile ours(clienttest::appDir("/help.xml"));
            QVERIFY(ours.open(QIODevice::ReadOnly));
            content = ours.readAll();
        }
        setUpApp(language, content);
        CHelpBox box;
        // The checkbox is there exactly when the help file was read.
        QCOMPARE(box.findChild<QCheckBox *>() != nullptr, withBox);
        if (help == "ours") {
            // The shipped file's titles are not listed; at least three topics and some text are
            // enough.
            QVERIFY(this->titles(box).size() >= 3);
            QVERIFY(!shown(box).isEmpty());
            return;
        }
        QCOMPARE(this->titles(box), titles);
        QCOMPARE(shown(box), text);
        // The topic shown is marked in the list.
        QCOMPARE(box.findChild<QListWidget *>()->currentRow(), titles.isEmpty() ? -1 : 0);
    }

    void ourFileInBothLanguages()
    {
        QFile ours(clienttest::appDir("/help.xml"));
        QVERIFY(ours.open(QIODevice::ReadOnly));
        const QByteArray content = ours.readAll();
        setUpApp("English", content);
        CHelpBox english;
        // A second language given as UTF-8 bytes. setUpApp makes a new folder, and the c.lang
        // naming that language is written afterwards, so the languages are initialised again to
        // see it.
        setUpApp("\xe7\xae\x80\xe4\xbd\x93\xe4\xb8\xad\xe6\x96\x87", content);
        write("Language/c.lang", "[Info]\nLanguage=\xe7\xae\x80\xe4\xbd\x93\xe4\xb8\xad\xe6\x96\x87\n[String]\n");
        CInitLanguage::release();
        CInitLanguage::instance()->init(m_dir->path());
        CHelpBox chinese;
        // Each language has its own section with as many topics, under different titles.
        QCOMPARE(titles(chinese).size(), titles(english).size());
        QVERIFY(titles(chinese) != titles(english));
    }

    void selection()
    {
        setUpApp("English", "<Help><English><T title=\"a\" content=\"one\"/><T title=\"b\" content=\"&lt;i&gt;two&lt;/i&gt;\"/>"
                            "<T title=\"c\"/></English></Help>");
        CHelpBox box;
        // Row 1's content is HTML; the italic shows it is rendered and not shown as tags.
        box.onListItemChanged(1);
        QCOMPARE(shown(box), QStringLiteral("two"));
        QVERIFY(box.findChild<QTextEdit *>()->toHtml().contains("italic"));
        // An out-of-range row leaves the text as it was.
        box.onListItemChanged(7);
        QCOMPARE(shown(box), QStringLiteral("two"));
        // Setting the list's row goes through the list's own signal; topic c has no content, so
        // the view clears.
        box.findChild<QListWidget *>()->setCurrentRow(2);
        QCOMPARE(shown(box), QString());
    }

    // The checkbox means not auto prompt, the opposite of AutoShowHelp: a checked box goes with
    // AutoShowHelp false.
    void autoShowSetting_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<bool>("checkedOnShow");
        QTest::addColumn<bool>("click");
        QTest::addColumn<bool>("stored");
        QTest::newRow("absent: checked, kept off") << QByteArray() << true << false << false;
        QTest::newRow("on: unchecked, kept on") << QByteArray("[LocalSet_Info]\nAutoShowHelp=true\n") << false << false << true;
        QTest::newRow("on, then checked: off") << QByteArray("[LocalSet_Info]\nAutoShowHelp=true\n") << false << true << false;
        QTest::newRow("off, then unchecked: on") << QByteArray("[LocalSet_Info]\nAutoShowHelp=false\n") << true << true << true;
    }

    void autoShowSetting()
    {
        QFETCH(QByteArray, config);
        QFETCH(bool, checkedOnShow);
        QFETCH(bool, click);
        QFETCH(bool, stored);
        setUpApp("English", "<Help><English><T title=\"a\" content=\"one\"/></English></Help>", config);
        // Memory is set to match the tick each row expects when the box opens.
        CClient::instance()->localSettings().AutoShowHelp = !checkedOnShow;
        CHelpBox box;
        box.show();
        auto *check = box.findChild<QCheckBox *>();
        QCOMPARE(check->isChecked(), checkedOnShow);
        if (click)
            check->click();
        // The click changes memory at once, before the box closes.
        QCOMPARE(CClient::instance()->localSettings().AutoShowHelp, !check->isChecked());
        box.close();
        // The absent row writes nothing, and the missing key reads as false.
        QCOMPARE(this->stored().toBool(), stored);
        // Only a changed tick is written; the copy holds Config.ini as it was before the write,
        // and a later close keeps it.
        QCOMPARE(QFile::exists(m_dir->filePath("tempConfig")), click);
        if (click)
            QCOMPARE(this->stored("tempConfig").isValid(), !config.isEmpty());
        // Memory now differs from the file, so the second close writes again; tempConfig still
        // holds Config.ini as it was before the first write, whether it was made now or earlier.
        CClient::instance()->localSettings().AutoShowHelp = !stored;
        box.close();
        QCOMPARE(this->stored().toBool(), !stored);
        QCOMPARE(this->stored("tempConfig").isValid(), !config.isEmpty());
    }

    // Two programs show the box at once; the other program's operator ticks "Not auto prompt"
    // and closes its box; this box is closed as it was shown. The other's choice stays, and so
    // does the file's spelling of the key where neither changed it.
    void closeAsShownLeavesTheFile_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QByteArray>("meanwhile"); // the file as the other program leaves it
        QTest::addColumn<bool>("held"); // this program's value when the box opens
        QTest::newRow("other program ticked") << QByteArray("[LocalSet_Info]\nAutoShowHelp=true\n")
                                              << QByteArray("[skin]\nLanguage=English\n[LocalSet_Info]\nAutoShowHelp=false\n") << true;
        QTest::newRow("other program unticked") << QByteArray("[LocalSet_Info]\nAutoShowHelp=false\n")
                                                << QByteArray("[skin]\nLanguage=English\n[LocalSet_Info]\nAutoShowHelp=true\n") << true;
        QTest::newRow("nobody changed it") << QByteArray("[LocalSet_Info]\nAutoShowHelp=1\n")
                                           << QByteArray("[skin]\nLanguage=English\n[LocalSet_Info]\nAutoShowHelp=1\n") << true;
        // The other program unticked it before the box opened: this program still holds the tick.
        QTest::newRow("changed there before the box") << QByteArray("[LocalSet_Info]\nAutoShowHelp=true\n")
                                                      << QByteArray("[LocalSet_Info]\nAutoShowHelp=true\n") << false;
    }

    void closeAsShownLeavesTheFile()
    {
        QFETCH(QByteArray, config);
        QFETCH(QByteArray, meanwhile);
        QFETCH(bool, held);
        setUpApp("English", "<Help><English><T title=\"a\" content=\"one\"/></English></Help>", config);
        // held is what this program has in memory when the box opens, which may already differ
        // from the file.
        CClient::instance()->localSettings().AutoShowHelp = held;
        CHelpBox box;
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // The file is rewritten while the box is open, as the other program leaves it.
        write("Config.ini", meanwhile);
        box.close();
        QFile file(m_dir->filePath("Config.ini"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Closed without a click, the box leaves the file byte for byte as the other program wrote
        // it and makes no copy.
        QCOMPARE(file.readAll(), meanwhile);
        QVERIFY(!QFile::exists(m_dir->filePath("tempConfig")));
    }

    // However the box closes, the tick reaches Config.ini.
    void closedAnyWay_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Escape") << "escape";
        QTest::newRow("window's close") << "close event";
        QTest::newRow("close button") << "close";
    }

    void closedAnyWay()
    {
        QFETCH(QString, way);
        setUpApp("English", "<Help><English><T title=\"a\" content=\"one\"/></English></Help>",
                 "[LocalSet_Info]\nAutoShowHelp=true\n");
        CHelpBox box;
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        auto *check = box.findChild<QCheckBox *>();
        QVERIFY(!check->isChecked());
        check->click();
        // Escape, a close event sent straight to the box, and close() must all end in the same
        // write.
        if (way == "escape") {
            QTest::keyClick(&box, Qt::Key_Escape);
        } else if (way == "close event") {
            QCloseEvent event;
            QApplication::sendEvent(&box, &event);
        } else {
            box.close();
        }
        QVERIFY(!box.isVisible());
        // The key must exist and hold the unticked value whichever way the box closed.
        QVERIFY(stored().isValid());
        QCOMPARE(stored().toBool(), false); // the file held true
    }

    // Config.ini cannot be written at the close (a folder stands in its place): the failure is
    // told and the setting in memory goes back to what the file held, so the control panel does
    // not act on a choice that was not saved.
    void failedWriteKeepsTheStoredChoice()
    {
        setUpApp("English", "<Help><English><T title=\"a\" content=\"one\"/></English></Help>",
                 "[LocalSet_Info]\nAutoShowHelp=true\n");
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
        ModalSeam::clearRequests();
        CClient::instance()->localSettings().AutoShowHelp = true;
        CHelpBox box;
        box.show();
        auto *check = box.findChild<QCheckBox *>();
        QVERIFY(!check->isChecked());
        check->click();
        QVERIFY(!CClient::instance()->localSettings().AutoShowHelp);
        // Removing the file and making a folder of the same name makes the write at close fail.
        QVERIFY(QFile::remove(m_dir->filePath("Config.ini")));
        QVERIFY(QDir(m_dir->path()).mkdir("Config.ini"));
        box.close();
        const QList<ModalRequest> boxes = ModalSeam::requests();
        ModalSeam::setAnswerer(nullptr);
        // The one failure message must name Config.ini, and AutoShowHelp goes back to the true the
        // file held.
        QCOMPARE(boxes.size(), 1);
        QVERIFY(boxes[0].text.contains("Config.ini"));
        QVERIFY(CClient::instance()->localSettings().AutoShowHelp);
    }
};

// QTEST_MAIN creates the application the box and its widgets need.
QTEST_MAIN(TestCHelpBox)
#include "tst_chelpbox.moc"
