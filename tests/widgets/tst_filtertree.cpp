// Organisation tree filtering: the pattern rule, the node-kind proxy and the view around them.
#include "cmyfilterproxymodel.h"
#include "cmyfiltertreeview.h"
#include "helper_orgmodel.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

namespace {
// Every row of OrgFixture::build's tree in the order visibleNames lists them, parents before their
// children. This is what an empty pattern should leave visible.
const QStringList kAll{"HQ",   "Gate 10.1.2.3", "Ch1",    "Ch2",      "Alarm In 1",
                       "Hall", "Cam 1001",      "Lobby",  "Branch",   "ROOF cam",
                       "North", "TopDevice",    "TopCh"};
}

// Checks which rows survive the pattern proxy, the mode proxy, and the view that puts the pattern
// proxy on top of a model.
class TestFilterRule : public QObject
{
    Q_OBJECT
private slots:
    void pattern_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("visible");
        QTest::newRow("empty shows all") << "" << kAll;
        // "10.1" matches only the device Gate 10.1.2.3. The result keeps its parent HQ and the
        // channels Ch1 and Ch2, but not Alarm In 1 under the same device.
        QTest::newRow("dot only matches a dot")
            << "10.1" << QStringList{"HQ", "Gate 10.1.2.3", "Ch1", "Ch2"};
        // Read as a regular expression, "c.m" would match "Cam 1001"; here nothing matches.
        QTest::newRow("dot is not a wildcard") << "c.m" << QStringList{};
        // Branch stays only as the ancestor of ROOF cam, and North stays as ROOF cam's child.
        QTest::newRow("case does not matter") << "roof" << QStringList{"Branch", "ROOF cam", "North"};
        QTest::newRow("deep match keeps every ancestor")
            << "lobby" << QStringList{"HQ", "Hall", "Cam 1001", "Lobby"};
        QTest::newRow("alarm input shown by its own name")
            << "alarm" << QStringList{"HQ", "Gate 10.1.2.3", "Alarm In 1"};
        QTest::newRow("channels of a top-level device are kept by it")
            << "topdevice" << QStringList{"TopDevice", "TopCh"};
        QTest::newRow("no match") << "nothing here" << QStringList{};
    }
    void pattern()
    {
        QFETCH(QString, pattern);
        QFETCH(QStringList, visible);
        QStandardItemModel *org = OrgFixture::build(this);
        CMyFilterTreeView view;
        view.setModel(org);
        // The slot is called directly. typedCharactersAreCharacters goes through searchActived
        // instead, so both entry points are covered.
        view.patternChanged(pattern);
        QCOMPARE(OrgFixture::visibleNames(view.model()), visible);
    }

    // Names with the characters a regular expression reads as operators: what is typed is
    // found as it stands, and a lone bracket hides nothing that holds it.
    void typedCharactersAreCharacters_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("visible");
        // Bus 204 appears in each row only as the parent of a matching child.
        QTest::newRow("parentheses") << "driver (ip)" << QStringList{"Bus 204", "Driver (IP)"};
        QTest::newRow("unbalanced parenthesis")
            << "(" << QStringList{"Bus 204", "Driver (IP)", "Rear (IP)"};
        QTest::newRow("unbalanced bracket") << "cam[" << QStringList{"Bus 204", "Cam[2]"};
        // As an alternation, "1|north" would also keep "1001" and "North"; only the row holding
        // the literal text stays.
        QTest::newRow("bar is no alternation") << "1|north" << QStringList{"Gate 1|North"};
        QTest::newRow("bar alone") << "|" << QStringList{"Gate 1|North"};
        // Anchored, "^ha" would also match "Hall"; only "Hall ^ha" contains the typed text.
        QTest::newRow("caret is no anchor") << "^ha" << QStringList{"Hall ^ha"};
        QTest::newRow("plus and star") << "a+b*" << QStringList{"Bus 204", "Lane a+b*"};
        QTest::newRow("dot") << "10.1" << QStringList{"10.1.2.3"};
        // The pattern is a backslash followed by d. Bus 204 stays only as the parent of "Path \d",
        // not because its digits match.
        QTest::newRow("backslash") << "\\d" << QStringList{"Bus 204", "Path \\d"};
    }
    void typedCharactersAreCharacters()
    {
        QFETCH(QString, pattern);
        QFETCH(QStringList, visible);
        QStandardItemModel org;
        // All names holding operator characters hang under Bus 204. The top-level rows added next
        // ("1001", "Hall", "North") are the rows a regular-expression reading would also match.
        QStandardItem *bus = OrgFixture::add(org.invisibleRootItem(), "Bus 204", 1, "2004");
        for (const char *name : {"Driver (IP)", "Rear (IP)", "Cam[2]", "Lane a+b*", "Path \\d"})
            OrgFixture::add(bus, QString::fromLatin1(name), 4, QStringLiteral("2004_") + name);
        for (const char *name : {"Gate 1|North", "Hall ^ha", "10.1.2.3", "1001", "Hall", "North"})
            OrgFixture::add(org.invisibleRootItem(), QString::fromLatin1(name), 1, QString::fromLatin1(name));
        CMyFilterTreeView view;
        view.setModel(&org);
        view.searchActived(pattern);
        QCOMPARE(OrgFixture::visibleNames(view.model()), visible);
    }

    void hideAllHidesWhateverThePattern_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::newRow("empty") << "";
        QTest::newRow("matching") << "hq";
    }
    void hideAllHidesWhateverThePattern()
    {
        QFETCH(QString, pattern);
        QStandardItemModel *org = OrgFixture::build(this);
        CMyFilterProxyModel proxy;
        proxy.setSourceModel(org);
        // hideAll is set before the pattern, and no rows pass either with an empty pattern or with
        // a matching one.
        proxy.setHideAll(true);
        proxy.setFilterRegExp(QRegExp(pattern, Qt::CaseInsensitive));
        QCOMPARE(proxy.rowCount(), 0);
        proxy.setHideAll(false);
        // The rows come back only after the explicit invalidate() that follows setHideAll(false).
        proxy.invalidate();
        QVERIFY(proxy.rowCount() > 0);
    }

    void rowWithoutTypeIsNotAChannel()
    {
        // A child without role 260 counts as a department: a matching parent does not keep it.
        QStandardItemModel m;
        QStandardItem *dept = OrgFixture::add(m.invisibleRootItem(), "Top", 0, "d");
        QStandardItem *dev = OrgFixture::add(dept, "Match", 1, "x");
        // A plain QStandardItem carries none of the fixture's roles. It stays hidden even though
        // its parent "Match" matches, while the typed sibling is kept.
        dev->appendRow(new QStandardItem("untyped"));
        OrgFixture::add(dev, "typed", 4, "x_0");
        CMyFilterProxyModel proxy;
        proxy.setSourceModel(&m);
        proxy.setFilterRegExp(QRegExp("match", Qt::CaseInsensitive));
        QCOMPARE(OrgFixture::visibleNames(&proxy), (QStringList{"Top", "Match", "typed"}));
    }

    void modeProxy_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("visible");
        const QStringList deptsAndDevices{"HQ",     "Gate 10.1.2.3", "Hall",     "Cam 1001",
                                          "Branch", "ROOF cam",      "TopDevice"};
        // The data rows show what each mode adds to mode 0's departments and devices: 1 adds the
        // channels, 2 the alarm inputs, and 3 shows everything.
        QTest::newRow("0: departments and devices") << 0 << "" << deptsAndDevices;
        QTest::newRow("1: with channels")
            << 1 << ""
            << QStringList{"HQ",     "Gate 10.1.2.3", "Ch1",   "Ch2",       "Hall", "Cam 1001",
                           "Lobby",  "Branch",        "ROOF cam", "North", "TopDevice", "TopCh"};
        QTest::newRow("2: with alarm inputs")
            << 2 << ""
            << QStringList{"HQ",     "Gate 10.1.2.3", "Alarm In 1", "Hall",     "Cam 1001",
                           "Branch", "ROOF cam",      "TopDevice"};
        QTest::newRow("3: everything") << 3 << "" << kAll;
        // Children are judged by the mode rule too: a hidden channel keeps nothing.
        QTest::newRow("0: match only in a hidden channel") << 0 << "lobby" << QStringList{};
        QTest::newRow("1: match in a channel") << 1 << "lobby"
                                               << QStringList{"HQ", "Hall", "Cam 1001", "Lobby"};
    }
    void modeProxy()
    {
        QFETCH(int, mode);
        QFETCH(QString, pattern);
        QFETCH(QStringList, visible);
        QStandardItemModel *org = OrgFixture::build(this);
        // The mode is fixed at construction; the pattern is applied to this proxy itself.
        CMyModeProxyModel proxy(mode);
        proxy.setSourceModel(org);
        proxy.setFilterRegExp(QRegExp(pattern, Qt::CaseInsensitive));
        QCOMPARE(OrgFixture::visibleNames(&proxy), visible);
    }

    void viewOverModeProxy()
    {
        // view -> internal pattern proxy -> mode proxy -> organisation
        QStandardItemModel *org = OrgFixture::build(this);
        CMyModeProxyModel mode(1);
        mode.setSourceModel(org);
        CMyFilterTreeView view;
        view.setModel(&mode);
        // North is reachable because mode 1 keeps channels; its ancestors Branch and ROOF cam come
        // with it.
        view.patternChanged("north");
        QCOMPARE(OrgFixture::visibleNames(view.model()), (QStringList{"Branch", "ROOF cam", "North"}));
        // Only Alarm In 1 contains "alarm", and mode 1 hides it, so the view shows nothing.
        view.patternChanged("alarm");
        QCOMPARE(OrgFixture::visibleNames(view.model()), QStringList{});
    }

    void sortAndRoles()
    {
        QStandardItemModel *org = OrgFixture::build(this);
        CMyFilterTreeView view;
        view.setModel(org);
        QAbstractItemModel *m = view.model();
        // Sorting goes through the view's own pattern proxy. At top level, ascending order gives
        // Branch, HQ, TopDevice.
        view.filterProxy()->sort(0, Qt::AscendingOrder);
        QCOMPARE(OrgFixture::visibleNames(m).mid(0, 1), QStringList{"Branch"});
        QCOMPARE(m->index(1, 0).data().toString(), QString("HQ"));
        QCOMPARE(m->index(2, 0).data().toString(), QString("TopDevice"));
        // children are sorted too
        const QModelIndex gate = OrgFixture::find(m, "Gate 10.1.2.3");
        QCOMPARE(m->index(0, 0, gate).data().toString(), QString("Alarm In 1"));
        view.filterProxy()->sort(0, Qt::DescendingOrder);
        QCOMPARE(m->index(0, 0).data().toString(), QString("TopDevice"));

        // sorting survives a new pattern, and the roles pass through
        view.patternChanged("1");
        QCOMPARE(m->index(0, 0).data().toString(), QString("HQ"));
        const QModelIndex ch = OrgFixture::find(m, "Ch2");
        QVERIFY(ch.isValid());
        // The Id, Type and Coding roles set on the source items read back unchanged through the
        // proxy.
        QCOMPARE(ch.data(OrgFixture::Id).toString(), QString("1001_1"));
        QCOMPARE(ch.data(OrgFixture::Type).toInt(), 5);
        const QModelIndex hq = OrgFixture::find(m, "HQ");
        QCOMPARE(hq.data(OrgFixture::Coding).toString(), QString("C-d1"));
        QCOMPARE(hq.data(OrgFixture::Type).toInt(), 0);
    }

    void filterFollowsSourceChanges()
    {
        QStandardItemModel *org = OrgFixture::build(this);
        CMyFilterTreeView view;
        view.setModel(org);
        view.patternChanged("10.1");
        QVERIFY(!OrgFixture::visibleNames(view.model()).contains("Hall"));
        // item(0) is HQ and child(1) is Hall. The rename alone, with no new pattern, makes Hall
        // visible.
        org->item(0)->child(1)->setText("Hall 10.1");
        QCOMPARE(OrgFixture::visibleNames(view.model()),
                 (QStringList{"HQ", "Gate 10.1.2.3", "Ch1", "Ch2", "Hall 10.1"}));
        // Renaming Gate drops it together with Ch1 and Ch2, which were kept only by Gate's match.
        org->item(0)->child(0)->setText("Gate");
        QCOMPARE(OrgFixture::visibleNames(view.model()), (QStringList{"HQ", "Hall 10.1"}));
    }
};

// Checks the view's expansion, mouse, keyboard and selection behaviour.
class TestFilterTreeView : public QObject
{
    Q_OBJECT
private slots:
    void searchExpandsTopLevelRows()
    {
        QStandardItemModel *org = OrgFixture::build(this);
        CMyFilterTreeView view;
        view.setModel(org);
        QSignalSpy expanded(&view, &QTreeView::expanded);
        // Only HQ's branch holds "lobby", so exactly one top-level row is expanded and one
        // expanded signal is sent.
        view.searchActived("lobby");
        const QModelIndex hq = view.model()->index(0, 0);
        QVERIFY(view.isExpanded(hq));
        QCOMPARE(expanded.count(), 1);
        // only top-level rows
        QVERIFY(!view.isExpanded(OrgFixture::find(view.model(), "Hall")));
    }

    void hideAllFalseClearsPattern()
    {
        QStandardItemModel *org = OrgFixture::build(this);
        CMyFilterTreeView view;
        view.setModel(org);
        view.searchActived("roof");
        QCOMPARE(view.model()->rowCount(), 1);
        // hideAll empties the view even while a pattern is set.
        view.setHideAll(true);
        QCOMPARE(view.model()->rowCount(), 0);
        // Switching hideAll off clears the pattern and expands every top-level row, so all of kAll
        // is visible again.
        view.setHideAll(false);
        QCOMPARE(OrgFixture::visibleNames(view.model()), kAll);
        for (int i = 0; i < view.model()->rowCount(); ++i)
            QVERIFY(view.isExpanded(view.model()->index(i, 0)));
        QVERIFY(view.filterProxy()->filterRegExp().pattern().isEmpty());
        // without any pattern before
        CMyFilterTreeView fresh;
        fresh.setModel(org);
        fresh.setHideAll(true);
        QCOMPARE(fresh.model()->rowCount(), 0);
        fresh.setHideAll(false);
        // With no pattern set before, the three top-level rows HQ, Branch and TopDevice return.
        QCOMPARE(fresh.model()->rowCount(), 3);
    }

    void expandIndexOnlyNotifies()
    {
        QStandardItemModel *org = OrgFixture::build(this);
        CMyFilterTreeView view;
        view.setModel(org);
        const QModelIndex hq = view.model()->index(0, 0);
        QSignalSpy expanded(&view, &QTreeView::expanded);
        QSignalSpy collapsed(&view, &QTreeView::collapsed);
        QStringList order;
        connect(&view, &QTreeView::expanded, this, [&] { order << "expanded"; });
        connect(&view, &QTreeView::collapsed, this, [&] { order << "collapsed"; });
        // Calling expand with a collapsed row sends expanded and then collapsed, and leaves the
        // row collapsed.
        view.expand(hq);
        QCOMPARE(order, (QStringList{"expanded", "collapsed"}));
        QCOMPARE(expanded.at(0).at(0).toModelIndex(), hq);
        QVERIFY(!view.isExpanded(hq));
        // expanded or invalid rows: nothing
        view.setExpanded(hq, true);
        order.clear();
        view.expand(hq);
        view.expand(QModelIndex());
        QVERIFY(order.isEmpty());
        QVERIFY(view.isExpanded(hq));
    }

    // A left press reports the current row; a right press below the rows is on no row and
    // names none (the current row's menu would act on a row the mouse is not on).
    void pressesReportCurrentRow()
    {
        QStandardItemModel *org = OrgFixture::build(this);
        CMyFilterTreeView view;
        view.setModel(org);
        view.resize(300, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QSignalSpy right(&view, &CMyFilterTreeView::rightClicked);
        QSignalSpy left(&view, &CMyFilterTreeView::channelChanged);

        // Five pixels above the viewport's bottom edge, below the three collapsed top-level rows.
        const QPoint below(20, view.viewport()->height() - 5);
        const QModelIndex branch = view.model()->index(1, 0);
        // Index 1 at top level is Branch. A left click reports it through channelChanged.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(branch).center());
        QCOMPARE(left.count(), 1);
        QCOMPARE(left.at(0).at(0).toModelIndex(), branch);

        QTest::mousePress(view.viewport(), Qt::RightButton, {}, below);
        QCOMPARE(right.count(), 0);
        QCOMPARE(view.currentIndex(), branch);
        QCOMPARE(left.count(), 1);
        // The delay is longer than the double-click interval, so this press is not read as a
        // double click with the one before.
        QTest::mousePress(view.viewport(), Qt::RightButton, {}, view.visualRect(branch).center(),
                          QApplication::doubleClickInterval() + 50);
        QCOMPARE(right.count(), 1);
        QCOMPARE(right.at(0).at(0).toModelIndex(), branch);
    }

    // A right press on the arrow of a row that is not the current one is a right press on that
    // row: it becomes the current, highlighted row, and the press names it (the arrow alone
    // would leave the highlight, and the menu, on the row current before).
    void rightPressOnAnArrowNamesItsRow_data()
    {
        QTest::addColumn<QString>("pressed");
        QTest::newRow("a department at the top") << "Branch";
        QTest::newRow("a device in a department") << "Gate 10.1.2.3";
        QTest::newRow("the current row's own department") << "Hall";
    }
    void rightPressOnAnArrowNamesItsRow()
    {
        QFETCH(QString, pressed);
        QStandardItemModel *org = OrgFixture::build(this);
        CMyFilterTreeView view;
        view.setModel(org);
        view.expandAll();
        view.resize(300, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Events go to the QWindow rather than the viewport, so they pass through the window's own
        // event delivery. inWindow maps viewport points into the top-level view, whose coordinates
        // are those of the window.
        QWindow *window = view.windowHandle();
        auto inWindow = [&view](const QPoint &p) { return view.viewport()->mapTo(&view, p); };
        const QModelIndex lobby = OrgFixture::find(view.model(), "Lobby");
        QTest::mouseClick(window, Qt::LeftButton, {}, inWindow(view.visualRect(lobby).center()));
        QCOMPARE(view.currentIndex(), lobby);
        const QModelIndex row = OrgFixture::find(view.model(), pressed);
        const QRect rect = view.visualRect(row);
        // Half an indentation left of the row's rectangle lies in its branch area. indexAt
        // confirms the point still belongs to that row.
        const QPoint arrow(rect.left() - view.indentation() / 2, rect.center().y());
        QCOMPARE(view.indexAt(arrow), row);
        QSignalSpy right(&view, &CMyFilterTreeView::rightClicked);
        QTest::mousePress(window, Qt::RightButton, {}, inWindow(arrow), QApplication::doubleClickInterval() + 50);
        QCOMPARE(right.count(), 1);
        QCOMPARE(right.at(0).at(0).toModelIndex().data().toString(), pressed);
        QCOMPARE(view.currentIndex().data().toString(), pressed);
        QCOMPARE(view.selectionModel()->selectedRows(0), QModelIndexList{row});
        // Releases the right button pressed above.
        QTest::mouseRelease(window, Qt::RightButton, {}, inWindow(arrow));
    }

    // The row Enter or the keys start from is the highlighted one: the keyboard focus makes the
    // first row current and highlighted, and a control-click leaves the current row highlighted
    // (neither was highlighted). A right press below the rows names no row.
    void highlightIsTheCurrentRow_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("current");
        QTest::newRow("focus by the Tab key") << "tab" << "HQ";
        QTest::newRow("control-click on the current row") << "control click" << "Ch2";
    }
    void highlightIsTheCurrentRow()
    {
        QFETCH(QString, action);
        QFETCH(QString, current);
        QStandardItemModel *org = OrgFixture::build(this);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        // The line edit comes before the view in the tab chain, so a Tab from it moves focus into
        // the view.
        auto *before = new QLineEdit(&window);
        layout->addWidget(before);
        auto *view = new CMyFilterTreeView(&window);
        layout->addWidget(view);
        view->setModel(org);
        view->expandAll();
        window.resize(300, 500);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        if (action == "tab") {
            before->setFocus();
            QTest::keyClick(before, Qt::Key_Tab);
            QVERIFY(view->hasFocus());
        } else {
            const QPoint at = view->visualRect(OrgFixture::find(view->model(), current)).center();
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
            // The first click makes Ch2 current. The Control-click on the same row is expected to
            // leave Ch2 the only selected row.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, at,
                              QApplication::doubleClickInterval() + 50);
        }
        QCOMPARE(view->currentIndex().data().toString(), current);
        const QModelIndexList highlighted = view->selectionModel()->selectedRows(0);
        QCOMPARE(highlighted.size(), 1);
        QCOMPARE(highlighted.first().data().toString(), current);
        QSignalSpy right(view, &CMyFilterTreeView::rightClicked);
        // Assumes the expanded tree is shorter than the viewport, so this point lies below every
        // row.
        QTest::mousePress(view->viewport(), Qt::RightButton, {}, QPoint(20, view->viewport()->height() - 5));
        QCOMPARE(right.count(), 0);
        QCOMPARE(view->currentIndex().data().toString(), current);
    }

    // The branch of the current row folded by its arrow: the folded row becomes the current,
    // highlighted row, which a right press on it then names; a branch beside it changes
    // nothing.
    void foldingTheCurrentBranch_data()
    {
        QTest::addColumn<QString>("folded");
        QTest::addColumn<QString>("current");
        QTest::newRow("the channel's device") << "Gate 10.1.2.3" << "Gate 10.1.2.3";
        QTest::newRow("the channel's department") << "HQ" << "HQ";
        QTest::newRow("another department") << "Branch" << "Ch2";
    }
    void foldingTheCurrentBranch()
    {
        QFETCH(QString, folded);
        QFETCH(QString, current);
        QStandardItemModel *org = OrgFixture::build(this);
        CMyFilterTreeView view;
        view.setModel(org);
        view.expandAll();
        view.resize(300, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Ch2 is made current before folding, so folding one of its ancestors moves the current
        // row.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(OrgFixture::find(view.model(), "Ch2")).center());
        QCOMPARE(view.currentIndex().data().toString(), QStringLiteral("Ch2"));
        // Folded by a click on its arrow, which leaves the current row where it is (the arrow is
        // looked for across the row's branch area; clicks apart by more than a double click).
        const QModelIndex row = OrgFixture::find(view.model(), folded);
        const QRect rect = view.visualRect(row);
        // Clicks every two pixels across the indentation-wide strip left of the row, stopping once
        // the row collapses. This finds the arrow without knowing the style's exact arrow
        // position.
        for (int x = rect.left() - view.indentation(); x < rect.left() && view.isExpanded(row); x += 2)
            QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(x, rect.center().y()),
                              QApplication::doubleClickInterval() + 50);
        QVERIFY(!view.isExpanded(row));
        QCOMPARE(view.currentIndex().data().toString(), current);
        const QModelIndexList highlighted = view.selectionModel()->selectedRows(0);
        QCOMPARE(highlighted.size(), 1);
        QCOMPARE(highlighted.first().data().toString(), current);
        QSignalSpy right(&view, &CMyFilterTreeView::rightClicked);
        QTest::mousePress(view.viewport(), Qt::RightButton, {}, view.visualRect(view.currentIndex()).center(),
                          QApplication::doubleClickInterval() + 50);
        QCOMPARE(right.count(), 1);
        QCOMPARE(right.at(0).at(0).toModelIndex().data().toString(), current);
    }

    // Rows opened all at once (the view tells each row opened while it lays the rows out): every
    // row is listed once, each opened row folds with one press of the Left key, and the column
    // stays as wide as the view (the view is narrower than the names, which end in an ellipsis).
    void openedAtOnceFoldsByOneKey_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("opened");
        const QStringList hq{"HQ", "Gate 10.1.2.3", "Hall", "Cam 1001"};
        QTest::newRow("every row, shown") << "all" << hq + QStringList{"Branch", "ROOF cam", "TopDevice"};
        QTest::newRow("every row, then shown") << "all before show" << hq + QStringList{"Branch", "ROOF cam", "TopDevice"};
        QTest::newRow("one branch") << "branch" << hq;
    }
    void openedAtOnceFoldsByOneKey()
    {
        QFETCH(QString, how);
        QFETCH(QStringList, opened);
        QStandardItemModel *org = OrgFixture::build(this);
        CMyFilterTreeView view;
        view.setModel(org);
        // At 110 pixels wide, the view is narrower than the longest names.
        view.resize(110, 400);
        auto open = [&] {
            if (how == "branch")
                view.expandRecursively(OrgFixture::find(view.model(), "HQ"));
            else
                view.expandAll();
        };
        // In this case expansion happens before the view is shown and has laid out any rows.
        if (how == "all before show")
            open();
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        if (how != "all before show")
            open();
        QStringList listed;
        // indexBelow walks rows in display order, so each expanded row's children appear once,
        // right after it.
        for (QModelIndex r = view.model()->index(0, 0); r.isValid(); r = view.indexBelow(r))
            listed << r.data().toString();
        QStringList all = OrgFixture::visibleNames(view.model());
        if (how == "branch")
            all = QStringList{"HQ", "Gate 10.1.2.3", "Ch1", "Ch2", "Alarm In 1", "Hall", "Cam 1001", "Lobby",
                              "Branch", "TopDevice"};
        QCOMPARE(listed, all);
        // sizeHintForColumn is public in QAbstractItemView but not in QTreeView, so it is called
        // through a base reference.
        const QAbstractItemView &names = view;
        QVERIFY(names.sizeHintForColumn(0) > view.viewport()->width());
        // QTRY_COMPARE keeps spinning the event loop, because the column may take the viewport
        // width only after a later layout pass.
        QTRY_COMPARE(view.columnWidth(0), view.viewport()->width());
        QVERIFY(!view.horizontalScrollBar()->isVisible());
        // Deepest first, so that each row is on screen when its key is pressed.
        for (int i = opened.size() - 1; i >= 0; --i) {
            const QModelIndex row = OrgFixture::find(view.model(), opened.at(i));
            QVERIFY2(view.isExpanded(row), qPrintable(opened.at(i)));
            // Each row is made current before Left is pressed, and it must still be current after
            // it folds.
            view.setCurrentIndex(row);
            QTest::keyClick(&view, Qt::Key_Left);
            QVERIFY2(!view.isExpanded(row), qPrintable(opened.at(i)));
            QCOMPARE(view.currentIndex(), row);
        }
    }

    // The organisation sent again opens the top-level rows that are new, not one the operator
    // folded; a search and the rows shown again (the link back) open every top-level row.
    void foldedTopRowAfterRefresh_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("foldedOpens");
        QTest::newRow("organisation sent again") << "refresh" << false;
        QTest::newRow("search") << "search" << true;
        QTest::newRow("rows shown again") << "shown again" << true;
    }
    void foldedTopRowAfterRefresh()
    {
        QFETCH(QString, how);
        QFETCH(bool, foldedOpens);
        QStandardItemModel *org = OrgFixture::build(this);
        CMyFilterTreeView view;
        view.setModel(org);
        view.resize(300, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Called with no argument, expand opens the top-level rows, which here includes HQ.
        view.expand();
        const QPersistentModelIndex hq = OrgFixture::find(view.model(), "HQ");
        QVERIFY(view.isExpanded(hq));
        view.setCurrentIndex(hq);
        QTest::keyClick(&view, Qt::Key_Left);
        QVERIFY(!view.isExpanded(hq));
        // Adds a top-level department "East" with one device, so East has a child and can be
        // expanded.
        OrgFixture::add(OrgFixture::add(org->invisibleRootItem(), "East", 0, "d9"), "Depot", 1, "1009");
        if (how == "refresh") {
            // Calling expand again stands for the organisation being sent again.
            view.expand();
        } else if (how == "search") {
            view.searchActived(QString());
        } else {
            // Hiding and showing the rows again goes through the path that clears the pattern and
            // expands every top-level row.
            view.setHideAll(true);
            view.setHideAll(false);
        }
        // Rows hidden and shown again are rows of the view anew: each is looked for by its name.
        QCOMPARE(view.isExpanded(OrgFixture::find(view.model(), "HQ")), foldedOpens);
        QVERIFY(view.isExpanded(OrgFixture::find(view.model(), "East")));
        QVERIFY(view.isExpanded(OrgFixture::find(view.model(), "Branch")));
        if (how == "refresh")
            QCOMPARE(view.currentIndex(), QModelIndex(hq));
    }

    // A top-level row gone from one organisation and back in a later one is new again: it opens,
    // though it was folded before it went.
    void topRowBackIsNew()
    {
        QStandardItemModel *org = OrgFixture::build(this);
        CMyFilterTreeView view;
        view.setModel(org);
        view.expand();
        QModelIndex branch = OrgFixture::find(view.model(), "Branch");
        view.collapse(branch);
        // takeRow removes Branch from the model without deleting its items, so the same items can
        // be appended again below.
        const QList<QStandardItem *> taken = org->takeRow(branch.row());
        // Called while Branch is absent from the model.
        view.expand();
        QVERIFY(!OrgFixture::find(view.model(), "Branch").isValid());
        org->appendRow(taken);
        view.expand();
        branch = OrgFixture::find(view.model(), "Branch");
        QVERIFY(branch.isValid());
        // Branch had been collapsed before it was taken out, yet it comes back expanded.
        QVERIFY(view.isExpanded(branch));
    }

    void currentSourceIndexBecomesTopRow()
    {
        QStandardItemModel m;
        QStandardItem *dept = OrgFixture::add(m.invisibleRootItem(), "Dept", 0, "d");
        // 200 devices overflow the 200-pixel view, so reaching a deep row needs scrolling.
        for (int i = 0; i < 200; ++i)
            OrgFixture::add(dept, QString("Dev %1").arg(i), 1, QString::number(i));
        CMyFilterTreeView view;
        view.setModel(&m);
        view.setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        view.resize(250, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        const QModelIndex src = m.index(150, 0, m.index(0, 0));
        // The source index is mapped through the view's filter proxy and made current, and its
        // parent is expanded. With per-item scrolling, the row ends up as the top visible row.
        view.setCurrentSourceIndex(src);
        const QModelIndex idx = view.filterProxy()->mapFromSource(src);
        QCOMPARE(view.currentIndex(), idx);
        QVERIFY(view.isExpanded(idx.parent()));
        // Focus is checked only when there is a focus window.
        QVERIFY(view.hasFocus() || !QApplication::focusWindow());
        QCOMPARE(view.indexAt(QPoint(5, 2)), idx);

        // a row already on screen does not scroll
        const int value = view.verticalScrollBar()->value();
        // Row 151 is already visible below row 150, so the scroll bar keeps its value.
        view.setCurrentSourceIndex(m.index(151, 0, m.index(0, 0)));
        QCOMPARE(view.verticalScrollBar()->value(), value);

        // per-pixel: the row ends up inside the viewport
        view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        const QModelIndex far = m.index(10, 0, m.index(0, 0));
        view.setCurrentSourceIndex(far);
        const QRect r = view.visualRect(view.filterProxy()->mapFromSource(far));
        QVERIFY(view.viewport()->rect().contains(r));

        // a row the filter hides: nothing changes
        view.patternChanged("Dev 7$");
        const QModelIndex before = view.currentIndex();
        view.setCurrentSourceIndex(m.index(8, 0, m.index(0, 0)));
        QCOMPARE(view.currentIndex(), before);
    }

    void sizeHintWidth()
    {
        CMyFilterTreeView view;
        // With no model set, the view reports a width of 200.
        QCOMPARE(view.sizeHint().width(), 200);
    }
};

// Runs both test classes under one QApplication, each with its own object destroyed before the
// next starts. qExec returns a failure count, so the OR is nonzero if either class had a failure.
static int runFilterTreeTests(int argc, char *argv[])
{
    QApplication app(argc, argv);
    int status = 0;
    {
        TestFilterRule t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestFilterTreeView t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}
CLIENT_TEST_REGISTER(runFilterTreeTests)

#include "tst_filtertree.moc"
