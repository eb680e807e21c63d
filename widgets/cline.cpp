/*
 * Fills one band of the widget with a diagonal gradient of textColor(), which fades to zero alpha
 * at its far end.
 */
#include "cline.h"

#include "skincolors.h"

#include <QLinearGradient>
#include <QPainter>

CLine::CLine(QWidget *parent)
    : QWidget(parent)
{
}

void CLine::paintEvent(QPaintEvent *)
{
    const QRect r = rect();
    const int y = r.height() / 2;
    QColor faded = textColor();
    faded.setAlpha(0);
    QLinearGradient gradient(r.topLeft(), r.bottomRight());
    gradient.setColorAt(0, textColor());
    gradient.setColorAt(0.4, textColor());
    gradient.setColorAt(1, faded);
    QPainter p(this);
    p.setPen(Qt::NoPen);
    // The band starts at half the height: with a height of 10, y is 5.
    p.fillRect(QRect(r.left(), y, r.right(), y), gradient);
}
