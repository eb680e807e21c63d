// Live video of the facade against the SDK stand-in, with offscreen widgets as the windows:
// open and close, stream state texts, sound, talk, snapshots and recording pieces.
#include <QtTest>
#include <QDesktopServices>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QStandardItemModel>
#include <QTextCodec>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <memory>

#include "cclient.h"
#include "cclientprivate.h"
#include "cdevicemanager.h"
#include "cerrormessager.h"
#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "clock.h"
#include "cnode.h"
#include "corsett_control.h"
#include "cplaywndinfo.h"
#include "fancymessagebox.h"
#include "helper_common.h"
#include "helper_sdkpush.h"
#include "modalseam.h"
#include "passwordcipher.h"
#include "registrylinks.h"
#include "savedfile.h"
#include "videoprobe.h"

namespace {

CGlobalRegistry *registry() { return CGlobalRegistry::instance(); }
QString lang(const char *key) { return CInitLanguage::instance()->translate(QString::fromLatin1(key)); }

void *handleOf(QWidget *w) { return reinterpret_cast<void *>(w->winId()); }

CorsettControl::StreamInfo streamOf(void *hWnd)
{
    for (const CorsettControl::StreamInfo &s : CorsettControl::streams())
        if (s.window == quintptr(hWnd))
            return s;
    return {};
}

// Stands in for the desktop's default application of local files.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

// The stand-in has sent every state of the window's stream up to "opened".
bool streamOpened(void *hWnd)
{
    const CorsettControl::StreamInfo s = streamOf(hWnd);
    return s.handle != 0 && s.state == 0;
}

} // namespace

class TestLive : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void openBindsAndReportsStates();
    void reportBoxesComeAfterTheWalk_data();
    void reportBoxesComeAfterTheWalk();
    void openFailure_data();
    void openFailure();
    void requestRecord();
    void sameChannelTwice();
    void otherStreamReopensTheChannelsWindows_data();
    void otherStreamReopensTheChannelsWindows();
    void otherStreamWaitsForARefusedStop();
    void otherStreamRefusedElsewhereGivesTheWindowBack_data();
    void otherStreamRefusedElsewhereGivesTheWindowBack();
    void otherStreamNotOpenedLeavesTheOthersBe();
    void exceptionReopensEachWindowOnce();
    void channelLeavingWhileARefusedStopIsTold();
    void oneChannelInTwoWindows_data();
    void oneChannelInTwoWindows();
    void deviceIdOpens();
    void closeResult_data();
    void closeResult();
    void openIntoWindowWhoseStopIsRefused_data();
    void openIntoWindowWhoseStopIsRefused();
    void closeIdleWindow();
    void countsAcrossReconnects();
    void closeAll();
    void closeAllKeepsWhatWouldNotStop();
    void closeListedWindows();
    void mapCameraBesideAStreamThatWouldNotStop_data();
    void mapCameraBesideAStreamThatWouldNotStop();
    void mapCameraNotOpenedGivesBackWhatTheWindowShowed_data();
    void mapCameraNotOpenedGivesBackWhatTheWindowShowed();
    void lateReportOfTheReplacedStream_data();
    void lateReportOfTheReplacedStream();
    void lateReportUnderAHandleAnotherWindowHolds_data();
    void lateReportUnderAHandleAnotherWindowHolds();
    void playingElsewhereOutlastsLateReports_data();
    void playingElsewhereOutlastsLateReports();
    void closeAllWithOneChannelInTwoKindsOfWindows();
    void mapCameraTakesNoSoundOfTheVideoItReplaced();
    void newVideoStartsUnzoomed_data();
    void newVideoStartsUnzoomed();
    void streamResults_data();
    void streamResults();
    void secondSoundWindowLeavesTheFirstOn();
    void talkSwitches();
    void refusedSoundStopsKeepOneAudioSource();
    void videoExceptionReopensEachWindowAsItWasOpened();
    void talkRefusedDuringBroadcast();
    void talkOfADeviceThatLeftIsStopped();
    void talkTheSdkNoLongerKnowsEnds();
    void talkEndedByTheSdk_data();
    void talkEndedByTheSdk();
    void talkStartResult_data();
    void talkStartResult();
    void soundOfAStreamTheSdkForgotIsOff();
    void fluencyAndText();
    void refusedTextAndZoomAreNotKept();
    void refusedTextAtOpen_data();
    void refusedTextAtOpen();
    void snapshotName();
    void snapshotOfLongNames();
    void namesTakenWithinOneSecond_data();
    void namesTakenWithinOneSecond();
    void recordingPieces_data();
    void recordingPieces();
    void refusedPieceCloseKeepsThePiece();
    void piecesKeepTheirLengthWhenTheClockIsSet_data();
    void piecesKeepTheirLengthWhenTheClockIsSet();
    void unconvertedRecordingIsNamed_data();
    void unconvertedRecordingIsNamed();
    void recordingOfChineseNamesConverted();
    void recordingEndedByTheSdk_data();
    void recordingEndedByTheSdk();
    void olderOpenByDeviceAndNumber_data();
    void olderOpenByDeviceAndNumber();
    void closeByTreeRow_data();
    void closeByTreeRow();
    void longIdIsCutInTheRequest();
    void closedWhileOfflineStaysClosed_data();
    void closedWhileOfflineStaysClosed();
    void offlineWatchLeavesTheNextChannelAlone();
    void recordingAcrossAnOfflineDevice();
    void refusedStopsAsTheDeviceLeaves_data();
    void refusedStopsAsTheDeviceLeaves();
    void closingARecordingWindowEndsTheRecording_data();
    void closingARecordingWindowEndsTheRecording();
    void refusedStopsAtCloseKeepTheRecording_data();
    void refusedStopsAtCloseKeepTheRecording();
    void deviceBackWhileTheLinkIsDown();
    void windowsBackWithTheLink_data();
    void windowsBackWithTheLink();
    void waitingWindowKeepsWhatItDid_data();
    void waitingWindowKeepsWhatItDid();
    void waitingWindowFollowsAStreamSwitch();
    void countdownReopenRefusedAtOnce_data();
    void countdownReopenRefusedAtOnce();
    void reopenRefusedAtOnce_data();
    void reopenRefusedAtOnce();
    void laterRefusalReopensEveryOwner_data();
    void laterRefusalReopensEveryOwner();
    // Last: its windows' offline watches outlive it.
    void windowsReopen_data();
    void windowsReopen();

private:
    QWidget *window(int i);
    void *openPlaying(int i, const QString &channel, int stream = 1, int subType = 1);
    bool earlierReportsHandled();

    std::vector<std::unique_ptr<QWidget>> m_windows;
    QTemporaryDir m_dir;
    platform::ManualClock m_clock{QDateTime(QDate(2026, 3, 4), QTime(10, 0, 0))};
};

void TestLive::initTestCase()
{
    qRegisterMetaType<void *>("void*");
    // Each login prints the three alarm documents whole: the log would be little else.
    // QT_LOGGING_RULES still turns them on.
    QLoggingCategory::setFilterRules(QStringLiteral("client.core.debug=false"));
    ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
    CInitLanguage::instance()->init(clienttest::appDir());
    CorsettControl::reset();
    // The demo server's own events (a device going offline a minute after the login, alarms)
    // would land in whichever test runs then.
    CorsettControl::setScheduleEnabled(false);
    client()->init();
    QVERIFY(client()->login("127.0.0.1", "9000", "admin", "admin123") >= 0);
    client()->m_serverVersion = "20190520";
    client()->updateDeviceInfo();
    QVERIFY(CDeviceManager::getChannel("D1001C01"));
    client()->setConversionPoll(0, 1000);
    registrylinks::setReopener([](void *, const QString &, int, int, const QString &) {});
    platform::setClock(&m_clock);
    // The windows' countdowns and offline watches step by the test's clock: they look at it
    // often rather than once a second of real time.
    CPlayWndInfo::setDefaultPollInterval(10);
}

void TestLive::cleanupTestCase()
{
    CPlayWndInfo::setDefaultPollInterval(0);
    platform::setClock(nullptr);
    registrylinks::setReopener({});
    client()->onCloseVideoAll();
    m_windows.clear();
    CClient::release();
    ModalSeam::setAnswerer({});
}

void TestLive::init()
{
    CorsettControl::clearCalls();
    ModalSeam::clearRequests();
    FancyMessageBox::instance()->setText(QString());
}

void TestLive::cleanup()
{
    client()->onCloseVideoAll();
    registry()->m_planState = 0;
    registry()->m_liveSoundWnd = nullptr;
    if (!registry()->m_talkDeviceId.isEmpty())
        client()->closeTalk(registry()->m_talkDeviceId);
    registry()->setBroadcastHandle(-1);
    // Streams the program no longer knows (a scripted close result left them running).
    for (const CorsettControl::StreamInfo &s : CorsettControl::streams())
        P_Client_StopPlayHandle(s.handle, 0);
    QTRY_VERIFY(CorsettControl::streams().isEmpty());
}

QWidget *TestLive::window(int i)
{
    while (int(m_windows.size()) <= i) {
        auto w = std::make_unique<QWidget>();
        w->resize(160, 120);
        w->winId();
        m_windows.push_back(std::move(w));
    }
    return m_windows[size_t(i)].get();
}

void *TestLive::openPlaying(int i, const QString &channel, int stream, int subType)
{
    void *h = handleOf(window(i));
    client()->onOpenVideo(h, channel, stream, subType);
    return h;
}

// Every report the stand-in sent before this call has been handled: a marker sent after them,
// on the same way, has come in.
bool TestLive::earlierReportsHandled()
{
    static int markers = 0;
    const QString marker = QStringLiteral("20190520-m%1").arg(++markers);
    CorsettControl::pushMessage(P_CLIENT_MSG_SERVER_VERSION, 0, QByteArray(), 0, marker.toLatin1());
    const bool handled = QTest::qWaitFor([&marker] { return client()->m_serverVersion == marker; });
    client()->m_serverVersion = "20190520";
    return handled;
}

void TestLive::openBindsAndReportsStates()
{
    QSignalSpy opened(client(), &CClient::videoOpened);
    QSignalSpy texts(client(), &CClient::videoException);
    void *h = openPlaying(0, "D1001C01");
    CPlayWndInfo *info = registry()->getPlayWndInfo(h);
    QVERIFY(info->m_nPlayHandle >= 1);
    QCOMPARE(info->m_nState, 1);
    QCOMPARE(info->m_nOpenType, 1);
    QCOMPARE(registry()->m_liveHandleWnds.value(info->m_nPlayHandle), info);
    QVERIFY(CDeviceManager::getChannel("D1001C01")->playHandles().contains(info->m_nPlayHandle));
    QCOMPARE(registry()->m_liveHandleWnds.size(), 1);
    QCOMPARE(opened.count(), 1);
    QCOMPARE(opened.at(0).at(0).toString(), QString("D1001C01"));
    QCOMPARE(opened.at(0).at(1).value<void *>(), h);
    // The stand-in walks the stream through its states; "opened" announces the window again.
    QTRY_COMPARE(opened.count(), 2);
    QTRY_COMPARE(texts.count(), 4);
    QStringList seen;
    for (const QList<QVariant> &a : texts) {
        QCOMPARE(a.at(0).value<void *>(), h);
        seen << a.at(1).toString();
    }
    // ... and once it plays, its state text goes.
    QCOMPARE(seen, (QStringList{lang("Request channel"), lang("Request Rtsp"), lang("Waiting data"), QString()}));
    QVERIFY(!seen.at(0).isEmpty());
    // The channel text follows the local setting.
    const QList<CorsettControl::Call> osd = CorsettControl::calls("P_Clinet_SetOSDEnalble");
    QCOMPARE(osd.size(), 1);
    QCOMPARE(osd.at(0).args.at(1), QString::number(int(client()->localSettings().DisplayChannelInfo)));
}

void TestLive::openFailure_data()
{
    QTest::addColumn<int>("subType");
    QTest::addColumn<QString>("refuser");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QString>("windowText");
    const QString offline = lang("Tip.DeviceOffLine.");
    const QString open = "P_Client_ConnectRealPlay_V2";
    QTest::newRow("offline, live box") << 1 << open << -114 << offline << QString();
    QTest::newRow("other code, live box") << 1 << open << -116 << QString("-116") << QString();
    QTest::newRow("zero, live box") << 1 << open << 0 << QString("0") << QString();
    // Pop-ups, alarm and tour windows say it on the window, as nobody else does there.
    for (int sub = 2; sub <= 4; ++sub)
        QTest::newRow(qPrintable(QString("offline, sub-type %1").arg(sub)))
            << sub << open << -114 << QString() << offline + " (-114)";
    QTest::newRow("code with a text, sub-type 3") << 3 << open << -116 << QString() << lang("Tip.Not found") + " (-116)";
    QTest::newRow("code without a text, sub-type 3") << 3 << open << -199 << QString() << QString("-199");
    QTest::newRow("offline, map") << 5 << open << -114 << QString() << QString();
    // A right the server did not answer about is a failed open, not a missing right.
    const QString right = "P_Client_CheckDeviceRight";
    QTest::newRow("right not answered, live box") << 1 << right << -601 << QString("-601") << QString();
    QTest::newRow("right not answered, sub-type 3") << 3 << right << -601 << QString()
                                                   << lang("No connect") + " (-601)";
}

void TestLive::openFailure()
{
    QFETCH(int, subType);
    QFETCH(QString, refuser);
    QFETCH(int, result);
    QFETCH(QString, notice);
    QFETCH(QString, windowText);
    QSignalSpy opened(client(), &CClient::videoOpened);
    QSignalSpy texts(client(), &CClient::videoException);
    CorsettControl::scriptResult(refuser, result);
    void *h = openPlaying(0, "D1001C02", 1, subType);
    QCOMPARE(FancyMessageBox::instance()->text(), notice);
    QCOMPARE(opened.count(), 0);
    CPlayWndInfo *info = subType == 3 ? registry()->getPopupWndInfo(h) : registry()->getPlayWndInfo(h);
    QCOMPARE(info->m_nPlayHandle, 0);
    QCOMPARE(info->m_nState, 0);
    QVERIFY(registry()->m_liveHandleWnds.isEmpty());
    QCOMPARE(texts.count(), windowText.isEmpty() ? 0 : 1);
    if (!windowText.isEmpty()) {
        QCOMPARE(texts.at(0).at(0).value<void *>(), h);
        QCOMPARE(texts.at(0).at(1).toString(), windowText);
    }
    // Only the map's box; no "no right" box for a right nobody answered about.
    QCOMPARE(ModalSeam::requests().size(), subType == 5 ? 1 : 0);
    if (windowText.isEmpty())
        return;
    // Once it opens, the window's failure text goes.
    texts.clear();
    openPlaying(0, "D1001C02", 1, subType);
    QVERIFY(info->m_nPlayHandle > 0);
    QVERIFY(!texts.isEmpty());
    QCOMPARE(texts.first().at(0).value<void *>(), h);
    QCOMPARE(texts.first().at(1).toString(), QString());
}

void TestLive::requestRecord()
{
    // An id the organisation does not know: no request, and the box says so rather than
    // speaking of rights.
    openPlaying(0, QString("D1001C01").leftJustified(40, 'x'));
    QVERIFY(CorsettControl::calls("P_Client_ConnectRealPlay_V2").isEmpty());
    QTRY_COMPARE(ModalSeam::requests().size(), 1);
    QVERIFY(ModalSeam::requests().first().text.contains(lang("Tip.Channel not in the organisation")));
    QVERIFY(!ModalSeam::requests().first().text.contains(lang("Tip.No realplay right")));
    openPlaying(0, "D1001C03", 2);
    const QList<CorsettControl::Call> calls = CorsettControl::calls("P_Client_ConnectRealPlay_V2");
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.at(0).args.at(0), QString("D1001C03"));
    QCOMPARE(calls.at(0).args.at(1), QString("2"));
    QCOMPARE(calls.at(0).args.at(3), QString("1"));
    QCOMPARE(registry()->m_liveHandleWnds.size(), 1);
}

void TestLive::sameChannelTwice()
{
    void *h = openPlaying(0, "D1001C01");
    const int first = registry()->getPlayWndInfo(h)->m_nPlayHandle;
    CorsettControl::clearCalls();
    client()->onOpenVideo(h, "D1001C01");
    QVERIFY(CorsettControl::calls("P_Client_ConnectRealPlay_V2").isEmpty());
    client()->onOpenVideo(h, "D1001C01", 1, 1, "ReConnect");
    QCOMPARE(CorsettControl::calls("P_Client_StopRealPlay").size(), 1);
    QCOMPARE(CorsettControl::calls("P_Client_ConnectRealPlay_V2").size(), 1);
    QVERIFY(registry()->getPlayWndInfo(h)->m_nPlayHandle != first);
    QCOMPARE(registry()->m_liveHandleWnds.size(), 1);
}

// A channel shows one stream at a time: an open on its other stream by the live box, the tour
// runner or the map's camera pop-up closes every window of the channel, and each other window is
// opened again on that stream as its owner's, with what it did (a live window records on in a
// new file, an alarm window keeps its kind and stay). An open that fails gives the others back
// the stream they had.
void TestLive::otherStreamReopensTheChannelsWindows_data()
{
    QTest::addColumn<int>("openerType");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::addColumn<int>("otherType");
    QTest::addColumn<bool>("opens");
    QTest::newRow("tour on the sub stream, a live window that records") << 4 << 1 << 2 << 1 << true;
    QTest::newRow("tour on the sub stream, an alarm window") << 4 << 1 << 2 << 3 << true;
    QTest::newRow("map pop-up on the main stream, a live window that records") << 1 << 2 << 1 << 1 << true;
    QTest::newRow("map pop-up on the main stream, a tour window") << 1 << 2 << 1 << 4 << true;
    QTest::newRow("live box on the sub stream, an alarm window") << 1 << 1 << 2 << 3 << true;
    QTest::newRow("refused open, a live window that records") << 4 << 1 << 2 << 1 << false;
    QTest::newRow("refused open, an alarm window") << 1 << 2 << 1 << 3 << false;
}

void TestLive::otherStreamReopensTheChannelsWindows()
{
    QFETCH(int, openerType);
    QFETCH(int, before);
    QFETCH(int, after);
    QFETCH(int, otherType);
    QFETCH(bool, opens);
    const QString folder = m_dir.path() + "/switched";
    QVERIFY(QDir().mkpath(folder));
    client()->localSettings().RecordPath = folder;
    const QString channel = "D1001C03";
    // Windows of their own: a window is a live or an alarm window for its life.
    static int s_window = 60;
    const int first = s_window;
    s_window += 3;
    // An alarm window that is shown: a hidden one is nobody's to watch, and is not reopened.
    if (otherType == 3)
        window(first)->show();
    void *other = openPlaying(first, channel, before, otherType);
    void *second = openPlaying(first + 1, channel, before, 1);
    CPlayWndInfo *otherRecord = otherType == 3 ? registry()->getPopupWndInfo(other) : registry()->getPlayWndInfo(other);
    CPlayWndInfo *secondRecord = registry()->getPlayWndInfo(second);
    QCOMPARE(otherRecord->m_nState, 1);
    otherRecord->m_nOpenTime = 1000;
    otherRecord->m_nStayTime = 30;
    QTRY_VERIFY(streamOpened(second));
    client()->onStartLocalRecord(second);
    QVERIFY(secondRecord->m_bRecording);
    const QString firstFile = secondRecord->m_strRecordFile;
    m_clock.advance(2000); // a new file name
    CorsettControl::clearCalls();
    if (!opens)
        CorsettControl::scriptResult("P_Client_ConnectRealPlay_V2", -1);

    void *opener = openPlaying(first + 2, channel, after, openerType);

    CPlayWndInfo *openerRecord = registry()->getPlayWndInfo(opener);
    QCOMPARE(openerRecord->m_nState, opens ? 1 : 0);
    const int stream = opens ? after : before;
    QCOMPARE(otherRecord->m_nState, 1);
    QCOMPARE(otherRecord->m_strChannelId, channel);
    QCOMPARE(otherRecord->m_nStream, stream);
    QCOMPARE(streamOf(other).handle, otherRecord->m_nPlayHandle);
    QCOMPARE(otherRecord->m_nOpenType, otherType);
    QCOMPARE(otherRecord->m_nOpenTime, 1000);
    QCOMPARE(otherRecord->m_nStayTime, 30);
    QCOMPARE(secondRecord->m_nState, 1);
    QCOMPARE(secondRecord->m_nStream, stream);
    QCOMPARE(secondRecord->m_nOpenType, 1);
    QVERIFY(secondRecord->m_bRecording);
    QVERIFY(secondRecord->m_strRecordFile != firstFile);
    QCOMPARE(CDeviceManager::getChannel(channel)->playHandles().size(), opens ? 3 : 2);
    client()->onStopLocalRecord(second);
}

// The channel opened with the other stream in a new window while the SDK refuses to stop it in
// the window that plays it: it keeps that one stream, and the new window opens nothing.
void TestLive::otherStreamWaitsForARefusedStop()
{
    void *a = openPlaying(0, "D1001C01", 1);
    const int held = registry()->getPlayWndInfo(a)->m_nPlayHandle;
    CorsettControl::clearCalls();
    ModalSeam::clearRequests();
    CorsettControl::scriptResult("P_Client_StopRealPlay", -1);
    void *b = openPlaying(1, "D1001C01", 2);
    QCOMPARE(CorsettControl::calls("P_Client_StopRealPlay").size(), 1);
    QVERIFY(CorsettControl::calls("P_Client_ConnectRealPlay_V2").isEmpty());
    QCOMPARE(registry()->getPlayWndInfo(a)->m_nPlayHandle, held);
    QCOMPARE(registry()->getPlayWndInfo(b)->m_nState, 0);
    QCOMPARE(CDeviceManager::getChannel("D1001C01")->playHandles().keys(), QList<int>{held});
    QCOMPARE(ModalSeam::requests().size(), 1);
}

void TestLive::otherStreamRefusedElsewhereGivesTheWindowBack_data()
{
    QTest::addColumn<int>("openerType");
    QTest::newRow("live box") << 1;
    QTest::newRow("tour") << 4;
}

// The channel asked on its other stream in a window that shows it, while the SDK refuses the stop
// in the channel's other window: the channel keeps the stream it has, and the window asked gets
// it back as it was (its recording on in a new file), where it was left dark.
void TestLive::otherStreamRefusedElsewhereGivesTheWindowBack()
{
    QFETCH(int, openerType);
    const QString folder = m_dir.path() + "/refused-elsewhere-" + QString::number(openerType);
    QVERIFY(QDir().mkpath(folder));
    client()->localSettings().RecordPath = folder;
    const QString channel = "D1001C02";
    void *other = openPlaying(30, channel, 1, 1);
    void *asked = openPlaying(31, channel, 1, openerType);
    QTRY_VERIFY(streamOpened(other) && streamOpened(asked));
    CPlayWndInfo *otherRecord = registry()->getPlayWndInfo(other);
    CPlayWndInfo *record = registry()->getPlayWndInfo(asked);
    const int held = otherRecord->m_nPlayHandle;
    QVERIFY(held < record->m_nPlayHandle); // closed first
    client()->onStartLocalRecord(asked);
    QVERIFY(record->m_bRecording);
    const QString firstFile = record->m_strRecordFile;
    QTRY_VERIFY(QFileInfo(firstFile).size() > 0);
    m_clock.advance(2000);
    ModalSeam::clearRequests();
    CorsettControl::scriptResult("P_Client_StopRealPlay", -1);
    client()->onOpenVideo(asked, channel, 2, openerType);
    QCOMPARE(otherRecord->m_nPlayHandle, held);
    QCOMPARE(record->m_nState, 1);
    QCOMPARE(record->m_strChannelId, channel);
    QCOMPARE(record->m_nStream, 1);
    QCOMPARE(record->m_nOpenType, openerType);
    QVERIFY(record->m_bRecording);
    QVERIFY(record->m_strRecordFile != firstFile);
    QVERIFY(!record->m_kept.valid);
    QCOMPARE(ModalSeam::requests().size(), 1);
    client()->onStopLocalRecord(asked);
}

// The channel asked on its other stream in a window that shows it, and the SDK refuses that
// stream: the operator is told, the window asked and the channel's other window play on the
// stream they had, and nothing opens the refused stream again behind the operator's back (each
// try would close the other window once more).
void TestLive::otherStreamNotOpenedLeavesTheOthersBe()
{
    registrylinks::setReopener({});
    const auto restore = qScopeGuard([] {
        registrylinks::setReopener([](void *, const QString &, int, int, const QString &) {});
    });
    const QString channel = "D1001C07";
    void *other = openPlaying(32, channel, 1, 1);
    void *asked = openPlaying(33, channel, 1, 1);
    QTRY_VERIFY(streamOpened(other) && streamOpened(asked));
    CPlayWndInfo *otherRecord = registry()->getPlayWndInfo(other);
    CPlayWndInfo *record = registry()->getPlayWndInfo(asked);
    CorsettControl::scriptResult("P_Client_ConnectRealPlay_V2", -1);
    client()->onOpenVideo(asked, channel, 2, 1);
    QCOMPARE(otherRecord->m_nState, 1);
    QCOMPARE(otherRecord->m_nStream, 1);
    const int held = otherRecord->m_nPlayHandle;
    QCOMPARE(record->m_nState, 1);
    QCOMPARE(record->m_nStream, 1);
    QCOMPARE(FancyMessageBox::instance()->text(), QString("-1"));
    const int given = record->m_nPlayHandle;
    // No countdown or watch runs that would try the stream again: their steps follow real timers,
    // which the steps of the clock below need not meet on a loaded machine.
    QVERIFY(!record->isReconnecting() && !record->isOfflineWatching());
    QVERIFY(!otherRecord->isReconnecting() && !otherRecord->isOfflineWatching());
    CorsettControl::clearCalls();
    for (int i = 0; i < 6; ++i) {
        m_clock.advance(1000);
        QTest::qWait(20);
    }
    QCOMPARE(otherRecord->m_nPlayHandle, held);
    QCOMPARE(record->m_nPlayHandle, given);
    QVERIFY(CorsettControl::calls("P_Client_ConnectRealPlay_V2").isEmpty());
}

// A stream exception reopens each window of the channel once: a live window and an alarm window
// of one camera, where the close of one had the channel reopen the other beside the walk's own
// reopen of it (a recording piece more and a second open each).
void TestLive::exceptionReopensEachWindowOnce()
{
    registrylinks::setReopener({});
    const auto restore = qScopeGuard([] {
        registrylinks::setReopener([](void *, const QString &, int, int, const QString &) {});
    });
    const QString folder = m_dir.path() + "/exception-once";
    QVERIFY(QDir().mkpath(folder));
    client()->localSettings().RecordPath = folder;
    const QString channel = "D1003C01";
    void *live = openPlaying(34, channel, 1, 1);
    QTRY_VERIFY(streamOpened(live));
    void *alarm = openPlaying(26, channel, 1, 3);
    QTRY_VERIFY(streamOpened(alarm));
    CPlayWndInfo *liveRecord = registry()->getPlayWndInfo(live);
    CPlayWndInfo *alarmRecord = registry()->getPopupWndInfo(alarm);
    client()->onStartLocalRecord(live);
    QVERIFY(liveRecord->m_bRecording);
    m_clock.advance(2000);
    CorsettControl::clearCalls();
    CorsettControl::pushMessage(P_CLIENT_MSG_VIDEO_EXCEPTION, 0, QByteArray(), 0, channel.toLatin1());
    QTRY_VERIFY(CorsettControl::calls("P_Client_ConnectRealPlay_V2").size() >= 2);
    QVERIFY(earlierReportsHandled()); // the closed streams' last reports too
    QCOMPARE(CorsettControl::calls("P_Client_ConnectRealPlay_V2").size(), 2);
    QCOMPARE(CorsettControl::calls("P_Client_StartRecord").size(), 1);
    QCOMPARE(liveRecord->m_nState, 1);
    QCOMPARE(alarmRecord->m_nState, 1);
    QCOMPARE(alarmRecord->m_nOpenType, 3);
    QVERIFY(liveRecord->m_bRecording);
    client()->onStopLocalRecord(live);
}

// The box that tells a refused stop runs the event loop: it is told once the open has ended, and
// an organisation that comes meanwhile without the channel's device finds no open to go on with.
void TestLive::channelLeavingWhileARefusedStopIsTold()
{
    void *a = openPlaying(0, "D1001C01", 1);
    QVERIFY(registry()->getPlayWndInfo(a)->m_nPlayHandle > 0);
    const int size = P_Client_GetOrganizationSize();
    QByteArray org(size + 1, '\0');
    QVERIFY(P_Client_GetOrganization(org.data(), size + 1) > 0);
    org.truncate(int(qstrlen(org.constData())));
    const int begin = org.indexOf("<Device id=\"D1001\"");
    const int end = org.indexOf("</Device>", begin);
    QVERIFY(begin > 0 && end > begin);
    org.remove(begin, end + 9 - begin);
    bool opening = true;
    bool toldInTheOpen = false;
    ModalSeam::setAnswerer([org, &opening, &toldInTheOpen](const ModalRequest &) {
        toldInTheOpen = toldInTheOpen || opening;
        CorsettControl::pushMessage(1, 8, QByteArray(), org.size(), org);
        (void)QTest::qWaitFor([] { return !CDeviceManager::getChannel("D1001C01"); });
        return int(QMessageBox::Ok);
    });
    CorsettControl::scriptResult("P_Client_StopRealPlay", -1);
    CorsettControl::clearCalls();
    void *b = openPlaying(1, "D1001C01", 2);
    opening = false;
    QTRY_VERIFY(!CDeviceManager::getChannel("D1001C01"));
    QVERIFY(!toldInTheOpen);
    ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
    QVERIFY(!CDeviceManager::getChannel("D1001C01"));
    QVERIFY(CorsettControl::calls("P_Client_ConnectRealPlay_V2").isEmpty());
    QCOMPARE(registry()->getPlayWndInfo(b)->m_nState, 0);
    client()->onCloseVideoAll();
    client()->updateDeviceInfo(); // the server's organisation again
    QVERIFY(CDeviceManager::getChannel("D1001C01"));
}

// One channel on the same stream in two windows of the live grid or two alarm video windows:
// whichever closes, the other plays on with its own stream and the tree shows the channel playing.
void TestLive::oneChannelInTwoWindows_data()
{
    QTest::addColumn<int>("subType");
    QTest::addColumn<bool>("olderCloses");
    QTest::newRow("live, older closed") << 1 << true;
    QTest::newRow("live, newer closed") << 1 << false;
    QTest::newRow("alarm video, older closed") << 3 << true;
    QTest::newRow("alarm video, newer closed") << 3 << false;
}

void TestLive::oneChannelInTwoWindows()
{
    QFETCH(int, subType);
    QFETCH(bool, olderCloses);
    registrylinks::setReopener({}); // a reopen would go through the facade
    struct Restore
    {
        ~Restore() { registrylinks::setReopener([](void *, const QString &, int, int, const QString &) {}); }
    } restore;
    auto recordOf = [subType](void *h) {
        return subType == 3 ? registry()->getPopupWndInfo(h) : registry()->getPlayWndInfo(h);
    };
    const QString channel = "D1001C04";
    CChannel *node = CDeviceManager::getChannel(channel);
    const qint64 playingIcon = DeviceMaps::instance().icon(KindChannel, 1).cacheKey();
    QSignalSpy texts(client(), &CClient::videoException);
    void *older = openPlaying(0, channel, 1, subType);
    void *newer = openPlaying(1, channel, 1, subType);
    QCOMPARE(node->playWindows(), (QList<WndHandle>{older, newer}));
    void *closing = olderCloses ? older : newer;
    void *staying = olderCloses ? newer : older;
    CPlayWndInfo *kept = recordOf(staying);
    const int handle = kept->m_nPlayHandle;
    QVERIFY(handle > 0);

    client()->onCloseVideo(closing);
    QCOMPARE(recordOf(closing)->m_nPlayHandle, 0);
    QCOMPARE(streamOf(closing).handle, 0); // its stream stopped in the SDK
    QCOMPARE(kept->m_nPlayHandle, handle);
    QCOMPARE(kept->m_nState, 1);
    QCOMPARE(node->playHandles(), (QMap<int, WndHandle>{{handle, staying}}));
    QCOMPARE(node->status(), 2);
    QCOMPARE(node->item(SlotLive)->icon().cacheKey(), playingIcon);
    QCOMPARE(node->getDevice()->playingChannelCount(), 1);
    // Its stream goes on delivering pictures, untouched.
    const int delivered = streamOf(staying).framesDelivered;
    QTRY_VERIFY_WITH_TIMEOUT(streamOf(staying).framesDelivered > delivered + 2, 120000);
    QCOMPARE(streamOf(staying).handle, handle);
    QCOMPARE(CorsettControl::calls("P_Client_ConnectRealPlay_V2").size(), 2);
    for (const QList<QVariant> &t : qAsConst(texts))
        QVERIFY(t.at(1).toString() != lang("Play in other windows"));

    client()->onCloseVideo(staying);
    QCOMPARE(node->status(), 1);
    QVERIFY(node->item(SlotLive)->icon().cacheKey() != playingIcon);
    QCOMPARE(node->getDevice()->playingChannelCount(), 0);
}

void TestLive::deviceIdOpens()
{
    openPlaying(0, "D1001"); // several channels: nothing
    QVERIFY(CorsettControl::calls("P_Client_ConnectRealPlay_V2").isEmpty());
    void *h = openPlaying(1, "D1004"); // one channel: its channel 0
    QCOMPARE(registry()->getPlayWndInfo(h)->m_strChannelId, QString("D1004C01"));
}

void TestLive::closeResult_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("unbound");
    QTest::addColumn<bool>("announced");
    QTest::addRow("success") << 0 << true << true;
    QTest::addRow("stream unknown") << -111 << true << false;
    QTest::addRow("other failure") << -1 << false << false;
    QTest::addRow("not logged in") << -100 << false << false;
}

void TestLive::closeResult()
{
    QFETCH(int, result);
    QFETCH(bool, unbound);
    QFETCH(bool, announced);
    void *h = openPlaying(0, "D1001C05");
    CPlayWndInfo *info = registry()->getPlayWndInfo(h);
    const int handle = info->m_nPlayHandle;
    QSignalSpy closed(client(), &CClient::videoClosed);
    if (result != 0)
        CorsettControl::scriptResult("P_Client_StopRealPlay", result);
    client()->onCloseVideo(h);
    QCOMPARE(registry()->m_liveHandleWnds.contains(handle), !unbound);
    QCOMPARE(info->m_nState, unbound ? 0 : 1);
    QCOMPARE(info->m_nPlayHandle, unbound ? 0 : handle);
    QCOMPARE(CDeviceManager::getChannel("D1001C05")->playHandles().contains(handle), !unbound);
    QCOMPARE(closed.count(), announced ? 1 : 0);
    if (announced)
        QCOMPARE(closed.at(0).at(0).toString(), QString("D1001C05"));
    // The registry follows what still plays, a stream the SDK forgot included.
    QCOMPARE(registry()->m_liveHandleWnds.size(), unbound ? 0 : 1);
    QCOMPARE(registry()->m_liveHandleWnds.contains(handle), !unbound);
    // A refused stop is told, naming the channel that plays on.
    QTRY_COMPARE(ModalSeam::requests().size(), unbound ? 0 : 1);
    if (!unbound) {
        QVERIFY(ModalSeam::requests().first().text.contains(lang("Tip.Video not stopped")));
        QVERIFY(ModalSeam::requests().first().text.contains(CDeviceManager::getChannelName("D1001C05")));
    }
}

// A window whose stop the SDK refuses keeps its one stream: nothing opens beside it, whichever
// way the new video comes.
void TestLive::openIntoWindowWhoseStopIsRefused_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("another channel") << "channel";
    QTest::newRow("the channel on the other stream") << "stream";
    QTest::newRow("older open by device and number") << "older";
}

void TestLive::openIntoWindowWhoseStopIsRefused()
{
    QFETCH(QString, path);
    void *h = openPlaying(0, "D1001C05");
    CPlayWndInfo *info = registry()->getPlayWndInfo(h);
    const int handle = info->m_nPlayHandle;
    QTRY_VERIFY(streamOpened(h));
    CorsettControl::clearCalls();
    CorsettControl::scriptResult("P_Client_StopRealPlay", -1);
    if (path == "channel")
        client()->onOpenVideo(h, "D1001C06");
    else if (path == "stream")
        client()->onOpenVideo(h, "D1001C05", 2);
    else
        client()->onOpenVideo(h, "D1001", 6u);
    QCOMPARE(CorsettControl::calls("P_Client_StopRealPlay").size(), 1);
    QVERIFY(CorsettControl::calls("P_Client_ConnectRealPlay_V2").isEmpty());
    QVERIFY(CorsettControl::calls("P_Client_ConnectRealPlay").isEmpty());
    int inWindow = 0;
    for (const CorsettControl::StreamInfo &s : CorsettControl::streams())
        inWindow += s.window == quintptr(h) ? 1 : 0;
    QCOMPARE(inWindow, 1);
    QCOMPARE(info->m_nPlayHandle, handle);
    QCOMPARE(info->m_strChannelId, QString("D1001C05"));
    QCOMPARE(registry()->m_liveHandleWnds.value(handle), info);
    QTRY_COMPARE(ModalSeam::requests().size(), 1);
    QVERIFY(ModalSeam::requests().first().text.contains(lang("Tip.Video not stopped")));
}

void TestLive::closeIdleWindow()
{
    void *h = handleOf(window(3));
    QSignalSpy closed(client(), &CClient::videoClosed);
    client()->onCloseVideo(h);
    QCOMPARE(closed.count(), 1);
    QCOMPARE(closed.at(0).at(0).toString(), QString());
    QVERIFY(CorsettControl::calls("P_Client_StopRealPlay").isEmpty());
}

// A window reopened from its reconnect countdown again and again, then closed in it: the open
// streams counted and their handles are those that play, however long the link flaps.
void TestLive::countsAcrossReconnects()
{
    void *h = openPlaying(0, "D1001C05");
    CPlayWndInfo *info = registry()->getPlayWndInfo(h);
    QTRY_VERIFY(streamOpened(h));
    for (int i = 0; i < 3; ++i) {
        info->m_nState = 5; // its stream broke
        const int before = info->m_nPlayHandle;
        client()->onOpenVideo(h, "D1001C05", 1, 1, QStringLiteral("ReConnect"));
        QVERIFY(info->m_nPlayHandle > 0 && info->m_nPlayHandle != before);
    }
    QCOMPARE(registry()->m_liveHandleWnds.size(), 1);
    info->m_nState = 5;
    client()->onCloseVideo(h);
    QCOMPARE(info->m_nPlayHandle, 0);
    QCOMPARE(registry()->m_liveHandleWnds.size(), 0);
}

void TestLive::closeAll()
{
    QList<void *> handles;
    const QStringList channels{"D1001C01", "D1001C02", "D1002C01", "D1004C01"};
    for (int i = 0; i < channels.size(); ++i)
        handles << openPlaying(i, channels.at(i));
    QCOMPARE(CorsettControl::streams().size(), 4);
    registry()->getPlayWndInfo(handles.at(3))->m_nState = 5; // in its reconnect countdown
    QSignalSpy closed(client(), &CClient::videoClosed);
    client()->onCloseVideoAll();
    QCOMPARE(CorsettControl::calls("P_Client_StopPlayHandle").size(), 4);
    QVERIFY(registry()->m_liveHandleWnds.isEmpty());
    for (void *h : handles)
        QCOMPARE(registry()->getPlayWndInfo(h)->m_nPlayHandle, 0);
    QCOMPARE(registry()->m_liveHandleWnds.size(), 0);
    QCOMPARE(closed.count(), 2); // the window in its countdown, then everything
    QCOMPARE(closed.at(0).at(1).value<void *>(), handles.at(3));
    QCOMPARE(closed.last().at(1).value<void *>(), nullptr);
    QTRY_VERIFY(CorsettControl::streams().isEmpty());
}

// Close all with a stop the SDK refuses: that window keeps its record and its stream, is told,
// and a later close all stops it.
void TestLive::closeAllKeepsWhatWouldNotStop()
{
    const QStringList channels{"D1001C01", "D1001C02", "D1002C01"};
    QList<void *> handles;
    for (int i = 0; i < channels.size(); ++i)
        handles << openPlaying(i, channels.at(i));
    CPlayWndInfo *first = registry()->getPlayWndInfo(handles.at(0));
    const int kept = first->m_nPlayHandle;
    QCOMPARE(registry()->m_liveHandleWnds.firstKey(), kept);
    CorsettControl::scriptResult("P_Client_StopPlayHandle", -1); // the first handle's stop
    client()->onCloseVideoAll();
    QCOMPARE(registry()->m_liveHandleWnds.keys(), QList<int>{kept});
    QCOMPARE(first->m_nState, 1);
    QCOMPARE(first->m_strChannelId, channels.at(0));
    QVERIFY(CDeviceManager::getChannel(channels.at(0))->playHandles().contains(kept));
    for (int i = 1; i < handles.size(); ++i)
        QCOMPARE(registry()->getPlayWndInfo(handles.at(i))->m_nPlayHandle, 0);
    QCOMPARE(registry()->m_liveHandleWnds.size(), 1);
    QTRY_COMPARE(CorsettControl::streams().size(), 1);
    QCOMPARE(streamOf(handles.at(0)).handle, kept);
    QTRY_COMPARE(ModalSeam::requests().size(), 1);
    QVERIFY(ModalSeam::requests().first().text.contains(CDeviceManager::getChannelName(channels.at(0))));
    client()->onCloseVideoAll();
    QVERIFY(registry()->m_liveHandleWnds.isEmpty());
    QTRY_VERIFY(CorsettControl::streams().isEmpty());
}

// One screen's close of its windows (the live page's Close all): the windows listed close, the
// one in its countdown too, and nothing they did comes back; the same camera in another owner's
// window (an alarm's) plays on. Stops the SDK refuses are told once, naming each channel.
void TestLive::closeListedWindows()
{
    void *front = openPlaying(0, "D1001C01");
    void *door = openPlaying(1, "D1001C02");
    void *van = openPlaying(2, "D1002C01");
    void *counting = openPlaying(3, "D1004C01");
    void *alarm = openPlaying(4, "D1001C01", 1, 3);
    // Their streams' opening reports are in: each window plays.
    for (void *h : {front, door, van, counting})
        QTRY_VERIFY(streamOpened(h) && registry()->getPlayWndInfo(h)->m_nState == 1);
    QVERIFY(registry()->getPopupWndInfo(alarm)->m_nPlayHandle > 0);
    registry()->getPlayWndInfo(counting)->m_nState = 5; // in its reconnect countdown
    client()->keepForReopen(front);
    client()->keepForReopen(counting);
    CorsettControl::clearCalls();
    CorsettControl::scriptResult("P_Client_StopRealPlay", -1);
    CorsettControl::scriptResult("P_Client_StopRealPlay", -1);
    client()->closeLiveWindows({door, van, front, counting});
    QCOMPARE(CorsettControl::calls("P_Client_StopRealPlay").size(), 3);
    QCOMPARE(CorsettControl::calls("P_Client_StopPlayHandle").size(), 1);
    for (void *h : {front, counting}) {
        const CPlayWndInfo *info = registry()->getPlayWndInfo(h);
        QCOMPARE(info->m_nPlayHandle, 0);
        QVERIFY(!info->m_kept.valid);
    }
    // Refused: both play on, and one box names them.
    QVERIFY(registry()->getPlayWndInfo(door)->m_nPlayHandle > 0);
    QVERIFY(registry()->getPlayWndInfo(van)->m_nPlayHandle > 0);
    QTRY_COMPARE(ModalSeam::requests().size(), 1);
    const QString told = ModalSeam::requests().first().text;
    QVERIFY2(told.contains(lang("Tip.Video not stopped")) && told.contains(CDeviceManager::getChannelName("D1001C02"))
                 && told.contains(CDeviceManager::getChannelName("D1002C01")),
             qPrintable(told));
    QVERIFY(registry()->getPopupWndInfo(alarm)->m_nPlayHandle > 0);
    QTRY_VERIFY(streamOf(alarm).handle > 0 && !streamOf(front).handle);
}

// A map camera opened into a window whose video or recording would not stop: the camera is not
// opened into that window at all (whatever the SDK would answer to a stop of it), the window
// keeps its video and its recording (in a new file when the recording had ended before the
// stream's stop was refused), and one box names the camera not opened and the video that plays on.
void TestLive::mapCameraBesideAStreamThatWouldNotStop_data()
{
    QTest::addColumn<bool>("recording");
    QTest::addColumn<QStringList>("refused");
    // The old video's stop refused, by window or by handle, whichever is asked.
    const QStringList oldStop{"P_Client_StopRealPlay", "P_Client_StopPlayHandle"};
    // ... and any stop after it too (the new video's, were it opened).
    const QStringList everyStop = oldStop + QStringList{"P_Client_StopRealPlay", "P_Client_StopPlayHandle"};
    QTest::newRow("stream stop refused") << false << oldStop;
    QTest::newRow("stream stop refused, recording") << true << oldStop;
    QTest::newRow("record stop refused") << true << QStringList{"P_Client_StopRecord"};
    QTest::newRow("every stream stop refused") << false << everyStop;
    QTest::newRow("every stream stop refused, recording") << true << everyStop;
}

void TestLive::mapCameraBesideAStreamThatWouldNotStop()
{
    QFETCH(bool, recording);
    QFETCH(QStringList, refused);
    const QString folder = m_dir.path() + "/replaced";
    QVERIFY(QDir().mkpath(folder));
    client()->localSettings().RecordPath = folder;
    void *h = openPlaying(0, "D1001C03", 1, 5);
    CPlayWndInfo *info = registry()->getPlayWndInfo(h);
    const int old = info->m_nPlayHandle;
    QVERIFY(old > 0);
    QTRY_VERIFY(streamOpened(h));
    QString file;
    if (recording) {
        client()->onStartLocalRecord(h);
        QVERIFY(info->m_bRecording);
        file = info->m_strRecordFile;
        m_clock.advance(2000); // a new file name
    }
    CorsettControl::clearCalls();
    for (const QString &function : refused)
        CorsettControl::scriptResult(function, -103);
    openPlaying(0, "D1001C04", 1, 5);
    // Refusals scripted for stops never asked are taken back: later closes must not meet them.
    const int realStops = refused.count("P_Client_StopRealPlay");
    for (int i = int(CorsettControl::calls("P_Client_StopRealPlay").size()); i < realStops; ++i)
        P_Client_StopRealPlay(nullptr, 0);
    const int handleStops = refused.count("P_Client_StopPlayHandle");
    for (int i = int(CorsettControl::calls("P_Client_StopPlayHandle").size()); i < handleStops; ++i)
        P_Client_StopPlayHandle(0, 0);
    // Nothing was opened beside the video that still plays.
    QVERIFY(CorsettControl::calls("P_Client_ConnectRealPlay_V2").isEmpty());
    QCOMPARE(info->m_nPlayHandle, old);
    QCOMPARE(info->m_strChannelId, QString("D1001C03"));
    QCOMPARE(info->m_nState, 1);
    QCOMPARE(registry()->m_liveHandleWnds.keys(), QList<int>{old});
    QVERIFY(CDeviceManager::getChannel("D1001C04")->playHandles().isEmpty());
    QVERIFY(CDeviceManager::getChannel("D1001C03")->playHandles().contains(old));
    QCoreApplication::processEvents();
    QCOMPARE(CorsettControl::streams().size(), 1);
    QCOMPARE(CorsettControl::streams().first().channelId, QString("D1001C03"));
    QCOMPARE(CorsettControl::streams().first().window, quintptr(h));
    QCOMPARE(info->m_bRecording, recording);
    if (recording) {
        const bool streamRefused = refused.first() != "P_Client_StopRecord";
        QCOMPARE(info->m_strRecordFile != file, streamRefused);
        QCOMPARE(CorsettControl::calls("P_Client_StartRecord").size(), streamRefused ? 1 : 0);
        // One stop of the recording was asked: refused, or done before the refused stream stop.
        QCOMPARE(CorsettControl::calls("P_Client_StopRecord").size(), 1);
    }
    QTRY_COMPARE(ModalSeam::requests().size(), 1);
    const QString told = ModalSeam::requests().first().text;
    QVERIFY2(told.contains(lang("Tip.Map camera not opened")), qPrintable(told));
    QVERIFY2(told.contains(lang("Tip.Video not stopped")), qPrintable(told));
    QVERIFY2(told.contains(CDeviceManager::getChannelFullName("D1001C03")), qPrintable(told));
    QVERIFY2(told.contains("-103"), qPrintable(told));
    // The window is closed later: its stream stops, nothing keeps playing there.
    client()->onCloseVideo(h);
    QVERIFY(!info->m_bRecording);
    QTRY_VERIFY(CorsettControl::streams().isEmpty());
}

// A map camera that does not open in a window that played the operator's live video: the
// window plays that video again, with its recording (in a new file) and its sound, and one box
// names the camera.
void TestLive::mapCameraNotOpenedGivesBackWhatTheWindowShowed_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("recording");
    QTest::addColumn<bool>("sound");
    QTest::newRow("device offline") << int(P_CLIENT_ERR_DEVICE_OFFLINE) << false << false;
    QTest::newRow("device offline, recording, sound") << int(P_CLIENT_ERR_DEVICE_OFFLINE) << true << true;
    QTest::newRow("refused, recording") << -1 << true << false;
    QTest::newRow("refused, sound") << -1 << false << true;
}

void TestLive::mapCameraNotOpenedGivesBackWhatTheWindowShowed()
{
    QFETCH(int, result);
    QFETCH(bool, recording);
    QFETCH(bool, sound);
    const QString folder = m_dir.path() + "/given-back";
    QVERIFY(QDir().mkpath(folder));
    client()->localSettings().RecordPath = folder;
    void *h = openPlaying(0, "D1001C03", 1, 1);
    CPlayWndInfo *info = registry()->getPlayWndInfo(h);
    QTRY_VERIFY(streamOpened(h));
    QString file;
    if (recording) {
        client()->onStartLocalRecord(h);
        QVERIFY(info->m_bRecording);
        file = info->m_strRecordFile;
        m_clock.advance(2000); // a new file name
    }
    if (sound) {
        client()->onOpenSound(h);
        QCOMPARE(registry()->m_liveSoundWnd, h);
    }
    CorsettControl::scriptResult("P_Client_ConnectRealPlay_V2", result);
    openPlaying(0, "D1001C04", 1, 5);
    QCOMPARE(info->m_strChannelId, QString("D1001C03"));
    QCOMPARE(info->m_nOpenType, 1);
    QCOMPARE(info->m_nState, 1);
    QVERIFY(!info->m_pOfflineEntry);
    QVERIFY(info->m_nPlayHandle > 0);
    QCOMPARE(registry()->m_liveHandleWnds.keys(), QList<int>{info->m_nPlayHandle});
    QVERIFY(CDeviceManager::getChannel("D1001C04")->playHandles().isEmpty());
    QTRY_COMPARE(CorsettControl::streams().size(), 1);
    QCOMPARE(streamOf(h).channelId, QString("D1001C03"));
    QCOMPARE(info->m_bRecording, recording);
    if (recording)
        QVERIFY(info->m_strRecordFile != file);
    QCOMPARE(registry()->m_liveSoundWnd, sound ? h : nullptr);
    QTRY_COMPARE(ModalSeam::requests().size(), 1);
    const QString told = ModalSeam::requests().first().text;
    QVERIFY2(told.contains(lang("Tip.Map camera not opened")), qPrintable(told));
    QVERIFY2(told.contains(CDeviceManager::getChannelFullName("D1001C04")), qPrintable(told));
}

// A map camera replaced a window's live video: a report of the old stream that comes in after
// (its state, its end, its device gone) leaves the new video, its owner and the window's
// text alone: no text, no countdown, no wait, nothing closed.
void TestLive::lateReportOfTheReplacedStream_data()
{
    QTest::addColumn<int>("state");
    QTest::newRow("waiting data") << 4;
    QTest::newRow("closed") << 1;
    QTest::newRow("device offline") << int(P_CLIENT_ERR_DEVICE_OFFLINE);
    QTest::newRow("rtsp failed") << -101;
}

void TestLive::lateReportOfTheReplacedStream()
{
    QFETCH(int, state);
    // A window of its own: no alarm video was ever opened in it.
    void *h = openPlaying(30, "D1001C01", 1, 1);
    CPlayWndInfo *info = registry()->getPlayWndInfo(h);
    const int old = info->m_nPlayHandle;
    QVERIFY(old > 0);
    QTRY_VERIFY(streamOpened(h));
    openPlaying(30, "D1002C01", 1, 5);
    const int now = info->m_nPlayHandle;
    QVERIFY(now > 0 && now != old);
    QTRY_VERIFY(streamOpened(h));
    QCoreApplication::processEvents();
    QSignalSpy texts(client(), &CClient::videoException);
    QSignalSpy closed(client(), &CClient::videoClosed);
    QSignalSpy opened(client(), &CClient::videoOpened);
    sdkpush::messageWithWindow(P_CLIENT_MSG_LIVE_STATE, state, old, h);
    // A report of the new stream sent after it marks when the old one's has been handled.
    sdkpush::messageWithWindow(P_CLIENT_MSG_LIVE_STATE, P_CLIENT_STREAM_OPENED, now, h);
    QTRY_VERIFY(!opened.isEmpty());
    QCoreApplication::processEvents();
    QCOMPARE(info->m_nPlayHandle, now);
    QCOMPARE(info->m_strChannelId, QString("D1002C01"));
    QCOMPARE(info->m_nOpenType, 5);
    QCOMPARE(info->m_nState, 1);
    QVERIFY(!info->isReconnecting());
    QVERIFY(!info->m_pOfflineEntry);
    for (const QList<QVariant> &t : qAsConst(texts))
        QVERIFY2(t.value(0).value<void *>() != h || t.value(1).toString().isEmpty(), qPrintable(t.value(1).toString()));
    for (const QList<QVariant> &c : qAsConst(closed))
        QVERIFY(c.value(1).value<void *>() != h);
    QCOMPARE(registry()->m_liveHandleWnds.keys(), QList<int>{now});
    QVERIFY(CDeviceManager::getChannel("D1002C01")->playHandles().contains(now));
}

void TestLive::lateReportUnderAHandleAnotherWindowHolds_data()
{
    QTest::addColumn<int>("state");
    QTest::newRow("device offline") << int(P_CLIENT_ERR_DEVICE_OFFLINE);
    QTest::newRow("no right") << -113;
    QTest::newRow("waiting data") << int(P_CLIENT_STREAM_WAITING_DATA);
    QTest::newRow("opened") << int(P_CLIENT_STREAM_OPENED);
    QTest::newRow("closed") << int(P_CLIENT_STREAM_CLOSED);
}

// The operator closes a window, and the SDK gives its stream's handle to the next stream opened,
// in another window. A report of the closed window's stream that comes after that (its window
// named in it) leaves the new window as it plays: no text, no countdown, no reopen.
void TestLive::lateReportUnderAHandleAnotherWindowHolds()
{
    QFETCH(int, state);
    void *closed = openPlaying(34, "D1001C01");
    QTRY_VERIFY(streamOpened(closed));
    const int handle = registry()->getPlayWndInfo(closed)->m_nPlayHandle;
    QVERIFY(handle > 0);
    client()->onCloseVideo(closed);
    QTRY_COMPARE(streamOf(closed).handle, 0);
    CorsettControl::setNextStreamHandle(handle);
    void *now = openPlaying(35, "D1001C02");
    CPlayWndInfo *info = registry()->getPlayWndInfo(now);
    QCOMPARE(info->m_nPlayHandle, handle);
    QTRY_VERIFY(streamOpened(now));
    info->setReconnectInterval(60000);
    QVERIFY(earlierReportsHandled());
    QSignalSpy texts(client(), &CClient::videoException);
    QSignalSpy opened(client(), &CClient::videoOpened);
    QSignalSpy ended(client(), &CClient::videoClosed);
    CorsettControl::clearCalls();
    CorsettControl::pushMessage(P_CLIENT_MSG_LIVE_STATE, state, QByteArray(), handle, QByteArray(), closed);
    QVERIFY(earlierReportsHandled());
    for (const QList<QVariant> &t : qAsConst(texts))
        QVERIFY2(t.value(0).value<void *>() != now, qPrintable(t.value(1).toString()));
    for (const QList<QVariant> &o : qAsConst(opened))
        QVERIFY(o.value(1).value<void *>() != now);
    for (const QList<QVariant> &c : qAsConst(ended))
        QVERIFY(c.value(1).value<void *>() != now);
    QVERIFY(!info->isReconnecting());
    QCOMPARE(info->m_nState, 1);
    QCOMPARE(info->m_nPlayHandle, handle);
    QCOMPARE(info->m_strChannelId, QString("D1001C02"));
    QVERIFY(CorsettControl::calls("P_Client_StopRealPlay").isEmpty());
    QVERIFY(CorsettControl::calls("P_Client_StopPlayHandle").isEmpty());
    QCOMPARE(streamOf(now).handle, handle);
    // A report of the new window's own stream still reaches it.
    CorsettControl::pushMessage(P_CLIENT_MSG_LIVE_STATE, P_CLIENT_ERR_DEVICE_OFFLINE, QByteArray(), handle, QByteArray());
    QTRY_VERIFY(info->isReconnecting());
}

// A channel opened in a map window while the live window that shows it is still opening: the
// live window says it plays elsewhere, and its own stream's later reports (the steps up to
// "opened", and any sent again) leave that text; a failure of its stream is still told.
void TestLive::playingElsewhereOutlastsLateReports_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("text");
    const QString elsewhere = lang("Play in other windows");
    QTest::newRow("opened again") << int(P_CLIENT_STREAM_OPENED) << elsewhere;
    QTest::newRow("request channel") << int(P_CLIENT_STREAM_REQUEST_CHANNEL) << elsewhere;
    QTest::newRow("waiting data") << int(P_CLIENT_STREAM_WAITING_DATA) << elsewhere;
    QTest::newRow("device offline") << int(P_CLIENT_ERR_DEVICE_OFFLINE) << lang("Tip.DeviceOffLine.");
}

void TestLive::playingElsewhereOutlastsLateReports()
{
    QFETCH(int, state);
    QFETCH(QString, text);
    const QString elsewhere = lang("Play in other windows");
    QSignalSpy opened(client(), &CClient::videoOpened);
    QSignalSpy texts(client(), &CClient::videoException);
    // Both opened before the live window's stream has reported anything.
    void *live = openPlaying(0, "D1001C05", 1, 1);
    CPlayWndInfo *info = registry()->getPlayWndInfo(live);
    info->setReconnectInterval(60000);
    openPlaying(1, "D1001C05", 1, 5);
    auto textsOf = [&](void *h) {
        QStringList list;
        for (const QList<QVariant> &t : qAsConst(texts))
            if (t.value(0).value<void *>() == h)
                list << t.value(1).toString();
        return list;
    };
    QCOMPARE(textsOf(live), QStringList{elsewhere});
    // "Opened" of the live window's stream, the last of its own steps, has been handled.
    auto openedCount = [&] {
        return std::count_if(opened.cbegin(), opened.cend(),
                             [&](const QList<QVariant> &o) { return o.value(1).value<void *>() == live; });
    };
    QTRY_COMPARE(openedCount(), 2);
    QStringList others = textsOf(live);
    others.removeAll(elsewhere);
    QCOMPARE(others, QStringList());

    // A report of the stream that comes later still.
    texts.clear();
    sdkpush::messageWithWindow(P_CLIENT_MSG_LIVE_STATE, state, info->m_nPlayHandle, live);
    static int markers = 0;
    const QString marker = QStringLiteral("20190520-e%1").arg(++markers);
    CorsettControl::pushMessage(P_CLIENT_MSG_SERVER_VERSION, 0, QByteArray(), 0, marker.toLatin1());
    QTRY_COMPARE(client()->m_serverVersion, marker);
    client()->m_serverVersion = "20190520";
    QCOMPARE(textsOf(live), QStringList{text});
}

// A map camera replaces the video of the window whose sound plays: the sound went with that
// video, and a reopen the program makes later (a broken stream) gives the camera none.
void TestLive::mapCameraTakesNoSoundOfTheVideoItReplaced()
{
    void *h = openPlaying(0, "D1001C03", 1, 1);
    CPlayWndInfo *info = registry()->getPlayWndInfo(h);
    QTRY_VERIFY(streamOpened(h));
    client()->onOpenSound(h);
    QCOMPARE(registry()->m_liveSoundWnd, h);
    openPlaying(0, "D1001C04", 1, 5);
    QCOMPARE(info->m_strChannelId, QString("D1001C04"));
    QCOMPARE(info->m_nOpenType, 5);
    QVERIFY(!info->m_bSound);
    QCOMPARE(registry()->m_liveSoundWnd, nullptr);
    CorsettControl::clearCalls();
    QVERIFY(client()->reopenLiveWindow(h));
    QCOMPARE(info->m_strChannelId, QString("D1001C04"));
    QVERIFY(!info->m_bSound);
    QCOMPARE(registry()->m_liveSoundWnd, nullptr);
    QVERIFY(CorsettControl::calls("P_Client_OpenSound").isEmpty());
}

// Closing one of the windows reopens the other kind's window; closing all of them reopens none.
void TestLive::newVideoStartsUnzoomed_data()
{
    QTest::addColumn<bool>("closedFirst");
    QTest::addColumn<QString>("channel");
    QTest::newRow("same channel after a close") << true << "D1001C01";
    QTest::newRow("other channel after a close") << true << "D1001C02";
    QTest::newRow("other channel over the zoomed video") << false << "D1001C02";
}

// The operator's next video in a window that was zoomed starts unzoomed: a drag over its
// picture zooms to what was dragged, not into the earlier video's rectangle.
void TestLive::newVideoStartsUnzoomed()
{
    QFETCH(bool, closedFirst);
    QFETCH(QString, channel);
    void *a = openPlaying(24, "D1001C01");
    CPlayWndInfo *info = registry()->getPlayWndInfo(a);
    info->m_bLocalRange = true;
    client()->setLocalRange(a, QPoint(80, 60), QPoint(159, 119), 160, 120);
    QVERIFY(info->m_rcLocalRange.isValid());
    if (closedFirst)
        client()->onCloseVideo(a);
    client()->onOpenVideo(a, channel, 1, 1);
    QTRY_VERIFY(info->m_nState == 1 && info->m_strChannelId == channel);
    QVERIFY(!info->m_bLocalRange);
    QVERIFY(info->m_rcLocalRange.isNull());
    info->m_bLocalRange = true;
    client()->setLocalRange(a, QPoint(0, 0), QPoint(79, 59), 160, 120);
    QRect expected;
    expected.setCoords(0, 0, 79 * 8192 / 160, 59 * 8192 / 120);
    QCOMPARE(info->m_rcLocalRange, expected);
}

void TestLive::closeAllWithOneChannelInTwoKindsOfWindows()
{
    registrylinks::setReopener({});
    struct Restore
    {
        ~Restore() { registrylinks::setReopener([](void *, const QString &, int, int, const QString &) {}); }
    } restore;
    void *live = openPlaying(0, "D1001C05", 1, 1);
    void *alarm = openPlaying(1, "D1001C05", 1, 3);
    client()->onCloseVideoAll();
    QVERIFY(registry()->m_liveHandleWnds.isEmpty());
    QCOMPARE(registry()->getPlayWndInfo(live)->m_nPlayHandle, 0);
    QCOMPARE(registry()->getPopupWndInfo(alarm)->m_nPlayHandle, 0);
    CChannel *node = CDeviceManager::getChannel("D1001C05");
    QVERIFY(node->playHandles().isEmpty());
    QCOMPARE(node->status(), 1);
    QTRY_VERIFY(CorsettControl::streams().isEmpty());
}

void TestLive::streamResults_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("subType");
    QTest::addColumn<int>("planState");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("reconnect");
    QTest::addColumn<bool>("shown");
    struct Row { int result; const char *key; bool reconnect; };
    const Row rows[] = {
        {1, "", false}, {2, "Request channel", false}, {3, "Request Rtsp", false},
        {4, "Waiting data", false}, {-101, "Tip.VIDEO_Rtsp_Ack_Failed.", true},
        {-106, "Tip.Mts disconnect.", true}, {-113, "Tip.No right to monitor", false},
        {-114, "Tip.DeviceOffLine.", true}, {-115, "Tip.LoginDevice failed", true},
        {-601, "No connect", false}, {-605, "No MTS to use", false}, {-606, "Session delete", false},
        {-702, "Device grant changed", false}, {-705, "Reach system limit", false},
        {-708, "No SS to use", false}, {-800, "Tip.UnKnow_Error_1", true},
    };
    for (const Row &r : rows)
        QTest::addRow("%d", r.result) << r.result << 1 << 0 << (*r.key ? lang(r.key) : QString())
                                      << r.reconnect << true;
    // The map's alarm pop-up says it too, and counts down to its reopen.
    QTest::addRow("sub-type 2") << -114 << 2 << 0 << lang("Tip.DeviceOffLine.") << true << true;
    // A running plan keeps its own windows quiet, not the operator's; both come back.
    QTest::addRow("plan running, operator's window") << -114 << 1 << 1 << lang("Tip.DeviceOffLine.") << true << true;
    QTest::addRow("plan running, plan's window") << -114 << 4 << 1 << QString() << true << false;
}

void TestLive::streamResults()
{
    QFETCH(int, result);
    QFETCH(int, subType);
    QFETCH(int, planState);
    QFETCH(QString, text);
    QFETCH(bool, reconnect);
    QFETCH(bool, shown);
    QSignalSpy opened(client(), &CClient::videoOpened);
    void *h = openPlaying(0, "D1001C06", 1, subType);
    CPlayWndInfo *info = registry()->getPlayWndInfo(h);
    info->setReconnectInterval(60000);
    // The stand-in's own states end with "opened", which announces the window a second time.
    QTRY_COMPARE(opened.count(), 2);
    registry()->m_planState = planState;
    QSignalSpy texts(client(), &CClient::videoException);
    CorsettControl::pushMessage(P_CLIENT_MSG_LIVE_STATE, result, QByteArray(), info->m_nPlayHandle, QByteArray());
    // A marker of its own after it, on the same way: once the marker is handled, so is the state.
    static int markers = 0;
    const QString marker = QStringLiteral("20190520-%1").arg(++markers);
    CorsettControl::pushMessage(P_CLIENT_MSG_SERVER_VERSION, 0, QByteArray(), 0, marker.toLatin1());
    QTRY_COMPARE(client()->m_serverVersion, marker);
    client()->m_serverVersion = "20190520";
    if (shown) {
        QCOMPARE(texts.count(), 1);
        QCOMPARE(texts.at(0).at(0).value<void *>(), h);
        QCOMPARE(texts.at(0).at(1).toString(), text);
    } else {
        QCOMPARE(texts.count(), 0);
    }
    QCOMPARE(info->isReconnecting(), reconnect);
}

void TestLive::secondSoundWindowLeavesTheFirstOn()
{
    void *a = openPlaying(0, "D1001C01");
    void *b = openPlaying(1, "D1001C02");
    client()->onOpenSound(a);
    QCOMPARE(registry()->m_liveSoundWnd, a);
    QVERIFY(registry()->getPlayWndInfo(a)->m_bSound);
    CorsettControl::clearCalls();
    client()->onOpenSound(b);
    // Window 2 becomes the live sound window; window 1 keeps its sound.
    QCOMPARE(registry()->m_liveSoundWnd, b);
    QVERIFY(registry()->getPlayWndInfo(a)->m_bSound);
    QVERIFY(registry()->getPlayWndInfo(b)->m_bSound);
    QStringList order;
    for (const CorsettControl::Call &c : CorsettControl::calls())
        if (c.function.contains("Sound"))
            order << c.function;
    QCOMPARE(order, QStringList{"P_Client_OpenSound"});
    // An idle window gets no sound.
    client()->onCloseSound(b);
    QCOMPARE(registry()->m_liveSoundWnd, nullptr);
    QVERIFY(registry()->getPlayWndInfo(a)->m_bSound);
    client()->onOpenSound(handleOf(window(5)));
    QCOMPARE(registry()->m_liveSoundWnd, nullptr);
    // Turning the sound off keeps the window's flag, so the sound can follow the window.
    client()->onOpenSound(a);
    client()->onCloseSound(a);
    QCOMPARE(registry()->m_liveSoundWnd, nullptr);
    QVERIFY(registry()->getPlayWndInfo(a)->m_bSound);
}

void TestLive::talkSwitches()
{
    void *a = openPlaying(0, "D1001C01");
    client()->onOpenSound(a);
    client()->onTalk("D1001");
    QCOMPARE(registry()->m_talkDeviceId, QString("D1001"));
    QVERIFY(CDeviceManager::getDevice("D1001")->talking);
    QCOMPARE(registry()->m_liveSoundWnd, nullptr); // a talk silences the live sound
    QVERIFY(!registry()->getPlayWndInfo(a)->m_bSound);
    const int first = CDeviceManager::getDevice("D1001")->talkHandle;

    // The stand-in refuses a second talk while one runs: the first must stop before.
    CorsettControl::clearCalls();
    client()->onTalk("D1002");
    QCOMPARE(registry()->m_talkDeviceId, QString("D1002"));
    QVERIFY(!CDeviceManager::getDevice("D1001")->talking);
    QVERIFY(CDeviceManager::getDevice("D1002")->talking);
    QCOMPARE(CorsettControl::calls("P_Client_StopTalk").size(), 1);
    QCOMPARE(CorsettControl::calls("P_Client_StopTalk").at(0).args.at(0), QString::number(first));
    QVERIFY(CorsettControl::calls("P_Client_StartTalk").at(0).result >= 0);

    // The same device again switches the talk off and starts nothing.
    CorsettControl::clearCalls();
    client()->onTalk("D1002");
    QVERIFY(registry()->m_talkDeviceId.isEmpty());
    QVERIFY(!CDeviceManager::getDevice("D1002")->talking);
    QVERIFY(CorsettControl::calls("P_Client_StartTalk").isEmpty());

    // Turning live sound on ends a talk.
    client()->onTalk("D1001");
    client()->onOpenSound(a);
    QVERIFY(registry()->m_talkDeviceId.isEmpty());
    QCOMPARE(registry()->m_liveSoundWnd, a);
}

// Only one audio source plays: a sound or a talk whose stop is refused (told) stays named, and
// nothing starts beside it.
void TestLive::refusedSoundStopsKeepOneAudioSource()
{
    void *a = openPlaying(0, "D1001C01");
    client()->onOpenSound(a);
    QCOMPARE(registry()->m_liveSoundWnd, a);
    CorsettControl::scriptResult("P_Client_CloseSound", -1);
    client()->onCloseSound(a);
    QTRY_COMPARE(ModalSeam::requests().size(), 1);
    QCOMPARE(registry()->m_liveSoundWnd, a);

    CorsettControl::clearCalls();
    CorsettControl::scriptResult("P_Client_CloseSound", -1);
    client()->onTalk("D1001");
    QVERIFY(CorsettControl::calls("P_Client_StartTalk").isEmpty());
    QVERIFY(registry()->m_talkDeviceId.isEmpty());
    QVERIFY(registry()->getPlayWndInfo(a)->m_bSound);

    client()->onTalk("D1001"); // the sound goes, the talk starts
    QCOMPARE(registry()->m_talkDeviceId, QString("D1001"));
    QCOMPARE(registry()->m_liveSoundWnd, nullptr);
    CorsettControl::clearCalls();
    CorsettControl::scriptResult("P_Client_StopTalk", -1);
    client()->onOpenSound(a);
    QVERIFY(CorsettControl::calls("P_Client_OpenSound").isEmpty());
    QCOMPARE(registry()->m_talkDeviceId, QString("D1001"));
    QCOMPARE(registry()->m_liveSoundWnd, nullptr);
}

// The server's video exception closes and reopens every window of the channel: each as it was
// opened (an alarm window stays one, so its stay still ends), and one whose stop is refused keeps
// its single stream.
void TestLive::videoExceptionReopensEachWindowAsItWasOpened()
{
    registrylinks::setReopener({});
    auto restore = qScopeGuard([] {
        registrylinks::setReopener([](void *, const QString &, int, int, const QString &) {});
    });
    const QString channel = "D1001C05";
    void *live = openPlaying(0, channel, 1, 1);
    void *alarm = openPlaying(1, channel, 1, 3);
    CPlayWndInfo *liveRecord = registry()->getPlayWndInfo(live);
    CPlayWndInfo *alarmRecord = registry()->getPopupWndInfo(alarm);
    const int liveHandle = liveRecord->m_nPlayHandle;
    const int alarmHandle = alarmRecord->m_nPlayHandle;
    CorsettControl::pushMessage(P_CLIENT_MSG_VIDEO_EXCEPTION, 0, QByteArray(), 0, channel.toLatin1());
    QTRY_VERIFY(liveRecord->m_nPlayHandle > 0 && liveRecord->m_nPlayHandle != liveHandle
                && alarmRecord->m_nPlayHandle > 0 && alarmRecord->m_nPlayHandle != alarmHandle);
    QCOMPARE(liveRecord->m_nOpenType, 1);
    QCOMPARE(alarmRecord->m_nOpenType, 3);

    client()->onCloseVideo(alarm); // the live window, of another kind, is opened again
    QTRY_VERIFY(streamOpened(live));
    const int kept = liveRecord->m_nPlayHandle;
    CorsettControl::clearCalls();
    ModalSeam::clearRequests();
    CorsettControl::scriptResult("P_Client_StopRealPlay", -1);
    CorsettControl::pushMessage(P_CLIENT_MSG_VIDEO_EXCEPTION, 0, QByteArray(), 0, channel.toLatin1());
    QTRY_COMPARE(ModalSeam::requests().size(), 1);
    QCoreApplication::processEvents();
    QCOMPARE(liveRecord->m_nPlayHandle, kept);
    QVERIFY(CorsettControl::calls("P_Client_ConnectRealPlay_V2").isEmpty());
}

void TestLive::talkRefusedDuringBroadcast()
{
    registry()->setBroadcastHandle(7);
    client()->onTalk("D1001");
    QVERIFY(CorsettControl::calls("P_Client_StartTalk").isEmpty());
    QVERIFY(registry()->m_talkDeviceId.isEmpty());
    QCOMPARE(FancyMessageBox::instance()->text(), lang("Is broadcast now, please close broadcast first"));
}

// A device that leaves the organisation while it talks: the next talk, live sound or broadcast
// stops that talk by its handle first.
// A talk the SDK ended by itself (its stop answers "unknown stream"): the talk is over, not
// refused; the operator's switch-off, another talk or live sound go on without a box.
void TestLive::talkTheSdkNoLongerKnowsEnds()
{
    void *a = openPlaying(0, "D1001C01");
    const std::function<void()> nexts[] = {
        [] { client()->onTalk("D1001"); }, // the same device: switched off
        [] { client()->onTalk("D1002"); },
        [a] { client()->onOpenSound(a); },
    };
    for (const auto &next : nexts) {
        client()->onTalk("D1001");
        QCOMPARE(registry()->m_talkDeviceId, QString("D1001"));
        QCOMPARE(P_Client_StopTalk(CDeviceManager::getDevice("D1001")->talkHandle), 0); // gone in the SDK
        ModalSeam::clearRequests();
        next();
        QVERIFY(!CDeviceManager::getDevice("D1001")->talking);
        QVERIFY(registry()->m_talkDeviceId != QString("D1001"));
        QCoreApplication::processEvents();
        QVERIFY(ModalSeam::requests().isEmpty());
        if (!registry()->m_talkDeviceId.isEmpty())
            client()->closeTalk(registry()->m_talkDeviceId);
        client()->onCloseSound(a);
        registry()->m_liveSoundWnd = nullptr;
    }
    QCOMPARE(registry()->getPlayWndInfo(a)->m_nState, 1);
}

// The SDK ends the running talk itself (its device went offline, -114): the device talks no
// more (the Talk menus are built from it), the registry knows no talk and the notice line says
// so. A report naming another device or another talk changes nothing.
void TestLive::talkEndedByTheSdk_data()
{
    QTest::addColumn<QString>("reported");
    QTest::addColumn<int>("handleOffset");
    QTest::addColumn<bool>("ends");
    QTest::newRow("the running talk") << "D1001" << 0 << true;
    QTest::newRow("another device") << "D1002" << 0 << false;
    QTest::newRow("an earlier talk of the device") << "D1001" << 1000 << false;
}

void TestLive::talkEndedByTheSdk()
{
    QFETCH(QString, reported);
    QFETCH(int, handleOffset);
    QFETCH(bool, ends);
    const auto endTalk = qScopeGuard([] {
        if (!registry()->m_talkDeviceId.isEmpty())
            client()->closeTalk(registry()->m_talkDeviceId);
    });
    // The reports come from the SDK's thread: they are counted on this one, after the
    // client's own slot has had them.
    QList<int> results;
    const QMetaObject::Connection counted = QObject::connect(
        client()->clientPrivate(), &CClientPrivate::talkResult, client(),
        [&results](int, int result, int, const QString &) { results << result; }, Qt::QueuedConnection);
    const auto disconnect = qScopeGuard([counted] { QObject::disconnect(counted); });
    client()->onTalk("D1001");
    CDevice *device = CDeviceManager::getDevice("D1001");
    QVERIFY(device->talking);
    if (ends)
        QCOMPARE(P_Client_StopTalk(device->talkHandle), 0); // over in the SDK
    CorsettControl::pushMessage(P_CLIENT_MSG_TALK, P_CLIENT_ERR_DEVICE_OFFLINE, reported.toLatin1(),
                                device->talkHandle + handleOffset, QByteArray());
    // The talk's own start report comes first.
    QTRY_VERIFY(results.contains(P_CLIENT_ERR_DEVICE_OFFLINE));
    if (ends) {
        QVERIFY(!device->talking);
        QVERIFY(registry()->m_talkDeviceId.isEmpty());
        QVERIFY(FancyMessageBox::instance()->text().contains(CClient::refusalText("Tip.Talk ended: %1", -114)));
        // A talk starts again at the next ask, not a stop of the one that ended.
        CorsettControl::clearCalls();
        client()->onTalk("D1001");
        QVERIFY(CorsettControl::calls("P_Client_StopTalk").isEmpty());
        QVERIFY(device->talking);
    } else {
        QVERIFY(device->talking);
        QCOMPARE(registry()->m_talkDeviceId, QString("D1001"));
    }
}

// What the talk start returns: a handle of 0 is a talk like any other (a report of an earlier
// talk leaves it running, and its stop names handle 0); an error code is told and kept as
// nothing, so the next ask starts a talk and no stop goes to the SDK with the code.
void TestLive::talkStartResult_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("talks");
    QTest::newRow("handle 0") << 0 << true;
    QTest::newRow("error -300") << -300 << false;
    QTest::newRow("error -1") << -1 << false;
}

void TestLive::talkStartResult()
{
    QFETCH(int, result);
    QFETCH(bool, talks);
    const auto endTalk = qScopeGuard([] {
        if (!registry()->m_talkDeviceId.isEmpty())
            client()->closeTalk(registry()->m_talkDeviceId);
    });
    // Shared with the slot: a talk's start report may still be on its way when the test ends.
    const auto reports = std::make_shared<QList<int>>();
    const QMetaObject::Connection counted = QObject::connect(
        client()->clientPrivate(), &CClientPrivate::talkResult, client(),
        [reports](int, int code, int, const QString &) { *reports << code; }, Qt::QueuedConnection);
    const auto disconnect = qScopeGuard([counted] { QObject::disconnect(counted); });
    CDevice *device = CDeviceManager::getDevice("D1001");
    CorsettControl::scriptResult("P_Client_StartTalk", result);
    client()->onTalk("D1001");
    QCOMPARE(device->talking, talks);
    QCOMPARE(registry()->m_talkDeviceId, talks ? QString("D1001") : QString());
    CorsettControl::clearCalls();
    if (talks) {
        CorsettControl::pushMessage(P_CLIENT_MSG_TALK, P_CLIENT_ERR_DEVICE_OFFLINE, "D1001", result + 5, QByteArray());
        QTRY_VERIFY(reports->contains(P_CLIENT_ERR_DEVICE_OFFLINE));
        QVERIFY(device->talking);
        client()->onTalk("D1001"); // switched off
        const QList<CorsettControl::Call> stops = CorsettControl::calls("P_Client_StopTalk");
        QCOMPARE(stops.size(), 1);
        QCOMPARE(stops.first().args, QStringList{QString::number(result)});
        QVERIFY(!device->talking);
        QVERIFY(registry()->m_talkDeviceId.isEmpty());
    } else {
        QTRY_COMPARE(ModalSeam::requests().size(), 1);
        client()->onTalk("D1001"); // asked again: a new talk
        QVERIFY(CorsettControl::calls("P_Client_StopTalk").isEmpty());
        QCOMPARE(CorsettControl::calls("P_Client_StartTalk").size(), 1);
        QVERIFY(device->talking);
        QVERIFY(device->talkHandle > 0);
    }
}

// The live sound window's stream is gone in the SDK (its sound-off answers "unknown stream"):
// its sound is off, and a talk starts without a box.
void TestLive::soundOfAStreamTheSdkForgotIsOff()
{
    void *a = openPlaying(0, "D1001C01");
    client()->onOpenSound(a);
    QCOMPARE(registry()->m_liveSoundWnd, a);
    QCOMPARE(P_Client_StopPlayHandle(registry()->getPlayWndInfo(a)->m_nPlayHandle, 0), 0);
    ModalSeam::clearRequests();
    client()->onTalk("D1001");
    QCOMPARE(registry()->m_talkDeviceId, QString("D1001"));
    QCOMPARE(registry()->m_liveSoundWnd, nullptr);
    QCoreApplication::processEvents();
    QVERIFY(ModalSeam::requests().isEmpty());
}

void TestLive::talkOfADeviceThatLeftIsStopped()
{
    const int n = P_Client_GetOrganizationSize();
    QVERIFY(n > 0);
    QByteArray whole(n + 1, '\0');
    QVERIFY(P_Client_GetOrganization(whole.data(), n + 1) > 0);
    whole.truncate(int(qstrlen(whole.constData())));
    QByteArray without = whole;
    const int at = without.indexOf("<Device id=\"D1003\"");
    const int end = without.indexOf("</Device>", at);
    QVERIFY(at > 0 && end > at);
    without.remove(at, end + 9 - at);
    auto leave = [&] {
        sdkpush::message(1, 8, "", without.size(), without);
        QTRY_VERIFY(!CDeviceManager::getDevice("D1003"));
    };
    auto comeBack = [&] {
        sdkpush::message(1, 8, "", whole.size(), whole);
        QTRY_VERIFY(CDeviceManager::getDevice("D1003"));
    };
    struct Next { const char *name; std::function<void()> act; };
    void *a = openPlaying(0, "D1001C01");
    const Next nexts[] = {
        {"talk", [] { client()->onTalk("D1002"); }},
        {"talk of the device back", [] { client()->onTalk("D1003"); }},
        {"live sound", [a] { client()->onOpenSound(a); }},
        {"broadcast", [] {
             const int handle = client()->startBroadcast("D1002");
             QVERIFY(handle >= 0);
             client()->stopBroadcast(handle);
         }},
    };
    for (const Next &next : nexts) {
        client()->onTalk("D1003");
        QCOMPARE(registry()->m_talkDeviceId, QString("D1003"));
        const int handle = CDeviceManager::getDevice("D1003")->talkHandle;
        leave();
        if (QByteArray(next.name) == "talk of the device back") {
            comeBack();
            // Its node is new, and shows the talk that still runs (the Talk menus read it).
            QVERIFY(CDeviceManager::getDevice("D1003")->talking);
            QCOMPARE(CDeviceManager::getDevice("D1003")->talkHandle, handle);
        }
        CorsettControl::clearCalls();
        next.act();
        const QList<CorsettControl::Call> stops = CorsettControl::calls("P_Client_StopTalk");
        QVERIFY2(stops.size() == 1, next.name);
        QCOMPARE(stops.first().args.at(0), QString::number(handle));
        QVERIFY2(stops.first().result >= 0, next.name);
        if (QByteArray(next.name) == "talk") {
            QCOMPARE(registry()->m_talkDeviceId, QString("D1002"));
            QVERIFY(CDeviceManager::getDevice("D1002")->talking);
            client()->closeTalk("D1002");
        } else {
            QVERIFY2(registry()->m_talkDeviceId.isEmpty(), next.name);
        }
        comeBack();
    }

    // A stop the SDK refuses keeps the talk, and no second talk starts beside it.
    client()->onTalk("D1003");
    CorsettControl::clearCalls();
    CorsettControl::scriptResult("P_Client_StopTalk", -9);
    client()->onTalk("D1002");
    QVERIFY(CorsettControl::calls("P_Client_StartTalk").isEmpty());
    QCOMPARE(registry()->m_talkDeviceId, QString("D1003"));
    QVERIFY(CDeviceManager::getDevice("D1003")->talking);
    client()->closeTalk("D1003");
    QVERIFY(registry()->m_talkDeviceId.isEmpty());
}

void TestLive::fluencyAndText()
{
    void *h = openPlaying(0, "D1001C07");
    CPlayWndInfo *info = registry()->getPlayWndInfo(h);
    CorsettControl::clearCalls();
    client()->onPlayMode(h, 3);
    client()->onPlayMode(h, 3);
    QCOMPARE(CorsettControl::calls("P_Client_SetFluency").size(), 1);
    QCOMPARE(info->m_nFluency, 3);
    QCOMPARE(CDeviceManager::getChannel("D1001C07")->videoAdjust()->fluency, 3);
    // A refused level is told and not kept: the same choice is tried again.
    CorsettControl::scriptResult("P_Client_SetFluency", -1);
    client()->onPlayMode(h, 5);
    QTRY_COMPARE(ModalSeam::requests().size(), 1);
    QCOMPARE(info->m_nFluency, 3);
    QCOMPARE(CDeviceManager::getChannel("D1001C07")->videoAdjust()->fluency, 3);
    client()->onPlayMode(h, 5);
    QCOMPARE(CorsettControl::calls("P_Client_SetFluency").size(), 3);
    QCOMPARE(info->m_nFluency, 5);
    const bool before = info->m_bOsd;
    client()->onOSD(h);
    client()->onOSD(h);
    const QList<CorsettControl::Call> osd = CorsettControl::calls("P_Clinet_SetOSDEnalble");
    QCOMPARE(osd.size(), 2);
    QCOMPARE(osd.at(0).args.at(1), QString::number(int(!before)));
    QCOMPARE(osd.at(1).args.at(1), QString::number(int(before)));
}

// The channel text and the zoom of a window follow what the SDK took: a refused toggle keeps
// the text the window shows (told), and the reopened stream gives back that text; a zoom the
// reopened stream refuses is off, and the window says so.
void TestLive::refusedTextAndZoomAreNotKept()
{
    void *h = openPlaying(50, "D1001C07");
    CPlayWndInfo *info = registry()->getPlayWndInfo(h);
    QTRY_VERIFY(streamOpened(h));
    const bool before = info->m_bOsd;
    info->setLocalRange(true);
    client()->setLocalRange(h, QPoint(10, 10), QPoint(80, 60), 160, 120);
    QVERIFY(info->m_rcLocalRange.isValid());
    QSignalSpy rangeChanges(CPlayWndReports::instance(), &CPlayWndReports::localRangeChanged);
    CorsettControl::scriptResult("P_Clinet_SetOSDEnalble", -1);
    client()->onOSD(h);
    QCOMPARE(info->m_bOsd, before);
    QTRY_COMPARE(ModalSeam::requests().size(), 1);

    CorsettControl::clearCalls();
    CorsettControl::scriptResult("P_Client_SetZoomRect", -1);
    QVERIFY(client()->reopenLiveWindow(h));
    QCOMPARE(info->m_bOsd, before);
    const QList<CorsettControl::Call> osd = CorsettControl::calls("P_Clinet_SetOSDEnalble");
    QVERIFY(!osd.isEmpty());
    QCOMPARE(osd.last().args.at(1), QString::number(int(before)));
    QCOMPARE(CorsettControl::calls("P_Client_SetZoomRect").size(), 1);
    QVERIFY(!info->m_bLocalRange);
    QVERIFY(info->m_rcLocalRange.isNull());
    // The window's zoom mode shows off.
    QVERIFY(!rangeChanges.isEmpty());
    QCOMPARE(rangeChanges.last().at(0).value<void *>(), h);
    QCOMPARE(rangeChanges.last().at(1).toBool(), false);
}

// The channel text an open switches to the local setting: refused, the window is not taken
// for showing it (told once on the notice line); the toggle asks again for the setting, and a
// reopen gives back no refused state.
void TestLive::refusedTextAtOpen_data()
{
    QTest::addColumn<bool>("setting");
    QTest::addColumn<bool>("reopen"); // else toggled
    QTest::newRow("text on, toggled") << true << false;
    QTest::newRow("text off, toggled") << false << false;
    QTest::newRow("text on, reopened") << true << true;
    QTest::newRow("text off, reopened") << false << true;
}

void TestLive::refusedTextAtOpen()
{
    QFETCH(bool, setting);
    QFETCH(bool, reopen);
    const bool before = client()->localSettings().DisplayChannelInfo;
    const auto restore = qScopeGuard([before] { client()->localSettings().DisplayChannelInfo = before; });
    client()->localSettings().DisplayChannelInfo = setting;
    CorsettControl::scriptResult("P_Clinet_SetOSDEnalble", -1);
    void *h = openPlaying(0, "D1001C07");
    CPlayWndInfo *info = registry()->getPlayWndInfo(h);
    QTRY_VERIFY(streamOpened(h));
    QCOMPARE(info->m_bOsd, !setting);
    QCOMPARE(FancyMessageBox::instance()->text(), CDeviceManager::getChannelFullName("D1001C07") + ": "
                                                      + CClient::refusalText("Tip.Channel text not switched: %1", -1));
    QVERIFY(ModalSeam::requests().isEmpty());
    FancyMessageBox::instance()->setText(QString());
    CorsettControl::clearCalls();
    if (reopen)
        QVERIFY(client()->reopenLiveWindow(h));
    else
        client()->onOSD(h);
    const QList<CorsettControl::Call> osd = CorsettControl::calls("P_Clinet_SetOSDEnalble");
    QCOMPARE(osd.size(), 1);
    QCOMPARE(osd.first().args.at(1), QString::number(int(setting)));
    QCOMPARE(info->m_bOsd, setting);
    QCOMPARE(FancyMessageBox::instance()->text(), QString());
    QVERIFY(ModalSeam::requests().isEmpty());
}

void TestLive::snapshotName()
{
    const QString pics = m_dir.path() + "/pictures/new";
    client()->localSettings().PicPath = pics;
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    QSignalSpy finished(client()->clientPrivate(), &CClientPrivate::captureFinished);
    client()->onCapture(handleOf(window(4))); // idle: nothing
    QVERIFY(CorsettControl::calls("P_Client_CapturePicture").isEmpty());
    void *h = openPlaying(0, "D1002C01");
    client()->onCapture(h);
    const QString expected = pics + "/" + QString::fromUtf8("公交 102前方_")
                             + m_clock.now().toString("yyyyMMddhhmmss") + ".bmp";
    QCOMPARE(CorsettControl::calls("P_Client_CapturePicture").size(), 1);
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toString(), expected);
    QVERIFY(QFileInfo(expected).size() > 0);
    // The finished snapshot opens with the desktop's application for it.
    QTRY_COMPARE(catcher.urls.size(), 1);
    QCOMPARE(catcher.urls.at(0), QUrl::fromLocalFile(expected));
    QDesktopServices::unsetUrlHandler("file");
}

// A device and a channel named as long as the organisation holds them (255 bytes of GB18030):
// the snapshot's name is cut to what the file system takes, each name between characters, and
// the snapshot is written.
void TestLive::snapshotOfLongNames()
{
    const QString pics = m_dir.path() + "/pictures/long";
    client()->localSettings().PicPath = pics;
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    const auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler("file"); });
    CDevice *device = CDeviceManager::getDevice("D1002");
    CChannel *channel = CDeviceManager::getChannel("D1002C01");
    QVERIFY(device && channel);
    const QString deviceName = device->name(), channelName = channel->name();
    const auto restore = qScopeGuard([&] {
        device->setName(deviceName);
        channel->setName(channelName);
    });
    device->setName(QString(127, QChar(0x8F66)));
    channel->setName(QString(127, QChar(0x95E8)));
    QSignalSpy finished(client()->clientPrivate(), &CClientPrivate::captureFinished);
    void *h = openPlaying(0, "D1002C01");
    client()->onCapture(h);
    QTRY_COMPARE(finished.count(), 1);
    const QFileInfo file(finished.at(0).at(0).toString());
    QVERIFY2(file.size() > 0, qPrintable(file.filePath()));
    QVERIFY2(QFile::encodeName(file.fileName()).size() <= 255, qPrintable(file.fileName()));
    QVERIFY(file.fileName().startsWith(QString(30, QChar(0x8F66))));
    QVERIFY(file.fileName().contains(QString(30, QChar(0x95E8)) + "_"));
}

// Two snapshots, or two recordings, of one channel within a second (or over a file left from
// before) each get a file of their own: a name that is taken gets "_2", "_3", ...
void TestLive::namesTakenWithinOneSecond_data()
{
    QTest::addColumn<bool>("recording");
    QTest::addColumn<bool>("fileBefore"); // a file of the plain name is there already
    QTest::newRow("two snapshots") << false << false;
    QTest::newRow("snapshots over an older file") << false << true;
    QTest::newRow("two recordings") << true << false;
    QTest::newRow("recordings over an older file") << true << true;
}

void TestLive::namesTakenWithinOneSecond()
{
    QFETCH(bool, recording);
    QFETCH(bool, fileBefore);
    static int run = 0;
    const QString folder = m_dir.path() + "/second-" + QString::number(++run);
    QVERIFY(QDir().mkpath(folder));
    LocalSettings &settings = client()->localSettings();
    settings.PicPath = folder;
    settings.RecordPath = folder;
    settings.VideoStorageFormat = "h264";
    LocalSettingsSdk::sdk().setConvertToMp4(false);
    const QString channel = "D1004C01";
    void *h = openPlaying(0, channel);
    QTRY_VERIFY(streamOpened(h));
    const QString stem = folder + "/" + QString::fromLocal8Bit(escapeFileName(client()->getChannelDeviceName(channel)))
                         + QString::fromLocal8Bit(escapeFileName(client()->getChannelName(channel))) + "_"
                         + m_clock.now().toString("yyyyMMddhhmmss");
    const QString suffix = recording ? ".h264" : ".bmp";
    if (fileBefore) {
        QFile old(stem + suffix);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("kept");
    }
    const QStringList expected = fileBefore ? QStringList{stem + "_2" + suffix, stem + "_3" + suffix}
                                            : QStringList{stem + suffix, stem + "_2" + suffix};
    QStringList names;
    if (recording) {
        CPlayWndInfo *info = registry()->getPlayWndInfo(h);
        for (int i = 0; i < 2; ++i) {
            client()->onStartLocalRecord(h);
            QVERIFY(info->m_bRecording);
            names << info->m_strRecordFile;
            client()->onStopLocalRecord(h);
        }
    } else {
        QSignalSpy finished(client()->clientPrivate(), &CClientPrivate::captureFinished);
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler("file", &catcher, "open");
        client()->onCapture(h);
        client()->onCapture(h); // the first file may not be written yet
        QTRY_COMPARE(finished.count(), 2);
        QDesktopServices::unsetUrlHandler("file");
        for (const QList<QVariant> &args : finished)
            names << args.at(0).toString();
    }
    QCOMPARE(names, expected);
    for (const QString &name : expected)
        QVERIFY2(QFileInfo::exists(name), qPrintable(name));
    if (fileBefore) {
        QFile old(stem + suffix);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("kept"));
    }
}

// A recording in pieces of RecordSize seconds, live and of a playback: every piece is kept as
// the stop keeps the last one, its .h264 beside its MP4 when the settings ask for MP4 (a ".dav"
// name would convert onto itself: it is never asked). A stop or a close of the window right after
// a piece change, with the piece's conversion still under way, loses none of them.
void TestLive::recordingPieces_data()
{
    QTest::addColumn<bool>("playback");
    QTest::addColumn<QString>("channel");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("converted");
    QTest::addColumn<QString>("end"); // "stop", "stop at once", "close at once"
    for (const bool playback : {false, true}) {
        const char *kind = playback ? "playback" : "live";
        const QString tail = playback ? "B" : "";
        const QString dav = playback ? "D1001C07" : "D1001C08";
        QTest::addRow("%s, h264 device, mp4", kind) << playback << "D1004C01" << "mp4" << tail + ".h264" << true << "stop";
        QTest::addRow("%s, h264 device, h264", kind) << playback << "D1004C01" << "h264" << tail + ".h264" << false << "stop";
        QTest::addRow("%s, dav device, mp4", kind) << playback << dav << "mp4" << tail + ".dav" << false << "stop";
        QTest::addRow("%s, stopped right after a piece change", kind)
            << playback << "D1004C01" << "mp4" << tail + ".h264" << true << "stop at once";
        QTest::addRow("%s, window closed right after a piece change", kind)
            << playback << "D1004C01" << "mp4" << tail + ".h264" << true << "close at once";
    }
}

void TestLive::recordingPieces()
{
    QFETCH(bool, playback);
    QFETCH(QString, channel);
    QFETCH(QString, format);
    QFETCH(QString, suffix);
    QFETCH(bool, converted);
    QFETCH(QString, end);
    const QString folder = m_dir.path() + "/rec-" + QString(QTest::currentDataTag()).replace(' ', '_').remove(',');
    QVERIFY(QDir().mkpath(folder));
    LocalSettings &settings = client()->localSettings();
    settings.RecordPath = folder;
    settings.RecordSize = 300;
    settings.VideoStorageFormat = format;
    LocalSettingsSdk::sdk().setConvertToMp4(format == "mp4");
    const auto restore = qScopeGuard([] {
        CorsettControl::holdConversions(false);
        LocalSettingsSdk::sdk().setConvertToMp4(false);
    });

    void *h = nullptr;
    CPlayWndInfo *info = nullptr;
    if (playback) {
        h = reinterpret_cast<void *>(quintptr(0x6600));
        const QDate day = m_clock.now().date();
        client()->playbackSegments(h, channel, {{QDateTime(day, QTime(8, 0)), QDateTime(day, QTime(8, 30))}}, 1, 16, 0);
        info = registry()->getPlaybackWndInfo(h);
        QVERIFY(info->m_nPlayHandle > 0);
        client()->startPlaybackRecord(h);
        QVERIFY(client()->playbackRecordCheckTimer()->isActive());
    } else {
        h = openPlaying(0, channel);
        QTRY_VERIFY(streamOpened(h));
        info = registry()->getPlayWndInfo(h);
        client()->onStartLocalRecord(h);
        QVERIFY(client()->recordCheckTimer()->isActive());
    }
    const auto check = [this, playback] {
        if (playback)
            client()->onCheckPlaybackRecord();
        else
            client()->onCheckRecode();
    };
    const QString stem = folder + "/" + QString::fromLocal8Bit(escapeFileName(client()->getChannelDeviceName(channel)))
                         + QString::fromLocal8Bit(escapeFileName(client()->getChannelName(channel))) + "_";
    QVERIFY(info->m_bRecording);
    const QString first = stem + m_clock.now().toString("yyyyMMddhhmmss") + suffix;
    QCOMPARE(info->m_strRecordFile, first);
    QVERIFY(QFileInfo::exists(first));

    // Not yet at RecordSize: the piece goes on.
    m_clock.advance(299 * 1000);
    check();
    QCOMPARE(info->m_strRecordFile, first);
    QVERIFY(CorsettControl::calls("P_Client_StopRecord").isEmpty());

    QTRY_VERIFY(QFileInfo(first).size() > 0); // frames reached the file
    const bool atOnce = end != "stop";
    // Right after the change the piece's conversion is still under way.
    CorsettControl::holdConversions(atOnce);
    m_clock.advance(1000);
    check();
    const QString second = stem + m_clock.now().toString("yyyyMMddhhmmss") + suffix;
    QCOMPARE(CorsettControl::calls("P_Client_StopRecord").size(), 1);
    QCOMPARE(info->m_strRecordFile, second);
    QVERIFY(info->m_bRecording);
    QCOMPARE(info->m_recordStartTick, m_clock.tickMs());

    if (!atOnce) {
        QTRY_VERIFY(QFileInfo(second).size() > 0);
        m_clock.advance(10 * 1000);
    }
    if (end == "close at once") {
        if (playback)
            client()->closePlayback(h, false);
        else
            client()->onCloseVideo(h);
    } else if (playback) {
        client()->stopPlaybackRecord(h);
    } else {
        client()->onStopLocalRecord(h);
    }
    if (end != "close at once")
        QVERIFY(!info->m_bRecording);
    QCOMPARE(CorsettControl::calls("P_Client_StopRecord").size(), 2);
    CorsettControl::holdConversions(false);
    QTRY_COMPARE(client()->runningConversions(), 0);

    QCOMPARE(CorsettControl::calls("P_Client_H264ToMp4").size(), suffix.endsWith(".dav") ? 0 : 2);
    QVERIFY(ModalSeam::requests().isEmpty());
    for (const QString &piece : {first, second}) {
        QString mp4 = piece;
        mp4.replace(".h264", ".mp4");
        QVERIFY(QFileInfo::exists(piece));
        QCOMPARE(QFileInfo::exists(mp4) && mp4 != piece, converted);
        // Each piece is H.264 video that plays; its MP4 holds the same frames.
        const VideoProbe recorded = probeVideo(piece);
        QCOMPARE(recorded.codec, QString("h264"));
        QVERIFY(recorded.packets > 0);
        QCOMPARE(recorded.decodedFrames, recorded.packets);
        if (!converted)
            continue;
        const VideoProbe muxed = probeVideo(mp4);
        QVERIFY2(muxed.format.contains("mp4"), qPrintable(mp4));
        QCOMPARE(muxed.codec, QString("h264"));
        QCOMPARE(muxed.decodedFrames, recorded.packets);
        QVERIFY(qAbs(muxed.containerSeconds - recorded.frameSeconds) < 0.01);
    }
    if (playback) {
        client()->closePlayback(h, false);
        QTRY_COMPARE(registry()->getPlaybackWndInfo(h)->m_nPlayHandle, 0);
    }
}

// The piece's close is refused: the window records on into the same file, no second recording
// starts beside it, and the next check closes the piece.
void TestLive::refusedPieceCloseKeepsThePiece()
{
    const QString folder = m_dir.path() + "/refused-piece";
    QVERIFY(QDir().mkpath(folder));
    client()->localSettings().RecordPath = folder;
    client()->localSettings().RecordSize = 300;
    void *h = openPlaying(0, "D1004C01");
    QTRY_VERIFY(streamOpened(h));
    CPlayWndInfo *info = registry()->getPlayWndInfo(h);
    client()->onStartLocalRecord(h);
    QVERIFY(info->m_bRecording);
    const QString first = info->m_strRecordFile;
    const qint64 started = info->m_recordStartTick;
    m_clock.advance(300 * 1000);
    CorsettControl::clearCalls();
    CorsettControl::scriptResult("P_Client_StopRecord", -103);
    client()->onCheckRecode();
    QVERIFY(info->m_bRecording);
    QCOMPARE(info->m_strRecordFile, first);
    QCOMPARE(info->m_recordStartTick, started);
    QVERIFY(CorsettControl::calls("P_Client_StartRecord").isEmpty());
    QVERIFY(ModalSeam::requests().isEmpty());
    m_clock.advance(15 * 1000);
    client()->onCheckRecode();
    QCOMPARE(CorsettControl::calls("P_Client_StopRecord").size(), 2);
    QCOMPARE(CorsettControl::calls("P_Client_StartRecord").size(), 1);
    QVERIFY(info->m_bRecording);
    QVERIFY(info->m_strRecordFile != first);
    client()->onStopLocalRecord(h);
}

// The wall clock set back or forward while a piece records (by hand, by a time server): the
// piece still ends after RecordSize seconds of recording, neither an hour long nor at once.
void TestLive::piecesKeepTheirLengthWhenTheClockIsSet_data()
{
    QTest::addColumn<bool>("playback");
    QTest::addColumn<int>("clockStep"); // seconds, 100 s into the piece
    for (const bool playback : {false, true}) {
        const char *kind = playback ? "playback" : "live";
        QTest::addRow("%s, clock set back an hour", kind) << playback << -3600;
        QTest::addRow("%s, clock set forward an hour", kind) << playback << 3600;
        QTest::addRow("%s, clock set back a day", kind) << playback << -86400;
    }
}

void TestLive::piecesKeepTheirLengthWhenTheClockIsSet()
{
    QFETCH(bool, playback);
    QFETCH(int, clockStep);
    const QString folder = m_dir.path() + "/clock-step";
    QVERIFY(QDir().mkpath(folder));
    client()->localSettings().RecordPath = folder;
    client()->localSettings().RecordSize = 300;
    void *h = nullptr;
    CPlayWndInfo *info = nullptr;
    if (playback) {
        h = reinterpret_cast<void *>(quintptr(0x6601));
        // As startPlaybackRecord leaves a playing window (tst_playbackengine drives it).
        info = registry()->getPlaybackWndInfo(h);
        info->m_bRecording = true;
        info->m_strRecordFile = folder + "/playback-piece.h264";
        info->m_recordStartTick = m_clock.tickMs();
    } else {
        h = openPlaying(0, "D1004C01");
        QTRY_VERIFY(streamOpened(h));
        info = registry()->getPlayWndInfo(h);
        client()->onStartLocalRecord(h);
    }
    QVERIFY(info->m_bRecording);
    const auto check = [this, playback] {
        if (playback)
            client()->onCheckPlaybackRecord();
        else
            client()->onCheckRecode();
    };
    const QString first = info->m_strRecordFile;
    CorsettControl::clearCalls();
    m_clock.advance(100 * 1000);
    m_clock.stepWallClock(qint64(clockStep) * 1000);
    const auto back = qScopeGuard([this, clockStep] { m_clock.stepWallClock(-qint64(clockStep) * 1000); });
    check();
    m_clock.advance(199 * 1000);
    check();
    QVERIFY2(CorsettControl::calls("P_Client_StopRecord").isEmpty(), "the piece ended early");
    QCOMPARE(info->m_strRecordFile, first);
    m_clock.advance(1000);
    check();
    QCOMPARE(CorsettControl::calls("P_Client_StopRecord").size(), 1);
    if (playback) {
        // This record stands for a window that plays nothing: no next piece is begun in it.
        QVERIFY(!info->m_bRecording);
        info->clear();
        return;
    }
    QVERIFY(info->m_strRecordFile != first);
    QVERIFY(info->m_bRecording);
    // The next piece counts from its own start.
    m_clock.advance(299 * 1000);
    check();
    QCOMPARE(CorsettControl::calls("P_Client_StopRecord").size(), 1);
    m_clock.advance(1000);
    check();
    QCOMPARE(CorsettControl::calls("P_Client_StopRecord").size(), 2);
    client()->onStopLocalRecord(h);
}

// The MP4 the settings ask for cannot be made (a full disk): the stop names it in a box; a
// piece's change, which nobody asked for, on the notice line, and the recording goes on in its
// next piece. The H.264 stays.
void TestLive::unconvertedRecordingIsNamed_data()
{
    QTest::addColumn<bool>("pieceChange");
    QTest::newRow("stop") << false;
    QTest::newRow("piece change") << true;
}

void TestLive::unconvertedRecordingIsNamed()
{
    QFETCH(bool, pieceChange);
    // A folder whose name holds ".h264": the MP4 goes beside the recording all the same.
    const QString folder = m_dir.path() + "/rec.h264-unconverted-" + QTest::currentDataTag();
    QVERIFY(QDir().mkpath(folder));
    client()->localSettings().RecordPath = folder;
    client()->localSettings().RecordSize = 300;
    client()->localSettings().VideoStorageFormat = "mp4";
    LocalSettingsSdk::sdk().setConvertToMp4(true);
    void *h = openPlaying(0, "D1004C01");
    QTRY_VERIFY(streamOpened(h));
    CPlayWndInfo *info = registry()->getPlayWndInfo(h);
    client()->onStartLocalRecord(h);
    QVERIFY(info->m_bRecording);
    const QString h264 = info->m_strRecordFile;
    QTRY_VERIFY(QFileInfo(h264).size() > 0);
    CorsettControl::scriptResult("P_Client_H264ToMp4", -1);
    ModalSeam::clearRequests();
    if (pieceChange) {
        m_clock.advance(300 * 1000);
        client()->onCheckRecode();
        QVERIFY(info->m_bRecording);
        QVERIFY(info->m_strRecordFile != h264);
    } else {
        client()->onStopLocalRecord(h);
        QVERIFY(!info->m_bRecording);
    }
    QVERIFY(h264.endsWith(".h264"));
    const QString mp4 = h264.left(h264.size() - 5) + ".mp4";
    const QList<CorsettControl::Call> conversions = CorsettControl::calls("P_Client_H264ToMp4");
    QCOMPARE(conversions.size(), 1);
    QCOMPARE(conversions.first().args.value(1), mp4);
    const QList<ModalRequest> boxes = ModalSeam::requests();
    QCOMPARE(boxes.size(), pieceChange ? 0 : 1);
    if (pieceChange)
        QVERIFY(WriteFailures::announced().contains(SavedFile::failureText(mp4)));
    else
        QCOMPARE(boxes.first().text, SavedFile::failureText(mp4));
    QVERIFY(QFileInfo(h264).size() > 0);
    client()->onStopLocalRecord(h);
}

// A recording named after a device and channel with Chinese names: the SDK writes the file the
// program names, and its conversion opens that file by the same name.
void TestLive::recordingOfChineseNamesConverted()
{
    const QString folder = m_dir.path() + "/rec-names";
    QVERIFY(QDir().mkpath(folder));
    client()->localSettings().RecordPath = folder;
    client()->localSettings().VideoStorageFormat = "mp4";
    LocalSettingsSdk::sdk().setConvertToMp4(true);
    CDevice *device = CDeviceManager::getDevice("D1004");
    const QString oldName = device->name();
    device->setName(QString::fromUtf8("南门 摄像机"));
    void *h = openPlaying(0, "D1004C01");
    QTRY_VERIFY(streamOpened(h));
    CPlayWndInfo *info = registry()->getPlayWndInfo(h);
    client()->onStartLocalRecord(h);
    device->setName(oldName);
    QVERIFY(info->m_bRecording);
    const QString h264 = info->m_strRecordFile;
    QVERIFY2(h264.contains(QString::fromUtf8("南门 摄像机")), qPrintable(h264));
    QTRY_VERIFY(QFileInfo(h264).size() > 0);
    ModalSeam::clearRequests();
    client()->onStopLocalRecord(h);
    QVERIFY(!info->m_bRecording);
    QCOMPARE(CorsettControl::calls("P_Client_H264ToMp4").size(), 1);
    const QString mp4 = h264.left(h264.size() - 5) + ".mp4";
    QVERIFY2(QFileInfo(mp4).size() > 0, qPrintable(mp4));
    QVERIFY(ModalSeam::requests().isEmpty());
    QCOMPARE(QDir(folder).entryList(QDir::Files), (QStringList{QFileInfo(h264).fileName(), QFileInfo(mp4).fileName()}));
}

// The SDK ends a recording that ran out of room and says which file: the window that records
// into that file stops recording (and no other), and the operator is told, naming it, once the
// window is no longer taken for recording (a split of the 15 s timer inside the box would cut
// a new piece on the full disk and leave the ended file unconverted).
void TestLive::recordingEndedByTheSdk_data()
{
    QTest::addColumn<bool>("playback");
    QTest::newRow("live window") << false;
    QTest::newRow("playback window") << true;
}

void TestLive::recordingEndedByTheSdk()
{
    QFETCH(bool, playback);
    client()->localSettings().VideoStorageFormat = "h264";
    LocalSettingsSdk::sdk().setConvertToMp4(false);
    CPlayWndInfo *ended = nullptr, *other = nullptr;
    if (playback) {
        ended = registry()->getPlaybackWndInfo(reinterpret_cast<void *>(quintptr(0x6610)));
        other = registry()->getPlaybackWndInfo(reinterpret_cast<void *>(quintptr(0x6611)));
    } else {
        ended = registry()->getPlayWndInfo(openPlaying(0, "D1001C01"));
        other = registry()->getPlayWndInfo(openPlaying(1, "D1001C02"));
    }
    // Names of each row's own: a report that comes late is nobody's in the next row.
    const QString row = playback ? QStringLiteral("-playback") : QStringLiteral("-live");
    const QString file = m_dir.path() + "/ended" + row + ".h264";
    ended->m_bRecording = other->m_bRecording = true;
    ended->m_strRecordFile = file;
    other->m_strRecordFile = m_dir.path() + "/other" + row + ".h264";
    ModalSeam::clearRequests();
    QList<bool> recordingWhenTold;
    ModalSeam::setAnswerer([&recordingWhenTold, ended](const ModalRequest &) {
        recordingWhenTold << ended->m_bRecording;
        return int(QMessageBox::Ok);
    });
    const auto answerOk = qScopeGuard([] { ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); }); });
    sdkpush::message(P_CLIENT_MSG_RECORD_ENDED, P_CLIENT_ERR_FAILED, QByteArray(), 0, file.toLocal8Bit());
    QTRY_VERIFY(!ended->m_bRecording);
    QTRY_COMPARE(recordingWhenTold, QList<bool>{false});
    QVERIFY(other->m_bRecording);
    QCOMPARE(ModalSeam::requests().size(), 1);
    QString told = CInitLanguage::text("Tip.Recording ended, disk full: %s");
    told.replace("%s", QDir::toNativeSeparators(file));
    QVERIFY2(told.contains("ended" + row + ".h264"), qPrintable(told));
    QCOMPARE(ModalSeam::requests().first().text, told);
    other->m_bRecording = false;
}

void TestLive::olderOpenByDeviceAndNumber_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<uint>("number");
    QTest::addColumn<QString>("channel"); // empty: no request
    QTest::newRow("channel of a device") << "D1001" << 2u << "D1001C03";
    QTest::newRow("single-channel device takes channel 0") << "D1004" << 5u << "D1004C01";
    QTest::newRow("no such number") << "D1001" << 40u << "";
    QTest::newRow("unknown device") << "D9999" << 0u << "";
}

void TestLive::olderOpenByDeviceAndNumber()
{
    QFETCH(QString, device);
    QFETCH(uint, number);
    QFETCH(QString, channel);
    void *h = handleOf(window(2));
    client()->onOpenVideo(h, device, number, 2, 2);
    const QList<CorsettControl::Call> calls = CorsettControl::calls("P_Client_ConnectRealPlay");
    CPlayWndInfo *info = registry()->getPlayWndInfo(h);
    if (channel.isEmpty()) {
        QVERIFY(calls.isEmpty());
        QCOMPARE(info->m_nPlayHandle, 0);
        return;
    }
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.at(0).args.at(0), channel);
    QCOMPARE(calls.at(0).args.at(1), QString("2"));
    QVERIFY(info->m_nPlayHandle > 0);
    QCOMPARE(info->m_nState, 1);
    QCOMPARE(info->m_strChannelId, channel);
    QCOMPARE(info->m_nStream, 2);
    QCOMPARE(registry()->m_liveHandleWnds.value(info->m_nPlayHandle), info);
}

void TestLive::closeByTreeRow_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<bool>>("closed"); // windows 0 (D1002C02), 1 (D1002C02), 2 (D1004C01)
    QTest::newRow("channel row") << "D1002C02" << int(KindChannel) << QList<bool>{true, true, false};
    QTest::newRow("single-channel device row") << "D1004" << int(KindSingleChannelDevice)
                                               << QList<bool>{false, false, true};
    QTest::newRow("device row") << "D1002" << int(KindDevice) << QList<bool>{false, false, false};
    QTest::newRow("unknown channel") << "D1002C09" << int(KindChannel) << QList<bool>{false, false, false};
}

void TestLive::closeByTreeRow()
{
    QFETCH(QString, id);
    QFETCH(int, kind);
    QFETCH(QList<bool>, closed);
    const QList<void *> windows{openPlaying(0, "D1002C02"), openPlaying(1, "D1002C02"), openPlaying(2, "D1004C01")};
    QStandardItemModel model;
    auto *row = new QStandardItem(id);
    row->setData(id, NodeIdRole);
    row->setData(kind, NodeKindRole);
    model.appendRow(row);
    client()->onCloseVideo(model.index(0, 0));
    for (int i = 0; i < windows.size(); ++i)
        QCOMPARE(registry()->getPlayWndInfo(windows.at(i))->m_nPlayHandle == 0, closed.at(i));
}

// An id of 31 bytes or fewer in the organisation that passes the right check can be longer in
// the local 8-bit encoding: the request record keeps 31 bytes of it.
void TestLive::longIdIsCutInTheRequest()
{
    const QString id = QString::fromUtf8("\xe9\x80\x9a\xe9\x81\x93\xe9\x80\x9a\xe9\x81\x93\xe9\x80\x9a\xe9\x81\x93"
                                         "\xe9\x80\x9a\xe9\x81\x93\xe9\x80\x9a\xe9\x81\x93\xe4\xb8\x80");
    const QByteArray gb = QTextCodec::codecForName("GB18030")->fromUnicode(id);
    QVERIFY(gb.size() <= 31);
    const QByteArray xml = "<Organization><Department id=\"77\" type=\"x\" name=\"L\"><Device id=\"L1\" type=\"t\" "
                           "model=\"m\" manufacturer=\"0\" ip=\"1.2.3.4\" title=\"L\" desc=\"\" rights=\"9001:1\" "
                           "channel=\"1\"><Channel num=\"1\" id=\"" + gb + "\" camera=\"c\" title=\"One\"/></Device>"
                           "</Department></Organization>";
    sdkpush::message(1, 8, "", xml.size(), xml);
    QTRY_VERIFY(CDeviceManager::getDevice("L1") && !CDeviceManager::getDevice("L1")->channels().isEmpty());
    // The id as the tree holds it, in the local 8-bit encoding longer than 31 bytes.
    const QString held = CDeviceManager::getDevice("L1")->channels().first()->id();
    const QByteArray local = held.toLocal8Bit();
    if (local.size() <= 31)
        QSKIP("the local 8-bit encoding holds this id in 31 bytes");
    QVERIFY(CDeviceManager::getChannel(held));
    CorsettControl::scriptResult("P_Client_CheckDeviceRight", 1);
    openPlaying(3, held);
    const QList<CorsettControl::Call> calls = CorsettControl::calls("P_Client_ConnectRealPlay_V2");
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.at(0).args.at(0), QString::fromLocal8Bit(local.left(31)));
}

// A window's stream comes back after the device was offline, after a stream error's countdown
// and after a restart of its channel: the same channel and stream, with a new play handle.
// A window closed while its device is offline stays closed when the device returns, whichever
// close it was: the close ends its watch and its entry.
void TestLive::closedWhileOfflineStaysClosed_data()
{
    QTest::addColumn<QString>("close");
    QTest::addColumn<int>("subType");
    QTest::newRow("the window") << "window" << 1;
    QTest::newRow("the alarm window") << "window" << 3;
    QTest::newRow("by channel") << "channel" << 1;
    QTest::newRow("by tree row") << "row" << 1;
    QTest::newRow("all") << "all" << 1;
}

void TestLive::closedWhileOfflineStaysClosed()
{
    QFETCH(QString, close);
    QFETCH(int, subType);
    auto online = qScopeGuard([] { CorsettControl::setDeviceOnline("D1002", true); });
    const QString channel = "D1002C01";
    void *h = openPlaying(5, channel, 1, subType);
    CPlayWndInfo *info = subType == 3 ? registry()->getPopupWndInfo(h) : registry()->getPlayWndInfo(h);
    QTRY_VERIFY(streamOpened(h));
    CorsettControl::setDeviceOnline("D1002", false);
    QTRY_VERIFY(info->isOfflineWatching());
    QCOMPARE(registry()->pendingReconnects().size(), 1);

    QSignalSpy closed(client(), &CClient::videoClosed);
    QStandardItemModel model;
    if (close == "window") {
        client()->onCloseVideo(h);
    } else if (close == "channel") {
        client()->onCloseVideo(channel);
    } else if (close == "row") {
        auto *row = new QStandardItem(channel);
        row->setData(channel, NodeIdRole);
        row->setData(int(KindChannel), NodeKindRole);
        model.appendRow(row);
        client()->onCloseVideo(model.index(0, 0));
    } else {
        client()->onCloseVideoAll();
    }
    QVERIFY(!info->isOfflineWatching());
    QVERIFY(registry()->pendingReconnects().isEmpty());
    QCOMPARE(info->m_nState, 0);
    // The window is announced closed, so its "offline" text goes.
    bool announced = false;
    for (const QList<QVariant> &args : qAsConst(closed))
        announced = announced || args.at(1).value<void *>() == h;
    QVERIFY(announced);

    CorsettControl::clearCalls();
    CorsettControl::setDeviceOnline("D1002", true);
    QTRY_VERIFY(CDeviceManager::getDevice("D1002")->status() != 0);
    QVERIFY(CorsettControl::calls("P_Client_ConnectRealPlay_V2").isEmpty());
    QCOMPARE(info->m_nPlayHandle, 0);
}

// A window that waits for its offline device and is given another channel: the wait ends, so
// nothing is written over the new channel and the device's return leaves it alone.
void TestLive::offlineWatchLeavesTheNextChannelAlone()
{
    auto online = qScopeGuard([] { CorsettControl::setDeviceOnline("D1002", true); });
    void *h = openPlaying(5, "D1002C01");
    CPlayWndInfo *info = registry()->getPlayWndInfo(h);
    QTRY_VERIFY(streamOpened(h));
    CorsettControl::setDeviceOnline("D1002", false);
    QTRY_VERIFY(info->isOfflineWatching());
    QSignalSpy texts(info, &CPlayWndInfo::wndMessage);

    openPlaying(5, "D1001C01");
    const int handle = info->m_nPlayHandle;
    QVERIFY(handle > 0);
    QVERIFY(!info->isOfflineWatching());
    QVERIFY(registry()->pendingReconnects().isEmpty());
    m_clock.advance(3000);
    QVERIFY(texts.isEmpty());

    CorsettControl::clearCalls();
    CorsettControl::setDeviceOnline("D1002", true);
    QTRY_VERIFY(CDeviceManager::getDevice("D1002")->status() != 0);
    QVERIFY(CorsettControl::calls("P_Client_ConnectRealPlay_V2").isEmpty());
    QVERIFY(CorsettControl::calls("P_Client_StopRealPlay").isEmpty());
    QCOMPARE(info->m_nPlayHandle, handle);
    QCOMPARE(info->m_strChannelId, QString("D1001C01"));
}

// A recording window whose device goes offline: the recording ends as a stop ends it (file
// closed while its stream is there, converted, logged), the operator is told at once, and it
// records again when the device returns.
void TestLive::recordingAcrossAnOfflineDevice()
{
    const QString folder = m_dir.path() + "/offline-recording";
    QVERIFY(QDir().mkpath(folder));
    client()->localSettings().RecordPath = folder;
    client()->localSettings().RecordSize = 300;
    LocalSettingsSdk::sdk().setConvertToMp4(true);
    auto restore = qScopeGuard([] {
        CorsettControl::setDeviceOnline("D1004", true);
        LocalSettingsSdk::sdk().setConvertToMp4(false);
    });
    const QString channel = "D1004C01";
    void *h = openPlaying(5, channel);
    CPlayWndInfo *info = registry()->getPlayWndInfo(h);
    QTRY_VERIFY(streamOpened(h));
    client()->onStartLocalRecord(h);
    QVERIFY(info->m_bRecording);
    const QString file = info->m_strRecordFile;
    QTRY_VERIFY(QFileInfo(file).size() > 0);
    QSignalSpy logs(client(), &CClient::sysLog);
    CorsettControl::clearCalls();

    CorsettControl::setDeviceOnline("D1004", false);
    QTRY_VERIFY(info->isOfflineWatching());
    QVERIFY(!info->m_bRecording);
    QStringList order;
    for (const CorsettControl::Call &c : CorsettControl::calls())
        if (c.function == "P_Client_StopRecord" || c.function == "P_Client_StopRealPlay")
            order << c.function;
    QCOMPARE(order, (QStringList{"P_Client_StopRecord", "P_Client_StopRealPlay"}));
    QString mp4 = file;
    mp4.replace(".h264", ".mp4");
    QVERIFY(QFileInfo::exists(mp4));
    QString told = lang("Tip.Recording stopped, device offline: %s");
    told.replace("%s", CDeviceManager::getChannelFullName(channel));
    QCOMPARE(FancyMessageBox::instance()->text(), told);
    const auto logged = [&logs] {
        QStringList out;
        for (const QList<QVariant> &args : qAsConst(logs))
            out << args.at(1).toString();
        return out;
    };
    // Besides the device's own "offline" line: once, and not a second "stops recording".
    QTRY_VERIFY(logged().contains(told));
    QCOMPARE(logged().count(told), 1);
    QString stopped = lang("Tip.Device[%s] stops recording");
    stopped.replace("%s", CDeviceManager::getDevice("D1004")->name());
    QVERIFY(!logged().contains(stopped));

    logs.clear();
    CorsettControl::clearCalls();
    m_clock.advance(2000); // a new file name
    CorsettControl::setDeviceOnline("D1004", true);
    QTRY_VERIFY(info->m_nState == 1 && info->m_nPlayHandle > 0);
    QVERIFY(info->m_bRecording);
    QCOMPARE(CorsettControl::calls("P_Client_StartRecord").size(), 1);
    QVERIFY(info->m_strRecordFile != file);
    QString started = lang("Tip.Device[%s] starts recording");
    started.replace("%s", CDeviceManager::getDevice("D1004")->name());
    QCOMPARE(logged().count(started), 1);
    client()->onStopLocalRecord(h);
}

void TestLive::refusedStopsAsTheDeviceLeaves_data()
{
    QTest::addColumn<QString>("refused");
    QTest::newRow("recording stop refused") << "P_Client_StopRecord";
    QTest::newRow("stream stop refused") << "P_Client_StopRealPlay";
}

// A recording window whose device goes offline and whose close the SDK refuses: nothing says
// the recording stopped. A refused recording stop keeps the window's stream and its recording
// in the same file (still written, not converted); a refused stream stop keeps the video, which
// records on in a new file. Either is told once, and the window does not wait for the device.
void TestLive::refusedStopsAsTheDeviceLeaves()
{
    QFETCH(QString, refused);
    const QString folder = m_dir.path() + "/offline-refused-" + refused;
    QVERIFY(QDir().mkpath(folder));
    client()->localSettings().RecordPath = folder;
    LocalSettingsSdk::sdk().setConvertToMp4(true);
    auto restore = qScopeGuard([] {
        CorsettControl::setDeviceOnline("D1004", true);
        LocalSettingsSdk::sdk().setConvertToMp4(false);
    });
    const QString channel = "D1004C01";
    void *h = openPlaying(5, channel);
    CPlayWndInfo *info = registry()->getPlayWndInfo(h);
    QTRY_VERIFY(streamOpened(h));
    client()->onStartLocalRecord(h);
    QVERIFY(info->m_bRecording);
    const QString file = info->m_strRecordFile;
    QTRY_VERIFY(QFileInfo(file).size() > 0);
    const int handle = info->m_nPlayHandle;
    m_clock.advance(2000); // a new file name
    QSignalSpy logs(client(), &CClient::sysLog);
    CorsettControl::clearCalls();
    ModalSeam::clearRequests();
    CorsettControl::scriptResult(refused, -199);

    CorsettControl::setDeviceOnline("D1004", false);
    QTRY_VERIFY(!ModalSeam::requests().isEmpty());
    QCoreApplication::processEvents();
    QCOMPARE(ModalSeam::requests().size(), 1);
    QVERIFY2(ModalSeam::requests().first().text.startsWith(lang("Tip.Video not stopped")),
             qPrintable(ModalSeam::requests().first().text));
    // It keeps its stream (a report of the stream's loss may since have begun its countdown).
    QCOMPARE(info->m_nPlayHandle, handle);
    QVERIFY(!info->isOfflineWatching());
    QVERIFY(info->m_bRecording);
    QCOMPARE(CorsettControl::calls("P_Client_StopRecord").size(), 1);
    if (refused == "P_Client_StopRecord") {
        QCOMPARE(info->m_strRecordFile, file);
        QVERIFY(CorsettControl::calls("P_Client_H264ToMp4").isEmpty());
        QVERIFY(CorsettControl::calls("P_Client_StopRealPlay").isEmpty());
    } else {
        QVERIFY(info->m_strRecordFile != file);
        QCOMPARE(CorsettControl::calls("P_Client_StartRecord").size(), 1);
    }
    QString stopped = lang("Tip.Recording stopped, device offline: %s");
    stopped.replace("%s", CDeviceManager::getChannelFullName(channel));
    QVERIFY(FancyMessageBox::instance()->text() != stopped);
    for (const QList<QVariant> &args : qAsConst(logs))
        QVERIFY(args.at(1).toString() != stopped);
    client()->onStopLocalRecord(h);
}

// Closing a window that records ends the recording as a stop does, before its stream goes.
void TestLive::closingARecordingWindowEndsTheRecording_data()
{
    QTest::addColumn<QString>("close");
    QTest::newRow("the window") << "window";
    QTest::newRow("all") << "all";
    QTest::newRow("another channel into it") << "open";
}

void TestLive::closingARecordingWindowEndsTheRecording()
{
    QFETCH(QString, close);
    const QString folder = m_dir.path() + "/closed-recording-" + close;
    QVERIFY(QDir().mkpath(folder));
    client()->localSettings().RecordPath = folder;
    void *h = openPlaying(6, "D1004C01");
    CPlayWndInfo *info = registry()->getPlayWndInfo(h);
    QTRY_VERIFY(streamOpened(h));
    client()->onStartLocalRecord(h);
    const QString file = info->m_strRecordFile;
    QTRY_VERIFY(QFileInfo(file).size() > 0);
    QSignalSpy logs(client(), &CClient::sysLog);
    CorsettControl::clearCalls();
    if (close == "window")
        client()->onCloseVideo(h);
    else if (close == "all")
        client()->onCloseVideoAll();
    else
        client()->onOpenVideo(h, "D1001C01");
    QVERIFY(!info->m_bRecording);
    const QList<CorsettControl::Call> calls = CorsettControl::calls();
    int stopRecord = -1, stopStream = -1;
    for (int i = 0; i < calls.size(); ++i) {
        if (calls.at(i).function == "P_Client_StopRecord" && stopRecord < 0)
            stopRecord = i;
        if (calls.at(i).function.startsWith("P_Client_Stop") && calls.at(i).function != "P_Client_StopRecord"
            && stopStream < 0)
            stopStream = i;
    }
    QVERIFY(stopRecord >= 0);
    QVERIFY(stopRecord < stopStream);
    QCOMPARE(CorsettControl::calls("P_Client_H264ToMp4").size(), 1);
    QString stopped = lang("Tip.Device[%s] stops recording");
    stopped.replace("%s", CDeviceManager::getDevice("D1004")->name());
    QCOMPARE(logs.size(), 1);
    QCOMPARE(logs.first().at(1).toString(), stopped);
    const VideoProbe recorded = probeVideo(file);
    QVERIFY(recorded.packets > 0);
    QCOMPARE(recorded.decodedFrames, recorded.packets);
}

// A "no right" box seen as admin after link losses: a window waiting for its offline device was
// reopened when the device came back while the server link was down, and the right check that
// got no answer read as a missing right. The loss now closes that window with the others, and an
// open while the link is down is told as a failed open.
void TestLive::refusedStopsAtCloseKeepTheRecording_data()
{
    QTest::addColumn<QString>("close");
    QTest::addColumn<QString>("refused");
    for (const char *close : {"window", "all"}) {
        QTest::newRow(qPrintable(QString("%1, recording stop refused").arg(close))) << close << "record";
        QTest::newRow(qPrintable(QString("%1, stream stop refused").arg(close))) << close << "stream";
    }
}

// A recording window whose close the SDK refuses keeps doing what it did. A refused recording
// stop is told, and the window keeps its stream and its recording (nothing left unconverted
// and unsaid). A refused stream stop is told, the piece recorded so far is converted, and the
// video that plays on records on in a new file: no "stops recording" in the log.
void TestLive::refusedStopsAtCloseKeepTheRecording()
{
    QFETCH(QString, close);
    QFETCH(QString, refused);
    const QString folder = m_dir.path() + "/refused-close-" + close + "-" + refused;
    QVERIFY(QDir().mkpath(folder));
    client()->localSettings().RecordPath = folder;
    LocalSettingsSdk::sdk().setConvertToMp4(true);
    auto restore = qScopeGuard([] { LocalSettingsSdk::sdk().setConvertToMp4(false); });
    void *h = openPlaying(6, "D1004C01");
    CPlayWndInfo *info = registry()->getPlayWndInfo(h);
    QTRY_VERIFY(streamOpened(h));
    client()->onStartLocalRecord(h);
    const QString file = info->m_strRecordFile;
    QTRY_VERIFY(QFileInfo(file).size() > 0);
    const int handle = info->m_nPlayHandle;
    m_clock.advance(2000);
    QSignalSpy logs(client(), &CClient::sysLog);
    QSignalSpy errors(CErrorMessager::instance(), &CErrorMessager::sig_showError);
    CorsettControl::clearCalls();
    ModalSeam::clearRequests();
    if (refused == "record")
        CorsettControl::scriptResult("P_Client_StopRecord", -199);
    else
        CorsettControl::scriptResult(close == "window" ? "P_Client_StopRealPlay" : "P_Client_StopPlayHandle", -199);
    if (close == "window")
        client()->onCloseVideo(h);
    else
        client()->onCloseVideoAll();
    QCOMPARE(info->m_nPlayHandle, handle);
    QCOMPARE(info->m_nState, 1);
    QVERIFY(info->m_bRecording);
    QVERIFY(logs.isEmpty());
    QTRY_VERIFY(!errors.isEmpty() || !ModalSeam::requests().isEmpty());
    if (refused == "record") {
        QCOMPARE(info->m_strRecordFile, file);
        QVERIFY(CorsettControl::calls("P_Client_H264ToMp4").isEmpty());
    } else {
        QVERIFY(info->m_strRecordFile != file);
        QString mp4 = file;
        mp4.replace(".h264", ".mp4");
        QVERIFY(QFileInfo::exists(mp4));
        QTRY_VERIFY(QFileInfo(info->m_strRecordFile).size() > 0);
    }
    client()->onStopLocalRecord(h);
}

void TestLive::deviceBackWhileTheLinkIsDown()
{
    auto restore = qScopeGuard([] {
        CorsettControl::setServerLink(true);
        CorsettControl::setDeviceOnline("D1002", true);
    });
    void *h = openPlaying(5, "D1002C01");
    CPlayWndInfo *info = registry()->getPlayWndInfo(h);
    QTRY_VERIFY(streamOpened(h));
    CorsettControl::setDeviceOnline("D1002", false);
    QTRY_VERIFY(info->isOfflineWatching());
    QSignalSpy status(client(), &CClient::cmsServerStatus);
    CorsettControl::setServerLink(false);
    QTRY_COMPARE(status.size(), 1);
    QVERIFY(!info->isOfflineWatching());
    QVERIFY(registry()->pendingReconnects().isEmpty());

    CorsettControl::clearCalls();
    CorsettControl::setDeviceOnline("D1002", true);
    QTRY_VERIFY(CDeviceManager::getDevice("D1002")->status() != 0);
    QVERIFY(CorsettControl::calls("P_Client_CheckDeviceRight").isEmpty());
    QVERIFY(ModalSeam::requests().isEmpty());

    openPlaying(6, "D1001C01");
    QCOMPARE(FancyMessageBox::instance()->text(), QString::number(P_CLIENT_ERR_NO_CONNECT));
    QVERIFY(ModalSeam::requests().isEmpty());
    QVERIFY(CorsettControl::calls("P_Client_ConnectRealPlay_V2").isEmpty());
}

void TestLive::windowsBackWithTheLink_data()
{
    QTest::addColumn<int>("subType");
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<bool>("reopened");
    QTest::newRow("live window") << 1 << "" << true;
    QTest::newRow("picture map pop-up or decoder preview") << 2 << "" << true;
    QTest::newRow("alarm window") << 3 << "" << true;
    QTest::newRow("web map pop-up") << 5 << "" << true;
    QTest::newRow("tour window") << 4 << "" << false;
    QTest::newRow("pop-up closed while the link is down") << 2 << "close" << false;
    QTest::newRow("window gone while the link is down") << 2 << "gone" << false;
    QTest::newRow("alarm window waiting for its device") << 3 << "offline" << true;
}

// The server link lost and back: every window but a tour's (which its tour opens again) plays
// what it played, the layout's and the others alike, with what it did; one whose owner closed
// it meanwhile stays closed.
void TestLive::windowsBackWithTheLink()
{
    QFETCH(int, subType);
    QFETCH(QString, meanwhile);
    QFETCH(bool, reopened);
    client()->clientPrivate()->setRestoreDelay(0);
    auto restore = qScopeGuard([this] {
        CorsettControl::setServerLink(true);
        CorsettControl::setDeviceOnline("D1002", true);
        client()->clientPrivate()->setRestoreDelay(2000);
    });
    const QString channel = meanwhile == "offline" ? "D1002C03" : "D1001C07";
    static int next = 30; // a window of its own for each row
    std::unique_ptr<QWidget> own;
    void *h = nullptr;
    if (meanwhile == "gone") {
        own = std::make_unique<QWidget>();
        h = reinterpret_cast<void *>(own->winId());
        client()->onOpenVideo(h, channel, 2, subType);
    } else {
        h = openPlaying(next++, channel, 2, subType);
    }
    QTRY_VERIFY(streamOpened(h));
    CPlayWndInfo *info = subType == 3 ? registry()->getPopupWndInfo(h) : registry()->getPlayWndInfo(h);
    const int before = info->m_nPlayHandle;
    QVERIFY(before > 0);
    const int openTime = int(m_clock.now().toSecsSinceEpoch());
    info->m_nOpenTime = subType == 3 ? openTime : 0;
    info->m_nStayTime = subType == 3 ? 15 : 0;
    client()->onPlayMode(h, 3);
    if (meanwhile == "offline") {
        CorsettControl::setDeviceOnline("D1002", false);
        QTRY_VERIFY(info->isOfflineWatching());
    }
    QSignalSpy status(client(), &CClient::cmsServerStatus);
    CorsettControl::setServerLink(false);
    QTRY_COMPARE(status.size(), 1);
    QCOMPARE(info->m_nPlayHandle, 0);
    if (reopened) {
        // Closed, the window is still its owner's: an alarm video's stay runs on.
        QCOMPARE(info->m_nOpenType, subType);
        QCOMPARE(info->m_nOpenTime, info->m_nStayTime ? openTime : 0);
    }
    if (meanwhile == "close")
        client()->onCloseVideo(h);
    else if (meanwhile == "gone")
        own.reset();
    else if (meanwhile == "offline")
        CorsettControl::setDeviceOnline("D1002", true);
    QSignalSpy restored(client(), &CClient::restorePreview);
    CorsettControl::clearCalls();
    CorsettControl::setServerLink(true);
    QTRY_COMPARE(status.size(), 2);
    if (!reopened) {
        // The restore has run (at once here) and opened nothing.
        QTRY_COMPARE(restored.size(), 1);
        QVERIFY(CorsettControl::calls("P_Client_ConnectRealPlay_V2").isEmpty());
        QCOMPARE(info->m_nPlayHandle, 0);
        return;
    }
    QTRY_VERIFY(info->m_nState == 1 && info->m_nPlayHandle > 0 && info->m_nPlayHandle != before);
    const QList<CorsettControl::Call> opens = CorsettControl::calls("P_Client_ConnectRealPlay_V2");
    QCOMPARE(opens.size(), 1);
    QCOMPARE(opens.last().args.at(0), channel);
    QCOMPARE(opens.last().args.at(1), QString("2"));
    QCOMPARE(info->m_strChannelId, channel);
    QCOMPARE(info->m_nOpenType, subType);
    QCOMPARE(info->m_nOpenTime, subType == 3 ? openTime : 0);
    QCOMPARE(info->m_nStayTime, subType == 3 ? 15 : 0);
    QCOMPARE(info->m_nFluency, 3);
}

void TestLive::waitingWindowKeepsWhatItDid_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<int>("subType");
    QTest::newRow("same channel opened again") << "again" << 1;
    QTest::newRow("same channel opened again, alarm window") << "again" << 3;
    QTest::newRow("same channel opened again, tour window") << "again" << 4;
    QTest::newRow("same channel on the other stream") << "other stream" << 1;
    QTest::newRow("open refused at the return") << "refused" << 1;
    QTest::newRow("open refused at the return, alarm window") << "refused" << 3;
    QTest::newRow("open refused at the return and at two tries after") << "refused thrice" << 1;
    QTest::newRow("device gone again at the return") << "gone again" << 1;
    QTest::newRow("a window of another kind shows the channel") << "other kind" << 3;
}

// A window that waits for its offline device is in use: whatever open reaches it meanwhile or at
// the return, it keeps its owner and what it did, and the return is tried again until it opens.
void TestLive::waitingWindowKeepsWhatItDid()
{
    QFETCH(QString, meanwhile);
    QFETCH(int, subType);
    registrylinks::setReopener({}); // reopens go through the facade
    const QString folder = m_dir.path() + "/waiting-" + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_');
    QVERIFY(QDir().mkpath(folder));
    client()->localSettings().RecordPath = folder;
    client()->localSettings().RecordSize = 300;
    struct Restore
    {
        ~Restore()
        {
            CorsettControl::setDeviceOnline("D1002", true);
            registrylinks::setReopener([](void *, const QString &, int, int, const QString &) {});
        }
    } restore;
    const QString channel = "D1002C04";
    static int next = 40; // windows of their own
    void *other = nullptr;
    if (meanwhile == "other kind") {
        // A live window shows the camera on the other stream: as the device leaves it closes
        // first, and the channel asks the alarm window left to open again.
        other = openPlaying(next++, channel, 2, 1);
        QTRY_VERIFY(streamOpened(other));
    }
    void *a = openPlaying(next++, channel, 1, subType);
    QTRY_VERIFY(streamOpened(a));
    CPlayWndInfo *ra = subType == 3 ? registry()->getPopupWndInfo(a) : registry()->getPlayWndInfo(a);
    const int openTime = int(m_clock.now().toSecsSinceEpoch());
    if (subType == 3) {
        ra->m_nOpenTime = openTime;
        ra->m_nStayTime = 15;
    }
    client()->onStartLocalRecord(a);
    QVERIFY(ra->m_bRecording);
    QTRY_VERIFY(QFileInfo(ra->m_strRecordFile).size() > 0);
    m_clock.advance(2000);

    CorsettControl::setDeviceOnline("D1002", false);
    QTRY_VERIFY(ra->isOfflineWatching());
    QCOMPARE(ra->m_nState, 6);
    if (other)
        QTRY_VERIFY(registry()->getPlayWndInfo(other)->isOfflineWatching());
    m_clock.advance(1500); // its "offline" text
    int stream = 1;
    if (meanwhile == "again" || meanwhile == "other stream") {
        stream = meanwhile == "again" ? 1 : 2;
        client()->onOpenVideo(a, channel, stream, subType);
        // The alarm window's owner starts the stay again, as a repeated alarm does.
        if (subType == 3)
            ra->m_nOpenTime = openTime + 60;
        QVERIFY(ra->isOfflineWatching());
        QCOMPARE(ra->m_nState, 6);
        QCOMPARE(ra->m_nOpenType, subType);
        QCOMPARE(registry()->pendingReconnects().size(), other ? 2 : 1);
    }
    QVERIFY(ModalSeam::requests().isEmpty());
    CorsettControl::clearCalls();
    // The device's first opens are refused (its login not ready yet, its link gone again).
    QList<int> refusals;
    if (meanwhile == "refused")
        refusals = {P_CLIENT_ERR_LOGIN_DEVICE};
    else if (meanwhile == "gone again")
        refusals = {P_CLIENT_ERR_DEVICE_OFFLINE};
    else if (meanwhile == "refused thrice")
        refusals = {P_CLIENT_ERR_LOGIN_DEVICE, P_CLIENT_ERR_DEVICE_OFFLINE, P_CLIENT_ERR_LOGIN_DEVICE};
    for (int code : qAsConst(refusals))
        CorsettControl::scriptResult("P_Client_ConnectRealPlay_V2", code);
    CorsettControl::setDeviceOnline("D1002", true);
    QTRY_VERIFY(CDeviceManager::getDevice("D1002")->status() != 0);
    for (int n = 1; n <= refusals.size(); ++n) {
        QTRY_VERIFY(CorsettControl::calls("P_Client_ConnectRealPlay_V2").size() >= n);
        if (CorsettControl::calls("P_Client_ConnectRealPlay_V2").size() > refusals.size())
            break; // tried again at once (a device gone again is tried at its next return)
        // Still waiting, still its owner's, and tried again at its watch's next step.
        QCOMPARE(ra->m_nPlayHandle, 0);
        QVERIFY(ra->isOfflineWatching());
        QCOMPARE(ra->m_nOpenType, subType);
        QVERIFY(ModalSeam::requests().isEmpty());
        m_clock.advance(1500);
    }
    QTRY_VERIFY(ra->m_nState == 1 && ra->m_nPlayHandle > 0);
    QVERIFY(!ra->isOfflineWatching());
    QCOMPARE(ra->m_strChannelId, channel);
    QCOMPARE(ra->m_nOpenType, subType);
    QCOMPARE(ra->m_nStream, stream);
    if (subType == 3) {
        QCOMPARE(ra->m_nOpenTime, meanwhile == "again" ? openTime + 60 : openTime);
        QCOMPARE(ra->m_nStayTime, 15);
    }
    QVERIFY(ra->m_bRecording);
    if (other) {
        // Each back beside the other, as they stood.
        CPlayWndInfo *live = registry()->getPlayWndInfo(other);
        QTRY_VERIFY(live->m_nPlayHandle > 0);
        QCOMPARE(live->m_nStream, 2);
        QVERIFY(streamOf(other).handle == live->m_nPlayHandle && streamOf(a).handle == ra->m_nPlayHandle);
    }
    QVERIFY(registry()->pendingReconnects().isEmpty());
    client()->onStopLocalRecord(a);
}

// A window still waiting after its device's return (its open refused there) while the channel
// plays in another window: the operator shows the channel on its other stream elsewhere. The
// waiting window keeps waiting with what it did, on the stream the channel plays now, and opens
// with its recording at its next try.
void TestLive::waitingWindowFollowsAStreamSwitch()
{
    registrylinks::setReopener({}); // reopens go through the facade
    const auto restore = qScopeGuard([] {
        CorsettControl::setDeviceOnline("D1002", true);
        registrylinks::setReopener([](void *, const QString &, int, int, const QString &) {});
    });
    const QString folder = m_dir.path() + "/waiting-switch";
    QVERIFY(QDir().mkpath(folder));
    client()->localSettings().RecordPath = folder;
    const QString channel = "D1002C02";
    void *waiting = openPlaying(56, channel);
    void *playing = openPlaying(57, channel);
    QTRY_VERIFY(streamOpened(waiting) && streamOpened(playing));
    CPlayWndInfo *rw = registry()->getPlayWndInfo(waiting);
    client()->onStartLocalRecord(waiting);
    QVERIFY(rw->m_bRecording);
    QTRY_VERIFY(QFileInfo(rw->m_strRecordFile).size() > 0);
    m_clock.advance(2000);
    CorsettControl::setDeviceOnline("D1002", false);
    QTRY_VERIFY(rw->isOfflineWatching() && registry()->getPlayWndInfo(playing)->isOfflineWatching());
    // The first open at the return is refused: the first window waited longest.
    CorsettControl::clearCalls();
    CorsettControl::scriptResult("P_Client_ConnectRealPlay_V2", P_CLIENT_ERR_LOGIN_DEVICE);
    CorsettControl::setDeviceOnline("D1002", true);
    QTRY_VERIFY(registry()->getPlayWndInfo(playing)->m_nPlayHandle > 0);
    QCOMPARE(rw->m_nPlayHandle, 0);
    QVERIFY(rw->isOfflineWatching());

    void *other = openPlaying(58, channel, 2);
    QTRY_VERIFY(streamOpened(other));
    // Still waiting, with what it did.
    QVERIFY(rw->inUse());
    QCOMPARE(rw->purpose().channelId, channel);
    QVERIFY(rw->purpose().recording);
    for (int i = 0; i < 20 && !(rw->m_nState == 1 && rw->m_nPlayHandle > 0); ++i) {
        m_clock.advance(1000);
        QTest::qWait(20);
    }
    QTRY_VERIFY(rw->m_nState == 1 && rw->m_nPlayHandle > 0);
    QCOMPARE(rw->m_nStream, 2);
    QVERIFY(rw->m_bRecording);
    QTRY_VERIFY(QFileInfo(rw->m_strRecordFile).size() > 0);
    // The channel shows one stream in every window.
    QCOMPARE(registry()->getPlayWndInfo(playing)->m_nStream, 2);
    QVERIFY(registry()->getPlayWndInfo(playing)->m_nPlayHandle > 0);
    QVERIFY(registry()->pendingReconnects().isEmpty());
    client()->onStopLocalRecord(waiting);
}

void TestLive::countdownReopenRefusedAtOnce_data()
{
    QTest::addColumn<QString>("refuser");
    QTest::addColumn<int>("code");
    QTest::newRow("device login failed") << "P_Client_ConnectRealPlay_V2" << P_CLIENT_ERR_LOGIN_DEVICE;
    QTest::newRow("stream request failed") << "P_Client_ConnectRealPlay_V2" << P_CLIENT_ERR_RTSP_ACK;
    QTest::newRow("any other failure") << "P_Client_ConnectRealPlay_V2" << P_CLIENT_ERR_FAILED;
    QTest::newRow("device offline") << "P_Client_ConnectRealPlay_V2" << P_CLIENT_ERR_DEVICE_OFFLINE;
    QTest::newRow("right not answered") << "P_Client_CheckDeviceRight" << P_CLIENT_ERR_FAILED;
    QTest::newRow("right refused") << "P_Client_CheckDeviceRight" << 0;
}

// The reopen at the end of a reconnect countdown refused by the SDK there and then: the window
// stays its owner's with what it did (in the saved layout too) and is tried again, as when the
// refusal comes later, until it plays.
void TestLive::countdownReopenRefusedAtOnce()
{
    QFETCH(QString, refuser);
    QFETCH(int, code);
    registrylinks::setReopener({}); // the countdown reopens through the facade
    const auto restore = qScopeGuard([] {
        registrylinks::setReopener([](void *, const QString &, int, int, const QString &) {});
    });
    const QString folder = m_dir.path() + "/countdown-refused-" + QString::number(code) + refuser.right(5);
    QVERIFY(QDir().mkpath(folder));
    client()->localSettings().RecordPath = folder;
    const QString channel = "D1003C03";
    void *h = openPlaying(40, channel);
    QTRY_VERIFY(streamOpened(h));
    CPlayWndInfo *info = registry()->getPlayWndInfo(h);
    client()->onStartLocalRecord(h);
    QVERIFY(info->m_bRecording);
    QTRY_VERIFY(QFileInfo(info->m_strRecordFile).size() > 0);
    m_clock.advance(2000);
    CorsettControl::pushMessage(P_CLIENT_MSG_LIVE_STATE, P_CLIENT_ERR_MTS_DISCONNECT, QByteArray(), info->m_nPlayHandle,
                                QByteArray());
    QTRY_VERIFY(info->isReconnecting());
    CorsettControl::clearCalls();
    ModalSeam::clearRequests();
    CorsettControl::scriptResult(refuser, code);
    m_clock.advance(7000);
    QTRY_VERIFY(!CorsettControl::calls(refuser).isEmpty());
    QCoreApplication::processEvents();
    // Still its owner's, waiting, with what it did.
    QVERIFY(ModalSeam::requests().isEmpty());
    QVERIFY(info->inUse());
    QVERIFY(info->isWaiting());
    QCOMPARE(info->m_nOpenType, 1);
    QCOMPARE(info->purpose().channelId, channel);
    QCOMPARE(info->purpose().openType, 1);
    QVERIFY(info->purpose().recording);
    // Tried again until it plays.
    for (int i = 0; i < 20 && !(info->m_nState == 1 && info->m_nPlayHandle > 0); ++i) {
        m_clock.advance(1000);
        QTest::qWait(20);
    }
    QTRY_VERIFY(info->m_nState == 1 && info->m_nPlayHandle > 0);
    QCOMPARE(info->m_strChannelId, channel);
    QCOMPARE(info->m_nOpenType, 1);
    QVERIFY(info->m_bRecording);
    QVERIFY(!info->isReconnecting() && !info->isOfflineWatching());
    QVERIFY(registry()->pendingReconnects().isEmpty());
    QVERIFY(ModalSeam::requests().isEmpty());
    client()->onStopLocalRecord(h);
}

void TestLive::reopenRefusedAtOnce_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("channel");
    QTest::addColumn<int>("subType");
    QTest::addColumn<QString>("refuser");
    QTest::addColumn<int>("code");
    const QString right = "P_Client_CheckDeviceRight";
    const QString open = "P_Client_ConnectRealPlay_V2";
    QTest::newRow("video exception, right not answered") << "exception" << "D1003C04" << 1 << right << P_CLIENT_ERR_FAILED;
    QTest::newRow("video exception, alarm window, right not answered") << "exception" << "D1001C06" << 3 << right << P_CLIENT_ERR_FAILED;
    QTest::newRow("restart of the channel, right not answered") << "restart" << "D1003C02" << 1 << right << P_CLIENT_ERR_FAILED;
    QTest::newRow("server link back, right not answered") << "link" << "D1001C08" << 1 << right << P_CLIENT_ERR_FAILED;
    QTest::newRow("server link back, alarm window, right not answered") << "link" << "D1001C05" << 3 << right << P_CLIENT_ERR_FAILED;
    QTest::newRow("video exception, device login failed") << "exception" << "D1003C04" << 1 << open << P_CLIENT_ERR_LOGIN_DEVICE;
    QTest::newRow("video exception, alarm window, stream request failed") << "exception" << "D1001C06" << 3 << open << P_CLIENT_ERR_RTSP_ACK;
    QTest::newRow("restart of the channel, any other failure") << "restart" << "D1003C02" << 1 << open << P_CLIENT_ERR_FAILED;
    QTest::newRow("server link back, device login failed") << "link" << "D1001C08" << 1 << open << P_CLIENT_ERR_LOGIN_DEVICE;
    QTest::newRow("server link back, alarm window, any other failure") << "link" << "D1001C05" << 3 << open << P_CLIENT_ERR_FAILED;
}

// A window the program closes and opens again by itself, whose reopen is refused there and then
// for a passing reason (the server does not answer on the right, the device's login or stream
// request fails): the window stays its owner's with what it did and is tried again until it
// plays, as a reopen at the end of a countdown is.
void TestLive::reopenRefusedAtOnce()
{
    QFETCH(QString, path);
    QFETCH(QString, channel);
    QFETCH(int, subType);
    QFETCH(QString, refuser);
    QFETCH(int, code);
    registrylinks::setReopener({});
    const auto restore = qScopeGuard([] {
        CorsettControl::setServerLink(true);
        client()->clientPrivate()->setRestoreDelay(2000);
        registrylinks::setReopener([](void *, const QString &, int, int, const QString &) {});
    });
    const QString folder = m_dir.path() + "/reopen-refused-" + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_');
    QVERIFY(QDir().mkpath(folder));
    client()->localSettings().RecordPath = folder;
    void *a = openPlaying(subType == 3 ? 25 : 24, channel, 1, subType);
    QTRY_VERIFY(streamOpened(a));
    CPlayWndInfo *ra = subType == 3 ? registry()->getPopupWndInfo(a) : registry()->getPlayWndInfo(a);
    const int ha = ra->m_nPlayHandle;
    client()->onStartLocalRecord(a);
    QVERIFY(ra->m_bRecording);
    QTRY_VERIFY(QFileInfo(ra->m_strRecordFile).size() > 0);
    m_clock.advance(2000);
    if (path == "link") {
        client()->clientPrivate()->setRestoreDelay(0);
        QSignalSpy status(client(), &CClient::cmsServerStatus);
        CorsettControl::setServerLink(false);
        QTRY_COMPARE(status.size(), 1);
        QCOMPARE(ra->m_nPlayHandle, 0);
        CorsettControl::clearCalls();
        CorsettControl::scriptResult(refuser, code);
        CorsettControl::setServerLink(true);
        QTRY_COMPARE(status.size(), 2);
    } else {
        CorsettControl::clearCalls();
        CorsettControl::scriptResult(refuser, code);
        if (path == "exception")
            CorsettControl::pushMessage(P_CLIENT_MSG_VIDEO_EXCEPTION, 0, QByteArray(), 0, channel.toLatin1());
        else
            client()->onRestartVideo(channel);
    }
    QTRY_VERIFY(!CorsettControl::calls(refuser).isEmpty());
    QCoreApplication::processEvents();
    // Not played now, and still its owner's with what it did.
    QCOMPARE(ra->m_nPlayHandle, 0);
    QVERIFY(ra->inUse());
    QCOMPARE(ra->purpose().channelId, channel);
    QCOMPARE(ra->purpose().openType, subType);
    QVERIFY(ra->purpose().recording);
    // Refused again at the watch's first try: the window does not say its device is offline,
    // which is online.
    QSignalSpy texts(CPlayWndReports::instance(), &CPlayWndReports::windowText);
    CorsettControl::clearCalls();
    CorsettControl::scriptResult(refuser, code);
    m_clock.advance(1500);
    QTRY_VERIFY(!CorsettControl::calls(refuser).isEmpty());
    QCoreApplication::processEvents();
    QCOMPARE(ra->m_nPlayHandle, 0);
    for (const QList<QVariant> &text : qAsConst(texts))
        QVERIFY(text.at(1).toString() != lang("Device offline, waiting start up"));
    for (int i = 0; i < 20 && !(ra->m_nState == 1 && ra->m_nPlayHandle > 0); ++i) {
        m_clock.advance(1000);
        QTest::qWait(20);
    }
    QTRY_VERIFY(ra->m_nState == 1 && ra->m_nPlayHandle > 0 && ra->m_nPlayHandle != ha);
    QCOMPARE(ra->m_strChannelId, channel);
    QCOMPARE(ra->m_nOpenType, subType);
    QVERIFY(ra->m_bRecording);
    QVERIFY(registry()->pendingReconnects().isEmpty());
    client()->onStopLocalRecord(a);
}

void TestLive::laterRefusalReopensEveryOwner_data()
{
    QTest::addColumn<int>("subType");
    QTest::addColumn<int>("code");
    const struct { const char *owner; int subType; } owners[] = {
        {"live window", 1}, {"picture map alarm pop-up", 2}, {"alarm window", 3}, {"tour window", 4},
        {"map camera pop-up", 5},
    };
    for (const auto &o : owners) {
        QTest::addRow("%s, device offline", o.owner) << o.subType << int(P_CLIENT_ERR_DEVICE_OFFLINE);
        QTest::addRow("%s, device login failed", o.owner) << o.subType << int(P_CLIENT_ERR_LOGIN_DEVICE);
    }
}

// An open the SDK accepted and a later report of its stream refuses (the device's login not
// ready, the device gone a moment) while the device is online: whoever owns the window, it is
// opened again after its countdown, still its owner's (an alarm video with its stay), and its
// picture comes back.
void TestLive::laterRefusalReopensEveryOwner()
{
    QFETCH(int, subType);
    QFETCH(int, code);
    registrylinks::setReopener({}); // the countdown reopens through the facade
    const auto restore = qScopeGuard([] {
        registrylinks::setReopener([](void *, const QString &, int, int, const QString &) {});
    });
    const QString channel = "D1003C04";
    void *h = openPlaying(41, channel, 1, subType);
    QTRY_VERIFY(streamOpened(h));
    CPlayWndInfo *info = subType == 3 ? registry()->getPopupWndInfo(h) : registry()->getPlayWndInfo(h);
    QVERIFY(info);
    info->m_nOpenTime = 5;
    info->m_nStayTime = 600;
    const int first = info->m_nPlayHandle;
    CorsettControl::clearCalls();
    CorsettControl::pushMessage(P_CLIENT_MSG_LIVE_STATE, code, QByteArray(), first, QByteArray());
    QTRY_VERIFY(info->isReconnecting());
    for (int i = 0; i < 20 && !(info->m_nState == 1 && info->m_nPlayHandle != first); ++i) {
        m_clock.advance(1000);
        QTest::qWait(20);
    }
    QTRY_VERIFY(info->m_nState == 1 && info->m_nPlayHandle > 0 && info->m_nPlayHandle != first);
    QCOMPARE(CorsettControl::calls("P_Client_ConnectRealPlay_V2").size(), 1);
    QCOMPARE(info->m_strChannelId, channel);
    QCOMPARE(info->m_nOpenType, subType);
    QCOMPARE(info->m_nOpenTime, 5);
    QCOMPARE(info->m_nStayTime, 600);
    // The new stream draws in the window, and the old one is gone.
    QTRY_VERIFY(streamOpened(h));
    QCOMPARE(streamOf(h).handle, info->m_nPlayHandle);
    for (const CorsettControl::StreamInfo &s : CorsettControl::streams())
        QVERIFY(s.handle != first);
    QVERIFY(ModalSeam::requests().isEmpty());
}

void TestLive::windowsReopen_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("channel");
    QTest::addColumn<int>("subType");
    QTest::newRow("device offline and back") << "offline" << "D1002C01" << 1;
    QTest::newRow("device offline and back, alarm window") << "offline" << "D1002C02" << 3;
    QTest::newRow("reconnect countdown") << "countdown" << "D1003C01" << 1;
    QTest::newRow("restart of the channel") << "restart" << "D1003C02" << 1;
    QTest::newRow("video exception") << "exception" << "D1003C04" << 1;
    QTest::newRow("video exception, alarm window") << "exception" << "D1001C06" << 3;
    QTest::newRow("video exception as the device leaves") << "exception offline" << "D1002C04" << 1;
    QTest::newRow("video exception as the device leaves, alarm window") << "exception offline" << "D1002C01" << 3;
    QTest::newRow("server link lost and back") << "link" << "D1001C08" << 1;
    QTest::newRow("switched to the other stream") << "stream" << "D1002C03" << 1;
    QTest::newRow("a window of another kind closed") << "kind" << "D1001C04" << 1;
}

// Every reopen the program makes by itself gives the window back what it did: its owner, an
// alarm video's open time and stay, its recording (ended, and begun again in a new file, both
// logged), its sound, fluency level, zoom and channel text.
void TestLive::windowsReopen()
{
    QFETCH(QString, path);
    QFETCH(QString, channel);
    QFETCH(int, subType);
    registrylinks::setReopener({}); // the countdown reopens through the facade
    const QString folder = m_dir.path() + "/reopen-" + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_');
    QVERIFY(QDir().mkpath(folder));
    client()->localSettings().RecordPath = folder;
    client()->localSettings().RecordSize = 300;
    struct Restore
    {
        ~Restore()
        {
            CorsettControl::setServerLink(true);
            CorsettControl::setDeviceOnline("D1002", true);
            registrylinks::setReopener([](void *, const QString &, int, int, const QString &) {});
        }
    } restore;
    // Windows of their own: an alarm window is a window of the alarm grid, never of the live
    // one, and earlier tests opened alarm video in the first windows.
    void *a = openPlaying(subType == 3 ? 21 : 20, channel, 1, subType);
    QTRY_VERIFY(streamOpened(a));
    CPlayWndInfo *ra = subType == 3 ? registry()->getPopupWndInfo(a) : registry()->getPlayWndInfo(a);
    const int ha = ra->m_nPlayHandle;
    QVERIFY(ha > 0);
    const int openTime = int(m_clock.now().toSecsSinceEpoch());
    if (subType == 3) {
        ra->m_nOpenTime = openTime;
        ra->m_nStayTime = 15;
    }
    client()->onStartLocalRecord(a);
    QVERIFY(ra->m_bRecording);
    const QString firstFile = ra->m_strRecordFile;
    client()->onOpenSound(a);
    QVERIFY(ra->m_bSound);
    client()->onPlayMode(a, 3);
    const bool zoom = subType == 1; // the alarm grid has no zoom
    if (zoom) {
        ra->m_bLocalRange = true;
        client()->setLocalRange(a, QPoint(10, 10), QPoint(60, 50), 160, 120);
        QVERIFY(ra->m_rcLocalRange.isValid());
    }
    const bool osd = !client()->localSettings().DisplayChannelInfo;
    client()->onOSD(a);
    QCOMPARE(ra->m_bOsd, osd);
    QTRY_VERIFY(QFileInfo(firstFile).size() > 0);
    m_clock.advance(2000); // the next recording gets a name of its own
    QSignalSpy logs(client(), &CClient::sysLog);
    CorsettControl::clearCalls();

    if (path == "offline" || path == "exception offline") {
        CorsettControl::setDeviceOnline("D1002", false);
        // The stream's exception comes in before the device's offline message: the reopen
        // finds the device gone.
        if (path == "exception offline")
            QVERIFY(!client()->reopenLiveWindow(a));
        QTRY_VERIFY(ra->isOfflineWatching());
        QCOMPARE(ra->m_nPlayHandle, 0);
        // While it waits the window is still its owner's.
        QCOMPARE(ra->m_nOpenType, subType);
        QCOMPARE(ra->m_nOpenTime, subType == 3 ? openTime : 0);
        QVERIFY(!ra->m_bRecording);
        QVERIFY(registry()->m_liveSoundWnd != a);
        CorsettControl::clearCalls();
        CorsettControl::setDeviceOnline("D1002", true);
    } else if (path == "countdown") {
        ra->setReconnectInterval(1000);
        CorsettControl::pushMessage(P_CLIENT_MSG_LIVE_STATE, P_CLIENT_ERR_DEVICE_OFFLINE, QByteArray(), ha, QByteArray());
        QTRY_VERIFY(ra->isReconnecting());
        QCOMPARE(ra->m_nState, 5);
        m_clock.advance(7000);
    } else if (path == "restart") {
        client()->onRestartVideo(channel);
    } else if (path == "exception") {
        CorsettControl::pushMessage(P_CLIENT_MSG_VIDEO_EXCEPTION, 0, QByteArray(), 0, channel.toLatin1());
    } else if (path == "link") {
        QSignalSpy status(client(), &CClient::cmsServerStatus);
        CorsettControl::setServerLink(false);
        QTRY_COMPARE(status.size(), 1);
        QCOMPARE(ra->m_nPlayHandle, 0);
        QVERIFY(!ra->m_bRecording);
        CorsettControl::setServerLink(true);
        QTRY_COMPARE(status.size(), 2);
        // What the layout restore asks for.
        client()->onOpenVideo(a, channel, 1, 1);
    } else if (path == "kind") {
        // The channel's node gives the window left its picture back when an alarm video of the
        // same channel closes.
        void *alarm = openPlaying(23, channel, 1, 3);
        QTRY_VERIFY(streamOpened(alarm));
        CorsettControl::clearCalls();
        client()->onCloseVideo(alarm);
    } else {
        // The live box's switch of a channel to the other stream: every window of it is closed
        // and opened again on that stream.
        client()->keepForReopen(a);
        void *b = openPlaying(22, channel, 2, 1);
        QVERIFY(b);
        client()->onOpenVideo(a, channel, 2, subType);
    }
    QTRY_VERIFY(ra->m_nState == 1 && ra->m_nPlayHandle > 0 && ra->m_nPlayHandle != ha);
    QCOMPARE(ra->m_strChannelId, channel);
    QCOMPARE(ra->m_nOpenType, subType);
    const QList<CorsettControl::Call> opens = CorsettControl::calls("P_Client_ConnectRealPlay_V2");
    QVERIFY(!opens.isEmpty());
    QCOMPARE(opens.last().args.at(0), channel);
    QCOMPARE(opens.last().args.at(1), QString(path == "stream" ? "2" : "1"));
    if (subType == 3) {
        QCOMPARE(ra->m_nOpenTime, openTime);
        QCOMPARE(ra->m_nStayTime, 15);
    }
    QVERIFY(ra->m_bRecording);
    QVERIFY(ra->m_strRecordFile != firstFile);
    QTRY_VERIFY(QFileInfo(ra->m_strRecordFile).size() > 0);
    QVERIFY(QFileInfo(firstFile).size() > 0);
    const QString deviceName = CDeviceManager::getDeviceOfChannel(channel)->name();
    QString started = lang("Tip.Device[%s] starts recording");
    started.replace("%s", deviceName);
    QTRY_VERIFY(std::any_of(logs.cbegin(), logs.cend(),
                            [&started](const QList<QVariant> &args) { return args.at(1).toString() == started; }));
    QVERIFY(ra->m_bSound);
    QCOMPARE(registry()->m_liveSoundWnd, a);
    QVERIFY(!CorsettControl::calls("P_Client_OpenSound").isEmpty());
    QCOMPARE(ra->m_nFluency, 3);
    QVERIFY(!CorsettControl::calls("P_Client_SetFluency").isEmpty());
    QCOMPARE(CorsettControl::calls("P_Client_SetFluency").last().args.at(1), QString("3"));
    QCOMPARE(ra->m_bLocalRange, zoom);
    QCOMPARE(CorsettControl::calls("P_Client_SetZoomRect").isEmpty(), !zoom);
    QCOMPARE(ra->m_bOsd, osd);
    QCOMPARE(CorsettControl::calls("P_Clinet_SetOSDEnalble").last().args.at(1), QString::number(int(osd)));
    client()->onStopLocalRecord(a);
}

// Work that a report or a timer runs over several windows (the device's offline report, a
// stream's exception report, the server link lost and back, the recording split of the 15 s
// timer, the server's close of all video, a channel's windows closed together) tells what was
// refused once the walk has ended: a box inside it would let reports run in the middle of the
// walk (a window closed, a record freed under it, the link back before its loss is done) and
// stack a box per window.
void TestLive::reportBoxesComeAfterTheWalk_data()
{
    QTest::addColumn<QString>("work");
    QTest::addColumn<QString>("refused"); // scripted for both windows
    QTest::addColumn<QString>("walked");  // the call made once per window
    QTest::addColumn<int>("boxes"); // a text told once however many windows refused it
    QTest::newRow("device offline") << "offline" << "P_Client_StopRealPlay" << "P_Client_StopRealPlay" << 2;
    QTest::newRow("stream exception") << "exception" << "P_Client_StopRealPlay" << "P_Client_StopRealPlay" << 1;
    QTest::newRow("server link lost") << "link" << "P_Client_StopPlayHandle" << "P_Client_StopPlayHandle" << 1;
    QTest::newRow("server link back") << "back" << "P_Client_CheckDeviceRight" << "P_Client_CheckDeviceRight" << 1;
    // A next file that cannot start is told on each window and the notice line: no box.
    QTest::newRow("recording split") << "split" << "P_Client_StartRecord" << "P_Client_StopRecord" << 0;
    // Recordings cut short at their stop (the disk full): a box names each file.
    QTest::newRow("server closes all video") << "closeall" << "P_Client_StopRecord" << "P_Client_StopPlayHandle" << 2;
    QTest::newRow("channel closed") << "channel" << "P_Client_StopRecord" << "P_Client_StopRealPlay" << 2;
}

void TestLive::reportBoxesComeAfterTheWalk()
{
    QFETCH(QString, work);
    QFETCH(QString, refused);
    QFETCH(QString, walked);
    QFETCH(int, boxes);
    const auto restore = qScopeGuard([] {
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
        CorsettControl::setDeviceOnline("D1002", true);
        client()->clientPrivate()->setRestoreDelay(2000);
        if (!CorsettControl::serverLinkUp()) {
            QSignalSpy status(client(), &CClient::cmsServerStatus);
            CorsettControl::setServerLink(true);
            QTRY_COMPARE(status.size(), 1);
        }
    });
    void *first = openPlaying(0, "D1002C01");
    void *second = openPlaying(1, work == "exception" || work == "channel" ? "D1002C01" : "D1002C02");
    QTRY_VERIFY(streamOpened(first) && streamOpened(second));
    if (work == "split" || work == "closeall" || work == "channel") {
        client()->localSettings().RecordPath = m_dir.path();
        client()->localSettings().RecordSize = 300;
        client()->onStartLocalRecord(first);
        client()->onStartLocalRecord(second);
        QVERIFY(registry()->getPlayWndInfo(first)->m_bRecording && registry()->getPlayWndInfo(second)->m_bRecording);
    }
    // The report's own last step: the loss of the link is logged.
    bool lossLogged = false;
    QObject receiver;
    connect(client(), &CClient::sysLog, &receiver, [&lossLogged](int, const QString &text) {
        lossLogged = lossLogged || text == lang("Tip.CMS disconnected");
    });
    QList<int> walkedWhenAsked;
    ModalSeam::setAnswerer([&walkedWhenAsked, &lossLogged, walked, work](const ModalRequest &) {
        walkedWhenAsked << (work == "link" && !lossLogged ? -1 : CorsettControl::calls(walked).size());
        return int(QMessageBox::Ok);
    });
    if (work == "back") {
        // Lost: the windows close, kept for the restore that reopens them.
        client()->clientPrivate()->setRestoreDelay(0);
        QSignalSpy status(client(), &CClient::cmsServerStatus);
        CorsettControl::setServerLink(false);
        QTRY_COMPARE(status.size(), 1);
    }
    CorsettControl::clearCalls();
    ModalSeam::clearRequests();
    // No live right any more, or the SDK refuses.
    const int refusal = refused == "P_Client_CheckDeviceRight" ? 0 : -1;
    CorsettControl::scriptResult(refused, refusal);
    CorsettControl::scriptResult(refused, refusal);
    if (work == "offline") {
        CorsettControl::setDeviceOnline("D1002", false);
    } else if (work == "exception") {
        sdkpush::message(3, 0, QByteArray(), 0, "D1002C01");
    } else if (work == "link") {
        CorsettControl::setServerLink(false);
    } else if (work == "back") {
        CorsettControl::setServerLink(true);
    } else if (work == "closeall") {
        sdkpush::message(15, 0, QByteArray(), 0, QByteArray());
    } else if (work == "channel") {
        client()->onCloseVideo(QStringLiteral("D1002C01"));
    } else {
        m_clock.advance(301 * 1000);
        client()->onCheckRecode();
        QCOMPARE(CorsettControl::calls(walked).size(), 2);
        QString told = lang("Tip.Recording stopped, next file not started: %s");
        const QStringList texts{QString(told).replace("%s", CDeviceManager::getChannelFullName("D1002C01")),
                                told.replace("%s", CDeviceManager::getChannelFullName("D1002C02"))};
        QTRY_VERIFY(texts.contains(FancyMessageBox::instance()->text()));
        QVERIFY(!registry()->getPlayWndInfo(first)->m_bRecording && !registry()->getPlayWndInfo(second)->m_bRecording);
        QCoreApplication::sendPostedEvents();
    }
    QTRY_COMPARE(walkedWhenAsked.size(), boxes);
    QCOMPARE(walkedWhenAsked, QVector<int>(boxes, 2).toList());
}

QTEST_MAIN(TestLive)
#include "tst_live.moc"
