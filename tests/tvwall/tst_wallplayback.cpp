// Recordings played onto the wall: the demo server's playback hands its stream to the cell's data
// callback, the cell pushes it to the decoder stand-in; ranges chain, pause holds data back, and
// the decoder's loss or a new layout stops what plays.
#include "bramlin.h"
#include "cchildframe.h"
#include "cclient.h"
#include "cclientprivate.h"
#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "cmatrixsdkconnect.h"
#include "cmatrixwnd.h"
#include "cnode.h"
#include "cnvddevice.h"
#include "cnvddevicehandle.h"
#include "cplaywndinfo.h"
#include "corsett_control.h"
#include "cscreenframe.h"
#include "cwallplayback.h"
#include "decodercall.h"
#include "fancymessagebox.h"
#include "helper_loggedclient.h"
#include "helper_wallfixture.h"
#include "helper_walltests.h"
#include "modalseam.h"
#include "queuedspy.h"
#include "sdkstreams.h"
#include "wallviewtasks.h"

#include <QFile>
#include <QSemaphore>
#include <cstring>
#include <QPointer>
#include <QScopeGuard>
#include <QtTest>
#include <atomic>

namespace {

const char *playbackWallIp()
{
    static const QByteArray ip = ownAddress(44);
    return ip.constData();
}
const QString kPlaybackWallId = QStringLiteral("W2");
const QString kChannel = QStringLiteral("D1001C01");

QList<CWallPlayback::Range> threeRanges()
{
    // The day before the run began: the same ranges in every call, also past midnight.
    static const QDate day = QDate::currentDate().addDays(-1);
    QList<CWallPlayback::Range> out;
    for (int h = 1; h <= 3; ++h)
        out.append({QDateTime(day, QTime(h, 0)), QDateTime(day, QTime(h, 10))});
    return out;
}

QList<QDateTime> starts()
{
    QList<QDateTime> out;
    for (const auto &c : CorsettControl::calls(QStringLiteral("P_Client_PlaybackByTime_V2")))
        if (c.result >= 0)
            out << QDateTime::fromString(c.args.value(4), Qt::ISODate);
    return out;
}

// Playback streams the SDK hands to a data callback (the wall's; the fixture's wall has one
// window in use) rather than drawing them into a window.
QList<int> wallStreams()
{
    return clienttest::playbackStreamsIn(0);
}

// Times (seconds since 1970) of the stand-in's blocks that reached the decoder, in order.
QList<qint64> pushedTimes(const std::vector<uint8_t> &bytes)
{
    const QByteArray all(reinterpret_cast<const char *>(bytes.data()), int(bytes.size()));
    const QByteArray mark = "CORSETT " + kChannel.toLatin1() + ' ';
    QList<qint64> out;
    for (int at = all.indexOf(mark); at >= 0; at = all.indexOf(mark, at + 1)) {
        int end = at + mark.size();
        while (end < all.size() && all.at(end) >= '0' && all.at(end) <= '9')
            ++end;
        bool ok = false;
        const qint64 seconds = all.mid(at + mark.size(), end - at - mark.size()).toLongLong(&ok);
        if (ok)
            out << seconds;
    }
    return out;
}

} // namespace

class TestWallPlayback : public QObject {
    Q_OBJECT

    LoggedClientFixture m_client;
    WallFixture m_wall;
    QScopedPointer<CWallPlayback> m_playback;
    CChildFrame *m_cell = nullptr;

    // The playback the window holds now. The SDK reports a range's end before it drops the
    // stream, so for a moment it may still list the ended one beside the next.
    int playingHandle() const { return m_playback->wallHandle(m_cell); }

private slots:
    void initTestCase() { QVERIFY(m_client.setUp()); }
    void cleanupTestCase() { m_client.tearDown(); }

    void init()
    {
        QVERIFY(m_wall.setUp(playbackWallIp(), kPlaybackWallId, 1, 1, WallFixture::evenScreens(1, 1, {2})));
        QVERIFY(m_wall.decoder()->startStreamCapture());
        QFile list(CMatrixSdkConnect::listPath());
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("<?xml version=\"1.0\" ?>\n<DeviceList>\n  <Device id=\"other\" ip=\"10.1.1.1\" />\n  <Device id=\""
                   + kPlaybackWallId.toUtf8() + "\" ip=\"" + playbackWallIp() + "\" />\n</DeviceList>\n");
        list.close();
        m_playback.reset(new CWallPlayback(nullptr));
        QVERIFY(m_playback->enterWall());
        QCOMPARE(m_playback->matrixDeviceId(), kPlaybackWallId);
        CScreenFrame *screen = m_playback->view()->screens().first();
        m_cell = screen->cells().at(1);
        screen->onCurrentWndChanged(m_cell);
        QCOMPARE(m_playback->view()->currentWindow(), m_cell);
        CorsettControl::clearCalls();
    }

    void cleanup()
    {
        // The view made without a parent window goes with the playback.
        const QPointer<CMatrixWnd> view = m_playback ? m_playback->view() : nullptr;
        m_playback.reset();
        // A failed case leaves no channel held for the next one.
        for (const int handle : CGlobalRegistry::instance()->handlesOfChannel(kChannel))
            CGlobalRegistry::instance()->removePlaybackMap(handle);
        m_wall.tearDown();
        CMatrixSdkConnect::release();
        QVERIFY(view.isNull());
    }

    void rangesChainOnTheWall()
    {
        const auto ranges = threeRanges();
        m_playback->playCheckedFiles(kChannel, KindChannel, ranges, 0, 0);
        QCOMPARE(m_playback->handles().size(), 1);
        QCOMPARE(m_cell->playState(), 1);
        QCOMPARE(m_cell->recordTimes().size(), 3);
        QVERIFY(!CGlobalRegistry::instance()->handlesOfChannel(kChannel).isEmpty());
        // Blocks reach the decoder's window through the cell, with their times.
        QTRY_VERIFY_WITH_TIMEOUT(m_wall.decoder()->streamBytes().size() >= 40, 120000);
        QTRY_VERIFY(m_cell->playHandle() >= ranges.at(0).first.toSecsSinceEpoch());
        QVERIFY(m_cell->playHandle() <= ranges.at(0).second.toSecsSinceEpoch());

        for (int i = 1; i < 3; ++i) {
            CorsettControl::finishPlayback(playingHandle());
            QTRY_COMPARE(starts().size(), i + 1);
            QCOMPARE(starts().last(), ranges.at(i).first);
            QTRY_COMPARE(m_cell->playState(), 1);
            QCOMPARE(m_cell->recordIndex(), i);
        }
        CorsettControl::finishPlayback(playingHandle());
        QTRY_VERIFY(m_cell->recordTimes().isEmpty());
        QVERIFY(m_playback->handles().isEmpty());
        QCOMPARE(m_cell->playState(), 3);
        QCOMPARE(starts().size(), 3);
        QVERIFY(CGlobalRegistry::instance()->handlesOfChannel(kChannel).isEmpty());
        // The window's record goes with its last playback.
        QVERIFY(!CGlobalRegistry::instance()->m_playbackWnds.contains(m_cell));
    }

    // A checked recording whose end a device told in fields no clock has is not started on the
    // wall: the window plays the others.
    void unreadableRangeIsLeftOut()
    {
        auto ranges = threeRanges();
        ranges[0].second = QDateTime();
        m_playback->playCheckedFiles(kChannel, KindChannel, ranges, 0, 0);
        QCOMPARE(m_playback->handles().size(), 1);
        QCOMPARE(m_cell->recordTimes(), ranges.mid(1));
        QCOMPARE(starts(), QList<QDateTime>{ranges.at(1).first});
    }

    // Pause holds the pushing; the SDK's playback may run on behind it, or reach its range's
    // end, but Play goes on from the last block the decoder got: nothing paused over is skipped,
    // and no later range starts under the pause.
    void pauseHoldsTheDataBack_data()
    {
        QTest::addColumn<bool>("rangeEnds");
        QTest::newRow("paused over") << false;
        QTest::newRow("the range ends while paused") << true;
    }

    void pauseHoldsTheDataBack()
    {
        QFETCH(bool, rangeEnds);
        const auto ranges = threeRanges().mid(0, 2);
        m_playback->playCheckedFiles(kChannel, KindChannel, ranges, 0, 0);
        QTRY_VERIFY_WITH_TIMEOUT(m_wall.decoder()->streamBytes().size() >= 20, 120000);
        const int handle = playingHandle();
        m_playback->onMatrixCommanded(2);
        QCOMPARE(m_cell->playState(), 2);
        // A block may be under way: wait until nothing has come for 300 ms.
        QElapsedTimer quiet, limit;
        quiet.start();
        limit.start();
        size_t seen = m_wall.decoder()->streamBytes().size();
        while (quiet.elapsed() < 300 && limit.elapsed() < 20000) {
            QTest::qWait(50);
            const size_t now = m_wall.decoder()->streamBytes().size();
            if (now != seen) {
                seen = now;
                quiet.restart();
            }
        }
        QVERIFY(!pushedTimes(m_wall.decoder()->streamBytes()).isEmpty());
        const qint64 held = pushedTimes(m_wall.decoder()->streamBytes()).last();
        QCOMPARE(m_cell->playHandle(), held);
        m_wall.decoder()->clearStreamBytes();
        if (rangeEnds) {
            // The end is emitted on the SDK's thread: counted once it is handed to this one.
            int ended = 0;
            QObject counter;
            connect(m_playback.data(), &CWallPlayback::MatrixPlaybackEnd, &counter, [&ended] { ++ended; },
                    Qt::QueuedConnection);
            CorsettControl::finishPlayback(handle);
            QTRY_COMPARE(ended, 1);
            QCoreApplication::processEvents(); // the end report comes in
            QCOMPARE(starts().size(), 1);
            QCOMPARE(m_cell->recordTimes(), ranges);
            QCOMPARE(m_cell->recordIndex(), 0);
        } else {
            // The pause itself: the SDK's playback would go on by as much.
            QTest::qWait(2500);
        }
        QCOMPARE(m_wall.decoder()->streamBytes().size(), size_t(0));
        QCOMPARE(m_cell->playState(), 2);
        QCOMPARE(m_cell->playHandle(), held);
        QVERIFY(m_cell->isBusy());
        m_playback->onMatrixCommanded(0);
        QCOMPARE(m_cell->playState(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!pushedTimes(m_wall.decoder()->streamBytes()).isEmpty(), 120000);
        const qint64 first = pushedTimes(m_wall.decoder()->streamBytes()).first();
        QVERIFY2(first >= held - 1 && first <= held + 1, qPrintable(QStringLiteral("held at %1, went on at %2")
                                                                    .arg(held).arg(first)));
        QCOMPARE(m_cell->recordIndex(), 0);
        m_playback->onMatrixCommanded(1);
        QVERIFY(m_playback->handles().isEmpty());
        QVERIFY(m_cell->recordTimes().isEmpty());
        QVERIFY(!CGlobalRegistry::instance()->m_playbackWnds.contains(m_cell));
        QVERIFY(wallStreams().isEmpty());
    }

    // A window's range ends while it is paused; the SDK gives the ended playback's handle to
    // the next playback, in another window. Each window's stop, range end and Play act on its
    // own playback and its own channel's record.
    void handleGivenAgainAfterAnEndWhilePaused_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("the other window is stopped") << "stop";
        QTest::newRow("the other window's range ends") << "end";
        QTest::newRow("the paused window plays on") << "play";
    }
    void handleGivenAgainAfterAnEndWhilePaused()
    {
        QFETCH(QString, then);
        const QString otherChannel = QStringLiteral("D1001C02");
        CGlobalRegistry *registry = CGlobalRegistry::instance();
        int ended = 0;
        QObject counter;
        connect(m_playback.data(), &CWallPlayback::MatrixPlaybackEnd, &counter, [&ended] { ++ended; },
                Qt::QueuedConnection);
        m_playback->playCheckedFiles(kChannel, KindChannel, threeRanges().mid(0, 2), 0, 0);
        const int handle = playingHandle();
        QVERIFY(handle >= 0);
        m_playback->onMatrixCommanded(2);
        CorsettControl::finishPlayback(handle);
        QTRY_COMPARE(ended, 1);
        QCoreApplication::processEvents(); // the end report comes in
        QTRY_VERIFY(!clienttest::playbackStreams().contains(handle));
        QCOMPARE(m_cell->playState(), 2);
        QCOMPARE(playingHandle(), handle);

        CScreenFrame *screen = m_playback->view()->screens().first();
        CChildFrame *other = screen->cells().at(2);
        screen->onCurrentWndChanged(other);
        CorsettControl::setNextStreamHandle(handle);
        m_playback->playCheckedFiles(otherChannel, KindChannel, threeRanges().mid(1, 2), 0, 0);
        QCOMPARE(m_playback->wallHandle(other), handle);
        QVERIFY(clienttest::playbackStreams().contains(handle));
        QCOMPARE(registry->handlesOfChannel(otherChannel), QList<int>{handle});

        if (then == "stop") {
            m_playback->onCloseMatrixPlay(other);
            QCOMPARE(m_playback->wallHandle(other), -1);
            QTRY_VERIFY(!clienttest::playbackStreams().contains(handle));
            QVERIFY(registry->handlesOfChannel(otherChannel).isEmpty());
        } else if (then == "end") {
            CorsettControl::finishPlayback(handle);
            QTRY_COMPARE(ended, 2);
            QTRY_VERIFY(m_playback->wallHandle(other) >= 0 && m_playback->wallHandle(other) != handle);
            QCOMPARE(other->recordIndex(), 1);
            QCOMPARE(other->playState(), 1);
        }
        // The paused window still holds its place, untouched.
        QCOMPARE(m_cell->playState(), 2);
        QCOMPARE(playingHandle(), handle);
        QCOMPARE(m_cell->recordIndex(), 0);
        const int otherNow = m_playback->wallHandle(other);

        // Play goes on in the paused window with a playback of its own; the other one runs on.
        screen->onCurrentWndChanged(m_cell);
        m_playback->onMatrixCommanded(0);
        QCOMPARE(m_cell->playState(), 1);
        const int resumed = playingHandle();
        QVERIFY(resumed >= 0 && resumed != handle && resumed != otherNow);
        QCOMPARE(registry->handlesOfChannel(kChannel), QList<int>{resumed});
        if (otherNow >= 0) {
            QVERIFY(clienttest::playbackStreams().contains(otherNow));
            QCOMPARE(registry->handlesOfChannel(otherChannel), QList<int>{otherNow});
        }
        m_playback->onCloseAllMatrixPlay();
        QVERIFY(m_playback->handles().isEmpty());
        QTRY_VERIFY(wallStreams().isEmpty());
    }

    // A window's range ends under its pause, and the SDK gives the ended playback's handle to a
    // playback page window, before or after the ended one's close report comes. The page window
    // plays through its ranges on its own record, and the paused wall window keeps its channel
    // until Play.
    void handleGivenToThePageAfterAnEndWhilePaused_data()
    {
        QTest::addColumn<bool>("closeReportFirst");
        QTest::newRow("the wall's close report comes first") << true;
        QTest::newRow("the wall's close report comes after") << false;
    }
    void handleGivenToThePageAfterAnEndWhilePaused()
    {
        QFETCH(bool, closeReportFirst);
        const QString pageChannel = QStringLiteral("D1001C03");
        void *page = reinterpret_cast<void *>(quintptr(0x9300));
        CClient *client = CClient::instance();
        CGlobalRegistry *registry = CGlobalRegistry::instance();
        CPlayWndInfo *pageInfo = registry->getPlaybackWndInfo(page);
        const auto forget = qScopeGuard([client, registry, page, pageInfo] {
            client->stopPlayback(page, false);
            QTRY_VERIFY(registry->playbackHandlesOf(pageInfo).isEmpty());
            registry->m_playbackWnds.remove(page);
            delete pageInfo;
        });
        int ended = 0, closes = 0;
        QObject counter;
        connect(m_playback.data(), &CWallPlayback::MatrixPlaybackEnd, &counter, [&ended] { ++ended; },
                Qt::QueuedConnection);
        // Queued behind the facade's own handling of each close report.
        connect(client->clientPrivate(), &CClientPrivate::playBackClosed, &counter, [&closes](int) { ++closes; },
                Qt::QueuedConnection);
        m_playback->playCheckedFiles(kChannel, KindChannel, threeRanges().mid(0, 2), 0, 0);
        const int handle = playingHandle();
        QVERIFY(handle >= 0);
        m_playback->onMatrixCommanded(2);
        CorsettControl::finishPlayback(handle);
        if (closeReportFirst)
            QTRY_COMPARE(closes, 1);
        else
            QVERIFY(clienttest::streamGoneUnprocessed(handle)); // its reports wait in the queue

        const auto pageRanges = threeRanges().mid(1, 2);
        CorsettControl::setNextStreamHandle(handle);
        QVERIFY(client->playbackSegments(page, pageChannel, pageRanges, 0, 0, 0));
        QCOMPARE(pageInfo->m_nPlayHandle, handle);
        QTRY_COMPARE(closes, 1);
        QTRY_COMPARE(ended, 1);
        QCOMPARE(pageInfo->m_nPlayHandle, handle);
        QCOMPARE(registry->handlesOfChannel(pageChannel), QList<int>{handle});
        QCOMPARE(m_cell->playState(), 2);
        QCOMPARE(playingHandle(), handle);
        QCOMPARE(registry->handlesOfChannel(kChannel), QList<int>{handle});
        // The paused window's channel is refused to another page window as while it played.
        void *secondPage = reinterpret_cast<void *>(quintptr(0x9301));
        ModalSeam::clearRequests();
        CorsettControl::clearCalls();
        QVERIFY(!client->playbackSegments(secondPage, kChannel, threeRanges().mid(0, 1), 0, 0, 0));
        QCOMPARE(ModalSeam::requests().size(), 1);
        QCOMPARE(ModalSeam::requests().first().text, QStringLiteral("Tip.Camera playback or download is under process"));
        QVERIFY(CorsettControl::calls(QStringLiteral("P_Client_PlaybackByTime_V2")).isEmpty());
        delete registry->m_playbackWnds.take(secondPage);

        // The page window's range ends: it goes on with its next one.
        CorsettControl::finishPlayback(handle);
        QTRY_COMPARE(closes, 2);
        const int next = pageInfo->m_nPlayHandle;
        QVERIFY2(next > 0 && next != handle, qPrintable(QString::number(next)));
        QCOMPARE(pageInfo->m_timeBegin, pageRanges.at(1).first);
        QVERIFY(clienttest::playbackStreams().contains(next));
        QCOMPARE(registry->handlesOfChannel(pageChannel), QList<int>{next});
        QCOMPARE(m_cell->playState(), 2);
        QCOMPARE(registry->handlesOfChannel(kChannel), QList<int>{handle});

        // Play goes on in the wall window; the page window plays on.
        m_playback->onMatrixCommanded(0);
        QCOMPARE(m_cell->playState(), 1);
        const int resumed = playingHandle();
        QVERIFY(resumed >= 0 && resumed != handle && resumed != next);
        QCOMPARE(registry->handlesOfChannel(kChannel), QList<int>{resumed});
        QCOMPARE(pageInfo->m_nPlayHandle, next);
        QCOMPARE(registry->handlesOfChannel(pageChannel), QList<int>{next});
    }

    // A wall window lets its playback go (stopped, or its range ended and the next one started),
    // and the SDK gives the handle to a playback page window before the old playback's close
    // report comes: that report takes nothing from the page window, which plays on through its
    // ranges.
    void handleGivenToThePageBeforeTheWallsCloseReport_data()
    {
        QTest::addColumn<bool>("stopped");
        QTest::newRow("the wall window stopped") << true;
        QTest::newRow("the wall window's range ended") << false;
    }
    void handleGivenToThePageBeforeTheWallsCloseReport()
    {
        QFETCH(bool, stopped);
        const QString pageChannel = QStringLiteral("D1001C03");
        void *page = reinterpret_cast<void *>(quintptr(0x9300));
        CClient *client = CClient::instance();
        CGlobalRegistry *registry = CGlobalRegistry::instance();
        CPlayWndInfo *pageInfo = registry->getPlaybackWndInfo(page);
        const auto forget = qScopeGuard([client, registry, page, pageInfo] {
            client->stopPlayback(page, false);
            QTRY_VERIFY(registry->playbackHandlesOf(pageInfo).isEmpty());
            registry->m_playbackWnds.remove(page);
            delete pageInfo;
        });
        int closes = 0;
        QObject counter;
        // Queued behind the facade's own handling of each close report.
        connect(client->clientPrivate(), &CClientPrivate::playBackClosed, &counter, [&closes](int) { ++closes; },
                Qt::QueuedConnection);
        m_playback->playCheckedFiles(kChannel, KindChannel, threeRanges().mid(0, 2), 0, 0);
        const int handle = playingHandle();
        QVERIFY(handle >= 0);
        if (stopped)
            m_playback->onCloseMatrixPlay(m_cell);
        else
            CorsettControl::finishPlayback(handle);
        QVERIFY(clienttest::streamGoneUnprocessed(handle)); // its reports wait in the queue
        const auto pageRanges = threeRanges().mid(1, 2);
        CorsettControl::setNextStreamHandle(handle);
        QVERIFY(client->playbackSegments(page, pageChannel, pageRanges, 0, 0, 0));
        QTRY_COMPARE(closes, 1);
        QCOMPARE(pageInfo->m_nPlayHandle, handle);
        QCOMPARE(registry->handlesOfChannel(pageChannel), QList<int>{handle});
        const int wallNow = playingHandle();
        if (stopped) {
            QCOMPARE(wallNow, -1);
            QVERIFY(registry->handlesOfChannel(kChannel).isEmpty());
        } else {
            QVERIFY(wallNow >= 0 && wallNow != handle);
            QCOMPARE(m_cell->recordIndex(), 1);
            QCOMPARE(m_cell->playState(), 1);
            QCOMPARE(registry->handlesOfChannel(kChannel), QList<int>{wallNow});
        }

        // The page window's range ends: it goes on with its next one; the wall is as it was.
        CorsettControl::finishPlayback(handle);
        QTRY_COMPARE(closes, 2);
        const int next = pageInfo->m_nPlayHandle;
        QVERIFY2(next > 0 && next != handle, qPrintable(QString::number(next)));
        QCOMPARE(pageInfo->m_timeBegin, pageRanges.at(1).first);
        QVERIFY(clienttest::playbackStreams().contains(next));
        QCOMPARE(registry->handlesOfChannel(pageChannel), QList<int>{next});
        QCOMPARE(playingHandle(), wallNow);
        if (wallNow >= 0)
            QCOMPARE(registry->handlesOfChannel(kChannel), QList<int>{wallNow});
    }

    // A window's range ends under its pause: the window still holds its channel until it is
    // stopped or played on, so another window is refused the channel as while it played.
    void pausedWindowKeepsItsChannel()
    {
        CGlobalRegistry *registry = CGlobalRegistry::instance();
        int ended = 0;
        QObject counter;
        connect(m_playback.data(), &CWallPlayback::MatrixPlaybackEnd, &counter, [&ended] { ++ended; },
                Qt::QueuedConnection);
        m_playback->playCheckedFiles(kChannel, KindChannel, threeRanges().mid(0, 2), 0, 0);
        const int handle = playingHandle();
        QVERIFY(handle >= 0);
        m_playback->onMatrixCommanded(2);
        CorsettControl::finishPlayback(handle);
        QTRY_COMPARE(ended, 1);
        QTRY_VERIFY(!clienttest::playbackStreams().contains(handle));
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents(); // the SDK's close report comes in too
        QCOMPARE(m_cell->playState(), 2);

        CScreenFrame *screen = m_playback->view()->screens().first();
        CChildFrame *other = screen->cells().at(2);
        screen->onCurrentWndChanged(other);
        CorsettControl::clearCalls();
        m_playback->playCheckedFiles(kChannel, KindChannel, threeRanges().mid(1, 1), 0, 0);
        QCOMPARE(m_playback->wallHandle(other), -1);
        QVERIFY(CorsettControl::calls(QStringLiteral("P_Client_PlaybackByTime_V2")).isEmpty());
        QCOMPARE(other->displayText(),
                 CInitLanguage::instance()->translate(QStringLiteral("Tip.Camera playback or download is under process")));
        QCOMPARE(registry->handlesOfChannel(kChannel), QList<int>{handle});

        // Play goes on in the paused window, which now holds the channel by its new playback.
        screen->onCurrentWndChanged(m_cell);
        m_playback->onMatrixCommanded(0);
        QCOMPARE(m_cell->playState(), 1);
        const int resumed = playingHandle();
        QVERIFY(resumed >= 0 && resumed != handle);
        QCOMPARE(registry->handlesOfChannel(kChannel), QList<int>{resumed});

        // Stopped while paused after its end, the window lets the channel go.
        m_playback->onMatrixCommanded(2);
        CorsettControl::finishPlayback(resumed);
        QTRY_COMPARE(ended, 2);
        QTRY_VERIFY(!clienttest::playbackStreams().contains(resumed));
        QCOMPARE(registry->handlesOfChannel(kChannel), QList<int>{resumed});
        m_playback->onCloseMatrixPlay(m_cell);
        QCOMPARE(playingHandle(), -1);
        QVERIFY(registry->handlesOfChannel(kChannel).isEmpty());
    }

    void losingTheDecoderStopsEverything()
    {
        CScreenFrame *screen = m_playback->view()->screens().first();
        m_playback->playCheckedFiles(kChannel, KindChannel, threeRanges().mid(0, 1), 0, 0);
        screen->onCurrentWndChanged(screen->cells().at(2));
        m_playback->playCheckedFiles(QStringLiteral("D1001C02"), KindChannel, threeRanges().mid(1, 1), 0, 0);
        QCOMPARE(m_playback->handles().size(), 2);
        FancyMessageBox::instance()->setText(QString());
        m_playback->onMatrixDeviceStateChanged(kPlaybackWallId, 0);
        QVERIFY(m_playback->handles().isEmpty());
        QCOMPARE(CorsettControl::calls(QStringLiteral("P_Client_StopPlaybackByTime")).size(), 2);
        QCOMPARE(m_cell->playState(), 3);
        QCOMPARE(screen->cells().at(2)->playState(), 3);
        // The operator learns why, on the stopped windows and in the notice line; a window that
        // played nothing stays as it was.
        const QString told = CInitLanguage::instance()->translate(QStringLiteral("TvWall.Decoder offline, playback stopped"));
        QCOMPARE(FancyMessageBox::instance()->text(), told);
        QCOMPARE(m_cell->displayText(), told);
        QCOMPARE(screen->cells().at(2)->displayText(), told);
        QCOMPARE(screen->cells().at(0)->displayText(), QString());
        // Reported again with nothing playing: nothing more is said.
        FancyMessageBox::instance()->setText(QString());
        m_playback->onMatrixDeviceStateChanged(kPlaybackWallId, 0);
        QCOMPARE(FancyMessageBox::instance()->text(), QString());
    }

    void stopAllKeepsWhatDidNotStop()
    {
        m_playback->playCheckedFiles(kChannel, KindChannel, threeRanges(), 0, 0);
        CorsettControl::scriptResult(QStringLiteral("P_Client_StopPlaybackByTime"), -1);
        m_playback->onCloseAllMatrixPlay();
        QCOMPARE(m_playback->handles().size(), 1);
        QCOMPARE(m_cell->playState(), 1);
        QCOMPARE(FancyMessageBox::instance()->text(), CClient::refusalText("Tip.Playback not stopped: %1", -1));
        m_playback->onCloseAllMatrixPlay();
        QVERIFY(m_playback->handles().isEmpty());
    }

    // The playback goes while a wall playback's stop is refused at its close and again after
    // it: the SDK's later end report, which names the playback gone, is not delivered to it
    // (its memory is cleared here, as another use would leave it).
    void endReportAfterThePlaybackWent()
    {
        m_playback.reset(); // this case makes its own, in memory it can clear
        alignas(CWallPlayback) unsigned char storage[sizeof(CWallPlayback)];
        auto *playback = new (storage) CWallPlayback(nullptr);
        QVERIFY(playback->enterWall());
        CScreenFrame *screen = playback->view()->screens().first();
        screen->onCurrentWndChanged(screen->cells().at(1));
        playback->playCheckedFiles(kChannel, KindChannel, threeRanges().mid(0, 1), 0, 0);
        QCOMPARE(playback->handles().size(), 1);
        const int handle = playback->handles().first();
        CorsettControl::scriptResult(QStringLiteral("P_Client_StopPlaybackByTime"), -1);
        CorsettControl::scriptResult(QStringLiteral("P_Client_StopPlaybackByTime"), -1);
        playback->~CWallPlayback();
        QCOMPARE(CorsettControl::calls(QStringLiteral("P_Client_StopPlaybackByTime")).size(), 2);
        std::memset(storage, 0, sizeof storage);
        CorsettControl::finishPlayback(handle);
        QTRY_VERIFY(!clienttest::playbackStreams().contains(handle));
        QCoreApplication::processEvents();
    }

    // A window that shows live video, of a camera the organisation lists or not (a department
    // not loaded yet, a camera another operator placed), or that tours, takes no recording:
    // neither the checked files nor a time range.
    void busyWindowsRefuse_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("tour");
        QTest::addColumn<bool>("byTime");
        QTest::newRow("live source") << "D1001" << false << false;
        QTest::newRow("live source, by time") << "D1001" << false << true;
        QTest::newRow("live source the organisation does not list") << "D9999" << false << false;
        QTest::newRow("live source the organisation does not list, by time") << "D9999" << false << true;
        QTest::newRow("touring") << "" << true << false;
    }

    void busyWindowsRefuse()
    {
        QFETCH(QString, source);
        QFETCH(bool, tour);
        QFETCH(bool, byTime);
        m_cell->setChannel(source, 0);
        if (tour) {
            CMatrixSdkConnect::instance()->AddTourNode(kPlaybackWallId, m_cell->windowId(), 1, 1, 10);
            CMatrixSdkConnect::instance()->AddTourNode(kPlaybackWallId, m_cell->windowId(), 2, 1, 10);
        }
        const QList<CWallPlayback::Range> ranges = threeRanges();
        if (byTime)
            m_playback->playByTime(kChannel, KindChannel, ranges.at(0).first, ranges.at(0).second, 1, ranges.mid(0, 1), 0, 0);
        else
            m_playback->playCheckedFiles(kChannel, KindChannel, ranges, 0, 0);
        QVERIFY(m_playback->handles().isEmpty());
        QVERIFY(CorsettControl::calls(QStringLiteral("P_Client_PlaybackByTime_V2")).isEmpty());
        QCOMPARE(m_cell->sourceDeviceId(), source);
        QCOMPARE(FancyMessageBox::instance()->text(),
                 CInitLanguage::instance()->translate(QStringLiteral("this window is playing now, can't playback records")));
    }

    // The channel plays in a window of the local grid: neither the checked files nor a time
    // range of it start on the wall beside that playback, and the wall window says why.
    void busyChannelRefuses_data()
    {
        QTest::addColumn<bool>("byTime");
        QTest::addColumn<QString>("row"); // the checked row: the channel, or its single-channel device
        QTest::addColumn<int>("kind");
        QTest::newRow("checked files") << false << kChannel << int(KindChannel);
        QTest::newRow("by time") << true << kChannel << int(KindChannel);
        QTest::newRow("checked files of a single-channel device") << false << "D1004" << int(KindSingleChannelDevice);
        QTest::newRow("by time of a single-channel device") << true << "D1004" << int(KindSingleChannelDevice);
    }

    void busyChannelRefuses()
    {
        QFETCH(bool, byTime);
        QFETCH(QString, row);
        QFETCH(int, kind);
        const QString channel = kind == KindChannel ? row : row + QStringLiteral("C01");
        const QList<CWallPlayback::Range> ranges = threeRanges();
        void *const local = reinterpret_cast<void *>(quintptr(0x9171));
        QVERIFY(CClient::instance()->playbackSegments(local, channel, ranges.mid(0, 1), 0, 0, 0));
        const QList<int> held = CGlobalRegistry::instance()->handlesOfChannel(channel);
        QCOMPARE(held.size(), 1);
        CorsettControl::clearCalls();
        if (byTime)
            m_playback->playByTime(row, kind, ranges.at(0).first, ranges.at(0).second, 1, ranges.mid(0, 1), 0, 0);
        else
            m_playback->playCheckedFiles(row, kind, ranges, 0, 0);
        QVERIFY(m_playback->handles().isEmpty());
        QVERIFY(CorsettControl::calls(QStringLiteral("P_Client_PlaybackByTime_V2")).isEmpty());
        QCOMPARE(CGlobalRegistry::instance()->handlesOfChannel(channel), held);
        QCOMPARE(m_cell->displayText(),
                 CInitLanguage::instance()->translate(QStringLiteral("Tip.Camera playback or download is under process")));
        CClient::instance()->closePlayback(local, false);
        QTRY_VERIFY(CGlobalRegistry::instance()->handlesOfChannel(channel).isEmpty());
    }

    void positionOnTheTimeLine()
    {
        const auto ranges = threeRanges();
        m_playback->playCheckedFiles(kChannel, KindChannel, ranges, 0, 0);
        const QDateTime inside = ranges.at(1).first.addSecs(120);
        m_playback->onSetMatrixPlayPos(0, inside);
        QCOMPARE(starts().last(), inside);
        QCOMPARE(m_cell->recordIndex(), 1);
        const int calls = starts().size();
        m_playback->onSetMatrixPlayPos(0, ranges.at(0).second.addSecs(60)); // between ranges
        QCOMPARE(starts().size(), calls);
    }

    // A seek moves the window to the time asked and leaves it as the operator had it: playing
    // on, or paused until Play, which goes on from there.
    void seekKeepsWhatTheWindowDid_data()
    {
        QTest::addColumn<bool>("paused");
        QTest::newRow("playing") << false;
        QTest::newRow("paused") << true;
    }
    void seekKeepsWhatTheWindowDid()
    {
        QFETCH(bool, paused);
        const auto ranges = threeRanges();
        m_playback->playCheckedFiles(kChannel, KindChannel, ranges, 0, 0);
        QTRY_VERIFY_WITH_TIMEOUT(m_wall.decoder()->streamBytes().size() >= 20, 120000);
        if (paused)
            m_playback->onMatrixCommanded(2);
        const QDateTime inside = ranges.at(1).first.addSecs(120);
        m_playback->onSetMatrixPlayPos(0, inside);
        QCOMPARE(starts().last(), inside);
        QCOMPARE(m_cell->playState(), paused ? 2 : 1);
        if (paused)
            m_playback->onMatrixCommanded(0);
        QCOMPARE(m_cell->playState(), 1);
        m_wall.decoder()->clearStreamBytes();
        QTRY_VERIFY_WITH_TIMEOUT(m_wall.decoder()->streamBytes().size() >= 20, 120000);
        QTRY_VERIFY(m_cell->playHandle() >= inside.toSecsSinceEpoch());
        QVERIFY(m_cell->playHandle() <= ranges.at(1).second.toSecsSinceEpoch());
    }

    void seekWhoseStopFails_data()
    {
        QTest::addColumn<bool>("alreadyEnded");
        // The stop is refused while the playback runs on: nothing new may start.
        QTest::newRow("stop refused") << false;
        // The range ended just before the seek, its end report still queued: the SDK no longer
        // knows the handle, so the seek releases it and starts the new range.
        QTest::newRow("handle already gone") << true;
    }

    void seekWhoseStopFails()
    {
        QFETCH(bool, alreadyEnded);
        const auto ranges = threeRanges();
        m_playback->playCheckedFiles(kChannel, KindChannel, ranges, 0, 0);
        const int first = m_playback->wallHandle(m_cell);
        QVERIFY(first >= 0);
        if (alreadyEnded) {
            CorsettControl::finishPlayback(first);
            QVERIFY(clienttest::streamGoneUnprocessed(first));
        } else {
            CorsettControl::scriptResult(QStringLiteral("P_Client_StopPlaybackByTime"), -1);
        }
        const QDateTime inside = ranges.at(1).first.addSecs(120);
        m_playback->onSetMatrixPlayPos(0, inside);
        // The queued end report of the first handle comes in now.
        QCoreApplication::processEvents();
        const int bound = m_playback->wallHandle(m_cell);
        QVERIFY(bound >= 0);
        QCOMPARE(m_playback->handles().size(), 1);
        if (alreadyEnded) {
            QVERIFY(bound != first);
            QCOMPARE(starts().size(), 2);
            QCOMPARE(starts().last(), inside);
            QCOMPARE(m_cell->recordIndex(), 1);
            QCOMPARE(wallStreams(), QList<int>{bound});
        } else {
            QCOMPARE(bound, first);
            QCOMPARE(starts().size(), 1);
            QCOMPARE(wallStreams(), QList<int>{first});
            QCOMPARE(FancyMessageBox::instance()->text(), CClient::refusalText("Tip.Playback not moved: %1", -1));
        }
        QCOMPARE(m_cell->playState(), 1);
        QCOMPARE(CGlobalRegistry::instance()->handlesOfChannel(kChannel), QList<int>{bound});

        // Stop ends every stream of the window and frees the channel.
        m_playback->onMatrixCommanded(1);
        QVERIFY(m_playback->handles().isEmpty());
        QVERIFY(wallStreams().isEmpty());
        QVERIFY(CGlobalRegistry::instance()->handlesOfChannel(kChannel).isEmpty());

        // The channel plays again on the wall, and then locally.
        m_playback->playCheckedFiles(kChannel, KindChannel, ranges.mid(0, 1), 0, 0);
        QCOMPARE(m_playback->handles().size(), 1);
        QCOMPARE(wallStreams().size(), 1);
        m_playback->onMatrixCommanded(1);
        QVERIFY(CGlobalRegistry::instance()->handlesOfChannel(kChannel).isEmpty());
        void *const local = reinterpret_cast<void *>(quintptr(0x9170));
        CClient::instance()->playbackSegments(local, kChannel, ranges.mid(0, 1), 0, 0, 0);
        const auto opened = CorsettControl::calls(QStringLiteral("P_Client_PlaybackByTime_V2"));
        QVERIFY(!opened.isEmpty() && opened.last().result > 0);
        QCOMPARE(CGlobalRegistry::instance()->handlesOfChannel(kChannel), QList<int>{opened.last().result});
        CClient::instance()->closePlayback(local, false);
        QTRY_VERIFY(CGlobalRegistry::instance()->handlesOfChannel(kChannel).isEmpty());
    }

    // A start that fails (the first range, the next range after an end, a seek) leaves the window
    // stopped with no ranges: the next Play plays its own ranges, each once.
    void failedStartsLeaveNoRanges_data()
    {
        QTest::addColumn<QString>("start");
        QTest::newRow("first range") << "play";
        QTest::newRow("next range") << "end";
        QTest::newRow("seek") << "seek";
    }

    void failedStartsLeaveNoRanges()
    {
        QFETCH(QString, start);
        const auto ranges = threeRanges();
        const QString openCall = QStringLiteral("P_Client_PlaybackByTime_V2");
        if (start == "play") {
            CorsettControl::scriptResult(openCall, -1);
            m_playback->playCheckedFiles(kChannel, KindChannel, ranges, 0, 0);
        } else if (start == "end") {
            m_playback->playCheckedFiles(kChannel, KindChannel, ranges.mid(0, 2), 0, 0);
            QCOMPARE(m_cell->recordTimes().size(), 2);
            CorsettControl::scriptResult(openCall, -1);
            CorsettControl::finishPlayback(playingHandle());
            QTRY_VERIFY(m_playback->handles().isEmpty());
        } else {
            // By time: the window also holds the search's ranges for its time line.
            m_playback->playCheckedFiles(kChannel, KindChannel, ranges, 0, 0);
            m_playback->onMatrixCommanded(1);
            m_playback->playByTime(kChannel, KindChannel, ranges.at(0).first, ranges.at(2).second, 3, ranges, 0, 0);
            QCOMPARE(m_cell->fileList().size(), 3);
            CorsettControl::scriptResult(openCall, -1);
            m_playback->onSetMatrixPlayPos(0, ranges.at(1).first.addSecs(60));
        }
        QVERIFY(m_playback->handles().isEmpty());
        QVERIFY(m_cell->recordTimes().isEmpty());
        QVERIFY(m_cell->fileList().isEmpty());
        QVERIFY(!m_cell->isBusy());
        QVERIFY(CGlobalRegistry::instance()->handlesOfChannel(kChannel).isEmpty());
        // The operator is told, in the notice line and on the window.
        const QString told = CClient::refusalText("Tip.Wall playback not started: %1", -1);
        QCOMPARE(FancyMessageBox::instance()->text(), told);
        QCOMPARE(m_cell->displayText(), told);

        // The next Play starts at its own first range and holds only its ranges.
        const int opened = starts().size();
        m_playback->playCheckedFiles(kChannel, KindChannel, ranges.mid(2, 1), 0, 0);
        QCOMPARE(starts().size(), opened + 1);
        QCOMPARE(starts().last(), ranges.at(2).first);
        QCOMPARE(m_cell->recordTimes(), ranges.mid(2, 1));
        m_playback->onMatrixCommanded(1);
    }

    // Play gives the window the ranges checked now, and only those, whatever it held before.
    void playReplacesWhatTheWindowHeld()
    {
        const auto ranges = threeRanges();
        m_cell->addRecordTime(ranges.at(0).first, ranges.at(0).second);
        m_cell->setRecordIndex(0);
        m_playback->playCheckedFiles(kChannel, KindChannel, ranges.mid(1, 2), 0, 0);
        QCOMPARE(m_cell->recordTimes(), ranges.mid(1, 2));
        QCOMPARE(starts(), QList<QDateTime>{ranges.at(1).first});
        CorsettControl::finishPlayback(playingHandle());
        QTRY_COMPARE(starts().size(), 2);
        QCOMPARE(starts().last(), ranges.at(2).first);
        m_playback->onMatrixCommanded(1);
    }

    // The channel's device goes offline while the wall plays it: the window stops, says why,
    // and no later range is asked for. A failed stream the SDK will not let go stays with the
    // window, its channel held, until a Stop ends it.
    void sourceDeviceGoesOffline_data()
    {
        QTest::addColumn<bool>("stopRefused");
        QTest::newRow("stream let go") << false;
        QTest::newRow("stop of the failed stream refused") << true;
    }
    void sourceDeviceGoesOffline()
    {
        QFETCH(bool, stopRefused);
        m_playback->playCheckedFiles(kChannel, KindChannel, threeRanges(), 0, 0);
        QCOMPARE(m_playback->handles().size(), 1);
        const int handle = m_playback->wallHandle(m_cell);
        if (stopRefused)
            CorsettControl::scriptResult(QStringLiteral("P_Client_StopPlaybackByTime"), -1);
        CorsettControl::setDeviceOnline(QStringLiteral("D1001"), false);
        const QString told = CClient::refusalText("Tip.Wall playback ended: %1", P_CLIENT_ERR_DEVICE_OFFLINE);
        QTRY_COMPARE(m_cell->displayText(), told);
        QCOMPARE(CorsettControl::calls(QStringLiteral("P_Client_PlaybackByTime_V2")).size(), 1);
        if (stopRefused) {
            QCOMPARE(FancyMessageBox::instance()->text(), CClient::refusalText("Tip.Playback not stopped: %1", -1));
            QCOMPARE(m_playback->handles(), (QMap<CChildFrame *, int>{{m_cell, handle}}));
            QCOMPARE(wallStreams(), QList<int>{handle});
            QCOMPARE(CGlobalRegistry::instance()->handlesOfChannel(kChannel), QList<int>{handle});
            QVERIFY(m_cell->isBusy());
            m_playback->onMatrixCommanded(1);
        } else {
            QCOMPARE(FancyMessageBox::instance()->text(), told);
        }
        QVERIFY(m_playback->handles().isEmpty());
        QCOMPARE(m_cell->playState(), 3);
        QVERIFY(m_cell->recordTimes().isEmpty());
        QVERIFY(CGlobalRegistry::instance()->handlesOfChannel(kChannel).isEmpty());
        // The SDK lets go of the failed stream.
        QVERIFY(wallStreams().isEmpty());
        CorsettControl::setDeviceOnline(QStringLiteral("D1001"), true);
    }

    // The device list names a decoder whose wall cannot be read: no other wall stays on show to
    // take the next playback, and the loss of the device shown stops what plays on its wall.
    void unreadableWallShowsNoOtherWall()
    {
        QFile list(CMatrixSdkConnect::listPath());
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("<?xml version=\"1.0\" ?>\n<DeviceList>\n  <Device id=\"unread\" ip=\"10.1.1.1\" />\n</DeviceList>\n");
        list.close();

        // Playback that will not stop keeps its wall, and the wall its device.
        m_playback->playCheckedFiles(kChannel, KindChannel, threeRanges().mid(0, 1), 0, 0);
        CorsettControl::scriptResult(QStringLiteral("P_Client_StopPlaybackByTime"), -1);
        QVERIFY(m_playback->enterWall());
        QCOMPARE(m_playback->handles().size(), 1);
        QCOMPARE(m_playback->view()->deviceId(), kPlaybackWallId);
        QCOMPARE(m_playback->view()->currentWindow(), m_cell);
        m_playback->onMatrixDeviceStateChanged(kPlaybackWallId, 0);
        QVERIFY(m_playback->handles().isEmpty());

        // Nothing runs any more: the unread wall replaces the old one, and shows no window.
        QVERIFY(m_playback->enterWall());
        QCOMPARE(m_playback->view()->deviceId(), QStringLiteral("unread"));
        QVERIFY(m_playback->view()->screens().isEmpty());
        QVERIFY(!m_playback->view()->currentWindow());
        QVERIFY(!m_playback->view()->notice().isEmpty());
        m_playback->playCheckedFiles(kChannel, KindChannel, threeRanges(), 0, 0);
        QVERIFY(m_playback->handles().isEmpty());
        QCOMPARE(starts().size(), 1);
    }

    // Shown again, the wall is read afresh; a decoder that cannot be read leaves the wall as it
    // was, and says so.
    void reloadOfAWallThatCannotBeRead()
    {
        const QString failed =
            CInitLanguage::instance()->translate(QStringLiteral("Get device config failed, please check device is online"));
        FancyMessageBox::instance()->setText(QString());
        QVERIFY(m_playback->reloadWall());
        QCOMPARE(FancyMessageBox::instance()->text(), QString());
        const int cells = m_playback->view()->screens().first()->cells().size();
        CMatrixSdkConnect::instance()->RemoveDevice(kPlaybackWallId);
        QVERIFY(!m_playback->reloadWall());
        QCOMPARE(FancyMessageBox::instance()->text(), failed);
        QCOMPARE(m_playback->view()->screens().first()->cells().size(), cells);
    }

    // A device list that is not there or cannot be read keeps playback here, and says so.
    void wallWithoutDeviceList_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no file
        QTest::newRow("no file") << QByteArray();
        QTest::newRow("not XML") << QByteArray("<DeviceList><Device id=");
        QTest::newRow("no root element") << QByteArray("<?xml version=\"1.0\" ?>\n");
    }

    void wallWithoutDeviceList()
    {
        QFETCH(QByteArray, content);
        QFile::remove(CMatrixSdkConnect::listPath());
        // The next test's wall writes a list of its own: none is left that cannot be read.
        const auto removeList = qScopeGuard([] { QFile::remove(CMatrixSdkConnect::listPath()); });
        if (!content.isEmpty()) {
            QFile list(CMatrixSdkConnect::listPath());
            QVERIFY(list.open(QIODevice::WriteOnly));
            list.write(content);
        }
        FancyMessageBox::instance()->setText(QString());
        QVERIFY(!m_playback->enterWall());
        QCOMPARE(FancyMessageBox::instance()->text(),
                 CInitLanguage::instance()->translate(QStringLiteral("TvWall.No wall device list")));
        // The wall shown before stays as it was.
        QCOMPARE(m_playback->view()->deviceId(), kPlaybackWallId);
    }

    void byTimeWithoutRecords()
    {
        const auto r = threeRanges().first();
        // A search the server refuses is told with its reason, not as an empty range.
        const QString noRecord = CInitLanguage::instance()->translate(QStringLiteral("Tip.No Record"));
        FancyMessageBox::showMessage(QStringLiteral("before"));
        ModalSeam::clearRequests();
        m_playback->playByTime(kChannel, KindChannel, r.first, r.second, -206, {}, 0, 0);
        QVERIFY(m_playback->handles().isEmpty());
        QCOMPARE(ModalSeam::requests().size(), 1);
        QCOMPARE(ModalSeam::requests().first().text, QStringLiteral("Query record time out"));
        QVERIFY(FancyMessageBox::instance()->text() != noRecord);
        // -1 too is a refusal, not "nothing found".
        ModalSeam::clearRequests();
        m_playback->playByTime(kChannel, KindChannel, r.first, r.second, -1, {}, 0, 0);
        QVERIFY(m_playback->handles().isEmpty());
        QCOMPARE(ModalSeam::requests().size(), 1);
        QCOMPARE(ModalSeam::requests().first().text, QStringLiteral("Tip.UnKnow_Error_6"));
        QVERIFY(FancyMessageBox::instance()->text() != noRecord);
        m_playback->playByTime(kChannel, KindChannel, r.first, r.second, 0, {}, 0, 0);
        QVERIFY(m_playback->handles().isEmpty());
        QCOMPARE(FancyMessageBox::instance()->text(), noRecord);
        m_playback->playByTime(kChannel, KindChannel, r.first, r.second, 1, {r}, 0, 0);
        QCOMPARE(m_playback->handles().size(), 1);
        QCOMPARE(m_cell->fileList().size(), 1);
    }

    // The decoder refuses the window's stream: the window is not shown as playing, the playback
    // started for it does not run on for nothing (or, when it will not stop, is held paused), and
    // the operator is told, on the window too.
    void refusedStreamIsNotPlayed_data()
    {
        QTest::addColumn<QString>("when");
        QTest::addColumn<bool>("stopRefused");
        QTest::newRow("first range") << "play" << false;
        QTest::newRow("next range") << "end" << false;
        QTest::newRow("seek") << "seek" << false;
        QTest::newRow("first range, playback will not stop") << "play" << true;
        QTest::newRow("resume after pause") << "resume" << false;
        // An enlarged window asks for its stream again.
        QTest::newRow("window enlarged") << "enlarge" << false;
    }

    void refusedStreamIsNotPlayed()
    {
        QFETCH(QString, when);
        QFETCH(bool, stopRefused);
        QVERIFY(useShippedEnglish(m_client.dir()));
        const auto ranges = threeRanges();
        // The decoder names a stream endpoint where nothing listens: the library gives up (-1).
        auto refuseNextStream = [this] {
            m_wall.decoder()->scriptFrame(DecoderStandin::reply(7, 1, 0, DecoderStandin::hex("7f 00 00 01 00 01")));
        };
        if (when == "play") {
            refuseNextStream();
            if (stopRefused)
                CorsettControl::scriptResult(QStringLiteral("P_Client_StopPlaybackByTime"), -1);
            m_playback->playCheckedFiles(kChannel, KindChannel, ranges, 0, 0);
        } else if (when == "end") {
            m_playback->playCheckedFiles(kChannel, KindChannel, ranges.mid(0, 2), 0, 0);
            QCOMPARE(m_cell->playState(), 1);
            // A window whose stream ended is asked for it again with the next range.
            CMatrixSdkConnect::instance()->StopStream(kPlaybackWallId, m_cell->windowId());
            refuseNextStream();
            CorsettControl::finishPlayback(playingHandle());
            QTRY_COMPARE(starts().size(), 2);
        } else if (when == "seek") {
            m_playback->playCheckedFiles(kChannel, KindChannel, ranges, 0, 0);
            CMatrixSdkConnect::instance()->StopStream(kPlaybackWallId, m_cell->windowId());
            refuseNextStream();
            m_playback->onSetMatrixPlayPos(0, ranges.at(1).first.addSecs(60));
            QCOMPARE(starts().size(), 2);
        } else if (when == "enlarge") {
            m_playback->playCheckedFiles(kChannel, KindChannel, ranges, 0, 0);
            m_wall.decoder()->scriptFrame(DecoderStandin::reply(7, 2, 0)); // the stream stopped first
            refuseNextStream();
            m_playback->view()->screens().first()->showChild(m_cell, true, false);
        } else {
            m_playback->playCheckedFiles(kChannel, KindChannel, ranges, 0, 0);
            m_playback->onMatrixCommanded(2);
            // An enlarged window asks for its stream again; here the decoder let it go.
            CMatrixSdkConnect::instance()->StopStream(kPlaybackWallId, m_cell->windowId());
            refuseNextStream();
            m_playback->onMatrixCommanded(0);
        }
        const QString told = QStringLiteral("The decoder did not take the recording on window %1 (error -1): it is not "
                                            "played there.")
                                 .arg(m_cell->windowId());
        QTRY_COMPARE(m_cell->displayText(), told);
        QCOMPARE(m_wall.decoder()->scriptLeft(), size_t(0));
        if (when == "resume" || when == "enlarge" || stopRefused) {
            // Held paused: nothing is pushed, and Play asks for the stream again.
            QCOMPARE(m_playback->handles().size(), 1);
            QCOMPARE(wallStreams().size(), 1);
            QCOMPARE(m_cell->playState(), 2);
            QVERIFY(m_cell->isBusy());
            QCOMPARE(FancyMessageBox::instance()->text(),
                     stopRefused ? CClient::refusalText("Tip.Playback not stopped: %1", -1) : told);
            m_wall.decoder()->clearStreamBytes();
            m_playback->onMatrixCommanded(0);
            QCOMPARE(m_cell->playState(), 1);
            QCOMPARE(m_cell->displayText(), tr_("Playbacking"));
            QTRY_VERIFY_WITH_TIMEOUT(m_wall.decoder()->streamBytes().size() >= 20, 120000);
            m_playback->onMatrixCommanded(1);
        } else {
            QCOMPARE(FancyMessageBox::instance()->text(), told);
            QVERIFY(m_playback->handles().isEmpty());
            QVERIFY(wallStreams().isEmpty());
            QVERIFY(m_cell->playState() != 1);
            QVERIFY(!m_cell->isBusy());
            QVERIFY(m_cell->recordTimes().isEmpty());
        }
        QVERIFY(m_playback->handles().isEmpty());
        QVERIFY(wallStreams().isEmpty());
        QVERIFY(CGlobalRegistry::instance()->handlesOfChannel(kChannel).isEmpty());
    }

    // The decoder refuses to stop a window's stream when its playback ends or is stopped: the
    // window is not shown empty but says so, as the notice line does; a playback started there
    // next has the decoder stop the kept stream first and plays.
    void refusedStreamStopIsShown_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("last range ended") << "end";
        QTest::newRow("stopped") << "stop";
    }
    void refusedStreamStopIsShown()
    {
        QFETCH(QString, how);
        QVERIFY(useShippedEnglish(m_client.dir()));
        const auto ranges = threeRanges().mid(0, 1);
        m_playback->playCheckedFiles(kChannel, KindChannel, ranges, 0, 0);
        QVERIFY2(m_cell->playState() == 1, qPrintable(QStringLiteral("state %1, \"%2\", notice \"%3\"")
                                                          .arg(m_cell->playState()).arg(m_cell->displayText())
                                                          .arg(FancyMessageBox::instance()->text())));
        m_wall.decoder()->scriptFrame(DecoderStandin::reply(7, 2, 3));
        if (how == "end")
            CorsettControl::finishPlayback(playingHandle());
        else
            m_playback->onMatrixCommanded(1);
        const QString told = QStringLiteral("The decoder did not stop the recording on window %1 (error -2): it may "
                                            "still show it there.")
                                 .arg(m_cell->windowId());
        QTRY_COMPARE(m_cell->displayText(), told);
        QCOMPARE(FancyMessageBox::instance()->text(), told);
        QCOMPARE(m_cell->playState(), 3);
        QCOMPARE(m_wall.decoder()->scriptLeft(), size_t(0));

        m_wall.decoder()->clearRequests();
        m_wall.decoder()->clearStreamBytes();
        m_playback->playCheckedFiles(kChannel, KindChannel, ranges, 0, 0);
        QCOMPARE(m_cell->playState(), 1);
        QCOMPARE(m_cell->displayText(), tr_("Playbacking"));
        QTRY_VERIFY_WITH_TIMEOUT(m_wall.decoder()->streamBytes().size() >= 20, 120000);
        int stops = 0;
        for (const auto &request : m_wall.decoder()->requests())
            stops += request.size() > 10 && request.at(9) == 7 && request.at(10) == 2;
        QCOMPARE(stops, 1);
        m_playback->onMatrixCommanded(1);
    }

    // A window's stream asked for again (its enlargement) and refused is not the stream of a
    // playback started there after it: that playback plays on.
    void refusedRestreamLeavesALaterPlayback()
    {
        const auto ranges = threeRanges();
        m_playback->playCheckedFiles(kChannel, KindChannel, ranges, 0, 0);
        QCOMPARE(m_cell->playState(), 1);
        m_wall.decoder()->scriptFrame(DecoderStandin::reply(7, 2, 0)); // the stream stopped first
        // The decoder names a stream endpoint where nothing listens: the library gives up (-1).
        m_wall.decoder()->scriptFrame(DecoderStandin::reply(7, 1, 0, DecoderStandin::hex("7f 00 00 01 00 01")));
        m_playback->view()->screens().first()->showChild(m_cell, true, false);
        // Stopped and played again while the enlargement waits its turn: the new stream is asked
        // for after the refused one, and the refusal comes in while it is.
        m_playback->onMatrixCommanded(1);
        QCOMPARE(m_cell->playState(), 3);
        m_wall.decoder()->clearStreamBytes();
        m_playback->playCheckedFiles(kChannel, KindChannel, ranges, 0, 0);
        QCOMPARE(m_wall.decoder()->scriptLeft(), size_t(0));
        QCoreApplication::processEvents();
        QCOMPARE(m_cell->playState(), 1);
        QCOMPARE(m_cell->displayText(), tr_("Playbacking"));
        QTRY_VERIFY_WITH_TIMEOUT(m_wall.decoder()->streamBytes().size() >= 20, 120000);
        QCOMPARE(m_cell->playState(), 1);
    }

    // "Remove Video" on a wall window, carried out by the decoder task worker: its answer stops
    // the playback the window held when it was asked, and not one started there while the
    // removal waited its turn.
    void removalStopsOnlyTheVideoItTook_data()
    {
        QTest::addColumn<QString>("order");
        QTest::addColumn<bool>("stopped");
        QTest::newRow("removal of the playing window") << "play, remove" << true;
        // The restart at another time is the same playback of the window.
        QTest::newRow("moved in time after the removal") << "play, remove, seek" << true;
        QTest::newRow("playback started after the removal") << "remove, play" << false;
    }
    void removalStopsOnlyTheVideoItTook()
    {
        QFETCH(QString, order);
        QFETCH(bool, stopped);
        setWallTaskSink({});
        struct ReleaseWorker
        {
            ~ReleaseWorker() { CNvdDeviceHandle::release(); }
        } releaseWorker;
        CScreenFrame *screen = m_playback->view()->screens().first();
        const auto ranges = threeRanges();
        QSignalSpy reported(CMatrixSdkConnect::instance(), &CMatrixSdkConnect::Sig_MatrixDeviceConfigChanged);
        QSignalSpy answered(WallRemovals::instance(), &WallRemovals::answered);
        m_wall.decoder()->clearRequests();
        // The worker has just looked at its list and found it empty: it takes the removal half a
        // second after it was queued, while the playback's requests go at once.
        {
            // The worker emits on its own thread: the spy takes the signal on the test's.
            clienttest::QueuedSignalSpy ended(CNvdDeviceHandle::instance(), &CNvdDeviceHandle::sig_TaskEnded);
            MatrixTask nothing;
            nothing.deviceId = QStringLiteral("none");
            CNvdDeviceHandle::instance()->AddTask(std::move(nothing));
            QVERIFY(ended.wait(5000));
        }
        for (const QString &step : order.split(QStringLiteral(", "))) {
            if (step == "play")
                m_playback->playCheckedFiles(kChannel, KindChannel, ranges, 0, 0);
            else if (step == "remove")
                screen->onRemoveVideo(m_cell);
            else
                m_playback->onSetMatrixPlayPos(0, ranges.at(1).first.addSecs(60));
        }
        QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 1, 20000);
        QCOMPARE(answered.first().at(3).toBool(), true);
        // The decoder's own report of the change came in before the answer.
        QCOMPARE(reported.size(), 1);
        QCOMPARE(reported.first().at(1).toInt(), 1);
        QCOMPARE(reported.first().at(2).toInt(), m_cell->windowId());
        QCOMPARE(reported.first().at(3).toInt(), 0);
        if (stopped) {
            QVERIFY(m_playback->handles().isEmpty());
            QCOMPARE(m_cell->playState(), 3);
            QVERIFY(wallStreams().isEmpty());
            QVERIFY(CGlobalRegistry::instance()->handlesOfChannel(kChannel).isEmpty());
            return;
        }
        // The decoder got the removal (a video change, control 2/0) before the stream request
        // (control 7/1) made after it: the window it cleared is the one it then plays in.
        QStringList received;
        for (const auto &r : m_wall.decoder()->requests()) {
            if (r.size() <= 10)
                continue;
            if (r[7] == 0 && r[9] == 2 && r[10] == 0)
                received << QStringLiteral("removal");
            else if (r[7] == 0 && r[9] == 7 && r[10] == 1)
                received << QStringLiteral("stream request");
        }
        QCOMPARE(received, (QStringList{"removal", "stream request"}));
        const int handle = m_playback->wallHandle(m_cell);
        QVERIFY(handle >= 0);
        QCOMPARE(m_cell->playState(), 1);
        QCOMPARE(wallStreams(), QList<int>{handle});
        QCOMPARE(CGlobalRegistry::instance()->handlesOfChannel(kChannel), QList<int>{handle});
        m_wall.decoder()->clearStreamBytes();
        QTRY_VERIFY_WITH_TIMEOUT(m_wall.decoder()->streamBytes().size() >= 20, 120000);
        // A later removal stops it.
        answered.clear();
        screen->onRemoveVideo(m_cell);
        QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 1, 20000);
        QVERIFY(m_playback->handles().isEmpty());
        QCOMPARE(m_cell->playState(), 3);
    }

    // Another page saves the decoder's tours or windows: a window that now tours gives its
    // playback up, told; one whose window tours nothing plays on, its blocks still reaching
    // the decoder; a new window layout stops every playback, told.
    void anotherPageSavesTheDecoder_data()
    {
        QTest::addColumn<QString>("saved");
        QTest::addColumn<bool>("playsOn");
        QTest::newRow("tour of another window") << "tour of another window" << true;
        QTest::newRow("tour of the playing window") << "tour of the playing window" << false;
        QTest::newRow("window layout") << "windows" << false;
    }
    void anotherPageSavesTheDecoder()
    {
        QFETCH(QString, saved);
        QFETCH(bool, playsOn);
        CMatrixSdkConnect *decoders = CMatrixSdkConnect::instance();
        CScreenFrame *screen = m_playback->view()->screens().first();
        m_playback->playCheckedFiles(kChannel, KindChannel, threeRanges(), 0, 0);
        const int handle = playingHandle();
        QVERIFY(handle >= 0);
        const QPointer<CChildFrame> playing(m_cell);
        QTRY_VERIFY_WITH_TIMEOUT(m_wall.decoder()->streamBytes().size() >= 20, 120000);
        FancyMessageBox::instance()->setText(QString());

        if (saved == "windows") {
            QCOMPARE(decoders->SaveWindowConfig(kPlaybackWallId), 0);
        } else {
            CChildFrame *toured = saved == "tour of another window" ? screen->cells().at(2) : m_cell;
            decoders->AddTourNode(kPlaybackWallId, toured->windowId(), 1, 1, 10);
            decoders->AddTourNode(kPlaybackWallId, toured->windowId(), 2, 1, 10);
            QCOMPARE(decoders->SaveTourConfig(kPlaybackWallId), 0);
        }
        const QString told = CInitLanguage::instance()->translate(QStringLiteral("TvWall.Wall changed, playback stopped"));
        if (!playsOn) {
            QTRY_VERIFY(m_playback->handles().isEmpty());
            QCOMPARE(FancyMessageBox::instance()->text(), told);
            if (saved != "windows") {
                QVERIFY(playing);
                QCOMPARE(playing->playState(), 3);
                QCOMPARE(playing->displayText(), told);
            }
            return;
        }
        QCOMPARE(playingHandle(), handle);
        QCOMPARE(m_cell->playState(), 1);
        QCOMPARE(m_cell->recordTimes().size(), 3);
        QCOMPARE(FancyMessageBox::instance()->text(), QString());
        m_wall.decoder()->clearStreamBytes();
        QTRY_VERIFY_WITH_TIMEOUT(m_wall.decoder()->streamBytes().size() >= 20, 120000);
    }

    // The decoder's windows saved again while the wall is read after a first save (two splits in
    // a row): the wall ends with the layout the decoder holds after both. The read asked for by
    // the second report runs after the one under way, not inside its wait, whose older answer
    // would come last and stay on show (playbacks would then go to windows the decoder no
    // longer has).
    void windowsSavedAgainWhileTheWallIsRead()
    {
        QCOMPARE(m_playback->view()->screens().first()->cells().size(), 4);
        HdCanvas *split = WallFixture::canvas(1, 1, WallFixture::evenScreens(1, 1, {3}));
        const auto freeSplit = qScopeGuard([split] { WallFixture::freeCanvas(split); });
        // The decoder's lane held: the first read waits for the decoder in its event loop.
        QSemaphore gate;
        queueDecoderCall(kPlaybackWallId, [&gate] { gate.acquire(); });
        std::atomic<int> written{-1};
        int reports = 0;
        QTimer::singleShot(0, m_playback.data(), [&] {
            ++reports;
            // The second save reaches the decoder after the first read, then the worker reports it.
            queueDecoderCall(kPlaybackWallId, [split, &written] {
                uint32_t info[6] = {};
                HdSocket socket = 0;
                if (NetworkHdLogin("admin", "", info, playbackWallIp(), &socket) == 0) {
                    written = NetworkHdWindowConfigFile(split, socket);
                    NetworkHdLogout(socket);
                }
            });
            gate.release();
            emit CMatrixSdkConnect::instance()->Sig_MatrixDeviceConfigChanged(kPlaybackWallId, 0, 0, 0);
        });
        emit CMatrixSdkConnect::instance()->Sig_MatrixDeviceConfigChanged(kPlaybackWallId, 0, 0, 0);
        QVERIFY(waitForDecoderCalls(30000));
        QCOMPARE(reports, 1);
        QCOMPARE(written.load(), 0);
        CMatrixWnd *view = m_playback->view();
        QCOMPARE(view->screens().size(), 1);
        QCOMPARE(view->findChildren<CScreenFrame *>().size(), 1);
        QCOMPARE(view->screens().first()->cells().size(), 9);
        QCOMPARE(view->currentScreen(), view->screens().first());
    }

    void videoChangeStopsOneWindow()
    {
        m_playback->playCheckedFiles(kChannel, KindChannel, threeRanges(), 0, 0);
        m_cell->setChannel(QStringLiteral("D1002"), 1);
        m_playback->onMatrixDeviceConfigChanged(kPlaybackWallId, 1, m_cell->windowId(), 0);
        QVERIFY(m_playback->handles().isEmpty());
        QCOMPARE(m_cell->sourceDeviceId(), QString());
        // A new window file stops everything and rebuilds the wall.
        m_playback->playCheckedFiles(kChannel, KindChannel, threeRanges(), 0, 0);
        QPointer<CChildFrame> old(m_cell);
        m_playback->onMatrixDeviceConfigChanged(kPlaybackWallId, 0, 0, 0);
        QVERIFY(m_playback->handles().isEmpty());
        QVERIFY(!old);
        QCOMPARE(m_playback->view()->screens().first()->cells().size(), 4);
    }

    // The window's stream to the decoder goes while it plays: the failed push is told, on the
    // window and in the notice line, the window holds with its time at the last block the
    // decoder got, and Play sends the recording again from there.
    void lostStreamIsTold()
    {
        QVERIFY(useShippedEnglish(m_client.dir()));
        m_playback->playCheckedFiles(kChannel, KindChannel, threeRanges(), 0, 0);
        QTRY_VERIFY_WITH_TIMEOUT(m_wall.decoder()->streamBytes().size() >= 20, 120000);
        FancyMessageBox::instance()->setText(QString());
        m_wall.decoder()->dropStreamConnections();
        QTRY_COMPARE_WITH_TIMEOUT(m_cell->playState(), 2, 20000);
        const QString prefix = CInitLanguage::text("TvWall.Stream refused")
                                   .arg(QString::number(m_cell->windowId()), QStringLiteral("\x01"))
                                   .section(QChar(1), 0, 0);
        QVERIFY2(m_cell->displayText().startsWith(prefix), qPrintable(m_cell->displayText()));
        QCOMPARE(FancyMessageBox::instance()->text(), m_cell->displayText());
        // The time line stands at what reached the wall.
        const qint64 at = m_cell->playHandle();
        QTest::qWait(1200);
        QCOMPARE(m_cell->playHandle(), at);
        QCOMPARE(m_playback->handles().size(), 1);

        m_wall.decoder()->clearStreamBytes();
        m_playback->onMatrixCommanded(0);
        QCOMPARE(m_cell->playState(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!pushedTimes(m_wall.decoder()->streamBytes()).isEmpty(), 120000);
        const qint64 first = pushedTimes(m_wall.decoder()->streamBytes()).first();
        QVERIFY2(first >= at - 1 && first <= at + 1, qPrintable(QStringLiteral("held at %1, went on at %2")
                                                                .arg(at).arg(first)));
        m_playback->onMatrixCommanded(1);
        QVERIFY(m_playback->handles().isEmpty());
    }

    // The decoder's connection is lost and taken again at one keep-alive (the decoder restarted,
    // its connection was cut): the window's stream ended with the old connection, and the
    // decoder, online all along for the program, shows nothing. The window holds and says so, as
    // for a lost stream, and Play sends the recording again on the new connection.
    void streamLostWithTheDecodersConnection()
    {
        QVERIFY(useShippedEnglish(m_client.dir()));
        m_playback->playCheckedFiles(kChannel, KindChannel, threeRanges(), 0, 0);
        QTRY_VERIFY_WITH_TIMEOUT(m_wall.decoder()->streamBytes().size() >= 20, 120000);
        FancyMessageBox::instance()->setText(QString());
        QSignalSpy states(CClient::instance(), &CClient::deviceStatusChanged);
        m_wall.decoder()->scriptClose(); // the keep-alive: the connection closes
        CMatrixSdkConnect::instance()->keepAlivePass();
        QTRY_VERIFY(!states.isEmpty());
        QCOMPARE(states.last(), QVariantList({kPlaybackWallId, 1}));
        QTRY_COMPARE_WITH_TIMEOUT(m_cell->playState(), 2, 20000);
        const QString prefix = CInitLanguage::text("TvWall.Stream refused")
                                   .arg(QString::number(m_cell->windowId()), QStringLiteral("\x01"))
                                   .section(QChar(1), 0, 0);
        QVERIFY2(m_cell->displayText().startsWith(prefix), qPrintable(m_cell->displayText()));
        QCOMPARE(FancyMessageBox::instance()->text(), m_cell->displayText());
        QCOMPARE(m_playback->handles().size(), 1);

        m_wall.decoder()->clearStreamBytes();
        m_playback->onMatrixCommanded(0);
        QCOMPARE(m_cell->playState(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!pushedTimes(m_wall.decoder()->streamBytes()).isEmpty(), 120000);
        m_playback->onMatrixCommanded(1);
        QVERIFY(m_playback->handles().isEmpty());
    }

    // The wall's decoder leaves this workstation's device list, or is made anew under its id (its
    // kind changed), while a recording plays on it: its connection and the window's stream went
    // with the device let go. The playbacks stop and the windows and the notice line say why;
    // before, the windows said they played while every block was dropped. The device let go may
    // be deleted before the change is looked at (its logout was quick); a web matrix made
    // under its id holds no stream to stop.
    void decoderLeavesTheListWhilePlaying_data()
    {
        QTest::addColumn<int>("anewAs"); // the kind made under the id, -1: none
        QTest::addColumn<bool>("deletedFirst");
        QTest::newRow("removed") << -1 << false;
        QTest::newRow("removed, deleted before the change is looked at") << -1 << true;
        QTest::newRow("made anew under its id") << 0 << false;
        QTest::newRow("made a web matrix under its id") << 1 << false;
    }
    void decoderLeavesTheListWhilePlaying()
    {
        QFETCH(int, anewAs);
        QFETCH(bool, deletedFirst);
        const bool madeAnew = anewAs >= 0;
        QVERIFY(useShippedEnglish(m_client.dir()));
        m_playback->playCheckedFiles(kChannel, KindChannel, threeRanges(), 0, 0);
        QTRY_VERIFY_WITH_TIMEOUT(m_wall.decoder()->streamBytes().size() >= 20, 120000);
        FancyMessageBox::instance()->setText(QString());
        CMatrixSdkConnect *registry = CMatrixSdkConnect::instance();
        const QPointer<CMatrixDevice> old = registry->GetDevice(kPlaybackWallId);
        QVERIFY(old);
        if (madeAnew)
            QVERIFY(registry->AddDevice(kPlaybackWallId, QStringLiteral("Wall"), QString::fromLatin1(playbackWallIp()),
                                        QStringLiteral("admin"), QString(), 1, 1, anewAs, 0));
        else
            registry->RemoveDevice(kPlaybackWallId);
        if (deletedFirst) {
            // Only the deletions queued to the application run meanwhile, not the playback's look.
            QElapsedTimer waited;
            waited.start();
            while (old && waited.elapsed() < 20000) {
                QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
                QThread::yieldCurrentThread();
            }
            QVERIFY(!old);
        }
        QTRY_VERIFY_WITH_TIMEOUT(m_playback->handles().isEmpty(), 20000);
        QCOMPARE(m_cell->playState(), 3);
        QVERIFY(CorsettControl::calls(QStringLiteral("P_Client_StopPlaybackByTime")).size() >= 1);
        // The window's stop, asked of a device no longer there, has answered.
        QVERIFY(waitForDecoderCalls(20000));
        QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
        const QString told = CInitLanguage::text("TvWall.Decoder left the list, playback stopped");
        QCOMPARE(m_cell->displayText(), told);
        QCOMPARE(FancyMessageBox::instance()->text(), told);
        // A recording played on the decoder made anew plays on through later changes of the list.
        if (anewAs != 0)
            return;
        auto *device = static_cast<CNvdDevice *>(registry->GetDevice(kPlaybackWallId));
        QVERIFY(device && device->Login() == 0);
        m_wall.decoder()->clearStreamBytes();
        m_playback->playCheckedFiles(kChannel, KindChannel, threeRanges(), 0, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!pushedTimes(m_wall.decoder()->streamBytes()).isEmpty(), 120000);
        emit registry->deviceAdded(QStringLiteral("other"));
        emit registry->deviceListFollowed();
        QCoreApplication::sendPostedEvents(m_playback.data(), QEvent::MetaCall);
        QCOMPARE(m_cell->playState(), 1);
        QCOMPARE(m_playback->handles().size(), 1);
        m_playback->onMatrixCommanded(1);
        QVERIFY(m_playback->handles().isEmpty());
    }

    // Blocks of a recording that the decoder's push skips with the stream still up (an audio
    // block, a unit with no frame start the library takes, one with no payload): the window plays
    // on, untold, and the next video block reaches the decoder.
    void blockSkippedByThePushKeepsPlaying_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<int>("type");
        QTest::newRow("audio, no start code") << QByteArray("\xff\xf1\x50\x80\x02\x1f\xfc audio", 13) << 2;
        QTest::newRow("a unit of a header the push does not take")
            << QByteArray::fromHex("0000000168ce3c80") << 1;
    }
    void blockSkippedByThePushKeepsPlaying()
    {
        QFETCH(QByteArray, block);
        QFETCH(int, type);
        m_playback->playCheckedFiles(kChannel, KindChannel, threeRanges(), 0, 0);
        QTRY_VERIFY_WITH_TIMEOUT(m_wall.decoder()->streamBytes().size() >= 20, 120000);
        QCOMPARE(m_cell->playState(), 1);
        FancyMessageBox::instance()->setText(QString());
        const QString shown = m_cell->displayText();
        // As the SDK hands a block on its thread, with the cell as the user value.
        const int handle = playingHandle();
        const qint64 at = m_cell->playHandle();
        QThread *sdk = QThread::create([&] {
            CChildFrame::RealDataCallBack_V2(handle, type, 0, block.constData(), 0, 0, block.size(), at + 1,
                                             m_cell);
        });
        sdk->start();
        QVERIFY(sdk->wait(10000));
        delete sdk;
        QTest::qWait(300);
        QCOMPARE(m_cell->playState(), 1);
        QCOMPARE(m_cell->displayText(), shown);
        QCOMPARE(FancyMessageBox::instance()->text(), QString());
        m_wall.decoder()->clearStreamBytes();
        QTRY_VERIFY_WITH_TIMEOUT(!pushedTimes(m_wall.decoder()->streamBytes()).isEmpty(), 120000);
        m_playback->onMatrixCommanded(1);
        QVERIFY(m_playback->handles().isEmpty());
    }

    // The window's stream asked for again by an enlargement or its restore while a block is on
    // its way to the decoder: the restream ends that push, and the window plays on, untold (it
    // held as failed, with the refusal box).
    void restreamUnderAPushKeepsPlaying_data()
    {
        QTest::addColumn<bool>("maximise");
        QTest::newRow("enlarged") << true;
        QTest::newRow("restored") << false;
    }
    void restreamUnderAPushKeepsPlaying()
    {
        QFETCH(bool, maximise);
        CScreenFrame *screen = m_playback->view()->screens().first();
        m_playback->playCheckedFiles(kChannel, KindChannel, threeRanges(), 0, 0);
        QTRY_VERIFY_WITH_TIMEOUT(m_wall.decoder()->streamBytes().size() >= 20, 120000);
        if (!maximise) {
            screen->showChild(m_cell, true, false);
            QVERIFY(waitForDecoderCalls(20000));
            QCOMPARE(m_cell->playState(), 1);
        }
        FancyMessageBox::instance()->setText(QString());
        const QString shown = m_cell->displayText();

        // The decoder's calls wait behind a held place, so the restream comes after the push starts.
        std::shared_ptr<DecoderTurn> turn = DecoderTurn::reserve(kPlaybackWallId);
        turn->waitForTurn();
        screen->showChild(m_cell, maximise, false);
        m_wall.decoder()->holdStreamReading(true);
        // A block larger than the connection's buffers, handed on as the SDK does: it stays
        // under way while the decoder reads nothing.
        QByteArray block(32 * 1024 * 1024, '\x55');
        block.replace(0, 5, QByteArray::fromHex("0000000141"));
        const int handle = playingHandle();
        const qint64 at = m_cell->playHandle();
        CChildFrame *cell = m_cell;
        QThread *sdk = QThread::create([block, handle, at, cell] {
            CChildFrame::RealDataCallBack_V2(handle, 1, 0, block.constData(), 0, 0, block.size(), at + 1, cell);
        });
        sdk->start();
        const auto reading = qScopeGuard([this, sdk, &turn] {
            turn.reset();
            m_wall.decoder()->holdStreamReading(false);
            if (sdk->wait(20000))
                delete sdk;
        });
        QTRY_VERIFY_WITH_TIMEOUT(m_wall.decoder()->streamBytesUnread() >= 16 * 1024, 20000);
        turn->release();
        turn.reset();
        QVERIFY(waitForDecoderCalls(20000));
        QVERIFY(sdk->isFinished() || sdk->wait(20000));
        m_wall.decoder()->holdStreamReading(false);
        QCoreApplication::processEvents();
        QCOMPARE(m_cell->playState(), 1);
        QCOMPARE(m_cell->displayText(), shown);
        QCOMPARE(FancyMessageBox::instance()->text(), QString());
        // The recording goes on reaching the decoder on the new stream.
        m_wall.decoder()->clearStreamBytes();
        QTRY_VERIFY_WITH_TIMEOUT(!pushedTimes(m_wall.decoder()->streamBytes()).isEmpty(), 120000);
        QCOMPARE(m_cell->playState(), 1);
        m_playback->onMatrixCommanded(1);
        QVERIFY(m_playback->handles().isEmpty());
    }
};

QTEST_MAIN(TestWallPlayback)
#include "tst_wallplayback.moc"
