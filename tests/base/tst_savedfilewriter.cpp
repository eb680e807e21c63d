// The checked writer, kept (synced) and fetched-again (unsynced) files alike: a file is replaced
// whole or not at all, nothing is left beside it, and a full disk fails the commit. The disk
// fills through a limit on the size of the files a child process writes (RLIMIT_FSIZE, SIGXFSZ
// ignored: writes past it fail with EFBIG).
#include "savedfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

Q_DECLARE_METATYPE(SavedFile::Durability)

namespace {
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

bool seed(const QString &path, const QByteArray &content)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

QStringList entries(const QTemporaryDir &dir)
{
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Runs body in a child process that ends with _exit (no destructor, no commit of its own); the
// child's exit code, or -1 when it did not exit.
int exitCodeOfChild(const std::function<int()> &body)
{
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0)
        ::_exit(body());
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}
} // namespace

class TestSavedFileWriter : public QObject
{
    Q_OBJECT
    static void durabilities()
    {
        QTest::addColumn<SavedFile::Durability>("durability");
        QTest::newRow("synced") << SavedFile::Durability::Synced;
        QTest::newRow("unsynced") << SavedFile::Durability::Unsynced;
    }

private slots:

    // Replaced whole at the commit, not before; a writer dropped or failed leaves the old file.
    void replacesWholeOrNothing_data() { durabilities(); }
    void replacesWholeOrNothing()
    {
        QFETCH(SavedFile::Durability, durability);
        QTemporaryDir dir;
        const QString path = dir.path() + "/plan.png";
        QVERIFY(seed(path, "previous picture"));
        {
            SavedFile::Writer writer(path, false, durability);
            QVERIFY(writer.ok());
            QVERIFY(writer.append(QByteArray("new ")));
            QVERIFY(writer.append("picture bytes", 13));
            QCOMPARE(bytesOf(path), QByteArray("previous picture"));
            QVERIFY(writer.commit());
            QVERIFY(!writer.commit());
        }
        QCOMPARE(bytesOf(path), QByteArray("new picture bytes"));
        QCOMPARE(entries(dir), QStringList{"plan.png"});

        {
            SavedFile::Writer dropped(path, false, durability);
            dropped.append(QByteArray(5000, 'x'));
        }
        {
            SavedFile::Writer cancelled(path, false, durability);
            cancelled.append(QByteArray(5000, 'y'));
            cancelled.cancel();
            QVERIFY(!cancelled.commit());
        }
        QCOMPARE(bytesOf(path), QByteArray("new picture bytes"));
        QCOMPARE(entries(dir), QStringList{"plan.png"});

        // A folder that is not there: nothing opens, nothing commits.
        SavedFile::Writer nowhere(dir.path() + "/missing/plan.png", false, durability);
        QVERIFY(!nowhere.ok());
        QVERIFY(!nowhere.append(QByteArray("x")));
        QVERIFY(!nowhere.commit());

        // Owner only: nobody else reads a file with passwords.
        const QString secret = dir.path() + "/secret.ini";
        SavedFile::Writer owner(secret, true, durability);
        QVERIFY(owner.append(QByteArray("Password=1")));
        QVERIFY(owner.commit());
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(secret).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0600);
        QCOMPARE(bytesOf(secret), QByteArray("Password=1"));
        QCOMPARE(entries(dir), (QStringList{"plan.png", "secret.ini"}));
    }

    // A process that dies while writing leaves the old file and nothing beside it.
    void diedWhileWriting_data() { durabilities(); }
    void diedWhileWriting()
    {
        QFETCH(SavedFile::Durability, durability);
        QTemporaryDir dir;
        const QString path = dir.path() + "/plan.png";
        QVERIFY(seed(path, "previous picture"));
        const int code = exitCodeOfChild([&] {
            auto *writer = new SavedFile::Writer(path, false, durability); // never destroyed
            return writer->append(QByteArray(5000, 'a')) ? 0 : 1;
        });
        QCOMPARE(code, 0);
        QCOMPARE(bytesOf(path), QByteArray("previous picture"));
        QCOMPARE(entries(dir), QStringList{"plan.png"});
    }

    void fullDisk_data() { durabilities(); }
    void fullDisk()
    {
        QFETCH(SavedFile::Durability, durability);
        QTemporaryDir dir;
        const QString path = dir.path() + "/plan.png";
        QVERIFY(seed(path, "previous picture"));
        const int code = exitCodeOfChild([&] {
            ::signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit;
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 1000;
            ::setrlimit(RLIMIT_FSIZE, &limit);
            // Never destroyed: the failed commit itself leaves nothing behind.
            auto *writer = new SavedFile::Writer(path, false, durability);
            const bool appended = writer->append(QByteArray(600, 'a')) && writer->append(QByteArray(600, 'b'));
            const bool committed = writer->commit();
            return (appended ? 1 : 0) | (committed ? 2 : 0);
        });
        QCOMPARE(code, 0);
        QCOMPARE(bytesOf(path), QByteArray("previous picture"));
        QCOMPARE(entries(dir), QStringList{"plan.png"});
    }

    // A file set aside before it is replaced: the copy holding its bytes is kept once, and an
    // older copy holding other bytes stays beside a new one, so no later save is refused.
    void keptAside_data()
    {
        QTest::addColumn<QStringList>("earlier"); // contents of list.xml.unread, .2, ...
        QTest::addColumn<QString>("copy");
        QTest::addColumn<QStringList>("files");
        const QStringList none;
        QTest::newRow("first copy") << none << "list.xml.unread" << QStringList{"list.xml", "list.xml.unread"};
        QTest::newRow("same bytes kept before") << QStringList{"unread"} << "list.xml.unread"
                                                << QStringList{"list.xml", "list.xml.unread"};
        QTest::newRow("older copy of other bytes") << QStringList{"older"} << "list.xml.unread.2"
                                                   << QStringList{"list.xml", "list.xml.unread", "list.xml.unread.2"};
        QTest::newRow("the same bytes as a later copy") << QStringList{"older", "unread"} << "list.xml.unread.2"
                                                        << QStringList{"list.xml", "list.xml.unread", "list.xml.unread.2"};
    }

    void keptAside()
    {
        QFETCH(QStringList, earlier);
        QFETCH(QString, copy);
        QFETCH(QStringList, files);
        QTemporaryDir dir;
        const QString path = dir.filePath("list.xml");
        const QString first = path + ".unread";
        QVERIFY(seed(path, "unread"));
        for (int i = 0; i < earlier.size(); ++i)
            QVERIFY(seed(i == 0 ? first : first + "." + QString::number(i + 1), earlier.at(i).toUtf8()));
        QCOMPARE(SavedFile::asidePath(path, first), dir.filePath(copy));
        QVERIFY(SavedFile::keepAside(path, first));
        QVERIFY(SavedFile::keepAside(path, first)); // again: nothing new
        QCOMPARE(entries(dir), files);
        QCOMPARE(bytesOf(dir.filePath(copy)), QByteArray("unread"));
        for (int i = 0; i < earlier.size(); ++i)
            QCOMPARE(bytesOf(i == 0 ? first : first + "." + QString::number(i + 1)), earlier.at(i).toUtf8());
        QCOMPARE(bytesOf(path), QByteArray("unread"));
    }

    void nothingToKeepAside()
    {
        QTemporaryDir dir;
        QVERIFY(SavedFile::keepAside(dir.filePath("none.xml"), dir.filePath("none.xml.unread")));
        QCOMPARE(entries(dir), QStringList());
    }
};

QTEST_MAIN(TestSavedFileWriter)
#include "tst_savedfilewriter.moc"
