#include "filelock.h"

#include <QTemporaryDir>
#include <QtTest>

class TstFileLock : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        platform::FileLock::setLockDirectory(m_dir.path());
    }
    void cleanupTestCase() { platform::FileLock::setLockDirectory(QString()); }

    void readersShareWritersExclude_data()
    {
        QTest::addColumn<int>("held");
        QTest::addColumn<int>("wanted");
        QTest::addColumn<bool>("granted");
        QTest::newRow("read then read") << int(platform::FileLock::Read) << int(platform::FileLock::Read) << true;
        QTest::newRow("read then write") << int(platform::FileLock::Read) << int(platform::FileLock::Write) << false;
        QTest::newRow("write then read") << int(platform::FileLock::Write) << int(platform::FileLock::Read) << false;
        QTest::newRow("write then write") << int(platform::FileLock::Write) << int(platform::FileLock::Write) << false;
    }
    void readersShareWritersExclude()
    {
        QFETCH(int, held);
        QFETCH(int, wanted);
        QFETCH(bool, granted);
        platform::FileLock first("/some/file.ini");
        platform::FileLock second("/some/file.ini");
        platform::FileLock other("/some/other.ini");
        QVERIFY(first.lock(platform::FileLock::Mode(held)));
        QCOMPARE(second.tryLock(platform::FileLock::Mode(wanted)), granted);
        QCOMPARE(second.isLocked(), granted);
        QVERIFY(other.tryLock(platform::FileLock::Write));
        first.unlock();
        QVERIFY(second.tryLock(platform::FileLock::Mode(wanted)));
    }

    void releasedWithItsHolder()
    {
        {
            platform::FileLock held("/some/file.ini");
            QVERIFY(held.lock(platform::FileLock::Write));
        }
        platform::FileLock next("/some/file.ini");
        QVERIFY(next.tryLock(platform::FileLock::Write));
    }

    void unusableFolderFails()
    {
        platform::FileLock::setLockDirectory(m_dir.path() + "/missing");
        platform::FileLock lock("/some/file.ini");
        QVERIFY(!lock.lock(platform::FileLock::Read));
        QVERIFY(!lock.isLocked());
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TstFileLock)
#include "tst_filelock.moc"
