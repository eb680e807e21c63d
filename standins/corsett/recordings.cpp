// Recordings of the demo server: the record query, playback control and time, downloads by
// time into real files, and the playback volume. Every call is logged like the others.
#include "corsett.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>
#include <QThreadPool>
#include <algorithm>
#include <cstring>
#include <memory>

#include "engine.h"
#include "h264writer.h"
#include "scriptedcall.h"

using corsett::argPtr;
using corsett::argNumber;
using corsett::argText;
using corsett::boundedBytes;
using corsett::dateTimeOf;
using corsett::rangeOf;
using corsett::Engine;
using corsett::Stream;
using CorsettControl::RecordEntry;

namespace corsett {

// A download running on the stand-in thread.
struct Download
{
    // Stored with the offset of 100000 already added, as the handle given to the caller.
    int handle = 0;
    QString channelId;
    QString title;
    QString path;
    QDateTime begin;
    QDateTime end;
    int recordType = 0;
    // -1 until the first step, which reports 0.
    int percent = -1;
    // Record types 18 to 22: a single JPEG written at 100 % instead of a video.
    bool picture = false;
    int source = 0;
    QString deviceId;
    int failCode = 0; // the next report: a failure with this code
    P_Client_ProgressCallBack progressCb = nullptr;
    void *user = nullptr;
    // Video: the range's pictures, encoded up to the reported percentage.
    std::shared_ptr<corsett::H264Writer> writer;
    int framesTotal = 0;
    // Frames already handed to the encoder; each step encodes from here up to its percentage.
    int framesDone = 0;

    // A stopped download writes no more, also while its encoding is under way.
    ~Download()
    {
        if (writer)
            writer->finish();
    }
};

} // namespace corsett

using corsett::Download;

namespace {

// The six fields in the order year, month, day, hour, minute, second; `out` must hold six.
void fillTime(const QDateTime &t, int32_t out[6])
{
    out[0] = t.date().year();
    out[1] = t.date().month();
    out[2] = t.date().day();
    out[3] = t.time().hour();
    out[4] = t.time().minute();
    out[5] = t.time().second();
}

QString idOf(const char *field)
{
    // Reads at most P_CLIENT_ID_LEN bytes, so a fixed field without a terminator is not read past.
    return QString::fromLocal8Bit(field, int(qstrnlen(field, P_CLIENT_ID_LEN)));
}

bool isPictureType(int type)
{
    // Types 18 to 22, both ends included.
    return type >= 18 && type <= 22;
}

bool isKnownType(int type)
{
    // Types the record query accepts; type 0 asks for every video type, as recordsOf's filter
    // shows.
    static const int types[] = {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 16, 17, 18, 19, 20, 21, 22};
    return std::find(std::begin(types), std::end(types), type) != std::end(types);
}

QString catalogueKey(const QString &channelId, int source)
{
    // Any nonzero source shares the key of source 1.
    return channelId + QLatin1Char('/') + QString::number(source ? 1 : 0);
}

// Record types given in turn to the pieces of the made catalogue.
const int kVideoTypes[] = {16, 2, 17, 1, 3, 16, 5, 6};

void stepDownload(Engine &e, int handle);
void reportDownload(Engine &e, int handle, int percent);

} // namespace

namespace corsett {

// Only marks the device's downloads; the failure with `code` is reported at each one's next step,
// which also removes its file.
void Engine::breakDeviceDownloads(const QString &deviceId, int code)
{
    for (Download *d : qAsConst(downloads))
        if (d->source == 1 && d->deviceId == deviceId)
            d->failCode = code;
}

void Engine::resetRecordings()
{
    QMutexLocker lock(&mutex);
    recordCatalogues.clear();
    recordQueries.clear();
    // Deleting finishes their writers; steps still posted find no handle and return.
    qDeleteAll(downloads);
    downloads.clear();
    downloadStepMs = 100;
    downloadPercentStep = 10;
}

// Recordings of a channel that overlap (begin, end), ordered by begin. Videos of the made
// catalogue are the daily spans cut into pieces; pictures are one every half hour.
QList<RecordEntry> Engine::recordsOf(const QString &channelId, int source, int type,
                                     const QDateTime &begin, const QDateTime &end) const
{
    QList<RecordEntry> out;
    // Type 0 keeps every type that is not a picture; any other type keeps only itself.
    auto wanted = [type](int t) {
        if (type == 0)
            return !isPictureType(t);
        return t == type;
    };
    // A catalogue set by a test replaces the made one for this channel and source completely.
    const auto explicitList = recordCatalogues.constFind(catalogueKey(channelId, source));
    if (explicitList != recordCatalogues.cend()) {
        const QList<RecordEntry> &list = *explicitList;
        // Ordered by begin: skip what ends before the range without looking at it.
        auto it = std::lower_bound(list.cbegin(), list.cend(), begin,
                                   [](const RecordEntry &r, const QDateTime &t) { return r.begin < t; });
        // Queried from 09:15 with entries 08:00–10:00 and 09:00–09:30, lower_bound lands after
        // both, and this walks back over each, since both end after 09:15.
        while (it != list.cbegin() && (it - 1)->end > begin)
            --it;
        for (; it != list.cend() && it->begin < end; ++it) {
            // Pictures count by their instant within the closed range; videos by any overlap of
            // the open ranges.
            const bool inside = isPictureType(it->type) ? (it->begin >= begin && it->begin <= end)
                                                        : (it->end > begin && it->begin < end);
            if (inside && wanted(it->type))
                out.append(*it);
        }
        return out;
    }
    // The channel's own spans, else the daily spans shared by all channels.
    const QList<Span> spans = channelRecordings.value(channelId, dailyRecordings);
    const int pieceSecs = catalogueMinutes[source ? 1 : 0] * 60;
    const QByteArray id = channelId.toUtf8();
    // Counts every piece from the query's first day, in the range or not, and picks the piece's
    // type by rotation.
    int n = 0;
    // Days are bounded: a query over years does not build years of pieces.
    const QDate last = qMin(end.date(), begin.date().addDays(31));
    for (QDate day = begin.date(); day <= last; day = day.addDays(1)) {
        for (const Span &s : spans) {
            // A span that begins in the hour the clock skips that day has no pieces then.
            const QDateTime spanBegin(day, s.begin), spanEnd(day, s.end);
            if (!spanBegin.isValid())
                continue;
            // A picture query asks for one exact type: a picture every 1800 s from the span's
            // begin, so a span of 08:00–09:00 gives 08:00 and 08:30.
            if (isPictureType(type)) {
                for (QDateTime t = spanBegin; t < spanEnd; t = t.addSecs(1800)) {
                    if (t < begin || t > end)
                        continue;
                    RecordEntry r;
                    r.begin = r.end = t;
                    r.type = type;
                    r.sizeKb = 96;
                    const QByteArray stamp = t.toString(QStringLiteral("yyyyMMddhhmmss")).toLatin1();
                    // The device names its snapshots by their path on its card.
                    r.text = source ? "/mnt/sd/snapshot/" + id + "/" + stamp.left(8) + "/" + id + "_" + stamp
                                          + "_" + QByteArray::number(type) + ".jpg"
                                    : id + "#" + QByteArray::number(type) + "#snap@" + id + "_" + stamp + "]#"
                                          + QByteArray::number(source);
                    out.append(r);
                }
                continue;
            }
            // Pieces of pieceSecs, the last one cut at the span's end: a span of 08:00–08:50 with
            // 20-minute pieces gives 08:00–08:20, 08:20–08:40 and 08:40–08:50.
            for (QDateTime t = spanBegin; t < spanEnd; t = t.addSecs(pieceSecs), ++n) {
                const QDateTime pieceEnd = qMin(t.addSecs(pieceSecs), spanEnd);
                if (pieceEnd <= begin || t >= end)
                    continue;
                RecordEntry r;
                r.begin = t;
                r.end = pieceEnd;
                r.type = kVideoTypes[n % int(sizeof kVideoTypes / sizeof kVideoTypes[0])];
                // Skipped after being counted, so the rotation does not depend on the type asked
                // for.
                if (!wanted(r.type))
                    continue;
                r.sizeKb = corsett::videoSizeKb(t.secsTo(pieceEnd));
                r.text = id + "#" + QByteArray::number(r.type) + "#" + id + "_"
                         + t.toString(QStringLiteral("yyyyMMddhhmmss")).toLatin1() + ".h264#"
                         + QByteArray::number(source);
                out.append(r);
            }
        }
    }
    return out;
}

} // namespace corsett

namespace {

// Moves a download by one step: a video's pictures up to the new percentage are encoded on the
// encoder thread, then the percentage is reported; the last step closes the file.
void stepDownload(Engine &e, int handle)
{
    QMutexLocker lock(&e.mutex);
    Download *d = e.downloads.value(handle, nullptr);
    if (!d)
        return;
    // The first step gives 0, then each adds the pace and stops at 100: with a pace of 30 that is
    // 0, 30, 60, 90, 100.
    d->percent = d->percent < 0 ? 0 : qMin(100, d->percent + e.downloadPercentStep);
    // A pending failure is reported in place of the percentage.
    int percent = d->failCode < 0 ? d->failCode : d->percent;
    // A picture has nothing to encode in between: it is drawn and saved only at 100, and any
    // failure is reported at once.
    if (d->picture || percent < 0) {
        if (d->picture && percent >= 100) {
            const QImage image = corsett::testPicture(d->title, d->channelId,
                                                      d->begin.addSecs(d->begin.secsTo(d->end) / 2), 0, true);
            if (!corsett::savePicture(image, d->path, "JPG"))
                percent = -1;
        }
        lock.unlock();
        reportDownload(e, handle, percent);
        return;
    }
    const int from = d->framesDone;
    // With 250 frames, 30 % takes the frames up to 75.
    const int to = d->framesTotal * percent / 100;
    const bool last = percent >= 100;
    // Moved on before encoding, so the next step starts where this one ends.
    d->framesDone = to;
    // No new frame and not the last step: reported without an encoding job.
    if (from == to && !last) {
        lock.unlock();
        reportDownload(e, handle, percent);
        return;
    }
    // Copies are taken under the lock, as the Download may be deleted while its frames are
    // encoded.
    const std::shared_ptr<corsett::H264Writer> writer = d->writer;
    const QString title = d->title, channelId = d->channelId;
    const QDateTime begin = d->begin;
    lock.unlock();
    e.encode([&e, handle, percent, writer, title, channelId, begin, from, to, last] {
        bool ok = true;
        for (int i = from; ok && i < to; ++i) {
            // Frame i lies i / kVideoFps seconds after the range's begin.
            const QDateTime at = begin.addMSecs(qint64(i) * 1000 / corsett::kVideoFps);
            ok = writer->write(corsett::testPicture(title, channelId, at, i, true));
        }
        // The last step closes the file; a failed write or close reports -1.
        if (ok && last)
            ok = writer->finish();
        const int reported = ok ? percent : -1;
        e.post([&e, handle, reported] { reportDownload(e, handle, reported); });
    });
}

// Reports a download's percentage from the stand-in thread and schedules its next step.
void reportDownload(Engine &e, int handle, int percent)
{
    P_Client_ProgressCallBack cb = nullptr;
    void *user = nullptr;
    // Done at 100 or at any negative code.
    const bool done = percent >= 100 || percent < 0;
    {
        QMutexLocker lock(&e.mutex);
        Download *d = e.downloads.value(handle, nullptr);
        if (!d)
            return; // stopped meanwhile
        cb = d->progressCb;
        user = d->user;
        if (done) {
            const QString path = d->path;
            delete e.downloads.take(handle); // closes the file
            // A failed download leaves no file behind, neither empty nor cut short.
            if (percent < 0)
                QFile::remove(path);
        }
    }
    // The callback runs outside the lock, and only when beginDelivery returns true.
    if (cb && e.beginDelivery())
        cb(handle, percent, user);
    // The chain continues every downloadStepMs until the download is done or stopped.
    if (!done)
        e.post([&e, handle] { stepDownload(e, handle); }, e.downloadStepMs);
}

} // namespace

extern "C" {

// ---- record query ----------------------------------------------------------------------

int32_t P_Client_QueryRecordOpen(const P_Client_RecordQuery *pQuery)
{
    SCRIPTED("P_Client_QueryRecordOpen",
             pQuery ? (QStringList{idOf(pQuery->szChannelId), argNumber(pQuery->nSource), argNumber(pQuery->nRecordType),
                                   dateTimeOf(pQuery->nBegin).toString(Qt::ISODate),
                                   dateTimeOf(pQuery->nEnd).toString(Qt::ISODate)})
                    : QStringList{QStringLiteral("(null)")});
    // The session is checked before the query pointer, so with both wrong the session error is
    // returned.
    if (int bad = e.sessionCheck())
        DONE("P_Client_QueryRecordOpen", bad);
    if (!pQuery)
        DONE("P_Client_QueryRecordOpen", P_CLIENT_QUERY_INVALID_PARAM);
    if (pQuery->nSource != 0 && pQuery->nSource != 1)
        DONE("P_Client_QueryRecordOpen", P_CLIENT_QUERY_INVALID_SOURCE);
    if (!isKnownType(pQuery->nRecordType))
        DONE("P_Client_QueryRecordOpen", P_CLIENT_QUERY_INVALID_TYPE);
    const QPair<QDateTime, QDateTime> range = rangeOf(pQuery->nBegin, pQuery->nEnd);
    const QDateTime begin = range.first, end = range.second;
    // An empty range, with begin equal to end, is accepted.
    if (!begin.isValid() || !end.isValid() || end < begin)
        DONE("P_Client_QueryRecordOpen", P_CLIENT_QUERY_INVALID_TIME);
    const QString id = idOf(pQuery->szChannelId);
    const corsett::DemoChannel *c = e.channel(id);
    if (!c)
        DONE("P_Client_QueryRecordOpen", P_CLIENT_QUERY_NO_CAMERA);
    if (!e.hasRight(c->deviceId, 9002, c->number))
        DONE("P_Client_QueryRecordOpen", P_CLIENT_QUERY_NO_RIGHT);
    // The device's own store needs the device online.
    if (pQuery->nSource == 1 && !e.deviceOnline(c->deviceId))
        DONE("P_Client_QueryRecordOpen", P_CLIENT_QUERY_LOGIN_DEVICE);
    QList<RecordEntry> found = e.recordsOf(id, pQuery->nSource, pQuery->nRecordType, begin, end);
    const int page = pQuery->nSource == 1 ? P_CLIENT_RECORD_PAGE_DEVICE : P_CLIENT_RECORD_PAGE_PLATFORM;
    // Only one page is kept; records beyond it are not offered.
    if (found.size() > page)
        found.erase(found.begin() + page, found.end());
    // The found records are held under the handle until the query is closed.
    const int handle = e.nextQuery++;
    e.recordQueries.insert(handle, found);
    DONE("P_Client_QueryRecordOpen", handle);
}

int32_t P_Client_QueryRecordNext(int32_t nQuery, P_Client_RecordInfo *pInfo)
{
    // Not logged: a page of 500 results would flood the call log. A scripted result (a failure)
    // is given instead of the next result, which stays for the call after it.
    Engine &e = Engine::instance();
    int scripted = 0;
    if (e.takeScripted("P_Client_QueryRecordNext", &scripted))
        return scripted;
    QMutexLocker lock(&e.mutex);
    auto it = e.recordQueries.find(nQuery);
    // A null pInfo, an unknown handle and an exhausted query all return 0; with a null pInfo no
    // record is taken.
    if (!pInfo || it == e.recordQueries.end() || it->isEmpty())
        return 0;
    // Taken off the list, so each record is handed out once.
    const RecordEntry r = it->takeFirst();
    // Zeroed first, so the text copied next always ends with a terminator.
    std::memset(pInfo, 0, sizeof *pInfo);
    fillTime(r.begin, pInfo->nBegin);
    fillTime(r.end, pInfo->nEnd);
    // Six given end fields overwrite the end taken from `end`.
    if (r.endFields.size() == 6)
        std::copy(r.endFields.cbegin(), r.endFields.cend(), pInfo->nEnd);
    std::memcpy(pInfo->szText, r.text.constData(), size_t(qMin(r.text.size(), int(sizeof pInfo->szText) - 1)));
    pInfo->nSizeKb = r.sizeKb;
    return 1;
}

int32_t P_Client_QueryRecordClose(int32_t nQuery)
{
    SCRIPTED("P_Client_QueryRecordClose", QStringList{argNumber(nQuery)});
    DONE("P_Client_QueryRecordClose", e.recordQueries.remove(nQuery) ? 0 : P_CLIENT_ERR_UNKNOWN_STREAM);
}

// ---- playback control ------------------------------------------------------------------

int32_t P_Client_StopPlaybackByTime(int32_t nPlayHandle)
{
    SCRIPTED("P_Client_StopPlaybackByTime", QStringList{argNumber(nPlayHandle)});
    Stream *s = e.streamByHandle(nPlayHandle);
    if (!s || !s->playback)
        DONE("P_Client_StopPlaybackByTime", P_CLIENT_ERR_UNKNOWN_STREAM);
    // Copied before the lock goes, since the stream is gone after stopStream.
    const quintptr window = s->window;
    const QByteArray channel = s->channelId.toLocal8Bit();
    lock.unlock();
    e.stopStream(nPlayHandle);
    e.post([&e, nPlayHandle, channel, window] {
        e.deliverMessage(P_CLIENT_MSG_PLAYBACK_CLOSED, 0, channel, nPlayHandle, QByteArray(), window);
    });
    DONE("P_Client_StopPlaybackByTime", 0);
}

int32_t P_Client_GetPlaybackTime(void *hWnd, int32_t *pTime)
{
    SCRIPTED("P_Client_GetPlaybackTime", (QStringList{argPtr(hWnd), argPtr(pTime)}));
    // Playback is found by its window, not by a handle.
    Stream *s = hWnd ? e.streamByWindow(corsett::windowOf(hWnd)) : nullptr;
    if (!s || !s->playback)
        DONE("P_Client_GetPlaybackTime", P_CLIENT_ERR_UNKNOWN_STREAM);
    if (!pTime)
        DONE("P_Client_GetPlaybackTime", P_CLIENT_ERR_BAD_ARGUMENT);
    fillTime(s->position, pTime);
    DONE("P_Client_GetPlaybackTime", 0);
}

int32_t P_Client_PlaybackControl(void *hWnd, int32_t nCode)
{
    SCRIPTED("P_Client_PlaybackControl", (QStringList{argPtr(hWnd), argNumber(nCode)}));
    Stream *s = hWnd ? e.streamByWindow(corsett::windowOf(hWnd)) : nullptr;
    if (!s || !s->playback)
        DONE("P_Client_PlaybackControl", P_CLIENT_ERR_UNKNOWN_STREAM);
    // Speed moves by single steps between -4 and 4; NORMAL resets it and resumes; a step forward
    // or back pauses and moves one second, kept within the playback's range.
    switch (nCode) {
    case P_CLIENT_PLAY_NORMAL: s->speed = 0; s->paused = false; break;
    case P_CLIENT_PLAY_FAST: s->speed = qMin(s->speed + 1, 4); break;
    case P_CLIENT_PLAY_SLOW: s->speed = qMax(s->speed - 1, -4); break;
    case P_CLIENT_PLAY_PAUSE: s->paused = true; break;
    case P_CLIENT_PLAY_RESUME: s->paused = false; break;
    case P_CLIENT_PLAY_STEP_BACK:
        s->paused = true;
        s->position = qMax(s->begin, s->position.addSecs(-1));
        break;
    case P_CLIENT_PLAY_STEP:
        s->paused = true;
        s->position = qMin(s->end, s->position.addSecs(1));
        break;
    default: DONE("P_Client_PlaybackControl", P_CLIENT_ERR_BAD_ARGUMENT);
    }
    DONE("P_Client_PlaybackControl", 0);
}

int32_t P_Client_SetVolume(void *hWnd, int32_t nVolume)
{
    SCRIPTED("P_Client_SetVolume", (QStringList{argPtr(hWnd), argNumber(nVolume)}));
    if (!hWnd || !e.streamByWindow(corsett::windowOf(hWnd)))
        DONE("P_Client_SetVolume", P_CLIENT_ERR_UNKNOWN_STREAM);
    // The volume is checked but not kept.
    DONE("P_Client_SetVolume", nVolume < 0 || nVolume > 100 ? P_CLIENT_ERR_BAD_ARGUMENT : 0);
}

// ---- downloads -------------------------------------------------------------------------

int32_t P_Client_DownloadByTime(const P_Client_DownloadInfo *pInfo, const char *pFile, const char *pExtra)
{
    SCRIPTED("P_Client_DownloadByTime",
             pInfo ? (QStringList{idOf(pInfo->szChannelId), argNumber(pInfo->nSource),
                                  dateTimeOf(pInfo->nBegin).toString(Qt::ISODate),
                                  dateTimeOf(pInfo->nEnd).toString(Qt::ISODate), argNumber(pInfo->nRecordType),
                                  argText(pFile), pExtra ? argText(pExtra) : QStringLiteral("(null)"),
                                  argPtr(pInfo->pUser)})
                   : QStringList{QStringLiteral("(null)")});
    if (int bad = e.sessionCheck())
        DONE("P_Client_DownloadByTime", bad);
    // An empty file name is refused like a null one.
    if (!pInfo || !pFile || !*pFile)
        DONE("P_Client_DownloadByTime", P_CLIENT_ERR_BAD_ARGUMENT);
    const QString id = idOf(pInfo->szChannelId);
    const corsett::DemoChannel *c = e.channel(id);
    if (!c)
        DONE("P_Client_DownloadByTime", P_CLIENT_ERR_NOT_FOUND);
    if (!e.hasRight(c->deviceId, 9002, c->number))
        DONE("P_Client_DownloadByTime", P_CLIENT_ERR_NO_RIGHT);
    // The device's own store is out of reach while the device is away.
    if (pInfo->nSource == 1 && !e.deviceOnline(c->deviceId))
        DONE("P_Client_DownloadByTime", P_CLIENT_ERR_DEVICE_OFFLINE);
    const QPair<QDateTime, QDateTime> range = rangeOf(pInfo->nBegin, pInfo->nEnd);
    const QDateTime begin = range.first, end = range.second;
    if (!begin.isValid() || !end.isValid() || end < begin)
        DONE("P_Client_DownloadByTime", P_CLIENT_ERR_BAD_ARGUMENT);
    const QString path = QFile::decodeName(boundedBytes(pFile, 4096));
    const QFileInfo fi(path);
    // The folders are made before any other check can fail, and stay if it does.
    QDir().mkpath(fi.absolutePath());
    const bool picture = isPictureType(pInfo->nRecordType);
    std::shared_ptr<corsett::H264Writer> writer;
    // The picture file is created or emptied now and written only at 100 %.
    if (picture) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            DONE("P_Client_DownloadByTime", P_CLIENT_ERR_FAILED);
    } else {
        writer = std::make_shared<corsett::H264Writer>();
        // The video file is opened now, so a file that cannot be written fails before any handle
        // is given.
        if (!writer->open(path, corsett::kTestPictureWidth, corsett::kTestPictureHeight))
            DONE("P_Client_DownloadByTime", P_CLIENT_ERR_FAILED);
    }
    auto *d = new Download;
    d->handle = e.nextDownload++;
    d->channelId = id;
    d->title = e.device(c->deviceId)->title + QStringLiteral(" / ") + c->title;
    d->path = path;
    d->begin = begin;
    d->end = end;
    d->recordType = pInfo->nRecordType;
    d->picture = picture;
    d->source = pInfo->nSource;
    d->deviceId = c->deviceId;
    d->writer = writer;
    // The range's pictures at the streams' pace; an empty range still holds one.
    d->framesTotal = int(qMax<qint64>(1, begin.msecsTo(end) * corsett::kVideoFps / 1000));
    d->progressCb = pInfo->pProgress;
    d->user = pInfo->pUser;
    // Handles above the play handles' range, so the two never meet.
    d->handle += 100000;
    e.downloads.insert(d->handle, d);
    const int handle = d->handle;
    // The first step, one step delay later, reports 0.
    e.post([&e, handle] { stepDownload(e, handle); }, e.downloadStepMs);
    DONE("P_Client_DownloadByTime", handle);
}

int32_t P_Client_StopDownload(int32_t nHandle, int32_t nSource)
{
    SCRIPTED("P_Client_StopDownload", (QStringList{argNumber(nHandle), argNumber(nSource)}));
    // Taken out of the map, so a posted step or report finds nothing; the file stays as written,
    // as only a failure removes it. nSource is only logged.
    Download *d = e.downloads.take(nHandle);
    delete d;
    DONE("P_Client_StopDownload", d ? 0 : P_CLIENT_ERR_UNKNOWN_STREAM);
}

} // extern "C"

// ---- control ---------------------------------------------------------------------------

namespace CorsettControl {

void setRecordCatalogue(const QString &channelId, int source, const QList<RecordEntry> &records)
{
    Engine &e = Engine::instance();
    QMutexLocker lock(&e.mutex);
    // An empty list brings back the catalogue made from the daily spans.
    if (records.isEmpty()) {
        e.recordCatalogues.remove(catalogueKey(channelId, source));
        return;
    }
    // Sorted by begin, as recordsOf's search needs; stable_sort keeps the given order of records
    // with the same begin.
    QList<RecordEntry> sorted = records;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const RecordEntry &a, const RecordEntry &b) { return a.begin < b.begin; });
    e.recordCatalogues.insert(catalogueKey(channelId, source), sorted);
}

void setDownloadPace(int stepMs, int percent)
{
    Engine &e = Engine::instance();
    QMutexLocker lock(&e.mutex);
    // Read at each step, so running downloads take the new pace at their next step too.
    e.downloadStepMs = qMax(1, stepMs);
    e.downloadPercentStep = qBound(1, percent, 100);
}

void setNextDownloadHandle(int handle)
{
    Engine &e = Engine::instance();
    QMutexLocker lock(&e.mutex);
    // Download handles are counted above the play handles' range.
    if (handle > 100000)
        e.nextDownload = handle - 100000;
}

void failDownload(int handle)
{
    Engine &e = Engine::instance();
    QMutexLocker lock(&e.mutex);
    // Only a running download; its next step reports -1 and removes its file.
    if (Download *d = e.downloads.value(handle, nullptr))
        d->failCode = -1;
}

QList<int> downloads()
{
    Engine &e = Engine::instance();
    QMutexLocker lock(&e.mutex);
    // Handles with their offset, as the caller got them.
    return e.downloads.keys();
}

} // namespace CorsettControl

namespace corsett {

qint64 Engine::engineMs() const
{
    // Started on the first call; every engine time is measured from then on a monotonic clock.
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

int Engine::startConversion(const QString &source, const QString &target)
{
    const int job = nextJob++;
    RunningConversion c;
    c.target = target;
    c.startedMs = engineMs();
    // Ten seconds of the recordings' constant rate (32 KB a second) in a second, one at least.
    const qint64 videoMs = QFileInfo(source).size() * 1000 / 32768;
    c.paceMs = qMax<qint64>(1000, videoMs / 10);
    runningConversions.insert(job, c);
    // Runs on the encoder thread; its result is kept only while the job is still in
    // runningConversions.
    encode([this, job, source, target] {
        const int result = h264ToMp4(source, target);
        QMutexLocker lock(&mutex);
        auto it = runningConversions.find(job);
        if (it == runningConversions.end()) {
            // Cut by the clean-up or a reset: the MP4 stays part written.
            if (result >= 0)
                QFile(target).resize(QFileInfo(target).size() / 2);
            return;
        }
        it->ended = true;
        it->result = result;
    });
    return job;
}

// Below 100 until the conversion has ended and its pace has elapsed: with a pace of 10,000 ms,
// 2,500 ms give 25, capped at 99. After that the job moves to conversions or failedConversions and
// false is returned, as for an unknown job.
bool Engine::conversionProgress(int job, int *progress)
{
    auto it = runningConversions.find(job);
    if (it == runningConversions.end())
        return false;
    const qint64 elapsed = engineMs() - it->startedMs;
    if (!it->ended || elapsed < it->paceMs) {
        *progress = int(qBound<qint64>(0, elapsed * 100 / qMax<qint64>(1, it->paceMs), 99));
        return true;
    }
    if (it->result >= 0)
        conversions.insert(job, it->target);
    else
        failedConversions.insert(job);
    runningConversions.erase(it);
    return false;
}

} // namespace corsett

namespace CorsettControl {

void holdConversions(bool held)
{
    Engine &e = Engine::instance();
    // Copied under the lock, then converted outside it, so the conversions do not hold the
    // engine's lock.
    QMap<int, QPair<QString, QString>> released;
    {
        QMutexLocker lock(&e.mutex);
        e.conversionsHeld = held;
        if (held)
            return;
        released = e.heldConversions;
    }
    // Each ends whole, and only then answers as done.
    for (auto it = released.cbegin(); it != released.cend(); ++it) {
        const bool whole = corsett::h264ToMp4(it->first, it->second) >= 0;
        QMutexLocker lock(&e.mutex);
        // A job failed or removed while converting keeps no result.
        if (!e.heldConversions.remove(it.key()))
            continue; // failed or cut meanwhile
        if (whole)
            e.conversions.insert(it.key(), it->second);
        else
            e.failedConversions.insert(it.key());
    }
}

void failConversion(int job)
{
    Engine &e = Engine::instance();
    QMutexLocker lock(&e.mutex);
    // Only a held job can be failed this way.
    if (e.heldConversions.remove(job))
        e.failedConversions.insert(job);
}

QList<int> heldConversions()
{
    Engine &e = Engine::instance();
    QMutexLocker lock(&e.mutex);
    return e.heldConversions.keys();
}

void finishPlayback(int handle)
{
    Engine &e = Engine::instance();
    QMutexLocker lock(&e.mutex);
    // Only a known handle; the end is reached at its next frame.
    if (Stream *s = e.streamByHandle(handle))
        s->position = s->end;
}

int playbackSpeed(int handle)
{
    Engine &e = Engine::instance();
    QMutexLocker lock(&e.mutex);
    Stream *s = e.streamByHandle(handle);
    // 0 for an unknown handle as well as for normal speed.
    return s ? s->speed : 0;
}

bool playbackPaused(int handle)
{
    Engine &e = Engine::instance();
    QMutexLocker lock(&e.mutex);
    Stream *s = e.streamByHandle(handle);
    return s && s->paused;
}

} // namespace CorsettControl
