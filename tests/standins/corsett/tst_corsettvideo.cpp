// Video files of the SDK stand-in read back as a player reads them: a downloaded range, its MP4,
// and local recordings of a live window, each one H.264 stream of the right length.
#include <QtTest>
#include <QTemporaryDir>
#include <QWidget>

#include <cstring>

#include "corsett.h"
#include "corsett_control.h"
#include "videoprobe.h"

namespace {

// Progress of a download with the file's size at each report.
struct Progress
{
    // The mutex guards path and reports, which onProgress fills from the SDK callback while the
    // test polls them through last().
    QMutex mutex;
    QString path;
    QList<QPair<int, qint64>> reports; // percent, bytes on disk
    // Returns -2 before any report, so "nothing yet" never equals 100, which download() treats as
    // done, or -1, which it and failedDownloadLeavesNoFile treat as failure.
    int last() { QMutexLocker lock(&mutex); return reports.isEmpty() ? -2 : reports.last().first; }
};

// Records each percentage with the file's size at that moment, so a test can check the percentage
// against the bytes actually on disk. user is the Progress that startDownload passes as pUser.
void onProgress(int32_t, int32_t percent, void *user)
{
    auto *p = static_cast<Progress *>(user);
    QMutexLocker lock(&p->mutex);
    p->reports.append(qMakePair(int(percent), QFileInfo(p->path).size()));
}

void ignoreMessage(int32_t, int32_t, const char *, int32_t, int32_t, const char *, void *) {}

// Writes year, month, day, hour, minute and second into the SDK's six-field time array. For
// example, 2026-05-04 08:00 gives {2026, 5, 4, 8, 0, 0}.
void fill(const QDateTime &t, int32_t out[6])
{
    const int32_t v[6] = {t.date().year(), t.date().month(), t.date().day(),
                          t.time().hour(), t.time().minute(), t.time().second()};
    std::memcpy(out, v, sizeof v);
}

// Returns the SDK's download handle, which callers treat as failed below 1. Progress then arrives
// through onProgress into the given Progress, whose path is also the target file.
int startDownload(const char *channel, const QDateTime &begin, const QDateTime &end, Progress *progress)
{
    P_Client_DownloadInfo info;
    // Zeroing first means fields not set stay zero, and strncpy with size - 1 always leaves a
    // terminating zero even for a channel name that fills the field.
    std::memset(&info, 0, sizeof info);
    std::strncpy(info.szChannelId, channel, sizeof info.szChannelId - 1);
    info.nSource = 0;
    fill(begin, info.nBegin);
    fill(end, info.nEnd);
    info.nRecordType = 16;
    info.pProgress = &onProgress;
    info.pUser = progress;
    // encodeName turns the path into the local file-system encoding, so non-ASCII paths reach the
    // SDK in the form the file system expects.
    return P_Client_DownloadByTime(&info, QFile::encodeName(progress->path).constData(), nullptr);
}

// Sizes the catalogue gives the recordings of a channel in a range, by their begin.
QMap<QDateTime, int> catalogueSizes(const char *channel, const QDateTime &begin, const QDateTime &end)
{
    P_Client_RecordQuery q;
    std::memset(&q, 0, sizeof q);
    std::strncpy(q.szChannelId, channel, sizeof q.szChannelId - 1);
    fill(begin, q.nBegin);
    fill(end, q.nEnd);
    QMap<QDateTime, int> sizes;
    // Each record is keyed by its begin time, so two records with the same begin keep only the
    // later size, which is in KB.
    const int query = P_Client_QueryRecordOpen(&q);
    P_Client_RecordInfo r;
    while (query > 0 && P_Client_QueryRecordNext(query, &r) == 1)
        sizes.insert(QDateTime(QDate(r.nBegin[0], r.nBegin[1], r.nBegin[2]), QTime(r.nBegin[3], r.nBegin[4], r.nBegin[5])),
                     r.nSizeKb);
    P_Client_QueryRecordClose(query);
    return sizes;
}

} // namespace

// All slots share m_dir for their output files. Each test logs in afresh in init and tears the
// client down in cleanup.
class TestCorsettVideo : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Downloads a range at the fastest pace and waits for its end, as long as it advances: a
    // loaded or instrumented build encodes slowly; a download that reports nothing new for a
    // minute has stalled.
    bool download(const char *channel, const QDateTime &begin, const QDateTime &end, Progress *progress)
    {
        // Returns early only when the start itself fails. A start that succeeds is then judged by
        // the progress that follows.
        const int handle = startDownload(channel, begin, end, progress);
        if (handle < 1)
            return false;
        QElapsedTimer quiet;
        quiet.start();
        int seen = progress->last();
        // Ends on 100, on -1, or after a full minute with no new percentage. The minute restarts
        // on each change, so a slow but advancing download may take much longer in total.
        while (progress->last() != 100 && progress->last() != -1 && quiet.elapsed() < 60000) {
            QTest::qWait(10);
            if (progress->last() != seen) {
                seen = progress->last();
                quiet.restart();
            }
        }
        return progress->last() == 100;
    }

private slots:
    void init()
    {
        qputenv("CORSETT_DEMO_DIR", clienttest::sourceDir("/resources/app/demo-server").toLocal8Bit());
        CorsettControl::setDemoDir(QString());
        CorsettControl::reset();
        CorsettControl::setScheduleEnabled(false);
        CorsettControl::setDownloadPace(1, 10);
        P_Client_SetMessageCallBack(&ignoreMessage, nullptr); // callbacks flow again after a clean-up
        QCOMPARE(P_Client_Login("127.0.0.1", 9000, "admin", "admin123", 5000), 0);
    }
    void cleanup()
    {
        // Turns the MP4 flag off so each test starts with conversion disabled, then cleans the
        // client up. init logs in again before the next test.
        P_Client_IsConvertToMp4(0);
        P_Client_Cleanup();
    }

    void downloadedRangeAndItsMp4AreH264OfTheRange()
    {
        // The catalogue's first two-minute piece of the day, downloaded whole.
        const QDateTime begin(QDate(2026, 5, 4), QTime(8, 0)), end = begin.addSecs(120);
        // The range must start exactly on a catalogued recording, or the size comparison below
        // would have nothing to compare with.
        const QMap<QDateTime, int> sizes = catalogueSizes("D1002C03", begin, end);
        QVERIFY(sizes.contains(begin));
        Progress progress;
        progress.path = m_dir.path() + "/range.h264";
        QElapsedTimer took;
        took.start();
        QVERIFY(download("D1002C03", begin, end, &progress));
        qDebug() << "two minutes downloaded in" << took.elapsed() << "ms";

        const VideoProbe h264 = probeVideo(progress.path);
        QVERIFY(h264.opened);
        QCOMPARE(h264.streams, 1);
        QCOMPARE(h264.codec, QString("h264"));
        QCOMPARE(QSize(h264.width, h264.height), QSize(352, 288));
        // A two-minute range must hold exactly 120 seconds of frames, and every packet must
        // decode.
        QCOMPARE(h264.frameSeconds, 120.0);
        QCOMPARE(h264.decodedFrames, h264.packets);

        // The file, the catalogue's size and each reported percentage agree.
        const qint64 bytes = QFileInfo(progress.path).size();
        // The file must be within 2% of the catalogue size, which is given in KB. For example,
        // 1,000,000 bytes allows a gap of 20,000 bytes from size × 1024.
        QVERIFY2(qAbs(bytes - qint64(sizes.value(begin)) * 1024) < bytes / 50,
                 qPrintable(QString("%1 bytes, catalogue %2 KB").arg(bytes).arg(sizes.value(begin))));
        QCOMPARE(progress.reports.first().first, 0);
        // Eleven reports, starting at 0; download() already required the last one to be 100.
        QCOMPARE(progress.reports.size(), 11);
        // The bytes on disk at each report must be within 5% of the whole file of that percentage.
        // For example, at 50% of 1,000,000 bytes, 500,000 ± 50,000.
        for (const auto &r : progress.reports)
            QVERIFY2(qAbs(r.second - bytes * r.first / 100) < bytes / 20,
                     qPrintable(QString("%1 % at %2 of %3 bytes").arg(r.first).arg(r.second).arg(bytes)));

        const QString mp4 = m_dir.path() + "/range.mp4";
        // Conversion needs the flag set; the "flag off" row of conversion expects 0 instead of a
        // job.
        P_Client_IsConvertToMp4(1);
        const int job = P_Client_H264ToMp4(QFile::encodeName(progress.path).constData(), QFile::encodeName(mp4).constData());
        QVERIFY(job >= 1);
        // With the schedule off, the conversion has already finished when the call returns, so its
        // progress reads 100 at once.
        QCOMPARE(P_Client_H264ToMp4Progress(job), 100);
        const VideoProbe muxed = probeVideo(mp4);
        QVERIFY(muxed.format.contains("mp4"));
        QCOMPARE(muxed.streams, 1);
        QCOMPARE(muxed.codec, QString("h264"));
        QCOMPARE(muxed.packets, h264.packets);
        QCOMPARE(muxed.decodedFrames, h264.packets);
        // The MP4 keeps every packet of the H.264 file, and its container duration is 120 seconds
        // to within 10 ms.
        QVERIFY2(qAbs(muxed.containerSeconds - 120.0) < 0.01, qPrintable(QString::number(muxed.containerSeconds)));
    }

    void stoppedDownloadWritesNoMore()
    {
        // Stopped while its next step is being encoded.
        Progress progress;
        progress.path = m_dir.path() + "/stopped.h264";
        const QDateTime begin(QDate(2026, 5, 4), QTime(1, 0));
        const int handle = startDownload("D1001C01", begin, begin.addSecs(600), &progress);
        QVERIFY(handle >= 1);
        // Waits up to a minute for 10% of the 600-second range, so the stop comes part way
        // through.
        QTRY_VERIFY_WITH_TIMEOUT(progress.last() >= 10, 60000);
        QCOMPARE(P_Client_StopDownload(handle, 0), 0);
        const qint64 size = QFileInfo(progress.path).size();
        const int reports = progress.reports.size();
        // Half a second gives any write or report after the stop time to show up in the
        // comparisons below.
        QTest::qWait(500);
        QCOMPARE(QFileInfo(progress.path).size(), size);
        QCOMPARE(progress.reports.size(), reports);
        QVERIFY(progress.last() < 100);
        // What was written until the stop plays.
        const VideoProbe probe = probeVideo(progress.path);
        QCOMPARE(probe.codec, QString("h264"));
        // At least 10% of 600 s is 60 s. At 10 frames a second, as the one-second ranges in
        // framesShowTheChannelAndTheRangeTime decode, that is 600 packets.
        QVERIFY(probe.packets >= 600);
        QCOMPARE(probe.decodedFrames, probe.packets);
    }

    void framesShowTheChannelAndTheRangeTime()
    {
        // The same range twice, and a range ten minutes on: only the time differs.
        const QDateTime begin(QDate(2026, 5, 4), QTime(8, 0));
        QList<QImage> first;
        for (const QDateTime &at : {begin, begin, begin.addSecs(600)}) {
            Progress progress;
            // The files are named frame0, frame1 and frame2 by how many frames are already
            // collected.
            progress.path = m_dir.path() + QString("/frame%1.h264").arg(first.size());
            QVERIFY(download("D1001C01", at, at.addSecs(1), &progress));
            const VideoProbe probe = probeVideo(progress.path);
            // A one-second range decodes to 10 frames.
            QCOMPARE(probe.decodedFrames, 10);
            first << probe.firstFrame;
        }
        // The channel's own picture: its background colour beside the moving bar.
        const QColor expected = CorsettControl::testPictureColor("D1001C01");
        const QColor seen = first[0].pixelColor(first[0].width() - 3, 30);
        // Each colour channel must be within 12 of the channel's test-picture colour, sampled 3
        // pixels in from the right edge on row 30.
        QVERIFY2(qAbs(seen.red() - expected.red()) < 12 && qAbs(seen.green() - expected.green()) < 12
                     && qAbs(seen.blue() - expected.blue()) < 12,
                 qPrintable(seen.name() + " for " + expected.name()));
        // Counts the pixels whose grey levels differ by more than 40, with the loop including the
        // area's bottom and right edges.
        auto differs = [](const QImage &a, const QImage &b, const QRect &area) {
            int count = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    count += qAbs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 40;
            return count;
        };
        const QRect title(20, 20, 300, 30), time(20, 85, 300, 24);
        // The same range downloaded twice gives an identical first frame; ten minutes on, only the
        // time strip changes, in more than 20 pixels.
        QCOMPARE(differs(first[0], first[1], first[0].rect().adjusted(0, 0, -1, -1)), 0);
        QCOMPARE(differs(first[0], first[2], title), 0);
        QVERIFY(differs(first[0], first[2], time) > 20);
    }

    // With the demo schedule running the call starts the conversion and returns: it runs on a
    // thread of its own, and its progress is polled up to its end.
    void conversion_data()
    {
        QTest::addColumn<bool>("flag");
        // A source name is created under a fresh temporary directory. An empty name becomes
        // none.h264, which is never written, so it stands for a missing source.
        QTest::addColumn<QString>("source");  // "" for none; "junk" for bytes that are no video
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("result");      // 1: a job
        QTest::addColumn<bool>("demo");       // the demo schedule runs
        QTest::newRow("converts") << true << "a.h264" << "a.mp4" << 1 << false;
        QTest::newRow("demo: under way, then converted") << true << "a.h264" << "a.mp4" << 1 << true;
        QTest::newRow("demo: not H.264, told by the progress") << true << "junk" << "junk.mp4" << 1 << true;
        QTest::newRow("demo: onto itself") << true << "a.dav" << "a.dav" << int(P_CLIENT_ERR_BAD_ARGUMENT) << true;
        QTest::newRow("GB18030 names") << true << QString::fromUtf8("公交_前方.h264")
                                       << QString::fromUtf8("公交_前方.mp4") << 1 << false;
        QTest::newRow("flag off") << false << "a.h264" << "a.mp4" << 0 << false;
        QTest::newRow("onto itself") << true << "a.dav" << "a.dav" << int(P_CLIENT_ERR_BAD_ARGUMENT) << false;
        QTest::newRow("missing source") << true << "" << "b.mp4" << int(P_CLIENT_ERR_NOT_FOUND) << false;
        QTest::newRow("not H.264") << true << "junk" << "junk.mp4" << int(P_CLIENT_ERR_FAILED) << false;
    }

    void conversion()
    {
        QFETCH(bool, flag);
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(int, result);
        QFETCH(bool, demo);
        QTemporaryDir dir;
        // Each row gets its own directory, so targets from earlier rows can't make the "target
        // stays absent" check fail.
        QString src = dir.path() + "/" + (source.isEmpty() ? QString("none.h264") : source);
        if (source == "junk") {
            QFile f(src);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // A text header followed by 3000 identical bytes: a file with no video in it.
            f.write(QByteArray("CORSETT-H264\n") + QByteArray(3000, '\x5a'));
        } else if (!source.isEmpty()) {
            Progress progress;
            progress.path = src;
            const QDateTime begin(QDate(2026, 5, 4), QTime(2, 0));
            // Three seconds of D1001C01, which is why a converted file must hold 30 frames.
            QVERIFY(download("D1001C01", begin, begin.addSecs(3), &progress));
        }
        const qint64 sourceSize = QFileInfo(src).size();
        const QString dst = dir.path() + "/" + target;
        P_Client_IsConvertToMp4(flag ? 1 : 0);
        // The schedule is switched on only after the source is downloaded, so the download itself
        // ran with the schedule off.
        CorsettControl::setScheduleEnabled(demo);
        const int job = P_Client_H264ToMp4(QFile::encodeName(src).constData(), QFile::encodeName(dst).constData());
        // Any handle of 1 or more counts as 1, so the table's 1 stands for any job.
        QCOMPARE(job >= 1 ? 1 : job, result);
        if (demo && result == 1) {
            // In the demo, the first reading must be under way (0 to 99), then rise within 10 s,
            // then end at 100 or at a negative error within 20 s.
            const int first = P_Client_H264ToMp4Progress(job);
            QVERIFY2(first >= 0 && first < 100, QByteArray::number(first));
            QTRY_VERIFY_WITH_TIMEOUT(P_Client_H264ToMp4Progress(job) > first, 10000);
            const auto ended = [job] {
                const int progress = P_Client_H264ToMp4Progress(job);
                return progress == 100 || progress < 0;
            };
            QTRY_VERIFY_WITH_TIMEOUT(ended(), 20000);
            if (source == "junk") {
                QCOMPARE(P_Client_H264ToMp4Progress(job), int(P_CLIENT_ERR_FAILED));
                // The junk conversion is accepted at first and fails only in its progress.
                // Rewriting result sends it down the error checks below.
                result = P_CLIENT_ERR_FAILED;
            }
        }
        QCOMPARE(QFileInfo(src).size(), sourceSize); // the source stays as it was
        // On any error the target must not exist, except when it is the source itself, which must
        // stay.
        if (result != 1) {
            if (dst != src)
                QVERIFY(!QFileInfo::exists(dst));
            return;
        }
        QCOMPARE(P_Client_H264ToMp4Progress(job), 100);
        const VideoProbe mp4 = probeVideo(dst);
        QVERIFY(mp4.format.contains("mp4"));
        QCOMPARE(mp4.codec, QString("h264"));
        QCOMPARE(mp4.decodedFrames, 30);
        QVERIFY(qAbs(mp4.containerSeconds - 3.0) < 0.01);
    }

    // A download that fails part way takes back what it wrote: no cut-short file stays.
    void failedDownloadLeavesNoFile()
    {
        // Uses a pace of (50, 10) in place of init's (1, 10).
        CorsettControl::setDownloadPace(50, 10);
        const QDateTime begin(QDate(2026, 5, 4), QTime(8, 0));
        Progress progress;
        progress.path = m_dir.path() + "/failed.h264";
        const int handle = startDownload("D1002C03", begin, begin.addSecs(60), &progress);
        QVERIFY(handle >= 1);
        // Waits for the first bytes on disk, so the failure comes after something has been
        // written.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(progress.path).size() > 0, 30000);
        CorsettControl::failDownload(handle);
        // The failure reaches the callback as -1, and the partial file must then be gone.
        QTRY_COMPARE_WITH_TIMEOUT(progress.last(), -1, 30000);
        QVERIFY(!QFileInfo::exists(progress.path));
    }

    void recordingOfALiveWindowPlays_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("dav") << "live.dav";
        QTest::newRow("h264") << "live.h264";
    }

    void recordingOfALiveWindowPlays()
    {
        QFETCH(QString, file);
        QWidget w;
        w.resize(200, 150);
        // Live play into a real native window. hWnd is also the key that StartRecord and
        // StopRecord take.
        P_Client_RealInfo_V2 info;
        std::memset(&info, 0, sizeof info);
        std::strcpy(info.szChannelId, "D1001C01");
        info.nStream = 1;
        info.hWnd = reinterpret_cast<void *>(w.winId());
        info.nFlag = 1;
        const int handle = P_Client_ConnectRealPlay_V2(&info);
        QVERIFY(handle >= 1);
        auto delivered = [handle] {
            for (const auto &s : CorsettControl::streams())
                if (s.handle == handle)
                    return s.framesDelivered;
            return -1;
        };
        QTRY_VERIFY(delivered() > 0);
        const QString path = m_dir.path() + "/" + file;
        // Counted from before the start: the recording opens with the picture on show.
        const int from = delivered();
        QCOMPARE(P_Client_StartRecord(info.hWnd, QFile::encodeName(path).constData()), 0);
        // Records until at least 15 more frames have been delivered.
        QTRY_VERIFY(delivered() >= from + 15);
        QCOMPARE(P_Client_StopRecord(info.hWnd), 0);
        const int frames = delivered() - from;
        QCOMPARE(P_Client_StopRealPlay(info.hWnd, 0), 0);

        const VideoProbe probe = probeVideo(path);
        QVERIFY(probe.opened);
        QCOMPARE(probe.streams, 1);
        QCOMPARE(probe.codec, QString("h264"));
        QCOMPARE(probe.frameRate, 10.0);
        // The recording holds at least 15 packets and at most the frames delivered while it ran
        // plus one, the picture on show when it started.
        QVERIFY2(probe.packets >= 15 && probe.packets <= frames + 1, qPrintable(QString::number(probe.packets)));
        QCOMPARE(probe.decodedFrames, probe.packets);
        // With the recording and the play already stopped, a second stop names an unknown stream.
        QCOMPARE(P_Client_StopRecord(info.hWnd), P_CLIENT_ERR_UNKNOWN_STREAM);
    }
};

QTEST_MAIN(TestCorsettVideo)

#include "tst_corsettvideo.moc"
