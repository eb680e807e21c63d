// Editing the encoding page's controls and applying the records to the device.
#include <QtTest>
#include <cstring>

#include <QCheckBox>
#include <QComboBox>

#include "cclient.h"
#include "cdeviceconfigcommoninfo.h"
#include "cencodeconfigpanel.h"
#include "corsett_control.h"
#include "helper_configfixture.h"
#include "helper_encodepage.h"
#include "modalseam.h"

namespace {
QByteArray bytesOf(const ChannelEncodeConfig &r) { return QByteArray(reinterpret_cast<const char *>(&r), sizeof r); }

int fieldOf(const QByteArray &block, int record, int offset) { return i32At(block, record * 88 + offset); }
} // namespace

class TestEncodeEditing : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_fixture.setUp()); }
    void cleanupTestCase() { m_fixture.tearDown(); }
    void init()
    {
        CorsettControl::reset();
        QVERIFY(CClient::instance()->login("127.0.0.1", "9000", "admin", "admin123") >= 0);
        CDeviceConfigCommonInfo::release();
        CorsettControl::clearCalls();
        ModalSeam::clearRequests();
        ConfigFixture::clearMessage();
    }

    void handlersWaitForALoad()
    {
        CEncodeConfigPanel page;
        const QByteArray before = bytesOf(page.workingRecord(0));
        page.list(0, "quality")->setCurrentIndex(5);
        page.list(0, "streamCtrl")->setCurrentIndex(1);
        page.videoBox(1)->setChecked(true);
        QCOMPARE(bytesOf(page.workingRecord(0)), before);
        QCOMPARE(bytesOf(page.allChannelsRecord()), QByteArray(396, '\0'));
    }

    void handlersEditTheRecord_data()
    {
        QTest::addColumn<QString>("handler");
        // Fields after the change: main resolution, frame rate, control, quality, bit rate, audio;
        // then the same for the sub stream, and the sub video.
        QTest::addColumn<QList<int>>("fields");
        const QList<int> start{14, 25, 0, 4, 4096, 1, 3, 25, 1, 3, 384, 0, 1};
        auto with = [&start](std::initializer_list<std::pair<int, int>> changes) {
            QList<int> f = start;
            for (const auto &c : changes)
                f[c.first] = c.second;
            return f;
        };
        QTest::newRow("main encode type") << "mainType" << start;
        QTest::newRow("main interval") << "mainInterval" << start;
        QTest::newRow("main resolution") << "mainResolution" << with({{0, 11}, {4, 2560}});
        QTest::newRow("sub resolution") << "subResolution" << with({{6, 4}, {10, 192}});
        QTest::newRow("main frame rate") << "mainFrameRate" << with({{1, 10}, {4, 4096 * 109 / 259}});
        QTest::newRow("sub frame rate") << "subFrameRate" << with({{7, 5}, {10, 384 * 59 / 259}});
        QTest::newRow("main control") << "mainControl" << with({{2, 1}, {4, 4096}});
        QTest::newRow("sub control") << "subControl" << with({{8, 0}, {10, 384}});
        QTest::newRow("main quality") << "mainQuality" << with({{3, 6}, {4, 8192}});
        QTest::newRow("sub quality") << "subQuality" << with({{9, 1}, {10, 64}});
        QTest::newRow("main stream value") << "mainValue" << with({{4, 1024}});
        QTest::newRow("sub stream value") << "subValue" << with({{10, 1024}});
        QTest::newRow("sub video") << "subVideo" << with({{12, 0}});
        QTest::newRow("main audio off") << "mainAudio" << with({{5, 0}});
        QTest::newRow("sub audio on") << "subAudio" << with({{11, 1}});
        QTest::newRow("sub audio without video") << "subAudioNoVideo" << with({{12, 0}});
    }

    void handlersEditTheRecord()
    {
        QFETCH(QString, handler);
        QFETCH(QList<int>, fields);
        CEncodeConfigPanel page;
        page.setDevice(QStringLiteral("D1002C01"), 4);
        QVERIFY(ConfigFixture::waitIdle(&page));
        QVERIFY(page.isLoaded());
        auto pick = [&page](int stream, const char *list, const QString &text) {
            QComboBox *box = page.list(stream, list);
            const int i = box->findText(text);
            QVERIFY2(i >= 0, qPrintable(text));
            box->setCurrentIndex(i);
        };
        if (handler == "mainType")
            page.list(0, "encodeType")->setCurrentIndex(1);
        else if (handler == "mainInterval")
            page.list(0, "interval")->setCurrentIndex(0);
        else if (handler == "mainResolution")
            pick(0, "resolution", "720P");
        else if (handler == "subResolution")
            pick(1, "resolution", "QCIF");
        else if (handler == "mainFrameRate")
            pick(0, "frameRate", "10");
        else if (handler == "subFrameRate")
            pick(1, "frameRate", "5");
        else if (handler == "mainControl")
            page.list(0, "streamCtrl")->setCurrentIndex(1);
        else if (handler == "subControl")
            page.list(1, "streamCtrl")->setCurrentIndex(0);
        else if (handler == "mainQuality")
            page.list(0, "quality")->setCurrentIndex(5);
        else if (handler == "subQuality")
            page.list(1, "quality")->setCurrentIndex(0);
        else if (handler == "mainValue")
            pick(0, "streamValue", "1024");
        else if (handler == "subValue")
            pick(1, "streamValue", "1024");
        else if (handler == "subVideo")
            page.videoBox(1)->setChecked(false);
        else if (handler == "mainAudio")
            page.audioBox(0)->setChecked(false);
        else if (handler == "subAudio")
            page.audioBox(1)->setChecked(true);
        else if (handler == "subAudioNoVideo") {
            page.videoBox(1)->setChecked(false);
            page.audioBox(1)->setChecked(true);
            QVERIFY(!page.audioBox(1)->isChecked());
        }
        const ChannelEncodeConfig &r = page.workingRecord(0);
        const QList<int> got{r.main().resolution, r.main().frameRate, r.main().bitRateControl, r.main().quality,
                             r.main().bitRate,    r.main().audioEnable, r.sub().resolution,   r.sub().frameRate,
                             r.sub().bitRateControl, r.sub().quality, r.sub().bitRate,     r.sub().audioEnable,
                             r.sub().videoEnable};
        QCOMPARE(got, fields);
        if (handler == "mainQuality")
            QCOMPARE(page.list(0, "streamValue")->currentText(), QStringLiteral("8192"));
        if (handler == "mainControl") {
            QVERIFY(page.list(0, "quality")->isEnabled());
            QVERIFY(!page.list(0, "streamValue")->isEnabled());
        }
        if (handler == "subVideo")
            QVERIFY(!page.list(1, "resolution")->isEnabled());
    }

    void applyWritesChangedChannel()
    {
        CEncodeConfigPanel page;
        page.setDevice(QStringLiteral("D1002C02"), 4);
        QVERIFY(ConfigFixture::waitIdle(&page));
        CorsettControl::clearCalls();
        page.apply();
        QVERIFY(ConfigFixture::waitIdle(&page));
        QCOMPARE(page.lastResult(), 1);
        QVERIFY(ConfigFixture::writes().isEmpty()); // nothing changed

        page.list(0, "frameRate")->setCurrentIndex(9);
        page.list(0, "encodeType")->setCurrentIndex(1);
        page.list(0, "interval")->setCurrentIndex(0);
        page.apply();
        QVERIFY(ConfigFixture::waitIdle(&page));
        QCOMPARE(page.lastResult(), 1);
        QCOMPARE(ConfigFixture::writes(), QStringList{"0/1/88"});
        const QByteArray sent = CorsettControl::configBlock(0, QStringLiteral("D1002"), 1);
        QCOMPARE(sent.size(), 88);
        QCOMPARE(fieldOf(sent, 0, 0), 8);  // encode type read back at apply
        QCOMPARE(fieldOf(sent, 0, 16), 10);
        QCOMPARE(fieldOf(sent, 0, 24), 2); // interval read back at apply
        QCOMPARE(fieldOf(sent, 0, 20), 4096 * 109 / 259);
        QCOMPARE(fieldOf(sent, 0, 44 + 4), 3); // sub stream as it was

        CorsettControl::clearCalls();
        page.apply();
        QVERIFY(ConfigFixture::waitIdle(&page));
        QVERIFY(ConfigFixture::writes().isEmpty());
    }

    void applyResults_data()
    {
        QTest::addColumn<int>("writeResult");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("saved");
        QTest::newRow("accepted code") << -11401 << 1 << true;
        QTest::newRow("failure") << -5 << -1 << false;
    }

    void applyResults()
    {
        QFETCH(int, writeResult);
        QFETCH(int, result);
        QFETCH(bool, saved);
        CEncodeConfigPanel page;
        page.setDevice(QStringLiteral("D1002C01"), 4);
        QVERIFY(ConfigFixture::waitIdle(&page));
        page.list(1, "quality")->setCurrentIndex(5);
        CorsettControl::scriptResult(QStringLiteral("P_Client_SetDeviceConfig"), writeResult);
        page.apply();
        QVERIFY(ConfigFixture::waitIdle(&page));
        QCOMPARE(page.lastResult(), result);
        QCOMPARE(ConfigFixture::message(), result > 0 ? QString() : QStringLiteral("Set config failed"));
        QCOMPARE(bytesOf(page.savedRecord(0)) == bytesOf(page.workingRecord(0)), saved);
        CorsettControl::clearCalls();
        page.apply();
        QVERIFY(ConfigFixture::waitIdle(&page));
        QCOMPARE(ConfigFixture::writes(), saved ? QStringList() : QStringList{"0/0/88"});
    }

    void fullRecordsEditComparedWithThisFetch_data()
    {
        QTest::addColumn<QString>("secondFetch");
        QTest::newRow("a second device with equal records") << "D1001";
        QTest::newRow("the same device, reset by another client") << "D1002";
    }

    // With the 396-byte records (capability byte 118) Apply compares the edit with what this
    // fetch read: an unchanged channel is not written, and the same edit made on a device
    // that holds what an earlier apply sent elsewhere (or held before) is written all the same.
    void fullRecordsEditComparedWithThisFetch()
    {
        QFETCH(QString, secondFetch);
        const QString d1002 = QStringLiteral("D1002");
        const QByteArray records = useFullRecords(d1002);
        const QByteArray shorts = CorsettControl::configBlock(0, d1002, -1);
        if (secondFetch != d1002)
            copyDeviceBlocks(d1002, secondFetch, {17, 101, 100, 50, 0, 53, 54, 56});
        CEncodeConfigPanel page;
        page.setDevice(QStringLiteral("D1002C03"), 4);
        QVERIFY(ConfigFixture::waitIdle(&page));
        QCOMPARE(page.list(0, "resolution")->currentText(), QStringLiteral("1080P"));
        CorsettControl::clearCalls();
        page.apply();
        QVERIFY(ConfigFixture::waitIdle(&page));
        QCOMPARE(page.lastResult(), 1);
        QVERIFY(ConfigFixture::writes().isEmpty()); // as read: nothing to write

        auto setFrameRate = [&page](const QString &rate) {
            QComboBox *list = page.list(0, "frameRate");
            QCOMPARE(list->currentText(), QStringLiteral("25"));
            list->setCurrentIndex(list->findText(rate));
            QCOMPARE(list->currentText(), rate);
        };
        setFrameRate(QStringLiteral("3"));
        CorsettControl::clearCalls();
        page.apply();
        QVERIFY(ConfigFixture::waitIdle(&page));
        QCOMPARE(page.lastResult(), 1);
        QCOMPARE(ConfigFixture::writes(), (QStringList{"56/2/396", "0/2/88"}));
        QCOMPARE(i32At(CorsettControl::configBlock(56, d1002, 2), 16), 3);

        if (secondFetch == d1002) {
            ConfigFixture::storeBlock(d1002, 2, 56, records.mid(2 * 396, 396));
            ConfigFixture::storeBlock(d1002, 2, 0, shorts.mid(2 * 88, 88));
            QCOMPARE(i32At(CorsettControl::configBlock(56, d1002, 2), 16), 25);
        }
        page.setDevice(secondFetch + QStringLiteral("C03"), 4);
        QVERIFY(ConfigFixture::waitIdle(&page));
        QVERIFY(page.isLoaded());
        setFrameRate(QStringLiteral("3"));
        CorsettControl::clearCalls();
        page.apply();
        QVERIFY(ConfigFixture::waitIdle(&page));
        QCOMPARE(page.lastResult(), 1);
        QCOMPARE(ConfigFixture::writes(), (QStringList{"56/2/396", "0/2/88"}));
        QCOMPARE(CorsettControl::calls(QStringLiteral("P_Client_SetDeviceConfig")).first().args.at(1), secondFetch);
        QCOMPARE(i32At(CorsettControl::configBlock(56, secondFetch, 2), 16), 3);
    }

    void applyToAllChannels()
    {
        copyDeviceBlocks(QStringLiteral("D1002"), QStringLiteral("D1001"), {17, 101, 100, 50, 0, 53, 54});
        // Words the page does not show, different in each channel: each channel keeps its own.
        QByteArray shorts = CorsettControl::configBlock(0, QStringLiteral("D1001"), -1);
        for (int c = 0; c < 4; ++c) {
            shorts.replace(c * 88 + 28, 4, i32Bytes(1000 + c));      // main stream
            shorts.replace(c * 88 + 44 + 28, 4, i32Bytes(2000 + c)); // sub stream
        }
        ConfigFixture::storeBlock(QStringLiteral("D1001"), -1, 0, shorts);
        CEncodeConfigPanel page;
        page.setDevice(QStringLiteral("D1001C05"), 4); // number 4 of 4 local channels: all of them
        QVERIFY(ConfigFixture::waitIdle(&page));
        QCOMPARE(page.selection(), CEncodeConfigPanel::AllChannels);
        page.list(0, "frameRate")->setCurrentIndex(14);
        QCOMPARE(page.allChannelsRecord().main().frameRate, 15);

        // The first write fails: nothing counts as saved.
        CorsettControl::clearCalls();
        CorsettControl::scriptResult(QStringLiteral("P_Client_SetDeviceConfig"), -5);
        page.apply();
        QVERIFY(ConfigFixture::waitIdle(&page));
        QCOMPARE(page.lastResult(), -1);
        QCOMPARE(ConfigFixture::writes(), QStringList{"0/0/88"});

        CorsettControl::clearCalls();
        page.apply();
        QVERIFY(ConfigFixture::waitIdle(&page));
        QCOMPARE(page.lastResult(), 1);
        QCOMPARE(ConfigFixture::writes(), (QStringList{"0/0/88", "0/1/88", "0/2/88", "0/3/88"}));
        for (int c = 0; c < 4; ++c) {
            const QByteArray written = CorsettControl::configBlock(0, QStringLiteral("D1001"), c);
            QCOMPARE(fieldOf(written, 0, 16), 15);
            QCOMPARE(i32At(written, 28), 1000 + c);
            QCOMPARE(i32At(written, 44 + 28), 2000 + c);
        }

        CorsettControl::clearCalls();
        page.apply();
        QVERIFY(ConfigFixture::waitIdle(&page));
        QVERIFY(ConfigFixture::writes().isEmpty());
    }

    // The all-channels entry shows channel 0's values: Apply with them left as shown gives every
    // local channel those values, as it does after an edit (the channels held other frame rates,
    // when the page read them or set by another workstation since).
    void applyToAllChannelsAsShown_data()
    {
        QTest::addColumn<bool>("sinceTheRead");
        QTest::newRow("held at the read") << false;
        QTest::newRow("set by another since the read") << true;
    }
    void applyToAllChannelsAsShown()
    {
        QFETCH(bool, sinceTheRead);
        copyDeviceBlocks(QStringLiteral("D1002"), QStringLiteral("D1001"), {17, 101, 100, 50, 0, 53, 54});
        QByteArray shorts = CorsettControl::configBlock(0, QStringLiteral("D1001"), -1);
        const int shown = i32At(shorts, 16);
        auto others = [&shorts, shown] {
            for (int c = 1; c < 4; ++c)
                shorts.replace(c * 88 + 16, 4, i32Bytes(shown == 5 ? 6 : 5));
            ConfigFixture::storeBlock(QStringLiteral("D1001"), -1, 0, shorts);
        };
        if (!sinceTheRead)
            others();
        CEncodeConfigPanel page;
        page.setDevice(QStringLiteral("D1001C05"), 4);
        QVERIFY(ConfigFixture::waitIdle(&page));
        QCOMPARE(page.selection(), CEncodeConfigPanel::AllChannels);
        if (sinceTheRead)
            others();

        CorsettControl::clearCalls();
        page.apply();
        QVERIFY(ConfigFixture::waitIdle(&page));
        QCOMPARE(page.lastResult(), 1);
        QCOMPARE(ConfigFixture::writes(), (QStringList{"0/1/88", "0/2/88", "0/3/88"}));
        for (int c = 1; c < 4; ++c)
            QCOMPARE(fieldOf(CorsettControl::configBlock(0, QStringLiteral("D1001"), c), 0, 16), shown);
    }

    // The all-channels entry: a channel's share of the power at or below the other stream's load
    // leaves no room, and the sub stream gives way, whichever stream's resolution was changed;
    // the changed stream is not taken as unlimited.
    void allChannelsShareBelowTheOtherStream_data()
    {
        QTest::addColumn<int>("changed"); // the stream whose resolution is changed
        QTest::addColumn<bool>("equal");
        QTest::newRow("main: share below the sub stream's load") << 0 << false;
        QTest::newRow("main: share equal to it") << 0 << true;
        QTest::newRow("sub: share below the main stream's load") << 1 << false;
        QTest::newRow("sub: share equal to it") << 1 << true;
    }

    void allChannelsShareBelowTheOtherStream()
    {
        QFETCH(int, changed);
        QFETCH(bool, equal);
        copyDeviceBlocks(QStringLiteral("D1002"), QStringLiteral("D1001"), {17, 101, 100, 50, 0, 53, 54});
        const QByteArray shorts = CorsettControl::configBlock(0, QStringLiteral("D1001"), -1);
        CEncodeConfigPanel probe;
        probe.initResolutionTable();
        // The load of the stream left as it is: its resolution's pixels times its frame rate.
        const int other = changed == 0 ? 44 : 0;
        const qint64 otherLoad = qint64(probe.resolutionSlot(i32At(shorts, other + 4)).pixels) * i32At(shorts, other + 16);
        QVERIFY(otherLoad > 4);
        QByteArray caps = CorsettControl::configBlock(50, QStringLiteral("D1001"), -1);
        caps.replace(0, 4, i32Bytes(int(equal ? otherLoad * 4 : otherLoad * 2)));
        ConfigFixture::storeBlock(QStringLiteral("D1001"), -1, 50, caps);
        CEncodeConfigPanel page;
        page.setDevice(QStringLiteral("D1001C05"), 4);
        QVERIFY(ConfigFixture::waitIdle(&page));
        QCOMPARE(page.selection(), CEncodeConfigPanel::AllChannels);
        QVERIFY(page.videoBox(1)->isChecked());
        auto streamOf = [&page](int stream) {
            return stream == 0 ? page.allChannelsRecord().main() : page.allChannelsRecord().sub();
        };
        const EncodeStreamFormat before = streamOf(changed);
        QComboBox *res = page.list(changed, "resolution");
        QVERIFY(res->count() > 1);
        res->setCurrentIndex(res->currentIndex() == 0 ? 1 : 0);
        QVERIFY(!page.videoBox(1)->isChecked());
        QCOMPARE(streamOf(changed).resolution, before.resolution);
        QCOMPARE(streamOf(changed).frameRate, before.frameRate);
    }

    void applyDigitalChannel()
    {
        CEncodeConfigPanel page;
        page.setDevice(QStringLiteral("D3001C03"), 4);
        QVERIFY(ConfigFixture::waitIdle(&page));
        QVERIFY(page.digitalMode());
        page.list(0, "frameRate")->setCurrentIndex(11);
        CorsettControl::clearCalls();
        page.apply();
        QVERIFY(ConfigFixture::waitIdle(&page));
        QCOMPARE(page.lastResult(), 1);
        QCOMPARE(ConfigFixture::writes(), QStringList{"61/2/5632"});
        const QByteArray sent = CorsettControl::configBlock(61, QStringLiteral("D3001"), 2);
        QCOMPARE(sent.size(), 5632);
        QCOMPARE(fieldOf(sent, 0, 16), 12);
        QCOMPARE(fieldOf(sent, 0, 44 + 16), 15);
    }

    // The remote encoding block holds every remote channel of the digital channel. Another
    // workstation sets another remote channel while the page shows this one: Apply sends the
    // block as the decoder holds it now, with the remote channel shown as edited here. A decoder
    // that refuses that read gets no block made of the page's older read: the Apply fails.
    void applyDigitalChannelKeepsOtherRemoteChannels_data()
    {
        QTest::addColumn<int>("readAgain"); // the decoder's answer to the read before the write, 0: as ever
        QTest::newRow("read again") << 0;
        QTest::newRow("read again refused") << -1;
    }
    void applyDigitalChannelKeepsOtherRemoteChannels()
    {
        QFETCH(int, readAgain);
        CEncodeConfigPanel page;
        page.setDevice(QStringLiteral("D3001C03"), 4);
        QVERIFY(ConfigFixture::waitIdle(&page));
        QVERIFY(page.digitalMode());
        QByteArray theirs = CorsettControl::configBlock(61, QStringLiteral("D3001"), 2);
        QCOMPARE(theirs.size(), 5632);
        theirs.replace(88 + 16, 4, i32Bytes(7));
        theirs.replace(88 + 44 + 16, 4, i32Bytes(3));
        ConfigFixture::storeBlock(QStringLiteral("D3001"), 2, 61, theirs);
        page.list(0, "frameRate")->setCurrentIndex(11);
        if (readAgain != 0)
            CorsettControl::scriptConfigRead(61, QStringLiteral("D3001"), 2, readAgain);
        CorsettControl::clearCalls();
        page.apply();
        QVERIFY(ConfigFixture::waitIdle(&page));
        const QByteArray sent = CorsettControl::configBlock(61, QStringLiteral("D3001"), 2);
        QCOMPARE(fieldOf(sent, 1, 16), 7);
        QCOMPARE(fieldOf(sent, 1, 44 + 16), 3);
        if (readAgain == 0) {
            QCOMPARE(page.lastResult(), 1);
            QCOMPARE(fieldOf(sent, 0, 16), 12);
        } else {
            QVERIFY(page.lastResult() <= 0);
            for (const QString &write : ConfigFixture::writes())
                QVERIFY2(!write.startsWith(QLatin1String("61/")), qPrintable(write));
            QCOMPARE(ConfigFixture::message(), QStringLiteral("Set config failed"));
        }
    }

    // Another workstation sets the remote channel the page shows after the page read it. Apply
    // with the controls left as shown leaves theirs, and so does a later Apply after they set it
    // again; what is edited here goes up, and after it the shown values are the page's own.
    void applyDigitalChannelKeepsTheirShownRemoteChannel()
    {
        CEncodeConfigPanel page;
        page.setDevice(QStringLiteral("D3001C03"), 4);
        QVERIFY(ConfigFixture::waitIdle(&page));
        QVERIFY(page.digitalMode());
        const QString decoder = QStringLiteral("D3001");
        auto theySet = [&decoder](int frameRate, int subBitRate) {
            QByteArray block = CorsettControl::configBlock(61, decoder, 2);
            QCOMPARE(block.size(), 5632);
            block.replace(16, 4, i32Bytes(frameRate));
            block.replace(44 + 20, 4, i32Bytes(subBitRate));
            ConfigFixture::storeBlock(decoder, 2, 61, block);
        };
        auto applied = [&page]() {
            page.apply();
            return ConfigFixture::waitIdle(&page) && page.lastResult() == 1;
        };
        theySet(7, 500);
        QVERIFY(applied());
        QByteArray sent = CorsettControl::configBlock(61, decoder, 2);
        QCOMPARE(fieldOf(sent, 0, 16), 7);
        QCOMPARE(fieldOf(sent, 0, 44 + 20), 500);

        theySet(9, 640);
        QVERIFY(applied());
        sent = CorsettControl::configBlock(61, decoder, 2);
        QCOMPARE(fieldOf(sent, 0, 16), 9);
        QCOMPARE(fieldOf(sent, 0, 44 + 20), 640);

        page.list(0, "frameRate")->setCurrentIndex(11);
        QVERIFY(applied());
        QCOMPARE(fieldOf(CorsettControl::configBlock(61, decoder, 2), 0, 16), 12);

        theySet(5, 320);
        QVERIFY(applied());
        sent = CorsettControl::configBlock(61, decoder, 2);
        QCOMPARE(fieldOf(sent, 0, 16), 5);
        QCOMPARE(fieldOf(sent, 0, 44 + 20), 320);
    }

    // A local channel whose record holds values the controls show otherwise (a bit rate or frame
    // rate not in their lists). Another workstation sets the channel after the page read it:
    // Apply with the controls left as shown leaves theirs, and so does a later Apply; what is
    // edited here goes up.
    void applyLocalChannelKeepsTheirs_data()
    {
        QTest::addColumn<int>("offset"); // of the field the controls cannot show, in the record
        QTest::addColumn<int>("value");
        QTest::newRow("as the demo holds it") << 20 << 4096;
        QTest::newRow("sub bit rate not listed") << 44 + 20 << 235;
        QTest::newRow("main bit rate not listed") << 20 << 3000;
        QTest::newRow("main frame rate past the list") << 16 << 30;
    }

    void applyLocalChannelKeepsTheirs()
    {
        QFETCH(int, offset);
        QFETCH(int, value);
        const QString device = QStringLiteral("D1002");
        auto set = [&device](int at, int v) {
            QByteArray block = CorsettControl::configBlock(0, device, -1);
            QCOMPARE(block.size(), 5632);
            block.replace(88 + at, 4, i32Bytes(v));
            ConfigFixture::storeBlock(device, -1, 0, block);
        };
        set(offset, value);
        CEncodeConfigPanel page;
        page.setDevice(QStringLiteral("D1002C02"), 4);
        QVERIFY(ConfigFixture::waitIdle(&page));
        QVERIFY(page.isLoaded());
        auto applied = [&page]() {
            CorsettControl::clearCalls();
            page.apply();
            return ConfigFixture::waitIdle(&page) && page.lastResult() == 1;
        };
        auto held = [&device](int at) { return fieldOf(CorsettControl::configBlock(0, device, -1), 1, at); };

        set(44 + 16, 7); // theirs: the sub stream's frame rate
        QVERIFY(applied());
        QVERIFY(ConfigFixture::writes().isEmpty());
        QCOMPARE(held(44 + 16), 7);
        QCOMPARE(held(offset), value);
        QVERIFY(applied());
        QVERIFY(ConfigFixture::writes().isEmpty());

        page.list(0, "interval")->setCurrentIndex(0);
        QVERIFY(applied());
        QCOMPARE(ConfigFixture::writes(), QStringList{"0/1/88"});
        QCOMPARE(fieldOf(CorsettControl::configBlock(0, device, 1), 0, 24), 2);
        // The edit goes up alone: what they set since the read stays.
        const QByteArray sent = CorsettControl::configBlock(0, device, 1);
        QCOMPARE(fieldOf(sent, 0, 44 + 16), 7);
        QCOMPARE(fieldOf(sent, 0, offset), value);

        set(44 + 16, 5);
        QVERIFY(applied());
        QVERIFY(ConfigFixture::writes().isEmpty());
        QCOMPARE(held(44 + 16), 5);
    }

    // The device refuses the read of its channels' records before an Apply of an edit: nothing
    // made of the page's older read is written, and the Apply says it failed.
    void applyLocalChannelNotReadAgainWritesNothing()
    {
        CEncodeConfigPanel page;
        page.setDevice(QStringLiteral("D1002C02"), 4);
        QVERIFY(ConfigFixture::waitIdle(&page));
        QVERIFY(page.isLoaded());
        page.list(0, "interval")->setCurrentIndex(page.list(0, "interval")->currentIndex() == 0 ? 1 : 0);
        CorsettControl::scriptConfigRead(0, QStringLiteral("D1002"), -1, -1);
        CorsettControl::clearCalls();
        page.apply();
        QVERIFY(ConfigFixture::waitIdle(&page));
        QVERIFY(page.lastResult() <= 0);
        QVERIFY(ConfigFixture::writes().isEmpty());
        QCOMPARE(ConfigFixture::message(), QStringLiteral("Set config failed"));
    }

private:
    ConfigFixture m_fixture;
};

QTEST_MAIN(TestEncodeEditing)
#include "tst_encodeediting.moc"
