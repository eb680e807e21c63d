/*
 * Reads Qt's item-model drag payload as raw role maps, one per dragged cell, with accessors for
 * the node kind and id roles.
 */
#include "itemdragrows.h"

#include <QDataStream>
#include <QMimeData>

namespace itemdrag {

QString format()
{
    return QStringLiteral("application/x-qabstractitemmodeldatalist");
}

QList<QMap<int, QVariant>> rows(const QMimeData *mime)
{
    QList<QMap<int, QVariant>> out;
    if (!mime || !mime->hasFormat(format()))
        return out;
    QByteArray data = mime->data(format());
    QDataStream stream(&data, QIODevice::ReadOnly);
    while (!stream.atEnd()) {
        int row = 0, column = 0;
        QMap<int, QVariant> roles;
        stream >> row >> column >> roles;
        if (stream.status() != QDataStream::Ok)
            break;
        // Cells of every column are kept, so a row dragged with several columns gives several
        // maps.
        out.append(roles);
    }
    return out;
}

int kind(const QMap<int, QVariant> &row)
{
    // A map without the kind role gives 0 here.
    return row.value(Qt::UserRole + 4).toInt();
}

QString id(const QMap<int, QVariant> &row)
{
    return row.value(Qt::UserRole + 2).toString();
}

} // namespace itemdrag
