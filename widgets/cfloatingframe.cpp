/*
 * A frame that, while floating, grows to its full width or height when the pointer enters and
 * shrinks to one pixel when it leaves; the edge kind picks which dimension changes.
 */
#include "cfloatingframe.h"

#include <QKeyEvent>

CFloatingFrame::CFloatingFrame(QWidget *parent, int edgeKind, QSize fullSize)
    : QFrame(parent), m_edgeKind(edgeKind), m_fullSize(fullSize)
{
}

void CFloatingFrame::setFloating(bool floating)
{
    m_floating = floating;
    // Turning floating off only clears the flag; the window flags already set stay.
    if (floating)
        setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowMaximizeButtonHint);
}

void CFloatingFrame::enterEvent(QEvent *event)
{
    if (m_floating) {
        if (m_edgeKind == 1 || m_edgeKind == 2)
            setFixedWidth(m_fullSize.width());
        else if (m_edgeKind == 3 || m_edgeKind == 4)
            setFixedHeight(m_fullSize.height());
    }
    QFrame::enterEvent(event);
}

void CFloatingFrame::leaveEvent(QEvent *event)
{
    if (m_floating) {
        if (m_edgeKind == 1 || m_edgeKind == 2)
            setFixedWidth(1);
        else if (m_edgeKind == 3 || m_edgeKind == 4)
            setFixedHeight(1);
    }
    QFrame::leaveEvent(event);
}

void CFloatingFrame::keyPressEvent(QKeyEvent *event)
{
    // The base handler is not called, so keys do not go on to the parent.
    emit sig_KeyPressEvent(event->key());
}
