// PTZ commands and rights, preset colours from the SDK's preset buffer, cruises, picture
// adjustment, electronic zoom and the GPS services, checked against the stand-in's call log.
#include <QtTest>
#include <QTextCodec>
#include <cstring>

#include "cclient.h"
#include "cdevicemanager.h"
#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "fancymessagebox.h"
#include "helper_common.h"
#include "playbacktask.h"
#include "cnode.h"
#include "corsett_control.h"
#include "cplaywndinfo.h"
#include "helper_loggedclient.h"
#include "modalseam.h"

namespace {

// Device ids of the track queries in the call log, in order (the second call of a query repeats it).
QStringList queriedTrackDevices()
{
    // Collected in call order; a device id is appended only when it differs from the one added
    // last, so the two calls a single track query makes count as one entry, while a device queried
    // again after another one shows up twice.
    QStringList ids;
    for (const auto &c : CorsettControl::calls(QStringLiteral("P_Client_GetDeviceConfig")))
        if (c.args.at(0) == QLatin1String("11") && (ids.isEmpty() || ids.last() != c.args.at(1)))
            ids << c.args.at(1);
    return ids;
}

// Runs the waiting-track query until no device is left waiting. The loop ends only when
// trackDevices() is empty, so it relies on each queryWaitingGpsTracks() round taking at least one
// device off the list. Tests call it first so devices left waiting by an earlier test do not
// change which devices get queried or how many boxes come up.
void drainTrackDevices()
{
    while (!client()->trackDevices().isEmpty())
        client()->queryWaitingGpsTracks();
}

// Scans ids 0 to 19999 and keeps those whose map entry has a name or a nonzero value1. fence()
// gives an empty entry for an id that was not loaded (fencesFromDemoServer checks this with id 3),
// so the result is the loaded ids in ascending order. An id of 20000 or more would not be seen.
QList<int> fenceIds()
{
    QList<int> ids;
    for (int id = 0; id < 20000; ++id)
        if (!client()->fence(id).name.isEmpty() || client()->fence(id).value1 != 0)
            ids << id;
    return ids;
}

// Builds an SDK fence record of type 3 with the given id and point count. All 200 point fields are
// filled whatever the count, so a count over 200 or below zero shows how the client bounds what it
// reads. Point i reads "i.5,i.25"; for example point 4 is "4.5,4.25".
P_Client_FenceInfo fenceRecord(int id, const QByteArray &name, int count)
{
    P_Client_FenceInfo r;
    // Zeroing first leaves a terminator after any name shorter than szName, and after every point
    // text.
    std::memset(&r, 0, sizeof r);
    r.nFenceId = id;
    r.nType = 3;
    // At most sizeof szName bytes are copied. A name of exactly that size (128 in
    // fenceRecordBounded) fills the field with no terminator, which tests that the client stops
    // reading at the field's end.
    std::memcpy(r.szName, name.constData(), size_t(qMin(name.size(), int(sizeof r.szName))));
    r.nPointCount = count;
    // qsnprintf keeps within each field and terminates the text; these texts are far shorter than
    // the field.
    for (int i = 0; i < 200; ++i)
        qsnprintf(r.szPoints[i], sizeof r.szPoints[i], "%d.5,%d.25", i, i);
    return r;
}

// Preset numbers start at 1 and model rows at 0, so preset n is row n - 1. The foreground colour
// is what the tests read as the preset's mark: red for a set preset, black for a free one.
QColor presetColor(int number)
{
    return client()->presetModel()->item(number - 1)->foreground().color();
}
} // namespace

// Every slot runs against the one logged-in fixture. Per-test state (the SDK call log, modal
// requests, live windows) is reset in init, so each test reads only the calls and boxes it caused
// itself.
class TestPtzServices : public QObject
{
    Q_OBJECT
private slots:
    // A failed login setup stops the whole run here instead of failing every test on its own.
    void initTestCase() { QVERIFY(m_fixture.setUp()); }
    void cleanupTestCase() { m_fixture.tearDown(); }
    void init()
    {
        // Without this, counts such as calls(...).size() would include the calls of earlier tests.
        CorsettControl::clearCalls();
        ModalSeam::clearRequests();
        // A live window left open would let the preset and cruise reads of the next test reach a
        // channel that is still playing; presetsOnlyForOpenChannel depends on the channel being
        // closed.
        LoggedClientFixture::closeLiveWindows();
    }

    // Each *_data slot feeds the rows of the test of the same name through QTest::addColumn and
    // QTest::newRow; QFETCH in the test reads them by column name.
    void ptzCodeTable_data();
    void ptzCodeTable();
    void ptzRightRefused_data();
    void ptzRightRefused();
    void ptzFailureIsTold_data();
    void ptzFailureIsTold();
    void releaseStopsThePressedCamera_data();
    void releaseStopsThePressedCamera();
    void releaseStopsWhenTheRightCheckIsUnanswered();
    void rightAnswersToldApart_data();
    void rightAnswersToldApart();
    void singleChannelDeviceUsesChannelZero();
    void presetsFromBuffer_data();
    void presetsFromBuffer();
    void presetsOnlyForOpenChannel();
    void presetsChangedReachTheViewsShowingThem();
    void cruiseList();
    void cruiseListOfAnotherCamera_data();
    void cruiseListOfAnotherCamera();
    void eachViewKeepsItsCamerasLists();
    void videoColor();
    void zoomMapping_data();
    void zoomMapping();
    void zoomInsideZoom();
    void gpsSubscribe();
    void gpsTrack();
    void gpsTrackCutAtItsBound();
    void gpsTrackEmpty();
    void waitingGpsTracks_data();
    void waitingGpsTracks();
    void waitingGpsTracksClearBusy();
    void playbackGpsPoll();
    void fenceIdList_data();
    void fenceIdList();
    void fencesFromDemoServer();
    void fenceLoadFailures_data();
    void fenceLoadFailures();
    void fenceRecordBounded_data();
    void fenceRecordBounded();
    void fenceListCutAtBuffer();
    void fenceWrappers();

private:
    // Owns the logged-in client for the whole run: set up once in initTestCase and torn down in
    // cleanupTestCase.
    LoggedClientFixture m_fixture;
};

// Each row gives a command code, its parameter, whether a P_Client_PtzControl call goes out, the
// first SDK parameter expected and the stop flag expected. For directions the parameter picks
// press (1) or release (0) and p1 is the speed; for presets and cruise starts the parameter
// becomes p1; zoom and iris send p1 0; stop cruise sends p1 0 and stop 1 whatever its parameter.
void TestPtzServices::ptzCodeTable_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("param");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<int>("p1");
    QTest::addColumn<int>("stop");
    // Directions take the registry speed (7 here).
    QTest::newRow("up pressed") << 0 << 1 << true << 7 << 0;
    // A release sets the stop flag to 1 and still sends the speed as p1.
    QTest::newRow("right released") << 3 << 0 << true << 7 << 1;
    QTest::newRow("direction 7 pressed") << 7 << 1 << true << 7 << 0;
    QTest::newRow("zoom in pressed") << 8 << 1 << true << 0 << 0;
    QTest::newRow("iris close released") << 13 << 0 << true << 0 << 1;
    QTest::newRow("goto preset 5") << 14 << 5 << true << 5 << 0;
    QTest::newRow("set preset 9") << 15 << 9 << true << 9 << 0;
    QTest::newRow("delete preset 9") << 16 << 9 << true << 9 << 0;
    QTest::newRow("start cruise 2") << 17 << 2 << true << 2 << 0;
    QTest::newRow("stop cruise") << 18 << 1 << true << 0 << 1;
    QTest::newRow("stop cruise param 0") << 18 << 0 << true << 0 << 1;
    // Auto pan passes its parameter as p1 and never sets the stop flag, on or off.
    QTest::newRow("auto pan on") << 22 << 1 << true << 1 << 0;
    QTest::newRow("auto pan off") << 22 << 0 << true << 0 << 0;
    // Codes 19, 20, 21, 23 and negative codes send nothing and raise no box either.
    QTest::newRow("19 not sent") << 19 << 1 << false << 0 << 0;
    QTest::newRow("20 not sent") << 20 << 0 << false << 0 << 0;
    QTest::newRow("21 not sent") << 21 << 1 << false << 0 << 0;
    QTest::newRow("23 not sent") << 23 << 1 << false << 0 << 0;
    QTest::newRow("negative not sent") << -1 << 1 << false << 0 << 0;
}

void TestPtzServices::ptzCodeTable()
{
    QFETCH(int, command);
    QFETCH(int, param);
    QFETCH(bool, sent);
    QFETCH(int, p1);
    QFETCH(int, stop);
    // Fixes the speed the direction rows expect as p1.
    CGlobalRegistry::instance()->m_ptzSpeed = 7;
    client()->ptzControl(QStringLiteral("D1001C02"), command, param);
    const auto calls = CorsettControl::calls(QStringLiteral("P_Client_PtzControl"));
    // No row may raise a box, neither the sent nor the unsent ones, so the right check on D1001C02
    // must pass without asking the operator.
    QVERIFY(ModalSeam::requests().isEmpty());
    if (!sent) {
        QVERIFY(calls.isEmpty());
        return;
    }
    QCOMPARE(calls.size(), 1);
    // The SDK receives channel, command, p1, two zeros and then the stop flag.
    QCOMPARE(calls.first().args,
             (QStringList{"D1001C02", QString::number(command), QString::number(p1), "0", "0", QString::number(stop)}));
}

// A command the SDK refuses is told on the notice line, with its code; one it takes is not.
void TestPtzServices::ptzFailureIsTold_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("result");
    // A negative result is a refusal; the zero row checks that a taken command leaves the notice
    // line empty.
    QTest::newRow("up, device offline") << 0 << -114;
    QTest::newRow("goto preset, failed") << 14 << -1;
    QTest::newRow("zoom in, taken") << 8 << 0;
}

void TestPtzServices::ptzFailureIsTold()
{
    QFETCH(int, command);
    QFETCH(int, result);
    // Cleared first so text left by an earlier test is not taken for this command's notice.
    FancyMessageBox::instance()->setText(QString());
    CorsettControl::scriptResult(QStringLiteral("P_Client_PtzControl"), result);
    client()->ptzControl(QStringLiteral("D1001C02"), command, 1);
    QCOMPARE(CorsettControl::calls(QStringLiteral("P_Client_PtzControl")).size(), 1);
    const QString told = FancyMessageBox::instance()->text();
    // A result of zero or above counts as taken, and only negative results are told.
    if (result >= 0) {
        QVERIFY(told.isEmpty());
        return;
    }
    // Checked as a prefix plus the number, so the words around the code may change without
    // breaking the test.
    QVERIFY2(told.startsWith(CInitLanguage::text("Tip.PTZ command failed")), qPrintable(told));
    QVERIFY2(told.contains(QString::number(result)), qPrintable(told));
}

void TestPtzServices::ptzRightRefused_data()
{
    QTest::addColumn<bool>("raw");
    QTest::newRow("ptzControl") << false;
    QTest::newRow("ptzCommand") << true;
}

void TestPtzServices::ptzRightRefused()
{
    QFETCH(bool, raw);
    // D1003 grants the PTZ right on channels 1 and 2 only.
    if (raw)
        client()->ptzCommand(QStringLiteral("D1003C03"), 15, 3, 4, 5);
    else
        client()->ptzControl(QStringLiteral("D1003C03"), 0, 1);
    // The right is checked before anything reaches the SDK, through both entry points.
    QVERIFY(CorsettControl::calls(QStringLiteral("P_Client_PtzControl")).isEmpty());
    const auto boxes = ModalSeam::requests();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().title, QStringLiteral("System.Prompt"));
    QCOMPARE(boxes.first().text, QStringLiteral("Tip.No PtzControl right"));
    QCOMPARE(boxes.first().icon, QMessageBox::Information);

    // With the right, the raw command passes its parameters as they are and never stops.
    ModalSeam::clearRequests();
    // With the right held, ptzCommand's four numbers reach the SDK unchanged and its stop flag is
    // 0.
    if (raw) {
        client()->ptzCommand(QStringLiteral("D1003C02"), 15, 3, 4, 5);
        const auto calls = CorsettControl::calls(QStringLiteral("P_Client_PtzControl"));
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first().args, (QStringList{"D1003C02", "15", "3", "4", "5", "0"}));
        QVERIFY(ModalSeam::requests().isEmpty());
    }
}

void TestPtzServices::releaseStopsThePressedCamera_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("releasedOn");
    // releasedOn is the channel the release is sent to; the empty id is the case with no camera
    // shown.
    QTest::newRow("zoom, another camera shown") << 8 << QStringLiteral("D1002C01");
    QTest::newRow("up, no camera shown") << 0 << QString();
}

// A held button's release stops the camera its press moved, whatever the active window shows
// by then; a release with no press before it goes where it is sent.
void TestPtzServices::releaseStopsThePressedCamera()
{
    QFETCH(int, command);
    QFETCH(QString, releasedOn);
    // Press on D1001C02, release sent to another channel or to none, then a release on D1001C01
    // with no press of its own before it.
    client()->ptzControl(QStringLiteral("D1001C02"), command, 1);
    client()->ptzControl(releasedOn, command, 0);
    client()->ptzControl(QStringLiteral("D1001C01"), command, 0);
    QStringList sent;
    for (const auto &call : CorsettControl::calls(QStringLiteral("P_Client_PtzControl")))
        sent << call.args.at(0) + "/" + call.args.at(5);
    // The first release goes to D1001C02, the camera its press moved, with stop 1; the later
    // release, having no press to match, goes to D1001C01 as sent.
    QCOMPARE(sent, (QStringList{"D1001C02/0", "D1001C02/1", "D1001C01/1"}));
}

// A press moved the camera; the right check at the release gets no answer (no link to the
// server): the release still stops what the press started, and asks nothing.
void TestPtzServices::releaseStopsWhenTheRightCheckIsUnanswered()
{
    client()->ptzControl(QStringLiteral("D1001C02"), 0, 1);
    // Makes the right check answer that there is no connection; the release must still send its
    // stop.
    CorsettControl::scriptResult(QStringLiteral("P_Client_CheckDeviceRight"), P_CLIENT_ERR_NO_CONNECT);
    client()->ptzControl(QStringLiteral("D1001C02"), 0, 0);
    QStringList sent;
    for (const auto &call : CorsettControl::calls(QStringLiteral("P_Client_PtzControl")))
        sent << call.args.at(0) + "/" + call.args.at(1) + "/" + call.args.at(5);
    // Both calls carry command 0 on D1001C02: the press with stop flag 0, then the release with
    // stop flag 1.
    QCOMPARE(sent, (QStringList{"D1001C02/0/0", "D1001C02/0/1"}));
    QVERIFY(ModalSeam::requests().isEmpty());
    QCOMPARE(CorsettControl::calls(QStringLiteral("P_Client_CheckDeviceRight")).size(), 1);
    // The next press meets the unanswered check: nothing is sent, and it is not called a
    // missing right.
    client()->ptzControl(QStringLiteral("D1001C02"), 8, 1);
    // Still two calls: the zoom press sent nothing.
    QCOMPARE(CorsettControl::calls(QStringLiteral("P_Client_PtzControl")).size(), 2);
    QCOMPARE(ModalSeam::requests().size(), 1);
    const QString told = ModalSeam::requests().first().text;
    // The box names the unanswered check with the code in brackets, not the missing-right text.
    QVERIFY2(told.startsWith(CInitLanguage::text("Tip.Right not checked")) && told.contains("(-601)"), qPrintable(told));
    // Its release stops nothing that was started, and the camera is asked again.
    client()->ptzControl(QStringLiteral("D1001C02"), 8, 0);
    QCOMPARE(CorsettControl::calls(QStringLiteral("P_Client_PtzControl")).last().args.at(5), QStringLiteral("1"));
}

// What the server answers on a right, told apart at every check: a missing right by its own
// text, a question that got no answer with its code, a channel nobody holds by its id.
void TestPtzServices::rightAnswersToldApart_data()
{
    QTest::addColumn<QString>("channel");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("scripted"); // 1: the demo server answers
    QTest::addColumn<QString>("told");  // empty: held
    QTest::newRow("held") << "D1001C01" << 3 << 1 << QString();
    QTest::newRow("no PTZ right") << "D1003C03" << 3 << 1 << "Tip.No PtzControl right";
    QTest::newRow("no playback right") << "D1001C01" << 2 << 0 << "Tip.No playback right";
    QTest::newRow("no live right") << "D1001C01" << 1 << 0 << "Tip.No realplay right";
    // A told value holding '|' is split: the part before is a language key the text must start
    // with, the part after a text it must contain.
    QTest::newRow("PTZ, no link") << "D1001C01" << 3 << -601 << "Tip.Right not checked|(-601)";
    QTest::newRow("playback, timed out") << "D1001C01" << 2 << -206 << "Tip.Right not checked|(-206)";
    QTest::newRow("unknown channel") << "D9999C01" << 3 << 1 << "Tip.Channel not in the organisation|D9999C01";
}

void TestPtzServices::rightAnswersToldApart()
{
    QFETCH(QString, channel);
    QFETCH(int, type);
    QFETCH(int, scripted);
    QFETCH(QString, told);
    if (scripted != 1)
        CorsettControl::scriptResult(QStringLiteral("P_Client_CheckDeviceRight"), scripted);
    // requireChannelRight returns true exactly when no text is expected, that is when the right is
    // held.
    QCOMPARE(client()->requireChannelRight(channel, type), told.isEmpty());
    if (told.isEmpty()) {
        QVERIFY(ModalSeam::requests().isEmpty());
        return;
    }
    QCOMPARE(ModalSeam::requests().size(), 1);
    const QString text = ModalSeam::requests().first().text;
    const QStringList parts = told.split(QLatin1Char('|'));
    // The key is looked up through CInitLanguage, so the check follows whatever text the current
    // language gives.
    QVERIFY2(text.startsWith(CInitLanguage::text(parts.first().toLatin1().constData())), qPrintable(text));
    if (parts.size() > 1)
        QVERIFY2(text.contains(parts.at(1)), qPrintable(text));
}

void TestPtzServices::singleChannelDeviceUsesChannelZero()
{
    // D1004 has no channel part; the command goes out for D1004C01.
    client()->ptzControl(QStringLiteral("D1004"), 14, 3);
    const auto calls = CorsettControl::calls(QStringLiteral("P_Client_PtzControl"));
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.first().args.first(), QStringLiteral("D1004C01"));
    // An empty id sends nothing and asks nothing.
    CorsettControl::clearCalls();
    // An empty id stops before the right check, so the whole log stays empty.
    client()->ptzControl(QString(), 0, 1);
    QVERIFY(CorsettControl::calls().isEmpty());
}

void TestPtzServices::presetsFromBuffer_data()
{
    QTest::addColumn<QList<int>>("presets");
    QTest::addColumn<bool>("fail");
    // Presets 1 and 254 are the two ends of the 254 rows the model lists.
    QTest::newRow("1 5 254") << QList<int>{1, 5, 254} << false;
    QTest::newRow("none") << QList<int>{} << false;
    QTest::newRow("failed call") << QList<int>{1, 5} << true;
}

void TestPtzServices::presetsFromBuffer()
{
    QFETCH(QList<int>, presets);
    QFETCH(bool, fail);
    const QString cam = QStringLiteral("D2001C02");
    // The camera has to be open in a live window; presetsOnlyForOpenChannel shows a closed one is
    // not read.
    LoggedClientFixture::openLiveWindow(0x5001, cam, 41);
    // Give the camera exactly these presets through the SDK's own set and delete commands.
    for (int n = 1; n <= 254; ++n)
        P_Client_PtzControl("D2001C02", presets.contains(n) ? 15 : 16, n, 0, 0, 0);
    FancyMessageBox::instance()->setText(QString());
    if (fail)
        CorsettControl::scriptResult(QStringLiteral("P_Client_GetPresetList"), -1);
    client()->GetPrePonitData(cam);
    // One list call, whether it fails or not.
    QCOMPARE(CorsettControl::calls(QStringLiteral("P_Client_GetPresetList")).size(), 1);
    const QString told = FancyMessageBox::instance()->text();
    if (fail) {
        // A list not read shows no row free (a "free" one may be a preset an alarm linkage
        // uses), and says so.
        QVERIFY2(told.startsWith(CInitLanguage::text("Tip.Preset list not read")) && told.contains("(-1)"),
                 qPrintable(told));
        // The failure code is kept in the live lists, where later readers can see the list was not
        // read.
        QCOMPARE(client()->liveLists()->presetReadResult, -1);
        // Every row takes one third colour, neither black (free) nor red (set), so no row can be
        // picked as free.
        const QColor unknown = presetColor(1);
        QVERIFY(unknown != QColor(Qt::black) && unknown != QColor(Qt::red));
        for (int n = 1; n <= 254; ++n)
            QCOMPARE(presetColor(n), unknown);
        return;
    }
    QVERIFY(told.isEmpty());
    // Row n is red exactly when preset n was set by the loop above.
    for (int n = 1; n <= 254; ++n)
        QCOMPARE(presetColor(n), presets.contains(n) ? QColor(Qt::red) : QColor(Qt::black));
}

void TestPtzServices::presetsOnlyForOpenChannel()
{
    LoggedClientFixture::openLiveWindow(0x5001, QStringLiteral("D1001C01"), 42);
    client()->GetPrePonitData(QStringLiteral("D1001C01"));
    // Preset 10 is set on D1001C01 on the demo server, as several tests here expect.
    QCOMPARE(presetColor(10), QColor(Qt::red));
    LoggedClientFixture::closeLiveWindows();
    CorsettControl::clearCalls();
    client()->GetPrePonitData(QStringLiteral("D1001C01"));
    client()->getCruiseList(QStringLiteral("D1001C01"));
    // With no window playing the channel, neither the preset read nor the cruise read reaches the
    // SDK.
    QVERIFY(CorsettControl::calls().isEmpty());
    // a camera that plays nowhere keeps no marks of the one asked for before
    for (int n = 1; n <= 254; ++n)
        QCOMPARE(presetColor(n), QColor(Qt::black));
}

// The SDK says a camera's presets changed: every view showing that camera reads them again,
// and a view showing another camera keeps its own.
void TestPtzServices::presetsChangedReachTheViewsShowingThem()
{
    LoggedClientFixture::openLiveWindow(0x5001, QStringLiteral("D1001C01"), 42);
    LoggedClientFixture::openLiveWindow(0x5002, QStringLiteral("D1002C01"), 43);
    // A second set of lists, as another view would hold, read for D1002C01 while the live lists
    // hold D1001C01.
    CPtzLists popup;
    client()->GetPrePonitData(QStringLiteral("D1001C01"));
    client()->readPresets(&popup, QStringLiteral("D1002C01"));
    QCOMPARE(presetColor(10), QColor(Qt::red));
    QCOMPARE(popup.presets.item(9)->foreground().color(), QColor(Qt::black));
    // Setting a preset makes the SDK report the camera's presets changed.
    CorsettControl::clearCalls();
    // Sets preset 7 through the SDK itself, which then reports the camera's presets changed.
    P_Client_PtzControl("D1002C01", 15, 7, 0, 0, 0);
    // The report arrives through the event loop, so the colour is waited for rather than read at
    // once.
    QTRY_COMPARE(popup.presets.item(6)->foreground().color(), QColor(Qt::red));
    // Every re-read asks for D1002C01; the live view's camera is not read again.
    const auto asked = CorsettControl::calls(QStringLiteral("P_Client_GetPresetList"));
    QVERIFY(!asked.isEmpty());
    for (const auto &call : asked)
        QCOMPARE(call.args.first(), QStringLiteral("D1002C01"));
    QCOMPARE(client()->liveLists()->presetCameraId, QStringLiteral("D1001C01"));
    QCOMPARE(presetColor(10), QColor(Qt::red));
    QCOMPARE(presetColor(7), QColor(Qt::black));
    // Deletes preset 7 again so later tests find D1002C01 as it was.
    P_Client_PtzControl("D1002C01", 16, 7, 0, 0, 0);
}

// Two views, two cameras: each view's cruises and presets are its own camera's, whichever was
// fetched last.
void TestPtzServices::eachViewKeepsItsCamerasLists()
{
    LoggedClientFixture::openLiveWindow(0x5002, QStringLiteral("D1001C01"), 43);
    LoggedClientFixture::openLiveWindow(0x5003, QStringLiteral("D1001C02"), 44);
    client()->getCruiseList(QStringLiteral("D1001C01"));
    client()->GetPrePonitData(QStringLiteral("D1001C01"));
    CPtzLists popup;
    client()->readCruises(&popup, QStringLiteral("D1001C02"));
    client()->readPresets(&popup, QStringLiteral("D1001C02"));
    // The live view still lists D1001C01's cruise and presets.
    QCOMPARE(client()->cruiseModel()->rowCount(), 1);
    QCOMPARE(client()->cruiseConfig()->count(), 1);
    QCOMPARE(client()->cruiseCameraId(), QStringLiteral("D1001C01"));
    QCOMPARE(presetColor(10), QColor(Qt::red));
    // The other view lists D1001C02's: no cruise.
    QCOMPARE(popup.cruises.rowCount(), 0);
    QCOMPARE(popup.cruiseCameraId, QStringLiteral("D1001C02"));
    QCOMPARE(popup.presetCameraId, QStringLiteral("D1001C02"));
    // The popup still lists all 254 rows, with row 9 (preset 10) black for this camera.
    QCOMPARE(popup.presets.rowCount(), 254);
    QCOMPARE(popup.presets.item(9)->foreground().color(), QColor(Qt::black));
}

void TestPtzServices::cruiseList()
{
    LoggedClientFixture::openLiveWindow(0x5002, QStringLiteral("D1001C01"), 43);
    client()->getCruiseList(QStringLiteral("D1001C01"));
    const auto calls = CorsettControl::calls(QStringLiteral("P_Client_GetCruiseList"));
    // Two calls: a size query with a null buffer, then a copy into a buffer of exactly the size
    // the first returned.
    QCOMPARE(calls.size(), 2);
    QCOMPARE(calls.at(0).args.at(1), QStringLiteral("0x0")); // size query
    QVERIFY(calls.at(0).result > 0);
    QCOMPARE(calls.at(1).args.at(2).toInt(), calls.at(0).result);
    QStandardItemModel *m = client()->cruiseModel();
    QCOMPARE(m->rowCount(), 1);
    QCOMPARE(m->item(0)->text(), QStringLiteral("1"));
    QCOMPARE(m->item(0)->data(Qt::UserRole + 2).toInt(), 0);
    QCOMPARE(client()->cruiseConfig()->count(), 1);

    // Cruises come out in document order.
    XMLCruiseConfig doc;
    // Parse returns 0 on success; ids 4 then 1 show FirstCruise and NextCruise keep the document's
    // order rather than sorting.
    QCOMPARE(doc.Parse("<CruiseConfig><Cruise id=\"4\" name=\"5\" pointId=\"0\"/><Cruise id=\"1\" name=\"2\" "
                       "pointId=\"0\"/></CruiseConfig>"),
             0);
    QList<int> ids;
    for (const CruiseItem *c = doc.FirstCruise(); c; c = doc.NextCruise())
        ids << c->GetId();
    QCOMPARE(ids, (QList<int>{4, 1}));
}

// A camera that gives no readable cruise document lists none: the list of the camera asked for
// before never stays behind, so its cruise ids are never started on this one.
void TestPtzServices::cruiseListOfAnotherCamera_data()
{
    QTest::addColumn<QString>("camera");
    // The answers are scripted in order, the first for the size query and the second for the copy;
    // 300 is a size that leads to a copy.
    QTest::addColumn<QList<int>>("answers"); // scripted results of the size and copy calls
    QTest::newRow("no cruise document") << "D1001C02" << QList<int>{};
    QTest::newRow("size query fails") << "D1001C01" << QList<int>{-1};
    QTest::newRow("copy fails") << "D1001C01" << QList<int>{300, -1};
    QTest::newRow("copy gives no document") << "D1001C01" << QList<int>{300, 300};
    // D1001C03 is open in no window, so it is not read at all, yet the old list must still go.
    QTest::newRow("not playing") << "D1001C03" << QList<int>{};
}

void TestPtzServices::cruiseListOfAnotherCamera()
{
    QFETCH(QString, camera);
    QFETCH(QList<int>, answers);
    LoggedClientFixture::openLiveWindow(0x5002, QStringLiteral("D1001C01"), 43);
    // A camera other than D1001C01 or D1001C03 gets a window of its own, so its read reaches the
    // SDK.
    if (camera != QLatin1String("D1001C01") && camera != QLatin1String("D1001C03"))
        LoggedClientFixture::openLiveWindow(0x5003, camera, 44);
    // Loads D1001C01's one cruise first, so a list left behind would show as a row.
    client()->getCruiseList(QStringLiteral("D1001C01"));
    QStandardItemModel *m = client()->cruiseModel();
    QCOMPARE(m->rowCount(), 1);
    for (int a : answers)
        CorsettControl::scriptResult(QStringLiteral("P_Client_GetCruiseList"), a);
    client()->getCruiseList(camera);
    QCOMPARE(m->rowCount(), 0);
    QCOMPARE(client()->cruiseConfig()->count(), 0);
    // Cruise id 0 from the earlier list can no longer be started on this camera.
    QVERIFY(!client()->cruiseConfig()->HasCruise(0));
}

void TestPtzServices::videoColor()
{
    void *wnd = LoggedClientFixture::openLiveWindow(0x5004, QStringLiteral("D1002C02"), 45);
    // The adjustment is kept per channel in the device manager; reset to the defaults, where
    // brightness is 64.
    ChannelVideoAdjust *adjust = CDeviceManager::getChannel(QStringLiteral("D1002C02"))->videoAdjust();
    *adjust = ChannelVideoAdjust();

    // A refused set returns false and leaves the values and the changed flag as they were.
    CorsettControl::scriptResult(QStringLiteral("P_Client_SetVideoColor"), -3);
    QVERIFY(!client()->setVideoColor(wnd, 10, 20, 30, 40));
    QVERIFY(!adjust->changed);
    QCOMPARE(adjust->brightness, 64);

    CorsettControl::scriptResult(QStringLiteral("P_Client_SetVideoColor"), 0);
    QVERIFY(client()->setVideoColor(wnd, 10, 20, 30, 40));
    // Only a taken set marks the channel changed and stores all four values.
    QVERIFY(adjust->changed);
    QCOMPARE((QList<int>{adjust->brightness, adjust->contrast, adjust->saturation, adjust->hue}),
             (QList<int>{10, 20, 30, 40}));

    // A window without a live handle is not asked for.
    CorsettControl::clearCalls();
    LoggedClientFixture::closeLiveWindows();
    // The window pointer is the same but its live handle is gone, so nothing is sent and false
    // comes back.
    QVERIFY(!client()->setVideoColor(wnd, 1, 2, 3, 4));
    QVERIFY(CorsettControl::calls(QStringLiteral("P_Client_SetVideoColor")).isEmpty());
}

void TestPtzServices::zoomMapping_data()
{
    // The expected rectangle maps the drag into 0..8192 as x * 8192 / w and y * 8192 / h after
    // ordering the corners. For 100..300 of 400 and 50..200 of 300: 100 * 8192 / 400 = 2048, 300 *
    // 8192 / 400 = 6144, 50 * 8192 / 300 = 1365, 200 * 8192 / 300 = 5461 (integer division).
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<QRect>("expected"); // as left, top, right, bottom
    // Built with setCoords so right and bottom hold the values given, as the SDK call receives
    // them, not left plus width.
    auto rc = [](int l, int t, int r, int b) { QRect q; q.setCoords(l, t, r, b); return q; };
    QTest::newRow("drag up-left") << QPoint(300, 200) << QPoint(100, 50) << 400 << 300 << rc(2048, 1365, 6144, 5461);
    // The same drag the other way round gives the same rectangle.
    QTest::newRow("drag down-right") << QPoint(100, 50) << QPoint(300, 200) << 400 << 300 << rc(2048, 1365, 6144, 5461);
    // A drag with no width zooms back to the whole picture, as does the tool with no size.
    QTest::newRow("zero width") << QPoint(100, 50) << QPoint(100, 200) << 400 << 300 << rc(0, 0, 8192, 8192);
    QTest::newRow("tool off") << QPoint() << QPoint() << 0 << 0 << rc(0, 0, 8192, 8192);
}

void TestPtzServices::zoomMapping()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(QRect, expected);
    void *wnd = LoggedClientFixture::openLiveWindow(0x5005, QStringLiteral("D1001C03"), 46);
    // Turns on the window's zoom tool before the drag.
    CGlobalRegistry::instance()->getPlayWndInfo(wnd)->m_bLocalRange = true;
    CorsettControl::scriptResult(QStringLiteral("P_Client_SetZoomRect"), 0);
    client()->setLocalRange(wnd, from, to, w, h);
    const auto calls = CorsettControl::calls(QStringLiteral("P_Client_SetZoomRect"));
    QCOMPARE(calls.size(), 1);
    // After the first argument: the four mapped coordinates, the width and height passed in, then
    // 1.
    QCOMPARE(calls.first().args.mid(1),
             (QStringList{QString::number(expected.left()), QString::number(expected.top()),
                          QString::number(expected.right()), QString::number(expected.bottom()),
                          QString::number(w), QString::number(h), "1"}));
    // The stored rectangle is the one that was sent.
    QCOMPARE(CGlobalRegistry::instance()->getPlayWndInfo(wnd)->m_rcLocalRange, expected);
}

void TestPtzServices::zoomInsideZoom()
{
    void *wnd = LoggedClientFixture::openLiveWindow(0x5006, QStringLiteral("D1001C04"), 47);
    CPlayWndInfo *info = CGlobalRegistry::instance()->getPlayWndInfo(wnd);
    CorsettControl::scriptResult(QStringLiteral("P_Client_SetZoomRect"), 0);
    client()->setLocalRange(wnd, QPoint(300, 200), QPoint(100, 50), 400, 300);
    // Current 2048..6144 (width 4097), 1365..5461 (height 4097); the whole window again maps into it.
    CorsettControl::scriptResult(QStringLiteral("P_Client_SetZoomRect"), 0);
    client()->setLocalRange(wnd, QPoint(0, 0), QPoint(199, 149), 400, 300);
    QRect expected;
    // The second drag covers 200/400 and 150/300 of the current span: right = 2048 + 4097 * 200 /
    // 400 = 2048 + 2048 = 4096, bottom = 1365 + 4097 * 150 / 300 = 1365 + 2048 = 3413.
    expected.setCoords(2048, 1365, 2048 + 4097 * 200 / 400, 1365 + 4097 * 150 / 300);
    QCOMPARE(info->m_rcLocalRange, expected);

    // A refused zoom keeps the stored rectangle; an idle window asks nothing.
    CorsettControl::scriptResult(QStringLiteral("P_Client_SetZoomRect"), -1);
    client()->setLocalRange(wnd, QPoint(10, 10), QPoint(50, 50), 400, 300);
    QCOMPARE(info->m_rcLocalRange, expected);
    LoggedClientFixture::closeLiveWindows();
    CorsettControl::clearCalls();
    // After the windows close, the same drag sends nothing.
    client()->setLocalRange(wnd, QPoint(10, 10), QPoint(50, 50), 400, 300);
    QVERIFY(CorsettControl::calls(QStringLiteral("P_Client_SetZoomRect")).isEmpty());
}

void TestPtzServices::gpsSubscribe()
{
    // cleanGps fires only on a switch-off the SDK takes, with the device id.
    QSignalSpy cleaned(client(), SIGNAL(cleanGps(QString)));
    QCOMPARE(client()->subscribeGps(QStringLiteral("D1001"), true), 0);
    QCOMPARE(cleaned.count(), 0);
    QCOMPARE(client()->subscribeGps(QStringLiteral("D1001"), false), 0);
    QCOMPARE(cleaned.count(), 1);
    QCOMPARE(cleaned.first().first().toString(), QStringLiteral("D1001"));
    // A refused switch-off does not clean the map.
    QVERIFY(client()->subscribeGps(QStringLiteral("NOPE"), false) < 0);
    QCOMPARE(cleaned.count(), 1);
    const auto calls = CorsettControl::calls(QStringLiteral("P_Client_SubscribeGps"));
    // All three calls reach the SDK, the refused one too; the first carries the device and 1 for
    // on.
    QCOMPARE(calls.size(), 3);
    QCOMPARE(calls.at(0).args, (QStringList{"D1001", "1"}));
}

void TestPtzServices::gpsTrack()
{
    client()->addTrackDevice(QStringLiteral("D1001"));
    client()->addTrackDevice(QStringLiteral("D1001"));
    client()->setTrackTimeRange(QDateTime(QDate(2026, 12, 1), QTime(8, 0, 0)),
                                QDateTime(QDate(2026, 12, 1), QTime(9, 30, 15)));
    QSignalSpy path(client(), SIGNAL(playbackPath()));
    QCOMPARE(client()->queryGpsTrack(), 0);
    QCOMPARE(path.count(), 1);
    const auto calls = CorsettControl::calls(QStringLiteral("P_Client_GetDeviceConfig"));
    // One track query makes two GetDeviceConfig calls for the device, as queriedTrackDevices
    // assumes when it folds them.
    QCOMPARE(calls.size(), 2);
    for (const auto &c : calls) {
        QCOMPARE(c.args.at(0), QStringLiteral("11"));
        QCOMPARE(c.args.at(1), QStringLiteral("D1001"));
        QCOMPARE(c.args.at(2), QStringLiteral("0"));
        QCOMPARE(c.args.at(4), QStringLiteral("64"));
    }
    QCOMPARE(client()->trackPoints().size(), 4);
    // The first point of D1001's track on the demo server.
    QCOMPARE(client()->trackPoints().first(), qMakePair(116.3975, 39.9087));
    QVERIFY(ModalSeam::requests().isEmpty());
    // The busy flag ends with the query, so the next one runs too.
    QVERIFY(!client()->isGpsTrackBusy());
    QCOMPARE(client()->queryGpsTrack(), 0);
}

// A device reporting a longer track than a query holds: the track is cut, memory stays bounded.
void TestPtzServices::gpsTrackCutAtItsBound()
{
    QList<QPair<double, double>> points;
    points.reserve(CClient::MaxTrackPoints + 5);
    // Five points more than the bound; each has its own first coordinate so the last kept point
    // can be told apart.
    for (int i = 0; i < CClient::MaxTrackPoints + 5; ++i)
        points.append(qMakePair(100.0 + i * 1e-6, 30.0));
    CorsettControl::setGpsTrack(QStringLiteral("D1002"), points);
    CClient *c = client();
    // Devices left waiting by earlier tests are cleared first.
    drainTrackDevices();
    c->addTrackDevice(QStringLiteral("D1002"));
    QCOMPARE(c->queryGpsTrack(), 0);
    QCOMPARE(c->trackPoints().size(), CClient::MaxTrackPoints);
    // The kept points are the first MaxTrackPoints in order; the five at the end are dropped.
    QCOMPARE(c->trackPoints().last().first, points.at(CClient::MaxTrackPoints - 1).first);
    // Resets D1002 to no track, as waitingGpsTracks expects.
    CorsettControl::setGpsTrack(QStringLiteral("D1002"), {});
}

void TestPtzServices::gpsTrackEmpty()
{
    // Busy while the "no path" box is up: a second query returns -2 without asking the SDK.
    CClient *c = client();
    int nested = 0;
    int nestedCalls = -1;
    // The answerer runs while the box is up, inside the first query, so it sees the busy flag
    // still set.
    ModalSeam::setAnswerer([&](const ModalRequest &) {
        CorsettControl::clearCalls();
        nested = c->queryGpsTrack();
        nestedCalls = CorsettControl::calls(QStringLiteral("P_Client_GetDeviceConfig")).size();
        return int(QMessageBox::Ok);
    });
    // The config call fails with -5, so no points come and the outer query returns -1 after its
    // box.
    CorsettControl::scriptResult(QStringLiteral("P_Client_GetDeviceConfig"), -5);
    const int result = c->queryGpsTrack();
    // Restores the plain answerer so later boxes do not re-enter a query.
    ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
    QCOMPARE(result, -1);
    QCOMPARE(nested, -2);
    // The nested query returned at once without asking the SDK.
    QCOMPARE(nestedCalls, 0);
    // The flag is cleared once the outer query ends.
    QVERIFY(!c->isGpsTrackBusy());
    QVERIFY(c->trackPoints().isEmpty());
    const auto boxes = ModalSeam::requests();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().text, QStringLiteral("Tip.No Path Record!"));
    QCOMPARE(boxes.first().icon, QMessageBox::Warning);
}

void TestPtzServices::waitingGpsTracks_data()
{
    QTest::addColumn<QStringList>("waiting");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("queried");
    QTest::addColumn<QStringList>("left");
    // Only D1001 has a track on the demo server; every empty query shows the "no path" box.
    QTest::newRow("first has a track") << QStringList{"D1001", "D1002"} << 0 << QStringList{"D1001"}
                                       << QStringList{"D1002"};
    QTest::newRow("second has a track") << QStringList{"D1002", "D1001", "D2001"} << 0
                                        << QStringList{"D1002", "D1001"} << QStringList{"D2001"};
    QTest::newRow("none has a track") << QStringList{"D1002", "D2001"} << -1 << QStringList{"D1002", "D2001"}
                                      << QStringList();
    // With nobody waiting nothing is queried, no box comes up and the result is -1.
    QTest::newRow("nobody waiting") << QStringList() << -1 << QStringList() << QStringList();
}

void TestPtzServices::waitingGpsTracks()
{
    QFETCH(QStringList, waiting);
    QFETCH(int, result);
    QFETCH(QStringList, queried);
    QFETCH(QStringList, left);
    // Draining makes calls and may raise boxes itself, so the log and the requests are cleared
    // after it.
    drainTrackDevices();
    CorsettControl::clearCalls();
    ModalSeam::clearRequests();
    for (const QString &id : waiting)
        client()->addTrackDevice(id);
    client()->setTrackTimeRange(QDateTime(QDate(2026, 12, 1), QTime(8, 0)), QDateTime(QDate(2026, 12, 1), QTime(9, 0)));
    QSignalSpy path(client(), SIGNAL(playbackPath()));
    QCOMPARE(client()->queryWaitingGpsTracks(), result);
    // Devices are queried in the order added until one has a track; every queried device leaves
    // the list, the ones after it stay.
    QCOMPARE(queriedTrackDevices(), queried);
    QCOMPARE(client()->trackDevices(), left);
    QCOMPARE(path.count(), result >= 0 ? 1 : 0);
    // One box per empty query: all queried devices, less the one that had a track.
    QCOMPARE(ModalSeam::requests().size(), queried.size() - (result >= 0 ? 1 : 0));
    QCOMPARE(client()->trackPoints().isEmpty(), result < 0);
    QVERIFY(!client()->isGpsTrackBusy());
}

void TestPtzServices::waitingGpsTracksClearBusy()
{
    // While a query is busy (its "no path" box is up) a plain query is refused, the waiting
    // routine clears the flag and runs.
    CClient *c = client();
    drainTrackDevices();
    c->addTrackDevice(QStringLiteral("D1002"));
    int plain = 0;
    int waitingResult = 0;
    QStringList queriedInside;
    bool busyAfter = true;
    // once lets only the first box re-enter; boxes raised by the nested waiting query just answer
    // Ok.
    bool once = false;
    ModalSeam::setAnswerer([&](const ModalRequest &) {
        if (once)
            return int(QMessageBox::Ok);
        once = true;
        // The plain query meets the busy flag and returns -2.
        plain = c->queryGpsTrack();
        c->addTrackDevice(QStringLiteral("D1001"));
        CorsettControl::clearCalls();
        // The waiting routine clears the flag and runs, though the outer query is still inside its
        // box.
        waitingResult = c->queryWaitingGpsTracks();
        queriedInside = queriedTrackDevices();
        busyAfter = c->isGpsTrackBusy();
        return int(QMessageBox::Ok);
    });
    QCOMPARE(c->queryGpsTrack(), -1);
    ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
    QCOMPARE(plain, -2);
    // The waiting routine started again from D1002 (still waiting), then found D1001's track.
    QCOMPARE(queriedInside, (QStringList{"D1002", "D1001"}));
    QCOMPARE(waitingResult, 0);
    // It also leaves the flag clear when it ends, before the outer query returns.
    QVERIFY(!busyAfter);
    QVERIFY(!c->isGpsTrackBusy());
    drainTrackDevices();
}

void TestPtzServices::playbackGpsPoll()
{
    CGlobalRegistry *reg = CGlobalRegistry::instance();
    const QDate today = QDate::currentDate();
    // Today, 08:00 to 08:30, as year, month, day, hour, minute, second.
    const int32_t begin[6] = {today.year(), today.month(), today.day(), 8, 0, 0};
    const int32_t end[6] = {today.year(), today.month(), today.day(), 8, 30, 0};
    void *wnd = reinterpret_cast<void *>(quintptr(0x7101));
    const int handle = client()->connectPlaybackByTime(wnd, "D1001C01", 0, 0, begin, end);
    QVERIFY(handle > 0);
    // The poll walks the playback map, so the SDK handle has to be registered there.
    reg->addPlaybackMap(handle, QStringLiteral("D1001C01"), reg->getPlaybackWndInfo(wnd));
    // A playback window whose handle the SDK does not know, and a download: neither is passed on.
    void *other = reinterpret_cast<void *>(quintptr(0x7102));
    // 9901 is in the playback map but not an SDK handle; 9902 is in the download map.
    reg->addPlaybackMap(9901, QStringLiteral("D1002C01"), reg->getPlaybackWndInfo(other));
    PlaybackTask download;
    reg->addDownloadMap(9902, QStringLiteral("D1003C01"), &download);
    CorsettControl::clearCalls();

    // Returns 1 here, with two playback entries asked and one answering; 0 once the maps are
    // empty.
    QCOMPARE(client()->pollPlaybackGps(), 1);
    const auto calls = CorsettControl::calls(QStringLiteral("P_Client_GetPlaybackGps"));
    QStringList asked;
    for (const auto &c : calls) {
        QCOMPARE(c.args.at(2), QStringLiteral("256"));
        asked << c.args.at(0);
    }
    // Sorted because the order in which the map is walked is not fixed.
    asked.sort();
    QCOMPARE(asked, (QStringList{QString::number(handle), "9901"}));
    // The real handle's call returns data, the unknown one is asked but not required to.
    for (const auto &c : calls)
        if (c.args.at(0) == QString::number(handle))
            QVERIFY(c.result > 0);

    // Once the playback ends nothing is asked.
    reg->removePlaybackMap(handle);
    reg->removePlaybackMap(9901);
    reg->removePlaybackMap(9902);
    // Also closes the SDK handle opened by connectPlaybackByTime.
    P_Client_StopPlayHandle(handle, 0);
    CorsettControl::clearCalls();
    QCOMPARE(client()->pollPlaybackGps(), 0);
    QVERIFY(CorsettControl::calls(QStringLiteral("P_Client_GetPlaybackGps")).isEmpty());
}

void TestPtzServices::fenceIdList_data()
{
    QTest::addColumn<QByteArray>("buffer"); // the whole buffer, zeros included
    QTest::addColumn<QList<int>>("ids");
    QTest::newRow("terminated") << QByteArray("1,2,7\0\0\0", 8) << QList<int>{1, 2, 7};
    // Spaces are trimmed, blank and non-numeric entries skipped, and a repeated id kept once.
    QTest::newRow("spaces, blanks and repeats") << QByteArray(" 4, ,x,4,12\0", 12) << QList<int>{4, 12};
    // A buffer filled to its end with no terminator drops its last id, which may be cut: "345" is
    // not taken.
    QTest::newRow("cut without terminator") << QByteArray("1,2,345") << QList<int>{1, 2};
    // A lone id with no terminator is dropped too, so nothing is loaded.
    QTest::newRow("cut single id") << QByteArray("12345") << QList<int>{};
    // Reading stops at the first zero byte.
    QTest::newRow("text after the terminator ignored") << QByteArray("3\0" "99", 4) << QList<int>{3};
    QTest::newRow("empty") << QByteArray(4, '\0') << QList<int>{};
}

void TestPtzServices::fenceIdList()
{
    QFETCH(QByteArray, buffer);
    QFETCH(QList<int>, ids);
    // The size passed is the whole buffer, zeros included.
    QCOMPARE(CClient::fenceIdsFromList(buffer.constData(), buffer.size()), ids);
}

void TestPtzServices::fencesFromDemoServer()
{
    // loadFences returns how many fences it loaded: 1, 2 and 7 on the demo server.
    QCOMPARE(client()->loadFences(), 3);
    QCOMPARE(fenceIds(), (QList<int>{1, 2, 7}));
    const FenceEntry depot = client()->fence(1);
    // value1 holds the fence id and value2 the record's type, as fenceRecordBounded shows with 900
    // and 3.
    QCOMPARE(depot.value1, 1);
    QCOMPARE(depot.value2, 0);
    QCOMPARE(depot.name, QStringLiteral("Depot yard"));
    QCOMPARE(depot.points, (QStringList{"116.3960,39.9080", "116.3990,39.9080", "116.3990,39.9100", "116.3960,39.9100"}));
    const FenceEntry east = client()->fence(2);
    QCOMPARE(east.value2, 1);
    QCOMPARE(east.name, QString::fromUtf8("城东线路")); // GB18030 in the record
    QCOMPARE(east.points.size(), 3);
    // An id the server does not have gives an empty entry.
    QCOMPARE(client()->fence(3).name, QString());
    QVERIFY(client()->fence(3).points.isEmpty());

    const auto list = CorsettControl::calls(QStringLiteral("P_Client_GetFenceList"));
    QCOMPARE(list.size(), 1);
    // The list is read into a 2048-byte buffer; fenceListCutAtBuffer builds on that size.
    QCOMPARE(list.first().args.mid(1), (QStringList{"2048", "5000"}));
    QStringList asked;
    for (const auto &c : CorsettControl::calls(QStringLiteral("P_Client_GetFenceInfo"))) {
        QCOMPARE(c.args.at(2), QStringLiteral("5000"));
        asked << c.args.at(0);
    }
    // One info call per listed id, in list order.
    QCOMPARE(asked, (QStringList{"1", "2", "7"}));
}

void TestPtzServices::fenceLoadFailures_data()
{
    QTest::addColumn<bool>("loadedBefore");
    QTest::addColumn<int>("listResult"); // 1: not scripted
    QTest::addColumn<int>("firstInfoResult"); // 1: not scripted
    QTest::addColumn<int>("result");
    QTest::addColumn<QList<int>>("ids");
    // A refused list returns its code and leaves an earlier map as it was.
    QTest::newRow("list refused keeps the map") << true << -601 << 1 << -601 << QList<int>{1, 2, 7};
    QTest::newRow("list refused, nothing loaded") << false << -601 << 1 << -601 << QList<int>{};
    // An empty list empties a map loaded before.
    QTest::newRow("empty list empties the map") << true << 0 << 1 << 0 << QList<int>{};
    // A refused record leaves that fence out and the count holds only the loaded ones: 2.
    QTest::newRow("record refused, new") << false << 1 << -116 << 2 << QList<int>{2, 7};
    // A refused record known from before keeps its old entry and still counts, so 3.
    QTest::newRow("record refused, known before") << true << 1 << -601 << 3 << QList<int>{1, 2, 7};
}

void TestPtzServices::fenceLoadFailures()
{
    QFETCH(bool, loadedBefore);
    QFETCH(int, listResult);
    QFETCH(int, firstInfoResult);
    QFETCH(int, result);
    QFETCH(QList<int>, ids);
    // A scripted list call leaves the zeroed buffer: no fences.
    CorsettControl::scriptResult(QStringLiteral("P_Client_GetFenceList"), 0);
    // Starts every row from an empty map.
    QCOMPARE(client()->loadFences(), 0);
    if (loadedBefore)
        QCOMPARE(client()->loadFences(), 3);
    CorsettControl::clearCalls();
    if (listResult != 1)
        CorsettControl::scriptResult(QStringLiteral("P_Client_GetFenceList"), listResult);
    if (firstInfoResult != 1)
        CorsettControl::scriptResult(QStringLiteral("P_Client_GetFenceInfo"), firstInfoResult);
    QCOMPARE(client()->loadFences(), result);
    QCOMPARE(fenceIds(), ids);
    // With the list refused, no record is asked for.
    if (listResult < 0)
        QVERIFY(CorsettControl::calls(QStringLiteral("P_Client_GetFenceInfo")).isEmpty());
    if (ids.contains(1))
        QCOMPARE(client()->fence(1).name, QStringLiteral("Depot yard"));
    else
        QCOMPARE(client()->fence(1).name, QString());
}

void TestPtzServices::fenceRecordBounded_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("nameLength");
    QTest::newRow("plain") << QByteArray("Yard") << 5 << 5 << 4;
    // The point count is bounded to 0..200, so 5000 reads 200 and -3 reads none.
    QTest::newRow("count over 200") << QByteArray("Yard") << 5000 << 200 << 4;
    QTest::newRow("negative count") << QByteArray("Yard") << -3 << 0 << 4;
    // A 128-byte name with no terminator is read as 128 characters and no more.
    QTest::newRow("name fills the field") << QByteArray(128, 'n') << 1 << 1 << 128;
}

void TestPtzServices::fenceRecordBounded()
{
    QFETCH(QByteArray, name);
    QFETCH(int, count);
    QFETCH(int, points);
    QFETCH(int, nameLength);
    P_Client_FenceInfo record = fenceRecord(900, name, count);
    // Points fill their 32 bytes without a terminator.
    std::memset(record.szPoints[0], '7', sizeof record.szPoints[0]);
    CorsettControl::setFence(record);
    FenceEntry entry;
    QCOMPARE(client()->getFenceInfo(900, &entry), 0);
    QCOMPARE(entry.value1, 900);
    QCOMPARE(entry.value2, 3);
    QCOMPARE(entry.name.size(), nameLength);
    QCOMPARE(entry.points.size(), points);
    if (points > 0)
        QCOMPARE(entry.points.first(), QString(32, QLatin1Char('7')));
    if (points > 1)
        QCOMPARE(entry.points.last(), QStringLiteral("%1.5,%1.25").arg(points - 1));
    // Loaded into the map the same way.
    QCOMPARE(client()->loadFences(), 4);
    QCOMPARE(client()->fence(900).points.size(), points);
    CorsettControl::removeFence(900);
}

void TestPtzServices::fenceListCutAtBuffer()
{
    // 400 more fences make a list longer than the 2048-byte buffer.
    for (int id = 10000; id < 10400; ++id)
        CorsettControl::setFence(fenceRecord(id, "f", 1));
    const int loaded = client()->loadFences();
    const auto list = CorsettControl::calls(QStringLiteral("P_Client_GetFenceList"));
    QVERIFY(list.last().result > 2048);
    // Every whole id that fits is loaded, the cut one is not asked for.
    const int whole = (2048 - 5) / 6; // "1,2,7", then ",10000" and so on
    QCOMPARE(loaded, 3 + whole);
    for (const auto &c : CorsettControl::calls(QStringLiteral("P_Client_GetFenceInfo")))
        QCOMPARE(c.result, 0);
    // The last whole id, 10339, is loaded; 10340 is not.
    QCOMPARE(client()->fence(10000 + whole - 1).value1, 10000 + whole - 1);
    QCOMPARE(client()->fence(10000 + whole).value1, 0);
    for (int id = 10000; id < 10400; ++id)
        CorsettControl::removeFence(id);
    // Back to the demo's three once the extra fences are removed.
    QCOMPARE(client()->loadFences(), 3);
}

void TestPtzServices::fenceWrappers()
{
    QTextCodec *gb = QTextCodec::codecForName("GB18030");
    P_Client_FenceInfo original;
    // Keeps fence 7's record to restore it at the end.
    QVERIFY(CorsettControl::fence(7, &original));

    QString text;
    // Positive on success; the document starts with the fence's id, type and its GB18030 name
    // decoded.
    QVERIFY(client()->getFenceDocument(2, &text) > 0);
    QVERIFY(text.startsWith(QStringLiteral("<Fence id=\"2\" type=\"1\" name=\"") + QString::fromUtf8("城东线路")));
    QCOMPARE(text.count(QStringLiteral("<Point>")), 3);
    QCOMPARE(CorsettControl::calls(QStringLiteral("P_Client_GetFence")).last().args.at(3), QStringLiteral("5000"));
    // Id 3 is unknown, so the result is negative.
    QVERIFY(client()->getFenceDocument(3, &text) < 0);

    // A change is sent as a record and kept in the map as sent; a long name is cut at a whole
    // character inside the 128-byte field.
    FenceEntry changed;
    changed.value1 = 7;
    changed.value2 = 2;
    // 100 characters at two bytes each are 200 bytes: cut to 63 characters, 126 bytes, leaving
    // room for the terminator inside 128.
    changed.name = QString(100, QChar(0x6821)); // two bytes each in GB18030
    changed.points = QStringList{"116.1,39.1", "116.2,39.2"};
    QCOMPARE(client()->modifyFence(changed), 0);
    auto calls = CorsettControl::calls(QStringLiteral("P_Client_ModifyFence"));
    // Sent as id, value2, point count and 10000.
    QCOMPARE(calls.last().args, (QStringList{"7", "2", "2", "10000"}));
    P_Client_FenceInfo stored;
    QVERIFY(CorsettControl::fence(7, &stored));
    // QByteArray(stored.szName) reads up to the terminator, so this is exactly the 126 bytes kept.
    QCOMPARE(QByteArray(stored.szName), gb->fromUnicode(QString(63, QChar(0x6821))));
    QCOMPARE(QByteArray(stored.szPoints[1]), QByteArray("116.2,39.2"));
    QCOMPARE(client()->fence(7).name, QString(63, QChar(0x6821)));
    QCOMPARE(client()->fence(7).points, changed.points);

    // More points than the record holds, or a point longer than its field: refused, nothing sent.
    CorsettControl::clearCalls();
    FenceEntry tooMany = changed;
    // 2 + 199 = 201 points, one more than the record's 200.
    for (int i = 0; i < 199; ++i)
        tooMany.points << QStringLiteral("1,1");
    QCOMPARE(client()->modifyFence(tooMany), P_CLIENT_ERR_BAD_ARGUMENT);
    FenceEntry longPoint = changed;
    // 32 characters fill the 32-byte field with no room for a terminator.
    longPoint.points = QStringList{QString(32, QLatin1Char('9'))};
    QCOMPARE(client()->modifyFence(longPoint), P_CLIENT_ERR_BAD_ARGUMENT);
    QVERIFY(CorsettControl::calls(QStringLiteral("P_Client_ModifyFence")).isEmpty());
    // Neither refusal changes the map.
    QCOMPARE(client()->fence(7).points.size(), 2);
    // An unknown fence is refused by the server and does not enter the map.
    FenceEntry unknown = changed;
    unknown.value1 = 99;
    QCOMPARE(client()->modifyFence(unknown), P_CLIENT_ERR_NOT_FOUND);
    QCOMPARE(client()->fence(99).value1, 0);

    // The device's fences go out as one comma-joined id list.
    QCOMPARE(client()->setDeviceFences(QStringLiteral("D1001"), {1, 7}), 0);
    QCOMPARE(CorsettControl::calls(QStringLiteral("P_Client_SetFenceInfo")).last().args,
             (QStringList{"D1001", "1,7", "10000"}));
    QCOMPARE(CorsettControl::fencesOfDevice(QStringLiteral("D1001")), (QList<int>{1, 7}));
    // An unknown device is refused with P_CLIENT_ERR_NOT_FOUND.
    QCOMPARE(client()->setDeviceFences(QStringLiteral("NOPE"), {1}), P_CLIENT_ERR_NOT_FOUND);

    // Restores the original fence 7 so the reload gives the demo's three again.
    CorsettControl::setFence(original);
    QCOMPARE(client()->loadFences(), 3);
}

QTEST_MAIN(TestPtzServices)
#include "tst_ptzservices.moc"
