/*
 * Exercises CGlobalRegistry, the process-wide registry reached through static calls and
 * instance(). The first class covers its own tables: named objects, window records numbered per
 * table, live handle bindings, playback and download handle maps with their channel indexes, the
 * alarm log record pool, pending reconnects, GPS devices and broadcast values. The second class
 * loads a small organisation into a CDeviceManager and checks that the same registry calls write
 * through to the matching CChannel nodes. Every test starts from an empty registry because cleanup
 * releases it after each test function, and both classes run under one QCoreApplication.
 */
#include <QtTest>

#include "cdevicemanager.h"
#include "cglobalregistry.h"
#include "helper_common.h"
#include "playbacktask.h"
#include "cnode.h"
#include "cplaywndinfo.h"
#include "florganization.h"

#include <atomic>

class TestGlobalRegistry : public QObject
{
    Q_OBJECT
private slots:
    // Releasing after every test function means the next instance() call builds a fresh registry,
    // so window numbers restart at 0, log ids at 1 and every map starts empty.
    void cleanup() { CGlobalRegistry::release(); }

    void namedObjects()
    {
        QObject a, b;
        CGlobalRegistry::registerObject("Thing", &a);
        // A second registration under the same name replaces the first: the later object wins.
        CGlobalRegistry::registerObject("Thing", &b);
        QCOMPARE(CGlobalRegistry::findObject("Thing"), &b);
        CGlobalRegistry::registerObject("", &a);
        CGlobalRegistry::registerObject("Thing", nullptr);
        QCOMPARE(CGlobalRegistry::findObject("Thing"), &b);
        QVERIFY(!CGlobalRegistry::findObject(""));
        QVERIFY(!CGlobalRegistry::findObject("Nobody"));
        {
            // Once a registered object is destroyed, its name resolves to null rather than to the
            // dead pointer.
            QObject gone;
            CGlobalRegistry::registerObject("Gone", &gone);
        }
        QVERIFY(!CGlobalRegistry::findObject("Gone"));
    }

    void recordsAreNumberedPerTableAndLookedUpInOrder()
    {
        auto *reg = CGlobalRegistry::instance();
        // With no active live window, a null handle yields null and creates no record.
        QVERIFY(!reg->getPlayWndInfo(nullptr));
        QVERIFY(reg->m_liveWnds.isEmpty());

        // Records are numbered in creation order within their table: window 0x10 gets 0 and window
        // 0x20 gets 1.
        CPlayWndInfo *a = reg->getPlayWndInfo(wnd(0x10));
        CPlayWndInfo *b = reg->getPlayWndInfo(wnd(0x20));
        QCOMPARE(a->m_nWndNo, 0);
        QCOMPARE(b->m_nWndNo, 1);
        QCOMPARE(a->m_hWnd, wnd(0x10));
        QCOMPARE(reg->getPlayWndInfo(wnd(0x10)), a); // reused, not made again
        QCOMPARE(reg->m_liveWnds.size(), 2);

        // A null handle falls back to the record of m_activeLiveWnd.
        reg->m_activeLiveWnd = wnd(0x20);
        QCOMPARE(reg->getPlayWndInfo(nullptr), b);

        // The playback table numbers its records separately, so its first record is 0 again and is
        // a different object from the live record of the same window.
        CPlayWndInfo *p = reg->getPlaybackWndInfo(wnd(0x10));
        QCOMPARE(p->m_nWndNo, 0);
        QVERIFY(p != a);
        QCOMPARE(reg->getPlayWndInfo(wnd(0x10)), p); // playback wins over live
        // getPlayWndInfo also searches the popup table, so a popup window's record is found
        // through it.
        CPlayWndInfo *u = reg->getPopupWndInfo(wnd(0x30));
        QCOMPARE(reg->getPlayWndInfo(wnd(0x30)), u);
        QVERIFY(!reg->getPlaybackWndInfo(nullptr));
        QVERIFY(!reg->getPopupWndInfo(nullptr));

        // findWndByChannel scans the records' channel ids and returns the window handle, or null
        // when no record plays that channel.
        a->m_strChannelId = "ch-a";
        b->m_strChannelId = "ch-b";
        QCOMPARE(reg->findWndByChannel("ch-b"), wnd(0x20));
        QVERIFY(!reg->findWndByChannel("ch-z"));
    }

    void liveHandleBinding()
    {
        auto *reg = CGlobalRegistry::instance();
        CPlayWndInfo *rec = reg->getPlayWndInfo(wnd(0x10));
        // Binding sets the record's handle and play kind 1, and stores the handle in two maps: one
        // to the record and one to the channel.
        reg->bindLiveHandle(7, "ch-1", rec);
        QCOMPARE(rec->m_nPlayHandle, 7);
        QCOMPARE(rec->m_nPlayKind, 1);
        QCOMPARE(reg->m_liveHandleWnds.value(7), rec);
        QCOMPARE(reg->m_liveHandleChannels.value(7), QString("ch-1"));

        // A window rebound to a newer handle keeps its state when the old handle goes.
        reg->bindLiveHandle(8, "ch-1", rec);
        // Handle 7 is no longer the record's current handle, so unbinding it only drops the map
        // entries and leaves m_nPlayHandle at 8.
        reg->unbindLiveHandle(7);
        QCOMPARE(rec->m_nPlayHandle, 8);
        QVERIFY(!reg->m_liveHandleWnds.contains(7));
        // Unbinding the record's current handle resets it: handle 0 and an empty channel id.
        reg->unbindLiveHandle(8);
        QCOMPARE(rec->m_nPlayHandle, 0);
        QVERIFY(rec->m_strChannelId.isEmpty());
        QVERIFY(reg->m_liveHandleChannels.isEmpty());
        reg->unbindLiveHandle(99); // unknown: nothing
        // A null record is not mapped at all.
        reg->bindLiveHandle(1, "x", nullptr);
        QVERIFY(reg->m_liveHandleWnds.isEmpty());
    }

    // A window's stream replaced by another (the next range of its channel, or another channel
    // played there before the old stream's close is reported): the old handle frees the channel
    // it was bound with and leaves the window's own playback alone.
    void playbackHandlesOfOneRecord_data()
    {
        // Both rows bind handles 11 and 12 to one record; only the channel of the second handle
        // differs.
        QTest::addColumn<QString>("second");
        QTest::newRow("the next range of the channel") << "ch-1";
        QTest::newRow("another channel") << "ch-9";
    }

    void playbackHandlesOfOneRecord()
    {
        QFETCH(QString, second);
        auto *reg = CGlobalRegistry::instance();
        CPlayWndInfo *rec = reg->getPlaybackWndInfo(wnd(0x40));
        // The record's pbs._mode is what taskModeOfHandle reports for each handle bound to this
        // record.
        rec->pbs._mode = 2;
        reg->addPlaybackMap(11, "ch-1", rec);
        // Both handles now map to rec, but pbs._handle follows the newest one, 12.
        reg->addPlaybackMap(12, second, rec);
        QCOMPARE(reg->playbackWndsOfChannel(second), QList<CPlayWndInfo *>{rec});
        QCOMPARE(reg->playbackHandlesOf(rec).size(), 2);
        // Example: with "ch-1" both handles 11 and 12 share the channel, so the count is 2; with
        // "ch-9" only handle 12 is listed.
        QCOMPARE(reg->handlesOfChannel(second).size(), second == "ch-1" ? 2 : 1);
        QCOMPARE(reg->findPlaybackWnd(11), rec);
        QCOMPARE(rec->pbs._handle, 12);
        QCOMPARE(reg->taskModeOfHandle(11), 2);
        QCOMPARE(reg->taskModeOfHandle(12), 2);

        rec->m_bSound = true;
        // Removing the older handle drops it from the maps and from its channel's list, but the
        // record keeps the channel, handle and sound of stream 12.
        reg->removePlaybackMap(11);
        QVERIFY(!reg->findPlaybackWnd(11));
        QCOMPARE(reg->handlesOfChannel("ch-1").isEmpty(), second != "ch-1");
        QCOMPARE(reg->handlesOfChannel(second), QList<int>{12});
        QCOMPARE(rec->m_strChannelId, second);
        QCOMPARE(rec->m_nPlayHandle, 12);
        QVERIFY(rec->m_bSound);
        QCOMPARE(reg->playbackWndsOfChannel(second), QList<CPlayWndInfo *>{rec});

        // Removing the record's last handle resets it: empty channel, handle 0, sound off, and no
        // channel lists it any more.
        reg->removePlaybackMap(12);
        QVERIFY(rec->m_strChannelId.isEmpty());
        QCOMPARE(rec->m_nPlayHandle, 0);
        QVERIFY(!rec->m_bSound);
        QVERIFY(reg->playbackWndsOfChannel(second).isEmpty());
        QVERIFY(reg->handlesOfChannel(second).isEmpty());
        QVERIFY(!reg->hasTaskForHandle(12));

        // Removing a handle that is no longer mapped logs "PlayBackStatusError!" at debug level;
        // ignoreMessage also fails the test if that message is not logged.
        QTest::ignoreMessage(QtDebugMsg, "PlayBackStatusError!");
        reg->removePlaybackMap(12);
    }

    void downloadTaskRemoval()
    {
        auto *reg = CGlobalRegistry::instance();
        PlaybackTask task;
        // addDownloadMap writes the handle into the task it registers.
        reg->addDownloadMap(21, "ch-2", &task);
        QCOMPARE(task.handle, 21);
        QCOMPARE(reg->downloadTask(21), &task);
        // A download handle reports the PlaybackTask::DownloadKind mode instead of a record's
        // pbs._mode.
        QCOMPARE(reg->taskModeOfHandle(21), int(PlaybackTask::DownloadKind));
        QCOMPARE(reg->handlesOfChannel("ch-2"), QList<int>{21});
        // removePlaybackMap removes download handles as well as window handles.
        reg->removePlaybackMap(21);
        QVERIFY(!reg->hasTaskForHandle(21));
        QVERIFY(!reg->downloadTask(21));
        QVERIFY(reg->handlesOfChannel("ch-2").isEmpty());
        // The task belongs to the download queue: the registry only forgot it.
        QCOMPARE(task.handle, 21);
    }

    // Each handle, a window's or a download's, leaves its channel free once it goes.
    void removeFreesTheChannel()
    {
        auto *reg = CGlobalRegistry::instance();
        CPlayWndInfo *rec = reg->getPlaybackWndInfo(wnd(0x50));
        reg->addPlaybackMap(31, "ch-3", rec);
        reg->removePlaybackMap(31);
        QVERIFY(reg->handlesOfChannel("ch-3").isEmpty());
        QVERIFY(!reg->findPlaybackWnd(31));
        QCOMPARE(rec->m_nPlayHandle, 0);

        // The same rule holds for a download handle: removing it frees its channel.
        PlaybackTask task;
        reg->addDownloadMap(32, "ch-4", &task);
        reg->removePlaybackMap(32);
        QVERIFY(!reg->hasTaskForHandle(32));
        QVERIFY(reg->handlesOfChannel("ch-4").isEmpty());
    }

    // A window lets its stream go before the stream's close report (its range ended, or the SDK
    // no longer knew it at the stop): the window and the channel are free at once, and that
    // report, coming after the SDK gave the handle to another stream, leaves the other alone.
    // A let-go stream whose close never comes is not waited for past the next one let go under
    // the handle.
    void letGoStreamsWaitForTheirCloseReports()
    {
        auto *reg = CGlobalRegistry::instance();
        CPlayWndInfo *a = reg->getPlaybackWndInfo(wnd(0x60));
        CPlayWndInfo *b = reg->getPlaybackWndInfo(wnd(0x61));
        reg->addPlaybackMap(41, "ch-5", a);
        // Passing the record means the window lets the stream go. The record and the channel are
        // freed at once, while the handle stays pending for its close report.
        reg->removePlaybackMap(41, a);
        QCOMPARE(a->m_nPlayHandle, 0);
        QVERIFY(reg->handlesOfChannel("ch-5").isEmpty());
        QVERIFY(reg->playbackWndsOfChannel("ch-5").isEmpty());
        QVERIFY(!reg->findPlaybackWnd(41));

        // The handle is given to another stream on another channel while a's close report is still
        // to come.
        reg->addPlaybackMap(41, "ch-6", b);
        // This unqualified removal uses up a's pending close and does not touch b's live binding.
        reg->removePlaybackMap(41); // a's close report
        QCOMPARE(reg->findPlaybackWnd(41), b);
        QVERIFY(reg->isWndStream(41));
        QCOMPARE(b->m_nPlayHandle, 41);
        QCOMPARE(reg->handlesOfChannel("ch-6"), QList<int>{41});
        QCOMPARE(reg->playbackWndsOfChannel("ch-6"), QList<CPlayWndInfo *>{b});

        // b lets its stream go, whose close report never comes; a plays under the handle again
        // and lets it go: the next close report is a's, and nothing waits after it.
        reg->removePlaybackMap(41, b);
        // Handle 41 goes to a again; b's earlier let-go stream is still pending under it.
        reg->addPlaybackMap(41, "ch-5", a);
        reg->removePlaybackMap(41, a);
        // One close report is enough: b's never-reported stream is not waited for past a's later
        // let-go, so nothing stays pending after it.
        reg->removePlaybackMap(41);
        QVERIFY(!reg->hasTaskForHandle(41));
        QVERIFY(reg->handlesOfChannel("ch-5").isEmpty());
        QVERIFY(reg->handlesOfChannel("ch-6").isEmpty());
    }

    void logPoolNumbersAndReusesRecords()
    {
        auto *reg = CGlobalRegistry::instance();
        // The pool numbers new records from 1 upward.
        AlarmLogRecord *r1 = reg->newLogRecord();
        AlarmLogRecord *r2 = reg->newLogRecord();
        AlarmLogRecord *r3 = reg->newLogRecord();
        QCOMPARE(r1->id, 1);
        QCOMPARE(r2->id, 2);
        QCOMPARE(r3->id, 3);
        r2->text = "old";
        QCOMPARE(reg->findLogRecord(2), r2);

        // markLogRead sets the read flag and returns the record to the pool, so findLogRecord no
        // longer finds id 2.
        reg->markLogRead(2);
        QVERIFY(r2->read);
        QVERIFY(!reg->findLogRecord(2));
        reg->markLogRead(2);  // already free: ignored
        reg->markLogRead(42); // unknown: ignored

        // A freed record is handed out again with its id and its old contents. Whoever fills it
        // must overwrite the text.
        AlarmLogRecord *again = reg->newLogRecord();
        QCOMPARE(again, r2);
        QCOMPARE(again->id, 2);
        QCOMPARE(again->text, QString("old")); // the filler overwrites it
        QCOMPARE(reg->findLogRecord(2), r2);
        // Fresh ids continue after the highest issued so far, here 4.
        QCOMPARE(reg->newLogRecord()->id, 4);
    }

    void logPoolFromSeveralThreads()
    {
        // Records are handed out on the GUI thread while a trimming worker returns them.
        auto *reg = CGlobalRegistry::instance();
        // 2000 records are handed out first, so the worker has ids to return while the main thread
        // takes more.
        QList<int> ids;
        for (int i = 0; i < 2000; ++i)
            ids.append(reg->newLogRecord()->id);
        std::atomic<bool> done{false};
        // The worker frees every id in the list while the GUI thread keeps taking records at the
        // same time.
        QThread *trimmer = QThread::create([&] {
            for (int id : ids)
                reg->markLogRead(id);
            done = true;
        });
        trimmer->start();
        QSet<int> inUse;
        for (int i = 0; i < 2000; ++i) {
            AlarmLogRecord *r = reg->newLogRecord();
            // A repeated id would mean one record was handed to two owners.
            QVERIFY(!inUse.contains(r->id)); // never handed out twice
            inUse.insert(r->id);
        }
        // The worker gets up to 10 seconds to finish.
        QVERIFY(trimmer->wait(10000));
        delete trimmer;
        QVERIFY(done);
        // The worker frees each listed id once, and only freed records are handed out again. So
        // every record taken in the second loop must still be live at the end.
        for (int id : inUse)
            QVERIFY(reg->findLogRecord(id));
    }

    void pendingReconnects()
    {
        auto *reg = CGlobalRegistry::instance();
        auto *e1 = new OfflineReconnectEntry{wnd(0x10), "ch-1", 1, 1};
        reg->addPendingReconnect(e1);
        // A null entry is not added.
        reg->addPendingReconnect(nullptr);
        QCOMPARE(reg->pendingReconnects().size(), 1);
        OfflineReconnectEntry outside; // not in the list: must not be deleted
        // releaseWidget on an entry that is not in the list leaves the list unchanged; the entry
        // here lives on the stack.
        reg->releaseWidget(&outside);
        QCOMPARE(reg->pendingReconnects().size(), 1);
        // The entry leaves the list, and the test does not delete e1 itself afterwards.
        reg->releaseOfflineEntry(e1);
        QVERIFY(reg->pendingReconnects().isEmpty());
    }

    void gpsDevices()
    {
        auto *reg = CGlobalRegistry::instance();
        // After two adds and one remove, d1 is still a GPS device and is listed once, at index 0.
        reg->addGpsDevice("d1");
        reg->addGpsDevice("d1");
        reg->removeGpsDevice("d1");
        QVERIFY(reg->isGpsDevice("d1"));
        QCOMPARE(reg->gpsDeviceAt(0), QString("d1"));
        // Indexes out of range, negative or past the end, give an empty string.
        QVERIFY(reg->gpsDeviceAt(-1).isEmpty());
        QVERIFY(reg->gpsDeviceAt(1).isEmpty());
    }

    void broadcastValues()
    {
        auto *reg = CGlobalRegistry::instance();
        QVERIFY(!reg->isBroadcasting());
        // A fresh registry is not broadcasting and holds handle -1.
        QCOMPARE(reg->broadcastHandle(), -1);
        // toggleBroadcasting flips the flag, and the handle is set separately.
        reg->toggleBroadcasting();
        reg->setBroadcastHandle(5);
        QVERIFY(reg->isBroadcasting());
        QCOMPARE(reg->broadcastHandle(), 5);
        // In a fresh registry m_ptzSpeed reads 5.
        QCOMPARE(reg->m_ptzSpeed, 5);
    }
};

// The registry's maps reach the channel nodes of the organisation.
class TestRegistryAndNodes : public QObject
{
    Q_OBJECT

    CDeviceManager *m_devices = nullptr;

private slots:
    // Each test gets a new device manager loaded with device S (single channel S1) and device M
    // (channels M1 and M2), all under one department.
    void init()
    {
        m_devices = new CDeviceManager;
        CFLOrganization doc;
        const QByteArray xml =
            "<Organization><Department id=\"1\" type=\"x\" name=\"Top\">"
            "<Device id=\"S\" type=\"t\" model=\"m\" manufacturer=\"0\" ip=\"10.0.0.1\" "
            "title=\"S title\" desc=\"\" channel=\"1\" rights=\"9001:1$9002:1\">"
            "<Channel num=\"1\" id=\"S1\" camera=\"c\" title=\"S1 title\" type=\"0\"/></Device>"
            "<Device id=\"M\" type=\"t\" model=\"m\" manufacturer=\"0\" ip=\"10.0.0.2\" "
            "title=\"M title\" desc=\"\" channel=\"2\" rights=\"9001:1,2$9002:1,2\">"
            "<Channel num=\"1\" id=\"M1\" camera=\"c\" title=\"M1 title\" type=\"0\"/>"
            "<Channel num=\"2\" id=\"M2\" camera=\"c\" title=\"M2 title\" type=\"0\"/></Device>"
            "</Department></Organization>";
        // Parse returns 0 on success; loading an unparsed document would leave no channels to look
        // up.
        QCOMPARE(doc.Parse(xml.constData()), 0);
        m_devices->loadOrganization(&doc);
    }
    // The registry is released before the device manager is deleted.
    void cleanup()
    {
        CGlobalRegistry::release();
        delete m_devices;
        m_devices = nullptr;
    }

    void channelLookUp_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("channel");
        // findChannelNode resolves a channel id directly and a single-channel device id to its
        // channel. It gives null for a device with several channels, for an unknown id and for an
        // empty id.
        QTest::newRow("channel") << "M2" << "M2";
        QTest::newRow("single-channel device") << "S" << "S1";
        QTest::newRow("device of several channels") << "M" << "";
        QTest::newRow("unknown") << "Z" << "";
        QTest::newRow("empty") << "" << "";
    }
    void channelLookUp()
    {
        QFETCH(QString, id);
        QFETCH(QString, channel);
        CChannel *node = CGlobalRegistry::instance()->findChannelNode(id);
        QCOMPARE(node ? node->id() : QString(), channel);
    }

    void liveHandleOnTheNode()
    {
        auto *reg = CGlobalRegistry::instance();
        CChannel *m1 = CDeviceManager::getChannel("M1");
        CPlayWndInfo *rec = reg->getPlayWndInfo(wnd(0x10));
        rec->m_nStream = 2;
        // On a known channel, binding adds the handle to the node's playHandles and points the
        // record's m_pChannelLive at the node's videoAdjust, copying the record's stream (2).
        reg->bindLiveHandle(5, "M1", rec);
        QVERIFY(m1->playHandles().contains(5));
        QCOMPARE(rec->m_pChannelLive, m1->videoAdjust());
        QCOMPARE(m1->videoAdjust()->stream, 2);

        // Unbinding removes the handle from the node as well.
        reg->unbindLiveHandle(5);
        QVERIFY(!m1->playHandles().contains(5));

        CPlayWndInfo *other = reg->getPlayWndInfo(wnd(0x20));
        reg->bindLiveHandle(6, "Z9", other); // no node: no link
        QVERIFY(!other->m_pChannelLive);
        QCOMPARE(other->m_nPlayHandle, 6);
    }

    void playbackAndDownloadOnTheNode()
    {
        auto *reg = CGlobalRegistry::instance();
        CChannel *m2 = CDeviceManager::getChannel("M2");
        CPlayWndInfo *rec = reg->getPlaybackWndInfo(wnd(0x30));
        // A playback handle writes its handle, window and the address of rec->pbs into the node.
        reg->addPlaybackMap(11, "M2", rec);
        QCOMPARE(m2->playbackHandle, 11);
        QCOMPARE(m2->playbackWindow, wnd(0x30));
        QCOMPARE(m2->playbackRecord, static_cast<void *>(&rec->pbs));
        // Removing the handle clears all three node fields.
        reg->removePlaybackMap(11);
        QCOMPARE(m2->playbackHandle, 0);
        QVERIFY(!m2->playbackWindow);
        QVERIFY(!m2->playbackRecord);

        PlaybackTask task;
        reg->addDownloadMap(12, "S", &task); // the single channel of device S
        CChannel *s1 = CDeviceManager::getChannel("S1");
        QCOMPARE(s1->playbackHandle, 12);
        // A download has no window, so only the handle and the task pointer are written to the
        // node.
        QVERIFY(!s1->playbackWindow);
        QCOMPARE(s1->playbackRecord, static_cast<void *>(&task));
        reg->removePlaybackMap(12);
        QCOMPARE(s1->playbackHandle, 0);
        QVERIFY(!s1->playbackRecord);
    }
};

// Runs both test classes in turn and ORs their results, so a failure in either gives a non-zero
// status.
static int runGlobalRegistryTests(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int status = 0;
    {
        TestGlobalRegistry t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestRegistryAndNodes t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}
CLIENT_TEST_REGISTER(runGlobalRegistryTests)
#include "tst_cglobalregistry.moc"
