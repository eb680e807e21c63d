// Inputs on which the readers' fuzz targets once found a fault, read again by the same readers
// (tests/data/decoder/fuzz/<reader>/).
#include "helper_replay.h"

#include <QDir>
#include <QFile>
#include <QtTest>

Q_DECLARE_METATYPE(replay::Reader)

class TestReplay : public QObject {
    Q_OBJECT

private slots:
    void formerFindings_data()
    {
        QTest::addColumn<replay::Reader>("reader");
        QTest::addColumn<QString>("path");
        const QList<QPair<QString, replay::Reader>> readers = {
            {"windowfile", replay::Reader::Window},         {"modefile", replay::Reader::Mode},
            {"inputfile", replay::Reader::Input},           {"inputgroupfile", replay::Reader::InputGroup},
            {"localinputfile", replay::Reader::LocalInput}, {"relationfile", replay::Reader::Relation},
            {"queryreplies", replay::Reader::Query}};
        int rows = 0;
        for (const auto &r : readers) {
            const QDir dir(clienttest::testData("/decoder/fuzz/") + r.first);
            for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
                QTest::newRow(qPrintable(r.first + "/" + name)) << r.second << dir.filePath(name);
                ++rows;
            }
        }
        QVERIFY(rows > 0);
    }

    // Each input is read to its end without a fault (the sanitizer builds report any).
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
