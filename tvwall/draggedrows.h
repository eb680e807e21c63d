#pragma once
// Rows dragged from the organisation trees in Qt's item-model format: per dragged cell its
// row, column and roles; the id is role 258 and the node kind role 260.
#include <QList>
#include <QString>

class QMimeData;

struct DraggedRow
{
    QString id;
    int kind = -1;
};

extern const char *const kItemModelMime;

// The rows in drag order, one per dragged row (column 0); empty for other or broken data.
QList<DraggedRow> draggedRows(const QMimeData *mime);
