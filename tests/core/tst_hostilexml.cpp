// Documents nested far past any reader's limit, behind every construct the parser ends
// differently from a naive scan: each reader refuses them with its malformed-document result,
// on the normal stack, and keeps what it held.
#include <QtTest>
#include <QFile>
#include <QTemporaryDir>

#include "cglobalregistry.h"
#include "florganization.h"
#include "xmlalarmlink.h"

namespace {

// Concatenates n copies of unit after reserving the full size once; for "<a>" and kLevels that is
// 150000 bytes.
QByteArray repeated(const QByteArray &unit, int n)
{
    QByteArray out;
    out.reserve(unit.size() * n);
    for (int i = 0; i < n; ++i)
        out += unit;
    return out;
}

// Depth of every hostile document: 50000 nested levels in each row.
const int kLevels = 50000;

} // namespace

class TestHostileXml : public QObject
{
    Q_OBJECT

private slots:
    void readersRefuseDeepNesting_data()
    {
        QTest::addColumn<QByteArray>("prefix");
        QTest::addColumn<QByteArray>("body");
        // Most rows share this body: 50000 unclosed "<a>" tags placed after the row's prefix.
        const QByteArray open = repeated("<a>", kLevels);
        QTest::newRow("processing instruction") << QByteArray("<?x>") << open;
        QTest::newRow("unknown node with a quote") << QByteArray("<1 \">") << open;
        // Here the prefix is 50000 end tags with nothing open, followed by the same 50000 opens.
        QTest::newRow("end tags first") << repeated("</a>", kLevels) << open;
        QTest::newRow("comment") << QByteArray("<!-- -- > -->") << open;
        QTest::newRow("declaration with a quoted >") << QByteArray("<?xml version=\">\"?>") << open;
        QTest::newRow("cdata") << QByteArray("<![CDATA[ ]] > ]]>") << open;
        // This is the only row with an empty prefix: each of the 50000 levels carries an attribute
        // whose quoted value holds ">".
        QTest::newRow("quoted > in attributes") << QByteArray() << repeated("<a x=\">\">", kLevels);
    }
    void readersRefuseDeepNesting()
    {
        QFETCH(QByteArray, prefix);
        QFETCH(QByteArray, body);
        const QByteArray text = prefix + body;

        CFLOrganization org;
        // Parse gets the byte count explicitly. The bare text and the same text placed after an
        // opening Organization tag must both return FLErrMalformed.
        QCOMPARE(org.Parse(text.constData(), size_t(text.size())), int(FLErrMalformed));
        const QByteArray inRoot = prefix + "<Organization>" + body;
        QCOMPARE(org.Parse(inRoot.constData(), size_t(inRoot.size())), int(FLErrMalformed));

        XMLAlarmLink link;
        link.AddDevice("D1001");
        // D1001 was added before the refused parse and must still be there afterwards, both here
        // and after the file load below.
        QCOMPARE(link.Parse(text.constData()), -101);
        QVERIFY(link.HasDevice("D1001"));

        QTemporaryDir dir;
        QFile f(dir.filePath("doc.xml"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        // The same bytes, written to a temporary file, go through LoadFile, which must answer
        // -102.
        QCOMPARE(link.LoadFile(QFile::encodeName(f.fileName()).constData()), -102);
        QVERIFY(link.HasDevice("D1001"));

        QFile delivery(dir.filePath("delivery.xml"));
        QVERIFY(delivery.open(QIODevice::WriteOnly));
        delivery.write(text);
        delivery.close();
        // The registry reads delivery.xml from the temporary directory and must yield no icon from
        // it; the shared instance is then released.
        CGlobalRegistry::instance()->loadIconTable(dir.path());
        QVERIFY(!CGlobalRegistry::instance()->hasIcon(QString()));
        CGlobalRegistry::release();
    }
};

QTEST_MAIN(TestHostileXml)
#include "tst_hostilexml.moc"
