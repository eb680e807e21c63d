// Playback sound, volume, snapshot and local recording of a playback window.
#include "cclient.h"
#include "corelog.h"

#include <QDir>
#include <QFile>

#include "cdevicemanager.h"
#include "cerrormessager.h"
#include "cglobalregistry.h"
#include "clock.h"
#include "cnode.h"
#include "cclientprivate.h"
#include "cplaywndinfo.h"
#include "passwordcipher.h"

namespace {

// A playback window that plays (not paused, not stepping, not showing pictures).
CPlayWndInfo *playingWindow(void *hWnd)
{
    if (!hWnd)
        return nullptr;
    CPlayWndInfo *info = CGlobalRegistry::instance()->m_playbackWnds.value(hWnd, nullptr);
    if (!info || info->m_nState != 1 || info->pbs._mode == 6)
        return nullptr;
    return info;
}

} // namespace

int CClient::openPlaybackSound(void *hWnd)
{
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    // Only a window that plays gets sound: one paused or stepping leaves the live sound and
    // the talk as they are.
    CPlayWndInfo *info = playingWindow(hWnd);
    if (!info)
        return 0;
    // One audio source at a time: a live sound or a talk that would not stop (told) keeps
    // playing, and the playback gets no sound beside it.
    if (void *live = registry->m_liveSoundWnd) {
        CPlayWndInfo *record = registry->getPlayWndInfo(live);
        onCloseSound(live);
        if (registry->m_liveSoundWnd == live && record && record->m_bSound)
            return 0;
        if (record)
            record->m_bSound = false;
    }
    if (!registry->m_talkDeviceId.isEmpty()) {
        onTalk(registry->m_talkDeviceId);
        if (!registry->m_talkDeviceId.isEmpty())
            return 0;
    }
    // The box of a refusal ran the event loop: the window may have stopped playing meanwhile.
    if (playingWindow(hWnd) != info)
        return 0;
    const int result = P_Client_OpenSound(hWnd);
    if (result < 0)
        return result;
    info->m_bSound = true;
    registry->m_playbackSoundWnd = hWnd;
    return 0;
}

int CClient::closePlaybackSound(void *hWnd)
{
    if (!hWnd)
        return 0;
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    CPlayWndInfo *info = registry->m_playbackWnds.value(hWnd, nullptr);
    if (!info || !info->m_bSound)
        return 0;
    const int result = P_Client_CloseSound(hWnd);
    // A stream the SDK no longer knows has no sound left to turn off.
    if (result < 0 && result != P_CLIENT_ERR_UNKNOWN_STREAM) {
        qCDebug(lcCore) << "CloseSound failed";
        return result; // the sound plays on, and stays the playback sound
    }
    registry->m_playbackSoundWnd = nullptr;
    return 0;
}

int CClient::setPlaybackVolume(void *hWnd, int volume)
{
    return P_Client_SetVolume(hWnd, volume);
}

void CClient::capturePlayback(void *hWnd)
{
    CPlayWndInfo *info = playingWindow(hWnd);
    if (!info)
        return;
    const QString folder = m_localSettings.PicPath;
    QDir().mkpath(folder);
    const QString path = captureFilePath(this, folder, info->m_strChannelId, QStringLiteral("B.bmp"));
    const int result = P_Client_CapturePicture(hWnd, QFile::encodeName(path).constData());
    if (result < 0)
        CErrorMessager::instance()->showError(result);
}

void CClient::startPlaybackRecord(void *hWnd)
{
    CPlayWndInfo *info = playingWindow(hWnd);
    if (!info)
        return;
    CDevice *device = CDeviceManager::getDeviceOfChannel(info->m_strChannelId);
    if (!device)
        return;
    const QString folder = m_localSettings.RecordPath;
    QDir().mkpath(folder);
    const QString path = captureFilePath(this, folder, info->m_strChannelId,
                                         device->manufacturer() == 1 ? QStringLiteral("B.dav") : QStringLiteral("B.h264"));
    const int result = P_Client_StartRecord(hWnd, QFile::encodeName(path).constData());
    if (result < 0) {
        CErrorMessager::instance()->showError(result);
        return;
    }
    if (!m_playbackRecordCheckTimer.isActive())
        m_playbackRecordCheckTimer.start();
    info->m_strRecordFile = path;
    info->m_recordStartTick = platform::clock()->tickMs();
    info->m_bRecording = true;
}

void CClient::stopPlaybackRecord(void *hWnd)
{
    if (!hWnd)
        return;
    CPlayWndInfo *info = CGlobalRegistry::instance()->m_playbackWnds.value(hWnd, nullptr);
    if (!info || !info->m_bRecording)
        return;
    const int result = P_Client_StopRecord(hWnd);
    if (result < 0)
        CErrorMessager::instance()->showError(result);
    if (recordStopRefused(result))
        return; // still recording
    info->m_bRecording = false;
}
