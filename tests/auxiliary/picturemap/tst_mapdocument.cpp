/*
 * Unit tests for the MapDoc helpers and CPictureMapDocument. They cover reading position text,
 * looking up image and map elements, writing integer attributes back, decoding attribute text
 * across encodings and character references, reducing image paths to bare file names, and
 * replacing a document shown in a CEMapView. Each _data slot fills named columns that the slot of
 * the same name reads with QFETCH or checks with QTEST. The lower-level tests build trees with
 * parseXml, while characterReferences and replaceDocument go through CPictureMapDocument::setText.
 */
#include "cemapview.h"
#include "cmapscene.h"
#include "helper_mapfixture.h"
#include "mapdocument.h"

#include <tinyxml.h>

#include <QTextCodec>
#include <QtTest>

class TestMapDocument : public QObject
{
    Q_OBJECT
private slots:
    void readPos_data();
    void readPos();
    void lookups();
    void writeBack();
    void encodings_data();
    void encodings();
    void characterReferences_data();
    void characterReferences();
    void pictureFileName_data();
    void pictureFileName();
    void replaceDocument();
};

void TestMapDocument::readPos_data()
{
    // From the rows: a text without a colon uses its one number for both axes. A part that is
    // negative, not numeric, beyond int, has a leading space or is followed by a second colon
    // reads as 0, while the other part is kept.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QPoint>("pos");
    QTest::newRow("x:y") << QByteArray("320:240") << QPoint(320, 240);
    QTest::newRow("no colon") << QByteArray("100") << QPoint(100, 100);
    QTest::newRow("negative y") << QByteArray("12:-5") << QPoint(12, 0);
    QTest::newRow("letters") << QByteArray("a:7") << QPoint(0, 7);
    QTest::newRow("second colon") << QByteArray("1:2:3") << QPoint(1, 0);
    QTest::newRow("empty") << QByteArray("") << QPoint(0, 0);
    QTest::newRow("beyond int") << QByteArray("99999999999:5") << QPoint(0, 5);
    QTest::newRow("spaces") << QByteArray(" 5:6") << QPoint(0, 6);
}

void TestMapDocument::readPos()
{
    QFETCH(QByteArray, text);
    QFETCH(QPoint, pos);
    // The same text is checked as a raw C string and as an attribute value, so both readPos
    // overloads must agree; an absent attribute reads as 0:0.
    QCOMPARE(MapDoc::readPos(text.constData()), pos);
    auto doc = parseXml("<Camera pos=\"" + text + "\"/>");
    QCOMPARE(MapDoc::readPos(doc->RootElement(), "pos"), pos);
    QCOMPARE(MapDoc::readPos(doc->RootElement(), "linkPos"), QPoint(0, 0)); // missing
}

void TestMapDocument::lookups()
{
    // Built to hit each rule: a non-IMG child with id A comes first, an IMG has no id, id B
    // appears twice, a Note precedes the first Map, and the last Map has no id.
    auto doc = parseXml("<R><Images imgRoot=\"x\"><Other id=\"A\" image=\"a.png\"/><IMG name=\"n\"/>"
                     "<IMG id=\"B\" image=\"b.png\"/><IMG id=\"B\" image=\"second.png\"/></Images>"
                     "<Maps><Note/><Map id=\"A\"/><Other id=\"B\"/><Map/></Maps></R>");
    TiXmlElement *images = MapDoc::imagesOf(doc->RootElement());
    QVERIFY(images);
    // Any tag; the first match wins; a child without "id" is passed over.
    QCOMPARE(QByteArray(MapDoc::findImage(images, "A")->Attribute("image")), QByteArray("a.png"));
    QCOMPARE(QByteArray(MapDoc::findImage(images, "B")->Attribute("image")), QByteArray("b.png"));
    // Id matching is case-sensitive, so "b" finds nothing, and a null parent yields null rather
    // than crashing.
    QVERIFY(!MapDoc::findImage(images, "b"));
    QVERIFY(!MapDoc::findImage(nullptr, "A"));
    // Maps: from the first "Map" on, every sibling whatever its tag.
    const QList<TiXmlElement *> maps = MapDoc::maps(MapDoc::mapsOf(doc->RootElement()));
    // The three are Map A, Other B and the id-less Map; the Note is not counted because it comes
    // before the first Map.
    QCOMPARE(maps.size(), 3);
    QCOMPARE(QByteArray(maps[1]->Value()), QByteArray("Other"));
    QVERIFY(!MapDoc::hasId(maps[2]));
}

void TestMapDocument::writeBack()
{
    auto doc = parseXml("<Camera id=\"c\" pos=\"1:2\" posx=\"old\"/>");
    TiXmlElement *e = doc->RootElement();
    // posx is overwritten in place, and posy is appended after the existing attributes; INT_MAX
    // checks that the full int range is printed.
    MapDoc::writeInt(e, "posx", -17);
    MapDoc::writeInt(e, "posy", 2147483647);
    TiXmlPrinter printer;
    // Stream printing produces the single-line form that the byte comparison below expects.
    printer.SetStreamPrinting();
    doc->Accept(&printer);
    QCOMPARE(QByteArray(printer.CStr()), QByteArray("<Camera id=\"c\" pos=\"1:2\" posx=\"-17\" posy=\"2147483647\" />"));
}

void TestMapDocument::encodings_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("name");
    const QString chinese = QString::fromUtf8("总部大楼");
    const QByteArray gbName = QTextCodec::codecForName("GB18030")->fromUnicode(chinese);
    const QByteArray platform = "\xd5\xbe\xcc\xa8"; // 站台 in GB18030, UTF-8 bytes as well
    // Source names are GB18030 in any document; the other texts are UTF-8, or GB18030 throughout
    // where the document says so or its text is not all UTF-8.
    QTest::newRow("UTF-8") << "<R><IMG id=\"" + QString::fromUtf8("图1").toUtf8() + "\" name=\"" + platform + "\" image=\""
                                  + QString::fromUtf8("站台").toUtf8() + ".png\"/></R>"
                           << QString::fromUtf8("图1") << QString::fromUtf8("站台.png") << QString::fromUtf8("站台");
    // gbName is not valid UTF-8, so the whole text is taken as GB18030, and the platform bytes in
    // image then decode as 站台.png.
    QTest::newRow("text not all UTF-8")
        << "<R><IMG id=\"1\" name=\"" + gbName + "\" image=\"" + platform + ".png\"/></R>" << "1" << QString::fromUtf8("站台.png") << chinese;
    QTest::newRow("declared GB18030")
        << "<?xml version=\"1.0\" encoding=\"GB18030\"?><R><IMG id=\"" + platform + "\" name=\"" + platform + "\" image=\""
               + platform + ".png\"/></R>"
        << QString::fromUtf8("站台") << QString::fromUtf8("站台.png") << QString::fromUtf8("站台");
}

void TestMapDocument::encodings()
{
    QFETCH(QByteArray, text);
    auto doc = parseXml(text);
    TiXmlElement *img = doc->RootElement()->FirstChildElement("IMG");
    QTEST(MapDoc::sourceName(img), "name");
    QTEST(MapDoc::id(img), "id");
    QTEST(MapDoc::textAttribute(img, "image"), "image");
    // findImage given the decoded QString id returns this same element, so lookups compare decoded
    // ids rather than raw bytes.
    QCOMPARE(MapDoc::findImage(doc->RootElement(), MapDoc::id(img)), img);
    // A null element gives a null QString, not an empty one.
    QCOMPARE(MapDoc::sourceName(nullptr), QString());
}

// A character reference in the document the server sends reads as that character: in a source
// name as GB18030, whatever the document declares; in the other texts in the document's
// encoding, which leaves the other texts of a UTF-8 document UTF-8 (also where a name's
// reference became bytes that are not UTF-8, 南门).
void TestMapDocument::characterReferences_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("name");
    const QByteArray platform = "\xd5\xbe\xcc\xa8"; // 站台 in GB18030, UTF-8 bytes as well
    const QByteArray utf8Decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    // Both decimal and hex references decode; with no name attribute, sourceName gives a null
    // QString.
    QTest::newRow("UTF-8") << "<R><IMG id=\"" + QString::fromUtf8("图1").toUtf8() + "\" image=\"&#31449;&#x53F0;.png\"/></R>"
                           << QString::fromUtf8("图1") << QString::fromUtf8("站台.png") << QString();
    QTest::newRow("declared GB18030")
        << "<?xml version=\"1.0\" encoding=\"GB18030\"?><R><IMG id=\"" + platform + "\" image=\"&#31449;&#21488;.png\" "
               "name=\"&#31449;&#21488;\"/></R>"
        << QString::fromUtf8("站台") << QString::fromUtf8("站台.png") << QString::fromUtf8("站台");
    QTest::newRow("name, declared UTF-8")
        << utf8Decl + "<R><IMG id=\"M1\" name=\"&#31449;&#21488;\" image=\"a.png\"/></R>" << "M1" << "a.png"
        << QString::fromUtf8("站台");
    QTest::newRow("name, UTF-8 by its bytes")
        << "<R><IMG id=\"" + QString::fromUtf8("图1").toUtf8() + "\" name = '&#x7AD9;&#x53F0;' image=\"&#31449;.png\"/></R>"
        << QString::fromUtf8("图1") << QString::fromUtf8("站.png") << QString::fromUtf8("站台");
    QTest::newRow("name not UTF-8 as GB18030, beside UTF-8")
        << utf8Decl + "<R><IMG id=\"" + QString::fromUtf8("图1").toUtf8() + "\" name=\"&#21335;&#38376;\" image=\""
               + QString::fromUtf8("站台").toUtf8() + ".png\"/></R>"
        << QString::fromUtf8("图1") << QString::fromUtf8("站台.png") << QString::fromUtf8("南门");
}

void TestMapDocument::characterReferences()
{
    QFETCH(QByteArray, text);
    CPictureMapDocument doc;
    // A null view makes setText only parse; it returns true when the text parses.
    QVERIFY(doc.setText(text.constData(), nullptr));
    TiXmlElement *img = doc.root()->FirstChildElement("IMG");
    QTEST(MapDoc::id(img), "id");
    QTEST(MapDoc::textAttribute(img, "image"), "image");
    QTEST(MapDoc::sourceName(img), "name");
    // Lookup by decoded id must still find the element after references were resolved.
    QCOMPARE(MapDoc::findImage(doc.root(), MapDoc::id(img)), img);
}

void TestMapDocument::pictureFileName_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "floor1.png" << "floor1.png";
    QTest::newRow("up and out") << "../../etc/passwd" << "passwd";
    QTest::newRow("backslashes") << "..\\..\\boot.ini" << "boot.ini";
    QTest::newRow("absolute") << "/tmp/x.png" << "x.png";
    QTest::newRow("dot dot only") << ".." << "";
    QTest::newRow("folder") << "maps/" << "";
}

void TestMapDocument::pictureFileName()
{
    QFETCH(QString, image);
    QFETCH(QString, name);
    QCOMPARE(MapDoc::pictureFileName(image), name);
}

void TestMapDocument::replaceDocument()
{
    // The fixture's text yields scenes M1, M2 and M3 and an image findable as M2, which the checks
    // below rely on.
    MapFixture fx;
    CEMapView view(false, nullptr);
    CPictureMapDocument doc;
    QVERIFY(doc.setText(fx.documentText().constData(), &view));
    QCOMPARE(view.scenes().keys(), (QStringList{"M1", "M2", "M3"}));
    QVERIFY(view.findImage("M2"));
    // A text that does not parse takes the old tree away: the view keeps nothing of it.
    QVERIFY(!doc.setText("<EMap><Maps>", &view));
    QVERIFY(!doc.errorText().isEmpty());
    QVERIFY(view.scenes().isEmpty());
    QVERIFY(view.findChildren<CMapScene *>().isEmpty());
    QVERIFY(!view.findImage("M2"));
    QVERIFY(!doc.root());
    // The document stays usable after a failed parse: the same text rebuilds all three scenes.
    QVERIFY(doc.setText(fx.documentText().constData(), &view));
    QCOMPARE(view.scenes().size(), 3);
}

// QTEST_MAIN supplies main; the .moc include is needed because the Q_OBJECT class is declared in
// this .cpp.
QTEST_MAIN(TestMapDocument)
#include "tst_mapdocument.moc"
