#pragma once
// Where a window of its own (a floating bar or pane) stands on the screen of the window it
// belongs to: screens other than the first, and panels at the top or left, start away from 0, 0.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <Qt>

class QWidget;

// The free area (the screen less its panels) of the screen the widget's window is on; the
// primary screen's when it is on none.
QRect freeAreaOf(const QWidget *widget);
// The top-left corner of a piece of this size centred along one edge of the area, inside it:
// the middle of its bottom, its top, its left or its right side.
QPoint placeAlongEdge(const QRect &area, const QSize &size, Qt::Edge edge);
// Shows a window of its own the operator asked for again: back from minimised, in front of the
// program's windows and active. show() and raise() alone leave a minimised window in the panel.
void bringForward(QWidget *window);
