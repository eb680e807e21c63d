/*
 * Draws a one-pixel rectangle outline over a picture widget, as a child that covers it whole, lets
 * mouse events through and paints no background. setCorners maps two corners into the picture and
 * shows the overlay on top. clear hides it, and an event filter on the picture keeps the overlay
 * the picture's size.
 */
#include "czoomrectoverlay.h"

#include <QEvent>
#include <QPainter>

CZoomRectOverlay::CZoomRectOverlay(QWidget *picture, QWidget *surface)
    : QWidget(picture)
    , m_surface(surface)
{
    setObjectName(QStringLiteral("ZoomRectOverlay"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setGeometry(picture->rect());
    picture->installEventFilter(this);
    hide();
}

void CZoomRectOverlay::setCorners(QPoint start, QPoint cur)
{
    QWidget *picture = parentWidget();
    // Without a surface, the corners are taken as picture coordinates already.
    m_start = m_surface ? picture->mapFrom(m_surface, start) : start;
    m_cur = m_surface ? picture->mapFrom(m_surface, cur) : cur;
    m_drawn = true;
    setGeometry(picture->rect());
    show();
    raise();
    update();
}

void CZoomRectOverlay::clear()
{
    m_drawn = false;
    hide();
}

QList<QLine> CZoomRectOverlay::edges() const
{
    if (!m_drawn)
        return {};
    const QPoint a = m_start, c = m_cur;
    // With start (10,20) and cur (50,5), the lines run (10,20)-(10,5)-(50,5)-(50,20)-(10,20), so
    // any drag direction gives the same box.
    return {QLine(a.x(), a.y(), a.x(), c.y()), QLine(a.x(), c.y(), c.x(), c.y()),
            QLine(c.x(), c.y(), c.x(), a.y()), QLine(c.x(), a.y(), a.x(), a.y())};
}

bool CZoomRectOverlay::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == parentWidget() && e->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, e);
}

void CZoomRectOverlay::paintEvent(QPaintEvent *)
{
    if (!m_drawn)
        return;
    QPainter p(this);
    p.setPen(QPen(penColor(), 1, Qt::SolidLine));
    p.drawLines(edges().toVector());
}
