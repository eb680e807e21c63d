#include "ceditmapsources.h"
#include "cemapview.h"
#include "cinitlanguage.h"
#include "clistwidgetwithdrag.h"
#include "cmaplabelitem.h"
#include "cmapscene.h"
#include "cthumbnail.h"
#include "helper_mapfixture.h"
#include "loopbackhttpserver.h"
#include "mapdocument.h"
#include "modalseam.h"
#include "textfit.h"

#include <tinyxml.h>

#include <QtWidgets>
#include <QtTest>

namespace {

// Widgets of the panel and the editor by their object names.
template <typename T = QWidget>
T *child(QWidget *parent, const char *name)
{
    T *w = parent->findChild<T *>(QString::fromLatin1(name));
    Q_ASSERT(w);
    return w;
}
QSlider *slider(CEMapView &v) { return child<QSlider>(v.panel(), "slider"); }
QToolButton *button(CEMapView &v, const char *name) { return child<QToolButton>(v.panel(), name); }

QPixmap filled(int w, int h)
{
    QPixmap p(w, h);
    p.fill(Qt::darkGreen);
    return p;
}

} // namespace

class TestMapView : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_fx = std::make_unique<MapFixture>(); }
    void cleanup() { m_fx.reset(); }
    void panel();
    void zoomSteps_data();
    void zoomSteps();
    void zoomWithoutPicture();
    void wheel_data();
    void wheel();
    void panButtons();
    void picturesComeWhileTheMapIsUsed();
    void markerDragLeavesTheCentre_data();
    void markerDragLeavesTheCentre();
    void mapsGoFromUnderAMarkersSignals_data();
    void mapsGoFromUnderAMarkersSignals();
    void thumbnailRectangle();
    void thumbnailFollowsAMapSwitch_data();
    void thumbnailFollowsAMapSwitch();
    void thumbnailClickMovesView();
    void thumbnailToggle();
    void thumbnailFollowsTheViewsShape_data();
    void thumbnailFollowsTheViewsShape();
    void thumbnailForgetsARemovedMap_data();
    void thumbnailForgetsARemovedMap();
    void thumbnailStandsForTheShownMap_data();
    void thumbnailStandsForTheShownMap();
    void alarms();
    void alarmEndCountsOnTheMarkersMap();
    void arrowsGoOnFromAnAlarmsMarker();
    void switchByElement();
    void sourceEditor();
    void sourceEditorCopy();
    void listRightClick();
    void pictureNameInTheDocumentsEncoding_data();
    void pictureNameInTheDocumentsEncoding();
    void mapsWhosePicturesShareAFileName();

private:
    // What the view shows: the map point in the middle of its window.
    static QPointF inSight(const CEMapView &view) { return view.mapToScene(view.viewport()->rect().center()); }
    // A view showing M1 of the demo document with its picture loaded.
    void loadDemo(CEMapView &view, CPictureMapDocument &doc)
    {
        view.resize(800, 600);
        QVERIFY(doc.setText(m_fx->documentText().constData(), &view));
        view.showMap("M1");
        QTRY_VERIFY(!view.currentScene()->picture().isNull());
        // Shown again now that the picture is there, so the overview gets it too.
        view.switchMapScene(QStringLiteral("M1"), QPointF(0, 0));
    }
    std::unique_ptr<MapFixture> m_fx;
};

// A picture named in Chinese: the document declared GB18030 (or whose text is not all UTF-8)
// names it in GB18030 (站台: d5 be cc a8, UTF-8 bytes as well), a UTF-8 document in UTF-8; either
// way the picture is asked for by its name (in UTF-8, percent-encoded).
void TestMapView::pictureNameInTheDocumentsEncoding_data()
{
    QTest::addColumn<QByteArray>("declaration");
    QTest::addColumn<QByteArray>("mapName");
    QTest::addColumn<QByteArray>("image");
    const QByteArray platform = "\xd5\xbe\xcc\xa8", southGate = "\xc4\xcf\xc3\xc5"; // 站台, 南门
    QTest::newRow("declared GB18030") << QByteArray("GB18030") << QByteArray("Depot") << platform;
    QTest::newRow("declared UTF-8, a name not UTF-8") << QByteArray("UTF-8") << southGate << platform;
    QTest::newRow("UTF-8") << QByteArray("UTF-8") << QString::fromUtf8("南门").toUtf8() << QString::fromUtf8("站台").toUtf8();
}

void TestMapView::pictureNameInTheDocumentsEncoding()
{
    QFETCH(QByteArray, declaration);
    QFETCH(QByteArray, mapName);
    QFETCH(QByteArray, image);
    const QByteArray text = "<?xml version=\"1.0\" encoding=\"" + declaration + "\"?>\n<EMap><Images imgRoot=\""
                            + m_fx->server.url("/maps/") + "\"><IMG id=\"M1\" name=\"" + mapName + "\" image=\"" + image
                            + ".png\"/></Images><Maps><Map id=\"M1\"/></Maps></EMap>";
    CEMapView view(false, nullptr);
    CPictureMapDocument doc;
    QVERIFY(doc.setText(text.constData(), &view));
    const QByteArray wanted = "GET /maps/" + QUrl::toPercentEncoding(QString::fromUtf8("站台")) + ".png ";
    QTRY_VERIFY(!m_fx->server.requests().isEmpty());
    QVERIFY2(m_fx->server.requests().constFirst().startsWith(wanted), m_fx->server.requests().constFirst().constData());
}

namespace {
QByteArray pngOfSize(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
} // namespace

// Two maps whose pictures have one file name in different folders of the server: the view
// loads them one after the other into the maps folder, and each map shows its own picture,
// not the one downloaded after it under the same name.
void TestMapView::mapsWhosePicturesShareAFileName()
{
    LoopbackHttpServer server;
    QVERIFY(server.start([](const QByteArray &path, const QByteArray &) {
        if (path == "/site/north/plan.png")
            return LoopbackHttpServer::ok(pngOfSize(40, 30));
        if (path == "/site/south/plan.png")
            return LoopbackHttpServer::ok(pngOfSize(60, 50));
        return LoopbackHttpServer::ok("missing", 404, "Not Found");
    }));
    const QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<EMap><Images imgRoot=\""
                            + server.url("/site/") + "\"><IMG id=\"M1\" name=\"North\" image=\"north/plan.png\"/>"
                            + "<IMG id=\"M2\" name=\"South\" image=\"south/plan.png\"/></Images>"
                            + "<Maps><Map id=\"M1\"/><Map id=\"M2\"/></Maps></EMap>";
    CEMapView view(false, nullptr);
    CPictureMapDocument doc;
    QVERIFY(doc.setText(text.constData(), &view));
    QCoreApplication::sendPostedEvents();
    view.showMap("M1");
    QTRY_VERIFY(!view.currentScene()->picture().isNull());
    QCOMPARE(view.currentScene()->picture().size(), QSize(40, 30));
    view.showMap("M2");
    QTRY_VERIFY(!view.currentScene()->picture().isNull());
    QCOMPARE(view.currentScene()->picture().size(), QSize(60, 50));
    QVERIFY(ModalSeam::requests().isEmpty());
}

void TestMapView::panel()
{
    CEMapView view(false, nullptr);
    QCOMPARE(view.panel()->pos(), QPoint(10, 10));
    QCOMPARE(slider(view)->minimum(), 1);
    QCOMPARE(slider(view)->maximum(), 100);
    QCOMPARE(slider(view)->value(), 50);
    QCOMPARE(button(view, "up")->geometry(), QRect(20, 0, 16, 16));
    QCOMPARE(slider(view)->geometry(), QRect(18, 72, 21, 131));
    QCOMPARE(button(view, "larger")->geometry(), QRect(20, 59, 16, 16));
    QCOMPARE(view.dragMode(), QGraphicsView::ScrollHandDrag);
    QVERIFY(!QIcon(":/images/up.png").isNull());
    QVERIFY(!QPixmap(":/images/map_camera.png").isNull());
    QVERIFY(!QPixmap(":/resources/icon/close_white.png").isNull());
}

void TestMapView::zoomSteps_data()
{
    QTest::addColumn<int>("to");
    QTest::addColumn<double>("factor");
    QTest::newRow("52") << 52 << 1.265625;
    QTest::newRow("49") << 49 << 1 / 1.125;
    QTest::newRow("100") << 100 << std::pow(1.125, 50);
    QTest::newRow("1") << 1 << std::pow(1.125, -49);
    QTest::newRow("101 refused") << 101 << 1.0;
}

void TestMapView::zoomSteps()
{
    QFETCH(int, to);
    QFETCH(double, factor);
    CEMapView view(false, nullptr);
    CPictureMapDocument doc;
    loadDemo(view, doc);
    QSignalSpy zoomed(&view, &CEMapView::zoomChanged);
    view.on_zoomChanged(to);
    QVERIFY(qAbs(view.transform().m11() / factor - 1) < 1e-9);
    QVERIFY(qAbs(view.transform().m22() / factor - 1) < 1e-9);
    QCOMPARE(zoomed.count(), factor == 1.0 ? 0 : 1);
    if (factor != 1.0)
        QCOMPARE(zoomed.value(0).value(0).toInt(), to);
    // The buttons set the slider one step from the current zoom.
    const int before = int(view.zoom());
    button(view, "larger")->click();
    QCOMPARE(slider(view)->value(), qMin(before + 1, 100));
}

void TestMapView::zoomWithoutPicture()
{
    CEMapView view(false, nullptr);
    QSignalSpy zoomed(&view, &CEMapView::zoomChanged);
    slider(view)->setValue(60);
    // Nothing to zoom: the slider stays at the zoom the view has.
    QCOMPARE(slider(view)->value(), 50);
    QCOMPARE(view.zoom(), 50.0);
    QCOMPARE(view.transform().m11(), 1.0);
    QCOMPARE(zoomed.count(), 0);
}

// Turns of the wheel on the map, as the window gets them: a notch (120) away from the user
// zooms out one step, toward the user in one step, and a finer wheel's parts add up to a notch.
void TestMapView::wheel_data()
{
    QTest::addColumn<QList<int>>("deltas");
    QTest::addColumn<int>("zoom");
    QTest::newRow("one notch away") << QList<int>{120} << 49;
    QTest::newRow("one notch toward") << QList<int>{-120} << 51;
    QTest::newRow("three notches away") << QList<int>{360} << 47;
    QTest::newRow("half a notch away") << QList<int>{60} << 50;
    QTest::newRow("half a notch toward") << QList<int>{-60} << 50;
    QTest::newRow("two halves away") << QList<int>{60, 60} << 49;
    QTest::newRow("two halves toward") << QList<int>{-60, -60} << 51;
    QTest::newRow("eight eighths of a notch away") << QList<int>{15, 15, 15, 15, 15, 15, 15, 15} << 49;
    QTest::newRow("half away, half back") << QList<int>{60, -60} << 50;
    QTest::newRow("a notch and a half toward, then half") << QList<int>{-180, -60} << 52;
}

void TestMapView::wheel()
{
    QFETCH(QList<int>, deltas);
    QFETCH(int, zoom);
    CEMapView view(false, nullptr);
    CPictureMapDocument doc;
    loadDemo(view, doc);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QPointF before = inSight(view);
    const QPoint at = view.viewport()->rect().center();
    for (int delta : deltas) {
        QWheelEvent event(at, view.viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &event);
    }
    QCOMPARE(int(view.zoom()), zoom);
    QCOMPARE(slider(view)->value(), zoom);
    if (zoom == 50)
        QCOMPARE(inSight(view), before); // never scrolls
}

void TestMapView::panButtons()
{
    CEMapView view(false, nullptr);
    CPictureMapDocument doc;
    loadDemo(view, doc);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const auto near = [](const QPointF &a, const QPoint &b) { return (a - b).manhattanLength() <= 2; };
    view.translateto(QPoint(400, 300));
    // An arrow brings into sight what lies that way on the map.
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(button(view, "right"), Qt::LeftButton);
    QCOMPARE(view.center(), QPoint(550, 300));
    QVERIFY2(near(inSight(view), QPoint(550, 300)), qPrintable(QStringLiteral("%1,%2").arg(inSight(view).x()).arg(inSight(view).y())));
    QTest::mouseClick(button(view, "up"), Qt::LeftButton);
    QCOMPARE(view.center(), QPoint(550, 250));
    QTest::mouseClick(button(view, "left"), Qt::LeftButton);
    QCOMPARE(view.center(), QPoint(500, 250));
    QVERIFY(near(inSight(view), QPoint(500, 250)));
    QTest::mouseClick(button(view, "down"), Qt::LeftButton);
    QTest::mouseClick(button(view, "down"), Qt::LeftButton);
    QCOMPARE(view.center(), QPoint(500, 350));
    QVERIFY(near(inSight(view), QPoint(500, 350)));
    // Dragging moves the centre by the pointer's way in view pixels.
    view.translateto(QPoint(300, 350));
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(260, 330));
    QCOMPARE(view.center(), QPoint(340, 320));
    // Zoomed in eight steps (1.125^8, about 2.57 view pixels a unit): the same way is 16 by 12 units.
    view.on_zoomChanged(58);
    view.translateto(QPoint(400, 300));
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(260, 330));
    QCOMPARE(view.center(), QPoint(416, 288));
}

// A slow picture server: the maps are there at once and the view answers the operator while
// their pictures come; a picture shows when it has come.
void TestMapView::picturesComeWhileTheMapIsUsed()
{
    LoopbackHttpServer slow;
    QVERIFY(slow.start([](const QByteArray &path, const QByteArray &) {
        LoopbackHttpServer::Answer a = demoMapAnswer(path);
        a.delayMs = 2000;
        return a;
    }));
    QByteArray text = m_fx->documentText();
    text.replace(":" + QByteArray::number(m_fx->server.port()) + "/", ":" + QByteArray::number(slow.port()) + "/");
    CEMapView view(false, nullptr);
    view.resize(800, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    CPictureMapDocument doc;
    QElapsedTimer took;
    took.start();
    QVERIFY(doc.setText(text.constData(), &view));
    view.showMap("M1");
    QVERIFY2(took.elapsed() < 1500, qPrintable(QString::number(took.elapsed())));
    QVERIFY(view.currentScene()->picture().isNull());
    QCOMPARE(view.currentScene()->items().size(), 5);
    // The panel answers meanwhile.
    const QPoint before = view.center();
    QTest::mouseClick(button(view, "down"), Qt::LeftButton);
    QCOMPARE(view.center(), before + QPoint(0, 50));
    QTRY_VERIFY_WITH_TIMEOUT(!view.currentScene()->picture().isNull(), 15000);
    QCOMPARE(view.currentScene()->picture().size(), QSize(800, 600));
    QVERIFY(ModalSeam::requests().isEmpty());
}

void TestMapView::markerDragLeavesTheCentre_data()
{
    QTest::addColumn<bool>("editable");
    QTest::newRow("editor: the marker moves") << true;
    QTest::newRow("view: a press on the marker") << false;
}

// A press on a marker and a release elsewhere moves the marker (or nothing), not the map: the
// centre the overview and the arrows work from stays where the map stands.
void TestMapView::markerDragLeavesTheCentre()
{
    QFETCH(bool, editable);
    CEMapView view(editable, nullptr);
    CPictureMapDocument doc;
    loadDemo(view, doc);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.translateto(QPoint(400, 300));
    QGraphicsItem *marker = view.currentScene()->items().value("D1001C01");
    QVERIFY(marker);
    const QPointF markerAt = marker->pos();
    auto inWindow = [&view](const QPointF &scenePos) {
        return view.viewport()->mapTo(&view, view.mapFromScene(scenePos));
    };
    const QPoint press = inWindow(marker->mapToScene(marker->boundingRect().topLeft() + QPointF(8, 13)));
    QGraphicsItem *hit = view.itemAt(view.viewport()->mapFrom(&view, press));
    QVERIFY(hit == marker || marker->isAncestorOf(hit));
    const QPoint release = press + QPoint(60, 40);
    QWindow *window = view.windowHandle();
    QTest::mouseMove(window, press);
    QTest::mousePress(window, Qt::LeftButton, {}, press);
    QTest::mouseMove(window, press + QPoint(30, 20));
    QTest::mouseMove(window, release);
    QTest::mouseRelease(window, Qt::LeftButton, {}, release);
    QCOMPARE(marker->pos(), editable ? markerAt + QPointF(60, 40) : markerAt);
    QCOMPARE(view.center(), QPoint(400, 300));
    // The arrows go on from the map's place.
    button(view, "up")->click();
    QCOMPARE(view.center(), QPoint(400, 250));
}

// A slot of a marker's first signal for a click may stand in a box, inside which the maps come
// again: every scene goes, with the marker. The mouse event is over by then, and the marker's
// further signals for that click are not sent.
void TestMapView::mapsGoFromUnderAMarkersSignals_data()
{
    QTest::addColumn<QString>("click");
    QTest::newRow("left press") << "left";
    QTest::newRow("right press") << "right";
    QTest::newRow("double click") << "double";
}

void TestMapView::mapsGoFromUnderAMarkersSignals()
{
    QFETCH(QString, click);
    CEMapView view(false, nullptr);
    CPictureMapDocument doc;
    loadDemo(view, doc);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto *marker = qobject_cast<CMapLabelItem *>(view.currentScene()->items().value("D1001C01"));
    QVERIFY(marker);
    view.centerOn(marker);
    const QPointer<CMapScene> scene = view.currentScene();
    QStringList sent;
    const auto first = [&] {
        sent << QStringLiteral("first");
        view.clearMaps(false);
    };
    const auto later = [&] { sent << QStringLiteral("later"); };
    if (click == QLatin1String("left")) {
        connect(marker, qOverload<>(&CMapLabelItem::Clicked), this, first);
        connect(marker, qOverload<QString>(&CMapLabelItem::Clicked), this, later);
        connect(marker, qOverload<void *>(&CMapLabelItem::Clicked), this, later);
    } else if (click == QLatin1String("right")) {
        connect(marker, qOverload<>(&CMapLabelItem::RClicked), this, first);
        connect(marker, qOverload<QString>(&CMapLabelItem::RClicked), this, later);
        connect(marker, qOverload<void *>(&CMapLabelItem::RClicked), this, later);
    } else {
        connect(marker, qOverload<>(&CMapLabelItem::DoubleClicked), this, first);
        connect(marker, qOverload<QString>(&CMapLabelItem::DoubleClicked), this, later);
        connect(marker, qOverload<void *>(&CMapLabelItem::DoubleClicked), this, later);
    }
    const QPoint at = view.mapFromScene(marker->pos()) + marker->boundingRect().center().toPoint();
    if (click == QLatin1String("double"))
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, at);
    else
        QTest::mousePress(view.viewport(), click == QLatin1String("left") ? Qt::LeftButton : Qt::RightButton, {}, at);
    QTRY_VERIFY(!scene);
    QCOMPARE(sent, QStringList{"first"});
    QVERIFY(view.scenes().isEmpty());
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, at);
    // The view takes the document again.
    QVERIFY(doc.setText(m_fx->documentText().constData(), &view));
    view.showMap("M1");
    QVERIFY(view.currentScene()->items().value("D1001C01"));
}

void TestMapView::thumbnailRectangle()
{
    CThumbnail thumb;
    thumb.scaled(2); // no picture yet: nothing changes
    QCOMPARE(thumb.rectCorner(2), QPoint(200, 150));
    thumb.setPixmap(filled(1000, 750));
    thumb.scaled(2);
    thumb.translate(500, 375);
    QCOMPARE(thumb.rectCorner(2), QPoint(100, 75));
    QCOMPARE(thumb.offset(), QPoint(50, 38));
    QCOMPARE(thumb.toThumbnail(QPoint(500, 375)), QPoint(100, 75));
    // Below 1 the rectangle covers the overview and stays put.
    thumb.scaled(0.5);
    thumb.translate(900, 700);
    QCOMPARE(thumb.rectCorner(2), QPoint(200, 150));
    QCOMPARE(thumb.offset(), QPoint(0, 0));
    // Aspect of the view: 1000 x 400 gives 80.
    thumb.setAspect(0.4);
    QCOMPARE(thumb.thumbHeight(), 80);
}

void TestMapView::thumbnailFollowsAMapSwitch_data()
{
    QTest::addColumn<bool>("withCentre");
    QTest::newRow("shown from the list") << false;
    QTest::newRow("switched to at a place") << true;
}

// Zoomed in on one map, the operator switches to a map of another size: the overview's
// rectangle is the view's on the new map, its size at the kept zoom and its place at the new
// centre, without a pan first.
void TestMapView::thumbnailFollowsAMapSwitch()
{
    QFETCH(bool, withCentre);
    CEMapView view(false, nullptr);
    CPictureMapDocument doc;
    loadDemo(view, doc); // M1: 800 x 600
    QTRY_VERIFY(!view.scenes().value("M2")->picture().isNull()); // M2: 640 x 480
    CThumbnail *thumb = view.thumbnail();
    thumb->toggle()->click();
    slider(view)->setValue(60);
    QCOMPARE(int(view.zoom()), 60);
    view.translateto(QPoint(500, 400));
    const QPoint onM1 = thumb->rectCorner(2);
    const QPoint placeOnM1 = thumb->offset();

    if (withCentre)
        QVERIFY(view.switchMapScene(QStringLiteral("M2"), QPointF(200, 150)));
    else
        view.showMap(QStringLiteral("M2"));
    const QPoint centre = withCentre ? QPoint(200, 150) : QPoint(320, 240);
    QCOMPARE(view.center(), centre);
    QCOMPARE(int(view.zoom()), 60);
    const int th = thumb->thumbHeight();
    const double spans = 640 * std::pow(1.125, 10) / view.width();
    const QPoint corner(int(200 / spans), int(th / spans));
    QCOMPARE(thumb->rectCorner(2), corner);
    QVERIFY(corner != onM1);
    QCOMPARE(thumb->offset(), QPoint(int(centre.x() * 200.0 / 640 - corner.x() / 2),
                                     int(centre.y() * double(th) / 480 - corner.y() / 2)));
    QVERIFY(thumb->offset() != placeOnM1);
}

void TestMapView::thumbnailClickMovesView()
{
    CEMapView view(false, nullptr);
    CPictureMapDocument doc;
    loadDemo(view, doc); // an 800 x 600 picture: ratios 0.25
    CThumbnail *thumb = view.thumbnail();
    thumb->toggle()->click();
    QSignalSpy asked(thumb, &CThumbnail::translateto);
    QTest::mouseClick(thumb, Qt::LeftButton, Qt::NoModifier, QPoint(100, 75));
    QCOMPARE(asked.value(0).value(0).toPoint(), QPoint(400, 300));
    QCOMPARE(view.center(), QPoint(400, 300));
    QTest::mouseClick(thumb, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
    QCOMPARE(asked.count(), 1);
    // Markers of the map are dots of the overview.
    QCOMPARE(thumb->points().size(), view.currentScene()->items().size());
    QVERIFY(thumb->points().contains(QPoint(30, 20))); // D1001C01 at (120, 80)
}

void TestMapView::thumbnailForgetsARemovedMap_data()
{
    QTest::addColumn<bool>("all");
    QTest::newRow("its map removed") << false;
    QTest::newRow("every map cleared") << true;
}

// A reset overview neither draws the old map's picture nor places a view rectangle over it.
void TestMapView::thumbnailForgetsARemovedMap()
{
    QFETCH(bool, all);
    CEMapView view(false, nullptr);
    CPictureMapDocument doc;
    loadDemo(view, doc);
    CThumbnail *thumb = view.thumbnail();
    thumb->toggle()->click();
    const QImage shown = thumb->grab().toImage();
    if (all)
        view.clearMaps(true);
    else
        view.removeMap(QStringLiteral("M1"));
    thumb->toggle()->click();
    thumb->scaled(2);
    thumb->translate(400, 300);
    QCOMPARE(thumb->rectCorner(2), QPoint(200, 150));
    QCOMPARE(thumb->offset(), QPoint(0, 0));
    // Drawn as a new overview is, not as the one that showed the map.
    CThumbnail fresh(&view);
    fresh.toggle()->click();
    const QImage now = thumb->grab().toImage();
    QCOMPARE(now, fresh.grab().toImage());
    QVERIFY(now != shown);
}

void TestMapView::thumbnailStandsForTheShownMap_data()
{
    QTest::addColumn<QString>("map");
    QTest::addColumn<bool>("picture"); // a late picture, else a marker removed
    QTest::newRow("the other map's late picture") << QString("M2") << true;
    QTest::newRow("the other map's marker removed") << QString("M2") << false;
    QTest::newRow("the shown map's late picture") << QString("M1") << true;
    QTest::newRow("the shown map's marker removed") << QString("M1") << false;
}

// Two maps, M1 shown: the overview shows M1 with its markers. A picture that reaches a map after
// it was shown, or a marker removed, changes the overview only when it is the shown map's.
void TestMapView::thumbnailStandsForTheShownMap()
{
    QFETCH(QString, map);
    QFETCH(bool, picture);
    CEMapView view(true, nullptr);
    CPictureMapDocument doc;
    loadDemo(view, doc); // M1: 800 x 600
    CMapScene *scene = view.scenes().value(map);
    QVERIFY(scene);
    QTRY_VERIFY(!scene->picture().isNull());
    CThumbnail *thumb = view.thumbnail();
    thumb->toggle()->click();
    const QImage before = thumb->grab().toImage();
    const QList<QPoint> dots = thumb->points();
    QCOMPARE(dots.size(), view.currentScene()->items().size());

    const bool shown = map == QLatin1String("M1");
    QString removed;
    if (picture) {
        // A picture of another size and colour, as a download's late report gives it.
        const QString path = m_fx->appPath() + QStringLiteral("/late.png");
        QPixmap late(400, 300);
        late.fill(Qt::magenta);
        QVERIFY(late.save(path));
        scene->done(path);
    } else {
        removed = scene->items().firstKey();
        scene->removeItem(removed);
        QVERIFY(!scene->items().contains(removed));
    }
    QTest::qWait(0);
    thumb->repaint();
    const QImage after = thumb->grab().toImage();
    if (!shown) {
        // M2's event leaves M1's overview as it was.
        QCOMPARE(thumb->points(), dots);
        QCOMPARE(after, before);
        // Shown now, M2 has its own picture and markers in the overview.
        view.showMap(map);
        QCOMPARE(thumb->points().size(), scene->items().size());
        QCOMPARE(thumb->fromThumbnail(QPoint(200, thumb->thumbHeight())),
                 QPoint(scene->picture().width(), scene->picture().height()));
        return;
    }
    QCOMPARE(thumb->points().size(), scene->items().size());
    if (picture) {
        // The late picture drawn, the markers on its scale: D1001C01 at (120, 80) of 400 x 300.
        QCOMPARE(thumb->fromThumbnail(QPoint(200, thumb->thumbHeight())), QPoint(400, 300));
        QVERIFY(thumb->points().contains(QPoint(60, thumb->thumbHeight() * 80 / 300)));
        QCOMPARE(after.pixelColor(30, thumb->thumbHeight() - 20), QColor(Qt::magenta));
    } else {
        QVERIFY(after != before);
    }
}

void TestMapView::thumbnailFollowsTheViewsShape_data()
{
    QTest::addColumn<bool>("openFirst");
    QTest::newRow("opened before the resize") << true;
    QTest::newRow("opened after the resize") << false;
}

// The view made wide and low: the overview takes its shape, shows the whole picture in it, and
// a click on a place of the overview centres the view on that place of the map.
void TestMapView::thumbnailFollowsTheViewsShape()
{
    QFETCH(bool, openFirst);
    CEMapView view(false, nullptr);
    CPictureMapDocument doc;
    loadDemo(view, doc); // an 800 x 600 picture
    view.resize(640, 480);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    CThumbnail *thumb = view.thumbnail();
    if (openFirst)
        thumb->toggle()->click();
    const int before = thumb->thumbHeight();
    view.resize(1000, 300);
    QTRY_VERIFY(thumb->thumbHeight() < before - 20);
    if (!openFirst)
        thumb->toggle()->click();
    const int h = thumb->thumbHeight();
    QCOMPARE(thumb->size(), QSize(201, h + 1));
    // The picture's bottom-right quarter point, and its centre.
    for (const QPoint &place : {QPoint(600, 450), QPoint(400, 300)}) {
        const QPoint at(place.x() * 200 / 800, place.y() * h / 600);
        QTest::mouseClick(thumb, Qt::LeftButton, Qt::NoModifier, at);
        QVERIFY2((view.center() - place).manhattanLength() <= 8,
                 qPrintable(QStringLiteral("%1,%2 for %3,%4").arg(view.center().x()).arg(view.center().y())
                                .arg(place.x()).arg(place.y())));
    }
    // A marker's dot stands on its place: D1001C01 at (120, 80).
    QVERIFY(thumb->points().contains(QPoint(30, 80 * h / 600)));
}

void TestMapView::thumbnailToggle()
{
    CThumbnail thumb;
    QCOMPARE(thumb.size(), QSize(15, 15));
    thumb.toggle()->click();
    QCOMPARE(thumb.size(), QSize(201, 151));
    thumb.setPixmap(QPixmap()); // reset collapses, and the toggle shows it collapsed
    QCOMPARE(thumb.size(), QSize(15, 15));
    QVERIFY(!thumb.toggle()->isChecked());
    thumb.toggle()->click();
    QCOMPARE(thumb.size(), QSize(201, 151));
}

void TestMapView::alarms()
{
    CEMapView view(false, nullptr);
    CPictureMapDocument doc;
    loadDemo(view, doc);
    view.showMap("M2");
    CMapScene *m2 = view.currentScene();
    // The marker is on another map and this one shows no alarm: that map comes into view.
    QCOMPARE(view.on_emapAlarm("D1004C01", 1, 1), 0);
    CMapScene *m3 = view.scenes().value("M3");
    QCOMPARE(view.currentScene(), m3);
    auto *marker = qobject_cast<CMapLabelItem *>(m3->items().value("D1004C01"));
    QVERIFY(marker->blinkTimerId() > 0);
    QCOMPARE(m3->m_alarmCount, 1);
    QCOMPARE(view.center(), QPoint(200, 150));
    // While this map shows an alarm, one elsewhere does not take the view away: its marker
    // blinks on its own map, which counts it.
    QCOMPARE(view.on_emapAlarm("D2002", 1, 1), 0);
    QCOMPARE(view.currentScene(), m3);
    CMapScene *elsewhere = nullptr;
    for (CMapScene *scene : view.scenes()) {
        if (scene->items().contains("D2002"))
            elsewhere = scene;
    }
    QVERIFY(elsewhere && elsewhere != m3);
    QVERIFY(qobject_cast<CMapLabelItem *>(elsewhere->items().value("D2002"))->blinkTimerId() > 0);
    QCOMPARE(elsewhere->m_alarmCount, 1);
    QCOMPARE(view.on_emapAlarm("D2002", 1, 0), 0);
    QCOMPARE(elsewhere->m_alarmCount, 0);
    QCOMPARE(view.on_emapAlarm("D1004C01", 1, 0), 0);
    QCOMPARE(marker->blinkTimerId(), 0);
    QCOMPARE(marker->textColor(), int(Qt::white));
    QCOMPARE(m3->m_alarmCount, 0);
    QCOMPARE(view.on_emapAlarm("nowhere", 1, 1), -1);
    QCOMPARE(view.on_emapAlarm("nowhere", 1, 0), 0);
    QCOMPARE(view.on_emapAlarm("any", -1, 1), 0);
    Q_UNUSED(m2);
}

// An alarm's end lowers the count of the map that holds its marker, not of the map in view,
// and never below 0; the view then goes on following alarms.
void TestMapView::alarmEndCountsOnTheMarkersMap()
{
    CEMapView view(false, nullptr);
    CPictureMapDocument doc;
    loadDemo(view, doc);
    view.showMap("M2");
    CMapScene *m2 = view.currentScene();
    CMapScene *m3 = view.scenes().value("M3");
    QCOMPARE(view.on_emapAlarm("D1004C01", 1, 1), 0);
    QCOMPARE(view.currentScene(), m3);
    QCOMPARE(m3->m_alarmCount, 1);
    // The operator shows another map; the alarm ends meanwhile.
    view.showMap("M2");
    QCOMPARE(view.on_emapAlarm("D1004C01", 1, 0), 0);
    QCOMPARE(qobject_cast<CMapLabelItem *>(m3->items().value("D1004C01"))->blinkTimerId(), 0);
    QCOMPARE(m2->m_alarmCount, 0);
    QCOMPARE(m3->m_alarmCount, 0);
    // Back on the first map, an alarm elsewhere still brings its map into view.
    view.showMap("M3");
    QCOMPARE(view.on_emapAlarm("D2002", 1, 1), 0);
    CMapScene *other = view.currentScene();
    QVERIFY(other != m3);
    // A start repeated, then one end: the marker is still, the map counts no alarm.
    QCOMPARE(view.on_emapAlarm("D2002", 1, 1), 0);
    QCOMPARE(other->m_alarmCount, 1);
    QCOMPARE(view.on_emapAlarm("D2002", 1, 0), 0);
    QCOMPARE(other->m_alarmCount, 0);
    QCOMPARE(view.on_emapAlarm("D2002", 1, 0), 0);
    QCOMPARE(other->m_alarmCount, 0);
}

// An alarm of a marker on the map in sight puts the view on the marker: an arrow then moves on
// from the marker, not from where the view stood before the alarm.
void TestMapView::arrowsGoOnFromAnAlarmsMarker()
{
    CEMapView view(false, nullptr);
    CPictureMapDocument doc;
    loadDemo(view, doc);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(view.center(), QPoint(400, 300));
    QCOMPARE(view.on_emapAlarm("D1001C01", 1, 1), 0);
    QCOMPARE(view.currentScene()->mapId(), QStringLiteral("M1"));
    QVERIFY((inSight(view) - QPointF(120, 80)).manhattanLength() <= 2);
    QTest::mouseClick(button(view, "down"), Qt::LeftButton);
    QCOMPARE(view.center(), QPoint(120, 130));
    QVERIFY2((inSight(view) - QPointF(120, 130)).manhattanLength() <= 2,
             qPrintable(QStringLiteral("%1,%2").arg(inSight(view).x()).arg(inSight(view).y())));
}

void TestMapView::switchByElement()
{
    CEMapView view(true, nullptr);
    CPictureMapDocument doc;
    loadDemo(view, doc);
    // An element whose id has a scene is deleted, that scene shown.
    auto *copy = new TiXmlElement("Map");
    copy->SetAttribute("id", "M2");
    QVERIFY(view.switchMapScene(copy));
    QCOMPARE(view.currentScene(), view.scenes().value("M2"));
    QVERIFY(!view.switchMapScene(static_cast<TiXmlElement *>(nullptr)));
    // Removing the shown map takes its element out of the document.
    view.removeMap("M2");
    QVERIFY(!view.currentScene());
    QVERIFY(!view.scenes().contains("M2"));
    QCOMPARE(MapDoc::maps(doc.maps()).size(), 1);
    // Removing the parent of a nested map leaves the nested scene without its element.
    view.removeMap("M1");
    QVERIFY(!view.scenes().value("M3")->mapElement());
    view.removeMap("M3");
    QVERIFY(view.scenes().isEmpty());
}

void TestMapView::sourceEditor()
{
    QTextCodec *before = QTextCodec::codecForLocale();
    CEditMapSources editor;
    QCOMPARE(QTextCodec::codecForLocale(), before);
    QVERIFY(!child<QLineEdit>(&editor, "filepath")->isEnabled());
    QCOMPARE(editor.windowTitle(), QString("Form"));
    QCOMPARE(child<QLabel>(&editor, "label")->text(), CInitLanguage::instance()->translate("Emap.Picture Path:"));

    // Empty path (and empty name): the path's message; the dialog stays open.
    child<QPushButton>(&editor, "ok")->click();
    QCOMPARE(ModalSeam::requests().size(), 1);
    QCOMPARE(ModalSeam::requests().value(0).text, CInitLanguage::instance()->translate("Tip.The path of picture is empty!"));
    QCOMPARE(ModalSeam::requests().value(0).icon, QMessageBox::Warning);
    QCOMPARE(editor.result(), 0);
    QVERIFY(!QDir(m_fx->appPath() + "/maps").exists());

    // A cancelled file dialog empties the path.
    child<QLineEdit>(&editor, "filepath")->setText("/somewhere/a.png");
    ModalSeam::setAnswerer([](const ModalRequest &r) {
        return r.kind == ModalRequest::Dialog ? int(QDialog::Rejected) : int(QMessageBox::Ok);
    });
    child<QPushButton>(&editor, "browse")->click();
    QCOMPARE(child<QLineEdit>(&editor, "filepath")->text(), QString());
    QCOMPARE(ModalSeam::requests().last().objectName, QString("mapPictureFileDialog"));

    // A picture's path, and a name, longer than their fields show whole as the field's tip: the
    // path's field cannot be scrolled.
    const QString path = "/home/operator/Pictures/Northern depot maps/Northern depot yard, washing bay and fuel pumps.png";
    const QString name = QString::fromUtf8("北部车场 洗车区和加油站 一楼平面图 二零二六年版 供夜班调度员和车场管理员使用的详细图纸");
    child<QLineEdit>(&editor, "filepath")->setText(path);
    child<QLineEdit>(&editor, "mapName")->setText(name);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    for (QLineEdit *field : {child<QLineEdit>(&editor, "filepath"), child<QLineEdit>(&editor, "mapName")})
        QTRY_COMPARE(clienttest::tipAt(field, field->rect().center()), field->text());
}

void TestMapView::sourceEditorCopy()
{
    QTemporaryDir source;
    const QString picture = source.path() + "/plan.png";
    filled(40, 30).save(picture);
    QDir().mkpath(m_fx->appPath() + "/maps");
    QFile kept(m_fx->appPath() + "/maps/plan.png");
    QVERIFY(kept.open(QIODevice::WriteOnly));
    kept.write("already here");
    kept.close();

    CEditMapSources editor;
    child<QLineEdit>(&editor, "filepath")->setText(picture);
    child<QPushButton>(&editor, "ok")->click();
    QCOMPARE(ModalSeam::requests().value(0).text, CInitLanguage::instance()->translate("Tip.The name of picture is empty!"));
    child<QLineEdit>(&editor, "mapName")->setText(QString::fromUtf8("平面图"));
    child<QTextEdit>(&editor, "description")->setPlainText("ground floor");
    // A different picture of that name in maps/: neither replaced nor taken for the operator's.
    child<QPushButton>(&editor, "ok")->click();
    QCOMPARE(ModalSeam::requests().size(), 2);
    QCOMPARE(ModalSeam::requests().value(1).icon, QMessageBox::Warning);
    QCOMPARE(ModalSeam::requests().value(1).text,
             CInitLanguage::instance()->translate("Tip.A different picture of this name is already in the maps folder!"));
    QVERIFY(editor.result() != int(QDialog::Accepted));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("already here"));
    kept.close();

    // The same picture already there is used as it is.
    QVERIFY(QFile::remove(kept.fileName()));
    QVERIFY(QFile::copy(picture, kept.fileName()));
    child<QPushButton>(&editor, "ok")->click();
    QCOMPARE(ModalSeam::requests().size(), 2);
    QCOMPARE(editor.result(), int(QDialog::Accepted));
    QCOMPARE(editor.picturePath(), QString("plan.png"));
    QCOMPARE(editor.pictureName(), QString::fromUtf8("平面图"));
    QCOMPARE(editor.pictureDesc(), QString("ground floor"));

    // A new name is copied in.
    const QString other = source.path() + "/annex.png";
    filled(20, 10).save(other);
    CEditMapSources second;
    child<QLineEdit>(&second, "filepath")->setText(other);
    child<QLineEdit>(&second, "mapName")->setText("annex");
    child<QPushButton>(&second, "ok")->click();
    QCOMPARE(second.result(), int(QDialog::Accepted));
    QCOMPARE(QImage(m_fx->appPath() + "/maps/annex.png").size(), QSize(20, 10));
}

void TestMapView::listRightClick()
{
    CListWidgetWithDrag list;
    list.resize(200, 200);
    list.show();
    QList<CMyListWidgetItem *> right;
    connect(&list, &CListWidgetWithDrag::itemRclicked, this, [&right](CMyListWidgetItem *e) { right << e; });
    QTest::mouseClick(list.viewport(), Qt::RightButton, Qt::NoModifier, QPoint(50, 50));
    QCOMPARE(right.count(), 0); // no current entry
    auto *entry = new CMyListWidgetItem("first", nullptr, &list);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, list.visualItemRect(entry).center());
    QCOMPARE(list.dragStartPos(), list.visualItemRect(entry).center());
    QTest::mouseClick(list.viewport(), Qt::RightButton, Qt::NoModifier, list.visualItemRect(entry).center());
    QCOMPARE(right.count(), 1);
    QCOMPARE(right.value(0), entry);
    QVERIFY(!std::unique_ptr<MyMimeData>(CListWidgetWithDrag().makeMimeData()));
}

QTEST_MAIN(TestMapView)
#include "tst_mapview.moc"
