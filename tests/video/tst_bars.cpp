// Page tabs (parallelograms, scrolling, close button) and the split tool bar.
#include <QAbstractButton>
#include <QButtonGroup>
#include <QGridLayout>
#include <QSignalSpy>
#include <QtTest>

#include "cclient.h"
#include "cmonitortoolbar.h"
#include "cmytoolbutton.h"
#include "cparalletabbar.h"

class TestBars : public QObject
{
    Q_OBJECT
private slots:
    void currentIndexAndCloseButton()
    {
        CWndTabBar bar;
        bar.resize(600, 24);
        bar.show();
        bar.addTab("Main");
        bar.addTab("1");
        QVERIFY(bar.previousButton()->isHidden());
        QVERIFY(bar.nextButton()->isHidden());
        CParalleButton *main = bar.tab(0);
        QCOMPARE(bar.tab(1)->x(), main->x() + main->width() - 12);
        QVERIFY(!bar.setCurrentIndex(-1));
        QVERIFY(!bar.setCurrentIndex(2));
        QVERIFY(bar.setCurrentIndex(1));
        QVERIFY(bar.tab(1)->isChecked());
        QVERIFY(bar.closeButton()->isVisible());
        QVERIFY(bar.setCurrentIndex(0));
        QVERIFY(!bar.closeButton()->isVisible());
        QVERIFY(!bar.tab(1)->isChecked());
    }

    void clicksAndRightClicks()
    {
        CParalleTabBar bar;
        bar.resize(600, 24);
        bar.show();
        for (const char *t : {"Main", "1", "2"})
            bar.addTab(t);
        QSignalSpy left(&bar, SIGNAL(clicked(int)));
        QSignalSpy right(&bar, SIGNAL(RClicked(int)));
        const QPoint mid(bar.tab(2)->width() / 2, bar.tab(2)->height() / 2);
        QTest::mouseClick(bar.tab(2), Qt::LeftButton, {}, mid);
        QTest::mouseClick(bar.tab(2), Qt::RightButton, {}, mid);
        QCOMPARE(left.count(), 1);
        QCOMPARE(left.first().at(0).toInt(), 2);
        QCOMPARE(right.count(), 1);
        QCOMPARE(right.first().at(0).toInt(), 2);
    }

    void scrollingTabs()
    {
        CParalleTabBar bar;
        bar.resize(300, 24);
        bar.show();
        QCOMPARE(bar.room(), 230);
        bar.onPreOne(); // nothing to step back to
        QCOMPARE(bar.firstVisible(), 0);
        int i = 0;
        while (bar.totalWidth() <= 230)
            bar.addTab(i++ == 0 ? QStringLiteral("Main") : QString::number(i - 1));
        QVERIFY(!bar.previousButton()->isHidden());
        QVERIFY(!bar.nextButton()->isHidden());
        const int firstWidth = bar.tab(0)->width();
        const int secondX = bar.tab(1)->x();
        bar.onNxtOne();
        QCOMPARE(bar.firstVisible(), 1);
        QVERIFY(bar.tab(0)->isHidden());
        QCOMPARE(bar.tab(1)->x(), secondX - (firstWidth - 12));
        // removing the last tab steps back until all fit and hides the arrows
        bar.removeTab(bar.count() - 1);
        QCOMPARE(bar.firstVisible(), 0);
        QVERIFY(bar.previousButton()->isHidden());
        QVERIFY(bar.nextButton()->isHidden());
    }

    // A scrolled bar made wider gives the room to the tabs scrolled out at the left: every tab
    // stays in sight or behind an arrow that is shown.
    void widenedScrolledBar_data()
    {
        QTest::addColumn<int>("grow"); // 0: room for every tab, 1: for one more, 2: a pixel short
        QTest::addColumn<int>("stepsBack");
        QTest::addColumn<bool>("arrows");
        QTest::newRow("room for every tab") << 0 << 3 << false;
        QTest::newRow("room for the tab before") << 1 << 1 << true;
        QTest::newRow("a pixel short of it") << 2 << 0 << true;
    }
    void widenedScrolledBar()
    {
        QFETCH(int, grow);
        QFETCH(int, stepsBack);
        QFETCH(bool, arrows);
        CWndTabBar bar;
        bar.resize(300, 24);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        bar.addTab("Main");
        for (int i = 1; i < 12; ++i)
            bar.addTab(QString::number(i));
        for (int i = 0; i < 3; ++i)
            bar.onNxtOne();
        QCOMPARE(bar.firstVisible(), 3);
        const auto step = [&bar](int i) { return bar.tab(i)->width() - 12; };
        int shown = 0; // what the tabs from the first visible on take
        for (int i = 3; i < bar.count(); ++i)
            shown += step(i);
        const int room = grow == 0 ? bar.totalWidth() : shown + step(2) - (grow == 2 ? 1 : 0);
        bar.resize(room + 70, 24);
        QTRY_COMPARE(bar.room(), room);
        QCOMPARE(bar.firstVisible(), 3 - stepsBack);
        QCOMPARE(bar.previousButton()->isVisible(), arrows);
        QCOMPARE(bar.nextButton()->isVisible(), arrows);
        int x = 0;
        for (int i = 0; i < bar.count(); ++i) {
            QCOMPARE(bar.tab(i)->isVisible(), i >= bar.firstVisible());
            if (i >= bar.firstVisible()) {
                QCOMPARE(bar.tab(i)->x(), x);
                x += step(i);
            }
        }
        // made narrow again, the tabs stay where they are and the arrows come back
        bar.resize(300, 24);
        QTRY_COMPARE(bar.room(), 230);
        QCOMPARE(bar.firstVisible(), 3 - stepsBack);
        QVERIFY(bar.previousButton()->isVisible());
        for (int i = bar.firstVisible(); i > 0; --i)
            bar.previousButton()->click();
        QCOMPARE(bar.firstVisible(), 0);
        QVERIFY(bar.tab(0)->isVisible());
    }

    // A bar too narrow for any one tab scrolls to its last tab alone; removing that tab shows the
    // tab before it, at the left end.
    void removingTheOnlyShownTab()
    {
        CParalleTabBar bar;
        bar.resize(80, 24);
        bar.show();
        for (const char *t : {"Main", "1", "2", "3"})
            bar.addTab(t);
        for (int i = 0; i < bar.count(); ++i)
            bar.onNxtOne();
        QCOMPARE(bar.firstVisible(), 3);
        bar.removeTab(3);
        QCOMPARE(bar.count(), 3);
        QCOMPARE(bar.firstVisible(), 2);
        QVERIFY(!bar.tab(2)->isHidden());
        QCOMPARE(bar.tab(2)->x(), 0);
        // and the bar scrolls back from there
        bar.onPreOne();
        QCOMPARE(bar.firstVisible(), 1);
        QVERIFY(!bar.tab(1)->isHidden());
        // placed after it, and hidden: in a bar this narrow it would stand under the arrows
        QVERIFY(bar.tab(2)->isHidden());
        QCOMPARE(bar.tab(2)->x(), bar.tab(1)->width() - 12);
    }

    // Many pages (a department's channels at a 9-window split fill 28): no tab stands under the
    // arrows or shows through the close mark, the arrows keep clear of the close mark, and the
    // current page's tab, whose page the close mark closes, is in sight wherever it is.
    void tabsClearOfArrowsAndCloseMark_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("current");
        for (int width : {300, 530}) {
            for (int current : {0, 1, 14, 27})
                QTest::addRow("%d px, page %d", width, current) << width << current;
        }
    }
    void tabsClearOfArrowsAndCloseMark()
    {
        QFETCH(int, width);
        QFETCH(int, current);
        CWndTabBar bar;
        bar.resize(width, 24);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        bar.addTab("Main");
        for (int i = 1; i < 28; ++i) {
            bar.addTab(QString::number(i));
            // as the grid adds a page and shows it
            QVERIFY(bar.setCurrentIndex(i));
        }
        QVERIFY(bar.setCurrentIndex(current));
        const auto rectOf = [&bar](QWidget *w) { return QRect(w->mapTo(&bar, QPoint()), w->size()); };
        // What stands in the way at the bar's end, empty when nothing does.
        const auto inTheWay = [&]() -> QString {
            if (!bar.previousButton()->isVisible() || !bar.nextButton()->isVisible())
                return QStringLiteral("the arrows are hidden");
            const QRect prev = rectOf(bar.previousButton());
            const QRect next = rectOf(bar.nextButton());
            const QRect close = rectOf(bar.closeButton());
            if (prev.intersects(next) || next.intersects(close) || prev.intersects(close))
                return QStringLiteral("arrows at %1..%2 and %3..%4, close mark at %5..%6").arg(prev.left()).arg(prev.right())
                    .arg(next.left()).arg(next.right()).arg(close.left()).arg(close.right());
            for (int i = 0; i < bar.count(); ++i) {
                const QRect tab = rectOf(bar.tab(i));
                if (bar.tab(i)->isVisible() && (tab.right() >= prev.left() || tab.right() >= close.left()))
                    return QStringLiteral("tab \"%1\" at %2..%3 under the arrows at %4 or the close mark at %5")
                        .arg(bar.tab(i)->text()).arg(tab.left()).arg(tab.right()).arg(prev.left()).arg(close.left());
            }
            return QString();
        };
        QString fault = inTheWay();
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QVERIFY2(bar.tab(current)->isVisible(), qPrintable(QStringLiteral("the tab of page %1 is out of sight").arg(current)));
        QVERIFY(bar.tab(current)->isChecked());
        // Scrolled by the arrows to either end, every tab comes in sight on the way.
        QSet<int> seen;
        for (int i = 0; i < 40; ++i) {
            bar.previousButton()->click();
            fault = inTheWay();
            QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("scrolled back: ") + fault));
        }
        QCOMPARE(bar.firstVisible(), 0);
        for (int i = 0; i < 40; ++i) {
            for (int t = 0; t < bar.count(); ++t)
                if (bar.tab(t)->isVisible())
                    seen.insert(t);
            bar.nextButton()->click();
            fault = inTheWay();
            QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("scrolled on: ") + fault));
        }
        for (int t = 0; t < bar.count(); ++t)
            if (bar.tab(t)->isVisible())
                seen.insert(t);
        QCOMPARE(seen.size(), bar.count());
    }

    void fitToHeightBelowTheFont()
    {
        CParalleButton b;
        b.resize(50, 30);
        b.setText("Main");
        b.fitToHeight(2);
        QCOMPARE(b.size(), QSize(50, 30));
        b.fitToHeight(30);
        QVERIFY(b.width() > QFontMetrics(b.font()).horizontalAdvance("Main"));
    }

    void toolBarButtons_data()
    {
        QTest::addColumn<int>("countType");
        QTest::addColumn<QList<int>>("splits");
        QTest::newRow("7") << 7 << QList<int>{1, 4, 9, 16, 25, 36, 64};
        QTest::newRow("3") << 3 << QList<int>{1, 4, 9};
        QTest::newRow("0") << 0 << QList<int>{};
        QTest::newRow("-2") << -2 << QList<int>{};
        QTest::newRow("9: seven") << 9 << QList<int>{1, 4, 9, 16, 25, 36, 64};
    }
    void toolBarButtons()
    {
        QFETCH(int, countType);
        QFETCH(QList<int>, splits);
        CClient::instance()->localSettings().WndCountType = countType;
        CMonitorToolBar bar;
        auto *grid = qobject_cast<QGridLayout *>(bar.layout());
        QList<int> ids;
        for (int c = 0; c < splits.size(); ++c)
            ids << bar.splitGroup()->id(qobject_cast<QAbstractButton *>(grid->itemAtPosition(0, c)->widget()));
        QCOMPARE(ids, splits);
        QCOMPARE(grid->itemAtPosition(0, int(splits.size()))->widget(), bar.fullScreenButton());
        QCOMPARE(grid->itemAtPosition(0, int(splits.size()) + 1)->widget(), bar.broadcastButton());
        bar.disableSplit9And25(true); // also on a bar without those buttons
        if (splits.contains(9))
            QVERIFY(!bar.splitGroup()->button(9)->isEnabled());
        CClient::instance()->localSettings().WndCountType = 7;
    }

    void toolBarSignals()
    {
        CMonitorToolBar bar;
        bar.show();
        QSignalSpy count(&bar, SIGNAL(changeScreenCount(int)));
        QSignalSpy full(&bar, SIGNAL(fullScreen(bool)));
        QSignalSpy broadcast(&bar, SIGNAL(broadcast(bool)));
        QSignalSpy keys(&bar, SIGNAL(sig_KeyPressEvent(int)));
        QTest::mouseClick(bar.splitGroup()->button(16), Qt::LeftButton);
        QTest::mouseClick(bar.splitGroup()->button(16), Qt::LeftButton);
        QCOMPARE(count.count(), 2);
        QCOMPARE(count.at(1).at(0).toInt(), 16);
        QTest::mouseClick(bar.broadcastButton(), Qt::LeftButton);
        QTest::mouseClick(bar.broadcastButton(), Qt::LeftButton);
        QCOMPARE(broadcast.count(), 2);
        QCOMPARE(broadcast.at(1).at(0).toBool(), false);
        QTest::mouseClick(bar.fullScreenButton(), Qt::LeftButton);
        QCOMPARE(full.count(), 1);
        QCOMPARE(full.first().at(0).toBool(), true);
        bar.setFullScreenChecked(false);
        QCOMPARE(full.count(), 1);
        QTest::keyClick(&bar, Qt::Key_F);
        QCOMPARE(keys.count(), 1);
        QCOMPARE(bar.splitGroup()->button(9)->isEnabled(), true);
        bar.disableSplit9And25(true);
        QVERIFY(!bar.splitGroup()->button(25)->isEnabled());
        bar.disableSplit9And25(false);
        QVERIFY(bar.splitGroup()->button(25)->isEnabled());
    }
};

QTEST_MAIN(TestBars)
#include "tst_bars.moc"
