#include "sampledcolours.h"

#include <QSet>

namespace clienttest {

int sampledColours(const QImage &image, int step)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += step)
        for (int x = 0; x < image.width(); x += step)
            colours.insert(image.pixel(x, y));
    return colours.size();
}

} // namespace clienttest
