/*
 * Measures text legibility in grabbed images. sRGB channels are linearised, weighted into a
 * relative luminance and compared as a ratio. textColours and darkColumns scan a rectangle clipped
 * to the image, to find the dominant colours or the horizontal extent of dark ink.
 */
#include "helper_contrast.h"

#include <QHash>
#include <cmath>

namespace {
double channel(int value)
{
    const double c = value / 255.0;
    // Linearises one 0 to 255 channel; values at or below the threshold use the straight segment.
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &c)
{
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}
} // namespace

double luminanceRatio(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    // The argument order does not matter: white against black gives (1 + 0.05) / (0 + 0.05) = 21.
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

TextColours textColours(const QImage &image, const QRect &rect)
{
    QHash<QRgb, int> counts;
    const QRect r = rect & image.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[image.pixel(x, y)];
    TextColours out;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most)
            most = it.value(), out.background = it.key();
    most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // Only colours with a ratio of 1.5 or more against the background compete, so the
        // background itself can never be picked as text.
        if (it.value() > most && luminanceRatio(QColor(it.key()), QColor(out.background)) >= 1.5)
            most = it.value(), out.text = it.key();
    }
    // When no colour qualifies, text stays 0 and the ratio stays 1.0.
    out.ratio = most ? luminanceRatio(QColor(out.text), QColor(out.background)) : 1.0;
    return out;
}

QPair<int, int> darkColumns(const QImage &image, const QRect &rect)
{
    int first = -1, last = -1;
    const QRect r = rect & image.rect();
    for (int x = r.left(); x <= r.right(); ++x) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            if (qGray(image.pixel(x, y)) < 96) {
                if (first < 0)
                    first = x;
                last = x;
                // One dark pixel is enough to mark the column, so the rest of it is skipped.
                break;
            }
        }
    }
    return {first, last};
}
