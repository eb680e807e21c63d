// Splash, separator line, floating frame and screen helper.
#include <QtTest>
#include <QSignalSpy>

#include "cfloatingframe.h"
#include "cline.h"
#include "cscreenhelper.h"
#include "csplashscreen.h"
#include "skincolors.h"

// Tests for four small widgets; each slot builds its own widget, except the screen helper, which
// is a shared instance released at the end of its slot.
class TestSmallFrames : public QObject
{
    Q_OBJECT
private slots:
    // Each row gives an edge code and the size expected after the mouse leaves: edges 1 and 2
    // collapse the width to 1, edges 3 and 4 the height to 1, and edge 0 keeps 80x50.
    void floatingFrameCollapses_data()
    {
        QTest::addColumn<int>("edge");
        QTest::addColumn<QSize>("afterLeave");
        QTest::newRow("side 1") << 1 << QSize(1, 50);
        QTest::newRow("side 2") << 2 << QSize(1, 50);
        QTest::newRow("top 3") << 3 << QSize(80, 1);
        QTest::newRow("bottom 4") << 4 << QSize(80, 1);
        QTest::newRow("never 0") << 0 << QSize(80, 50);
    }
    void floatingFrameCollapses()
    {
        QFETCH(int, edge);
        QFETCH(QSize, afterLeave);
        QWidget parent;
        // The QSize(200, 120) given here is the limit restored on enter, as the last checks show.
        CFloatingFrame frame(&parent, edge, QSize(200, 120));
        frame.resize(80, 50);
        QEvent enter(QEvent::Enter), leave(QEvent::Leave);

        // Not floating: the size stays.
        QCoreApplication::sendEvent(&frame, &leave);
        QCOMPARE(frame.size(), QSize(80, 50));

        frame.setFloating(true);
        QVERIFY(frame.isFloating());
        QVERIFY(frame.windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(frame.size(), QSize(80, 50)); // not collapsed until the mouse has left once
        frame.resize(80, 50);
        QCoreApplication::sendEvent(&frame, &leave);
        // A collapsed frame is checked through its maximum width or height rather than size();
        // edge 0 checks the plain size.
        if (edge == 1 || edge == 2)
            QCOMPARE(frame.maximumWidth(), 1);
        else if (edge == 3 || edge == 4)
            QCOMPARE(frame.maximumHeight(), 1);
        else
            QCOMPARE(frame.size(), afterLeave);
        // Entering restores the limit on the collapsed side from the construction size, e.g. edge
        // 3 gets a maximum height of 120.
        QCoreApplication::sendEvent(&frame, &enter);
        if (edge == 1 || edge == 2)
            QCOMPARE(frame.maximumWidth(), 200);
        else if (edge == 3 || edge == 4)
            QCOMPARE(frame.maximumHeight(), 120);
    }

    void floatingFrameReportsKeys()
    {
        CFloatingFrame frame(nullptr, 0, QSize());
        // The spy records each sig_KeyPressEvent; its first argument is the key code compared
        // below.
        QSignalSpy keys(&frame, &CFloatingFrame::sig_KeyPressEvent);
        QTest::keyClick(&frame, Qt::Key_T);
        QTest::keyClick(&frame, Qt::Key_Escape);
        QCOMPARE(keys.size(), 2);
        QCOMPARE(keys.at(0).at(0).toInt(), int(Qt::Key_T));
        QCOMPARE(keys.at(1).at(0).toInt(), int(Qt::Key_Escape));
    }

    void linePaintsLowerHalf()
    {
        // Skin tables are reset before painting so the colour compared at (5, 7) comes from a
        // known table state.
        resetSkinTables();
        CLine line;
        line.resize(100, 10);
        QImage img(line.size(), QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        // Rendering into a transparent ARGB image lets alpha show where the line drew: for a 10 px
        // high line, row 2 stays clear, row 7 is opaque at x=5 and below 30 alpha at x=97.
        line.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
        QCOMPARE(qAlpha(img.pixel(5, 2)), 0);     // upper half untouched
        QVERIFY(qAlpha(img.pixel(5, 7)) > 200);   // solid at the left
        QCOMPARE(QColor(img.pixel(5, 7)).rgb(), textColor().rgb());
        QVERIFY(qAlpha(img.pixel(97, 9)) < 30);   // faded at the right end

        CLine thin;
        thin.resize(100, 1);
        QImage one(thin.size(), QImage::Format_ARGB32);
        one.fill(Qt::transparent);
        thin.render(&one, QPoint(), QRegion(), QWidget::DrawChildren);
        // At 1 px high there is no lower half, so every pixel of the row must stay transparent.
        for (int x = 0; x < 100; ++x)
            QCOMPARE(qAlpha(one.pixel(x, 0)), 0);
    }

    void screenHelper()
    {
        CScreenHelper *h = CScreenHelper::instance();
        QCOMPARE(CScreenHelper::instance(), h);
        const QRect desk = h->desktopGeometry();
        const QRect first = h->screenGeometry(0);
        QVERIFY(first.isValid());
        // Screen counts are the desktop size divided by the first screen's size, e.g. a 3840x1080
        // desktop with 1920x1080 screens gives 2 across and 1 down.
        QCOMPARE(h->screensAcross(), desk.width() / first.width());
        QCOMPARE(h->screensDown(), desk.height() / first.height());
        QCOMPARE(h->screenCount(), h->screensAcross() * h->screensDown());
        // An index past the screen count gives a null rectangle.
        QVERIFY(h->screenGeometry(99).isNull());
        CScreenHelper::release();
    }

    void splashStaysOnTop()
    {
        CSplashScreen splash;
        QVERIFY(splash.windowFlags() & Qt::WindowStaysOnTopHint);
        // Constructing the splash leaves it hidden while it already carries the stay-on-top flag.
        QVERIFY(!splash.isVisible());
    }
};

// QTEST_MAIN supplies main() and runs the private slots; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestSmallFrames)
#include "tst_smallframes.moc"
