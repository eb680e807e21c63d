// The demo server's fisheye channel in four windows of a grid, dewarped four ways (circle,
// panorama, four views, split panorama) with the tool strip of the first window open, grabbed
// from the screen. scripts/screenshots runs it under Xvfb into docs/screenshots.
#include <QButtonGroup>
#include <QScreen>
#include <QToolButton>

#include "cclient.h"
#include "copenglthread.h"
#include "cvideownd.h"
#include "helper_demologin.h"
#include "cvrtoolwidget.h"
#include "lumavik.h"
#include "qsubwidget.h"
#include "shippedskin.h"
#include "testpaths.h"

class TestFisheyeScreenshot : public QObject
{
    Q_OBJECT

    static QSubWidget *surfaceOf(void *hWnd)
    {
        QWidget *inner = QWidget::find(WId(quintptr(hWnd)));
        return inner ? qobject_cast<QSubWidget *>(inner->parentWidget()) : nullptr;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(logInToDemo());
        // The windows as the program shows them, in the shipped skin.
        QVERIFY(clienttest::applyShippedSkin());
        CVideoWnd::SetSkinPath(CInitLanguage::instance()->skinPath());
    }
    void cleanupTestCase()
    {
        logOutOfDemo();
        qApp->setStyleSheet(QString());
    }

    void fourShapes()
    {
        CVideoWnd grid(3);
        grid.Init(0, 16, true);
        grid.SetShowWndNum(4, 0);
        grid.resize(960, 720);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QList<QSubWidget *> surfaces;
        for (int i = 0; i < 4; ++i) {
            CClient::instance()->onOpenVideo(grid.GetWndHandle(i), "D1003C03", 2, 1, QString());
            surfaces << surfaceOf(grid.GetWndHandle(i));
            QVERIFY(surfaces.last());
        }
        // the lens record starts each window's renderer, which reports the lens to the surface
        for (QSubWidget *s : surfaces) {
            QTRY_VERIFY_WITH_TIMEOUT(s->renderThread() && s->renderThread()->hasRenderer(), 10000);
            QTRY_COMPARE_WITH_TIMEOUT(s->fishType(), 2, 5000);
        }
        // shapes chosen on the tool strips: ceiling panorama, four views, split panorama
        const int ids[4] = {-1, 3, 7, 4};
        for (int i = 1; i < 4; ++i) {
            CVRToolWidget *strip = surfaces[i]->findChild<CVRToolWidget *>();
            QVERIFY(strip);
            strip->shapeGroup()->button(ids[i])->click();
        }
        for (int i = 1; i < 4; ++i)
            QTRY_COMPARE(Lumavik_GetShape(surfaces[i]->renderThread()->rendererHandle()), ids[i]);
        QToolButton *tool = surfaces[0]->findChild<QToolButton *>("VRTool");
        QVERIFY(tool);
        tool->click();
        QTest::qWait(600); // a few more pictures

        const QImage shot = grid.screen()->grabWindow(grid.winId()).toImage();
        QVERIFY(shot.save(clienttest::screenshotDir() + "/fisheye.png"));
        auto cell = [&](int i) {
            const QRect r = grid.GetWndRect(grid.GetWndHandle(i));
            return shot.copy(r.adjusted(4, 24, -4, -4));
        };
        // every window shows a picture; the circle has black corners, the panorama has none
        for (int i = 0; i < 4; ++i) {
            const QImage c = cell(i);
            QSet<QRgb> colours;
            for (int y = 0; y < c.height(); y += 5)
                for (int x = 0; x < c.width(); x += 5)
                    colours.insert(c.pixel(x, y) & 0xf0f0f0);
            QVERIFY2(colours.size() > 12, qPrintable(QString::number(i)));
        }
        const QImage circle = cell(0), panorama = cell(1);
        QCOMPARE(qGray(circle.pixel(circle.width() - 3, 3)), 0);
        QVERIFY(qGray(panorama.pixel(panorama.width() - 3, panorama.height() / 2)) > 30);
    }
};

QTEST_MAIN(TestFisheyeScreenshot)
#include "tst_fisheyescreenshot.moc"
