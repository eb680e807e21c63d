// Writes nobody asked for that failed: each file is announced once while it is remembered, and
// what is remembered stays bounded in a run of weeks; a file written since fails anew.
#include "savedfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>
#include <QtTest>

class TestWriteFailures : public QObject
{
    Q_OBJECT

    static QString path(int i)
    {
        return QDir::temp().absoluteFilePath(
            QStringLiteral("writefailures-%1-%2.h264").arg(QString::number(QCoreApplication::applicationPid()),
                                                           QString::number(i)));
    }

private slots:
    void boundedOldestForgotten()
    {
        QSignalSpy told(WriteFailures::instance(), &WriteFailures::failed);
        const int count = WriteFailures::kRemembered + 30;
        for (int i = 0; i < count; ++i)
            WriteFailures::report(path(i));
        QCOMPARE(told.count(), count);
        QStringList newest;
        for (int i = count - WriteFailures::kRemembered; i < count; ++i)
            newest << SavedFile::failureText(path(i));
        QCOMPARE(WriteFailures::announced(), newest);

        // A file still remembered is not told again; one forgotten is, as a new failure.
        told.clear();
        WriteFailures::report(path(count - 1));
        QCOMPARE(told.count(), 0);
        WriteFailures::report(path(0));
        QCOMPARE(told.count(), 1);
        QCOMPARE(told.first().value(0).toString(), path(0));
        QCOMPARE(WriteFailures::announced().size(), int(WriteFailures::kRemembered));
        QCOMPARE(WriteFailures::announced().last(), SavedFile::failureText(path(0)));
    }

    // A file that failed, was then written, and fails again weeks later is told again, whether
    // the write in between went the synced or the unsynced way; failures without a write in
    // between are told once.
    void failureAfterAWriteIsToldAgain_data()
    {
        QTest::addColumn<bool>("synced");
        QTest::newRow("synced") << true;
        QTest::newRow("unsynced") << false;
    }
    void failureAfterAWriteIsToldAgain()
    {
        QFETCH(bool, synced);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("state.json"));
        QSignalSpy told(WriteFailures::instance(), &WriteFailures::failed);
        WriteFailures::report(file);
        WriteFailures::report(file);
        QCOMPARE(told.count(), 1);
        SavedFile::Writer writer(file, false, synced ? SavedFile::Durability::Synced : SavedFile::Durability::Unsynced);
        QVERIFY(writer.append(QByteArray("[]")));
        QVERIFY(writer.commit());
        QVERIFY(!WriteFailures::announced().contains(SavedFile::failureText(file)));
        WriteFailures::report(file);
        QCOMPARE(told.count(), 2);
        QCOMPARE(told.last().value(0).toString(), QFileInfo(file).absoluteFilePath());
        // A write not carried through is no write: the next failure stays silent.
        {
            SavedFile::Writer dropped(file);
            dropped.append(QByteArray("[]"));
            dropped.cancel();
        }
        WriteFailures::report(file);
        QCOMPARE(told.count(), 2);
    }
};

QTEST_MAIN(TestWriteFailures)
#include "tst_writefailures.moc"
