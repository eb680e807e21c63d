#pragma once
// Rows of the program's item models as tests look them up.
#include <QAbstractItemModel>
#include <QString>

class QAbstractItemView;

namespace clienttest {
// The first row of the model, searched through the whole tree, whose id role (Qt::UserRole + 2,
// the node id of the device trees) is `id`; invalid when there is none.
QModelIndex findRow(const QAbstractItemModel *model, const QString &id,
                    const QModelIndex &parent = QModelIndex());
// A click on the check box of the view's row, where the operator's mouse gives it.
void clickCheckBox(QAbstractItemView *view, const QModelIndex &index);
} // namespace clienttest
