#pragma once
// Drag and drop on a graphics scene, and a drag over a widget, as a person does them.
#include <QEvent>
#include <QPoint>
#include <QPointF>

class QGraphicsScene;
class QMimeData;
class QWidget;

namespace clienttest {
// Sends one drag event of the type; true when the scene accepted it. The drop action the scene
// chose goes to *action when given.
bool sceneDrag(QGraphicsScene *scene, QEvent::Type type, const QMimeData *mime, QPointF at,
               Qt::DropAction *action = nullptr);
// Enter, move and drop at one point; true when the drop was accepted.
bool sceneDrop(QGraphicsScene *scene, const QMimeData *mime, QPointF at);
// The left button pressed at from and the mouse moved to to with it held; the caller releases.
void pressAndDrag(QWidget *w, QPoint from, QPoint to);
} // namespace clienttest
