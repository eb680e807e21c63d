// Wall layout engine: split, joint, reset and the by-screen forms on canvases in memory, and the
// traffic forms that keep the caller's canvas in step with the decoder's window file.
#include "helper_canvastext.h"
#include "helper_decodertest.h"

#include <QtTest>

namespace {
// Address and id the whole class logs in with; every scripted frame and expected control request
// below is built with the same id.
const char *const kLayoutIp = "127.0.0.32";
const uint32_t kLayoutId = 0x41424344;

// Runs "split r c n", "join a b", "joinsub a b" (no order check), "reset n", "splitscreen r c s",
// "joinscreen a b" on the canvas; returns each result, and the joined window for joinscreen.
QString run(HdCanvas **slot, const QString &ops)
{
    QStringList results;
    // SkipEmptyParts drops empty pieces such as a trailing ";", and simplified() collapses the
    // blanks after each ";", so "split 2 2 1; join 1 5" parses into two clean ops.
    for (const QString &op : ops.split(';', Qt::SkipEmptyParts)) {
        const QStringList p = op.simplified().split(' ');
        // QStringList::value returns an empty string past the end, so a missing argument reads as
        // 0; "reset" with no number becomes reset 0.
        auto n = [&](int i) { return p.value(i).toInt(); };
        // An op name matched by none of the branches leaves 12345 in the results, so a misspelt op
        // shows up in the comparison.
        int r = 12345;
        if (p[0] == "split")
            r = NetworkHdWindowSplitSub(uint8_t(n(1)), uint8_t(n(2)), uint32_t(n(3)), slot);
        else if (p[0] == "join")
            r = NetworkHdWindowJointSub(n(1), n(2), slot);
        else if (p[0] == "reset")
            r = NetworkHdScreenResetSub(uint32_t(n(1)), slot);
        else if (p[0] == "splitscreen")
            r = NetworkHdWindowSplitByScreenSub(uint8_t(n(1)), uint8_t(n(2)), uint32_t(n(3)), slot);
        else if (p[0] == "joinscreen") {
            // Starts at 99 so a call that never writes the joined window shows as "w99", as in the
            // "joint by screen of a missing screen" row.
            uint32_t w = 99;
            r = NetworkHdWindowJointByScreenSub(uint32_t(n(1)), uint32_t(n(2)), &w, slot);
            // Gives e.g. "0/w1" for a joint of screens 1 and 4 that keeps window 1.
            results << QString("%1/w%2").arg(r).arg(w);
            continue;
        }
        results << QString::number(r);
    }
    // Results are joined with single spaces, e.g. "0 -1" for a joint followed by a refused split.
    return results.join(' ');
}

} // namespace

class TestLayout : public QObject, private DecoderSession {
    Q_OBJECT

private:

    // Builds a wall in memory, applies ops with their results ignored, and writes it as the
    // decoder's window file; clearing the recorded requests afterwards means later checks see only
    // the test's own traffic.
    void storeWall(uint32_t rows, uint32_t cols, const QString &ops = QString())
    {
        CanvasPtr c{wall(rows, cols)};
        run(&c.c, ops);
        QCOMPARE(NetworkHdWindowConfigFile(c.c, m_socket), 0);
        m_fake->clearRequests();
    }

    QStringList decoderScreens()
    {
        // Starts non-zero so that only a reported 0 counts as a good read.
        int32_t err = 1;
        CanvasPtr c{NetworkHdGetWindowConfigFile(&err, m_socket)};
        // On a failed read the list holds one "read error N" line, so a comparison against
        // expected screens fails with the code visible.
        return err == 0 ? screens(c.c) : QStringList{QString("read error %1").arg(err)};
    }

private slots:
    void initTestCase() { startAndLogin(kLayoutIp, kLayoutId); }

    void cleanupTestCase() { logout(); }

    // Each test function starts from a freshly reset decoder; tests that need a window file write
    // one with storeWall.
    void init() { resetDecoder({1}); }

    void cleanup() { checkScriptTaken(false); }

    void screenInitGeometry()
    {
        // Screens are 420 wide and high, so 3 columns by 2 rows gives 1260x840; screen 5 is row 1,
        // column 1, i.e. [420,420,840,840].
        CanvasPtr c{wall(2, 3)};
        QCOMPARE(canvasLines(c.c).first(), QString("1260x840 2x3 flag1 mode0"));
        QCOMPARE(screenText(screenOf(c.c, 5)), QString("s5 st0 cl0 [420,420,840,840] 5/5@420,420,840,840"));
        QCOMPARE(screens(c.c).size(), 6);
        int32_t err = 7;
        // Zero rows still yields a canvas object, just one with no screens.
        CanvasPtr none{NetworkHdScreenInitSub(0, 3, 1, 0, &err)};
        QVERIFY(none.c);
        QVERIFY(!none.c->screens);
        QCOMPARE(err, 7); // written only on failure
    }

    void edits_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("cols");
        QTest::addColumn<QString>("ops");
        QTest::addColumn<QString>("results");
        QTest::addColumn<QStringList>("expected");

        // A 2x2 wall as built: each screen holds one window numbered like the screen and covering
        // it.
        const QStringList fresh = {"s1 st0 cl0 [0,0,420,420] 1/1@0,0,420,420", "s2 st0 cl0 [420,0,840,420] 2/2@420,0,840,420",
                                   "s3 st0 cl0 [0,420,420,840] 3/3@0,420,420,840",
                                   "s4 st0 cl0 [420,420,840,840] 4/4@420,420,840,840"};
        QStringList split = fresh;
        // Window 1 shrinks to the top-left quarter and the three new cells take the next free
        // numbers after 4, that is 5, 6 and 7.
        split[0] = "s1 st2 cl0 [0,0,420,420] 1/1@0,0,210,210 5/5@210,0,420,210 6/6@0,210,210,420 7/7@210,210,420,420";
        QTest::newRow("split 2x2 gives 1, 5, 6, 7") << 2 << 2 << "split 2 2 1" << "0" << split;
        QTest::newRow("1x1 split changes nothing") << 2 << 2 << "split 1 1 1" << "1" << fresh;
        // Zero rows and window 0 give -1; window 9, absent from a 2x2 wall, gives -10. The canvas
        // is untouched.
        QTest::newRow("bad arguments") << 2 << 2 << "split 0 2 1; split 2 2 0; split 2 2 9" << "-1 -1 -10" << fresh;
        QTest::newRow("three columns of 140")
            << 1 << 1 << "split 1 3 1" << "0" << QStringList{"s1 st2 cl0 [0,0,420,420] 1/1@0,0,140,420 2/2@140,0,280,420 3/3@280,0,420,420"};
        // 420 / 8 = 52.5, so cell edges are kept fractional, not rounded.
        QTest::newRow("eight columns of 52.5")
            << 1 << 1 << "split 1 8 1" << "0"
            << QStringList{"s1 st2 cl0 [0,0,420,420] 1/1@0,0,52.5,420 2/2@52.5,0,105,420 3/3@105,0,157.5,420 4/4@157.5,0,210,420 "
                           "5/5@210,0,262.5,420 6/6@262.5,0,315,420 7/7@315,0,367.5,420 8/8@367.5,0,420,420"};
        QStringList joined;
        for (int i = 1; i <= 4; ++i) {
            const QString rect = QStringList{"", "0,0,420,420", "420,0,840,420", "0,420,420,840", "420,420,840,840"}[i];
            // Joining 1 and 4 spans all four screens; each screen is marked st1 and shows the same
            // window 1 over the whole 840x840 region.
            joined << QString("s%1 st1 cl0 [%2] j0x0 1/1@0,0,840,840").arg(i).arg(rect);
        }
        QTest::newRow("join 1 and 4 across screens") << 2 << 2 << "join 1 4" << "0" << joined;
        // A 2x2 split of a 2x2 joint gives one cell per screen, numbered 1 to 4, which equals the
        // fresh wall.
        QTest::newRow("split of the joint into 2x2 undoes it") << 2 << 2 << "join 1 4; split 2 2 1" << "0 0" << fresh;
        QTest::newRow("reset of the joint") << 2 << 2 << "join 1 4; reset 1" << "0 0" << fresh;
        // A 4x4 split over four screens gives 2x2 cells of 210 per screen, numbered screen by
        // screen: 1-4 on screen 1, 5-8 on screen 2, and so on.
        QTest::newRow("joint split 4x4")
            << 2 << 2 << "join 1 4; split 4 4 1" << "0 0"
            << QStringList{"s1 st2 cl0 [0,0,420,420] 1/1@0,0,210,210 2/2@210,0,420,210 3/3@0,210,210,420 4/4@210,210,420,420",
                           "s2 st2 cl0 [420,0,840,420] 5/5@420,0,630,210 6/6@630,0,840,210 7/7@420,210,630,420 8/8@630,210,840,420",
                           "s3 st2 cl0 [0,420,420,840] 9/9@0,420,210,630 10/10@210,420,420,630 11/11@0,630,210,840 12/12@210,630,420,840",
                           "s4 st2 cl0 [420,420,840,840] 13/13@420,420,630,630 14/14@630,420,840,630 15/15@420,630,630,840 16/16@630,630,840,840"};
        QStringList row = {"s1 st1 cl0 [0,0,420,420] j0x0 1/1@0,0,840,420", "s2 st1 cl0 [420,0,840,420] j0x0 1/1@0,0,840,420", fresh[2], fresh[3]};
        // The joint spans 2 screen columns; 3 columns cannot be shared out evenly, so the split
        // gives -1 and the joint stays.
        QTest::newRow("joint rows and cols must divide the split") << 2 << 2 << "join 1 2; split 1 3 1" << "0 -1" << row;
        QTest::newRow("second joined by number 2 right of 1 (no order check)") << 2 << 2 << "join 2 1" << "0" << row;
        QStringList inScreen = fresh;
        // Windows 1 (0,0-210,210) and 5 (210,0-420,210) merge into one top half kept as window 1;
        // 6 and 7 are untouched.
        inScreen[0] = "s1 st2 cl0 [0,0,420,420] 1/1@0,0,420,210 6/6@0,210,210,420 7/7@210,210,420,420";
        QTest::newRow("join inside a split screen keeps outside windows") << 2 << 2 << "split 2 2 1; join 1 5" << "0 0" << inScreen;
        QStringList all = fresh;
        all[0] = "s1 st0 cl0 [0,0,420,420] 1/1@0,0,420,420";
        // Joining opposite corners 1 and 7 covers the whole screen, so it goes back to st0 with
        // the single window 1.
        QTest::newRow("join of every cell leaves one window") << 2 << 2 << "split 2 2 1; join 1 7" << "0 0" << all;
        // A rising diagonal (one window up and to the right of the other), in either order: the
        // joint covers the rectangle that holds both.
        QStringList diagonal;
        for (int i = 1; i <= 4; ++i) {
            const QString rect = QStringList{"", "0,0,420,420", "420,0,840,420", "0,420,420,840", "420,420,840,840"}[i];
            diagonal << QString("s%1 st1 cl0 [%2] j0x0 2/2@0,0,840,840").arg(i).arg(rect);
        }
        // Window 3 is bottom-left and 2 top-right; window 2 survives in either order.
        QTest::newRow("join 3 and 2 across screens") << 2 << 2 << "join 3 2" << "0" << diagonal;
        QTest::newRow("join 2 and 3 across screens") << 2 << 2 << "join 2 3" << "0" << diagonal;
        QTest::newRow("join screens 3 and 2") << 2 << 2 << "joinscreen 3 2" << "0/w2" << diagonal;
        QStringList splitDiagonal = fresh;
        // Windows 6 (bottom-left) and 5 (top-right) span the whole screen, which ends with one
        // window numbered 5.
        splitDiagonal[0] = "s1 st0 cl0 [0,0,420,420] 5/5@0,0,420,420";
        QTest::newRow("join 6 and 5 in a split screen") << 2 << 2 << "split 2 2 1; join 6 5" << "0 0" << splitDiagonal;
        QTest::newRow("join 5 and 6 in a split screen") << 2 << 2 << "split 2 2 1; join 5 6" << "0 0" << splitDiagonal;
        // Resetting by window 6 puts screen 1 back to one window, as on a fresh wall.
        QTest::newRow("reset of a split screen") << 2 << 2 << "split 2 2 1; reset 6" << "0 0" << fresh;
        QTest::newRow("reset refusals") << 2 << 2 << "reset 0; reset 99" << "-13 -10" << fresh;
        // Unlike split 1 1, which returns 1 and changes nothing, a 1x1 split by screen resets the
        // screen.
        QTest::newRow("split by screen 1x1 resets") << 2 << 2 << "split 2 2 1; splitscreen 1 1 1" << "0 0" << fresh;
        QTest::newRow("split by screen") << 2 << 2 << "splitscreen 2 2 1" << "0" << split;
        // The by-screen form has its own codes: -15 for zero rows and -1 for screen 9.
        QTest::newRow("split by screen refusals") << 2 << 2 << "splitscreen 0 2 1; splitscreen 2 2 9" << "-15 -1" << fresh;
        QTest::newRow("joint by screen") << 2 << 2 << "joinscreen 1 4" << "0/w1" << joined;
        // A region through a joined window is refused, and no screen before it has changed.
        QTest::newRow("joint cutting through a joined window changes nothing")
            << 2 << 3 << "join 2 5; join 1 3" << "0 -99"
            << QStringList{"s1 st0 cl0 [0,0,420,420] 1/1@0,0,420,420", "s2 st1 cl0 [420,0,840,420] j0x0 2/2@420,0,840,840",
                           "s3 st0 cl0 [840,0,1260,420] 3/3@840,0,1260,420", "s4 st0 cl0 [0,420,420,840] 4/4@0,420,420,840",
                           "s5 st1 cl0 [420,420,840,840] j0x0 2/2@420,0,840,840", "s6 st0 cl0 [840,420,1260,840] 6/6@840,420,1260,840"};
        // On one screen too: a region that would cover part of another window is refused, and
        // nothing changes.
        QTest::newRow("joint in a screen cutting through other windows changes nothing")
            << 1 << 1 << "split 2 2 1; split 2 2 1; join 7 4; join 4 7; join 5 4" << "0 0 -99 -99 -99"
            << QStringList{"s1 st2 cl0 [0,0,420,420] 1/1@0,0,105,105 5/5@105,0,210,105 6/6@0,105,105,210 7/7@105,105,210,210 "
                           "2/2@210,0,420,210 3/3@0,210,210,420 4/4@210,210,420,420"};
        // Screen 5 does not exist on a 2x2 wall: -13, and w keeps its 99.
        QTest::newRow("joint by screen of a missing screen") << 2 << 2 << "joinscreen 1 5" << "-13/w99" << fresh;
    }

    void edits()
    {
        QFETCH(int, rows);
        QFETCH(int, cols);
        QFETCH(QString, ops);
        QFETCH(QString, results);
        QFETCH(QStringList, expected);
        // Every row gets its own fresh wall, so no edits carry over between rows.
        CanvasPtr c{wall(uint32_t(rows), uint32_t(cols))};
        QCOMPARE(run(&c.c, ops), results);
        QCOMPARE(screens(c.c), expected);
    }

    void windowLimitOfAScreen()
    {
        CanvasPtr c{wall(2, 2)};
        // Splitting window 5 into 3x3 leaves 4 - 1 + 9 = 12 windows on screen 1.
        QCOMPARE(run(&c.c, "split 2 2 1; split 3 3 5"), QString("0 0"));
        QCOMPARE(windowCount(c.c->screens), 12);
        // Window 2 is the single window of screen 2, so a 6x6 split gives it 36.
        QCOMPARE(run(&c.c, "split 6 6 2"), QString("0"));
        QCOMPARE(windowCount(screenOf(c.c, 2)), 36);
        const QStringList before = screens(c.c);
        // Splitting one of the 36 cells in two would make 37 on screen 2, so the split gives -99
        // and nothing changes.
        QCOMPARE(run(&c.c, "split 1 2 2"), QString("-99"));
        QCOMPARE(screens(c.c), before);
        // a joint split whose cells per screen pass 36
        CanvasPtr j{wall(1, 2)};
        // 7 x 12 = 84 cells over the 2 joined screens is 42 per screen, above 36, so -99.
        QCOMPARE(run(&j.c, "join 1 2; split 7 12 1"), QString("0 -99"));
    }

    void subFormsWithoutCanvas()
    {
        HdCanvas *none = nullptr;
        // A null slot pointer and a slot holding no canvas both give -1 for split; the other forms
        // below tell the two cases apart in their own way.
        QCOMPARE(NetworkHdWindowSplitSub(2, 2, 1, nullptr), -1);
        QCOMPARE(NetworkHdWindowSplitSub(2, 2, 1, &none), -1);
        QCOMPARE(NetworkHdWindowJointSub(1, 2, &none), 1);
        QCOMPARE(NetworkHdScreenResetSub(1, nullptr), -11);
        QCOMPARE(NetworkHdScreenResetSub(1, &none), -1);
        uint32_t w = 0;
        QCOMPARE(NetworkHdWindowJointByScreenSub(1, 2, &w, &none), -1);
    }

    void tvInit_data()
    {
        QTest::addColumn<Bytes>("answer");
        QTest::addColumn<int>("result");
        QTest::newRow("status passed on") << FakeDecoder::reply(1, 0, 4) << 4;
        // Eleven bytes, too short to be read as a reply: -2.
        QTest::newRow("short") << FakeDecoder::hex("82 00 08 00 00 00 00 00 00 01 00") << -2;
        QTest::newRow("wrong echo") << FakeDecoder::reply(1, 2, 0) << -3;
    }

    void tvInit()
    {
        QFETCH(Bytes, answer);
        QFETCH(int, result);
        m_fake->scriptFrame(answer);
        // A reply's status byte is passed straight back as the result, as in the first row.
        QCOMPARE(NetworkHdTvInit(3, 5, 2, m_socket), result);
        QCOMPARE(hexOf(m_fake->lastRequest()), hexOf(controlRequest(kLayoutId, 1, 0, "01 05 03 02")));
        // A zero first argument gives -1.
        QCOMPARE(NetworkHdTvInit(0, 5, 2, m_socket), -1);
        // After the wrong-echo row the helper logs in again so later tests have a live session.
        if (QByteArray(QTest::currentDataTag()) == "wrong echo") // another command's reply
            checkDroppedAndLoginAgain(kLayoutId);
    }

    // An empty slot is filled from the decoder and keeps the written canvas.
    void trafficFillsAnEmptySlot()
    {
        storeWall(2, 2);
        HdCanvas *slot = nullptr;
        // The slot is empty, so the call first reads the decoder's file into it, edits it and
        // writes it back.
        QCOMPARE(NetworkHdWindowSplit(2, 2, 1, &slot, m_socket), 0);
        QVERIFY(slot);
        QCOMPARE(screens(slot).first(), QString("s1 st2 cl0 [0,0,420,420] 1/1@0,0,210,210 5/5@210,0,420,210 6/6@0,210,210,420 7/7@210,210,420,420"));
        QCOMPARE(decoderScreens(), screens(slot));
        QCOMPARE(NetworkHdWindowJoint(1, 4, &slot, m_socket), 0);
        QCOMPARE(decoderScreens(), screens(slot));
        // The canvas came from the call and is the caller's to free.
        NetworkHdFreeCanvas(slot);
    }

    // The traffic form of a joint on a rising diagonal writes the joined canvas.
    void trafficJointOfARisingDiagonal()
    {
        storeWall(2, 2);
        HdCanvas *slot = nullptr;
        QCOMPARE(NetworkHdWindowJoint(3, 2, &slot, m_socket), 0);
        QVERIFY(slot);
        QCOMPARE(screens(slot).first(), QString("s1 st1 cl0 [0,0,420,420] j2x2 2/2@0,0,840,840")); // joint size set by the write
        QCOMPARE(decoderScreens(), screens(slot));
        NetworkHdFreeCanvas(slot);
    }

    void trafficWithoutSlot()
    {
        storeWall(2, 2);
        // With no slot, split and joint still edit the decoder's file directly; reset and both
        // by-screen forms refuse with -11.
        QCOMPARE(NetworkHdWindowSplit(2, 2, 1, nullptr, m_socket), 0);
        QCOMPARE(decoderScreens().first(), QString("s1 st2 cl0 [0,0,420,420] 1/1@0,0,210,210 5/5@210,0,420,210 6/6@0,210,210,420 7/7@210,210,420,420"));
        QCOMPARE(NetworkHdWindowJoint(6, 7, nullptr, m_socket), 0);
        QCOMPARE(NetworkHdScreenReset(1, nullptr, m_socket), -11);
        uint32_t w = 0;
        QCOMPARE(NetworkHdWindowJointByScreen(1, 2, &w, nullptr, m_socket), -11);
        QCOMPARE(NetworkHdWindowSplitByScreen(2, 2, 1, nullptr, m_socket), -11);
    }

    void noWindowFileOnTheDecoder()
    {
        HdCanvas *slot = nullptr;
        // No window file was stored after the reset in init, so every form returns 1 and leaves
        // the slot empty.
        QCOMPARE(NetworkHdWindowSplit(2, 2, 1, &slot, m_socket), 1);
        QCOMPARE(NetworkHdWindowJoint(1, 2, &slot, m_socket), 1);
        QCOMPARE(NetworkHdScreenReset(1, &slot, m_socket), 1);
        QCOMPARE(NetworkHdWindowSplitByScreen(2, 2, 1, &slot, m_socket), 1);
        QVERIFY(!slot);
    }

    void readErrors()
    {
        HdCanvas *slot = nullptr;
        // Three bytes answer the read of the window file; split reports -2, reset and joint by
        // screen report -12.
        m_fake->scriptFrame(FakeDecoder::hex("82 00 00"));
        QCOMPARE(NetworkHdWindowSplit(2, 2, 1, &slot, m_socket), -2);
        m_fake->scriptFrame(FakeDecoder::hex("82 00 00"));
        QCOMPARE(NetworkHdScreenReset(1, &slot, m_socket), -12);
        m_fake->scriptFrame(FakeDecoder::hex("82 00 00"));
        uint32_t w = 0;
        QCOMPARE(NetworkHdWindowJointByScreen(1, 2, &w, &slot, m_socket), -12);
        QVERIFY(!slot);
    }

    // A failed write releases the edited canvas and reads the decoder's file again into the slot.
    void failedWriteReadsAgain_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("result");
        // The scripted short frame answers the write, so every form ends with -20.
        QTest::newRow("split") << "split" << -20;
        QTest::newRow("joint: the read's code - 20") << "joint" << -20;
        QTest::newRow("reset") << "reset" << -20;
        QTest::newRow("split by screen") << "splitscreen" << -20;
        QTest::newRow("joint by screen") << "jointscreen" << -20;
    }

    void failedWriteReadsAgain()
    {
        QFETCH(QString, call);
        QFETCH(int, result);
        // The decoder holds a wall with window 2 split; the slot below holds a fresh wall, so a
        // matching slot at the end proves it was read again.
        storeWall(2, 2, "split 2 2 2");
        const QStringList onDecoder = decoderScreens();
        HdCanvas *slot = wall(2, 2); // out of step with the decoder
        m_fake->scriptFrame(FakeDecoder::frame(kLayoutId, 1, 1, 1, 1, Bytes{})); // 11 bytes: too short
        int r = 0;
        uint32_t w = 0;
        if (call == "split")
            r = NetworkHdWindowSplit(2, 2, 1, &slot, m_socket);
        else if (call == "joint")
            r = NetworkHdWindowJoint(1, 3, &slot, m_socket);
        else if (call == "reset") {
            // Splits screen 1 in memory so the reset has a split to undo.
            run(&slot, "split 2 2 1");
            r = NetworkHdScreenReset(1, &slot, m_socket);
        } else if (call == "splitscreen")
            r = NetworkHdWindowSplitByScreen(3, 3, 4, &slot, m_socket);
        else
            r = NetworkHdWindowJointByScreen(1, 3, &w, &slot, m_socket);
        QCOMPARE(r, result);
        QVERIFY(slot);
        QCOMPARE(screens(slot), onDecoder);
        NetworkHdFreeCanvas(slot);
    }

    void failedWriteOnAnEmptySlot()
    {
        storeWall(2, 2);
        HdCanvas *slot = nullptr;
        // the read is answered with the decoder's file, the write too short
        const Bytes file = FakeDecoder::frame(kLayoutId, 2, 1, 1, 1, m_fake->file(1));
        m_fake->scriptFrame(file);
        m_fake->scriptFrame(FakeDecoder::frame(kLayoutId, 1, 1, 1, 1, Bytes{}));
        // Expected code -69; the slot stays empty after the failed write.
        QCOMPARE(NetworkHdWindowJoint(1, 2, &slot, m_socket), 11 - 60 - 20);
        QVERIFY(!slot);
        m_fake->scriptFrame(file);
        m_fake->scriptFrame(FakeDecoder::frame(kLayoutId, 1, 1, 1, 1, Bytes{}));
        QCOMPARE(NetworkHdWindowSplit(2, 2, 1, &slot, m_socket), -20);
        QVERIFY(!slot);
        // Neither failed write reached the file: screen 1 still has its one window.
        QCOMPARE(decoderScreens().first(), QString("s1 st0 cl0 [0,0,420,420] 1/1@0,0,420,420"));
    }

    void resetReturnsTheWriteStatus()
    {
        storeWall(2, 2, "split 2 2 1");
        // the read is answered from the file, the write with status 5
        int32_t err = 1;
        HdCanvas *slot = NetworkHdGetWindowConfigFile(&err, m_socket);
        QVERIFY(slot);
        // The write's reply carries status 5.
        m_fake->scriptFrame(FakeDecoder::frame(kLayoutId, 1, 1, 1, 1, Bytes{5}));
        // The write's status comes back as the result, and the slot still holds the reset canvas.
        QCOMPARE(NetworkHdScreenReset(1, &slot, m_socket), 5);
        QCOMPARE(screens(slot).first(), QString("s1 st0 cl0 [0,0,420,420] 1/1@0,0,420,420"));
        NetworkHdFreeCanvas(slot);
    }

    void jointOrderAndJointByScreen()
    {
        storeWall(2, 2);
        HdCanvas *slot = nullptr;
        // Unlike the in-memory form, the traffic joint needs the lower number first: -4, and the
        // slot stays empty.
        QCOMPARE(NetworkHdWindowJoint(2, 1, &slot, m_socket), -4);
        QVERIFY(!slot);
        uint32_t w = 77;
        QCOMPARE(NetworkHdWindowJointByScreen(2, 1, &w, &slot, m_socket), -4);
        // The order check happens after the read, so the slot is already filled when -4 comes
        // back.
        QVERIFY(slot); // the canvas read goes into the slot at once
        QCOMPARE(NetworkHdWindowJointByScreen(1, 9, &w, &slot, m_socket), -13);
        QCOMPARE(NetworkHdWindowJointByScreen(1, 4, &w, &slot, m_socket), 0);
        // The written file shows j2x2, while the in-memory joint in edits shows j0x0.
        QCOMPARE(w, 1u);
        QCOMPARE(decoderScreens(), screens(slot));
        QCOMPARE(decoderScreens().first(), QString("s1 st1 cl0 [0,0,420,420] j2x2 1/1@0,0,840,840"));
        NetworkHdFreeCanvas(slot);
    }

    void splitByScreenTraffic()
    {
        storeWall(2, 2, "split 2 2 1");
        HdCanvas *slot = nullptr;
        QCOMPARE(NetworkHdWindowSplitByScreen(1, 1, 1, &slot, m_socket), 0);
        QCOMPARE(screens(slot).first(), QString("s1 st0 cl0 [0,0,420,420] 1/1@0,0,420,420"));
        // Screen 4 splits into two 210-wide columns: window 4 keeps the left one and the right one
        // takes number 5.
        QCOMPARE(NetworkHdWindowSplitByScreen(1, 2, 4, &slot, m_socket), 0);
        QCOMPARE(decoderScreens(), screens(slot));
        QCOMPARE(screens(slot)[3], QString("s4 st2 cl0 [420,420,840,840] 4/4@420,420,630,840 5/5@630,420,840,840"));
        QCOMPARE(NetworkHdWindowSplitByScreen(0, 2, 4, &slot, m_socket), -15);
        QCOMPARE(NetworkHdWindowSplitByScreen(2, 2, 9, &slot, m_socket), -1);
        NetworkHdFreeCanvas(slot);
    }
};

// Runs the tests without a GUI application; the moc include is needed because the Q_OBJECT class
// sits in this .cpp file.
QTEST_GUILESS_MAIN(TestLayout)
#include "tst_layout.moc"
