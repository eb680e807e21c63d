/*
 * Turns a drag's item-model payload into one id and node kind per dragged row, reading records in
 * the order Qt's item views write them: row, column, then the cell's role map.
 */
#include "draggedrows.h"

#include <QDataStream>
#include <QMap>
#include <QMimeData>
#include <QVariant>

const char *const kItemModelMime = "application/x-qabstractitemmodeldatalist";

QList<DraggedRow> draggedRows(const QMimeData *mime)
{
    QList<DraggedRow> rows;
    if (!mime || !mime->hasFormat(QLatin1String(kItemModelMime)))
        return rows;
    QByteArray bytes = mime->data(QLatin1String(kItemModelMime));
    QDataStream in(&bytes, QIODevice::ReadOnly);
    while (!in.atEnd()) {
        int row = 0, column = 0;
        QMap<int, QVariant> roles;
        in >> row >> column >> roles;
        // A short or damaged record ends the reading; rows read before it are kept.
        if (in.status() != QDataStream::Ok)
            break;
        if (column != 0)
            continue;
        DraggedRow r;
        r.id = roles.value(Qt::UserRole + 2).toString();
        r.kind = roles.value(Qt::UserRole + 4, -1).toInt();
        rows.append(r);
    }
    return rows;
}
