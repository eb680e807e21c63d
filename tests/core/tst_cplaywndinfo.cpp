/*
 * Tests CPlayWndInfo's reconnect countdown and offline watch, plus PlaySegmentList's ordering and
 * stepping. Time moves only when a test advances the ManualClock installed as the platform clock.
 * The records' timers poll that clock, so QTRY macros give them event-loop turns to notice. Texts
 * that records send to windows arrive through the CPlayWndReports singleton and are collected by
 * WindowTexts. Reopens go to a reopener installed through registrylinks that records them instead
 * of opening streams. init installs these three pieces and cleanup removes them in reverse order,
 * releasing the registry in between.
 */
#include <QtTest>
#include <QScopeGuard>

#include "cglobalregistry.h"
#include "clock.h"
#include "cplaywndinfo.h"
#include "modalseam.h"
#include "registrylinks.h"

// Stands in for the screens: collects the texts that records send to their windows.
class WindowTexts : public QObject
{
    Q_OBJECT
public:
    // Each entry pairs the window handle with the text sent to it, in arrival order.
    QList<QPair<void *, QString>> texts;
    QString last() const { return texts.isEmpty() ? QString() : texts.last().second; }
public slots:
    void onVideoException(void *hWnd, const QString &text) { texts.append({hWnd, text}); }
};

class TestPlayWndInfo : public QObject
{
    Q_OBJECT

    platform::ManualClock *m_clock = nullptr;
    WindowTexts *m_display = nullptr;
    // One captured call of the reopener, holding its five arguments in order.
    struct Reopen { void *hWnd; QString channel; int stream; int subType; QString text; };
    QList<Reopen> m_reopens;

    // Builds a heap record for window 0x1000 on stream 2 that the caller owns. The 1 ms poll
    // interval lets its timers check the manual clock often.
    CPlayWndInfo *liveRecord(const QString &channel = QStringLiteral("ch-1"), int openType = 1)
    {
        auto *rec = new CPlayWndInfo(0);
        rec->m_hWnd = reinterpret_cast<void *>(quintptr(0x1000));
        rec->m_strChannelId = channel;
        rec->m_nOpenType = openType;
        rec->m_nStream = 2;
        rec->setPollInterval(1);
        return rec;
    }

private slots:
    void init()
    {
        m_clock = new platform::ManualClock;
        platform::setClock(m_clock);
        m_display = new WindowTexts;
        // Every record's window texts go through the one CPlayWndReports instance, so a single
        // connection catches them all.
        connect(CPlayWndReports::instance(), &CPlayWndReports::windowText, m_display, &WindowTexts::onVideoException);
        m_reopens.clear();
        // Reopen requests are recorded instead of reaching any stream code.
        registrylinks::setReopener([this](void *h, const QString &c, int s, int t, const QString &r) {
            m_reopens.append({h, c, s, t, r});
        });
    }
    void cleanup()
    {
        // The reopener is cleared first so nothing reopens while the registry and its records go
        // away. The clock is unset before it is deleted so no timer reads a freed clock.
        registrylinks::setReopener({});
        delete m_display;
        m_display = nullptr;
        CGlobalRegistry::release();
        platform::setClock(nullptr);
        delete m_clock;
        m_clock = nullptr;
    }

    void reconnectCountdownShowsTextsEverySecond()
    {
        QScopedPointer<CPlayWndInfo> rec(liveRecord());
        // A request with a channel and an owner starts the countdown and puts the record in state
        // 5.
        rec->requestReconnect();
        QCOMPARE(rec->m_nState, 5);
        QVERIFY(rec->isReconnecting());

        const QStringList expected = {
            "reconnect after 5 second", "reconnect after 4 second", "reconnect after 3 second",
            "reconnect after 2 second", "reconnect after 1 second", "reconnectting"};
        // Each 1000 ms advance yields exactly one text: five countdown texts, then "reconnectting"
        // at the sixth second.
        for (int i = 0; i < expected.size(); ++i) {
            m_clock->advance(1000);
            QTRY_COMPARE(m_display->texts.size(), i + 1);
            QCOMPARE(m_display->last(), expected.at(i));
            QCOMPARE(m_display->texts.last().first, rec->m_hWnd);
            // A second request during the countdown changes nothing.
            rec->requestReconnect();
            // The count falls by one per step and a repeated request does not reset it. Example:
            // after the first step (i = 0) it is 6, after the sixth (i = 5) it is 1.
            QCOMPARE(rec->m_nReconnectCount, 6 - i);
        }
        QVERIFY(rec->isReconnecting());
        QVERIFY(m_reopens.isEmpty());
        // The seventh second ends the countdown and calls the reopener once, with the window, the
        // channel, stream 2, sub type 1 and the reason "ReConnect".
        m_clock->advance(1000);
        QTRY_VERIFY(!rec->isReconnecting());
        QCOMPARE(m_reopens.size(), 1);
        QCOMPARE(m_reopens[0].hWnd, rec->m_hWnd);
        QCOMPARE(m_reopens[0].channel, QString("ch-1"));
        QCOMPARE(m_reopens[0].stream, 2);
        QCOMPARE(m_reopens[0].subType, 1);
        QCOMPARE(m_reopens[0].text, QString("ReConnect"));
        QCOMPARE(m_display->texts.size(), expected.size()); // the reopen shows no text itself
        // A failing reopen asks again: the countdown runs once more from the start.
        rec->requestReconnect();
        QVERIFY(rec->isReconnecting());
        QCOMPARE(rec->m_nReconnectCount, 7);
        QCOMPARE(rec->m_nState, 5); // the countdown leaves the state to the reopen
    }

    // Two windows whose countdowns end together, each reopen refused with a box: the box of one
    // window's timer is told after that timer's step, so the other window's countdown does not
    // run inside it and stack a second box on the first (nor free a record under its step).
    void reopenBoxesComeAfterTheCountdownStep()
    {
        // Each reopen is refused with a warning box shown through ModalSeam.
        registrylinks::setReopener([](void *, const QString &channel, int, int, const QString &) {
            ModalSeam::messageBox(QMessageBox::Warning, "System.Prompt", "not reopened: " + channel);
        });
        QScopedPointer<CPlayWndInfo> first(liveRecord("ch-1"));
        QScopedPointer<CPlayWndInfo> second(liveRecord("ch-2"));
        second->m_hWnd = reinterpret_cast<void *>(quintptr(0x2000));
        int standing = 0;
        int mostStanding = 0;
        QStringList told;
        // The answerer counts boxes open at the same moment and pumps events for 100 ms per box. A
        // countdown step run inside that loop would open a second box and raise mostStanding to 2.
        ModalSeam::setAnswerer([&](const ModalRequest &r) {
            mostStanding = qMax(mostStanding, ++standing);
            told << r.text;
            // The box stands a while, as one the operator reads.
            QElapsedTimer open;
            open.start();
            while (open.elapsed() < 100)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            --standing;
            return int(QMessageBox::Ok);
        });
        // The guard restores ModalSeam even when a check fails and returns early.
        const auto restore = qScopeGuard([] { ModalSeam::setAnswerer({}); ModalSeam::clearRequests(); });
        first->requestReconnect();
        second->requestReconnect();
        // One 7000 ms jump ends both countdowns together.
        m_clock->advance(7000);
        QTRY_COMPARE(told.size(), 2);
        // A peak of 1 shows the two boxes never stood at the same time.
        QCOMPARE(mostStanding, 1);
        told.sort();
        QCOMPARE(told, (QStringList{"not reopened: ch-1", "not reopened: ch-2"}));
    }

    void countdownIgnoresTimerWakeupsBeforeTheSecond()
    {
        QScopedPointer<CPlayWndInfo> rec(liveRecord());
        rec->requestReconnect();
        // 999 ms is one millisecond short of the first step.
        m_clock->advance(999);
        // Let the 1 ms poll run a number of times: no step may be taken before a full second.
        QElapsedTimer spin;
        spin.start();
        // About 30 ms of event processing lets the 1 ms poll fire many times before the second is
        // reached.
        while (spin.elapsed() < 30)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QVERIFY(m_display->texts.isEmpty());
        // The last millisecond completes the second, and the first text follows.
        m_clock->advance(1);
        QTRY_COMPARE(m_display->texts.size(), 1);
    }

    void countdownCatchesUpAfterAStall()
    {
        QScopedPointer<CPlayWndInfo> rec(liveRecord());
        rec->requestReconnect();
        // A single 7000 ms jump is caught up in full: all six texts and the one reopen, not one
        // step per wakeup.
        m_clock->advance(7000);
        QTRY_VERIFY(!rec->isReconnecting());
        QCOMPARE(m_display->texts.size(), 6);
        QCOMPARE(m_reopens.size(), 1);
    }

    void reconnectNotStarted_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<int>("openType");
        // Every owner's window counts down (tst_live's laterRefusalReopensEveryOwner); one of
        // no channel or no owner has nothing to reopen.
        QTest::newRow("no owner") << "ch-1" << 0;
        QTest::newRow("no channel") << "" << 1;
    }
    void reconnectNotStarted()
    {
        QFETCH(QString, channel);
        QFETCH(int, openType);
        QScopedPointer<CPlayWndInfo> rec(liveRecord(channel, openType));
        rec->requestReconnect();
        // Without an owner or a channel the request starts nothing and the state stays 0.
        QVERIFY(!rec->isReconnecting());
        QCOMPARE(rec->m_nState, 0);
        m_clock->advance(7000);
        QCoreApplication::processEvents();
        QVERIFY(m_reopens.isEmpty());
    }

    void reconnectRequestedFromAnotherThreadRunsOnTheRecordsThread()
    {
        QScopedPointer<CPlayWndInfo> rec(liveRecord());
        // The request is made on a worker thread; the countdown starts on the record's thread
        // later, which is why the check uses QTRY.
        QThread *worker = QThread::create([&] { rec->requestReconnect(); });
        worker->start();
        QVERIFY(worker->wait(5000));
        delete worker;
        QTRY_VERIFY(rec->isReconnecting());
        m_clock->advance(1000);
        QTRY_COMPARE(m_display->last(), QString("reconnect after 5 second"));
    }

    void offlineWatchShowsTextAndReleasesEntryWhenReopened()
    {
        QScopedPointer<CPlayWndInfo> rec(liveRecord());
        // The entry is put on the registry's list before the watch takes it, as an offline report
        // would.
        auto *entry = new OfflineReconnectEntry{rec->m_hWnd, rec->m_strChannelId, 2, 1};
        CGlobalRegistry::instance()->addPendingReconnect(entry);
        // requestDisconnect starts the offline watch and puts the record in state 6.
        rec->requestDisconnect(entry);
        QCOMPARE(rec->m_nState, 6);
        QVERIFY(rec->isOfflineWatching());

        // The watch ticks every 1500 ms, and its first tick shows the offline text.
        m_clock->advance(1500);
        QTRY_COMPARE(m_display->texts.size(), 1);
        QCOMPARE(m_display->last(), QString("Device offline, waiting start up"));

        // While the window stays closed, the watch keeps ticking without texts.
        m_clock->advance(1500 * 3);
        // Three more ticks leave m_nOfflineCount at 9997, one lower per tick, and add no text.
        QTRY_COMPARE(rec->m_nOfflineCount, 10000 - 3);
        QCOMPARE(m_display->texts.size(), 1);
        QCOMPARE(CGlobalRegistry::instance()->pendingReconnects().size(), 1);

        // setWaitingData sends "Waiting data" at once, without waiting for a tick.
        rec->setWaitingData(); // the channel is back and the window reopened
        QCOMPARE(m_display->last(), QString("Waiting data"));
        // The next tick sees the reopened window, ends the watch and frees the entry, clearing
        // m_pOfflineEntry.
        m_clock->advance(1500);
        QTRY_VERIFY(!rec->isOfflineWatching());
        // the watch ends without a text of its own over the reopened window
        QCOMPARE(m_display->texts.size(), 2);
        QCOMPARE(m_display->last(), QString("Waiting data"));
        QVERIFY(CGlobalRegistry::instance()->pendingReconnects().isEmpty());
        QVERIFY(!rec->m_pOfflineEntry);
    }

    // A window that plays again before the watch's first step gets no "offline" text over its
    // picture: the watch just ends.
    void offlineWatchOfAWindowPlayingAgainWritesNothing()
    {
        QScopedPointer<CPlayWndInfo> rec(liveRecord());
        auto *entry = new OfflineReconnectEntry;
        CGlobalRegistry::instance()->addPendingReconnect(entry);
        rec->requestDisconnect(entry);
        // State 1 before the first tick means the window plays again, so that tick ends the watch
        // and frees the entry without a text.
        rec->m_nState = 1;
        m_clock->advance(1500);
        QTRY_VERIFY(!rec->isOfflineWatching());
        QVERIFY(m_display->texts.isEmpty());
        QVERIFY(CGlobalRegistry::instance()->pendingReconnects().isEmpty());
        // Later ticks would show up as texts; none come, because the watch has stopped.
        m_clock->advance(3000);
        QTest::qWait(50);
        QVERIFY(m_display->texts.isEmpty());
    }

    void offlineWatchStoppedByCountdownLeavesNoEntry()
    {
        QScopedPointer<CPlayWndInfo> rec(liveRecord());
        auto *entry = new OfflineReconnectEntry;
        CGlobalRegistry::instance()->addPendingReconnect(entry);
        rec->requestDisconnect(entry);
        // The countdown and the watch now run side by side on one record.
        rec->requestReconnect();
        QVERIFY(rec->isOfflineWatching());
        QVERIFY(rec->isReconnecting());

        m_clock->advance(1500); // countdown step at 1 s, then the watch tick at 1.5 s
        QTRY_VERIFY(!rec->isOfflineWatching());
        QVERIFY(rec->isReconnecting());
        QVERIFY(CGlobalRegistry::instance()->pendingReconnects().isEmpty());
        QVERIFY(!rec->m_pOfflineEntry);
        // Clearing afterwards must not touch the freed entry again.
        rec->clear();
        QVERIFY(!rec->isReconnecting());
    }

    void clearReleasesEntryOnlyWhileWatching()
    {
        auto *reg = CGlobalRegistry::instance();
        QScopedPointer<CPlayWndInfo> rec(liveRecord());
        auto *entry = new OfflineReconnectEntry;
        reg->addPendingReconnect(entry);
        // The entry is only assigned here, so clear has no watch to stop and leaves the entry on
        // the list.
        rec->m_pOfflineEntry = entry; // set without a running watch
        rec->clear();
        QCOMPARE(reg->pendingReconnects().size(), 1);

        // With a watch running, clear frees the entry, stops the watch and returns the state to 0.
        rec->requestDisconnect(entry);
        rec->clear();
        QVERIFY(reg->pendingReconnects().isEmpty());
        QVERIFY(!rec->isOfflineWatching());
        QCOMPARE(rec->m_nState, 0);
    }

    // A second offline report while the watch runs replaces its entry: the first leaves the
    // registry's list instead of staying there for good. Ending the watch lets go of the entry.
    void secondOfflineEntryReplacesTheFirst()
    {
        auto *reg = CGlobalRegistry::instance();
        QScopedPointer<CPlayWndInfo> rec(liveRecord());
        auto *first = new OfflineReconnectEntry;
        auto *second = new OfflineReconnectEntry;
        reg->addPendingReconnect(first);
        rec->requestDisconnect(first);
        reg->addPendingReconnect(second);
        // The second entry replaces the first, and the first leaves the registry's list.
        rec->requestDisconnect(second);
        QCOMPARE(reg->pendingReconnects(), QList<OfflineReconnectEntry *>{second});
        QVERIFY(rec->endOfflineWatch());
        QVERIFY(reg->pendingReconnects().isEmpty());
        QVERIFY(!rec->isOfflineWatching());
        QCOMPARE(rec->m_nState, 0);
        QVERIFY(!rec->endOfflineWatch());
    }

    void destroyingAWatchingRecordReleasesItsEntry()
    {
        auto *reg = CGlobalRegistry::instance();
        auto *rec = liveRecord();
        auto *entry = new OfflineReconnectEntry;
        reg->addPendingReconnect(entry);
        rec->requestDisconnect(entry);
        // The destructor of a watching record frees its entry from the list.
        delete rec;
        QVERIFY(reg->pendingReconnects().isEmpty());
    }

    void releasingTheRegistryStopsTheWatchesOfItsRecords()
    {
        auto *reg = CGlobalRegistry::instance();
        CPlayWndInfo *rec = reg->getPlayWndInfo(reinterpret_cast<void *>(quintptr(0x2000)));
        rec->m_strChannelId = "ch-2";
        rec->m_nOpenType = 1;
        auto *entry = new OfflineReconnectEntry;
        reg->addPendingReconnect(entry);
        rec->requestDisconnect(entry);
        rec->requestReconnect();
        CGlobalRegistry::release(); // deletes the record while both watchdogs run
        // An advance past both deadlines brings no texts and no reopens, so the deleted record's
        // timers did not fire.
        m_clock->advance(10000);
        QCoreApplication::processEvents();
        QVERIFY(m_display->texts.isEmpty());
        QVERIFY(m_reopens.isEmpty());
        // After release, instance() builds a new registry, and its list starts empty.
        QVERIFY(CGlobalRegistry::instance()->pendingReconnects().isEmpty());
    }

    void clearKeepsWindowBindingAndDefaults()
    {
        QScopedPointer<CPlayWndInfo> rec(liveRecord());
        rec->m_nWndNo = 7;
        rec->setColor(10, 20, 30, 40);
        rec->m_strRecordFile = "a.h264";
        rec->m_rcLocalRange = QRect(0, 0, 4096, 4096);
        rec->m_nPlayHandle = 5;
        rec->m_nFluency = 3;
        rec->m_bSound = true;
        rec->pbs._source = 1;
        rec->pbs._mode = 2;
        // clear keeps the window binding and its settings: handle, number, colour, record file,
        // local range and pbs._source. It resets handle, fluency (to -1), stream (to 1), sound,
        // channel and pbs._mode.
        rec->clear();
        QCOMPARE(rec->m_hWnd, reinterpret_cast<void *>(quintptr(0x1000)));
        QCOMPARE(rec->m_nWndNo, 7);
        QVERIFY(rec->m_bColorSet);
        QCOMPARE(rec->m_nHue, 40);
        QCOMPARE(rec->m_strRecordFile, QString("a.h264"));
        QCOMPARE(rec->m_rcLocalRange, QRect(0, 0, 4096, 4096));
        QCOMPARE(rec->m_nPlayHandle, 0);
        QCOMPARE(rec->m_nFluency, -1);
        QCOMPARE(rec->m_nStream, 1);
        QVERIFY(!rec->m_bSound);
        QVERIFY(rec->m_strChannelId.isEmpty());
        QCOMPARE(rec->pbs._source, 1);
        QCOMPARE(rec->pbs._mode, 0);
    }

    void setColor_data()
    {
        QTest::addColumn<QList<int>>("values");
        QTest::addColumn<bool>("changed");
        // m_bColorSet is false only when all four values are 64. The first call sets other values,
        // so the neutral row shows that a neutral call clears the flag again.
        QTest::newRow("neutral") << QList<int>{64, 64, 64, 64} << false;
        QTest::newRow("brightness") << QList<int>{65, 64, 64, 64} << true;
        QTest::newRow("hue") << QList<int>{64, 64, 64, 0} << true;
    }
    void setColor()
    {
        QFETCH(QList<int>, values);
        QFETCH(bool, changed);
        CPlayWndInfo rec(0);
        rec.setColor(1, 2, 3, 4);
        rec.setColor(values[0], values[1], values[2], values[3]);
        QCOMPARE(rec.m_bColorSet, changed);
        // The saturation is the third argument and is stored whatever the flag becomes.
        QCOMPARE(rec.m_nSaturation, values[2]);
    }

    void copyFromKeepsTargetsOwnValues()
    {
        CPlayWndInfo src(1), dst(2);
        src.m_hWnd = reinterpret_cast<void *>(quintptr(0x20));
        src.m_strChannelId = "c";
        src.m_nPlayHandle = 9;
        src.m_nFluency = 4;
        src.m_bSound = true;
        src.m_nVolume = 10;
        src.pbs._handle = 9;
        src.pbs._picIndex = 3;
        src.pbs._count = 8;
        src.pbs.insertSorted({QDateTime(QDate(2026, 1, 1), QTime(9, 0)),
                              QDateTime(QDate(2026, 1, 1), QTime(9, 30))});
        dst.m_nFluency = 2;
        dst.m_nVolume = 50;
        dst.pbs._picIndex = 1;
        dst.pbs._count = 2;
        // copyFrom takes the source's window, number, channel, handle, pbs handle and segments. It
        // keeps the target's fluency, volume, pbs._picIndex and pbs._count, and leaves sound off.
        dst.copyFrom(src);
        QCOMPARE(dst.m_hWnd, src.m_hWnd);
        QCOMPARE(dst.m_nWndNo, 1);
        QCOMPARE(dst.m_nPlayHandle, 9);
        QCOMPARE(dst.pbs._handle, 9);
        QCOMPARE(dst.pbs.count(), 1);
        QCOMPARE(dst.pbs._picIndex, 1);
        QCOMPARE(dst.pbs._count, 2);
        QCOMPARE(dst.m_nFluency, 2);
        QVERIFY(!dst.m_bSound);
        QCOMPARE(dst.m_nVolume, 50);
    }

    void resetPlaybackKeepsChannelAndHandle()
    {
        CPlayWndInfo rec(0);
        rec.m_strChannelId = "c";
        rec.m_nPlayHandle = 4;
        rec.m_bSound = true;
        rec.m_bReconnect = true;
        rec.pbs._speed = 2;
        rec.pbs._picIndex = 5;
        rec.pbs.insertSorted({QDateTime(QDate(2026, 1, 1), QTime(9, 0)),
                              QDateTime(QDate(2026, 1, 1), QTime(9, 30))});
        rec.m_bRecording = true;
        // resetPlayback keeps channel, handle, sound, recording and the segment list. It clears
        // the reconnect flag, the speed and the picture index.
        rec.resetPlayback();
        QCOMPARE(rec.m_strChannelId, QString("c"));
        QCOMPARE(rec.m_nPlayHandle, 4);
        // The operator's sound and recording are the facade's to carry to the next stream.
        QVERIFY(rec.m_bSound);
        QVERIFY(rec.m_bRecording);
        QVERIFY(!rec.m_bReconnect);
        QCOMPARE(rec.pbs._speed, 0);
        QCOMPARE(rec.pbs._picIndex, 0);
        QCOMPARE(rec.pbs.count(), 1);
    }
};

class TestPlaySegmentList : public QObject
{
    Q_OBJECT

    static QDateTime at(int h, int m) { return QDateTime(QDate(2026, 3, 1), QTime(h, m)); }

private slots:
    void insertSortedOrdersByBeginThenEnd()
    {
        PlaySegmentList l;
        // Segments are kept ordered by begin time, then by end time for equal begins, whatever the
        // order of insertion.
        l.insertSorted({at(10, 0), at(10, 30)});
        l.insertSorted({at(9, 0), at(9, 30)});
        l.insertSorted({at(10, 0), at(10, 10)});
        const QList<PlaySegment> expected = {
            {at(9, 0), at(9, 30)}, {at(10, 0), at(10, 10)}, {at(10, 0), at(10, 30)}};
        QCOMPARE(l.segments(), expected);
    }

    void setCurrentAndNext()
    {
        PlaySegmentList l;
        l.insertSorted({at(9, 0), at(9, 30)});
        // setCurrent stores the index of an equal segment, or -1 when none matches.
        l.setCurrent({at(9, 0), at(9, 30)});
        QCOMPARE(l._current, 0);
        QVERIFY(l.isLast());
        l.setCurrent({at(8, 0), at(9, 30)});
        QCOMPARE(l._current, -1);
        // From -1, next returns the first segment and makes it current, which is then the last.
        QCOMPARE(l.next(), PlaySegment(at(9, 0), at(9, 30)));
        QVERIFY(l.isLast());
        // Stepping past the end yields an empty pair instead of reading out of range.
        QCOMPARE(l.next(), PlaySegment());
    }

    void resetKeepsSource()
    {
        PlaySegmentList l;
        l._source = 1;
        l._handle = 3;
        l._timePos = at(9, 0);
        l.insertSorted({at(9, 0), at(9, 30)});
        // reset empties the segments and clears the handle and the time position, but keeps
        // _source.
        l.reset();
        QCOMPARE(l._source, 1);
        QCOMPARE(l._handle, 0);
        QVERIFY(l._timePos.isNull());
        QCOMPARE(l.count(), 0);
    }
};

// Runs both test classes in turn and ORs their results into one status.
static int runPlayWndInfoTests(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int status = 0;
    {
        TestPlayWndInfo t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestPlaySegmentList t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}
CLIENT_TEST_REGISTER(runPlayWndInfoTests)

#include "tst_cplaywndinfo.moc"
