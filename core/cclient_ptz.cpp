// PTZ commands, the preset and cruise models, picture adjustment, electronic zoom and GPS.
#include "cclient.h"
#include "sdktime.h"

#include <QMessageBox>
#include <QRect>
#include <QTextCodec>
#include <cstring>
#include <vector>

#include "cdevicemanager.h"
#include "cerrormessager.h"
#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "fancymessagebox.h"
#include "cnode.h"
#include "cplaywndinfo.h"
#include "corelog.h"
#include "modalseam.h"
#include "skincolors.h"
#include "textbytes.h"

namespace {

// The channel behind a camera id, when it is open in at least one live window.
CChannel *openLiveChannel(const QString &cameraId)
{
    CGlobalRegistry *reg = CGlobalRegistry::instance();
    CChannel *node = reg->findChannelNode(cameraId);
    if (!node)
        return nullptr;
    for (CPlayWndInfo *info : qAsConst(reg->m_liveWnds)) {
        if (info && info->m_nPlayHandle > 0 && info->m_strChannelId == node->id())
            return node;
    }
    return nullptr;
}

// Time-outs of the fence calls: reads, and changes the server has to store.
const int kFenceReadTimeoutMs = 5000;
const int kFenceWriteTimeoutMs = 10000;
const int kFenceMaxPoints = 200;
// Room for a fence's document: 200 points of 32 bytes and the name, with markup.
const int kFenceDocumentSize = 16384;

// Text of a fixed field: up to its first zero byte, never past the field.
QString fieldText(const char *field, size_t size)
{
    return deviceTextCodec()->toUnicode(field, int(qstrnlen(field, uint(size))));
}

// GB18030 bytes of the text, cut at a whole character so that they fit max bytes.
QByteArray fieldBytes(const QString &text, int max)
{
    return TextBytes::encode(text, max, deviceTextCodec());
}

// Every lists object alive; GUI thread only.
QList<CPtzLists *> &ptzListsRegistry()
{
    static QList<CPtzLists *> lists;
    return lists;
}

} // namespace

CPtzLists::CPtzLists()
{
    for (int i = 1; i <= 254; ++i)
        presets.appendRow(new QStandardItem(QString::number(i)));
    ptzListsRegistry().append(this);
}

CPtzLists::~CPtzLists()
{
    ptzListsRegistry().removeAll(this);
}

QList<CPtzLists *> CPtzLists::all()
{
    return ptzListsRegistry();
}

void CClient::ptzControl(const QString &id, int command, int param)
{
    QString cameraId = id;
    if (!cameraId.isEmpty() && isSingleChannelDevice(cameraId))
        cameraId = getChannelId(cameraId, 0, KindChannel);
    // A held button's release stops the camera its press moved, whatever the active window
    // shows by then (a tour may have put another camera there, or none).
    const bool held = command >= 0 && command <= 13;
    const bool release = held && param == 0 && m_ptzHeld.contains(command);
    if (release)
        cameraId = m_ptzHeld.take(command);
    if (cameraId.isEmpty())
        return;
    // The release always stops what its press started: the press passed the right check, and a
    // check that gets no answer now must not leave the camera moving.
    if (!release && !requireChannelRight(cameraId, P_CLIENT_RIGHT_PTZ))
        return;

    int p1 = 0;
    int stop = 0;
    if (command >= 0 && command <= 7) {
        p1 = CGlobalRegistry::instance()->m_ptzSpeed;
        stop = param == 0;
    } else if (command >= 8 && command <= 13) {
        stop = param == 0;
    } else if (command >= 14 && command <= 17) {
        p1 = param;
    } else if (command == 18) {
        stop = 1;
    } else if (command == 22) {
        p1 = param;
    } else {
        return;
    }
    if (held && param != 0)
        m_ptzHeld.insert(command, cameraId);
    // Told on the notice line: a held button sends one command at the press and one at the
    // release, and a box for each would stand in the operator's way.
    const int result = P_Client_PtzControl(cameraId.toLocal8Bit().constData(), command, p1, 0, 0, stop);
    if (result < 0)
        FancyMessageBox::showMessage(
            QStringLiteral("%1 (%2)").arg(CInitLanguage::text(LANGKEY("Tip.PTZ command failed"))).arg(result));
}

void CClient::ptzControlInWindow(void *hWnd, int command, int param)
{
    // A window without a channel still passes a held button's release on: the press's camera
    // stops.
    CPlayWndInfo *info = hWnd ? CGlobalRegistry::instance()->getPlayWndInfo(hWnd) : nullptr;
    const bool release = command >= 0 && command <= 13 && param == 0;
    if (!release && info && info->m_nState == 6 && tellWaitingWindow(hWnd))
        return;
    ptzControl(info ? info->m_strChannelId : QString(), command, param);
}

int CClient::ptzCommand(const QString &id, int command, int param1, int param2, int param3)
{
    // A refusal is told once the caller's step is done: inside its box the cruises may be
    // fetched again, which frees the cruise and pre-point the cruise editor goes on with.
    const ModalSeam::Hold boxes;
    // No camera to take it (the window's video closed, its device went offline): refused, so
    // that the change is not shown as made.
    if (id.isEmpty()) {
        CErrorMessager::instance()->showMessageBox("System.Prompt", LANGKEY("Tip.Cruise camera gone"), 1);
        return P_CLIENT_ERR_NOT_FOUND;
    }
    // Programming cruises moves the camera: the same right as the PTZ panels.
    if (!requireChannelRight(id, P_CLIENT_RIGHT_PTZ))
        return P_CLIENT_ERR_NO_RIGHT;
    const int result = P_Client_PtzControl(id.toLocal8Bit().constData(), command, param1, param2, param3, 0);
    if (result < 0)
        CErrorMessager::instance()->showMessageBox(
            "System.Prompt",
            QStringLiteral("%1 (%2)").arg(CInitLanguage::text(LANGKEY("Tip.Cruise change refused"))).arg(result), 1);
    return result;
}

void CClient::GetPrePonitData(QString cameraId)
{
    readPresets(&m_liveLists, cameraId);
}

void CClient::getCruiseList(const QString &cameraId)
{
    readCruises(&m_liveLists, cameraId);
}

void CClient::onPresetListChanged(QString cameraId)
{
    CChannel *node = CGlobalRegistry::instance()->findChannelNode(cameraId);
    if (!node)
        return;
    for (CPtzLists *lists : CPtzLists::all())
        if (lists->presetCameraId == node->id())
            readPresets(lists, node->id());
}

void CClient::readPresets(CPtzLists *lists, const QString &cameraId)
{
    if (!lists)
        return;
    // Zeroed: a camera that is not playing marks no preset, and the marks of the camera asked
    // for before go.
    std::vector<char> buffer(P_CLIENT_PRESET_BUFFER_SIZE, 0);
    CChannel *node = openLiveChannel(cameraId);
    lists->presetCameraId = node ? node->id() : QString();
    lists->presetReadResult = 0;
    if (node) {
        const int result = P_Client_GetPresetList(node->id().toLocal8Bit().constData(), buffer.data());
        if (result < 0) {
            // Not read: no row is shown free, for a free one may be a preset the camera holds
            // (one an alarm linkage moves it to).
            lists->presetReadResult = result;
            FancyMessageBox::showMessage(QStringLiteral("%1 %2 (%3)")
                                             .arg(CInitLanguage::text(LANGKEY("Tip.Preset list not read")),
                                                  CDeviceManager::getChannelFullName(node->id()), QString::number(result)));
        }
    }

    const auto *entries = reinterpret_cast<const PresetEntry *>(buffer.data() + 4);
    // The skin's mark colour for the camera's presets, its text colour for the free ones, and
    // its muted colour for all while the list is not known.
    const QBrush marked(skinVariableColor(QStringLiteral("$mark"), Qt::red));
    const QBrush plain(skinVariableColor(QStringLiteral("#Text"), Qt::black));
    const QBrush unknown(skinVariableColor(QStringLiteral("$muted"), Qt::gray));
    const bool read = lists->presetReadResult == 0;
    int cursor = 0;
    for (int row = 1; row <= 254; ++row) {
        QStandardItem *item = lists->presets.item(row - 1);
        if (!item)
            continue;
        const bool has = read && cursor < P_CLIENT_PRESET_MAX && entries[cursor].nNumber == row;
        item->setForeground(!read ? unknown : has ? marked : plain);
        if (has)
            ++cursor;
    }
}

void CClient::readCruises(CPtzLists *lists, const QString &cameraId)
{
    if (!lists)
        return;
    // A view that tells of an unread list at the reset does so once the rows are in: inside
    // its box the cruises could be fetched again, and this fetch would add its rows to theirs.
    const ModalSeam::Hold boxes;
    fetchCruiseDocument(lists, cameraId);
    // Reset after the document is final: a view that rebuilds on the reset reads the new one.
    lists->cruises.clear();
    XMLCruiseConfig &document = lists->cruiseDocument;
    for (const CruiseItem *c = document.FirstCruise(); c; c = document.NextCruise()) {
        auto *item = new QStandardItem(QString::number(c->GetId() + 1));
        item->setData(c->GetId(), Qt::UserRole + 2);
        lists->cruises.appendRow(item);
    }
}

void CClient::fetchCruiseDocument(CPtzLists *lists, const QString &cameraId)
{
    // The document is this camera's or empty: a camera that gives none never shows the one before.
    XMLCruiseConfig &document = lists->cruiseDocument;
    document.Clear();
    lists->cruiseFetchResult = 0;
    CChannel *node = openLiveChannel(cameraId);
    lists->cruiseCameraId = node ? node->id() : QString();
    if (!node)
        return;
    const QByteArray id = node->id().toLocal8Bit();
    const int size = P_Client_GetCruiseList(id.constData(), nullptr, 0);
    if (size <= 0) {
        lists->cruiseFetchResult = qMin(size, 0);
        return;
    }
    // One byte more than reported and zeroed, so the text always ends inside the buffer.
    QByteArray buffer(size + 1, '\0');
    const int copied = P_Client_GetCruiseList(id.constData(), buffer.data(), size);
    if (copied <= 0) {
        lists->cruiseFetchResult = copied < 0 ? copied : P_CLIENT_ERR_FAILED;
        return;
    }
    // A document not read whole lists nothing.
    const int parsed = document.Parse(buffer.constData());
    if (parsed != 0) {
        document.Clear();
        lists->cruiseFetchResult = parsed < 0 ? parsed : P_CLIENT_ERR_FAILED;
    }
}

bool CClient::setVideoColor(void *hWnd, int brightness, int contrast, int saturation, int hue, int *refusal)
{
    CGlobalRegistry *reg = CGlobalRegistry::instance();
    CPlayWndInfo *info = reg->m_liveWnds.value(hWnd);
    if (!info || info->m_nPlayHandle <= 0)
        return false;
    CChannel *node = reg->findChannelNode(info->m_strChannelId);
    if (!node)
        return false;
    const int result = P_Client_SetVideoColor(hWnd, brightness, contrast, saturation, hue);
    if (result < 0) {
        if (refusal)
            *refusal = result;
        return false;
    }
    // The window's stream shows it: a reopen the program makes gives it back.
    info->m_shownColour = PictureColour{true, brightness, contrast, saturation, hue};
    ChannelVideoAdjust *adjust = node->videoAdjust();
    adjust->brightness = brightness;
    adjust->contrast = contrast;
    adjust->saturation = saturation;
    adjust->hue = hue;
    adjust->changed = true;
    return true;
}

void CClient::setLocalRange(void *hWnd, const QPoint &first, const QPoint &second, int width, int height)
{
    CGlobalRegistry *reg = CGlobalRegistry::instance();
    CPlayWndInfo *info = reg->m_liveWnds.value(hWnd);
    if (!info) {
        info = reg->m_playbackWnds.value(hWnd);
        // Switched off while a seek replaces the stream: there is no stream to end the zoom on
        // (no refusal to tell), and the reopened stream is not zoomed.
        if (info && info->m_bReconnect && !info->m_bLocalRange) {
            info->m_kept.localRange = false;
            info->m_rcLocalRange = QRect();
            return;
        }
    }
    if (!info || info->m_nState == 0)
        return;

    int left = first.x(), top = first.y(), right = second.x(), bottom = second.y();
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);

    const int space = CPlayWndInfo::ZoomSpace;
    QRect r;
    const QRect cur = info->m_rcLocalRange;
    if (cur.width() != 0 && cur.height() != 0 && !cur.isNull() && width != 0 && height != 0) {
        const int newW = right - left + 1;
        const int newH = bottom - top + 1;
        const int l = cur.left() + left * cur.width() / width;
        const int t = cur.top() + top * cur.height() / height;
        r.setCoords(l, t, l + cur.width() * newW / width, t + cur.height() * newH / height);
    } else if (width != 0 && height != 0) {
        r.setCoords(left * space / width, top * space / height, right * space / width, bottom * space / height);
    } else {
        r.setCoords(left, top, right, bottom);
    }
    if (r.left() >= r.right() || r.top() >= r.bottom())
        r.setCoords(0, 0, space, space);

    const int result = P_Client_SetZoomRect(hWnd, r.left(), r.top(), r.right(), r.bottom(), width, height,
                                            info->m_bLocalRange ? 1 : 0);
    if (result >= 0) {
        info->m_rcLocalRange = r;
        return;
    }
    // The end of the zoom refused: the picture stays zoomed, and so does the window's zoom tool
    // (a later untick asks again). A refused rectangle leaves the picture as it was.
    if (!info->m_bLocalRange && width == 0 && height == 0) {
        info->setLocalRange(true);
        FancyMessageBox::showMessage(
            QStringLiteral("%1 (%2)").arg(CInitLanguage::text(LANGKEY("Tip.Zoom not ended"))).arg(result));
    }
}

void CClient::reapplyLocalRange(CPlayWndInfo *info)
{
    const QRect zoom = info ? info->m_rcLocalRange : QRect();
    const int space = CPlayWndInfo::ZoomSpace;
    if (!info || !info->m_bLocalRange || !zoom.isValid())
        return;
    const int result =
        P_Client_SetZoomRect(info->m_hWnd, zoom.left(), zoom.top(), zoom.right(), zoom.bottom(), space, space, 1);
    // Refused: the reopened stream shows the whole picture, and so does the window's zoom tool.
    // The reopen runs from timers and reports: told on the notice line.
    if (result < 0) {
        qCWarning(lcCore) << "zoom not set again on the reopened stream:" << result;
        info->forgetZoom();
        // Not tried again by what the window carries to the same stream.
        info->m_kept.localRange = false;
        info->m_kept.zoom = QRect();
        FancyMessageBox::showMessage(QStringLiteral("%1: %2").arg(
            CDeviceManager::getChannelFullName(info->m_strChannelId),
            refusalText(LANGKEY("Tip.Zoom not restored: %1"), result)));
    }
}

int CClient::subscribeGps(const QString &deviceId, bool on)
{
    const int result = P_Client_SubscribeGps(deviceId.toLocal8Bit().constData(), on ? 1 : 0);
    if (!on && result >= 0)
        emit cleanGps(deviceId);
    return result;
}

void CClient::addTrackDevice(const QString &deviceId)
{
    if (!m_trackDevices.contains(deviceId))
        m_trackDevices.append(deviceId);
}

void CClient::setTrackTimeRange(const QDateTime &begin, const QDateTime &end)
{
    m_trackBegin = begin;
    m_trackEnd = end;
}

int CClient::queryGpsTrack()
{
    if (m_gpsBusy)
        return -2;
    m_gpsBusy = true;
    m_trackPoints.clear();
    const QString deviceId = m_trackDevices.isEmpty() ? QString() : m_trackDevices.first();
    const QByteArray id = deviceId.toLocal8Bit();

    GpsTrackQuery query;
    std::memset(&query, 0, sizeof(query));
    splitTime(m_trackBegin, query.nBegin);
    splitTime(m_trackEnd, query.nEnd);
    int32_t returned = 0;
    int result = P_Client_GetDeviceConfig(P_CLIENT_CFG_GPS_TRACK, id.constData(), 0, &query,
                                          int32_t(sizeof(query)), &returned, 0);
    if (result >= 0 && query.nCount > 0) {
        // A count from the other side is not room we owe it: the SDK fills at most the count it
        // is given, so a longer track is cut rather than exhausting memory.
        const int count = qMin(query.nCount, MaxTrackPoints);
        query.nCount = count;
        std::vector<double> points(size_t(count) * 2, 0.0);
        query.pPoints = points.data();
        result = P_Client_GetDeviceConfig(P_CLIENT_CFG_GPS_TRACK, id.constData(), 0, &query,
                                          int32_t(sizeof(query)), &returned, 0);
        // The SDK may report fewer points the second time, never more than we made room for.
        if (result >= 0) {
            const int n = qBound(0, query.nCount, count);
            for (int i = 0; i < n; ++i)
                m_trackPoints.append(qMakePair(points[size_t(2 * i)], points[size_t(2 * i + 1)]));
        }
        query.pPoints = nullptr;
    }

    if (!m_trackPoints.isEmpty()) {
        m_gpsBusy = false;
        emit playbackPath();
        return 0;
    }
    ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text(LANGKEY("System.Prompt")), CInitLanguage::text(LANGKEY("Tip.No Path Record!")),
                          QMessageBox::Ok);
    m_gpsBusy = false;
    return -1;
}

int CClient::queryWaitingGpsTracks()
{
    m_gpsBusy = false;
    int result = -1;
    while (!m_trackDevices.isEmpty()) {
        const QString deviceId = m_trackDevices.first();
        result = queryGpsTrack();
        m_trackDevices.removeOne(deviceId);
        if (result >= 0)
            break;
    }
    return result;
}

int CClient::pollPlaybackGps()
{
    CGlobalRegistry *reg = CGlobalRegistry::instance();
    QStringList channels;
    for (CPlayWndInfo *info : qAsConst(reg->m_playbackWnds)) {
        if (!info || info->m_strChannelId.isEmpty() || channels.contains(info->m_strChannelId))
            continue;
        if (!reg->playbackWndsOfChannel(info->m_strChannelId).isEmpty())
            channels.append(info->m_strChannelId);
    }
    int passed = 0;
    for (const QString &channelId : qAsConst(channels)) {
        CChannel *node = reg->findChannelNode(channelId);
        if (!node || node->playbackHandle <= 0)
            continue;
        // One byte more than the SDK may fill, so the text always ends inside the buffer.
        QByteArray buffer(P_CLIENT_PLAYBACK_GPS_SIZE + 1, '\0');
        const int result = P_Client_GetPlaybackGps(node->playbackHandle, buffer.data(), P_CLIENT_PLAYBACK_GPS_SIZE);
        if (result < 0)
            continue;
        buffer.truncate(int(qstrnlen(buffer.constData(), P_CLIENT_PLAYBACK_GPS_SIZE)));
        onParseGPS(node->deviceId(), buffer, long(buffer.size()), 0);
        ++passed;
    }
    return passed;
}

FenceEntry CClient::fenceFromRecord(const P_Client_FenceInfo &record)
{
    FenceEntry entry;
    entry.value1 = record.nFenceId;
    entry.value2 = record.nType;
    entry.name = fieldText(record.szName, sizeof record.szName);
    const int count = qBound(0, record.nPointCount, kFenceMaxPoints);
    for (int i = 0; i < count; ++i)
        entry.points.append(fieldText(record.szPoints[i], sizeof record.szPoints[i]));
    return entry;
}

QList<int> CClient::fenceIdsFromList(const char *buffer, int size)
{
    QList<int> ids;
    if (!buffer || size <= 0)
        return ids;
    QByteArray text(buffer, int(qstrnlen(buffer, uint(size))));
    // No terminating zero inside the buffer: the list was cut, and so may be its last id.
    if (text.size() == size)
        text.truncate(qMax(0, text.lastIndexOf(',')));
    for (const QByteArray &part : text.split(',')) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        if (ok && !ids.contains(id))
            ids.append(id);
    }
    return ids;
}

int CClient::getFenceInfo(int fenceId, FenceEntry *entry)
{
    P_Client_FenceInfo record;
    std::memset(&record, 0, sizeof record);
    const int result = P_Client_GetFenceInfo(fenceId, &record, kFenceReadTimeoutMs);
    if (result >= 0 && entry)
        *entry = fenceFromRecord(record);
    return result;
}

int CClient::loadFences()
{
    QByteArray list(P_CLIENT_FENCE_LIST_SIZE, '\0');
    const int result = P_Client_GetFenceList(list.data(), list.size(), kFenceReadTimeoutMs);
    if (result < 0)
        return result;
    QMap<int, FenceEntry> fences;
    for (int id : fenceIdsFromList(list.constData(), list.size())) {
        FenceEntry entry;
        if (getFenceInfo(id, &entry) >= 0)
            fences.insert(id, entry);
        else if (m_fences.contains(id))
            fences.insert(id, m_fences.value(id));
    }
    m_fences = fences;
    return m_fences.size();
}

int CClient::getFenceDocument(int fenceId, QString *text)
{
    QByteArray buffer(kFenceDocumentSize + 1, '\0');
    const int result = P_Client_GetFence(fenceId, buffer.data(), kFenceDocumentSize, kFenceReadTimeoutMs);
    if (result >= 0 && text)
        *text = fieldText(buffer.constData(), size_t(kFenceDocumentSize));
    return result;
}

int CClient::modifyFence(const FenceEntry &entry)
{
    P_Client_FenceInfo record;
    std::memset(&record, 0, sizeof record);
    // Points that do not fit the record are refused rather than dropped.
    if (entry.points.size() > kFenceMaxPoints)
        return P_CLIENT_ERR_BAD_ARGUMENT;
    for (int i = 0; i < entry.points.size(); ++i) {
        const QByteArray point = deviceTextCodec()->fromUnicode(entry.points.at(i));
        if (point.size() >= int(sizeof record.szPoints[i]))
            return P_CLIENT_ERR_BAD_ARGUMENT;
        std::memcpy(record.szPoints[i], point.constData(), size_t(point.size()));
    }
    record.nFenceId = entry.value1;
    record.nType = entry.value2;
    record.nPointCount = entry.points.size();
    const QByteArray name = fieldBytes(entry.name, int(sizeof record.szName) - 1);
    std::memcpy(record.szName, name.constData(), size_t(name.size()));
    const int result = P_Client_ModifyFence(&record, kFenceWriteTimeoutMs);
    if (result >= 0)
        m_fences.insert(entry.value1, fenceFromRecord(record));
    return result;
}

int CClient::setDeviceFences(const QString &deviceId, const QList<int> &fenceIds)
{
    QStringList ids;
    for (int id : fenceIds)
        ids.append(QString::number(id));
    return P_Client_SetFenceInfo(deviceId.toLocal8Bit().constData(), ids.join(QLatin1Char(',')).toLatin1().constData(),
                                 kFenceWriteTimeoutMs);
}

void CClient::onOSDText(void *, QString) {}
