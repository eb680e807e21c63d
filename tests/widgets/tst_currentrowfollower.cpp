// A view's current row, as its owner hears of it: always the highlighted row, whatever moved it.
#include "currentrowfollower.h"

#include <QApplication>
#include <QStandardItemModel>
#include <QListWidget>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTableWidget>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

class TestCurrentRowFollower : public QObject
{
    Q_OBJECT

private slots:
    // Every case runs twice, once on a table view and once on a tree view, and each row tag starts
    // with "table: " or "tree: " so the tags stay unique across both passes.
    void highlightIsTheCurrentRow_data()
    {
        QTest::addColumn<bool>("tree");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("expected"); // the current row afterwards (its first text "r<n>"), -1 none
        for (bool tree : {false, true}) {
            const char *kind = tree ? "tree: " : "table: ";
            // The helper returns the new row's data with the tree flag already pushed, in the same
            // order as the columns were added, so each line below only adds the action and the
            // expected row.
            auto row = [&](const char *name) -> QTestData & { return QTest::newRow(qPrintable(QString(kind) + name)) << tree; };
            row("left click") << "left click 2" << 2;
            row("right click") << "right click 2" << 2;
            row("middle click") << "middle click 3" << 3;
            // The row under the press wins: the release over row 3 does not move the current row,
            // so 2 is expected.
            row("press, release elsewhere") << "press 2, release 3" << 2;
            row("drag") << "left press 1, move to 3, release" << 3;
            // With the right button held, moving from row 1 to row 3 does not drag the current row
            // along, unlike the left-button drag above.
            row("drag with the right button") << "right press 1, move to 3, release" << 1;
            row("arrow key") << "key down" << 1;
            // In single selection a control-click could clear the row's highlight; here row 0 must
            // stay current and, as checked further down, highlighted.
            row("control-click on the current row") << "control click 0" << 0;
            // The expected value names the row by its text: "r0" stays current although it now
            // sits at row 1.
            row("row inserted above") << "insert at 0" << 0;
            // Removing the current "r0" hands the current row to "r1", which moves up into row 0.
            row("current row removed") << "remove 0" << 1;
            // After the model is cleared and refilled, no row is current, even though four rows
            // are back.
            row("reload") << "clear and refill" << -1;
            row("the owner clears it") << "set current none" << -1;
        }
    }
    void highlightIsTheCurrentRow()
    {
        QFETCH(bool, tree);
        QFETCH(QString, action);
        QFETCH(int, expected);
        // The model has four rows, each with "r<n>" in column 0 and "x<n>" in column 1; the first
        // column's text identifies a row in every check.
        QStandardItemModel model;
        auto fill = [&model] {
            for (int r = 0; r < 4; ++r)
                model.appendRow({new QStandardItem(QString("r%1").arg(r)), new QStandardItem(QString("x%1").arg(r))});
        };
        fill();
        // The view is destroyed after the follower, because the follower is declared later and so
        // goes out of scope first.
        QScopedPointer<QAbstractItemView> view(tree ? static_cast<QAbstractItemView *>(new QTreeView)
                                                    : static_cast<QAbstractItemView *>(new QTableView));
        view->setModel(&model);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        // With single selection by whole rows, selectedRows(0) can hold at most one entry, which
        // is what the highlight check relies on.
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        // Edit triggers are off so that clicks and key presses only move the current row and never
        // open an editor.
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->resize(300, 300);
        CurrentRowFollower follower(view.data());
        // A persistent index keeps pointing at the same row when rows are inserted or removed
        // above it.
        QPersistentModelIndex told;
        int tellings = 0;
        connect(&follower, &CurrentRowFollower::currentRowChanged, [&](const QModelIndex &c) {
            told = c;
            ++tellings;
        });
        view->show();
        // Mouse and key events are only delivered properly once the window is active.
        QVERIFY(QTest::qWaitForWindowActive(view.data()));
        QWidget *vp = view->viewport();
        // Clicks land in column 1, while the follower is expected to report column 0 of the same
        // row, as checked just below.
        auto at = [&](int r) { return view->visualRect(model.index(r, 1)).center(); };
        // Every case starts with row 0 current and the owner already told of it.
        QTest::mouseClick(vp, Qt::LeftButton, {}, at(0));
        QCOMPARE(told, QPersistentModelIndex(model.index(0, 0)));
        if (action == "left click 2")
            QTest::mouseClick(vp, Qt::LeftButton, {}, at(2));
        else if (action == "right click 2")
            QTest::mouseClick(vp, Qt::RightButton, {}, at(2));
        else if (action == "middle click 3")
            QTest::mouseClick(vp, Qt::MiddleButton, {}, at(3));
        else if (action == "press 2, release 3") {
            QTest::mousePress(vp, Qt::LeftButton, {}, at(2));
            QTest::mouseRelease(vp, Qt::LeftButton, {}, at(3));
        } else if (action.endsWith("press 1, move to 3, release")) {
            const Qt::MouseButton button = action.startsWith("right") ? Qt::RightButton : Qt::LeftButton;
            QTest::mousePress(vp, button, {}, at(1));
            // The move event carries the held button so the view treats it as a drag; the QTest
            // mouse helpers do not offer a move with a button held.
            QMouseEvent move(QEvent::MouseMove, at(3), vp->mapToGlobal(at(3)), Qt::NoButton, button, Qt::NoModifier);
            QApplication::sendEvent(vp, &move);
            QTest::mouseRelease(vp, button, {}, at(3));
        } else if (action == "key down")
            QTest::keyClick(view.data(), Qt::Key_Down);
        else if (action == "control click 0")
            QTest::mouseClick(vp, Qt::LeftButton, Qt::ControlModifier, at(0));
        else if (action == "insert at 0")
            model.insertRow(0, {new QStandardItem("new"), new QStandardItem("new")});
        else if (action == "remove 0")
            model.removeRow(0);
        else if (action == "clear and refill") {
            // clear() also drops the columns, so fill() rebuilds both columns from scratch.
            model.clear();
            fill();
        } else if (action == "set current none")
            view->setCurrentIndex(QModelIndex());
        else
            QFAIL(qPrintable("unknown action " + action));

        const QModelIndex current = follower.currentRow();
        // The current row is compared by its first column's text, or an empty string when no row
        // is current.
        QCOMPARE(current.isValid() ? current.data().toString() : QString(),
                 expected < 0 ? QString() : QString("r%1").arg(expected));
        // The owner's last signal must name the same row the follower reports now.
        QCOMPARE(told, QPersistentModelIndex(current));
        // The row numbers are compared only when a row is current, because an invalid view index
        // is allowed to disagree.
        QCOMPARE(current.isValid() ? view->currentIndex().row() : -1, current.isValid() ? current.row() : -1);
        const QModelIndexList highlighted = view->selectionModel()->selectedRows(0);
        QCOMPARE(highlighted.size(), current.isValid() ? 1 : 0);
        if (current.isValid())
            QCOMPARE(highlighted.first(), current);
        // a change of column within the row is no change of row
        const int before = tellings;
        if (current.isValid()) {
            // The current index is in column 0, while earlier clicks were in column 1, so this
            // click only changes the column and must not produce another signal.
            QTest::mouseClick(vp, Qt::LeftButton, {}, view->visualRect(current).center());
            QCOMPARE(tellings, before);
        }
    }

    // In a tree the current row goes with a branch taken out above it, which the view's
    // selection model passes on to nobody: the owner hears of it, as of any other row removed.
    void branchRemovedAboveTheCurrentRow_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("expected"); // the current row's text afterwards, empty for none
        QTest::addColumn<int>("tellings");
        // Removing d1 takes its child c1 with it, so the owner is told once, with an invalid
        // index.
        QTest::newRow("its parent removed") << "remove d1" << "" << 1;
        QTest::newRow("its grandparent removed") << "remove g0" << "" << 1;
        // With recursive filtering on, the string "d2" keeps only g1 and d2, which hides the whole
        // g0 branch in the proxy.
        QTest::newRow("a filter hides its branch") << "filter g1" << "" << 1;
        QTest::newRow("the parent's sibling removed") << "remove d0" << "c1" << 0;
        QTest::newRow("another branch removed") << "remove g1" << "c1" << 0;
        // Filtering for "c1" keeps c1 and its ancestors, so the current row survives and nothing
        // is told.
        QTest::newRow("a filter keeps its branch") << "filter g0" << "c1" << 0;
    }
    void branchRemovedAboveTheCurrentRow()
    {
        QFETCH(QString, action);
        QFETCH(QString, expected);
        QFETCH(int, tellings);
        // g0 > d0, d1 > c0, c1 (current), c2; g1 > d2
        QStandardItemModel model;
        auto *g0 = new QStandardItem("g0");
        auto *d0 = new QStandardItem("d0");
        auto *d1 = new QStandardItem("d1");
        for (const char *c : {"c0", "c1", "c2"})
            d1->appendRow(new QStandardItem(c));
        g0->appendRow(d0);
        g0->appendRow(d1);
        auto *g1 = new QStandardItem("g1");
        g1->appendRow(new QStandardItem("d2"));
        model.appendRow(g0);
        model.appendRow(g1);
        QSortFilterProxyModel proxy;
        proxy.setSourceModel(&model);
        proxy.setRecursiveFilteringEnabled(true);
        QTreeView view;
        view.setModel(&proxy);
        view.expandAll();
        // The current row is set through the proxy, mapped from c1's source index, before the
        // follower exists.
        view.setCurrentIndex(proxy.mapFromSource(d1->child(1)->index()));
        CurrentRowFollower follower(&view);
        // The follower picks up the row that is already current when it is constructed.
        QCOMPARE(follower.currentRow().data().toString(), QString("c1"));
        int told = 0;
        QPersistentModelIndex last;
        connect(&follower, &CurrentRowFollower::currentRowChanged, [&](const QModelIndex &c) {
            ++told;
            last = c;
        });
        if (action == "filter g0" || action == "filter g1")
            proxy.setFilterFixedString(action == "filter g0" ? "c1" : "d2");
        else if (action.startsWith("remove")) {
            // mid(7) strips the "remove " prefix and leaves the item's name; MatchRecursive finds
            // it at any depth.
            const QList<QStandardItem *> found = model.findItems(action.mid(7), Qt::MatchExactly | Qt::MatchRecursive);
            QCOMPARE(found.size(), 1);
            QStandardItem *item = found.first();
            // Top-level items have no parent item, so their row is removed under the invalid root
            // index.
            const QModelIndex parent = item->parent() ? item->parent()->index() : QModelIndex();
            model.removeRow(item->row(), parent);
        } else
            QFAIL(qPrintable("unknown action " + action));
        QCOMPARE(follower.currentRow().data().toString(), expected);
        QCOMPARE(told, tellings);
        if (tellings > 0)
            QVERIFY(!last.isValid());
        QCOMPARE(view.selectionModel()->selectedRows(0).size(), expected.isEmpty() ? 0 : 1);
    }

    // A left click on the row that was current before the press is told apart from a change of
    // row, however the row became current.
    void clickOnTheCurrentRow_data()
    {
        QTest::addColumn<QString>("action");
        // again counts the currentRowClickedAgain signals; current is the row expected to be
        // current at the end.
        QTest::addColumn<int>("again"); // times told "clicked again"
        QTest::addColumn<int>("current");
        QTest::newRow("left click on the current row") << "left click 1" << 1 << 1;
        QTest::newRow("left click on another row") << "left click 2" << 0 << 2;
        // Only a left click counts; a right click on the current row gives no "clicked again".
        QTest::newRow("right click on the current row") << "right click 1" << 0 << 1;
        // The press and the release land on different rows, so this is not a click on the current
        // row.
        QTest::newRow("press on the current row, release on another") << "press 1, release 2" << 0 << 1;
        // The arrow key moves row 1 to row 2; the click on row 2 then counts, because the row was
        // current before the press, whatever made it so.
        QTest::newRow("keys move it, then a click on it") << "key down, left click 2" << 1 << 2;
        QTest::newRow("the program moves it, then a click on it") << "set current 3, left click 3" << 1 << 3;
        // The first click changes the row, and only the second counts as a click again.
        QTest::newRow("a click on another row, then on it again") << "left click 2, left click 2" << 1 << 2;
    }
    void clickOnTheCurrentRow()
    {
        QFETCH(QString, action);
        QFETCH(int, again);
        QFETCH(int, current);
        QStandardItemModel model;
        for (int r = 0; r < 4; ++r)
            model.appendRow({new QStandardItem(QString("r%1").arg(r)), new QStandardItem(QString("x%1").arg(r))});
        QTreeView view;
        view.setModel(&model);
        view.setEditTriggers(QAbstractItemView::NoEditTriggers);
        view.resize(300, 300);
        CurrentRowFollower follower(&view);
        view.show();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        QWidget *vp = view.viewport();
        auto at = [&](int r) { return view.visualRect(model.index(r, 1)).center(); };
        // Row 1 is made current before the spy is connected, so this opening click is never
        // counted.
        QTest::mouseClick(vp, Qt::LeftButton, {}, at(1));
        QList<QPersistentModelIndex> told;
        connect(&follower, &CurrentRowFollower::currentRowClickedAgain, [&](const QModelIndex &i) { told << i; });
        for (const QString &step : action.split(", ")) {
            // Each step ends in the digit of its row; for "key down" the value is 0 and is not
            // used.
            const int row = step.right(1).toInt();
            if (step.startsWith("left click"))
                QTest::mouseClick(vp, Qt::LeftButton, {}, at(row));
            else if (step.startsWith("right click"))
                QTest::mouseClick(vp, Qt::RightButton, {}, at(row));
            else if (step.startsWith("press"))
                QTest::mousePress(vp, Qt::LeftButton, {}, at(row));
            else if (step.startsWith("release"))
                QTest::mouseRelease(vp, Qt::LeftButton, {}, at(row));
            else if (step == "key down")
                QTest::keyClick(&view, Qt::Key_Down);
            else if (step.startsWith("set current"))
                view.setCurrentIndex(model.index(row, 1));
            else
                QFAIL(qPrintable("unknown step " + step));
        }
        // The follower reports column 0 even though every click and setCurrentIndex used column 1.
        QCOMPARE(follower.currentRow(), model.index(current, 0));
        QCOMPARE(told.size(), again);
        for (const QPersistentModelIndex &i : told)
            QCOMPARE(QModelIndex(i), model.index(current, 0));
    }

    // An item widget empties its own model after its view part is gone: the follower, a child
    // of the view, must neither touch the half-destroyed view nor tell its owner of that.
    void viewDestroyedTellsNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("table widget") << "table";
        QTest::newRow("tree widget") << "tree";
        QTest::newRow("list widget") << "list";
    }
    void viewDestroyedTellsNothing()
    {
        QFETCH(QString, kind);
        QAbstractItemView *view = nullptr;
        if (kind == "table") {
            auto *table = new QTableWidget(3, 2);
            for (int r = 0; r < 3; ++r)
                table->setItem(r, 0, new QTableWidgetItem(QString("r%1").arg(r)));
            view = table;
        } else if (kind == "tree") {
            auto *tree = new QTreeWidget;
            for (int r = 0; r < 3; ++r)
                tree->addTopLevelItem(new QTreeWidgetItem({QString("r%1").arg(r)}));
            view = tree;
        } else {
            auto *list = new QListWidget;
            for (int r = 0; r < 3; ++r)
                list->addItem(QString("r%1").arg(r));
            view = list;
        }
        // The follower is created with the view as its parent, so deleting the view destroys it as
        // a child.
        auto *follower = new CurrentRowFollower(view);
        view->setCurrentIndex(view->model()->index(1, 0));
        QCOMPARE(follower->currentRow().row(), 1);
        // The owner is a separate object that outlives the view, so the connection is still alive
        // while the view is being deleted.
        QObject owner;
        int tellings = 0;
        connect(follower, &CurrentRowFollower::currentRowChanged, &owner, [&] { ++tellings; });
        // Deleting the item widget clears its own model during destruction; no currentRowChanged
        // may reach the owner from that.
        delete view;
        QCOMPARE(tellings, 0);
    }
};

QTEST_MAIN(TestCurrentRowFollower)
#include "tst_currentrowfollower.moc"
