#pragma once
// Item model of the result tables (record search, downloads, alarm search results), with
// shortcuts for filling and emptying rows. GUI thread only.
#include <QStandardItemModel>

class TableModel : public QStandardItemModel
{
    Q_OBJECT
public:
    explicit TableModel(QObject *parent = nullptr);
    TableModel(int rows, int columns, QObject *parent = nullptr);

    // Puts a new item with the text at the cell, growing the model as needed.
    bool setItemText(int row, int column, const QString &text);
    bool removeRow(int row);
    // Removes every row at once; false when there was none.
    bool clearRows();
    // Empties the cell.
    bool releaseItem(int row, int column);
};
