/*
 * Draws a synthetic room as a downward-facing equidistant fisheye camera would see it, and builds
 * the binary lens and rectangle records that go with that picture. fisheyeLens reads each
 * directory's channel parameters from a JSON file and clamps each value. fisheyePicture renders
 * the bare room once per lens geometry, caches it, and paints a moving figure and a caption onto a
 * copy. The figure's place comes from walkerAzimuth(tick) through project, and fisheyeRectRecord
 * uses the same two, so for the same tick and lens its box surrounds the drawn figure. Both caches
 * share one mutex.
 */
#include "fisheye.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QPainter>
#include <QtMath>

namespace corsett {
namespace {

// Picture side in pixels; lens centre and radius are clamped to it, and rectangle coordinates are
// scaled against it.
constexpr int kSide = 480;

// Guards both function-local caches, the parsed channels per directory and the rendered rooms per
// geometry.
QMutex g_mutex;

// Where a direction below the ceiling camera (azimuth, elevation, radians) lands in the picture.
QPointF project(const FisheyeLens &lens, double azimuth, double elevation)
{
    const double theta = M_PI / 2 + elevation; // from the optical axis, which points down
    // Equidistant mapping, where the distance from the centre grows linearly with the angle from
    // the axis: with fov 180 and radius 236, elevation 0 gives theta = pi/2 and r = 236 (the rim),
    // and elevation -90 degrees gives the centre.
    const double r = lens.radius * theta / qDegreesToRadians(double(lens.fov) / 2);
    // Azimuth runs against the image angle and is offset by the lens rotation; room() applies
    // exactly the inverse of this mapping per pixel.
    const double psi = -azimuth + qDegreesToRadians(double(lens.rotation));
    return QPointF(lens.centerX + r * std::cos(psi), lens.centerY + r * std::sin(psi));
}

QRgb roomColour(double azimuth, double elevation)
{
    // Adding 720 before fmod maps any azimuth from -720 degrees upward into [0, 360).
    const double a = std::fmod(qRadiansToDegrees(azimuth) + 720.0, 360.0);
    const double e = qRadiansToDegrees(elevation);
    if (e < -58) { // floor tiles
        const double d = 90 + e;
        // Checkerboard of 8-degree rings around the nadir and 22.5-degree sectors: e = -80 and a =
        // 30 give ring 1 and sector 1, an even sum and so the darker tile.
        const int ring = int(d / 8), sector = int(a / 22.5);
        return (ring + sector) % 2 ? qRgb(150, 150, 140) : qRgb(90, 90, 100);
    }
    // Thin bands within 1.3 degrees of every 30-degree azimuth, and around elevations -58 and -15.
    if (std::abs(a - 30 * std::round(a / 30)) < 1.3 || std::abs(e + 58) < 1.0 || std::abs(e + 15) < 0.8)
        return qRgb(240, 240, 235); // pillars, skirting and window line
    static const QRgb walls[6] = {qRgb(170, 60, 50), qRgb(60, 130, 70), qRgb(50, 80, 170),
                                  qRgb(180, 150, 40), qRgb(120, 60, 150), qRgb(40, 140, 150)};
    if (e > -15) // windows: sky
        return qRgb(120 + int(e * 2), 170 + int(e * 2), 220);
    // One wall colour per 60-degree azimuth sector.
    return walls[int(a / 60) % 6];
}

QImage room(const FisheyeLens &lens)
{
    // Pixels outside the lens circle keep this black fill.
    QImage img(kSide, kSide, QImage::Format_RGB32);
    img.fill(Qt::black);
    const double half = qDegreesToRadians(double(lens.fov) / 2), rot = qDegreesToRadians(double(lens.rotation));
    for (int y = 0; y < kSide; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < kSide; ++x) {
            // Measured from pixel centres, hence the half-pixel offset.
            const double dx = x + 0.5 - lens.centerX, dy = y + 0.5 - lens.centerY;
            const double r = std::hypot(dx, dy) / lens.radius;
            if (r > 1.0 || lens.radius <= 0)
                continue;
            // Inverse of project: the radius fraction times half the field of view is the angle
            // from the axis, and subtracting pi/2 turns that into elevation.
            const double theta = r * half;
            const double azimuth = -(std::atan2(dy, dx) - rot);
            line[x] = roomColour(azimuth, theta - M_PI / 2);
        }
    }
    return img;
}

double walkerAzimuth(int tick)
{
    // 3 degrees per tick, so the figure goes round once every 120 ticks.
    return qDegreesToRadians(double((tick * 3) % 360));
}

} // namespace

FisheyeLens fisheyeLens(const QString &demoDir, const QString &channelId)
{
    // A missing or unreadable file caches an empty object, so the file is not read again and every
    // channel of that directory then comes back invalid.
    static QHash<QString, QJsonObject> cache;
    QJsonObject channels;
    {
        QMutexLocker lock(&g_mutex);
        auto it = cache.find(demoDir);
        if (it == cache.end()) {
            QFile f(demoDir + QStringLiteral("/fisheye.json"));
            QJsonObject root;
            if (f.open(QIODevice::ReadOnly))
                root = QJsonDocument::fromJson(f.readAll()).object();
            it = cache.insert(demoDir, root.value(QLatin1String("channels")).toObject());
        }
        // The channels are copied out so the lookup below runs without the lock.
        channels = *it;
    }
    FisheyeLens lens;
    const QJsonValue v = channels.value(channelId);
    if (!v.isObject())
        return lens;
    const QJsonObject o = v.toObject();
    lens.valid = true;
    // Absent keys take the same defaults as FisheyeLens; lensType is clamped to a signed byte
    // because the lens record stores it in one byte.
    lens.lensType = qBound(-128, o.value(QLatin1String("lensType")).toInt(2), 127);
    lens.centerX = qBound(0, o.value(QLatin1String("centerX")).toInt(240), kSide);
    lens.centerY = qBound(0, o.value(QLatin1String("centerY")).toInt(240), kSide);
    lens.radius = qBound(1, o.value(QLatin1String("radius")).toInt(236), kSide);
    lens.fov = qBound(90, o.value(QLatin1String("fov")).toInt(180), 270);
    lens.rotation = qBound(-360, o.value(QLatin1String("rotation")).toInt(0), 360);
    return lens;
}

QImage fisheyePicture(const QString &title, const QDateTime &time, int tick, const FisheyeLens &lens)
{
    // Keyed by geometry only, so lenses differing just in lensType or valid share one room;
    // entries are never removed.
    static QHash<QString, QImage> rooms;
    const QString key = QStringLiteral("%1/%2/%3/%4/%5").arg(lens.centerX).arg(lens.centerY).arg(lens.radius)
                            .arg(lens.fov).arg(lens.rotation);
    QImage image;
    {
        QMutexLocker lock(&g_mutex);
        auto it = rooms.find(key);
        if (it == rooms.end())
            it = rooms.insert(key, room(lens));
        // Painting works on a copy, so the cached room stays unmarked.
        image = it->copy();
    }
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // a figure walking round the room
    const double az = walkerAzimuth(tick);
    // Head and feet stay above the floor tiles, which begin at -58 degrees.
    const QPointF head = project(lens, az, qDegreesToRadians(-35.0));
    const QPointF feet = project(lens, az, qDegreesToRadians(-56.0));
    p.setPen(QPen(QColor(250, 230, 40), 9, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(head, feet);
    p.setBrush(QColor(250, 230, 40));
    p.drawEllipse(head, 7, 7);
    // the on-screen text of the camera, in the middle of the picture
    p.setPen(Qt::white);
    QFont font = p.font();
    font.setPixelSize(14);
    p.setFont(font);
    // A 220 x 40 box centred on the lens centre.
    const QRect box(lens.centerX - 110, lens.centerY - 20, 220, 40);
    p.fillRect(box, QColor(0, 0, 0, 140));
    p.drawText(box, Qt::AlignCenter, title + QLatin1Char('\n') + time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    return image;
}

QByteArray fisheyeLensRecord(const FisheyeLens &lens)
{
    QByteArray r(24, '\0');
    r[1] = char(qint8(lens.lensType));
    const int params[5] = {lens.centerX, lens.centerY, lens.radius, lens.fov, lens.rotation};
    for (int i = 0; i < 5; ++i) {
        // Bytes 2 to 11 hold the five parameters as 16-bit little-endian values; a negative
        // rotation keeps its two's complement low bytes (-90 gives 0xA6, 0xFF). Bytes not set stay
        // zero.
        r[2 + 2 * i] = char(params[i] & 0xff);
        r[3 + 2 * i] = char((params[i] >> 8) & 0xff);
    }
    return r;
}

QByteArray fisheyeRectRecord(int tick, const FisheyeLens &lens)
{
    const double az = walkerAzimuth(tick);
    // Spans -30 to -60 degrees, wider than the drawn -35 to -56, then padded by 14 pixels and
    // clipped to the picture.
    const QPointF a = project(lens, az, qDegreesToRadians(-30.0));
    const QPointF b = project(lens, az, qDegreesToRadians(-60.0));
    QRectF box = QRectF(a, b).normalized().adjusted(-14, -14, 14, 14);
    box &= QRectF(0, 0, kSide, kSide);
    // Scales picture coordinates 0..480 to 0..8192, so x = 240 becomes 4096.
    const int values[4] = {int(box.left() * 8192 / kSide), int(box.top() * 8192 / kSide),
                           int(box.right() * 8192 / kSide), int(box.bottom() * 8192 / kSide)};
    QByteArray r(64, '\0');
    // Byte 1 is 1 and the four coordinates sit little-endian in bytes 4 to 11; all other bytes
    // stay zero.
    r[1] = 1;
    for (int k = 0; k < 4; ++k) {
        r[4 + 2 * k] = char(values[k] & 0xff);
        r[5 + 2 * k] = char((values[k] >> 8) & 0xff);
    }
    return r;
}

} // namespace corsett
