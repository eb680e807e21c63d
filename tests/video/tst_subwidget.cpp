// The video surface on a 400 x 300 window: PTZ drag directions, dead zone, rectangle
// selection, pictures and the fisheye render thread.
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <QScopeGuard>
#include <thread>

#include "clock.h"
#include "copenglthread.h"
#include "fancymessagebox.h"
#include "helper_commands.h"
#include "qsubwidget.h"

namespace {
void send(QWidget *w, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent e(type, p, w->mapToGlobal(p), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}
void press(QWidget *w, QPoint p) { send(w, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton); }
void drag(QWidget *w, QPoint p) { send(w, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton); }
void release(QWidget *w, QPoint p) { send(w, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton); }

struct Surface
{
    Surface()
    {
        host.resize(400, 300);
        s = new QSubWidget(&host, 7);
        s->setGeometry(0, 0, 400, 300);
        host.show();
    }
    QWidget host;
    QSubWidget *s;
};
} // namespace

class TestSubWidget : public QObject
{
    Q_OBJECT
private slots:
    void directionTable_data()
    {
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<int>("direction");
        QTest::newRow("dead zone edge") << QPoint(40, 30) << 0;
        QTest::newRow("dead zone inside") << QPoint(-39, 29) << 0;
        QTest::newRow("right") << QPoint(41, 10) << 4;
        QTest::newRow("right-down") << QPoint(41, 30) << 8;
        QTest::newRow("down") << QPoint(10, 41) << 2;
        QTest::newRow("left") << QPoint(-41, 10) << 3;
        QTest::newRow("left-down") << QPoint(-41, 41) << 6;
        QTest::newRow("left-up") << QPoint(-41, -41) << 5;
        QTest::newRow("right-up") << QPoint(41, -41) << 7;
        QTest::newRow("up") << QPoint(0, -31) << 1;
        QTest::newRow("down axis") << QPoint(0, 31) << 2;
        QTest::newRow("up steep") << QPoint(5, -100) << 1;
    }
    void directionTable()
    {
        QFETCH(QPoint, offset);
        QFETCH(int, direction);
        Surface f;
        f.s->setOperateMode(1);
        QSignalSpy ptz(f.s, SIGNAL(sig_sendPtzCommand(int,int)));
        press(f.s, QPoint(200, 150));
        drag(f.s, QPoint(200, 150) + offset);
        QCOMPARE(f.s->currentDirection(), direction);
        Commands expected{{0, 0}};
        if (direction > 0)
            expected << qMakePair(direction, 0);
        QCOMPARE(commands(ptz), expected);
        release(f.s, QPoint(200, 150) + offset);
        QCOMPARE(commands(ptz).last(), qMakePair(direction, 1));
        QCOMPARE(f.s->startedDirection(), 0);
    }

    void dragAcrossDirections()
    {
        Surface f;
        f.s->setOperateMode(1);
        QSignalSpy ptz(f.s, SIGNAL(sig_sendPtzCommand(int,int)));
        press(f.s, QPoint(200, 150));
        drag(f.s, QPoint(241, 160));
        drag(f.s, QPoint(250, 155)); // still right: nothing
        QCOMPARE(commands(ptz), (Commands{{0, 0}, {4, 0}}));
        drag(f.s, QPoint(241, 180)); // right-down: stop right, start right-down
        QCOMPARE(commands(ptz), (Commands{{0, 0}, {4, 0}, {4, 1}, {8, 0}}));
        drag(f.s, QPoint(205, 155)); // back to the centre: stop only
        QCOMPARE(commands(ptz).mid(4), (Commands{{8, 1}}));
        // leaving the surface stops the started direction and shows the arrow
        drag(f.s, QPoint(260, 150));
        ptz.clear();
        drag(f.s, QPoint(401, 150));
        QCOMPARE(commands(ptz), (Commands{{4, 1}}));
        QCOMPARE(f.s->cursor().shape(), Qt::ArrowCursor);
        release(f.s, QPoint(401, 150));
        QCOMPARE(commands(ptz).last(), qMakePair(0, 1));
        // the next press starts the direction of the last drag (0 after leaving)
        ptz.clear();
        press(f.s, QPoint(300, 150));
        QCOMPARE(commands(ptz), (Commands{{0, 0}}));
        release(f.s, QPoint(300, 150));
    }

    // A drag reports its rectangle while the button is held; at the release a rectangle of 5 px
    // or more either way is selected (also one held at the surface's edge or corner), and the
    // drawn rectangle goes whether or not it was selected.
    void rectangleSelection_data()
    {
        QTest::addColumn<QPoint>("end");
        QTest::addColumn<QPoint>("corner"); // the end held on the surface
        QTest::addColumn<bool>("reported");
        QTest::newRow("narrow but tall") << QPoint(13, 40) << QPoint(13, 40) << true;
        QTest::newRow("under 5 px both ways") << QPoint(14, 14) << QPoint(14, 14) << false;
        QTest::newRow("past the top-left corner") << QPoint(-30, -20) << QPoint(0, 0) << true;
        QTest::newRow("past the left edge") << QPoint(-8, 60) << QPoint(0, 60) << true;
        QTest::newRow("no move") << QPoint(10, 10) << QPoint(10, 10) << false;
    }
    void rectangleSelection()
    {
        QFETCH(QPoint, end);
        QFETCH(QPoint, corner);
        QFETCH(bool, reported);
        const bool moved = end != QPoint(10, 10);
        Surface f;
        f.s->setOperateMode(2);
        QSignalSpy points(f.s, SIGNAL(sig_RectanglePoint(void*,QPoint,QPoint)));
        QSignalSpy region(f.s, SIGNAL(sig_selectRegion(void*,QPoint,QPoint,int,int)));
        press(f.s, QPoint(10, 10));
        if (moved) {
            drag(f.s, end);
            // reported by the 10 ms timer while the button is held, not by the move
            QCOMPARE(points.count(), 0);
            QVERIFY(points.wait(1000));
            QCOMPARE(points.last().at(1).toPoint(), QPoint(10, 10));
            QCOMPARE(points.last().at(2).toPoint(), corner);
            QCOMPARE(points.last().at(0).value<void *>(), f.s->wndHandle());
        }
        points.clear();
        release(f.s, end);
        QCOMPARE(region.count(), reported ? 1 : 0);
        if (reported) {
            const QList<QVariant> r = region.first();
            QCOMPARE(r.at(1).toPoint(), QPoint(10, 10));
            QCOMPARE(r.at(2).toPoint(), corner);
            QCOMPARE(r.at(3).toInt(), 400);
            QCOMPARE(r.at(4).toInt(), 300);
        }
        // The drawn rectangle is taken away once; nothing was drawn without a move.
        QCOMPARE(points.count(), moved ? 1 : 0);
        if (moved)
            QCOMPARE(points.first().at(2).toPoint(), QPoint(0, 0));
        // no report after the release
        QTest::qWait(30);
        QCOMPARE(points.count(), moved ? 1 : 0);
    }

    void rectangleEndIsClampedToTheSurface()
    {
        Surface f;
        f.s->setOperateMode(2);
        QSignalSpy points(f.s, SIGNAL(sig_RectanglePoint(void*,QPoint,QPoint)));
        press(f.s, QPoint(100, 100));
        drag(f.s, QPoint(500, 350));
        QVERIFY(points.wait(1000));
        QCOMPARE(points.last().at(2).toPoint(), QPoint(400, 300));
        release(f.s, QPoint(500, 350));
    }

    // The rectangle mode ends while a rectangle is dragged (the window's stream closed): the
    // drawn rectangle goes at once, and the release selects nothing.
    void rectangleModeEndsMidDrag()
    {
        Surface f;
        f.s->setOperateMode(2);
        QSignalSpy points(f.s, SIGNAL(sig_RectanglePoint(void*,QPoint,QPoint)));
        QSignalSpy region(f.s, SIGNAL(sig_selectRegion(void*,QPoint,QPoint,int,int)));
        press(f.s, QPoint(10, 10));
        drag(f.s, QPoint(200, 150));
        QVERIFY(points.wait(1000));
        points.clear();
        f.s->setOperateMode(0);
        QCOMPARE(points.count(), 1);
        QCOMPARE(points.first().at(1).toPoint(), QPoint(0, 0));
        QCOMPARE(points.first().at(2).toPoint(), QPoint(0, 0));
        drag(f.s, QPoint(250, 200));
        QTest::qWait(30);
        release(f.s, QPoint(250, 200));
        QCOMPARE(region.count(), 0);
        QCOMPARE(points.count(), 1);
    }

    void pictures()
    {
        Surface f;
        QCOMPARE(f.s->openPicture(QString()), -2);
        QVERIFY(!f.s->hasPicture());
        QVERIFY(f.s->innerFrame()->isVisible());
        // a file that does not load changes nothing: the video stays shown
        QCOMPARE(f.s->openPicture("/nonexistent/picture.png"), -3);
        QVERIFY(!f.s->hasPicture());
        QVERIFY(f.s->innerFrame()->isVisible());
        QTemporaryDir dir;
        const QString path = dir.filePath("p.png");
        QImage img(8, 8, QImage::Format_RGB32);
        img.fill(Qt::blue);
        QVERIFY(img.save(path));
        QCOMPARE(f.s->openPicture(path), 0);
        QVERIFY(f.s->innerFrame()->isHidden());
        QCOMPARE(QColor(f.s->grab().toImage().pixel(200, 150)), QColor(Qt::blue));
        // nor does it wipe the picture shown
        const QString broken = dir.filePath("broken.png");
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("not a picture") > 0);
        file.close();
        QCOMPARE(f.s->openPicture(broken), -3);
        QVERIFY(f.s->hasPicture());
        QCOMPARE(QColor(f.s->grab().toImage().pixel(200, 150)), QColor(Qt::blue));
        f.s->closePicture();
        QVERIFY(!f.s->hasPicture());
        QVERIFY(f.s->innerFrame()->isVisible());
    }

    void shapeAndHandle()
    {
        Surface f;
        QCOMPARE(f.s->heightForWidth(641), 480);
        QVERIFY(f.s->wndHandle());
        QCOMPARE(WId(quintptr(f.s->wndHandle())), f.s->innerFrame()->winId());
        QCOMPARE(f.s->innerFrame()->geometry(), QRect(0, 0, 400, 300));
        f.s->setMessageText("Waiting data");
        f.s->setOperateMode(1);
        f.s->resetWnd();
        QVERIFY(f.s->messageText().isEmpty());
        QVERIFY(!f.s->ptzMode());
    }

    void renderThreadMadeByTheFirstFrame()
    {
        Surface f;
        const QByteArray frame(16 * 8 * 3 / 2, 0);
        QVERIFY(f.s->inputFrame(frame.constData(), 16, 8));
        QVERIFY(f.s->renderThread());
        QCOMPARE(f.s->renderThread()->framesIn(), 0); // the first frame only made it
        f.s->inputFrame(frame.constData(), 16, 8);
        f.s->inputInfoFrame(1, frame.constData(), 4);
        QCOMPARE(f.s->renderThread()->framesIn(), 1);
        QCOMPARE(f.s->renderThread()->infoFramesIn(), 1);
        // closing the view lets the thread go also before a fisheye type is known
        f.s->closeVRView();
        QCOMPARE(f.s->renderThread(), nullptr);
        QCOMPARE(f.s->fishType(), 0);
        f.s->inputFrame(frame.constData(), 16, 8);
        QVERIFY(f.s->renderThread());
        f.s->onSetVRFishType(1, 0, 0);
        QCOMPARE(f.s->fishType(), 1);
        QVERIFY(f.s->findChild<QWidget *>("VRTool"));
        f.s->closeVRView();
        QCOMPARE(f.s->renderThread(), nullptr);
        QCOMPARE(f.s->fishType(), 0);
        QVERIFY(!f.s->findChild<QWidget *>("VRTool"));
    }

    // The render thread's reports (the lens type, a refused choice) come queued: one sent just
    // before the window's close arrives after it and finds the window closed.
    void reportsBehindTheCloseChangeNothing_data()
    {
        QTest::addColumn<bool>("refusal");
        QTest::newRow("fisheye type") << false;
        QTest::newRow("refused shape") << true;
    }
    void reportsBehindTheCloseChangeNothing()
    {
        QFETCH(bool, refusal);
        Surface f;
        const QByteArray frame(16 * 8 * 3 / 2, 0);
        f.s->inputFrame(frame.constData(), 16, 8);
        COpenGLThread *t = f.s->renderThread();
        QVERIFY(t);
        if (refusal) {
            f.s->onSetVRFishType(2, 0, 3);
            QVERIFY(f.s->findChild<QWidget *>("VRTool"));
        }
        // sent from another thread, as the render thread sends it
        std::thread sender([t, refusal] {
            if (refusal)
                emit t->vrChoiceRefused(-5, 0, 3);
            else
                emit t->setVRFishType(2, 0, 3);
        });
        sender.join();
        FancyMessageBox::instance()->setText(QString());
        f.s->closeVRView();
        QCOMPARE(f.s->renderThread(), nullptr);
        QCoreApplication::processEvents();
        QCOMPARE(f.s->fishType(), 0);
        QVERIFY(!f.s->findChild<QWidget *>("VRTool"));
        QCOMPARE(FancyMessageBox::instance()->text(), QString());
    }

    void fisheyeTouch()
    {
        platform::ManualClock clock;
        platform::setClock(&clock);
        Surface f;
        QSignalSpy touch(f.s, SIGNAL(sig_vrMouseEventType(int,int,int,int)));
        auto events = [&touch] {
            QList<QList<int>> out;
            for (const QList<QVariant> &a : touch)
                out << QList<int>{a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt()};
            touch.clear();
            return out;
        };
        // without a fisheye view the mouse reaches no renderer
        press(f.s, QPoint(100, 80));
        release(f.s, QPoint(100, 80));
        QVERIFY(events().isEmpty());
        f.s->onSetVRFishType(2, 0, 0);
        press(f.s, QPoint(100, 80));
        drag(f.s, QPoint(120, 90));
        clock.advance(250);
        release(f.s, QPoint(130, 95));
        QCOMPARE(events(), (QList<QList<int>>{{0, 100, 80, 0}, {2, 120, 90, 0}, {3, 30, 15, 250}, {1, 130, 95, 0}}));
        // a drag that leaves the window flings with the time since the press
        press(f.s, QPoint(50, 60));
        clock.advance(40);
        drag(f.s, QPoint(-5, 70));
        release(f.s, QPoint(-5, 70));
        QCOMPARE(events(), (QList<QList<int>>{{0, 50, 60, 0}, {3, -55, 10, 40}}));
        QWheelEvent wheel(QPointF(200, 100), QPointF(f.s->mapToGlobal(QPoint(200, 100))), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(f.s, &wheel);
        QCOMPARE(events(), (QList<QList<int>>{{4, 200, 100, -120}}));
        platform::setClock(nullptr);
    }

    // The wall clock set while the mouse is held (by hand, by a time server): the fling carries
    // how long the press lasted, not the clock's jump.
    void flingTimeIgnoresAClockStep_data()
    {
        QTest::addColumn<qint64>("clockStep"); // ms
        QTest::addColumn<bool>("leaves");   // the drag leaves the window, else a release inside
        for (const bool leaves : {false, true}) {
            const char *how = leaves ? "drag out" : "release";
            QTest::addRow("%s, clock set back an hour", how) << qint64(-3600000) << leaves;
            QTest::addRow("%s, clock set forward an hour", how) << qint64(3600000) << leaves;
            QTest::addRow("%s, clock set forward 30 days", how) << qint64(30) * 86400000 << leaves;
        }
    }
    void flingTimeIgnoresAClockStep()
    {
        QFETCH(qint64, clockStep);
        QFETCH(bool, leaves);
        platform::ManualClock clock;
        platform::setClock(&clock);
        const auto restore = qScopeGuard([] { platform::setClock(nullptr); });
        Surface f;
        f.s->onSetVRFishType(2, 0, 0);
        QSignalSpy touch(f.s, SIGNAL(sig_vrMouseEventType(int,int,int,int)));
        press(f.s, QPoint(100, 80));
        clock.advance(120);
        clock.stepWallClock(clockStep);
        clock.advance(130);
        const QPoint end = leaves ? QPoint(-5, 70) : QPoint(130, 95);
        if (leaves)
            drag(f.s, end);
        release(f.s, end);
        QList<int> fling;
        for (const QList<QVariant> &a : touch)
            if (a[0].toInt() == 3)
                fling << a[3].toInt();
        QCOMPARE(fling, QList<int>{250});
    }

    void floatingCloseDocksAgain()
    {
        Surface f;
        QSignalSpy changed(f.s, SIGNAL(floatingChanged(bool)));
        f.s->setFloating(true);
        QVERIFY(f.s->isFloating());
        QVERIFY(f.s->isWindow());
        f.s->close();
        QVERIFY(!f.s->isFloating());
        QVERIFY(!f.s->isWindow());
        QCOMPARE(changed.count(), 2);
        QCOMPARE(WId(quintptr(f.s->wndHandle())), f.s->innerFrame()->winId());
    }
};

QTEST_MAIN(TestSubWidget)
#include "tst_subwidget.moc"
