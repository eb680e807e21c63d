// The alarm linkage document: reading with its result codes, the written form, the bounded
// print, file round trips, copies, the record operations and the facade's look-up.
#include <QtTest>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>

#include "cclient.h"
#include "corsett_control.h"
#include "helper_common.h"
#include "helper_loggedclient.h"
#include "modalseam.h"
#include "xmlalarmlink.h"

namespace {

// Builds a one-line trace of an item in the form code[rResumeTask nNotice vView pPopVideo ...],
// for example "3[r1 n1 v0 p0 s=sound/motion.wav P(D1001C01,0,3,20) A(D1001C01,2,1,5)]". The
// expected strings in every slot are written in this form.
QString describe(AlarmLinkItem *item)
{
    QString s = QStringLiteral("%1[r%2 n%3 v%4 p%5")
                    .arg(item->GetCode())
                    .arg(item->GetResumeTask())
                    .arg(item->GetNotice())
                    .arg(item->GetView())
                    .arg(item->GetPopVideo());
    // Only a sound file whose first byte is not zero adds " s=...", so an empty name leaves no
    // trace and rows without sound files end right after the flags.
    if (item->GetSoundFile()[0])
        s += QStringLiteral(" s=") + QString::fromLatin1(item->GetSoundFile());
    AlarmLinkPolicy p;
    // First and Next return 0 while they hand out a record and -1 once the list is done. The walk
    // therefore lists policies in stored order and leaves the item's policy cursor at the end.
    for (int r = item->FirstPolicy(&p); r == 0; r = item->NextPolicy(&p))
        s += QStringLiteral(" P(%1,%2,%3,%4)").arg(QString::fromLatin1(p.cameraId)).arg(p.window).arg(p.prePoint).arg(p.stay);
    // Actions are walked with their own cursor, after all policies, so a trace always shows every
    // P(...) before any A(...).
    AlarmLinkAction a;
    for (int r = item->FirstAction(&a); r == 0; r = item->NextAction(&a))
        s += QStringLiteral(" A(%1,%2,%3,%4)").arg(QString::fromLatin1(a.cameraId)).arg(a.action).arg(a.autoRun).arg(a.stay);
    return s + QLatin1Char(']');
}

// The devices of these ids that the document holds, with all their items.
QString describe(const XMLAlarmLink &doc, const QStringList &ids)
{
    // Ids the document does not hold are skipped rather than reported. Expecting "KEEP" and
    // getting no "KEEP:" part therefore proves that the earlier record is gone.
    QStringList devices;
    for (const QString &id : ids) {
        // The QString id goes in as Latin-1 bytes, which are the same bytes the records hold.
        AlarmLinkDevice *device = doc.FindDevice(id.toLatin1().constData());
        if (!device)
            continue;
        QString s = QString::fromLatin1(device->GetId()) + QLatin1Char(':');
        // Item codes are 8-bit, so asking for every value from 0 to 255 reaches every code a
        // device can hold, in ascending order.
        for (int code = 0; code < 256; ++code)
            if (AlarmLinkItem *item = device->FindItem(uint8_t(code)))
                s += QLatin1Char(' ') + describe(item);
        devices << s;
    }
    // Devices are joined with "; " in the order of the ids list, not in document order.
    return devices.join(QStringLiteral("; "));
}

// Prints the document through Serialize into a large buffer and returns the text. A failing
// Serialize gives "<failed>", which no expected text equals, and the needed count is ignored.
QByteArray printLink(XMLAlarmLink &doc)
{
    // The 64 KiB buffer is filled with 0xff rather than zeros, so the returned text ends only
    // where Serialize itself wrote its terminating zero.
    QByteArray buffer(1 << 16, '\xff');
    int needed = 0;
    if (doc.Serialize(buffer.data(), buffer.size(), &needed) != 0)
        return QByteArray("<failed>");
    // The QByteArray is built from a char pointer, so it stops at the first zero byte and drops
    // the rest of the 0xff fill.
    return QByteArray(buffer.constData());
}

// Builds a policy record from ints. The window and preset are narrowed to 8 bits and the stay to
// 16 bits, and qstrncpy cuts a long camera id so that it always ends with a zero.
AlarmLinkPolicy policy(const char *camera, int window, int prePoint, int stay)
{
    AlarmLinkPolicy p;
    // qstrncpy copies at most sizeof - 1 bytes and terminates, so the record never holds an
    // unterminated id here.
    qstrncpy(p.cameraId, camera, sizeof(p.cameraId));
    p.window = uint8_t(window);
    p.prePoint = uint8_t(prePoint);
    p.stay = uint16_t(stay);
    return p;
}

// Builds an action record in the same way as policy(): the kind and auto-run value are narrowed to
// 8 bits, the stay to 16 bits, and the camera id is cut and terminated.
AlarmLinkAction action(const char *camera, int kind, int autoRun, int stay)
{
    AlarmLinkAction a;
    qstrncpy(a.cameraId, camera, sizeof(a.cameraId));
    a.action = uint8_t(kind);
    a.autoRun = uint8_t(autoRun);
    a.stay = uint16_t(stay);
    return a;
}

// A document with one device "KEEP" and one item, to see what a failed parse leaves.
void fillKeep(XMLAlarmLink &doc)
{
    // AddDevice returns the device record, so the item with code 2 is added to "KEEP" in the same
    // expression.
    doc.AddDevice("KEEP")->AddItem(2);
}

// The trace of fillKeep's content. A row that expects it shows that the failing call left the
// document as it was before.
const QString kKeep = QStringLiteral("KEEP: 2[r0 n0 v0 p0]");

} // namespace

// Each private slot is one Qt Test case. The ones ending in _data feed rows to the slot of the
// same name without the suffix.
class TestXmlAlarmLink : public QObject
{
    Q_OBJECT
private slots:
    // The fixture is set up once before the first slot and torn down after the last. A failing
    // setUp makes QVERIFY stop the whole run.
    void initTestCase() { QVERIFY(m_fixture.setUp()); }
    void cleanupTestCase() { m_fixture.tearDown(); }

    void read_data();
    void read();
    void writtenForm();
    void serializeBounded();
    void roundTrips();
    void soundFileReferences_data();
    void soundFileReferences();
    void presetsBeyondAByte_data();
    void presetsBeyondAByte();
    void keptAsRead();
    void duplicateIdGoesBackWhole();
    void numbersGoBackAsWritten_data();
    void numbersGoBackAsWritten();
    void files();
    void copyAndClone();
    void deviceAndItemRecords();
    void policiesAndActions();
    void loadedWithOrganisation();
    void facadeLookup_data();
    void facadeLookup();
    void largeUploadRetried();

private:
    LoggedClientFixture m_fixture;
};

// Each row gives the text to parse, the result Parse must return, the ids to trace, the expected
// trace and how many device elements the print then holds.
void TestXmlAlarmLink::read_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QString>("content");
    QTest::addColumn<int>("devices"); // "AlarmDevice" elements written back

    // Ids are kept as their first 31 bytes, so the 40-character id of the "long texts cut" row is
    // traced back as 31 L's.
    const QString l31(31, QLatin1Char('L'));
    const QStringList d1001{"KEEP", "D1001"};
    // A successful parse replaces everything: "KEEP" from fillKeep is absent from the expected
    // trace, and the print holds just the two devices read.
    QTest::newRow("full") << fixture("/alarmlink/", "read-full.xml") << 0 << QStringList{"KEEP", "D1001", "D1002C01"}
                          << "D1001: 1[r0 n0 v1 p1] 3[r1 n1 v0 p0 s=sound/motion.wav P(D1001C01,0,3,20)"
                             " P(D1001C02,1,255,10) A(D1001C01,2,1,5)]; D1002C01: 19[r0 n0 v0 p0]"
                          << 2;
    // A missing root element gives -201 and leaves an empty document: "KEEP" is gone too and no
    // device element is printed.
    QTest::newRow("no AlarmLink") << fixture("/alarmlink/", "no-root.xml") << -201 << d1001 << QString() << 0;
    QTest::newRow("AlarmLink without devices") << fixture("/alarmlink/", "empty-link.xml") << 0 << d1001 << QString() << 0;
    // An id-type attribute that is missing gives -402. Reading stops at that element but keeps
    // what was read before it: D1001 stays and the later D1003 is never stored.
    QTest::newRow("device without id") << fixture("/alarmlink/", "device-without-id.xml") << -402
                                       << QStringList{"D1001", "D1002", "D1003"} << "D1001: 1[r0 n0 v1 p0]" << 1;
    // MotionDetect is read before VideoLost, whatever the document order.
    QTest::newRow("type without notice") << fixture("/alarmlink/", "type-without-notice.xml") << -401 << d1001
                                         << "D1001: 3[r0 n0 v1 p0]" << 1;
    // The two rows differ only in which attribute the policy lacks. A missing cameraId gives -402
    // and a missing stay gives -401, and in both cases the policy read before the bad one stays in
    // the record.
    QTest::newRow("policy without cameraId") << fixture("/alarmlink/", "policy-without-camera.xml") << -402 << d1001
                                             << "D1001: 3[r0 n0 v1 p0 P(D1001C01,0,1,10)]" << 1;
    QTest::newRow("policy without stay") << fixture("/alarmlink/", "policy-without-stay.xml") << -401 << d1001
                                         << "D1001: 3[r0 n0 v1 p0 P(D1001C01,0,1,10)]" << 1;
    QTest::newRow("action without auto") << fixture("/alarmlink/", "action-without-auto.xml") << -401 << d1001
                                         << "D1001: 3[r0 n0 v1 p0 P(D1001C01,0,1,10)]" << 1;
    // With popVideo absent the flag reads as 0 ("p0"), and with soundFile absent no "s=" part
    // appears.
    QTest::newRow("popVideo and soundFile optional") << fixture("/alarmlink/", "optional-attributes.xml") << 0 << d1001
                                                     << "D1001: 1[r0 n0 v1 p0] 3[r0 n0 v1 p1 s=a.wav]" << 1;
    // Each text is cut to its field: the 40-byte id to 31, the sound file to 255 and the camera id
    // to 31, as the expected trace shows.
    QTest::newRow("long texts cut") << fixture("/alarmlink/", "long-texts.xml") << 0 << QStringList{QString(40, QLatin1Char('L'))}
                                    << l31 + ": 1[r0 n0 v1 p0 s=" + QString(255, QLatin1Char('s')) + " P("
                                           + QString(31, QLatin1Char('C')) + ",0,1,10)]"
                                    << 1;
    // One record for the id; a type read before keeps its policies, the later element of its
    // code goes back as read.
    QTest::newRow("duplicates") << fixture("/alarmlink/", "duplicates.xml") << 0 << d1001
                                << "D1001: 1[r0 n0 v1 p0] 3[r0 n0 v1 p0 P(D1001C01,0,1,10)] 7[r0 n1 v1 p0]" << 1;
    // "Track" decides code 9; a "Fiber" of other content is kept apart (listed after it).
    QTest::newRow("Track decides code 9") << fixture("/alarmlink/", "fiber-track.xml") << 0 << d1001
                                          << "D1001: 9[r0 n1 v1 p0 P(D1001C02,1,2,30)]"
                                             " 9[r1 n0 v0 p0 s=fiber.wav P(D1001C01,0,1,10)]"
                                          << 1;
    // What a field cannot hold stands in by a value of its own, never its low bits: a flag is
    // set, a window names none of the grid, no preset, the longest stay; the text goes back.
    QTest::newRow("numbers beyond their fields") << fixture("/alarmlink/", "number-widths.xml") << 0 << d1001
                                                 << "D1001: 1[r7 n0 v1 p0 P(D1001C01,255,0,65535) A(D1001C01,255,2,0)]"
                                                 << 1;
    // Result -101 is a text that does not parse as XML. Unlike -201, -401 and -402, it leaves the
    // earlier content whole, as kKeep and the one printed device show.
    QTest::newRow("malformed") << fixture("/alarmlink/", "malformed.xml") << -101 << d1001 << kKeep << 1;
    QTest::newRow("empty text") << QByteArray("") << -101 << d1001 << kKeep << 1;
    // 100000 "<a>" tags are opened under the root and never closed. The parse is refused with -101
    // and does not touch the document.
    QTest::newRow("deeply nested") << "<AlarmLink>" + QByteArray(100000 * 3, 'x').replace("xxx", "<a>") << -101 << d1001
                                   << kKeep << 1;
    // 300 '<' inside a comment and 300 "&lt;" in an attribute, plus '>' in a single-quoted value,
    // are not nesting. The parse succeeds with one device, while the traced ids find nothing, so
    // "KEEP" is gone.
    QTest::newRow("nesting in comments and values")
        << "<AlarmLink><!--" + QByteArray(300, '<') + "--><AlarmDevice id=\"" + QByteArray(300, '<').replace('<', "&lt;")
               + "\" note='>>'/></AlarmLink>"
        << 0 << d1001 << QString() << 1;
    QTest::newRow("not XML") << QByteArray("AlarmLink") << -101 << d1001 << kKeep << 1;
}

// Runs one read_data row. fillKeep comes first so that each row also shows whether Parse kept,
// cleared or replaced the earlier content.
void TestXmlAlarmLink::read()
{
    QFETCH(QByteArray, text);
    QFETCH(int, result);
    QFETCH(QStringList, ids);
    QFETCH(QString, content);
    QFETCH(int, devices);
    XMLAlarmLink doc;
    fillKeep(doc);
    QCOMPARE(doc.Parse(text.constData()), result);
    QCOMPARE(describe(doc, ids), content);
    // The device count is taken from the print, so it covers elements that the trace by id cannot
    // see.
    QCOMPARE(printLink(doc).count("<AlarmDevice "), devices);
}

// Builds a document by hand and compares the print byte for byte with a stored expected text.
void TestXmlAlarmLink::writtenForm()
{
    XMLAlarmLink doc;
    // An empty document still prints the UTF-8 declaration, a self-closed root and a final
    // newline.
    QCOMPARE(printLink(doc), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AlarmLink/>\n"));

    AlarmLinkDevice *b = doc.AddDevice("B2");
    // Every code from 1 to 19 gets an item whose notice equals its code, so each element in the
    // expected text shows which code it came from.
    for (int code = 1; code <= 19; ++code)
        b->AddItem(uint8_t(code))->SetNotice(uint8_t(code));
    AlarmLinkItem *motion = b->FindItem(3);
    motion->SetResumeTask(1);
    motion->SetView(1);
    motion->SetPopVideo(1);
    motion->SetSoundFile("sound/m.wav");
    // The action is added before the policies, yet the trace form and the print place policies
    // first. The order of adding does not decide the printed order between the two lists.
    motion->AddAction(action("B2C01", 4, 1, 30));
    motion->AddPolicy(policy("B2C02", 1, 255, 10));
    // A stay of 999 fits the 16-bit field, so it is printed as it was set.
    motion->AddPolicy(policy("B2C01", 0, 7, 999));
    b->FindItem(9)->AddPolicy(policy("B2C03", 2, 3, 15));
    doc.AddDevice("C3")->AddItem(8);
    // "A1" is added last and has no items, so the print includes a device element that holds
    // nothing.
    doc.AddDevice("A1");

    QCOMPARE(printLink(doc), fixture("/alarmlink/", "written.xml"));
    // Codes without an element stay in memory.
    for (uint8_t code : {5, 6, 8})
        QVERIFY(b->FindItem(code));
    QVERIFY(doc.FindDevice("C3")->FindItem(8));
    // Printing walked the lists to their end.
    AlarmLinkPolicy p;
    QCOMPARE(motion->NextPolicy(&p), -1);
}

// Checks Serialize's result codes, the needed size and the cached print against one parsed
// document.
void TestXmlAlarmLink::serializeBounded()
{
    XMLAlarmLink doc;
    QVERIFY(doc.Parse(fixture("/alarmlink/", "read-full.xml").constData()) == 0);
    const QByteArray text = printLink(doc);
    const int t = text.size();

    // -7 is a value Serialize would never write, so it shows whether a call touched the count.
    int needed = -7;
    // A null buffer gives -101 and leaves both the count and everything else alone.
    QCOMPARE(doc.Serialize(nullptr, 1 << 16, &needed), -101);
    QCOMPARE(needed, -7);

    // The text and its zero need t + 1 bytes, yet t + 2 are asked for.
    QByteArray buffer(t + 1, '\x55');
    // With t = 1000 the buffer holds 1001 bytes, the call returns -102 and needed becomes 1002.
    // The buffer keeps all of its 0x55 fill, so a failing call writes nothing.
    QCOMPARE(doc.Serialize(buffer.data(), buffer.size(), &needed), -102);
    QCOMPARE(needed, t + 2);
    QCOMPARE(buffer, QByteArray(t + 1, '\x55'));

    // The print stays cached: a change through a look-up does not show...
    doc.FindDevice("D1001")->FindItem(1)->SetView(0);
    buffer = QByteArray(t + 2, '\x55');
    needed = -7;
    // A successful call does not set needed, which is why the -7 stays.
    QCOMPARE(doc.Serialize(buffer.data(), buffer.size(), &needed), 0);
    QCOMPARE(needed, -7);
    // The cached text plus its zero fills t + 1 bytes, and the last byte keeps its 0x55. The
    // change to view made just before is not in this print.
    QCOMPARE(buffer, text + '\0' + '\x55');

    // ...until it has been handed out; adding a device drops a cached print.
    QVERIFY(printLink(doc).contains("<VideoLost resumeTask=\"0\" notice=\"0\" view=\"0\" popVideo=\"1\"/>"));
    // A 10-byte buffer is too small, so the call fails. Per the comment above, this leaves a print
    // cached again for the AddDevice check below.
    QCOMPARE(doc.Serialize(buffer.data(), 10, &needed), -102);
    doc.AddDevice("A0");
    QVERIFY(printLink(doc).contains("<AlarmDevice id=\"A0\"/>"));
    QCOMPARE(doc.Serialize(buffer.data(), 10, &needed), -102);
    // RemoveDevice returns 0 for an id it held. The next print has no "A0" left, so removing a
    // device also discards a cached print.
    QCOMPARE(doc.RemoveDevice("A0"), 0);
    QVERIFY(!printLink(doc).contains("A0"));
}

// Every fixture is parsed, printed, reparsed and printed again, and the second print must equal
// the first.
void TestXmlAlarmLink::roundTrips()
{
    XMLAlarmLink doc;
    // The one document is reused, and each Parse replaces its content. "written.xml" is last on
    // purpose: the check after the loop relies on it being the content left.
    for (const char *name : {"read-full.xml", "fiber-track.xml", "number-widths.xml", "long-texts.xml", "written.xml"}) {
        QCOMPARE(doc.Parse(fixture("/alarmlink/", name).constData()), 0);
        const QByteArray first = printLink(doc);
        QCOMPARE(doc.Parse(first.constData()), 0);
        QCOMPARE(printLink(doc), first);
    }
    // The printed form of the writer reads back to itself byte for byte.
    QCOMPARE(printLink(doc), fixture("/alarmlink/", "written.xml"));

    // "Fiber" and "Track" of different content go back each with its own.
    QCOMPARE(doc.Parse(fixture("/alarmlink/", "fiber-track.xml").constData()), 0);
    // The print of the Fiber/Track fixture is searched for each element's opening tag, so that
    // order and ownership can be compared by position.
    QByteArray text = printLink(doc);
    const int fiber = text.indexOf("<Fiber resumeTask=\"1\" notice=\"0\" view=\"0\" popVideo=\"0\" soundFile=\"fiber.wav\">");
    const int track = text.indexOf("<Track resumeTask=\"0\" notice=\"1\" view=\"1\" popVideo=\"0\">");
    QVERIFY2(fiber > 0 && track > fiber, text.constData());
    const int fiberPolicy = text.indexOf("<Policy cameraId=\"D1001C01\" window=\"0\" prePoint=\"1\" stay=\"10\"/>");
    // The D1001C01 policy must lie between the Fiber and Track openings, and the D1001C02 policy
    // after Track. Each element keeps its own policy, and each camera id appears only once.
    QVERIFY(fiberPolicy > fiber && fiberPolicy < track);
    QVERIFY(text.indexOf("<Policy cameraId=\"D1001C02\" window=\"1\" prePoint=\"2\" stay=\"30\"/>") > track);
    QCOMPARE(text.count("cameraId=\"D1001C01\""), 1);
    QCOMPARE(text.count("cameraId=\"D1001C02\""), 1);
    // A code-9 item made here still goes out under both names.
    XMLAlarmLink made;
    // The item is made in memory rather than read, so it has no text of its own. Its code 9 still
    // prints both a Fiber and a Track element, each with view="1".
    made.AddDevice("D1")->AddItem(9)->SetView(1);
    text = printLink(made);
    QCOMPARE(text.count("resumeTask=\"0\" notice=\"0\" view=\"1\""), 2);
    QVERIFY(text.contains("<Fiber ") && text.contains("<Track "));
}

// A sound file's name is GB18030 whatever the document declares, and so is a name given by
// character references: it reads as the characters, and goes back as the same characters.
void TestXmlAlarmLink::soundFileReferences_data()
{
    // The only thing that changes between rows is the XML declaration put in front of the same
    // body.
    QTest::addColumn<QByteArray>("declaration");
    QTest::newRow("UTF-8 declared") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n");
    QTest::newRow("nothing declared") << QByteArray();
    QTest::newRow("GB18030 declared") << QByteArray("<?xml version=\"1.0\" encoding=\"GB18030\" ?>\n");
}

void TestXmlAlarmLink::soundFileReferences()
{
    QFETCH(QByteArray, declaration);
    QTextCodec *gb18030 = QTextCodec::codecForName("GB18030");
    // The expected name is written in UTF-8 in the source and converted to a QString here, so it
    // can be compared with the GB18030 bytes after decoding.
    const QString sound = QString::fromUtf8("站台/南门.wav");
    XMLAlarmLink doc;
    // The sound file is given as four character references, in decimal and in hexadecimal. The
    // parser resolves them into the characters themselves.
    QCOMPARE(doc.Parse(declaration + "<AlarmLink><AlarmDevice id=\"D1001\"><MotionDetect resumeTask=\"0\" notice=\"0\" "
                                     "view=\"1\" soundFile=\"&#31449;&#x53F0;/&#21335;&#38376;.wav\"/></AlarmDevice></AlarmLink>"),
             0);
    AlarmLinkItem *item = doc.FindDevice("D1001")->FindItem(3);
    QVERIFY(item);
    // The record holds GB18030 bytes in every row, which is why they are decoded with that codec
    // before the comparison.
    QCOMPARE(gb18030->toUnicode(item->GetSoundFile()), sound);
    const QByteArray printed = printLink(doc);
    // The print holds the raw GB18030 bytes rather than character references, as the search for
    // the encoded text shows.
    QVERIFY2(printed.contains("soundFile=\"" + gb18030->fromUnicode(sound) + "\""), printed.constData());
    XMLAlarmLink again;
    // Reading the print back yields the same characters, so a save and load keeps the name.
    QCOMPARE(again.Parse(printed.constData()), 0);
    QCOMPARE(gb18030->toUnicode(again.FindDevice("D1001")->FindItem(3)->GetSoundFile()), sound);
}

void TestXmlAlarmLink::presetsBeyondAByte_data()
{
    // Every row gives a preset that an 8-bit field cannot hold: 256 and 300 above the range, -1
    // below it, and 70000 beyond 16 bits as well.
    QTest::addColumn<QByteArray>("preset");
    QTest::newRow("300") << QByteArray("300");
    QTest::newRow("256") << QByteArray("256");
    QTest::newRow("negative") << QByteArray("-1");
    QTest::newRow("beyond 16 bits") << QByteArray("70000");
}

// A preset a byte cannot hold is no preset here, never its low byte (300 is not preset 44); the
// document's text goes back as it was read until the preset is set anew.
void TestXmlAlarmLink::presetsBeyondAByte()
{
    QFETCH(QByteArray, preset);
    // The first D1001C01 policy carries the row's preset. A second camera and a second D1001C01
    // policy carry presets that fit, so the test can tell one policy's kept text from another's.
    const QByteArray text = "<AlarmLink><AlarmDevice id=\"D1001\"><MotionDetect resumeTask=\"0\" notice=\"0\" view=\"1\">"
                            "<Policy cameraId=\"D1001C01\" window=\"2\" prePoint=\"" + preset + "\" stay=\"20\"/>"
                            "<Policy cameraId=\"D1001C02\" window=\"3\" prePoint=\"44\" stay=\"20\"/>"
                            "<Policy cameraId=\"D1001C01\" window=\"4\" prePoint=\"0\" stay=\"20\"/>"
                            "</MotionDetect></AlarmDevice></AlarmLink>";
    XMLAlarmLink doc;
    QCOMPARE(doc.Parse(text.constData()), 0);
    AlarmLinkItem *item = doc.FindDevice("D1001")->FindItem(3);
    AlarmLinkPolicy p;
    // Without an index, GetPolicy returns the first policy of that camera, which is the one with
    // the odd preset, and its field reads 0.
    QCOMPARE(item->GetPolicy("D1001C01", &p), 0);
    QCOMPARE(int(p.prePoint), 0);
    QCOMPARE(item->GetPolicy("D1001C02", &p), 0);
    QCOMPARE(int(p.prePoint), 44);
    // This fragment is the first policy's text exactly as read. It is searched again after the
    // copy and after each change.
    const QByteArray kept = "cameraId=\"D1001C01\" window=\"2\" prePoint=\"" + preset + "\"";
    QVERIFY2(printLink(doc).contains(kept), printLink(doc).constData());
    QVERIFY(printLink(doc).contains("cameraId=\"D1001C02\" window=\"3\" prePoint=\"44\""));
    // Another policy of the same camera keeps its own preset.
    QVERIFY(printLink(doc).contains("cameraId=\"D1001C01\" window=\"4\" prePoint=\"0\""));

    // Kept through a copy and a change of window; a preset set anew replaces it.
    XMLAlarmLink copy;
    // Copy returns 0 and takes over the kept text along with the records.
    QCOMPARE(copy.Copy(&doc), 0);
    QVERIFY(printLink(copy).contains(kept));
    QCOMPARE(item->GetPolicy("D1001C01", &p), 0);
    p.window = 5;
    // Only the window is changed here. The print shows window="5" next to the preset text as first
    // read.
    QCOMPARE(item->ModifyPolicy("D1001C01", p), 0);
    QVERIFY(printLink(doc).contains("cameraId=\"D1001C01\" window=\"5\" prePoint=\"" + preset + "\""));
    p.prePoint = 7;
    // With the preset field now set to 7, the print shows prePoint="7" and the kept text is gone.
    QCOMPARE(item->ModifyPolicy("D1001C01", p), 0);
    QVERIFY(printLink(doc).contains("cameraId=\"D1001C01\" window=\"5\" prePoint=\"7\""));
    // A policy removed and added again starts without it.
    QVERIFY(printLink(copy).contains(kept));
    AlarmLinkItem *copied = copy.FindDevice("D1001")->FindItem(3);
    QCOMPARE(copied->GetPolicy("D1001C01", &p), 0);
    QCOMPARE(copied->RemovePolicy("D1001C01"), 0);
    // After the policy is removed and added again, its print uses the record's own values: window
    // 2 and preset 0.
    QCOMPARE(copied->AddPolicy(p), 0);
    QVERIFY(printLink(copy).contains("cameraId=\"D1001C01\" window=\"2\" prePoint=\"0\""));
}

// What another writer put in and the records cannot hold, or this program does not know, goes
// back as it was read: numbers beyond their fields, long texts, further elements and attributes.
// A field the operator sets goes with its new value.
// The later element of an id read before: its type of a code already read goes back as read,
// and read again gives the same record.
void TestXmlAlarmLink::duplicateIdGoesBackWhole()
{
    // The duplicates fixture holds an id twice. The print keeps two MotionDetect elements, with
    // the later one exactly as read.
    XMLAlarmLink doc;
    QCOMPARE(doc.Parse(fixture("/alarmlink/", "duplicates.xml").constData()), 0);
    const QByteArray printed = printLink(doc);
    QCOMPARE(printed.count("<MotionDetect "), 2);
    QVERIFY2(printed.contains("<MotionDetect resumeTask=\"0\" notice=\"1\" view=\"0\"/>"), printed.constData());
    XMLAlarmLink again;
    QCOMPARE(again.Parse(printed.constData()), 0);
    // Reading the print back gives the same traced records and prints the same text, so the print
    // is stable.
    QCOMPARE(describe(again, {"D1001"}), describe(doc, {"D1001"}));
    QCOMPARE(printLink(again), printed);
}

// A number written otherwise than in decimal is read as the conversion reads it, and goes back
// as written while its field holds what was read from it (not as its leading digits).
void TestXmlAlarmLink::numbersGoBackAsWritten_data()
{
    // Each row names one attribute of the template and the text that replaces its decimal value.
    QTest::addColumn<QByteArray>("attribute");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("hexadecimal stay") << QByteArray("stay") << QByteArray("0x10");
    QTest::newRow("exponent stay") << QByteArray("stay") << QByteArray("1e3");
    QTest::newRow("leading zero preset") << QByteArray("prePoint") << QByteArray("010");
    QTest::newRow("plus window") << QByteArray("window") << QByteArray("+1");
    QTest::newRow("hexadecimal notice") << QByteArray("notice") << QByteArray("0x1");
    QTest::newRow("blank before view") << QByteArray("view") << QByteArray(" 1");
}

void TestXmlAlarmLink::numbersGoBackAsWritten()
{
    QFETCH(QByteArray, attribute);
    QFETCH(QByteArray, text);
    // Every attribute in the template is plain decimal. One of them is replaced per row.
    QByteArray doc = "<AlarmLink><AlarmDevice id=\"D1\"><MotionDetect resumeTask=\"0\" notice=\"0\" view=\"0\">"
                     "<Policy cameraId=\"C\" window=\"0\" prePoint=\"1\" stay=\"10\"/></MotionDetect></AlarmDevice></AlarmLink>";
    // The leading space and trailing quote match the whole attribute name and put "at" just after
    // the opening quote.
    const QByteArray plain = " " + attribute + "=\"";
    const int at = doc.indexOf(plain) + plain.size();
    // The length is the distance to the next quote. For "notice" the value "0" becomes "0x1",
    // which gives notice="0x1" and leaves the other attributes untouched.
    doc.replace(at, doc.indexOf('"', at) - at, text);
    XMLAlarmLink link;
    QCOMPARE(link.Parse(doc.constData()), 0);
    QVERIFY2(printLink(link).contains(plain + text + "\""), printLink(link).constData());
    // Set to another value, the field's value goes.
    AlarmLinkItem *item = link.FindDevice("D1")->FindItem(3);
    // Choosing 6 when the value is already 5, and 5 otherwise, makes sure each setter really
    // changes the field.
    item->SetNotice(uint8_t(item->GetNotice() == 5 ? 6 : 5));
    item->SetView(uint8_t(item->GetView() == 5 ? 6 : 5));
    const QByteArray changed = printLink(link);
    // Only notice and view were set above, so only their rows can check that the text as written
    // has gone.
    if (attribute == "notice" || attribute == "view")
        QVERIFY2(!changed.contains(plain + text + "\""), changed.constData());
}

// The input carries attributes and elements the records have no place for, and numbers and texts
// beyond their fields, all inside one device.
void TestXmlAlarmLink::keptAsRead()
{
    const QByteArray longSound(300, 's');
    const QByteArray longCamera(40, 'C');
    // version, zone, level and speed are unknown attributes. Note, Fence and Schedule are unknown
    // elements, and a second MotionDetect repeats code 3.
    const QByteArray text = "<AlarmLink version=\"2\"><AlarmDevice id=\"D1001\" zone=\"north\">"
                            "<MotionDetect resumeTask=\"0\" notice=\"0\" view=\"256\" popVideo=\"-1\" soundFile=\""
                            + longSound + "\" level=\"3\">"
                            "<Policy cameraId=\"D1001C01\" window=\"-1\" prePoint=\"300\" stay=\"70000\" speed=\"4\"/>"
                            "<Policy cameraId=\"" + longCamera + "\" window=\"4\" prePoint=\"0\" stay=\"20\"/>"
                            "<Action cameraId=\"D1001C02\" action=\"258\" auto=\"1\" stay=\"-1\"/>"
                            "<Note text=\"kept\"/></MotionDetect>"
                            "<Fence resumeTask=\"1\" notice=\"0\" view=\"1\"><Policy cameraId=\"X\" window=\"0\" prePoint=\"1\" stay=\"5\"/></Fence>"
                            "<MotionDetect resumeTask=\"1\" notice=\"1\" view=\"1\"/>"
                            "</AlarmDevice><Schedule day=\"1\"/></AlarmLink>";
    XMLAlarmLink doc;
    QCOMPARE(doc.Parse(text.constData()), 0);
    // A view of 256 is set (its low byte would turn the display off).
    QCOMPARE(describe(doc, {"D1001"}), "D1001: 3[r0 n0 v1 p1 s=" + QString(255, QLatin1Char('s')) + " P(D1001C01,255,0,65535) P("
                                           + QString(31, QLatin1Char('C')) + ",4,0,20) A(D1001C02,255,1,0)]");
    const QByteArray printed = printLink(doc);
    // Every fragment must appear verbatim in the print, including the values the records could not
    // hold and the second MotionDetect.
    for (const QByteArray &part :
         {QByteArray("<AlarmLink version=\"2\">"), QByteArray("<AlarmDevice id=\"D1001\" zone=\"north\">"),
          "view=\"256\" popVideo=\"-1\" soundFile=\"" + longSound + "\" level=\"3\">",
          QByteArray("<Policy cameraId=\"D1001C01\" window=\"-1\" prePoint=\"300\" stay=\"70000\" speed=\"4\"/>"),
          "<Policy cameraId=\"" + longCamera + "\" window=\"4\" prePoint=\"0\" stay=\"20\"/>",
          QByteArray("<Action cameraId=\"D1001C02\" action=\"258\" auto=\"1\" stay=\"-1\"/>"),
          QByteArray("<Note text=\"kept\"/>"), QByteArray("<Fence resumeTask=\"1\" notice=\"0\" view=\"1\">"),
          QByteArray("<Policy cameraId=\"X\" window=\"0\" prePoint=\"1\" stay=\"5\"/>"),
          QByteArray("<MotionDetect resumeTask=\"1\" notice=\"1\" view=\"1\"/>"), QByteArray("<Schedule day=\"1\"/>")})
        QVERIFY2(printed.contains(part), part.constData());
    // The print reads back to itself, and a copy prints the same.
    XMLAlarmLink again;
    QCOMPARE(again.Parse(printed.constData()), 0);
    QCOMPARE(printLink(again), printed);
    // Copy replaces the content that again just parsed, and the result prints the same text.
    QCOMPARE(again.Copy(&doc), 0);
    QCOMPARE(printLink(again), printed);

    // Set by the operator: the new values go, what was not set stays as read.
    AlarmLinkItem *item = doc.FindDevice("D1001")->FindItem(3);
    // Only view and the first D1001C01 policy's stay are set. The print must show the new values
    // while everything else in those elements stays as read.
    item->SetView(0);
    AlarmLinkPolicy p;
    QCOMPARE(item->GetPolicy("D1001C01", &p), 0);
    p.stay = 30;
    QCOMPARE(item->ModifyPolicy("D1001C01", p), 0);
    const QByteArray changed = printLink(doc);
    QVERIFY(changed.contains("view=\"0\" popVideo=\"-1\""));
    QVERIFY(changed.contains("<Policy cameraId=\"D1001C01\" window=\"-1\" prePoint=\"300\" stay=\"30\" speed=\"4\"/>"));
    // An item or device holding parts this program does not know is not empty: the editors do
    // not remove it with them.
    QVERIFY(!item->IsEmpty());
    QVERIFY(!doc.FindDevice("D1001")->IsEmpty());
}

// Checks saving and loading through a temporary directory, which is removed when dir goes out of
// scope.
void TestXmlAlarmLink::files()
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("link.xml")));
    XMLAlarmLink doc;
    QCOMPARE(doc.Parse(fixture("/alarmlink/", "read-full.xml").constData()), 0);
    const QByteArray text = printLink(doc);
    // A null path gives -101 and a path in a directory that does not exist gives -102. A
    // successful save writes exactly the text printLink returns.
    QCOMPARE(doc.SaveFile(nullptr), -101);
    QCOMPARE(doc.SaveFile(QFile::encodeName(dir.filePath(QStringLiteral("no/such/dir/x.xml"))).constData()), -102);
    QCOMPARE(doc.SaveFile(path.constData()), 0);
    QFile saved(QFile::decodeName(path));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), text);

    XMLAlarmLink loaded;
    fillKeep(loaded);
    // LoadFile returns -102 for a missing file, malformed XML and too deep nesting alike. This
    // differs from Parse, which gives -101 for the last two.
    QCOMPARE(loaded.LoadFile(nullptr), -101);
    QCOMPARE(loaded.LoadFile(QFile::encodeName(dir.filePath(QStringLiteral("missing.xml"))).constData()), -102);
    QCOMPARE(loaded.LoadFile(clienttest::testData("/alarmlink/malformed.xml").toLocal8Bit().constData()), -102);
    QFile deep(dir.filePath(QStringLiteral("deep.xml")));
    QVERIFY(deep.open(QIODevice::WriteOnly));
    deep.write("<AlarmLink>" + QByteArray(100000 * 3, 'x').replace("xxx", "<a>"));
    deep.close();
    QCOMPARE(loaded.LoadFile(QFile::encodeName(deep.fileName()).constData()), -102);
    // After three failed loads "KEEP" is still there, so a load that fails this way leaves the
    // document untouched.
    QCOMPARE(describe(loaded, {"KEEP"}), kKeep);
    QCOMPARE(loaded.LoadFile(path.constData()), 0);
    QCOMPARE(printLink(loaded), text);
    // An element error inside a file that is read comes back as Parse's own -401. As with Parse,
    // the earlier content is dropped and the part read before the bad element is kept.
    QCOMPARE(loaded.LoadFile(clienttest::testData("/alarmlink/policy-without-stay.xml").toLocal8Bit().constData()), -401);
    QCOMPARE(describe(loaded, {"KEEP", "D1001", "D1002C01"}), QStringLiteral("D1001: 3[r0 n0 v1 p0 P(D1001C01,0,1,10)]"));
}

// Covers Copy and Clone at all three levels: the whole document, a device and an item.
void TestXmlAlarmLink::copyAndClone()
{
    XMLAlarmLink source;
    QCOMPARE(source.Parse(fixture("/alarmlink/", "read-full.xml").constData()), 0);
    const QStringList ids{"KEEP", "D1001", "D1002C01"};
    const QString content = describe(source, ids);

    XMLAlarmLink target;
    fillKeep(target);
    // Copy of null returns -1 and leaves the target's earlier record alone.
    QCOMPARE(target.Copy(nullptr), -1);
    QCOMPARE(describe(target, ids), kKeep);
    QCOMPARE(target.Copy(&source), 0);
    QCOMPARE(describe(target, ids), content);
    // Deep: the copy's records are its own.
    target.FindDevice("D1001")->FindItem(3)->ClearPolicies();
    target.RemoveDevice("D1002C01");
    QCOMPARE(describe(source, ids), content);
    // A document copied onto itself keeps its records.
    QCOMPARE(source.Copy(&source), 0);
    QCOMPARE(describe(source, ids), content);

    // Clone returns a new object that the caller owns, so QScopedPointer deletes it. A null source
    // returns null.
    QScopedPointer<XMLAlarmLink> clone(XMLAlarmLink::Clone(&source));
    QVERIFY(clone);
    QCOMPARE(printLink(*clone), printLink(source));
    QVERIFY(!XMLAlarmLink::Clone(nullptr));

    AlarmLinkDevice *d = source.FindDevice("D1001");
    // Device Clone is static and takes the source pointer, while item Clone is called on the item
    // itself.
    QScopedPointer<AlarmLinkDevice> device(AlarmLinkDevice::Clone(d));
    QCOMPARE(QByteArray(device->GetId()), QByteArray("D1001"));
    QCOMPARE(describe(device->FindItem(3)), describe(d->FindItem(3)));
    QCOMPARE(device->Copy(nullptr), -1);
    QCOMPARE(d->Copy(d), 0);
    QVERIFY(d->FindItem(3) && d->FindItem(1));

    QScopedPointer<AlarmLinkItem> item(d->FindItem(3)->Clone());
    QCOMPARE(describe(item.data()), describe(d->FindItem(3)));
    // other starts with code 7. After Copy its trace equals the code-3 source, so Copy takes the
    // code along with the rest.
    AlarmLinkItem other(7);
    QCOMPARE(other.Copy(nullptr), -1);
    QCOMPARE(other.Copy(item.data()), 0);
    QCOMPARE(describe(&other), describe(item.data()));
}

// Covers null inputs, duplicate and over-long ids, emptiness rules and the device and item add,
// remove and clear calls.
void TestXmlAlarmLink::deviceAndItemRecords()
{
    XMLAlarmLink doc;
    QVERIFY(!doc.AddDevice(nullptr));
    QVERIFY(!doc.FindDevice(nullptr));
    QVERIFY(!doc.HasDevice(nullptr));
    QCOMPARE(doc.RemoveDevice(nullptr), -1);
    AlarmLinkDevice *d = doc.AddDevice("D1");
    // Adding an id that is already held returns the existing record rather than a second one.
    QCOMPARE(doc.AddDevice("D1"), d);
    QVERIFY(doc.HasDevice("D1"));
    QVERIFY(!doc.HasDevice("D2"));
    QCOMPARE(doc.RemoveDevice("D2"), -1);

    // Ids are kept and looked up as their first 31 bytes.
    const QByteArray longId(40, 'x');
    AlarmLinkDevice *l = doc.AddDevice(longId.constData());
    QCOMPARE(qstrlen(l->GetId()), 31u);
    QCOMPARE(doc.FindDevice(l->GetId()), l);
    // The full 40-byte id finds the record stored under its first 31 bytes, so look-ups cut their
    // argument the same way.
    QCOMPARE(doc.FindDevice(longId.constData()), l);
    QCOMPARE(doc.RemoveDevice(l->GetId()), 0);
    QVERIFY(!doc.HasDevice(longId.constData()));

    // A device without items is empty, and a fresh item with no flags, sound file, policies or
    // actions is empty too.
    QVERIFY(d->IsEmpty());
    AlarmLinkItem *item = d->AddItem(3);
    QCOMPARE(item->GetCode(), uint8_t(3));
    QVERIFY(item->IsEmpty());
    QVERIFY(!d->IsEmpty());
    QVERIFY(d->HasItem(3));
    QCOMPARE(d->FindItem(3), item);
    QVERIFY(!d->FindItem(4));
    item->SetView(1);
    QVERIFY(!item->IsEmpty());
    // Adding again gives a fresh item.
    item = d->AddItem(3);
    QVERIFY(item->IsEmpty());
    item->SetSoundFile(QByteArray(300, 'w').constData());
    QCOMPARE(qstrlen(item->GetSoundFile()), 255u);
    // A null name leaves the 255-byte name in place rather than clearing it. Only an empty string
    // clears it.
    item->SetSoundFile(nullptr);
    QCOMPARE(qstrlen(item->GetSoundFile()), 255u);
    QVERIFY(!item->IsEmpty());
    item->SetSoundFile("");
    QVERIFY(item->IsEmpty());
    QCOMPARE(d->RemoveItem(4), -1);
    QCOMPARE(d->RemoveItem(3), 0);
    QVERIFY(d->IsEmpty());
    d->AddItem(1);
    d->AddItem(2);
    d->Clear();
    QVERIFY(d->IsEmpty());
    doc.Clear();
    QVERIFY(!doc.HasDevice("D1"));
}

// Checks the record defaults, the policy and action look-ups, and how the walk cursor behaves when
// entries are added or removed.
void TestXmlAlarmLink::policiesAndActions()
{
    AlarmLinkItem item(1);
    AlarmLinkPolicy out;
    // A default policy has preset 255, window 0 and stay 10. A default action has kind 0, auto-run
    // 0 and stay 10.
    QCOMPARE(out.prePoint, uint8_t(255));
    QCOMPARE(out.window, uint8_t(0));
    QCOMPARE(out.stay, uint16_t(10));
    QCOMPARE(item.FirstPolicy(&out), -1);
    QCOMPARE(item.NextPolicy(&out), -1);

    item.AddPolicy(policy("C1", 0, 1, 10));
    item.AddPolicy(policy("C2", 1, 2, 20));
    item.AddPolicy(policy("C1", 2, 3, 30));
    QVERIFY(!item.IsEmpty());
    // Before any First the cursor stands at the end.
    QCOMPARE(item.NextPolicy(&out), -1);
    QVERIFY(item.HasPolicy("C2"));
    QVERIFY(!item.HasPolicy("C3"));
    QVERIFY(!item.HasPolicy(nullptr));
    QCOMPARE(item.GetPolicy("C3", &out), -1);
    QCOMPARE(item.GetPolicy("C1", &out), 0);
    QCOMPARE(out.stay, uint16_t(10));
    // ModifyPolicy replaces the whole record, camera id included. After C2 becomes C4, a second
    // change addressed to C2 finds nothing and returns -1.
    QCOMPARE(item.ModifyPolicy("C2", policy("C4", 3, 4, 40)), 0);
    QCOMPARE(item.ModifyPolicy("C2", policy("C5", 3, 4, 40)), -1);
    // Only the first C1 policy is removed. What is left is C4, then the C1 with stay 30, in stored
    // order.
    QCOMPARE(item.RemovePolicy("C1"), 0);
    QCOMPARE(item.RemovePolicy("C9"), -1);
    QCOMPARE(describe(&item), QStringLiteral("1[r0 n0 v0 p0 P(C4,3,4,40) P(C1,2,3,30)]"));
    // The trace walked the list to its end, and further Next calls keep returning -1 without
    // wrapping round.
    QCOMPARE(item.NextPolicy(&out), -1);
    QCOMPARE(item.NextPolicy(&out), -1);

    // A camera linked twice: each of its policies is found, changed and removed by its place
    // among that camera's policies.
    AlarmLinkItem twice(3);
    twice.AddPolicy(policy("C1", 0, 1, 10));
    twice.AddPolicy(policy("C2", 1, 2, 20));
    twice.AddPolicy(policy("C1", 2, 3, 30));
    // The index counts only that camera's policies: index 1 of C1 is the third record overall
    // (stay 30). C1 has no index 2 and C2 has no index 1.
    QCOMPARE(twice.GetPolicy("C1", &out, 1), 0);
    QCOMPARE(out.stay, uint16_t(30));
    QCOMPARE(twice.GetPolicy("C1", &out, 2), -1);
    QCOMPARE(twice.GetPolicy("C2", &out, 1), -1);
    QCOMPARE(twice.ModifyPolicy("C1", policy("C1", 5, 3, 99), 1), 0);
    QCOMPARE(twice.RemovePolicy("C1", 2), -1);
    // Removing index 0 drops the first C1. The changed C1 stays after C2.
    QCOMPARE(twice.RemovePolicy("C1", 0), 0);
    QCOMPARE(describe(&twice), QStringLiteral("3[r0 n0 v0 p0 P(C2,1,2,20) P(C1,5,3,99)]"));

    // A record without its terminator is stored cut.
    AlarmLinkPolicy raw;
    // The whole id field is filled with 'z' and has no terminator. The stored copy is still found
    // by a 31-byte id.
    memset(raw.cameraId, 'z', sizeof(raw.cameraId));
    item.AddPolicy(raw);
    QVERIFY(item.HasPolicy(QByteArray(31, 'z').constData()));
    item.ClearPolicies();
    QVERIFY(item.IsEmpty());

    AlarmLinkAction a;
    QCOMPARE(a.action, uint8_t(0));
    QCOMPARE(a.autoRun, uint8_t(0));
    QCOMPARE(a.stay, uint16_t(10));
    item.AddAction(action("C1", 1, 0, 5));
    item.AddAction(action("C2", 2, 1, 6));
    QVERIFY(item.HasAction("C2"));
    QCOMPARE(item.GetAction("C2", &a), 0);
    QCOMPARE(a.action, uint8_t(2));
    // The values 9, 9 and 9 are stored as given, with no range checks applied to the action
    // fields.
    QCOMPARE(item.ModifyAction("C1", action("C1", 9, 9, 9)), 0);
    QCOMPARE(item.RemoveAction("C2"), 0);
    QCOMPARE(item.RemoveAction("C2"), -1);
    QCOMPARE(describe(&item), QStringLiteral("1[r0 n0 v0 p0 A(C1,9,9,9)]"));
    item.ClearActions();
    QCOMPARE(item.FirstAction(&a), -1);
    QVERIFY(item.IsEmpty());

    // A walk cursor on a removed entry goes to the end; one behind a removed entry stays on its own.
    for (const char *camera : {"P1", "P2", "P3"})
        item.AddPolicy(policy(camera, 0, 1, 10));
    AlarmLinkPolicy p;
    // First stands on P1 and Next moves to P2. Removing P1 behind the cursor leaves it on P2, so
    // the next call yields P3.
    QCOMPARE(item.FirstPolicy(&p), 0);
    QCOMPARE(item.NextPolicy(&p), 0);
    QCOMPARE(item.RemovePolicy("P1"), 0);
    QCOMPARE(item.NextPolicy(&p), 0);
    QCOMPARE(QByteArray(p.cameraId), QByteArray("P3"));
    QCOMPARE(item.FirstPolicy(&p), 0);
    // First stands on P2, which is now the head of the list. Removing the entry under the cursor
    // sends the cursor to the end.
    QCOMPARE(item.RemovePolicy("P2"), 0);
    QCOMPARE(item.NextPolicy(&p), -1);
    QCOMPARE(item.FirstPolicy(&p), 0);
    // Clearing sets the cursor at the end. Records added afterwards do not move it, so Next
    // returns -1 until First is called again.
    item.ClearPolicies();
    item.AddPolicy(policy("P4", 0, 1, 10));
    item.AddPolicy(policy("P5", 0, 1, 10));
    QCOMPARE(item.NextPolicy(&p), -1);
    item.AddAction(action("A1", 1, 0, 5));
    item.AddAction(action("A2", 1, 0, 5));
    // The action cursor follows the same rule: removing A1 while the cursor stands on it ends the
    // walk.
    QCOMPARE(item.FirstAction(&a), 0);
    QCOMPARE(item.RemoveAction("A1"), 0);
    QCOMPARE(item.NextAction(&a), -1);
}

void TestXmlAlarmLink::loadedWithOrganisation()
{
    // The shared client instance is used, and its linkage document is emptied first. The record
    // found afterwards can then only come from the update.
    CClient *c = CClient::instance();
    c->alarmLink()->Clear();
    QSignalSpy updated(c, SIGNAL(alarmCfgUpdated()));
    c->updateDeviceInfo();
    // The signal is counted right after the call without waiting, so it is emitted exactly once
    // within updateDeviceInfo.
    QCOMPARE(updated.count(), 1);
    QVERIFY(c->getAlarmDeviceLink(QStringLiteral("D1001C01"), 3));
}

// Each row gives the id handed to the facade, the type code, and the expected trace of the item
// found.
void TestXmlAlarmLink::facadeLookup_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("item"); // empty: none

    QTest::newRow("motion on a channel") << "D1001C01" << 3 << "3[r0 n0 v1 p1 P(D1001C01,0,2,15)]";
    // The second channel returns a different record, with preset 3 where the first has 2. Look-ups
    // go by the channel id, not by the camera named in the policy.
    QTest::newRow("another channel, same camera") << "D1001C02" << 3 << "3[r0 n0 v1 p1 P(D1001C01,0,3,15)]";
    QTest::newRow("multi-channel device itself") << "D1001" << 3 << QString();
    // 259 finds the code-3 item, so the type is reduced to its low 8 bits: 259 - 256 = 3.
    QTest::newRow("code taken as 8 bits") << "D1001C01" << 256 + 3 << "3[r0 n0 v1 p1 P(D1001C01,0,2,15)]";
    QTest::newRow("item without policy") << "D1002C01" << 1 << "1[r0 n0 v1 p0]";
    QTest::newRow("type not linked") << "D1001C01" << 1 << QString();
    QTest::newRow("unknown id") << "D9999" << 3 << QString();
    QTest::newRow("empty id") << "" << 3 << QString();
    QTest::newRow("null id") << QString() << 3 << QString();
}

// Every row clears the shared document and loads the server's configuration again, so rows do not
// depend on each other's leftovers.
void TestXmlAlarmLink::facadeLookup()
{
    QFETCH(QString, id);
    QFETCH(int, type);
    QFETCH(QString, item);
    CClient *c = CClient::instance();
    // The demo server's own linkage document.
    c->alarmLink()->Clear();
    c->loadAlarmConfigs();
    // A null result is traced as an empty string, which matches the rows that expect nothing.
    AlarmLinkItem *found = c->getAlarmDeviceLink(id, type);
    QCOMPARE(found ? describe(found) : QString(), item);
}

// Builds a linkage document of more than two million bytes and uploads it through the facade.
void TestXmlAlarmLink::largeUploadRetried()
{
    CClient *c = CClient::instance();
    XMLAlarmLink *doc = c->alarmLink();
    doc->Clear();
    for (int i = 0; i < 20000; ++i) {
        // Each id is "D" plus a six-digit number from 100000, so the 20000 ids are distinct and
        // each device gets its own record.
        AlarmLinkItem *item = doc->AddDevice(QByteArray("D" + QByteArray::number(100000 + i)).constData())->AddItem(1);
        item->AddPolicy(policy("C", 0, 1, 10));
    }
    // The 4 MiB buffer is zero-filled, so the text ends at the first zero however long it turns
    // out.
    QByteArray text(4 << 20, '\0');
    int needed = 0;
    QCOMPARE(doc->Serialize(text.data(), text.size(), &needed), 0);
    text.truncate(int(qstrlen(text.constData())));
    // The check makes sure the text is really larger than 2048000 bytes, so the upload goes
    // through with a document of that size.
    QVERIFY(text.size() > 2048000);

    CorsettControl::clearCalls();
    ModalSeam::clearRequests();
    // The upload must return 1, open no modal request, make one set-document call and store
    // exactly the serialized text.
    QCOMPARE(c->uploadAlarmConfig(P_CLIENT_DOC_ALARM_LINK, false), 1);
    QVERIFY(ModalSeam::requests().isEmpty());
    QCOMPARE(CorsettControl::calls(QStringLiteral("P_Client_SetServerDocument")).size(), 1);
    QCOMPARE(CorsettControl::document(P_CLIENT_DOC_ALARM_LINK), text);
    // The shared instance's document is emptied so that the 20000 devices do not carry over into
    // later slots.
    doc->Clear();
}

QTEST_MAIN(TestXmlAlarmLink)
#include "tst_xmlalarmlink.moc"
