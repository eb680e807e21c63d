// Playback sound, volume, snapshot and local recording of a playback window.
#include "cclient.h"
#include "corelog.h"

#include <QDir>
#include <QFile>

#include "cdevicemanager.h"
#include "cinitlanguage.h"
#include "fancymessagebox.h"
#include "savedfile.h"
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
    if (!info || !freePlaybackSoundPlace())
        return 0;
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

bool CClient::freePlaybackSoundPlace()
{
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    // One audio source at a time: a live sound or a talk that would not stop (told) keeps
    // playing, and the playback gets no sound beside it.
    if (void *live = registry->m_liveSoundWnd) {
        CPlayWndInfo *record = registry->getPlayWndInfo(live);
        onCloseSound(live);
        if (registry->m_liveSoundWnd == live && record && record->m_bSound)
            return false;
        if (record)
            record->m_bSound = false;
    }
    if (!registry->m_talkDeviceId.isEmpty()) {
        // This sound takes the place the talk kept for the live sound it turned off.
        const QList<TalkTakenSound> taken = m_talkTakenSound;
        m_talkTakenSound.clear();
        onTalk(registry->m_talkDeviceId);
        if (!registry->m_talkDeviceId.isEmpty()) {
            m_talkTakenSound = taken;
            return false;
        }
    }
    return true;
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
    // Turned off while a seek replaces the stream: the reopened stream does not take the sound.
    // The window keeps its wish (the page hands the sound to another window this way); the
    // operator's sound off clears the window's flag, and the reopen follows that.
    if (info->m_bReconnect)
        info->m_kept.soundOn = false;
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
    if (!info || !CDeviceManager::getDeviceOfChannel(info->m_strChannelId))
        return;
    const int result = beginRecordingPiece(info, true);
    if (result < 0)
        CErrorMessager::instance()->showError(result);
}

void CClient::stopPlaybackRecord(void *hWnd)
{
    if (!hWnd)
        return;
    CPlayWndInfo *info = CGlobalRegistry::instance()->m_playbackWnds.value(hWnd, nullptr);
    if (!info)
        return;
    // Stopped while a seek replaces the stream: the reopened stream records nothing.
    if (info->m_bReconnect)
        info->m_kept.recording = false;
    if (!info->m_bRecording)
        return;
    const int result = P_Client_StopRecord(hWnd);
    if (result < 0)
        CErrorMessager::instance()->showError(result);
    if (recordStopRefused(result))
        return; // still recording
    info->m_bRecording = false;
    // Kept as a live recording's stop keeps it: converted when the settings ask.
    const QString unconverted = convertRecording(info->m_strRecordFile);
    if (!unconverted.isEmpty())
        tellFileNotSaved(unconverted);
}

bool CClient::keepPlaybackPurpose(CPlayWndInfo *info, bool streamEnded)
{
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    WndPurpose kept;
    kept.valid = true;
    kept.channelId = info->m_strChannelId;
    kept.openType = info->m_nOpenType;
    kept.sound = info->m_bSound;
    kept.soundOn = info->m_bSound && registry->m_playbackSoundWnd == info->m_hWnd;
    kept.volume = info->m_nVolume;
    kept.recording = info->m_bRecording;
    kept.localRange = info->m_bLocalRange;
    kept.zoom = info->m_rcLocalRange;
    if (info->m_bRecording) {
        // The piece ends with the stream it records; a stream the SDK dropped already took its
        // recording with it. A piece whose last pictures did not fit keeps the others, told.
        const int refused = closeRecordingPiece(info);
        if (refused && !streamEnded) {
            // On the notice line: a range's end and the file watch come from reports that go
            // on arriving, and a box would run them under itself.
            FancyMessageBox::showMessage(QStringLiteral("%1: %2").arg(
                CDeviceManager::getChannelFullName(info->m_strChannelId),
                refusalText(LANGKEY("Tip.Playback recording not stopped: %1"), refused)));
            return false;
        }
        if (refused) {
            qCWarning(lcCore) << "ended playback's recording not closed:" << info->m_strRecordFile << refused;
            info->m_bRecording = false;
        }
    }
    info->m_kept = kept;
    return true;
}

void CClient::carryPlaybackPurpose(CPlayWndInfo *info)
{
    const WndPurpose kept = info->m_kept;
    info->m_kept = WndPurpose();
    if (!kept.valid || kept.channelId != info->m_strChannelId || info->m_nPlayHandle == 0)
        return;
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    void *hWnd = info->m_hWnd;
    info->m_nVolume = kept.volume;
    info->m_bSound = kept.sound;
    // A new range or file of the same playback shows what the operator zoomed into (a seek's
    // reopen has its zoom already).
    if (kept.localRange && !info->m_bLocalRange) {
        if (info->m_rcLocalRange.isNull())
            info->m_rcLocalRange = kept.zoom;
        info->setLocalRange(true);
        reapplyLocalRange(info);
    }
    // Its sound plays again unless another source took its place meanwhile; paused or stepping
    // it is the window whose sound plays, as it was.
    if (kept.soundOn && !registry->m_liveSoundWnd && registry->m_talkDeviceId.isEmpty()
        && (!registry->m_playbackSoundWnd || registry->m_playbackSoundWnd == hWnd)) {
        const int result = P_Client_OpenSound(hWnd);
        if (result >= 0) {
            registry->m_playbackSoundWnd = hWnd;
            if (kept.volume != 100 && P_Client_SetVolume(hWnd, kept.volume) < 0)
                info->m_nVolume = 100;
        } else {
            info->m_bSound = false;
            FancyMessageBox::showMessage(QStringLiteral("%1: %2").arg(
                CDeviceManager::getChannelFullName(info->m_strChannelId),
                refusalText(LANGKEY("Tip.Playback sound not turned on: %1"), result)));
        }
    } else if (kept.soundOn) {
        info->m_bSound = false;
    }
    if (kept.recording) {
        const int started = beginRecordingPiece(info, true);
        if (started < 0)
            tellPieceNotStarted(info, started, true);
    }
}

int CClient::closeRecordingPiece(CPlayWndInfo *info)
{
    const int stopped = P_Client_StopRecord(info->m_hWnd);
    if (recordStopRefused(stopped))
        return stopped;
    if (stopped == P_CLIENT_ERR_FAILED)
        WriteFailures::report(info->m_strRecordFile);
    info->m_bRecording = false;
    const QString unconverted = convertRecording(info->m_strRecordFile);
    if (!unconverted.isEmpty())
        WriteFailures::report(unconverted);
    return 0;
}

bool CClient::endPlaybackRecording(CPlayWndInfo *info, bool tell)
{
    if (!info->m_bRecording)
        return false;
    if (const int refused = closeRecordingPiece(info)) {
        qCWarning(lcCore) << "playback recording not stopped:" << info->m_strRecordFile << refused;
        return false;
    }
    if (tell)
        tellPlaybackRecordingEnded(info->m_strChannelId);
    return true;
}

void CClient::tellPlaybackRecordingEnded(const QString &channelId)
{
    QString text = CInitLanguage::text(LANGKEY("Tip.Recording ended with the playback: %s"));
    text.replace(QLatin1String("%s"), CDeviceManager::getChannelFullName(channelId));
    FancyMessageBox::showMessage(text);
}
