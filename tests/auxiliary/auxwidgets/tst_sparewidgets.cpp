// The stepping slider, the fading tool button, the busy indicator and the drop shadow.
#include "cfancybutton.h"
#include "cmyslider.h"
#include "cprogressindicator.h"
#include "helper_mouse.h"

#include <QAction>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QSlider>
#include <QToolButton>
#include <QtTest>

namespace {

// Stubs out the button's two paint hooks, so the tests exercise size hints, hover fading and data
// with no fader or titles painted.
class TitledButton : public CFancyButton
{
public:
    using CFancyButton::CFancyButton;
    void paintFader(QPainter &, const QRect &) override {}
    void paintTitles(QPainter &, const QRect &) override {}
};

// Renders the widget without its window background onto a transparent ARGB image, so any pixel
// with nonzero alpha came from the widget's own painting.
QImage renderedWithoutBackground(QWidget *w)
{
    QImage img(w->size(), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it is cleared to full transparency before rendering.
    img.fill(Qt::transparent);
    w->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
}

} // namespace

class TestSlider : public QObject
{
    Q_OBJECT
private slots:
    // Checks the form as built: both step buttons hidden, the bar visible and unfocusable, and the
    // layout ordered sub, bar, plus with 2 px spacing.
    void formAndHiddenButtons()
    {
        CMySlider slider;
        slider.show();
        auto *sub = slider.findChild<QToolButton *>("m_btnSub");
        auto *plus = slider.findChild<QToolButton *>("m_btnPlus");
        auto *bar = slider.findChild<QSlider *>("m_hSlider");
        QVERIFY(sub && plus && bar);
        QVERIFY(sub->isHidden());
        QVERIFY(plus->isHidden());
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->focusPolicy(), Qt::NoFocus);
        QCOMPARE(sub->maximumSize(), QSize(16, 16));
        QVERIFY(!sub->icon().isNull());
        auto *layout = qobject_cast<QHBoxLayout *>(slider.layout());
        QCOMPARE(layout->spacing(), 2);
        QCOMPARE(layout->itemAt(0)->widget(), sub);
        QCOMPARE(layout->itemAt(1)->widget(), bar);
        QCOMPARE(layout->itemAt(2)->widget(), plus);
        QCOMPARE(plus->styleSheet(),
                 QString("QToolButton{border: 1px outset rgb(158, 158, 158);\n"
                         "\tbackground-image:url(:/resources/images/button_gray.png);\n"
                         "\tborder-radius:3px;}\nQToolButton:pressed {border-style: inset;}"));
        QCOMPARE(slider.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(slider.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    }

    // Steps clamp at the range ends set in stepButtons (0 to 10): plus from 10 stays 10 and minus
    // from 0 stays 0, and neither emits valueChanged.
    void stepButtons_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<bool>("plus");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("signalCount");
        QTest::newRow("plus") << 5 << true << 6 << 1;
        QTest::newRow("minus") << 5 << false << 4 << 1;
        QTest::newRow("plus at the maximum") << 10 << true << 10 << 0;
        QTest::newRow("minus at the minimum") << 0 << false << 0 << 0;
    }
    void stepButtons()
    {
        QFETCH(int, start);
        QFETCH(bool, plus);
        QFETCH(int, expected);
        QFETCH(int, signalCount);
        CMySlider slider;
        slider.setRange(0, 10);
        slider.setValue(start);
        // The spy is attached after setValue, so only the click's change is counted; for example,
        // start 5 with plus gives value 6 and one signal.
        QSignalSpy spy(&slider, &CMySlider::valueChanged);
        // the form's buttons reach the slots by their names
        slider.findChild<QToolButton *>(plus ? "m_btnPlus" : "m_btnSub")->click();
        QCOMPARE(slider.value(), expected);
        QCOMPARE(spy.count(), signalCount);
    }
};

class TestFancyButton : public QObject
{
    Q_OBJECT
private slots:
    void sizeHint_data()
    {
        QTest::addColumn<bool>("titled");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QSize>("icon");
        // Counts the non-empty texts; a button that is not titled ignores its texts, so its height
        // is the base height alone.
        QTest::addColumn<int>("lines"); // -1: not titled
        QTest::newRow("not titled, texts ignored") << false << "Head" << "Sub" << QSize(16, 16) << -1;
        QTest::newRow("titled, both texts") << true << "Head" << "Sub" << QSize(16, 16) << 2;
        QTest::newRow("titled, heading only") << true << "Head" << "" << QSize(16, 16) << 1;
        QTest::newRow("titled, no texts") << true << "" << "" << QSize(16, 16) << 0;
        QTest::newRow("large icon") << true << "Head" << "Sub" << QSize(100, 50) << 2;
        QTest::newRow("large icon, not titled") << false << "" << "" << QSize(100, 50) << -1;
    }
    void sizeHint()
    {
        QFETCH(bool, titled);
        QFETCH(QString, heading);
        QFETCH(QString, subtitle);
        QFETCH(QSize, icon);
        QFETCH(int, lines);
        QWidget parent;
        TitledButton button(&parent);
        button.setIconSize(icon);
        // dynamic properties: the write reports false, as QObject::setProperty does
        QVERIFY(!button.setActionProperty("titledAction", titled));
        button.setActionProperty("heading", heading);
        button.setActionProperty("subtitle", subtitle);
        // The expected height is built from the bold 10 pt font's line height h: each text line
        // adds h + 2 under a 10 px gap.
        QFont bold = button.font();
        bold.setPointSize(10);
        bold.setBold(true);
        const int h = QFontMetrics(bold).height();
        // The hint never shrinks below 64 x 38; a 100 x 50 icon widens and heightens the base to
        // 100 x 50.
        const QSize base = icon.expandedTo(QSize(64, 38));
        // For a 16 x 16 icon with two lines and h = 16: 38 + 10 + 2 * 18 = 84, so the hint is 64 x
        // 84.
        const int height = lines < 0 ? base.height() : base.height() + 10 + lines * (h + 2);
        QCOMPARE(button.sizeHint(), QSize(base.width(), height));
        // The button reports the same minimum hint as its size hint.
        QCOMPARE(button.minimumSizeHint(), button.sizeHint());
    }

    void hoverFades()
    {
        QWidget parent;
        TitledButton button(&parent);
        QCOMPARE(button.action()->parent(), &parent);
        QCOMPARE(button.defaultAction(), button.action());
        QVERIFY(button.testAttribute(Qt::WA_Hover));
        QCOMPARE(button.fader(), 0.0f);
        // With the manual driver, the fade moves when driver.step is called, so the fader's value
        // can be checked at chosen times.
        AuxTest::ManualAnimationDriver driver;
        QSignalSpy entered(&button, &CFancyButton::mouseEntered);
        QEvent enter(QEvent::Enter);
        // Enter is not consumed (event returns false), yet it emits mouseEntered once; the later
        // Leave does not emit it again.
        QVERIFY(!button.event(&enter));
        QCOMPARE(entered.count(), 1);
        // 60 ms leaves the fade part way; a further 100 ms completes it to exactly 1.
        driver.step(60);
        QVERIFY(button.fader() > 0.0f && button.fader() < 1.0f);
        driver.step(100);
        QCOMPARE(button.fader(), 1.0f);
        QEvent leave(QEvent::Leave);
        QVERIFY(!button.event(&leave));
        driver.step(200);
        QCOMPARE(button.fader(), 0.0f);
        QCOMPARE(entered.count(), 1);
    }

    void dataMap()
    {
        TitledButton button;
        button.setData(1, "a");
        QCOMPARE(button.data(1).toString(), QString("a"));
        // A key that was never set gives an invalid QVariant rather than an empty string.
        QVERIFY(!button.data(2).isValid());
    }
};

class TestBusyIndicator : public QObject
{
    Q_OBJECT
private slots:
    void geometry_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<QList<int>>("expected"); // outer, inner, length, width, corner
        QTest::newRow("20") << 20 << QList<int>{9, 3, 6, 2, 1};
        // Sides 32 and 33 differ by one pixel but give capsule widths 3 and 2, so these two rows
        // pin that boundary.
        QTest::newRow("32, the wide capsules") << 32 << QList<int>{15, 5, 10, 3, 1};
        QTest::newRow("33, the narrow capsules") << 33 << QList<int>{16, 6, 10, 2, 1};
        QTest::newRow("64") << 64 << QList<int>{31, 11, 20, 4, 2};
    }
    void geometry()
    {
        QFETCH(int, side);
        QFETCH(QList<int>, expected);
        // geometryFor is static, so geometry is checked without constructing a widget.
        const auto g = CProgressIndicator::geometryFor(side);
        QCOMPARE((QList<int>{g.outerRadius, g.innerRadius, g.capsuleLength, g.capsuleWidth,
                             g.cornerRadius}),
                 expected);
    }

    void runsAndStops()
    {
        CProgressIndicator indicator;
        QCOMPARE(indicator.sizeHint(), QSize(20, 20));
        QCOMPARE(indicator.heightForWidth(37), 37);
        QCOMPARE(indicator.animationDelay(), 40);
        QVERIFY(!indicator.isRunning());
        indicator.setAnimationDelay(5);
        // Changing the delay while stopped only stores it and does not start the timer.
        QVERIFY(!indicator.isRunning()); // only stored
        indicator.startAnimation();
        QVERIFY(indicator.isRunning());
        // QTRY_VERIFY keeps polling until the angle moves; it only ever advances in 30 degree
        // steps.
        QTRY_VERIFY(indicator.angle() != 0);
        QCOMPARE(indicator.angle() % 30, 0);
        indicator.stopAnimation();
        QVERIFY(!indicator.isRunning());
        const int stoppedAt = indicator.angle();
        // Thirty milliseconds spans several 5 ms periods, so an unchanged angle shows that the
        // timer really stopped.
        QTest::qWait(30);
        QCOMPARE(indicator.angle(), stoppedAt);
    }

    void paintsOnlyWhenRunningOrAsked()
    {
        CProgressIndicator indicator;
        indicator.resize(20, 20);
        // A stopped indicator that is not displayed when stopped paints nothing, so every pixel of
        // the 20 x 20 image keeps alpha 0.
        const QImage blank = renderedWithoutBackground(&indicator);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                QCOMPARE(qAlpha(blank.pixel(x, y)), 0);
        indicator.setDisplayedWhenStopped(true);
        indicator.setColor(Qt::red);
        const QImage shown = renderedWithoutBackground(&indicator);
        // capsule 0 points straight up and is opaque; the one pointing down is half faded
        const QRgb up = shown.pixel(9, 4), down = shown.pixel(9, 14);
        QVERIFY(qAlpha(up) > 200);
        QVERIFY(qRed(up) > 200 && qGreen(up) < 50);
        QVERIFY(qAlpha(down) > 60 && qAlpha(down) < qAlpha(up));
    }

    void dropShadow()
    {
        QObject owner;
        QWidget w;
        // The effect's QObject parent is the owner passed in, not the widget it is set on.
        addDropShadow(&owner, &w);
        auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(w.graphicsEffect());
        QVERIFY(shadow);
        QCOMPARE(shadow->parent(), &owner);
        QCOMPARE(shadow->offset(), QPointF(-2, 5));
        QCOMPARE(shadow->color(), QColor(Qt::gray));
        QCOMPARE(shadow->blurRadius(), 8.0);
    }
};

// Runs the three test objects in turn under one QApplication and ORs their results, so any failing
// object makes the return value nonzero.
static int spareWidgetsMain(int argc, char **argv)
{
    QApplication app(argc, argv);
    int status = 0;
    {
        // Each object sits in its own block and is destroyed before the next one runs.
        TestSlider t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestFancyButton t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestBusyIndicator t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}
CLIENT_TEST_REGISTER(spareWidgetsMain)

#include "tst_sparewidgets.moc"
