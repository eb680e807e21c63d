/*
 * Draws title text into an image for a device's title bitmap: opaque white, with black text whose
 * smoothing is off in both the font and the painter.
 */
#include "titlebitmap.h"

#include <QPainter>

namespace TitleBitmap {

QFont unsmoothed(QFont font)
{
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

QImage draw(const QString &text, const QFont &font, const QSize &size, int flags, int dpiX, int dpiY)
{
    if (size.isEmpty())
        return QImage();
    QImage image(size, QImage::Format_ARGB32);
    // Dots per inch become dots per metre (0.0254 m per inch): 96 dpi gives qRound(3779.5…) =
    // 3780.
    if (dpiX > 0)
        image.setDotsPerMeterX(qRound(dpiX / 0.0254));
    if (dpiY > 0)
        image.setDotsPerMeterY(qRound(dpiY / 0.0254));
    image.fill(QColor(255, 255, 255));
    if (text.isEmpty())
        return image;
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.setFont(unsmoothed(font));
    p.setPen(QColor(0, 0, 0));
    p.drawText(image.rect(), flags, text);
    return image;
}

} // namespace TitleBitmap
