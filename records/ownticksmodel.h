#pragma once
// A view's own check boxes over a tree model other windows show too: the rows, texts and roles
// are the shared model's, the ticks are this view's alone. A tick here is not one in another
// window, and another window's tick or untick does not reach this view.
#include <QIdentityProxyModel>
#include <QList>
#include <QPersistentModelIndex>

class OwnTicksModel : public QIdentityProxyModel
{
    Q_OBJECT
public:
    OwnTicksModel(QAbstractItemModel *shared, QObject *parent);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
    bool hasBox(const QModelIndex &index) const;

    // Rows of the shared model ticked here; a row the shared model takes out goes with it.
    QList<QPersistentModelIndex> m_ticked;
};
