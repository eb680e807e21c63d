/*
 * Draws the local-zoom selection rectangle over a picture widget. setCorners maps the two drag
 * corners from the surface's coordinates into the picture's, then shows, raises and repaints the
 * overlay; clear hides it. The event filter on the picture keeps the overlay the picture's size.
 */
#include "clivezoomoverlay.h"

#include <QEvent>
#include <QPainter>

CLiveZoomOverlay::CLiveZoomOverlay(QWidget *picture, QWidget *surface)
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

void CLiveZoomOverlay::setCorners(QPoint start, QPoint cur)
{
    QWidget *picture = parentWidget();
    // With no surface, the corners are taken as already in the picture's coordinates.
    m_start = m_surface ? picture->mapFrom(m_surface, start) : start;
    m_cur = m_surface ? picture->mapFrom(m_surface, cur) : cur;
    m_drawn = true;
    setGeometry(picture->rect());
    show();
    raise();
    update();
}

void CLiveZoomOverlay::clear()
{
    m_drawn = false;
    hide();
}

QList<QLine> CLiveZoomOverlay::edges() const
{
    if (!m_drawn)
        return {};
    // From a=(10,20) and c=(50,60) the edges run a, (10,60), c, (50,20), a: a closed box whichever
    // way the drag went.
    const QPoint a = m_start, c = m_cur;
    return {QLine(a.x(), a.y(), a.x(), c.y()), QLine(a.x(), c.y(), c.x(), c.y()),
            QLine(c.x(), c.y(), c.x(), a.y()), QLine(c.x(), a.y(), a.x(), a.y())};
}

bool CLiveZoomOverlay::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == parentWidget() && e->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, e);
}

void CLiveZoomOverlay::paintEvent(QPaintEvent *)
{
    if (!m_drawn)
        return;
    QPainter p(this);
    p.setPen(QPen(penColor(), 1, Qt::SolidLine));
    p.drawLines(edges().toVector());
}
