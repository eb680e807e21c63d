/*
 * Runs four Qt Test suites against the client's private callback layer: messages, frames, alarms
 * and progress reports are pushed as the SDK would push them, and the signals that CClient and
 * CClientPrivate emit are checked. A SignalRecorder watches both objects, describeSignal turns
 * each recorded signal into "name(args)" text, and the tests compare sorted lists of that text
 * with expected lists. The CClient and CGlobalRegistry singletons and the ModalSeam answerer are
 * shared by all suites, so every suite resets what it changes in its cleanup. Waiting relies on
 * flush(), which sends a marked talk message and waits for it as a barrier behind every earlier
 * message. runCClientPrivateTests runs the suites one after another in a single QApplication.
 */
#include <QtTest>
#include <QStandardItemModel>

#include "cclient.h"
#include "cclientprivate.h"
#include "cdevicemanager.h"
#include "florganization.h"
#include "cglobalregistry.h"
#include "corsett_control.h"
#include "cplaywndinfo.h"
#include "fancymessagebox.h"
#include "helper_common.h"
#include "helper_sdkpush.h"
#include "helper_signalrecorder.h"
#include "modalseam.h"
#include "playbacktask.h"

namespace {


// Talk-result parameter that no test message uses: flush() sends a type 11 message with it, and
// recorded() drops the resulting talkResult so the barrier never shows up in expected lists.
const int kSentinel = -4242;

// Builds "name(a,b,...)" from a recorded signal so that whole emissions compare as plain strings;
// for example, a videoClosed carrying an empty string and a null pointer becomes
// "videoClosed(,0x0)".
QString describeSignal(const RecordedSignal &r)
{
    QStringList args;
    for (const QVariant &v : r.args) {
        // Void pointers print as lowercase hex after "0x", so a window handle 0x8000 reads
        // "0x8000"; enumerations print as the int stored in the variant rather than through
        // toString().
        if (v.userType() == QMetaType::VoidStar)
            args << QString("0x%1").arg(quintptr(v.value<void *>()), 0, 16);
        else if (QMetaType::typeFlags(v.userType()) & QMetaType::IsEnumeration)
            args << QString::number(*static_cast<const int *>(v.constData()));
        else
            args << v.toString();
    }
    // The recorded name is a byte array, so it is read as Latin-1 before it is formatted.
    return QString("%1(%2)").arg(QString::fromLatin1(r.name), args.join(','));
}

} // namespace

// Pushes messages through sdkpush into the client singleton and checks the signals of the facade
// and the private object. Before each test a live window is bound to handle 41 and channel "ch-8",
// so the tests can also see that a message leaves other windows alone.
class TestClientPrivate : public QObject
{
    Q_OBJECT

    SignalRecorder *m_rec = nullptr;
    // Window record at 0x8000 that init() binds to handle 41; tests check that it keeps that
    // handle and whether it has started reconnecting.
    CPlayWndInfo *m_live = nullptr;

    CClient *client() { return CClient::instance(); }
    CClientPrivate *priv() { return CClient::instance()->clientPrivate(); }

    // Everything recorded except the sentinel, in a stable order.
    QStringList recorded() const
    {
        QStringList out;
        for (const RecordedSignal &r : m_rec->all()) {
            // The barrier is recognised by its second argument only, so a real talkResult with any
            // other parameter still counts.
            if (r.name == "talkResult" && r.args.value(1).toInt() == kSentinel)
                continue;
            out << describeSignal(r);
        }
        // Sorted because separate handlers can emit in any order; every caller sorts its expected
        // list to match.
        out.sort();
        return out;
    }

    // Pushes a message that every earlier message has been handled before it arrives.
    void flush()
    {
        // Remembers the talkResult count so the wait below looks for exactly one new emission, the
        // barrier's own.
        const int before = m_rec->count("talkResult");
        sdkpush::message(11, kSentinel, "", 0, "");
        // QTRY_COMPARE keeps processing events until the count matches or its time-out runs out,
        // so messages queued before the barrier get handled along the way.
        QTRY_COMPARE(m_rec->count("talkResult"), before + 1);
        // One more pass delivers events that handlers posted while the barrier itself was being
        // handled.
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase()
    {
        // Queued signals that carry void pointers need this type registered, or they could not be
        // recorded across threads.
        qRegisterMetaType<void *>("void*");
        // Clears the control state before init() registers the callbacks, so messages from an
        // earlier run cannot leak in.
        CorsettControl::reset();
        CClient::instance()->init(); // the stand-in delivers to the registered callbacks
        m_rec = new SignalRecorder;
        m_rec->watch(client());
        // Both the facade and the private object are watched, which is why a relayed signal can
        // appear twice in an expected list.
        m_rec->watch(priv());
        // With no delay, restorePreview follows a link-back message at once; the tests that check
        // the delay set their own value and put it back to zero.
        priv()->setRestoreDelay(0);
    }
    void cleanupTestCase()
    {
        // The stand-in's thread stops first: a callback in flight still finds the recorder.
        CClient::release();
        delete m_rec;
    }
    void init()
    {
        auto *reg = CGlobalRegistry::instance();
        // No plan is running unless a test says so; the failure-text tests depend on this.
        reg->m_planState = 0;
        m_live = reg->getPlayWndInfo(wnd(0x8000));
        m_live->m_nOpenType = 1;
        m_live->m_nStream = 2;
        // Binds handle 41 and channel "ch-8" to the window, the pair that type 8 messages in these
        // tests refer to.
        reg->bindLiveHandle(41, "ch-8", m_live);
        ModalSeam::clearRequests();
        // Any message box is answered Ok by default so that nothing waits on a modal dialog.
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
        // Cleared last, so signals raised by the setup above are not counted.
        m_rec->clear();
    }
    void cleanup()
    {
        // An empty answerer takes the default back; a test's lambda must not outlive the test.
        ModalSeam::setAnswerer({});
        // Releasing the registry gives each test fresh window, handle and log records.
        CGlobalRegistry::release();
        // A type 13 message stores the server version, and that version decides whether a
        // device-list message also asks for input lists, so it must not carry over into the next
        // test.
        client()->m_serverVersion.clear();
    }

    void messageTypes_data()
    {
        // The first five columns are the arguments of one SDK message in call order; "expected"
        // holds the described signals that the message alone should cause.
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("param");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("value");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QStringList>("expected");

        // A lost link saves the preview, closes video and logs a notice; the matching restore
        // appears only in the "link back" row.
        QTest::newRow("0 link lost") << 0 << 0 << QByteArray() << 0 << QByteArray()
            << QStringList{"cmsServerStatus(0)", "savePreview(true)", "videoClosed(,0x0)",
                           "cmsServerStatus(0)", "sysLog(1,Tip.CMS disconnected)"};
        QTest::newRow("0 link back") << 0 << 1 << QByteArray() << 0 << QByteArray()
            << QStringList{"cmsServerStatus(1)", "cmsServerStatus(1)",
                           "sysLog(1,Tip.ReLogin successfully)", "restorePreview(true)"};
        QTest::newRow("1 grant") << 1 << 3 << QByteArray("grant text") << 7 << QByteArray()
            << QStringList{"grantResult(3,grant text,7)"};
        QTest::newRow("1 organisation") << 1 << 8 << QByteArray() << 12
            << QByteArray("<Organize/>") << QStringList{"updateOrganization(<Organize/>,12)", "organisationChanged()"};
        // The facade relays the companion's device state as its own signal.
        QTest::newRow("2 device state") << 2 << 1 << QByteArray("dev-1") << 0 << QByteArray()
            << QStringList{"deviceStatusChanged(dev-1,1)", "deviceStatusChanged(dev-1,1)"};
        QTest::newRow("3 video exception") << 3 << 2 << QByteArray() << 0 << QByteArray("ch-x")
            << QStringList{"videoException(2,ch-x)"};
        QTest::newRow("4 user modified") << 4 << 0 << QByteArray() << 0 << QByteArray()
            << QStringList{"restartApp(4)", "sysLog(1,Tip.Warnning, User has been modifyed!)"};
        QTest::newRow("5 user locked") << 5 << 0 << QByteArray() << 0 << QByteArray()
            << QStringList{"restartApp(5)", "sysLog(1,Tip.User has been locked!)"};
        // The server version is empty here, so the device-list message also asks for the input
        // list; deviceListOfNewServerAsksNoInputList covers the case where a version is known.
        QTest::newRow("6 device list, old server") << 6 << 0 << QByteArray() << 0 << QByteArray()
            << QStringList{"deviceListChanged()", "onGetInputList()"};
        QTest::newRow("7 e-map changed") << 7 << 0 << QByteArray() << 0 << QByteArray()
            << QStringList{};
        // The described arguments run value then param: value 55 and param -3 give
        // "playBackFiled(55,-3)".
        QTest::newRow("9 playback failed") << 9 << -3 << QByteArray() << 55 << QByteArray()
            << QStringList{"playBackFiled(55,-3)"};
        QTest::newRow("10 playback closed") << 10 << 0 << QByteArray() << 56 << QByteArray()
            << QStringList{"playBackClosed(56)"};
        QTest::newRow("11 talk") << 11 << 1 << QByteArray("dev-2") << 9 << QByteArray()
            << QStringList{"talkResult(11,1,9,dev-2)"};
        QTest::newRow("12 presets") << 12 << 0 << QByteArray() << 0 << QByteArray("cam-1")
            << QStringList{"updatePrePoint(cam-1)"};
        // A negative param on a presets message is dropped without any signal.
        QTest::newRow("12 negative") << 12 << -1 << QByteArray() << 0 << QByteArray("cam-1")
            << QStringList{};
        // No signal is emitted; messageTypes checks instead that the version text landed in
        // m_serverVersion.
        QTest::newRow("13 server version") << 13 << 0 << QByteArray() << 0
            << QByteArray("20200101") << QStringList{};
        QTest::newRow("14 snapshot") << 14 << 0 << QByteArray() << 0 << QByteArray("/p/a.jpg")
            << QStringList{"captureResult(0,/p/a.jpg)", "captureFinished(/p/a.jpg)"};
        // For type 14 the param selects the result kind: 0 snapshot, 1 e-map, and the next row
        // shows that 2 emits nothing.
        QTest::newRow("14 e-map") << 14 << 1 << QByteArray() << 3 << QByteArray("e")
            << QStringList{"getEmapResult(3,e)"};
        QTest::newRow("14 other") << 14 << 2 << QByteArray() << 3 << QByteArray("e")
            << QStringList{};
        QTest::newRow("15 close all") << 15 << 0 << QByteArray() << 0 << QByteArray()
            << QStringList{"videoClosed(,0x0)"};
        QTest::newRow("16 channel state") << 16 << 1 << QByteArray("ch-8") << 0 << QByteArray()
            << QStringList{"deviceChannelStatusChanged(ch-8,1)"};
        // Type 17 and a negative type emit nothing, so an unknown type is ignored rather than read
        // as one of the known ones.
        QTest::newRow("17 unknown") << 17 << 0 << QByteArray("x") << 0 << QByteArray("y")
            << QStringList{};
        QTest::newRow("negative type") << -1 << 0 << QByteArray("x") << 0 << QByteArray("y")
            << QStringList{};
    }
    void messageTypes()
    {
        QFETCH(int, type);
        QFETCH(int, param);
        QFETCH(QByteArray, text);
        QFETCH(int, value);
        QFETCH(QByteArray, data);
        QFETCH(QStringList, expected);
        // This test answers boxes with Cancel rather than Ok, so any box a message raises is
        // dismissed without a confirmation path running.
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Cancel); });

        sdkpush::message(type, param, text, value, data);
        expected.sort();
        // The list is first awaited, then compared again after flush(), so a late extra signal
        // fails the row instead of being missed.
        QTRY_COMPARE(recorded(), expected);
        flush();
        QCOMPARE(recorded(), expected);
        // Nothing touched the live window of another channel.
        QCOMPARE(m_live->m_nPlayHandle, 41);
        QVERIFY(!m_live->isReconnecting());
        if (type == 13)
            QCOMPARE(client()->m_serverVersion, QString("20200101"));
    }

    void organisationIsCopiedBeforeTheCallbackReturns()
    {
        // The helper scribbles over the SDK's buffer right after the call; the receiver on the
        // GUI thread must still see the document.
        QString seen;
        bool onGui = false;
        auto c = connect(priv(), &CClientPrivate::updateOrganization, this,
                         [&](char *doc, int) {
                             seen = QString::fromUtf8(doc);
                             onGui = QThread::currentThread() == thread();
                         });
        // Overwrites the SDK's buffer right after the callback returns, so only a copy made inside
        // the callback reads the original text.
        sdkpush::messageScribbled(1, 8, QByteArray(), 0, QByteArray("<Organize id=\"1\"/>"));
        QTRY_VERIFY(!seen.isEmpty());
        QCOMPARE(seen, QString("<Organize id=\"1\"/>"));
        // The connection uses this object's context, so onGui proves that the private object
        // delivered the signal on the GUI thread.
        QVERIFY(onGui);
        disconnect(c);
    }

    void deviceListOfNewServerAsksNoInputList()
    {
        // The version message goes first so it is known by the time the device-list message is
        // handled.
        sdkpush::message(13, 0, QByteArray(), 0, QByteArray("20200101"));
        sdkpush::message(6, 0, QByteArray(), 0, QByteArray());
        flush();
        // With a version known, only deviceListChanged is emitted and onGetInputList is not.
        QCOMPARE(recorded(), QStringList{"deviceListChanged()"});
    }

    void liveStreamStates_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QStringList>("expected");
        // "reconnect" is whether the window starts counting down to reopen its stream after the
        // state.
        QTest::addColumn<bool>("reconnect");
        // The window as describeSignal prints the void pointer passed for wnd(0x8000).
        const QString w = "0x8000";
        QTest::newRow("opened") << 0
            << QStringList{"videoOpened(41)", "videoOpened(ch-8," + w + ")", "videoException(" + w + ",)"} << false;
        QTest::newRow("closed") << 1
            << QStringList{"videoClosed(," + w + ")", "videoClosed(41)", "videoException(" + w + ",)"}
            << false;
        // States 2 to 4 only report progress text on the window, with no open, close or failure.
        QTest::newRow("request channel") << 2 << QStringList{"videoException(" + w + ",Request channel)"}
                                         << false;
        QTest::newRow("request rtsp") << 3 << QStringList{"videoException(" + w + ",Request Rtsp)"}
                                      << false;
        QTest::newRow("waiting data") << 4 << QStringList{"videoException(" + w + ",Waiting data)"}
                                      << false;
        // Negative states are failures: each adds videoFailed for handle 41 and a close of video,
        // and reconnect is true only for codes -101, -106, -114, -115 and the unknown -999, while
        // -113, -601 and -708 do not reconnect.
        QTest::newRow("ack failed") << -101
            << QStringList{"videoException(" + w + ",Tip.VIDEO_Rtsp_Ack_Failed.)", "videoFailed(41)", "videoClosed(,0x0)"}
            << true;
        QTest::newRow("mts disconnect") << -106
            << QStringList{"videoException(" + w + ",Tip.Mts disconnect.)", "videoFailed(41)", "videoClosed(,0x0)"} << true;
        QTest::newRow("no right") << -113
            << QStringList{"videoException(" + w + ",Tip.No right to monitor)", "videoFailed(41)", "videoClosed(,0x0)"}
            << false;
        QTest::newRow("device offline") << -114
            << QStringList{"videoException(" + w + ",Tip.DeviceOffLine.)", "videoFailed(41)", "videoClosed(,0x0)"} << true;
        QTest::newRow("device login") << -115
            << QStringList{"videoException(" + w + ",Tip.LoginDevice failed)", "videoFailed(41)", "videoClosed(,0x0)"}
            << true;
        QTest::newRow("no connect") << -601
            << QStringList{"videoException(" + w + ",No connect)", "videoFailed(41)", "videoClosed(,0x0)"} << false;
        QTest::newRow("no ss") << -708
            << QStringList{"videoException(" + w + ",No SS to use)", "videoFailed(41)", "videoClosed(,0x0)"} << false;
        QTest::newRow("unknown code") << -999
            << QStringList{"videoException(" + w + ",Tip.UnKnow_Error_1)", "videoFailed(41)", "videoClosed(,0x0)"} << true;
    }
    void liveStreamStates()
    {
        QFETCH(int, state);
        QFETCH(QStringList, expected);
        QFETCH(bool, reconnect);
        // Type 8 with the state as param, the live handle 41 and the window whose record init()
        // bound.
        sdkpush::messageWithWindow(8, state, 41, wnd(0x8000));
        expected.sort();
        QTRY_COMPARE(recorded(), expected);
        flush();
        QCOMPARE(recorded(), expected);
        // Checks the window's reconnect flag against the row.
        QCOMPARE(m_live->isReconnecting(), reconnect);
        // Everything the state does on shared records happens on the GUI thread.
        for (const RecordedSignal &r : m_rec->all())
            if (r.name == "videoException" && r.args.size() == 2)
                QVERIFY(r.guiThread);
    }

    // The closed report of a stream the window no longer shows (another one is bound to it now)
    // leaves the window's present video alone.
    void lateCloseReportOfAnEarlierStream()
    {
        // Handle 40 is not the one bound to the window, so only the close is reported and the
        // window keeps handle 41.
        sdkpush::messageWithWindow(8, 1, 40, wnd(0x8000));
        flush();
        QCOMPARE(recorded(), QStringList{"videoClosed(40)"});
        QCOMPARE(m_live->m_nPlayHandle, 41);
    }

    // A stream that fails after its open is told on the windows the operator looks at: the
    // alarm linkage window and the web map's video window as the live page's; a running plan's
    // own windows and a stream no window knows show no text.
    void streamFailureTextByOwner_data()
    {
        // openType is written into the live window's m_nOpenType and planState into the registry
        // before the failure arrives.
        QTest::addColumn<int>("openType");
        QTest::addColumn<int>("planState");
        QTest::addColumn<int>("handle");
        QTest::addColumn<bool>("told");
        QTest::newRow("alarm linkage window") << 3 << 0 << 41 << true;
        QTest::newRow("web map's video window") << 5 << 0 << 41 << true;
        QTest::newRow("a running plan's own window") << 4 << 1 << 41 << false;
        // Handle 99 is bound to no window, so the failure is reported but nothing is shown and
        // nothing reconnects.
        QTest::newRow("unknown handle") << 1 << 0 << 99 << false;
    }
    void streamFailureTextByOwner()
    {
        QFETCH(int, openType);
        QFETCH(int, planState);
        QFETCH(int, handle);
        QFETCH(bool, told);
        m_live->m_nOpenType = openType;
        CGlobalRegistry::instance()->m_planState = planState;
        // State -114 is the device-offline failure, whose text in liveStreamStates is
        // "Tip.DeviceOffLine.".
        sdkpush::messageWithWindow(8, -114, handle, wnd(0x8000));
        flush();
        // The failure reaches the facade, which announces a closed video, and the window
        // (whoever owns it) counts down to its reopen.
        QStringList expected{QString("videoFailed(%1)").arg(handle), "videoClosed(,0x0)"};
        // The text is expected only for the rows marked as told; videoFailed and the close are
        // expected in every row.
        if (told)
            expected << "videoException(0x8000,Tip.DeviceOffLine.)";
        expected.sort();
        QStringList got = recorded();
        got.sort();
        QCOMPARE(got, expected);
        // Only the bound handle 41 makes the window reconnect; for 99 no window is found to
        // reconnect.
        QCOMPARE(m_live->isReconnecting(), handle == 41);
    }

    void deviceStateNotices_data()
    {
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("notice");
        QTest::newRow("online") << QByteArray("D7") << 1 << "Tip.Device[Gate cam] is online";
        QTest::newRow("offline") << QByteArray("D7") << 0 << "Tip.Device[Gate cam] is offline";
        // A device missing from the loaded organisation produces no log line at all.
        QTest::newRow("not in the organisation") << QByteArray("Z1") << 1 << "";
    }
    void deviceStateNotices()
    {
        QFETCH(QByteArray, device);
        QFETCH(int, state);
        QFETCH(QString, notice);
        // Local device manager and organisation document; the XML holds one department with device
        // D7 titled "Gate cam" and a single channel.
        CDeviceManager devices;
        CFLOrganization doc;
        // Parse returns 0 on success, so a non-zero result stops the test before any message is
        // sent.
        QCOMPARE(doc.Parse("<Organization><Department id=\"1\" type=\"x\" name=\"Top\">"
                           "<Device id=\"D7\" type=\"t\" model=\"m\" manufacturer=\"0\" "
                           "ip=\"10.0.0.7\" title=\"Gate cam\" desc=\"\" channel=\"1\" "
                           "rights=\"9001:1\"><Channel num=\"1\" id=\"D7C1\" camera=\"c\" "
                           "title=\"c1\" type=\"0\"/></Device></Department></Organization>"),
                 0);
        // After loading, a state message for D7 can be turned into a notice that names the device
        // by its title.
        devices.loadOrganization(&doc);
        sdkpush::message(2, state, device, 0, QByteArray());
        flush();
        const auto logs = m_rec->named("sysLog");
        if (notice.isEmpty()) {
            QVERIFY(logs.isEmpty());
            return;
        }
        QCOMPARE(logs.size(), 1);
        QCOMPARE(logs[0].args.value(1).toString(), notice);
        // The first sysLog argument is the id of the log record that the registry keeps for the
        // notice.
        AlarmLogRecord *r = CGlobalRegistry::instance()->findLogRecord(logs[0].args.value(0).toInt());
        QVERIFY(r);
        QCOMPARE(r->sourceId, QString::fromLatin1(device));
        QCOMPARE(r->deviceId, QString::fromLatin1(device)); // the device the line names
        // The record names the device as both source and device and has type -1, the type the
        // link-back notice in serverLinkLossAndReturn also has.
        QCOMPARE(r->type, -1);
    }

    void playbackStarted()
    {
        // Type 9 with param 0 and a window reports playback started on that window; messageTypes
        // covers param -3 without a window as a failure.
        sdkpush::messageWithWindow(9, 0, 55, wnd(0x9000));
        flush();
        QCOMPARE(recorded(), QStringList{"playbackPlayed(0x9000)"});
    }

    void failedSnapshotWarns()
    {
        // A value of -1 marks the capture as failed, and the result signal carries it through
        // unchanged.
        sdkpush::message(14, 0, QByteArray(), -1, QByteArray("/p/a.jpg"));
        flush();
        QCOMPARE(recorded(), QStringList{"captureResult(-1,/p/a.jpg)"});
        // ModalSeam records each box request, so the warning can be checked without showing a
        // dialog.
        const auto boxes = ModalSeam::requests();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].icon, QMessageBox::Warning);
        QCOMPARE(boxes[0].title, QString("System.Prompt"));
        // The picture that is missing is named.
        QCOMPARE(boxes[0].text, QString("Tip.Capture faild!\nTip.File not saved: %1")
                                    .arg(QDir::toNativeSeparators(QFileInfo("/p/a.jpg").absoluteFilePath())));
    }

    void framesAreCopiedAndDeliveredOnTheGuiThread()
    {
        QByteArray seen;
        int width = 0;
        long hWnd = 0;
        bool onGui = false;
        auto c = connect(client(), &CClient::bufferChanged, this,
                         [&](const char *data, int w, int h, long wnd) {
                             // Frame length for YUV 4:2:0: luma w*h plus two chroma planes of
                             // ceil(w/2)*ceil(h/2); for 4 x 2 that is 8 + 2*2*1 = 12 bytes, the
                             // length of "ABCDEFGHIJKL".
                             seen = QByteArray(data, w * h + 2 * ((w + 1) / 2) * ((h + 1) / 2));
                             width = w;
                             hWnd = wnd;
                             onGui = QThread::currentThread() == thread();
                         });
        sdkpush::onThread([] {
            QByteArray frame("ABCDEFGHIJKL"); // 4 x 2 YUV 4:2:0
            CClientPrivate::realFrameCallBack(0, frame.constData(), 4, 2, 0x7000);
            // Overwrites the buffer right after the call, so the GUI thread sees the letters only
            // if the callback copied the frame.
            frame.fill('#');
            // Sizes that cannot be a frame are dropped, never read.
            CClientPrivate::realFrameCallBack(0, frame.constData(), 0, 2, 0x7000);
            CClientPrivate::realFrameCallBack(0, frame.constData(), 4, -2, 0x7000);
            CClientPrivate::realFrameCallBack(0, frame.constData(), 100000, 100000, 0x7000);
            // A playback frame with null data must also be dropped.
            CClientPrivate::playbackFrameCallBack(0, nullptr, 4, 2, 0x7000);
        });
        QTRY_COMPARE(seen, QByteArray("ABCDEFGHIJKL"));
        QCOMPARE(width, 4);
        QCOMPARE(hWnd, 0x7000L);
        QVERIFY(onGui);
        flush();
        // One bufferChanged in total shows that none of the invalid sizes was emitted.
        QCOMPARE(m_rec->count("bufferChanged"), 1);
        disconnect(c);

        QByteArray info;
        c = connect(client(), &CClient::infoFrameCallBack, this,
                    [&](long sub, const char *data, long size, long) {
                        // Appends sub to the copied bytes so that both travel in one comparison:
                        // data "fish" with sub 3 gives "fish3".
                        info = QByteArray(data, int(size)) + QByteArray::number(qlonglong(sub));
                    });
        sdkpush::onThread([] {
            QByteArray buf("fish");
            CClientPrivate::infoFrameCallBack(0, 0, 3, buf.constData(), 4, 0x7000);
            buf.fill('#');
            // A negative size is dropped, so the count below stays at one.
            CClientPrivate::infoFrameCallBack(0, 0, 3, buf.constData(), -1, 0x7000);
        });
        QTRY_COMPARE(info, QByteArray("fish3"));
        flush();
        QCOMPARE(m_rec->count("infoFrameCallBack"), 1);
        disconnect(c);
    }

    void framesWaitingForTheGuiThreadDoNotPileUp()
    {
        // While the GUI thread is busy, only the newest frame of each window waits for it.
        QList<QByteArray> seen;
        QList<long> windows;
        auto c = connect(client(), &CClient::bufferChanged, this,
                         [&](const char *data, int, int, long wnd) {
                             // Each 2 x 2 frame is 4 + 2*1*1 = 6 bytes, and the six digits of
                             // 100000 + i fill it exactly.
                             seen << QByteArray(data, 6);
                             windows << wnd;
                         });
        sdkpush::onThread([] {
            for (int i = 0; i < 50; ++i) {
                const QByteArray frame = QByteArray::number(100000 + i); // 2 x 2 frame, 6 bytes
                CClientPrivate::realFrameCallBack(0, frame.constData(), 2, 2, 0x7100);
            }
            // A frame for another window is held separately and is not replaced by the frames of
            // 0x7100.
            CClientPrivate::realFrameCallBack(0, "ABCDEF", 2, 2, 0x7200);
        });
        QTRY_COMPARE(seen.size(), 2);
        flush();
        // Only the last of the 50 frames for 0x7100 arrives, then the one for 0x7200.
        QCOMPARE(seen, (QList<QByteArray>{"100049", "ABCDEF"}));
        QCOMPARE(windows, (QList<long>{0x7100, 0x7200}));
        disconnect(c);
    }

    void callbacksWithoutUserValueDoNothing()
    {
        sdkpush::onThread([] {
            // Each callback gets a null user value as its last argument, so none can find the
            // private object to emit from.
            CClientPrivate::messageCallBack(2, 1, "dev", 0, 0, "", nullptr);
            CClientPrivate::gpsCallBack("dev", 1, "$GP", 3, nullptr);
            CClientPrivate::alarmCallBack(1, "dev", 0, 1, 0, nullptr);
            CClientPrivate::progressCallBack(41, 50, nullptr);
        });
        flush();
        QVERIFY(recorded().isEmpty());
    }

    void gpsAndAlarm()
    {
        // The private object's pointer is the user value that the callbacks use to find their
        // receiver.
        void *user = priv();
        sdkpush::onThread([user] {
            // The buffer has an embedded NUL after 8 bytes, and the length passed is 8, so the
            // signal carries "$GPRMC,1" and the tail is never read.
            QByteArray data("$GPRMC,1\0tail", 13);
            CClientPrivate::gpsCallBack("dev-3", 2, data.constData(), 8, user);
            CClientPrivate::alarmCallBack(3, "dev-3", 1, 1, 0, user);
        });
        flush();
        // parseGPS lists the device, the text, the length and then the callback's second argument,
        // 2.
        QStringList expected{"parseGPS(dev-3,$GPRMC,1,8,2)", "alarmEmited(3,dev-3,1,1,0)"};
        expected.sort();
        QCOMPARE(recorded(), expected);
    }

    void serverLinkLossAndReturn()
    {
        auto *reg = CGlobalRegistry::instance();
        // A running plan named "Night" is in place while the link is lost and comes back.
        reg->m_planState = 1;
        reg->m_planTaskName = "Night";
        // A 50 ms delay puts the restore after the return notice instead of right after the
        // message.
        priv()->setRestoreDelay(50);
        sdkpush::message(0, 0, QByteArray(), 0, QByteArray());
        flush();
        sdkpush::message(0, 1, QByteArray(), 0, QByteArray());
        QTRY_COMPARE(m_rec->count("restorePreview"), 1);
        // Saved before anything closes; restored only after the delay, after the notice.
        QList<QByteArray> order;
        for (const RecordedSignal &r : m_rec->all())
            if (r.name != "talkResult")
                order << r.name;
        // savePreview is the second recorded signal, ahead of every close the lost link causes.
        QCOMPARE(order.indexOf("savePreview"), 1);
        QCOMPARE(order.last(), QByteArray("restorePreview"));
        const auto logs = m_rec->named("sysLog");
        QCOMPARE(logs.size(), 2);
        QCOMPARE(logs[0].args.value(1).toString(), QString("Tip.CMS disconnected"));
        QCOMPARE(logs[1].args.value(1).toString(), QString("Tip.ReLogin successfully"));
        const int id = logs[1].args.value(0).toInt();
        AlarmLogRecord *notice = reg->findLogRecord(id);
        QVERIFY(notice);
        // The return notice is stored as an active, unread record of type -1 with no source and
        // number 0.
        QCOMPARE(notice->type, -1);
        QVERIFY(notice->active);
        QVERIFY(!notice->read);
        QVERIFY(notice->sourceId.isEmpty());
        QCOMPARE(notice->number, 0);
        // The private object lives through all tests of this suite, so the delay is set back for
        // those that follow.
        priv()->setRestoreDelay(0);
    }

    // Lost, back, lost again before the restore ran: the pending restore is dropped, so it
    // does not run with the link down; the next return restores once.
    void lossCancelsPendingRestore()
    {
        // Long enough that the second loss arrives before the restore could fire.
        const int delay = 3000;
        priv()->setRestoreDelay(delay);
        sdkpush::message(0, 0, QByteArray(), 0, QByteArray());
        flush();
        sdkpush::message(0, 1, QByteArray(), 0, QByteArray());
        flush();
        sdkpush::message(0, 0, QByteArray(), 0, QByteArray());
        flush();
        // A timer started after the restore's own one, with the same delay, fires after it
        // would have.
        QTimer later;
        later.setSingleShot(true);
        QSignalSpy fired(&later, &QTimer::timeout);
        later.start(delay);
        // The wait bound is far above the delay, so only a timer that never fires fails here.
        QVERIFY(fired.wait(delay + 30000));
        QCoreApplication::processEvents();
        QCOMPARE(m_rec->count("restorePreview"), 0);
        // One savePreview per loss, even though the second loss came while a restore was still
        // pending.
        QCOMPARE(m_rec->count("savePreview"), 2);
        priv()->setRestoreDelay(0);
        // With the delay at zero, this return restores exactly once; QTRY_COMPARE waits for it.
        sdkpush::message(0, 1, QByteArray(), 0, QByteArray());
        QTRY_COMPARE(m_rec->count("restorePreview"), 1);
    }
};

// Stand-ins for the alarm manager and the TV-wall device registry of the upper libraries.
class FakeAlarmManager : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // Each alarm received as "type,device,channel,state,param"; static so the test can read it
    // without a pointer to the instance.
    static inline QStringList alarms;
    static inline bool onGui = false;
public slots:
    void onAlarmEmited(enum_P_Client_AlarmMsg type, QString deviceId, int channel, int state,
                       int param)
    {
        alarms << QString("%1,%2,%3,%4,%5").arg(int(type)).arg(deviceId).arg(channel).arg(state).arg(param);
        // Records whether the slot ran on the application's thread.
        onGui = QThread::currentThread() == qApp->thread();
    }
};

class FakeMatrixConnect : public QObject
{
    Q_OBJECT
public:
    // Counts getInputList calls made through the getter installed in TestCompanionObjects.
    static inline int inputListAsked = 0;
    static QObject *instance()
    {
        // Function-local static, so every call of instance() returns the same object.
        static FakeMatrixConnect m;
        return &m;
    }
public slots:
    void getInputList() { ++inputListAsked; }
};

class TestCompanionObjects : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The client is released first because the companion objects are built in init(), and the
        // maker and getter must already be set then.
        CClient::release();
        // The maker receives the parent to use; alarmsReachTheAlarmManagerOnTheGuiThread checks
        // that this is the private object.
        CClientPrivate::setAlarmManagerMaker([](QObject *parent) -> QObject * {
            return new FakeAlarmManager(parent);
        });
        CClientPrivate::setMatrixConnectGetter(&FakeMatrixConnect::instance);
        CorsettControl::reset();
        CClient::instance()->init();
    }
    void cleanupTestCase()
    {
        CClient::release();
        // Cleared after the release, so suites that run later build the client with its default
        // companion objects.
        CClientPrivate::setAlarmManagerMaker(nullptr);
        CClientPrivate::setMatrixConnectGetter(nullptr);
        CGlobalRegistry::release();
    }

    void alarmsReachTheAlarmManagerOnTheGuiThread()
    {
        QObject *manager = CClient::instance()->clientPrivate()->alarmManager();
        QVERIFY(qobject_cast<FakeAlarmManager *>(manager));
        QCOMPARE(manager->parent(), CClient::instance()->clientPrivate());
        // Pushed through the control layer, which delivers it to the alarm callback that init()
        // registered.
        CorsettControl::pushAlarm(3, "dev-5", 2, 1, 7);
        QTRY_COMPARE(FakeAlarmManager::alarms, QStringList{"3,dev-5,2,1,7"});
        // The slot ran on the GUI thread, so the alarm crossed from the callback thread by a
        // queued call.
        QVERIFY(FakeAlarmManager::onGui);
    }

    void oldServerAsksTheWallDevicesForInputs()
    {
        // Not logged in: the organisation the message asks for is refused, and that is told.
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
        // The scope guard clears the answerer even when a check above fails and returns early.
        const auto unset = qScopeGuard([] { ModalSeam::setAnswerer({}); });
        // A device-list message with no server version known, which makes the client ask the wall
        // devices for inputs through the installed getter.
        CorsettControl::pushMessage(6, 0, QByteArray(), 0, QByteArray());
        QTRY_COMPARE(FakeMatrixConnect::inputListAsked, 1);
    }
};

// A time playback whose stream closed while a seek was pending is reopened at its position.
class TestPlaybackReconnect : public QObject
{
    Q_OBJECT

    CPlayWndInfo *m_rec = nullptr;

    // Builds times on one fixed day, so the segments and positions below compare by time of day
    // alone.
    static QDateTime at(int h, int m) { return QDateTime(QDate(2026, 5, 4), QTime(h, m)); }

    void closeStream(int handle)
    {
        // Type 10 with the handle as the value is the playback-closed message, as in the "10
        // playback closed" row of messageTypes.
        CorsettControl::pushMessage(10, 0, QByteArray(), handle, QByteArray());
    }

private slots:
    void initTestCase()
    {
        CorsettControl::reset();
        CClient::instance()->init();
    }
    void cleanupTestCase() { CClient::release(); }
    void init()
    {
        // Calls and scripted results are cleared, so each test sees only its own reopen attempts.
        CorsettControl::clearCalls();
        auto *reg = CGlobalRegistry::instance();
        // Playback window 0x6000 is mapped to handle 90 and channel "ch-p".
        m_rec = reg->getPlaybackWndInfo(wnd(0x6000));
        reg->addPlaybackMap(90, "ch-p", m_rec);
        // The flag set here stands for a seek that was pending when the stream closed; notReopened
        // clears it for one row.
        m_rec->m_bReconnect = true;
        m_rec->pbs._mode = 2;
        m_rec->pbs._recordType = 1;
        m_rec->pbs._source = 1;
        // Two recorded segments, 10:00 to 10:30 and 11:00 to 11:30, inserted in order.
        m_rec->pbs.insertSorted({at(10, 0), at(10, 30)});
        m_rec->pbs.insertSorted({at(11, 0), at(11, 30)});
    }
    void cleanup() { CGlobalRegistry::release(); }

    // A position on a segment's begin is inside it: that is where its pictures start.
    void reopensInsideTheSegment_data()
    {
        QTest::addColumn<QDateTime>("position");
        QTest::newRow("inside") << at(11, 10);
        QTest::newRow("on its begin") << at(11, 0);
    }
    void reopensInsideTheSegment()
    {
        QFETCH(QDateTime, position);
        m_rec->pbs._seekPos = position;
        m_rec->pbs._count = 5;
        m_rec->pbs._speed = 2;
        // The reopen call returns 123, which becomes the window's new handle.
        CorsettControl::scriptResult("P_Client_PlaybackByTime_V2", 123);
        closeStream(90);
        auto *reg = CGlobalRegistry::instance();
        QTRY_COMPARE(reg->findPlaybackWnd(123), m_rec);
        const auto calls = CorsettControl::calls("P_Client_PlaybackByTime_V2");
        QCOMPARE(calls.size(), 1);
        // The call starts with the channel and then two values that init() set to 1.
        QCOMPARE(calls[0].args.mid(0, 3), (QStringList{"ch-p", "1", "1"}));
        // The reopen runs from the seek position to the end of the segment that holds it, 11:30
        // here.
        QCOMPARE(calls[0].args.value(4), position.toString(Qt::ISODate));
        QCOMPARE(calls[0].args.value(5), at(11, 30).toString(Qt::ISODate));
        // The old handle 90 is no longer mapped once the window plays under 123.
        QVERIFY(!reg->findPlaybackWnd(90));
        QCOMPARE(m_rec->m_nPlayHandle, 123);
        QCOMPARE(m_rec->pbs._handle, 123);
        // The second segment holds the position, so the current index is 1, counted from 0.
        QCOMPARE(m_rec->pbs._current, 1);
        QCOMPARE(m_rec->pbs._count, 5);
        // Speed is reset to 0 while the count keeps the 5 set above.
        QCOMPARE(m_rec->pbs._speed, 0);
        QCOMPARE(m_rec->m_strChannelId, QString("ch-p"));
        QVERIFY(!m_rec->m_bReconnect);
        QCOMPARE(reg->handlesOfChannel("ch-p"), QList<int>{123});
    }

    void notReopened_data()
    {
        QTest::addColumn<QDateTime>("position");
        QTest::addColumn<bool>("seekPending");
        QTest::newRow("on a segment's end") << at(10, 30) << true;
        QTest::newRow("between segments") << at(10, 45) << true;
        // A segment's end is outside it, so 10:30 is not reopened; neither is the gap 10:45, nor a
        // close with no seek pending.
        QTest::newRow("no seek pending") << at(10, 10) << false;
    }
    void notReopened()
    {
        QFETCH(QDateTime, position);
        QFETCH(bool, seekPending);
        m_rec->pbs._seekPos = position;
        m_rec->m_bReconnect = seekPending;
        closeStream(90);
        auto *reg = CGlobalRegistry::instance();
        // The close is awaited by the handle's mapping going away, since no reopen call can be
        // awaited.
        QTRY_VERIFY(!reg->findPlaybackWnd(90));
        QCoreApplication::processEvents();
        QVERIFY(CorsettControl::calls("P_Client_PlaybackByTime_V2").isEmpty());
        // The record is cleared instead: handle 0, no channel, and the channel lists no handles.
        QCOMPARE(m_rec->m_nPlayHandle, 0);
        QVERIFY(m_rec->m_strChannelId.isEmpty());
        QVERIFY(reg->handlesOfChannel("ch-p").isEmpty());
    }

    // The SDK gave the handle to another window's stream before the ended one's close report
    // came: only the ended stream's record goes, the other window plays on.
    void notReopenedLeavesTheHandlesNextStream_data() { notReopened_data(); }
    void notReopenedLeavesTheHandlesNextStream()
    {
        QFETCH(QDateTime, position);
        QFETCH(bool, seekPending);
        auto *reg = CGlobalRegistry::instance();
        // A second window takes handle 90 on channel "ch-q" after init() mapped it to 0x6000.
        CPlayWndInfo *other = reg->getPlaybackWndInfo(wnd(0x6001));
        other->pbs._mode = 2;
        reg->addPlaybackMap(90, "ch-q", other);
        m_rec->pbs._seekPos = position;
        m_rec->m_bReconnect = seekPending;
        closeStream(90);
        // The ended stream's own record is cleared first, which is what the wait looks for.
        QTRY_COMPARE(m_rec->m_nPlayHandle, 0);
        QCoreApplication::processEvents();
        // Handle 90 still resolves to the other window, with its channel and mapping intact.
        QCOMPARE(reg->findPlaybackWnd(90), other);
        QCOMPARE(other->m_nPlayHandle, 90);
        QCOMPARE(other->m_strChannelId, QString("ch-q"));
        QCOMPARE(reg->handlesOfChannel("ch-q"), QList<int>{90});
        QVERIFY(reg->handlesOfChannel("ch-p").isEmpty());
    }

    void failedReopenTellsTheOperator()
    {
        // 10:10 lies inside the first segment, and init() left a seek pending, so a reopen is
        // tried.
        m_rec->pbs._seekPos = at(10, 10);
        // The reopen returns -5, the code that the operator's text must carry.
        CorsettControl::scriptResult("P_Client_PlaybackByTime_V2", -5);
        closeStream(90);
        QTRY_COMPARE(CorsettControl::calls("P_Client_PlaybackByTime_V2").size(), 1);
        // Told with the SDK's reason, not as a time-out.
        QTRY_COMPARE(FancyMessageBox::instance()->text(),
                     QStringLiteral("ch-p: ") + CClient::refusalText("Tip.Playback ended at the seek: %1", -5));
        // After the failed reopen, handle 90 is unmapped and the window's handle is 0.
        QVERIFY(!CGlobalRegistry::instance()->findPlaybackWnd(90));
        QCOMPARE(m_rec->m_nPlayHandle, 0);
    }
};

// Checks progress reports for download and playback handles and the locking they need: download
// task 5 is mapped to handle 77, playback window 0x6000 to handle 78.
class TestProgress : public QObject
{
    Q_OBJECT

    SignalRecorder *m_rec = nullptr;
    // Task created in init() and deleted in cleanup(); its hasWindow and stopped flags select what
    // a report emits.
    PlaybackTask *m_task = nullptr;

    CClient *client() { return CClient::instance(); }

    // Calls the progress callback on the sdkpush thread with the private object as its user value.
    void progress(int handle, int percent)
    {
        void *user = client()->clientPrivate();
        sdkpush::onThread([=] { CClientPrivate::progressCallBack(handle, percent, user); });
    }

    // Not sorted here: process must come before playBackFiled in the expected lists.
    QStringList recorded() const
    {
        QStringList out;
        for (const RecordedSignal &r : m_rec->all())
            out << describeSignal(r);
        return out;
    }

private slots:
    void init()
    {
        // Created once and kept across tests, since signals may still arrive from another thread
        // until the client is released.
        if (!m_rec) {
            // Kept until the client is released: its signals may come from the stand-in's thread.
            m_rec = new SignalRecorder;
            m_rec->watch(client()->clientPrivate());
        }
        m_rec->clear();
        m_task = new PlaybackTask;
        m_task->id = 5;
        // The task is entered in the client's downloads under key 5 and made the current download.
        client()->m_downloads.insert(5, m_task);
        client()->m_currentDownloadKey = 5;
        // Handle 77 resolves to the task through the registry's download map.
        CGlobalRegistry::instance()->addDownloadMap(77, "ch-d", m_task);
        CPlayWndInfo *rec = CGlobalRegistry::instance()->getPlaybackWndInfo(wnd(0x6000));
        rec->pbs._mode = 2;
        CGlobalRegistry::instance()->addPlaybackMap(78, "ch-p", rec);
    }
    void cleanup()
    {
        CGlobalRegistry::release();
        // The downloads map is emptied before the task is deleted, so it never holds a freed
        // pointer.
        client()->m_downloads.clear();
        client()->m_currentDownloadKey = -1;
        delete m_task;
    }
    void cleanupTestCase()
    {
        CClient::release();
        delete m_rec;
        m_rec = nullptr;
    }

    void reports_data()
    {
        QTest::addColumn<int>("handle");
        QTest::addColumn<int>("percent");
        QTest::addColumn<bool>("hasWindow");
        QTest::addColumn<bool>("stopped");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("download running") << 77 << 40 << false << false << QStringList{"process(5,40)"};
        // At 100 the download reports its progress and then a finished playback with 0; at -1 the
        // finish carries -1.
        QTest::newRow("download done")
            << 77 << 100 << false << false << QStringList{"process(5,100)", "playBackFiled(77,0)"};
        QTest::newRow("download failed")
            << 77 << -1 << false << false << QStringList{"process(5,-1)", "playBackFiled(77,-1)"};
        // A task that draws into a window emits only the finish, with no progress signal.
        QTest::newRow("picture for a window") << 77 << 100 << true << false
                                              << QStringList{"playBackFiled(77,0)"};
        // A task being stopped reports nothing, even part-way through.
        QTest::newRow("download being stopped") << 77 << 60 << false << true << QStringList{};
        // A playback handle reports playBackFiled with 0 whatever the percent.
        QTest::newRow("playback") << 78 << 30 << false << false << QStringList{"playBackFiled(78,0)"};
        QTest::newRow("unknown handle") << 79 << 100 << false << false << QStringList{};
    }
    void reports()
    {
        QFETCH(int, handle);
        QFETCH(int, percent);
        QFETCH(bool, hasWindow);
        QFETCH(bool, stopped);
        QFETCH(QStringList, expected);
        m_task->hasWindow = hasWindow;
        m_task->stopped = stopped;
        progress(handle, percent);
        QCOMPARE(recorded(), expected);
    }

    void forgottenDownloadReportsNothing()
    {
        // Removing handle 77 from the maps leaves the task unreachable, so its report is dropped.
        CGlobalRegistry::instance()->removePlaybackMap(77);
        progress(77, 100);
        QVERIFY(recorded().isEmpty());
    }

    void unknownHandleTakesOnlyThePlayMutex()
    {
        // The GUI thread holds the download mutex: a report for a handle no task runs must
        // not wait for it.
        QMutexLocker download(&client()->m_downloadMutex);
        void *user = client()->clientPrivate();
        QThread *t = QThread::create([user] { CClientPrivate::progressCallBack(79, 10, user); });
        t->start();
        // The report for handle 79 must finish within 5 s while that mutex stays locked.
        QVERIFY(t->wait(5000));
        delete t;
    }

    void reportWaitsForThePlayMutex()
    {
        std::atomic<bool> done{false};
        void *user = client()->clientPrivate();
        QThread *t = nullptr;
        {
            QMutexLocker play(&client()->m_playMutex);
            t = QThread::create([&done, user] {
                CClientPrivate::progressCallBack(77, 10, user);
                done = true;
            });
            t->start();
            // The thread is still blocked after 100 ms because it waits for the play mutex held in
            // this scope.
            QVERIFY(!t->wait(100)); // blocked on the play mutex that the GUI thread holds
            QVERIFY(!done);
        }
        // Once the locker leaves scope and the mutex is free, the report completes.
        QVERIFY(t->wait(5000));
        delete t;
        QVERIFY(done);
    }

    void reportsWhileTheGuiThreadChangesTheMaps()
    {
        // The SDK thread reports progress while the GUI thread, holding the play-map and then
        // the download-map mutex as its timer and services do, adds and removes downloads and
        // playbacks. Nothing may deadlock or read a task record that was just deleted.
        auto *reg = CGlobalRegistry::instance();
        std::atomic<bool> stop{false};
        std::atomic<int> reports{0};
        void *user = client()->clientPrivate();
        QThread *sdk = QThread::create([&] {
            int i = 0;
            while (!stop) {
                // Cycles through handles 80, 81 and 82 with percents from 0 to 100, so reports hit
                // a download, a playback and an unknown handle.
                CClientPrivate::progressCallBack(80 + (i % 3), i % 101, user);
                ++i;
                ++reports;
            }
        });
        sdk->start();
        CPlayWndInfo *rec = reg->getPlaybackWndInfo(wnd(0x6100));
        QElapsedTimer timer;
        timer.start();
        int rounds = 0;
        // Runs at least 400 ms and until 1000 reports have been made, with a 20 s cap below.
        while (timer.elapsed() < 400 || reports < 1000) {
            // The play mutex is taken first and the download mutex inside it, the same order for
            // every round.
            QMutexLocker play(&client()->m_playMutex);
            {
                QMutexLocker download(&client()->m_downloadMutex);
                reg->addDownloadMap(80, "ch-r", m_task);
            }
            reg->addPlaybackMap(81, "ch-s", rec);
            // Removing handle 80 also drops its download mapping, which hasTaskForHandle checks at
            // the end.
            reg->removePlaybackMap(80);
            reg->removePlaybackMap(81);
            ++rounds;
            if (timer.elapsed() > 20000)
                break;
        }
        stop = true;
        // The reporting thread must stop within 10 s; a deadlock fails here.
        QVERIFY(sdk->wait(10000));
        delete sdk;
        QVERIFY(rounds > 0);
        QVERIFY(reports >= 1000);
        QVERIFY(!reg->hasTaskForHandle(80));
        QVERIFY(!reg->findPlaybackWnd(81));
    }
};

// Each suite lives in its own scope, so it is destroyed before the next starts, and statuses are
// ORed so any failing suite makes the result non-zero.
static int runCClientPrivateTests(int argc, char **argv)
{
    QApplication app(argc, argv);
    int status = 0;
    {
        // Runs first and releases the client and clears its maker and getter on exit, so the later
        // suites build the client with the defaults.
        TestCompanionObjects t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestClientPrivate t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestPlaybackReconnect t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestProgress t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}
CLIENT_TEST_REGISTER(runCClientPrivateTests)

#include "tst_cclientprivate.moc"
