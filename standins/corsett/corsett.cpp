// First cut of the stand-in: callbacks are kept, everything else is not ready yet.
#include "corsett.h"

namespace {
P_Client_MessageCallBack g_msg = nullptr; void* g_msgUser = nullptr;
P_Client_AlarmCallBack g_alarm = nullptr; void* g_alarmUser = nullptr;
P_Client_GpsCallBack g_gps = nullptr; void* g_gpsUser = nullptr;
P_Client_LogCallBack g_log = nullptr; void* g_logUser = nullptr;
}

extern "C" {

int32_t P_Client_SetMessageCallBack(P_Client_MessageCallBack cb, void* pUser)
{
    g_msg = cb; g_msgUser = pUser; return 0;
}

int32_t P_Client_Cleanup(void)
{
    g_msg = nullptr; g_alarm = nullptr; g_gps = nullptr; g_log = nullptr; return 0;
}

int32_t P_Client_SetAlarmCallBack(P_Client_AlarmCallBack cb, void* pUser)
{
    g_alarm = cb; g_alarmUser = pUser; return 0;
}

int32_t P_Client_Login(const char* pAddress, uint32_t nPort, const char* pUser, const char* pPassword, int32_t nTimeoutMs)
{
    (void)pAddress; (void)nPort; (void)pUser; (void)pPassword; (void)nTimeoutMs; return P_CLIENT_ERR_NOT_READY;
}

int32_t P_Client_SetLogCallBack(P_Client_LogCallBack cb, void* pUser)
{
    g_log = cb; g_logUser = pUser; return 0;
}

int32_t P_Client_SetGpsCallBack(P_Client_GpsCallBack cb, void* pUser)
{
    g_gps = cb; g_gpsUser = pUser; return 0;
}

int32_t P_Client_SetOption(int32_t nValue)
{
    (void)nValue; return 0;
}

int32_t P_Client_CheckDeviceRight(const char* pDeviceId, int32_t nChannel, int32_t nRightType)
{
    (void)pDeviceId; (void)nChannel; (void)nRightType; return P_CLIENT_ERR_NOT_READY;
}

int32_t P_Client_ConnectRealPlay_V2(const P_Client_RealInfo_V2* pInfo)
{
    (void)pInfo; return P_CLIENT_ERR_NOT_READY;
}

int32_t P_Client_ConnectRealPlay(const P_Client_RealInfo* pInfo)
{
    (void)pInfo; return P_CLIENT_ERR_NOT_READY;
}

int32_t P_Client_StopRealPlay(void* hWnd, int32_t nReserved)
{
    (void)hWnd; (void)nReserved; return P_CLIENT_ERR_NOT_READY;
}

int32_t P_Client_StopPlayHandle(int32_t nHandle, int32_t nReserved)
{
    (void)nHandle; (void)nReserved; return P_CLIENT_ERR_NOT_READY;
}

int32_t P_Clinet_SetOSDEnalble(void* hWnd, int32_t bEnable)
{
    (void)hWnd; (void)bEnable; return P_CLIENT_ERR_NOT_READY;
}

int32_t P_Client_CapturePicture(void* hWnd, const char* pPath)
{
    (void)hWnd; (void)pPath; return P_CLIENT_ERR_NOT_READY;
}

int32_t P_Client_OpenSound(void* hWnd)
{
    (void)hWnd; return P_CLIENT_ERR_NOT_READY;
}

int32_t P_Client_CloseSound(void* hWnd)
{
    (void)hWnd; return P_CLIENT_ERR_NOT_READY;
}

int32_t P_Client_StartTalk(const char* pDeviceId, int32_t nReserved1, int32_t nReserved2)
{
    (void)pDeviceId; (void)nReserved1; (void)nReserved2; return P_CLIENT_ERR_NOT_READY;
}

int32_t P_Client_StopTalk(int32_t nHandle)
{
    (void)nHandle; return P_CLIENT_ERR_NOT_READY;
}

int32_t P_Client_StartRecord(void* hWnd, const char* pPath)
{
    (void)hWnd; (void)pPath; return P_CLIENT_ERR_NOT_READY;
}

int32_t P_Client_StopRecord(void* hWnd)
{
    (void)hWnd; return P_CLIENT_ERR_NOT_READY;
}

int32_t P_Client_SetFluency(void* hWnd, int32_t nLevel)
{
    (void)hWnd; (void)nLevel; return P_CLIENT_ERR_NOT_READY;
}

int32_t P_Client_H264ToMp4(const char* pSource, const char* pTarget)
{
    (void)pSource; (void)pTarget; return P_CLIENT_ERR_NOT_READY;
}

int32_t P_Client_H264ToMp4Progress(int32_t nJob)
{
    (void)nJob; return P_CLIENT_ERR_NOT_READY;
}

int32_t P_Client_IsConvertToMp4(int32_t bConvert)
{
    (void)bConvert; return P_CLIENT_ERR_NOT_READY;
}

int32_t P_Client_PtzControl(const char* pId, int32_t nCommand, int32_t nParam1, int32_t nParam2, int32_t nParam3, int32_t bStop)
{
    (void)pId; (void)nCommand; (void)nParam1; (void)nParam2; (void)nParam3; (void)bStop; return P_CLIENT_ERR_NOT_READY;
}

int32_t P_Client_SetVideoColor(void* hWnd, int32_t nBrightness, int32_t nContrast, int32_t nSaturation, int32_t nHue)
{
    (void)hWnd; (void)nBrightness; (void)nContrast; (void)nSaturation; (void)nHue; return P_CLIENT_ERR_NOT_READY;
}

int32_t P_Client_GetPresetList(const char* pId, char* pBuffer)
{
    (void)pId; (void)pBuffer; return P_CLIENT_ERR_NOT_READY;
}

int32_t P_Client_GetCruiseList(const char* pId, char* pBuffer, int32_t nSize)
{
    (void)pId; (void)pBuffer; (void)nSize; return P_CLIENT_ERR_NOT_READY;
}

int32_t P_Client_SetZoomRect(void* hWnd, int32_t nLeft, int32_t nTop, int32_t nRight, int32_t nBottom, int32_t nWidth, int32_t nHeight, int32_t bElectronicZoom)
{
    (void)hWnd; (void)nLeft; (void)nTop; (void)nRight; (void)nBottom; (void)nWidth; (void)nHeight; (void)bElectronicZoom; return P_CLIENT_ERR_NOT_READY;
}

int32_t P_Client_GetPlaybackGps(int32_t nPlayHandle, char* pBuffer, int32_t nSize)
{
    (void)nPlayHandle; (void)pBuffer; (void)nSize; return P_CLIENT_ERR_NOT_READY;
}

int32_t P_Client_SubscribeGps(const char* pDeviceId, int32_t bOn)
{
    (void)pDeviceId; (void)bOn; return P_CLIENT_ERR_NOT_READY;
}

int32_t P_Client_GetFenceList(char* pBuffer, int32_t nSize, int32_t nTimeoutMs)
{
    (void)pBuffer; (void)nSize; (void)nTimeoutMs; return P_CLIENT_ERR_NOT_READY;
}

int32_t P_Client_GetFence(int32_t nFenceId, char* pBuffer, int32_t nSize, int32_t nTimeoutMs)
{
    (void)nFenceId; (void)pBuffer; (void)nSize; (void)nTimeoutMs; return P_CLIENT_ERR_NOT_READY;
}

int32_t P_Client_GetFenceInfo(int32_t nFenceId, P_Client_FenceInfo* pInfo, int32_t nTimeoutMs)
{
    (void)nFenceId; (void)pInfo; (void)nTimeoutMs; return P_CLIENT_ERR_NOT_READY;
}

int32_t P_Client_ModifyFence(const P_Client_FenceInfo* pInfo, int32_t nTimeoutMs)
{
    (void)pInfo; (void)nTimeoutMs; return P_CLIENT_ERR_NOT_READY;
}

int32_t P_Client_SetFenceInfo(const char* pDeviceId, const char* pFenceIds, int32_t nTimeoutMs)
{
    (void)pDeviceId; (void)pFenceIds; (void)nTimeoutMs; return P_CLIENT_ERR_NOT_READY;
}

int32_t P_Client_GetOrganizationSize(void)
{
    return P_CLIENT_ERR_NOT_READY;
}

int32_t P_Client_GetOrganization(char* pBuffer, int32_t nSize)
{
    (void)pBuffer; (void)nSize; return P_CLIENT_ERR_NOT_READY;
}

int32_t P_Client_GetDeviceState(const char* pDeviceId)
{
    (void)pDeviceId; return P_CLIENT_ERR_NOT_READY;
}

int32_t P_Client_GetChannelStatus(const char* pChannelId)
{
    (void)pChannelId; return P_CLIENT_ERR_NOT_READY;
}

int32_t P_Client_GetDepartment(const char* pDepartmentId)
{
    (void)pDepartmentId; return P_CLIENT_ERR_NOT_READY;
}

int32_t P_Client_GetChannels(const char* pDeviceId)
{
    (void)pDeviceId; return P_CLIENT_ERR_NOT_READY;
}

int32_t P_Client_GetServerDocument(int32_t nType, char* pBuffer, int32_t nSize)
{
    (void)nType; (void)pBuffer; (void)nSize; return P_CLIENT_ERR_NOT_READY;
}

int32_t P_Client_SetServerDocument(int32_t nType, const char* pBuffer, int32_t nLen)
{
    (void)nType; (void)pBuffer; (void)nLen; return P_CLIENT_ERR_NOT_READY;
}

int32_t P_Client_UpdateEmapInfo(void)
{
    return P_CLIENT_ERR_NOT_READY;
}

int32_t P_Client_SetDeviceConfig(int32_t nCommand, const char* pDeviceId, int32_t nChannel, const void* pBuffer, int32_t nSize, int32_t nReserved)
{
    (void)nCommand; (void)pDeviceId; (void)nChannel; (void)pBuffer; (void)nSize; (void)nReserved; return P_CLIENT_ERR_NOT_READY;
}

int32_t P_Client_GetDeviceConfig(int32_t nCommand, const char* pDeviceId, int32_t nChannel, void* pBuffer, int32_t nSize, int32_t* pReturned, int32_t bWait)
{
    (void)nCommand; (void)pDeviceId; (void)nChannel; (void)pBuffer; (void)nSize; (void)pReturned; (void)bWait; return P_CLIENT_ERR_NOT_READY;
}

int32_t P_Client_ModifyPassword(const char* pOldPassword, const char* pNewPassword)
{
    (void)pOldPassword; (void)pNewPassword; return P_CLIENT_ERR_NOT_READY;
}

int32_t P_Client_GetMtsInfo(const char* pDeviceId, char* pAddress, int32_t* pPort)
{
    (void)pDeviceId; (void)pAddress; (void)pPort; return P_CLIENT_ERR_NOT_READY;
}

int32_t P_Client_StartBroadcast(const char* pDevices)
{
    (void)pDevices; return P_CLIENT_ERR_NOT_READY;
}

int32_t P_Client_StopBroadcast(int32_t nHandle)
{
    (void)nHandle; return P_CLIENT_ERR_NOT_READY;
}

int32_t P_Client_PlaybackByTime_V2(const P_Client_PlayByTimeInfo_V2* pInfo, P_Client_ProgressCallBack cb, void* pUser)
{
    (void)pInfo; (void)cb; (void)pUser; return P_CLIENT_ERR_NOT_READY;
}

} // extern "C"
