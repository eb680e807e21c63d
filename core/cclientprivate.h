#pragma once
// The object whose pointer the SDK callbacks carry: turns SDK events into Qt signals.
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>

#include "corsett.h"
#include "modalseam.h"

class CClient;
class CErrorMessager;
class CPlayWndInfo;

// The path of a captured picture or a recording: the folder, the channel's device and channel
// name escaped for a file name, "_", the time to the second, then the tail (".bmp", "B.h264").
// A name that exists, or was handed out in this second, gets "_2", "_3", ... before its extension.
QString captureFilePath(const CClient *client, const QString &folder, const QString &channelId,
                        const QString &tail);
// A recording stop the SDK refused: the recording runs on. A stop that the disk cut short, or
// one that found nothing recording, did end it.
bool recordStopRefused(int result);

// The play map's lock. The SDK's report threads wait on it: a box asked while the GUI thread
// holds it (at any depth) is told once it is let go.
class PlayMapLock
{
public:
    explicit PlayMapLock(QRecursiveMutex *mutex) : m_lock(mutex) {}
    void unlock()
    {
        m_lock.unlock();
        m_hold.end();
    }

private:
    ModalSeam::Hold m_hold;
    QMutexLocker m_lock;
};

class CClientPrivate : public QObject
{
    Q_OBJECT
public:
    explicit CClientPrivate(CClient *parent);
    ~CClientPrivate() override;

    // SDK callbacks; the user value is the CClientPrivate pointer.
    static void messageCallBack(int32_t nType, int32_t nParam, const char *pText, int32_t nReserved,
                                int32_t nValue, const char *pData, void *pUser);
    static void gpsCallBack(const char *pDeviceId, int32_t nType, const char *pData, int32_t nLen,
                            void *pUser);
    static void alarmCallBack(int32_t nType, const char *pDeviceId, int32_t nChannel, int32_t nState,
                              int32_t nParam, void *pUser);
    static void logCallBack(void *pReserved, const char *pText, int32_t nLen, void *pUser);
    static int32_t realFrameCallBack(int32_t nReserved, const char *pData, int32_t nWidth,
                                     int32_t nHeight, intptr_t hWnd);
    static int32_t playbackFrameCallBack(int32_t nReserved, const char *pData, int32_t nWidth,
                                         int32_t nHeight, intptr_t hWnd);
    static int32_t infoFrameCallBack(int32_t nReserved1, int32_t nReserved2, int32_t nSubType,
                                     const char *pData, int32_t nSize, intptr_t hWnd);
    static int32_t streamHook1(intptr_t a, intptr_t b, intptr_t c, intptr_t d);
    static int32_t streamHook2(intptr_t a, intptr_t b, intptr_t c, intptr_t d);
    static void progressCallBack(int32_t nHandle, int32_t nPercent, void *pUser);

signals:
    void cmsServerStatus(int nStatus);
    void deviceStatusChanged(QString deviceId, int status);
    void deviceChannelStatusChanged(QString channelId, int status);
    void deviceListChanged();
    void onGetInputList();
    void videoOpened(int handle);
    void videoFailed(int handle);
    void videoClosed(int handle);
    void playBackClosed(int handle);
    void playBackFiled(int handle, int type);
    void updatePrePoint(QString szCameraId);
    // A download's progress, with its task's id.
    void process(int taskId, int pos);
    void captureResult(int result, QString path);
    void captureFinished(QString path);
    void videoException(int nType, QString szDeviceID);
    void getEmapResult(int nResult, QString pError);
    void grantResult(int param, QString text, int value);
    void restartApp(int nType);
    void talkResult(int nType, int nResult, int nHanlde, QString strDevID);
    void updateOrganization(char *pDoc, int length);

public:
    // The alarm manager and the TV-wall device registry live in libraries above this one; they
    // install how they are made (the alarm manager as a child of the companion).
    using ChildMaker = QObject *(*)(QObject *parent);
    using InstanceGetter = QObject *(*)();
    static void setAlarmManagerMaker(ChildMaker maker);
    static void setMatrixConnectGetter(InstanceGetter getter);
    QObject *alarmManager() const { return m_alarmManager; }

    // The restore after the server link is back waits this long (ms).
    void setRestoreDelay(int ms) { m_restoreDelayMs = ms; }
    int restartPrompts() const { return m_restartPrompts; }
    // The server's restart is offered again, as in a new run of the program (tests start one).
    void forgetRestartPrompts() { m_restartPrompts = 0; }
    // A seek's stop of a stream the SDK had ended already: the window reopens at the time asked
    // now, as at the stream's close report, which may still be on its way with its end report.
    void reopenAfterStop(int handle, CPlayWndInfo *info) { closePlayback(handle, info); }
    // An organisation load reads the device's state from the SDK now (GUI thread): the device's
    // state reports that came before are older than what it reads.
    void noteDeviceStateRead(const QString &deviceId) { m_stateReadAfter.insert(deviceId, m_stateReports.load()); }
    // The device state report relayed now came before a load read the device's state.
    bool relayingReadPastState() const { return m_relayingReadPast; }

private slots:
    void onCmsServerStatus(int nStatus);
    void onChangeDeviceStatus(QString deviceId, int status);
    void onCaptureResult(int nResult, QString path);
    void onOpenVideoResult(int handle, int result);
    void onVideoOpened(int handle);
    void onVideoException(int nType, QString channelId);
    void onPlayBackClosed(int handle);
    // The stream's close, reported (info null: the window found by the handle) or not yet.
    void closePlayback(int handle, CPlayWndInfo *unreported);
    void onGetEmapResult(int nResult, QString text);
    void onGrantResult(int param, QString text, int value);
    void onTalkResult(int nType, int nResult, int nHandle, QString deviceId);
    void onRestartApp(int nType);

private:
    void connectCallbacks();
    void handleMessage(int nType, int nParam, const QString &text, int nValue, const char *pData);
    void relayDeviceState(const QString &deviceId, int status, quint64 report);

    CErrorMessager *m_errorMessager = nullptr;
    QObject *m_matrixConnect = nullptr;
    CClient *_client = nullptr;
    QObject *m_alarmManager = nullptr;
    int m_restartPrompts = 0;
    int m_restoreDelayMs = 2000;
    // The restore that waits after the link is back; a new loss stops it.
    class QTimer *m_restoreTimer = nullptr;
    // Device state reports, numbered as they come; per device, the number reached when a load
    // last read its state.
    std::atomic<quint64> m_stateReports{0};
    QHash<QString, quint64> m_stateReadAfter;
    bool m_relayingReadPast = false;
};
