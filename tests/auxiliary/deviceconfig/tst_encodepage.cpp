// The encoding page's fetch and display against the demo devices: a recorder with four local
// channels and a sub stream (D1002), one with digital channels only (D3001).
#include <QtTest>
#include <cstring>

#include <QCheckBox>
#include <QComboBox>

#include "cclient.h"
#include "cdeviceconfigcommoninfo.h"
#include "cencodeconfigpanel.h"
#include "configbytes.h"
#include "corsett_control.h"
#include "helper_configfixture.h"
#include "helper_encodepage.h"
#include "modalseam.h"

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name, so the order the slots are written in does not matter. Each test builds
// its own CEncodeConfigPanel, gives it a channel id and a count through setDevice, and waits with
// ConfigFixture::waitIdle until the fetch ends before it reads any list, box or flag of the page.
class TestEncodePage : public QObject
{
    Q_OBJECT
private slots:
    // If initTestCase fails, Qt Test skips every other test, so a fixture that cannot be set up
    // stops the whole run instead of failing each test separately.
    void initTestCase() { QVERIFY(m_fixture.setUp()); }
    void cleanupTestCase() { m_fixture.tearDown(); }
    // Runs before every test function and before each of its data rows, so no row sees the calls,
    // requests, message or shared device info that an earlier row left behind.
    void init()
    {
        // The control is reset before login, so the login runs against the control's starting
        // state.
        CorsettControl::reset();
        QVERIFY(CClient::instance()->login("127.0.0.1", "9000", "admin", "admin123") >= 0);
        CDeviceConfigCommonInfo::release();
        // Calls, modal requests and the message are cleared after the login, so later calls() and
        // message() queries see only what the test itself caused, not the login.
        CorsettControl::clearCalls();
        ModalSeam::clearRequests();
        ConfigFixture::clearMessage();
    }

    void localChannelShown()
    {
        CEncodeConfigPanel page;
        page.setDevice(QStringLiteral("D1002C01"), 4);
        QVERIFY(ConfigFixture::waitIdle(&page));
        QCOMPARE(page.lastResult(), 9132);
        QVERIFY(page.isLoaded());
        QVERIFY(!page.digitalMode());
        QVERIFY(page.hasSubStream());
        const QStringList reads = ConfigFixture::reads();
        // mid(size - 3) takes the last three reads, in order: commands 0, 53 and 54 on channel -1.
        // Any reads the same fetch made before them are not checked here.
        QCOMPARE(reads.mid(reads.size() - 3), (QStringList{"0/-1/5632", "53/-1/1600", "54/-1/16"}));

        QComboBox *type = page.list(0, "encodeType");
        QCOMPARE(itemTexts(type), (QStringList{"H.264", "H.265"}));
        QCOMPARE(type->currentText(), QStringLiteral("H.264"));
        QComboBox *res = page.list(0, "resolution");
        QCOMPARE(itemTexts(res), (QStringList{"D1", "CIF", "960H", "720P", "1080P", "1080N"}));
        QCOMPARE(res->currentText(), QStringLiteral("1080P"));
        // ResolutionRole holds the device's number for an entry: 1080P carries 14, the same number
        // allChannelsEntryShowsChannelZero finds in the all-channels record.
        QCOMPARE(res->currentData(CEncodeConfigPanel::ResolutionRole).toInt(), 14);
        QCOMPARE(page.list(0, "frameRate")->count(), 25);
        QCOMPARE(page.list(0, "frameRate")->currentText(), QStringLiteral("25"));
        // On the main stream, streamCtrl index 0 goes with an enabled streamValue and a disabled
        // quality; the sub stream below is at index 1 and has the two reversed.
        QCOMPARE(page.list(0, "streamCtrl")->currentIndex(), 0);
        QCOMPARE(page.list(0, "quality")->currentIndex(), 3);
        QCOMPARE(itemTexts(page.list(0, "streamValue")), (QStringList{"1024", "2048", "3072", "4096", "6144", "8192"}));
        QCOMPARE(page.list(0, "streamValue")->currentText(), QStringLiteral("4096"));
        QCOMPARE(page.list(0, "interval")->currentText(), QStringLiteral("10"));
        QVERIFY(page.list(0, "streamValue")->isEnabled());
        QVERIFY(!page.list(0, "quality")->isEnabled());
        QVERIFY(page.videoBox(0)->isChecked());
        // The main stream's video box is checked but disabled, so the user cannot switch its video
        // off; the sub stream's box is not checked for being enabled.
        QVERIFY(!page.videoBox(0)->isEnabled());
        QVERIFY(page.audioBox(0)->isChecked());

        // List 1 is the sub stream. It has its own five-entry resolution table, which differs from
        // the main stream's six entries.
        QComboBox *subRes = page.list(1, "resolution");
        QCOMPARE(itemTexts(subRes), (QStringList{"D1", "HD1", "CIF", "QCIF", "720P"}));
        QCOMPARE(subRes->currentText(), QStringLiteral("CIF"));
        QCOMPARE(page.list(1, "streamCtrl")->currentIndex(), 1);
        QCOMPARE(page.list(1, "quality")->currentIndex(), 2);
        QVERIFY(page.list(1, "quality")->isEnabled());
        QVERIFY(!page.list(1, "streamValue")->isEnabled());
        QCOMPARE(page.list(1, "streamValue")->currentText(), QStringLiteral("384"));
        QVERIFY(page.videoBox(1)->isChecked());
        QVERIFY(!page.audioBox(1)->isChecked());
        QCOMPARE(page.capability().totalBitRate, 24576);
    }

    void ahdNames_data()
    {
        QTest::addColumn<QString>("channelId");
        QTest::addColumn<QStringList>("names");
        // The two-digit suffix is one above the channel number, as the row names show: C02 is
        // channel 1 and C01 is channel 0. Only channel 1's names get the AHD prefixes.
        QTest::newRow("channel 1 is AHD") << "D1002C02"
                                          << QStringList{"D1", "CIF", "AHD-L/960H", "AHD-M/720P", "AHD-H/1080P", "AHDNH/1080N"};
        QTest::newRow("channel 0 is not") << "D1002C01" << QStringList{"D1", "CIF", "960H", "720P", "1080P", "1080N"};
    }

    // A frame rate out of the device's block beyond the standard's maximum, with no power to fit
    // it to, still offers the standard's rates only.
    void frameRateListKeepsTheStandardsMaximum()
    {
        const QString d1002 = QStringLiteral("D1002");
        // Both changed blocks are stored back with storeBlock before the page is built, so the
        // page's fetch reads the altered bytes instead of the demo's.
        QByteArray caps = CorsettControl::configBlock(50, d1002, -1);
        caps.replace(0, 4, i32Bytes(0)); // total power
        caps.replace(8, 4, i32Bytes(0)); // channel 1's power
        ConfigFixture::storeBlock(d1002, -1, 50, caps);
        QByteArray shorts = CorsettControl::configBlock(0, d1002, -1);
        shorts.replace(16, 4, i32Bytes(1000)); // channel 1's main stream frame rate
        ConfigFixture::storeBlock(d1002, -1, 0, shorts);
        CEncodeConfigPanel page;
        page.setDevice(QStringLiteral("D1002C01"), 4);
        QVERIFY(ConfigFixture::waitIdle(&page));
        QVERIFY(page.isLoaded());
        QCOMPARE(page.list(0, "frameRate")->count(), 25);
    }

    // The main stream's bit rates are bounded by what the other channels leave of the budget.
    void bitRateBudget_data()
    {
        QTest::addColumn<int>("left");
        QTest::addColumn<QStringList>("offered");
        // left is what the other channels leave of the budget. For example, 2500 leaves room for
        // 1024 and 2048 but not 3072. Zero, minus one and minus 3000 must all give an empty list.
        QTest::newRow("room for two") << 2500 << QStringList{"1024", "2048"};
        QTest::newRow("nothing left") << 0 << QStringList{};
        QTest::newRow("one over the budget") << -1 << QStringList{};
        QTest::newRow("far over the budget") << -3000 << QStringList{};
    }

    void bitRateBudget()
    {
        QFETCH(int, left);
        QFETCH(QStringList, offered);
        const QString d1002 = QStringLiteral("D1002");
        const QByteArray shorts = CorsettControl::configBlock(0, d1002, -1);
        // For channels 1 to 3, this adds the int at 88*c+20 wherever the byte at 88*c+40 is
        // nonzero; for c = 1 that is the byte at 128 and the int at 108. The sum is a qint64 so
        // three ints cannot overflow it.
        qint64 others = 0;
        for (int c = 1; c < 4; ++c) {
            if (shorts.at(88 * c + 40))
                others += ConfigBytes::i32(shorts, 88 * c + 20);
        }
        // Since others exceeds 3000, even the -3000 row writes a positive total. The empty list
        // must then come from the other channels' use, not from a negative total.
        QVERIFY(others > 3000);
        QByteArray caps = CorsettControl::configBlock(50, d1002, -1);
        // Writing others + left as the total at offset 936 of block 50 leaves channel 0 exactly
        // left. For example, others 5000 and left 2500 write 7500.
        caps.replace(936, 4, i32Bytes(int(others + left)));
        ConfigFixture::storeBlock(d1002, -1, 50, caps);
        CEncodeConfigPanel page;
        page.setDevice(QStringLiteral("D1002C01"), 4);
        QVERIFY(ConfigFixture::waitIdle(&page));
        QVERIFY(page.isLoaded());
        QCOMPARE(itemTexts(page.list(0, "streamValue")), offered);
    }

    // The device's capability flags choose the bit-rate table the page offers from: table A
    // (byte 5) before table B (byte 133) before table D. At 720P, 25 of 25 frames, each offers
    // its own row.
    void capabilityChoosesTheBitRateTable_data()
    {
        QTest::addColumn<bool>("flagA");
        QTest::addColumn<bool>("flagB");
        QTest::addColumn<QStringList>("offered");
        // These are the expected streamValue entries at 720P and 25 frames, not values read from
        // the device. The row with both flags expects list a.
        const QStringList d{"1024", "1536", "2048", "2560", "3072", "4096"};
        const QStringList b{"1536", "2048", "2560", "3072", "4096", "6096"};
        const QStringList a{"768", "1152", "1536", "1920", "2304", "3072"};
        QTest::newRow("no flag: table D") << false << false << d;
        QTest::newRow("byte 133: table B") << false << true << b;
        QTest::newRow("byte 5: table A") << true << false << a;
        QTest::newRow("both: table A") << true << true << a;
    }
    void capabilityChoosesTheBitRateTable()
    {
        QFETCH(bool, flagA);
        QFETCH(bool, flagB);
        QFETCH(QStringList, offered);
        const QString d1002 = QStringLiteral("D1002");
        QByteArray caps = CorsettControl::configBlock(100, d1002, -1);
        // The size check comes before writing bytes 5 and 133, because QByteArray's operator[]
        // must not be used past the end of the array.
        QVERIFY(caps.size() > 133);
        caps[5] = flagA ? 1 : 0;
        caps[133] = flagB ? 1 : 0;
        ConfigFixture::storeBlock(d1002, -1, 100, caps);
        CEncodeConfigPanel page;
        page.setDevice(QStringLiteral("D1002C01"), 4);
        QVERIFY(ConfigFixture::waitIdle(&page));
        QVERIFY(page.isLoaded());
        QComboBox *res = page.list(0, "resolution");
        const int at720 = res->findText(QStringLiteral("720P"));
        QVERIFY(at720 >= 0);
        // Choosing 720P makes the page rebuild its frame rate and bit-rate lists. The frame rate
        // is checked first because each table row is given for 25 of 25 frames.
        res->setCurrentIndex(at720);
        QCOMPARE(page.list(0, "frameRate")->currentText(), QStringLiteral("25"));
        QCOMPARE(itemTexts(page.list(0, "streamValue")), offered);
    }

    void ahdNames()
    {
        QFETCH(QString, channelId);
        QFETCH(QStringList, names);
        CEncodeConfigPanel page;
        page.setDevice(channelId, 4);
        QVERIFY(ConfigFixture::waitIdle(&page));
        QCOMPARE(itemTexts(page.list(0, "resolution")), names);
    }

    void allChannelsEntryShowsChannelZero()
    {
        // D1001 answers as a four-channel recorder here: its channel 5 (number 4) is the entry.
        copyDeviceBlocks(QStringLiteral("D1002"), QStringLiteral("D1001"), {17, 101, 100, 50, 0, 53, 54});
        CEncodeConfigPanel page;
        page.setDevice(QStringLiteral("D1001C05"), 4);
        QVERIFY(ConfigFixture::waitIdle(&page));
        // The entry shows channel zero's values: the 1080P text, and the number 14 in the record's
        // main stream, matching localChannelShown.
        QCOMPARE(page.selection(), CEncodeConfigPanel::AllChannels);
        QCOMPARE(page.list(0, "resolution")->currentText(), QStringLiteral("1080P"));
        QCOMPARE(page.allChannelsRecord().main().resolution, 14);
    }

    // The all-channels entry offers a channel's share of the total bit rate at most; a device that
    // reports a negative total leaves none to offer, not every rate.
    void allChannelsBitRateCeiling_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<QStringList>("offered");
        // total is the whole device's budget, shared by four channels. For example, 4 * 2500 is
        // 10000, which gives 2500 a channel and so 1024 and 2048. Minus 4 is minus one a channel,
        // and it must offer nothing, as a far more negative total does.
        QTest::newRow("room for two a channel") << 4 * 2500 << QStringList{"1024", "2048"};
        QTest::newRow("minus one a channel") << -4 << QStringList{};
        QTest::newRow("far below zero") << -40000 << QStringList{};
    }

    void allChannelsBitRateCeiling()
    {
        QFETCH(int, total);
        QFETCH(QStringList, offered);
        copyDeviceBlocks(QStringLiteral("D1002"), QStringLiteral("D1001"), {17, 101, 100, 50, 0, 53, 54});
        // The total is replaced after the copy, so copyDeviceBlocks does not overwrite it with
        // D1002's value.
        QByteArray caps = CorsettControl::configBlock(50, QStringLiteral("D1001"), -1);
        caps.replace(936, 4, i32Bytes(total));
        ConfigFixture::storeBlock(QStringLiteral("D1001"), -1, 50, caps);
        CEncodeConfigPanel page;
        page.setDevice(QStringLiteral("D1001C05"), 4);
        QVERIFY(ConfigFixture::waitIdle(&page));
        QCOMPARE(page.selection(), CEncodeConfigPanel::AllChannels);
        // The entry's own rates show once its main stream is edited.
        page.list(0, "streamCtrl")->setCurrentIndex(1);
        // Switching back to index 0 leaves the stream control where it started, so the only thing
        // the edit changes is the rebuilt rate list.
        page.list(0, "streamCtrl")->setCurrentIndex(0);
        QCOMPARE(itemTexts(page.list(0, "streamValue")), offered);
    }

    void digitalChannelShown()
    {
        CEncodeConfigPanel page;
        page.setDevice(QStringLiteral("D3001C02"), 4);
        QVERIFY(ConfigFixture::waitIdle(&page));
        QCOMPARE(page.lastResult(), 9132);
        QVERIFY(page.digitalMode());
        QCOMPARE(page.selection(), CEncodeConfigPanel::DigitalChannel);
        const QStringList reads = ConfigFixture::reads();
        // Reads of 51, 12 and 56 on channel -1 may appear anywhere in the list. The last two reads
        // must be 60 and 61 on channel 1.
        QVERIFY(reads.contains("51/-1/13696"));
        QVERIFY(reads.contains("12/-1/1238784"));
        QVERIFY(reads.contains("56/-1/25344"));
        QCOMPARE(reads.mid(reads.size() - 2), (QStringList{"60/1/9148", "61/1/5632"}));
        // Checks the last P_Client_GetDeviceConfig call; its seventh argument (index 6) must be
        // "1".
        const auto remote = CorsettControl::calls(QStringLiteral("P_Client_GetDeviceConfig")).last();
        QCOMPARE(remote.args.at(6), QStringLiteral("1")); // the remote channel count goes along
        // The digital channel offers H.264 only, where the local channel also offered H.265.
        QCOMPARE(itemTexts(page.list(0, "encodeType")), QStringList{"H.264"});
        QCOMPARE(page.list(0, "resolution")->currentText(), QStringLiteral("1080P"));
        QCOMPARE(page.list(0, "frameRate")->count(), 25); // the remote device's standard: 25 fps
        QCOMPARE(page.list(1, "resolution")->currentText(), QStringLiteral("CIF"));
        QCOMPARE(page.list(1, "frameRate")->currentText(), QStringLiteral("15"));
        // remoteRecord keeps the main bit rate read from block 60 or 61, here 4096.
        QCOMPARE(page.remoteRecord(1, 0).main().bitRate, 4096);
    }

    void fetchFailures_data()
    {
        QTest::addColumn<QString>("channelId");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("shown");
        // Every row expects a failed fetch with nothing shown. setup names the single change made
        // before the page is built, and an empty setup changes nothing.
        QTest::newRow("whole device") << "D1002" << "" << -1 << false;
        QTest::newRow("refresh fails") << "D1002C01" << "refresh" << -114 << false;
        QTest::newRow("local channel beside digital ones") << "D3001C01" << "local" << -1 << false;
        QTest::newRow("digital channel not connected") << "D3001C04" << "" << -1 << false;
        QTest::newRow("digital channel busy") << "D3001C01" << "busy" << -1 << false;
        QTest::newRow("no configuration entry") << "D3001C01" << "noentry" << -1 << false;
        QTest::newRow("entry count beyond 32") << "D3001C01" << "manyentries" << -1 << false;
        QTest::newRow("remote channel beyond 64") << "D3001C01" << "remote99" << -1 << false;
        QTest::newRow("remote interval 0") << "D3001C01" << "interval0" << -1 << false;
        QTest::newRow("remote block missing") << "D3001C05" << "noremote" << -1 << false;
        QTest::newRow("old version, no block read") << "D1001C01" << "" << -1 << false;
        QTest::newRow("stored resolution beyond 32") << "D1002C01" << "res40" << -1 << false;
    }

    void fetchFailures()
    {
        QFETCH(QString, channelId);
        QFETCH(QString, setup);
        QFETCH(int, result);
        QFETCH(bool, shown);
        const QString d3001 = QStringLiteral("D3001");
        QByteArray configs = CorsettControl::configBlock(12, d3001, -1);
        // Each call writes one int into the copy of D3001's block 12 and stores the whole block
        // again. Each setup calls it at most once.
        auto putConfig = [&](int offset, int value) {
            configs.replace(offset, 4, i32Bytes(value));
            ConfigFixture::storeBlock(d3001, -1, 12, configs);
        };
        if (setup == "local") {
            QByteArray info = CorsettControl::configBlock(101, d3001, -1);
            info.replace(288, 4, i32Bytes(2));
            ConfigFixture::storeBlock(d3001, -1, 101, info);
        } else if (setup == "busy") {
            putConfig(4, 1);
        } else if (setup == "noentry") {
            putConfig(12, 0);
        } else if (setup == "manyentries") {
            putConfig(12, 33);
        } else if (setup == "remote99") {
            putConfig(288, 99);
        } else if (setup == "interval0") {
            QByteArray remote = CorsettControl::configBlock(61, d3001, 0);
            remote.replace(24, 4, i32Bytes(0));
            ConfigFixture::storeBlock(d3001, 0, 61, remote);
        } else if (setup == "noremote") {
            // Channel 4 is connected but its remote device answers nothing.
            QByteArray states = CorsettControl::configBlock(51, d3001, -1);
            // 4 * 214 + 164 is 1020. The QByteArray is built with an explicit length of 13, so the
            // four NUL bytes after "Connected" are kept instead of ending the string.
            states.replace(4 * 214 + 164, 13, QByteArray("Connected\0\0\0\0", 13));
            ConfigFixture::storeBlock(d3001, -1, 51, states);
        } else if (setup == "res40") {
            QByteArray shorts = CorsettControl::configBlock(0, QStringLiteral("D1002"), -1);
            // Writes 40 at offset 4 of D1002's block 0, which is beyond the limit of 32 named in
            // the row.
            shorts.replace(4, 4, i32Bytes(40));
            ConfigFixture::storeBlock(QStringLiteral("D1002"), -1, 0, shorts);
        }
        CEncodeConfigPanel page;
        // The empty state is checked before any fetch too, so after the fetch it can be compared
        // with the page's own starting state.
        checkNoValues(&page, "before any fetch");
        if (setup == "refresh") {
            // Shown once; the failed fetch that follows must not leave these values as if read.
            page.setDevice(QStringLiteral("D1002C02"), 4);
            QVERIFY(ConfigFixture::waitIdle(&page));
            QVERIFY(!page.list(0, "resolution")->currentText().isEmpty());
            QVERIFY(page.list(0, "resolution")->isEnabled());
            CorsettControl::scriptResult(QStringLiteral("P_Client_GetDeviceConfig"), -114);
        }
        // A five-character id such as "D1002" names the whole device and is passed with count 1;
        // channel ids get 4.
        page.setDevice(channelId, channelId.size() == 5 ? 1 : 4);
        QVERIFY(ConfigFixture::waitIdle(&page));
        QCOMPARE(page.lastResult(), result);
        QCOMPARE(page.list(0, "resolution")->count() > 0, shown);
        checkNoValues(&page, "after the failed fetch");
        // The message stays empty only when result is above zero. Every row here expects -1 or
        // -114, so each must leave "Get config failed".
        QCOMPARE(ConfigFixture::message(), result > 0 ? QString() : QStringLiteral("Get config failed"));
        QCOMPARE(page.isLoaded(), result > 0);

        // Apply after a failed fetch writes nothing, not even an edited list's value.
        page.list(0, "frameRate")->setCurrentIndex(page.list(0, "frameRate")->count() > 2 ? 1 : -1);
        // Calls and the message are cleared just before apply, so the two checks below see only
        // what apply did.
        CorsettControl::clearCalls();
        ConfigFixture::clearMessage();
        page.apply();
        QVERIFY(ConfigFixture::waitIdle(&page));
        QCOMPARE(ConfigFixture::writes(), QStringList());
        QCOMPARE(CorsettControl::calls(QStringLiteral("P_Client_SetDeviceConfig")).size(), 0);
    }

    // Every block the fetch reads must come whole. The failing read is the row's command: an
    // error (-114), an empty answer (0), a short block, a success (1) with no bytes, or "as before" (2) with nothing read
    // before for this device; on a page that showed the device a moment ago, or on a new one.
    void blockReadFailures_data()
    {
        QTest::addColumn<QString>("channelId");
        QTest::addColumn<bool>("records396"); // capability byte 118 set
        QTest::addColumn<int>("command");
        // blockChannel is -1 for the device's own blocks and 1 for the remote blocks 60 and 61,
        // the channel digitalChannelShown saw them read on.
        QTest::addColumn<int>("blockChannel");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("afterGoodFetch");
        // Each failing read gets two rows: one on the page that has just shown the device, one on
        // a new page.
        for (bool after : {true, false}) {
            const char *when = after ? "after a good fetch" : "first fetch";
            for (const char *answer : {"error", "empty", "short"})
                QTest::addRow("56 %s, %s", answer, when) << "D1002C02" << true << 56 << -1 << answer << after;
            QTest::addRow("0 error, %s", when) << "D1002C02" << false << 0 << -1 << "error" << after;
            QTest::addRow("0 short, %s", when) << "D1002C02" << false << 0 << -1 << "short" << after;
            QTest::addRow("53 error, %s", when) << "D1002C02" << false << 53 << -1 << "error" << after;
            QTest::addRow("54 empty, %s", when) << "D1002C02" << false << 54 << -1 << "empty" << after;
            QTest::addRow("51 error, %s", when) << "D3001C02" << true << 51 << -1 << "error" << after;
            QTest::addRow("12 error, %s", when) << "D3001C02" << true << 12 << -1 << "error" << after;
            QTest::addRow("56 of digital error, %s", when) << "D3001C02" << true << 56 << -1 << "error" << after;
            QTest::addRow("60 short, %s", when) << "D3001C02" << true << 60 << 1 << "short" << after;
            QTest::addRow("61 short, %s", when) << "D3001C02" << true << 61 << 1 << "short" << after;
        }
        // A success (1) that gives no bytes is no read, on every block of the fetch.
        for (bool after : {true, false}) {
            const char *when = after ? "after a good fetch" : "first fetch";
            for (int command : {17, 101, 100, 50, 54, 56})
                QTest::addRow("%d no bytes, byte 118, %s", command, when) << "D1002C02" << true << command << -1
                                                                         << "nobytes" << after;
            for (int command : {0, 53})
                QTest::addRow("%d no bytes, %s", command, when) << "D1002C02" << false << command << -1 << "nobytes"
                                                               << after;
            for (int command : {51, 12, 56})
                QTest::addRow("%d of digital no bytes, %s", command, when) << "D3001C02" << true << command << -1
                                                                          << "nobytes" << after;
            for (int command : {60, 61})
                QTest::addRow("%d no bytes, %s", command, when) << "D3001C02" << true << command << 1 << "nobytes"
                                                               << after;
        }
        // "As before" (2) gives no bytes: a fresh read only where this page read the block from
        // the same device before (0, 53, 56), nowhere on a first fetch.
        for (bool after : {false, true}) {
            const char *when = after ? "after a good fetch" : "first fetch";
            // Commands 0, 53 and 56 get "as before" rows only on a first fetch.
            // asBeforeAfterAGoodFetch checks 0 and 56 after a good fetch, where the fetch
            // succeeds.
            if (!after) {
                QTest::addRow("0 as before, %s", when) << "D1002C02" << false << 0 << -1 << "again" << after;
                QTest::addRow("53 as before, %s", when) << "D1002C02" << false << 53 << -1 << "again" << after;
                QTest::addRow("56 as before, %s", when) << "D1002C02" << true << 56 << -1 << "again" << after;
                QTest::addRow("56 of digital as before, %s", when) << "D3001C02" << true << 56 << -1 << "again" << after;
            }
            for (int command : {17, 101, 100, 50, 54})
                QTest::addRow("%d as before, byte 118, %s", command, when) << "D1002C02" << true << command << -1
                                                                          << "again" << after;
            QTest::addRow("54 as before, %s", when) << "D1002C02" << false << 54 << -1 << "again" << after;
            QTest::addRow("51 as before, %s", when) << "D3001C02" << true << 51 << -1 << "again" << after;
            QTest::addRow("12 as before, %s", when) << "D3001C02" << true << 12 << -1 << "again" << after;
            QTest::addRow("60 as before, %s", when) << "D3001C02" << true << 60 << 1 << "again" << after;
            QTest::addRow("61 as before, %s", when) << "D3001C02" << true << 61 << 1 << "again" << after;
        }
    }

    void blockReadFailures()
    {
        QFETCH(QString, channelId);
        QFETCH(bool, records396);
        QFETCH(int, command);
        QFETCH(int, blockChannel);
        QFETCH(QString, answer);
        QFETCH(bool, afterGoodFetch);
        const QString device = channelId.left(5);
        // useFullRecords is called only for D1002 rows with records396 set. D3001 rows with the
        // flag skip it.
        if (records396 && device == "D1002")
            useFullRecords(device);
        // The common info gets its device before either page fetches.
        CDeviceConfigCommonInfo::instance()->setDevice(device);

        // A good fetch first; its reads tell where the row's command comes.
        CEncodeConfigPanel shown;
        CorsettControl::clearCalls();
        shown.setDevice(channelId, 4);
        QVERIFY(ConfigFixture::waitIdle(&shown));
        QVERIFY(shown.isLoaded());
        QVERIFY(!shown.list(0, "resolution")->currentText().isEmpty());
        const auto calls = CorsettControl::calls(QStringLiteral("P_Client_GetDeviceConfig"));
        // at is the index of the first call whose first argument is the row's command. The
        // QVERIFY2 fails the row if the good fetch never read that block.
        int at = 0;
        while (at < calls.size() && calls.at(at).args.at(0).toInt() != command)
            ++at;
        QVERIFY2(at < calls.size(), "the good fetch reads the block");

        CEncodeConfigPanel fresh;
        // When afterGoodFetch is set, page is the loaded page. Otherwise it is the page that has
        // never fetched.
        CEncodeConfigPanel &page = afterGoodFetch ? shown : fresh;
        if (answer == "short") {
            const QByteArray block = CorsettControl::configBlock(command, device, blockChannel);
            // A short answer is made by storing the first half of the real block, for example 50
            // of 100 bytes, instead of scripting a result code.
            ConfigFixture::storeBlock(device, blockChannel, command, block.left(block.size() / 2));
        } else {
            // Only this block's read answers so, and gives no byte; the others read as ever.
            CorsettControl::scriptConfigRead(command, device, blockChannel,
                                             answer == "error"   ? -114
                                             : answer == "empty" ? 0
                                             : answer == "nobytes" ? 1
                                                                 : 2);
        }
        ConfigFixture::clearMessage();
        CorsettControl::clearCalls();
        page.setDevice(channelId, 4);
        QVERIFY(ConfigFixture::waitIdle(&page));
        // Only lastResult <= 0 is required, because the rows fail in different ways.
        QVERIFY(page.lastResult() <= 0);
        QVERIFY(!page.isLoaded());
        QCOMPARE(ConfigFixture::message(), QStringLiteral("Get config failed"));
        checkNoValues(&page, "after the failed fetch");
        // For answers other than short, the reads must contain "command/channel/" followed by
        // argument 4 of the good fetch's call for that block. This proves the failing fetch got as
        // far as that block.
        if (answer != "short") {
            QVERIFY2(ConfigFixture::reads().contains(QStringLiteral("%1/%2/").arg(command).arg(blockChannel)
                                                     + calls.at(at).args.at(4)),
                     "the fetch got as far as the block");
        }

        CorsettControl::clearCalls();
        // apply after the failed fetch must write nothing. Calls were cleared just before so
        // nothing earlier is counted.
        page.apply();
        QVERIFY(ConfigFixture::waitIdle(&page));
        QCOMPARE(ConfigFixture::writes(), QStringList());
    }

    void asBeforeAfterAGoodFetch_data()
    {
        QTest::addColumn<bool>("records396");
        QTest::addColumn<int>("command");
        // Command 0 runs without useFullRecords; command 56 needs it, as in the blockReadFailures
        // rows.
        QTest::newRow("0") << false << 0;
        QTest::newRow("56, byte 118") << true << 56;
    }

    // "As before" (2) for the records, after they were read from the same device: the records
    // read then are shown again and the fetch succeeds; nothing of the empty buffer is taken.
    void asBeforeAfterAGoodFetch()
    {
        QFETCH(bool, records396);
        QFETCH(int, command);
        const QString d1002 = QStringLiteral("D1002");
        if (records396)
            useFullRecords(d1002);
        CDeviceConfigCommonInfo::instance()->setDevice(d1002);
        CEncodeConfigPanel page;
        page.setDevice(QStringLiteral("D1002C02"), 4);
        QVERIFY(ConfigFixture::waitIdle(&page));
        QVERIFY(page.isLoaded());
        const QString shown = page.list(0, "resolution")->currentText();
        QVERIFY(!shown.isEmpty());
        // Only reads made after this point answer 2 for the command. The same page fetches the
        // same device again, so it has already read this block once.
        CorsettControl::scriptConfigRead(command, d1002, -1, 2);
        page.setDevice(QStringLiteral("D1002C02"), 4);
        QVERIFY(ConfigFixture::waitIdle(&page));
        QVERIFY(page.isLoaded());
        // The resolution shown after the second fetch must equal the text from the first fetch.
        QCOMPARE(page.list(0, "resolution")->currentText(), shown);
    }

private:
    // No list shows a value and nothing can be changed: the page has read nothing it could show.
    static void checkNoValues(CEncodeConfigPanel *page, const char *when)
    {
        // Each of the two streams has seven lists and two boxes, so 18 widgets are checked on each
        // call.
        for (int stream : {0, 1}) {
            for (const char *kind : {"encodeType", "resolution", "frameRate", "streamCtrl", "quality", "streamValue",
                                     "interval"}) {
                QComboBox *list = page->list(stream, kind);
                const QString where = QStringLiteral("%1, stream %2, %3").arg(when).arg(stream).arg(kind);
                // The failure text names the moment, the stream and the list, followed by the text
                // the list wrongly shows.
                QVERIFY2(list->currentText().isEmpty(), qPrintable(where + ": " + list->currentText()));
                QVERIFY2(!list->isEnabled(), qPrintable(where));
            }
            for (QCheckBox *box : {page->videoBox(stream), page->audioBox(stream)}) {
                // Each box must be both unchecked and disabled. A failure reports only the moment
                // given in when.
                QVERIFY2(!box->isChecked() && !box->isEnabled(), when);
            }
        }
    }

    // One fixture serves the whole run: it is set up in initTestCase and torn down in
    // cleanupTestCase, not once per test.
    ConfigFixture m_fixture;
};

// QTEST_MAIN supplies main, which creates the application object and runs every test slot. The
// .moc include that follows compiles the meta-object code that Q_OBJECT needs for a class declared
// in a .cpp file.
QTEST_MAIN(TestEncodePage)
#include "tst_encodepage.moc"
