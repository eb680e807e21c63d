/*
 * Sends drag and drop events straight to a graphics scene, and a press and a move to a widget,
 * without a real drag session, so tests can see what the scene accepts. sceneDrop runs enter, move
 * and drop at one point, each through sceneDrag.
 */
#include "scenedrag.h"

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QGraphicsSceneDragDropEvent>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

namespace clienttest {

bool sceneDrag(QGraphicsScene *scene, QEvent::Type type, const QMimeData *mime, QPointF at, Qt::DropAction *action)
{
    QGraphicsSceneDragDropEvent e(type);
    e.setScenePos(at);
    e.setMimeData(mime);
    e.setPossibleActions(Qt::CopyAction | Qt::MoveAction);
    e.setProposedAction(Qt::CopyAction);
    e.setDropAction(Qt::CopyAction);
    e.setButtons(Qt::LeftButton);
    // Acceptance is cleared first, so a true result means some handler accepted this event.
    e.setAccepted(false);
    QCoreApplication::sendEvent(scene, &e);
    if (action)
        *action = e.dropAction();
    return e.isAccepted();
}

bool sceneDrop(QGraphicsScene *scene, const QMimeData *mime, QPointF at)
{
    bool accepted = false;
    for (QEvent::Type type : {QEvent::GraphicsSceneDragEnter, QEvent::GraphicsSceneDragMove, QEvent::GraphicsSceneDrop})
        accepted = sceneDrag(scene, type, mime, at);
    return accepted;
}

void pressAndDrag(QWidget *w, QPoint from, QPoint to)
{
    QTest::mousePress(w, Qt::LeftButton, {}, from);
    // The event's button is NoButton while its buttons hold LeftButton, as for a move with the
    // button held. sendEvent delivers it at once, before the function returns.
    QMouseEvent move(QEvent::MouseMove, to, w->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(w, &move);
}

} // namespace clienttest
