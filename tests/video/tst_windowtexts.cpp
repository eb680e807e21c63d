// A window's message under the shipped skin (in its mark colour), on an idle window and over a stream that the
// stand-in SDK draws into it: the text stands on screen above the video, and the video goes on.
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>

#include "cclient.h"
#include "cdevicemanager.h"
#include "cnode.h"
#include "corsett_control.h"
#include "cvideownd.h"
#include "modalseam.h"
#include "qsubwidget.h"
#include "sampledcolours.h"
#include "shippedskin.h"
#include "testpaths.h"

namespace {

// Pixels of the message's own colour (the inside of its strokes) within a rectangle.
int messagePixels(const QImage &shot, const QRect &r)
{
    return clienttest::pixelsOfColour(shot, r, QSubWidget::messageColor().rgb());
}

int framesDrawn(void *window)
{
    for (const CorsettControl::StreamInfo &s : CorsettControl::streams())
        if (s.window == quintptr(window))
            return s.framesDrawn;
    return 0;
}

} // namespace

class TestWindowTexts : public QObject
{
    Q_OBJECT

    QString m_channel;

    void showGrid(CVideoWnd &grid)
    {
        grid.Init(0, 256, true);
        grid.SetShowWndNum(4, 0);
        grid.resize(640, 480);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
    }

private slots:
    void initTestCase()
    {
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
        QVERIFY(clienttest::applyShippedSkin());
        CorsettControl::reset();
        CorsettControl::setScheduleEnabled(false);
        CClient::instance()->init();
        QVERIFY(CClient::instance()->login("127.0.0.1", "9000", "admin", "admin123") >= 0);
        CClient::instance()->updateDeviceInfo();
        CDevice *d = CDeviceManager::getDevice(QStringLiteral("D1001"));
        QVERIFY(d);
        CChannel *c = d->getChannel(0, KindChannel);
        QVERIFY(c);
        m_channel = c->id();
    }
    void cleanupTestCase()
    {
        CClient::instance()->onCloseVideoAll();
        CClient::release();
    }

    void messageStandsAboveTheWindow_data()
    {
        QTest::addColumn<bool>("playing");
        QTest::addColumn<QString>("text");
        QTest::newRow("idle window") << false << QStringLiteral("Bus 101:1");
        QTest::newRow("window drawing a stream") << true << QStringLiteral("Reconnecting in 5 s");
    }
    void messageStandsAboveTheWindow()
    {
        QFETCH(bool, playing);
        QFETCH(QString, text);
        CVideoWnd grid(3);
        showGrid(grid);
        void *h = grid.GetWndHandle(1);
        if (playing) {
            CClient::instance()->onOpenVideo(h, m_channel, 2, 1, QString());
            QTRY_VERIFY_WITH_TIMEOUT(framesDrawn(h) > 1, 10000);
        }
        const QRect cell = grid.GetWndRect(h);
        QCOMPARE(messagePixels(grid.grab().toImage(), cell), 0);

        grid.SetWndMessage(h, text);
        QTest::qWait(50);
        QImage shot = grid.grab().toImage();
        QVERIFY2(messagePixels(shot, cell) > 40, qPrintable(QString::number(messagePixels(shot, cell))));
        // Only the window given the text shows it.
        QCOMPARE(messagePixels(shot, grid.GetWndRect(grid.GetWndHandle(0))), 0);
        // The text stands out from what lies around it, not lost in it.
        const QColor around = shot.pixelColor(cell.left() + 8, cell.center().y());
        QVERIFY2(around.red() < 160 || around.green() > 120, qPrintable(around.name()));
        // Presses and drops on the text still reach the drawing target below it.
        QSubWidget *surface = grid.GetSubWidget(h);
        QCOMPARE(surface->childAt(surface->rect().center()), surface->innerFrame());
        if (playing) {
            const int drawn = framesDrawn(h);
            QTRY_VERIFY_WITH_TIMEOUT(framesDrawn(h) > drawn + 1, 10000);
            QVERIFY(messagePixels(grid.grab().toImage(), cell) > 40);
        }

        grid.SetWndMessage(h, QString());
        QTest::qWait(50);
        QCOMPARE(messagePixels(grid.grab().toImage(), cell), 0);
        if (playing)
            CClient::instance()->onCloseVideo(h);
    }

    // An open picture covers the message, and closing it brings the message back.
    void pictureCoversTheMessage()
    {
        QTemporaryDir dir;
        QImage blue(64, 48, QImage::Format_RGB32);
        blue.fill(QColor(0, 0, 200));
        const QString path = dir.filePath(QStringLiteral("still.png"));
        QVERIFY(blue.save(path));
        CVideoWnd grid(3);
        showGrid(grid);
        void *h = grid.GetWndHandle(2);
        const QRect cell = grid.GetWndRect(h);
        grid.SetWndMessage(h, QStringLiteral("No video"));
        QCOMPARE(grid.OpenPicture(h, path), 0);
        QTest::qWait(50);
        QImage shot = grid.grab().toImage();
        QCOMPARE(messagePixels(shot, cell), 0);
        QCOMPARE(shot.pixelColor(cell.center()), QColor(0, 0, 200));
        grid.ClosePicture(h);
        QTest::qWait(50);
        QVERIFY(messagePixels(grid.grab().toImage(), cell) > 40);
    }
};

QTEST_MAIN(TestWindowTexts)
#include "tst_windowtexts.moc"
