// The encoding page's fixed tables and its limit rules.
#include <QtTest>
#include <cstring>

#include "cdeviceconfigcommoninfo.h"
#include "cencodeconfigpanel.h"
#include "helper_configfixture.h"

namespace {
// Writes n as four bytes at offset 288 of the shared system info buffer, where
// remainingPowerAndBitRate sets the channel count that its load sums cover.
void setLocalChannels(int n)
{
    std::memcpy(CDeviceConfigCommonInfo::instance()->systemInfo() + 288, i32Bytes(n).constData(), 4);
}

// Every byte is zeroed first, so the fields not passed (interval, quality, bitRateControl and any
// others) start at 0. A bitRateControl of 0 is the constant control in offeredAndCurrentBitRates.
EncodeStreamFormat stream(int resolution, int frameRate, bool video, int bitRate = 0)
{
    EncodeStreamFormat s;
    std::memset(&s, 0, sizeof s);
    s.resolution = resolution;
    s.frameRate = frameRate;
    s.videoEnable = video ? 1 : 0;
    s.bitRate = bitRate;
    return s;
}
} // namespace

class TestEncodeTables : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs init before each test function and each data row, so every case starts without
    // the shared info instance of the case before it.
    void init() { CDeviceConfigCommonInfo::release(); }
    void cleanupTestCase() { CDeviceConfigCommonInfo::release(); }

    // Types 0 to 8 map to fixed keys in that order. Any other value, 9 or -1 here, gives an empty
    // string rather than failing.
    void encodeTypeNames()
    {
        const QStringList keys{"MPEG4 A", "MPEG4 B", "MPEG2", "MPEG1", "H.263", "MJPEG", "MPEG4 C", "H.264", "H.265"};
        for (int t = 0; t < 9; ++t)
            QCOMPARE(CEncodeConfigPanel::encodeTypeKey(t), keys.at(t));
        QCOMPARE(CEncodeConfigPanel::encodeTypeKey(9), QString());
        QCOMPARE(CEncodeConfigPanel::encodeTypeKey(-1), QString());
    }

    // Each row gives a slot's name and pixel count under video standards 0 and 1, and its
    // sub-stream mask, which does not depend on the standard. Slots 0 to 4 and 10 have smaller
    // counts under standard 1 (337920 against 405504 for slot 0). Slot 12's name differs only in
    // the case of its p. Slots 21, 24, 27 and 31 are empty, and slot 26 has pixels but a zero
    // mask.
    void resolutionTable_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("name0");
        QTest::addColumn<QString>("name1");
        QTest::addColumn<uint>("pixels0");
        QTest::addColumn<uint>("pixels1");
        QTest::addColumn<uint>("subMask");
        const struct
        {
            int slot;
            const char *n0, *n1;
            uint p0, p1, mask;
        } rows[] = {
            {0, "D1", "D1", 405504, 337920, 0x1B},        {1, "HD1", "HD1", 202752, 168960, 0x1A},
            {2, "BCIF", "BCIF", 202752, 168960, 0x1C},    {3, "CIF", "CIF", 101376, 84480, 0x18},
            {4, "QCIF", "QCIF", 25344, 21120, 0x10},      {5, "VGA", "VGA", 307200, 307200, 0x60},
            {6, "QVGA", "QVGA", 76800, 76800, 0x40},      {7, "SVCD", "SVCD", 230400, 230400, 0x80},
            {8, "QQVGA", "QQVGA", 20480, 20480, 0x100},   {9, "ND1", "ND1", 46080, 46080, 0x200},
            {10, "960H", "960H", 534528, 445440, 0x1B},   {11, "720P", "720P", 921600, 921600, 0x1B},
            {12, "960P", "960p", 1228800, 1228800, 0x1B}, {13, "UXGA", "UXGA", 1920000, 1920000, 0x1B},
            {14, "1080P", "1080P", 2073600, 2073600, 0x400081B}, {15, "WUXGA", "WUXGA", 2304000, 2304000, 0x81B},
            {16, "2.5M", "2.5M", 2635776, 2635776, 0x81B}, {17, "3M", "3M", 3145728, 3145728, 0x400081B},
            {18, "5M", "5M", 5271552, 5271552, 0x81B},    {19, "1080N", "1080N", 1019520, 1019520, 0x419},
            {20, "4M", "4M", 3939840, 3939840, 0x400081B}, {21, "", "", 0, 0, 0},
            {24, "", "", 0, 0, 0},                        {25, "720N", "720N", 460800, 460800, 0x18},
            {26, "WSVGA", "WSVGA", 589824, 589824, 0},    {27, "", "", 0, 0, 0},
            {31, "", "", 0, 0, 0},
        };
        for (const auto &r : rows)
            QTest::addRow("slot %d", r.slot) << r.slot << QString(r.n0) << QString(r.n1) << r.p0 << r.p1 << r.mask;
    }

    // The table is rebuilt after each setVideoStandard because the names and counts depend on the
    // standard. The frame-rate ceiling follows the standard: 30 once the loop leaves standard 1,
    // then 25 once standard 0 is set again without rebuilding.
    void resolutionTable()
    {
        QFETCH(int, slot);
        QFETCH(QString, name0);
        QFETCH(QString, name1);
        QFETCH(uint, pixels0);
        QFETCH(uint, pixels1);
        QFETCH(uint, subMask);
        CEncodeConfigPanel page;
        for (int standard : {0, 1}) {
            page.setVideoStandard(standard);
            page.initResolutionTable();
            QCOMPARE(page.resolutionSlot(slot).name, standard == 0 ? name0 : name1);
            QCOMPARE(uint(page.resolutionSlot(slot).pixels), standard == 0 ? pixels0 : pixels1);
            QCOMPARE(uint(page.resolutionSlot(slot).subMask), subMask);
        }
        QCOMPARE(page.maxFrameRate(), 30);
        page.setVideoStandard(0);
        QCOMPARE(page.maxFrameRate(), 25);
        // Slots outside 0 to 31 answer an empty entry: zero pixels and no name.
        QCOMPARE(page.resolutionSlot(32).pixels, 0u);
        QCOMPARE(page.resolutionSlot(-1).name, QString());
    }

    // Tables are indexed by resolution slot and six columns. Rows named "as D" expect table B or A
    // to give table D's values for that slot. Rows named "empty" exist but hold zeros. Rows named
    // "none" (D 32, A 19, A 25) have no row, so tableValue fails for every column and the list
    // stays empty.
    void bitRateTables_data()
    {
        QTest::addColumn<int>("table");
        QTest::addColumn<int>("row");
        QTest::addColumn<QList<int>>("values"); // empty: no row
        const int D = CEncodeConfigPanel::TableD, B = CEncodeConfigPanel::TableB, A = CEncodeConfigPanel::TableA;
        QTest::newRow("D 0") << D << 0 << QList<int>{512, 768, 1024, 1536, 2048, 2560};
        QTest::newRow("D 3") << D << 3 << QList<int>{64, 192, 384, 512, 768, 1024};
        QTest::newRow("D 11") << D << 11 << QList<int>{1024, 1536, 2048, 2560, 3072, 4096};
        QTest::newRow("D 15") << D << 15 << QList<int>{1177, 2355, 3532, 4710, 7065, 10240};
        QTest::newRow("D 19") << D << 19 << QList<int>{1024, 1536, 2048, 2560, 3072, 4096};
        QTest::newRow("D 20") << D << 20 << QList<int>{1536, 3072, 4096, 6144, 8192, 10240};
        QTest::newRow("D 22 empty") << D << 22 << QList<int>{0, 0, 0, 0, 0, 0};
        QTest::newRow("D 25") << D << 25 << QList<int>{512, 768, 1024, 1536, 2048, 2560};
        QTest::newRow("D 26") << D << 26 << QList<int>{1024, 1536, 2048, 2560, 3072, 4096};
        QTest::newRow("D 31 empty") << D << 31 << QList<int>{0, 0, 0, 0, 0, 0};
        QTest::newRow("D 32 none") << D << 32 << QList<int>{};
        QTest::newRow("B 11") << B << 11 << QList<int>{1536, 2048, 2560, 3072, 4096, 6096};
        QTest::newRow("B 10 as D") << B << 10 << QList<int>{896, 1024, 1536, 2048, 3072, 4096};
        QTest::newRow("A 0") << A << 0 << QList<int>{384, 576, 768, 1152, 1536, 1920};
        QTest::newRow("A 1 as D") << A << 1 << QList<int>{384, 512, 768, 1024, 1536, 2048};
        QTest::newRow("A 3") << A << 3 << QList<int>{48, 144, 288, 384, 576, 768};
        QTest::newRow("A 4") << A << 4 << QList<int>{48, 96, 144, 288, 336, 384};
        QTest::newRow("A 11") << A << 11 << QList<int>{768, 1152, 1536, 1920, 2304, 3072};
        QTest::newRow("A 14 as D") << A << 14 << QList<int>{1024, 2048, 3072, 4096, 6144, 8192};
        QTest::newRow("A 15") << A << 15 << QList<int>{640, 1024, 1536, 2048, 3072, 4096};
        QTest::newRow("A 18") << A << 18 << QList<int>{720, 1024, 1536, 2048, 3072, 5120};
        QTest::newRow("A 19 none") << A << 19 << QList<int>{};
        QTest::newRow("A 25 none") << A << 25 << QList<int>{};
    }

    // Only the columns for which tableValue returns true are collected. A missing row therefore
    // yields an empty list, while a present row of zeros yields six zeros. Column 6 and row -1
    // fail for every table.
    void bitRateTables()
    {
        QFETCH(int, table);
        QFETCH(int, row);
        QFETCH(QList<int>, values);
        QList<int> got;
        for (int i = 0; i < 6; ++i) {
            int v = -1;
            if (CEncodeConfigPanel::tableValue(table, row, i, &v))
                got << v;
        }
        QCOMPARE(got, values);
        int v = -1;
        QVERIFY(!CEncodeConfigPanel::tableValue(table, 0, 6, &v));
        QVERIFY(!CEncodeConfigPanel::tableValue(table, -1, 0, &v));
    }

    // Every expected value fits value × (interval × frameRate + 9) / (interval × maxRate + 9),
    // truncated. For example, 2560 × (12 × 10 + 9) / (12 × 25 + 9) = 330240 / 309 = 1068. When
    // frameRate equals maxRate, or interval is 0, the ratio is 1 and the value comes back
    // unchanged.
    void budgetRule_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("frameRate");
        QTest::addColumn<int>("maxRate");
        QTest::addColumn<int>("result");
        QTest::newRow("2560 at 10 of 25 fps, interval 12") << 2560 << 12 << 10 << 25 << 1068;
        QTest::newRow("at the maximum the table value") << 4096 << 7 << 30 << 30 << 4096;
        QTest::newRow("interval 2, 1 fps") << 512 << 2 << 1 << 25 << 512 * 11 / 59;
        QTest::newRow("interval 0") << 1000 << 0 << 5 << 25 << 1000;
        // A device's block can hold any 32-bit values: the product leaves 64 bits.
        QTest::newRow("largest values") << 512 << INT_MAX << INT_MAX << 1 << INT_MAX;
        // 512 × (INT_MAX × INT_MIN + 9) / (INT_MAX + 9) lies far below int's range, and the
        // expected INT_MIN shows that the result is clamped rather than wrapped.
        QTest::newRow("largest values, negative rate") << 512 << INT_MAX << INT_MIN << 1 << INT_MIN;
        // INT_MAX × INT_MAX still fits in 64 bits, so equal products cancel to a ratio of 1 and
        // 512 comes back.
        QTest::newRow("large and balanced") << 512 << INT_MAX << INT_MAX << INT_MAX << 512;
    }

    void budgetRule()
    {
        QFETCH(int, value);
        QFETCH(int, interval);
        QFETCH(int, frameRate);
        QFETCH(int, maxRate);
        QFETCH(int, result);
        QCOMPARE(CEncodeConfigPanel::bitRateRule(value, interval, frameRate, maxRate), result);
    }

    // A power of zero or below leaves the slot and rate as they were. A budget under one frame of
    // the slot, an empty slot or a slot outside the table gives -1 for both. The rate is capped at
    // 25: 1000000000 pixels allows 189 frames of slot 18 (5271552 pixels, the largest slot), yet
    // 25 comes back. Slots 1 and 2 both count 202752 pixels, and the lower slot is kept.
    void fitToPower_data()
    {
        QTest::addColumn<int>("resolution");
        QTest::addColumn<int>("frameRate");
        QTest::addColumn<qint64>("power");
        QTest::addColumn<int>("outResolution");
        QTest::addColumn<int>("outFrameRate");
        QTest::newRow("1080P budget from D1") << 0 << 25 << qint64(2073600) << 14 << 5;
        QTest::newRow("no power") << 3 << 12 << qint64(0) << 3 << 12;
        QTest::newRow("negative power") << 3 << 12 << qint64(-5) << 3 << 12;
        QTest::newRow("too small") << 14 << 25 << qint64(2073599) << -1 << -1;
        QTest::newRow("capped at 25 fps") << 3 << 1 << qint64(1000000000) << 18 << 25;
        QTest::newRow("equal counts keep the lower slot") << 1 << 25 << qint64(202752) << 1 << 1;
        QTest::newRow("empty slot") << 22 << 10 << qint64(5000000) << -1 << -1;
        QTest::newRow("slot out of range") << 40 << 10 << qint64(5000000) << -1 << -1;
    }

    void fitToPower()
    {
        QFETCH(int, resolution);
        QFETCH(int, frameRate);
        QFETCH(qint64, power);
        QFETCH(int, outResolution);
        QFETCH(int, outFrameRate);
        CEncodeConfigPanel page;
        page.initResolutionTable();
        int r = resolution, f = frameRate;
        page.fitResolutionToPower(&r, &f, power);
        QCOMPARE(r, outResolution);
        QCOMPARE(f, outFrameRate);
    }

    void maxFrameRateAndLargest()
    {
        CEncodeConfigPanel page;
        page.initResolutionTable();
        // maxFrameRateForPower divides the power by the slot's pixel count and caps the result at
        // 25. Here 2073600 × 7 over slot 14's 2073600 pixels gives 7, while ×70 gives 70, which is
        // cut to 25.
        QCOMPARE(page.maxFrameRateForPower(14, 2073600 * 7), 7);
        QCOMPARE(page.maxFrameRateForPower(14, 2073600 * 70), 25);
        QCOMPARE(page.maxFrameRateForPower(22, 100), 25); // empty slot: no division
        // largestResolutionInMask treats bit i as slot i and returns the set slot with the most
        // pixels, or -1. No bits, or only bits 21 to 24 whose slots have no pixels, give -1. Bits
        // 1 and 2 tie at 202752 and the lower slot wins. Of slots 3, 14 and 19, slot 14's 2073600
        // is the largest; with every bit set, slot 18's 5271552 wins.
        QCOMPARE(page.largestResolutionInMask(0), -1);
        QCOMPARE(page.largestResolutionInMask(0xF << 21), -1);
        QCOMPARE(page.largestResolutionInMask((1u << 1) | (1u << 2)), 1);
        QCOMPARE(page.largestResolutionInMask((1u << 3) | (1u << 14) | (1u << 19)), 14);
        QCOMPARE(page.largestResolutionInMask(0xFFFFFFFFu), 18);
    }

    // offeredBitRates(slot, interval, frameRate, ceiling) starts from table D's row for the slot.
    // At interval 2 and 25 fps the rule leaves 512 to 2560 unchanged, and a ceiling of 1000 keeps
    // only 512 and 768. A ceiling of -1 keeps all six values.
    void offeredAndCurrentBitRates()
    {
        CEncodeConfigPanel page;
        page.initResolutionTable();
        // Ceiling 1000, D1, interval 2, frame rate F.
        QCOMPARE(page.offeredBitRates(0, 2, 25, 1000), (QList<int>{512, 768}));
        QCOMPARE(page.offeredBitRates(0, 2, 40, -1), (QList<int>{512, 768, 1024, 1536, 2048, 2560}));
        QCOMPARE(page.offeredBitRates(11, 5, 25, -1).last(), 4096);
        EncodeStreamFormat s = stream(0, 25, true, 2048);
        s.interval = 2;
        s.quality = 6;
        // Under constant control, a stored 2048 above the 1000 ceiling comes back as 768, the
        // largest value offered. With no ceiling, the stored 2048 is kept.
        QCOMPARE(page.currentBitRate(s, page.offeredBitRates(0, 2, 25, 1000), 1000), 768);
        QCOMPARE(page.currentBitRate(s, page.offeredBitRates(0, 2, 25, -1), -1), 2048);
        s.bitRateControl = 1; // variable: the rule at the quality
        s.quality = 4;
        s.frameRate = 10;
        s.interval = 12;
        // Quality 4 takes 1536, the fourth value of D row 0, and passes it through the rule at
        // interval 12 and 10 of 25 fps: 1536 × 129 / 309 = 641.
        QCOMPARE(page.currentBitRate(s, page.offeredBitRates(0, 12, 10, -1), -1), 1536 * 129 / 309);
        QCOMPARE(page.currentBitRate(s, QList<int>{100, 200, 800}, 700), 800);
        // Frame-rate change: constant control scales through the value at F.
        s.bitRateControl = 0;
        s.frameRate = 25;
        s.bitRate = 2560;
        // The interval is still 12, so the stored 2560 scaled from 25 to 10 fps gives 1068, the
        // same as the budget row. Variable control gives the same result here.
        QCOMPARE(page.bitRateForFrameRate(s, 10, 5), 1068);
        s.bitRateControl = 1;
        QCOMPARE(page.bitRateForFrameRate(s, 10, 5), 1068);
    }

    // No standard is set, so standard 0's counts apply: slot 3 counts 101376 pixels. A load is
    // pixels × frame rate, so 2073600 × 25 = 51840000 for each main stream.
    void remainingPowerAndBitRate()
    {
        CEncodeConfigPanel page;
        page.initResolutionTable();
        setLocalChannels(3);
        page.capability().totalPower = 200000000;
        page.capability().totalBitRate = 24576;
        for (int c = 0; c < 3; ++c) {
            page.workingRecord(c).main() = stream(14, 25, true, 4096); // 51840000
            page.workingRecord(c).sub() = stream(3, 25, c != 2, 384);  // 2534400
        }
        page.workingRecord(2).main().videoEnable = 0;
        // remainingPower(c) subtracts from totalPower the main and sub loads of every other
        // channel whose stream has video on. For channel 0 only channel 1 counts, because channel
        // 2 has both streams off; for channel 2, channels 0 and 1 count.
        QCOMPARE(page.remainingPower(0, false), 200000000 - 51840000 - 2534400);
        QCOMPARE(page.remainingPower(2, false), 200000000 - 2 * (51840000 + 2534400));
        // Only main-stream rates are subtracted: channel 1's 4096 counts, but the sub-streams' 384
        // does not.
        QCOMPARE(page.remainingBitRate(0), 24576 - 4096);
        // Each load sums the streams with video on across the channels, so channel 2's
        // switched-off streams add nothing.
        QCOMPARE(page.mainStreamLoad(), 2 * 51840000);
        QCOMPARE(page.subStreamLoad(), 2 * 2534400);
        page.capability().totalPower = 1000;
        // The remaining power is not clamped at zero.
        QVERIFY(page.remainingPower(0, false) < 0);
        // Local counts outside the 64 records are cut.
        setLocalChannels(5000);
        QVERIFY(page.mainStreamLoad() >= 2 * 51840000);
    }

    void tableKindFollowsCapabilities()
    {
        CEncodeConfigPanel page;
        // A page whose capabilities have not been set picks table D.
        QCOMPARE(page.tableKind(), int(CEncodeConfigPanel::TableD));
    }
};

QTEST_MAIN(TestEncodeTables)
#include "tst_encodetables.moc"
