// Every text key the code uses has a text in every shipped language file.
#include <QtTest>
#include "helper_sourcescan.h"
#include "cinisettings.h"

class TestLanguageKeys : public QObject
{
    Q_OBJECT
private slots:
    void scannerFindsKnownUses()
    {
        // The scan itself must work, or the check below proves nothing.
        const auto keys = usedLanguageKeys();
        // A key written in a translate() call of the base sources, a value of errors.ini, and a
        // context name of QCoreApplication::translate (used in translatorFilesLoad) that the scan
        // must not take as a key.
        QVERIFY2(keys.contains("file:%1 load failed!"), "translate() in base not found");
        QVERIFY2(keys.contains("Tip.DeviceOffLine."), "errors.ini values not read");
        QVERIFY(!keys.contains("FilterWidget"));
    }

    void everyKeyInEveryLanguage_data()
    {
        QTest::addColumn<QString>("file");
        // One row per .lang file of the built folder, sorted by name; English and Chinese must be
        // among them.
        const QStringList langs = QDir(clienttest::appDir() + "/Language").entryList({"*.lang"}, QDir::Files, QDir::Name);
        QVERIFY(langs.contains("English.lang") && langs.contains("Chinese.lang"));
        for (const QString &l : langs)
            QTest::newRow(qPrintable(l)) << clienttest::appDir() + "/Language/" + l;
    }
    void everyKeyInEveryLanguage()
    {
        QFETCH(QString, file);
        CIniSettings ini(file);
        QStringList missing, lists;
        const auto keys = usedLanguageKeys();
        for (auto it = keys.constBegin(); it != keys.constEnd(); ++it) {
            // A text holding an unquoted comma comes back from CIniSettings as a string list and
            // is reported apart from a key that has no text at all.
            const QVariant v = ini.value("String/" + it.key());
            if (v.type() == QVariant::StringList)
                lists << it.key() + " (" + it.value() + ")";
            else if (v.toString().isEmpty())
                missing << it.key() + " (" + it.value() + ")";
        }
        QVERIFY2(missing.isEmpty(), qPrintable("keys without a text: " + missing.join("; ")));
        QVERIFY2(lists.isEmpty(),
                 qPrintable("texts with an unquoted comma read as lists: " + lists.join("; ")));
        // The file must also carry its language name under [Info].
        QVERIFY(!ini.value("Info/Language").toString().isEmpty());
    }

    // A text added to one language and forgotten in another shows its key there.
    void languagesHaveTheSameKeys()
    {
        // Reads the keys of the [String] section alone, skipping blank and ; lines, unescaped as
        // CIniSettings unescapes them and lowercased, so keys that differ only in case count as
        // one. A file that cannot be opened gives no keys.
        const auto keysOf = [](const QString &file) {
            QSet<QString> keys;
            QFile f(file);
            if (!f.open(QIODevice::ReadOnly))
                return keys;
            bool inStrings = false;
            for (const QByteArray &raw : f.readAll().split('\n')) {
                const QByteArray line = raw.trimmed();
                // Any section header switches the [String] part on or off, so a key under [Info]
                // never counts.
                if (line.startsWith('['))
                    inStrings = line == "[String]";
                else if (inStrings && !line.isEmpty() && !line.startsWith(';') && line.contains('='))
                    keys.insert(CIniSettings::unescapedKey(line.left(line.indexOf('=')).trimmed()).toLower());
            }
            return keys;
        };
        const QSet<QString> en = keysOf(clienttest::appDir() + "/Language/English.lang");
        const QSet<QString> zh = keysOf(clienttest::appDir() + "/Language/Chinese.lang");
        QVERIFY(!en.isEmpty());
        // Both differences are sorted so the failure lists read the same on every run.
        QStringList onlyEn = (en - zh).values(), onlyZh = (zh - en).values();
        onlyEn.sort();
        onlyZh.sort();
        QVERIFY2(onlyEn.isEmpty(), qPrintable("only in English: " + onlyEn.join("; ")));
        QVERIFY2(onlyZh.isEmpty(), qPrintable("only in Chinese: " + onlyZh.join("; ")));
    }

    // A text that names a button or another line's words names them as they are shown: the
    // drop refused outside edit mode names the scheme bar's Modify button, and a device's system
    // lines (online, offline, recording) open as its alarm lines do, "Device[name]".
    void textsNameWhatTheScreenShows_data()
    {
        // Each row: a language file, the key of a text, the key of the words it must name and, for
        // device lines, what must follow those words.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("namedKey");
        QTest::addColumn<QString>("after");
        const char *deviceLines[] = {"Tip.Device[%s] is online", "Tip.Device[%s] is offline",
                                     "Tip.Device[%s] starts recording", "Tip.Device[%s] stops recording"};
        for (const char *language : {"English", "Chinese"}) {
            const QString file = clienttest::appDir() + "/Language/" + language + ".lang";
            QTest::addRow("%s: Modify", language) << file << "PleaseClickEditAttempt" << "Decoder.Modify" << "";
            for (const char *key : deviceLines)
                QTest::addRow("%s: %s", language, key) << file << key << "Device" << "[%s]";
        }
    }
    void textsNameWhatTheScreenShows()
    {
        QFETCH(QString, file);
        QFETCH(QString, key);
        QFETCH(QString, namedKey);
        QFETCH(QString, after);
        CIniSettings ini(file);
        const QString text = ini.value("String/" + key).toString();
        const QString named = ini.value("String/" + namedKey).toString() + after;
        QVERIFY(!text.isEmpty() && !named.isEmpty());
        // With nothing after, the text must hold the named words anywhere; otherwise it must begin
        // with them and the suffix, e.g. the Device text followed by "[%s]".
        if (after.isEmpty())
            QVERIFY2(text.contains(named), qPrintable(text + " does not name " + named));
        else
            QVERIFY2(text.startsWith(named), qPrintable(text + " does not begin with " + named));
    }

    void translatorFilesLoad()
    {
        QTranslator t;
        // The Qt translator file must load and give the Chinese texts of two contexts, one of them
        // Qt's own dialog button.
        QVERIFY(t.load(clienttest::appDir() + QString::fromUtf8("/Language/简体中文.qm")));
        QCOMPARE(t.translate("QPlatformTheme", "Cancel"), QString::fromUtf8("取消"));
        QCOMPARE(t.translate("FilterWidget", "Clear text"), QString::fromUtf8("清除文字"));
    }
};

QTEST_GUILESS_MAIN(TestLanguageKeys)
#include "tst_languagekeys.moc"
