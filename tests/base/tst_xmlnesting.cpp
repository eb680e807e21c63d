// The nesting guard against TinyXML: each construct ends where the parser ends it, and text
// nested past the limit is refused whatever precedes it.
#include "xmlnesting.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <tinyxml.h>

namespace {

// Elements on the deepest path of the parsed tree, walked without recursion.
int parserDepth(const QByteArray &text, TiXmlEncoding encoding)
{
    // Parses with TinyXML itself and walks the result depth-first with an explicit cursor,
    // counting only element nodes.
    TiXmlDocument doc;
    doc.Parse(text.constData(), nullptr, encoding);
    int best = 0, depth = 0;
    const TiXmlNode *n = doc.FirstChild();
    while (n) {
        // The depth at this node: the elements above it, plus one if this node is itself an
        // element.
        const int here = depth + (n->ToElement() ? 1 : 0);
        best = qMax(best, here);
        // Before moving down to the children, depth takes in this node.
        if (n->FirstChild()) {
            depth = here;
            n = n->FirstChild();
            continue;
        }
        // Climbs while a node has no next sibling. At each element parent it leaves, depth drops
        // by one, and reaching the document ends the walk.
        while (n && !n->NextSibling()) {
            n = n->Parent();
            if (n == &doc)
                n = nullptr;
            else if (n)
                depth -= n->ToElement() ? 1 : 0;
        }
        if (n)
            n = n->NextSibling();
    }
    return best;
}

// Builds n copies of unit, reserving the space once.
QByteArray repeated(const QByteArray &unit, int n)
{
    QByteArray out;
    out.reserve(unit.size() * n);
    for (int i = 0; i < n; ++i)
        out += unit;
    return out;
}

// Far more levels than the limit of 256 used below.
const int kLevels = 50000;

} // namespace

class TstXmlNesting : public QObject
{
    Q_OBJECT

private slots:
    void constructsEndWhereTheParserEndsThem_data();
    void constructsEndWhereTheParserEndsThem();
    void deepNestingIsRefused_data();
    void deepNestingIsRefused();
    void fileIsReadAsTheParserLoadsIt();
};

void TstXmlNesting::constructsEndWhereTheParserEndsThem_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<int>("depth");

    const int unknown = TIXML_ENCODING_UNKNOWN, legacy = TIXML_ENCODING_LEGACY;
    QTest::newRow("plain") << QByteArray("<a><b/><c x='1'>t</c></a>") << unknown << 2;
    // A processing instruction ends at its first >.
    QTest::newRow("processing instruction ends at >") << QByteArray("<?x><a><a></a></a>") << unknown << 2;
    QTest::newRow("unknown node ignores quotes") << QByteArray("<1 \"><a><a/></a>") << legacy << 2;
    // End tags at the top level become unknown nodes and do not lower the depth.
    QTest::newRow("end tags at the top are unknown nodes") << QByteArray("</a></a><a><a/></a>") << unknown << 2;
    QTest::newRow("quoted > in an element") << QByteArray("<a x=\">\"><b/></a>") << unknown << 2;
    QTest::newRow("quoted > in a declaration") << QByteArray("<?xml version=\">\"?><a><b/></a>") << unknown << 2;
    // Only the value of version is read as quoted, so the declaration ends at the quoted >, and no
    // element is counted.
    QTest::newRow("other declaration words ignore quotes") << QByteArray("<?xml foo=\">\"?><a/>") << unknown << 0;
    QTest::newRow("comment") << QByteArray("<!-- <a><a> --><a><b/></a>") << unknown << 2;
    QTest::newRow("cdata") << QByteArray("<a><![CDATA[<b><b>]]><c/></a>") << unknown << 2;
    // The doctype ends at the first >, the one inside the brackets, and no element is counted.
    QTest::newRow("doctype ends at first >") << QByteArray("<!DOCTYPE x [<!ENTITY y 'z'>]><a/>") << unknown << 0;
    // A wrong end tag stops parsing, so only a and b count.
    QTest::newRow("wrong end tag stops") << QByteArray("<a><b></bc><c><d/></c></a>") << unknown << 2;
    // A repeated attribute stops parsing at a.
    QTest::newRow("repeated attribute stops") << QByteArray("<a x='1' x='2'><b/></a>") << unknown << 1;
    QTest::newRow("bad character reference stops") << QByteArray("<a>&#1a;<b/></a>") << unknown << 1;
    // After &# the reference runs up to the ;, which swallows <b>, so only a and c count.
    QTest::newRow("character reference jumps to ;") << QByteArray("<a>&#x<b>x1;<c/></a>") << unknown << 2;
    // The declaration makes the bytes read as UTF-8, so the lead byte \xe0 takes in <b as part of
    // its sequence and b is never opened.
    QTest::newRow("utf-8 sequence covers <") << QByteArray("<?xml version='1.0'?><a>\xe0<b>x<c/></a>") << unknown << 2;
    // A legacy encoding reads \xe0 as a single byte, so b opens inside a.
    QTest::newRow("legacy bytes are single") << QByteArray("<?xml encoding='GB18030'?><a>\xe0<b/></a>") << unknown << 2;
    // A byte-order mark in front of b's name still lets b open, which gives a, b and c.
    QTest::newRow("byte-order mark before a name") << QByteArray("\xef\xbb\xbf<a><\xef\xbb\xbf" "b><c/></b></a>") << unknown << 3;
}

void TstXmlNesting::constructsEndWhereTheParserEndsThem()
{
    QFETCH(QByteArray, text);
    QFETCH(int, encoding);
    QFETCH(int, depth);
    static const xmlguard::Encoding kinds[] = {xmlguard::Encoding::Unknown, xmlguard::Encoding::Utf8,
                                               xmlguard::Encoding::Legacy};
    QCOMPARE(parserDepth(text, TiXmlEncoding(encoding)), depth);
    // The guard must report the same depth as the parser, with a limit of 1000 that is above every
    // row.
    QCOMPARE(xmlguard::nestingDepth(text.constData(), size_t(text.size()), kinds[encoding], 1000), depth);
}

void TstXmlNesting::deepNestingIsRefused_data()
{
    QTest::addColumn<QByteArray>("text");
    const QByteArray open = repeated("<a>", kLevels);
    QTest::newRow("plain") << open;
    QTest::newRow("after a processing instruction") << "<?x>" + open;
    QTest::newRow("after an unknown node with a quote") << "<1 \">" + open;
    QTest::newRow("after as many end tags") << repeated("</a>", kLevels) + open;
    QTest::newRow("after a comment") << "<!-- -- > -->" + open;
    QTest::newRow("after a declaration with a quoted >") << "<?xml version=\">\"?>" + open;
    QTest::newRow("after cdata") << "<![CDATA[ ]] > ]]>" + open;
    QTest::newRow("attributes with quoted >") << repeated("<a x=\">\">", kLevels);
    QTest::newRow("text between") << repeated("<a>t&amp;", kLevels);
    QTest::newRow("utf-8 text between") << "<?xml version='1.0'?>" + repeated("<a>\xe4\xb8\xad", kLevels);
}

void TstXmlNesting::deepNestingIsRefused()
{
    QFETCH(QByteArray, text);
    QVERIFY(!xmlguard::nestingWithin(text.constData(), 256));
    QVERIFY(!xmlguard::nestingWithin(text.constData(), size_t(text.size()), 256, xmlguard::Encoding::Legacy));
    // Counting stops at 257, one past the limit of 256.
    QCOMPARE(xmlguard::nestingDepth(text.constData(), size_t(text.size()), xmlguard::Encoding::Unknown, 256), 257);
}

void TstXmlNesting::fileIsReadAsTheParserLoadsIt()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("deep.xml");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // CRLF line ends between 50000 open tags must still be refused.
    f.write("<?xml version=\"1.0\"?>\r\n" + repeated("<a>\r\n", kLevels));
    f.close();
    QVERIFY(!xmlguard::fileNestingWithin(QFile::encodeName(path).constData(), 256));
    // A UTF-8 sequence whose bytes cover a line end: the parser sees LF only.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("<?xml version=\"1.0\"?><a>\xe4\r\n<b/></a>");
    f.close();
    // Both CRLF and a lone CR become LF, so "\r\r\n" gives two LFs.
    QCOMPARE(xmlguard::normalisedLineEnds("\xe4\r\n<b/>\r\r\n"), std::string("\xe4\n<b/>\n\n"));
    // After the line ends are normalised, \xe4 takes in "\n<" as its sequence, so b is never
    // opened and a's depth of 1 is within the limit. Read raw, the same bytes would let b open.
    QVERIFY(xmlguard::fileNestingWithin(QFile::encodeName(path).constData(), 1));
    QVERIFY(xmlguard::fileNestingWithin("/no/such/file.xml", 1)); // left to the parser to report
}

QTEST_APPLESS_MAIN(TstXmlNesting)
#include "tst_xmlnesting.moc"
