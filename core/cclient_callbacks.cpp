#include "cclient.h"

#include "cclientprivate.h"

#include <cstring>

bool CClient::isOldServer() const
{
    return m_serverVersion < QLatin1String("20180314");
}

int CClient::connectPlaybackByTime(void *hWnd, const QByteArray &channelId, int recordType,
                                   int source, const int32_t begin[6], const int32_t end[6])
{
    P_Client_PlayByTimeInfo_V2 info;
    std::memset(&info, 0, sizeof info);
    qstrncpy(info.szChannelId, channelId.constData(), sizeof info.szChannelId);
    info.hWnd = hWnd;
    info.nRecordType = recordType;
    info.nSource = source;
    for (int i = 0; i < 6; ++i) {
        info.nBegin[i] = begin[i];
        info.nEnd[i] = end[i];
    }
    info.pStreamHook1 = &CClientPrivate::streamHook1;
    info.pStreamHook2 = &CClientPrivate::streamHook2;
    info.pFrameCallBack = &CClientPrivate::playbackFrameCallBack;
    info.pInfoFrameCallBack = &CClientPrivate::infoFrameCallBack;
    info.pUser = m_private;
    info.nFlag = 1;
    return P_Client_PlaybackByTime_V2(&info, &CClientPrivate::progressCallBack, m_private);
}
