// Sixteen windows of the grid showing the stand-in's moving pictures, grabbed to a PNG file.
// In the test run it checks that every window draws its stream; scripts/screenshots runs it
// under Xvfb into docs/screenshots.
#include <QtTest>

#include "cclient.h"
#include "cinitlanguage.h"
#include "corsett_control.h"
#include "cvideownd.h"
#include "demologin.h"
#include "testpaths.h"

class TestGridScreenshot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The grid as the program shows it: the shipped skin's frames around the windows.
        QVERIFY(clienttest::logInAfterSkin());
        CVideoWnd::SetSkinPath(CInitLanguage::instance()->skinPath());
    }
    void cleanupTestCase()
    {
        CClient::instance()->onCloseVideoAll();
        CClient::release();
        qApp->setStyleSheet(QString());
    }

    void sixteenStreams()
    {
        const QStringList channels = clienttest::gridChannels();
        QVERIFY(!channels.isEmpty());
        CVideoWnd grid(3);
        grid.Init(0, 256, true);
        grid.SetShowWndNum(16, 0);
        grid.resize(960, 720);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        for (int i = 0; i < 16; ++i)
            CClient::instance()->onOpenVideo(grid.GetWndHandle(i), channels.at(i % channels.size()), 2, 1,
                                             QString());
        auto drawing = [] {
            int n = 0;
            for (const CorsettControl::StreamInfo &s : CorsettControl::streams())
                n += s.framesDrawn > 1 ? 1 : 0;
            return n;
        };
        QTRY_COMPARE_WITH_TIMEOUT(drawing(), 16, 120000);
        const QImage shot = grid.grab().toImage();
        // every window shows a picture: more than a few colours in each cell
        for (int i = 0; i < 16; ++i) {
            const QRect r = grid.GetWndRect(grid.GetWndHandle(i));
            QSet<QRgb> colours;
            for (int y = r.top() + 4; y < r.bottom() - 4; y += 6)
                for (int x = r.left() + 4; x < r.right() - 4; x += 6)
                    colours.insert(shot.pixel(x, y));
            QVERIFY2(colours.size() > 3, qPrintable(QString::number(i)));
        }
        QVERIFY(shot.save(clienttest::screenshotDir() + "/grid-16.png"));
    }
};

QTEST_MAIN(TestGridScreenshot)
#include "tst_gridscreenshot.moc"
