#pragma once
// Control of the stand-in's snapshot pictures, for tests and tools only.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include "corsett_pictures.h"

namespace CorsettControl {

// Loopback picture server (HTTP) that answers the snapshot addresses with JPEG pictures drawn
// from the channel's test picture. The demo data starts it ("pictures.json") on the first
// address asked for; a test may start it itself. Returns its base address
// ("http://127.0.0.1:port"), empty when it cannot listen.
CORSETT_API QString startPictureServer();
CORSETT_API void stopPictureServer();
// Addresses handed out start with this base instead (a test's own server or another scheme);
// empty restores the picture server's.
CORSETT_API void setPictureBaseUrl(const QString &base);
// How the picture server answers a path that ends with the suffix: an HTTP status, a body of
// its own (empty: the drawn picture), a delay, or no answer until the client gives up.
struct PictureReply
{
    int status = 200;
    QByteArray body;
    int delayMs = 0;
    bool hang = false;
};
CORSETT_API void scriptPictureReply(const QString &pathSuffix, const PictureReply &reply);
CORSETT_API void clearPictureReplies();
// Paths asked for since the last clear, in order of arrival; the most requests open at once;
// requests the client closed before they were answered.
CORSETT_API QStringList pictureRequests();
CORSETT_API int pictureRequestsAtOnce();
CORSETT_API int pictureRequestsDropped();
CORSETT_API void clearPictureRequests();
// The JPEG bytes served for a snapshot of a channel at a time.
CORSETT_API QByteArray snapshotJpeg(const QString &channelId, const QDateTime &time);

} // namespace CorsettControl
