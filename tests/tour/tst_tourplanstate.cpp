// The run state of the scheduled tours in the user's tour-plan file: read back, rewritten in
// place or appended, and left alone when the file cannot be read; the plan-name choice.
#include <QtTest>
#include <QComboBox>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTextCodec>

#include "cclient.h"
#include "cinisettings.h"
#include "cinitlanguage.h"
#include "ctourplangroup.h"
#include "modalseam.h"
#include "invokebyname.h"

class TestTourPlanState : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Every modal request is answered with Ok, so no message box waits for a user.
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
        // The Language folder is made before the language is set up from this directory.
        QDir(m_dir.path()).mkpath(QStringLiteral("Language"));
        // The user name and server IP written here are what the plan file's name is built from.
        CIniSettings config(m_dir.path() + QStringLiteral("/Config.ini"));
        config.setValue(QStringLiteral("Login_Info/UserName"), QStringLiteral("op"));
        config.setValue(QStringLiteral("Login_Info/ServerIP"), QStringLiteral("192.0.2.7"));
        CInitLanguage::instance()->init(m_dir.path());
    }
    void cleanupTestCase() { CClient::release(); }

    void taskNamesFromScheme()
    {
        // A non-ASCII task name, written into the scheme as GB18030 bytes; the box must show it
        // decoded back to the same text.
        const QString chinese = QString::fromUtf8("\xe5\xb7\xa1\xe6\xa3\x80");
        const QByteArray name = QTextCodec::codecForName("GB18030")->fromUnicode(chinese);
        XMLMonitorScheme *scheme = CClient::instance()->monitorScheme();
        QCOMPARE(scheme->parse("<MonitorScheme><Tasks idCreator=\"2\"><Task id=\"1\" windows=\"4\" name=\"Day\"/><Task id=\"2\" "
                               "windows=\"9\" name=\"" + name + "\"/></Tasks></MonitorScheme>"),
                 0);
        CTourPlanGroup group;
        group.updateTaskNames();
        QStringList names;
        for (int i = 0; i < group.planNames()->count(); ++i)
            names << group.planNames()->itemText(i);
        // The names appear in the scheme's task order.
        QCOMPARE(names, (QStringList{"Day", chinese}));
        // Refilled, not appended to.
        QCOMPARE(scheme->parse("<MonitorScheme><Tasks idCreator=\"2\"><Task id=\"1\" windows=\"1\" name=\"Night\"/></Tasks></MonitorScheme>"), 0);
        // The second refill goes through invokeByName, so the method must be callable by its name
        // as well as directly.
        QVERIFY(invokeByName(&group, "updateTaskNames"));
        QCOMPARE(group.planNames()->count(), 1);
        QCOMPARE(group.planNames()->itemText(0), QStringLiteral("Night"));
    }

    void pathOfLogin()
    {
        // The file sits in the temporary directory and is named after the user name and server IP
        // from Config.ini.
        QCOMPARE(CTourPlanGroup::planFilePath(), m_dir.path() + QStringLiteral("/op@192.0.2.7_.json"));
    }

    void readAndSave_data()
    {
        QTest::addColumn<QByteArray>("before"); // empty: no file
        QTest::addColumn<int>("read");
        QTest::addColumn<QByteArray>("after");  // empty: no file, else the array as compact JSON
        // With no file, readState returns 4 and saveState creates no file.
        QTest::newRow("no file") << QByteArray() << 4 << QByteArray();
        // Text that is not JSON reads as 4 and is left byte for byte.
        QTest::newRow("not JSON, left alone") << QByteArray("[{\"state\":") << 4 << QByteArray("[{\"state\":");
        // An array with no state object gets one appended.
        QTest::newRow("empty array") << QByteArray("[]") << 4 << QByteArray("[{\"state\":3}]");
        QTest::newRow("plans only: appended")
            << QByteArray("[{\"name\":\"A\",\"time\":[{\"begin\":\"08:00\",\"end\":\"09:00\"}]}]") << 4
            << QByteArray("[{\"name\":\"A\",\"time\":[{\"begin\":\"08:00\",\"end\":\"09:00\"}]},{\"state\":3}]");
        // Only the first object holding "state" is rewritten; the later {"state":1} stays as it
        // was.
        QTest::newRow("first state object rewritten")
            << QByteArray("[{\"name\":\"A\",\"time\":[]},{\"state\":0},{\"state\":1}]") << 0
            << QByteArray("[{\"name\":\"A\",\"time\":[]},{\"state\":3},{\"state\":1}]");
        // The expected text has "state" before "x" because a QJsonObject keeps its keys sorted,
        // whatever order the file used.
        QTest::newRow("other keys kept") << QByteArray("[{\"x\":2,\"state\":1}]") << 1
                                         << QByteArray("[{\"state\":3,\"x\":2}]");
        // A state that is text or a fraction reads as 0, yet is still overwritten with the integer
        // 3.
        QTest::newRow("text state reads 0") << QByteArray("[{\"state\":\"3\"}]") << 0 << QByteArray("[{\"state\":3}]");
        QTest::newRow("fraction reads 0") << QByteArray("[{\"state\":2.5}]") << 0 << QByteArray("[{\"state\":3}]");
        // A top-level object counts as unreadable: it reads 4 and saving leaves it alone.
        QTest::newRow("object at the top, left alone")
            << QByteArray("{\"plans\":[{\"name\":\"A\"}],\"state\":1}") << 4
            << QByteArray("{\"plans\":[{\"name\":\"A\"}],\"state\":1}");
    }

    void readAndSave()
    {
        QFETCH(QByteArray, before);
        QFETCH(int, read);
        QFETCH(QByteArray, after);
        const QString path = CTourPlanGroup::planFilePath();
        // Each row starts from its own file, or from no file at all.
        QFile::remove(path);
        if (!before.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(before);
        }
        QCOMPARE(CTourPlanGroup::readState(), read);
        CTourPlanGroup group;
        group.saveState(3);
        QFile f(path);
        // An empty expected result means saving must not have created the file.
        if (after.isEmpty()) {
            QVERIFY(!f.exists());
            return;
        }
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        const QJsonDocument doc = QJsonDocument::fromJson(text);
        // Files that did not become an array are compared as raw bytes.
        if (!doc.isArray()) {
            QCOMPARE(text, after); // left as it was
            return;
        }
        // Arrays are compared in compact form, so whitespace does not count but key order does.
        QCOMPARE(doc.toJson(QJsonDocument::Compact), after);
        QVERIFY(!text.contains('\n')); // a file of one line stays in one line
        // What was saved reads back as 3.
        QCOMPARE(CTourPlanGroup::readState(), 3);
    }

    void restoreAppliesSavedState_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("state");
        // A saved 3 restores Running, a saved 0 restores Stopped, and an array with no state
        // object also restores Stopped.
        QTest::newRow("running") << QByteArray("[{\"state\":3}]") << int(CTourPlanGroup::Running);
        QTest::newRow("stopped") << QByteArray("[{\"state\":0}]") << int(CTourPlanGroup::Stopped);
        QTest::newRow("nothing saved") << QByteArray("[]") << int(CTourPlanGroup::Stopped);
    }

    void restoreAppliesSavedState()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, state);
        QFile f(CTourPlanGroup::planFilePath());
        // Truncate keeps a longer file from an earlier row from leaving bytes past the new
        // content.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(file);
        f.close();
        CTourPlanGroup group;
        group.restoreState();
        QCOMPARE(group.runState(), state);
    }

private:
    // Holds Config.ini, the Language folder and the plan file; everything in it is removed when
    // the test object is destroyed.
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestTourPlanState)
#include "tst_tourplanstate.moc"
