// Screens of the TV wall against the demo server and the demo decoder, grabbed to PNG files. In
// the test run they check that the screens draw; scripts/screenshots runs them under Xvfb into
// docs/screenshots.
#include "cclient.h"
#include "cchildframe.h"
#include "cdecoderdisplaybox.h"
#include "cmatrixsdkconnect.h"
#include "cmatrixwnd.h"
#include "cmonitortoolbar.h"
#include "cscreenframe.h"
#include "helper_wallfixture.h"
#include "helper_walltests.h"
#include "cinitlanguage.h"
#include "cmyfiltertreeview.h"
#include "cnode.h"
#include "cvideownd.h"
#include "demologin.h"
#include "modalseam.h"
#include "corsett_control.h"
#include "sampledcolours.h"
#include "testpaths.h"

#include <QCheckBox>
#include <QDataStream>
#include <QMimeData>
#include <QtTest>

namespace {


bool savedWithPicture(QWidget *w, const QString &name)
{
    const QImage shot = w->grab().toImage();
    return clienttest::sampledColours(shot, 20) > 3 && shot.save(clienttest::screenshotDir() + "/" + name);
}

} // namespace

class TestWallShots : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(clienttest::logInAfterSkin(clienttest::DemoData::TestCopy));
    }
    void cleanupTestCase()
    {
        CClient::instance()->onCloseVideoAll();
        CClient::release();
        CInitLanguage::release();
        ModalSeam::setAnswerer({});
    }

    void decoderDisplayBox()
    {
        CDecoderDisplayBox box;
        box.resize(850, 650);
        box.setDecoder(QStringLiteral("D2004"));
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        box.deviceTree()->expandAll();
        box.runWindowAction(box.videoGrid()->GetWndHandle(0), 12);
        // A channel dropped on the second window: the decoder now pulls it.
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        QMap<int, QVariant> roles{{Qt::UserRole + 2, QStringLiteral("D1001C02")}, {Qt::UserRole + 4, int(KindChannel)}};
        out << 0 << 0 << roles;
        QMimeData mime;
        mime.setData(QStringLiteral("application/x-qabstractitemmodeldatalist"), bytes);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        box.onWindowDrop(box.videoGrid()->GetWndHandle(1), &drop);
        QTRY_VERIFY_WITH_TIMEOUT(!CorsettControl::streams().isEmpty()
                                     && CorsettControl::streams().first().framesDrawn > 2, 120000);
        QVERIFY(savedWithPicture(&box, QStringLiteral("decoder-display-box.png")));
        // The sync box continues the tool bar: along its bottom edge it shows what the tool bar
        // shows there, no rule of its own.
        const QImage shot = box.grab().toImage();
        QWidget *bar = box.toolBar();
        QCheckBox *sync = box.syncCheckBox();
        const int bottom = sync->mapTo(&box, QPoint(0, sync->height() - 1)).y();
        QCOMPARE(bar->mapTo(&box, QPoint(0, bar->height() - 1)).y(), bottom);
        const QRgb under = shot.pixel(bar->mapTo(&box, QPoint(bar->width() - 2, 0)).x(), bottom);
        for (int x = 2; x < sync->width() - 2; x += 7)
            QCOMPARE(shot.pixel(sync->mapTo(&box, QPoint(x, 0)).x(), bottom), under);
        box.hide();
    }

    // The playback wall: four screens split 1, 4, 9 and 1 ways, windows showing their sources,
    // one of them playing a recording.
    void matrixWallView()
    {
        WallFixture wall;
        QVERIFY(wall.setUp(ownAddress(46).constData(), QStringLiteral("WS"), 2, 2, WallFixture::evenScreens(2, 2, {1, 2, 3, 1})));
        CMatrixWnd view;
        view.setDeviceId(QStringLiteral("WS"));
        QVERIFY(view.loadScreens());
        const QStringList sources{"D1001", "D1002", "D1003", "D2001", "D2002", "D3003"};
        int i = 0;
        for (CScreenFrame *screen : view.screens())
            for (CChildFrame *cell : screen->cells())
                if (cell->windowId() % 3 != 0)
                    cell->setChannel(sources.at(i++ % sources.size()), cell->windowId() % 2);
        CChildFrame *playing = view.findWindow(9);
        playing->setChannel(QString(), 0);
        playing->setPlayState(1);
        view.screens().at(1)->onCurrentWndChanged(view.findWindow(3));
        view.resize(900, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.findWindow(3)->setFocus();
        QTest::qWait(200);
        QVERIFY(savedWithPicture(&view, QStringLiteral("matrix-wall-view.png")));
        playing->setPlayState(3);
        view.hide();
        wall.tearDown();
        CMatrixSdkConnect::release();
    }
};

QTEST_MAIN(TestWallShots)
#include "tst_wallshots.moc"
