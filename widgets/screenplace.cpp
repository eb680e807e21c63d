/*
 * Finds the free screen area for a window, places a piece centred along one of its edges, and
 * brings a window back to the front.
 */
#include "screenplace.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

QRect freeAreaOf(const QWidget *widget)
{
    // No widget, or a window on no screen, falls back to the primary screen; with no screen at all
    // the result is an empty rect.
    const QScreen *screen = widget ? widget->window()->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QPoint placeAlongEdge(const QRect &area, const QSize &size, Qt::Edge edge)
{
    // Example: area left 0, width 1920, piece 400 wide gives 0 + (1920 - 400) / 2 = 760.
    const int middleX = area.left() + (area.width() - size.width()) / 2;
    const int middleY = area.top() + (area.height() - size.height()) / 2;
    switch (edge) {
    case Qt::TopEdge:
        return QPoint(middleX, area.top());
    case Qt::LeftEdge:
        return QPoint(area.left(), middleY);
    case Qt::RightEdge:
        return QPoint(area.left() + area.width() - size.width(), middleY);
    case Qt::BottomEdge:
        break;
    }
    // BottomEdge, and any other edge value, ends here at the bottom middle.
    return QPoint(middleX, area.top() + area.height() - size.height());
}

void bringForward(QWidget *window)
{
    if (!window)
        return;
    // Clears only the minimised flag, so a maximised window stays maximised.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}
