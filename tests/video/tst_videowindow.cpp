// Pages of the grid: the layout table, shown counts, maximise on double click, removal.
#include <QGridLayout>
#include <QSignalSpy>
#include <QtTest>

#include "cvideowidget.h"
#include "cvideowindow.h"
#include "qsubwidget.h"

namespace {
// Where a widget sits in the page's grid layout, as QGridLayout reports it. cellOf returns row and
// column -1 with zero spans when the widget is not in the layout.
struct Cell
{
    int row, column, rowSpan, columnSpan;
};

// A page holding n live windows of its own.
struct PageFixture
{
    // Creates n CMonitorWidget children of host, numbered 0 to n-1, and adds each to the page in
    // order, so windows.at(i) is the page's window i.
    explicit PageFixture(int n)
    {
        for (int i = 0; i < n; ++i) {
            auto *w = new CMonitorWidget(&host, i);
            windows << w;
            page.addWindow(w);
        }
    }
    // If the window is not laid out, indexOf gives -1 and the {-1, -1, 0, 0} sentinel is returned
    // unchanged. layoutTable relies on this to check that windows past the split are out of the
    // grid.
    Cell cellOf(int i) const
    {
        Cell c{-1, -1, 0, 0};
        const int at = page.grid()->indexOf(windows.at(i));
        if (at >= 0)
            page.grid()->getItemPosition(at, &c.row, &c.column, &c.rowSpan, &c.columnSpan);
        return c;
    }
    // Declared first because page's initialiser and the constructor's new widgets both take its
    // address. As their parent it also deletes the heap-made windows.
    QWidget host;
    CVideoWindow page{3, &host};
    QList<CVideoWidget *> windows;
};
} // namespace

// Lets QTest::addColumn and QFETCH carry a nested list as one column of test data.
Q_DECLARE_METATYPE(QList<QList<int>>)

class TestVideoWindow : public QObject
{
    Q_OBJECT
private slots:
    // A page with no windows has zero counts, and every lookup, including windowAt(-1), yields
    // nullptr.
    void newPage()
    {
        QWidget host;
        CVideoWindow page(3, &host);
        QCOMPARE(page.windowCount(), 0);
        QCOMPARE(page.shownCount(), 0);
        QCOMPARE(page.GetWndHandle(0), nullptr);
        QCOMPARE(page.windowAt(-1), nullptr);
    }

    // The row name is the split. For "5", window 0 fills the bottom row across four columns and
    // windows 1 to 4 line row 0. For "6", window 0 takes a 2x2 block at the top left and the
    // others ring it on the right and bottom.
    void layoutTable_data()
    {
        // per window: row, column, row span, column span
        QTest::addColumn<QList<QList<int>>>("cells");
        QTest::newRow("5") << QList<QList<int>>{{1, 0, 1, 4}, {0, 0, 1, 1}, {0, 1, 1, 1}, {0, 2, 1, 1}, {0, 3, 1, 1}};
        QTest::newRow("6") << QList<QList<int>>{{0, 0, 2, 2}, {0, 2, 1, 1}, {1, 2, 1, 1},
                                                {2, 0, 1, 1}, {2, 1, 1, 1}, {2, 2, 1, 1}};
        QTest::newRow("7") << QList<QList<int>>{{0, 0, 1, 1}, {0, 1, 1, 1}, {1, 0, 1, 1}, {1, 1, 1, 1},
                                                {2, 0, 1, 1}, {2, 1, 1, 1}, {3, 0, 1, 1}};
        QTest::newRow("8") << QList<QList<int>>{{0, 0, 3, 3}, {0, 3, 1, 1}, {1, 3, 1, 1}, {2, 3, 1, 1},
                                                {3, 0, 1, 1}, {3, 1, 1, 1}, {3, 2, 1, 1}, {3, 3, 1, 1}};
        QTest::newRow("13") << QList<QList<int>>{{1, 1, 2, 2}, {0, 0, 1, 1}, {0, 1, 1, 1}, {0, 2, 1, 1},
                                                 {0, 3, 1, 1}, {1, 0, 1, 1}, {1, 3, 1, 1}, {2, 0, 1, 1},
                                                 {2, 3, 1, 1}, {3, 0, 1, 1}, {3, 1, 1, 1}, {3, 2, 1, 1},
                                                 {3, 3, 1, 1}};
        // Windows 0 and 1 are side-by-side 3x3 blocks. The rest run in six columns from row 3: i =
        // 8 gives (8-2)/6 = 1, so row 4, column 0; i = 19 gives row 5, column 5.
        QList<QList<int>> twenty{{0, 0, 3, 3}, {0, 3, 3, 3}};
        for (int i = 2; i < 20; ++i)
            twenty << QList<int>{3 + (i - 2) / 6, (i - 2) % 6, 1, 1};
        QTest::newRow("20") << twenty;
        // A plain 3x3 grid: i = 5 lands at row 1, column 2.
        QList<QList<int>> nine;
        for (int i = 0; i < 9; ++i)
            nine << QList<int>{i / 3, i % 3, 1, 1};
        QTest::newRow("9") << nine;
    }
    void layoutTable()
    {
        QFETCH(QList<QList<int>>, cells);
        const int n = int(cells.size());
        // The two extra windows check that windows past the split are taken out of the layout and
        // hidden, not merely left over.
        PageFixture f(n + 2); // two more on the page than shown
        f.page.SetShowWndNum(n);
        f.page.updateLayout();
        for (int i = 0; i < n; ++i) {
            const Cell c = f.cellOf(i);
            QCOMPARE(QList<int>({c.row, c.column, c.rowSpan, c.columnSpan}), cells.at(i));
            QVERIFY(!f.windows.at(i)->isHidden());
        }
        for (int i = n; i < n + 2; ++i) {
            QCOMPARE(f.cellOf(i).row, -1);
            QVERIFY(f.windows.at(i)->isHidden());
        }
        // Whatever the split, the grid keeps a one-pixel border and no gap between cells.
        const QMargins m = f.page.grid()->contentsMargins();
        QCOMPARE(m, QMargins(1, 1, 1, 1));
        QCOMPARE(f.page.grid()->spacing(), 0);
    }

    // Of 16 windows with split 4, only shown windows give handles, so index 5 yields nullptr
    // although the page holds a window there. windowAt(-1) is expected to give the last shown
    // window, 3, not the last held, 15.
    void shownCountAndHandles()
    {
        PageFixture f(16);
        f.page.SetShowWndNum(4);
        f.page.updateLayout();
        QCOMPARE(f.page.shownCount(), 4);
        QCOMPARE(f.page.GetWndHandle(3), f.windows.at(3)->wndHandle());
        QCOMPARE(f.page.GetWndHandle(5), nullptr);
        QCOMPARE(f.page.windowAt(-1), f.windows.at(3));
        // A split larger than the page's windows reports only the windows held: 9 asked for, 4
        // there.
        PageFixture small(4);
        small.page.SetShowWndNum(9);
        QCOMPARE(small.page.shownCount(), 4);
    }

    void doubleClickMaximises()
    {
        PageFixture f(4);
        f.host.resize(400, 300);
        f.page.SetShowWndNum(4);
        f.page.updateLayout();
        f.host.show();
        // Argument 1 is the mode: 2 once a window is maximised, 0 after restoring, 1 for a
        // one-window split.
        QSignalSpy mode(&f.page, SIGNAL(showModeChanged(void*,int)));
        void *h = f.windows.at(2)->wndHandle();
        // The same handle toggles: the first call maximises window 2 and hides the other three,
        // the second restores all four.
        f.page.changeShowMode(h);
        QCOMPARE(mode.count(), 1);
        QCOMPARE(mode.at(0).at(1).toInt(), 2);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(f.windows.at(i)->isVisible(), i == 2);
        f.page.changeShowMode(h);
        QCOMPARE(mode.at(1).at(1).toInt(), 0);
        for (int i = 0; i < 4; ++i)
            QVERIFY(f.windows.at(i)->isVisible());
        // A rebuild with the same split shows every window and leaves the maximised mode, so the
        // next double click maximises again.
        f.page.changeShowMode(h);
        QCOMPARE(f.page.showMode(), 2);
        f.page.SetShowWndNum(4);
        f.page.updateLayout();
        QCOMPARE(f.page.showMode(), 0);
        // Signals so far: maximise, restore, maximise, and the reset by the rebuild, which carries
        // h and mode 0.
        QCOMPARE(mode.count(), 4);
        QCOMPARE(mode.at(3).at(0).value<void *>(), h);
        QCOMPARE(mode.at(3).at(1).toInt(), 0);
        void *other = f.windows.at(1)->wndHandle();
        f.page.changeShowMode(other);
        QCOMPARE(mode.at(4).at(1).toInt(), 2);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(f.windows.at(i)->isVisible(), i == 1);
        // so does a change of the split while a window fills the page
        mode.clear();
        // SetShowWndNum alone resets the mode and emits at once, before any updateLayout; the
        // later updateLayout emits nothing more.
        f.page.SetShowWndNum(3);
        QCOMPARE(f.page.showMode(), 0);
        QCOMPARE(mode.count(), 1);
        QCOMPARE(mode.at(0).at(0).value<void *>(), other);
        QCOMPARE(mode.at(0).at(1).toInt(), 0);
        f.page.updateLayout();
        QCOMPARE(mode.count(), 1);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(f.windows.at(i)->isVisible(), i < 3);
        f.page.SetShowWndNum(4);
        f.page.updateLayout();
        // a single window does not change
        f.page.SetShowWndNum(1);
        f.page.updateLayout();
        f.page.changeShowMode(h);
        QCOMPARE(mode.last().at(1).toInt(), 1);
        QVERIFY(f.windows.at(0)->isVisible());
    }

    void removeAndTake()
    {
        PageFixture f(9);
        f.page.SetShowWndNum(9);
        f.page.updateLayout();
        CVideoWidget *last = nullptr;
        // removeBack returns how many it removed and reports window 6, the lowest of the three
        // taken from the back; those windows end up hidden.
        QCOMPARE(f.page.removeBack(3, &last), 3);
        QCOMPARE(last, f.windows.at(6));
        for (int i = 6; i < 9; ++i)
            QVERIFY(f.windows.at(i)->isHidden());
        QCOMPARE(f.page.windowCount(), 6);
        QCOMPARE(f.page.removeBack(0, &last), 0);
        CVideoWidget *front = nullptr;
        // takeFront reports the first window it took, and the remaining windows shift down, so
        // window 2 becomes index 0.
        QCOMPARE(f.page.takeFront(2, &front), 2);
        QCOMPARE(front, f.windows.at(0));
        QCOMPARE(f.page.indexOf(f.windows.at(2)), 0);
        QCOMPARE(f.page.indexOf(nullptr), -1);
        f.page.insertWindow(0, f.windows.at(0));
        QCOMPARE(f.page.indexOf(f.windows.at(0)), 0);
        // Index 10 lies past the five windows, so nothing is inserted.
        f.page.insertWindow(10, f.windows.at(1));
        QCOMPARE(f.page.indexOf(f.windows.at(1)), -1);
        f.page.addWindow(f.windows.at(0)); // already there
        // Adding a window the page already holds leaves the count at 5, with no duplicate.
        QCOMPARE(f.page.windowCount(), 5);
    }

    void messageByHandle()
    {
        PageFixture f(2);
        f.page.SetShowWndNum(2);
        // The message reaches only the window whose handle matches; window 0 keeps an empty
        // message.
        f.page.SetWndMessage(f.windows.at(1)->wndHandle(), "Offline");
        QCOMPARE(f.windows.at(1)->surface()->messageText(), QStringLiteral("Offline"));
        QVERIFY(f.windows.at(0)->surface()->messageText().isEmpty());
    }
};

QTEST_MAIN(TestVideoWindow)
#include "tst_videowindow.moc"
