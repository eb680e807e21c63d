// The picture map dialog against the SDK stand-in and the registered alarm manager: the tree
// built from the server's document, a document that does not parse, tree clicks, alarms that
// switch maps and blink markers, the alarm pop-ups chosen for alarm starts, the camera pop-up
// of a double-clicked marker and the two pop-up settings.
#include "calarmmanager.h"
#include "cclient.h"
#include "cclientprivate.h"
#include "cglobalregistry.h"
#include "cdevicemanager.h"
#include "cdisplay.h"
#include "cemapdisplay.h"
#include "cemapdlg.h"
#include "cemapview.h"
#include "cinisettings.h"
#include "cinitlanguage.h"
#include "clock.h"
#include "fancymessagebox.h"
#include "cmaplabelitem.h"
#include "cmapscene.h"
#include "cmyfilterproxymodel.h"
#include "cmyfiltertreeview.h"
#include "corsett_control.h"
#include "ctitlebar.h"
#include "helper_livefixture.h"
#include "helper_mapfixture.h"
#include "modalseam.h"

#include <tinyxml.h>

#include <QCheckBox>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTextCodec>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>
#include <algorithm>

namespace {

// A device whose ids have the length of the server's ids: two cameras, an alarm input with a
// camera of its number and one without (alarm inputs are numbered from 0: "num" 2 is "A1").
const char kYardDevice[] =
    "<Device id=\"DV000000000001\" type=\"1\" model=\"MDVR-4\" manufacturer=\"1\" ip=\"10.20.9.1\" "
    "title=\"Yard\" desc=\"yard\" channel=\"2\" alertout=\"0\" alert=\"2\" port=\"9001\" coding=\"00010109\" "
    "typeid=\"1\" rights=\"9001:1,2$9002:1,2$9003:1,2$9007:1\">\n"
    "  <Channel num=\"1\" type=\"0\" id=\"CH00000000000011\" camera=\"CH00000000000011\" title=\"Gate\"/>\n"
    "  <Channel num=\"2\" type=\"0\" id=\"CH00000000000012\" camera=\"CH00000000000012\" title=\"Fence\"/>\n"
    "  <Alarm num=\"2\" title=\"Fence sensor\" alertgrade=\"1\" alerttype=\"2\"/>\n"
    "  <Alarm num=\"7\" title=\"Loose wire\" alertgrade=\"1\" alerttype=\"2\"/>\n"
    "</Device>\n      ";

const QString kFenceInput = QStringLiteral("DV000000000001A1");
const QString kFenceCamera = QStringLiteral("CH00000000000012");
const QString kLooseInput = QStringLiteral("DV000000000001A6");

// The test document: a "Maps" that starts with another tag, a camera the organisation does not
// know, a nested map without picture, a tag of no kind, and a top-level entry of another tag.
QByteArray documentText(quint16 port)
{
    QByteArray text =
        "<?xml version=\"1.0\" encoding=\"GB18030\"?>\n"
        "<EMap>\n"
        " <Images imgRoot=\"http://127.0.0.1:PORT/maps/\">\n"
        "  <IMG id=\"M1\" name=\"HQNAME\" image=\"headquarters.png\"/>\n"
        "  <IMG id=\"M2\" name=\"Depot\" image=\"depot.png\"/>\n"
        "  <IMG id=\"M3\" name=\"Gate\" image=\"gate.png\"/>\n"
        "  <IMG id=\"M4\" name=\"Annex\" image=\"depot.png\"/>\n"
        " </Images>\n"
        " <Maps>\n"
        "  <Note id=\"N1\"/>\n"
        "  <Map id=\"M1\">\n"
        "   <Camera id=\"D1001C01\" pos=\"120:80\"/>\n"
        "   <Camera id=\"NOSUCHCAMERA\" pos=\"1:1\"/>\n"
        "   <AlarmDev id=\"DV000000000001A1\" pos=\"500\"/>\n"
        "   <Device id=\"D2001\"/>\n"
        "   <Camera pos=\"7:7\"/>\n"
        "   <Map id=\"M3\" linkPos=\"700:520\">\n"
        "    <Camera id=\"D1004C01\" pos=\"200:150\"/>\n"
        "   </Map>\n"
        "   <Map id=\"M9\" pos=\"3:4\"/>\n"
        "   <Label id=\"L1\" pos=\"5:x\"/>\n"
        "  </Map>\n"
        "  <Map id=\"M2\">\n"
        "   <Camera id=\"CH00000000000011\" pos=\"100:100\"/>\n"
        "   <Camera id=\"D1002C02\" pos=\"300:200\"/>\n"
        "   <Camera id=\"D1001C02\" pos=\"20:20\"/>\n"
        "   <Camera id=\"D1001C03\" pos=\"40:20\"/>\n"
        "   <Camera id=\"D1001C04\" pos=\"60:20\"/>\n"
        "   <Camera id=\"D1001C05\" pos=\"80:20\"/>\n"
        "   <Camera id=\"D1001C06\" pos=\"100:20\"/>\n"
        "   <Camera id=\"D1001C07\" pos=\"120:20\"/>\n"
        "   <AlarmDev id=\"DV000000000001A6\" pos=\"140:20\"/>\n"
        "  </Map>\n"
        "  <Extra id=\"M4\"/>\n"
        "  <Map id=\"M8\"/>\n"
        " </Maps>\n"
        "</EMap>\n";
    text.replace("PORT", QByteArray::number(port));
    text.replace("HQNAME", QTextCodec::codecForName("GB18030")->fromUnicode(QStringLiteral("总部大楼")));
    return text;
}

// The tree item at a path of rows ("0/5/0").
QModelIndex at(QStandardItemModel *model, const QString &path)
{
    QModelIndex index;
    for (const QString &row : path.split(QLatin1Char('/')))
        index = model->index(row.toInt(), 0, index);
    return index;
}

CMapLabelItem *marker(CEMapView *view, const QString &map, const QString &id)
{
    CMapScene *scene = view->scenes().value(map);
    return scene ? qobject_cast<CMapLabelItem *>(scene->items().value(id)) : nullptr;
}

QString shownMap(CEMapView *view)
{
    return view->currentScene() ? view->currentScene()->mapId() : QString();
}

// Motion alarms of the device's channel are shown (the facade's alarm documents), so that the
// SDK's alarm reaches the alarm manager's map signal.
void armMotion(const QString &device, int channel)
{
    CClient *client = CClient::instance();
    if (AlarmNoticeItem *notice = client->appliedAlarmGlobal()->notices()->Find(3))
        notice->SetView(1);
    DeviceAlarmEnable *record = client->appliedAlarmEnable()->AddDevice(device.toLocal8Bit().constData());
    record->GetChannel(uint8_t(channel))->SetMotion(1);
    record->GetChannel(uint8_t(channel))->SetMotionTime(0);
    // Armed all day (period 0), whenever the test runs.
    if (AlarmPeriodItem *range = client->appliedAlarmGlobal()->period(0)) {
        range->beginHour = 0;
        range->beginMinute = 0;
        range->endHour = 23;
        range->endMinute = 59;
    }
}

// The maps whose scene counts alarms still on.
QStringList scenesCountingAlarms(CEMapView *view)
{
    QStringList out;
    const QMap<QString, CMapScene *> scenes = view->scenes();
    for (auto it = scenes.cbegin(); it != scenes.cend(); ++it)
        if (it.value()->m_alarmCount != 0)
            out << it.key();
    return out;
}

// "map/marker" of every marker that blinks, by map and marker id.
QStringList blinkingMarkers(CEMapView *view)
{
    QStringList out;
    for (CMapScene *scene : view->scenes()) {
        const QMap<QString, QGraphicsWidget *> items = scene->items();
        for (auto it = items.cbegin(); it != items.cend(); ++it) {
            auto *marker = qobject_cast<CMapLabelItem *>(it.value());
            if (marker && marker->blinkTimerId() != 0)
                out << scene->mapId() + QLatin1Char('/') + it.key();
        }
    }
    return out;
}

// Channels of the alarm pop-ups in index order ("-" for an idle one).
QStringList popupChannels(const CEMapDlg &dlg)
{
    QStringList out;
    for (CDisplay *p : dlg.alarmPopups())
        out << (p->isIdle() ? QStringLiteral("-") : p->channelId());
    return out;
}

// The operator clicks the tree's row at path (the map, or a row of it) with the mouse.
bool clickTreeRow(CEMapDlg &dlg, const QString &path)
{
    CMyFilterTreeView *tree = dlg.tree();
    const QModelIndex shown = tree->filterProxy()->mapFromSource(at(dlg.treeModel(), path));
    if (!shown.isValid())
        return false;
    for (QModelIndex p = shown.parent(); p.isValid(); p = p.parent())
        static_cast<QTreeView *>(tree)->expand(p);
    tree->scrollTo(shown);
    const QRect row = tree->visualRect(shown);
    if (!tree->viewport()->rect().contains(row.center()))
        return false;
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, row.center());
    return true;
}

// The operator double-clicks the marker with the mouse where the view shows it.
bool doubleClickMarker(CEMapView *view, CMapLabelItem *marker)
{
    if (!marker || marker->scene() != view->scene())
        return false;
    // The marker keeps its size at every zoom: its box is in view pixels from its position.
    const QPoint at = view->mapFromScene(marker->pos()) + marker->boundingRect().center().toPoint();
    if (!view->viewport()->rect().contains(at))
        return false;
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    return true;
}

} // namespace

class TestEMapDialog : public QObject
{
    Q_OBJECT
    LiveFixture m_live;
    LoopbackHttpServer m_pictures;
    QByteArray m_document;
    CAlarmManager *m_alarms = nullptr;

    QString configFile() const { return CInitLanguage::instance()->appPath() + QStringLiteral("/Config.ini"); }

    // A dialog that has received the document and, when asked, is shown with preview on.
    std::unique_ptr<CEMapDlg> makeDialog(bool preview = false, int count = 5)
    {
        auto dlg = std::make_unique<CEMapDlg>();
        if (!QTest::qWaitFor([&] { return dlg->treeModel()->rowCount() == 3; }))
            return nullptr;
        dlg->showWndCheck()->setChecked(preview);
        dlg->wndCountSpin()->setValue(count);
        if (preview)
            dlg->show();
        return dlg;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_pictures.start([](const QByteArray &path, const QByteArray &) { return demoMapAnswer(path); }));
        const QString demo = m_live.copyDemoData();
        QVERIFY(!demo.isEmpty());
        QVERIFY(replaceInFile(demo + QStringLiteral("/organization.xml"), "<Device id=\"D2001\"",
                              QByteArray(kYardDevice) + "<Device id=\"D2001\""));
        m_document = documentText(m_pictures.port());
        QFile emap(demo + QStringLiteral("/documents/emap.xml"));
        QVERIFY(emap.open(QIODevice::WriteOnly | QIODevice::Truncate));
        emap.write(m_document);
        emap.close();
        // The facade's alarm manager: alarms the SDK pushes reach the dialog as the program's do.
        CClientPrivate::setAlarmManagerMaker(CAlarmManager::make);
        QVERIFY(m_live.setUp(demo));
        CClient::instance()->updateDeviceInfo();
        m_alarms = qobject_cast<CAlarmManager *>(CGlobalRegistry::findObject(QStringLiteral("AlarmManager")));
        QVERIFY(m_alarms);
    }
    void cleanupTestCase()
    {
        m_live.tearDown();
        CClientPrivate::setAlarmManagerMaker(nullptr);
        m_pictures.stop();
    }
    void init()
    {
        QFile::remove(configFile());
        CorsettControl::clearCalls();
    }

    void treeRows_data();
    void treeRows();
    void treeTopLevel();
    void documentReplaced();
    void refusedDocumentRequest();
    void treeClicks_data();
    void treeClicks();
    void treeClickBeforeTheMapsPicture();
    void alarmsSwitchAndBlink();
    void alarmsOnOutliveTheDocument_data();
    void alarmsOnOutliveTheDocument();
    void alarmsBeforeTheView_data();
    void alarmsBeforeTheView();
    void previewBringsTheClosedMapUp();
    void closedAnyWayStillTakesAlarms_data();
    void closedAnyWayStillTakesAlarms();
    void secondAlarmBlinksOnItsOwnMap();
    void alarmEndStopsTheMarkerItsStartLit();
    void alarmTypesOfOneCameraEndApart_data();
    void alarmTypesOfOneCameraEndApart();
    void singleChannelDeviceAlarm();
    void singleChannelAlarmEndsWhereItStarted_data();
    void singleChannelAlarmEndsWhereItStarted();
    void droppedAlarmsLeaveTheMapAlone_data();
    void droppedAlarmsLeaveTheMapAlone();
    void popupChoice_data();
    void popupChoice();
    void loweredCountStaysBounded();
    void countRaisedInThisRun_data();
    void countRaisedInThisRun();
    void previewTurnedOff();
    void previewTurnedOffWithARefusedStop();
    void alarmWhoseCameraMayNotBeWatched();
    void documentAgainWhileAPictureBoxStands();
    void markerDoubleClick_data();
    void markerDoubleClick();
    void markerDoubleClickedByMouse_data();
    void markerDoubleClickedByMouse();
    void mapsComeAgainWhileADoubleClicksBoxStands();
    void settings_data();
    void settings();
    void settingsWrittenWhenChanged();
    void settingsLeftAloneStayAsWritten_data();
    void settingsLeftAloneStayAsWritten();
};

void TestEMapDialog::treeRows_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("mapId");
    QTest::addColumn<QVariant>("x");
    QTest::addColumn<QVariant>("y");
    QTest::addColumn<int>("children");
    const QVariant none;
    QTest::newRow("map name decoded") << "0" << "总部大楼" << "Map" << "M1" << none << none << 6;
    QTest::newRow("camera 120:80") << "0/0" << "Bus 101:Front" << "Camera" << "" << QVariant(120u) << QVariant(80u) << 0;
    QTest::newRow("alarm input, pos without colon") << "0/1" << "Yard:Fence sensor" << "AlarmDev" << ""
                                                    << QVariant(500u) << QVariant(500u) << 0;
    QTest::newRow("device without pos") << "0/2" << "出租车 201" << "Device" << "" << QVariant(0u) << QVariant(0u) << 0;
    QTest::newRow("nested map") << "0/3" << "Gate" << "Map" << "M3" << QVariant(0u) << QVariant(0u) << 1;
    QTest::newRow("camera of nested map") << "0/3/0" << "Depot gate camera:Gate" << "Camera" << ""
                                          << QVariant(200u) << QVariant(150u) << 0;
    QTest::newRow("nested map without picture") << "0/4" << "" << "Map" << "" << QVariant(3u) << QVariant(4u) << 0;
    QTest::newRow("other tag, y not a number") << "0/5" << "" << "Label" << "" << QVariant(5u) << QVariant(0u) << 0;
    QTest::newRow("second map") << "1" << "Depot" << "Map" << "M2" << none << none << 9;
    QTest::newRow("long camera id") << "1/0" << "Yard:Gate" << "Camera" << "" << QVariant(100u) << QVariant(100u) << 0;
}

void TestEMapDialog::treeRows()
{
    QFETCH(QString, path);
    QFETCH(QString, text);
    QFETCH(QString, kind);
    QFETCH(QString, mapId);
    QFETCH(QVariant, x);
    QFETCH(QVariant, y);
    QFETCH(int, children);
    auto dlg = makeDialog();
    QVERIFY(dlg);
    const QModelIndex index = at(dlg->treeModel(), path);
    QVERIFY(index.isValid());
    QCOMPARE(index.data().toString(), text);
    QCOMPARE(index.data(CEMapDlg::KindRole).toString(), kind);
    QCOMPARE(index.data(CEMapDlg::MapIdRole).toString(), mapId);
    QCOMPARE(index.data(CEMapDlg::XRole), x);
    QCOMPARE(index.data(CEMapDlg::YRole), y);
    QCOMPARE(dlg->treeModel()->rowCount(index), children);
    // Entries with a text have an icon; the others have none.
    QCOMPARE(index.data(Qt::DecorationRole).isNull(), text.isEmpty());
}

void TestEMapDialog::treeTopLevel()
{
    // The document reaches the dialog by the round trip its construction starts.
    auto dlg = makeDialog();
    QVERIFY(dlg);
    QCOMPARE(CorsettControl::calls(QStringLiteral("P_Client_UpdateEmapInfo")).size(), 1);
    QStringList rows;
    for (int r = 0; r < dlg->treeModel()->rowCount(); ++r)
        rows << at(dlg->treeModel(), QString::number(r)).data(CEMapDlg::MapIdRole).toString();
    // The top level starts at the first "Map" and takes the entry of another tag after it;
    // a map without picture entry is left out.
    QCOMPARE(rows, (QStringList{"M1", "M2", "M4"}));
    QCOMPARE(at(dlg->treeModel(), "2").data(CEMapDlg::KindRole).toString(), QStringLiteral("Map"));
    QVERIFY(dlg->mapView());
    QCOMPARE(dlg->mapView()->parentWidget(), dlg->findChild<QWidget *>(QStringLiteral("m_mapWidget")));
    QCOMPARE(dlg->titleBar()->height(), 25);
    QVERIFY(!dlg->isVisible());
}

void TestEMapDialog::documentReplaced()
{
    auto dlg = makeDialog();
    QVERIFY(dlg);
    CEMapView *view = dlg->mapView();
    view->showMap(QStringLiteral("M2"));
    view->centerAt(100, 100);
    view->translateto(QPoint(150, 90));

    // A text that does not parse is told; the view keeps its maps and their elements, and the
    // tree keeps the rows that move through them.
    FancyMessageBox::instance()->setText(QString());
    QByteArray broken("<EMap><Maps>");
    dlg->onUpdateMap(broken.data());
    QCOMPARE(dlg->treeModel()->rowCount(), 3);
    QCOMPARE(dlg->treeModel()->rowCount(at(dlg->treeModel(), "1")), 9);
    dlg->onTreeItemClicked(dlg->tree()->filterProxy()->mapFromSource(at(dlg->treeModel(), "0")));
    QCOMPARE(shownMap(view), QStringLiteral("M1"));
    const QString told = FancyMessageBox::instance()->text();
    const QString expected = CInitLanguage::instance()->translate(QStringLiteral("Tip.Map document cannot be read!"));
    QVERIFY2(!expected.isEmpty() && told.startsWith(expected) && told.size() > expected.size(), qPrintable(told));
    QCOMPARE(view->scenes().keys(), (QStringList{"M1", "M2", "M3", "M4"}));
    QVERIFY(marker(view, "M2", "CH00000000000011"));
    QCOMPARE(MapDoc::id(view->scenes().value("M2")->mapElement()), QStringLiteral("M2"));
    QCOMPARE(view->on_emapAlarm(QStringLiteral("D1001C01"), 3, 1), 0);
    QVERIFY(marker(view, "M1", "D1001C01")->blinkTimerId() != 0);

    // The next document replaces the view's maps; the map in sight stays at its place.
    QByteArray next = m_document;
    next.replace("<Camera id=\"D1002C02\" pos=\"300:200\"/>", "");
    dlg->onUpdateMap(next.data());
    QCOMPARE(dlg->treeModel()->rowCount(), 3);
    QCOMPARE(dlg->treeModel()->rowCount(at(dlg->treeModel(), "1")), 8);
    QCOMPARE(view, dlg->mapView());
    QCOMPARE(shownMap(view), QStringLiteral("M1"));
    QVERIFY(!marker(view, "M2", "D1002C02"));
    QVERIFY(marker(view, "M2", "CH00000000000011"));
}

// The server refuses to send the document: the empty tree is told as a refusal, with its code.
void TestEMapDialog::refusedDocumentRequest()
{
    FancyMessageBox::instance()->setText(QString());
    CorsettControl::scriptResult(QStringLiteral("P_Client_UpdateEmapInfo"), -601);
    CEMapDlg dlg;
    QCOMPARE(FancyMessageBox::instance()->text(),
             CInitLanguage::instance()->translate(QStringLiteral("Tip.Map document not fetched")) + QStringLiteral(" (-601)"));
    QCOMPARE(dlg.treeModel()->rowCount(), 0);
    // One that is sent says nothing.
    FancyMessageBox::instance()->setText(QString());
    auto sent = makeDialog();
    QVERIFY(sent);
    QCOMPARE(FancyMessageBox::instance()->text(), QString());
}

void TestEMapDialog::treeClicks_data()
{
    QTest::addColumn<QString>("from");   // the row highlighted before
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("path");   // the row highlighted after
    QTest::addColumn<QString>("map");
    QTest::addColumn<QPoint>("centre"); // (-1, -1): not asked
    QTest::addColumn<QString>("told");   // the map named as having no picture
    // A click on the highlighted row takes the view there again.
    QTest::newRow("top-level map") << "1" << "left click" << "1" << "M2" << QPoint(-1, -1) << QString();
    QTest::newRow("camera on its map") << "1/0" << "left click" << "1/0" << "M2" << QPoint(100, 100) << QString();
    QTest::newRow("nested map") << "0/3" << "left click" << "0/3" << "M3" << QPoint(-1, -1) << QString();
    QTest::newRow("camera of nested map") << "0/3/0" << "left click" << "0/3/0" << "M3" << QPoint(200, 150) << QString();
    QTest::newRow("map without picture: nothing new, and told") << "0/4" << "left click" << "0/4" << "M1" << QPoint(-1, -1) << "M9";
    // Whatever moves the highlight, the view shows its map.
    QTest::newRow("another map, left click") << "0" << "left click" << "1" << "M2" << QPoint(-1, -1) << QString();
    QTest::newRow("another map, right click") << "0" << "right click" << "1" << "M2" << QPoint(-1, -1) << QString();
    QTest::newRow("camera of another map, right click") << "0" << "right click" << "1/0" << "M2" << QPoint(100, 100) << QString();
    QTest::newRow("nested map, arrow key") << "0/2" << "key down" << "0/3" << "M3" << QPoint(-1, -1) << QString();
    QTest::newRow("camera of nested map, arrow key") << "0/3" << "key down" << "0/3/0" << "M3" << QPoint(200, 150) << QString();
    QTest::newRow("map pressed, released elsewhere") << "0" << "press, release on 0" << "1" << "M2" << QPoint(-1, -1) << QString();
}

void TestEMapDialog::treeClicks()
{
    QFETCH(QString, from);
    QFETCH(QString, how);
    QFETCH(QString, path);
    QFETCH(QString, map);
    QFETCH(QPoint, centre);
    QFETCH(QString, told);
    auto dlg = makeDialog();
    QVERIFY(dlg);
    dlg->resize(963, 700);
    dlg->show();
    CEMapView *view = dlg->mapView();
    view->showMap(QStringLiteral("M1"));
    QTRY_VERIFY(!view->scenes().value(map)->picture().isNull());
    QTRY_VERIFY(!view->scenes().value("M1")->picture().isNull());
    CMyFilterTreeView *tree = dlg->tree();
    // The tree shows its rows through its filter: the click carries the filter's index.
    tree->setCurrentSourceIndex(at(dlg->treeModel(), from));
    const QModelIndex shown = tree->filterProxy()->mapFromSource(at(dlg->treeModel(), path));
    QVERIFY(shown.isValid());
    for (QModelIndex p = shown.parent(); p.isValid(); p = p.parent())
        static_cast<QTreeView *>(tree)->expand(p);
    view->switchMapScene(QStringLiteral("M1"), QPointF(0, 0));
    // Zoomed in, so that every point of the pictures can be the centre.
    view->on_zoomChanged(70);
    FancyMessageBox::instance()->setText(QString());
    tree->scrollTo(shown);
    const QRect row = tree->visualRect(shown);
    QVERIFY(tree->viewport()->rect().contains(row.center()));
    if (how == "left click" || how == "right click") {
        // Clicked where the row shows.
        QTest::mouseClick(tree->viewport(), how == "left click" ? Qt::LeftButton : Qt::RightButton, {}, row.center());
    } else if (how == "key down") {
        tree->setFocus();
        QTest::keyClick(tree, Qt::Key_Down);
    } else if (how.startsWith("press, release on ")) {
        const QModelIndex other = tree->filterProxy()->mapFromSource(at(dlg->treeModel(), how.mid(18)));
        QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, row.center());
        QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(other).center());
    } else {
        QFAIL(qPrintable("unknown action " + how));
    }
    QCOMPARE(tree->filterProxy()->mapToSource(tree->currentIndex()), at(dlg->treeModel(), path));
    QCOMPARE(shownMap(view), map);
    const QString expected = told.isEmpty() ? QString()
                                            : CInitLanguage::text("Tip.Map has no picture") + ": " + told;
    QCOMPARE(FancyMessageBox::instance()->text(), expected);
    if (centre.x() >= 0) {
        const QPointF seen = view->mapToScene(view->viewport()->rect().center());
        QVERIFY2((seen - QPointF(centre)).manhattanLength() < 2, qPrintable(QStringLiteral("%1,%2").arg(seen.x()).arg(seen.y())));
    }
}

// The pictures come from a slow server: a camera's row clicked before its map's picture has come
// keeps the view on the camera when the picture comes, and the arrows go on from the camera.
void TestEMapDialog::treeClickBeforeTheMapsPicture()
{
    LoopbackHttpServer slow;
    QVERIFY(slow.start([](const QByteArray &path, const QByteArray &) {
        LoopbackHttpServer::Answer a = demoMapAnswer(path);
        a.delayMs = 1500;
        return a;
    }));
    auto dlg = makeDialog();
    QVERIFY(dlg);
    dlg->resize(963, 700);
    dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
    CEMapView *view = dlg->mapView();
    view->showMap(QStringLiteral("M1"));
    QTRY_VERIFY(!view->currentScene()->picture().isNull());
    // Zoomed in, so that every point of the pictures can be the centre.
    view->on_zoomChanged(70);
    QByteArray text = m_document;
    text.replace(":" + QByteArray::number(m_pictures.port()) + "/", ":" + QByteArray::number(slow.port()) + "/");
    dlg->onUpdateMap(text.data());
    QVERIFY(clickTreeRow(*dlg, "1/0"));
    QCOMPARE(shownMap(view), QStringLiteral("M2"));
    QVERIFY(view->currentScene()->picture().isNull());
    QTRY_VERIFY_WITH_TIMEOUT(!view->currentScene()->picture().isNull(), 15000);
    QPointF seen = view->mapToScene(view->viewport()->rect().center());
    QVERIFY2((seen - QPointF(100, 100)).manhattanLength() < 2, qPrintable(QStringLiteral("%1,%2").arg(seen.x()).arg(seen.y())));
    QToolButton *right = view->panel()->findChild<QToolButton *>(QStringLiteral("right"));
    QVERIFY(right);
    QTest::mouseClick(right, Qt::LeftButton);
    QCOMPARE(view->center(), QPoint(150, 100));
    seen = view->mapToScene(view->viewport()->rect().center());
    QVERIFY2((seen - QPointF(150, 100)).manhattanLength() < 2, qPrintable(QStringLiteral("%1,%2").arg(seen.x()).arg(seen.y())));
}

void TestEMapDialog::alarmsSwitchAndBlink()
{
    auto dlg = makeDialog();
    QVERIFY(dlg);
    CEMapView *view = dlg->mapView();
    view->showMap(QStringLiteral("M1"));
    dlg->tree()->setCurrentSourceIndex(at(dlg->treeModel(), "0"));
    const auto highlighted = [&dlg] {
        const QModelIndex source = dlg->tree()->filterProxy()->mapToSource(dlg->tree()->currentIndex());
        return source.isValid() ? source.data(CEMapDlg::MapIdRole).toString() : QString();
    };
    // Alarms arrive from the registered alarm manager; the tree's highlight follows the map the
    // alarm brings into sight.
    emit m_alarms->emapAlarm(QStringLiteral("CH00000000000011"), 3, 1);
    QCOMPARE(shownMap(view), QStringLiteral("M2"));
    QCOMPARE(highlighted(), QStringLiteral("M2"));
    QVERIFY(marker(view, "M2", "CH00000000000011")->blinkTimerId() != 0);
    QVERIFY(dlg->isVisible());
    // While the shown map holds a running alarm, another map's alarm does not switch.
    emit m_alarms->emapAlarm(QStringLiteral("D1001C01"), 1, 1);
    QCOMPARE(shownMap(view), QStringLiteral("M2"));
    emit m_alarms->emapAlarm(QStringLiteral("CH00000000000011"), 3, 0);
    QCOMPARE(marker(view, "M2", "CH00000000000011")->blinkTimerId(), 0);
    emit m_alarms->emapAlarm(QStringLiteral("D1001C01"), 1, 1);
    QCOMPARE(shownMap(view), QStringLiteral("M1"));
    QCOMPARE(highlighted(), QStringLiteral("M1"));
    QVERIFY(marker(view, "M1", "D1001C01")->blinkTimerId() != 0);
    // A row of the map in sight keeps the highlight.
    dlg->tree()->setCurrentSourceIndex(at(dlg->treeModel(), "0/0"));
    emit m_alarms->emapAlarm(QStringLiteral("D1001C01"), 1, 1);
    QCOMPARE(dlg->tree()->filterProxy()->mapToSource(dlg->tree()->currentIndex()), at(dlg->treeModel(), "0/0"));
    // An alarm input's alarm blinks the input's marker.
    emit m_alarms->emapAlarm(kFenceInput, 2, 1);
    QVERIFY(marker(view, "M1", kFenceInput)->blinkTimerId() != 0);
    // A source on no map: shown, nothing else.
    dlg->hide();
    emit m_alarms->emapAlarm(QStringLiteral("D1003C04"), 3, 1);
    QVERIFY(dlg->isVisible());
    QCOMPARE(shownMap(view), QStringLiteral("M1"));
    // The dialog's own alarm path, and the clearing type that only the view handles.
    dlg->hide();
    dlg->raiseAlarm(QStringLiteral("D1001C01"), 1, 0);
    QCOMPARE(marker(view, "M1", "D1001C01")->blinkTimerId(), 0);
    QVERIFY(dlg->isVisible());
    dlg->hide();
    dlg->clearAlarm(QStringLiteral("D1001C01"));
    QVERIFY(dlg->isVisible());
    QVERIFY(dlg->alarmPopups().isEmpty());
}

void TestEMapDialog::alarmsOnOutliveTheDocument_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("map");
    QTest::addColumn<bool>("markerBefore"); // the document before held the source's marker
    QTest::addColumn<bool>("endedBefore");  // the alarm ended before the document came again
    QTest::newRow("alarm on the map in sight") << "D1001C01" << "M1" << true << false;
    QTest::newRow("alarm on a map the operator left") << "CH00000000000011" << "M2" << true << false;
    QTest::newRow("alarm before its marker was on a map") << "D1002C02" << "M2" << false << false;
    QTest::newRow("alarm ended before the document") << "D1001C01" << "M1" << true << true;
}

// The server's map document comes again (another workstation changed a map) while an alarm is
// on: its marker on the new maps blinks until the alarm ends, and the map counts it; an alarm
// that ended before does not blink.
void TestEMapDialog::alarmsOnOutliveTheDocument()
{
    QFETCH(QString, source);
    QFETCH(QString, map);
    QFETCH(bool, markerBefore);
    QFETCH(bool, endedBefore);
    auto dlg = makeDialog();
    QVERIFY(dlg);
    CEMapView *view = dlg->mapView();
    if (!markerBefore) {
        QByteArray without = m_document;
        without.replace("<Camera id=\"D1002C02\" pos=\"300:200\"/>", "");
        dlg->onUpdateMap(without.data());
        QVERIFY(!marker(view, map, source));
    }
    view->showMap(QStringLiteral("M1"));
    emit m_alarms->emapAlarm(source, 3, 1);
    if (markerBefore)
        QVERIFY(marker(view, map, source)->blinkTimerId() != 0);
    // The operator goes back to the first map.
    dlg->onTreeItemClicked(dlg->tree()->filterProxy()->mapFromSource(at(dlg->treeModel(), "0")));
    QCOMPARE(shownMap(view), QStringLiteral("M1"));
    if (endedBefore)
        emit m_alarms->emapAlarm(source, 3, 0);

    QByteArray again = m_document;
    again.replace("<Camera id=\"D1001C07\" pos=\"120:20\"/>", "");
    dlg->onUpdateMap(again.data());
    QCOMPARE(shownMap(view), QStringLiteral("M1"));
    CMapLabelItem *now = marker(view, map, source);
    QVERIFY(now);
    QCOMPARE(now->blinkTimerId() != 0, !endedBefore);
    QCOMPARE(view->scenes().value(map)->m_alarmCount, endedBefore ? 0 : 1);
    if (endedBefore)
        return;
    // Its end stops it, and the map counts no alarm: the next alarm elsewhere takes the view.
    emit m_alarms->emapAlarm(source, 3, 0);
    QCOMPARE(now->blinkTimerId(), 0);
    QCOMPARE(view->scenes().value(map)->m_alarmCount, 0);
    const QString elsewhere = map == QLatin1String("M1") ? QStringLiteral("CH00000000000011") : QStringLiteral("D1001C01");
    emit m_alarms->emapAlarm(elsewhere, 3, 1);
    QVERIFY(marker(view, map == QLatin1String("M1") ? "M2" : "M1", elsewhere)->blinkTimerId() != 0);
    emit m_alarms->emapAlarm(elsewhere, 3, 0);
}

void TestEMapDialog::alarmsBeforeTheView_data()
{
    QTest::addColumn<QStringList>("alarms");   // "device channel status [type]", pushed by the SDK (motion when no type)
    QTest::addColumn<bool>("preview");
    QTest::addColumn<QString>("map");          // the map in sight once the document is in
    QTest::addColumn<QStringList>("blinking"); // "map/marker"
    QTest::addColumn<QStringList>("popups");
    QTest::addColumn<bool>("visible");
    QTest::newRow("alarm on before the view")
        << QStringList{"D1001 0 1"} << false << "M1" << QStringList{"M1/D1001C01"} << QStringList{} << true;
    QTest::newRow("alarm on then off before the view")
        << QStringList{"D1001 0 1", "D1001 0 0"} << false << "" << QStringList{} << QStringList{} << false;
    // The first alarm's map comes into sight; the second's camera is on a map not shown: its
    // marker blinks there, and the map counts it.
    QTest::newRow("alarm for a camera not on the shown map")
        << QStringList{"D1001 0 1", "DV000000000001 0 1"} << false << "M1"
        << QStringList{"M1/D1001C01", "M2/CH00000000000011"} << QStringList{} << true;
    QTest::newRow("alarm for a camera on no map")
        << QStringList{"D1003 3 1"} << false << "" << QStringList{} << QStringList{} << true;
    QTest::newRow("alarm on before the view, preview on")
        << QStringList{"D1001 0 1"} << true << "M1" << QStringList{"M1/D1001C01"} << QStringList{"D1001C01"} << true;
    QTest::newRow("cover still on before the view, the motion ended")
        << QStringList{"D1001 0 1 3", "D1001 0 1 4", "D1001 0 0 3"} << false << "M1" << QStringList{"M1/D1001C01"}
        << QStringList{} << true;
}

// Alarms that come while the dialog waits for its document (it asked for it on opening) blink
// their markers once the document is in, as alarms after it do; one that ended meanwhile does
// not blink.
void TestEMapDialog::alarmsBeforeTheView()
{
    QFETCH(QStringList, alarms);
    QFETCH(bool, preview);
    QFETCH(QString, map);
    QFETCH(QStringList, blinking);
    QFETCH(QStringList, popups);
    QFETCH(bool, visible);
    for (const QString &a : alarms) {
        const QStringList p = a.split(QLatin1Char(' '));
        armMotion(p[0], p[1].toInt());
        if (p.value(3) == QLatin1String("4")) {
            CClient *client = CClient::instance();
            client->appliedAlarmGlobal()->notices()->Find(4)->SetView(1);
            client->appliedAlarmEnable()->AddDevice(p[0].toLocal8Bit().constData())->GetChannel(uint8_t(p[1].toInt()))->SetCover(1);
            client->appliedAlarmEnable()->FindDevice(p[0].toLocal8Bit().constData())->GetChannel(uint8_t(p[1].toInt()))->SetCoverTime(0);
        }
    }
    // The server's reply to the dialog's request is held back until the alarms are in.
    CorsettControl::scriptResult(QStringLiteral("P_Client_UpdateEmapInfo"), 0);
    CEMapDlg dlg;
    dlg.showWndCheck()->setChecked(preview);
    if (preview)
        dlg.show();
    QSignalSpy reached(m_alarms, &CAlarmManager::emapAlarm);
    for (const QString &a : alarms) {
        const QStringList p = a.split(QLatin1Char(' '));
        CorsettControl::pushAlarm(p.value(3, QStringLiteral("3")).toInt(), p[0], p[1].toInt(), p[2].toInt(), 0);
    }
    QTRY_COMPARE(reached.count(), alarms.size());
    QVERIFY(!dlg.mapView());
    QCOMPARE(dlg.isVisible(), preview);

    CorsettControl::pushMessage(P_CLIENT_MSG_CAPTURE_OR_EMAP, 1, QByteArray(), 0, QByteArray());
    QTRY_COMPARE(dlg.treeModel()->rowCount(), 3);
    CEMapView *view = dlg.mapView();
    QVERIFY(view);
    QCOMPARE(shownMap(view), map);
    QCOMPARE(blinkingMarkers(view), blinking);
    // Each map counts the markers that blink on it.
    for (CMapScene *scene : view->scenes()) {
        const int blinks = int(std::count_if(blinking.cbegin(), blinking.cend(), [scene](const QString &b) {
            return b.startsWith(scene->mapId() + QLatin1Char('/'));
        }));
        QCOMPARE(scene->m_alarmCount, blinks);
    }
    QCOMPARE(popupChannels(dlg), popups);
    QCOMPARE(dlg.isVisible(), visible);
    if (!map.isEmpty()) {
        // Centred on the alarm's marker, also once the map's picture has come.
        QTRY_VERIFY(!view->currentScene()->picture().isNull());
        const QString id = blinking.first().section(QLatin1Char('/'), 1);
        QCOMPARE(view->center(), marker(view, map, id)->pos().toPoint());
    }

    // The ends that come later stop the blinking, and no map counts an alarm. The map hears
    // the ends of the alarms still on.
    QStringList on;
    for (const QString &a : alarms) {
        const QStringList p = a.split(QLatin1Char(' '));
        const QString alarm = p[0] + QLatin1Char(' ') + p[1] + QLatin1Char(' ') + p.value(3, QStringLiteral("3"));
        if (p[2] == QLatin1String("1")) {
            if (!on.contains(alarm))
                on << alarm;
        } else {
            on.removeAll(alarm);
        }
    }
    reached.clear();
    for (const QString &a : on) {
        const QStringList p = a.split(QLatin1Char(' '));
        CorsettControl::pushAlarm(p[2].toInt(), p[0], p[1].toInt(), 0, 0);
    }
    QTRY_COMPARE(reached.count(), on.size());
    QCOMPARE(blinkingMarkers(view), QStringList());
    QCOMPARE(scenesCountingAlarms(view), QStringList());
}

// The operator ticked preview and closed the map: an alarm's start brings it up with the
// marker blinking and the camera in a pop-up; its end stops the blinking.
void TestEMapDialog::previewBringsTheClosedMapUp()
{
    auto dlg = makeDialog();
    QVERIFY(dlg);
    dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
    QTest::mouseClick(dlg->showWndCheck(), Qt::LeftButton, {}, QPoint(6, dlg->showWndCheck()->height() / 2));
    QVERIFY(dlg->showWndCheck()->isChecked());
    dlg->titleBar()->closeButton()->click();
    QVERIFY(!dlg->isVisible());
    armMotion(QStringLiteral("D1001"), 0);
    QSignalSpy reached(m_alarms, &CAlarmManager::emapAlarm);
    CorsettControl::pushAlarm(3, QStringLiteral("D1001"), 0, 1, 0);
    QTRY_COMPARE(reached.count(), 1);
    QVERIFY(dlg->isVisible());
    QCOMPARE(shownMap(dlg->mapView()), QStringLiteral("M1"));
    QCOMPARE(blinkingMarkers(dlg->mapView()), QStringList{"M1/D1001C01"});
    QCOMPARE(popupChannels(*dlg), QStringList{"D1001C01"});
    QTRY_VERIFY(LiveFixture::streamingChannels().contains(QStringLiteral("D1001C01")));
    CorsettControl::pushAlarm(3, QStringLiteral("D1001"), 0, 0, 0);
    QTRY_COMPARE(reached.count(), 2);
    QCOMPARE(blinkingMarkers(dlg->mapView()), QStringList());
}

void TestEMapDialog::closedAnyWayStillTakesAlarms_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("title's close button") << "title";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("closed by the window system") << "close";
}

// The map as the program opens it (it goes when its window is deleted), preview ticked: however
// the operator closes it, it stays to bring the next alarm's map up.
void TestEMapDialog::closedAnyWayStillTakesAlarms()
{
    QFETCH(QString, how);
    QPointer<CEMapDlg> dlg = new CEMapDlg;
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    auto gone = qScopeGuard([&dlg] { delete dlg.data(); });
    QTRY_COMPARE(dlg->treeModel()->rowCount(), 3);
    dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg.data()));
    QTest::mouseClick(dlg->showWndCheck(), Qt::LeftButton, {}, QPoint(6, dlg->showWndCheck()->height() / 2));
    QVERIFY(dlg->showWndCheck()->isChecked());
    if (how == "title") {
        QTest::mouseClick(dlg->titleBar()->closeButton(), Qt::LeftButton);
    } else if (how == "escape") {
        dlg->tree()->setFocus();
        QTest::keyClick(dlg->tree(), Qt::Key_Escape);
    } else {
        QCloseEvent close;
        QApplication::sendEvent(dlg.data(), &close);
        if (close.isAccepted())
            dlg->hide();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(dlg);
    QVERIFY(!dlg->isVisible());
    armMotion(QStringLiteral("D1001"), 0);
    QSignalSpy reached(m_alarms, &CAlarmManager::emapAlarm);
    CorsettControl::pushAlarm(3, QStringLiteral("D1001"), 0, 1, 0);
    QTRY_COMPARE(reached.count(), 1);
    QVERIFY(dlg);
    QVERIFY(dlg->isVisible());
    QCOMPARE(blinkingMarkers(dlg->mapView()), QStringList{"M1/D1001C01"});
    CorsettControl::pushAlarm(3, QStringLiteral("D1001"), 0, 0, 0);
    QTRY_COMPARE(reached.count(), 2);
    QCOMPARE(blinkingMarkers(dlg->mapView()), QStringList());
}

// A covered camera also sees motion: two alarms of one camera, each with its own end. The end
// of one leaves the marker blinking and the video playing while the other is on; the last end
// stops the marker and starts the pop-up's countdown.
void TestEMapDialog::alarmTypesOfOneCameraEndApart_data()
{
    QTest::addColumn<int>("firstEnd");
    QTest::addColumn<int>("lastEnd");
    QTest::newRow("motion ends while the cover is on") << 3 << 4;
    QTest::newRow("cover ends while the motion is on") << 4 << 3;
}

void TestEMapDialog::alarmTypesOfOneCameraEndApart()
{
    QFETCH(int, firstEnd);
    QFETCH(int, lastEnd);
    auto dlg = makeDialog(true, 5);
    QVERIFY(dlg);
    CEMapView *view = dlg->mapView();
    armMotion(QStringLiteral("D1001"), 0);
    CClient *client = CClient::instance();
    AlarmNoticeItem *cover = client->appliedAlarmGlobal()->notices()->Find(4);
    QVERIFY(cover);
    cover->SetView(1);
    client->appliedAlarmEnable()->AddDevice("D1001")->GetChannel(0)->SetCover(1);
    client->appliedAlarmEnable()->FindDevice("D1001")->GetChannel(0)->SetCoverTime(0);
    QSignalSpy reached(m_alarms, &CAlarmManager::emapAlarm);
    CorsettControl::pushAlarm(3, QStringLiteral("D1001"), 0, 1, 0);
    CorsettControl::pushAlarm(4, QStringLiteral("D1001"), 0, 1, 0);
    QTRY_COMPARE(reached.count(), 2);
    QCOMPARE(blinkingMarkers(view), QStringList{"M1/D1001C01"});
    QCOMPARE(popupChannels(*dlg), QStringList{"D1001C01"});
    CDisplay *popup = dlg->alarmPopups().value(0);
    QVERIFY(popup);

    CorsettControl::pushAlarm(firstEnd, QStringLiteral("D1001"), 0, 0, 0);
    QTRY_COMPARE(reached.count(), 3);
    QCOMPARE(blinkingMarkers(view), QStringList{"M1/D1001C01"});
    QCOMPARE(view->scenes().value("M1")->m_alarmCount, 1);
    QVERIFY(!popup->closePending());
    QCOMPARE(popupChannels(*dlg), QStringList{"D1001C01"});

    CorsettControl::pushAlarm(lastEnd, QStringLiteral("D1001"), 0, 0, 0);
    QTRY_COMPARE(reached.count(), 4);
    QCOMPARE(blinkingMarkers(view), QStringList());
    QCOMPARE(view->scenes().value("M1")->m_alarmCount, 0);
    QVERIFY(popup->closePending());
}

// The alarm of a one-channel device's camera names the device (as the program does for such
// devices): the marker of its camera on the map blinks and the camera plays in a pop-up.
void TestEMapDialog::singleChannelDeviceAlarm()
{
    auto dlg = makeDialog(true, 5);
    QVERIFY(dlg);
    CEMapView *view = dlg->mapView();
    view->showMap(QStringLiteral("M2"));
    armMotion(QStringLiteral("D1004"), 0);
    QSignalSpy reached(m_alarms, &CAlarmManager::emapAlarm);
    CorsettControl::pushAlarm(3, QStringLiteral("D1004"), 0, 1, 0);
    QTRY_COMPARE(reached.count(), 1);
    QCOMPARE(reached.first().first().toString(), QStringLiteral("D1004"));
    QCOMPARE(shownMap(view), QStringLiteral("M3"));
    QCOMPARE(blinkingMarkers(view), QStringList{"M3/D1004C01"});
    QCOMPARE(popupChannels(*dlg), QStringList{"D1004C01"});
    CDisplay *popup = dlg->alarmPopups().value(0);
    QVERIFY(popup);
    QVERIFY(!popup->closePending());

    CorsettControl::pushAlarm(3, QStringLiteral("D1004"), 0, 0, 0);
    QTRY_COMPARE(reached.count(), 2);
    QCOMPARE(blinkingMarkers(view), QStringList());
    QCOMPARE(view->scenes().value("M3")->m_alarmCount, 0);
    QVERIFY(popup->closePending());
}

// An alarm the program drops (its channel not armed for it, or outside its armed period) is
// no alarm on the map either: with preview on and the map closed, neither its start nor its
// end brings the map up, nothing blinks and nothing plays; an alarm handled meanwhile still does.
void TestEMapDialog::droppedAlarmsLeaveTheMapAlone_data()
{
    QTest::addColumn<bool>("armed");
    QTest::newRow("channel not armed for motion") << false;
    QTest::newRow("outside its armed period") << true;
}

void TestEMapDialog::droppedAlarmsLeaveTheMapAlone()
{
    QFETCH(bool, armed);
    auto dlg = makeDialog(true, 5);
    QVERIFY(dlg);
    QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
    CEMapView *view = dlg->mapView();
    dlg->titleBar()->closeButton()->click();
    QVERIFY(!dlg->isVisible());

    // D1001's channel 2 (marker M2/D1001C02): motion not armed, or armed in period 0 that is
    // moved away from the present hour.
    CClient *client = CClient::instance();
    armMotion(QStringLiteral("D1001"), 1);
    ChannelAlarmEnable *entry = client->appliedAlarmEnable()->FindDevice("D1001")->GetChannel(1);
    entry->SetMotion(armed ? 1 : 0);
    entry->SetMotionTime(0);
    AlarmPeriodItem *range = client->appliedAlarmGlobal()->period(0);
    QVERIFY(range);
    const AlarmPeriodItem kept = *range;
    const auto restore = qScopeGuard([range, kept, entry] {
        *range = kept;
        entry->SetMotion(0);
    });
    const int hour = platform::clock()->now().time().hour();
    range->beginHour = (hour + 2) % 24;
    range->beginMinute = 0;
    range->endHour = (hour + 3) % 24;
    range->endMinute = 0;

    // A speed report, only logged, marks where the alarms before it have been handled.
    QSignalSpy logs(m_alarms, &CAlarmManager::alarmLog);
    CorsettControl::pushAlarm(3, QStringLiteral("D1001"), 1, 1, 0);
    CorsettControl::pushAlarm(8, QStringLiteral("D1001"), 0, 1, 0);
    QTRY_COMPARE(logs.count(), 1);
    QVERIFY(!dlg->isVisible());
    QCOMPARE(blinkingMarkers(view), QStringList());
    QCOMPARE(popupChannels(*dlg), QStringList());
    CorsettControl::pushAlarm(3, QStringLiteral("D1001"), 1, 0, 0);
    CorsettControl::pushAlarm(8, QStringLiteral("D1001"), 0, 0, 0);
    QTRY_COMPARE(logs.count(), 2);
    QVERIFY(!dlg->isVisible());

    armMotion(QStringLiteral("D1004"), 0);
    CorsettControl::pushAlarm(3, QStringLiteral("D1004"), 0, 1, 0);
    QTRY_VERIFY(dlg->isVisible());
    QCOMPARE(blinkingMarkers(view), QStringList{"M3/D1004C01"});
    QCOMPARE(popupChannels(*dlg), QStringList{"D1004C01"});
    CorsettControl::pushAlarm(3, QStringLiteral("D1004"), 0, 0, 0);
    QTRY_COMPARE(blinkingMarkers(view), QStringList());
}

// Another workstation adds a marker of the one-channel device itself, or takes it out, while the
// camera's alarm is on: the alarm's end stops the marker its start lit and ends the pop-up's
// alarm (the end went to the other marker and the first blinked for good).
void TestEMapDialog::singleChannelAlarmEndsWhereItStarted_data()
{
    QTest::addColumn<bool>("deviceMarkerFirst");
    QTest::addColumn<QStringList>("lit");      // blinking after the start
    QTest::addColumn<QStringList>("litAfter"); // blinking once the document came again
    QTest::newRow("device marker added meanwhile") << false << QStringList{"M3/D1004C01"} << QStringList{"M3/D1004C01"};
    QTest::newRow("device marker taken out meanwhile") << true << QStringList{"M3/D1004"} << QStringList();
}

void TestEMapDialog::singleChannelAlarmEndsWhereItStarted()
{
    QFETCH(bool, deviceMarkerFirst);
    QFETCH(QStringList, lit);
    QFETCH(QStringList, litAfter);
    QByteArray withDevice = m_document;
    withDevice.replace("<Camera id=\"D1004C01\" pos=\"200:150\"/>",
                       "<Camera id=\"D1004C01\" pos=\"200:150\"/><Device id=\"D1004\" pos=\"300:150\"/>");
    QByteArray plain = m_document;
    auto dlg = makeDialog(true, 5);
    QVERIFY(dlg);
    CEMapView *view = dlg->mapView();
    if (deviceMarkerFirst)
        dlg->onUpdateMap(withDevice.data());
    view->showMap(QStringLiteral("M2"));
    armMotion(QStringLiteral("D1004"), 0);
    QSignalSpy reached(m_alarms, &CAlarmManager::emapAlarm);
    CorsettControl::pushAlarm(3, QStringLiteral("D1004"), 0, 1, 0);
    QTRY_COMPARE(reached.count(), 1);
    QCOMPARE(blinkingMarkers(view), lit);
    // The pop-up plays the camera, whichever marker stands for the alarm.
    QCOMPARE(popupChannels(*dlg), QStringList{"D1004C01"});
    CDisplay *popup = dlg->alarmPopups().value(0);
    QVERIFY(popup);
    QVERIFY(!popup->closePending());
    QCOMPARE(popup->titleBar()->title(), CDeviceManager::getChannelFullName(QStringLiteral("D1004C01")));

    dlg->onUpdateMap(deviceMarkerFirst ? plain.data() : withDevice.data());
    QCOMPARE(blinkingMarkers(view), litAfter);
    CorsettControl::pushAlarm(3, QStringLiteral("D1004"), 0, 0, 0);
    QTRY_COMPARE(reached.count(), 2);
    QCOMPARE(blinkingMarkers(view), QStringList());
    QCOMPARE(scenesCountingAlarms(view), QStringList());
    QVERIFY(popup->closePending());
    // The alarm is over: a document read later lights none of the markers either.
    dlg->onUpdateMap(withDevice.data());
    QCOMPARE(blinkingMarkers(view), QStringList());
}

// While the map in sight shows an alarm, a second alarm whose marker is on another map does not
// take the view: its marker blinks on its own map, it gets its pop-up, and it stays blinking
// while it is on (the map opened, the document read again), until its end.
void TestEMapDialog::secondAlarmBlinksOnItsOwnMap()
{
    auto dlg = makeDialog(true, 5);
    QVERIFY(dlg);
    CEMapView *view = dlg->mapView();
    view->showMap(QStringLiteral("M1"));
    emit m_alarms->emapAlarm(QStringLiteral("D1001C01"), 3, 1);
    emit m_alarms->emapAlarm(QStringLiteral("CH00000000000011"), 3, 1);
    QCOMPARE(shownMap(view), QStringLiteral("M1"));
    QCOMPARE(blinkingMarkers(view), (QStringList{"M1/D1001C01", "M2/CH00000000000011"}));
    QCOMPARE(view->scenes().value("M1")->m_alarmCount, 1);
    QCOMPARE(view->scenes().value("M2")->m_alarmCount, 1);
    QCOMPARE(popupChannels(*dlg), (QStringList{"D1001C01", "CH00000000000011"}));
    // The operator opens the other map: its marker blinks there.
    QVERIFY(clickTreeRow(*dlg, "1"));
    QCOMPARE(shownMap(view), QStringLiteral("M2"));
    QVERIFY(marker(view, "M2", "CH00000000000011")->blinkTimerId() != 0);
    // Another workstation's change: the document comes again while both are on.
    QByteArray again = m_document;
    again.replace("<Camera id=\"D1001C07\" pos=\"120:20\"/>", "");
    dlg->onUpdateMap(again.data());
    QCOMPARE(blinkingMarkers(view), (QStringList{"M1/D1001C01", "M2/CH00000000000011"}));
    emit m_alarms->emapAlarm(QStringLiteral("CH00000000000011"), 3, 0);
    emit m_alarms->emapAlarm(QStringLiteral("D1001C01"), 3, 0);
    QCOMPARE(blinkingMarkers(view), QStringList());
    QCOMPARE(scenesCountingAlarms(view), QStringList());
}

// A camera with markers on two maps: the alarm's end stops the marker its start lit, though the
// operator has gone to the other map meanwhile; the first map then takes later alarms again.
void TestEMapDialog::alarmEndStopsTheMarkerItsStartLit()
{
    auto dlg = makeDialog();
    QVERIFY(dlg);
    dlg->resize(963, 700);
    dlg->show();
    QByteArray twice = m_document;
    twice.replace("<Camera id=\"D1002C02\" pos=\"300:200\"/>",
                  "<Camera id=\"D1002C02\" pos=\"300:200\"/><Camera id=\"D1001C01\" pos=\"320:220\"/>");
    dlg->onUpdateMap(twice.data());
    CEMapView *view = dlg->mapView();
    QVERIFY(marker(view, "M1", "D1001C01") && marker(view, "M2", "D1001C01"));
    QVERIFY(clickTreeRow(*dlg, "0"));
    QCOMPARE(shownMap(view), QStringLiteral("M1"));
    emit m_alarms->emapAlarm(QStringLiteral("D1001C01"), 3, 1);
    QCOMPARE(blinkingMarkers(view), QStringList{"M1/D1001C01"});
    QVERIFY(clickTreeRow(*dlg, "1"));
    QCOMPARE(shownMap(view), QStringLiteral("M2"));
    emit m_alarms->emapAlarm(QStringLiteral("D1001C01"), 3, 0);
    QCOMPARE(blinkingMarkers(view), QStringList());
    QCOMPARE(view->scenes().value("M1")->m_alarmCount, 0);
    QCOMPARE(view->scenes().value("M2")->m_alarmCount, 0);
    // Back on the first map, an alarm of the other map's camera takes the view there.
    QVERIFY(clickTreeRow(*dlg, "0"));
    emit m_alarms->emapAlarm(QStringLiteral("D1002C02"), 3, 1);
    QCOMPARE(shownMap(view), QStringLiteral("M2"));
    QCOMPARE(blinkingMarkers(view), QStringList{"M2/D1002C02"});
}

void TestEMapDialog::popupChoice_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("alarms"); // "id type status" each
    QTest::addColumn<QStringList>("popups"); // channel of each pop-up, "-" idle
    QTest::addColumn<int>("next");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<int>("closing"); // pop-ups whose close countdown runs
    QTest::newRow("two of two, third to pop-up 0")
        << 2 << QStringList{"D1001C02 3 1", "D1002C02 3 1", "CH00000000000011 3 1", "D1001C03 1 1"}
        << QStringList{"D1001C03", "D1002C02"} << 0 << true << 0;
    QTest::newRow("same camera twice: one pop-up")
        << 5 << QStringList{"D1001C01 3 1", "D1001C01 3 1"} << QStringList{"D1001C01"} << 1 << true << 0;
    QTest::newRow("alarm input plays its camera")
        << 5 << QStringList{kFenceInput + " 2 1"} << QStringList{kFenceCamera} << 1 << true << 0;
    QTest::newRow("alarm input again: its pop-up already plays it")
        << 5 << QStringList{kFenceInput + " 2 1", kFenceInput + " 2 1"} << QStringList{kFenceCamera} << 1 << true << 0;
    QTest::newRow("alarm input without camera: pop-up stays idle")
        << 5 << QStringList{kLooseInput + " 2 1"} << QStringList{"-"} << 1 << true << 0;
    QTest::newRow("type without preview")
        << 5 << QStringList{"D1001C01 8 1"} << QStringList{} << 0 << true << 0;
    QTest::newRow("alarm end: pop-up keeps playing until the countdown")
        << 5 << QStringList{"D1001C01 3 1", "D1001C01 3 0"} << QStringList{"D1001C01"} << 1 << true << 1;
    // The camera's alarm starts again before the countdown of its end is over: the pop-up
    // stays for the new alarm, until that one ends.
    QTest::newRow("alarm again within the countdown")
        << 5 << QStringList{"D1001C01 3 1", "D1001C01 3 0", "D1001C01 3 1"} << QStringList{"D1001C01"} << 1 << true
        << 0;
    QTest::newRow("alarm input again within the countdown")
        << 5 << QStringList{kFenceInput + " 2 1", kFenceInput + " 2 0", kFenceInput + " 2 1"}
        << QStringList{kFenceCamera} << 1 << true << 0;
}

void TestEMapDialog::popupChoice()
{
    QFETCH(int, count);
    QFETCH(QStringList, alarms);
    QFETCH(QStringList, popups);
    QFETCH(int, next);
    QFETCH(bool, visible);
    QFETCH(int, closing);
    auto dlg = makeDialog(true, count);
    QVERIFY(dlg);
    for (const QString &a : alarms) {
        const QStringList p = a.split(QLatin1Char(' '));
        emit m_alarms->emapAlarm(p[0], p[1].toInt(), p[2].toInt());
    }
    QCOMPARE(popupChannels(*dlg), popups);
    QCOMPARE(dlg->nextPopup(), next);
    QCOMPARE(dlg->isVisible(), visible);
    const QList<CDisplay *> shown = dlg->alarmPopups().values();
    QCOMPARE(int(std::count_if(shown.cbegin(), shown.cend(), [](const CDisplay *p) { return p->closePending(); })),
             closing);
    for (CDisplay *p : dlg->alarmPopups()) {
        QCOMPARE(p->isVisible(), p->isPlaying());
        if (p->isPlaying())
            QCOMPARE(LiveFixture::channelIn(p->videoHandle()), p->channelId());
    }
}

void TestEMapDialog::loweredCountStaysBounded()
{
    auto dlg = makeDialog(true, 5);
    QVERIFY(dlg);
    emit m_alarms->emapAlarm(QStringLiteral("D1001C02"), 3, 1);
    emit m_alarms->emapAlarm(QStringLiteral("D1001C03"), 3, 1);
    QCOMPARE(dlg->nextPopup(), 2);
    // The count drops below the next index: the next new pop-up still wraps the index.
    dlg->wndCountSpin()->setValue(1);
    for (const char *id : {"D1001C04", "D1001C05", "D1001C06", "D1002C02"})
        emit m_alarms->emapAlarm(QString::fromLatin1(id), 3, 1);
    QCOMPARE(dlg->alarmPopups().keys(), (QList<int>{0, 1, 2}));
    QCOMPARE(dlg->nextPopup(), 0);
    QCOMPARE(popupChannels(*dlg), (QStringList{"D1002C02", "D1001C03", "D1001C04"}));
    // Idle pop-ups of any index are reused first.
    dlg->alarmPopups().value(1)->onClosed();
    emit m_alarms->emapAlarm(QStringLiteral("D1001C07"), 3, 1);
    QCOMPARE(popupChannels(*dlg), (QStringList{"D1002C02", "D1001C07", "D1001C04"}));

    // Hidden dialog: the start brings it up, and the stored pop-up at the next index (every
    // one plays) takes the camera; no pop-up beyond the count is made.
    dlg->hide();
    emit m_alarms->emapAlarm(QStringLiteral("CH00000000000011"), 3, 1);
    QVERIFY(dlg->isVisible());
    QCOMPARE(dlg->alarmPopups().size(), 3);
    QCOMPARE(popupChannels(*dlg), (QStringList{"CH00000000000011", "D1001C07", "D1001C04"}));
    QCOMPARE(LiveFixture::streamingChannels().size(), 3);
    // The pop-ups close their video when the dialog goes.
    dlg.reset();
    QVERIFY(LiveFixture::streamingChannels().isEmpty());
}

// The pop-ups the count allows are made in this run, after the operator raised it and after
// preview went off and on; a playing pop-up is taken only once all of them play.
void TestEMapDialog::countRaisedInThisRun_data()
{
    QTest::addColumn<int>("count");
    // An alarm start of a camera, "count N" typed into the box, or "preview" clicked.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("popups");
    QTest::newRow("raised from 2 to 4")
        << 2 << QStringList{"D1001C02", "D1002C02", "count 4", "D1001C03", "D1001C04"}
        << QStringList{"D1001C02", "D1002C02", "D1001C03", "D1001C04"};
    QTest::newRow("raised, then every one plays: pop-up 0 is taken")
        << 2 << QStringList{"D1001C02", "D1002C02", "count 3", "D1001C03", "D1001C04"}
        << QStringList{"D1001C04", "D1002C02", "D1001C03"};
    QTest::newRow("preview off and on")
        << 3 << QStringList{"D1001C02", "preview", "preview", "D1001C03", "D1001C04"}
        << QStringList{"D1001C03", "D1001C04"};
}

void TestEMapDialog::countRaisedInThisRun()
{
    QFETCH(int, count);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, popups);
    auto dlg = makeDialog(true, count);
    QVERIFY(dlg);
    QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
    for (const QString &step : steps) {
        if (step.startsWith(QLatin1String("count "))) {
            QSpinBox *spin = dlg->wndCountSpin();
            spin->setFocus();
            QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(spin, step.mid(6));
            QCOMPARE(spin->value(), step.midRef(6).toInt());
            QCOMPARE(CIniSettings(configFile()).value(QStringLiteral("MapSet/WndCount")).toInt(), spin->value());
        } else if (step == QLatin1String("preview")) {
            QCheckBox *check = dlg->showWndCheck();
            QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(6, check->height() / 2));
        } else {
            emit m_alarms->emapAlarm(step, 3, 1);
        }
    }
    QVERIFY(dlg->showWndCheck()->isChecked());
    QCOMPARE(popupChannels(*dlg), popups);
    // each plays its own camera, in sight
    for (CDisplay *p : dlg->alarmPopups()) {
        QVERIFY(p->isVisible());
        QCOMPARE(LiveFixture::channelIn(p->videoHandle()), p->channelId());
    }
    QCOMPARE(LiveFixture::streamingChannels().size(), popups.size());
}

void TestEMapDialog::previewTurnedOff()
{
    auto dlg = makeDialog(true, 5);
    QVERIFY(dlg);
    emit m_alarms->emapAlarm(QStringLiteral("D1001C02"), 3, 1);
    emit m_alarms->emapAlarm(QStringLiteral("D1002C02"), 3, 1);
    QCOMPARE(popupChannels(*dlg), (QStringList{"D1001C02", "D1002C02"}));
    // The operator's click turns preview off: every pop-up closes its video and hides.
    dlg->showWndCheck()->click();
    QVERIFY(!dlg->showWndCheck()->isChecked());
    QCOMPARE(dlg->nextPopup(), 0);
    QCOMPARE(popupChannels(*dlg), (QStringList{"-", "-"}));
    for (CDisplay *p : dlg->alarmPopups())
        QVERIFY(!p->isVisible());
    QVERIFY(LiveFixture::streamingChannels().isEmpty());
    // Without preview an alarm start reaches the pop-ups as an alarm end: nothing opens.
    emit m_alarms->emapAlarm(QStringLiteral("D1001C03"), 3, 1);
    QCOMPARE(popupChannels(*dlg), (QStringList{"-", "-"}));
}

// An alarm whose camera may not be watched is told on its pop-up, not in a box: alarms come
// again and again, and a box at each would stand in the operator's way. The next alarm opens
// its camera, and no pop-up names one camera and plays another.
void TestEMapDialog::alarmWhoseCameraMayNotBeWatched()
{
    auto dlg = makeDialog(true, 5);
    QVERIFY(dlg);
    ModalSeam::clearRequests();
    CorsettControl::scriptResult(QStringLiteral("P_Client_CheckDeviceRight"), 0); // no live right
    emit m_alarms->emapAlarm(QStringLiteral("D1001C02"), 3, 1);
    emit m_alarms->emapAlarm(QStringLiteral("D1002C02"), 3, 1);
    QTRY_VERIFY(LiveFixture::streamingChannels().contains(QStringLiteral("D1002C02")));
    QVERIFY(!LiveFixture::streamingChannels().contains(QStringLiteral("D1001C02")));
    QCOMPARE(ModalSeam::requests().size(), 0);
    bool told = false;
    for (CDisplay *p : dlg->alarmPopups()) {
        told = told || (p->notice()->isVisibleTo(p) && p->notice()->text().contains(CInitLanguage::text("Tip.No realplay right")));
        const QString streaming = LiveFixture::channelIn(p->videoHandle());
        if (!streaming.isEmpty())
            QCOMPARE(p->channelId(), streaming);
    }
    QVERIFY(told);
}

// Pictures that do not come are told once the document is loaded, one box for their text: the
// server's document that comes again while the box stands (its report runs in the box's event
// loop) no longer replaces the maps and scenes the load is still walking.
void TestEMapDialog::documentAgainWhileAPictureBoxStands()
{
    auto dlg = makeDialog();
    QVERIFY(dlg);
    QByteArray gone = "<?xml version=\"1.0\" encoding=\"GB18030\"?>\n<EMap>\n"
                      " <Images imgRoot=\"http://127.0.0.1:PORT/maps/\">\n"
                      "  <IMG id=\"X1\" name=\"One\" image=\"gone-1.png\"/>\n"
                      "  <IMG id=\"X2\" name=\"Two\" image=\"gone-2.png\"/>\n"
                      " </Images>\n"
                      " <Maps>\n  <Map id=\"X1\"/>\n  <Map id=\"X2\"/>\n </Maps>\n</EMap>\n";
    gone.replace("PORT", QByteArray::number(m_pictures.port()));
    QList<int> rowsWhenAsked;
    ModalSeam::setAnswerer([&rowsWhenAsked, &dlg](const ModalRequest &) {
        rowsWhenAsked << dlg->treeModel()->rowCount();
        if (rowsWhenAsked.size() == 1)
            CClient::instance()->loadEmapDocument();
        return int(QMessageBox::Ok);
    });
    const auto restore = qScopeGuard([] { ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); }); });
    ModalSeam::clearRequests();
    dlg->onUpdateMap(gone.data());
    // Asked after the load: the tree shows the two maps whose pictures did not come.
    QTRY_COMPARE(dlg->treeModel()->rowCount(), 3);
    QCOMPARE(rowsWhenAsked, QList<int>{2});
    QCOMPARE(ModalSeam::requests().size(), 1);
    QCOMPARE(dlg->mapView()->scenes().keys(), (QStringList{"M1", "M2", "M3", "M4"}));
    QVERIFY(marker(dlg->mapView(), QStringLiteral("M2"), QStringLiteral("D1002C02")));
}

void TestEMapDialog::previewTurnedOffWithARefusedStop()
{
    auto dlg = makeDialog(true, 5);
    QVERIFY(dlg);
    emit m_alarms->emapAlarm(QStringLiteral("D1001C02"), 3, 1);
    emit m_alarms->emapAlarm(QStringLiteral("D1002C02"), 3, 1);
    // The SDK refuses the first pop-up's stop: it still plays, in sight; the other one closes.
    CorsettControl::scriptResult("P_Client_StopRealPlay", -1);
    dlg->showWndCheck()->click();
    QCOMPARE(popupChannels(*dlg), (QStringList{"D1001C02", "-"}));
    QVERIFY(dlg->alarmPopups().value(0)->isVisible());
    QVERIFY(!dlg->alarmPopups().value(1)->isVisible());
    QCOMPARE(LiveFixture::streamingChannels(), QStringList{"D1001C02"});
}

void TestEMapDialog::markerDoubleClick_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("playing"); // channel in the device pop-up; "" none
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("map");
    QTest::newRow("camera") << "CH00000000000011" << "CH00000000000011" << true << "M1";
    QTest::newRow("alarm input: its camera") << kFenceInput << kFenceCamera << true << "M1";
    QTest::newRow("alarm input without camera") << kLooseInput << "" << false << "M1";
    QTest::newRow("linked map") << "M2" << "" << false << "M2";
}

void TestEMapDialog::markerDoubleClick()
{
    QFETCH(QString, id);
    QFETCH(QString, playing);
    QFETCH(bool, shown);
    QFETCH(QString, map);
    auto dlg = makeDialog();
    QVERIFY(dlg);
    dlg->mapView()->showMap(QStringLiteral("M1"));
    emit dlg->mapView()->itemDoubleClicked(id);
    CEMapDisplay *popup = dlg->devicePopup();
    QVERIFY(popup);
    QCOMPARE(popup->isVisible(), shown);
    QCOMPARE(LiveFixture::channelIn(popup->videoHandle()), playing);
    QCOMPARE(shownMap(dlg->mapView()), map);
    // The pop-up is made once and reused.
    emit dlg->mapView()->itemDoubleClicked(QStringLiteral("CH00000000000012"));
    QCOMPARE(dlg->devicePopup(), popup);
    QCOMPARE(LiveFixture::channelIn(popup->videoHandle()), QStringLiteral("CH00000000000012"));
    popup->m_titleBar->closeButton()->click();
    QVERIFY(!popup->isVisible());
    QCOMPARE(LiveFixture::channelIn(popup->videoHandle()), QString());
}

void TestEMapDialog::markerDoubleClickedByMouse_data()
{
    QTest::addColumn<QString>("id");      // the marker on the map in sight (M1)
    QTest::addColumn<QString>("playing"); // channel in the device pop-up; "" none
    QTest::addColumn<QString>("map");     // the map in sight afterwards
    QTest::newRow("camera with a short id") << "D1001C01" << "D1001C01" << "M1";
    QTest::newRow("alarm input: its camera") << kFenceInput << kFenceCamera << "M1";
    QTest::newRow("link to a nested map") << "M3" << "" << "M3";
    // Map ids of the lengths of channel ids.
    QTest::newRow("link of 15 characters") << "MP0000000000015" << "" << "MP0000000000015";
    QTest::newRow("link of 16 characters") << "MP00000000000016" << "" << "MP00000000000016";
}

// The marker's kind decides what a double click opens, whatever its id's length: the demo's own
// cameras (ids of 8 characters) play in the pop-up; a link opens its map, one whose id has the
// 15 or 16 characters of a channel's id too.
void TestEMapDialog::markerDoubleClickedByMouse()
{
    QFETCH(QString, id);
    QFETCH(QString, playing);
    QFETCH(QString, map);
    auto dlg = makeDialog();
    QVERIFY(dlg);
    // The document with two more links on M1, to maps whose ids have a channel id's length.
    QByteArray text = m_document;
    text.replace("  <IMG id=\"M4\"", "  <IMG id=\"MP0000000000015\" name=\"Wash bay\" image=\"gate.png\"/>\n"
                                     "  <IMG id=\"MP00000000000016\" name=\"Fuel pumps\" image=\"gate.png\"/>\n"
                                     "  <IMG id=\"M4\"");
    text.replace("   <Label id=\"L1\" pos=\"5:x\"/>\n", "   <Label id=\"L1\" pos=\"5:x\"/>\n"
                                                      "   <Map id=\"MP0000000000015\" linkPos=\"300:300\"/>\n"
                                                      "   <Map id=\"MP00000000000016\" linkPos=\"300:400\"/>\n");
    dlg->onUpdateMap(text.data());
    dlg->resize(963, 700);
    dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
    CEMapView *view = dlg->mapView();
    QVERIFY(clickTreeRow(*dlg, "0"));
    QTRY_VERIFY(!view->currentScene()->picture().isNull());
    CMapLabelItem *target = marker(view, "M1", id);
    QVERIFY(target);
    view->centerOn(target);
    QVERIFY(doubleClickMarker(view, target));
    // What the double click opens runs once the mouse event has been handled.
    QTRY_VERIFY(dlg->devicePopup());
    CEMapDisplay *popup = dlg->devicePopup();
    QCOMPARE(popup->isVisible(), !playing.isEmpty());
    QCOMPARE(LiveFixture::channelIn(popup->videoHandle()), playing);
    QCOMPARE(shownMap(view), map);
}

// A double-clicked camera the operator may not watch is told in a box; the server says the maps
// changed while the box stands, and the maps come again (every scene and marker made anew) from
// under the double click. The map goes on, on the map it showed, and nothing plays.
void TestEMapDialog::mapsComeAgainWhileADoubleClicksBoxStands()
{
    auto dlg = makeDialog();
    QVERIFY(dlg);
    dlg->resize(963, 700);
    dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
    CEMapView *view = dlg->mapView();
    QVERIFY(clickTreeRow(*dlg, "0"));
    QTRY_VERIFY(!view->currentScene()->picture().isNull());
    CMapLabelItem *target = marker(view, "M1", "D1001C01");
    QVERIFY(target);
    view->centerOn(target);
    const QPointer<CMapScene> before = view->currentScene();
    QStringList asked;
    ModalSeam::setAnswerer([&](const ModalRequest &r) {
        asked << r.text;
        // The box's own event loop takes the server's message and the document it brings.
        CorsettControl::pushMessage(P_CLIENT_MSG_EMAP_CHANGED, 0, QByteArray(), 0, QByteArray());
        QTest::qWaitFor([&] { return !before; });
        return int(QMessageBox::Ok);
    });
    const auto restore = qScopeGuard([] { ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); }); });
    ModalSeam::clearRequests();
    CorsettControl::scriptResult(QStringLiteral("P_Client_CheckDeviceRight"), 0); // no live right
    QVERIFY(doubleClickMarker(view, target));
    QTRY_COMPARE(asked, QStringList{CInitLanguage::text("Tip.No realplay right")});
    QTRY_VERIFY(!before);
    QCOMPARE(shownMap(view), QStringLiteral("M1"));
    QVERIFY(marker(view, "M1", "D1001C01"));
    CEMapDisplay *popup = dlg->devicePopup();
    QVERIFY(popup);
    QCOMPARE(LiveFixture::channelIn(popup->videoHandle()), QString());
    // The new map's marker opens its camera.
    QTRY_VERIFY(!view->currentScene()->picture().isNull());
    view->centerOn(marker(view, "M1", "D1001C01"));
    QVERIFY(doubleClickMarker(view, marker(view, "M1", "D1001C01")));
    QTRY_COMPARE(LiveFixture::channelIn(popup->videoHandle()), QStringLiteral("D1001C01"));
    QCOMPARE(asked.size(), 1);
}

// Each setting is written as the operator changes it: the program may end with the map open.
void TestEMapDialog::settingsWrittenWhenChanged()
{
    {
        CEMapDlg dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QTest::mouseClick(dlg.showWndCheck(), Qt::LeftButton, {}, QPoint(6, dlg.showWndCheck()->height() / 2));
        QVERIFY(dlg.showWndCheck()->isChecked());
        dlg.wndCountSpin()->setFocus();
        QTest::keyClick(dlg.wndCountSpin(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(dlg.wndCountSpin(), "4");
        QCOMPARE(dlg.wndCountSpin()->value(), 4);
        // The program ends with the map open: no close button.
    }
    CIniSettings saved(configFile());
    QCOMPARE(saved.value(QStringLiteral("MapSet/ShowWnd")).toBool(), true);
    QCOMPARE(saved.value(QStringLiteral("MapSet/WndCount")).toInt(), 4);
    CEMapDlg again;
    QVERIFY(again.showWndCheck()->isChecked());
    QCOMPARE(again.wndCountSpin()->value(), 4);
}

void TestEMapDialog::settings_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("check");
    QTest::addColumn<int>("count");
    QTest::newRow("absent") << QByteArray() << false << 1;
    QTest::newRow("stored") << QByteArray("[MapSet]\nShowWnd=true\nWndCount=3\n") << true << 3;
    QTest::newRow("too many") << QByteArray("[MapSet]\nShowWnd=false\nWndCount=9\n") << false << 5;
    QTest::newRow("negative") << QByteArray("[MapSet]\nWndCount=-2\n") << false << 1;
}

void TestEMapDialog::settings()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, check);
    QFETCH(int, count);
    if (!ini.isEmpty()) {
        QFile f(configFile());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(ini);
    }
    CEMapDlg fresh;
    QCOMPARE(fresh.showWndCheck()->isChecked(), check);
    QCOMPARE(fresh.wndCountSpin()->value(), count);
    QCOMPARE(fresh.wndCountSpin()->minimum(), 1);
    QCOMPARE(fresh.wndCountSpin()->maximum(), 5);

    // The close button hides the dialog and writes both settings at once.
    fresh.show();
    fresh.showWndCheck()->setChecked(!check);
    fresh.wndCountSpin()->setValue(count % 5 + 1);
    fresh.titleBar()->closeButton()->click();
    QVERIFY(!fresh.isVisible());
    CIniSettings saved(configFile());
    QCOMPARE(saved.value(QStringLiteral("MapSet/ShowWnd")).toBool(), !check);
    QCOMPARE(saved.value(QStringLiteral("MapSet/WndCount")).toInt(), count % 5 + 1);
    CEMapDlg again;
    QCOMPARE(again.showWndCheck()->isChecked(), !check);
    QCOMPARE(again.wndCountSpin()->value(), count % 5 + 1);
}

void TestEMapDialog::settingsLeftAloneStayAsWritten_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("edit"); // "", "check" or "count"
    QTest::addColumn<QByteArray>("expected");
    const QByteArray others("[Other]\r\nKey=1\r\n");
    QTest::newRow("no settings, closed") << others << "" << others;
    QTest::newRow("a count beyond the box, closed") << QByteArray("[MapSet]\r\nShowWnd=false\r\nWndCount=9\r\n") << ""
                                                  << QByteArray("[MapSet]\r\nShowWnd=false\r\nWndCount=9\r\n");
    QTest::newRow("a count below it, closed") << QByteArray("[MapSet]\r\nWndCount=-2\r\n") << "" << QByteArray("[MapSet]\r\nWndCount=-2\r\n");
    QTest::newRow("a flag written 1, closed") << QByteArray("[MapSet]\r\nShowWnd=1\r\nWndCount=3\r\n") << ""
                                             << QByteArray("[MapSet]\r\nShowWnd=1\r\nWndCount=3\r\n");
    QTest::newRow("the count changed, the flag as written") << QByteArray("[MapSet]\r\nShowWnd=1\r\nWndCount=9\r\n") << "count"
                                                            << QByteArray("[MapSet]\r\nShowWnd=1\r\nWndCount=1\r\n");
    QTest::newRow("the flag changed, the count as written") << QByteArray("[MapSet]\r\nShowWnd=1\r\nWndCount=9\r\n") << "check"
                                                            << QByteArray("[MapSet]\r\nShowWnd=false\r\nWndCount=9\r\n");
}

// Closing the map window writes only the settings the operator changed: a value another writer
// put in, one the box cannot show among them, stays as written.
void TestEMapDialog::settingsLeftAloneStayAsWritten()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, edit);
    QFETCH(QByteArray, expected);
    {
        QFile f(configFile());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(ini);
    }
    CEMapDlg fresh;
    fresh.show();
    if (edit == QLatin1String("check"))
        fresh.showWndCheck()->setChecked(!fresh.showWndCheck()->isChecked());
    else if (edit == QLatin1String("count"))
        fresh.wndCountSpin()->setValue(1);
    fresh.titleBar()->closeButton()->click();
    QVERIFY(!fresh.isVisible());
    QFile f(configFile());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), expected);
}

QTEST_MAIN(TestEMapDialog)
#include "tst_emapdialog.moc"
