/*
 * Filters a source tree by name. filterAcceptsRow keeps a row whose name matches the stored
 * expression, a channel (type 4 or 5) whose parent row matches, or any row with a kept row below
 * it, and hides every row while hide-all is set. CMyModeProxyModel then narrows that result by
 * node type, using its mode bits. While a check-state change runs, setData publishes which proxy
 * made it and the source index it hit, through two file-wide statics that are put back afterwards.
 */
#include "cmyfilterproxymodel.h"

CMyFilterProxyModel::CMyFilterProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
}

void CMyFilterProxyModel::setHideAll(bool hide)
{
    // Nothing is refiltered here; the flag counts from the next refilter, such as the one
    // setFilterRegExp starts.
    m_hideAll = hide;
}

void CMyFilterProxyModel::setFilterRegExp(const QRegExp &rx)
{
    // Stored before the base call, because that call refilters at once and filterAcceptsRow reads
    // m_rx.
    m_rx = rx;
    QSortFilterProxyModel::setFilterRegExp(rx);
}

namespace {
const CMyFilterProxyModel *g_tickSetter = nullptr;
QPersistentModelIndex g_ticked;
}

bool CMyFilterProxyModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole)
        return QSortFilterProxyModel::setData(index, value, role);
    // The outer values are saved so that a check change made inside this one gets them back when
    // it returns.
    const CMyFilterProxyModel *setterBefore = g_tickSetter;
    const QPersistentModelIndex tickedBefore = g_ticked;
    g_tickSetter = this;
    // A persistent index keeps pointing at the box's row if rows move during the change.
    g_ticked = mapToSource(index);
    const bool done = QSortFilterProxyModel::setData(index, value, role);
    g_tickSetter = setterBefore;
    g_ticked = tickedBefore;
    return done;
}

const CMyFilterProxyModel *CMyFilterProxyModel::tickSetter()
{
    return g_tickSetter;
}

QModelIndex CMyFilterProxyModel::tickedSource()
{
    return g_ticked;
}

bool CMyFilterProxyModel::shows(const QModelIndex &sourceIndex) const
{
    // mapFromSource gives an invalid index when the row, or any row above it, is filtered out.
    return sourceIndex.isValid() && sourceIndex.model() == sourceModel() && mapFromSource(sourceIndex).isValid();
}

int CMyFilterProxyModel::nodeType(const QModelIndex &index)
{
    // Reads column 0 whatever column is passed; toInt turns a missing role into 0.
    return index.sibling(index.row(), 0).data(NodeTypeRole).toInt();
}

bool CMyFilterProxyModel::nameMatches(int sourceRow, const QModelIndex &sourceParent) const
{
    // An empty expression lets every row through, and an invalid one lets none through.
    if (m_rx.isEmpty())
        return true;
    if (!m_rx.isValid())
        return false;
    const QModelIndex idx = sourceModel()->index(sourceRow, filterKeyColumn(), sourceParent);
    return m_rx.indexIn(idx.data(filterRole()).toString()) != -1;
}

bool CMyFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (m_hideAll)
        return false;
    if (nameMatches(sourceRow, sourceParent))
        return true;
    const QAbstractItemModel *src = sourceModel();
    const QModelIndex idx = src->index(sourceRow, 0, sourceParent);
    const int type = nodeType(idx);
    // A channel is kept by its device's match, also when the device is a top-level row.
    if ((type == 4 || type == 5) && sourceParent.isValid()
        && nameMatches(sourceParent.row(), sourceParent.parent()))
        return true;
    // Recursion keeps the ancestors of a kept row. For example, if only a channel matches, its
    // device passes through this loop and the department above it passes through the device.
    const int n = src->rowCount(idx);
    for (int i = 0; i < n; ++i) {
        if (filterAcceptsRow(i, idx))
            return true;
    }
    return false;
}

CMyModeProxyModel::CMyModeProxyModel(int mode, QObject *parent)
    : CMyFilterProxyModel(parent)
    , m_mode(mode)
{
}

bool CMyModeProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (!CMyFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent))
        return false;
    const int type = nodeType(sourceModel()->index(sourceRow, 0, sourceParent));
    // Filtering by type comes after the name rule: with mode 1, a matching alarm input (type 6) is
    // still dropped.
    if (type == 4 || type == 5)
        return m_mode & KeepChannels;
    if (type == 6)
        return m_mode & KeepAlarmInputs;
    return true;
}
