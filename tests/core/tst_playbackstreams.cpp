// The streams of a playback window against the demo server: what arrives late about a stream
// the window no longer plays, stops the SDK refuses, and a stream whose device goes offline.
#include <QtTest>
#include <QApplication>
#include <QFileInfo>
#include <QThread>

#include "cclient.h"
#include "cglobalregistry.h"
#include "fancymessagebox.h"
#include "corsett_control.h"
#include "cplaywndinfo.h"
#include "helper_common.h"
#include "helper_loggedclient.h"
#include "helper_signalrecorder.h"
#include "modalseam.h"
#include "sdkstreams.h"

namespace {

using Range = QPair<QDateTime, QDateTime>;
using clienttest::playbackStreams;
using clienttest::playbackStreamsIn;

const QString kFront = QStringLiteral("D1001C01");
const QString kDoor = QStringLiteral("D1001C02");

QList<CorsettControl::Call> playbackOpens()
{
    return CorsettControl::calls("P_Client_PlaybackByTime_V2");
}

} // namespace

class TestPlaybackStreams : public QObject
{
    Q_OBJECT

    LoggedClientFixture m_fixture;
    SignalRecorder *m_rec = nullptr;
    int m_marks = 0;

    CClient *client() { return CClient::instance(); }
    CGlobalRegistry *registry() { return CGlobalRegistry::instance(); }
    CPlayWndInfo *info(void *hWnd) { return registry()->getPlaybackWndInfo(hWnd); }

    // Every report the SDK sent so far has been handled: a message sent after them comes
    // through their queues after them.
    void settle()
    {
        const QByteArray mark = QByteArray("2099") + QByteArray::number(1000 + ++m_marks);
        CorsettControl::pushMessage(P_CLIENT_MSG_SERVER_VERSION, 0, QByteArray(), 0, mark);
        QTRY_COMPARE(client()->m_serverVersion, QString::fromLatin1(mark));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_fixture.setUp());
        client()->localSettings().RecordPath = m_fixture.dir() + "/Records";
        client()->localSettings().PicPath = m_fixture.dir() + "/Pictures";
    }
    void cleanupTestCase() { m_fixture.tearDown(); }
    void init()
    {
        ModalSeam::clearRequests();
        CorsettControl::clearCalls();
        CorsettControl::setDownloadPace(100, 10);
        m_rec = new SignalRecorder;
        m_rec->watch(client());
    }
    void cleanup()
    {
        client()->closeAllPlayback();
        QTRY_VERIFY(playbackStreams().isEmpty());
        settle();
        for (const QString &channel : {kFront, kDoor, QStringLiteral("D1001C04"), QStringLiteral("D1002C01")})
            QVERIFY2(registry()->handlesOfChannel(channel).isEmpty(), qPrintable(channel));
        delete m_rec;
        client()->m_serverVersion = "20190520";
    }

    // A window goes on to another channel while a report about the stream it played is still on
    // its way (its close, the end of its range, the close of a seek): the report frees the first
    // channel and leaves the window's new playback alone. The SDK takes the stops it is asked
    // for on the way; the reports of the first stream come after the switch.
    void lateReportsOfAnEarlierStream_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("stopped") << "stop";
        QTest::newRow("range ended") << "end";
        QTest::newRow("seek under way") << "seek";
    }
    void lateReportsOfAnEarlierStream()
    {
        QFETCH(QString, before);
        void *w = wnd(0x9400);
        void *other = wnd(0x9401);
        const QList<Range> front{{at(8, 0), at(8, 10)}, {at(8, 20), at(8, 30)}};
        QVERIFY(client()->playbackSegments(w, kFront, before == "end" ? front : front.mid(0, 1), 1, 16, 0));
        const int first = info(w)->m_nPlayHandle;
        QVERIFY(first > 0);
        if (before == "stop") {
            QCOMPARE(client()->stopPlayback(w, false), 0);
        } else if (before == "end") {
            CorsettControl::finishPlayback(first);
            QVERIFY(clienttest::streamGoneUnprocessed(first));
        } else {
            QCOMPARE(client()->seekPlayback(w, at(8, 5)), 0);
            QVERIFY(info(w)->m_bReconnect);
        }

        if (before != "stop")
            CorsettControl::scriptResult("P_Client_StopPlaybackByTime", 0);
        QVERIFY(client()->playbackSegments(w, kDoor, {{at(9, 0), at(9, 10)}, {at(9, 20), at(9, 30)}}, 1, 16, 0));
        const int second = info(w)->m_nPlayHandle;
        QVERIFY(second > 0 && second != first);
        const int opened = playbackOpens().size();
        settle();

        QVERIFY(registry()->handlesOfChannel(kFront).isEmpty());
        QCOMPARE(registry()->handlesOfChannel(kDoor), QList<int>{second});
        QCOMPARE(info(w)->m_nPlayHandle, second);
        QCOMPARE(info(w)->m_strChannelId, kDoor);
        QCOMPARE(info(w)->pbs.count(), 2);
        QCOMPARE(playbackOpens().size(), opened);
        QCOMPARE(playbackStreamsIn(quintptr(w)).size(), 1);
        // The first channel plays again, in another window, and the window keeps its own.
        QVERIFY(client()->playbackSegments(other, kFront, front.mid(0, 1), 1, 16, 0));
        QVERIFY(info(other)->m_nPlayHandle > 0);
        QCOMPARE(info(w)->m_nPlayHandle, second);
        QCOMPARE(playbackStreamsIn(quintptr(w)).size(), 1);
        QVERIFY(modalTexts().isEmpty());
    }

    // A picture still being fetched when its window goes on to a video: the fetch ends and the
    // window is not taken for a picture.
    void pictureFetchOfAnEarlierRequest()
    {
        void *w = wnd(0x9402);
        CorsettControl::setDownloadPace(200, 40);
        client()->playbackSegments(w, "D1001C04", {{at(8, 0), at(8, 0)}}, 1, 19, 0);
        client()->processDownloadQueue();
        QVERIFY(client()->isDownloading());
        QVERIFY(client()->playbackSegments(w, kDoor, {{at(9, 0), at(9, 10)}}, 1, 16, 0));
        const int handle = info(w)->m_nPlayHandle;
        QVERIFY(handle > 0);
        QTRY_VERIFY_WITH_TIMEOUT(CorsettControl::downloads().isEmpty(), 30000);
        settle();
        QCOMPARE(m_rec->count("playPicture"), 0);
        QCOMPARE(info(w)->pbs._mode, 2);
        QVERIFY(registry()->handlesOfChannel("D1001C04").isEmpty());
        // Close stops the video.
        CorsettControl::clearCalls();
        client()->closePlayback(w, false);
        QCOMPARE(CorsettControl::calls("P_Client_StopPlaybackByTime").size(), 1);
        QCOMPARE(CorsettControl::calls("P_Client_StopPlaybackByTime").first().args.first(), QString::number(handle));
    }

    // A stop the SDK refuses: the operator is told, the playback runs on as the records say, and
    // nothing new opens beside it, in another window or in the same one.
    void refusedStopOpensNothingBeside_data()
    {
        QTest::addColumn<bool>("sameWindow");
        QTest::addColumn<bool>("byTime");
        QTest::newRow("the channel in another window, files") << false << false;
        QTest::newRow("the channel in another window, by time") << false << true;
        QTest::newRow("the window's own stream") << true << false;
    }
    void refusedStopOpensNothingBeside()
    {
        QFETCH(bool, sameWindow);
        QFETCH(bool, byTime);
        void *first = wnd(0x9403);
        void *second = sameWindow ? first : wnd(0x9404);
        const QString channel = sameWindow ? kDoor : kFront;
        QVERIFY(client()->playbackSegments(first, kFront, {{at(8, 0), at(8, 30)}}, 1, 16, 0));
        const int running = info(first)->m_nPlayHandle;
        CorsettControl::clearCalls();
        m_rec->clear();
        CorsettControl::scriptResult("P_Client_StopPlaybackByTime", -1);
        const bool started = byTime ? client()->playbackByTime(second, channel, 2, 1, 0, at(8, 0), at(8, 30))
                                    : client()->playbackSegments(second, channel, {{at(8, 0), at(8, 30)}}, 1, 16, 0);
        QVERIFY(!started);
        QCOMPARE(modalTexts(), QStringList{CClient::refusalText("Tip.Playback not stopped: %1", -1)});
        QVERIFY(playbackOpens().isEmpty());
        QCOMPARE(registry()->handlesOfChannel(kFront), QList<int>{running});
        QCOMPARE(info(first)->m_nPlayHandle, running);
        QCOMPARE(playbackStreams().size(), 1);
        // The playing window keeps its ranges on the time line.
        QCOMPARE(m_rec->count("clearPlayTimes"), 0);
        QCOMPARE(m_rec->count("clearTimes"), 0);
        // Close all, the SDK taking the stops now: nothing runs on.
        client()->closeAllPlayback();
        QTRY_VERIFY(playbackStreams().isEmpty());
    }

    // A seek whose stop is refused plays on where it was, and a later stop does not bring it
    // back at the seek's time.
    void seekWhoseStopIsRefused()
    {
        void *w = wnd(0x9405);
        QVERIFY(client()->playbackSegments(w, kFront, {{at(8, 0), at(8, 30)}}, 1, 16, 0));
        CorsettControl::scriptResult("P_Client_StopPlaybackByTime", -1);
        QCOMPARE(client()->seekPlayback(w, at(8, 10)), -1);
        QVERIFY(!info(w)->m_bReconnect);
        QVERIFY(info(w)->m_nPlayHandle > 0);
        const int opened = playbackOpens().size();
        QCOMPARE(client()->stopPlayback(w, false), 0);
        settle();
        QCOMPARE(playbackOpens().size(), opened);
        QVERIFY(playbackStreams().isEmpty());
        QCOMPARE(info(w)->m_nPlayHandle, 0);
    }

    // A seek while the window records: the recording ends with the stream it records and goes
    // on in a new file on the reopened one, so the file grows on and the operator's stop ends
    // a recording that runs.
    void seekWhileRecording()
    {
        void *w = wnd(0x9408);
        QVERIFY(client()->playbackSegments(w, kFront, {{at(8, 0), at(8, 30)}}, 1, 16, 0));
        QTRY_COMPARE(m_rec->count("playbackPlayed"), 1);
        client()->startPlaybackRecord(w);
        QVERIFY(info(w)->m_bRecording);
        const QString first = info(w)->m_strRecordFile;
        const int handle = info(w)->m_nPlayHandle;
        CorsettControl::clearCalls();
        QCOMPARE(client()->seekPlayback(w, at(8, 10)), 0);
        QTRY_VERIFY(info(w)->m_nPlayHandle > 0 && info(w)->m_nPlayHandle != handle);
        QStringList order;
        for (const CorsettControl::Call &c : CorsettControl::calls())
            if (c.function.contains("Record") || c.function.startsWith("P_Client_StopPlayback"))
                order << c.function + "=" + QString::number(c.result);
        QCOMPARE(order, (QStringList{"P_Client_StopRecord=0", "P_Client_StopPlaybackByTime=0", "P_Client_StartRecord=0"}));
        QVERIFY(info(w)->m_bRecording);
        QVERIFY(info(w)->m_strRecordFile != first);
        QTRY_VERIFY(QFileInfo(info(w)->m_strRecordFile).size() > 0);
        CorsettControl::clearCalls();
        client()->stopPlaybackRecord(w);
        QVERIFY(!info(w)->m_bRecording);
        QCOMPARE(CorsettControl::calls("P_Client_StopRecord").size(), 1);
        QCOMPARE(CorsettControl::calls("P_Client_StopRecord").first().result, 0);
        QVERIFY(modalTexts().isEmpty());
    }

    // A stop the SDK refuses leaves the window playing: its recording goes on, in a new file,
    // and nothing says it ended.
    void refusedStopRecordsOn()
    {
        void *w = wnd(0x940a);
        QVERIFY(client()->playbackSegments(w, kFront, {{at(8, 0), at(8, 30)}}, 1, 16, 0));
        QTRY_COMPARE(m_rec->count("playbackPlayed"), 1);
        client()->startPlaybackRecord(w);
        QVERIFY(info(w)->m_bRecording);
        const QString first = info(w)->m_strRecordFile;
        const int handle = info(w)->m_nPlayHandle;
        FancyMessageBox::instance()->setText(QString());
        CorsettControl::scriptResult("P_Client_StopPlaybackByTime", -1);
        QCOMPARE(client()->stopPlayback(w, false), -1);
        QCOMPARE(info(w)->m_nPlayHandle, handle);
        QVERIFY(info(w)->m_bRecording);
        QVERIFY(info(w)->m_strRecordFile != first);
        QTRY_VERIFY(QFileInfo(info(w)->m_strRecordFile).size() > 0);
        QVERIFY(QFileInfo(first).size() > 0);
        QVERIFY(FancyMessageBox::instance()->text().isEmpty());
        // Taken at last, the stop ends the recording and says so.
        QCOMPARE(client()->stopPlayback(w, false), 0);
        QVERIFY(!info(w)->m_bRecording);
        QVERIFY(!FancyMessageBox::instance()->text().isEmpty());
    }

    // The recording's stop refused at the window's stop: the window plays and records on into
    // the same file, and the stop answers the refusal (its callers tell it); nothing stopped the
    // stream under a recording the window no longer knew of.
    void refusedRecordingStopKeepsThePlayback()
    {
        void *w = wnd(0x940b);
        QVERIFY(client()->playbackSegments(w, kFront, {{at(8, 0), at(8, 30)}}, 1, 16, 0));
        QTRY_COMPARE(m_rec->count("playbackPlayed"), 1);
        client()->startPlaybackRecord(w);
        QVERIFY(info(w)->m_bRecording);
        const QString file = info(w)->m_strRecordFile;
        const int handle = info(w)->m_nPlayHandle;
        CorsettControl::clearCalls();
        CorsettControl::scriptResult("P_Client_StopRecord", P_CLIENT_ERR_LOGIN_DEVICE);
        QCOMPARE(client()->stopPlayback(w, false), P_CLIENT_ERR_LOGIN_DEVICE);
        QVERIFY(CorsettControl::calls("P_Client_StopPlaybackByTime").isEmpty());
        QCOMPARE(info(w)->m_nPlayHandle, handle);
        QCOMPARE(playbackStreams().size(), 1);
        QVERIFY(info(w)->m_bRecording);
        QCOMPARE(info(w)->m_strRecordFile, file);
        QCOMPARE(m_rec->count("clearTimes"), 0);
        // Taken at last: the recording ends with the stream.
        QCOMPARE(client()->stopPlayback(w, false), 0);
        QVERIFY(!info(w)->m_bRecording);
        QCOMPARE(CorsettControl::calls("P_Client_StopPlaybackByTime").size(), 1);
    }

    // A seek while the window stands paused or steps single frames: the reopened stream stands
    // still as well, as the window and its bar say, until the operator plays on.
    void seekWhilePaused_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("state");
        QTest::newRow("paused") << P_CLIENT_PLAY_PAUSE << 2;
        QTest::newRow("single frame") << 6 << 4;
    }
    void seekWhilePaused()
    {
        QFETCH(int, code);
        QFETCH(int, state);
        void *w = wnd(0x9409);
        QVERIFY(client()->playbackSegments(w, kFront, {{at(8, 0), at(8, 30)}}, 1, 16, 0));
        QTRY_COMPARE(m_rec->count("playbackPlayed"), 1);
        QCOMPARE(client()->playbackControl(w, code), 0);
        QCOMPARE(info(w)->m_nState, state);
        const int handle = info(w)->m_nPlayHandle;
        CorsettControl::clearCalls();
        QCOMPARE(client()->seekPlayback(w, at(8, 10)), 0);
        QTRY_VERIFY(info(w)->m_nPlayHandle > 0 && info(w)->m_nPlayHandle != handle);
        QCOMPARE(info(w)->m_nState, state);
        const auto controls = CorsettControl::calls("P_Client_PlaybackControl");
        QCOMPARE(controls.size(), 1);
        QCOMPARE(controls.first().args.last(), QString::number(P_CLIENT_PLAY_PAUSE));
        QCOMPARE(client()->playbackControl(w, P_CLIENT_PLAY_RESUME), 0);
        QCOMPARE(info(w)->m_nState, 1);
        client()->stopPlayback(w, false);
    }

    // A seek whose reopen the SDK refuses: the window ends idle and shows the SDK's reason.
    void seekWhoseReopenIsRefused()
    {
        void *w = wnd(0x9407);
        QVERIFY(client()->playbackSegments(w, kFront, {{at(8, 0), at(8, 30)}}, 1, 16, 0));
        m_rec->clear();
        CorsettControl::scriptResult("P_Client_PlaybackByTime_V2", P_CLIENT_ERR_DEVICE_OFFLINE);
        QCOMPARE(client()->seekPlayback(w, at(8, 10)), 0);
        QTRY_COMPARE(info(w)->m_nPlayHandle, 0);
        settle();
        const auto failed = m_rec->named("playBackFiled");
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().args.value(0).value<void *>(), w);
        QCOMPARE(failed.first().args.value(1).toInt(), P_CLIENT_ERR_DEVICE_OFFLINE);
        QVERIFY(registry()->handlesOfChannel(kFront).isEmpty());
    }

    // The device of a playing window goes offline: the window shows the playback stopped with
    // the reason, its recording ends as at a stop and its sound is off; nothing opens again.
    // A stop the SDK refuses on the way keeps what it would have ended, and what comes after it
    // (the recording, the sound, the stream: a later stop reaches them), and is told once, when
    // the play map is free again.
    void playbackWhoseDeviceGoesOffline_data()
    {
        QTest::addColumn<QString>("refused");
        QTest::newRow("every stop done") << QString();
        QTest::newRow("recording stop refused") << "P_Client_StopRecord";
        QTest::newRow("sound off refused") << "P_Client_CloseSound";
        QTest::newRow("stream stop refused") << "P_Client_StopPlaybackByTime";
    }
    void playbackWhoseDeviceGoesOffline()
    {
        QFETCH(QString, refused);
        void *w = wnd(0x9406);
        QVERIFY(client()->playbackSegments(w, "D1002C01", {{at(8, 0), at(8, 30)}}, 1, 16, 0));
        QTRY_COMPARE(m_rec->count("playbackPlayed"), 1);
        client()->startPlaybackRecord(w);
        QVERIFY(info(w)->m_bRecording);
        QCOMPARE(client()->openPlaybackSound(w), 0);
        QVERIFY(info(w)->m_bSound);
        const int handle = info(w)->m_nPlayHandle;
        m_rec->clear();
        const int opened = playbackOpens().size();
        QStringList told;
        ModalSeam::setAnswerer([&told](const ModalRequest &r) {
            bool free = false;
            QScopedPointer<QThread> probe(QThread::create([&free] {
                free = CClient::instance()->m_playMutex.tryLock();
                if (free)
                    CClient::instance()->m_playMutex.unlock();
            }));
            probe->start();
            probe->wait();
            told << (free ? QString() : QStringLiteral("map taken: ")) + r.text;
            return int(QMessageBox::Ok);
        });
        const auto tidy = qScopeGuard([&] {
            ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
            CorsettControl::setDeviceOnline("D1002", true);
            client()->stopPlaybackRecord(w);
            client()->closePlaybackSound(w);
        });
        if (!refused.isEmpty())
            CorsettControl::scriptResult(refused, -199);

        CorsettControl::setDeviceOnline("D1002", false);
        QTRY_COMPARE(m_rec->count("playBackFiled"), 1);
        settle();
        const auto failed = m_rec->named("playBackFiled");
        QCOMPARE(failed.first().args.value(1).toInt(), P_CLIENT_ERR_DEVICE_OFFLINE);
        const int stage = QStringList{"P_Client_StopRecord", "P_Client_CloseSound", "P_Client_StopPlaybackByTime", ""}
                              .indexOf(refused);
        QCOMPARE(CorsettControl::calls("P_Client_StopRecord").size(), 1);
        QCOMPARE(CorsettControl::calls("P_Client_CloseSound").size(), stage >= 1 ? 1 : 0);
        QCOMPARE(CorsettControl::calls("P_Client_StopPlaybackByTime").size(), stage >= 2 ? 1 : 0);
        QCOMPARE(info(w)->m_bRecording, stage < 1);
        QCOMPARE(info(w)->m_bSound, stage < 2);
        QCOMPARE(registry()->m_playbackSoundWnd, stage < 2 ? w : nullptr);
        if (refused.isEmpty()) {
            QVERIFY(told.isEmpty());
            QCOMPARE(info(w)->m_nPlayHandle, 0);
            QCOMPARE(info(w)->m_nState, 0);
            QCOMPARE(m_rec->count("playBackClosed"), 1);
            QVERIFY(playbackStreams().isEmpty());
            QVERIFY(registry()->handlesOfChannel("D1002C01").isEmpty());
        } else {
            QCOMPARE(told.size(), 1);
            QVERIFY2(!told.first().startsWith("map taken: "), qPrintable(told.first()));
            if (refused == "P_Client_CloseSound")
                QCOMPARE(told.first(), CClient::refusalText("Tip.Playback sound not turned off: %1", -199));
            else if (refused == "P_Client_StopPlaybackByTime")
                QCOMPARE(told.first(), CClient::refusalText("Tip.Playback not stopped: %1", -199));
            // The window keeps its stream, for a later stop.
            QCOMPARE(info(w)->m_nPlayHandle, handle);
            QCOMPARE(m_rec->count("playBackClosed"), 0);
            QCOMPARE(registry()->handlesOfChannel("D1002C01"), QList<int>{handle});
        }

        CorsettControl::setDeviceOnline("D1002", true);
        settle();
        QCOMPARE(playbackOpens().size(), opened);
    }

    // A window's next playback starts unzoomed, so the operator's first drag over it zooms to
    // what was dragged, not into the rectangle of the stream before. A seek's reopen and the
    // next range of the list go on with the same playback: they keep the zoom and give it to
    // the new stream.
    void zoomAcrossANewStream_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("new request after a stop") << "stop";
        QTest::newRow("new request over the zoomed playback") << "over";
        QTest::newRow("by time over the zoomed playback") << "by time";
        QTest::newRow("next range of the list") << "next";
        QTest::newRow("seek") << "seek";
    }
    void zoomAcrossANewStream()
    {
        QFETCH(QString, then);
        void *w = wnd(0x9409);
        const QList<Range> ranges{{at(8, 0), at(8, 30)}, {at(9, 0), at(9, 30)}};
        QVERIFY(client()->playbackSegments(w, kFront, ranges, 1, 16, 0));
        const int first = info(w)->m_nPlayHandle;
        QVERIFY(first > 0);
        info(w)->setLocalRange(true);
        client()->setLocalRange(w, QPoint(80, 60), QPoint(159, 119), 160, 120);
        const QRect zoomed = info(w)->m_rcLocalRange;
        QVERIFY(zoomed.isValid() && zoomed.left() > 0);
        CorsettControl::clearCalls();
        if (then == "stop") {
            QCOMPARE(client()->stopPlayback(w, false), 0);
            settle();
            QVERIFY(client()->playbackSegments(w, kFront, ranges.mid(0, 1), 1, 16, 0));
        } else if (then == "over") {
            QVERIFY(client()->playbackSegments(w, kDoor, ranges.mid(0, 1), 1, 16, 0));
        } else if (then == "by time") {
            QVERIFY(client()->playbackByTime(w, kDoor, 2, 1, 0, at(8, 0), at(8, 30)));
        } else if (then == "next") {
            CorsettControl::finishPlayback(first);
        } else {
            QCOMPARE(client()->seekPlayback(w, at(8, 10)), 0);
        }
        QTRY_VERIFY(info(w)->m_nPlayHandle > 0 && info(w)->m_nPlayHandle != first);
        settle();
        const bool kept = then == "seek" || then == "next";
        QCOMPARE(info(w)->m_bLocalRange, kept);
        QStringList order;
        for (const CorsettControl::Call &c : CorsettControl::calls())
            if (c.function == "P_Client_SetZoomRect" || c.function == "P_Client_PlaybackByTime_V2")
                order << c.function;
        if (kept) {
            QCOMPARE(info(w)->m_rcLocalRange, zoomed);
            // Given to the reopened stream once it is open.
            QCOMPARE(order, (QStringList{"P_Client_PlaybackByTime_V2", "P_Client_SetZoomRect"}));
            const auto zoom = CorsettControl::calls("P_Client_SetZoomRect").first();
            QCOMPARE(zoom.args.mid(1),
                     (QStringList{QString::number(zoomed.left()), QString::number(zoomed.top()),
                                  QString::number(zoomed.right()), QString::number(zoomed.bottom()), "8192", "8192", "1"}));
            QCOMPARE(zoom.result, 0);
        } else {
            QVERIFY(info(w)->m_rcLocalRange.isNull());
            QVERIFY(!order.contains("P_Client_SetZoomRect"));
            info(w)->setLocalRange(true);
        }
        // The operator's next drag, over the top-left quarter of the picture.
        client()->setLocalRange(w, QPoint(0, 0), QPoint(79, 59), 160, 120);
        const QRect dragged = info(w)->m_rcLocalRange;
        if (kept) {
            QCOMPARE(dragged.topLeft(), zoomed.topLeft());
            QVERIFY(zoomed.contains(dragged) && dragged.width() < zoomed.width() * 3 / 4);
        } else {
            QRect whole;
            whole.setCoords(0, 0, 79 * 8192 / 160, 59 * 8192 / 120);
            QCOMPARE(dragged, whole);
        }
    }

    // A failed stream whose stop the SDK refuses: the operator is told, the window keeps the
    // stream the SDK still holds, and a later stop reaches it.
    void failedStreamWhoseStopIsRefused()
    {
        void *w = wnd(0x9408);
        QVERIFY(client()->playbackSegments(w, "D1002C01", {{at(8, 0), at(8, 30)}}, 1, 16, 0));
        const int handle = info(w)->m_nPlayHandle;
        QVERIFY(handle > 0);
        QTRY_COMPARE(m_rec->count("playbackPlayed"), 1);
        m_rec->clear();
        CorsettControl::clearCalls();
        CorsettControl::scriptResult("P_Client_StopPlaybackByTime", -1);

        CorsettControl::setDeviceOnline("D1002", false);
        QTRY_COMPARE(m_rec->count("playBackFiled"), 1);
        settle();
        QCOMPARE(CorsettControl::calls("P_Client_StopPlaybackByTime").size(), 1);
        QCOMPARE(modalTexts(), QStringList{CClient::refusalText("Tip.Playback not stopped: %1", -1)});
        QCOMPARE(info(w)->m_nPlayHandle, handle);
        QCOMPARE(registry()->handlesOfChannel("D1002C01"), QList<int>{handle});
        QCOMPARE(m_rec->count("playBackClosed"), 0);

        CorsettControl::clearCalls();
        QCOMPARE(client()->stopPlayback(w, false), 0);
        const auto stops = CorsettControl::calls("P_Client_StopPlaybackByTime");
        QCOMPARE(stops.size(), 1);
        QCOMPARE(stops.first().args.first(), QString::number(handle));
        settle();
        QCOMPARE(info(w)->m_nPlayHandle, 0);
        QVERIFY(registry()->handlesOfChannel("D1002C01").isEmpty());
        CorsettControl::setDeviceOnline("D1002", true);
        settle();
    }
};

static int runPlaybackStreamsTests(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestPlaybackStreams t;
    return QTest::qExec(&t, argc, argv);
}
CLIENT_TEST_REGISTER(runPlaybackStreamsTests)

#include "tst_playbackstreams.moc"
