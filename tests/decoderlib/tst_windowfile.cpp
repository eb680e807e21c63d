// Window file: its text byte for byte (header, items, number forms), round trips through a decoder
// that keeps files, and the multi-packet transfer with its failures.
#include "helper_canvastext.h"
#include "helper_decodertest.h"

#include <atomic>
#include <thread>
#include <vector>

#include <QtTest>

namespace {
const char *const kWindowFileIp = "127.0.0.31";
const uint32_t kWindowFileId = 0x31323334;
// A read packet of the window file.
Bytes readPacket(uint8_t count, uint8_t index, const std::string &text, uint8_t type = 1)
{
    // Builds a read answer. The 2 after the id marks a read, followed by the file type (1 by
    // default), the packet count, this packet's index counted from 1, and then the text as body.
    return FakeDecoder::frame(kWindowFileId, 2, type, count, index, FakeDecoder::text(text));
}

Bytes writeReply(uint8_t type, uint8_t count, uint8_t index, uint8_t status)
{
    // A write answer echoes the type, count and index of the packet it answers and carries a
    // single status byte as body.
    return FakeDecoder::frame(kWindowFileId, 1, type, count, index, Bytes{status});
}

// The read reply of a file the decoder does not hold.
Bytes noFileReply(uint8_t type)
{
    // Count and index are 0, with one status byte of 0. readFailures shows that a one-byte body of
    // 0 or 1 reads as no file: err 0 and no canvas.
    return FakeDecoder::frame(kWindowFileId, 2, type, 0, 0, Bytes{0});
}

// The write packets among the requests (a relation file write reads the decoder's file first).
std::vector<Bytes> writePackets(const std::vector<Bytes> &requests)
{
    std::vector<Bytes> out;
    for (const Bytes &r : requests) {
        // Byte 7 follows the 0x82 head, the two length bytes and the four id bytes, and holds the
        // command. A 1 there marks a write, so read requests (byte 7 of 2) are left out. The size
        // check keeps bytes 7 and 8 inside the frame.
        if (r.size() > 8 && r[7] == 1)
            out.push_back(r);
    }
    return out;
}

HdPipWindow *pip(uint32_t id, double x1, double y1, double x2, double y2)
{
    // Both ids take the same value, which is why a written pp starts with that id twice, as in
    // "9,9,...".
    HdPipWindow *p = NetworkHdMallocPipWindow();
    *p = HdPipWindow{id, id, x1, y1, x2, y2, {}, nullptr};
    return p;
}

HdWindow *window(uint32_t id, double x1, double y1, double x2, double y2)
{
    // As with pip, both ids get the same value and the window has no successor.
    HdWindow *w = NetworkHdMallocWindow();
    *w = HdWindow{id, id, x1, y1, x2, y2, nullptr};
    return w;
}

// A 5 x 5 wall with every screen split 6 x 6: its window file needs two packets.
HdCanvas *bigWall()
{
    HdCanvas *c = wall(5, 5);
    // Each screen of the 5 x 5 wall has one window, and splitting it 6 x 6 gives 25 x 36 = 900
    // windows. Their text passes the 30000 bytes one packet carries (see packetSplit).
    for (HdScreen *s = c->screens; s; s = s->next)
        NetworkHdWindowSplitSub(6, 6, s->windows->num, &c);
    return c;
}

// A frame without its login id (which changes with every login of the test).
Bytes withoutId(Bytes b)
{
    // A frame shorter than 7 bytes has no whole id and is returned as it is. Erasing bytes 3 to 6
    // turns 82 00 09 <id> 01 01 01 01 00 into 82 00 09 01 01 01 01 00, so expected hex stays the
    // same across logins.
    if (b.size() >= 7)
        b.erase(b.begin() + 3, b.begin() + 7);
    return b;
}

// Relation file text with one step whose begin time is filled up to the wanted text length.
HdWinListNode *relationOfLength(size_t textLength)
{
    // base is the whole relation text with an empty beginTime. Filling beginTime with textLength -
    // base.size() 'b's makes the written text exactly textLength bytes long, so textLength must
    // not be below base.size().
    const std::string base = "@454/[{\"id\":1,\"outputId\":\"1\",\"inputId\":\"2\",\"longTime\":\"3\",\"beginTime\":\"\","
                             "\"endTime\":\"\",\"gn\":null}]";
    // One window node with id 1 holding a single turning step, whose begin time is the filler.
    auto *w = static_cast<HdWinListNode *>(NetworkHdMallocWinList());
    auto *s = static_cast<HdInputTurningNode *>(NetworkHdMallocInputTurningList());
    *s = HdInputTurningNode{2, 3, strdup(std::string(textLength - base.size(), 'b').c_str()), nullptr, 0, nullptr};
    *w = HdWinListNode{1, nullptr, s};
    return w;
}

// A decoder's window file with what the records do not hold: keys the firmware adds (a GB18030
// name among them, and an object), an element that is neither screen nor PIP, number forms the
// writer does not use (0840, 420.0, 1.50), a click mark beyond its field and a split screen whose
// "pp" names a window more than its "up" has.
const std::string kHeldHeader = "@454/0840/420/1/2/1/0/[";
const std::string kHeldScreen1 = "{\"id\":1,\"nm\":\"\xC4\xCF\xC3\xC5\",\"st\":0,\"cl\":0,\"pp\":\"1,1\","
                                 "\"up\":\"0,0,420.0,420\",\"ex\":{\"v\":1.50,\"l\":[1,2]}}";
// Id 0 with st -1: itemState shows a negative st yields neither a screen nor a PIP, yet
// whatTheDecoderWroteComesBack expects this element back unchanged.
const std::string kHeldOther = "{\"id\":0,\"st\":-1,\"cl\":0,\"fw\":\"V2.1\"}";
const std::string kHeldScreen2 = "{\"id\":2,\"st\":2,\"cl\":4294967296,\"pp\":\"2,2,0,0,210,420;3,3,210,0,420,420;9,9,0,0,1,1\","
                                 "\"up\":\"420,0,630,420;630,0,840,420\",\"gb\":\"\xC4\xCF\"}";

// The header's closing "[" plus the one added here give the "[[" the reader looks for. kHeldOther
// always sits between the two screen items, and either screen can be swapped for an edited one.
std::string heldFile(const std::string &screen1 = kHeldScreen1, const std::string &screen2 = kHeldScreen2)
{
    return kHeldHeader + "[" + screen1 + "," + kHeldOther + "," + screen2 + "]";
}

} // namespace

class TestWindowFile : public QObject, private DecoderSession {
    Q_OBJECT

private:

    // Removing file 1 first means fileText shows only what this write produced. On a failed write
    // the returned string names the result, so the QCOMPARE output shows it.
    std::string writeAndFetch(HdCanvas *c)
    {
        m_fake->removeFile(1);
        const int r = NetworkHdWindowConfigFile(c, m_socket);
        if (r != 0)
            return "write result " + std::to_string(r);
        return m_fake->fileText(1);
    }

private slots:
    void initTestCase() { startAndLogin(kWindowFileIp, kWindowFileId); }

    void cleanupTestCase() { logout(); }

    // File types 1 and 7 are the window file and the relation file, the two this test writes and
    // reads.
    void init() { resetDecoder({1, 7}); }

    void cleanup() { checkScriptTaken(true); }

    // Numbers go as plain digits when whole, else in the _gcvt form: 8 significant digits in a
    // screen's "pp", 16 in "up"; a trailing "." stays and exponents have three digits.
    void numberForms_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("pp");
        QTest::addColumn<QString>("up");
        QTest::newRow("whole") << 140.0 << "140" << "140";
        QTest::newRow("half") << 52.5 << "52.5" << "52.5";
        QTest::newRow("negative") << -52.5 << "-52.5" << "-52.5";
        // 1148 / 3 = 382.666...; 8 significant digits end it in 7 for pp, while 16 give
        // 382.6666666666667 for up.
        QTest::newRow("thirds") << 1148.0 / 3 << "382.66667" << "382.6666666666667";
        // At 8 significant digits 209.999999999 rounds up to 210 and keeps its point; 16 digits
        // hold the value as given.
        QTest::newRow("rounds to whole keeps the point") << 209.999999999 << "210." << "209.999999999";
        QTest::newRow("below one") << 0.5 << "0.5" << "0.5";
        // 0.1 + 0.2 is a little above 0.3 in binary, but even 16 significant digits round it to
        // 0.3.
        QTest::newRow("binary noise") << 0.1 + 0.2 << "0.3" << "0.3";
        // Below a tenth the exponent form is used in both fields, with the mantissa's point kept.
        QTest::newRow("below a tenth") << 0.05 << "5.e-002" << "5.e-002";
        QTest::newRow("tiny") << 1e-7 / 3 << "3.3333333e-008" << "3.333333333333333e-008";
    }

    void numberForms()
    {
        QFETCH(double, value);
        QFETCH(QString, pp);
        QFETCH(QString, up);
        CanvasPtr c{wall(1, 1, 0, 0)};
        // st 2 makes the screen write its window in both fields. x1 therefore shows in pp after
        // the id pair, as in 1,1,x1,0,420,420, and in up as the rectangle x1,0,420,420.
        c.c->screens->st = 2;
        c.c->screens->windows->x1 = value;
        const std::string expected = "@454/420/420/1/1/0/0/[[{\"id\":1,\"st\":2,\"cl\":0,\"pp\":\"1,1," + pp.toStdString()
                                     + ",0,420,420\",\"up\":\"" + up.toStdString() + ",0,420,420\"}]";
        QCOMPARE(QString::fromStdString(writeAndFetch(c.c)), QString::fromStdString(expected));
        // and the reader takes the text back
        int32_t err = 1;
        CanvasPtr back{NetworkHdGetWindowConfigFile(&err, m_socket)};
        QCOMPARE(err, 0);
        QVERIFY(back.c);
        // The tolerance is relative, 1e-7 of the value, allowing for the 8 significant digits pp
        // keeps. No row has a value of 0, where it would require exact equality.
        QVERIFY(qAbs(back.c->screens->windows->x1 - value) <= qAbs(value) * 1e-7);
    }

    void screenInitSendsTvInitThenTheFile()
    {
        int32_t err = 1;
        CanvasPtr c{NetworkHdScreenInit(1, 1, 1, 0, &err, m_socket)};
        QCOMPARE(err, 0);
        QVERIFY(c.c);
        const auto requests = m_fake->requests();
        QCOMPARE(requests.size(), size_t(2));
        // The init first sends a control request whose data are 01 followed by its first three
        // arguments (1, 1, 1 here), then writes the new layout as a one-packet window file.
        QCOMPARE(hexOf(requests[0]), hexOf(controlRequest(kWindowFileId, 1, 0, "01 01 01 01")));
        const std::string text = "@454/420/420/1/1/1/0/[[{\"id\":1,\"st\":0,\"cl\":0,\"pp\":\"1,1\",\"up\":\"0,0,420,420\"}]";
        QCOMPARE(hexOf(requests[1]), hexOf(FakeDecoder::frame(kWindowFileId, 1, 1, 1, 1, FakeDecoder::text(text))));

        CanvasPtr big{NetworkHdScreenInit(4, 4, 1, 0, &err, m_socket)};
        QCOMPARE(err, 0);
        // A 4 x 4 wall makes a header of 1680 = 4 x 420 each way.
        QVERIFY(QString::fromStdString(m_fake->fileText(1)).startsWith("@454/1680/1680/4/4/1/0/[[{"));
        // Index 2 is the second init's control request, coming right after the first init's two
        // requests; its data carry 04 04 from the 4 x 4 arguments.
        QCOMPARE(hexOf(m_fake->requests()[2]), hexOf(controlRequest(kWindowFileId, 1, 0, "01 04 04 01")));
    }

    void screenInitFailures()
    {
        int32_t err = 0;
        // Zero rows is refused before anything is sent.
        QVERIFY(!NetworkHdScreenInit(0, 3, 1, 0, &err, m_socket));
        QCOMPARE(err, -1);
        QCOMPARE(m_fake->requestCount(), size_t(0));
        // The scripted reply answers another command, so the init fails with -3 and writes no
        // file.
        m_fake->scriptFrame(FakeDecoder::reply(1, 1, 0));
        QVERIFY(!NetworkHdScreenInit(2, 3, 1, 0, &err, m_socket));
        QCOMPARE(err, -3);
        QVERIFY(!m_fake->hasFile(1));
        checkDroppedAndLoginAgain(kWindowFileId); // the reply of another command
    }

    void freshWallReadsBack()
    {
        CanvasPtr c{wall(2, 2)};
        const std::string text = writeAndFetch(c.c);
        // On a 2 x 2 wall of 420-unit screens, screen 3 is row 2, column 1, so its window covers
        // 0,420 to 420,840.
        QVERIFY(QString::fromStdString(text).contains("{\"id\":3,\"st\":0,\"cl\":0,\"pp\":\"3,3\",\"up\":\"0,420,420,840\"}"));
        int32_t err = 1;
        CanvasPtr back{NetworkHdGetWindowConfigFile(&err, m_socket)};
        QCOMPARE(err, 0);
        QCOMPARE(canvasLines(back.c), QStringList({"840x840 2x2 flag1 mode0", "s1 st0 cl0 [0,0,420,420] 1/1@0,0,420,420",
                                                   "s2 st0 cl0 [420,0,840,420] 2/2@420,0,840,420",
                                                   "s3 st0 cl0 [0,420,420,840] 3/3@0,420,420,840",
                                                   "s4 st0 cl0 [420,420,840,840] 4/4@420,420,840,840"}));
    }

    void splitScreenText()
    {
        CanvasPtr c{wall(2, 2)};
        // Splitting screen 1's window 2 x 2 keeps id 1 for the top-left cell and gives the other
        // three cells ids 5 to 7, after the four screens' windows 1 to 4. Each cell is 210 units.
        QCOMPARE(NetworkHdWindowSplitSub(2, 2, 1, &c.c), 0);
        const QString text = QString::fromStdString(writeAndFetch(c.c));
        QVERIFY2(text.contains("{\"id\":1,\"st\":2,\"cl\":0,\"pp\":\"1,1,0,0,210,210;5,5,210,0,420,210;6,6,0,210,210,420;"
                               "7,7,210,210,420,420\",\"up\":\"0,0,210,210;210,0,420,210;0,210,210,420;210,210,420,420\"}"),
                 qPrintable(text));
    }

    void jointScreensTextAndReadBack()
    {
        CanvasPtr c{wall(1, 2)};
        // The joint window keeps id 1 and covers 0,0 to 840,420. Each screen's pp holds its own
        // part of it (0..420, then 420..840) followed by 840,420, and up holds the whole window.
        QCOMPARE(NetworkHdWindowJointSub(1, 2, &c.c), 0);
        const QString text = QString::fromStdString(writeAndFetch(c.c));
        QVERIFY2(text.endsWith("[[{\"id\":1,\"st\":1,\"cl\":0,\"pp\":\"1,1,0,0,420,420,840,420\",\"up\":\"0,0,840,420\"},"
                               "{\"id\":2,\"st\":1,\"cl\":0,\"pp\":\"1,1,420,0,840,420,840,420\",\"up\":\"0,0,840,420\"}]"),
                 qPrintable(text));
        int32_t err = 1;
        CanvasPtr back{NetworkHdGetWindowConfigFile(&err, m_socket)};
        QCOMPARE(err, 0);
        QCOMPARE(canvasLines(back.c), QStringList({"840x420 1x2 flag1 mode0", "s1 st1 cl0 [0,0,420,420] j2x1 1/1@0,0,840,420",
                                                   "s2 st1 cl0 [420,0,840,420] j2x1 1/1@0,0,840,420"}));
    }

    void pipAcrossTwoScreensText()
    {
        CanvasPtr c{wall(1, 2)};
        // The same PIP on both screens spans x 210 to 630, across the screen border at 420.
        c.c->screens->pips = pip(9, 210, 84, 630, 336);
        c.c->screens->next->pips = pip(9, 210, 84, 630, 336);
        const QString text = QString::fromStdString(writeAndFetch(c.c));
        // Screen 1's part runs 210..420 in its own coordinates, and the PIP measures 420 x 252
        // (630 - 210, 336 - 84). The part then appears as offset and size fractions of the PIP: 0,
        // 0, 0.5, 1.
        QVERIFY2(text.contains("{\"id\":1,\"st\":3,\"cl\":0,\"pp\":\"9,9,210,84,420,336,420,252,0,0,0.5,1\",\"up\":\"210,84,630,336\"}"),
                 qPrintable(text));
        // Screen 2's part runs from local 0 to 630 - 420 = 210 and begins half way across the PIP,
        // hence 0.5,0,0.5,1.
        QVERIFY2(text.contains("{\"id\":2,\"st\":3,\"cl\":0,\"pp\":\"9,9,0,84,210,336,420,252,0.5,0,0.5,1\",\"up\":\"210,84,630,336\"}"),
                 qPrintable(text));
        // a PIP inside one screen: fractions 0, 0, 1, 1
        NetworkHdFree(c.c->screens->pips);
        c.c->screens->pips = nullptr;
        // Wholly inside screen 2, 500..600 becomes local 80..180 and the size 100 x 252.
        c.c->screens->next->pips->x1 = 500;
        c.c->screens->next->pips->x2 = 600;
        const QString inside = QString::fromStdString(writeAndFetch(c.c));
        QVERIFY2(inside.contains("\"pp\":\"9,9,80,84,180,336,100,252,0,0,1,1\""), qPrintable(inside));
    }

    void roundTripOfAnEditedWall()
    {
        CanvasPtr c{wall(2, 3, 2, 1)};
        QCOMPARE(NetworkHdWindowSplitSub(1, 8, 1, &c.c), 0);      // 52.5-unit cells
        QCOMPARE(NetworkHdWindowSplitSub(3, 1, 2, &c.c), 0);      // 140-unit rows
        QCOMPARE(NetworkHdWindowJointSub(5, 6, &c.c), 0);         // screens 5 and 6 joined
        HdScreen *s4 = const_cast<HdScreen *>(screenOf(c.c, 4));
        s4->pips = pip(40, 100, 500, 300, 700);
        s4->cl = 100;
        const std::string text = writeAndFetch(c.c);
        // wall(2, 3, 2, 1) yields 1260/840/2/3/2/1: three columns and two rows of 420 units, then
        // rows, columns, flag 2 and mode 1.
        QVERIFY(text.rfind("@454/1260/840/2/3/2/1/[[", 0) == 0);
        int32_t err = 1;
        CanvasPtr back{NetworkHdGetWindowConfigFile(&err, m_socket)};
        QCOMPARE(err, 0);
        // The read canvas must match the edited one line for line, including the splits, the
        // joint, the PIP and cl 100 on screen 4.
        QCOMPARE(canvasLines(back.c), canvasLines(c.c));
    }

    void refusedCanvases_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<int>("result");
        QTest::newRow("flag 10") << 0 << -6;
        QTest::newRow("mode 2") << 1 << -6;
        QTest::newRow("width 10000") << 2 << -1;
        QTest::newRow("no screens") << 3 << -1;
        // The wall is 1 x 2, so screen id 3 is one past rows x columns.
        QTest::newRow("screen id above rows x cols") << 4 << -15;
        QTest::newRow("state 3 screen") << 5 << -2;
        QTest::newRow("state 0 with two windows") << 6 << -7;
        QTest::newRow("state 1 with two windows") << 7 << -8;
        QTest::newRow("split window beyond its screen") << 8 << -4;
        QTest::newRow("two PIP records on a screen") << 9 << -11;
    }

    void refusedCanvases()
    {
        QFETCH(int, change);
        QFETCH(int, result);
        CanvasPtr c{wall(1, 2)};
        HdScreen *s = c.c->screens;
        switch (change) {
        case 0: c.c->flag = 10; break;
        case 1: c.c->mode = 2; break;
        case 2: c.c->width = 10000; break;
        case 3:
            NetworkHdFreeCanvas(c.c);
            // Zero rows and columns give a canvas without screens; the QVERIFY below checks that a
            // canvas was made at all.
            c.c = NetworkHdScreenInitSub(0, 0, 0, 0, nullptr);
            break;
        case 4: s->next->id = 3; break;
        case 5: s->st = 3; break;
        case 6: s->windows->next = window(9, 0, 0, 10, 10); break;
        case 7:
            s->st = 1;
            s->windows->next = window(9, 0, 0, 10, 10);
            break;
        case 8:
            s->st = 2;
            s->windows->next = window(9, 10, 10, 430, 430);
            break;
        case 9:
            s->pips = pip(9, 0, 0, 10, 10);
            s->pips->next = pip(10, 20, 20, 30, 30);
            break;
        }
        QVERIFY(c.c);
        QCOMPARE(NetworkHdWindowConfigFile(c.c, m_socket), result);
        // Every refusal happens before any request reaches the decoder.
        QCOMPARE(m_fake->requestCount(), size_t(0));
    }

    void readFailures_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<int>("err");
        const std::string good = "@454/420/420/1/1/0/0/[[{\"id\":1,\"st\":0,\"cl\":0,\"pp\":\"1,1\",\"up\":\"0,0,420,420\"}]";
        QTest::newRow("no file, status 0") << oneReply(FakeDecoder::frame(kWindowFileId, 2, 1, 1, 1, Bytes{0})) << 0;
        QTest::newRow("no file, status 1") << oneReply(FakeDecoder::frame(kWindowFileId, 2, 1, 1, 1, Bytes{1})) << 0;
        // Status 2 in the same L = 9 frame is not taken as no file. Its text lacks the [[ a file
        // must have, hence -4.
        QTest::newRow("L = 9 with status 2 has no [[") << oneReply(FakeDecoder::frame(kWindowFileId, 2, 1, 1, 1, Bytes{2})) << -4;
        QTest::newRow("short reply") << oneReply(FakeDecoder::hex("82 00 00")) << -2;
        // The Answer fields are the chunks sent, the delay between them in ms, and whether the
        // connection is closed afterwards. Here nothing is sent and the connection is closed.
        QTest::newRow("no answer") << Answer{{}, 0, true} << -2;
        QTest::newRow("packet count 0 stops the [[ test") << oneReply(readPacket(0, 1, good)) << -4;
        QTest::newRow("wrong file type") << oneReply(readPacket(1, 1, good, 3)) << -4;
        // Only the first of two announced packets arrives before the connection is closed.
        QTest::newRow("second packet missing") << Answer{{readPacket(2, 1, good)}, 0, true} << -5;
        QTest::newRow("not JSON") << oneReply(readPacket(1, 1, "@454/420/420/1/1/0/0/[[{\"id\":")) << -9;
        QTest::newRow("header without its fields") << oneReply(readPacket(1, 1, "@454/420/[[]")) << -9;
        QTest::newRow("pp is a number") << oneReply(readPacket(1, 1, "@454/420/420/1/1/0/0/[[{\"id\":1,\"st\":0,\"cl\":0,\"pp\":1,\"up\":\"0,0,420,420\"}]")) << -7;
        // st 2 needs an id pair and a full rectangle for each window, so three numbers are too
        // few.
        QTest::newRow("split screen with short pp") << oneReply(readPacket(1, 1, "@454/420/420/1/1/0/0/[[{\"id\":1,\"st\":2,\"cl\":0,\"pp\":\"1,1,0\",\"up\":\"0,0,420,420\"}]")) << -9;
        const std::string item = "@454/420/420/1/1/0/0/[[{\"id\":1,\"st\":%1,\"cl\":0,\"pp\":\"%2\",\"up\":\"%3\"}]";
        // Each number below parses, but none fits an int coordinate. 1e20 and -6.7e99 lie outside
        // the range, nan and inf are no number, and -2e9 to 2e9 gives a width of 4e9.
        auto withItem = [&](int st, const char *pp, const char *up) {
            return oneReply(readPacket(1, 1, QString::fromStdString(item).arg(st).arg(pp).arg(up).toStdString()));
        };
        QTest::newRow("pp number above int") << withItem(0, "1e20,1", "0,0,420,420") << -9;
        QTest::newRow("up number below int") << withItem(0, "1,1", "0,-6.7e99,420,420") << -9;
        QTest::newRow("up number not a number") << withItem(2, "1,1,0,0,420,420", "0,0,nan,420") << -9;
        QTest::newRow("up number infinite") << withItem(1, "1,1,0,0,420,420,420,420", "0,0,inf,420") << -9;
        QTest::newRow("joint cell wider than int") << withItem(1, "1,1,-2e9,0,2e9,420,420,420", "0,0,420,420") << -9;
        // st 3 makes id 4 a PIP item, and the wall has no screen 4.
        QTest::newRow("PIP item for no screen") << oneReply(readPacket(1, 1, "@454/420/420/1/1/0/0/[[{\"id\":4,\"st\":3,\"cl\":0,\"pp\":\"1,1\",\"up\":\"0,0,4,4\"}]")) << -9;
    }

    void readFailures()
    {
        QFETCH(Answer, answer);
        QFETCH(int, err);
        m_fake->script(answer);
        int32_t e = 99;
        CanvasPtr c{NetworkHdGetWindowConfigFile(&e, m_socket)};
        QCOMPARE(e, err);
        QVERIFY(!c.c);
        // Rows whose answer closes the connection log in again, so the next row starts on a live
        // socket.
        loginAgainIfEnded(kWindowFileIp, answer.close); // for the next rows
    }

    // Each packet of a reply has a time-out of its own: three packets 1.8 s apart make the whole
    // file. A keep-alive asked meanwhile on the connection waits for the read, then is answered.
    void slowPacketsEachWithinTheirTimeOut()
    {
        const std::string text = "@454/420/420/1/1/0/0/[[{\"id\":1,\"st\":0,\"cl\":0,\"pp\":\"1,1\",\"up\":\"0,0,420,420\"}]";
        // The text is cut at 25 and 50 into three packets sent 1800 ms apart, so the last arrives
        // 3.6 s after the first.
        m_fake->script(Answer{{readPacket(3, 1, text.substr(0, 25)), readPacket(3, 2, text.substr(25, 25)),
                               readPacket(3, 3, text.substr(50))},
                              1800, false});
        std::atomic<int> err{99};
        std::atomic<bool> read{false};
        std::thread reader([&] {
            int32_t e = 99;
            CanvasPtr c{NetworkHdGetWindowConfigFile(&e, m_socket)};
            read = c.c && c.c->screens && c.c->screens->id == 1;
            err = e;
        });
        QVERIFY(m_fake->waitForRequests(1));
        // The keep-alive is sent once the read's request has reached the decoder, so it meets the
        // connection while the read still waits for packets 2 and 3.
        const int32_t alive = NetworkHdKeepAlive(m_socket);
        reader.join();
        loginAgainIfEnded(kWindowFileIp, false); // so that a failure here stays this test's
        QCOMPARE(err.load(), 0);
        QVERIFY(read);
        QCOMPARE(alive, 0);
    }

    // An item's "st": 0 to 2 a screen, above 2 a PIP item over the screen of its id, negative
    // neither (not its low 8 bits, which is the mode file's rule).
    void itemState_data()
    {
        QTest::addColumn<int>("st");
        QTest::addColumn<QString>("becomes");
        QTest::newRow("-1") << -1 << "nothing";
        QTest::newRow("0") << 0 << "screen st0";
        QTest::newRow("1") << 1 << "screen st1";
        QTest::newRow("2") << 2 << "screen st2";
        QTest::newRow("3") << 3 << "pip";
        QTest::newRow("255") << 255 << "pip";
        QTest::newRow("256") << 256 << "pip";
        QTest::newRow("-256") << -256 << "nothing";
    }

    void itemState()
    {
        QFETCH(int, st);
        QFETCH(QString, becomes);
        // The second item reuses id 1 and names window 9 at 420..840, so its st alone decides
        // whether it becomes a second screen or a PIP over screen 1.
        const std::string text = "@454/840/420/1/2/0/0/[[{\"id\":1,\"st\":0,\"cl\":0,\"pp\":\"1,1\",\"up\":\"0,0,420,420\"},"
                                 "{\"id\":1,\"st\":" + std::to_string(st) + ",\"cl\":0,\"pp\":\"9,9,420,0,840,420,420,420\",\"up\":\"420,0,840,420\"}]";
        m_fake->scriptFrame(readPacket(1, 1, text));
        int32_t err = 1;
        CanvasPtr c{NetworkHdGetWindowConfigFile(&err, m_socket)};
        QCOMPARE(err, 0);
        QVERIFY(c.c && c.c->screens);
        const HdScreen *first = c.c->screens;
        QString got = "nothing";
        // A second screen shows as first->next and a PIP as pips on screen 1; with neither, the
        // item was dropped. Rows 256 and -256 keep these cases apart from 0, the value their low 8
        // bits give.
        if (first->next)
            got = QString("screen st%1").arg(first->next->st);
        else if (first->pips)
            got = "pip";
        QCOMPARE(got, becomes);
    }

    // A bad later packet of a read, or more packets than announced: the read fails and the
    // connection is dropped, so the packets still on their way reach no later call.
    void badLaterPacketDropsTheConnection_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<int>("err");
        const std::string text = "@454/420/420/1/1/0/0/[[{\"id\":1,\"st\":0,\"cl\":0,\"pp\":\"1,1\",\"up\":\"0,0,420,420\"}]";
        auto secondOfFour = [&](const Bytes &bad) {
            // Packets 1, 3 and 4 are good and carry the text cut at 30 and 50; only the second
            // packet varies.
            return Answer{{readPacket(4, 1, text.substr(0, 30)), bad, readPacket(4, 3, text.substr(30, 20)),
                           readPacket(4, 4, text.substr(50))},
                          0, false};
        };
        QTest::newRow("second of four of another file type") << secondOfFour(readPacket(4, 2, "xxxx", 7)) << -4;
        // Five bytes with L = 2, shorter than the 11 bytes a packet's head and fields take.
        QTest::newRow("second of four shorter than 11 bytes") << secondOfFour(FakeDecoder::hex("82 00 02 00 00")) << -5;
        // 30001 body bytes plus the 8 counted after the length give L = 30009, one above the 30008
        // of a full packet.
        QTest::newRow("second of four with L above 30008") << secondOfFour(FakeDecoder::frame(kWindowFileId, 2, 1, 4, 2, Bytes(30001, 'x'))) << -1;
        const Bytes first = readPacket(2, 1, text.substr(0, 30));
        QTest::newRow("last of two of another type") << Answer{{first, readPacket(2, 2, text.substr(30), 7)}, 0, false} << -4;
        QTest::newRow("last of two with L above 30008") << Answer{{first, FakeDecoder::frame(kWindowFileId, 2, 1, 2, 2, Bytes(30001, 'x'))}, 0, false} << -1;
        // 300 packets announce a count of 300 modulo 256: the read stops after 44 of them.
        Answer wrapped;
        // Packet 1 already holds the whole text. The count 300 % 256 = 44 makes the read stop
        // after packet 44, leaving the other 256 packets queued.
        Bytes all = readPacket(44, 1, text);
        for (int i = 2; i <= 300; ++i) {
            const Bytes p = readPacket(44, uint8_t(i), " ");
            all.insert(all.end(), p.begin(), p.end());
        }
        wrapped.chunks = {all};
        QTest::newRow("300 packets announced as 44") << wrapped << -5;
    }

    void badLaterPacketDropsTheConnection()
    {
        QFETCH(Answer, answer);
        QFETCH(int, err);
        m_fake->script(answer);
        int32_t e = 1;
        CanvasPtr failed{NetworkHdGetWindowConfigFile(&e, m_socket)};
        QCOMPARE(e, err);
        QVERIFY(!failed.c);
        // The read must have ended the connection, and a new login is made for the next row.
        checkDroppedAndLoginAgain(kWindowFileId);
    }

    void readOfTwoPackets()
    {
        CanvasPtr c{bigWall()};
        const std::string text = writeAndFetch(c.c);
        // Between 30000 and 60000 bytes is two packets of at most 30000. A request count of 2
        // means the write sent nothing besides those two.
        QVERIFY(text.size() > 30000 && text.size() <= 60000);
        QCOMPARE(m_fake->requestCount(), size_t(2));
        int32_t err = 1;
        CanvasPtr back{NetworkHdGetWindowConfigFile(&err, m_socket)};
        QCOMPARE(err, 0);
        QCOMPARE(canvasLines(back.c), canvasLines(c.c));
    }

    // 30000 bytes go as one packet with L = 30008, 30001 as two, the second with L = 9.
    void packetSplit_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<QList<int>>("lengths");
        // L is 8 plus the text bytes. 30000 fills one packet (30008). 30001 leaves one byte over
        // (30008, then 1 + 8 = 9), and 60001 needs three packets.
        QTest::newRow("30000") << 30000 << QList<int>{30008};
        QTest::newRow("30001") << 30001 << QList<int>{30008, 9};
        QTest::newRow("60001") << 60001 << QList<int>{30008, 30008, 9};
    }

    void packetSplit()
    {
        QFETCH(int, length);
        QFETCH(QList<int>, lengths);
        HdWinListNode *list = relationOfLength(size_t(length));
        QCOMPARE(NetworkHdRelationConfigFile(list, m_socket), 0);
        // writePackets skips the read the relation write sends first. Byte 9 of each packet holds
        // the count and byte 10 its index, counted from 1.
        const auto requests = writePackets(m_fake->requests());
        QCOMPARE(int(requests.size()), lengths.size());
        for (int i = 0; i < lengths.size(); ++i) {
            QCOMPARE(int(requests[size_t(i)][1] << 8 | requests[size_t(i)][2]), lengths[i]);
            QCOMPARE(int(requests[size_t(i)][9]), lengths.size());
            QCOMPARE(int(requests[size_t(i)][10]), i + 1);
        }
        QCOMPARE(int(m_fake->file(7).size()), length);
        int32_t err = 1;
        HdWinListNode *back = NetworkHdGetRelationConfigFile(&err, m_socket);
        QCOMPARE(err, 0);
        QVERIFY(back && back->turningList);
        // The filler comes back whole, so the two packets were joined in order.
        QCOMPARE(QString(back->turningList->beginTime), QString(list->turningList->beginTime));
        NetworkHdFreeWinList(back);
        NetworkHdFreeWinList(list);
    }

    // Status 1 stops the window file at once; the relation file goes on.
    void statusOneOnTheFirstPacket()
    {
        HdWinListNode *list = relationOfLength(30001);
        // The relation write first reads the decoder's file (answered: no file) and then sends two
        // packets. Status 1 on the first still lets the second go, and the call returns 0.
        m_fake->scriptFrame(noFileReply(7));
        m_fake->scriptFrame(writeReply(7, 2, 1, 1));
        m_fake->scriptFrame(writeReply(7, 2, 2, 0));
        QCOMPARE(NetworkHdRelationConfigFile(list, m_socket), 0);
        QCOMPARE(writePackets(m_fake->requests()).size(), size_t(2));
        m_fake->clearRequests();
        m_fake->scriptFrame(noFileReply(7));
        // Status 2 on the first packet stops the write there, and that status is returned.
        m_fake->scriptFrame(writeReply(7, 2, 1, 2));
        QCOMPARE(NetworkHdRelationConfigFile(list, m_socket), 2);
        QCOMPARE(writePackets(m_fake->requests()).size(), size_t(1));
        NetworkHdFreeWinList(list);

        m_fake->clearRequests();
        CanvasPtr c{bigWall()};
        // For the window file, status 1 on the first of two packets ends the write: it returns 1
        // after one request.
        m_fake->scriptFrame(writeReply(1, 2, 1, 1));
        QCOMPARE(NetworkHdWindowConfigFile(c.c, m_socket), 1);
        QCOMPARE(m_fake->requestCount(), size_t(1));
    }

    void writeFailures_data()
    {
        QTest::addColumn<bool>("twoPackets");
        QTest::addColumn<Answer>("first");
        QTest::addColumn<Answer>("second");
        QTest::addColumn<int>("result");
        const Answer none;
        // An 11-byte reply without a status byte. The expected results work out to -49 when the
        // packet was the only one (count 1 in the request) and to -89 when it was the first of
        // two.
        QTest::newRow("short reply, last chunk") << false << oneReply(FakeDecoder::hex("82 00 08 00 00 00 00 01 01 01 01")) << none << 11 - 60;
        QTest::newRow("short reply, full chunk") << true << oneReply(FakeDecoder::hex("82 00 08 00 00 00 00 01 01 02 01")) << none << 11 - 100;
        // Type 3 echoed instead of 1 is taken as another command's reply.
        QTest::newRow("wrong echo") << false << oneReply(writeReply(3, 1, 1, 0)) << none << -4;
        QTest::newRow("status 7") << false << oneReply(writeReply(1, 1, 1, 7)) << none << 7;
        QTest::newRow("second packet refused") << true << oneReply(writeReply(1, 2, 1, 0)) << oneReply(writeReply(1, 2, 2, 3)) << 3;
    }

    void writeFailures()
    {
        QFETCH(bool, twoPackets);
        QFETCH(Answer, first);
        QFETCH(Answer, second);
        QFETCH(int, result);
        CanvasPtr c{twoPackets ? bigWall() : wall(1, 1)};
        const QStringList before = canvasLines(c.c);
        m_fake->script(first);
        if (!second.chunks.empty())
            m_fake->script(second);
        QCOMPARE(NetworkHdWindowConfigFile(c.c, m_socket), result);
        // A failed write leaves the caller's canvas as it was.
        QCOMPARE(canvasLines(c.c), before);
        if (QByteArray(QTest::currentDataTag()) == "wrong echo") // another command's reply
            checkDroppedAndLoginAgain(kWindowFileId);
    }

    // A write into the file the login read gives back what the decoder wrote: every key, element
    // and number form, and every item the edit left alone, byte for byte; the edited item keeps
    // its other keys in their places.
    void whatTheDecoderWroteComesBack_data()
    {
        QTest::addColumn<QByteArray>("held");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QByteArray>("expected");
        // Screen 1 after its window is split in two: st 2, windows 1 and 4 of 210 units each, with
        // nm and ex kept in their places.
        const std::string split1 = "{\"id\":1,\"nm\":\"\xC4\xCF\xC3\xC5\",\"st\":2,\"cl\":0,"
                                   "\"pp\":\"1,1,0,0,210,420;4,4,210,0,420,420\",\"up\":\"0,0,210,420;210,0,420,420\","
                                   "\"ex\":{\"v\":1.50,\"l\":[1,2]}}";
        // Screen 2 reset to one window with its own id: cl and gb stay, while the pp list shrinks
        // to 2,2 and up to the whole screen.
        const std::string reset2 = "{\"id\":2,\"st\":0,\"cl\":4294967296,\"pp\":\"2,2\",\"up\":\"420,0,840,420\","
                                   "\"gb\":\"\xC4\xCF\"}";
        // A PIP with id 4 at 441,21..462,42 over screen 2, written as an item with the screen's id
        // and st 3, and local coordinates 21..42 (441 - 420).
        const std::string pip2 = "{\"id\":2,\"st\":3,\"cl\":2147483647,\"pp\":\"4,4,21,21,42,42,21,21,0,0,1,1\",\"up\":\"441,21,462,42\"}";
        auto bytes = [](const std::string &s) { return QByteArray(s.data(), int(s.size())); };
        const QByteArray held = bytes(heldFile());
        QTest::newRow("read, nothing edited, saved") << held << "save" << held;
        QTest::newRow("read, window 1 split, saved") << held << "split and save" << bytes(heldFile(split1));
        QTest::newRow("split through the decoder") << held << "split" << bytes(heldFile(split1));
        QTest::newRow("screen 2 reset through the decoder") << held << "reset" << bytes(heldFile(kHeldScreen1, reset2));
        QTest::newRow("a PIP placed over screen 2") << held << "pip" << bytes(heldFile(kHeldScreen1, kHeldScreen2 + "," + pip2));
        QTest::newRow("the PIP removed again") << bytes(heldFile(kHeldScreen1, kHeldScreen2 + "," + pip2)) << "unpip" << held;
        // Only the flag field changes, to 3. The text from the header's final "[" on stays as
        // held, and "0840" is kept.
        QTest::newRow("flag changed: the other fields as written") << held << "flag" << bytes("@454/0840/420/1/2/3/0/" + heldFile().substr(kHeldHeader.size() - 1));
        // Init keeps screen 1 and the other element as held and drops screen 2, which a 1 x 1 wall
        // lacks.
        QTest::newRow("initialised as one screen") << held << "init"
                                                   << bytes("@454/420/420/1/1/1/0/[[" + kHeldScreen1 + "," + kHeldOther + "]");
        // Spaced JSON, an "ID" key in capitals and a repeated "st" of 7. After the split, only pp,
        // up and the first st change; spaces and line breaks come back as held.
        const std::string prettyScreen = "{ \"ID\": 1, \"st\": 0, \"cl\": 0, \"pp\": \"1,1\", \"up\": \"0,0,420,420\", \"st\": 7 }";
        const std::string prettySplit = "{ \"ID\": 1, \"st\": 2, \"cl\": 0, \"pp\": \"1,1,0,0,210,420;4,4,210,0,420,420\", "
                                        "\"up\": \"0,0,210,420;210,0,420,420\", \"st\": 7 }";
        auto pretty = [&](const std::string &screen1) {
            return bytes(kHeldHeader + "[\n  " + screen1 + ",\n  " + kHeldOther + " ,\n  " + kHeldScreen2 + "\n]\n");
        };
        QTest::newRow("white space, key case and a repeated key") << pretty(prettyScreen) << "split" << pretty(prettySplit);
    }

    void whatTheDecoderWroteComesBack()
    {
        QFETCH(QByteArray, held);
        QFETCH(QString, edit);
        QFETCH(QByteArray, expected);
        m_fake->setFile(1, Bytes(held.begin(), held.end()));
        int32_t err = 1;
        // split and reset go through decoder calls that read and write the file themselves. init
        // reads first so the write starts from the held file, and the other rows edit a canvas
        // read here and write it back.
        if (edit == "split") {
            QCOMPARE(NetworkHdWindowSplit(1, 2, 1, nullptr, m_socket), 0);
        } else if (edit == "reset") {
            HdCanvas *slot = nullptr;
            QCOMPARE(NetworkHdScreenReset(2, &slot, m_socket), 0);
            NetworkHdFreeCanvas(slot);
        } else if (edit == "init") {
            CanvasPtr read{NetworkHdGetWindowConfigFile(&err, m_socket)};
            CanvasPtr c{NetworkHdScreenInit(1, 1, 1, 0, &err, m_socket)};
            QCOMPARE(err, 0);
        } else {
            CanvasPtr c{NetworkHdGetWindowConfigFile(&err, m_socket)};
            QCOMPARE(err, 0);
            QVERIFY(c.c);
            HdScreen *second = c.c->screens->next;
            if (edit == "split and save") {
                QCOMPARE(NetworkHdWindowSplitSub(1, 2, 1, &c.c), 0);
            } else if (edit == "pip") {
                // The PIP lies within screen 2's area, 420..840 across.
                second->pips = NetworkHdMallocPipWindow();
                *second->pips = HdPipWindow{4, 4, 441, 21, 462, 42, {}, nullptr};
            } else if (edit == "unpip") {
                NetworkHdFree(second->pips);
                second->pips = nullptr;
            } else if (edit == "flag") {
                c.c->flag = 3;
            }
            QCOMPARE(NetworkHdWindowConfigFile(c.c, m_socket), 0);
        }
        const Bytes written = m_fake->file(1);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(written.data()), int(written.size())), expected);
    }

    // A window file the login could not read is not written over: the write is refused, nothing
    // is sent, and the decoder keeps its file, until a read succeeds. The screen initialisation
    // makes a new layout for the wall and still writes.
    void unreadFileIsNotReplaced_data()
    {
        QTest::addColumn<std::string>("file");
        QTest::addColumn<int>("readError");
        const std::string item = "{\"id\":1,\"st\":0,\"cl\":0,\"pp\":\"1,1\",\"up\":\"0,0,420,420\"}";
        QTest::newRow("cut short in its JSON") << heldFile().substr(0, 120) << -9;
        QTest::newRow("cut short in its header") << std::string("@454/840/420/[[") << -9;
        QTest::newRow("a split screen with fewer pp windows than up") << kHeldHeader + "[{\"id\":2,\"st\":2,\"cl\":0,"
                                                                          "\"pp\":\"2,2,0,0,210,420\",\"up\":\"420,0,630,420;630,0,840,420\"}]" << -9;
        QTest::newRow("a PIP item for no screen") << kHeldHeader + "[" + item + ",{\"id\":5,\"st\":3,\"cl\":0,\"pp\":\"1,1\",\"up\":\"0,0,4,4\"}]" << -9;
        QTest::newRow("a number beyond an int") << kHeldHeader + "[{\"id\":1,\"st\":0,\"cl\":0,\"pp\":\"1e20,1\",\"up\":\"0,0,420,420\"}]" << -9;
        QTest::newRow("pp not a text") << kHeldHeader + "[{\"id\":1,\"st\":0,\"cl\":0,\"pp\":11,\"up\":\"0,0,420,420\"}]" << -7;
    }

    void unreadFileIsNotReplaced()
    {
        QFETCH(std::string, file);
        QFETCH(int, readError);
        m_fake->setFile(1, file);
        int32_t err = 1;
        CanvasPtr failed{NetworkHdGetWindowConfigFile(&err, m_socket)};
        QCOMPARE(err, readError);
        QVERIFY(!failed.c);
        m_fake->clearRequests();
        CanvasPtr c{wall(1, 2)};
        // With the last read failed, a plain write is refused outright.
        QCOMPARE(NetworkHdWindowConfigFile(c.c, m_socket), HD_FILE_NOT_READ);
        HdCanvas *slot = wall(1, 2);
        // Split and PIP placement read the file again first; that read still fails, so both return
        // -20 and write nothing.
        QCOMPARE(NetworkHdWindowSplit(1, 2, 1, &slot, m_socket), -20);
        NetworkHdFreeCanvas(slot); // read again: still not readable
        uint32_t pip = 0;
        slot = wall(1, 2);
        QCOMPARE(NetworkHdWindowSetPipByRatio(0.1f, 0.1f, 0.2f, 0.2f, &pip, &slot, m_socket), -20);
        NetworkHdFreeCanvas(slot);
        QCOMPARE(NetworkHdDoubleClick(c.c, 1, 2, 1, 1, m_socket), -3);
        // No write packet was sent, and the decoder's file is still the unreadable text, byte for
        // byte.
        QCOMPARE(writePackets(m_fake->requests()).size(), size_t(0));
        QCOMPARE(m_fake->fileText(1), file);

        // a read that succeeds lets writes go again
        m_fake->setFile(1, heldFile());
        CanvasPtr read{NetworkHdGetWindowConfigFile(&err, m_socket)};
        QCOMPARE(err, 0);
        // Writing the canvas just read reproduces the held file exactly.
        QCOMPARE(NetworkHdWindowConfigFile(read.c, m_socket), 0);
        QCOMPARE(m_fake->fileText(1), heldFile());

        // the initialisation writes a new layout over a file it could not read
        m_fake->setFile(1, file);
        CanvasPtr again{NetworkHdGetWindowConfigFile(&err, m_socket)};
        QCOMPARE(err, readError);
        // Init writes its fresh one-screen layout even though the read before it failed.
        CanvasPtr fresh{NetworkHdScreenInit(1, 1, 1, 0, &err, m_socket)};
        QCOMPARE(err, 0);
        QVERIFY(fresh.c);
        QCOMPARE(m_fake->fileText(1), std::string("@454/420/420/1/1/1/0/[[") + "{\"id\":1,\"st\":0,\"cl\":0,\"pp\":\"1,1\",\"up\":\"0,0,420,420\"}]");
    }

    // What a login read goes with it: a later login on the same decoder (with the socket number
    // the first one had, as the system gives it again) that has not read writes its canvas
    // alone, with nothing of a file the first one read.
    void keptFileEndsWithItsLogin()
    {
        m_fake->setFile(1, heldFile());
        int32_t err = 1;
        CanvasPtr c{NetworkHdGetWindowConfigFile(&err, m_socket)};
        QCOMPARE(err, 0);
        const HdSocket before = m_socket;
        QCOMPARE(NetworkHdLogout(m_socket), 0);
        uint32_t info[6];
        QCOMPARE(NetworkHdLogin("admin", "pw", info, kWindowFileIp, &m_socket), 0);
        // The second login gets the same socket number, so anything kept under that number from
        // the first login would be found by the second.
        QCOMPARE(m_socket, before);
        m_fake->removeFile(1);
        // With no read on this login, the canvas is written alone: the header has 840 rather than
        // 0840, and the other element's V2.1 is absent.
        QCOMPARE(NetworkHdWindowConfigFile(c.c, m_socket), 0);
        const std::string text = m_fake->fileText(1);
        QVERIFY2(text.rfind("@454/840/420/1/2/1/0/[[{\"id\":1,\"st\":0,\"cl\":0,\"pp\":\"1,1\",\"up\":\"0,0,420,420\"}", 0) == 0,
                 text.c_str());
        QVERIFY(text.find("V2.1") == std::string::npos);
        // a failed read is forgotten the same way
        m_fake->setFile(1, std::string("@454/840/420/[["));
        CanvasPtr failed{NetworkHdGetWindowConfigFile(&err, m_socket)};
        QCOMPARE(err, -9);
        QCOMPARE(NetworkHdLogout(m_socket), 0);
        QCOMPARE(NetworkHdLogin("admin", "pw", info, kWindowFileIp, &m_socket), 0);
        // The failed read on the previous login does not make this one refuse the write.
        QCOMPARE(NetworkHdWindowConfigFile(c.c, m_socket), 0);
    }

    void deleteAndNullCanvas()
    {
        m_fake->setFile(1, std::string("@454/x"));
        // A null canvas deletes the file: one write packet of type 1 with a single 0 byte as body,
        // after which the decoder no longer has the file.
        QCOMPARE(NetworkHdWindowConfigFile(nullptr, m_socket), 0);
        QCOMPARE(hexOf(withoutId(m_fake->lastRequest())), QString("82 00 09 01 01 01 01 00"));
        QVERIFY(!m_fake->hasFile(1));
        int32_t err = 1;
        // With no file, the read gives no canvas but err 0. Its request is type 1 with count and
        // index 0 and no body.
        QVERIFY(!NetworkHdGetWindowConfigFile(&err, m_socket));
        QCOMPARE(err, 0);
        QCOMPARE(hexOf(withoutId(m_fake->lastRequest())), QString("82 00 08 02 01 00 00"));

        m_fake->scriptFrame(writeReply(1, 1, 1, 5));
        // The delete returns the decoder's status byte as it is.
        QCOMPARE(NetworkHdDelWindowConfigFile(m_socket), 5);
        m_fake->scriptFrame(FakeDecoder::hex("82 00 08 00 00 00 00 01 01 01 01"));
        // The same 11-byte reply without a status byte gives -25.
        QCOMPARE(NetworkHdDelWindowConfigFile(m_socket), -25);
        m_fake->scriptFrame(writeReply(6, 1, 1, 0));
        // An echo of type 6 gives -4 and ends the connection.
        QCOMPARE(NetworkHdDelWindowConfigFile(m_socket), -4);
        checkDroppedAndLoginAgain(kWindowFileId); // another command's reply
    }
};

// Runs the slots with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestWindowFile)
#include "tst_windowfile.moc"
