// The monitor scheme: printed form byte for byte, reader codes and what a failed read keeps,
// the bounded print, the record operations the editors and the runner rely on.
#include <QtTest>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>

#include <climits>
#include <cstring>
#include <memory>

#include "helper_common.h"
#include "xmlmonitorscheme.h"

namespace {

// Prints into a buffer of UploadBufferSize bytes filled with 0xff and returns only the first
// length bytes, so a wrong reported length or a missing terminator shows up as differing bytes. A
// nonzero code returns the marker "<failed>", which then fails the comparison against any fixture
// rather than comparing leftover buffer contents.
QByteArray printed(XMLMonitorScheme &doc)
{
    QByteArray buffer(XMLMonitorScheme::UploadBufferSize, '\xff');
    int length = 0;
    if (doc.Serialize(buffer.data(), buffer.size(), &length) != 0)
        return QByteArray("<failed>");
    return QByteArray(buffer.constData(), length);
}

// Walks a window's rotation for the given number of steps. Each call receives the id the previous
// call returned, and the first call receives the empty string of a default QByteArray. A null
// result is recorded as "-" and leaves current unchanged. For example, channels A, B and C over 7
// steps give A B C A B C A.
QStringList rotation(MonitorWindow *window, int steps)
{
    QStringList ids;
    QByteArray current;
    for (int i = 0; i < steps; ++i) {
        MonitorChannel *next = window->NextRotationChannel(current.constData());
        if (!next) {
            ids << QStringLiteral("-");
            continue;
        }
        // The id is copied into current because the next call takes it back as the position to
        // continue from.
        current = next->id;
        ids << QString::fromLatin1(current);
    }
    return ids;
}

} // namespace

// QtTest runs each private slot as a test, and each slot ending in _data supplies the rows for the
// slot of the same name.
class TestMonitorScheme : public QObject
{
    Q_OBJECT
private slots:
    void printedForm_data();
    void printedForm();
    void readValues();
    void characterReferences();
    void readerCodes_data();
    void readerCodes();
    void failedReadKeepsDocument();
    void osdKeptWithoutElement();
    void boundedPrint();
    void files();
    void windowCounts();
    void windowsOutsideTheSlotsKeptAsRead_data();
    void windowsOutsideTheSlotsKeptAsRead();
    void rotationOrder();
    void taskAndProjectOperations();
    void clonesAreDeep();
    void unknownPartsTravelWithCopies();
    void dwellTimesAsRead_data();
    void dwellTimesAsRead();
    void textsTheFieldsDoNotHoldGoBackAsRead_data();
    void textsTheFieldsDoNotHoldGoBackAsRead();
};

// Each row pairs the fixture that is read with the fixture its print must equal. The full and
// empty documents print exactly as read, while the other two print in the normalized form kept in
// the .printed.xml files.
void TestMonitorScheme::printedForm_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("full") << "full.xml" << "full.xml";
    QTest::newRow("empty root") << "empty.xml" << "empty.xml";
    QTest::newRow("another layout") << "loose.xml" << "loose.printed.xml";
    QTest::newRow("parts it does not know") << "unknown.xml" << "unknown.printed.xml";
}

void TestMonitorScheme::printedForm()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    XMLMonitorScheme doc;
    QCOMPARE(doc.Parse(fixture("/monitorscheme/", input).constData()), 0);
    QCOMPARE(printed(doc), fixture("/monitorscheme/", expected));
    // The print reads back to itself.
    XMLMonitorScheme again;
    // Reading the print and printing it again must give the same bytes, so the printed form is a
    // fixed point of Parse followed by Serialize.
    QCOMPARE(again.Parse(printed(doc).constData()), 0);
    QCOMPARE(printed(again), fixture("/monitorscheme/", expected));
}

void TestMonitorScheme::readValues()
{
    XMLMonitorScheme doc;
    QCOMPARE(doc.Parse(fixture("/monitorscheme/", "full.xml").constData()), 0);
    // idCreator comes from the Tasks element's attribute and is kept as read.
    QCOMPARE(doc.IdCreator(), 7);
    MonitorTask *task = doc.FirstTask();
    QVERIFY(task);
    // Name holds GB18030 bytes, so it is decoded through the codec before it is compared with the
    // Unicode text.
    QCOMPARE(QTextCodec::codecForName("GB18030")->toUnicode(task->Name()), QString::fromUtf8("巡检"));
    QCOMPARE(task->Id(), 3);
    QCOMPARE(task->WindowCount(), 4);
    // Window numbers are 1-based in the text, 0-based in the records.
    QCOMPARE(task->Window(0)->Number(), 0);
    QCOMPARE(task->Window(0)->ChannelCount(), 2);
    const MonitorChannel *c = task->Window(0)->Channel(1);
    QCOMPARE(QByteArray(c->id), QByteArray("D1001C02"));
    QCOMPARE(c->subStream, 1);
    QCOMPARE(c->timeSpan, 20);
    QCOMPARE(c->presetPos, 3);
    QCOMPARE(c->no, 1);
    QCOMPARE(c->devType, 2);
    // text and devInfo hold the characters after entity decoding: ampersand, angle brackets, both
    // quote kinds, a DEL byte and a tab.
    QCOMPARE(QByteArray(c->text), QByteArray("Door & <rear>"));
    QCOMPARE(QByteArray(c->devInfo), QByteArray("Bus '101' \"A\"\x7f\t"));
    // A channel without the optional attributes has the new record's values.
    const MonitorChannel *plain = task->Window(0)->Channel(0);
    QCOMPARE(plain->no, -1);
    QCOMPARE(plain->presetPos, -1);
    QCOMPARE(QByteArray(plain->deviceId), QByteArray());
    // posY is an unsigned 16-bit field, so its stored maximum comes back as 65535, and bkcolor
    // keeps -1.
    QCOMPARE(doc.OsdText().posY, quint16(65535));
    QCOMPARE(doc.OsdText().bkcolor, -1);
    // NextTask continues the walk that FirstTask started. After the last task it returns null, and
    // it keeps returning null on repeated calls.
    QCOMPARE(doc.NextTask()->Id(), 7);
    QVERIFY(!doc.NextTask());
    QVERIFY(!doc.NextTask());

    MonitorProject *project = doc.FindProject("Weekday");
    QVERIFY(project);
    QCOMPARE(project->ItemCount(), 2);
    // Items keep their order in the text, so Item(1) is the project's second ITask.
    QCOMPARE(project->Item(1)->beginTime, 1200);

    XMLMonitorScheme loose;
    QCOMPARE(loose.Parse(fixture("/monitorscheme/", "loose.xml").constData()), 0);
    // posX keeps its low 16 bits; an OSD with enable 0 is read but not written.
    QCOMPARE(loose.OsdText().posX, quint16(10));
    QCOMPARE(loose.OsdText().bkcolor, 7);
    // A name longer than the field is cut to 63 bytes.
    QCOMPARE(int(std::strlen(loose.FirstTask()->Name())), 63);
    // Window numbers 0 and above the count are skipped with their channels.
    QCOMPARE(loose.FirstTask()->Window(0)->ChannelCount(), 0);
    QCOMPARE(loose.FirstTask()->Window(1)->ChannelCount(), 1);
    // An item's end minute, which another writer set, is kept; without one it is 0.
    QCOMPARE(loose.FindProject("P")->Item(0)->endTime, 120);
    XMLMonitorScheme noEnd;
    // An ITask with beginTime but no endTime still reads successfully.
    QCOMPARE(noEnd.Parse("<MonitorScheme><Projects><Project name=\"P\"><ITask id=\"1\" beginTime=\"5\"/></Project></Projects></MonitorScheme>"), 0);
    QCOMPARE(noEnd.FindProject("P")->Item(0)->endTime, 0);
}

// Names written as character references read as the characters in GB18030, the scheme's
// encoding, and are printed so.
void TestMonitorScheme::characterReferences()
{
    XMLMonitorScheme doc;
    // The name mixes a decimal and a hexadecimal character reference, and both forms are resolved.
    QCOMPARE(doc.Parse("<MonitorScheme><Tasks idCreator=\"2\"><Task id=\"1\" name=\"&#24033;&#x68C0;\" windows=\"1\">"
                       "<Window wndNO=\"1\"><Channel id=\"C1\" subStream=\"1\" timeSpan=\"10\" presetPos=\"-1\" "
                       "text=\"&#31449;&#x53F0;\"/></Window></Task></Tasks></MonitorScheme>"),
             0);
    QTextCodec *gb = QTextCodec::codecForName("GB18030");
    QCOMPARE(gb->toUnicode(doc.FirstTask()->Name()), QString::fromUtf8("巡检"));
    QCOMPARE(gb->toUnicode(doc.FirstTask()->Window(0)->Channel(0)->text), QString::fromUtf8("站台"));
    // The print carries the raw GB18030 bytes of the name, not the character references that were
    // read.
    QVERIFY(printed(doc).contains("name=\"" + gb->fromUnicode(QString::fromUtf8("巡检")) + "\""));
}

// Each row gives a text, the code Parse must return, and the LastError string. Text that is not
// well-formed gives -102, a root other than MonitorScheme gives -201, and a missing required
// attribute gives -202 with the attribute's name.
void TestMonitorScheme::readerCodes_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("error");
    QTest::newRow("empty") << QByteArray("") << -102
                           << QByteArray("Document Parse Data Failed, Maybe Invalid XML Format");
    QTest::newRow("malformed") << QByteArray("<MonitorScheme><Tasks idCreator=\"1\">") << -102
                               << QByteArray("Document Parse Data Failed, Maybe Invalid XML Format");
    // Replacing every '<' builds 100 opening <a> tags and then 100 closing ones inside the root.
    // This row expects that depth to be refused like malformed text.
    QTest::newRow("nested too deep")
        << "<MonitorScheme>" + QByteArray(100, '<').replace("<", "<a>") + QByteArray(100, '<').replace("<", "</a>")
               + "</MonitorScheme>"
        << -102
                                     << QByteArray("Document Parse Data Failed, Maybe Invalid XML Format");
    QTest::newRow("other root") << QByteArray("<Scheme/>") << -201 << QByteArray("Not Found Root Node");
    QTest::newRow("idCreator") << QByteArray("<MonitorScheme><Tasks/></MonitorScheme>") << -202
                               << QByteArray("Not Found Attribute=[idCreator]");
    // The first task is complete and only the second lacks windows, so a missing attribute in any
    // later element fails the whole read.
    QTest::newRow("task windows")
        << QByteArray("<MonitorScheme><Tasks idCreator=\"2\"><Task id=\"1\" name=\"A\" windows=\"1\"/>"
                      "<Task id=\"2\" name=\"B\"/></Tasks></MonitorScheme>")
        << -202 << QByteArray("Not Found Attribute=[windows]");
    QTest::newRow("window number")
        << QByteArray("<MonitorScheme><Tasks idCreator=\"1\"><Task id=\"1\" name=\"A\" windows=\"1\"><Window/>"
                      "</Task></Tasks></MonitorScheme>")
        << -202 << QByteArray("Not Found Attribute=[wndNO]");
    QTest::newRow("channel preset")
        << QByteArray("<MonitorScheme><Tasks idCreator=\"1\"><Task id=\"1\" name=\"A\" windows=\"1\"><Window wndNO=\"1\">"
                      "<Channel id=\"C\" subStream=\"1\" timeSpan=\"5\"/></Window></Task></Tasks></MonitorScheme>")
        << -202 << QByteArray("Not Found Attribute=[presetPos]");
    // posY is present but posX is not. The error still names posX.
    QTest::newRow("osd second attribute")
        << QByteArray("<MonitorScheme><OsdTxt enable=\"1\" posY=\"2\"/></MonitorScheme>") << -202
        << QByteArray("Not Found Attribute=[posX]");
    QTest::newRow("project name") << QByteArray("<MonitorScheme><Projects><Project/></Projects></MonitorScheme>")
                                  << -202 << QByteArray("Not Found Attribute=[name]");
    QTest::newRow("item begin")
        << QByteArray("<MonitorScheme><Projects><Project name=\"P\"><ITask id=\"1\"/></Project></Projects></MonitorScheme>")
        << -202 << QByteArray("Not Found Attribute=[beginTime]");
}

void TestMonitorScheme::readerCodes()
{
    QFETCH(QByteArray, text);
    QFETCH(int, code);
    QFETCH(QByteArray, error);
    XMLMonitorScheme doc;
    QCOMPARE(doc.Parse(text.constData()), code);
    QCOMPARE(QByteArray(doc.LastError()), error);
}

void TestMonitorScheme::failedReadKeepsDocument()
{
    // A text that fails leaves the document as it was: a later upload cannot wipe the server's.
    XMLMonitorScheme doc;
    QCOMPARE(doc.Parse(fixture("/monitorscheme/", "full.xml").constData()), 0);
    const QByteArray before = printed(doc);
    // The failures cover a truncated text, a foreign root, and a text whose OsdTxt and first task
    // are valid before the second task fails. The third shows that nothing read before the
    // failure, including enable 0 or task A, replaces the document.
    const QByteArray failing[] = {
        QByteArray("<MonitorScheme><Tasks"),
        QByteArray("<Other/>"),
        QByteArray("<MonitorScheme><OsdTxt enable=\"0\"/><Tasks idCreator=\"1\"><Task id=\"1\" windows=\"1\" "
                   "name=\"A\"/><Task id=\"2\"/></Tasks></MonitorScheme>"),
    };
    for (const QByteArray &text : failing) {
        // Any negative code counts as a failure here; the exact codes are pinned in readerCodes.
        QVERIFY(doc.Parse(text.constData()) < 0);
        QCOMPARE(printed(doc), before);
    }
    // A null text is refused with -101 before anything is read.
    QCOMPARE(doc.Parse(nullptr), -101);
    QCOMPARE(QByteArray(doc.LastError()), QByteArray("Invalid Param"));
    QCOMPARE(printed(doc), before);
}

void TestMonitorScheme::osdKeptWithoutElement()
{
    XMLMonitorScheme doc;
    // OSD fields set before Parse survive a text that has no OsdTxt element.
    doc.OsdText().enable = 1;
    doc.OsdText().color = 5;
    QCOMPARE(doc.Parse("<MonitorScheme/>"), 0);
    QCOMPARE(doc.OsdText().color, 5);
    // With enable 1 the element is printed, and the posX and posY that were never set print as 0.
    QVERIFY(printed(doc).contains("<OsdTxt enable=\"1\" posX=\"0\" posY=\"0\" color=\"5\""));
    doc.OsdText().enable = 0;
    // With enable 0 the element is left out, so the print equals the empty-root fixture.
    QCOMPARE(printed(doc), fixture("/monitorscheme/", "empty.xml"));
}

void TestMonitorScheme::boundedPrint()
{
    XMLMonitorScheme doc;
    QCOMPARE(doc.Parse(fixture("/monitorscheme/", "full.xml").constData()), 0);
    const QByteArray text = fixture("/monitorscheme/", "full.xml");
    int length = 0;
    // A null buffer or a null length pointer is refused with -101.
    QCOMPARE(doc.Serialize(nullptr, 100, &length), -101);
    QCOMPARE(doc.Serialize(QByteArray(10, ' ').data(), 10, nullptr), -101);
    // Exactly the text's length: no room for the zero.
    QByteArray buffer(text.size(), 'x');
    QCOMPARE(doc.Serialize(buffer.data(), buffer.size(), &length), -102);
    // Even when the print does not fit, the first byte is set to zero, so the buffer reads as an
    // empty string.
    QCOMPARE(buffer.at(0), '\0');
    QCOMPARE(QByteArray(doc.LastError()), QByteArray("Document to String Failed"));
    // One byte more than the text suffices: the reported length excludes the terminating zero,
    // which lands at buffer[length].
    buffer = QByteArray(text.size() + 1, 'x');
    QCOMPARE(doc.Serialize(buffer.data(), buffer.size(), &length), 0);
    QCOMPARE(length, text.size());
    QCOMPARE(buffer.at(length), '\0');
    QCOMPARE(buffer.left(length), text);
}

void TestMonitorScheme::files()
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath("scheme.xml"));
    XMLMonitorScheme doc;
    // A null path gives -101, while a path to a file that does not exist gives -102 with "Load
    // File Failed".
    QCOMPARE(doc.LoadFile(nullptr), -101);
    QCOMPARE(doc.LoadFile(path.constData()), -102);
    QCOMPARE(QByteArray(doc.LastError()), QByteArray("Load File Failed"));
    QCOMPARE(doc.Parse(fixture("/monitorscheme/", "full.xml").constData()), 0);
    // The saved file holds the same bytes that Serialize prints, so loading it back prints the
    // fixture again.
    QCOMPARE(doc.SaveFile(path.constData()), 0);
    QFile saved(QFile::decodeName(path));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), fixture("/monitorscheme/", "full.xml"));
    XMLMonitorScheme loaded;
    QCOMPARE(loaded.LoadFile(path.constData()), 0);
    QCOMPARE(printed(loaded), fixture("/monitorscheme/", "full.xml"));
    // Saving under directories that do not exist fails with -102 and "Save File Failed".
    QCOMPARE(doc.SaveFile(QFile::encodeName(dir.filePath("missing/dir/x.xml")).constData()), -102);
    QCOMPARE(QByteArray(doc.LastError()), QByteArray("Save File Failed"));
}

void TestMonitorScheme::windowCounts()
{
    MonitorTask task(1, "T", 0);
    // 65 exceeds the 64 window slots, so the call returns -1 and the count stays 0.
    QCOMPARE(task.SetWindowCount(65), -1);
    QCOMPARE(task.WindowCount(), 0);
    QVERIFY(!task.Window(0));
    // PutWindow stores a window in the slot its number names and returns 0. A slot beyond the
    // current count can be filled this way.
    QVERIFY(task.PutWindow(new MonitorWindow(0)) == 0);
    QVERIFY(task.PutWindow(new MonitorWindow(2)) == 0);
    MonitorWindow *kept = task.Window(2);
    kept->AddChannel("A", 1, 5, 0);
    QCOMPARE(task.SetWindowCount(4), 0);
    QCOMPARE(task.Window(2), kept); // existing windows stay, the missing ones are made
    QVERIFY(task.Window(1) && task.Window(3));
    // Slot 4 lies beyond the count of 4. Slot 64 and slot -1 lie outside the slots, and all three
    // return null.
    QVERIFY(!task.Window(4));
    QVERIFY(!task.Window(64));
    QVERIFY(!task.Window(-1));
    // Window number 64 has no slot, and a null window is refused. Both return -1.
    QCOMPARE(task.PutWindow(new MonitorWindow(64)), -1);
    QCOMPARE(task.PutWindow(nullptr), -1);

    // Shrinking to 2 deletes the windows in slots 2 and 3, including kept's channel.
    QCOMPARE(task.ResizeWindows(2), 0);
    QVERIFY(!task.Window(2));
    // Growing back fills the new slots with fresh, empty windows.
    QCOMPARE(task.ResizeWindows(64), 0);
    QCOMPARE(task.Window(2)->ChannelCount(), 0); // deleted channels do not come back
    QVERIFY(task.Window(63));
    // 65 is refused with -1 and leaves the count at 64.
    QCOMPARE(task.ResizeWindows(65), -1);
    QCOMPARE(task.WindowCount(), 64);

}

// Both counts lie outside 0 to 64: one above the slots and one below zero.
void TestMonitorScheme::windowsOutsideTheSlotsKeptAsRead_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("65 windows") << 65;
    QTest::newRow("negative count") << -2;
}

// A task whose window count the slots cannot hold: none of its windows is read, they are all
// written back as read (another writer's task keeps them through any upload), until the task's
// windows are set.
void TestMonitorScheme::windowsOutsideTheSlotsKeptAsRead()
{
    QFETCH(int, count);
    // The task's first window holds a channel with an unknown extra attribute, followed by a
    // comment. The next window is numbered 65 and holds an unknown Note element, and window 3 is
    // empty. Task 2 is an ordinary task.
    const QByteArray text = "<MonitorScheme><Tasks idCreator=\"2\"><Task id=\"1\" name=\"A\" windows=\""
        + QByteArray::number(count)
        + "\"><Window wndNO=\"1\">\n <Channel id=\"C\" subStream=\"1\" timeSpan=\"5\" presetPos=\"0\""
          " text=\"\xc7\xb0 &amp; x\" extra=\"7\"/><!-- note --></Window>"
          "<Window wndNO=\"65\"><Channel id=\"D\" subStream=\"2\" timeSpan=\"9\" presetPos=\"-1\"/>"
          "<Note>kept</Note></Window><Window wndNO=\"3\"/></Task>"
          "<Task id=\"2\" name=\"B\" windows=\"1\"/></Tasks></MonitorScheme>";
    // This is the expected print of the kept windows. Each level is indented by four spaces and
    // empty elements get a space before "/>". The comment is dropped, while unknown attributes,
    // the Note element, the raw text bytes and the &amp; escape stay as read.
    const QByteArray windows = "            <Window wndNO=\"1\">\n"
                               "                <Channel id=\"C\" subStream=\"1\" timeSpan=\"5\" presetPos=\"0\""
                               " text=\"\xc7\xb0 &amp; x\" extra=\"7\" />\n"
                               "            </Window>\n"
                               "            <Window wndNO=\"65\">\n"
                               "                <Channel id=\"D\" subStream=\"2\" timeSpan=\"9\" presetPos=\"-1\" />\n"
                               "                <Note>kept</Note>\n"
                               "            </Window>\n"
                               "            <Window wndNO=\"3\" />\n";
    const QByteArray task = "        <Task id=\"1\" name=\"A\" windows=\"" + QByteArray::number(count) + "\">\n"
        + windows + "        </Task>\n";
    XMLMonitorScheme doc;
    QCOMPARE(doc.Parse(text.constData()), 0);
    MonitorTask *a = doc.FindTaskById(1);
    // WindowCount reports the count as read, even though no slot was filled.
    QCOMPARE(a->WindowCount(), count);
    for (int i = 0; i < MonitorTask::MaxWindows; ++i)
        QVERIFY(!a->Window(i));
    QVERIFY(printed(doc).contains(task));
    // Read back, printed the same.
    XMLMonitorScheme again;
    QCOMPARE(again.Parse(printed(doc).constData()), 0);
    QCOMPARE(printed(again), printed(doc));

    // The editors' copies, and an edit of another task, keep them.
    std::unique_ptr<MonitorTask> copy(a->Clone());
    copy->SetName("A2");
    a->CopyFrom(copy.get());
    // Resizing another task must leave task 1's kept windows in the print.
    QCOMPARE(doc.FindTaskById(2)->ResizeWindows(4), 0);
    QVERIFY(printed(doc).contains(QByteArray(task).replace("name=\"A\"", "name=\"A2\"")));

    // Windows the operator sets replace them; the count then fits the slots.
    QCOMPARE(a->PutWindow(new MonitorWindow(0)), 0);
    a->Window(0)->AddChannel("E", 1, 5, 0);
    QVERIFY(a->KeptWindows().isEmpty());
    // The expected count is 64 when the read count was 65, and stays as read when it was negative.
    QCOMPARE(a->WindowCount(), count > 0 ? 64 : count);
    QVERIFY(!printed(doc).contains("wndNO=\"65\""));
    XMLMonitorScheme set;
    QCOMPARE(set.Parse(printed(doc).constData()), 0);
    // Only for the positive count does the reread text give task 1 a window 0 holding channel E.
    if (count > 0)
        QCOMPARE(QByteArray(set.FindTaskById(1)->Window(0)->Channel(0)->id), QByteArray("E"));
}

void TestMonitorScheme::rotationOrder()
{
    MonitorWindow window(0);
    // An empty window gives null on every call.
    QCOMPARE(rotation(&window, 2), (QStringList{"-", "-"}));
    window.AddChannel("A", 1, 10, 0);
    // A window with one channel returns that channel on every step.
    QCOMPARE(rotation(&window, 3), (QStringList{"A", "A", "A"}));
    window.AddChannel("B", 1, 10, 0);
    window.AddChannel("C", 1, 10, 0);
    QCOMPARE(rotation(&window, 7), (QStringList{"A", "B", "C", "A", "B", "C", "A"}));
    // An empty id starts again from the first.
    QCOMPARE(QByteArray(window.NextRotationChannel("")->id), QByteArray("A"));
    QCOMPARE(window.RemoveChannel("B"), 0);
    // Removing an id that is no longer present returns -1.
    QCOMPARE(window.RemoveChannel("B"), -1);
    QStringList walked;
    // FirstChannel starts a walk that NextChannel continues until it returns null. The remaining
    // channels keep their order.
    for (MonitorChannel *c = window.FirstChannel(); c; c = window.NextChannel())
        walked << QString::fromLatin1(c->id);
    QCOMPARE(walked, (QStringList{"A", "C"}));
}

void TestMonitorScheme::taskAndProjectOperations()
{
    XMLMonitorScheme doc;
    // AddTask takes ids from the counter: 1, then 2. A null name gives null.
    MonitorTask *a = doc.AddTask("A", 4);
    MonitorTask *b = doc.AddTask("B", 1);
    QVERIFY(!doc.AddTask(nullptr, 1));
    QCOMPARE(a->Id(), 1);
    QCOMPARE(b->Id(), 2);
    // The pushed task's own id 99 is replaced, and the document gives it 3.
    QCOMPARE(doc.PushTask(new MonitorTask(99, "C", 1)), 0);
    QCOMPARE(doc.FindTask("C")->Id(), 3);
    QCOMPARE(doc.PushTask(nullptr), -1);
    // Names are cut to 63 bytes, lookups compare the cut name.
    const QByteArray longName(80, 'L');
    doc.AddTask(longName.constData(), 1);
    QVERIFY(doc.TaskExists(longName.constData()));
    // GB18030 names are cut between characters: 40 two-byte ones keep 31 (62 bytes).
    const QByteArray gbName = QByteArray("\xB1\xB1").repeated(40);
    MonitorTask *gb = doc.AddTask(gbName.constData(), 1);
    // 31 whole two-byte characters fit in 63 bytes, so the stored name is the first 62 bytes and
    // no character is split.
    QCOMPARE(QByteArray(gb->Name()), gbName.left(62));
    QVERIFY(doc.TaskExists(gbName.constData()));
    QVERIFY(doc.RemoveTask(gbName.constData()) == 0);

    MonitorProject *day = doc.AddProject("Day");
    MonitorProject *night = doc.AddProject("Night");
    day->AddItem(1, 480, 0);
    day->AddItem(2, 600, 0);
    day->AddItem(1, 900, 0);
    night->AddItem(1, 1200, 0);
    // Removing a task also removes every project item that names its id. Day loses both items for
    // task 1 (480 and 900) and keeps the one for task 2, while Night loses its only item.
    QCOMPARE(doc.RemoveTask("A"), 0);
    QCOMPARE(day->ItemCount(), 1);
    QCOMPARE(night->ItemCount(), 0);
    QCOMPARE(doc.RemoveTask("A"), -1);
    // A null name removes nothing and still returns 0.
    QCOMPARE(doc.RemoveTask(nullptr), 0);
    // Removing task 2 by id deletes Day's last item.
    QCOMPARE(doc.RemoveTaskById(2), 0);
    QCOMPARE(day->ItemCount(), 0);
    QCOMPARE(doc.RemoveTaskById(2), -1);
    // An unknown project name returns 0, while a null name returns -1.
    QCOMPARE(doc.RemoveProject("None"), 0);
    QCOMPARE(doc.RemoveProject(nullptr), -1);
    QCOMPARE(doc.RemoveProject("Day"), 0);
    QVERIFY(!doc.ProjectExists("Day"));

    // AddItem returns the new item. ItemExists and RemoveItem match on both the task id and the
    // begin minute, so a begin of 61 does not match 60.
    QVERIFY(night->AddItem(5, 60, 0));
    QVERIFY(night->ItemExists(5, 60));
    QCOMPARE(night->RemoveItem(5, 61), -1);
    QCOMPARE(night->RemoveItem(5, 60), 0);

    // Two tasks with one id from a text: the first keeps it, the second takes a free one.
    XMLMonitorScheme twins;
    QCOMPARE(twins.Parse("<MonitorScheme><Tasks idCreator=\"1\"><Task id=\"4\" name=\"X\" windows=\"1\"/>"
                         "<Task id=\"4\" name=\"Y\" windows=\"1\"/><Task id=\"2\" name=\"Z\" windows=\"1\"/>"
                         "</Tasks></MonitorScheme>"),
             0);
    QCOMPARE(QByteArray(twins.FindTaskById(4)->Name()), QByteArray("X"));
    // Y cannot keep id 4 and is given 3, while Z keeps its own id 2.
    QCOMPARE(twins.FindTask("Y")->Id(), 3);
    QCOMPARE(twins.FindTask("Z")->Id(), 2);
    // Print returns the whole text, which carries the reassigned id.
    QVERIFY(twins.Print().contains("<Task id=\"3\""));
    twins.ClearTasks();
    QCOMPARE(twins.TaskCount(), 0);
    // After ClearTasks the next id starts again at 1.
    QCOMPARE(twins.NextTaskId(), 1);
}

void TestMonitorScheme::clonesAreDeep()
{
    XMLMonitorScheme doc;
    QCOMPARE(doc.Parse(fixture("/monitorscheme/", "full.xml").constData()), 0);
    MonitorTask *task = doc.FirstTask();
    std::unique_ptr<MonitorTask> copy(task->Clone());
    // Adding a channel and renaming the copy leave the source untouched, which shows windows and
    // channels are copied rather than shared.
    copy->Window(0)->AddChannel("NEW", 1, 5, 0);
    copy->SetName("Other");
    QCOMPARE(task->Window(0)->ChannelCount(), 2);
    QCOMPARE(copy->Window(0)->ChannelCount(), 3);
    // The copied channel's devInfo, with its escaped characters, matches the source byte for byte.
    QCOMPARE(QByteArray(copy->Window(0)->Channel(1)->devInfo), QByteArray(task->Window(0)->Channel(1)->devInfo));
    // CopyFrom replaces every window.
    MonitorTask target(0, "", 9);
    // The target first gets 9 windows and a channel in its last window.
    target.SetWindowCount(9);
    target.Window(8)->AddChannel("OLD", 1, 5, 0);
    // After CopyFrom the target has the source's 4 windows and id 3, and its old window in slot 8
    // is gone.
    QCOMPARE(target.CopyFrom(task), 0);
    QVERIFY(!target.Window(8));
    QCOMPARE(target.WindowCount(), 4);
    QCOMPARE(target.Id(), 3);
    // A null source is refused with -1.
    QCOMPARE(target.CopyFrom(nullptr), -1);
    std::unique_ptr<MonitorProject> project(doc.FindProject("Weekday")->Clone());
    // Clearing the cloned project's items leaves the document's project with its 2 items.
    project->ClearItems();
    QCOMPARE(doc.FindProject("Weekday")->ItemCount(), 2);
}

// The editors and the runner work on copies and save them back: what the text held that the
// records do not know goes with every copy, and the operator's edit of a known field keeps it.
void TestMonitorScheme::unknownPartsTravelWithCopies()
{
    XMLMonitorScheme doc;
    QCOMPARE(doc.Parse(fixture("/monitorscheme/", "unknown.xml").constData()), 0);
    const QByteArray before = printed(doc);
    MonitorTask *task = doc.FindTaskById(4);
    std::unique_ptr<MonitorTask> copy(task->Clone());
    // Only the name and the first channel's dwell are edited. Everything else must print exactly
    // as before.
    copy->SetName("Gate");
    copy->Window(0)->Channel(0)->timeSpan = 45;
    task->CopyFrom(copy.get());
    MonitorProject *week = doc.FindProject("Week");
    // The project is cloned and the original removed. PushProject then takes ownership of the
    // clone, hence release.
    std::unique_ptr<MonitorProject> project(week->Clone());
    QCOMPARE(doc.RemoveProject("Week"), 0);
    QCOMPARE(doc.PushProject(project.release()), 0);
    QByteArray expected = before;
    // The expected print differs from the first one only in these two values.
    expected.replace("name=\"Yard\"", "name=\"Gate\"").replace("timeSpan=\"30\"", "timeSpan=\"45\"");
    QCOMPARE(printed(doc), expected);
    // A copy that joins another document (a task saved as new) holds them too.
    XMLMonitorScheme other;
    // The clone pushed into a fresh document prints the unknown attributes and elements of the
    // task, its windows and its channels.
    QCOMPARE(other.PushTask(task->Clone()), 0);
    const QByteArray pushed = printed(other);
    for (const char *part : {"layout=\"wide\"", "<Schedule days=\"1-5\" />", "border=\"1\"", "zoom=\"2\"",
                             "<Overlay kind=\"clock\" />"})
        QVERIFY2(pushed.contains(part), part);
}

// A dwell time beyond 32 bits is the longest one, never its low bits, and goes back as written
// until the operator sets another.
void TestMonitorScheme::dwellTimesAsRead_data()
{
    // In range the value is stored as is. Beyond 32 bits it clamps to INT32_MAX, and below 32 bits
    // it clamps to INT32_MIN.
    QTest::addColumn<QByteArray>("span");
    QTest::addColumn<int>("dwell");
    QTest::newRow("plain") << QByteArray("300") << 300;
    QTest::newRow("beyond 32 bits") << QByteArray("99999999999") << INT32_MAX;
    QTest::newRow("below 32 bits") << QByteArray("-99999999999") << INT32_MIN;
}

void TestMonitorScheme::dwellTimesAsRead()
{
    QFETCH(QByteArray, span);
    QFETCH(int, dwell);
    const QByteArray text = "<MonitorScheme><Tasks idCreator=\"2\"><Task id=\"1\" windows=\"1\" name=\"T\"><Window wndNO=\"1\">"
                            "<Channel id=\"C\" subStream=\"0\" timeSpan=\"" + span + "\" presetPos=\"-1\"/>"
                            "</Window></Task></Tasks></MonitorScheme>";
    XMLMonitorScheme doc;
    QCOMPARE(doc.Parse(text.constData()), 0);
    MonitorChannel *channel = doc.FindTaskById(1)->Window(0)->Channel(0);
    QCOMPARE(channel->timeSpan, dwell);
    // The field holds the clamped value while the print keeps the digits as written.
    QVERIFY(printed(doc).contains("timeSpan=\"" + span + "\""));
    std::unique_ptr<MonitorTask> copy(doc.FindTaskById(1)->Clone());
    // A clone carries the clamped value in its field.
    QVERIFY(copy->Window(0)->Channel(0)->timeSpan == dwell);
    // Assigning a new dwell replaces the kept text in the print.
    channel->timeSpan = 45;
    QVERIFY(printed(doc).contains("timeSpan=\"45\""));
}

// Texts another writer put in that a field does not hold as written (a name or id longer than
// its field, GB18030 included; a number beyond its field or written in another form) go back as
// read when another task is renamed; a task renamed by the operator takes its new name.
void TestMonitorScheme::textsTheFieldsDoNotHoldGoBackAsRead_data()
{
    QTest::addColumn<QByteArray>("key");  // the place in the text below
    QTest::addColumn<QByteArray>("text"); // what another writer put there
    // Twenty repeats of a two-character name give 80 GB18030 bytes, more than the 63 a name keeps.
    const QByteArray patrol = QTextCodec::codecForName("GB18030")->fromUnicode(QString::fromUtf8("巡检").repeated(20));
    QTest::newRow("task name longer than its field, GB18030") << QByteArray("NAME") << patrol;
    // The remaining long rows give 40, 40, 330 and 96 bytes. The numeric rows exceed 32 bits,
    // exceed 16 bits for posX, or carry a leading sign.
    QTest::newRow("channel id longer than its field") << QByteArray("CID") << QByteArray("D1001C02").repeated(5);
    QTest::newRow("device id longer than its field") << QByteArray("DEV") << QByteArray("D1001").repeated(8);
    QTest::newRow("channel text longer than its field") << QByteArray("TEXT") << QByteArray("Depot gate ").repeated(30);
    QTest::newRow("preset beyond 32 bits") << QByteArray("PRESET") << QByteArray("4294967297");
    QTest::newRow("stream with a sign") << QByteArray("SUB") << QByteArray("+1");
    QTest::newRow("text position beyond 16 bits") << QByteArray("POSX") << QByteArray("70000");
    QTest::newRow("text settings off") << QByteArray("ENABLE") << QByteArray("0");
    QTest::newRow("project name longer than its field") << QByteArray("PROJ") << QByteArray("Night shift ").repeated(8);
    QTest::newRow("plan start beyond 32 bits") << QByteArray("BEGIN") << QByteArray("99999999999");
}

void TestMonitorScheme::textsTheFieldsDoNotHoldGoBackAsRead()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, text);
    // Each key appears in the template as a quoted attribute value. Every key gets a default
    // value, and the row's key gets the row's text instead.
    QMap<QByteArray, QByteArray> values{{"NAME", "Depot"}, {"CID", "D1001C02"}, {"DEV", "D1001"}, {"TEXT", "Gate"},
                                        {"PRESET", "3"}, {"SUB", "1"}, {"POSX", "10"}, {"PROJ", "Night"},
                                        {"BEGIN", "60"}, {"ENABLE", "1"}};
    values[key] = text;
    QByteArray scheme = "<MonitorScheme>"
                        "<OsdTxt enable=\"ENABLE\" posX=\"POSX\" posY=\"2\" color=\"0\" fontSize=\"12\" font=\"0\" bold=\"0\""
                        " transparent=\"0\" bkcolor=\"0\"/>"
                        "<Tasks idCreator=\"3\"><Task id=\"1\" windows=\"1\" name=\"NAME\"><Window wndNO=\"1\">"
                        "<Channel id=\"CID\" subStream=\"SUB\" timeSpan=\"10\" presetPos=\"PRESET\" deviceId=\"DEV\" text=\"TEXT\"/>"
                        "</Window></Task><Task id=\"2\" windows=\"1\" name=\"Other\"/></Tasks>"
                        "<Projects><Project name=\"PROJ\"><ITask id=\"1\" beginTime=\"BEGIN\" endTime=\"600\"/></Project></Projects>"
                        "</MonitorScheme>";
    // The surrounding quotes keep a key from matching inside other text. For example, NAME is
    // replaced only where the whole value is "NAME".
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        scheme.replace("\"" + it.key() + "\"", "\"" + it.value() + "\"");
    XMLMonitorScheme doc;
    QCOMPARE(doc.Parse(scheme.constData()), 0);
    // Renaming task 2 is an edit elsewhere in the document. The value under test must still print
    // as written.
    doc.FindTaskById(2)->SetName("Renamed");
    const QByteArray print = printed(doc);
    QVERIFY2(print.contains("name=\"Renamed\""), print.constData());
    // For ENABLE the check looks at the OsdTxt element itself, because a plain search for ="0"
    // would also match color and the other zero attributes.
    QVERIFY2(print.contains(key == "ENABLE" ? "<OsdTxt enable=\"0\" posX=\"10\"" : "=\"" + text + "\""), print.constData());
    XMLMonitorScheme again;
    QCOMPARE(again.Parse(print.constData()), 0);
    // The print reads back and prints identically.
    QCOMPARE(printed(again), print);
    // Once the operator renames task 1, the kept long name no longer appears anywhere in the
    // print.
    if (key == "NAME") {
        doc.FindTaskById(1)->SetName("Yard");
        QVERIFY2(printed(doc).contains("name=\"Yard\""), printed(doc).constData());
        QVERIFY(!printed(doc).contains(text));
    }
}

// QTEST_MAIN supplies main for the test class. The moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(TestMonitorScheme)
#include "tst_monitorscheme.moc"
