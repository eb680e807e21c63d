// The channel table of the tour editors: its rows and the widths its forms give its columns hold
// at the screen's DPI what they hold at 96 (this test runs again at 144 DPI).
#include "ctabletree.h"
#include "textroom.h"
#include "textfit.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QHelpEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QToolTip>
#include <QStyleOptionViewItem>
#include <QTreeWidgetItem>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// What a cell's text needs of its column: what the view's delegate asks for it.
int cellNeed(QTreeView *view, const QModelIndex &index)
{
    QStyleOptionViewItem option;
    option.initFrom(view->viewport());
    option.font = view->font();
    option.fontMetrics = view->fontMetrics();
    option.rect = view->visualRect(index);
    return view->itemDelegate(index)->sizeHint(option, index).width();
}

} // namespace

class TestTableTree : public QObject
{
    Q_OBJECT
private slots:
    // A window's row and the channel rows under it, as the tour editor lists them: each row as
    // high as a line of its letters, each text that fits the form's width at 96 DPI whole in its
    // column (a stream in 90 px, a camera's name in 150 px).
    void rowsAndColumnsHoldTheirTexts_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("window row") << QStringList{QStringLiteral("Window 1")};
        QTest::newRow("channel row") << QStringList{QStringLiteral("1"), QStringLiteral("Depot gate camera"),
                                                    QStringLiteral("Cabin front"), QStringLiteral("0:10:30"),
                                                    QStringLiteral("Sub stream")};
        QTest::newRow("Chinese names") << QStringList{QStringLiteral("2"), QString::fromUtf8("公交 102"),
                                                      QString::fromUtf8("车厢"), QStringLiteral("0:0:20"),
                                                      QString::fromUtf8("子码流")};
    }
    void rowsAndColumnsHoldTheirTexts()
    {
        QFETCH(QStringList, texts);
        CTableTree table;
        table.setHeaders({QStringLiteral("No."), QStringLiteral("Device Name"), QStringLiteral("Channel"),
                          QStringLiteral("Dwell time"), QStringLiteral("Stream"), QString()},
                         1);
        table.setColumnWidths({50, 150, 150, 100, 90});
        QTreeWidgetItem *window = table.addItem({QStringLiteral("W")}, QVariant());
        auto *row = new QTreeWidgetItem(window, texts);
        table.expandAll();
        table.resize(1400, 300);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        const QModelIndex parent = table.model()->index(0, 0);
        for (int c = 0; c < texts.size(); ++c) {
            const QModelIndex cell = table.model()->index(0, c, parent);
            QCOMPARE(cell.data().toString(), row->text(c));
            const QRect rect = table.visualRect(cell);
            const QFontMetrics fm = table.fontMetrics();
            QVERIFY2(rect.height() >= fm.height(),
                     qPrintable(QStringLiteral("%1: a row of %2 px for letters of %3").arg(texts.at(c)).arg(rect.height()).arg(fm.height())));
            // The first column holds the window's name beside the tree's branch; the others
            // their form widths.
            if (c > 0)
                QVERIFY2(cellNeed(&table, cell) <= rect.width(),
                         qPrintable(QStringLiteral("%1 needs %2 of %3").arg(texts.at(c)).arg(cellNeed(&table, cell)).arg(rect.width())));
        }
        QVERIFY(table.visualRect(parent).height() >= table.fontMetrics().height());
    }

    // Steps with long names added to a table whose columns its owner fitted to its width (the
    // window tour dialog's 500 px), or whose names share the width (the tour page at any size):
    // every column stays in sight, nothing scrolls sideways, and a name its column cuts shows
    // whole as the cell's tip.
    void longNamesKeepEveryColumnInSight_data()
    {
        QTest::addColumn<bool>("shared");
        QTest::addColumn<int>("width");
        QTest::newRow("fixed width 500") << false << 500;
        QTest::newRow("shared, 640 px") << true << 640;
        QTest::newRow("shared, 1200 px") << true << 1200;
    }
    void longNamesKeepEveryColumnInSight()
    {
        QFETCH(bool, shared);
        QFETCH(int, width);
        CTableTree table;
        table.setHeaders({QStringLiteral("ID"), QStringLiteral("Device Name"), QStringLiteral("Channel No."),
                          QStringLiteral("Stayed Time"), QStringLiteral("Stream Type"), QString()},
                         1);
        // The form's width, grown with the letters (120 or 144 DPI).
        width = fontScaled(&table, width);
        table.resize(width, 300);
        const int close = 40;
        if (shared) {
            table.setColumnWidths({50, 150, 150, 100, 90});
        } else {
            // As the window tour dialog fits them: number, time and stream as wide as their
            // titles, the names sharing the rest.
            table.setFixedWidth(width);
            int fixed = close;
            for (const auto &w : {qMakePair(0, 40), qMakePair(3, 80), qMakePair(4, 70)}) {
                table.setColumnWidth(w.first, qMax(w.second, table.header()->sectionSizeHint(w.first)));
                fixed += table.columnWidth(w.first);
            }
            for (int c : {1, 2})
                table.setColumnWidth(c, (width - fixed) / 2);
        }
        table.header()->setStretchLastSection(false);
        table.setColumnWidth(5, close);
        table.header()->setStretchLastSection(true);
        if (shared)
            table.setSharedColumns({1, 2}, close);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        const QString device = QStringLiteral("Bus 101 of the northern depot, city line one, night service");
        const QString channel = QStringLiteral("Cabin front camera above the driver's door, looking back");
        for (int r = 0; r < 3; ++r)
            table.addItem({QString::number(r + 1), device, channel, QStringLiteral("0:0:20"), QStringLiteral("Auto"),
                           QStringLiteral("Delete")},
                          QVariant());
        QCoreApplication::processEvents();
        QVERIFY(!table.horizontalScrollBar()->isVisible());
        const QRect shown = table.viewport()->rect();
        for (int c = 0; c < table.columnCount(); ++c) {
            const QRect cell = table.visualRect(table.model()->index(0, c));
            QVERIFY2(shown.left() <= cell.left() && cell.left() + qMin(cell.width(), close) <= shown.right() + 1,
                     qPrintable(QStringLiteral("column %1 at %2..%3 in a view of %4").arg(c).arg(cell.left())
                                    .arg(cell.right()).arg(shown.width())));
        }
        // The cut name is read whole from its tip (a wide table shows it whole).
        const QModelIndex name = table.model()->index(0, 1);
        if (cellNeed(&table, name) <= table.visualRect(name).width()) {
            QVERIFY2(width > 1000, "the name is not cut");
            return;
        }
        const QPoint at = table.visualRect(name).center();
        QTRY_COMPARE(clienttest::tipAt(table.viewport(), at), device);
    }

    // The owners' editors change the current row: it is the highlighted one, also where the view
    // would make a row current without highlighting it or take the highlight off it.
    void highlightIsTheCurrentRow_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("current"); // -1: none
        QTest::newRow("focus by the Tab key") << "tab focus" << 0;
        QTest::newRow("control-click on the current row") << "control click 1" << 1;
        QTest::newRow("close mark of the current row") << "close 1" << 1; // the next row moves up
        QTest::newRow("arrow key") << "click 1, key down" << 2;
    }
    void highlightIsTheCurrentRow()
    {
        QFETCH(QString, action);
        QFETCH(int, current);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *before = new QLineEdit(&window);
        layout->addWidget(before);
        auto *table = new CTableTree(&window);
        layout->addWidget(table);
        table->setHeaders({QStringLiteral("No."), QStringLiteral("Name"), QString(), QString(), QString(), QString()}, 1);
        // Narrow, so that the close column is in sight at 144 DPI too.
        table->setColumnWidths({30, 60, 20, 20, 20});
        for (int r = 0; r < 4; ++r)
            table->addItem({QString::number(r), QStringLiteral("r%1").arg(r)}, r)->setData(0, CTableTree::ClosableRole, 1);
        connect(table, &CTableTree::closed, table, [table](QTreeWidgetItem *item) { delete item; });
        window.resize(900, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QWidget *vp = table->viewport();
        auto at = [&](int r, int c) { return table->visualRect(table->model()->index(r, c)).center(); };
        if (action == "tab focus") {
            before->setFocus();
            QTest::keyClick(before, Qt::Key_Tab);
            QVERIFY(table->hasFocus());
        } else if (action == "control click 1") {
            QTest::mouseClick(vp, Qt::LeftButton, {}, at(1, 1));
            QTest::mouseClick(vp, Qt::LeftButton, Qt::ControlModifier, at(1, 1));
        } else if (action == "close 1") {
            QTest::mouseClick(vp, Qt::LeftButton, {}, at(1, 1));
            QVERIFY(vp->rect().contains(at(1, CTableTree::CloseColumn)));
            QTest::mouseMove(vp, at(1, CTableTree::CloseColumn));
            QTest::mouseClick(vp, Qt::LeftButton, {}, at(1, CTableTree::CloseColumn));
            QCOMPARE(table->topLevelItemCount(), 3);
        } else if (action == "click 1, key down") {
            QTest::mouseClick(vp, Qt::LeftButton, {}, at(1, 1));
            QTest::keyClick(table, Qt::Key_Down);
        } else {
            QFAIL(qPrintable("unknown action " + action));
        }
        QCOMPARE(table->currentIndex().isValid() ? table->currentIndex().row() : -1, current);
        const QModelIndexList highlighted = table->selectionModel()->selectedRows(0);
        QCOMPARE(highlighted.size(), current < 0 ? 0 : 1);
        if (current >= 0)
            QCOMPARE(highlighted.first().row(), current);
    }

    // Rows hidden one after the other from the end (as a lower window count does): a current row
    // among them, or under one, hands its place to a shown row, the next one or else the last
    // shown above, highlighted; none when every row is hidden.
    void hiddenCurrentRowHandsItsPlaceOn_data()
    {
        QTest::addColumn<QString>("current"); // "r" row, "r.c" child c of row r
        QTest::addColumn<QList<int>>("hidden"); // in this order
        QTest::addColumn<int>("after");       // -1: none
        QTest::newRow("last rows") << "4" << QList<int>{4, 3} << 2;
        QTest::newRow("a row in the middle") << "1" << QList<int>{1} << 2;
        QTest::newRow("a child of a hidden row") << "3.1" << QList<int>{4, 3} << 2;
        QTest::newRow("a row below the current one") << "2" << QList<int>{4, 3} << 2;
        QTest::newRow("every row") << "2" << QList<int>{4, 3, 2, 1, 0} << -1;
    }
    void hiddenCurrentRowHandsItsPlaceOn()
    {
        QFETCH(QString, current);
        QFETCH(QList<int>, hidden);
        QFETCH(int, after);
        CTableTree table;
        table.setHeaders({QStringLiteral("No."), QStringLiteral("Name"), QString(), QString(), QString(), QString()}, 1);
        for (int r = 0; r < 5; ++r) {
            QTreeWidgetItem *row = table.addItem({QString::number(r), QStringLiteral("w%1").arg(r)}, r);
            for (int c = 0; c < 2; ++c)
                row->addChild(new QTreeWidgetItem(QStringList{QString::number(c), QStringLiteral("ch%1").arg(c)}));
            row->setExpanded(true);
        }
        table.resize(900, 400);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        const QStringList at = current.split('.');
        QTreeWidgetItem *item = table.topLevelItem(at.first().toInt());
        if (at.size() > 1)
            item = item->child(at.last().toInt());
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, table.visualItemRect(item).center());
        QCOMPARE(table.currentItem(), item);
        for (int r : hidden)
            table.setItemVisible(r, false);
        QCOMPARE(table.currentItem(), after < 0 ? static_cast<QTreeWidgetItem *>(nullptr) : table.topLevelItem(after));
        const QModelIndexList highlighted = table.selectionModel()->selectedRows(0);
        QCOMPARE(highlighted.size(), after < 0 ? 0 : 1);
        if (after >= 0)
            QCOMPARE(highlighted.first(), table.model()->index(after, 0));
    }
};

QTEST_MAIN(TestTableTree)
#include "tst_tabletree.moc"
