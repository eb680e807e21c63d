/*
 * Tests FileLock, a lock held per path in read or write mode, whose lock files sit in one lock
 * folder. Before every case init points that folder at m_dir, and cleanupTestCase clears it so the
 * default folder applies again. The cases cover several things: readers share while writers
 * exclude, a lock ends with its holder, and a missing folder or a planted link, folder or foreign
 * file makes locking fail. The last case covers how the default folder is picked from
 * XDG_RUNTIME_DIR and TMPDIR. m_dir is one directory for the whole test object, so files left by
 * one case are still there in the next.
 */
#include "filelock.h"
#include "keepenv.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// Reads the permission bits of the path itself, since lstat does not follow a link, and gives -1
// when it cannot be read; a folder set to owner rwx plus other r-x gives 0705.
int modeOf(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}
} // namespace

class TstFileLock : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function, so cases that change the folder (unusableFolderFails,
    // defaultFolderIsTheUsersOwn) do not leave it changed for the next.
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
        // The locked paths need not exist: locking them succeeds, so the lock does not depend on
        // the file itself.
        platform::FileLock first("/some/file.ini");
        platform::FileLock second("/some/file.ini");
        platform::FileLock other("/some/other.ini");
        QVERIFY(first.lock(platform::FileLock::Mode(held)));
        QCOMPARE(second.tryLock(platform::FileLock::Mode(wanted)), granted);
        QCOMPARE(second.isLocked(), granted);
        // A lock on a different path is independent of the one held on file.ini.
        QVERIFY(other.tryLock(platform::FileLock::Write));
        first.unlock();
        // Once first lets go, the wanted mode is granted in every row, even in rows where it was
        // just refused; in the read-then-read row second already holds it.
        QVERIFY(second.tryLock(platform::FileLock::Mode(wanted)));
    }

    void releasedWithItsHolder()
    {
        {
            platform::FileLock held("/some/file.ini");
            QVERIFY(held.lock(platform::FileLock::Write));
        }
        // held was destroyed at the closing brace, so its destructor must have released the write
        // lock for next to get it.
        platform::FileLock next("/some/file.ini");
        QVERIFY(next.tryLock(platform::FileLock::Write));
    }

    void unusableFolderFails()
    {
        // A folder that does not exist; init puts m_dir back for the next case.
        platform::FileLock::setLockDirectory(m_dir.path() + "/missing");
        platform::FileLock lock("/some/file.ini");
        QVERIFY(!lock.lock(platform::FileLock::Read));
        QVERIFY(!lock.isLocked());
    }

    void lockFileIsPrivate()
    {
        platform::FileLock lock("/some/file.ini");
        QVERIFY(lock.lock(platform::FileLock::Write));
        // The lock file is created with owner-only 0600 permissions.
        QCOMPARE(modeOf(platform::FileLock::lockFilePath("/some/file.ini")), 0600);
    }

    void plantedLockFileIsNeverUsed_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::newRow("link to a file") << "link";
        QTest::newRow("link to nowhere") << "dangling";
        QTest::newRow("file of another owner") << "foreign";
        QTest::newRow("folder") << "folder";
    }
    void plantedLockFileIsNeverUsed()
    {
        QFETCH(QString, planted);
        // Each row first clears whatever earlier rows left at the lock file path and at target,
        // since m_dir is shared, then plants one kind of object there that lock must refuse.
        const QString path = platform::FileLock::lockFilePath("/some/file.ini");
        const QString target = m_dir.path() + "/target";
        QFile::remove(path);
        QDir().rmdir(path);
        QFile::remove(target);
        if (planted == "link") {
            QFile t(target);
            QVERIFY(t.open(QIODevice::WriteOnly));
            t.write("keep");
            t.close();
            QVERIFY(QFile::link(target, path));
        } else if (planted == "dangling") {
            QVERIFY(QFile::link(target, path));
        } else if (planted == "foreign") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.close();
            // Handing the file to another user only works as root; otherwise the row is skipped.
            if (::chown(QFile::encodeName(path).constData(), 65534, 65534) != 0)
                QSKIP("giving a file to another owner needs root");
        } else {
            QVERIFY(QDir().mkdir(path));
        }
        platform::FileLock lock("/some/file.ini");
        QVERIFY(!lock.lock(platform::FileLock::Write));
        QVERIFY(!lock.isLocked());
        // A dangling link must not be followed to create its target, and a link to a real file
        // must leave that file's content as it was.
        if (planted == "dangling")
            QVERIFY(!QFileInfo::exists(target)); // nothing created through the link
        if (planted == "link") {
            QFile t(target);
            QVERIFY(t.open(QIODevice::ReadOnly));
            QCOMPARE(t.readAll(), QByteArray("keep"));
        }
        // Removes the planted object so later rows and cases start from an empty path.
        QFile::remove(path);
        QDir().rmdir(path);
    }

    // Without a folder set: the runtime folder when it is the user's own, else the user's 0700
    // folder under the temporary folder; a link or a folder of another owner is never used.
    void defaultFolderIsTheUsersOwn()
    {
        // Clears the set folder so lockDirectory falls back to its default rule.
        platform::FileLock::setLockDirectory(QString());
        const clienttest::KeepEnv keepRuntime("XDG_RUNTIME_DIR"), keepTmp("TMPDIR");
        const QString runtime = m_dir.path() + "/run", tmp = m_dir.path() + "/tmp";
        QVERIFY(QDir().mkpath(runtime) && QDir().mkpath(tmp));
        // Makes the runtime folder 0705, open to others, so it is refused at first.
        QVERIFY(QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                               | QFileDevice::ReadOther | QFileDevice::ExeOther));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        qputenv("TMPDIR", QFile::encodeName(tmp));
        // The expected fallback: TMPDIR plus "/client-locks-" plus the effective user id, created
        // 0700.
        const QString own = tmp + "/client-locks-" + QString::number(::geteuid());

        // A runtime folder that others may enter is not used (nor changed).
        QCOMPARE(platform::FileLock::lockDirectory(), own);
        QCOMPARE(modeOf(runtime), 0705);
        QCOMPARE(modeOf(own), 0700);
        // Tightened to 0700, the runtime folder itself is now chosen.
        QVERIFY(QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        QCOMPARE(platform::FileLock::lockDirectory(), runtime);

        // A link to that same, now acceptable, folder is still refused, so the fallback is used.
        QVERIFY(QFile::link(runtime, m_dir.path() + "/runlink"));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path() + "/runlink"));
        QCOMPARE(platform::FileLock::lockDirectory(), own);
        QCOMPARE(modeOf(own), 0700);
        platform::FileLock lock("/some/file.ini");
        QVERIFY(lock.lock(platform::FileLock::Read));
        QVERIFY(platform::FileLock::lockFilePath("/some/file.ini").startsWith(own + "/"));
        lock.unlock();
        // Loosening the fallback folder to 0750 does not stop its use; lockDirectory sets it back
        // to 0700.
        QVERIFY(QFile::setPermissions(own, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                           | QFileDevice::ReadGroup | QFileDevice::ExeGroup));
        QCOMPARE(platform::FileLock::lockDirectory(), own);
        QCOMPARE(modeOf(own), 0700); // its own folder is tightened

        // With no runtime variable and the fallback replaced by a link, no folder qualifies:
        // lockDirectory is empty and locking fails.
        qunsetenv("XDG_RUNTIME_DIR");
        QVERIFY(QDir(own).removeRecursively());
        QVERIFY(QFile::link(runtime, own)); // someone put a link in its place
        QVERIFY(platform::FileLock::lockDirectory().isEmpty());
        QVERIFY(!platform::FileLock("/some/file.ini").lock(platform::FileLock::Read));

        QFile::remove(own);
        QVERIFY(QDir().mkdir(own));
        // chown succeeds only as root, so the foreign-owner check runs only then.
        if (::chown(QFile::encodeName(own).constData(), 65534, 65534) == 0) {
            QVERIFY(platform::FileLock::lockDirectory().isEmpty());
            QVERIFY(!platform::FileLock("/some/file.ini").lock(platform::FileLock::Read));
        }
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TstFileLock)
#include "tst_filelock.moc"
