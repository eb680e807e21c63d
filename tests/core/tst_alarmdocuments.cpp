// The alarm scheme, AlarmGlobal, AlarmEnable and cruise documents: printed forms, the bounded
// print, files, reader codes with what a failed read leaves, and each document's own rules.
#include <QtTest>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include "helper_common.h"
#include "xmlalarmdocuments.h"
#include "xmlalarmscheme.h"
#include "xmlcruiseconfig.h"

namespace {

// Prints into a 1 MiB buffer filled with 0xff rather than zeros, so the copied text ends only at a
// NUL that Serialize wrote. A nonzero result gives the text "<failed>", which then shows up in a
// failed comparison.
template <typename Doc>
QByteArray printDoc(Doc &doc)
{
    QByteArray buffer(1 << 20, '\xff');
    int needed = 0;
    // needed is not looked at here; serializeBounded checks it.
    if (doc.Serialize(buffer.data(), buffer.size(), &needed) != 0)
        return QByteArray("<failed>");
    return QByteArray(buffer.constData());
}

// One document of any of the four kinds behind the same calls.
struct AnyDoc
{
    // Each function passes straight through to the wrapped document's method of the same role and
    // returns its code unchanged, so one test body covers every kind.
    std::function<int(const char *)> parse;
    std::function<int(char *, int, int *)> serialize;
    std::function<int(const char *)> loadFile;
    std::function<int(const char *)> saveFile;
    std::function<void()> change;      // a change through a plain look-up
    std::function<void()> addRecord;   // a change that releases the print
    // Keeps the document alive along with the copies of its shared pointer held by the lambdas, so
    // it lasts as long as any copy of this AnyDoc.
    std::shared_ptr<void> owner;

    // Same as printDoc, but through the type-erased serialize.
    QByteArray print()
    {
        QByteArray buffer(1 << 20, '\xff');
        int needed = 0;
        return serialize(buffer.data(), buffer.size(), &needed) == 0 ? QByteArray(buffer.constData())
                                                                     : QByteArray("<failed>");
    }
};

// Every lambda captures the shared pointer by value, so all six functions act on one and the same
// document.
template <typename Doc>
AnyDoc wrap(std::shared_ptr<Doc> doc, std::function<void(Doc &)> change, std::function<void(Doc &)> add)
{
    AnyDoc a;
    a.parse = [doc](const char *t) { return doc->Parse(t); };
    a.serialize = [doc](char *b, int s, int *n) { return doc->Serialize(b, s, n); };
    a.loadFile = [doc](const char *p) { return doc->LoadFile(p); };
    a.saveFile = [doc](const char *p) { return doc->SaveFile(p); };
    a.change = [doc, change] { change(*doc); };
    a.addRecord = [doc, add] { add(*doc); };
    a.owner = doc;
    return a;
}

// Any kind that is not listed falls through to the cruise document, a misspelt kind included.
// kinds_data lists only scheme, global, enable and cruise, so the link document is reached only
// when a fuzz file name starts with link.
AnyDoc makeDoc(const QString &kind)
{
    // The scheme change edits period 1's end hour in place. Its add calls AddScheme, which
    // serializeBounded expects to drop a cached print.
    if (kind == QLatin1String("scheme"))
        return wrap<XMLAlarmSchemeParser>(
            std::make_shared<XMLAlarmSchemeParser>(), [](XMLAlarmSchemeParser &d) { d.GetPeriod(1)->endHour = 23; },
            [](XMLAlarmSchemeParser &d) { d.AddScheme("added"); });
    // For this document the record-adding role is a Copy from another document holding a VideoStay
    // of 4321, not an added record. serializeBounded expects it to drop the cache too.
    if (kind == QLatin1String("global"))
        return wrap<XMLAlarmGlobal>(
            std::make_shared<XMLAlarmGlobal>(), [](XMLAlarmGlobal &d) { d.notices()->Find(1)->SetView(1); },
            [](XMLAlarmGlobal &d) {
                XMLAlarmGlobal other;
                other.other()->SetVideoStay(4321);
                d.Copy(&other);
            });
    if (kind == QLatin1String("enable"))
        return wrap<XMLAlarmEnable>(
            std::make_shared<XMLAlarmEnable>(),
            [](XMLAlarmEnable &d) { d.FindDevice("D1001")->GetChannel(9)->SetMotion(1); },
            [](XMLAlarmEnable &d) { d.AddDevice("added"); });
    if (kind == QLatin1String("link"))
        return wrap<XMLAlarmLink>(
            std::make_shared<XMLAlarmLink>(), [](XMLAlarmLink &d) { d.FindDevice("D1001")->AddItem(8); },
            [](XMLAlarmLink &d) { d.AddDevice("added"); });
    return wrap<XMLCruiseConfig>(
        std::make_shared<XMLCruiseConfig>(), [](XMLCruiseConfig &d) { d.FindCruise(0)->AddPrePoint(3, 6); },
        [](XMLCruiseConfig &d) { d.AddCruise(7, "added"); });
}

// Uses kind.printed.xml when the data folder has one, for documents whose print differs from their
// source. Otherwise the source file itself is the expected print.
QByteArray printedFixture(const QString &kind)
{
    return QFile::exists(clienttest::testData("/alarmdocs/") + kind + QStringLiteral(".printed.xml"))
               ? fixture("/alarmdocs/", kind + QStringLiteral(".printed.xml"))
               : fixture("/alarmdocs/", kind + QStringLiteral(".xml"));
}

// Every print starts with this declaration: fuzzFindings checks for it, and the blank documents'
// expected prints begin with it.
const char kAlarmDecl[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// Shows both periods as begin hour:minute-end hour:minute/scheme id, without padding: a period
// with every field 1 gives 1:1-1:1/1, where the document would print 01:01.
QString periods(XMLAlarmSchemeParser &d)
{
    QStringList out;
    for (int i = 0; i < 2; ++i) {
        const AlarmPeriodItem *p = d.GetPeriod(i);
        out << QStringLiteral("%1:%2-%3:%4/%5").arg(p->beginHour).arg(p->beginMinute).arg(p->endHour).arg(p->endMinute).arg(p->schemeId);
    }
    return out.join(QLatin1Char(' '));
}

// Shows c and the id creator, then id=name pairs in the order FirstScheme and NextScheme walk
// them. An empty list still leaves the trailing space, as in "c5 ".
QString schemes(XMLAlarmSchemeParser &d)
{
    QStringList out;
    for (AlarmSchemeItem *s = d.FirstScheme(); s; s = d.NextScheme())
        out << QStringLiteral("%1=%2").arg(s->GetId()).arg(QString::fromUtf8(s->GetName()));
    return QStringLiteral("c%1 ").arg(d.GetIdCreator()) + out.join(QLatin1Char(','));
}

// Each listed code shows as code:sound view file, so 3:11sound/motion.wav is code 3 with sound 1,
// view 1 and that file. Then come O with the seven Other numbers, the shell and the command line,
// and then P for each of the two periods.
QString global(XMLAlarmGlobal &d)
{
    QStringList out;
    for (uint8_t code : {3, 1, 7, 2, 4, 19}) {
        const AlarmNoticeItem *n = d.notices()->Find(code);
        out << QStringLiteral("%1:%2%3%4").arg(code).arg(n->GetSound()).arg(n->GetView()).arg(QString::fromLatin1(n->GetFile()));
    }
    const AlarmOtherSettings *o = d.other();
    out << QStringLiteral("O%1,%2,%3,%4,%5,%6,%7,%8,%9")
               .arg(o->GetVideoStay()).arg(o->GetAlarmStay()).arg(o->GetPlaySoundLoop()).arg(o->GetAutoSelWnd())
               .arg(o->GetChangeWndNum()).arg(o->GetCoverPrevious()).arg(o->GetShellEnable())
               .arg(QString::fromLatin1(o->GetShell()), QString::fromLatin1(o->GetCmdLine()));
    for (int i = 0; i < 2; ++i) {
        const AlarmPeriodItem *p = d.period(i);
        out << QStringLiteral("P%1:%2-%3:%4#%5").arg(p->beginHour).arg(p->beginMinute).arg(p->endHour).arg(p->endMinute).arg(p->schemeId);
    }
    return out.join(QLatin1Char(' '));
}

// Shows T and the six type enables, then for each device id/h harddisk/eight outside flags/eight
// exTime flags. Each channel with a nonzero field follows as c index[motion lost cover anylize,
// then the four times]. c0[1000 0,255,255,255] is index 0 with motion armed, motion time 0 and the
// other three times 255.
QString enable(XMLAlarmEnable &d)
{
    QStringList out;
    QString types = QStringLiteral("T");
    for (uint8_t code : {3, 1, 7, 2, 4, 19})
        types += QString::number(d.GetTypeEnable(code));
    out << types;
    for (const auto &entry : d.devices()) {
        DeviceAlarmEnable *r = entry.second.get();
        QString s = QString::fromStdString(entry.first) + QStringLiteral("/h%1/").arg(r->GetHarddisk());
        for (int i = 0; i < 8; ++i)
            s += QString::number(r->GetOutside(uint8_t(i)));
        s += QLatin1Char('/');
        for (int i = 0; i < 8; ++i)
            s += QString::number(r->GetExTime(uint8_t(i)));
        // The human fields are not shown, so a channel armed only for human detection does not
        // appear here.
        for (int k = 0; k < 256; ++k) {
            const ChannelAlarmEnable *c = r->GetChannel(uint8_t(k));
            if (c->motion || c->lost || c->cover || c->anylize || c->motionTime || c->lostTime || c->coverTime || c->alizeTime)
                s += QStringLiteral(" c%1[%2%3%4%5 %6,%7,%8,%9]").arg(k).arg(c->motion).arg(c->lost).arg(c->cover)
                         .arg(c->anylize).arg(c->motionTime).arg(c->lostTime).arg(c->coverTime).arg(c->alizeTime);
        }
        out << s;
    }
    return out.join(QLatin1Char(' '));
}

// Shows id'name'c counter for each cruise, then (id,code,stay) for each of its pre-points; cruises
// are joined with "; ".
QString cruises(XMLCruiseConfig &d)
{
    QStringList out;
    for (CruiseItem *c = d.FirstCruise(); c; c = d.NextCruise()) {
        QString s = QStringLiteral("%1'%2'c%3").arg(c->GetId()).arg(QString::fromLatin1(c->GetName())).arg(c->GetPointId());
        for (CruisePrePoint *p = c->FirstPrePoint(); p; p = c->NextPrePoint())
            s += QStringLiteral(" (%1,%2,%3)").arg(p->GetId()).arg(p->GetCode()).arg(p->GetStay());
        out << s;
    }
    return out.join(QStringLiteral("; "));
}

} // namespace

// Read tests load known values into a document first, so each expected state shows what a failing
// parse overwrote and what it kept.
class TestAlarmDocuments : public QObject
{
    Q_OBJECT
private slots:
    void kinds_data();
    void goldenRoundTrip_data() { kinds_data(); }
    void goldenRoundTrip();
    void serializeBounded_data() { kinds_data(); }
    void serializeBounded();
    void files_data() { kinds_data(); }
    void files();
    void malformedLeavesDocument_data();
    void malformedLeavesDocument();
    void fuzzFindings_data();
    void fuzzFindings();

    void schemeRead_data();
    void schemeRead();
    void schemeRecords();

    void globalRead_data();
    void globalRead();
    void globalNewAndTable();
    void globalKeepsWhatItDoesNotTake();

    void enableRead_data();
    void enableRead();
    void enableWrite();
    void enableKeepsWhatItDoesNotTake();
    void enableFlagRowsAsRead_data();
    void enableFlagRowsAsRead();
    void enableRepeatedDeviceGoesBackAsHeld_data();
    void enableRepeatedDeviceGoesBackAsHeld();
    void enableRecords();

    void cruiseRead_data();
    void cruiseRead();
    void cruiseWrite();
    void newPrePointTakesAFreeId_data();
    void newPrePointTakesAFreeId();
    void cruiseWalks();
};

// Shared by the three kind-parametrised tests; each row is named after its kind.
void TestAlarmDocuments::kinds_data()
{
    QTest::addColumn<QString>("kind");
    for (const char *k : {"scheme", "global", "enable", "cruise"})
        QTest::newRow(k) << QString::fromLatin1(k);
}

// The source fixture must print to the golden text byte for byte, and that print must parse again
// with result 0.
void TestAlarmDocuments::goldenRoundTrip()
{
    QFETCH(QString, kind);
    AnyDoc doc = makeDoc(kind);
    QCOMPARE(doc.parse(fixture("/alarmdocs/", kind + QStringLiteral(".xml")).constData()), 0);
    const QByteArray printed = doc.print();
    QCOMPARE(printed, printedFixture(kind));
    // The printed form reads back to itself.
    AnyDoc again = makeDoc(kind);
    QCOMPARE(again.parse(printed.constData()), 0);
    if (kind != QLatin1String("cruise")) // the cruise counter moves on with each pre-point read
        QCOMPARE(again.print(), printed);
}

void TestAlarmDocuments::serializeBounded()
{
    QFETCH(QString, kind);
    AnyDoc doc = makeDoc(kind);
    QCOMPARE(doc.parse(fixture("/alarmdocs/", kind + QStringLiteral(".xml")).constData()), 0);
    const QByteArray text = doc.print();
    const int t = text.size();

    // needed starts at -7, so the test can tell that a null buffer leaves it untouched.
    int needed = -7;
    QCOMPARE(doc.serialize(nullptr, 1 << 16, &needed), -101);
    QCOMPARE(needed, -7);

    // The call needs two bytes more than the text. For a 100-byte print, a 101-byte buffer gets
    // -102 with needed set to 102, and all 101 bytes stay 0x55.
    QByteArray buffer(t + 1, '\x55');
    QCOMPARE(doc.serialize(buffer.data(), buffer.size(), &needed), -102);
    QCOMPARE(needed, t + 2);
    QCOMPARE(buffer, QByteArray(t + 1, '\x55'));

    // The cached print survives a change through a look-up and is handed out unchanged.
    doc.change();
    // With exactly t+2 bytes the call succeeds and leaves needed alone. The buffer holds the
    // cached text from before change(), its NUL and one untouched 0x55.
    buffer = QByteArray(t + 2, '\x55');
    needed = -7;
    QCOMPARE(doc.serialize(buffer.data(), buffer.size(), &needed), 0);
    QCOMPARE(needed, -7);
    QCOMPARE(buffer, text + '\0' + '\x55');
    // The cached print is handed out once: the next print is made afresh and shows the change.
    QVERIFY(doc.print() != text);

    // An operation that adds a record releases a cached print.
    const QByteArray before = doc.print();
    // A too-small call caches the print again, this time of the changed document, so addRecord has
    // a cached print to release.
    QCOMPARE(doc.serialize(buffer.data(), 4, &needed), -102);
    doc.addRecord();
    // If the cache had outlived addRecord, this print would still equal before.
    QVERIFY(doc.print() != before);
}

void TestAlarmDocuments::files()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("doc.xml")));
    AnyDoc doc = makeDoc(kind);
    QCOMPARE(doc.parse(fixture("/alarmdocs/", kind + QStringLiteral(".xml")).constData()), 0);
    const QByteArray text = doc.print();
    // SaveFile gives -101 for a null path, -102 for a path in a missing folder and 0 for a good
    // path. The saved file then holds exactly the print, without its NUL.
    QCOMPARE(doc.saveFile(nullptr), -101);
    QCOMPARE(doc.saveFile(QFile::encodeName(dir.filePath(QStringLiteral("no/such/dir/x.xml"))).constData()), -102);
    QCOMPARE(doc.saveFile(path.constData()), 0);
    QFile saved(QFile::decodeName(path));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), text);

    // Loaded from the fixture first, so the failed loads below can be shown to change nothing.
    AnyDoc loaded = makeDoc(kind);
    QCOMPARE(loaded.parse(fixture("/alarmdocs/", kind + QStringLiteral(".xml")).constData()), 0);
    const QByteArray kept = loaded.print();
    // A null path gives -101. A missing file, a folder, malformed text and an empty file each give
    // -102, and the print compared against kept shows none of them changed the document.
    QCOMPARE(loaded.loadFile(nullptr), -101);
    QCOMPARE(loaded.loadFile(QFile::encodeName(dir.filePath(QStringLiteral("missing.xml"))).constData()), -102);
    QCOMPARE(loaded.loadFile(QFile::encodeName(dir.path()).constData()), -102);
    QCOMPARE(loaded.loadFile(clienttest::testData("/alarmdocs/malformed.xml").toLocal8Bit().constData()), -102);
    QFile empty(dir.filePath(QStringLiteral("empty.xml")));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    QCOMPARE(loaded.loadFile(QFile::encodeName(empty.fileName()).constData()), -102);
    QCOMPARE(loaded.print(), kept);
    // Reading the saved file gives the same print, except for cruise, whose counter moves on as
    // the pre-points are read.
    QCOMPARE(loaded.loadFile(path.constData()), 0);
    if (kind != QLatin1String("cruise"))
        QCOMPARE(loaded.print(), text);
}

// Each bad text is tried against every kind, so a root element that belongs to another document
// does not matter. The deep row is 600000 x's with each xxx replaced by <a>, giving 200000
// unclosed nested elements after the root.
void TestAlarmDocuments::malformedLeavesDocument_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("null");
    for (const char *k : {"scheme", "global", "enable", "cruise"}) {
        const QString kind = QString::fromLatin1(k);
        QTest::addRow("%s null", k) << kind << QByteArray() << true;
        QTest::addRow("%s empty", k) << kind << QByteArray("") << false;
        QTest::addRow("%s blanks", k) << kind << QByteArray("  \n ") << false;
        QTest::addRow("%s cut", k) << kind << QByteArray("<AlarmEnable><ByType>") << false;
        QTest::addRow("%s bad tag", k) << kind << QByteArray("<CruiseConfig><Cruise id=\"1\"</CruiseConfig>") << false;
        QTest::addRow("%s deep", k) << kind << QByteArray("<AlarmScheme>" + QByteArray(200000 * 3, 'x').replace("xxx", "<a>"))
                                    << false;
    }
}

// A null pointer and every malformed text give -101 and leave the earlier parse, as printed, as it
// was.
void TestAlarmDocuments::malformedLeavesDocument()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, text);
    QFETCH(bool, null);
    AnyDoc doc = makeDoc(kind);
    QCOMPARE(doc.parse(fixture("/alarmdocs/", kind + QStringLiteral(".xml")).constData()), 0);
    const QByteArray before = doc.print();
    QCOMPARE(doc.parse(null ? nullptr : text.constData()), -101);
    QCOMPARE(doc.print(), before);
}

// Inputs the fuzz targets once failed on; the kind is the file name's first word.
void TestAlarmDocuments::fuzzFindings_data()
{
    // One row per file in alarmdocs/fuzz. The kind is the text before the first '-', so a file
    // named enable-42.xml is read as an enable document.
    QTest::addColumn<QString>("file");
    const QDir dir(clienttest::testData("/alarmdocs/fuzz"));
    for (const QString &name : dir.entryList(QDir::Files))
        QTest::newRow(qPrintable(name)) << name;
}

void TestAlarmDocuments::fuzzFindings()
{
    QFETCH(QString, file);
    const QString kind = file.section(QLatin1Char('-'), 0, 0);
    AnyDoc doc = makeDoc(kind);
    // The parse result is not checked: a finding may be refused or taken in part, and only the
    // print afterwards must be whole.
    doc.parse(fixture("/alarmdocs/", QStringLiteral("fuzz/") + file).constData());
    // Whatever was read prints to text that reads back whole, and to the same text again.
    const QByteArray printed = doc.print();
    QVERIFY(printed.startsWith(kAlarmDecl));
    AnyDoc again = makeDoc(kind);
    QCOMPARE(again.parse(printed.constData()), 0);
    if (kind != QLatin1String("cruise"))
        QCOMPARE(again.print(), printed);
}

// ---- AlarmScheme -------------------------------------------------------------------------

void TestAlarmDocuments::schemeRead_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("periods");
    QTest::addColumn<QString>("schemes");

    // kept is the preloaded all-ones periods, so a row that expects it shows that period
    // untouched. Every row also expects no schemes after c5, so the five old schemes are gone even
    // when the root is missing, while the creator stays 5 unless one is read.
    const QString kept = QStringLiteral("1:1-1:1/1 1:1-1:1/1");
    QTest::newRow("no root") << QByteArray("<Other/>") << -201 << kept << "c5 ";
    QTest::newRow("no begintime") << QByteArray("<AlarmScheme><AlarmPeriod><Period endtime=\"1:2\" schemeId=\"3\"/>")
                                         + "</AlarmPeriod></AlarmScheme>" << -302 << kept << "c5 ";
    QTest::newRow("no endtime") << QByteArray("<AlarmScheme><AlarmPeriod><Period begintime=\"1:2\" schemeId=\"3\"/>")
                                       + "</AlarmPeriod></AlarmScheme>" << -302 << kept << "c5 ";
    // The first period is taken before the second fails with -301, so elements before a failing
    // one stay read.
    QTest::newRow("no schemeId, second period")
        << QByteArray("<AlarmScheme><AlarmPeriod><Period begintime=\"2:3\" endtime=\"4:5\" schemeId=\"6\"/>"
                      "<Period begintime=\"1:2\" endtime=\"1:2\"/></AlarmPeriod></AlarmScheme>")
        << -301 << "2:3-4:5/6 1:1-1:1/1" << "c5 ";
    QTest::newRow("no idCreator") << QByteArray("<AlarmScheme><Schemes><Scheme id=\"1\" name=\"a\"/></Schemes></AlarmScheme>")
                                  << -301 << kept << "c5 ";
    // The first scheme, id 1, and the creator 9 are read before the scheme without an id fails
    // with -301.
    QTest::newRow("scheme without id")
        << QByteArray("<AlarmScheme><Schemes idCreator=\"9\"><Scheme id=\"1\" name=\"a\"/><Scheme name=\"b\"/>"
                      "</Schemes></AlarmScheme>")
        << -301 << kept << "c9 1=a";
    QTest::newRow("scheme without name")
        << QByteArray("<AlarmScheme><Schemes idCreator=\"9\"><Scheme id=\"1\"/></Schemes></AlarmScheme>") << -302 << kept
        << "c9 ";
    // With neither holder the parse succeeds; only the scheme list is emptied.
    QTest::newRow("no holders") << QByteArray("<AlarmScheme/>") << 0 << kept << "c5 ";
    // 7:05 reads as 7:5 and ":30" as hour 0, minute 30. 123:00 and 0830 are not taken, so the
    // second period keeps 1:1-1:1 but still takes schemeId 2. The third period is ignored.
    QTest::newRow("times")
        << QByteArray("<AlarmScheme><AlarmPeriod><Period begintime=\"7:05\" endtime=\":30\" schemeId=\"1\"/>"
                      "<Period begintime=\"123:00\" endtime=\"0830\" schemeId=\"2\"/>"
                      "<Period begintime=\"9:9\" endtime=\"9:9\" schemeId=\"9\"/></AlarmPeriod></AlarmScheme>")
        << 0 << "7:5-0:30/1 1:1-1:1/2" << "c5 ";
    // " +10x" reads as 10. The repeated id 3 keeps the later name, and 4294967295 reads as -1,
    // which lists before 3.
    QTest::newRow("duplicate ids, unsigned numbers")
        << QByteArray("<AlarmScheme><Schemes idCreator=\" +10x\"><Scheme id=\"3\" name=\"first\"/>"
                      "<Scheme id=\"3\" name=\"second\"/><Scheme id=\"4294967295\" name=\"minus one\"/></Schemes></AlarmScheme>")
        << 0 << kept << "c10 -1=minus one,3=second";
}

// The five schemes named old get ids 1 to 5 and leave the creator at 5, a base each row is checked
// against.
void TestAlarmDocuments::schemeRead()
{
    QFETCH(QByteArray, text);
    QFETCH(int, result);
    QFETCH(QString, periods);
    QFETCH(QString, schemes);
    XMLAlarmSchemeParser doc;
    for (int i = 0; i < 2; ++i)
        *doc.GetPeriod(i) = AlarmPeriodItem{1, 1, 1, 1, 1};
    for (int i = 0; i < 5; ++i)
        doc.AddScheme("old");
    QCOMPARE(doc.Parse(text.constData()), result);
    QCOMPARE(::periods(doc), periods);
    QCOMPARE(::schemes(doc), schemes);
}

void TestAlarmDocuments::schemeRecords()
{
    XMLAlarmSchemeParser doc;
    // A fresh document prints two zero periods and an empty Schemes holder with creator 0.
    QCOMPARE(printDoc(doc), QByteArray(kAlarmDecl) + "<AlarmScheme>\n    <AlarmPeriod>\n"
                                              "        <Period begintime=\"00:00\" endtime=\"00:00\" schemeId=\"0\"/>\n"
                                              "        <Period begintime=\"00:00\" endtime=\"00:00\" schemeId=\"0\"/>\n"
                                              "    </AlarmPeriod>\n    <Schemes idCreator=\"0\"/>\n</AlarmScheme>\n");
    // Only period indices 0 and 1 exist. A null name adds nothing, and NextScheme without a walk
    // begun gives null.
    QVERIFY(!doc.GetPeriod(2));
    QVERIFY(!doc.GetPeriod(-1));
    QVERIFY(!doc.AddScheme(nullptr));
    QVERIFY(!doc.NextScheme());
    // New ids count up from creator 0 as 1, 2 and 3; removing an id that is not held gives -1.
    QCOMPARE(doc.AddScheme("a")->GetId(), 1);
    QCOMPARE(doc.AddScheme("b")->GetId(), 2);
    QCOMPARE(doc.AddScheme("c")->GetId(), 3);
    QCOMPARE(doc.RemoveScheme(9), -1);

    // A cursor on a removed scheme goes to the end; the walk begins again with FirstScheme.
    QCOMPARE(doc.FirstScheme()->GetId(), 1);
    QCOMPARE(doc.NextScheme()->GetId(), 2);
    QCOMPARE(doc.RemoveScheme(2), 0);
    QVERIFY(!doc.NextScheme());
    QCOMPARE(doc.FirstScheme()->GetId(), 1);
    // Clear empties the schemes and ends any walk, but keeps the creator at 3.
    doc.Clear();
    QVERIFY(!doc.NextScheme());
    QCOMPARE(doc.GetIdCreator(), 3);

    QCOMPARE(doc.Parse(fixture("/alarmdocs/", QStringLiteral("scheme.xml")).constData()), 0);
    QCOMPARE(doc.AddScheme("next")->GetId(), 5);
    // With creator 10 and no schemes, the next id is 11.
    QCOMPARE(doc.Parse("<AlarmScheme><Schemes idCreator=\"10\"/></AlarmScheme>"), 0);
    QCOMPARE(doc.AddScheme("next")->GetId(), 11);
    // An idCreator that lags behind the schemes' ids: the new scheme takes the next free id and
    // leaves the ones in use alone.
    QCOMPARE(doc.Parse("<AlarmScheme><Schemes idCreator=\"1\"><Scheme id=\"2\" name=\"two\"/>"
                       "<Scheme id=\"3\" name=\"three\"/><Scheme id=\"5\" name=\"five\"/></Schemes></AlarmScheme>"),
             0);
    // Creator 1 with 2 and 3 held gives 4, and the creator becomes 4. The next add skips the held
    // 5 and gives 6, leaving the creator at 6.
    QCOMPARE(doc.AddScheme("added")->GetId(), 4);
    QCOMPARE(doc.AddScheme("more")->GetId(), 6);
    QCOMPARE(QByteArray(doc.FindScheme(2)->GetName()), QByteArray("two"));
    QCOMPARE(QByteArray(doc.FindScheme(3)->GetName()), QByteArray("three"));
    QCOMPARE(QByteArray(doc.FindScheme(5)->GetName()), QByteArray("five"));
    QCOMPARE(doc.GetIdCreator(), 6);

    XMLAlarmSchemeParser source;
    QCOMPARE(source.Parse(fixture("/alarmdocs/", QStringLiteral("scheme.xml")).constData()), 0);
    // Copy from null gives -1. Clone copies deeply: removing scheme 3 from the source afterwards
    // leaves the clone printing scheme.xml exactly, so that fixture is its own print.
    QCOMPARE(doc.Copy(nullptr), -1);
    std::unique_ptr<XMLAlarmSchemeParser> clone(XMLAlarmSchemeParser::Clone(&source));
    QVERIFY(clone);
    source.RemoveScheme(3);
    QCOMPARE(printDoc(*clone), fixture("/alarmdocs/", QStringLiteral("scheme.xml")));
    QVERIFY(!XMLAlarmSchemeParser::Clone(nullptr));
}

// ---- AlarmGlobal -------------------------------------------------------------------------

void TestAlarmDocuments::globalRead_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("state");

    const QByteArray full = fixture("/alarmdocs/", QStringLiteral("global.xml"));
    // old is the preloaded state: every notice has sound 1, view 1 and file "9" (shown as 119),
    // the seven Other numbers are 9 with shell sh and cmdline cmd, and both periods are all nines.
    const QString old = QStringLiteral("3:119 1:119 7:119 2:119 4:119 19:119 O9,9,9,9,9,9,9,sh,cmd P9:9-9:9#9 P9:9-9:9#9");
    // without removes one piece of the full fixture and with swaps one piece for another. Each row
    // breaks a single part to show its result code and how much was read before the failure.
    auto without = [&](const char *cut) { return QByteArray(full).replace(cut, ""); };
    auto with = [&](const char *from, const char *to) { return QByteArray(full).replace(from, to); };

    QTest::newRow("full") << full << 0
                          << "3:11sound/motion.wav 1:10 7:01 2:11sound/outer.wav 4:01 19:11 "
                             "O30,60,2,1,0,1,1,/bin/sh,-c echo alarm >> /tmp/alarm.log P8:0-20:0#0 P20:0-8:0#0";
    QTest::newRow("no root") << QByteArray("<AlarmLink/>") << -201 << old;
    // A missing notice holder gives -202 and changes nothing.
    QTest::newRow("no Notice") << QByteArray("<AlarmGlobal/>") << -202 << old;
    // A missing HumanDetect gives -203: the notices before it are read, while codes 4 and 19,
    // Other and the periods stay preloaded.
    QTest::newRow("no HumanDetect")
        << without("<HumanDetect sound=\"1\" view=\"1\" file=\"\"/>") << -203
        << "3:11sound/motion.wav 1:10 7:01 2:11sound/outer.wav 4:119 19:119 O9,9,9,9,9,9,9,sh,cmd P9:9-9:9#9 P9:9-9:9#9";
    // VideoShelter may be absent. The parse still gives 0 and reads everything else; only code 4
    // keeps its preloaded values.
    QTest::newRow("no VideoShelter")
        << without("<VideoShelter sound=\"0\" view=\"1\" file=\"\"/>") << 0
        << "3:11sound/motion.wav 1:10 7:01 2:11sound/outer.wav 4:119 19:11 "
           "O30,60,2,1,0,1,1,/bin/sh,-c echo alarm >> /tmp/alarm.log P8:0-20:0#0 P20:0-8:0#0";
    // The first notice's missing sound fails with -301 before anything is set.
    QTest::newRow("no sound") << with("<MotionDetect sound=\"1\"", "<MotionDetect") << -301 << old;
    // Code 3 is read before code 1's missing view stops the parse with -301.
    QTest::newRow("no view") << with("view=\"0\" file=\"\"/>", "file=\"\"/>") << -301
                             << "3:11sound/motion.wav 1:119 7:119 2:119 4:119 19:119 O9,9,9,9,9,9,9,sh,cmd P9:9-9:9#9 P9:9-9:9#9";
    // A missing file attribute gives -302, and not even the notice that lacks it is taken.
    QTest::newRow("no file") << with("file=\"sound/motion.wav\"", "") << -302 << old;
    // sound -255 and view 257 both read as 1, and the 300-character file is cut to 255. The
    // unknown <Skip/> before Other is passed over.
    QTest::newRow("view 257, long file")
        << with("<MotionDetect sound=\"1\" view=\"1\" file=\"sound/motion.wav\"/>",
                "<MotionDetect sound=\"-255\" view=\"257\" file=\"" + QByteArray(300, 'f') + "\"/>")
                   .replace("<Other>", "<Skip/><Other>")
        << 0
        << "3:11" + QString(255, QLatin1Char('f')) + " 1:10 7:01 2:11sound/outer.wav 4:01 19:11 "
           "O30,60,2,1,0,1,1,/bin/sh,-c echo alarm >> /tmp/alarm.log P8:0-20:0#0 P20:0-8:0#0";
    // With Other renamed the result is -204: every notice is read, but Other and the periods stay
    // preloaded.
    QTest::newRow("no Other") << QByteArray(full).replace("Other>", "Else>") << -204
                              << "3:11sound/motion.wav 1:10 7:01 2:11sound/outer.wav 4:01 19:11 O9,9,9,9,9,9,9,sh,cmd P9:9-9:9#9 P9:9-9:9#9";
    // Without AlarmStay the result is -205; VideoStay's 30 is already read and the rest of Other
    // stays 9.
    QTest::newRow("no AlarmStay") << without("<AlarmStay value=\"60\"/>") << -205
                                  << "3:11sound/motion.wav 1:10 7:01 2:11sound/outer.wav 4:01 19:11 O30,9,9,9,9,9,9,sh,cmd P9:9-9:9#9 P9:9-9:9#9";
    // CoverPrevious without a value gives -301 after the first five Other numbers were read.
    QTest::newRow("value missing") << with("<CoverPrevious value=\"1\"/>", "<CoverPrevious/>") << -301
                                   << "3:11sound/motion.wav 1:10 7:01 2:11sound/outer.wav 4:01 19:11 O30,60,2,1,0,9,9,sh,cmd P9:9-9:9#9 P9:9-9:9#9";
    // PlaySoundLoop and ShellExecute are optional: without them the result is 0, and their fields
    // keep 9, sh and cmd.
    QTest::newRow("optional Other absent")
        << without("<PlaySoundLoop value=\"2\"/>").replace("<ShellExecute enable=\"1\" shell=\"/bin/sh\" cmdline=\"-c echo alarm &gt;&gt; /tmp/alarm.log\"/>", "")
        << 0 << "3:11sound/motion.wav 1:10 7:01 2:11sound/outer.wav 4:01 19:11 O30,60,9,1,0,1,9,sh,cmd P8:0-20:0#0 P20:0-8:0#0";
    // A missing cmdline while ShellExecute is present gives -302; enable and shell are already
    // read.
    QTest::newRow("no cmdline") << with(" cmdline=\"-c echo alarm &gt;&gt; /tmp/alarm.log\"", "") << -302
                                << "3:11sound/motion.wav 1:10 7:01 2:11sound/outer.wav 4:01 19:11 O30,60,2,1,0,1,1,/bin/sh,cmd P9:9-9:9#9 P9:9-9:9#9";
    // A period without endtime gives -302 after the first period was read; the second stays all
    // nines.
    QTest::newRow("no endtime") << with("endtime=\"08:00\"", "") << -302
                                << "3:11sound/motion.wav 1:10 7:01 2:11sound/outer.wav 4:01 19:11 "
                                   "O30,60,2,1,0,1,1,/bin/sh,-c echo alarm >> /tmp/alarm.log P8:0-20:0#0 P9:9-9:9#9";
    // 8:5 and 21:7 are read unpadded. A missing schemeId keeps the preloaded 9 and still gives 0,
    // and with one period the second stays all nines.
    QTest::newRow("times, one period")
        << with("<Period begintime=\"08:00\" endtime=\"20:00\" schemeId=\"0\"/>", "<Period begintime=\"8:5\" endtime=\"21:7\"/>")
               .replace("<Period begintime=\"20:00\" endtime=\"08:00\" schemeId=\"0\"/>", "")
        << 0 << "3:11sound/motion.wav 1:10 7:01 2:11sound/outer.wav 4:01 19:11 "
                "O30,60,2,1,0,1,1,/bin/sh,-c echo alarm >> /tmp/alarm.log P8:5-21:7#9 P9:9-9:9#9";
    // 0830 has no colon and is not taken, so the begin stays 9:9 while the end 20:00 and scheme 0
    // are read. The third period is ignored.
    QTest::newRow("begin not taken, third period ignored")
        << with("begintime=\"08:00\"", "begintime=\"0830\"")
               .replace("</AlarmPeriod>", "<Period begintime=\"1:1\" endtime=\"1:1\"/></AlarmPeriod>")
        << 0 << "3:11sound/motion.wav 1:10 7:01 2:11sound/outer.wav 4:01 19:11 "
                "O30,60,2,1,0,1,1,/bin/sh,-c echo alarm >> /tmp/alarm.log P9:9-20:0#0 P20:0-8:0#0";
    // Without the AlarmPeriod holder the result is still 0, and both periods stay preloaded.
    QTest::newRow("no AlarmPeriod")
        << QByteArray(full).replace("AlarmPeriod>", "Periods>") << 0
        << "3:11sound/motion.wav 1:10 7:01 2:11sound/outer.wav 4:01 19:11 "
           "O30,60,2,1,0,1,1,/bin/sh,-c echo alarm >> /tmp/alarm.log P9:9-9:9#9 P9:9-9:9#9";
}

void TestAlarmDocuments::globalRead()
{
    QFETCH(QByteArray, text);
    QFETCH(int, result);
    QFETCH(QString, state);
    XMLAlarmGlobal doc;
    // Code 8 is preloaded too. It is not part of the document, so it must still hold view 1 after
    // every row.
    for (uint8_t code : {3, 1, 7, 2, 4, 19, 8}) {
        doc.notices()->Find(code)->SetSound(1);
        doc.notices()->Find(code)->SetView(1);
        doc.notices()->Find(code)->SetFile("9");
    }
    AlarmOtherSettings *o = doc.other();
    // Sets all seven numeric Other fields to 9 through member-function pointers.
    for (auto set : {&AlarmOtherSettings::SetVideoStay, &AlarmOtherSettings::SetAlarmStay, &AlarmOtherSettings::SetPlaySoundLoop,
                     &AlarmOtherSettings::SetAutoSelWnd, &AlarmOtherSettings::SetChangeWndNum,
                     &AlarmOtherSettings::SetCoverPrevious, &AlarmOtherSettings::SetShellEnable})
        (o->*set)(9);
    o->SetShell("sh");
    o->SetCmdLine("cmd");
    for (int i = 0; i < 2; ++i)
        *doc.period(i) = AlarmPeriodItem{9, 9, 9, 9, 9};
    QCOMPARE(doc.Parse(text.constData()), result);
    QCOMPARE(global(doc), state);
    // Codes outside the format are never touched.
    QCOMPARE(doc.notices()->Find(8)->GetView(), uint8_t(1));
}

void TestAlarmDocuments::globalNewAndTable()
{
    XMLAlarmGlobal doc;
    // A fresh document prints all zeros, empty files and two 00:00 periods.
    QCOMPARE(printDoc(doc), QByteArray(kAlarmDecl) + "<AlarmGlobal>\n    <Notice>\n"
             "        <MotionDetect sound=\"0\" view=\"0\" file=\"\"/>\n        <VideoLost sound=\"0\" view=\"0\" file=\"\"/>\n"
             "        <VAnalyze sound=\"0\" view=\"0\" file=\"\"/>\n        <ExternalAlarm sound=\"0\" view=\"0\" file=\"\"/>\n"
             "        <VideoShelter sound=\"0\" view=\"0\" file=\"\"/>\n        <HumanDetect sound=\"0\" view=\"0\" file=\"\"/>\n"
             "    </Notice>\n    <Other>\n        <VideoStay value=\"0\"/>\n        <AlarmStay value=\"0\"/>\n"
             "        <PlaySoundLoop value=\"0\"/>\n        <AutoSelWnd value=\"0\"/>\n        <ChangeWndNum value=\"0\"/>\n"
             "        <CoverPrevious value=\"0\"/>\n        <ShellExecute enable=\"0\" shell=\"\" cmdline=\"\"/>\n"
             "    </Other>\n    <AlarmPeriod>\n        <Period begintime=\"00:00\" endtime=\"00:00\" schemeId=\"0\"/>\n"
             "        <Period begintime=\"00:00\" endtime=\"00:00\" schemeId=\"0\"/>\n    </AlarmPeriod>\n</AlarmGlobal>\n");
    // Notice codes exist for 1 to 19 except 5 and 6, and each present code reports itself; 0, 20
    // and 255 give null.
    for (uint8_t code : {0, 5, 6, 20, 255})
        QVERIFY(!doc.notices()->Find(code));
    for (uint8_t code = 1; code <= 19; ++code)
        if (code != 5 && code != 6)
            QCOMPARE(doc.notices()->Find(code)->GetCode(), code);

    // Values written unsigned, times padded; code 8 never reaches the text.
    doc.other()->SetVideoStay(-1);
    doc.period(0)->beginHour = 8;
    doc.period(0)->beginMinute = 5;
    doc.period(1)->schemeId = 4;
    doc.notices()->Find(8)->SetView(1);
    // VideoStay -1 prints as 4294967295 and reads back as -1, and begin 8:05 is padded to 08:05.
    const QByteArray text = printDoc(doc);
    QVERIFY(text.contains("<VideoStay value=\"4294967295\"/>"));
    QVERIFY(text.contains("<Period begintime=\"08:05\" endtime=\"00:00\" schemeId=\"0\"/>"));
    QVERIFY(text.contains("schemeId=\"4\""));
    XMLAlarmGlobal back;
    QCOMPARE(back.Parse(text.constData()), 0);
    QCOMPARE(back.other()->GetVideoStay(), -1);
    QCOMPARE(back.period(1)->schemeId, 4);

    // Copy takes the six document codes, Other and all five fields of the periods.
    XMLAlarmGlobal copy;
    // Copy from null gives -1 on the document and on its notices. A clone of the parsed document
    // prints global.xml unchanged, so that fixture is its own print.
    QCOMPARE(copy.Copy(nullptr), -1);
    QCOMPARE(doc.notices()->Copy(nullptr), -1);
    QCOMPARE(copy.Parse(fixture("/alarmdocs/", QStringLiteral("global.xml")).constData()), 0);
    std::unique_ptr<XMLAlarmGlobal> clone(XMLAlarmGlobal::Clone(&copy));
    QCOMPARE(printDoc(*clone), fixture("/alarmdocs/", QStringLiteral("global.xml")));
    // Copying doc over the parsed document makes its print equal doc's, with schemeId 4, while
    // code 8's view stays 0.
    QCOMPARE(copy.Copy(&doc), 0);
    QCOMPARE(printDoc(copy), text);
    QCOMPARE(copy.period(1)->schemeId, 4);
    QCOMPARE(copy.notices()->Find(8)->GetView(), uint8_t(0));
    QVERIFY(!XMLAlarmGlobal::Clone(nullptr));
}

// What another writer put in goes back as it was read: the scheme ids, a third period, a time
// that is not taken, values beyond their fields and parts this program does not know. A value
// the operator sets goes with its new value.
void TestAlarmDocuments::globalKeepsWhatItDoesNotTake()
{
    // Each replace plants one thing the reader does not take: a root attribute, a view of 256 with
    // an extra attribute, an unknown notice, an attribute on VideoStay, an AlarmStay beyond 32
    // bits, an unknown Other child, a begin time that is not taken, scheme id 4294967295, a third
    // period and an unknown root child.
    QByteArray text = fixture("/alarmdocs/", QStringLiteral("global.xml"));
    text.replace("<AlarmGlobal>", "<AlarmGlobal version=\"3\">")
        .replace("<VideoLost sound=\"1\" view=\"0\"", "<VideoLost sound=\"1\" view=\"256\" tone=\"2\"")
        .replace("</Notice>", "<Fiber sound=\"1\" view=\"1\" file=\"\"/></Notice>")
        .replace("<VideoStay value=\"30\"/>", "<VideoStay value=\"-1\" unit=\"s\"/>")
        .replace("<AlarmStay value=\"60\"/>", "<AlarmStay value=\"99999999999\"/>")
        .replace("</Other>", "<Beep value=\"1\"/></Other>")
        .replace("<Period begintime=\"08:00\" endtime=\"20:00\" schemeId=\"0\"/>",
                 "<Period begintime=\"0830\" endtime=\"20:00\" schemeId=\"7\"/>")
        .replace("<Period begintime=\"20:00\" endtime=\"08:00\" schemeId=\"0\"/>",
                 "<Period begintime=\"20:00\" endtime=\"08:00\" schemeId=\"4294967295\"/>"
                 "<Period begintime=\"12:00\" endtime=\"13:00\" schemeId=\"2\"/>")
        .replace("</AlarmGlobal>", "<Email to=\"ops\"/></AlarmGlobal>");
    XMLAlarmGlobal doc;
    QCOMPARE(doc.Parse(text.constData()), 0);
    QCOMPARE(doc.notices()->Find(1)->GetView(), uint8_t(1)); // 256 shows alarms, not its low byte
    // schemeId 7 is taken even though its begin time 0830 is not, and 4294967295 reads as -1.
    QCOMPARE(doc.period(0)->schemeId, 7);
    QCOMPARE(doc.period(1)->schemeId, -1);
    const QByteArray printed = printDoc(doc);
    // Every planted piece comes back verbatim, with the extra attribute after the known ones, as
    // tone after file.
    for (const char *part : {"<AlarmGlobal version=\"3\">", "<VideoLost sound=\"1\" view=\"256\" file=\"\" tone=\"2\"/>",
                             "<Fiber sound=\"1\" view=\"1\" file=\"\"/>", "<VideoStay value=\"-1\" unit=\"s\"/>",
                             "<AlarmStay value=\"99999999999\"/>", "<Beep value=\"1\"/>",
                             "<Period begintime=\"0830\" endtime=\"20:00\" schemeId=\"7\"/>",
                             "<Period begintime=\"20:00\" endtime=\"08:00\" schemeId=\"4294967295\"/>",
                             "<Period begintime=\"12:00\" endtime=\"13:00\" schemeId=\"2\"/>", "<Email to=\"ops\"/>"})
        QVERIFY2(printed.contains(part), part);
    // The third period stays inside AlarmPeriod.
    QVERIFY(printed.indexOf("schemeId=\"2\"") < printed.indexOf("</AlarmPeriod>"));
    // Reparsing the print and copying doc both reproduce it, so the kept pieces travel through
    // Parse and Copy alike.
    XMLAlarmGlobal again;
    QCOMPARE(again.Parse(printed.constData()), 0);
    QCOMPARE(printDoc(again), printed);
    QCOMPARE(again.Copy(&doc), 0);
    QCOMPARE(printDoc(again), printed);

    // Set on the page: the day period's begin and the view of video loss.
    doc.period(0)->beginHour = 7;
    doc.notices()->Find(1)->SetView(0);
    doc.other()->SetVideoStay(45);
    // Each change replaces only its own attribute: begin 07:00 keeps schemeId 7, view 0 keeps
    // tone, and VideoStay 45 keeps unit.
    const QByteArray changed = printDoc(doc);
    QVERIFY(changed.contains("<Period begintime=\"07:00\" endtime=\"20:00\" schemeId=\"7\"/>"));
    QVERIFY(changed.contains("<VideoLost sound=\"1\" view=\"0\" file=\"\" tone=\"2\"/>"));
    QVERIFY(changed.contains("<VideoStay value=\"45\" unit=\"s\"/>"));
}

// ---- AlarmEnable -------------------------------------------------------------------------

void TestAlarmDocuments::enableRead_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("state");

    const QByteArray full = fixture("/alarmdocs/", QStringLiteral("enable.xml"));
    auto with = [&](const char *from, const char *to) { return QByteArray(full).replace(from, to); };
    // D1001 has harddisk 1, outside 0101 and exTime 0001 padded to eight flags. Channel index 0
    // has motion armed with time 0 and the other times 255, and D1002 has everything zero.
    const QString fullState = QStringLiteral("T110101 D1001/h1/01010000/00010000 c0[1000 0,255,255,255] c1[0111 255,1,0,1] "
                                             "D1002/h0/00000000/00000000");
    QTest::newRow("full") << full << 0 << fullState;
    // The preloaded enables of 2 show which types a row read, so T222222 means none. Device OLD
    // never appears, so the device list is emptied even on -201.
    QTest::newRow("no root") << QByteArray("<AlarmLink/>") << -201 << "T222222";
    QTest::newRow("no ByType") << QByteArray("<AlarmEnable/>") << -202 << "T222222";
    // Without HumanDetect the result is -301, and codes 4 and 19 keep the preloaded 2.
    QTest::newRow("no HumanDetect") << with("<HumanDetect enable=\"1\"/>", "") << -301 << "T110122";
    // VAnalyze without enable gives -401; T112222 shows only the first two codes were read.
    QTest::newRow("no enable") << with("<VAnalyze enable=\"0\"/>", "<VAnalyze/>") << -401 << "T112222";
    // VideoShelter may be absent: the result is 0, code 4 stays 2 and both devices are read.
    QTest::newRow("no VideoShelter") << with("<VideoShelter enable=\"0\"/>", "") << 0
                                     << "T110121 D1001/h1/01010000/00010000 c0[1000 0,255,255,255] c1[0111 255,1,0,1] "
                                        "D1002/h0/00000000/00000000";
    // VideoShelter present without enable fails with -401 before any device is read.
    QTest::newRow("VideoShelter without enable") << with("<VideoShelter enable=\"0\"/>", "<VideoShelter/>") << -401 << "T110121";
    // Without ByDevice the result is -203, with every type read and no device.
    QTest::newRow("no ByDevice") << with("ByDevice>", "Devices>") << -203 << "T110101";
    // The second device lacks its id, giving -402; D1001 before it is kept whole.
    QTest::newRow("no id") << with("<Device id=\"D1002\"", "<Device") << -402
                           << "T110101 D1001/h1/01010000/00010000 c0[1000 0,255,255,255] c1[0111 255,1,0,1]";
    // A missing harddisk gives -401, unlike the -402 of a missing id.
    QTest::newRow("no harddisk") << with("id=\"D1002\" harddisk=\"0\"", "id=\"D1002\"") << -401
                                 << "T110101 D1001/h1/01010000/00010000 c0[1000 0,255,255,255] c1[0111 255,1,0,1]";
    // A missing outside or exTime on the first device gives -402 and no device at all, so a record
    // is added only after its attributes are read.
    QTest::newRow("no outside") << with("outside=\"0101\"", "") << -402 << "T110101";
    QTest::newRow("no exTime") << with("exTime=\"0001\"", "") << -402 << "T110101";
    // A channel without alizeTime gives -401; the device and the channel before it stay.
    QTest::newRow("channel without alizeTime")
        << with("coverTime=\"0\" alizeTime=\"1\"", "coverTime=\"0\"") << -401
        << "T110101 D1001/h1/01010000/00010000 c0[1000 0,255,255,255]";
    // The first channel lacks num, giving -401; the device is kept without any channel.
    QTest::newRow("channel without num") << with("<Channel num=\"1\"", "<Channel") << -401 << "T110101 D1001/h1/01010000/00010000";
    // A "num" that names no entry is no other channel's: it changes none (and goes back as read).
    QTest::newRow("nums outside 1-256, x arms, widths")
        << QByteArray("<AlarmEnable><ByType><MotionDetect enable=\"257\"/><VideoLost enable=\"0\"/><VAnalyze enable=\"0\"/>"
                      "<ExternalAlarm enable=\"0\"/><HumanDetect enable=\"0\"/></ByType><ByDevice>"
                      "<Device id=\"A\" harddisk=\"258\" outside=\"x0\" exTime=\"1\">"
                      "<Channel num=\"0\" motion=\"1\" lost=\"0\" cover=\"0\" anylize=\"0\" motionTime=\"7\" lostTime=\"0\" coverTime=\"0\" alizeTime=\"0\"/>"
                      "<Channel num=\"257\" motion=\"0\" lost=\"1\" cover=\"0\" anylize=\"0\" motionTime=\"0\" lostTime=\"1\" coverTime=\"0\" alizeTime=\"0\"/>"
                      "<Channel num=\"256\" motion=\"0\" lost=\"0\" cover=\"1\" anylize=\"0\" motionTime=\"0\" lostTime=\"0\" coverTime=\"1\" alizeTime=\"0\"/>"
                      "</Device></ByDevice></AlarmEnable>")
        << 0 << "T100020 A/h255/10000000/10000000 c255[0010 0,0,1,0]";
    // The second A replaces harddisk 1 with 0. Its outside "0" clears input 1 while input 2 keeps
    // the earlier 1, its empty exTime keeps 11, and both elements' channels are held.
    QTest::newRow("same device twice")
        << QByteArray("<AlarmEnable><ByType><MotionDetect enable=\"1\"/><VideoLost enable=\"1\"/><VAnalyze enable=\"1\"/>"
                      "<ExternalAlarm enable=\"1\"/><HumanDetect enable=\"1\"/></ByType><ByDevice>"
                      "<Device id=\"A\" harddisk=\"1\" outside=\"11\" exTime=\"11\">"
                      "<Channel num=\"1\" motion=\"1\" lost=\"0\" cover=\"0\" anylize=\"0\" motionTime=\"0\" lostTime=\"0\" coverTime=\"0\" alizeTime=\"0\"/></Device>"
                      "<Device id=\"A\" harddisk=\"0\" outside=\"0\" exTime=\"\">"
                      "<Channel num=\"2\" motion=\"1\" lost=\"0\" cover=\"0\" anylize=\"0\" motionTime=\"1\" lostTime=\"0\" coverTime=\"0\" alizeTime=\"0\"/></Device>"
                      "</ByDevice></AlarmEnable>")
        << 0 << "T111121 A/h0/01000000/11000000 c0[1000 0,0,0,0] c1[1000 1,0,0,0]";
}

void TestAlarmDocuments::enableRead()
{
    QFETCH(QByteArray, text);
    QFETCH(int, result);
    QFETCH(QString, state);
    XMLAlarmEnable doc;
    // Type enables of 2 and a device record to see what a parse keeps.
    QCOMPARE(doc.Parse("<AlarmEnable><ByType><MotionDetect enable=\"2\"/><VideoLost enable=\"2\"/><VAnalyze enable=\"2\"/>"
                       "<ExternalAlarm enable=\"2\"/><HumanDetect enable=\"2\"/><VideoShelter enable=\"2\"/></ByType>"
                       "<ByDevice><Device id=\"OLD\" harddisk=\"0\" outside=\"1\" exTime=\"1\"/></ByDevice></AlarmEnable>"),
             0);
    // Parses over a document already holding enables of 2 and device OLD, so the state shows what
    // this text replaced.
    QCOMPARE(doc.Parse(text.constData()), result);
    QCOMPARE(enable(doc), state);
}

void TestAlarmDocuments::enableWrite()
{
    XMLAlarmEnable doc;
    QCOMPARE(printDoc(doc), QByteArray(kAlarmDecl) + "<AlarmEnable>\n    <ByType>\n        <MotionDetect enable=\"0\"/>\n"
             "        <VideoLost enable=\"0\"/>\n        <VAnalyze enable=\"0\"/>\n        <ExternalAlarm enable=\"0\"/>\n"
             "        <VideoShelter enable=\"0\"/>\n        <HumanDetect enable=\"0\"/>\n    </ByType>\n    <ByDevice/>\n"
             "</AlarmEnable>\n");

    // The 40-character id is printed cut to 31 characters.
    const QByteArray longId = QByteArray(40, 'L');
    DeviceAlarmEnable *a = doc.AddDevice(longId.constData());
    a->SetOutside(1, 1);
    a->SetOutside(3, 7);
    a->SetExTime(1, 1);
    a->GetChannel(4)->SetMotionTime(1); // flags all 0: not written
    a->GetChannel(255)->SetAnylize(1);
    a->GetChannel(255)->SetHuman(1);
    a->GetChannel(6)->SetHuman(1);      // human detection alone is armed too
    a->GetChannel(6)->SetHumanTime(1);
    DeviceAlarmEnable *b = doc.AddDevice("B");
    b->SetOutside(255, 1);
    // Rows are written up to their last set flag: inputs 1 and 3 give 0101, exTime input 1 gives
    // 01 and an untouched row a single 0. Channels print as index plus one, so index 6 is num 7
    // and 255 is num 256.
    const QByteArray text = printDoc(doc);
    QVERIFY(text.contains("<Device id=\"" + QByteArray(31, 'L') + "\" harddisk=\"0\" outside=\"0101\" exTime=\"01\">\n"
                          "            <Channel num=\"7\" motion=\"0\" lost=\"0\" cover=\"0\" anylize=\"0\" motionTime=\"0\" "
                          "lostTime=\"0\" coverTime=\"0\" alizeTime=\"0\" human=\"1\" humanTime=\"1\"/>\n"
                          "            <Channel num=\"256\" motion=\"0\" lost=\"0\" cover=\"0\" anylize=\"1\" motionTime=\"0\" "
                          "lostTime=\"0\" coverTime=\"0\" alizeTime=\"0\" human=\"1\" humanTime=\"0\"/>\n        </Device>\n"));
    QVERIFY(text.contains("<Device id=\"B\" harddisk=\"0\" outside=\"" + QByteArray(255, '0') + "1\" exTime=\"0\"/>"));
    // B, added second, is printed before the long id.
    QVERIFY(text.indexOf("id=\"B\"") < text.indexOf("id=\"LLL"));
    // Channel index 4 has only a time set, so no num 5 is written.
    QVERIFY(!text.contains("num=\"5\""));

    // Read back: num 256 lands on the last entry again; human detection travels with the rest.
    XMLAlarmEnable back;
    QCOMPARE(back.Parse(text.constData()), 0);
    QVERIFY(back.FindDevice(QByteArray(31, 'L').constData()));
    QCOMPARE(back.FindDevice(QByteArray(31, 'L').constData())->GetChannel(255)->GetAnylize(), uint8_t(1));
    QCOMPARE(back.FindDevice(QByteArray(31, 'L').constData())->GetChannel(255)->GetHuman(), uint8_t(1));
    QCOMPARE(back.FindDevice(QByteArray(31, 'L').constData())->GetChannel(6)->GetHuman(), uint8_t(1));
    QCOMPARE(back.FindDevice(QByteArray(31, 'L').constData())->GetChannel(6)->GetHumanTime(), uint8_t(1));
    QCOMPARE(printDoc(back), text);
    QCOMPARE(back.FindDevice("B")->GetOutside(255), uint8_t(1));

    // "outside" longer than 256 characters: the first 256 are taken, and the whole text goes back.
    XMLAlarmEnable over;
    const QByteArray bits = QByteArray(256, '0') + "1111";
    QCOMPARE(over.Parse("<AlarmEnable><ByType><MotionDetect enable=\"1\"/><VideoLost enable=\"1\"/><VAnalyze enable=\"1\"/>"
                        "<ExternalAlarm enable=\"1\"/><HumanDetect enable=\"1\"/></ByType><ByDevice><Device id=\"O\" "
                        "harddisk=\"0\" outside=\"" + bits + "\" exTime=\"" + bits + "\"/></ByDevice></AlarmEnable>"),
             0);
    // Input 255 is the 256th character, a 0 here; the trailing 1111 lies beyond the range and is
    // not taken.
    QCOMPARE(over.FindDevice("O")->GetOutside(255), uint8_t(0));
    QVERIFY(printDoc(over).contains("<Device id=\"O\" harddisk=\"0\" outside=\"" + bits + "\" exTime=\"" + bits + "\"/>"));
    // Once a flag is set, the row is written from the held flags alone, so the long text shrinks
    // to 1.
    over.FindDevice("O")->SetOutside(0, 1);
    QVERIFY(printDoc(over).contains("<Device id=\"O\" harddisk=\"0\" outside=\"1\" exTime=\"" + bits + "\"/>"));
}

// A channel whose "num" names no entry, one whose flags are all 0, numbers beyond a byte and
// parts this program does not know go back as they were read; a channel set anew goes with its
// new values.
void TestAlarmDocuments::enableKeepsWhatItDoesNotTake()
{
    const QByteArray channel0 = "<Channel num=\"0\" motion=\"1\" lost=\"0\" cover=\"0\" anylize=\"0\" motionTime=\"0\" "
                                "lostTime=\"0\" coverTime=\"0\" alizeTime=\"0\"/>";
    const QByteArray channel257 = "<Channel num=\"257\" motion=\"0\" lost=\"1\" cover=\"0\" anylize=\"0\" motionTime=\"0\" "
                                  "lostTime=\"1\" coverTime=\"0\" alizeTime=\"0\"/>";
    const QByteArray quiet = "<Channel num=\"3\" motion=\"0\" lost=\"0\" cover=\"0\" anylize=\"0\" motionTime=\"1\" "
                             "lostTime=\"1\" coverTime=\"0\" alizeTime=\"1\"/>";
    const QByteArray wide = "<Channel num=\"1\" motion=\"256\" lost=\"0\" cover=\"0\" anylize=\"0\" motionTime=\"257\" "
                            "lostTime=\"0\" coverTime=\"0\" alizeTime=\"0\" mask=\"7\"/>";
    // Planted: MotionDetect 256, an unknown Fence type, harddisk 300, a model attribute, channels
    // with num 0 and 257, one with only times set, one with values beyond a byte and a mask
    // attribute, a Relay child and a Schedule root child.
    const QByteArray text = "<AlarmEnable><ByType><MotionDetect enable=\"256\"/><VideoLost enable=\"1\"/><VAnalyze enable=\"0\"/>"
                            "<ExternalAlarm enable=\"0\"/><HumanDetect enable=\"0\"/><Fence enable=\"1\"/></ByType><ByDevice>"
                            "<Device id=\"A\" harddisk=\"300\" outside=\"1\" exTime=\"0\" model=\"x\">"
                            + channel0 + channel257 + quiet + wide + "<Relay out=\"1\"/></Device></ByDevice>"
                            "<Schedule/></AlarmEnable>";
    XMLAlarmEnable doc;
    QCOMPARE(doc.Parse(text.constData()), 0);
    // num 0 and 257 arm no channel of the 256; motion 256 is armed; a period beyond a byte names none.
    QCOMPARE(enable(doc), QStringLiteral("T110000 A/h255/10000000/00000000 c0[1000 254,0,0,0] c2[0000 1,1,0,1]"));
    // MotionDetect 256 reads as enabled (1), not as its low byte. The wide channel's motion 256
    // arms it, but its time names no period, so ArmedPeriod gives -1.
    QCOMPARE(doc.GetTypeEnable(3), uint8_t(1));
    QCOMPARE(ArmedPeriod(doc.FindDevice("A")->GetChannel(0)->GetMotion(), doc.FindDevice("A")->GetChannel(0)->GetMotionTime()), -1);
    // The print must hold every planted piece verbatim.
    const QByteArray printed = printDoc(doc);
    for (const QByteArray &part : {QByteArray("<MotionDetect enable=\"256\"/>"), QByteArray("<Fence enable=\"1\"/>"),
                                   QByteArray("<Device id=\"A\" harddisk=\"300\" outside=\"1\" exTime=\"0\" model=\"x\">"),
                                   channel0, channel257, quiet, wide, QByteArray("<Relay out=\"1\"/>"),
                                   QByteArray("<Schedule/>")})
        QVERIFY2(printed.contains(part), part.constData());
    // Reparsing the print and copying doc both give the same print again.
    XMLAlarmEnable again;
    QCOMPARE(again.Parse(printed.constData()), 0);
    QCOMPARE(printDoc(again), printed);
    QCOMPARE(again.Copy(&doc), 0);
    QCOMPARE(printDoc(again), printed);

    // Disarmed on the page: the channel goes with what was set, its other values as read.
    ChannelAlarmEnable *first = doc.FindDevice("A")->GetChannel(0);
    // num 1 is index 0, the wide channel. Motion 0 and time 255 rewrite those two attributes, and
    // mask stays.
    first->SetMotion(0);
    first->SetMotionTime(255);
    QVERIFY(printDoc(doc).contains("<Channel num=\"1\" motion=\"0\" lost=\"0\" cover=\"0\" anylize=\"0\" motionTime=\"255\" "
                                   "lostTime=\"0\" coverTime=\"0\" alizeTime=\"0\" mask=\"7\"/>"));
}

// A row of input flags goes back as it was read while its flags stay as read, trailing zeros
// included, also when another device of the document changed; a changed row goes as it is now.
void TestAlarmDocuments::enableFlagRowsAsRead_data()
{
    QTest::addColumn<QByteArray>("read");
    QTest::addColumn<int>("setInput"); // -1: the row is not changed
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("10, untouched") << QByteArray("10") << -1 << QByteArray("10");
    QTest::newRow("0000, untouched") << QByteArray("0000") << -1 << QByteArray("0000");
    QTest::newRow("0100, untouched") << QByteArray("0100") << -1 << QByteArray("0100");
    QTest::newRow("empty, untouched") << QByteArray("") << -1 << QByteArray("");
    // Setting input index 2 on 10 gives 101, and setting index 0 on 0000 gives 1, since a changed
    // row is written to its last set flag.
    QTest::newRow("10, input 3 set") << QByteArray("10") << 2 << QByteArray("101");
    QTest::newRow("0000, input 1 set") << QByteArray("0000") << 0 << QByteArray("1");
}

void TestAlarmDocuments::enableFlagRowsAsRead()
{
    QFETCH(QByteArray, read);
    QFETCH(int, setInput);
    QFETCH(QByteArray, written);
    const QByteArray text = "<AlarmEnable><ByType><MotionDetect enable=\"1\"/><VideoLost enable=\"1\"/><VAnalyze enable=\"1\"/>"
                            "<ExternalAlarm enable=\"1\"/><HumanDetect enable=\"1\"/></ByType><ByDevice>"
                            "<Device id=\"A\" harddisk=\"0\" outside=\"" + read + "\" exTime=\"" + read + "\"/>"
                            "<Device id=\"B\" harddisk=\"0\" outside=\"0\" exTime=\"0\"/></ByDevice></AlarmEnable>";
    XMLAlarmEnable doc;
    QCOMPARE(doc.Parse(text.constData()), 0);
    doc.FindDevice("B")->SetOutside(0, 1); // another device's edit
    if (setInput >= 0) {
        doc.FindDevice("A")->SetOutside(uint8_t(setInput), 1);
        doc.FindDevice("A")->SetExTime(uint8_t(setInput), 1);
    }
    // B's edit must not rewrite A's untouched row. B's own outside goes from 0 to 1, and its
    // exTime stays 0.
    const QByteArray printed = printDoc(doc);
    const QByteArray row = "<Device id=\"A\" harddisk=\"0\" outside=\"" + written + "\" exTime=\"" + written + "\"/>";
    QVERIFY2(printed.contains(row), printed.constData());
    QVERIFY(printed.contains("<Device id=\"B\" harddisk=\"0\" outside=\"1\" exTime=\"0\"/>"));
}

// A device id the server's document lists twice is one record: a later element's inputs are
// set over the earlier one's, and inputs beyond its text keep the earlier values. What goes
// back is what the record holds (a text of the later element alone would disarm the inputs
// only the earlier one armed), both as printed and as read again.
void TestAlarmDocuments::enableRepeatedDeviceGoesBackAsHeld_data()
{
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<QByteArray>("outside"); // the record's inputs 1 to 4, as flags
    QTest::addColumn<QByteArray>("exTime");
    // The expected flags are the record's inputs 1 to 4 after enable-repeated-device.xml merges
    // each id's repeated elements.
    QTest::newRow("shorter later text") << QByteArray("R1") << QByteArray("0100") << QByteArray("0100");
    QTest::newRow("later text arms the first input") << QByteArray("R2") << QByteArray("1100") << QByteArray("1000");
    QTest::newRow("longer later text") << QByteArray("R3") << QByteArray("0100") << QByteArray("0100");
    QTest::newRow("empty later text") << QByteArray("R4") << QByteArray("0010") << QByteArray("0010");
}

void TestAlarmDocuments::enableRepeatedDeviceGoesBackAsHeld()
{
    QFETCH(QByteArray, id);
    QFETCH(QByteArray, outside);
    QFETCH(QByteArray, exTime);
    // Reads inputs 0 to 3 as a four-character row: 0100 means only the second input is set.
    auto row = [](DeviceAlarmEnable *record, bool inputs) {
        QByteArray flags;
        for (uint8_t i = 0; i < 4; ++i)
            flags += (inputs ? record->GetOutside(i) : record->GetExTime(i)) ? '1' : '0';
        return flags;
    };
    XMLAlarmEnable doc;
    QCOMPARE(doc.Parse(fixture("/alarmdocs/", QStringLiteral("enable-repeated-device.xml")).constData()), 0);
    QVERIFY(doc.FindDevice(id.constData()));
    QCOMPARE(row(doc.FindDevice(id.constData()), true), outside);
    QCOMPARE(row(doc.FindDevice(id.constData()), false), exTime);

    // The print must carry the merged record, so reading it again gives the same flags and the
    // same print.
    const QByteArray printed = printDoc(doc);
    XMLAlarmEnable again;
    QCOMPARE(again.Parse(printed.constData()), 0);
    QVERIFY(again.FindDevice(id.constData()));
    QVERIFY2(row(again.FindDevice(id.constData()), true) == outside, printed.constData());
    QVERIFY2(row(again.FindDevice(id.constData()), false) == exTime, printed.constData());
    QCOMPARE(printDoc(again), printed);
}

void TestAlarmDocuments::enableRecords()
{
    XMLAlarmEnable doc;
    const QByteArray longId = QByteArray(40, 'L');
    DeviceAlarmEnable *a = doc.AddDevice(longId.constData());
    // The id is stored cut to 31 characters. Looking up by the long id finds the record while the
    // cut id does not, and adding the long id again returns the same record.
    QCOMPARE(QByteArray(a->GetId()), QByteArray(31, 'L'));
    QCOMPARE(doc.FindDevice(longId.constData()), a);
    QVERIFY(!doc.FindDevice(QByteArray(31, 'L').constData()));
    QCOMPARE(doc.AddDevice(longId.constData()), a);
    QVERIFY(!doc.AddDevice(nullptr));
    QVERIFY(!doc.FindDevice(nullptr));
    // Each device starts with 256 channels indexed 0 to 255, all fields zero.
    for (int k = 0; k < 256; ++k) {
        const ChannelAlarmEnable *c = a->GetChannel(uint8_t(k));
        QCOMPARE(c->GetIndex(), uint8_t(k));
        QCOMPARE(c->human + c->humanTime + c->motion + c->motionTime + c->lost + c->lostTime + c->cover + c->coverTime
                     + c->anylize + c->alizeTime,
                 0);
    }
    doc.AddDevice("Dev");
    // Ids are case sensitive: DEV neither finds nor removes Dev.
    QVERIFY(!doc.FindDevice("DEV"));
    QCOMPARE(doc.RemoveDevice("DEV"), -1);
    QCOMPARE(doc.RemoveDevice("Dev"), 0);
    QVERIFY(!doc.FindDevice("Dev"));
    QCOMPARE(doc.GetTypeEnable(4), uint8_t(0));

    // Deep copies: a change of the source after the copy does not reach it.
    a->GetChannel(3)->SetCover(1);
    a->SetExTime(2, 1);
    // The clone is taken after the change, so setting channel 3 back afterwards must not reach it.
    std::unique_ptr<XMLAlarmEnable> clone(XMLAlarmEnable::Clone(&doc));
    const QByteArray text = printDoc(doc);
    a->GetChannel(3)->SetCover(0);
    QCOMPARE(printDoc(*clone), text);
    QCOMPARE(doc.Copy(nullptr), -1);
    QCOMPARE(a->Copy(nullptr), -1);
    QVERIFY(!DeviceAlarmEnable::Clone(nullptr));
    QVERIFY(!XMLAlarmEnable::Clone(nullptr));

    // Only the flag and a period index of 0 or 1 arm a period.
    QCOMPARE(ArmedPeriod(0, 0), -1);
    // A flag of 3 arms just as 1 does, and the period is returned as given when it is 0 or 1.
    QCOMPARE(ArmedPeriod(1, 0), 0);
    QCOMPARE(ArmedPeriod(3, 1), 1);
    QCOMPARE(ArmedPeriod(1, 2), -1);
    QCOMPARE(ArmedPeriod(1, 255), -1);
}

// ---- Cruise ------------------------------------------------------------------------------

void TestAlarmDocuments::cruiseRead_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("state");

    // Every row starts from cruise.xml. The other root gives -201 and an empty list, so the old
    // cruises are dropped before the root is checked.
    QTest::newRow("other root") << QByteArray("<Cruises/>") << -201 << "";
    // The first cruise is kept when the second lacks pointId, giving -202.
    QTest::newRow("no pointId")
        << QByteArray("<CruiseConfig><Cruise id=\"0\" name=\"1\" pointId=\"0\"/><Cruise id=\"1\" name=\"2\"/></CruiseConfig>")
        << -202 << "0'1'c0";
    QTest::newRow("no name") << QByteArray("<CruiseConfig><Cruise id=\"0\" pointId=\"0\"/></CruiseConfig>") << -202 << "";
    // A pre-point missing stay gives -202. The cruise and the earlier pre-point stay, and the
    // counter reads 1 because pointId 0 moved on for that pre-point.
    QTest::newRow("pre-point without stay")
        << QByteArray("<CruiseConfig><Cruise id=\"0\" name=\"1\" pointId=\"0\"><PrePoint id=\"4\" code=\"5\" stay=\"6\"/>"
                      "<PrePoint id=\"5\" code=\"6\"/></Cruise></CruiseConfig>")
        << -202 << "0'1'c1 (4,5,6)";
    // pointId 3 plus two pre-points read gives counter 5, and the unknown Other child is skipped.
    QTest::newRow("counter moves on")
        << QByteArray("<CruiseConfig><Cruise id=\"3\" name=\"x\" pointId=\"3\"><PrePoint id=\"1\" code=\"7\" stay=\"10\"/>"
                      "<Other/><PrePoint id=\"2\" code=\"9\" stay=\"5\"/></Cruise></CruiseConfig>")
        << 0 << "3'x'c5 (1,7,10) (2,9,5)";
    // The repeated id merges into the first cruise: its name stays "first" and the pre-points
    // join. The counter takes the later pointId 7 and moves on to 8 for that element's one
    // pre-point.
    QTest::newRow("same id twice")
        << QByteArray("<CruiseConfig><Cruise id=\"1\" name=\"first\" pointId=\"0\"><PrePoint id=\"1\" code=\"1\" stay=\"5\"/>"
                      "</Cruise><Cruise id=\"1\" name=\"second\" pointId=\"7\"><PrePoint id=\"2\" code=\"2\" stay=\"5\"/>"
                      "</Cruise></CruiseConfig>")
        << 0 << "1'first'c8 (1,1,5) (2,2,5)";
    // " 12ab" reads as 12 and an empty pointId as 0, moved to 1 by the one pre-point. id "x" reads
    // as 0, "+4" as 4, and the 40-character name is cut to 31.
    QTest::newRow("numbers and long name")
        << QByteArray("<CruiseConfig><Cruise id=\" 12ab\" name=\"" + QByteArray(40, 'n') + "\" pointId=\"\">"
                      "<PrePoint id=\"x\" code=\"-3\" stay=\"+4\"/></Cruise></CruiseConfig>")
        << 0 << "12'" + QString(31, QLatin1Char('n')) + "'c1 (0,-3,4)";
    // Names longer than the field end between characters: 管 (b9 dc) and 中 in UTF-8 (e4 b8 ad)
    // would be cut inside at 31 bytes.
    QTest::newRow("GB18030 name cut between characters")
        << QByteArray("<CruiseConfig><Cruise id=\"1\" name=\"" + QByteArray(30, 'n') + "\xb9\xdc\" pointId=\"0\"/></CruiseConfig>")
        << 0 << "1'" + QString(30, QLatin1Char('n')) + "'c0";
    // 29 plain characters and one two-byte character make 31 bytes, so the name fits whole.
    QTest::newRow("GB18030 name that fits")
        << QByteArray("<CruiseConfig><Cruise id=\"1\" name=\"" + QByteArray(29, 'n') + "\xb9\xdc\" pointId=\"0\"/></CruiseConfig>")
        << 0 << "1'" + QString(29, QLatin1Char('n')) + QString::fromLatin1("\xb9\xdc") + "'c0";
    // 29 plain characters and one three-byte character would be 32 bytes, so the character is
    // dropped whole and 29 remain.
    QTest::newRow("UTF-8 name cut between characters")
        << QByteArray("<CruiseConfig><Cruise id=\"1\" name=\"" + QByteArray(29, 'n') + "\xe4\xb8\xad\" pointId=\"0\"/></CruiseConfig>")
        << 0 << "1'" + QString(29, QLatin1Char('n')) + "'c0";
    // The cut follows the document's encoding, not a guess per name: 涓颁赴 in GB18030 is two
    // UTF-8 characters byte for byte, and a UTF-8 cut would keep half of 颁.
    const QByteArray threeGb = "\xe4\xb8\xb0\xe4\xb8\xb0";
    // Read as two-byte characters: 28 plus one pair is 30 bytes, and the next pair would reach 32,
    // so the name keeps 30 bytes.
    QTest::newRow("GB18030 declared, name whose bytes are UTF-8 too")
        << "<?xml version=\"1.0\" encoding=\"GB18030\"?><CruiseConfig><Cruise id=\"1\" name=\"" + QByteArray(28, 'n') + threeGb
               + "\" pointId=\"0\"/></CruiseConfig>"
        << 0 << "1'" + QString(28, QLatin1Char('n')) + QString::fromLatin1("\xe4\xb8") + "'c0";
    // Without a declaration, the second name is still cut at 30 bytes, as in the declared row
    // above.
    QTest::newRow("GB18030 beside, name whose bytes are UTF-8 too")
        << "<CruiseConfig><Cruise id=\"1\" name=\"\xb9\xdc\" pointId=\"0\"/><Cruise id=\"2\" name=\"" + QByteArray(28, 'n')
               + threeGb + "\" pointId=\"0\"/></CruiseConfig>"
        << 0 << "1'" + QString::fromLatin1("\xb9\xdc") + "'c0; 2'" + QString(28, QLatin1Char('n')) + QString::fromLatin1("\xe4\xb8") + "'c0";
}

void TestAlarmDocuments::cruiseRead()
{
    QFETCH(QByteArray, text);
    QFETCH(int, result);
    QFETCH(QString, state);
    XMLCruiseConfig doc;
    // cruise.xml is read first, so each row also shows what its parse dropped or kept.
    QCOMPARE(doc.Parse(fixture("/alarmdocs/", QStringLiteral("cruise.xml")).constData()), 0);
    QCOMPARE(doc.Parse(text.constData()), result);
    QCOMPARE(cruises(doc), state);
}

void TestAlarmDocuments::cruiseWrite()
{
    XMLCruiseConfig doc;
    QCOMPARE(printDoc(doc), QByteArray(kAlarmDecl) + "<CruiseConfig/>\n");
    // The pre-points added get ids 1 and 2, and the counter printed as pointId ends at 2.
    CruiseItem *c = doc.AddCruise(0, "1");
    c->AddPrePoint(7, 10);
    c->AddPrePoint(9, 5);
    QCOMPARE(printDoc(doc), QByteArray(kAlarmDecl) + "<CruiseConfig>\n    <Cruise id=\"0\" name=\"1\" pointId=\"2\">\n"
             "        <PrePoint id=\"1\" code=\"7\" stay=\"10\"/>\n        <PrePoint id=\"2\" code=\"9\" stay=\"5\"/>\n"
             "    </Cruise>\n</CruiseConfig>\n");
    // Adding a held id returns the existing cruise and keeps its name, and a null name adds
    // nothing.
    QCOMPARE(doc.AddCruise(0, "other"), c);
    QCOMPARE(QByteArray(c->GetName()), QByteArray("1"));
    QVERIFY(!doc.AddCruise(1, nullptr));
    QVERIFY(doc.HasCruise(0));
    QVERIFY(!doc.HasCruise(1));
    // An unknown cruise, pre-point id 9 and code 10 each give -1, because ids and codes are
    // separate keys.
    QCOMPARE(doc.RemoveCruise(1), -1);
    QCOMPARE(c->RemovePrePoint(9), -1);
    QCOMPARE(c->RemovePrePointByCode(10), -1);
    QCOMPARE(cruises(doc), QStringLiteral("0'1'c2 (1,7,10) (2,9,5)"));
    // Removing code 9 drops pre-point 2. The next add gets 3 from counter 2 even though id 2 is
    // free, and the counter moves to 3.
    QCOMPARE(c->RemovePrePointByCode(9), 0);
    QCOMPARE(c->AddPrePoint(3, 5)->GetId(), 3);
    QCOMPARE(c->RemovePrePoint(1), 0);
    QCOMPARE(cruises(doc), QStringLiteral("0'1'c3 (3,3,5)"));
    // Removing the last cruise prints the empty root again.
    QCOMPARE(doc.RemoveCruise(0), 0);
    QCOMPARE(printDoc(doc), QByteArray(kAlarmDecl) + "<CruiseConfig/>\n");
}

// A camera's counter may lie below the ids of its pre-points (another writer numbered them): a
// pre-point added takes the next id no pre-point of the cruise holds, so a removal by its id
// takes it alone.
void TestAlarmDocuments::newPrePointTakesAFreeId_data()
{
    QTest::addColumn<QByteArray>("points");
    QTest::addColumn<int>("counter");
    QTest::addColumn<int>("id");
    // Reading two pre-points moves counter 0 to 2, and 3 and 4 are held, so the new id is 5.
    QTest::newRow("counter below every id") << QByteArray("<PrePoint id=\"3\" code=\"1\" stay=\"5\"/><PrePoint id=\"4\" code=\"2\" stay=\"5\"/>") << 0 << 5;
    // Counter 5 moves to 7 for the two pre-points read, and 8 is held, so 9.
    QTest::newRow("counter on a held id") << QByteArray("<PrePoint id=\"1\" code=\"1\" stay=\"5\"/><PrePoint id=\"8\" code=\"2\" stay=\"5\"/>") << 5 << 9;
    // Counter 0 moves to 2, and 3 is free, so 3 even though 2 is held.
    QTest::newRow("counter beside a gap") << QByteArray("<PrePoint id=\"2\" code=\"1\" stay=\"5\"/><PrePoint id=\"9\" code=\"2\" stay=\"5\"/>") << 0 << 3;
    // Counter 4 moves to 5 for one pre-point, so the new id is 6.
    QTest::newRow("counter above every id") << QByteArray("<PrePoint id=\"1\" code=\"1\" stay=\"5\"/>") << 4 << 6;
}

void TestAlarmDocuments::newPrePointTakesAFreeId()
{
    QFETCH(QByteArray, points);
    QFETCH(int, counter);
    QFETCH(int, id);
    XMLCruiseConfig doc;
    QCOMPARE(doc.Parse(("<CruiseConfig><Cruise id=\"0\" name=\"1\" pointId=\"" + QByteArray::number(counter) + "\">" + points
                        + "</Cruise></CruiseConfig>").constData()),
             0);
    CruiseItem *cruise = doc.FindCruise(0);
    QVERIFY(cruise);
    QStringList before;
    for (CruisePrePoint *p = cruise->FirstPrePoint(); p; p = cruise->NextPrePoint())
        before << QString::number(p->GetId());
    // The new id must be one no earlier pre-point holds, and removing by it must leave exactly the
    // earlier list.
    CruisePrePoint *added = cruise->AddPrePoint(9, 10);
    QCOMPARE(added->GetId(), id);
    QVERIFY(!before.contains(QString::number(added->GetId())));
    QCOMPARE(cruise->RemovePrePoint(added->GetId()), 0);
    QStringList after;
    for (CruisePrePoint *p = cruise->FirstPrePoint(); p; p = cruise->NextPrePoint())
        after << QString::number(p->GetId());
    QCOMPARE(after, before);
}

void TestAlarmDocuments::cruiseWalks()
{
    XMLCruiseConfig doc;
    QVERIFY(!doc.FirstCruise());
    QVERIFY(!doc.NextCruise());
    doc.AddCruise(5, "a");
    doc.AddCruise(2, "b");
    QVERIFY(!doc.NextCruise()); // no walk begun
    QCOMPARE(doc.FirstCruise()->GetId(), 5);
    QCOMPARE(doc.NextCruise()->GetId(), 2);
    // Past the end, NextCruise keeps giving null.
    QVERIFY(!doc.NextCruise());
    QVERIFY(!doc.NextCruise());
    // A cursor on a removed cruise goes to the end.
    QCOMPARE(doc.FirstCruise()->GetId(), 5);
    QCOMPARE(doc.RemoveCruise(5), 0);
    QVERIFY(!doc.NextCruise());

    CruiseItem *c = doc.FindCruise(2);
    QVERIFY(!c->FirstRunPoint());
    QVERIFY(!c->NextRunPoint());
    QVERIFY(!c->FirstPrePoint());
    CruisePrePoint *p1 = c->AddPrePoint(1, 5);
    CruisePrePoint *p2 = c->AddPrePoint(2, 5);
    CruisePrePoint *p3 = c->AddPrePoint(3, 5);
    // Run points loop: after p3, NextRunPoint comes back to p1, whereas the pre-point walk ends.
    QCOMPARE(c->FirstRunPoint(), p1);
    QCOMPARE(c->NextRunPoint(), p2);
    QCOMPARE(c->NextRunPoint(), p3);
    QCOMPARE(c->NextRunPoint(), p1);
    // Removing the run point ends the looping walk; removing the pre-point cursor's entry ends that walk.
    QCOMPARE(c->FirstPrePoint(), p1);
    QCOMPARE(c->NextPrePoint(), p2);
    QCOMPARE(c->RemovePrePoint(p2->GetId()), 0);
    QVERIFY(!c->NextPrePoint());
    QCOMPARE(c->RemovePrePoint(p1->GetId()), 0);
    QVERIFY(!c->NextRunPoint());
    // With only p3 left, the run walk returns p3 again and again.
    QCOMPARE(c->FirstRunPoint(), p3);
    QCOMPARE(c->NextRunPoint(), p3);
    // Removing by code ends the run walk too; with no pre-points, FirstRunPoint is null.
    QCOMPARE(c->RemovePrePointByCode(3), 0);
    QVERIFY(!c->NextRunPoint());
    QVERIFY(!c->FirstRunPoint());

    // Changes through pre-points keep the print; adding a cruise drops it.
    c->AddPrePoint(4, 5);
    const QByteArray text = printDoc(doc);
    // The 4-byte call fails with -102, caches the print and sets needed. The stay change goes
    // through a pre-point, so the full-size call hands out the print made before it.
    char small[4];
    int needed = 0;
    QCOMPARE(doc.Serialize(small, sizeof(small), &needed), -102);
    c->FirstPrePoint()->SetStay(99);
    QByteArray buffer(needed, '\0');
    QCOMPARE(doc.Serialize(buffer.data(), buffer.size(), &needed), 0);
    QCOMPARE(QByteArray(buffer.constData()), text);
    // Clear drops every cruise and ends any walk; the print is the empty root again.
    doc.Clear();
    QVERIFY(!doc.NextCruise());
    QCOMPARE(printDoc(doc), QByteArray(kAlarmDecl) + "<CruiseConfig/>\n");
}

QTEST_MAIN(TestAlarmDocuments)
#include "tst_alarmdocuments.moc"
