// The download queue against the demo server: one download at a time in queue order, progress
// in the table, MP4 conversion beside a finished video, failures, deletion, file names, and a
// playback and a download running at once (the ThreadSanitizer build runs this file too).
#include <QtTest>
#include <QApplication>
#include <QScopeGuard>

#include <thread>

#include "cclient.h"
#include "cclientprivate.h"
#include "cdevicemanager.h"
#include "cnode.h"
#include "cglobalregistry.h"
#include "corsett_control.h"
#include "cplaywndinfo.h"
#include "helper_common.h"
#include "helper_loggedclient.h"
#include "helper_signalrecorder.h"
#include "modalseam.h"
#include "passwordcipher.h"
#include "playbacktask.h"
#include "savedfile.h"

namespace {

// A wait for the stand-in's download work: it ends as soon as the work is done, and leaves room
// for a loaded machine or the thread checker's build.
const int kDownloadWorkMs = 60000;

// The seconds of recording a download asks for. The stand-in encodes every picture of the range,
// which the thread checker's build makes slow: a few seconds are enough for what is checked.
const int kRangeSeconds = 2;

QStringList sdkCallsMade()
{
    QStringList names;
    for (const CorsettControl::Call &call : CorsettControl::calls())
        names << call.function;
    return names;
}

QList<CorsettControl::Call> starts()
{
    return CorsettControl::calls("P_Client_DownloadByTime");
}

} // namespace

class TestDownloadQueue : public QObject
{
    Q_OBJECT

    LoggedClientFixture m_fixture;

    CClient *client() { return CClient::instance(); }
    TableModel *table() { return client()->downloadModel(); }
    QVariant progress(int row) { return table()->index(row, 2).data(); }

    void queue(const QString &channel, int h, int type = 16, const QString &extra = QString())
    {
        QPair<QDateTime, QDateTime> range(at(h, 0), at(h, 0, kRangeSeconds));
        client()->addDownloadTask(channel, range, 1, type, nullptr, extra);
    }

    void logIn()
    {
        QVERIFY(m_fixture.setUp());
        client()->localSettings().RecordPath = m_fixture.dir() + "/Records";
        client()->localSettings().PicPath = m_fixture.dir() + "/Pictures";
        client()->setConversionPoll(1, 1000);
        client()->localSettings().VideoStorageFormat = "h264";
        P_Client_IsConvertToMp4(0);
    }

    void deleteAll()
    {
        while (table()->rowCount() > 0)
            QVERIFY(client()->deleteDownload(table()->index(0, 0), 0));
    }

private slots:
    void initTestCase() { logIn(); }
    void cleanupTestCase() { m_fixture.tearDown(); }
    void init()
    {
        CorsettControl::clearCalls();
        CorsettControl::setDownloadPace(20, 25);
        ModalSeam::clearRequests();
    }
    void cleanup()
    {
        deleteAll();
        QTRY_VERIFY_WITH_TIMEOUT(!client()->isDownloading(), kDownloadWorkMs);
        client()->localSettings().VideoStorageFormat = "h264";
        P_Client_IsConvertToMp4(0);
    }

    void oneAtATimeInQueueOrder()
    {
        CorsettControl::setDownloadPace(60, 25);
        // Every progress the table shows for the first row, with the downloads started by then.
        QList<QPair<int, int>> shown;
        QObject watch;
        connect(table(), &QAbstractItemModel::dataChanged, &watch,
                [&] { shown << qMakePair(progress(0).toInt(), int(starts().size())); });
        queue("D1002C01", 8);
        queue("D1002C02", 9);
        QCOMPARE(table()->rowCount(), 2);
        QCOMPARE(progress(0).toString(), QString("0"));
        QTRY_COMPARE_WITH_TIMEOUT(starts().size(), 1, kDownloadWorkMs);
        QCOMPARE(starts()[0].args.first(), QString("D1002C01"));
        QTRY_COMPARE_WITH_TIMEOUT(progress(1).toInt(), 100, kDownloadWorkMs);
        QCOMPARE(starts().size(), 2);
        QCOMPARE(starts()[1].args.first(), QString("D1002C02"));
        // The first reported 0 %, shown as -2, then moved on; the second waited for its end.
        QVERIFY(shown.contains(qMakePair(-2, 1)));
        for (const auto &step : qAsConst(shown))
            QVERIFY2(step.first == 100 || step.second == 1, qPrintable(QString::number(step.first)));
        // Both files are on disk, written by the stand-in.
        const QString file = client()->localSettings().RecordPath + "/"
                             + QStringLiteral("%1_%2_20260504080000_20260504080002.h264")
                                   .arg(QString::fromLocal8Bit(escapeFileName(client()->getChannelDeviceName("D1002C01"))),
                                        QString::fromLocal8Bit(escapeFileName(client()->getChannelName("D1002C01"))));
        QCOMPARE(starts()[0].args.value(5), file);
        QVERIFY(QFileInfo(file).size() > 0);
        QVERIFY(!QFileInfo(file.left(file.size() - 4) + "mp4").exists());
        QVERIFY(CorsettControl::calls("P_Client_H264ToMp4").isEmpty());
        // Nothing is kept for them once they are done.
        QVERIFY(client()->m_conversionNames.isEmpty());
    }

    void finishedVideoGainsItsMp4()
    {
        client()->localSettings().VideoStorageFormat = "mp4";
        P_Client_IsConvertToMp4(1);
        queue("D1002C03", 10);
        QVERIFY(table()->index(0, 1).data().toString().endsWith(".mp4"));
        QTRY_COMPARE_WITH_TIMEOUT(CorsettControl::calls("P_Client_H264ToMp4").size(), 1, kDownloadWorkMs);
        const QString h264 = starts()[0].args.value(5);
        QVERIFY(h264.endsWith(".h264"));
        const QString mp4 = h264.left(h264.size() - 4) + "mp4";
        QTRY_COMPARE_WITH_TIMEOUT(progress(0).toInt(), 100, kDownloadWorkMs);
        QVERIFY(QFileInfo(h264).size() > 0);
        QVERIFY(QFileInfo(mp4).size() > 0);
        QVERIFY(!client()->isDownloading());
    }

    // The MP4 the list names cannot be made (a full disk, or no conversion handle given): the
    // operator is told which; the H.264 stays.
    void unconvertedDownloadIsNamed_data()
    {
        QTest::addColumn<int>("job");
        QTest::addColumn<QString>("channel");
        QTest::newRow("refused") << -1 << "D1002C02";
        QTest::newRow("no conversion handle") << 0 << "D1003C01";
    }
    void unconvertedDownloadIsNamed()
    {
        QFETCH(int, job);
        QFETCH(QString, channel);
        client()->localSettings().VideoStorageFormat = "mp4";
        P_Client_IsConvertToMp4(1);
        CorsettControl::scriptResult("P_Client_H264ToMp4", job);
        queue(channel, 10);
        QTRY_COMPARE_WITH_TIMEOUT(CorsettControl::calls("P_Client_H264ToMp4").size(), 1, kDownloadWorkMs);
        const QString h264 = starts()[0].args.value(5);
        const QString mp4 = h264.left(h264.size() - 4) + "mp4";
        QVERIFY(WriteFailures::announced().contains(SavedFile::failureText(mp4)));
        QVERIFY(!WriteFailures::announced().contains(SavedFile::failureText(h264)));
        QVERIFY(QFileInfo(h264).size() > 0);
        QTRY_COMPARE(progress(0).toInt(), -1); // the row names the MP4: not done
    }

    // A finished download's conversion runs on while the GUI goes on: nothing waits for it. Its
    // row shows it converting, the queue moves on to the next download meanwhile, and the row
    // says finished only once the MP4 is whole; a conversion that fails shows the row failed,
    // takes away the part it wrote and is told.
    void conversionRunsBesideTheQueue_data()
    {
        QTest::addColumn<bool>("converts");
        QTest::addColumn<int>("hour"); // each row a range of its own
        QTest::newRow("ends well") << true << 14;
        QTest::newRow("fails") << false << 15;
    }
    void conversionRunsBesideTheQueue()
    {
        QFETCH(bool, converts);
        QFETCH(int, hour);
        client()->localSettings().VideoStorageFormat = "mp4";
        P_Client_IsConvertToMp4(1);
        CorsettControl::holdConversions(true);
        const auto release = qScopeGuard([] { CorsettControl::holdConversions(false); });
        queue("D1002C01", hour);
        QTRY_COMPARE_WITH_TIMEOUT(CorsettControl::heldConversions().size(), 1, kDownloadWorkMs);
        const int job = CorsettControl::heldConversions().first();
        const QString h264 = starts()[0].args.value(5);
        const QString mp4 = h264.left(h264.size() - 4) + "mp4";
        // The GUI thread is back while the conversion runs: the row shows it, a timer ticks and
        // the next download starts and ends.
        QCOMPARE(progress(0).toInt(), int(PlaybackTask::ConvertingProgress));
        QCOMPARE(client()->runningConversions(), 1);
        QTimer tick;
        tick.start(10);
        QSignalSpy ticks(&tick, &QTimer::timeout);
        QVERIFY(ticks.wait(kDownloadWorkMs));
        queue("D1002C02", hour);
        QTRY_COMPARE_WITH_TIMEOUT(progress(1).toInt(), int(PlaybackTask::ConvertingProgress), kDownloadWorkMs);
        QCOMPARE(starts().size(), 2);
        QCOMPARE(progress(0).toInt(), int(PlaybackTask::ConvertingProgress));
        QVERIFY(!WriteFailures::announced().contains(SavedFile::failureText(mp4)));
        if (converts)
            CorsettControl::holdConversions(false);
        else
            CorsettControl::failConversion(job);
        const int end = converts ? 100 : -1;
        QTRY_COMPARE_WITH_TIMEOUT(progress(0).toInt(), end, kDownloadWorkMs);
        QVERIFY(QFileInfo(h264).size() > 0);
        QCOMPARE(QFileInfo(mp4).size() > 0, converts);
        QCOMPARE(WriteFailures::announced().contains(SavedFile::failureText(mp4)), !converts);
        // The second, released now, ends on its own.
        CorsettControl::holdConversions(false);
        QTRY_COMPARE_WITH_TIMEOUT(progress(1).toInt(), 100, kDownloadWorkMs);
        QCOMPARE(client()->runningConversions(), 0);
    }

    // The SDK's conversion ends some polls after the download: it is followed to its end, and a
    // failure is told then, the row showing it.
    void conversionEndingAfterItsWait_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<int>("end");
        QTest::addColumn<bool>("told");
        QTest::newRow("fails") << "D1002C04" << -1 << true;
        QTest::newRow("converts") << "D1003C02" << 100 << false;
    }
    void conversionEndingAfterItsWait()
    {
        QFETCH(QString, channel);
        QFETCH(int, end);
        QFETCH(bool, told);
        client()->localSettings().VideoStorageFormat = "mp4";
        P_Client_IsConvertToMp4(1);
        client()->setConversionPoll(1, 3);
        const auto polls = qScopeGuard([this] { client()->setConversionPoll(1, 1000); });
        for (int i = 0; i < 5; ++i)
            CorsettControl::scriptResult("P_Client_H264ToMp4Progress", 50);
        CorsettControl::scriptResult("P_Client_H264ToMp4Progress", end);
        queue(channel, 13);
        QTRY_COMPARE_WITH_TIMEOUT(CorsettControl::calls("P_Client_H264ToMp4").size(), 1, kDownloadWorkMs);
        const QString h264 = starts()[0].args.value(5);
        const QString mp4 = h264.left(h264.size() - 4) + "mp4";
        QTRY_VERIFY_WITH_TIMEOUT(client()->runningConversions() == 0, kDownloadWorkMs);
        QCOMPARE(CorsettControl::calls("P_Client_H264ToMp4Progress").size(), 6);
        QCOMPARE(WriteFailures::announced().contains(SavedFile::failureText(mp4)), told);
        QCOMPARE(progress(0).toInt(), told ? -1 : 100);
        QVERIFY(QFileInfo(h264).size() > 0);
    }

    // The storage format changed while a download waits or runs: the download keeps the format
    // it was queued with, the name its row shows and the files on disk alike; a download queued
    // after the change takes the new one.
    void formatChangeKeepsQueuedDownloads_data()
    {
        QTest::addColumn<QString>("queuedAs");
        QTest::addColumn<bool>("running"); // changed while it runs, else while it waits
        QTest::addColumn<int>("hour"); // each row a range of its own
        QTest::newRow("mp4 to h264 while queued") << "mp4" << false << 2;
        QTest::newRow("h264 to mp4 while running") << "h264" << true << 3;
        QTest::newRow("mp4 to h264 while running") << "mp4" << true << 4;
        QTest::newRow("h264 to mp4 while queued") << "h264" << false << 5;
    }
    void formatChangeKeepsQueuedDownloads()
    {
        QFETCH(QString, queuedAs);
        QFETCH(bool, running);
        QFETCH(int, hour);
        const QString changedTo = queuedAs == "mp4" ? "h264" : "mp4";
        auto setFormat = [this](const QString &format) { // as the settings are loaded
            client()->localSettings().VideoStorageFormat = format;
            P_Client_IsConvertToMp4(format == "mp4" ? 1 : 0);
        };
        setFormat(queuedAs);
        CorsettControl::setDownloadPace(100, 10);
        queue("D1002C01", hour);
        if (running)
            QTRY_VERIFY_WITH_TIMEOUT(progress(0).toInt() > 0, kDownloadWorkMs);
        else
            QVERIFY(starts().isEmpty());
        setFormat(changedTo);
        queue("D1002C02", hour);
        QTRY_COMPARE_WITH_TIMEOUT(progress(1).toInt(), 100, kDownloadWorkMs);
        QTRY_VERIFY_WITH_TIMEOUT(!client()->isDownloading(), kDownloadWorkMs);
        QCOMPARE(progress(0).toInt(), 100);
        QCOMPARE(starts().size(), 2);
        for (int row = 0; row < 2; ++row) {
            const QString format = row == 0 ? queuedAs : changedTo;
            const QString listed = table()->index(row, 1).data().toString();
            QVERIFY2(listed.endsWith("." + format), qPrintable(listed));
            const QString h264 = starts()[row].args.value(5);
            const QString mp4 = h264.left(h264.size() - 4) + "mp4";
            QVERIFY(QFileInfo(h264).size() > 0);
            QCOMPARE(QFileInfo::exists(mp4), format == "mp4");
            QVERIFY(!WriteFailures::announced().contains(SavedFile::failureText(mp4)));
        }
        QCOMPARE(CorsettControl::calls("P_Client_H264ToMp4").size(), 1);
    }

    // Device, channel and picture names as long as the organisation and the records hold them
    // (255 bytes of GB18030, half again as many in UTF-8): the file name is cut to what the file
    // system takes, the longest parts first and each between characters, and the download is
    // written; names that fit stay whole.
    void longNamesStillDownload_data()
    {
        QTest::addColumn<int>("deviceChars");
        QTest::addColumn<int>("channelChars");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("extra");
        QTest::addColumn<bool>("whole"); // the device and the channel name
        QTest::newRow("video, both names long") << 127 << 127 << 16 << "" << false;
        QTest::newRow("video, a long device name") << 120 << 4 << 16 << "" << false;
        QTest::newRow("video, names that fit") << 30 << 20 << 16 << "" << true;
        QTest::newRow("picture, a long picture name") << 10 << 4 << 19 << QString("D1002C03#19#snap@" + QString(80, QChar(0x7AD9)) + "]")
                                                      << true;
    }
    void longNamesStillDownload()
    {
        QFETCH(int, deviceChars);
        QFETCH(int, channelChars);
        QFETCH(int, type);
        QFETCH(QString, extra);
        QFETCH(bool, whole);
        CDevice *device = CDeviceManager::getDevice("D1002");
        CChannel *channel = CDeviceManager::getChannel("D1002C03");
        QVERIFY(device && channel);
        const QString deviceName = device->name(), channelName = channel->name();
        const auto restore = qScopeGuard([&] {
            device->setName(deviceName);
            channel->setName(channelName);
        });
        device->setName(QString(deviceChars, QChar(0x8F66))); // 车
        channel->setName(QString(channelChars, QChar(0x95E8))); // 门
        CorsettControl::setDownloadPace(20, 50);
        queue("D1002C03", 13, type, extra);
        QTRY_COMPARE_WITH_TIMEOUT(starts().size(), 1, kDownloadWorkMs);
        const QString file = starts()[0].args.value(5);
        const QFileInfo info(file);
        // A download that fails ends the row at once, with the name it could not write.
        QTRY_VERIFY_WITH_TIMEOUT(progress(0).toInt() == 100 || progress(0).toInt() == -1, kDownloadWorkMs);
        QVERIFY2(progress(0).toInt() == 100,
                 qPrintable(QStringLiteral("the download failed; its file name takes %1 bytes: %2")
                                .arg(QFile::encodeName(info.fileName()).size())
                                .arg(info.fileName())));
        QVERIFY2(info.size() > 0, qPrintable(file));
        QVERIFY2(QFile::encodeName(info.fileName()).size() <= 255, qPrintable(info.fileName()));
        const QString full = QString::fromLocal8Bit(escapeFileName(device->name())) + "_"
                             + QString::fromLocal8Bit(escapeFileName(channel->name())) + "_";
        QCOMPARE(info.fileName().startsWith(full), whole);
        QVERIFY(info.fileName().startsWith(QString(qMin(deviceChars, 20), QChar(0x8F66))));
        if (type == 19) // the picture's own name is the longest: it is cut
            QVERIFY(info.fileName().contains("_" + QString(20, QChar(0x7AD9)))
                    && !info.fileName().contains(QString(80, QChar(0x7AD9))));
    }

    void failedDownloadShowsFailed()
    {
        CorsettControl::setDownloadPace(100, 10);
        queue("D1002C04", 11);
        queue("D1003C01", 12);
        QTRY_COMPARE_WITH_TIMEOUT(starts().size(), 1, kDownloadWorkMs);
        CorsettControl::failDownload(CorsettControl::downloads().value(0));
        QTRY_COMPARE_WITH_TIMEOUT(progress(0).toInt(), -1, kDownloadWorkMs);
        // The channel is free again and the queue moves on.
        QTRY_COMPARE_WITH_TIMEOUT(starts().size(), 2, kDownloadWorkMs);
        QVERIFY(CGlobalRegistry::instance()->handlesOfChannel("D1002C04").size() <= 0);
    }

    // The device of a running download goes offline: one from the device's own store breaks,
    // whatever code the SDK reports it with, and shows failed while the queue moves on; the
    // device back, the range downloads again. One from the platform's store runs on.
    void deviceGoingOfflineHalfWay_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("hour"); // each row a range of its own
        QTest::newRow("from the device") << 1 << 18;
        QTest::newRow("from the platform") << 0 << 19;
    }
    void deviceGoingOfflineHalfWay()
    {
        QFETCH(int, source);
        QFETCH(int, hour);
        const auto online = qScopeGuard([] { CorsettControl::setDeviceOnline("D2002", true); });
        CorsettControl::setDownloadPace(100, 10);
        QPair<QDateTime, QDateTime> range(at(hour, 0), at(hour, 0, kRangeSeconds));
        client()->addDownloadTask("D2002C01", range, source, 16, nullptr, QString());
        queue("D1003C02", hour);
        QTRY_VERIFY_WITH_TIMEOUT(progress(0).toInt() > 0, kDownloadWorkMs);
        QCOMPARE(starts().size(), 1);
        const QString file = starts().value(0).args.value(5);

        CorsettControl::setDeviceOnline("D2002", false);
        if (source == 0) {
            QTRY_COMPARE_WITH_TIMEOUT(progress(0).toInt(), 100, kDownloadWorkMs);
            QVERIFY(QFileInfo(file).size() > 0);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(progress(0).toInt(), -1, kDownloadWorkMs);
        QTRY_COMPARE_WITH_TIMEOUT(starts().size(), 2, kDownloadWorkMs);
        QCOMPARE(starts().value(1).args.value(0), QString("D1003C02"));
        QVERIFY(!QFileInfo::exists(file));
        QVERIFY(CGlobalRegistry::instance()->handlesOfChannel("D2002C01").size() <= 0);
        // Still failed when later reports come and go.
        QTRY_COMPARE_WITH_TIMEOUT(progress(1).toInt(), 100, kDownloadWorkMs);
        QCOMPARE(progress(0).toInt(), -1);

        CorsettControl::setDeviceOnline("D2002", true);
        client()->addDownloadTask("D2002C01", range, source, 16, nullptr, QString());
        QTRY_COMPARE_WITH_TIMEOUT(progress(2).toInt(), 100, kDownloadWorkMs);
        QCOMPARE(starts().value(2).args.value(0), QString("D2002C01"));
        QVERIFY(QFileInfo(starts().value(2).args.value(5)).size() > 0);
    }

    // A queued download that cannot start for the moment (no link to the server, its device
    // away) keeps waiting without blocking the queue, and downloads whole once it can. One from
    // the platform's store does not wait for its device.
    void waitingDownloadStartsOnceItCan_data()
    {
        QTest::addColumn<QString>("away");
        QTest::addColumn<int>("source");
        QTest::addColumn<bool>("waits");
        QTest::addColumn<int>("hour"); // each row a range of its own
        QTest::newRow("server link lost") << "link" << 1 << true << 14;
        QTest::newRow("device offline, from the device") << "device" << 1 << true << 15;
        QTest::newRow("device offline, from the platform") << "device" << 0 << false << 16;
    }
    void waitingDownloadStartsOnceItCan()
    {
        QFETCH(QString, away);
        QFETCH(int, source);
        QFETCH(bool, waits);
        QFETCH(int, hour);
        const auto back = qScopeGuard([] {
            CorsettControl::setServerLink(true);
            CorsettControl::setDeviceOnline("D2002", true);
        });
        QSignalSpy status(client(), &CClient::cmsServerStatus);
        if (away == "link") {
            CorsettControl::setServerLink(false);
            QTRY_COMPARE(status.size(), 1);
        } else {
            CorsettControl::setDeviceOnline("D2002", false);
        }
        QPair<QDateTime, QDateTime> range(at(hour, 0), at(hour, 0, kRangeSeconds));
        client()->addDownloadTask("D2002C02", range, source, 16, nullptr, QString());
        queue("D1003C03", hour);
        if (waits) {
            // Refused at least once, and still waiting: not shown failed, nothing on disk.
            QTRY_VERIFY_WITH_TIMEOUT(!starts().isEmpty() && starts().first().result < 0, kDownloadWorkMs);
            if (away == "device") // the queue goes on beside it
                QTRY_COMPARE_WITH_TIMEOUT(progress(1).toInt(), 100, kDownloadWorkMs);
            for (const auto &c : starts())
                QVERIFY(c.args.value(0) != "D2002C02" || c.result < 0);
            QCOMPARE(progress(0).toString(), QString("0"));
            if (away == "link") {
                CorsettControl::setServerLink(true);
                QTRY_COMPARE(status.size(), 2);
            } else {
                CorsettControl::setDeviceOnline("D2002", true);
            }
        }
        QTRY_COMPARE_WITH_TIMEOUT(progress(0).toInt(), 100, kDownloadWorkMs);
        QTRY_COMPARE_WITH_TIMEOUT(progress(1).toInt(), 100, kDownloadWorkMs);
        QString file;
        for (const auto &c : starts())
            if (c.result > 0 && c.args.value(0) == "D2002C02")
                file = c.args.value(5);
        QVERIFY(QFileInfo(file).size() > 0);
    }

    // The SDK gives an ended download's handle to the next one; the ended one's row is deleted
    // while the next runs: the next still gains its MP4.
    void handleGivenAgainKeepsTheNextConversion()
    {
        client()->localSettings().VideoStorageFormat = "mp4";
        P_Client_IsConvertToMp4(1);
        queue("D1002C03", 10);
        QTRY_COMPARE_WITH_TIMEOUT(CorsettControl::calls("P_Client_H264ToMp4").size(), 1, kDownloadWorkMs);
        QTRY_COMPARE_WITH_TIMEOUT(progress(0).toInt(), 100, kDownloadWorkMs);
        QTRY_VERIFY_WITH_TIMEOUT(CorsettControl::downloads().isEmpty(), kDownloadWorkMs);
        const int handle = starts()[0].result;
        QVERIFY(handle > 0);
        CorsettControl::setDownloadPace(200, 10);
        CorsettControl::setNextDownloadHandle(handle);
        queue("D1002C04", 11);
        QTRY_COMPARE_WITH_TIMEOUT(starts().size(), 2, kDownloadWorkMs);
        QCOMPARE(starts()[1].result, handle);
        QVERIFY(client()->isDownloading());
        QVERIFY(client()->deleteDownload(table()->index(0, 0), 0));
        QCOMPARE(table()->rowCount(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(CorsettControl::calls("P_Client_H264ToMp4").size(), 2, kDownloadWorkMs);
        QTRY_COMPARE_WITH_TIMEOUT(progress(0).toInt(), 100, kDownloadWorkMs);
        const QString h264 = starts()[1].args.value(5);
        const QString mp4 = h264.left(h264.size() - 4) + "mp4";
        QVERIFY(QFileInfo(mp4).size() > 0);
        QVERIFY(!WriteFailures::announced().contains(SavedFile::failureText(mp4)));
    }

    // The running download's row deleted: the SDK is told to stop it, its row goes with what it
    // wrote (nothing of it is converted), and the next row starts and runs to its end.
    void deletingTheRunningDownloadStartsTheNext()
    {
        client()->localSettings().VideoStorageFormat = "mp4";
        P_Client_IsConvertToMp4(1);
        // A download of 25 s, deleted once its first step has written a part.
        CorsettControl::setDownloadPace(250, 1);
        queue("D1003C02", 8);
        queue("D1003C03", 9);
        const QString nextName = table()->index(1, 1).data().toString();
        QVERIFY(nextName.endsWith(".mp4"));
        QTRY_COMPARE_WITH_TIMEOUT(starts().size(), 1, kDownloadWorkMs);
        QCOMPARE(starts()[0].args.first(), QString("D1003C02"));
        const int handle = starts()[0].result;
        const QString deleted = starts()[0].args.value(5);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(deleted).size() > 0, kDownloadWorkMs);
        QCOMPARE(progress(1).toString(), QString("0")); // waiting
        QVERIFY(client()->deleteDownload(table()->index(0, 0), 0));
        QCOMPARE(CorsettControl::calls("P_Client_StopDownload").first().args,
                 (QStringList{QString::number(handle), "1"}));
        QCOMPARE(table()->rowCount(), 1);
        QCOMPARE(table()->index(0, 1).data().toString(), nextName);
        CorsettControl::setDownloadPace(20, 25);
        QTRY_COMPARE_WITH_TIMEOUT(starts().size(), 2, kDownloadWorkMs);
        QCOMPARE(starts()[1].args.first(), QString("D1003C03"));
        QTRY_COMPARE_WITH_TIMEOUT(progress(0).toInt(), 100, kDownloadWorkMs);
        const QString next = starts()[1].args.value(5);
        QVERIFY(QFileInfo(next.left(next.size() - 4) + "mp4").size() > 0);
        const QList<CorsettControl::Call> conversions = CorsettControl::calls("P_Client_H264ToMp4");
        QCOMPARE(conversions.size(), 1);
        QCOMPARE(conversions.first().args.value(0), next);
        QVERIFY(!QFileInfo::exists(deleted));
        QVERIFY(!QFileInfo::exists(deleted.left(deleted.size() - 4) + "mp4"));
        QCOMPARE(starts().size(), 2);
        // Deleting a row whose task is gone changes nothing.
        QVERIFY(!client()->deleteDownload(table()->index(5, 0), 0));
        QCOMPARE(table()->rowCount(), 1);
    }

    // A report the SDK's thread made for the running download before it was deleted is handled
    // after the next one started: it is the deleted one's, not the next one's, whose row keeps
    // what its own reports say (a late failure neither shows it failed nor lets a third start).
    void lateReportOfADeletedDownload_data()
    {
        QTest::addColumn<int>("percent");
        QTest::newRow("part way") << 40;
        QTest::newRow("failed") << -1;
        QTest::newRow("done") << 100;
    }
    void lateReportOfADeletedDownload()
    {
        QFETCH(int, percent);
        CorsettControl::setDownloadPace(5000, 1);
        queue("D1003C02", 8);
        queue("D1003C03", 9);
        queue("D1003C04", 10);
        QTRY_COMPARE_WITH_TIMEOUT(starts().size(), 1, kDownloadWorkMs);
        const int handle = starts()[0].result;
        std::thread sdk([handle, percent] {
            CClientPrivate::progressCallBack(handle, percent, CClient::instance()->clientPrivate());
        });
        sdk.join();
        // Deleted and the next started before the report is handled.
        QVERIFY(client()->deleteDownload(table()->index(0, 0), 0));
        client()->processDownloadQueue();
        QCOMPARE(starts().size(), 2);
        QCOMPARE(starts()[1].args.first(), QString("D1003C03"));
        QCoreApplication::processEvents();
        QCOMPARE(progress(0).toString(), QString("0"));
        QVERIFY(client()->isDownloading());
        client()->processDownloadQueue();
        QCOMPARE(starts().size(), 2);
    }

    // The running download will not stop: its row stays, the operator is told, and the queue
    // starts nothing beside it until a stop is taken.
    void refusedStopKeepsTheRunningDownload()
    {
        CorsettControl::setDownloadPace(5000, 1);
        queue("D2001C01", 8);
        queue("D2002C01", 9);
        QTRY_COMPARE_WITH_TIMEOUT(starts().size(), 1, kDownloadWorkMs);
        CorsettControl::scriptResult("P_Client_StopDownload", -1);
        QVERIFY(!client()->deleteDownload(table()->index(0, 0), 0));
        QCOMPARE(modalTexts(), QStringList{CClient::refusalText("Tip.Download not stopped: %1", -1)});
        QCOMPARE(table()->rowCount(), 2);
        QVERIFY(client()->isDownloading());
        QCOMPARE(CorsettControl::downloads().size(), 1);
        client()->processDownloadQueue();
        QCOMPARE(starts().size(), 1);
        QVERIFY(client()->deleteDownload(table()->index(0, 0), 0));
        QTRY_COMPARE_WITH_TIMEOUT(starts().size(), 2, kDownloadWorkMs);
    }

    // Deleting a row: a download stopped part way leaves no file under the name of the range
    // it did not get (nor an MP4 of it); a finished one keeps its files; one whose stop is
    // refused keeps its row and its file, told, until a later delete stops it.
    void deletingADownloadLeavesOnlyWholeFiles_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("finished");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<int>("hour"); // each row a range of its own
        QTest::newRow("running video") << 16 << "h264" << false << false << 8;
        QTest::newRow("running video, MP4 asked") << 16 << "mp4" << false << false << 9;
        QTest::newRow("running picture") << 19 << "h264" << false << false << 10;
        QTest::newRow("running video, stop refused") << 16 << "mp4" << false << true << 11;
        QTest::newRow("finished video") << 16 << "h264" << true << false << 12;
        QTest::newRow("finished video and its MP4") << 16 << "mp4" << true << false << 13;
        QTest::newRow("finished picture") << 19 << "h264" << true << false << 14;
    }
    void deletingADownloadLeavesOnlyWholeFiles()
    {
        QFETCH(int, type);
        QFETCH(QString, format);
        QFETCH(bool, finished);
        QFETCH(bool, refused);
        QFETCH(int, hour);
        client()->localSettings().VideoStorageFormat = format;
        P_Client_IsConvertToMp4(format == "mp4" ? 1 : 0);
        CorsettControl::setDownloadPace(finished ? 20 : 400, finished ? 25 : 5);
        queue("D1003C02", hour, type, type == 16 ? QString() : QStringLiteral("x@shot_%1]").arg(hour));
        QTRY_COMPARE_WITH_TIMEOUT(starts().size(), 1, kDownloadWorkMs);
        const QString file = starts()[0].args.value(5);
        const QString mp4 = file.left(file.size() - 4) + "mp4";
        QVERIFY(file.endsWith(type == 16 ? ".h264" : ".jpg"));
        if (finished) {
            QTRY_COMPARE_WITH_TIMEOUT(progress(0).toInt(), 100, kDownloadWorkMs);
            QTRY_VERIFY_WITH_TIMEOUT(!client()->isDownloading(), kDownloadWorkMs);
            QVERIFY(QFileInfo(file).size() > 0);
            QCOMPARE(QFileInfo::exists(mp4), type == 16 && format == "mp4");
        } else {
            // Part of the range is written, far from all of it.
            QTRY_VERIFY_WITH_TIMEOUT(progress(0).toInt() >= 10, kDownloadWorkMs);
            QVERIFY(progress(0).toInt() < 100);
            QVERIFY(QFileInfo::exists(file));
        }
        const qint64 size = QFileInfo(file).size();
        const qint64 mp4Size = QFileInfo(mp4).size();
        if (refused) {
            CorsettControl::scriptResult("P_Client_StopDownload", -1);
            QVERIFY(!client()->deleteDownload(table()->index(0, 0), 0));
            QCOMPARE(modalTexts(), QStringList{CClient::refusalText("Tip.Download not stopped: %1", -1)});
            QCOMPARE(table()->rowCount(), 1);
            QVERIFY(client()->isDownloading());
            QVERIFY(QFileInfo::exists(file)); // still written
        }
        QVERIFY(client()->deleteDownload(table()->index(0, 0), 0));
        QCOMPARE(table()->rowCount(), 0);
        QVERIFY(CorsettControl::downloads().isEmpty());
        if (finished) {
            QCOMPARE(QFileInfo(file).size(), size);
            QCOMPARE(QFileInfo(mp4).size(), mp4Size);
        } else {
            QVERIFY2(!QFileInfo::exists(file), qPrintable(file));
            QVERIFY(!QFileInfo::exists(mp4));
            QVERIFY(CorsettControl::calls("P_Client_H264ToMp4").isEmpty());
        }
    }

    // The program ends while a download runs: the SDK's clean-up cuts it, and no file is left
    // under the name of the range it did not get; a finished download keeps its file. One whose
    // MP4 conversion runs is waited for: it ends whole, or, cut by the clean-up, its part of an
    // MP4 goes and is named; the .h264 stays whole.
    void quitLeavesNoPartOfARunningDownload_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("finished");
        QTest::addColumn<bool>("refused"); // the stop asked at the end
        QTest::addColumn<int>("hour");
        QTest::addColumn<QString>("conversion"); // at the quit: none, "ends" or "cut"
        QTest::newRow("running video") << 16 << false << false << 15 << "";
        QTest::newRow("running picture") << 19 << false << false << 16 << "";
        QTest::newRow("running video, stop refused") << 16 << false << true << 17 << "";
        QTest::newRow("finished video") << 16 << true << false << 18 << "";
        QTest::newRow("converting, ends during the quit") << 16 << true << false << 19 << "ends";
        QTest::newRow("converting, cut by the quit") << 16 << true << false << 20 << "cut";
    }
    void quitLeavesNoPartOfARunningDownload()
    {
        QFETCH(int, type);
        QFETCH(bool, finished);
        QFETCH(bool, refused);
        QFETCH(int, hour);
        QFETCH(QString, conversion);
        if (!conversion.isEmpty()) {
            client()->localSettings().VideoStorageFormat = "mp4";
            P_Client_IsConvertToMp4(1);
            CorsettControl::holdConversions(true);
        }
        const auto release = qScopeGuard([] { CorsettControl::holdConversions(false); });
        CorsettControl::setDownloadPace(finished ? 20 : 400, finished ? 25 : 5);
        queue("D1003C04", hour, type, type == 16 ? QString() : QStringLiteral("x@end_%1]").arg(hour));
        QTRY_COMPARE_WITH_TIMEOUT(starts().size(), 1, kDownloadWorkMs);
        const QString file = starts()[0].args.value(5);
        const QString mp4 = file.left(file.size() - 4) + "mp4";
        if (!conversion.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(CorsettControl::heldConversions().size(), 1, kDownloadWorkMs);
            QCOMPARE(progress(0).toInt(), int(PlaybackTask::ConvertingProgress));
            if (conversion == "ends") { // done after three more polls, which only the quit makes
                CorsettControl::holdConversions(false);
                for (int i = 0; i < 3; ++i)
                    CorsettControl::scriptResult("P_Client_H264ToMp4Progress", 50);
            }
        } else if (finished) {
            QTRY_COMPARE_WITH_TIMEOUT(progress(0).toInt(), 100, kDownloadWorkMs);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(progress(0).toInt() >= 10, kDownloadWorkMs);
        }
        QVERIFY(QFileInfo::exists(file));
        const qint64 size = QFileInfo(file).size();
        if (refused)
            CorsettControl::scriptResult("P_Client_StopDownload", -1);
        CorsettControl::clearCalls();
        m_fixture.tearDown();
        const auto again = qScopeGuard([this] { logIn(); });
        if (finished)
            QCOMPARE(QFileInfo(file).size(), size);
        else
            QVERIFY2(!QFileInfo::exists(file), qPrintable(file));
        if (conversion.isEmpty())
            return;
        const QStringList called = sdkCallsMade();
        QVERIFY(called.lastIndexOf("P_Client_H264ToMp4Progress") < called.indexOf("P_Client_Cleanup"));
        QCOMPARE(QFileInfo(mp4).size() > 0, conversion == "ends");
        QCOMPARE(QFileInfo::exists(mp4), conversion == "ends");
        QCOMPARE(WriteFailures::announced().contains(SavedFile::failureText(mp4)), conversion == "cut");
    }

    // The same range asked for twice: the second download gets a file of its own, and whatever
    // becomes of it (finished, deleted part way, failed) the first file stays whole.
    void sameRangeTwiceKeepsBothFiles_data()
    {
        QTest::addColumn<QString>("second");
        QTest::addColumn<int>("hour"); // each row a range of its own
        QTest::addColumn<QString>("folder"); // below the record folder
        QTest::newRow("both finish") << "finish" << 14 << "";
        QTest::newRow("second deleted part way") << "delete" << 15 << "";
        QTest::newRow("second fails") << "fail" << 16 << "";
        QTest::newRow("folder named with %2") << "finish" << 17 << "/100%2";
    }
    void sameRangeTwiceKeepsBothFiles()
    {
        QFETCH(QString, second);
        QFETCH(int, hour);
        QFETCH(QString, folder);
        QString &records = client()->localSettings().RecordPath;
        const QString recordsBefore = records;
        records += folder;
        const auto restore = qScopeGuard([&] { records = recordsBefore; });
        queue("D2004C01", hour);
        queue("D2004C01", hour);
        QTRY_COMPARE_WITH_TIMEOUT(progress(0).toInt(), 100, kDownloadWorkMs);
        const QString first = starts().value(0).args.value(5);
        QVERIFY(first.startsWith(records + "/"));
        const qint64 size = QFileInfo(first).size();
        QVERIFY(size > 0);
        if (second != "finish") // 25 s: deleted or failed at its start, reported at its next step
            CorsettControl::setDownloadPace(250, 1);
        QTRY_COMPARE_WITH_TIMEOUT(starts().size(), 2, kDownloadWorkMs);
        const QString other = starts().value(1).args.value(5);
        QCOMPARE(other, first.left(first.size() - 5) + "_2.h264");
        QVERIFY(table()->index(1, 1).data().toString().endsWith("_2.h264"));
        if (second == "finish") {
            QTRY_COMPARE_WITH_TIMEOUT(progress(1).toInt(), 100, kDownloadWorkMs);
            QVERIFY(QFileInfo(other).size() > 0);
        } else if (second == "delete") {
            QVERIFY(client()->deleteDownload(table()->index(1, 0), 0));
        } else {
            CorsettControl::failDownload(CorsettControl::downloads().value(0));
            QTRY_COMPARE_WITH_TIMEOUT(progress(1).toInt(), -1, kDownloadWorkMs);
        }
        QTRY_VERIFY_WITH_TIMEOUT(CorsettControl::downloads().isEmpty(), kDownloadWorkMs);
        QCOMPARE(QFileInfo(first).size(), size);
        QCOMPARE(progress(0).toInt(), 100);
    }

    // A failed download asked for again (the operator queues its range anew) writes to the name
    // the failed row had, replacing that row's own part, never another file and never a "_2"
    // beside it; a whole file of the range is never written over.
    void retryOfAFailedDownloadTakesItsName_data()
    {
        QTest::addColumn<QString>("before"); // what the range's first download did
        QTest::addColumn<bool>("partLeft"); // the failed download left a part on disk
        QTest::addColumn<int>("hour"); // each row a range of its own
        QTest::newRow("failed, nothing left") << "" << false << 20;
        QTest::newRow("failed, its part left") << "" << true << 21;
        QTest::newRow("a failed second of the range") << "finish" << false << 22;
        QTest::newRow("retry's row deleted, asked again") << "retry deleted" << false << 23;
    }
    void retryOfAFailedDownloadTakesItsName()
    {
        QFETCH(QString, before);
        QFETCH(bool, partLeft);
        QFETCH(int, hour);
        const QString channel = QStringLiteral("D2004C01");
        QString whole; // a finished file of the range, which nothing may write over
        qint64 wholeSize = 0;
        if (before == "finish") {
            queue(channel, hour);
            QTRY_COMPARE_WITH_TIMEOUT(progress(0).toInt(), 100, kDownloadWorkMs);
            whole = starts().value(0).args.value(5);
            wholeSize = QFileInfo(whole).size();
            QVERIFY(wholeSize > 0);
        }
        const int failedRow = table()->rowCount();
        // A download of 25 s, failed at its start: the stand-in reports the failure at its next step.
        CorsettControl::setDownloadPace(250, 1);
        queue(channel, hour);
        QTRY_COMPARE_WITH_TIMEOUT(starts().size(), failedRow + 1, kDownloadWorkMs);
        const QString failed = starts().value(failedRow).args.value(5);
        const QString failedName = table()->index(failedRow, 1).data().toString();
        CorsettControl::failDownload(CorsettControl::downloads().value(0));
        QTRY_COMPARE_WITH_TIMEOUT(progress(failedRow).toInt(), -1, kDownloadWorkMs);
        QTRY_VERIFY_WITH_TIMEOUT(CorsettControl::downloads().isEmpty(), kDownloadWorkMs);
        if (partLeft) { // as an SDK that keeps what it wrote
            QFile part(failed);
            QVERIFY(part.open(QIODevice::WriteOnly));
            QVERIFY(part.write("part") == 4);
        }

        CorsettControl::setDownloadPace(20, 25);
        queue(channel, hour);
        const int retryRow = failedRow + 1;
        QTRY_COMPARE_WITH_TIMEOUT(progress(retryRow).toInt(), 100, kDownloadWorkMs);
        QCOMPARE(starts().value(retryRow).args.value(5), failed);
        QCOMPARE(table()->index(retryRow, 1).data().toString(), failedName);
        QVERIFY(QFileInfo(failed).size() > 4);
        const QString stem = failed.left(failed.size() - 5);
        QVERIFY2(!QFileInfo::exists(stem + "_2.h264"), qPrintable(stem));
        QVERIFY(!QFileInfo::exists(stem + "_3.h264"));
        if (!whole.isEmpty()) {
            QCOMPARE(failed, whole.left(whole.size() - 5) + "_2.h264");
            QCOMPARE(QFileInfo(whole).size(), wholeSize);
        }
        if (before != "retry deleted")
            return;
        // The retry's file is whole now: the failed row's name no longer makes it free.
        const qint64 retriedSize = QFileInfo(failed).size();
        QVERIFY(client()->deleteDownload(table()->index(retryRow, 0), 0));
        queue(channel, hour);
        QTRY_COMPARE_WITH_TIMEOUT(progress(retryRow).toInt(), 100, kDownloadWorkMs);
        QCOMPARE(starts().value(retryRow + 1).args.value(5), stem + "_2.h264");
        QCOMPARE(QFileInfo(failed).size(), retriedSize);
    }

    void batchDeletionTakesTheShiftedRows()
    {
        CorsettControl::setDownloadPace(5000, 1);
        for (int h = 1; h <= 4; ++h)
            queue("D1003C04", h);
        // Rows 1 and 3 selected: the second is asked as row 3 with one row removed before.
        const QModelIndex second = table()->index(1, 0), fourth = table()->index(3, 0);
        QVERIFY(client()->deleteDownload(second, 0));
        QVERIFY(client()->deleteDownload(fourth, 1));
        QStringList ids;
        for (int r = 0; r < table()->rowCount(); ++r)
            ids << table()->index(r, 0).data().toString();
        QCOMPARE(ids.size(), 2);
        QVERIFY(ids[0].toInt() < ids[1].toInt());
        QCOMPARE(ids[1].toInt() - ids[0].toInt(), 2);
    }

    void downloadWaitsForAPlayingChannel()
    {
        void *w = reinterpret_cast<void *>(quintptr(0x9300));
        client()->playbackSegments(w, "D1002C01", {{at(8, 0), at(8, 30)}}, 1, 16, 0);
        QVERIFY(CGlobalRegistry::instance()->getPlaybackWndInfo(w)->m_nPlayHandle > 0);
        queue("D1002C01", 9);
        // The queue's own pass, as its timer runs it: the channel is busy, nothing starts.
        client()->processDownloadQueue();
        QVERIFY(starts().isEmpty());
        QVERIFY(!client()->isDownloading());
        client()->closePlayback(w, false);
        QTRY_COMPARE_WITH_TIMEOUT(starts().size(), 1, kDownloadWorkMs);
    }

    void names_data()
    {
        QTest::addColumn<QDateTime>("begin");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("extra");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("file");
        const QDate may(2026, 5, 4);
        QTest::newRow("video, h264") << at(8, 5, 7, may) << 16 << "h264" << ""
                                     << "DEV_CH_202654857_202654867.h264"
                                     << "DIR/DEV_CH_20260504080507_20260504080607.h264";
        QTest::newRow("video, mp4 shown") << at(8, 5, 7, may) << 16 << "mp4" << ""
                                          << "DEV_CH_202654857_202654867.mp4"
                                          << "DIR/DEV_CH_20260504080507_20260504080607.h264";
        QTest::newRow("picture") << at(10, 0, 0, may) << 19 << "mp4" << "x@snap_1]tail"
                                 << "DEV_CH_20265495958_2026541002.jpg"
                                 << "PIC/DEV_CH_20260504095958_20260504100002_snap_1.jpg";
        QTest::newRow("picture, path in the text") << at(10, 0, 0, may) << 19 << "h264" << "@../../x/y]"
                                                   << "DEV_CH_20265495958_2026541002.jpg"
                                                   << "PIC/DEV_CH_20260504095958_20260504100002_..%47..%47x%47y.jpg";
        QTest::newRow("picture, no text") << at(10, 0, 0, may) << 20 << "h264" << ""
                                          << "DEV_CH_20265495958_2026541002.jpg"
                                          << "PIC/DEV_CH_20260504095958_20260504100002_.jpg";
    }
    void names()
    {
        QFETCH(QDateTime, begin);
        QFETCH(int, type);
        QFETCH(QString, format);
        QFETCH(QString, extra);
        QFETCH(QString, display);
        QFETCH(QString, file);
        client()->localSettings().VideoStorageFormat = format;
        CorsettControl::setDownloadPace(5000, 1);
        // A picture asked at one instant; a video for one minute.
        QPair<QDateTime, QDateTime> range(begin, type == 16 ? begin.addSecs(60) : begin);
        client()->addDownloadTask("D2001C02", range, 1, type, nullptr, extra);
        const QString device = QString::fromLocal8Bit(escapeFileName(client()->getChannelDeviceName("D2001C02")));
        const QString channel = QString::fromLocal8Bit(escapeFileName(client()->getChannelName("D2001C02")));
        const QString shown = client()->getChannelDeviceName("D2001C02") + "_" + client()->getChannelName("D2001C02");
        QCOMPARE(table()->index(0, 1).data().toString(), display.replace("DEV_CH", shown));
        const PlaybackTask *task = client()->m_downloads.last();
        const QString folder = type == 16 ? "DIR" : "PIC";
        QCOMPARE(client()->downloadFileName(*task, folder, type == 16 ? "h264" : "jpg"),
                 file.replace("DEV_CH", device + "_" + channel));
        if (type != 16) // widened by 2 s on each side
            QCOMPARE(QDateTime(QDate(task->begin[0], task->begin[1], task->begin[2]),
                               QTime(task->begin[3], task->begin[4], task->begin[5])),
                     begin.addSecs(-2));
    }

    void pictureDownloadFetchesTwoSecondsEachSide()
    {
        queue("D2002C01", 10, 19, "D2002C01#19#snap@front_1]");
        QTRY_COMPARE_WITH_TIMEOUT(starts().size(), 1, kDownloadWorkMs);
        QCOMPARE(starts()[0].args.value(2), at(9, 59, 58).toString(Qt::ISODate));
        QCOMPARE(starts()[0].args.value(3), at(10, 0, kRangeSeconds + 2).toString(Qt::ISODate));
        QVERIFY(starts()[0].args.value(5).endsWith("_front_1.jpg"));
        QCOMPARE(starts()[0].args.value(6), QString("D2002C01#19#snap@front_1]"));
        QTRY_COMPARE_WITH_TIMEOUT(progress(0).toInt(), 100, kDownloadWorkMs);
        QVERIFY(QImage(starts()[0].args.value(5)).width() > 0);
    }

    void pictureForAWindowKeepsNoRow()
    {
        void *w = reinterpret_cast<void *>(quintptr(0x9301));
        SignalRecorder rec;
        rec.watch(client());
        queue("D1001C08", 8);
        QPair<QDateTime, QDateTime> shot(at(9, 0), at(9, 0));
        client()->addDownloadTask("D1001C07", shot, 1, 19, w, QString());
        queue("D1001C06", 9);
        QCOMPARE(table()->rowCount(), 2);
        QCOMPARE(table()->index(1, 0).data().toInt(), table()->index(0, 0).data().toInt() + 2);
        QTRY_COMPARE_WITH_TIMEOUT(rec.count("playPicture"), 1, kDownloadWorkMs);
        QTRY_COMPARE_WITH_TIMEOUT(progress(1).toInt(), 100, kDownloadWorkMs);
        QCOMPARE(table()->rowCount(), 2);
        // A picture that cannot be fetched is reported to its window and dropped.
        CorsettControl::scriptResult("P_Client_DownloadByTime", -1);
        client()->addDownloadTask("D1001C07", shot, 1, 19, w, QString());
        QTRY_COMPARE_WITH_TIMEOUT(rec.count("playBackFiled"), 1, kDownloadWorkMs);
        QCOMPARE(rec.named("playBackFiled").first().args.value(1).toInt(), -1000);
    }

    void playsAndDownloadsAtOnce()
    {
        // The progress callback runs on the stand-in's thread while the GUI thread plays, polls
        // the time and chains ranges: both take the play-map mutex, then the download mutex.
        CorsettControl::setDownloadPace(5, 5);
        void *w = reinterpret_cast<void *>(quintptr(0x9302));
        CPlayWndInfo *info = CGlobalRegistry::instance()->getPlaybackWndInfo(w);
        for (int i = 0; i < 6; ++i)
            queue(QStringLiteral("D100%1C0%2").arg(1 + i % 3).arg(1 + i / 3), 8 + i);
        QList<QPair<QDateTime, QDateTime>> ranges;
        for (int i = 0; i < 4; ++i)
            ranges << qMakePair(at(13, i), at(13, i, 30));
        client()->playbackSegments(w, "D2002C02", ranges, 1, 16, 0);
        for (int i = 0; i < 4; ++i) {
            const int handle = info->m_nPlayHandle;
            QVERIFY(handle > 0);
            client()->updatePlaybackTime();
            CorsettControl::finishPlayback(handle);
            QTRY_VERIFY_WITH_TIMEOUT(info->m_nPlayHandle != handle, kDownloadWorkMs);
        }
        // Six downloads at the stand-in's pace.
        for (int r = 0; r < 6; ++r)
            QTRY_COMPARE_WITH_TIMEOUT(progress(r).toInt(), 100, kDownloadWorkMs);
        QCOMPARE(starts().size(), 6);
    }
};

static int runDownloadQueueTests(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestDownloadQueue t;
    return QTest::qExec(&t, argc, argv);
}
CLIENT_TEST_REGISTER(runDownloadQueueTests)

#include "tst_downloadqueue.moc"
