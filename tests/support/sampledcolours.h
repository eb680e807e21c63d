#pragma once
// How many colours a picture shows: a blank or unpainted screenshot shows one or two.
#include <QImage>

namespace clienttest {
// Distinct colours among the pixels sampled every `step` pixels across and down.
int sampledColours(const QImage &image, int step);
} // namespace clienttest

namespace clienttest {
// The most frequent colour among the pixels of `rect`, taken as their background.
QRgb backgroundColour(const QImage &image, const QRect &rect);

// How far the text of a plain widget stands out: the largest difference in grey level (0 to
// 255) between its most frequent colour, taken as its background, and any of its pixels (those
// of `rect`, or of the whole image).
int textContrast(const QImage &image, const QRect &rect);
int textContrast(const QImage &image);

// A colour's relative luminance, from 0 (black) to 1 (white).
double luminance(QRgb c);
// The contrast ratio of two colours by their relative luminance, from 1 (equal) to 21.
double contrastRatio(QRgb a, QRgb b);
// The contrast ratio between the most frequent colour of `rect`, its background, and the pixel
// that stands out most from it: the full colour of a text drawn there.
double textContrastRatio(const QImage &image, const QRect &rect);
// That pixel's colour: the colour a text is drawn in.
QRgb textColour(const QImage &image, const QRect &rect);
// How many pixels of `rect` are exactly `colour` (the inside of a text's strokes).
int pixelsOfColour(const QImage &image, const QRect &rect, QRgb colour);
} // namespace clienttest

class QWidget;
namespace clienttest {
// How many pixels of the middle 8 x 8 of a button's picture differ clearly from its most
// frequent colour: a button whose icon is drawn counts some, an empty one none.
int iconPixels(QWidget *button);
} // namespace clienttest
