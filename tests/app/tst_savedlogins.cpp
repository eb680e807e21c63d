/*
 * Tests SavedLogins against two INI files that the fixture provides: the user file, which holds
 * numbered Login_InfoN entries plus a Login_Count section with Count and nLastSelect, and the app
 * config, whose Login_Info section holds the last login. Each test either drives SavedLogins or
 * first seeds the user file directly through CIniSettings or QFile, then reads keys back through
 * user() and m_fx.config(). Every seeding CIniSettings lives in its own block, or is a temporary,
 * so it is gone before SavedLogins touches the file.
 */
#include <QtTest>
#include <QTemporaryDir>
#include "savedlogins.h"
#include "cinisettings.h"
#include "helper_loginfixture.h"

namespace {
// Builds a login with Check on, port 6000 and a fixed password text, which the first test compares
// verbatim after saving; ip becomes the stored ServerIP.
SavedLogin entry(const QString &ip, const QString &user = "admin", bool autoLogin = false)
{
    SavedLogin s;
    s.userName = user;
    s.check = true;
    s.autoLogin = autoLogin;
    s.serverIP = ip;
    s.serverPort = "6000";
    s.password = "E9C131BD11CB6D63";
    return s;
}

// Joins each row's entry number and address as "entry:address", so one comparison checks both; a
// row for entry 3 at C gives "3:C".
QStringList addresses(const QList<SavedLoginRow> &rows)
{
    QStringList out;
    for (const SavedLoginRow &r : rows)
        out << QString("%1:%2").arg(r.entry).arg(r.serverIP);
    return out;
}
} // namespace

class TestSavedLogins : public QObject
{
    Q_OBJECT
    LoginFixture m_fx;

    // Reads a key from the user file, returning an invalid QVariant when the key is absent, as the
    // isValid checks below rely on.
    QVariant user(const QString &key) const { return m_fx.userConfig(key); }

private slots:
    // QTest calls init before each test function, so every test starts from the fixture's reset
    // files.
    void init() { m_fx.reset(); }

    // On an empty user file the first login lands in entry 0, Count becomes 1, and nLastSelect and
    // the booleans read back as the texts "0" and "true".
    void firstRememberCreatesEntryZero()
    {
        SavedLogins s(m_fx.appPath());
        s.rememberLogin("10.0.0.1", entry("10.0.0.1", "alice", true));
        QCOMPARE(user("Login_Count/Count").toInt(), 1);
        QCOMPARE(user("Login_Count/nLastSelect").toString(), QString("0"));
        QCOMPARE(user("Login_Info0/UserName").toString(), QString("alice"));
        QCOMPARE(user("Login_Info0/Check").toString(), QString("true"));
        QCOMPARE(user("Login_Info0/AutoLogin").toString(), QString("true"));
        QCOMPARE(user("Login_Info0/ServerPort").toString(), QString("6000"));
        QCOMPARE(user("Login_Info0/Password").toString(), QString("E9C131BD11CB6D63"));
        SavedLogin last;
        QVERIFY(s.lastLogin(&last));
        QCOMPARE(last.userName, QString("alice"));
        QVERIFY(last.check && last.autoLogin);
    }

    // A new address appends entry 1 and becomes the last selection; the same address again
    // overwrites entry 0 in place, so Count stays 2.
    void sameAddressReplacesOtherAppends()
    {
        SavedLogins s(m_fx.appPath());
        s.rememberLogin("10.0.0.1", entry("10.0.0.1", "alice"));
        s.rememberLogin("10.0.0.2", entry("10.0.0.2", "bob"));
        QCOMPARE(user("Login_Count/nLastSelect").toString(), QString("1"));
        // A second user for the first address takes its entry.
        s.rememberLogin("10.0.0.1", entry("10.0.0.1", "carol"));
        QCOMPARE(user("Login_Count/Count").toInt(), 2);
        QCOMPARE(user("Login_Count/nLastSelect").toString(), QString("0"));
        QCOMPARE(s.readEntry(0).userName, QString("carol"));
        QCOMPARE(s.readEntry(1).userName, QString("bob"));
    }

    // Entries 0 and 2 share address A, so forgetting A blanks both, while Count, nLastSelect and
    // each entry's WebPort keep their values.
    void forgetBlanksEveryMatchAndKeepsCount()
    {
        SavedLogins s(m_fx.appPath());
        {
            CIniSettings u(m_fx.userConfigPath());
            u.setValue("Login_Count/Count", 4);
            u.setValue("Login_Count/nLastSelect", "3");
            const char *ips[] = {"A", "B", "A", "C"};
            for (int i = 0; i < 4; ++i) {
                u.setValue(QString("Login_Info%1/ServerIP").arg(i), ips[i]);
                u.setValue(QString("Login_Info%1/UserName").arg(i), "u");
                u.setValue(QString("Login_Info%1/WebPort").arg(i), "8080");
            }
        }
        s.forgetServer("A", "6000");
        QCOMPARE(user("Login_Count/Count").toInt(), 4);
        QCOMPARE(user("Login_Count/nLastSelect").toString(), QString("3"));
        QCOMPARE(user("Login_Info0/ServerIP").toString(), QString());
        QCOMPARE(user("Login_Info0/UserName").toString(), QString());
        QCOMPARE(user("Login_Info0/WebPort").toString(), QString("8080"));
        QCOMPARE(user("Login_Info2/ServerIP").toString(), QString());
        // Blank entries are skipped; row numbers have no gaps, entry numbers do.
        int pre = -2;
        // Rows are numbered without gaps, so row 0 is entry 1 and row 1 is entry 3; with no last
        // login in the config, pre is 0, the first row.
        QCOMPARE(addresses(s.list(&pre)), QStringList({"1:B", "3:C"}));
        QCOMPARE(pre, 0);
        // Case counts; spaces around the address do not.
        s.forgetServer("b", "6000");
        QCOMPARE(s.list().size(), 2);
        s.forgetServer(" B", "6000");
        QCOMPARE(addresses(s.list()), QStringList({"3:C"}));
    }

    // An address keeps one entry: its own entry is taken before a blank one, and addresses
    // that differ only by spaces around them (as older files hold them) are the same.
    void rememberTakesTheEntryOfTheAddress_data()
    {
        // stored seeds one ServerIP per entry, key is the address passed to rememberLogin, taken
        // is the entry expected to receive it, and rows is the list afterwards.
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("taken");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("own entry after a blank one")
            << QStringList{"", "Y"} << "Y" << 1 << QStringList{"1:Y"};
        QTest::newRow("stored with spaces")
            << QStringList{" 10.0.0.1 ", "10.0.0.2"} << "10.0.0.1" << 0
            << QStringList{"0:10.0.0.1", "1:10.0.0.2"};
        QTest::newRow("key with spaces") << QStringList{"A", "B"} << " B " << 1
                                         << QStringList{"0:A", "1:B"};
        QTest::newRow("no match: first blank") << QStringList{"A", "", "B", ""} << "C" << 1
                                               << QStringList{"0:A", "1:C", "2:B"};
        QTest::newRow("no match, no blank: appended") << QStringList{"A"} << "C" << 1
                                                      << QStringList{"0:A", "1:C"};
    }
    // The stored addresses are written with Count equal to their number and no nLastSelect, so the
    // value checked below can only come from rememberLogin.
    void rememberTakesTheEntryOfTheAddress()
    {
        QFETCH(QStringList, stored);
        QFETCH(QString, key);
        QFETCH(int, taken);
        QFETCH(QStringList, rows);
        {
            CIniSettings u(m_fx.userConfigPath());
            u.setValue("Login_Count/Count", stored.size());
            for (int i = 0; i < stored.size(); ++i)
                u.setValue(QString("Login_Info%1/ServerIP").arg(i), stored[i]);
        }
        SavedLogins s(m_fx.appPath());
        // The saved entry carries the trimmed address, so only the key argument carries spaces
        // into the matching.
        QVERIFY(s.rememberLogin(key, entry(key.trimmed(), "second")));
        QCOMPARE(addresses(s.list()), rows);
        QCOMPARE(s.readEntry(taken).userName, QString("second"));
        QCOMPARE(user("Login_Count/nLastSelect").toString(), QString::number(taken));
        // Count grows only when an entry is appended: stored {"A"} with key C takes entry 1,
        // giving max(1, 2) = 2, while {"", "Y"} with key Y keeps 2.
        QCOMPARE(user("Login_Count/Count").toInt(), qMax(stored.size(), taken + 1));
    }

    // After X is forgotten, entry 0 is blank, yet Y is rewritten into its own entry 1; the next
    // new address, Z, then fills blank entry 0.
    void forgottenAddressIsSavedAgainInOneEntry()
    {
        SavedLogins s(m_fx.appPath());
        s.rememberLogin("X", entry("X"));
        s.rememberLogin("Y", entry("Y"));
        s.forgetServer("X", "6000");
        s.rememberLogin("Y", entry("Y", "second"));
        QCOMPARE(addresses(s.list()), QStringList({"1:Y"}));
        QCOMPARE(s.readEntry(1).userName, QString("second"));
        s.rememberLogin("Z", entry("Z"));
        QCOMPARE(addresses(s.list()), QStringList({"0:Z", "1:Y"}));
    }

    // lastLogin accepts a null output pointer, returns false when there is no user file, and
    // leaves the output untouched whenever it fails.
    void lastLoginNeedsAFilledEntry()
    {
        SavedLogins s(m_fx.appPath());
        QVERIFY(!s.lastLogin(nullptr)); // absent file
        s.rememberLogin("A", entry("A"));
        s.forgetServer("A", "6000");
        SavedLogin last;
        last.userName = "untouched";
        QVERIFY(!s.lastLogin(&last));
        QCOMPARE(last.userName, QString("untouched"));
        // A last selection no entry has (beyond 32 bits: not the entry of its low bits).
        s.rememberLogin("B", entry("B", "bob"));
        s.rememberLogin("C", entry("C", "carol"));
        // 4294967297 is 2^32 + 1, whose low 32 bits would name carol's entry 1; a negative value
        // and one past Count must fail as well.
        for (const char *selected : {"4294967297", "-1", "10000"}) {
            CIniSettings(m_fx.userConfigPath()).setValue("Login_Count/nLastSelect", selected);
            QVERIFY2(!s.lastLogin(&last), selected);
        }
        // Entry 1 holds carol, so a plain "1" is the control case that must succeed.
        CIniSettings(m_fx.userConfigPath()).setValue("Login_Count/nLastSelect", "1");
        QVERIFY(s.lastLogin(&last));
        QCOMPARE(last.userName, QString("carol"));
    }

    // pre is the list row of the config's last login, matched on its trimmed ServerIP and then on
    // ServerPort.
    void listPreselectsTheLastLoginOfConfig()
    {
        SavedLogins s(m_fx.appPath());
        s.rememberLogin("A", entry("A"));
        s.rememberLogin("B", entry("B"));
        int pre = -2;
        s.list(&pre);
        QCOMPARE(pre, 0); // no last login: the first row
        m_fx.setConfig("Login_Info/ServerIP", "B");
        s.list(&pre);
        QCOMPARE(pre, 1);
        m_fx.setConfig("Login_Info/ServerIP", " B ");
        s.list(&pre);
        QCOMPARE(pre, 1);
        // Another server at the address: the row of the last login's port.
        SavedLogin other = entry("A", "op");
        other.serverPort = "6001";
        // Same address, different port: the test expects a third entry, so rows become A (6000),
        // B, A (6001).
        s.rememberLogin("A", other);
        m_fx.setConfig("Login_Info/ServerIP", "A");
        // "06001" must match the port 6001, so ports compare as numbers and not as text.
        m_fx.setConfig("Login_Info/ServerPort", "06001");
        s.list(&pre);
        QCOMPARE(pre, 2);
        m_fx.setConfig("Login_Info/ServerPort", "6000");
        s.list(&pre);
        QCOMPARE(pre, 0);
        s.clear();
        QVERIFY(s.list(&pre).isEmpty());
        // After clear, no row exists and pre is -1 rather than 0.
        QCOMPARE(pre, -1);
    }

    // clear must leave each Login_Info key of the config present but empty, keep WebPort and other
    // sections, and reset the user file's count and last selection while keeping entry web ports.
    void clearBlanksEverythingButLastSelectAndWebPorts()
    {
        SavedLogins s(m_fx.appPath());
        {
            CIniSettings c(m_fx.configPath());
            c.setValue("Login_Info/UserName", "alice");
            c.setValue("Login_Info/Check", true);
            c.setValue("Login_Info/AutoLogin", true);
            c.setValue("Login_Info/ServerIP", "A");
            c.setValue("Login_Info/ServerPort", "6000");
            c.setValue("Login_Info/Password", "E9C131BD11CB6D63");
            c.setValue("Login_Info/WebPort", "9090");
            c.setValue("skin/Style", "Pellmark");
        }
        s.rememberLogin("A", entry("A"));
        s.rememberLogin("B", entry("B"));
        // The config's ServerIP is A, so the web port goes to entry 0, the only entry for A, and
        // is checked there after clear.
        s.storeWebPort("9090");
        s.clear();
        for (const char *k : {"UserName", "Check", "AutoLogin", "ServerIP", "ServerPort", "Password"}) {
            QVERIFY2(m_fx.config(QString("Login_Info/") + k).isValid(), k);
            QCOMPARE(m_fx.config(QString("Login_Info/") + k).toString(), QString());
        }
        QCOMPARE(m_fx.config("Login_Info/WebPort").toString(), QString("9090"));
        QCOMPARE(m_fx.config("skin/Style").toString(), QString("Pellmark"));
        QCOMPARE(user("Login_Count/Count").toInt(), 0);
        QCOMPARE(user("Login_Count/nLastSelect").toString(), QString("0"));
        QCOMPARE(user("Login_Info1/ServerIP").toString(), QString());
        QCOMPARE(user("Login_Info1/Password").toString(), QString());
        QCOMPARE(user("Login_Info0/WebPort").toString(), QString("9090"));
        QVERIFY(!s.lastLogin(nullptr));
        // The next saved login starts again at entry 0.
        s.rememberLogin("C", entry("C"));
        QCOMPARE(user("Login_Count/Count").toInt(), 1);
        QCOMPARE(addresses(s.list()), QStringList({"0:C"}));
    }

    // The matching is by trimmed address, so " A " in entry 2 counts as A.
    void storeWebPortMarksEveryMatch()
    {
        // Older files can hold an address twice, once with spaces around it.
        {
            CIniSettings u(m_fx.userConfigPath());
            u.setValue("Login_Count/Count", 4);
            const char *ips[] = {"A", "B", " A ", "C"};
            for (int i = 0; i < 4; ++i)
                u.setValue(QString("Login_Info%1/ServerIP").arg(i), ips[i]);
        }
        SavedLogins s(m_fx.appPath());
        m_fx.setConfig("Login_Info/ServerIP", "A");
        // Entries 0 and 2 both receive the port, entry 1 gets no WebPort key at all, and the last
        // matching entry, 2, becomes nLastSelect.
        s.storeWebPort("8088");
        QCOMPARE(m_fx.config("Login_Info/WebPort").toString(),
                 QString("8088"));
        QCOMPARE(user("Login_Info0/WebPort").toString(), QString("8088"));
        QCOMPARE(user("Login_Info2/WebPort").toString(), QString("8088"));
        QVERIFY(!user("Login_Info1/WebPort").isValid());
        QCOMPARE(user("Login_Count/nLastSelect").toString(), QString("2"));
    }

    // Another server at the address (another port) keeps its own web port, and the entry of the
    // last login's server is the one selected; its port written with a leading zero is the same.
    void storeWebPortLeavesAnotherServerOfTheAddress()
    {
        {
            CIniSettings u(m_fx.userConfigPath());
            u.setValue("Login_Count/Count", 3);
            const char *ports[] = {"9000", "9001", "09000"};
            for (int i = 0; i < 3; ++i) {
                u.setValue(QString("Login_Info%1/ServerIP").arg(i), "A");
                u.setValue(QString("Login_Info%1/ServerPort").arg(i), ports[i]);
            }
            u.setValue("Login_Info1/WebPort", "7000");
        }
        SavedLogins s(m_fx.appPath());
        m_fx.setConfig("Login_Info/ServerIP", "A");
        m_fx.setConfig("Login_Info/ServerPort", "9000");
        s.storeWebPort("8088");
        QCOMPARE(user("Login_Info0/WebPort").toString(), QString("8088"));
        QCOMPARE(user("Login_Info1/WebPort").toString(), QString("7000"));
        QCOMPARE(user("Login_Info2/WebPort").toString(), QString("8088"));
        QCOMPARE(user("Login_Count/nLastSelect").toString(), QString("2"));
    }

    // A login that was not saved leaves no last login: the port goes to Config.ini alone, and
    // no blank entry takes it or becomes the last selected one.
    void storeWebPortWithoutLastLogin()
    {
        {
            CIniSettings u(m_fx.userConfigPath());
            u.setValue("Login_Count/Count", 3);
            u.setValue("Login_Count/nLastSelect", "1");
            const char *ips[] = {"", "B", ""};
            for (int i = 0; i < 3; ++i)
                u.setValue(QString("Login_Info%1/ServerIP").arg(i), ips[i]);
        }
        m_fx.setConfig("Login_Info/ServerIP", "");
        SavedLogins s(m_fx.appPath());
        QVERIFY(s.storeWebPort("8088").isEmpty());
        QCOMPARE(m_fx.config("Login_Info/WebPort").toString(), QString("8088"));
        for (int i = 0; i < 3; ++i)
            QVERIFY(!user(QString("Login_Info%1/WebPort").arg(i)).isValid());
        QCOMPARE(user("Login_Count/nLastSelect").toString(), QString("1"));
    }

    // A count that is missing, not a number or smaller than the entries held: every entry is
    // listed, a new login takes a new entry, one of a saved address its own, and no saved login
    // is written over.
    void damagedCount_data()
    {
        QTest::addColumn<QByteArray>("count");
        QTest::addColumn<int>("written"); // the count after the new login
        QTest::newRow("absent") << QByteArray() << 4;
        QTest::newRow("negative") << QByteArray("Count=-5") << 4;
        QTest::newRow("text") << QByteArray("Count=many") << 4;
        QTest::newRow("smaller") << QByteArray("Count=1") << 4;
        QTest::newRow("right") << QByteArray("Count=3") << 4;
        QTest::newRow("huge") << QByteArray("Count=2147483647") << 2147483647;
    }
    void damagedCount()
    {
        QFETCH(QByteArray, count);
        QFETCH(int, written);
        {
            QFile f(m_fx.userConfigPath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Raw bytes let the Count line hold text or nothing at all, which a typed setValue
            // could not write; an empty count leaves a blank line.
            f.write("[Login_Count]\n" + count + "\nnLastSelect=0\n"
                    "[Login_Info0]\nUserName=alice\nServerIP=A\n"
                    "[Login_Info1]\nUserName=bob\nServerIP=B\n"
                    "[Login_Info2]\nUserName=carol\nServerIP=C\n");
        }
        SavedLogins s(m_fx.appPath());
        QElapsedTimer t;
        t.start();
        QCOMPARE(addresses(s.list()), (QStringList{"0:A", "1:B", "2:C"}));
        QVERIFY(s.rememberLogin("D", entry("D", "dave")));
        QCOMPARE(addresses(s.list()), (QStringList{"0:A", "1:B", "2:C", "3:D"}));
        QCOMPARE(user("Login_Count/nLastSelect").toString(), QString("3"));
        QCOMPARE(user("Login_Count/Count").toInt(), written);
        QVERIFY(s.rememberLogin("C", entry("C", "carol2")));
        QCOMPARE(user("Login_Count/nLastSelect").toString(), QString("2"));
        const QStringList users{"alice", "bob", "carol2", "dave"};
        for (int i = 0; i < users.size(); ++i)
            QCOMPARE(s.readEntry(i).userName, users.at(i));
        // Even with Count at 2147483647, listing and two saves together must finish within 10
        // seconds.
        QVERIFY(t.elapsed() < 10000);
    }

    // Covers absent and empty values, "0", and "false" in either case as false; "true", "1", "yes"
    // and a real bool true as true.
    void readBool_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("expected");
        QTest::newRow("absent") << QVariant() << false;
        QTest::newRow("empty") << QVariant(QString()) << false;
        QTest::newRow("0") << QVariant("0") << false;
        QTest::newRow("false") << QVariant("false") << false;
        QTest::newRow("FALSE") << QVariant("FALSE") << false;
        QTest::newRow("true") << QVariant("true") << true;
        QTest::newRow("1") << QVariant("1") << true;
        QTest::newRow("yes") << QVariant("yes") << true;
        QTest::newRow("bool") << QVariant(true) << true;
    }
    void readBool()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, expected);
        QCOMPARE(SavedLogins::readBool(value), expected);
    }
};

QTEST_MAIN(TestSavedLogins)
#include "tst_savedlogins.moc"
