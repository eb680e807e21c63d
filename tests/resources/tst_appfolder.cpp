// The build lays out the application folder: language files joined from their fragments.
#include <QtTest>

class TestAppFolder : public QObject
{
    Q_OBJECT
private slots:
    // Each row: a joined language file and the language line it must contain.
    void languageFilesHaveInfoAndStrings_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("name");
        QTest::newRow("English") << "English.lang" << "Language=English";
        QTest::newRow("Chinese") << "Chinese.lang" << QString::fromUtf8("Language=简体中文");
    }
    // The file must open with [Info], name its language, hold [String] as a line of its own, and
    // have System.Prompt after the first [String]; a missing System.Prompt gives -1 and fails.
    void languageFilesHaveInfoAndStrings()
    {
        QFETCH(QString, file);
        QFETCH(QString, name);
        QFile f(clienttest::appDir("/Language/") + file);
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
        const QString text = QString::fromUtf8(f.readAll());
        QVERIFY(text.startsWith("[Info]"));
        QVERIFY(text.contains(name));
        QVERIFY(text.contains("\n[String]\n"));
        QVERIFY(text.indexOf("System.Prompt=") > text.indexOf("[String]"));
    }
};

QTEST_GUILESS_MAIN(TestAppFolder)
#include "tst_appfolder.moc"
