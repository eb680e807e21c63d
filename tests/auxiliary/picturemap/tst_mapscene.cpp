/*
 * Tests the picture-map marker items, CMapScene and CEMapView through Qt Test, by sending events
 * straight to items, to the view's drop handler or to a shown window. Each test then compares the
 * scene's id map, the TinyXML elements behind the markers, the signals emitted and the message
 * requests recorded by ModalSeam. Documents come either from parseXml strings or from the
 * fixture's documentText(). In that text, replacing "headquarters.png" changes which picture the
 * maps fetch. Every test gets its own MapFixture, built in init and released in cleanup.
 */
#include "cdevicemanager.h"
#include "cemapview.h"
#include "cinitlanguage.h"
#include "clistwidgetwithdrag.h"
#include "cmaplabelitem.h"
#include "cmapscene.h"
#include "helper_mapfixture.h"
#include "mapdocument.h"
#include "modalseam.h"

#include <tinyxml.h>

#include <QGraphicsSceneMouseEvent>
#include <QtTest>
#include <QTextCodec>

namespace {

// Builds one scene mouse event and hands it to item directly, so the scene's own hit test and
// grabbing are skipped. The item-local pos is derived from scenePos, keeping pos() and scenePos()
// consistent for the handler. A release reports no buttons held; a press or move reports the one
// given button.
void sendMouse(QGraphicsScene *scene, QGraphicsItem *item, QEvent::Type type, Qt::MouseButton button,
               const QPointF &scenePos)
{
    QGraphicsSceneMouseEvent e(type);
    e.setButton(button);
    e.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::MouseButtons(button));
    e.setScenePos(scenePos);
    e.setPos(item->mapFromScene(scenePos));
    scene->sendEvent(item, &e);
}

// Writes rows in the layout Qt item views use for "application/x-qabstractitemmodeldatalist": per
// entry a row number, column 0 and a role map. Each id goes in as display text and under
// Qt::UserRole + 2, so {"A","B"} gives rows 0 and 1. Duplicates are written as they are, which
// lets a test drop one channel twice.
QByteArray itemModelData(const QStringList &channelIds)
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    int row = 0;
    for (const QString &id : channelIds) {
        QMap<int, QVariant> roles;
        roles.insert(Qt::DisplayRole, id);
        roles.insert(Qt::UserRole + 2, id);
        out << row++ << 0 << roles;
    }
    return data;
}

// Flattens the direct child elements into "Tag:id" pairs joined by commas, with the id as
// MapDoc::id reads it; an IDEV with id D1001 gives "IDEV:D1001". An element with no children gives
// an empty string. Tests compare these strings before and after an action to see exactly what was
// appended or removed.
QString childTags(TiXmlElement *e)
{
    QStringList tags;
    for (TiXmlElement *c = e->FirstChildElement(); c; c = c->NextSiblingElement())
        tags << QString::fromUtf8(c->Value()) + ":" + MapDoc::id(c);
    return tags.join(',');
}

// Drops are handed to the view's own handler, as the viewport would.
class DropView : public CEMapView
{
public:
    // Lifts dropEvent into public access so a test can call it with a hand-built QDropEvent,
    // without any drag session.
    DropView() : CEMapView(true, nullptr) {}
    using CEMapView::dropEvent;
};

} // namespace

// The private slots run in declaration order, each wrapped by init and cleanup. A slot ending in
// _data supplies the rows for the slot of the same name.
class TestMapScene : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void markerGeometry();
    void markerTexts();
    void blinking();
    void dragWritesPosition();
    void clicksAndClose();
    void closeMarkActsAtItsRelease_data();
    void closeMarkActsAtItsRelease();
    void sceneFromDocument();
    void failedDownload_data();
    void failedDownload();
    void downloadedFileIsNoPicture();
    void pictureNameWithAddressMarks_data();
    void pictureNameWithAddressMarks();
    void latePicture_data();
    void latePicture();
    void drops();
    void removal();

private:
    // Reset in cleanup, so its destructor runs before the next test's fixture is built.
    std::unique_ptr<MapFixture> m_fx;
};

void TestMapScene::init()
{
    m_fx = std::make_unique<MapFixture>();
}

void TestMapScene::cleanup()
{
    m_fx.reset();
}

// Fixes a marker's layout. With empty text the box spans 40 x 26 from (-10,-21). A movable marker
// has a 16 x 16 close rect; a fixed one has an empty rect.
void TestMapScene::markerGeometry()
{
    CMapLabelItem movable(QString(), true);
    QCOMPARE(movable.boundingRect(), QRectF(-10, -21, 40, 26));
    QCOMPARE(movable.closeRect(), QRect(10, -18, 16, 16));
    QCOMPARE(movable.textRect(), QRect(12, -20, 0, 21));
    QCOMPARE(movable.iconPos(), QPoint(-8, -18));
    // ItemIgnoresTransformations keeps the marker at its pixel size however the view is zoomed.
    // ItemIsMovable is not set, so any dragging comes from the item's own mouse handling.
    QCOMPARE(movable.flags(), QGraphicsItem::GraphicsItemFlags(QGraphicsItem::ItemIgnoresTransformations));
    // Hits follow the ellipse inside the box: the corners do not react.
    QVERIFY(movable.shape().contains(QPointF(10, -8)));
    // (-9,-20) lies inside the bounding rect near its top-left corner but outside the ellipse.
    QVERIFY(!movable.shape().contains(QPointF(-9, -20)));
    CMapLabelItem fixed(QStringLiteral("abc"), false);
    QCOMPARE(fixed.closeRect(), QRect(0, 0, 0, 0));
    QFontMetrics fm(fixed.font());
    // 40 is the width with empty text, and the text's advance is added to it. For "abc" that is
    // fm.horizontalAdvance("abc") + 40.
    QCOMPARE(fixed.boundingRect(), QRectF(-10, -21, fm.horizontalAdvance("abc") + 40, 26));
}

// Builds one element of each kind and checks the text and kind that each constructor derives from
// that element.
void TestMapScene::markerTexts()
{
    auto doc = parseXml("<M><Camera id=\"D1001C01\"/><AlarmDev id=\"D1001A1\"/><Device id=\"D2001\"/>"
                     "<Camera id=\"UNKNOWN-CHANNEL-ID-LONG\"/><IIMG id=\"M2\"/><IIMG id=\"M3\" name=\"" +
                     QTextCodec::codecForName("GB18030")->fromUnicode(QString::fromUtf8("北门")) + "\"/>"
                     "<IDEV id=\"D1001\" channel=\"D1001C02\" channelType=\"0\"/><IDEV id=\"D1001\" channel=\"D1001A1\"/></M>");
    TiXmlElement *e = doc->RootElement()->FirstChildElement();
    CMapLabelItem camera(e, true);
    QCOMPARE(camera.text(), CDeviceManager::getChannelFullName("D1001C01"));
    // The kind follows the channel, not channelType. The IDEV whose channel is D1001C02 also gets
    // 1, even though its channelType attribute is "0".
    QCOMPARE(camera.kind(), 1);
    CMapLabelItem alarm(e = e->NextSiblingElement(), true);
    QCOMPARE(alarm.kind(), 0);
    QCOMPARE(alarm.text(), CDeviceManager::getChannelFullName("D1001A1"));
    CMapLabelItem device(e = e->NextSiblingElement(), true);
    QCOMPARE(device.text(), CDeviceManager::getDeviceName("D2001"));
    // The device must resolve to a real, non-empty name rather than falling back to the raw id.
    QVERIFY(!device.text().isEmpty() && device.text() != "D2001");
    CMapLabelItem unknown(e = e->NextSiblingElement(), true);
    // An id the device manager cannot name is shown cut to its first 16 characters:
    // "UNKNOWN-CHANNEL-ID-LONG" becomes "UNKNOWN-CHANNEL-".
    QCOMPARE(unknown.text(), QString("UNKNOWN-CHANNEL-"));
    const QString map = CInitLanguage::instance()->translate("Map");
    CMapImageItem noName(e = e->NextSiblingElement(), true);
    // An IIMG with no name attribute still gets the translated prefix and colon, with nothing
    // after them.
    QCOMPARE(noName.text(), map + ":");
    CMapImageItem named(e = e->NextSiblingElement(), true);
    QCOMPARE(named.text(), map + ":" + QString::fromUtf8("北门"));
    // A dropped channel is named as its channel, with the icon of its kind.
    CMapLabelItem dropped(e = e->NextSiblingElement(), true);
    QCOMPARE(dropped.text(), CDeviceManager::getChannelFullName("D1001C02"));
    QCOMPARE(dropped.kind(), 1);
    // This IDEV has no channelType, yet it still takes its name and kind from its channel id,
    // matching the AlarmDev element.
    CMapLabelItem droppedAlarm(e = e->NextSiblingElement(), true);
    QCOMPARE(droppedAlarm.text(), CDeviceManager::getChannelFullName("D1001A1"));
    QCOMPARE(droppedAlarm.kind(), 0);
}

void TestMapScene::blinking()
{
    // The blink ticks are delivered by hand: each one is the 400 ms timer's event.
    CMapLabelItem marker(QStringLiteral("x"), true);
    // Stopping a marker that was never started is allowed and leaves the text white.
    marker.stop();
    QCOMPARE(marker.textColor(), int(Qt::white));
    marker.start();
    const int id = marker.blinkTimerId();
    QVERIFY(id > 0);
    // A second start keeps the running timer, so the id is unchanged and no second timer is added.
    marker.start();
    QCOMPARE(marker.blinkTimerId(), id);
    // Each tick flips the colour, beginning with yellow after a start.
    const int expected[] = {Qt::yellow, Qt::green, Qt::yellow, Qt::green};
    for (int colour : expected) {
        QTimerEvent tick(id);
        QCoreApplication::sendEvent(&marker, &tick);
        QCOMPARE(marker.textColor(), colour);
    }
    // An event carrying another timer's id is ignored, so the last colour, green, stays.
    QTimerEvent other(id + 1000);
    QCoreApplication::sendEvent(&marker, &other);
    QCOMPARE(marker.textColor(), int(Qt::green));
    marker.stop();
    // Stop zeroes the stored id and puts the text back to white.
    QCOMPARE(marker.blinkTimerId(), 0);
    QCOMPARE(marker.textColor(), int(Qt::white));
}

// The marker starts at (10,20) and is pressed at scene (15,15). The move to (115.4,65.6) shifts it
// by (100.4,50.6), to (110.4,70.6). On release, posx and posy are written rounded: 110.4 gives
// "110" and 70.6 gives "71". The old pos attribute is left as "10:20", and one itemMoved is
// counted.
void TestMapScene::dragWritesPosition()
{
    auto doc = parseXml("<M id=\"M1\"><Camera id=\"D1001C01\" pos=\"10:20\"/></M>");
    QGraphicsScene scene;
    auto *marker = new CMapLabelItem(doc->RootElement()->FirstChildElement(), true);
    scene.addItem(marker);
    // Places the marker where its pos attribute says, so the drag offsets above start from a known
    // point.
    marker->setPosition(10, 20);
    QSignalSpy moved(marker, &CMapLabelItem::itemMoved);
    sendMouse(&scene, marker, QEvent::GraphicsSceneMousePress, Qt::LeftButton, QPointF(15, 15));
    sendMouse(&scene, marker, QEvent::GraphicsSceneMouseMove, Qt::LeftButton, QPointF(115.4, 65.6));
    QCOMPARE(marker->pos(), QPointF(110.4, 70.6));
    sendMouse(&scene, marker, QEvent::GraphicsSceneMouseRelease, Qt::LeftButton, QPointF(115.4, 65.6));
    TiXmlElement *e = doc->RootElement()->FirstChildElement();
    QCOMPARE(QByteArray(e->Attribute("posx")), QByteArray("110"));
    QCOMPARE(QByteArray(e->Attribute("posy")), QByteArray("71"));
    QCOMPARE(QByteArray(e->Attribute("pos")), QByteArray("10:20"));
    QCOMPARE(moved.count(), 1);

    // A right press starts no drag; a marker that is not movable is not dragged.
    sendMouse(&scene, marker, QEvent::GraphicsSceneMousePress, Qt::RightButton, QPointF(110, 70));
    sendMouse(&scene, marker, QEvent::GraphicsSceneMouseMove, Qt::RightButton, QPointF(300, 300));
    // The right-button move leaves the marker where the left drag put it.
    QCOMPARE(marker->pos(), QPointF(110.4, 70.6));
    auto *fixed = new CMapLabelItem(QStringLiteral("fixed"), false);
    scene.addItem(fixed);
    sendMouse(&scene, fixed, QEvent::GraphicsSceneMousePress, Qt::LeftButton, QPointF(0, 0));
    sendMouse(&scene, fixed, QEvent::GraphicsSceneMouseMove, Qt::LeftButton, QPointF(50, 50));
    // Built with movable false, this marker ignores the left drag and stays at the origin.
    QCOMPARE(fixed->pos(), QPointF(0, 0));
}

// Covers both itemClicked overloads, itemRClicked, and removal by the close mark. It then loads
// two markers that share one id. The id map holds the later one, and closing the earlier one must
// remove only that item and its own element.
void TestMapScene::clicksAndClose()
{
    CEMapView view(true, nullptr);
    CMapScene scene(&view, true);
    auto doc = parseXml("<Map id=\"M9\"><Camera id=\"D1001C01\" pos=\"100:100\"/></Map>");
    scene.loadItems(doc->RootElement());
    auto *marker = qobject_cast<CMapLabelItem *>(scene.items().value("D1001C01"));
    QVERIFY(marker);
    QSignalSpy clicked(&scene, qOverload<QString>(&CMapScene::itemClicked));
    QSignalSpy clickedItem(&scene, qOverload<void *>(&CMapScene::itemClicked));
    QSignalSpy right(&scene, qOverload<QString>(&CMapScene::itemRClicked));
    QSignalSpy changed(&scene, &CMapScene::itemChanged);
    // The signals go once the press has been handled.
    sendMouse(&scene, marker, QEvent::GraphicsSceneMousePress, Qt::LeftButton, QPointF(101, 95));
    // QTRY_COMPARE keeps processing events until the value matches or the timeout passes.
    QTRY_COMPARE(clicked.value(0).value(0).toString(), QString("D1001C01"));
    // The void* overload carries the marker item itself.
    QCOMPARE(clickedItem.value(0).value(0).value<void *>(), static_cast<void *>(marker));
    sendMouse(&scene, marker, QEvent::GraphicsSceneMousePress, Qt::RightButton, QPointF(101, 95));
    QTRY_COMPARE(right.count(), 1);
    // The close icon removes the marker and its element.
    const QPointF close = marker->mapToScene(marker->closeRect().center());
    sendMouse(&scene, marker, QEvent::GraphicsSceneMousePress, Qt::LeftButton, close);
    sendMouse(&scene, marker, QEvent::GraphicsSceneMouseRelease, Qt::LeftButton, close);
    QVERIFY(scene.items().isEmpty());
    QVERIFY(!doc->RootElement()->FirstChildElement());
    // The close action emits itemChanged once. The left press on the close mark adds no further
    // itemClicked, so clicked stays at 1.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(clicked.count(), 1);

    // Two markers of one id: the earlier one's close icon removes that one and its element only.
    auto twice = parseXml("<Map id=\"M9\"><Camera id=\"D1001C01\" pos=\"100:100\" name=\"first\"/>"
                          "<Camera id=\"D1001C01\" pos=\"300:300\" name=\"second\"/></Map>");
    // Reloads the same scene. The earlier marker cannot be reached by id, so it is searched for
    // among the scene's graphics items.
    scene.loadItems(twice->RootElement());
    auto *later = qobject_cast<CMapLabelItem *>(scene.items().value("D1001C01"));
    QVERIFY(later);
    CMapLabelItem *earlier = nullptr;
    for (QGraphicsItem *item : static_cast<QGraphicsScene &>(scene).items()) {
        if (auto *m = dynamic_cast<CMapLabelItem *>(item); m && m != later)
            earlier = m;
    }
    QVERIFY(earlier);
    const QPointF earlierClose = earlier->mapToScene(earlier->closeRect().center());
    sendMouse(&scene, earlier, QEvent::GraphicsSceneMousePress, Qt::LeftButton, earlierClose);
    sendMouse(&scene, earlier, QEvent::GraphicsSceneMouseRelease, Qt::LeftButton, earlierClose);
    // Runs pending deferred deletions, so a marker scheduled for deletion is really gone before
    // the item list is compared.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(static_cast<QGraphicsScene &>(scene).items(), QList<QGraphicsItem *>{later});
    QCOMPARE(scene.items().value("D1001C01"), static_cast<QGraphicsWidget *>(later));
    // The later marker's element is now the only child, the one named "second".
    QCOMPARE(later->element(), twice->RootElement()->FirstChildElement());
    QCOMPARE(QByteArray(twice->RootElement()->FirstChildElement()->Attribute("name")), QByteArray("second"));
    QVERIFY(!twice->RootElement()->FirstChildElement()->NextSiblingElement());
}

// The close mark acts as a button does: at the release over it. A press on it that the
// operator drags away and lets go elsewhere leaves the marker, its element and its place.
void TestMapScene::closeMarkActsAtItsRelease_data()
{
    QTest::addColumn<bool>("releasedOnTheMark");
    QTest::newRow("released on the mark") << true;
    QTest::newRow("dragged off the mark") << false;
}

// Sends real input to a shown window, so the press and release go through the view and the scene's
// own mouse grabbing, not through sendMouse.
void TestMapScene::closeMarkActsAtItsRelease()
{
    QFETCH(bool, releasedOnTheMark);
    CEMapView view(true, nullptr);
    CMapScene scene(&view, true);
    auto doc = parseXml("<Map id=\"M9\"><Camera id=\"D1001C01\" pos=\"100:100\"/></Map>");
    scene.loadItems(doc->RootElement());
    auto *marker = qobject_cast<CMapLabelItem *>(scene.items().value("D1001C01"));
    QVERIFY(marker);
    view.QGraphicsView::setScene(&scene);
    view.resize(600, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.centerOn(marker);
    const QPointF before = marker->pos();
    // Converts a scene point to window coordinates, as QTest window events expect. The view maps
    // it to viewport coordinates, and the viewport's offset inside the view is then added.
    auto inWindow = [&view](const QPointF &scenePos) {
        return view.viewport()->mapTo(&view, view.mapFromScene(scenePos));
    };
    const QPoint press = inWindow(marker->mapToScene(marker->closeRect().center()));
    // The release lands either on the press point or 60 px right and down, well outside the 16 px
    // close mark.
    const QPoint release = releasedOnTheMark ? press : press + QPoint(60, 60);
    QWindow *window = view.windowHandle();
    QTest::mouseMove(window, press);
    QTest::mousePress(window, Qt::LeftButton, {}, press);
    QVERIFY(scene.items().contains("D1001C01")); // nothing goes at the press
    QTest::mouseMove(window, release);
    QTest::mouseRelease(window, Qt::LeftButton, {}, release);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(scene.items().contains("D1001C01"), !releasedOnTheMark);
    QCOMPARE(doc->RootElement()->FirstChildElement() != nullptr, !releasedOnTheMark);
    // When the release is dragged off, the marker has not moved either: a press that starts on the
    // close mark does not drag it.
    if (!releasedOnTheMark)
        QCOMPARE(marker->pos(), before);
}

// setText builds one CMapScene per map, keyed by map id, and the picture arrives later, so the
// scene rect is waited for. An 800 x 600 picture plus 500 on each side gives
// (-500,-500,1800,1600). By the same margin, M3's 1400 x 1300 rect matches a 400 x 300 picture.
void TestMapScene::sceneFromDocument()
{
    CEMapView view(true, nullptr);
    CPictureMapDocument doc;
    QVERIFY(doc.setText(m_fx->documentText().constData(), &view));
    CMapScene *m1 = view.scenes().value("M1");
    QVERIFY(m1);
    // The 800 x 600 picture comes from the loopback server into the maps folder.
    QTRY_COMPARE(m1->sceneRect(), QRectF(-500, -500, 1800, 1600));
    QCOMPARE(m1->picture().size(), QSize(800, 600));
    QVERIFY(QFile::exists(m_fx->appPath() + "/maps/headquarters.png"));
    QCOMPARE(m1->items().keys(), (QStringList{"D1001A1", "D1001C01", "D1002C02", "D2001", "M3"}));
    QCOMPARE(m1->items().value("D1001C01")->pos(), QPointF(120, 80));
    auto *link = qobject_cast<CMapImageItem *>(m1->items().value("M3"));
    QVERIFY(link);
    QCOMPARE(link->pos(), QPointF(700, 520));
    QCOMPARE(link->text(), CInitLanguage::instance()->translate("Map") + ":" + QString::fromUtf8("北门"));
    // The nested map has its own scene with its own markers.
    CMapScene *m3 = view.scenes().value("M3");
    QVERIFY(m3);
    QCOMPARE(m3->items().keys(), (QStringList{"D1003", "D1004C01"}));
    QTRY_COMPARE(m3->sceneRect(), QRectF(-500, -500, 1400, 1300));
    // No message was requested, so both pictures loaded without a reported failure.
    QVERIFY(ModalSeam::requests().isEmpty());
}

// Each row pairs a picture name that the fixture's server answers badly with the translation key
// of the message expected for it.
void TestMapScene::failedDownload_data()
{
    QTest::addColumn<QByteArray>("picture");
    QTest::addColumn<QString>("key");
    QTest::newRow("not on the server") << QByteArray("../../escape/missing.png") << "Tip.Http file error status!";
    QTest::newRow("closed mid picture") << QByteArray("cut.png") << "Tip.Http file connection closed!";
    QTest::newRow("chunked answer") << QByteArray("chunked.png") << "Tip.Http file broken answer!";
    QTest::newRow("closed before any picture byte") << QByteArray("nobody.png") << "Tip.Http file connection closed!";
    QTest::newRow("length above the largest answer") << QByteArray("overlimit.png") << "Tip.Http file broken answer!";
}

// Whatever went wrong, exactly one critical message with the row's text is requested, the picture
// stays null, and all five markers still load.
void TestMapScene::failedDownload()
{
    QFETCH(QByteArray, picture);
    QFETCH(QString, key);
    QByteArray text = m_fx->documentText();
    text.replace("headquarters.png", picture);
    CEMapView view(true, nullptr);
    CPictureMapDocument doc;
    QVERIFY(doc.setText(text.constData(), &view));
    CMapScene *m1 = view.scenes().value("M1");
    // The picture name is cut to its file name: nothing is written outside "maps".
    QVERIFY(!QFile::exists(m_fx->appPath() + "/../escape/missing.png"));
    // Only the last path part is used locally, so "../../escape/missing.png" would become
    // maps/missing.png, and that must not exist either.
    const QString local = m_fx->appPath() + "/maps/" + QFileInfo(QString::fromUtf8(picture)).fileName();
    QVERIFY(!QFile::exists(local));
    // The message names the failure that happened, once the fetch has ended.
    QTRY_COMPARE(ModalSeam::requests().size(), 1);
    QCOMPARE(ModalSeam::requests().value(0).icon, QMessageBox::Critical);
    QCOMPARE(ModalSeam::requests().value(0).text, CInitLanguage::instance()->translate(key));
    QCOMPARE(m1->items().size(), 5);
    QVERIFY(m1->picture().isNull());
}

// A file that arrives whole but is no picture is told as a download failure is.
void TestMapScene::downloadedFileIsNoPicture()
{
    // The download completes, but the bytes do not load as an image.
    QByteArray text = m_fx->documentText();
    text.replace("headquarters.png", "notapicture.png");
    CEMapView view(true, nullptr);
    CPictureMapDocument doc;
    QVERIFY(doc.setText(text.constData(), &view));
    CMapScene *m1 = view.scenes().value("M1");
    QVERIFY(m1);
    QTRY_COMPARE(ModalSeam::requests().size(), 1);
    QCOMPARE(ModalSeam::requests().value(0).icon, QMessageBox::Critical);
    QCOMPARE(ModalSeam::requests().value(0).text,
             CInitLanguage::instance()->translate(QStringLiteral("Tip.Map file is not a picture!")));
    QVERIFY(m1->picture().isNull());
    QCOMPARE(m1->items().size(), 5);
}

// A picture's name is a file name: a "#", "?" or "%" in it asks the server for that file, and
// the picture is kept under that name.
void TestMapScene::pictureNameWithAddressMarks_data()
{
    QTest::addColumn<QString>("picture");
    QTest::newRow("#") << QString("floor #2.png");
    QTest::newRow("?") << QString("floor?2.png");
    // "%20" would read as an escaped space. The file must still be saved as "floor%202.png".
    QTest::newRow("% before two hex digits") << QString("floor%202.png");
    QTest::newRow("% alone") << QString("floor 100%.png");
}

// Each row puts a character with meaning in a URL into the name. The picture must still arrive at
// 800 x 600, be saved under exactly that name and raise no message.
void TestMapScene::pictureNameWithAddressMarks()
{
    QFETCH(QString, picture);
    QByteArray text = m_fx->documentText();
    text.replace("headquarters.png", picture.toUtf8());
    CEMapView view(true, nullptr);
    CPictureMapDocument doc;
    QVERIFY(doc.setText(text.constData(), &view));
    CMapScene *m1 = view.scenes().value("M1");
    QVERIFY(m1);
    QTRY_COMPARE(m1->picture().size(), QSize(800, 600));
    QVERIFY(QFile::exists(m_fx->appPath() + "/maps/" + picture));
    QVERIFY(ModalSeam::requests().isEmpty());
}

void TestMapScene::latePicture_data()
{
    QTest::addColumn<QByteArray>("picture");
    QTest::newRow("lower-case length, body after the head") << QByteArray("late-headquarters.png");
    QTest::newRow("no length, closed after the body") << QByteArray("open-headquarters.png");
}

// Comparing the saved file's size with the demo picture checks that a body that arrives late, or
// one ended only by the connection closing, is not cut short.
void TestMapScene::latePicture()
{
    // A picture whose body comes in a later packet is written whole and shown.
    QFETCH(QByteArray, picture);
    QByteArray text = m_fx->documentText();
    text.replace("headquarters.png", picture);
    CEMapView view(true, nullptr);
    CPictureMapDocument doc;
    QVERIFY(doc.setText(text.constData(), &view));
    CMapScene *m1 = view.scenes().value("M1");
    QVERIFY(m1);
    QTRY_COMPARE(m1->sceneRect(), QRectF(-500, -500, 1800, 1600));
    QCOMPARE(m1->picture().size(), QSize(800, 600));
    QCOMPARE(QFileInfo(m_fx->appPath() + "/maps/" + QString::fromUtf8(picture)).size(),
             qint64(demoFile("maps/headquarters.png").size()));
    QVERIFY(ModalSeam::requests().isEmpty());
}

// Shows map M2 and feeds drops straight to the view's handler, then reads the result from M2's
// element and id map.
void TestMapScene::drops()
{
    DropView view;
    view.resize(800, 600);
    CPictureMapDocument doc;
    QVERIFY(doc.setText(m_fx->documentText().constData(), &view));
    view.showMap("M2");
    CMapScene *m2 = view.currentScene();
    QVERIFY(m2);
    TiXmlElement *m2Element = m2->mapElement();

    // Two channels of one device: each becomes an "IDEV" marker of its own, known by its channel;
    // the same channel again is refused, and an unknown one adds nothing.
    QMimeData channels;
    channels.setData("application/x-qabstractitemmodeldatalist",
                     itemModelData({"D1001C03", "D1001C04", "D1001C03", "NOPE"}));
    const QPoint at = view.mapFromScene(QPointF(200, 150));
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &channels, Qt::LeftButton, Qt::NoModifier);
    const QString tagsBefore = childTags(m2Element);
    view.dropEvent(&drop);
    // The event is accepted, yet its action is set to IgnoreAction, so the drag source sees
    // neither a copy nor a move.
    QCOMPARE(drop.dropAction(), Qt::IgnoreAction);
    QVERIFY(drop.isAccepted());
    // Both new elements carry device id D1001 and are appended after whatever M2 already had.
    QCOMPARE(childTags(m2Element), tagsBefore + (tagsBefore.isEmpty() ? "" : ",") + "IDEV:D1001,IDEV:D1001");
    QCOMPARE(QByteArray(m2Element->LastChild()->ToElement()->Attribute("channel")), QByteArray("D1001C04"));
    QVERIFY(m2->items().contains("D1001C04"));
    TiXmlElement *idev = m2Element->LastChild()->PreviousSibling()->ToElement();
    QCOMPARE(QByteArray(idev->Value()), QByteArray("IDEV"));
    QCOMPARE(QByteArray(idev->Attribute("id")), QByteArray("D1001"));
    QCOMPARE(QByteArray(idev->Attribute("channel")), QByteArray("D1001C03"));
    QCOMPARE(QByteArray(idev->Attribute("channelType")), QByteArray("0"));
    // The drop point's scene coordinates, (200,150), become posx and posy.
    QCOMPARE(QByteArray(idev->Attribute("posx")), QByteArray("200"));
    QCOMPARE(QByteArray(idev->Attribute("posy")), QByteArray("150"));
    QVERIFY(m2->items().contains("D1001C03"));
    // Each marker reads as its channel.
    for (const char *channel : {"D1001C03", "D1001C04"}) {
        auto *marker = qobject_cast<CMapLabelItem *>(m2->items().value(channel));
        QVERIFY(marker);
        QCOMPARE(marker->text(), CDeviceManager::getChannelFullName(channel));
    }

    // An image source from the drag list becomes an "IIMG" link; its own map's source adds nothing.
    CListWidgetWithDrag list;
    // The entry holds M1's image element; makeMimeData builds the drag payload from the list's
    // current item.
    auto *entry = new CMyListWidgetItem("Headquarters", view.findImage("M1"), &list);
    list.setCurrentItem(entry);
    std::unique_ptr<MyMimeData> mine(list.makeMimeData());
    // hasFormat accepts "mydata" exactly, case included, while formats() does not list it. So
    // MyMimeData answers this check itself rather than from stored data.
    QVERIFY(mine->hasFormat("mydata"));
    QVERIFY(!mine->hasFormat("MyData"));
    QVERIFY(!mine->formats().contains("mydata"));
    QCOMPARE(mine->text(), QString("Headquarters"));
    QDropEvent linkDrop(at, Qt::MoveAction, mine.get(), Qt::LeftButton, Qt::NoModifier);
    view.dropEvent(&linkDrop);
    TiXmlElement *iimg = m2Element->LastChild()->ToElement();
    QCOMPARE(QByteArray(iimg->Value()), QByteArray("IIMG"));
    QCOMPARE(QByteArray(iimg->Attribute("id")), QByteArray("M1"));
    // The link's name is copied from M1's image element.
    QCOMPARE(QByteArray(iimg->Attribute("name")), QByteArray(view.findImage("M1")->Attribute("name")));
    auto *linkMarker = qobject_cast<CMapImageItem *>(m2->items().value("M1"));
    QVERIFY(linkMarker);
    // Named as the map's picture entry is, in the document's encoding.
    QCOMPARE(linkMarker->text(), CInitLanguage::instance()->translate("Map") + ":" + QString::fromUtf8("总部大楼"));
    const QString before = childTags(m2Element);
    // Pointing the entry at M2's own image and dropping onto M2 must leave the children unchanged,
    // so a map gets no link to itself.
    entry->setElement(view.findImage("M2"));
    std::unique_ptr<MyMimeData> own(list.makeMimeData());
    QDropEvent ownDrop(at, Qt::MoveAction, own.get(), Qt::LeftButton, Qt::NoModifier);
    view.dropEvent(&ownDrop);
    QCOMPARE(childTags(m2Element), before);
}

void TestMapScene::removal()
{
    CEMapView view(true, nullptr);
    CPictureMapDocument doc;
    QVERIFY(doc.setText(m_fx->documentText().constData(), &view));
    CMapScene *m1 = view.scenes().value("M1");
    CMapScene *m3 = view.scenes().value("M3");
    TiXmlElement *m1Element = m1->mapElement();
    QSignalSpy changed(m1, &CMapScene::itemChanged);
    QSignalSpy updated(m1, &CMapScene::updateItems);
    m1->removeItem(QStringLiteral("D1001C01"));
    QVERIFY(!m1->items().contains("D1001C01"));
    QVERIFY(!childTags(m1Element).contains("D1001C01"));
    m1->removeItem(QStringLiteral("no such id"));
    // Each removeItem call emits itemChanged and updateItems, even for an unknown id: two calls
    // give two of each.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(updated.count(), 2);
    // Removing the link deletes the nested map's element: its scene lets go of it.
    QVERIFY(m3->mapElement());
    // Removing the M3 link also deletes the nested map's element. M3's scene then holds no map
    // element, and none of its markers holds an element.
    m1->removeItem(QStringLiteral("M3"));
    QVERIFY(!m3->mapElement());
    for (QGraphicsWidget *w : m3->items())
        QVERIFY(!qobject_cast<CMapLabelItem *>(w)->element());
    m3->removeAll(); // touches no deleted element
    // removeAll clears both M1's id map and its element's children.
    m1->removeAll();
    QVERIFY(m1->items().isEmpty());
    QVERIFY(!m1Element->FirstChildElement());
    // Removing the maps with their elements, parents before nested ones.
    view.clearMaps(true);
    QVERIFY(view.scenes().isEmpty());
}

// QTEST_MAIN supplies main with an application object, which the views and the shown window need.
QTEST_MAIN(TestMapScene)
#include "tst_mapscene.moc"
