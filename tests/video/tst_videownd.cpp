// The split-window grid: pages, window pool, active window, tabs and frame routing.
#include <QMouseEvent>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "cclient.h"
#include "cglobalregistry.h"
#include "cparalletabbar.h"
#include "cplaywndinfo.h"
#include "cvideowidget.h"
#include "cvideowindow.h"
#include "cvideownd.h"
#include "doubleclick.h"
#include "qsubwidget.h"
#include "scenedrag.h"

// Each test builds its own grid, but the client settings and the global registry are process-wide
// singletons. Tests that touch them must undo their changes: cleanup resets MultiPage, and
// playing() resets the play handle.
class TestVideoWnd : public QObject
{
    Q_OBJECT

    static void setMultiPage(bool on) { CClient::instance()->localSettings().MultiPage = on; }
    // The window plays a live stream until the end of the scope.
    static auto playing(void *hWnd)
    {
        // A nonzero play handle in the window's registry record makes it count as playing. The
        // returned guard sets it back to 0 and calls forgetIdleWnd when it goes out of scope, so
        // callers must keep the result in a local, or the guard fires at once.
        CGlobalRegistry::instance()->getPlayWndInfo(hWnd)->m_nPlayHandle = 7;
        return qScopeGuard([hWnd] {
            CGlobalRegistry::instance()->getPlayWndInfo(hWnd)->m_nPlayHandle = 0;
            CGlobalRegistry::instance()->forgetIdleWnd(hWnd);
        });
    }

private slots:
    // QtTest calls cleanup after every test function. Without it, a test that turns MultiPage on
    // would make ActiveNext append pages in later tests.
    void cleanup() { setMultiPage(false); }

    // Before Init the grid holds no page: the current page and active index are -1, and every
    // lookup gives nullptr.
    void newGridIsEmpty()
    {
        CVideoWnd grid(3);
        QCOMPARE(grid.GetPageCount(), 0);
        QCOMPARE(grid.GetCurrentPage(), -1);
        QCOMPARE(grid.GetWndCount(), 0);
        QCOMPARE(grid.GetActiveWnd(), nullptr);
        QCOMPARE(grid.GetPage(0), nullptr);
        QCOMPARE(grid.GetWndHandle(0), nullptr);
        QCOMPARE(grid.GetActiveIndex(), -1);
    }

    void initMakesOnePageOfFour()
    {
        CVideoWnd grid(3);
        // Init sends each activation signal once: one with the handle, one with the window number.
        QSignalSpy active(&grid, SIGNAL(sig_activeWnd(void*)));
        QSignalSpy number(&grid, SIGNAL(activeWnd(int)));
        grid.Init(0, 256, true);
        QCOMPARE(grid.GetPageCount(), 1);
        QCOMPARE(grid.GetCurrentPage(), 0);
        QVERIFY(grid.tabBar()->isHidden());
        QCOMPARE(grid.GetWndCount(), 4);
        QCOMPARE(grid.GetPageWndCount(0), 4);
        QCOMPARE(grid.tabBar()->tab(0)->text(), QStringLiteral("Main"));
        QCOMPARE(active.count(), 1);
        QCOMPARE(number.count(), 1);
        // the smallest handle is active
        void *smallest = grid.GetWndHandle(0);
        for (int i = 1; i < 4; ++i)
            if (quintptr(grid.GetWndHandle(i)) < quintptr(smallest))
                smallest = grid.GetWndHandle(i);
        QCOMPARE(grid.GetActiveWnd(), smallest);
    }

    // Splits outside 0 to 256, such as 257 and -1, leave the four windows. A negative page index
    // acts as page 0. In auto-page mode a page index past the end, such as 7, makes no page unless
    // the manual flag is passed.
    void counts_data()
    {
        QTest::addColumn<int>("num");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("windows");
        QTest::newRow("above 256") << 257 << 0 << 4;
        QTest::newRow("negative") << -1 << 0 << 4;
        QTest::newRow("negative page is page 0") << 9 << -3 << 9;
        QTest::newRow("auto-page: no new page without manual") << 4 << 7 << 4;
    }
    void counts()
    {
        QFETCH(int, num);
        QFETCH(int, page);
        QFETCH(int, windows);
        CVideoWnd grid(3);
        grid.Init(0, 256, true);
        grid.SetShowWndNum(num, page);
        QCOMPARE(grid.GetPageCount(), 1);
        QCOMPARE(grid.GetPageWndCount(0), windows);
        QCOMPARE(grid.GetWndCount(), windows);
    }

    void autoPageShrinkParksAndGrowthReuses()
    {
        CVideoWnd grid(3);
        grid.Init(0, 256, true);
        grid.SetShowWndNum(9, 0);
        QCOMPARE(grid.createdCount(), 9);
        QList<void *> nine;
        for (int i = 0; i < 9; ++i)
            nine << grid.GetWndHandle(i);
        QSignalSpy closed(&grid, SIGNAL(wndClosed(void*)));
        // Shrinking 9 to 4 with auto-paging takes windows 4 to 8 out of use, emits wndClosed for
        // each in index order and parks all five as spares. Growing back reuses them in the same
        // order, so createdCount stays 9 and the handles match.
        grid.SetShowWndNum(4, 0);
        QCOMPARE(grid.GetPageWndCount(0), 4);
        QCOMPARE(grid.GetWndCount(), 4);
        QCOMPARE(closed.count(), 5);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(closed.at(i).at(0).value<void *>(), nine.at(4 + i));
        QCOMPARE(grid.spareCount(), 5);
        // the same count again does nothing at all
        grid.SetShowWndNum(4, 0);
        QCOMPARE(closed.count(), 5);
        grid.SetShowWndNum(9, 0);
        QCOMPARE(grid.createdCount(), 9);
        QCOMPARE(grid.GetWndCount(), 9);
        for (int i = 0; i < 9; ++i)
            QCOMPARE(grid.GetWndHandle(i), nine.at(i));
        // parked windows: on no page
        grid.SetShowWndNum(1, 0);
        // A one-window split puts the page in mode 1.
        QCOMPARE(grid.GetPage(0)->showMode(), 1);
        int page = 0, index = 0;
        // A parked window reports a page one past the allocated pages and index -1. A null handle
        // reports -1 for both.
        grid.GetWndPosition(nine.at(8), &page, &index);
        QCOMPARE(page, grid.allocatedPageCount());
        QCOMPARE(index, -1);
        grid.GetWndPosition(nine.at(0), &page, &index);
        QCOMPARE(page, 0);
        QCOMPARE(index, 0);
        grid.GetWndPosition(nullptr, &page, &index);
        QCOMPARE(page, -1);
        QCOMPARE(index, -1);
    }

    // A window that leaves use takes its floating surface back: nothing of it stays on the
    // screen, and it comes back docked. A window only hidden keeps floating (it still plays).
    void floatingSurfaceGoesWithItsWindow_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("split shrinks") << QStringLiteral("split");
        QTest::newRow("page closed") << QStringLiteral("page");
        QTest::newRow("shown fewer without auto-paging") << QStringLiteral("fewer");
    }
    void floatingSurfaceGoesWithItsWindow()
    {
        QFETCH(QString, how);
        setMultiPage(true);
        // Only the "fewer" row uses kind 2 with auto-paging off, so shrinking keeps the window on
        // its page, merely hidden. In the other rows the window leaves use.
        const bool stays = how == QLatin1String("fewer");
        CVideoWnd grid(3);
        grid.Init(stays ? 2 : 0, 256, !stays);
        grid.resize(800, 600);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // Window 3 is the last of page 0, so a split of 1 takes it out of use.
        void *h = grid.GetWndHandle(3);
        if (how == QLatin1String("page")) {
            grid.SetActiveWnd(3, false);
            // With MultiPage on, ActiveNext from the last window appends page 1, shows it and
            // activates window 4, its first.
            grid.ActiveNext(); // page 1, its first window
            QCOMPARE(grid.GetCurrentPage(), 1);
            h = grid.GetWndHandle(4);
        }
        QSubWidget *surface = grid.GetSubWidget(h);
        grid.setWndFloating(h, true);
        QVERIFY(surface->isWindow() && surface->isVisible());
        QSignalSpy closed(&grid, SIGNAL(wndClosed(void*)));
        // onCloseTab closes the page shown, here page 1, which holds h.
        if (how == QLatin1String("page"))
            grid.onCloseTab();
        else
            grid.SetShowWndNum(1, 0);
        QCOMPARE(grid.IsWndFloating(h), stays);
        QCOMPARE(surface->isVisible(), stays);
        QCOMPARE(grid.GetWndIndex(h) >= 0, stays);
        if (!stays)
            QVERIFY(closed.contains(QVariantList{QVariant::fromValue(h)}));
        // back in use (or shown again): docked in its window, which it fills
        if (how == QLatin1String("page")) {
            grid.SetActiveWnd(3, false);
            grid.ActiveNext();
        } else {
            grid.SetShowWndNum(4, 0);
            if (stays)
                grid.setWndFloating(h, false);
        }
        QCOMPARE(grid.GetWndIndex(h) >= 0, true);
        QVERIFY(!surface->isWindow());
        QVERIFY(surface->isVisible());
        QVERIFY(grid.GetVideoWidget(h)->rect().contains(surface->geometry()));
    }

    // A window floated off page 0, double-clicked while page 1 is shown: page 1 keeps its
    // windows, and page 0 keeps its grid.
    void doubleClickOnAWindowFloatedOffAnotherPage()
    {
        setMultiPage(true);
        CVideoWnd grid(3);
        grid.Init(0, 256, true);
        grid.resize(800, 600);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        void *h = grid.GetWndHandle(0);
        QSubWidget *surface = grid.GetSubWidget(h);
        grid.setWndFloating(h, true);
        // Declared after grid, so it runs before the grid is destroyed and docks the top-level
        // surface back into its window.
        const auto dock = qScopeGuard([&] { grid.setWndFloating(h, false); });
        QVERIFY(surface->isWindow() && surface->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(surface));
        grid.SetActiveWnd(3, false);
        grid.ActiveNext();
        QCOMPARE(grid.GetCurrentPage(), 1);
        CVideoWindow *shown = grid.GetCurrentPageWidget();
        const int count = shown->shownCount();
        QVERIFY(count > 1);
        QSignalSpy mode(shown, SIGNAL(showModeChanged(void*,int)));
        // The surface belongs to page 0, so the double click must not maximise anything on page 1:
        // its mode stays 0, it emits no signal and every shown window stays visible.
        clienttest::doubleClickAt(surface, surface->rect().center());
        QCOMPARE(shown->showMode(), 0);
        QVERIFY(mode.isEmpty());
        for (int i = 0; i < count; ++i)
            QVERIFY2(shown->windowAt(i)->isVisible(), qPrintable(QString::number(i)));
    }

    void withoutAutoPageShrinkOnlyShowsFewer()
    {
        CVideoWnd grid(4);
        // With split 1 the page still holds its four playback windows and shows one, and no
        // wndClosed is emitted.
        grid.Init(2, 9, true); // playback windows never auto-page
        QSignalSpy closed(&grid, SIGNAL(wndClosed(void*)));
        grid.SetShowWndNum(1, 0);
        QCOMPARE(grid.GetPageWndCount(0), 4);
        QCOMPARE(grid.GetWndCount(), 4);
        QCOMPARE(grid.GetPage(0)->shownCount(), 1);
        QCOMPARE(closed.count(), 0);
        QVERIFY(qobject_cast<CPlaybackWidget *>(grid.GetVideoWidget(grid.GetWndHandle(0))));
        // a page index beyond the pages appends one page, numbered by its place
        grid.SetShowWndNum(4, 7);
        QCOMPARE(grid.GetPageCount(), 2);
        QCOMPARE(grid.tabBar()->tab(1)->text(), QStringLiteral("1"));
        QVERIFY(!grid.tabBar()->isHidden());
        // growing past the maximum changes nothing
        grid.SetShowWndNum(2, 1);
        QCOMPARE(grid.GetWndCount(), 8);
        grid.SetShowWndNum(4, 1);
        QCOMPARE(grid.GetWndCount(), 8);
        QCOMPARE(grid.GetPageWndCount(1), 4);
    }

    void fewerShownWindowsAreTheOnlyVisibleOnes_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<bool>("shownFirst");
        // Live auto-page keeps one window after split 1; playback pages keep all four and hide
        // three.
        QTest::addColumn<int>("held"); // windows the page keeps
        QTest::newRow("playback, four at most, shown later") << 2 << 4 << false << 4;
        QTest::newRow("playback, four at most, shown first") << 2 << 4 << true << 4;
        QTest::newRow("playback, nine at most") << 2 << 9 << false << 4;
        QTest::newRow("live, auto-page") << 0 << 256 << false << 1;
    }

    void fewerShownWindowsAreTheOnlyVisibleOnes()
    {
        QFETCH(int, kind);
        QFETCH(int, maximum);
        QFETCH(bool, shownFirst);
        QFETCH(int, held);
        QWidget top;
        top.resize(640, 480);
        auto *grid = new CVideoWnd(4, &top);
        auto *layout = new QVBoxLayout(&top);
        layout->addWidget(grid);
        // Showing the top-level before Init covers windows created while already visible; the
        // other order covers windows shown only after the split.
        if (shownFirst)
            top.show();
        grid->Init(kind, maximum, true);
        grid->SetShowWndNum(1, 0);
        top.show();
        QVERIFY(QTest::qWaitForWindowExposed(&top));
        QCOMPARE(grid->GetPageWndCount(0), held);
        QCOMPARE(grid->GetPage(0)->shownCount(), 1);
        // The loop covers every window the page holds, so in the playback rows three hidden
        // windows are checked too.
        for (int i = 0; i < grid->GetWndCount(); ++i)
            QCOMPARE(grid->GetVideoWidget(grid->GetWndHandle(i))->isVisible(), i == 0);
        QVERIFY(grid->GetVideoWidget(grid->GetWndHandle(0))->width() > 300);
        grid->SetShowWndNum(4, 0);
        for (int i = 0; i < 4; ++i)
            QVERIFY(grid->GetVideoWidget(grid->GetWndHandle(i))->isVisible());
    }

    void manualPageInAutoPageMode()
    {
        CVideoWnd grid(3);
        grid.Init(0, 256, true);
        // The third argument forces a page even in auto-page mode: one page of four is appended,
        // not eight.
        grid.SetShowWndNum(4, 7, true);
        QCOMPARE(grid.GetPageCount(), 2);
        QCOMPARE(grid.GetWndCount(), 8);
    }

    void growthPastMaximumChangesNothing()
    {
        CVideoWnd grid(3);
        grid.Init(0, 256, true);
        grid.SetShowWndNum(254, 0);
        QCOMPARE(grid.GetWndCount(), 254);
        // 254 plus a page of 4 would make 258, past 256, so nothing is made. 254 plus 2 is exactly
        // 256, so that page is added.
        grid.SetShowWndNum(4, 1, true); // not even the page is made
        QCOMPARE(grid.GetPageCount(), 1);
        QCOMPARE(grid.GetWndCount(), 254);
        grid.SetShowWndNum(2, 1, true); // what still fits gets its page
        QCOMPARE(grid.GetPageCount(), 2);
        QCOMPARE(grid.GetPageWndCount(1), 2);
        QCOMPARE(grid.GetWndCount(), 256);
    }

    void activeNext_data()
    {
        QTest::addColumn<bool>("autoPage");
        QTest::addColumn<bool>("multiPage");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("activeIndex");
        // From window 3, the last of the only page, ActiveNext wraps to index 0 unless auto-paging
        // and MultiPage are both on. In that case it appends page 1 and activates index 4, its
        // first window. Either way sig_activeWnd fires once.
        QTest::newRow("plain grid wraps") << false << false << 1 << 0;
        QTest::newRow("auto-page, MultiPage off, wraps") << true << false << 1 << 0;
        QTest::newRow("auto-page, MultiPage on, appends a page") << true << true << 2 << 4;
    }
    void activeNext()
    {
        QFETCH(bool, autoPage);
        QFETCH(bool, multiPage);
        QFETCH(int, pages);
        QFETCH(int, activeIndex);
        setMultiPage(multiPage);
        CVideoWnd grid(3);
        grid.Init(autoPage ? 0 : 2, 256, true);
        grid.SetActiveWnd(3, false);
        QCOMPARE(grid.GetActiveIndex(), 3);
        QSignalSpy active(&grid, SIGNAL(sig_activeWnd(void*)));
        grid.ActiveNext();
        QCOMPARE(grid.GetPageCount(), pages);
        QCOMPARE(grid.GetActiveIndex(), activeIndex);
        QCOMPARE(active.count(), 1);
        QCOMPARE(grid.GetCurrentPage(), pages - 1);
        QCOMPARE(grid.GetPageWndCount(pages - 1), 4);
        // the middle moves on by one
        grid.SetActiveWnd(1, false);
        grid.ActiveNext();
        QCOMPARE(grid.GetActiveIndex(), 2);
    }

    void activeNextAtMaximumReturnsToPageZero()
    {
        setMultiPage(true);
        CVideoWnd grid(3);
        grid.Init(0, 6, true);
        grid.SetActiveWnd(3, false);
        // 4 + 4 = 8 would pass the maximum of 6, so no page is added and the active window wraps
        // to index 0 on page 0.
        grid.ActiveNext(); // four more windows would pass six
        QCOMPARE(grid.GetPageCount(), 1);
        QCOMPARE(grid.GetActiveIndex(), 0);
        QCOMPARE(grid.GetCurrentPage(), 0);
    }

    void closingTabs()
    {
        setMultiPage(true);
        CVideoWnd grid(3);
        grid.Init(0, 256, true);
        grid.onCloseTab(); // page 0 is never closed
        QCOMPARE(grid.GetPageCount(), 1);
        // The first ActiveNext appends page 1 (windows 4 to 7) and activates 4, and three more
        // reach 7. The fifth appends page 2 (windows 8 to 11), giving 3 pages and 12 windows.
        grid.SetActiveWnd(3, false);
        grid.ActiveNext();
        grid.ActiveNext();
        grid.ActiveNext();
        grid.ActiveNext();
        grid.ActiveNext(); // from the last window of page 1 to page 2
        QCOMPARE(grid.GetPageCount(), 3);
        QCOMPARE(grid.GetCurrentPage(), 2);
        QCOMPARE(grid.GetWndCount(), 12);
        CVideoWindow *closedPage = grid.GetPage(2);
        QList<void *> onPage;
        for (int i = 8; i < 12; ++i)
            onPage << grid.GetWndHandle(i);
        QSignalSpy closed(&grid, SIGNAL(wndClosed(void*)));
        // Closing page 2 emits wndClosed for its four windows in index order and shows page 1.
        // Tabs keep "Main" and the number of each page's place.
        grid.onCloseTab();
        QCOMPARE(grid.GetPageCount(), 2);
        QCOMPARE(grid.GetCurrentPage(), 1);
        QCOMPARE(grid.tabBar()->count(), 2);
        QCOMPARE(grid.tabBar()->tab(0)->text(), QStringLiteral("Main"));
        QCOMPARE(grid.tabBar()->tab(1)->text(), QStringLiteral("1"));
        QCOMPARE(closed.count(), 4);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(closed.at(i).at(0).value<void *>(), onPage.at(i));
        QCOMPARE(grid.GetWndCount(), 8);
        // the active window left use: the first window of the page shown took its place
        QCOMPARE(grid.GetActiveWnd(), grid.GetWndHandle(4));
        // the next page reuses the closed page object and its windows, and is shown
        grid.SetActiveWnd(7, false);
        // From window 7, the last of page 1, a new page 2 reuses the closed page object and its
        // parked windows, so createdCount stays 12.
        grid.ActiveNext();
        QCOMPARE(grid.GetPageCount(), 3);
        QCOMPARE(grid.GetPage(2), closedPage);
        QCOMPARE(grid.GetCurrentPage(), 2);
        QCOMPARE(grid.createdCount(), 12);
        // closing down to one page hides the tabs
        grid.onCloseTab();
        grid.SetCurrentPage(1);
        grid.onCloseTab();
        QCOMPARE(grid.GetPageCount(), 1);
        QVERIFY(grid.tabBar()->isHidden());
    }

    // A double-click on the close mark of a page closes that page: the page that takes its
    // place under the mark, whose windows play too, stays.
    void doubleClickOnThePageCloseMarkClosesOnePage()
    {
        setMultiPage(true);
        CVideoWnd grid(3);
        grid.Init(0, 256, true);
        grid.resize(800, 600);
        grid.SetActiveWnd(3, false);
        // One step from window 3 makes page 1, three reach window 7 and the fifth makes page 2.
        for (int i = 0; i < 5; ++i)
            grid.ActiveNext(); // from the last window of page 1 to page 2
        QCOMPARE(grid.GetPageCount(), 3);
        grid.SetCurrentPage(1);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QToolButton *mark = grid.tabBar()->closeButton();
        QVERIFY(mark->isVisible());
        QSignalSpy closed(&grid, SIGNAL(wndClosed(void*)));
        // The double click must close page 1 only: page 2 slides into index 1 and stays shown
        // after the second click.
        clienttest::doubleClickAt(mark, mark->rect().center());
        QCOMPARE(grid.GetPageCount(), 2);
        QCOMPARE(closed.count(), 4);
        QCOMPARE(grid.GetCurrentPage(), 1);
        // A click after it closes the page shown then.
        QTest::mouseClick(mark, Qt::LeftButton);
        QCOMPARE(grid.GetPageCount(), 1);
        QCOMPARE(closed.count(), 8);
    }

    // Page and split operations that take the active window out of use, or out of sight,
    // leave exactly one active window, shown on its page. A closed page and a page chosen by
    // its tab tell the embedder; a split does not (the display box moves its active window
    // itself).
    void oneShownActiveWindowAfterPageAndSplitOperations_data()
    {
        QTest::addColumn<bool>("autoPage");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("activeBefore"); // index in the used list
        QTest::addColumn<int>("activeAfter");  // index in the used list
        QTest::addColumn<bool>("told");
        // The closing rows move the active window to 0 and tell the embedder when the active
        // window was on the closed page. They keep window 3 silently when it sits on page 0. The
        // split rows never tell; the tab rows tell only when the tab leaves the active window's
        // page.
        QTest::newRow("close the page of the active window") << true << "close page 1" << 5 << 0 << true;
        QTest::newRow("close the page holding the last window") << true << "close page 1" << 7 << 0 << true;
        QTest::newRow("close another page while the last window of page 0 is active")
            << true << "close page 1 from page 0's window" << 3 << 3 << false;
        QTest::newRow("auto-page shrink parks the active window") << true << "split 1" << 3 << 0 << false;
        QTest::newRow("auto-page shrink keeps a remaining window") << true << "split 1" << 0 << 0 << false;
        QTest::newRow("page shows fewer than the active window") << false << "split 1" << 2 << 0 << false;
        QTest::newRow("page shows fewer, active window still shown") << false << "split 4 of 9" << 3 << 3 << false;
        QTest::newRow("another page's tab") << true << "tab 0" << 5 << 0 << true;
        QTest::newRow("the tab of the active window's page") << true << "tab 0" << 2 << 2 << false;
    }
    void oneShownActiveWindowAfterPageAndSplitOperations()
    {
        QFETCH(bool, autoPage);
        QFETCH(QString, operation);
        QFETCH(int, activeBefore);
        QFETCH(int, activeAfter);
        QFETCH(bool, told);
        setMultiPage(true);
        CVideoWnd grid(3);
        grid.Init(0, 256, autoPage);
        if (operation == "split 4 of 9")
            grid.SetShowWndNum(9, 0);
        // Closing and tab rows need page 1, which ActiveNext from window 3 makes and shows.
        if (operation.startsWith("close page 1") || operation == "tab 0") {
            grid.SetActiveWnd(3, false);
            grid.ActiveNext(); // page 1 with windows 4..7, shown
            QCOMPARE(grid.GetCurrentPage(), 1);
        }
        grid.SetActiveWnd(activeBefore, false);
        // Read before the operation; in every row the window at activeAfter stays in use, so the
        // handle still names the expected window afterwards.
        void *expected = grid.GetWndHandle(activeAfter);
        QSignalSpy active(&grid, SIGNAL(sig_activeWnd(void*)));

        if (operation == "close page 1") {
            grid.onCloseTab();
        } else if (operation == "close page 1 from page 0's window") {
            grid.onCloseTab();
        } else if (operation == "tab 0") {
            grid.SetCurrentPage(0); // what a click on the tab runs
        } else if (operation == "split 1") {
            grid.SetShowWndNum(1, 0);
        } else {
            grid.SetShowWndNum(4, 0);
        }

        QCOMPARE(grid.GetActiveWnd(), expected);
        QCOMPARE(active.count(), told ? 1 : 0);
        if (told)
            QCOMPARE(active.at(0).at(0).value<void *>(), expected);
        // the active window is in use and shown on its page
        int page = -1, at = -1;
        // The active window must be on an existing page at an index below that page's shownCount,
        // so it is in use and visible.
        grid.GetWndPosition(grid.GetActiveWnd(), &page, &at);
        QVERIFY(page >= 0 && page < grid.GetPageCount());
        QVERIFY(at >= 0 && at < grid.GetPage(page)->shownCount());
        // exactly one window, parked ones included, shows the active frame
        auto framed = [&grid] {
            QList<void *> out;
            for (CVideoWidget *w : grid.findChildren<CVideoWidget *>())
                if (w->surface()->isActive() || w->isActive())
                    out << w->wndHandle();
            return out;
        };
        QCOMPARE(framed(), QList<void *>{expected});
        // windows brought back into use bring no second frame
        grid.SetShowWndNum(9, 0);
        grid.SetCurrentPage(grid.GetPageCount() - 1);
        grid.SetActiveWnd(grid.GetWndCount() - 1, false);
        grid.ActiveNext();
        QCOMPARE(framed().size(), 1);
        QCOMPARE(framed().first(), grid.GetActiveWnd());
    }

    void getOrAddAppendsAPage()
    {
        CVideoWnd grid(3);
        grid.Init(0, 256, true);
        // With four windows, only index 4, just past the end, appends a page of the split and
        // gives its first handle. Index 5 is refused first, as is 256, past the maximum.
        QCOMPARE(grid.GetWndHandle(4), nullptr);
        QCOMPARE(grid.GetOrAddWndHandle(5), nullptr);
        QCOMPARE(grid.GetOrAddWndHandle(256), nullptr);
        void *h = grid.GetOrAddWndHandle(4);
        QVERIFY(h);
        QCOMPARE(grid.GetPageCount(), 2);
        QCOMPARE(grid.GetWndIndex(h), 4);
        QCOMPARE(grid.GetOrAddWndHandle(2), grid.GetWndHandle(2));
    }

    // Pages of a split that does not divide the maximum: the page that would pass it is not
    // added, so the grid never holds more windows than its maximum.
    void getOrAddStopsAtTheMaximum_data()
    {
        QTest::addColumn<int>("split");
        // With split 9, 28 pages give 252 windows, and a 29th would reach 261. With split 25, 10
        // pages give 250.
        QTest::addColumn<int>("windows"); // the most the grid takes in whole pages of the split
        QTest::newRow("4 windows") << 4 << 256;
        QTest::newRow("9 windows") << 9 << 252;
        QTest::newRow("25 windows") << 25 << 250;
    }
    void getOrAddStopsAtTheMaximum()
    {
        QFETCH(int, split);
        QFETCH(int, windows);
        CVideoWnd grid(3);
        grid.Init(0, 256, true);
        grid.SetShowWndNum(split, 0);
        int i = 0;
        // Asks for each next index until one is refused; 300 only bounds the loop.
        while (i < 300 && grid.GetOrAddWndHandle(i))
            ++i;
        QCOMPARE(i, windows);
        QCOMPARE(grid.GetWndCount(), windows);
        QCOMPARE(grid.GetPageCount(), windows / split);
        QVERIFY(grid.createdCount() <= 256);
    }

    void handlesOf256Windows()
    {
        CVideoWnd grid(3);
        grid.Init(0, 256, true);
        grid.SetShowWndNum(256, 0);
        QCOMPARE(grid.GetWndCount(), 256);
        QSet<quintptr> seen;
        QList<void *> before;
        for (int i = 0; i < 256; ++i) {
            void *h = grid.GetWndHandle(i);
            QVERIFY(h);
            seen.insert(quintptr(h));
            before << h;
            QCOMPARE(grid.GetWndIndex(h), i);
            // Each handle equals the native window id of its surface's inner frame, and all 256
            // are distinct.
            QCOMPARE(grid.GetSubWidget(h)->innerFrame()->winId(), WId(quintptr(h)));
        }
        QCOMPARE(seen.size(), 256);
        grid.SetShowWndNum(4, 0);
        // Shrinking and growing back returns the same handles in the same order without creating
        // windows.
        grid.SetShowWndNum(256, 0);
        for (int i = 0; i < 256; ++i)
            QCOMPARE(grid.GetWndHandle(i), before.at(i));
        QCOMPARE(grid.createdCount(), 256);
    }

    void operationsOnUnknownHandles()
    {
        CVideoWnd grid(3);
        grid.Init(0, 256, true);
        // The first check confirms that no window has this handle. Every lookup then gives its
        // empty result (-1, nullptr or false), the setters ignore it, and it never becomes active.
        void *none = reinterpret_cast<void *>(quintptr(0x7fffffff));
        QCOMPARE(grid.GetWndIndex(none), -1);
        QCOMPARE(grid.GetSubWidget(none), nullptr);
        QCOMPARE(grid.OpenPicture(none, "x.png"), -1);
        QVERIFY(!grid.IsWndFloating(none));
        QVERIFY(!grid.onBufferChanged("", 2, 2, 0x7fffffff));
        grid.SetWndMessage(none, "x");
        grid.SetActiveWnd(none, true);
        QVERIFY(grid.GetActiveWnd() != none);
    }

    void framesReachTheSurfaceByHandle()
    {
        CVideoWnd grid(3);
        grid.Init(0, 256, true);
        void *h = grid.GetWndHandle(1);
        const auto stream = playing(h);
        QSubWidget *s = grid.GetSubWidget(h);
        const QByteArray frame(6, 'y');
        // the first frame makes the render thread, the next reach it
        QVERIFY(grid.onBufferChanged(frame.constData(), 2, 2, long(quintptr(h))));
        QVERIFY(s->renderThread());
        QVERIFY(grid.onBufferChanged(frame.constData(), 2, 2, long(quintptr(h))));
        grid.onInfoFrameCallBack(1, frame.constData(), 6, long(quintptr(h)));
        QVERIFY(s->renderThread());
        // A window that plays nothing (its stream closed before the frame was delivered) makes
        // no render thread, from a frame or an information frame.
        void *idle = grid.GetWndHandle(2);
        // onBufferChanged still returns true for a known window that plays nothing, but no render
        // thread is made.
        QVERIFY(grid.onBufferChanged(frame.constData(), 2, 2, long(quintptr(idle))));
        grid.onInfoFrameCallBack(1, frame.constData(), 6, long(quintptr(idle)));
        QVERIFY(!grid.GetSubWidget(idle)->renderThread());
    }

    // A handle delivered as the SDK's 32-bit signed number, sign-extended, names its window:
    // the frame reaches that window's surface and no other.
    void signExtendedHandleLookUp_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("first window") << 0;
        QTest::newRow("last window of page 0") << 3;
        QTest::newRow("window of a later page") << 6;
    }
    void signExtendedHandleLookUp()
    {
        QFETCH(int, index);
        CVideoWnd grid(3);
        grid.Init(0, 256, false);
        // With auto-paging off, a page index past the end appends page 1, so row "6" names a
        // window on it.
        grid.SetShowWndNum(4, 1); // page 1
        void *h = grid.GetWndHandle(index);
        QVERIFY(h);
        // the native ids of this platform fit the SDK's 32-bit field with the top bit clear
        QVERIFY(quintptr(h) <= 0x7fffffffu);
        // Keeps the handle's low 32 bits, reads them as a signed 32-bit number and widens that to
        // long, the sign-extended form the test delivers. With the top bit clear, the value equals
        // the handle.
        const long delivered = long(qint32(quint32(quintptr(h))));
        const auto stream = playing(h);
        const QByteArray frame(6, 'y');
        QVERIFY(grid.onBufferChanged(frame.constData(), 2, 2, delivered));
        for (int i = 0; i < grid.GetWndCount(); ++i)
            QCOMPARE(grid.GetSubWidget(grid.GetWndHandle(i))->renderThread() != nullptr, i == index);
        // the same low 32 bits under another upper half name no window
        QVERIFY(!grid.onBufferChanged(frame.constData(), 2, 2, long(quint64(quintptr(h)) | 0xffffffff00000000ull)));
    }

    void messagesAndButtons()
    {
        CVideoWnd grid(3);
        grid.Init(0, 256, true);
        void *h = grid.GetWndHandle(2);
        grid.SetWndMessage(h, "Waiting data");
        QCOMPARE(grid.GetSubWidget(h)->messageText(), QStringLiteral("Waiting data"));
        auto *w = qobject_cast<CMonitorWidget *>(grid.GetVideoWidget(h));
        QSignalSpy clicks(&grid, SIGNAL(sig_OnWndBtnClick(void*,Btn_type_EX)));
        // Setting the buttons programmatically emits no sig_OnWndBtnClick. ResetWnd clears both
        // buttons and the message.
        grid.SetAudioBtnCheck(h, true);
        grid.SetRecordBtnCheck(h, true);
        QVERIFY(w->audioButton()->isChecked());
        QVERIFY(w->recordButton()->isChecked());
        grid.ResetWnd(h);
        QVERIFY(!w->audioButton()->isChecked());
        QVERIFY(!w->recordButton()->isChecked());
        QVERIFY(grid.GetSubWidget(h)->messageText().isEmpty());
        QCOMPARE(clicks.count(), 0);
    }

    void clickActivatesAndDoubleClickMaximises()
    {
        CVideoWnd grid(3);
        grid.Init(0, 256, true);
        grid.resize(400, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        void *h = grid.GetWndHandle(2);
        QSignalSpy active(&grid, SIGNAL(sig_activeWnd(void*)));
        QSignalSpy number(&grid, SIGNAL(activeWnd(int)));
        QSignalSpy mode(&grid, SIGNAL(wndShowModeChanged(void*,int)));
        QSubWidget *s = grid.GetSubWidget(h);
        // A click on the surface activates its window. Both signals fire, and the number is the
        // widget's window number.
        QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(grid.GetActiveWnd(), h);
        QCOMPARE(active.count(), 1);
        QCOMPARE(number.count(), 1);
        QCOMPARE(number.at(0).at(0).toInt(), grid.GetVideoWidget(h)->windowNumber());
        QVERIFY(grid.GetVideoWidget(h)->isActive());
        // clicking the active window again still reports it
        QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(active.count(), 2);
        // A second click on the active window re-sends the handle signal, but not the number
        // signal.
        QCOMPARE(number.count(), 1);
        // Double clicks toggle maximise on the grid's own signal, mode 2 then 0, as on a bare
        // page.
        QTest::mouseDClick(s, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(mode.count(), 1);
        QCOMPARE(mode.at(0).at(1).toInt(), 2);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(grid.GetVideoWidget(grid.GetWndHandle(i))->isVisible(), i == 2);
        QTest::mouseDClick(s, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(mode.at(1).at(1).toInt(), 0);
        for (int i = 0; i < 4; ++i)
            QVERIFY(grid.GetVideoWidget(grid.GetWndHandle(i))->isVisible());
    }

    // A window selects a zoom rectangle exactly while its record's local zoom is on, whatever
    // changed the record: the menu's tick, a close, the next range, a new stream, a reopen that
    // gives the zoom back. Windows of other grids keep their own mode.
    void zoomModeFollowsTheRecord_data()
    {
        // Each path names the CPlayWndInfo call that changes the record; zoom is the rectangle
        // mode expected afterwards.
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("zoom");
        QTest::newRow("ticked") << "tick" << true;
        QTest::newRow("closed") << "clear" << false;
        QTest::newRow("next range") << "resetPlayback" << false;
        QTest::newRow("new stream") << "forgetZoom" << false;
        QTest::newRow("reopened with the zoom") << "copyFrom" << true;
    }
    void zoomModeFollowsTheRecord()
    {
        QFETCH(QString, path);
        QFETCH(bool, zoom);
        // The grid holds playback windows, 16 at most, with no auto-paging. other is a live grid
        // whose window 0 is put in rectangle mode through SetOperateMode, and it must keep it
        // whatever this record does.
        CVideoWnd grid(4), other(3);
        grid.Init(2, 16, false);
        other.Init(0, 16, false);
        grid.resize(640, 480);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        void *h = grid.GetWndHandle(0);
        QSubWidget *surface = grid.GetSubWidget(h);
        QSubWidget *beside = other.GetSubWidget(other.GetWndHandle(0));
        other.SetOperateMode(other.GetWndHandle(0), 2);
        CPlayWndInfo *rec = CGlobalRegistry::instance()->getPlaybackWndInfo(h);
        // The record sits in the process-wide registry, so the guard turns the local range off
        // when the test ends.
        const auto forget = qScopeGuard([rec] { rec->setLocalRange(false); });
        if (path == "tick") {
            rec->setLocalRange(true);
        } else if (path == "copyFrom") {
            rec->clear();
            QVERIFY(!surface->rectangleMode());
            CPlayWndInfo kept(0);
            kept.m_hWnd = h;
            kept.m_bLocalRange = true;
            rec->copyFrom(kept);
        } else {
            // Turns the zoom on and confirms it, so the named call is what turns it off.
            rec->setLocalRange(true);
            QVERIFY(surface->rectangleMode());
            if (path == "clear")
                rec->clear();
            else if (path == "resetPlayback")
                rec->resetPlayback();
            else
                rec->forgetZoom();
        }
        QCOMPARE(surface->rectangleMode(), zoom);
        QVERIFY(beside->rectangleMode());
        // A drag over the window selects a region only while the zoom is on.
        QSignalSpy regions(&grid, SIGNAL(sig_SelectRegion(void*,QPoint,QPoint,int,int)));
        const QPoint from(20, 20), to(surface->width() / 2, surface->height() / 2);
        clienttest::pressAndDrag(surface, from, to);
        QTest::mouseRelease(surface, Qt::LeftButton, {}, to);
        QCOMPARE(regions.size(), zoom ? 1 : 0);
    }

    void keysGoToTheSignal()
    {
        CVideoWnd grid(3);
        QSignalSpy keys(&grid, SIGNAL(sig_KeyPressEvent(int)));
        // The key reaches sig_KeyPressEvent with its Qt key code; the grid need not be shown.
        QTest::keyClick(&grid, Qt::Key_Escape);
        QCOMPARE(keys.count(), 1);
        QCOMPARE(keys.at(0).at(0).toInt(), int(Qt::Key_Escape));
    }

    // With no file loaded, GetLangText gives back its key. The first file set wins and a second is
    // ignored, while the skin path takes the latest value. QtTest runs slots in declaration order,
    // so this test runs after every test that expects the first tab to read Main.
    void languageFileIsSetOnce()
    {
        QCOMPARE(GetLangText("Main"), QStringLiteral("Main"));
        QTemporaryDir dir;
        const QString first = dir.filePath("a.lang");
        const QString second = dir.filePath("b.lang");
        QFile f1(first);
        QVERIFY(f1.open(QIODevice::WriteOnly));
        // A [String] section with CRLF line ends holds key=value pairs.
        f1.write("[String]\r\nMain=First\r\n");
        f1.close();
        QFile f2(second);
        QVERIFY(f2.open(QIODevice::WriteOnly));
        f2.write("[String]\r\nMain=Second\r\n");
        f2.close();
        CVideoWnd::SetLanguageFile(first);
        QCOMPARE(GetLangText("Main"), QStringLiteral("First"));
        CVideoWnd::SetLanguageFile(second);
        QCOMPARE(GetLangText("Main"), QStringLiteral("First"));
        QCOMPARE(GetLangText("Nothing.Here"), QStringLiteral("Nothing.Here"));
        CVideoWnd::SetSkinPath("/a");
        CVideoWnd::SetSkinPath("/b");
        QCOMPARE(GetSkinPath(), QStringLiteral("/b"));
    }
};

// Creates the application object the widgets need, then runs every slot of TestVideoWnd.
QTEST_MAIN(TestVideoWnd)
#include "tst_videownd.moc"
