/*
 * Finds rows of item models by their id role and clicks a row's check box at the spot where the
 * view's style draws it.
 */
#include "modelrows.h"

#include <QAbstractItemView>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>

namespace clienttest {

QModelIndex findRow(const QAbstractItemModel *model, const QString &id, const QModelIndex &parent)
{
    // The search is depth first: each row's children are searched before its next sibling, and
    // only column 0 is compared. The first match in tree order is returned, whether or not its
    // parent is expanded.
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

void clickCheckBox(QAbstractItemView *view, const QModelIndex &index)
{
    view->scrollTo(index);
    QStyleOptionViewItem opt;
    opt.initFrom(view);
    opt.rect = view->visualRect(index);
    // Without HasCheckIndicator the style gives no rect for the check indicator. The click goes to
    // that rect's centre in viewport coordinates, which is where visualRect places the row after
    // scrollTo.
    opt.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QPoint box = view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, view).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box);
}

} // namespace clienttest
