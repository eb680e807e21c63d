#pragma once
// Contrast as the eye reads it, from grabbed pixels: the ratio of relative luminances
// ((L1 + 0.05) / (L2 + 0.05), 1 to 21), where body text wants at least 4.5.
#include <QColor>
#include <QImage>
#include <QRect>

double luminanceRatio(const QColor &a, const QColor &b);

struct TextColours
{
    QRgb background = 0;
    QRgb text = 0;
    double ratio = 1.0;
};

// In `rect`: the background is the most frequent colour; the text is the most frequent of the
// colours that stand out from it (ratio 1.5 or more: the edges of smoothed glyphs are left out).
TextColours textColours(const QImage &image, const QRect &rect);

// The columns from the first to the last that hold a pixel darker than grey 96, -1 for none.
QPair<int, int> darkColumns(const QImage &image, const QRect &rect);
