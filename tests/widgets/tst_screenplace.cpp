// Floating bars and panes of the compact mode stand on the screen of the window they belong to:
// along an edge of that screen's free area, wherever the area starts (a second screen, a panel
// at the top or the left).
#include "screenplace.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QtTest>

class TestScreenPlace : public QObject
{
    Q_OBJECT
private slots:
    void alongAnEdge_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<int>("edge");
        QTest::addColumn<QPoint>("at");
        const QRect first(0, 0, 1920, 1040);
        const QRect panelAtTheTop(0, 32, 1920, 1048);
        const QRect panelAtTheLeft(64, 0, 1856, 1080);
        const QRect rightScreen(1920, 0, 1366, 728);
        const QRect leftScreen(-1366, 312, 1366, 768);
        QTest::newRow("bottom, first screen") << first << int(Qt::BottomEdge) << QPoint(660, 1000);
        QTest::newRow("bottom, panel at the top") << panelAtTheTop << int(Qt::BottomEdge) << QPoint(660, 1040);
        QTest::newRow("bottom, panel at the left") << panelAtTheLeft << int(Qt::BottomEdge) << QPoint(692, 1040);
        QTest::newRow("bottom, screen right of the first") << rightScreen << int(Qt::BottomEdge) << QPoint(2303, 688);
        QTest::newRow("bottom, screen left of the first") << leftScreen << int(Qt::BottomEdge) << QPoint(-983, 1040);
        QTest::newRow("top, panel at the top") << panelAtTheTop << int(Qt::TopEdge) << QPoint(660, 32);
        QTest::newRow("top, screen right of the first") << rightScreen << int(Qt::TopEdge) << QPoint(2303, 0);
        QTest::newRow("left, panel at the left") << panelAtTheLeft << int(Qt::LeftEdge) << QPoint(64, 520);
        QTest::newRow("left, screen left of the first") << leftScreen << int(Qt::LeftEdge) << QPoint(-1366, 676);
        QTest::newRow("right, screen right of the first") << rightScreen << int(Qt::RightEdge) << QPoint(2686, 344);
    }
    // A bar of 600 x 40 px, centred along the edge, whole inside the area.
    void alongAnEdge()
    {
        QFETCH(QRect, area);
        QFETCH(int, edge);
        QFETCH(QPoint, at);
        const QSize bar(600, 40);
        const QPoint placed = placeAlongEdge(area, bar, Qt::Edge(edge));
        QCOMPARE(placed, at);
        QVERIFY(area.contains(QRect(placed, bar)));
    }

    // The free area is the one of the screen the window is on.
    void areaOfTheWindowsScreen()
    {
        QWidget window;
        auto *child = new QWidget(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QScreen *screen = window.windowHandle()->screen();
        QVERIFY(screen);
        QCOMPARE(freeAreaOf(child), screen->availableGeometry());
        QCOMPARE(freeAreaOf(nullptr), QGuiApplication::primaryScreen()->availableGeometry());
    }
};

QTEST_MAIN(TestScreenPlace)
#include "tst_screenplace.moc"
