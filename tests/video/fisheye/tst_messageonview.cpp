// A window's message over the fisheye view that the render thread draws into the window,
// checked on the screen: the text stands above the picture and the picture goes on around it.
#include <QScreen>

#include "cclient.h"
#include "copenglthread.h"
#include "cvideownd.h"
#include "helper_demologin.h"
#include "qsubwidget.h"

class TestMessageOnView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(logInToDemo()); }
    void cleanupTestCase() { logOutOfDemo(); }

    void messageOverTheRenderedView()
    {
        CVideoWnd grid(3);
        grid.Init(0, 16, true);
        grid.SetShowWndNum(1, 0);
        grid.resize(480, 360);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        void *h = grid.GetWndHandle(0);
        QSubWidget *surface = grid.GetSubWidget(h);
        CClient::instance()->onOpenVideo(h, "D1003C03", 2, 1, QString());
        QTRY_VERIFY_WITH_TIMEOUT(surface->renderThread() && surface->renderThread()->hasRenderer(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(surface->fishType(), 2, 5000);

        grid.SetWndMessage(h, QStringLiteral("Reconnecting in 5 s"));
        // What the screen shows once the render thread has drawn the view with the message.
        const QRect r = grid.GetWndRect(h).adjusted(4, 4, -4, -4);
        const QRgb message = QSubWidget::messageColor().rgb();
        int text = 0;
        int colourCount = 0;
        int corner = -1;
        auto look = [&] {
            const QImage shot = grid.screen()->grabWindow(grid.winId()).toImage().copy(r);
            text = 0;
            QSet<QRgb> colours;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x) {
                    text += shot.pixel(x, y) == message ? 1 : 0;
                    if (x % 5 == 0 && y % 5 == 0)
                        colours.insert(shot.pixel(x, y) & 0xf0f0f0);
                }
            colourCount = colours.size();
            corner = qGray(shot.pixel(shot.width() - 3, 3));
            return text > 40 && colourCount > 12 && corner == 0;
        };
        QTRY_VERIFY_WITH_TIMEOUT(look(), 120000);
        QVERIFY2(text > 40, qPrintable(QString::number(text)));
        QVERIFY2(colourCount > 12, qPrintable(QString::number(colourCount)));
        // The circle's corners are still the renderer's black, not a painted background.
        QCOMPARE(corner, 0);
    }
};

QTEST_MAIN(TestMessageOnView)
#include "tst_messageonview.moc"
