/*
 * Checks that CBridge::setWebPort writes the port into Config.ini and into the matching entries of
 * UserConfig.ini, in a fresh temporary application folder. Each row gives both files' starting
 * bytes and the saved-logins bytes expected afterwards, and these are compared byte for byte. The
 * language object is initialised on that folder before the bridge is built and released
 * afterwards. Modal boxes answer Ok, so none blocks.
 */
#include "cbridge.h"
#include "cinisettings.h"
#include "cinitlanguage.h"
#include "modalseam.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Returns empty bytes when the file cannot be opened, so a missing file matches an empty
// expectation.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

const QByteArray threeLogins = "[Login_Count]\r\nCount=3\r\nnLastSelect=0\r\n\r\n"
                               "[Login_Info0]\r\nServerIP=10.0.0.1\r\nWebPort=80\r\n\r\n"
                               "[Login_Info1]\r\nServerIP=10.0.0.2\r\nWebPort=80\r\n\r\n"
                               "[Login_Info2]\r\nServerIP=10.0.0.2\r\nWebPort=80\r\n";

} // namespace

class TstCBridge : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // An application folder without language files makes the language object complain.
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
    }
    void setWebPortUpdatesMatchingLogins_data();
    void setWebPortUpdatesMatchingLogins();
};

void TstCBridge::setWebPortUpdatesMatchingLogins_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QByteArray>("users");
    QTest::addColumn<QByteArray>("usersAfter"); // empty: unchanged

    // the saved-logins rule: every matching entry takes the port, the last one is selected
    QTest::newRow("two matches")
        << QByteArray("[Login_Info]\r\nServerIP=10.0.0.2\r\n") << threeLogins
        << QByteArray("[Login_Count]\r\nCount=3\r\nnLastSelect=2\r\n\r\n"
                      "[Login_Info0]\r\nServerIP=10.0.0.1\r\nWebPort=80\r\n\r\n"
                      "[Login_Info1]\r\nServerIP=10.0.0.2\r\nWebPort=8099\r\n\r\n"
                      "[Login_Info2]\r\nServerIP=10.0.0.2\r\nWebPort=8099\r\n");
    QTest::newRow("no match") << QByteArray("[Login_Info]\r\nServerIP=10.0.0.9\r\n") << threeLogins
                              << QByteArray();
    // the address as the login uses it, without its blanks
    QTest::newRow("address compared trimmed")
        << QByteArray("[Login_Info]\r\nServerIP=\" 10.0.0.1\"\r\n") << threeLogins
        << QByteArray("[Login_Count]\r\nCount=3\r\nnLastSelect=0\r\n\r\n"
                      "[Login_Info0]\r\nServerIP=10.0.0.1\r\nWebPort=8099\r\n\r\n"
                      "[Login_Info1]\r\nServerIP=10.0.0.2\r\nWebPort=80\r\n\r\n"
                      "[Login_Info2]\r\nServerIP=10.0.0.2\r\nWebPort=80\r\n");
    // A count smaller than the entries another writer left: the entries held count.
    QTest::newRow("match beyond the count")
        << QByteArray("[Login_Info]\r\nServerIP=10.0.0.2\r\n")
        << QByteArray("[Login_Count]\r\nCount=1\r\n\r\n[Login_Info0]\r\nServerIP=10.0.0.1\r\n\r\n"
                      "[Login_Info1]\r\nServerIP=10.0.0.2\r\n")
        << QByteArray("[Login_Count]\r\nCount=1\r\nnLastSelect=1\r\n\r\n[Login_Info0]\r\nServerIP=10.0.0.1\r\n\r\n"
                      "[Login_Info1]\r\nServerIP=10.0.0.2\r\nWebPort=8099\r\n");
    // Without a saved-logins file, none may be created.
    QTest::newRow("no saved logins file") << QByteArray("[Login_Info]\r\nServerIP=10.0.0.2\r\n")
                                          << QByteArray() << QByteArray();
}

void TstCBridge::setWebPortUpdatesMatchingLogins()
{
    QFETCH(QByteArray, config);
    QFETCH(QByteArray, users);
    QFETCH(QByteArray, usersAfter);
    // A new folder for each row, so no file from an earlier row remains.
    QTemporaryDir dir;
    CInitLanguage::instance()->init(dir.path());
    const QString configPath = dir.path() + "/Config.ini";
    const QString usersPath = dir.path() + "/UserConfig.ini";
    QVERIFY(writeAll(configPath, config));
    // An empty users row leaves UserConfig.ini absent.
    if (!users.isEmpty())
        QVERIFY(writeAll(usersPath, users));

    CBridge bridge;
    // The port is given as text, and both files are expected to hold it as 8099.
    bridge.setWebPort("8099");

    // Config.ini gains the port as a new last line.
    QCOMPARE(readAll(configPath), config + "WebPort=8099\r\n");
    QCOMPARE(readAll(usersPath), usersAfter.isEmpty() ? users : usersAfter);
    // setWebPort must not create the saved-logins file when it was absent.
    QCOMPARE(QFile::exists(usersPath), !users.isEmpty());
    // Released so that the next row initialises it on its own folder.
    CInitLanguage::release();
}

QTEST_MAIN(TstCBridge)
#include "tst_cbridge.moc"
