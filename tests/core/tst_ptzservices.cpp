// PTZ commands and rights, preset colours from the SDK's preset buffer, cruises, picture
// adjustment, electronic zoom and the GPS services, checked against the stand-in's call log.
#include <QtTest>

#include "cclient.h"
#include "cdevicemanager.h"
#include "cglobalregistry.h"
#include "cnode.h"
#include "corsett_control.h"
#include "cplaywndinfo.h"
#include "helper_loggedclient.h"
#include "modalseam.h"

namespace {
CClient *client() { return CClient::instance(); }

QColor presetColor(int number)
{
    return client()->presetModel()->item(number - 1)->foreground().color();
}
} // namespace

class TestPtzServices : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_fixture.setUp()); }
    void cleanupTestCase() { m_fixture.tearDown(); }
    void init()
    {
        CorsettControl::clearCalls();
        ModalSeam::clearRequests();
        LoggedClientFixture::closeLiveWindows();
    }

    void ptzCodeTable_data();
    void ptzCodeTable();
    void ptzRightRefused_data();
    void ptzRightRefused();
    void singleChannelDeviceUsesChannelZero();
    void presetsFromBuffer_data();
    void presetsFromBuffer();
    void presetsOnlyForOpenChannel();
    void cruiseList();
    void videoColor();
    void zoomMapping_data();
    void zoomMapping();
    void zoomInsideZoom();
    void gpsSubscribe();
    void gpsTrack();
    void gpsTrackEmpty();

private:
    LoggedClientFixture m_fixture;
};

void TestPtzServices::ptzCodeTable_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("param");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<int>("p1");
    QTest::addColumn<int>("stop");
    // Directions take the registry speed (7 here).
    QTest::newRow("up pressed") << 0 << 1 << true << 7 << 0;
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
    QTest::newRow("auto pan on") << 22 << 1 << true << 1 << 0;
    QTest::newRow("auto pan off") << 22 << 0 << true << 0 << 0;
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
    CGlobalRegistry::instance()->m_ptzSpeed = 7;
    client()->ptzControl(QStringLiteral("D1001C02"), command, param);
    const auto calls = CorsettControl::calls(QStringLiteral("P_Client_PtzControl"));
    QVERIFY(ModalSeam::requests().isEmpty());
    if (!sent) {
        QVERIFY(calls.isEmpty());
        return;
    }
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.first().args,
             (QStringList{"D1001C02", QString::number(command), QString::number(p1), "0", "0", QString::number(stop)}));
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
    QVERIFY(CorsettControl::calls(QStringLiteral("P_Client_PtzControl")).isEmpty());
    const auto boxes = ModalSeam::requests();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().title, QStringLiteral("System.Prompt"));
    QCOMPARE(boxes.first().text, QStringLiteral("Tip.No PtzControl right"));
    QCOMPARE(boxes.first().icon, QMessageBox::Information);

    // With the right, the raw command passes its parameters as they are and never stops.
    ModalSeam::clearRequests();
    if (raw) {
        client()->ptzCommand(QStringLiteral("D1003C02"), 15, 3, 4, 5);
        const auto calls = CorsettControl::calls(QStringLiteral("P_Client_PtzControl"));
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first().args, (QStringList{"D1003C02", "15", "3", "4", "5", "0"}));
        QVERIFY(ModalSeam::requests().isEmpty());
    }
}

void TestPtzServices::singleChannelDeviceUsesChannelZero()
{
    client()->ptzControl(QStringLiteral("D1004"), 14, 3);
    const auto calls = CorsettControl::calls(QStringLiteral("P_Client_PtzControl"));
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.first().args.first(), QStringLiteral("D1004C01"));
    // An empty id sends nothing and asks nothing.
    CorsettControl::clearCalls();
    client()->ptzControl(QString(), 0, 1);
    QVERIFY(CorsettControl::calls().isEmpty());
}

void TestPtzServices::presetsFromBuffer_data()
{
    QTest::addColumn<QList<int>>("presets");
    QTest::addColumn<bool>("fail");
    QTest::newRow("1 5 254") << QList<int>{1, 5, 254} << false;
    QTest::newRow("none") << QList<int>{} << false;
    QTest::newRow("failed call") << QList<int>{1, 5} << true;
}

void TestPtzServices::presetsFromBuffer()
{
    QFETCH(QList<int>, presets);
    QFETCH(bool, fail);
    const QString cam = QStringLiteral("D2001C02");
    LoggedClientFixture::openLiveWindow(0x5001, cam, 41);
    // Give the camera exactly these presets through the SDK's own set and delete commands.
    for (int n = 1; n <= 254; ++n)
        P_Client_PtzControl("D2001C02", presets.contains(n) ? 15 : 16, n, 0, 0, 0);
    if (fail)
        CorsettControl::scriptResult(QStringLiteral("P_Client_GetPresetList"), -1);
    client()->GetPrePonitData(cam);
    QCOMPARE(CorsettControl::calls(QStringLiteral("P_Client_GetPresetList")).size(), 1);
    for (int n = 1; n <= 254; ++n) {
        const bool red = !fail && presets.contains(n);
        QCOMPARE(presetColor(n), red ? QColor(Qt::red) : QColor(Qt::black));
    }
}

void TestPtzServices::presetsOnlyForOpenChannel()
{
    LoggedClientFixture::openLiveWindow(0x5001, QStringLiteral("D1001C01"), 42);
    client()->GetPrePonitData(QStringLiteral("D1001C01"));
    QCOMPARE(presetColor(10), QColor(Qt::red));
    LoggedClientFixture::closeLiveWindows();
    CorsettControl::clearCalls();
    client()->GetPrePonitData(QStringLiteral("D1001C01"));
    client()->getCruiseList(QStringLiteral("D1001C01"));
    QVERIFY(CorsettControl::calls().isEmpty());
    QCOMPARE(presetColor(10), QColor(Qt::red)); // left as it was
}

void TestPtzServices::cruiseList()
{
    LoggedClientFixture::openLiveWindow(0x5002, QStringLiteral("D1001C01"), 43);
    client()->getCruiseList(QStringLiteral("D1001C01"));
    const auto calls = CorsettControl::calls(QStringLiteral("P_Client_GetCruiseList"));
    QCOMPARE(calls.size(), 2);
    QCOMPARE(calls.at(0).args.at(1), QStringLiteral("0x0")); // size query
    QVERIFY(calls.at(0).result > 0);
    QCOMPARE(calls.at(1).args.at(2).toInt(), calls.at(0).result);
    QStandardItemModel *m = client()->cruiseModel();
    QCOMPARE(m->rowCount(), 1);
    QCOMPARE(m->item(0)->text(), QStringLiteral("1"));
    QCOMPARE(m->item(0)->data(Qt::UserRole + 2).toInt(), 0);

    // A camera without cruises leaves the model as it was.
    LoggedClientFixture::openLiveWindow(0x5003, QStringLiteral("D1001C02"), 44);
    client()->getCruiseList(QStringLiteral("D1001C02"));
    QCOMPARE(m->rowCount(), 1);

    // Ids come out ascending, text id + 1.
    XMLCruiseConfig doc;
    QCOMPARE(doc.parse("<CruiseConfig><Cruise id=\"4\"/><Cruise id=\"1\"/><Cruise id=\"2\"/></CruiseConfig>"), 0);
    QList<int> ids;
    for (const CruiseEntry *c = doc.FirstCruise(); c; c = doc.NextCruise())
        ids << c->Id();
    QCOMPARE(ids, (QList<int>{1, 2, 4}));
    QCOMPARE(doc.parse("<CruiseConfig><Cruise"), -101);
    QVERIFY(!doc.FirstCruise());
}

void TestPtzServices::videoColor()
{
    void *wnd = LoggedClientFixture::openLiveWindow(0x5004, QStringLiteral("D1002C02"), 45);
    ChannelVideoAdjust *adjust = CDeviceManager::getChannel(QStringLiteral("D1002C02"))->videoAdjust();
    *adjust = ChannelVideoAdjust();

    CorsettControl::scriptResult(QStringLiteral("P_Client_SetVideoColor"), -3);
    QVERIFY(!client()->setVideoColor(wnd, 10, 20, 30, 40));
    QVERIFY(!adjust->changed);
    QCOMPARE(adjust->brightness, 64);

    CorsettControl::scriptResult(QStringLiteral("P_Client_SetVideoColor"), 0);
    QVERIFY(client()->setVideoColor(wnd, 10, 20, 30, 40));
    QVERIFY(adjust->changed);
    QCOMPARE((QList<int>{adjust->brightness, adjust->contrast, adjust->saturation, adjust->hue}),
             (QList<int>{10, 20, 30, 40}));

    // A window without a live handle is not asked for.
    CorsettControl::clearCalls();
    LoggedClientFixture::closeLiveWindows();
    QVERIFY(!client()->setVideoColor(wnd, 1, 2, 3, 4));
    QVERIFY(CorsettControl::calls(QStringLiteral("P_Client_SetVideoColor")).isEmpty());
}

void TestPtzServices::zoomMapping_data()
{
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<QRect>("expected"); // as left, top, right, bottom
    auto rc = [](int l, int t, int r, int b) { QRect q; q.setCoords(l, t, r, b); return q; };
    QTest::newRow("drag up-left") << QPoint(300, 200) << QPoint(100, 50) << 400 << 300 << rc(2048, 1365, 6144, 5461);
    QTest::newRow("drag down-right") << QPoint(100, 50) << QPoint(300, 200) << 400 << 300 << rc(2048, 1365, 6144, 5461);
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
    CGlobalRegistry::instance()->getPlayWndInfo(wnd)->m_bLocalRange = true;
    CorsettControl::scriptResult(QStringLiteral("P_Client_SetZoomRect"), 0);
    client()->setLocalRange(wnd, from, to, w, h);
    const auto calls = CorsettControl::calls(QStringLiteral("P_Client_SetZoomRect"));
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.first().args.mid(1),
             (QStringList{QString::number(expected.left()), QString::number(expected.top()),
                          QString::number(expected.right()), QString::number(expected.bottom()),
                          QString::number(w), QString::number(h), "1"}));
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
    expected.setCoords(2048, 1365, 2048 + 4097 * 200 / 400, 1365 + 4097 * 150 / 300);
    QCOMPARE(info->m_rcLocalRange, expected);

    // A refused zoom keeps the stored rectangle; an idle window asks nothing.
    CorsettControl::scriptResult(QStringLiteral("P_Client_SetZoomRect"), -1);
    client()->setLocalRange(wnd, QPoint(10, 10), QPoint(50, 50), 400, 300);
    QCOMPARE(info->m_rcLocalRange, expected);
    LoggedClientFixture::closeLiveWindows();
    CorsettControl::clearCalls();
    client()->setLocalRange(wnd, QPoint(10, 10), QPoint(50, 50), 400, 300);
    QVERIFY(CorsettControl::calls(QStringLiteral("P_Client_SetZoomRect")).isEmpty());
}

void TestPtzServices::gpsSubscribe()
{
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
    QCOMPARE(calls.size(), 2);
    for (const auto &c : calls) {
        QCOMPARE(c.args.at(0), QStringLiteral("11"));
        QCOMPARE(c.args.at(1), QStringLiteral("D1001"));
        QCOMPARE(c.args.at(2), QStringLiteral("0"));
        QCOMPARE(c.args.at(4), QStringLiteral("64"));
    }
    QCOMPARE(client()->trackPoints().size(), 4);
    QCOMPARE(client()->trackPoints().first(), qMakePair(116.3975, 39.9087));
    QVERIFY(ModalSeam::requests().isEmpty());
    // The busy flag ends with the query, so the next one runs too.
    QVERIFY(!client()->isGpsTrackBusy());
    QCOMPARE(client()->queryGpsTrack(), 0);
}

void TestPtzServices::gpsTrackEmpty()
{
    // Busy while the "no path" box is up: a second query returns -2 without asking the SDK.
    CClient *c = client();
    int nested = 0;
    int nestedCalls = -1;
    ModalSeam::setAnswerer([&](const ModalRequest &) {
        CorsettControl::clearCalls();
        nested = c->queryGpsTrack();
        nestedCalls = CorsettControl::calls(QStringLiteral("P_Client_GetDeviceConfig")).size();
        return int(QMessageBox::Ok);
    });
    CorsettControl::scriptResult(QStringLiteral("P_Client_GetDeviceConfig"), -5);
    const int result = c->queryGpsTrack();
    ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
    QCOMPARE(result, -1);
    QCOMPARE(nested, -2);
    QCOMPARE(nestedCalls, 0);
    QVERIFY(!c->isGpsTrackBusy());
    QVERIFY(c->trackPoints().isEmpty());
    const auto boxes = ModalSeam::requests();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().text, QStringLiteral("Tip.No Path Record!"));
    QCOMPARE(boxes.first().icon, QMessageBox::Warning);
}

QTEST_MAIN(TestPtzServices)
#include "tst_ptzservices.moc"
