// PIP windows: placement by ratios with the 1920 x 1080 snap, conflicts, move and delete, and the
// traffic forms against a decoder that keeps the window file.
#include "helper_canvastext.h"
#include "helper_decodertest.h"

#include <QtTest>
#include <string>

namespace {
const char *const kPipIp = "127.0.0.37";
const uint32_t kPipId = 0xA1A2A3A4;

// "s1 s2: id/num@rect" for the screens that carry a PIP record.
QString pips(const HdCanvas *c)
{
    // Lists every screen that holds a PIP record and keeps that record's text; a PIP across
    // several screens is expected to have the same record on each.
    QStringList where;
    QString record;
    // A null canvas has no screens and gives an empty string, as does a wall without a PIP.
    for (const HdScreen *s = c ? c->screens : nullptr; s; s = s->next) {
        for (const HdPipWindow *p = s->pips; p; p = p->next) {
            where << QString("s%1").arg(s->id);
            const QString r = QString("%1/%2@%3").arg(p->id).arg(p->num).arg(rectText(p->x1, p->y1, p->x2, p->y2));
            // Any two records that differ return "records differ" at once, so a test expecting one
            // shared record fails.
            if (!record.isEmpty() && r != record)
                return "records differ";
            record = r;
        }
    }
    return where.isEmpty() ? QString() : where.join(' ') + ": " + record;
}

} // namespace

// One logged-in session serves the whole class; every test starts from a reset decoder, and
// cleanup checks the scripted answers.
class TestPip : public QObject, private DecoderSession {
    Q_OBJECT

private:

    // Formats the PIPs of the window file the decoder holds now; a failed read comes back as "read
    // error" with its code, so it cannot pass as "no PIP".
    QString decoderPips()
    {
        int32_t err = 1;
        CanvasPtr c{NetworkHdGetWindowConfigFile(&err, m_socket)};
        return err == 0 ? pips(c.c) : QString("read error %1").arg(err);
    }

private slots:
    void initTestCase() { startAndLogin(kPipIp, kPipId); }

    void cleanupTestCase() { logout(); }

    void init() { resetDecoder({1, 7}); }

    void cleanup() { checkScriptTaken(false); }

    // Coordinates are in wall units: on a 2 x 2 wall 0.1 gives 84 and 0.25 gives 210, so the wall
    // spans 840, 420 a screen. The snap works in a 1920 x 1080 frame: 47.5 pixels moves to 96,
    // which is 96 / 1920 × 420 = 21; 1850.5 moves to 1824, that is 399; 0.95 of 1080 is 1026, held
    // at 984, that is 382.67.
    void placement_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("cols");
        QTest::addColumn<QList<float>>("ratios");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("placed");
        QTest::newRow("inside screen 1") << 2 << 2 << QList<float>{0.1f, 0.1f, 0.4f, 0.4f} << 0 << "s1: 5/5@84,84,336,336";
        QTest::newRow("first corner to the frame edge") << 1 << 1 << QList<float>{0.01f, 0.02f, 0.5f, 0.5f} << 0 << "s1: 2/2@0,0,210,210";
        QTest::newRow("kept 96 from the far edges") << 1 << 1 << QList<float>{0.3f, 0.3f, 0.97f, 0.95f} << 0 << "s1: 2/2@126,126,399,382.6666667";
        QTest::newRow("47 becomes 96, 1850 becomes 1824") << 1 << 1 << QList<float>{47.5f / 1920, 0.3f, 1850.5f / 1920, 0.6f} << 0 << "s1: 2/2@21,126,399,252";
        QTest::newRow("across screens 1 and 2") << 2 << 2 << QList<float>{0.25f, 0.1f, 0.75f, 0.4f} << 0 << "s1 s2: 5/5@210,84,630,336";
        QTest::newRow("over all four") << 2 << 2 << QList<float>{0.25f, 0.25f, 0.75f, 0.75f} << 0 << "s1 s2 s3 s4: 5/5@210,210,630,630";
        // Refusals: no width or height, or reversed corners, give -15, and a corner off the wall
        // gives -17; id stays 0.
        QTest::newRow("no width") << 2 << 2 << QList<float>{0.3f, 0.1f, 0.3f, 0.4f} << -15 << "";
        QTest::newRow("no height") << 2 << 2 << QList<float>{0.1f, 0.4f, 0.3f, 0.4f} << -15 << "";
        QTest::newRow("a corner off the wall") << 2 << 2 << QList<float>{0.1f, 0.1f, 1.5f, 0.4f} << -17 << "";
        QTest::newRow("corners reversed across") << 2 << 2 << QList<float>{0.4f, 0.1f, 0.1f, 0.4f} << -15 << "";
        QTest::newRow("corners reversed down") << 2 << 2 << QList<float>{0.1f, 0.4f, 0.4f, 0.1f} << -15 << "";
        QTest::newRow("both corners reversed") << 2 << 2 << QList<float>{0.75f, 0.4f, 0.25f, 0.1f} << -15 << "";
        // Both corners snap to the same frame edge: no screen takes the PIP.
        QTest::newRow("snapped to the near edge") << 1 << 1 << QList<float>{0.005f, 0.005f, 0.01f, 0.01f} << -15 << "";
        QTest::newRow("snapped to the far edge") << 1 << 1 << QList<float>{0.99f, 0.2f, 0.995f, 0.6f} << -15 << "";
        // On a 1 x 2 wall 0.495 of 840 is 415.8, near screen 1's right edge, and 0.505 is 424.2,
        // near screen 2's left edge, so both snap onto the same line.
        QTest::newRow("snapped to the edge between two screens") << 1 << 2 << QList<float>{0.495f, 0.2f, 0.505f, 0.6f} << -15 << "";
        // Both corners snap to one line or one spot inside the screen: a PIP of no size.
        QTest::newRow("snapped to one column inside") << 1 << 1 << QList<float>{0.301f, 0.2f, 0.305f, 0.6f} << -15 << "";
        QTest::newRow("snapped to one row inside") << 1 << 1 << QList<float>{0.2f, 0.401f, 0.6f, 0.405f} << -15 << "";
        QTest::newRow("snapped to one spot inside") << 2 << 2 << QList<float>{0.151f, 0.151f, 0.152f, 0.152f} << -15 << "";
    }

    // Places the PIP on a local wall without the decoder. The id depends only on whether the wall
    // has more than one screen: 5 when it does, 2 on a single screen; a refusal leaves it 0.
    void placement()
    {
        QFETCH(int, rows);
        QFETCH(int, cols);
        QFETCH(QList<float>, ratios);
        QFETCH(int, result);
        QFETCH(QString, placed);
        CanvasPtr c{wall(uint32_t(rows), uint32_t(cols))};
        uint32_t id = 0;
        QCOMPARE(NetworkHdWindowSetPipByRatioSub(ratios[0], ratios[1], ratios[2], ratios[3], &id, &c.c), result);
        QCOMPARE(pips(c.c), placed);
        if (result == 0)
            QCOMPARE(id, c.c->screens->next ? 5u : 2u);
        else
            QCOMPARE(id, 0u);
    }

    // A move to reversed corners, or to a place that snaps to no screen, is refused and the PIP
    // stays where it was.
    void moveRefusedKeepsThePip_data()
    {
        QTest::addColumn<QList<float>>("ratios");
        QTest::addColumn<int>("queries"); // requests sent before the refusal
        QTest::newRow("corners reversed") << QList<float>{0.9f, 0.6f, 0.6f, 0.9f} << 0;
        QTest::newRow("snapped to an edge") << QList<float>{0.995f, 0.6f, 0.999f, 0.9f} << 2;
        QTest::newRow("snapped to one spot inside") << QList<float>{0.651f, 0.651f, 0.652f, 0.652f} << 2;
    }

    // The PIP starts at 84,84,336,336 on screen 1. Reversed corners are refused before any
    // request; the other rows reach the decoder first, and after the refusal the record must still
    // be unchanged.
    void moveRefusedKeepsThePip()
    {
        QFETCH(QList<float>, ratios);
        QFETCH(int, queries);
        HdCanvas *slot = wall(2, 2);
        uint32_t id = 0;
        QCOMPARE(NetworkHdWindowSetPipByRatioSub(0.1f, 0.1f, 0.4f, 0.4f, &id, &slot), 0);
        if (queries)
            m_fake->scriptFrame(FakeDecoder::reply(6, 0x21, 3)); // a tour state with nothing to restore
        QCOMPARE(NetworkHdWindowMovePipByRatio(ratios[0], ratios[1], ratios[2], ratios[3], id, &slot, m_socket), -15);
        QCOMPARE(pips(slot), QString("s1: 5/5@84,84,336,336"));
        QVERIFY(int(m_fake->requestCount()) <= queries);
        // The slot is a raw pointer, since the move may replace it; it is freed here by hand.
        NetworkHdFreeCanvas(slot);
    }

    // A 1 x 2 wall: the first PIP lies on screen 2 and gets id 3; the second, ending on the edge
    // of the two screens, lies on screen 1 with id 4.
    void conflicts()
    {
        CanvasPtr c{wall(1, 2)};
        uint32_t a = 0, b = 0, d = 0;
        QCOMPARE(NetworkHdWindowSetPipByRatioSub(0.6f, 0.1f, 0.9f, 0.4f, &a, &c.c), 0);
        QCOMPARE(a, 3u);
        // ends on screen 1's right edge: only touches screen 2
        QCOMPARE(NetworkHdWindowSetPipByRatioSub(0.1f, 0.1f, 0.49f, 0.4f, &b, &c.c), 0);
        QCOMPARE(b, 4u);
        // 0.49 of 840 is 411.6, which is 1881.6 of 1920 pixels and snaps to the edge, 420, so
        // screen 2 is only touched and takes no record.
        QCOMPARE(screenOf(c.c, 1)->pips->x2, 420.0);
        QCOMPARE(screenOf(c.c, 2)->pips->id, 3u);
        // A PIP over both screens, each already holding one, gives 3 and leaves d at 0.
        QCOMPARE(NetworkHdWindowSetPipByRatioSub(0.3f, 0.5f, 0.7f, 0.8f, &d, &c.c), 3);
        QCOMPARE(d, 0u);
        HdCanvas *none = nullptr;
        // A slot holding a null canvas gives -1; a null slot pointer gives -11.
        QCOMPARE(NetworkHdWindowSetPipByRatioSub(0.1f, 0.1f, 0.2f, 0.2f, &d, &none), -1);
        QCOMPARE(NetworkHdWindowSetPipByRatioSub(0.1f, 0.1f, 0.2f, 0.2f, &d, nullptr), -11);
        // Deleting id 3 removes the record from screen 2; the PIP on screen 1 still blocks a new
        // one over both, so the result stays 3.
        QCOMPARE(NetworkHdWindowDeletePipSub(3, &c.c), 0);
        QVERIFY(!screenOf(c.c, 2)->pips);
        QCOMPARE(NetworkHdWindowSetPipByRatioSub(0.3f, 0.5f, 0.7f, 0.8f, &d, &c.c), 3); // screen 1 still has 4
        QCOMPARE(NetworkHdWindowDeletePipSub(3, &none), -1);
        QCOMPARE(NetworkHdWindowDeletePipSub(3, nullptr), -11);
    }

    // Placing through the decoder gives 1 while the decoder has no window file; once a 2 x 2 wall
    // is stored, the placing fills the null slot and the decoder's file shows the same record.
    void placeThroughTheDecoder()
    {
        HdCanvas *slot = nullptr;
        uint32_t id = 0;
        QCOMPARE(NetworkHdWindowSetPipByRatio(0.1f, 0.1f, 0.4f, 0.4f, &id, &slot, m_socket), 1); // no window file
        CanvasPtr stored{wall(2, 2)};
        QCOMPARE(NetworkHdWindowConfigFile(stored.c, m_socket), 0);
        QCOMPARE(NetworkHdWindowSetPipByRatio(0.25f, 0.1f, 0.75f, 0.4f, &id, &slot, m_socket), 0);
        QCOMPARE(id, 5u);
        QVERIFY(slot);
        QCOMPARE(decoderPips(), QString("s1 s2: 5/5@210,84,630,336"));
        QCOMPARE(NetworkHdWindowSetPipByRatio(0.1f, 0.1f, 0.2f, 0.2f, &id, &slot, m_socket), 3);
        QCOMPARE(NetworkHdWindowSetPipByRatio(0.1f, 0.1f, 0.2f, 0.2f, &id, nullptr, m_socket), -11);
        QCOMPARE(NetworkHdWindowDeletePip(5, &slot, m_socket), 0);
        QCOMPARE(decoderPips(), QString());
        QCOMPARE(pips(slot), QString());
        NetworkHdFreeCanvas(slot);
        // A scripted short reply to the library's read of the window file makes the next placing
        // fail with -12.
        m_fake->scriptFrame(FakeDecoder::hex("82 00 00"));
        slot = nullptr;
        QCOMPARE(NetworkHdWindowSetPipByRatio(0.1f, 0.1f, 0.4f, 0.4f, &id, &slot, m_socket), -12);
        QCOMPARE(NetworkHdWindowDeletePip(5, nullptr, m_socket), -11);
    }

    // A move keeps id and number and puts back what the PIP window showed.
    void moveRestoresTheVideo()
    {
        // A PIP is stored through the decoder, and the slot is read back from it, so slot and
        // decoder start out the same.
        CanvasPtr stored{wall(2, 2)};
        uint32_t id = 0;
        QCOMPARE(NetworkHdWindowSetPipByRatioSub(0.1f, 0.1f, 0.4f, 0.4f, &id, &stored.c), 0);
        QCOMPARE(NetworkHdWindowConfigFile(stored.c, m_socket), 0);
        int32_t err = 1;
        HdCanvas *slot = NetworkHdGetWindowConfigFile(&err, m_socket);
        QVERIFY(slot);
        m_fake->clearRequests();
        // tour state 0: the windows state tells what to show again
        const std::string states = "5:25:1:720*576:2,6:26:0:720*576:1";
        m_fake->scriptFrame(FakeDecoder::reply(6, 0x21, 0));
        m_fake->scriptFrame(FakeDecoder::frame(kPipId, 3, 4, 0, 0, FakeDecoder::text(std::string(1, '\0') + states)));
        QCOMPARE(NetworkHdWindowMovePipByRatio(0.2f, 0.2f, 0.45f, 0.45f, 5, &slot, m_socket), 0);
        QCOMPARE(pips(slot), QString("s1: 5/5@168,168,378,378"));
        QCOMPARE(decoderPips(), pips(slot));
        QStringList video;
        // Gathers the payload, from byte 10 on, of each request whose bytes 7 and 9 are 0 and 2;
        // the move must send exactly these two, in this order.
        for (const Bytes &r : m_fake->requests())
            if (r[7] == 0 && r[9] == 2)
                video << hexOf(Bytes(r.begin() + 10, r.end()));
        QCOMPARE(video, QStringList({"00 00 05 00 19 01", "02 00 05"}));

        // onto its own old place and further: its own records do not conflict
        QCOMPARE(NetworkHdWindowMovePipByRatio(0.3f, 0.3f, 0.7f, 0.7f, 5, &slot, m_socket), 0);
        // 0.3 and 0.7 of 840 give 252 and 588, across all four screens; the PIP's own old record
        // does not count as a conflict.
        QCOMPARE(pips(slot), QString("s1 s2 s3 s4: 5/5@252,252,588,588"));
        // Moving an id that no PIP has gives 2; a corner off the wall gives -17 and a zero width
        // -15, as in placement.
        QCOMPARE(NetworkHdWindowMovePipByRatio(0.3f, 0.3f, 0.7f, 0.7f, 8, &slot, m_socket), 2);
        QCOMPARE(NetworkHdWindowMovePipByRatio(0.3f, 0.3f, 1.7f, 0.7f, 5, &slot, m_socket), -17);
        QCOMPARE(NetworkHdWindowMovePipByRatio(0.3f, 0.3f, 0.3f, 0.7f, 5, &slot, m_socket), -15);
        NetworkHdFreeCanvas(slot);
    }

    // A 1 x 1 wall with its PIP stored and a tour file of three entries set on the decoder; the
    // move is scripted to meet tour state 1.
    void moveOfATouredWindowWritesItsTour()
    {
        CanvasPtr stored{wall(1, 1)};
        uint32_t id = 0;
        QCOMPARE(NetworkHdWindowSetPipByRatioSub(0.1f, 0.1f, 0.4f, 0.4f, &id, &stored.c), 0);
        QCOMPARE(NetworkHdWindowConfigFile(stored.c, m_socket), 0);
        const std::string tours = "@454/[{\"id\":1,\"outputId\":\"1\",\"inputId\":\"3\",\"longTime\":\"5\",\"beginTime\":\"\",\"endTime\":\"\",\"gn\":null},"
                                  "{\"id\":2,\"outputId\":\"2\",\"inputId\":\"4\",\"longTime\":\"5\",\"beginTime\":\"\",\"endTime\":\"\",\"gn\":null},"
                                  "{\"id\":3,\"outputId\":\"1\",\"inputId\":\"6\",\"longTime\":\"5\",\"beginTime\":\"\",\"endTime\":\"\",\"gn\":null}]";
        m_fake->setFile(7, tours);
        int32_t err = 1;
        HdCanvas *slot = NetworkHdGetWindowConfigFile(&err, m_socket);
        QVERIFY(slot);
        m_fake->scriptFrame(FakeDecoder::reply(6, 0x21, 1));
        QCOMPARE(NetworkHdWindowMovePipByRatio(0.5f, 0.5f, 0.9f, 0.9f, id, &slot, m_socket), 0);
        // On a single screen the PIP's id is 2, as placement() shows; the move keeps it.
        QCOMPARE(id, 2u);
        // written back whole and as the decoder holds it: every window's tour stays, ids and order too
        QCOMPARE(QString::fromStdString(m_fake->fileText(7)), QString::fromStdString(tours));
        NetworkHdFreeCanvas(slot);
    }

    // A placing whose write fails is not reported as done: the slot holds the decoder's layout.
    void failedPlacingReadsAgain()
    {
        // The decoder holds a 2 x 2 wall with no PIP, while the slot is a separate local wall; the
        // scripted frame makes the placing's write fail with -20.
        CanvasPtr stored{wall(2, 2)};
        QCOMPARE(NetworkHdWindowConfigFile(stored.c, m_socket), 0);
        HdCanvas *slot = wall(2, 2);
        uint32_t id = 0;
        m_fake->scriptFrame(FakeDecoder::frame(kPipId, 1, 1, 1, 1, Bytes{}));
        QCOMPARE(NetworkHdWindowSetPipByRatio(0.1f, 0.1f, 0.4f, 0.4f, &id, &slot, m_socket), -20);
        QVERIFY(slot);
        QCOMPARE(pips(slot), QString());
        QCOMPARE(decoderPips(), QString());
        NetworkHdFreeCanvas(slot);
    }

    // The stored wall has its PIP at 84,84,336,336 and the slot a copy of it; the move's write
    // fails with -20, so the slot shows the decoder's place again, not the new one.
    void failedMoveReadsAgain()
    {
        CanvasPtr stored{wall(2, 2)};
        uint32_t id = 0;
        QCOMPARE(NetworkHdWindowSetPipByRatioSub(0.1f, 0.1f, 0.4f, 0.4f, &id, &stored.c), 0);
        QCOMPARE(NetworkHdWindowConfigFile(stored.c, m_socket), 0);
        HdCanvas *slot = wall(2, 2);
        QCOMPARE(NetworkHdWindowSetPipByRatioSub(0.1f, 0.1f, 0.4f, 0.4f, &id, &slot), 0);
        m_fake->scriptFrame(FakeDecoder::reply(6, 0x21, 3)); // a tour state with nothing to restore
        m_fake->scriptFrame(FakeDecoder::frame(kPipId, 1, 1, 1, 1, Bytes{}));
        QCOMPARE(NetworkHdWindowMovePipByRatio(0.6f, 0.6f, 0.9f, 0.9f, 5, &slot, m_socket), -20);
        QCOMPARE(pips(slot), QString("s1: 5/5@84,84,336,336"));
        NetworkHdFreeCanvas(slot);
    }
};

QTEST_GUILESS_MAIN(TestPip)
#include "tst_pip.moc"
