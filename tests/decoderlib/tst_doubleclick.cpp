// Double click on a wall window (plain and Ext families) and the decoding-load estimate.
#include "helper_canvastext.h"
#include "helper_decodertest.h"

#include <QtTest>
#include <cstring>

namespace {
const char *const kDoubleClickIp = "127.0.0.34";
// Login id passed to startAndLogin; every scripted reply frame below carries the same value as its
// first argument.
const uint32_t kDoubleClickId = 0x71727374;

// Windows-state nodes: count nodes of window with the resolution text.
struct StateList {
    // Owns the nodes; head() links them by pointers into this vector's storage, so any add after
    // head() can move them and leave the links dangling.
    std::vector<HdWindowStateNode> nodes;
    // Appends count copies of one zero-initialized node, so next starts null and count 0 or less
    // adds nothing.
    void add(uint32_t window, const char *resolution, int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            HdWindowStateNode n{};
            n.window = window;
            // Copies at most size-1 bytes into a zeroed array, so the text always ends in a NUL
            // and longer text is cut.
            std::strncpy(n.resolution, resolution, sizeof n.resolution - 1);
            nodes.push_back(n);
        }
    }
    // Links each node to the one after it and returns the first, or nullptr for an empty list; the
    // last node keeps the null next from n{}.
    const HdWindowStateNode *head()
    {
        for (size_t i = 0; i + 1 < nodes.size(); ++i)
            nodes[i].next = &nodes[i + 1];
        return nodes.empty() ? nullptr : &nodes[0];
    }
};

// Formats n bytes as a decimal comma list, e.g. bytes 1 and 0 give "1,0", the form of the outputs
// column.
QString bytesOf(const uint8_t *b, int n)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << QString::number(b[i]);
    return out.join(',');
}

} // namespace

// DecoderSession supplies m_socket, m_fake and the login and reset helpers the slots call.
class TestDoubleClick : public QObject, private DecoderSession {
    Q_OBJECT

private slots:
    // One login serves all tests; each test reuses m_socket.
    void initTestCase() { startAndLogin(kDoubleClickIp, kDoubleClickId); }

    void cleanupTestCase()
    {
        // Drops whatever double-click state the library still holds before the session ends.
        NetworkHdDoubleClickFree();
        logout();
    }

    // Fresh fake decoder for each test; the file number passed is the one
    // restoreReadsTheDecoderFile later removes with removeFile(1).
    void init() { resetDecoder({1}); }

    void cleanup() { checkScriptTaken(false); }

    // Screen range 0,0 stretches window 6 (one of the four from splitting screen 1) over the whole
    // 2x2 wall: each screen shows st1, cl100, the 2x2 join and window 6 at 0,0,840,840, and the
    // config read back from the decoder matches, so the change was written too.
    void overTheWholeWall()
    {
        CanvasPtr c{wall(2, 2)};
        QCOMPARE(NetworkHdWindowSplitSub(2, 2, 1, &c.c), 0);
        QCOMPARE(NetworkHdDoubleClick(c.c, 0, 0, 6, 0, m_socket), 0);
        const QStringList s = screens(c.c);
        QCOMPARE(s[0], QString("s1 st1 cl100 [0,0,420,420] j2x2 6/6@0,0,840,840"));
        QCOMPARE(s[3], QString("s4 st1 cl100 [420,420,840,840] j2x2 6/6@0,0,840,840"));
        int32_t err = 1;
        CanvasPtr back{NetworkHdGetWindowConfigFile(&err, m_socket)};
        QCOMPARE(screens(back.c), s);
    }

    // On a 2x3 wall, range 2..3 stretches window 2 over x 420 to 1260 of the top row, two 420-wide
    // screens, which shows as a 2x1 join.
    void overARangeOfScreens()
    {
        CanvasPtr c{wall(2, 3)};
        QCOMPARE(NetworkHdDoubleClick(c.c, 2, 3, 2, 0, m_socket), 0);
        QCOMPARE(screens(c.c)[4], QString("s5 st1 cl100 [420,420,840,840] j2x1 2/2@420,0,1260,420"));
    }

    // Mode 1 keeps window 5 inside screen 1 (st0, 5/5 at 0,0,420,420) while screen 2 stays split
    // into windows 2 and 8.
    void overItsOwnScreen()
    {
        CanvasPtr c{wall(2, 2)};
        QCOMPARE(NetworkHdWindowSplitSub(2, 2, 1, &c.c), 0);
        QCOMPARE(NetworkHdWindowSplitSub(1, 2, 2, &c.c), 0);
        QCOMPARE(NetworkHdDoubleClick(c.c, 0, 0, 5, 1, m_socket), 0);
        QCOMPARE(screens(c.c), QStringList({"s1 st0 cl100 [0,0,420,420] 5/5@0,0,420,420",
                                            "s2 st2 cl100 [420,0,840,420] 2/2@420,0,630,420 8/8@630,0,840,420",
                                            "s3 st0 cl100 [0,420,420,840] 3/3@0,420,420,840",
                                            "s4 st0 cl100 [420,420,840,840] 4/4@420,420,840,840"}));
    }

    // Each refusal has its own code: null canvas -1, a wall with no screens -2, a window not on
    // the wall (9) -1 in both modes.
    void refusals()
    {
        QCOMPARE(NetworkHdDoubleClick(nullptr, 0, 0, 1, 0, m_socket), -1);
        CanvasPtr none{wall(0, 0)};
        QCOMPARE(NetworkHdDoubleClick(none.c, 0, 0, 1, 0, m_socket), -2);
        CanvasPtr c{wall(2, 2)};
        const QStringList before = screens(c.c);
        QCOMPARE(NetworkHdDoubleClick(c.c, 0, 0, 9, 0, m_socket), -1);
        QCOMPARE(NetworkHdDoubleClick(c.c, 0, 0, 9, 1, m_socket), -1);
        QCOMPARE(screens(c.c), before); // a refusal leaves the click marks too
        // None of the refusals sent anything to the decoder.
        QCOMPARE(m_fake->requestCount(), size_t(0));
        // A reply carrying status 4 makes the mode-7 write reach the decoder and fail there, which
        // returns -3.
        m_fake->scriptFrame(FakeDecoder::frame(kDoubleClickId, 1, 1, 1, 1, Bytes{4}));
        QCOMPARE(NetworkHdDoubleClick(c.c, 0, 0, 1, 7, m_socket), -3); // other modes write as is
    }

    // The decoder's stored file wins over an edit made only in memory: after restore, slot equals
    // the canvas written earlier.
    void restoreReadsTheDecoderFile()
    {
        CanvasPtr stored{wall(2, 2)};
        QCOMPARE(NetworkHdWindowSplitSub(2, 2, 3, &stored.c), 0);
        QCOMPARE(NetworkHdWindowConfigFile(stored.c, m_socket), 0);
        // Raw pointer, because restore replaces the canvas through it and can set it to null.
        HdCanvas *slot = wall(2, 2);
        QCOMPARE(NetworkHdWindowJointSub(1, 4, &slot), 0); // the screen's own edit, not yet written
        QCOMPARE(NetworkHdDoubleClickRestore(&slot, m_socket), 0);
        QCOMPARE(screens(slot), screens(stored.c));
        // requests() holds the raw bytes of every request in order; the checks read fixed offsets
        // of the last one.
        const auto requests = m_fake->requests();
        QCOMPARE(requests.back()[7], uint8_t(2));
        QCOMPARE(requests.back()[8], uint8_t(7)); // the relation file is read too
        // A truncated reply makes restore fail with -2 and leaves slot as it was.
        m_fake->scriptFrame(FakeDecoder::hex("82 00 00"));
        QCOMPARE(NetworkHdDoubleClickRestore(&slot, m_socket), -2);
        QVERIFY(slot);
        // With file 1 gone, restore still succeeds but yields no canvas: slot becomes null.
        m_fake->removeFile(1);
        QCOMPARE(NetworkHdDoubleClickRestore(&slot, m_socket), 0);
        QVERIFY(!slot);
        // A null slot pointer is refused with -1.
        QCOMPARE(NetworkHdDoubleClickRestore(nullptr, m_socket), -1);
    }

    // Ext enlarges a window inside its own split screen: window 3 sits on an unsplit screen, so
    // the call returns 1 and sends nothing.
    void extKeepsTheSplitScreenAndTheVideo()
    {
        // Clears state saved by earlier tests so their double clicks cannot be restored here.
        NetworkHdDoubleClickFree();
        CanvasPtr c{wall(2, 2)};
        QCOMPARE(NetworkHdWindowSplitSub(2, 2, 1, &c.c), 0); // 1, 5, 6, 7
        QCOMPARE(NetworkHdWindowSplitSub(1, 2, 2, &c.c), 0); // 2, 8
        const QStringList before = screens(c.c);
        QCOMPARE(NetworkHdDoubleClickExt(c.c, 3, m_socket), 1); // a screen that is not split
        QCOMPARE(m_fake->requestCount(), size_t(0));

        // One comma-separated entry per window, led by the window id; the reply body is a NUL
        // followed by this text.
        const std::string states = "1:11:0:1920*1080:1,5:15:1:720*576:2,6:16:0:720*576:2,7:17:1:720*576:1";
        const Bytes body = FakeDecoder::text(std::string(1, '\0') + states);
        // Reply to the state query Ext sends before enlarging window 5.
        m_fake->scriptFrame(FakeDecoder::frame(kDoubleClickId, 3, 4, 0, 0, body));
        QCOMPARE(NetworkHdDoubleClickExt(c.c, 5, m_socket), 0);
        QCOMPARE(screens(c.c)[0], QString("s1 st0 cl0 [0,0,420,420] 5/5@0,0,420,420"));
        QCOMPARE(screens(c.c)[1].left(11), QString("s2 st2 cl0 "));
        // Screen 2 is enlarged while screen 1 is still held, so two double clicks are saved at
        // once.
        QCOMPARE(NetworkHdDoubleClickExt(c.c, 8, m_socket), 0);
        QCOMPARE(screens(c.c)[1], QString("s2 st0 cl0 [420,0,840,420] 8/8@420,0,840,420"));

        // restoring window 5 puts the split screen back and the other windows' video
        m_fake->clearRequests();
        QCOMPARE(NetworkHdDoubleClickRestoreExt(c.c, 5, m_socket), 0);
        QCOMPARE(screens(c.c)[0], before[0]);
        QStringList video;
        // Keeps requests with 0 at offset 7 and 2 at offset 9, collecting their bytes from offset
        // 10 as hex.
        for (const Bytes &r : m_fake->requests())
            if (r[7] == 0 && r[9] == 2)
                video << hexOf(Bytes(r.begin() + 10, r.end()));
        // Windows 1, 6 and 7 get their inputs 0x0b, 0x10, 0x11 (11, 16, 17) back; window 5, the
        // enlarged one, gets none, and window 6, whose entry ends in 2, gets an extra three-byte
        // request.
        QCOMPARE(video, QStringList({"00 00 01 00 0b 00", "00 00 06 00 10 00", "02 00 06", "00 00 07 00 11 01"}));
        // Screen 2's double click is still held here; only after it is restored does a further
        // restore of 8 return -3.
        QCOMPARE(NetworkHdDoubleClickRestoreExt(c.c, 5, m_socket), 1); // nothing saved for screen 1
        QCOMPARE(NetworkHdDoubleClickRestoreExt(c.c, 8, m_socket), 0);
        QCOMPARE(screens(c.c), before);
        QCOMPARE(NetworkHdDoubleClickRestoreExt(c.c, 8, m_socket), -3);
        NetworkHdDoubleClickFree();
    }

    // A canvas written by another tool, whose window ids and numbers differ: the saved video state
    // and the tour states belong to the windows' ids.
    void extMatchesWindowsById()
    {
        NetworkHdDoubleClickFree();
        CanvasPtr c{wall(2, 2)};
        QCOMPARE(NetworkHdWindowSplitSub(2, 2, 1, &c.c), 0); // ids 1, 5, 6, 7
        // Only screen 1's windows are renumbered, each to id+20, so no number equals any id.
        for (HdWindow *w = c.c->screens->windows; w; w = w->next)
            w->num = w->id + 20;
        const QStringList before = screens(c.c);
        QCOMPARE(before[0], QString("s1 st2 cl0 [0,0,420,420] 1/21@0,0,210,210 5/25@210,0,420,210 6/26@0,210,210,420 7/27@210,210,420,420"));

        // nodes for the ids and, with other video, for the numbers
        const std::string states = "1:11:0:1920*1080:1,5:15:1:720*576:2,6:16:0:720*576:2,7:17:1:720*576:1,"
                                   "21:31:0:720*576:2,25:35:0:720*576:2,26:36:0:720*576:2,27:37:0:720*576:2";
        // The reply lists entries both for ids 1..7 and, with other inputs, for numbers 21..27.
        m_fake->scriptFrame(FakeDecoder::frame(kDoubleClickId, 3, 4, 0, 0, FakeDecoder::text(std::string(1, '\0') + states)));
        QCOMPARE(NetworkHdDoubleClickExt(c.c, 5, m_socket), 0);
        QCOMPARE(screens(c.c)[0], QString("s1 st0 cl0 [0,0,420,420] 5/25@0,0,420,420"));
        QStringList asked;
        for (const Bytes &r : m_fake->requests())
            if (r[7] == 0 && r[9] == 6 && r[10] == 0x21)
                asked << hexOf(Bytes(r.begin() + 11, r.end()));
        // The library asks about ids 1, 5, 6, 7, never the numbers 21..27.
        QCOMPARE(asked, QStringList({"00 01", "00 05", "00 06", "00 07"}));

        m_fake->clearRequests();
        QCOMPARE(NetworkHdDoubleClickRestoreExt(c.c, 5, m_socket), 0);
        QCOMPARE(screens(c.c), before);
        QStringList video;
        for (const Bytes &r : m_fake->requests())
            if (r[7] == 0 && r[9] == 2)
                video << hexOf(Bytes(r.begin() + 10, r.end()));
        // The same bytes as in the test above: inputs 11, 16, 17 from the id entries, not 31, 36,
        // 37 from the number entries.
        QCOMPARE(video, QStringList({"00 00 01 00 0b 00", "00 00 06 00 10 00", "02 00 06", "00 00 07 00 11 01"}));
        NetworkHdDoubleClickFree();
    }

    // Video changed after one screen's double click and before another's: the other screen's
    // restore puts back what its windows showed at its own double click.
    void extRestoresTheVideoOfItsOwnDoubleClick()
    {
        NetworkHdDoubleClickFree();
        CanvasPtr c{wall(2, 2)};
        QCOMPARE(NetworkHdWindowSplitSub(2, 2, 1, &c.c), 0); // 1, 5, 6, 7
        QCOMPARE(NetworkHdWindowSplitSub(1, 2, 2, &c.c), 0); // 2, 8
        const std::string states = "1:11:0:1920*1080:1,5:15:1:720*576:1,6:16:0:720*576:1,7:17:1:720*576:1,"
                                   "2:12:0:1920*1080:1,8:18:0:1920*1080:1";
        m_fake->scriptFrame(FakeDecoder::frame(kDoubleClickId, 3, 4, 0, 0, FakeDecoder::text(std::string(1, '\0') + states)));
        // Saves screen 1's windows with the inputs of the scripted list.
        QCOMPARE(NetworkHdDoubleClickExt(c.c, 5, m_socket), 0);
        // the operator switches window 2 to input 42, main stream, and enlarges window 8
        QCOMPARE(NetworkHdVideoChange(2, 42, 1, m_socket), 0);
        QCOMPARE(NetworkHdDoubleClickExt(c.c, 8, m_socket), 0);

        m_fake->clearRequests();
        QCOMPARE(NetworkHdDoubleClickRestoreExt(c.c, 8, m_socket), 0);
        QStringList video;
        for (const Bytes &r : m_fake->requests())
            if (r[7] == 0 && r[9] == 2)
                video << hexOf(Bytes(r.begin() + 10, r.end()));
        // Only window 2 is sent: input 0x2a is 42 and the final 01 the main stream set by
        // VideoChange after screen 1's double click, not the listed 12.
        QCOMPARE(video, QStringList({"00 00 02 00 2a 01"}));
        // screen 1's windows keep what they showed at its own double click
        m_fake->clearRequests();
        QCOMPARE(NetworkHdDoubleClickRestoreExt(c.c, 5, m_socket), 0);
        video.clear();
        for (const Bytes &r : m_fake->requests())
            if (r[7] == 0 && r[9] == 2)
                video << hexOf(Bytes(r.begin() + 10, r.end()));
        // All entries end in 1 here, so window 6 gets no extra three-byte request as in the tests
        // above.
        QCOMPARE(video, QStringList({"00 00 01 00 0b 00", "00 00 06 00 10 00", "00 00 07 00 11 01"}));
        NetworkHdDoubleClickFree();
    }

    // Each output byte covers two screens in order (screens 3 and 4 share output 1), so a 3x3 wall
    // of 9 screens has 5 outputs; 1 marks an output whose summed load reaches 128: sixteen
    // 1920-wide windows at 8 each reach 128, fifteen only 120.
    void decodability_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("cols");
        QTest::addColumn<QString>("nodes"); // window:resolution:count
        QTest::addColumn<QString>("outputs");
        QTest::newRow("sixteen 1920 windows load an output") << 2 << 2 << "1:1920*1080:16" << "1,0";
        QTest::newRow("fifteen do not") << 2 << 2 << "1:1920*1080:15" << "0,0";
        QTest::newRow("screens 3 and 4 share output 1") << 2 << 2 << "3:1280*720:16,4:1280*720:16" << "0,1";
        QTest::newRow("four 4096 wide windows load an output") << 2 << 2 << "1:4096*2160:4" << "1,0";
        QTest::newRow("4097 wide costs what 4096 costs") << 2 << 2 << "1:4097*2160:4" << "1,0";
        QTest::newRow("8K costs at least as much") << 2 << 2 << "1:7680*4320:4" << "1,0";
        QTest::newRow("the widest the field holds still costs") << 2 << 2 << "1:9999999*1:4" << "1,0";
        QTest::newRow("negative width adds nothing") << 2 << 2 << "1:-4097*2160:16" << "0,0";
        QTest::newRow("width 0 adds nothing") << 2 << 2 << "1:0*0:200" << "0,0";
        QTest::newRow("no star is skipped") << 2 << 2 << "1:1920:40" << "0,0";
        QTest::newRow("sums saturate instead of wrapping") << 2 << 2 << "1:4096*2160:40" << "1,0";
        QTest::newRow("400 wide counts 1") << 1 << 1 << "1:400*300:128" << "1";
        QTest::newRow("odd wall has a half output") << 3 << 3 << "9:720*576:64" << "0,0,0,0,1";
    }

    // Builds the node list from the nodes column and compares as many output bytes as the expected
    // string holds.
    void decodability()
    {
        QFETCH(int, rows);
        QFETCH(int, cols);
        QFETCH(QString, nodes);
        QFETCH(QString, outputs);
        CanvasPtr c{wall(uint32_t(rows), uint32_t(cols))};
        StateList list;
        for (const QString &n : nodes.split(',')) {
            const QStringList p = n.split(':');
            // add copies the resolution at once, so the qPrintable temporary only has to last
            // through the call.
            list.add(p[0].toUInt(), qPrintable(p[1]), p[2].toInt());
        }
        int32_t err = 1;
        // head() runs after every add, so the links point into the vector's final storage.
        uint8_t *out = NetworkHdDecodability(&err, list.head(), c.c);
        QCOMPARE(err, 0);
        QVERIFY(out);
        QCOMPARE(bytesOf(out, outputs.count(',') + 1), outputs);
        // The array comes from the library and goes back through its own free function.
        NetworkHdFreeDecodability(out);
    }

    // A window that spans screens counts once per screen; screen ids beyond the wall are skipped.
    void decodabilityOfJointsAndStrangeIds()
    {
        // Screens 1 and 2 joined, so window 1 lies on both; its eight 1920-wide nodes cost 64 on
        // each, 128 together on output 0.
        CanvasPtr c{wall(2, 2)};
        QCOMPARE(NetworkHdWindowJointSub(1, 2, &c.c), 0);
        StateList list;
        list.add(1, "1920*1080", 8); // 64 on each of screens 1 and 2
        int32_t err = 1;
        uint8_t *out = NetworkHdDecodability(&err, list.head(), c.c);
        QCOMPARE(bytesOf(out, 2), QString("1,0"));
        NetworkHdFreeDecodability(out);
        // screenOf returns a const pointer; the id is changed in place to push screen 4 past the
        // wall.
        HdScreen *s4 = const_cast<HdScreen *>(screenOf(c.c, 4));
        s4->id = 200;
        StateList far;
        far.add(4, "1920*1080", 20);
        // Twenty nodes on screen 4 would load output 1 (160), but its id 200 lies beyond the wall,
        // so they are skipped.
        out = NetworkHdDecodability(&err, far.head(), c.c);
        QCOMPARE(err, 0);
        QCOMPARE(bytesOf(out, 2), QString("0,0"));
        NetworkHdFreeDecodability(out);
        // A null node list yields null and err -10.
        QVERIFY(!NetworkHdDecodability(&err, nullptr, c.c));
        QCOMPARE(err, -10);
    }
};

QTEST_GUILESS_MAIN(TestDoubleClick)
#include "tst_doubleclick.moc"
