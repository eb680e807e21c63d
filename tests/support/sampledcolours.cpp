/*
 * Reads colours off screenshots. It counts distinct colours and takes the most frequent colour of
 * a rectangle as its background. It measures how far the other colours stand out from that
 * background, by grey level or by relative-luminance contrast ratio, and checks whether a button's
 * middle shows anything. Most helpers tally a rectangle's pixels into a colour hash with
 * colourCounts, then pick the background with mostFrequent.
 */
#include "sampledcolours.h"

#include <QHash>
#include <QSet>
#include <QWidget>

#include <cmath>

namespace clienttest {

int sampledColours(const QImage &image, int step)
{
    QSet<QRgb> colours;
    // Only rows and columns 0, step, 2 × step and so on are read. With step 1 every pixel is read.
    for (int y = 0; y < image.height(); y += step)
        for (int x = 0; x < image.width(); x += step)
            colours.insert(image.pixel(x, y));
    return colours.size();
}

} // namespace clienttest

namespace clienttest {

namespace {

QHash<QRgb, int> colourCounts(const QImage &image, const QRect &rect)
{
    QHash<QRgb, int> counts;
    // The rect is used as given and is not clipped to the image here. textColour and
    // pixelsOfColour clip first, and the other callers pass rects of their own choosing.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            ++counts[image.pixel(x, y)];
    return counts;
}

QRgb mostFrequent(const QHash<QRgb, int> &counts)
{
    QRgb background = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most)
            most = it.value(), background = it.key();
    return background;
}

} // namespace

QRgb backgroundColour(const QImage &image, const QRect &rect)
{
    return mostFrequent(colourCounts(image, rect));
}

int textContrast(const QImage &image, const QRect &rect)
{
    const QHash<QRgb, int> counts = colourCounts(image, rect);
    const QRgb background = mostFrequent(counts);
    int contrast = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        contrast = qMax(contrast, qAbs(qGray(it.key()) - qGray(background)));
    return contrast;
}

int textContrast(const QImage &image)
{
    return textContrast(image, image.rect());
}


double luminance(QRgb c)
{
    auto linear = [](int v) {
        const double s = v / 255.0;
        // Converts an sRGB channel to linear light as WCAG's relative luminance defines it. The
        // channels are then weighted 0.2126, 0.7152 and 0.0722 for red, green and blue.
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(c)) + 0.7152 * linear(qGreen(c)) + 0.0722 * linear(qBlue(c));
}

double contrastRatio(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    // Example: white (luminance 1) against black (luminance 0) gives 1.05 / 0.05 = 21, and two
    // equal colours give 1. The order of a and b does not matter.
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

QRgb textColour(const QImage &image, const QRect &rect)
{
    const QHash<QRgb, int> counts = colourCounts(image, rect & image.rect());
    const QRgb background = mostFrequent(counts);
    QRgb text = background;
    // Starting at 1 means a colour replaces the background only when it contrasts with it. A rect
    // of one colour returns the background itself.
    double best = 1.0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double ratio = contrastRatio(it.key(), background);
        if (ratio > best)
            best = ratio, text = it.key();
    }
    return text;
}

double textContrastRatio(const QImage &image, const QRect &rect)
{
    return contrastRatio(textColour(image, rect), backgroundColour(image, rect & image.rect()));
}

int pixelsOfColour(const QImage &image, const QRect &rect, QRgb colour)
{
    const QRect r = rect & image.rect();
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += image.pixel(x, y) == colour ? 1 : 0;
    return n;
}

int iconPixels(QWidget *button)
{
    const QImage image = button->grab().toImage();
    const QRgb background = backgroundColour(image, image.rect());
    // An 8 × 8 square centred on the button's picture, where a centred icon would be drawn.
    const QRect middle(image.width() / 2 - 4, image.height() / 2 - 4, 8, 8);
    int drawn = 0;
    for (int y = middle.top(); y <= middle.bottom(); ++y)
        for (int x = middle.left(); x <= middle.right(); ++x)
            drawn += qAbs(qGray(image.pixel(x, y)) - qGray(background)) > 40;
    return drawn;
}

} // namespace clienttest
