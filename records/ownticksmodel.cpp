#include "ownticksmodel.h"

OwnTicksModel::OwnTicksModel(QAbstractItemModel *shared, QObject *parent)
    : QIdentityProxyModel(parent)
{
    setSourceModel(shared);
}

bool OwnTicksModel::hasBox(const QModelIndex &index) const
{
    return index.isValid() && QIdentityProxyModel::data(index, Qt::CheckStateRole).isValid();
}

QVariant OwnTicksModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::CheckStateRole || !hasBox(index))
        return QIdentityProxyModel::data(index, role);
    return m_ticked.contains(QPersistentModelIndex(mapToSource(index))) ? Qt::Checked : Qt::Unchecked;
}

bool OwnTicksModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole)
        return QIdentityProxyModel::setData(index, value, role);
    if (!hasBox(index))
        return false;
    for (int i = m_ticked.size() - 1; i >= 0; --i)
        if (!m_ticked.at(i).isValid())
            m_ticked.removeAt(i);
    const QPersistentModelIndex row(mapToSource(index));
    const bool tick = value.toInt() == Qt::Checked;
    if (tick == m_ticked.contains(row))
        return true;
    if (tick)
        m_ticked.append(row);
    else
        m_ticked.removeAll(row);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}
