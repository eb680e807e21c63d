// What a window keeps across the moves the program makes by itself (a recording piece that
// reaches its length, a seek, the next or last range, a reopen, a switch to the other stream, the
// server link lost and back), in every state the window can meet them: live playing, in its
// reconnect countdown, waiting for its device; playback playing, paused, single frame. The
// operator's recording goes on in a file that grows on disk and the sound plays again; where
// nothing is left to record, the file is closed whole and the operator told.
#include <QtTest>
#include <QApplication>
#include <QScopeGuard>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <vector>

#include "cclient.h"
#include "cclientprivate.h"
#include "cdevicemanager.h"
#include "cerrormessager.h"
#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "cnode.h"
#include "clock.h"
#include "corsett_control.h"
#include "cplaywndinfo.h"
#include "fancymessagebox.h"
#include "filegrowth.h"
#include "helper_common.h"
#include "helper_loggedclient.h"
#include "helper_sdkpush.h"
#include "modalseam.h"

namespace {

CGlobalRegistry *reg() { return CGlobalRegistry::instance(); }

QString ptrText(void *p) { return QStringLiteral("0x") + QString::number(quintptr(p), 16); }

CorsettControl::StreamInfo streamIn(void *hWnd)
{
    for (const CorsettControl::StreamInfo &s : CorsettControl::streams())
        if (s.window == quintptr(hWnd))
            return s;
    return {};
}

// Position in the call log of the last call of the function that names the window, else -1.
int lastCall(const QString &function, void *hWnd)
{
    const QList<CorsettControl::Call> calls = CorsettControl::calls();
    for (int i = calls.size() - 1; i >= 0; --i)
        if (calls.at(i).function == function && calls.at(i).args.contains(ptrText(hWnd)))
            return i;
    return -1;
}

const QString kLiveChannel = QStringLiteral("D1002C03");
const QString kLiveDevice = QStringLiteral("D1002");
const QString kPlaybackChannel = QStringLiteral("D1004C01");
const QString kPlaybackDevice = QStringLiteral("D1004");

} // namespace

class TestWindowMoves : public QObject
{
    Q_OBJECT

    LoggedClientFixture m_fixture;
    platform::ManualClock m_clock{QDateTime(QDate(2026, 5, 4), QTime(10, 20, 30))};
    std::vector<std::unique_ptr<QWidget>> m_windows;
    quintptr m_nextPlaybackWindow = 0x9600;

    CClient *client() { return CClient::instance(); }

    void *newLiveWindow()
    {
        auto w = std::make_unique<QWidget>();
        w->resize(160, 120);
        void *h = reinterpret_cast<void *>(w->winId());
        m_windows.push_back(std::move(w));
        return h;
    }

    void loseAndRegainTheLink()
    {
        QSignalSpy status(client(), &CClient::cmsServerStatus);
        CorsettControl::setServerLink(false);
        QTRY_COMPARE(status.size(), 1);
        CorsettControl::setServerLink(true);
        QTRY_COMPARE(status.size(), 2);
    }

    // The organisation is sent again without the live device, then with it: its channel gets a
    // new node while the window plays, counts down or waits.
    bool sendOrganisationWithoutAndWith()
    {
        QByteArray whole(P_Client_GetOrganizationSize() + 1, '\0');
        if (P_Client_GetOrganization(whole.data(), whole.size()) <= 0)
            return false;
        whole.truncate(int(qstrlen(whole.constData())));
        QByteArray without = whole;
        const int start = without.indexOf("<Device id=\"" + kLiveDevice.toLatin1() + "\"");
        const int end = without.indexOf("</Device>", start) + int(qstrlen("</Device>"));
        if (start <= 0 || end <= start)
            return false;
        without.remove(start, end - start);
        client()->onUpdateOrganization(without.data(), without.size());
        if (reg()->findChannelNode(kLiveChannel))
            return false;
        client()->onUpdateOrganization(whole.data(), whole.size());
        return reg()->findChannelNode(kLiveChannel) != nullptr;
    }

    void liveRow(const QString &state, const QString &move, const QString &refused, int code,
                 const QString &outcome);
    void playbackRow(const QString &state, const QString &move, const QString &refused, int code,
                     const QString &outcome);

private slots:
    void initTestCase()
    {
        QVERIFY(m_fixture.setUp());
        platform::setClock(&m_clock);
        client()->localSettings().RecordPath = m_fixture.dir() + "/Records";
        client()->localSettings().RecordSize = 300;
        client()->clientPrivate()->setRestoreDelay(0);
    }
    void cleanupTestCase()
    {
        platform::setClock(nullptr);
        m_fixture.tearDown();
    }
    void init()
    {
        CorsettControl::clearCalls();
        ModalSeam::clearRequests();
        FancyMessageBox::instance()->setText(QString());
    }
    void cleanup()
    {
        if (!CorsettControl::serverLinkUp()) {
            QSignalSpy status(client(), &CClient::cmsServerStatus);
            CorsettControl::setServerLink(true);
            QTRY_COMPARE(status.size(), 1);
        }
        CorsettControl::setDeviceOnline(kLiveDevice, true);
        for (const auto &w : m_windows)
            client()->onStopLocalRecord(reinterpret_cast<void *>(w->winId()));
        client()->onCloseVideoAll();
        reg()->m_liveSoundWnd = nullptr;
        for (CPlayWndInfo *info : reg()->m_playbackWnds.values())
            if (info->m_bRecording)
                client()->stopPlaybackRecord(info->m_hWnd);
        client()->closeAllPlayback();
        for (const CorsettControl::StreamInfo &s : CorsettControl::streams())
            if (!s.playback)
                P_Client_StopPlayHandle(s.handle, 0);
        QTRY_VERIFY(CorsettControl::streams().isEmpty());
    }

    void recordingAndSoundAcrossMoves_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("move");
        QTest::addColumn<QString>("refused"); // a call the SDK refuses once at the move
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("outcome"); // "goes on", or "ends" where nothing is left to record
        const QString open = QStringLiteral("P_Client_ConnectRealPlay_V2");
        const auto row = [](const QString &state, const QString &move, const QString &refused = QString(),
                            int code = 0, const QString &outcome = QStringLiteral("goes on")) {
            QTest::addRow("%s, %s%s", qPrintable(state), qPrintable(move),
                          refused.isEmpty() ? "" : qPrintable(QStringLiteral(", %1 refused %2").arg(refused).arg(code)))
                << state << move << refused << code << outcome;
        };
        for (const QString state : {"live playing", "live countdown", "live waiting"}) {
            row(state, "piece length");
            row(state, "reopen");
            row(state, "stream switch");
            row(state, "link loss");
        }
        // The window asked for the other stream: refused, it gets back the stream it had.
        row("live playing", "stream switch", open, P_CLIENT_ERR_LOGIN_DEVICE);
        // The device back, its first open refused: the watch tries again until it plays.
        row("live waiting", "reopen", open, P_CLIENT_ERR_LOGIN_DEVICE);
        row("live waiting", "reopen", open, P_CLIENT_ERR_DEVICE_OFFLINE);
        // Still waiting after that refusal, while another window plays the channel, which the
        // operator then shows on its other stream in a third.
        row("live waiting", "stream switch elsewhere", open, P_CLIENT_ERR_LOGIN_DEVICE);
        // The organisation sent again without the device and then with it, while the window
        // plays (its device then goes away and comes back), counts down or waits for its device.
        for (const QString state : {"live playing", "live countdown", "live waiting"})
            row(state, "organisation again");
        // A floating window (an alarm's video) and the map box's camera window meet the same
        // moves (the program switches neither to the other stream by itself).
        for (const QString state : {"floating playing", "floating countdown", "floating waiting", "map box playing",
                                    "map box countdown", "map box waiting"}) {
            row(state, "piece length");
            row(state, "reopen");
            row(state, "link loss");
            row(state, "organisation again");
        }
        // The next file cannot be made at a piece's end or a reopen the program makes: the
        // window and the notice line say so, once (a box would stand once per window).
        row("live playing", "piece length", "P_Client_StartRecord", P_CLIENT_ERR_FAILED, "told");
        row("live countdown", "reopen", "P_Client_StartRecord", P_CLIENT_ERR_FAILED, "told");
        // The sound or the fluency given back at a reopen is refused: told on the notice line,
        // never in a box; the Audio flag shows no sound, the window keeps its level.
        row("live playing", "reopen", "P_Client_OpenSound", P_CLIENT_ERR_LOGIN_DEVICE, "sound told");
        row("live countdown", "reopen", "P_Client_OpenSound", P_CLIENT_ERR_LOGIN_DEVICE, "sound told");
        row("live playing", "reopen", "P_Client_SetFluency", P_CLIENT_ERR_LOGIN_DEVICE, "fluency kept");
        row("live waiting", "reopen", "P_Client_SetFluency", P_CLIENT_ERR_LOGIN_DEVICE, "fluency kept");
        // The zoom given back at a reopen is refused: the window shows the whole picture and
        // says so on the notice line.
        row("live playing", "reopen", "P_Client_SetZoomRect", P_CLIENT_ERR_LOGIN_DEVICE, "zoom told");
        row("live waiting", "reopen", "P_Client_SetZoomRect", P_CLIENT_ERR_LOGIN_DEVICE, "zoom told");
        for (const QString state : {"playback playing", "playback paused", "playback single frame"}) {
            row(state, "piece length");
            row(state, "seek");
            row(state, "seek twice");
            row(state, "next range");
            row(state, "last range", QString(), 0, "ends");
            row(state, "link loss", QString(), 0, "ends");
        }
        // The next file cannot be made: the window and the notice line say so, once.
        row("playback paused", "piece length", "P_Client_StartRecord", P_CLIENT_ERR_FAILED, "told");
        row("playback playing", "seek", "P_Client_StartRecord", P_CLIENT_ERR_FAILED, "told");
        // The ended range's recording refused its stop: that stream is gone all the same, and
        // the window goes on with the next one as it stood.
        row("playback playing", "next range", "P_Client_StopRecord", P_CLIENT_ERR_LOGIN_DEVICE);
        row("playback paused", "next range", "P_Client_StopRecord", P_CLIENT_ERR_LOGIN_DEVICE);
        // The zoom given back to the next stream is refused: the window shows the whole picture
        // and says so on the notice line.
        row("playback playing", "next range", "P_Client_SetZoomRect", P_CLIENT_ERR_LOGIN_DEVICE, "zoom told");
        row("playback paused", "seek", "P_Client_SetZoomRect", P_CLIENT_ERR_LOGIN_DEVICE, "zoom told");

        // Two moves meet, or one is refused half way. The end of the range is reported while a
        // seek waits for its stream's close: the window goes to the time asked, with what it did.
        row("playback playing", "seek meets the range's end");
        row("playback paused", "seek meets the range's end");
        // The range ended in the SDK before the seek's stop reached it: no close will be reported.
        row("playback playing", "seek meets the stream's end");
        // The seek's reopen refused: the playback ends, and the notice line says so with the
        // SDK's reason and that the recording it carried was saved.
        row("playback playing", "seek", "P_Client_PlaybackByTime_V2", P_CLIENT_ERR_LOGIN_DEVICE, "not reopened");
        row("playback paused", "seek", "P_Client_PlaybackByTime_V2", P_CLIENT_ERR_DEVICE_OFFLINE, "not reopened");
        // The same meetings in the other states the window can stand in.
        row("playback single frame", "seek meets the range's end");
        row("playback paused", "seek meets the stream's end");
        row("playback single frame", "seek meets the stream's end");
        // The last range's end reported during the seek's wait: the window goes to the time asked.
        row("playback playing", "seek meets the last range's end");
        for (const QString state : {"playback playing", "playback paused", "playback single frame"}) {
            // The next piece is due while the seek waits: the recording goes on on the new stream.
            row(state, "seek meets the piece length");
            // Two moves one after the other: each carries what the window did.
            row(state, "next range, then seek");
            row(state, "seek, then next range");
            // The link is lost while the seek waits: the playback ends, and with it the
            // recording the seek carried, told as at any other end.
            row(state, "seek meets the link loss", QString(), 0, "ends");
        }
        // The device goes offline while the seek waits: its report of the old stream is dropped,
        // and the reopen, refused, is told with the SDK's reason.
        row("playback playing", "seek meets the device offline", QString(), P_CLIENT_ERR_DEVICE_OFFLINE, "not reopened");
        row("playback paused", "seek meets the device offline", QString(), P_CLIENT_ERR_DEVICE_OFFLINE, "not reopened");
        // The device goes offline: the playback and its recording end, told as at the last range.
        for (const QString state : {"playback playing", "playback paused", "playback single frame"})
            row(state, "device offline", QString(), 0, "ends");
    }

    // A recording piece whose stop the SDK refuses while the window moves on never opens a box
    // (more reports run under a box). At a range's end the ended stream took its piece with it and
    // the recording goes on in the next range; at a seek the window plays and records on where it
    // was, told on the notice line.
    void refusedPieceStopOpensNoBox_data()
    {
        QTest::addColumn<bool>("seek");
        QTest::newRow("next range") << false;
        QTest::newRow("seek") << true;
    }
    void refusedPieceStopOpensNoBox()
    {
        QFETCH(bool, seek);
        void *w = reinterpret_cast<void *>(m_nextPlaybackWindow++);
        CPlayWndInfo *info = reg()->getPlaybackWndInfo(w);
        QVERIFY(client()->playbackSegments(w, kPlaybackChannel, {{at(8, 0), at(8, 30)}, {at(9, 0), at(9, 30)}}, 1,
                                           16, 0));
        QTRY_VERIFY(streamIn(w).framesDelivered > 0);
        const int firstHandle = info->m_nPlayHandle;
        client()->startPlaybackRecord(w);
        QVERIFY(info->m_bRecording);
        QSignalSpy errors(CErrorMessager::instance(), &CErrorMessager::sig_showError);
        CorsettControl::scriptResult("P_Client_StopRecord", P_CLIENT_ERR_LOGIN_DEVICE);

        if (seek) {
            QCOMPARE(client()->seekPlayback(w, at(8, 10)), 0);
            QCOMPARE(info->m_nPlayHandle, firstHandle);
            QCOMPARE(FancyMessageBox::instance()->text(),
                     QStringLiteral("%1: %2").arg(CDeviceManager::getChannelFullName(kPlaybackChannel),
                                                  CClient::refusalText(LANGKEY("Tip.Playback recording not stopped: %1"),
                                                                       P_CLIENT_ERR_LOGIN_DEVICE)));
        } else {
            CorsettControl::finishPlayback(firstHandle);
            QTRY_VERIFY(info->m_nPlayHandle > 0 && info->m_nPlayHandle != firstHandle);
        }
        QCOMPARE(errors.count(), 0);
        QVERIFY(ModalSeam::requests().isEmpty());
        QTRY_VERIFY(info->m_bRecording);
    }

    // The operator stops the recording, turns the sound off or the zoom off after a seek and
    // before its reopen: the reopened stream neither records, plays the sound nor is zoomed.
    void turnedOffBeforeTheSeekReopens_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("recording") << QStringLiteral("recording");
        QTest::newRow("sound") << QStringLiteral("sound");
        QTest::newRow("zoom") << QStringLiteral("zoom");
    }
    void turnedOffBeforeTheSeekReopens()
    {
        QFETCH(QString, what);
        void *w = reinterpret_cast<void *>(m_nextPlaybackWindow++);
        CPlayWndInfo *info = reg()->getPlaybackWndInfo(w);
        QVERIFY(client()->playbackSegments(w, kPlaybackChannel, {{at(8, 0), at(8, 30)}}, 1, 16, 0));
        QTRY_VERIFY(streamIn(w).framesDelivered > 0);
        const int firstHandle = info->m_nPlayHandle;
        QCOMPARE(client()->openPlaybackSound(w), 0);
        client()->startPlaybackRecord(w);
        QVERIFY(info->m_bRecording);
        // Zoomed into a part of the picture, as the window's zoom tool and a drag leave it.
        info->setLocalRange(true);
        client()->setLocalRange(w, QPoint(10, 10), QPoint(60, 40), 100, 100);
        QVERIFY(!info->m_rcLocalRange.isNull());
        m_clock.advance(2000);

        QCOMPARE(client()->seekPlayback(w, at(8, 10)), 0);
        // The close of the sought stream is not reported yet.
        QCOMPARE(info->m_nPlayHandle, firstHandle);
        if (what == "recording") {
            client()->stopPlaybackRecord(w);
        } else if (what == "zoom") {
            // As the window's zoom tool switched off leaves it.
            info->setLocalRange(false);
            client()->setLocalRange(w, QPoint(), QPoint(), 0, 0);
        } else {
            QCOMPARE(client()->closePlaybackSound(w), 0);
            info->m_bSound = false; // as the playback bar's sound switch leaves it
        }
        CorsettControl::clearCalls();
        QTRY_VERIFY(info->m_nPlayHandle > 0 && info->m_nPlayHandle != firstHandle);
        QTRY_VERIFY(streamIn(w).handle == info->m_nPlayHandle);
        if (what == "recording") {
            QVERIFY(!info->m_bRecording);
            QCOMPARE(lastCall("P_Client_StartRecord", w), -1);
            // Still on: the sound plays on the reopened stream.
            QCOMPARE(reg()->m_playbackSoundWnd, w);
        } else if (what == "zoom") {
            // Not told as a refused end, and a later drag zooms into the whole picture.
            QVERIFY(!info->m_bLocalRange);
            QVERIFY(info->m_rcLocalRange.isNull());
            QCOMPARE(lastCall("P_Client_SetZoomRect", w), -1);
            QVERIFY(info->m_bRecording);
        } else {
            QVERIFY(!info->m_bSound);
            QVERIFY(reg()->m_playbackSoundWnd != w);
            QCOMPARE(lastCall("P_Client_OpenSound", w), -1);
            QVERIFY(info->m_bRecording);
        }
    }

    // The organisation comes without the device of a playing window, then with it again: the
    // device's new channel node knows the window, so the tree's Close closes it and the device
    // leaving puts it on the offline watch (not in a reconnect countdown).
    void reappearedChannelKnowsItsWindow_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("tree close") << QStringLiteral("tree close");
        QTest::newRow("device offline") << QStringLiteral("device offline");
    }
    void reappearedChannelKnowsItsWindow()
    {
        QFETCH(QString, then);
        void *h = newLiveWindow();
        client()->onOpenVideo(h, kLiveChannel, 1, 1);
        QTRY_VERIFY(streamIn(h).handle != 0 && streamIn(h).state == 0);
        CPlayWndInfo *info = reg()->getPlayWndInfo(h);
        const int handle = info->m_nPlayHandle;
        QByteArray whole(P_Client_GetOrganizationSize() + 1, '\0');
        QVERIFY(P_Client_GetOrganization(whole.data(), whole.size()) > 0);
        whole.truncate(int(qstrlen(whole.constData())));
        const auto restore = qScopeGuard([this, &whole] { client()->onUpdateOrganization(whole.data(), whole.size()); });
        QByteArray without = whole;
        const int start = without.indexOf("<Device id=\"" + kLiveDevice.toLatin1() + "\"");
        const int end = without.indexOf("</Device>", start) + int(qstrlen("</Device>"));
        QVERIFY(start > 0 && end > start);
        without.remove(start, end - start);
        client()->onUpdateOrganization(without.data(), without.size());
        QVERIFY(!reg()->findChannelNode(kLiveChannel));
        client()->onUpdateOrganization(whole.data(), whole.size());
        CChannel *node = reg()->findChannelNode(kLiveChannel);
        QVERIFY(node);
        // The window played on meanwhile.
        QCOMPARE(info->m_nPlayHandle, handle);
        QCOMPARE(streamIn(h).handle, handle);

        if (then == "tree close") {
            client()->onCloseVideo(node->item(SlotLive)->index());
            QTRY_COMPARE(streamIn(h).handle, 0);
            QCOMPARE(info->m_nPlayHandle, 0);
            QVERIFY(node->playHandles().isEmpty());
        } else {
            CorsettControl::setDeviceOnline(kLiveDevice, false);
            QTRY_VERIFY(info->isOfflineWatching());
            QVERIFY(!info->isReconnecting());
            CorsettControl::setDeviceOnline(kLiveDevice, true);
            QTRY_VERIFY(info->m_nState == 1 && info->m_nPlayHandle > 0 && streamIn(h).handle == info->m_nPlayHandle);
        }
    }

    // An organisation load that finds the live device gone before its report came stops the
    // device's windows one channel after the other. A recording ended on the way with a box (its
    // last pictures not written, its stop refused) is told once the load is over: the server's
    // next organisation, sent while the box stands and without the device, would free the
    // device and the channels the load still walks.
    void loadThatFindsTheDeviceGoneTellsAfterItsWalk_data()
    {
        QTest::addColumn<int>("stopResult");
        QTest::addColumn<QString>("told");
        QTest::newRow("recording cut short") << int(P_CLIENT_ERR_FAILED) << QStringLiteral("Tip.Recording ended, disk full: %s");
        QTest::newRow("recording stop refused") << int(P_CLIENT_ERR_LOGIN_DEVICE) << QStringLiteral("Tip.Video not stopped");
    }
    void loadThatFindsTheDeviceGoneTellsAfterItsWalk()
    {
        QFETCH(int, stopResult);
        QFETCH(QString, told);
        // The recording window shows the device's third camera; a later one of the same
        // device plays beside it.
        const QString later = kLiveDevice + QStringLiteral("C04");
        QVERIFY(reg()->findChannelNode(later));
        void *recorded = newLiveWindow();
        void *beside = newLiveWindow();
        client()->onOpenVideo(recorded, kLiveChannel, 1, 1);
        client()->onOpenVideo(beside, later, 1, 1);
        QTRY_VERIFY(streamIn(recorded).handle != 0 && streamIn(recorded).state == 0);
        QTRY_VERIFY(streamIn(beside).handle != 0 && streamIn(beside).state == 0);
        CPlayWndInfo *besideInfo = reg()->getPlayWndInfo(beside);
        client()->onStartLocalRecord(recorded);
        QVERIFY(reg()->getPlayWndInfo(recorded)->m_bRecording);

        QByteArray whole(P_Client_GetOrganizationSize() + 1, '\0');
        QVERIFY(P_Client_GetOrganization(whole.data(), whole.size()) > 0);
        whole.truncate(int(qstrlen(whole.constData())));
        QByteArray without = whole;
        const int start = without.indexOf("<Device id=\"" + kLiveDevice.toLatin1() + "\"");
        const int end = without.indexOf("</Device>", start) + int(qstrlen("</Device>"));
        QVERIFY(start > 0 && end > start);
        without.remove(start, end - start);

        QStringList boxes;
        bool walkDone = false;
        ModalSeam::setAnswerer([&](const ModalRequest &r) {
            boxes << r.text;
            if (boxes.size() == 1) {
                // The load has reached the device's last window by the time the box stands.
                walkDone = besideInfo->isOfflineWatching();
                client()->onUpdateOrganization(without.data(), without.size());
            }
            return int(QMessageBox::Ok);
        });
        const auto restore = qScopeGuard([this, &whole] {
            ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
            CorsettControl::setDeviceOnline(kLiveDevice, true);
            client()->onUpdateOrganization(whole.data(), whole.size());
        });
        CorsettControl::scriptResult("P_Client_StopRecord", stopResult);
        // The device leaves; the organisation sent again is read before its report is handled.
        CorsettControl::setDeviceOnline(kLiveDevice, false);
        client()->onUpdateOrganization(whole.data(), whole.size());

        QTRY_COMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().contains(CInitLanguage::text(told.toLatin1().constData()).section(QStringLiteral("%s"), 0, 0)),
                 qPrintable(boxes.first()));
        QVERIFY(walkDone);
        QTRY_VERIFY(!CDeviceManager::getDevice(kLiveDevice));
        QVERIFY(!reg()->findChannelNode(later));
        QCOMPARE(boxes.size(), 1);
    }

    void recordingAndSoundAcrossMoves()
    {
        QFETCH(QString, state);
        QFETCH(QString, move);
        QFETCH(QString, refused);
        QFETCH(int, code);
        QFETCH(QString, outcome);
        if (!state.startsWith("playback"))
            liveRow(state, move, refused, code, outcome);
        else
            playbackRow(state, move, refused, code, outcome);
    }
};

void TestWindowMoves::liveRow(const QString &row, const QString &move, const QString &refused, int code,
                              const QString &outcome)
{
    // A floating window stands in the same states as a live box's.
    const int type = row.startsWith("floating") ? 3 : row.startsWith("map box") ? 5 : 1;
    const QString state = QStringLiteral("live") + row.mid(row.lastIndexOf(QLatin1Char(' ')));
    void *h = newLiveWindow();
    if (type != 1)
        m_windows.back()->show();
    client()->onOpenVideo(h, kLiveChannel, 1, type);
    QTRY_VERIFY(streamIn(h).handle != 0 && streamIn(h).state == 0);
    CPlayWndInfo *info = type == 3 ? reg()->getPopupWndInfo(h) : reg()->getPlayWndInfo(h);
    const int firstHandle = info->m_nPlayHandle;
    client()->onStartLocalRecord(h);
    client()->onOpenSound(h);
    QVERIFY(info->m_bRecording);
    QCOMPARE(reg()->m_liveSoundWnd, h);
    const QString first = info->m_strRecordFile;
    QTRY_VERIFY(QFileInfo(first).size() > 0);
    m_clock.advance(2000); // a next file gets a name of its own
    // Zoomed into a part of the picture, as the window's zoom tool and a drag leave it (a
    // floating window has no zoom tool).
    const bool zoomed = type != 3;
    QRect zoom;
    if (zoomed) {
        info->setLocalRange(true);
        client()->setLocalRange(h, QPoint(10, 10), QPoint(60, 40), 100, 100);
        zoom = info->m_rcLocalRange;
        QVERIFY(!zoom.isNull());
    }
    // The channel text turned the other way than the settings open it with.
    client()->onOSD(h);
    const bool osd = info->m_bOsd;
    QCOMPARE(osd, !client()->localSettings().DisplayChannelInfo);
    // An alarm's video, opened some seconds ago to stay a while.
    if (type == 3) {
        info->m_nOpenTime = 1000;
        info->m_nStayTime = 600;
    }
    if (outcome == "fluency kept") {
        client()->onPlayMode(h, 5);
        QCOMPARE(info->m_nFluency, 5);
    }
    void *beside = nullptr;
    if (move == "stream switch elsewhere") {
        beside = newLiveWindow();
        client()->onOpenVideo(beside, kLiveChannel, 1, 1);
        QTRY_VERIFY(streamIn(beside).handle != 0);
    }

    if (state == "live countdown") {
        CorsettControl::pushMessage(P_CLIENT_MSG_LIVE_STATE, P_CLIENT_ERR_MTS_DISCONNECT, QByteArray(), firstHandle,
                                    QByteArray());
        QTRY_VERIFY(info->isReconnecting());
    } else if (state == "live waiting") {
        CorsettControl::setDeviceOnline(kLiveDevice, false);
        QTRY_VERIFY(info->isOfflineWatching());
    }
    CorsettControl::clearCalls();
    if (!refused.isEmpty())
        CorsettControl::scriptResult(refused, code);
    QSignalSpy windowTold(client(), &CClient::videoException);

    int stream = 1;
    if (move == "piece length") {
        m_clock.advance(301 * 1000);
        client()->onCheckRecode();
    } else if (move == "reopen") {
        if (state == "live playing")
            CorsettControl::pushMessage(P_CLIENT_MSG_VIDEO_EXCEPTION, 0, QByteArray(), 0, kLiveChannel.toLatin1());
        else if (state == "live countdown")
            m_clock.advance(7000);
        else
            CorsettControl::setDeviceOnline(kLiveDevice, true);
    } else if (move == "organisation again") {
        QVERIFY(sendOrganisationWithoutAndWith());
        if (state == "live playing") {
            // The window played on; its device goes away and comes back.
            QCOMPARE(info->m_nPlayHandle, firstHandle);
            CorsettControl::setDeviceOnline(kLiveDevice, false);
            QTRY_VERIFY(info->isOfflineWatching());
        }
    } else if (move == "stream switch elsewhere") {
        CorsettControl::setDeviceOnline(kLiveDevice, true);
        QTRY_VERIFY(reg()->getPlayWndInfo(beside)->m_nPlayHandle > 0);
        QVERIFY(info->isOfflineWatching());
        client()->onOpenVideo(newLiveWindow(), kLiveChannel, 2, 1);
        stream = 2;
    } else if (move == "stream switch") {
        // The live box's switch at a split change or a maximise.
        client()->onOpenVideo(h, kLiveChannel, 2, type);
        stream = refused.isEmpty() ? 2 : 1;
        if (!refused.isEmpty())
            QVERIFY(!FancyMessageBox::instance()->text().isEmpty());
    } else {
        loseAndRegainTheLink();
    }
    // The window comes back by itself: the end of its countdown, its device's return, the
    // watch's next tries.
    CorsettControl::setDeviceOnline(kLiveDevice, true);
    const bool replaced = !(state == "live playing" && move == "piece length");
    const auto back = [&] {
        return info->m_nState == 1 && info->m_nPlayHandle > 0 && streamIn(h).handle == info->m_nPlayHandle
               && (!replaced || info->m_nPlayHandle != firstHandle);
    };
    for (int i = 0; i < 40 && !back(); ++i) {
        m_clock.advance(1000);
        QTest::qWait(50);
    }
    QTRY_VERIFY(back());
    QCOMPARE(info->m_strChannelId, kLiveChannel);
    QCOMPARE(info->m_nOpenType, type);
    QCOMPARE(info->m_nStream, stream);
    // Its channel text as the operator left it, and an alarm video's stay running on.
    QCOMPARE(info->m_bOsd, osd);
    if (type == 3) {
        QCOMPARE(info->m_nOpenTime, 1000);
        QCOMPARE(info->m_nStayTime, 600);
    }
    QVERIFY(reg()->pendingReconnects().isEmpty());
    if (outcome == "told") {
        QString told = CInitLanguage::text("Tip.Recording stopped, next file not started: %s");
        told.replace("%s", CDeviceManager::getChannelFullName(kLiveChannel));
        QTRY_COMPARE(FancyMessageBox::instance()->text(), told);
        QVERIFY(!info->m_bRecording);
        QVERIFY(std::any_of(windowTold.cbegin(), windowTold.cend(),
                            [h, code](const QList<QVariant> &args) {
                                return args.at(0).value<void *>() == h
                                       && args.at(1).toString().contains(QString::number(code));
                            }));
        // Nothing waits to open a box once the step has run.
        QVERIFY(ModalSeam::requests().isEmpty());
        return;
    }

    // The recording goes on in a new file that takes the pictures; the one before is kept.
    QVERIFY(info->m_bRecording);
    QVERIFY(info->m_strRecordFile != first);
    QVERIFY(clienttest::fileGrows(info->m_strRecordFile));
    QVERIFY(QFileInfo(first).size() > 0);
    if (outcome == "zoom told") {
        // The stream shows the whole picture, and so does the window's zoom tool; the notice
        // line says why, no box.
        QCOMPARE(CorsettControl::calls(refused).size(), 1);
        QTRY_COMPARE(FancyMessageBox::instance()->text(),
                     QStringLiteral("%1: %2").arg(CDeviceManager::getChannelFullName(kLiveChannel),
                                                  CClient::refusalText(LANGKEY("Tip.Zoom not restored: %1"), code)));
        QVERIFY(!info->m_bLocalRange);
        QVERIFY(info->m_rcLocalRange.isNull());
        QVERIFY(ModalSeam::requests().isEmpty());
        return;
    }
    // The picture is zoomed as it was, on the stream the window shows now.
    if (zoomed) {
        QVERIFY(info->m_bLocalRange);
        QCOMPARE(info->m_rcLocalRange, zoom);
        if (replaced)
            QVERIFY(lastCall("P_Client_SetZoomRect", h) > lastCall("P_Client_ConnectRealPlay_V2", h));
    }
    if (outcome == "sound told" || outcome == "fluency kept") {
        const bool sound = outcome == "sound told";
        QCOMPARE(CorsettControl::calls(refused).size(), 1);
        QTRY_COMPARE(FancyMessageBox::instance()->text(),
                     QStringLiteral("%1: %2").arg(CDeviceManager::getChannelFullName(kLiveChannel),
                                                  CClient::refusalText(sound ? LANGKEY("Tip.Sound not restored: %1")
                                                                             : LANGKEY("Tip.Fluency not restored: %1"),
                                                                       code)));
        QVERIFY(ModalSeam::requests().isEmpty());
        if (sound) {
            QCOMPARE(reg()->m_liveSoundWnd, nullptr);
            QVERIFY(!info->m_bSound);
            return;
        }
        // The level stays the window's: the sound plays, and the next reopen gives the level back.
        QCOMPARE(reg()->m_liveSoundWnd, h);
        QCOMPARE(info->purpose().fluency, 5);
        const int refusedOn = info->m_nPlayHandle;
        CorsettControl::clearCalls();
        CorsettControl::pushMessage(P_CLIENT_MSG_VIDEO_EXCEPTION, 0, QByteArray(), 0, kLiveChannel.toLatin1());
        QTRY_VERIFY(info->m_nState == 1 && info->m_nPlayHandle > 0 && info->m_nPlayHandle != refusedOn);
        const QList<CorsettControl::Call> levels = CorsettControl::calls("P_Client_SetFluency");
        QCOMPARE(levels.size(), 1);
        QCOMPARE(levels.first().args.value(1), QStringLiteral("5"));
        QCOMPARE(info->m_nFluency, 5);
        QVERIFY(ModalSeam::requests().isEmpty());
        return;
    }
    // The sound plays: given to the stream the window shows now.
    QCOMPARE(reg()->m_liveSoundWnd, h);
    QVERIFY(info->m_bSound);
    if (replaced)
        QVERIFY(lastCall("P_Client_OpenSound", h) > lastCall("P_Client_ConnectRealPlay_V2", h));
    else
        QCOMPARE(lastCall("P_Client_CloseSound", h), -1);
    QVERIFY(ModalSeam::requests().isEmpty());
}

void TestWindowMoves::playbackRow(const QString &state, const QString &move, const QString &refused, int code,
                                  const QString &outcome)
{
    void *w = reinterpret_cast<void *>(m_nextPlaybackWindow++);
    CPlayWndInfo *info = reg()->getPlaybackWndInfo(w);
    QList<QPair<QDateTime, QDateTime>> ranges{{at(8, 0), at(8, 30)}, {at(9, 0), at(9, 30)}};
    if (move == "last range" || move == "seek meets the last range's end")
        ranges.removeLast();
    QVERIFY(client()->playbackSegments(w, kPlaybackChannel, ranges, 1, 16, 0));
    QTRY_VERIFY(streamIn(w).framesDelivered > 0);
    int firstHandle = info->m_nPlayHandle;
    QCOMPARE(client()->openPlaybackSound(w), 0);
    client()->startPlaybackRecord(w);
    QVERIFY(info->m_bRecording);
    QCOMPARE(reg()->m_playbackSoundWnd, w);
    QString first = info->m_strRecordFile;
    QTRY_VERIFY(QFileInfo(first).size() > 0);
    // The sound turned down, as the playback bar's slider leaves it.
    QCOMPARE(client()->setPlaybackVolume(w, 60), 0);
    info->m_nVolume = 60;
    // Zoomed into a part of the picture, as the window's zoom tool and a drag leave it.
    info->setLocalRange(true);
    client()->setLocalRange(w, QPoint(10, 10), QPoint(60, 40), 100, 100);
    const QRect zoom = info->m_rcLocalRange;
    QVERIFY(!zoom.isNull());
    int standing = 1;
    if (state == "playback paused") {
        QCOMPARE(client()->playbackControl(w, P_CLIENT_PLAY_PAUSE), 0);
        standing = 2;
    } else if (state == "playback single frame") {
        QCOMPARE(client()->playbackControl(w, 6), 0);
        standing = 4;
    }
    QCOMPARE(info->m_nState, standing);
    m_clock.advance(2000);
    CorsettControl::clearCalls();
    if (!refused.isEmpty())
        CorsettControl::scriptResult(refused, code);
    QSignalSpy windowTold(client(), &CClient::playBackFiled);

    QDateTime from = ranges.last().first;
    if (move == "piece length") {
        m_clock.advance(301 * 1000);
        client()->onCheckPlaybackRecord();
    } else if (move == "seek") {
        from = at(8, 10);
        QCOMPARE(client()->seekPlayback(w, from), 0);
    } else if (move == "seek twice") {
        // The second before the close of the first is reported: the window goes to the last.
        QCOMPARE(client()->seekPlayback(w, at(8, 10)), 0);
        from = at(8, 20);
        QCOMPARE(client()->seekPlayback(w, from), 0);
    } else if (move == "next range" || move == "last range") {
        CorsettControl::finishPlayback(firstHandle);
    } else if (move == "seek meets the piece length") {
        from = at(8, 10);
        QCOMPARE(client()->seekPlayback(w, from), 0);
        QCOMPARE(info->m_nPlayHandle, firstHandle);
        m_clock.advance(301 * 1000);
        client()->onCheckPlaybackRecord();
    } else if (move == "next range, then seek") {
        CorsettControl::finishPlayback(firstHandle);
        QTRY_VERIFY(info->m_nPlayHandle > 0 && info->m_nPlayHandle != firstHandle && info->m_bRecording
                    && streamIn(w).handle == info->m_nPlayHandle);
        QTRY_VERIFY(QFileInfo(info->m_strRecordFile).size() > 0);
        m_clock.advance(2000);
        firstHandle = info->m_nPlayHandle;
        first = info->m_strRecordFile;
        from = at(9, 10);
        QCOMPARE(client()->seekPlayback(w, from), 0);
    } else if (move == "seek, then next range") {
        QCOMPARE(client()->seekPlayback(w, at(8, 10)), 0);
        QTRY_VERIFY(info->m_nPlayHandle > 0 && info->m_nPlayHandle != firstHandle && info->m_bRecording
                    && streamIn(w).handle == info->m_nPlayHandle);
        QTRY_VERIFY(QFileInfo(info->m_strRecordFile).size() > 0);
        m_clock.advance(2000);
        firstHandle = info->m_nPlayHandle;
        first = info->m_strRecordFile;
        CorsettControl::finishPlayback(firstHandle);
    } else if (move == "seek meets the link loss") {
        // The link's loss is reported just as the seek stops the stream: it reaches the window
        // while the seek waits for the close.
        QSignalSpy status(client(), &CClient::cmsServerStatus);
        CorsettControl::setServerLink(false);
        from = at(8, 10);
        QCOMPARE(client()->seekPlayback(w, from), 0);
        QTRY_COMPARE(status.size(), 1);
    } else if (move == "seek meets the device offline") {
        CorsettControl::setDeviceOnline(kPlaybackDevice, false);
        from = at(8, 10);
        QCOMPARE(client()->seekPlayback(w, from), 0);
    } else if (move == "seek meets the range's end" || move == "seek meets the last range's end") {
        // The SDK reports the range's end from its own thread just as the seek stops the stream:
        // the report reaches the window while it waits for the close.
        void *user = client()->clientPrivate();
        sdkpush::onThread([=] { CClientPrivate::progressCallBack(firstHandle, 100, user); });
        from = at(8, 10);
        QCOMPARE(client()->seekPlayback(w, from), 0);
    } else if (move == "seek meets the stream's end") {
        // The SDK ends the stream before the seek's stop reaches it; its reports wait for the
        // GUI thread meanwhile.
        CorsettControl::finishPlayback(firstHandle);
        QElapsedTimer waited;
        waited.start();
        while (streamIn(w).handle == firstHandle && waited.elapsed() < 30000)
            QThread::msleep(5);
        QVERIFY(streamIn(w).handle == 0);
        from = at(8, 10);
        QCOMPARE(client()->seekPlayback(w, from), 0);
    } else if (move == "device offline") {
        CorsettControl::setDeviceOnline(kPlaybackDevice, false);
    } else {
        QSignalSpy status(client(), &CClient::cmsServerStatus);
        CorsettControl::setServerLink(false);
        QTRY_COMPARE(status.size(), 1);
    }

    const auto deviceBack = qScopeGuard([] { CorsettControl::setDeviceOnline(kPlaybackDevice, true); });
    if (outcome == "not reopened") {
        // The reopen was asked and refused: the window is idle, its first file closed whole.
        QTRY_COMPARE(CorsettControl::calls("P_Client_PlaybackByTime_V2").size(), 1);
        QTRY_COMPARE(info->m_nPlayHandle, 0);
        QVERIFY(!info->m_bRecording);
        QVERIFY(QFileInfo(first).size() > 0);
        QVERIFY(streamIn(w).handle == 0);
        QTRY_COMPARE(FancyMessageBox::instance()->text(),
                     QStringLiteral("%1: %2").arg(CDeviceManager::getChannelFullName(kPlaybackChannel),
                                                  CClient::refusalText(
                                                      LANGKEY("Tip.Playback and its recording ended at the seek: %1"),
                                                      code)));
        QVERIFY(std::any_of(windowTold.cbegin(), windowTold.cend(), [w, code](const QList<QVariant> &args) {
            return args.at(0).value<void *>() == w && args.at(1).toInt() == code;
        }));
        QVERIFY(reg()->m_playbackSoundWnd != w);
        QVERIFY(ModalSeam::requests().isEmpty());
        return;
    }
    if (outcome == "ends") {
        // Nothing is left to play: the file is closed whole and the operator told.
        QTRY_COMPARE(info->m_nPlayHandle, 0);
        QVERIFY(!info->m_bRecording);
        // Stopped; a stream the SDK ended took its recording with it (-111).
        const int stop = lastCall("P_Client_StopRecord", w);
        QVERIFY(stop >= 0);
        const int stopped = CorsettControl::calls().at(stop).result;
        QVERIFY2(stopped == 0 || stopped == P_CLIENT_ERR_UNKNOWN_STREAM, qPrintable(QString::number(stopped)));
        QVERIFY(QFileInfo(first).size() > 0);
        QString told = CInitLanguage::text("Tip.Recording ended with the playback: %s");
        told.replace("%s", CDeviceManager::getChannelFullName(kPlaybackChannel));
        QCOMPARE(FancyMessageBox::instance()->text(), told);
        QVERIFY(reg()->m_playbackSoundWnd != w);
        return;
    }
    const bool replaced = move != "piece length";
    if (outcome == "told") {
        QString told = CInitLanguage::text("Tip.Recording stopped, next file not started: %s");
        told.replace("%s", CDeviceManager::getChannelFullName(kPlaybackChannel));
        QTRY_COMPARE(FancyMessageBox::instance()->text(), told);
        QVERIFY(!info->m_bRecording);
        QTRY_VERIFY(std::any_of(windowTold.cbegin(), windowTold.cend(), [w, code](const QList<QVariant> &args) {
            return args.at(0).value<void *>() == w && args.at(1).toInt() == code;
        }));
        // The window plays on as it stood; nothing more is tried or told at the next check.
        QTRY_VERIFY(info->m_nPlayHandle > 0 && streamIn(w).handle == info->m_nPlayHandle);
        QCOMPARE(info->m_nState, standing);
        FancyMessageBox::instance()->setText(QString());
        CorsettControl::clearCalls();
        m_clock.advance(301 * 1000);
        client()->onCheckPlaybackRecord();
        QVERIFY(CorsettControl::calls("P_Client_StartRecord").isEmpty());
        QVERIFY(FancyMessageBox::instance()->text().isEmpty());
        QVERIFY(ModalSeam::requests().isEmpty());
        return;
    }
    QTRY_VERIFY(info->m_nPlayHandle > 0 && (!replaced || info->m_nPlayHandle != firstHandle) && info->m_bRecording
                && info->m_strRecordFile != first);
    QTRY_VERIFY(streamIn(w).handle == info->m_nPlayHandle);
    if (replaced) {
        const QList<CorsettControl::Call> opens = CorsettControl::calls("P_Client_PlaybackByTime_V2");
        QVERIFY(!opens.isEmpty());
        QCOMPARE(opens.last().args.value(4), from.toString(Qt::ISODate));
    }
    // Given back as it stood.
    QCOMPARE(info->m_nState, standing);
    QCOMPARE(CorsettControl::playbackPaused(info->m_nPlayHandle), standing != 1);
    if (outcome == "zoom told") {
        // The stream shows the whole picture, and so does the window's zoom tool; the notice
        // line says why, no box.
        QTRY_COMPARE(FancyMessageBox::instance()->text(),
                     QStringLiteral("%1: %2").arg(CDeviceManager::getChannelFullName(kPlaybackChannel),
                                                  CClient::refusalText(LANGKEY("Tip.Zoom not restored: %1"), code)));
        QVERIFY(!info->m_bLocalRange);
        QVERIFY(info->m_rcLocalRange.isNull());
    } else {
        // Zoomed as it was, on the stream the window shows now.
        QVERIFY(info->m_bLocalRange);
        QCOMPARE(info->m_rcLocalRange, zoom);
        if (replaced)
            QVERIFY(lastCall("P_Client_SetZoomRect", w) > lastCall("P_Client_PlaybackByTime_V2", w));
    }
    // The recording goes on in a new file that takes the pictures; the one before is kept.
    QVERIFY(clienttest::fileGrows(info->m_strRecordFile));
    QVERIFY(QFileInfo(first).size() > 0);
    // The sound plays on the stream the window shows now, as loud as it was.
    QCOMPARE(reg()->m_playbackSoundWnd, w);
    QVERIFY(info->m_bSound);
    QCOMPARE(info->m_nVolume, 60);
    if (replaced) {
        QVERIFY(lastCall("P_Client_OpenSound", w) > lastCall("P_Client_PlaybackByTime_V2", w));
        const int volume = lastCall("P_Client_SetVolume", w);
        QVERIFY(volume > lastCall("P_Client_OpenSound", w));
        QCOMPARE(CorsettControl::calls().at(volume).args.value(1), QStringLiteral("60"));
    }
    else
        QCOMPARE(lastCall("P_Client_CloseSound", w), -1);
    QVERIFY(ModalSeam::requests().isEmpty());
}

static int runWindowMovesTests(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestWindowMoves t;
    return QTest::qExec(&t, argc, argv);
}
CLIENT_TEST_REGISTER(runWindowMovesTests)

#include "tst_windowmoves.moc"
