// The readers' fuzz harness (helper_replay.h) against the readers it feeds: the kept seeds of a
// real wall reach each reader and are read whole, and the inputs on which the fuzz targets once
// found a fault (tests/data/decoder/fuzz/<reader>/) are read again without one.
#include "helper_replay.h"

#include <QDir>
#include <QFile>
#include <QtTest>

Q_DECLARE_METATYPE(replay::Reader)

namespace {

const QList<QPair<QString, replay::Reader>> &readers()
{
    static const QList<QPair<QString, replay::Reader>> list = {
        {"windowfile", replay::Reader::Window},         {"modefile", replay::Reader::Mode},
        {"inputfile", replay::Reader::Input},           {"inputgroupfile", replay::Reader::InputGroup},
        {"localinputfile", replay::Reader::LocalInput}, {"relationfile", replay::Reader::Relation},
        {"queryreplies", replay::Reader::Query}};
    return list;
}

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestReplay : public QObject {
    Q_OBJECT

private slots:
    // A seed made from what a real decoder sends gives the reader's result: the harness answers
    // after the request, as a decoder does, so the reader gets to parse it.
    void seedsReachTheirReaders_data()
    {
        QTest::addColumn<replay::Reader>("reader");
        QTest::addColumn<QString>("path");
        for (const auto &r : readers()) {
            const QDir dir(clienttest::sourceDir("/tests/fuzz/corpus_decoder/") + r.first);
            const QStringList seeds = dir.entryList({"real-size-*"}, QDir::Files, QDir::Name);
            QVERIFY2(!seeds.isEmpty(), qPrintable(dir.path()));
            for (const QString &name : seeds)
                QTest::newRow(qPrintable(r.first + "/" + name)) << r.second << dir.filePath(name);
        }
    }
    void seedsReachTheirReaders()
    {
        QFETCH(replay::Reader, reader);
        QFETCH(QString, path);
        const QByteArray bytes = contents(path);
        QVERIFY(!bytes.isEmpty());
        bool got = false;
        QVERIFY(replay::run(reader, reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()), &got));
        QVERIFY(got);
    }

    // Every query of the harness has a seed that answers its own request and gets its result, so
    // that a fault in any of the query readers shows in the replay of the seeds.
    void everyQueryHasASeed()
    {
        const QDir dir(clienttest::sourceDir("/tests/fuzz/corpus_decoder/queryreplies"));
        QSet<int> reached;
        for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
            const QByteArray bytes = contents(dir.filePath(name));
            QVERIFY2(!bytes.isEmpty(), qPrintable(name));
            bool got = false;
            QVERIFY(replay::run(replay::Reader::Query, reinterpret_cast<const uint8_t *>(bytes.constData()),
                                size_t(bytes.size()), &got));
            QVERIFY2(got, qPrintable(name + " gives no result"));
            reached.insert((uint8_t(bytes[0]) >> 1) % 14);
        }
        QStringList missing;
        for (int q = 0; q < 14; ++q)
            if (!reached.contains(q))
                missing << QString::number(q);
        QVERIFY2(missing.isEmpty(), qPrintable("queries without a seed: " + missing.join(", ")));
    }

    // The harness's decoder ends a reply where the library stops reading it: a query at the packet
    // whose index equals its count, a file read and the user list after the first packet's
    // count. Ending it elsewhere holds back frames the reader waits for (a stall until its
    // time-out) or sends the next reply's frames early.
    void replyEndsWhereTheReaderStops_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<int>("object");
        QTest::addColumn<QString>("packets"); // count/index of each frame
        QTest::addColumn<int>("frames");      // frames of the reply
        QTest::newRow("query: an index past its count is not the last") << 3 << 4 << "2/3 2/2 1/1" << 2;
        QTest::newRow("query: the index equal to the count ends it") << 3 << 2 << "3/1 3/3 3/2" << 2;
        QTest::newRow("query: one packet") << 3 << 1 << "1/1 1/1" << 1;
        QTest::newRow("user list: the first packet's count") << 3 << 0 << "3/1 1/1 9/9 1/1" << 3;
        QTest::newRow("file read: the first packet's count") << 2 << 1 << "3/1 3/3 3/2 1/1" << 3;
        QTest::newRow("file read: count 0 is one frame") << 2 << 7 << "0/0 1/1" << 1;
        QTest::newRow("control reply: one frame") << 0 << 0 << "2/1 2/2" << 1;
    }
    void replyEndsWhereTheReaderStops()
    {
        QFETCH(int, operation);
        QFETCH(int, object);
        QFETCH(QString, packets);
        QFETCH(int, frames);
        std::vector<uint8_t> answer;
        std::vector<size_t> ends;
        for (const QString &p : packets.split(' ')) {
            const uint8_t frame[12] = {0x82, 0, 9, 0, 0, 0, 0, uint8_t(operation), uint8_t(object),
                                       uint8_t(p.section('/', 0, 0).toInt()), uint8_t(p.section('/', 1).toInt()), 0};
            answer.insert(answer.end(), frame, frame + sizeof frame);
            ends.push_back(answer.size());
        }
        QCOMPARE(replay::replyEnd(answer, 0, uint8_t(operation), uint8_t(object)), ends[size_t(frames) - 1]);
    }

    // Each input is read to its end without a fault (the sanitizer builds report any).
    void formerFindings_data()
    {
        QTest::addColumn<replay::Reader>("reader");
        QTest::addColumn<QString>("path");
        int rows = 0;
        for (const auto &r : readers()) {
            const QDir dir(clienttest::testData("/decoder/fuzz/") + r.first);
            for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
                QTest::newRow(qPrintable(r.first + "/" + name)) << r.second << dir.filePath(name);
                ++rows;
            }
        }
        QVERIFY(rows > 0);
    }
    void formerFindings()
    {
        QFETCH(replay::Reader, reader);
        QFETCH(QString, path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(replay::run(reader, reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size())));
    }
};

QTEST_GUILESS_MAIN(TestReplay)
#include "tst_replay.moc"
