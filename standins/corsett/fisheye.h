#pragma once
// Fisheye channels of the demo data ("fisheye.json"): their circular pictures and the lens and
// rectangle information frames that go with them.
#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>

namespace corsett {

struct FisheyeLens
{
    bool valid = false;
    int lensType = 2;
    int centerX = 240, centerY = 240, radius = 236, fov = 180, rotation = 0;
};

// The lens of a channel, invalid when the channel is no fisheye channel.
FisheyeLens fisheyeLens(const QString &demoDir, const QString &channelId);
// A ceiling fisheye picture of a room (480 x 480) with a figure walking round the room.
QImage fisheyePicture(const QString &title, const QDateTime &time, int tick, const FisheyeLens &lens);
// The 24-byte lens record (information frame type 4).
QByteArray fisheyeLensRecord(const FisheyeLens &lens);
// The 64-byte rectangle record (type 8): one box round the walking figure.
QByteArray fisheyeRectRecord(int tick, const FisheyeLens &lens);

} // namespace corsett
