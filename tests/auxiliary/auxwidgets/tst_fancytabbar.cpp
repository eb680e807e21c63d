// The animated side tab: 12 <-> 80 pixels, the one-second fade on a manual clock, pinning,
// and its place at the target's right edge.
#include "cfancytabbar.h"
#include "helper_mouse.h"

#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QtTest>


namespace {

// Sends a bare Leave event straight to the widget, the counterpart to AuxTest::move.
void leave(QWidget *w)
{
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(w, &e);
}

// Rendering over a transparent image leaves alpha only where the bar itself paints, so the checks
// can tell painted from unpainted pixels.
QImage renderedWithBackground(QWidget *w)
{
    QImage img(w->size(), QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    w->render(&img);
    return img;
}

} // namespace

class TestFancyTabBar : public QObject
{
    Q_OBJECT
private slots:
    // The bar starts collapsed at 12 × 200 with the fader at 1. Mouse tracking lets it see moves
    // with no button held.
    void startsCollapsed()
    {
        CFancyTabBar bar;
        QCOMPARE(bar.sizeHint(), QSize(12, 200));
        QCOMPARE(bar.minimumSizeHint(), QSize(12, 200));
        QCOMPARE(bar.size(), QSize(12, 200));
        QVERIFY(bar.isCollapsed());
        QCOMPARE(bar.fader(), 1.0f);
        QVERIFY(bar.hasMouseTracking());
        QVERIFY(bar.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(bar.animation()->duration(), 1000);
    }

    void moveExpandsAndLeaveFades()
    {
        // The driver is installed before the bar exists, so the bar's animation runs only on
        // driver.step.
        AuxTest::ManualAnimationDriver driver;
        CFancyTabBar bar;
        QSignalSpy entered(&bar, &CFancyTabBar::mouseEnter);
        AuxTest::move(&bar, QPoint(5, 100));
        QCOMPARE(entered.count(), 1);
        QCOMPARE(bar.size(), QSize(80, 200));
        QVERIFY(!bar.isCollapsed());
        // The expanded bar paints the middle pixel at alpha 80 with red near 100.
        const QRgb grey = renderedWithBackground(&bar).pixel(40, 100);
        QCOMPARE(qAlpha(grey), 80);
        QVERIFY(qAbs(qRed(grey) - 100) <= 1); // premultiplied rounding

        leave(&bar);
        QCOMPARE(bar.animation()->state(), QAbstractAnimation::Running);
        // Halfway through the one-second fade the fader is between 0.3 and 0.7, while the bar
        // stays expanded.
        driver.step(500);
        QVERIFY(bar.fader() > 0.3f && bar.fader() < 0.7f);
        QCOMPARE(bar.size(), QSize(80, 200));
        // 500 + 600 ms passes the 1000 ms duration. The animation stops, the bar collapses to 12
        // wide, and the fader returns to 1.
        driver.step(600);
        QCOMPARE(bar.animation()->state(), QAbstractAnimation::Stopped);
        QVERIFY(bar.isCollapsed());
        QCOMPARE(bar.size(), QSize(12, 200));
        QCOMPARE(bar.fader(), 1.0f);
        // the arrow is drawn on a transparent strip
        const QImage collapsed = renderedWithBackground(&bar);
        QCOMPARE(qAlpha(collapsed.pixel(6, 10)), 0);
        QVERIFY(qAlpha(collapsed.pixel(4, 108)) > 0);
    }

    void moveDuringFadeKeepsExpanded()
    {
        AuxTest::ManualAnimationDriver driver;
        CFancyTabBar bar;
        AuxTest::move(&bar, QPoint(5, 100));
        leave(&bar);
        driver.step(400);
        QVERIFY(bar.fader() < 1.0f);
        // A move during the fade restores the fader and stops the animation, so later steps never
        // collapse the bar.
        AuxTest::move(&bar, QPoint(5, 100));
        QCOMPARE(bar.fader(), 1.0f);
        QCOMPARE(bar.animation()->state(), QAbstractAnimation::Stopped);
        driver.step(2000);
        QVERIFY(!bar.isCollapsed());
        QCOMPARE(bar.size(), QSize(80, 200));
    }

    void pinnedStaysExpanded()
    {
        AuxTest::ManualAnimationDriver driver;
        CFancyTabBar bar;
        // Pinning alone makes the bar report not collapsed. Leave then starts no fade.
        bar.setPinned(true);
        QVERIFY(!bar.isCollapsed()); // whatever the flag says
        AuxTest::move(&bar, QPoint(5, 100));
        leave(&bar);
        QCOMPARE(bar.animation()->state(), QAbstractAnimation::Stopped);
        driver.step(2000);
        QVERIFY(!bar.isCollapsed());
        QCOMPARE(bar.size(), QSize(80, 200));
        bar.setCollapsed(true, false); // a collapse request expands a pinned bar
        QCOMPARE(bar.size(), QSize(80, 200));
    }

    void placeAtTargetEdge_data()
    {
        QTest::addColumn<QSize>("target");
        QTest::addColumn<bool>("expanded");
        QTest::addColumn<QPoint>("place");
        // The rows fit x = target width − bar width and y = (target height − 200) / 2, floored at
        // 0. For example, 300 − 80 = 220 and 300 − 12 = 288, with y = (400 − 200) / 2 = 100.
        QTest::newRow("expanded") << QSize(300, 400) << true << QPoint(220, 100);
        QTest::newRow("collapsed") << QSize(300, 400) << false << QPoint(288, 100);
        QTest::newRow("target narrower than the bar") << QSize(50, 400) << true << QPoint(0, 100);
        QTest::newRow("target lower than the bar") << QSize(300, 100) << false << QPoint(288, 0);
    }
    void placeAtTargetEdge()
    {
        QFETCH(QSize, target);
        QFETCH(bool, expanded);
        QFETCH(QPoint, place);
        QWidget window;
        window.resize(target);
        window.move(40, 30);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *bar = new CFancyTabBar;
        // The bar becomes a child of the target, so the window deletes it and the raw new needs no
        // delete.
        bar->setTargetWidget(&window);
        QCOMPARE(bar->parentWidget(), &window);
        bar->setCollapsed(!expanded, false);
        QCOMPARE(bar->pos(), place);
        QCOMPARE(bar->mapToGlobal(QPoint(0, 0)), window.mapToGlobal(place));
    }

    void pinnedBarIsAWindowAtTheTargetCorner()
    {
        QWidget window;
        window.resize(300, 400);
        window.move(40, 30);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        CFancyTabBar bar;
        bar.setPinned(true);
        // A pinned bar stays a top-level window, placed in global coordinates at the target's
        // top-right.
        bar.setTargetWidget(&window);
        QVERIFY(!bar.parentWidget());
        QCOMPARE(bar.pos(), window.mapToGlobal(window.rect().topRight()));
        bar.setCollapsed(false, false);
        // Once expanded, it sits where an unpinned child would: global (220, 100) of the target.
        QCOMPARE(bar.pos(), window.mapToGlobal(QPoint(220, 100)));
    }
};

QTEST_MAIN(TestFancyTabBar)
#include "tst_fancytabbar.moc"
