// The organisation reader: result codes, what the document keeps, rights and field widths.
#include <QTextCodec>
#include <QtTest>

#include "florganization.h"

#include <cstring>
#include <string>

namespace {

// Device opening tag left unclosed, so each row appends either "/>" or ">" plus children. It
// carries every attribute the reader requires, so a row can cut one out to make a device that is
// not whole. Its rights text is also the "example" row of rights_data.
const char *kDev = R"(<Device id="D1" type="t" model="m" manufacturer="0" ip="10.0.0.1" title="Dev" desc="d" rights="9001:1,2$9002:2$9004" channel="2")";

// Root with grade 2 and id 7; integersAndNumbers reads these two values back through doc.grade and
// doc.id.
std::string org(const std::string &inner) { return "<Organization grade=\"2\" id=\"7\">" + inner + "</Organization>"; }
// The id becomes the D<n> entry in summary(), so dep(x, 3) shows as "D3{...}"; type and name are
// set because a department lacking either is left out.
std::string dep(const std::string &inner, int id = 1) {
    return "<Department id=\"" + std::to_string(id) + "\" type=\"x\" name=\"Dep\">" + inner + "</Department>";
}

// An unopenable file gives an empty array, which fixtureFile checks with isEmpty so the failure
// shows there and not as a Parse code.
QByteArray readFixture(const char *name)
{
    QFile f(clienttest::testData("/devmodel/") + name);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// "dep/dev" style summary of what a document holds, to compare in tables.
QString summary(CFLXmlNode *n, const QString &prefix = QString())
{
    // Recurses through the tables in their iteration order: departments as D<id>{...} with their
    // own contents, then devices as id[...], then decoders and domains. The prefix goes only on
    // this level's department entries; the recursive call passes none.
    QStringList out;
    for (const auto &d : n->departments())
        out << prefix + "D" + QString::number(d.first) + "{" + summary(d.second) + "}";
    for (const auto &v : n->devices()) {
        QStringList ch;
        // These are the channel table keys, not the num attribute: per the resultCodes rows,
        // num="1" shows as 0 and a channel without num as -1.
        for (const auto &c : v.second->channels())
            ch << QString::number(c.first);
        // Alarm inputs are listed after channels with an A before the key, so "[0,2,A0]" would
        // mean two channels and one alarm.
        for (const auto &a : v.second->alarms())
            ch << "A" + QString::number(a.first);
        // Device keys are std::string, turned into text as Latin-1 bytes.
        out << QString::fromLatin1(v.first.c_str()) + "[" + ch.join(',') + "]";
    }
    for (const auto &v : n->decoders())
        out << "dec:" + QString::fromLatin1(v.first.c_str());
    for (const auto &v : n->domains())
        out << "dom:" + QString::fromLatin1(v.first.c_str());
    return out.join(' ');
}

} // namespace

// Each slot with a _data twin runs once per row the twin adds, fetching that row's columns with
// QFETCH.
class TestOrgReader : public QObject
{
    Q_OBJECT
private slots:
    void resultCodes_data();
    void resultCodes();
    void skippedAreBounded();
    void fixtureFile();
    void rights_data();
    void rights();
    void fieldWidths();
    void multiByteTextsCutBetweenCharacters_data();
    void multiByteTextsCutBetweenCharacters();
    void characterReferences_data();
    void characterReferences();
    void integersAndNumbers();
    void refusedTexts_data();
    void refusedTexts();
    void walkCursors();
    void hostileFixtures();
    void addRefusesTakenKeys();
    void nodesFromReaderAndHeap();
};

// A department, device, decoder or domain that is not whole is left out and named, with what it
// lacked; everything else is read, before and after it. The result is the first fault.
void TestOrgReader::resultCodes_data()
{
    // Per row: the input, the code Parse must return, the summary() of what was kept, and the
    // records of elements left out.
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("skipped"); // element:id:missing:code, in document order

    const std::string d = kDev;
    // The skipped column defaults to empty, meaning nothing was left out.
    auto row = [](const char *name, const std::string &xml, int code, const char *content,
                  const char *skipped = "") {
        QTest::newRow(name) << QByteArray(xml.c_str()) << code << QString::fromUtf8(content)
                            << QString::fromUtf8(skipped);
    };
    row("empty organisation", org(""), 0, "");
    // Text that is not well-formed, including empty text, gives -101, while a well-formed document
    // whose root is not Organization gives -1.
    row("not xml", "<Organization><Department", -101, "");
    row("mismatched tags", "<Organization></Department>", -101, "");
    row("empty text", "", -101, "");
    row("no Organization", "<Other/>", -1, "");
    // Channel nums 1 and 3 are kept under keys 0 and 2: the key is num minus one.
    row("device complete", org(dep(d + "><Channel num=\"1\" id=\"c1\" camera=\"x\" title=\"C1\"/><Channel num=\"3\" id=\"c3\" camera=\"x\" title=\"C3\"/></Device>")), 0, "D1{D1[0,2]}");
    row("channel without num", org(dep(d + "><Channel id=\"c\" camera=\"x\" title=\"C\"/></Device>")), 0, "D1{D1[-1]}");
    row("alarm inputs", org(dep(d + "><Alarm num=\"1\" title=\"A\"/><Alarm num=\"2\" title=\"B\"/></Device>")), 0, "D1{D1[A0,A1]}");
    // For each required device attribute, its name, quoted value and leading space are cut out of
    // kDev. The result must be -402, with the department kept empty as D1{}.
    for (const char *attr : {"id", "type", "model", "manufacturer", "ip", "title", "desc"}) {
        std::string x = d;
        const std::string key = std::string(" ") + attr + "=\"";
        const size_t p = x.find(key);
        // e is the value's closing quote, so e + 1 - p characters run from the leading space
        // through that quote.
        const size_t e = x.find('"', p + key.size());
        x.erase(p, e + 1 - p);
        // Without id the record's id is empty; for any other missing attribute it still names D1.
        const QString id = std::strcmp(attr, "id") == 0 ? QString() : QStringLiteral("D1");
        QTest::newRow(qPrintable(QStringLiteral("device without %1").arg(attr)))
            << QByteArray(org(dep(x + "/>")).c_str()) << -402 << QStringLiteral("D1{}")
            << QStringLiteral("Device:%1:%2:-402").arg(id, QLatin1String(attr));
    }
    {
        // A device without rights is left out with -1, not the -402 the other attributes give.
        std::string x = d;
        // The erase length is the literal span of kDev's rights attribute, so it holds only while
        // kDev keeps that exact rights text.
        x.erase(x.find(" rights="), std::strlen(" rights=\"9001:1,2$9002:2$9004\""));
        row("device without rights", org(dep(x + "/>")), -1, "D1{}", "Device:D1:rights:-1");
    }
    row("department without name", org("<Department id=\"1\" type=\"x\"/>"), -402, "", "Department:1:name:-402");
    row("department without type", org("<Department id=\"1\" name=\"n\"/>"), -402, "", "Department:1:type:-402");
    // A fault in a child leaves out the whole device. The record names the device, with the child
    // element and attribute as what was missing.
    row("channel without camera", org(dep(d + "><Channel num=\"1\" id=\"c\" title=\"C\"/></Device>")), -1, "D1{}",
        "Device:D1:Channel camera:-1");
    row("channel without id", org(dep(d + "><Channel num=\"1\" camera=\"x\" title=\"C\"/></Device>")), -1, "D1{}",
        "Device:D1:Channel id:-1");
    row("alarm without title", org(dep(d + "><Alarm num=\"1\"/></Device>")), -402, "D1{}", "Device:D1:Alarm title:-402");
    row("alarmout without title", org(dep(d + "><Alarmout num=\"1\"/></Device>")), -402, "D1{}",
        "Device:D1:Alarmout title:-402");
    // Only the faulty element goes: its department and the elements after it stay.
    row("a fault leaves out only its element",
        org(dep(d + "/>", 1) + dep("<Department id=\"9\" type=\"x\" name=\"n\"><Device id=\"E\"/></Department>", 2) + dep(d + "/>", 3)),
        -402, "D1{D1[]} D2{D9{}} D3{D1[]}", "Device:E:type:-402");
    {
        // Two faulty devices surround a whole one. Records follow document order, and the result
        // is -1 from the first fault even though the later one is -402.
        std::string noRights = kDev;
        // Seven characters is the length of id="D1", so only the id value changes.
        noRights.replace(noRights.find("id=\"D1\""), 7, "id=\"A\"");
        noRights.erase(noRights.find(" rights="), std::strlen(" rights=\"9001:1,2$9002:2$9004\""));
        std::string noDesc = kDev;
        noDesc.replace(noDesc.find("id=\"D1\""), 7, "id=\"C\"");
        noDesc.erase(noDesc.find(" desc="), std::strlen(" desc=\"d\""));
        row("faults around a whole device", org(dep(noRights + "/>" + d + "/>" + noDesc + "/>")), -1, "D1{D1[]}",
            "Device:A:rights:-1 Device:C:desc:-402");
    }
    // Department 4 lacks a name, so it and the device inside it go. Only one record is made, for
    // the department and not for its contents.
    row("department left out with its contents",
        org("<Department id=\"4\" type=\"x\">" + d + "/></Department>" + dep(d + "/>", 5)), -402, "D5{D1[]}",
        "Department:4:name:-402");
    // A second department with a taken id is dropped with no record and no fault code; the first
    // one, with its device, stays.
    row("duplicate department ids", org(dep(d + "/>", 4) + "<Department id=\"4\" type=\"y\" name=\"other\"/>"), 0, "D4{D1[]}");
    // Likewise the second channel with num 1 is dropped silently and the first, id "a", stays.
    row("duplicate channel numbers",
        org(dep(d + "><Channel num=\"1\" id=\"a\" camera=\"x\" title=\"A\"/><Channel num=\"1\" id=\"b\" camera=\"x\" title=\"B\"/></Device>")),
        0, "D1{D1[0]}");
    // A Decoder wrapped in Decoders is not read; only one placed directly in a department is.
    row("decoder inside Decoders skipped", org(dep("<Decoders><Decoder id=\"X\" type=\"t\" ip=\"i\" title=\"T\" rights=\"\"/></Decoders>")), 0, "D1{}");
    row("decoder in department", org(dep("<Decoder id=\"X\" type=\"t\" ip=\"i\" title=\"T\" rights=\"\"><Channel num=\"2\"/></Decoder>")), 0, "D1{dec:X}");
    row("decoder without rights", org(dep("<Decoder id=\"X\" type=\"t\" ip=\"i\" title=\"T\"/>")), -1, "D1{}",
        "Decoder:X:rights:-1");
    row("decoder without ip", org(dep("<Decoder id=\"X\" type=\"t\" title=\"T\" rights=\"\"/>")), -402, "D1{}",
        "Decoder:X:ip:-402");
    // A domain's children are not checked: an unknown child does not stop it being kept.
    row("domain", org("<Domain id=\"M\" title=\"t\" desc=\"d\"><Anything/></Domain>"), 0, "dom:M");
    row("domain without desc", org("<Domain id=\"M\" title=\"t\"/>"), -402, "", "Domain:M:desc:-402");
    // An unknown element is skipped with everything inside it, so the Department inside Foo is
    // never read.
    row("unknown elements skipped", org("<Foo><Department id=\"1\"/></Foo>" + dep("<Bar/>")), 0, "D1{}");
    row("names are case-sensitive", org("<department id=\"1\" type=\"x\" name=\"n\"/>"), 0, "");
    // A device directly under Organization sits in the document's own device table, with no D{}
    // around it.
    row("top-level device kept in document", org(d + "/>"), 0, "D1[]");
}

void TestOrgReader::resultCodes()
{
    QFETCH(QByteArray, xml);
    QFETCH(int, code);
    QFETCH(QString, content);
    QFETCH(QString, skipped);
    // A fresh document per row, so records from an earlier row cannot show up in this one.
    CFLOrganization doc;
    QCOMPARE(doc.Parse(xml.constData()), code);
    QCOMPARE(summary(&doc), content);
    // Each record prints as element:id:missing:code. The first arg call fills three strings, the
    // second the int code.
    QStringList left;
    for (const FLSkipped &s : doc.skipped())
        left << QStringLiteral("%1:%2:%3:%4")
                    .arg(QString::fromStdString(s.element), QString::fromStdString(s.id),
                         QString::fromStdString(s.missing))
                    .arg(s.code);
    QCOMPARE(left.join(' '), skipped);
    // These rows stay under the bound, so the count must equal the number of records kept.
    QCOMPARE(doc.skippedCount(), size_t(doc.skipped().size()));
}

// Left-out elements are all counted, but only the first ones are described.
void TestOrgReader::skippedAreBounded()
{
    std::string many;
    // 250 devices with only an id, each left out with -402.
    for (int i = 0; i < 250; ++i)
        many += "<Device id=\"B" + std::to_string(i) + "\"/>";
    CFLOrganization doc;
    QCOMPARE(doc.Parse(org(dep(many + std::string(kDev) + "/>")).c_str()), -402);
    QCOMPARE(doc.skippedCount(), size_t(250));
    // Only MaxSkippedKept records are kept, and they are the earliest ones, so the front is B0.
    // The whole device after them is still read.
    QCOMPARE(doc.skipped().size(), CFLOrganization::MaxSkippedKept);
    QCOMPARE(doc.skipped().front().id, std::string("B0"));
    QCOMPARE(summary(&doc), QString("D1{D1[]}"));
    // A second read of the same document starts its list anew.
    QCOMPARE(doc.Parse(org("").c_str()), 0);
    // The count is reset along with the list.
    QCOMPARE(doc.skippedCount(), size_t(0));
    QVERIFY(doc.skipped().empty());
}

void TestOrgReader::fixtureFile()
{
    // The fixture must be present and non-empty before its contents are checked.
    const QByteArray xml = readFixture("organization.xml");
    QVERIFY(!xml.isEmpty());
    CFLOrganization doc;
    QCOMPARE(doc.Parse(xml.constData()), 0);
    QCOMPARE(doc.grade, 3);
    QCOMPARE(doc.id, 12);
    // The modification attribute is read as one unsigned 64-bit integer.
    QCOMPARE(doc.modifiedTime, Q_UINT64_C(20180314120000));
    CFLDepartment *top = doc.firstDepartment();
    QVERIFY(top);
    QCOMPARE(top->id, 1);
    // Char-array fields are compared up to their terminator by wrapping them in QByteArray.
    QCOMPARE(QByteArray(top->coding), QByteArray("0001"));
    CFLDevice *dev = top->firstDevice();
    QVERIFY(dev);
    QCOMPARE(QByteArray(dev->id), QByteArray("10001"));
    QCOMPARE(dev->port, 6001);
    QCOMPARE(dev->typeId, 0);
    QCOMPARE(dev->alarmInputCount, 2);
    QCOMPARE(dev->alarmOutputCount, 1);
    QCOMPARE(int(dev->alarmouts().size()), 1);
    QCOMPARE(dev->alarmouts().begin()->second->number, 0);
    QCOMPARE(dev->firstChannel()->channelType, 0);
    // The name is kept as the bytes the server sent (GB18030 here).
    QCOMPARE(QByteArray(top->name), QByteArray("\xB1\xB1\xBE\xA9"));
}

void TestOrgReader::rights_data()
{
    QTest::addColumn<QByteArray>("rights");
    QTest::addColumn<int>("has");
    // Position k-1 of the string is r.key(k).
    QTest::addColumn<QString>("flags");   // keys 1..10 as 0/1
    QTest::addColumn<QString>("live");    // channel numbers (from 1) granted for 9001
    QTest::addColumn<QString>("playback"); // for 9002

    // Empty text, or only separators, gives no rights, and parseRights returns false.
    QTest::newRow("empty") << QByteArray("") << 0 << "0000000000" << "" << "";
    QTest::newRow("only separators") << QByteArray("$$$") << 0 << "0000000000" << "" << "";
    QTest::newRow("example") << QByteArray("9001:1,2$9002:2$9004") << 1 << "1011000000" << "1,2" << "2";
    // granted() prints slots in table order, so "64,1" and "1,64" both give "1,64".
    QTest::newRow("64 then 1") << QByteArray("9001:64,1") << 1 << "1000000000" << "1,64" << "";
    QTest::newRow("1 then 64") << QByteArray("9001:1,64") << 1 << "1000000000" << "1,64" << "";
    // Channel numbers 1 to 64 have slots. 65, 0 and negatives grant nothing, but the code before
    // the colon still sets its flag.
    QTest::newRow("65 grants none") << QByteArray("9001:65") << 1 << "1000000000" << "" << "";
    QTest::newRow("0 and negatives") << QByteArray("9001:0,-1") << 1 << "1000000000" << "" << "";
    // Only 9001 and 9002 have channel tables; a list after another code sets just that code's
    // flag.
    QTest::newRow("9005 list ignored") << QByteArray("9005:1,2") << 1 << "0000100000" << "" << "";
    QTest::newRow("all codes") << QByteArray("9001$9002$9003$9004$9005$9006$9007$9008$9009$9010") << 1 << "1111111111" << "" << "";
    // An unrecognised code still makes hasRights 1, though no flag is set.
    QTest::newRow("unknown code") << QByteArray("1234:1") << 1 << "0000000000" << "" << "";
    QTest::newRow("empty pieces skipped") << QByteArray("$9002:3$$") << 1 << "0001000000" << "" << "3";
    // A number longer than four characters names no channel: none of its pieces is granted.
    QTest::newRow("five-char number grants nothing") << QByteArray("9001:00012,3") << 1 << "1000000000" << "3" << "";
    QTest::newRow("six-char number grants nothing") << QByteArray("9001:123456,7") << 1 << "1000000000" << "7" << "";
    // Spaces before a number are accepted.
    QTest::newRow("spaces in numbers") << QByteArray("9001: 5, 6") << 1 << "1000000000" << "5,6" << "";
    // A 19-character code is refused along with its list while the next piece still counts; 15
    // characters with leading zeros still read as 9001.
    QTest::newRow("overlong code refused") << QByteArray("0000000000000009001:1$9002:1") << 1 << "0001000000" << "" << "1";
    QTest::newRow("code of 15 chars") << QByteArray("000000000009001:7") << 1 << "1000000000" << "7" << "";
    // 5000 repeats of 1 then 64: repeats mark the same slot, and the list never writes past the
    // 64-slot table.
    QTest::newRow("long list stays in table")
        << QByteArray("9001:" + QByteArray("1,").repeated(5000) + "64") << 1 << "1000000000" << "1,64" << "";
}

// Slot i stands for channel i + 1, so a set first slot prints as "1".
static QString granted(const unsigned char *table)
{
    QStringList out;
    for (int i = 0; i < FLRights::ChannelSlots; ++i)
        if (table[i])
            out << QString::number(i + 1);
    return out.join(',');
}

void TestOrgReader::rights()
{
    QFETCH(QByteArray, rights);
    QFETCH(int, has);
    QFETCH(QString, flags);
    QFETCH(QString, live);
    QFETCH(QString, playback);

    FLRights r;
    // In every row, parseRights returns true exactly when it sets hasRights non-zero.
    QCOMPARE(CFLOrganization::parseRights(rights.constData(), &r), has != 0);
    QCOMPARE(r.hasRights, has);
    // spare stays zero whatever the text holds.
    QCOMPARE(r.spare, 0);
    QString f;
    for (int k = 1; k <= 10; ++k)
        f += r.key(k) ? '1' : '0';
    QCOMPARE(f, flags);
    QCOMPARE(granted(r.ch9001), live);
    QCOMPARE(granted(r.ch9002), playback);
    // Key 5 has no channel table, so channelTable gives null for it.
    QCOMPARE(r.channelTable(5), static_cast<const unsigned char *>(nullptr));

    // The same text through a whole document.
    CFLOrganization doc;
    // The same text inside a device must fill the same 9001 table through Parse. Parse must return
    // 0 for every row, even "" or an unknown code, because only a missing rights attribute is a
    // fault.
    const std::string xml = org(dep("<Device id=\"D\" type=\"t\" model=\"m\" manufacturer=\"0\" ip=\"i\" title=\"T\" desc=\"d\" rights=\""
                                    + std::string(rights.constData()) + "\"/>"));
    QCOMPARE(doc.Parse(xml.c_str()), 0);
    QCOMPARE(granted(doc.firstDepartment()->firstDevice()->rights.ch9001), live);
}

void TestOrgReader::fieldWidths()
{
    // 300-byte values overflow every field, so each field must keep exactly its width minus one
    // bytes plus a terminator.
    const std::string t300(300, 'T');
    const std::string id40(40, 'I');
    // A 21-character address for a decoder, whose address field keeps only the first 15.
    const std::string ip20 = "192.168.100.200:12345";
    const std::string xml = org(dep(
        "<Device id=\"" + id40 + "\" type=\"" + t300 + "\" model=\"" + t300 + "\" manufacturer=\"" + t300
        + "\" ip=\"" + t300 + "\" title=\"" + t300 + "\" desc=\"" + t300 + "\" rights=\"\" user=\"" + t300
        + "\" password=\"" + t300 + "\" coding=\"" + t300 + "\">"
        + "<Channel num=\"1\" id=\"" + id40 + "\" camera=\"" + t300 + "\" title=\"" + t300 + "\"/>"
        + "<Alarm num=\"1\" title=\"" + t300 + "\"/></Device>"
        + "<Decoder id=\"X\" type=\"t\" ip=\"" + ip20 + "\" title=\"T\" rights=\"\"><Channel num=\"1\" title=\"" + t300 + "\"/></Decoder>"));
    CFLOrganization doc;
    QCOMPARE(doc.Parse(xml.c_str()), 0);
    CFLDevice *d = doc.firstDepartment()->firstDevice();
    QVERIFY(d);
    // width is the array size with its terminator, e.g. an id of width 32 keeps 31 of the 40
    // characters.
    auto check = [](const char *field, size_t width) {
        QCOMPARE(std::strlen(field), width - 1);
    };
    check(d->id, 32);
    check(d->type, 32);
    check(d->model, 32);
    check(d->manufacturer, 64);
    check(d->address, 256);
    check(d->title, 256);
    check(d->description, 256);
    check(d->user, 64);
    check(d->password, 64);
    check(d->coding, 32);
    check(d->firstChannel()->id, 32);
    check(d->firstChannel()->camera, 32);
    check(d->firstChannel()->title, 256);
    check(d->firstAlarm()->title, 256);
    // rights="" is accepted and leaves hasRights 0.
    QCOMPARE(doc.firstDepartment()->firstDevice()->rights.hasRights, 0);
    CFLDecoder *dec = doc.firstDepartment()->decoders().begin()->second;
    check(dec->address, 16);
    QCOMPARE(QByteArray(dec->address), QByteArray(ip20.c_str(), 15));
    check(dec->channels().begin()->second->title, 256);
    // A title of 300 bytes keeps its first 255.
    QCOMPARE(QByteArray(d->title), QByteArray(t300.c_str(), 255));
}

// The server's texts are GB18030: a text longer than its field keeps the characters that fit
// whole, so that it reads back without a broken character at its end.
void TestOrgReader::multiByteTextsCutBetweenCharacters_data()
{
    QTest::addColumn<QByteArray>("where");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("kept");
    const QByteArray bei("\xB1\xB1");          // two bytes
    const QByteArray smile("\x94\x39\xFC\x36"); // four bytes
    // 200 two-byte characters make 400 bytes. Byte 255 would split the 128th, so 127 whole ones,
    // 254 bytes, stay.
    QTest::newRow("device title, 2-byte across 255") << QByteArray("device title") << bei.repeated(200) << 254;
    // The leading one-byte 'A' shifts the pairs, so 1 + 127 * 2 = 255 bytes fit exactly.
    QTest::newRow("device title, 2-byte ends at 255") << QByteArray("device title") << "A" + bei.repeated(200) << 255;
    // The user field keeps at most 63 bytes: 31 pairs, 62 bytes, since a 32nd pair would need 64.
    QTest::newRow("device user, 2-byte across 63") << QByteArray("device user") << bei.repeated(40) << 62;
    // 2 + 15 * 4 = 62 bytes; a 16th four-byte character would reach 66, so it goes whole.
    QTest::newRow("device user, 4-byte across 63") << QByteArray("device user") << "AB" + smile.repeated(20) << 62;
    // 1 + 127 * 2 = 255 bytes fill the title, so the trailing four-byte character is dropped
    // whole.
    QTest::newRow("channel title") << QByteArray("channel title") << "A" + bei.repeated(127) + smile << 255;
    QTest::newRow("decoder channel title") << QByteArray("decoder channel title") << bei.repeated(130) << 254;
    // 2 + 126 * 2 = 254; a 127th pair would make 256.
    QTest::newRow("department name") << QByteArray("department name") << "AB" + bei.repeated(130) << 254;
    // 31 pairs are 62 bytes, which fit the 63-byte limit without a cut.
    QTest::newRow("fits whole") << QByteArray("device user") << bei.repeated(31) << 62;
}

void TestOrgReader::multiByteTextsCutBetweenCharacters()
{
    QFETCH(QByteArray, where);
    QFETCH(QByteArray, text);
    QFETCH(int, kept);
    const std::string t(text.constData(), size_t(text.size()));
    // The field under test gets the row's text; every other field gets a short value that fits.
    auto value = [&](const char *name, const char *plain) { return where == name ? t : std::string(plain); };
    const std::string xml = "<Organization grade=\"2\" id=\"7\"><Department id=\"1\" type=\"x\" name=\""
        + value("department name", "Dep") + "\"><Device id=\"D1\" type=\"t\" model=\"m\" manufacturer=\"0\" ip=\"10.0.0.1\" desc=\"d\" "
        + "channel=\"1\" title=\"" + value("device title", "Dev") + "\" rights=\"\" user=\"" + value("device user", "u")
        + "\"><Channel num=\"1\" id=\"C1\" camera=\"c\" title=\"" + value("channel title", "Ch") + "\"/></Device>"
        + "<Decoder id=\"X\" type=\"t\" ip=\"10.0.0.2\" title=\"T\" rights=\"\"><Channel num=\"1\" title=\""
        + value("decoder channel title", "Out") + "\"/></Decoder></Department></Organization>";
    CFLOrganization doc;
    QCOMPARE(doc.Parse(xml.c_str()), 0);
    CFLDevice *d = doc.firstDepartment()->firstDevice();
    QVERIFY(d);
    // Picks the char field named by the row; the last branch is the decoder's first channel title.
    const char *field = where == "device title" ? d->title
                        : where == "device user" ? d->user
                        : where == "channel title" ? d->firstChannel()->title
                        : where == "department name" ? doc.firstDepartment()->name
                                                     : doc.firstDepartment()->decoders().begin()->second->channels().begin()->second->title;
    const QByteArray got(field);
    QCOMPARE(got, text.left(kept));
    // Decoding the kept bytes as GB18030 must find no invalid bytes and no partial character left
    // at the end.
    QTextCodec::ConverterState state;
    QTextCodec::codecForName("GB18030")->toUnicode(got.constData(), got.size(), &state);
    QCOMPARE(state.invalidChars, 0);
    QCOMPARE(state.remainingChars, 0);
}

// A character reference in the server's texts is the character in GB18030, the encoding the
// texts are read in, whatever the document declares.
void TestOrgReader::characterReferences_data()
{
    QTest::addColumn<QByteArray>("declaration");
    QTest::addColumn<QByteArray>("title");
    QTest::newRow("none") << QByteArray() << QByteArray("&#31449;&#x53F0;");
    QTest::newRow("UTF-8") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") << QByteArray("&#31449;&#x53F0;");
    // Here the second character is given as raw bytes rather than a reference; the stored bytes
    // must be the same as in the other rows.
    QTest::newRow("GB18030") << QByteArray("<?xml version=\"1.0\" encoding=\"GB18030\"?>") << QByteArray("&#31449;\xcc\xa8");
}

void TestOrgReader::characterReferences()
{
    QFETCH(QByteArray, declaration);
    QFETCH(QByteArray, title);
    // Expected bytes come from Qt's GB18030 codec, independent of the reader's own conversion.
    const QByteArray platform = QTextCodec::codecForName("GB18030")->fromUnicode(QString::fromUtf8("站台"));
    const std::string t(title.constData(), size_t(title.size()));
    const std::string xml = declaration.toStdString()
        + org(dep("<Device id=\"D1\" type=\"t\" model=\"m\" manufacturer=\"0\" ip=\"10.0.0.1\" desc=\"d\" channel=\"1\" title=\""
                  + t + "\" rights=\"\"><Channel num=\"1\" id=\"C1\" camera=\"c\" title=\"" + t + "&#x20000;\"/></Device>"));
    CFLOrganization doc;
    QCOMPARE(doc.Parse(xml.c_str()), 0);
    CFLDevice *d = doc.firstDepartment()->firstDevice();
    QVERIFY(d);
    QCOMPARE(QByteArray(d->title), platform);
    QCOMPARE(QByteArray(d->firstChannel()->title), platform + "\x95\x32\x82\x36");
}

void TestOrgReader::integersAndNumbers()
{
    // Numbers are read leniently. " +12abc" gives 12 from its sign and digits, "-3" stays
    // negative, an out-of-range port becomes INT_MAX, and a non-numeric typeid gives 0.
    const std::string xml = org(dep(
        "<Device id=\"D\" type=\"t\" model=\"m\" manufacturer=\"0\" ip=\"i\" title=\"T\" desc=\"d\" rights=\"\""
        " channel=\" +12abc\" alert=\"-3\" port=\"99999999999\" typeid=\"x\">"
        "<Channel num=\"1\" id=\"a\" camera=\"x\" title=\"A\" type=\"1\"/>"
        "<Channel num=\"3\" id=\"b\" camera=\"x\" title=\"B\"/>"
        "<Channel num=\"-2147483648\" id=\"m\" camera=\"x\" title=\"M\"/></Device>"));
    CFLOrganization doc;
    QCOMPARE(doc.Parse(xml.c_str()), 0);
    QCOMPARE(doc.grade, 2);
    QCOMPARE(doc.id, 7);
    // The root has no modification attribute, so the time stays 0.
    QCOMPARE(doc.modifiedTime, Q_UINT64_C(0));
    CFLDevice *d = doc.firstDepartment()->firstDevice();
    QCOMPARE(d->channelCount, 12);
    QCOMPARE(d->alarmInputCount, -3);
    QCOMPARE(d->port, INT_MAX);
    QCOMPARE(d->typeId, 0);
    // Channel type comes from the type attribute; the channel without one has no entry checked
    // here.
    QCOMPARE(d->channels().at(0)->channelType, 1);
    QCOMPARE(d->channels().at(2)->number, 2);
    QCOMPARE(d->channels().at(INT_MIN)->number, INT_MIN); // no wrap past the smallest number
}

void TestOrgReader::refusedTexts_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<int>("code");

    // 100000 nested, unclosed departments must give -101.
    QByteArray deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<Department id=\"1\" type=\"x\" name=\"n\">";
    QTest::newRow("100000 levels unclosed") << QByteArray("<Organization>" + deep) << -101;
    QByteArray closed = "<Organization>";
    // 5000 closed levels of an unknown element are also refused, so depth alone is limited, while
    // the 200 levels below still read.
    for (int i = 0; i < 5000; ++i)
        closed += "<a>";
    for (int i = 0; i < 5000; ++i)
        closed += "</a>";
    closed += "</Organization>";
    QTest::newRow("5000 levels closed") << closed << -101;
    QByteArray ok = "<Organization>";
    for (int i = 0; i < 200; ++i)
        ok += "<Department id=\"1\" type=\"x\" name=\"n\">";
    for (int i = 0; i < 200; ++i)
        ok += "</Department>";
    ok += "</Organization>";
    QTest::newRow("200 levels read") << ok << 0;
    // >, < and /> inside quoted attribute values must not end the tag.
    QTest::newRow("quotes hide brackets")
        << QByteArray(org(dep("<Device id=\"D\" type=\"t\" model=\"m\" manufacturer=\"0\" ip=\"i\" title=\"a>b<c\" desc=\"/>\" rights=\"\"/>")).c_str())
        << 0;
    // 50 MB of spaces after a well-formed document give -101, so size is checked on the whole
    // text.
    QTest::newRow("50 MB document")
        << QByteArray(org(dep("")).c_str()) + QByteArray(50 * 1000 * 1000, ' ') << -101;
}

void TestOrgReader::refusedTexts()
{
    QFETCH(QByteArray, xml);
    QFETCH(int, code);
    CFLOrganization doc;
    QCOMPARE(doc.Parse(xml.constData()), code);
    CFLOrganization sized;
    // The overload with an explicit length must return the same code as the one reading to the
    // terminator.
    QCOMPARE(sized.Parse(xml.constData(), size_t(xml.size())), code);
}

void TestOrgReader::walkCursors()
{
    // Channels come in document order 2 then 1, devices Z then B, departments 5 then 3. The walk
    // must still yield keys in ascending order: "3 5 B Z a b".
    const std::string ch = "<Channel num=\"2\" id=\"b\" camera=\"x\" title=\"B\"/><Channel num=\"1\" id=\"a\" camera=\"x\" title=\"A\"/>";
    const std::string xml = org(dep("<Device id=\"Z\" type=\"t\" model=\"m\" manufacturer=\"0\" ip=\"i\" title=\"T\" desc=\"d\" rights=\"\">" + ch + "</Device>"
                                    "<Device id=\"B\" type=\"t\" model=\"m\" manufacturer=\"0\" ip=\"i\" title=\"T\" desc=\"d\" rights=\"\"/>", 5)
                                + dep("", 3));
    CFLOrganization doc;
    QCOMPARE(doc.Parse(xml.c_str()), 0);
    QStringList seen;
    // Each next* call moves a cursor held by its node, started by the matching first* call.
    for (CFLDepartment *d = doc.firstDepartment(); d; d = doc.nextDepartment()) {
        seen << QString::number(d->id);
        for (CFLDevice *v = d->firstDevice(); v; v = d->nextDevice()) {
            seen << v->id;
            for (CFLChannel *c = v->firstChannel(); c; c = v->nextChannel())
                seen << c->id;
        }
    }
    QCOMPARE(seen.join(' '), QStringLiteral("3 5 B Z a b"));
    // Once the walk has ended, nextDepartment keeps returning null.
    QCOMPARE(doc.nextDepartment(), static_cast<CFLDepartment *>(nullptr));
    // On a node fresh from its constructor, the cursors give null even with no first* call before
    // them.
    CFLDevice lone;
    QCOMPARE(lone.firstChannel(), static_cast<CFLChannel *>(nullptr));
    QCOMPARE(lone.nextAlarm(), static_cast<CFLAlarm *>(nullptr));
}

void TestOrgReader::addRefusesTakenKeys()
{
    CFLOrganization root;
    auto *a = new CFLDepartment;
    auto *b = new CFLDepartment;
    // Success is 0, and the added node gets the root as parent.
    QCOMPARE(root.addDepartment(1, a), 0);
    QCOMPARE(a->parent(), static_cast<CFLXmlNode *>(&root));
    // A taken key gives -1 and b gets no parent, so it is deleted here by the test.
    QCOMPARE(root.addDepartment(1, b), -1);
    QCOMPARE(b->parent(), static_cast<CFLXmlNode *>(nullptr));
    delete b;
    // A null node is refused with -1.
    QCOMPARE(root.addDepartment(2, nullptr), -1);
    auto *dev = new CFLDevice;
    QCOMPARE(root.addDevice("x", dev), 0);
    auto *ch = new CFLChannel;
    QCOMPARE(dev->addChannel(0, ch), 0);
    // Adding the same pointer again under its key is refused.
    QCOMPARE(dev->addChannel(0, ch), -1);
    root.clear();
    QVERIFY(root.departments().empty());
    QVERIFY(root.devices().empty());
}

// Inputs kept from fuzzing and hand-made hostile documents: every one gives one of the
// reader's codes and leaves a document that can be walked.
void TestOrgReader::hostileFixtures()
{
    QDir dir(clienttest::testData("/devmodel/fuzz"));
    const QStringList files = dir.entryList(QDir::Files);
    // At least five files must be found, so an empty or misplaced directory fails rather than
    // passing with nothing read.
    QVERIFY(files.size() >= 5);
    for (const QString &name : files) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        CFLOrganization doc;
        const int rc = doc.Parse(bytes.constData(), size_t(bytes.size()));
        // Any other code fails, naming the file.
        QVERIFY2(rc == 0 || rc == -1 || rc == -101 || rc == -402, qPrintable(name));
        // The result is not compared: the walk through every table is itself the check.
        summary(&doc);
    }
}

// The reader's nodes live in their document's storage, nodes made by hand on the heap; one
// document may hold both, be cleared and read again.
void TestOrgReader::nodesFromReaderAndHeap()
{
    const std::string ch = "<Channel num=\"1\" id=\"a\" camera=\"x\" title=\"A\"/><Channel num=\"1\" id=\"dup\" camera=\"x\" title=\"D\"/>";
    const std::string xml = org(dep("<Device id=\"Z\" type=\"t\" model=\"m\" manufacturer=\"0\" ip=\"i\" title=\"T\" desc=\"d\" rights=\"\">" + ch + "</Device>", 5));
    CFLOrganization doc;
    QCOMPARE(doc.Parse(xml.c_str()), 0);
    // Department 5 here was made by the reader.
    CFLDepartment *five = doc.departments().at(5);
    auto *byHand = new CFLDevice;
    // The device's id field is filled by hand; "H" fits its width.
    std::strcpy(byHand->id, "H");
    auto *chan = new CFLChannel;
    QCOMPARE(byHand->addChannel(0, chan), 0);
    // A hand-made device is added beside the reader's device Z in the same department.
    QCOMPARE(five->addDevice("H", byHand), 0);
    QCOMPARE(five->devices().size(), size_t(2));
    QCOMPARE(QByteArray(five->devices().at("Z")->channels().at(0)->id), QByteArray("a")); // the duplicate was dropped

    // After clear the department cursor gives null, and the same text reads back into one
    // department.
    doc.clear();
    QVERIFY(doc.departments().empty());
    QCOMPARE(doc.firstDepartment(), static_cast<CFLDepartment *>(nullptr));
    QCOMPARE(doc.Parse(xml.c_str()), 0);
    QCOMPARE(doc.departments().size(), size_t(1));

    CFLDepartment alone; // a node with no children has empty tables
    QVERIFY(alone.devices().empty() && alone.decoders().empty() && alone.domains().empty());
    QCOMPARE(alone.firstDevice(), static_cast<CFLDevice *>(nullptr));
    // A channel that was never added to any node can be made and deleted on its own.
    delete new CFLChannel; // made and deleted outside any reader
}

// Runs the slots without creating an application object.
QTEST_APPLESS_MAIN(TestOrgReader)
#include "tst_orgreader.moc"
