#pragma once
// Rows dragged out of item views: Qt's item-model drag format, one role map per cell.
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

class QMimeData;

namespace itemdrag {

// "application/x-qabstractitemmodeldatalist".
QString format();
// The role maps of the dragged cells in order; reading stops at the first damaged record.
QList<QMap<int, QVariant>> rows(const QMimeData *mime);
// The node kind (role 260) and id (role 258) of a row.
int kind(const QMap<int, QVariant> &row);
QString id(const QMap<int, QVariant> &row);

} // namespace itemdrag
