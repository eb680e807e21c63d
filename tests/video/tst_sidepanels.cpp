// The side bar with its shared PTZ and colour panels: sizes, placement, fading on an injected
// clock, rows and panels, slider values and order, and the codes the PTZ panel sends.
#include <QAction>
#include <QAnimationDriver>
#include <QDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

#include "ccolorcontrolwidget.h"
#include "clock.h"
#include "cmytoolbutton.h"
#include "cptzctrlpanel.h"
#include "ctitlebar.h"
#include "cvideownd.h"
#include "helper_commands.h"
#include "sidebar.h"
#include "qsubwidget.h"
#include "skincolors.h"

// Animations advance only when the test moves the process clock.
class ClockDriver : public QAnimationDriver
{
public:
    // Qt's animation timer takes its time from here, so an animation moves only as far as the
    // injected clock reads; while that clock stands still, every running animation stays where it
    // is.
    qint64 elapsed() const override { return platform::clock()->tickMs(); }
    // advance() is protected in QAnimationDriver, so this public wrapper lets the fixture push one
    // tick to the running animations after it has moved the clock.
    void step() { advance(); }
};

namespace {

// Flattens one caught emission into ints, so that a whole emission can be compared against a
// QList<int> literal in a single QCOMPARE.
QList<int> ints(const QList<QVariant> &args)
{
    QList<int> out;
    for (const QVariant &v : args)
        out << v.toInt();
    return out;
}

// Delivers the event straight to the widget through sendEvent, so the widget need not be shown or
// exposed; the global position is mapped from p so that it agrees with the local one.
void mouse(QWidget *w, QEvent::Type type, QPoint p, Qt::MouseButton button)
{
    // A press reports its own button as held, as a real press does, while a release reports no
    // buttons held, since the button has just come up.
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
    QMouseEvent e(type, p, w->mapToGlobal(p), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// A press and then a release at the same point, so handlers that act on press and those that act
// on release both run; for example, (20, 10) on the expanded bar falls in its first row.
void clickAt(QWidget *w, QPoint p, Qt::MouseButton button = Qt::LeftButton)
{
    mouse(w, QEvent::MouseButtonPress, p, button);
    mouse(w, QEvent::MouseButtonRelease, p, button);
}

// A hover move with no button held, as when the pointer crosses the bar; any such move cancels a
// running fade.
void moveOver(QWidget *w, QPoint p)
{
    QMouseEvent e(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

} // namespace

// Owns the process's manual clock and installs a ClockDriver for it, so animations in every slot
// advance only through step().
class TestSidePanels : public QObject
{
    Q_OBJECT
    platform::ManualClock m_clock;
    // Created in initTestCase and deleted in cleanupTestCase; null outside those two.
    ClockDriver *m_driver = nullptr;

    // Runs pending events, moves the clock by ms, then ticks the driver. For example, step(0)
    // straight after setCollapsed(true, true) only registers the fade, and a following step(500)
    // takes it half way.
    void step(qint64 ms)
    {
        // Started animations join the timer from the event loop.
        QCoreApplication::processEvents();
        // The clock has to move before the driver ticks; otherwise the tick reads the old time and
        // no animation advances.
        m_clock.advance(ms);
        m_driver->step();
    }

private slots:
    void initTestCase()
    {
        // Set before the driver is installed, so the first time the driver reads already comes
        // from the manual clock.
        platform::setClock(&m_clock);
        m_driver = new ClockDriver;
        // From here on, Qt's animation timer uses this driver for every animation in the process.
        m_driver->install();
        // The bar and its two panels are built once here; every later slot reaches them through
        // instance() and the static accessors.
        QVERIFY(SideBar::create());
        QVERIFY(SideBar::ptzPanel() && SideBar::colorPanel());
        // Row texts that fit: the bar keeps its narrowest width, 40 (without a language file the
        // texts are the long keys, and the bar widens to them).
        const QList<QAction *> actions = SideBar::instance()->barActions();
        // Row 0 opens the PTZ panel and row 1 the colour panel, as rowsAndPanels relies on.
        QCOMPARE(actions.size(), 2);
        // One-letter texts keep the expanded bar at 40 px, the width the size checks expect.
        actions[0]->setText(QStringLiteral("P"));
        actions[1]->setText(QStringLiteral("C"));
    }
    void cleanupTestCase()
    {
        delete m_driver;  // uninstalls itself
        m_driver = nullptr;
        // Restores the default clock, so nothing that runs after the slots reads the manual one.
        platform::setClock(nullptr);
    }
    // Every slot reuses the one process-wide bar, so this puts it back into a known state first.
    void init()
    {
        SideBar *bar = SideBar::instance();
        for (QAction *a : bar->barActions())
            a->setChecked(false);
        bar->setPinned(false);
        // Expanded and then collapsed, both without a fade, so every slot starts from a collapsed
        // bar whatever the previous slot left behind.
        bar->setCollapsed(false, false);
        bar->setCollapsed(true, false);
        bar->attachTo(nullptr);
        bar->hide();
    }

    // One bar and one pair of panels for the process, whoever asks.
    void oneBarPerProcess()
    {
        SideBar *bar = SideBar::instance();
        // A second create() returns the existing bar rather than building another.
        QCOMPARE(SideBar::create(), bar);
        // Both panels are QObject children of the bar, so they are destroyed along with it.
        QCOMPARE(SideBar::ptzPanel()->parent(), bar);
        QCOMPARE(SideBar::colorPanel()->parent(), bar);
        QVERIFY(SideBar::ptzPanel()->isHidden());
        QVERIFY(SideBar::colorPanel()->isHidden());
        QCOMPARE(bar->barActions().size(), 2);
        // Collapsed yet showing: collapsing only narrows the bar, while it is the leave handling
        // that turns showing off.
        QVERIFY(bar->isCollapsed());
        QVERIFY(bar->isShowing());
    }

    // Each row gives the anchor's size, the bar's collapsed and expanded sizes, and where the
    // expanded bar's top-left lands in anchor coordinates.
    void sizesAndPlacement_data()
    {
        QTest::addColumn<QSize>("anchorSize");
        QTest::addColumn<QSize>("collapsed");
        QTest::addColumn<QSize>("expanded");
        QTest::addColumn<QPoint>("expandedAt");
        // 400 - 40 = 360 sets the bar's right edge on the anchor's right edge, and (300 - 120) / 2
        // = 90 centres it vertically.
        QTest::newRow("tall surface") << QSize(400, 300) << QSize(12, 120) << QSize(40, 120) << QPoint(360, 90);
        // Collapsed, the bar shrinks to the anchor's 100 px height; expanded, it keeps its 120 px
        // and starts at y 0.
        QTest::newRow("low surface") << QSize(400, 100) << QSize(12, 100) << QSize(40, 120) << QPoint(360, 0);
        // 30 - 40 would give a negative x, so the bar starts at 0 and overhangs the anchor on the
        // right.
        QTest::newRow("narrow surface") << QSize(30, 300) << QSize(12, 120) << QSize(40, 120) << QPoint(0, 90);
    }
    void sizesAndPlacement()
    {
        QFETCH(QSize, anchorSize);
        QFETCH(QSize, collapsed);
        QFETCH(QSize, expanded);
        QFETCH(QPoint, expandedAt);
        SideBar *bar = SideBar::instance();
        QWidget anchor;
        anchor.setGeometry(100, 80, anchorSize.width(), anchorSize.height());
        anchor.show();
        bar->show();
        bar->attachTo(&anchor);
        auto detach = qScopeGuard([bar] { bar->attachTo(nullptr); }); // before the anchor goes
        // Places the bar against the anchor before its size and position are read.
        bar->updatePosition();
        QCOMPARE(bar->sizeHint(), collapsed);
        QCOMPARE(bar->size(), collapsed);
        bar->setCollapsed(false, false);
        QCOMPARE(bar->size(), expanded);
        // Compared in global coordinates, so the check holds whichever widget the bar's parent is.
        QCOMPARE(bar->mapToGlobal(QPoint(0, 0)), anchor.mapToGlobal(expandedAt));
    }

    void fadeRunsOnTheClock()
    {
        SideBar *bar = SideBar::instance();
        bar->show();
        bar->setCollapsed(false, false);
        QVERIFY(!bar->isCollapsed());
        // Collapsing with a fade keeps the bar expanded until the fade ends, 1000 ms later, as the
        // 999 + 1 steps below show.
        bar->setCollapsed(true, true);
        // step(0) lets the fade join the timer at the current time, so the following 500 ms are
        // counted from this point.
        step(0);
        step(500);
        QVERIFY(!bar->isCollapsed());
        // Half of the 1000 ms fade leaves the fader near 0.5; the 0.05 band gives a little slack.
        QVERIFY2(qAbs(bar->fader() - 0.5f) < 0.05f, qPrintable(QString::number(bar->fader())));

        // Any move over the bar cancels the fade and expands it at once.
        moveOver(bar, QPoint(5, 5));
        // The fade is stopped outright rather than merely paused.
        QCOMPARE(bar->fadeAnimation()->state(), QAbstractAnimation::Stopped);
        QCOMPARE(bar->fader(), 1.0f);
        QVERIFY(!bar->isCollapsed());

        bar->setCollapsed(true, true);
        step(0);
        // At 999 ms the fade is one millisecond short of its end, so the bar must still be
        // expanded.
        step(999);
        QVERIFY(!bar->isCollapsed());
        // The last millisecond ends the fade; the collapse may only follow from the event loop,
        // hence the QTRY.
        step(1);
        QTRY_VERIFY(bar->isCollapsed());
        // Once collapsed, the fader is back at 1, so the 12 px bar is drawn at full strength.
        QCOMPARE(bar->fader(), 1.0f);
        QCOMPARE(bar->width(), 12);
    }

    void pinnedBarNeverCollapses()
    {
        SideBar *bar = SideBar::instance();
        bar->setPinned(true);
        // Pinning expands the bar at once.
        QVERIFY(!bar->isCollapsed());
        // A collapse request on a pinned bar has no effect.
        bar->setCollapsed(true, false);
        QVERIFY(!bar->isCollapsed());
        // 40 is the expanded width that the short row texts from initTestCase give.
        QCOMPARE(bar->sizeHint().width(), 40);
        bar->setPinned(false);
    }

    void leavingToTheRightStopsPainting_data()
    {
        // The offset is taken from the left edge of the 40 px expanded bar: -20 lies left of it,
        // 39 is its last column and 60 lies past it. A leave at the last column or further right
        // stops showing, while a leave to the left keeps it.
        QTest::addColumn<int>("cursorDx");
        QTest::addColumn<bool>("showing");
        QTest::newRow("left") << -20 << true;
        QTest::newRow("right edge") << 39 << false;
        QTest::newRow("beyond") << 60 << false;
    }
    void leavingToTheRightStopsPainting()
    {
        QFETCH(int, cursorDx);
        QFETCH(bool, showing);
        SideBar *bar = SideBar::instance();
        bar->show();
        bar->setCollapsed(false, false);
        bar->setShowing(true);
        // A real cursor move is needed because a Leave event carries no position, so the bar has
        // to read the cursor for itself.
        QCursor::setPos(bar->mapToGlobal(QPoint(cursorDx, 10)));
        // Where the platform ignores setPos, the leave would be judged at another point, so the
        // row is skipped.
        if (QCursor::pos() != bar->mapToGlobal(QPoint(cursorDx, 10)))
            QSKIP("this platform does not move the cursor");
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(bar, &leave);
        QCOMPARE(bar->isShowing(), showing);
        // Whichever side the cursor leaves by, the fade starts.
        QCOMPARE(bar->fadeAnimation()->state(), QAbstractAnimation::Running);
        QEvent enter(QEvent::Enter);
        // Entering again shows the bar, whichever side it was left by.
        QCoreApplication::sendEvent(bar, &enter);
        QVERIFY(bar->isShowing());
        // Puts the bar back to expanded without a fade.
        bar->setCollapsed(false, false);
    }

    void rowsAndPanels()
    {
        SideBar *bar = SideBar::instance();
        QWidget anchor;
        anchor.setGeometry(100, 80, 600, 400);
        anchor.show();
        bar->show();
        bar->attachTo(&anchor);
        auto detach = qScopeGuard([bar] { bar->attachTo(nullptr); });
        bar->setCollapsed(false, false);
        // Rows are 60 px tall: y 0..59 is the first row and 60..119 the second, and from y 120 on
        // there is no row.
        QCOMPARE(bar->actionAt(QPoint(20, 0)), bar->barActions().at(0));
        QCOMPARE(bar->actionAt(QPoint(20, 59)), bar->barActions().at(0));
        QCOMPARE(bar->actionAt(QPoint(20, 60)), bar->barActions().at(1));
        QCOMPARE(bar->actionAt(QPoint(20, 120)), nullptr);

        QSignalSpy pressed(bar, SIGNAL(itemPressed(QAction*)));
        QSignalSpy clicked(bar, SIGNAL(itemClicked(QAction*)));
        CPtzCtrlPanel *ptz = SideBar::ptzPanel();
        CColorControlWidget *color = SideBar::colorPanel();
        clickAt(bar, QPoint(20, 10));
        QVERIFY(bar->barActions().at(0)->isChecked());
        QVERIFY(ptz->isVisible());
        // The panel's top-right corner meets the bar's top-left corner, so the panel opens to the
        // left of the bar, level with the top of its row.
        QCOMPARE(ptz->mapToGlobal(QPoint(ptz->width(), 0)), bar->mapToGlobal(QPoint(0, 0)));
        clickAt(bar, QPoint(20, 70));
        QVERIFY(color->isVisible());
        // The colour panel lines up with its own row, 60 px down.
        QCOMPARE(color->mapToGlobal(QPoint(color->width(), 0)), bar->mapToGlobal(QPoint(0, 60)));
        // Each click emits itemPressed once and itemClicked once.
        QCOMPARE(pressed.count(), 2);
        QCOMPARE(clicked.count(), 2);

        // Pressing a checked row unchecks it and hides its panel.
        clickAt(bar, QPoint(20, 10));
        QVERIFY(!bar->barActions().at(0)->isChecked());
        QVERIFY(ptz->isHidden());

        // The title bar's close button hides the panel and clears the row.
        color->titleBar()->closeButton()->click();
        QVERIFY(color->isHidden());
        QVERIFY(!bar->barActions().at(1)->isChecked());

        // Opening a panel directly leaves its row alone.
        bar->onPTZContral(true);
        QVERIFY(ptz->isVisible());
        QVERIFY(!bar->barActions().at(0)->isChecked());
        // Closed again, so that later slots find the panel hidden.
        bar->onPTZContral(false);
    }

    // The bar stands on the active window of its grid: seen there at the right edge, painted
    // opaquely in the skin's colour, moved with the window, and never seen once its page, its
    // window or its grid's window goes away.
    void barStaysWithItsGrid_data()
    {
        // Each row names one way the grid's active window stops being the visible one.
        QTest::addColumn<QString>("operation");
        QTest::newRow("another tab page") << "tab";
        QTest::newRow("the playback window") << "playback";
        QTest::newRow("another window of the grid made active") << "activate";
        QTest::newRow("the grid's window hidden") << "hide";
    }
    void barStaysWithItsGrid()
    {
        QFETCH(QString, operation);
        SideBar *bar = SideBar::instance();
        QTabWidget live;
        // Once added, the grid belongs to the tab widget, which deletes it.
        auto *grid = new CVideoWnd(3);
        live.addTab(grid, "Live");
        live.addTab(new QWidget, "Other");
        live.setGeometry(40, 40, 800, 600);
        live.show();
        QVERIFY(QTest::qWaitForWindowExposed(&live));
        grid->Init(0, 256, true);
        void *h = grid->GetWndHandle(1);
        QSubWidget *surface = grid->GetSubWidget(h);
        // Making window 1 active is what brings the bar onto that window's surface.
        grid->slot_setActiveWnd(h); // a click on the window
        QVERIFY(bar->isVisible());
        // The bar is not a window of its own: it lives inside the live window and therefore moves
        // with it.
        QVERIFY(!bar->isWindow());
        QCOMPARE(bar->window(), &live);
        // The bar's right edge meets the surface's right edge, and the bar is centred vertically:
        // y = (surface height - bar height) / 2.
        const QPoint edge(surface->width(), (surface->height() - bar->height()) / 2);
        QCOMPARE(bar->mapTo(surface, QPoint(bar->width(), 0)), edge);
        live.move(live.pos() + QPoint(30, 20));
        QCOMPARE(bar->mapToGlobal(QPoint(bar->width(), 0)), surface->mapToGlobal(edge));
        for (bool collapsed : {true, false}) {
            bar->setCollapsed(collapsed, false);
            const QImage picture = bar->grab().toImage();
            // Collapsed, the corner pixel is the skin's control background; expanded, the corner
            // has no fixed colour and is compared with itself, so only the alpha check applies.
            QCOMPARE(picture.pixelColor(0, 0).rgb(), collapsed ? skinColor(SkinCtrlBack).rgb()
                                                               : picture.pixelColor(0, 0).rgb());
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    QVERIFY2(qAlpha(picture.pixel(x, y)) == 255, "the bar lets the desktop show through");
        }
        bar->setCollapsed(true, false);

        // Built for every row so that all four operations share one shape; only the "playback" row
        // shows it.
        CVideoWnd playback(4);
        if (operation == "tab") {
            live.setCurrentIndex(1);
        } else if (operation == "playback") {
            playback.setGeometry(60, 60, 640, 480);
            playback.show();
            QVERIFY(QTest::qWaitForWindowExposed(&playback));
            playback.Init(2, 64, false);
        } else if (operation == "activate") {
            // Window 2 becomes active, and the bar that stood on window 1 is no longer seen.
            grid->SetActiveWnd(2, true);
        } else {
            live.hide();
        }
        if (operation == "playback") {
            // The playback windows carry no bar: it stays on the live window, under the new one.
            QCOMPARE(bar->window(), &live);
        } else {
            QVERIFY(!bar->isVisible());
        }
        QVERIFY(!bar->isWindow());
        // Restores the tab and the window and then detaches the bar, so the shared bar holds
        // nothing of this grid once the grid is destroyed.
        live.setCurrentIndex(0);
        live.show();
        bar->attachTo(nullptr);
    }

    // ---------------------------------------------------------------- colour panel

    // A new panel shows the neutral picture: every slider and its label at 64.
    void colourStartsAt64()
    {
        CColorControlWidget w;
        // Sliders are listed in row order: brightness (the chroma slider), hue, contrast,
        // saturation.
        for (QSlider *s : {w.m_chromaSlider, w.m_hueSlider, w.m_contrastSlider, w.m_saturationSlider})
            QCOMPARE(s->value(), 64);
        for (QLabel *l : {w.m_chromaValue, w.m_hueValue, w.m_contrastValue, w.m_saturationValue})
            QCOMPARE(l->text(), QStringLiteral("64"));
    }

    void setColorValueShowsTheSliders_data()
    {
        // Inputs and outputs are in the order brightness, contrast, saturation, hue; each value is
        // clamped to 1..128, so 0 and -5 become 1, and 200 and 129 become 128.
        QTest::addColumn<QList<int>>("in");
        QTest::addColumn<QList<int>>("out");
        QTest::newRow("middle") << QList<int>{64, 64, 64, 64} << QList<int>{64, 64, 64, 64};
        QTest::newRow("lowest") << QList<int>{1, 1, 1, 1} << QList<int>{1, 1, 1, 1};
        QTest::newRow("beyond the range") << QList<int>{0, 200, 64, 64} << QList<int>{1, 128, 64, 64};
        QTest::newRow("edges") << QList<int>{1, 128, -5, 129} << QList<int>{1, 128, 1, 128};
    }
    void setColorValueShowsTheSliders()
    {
        QFETCH(QList<int>, in);
        QFETCH(QList<int>, out);
        CColorControlWidget w;
        QSignalSpy changed(&w, SIGNAL(colorChanged(int,int,int,int)));
        w.setColorValue(in[0], in[1], in[2], in[3]);
        QCOMPARE((QList<int>{w.brightness(), w.contrast(), w.saturation(), w.hue()}), out);
        // Every label reads what its slider stands at.
        const QLabel *labels[4] = {w.m_chromaValue, w.m_contrastValue, w.m_saturationValue, w.m_hueValue};
        for (int i = 0; i < 4; ++i)
            QCOMPARE(labels[i]->text(), QString::number(out[i]));
        // Setting values from code emits nothing; only slider actions taken afterwards emit, as
        // the next slots show.
        QCOMPARE(changed.count(), 0);
    }

    // Rows show brightness, hue, contrast, saturation; signals carry b, c, s, h.
    void sliderStepEmitsAllFourInOrder_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QList<int>>("expected");
        // Starting from (10, 20, 30, 40), a single step on one row raises only that row's value by
        // 1.
        QTest::newRow("brightness") << 0 << QList<int>{11, 20, 30, 40};
        QTest::newRow("hue") << 1 << QList<int>{10, 20, 30, 41};
        QTest::newRow("contrast") << 2 << QList<int>{10, 21, 30, 40};
        QTest::newRow("saturation") << 3 << QList<int>{10, 20, 31, 40};
    }
    void sliderStepEmitsAllFourInOrder()
    {
        QFETCH(int, row);
        QFETCH(QList<int>, expected);
        CColorControlWidget w;
        w.setColorValue(10, 20, 30, 40);
        QSignalSpy changed(&w, SIGNAL(colorChanged(int,int,int,int)));
        QSlider *rows[4] = {w.m_chromaSlider, w.m_hueSlider, w.m_contrastSlider, w.m_saturationSlider};
        // A single step moves by 1 here, as 10 going to 11 shows.
        rows[row]->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        // One step emits once, carrying all four values rather than only the one that moved.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(ints(changed.at(0)), expected);
    }

    void defaultButtonsEmitOnlyTheirSignal()
    {
        CColorControlWidget w;
        // Hue 69 differs from the other values, so the stored tuple shows where hue lands.
        w.setColorValue(64, 64, 64, 69);
        QSignalSpy changed(&w, SIGNAL(colorChanged(int,int,int,int)));
        QSignalSpy stored(&w, SIGNAL(colorDefault(int,int,int,int)));
        QSignalSpy restore(&w, SIGNAL(defaultColor()));
        // A receiver that moves the sliders while the default is handled causes no change.
        connect(&w, &CColorControlWidget::defaultColor, &w, [&w] { w.m_chromaSlider->setValue(100); });
        // The set-default button reports the current values through colorDefault and emits nothing
        // else.
        w.m_btnSetDefalut->click();
        QCOMPARE(stored.count(), 1);
        QCOMPARE(ints(stored.at(0)), (QList<int>{64, 64, 64, 69}));
        QCOMPARE(restore.count(), 0);
        // The restore button emits defaultColor alone; the lambda moves brightness to 100 while
        // that is handled, and the move emits no colorChanged, although the label follows it.
        w.m_btnDefalut->click();
        QCOMPARE(restore.count(), 1);
        QCOMPARE(stored.count(), 1);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(w.m_chromaValue->text(), QStringLiteral("100"));
        // Afterwards the sliders emit again.
        w.m_hueSlider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QCOMPARE(ints(changed.last()), (QList<int>{100, 64, 64, 70}));
    }

    // ---------------------------------------------------------------- PTZ panel

    void padSectorsSendTheirCodes_data()
    {
        // Even indices from 0 to 14 stand on the middle rays of the eight sectors, going clockwise
        // from up; each sector sends its own command code.
        QTest::addColumn<int>("ring");
        QTest::addColumn<int>("code");
        QTest::newRow("up") << 0 << 0;
        QTest::newRow("up-right") << 2 << 6;
        QTest::newRow("right") << 4 << 3;
        QTest::newRow("down-right") << 6 << 7;
        QTest::newRow("down") << 8 << 1;
        QTest::newRow("down-left") << 10 << 5;
        QTest::newRow("left") << 12 << 2;
        QTest::newRow("up-left") << 14 << 4;
    }
    void padSectorsSendTheirCodes()
    {
        QFETCH(int, ring);
        QFETCH(int, code);
        CPtzCtrlPanel panel;
        QSignalSpy spy(&panel, SIGNAL(ptzContral(int,int)));
        CPTZButtons *pad = panel.pad();
        // Halfway between the rings on the sector's middle ray.
        const QPoint p = (CPTZButtons::outerPoint(ring) + CPTZButtons::innerPoint(ring)) / 2;
        // Finds the sector widget under the point; the masks leave the corners to no sector at
        // all.
        QWidget *target = pad->childAt(p);
        QVERIFY(target);
        clickAt(target, p);
        // A press sends (code, 1) and the release sends (code, 0).
        QCOMPARE(commands(spy), (Commands{{code, 1}, {code, 0}}));
        // A right click sends nothing, so the count stays at 2.
        clickAt(target, p, Qt::RightButton);
        QCOMPARE(spy.count(), 2);
    }

    void padCentreAndMasks()
    {
        CPTZButtons pad;
        QSignalSpy spy(&pad, SIGNAL(clicked(int,int)));
        // (46, 46) lies in the middle of the 94 by 91 pad.
        QWidget *centre = pad.childAt(QPoint(46, 46));
        QCOMPARE(centre, pad.centre());
        // The centre is disabled, so a click on it sends no command.
        QVERIFY(!centre->isEnabled());
        clickAt(centre, QPoint(46, 46));
        QCOMPARE(spy.count(), 0);
        // Corners lie outside every sector.
        QCOMPARE(pad.childAt(QPoint(1, 1)), nullptr);
        // (92, 89) lies inside the pad's rectangle but in a corner that no sector's mask covers.
        QCOMPARE(pad.childAt(QPoint(92, 89)), nullptr);
        QCOMPARE(pad.size(), QSize(94, 91));
    }

    void lensButtonsSendPressAndRelease_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<int>("code");
        // Lens codes run from 8 to 13: zoom, focus and iris add, then zoom, focus and iris reduce.
        QTest::newRow("zoom add") << 0 << 8;
        QTest::newRow("focus add") << 1 << 9;
        QTest::newRow("iris add") << 2 << 10;
        QTest::newRow("zoom reduce") << 3 << 11;
        QTest::newRow("focus reduce") << 4 << 12;
        QTest::newRow("iris reduce") << 5 << 13;
    }
    void lensButtonsSendPressAndRelease()
    {
        QFETCH(int, which);
        QFETCH(int, code);
        CPtzCtrlPanel panel;
        CCommandButton *buttons[6] = {panel.zoomAdd(), panel.focusAdd(), panel.irisAdd(),
                                      panel.zoomReduce(), panel.focusReduce(), panel.irisReduce()};
        QSignalSpy spy(&panel, SIGNAL(ptzContral(int,int)));
        // The press alone sends the start; the stop comes only with the release.
        mouse(buttons[which], QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton);
        QCOMPARE(commands(spy), (Commands{{code, 1}}));
        mouse(buttons[which], QEvent::MouseButtonRelease, QPoint(5, 5), Qt::LeftButton);
        QCOMPARE(commands(spy), (Commands{{code, 1}, {code, 0}}));
        QCOMPARE(buttons[which]->size(), QSize(26, 24));
    }

    // A direction or lens button held while a box comes (a modal window takes every mouse event
    // of the window, the release with them), is disabled, or while the panel goes: the camera's
    // move ends then, once, and a release after it sends nothing more.
    void heldButtonEndsWhenItLosesTheMouse_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("loss");
        QTest::addColumn<int>("code");
        QTest::newRow("right, a box comes") << "right" << "box" << 3;
        QTest::newRow("zoom add, a box comes") << "zoom add" << "box" << 8;
        QTest::newRow("right, the pad disabled") << "right" << "disabled" << 3;
        QTest::newRow("zoom add, the panel hides") << "zoom add" << "hide" << 8;
    }
    void heldButtonEndsWhenItLosesTheMouse()
    {
        QFETCH(QString, button);
        QFETCH(QString, loss);
        QFETCH(int, code);
        CPtzCtrlPanel panel;
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // As a person presses: through the window, which a box that stands blocks.
        const QPoint at = button == "right"
            ? panel.pad()->mapTo(&panel, (CPTZButtons::outerPoint(4) + CPTZButtons::innerPoint(4)) / 2)
            : panel.zoomAdd()->mapTo(&panel, panel.zoomAdd()->rect().center());
        QSignalSpy spy(&panel, SIGNAL(ptzContral(int,int)));
        // Pressed through the QWindow, so the event takes the normal route, which a modal box can
        // later block.
        QTest::mousePress(panel.windowHandle(), Qt::LeftButton, {}, at);
        QCOMPARE(commands(spy), (Commands{{code, 1}}));
        QDialog box;
        if (loss == "box") {
            // Application-modal, so the panel's window stops getting mouse events, the release
            // among them.
            box.setWindowModality(Qt::ApplicationModal);
            box.show();
            QVERIFY(QTest::qWaitForWindowExposed(&box));
        } else if (loss == "disabled") {
            panel.setControlsEnabled(false);
        } else {
            panel.hide();
        }
        // The loss alone ends the move with (code, 0), before any release arrives.
        QCOMPARE(commands(spy), (Commands{{code, 1}, {code, 0}}));
        // Released only where the panel is still shown; that release must then add nothing.
        if (loss != "hide")
            QTest::mouseRelease(panel.windowHandle(), Qt::LeftButton, {}, at);
        box.hide();
        panel.setControlsEnabled(true);
        // Still two: the late release sends no second stop.
        QCOMPARE(spy.count(), 2);
    }

    void speedSliderSendsEachValue()
    {
        CPtzCtrlPanel panel;
        QSignalSpy spy(&panel, SIGNAL(ptzContral(int,int)));
        // The speed starts at 5, and the label agrees with it.
        QCOMPARE(panel.speedSlider()->value(), 5);
        QCOMPARE(panel.speedLabel()->text(), QStringLiteral("5"));
        for (int i = 0; i < 3; ++i)
            panel.speedSlider()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        // A fourth step finds the slider at its top value, 8, and sends nothing: four steps give
        // three commands.
        panel.speedSlider()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        // Speed is sent as command 23, with the new value as its state.
        QCOMPARE(commands(spy), (Commands{{23, 6}, {23, 7}, {23, 8}}));
        QCOMPARE(panel.speedLabel()->text(), QStringLiteral("8"));
        // Page steps send as well; from 8 the value goes down to 7.
        panel.speedSlider()->triggerAction(QAbstractSlider::SliderPageStepSub);
        QCOMPARE(commands(spy).last(), qMakePair(23, 7));
    }

    void controlsEnabledTogether()
    {
        CPtzCtrlPanel panel;
        panel.setControlsEnabled(false);
        QVERIFY(!panel.pad()->isEnabled());
        QVERIFY(!panel.zoomAdd()->isEnabled() && !panel.irisReduce()->isEnabled());
        QVERIFY(!panel.speedSlider()->isEnabled());
        // The title bar stays enabled while the controls are off.
        QVERIFY(panel.titleBar()->isEnabled());
        panel.setControlsEnabled(true);
        QVERIFY(panel.pad()->isEnabled() && panel.speedSlider()->isEnabled());
    }

    void dockedExtensionFollows()
    {
        CPtzCtrlPanel panel;
        panel.move(300, 200);
        auto *ext = new QWidget;
        ext->resize(panel.width() + 50, 98);
        // The panel adopts the extension as a child and widens to it; the extension stays hidden
        // until the panel is shown.
        panel.setExtendPanel(ext);
        QCOMPARE(ext->parent(), &panel);
        QCOMPARE(panel.width(), ext->width());
        QVERIFY(ext->isHidden());

        panel.show();
        QVERIFY(ext->isVisible());
        QCOMPARE(panel.width(), ext->width()); // and stays so once its layout holds it
        // The extension sits right under the panel, at the bottom-left of the panel's geometry,
        // and follows every move.
        QCOMPARE(ext->pos(), panel.geometry().bottomLeft());
        panel.move(320, 240);
        QCOMPARE(ext->pos(), panel.geometry().bottomLeft());
        panel.hide();
        // Hiding the panel hides the extension with it.
        QVERIFY(ext->isHidden());

        // Taken out: it keeps its parent and no longer follows.
        panel.setExtendPanel(nullptr);
        panel.show();
        QVERIFY(ext->isHidden());
        QCOMPARE(ext->parent(), &panel);

        // A narrower extension is widened to the panel.
        auto *narrow = new QWidget;
        narrow->resize(20, 30);
        panel.setExtendPanel(narrow);
        // Only the width changes: 20 px grows to the panel's width, and the height of 30 is kept.
        QCOMPARE(narrow->size(), QSize(panel.width(), 30));
    }

    // Every grid relays the shared panels' signals under the same names.
    void gridsRelayThePanels()
    {
        CVideoWnd grid(3);
        grid.Init(0, 16, false);
        QSignalSpy ptz(&grid, SIGNAL(ptzContral(int,int)));
        QSignalSpy color(&grid, SIGNAL(colorChanged(int,int,int,int)));
        // Moving the shared panel's slider reaches this grid's own ptzContral as (23, 2).
        SideBar::ptzPanel()->speedSlider()->setValue(2);
        QCOMPARE(commands(ptz), (Commands{{23, 2}}));
        // Values set through the grid go to the shared colour panel, hue last, and emit nothing.
        grid.SetColorValue(5, 6, 7, 8);
        QCOMPARE(color.count(), 0);
        QCOMPARE(SideBar::colorPanel()->hue(), 8);
        // A change made on the panel then emits through the grid with the other three values kept
        // and contrast now 9.
        SideBar::colorPanel()->m_contrastSlider->setValue(9);
        QCOMPARE(ints(color.at(0)), (QList<int>{5, 9, 7, 8}));
    }
};

// Builds the application object the widgets need and runs each private slot in turn, once for each
// of its data rows.
QTEST_MAIN(TestSidePanels)
#include "tst_sidepanels.moc"
