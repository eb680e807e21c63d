// The decoder pre-programs and camera layouts: their printed XML byte for byte, reading with
// its error codes, the next id, the caller's buffer and the files.
#include "xmldecoderdocuments.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

namespace {

// Every pre-program document these tests build or expect begins with this declaration, and so does
// the camera-layout print in cameraLayouts.
const QByteArray kDecoderDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n";

// Builds one PROGRAM element at the four-space indent of the printed form, with used="0" in every
// case. With no window text the element is self-closing; otherwise the given WND lines sit between
// its open and close tags, so expected prints can be assembled from pieces.
QByteArray program(const QByteArray &id, const QByteArray &name, const QByteArray &windows = {})
{
    const QByteArray head = "    <PROGRAM id=\"" + id + "\" name=\"" + name + "\" used=\"0\"";
    return windows.isEmpty() ? head + " />\n" : head + ">\n" + windows + "    </PROGRAM>\n";
}

// Wraps program elements in the PPRPROGRAM root with GLOBAL after them. Passing an empty global
// leaves GLOBAL out, which the reading rows use to test the next id without it.
QByteArray preDoc(const QByteArray &body, const QByteArray &global = "    <GLOBAL index=\"9\" />\n")
{
    return kDecoderDecl + "<PPRPROGRAM>\n" + body + global + "</PPRPROGRAM>\n";
}

QByteArray serialized(CXmlDecoderPreProgramManager &doc)
{
    // Filling the buffer with 0x7f makes any byte Serialize did not write stand out, and 64 KiB is
    // far above any document built here.
    QByteArray buffer(65536, '\x7f');
    int length = -1;
    // A nonzero result gives a marker text, so a comparison fails with something readable instead
    // of stale buffer bytes. On success only the reported length is kept, which leaves the
    // terminator out.
    if (doc.Serialize(buffer.data(), buffer.size(), &length) != 0)
        return "<failed>";
    return buffer.left(length);
}

// Lists programs as "id:name" joined by commas, in the order Programs() returns them, e.g.
// "1:A,3:C". The reading rows expect ascending ids even when the file lists 3 before 1.
QString programNames(const QList<DecoderPreProgram *> &programs)
{
    QStringList out;
    for (const DecoderPreProgram *p : programs)
        out << QStringLiteral("%1:%2").arg(p->id).arg(p->name);
    return out.join(QLatin1Char(','));
}

// Heap-allocates because the windows lists hold pointers. The rectangle is given as x, y, width
// and height, the way QRect takes it.
PreProgramWnd *windowEntry(const QString &id, int x, int y, int w, int h)
{
    auto *e = new PreProgramWnd;
    e->devID = id;
    e->rect = QRect(x, y, w, h);
    return e;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened yields a marker that no print can equal, so the comparison
    // fails rather than matching an empty document.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

// Each slot builds its own manager, so no test depends on another's records, ids or file name.
class TestDecoderDocuments : public QObject {
    Q_OBJECT

private slots:
    // A name that looks like placeholders keeps them in its copies' names.
    void copiesOfNamesWithPercentSigns()
    {
        CXmlDecoderPreProgramManager doc;
        doc.Add(QStringLiteral("Bay %1"));
        // The copy's number is appended as is, and "%1" in the name is not replaced by it: the
        // copy is "Bay %1 1", not "Bay 1 1".
        QCOMPARE(doc.Add(QStringLiteral("Bay %1"))->name, QString("Bay %1 1"));
        doc.Add(QStringLiteral("%2"));
        QCOMPARE(doc.Add(QStringLiteral("%2"))->name, QString("%2 1"));
    }

    // Names with suffixes, window entries that are skipped, the GB18030 name under the UTF-8
    // declaration, quotes and control characters: the whole print.
    void preProgramPrintedForm()
    {
        CXmlDecoderPreProgramManager doc;
        DecoderPreProgram *a = doc.Add(QStringLiteral("A"));
        // Each copy of a taken name gets the next free number: "A" is taken, so the second is "A
        // 1" and the third "A 2"; "A 1" is itself taken, so its copy becomes "A 1 1" rather than
        // "A 3".
        QCOMPARE(doc.Add(QStringLiteral("A"))->name, QString("A 1"));
        QCOMPARE(doc.Add(QStringLiteral("A"))->name, QString("A 2"));
        QCOMPARE(doc.Add(QStringLiteral("A 1"))->name, QString("A 1 1"));
        QCOMPARE(programNames(doc.Programs()), QString("1:A,2:A 1,3:A 2,4:A 1 1"));
        // Removing id 4 does not give the id back: the expected print still carries GLOBAL index
        // 5.
        doc.Remove(4);
        a->used = true;
        // Of these four entries, only the first and the last appear in the expected print. The
        // entry with an empty device id and the 0 by 0 box are not written, while a box 0 wide but
        // 5 high is.
        a->windows << windowEntry("X9001", 10, 20, 100, 80) << windowEntry("", 0, 0, 5, 5) << windowEntry("E", 3, 3, 0, 0)
                   << windowEntry(QString::fromUtf8("\xe6\x96\xb9" "7"), 1, 2, 0, 5);
        doc.FindById(2)->name = QString::fromUtf8("\xe6\x96\xb9\xe6\xa1\x88");
        doc.FindById(3)->name = QString::fromUtf8("say \"hi\"\n");
        // right and bottom are the last column and row: 10 + 100 - 1 = 109 and 20 + 80 - 1 = 99,
        // and the 0-wide box gives 1 + 0 - 1 = 0 and 2 + 5 - 1 = 6. Program 2's name appears as
        // GB18030 bytes under the UTF-8 declaration. The name holding a double quote is printed in
        // single quotes, with the quote and the line feed as references.
        const QByteArray expected = kDecoderDecl + "<PPRPROGRAM>\n"
            "    <PROGRAM id=\"1\" name=\"A\" used=\"1\">\n"
            "        <WND devID=\"X9001\" left=\"10\" top=\"20\" right=\"109\" bottom=\"99\" />\n"
            "        <WND devID=\"\xe6\x96\xb9" "7\" left=\"1\" top=\"2\" right=\"0\" bottom=\"6\" />\n"
            "    </PROGRAM>\n"
            "    <PROGRAM id=\"2\" name=\"\xb7\xbd\xb0\xb8\" used=\"0\" />\n"
            "    <PROGRAM id=\"3\" name='say &quot;hi&quot;&#x0A;' used=\"0\" />\n"
            "    <GLOBAL index=\"5\" />\n"
            "</PPRPROGRAM>\n";
        // Splitting on line feeds makes a mismatch show up as the first differing line instead of
        // one long blob.
        QCOMPARE(serialized(doc).split('\n'), expected.split('\n'));

        // Read back: the same programs and the same print.
        CXmlDecoderPreProgramManager again;
        QCOMPARE(again.Parse(expected.constData()), 0);
        QCOMPARE(again.FindById(2)->name, QString::fromUtf8("\xe6\x96\xb9\xe6\xa1\x88"));
        // Only the two written windows come back, and the first regains width 100 and height 80
        // from its right and bottom.
        QCOMPARE(again.FindById(1)->windows.size(), 2);
        QCOMPARE(again.FindById(1)->windows.at(0)->rect, QRect(10, 20, 100, 80));
        // The reread print equals the expected text byte for byte, so for this document reading
        // and writing undo each other.
        QCOMPARE(serialized(again), expected);
    }

    // A scheme's name is GB18030 whatever the document declares: names the operator gives read
    // back as given, also those whose GB18030 bytes are UTF-8 as well (站台, 职员).
    void programNamesAreGb18030_data()
    {
        QTest::addColumn<QString>("name");
        // Each row is named after its own name, and the UTF-8 bytes of the literal become the
        // QString under test.
        for (const char *name : {"站台", "职员", "南门", "方案", "Hall 2"})
            QTest::newRow(name) << QString::fromUtf8(name);
    }
    void programNamesAreGb18030()
    {
        QFETCH(QString, name);
        CXmlDecoderPreProgramManager doc;
        doc.Add(name);
        const QByteArray text = serialized(doc);
        // The expected bytes are made here with QTextCodec, independent of how the manager
        // encodes, and on failure the whole print is shown.
        QVERIFY2(text.contains("name=\"" + QTextCodec::codecForName("GB18030")->fromUnicode(name) + "\""), text.constData());
        CXmlDecoderPreProgramManager again;
        QCOMPARE(again.Parse(text.constData()), 0);
        QCOMPARE(again.FindById(1)->name, name);
        // Printing the reread document gives the first print again.
        QCOMPARE(serialized(again), text);
    }

    void preProgramReading_data()
    {
        QTest::addColumn<QByteArray>("text");
        // result is Parse's return value, held is the programNames text afterwards, and nextId is
        // what NextId() gives then.
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("held");
        QTest::addColumn<int>("nextId");
        const QByteArray w = "        <WND devID=\"D\" left=\"1\" top=\"2\" right=\"3\" bottom=\"4\" />\n";
        // GLOBAL index 9 sets the next id even though the highest id read is 3.
        QTest::newRow("whole") << preDoc(program("3", "C", w) + program("1", "A")) << 0 << "1:A,3:C" << 9;
        // Both truncated and empty text fail as XML with -102, leave nothing held and keep the
        // next id at 1.
        QTest::newRow("not XML") << QByteArray("<PPRPROGRAM><PROGRAM") << -102 << "" << 1;
        QTest::newRow("empty text") << QByteArray("") << -102 << "" << 1;
        // A well-formed document with the wrong root gives -201 instead.
        QTest::newRow("other root") << QByteArray("<Doc/>") << -201 << "" << 1;
        // The rows show that a missing numeric attribute gives -401 (id, used, bottom, index) and
        // a missing text attribute -402 (name, devID). Programs read before the bad one stay held,
        // and here the next id is still 9 from GLOBAL.
        QTest::newRow("id missing") << preDoc(program("1", "A") + "    <PROGRAM name=\"B\" used=\"0\" />\n") << -401 << "1:A" << 9;
        QTest::newRow("name missing") << preDoc("    <PROGRAM id=\"1\" used=\"0\" />\n") << -402 << "" << 1;
        QTest::newRow("used missing") << preDoc("    <PROGRAM id=\"1\" name=\"A\" />\n") << -401 << "" << 1;
        QTest::newRow("devID missing") << preDoc(program("1", "A", "        <WND left=\"1\" top=\"1\" right=\"1\" bottom=\"1\" />\n")) << -402 << "" << 1;
        QTest::newRow("bottom missing") << preDoc(program("1", "A", "        <WND devID=\"D\" left=\"1\" top=\"1\" right=\"1\" />\n")) << -401 << "" << 1;
        // A GLOBAL without index leaves program 1 held but the next id at 1, not raised above the
        // held id.
        QTest::newRow("index missing") << preDoc(program("1", "A"), "    <GLOBAL />\n") << -401 << "1:A" << 1;
        QTest::newRow("empty name read like any other") << preDoc(program("1", "A") + program("2", "") + program("3", "C")) << 0 << "1:A,2:,3:C" << 9;
        // The server's counter holds without a program: a new one never takes an id given before.
        QTest::newRow("GLOBAL without PROGRAM") << preDoc("") << 0 << "" << 9;
        // With neither element the next id starts at 1.
        QTest::newRow("neither GLOBAL nor PROGRAM") << preDoc("", "") << 0 << "" << 1;
        // Without GLOBAL the next id goes above the highest id read, never back to 1.
        QTest::newRow("PROGRAM without GLOBAL") << preDoc(program("1", "A") + program("4", "D"), "") << 0 << "1:A,4:D" << 5;
        // The next id is the larger of the index and the highest id plus one: index 2 against 7 +
        // 1 gives 8.
        QTest::newRow("index below an id") << preDoc(program("7", "A"), "    <GLOBAL index=\"2\" />\n") << 0 << "7:A" << 8;
        // Ids that are no 32-bit decimal number, and an id read before, name no program: their
        // elements go back as read (keptAsRead).
        QTest::newRow("ids that name no program") << preDoc(program("x5", "A") + program("4294967295", "B") + program("-3", "C")
                                                            + program("0", "D") + program("-3", "E"))
                                                  << 0 << "-3:C,0:D" << 9;
    }

    // Boxes dragged past the scene's top or left edge: what is written reads back the same.
    void windowRectanglesRoundTrip_data()
    {
        QTest::addColumn<QRect>("rect");
        // Negative x or y must survive the round trip: with x -20 and width 100 the printed right
        // edge is 79.
        QTest::newRow("past the top left corner") << QRect(-20, -10, 100, 80);
        QTest::newRow("left of the scene") << QRect(-300, 40, 120, 90);
        QTest::newRow("wholly above the scene") << QRect(15, -200, 60, 50);
        QTest::newRow("inside") << QRect(10, 20, 100, 80);
    }

    void windowRectanglesRoundTrip()
    {
        QFETCH(QRect, rect);
        CXmlDecoderPreProgramManager doc;
        // Add returns the new program, so the window is appended to it directly.
        doc.Add(QStringLiteral("A"))->windows << windowEntry("X9001", rect.x(), rect.y(), rect.width(), rect.height());
        const QByteArray text = serialized(doc);
        CXmlDecoderPreProgramManager again;
        QCOMPARE(again.Parse(text.constData()), 0);
        QCOMPARE(again.FindById(1)->windows.size(), 1);
        // Comparing QRects checks x, y, width and height together.
        QCOMPARE(again.FindById(1)->windows.at(0)->rect, rect);
        QCOMPARE(serialized(again), text);
    }

    // What the reader does not take goes back as it was read: programs it cannot key, unknown
    // attributes and elements at every level, a name's bytes (another writer's UTF-8, which the
    // GB18030 reading of names does not read as it was meant). A name the operator changed is
    // written anew.
    void preProgramKeptAsRead()
    {
        // The text mixes what the manager holds (program 1 and its window) with what it does not:
        // an extra root attribute, extra attributes on PROGRAM, WND and GLOBAL, children inside
        // WND and PROGRAM, a non-numeric id, a second id 1 and an unknown element at the root.
        const QByteArray text = kDecoderDecl + "<PPRPROGRAM version=\"2\">\n"
            "    <PROGRAM id=\"1\" name=\"\xe6\x96\xb9\" used=\"0\" owner=\"ops\">\n"
            "        <WND devID=\"D\" left=\"1\" top=\"2\" right=\"3\" bottom=\"4\" layer=\"2\">\n"
            "            <Tag v=\"a\" />\n"
            "        </WND>\n"
            "        <Note text=\"\xb9\xdc\xc0\xed\" />\n"
            "    </PROGRAM>\n"
            "    <PROGRAM id=\"x3\" name=\"X\" used=\"1\" />\n"
            "    <PROGRAM id=\"1\" name=\"Again\" used=\"1\" />\n"
            "    <Other a=\"b\" />\n"
            "    <GLOBAL index=\"9\" seed=\"4\" />\n"
            "</PPRPROGRAM>\n";
        CXmlDecoderPreProgramManager doc;
        QCOMPARE(doc.Parse(text.constData()), 0);
        // Only program 1 is held, and its name is whatever GB18030 makes of the stored bytes,
        // computed here rather than written out. The first program read with id 1 keeps the id;
        // the later "Again" is not held.
        QCOMPARE(programNames(doc.Programs()), "1:" + QTextCodec::codecForName("GB18030")->toUnicode("\xe6\x96\xb9"));
        const QByteArray printed = serialized(doc);
        // Each piece must appear as written, bytes included. The failure message shows the missing
        // piece together with the whole print.
        for (const QByteArray &part : {QByteArray("<PPRPROGRAM version=\"2\">"), QByteArray("name=\"\xe6\x96\xb9\""),
                                       QByteArray("owner=\"ops\""), QByteArray("layer=\"2\""), QByteArray("<Tag v=\"a\" />"),
                                       QByteArray("<Note text=\"\xb9\xdc\xc0\xed\" />"),
                                       QByteArray("<PROGRAM id=\"x3\" name=\"X\" used=\"1\" />"),
                                       QByteArray("<PROGRAM id=\"1\" name=\"Again\" used=\"1\" />"),
                                       QByteArray("<Other a=\"b\" />"), QByteArray("<GLOBAL index=\"9\" seed=\"4\" />")})
            QVERIFY2(printed.contains(part), (part + " not in\n" + printed).constData());
        // Read again: the same programs, the same print.
        CXmlDecoderPreProgramManager again;
        QCOMPARE(again.Parse(printed.constData()), 0);
        // Reading the print and printing it again gives the same bytes, so the kept pieces neither
        // grow nor move on each round trip.
        QCOMPARE(serialized(again), printed);

        // Once the name is changed the stored bytes are no longer used, and the new name is
        // written in GB18030.
        doc.FindById(1)->name = QStringLiteral("\u65b9\u6848");
        QVERIFY(serialized(doc).contains("name=\"\xb7\xbd\xb0\xb8\""));
    }

    // A name given by character references is GB18030 as the names are, whatever the document
    // declares: read as the characters, from the text and from the file, and saved as them.
    void programNameReferences_data()
    {
        QTest::addColumn<QByteArray>("text");
        // Decimal and hex references are mixed within one name.
        const QByteArray body = program("1", "&#31449;&#x53F0;&#21335;&#38376;");
        QTest::newRow("UTF-8 declared") << preDoc(body);
        // Without a declaration and without line breaks, the references must still read as the
        // same characters.
        QTest::newRow("nothing declared") << "<PPRPROGRAM>" + body + "</PPRPROGRAM>";
        QTest::newRow("GB18030 declared") << "<?xml version=\"1.0\" encoding=\"GB18030\" ?><PPRPROGRAM>" + body + "</PPRPROGRAM>";
    }
    void programNameReferences()
    {
        QFETCH(QByteArray, text);
        const QString name = QString::fromUtf8("站台南门");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("programs.xml"));
        // The same bytes go to a file so Load can be checked against Parse.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(text) == text.size());
        f.close();
        CXmlDecoderPreProgramManager read;
        QCOMPARE(read.Parse(text.constData()), 0);
        QCOMPARE(read.FindById(1)->name, name);
        CXmlDecoderPreProgramManager loaded;
        QCOMPARE(loaded.Load(QFile::encodeName(path).constData()), 0);
        QCOMPARE(loaded.FindById(1)->name, name);
        // Save writes back to the path Load used. Loading that file again must still give the
        // characters, so the name Save writes reads back the same.
        QCOMPARE(loaded.Save(), 0);
        CXmlDecoderPreProgramManager again;
        QCOMPARE(again.Load(QFile::encodeName(path).constData()), 0);
        QCOMPARE(again.FindById(1)->name, name);
    }

    // Values another writer put in that the records cannot hold as written (a flag beyond 1,
    // coordinates beyond 32 bits or with a fraction, a device id in GB18030, a box of no size)
    // go back as read when another program is renamed; a box moved is written anew.
    void preProgramValuesGoBackAsRead_data()
    {
        // element is the piece another writer put in, and moved says whether the test moves the
        // box before printing.
        QTest::addColumn<QByteArray>("element");
        QTest::addColumn<bool>("moved");
        QTest::newRow("used beyond a flag") << QByteArray("<PROGRAM id=\"1\" name=\"A\" used=\"2\" />") << false;
        QTest::newRow("coordinate beyond 32 bits")
            << QByteArray("<WND devID=\"D\" left=\"4294967297\" top=\"2\" right=\"300\" bottom=\"400\" />") << false;
        QTest::newRow("coordinate with a fraction")
            << QByteArray("<WND devID=\"D\" left=\"1.5\" top=\"2\" right=\"300\" bottom=\"400\" />") << false;
        QTest::newRow("device id in GB18030")
            << QByteArray("<WND devID=\"\xc4\xcf\xc3\xc5\" left=\"1\" top=\"2\" right=\"300\" bottom=\"400\" />") << false;
        // Left 5 and right 4 give a width of 4 - 5 + 1 = 0 by the inclusive-edge arithmetic.
        QTest::newRow("box of no size") << QByteArray("<WND devID=\"D\" left=\"5\" top=\"5\" right=\"4\" bottom=\"4\" />") << false;
        // This is the same element as the fraction row, but the box is moved, so the stored text
        // must not come back.
        QTest::newRow("moved") << QByteArray("<WND devID=\"D\" left=\"1.5\" top=\"2\" right=\"300\" bottom=\"400\" />") << true;
    }

    void preProgramValuesGoBackAsRead()
    {
        QFETCH(QByteArray, element);
        QFETCH(bool, moved);
        // A PROGRAM row stands alone at program indent, while a WND row is wrapped in program 1.
        const QByteArray first = element.startsWith("<PROGRAM") ? "    " + element + "\n"
                                                                 : program("1", "A", "        " + element + "\n");
        CXmlDecoderPreProgramManager doc;
        QCOMPARE(doc.Parse(preDoc(first + program("2", "B")).constData()), 0);
        // Renaming program 2 forces a new print, and program 1's element must still come back
        // unchanged in it.
        doc.FindById(2)->name = QStringLiteral("Bee");
        if (moved)
            doc.FindById(1)->windows.at(0)->rect.moveTo(50, 60);
        const QByteArray printed = serialized(doc);
        QVERIFY2(printed.contains("name=\"Bee\""), printed.constData());
        // The element must appear exactly when the box was not moved.
        QVERIFY2(printed.contains(element) != moved, printed.constData());
        if (moved)
            QVERIFY2(printed.contains("<WND devID=\"D\" left=\"50\" top=\"60\" right=\"349\" bottom=\"458\" />"), printed.constData());
    }

    void preProgramReading()
    {
        QFETCH(QByteArray, text);
        CXmlDecoderPreProgramManager doc;
        // QTEST compares against the named column of the current row.
        QTEST(doc.Parse(text.constData()), "result");
        QTEST(programNames(doc.Programs()), "held");
        QTEST(doc.NextId(), "nextId");
    }

    void preProgramErrorTexts()
    {
        CXmlDecoderPreProgramManager doc;
        // A null text gives -101, and LastError gives the error in words; each failing call
        // checked here sets its own text.
        QCOMPARE(doc.Parse(nullptr), -101);
        QCOMPARE(doc.LastError(), std::string("Invalid Param"));
        QCOMPARE(doc.Parse("<a><b></a>"), -102);
        QCOMPARE(doc.LastError(), std::string("Document Parse Data Failed, Maybe Invalid XML Format"));
        int length = 0;
        // A null buffer gives -101 even with a positive size.
        QCOMPARE(doc.Serialize(nullptr, 10, &length), -101);
        QCOMPARE(doc.LastError(), std::string("Invalid Param"));
        // Nested deeper than any document of ours: refused before the parser recurses.
        const QByteArray deep = QByteArray("<a>").repeated(100000);
        QCOMPARE(doc.Parse(deep.constData()), -102);
    }

    // A PROGRAM replaces the held one of its id; held programs of other ids stay.
    void parseMergesById()
    {
        CXmlDecoderPreProgramManager doc;
        QCOMPARE(doc.Parse(preDoc(program("1", "A") + program("2", "B")).constData()), 0);
        // The second Parse does not clear the records: id 2 is replaced, 1 stays and 3 is added.
        QCOMPARE(doc.Parse(preDoc(program("2", "Bee") + program("3", "C"), "    <GLOBAL index=\"4\" />\n").constData()), 0);
        QCOMPARE(programNames(doc.Programs()), QString("1:A,2:Bee,3:C"));
        // The next id is 4 from the second GLOBAL, which here equals the highest id plus one.
        QCOMPARE(doc.Add("A")->id, 4);
    }

    void serializeBufferEdges()
    {
        CXmlDecoderPreProgramManager doc;
        doc.Add("A");
        const QByteArray text = serialized(doc);
        // The buffer is one byte longer than the text, for the terminator.
        // QByteArray(exact.constData()) stops at the first NUL, so equality shows that the
        // terminator follows the text directly.
        QByteArray exact(text.size() + 1, 'x');
        int length = 0;
        QCOMPARE(doc.Serialize(exact.data(), exact.size(), &length), 0);
        QCOMPARE(length, text.size());
        QCOMPARE(QByteArray(exact.constData()), text);
        // A buffer exactly as long as the text has no room for the terminator and is refused.
        QByteArray tight(text.size(), 'x');
        length = 77;
        QCOMPARE(doc.Serialize(tight.data(), tight.size(), &length), -102);
        // On failure the first byte is zeroed so the buffer reads as empty text, and length keeps
        // the caller's 77.
        QCOMPARE(tight.at(0), '\0');
        QCOMPARE(length, 77);
        QCOMPARE(doc.LastError(), std::string("Document to String Failed"));
        // A size of zero fails the same way.
        QCOMPARE(doc.Serialize(tight.data(), 0, &length), -102);
    }

    void preProgramFiles()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("pre.xml");
        CXmlDecoderPreProgramManager doc;
        // Before any Load there is no file name, so Save gives -101.
        QCOMPARE(doc.Save(), -101);
        QCOMPARE(doc.Load(nullptr), -101);
        // A 300-character path is refused as a parameter error.
        QCOMPARE(doc.Load(QByteArray(300, 'a').constData()), -101);
        doc.Add("A");
        doc.Add("B");
        QCOMPARE(doc.Remove(1), true); // no file name yet: nothing written
        // The failed Load still sets the file name, as the Save after it shows, but ids go on: C
        // gets 3 and D gets 4.
        QCOMPARE(doc.Load(path.toLocal8Bit().constData()), -102); // missing file; records cleared
        QVERIFY(doc.Programs().isEmpty());
        doc.Add("C");
        QCOMPARE(doc.Save(), 0);
        const QByteArray saved = readFile(path);
        // Save writes exactly what Serialize gives.
        QCOMPARE(saved, serialized(doc));
        QCOMPARE(doc.Remove(99), false);
        // Removing an unknown id returns false and leaves the file untouched.
        QCOMPARE(readFile(path), saved);
        doc.Add("D");
        QCOMPARE(doc.Remove(3), true); // saved at once
        // After 3 is removed only D (id 4) is left, and the index is 5.
        QCOMPARE(readFile(path), preDoc(program("4", "D"), "    <GLOBAL index=\"5\" />\n"));

        CXmlDecoderPreProgramManager other;
        QCOMPARE(other.Load(path.toLocal8Bit().constData()), 0);
        QCOMPARE(programNames(other.Programs()), QString("4:D"));
        // FileName gives back the path that was given to Load.
        QCOMPARE(other.FileName(), path);
    }

    void cameraLayouts()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("layouts.xml");
        CXmlCameraLayoutManager doc;
        // Layout names are printed as UTF-8 bytes, unlike pre-program names.
        CameraLayout *a = doc.Add(QString::fromUtf8("\xe6\x96\xb9"));
        QVERIFY(a);
        QCOMPARE(a->id, 1);
        a->channels << "C1" << "C&2";
        a->times = 3;
        // Add refuses a taken name by returning null instead of numbering a copy, and the refusal
        // uses no id: NextId stays 2.
        QVERIFY(!doc.Add(QString::fromUtf8("\xe6\x96\xb9")));
        QCOMPARE(doc.NextId(), 2);
        QVERIFY(doc.Add("B"));
        // Loading a missing file gives -102, clears the layouts and, unlike the pre-program
        // manager, resets NextId to 1.
        QCOMPARE(doc.Load(path.toLocal8Bit().constData()), -102);
        QVERIFY(doc.Layouts().isEmpty());
        QCOMPARE(doc.NextId(), 1);
        // This is a new layout, so the print shows times 0, not the 3 set earlier.
        a = doc.Add(QString::fromUtf8("\xe6\x96\xb9"));
        a->channels << "C1" << "C&2";
        doc.Add("B");
        QVERIFY(doc.Remove(2));
        // Removing a layout does not write the file; Save does.
        QVERIFY(!QFile::exists(path));
        QCOMPARE(doc.Save(), 0);
        // GLOBAL index is 3 because removing id 2 does not lower the counter, and the ampersand in
        // a channel is escaped.
        const QByteArray expected = kDecoderDecl + "<DECODERWND>\n"
            "    <LAYOUT id=\"1\" name=\"\xe6\x96\xb9\" times=\"0\">\n"
            "        <Channel Channel=\"C1\" />\n"
            "        <Channel Channel=\"C&amp;2\" />\n"
            "    </LAYOUT>\n"
            "    <GLOBAL index=\"3\" />\n"
            "</DECODERWND>\n";
        QCOMPARE(readFile(path), expected);

        CXmlCameraLayoutManager other;
        QCOMPARE(other.Load(path.toLocal8Bit().constData()), 0);
        QCOMPARE(other.FindByName(QString::fromUtf8("\xe6\x96\xb9"))->channels, QStringList({"C1", "C&2"}));
        // NextId comes from the GLOBAL index read.
        QCOMPARE(other.NextId(), 3);
    }

    void cameraLayoutReading_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("layouts");
        QTest::addColumn<int>("nextId");
        const QByteArray g = "    <GLOBAL index=\"6\" />\n";
        QTest::newRow("other root") << QByteArray("<Doc/>") << -201 << 0 << 1;
        // The error codes follow the same scheme: missing times gives -401, a missing Channel
        // attribute gives -402, and nothing is held after a failure.
        QTest::newRow("times missing") << QByteArray("<DECODERWND><LAYOUT id=\"1\" name=\"a\" /></DECODERWND>") << -401 << 0 << 1;
        QTest::newRow("channel text missing") << QByteArray("<DECODERWND><LAYOUT id=\"1\" name=\"a\" times=\"0\"><Channel /></LAYOUT></DECODERWND>") << -402 << 0 << 1;
        QTest::newRow("empty name read like any other") << QByteArray("<DECODERWND><LAYOUT id=\"1\" name=\"a\" times=\"0\" /><LAYOUT id=\"2\" name=\"\" times=\"0\" /><LAYOUT id=\"3\" name=\"c\" times=\"0\" />" + g + "</DECODERWND>") << 0 << 3 << 6;
        // Without GLOBAL the next id is the highest id plus one: 3 + 1 = 4.
        QTest::newRow("no GLOBAL") << QByteArray("<DECODERWND><LAYOUT id=\"3\" name=\"a\" times=\"0\" /></DECODERWND>") << 0 << 1 << 4;
    }

    void cameraLayoutReading()
    {
        QFETCH(QByteArray, body);
        QTemporaryDir dir;
        const QString path = dir.filePath("l.xml");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Layouts are read only through Load in these tests, so each row is written to a file
        // first.
        f.write(body);
        f.close();
        CXmlCameraLayoutManager doc;
        QTEST(doc.Load(path.toLocal8Bit().constData()), "result");
        QTEST(doc.Layouts().size(), "layouts");
        QTEST(doc.NextId(), "nextId");
    }
};

// Each _data slot feeds the rows to the slot of the same name without the suffix.
QTEST_MAIN(TestDecoderDocuments)
#include "tst_decoderdocuments.moc"
