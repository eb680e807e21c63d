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
    setItem(row, column, new QStandardItem(text));
    return true;
}

bool TableModel::removeRow(int row)
{
    QStandardItemModel::removeRow(row);
    return true;
}

bool TableModel::clearRows()
{
    if (rowCount() == 0)
        return false;
    return removeRows(0, rowCount());
}

bool TableModel::releaseItem(int row, int column)
{
    setItem(row, column, nullptr);
    return true;
}
