#include "cclientprivate.h"

#include <QDebug>

#include "cclient.h"

CClientPrivate::CClientPrivate(CClient *parent)
    : QObject(parent)
    , _client(parent)
{
    qRegisterMetaType<enum_P_Client_AlarmMsg>("enum_P_Client_AlarmMsg");
}

CClientPrivate::~CClientPrivate() = default;

void CClientPrivate::messageCallBack(int32_t, int32_t, const char *, int32_t, int32_t, const char *,
                                     void *)
{
}

void CClientPrivate::gpsCallBack(const char *pDeviceId, int32_t nType, const char *pData,
                                 int32_t nLen, void *pUser)
{
    if (!pUser)
        return;
    emit CClient::instance()->parseGPS(QString(pDeviceId), QByteArray(pData ? pData : ""),
                                       nLen, nType);
}

void CClientPrivate::alarmCallBack(int32_t nType, const char *pDeviceId, int32_t nChannel,
                                   int32_t nState, int32_t nParam, void *pUser)
{
    if (!pUser)
        return;
    emit CClient::instance()->alarmEmited(enum_P_Client_AlarmMsg(nType), QString(pDeviceId),
                                          nChannel, nState, nParam);
}

void CClientPrivate::logCallBack(void *, const char *pText, int32_t nLen, void *)
{
    if (pText && nLen > 0)
        qDebug() << QString::fromUtf8(pText, qstrnlen(pText, uint(nLen)));
}

int32_t CClientPrivate::realFrameCallBack(int32_t, const char *pData, int32_t nWidth,
                                          int32_t nHeight, intptr_t hWnd)
{
    emit CClient::instance()->bufferChanged(pData, nWidth, nHeight, long(hWnd));
    return 1;
}

int32_t CClientPrivate::playbackFrameCallBack(int32_t, const char *pData, int32_t nWidth,
                                              int32_t nHeight, intptr_t hWnd)
{
    emit CClient::instance()->bufferChanged(pData, nWidth, nHeight, long(hWnd));
    return 1;
}

int32_t CClientPrivate::infoFrameCallBack(int32_t, int32_t, int32_t nSubType, const char *pData,
                                          int32_t nSize, intptr_t hWnd)
{
    emit CClient::instance()->infoFrameCallBack(nSubType, pData, nSize, long(hWnd));
    return 1;
}

int32_t CClientPrivate::streamHook1(intptr_t, intptr_t, intptr_t, intptr_t)
{
    return 1;
}

int32_t CClientPrivate::streamHook2(intptr_t, intptr_t, intptr_t, intptr_t)
{
    return 1;
}

void CClientPrivate::progressCallBack(int32_t, int32_t, void *)
{
}
