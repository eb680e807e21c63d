// A map with its markers as the view shows it under the shipped skin, written to
// <dir>/picturemap.png, where <dir> is CLIENT_SCREENSHOT_DIR (the screenshot script) or the
// build folder's "screenshots".
#include "cemapview.h"
#include "cinitlanguage.h"
#include "cmaplabelitem.h"
#include "cmapscene.h"
#include "cthumbnail.h"
#include "helper_mapfixture.h"
#include "mapdocument.h"
#include "sampledcolours.h"
#include "shippedskin.h"
#include "testpaths.h"

#include <QToolButton>
#include <QtTest>

class TestMapScreenshot : public QObject
{
    Q_OBJECT
private slots:
    void mapWithMarkers();
};

void TestMapScreenshot::mapWithMarkers()
{
    QVERIFY(QGuiApplication::platformName() == QLatin1String("xcb"));
    MapFixture fx;
    const QString folder = CInitLanguage::instance()->appPath();
    QVERIFY(clienttest::applyShippedSkin());
    CInitLanguage::instance()->init(folder); // the map pictures go to the fixture's folder
    CEMapView view(true, nullptr);
    view.resize(900, 650);
    CPictureMapDocument doc;
    QVERIFY(doc.setText(fx.documentText().constData(), &view));
    view.showMap("M1");
    QTRY_VERIFY(!view.currentScene()->picture().isNull());
    view.switchMapScene(QStringLiteral("M1"), QPointF(0, 0));
    view.on_zoomChanged(47); // the whole picture in the window
    view.thumbnail()->showHide(true);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // One marker blinks as under an alarm.
    auto *alarm = qobject_cast<CMapLabelItem *>(view.currentScene()->items().value("D1001A1"));
    QVERIFY(alarm);
    alarm->start();
    QTimerEvent tick(alarm->blinkTimerId());
    QCoreApplication::sendEvent(alarm, &tick);
    // Lays the overview out at the corner again, without a round trip through the X server,
    // whose late answer to a passing size could leave the window a pixel wider at the grab.
    QTRY_COMPARE(view.size(), QSize(900, 650));
    QResizeEvent sameSize(view.size(), view.size());
    QCoreApplication::sendEvent(&view, &sameSize);
    QCoreApplication::processEvents();

    const QImage shot = view.grab().toImage();
    QCOMPARE(shot.size(), QSize(900, 650));
    // The map picture is drawn: the ground colour of the demo picture appears.
    QVERIFY(shot.pixelColor(450, 40) != QColor(Qt::white) || shot.pixelColor(300, 300) != QColor(Qt::white));
    // The control panel's buttons show their arrows and zoom signs under the skin.
    const QList<QToolButton *> buttons = view.panel()->findChildren<QToolButton *>();
    QCOMPARE(buttons.size(), 6);
    for (QToolButton *b : buttons)
        QVERIFY2(clienttest::iconPixels(b) >= 4, qPrintable(b->objectName()));
    const QString dir = clienttest::screenshotDir();
    QVERIFY(shot.save(dir + "/picturemap.png"));
}

QTEST_MAIN(TestMapScreenshot)
#include "tst_mapscreenshot.moc"
