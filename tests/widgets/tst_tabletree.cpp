// The channel table of the tour editors: its rows and the widths its forms give its columns hold
// at the screen's DPI what they hold at 96 (this test runs again at 144 DPI).
#include "ctabletree.h"

#include <QHeaderView>
#include <QStyleOptionViewItem>
#include <QTreeWidgetItem>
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
};

QTEST_MAIN(TestTableTree)
#include "tst_tabletree.moc"
