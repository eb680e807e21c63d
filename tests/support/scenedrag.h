#pragma once
// Drag and drop on a graphics scene as a person does it, through the scene's own events.
#include <QEvent>
#include <QPointF>

class QGraphicsScene;
class QMimeData;

namespace clienttest {
// Sends one drag event of the type; true when the scene accepted it. The drop action the scene
// chose goes to *action when given.
bool sceneDrag(QGraphicsScene *scene, QEvent::Type type, const QMimeData *mime, QPointF at,
               Qt::DropAction *action = nullptr);
// Enter, move and drop at one point; true when the drop was accepted.
bool sceneDrop(QGraphicsScene *scene, const QMimeData *mime, QPointF at);
} // namespace clienttest
