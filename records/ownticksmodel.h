#pragma once
// A view's own check boxes over a tree model other windows show too: the rows, texts and roles
// are the shared model's, the ticks are this view's alone. A tick here is not one in another
// window, and another window's tick or untick does not reach this view.
#include <QIdentityProxyModel>
#include <QList>
#include <QPair>
#include <QPersistentModelIndex>
#include <QString>

class OwnTicksModel : public QIdentityProxyModel
{
    Q_OBJECT
public:
    OwnTicksModel(QAbstractItemModel *shared, QObject *parent);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
    using Node = QPair<int, QString>;
    bool hasBox(const QModelIndex &index) const;
    // The node a row stands for (its kind and id); none for a row without an id.
    static Node nodeOf(const QModelIndex &sourceIndex);
    bool isTicked(const QModelIndex &sourceIndex) const;

    // Nodes ticked here: a row the shared tree takes out and puts back (a refresh of the
    // organisation) keeps its tick, as the shared tree's own boxes do.
    QList<Node> m_tickedNodes;
    // Rows without an id ticked here; such a row the shared model takes out goes with it.
    QList<QPersistentModelIndex> m_tickedRows;
};
