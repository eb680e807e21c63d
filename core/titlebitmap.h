#pragma once
// The one drawing of a title for a device's title bitmap (the channel-name sync and the OSD
// page): black text on opaque white, without smoothing, so that every pixel of a letter is
// exactly black and none is a grey that the bitmap would drop.
#include <QFont>
#include <QImage>
#include <QSize>
#include <QString>

namespace TitleBitmap {

// The font as the bitmap draws it: unsmoothed.
QFont unsmoothed(QFont font);

// A picture of the size, white, with the text drawn black in the font (unsmoothed) within the
// whole picture by the alignment flags. dpiX and dpiY (above 0) are the resolution that the
// font's point size is measured at, else the picture's own.
QImage draw(const QString &text, const QFont &font, const QSize &size, int flags, int dpiX = 0, int dpiY = 0);

} // namespace TitleBitmap
