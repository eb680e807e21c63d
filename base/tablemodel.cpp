/*
 * A QStandardItemModel with checked shortcuts: cells are set to a fresh item or emptied, and rows
 * are removed all at once.
 */
#include "tablemodel.h"

TableModel::TableModel(QObject *parent)
    : QStandardItemModel(parent)
{
}

TableModel::TableModel(int rows, int columns, QObject *parent)
    : QStandardItemModel(rows, columns, parent)
{
}

bool TableModel::setItemText(int row, int column, const QString &text)
{
    if (row < 0 || column < 0)
        return false;
    // The model takes the item and grows to hold the cell.
    setItem(row, column, new QStandardItem(text));
    return true;
}

bool TableModel::removeRow(int row)
{
    return QStandardItemModel::removeRow(row);
}

bool TableModel::clearRows()
{
    if (rowCount() == 0)
        return false;
    return removeRows(0, rowCount());
}

bool TableModel::releaseItem(int row, int column)
{
    if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return false;
    // The range check keeps this from growing the model.
    setItem(row, column, nullptr);
    return true;
}
