/*
 * Passes a shared tree model through unchanged except for check state, which this proxy answers
 * and keeps itself, so ticks here leave the shared model and its other views alone. A tick is
 * stored by the node's kind and id, read from column 0, when the node has an id, and otherwise by
 * a persistent index of its row. Only rows to which the shared model gives some check-state value
 * have a box here.
 */
#include "ownticksmodel.h"

#include "cnode.h"

OwnTicksModel::OwnTicksModel(QAbstractItemModel *shared, QObject *parent)
    : QIdentityProxyModel(parent)
{
    setSourceModel(shared);
}

bool OwnTicksModel::hasBox(const QModelIndex &index) const
{
    // A row has a box here only where the source gives a check-state value of any kind.
    return index.isValid() && QIdentityProxyModel::data(index, Qt::CheckStateRole).isValid();
}

OwnTicksModel::Node OwnTicksModel::nodeOf(const QModelIndex &sourceIndex)
{
    // Read from column 0, so every column of a row shares that row's tick.
    const QModelIndex head = sourceIndex.sibling(sourceIndex.row(), 0);
    return Node(head.data(NodeKindRole).toInt(), head.data(NodeIdRole).toString());
}

bool OwnTicksModel::isTicked(const QModelIndex &sourceIndex) const
{
    const Node node = nodeOf(sourceIndex);
    // Nodes with an id keep their tick by kind and id; rows without one are looked up by
    // persistent index.
    if (!node.second.isEmpty())
        return m_tickedNodes.contains(node);
    return m_tickedRows.contains(QPersistentModelIndex(sourceIndex));
}

QVariant OwnTicksModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::CheckStateRole || !hasBox(index))
        return QIdentityProxyModel::data(index, role);
    return isTicked(mapToSource(index)) ? Qt::Checked : Qt::Unchecked;
}

bool OwnTicksModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole)
        return QIdentityProxyModel::setData(index, value, role);
    if (!hasBox(index))
        return false;
    // Entries whose rows the source has removed are dropped before the list is searched or added
    // to.
    for (int i = m_tickedRows.size() - 1; i >= 0; --i)
        if (!m_tickedRows.at(i).isValid())
            m_tickedRows.removeAt(i);
    const QModelIndex source = mapToSource(index);
    const bool tick = value.toInt() == Qt::Checked;
    // Asking for the state a row already has succeeds without emitting any signal.
    if (tick == isTicked(source))
        return true;
    const Node node = nodeOf(source);
    if (!node.second.isEmpty()) {
        if (tick)
            m_tickedNodes.append(node);
        else
            m_tickedNodes.removeAll(node);
    } else if (tick) {
        m_tickedRows.append(QPersistentModelIndex(source));
    } else {
        m_tickedRows.removeAll(QPersistentModelIndex(source));
    }
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}
