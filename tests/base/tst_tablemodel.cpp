// Result-table model: filling cells, removing rows, emptying the model.
#include <QtTest>

#include "tablemodel.h"

class TestTableModel : public QObject
{
    Q_OBJECT
private slots:
    // Writing past the end grows the model to row+1 rows by column+1 columns: cell (4,2) gives
    // 5×3.
    void setItemTextGrowsTheModel_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::newRow("first cell") << 0 << 0 << 1 << 1;
        QTest::newRow("beyond the end") << 4 << 2 << 5 << 3;
    }
    void setItemTextGrowsTheModel()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(int, rows);
        QFETCH(int, columns);
        TableModel model;
        QVERIFY(model.setItemText(row, column, QStringLiteral("x")));
        QCOMPARE(model.rowCount(), rows);
        QCOMPARE(model.columnCount(), columns);
        QCOMPARE(model.item(row, column)->text(), QStringLiteral("x"));
        // Writing to a cell that already exists replaces its text without growing the model.
        QVERIFY(model.setItemText(row, column, QStringLiteral("y")));
        QCOMPARE(model.item(row, column)->text(), QStringLiteral("y"));
        QCOMPARE(model.rowCount(), rows);
    }

    void sizedModelAndRemoveRow()
    {
        // Created with 3 rows and 2 columns before any cell is written.
        TableModel model(3, 2);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.columnCount(), 2);
        model.setItemText(1, 0, QStringLiteral("middle"));
        model.setItemText(2, 0, QStringLiteral("last"));
        // Removing row 1 moves the former row 2 up into its place.
        QVERIFY(model.removeRow(1));
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.item(1, 0)->text(), QStringLiteral("last"));
        // releaseItem empties the cell but keeps the row, so the row count stays at 2.
        QVERIFY(model.releaseItem(1, 0));
        QVERIFY(!model.item(1, 0));
        QCOMPARE(model.rowCount(), 2);
    }

    // A cell or row that is not there is reported, not taken as done.
    void missingCellsAreRefused()
    {
        TableModel model(2, 2);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        // Row 2 equals rowCount, so it is out of range like -1 and 5, and no rowsRemoved signal
        // may fire for any of them.
        for (int row : {-1, 2, 5})
            QVERIFY2(!model.removeRow(row), qPrintable(QString::number(row)));
        QCOMPARE(removed.size(), 0);
        QVERIFY(!model.setItemText(-1, 0, QStringLiteral("x")));
        QVERIFY(!model.setItemText(0, -1, QStringLiteral("x")));
        QVERIFY(!model.releaseItem(2, 0));
        QVERIFY(!model.releaseItem(0, -1));
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.columnCount(), 2);
    }

    void clearRows()
    {
        TableModel model;
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        // Clearing an empty model returns false and emits nothing.
        QVERIFY(!model.clearRows());
        QCOMPARE(removed.size(), 0);
        for (int i = 0; i < 4; ++i)
            model.setItemText(i, 0, QString::number(i));
        QVERIFY(model.clearRows());
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(removed.size(), 1); // all at once
    }
};

QTEST_MAIN(TestTableModel)
#include "tst_tablemodel.moc"
