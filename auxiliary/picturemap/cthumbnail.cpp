/*
 * Keeps a reduced copy of the map picture and the ratios between it and the full picture, so that
 * scene points map into the thumbnail with toThumbnail and clicks map back out. The view feeds it
 * through scaled and translate, which size and place the green rectangle, and through updateItems,
 * which turns marker positions into red dots; paintEvent draws all three. A left press or drag
 * emits translateto with the point in picture coordinates. The widget stays 15 by 15 until
 * showHide opens it to the thumbnail size plus one, and resizeEvent keeps it in the parent
 * viewport's bottom-right corner.
 */
#include "cthumbnail.h"

#include <QAbstractScrollArea>
#include <QGraphicsWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

CThumbnail::CThumbnail(QWidget *parent) : QWidget(parent)
{
    reset();
}

CThumbnail::CThumbnail(const QPixmap &picture, QWidget *parent) : QWidget(parent)
{
    reset();
    if (!picture.isNull())
        setPixmap(picture);
}

// Returns to the 200 by 150 shape with ratios of 1, so thumbnail and picture points are equal
// until a picture is set. The toggle is made only on the first call, and its clicked signal drives
// showHide.
void CThumbnail::reset()
{
    setFixedSize(15, 15);
    m_thumbWidth = 200;
    m_thumbHeight = 150;
    m_scale = m_ratioX = m_ratioY = 1;
    m_rect[0] = QPoint(0, 0);
    m_rect[1] = QPoint(200, 0);
    m_rect[2] = QPoint(200, 150);
    m_rect[3] = QPoint(0, 150);
    m_offset = QPoint(0, 0);
    m_points.clear();
    // The map it showed is gone: neither drawn nor scaled any more.
    m_thumbPicture = QPixmap();
    m_picture = QPixmap();
    if (!m_toggle) {
        m_toggle = new QToolButton(this);
        m_toggle->move(0, 0);
        m_toggle->setCheckable(true);
        m_toggle->setFixedSize(15, 15);
        m_toggle->setChecked(false);
        m_toggle->setStyleSheet(QStringLiteral(
            "QToolButton{border:0px;background-image:url(:/images/topleft.png)}"
            "QToolButton:checked{background-image:url(:/images/bottomright.png)}"));
        m_toggle->setWindowOpacity(0.8);
        connect(m_toggle, &QToolButton::clicked, this, &CThumbnail::showHide);
    }
    // Collapsed: the toggle shows it, so that its next click opens the overview again.
    m_toggle->setChecked(false);
}

void CThumbnail::setPixmap(const QPixmap &picture)
{
    if (picture.isNull()) {
        reset();
        return;
    }
    m_picture = picture;
    // The picture is stretched to exactly the thumbnail box, ignoring aspect, so each axis gets
    // its own ratio: a 1000 by 600 picture in 200 by 150 gives m_ratioX 0.2 and m_ratioY 0.25.
    m_thumbPicture = picture.scaled(m_thumbWidth, m_thumbHeight, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    m_ratioX = double(m_thumbWidth) / picture.width();
    m_ratioY = double(m_thumbHeight) / picture.height();
}

void CThumbnail::setAspect(double ratio)
{
    // Height follows width: a ratio of 0.75 on the width of 200 gives 150, and an unchanged height
    // returns early.
    const int height = int(m_thumbWidth * ratio);
    if (height == m_thumbHeight)
        return;
    m_thumbHeight = height;
    // The picture, its scale and an open overview follow the new shape: a click in it still
    // names the place it shows.
    if (!m_picture.isNull())
        setPixmap(m_picture);
    if (m_toggle && m_toggle->isChecked())
        showHide(true);
}

QPoint CThumbnail::toThumbnail(const QPoint &p) const
{
    return QPoint(int(p.x() * m_ratioX), int(p.y() * m_ratioY));
}

QPoint CThumbnail::fromThumbnail(const QPoint &p) const
{
    return QPoint(int(p.x() / m_ratioX), int(p.y() / m_ratioY));
}

void CThumbnail::setItems(const QMap<QString, QGraphicsWidget *> &items)
{
    m_points.clear();
    for (QGraphicsWidget *w : items) {
        if (w)
            m_points.append(toThumbnail(w->pos().toPoint()));
    }
}

void CThumbnail::updateItems(QMap<QString, QGraphicsWidget *> &items)
{
    setItems(items);
    update();
}

void CThumbnail::scaled(double zoom)
{
    // While no picture is shown the zoom is ignored and the rectangle keeps its size.
    if (m_thumbPicture.isNull())
        return;
    m_scale = zoom;
    int w = m_thumbWidth;
    int h = m_thumbHeight;
    // At zoom 1 or more the rectangle shrinks by the zoom (zoom 2 gives 100 by 75 on 200 by 150);
    // below 1 the whole picture is in view, so it covers the full thumbnail.
    if (zoom >= 1) {
        w = int(m_thumbWidth / zoom);
        h = int(m_thumbHeight / zoom);
    }
    m_rect[0] = QPoint(0, 0);
    m_rect[1] = QPoint(w, 0);
    m_rect[2] = QPoint(w, h);
    m_rect[3] = QPoint(0, h);
}

void CThumbnail::translate(int x, int y)
{
    // Zoomed out or without picture, the rectangle sits at the origin over the whole thumbnail.
    if (m_scale < 1 || m_thumbPicture.isNull()) {
        m_offset = QPoint(0, 0);
        return;
    }
    // Centres the rectangle on the scene point: with ratio 0.2 and a 100 wide rectangle, x 500
    // gives 500 * 0.2 - 50 = 50.
    m_offset = QPoint(int(x * m_ratioX - m_rect[2].x() / 2), int(y * m_ratioY - m_rect[2].y() / 2));
}

void CThumbnail::showHide(bool open)
{
    if (open) {
        setFixedSize(m_thumbWidth + 1, m_thumbHeight + 1);
    } else {
        // Either size change runs resizeEvent, which moves the widget back into the viewport
        // corner.
        setFixedSize(15, 15);
        hide();
        show();
    }
}

void CThumbnail::askCentre(const QPoint &pos)
{
    // The inverse of toThumbnail, like fromThumbnail but rounding instead of truncating.
    emit translateto(QPointF(pos.x() / m_ratioX, pos.y() / m_ratioY).toPoint());
}

void CThumbnail::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        askCentre(event->pos());
}

void CThumbnail::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton)
        askCentre(event->pos());
}

void CThumbnail::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The offset applies only to the rectangle; restore drops it and the green pen, so markers are
    // drawn at their own thumbnail points.
    painter.save();
    if (!m_thumbPicture.isNull())
        painter.drawPixmap(QRect(0, 0, m_thumbWidth, m_thumbHeight), m_thumbPicture);
    painter.translate(m_offset);
    painter.setPen(QColor(Qt::green));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolygon(m_rect, 4, Qt::OddEvenFill);
    painter.restore();
    QPen pen = painter.pen();
    pen.setWidth(3);
    pen.setColor(QColor(Qt::red));
    painter.setPen(pen);
    for (const QPoint &p : m_points)
        painter.drawEllipse(p, 3, 3);
}

void CThumbnail::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    auto *view = qobject_cast<QAbstractScrollArea *>(parentWidget());
    // A parent that is no scroll area, or has no viewport, leaves the widget where it is.
    if (view && view->viewport())
        move(view->viewport()->width() - width(), view->viewport()->height() - height());
}
