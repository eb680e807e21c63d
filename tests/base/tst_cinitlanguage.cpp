/*
 * Tests how the CInitLanguage singleton reads a temporary application folder. It picks the current
 * language file from the config, translates keys and falls back to the key itself, and resolves
 * the skin folder and style sheet paths from the configured style while loading that skin's
 * colours. Each test builds its folder with TempAppFolder, calls init on the instance and checks
 * the getters. The per-test init releases the singleton and clears the skin tables and recorded
 * modal requests so no state carries over. Every modal box is answered Ok at once, so a warning
 * never blocks a run.
 */
#include <QtTest>
#include "cinitlanguage.h"
#include "helper_appfolder.h"
#include "modalseam.h"
#include "skincolors.h"

namespace {
// The skin sets only the #Text colour; skinFolderFromConfig compares textColor() with it to prove
// this file was the one loaded.
const QByteArray kSkin = "<Skin><Color><Item name=\"#Text\" value=\"#102030\"/></Color></Skin>";
}

class TestCInitLanguage : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // Releasing first makes the next instance() build a new object, which
        // releaseGivesFreshObject shows starts with no paths or translations.
        CInitLanguage::release();
        resetSkinTables();
        ModalSeam::clearRequests();
        // Modal boxes are recorded in ModalSeam and answered Ok, so tests can inspect
        // ModalSeam::requests() without a user clicking.
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
    }
    // The empty answerer is restored so a later test does not inherit this one.
    void cleanup() { ModalSeam::setAnswerer({}); }

    void translate_data()
    {
        QTest::addColumn<bool>("withFile");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        // With Language=None no file matches, so the key comes back unchanged.
        QTest::newRow("no language file") << false << "Tip.Not login" << "Tip.Not login";
        QTest::newRow("translated") << true << "Tip.Not login" << QString::fromUtf8("未登录");
        // An empty value counts as untranslated and the key is returned instead.
        QTest::newRow("empty value") << true << "Tip.Empty" << "Tip.Empty";
        QTest::newRow("missing key") << true << "Tip.Missing" << "Tip.Missing";
        QTest::newRow("empty key") << true << "" << "";
        // The quoted value keeps its comma and semicolon whole.
        QTest::newRow("quoted comma") << true << "Tip.Comma" << "a, b; c";
        // The file spells this key with %25 for the percent sign, and the lookup by "file:%1 load
        // failed!" must still find it; "bad %1" comes back with %1 left unfilled.
        QTest::newRow("escaped key") << true << "file:%1 load failed!" << "bad %1";
    }
    void translate()
    {
        QFETCH(bool, withFile);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        TempAppFolder app;
        app.write("skin/Pellmark/skin.xml", kSkin);
        // The value for Tip.Not login is written as raw UTF-8 bytes, and the "translated" row
        // expects them read back as its QString.
        app.writeLanguage("zh.lang", "Chinese",
                          QByteArray("Tip.Not login=") + "\xe6\x9c\xaa\xe7\x99\xbb\xe5\xbd\x95"
                              + "\nTip.Empty=\nTip.Comma=\"a, b; c\"\nfile:%251 load failed!=bad %1\n");
        app.writeConfig(withFile ? "[skin]\nLanguage=Chinese\n" : "[skin]\nLanguage=None\n");
        CInitLanguage *lang = CInitLanguage::instance();
        // init returns 1 here whether or not a language file matched.
        QCOMPARE(lang->init(app.path()), 1);
        QCOMPARE(lang->translate(key), expected);
    }

    // Which file becomes the current language: files are scanned by name, the first whose
    // "Info/Language" equals "skin/Language" exactly wins.
    void scanAndFirstMatch_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("offered");
        // These are the expected listed names: a.lang and b.lang, both English, then c.lang.
        // d.lang without a name, e.lang with an empty name and the non-.lang readme.txt never
        // appear.
        const QStringList all{"English", "English", "Deutsch"};
        QTest::newRow("first of two with the same name") << QByteArray("[skin]\nLanguage=English\n")
                                                         << "English" << "a.lang" << all;
        // With no Language key the current language is English, so the first English file by name,
        // a.lang, wins.
        QTest::newRow("no language configured means English") << QByteArray("[skin]\nStyle=Pellmark\n")
                                                               << "English" << "a.lang" << all;
        QTest::newRow("other language") << QByteArray("[skin]\nLanguage=Deutsch\n") << "Deutsch"
                                        << "c.lang" << all;
        // Matching is case-sensitive: the configured spelling becomes the current language, but no
        // file is chosen and languageFile() is empty.
        QTest::newRow("letter case differs: no match") << QByteArray("[skin]\nLanguage=english\n")
                                                       << "english" << "" << all;
        // An empty configured name behaves like no name at all, so e.lang's empty name is never
        // matched.
        QTest::newRow("nameless file cannot be chosen") << QByteArray("[skin]\nLanguage=\n")
                                                        << "English" << "a.lang" << all;
    }
    void scanAndFirstMatch()
    {
        QFETCH(QByteArray, config);
        QFETCH(QString, current);
        QFETCH(QString, file);
        QFETCH(QStringList, offered);
        TempAppFolder app;
        app.write("skin/Pellmark/skin.xml", kSkin);
        app.writeLanguage("b.lang", "English", "Hello=from b\n");
        // b.lang is written before a.lang, so the a.lang result can only come from ordering by
        // file name.
        app.writeLanguage("a.lang", "English", "Hello=from a\n");
        app.writeLanguage("c.lang", "Deutsch", "Hello=Hallo\n");
        app.writeLanguage("d.lang", nullptr, "Hello=nameless\n");
        app.writeLanguage("e.lang", "", "Hello=empty name\n");
        app.write("Language/readme.txt", "[Info]\nLanguage=Text\n");
        app.writeConfig(config);
        CInitLanguage *lang = CInitLanguage::instance();
        lang->init(app.path());
        QStringList names;
        for (const LanguageEntry *e : lang->languages())
            names << e->language;
        QCOMPARE(names, offered);
        QCOMPARE(lang->currentLanguage(), current);
        QCOMPARE(QFileInfo(lang->languageFile()).fileName(), file);
        // The full path is checked only when a file was chosen.
        if (!file.isEmpty())
            QCOMPARE(lang->languageFile(), app.path() + "/Language/" + file);
        // Entries also carry the author read from each file, and the first must be "Test".
        QCOMPARE(lang->languages().first()->author, QString("Test"));
    }

    void skinFolderFromConfig_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QString>("style");
        QTest::newRow("default style") << QByteArray("[skin]\nLanguage=English\n") << "Pellmark";
        // Without Config.ini the style falls back to Pellmark.
        QTest::newRow("no Config.ini") << QByteArray() << "Pellmark";
        QTest::newRow("chosen style") << QByteArray("[skin]\nStyle=Night\n") << "Night";
    }
    void skinFolderFromConfig()
    {
        QFETCH(QByteArray, config);
        QFETCH(QString, style);
        TempAppFolder app;
        app.writeLanguage("en.lang", "English", "");
        app.write("skin/" + style + "/skin.xml", kSkin);
        // An empty config means Config.ini is not written at all.
        if (!config.isEmpty())
            app.writeConfig(config);
        CInitLanguage *lang = CInitLanguage::instance();
        lang->init(app.path());
        const QString skin = app.path() + "/skin/" + style;
        QCOMPARE(lang->skinPath(), skin);
        // The style sheet path is the skin folder with style.ss appended.
        QCOMPARE(lang->styleSheetPath(), skin + "/style.ss");
        QCOMPARE(lang->appPath(), app.path());
        QCOMPARE(textColor(), QColor("#102030")); // the skin's "skin.xml" was loaded
        // A successful load raises no modal box.
        QVERIFY(ModalSeam::requests().isEmpty());
    }

    void backslashesBecomeSlashes()
    {
        TempAppFolder app;
        app.writeLanguage("en.lang", "English", "");
        app.write("skin/Pellmark/skin.xml", kSkin);
        QString windowsStyle = app.path();
        // init must accept backslash separators and still report appPath() with forward slashes.
        windowsStyle.replace('/', '\\');
        CInitLanguage::instance()->init(windowsStyle);
        QCOMPARE(CInitLanguage::instance()->appPath(), app.path());
    }

    void missingLanguageFolderWarnsAndShowsKeys()
    {
        TempAppFolder app;
        app.write("skin/Pellmark/skin.xml", kSkin);
        CInitLanguage *lang = CInitLanguage::instance();
        lang->init(app.path());
        // Without a Language folder the list stays empty, keys pass through, and exactly one
        // warning box is requested.
        QVERIFY(lang->languages().isEmpty());
        QCOMPARE(lang->translate("Tip.Not login"), QString("Tip.Not login"));
        const auto reqs = ModalSeam::requests();
        QCOMPARE(reqs.size(), 1);
        QCOMPARE(reqs[0].icon, QMessageBox::Warning);
        QCOMPARE(reqs[0].title, QString("Prompt"));
        QCOMPARE(reqs[0].text, QString("Get language infomations failed"));
    }

    void releaseGivesFreshObject()
    {
        TempAppFolder app;
        app.write("skin/Pellmark/skin.xml", kSkin);
        app.writeLanguage("en.lang", "English", "Hello=Hi\n");
        CInitLanguage::instance()->init(app.path());
        QCOMPARE(CInitLanguage::instance()->translate("Hello"), QString("Hi"));
        CInitLanguage::release();
        // A release of an already released singleton must not fail.
        CInitLanguage::release(); // twice is harmless
        CInitLanguage *fresh = CInitLanguage::instance();
        // A fresh object has nothing loaded until init runs again.
        QCOMPARE(fresh->translate("Hello"), QString("Hello"));
        QVERIFY(fresh->appPath().isEmpty());
        QVERIFY(fresh->skinPath().isEmpty());
        QVERIFY(fresh->languageFile().isEmpty());
    }
};

QTEST_MAIN(TestCInitLanguage)
#include "tst_cinitlanguage.moc"
