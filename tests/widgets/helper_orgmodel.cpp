/*
 * Builds a small organisation tree as a QStandardItemModel for tests, and gives two ways to read a
 * model back. add makes one row with display text plus the Type and Id roles, then appends it
 * under the given parent item. build calls add from the invisible root downward to form three
 * top-level rows, each with its subtree. visibleNames walks any model depth first over column 0.
 * find returns the first exact, recursive match on display text, or an invalid index when nothing
 * matches.
 */
#include "helper_orgmodel.h"

namespace OrgFixture {

QStandardItem *add(QStandardItem *parent, const QString &name, int type, const QString &id)
{
    auto *item = new QStandardItem(name);
    item->setData(type, Type);
    item->setData(id, Id);
    if (type == 0)
        item->setData(QStringLiteral("C-") + id, Coding);
    parent->appendRow(item);
    return item;
}

QStandardItemModel *build(QObject *parent)
{
    auto *m = new QStandardItemModel(parent);
    QStandardItem *root = m->invisibleRootItem();
    QStandardItem *hq = add(root, "HQ", 0, "d1");
    QStandardItem *gate = add(hq, "Gate 10.1.2.3", 1, "1001");
    add(gate, "Ch1", 4, "1001_0");
    add(gate, "Ch2", 5, "1001_1");
    add(gate, "Alarm In 1", 6, "1001A0");
    QStandardItem *hall = add(hq, "Hall", 0, "d2");
    QStandardItem *cam = add(hall, "Cam 1001", 1, "1002");
    add(cam, "Lobby", 4, "1002_0");
    QStandardItem *branch = add(root, "Branch", 0, "d3");
    QStandardItem *roof = add(branch, "ROOF cam", 3, "1003");
    add(roof, "North", 4, "1003_0");
    QStandardItem *top = add(root, "TopDevice", 1, "1004");
    add(top, "TopCh", 4, "1004_0");
    return m;
}

QStringList visibleNames(const QAbstractItemModel *model, const QModelIndex &parent)
{
    QStringList names;
    const int n = model->rowCount(parent);
    for (int i = 0; i < n; ++i) {
        const QModelIndex idx = model->index(i, 0, parent);
        names << idx.data().toString();
        names << visibleNames(model, idx);
    }
    return names;
}

QModelIndex find(const QAbstractItemModel *model, const QString &name)
{
    const QModelIndexList hits = model->match(model->index(0, 0), Qt::DisplayRole, name, 1,
                                              Qt::MatchExactly | Qt::MatchRecursive);
    return hits.isEmpty() ? QModelIndex() : hits.first();
}

} // namespace OrgFixture
