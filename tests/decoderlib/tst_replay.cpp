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
