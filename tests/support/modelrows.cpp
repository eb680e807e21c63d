#include "modelrows.h"

namespace clienttest {

QModelIndex findRow(const QAbstractItemModel *model, const QString &id, const QModelIndex &parent)
{
    for (int r = 0; r < model->rowCount(parent); ++r) {
        const QModelIndex i = model->index(r, 0, parent);
        if (i.data(Qt::UserRole + 2).toString() == id)
            return i;
        const QModelIndex inner = findRow(model, id, i);
        if (inner.isValid())
            return inner;
    }
    return QModelIndex();
}

} // namespace clienttest
