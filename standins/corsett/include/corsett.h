/*
 * Corsett client SDK: the plain C interface through which the client reaches the
 * management server.
 *
 * Conventions
 *  - Results are int32_t: 0 or more is success (a handle where one is returned),
 *    a negative value is a failure code.
 *  - Texts are zero-terminated 8-bit strings owned by the caller for the duration of
 *    the call. Channel and device ids fit 32-byte fields.
 *  - A stream is addressed by the native handle of the window the SDK draws into, or
 *    by the play handle that the open returned.
 *  - Size, then copy: organisation, server documents and cruises are first asked with
 *    a null buffer for their length; the caller allocates, zeroes and frees.
 *  - Callbacks are called on threads of the SDK; data passed to a callback is valid
 *    only during the call. User values are pointer-sized.
 *
 * Functions the SDK exports only by ordinal carry a name that says their role and a
 * comment with the ordinal.
 */
#ifndef CORSETT_H
#define CORSETT_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#  if defined(CORSETT_BUILD)
#    define CORSETT_API __declspec(dllexport)
#  else
#    define CORSETT_API __declspec(dllimport)
#  endif
#else
#  define CORSETT_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- common values ---------------------------------------------------------------- */

#define P_CLIENT_ID_LEN 32

/* Login results (ordinal 4). */
#define P_CLIENT_LOGIN_TIMEOUT          (-2)
#define P_CLIENT_LOGIN_NO_USER          (-3)
#define P_CLIENT_LOGIN_BAD_PASSWORD     (-4)
#define P_CLIENT_LOGIN_ALREADY          (-5)
#define P_CLIENT_LOGIN_NO_CONNECT       (-6)
#define P_CLIENT_LOGIN_GROUP_LIST_TIMEOUT (-7)
#define P_CLIENT_LOGIN_GROUP_INFO_TIMEOUT (-8)
#define P_CLIENT_LOGIN_PARSE_FAILED     (-9)
#define P_CLIENT_LOGIN_NO_PERMISSION    (-10)
#define P_CLIENT_LOGIN_INVALID_USER_ID  (-11)
#define P_CLIENT_LOGIN_ABNORMAL         (-12)
#define P_CLIENT_LOGIN_LOCKED           (-13)
#define P_CLIENT_LOGIN_NOT_ACTIVATED    (-14)
#define P_CLIENT_LOGIN_NO_SCHEME        (-15)
#define P_CLIENT_LOGIN_CHANGE_CMS       (-506)

/* Other failure codes. */
#define P_CLIENT_ERR_FAILED             (-1)
#define P_CLIENT_ERR_NOT_LOGGED_IN      (-100)
#define P_CLIENT_ERR_RTSP_ACK           (-101)
#define P_CLIENT_ERR_BUFFER_TOO_SMALL   (-102)
#define P_CLIENT_ERR_BAD_ARGUMENT       (-103)
#define P_CLIENT_ERR_MTS_DISCONNECT     (-106)
#define P_CLIENT_ERR_UNKNOWN_STREAM     (-111)
#define P_CLIENT_ERR_NO_RIGHT           (-113)
#define P_CLIENT_ERR_DEVICE_OFFLINE     (-114)
#define P_CLIENT_ERR_LOGIN_DEVICE       (-115)
#define P_CLIENT_ERR_NOT_FOUND          (-116)
#define P_CLIENT_ERR_NOT_READY          (-199)
#define P_CLIENT_ERR_NO_CONNECT         (-601)

/* Message callback types. */
typedef enum enum_P_Client_MsgType {
    P_CLIENT_MSG_SERVER_LINK = 0,     /* param: 0 lost, other values back */
    P_CLIENT_MSG_ORGANIZATION = 1,    /* param 8: data = organisation document, value = length; else grant */
    P_CLIENT_MSG_DEVICE_STATE = 2,    /* text: device id, param: online state */
    P_CLIENT_MSG_VIDEO_EXCEPTION = 3, /* param: exception type, data: channel id */
    P_CLIENT_MSG_USER_MODIFIED = 4,
    P_CLIENT_MSG_USER_LOCKED = 5,
    P_CLIENT_MSG_DEVICE_LIST = 6,
    P_CLIENT_MSG_EMAP_CHANGED = 7,
    P_CLIENT_MSG_LIVE_STATE = 8,      /* param: state, value: play handle, data: window handle */
    P_CLIENT_MSG_PLAYBACK_STATE = 9,  /* param: state, value: play handle, data: window handle */
    P_CLIENT_MSG_PLAYBACK_CLOSED = 10,/* value: play handle */
    P_CLIENT_MSG_TALK = 11,           /* param: result, value: handle, text: device id */
    P_CLIENT_MSG_PRESETS = 12,        /* param >= 0, data: camera id */
    P_CLIENT_MSG_SERVER_VERSION = 13, /* data: version text */
    P_CLIENT_MSG_CAPTURE_OR_EMAP = 14,/* param 0 snapshot, 1 e-map; value: result; data: path/error */
    P_CLIENT_MSG_CLOSE_ALL_VIDEO = 15,
    P_CLIENT_MSG_CHANNEL_STATE = 16,  /* text: channel id, param: state */
    P_CLIENT_MSG_RECORD_ENDED = 17    /* param: result (negative: out of room, the file keeps the
                                         pictures written whole); data: path of the recording */
} enum_P_Client_MsgType;

/* Live stream states of message type 8 (negative values are error codes). */
#define P_CLIENT_STREAM_OPENED          0
#define P_CLIENT_STREAM_CLOSED          1
#define P_CLIENT_STREAM_REQUEST_CHANNEL 2
#define P_CLIENT_STREAM_REQUEST_RTSP    3
#define P_CLIENT_STREAM_WAITING_DATA    4

/* Organisation message parameter that carries a document. */
#define P_CLIENT_ORG_DOCUMENT 8

/* Alarm types of the alarm callback. */
typedef enum enum_P_Client_AlarmMsg {
    P_CLIENT_ALARM_NONE = 0,
    P_CLIENT_ALARM_VIDEO_LOST = 1,
    P_CLIENT_ALARM_EXTERNAL = 2,
    P_CLIENT_ALARM_MOTION_DETECT = 3,
    P_CLIENT_ALARM_VIDEO_SHELTER = 4,
    P_CLIENT_ALARM_DISK_FULL = 5,
    P_CLIENT_ALARM_DISK_FAULT = 6,
    P_CLIENT_ALARM_VIDEO_ANALYZE = 7,
    P_CLIENT_ALARM_OVERSPEED = 8,
    P_CLIENT_ALARM_FIBER_TRACK = 9,
    P_CLIENT_ALARM_CROSSLINE = 10,
    P_CLIENT_ALARM_CROSSNET = 11,
    P_CLIENT_ALARM_WANDER = 12,
    P_CLIENT_ALARM_CONVERSE = 13,
    P_CLIENT_ALARM_STATIC = 14,
    P_CLIENT_ALARM_SAVIA_LOST = 15,
    P_CLIENT_ALARM_DAMAGE = 16,
    P_CLIENT_ALARM_SMOKE = 17,
    P_CLIENT_ALARM_WIRE_RED = 18,
    P_CLIENT_ALARM_HUMAN_DETECT = 19
} enum_P_Client_AlarmMsg;

/* Right types of P_Client_CheckDeviceRight. */
#define P_CLIENT_RIGHT_LIVE     1
#define P_CLIENT_RIGHT_PLAYBACK 2
#define P_CLIENT_RIGHT_PTZ      3

/* Server document types (ordinals 44, 45). */
#define P_CLIENT_DOC_MONITOR_SCHEME 1
#define P_CLIENT_DOC_EMAP           2
#define P_CLIENT_DOC_ALARM_GLOBAL   3
#define P_CLIENT_DOC_ALARM_ENABLE   4
#define P_CLIENT_DOC_ALARM_LINK     5
#define P_CLIENT_DOC_PRE_PROGRAM    6

/* Device configuration commands (ordinals 25, 26). */
#define P_CLIENT_CFG_CHANNEL_TITLES 2
#define P_CLIENT_CFG_GPS_TRACK      11
#define P_CLIENT_CFG_DECODER_CHANNEL 12
#define P_CLIENT_CFG_DECODER_SPLIT  13
#define P_CLIENT_CFG_TITLE_BITMAP   18

/* ---- callbacks -------------------------------------------------------------------- */

/* Message: type, parameter, text, unused, value, data, user value. */
typedef void (*P_Client_MessageCallBack)(int32_t nType, int32_t nParam, const char* pText,
                                         int32_t nReserved, int32_t nValue, const char* pData,
                                         void* pUser);
/* GPS: device id, type, data (NUL-terminated), length, user value. */
typedef void (*P_Client_GpsCallBack)(const char* pDeviceId, int32_t nType, const char* pData,
                                     int32_t nLen, void* pUser);
/* Alarm: alarm type, device id, channel, state, parameter, user value. */
typedef void (*P_Client_AlarmCallBack)(int32_t nType, const char* pDeviceId, int32_t nChannel,
                                       int32_t nState, int32_t nParam, void* pUser);
/* Log: unused, text, length (bounds the text), user value. */
typedef void (*P_Client_LogCallBack)(void* pReserved, const char* pText, int32_t nLen, void* pUser);
/* Decoded YUV 4:2:0 frame: unused, data, width, height, window handle. Returns 1. */
typedef int32_t (*P_Client_FrameCallBack)(int32_t nReserved, const char* pData, int32_t nWidth,
                                          int32_t nHeight, intptr_t hWnd);
/* Information frame: two unused, sub-type, data, size, window handle. Returns 1. */
typedef int32_t (*P_Client_InfoFrameCallBack)(int32_t nReserved1, int32_t nReserved2, int32_t nSubType,
                                              const char* pData, int32_t nSize, intptr_t hWnd);
/* Stream hook of an open request: four unused arguments. Returns 1. */
typedef int32_t (*P_Client_StreamHook)(intptr_t a, intptr_t b, intptr_t c, intptr_t d);
/* Stream data of a time playback requested with nFlag 3 (P_Client_PlayByTimeInfo_V2 carries it in
   pStreamHook2): play handle, data type (1 video), unused, the block (valid during the call only),
   two unused, the block's length, its time in seconds since 1970 (UTC), the request's pUser.
   Returns non-zero when the block was taken. Called on the stand-in's thread. */
typedef int32_t (*P_Client_PlaybackDataCallBack)(int64_t nHandle, int32_t nType, int32_t nReserved1,
                                                 const char* pData, int32_t nReserved2, int32_t nReserved3,
                                                 int32_t nLength, int64_t nTime, void* pUser);
#define P_CLIENT_PLAY_DATA_FLAG 3
/* Progress of a playback or download: handle, percent, user value. */
typedef void (*P_Client_ProgressCallBack)(int32_t nHandle, int32_t nPercent, void* pUser);

/* ---- records ---------------------------------------------------------------------- */

/* Live open request of P_Client_ConnectRealPlay_V2; zero it, then set the fields. */
typedef struct P_Client_RealInfo_V2 {
    char szChannelId[P_CLIENT_ID_LEN];   /*  0 */
    int32_t nStream;                     /* 32 */
    int32_t nPad0;                       /* 36 */
    void* hWnd;                          /* 40 */
    P_Client_StreamHook pStreamHook1;    /* 48 */
    P_Client_StreamHook pStreamHook2;    /* 56 */
    P_Client_FrameCallBack pFrameCallBack; /* 64 */
    void* pReserved1;                    /* 72, zero */
    P_Client_InfoFrameCallBack pInfoFrameCallBack; /* 80 */
    int64_t nReserved2;                  /* 88, zero */
    int32_t nFlag;                       /* 96, 1 */
    int32_t nPad1;                       /* 100 */
} P_Client_RealInfo_V2;

/* Live open request of the older open (ordinal 7). */
typedef struct P_Client_RealInfo {
    char szChannelId[P_CLIENT_ID_LEN];   /*  0 */
    int32_t nStream;                     /* 32 */
    int32_t nPad0;                       /* 36 */
    void* hWnd;                          /* 40 */
    void* pReserved1;                    /* 48, null */
    void* pReserved2;                    /* 56, null */
    uint8_t bFlag;                       /* 64, 1 */
    uint8_t pad[7];
} P_Client_RealInfo;

/* Time playback request of P_Client_PlaybackByTime_V2. */
typedef struct P_Client_PlayByTimeInfo_V2 {
    char szChannelId[P_CLIENT_ID_LEN];   /*   0 */
    void* hWnd;                          /*  32, window (or TV-wall child frame) */
    int32_t nSource;                     /*  40, 0 platform, 1 device */
    int32_t nBegin[6];                   /*  44, year month day hour minute second */
    int32_t nEnd[6];                     /*  68 */
    int32_t nRecordType;                 /*  92 */
    P_Client_StreamHook pStreamHook1;    /*  96 */
    P_Client_StreamHook pStreamHook2;    /* 104, or the stream data callback */
    P_Client_FrameCallBack pFrameCallBack; /* 112 */
    P_Client_InfoFrameCallBack pInfoFrameCallBack; /* 120 */
    void* pUser;                         /* 128 */
    int32_t nFlag;                       /* 136, delivery mode */
    int32_t nPad;                        /* 140 */
} P_Client_PlayByTimeInfo_V2;

/* Record query (ordinal 12). */
typedef struct P_Client_RecordQuery {
    char szChannelId[P_CLIENT_ID_LEN];   /*   0 */
    int32_t nSource;                     /*  32, 0 platform, 1 device */
    int32_t nRecordType;                 /*  36 */
    char reserved[32];                   /*  40, zero */
    int32_t nBegin[6];                   /*  72 */
    int32_t nEnd[6];                     /*  96 */
} P_Client_RecordQuery;

/* One result of a record query (ordinal 13). */
typedef struct P_Client_RecordInfo {
    int32_t nReserved;                   /*   0 */
    int32_t nBegin[6];                   /*   4 */
    int32_t nEnd[6];                     /*  28 */
    char szText[256];                    /*  52, UTF-8, parts separated by '#' */
    int32_t nSizeKb;                     /* 308 */
    char reserved[80];                   /* 312 */
} P_Client_RecordInfo;

/* Download by time (ordinal 29). */
typedef struct P_Client_DownloadInfo {
    char szChannelId[P_CLIENT_ID_LEN];   /*   0 */
    int32_t nSource;                     /*  32 */
    int32_t nPad0;                       /*  36 */
    int32_t nBegin[6];                   /*  40 */
    int32_t nEnd[6];                     /*  64 */
    int32_t nRecordType;                 /*  88 */
    int32_t nPad1;                       /*  92 */
    P_Client_ProgressCallBack pProgress; /*  96 */
    int64_t nReserved;                   /* 104, zero */
    void* pUser;                         /* 112 */
} P_Client_DownloadInfo;

/* Record query results per query: the device answers 64 at the most, the platform 500. */
#define P_CLIENT_RECORD_PAGE_DEVICE   64
#define P_CLIENT_RECORD_PAGE_PLATFORM 500

/* Record query failures (ordinal 12). */
#define P_CLIENT_QUERY_INVALID_TIME   (-200)
#define P_CLIENT_QUERY_INVALID_SOURCE (-201)
#define P_CLIENT_QUERY_INVALID_TYPE   (-202)
#define P_CLIENT_QUERY_INVALID_PARAM  (-203)
#define P_CLIENT_QUERY_NO_CAMERA      (-204)
#define P_CLIENT_QUERY_NO_RIGHT       (-205)
#define P_CLIENT_QUERY_TIMEOUT        (-206)
#define P_CLIENT_QUERY_LOGIN_DEVICE   (-207)
#define P_CLIENT_QUERY_FAILED         (-208)
#define P_CLIENT_QUERY_NO_MTSS        (-209)
#define P_CLIENT_QUERY_NO_RECORD      (-210)
#define P_CLIENT_QUERY_SS_EXCEPTION   (-211)

/* Playback control codes (ordinal 21). */
#define P_CLIENT_PLAY_NORMAL   0
#define P_CLIENT_PLAY_FAST     1
#define P_CLIENT_PLAY_SLOW     2
#define P_CLIENT_PLAY_PAUSE    3
#define P_CLIENT_PLAY_RESUME   4
#define P_CLIENT_PLAY_STEP_BACK 5
#define P_CLIENT_PLAY_STEP     6

/* One preset of the preset list (ordinal 47). */
typedef struct PresetEntry {
    uint8_t nNumber;                     /* 1..254 */
    uint8_t reserved[35];
} PresetEntry;

#define P_CLIENT_PRESET_BUFFER_SIZE 9220  /* 4-byte header + 256 entries */
#define P_CLIENT_PRESET_MAX 256

/* Command 11 record: GPS track of a device. */
typedef struct GpsTrackQuery {
    int32_t nBegin[6];                   /*  0 */
    int32_t nEnd[6];                     /* 24 */
    int32_t nCount;                      /* 48, filled by the SDK */
    int32_t nPad;                        /* 52 */
    double* pPoints;                     /* 56, nCount points of two doubles; null on the first call */
} GpsTrackQuery;

/* Command 13 record: split of a decoder. */
typedef struct DecoderSplitRecord {
    int32_t nSplitMode;
    int32_t nWindow;
} DecoderSplitRecord;

/* Command 2 block: 64 channel names of 64 bytes. */
typedef struct ChannelTitleBlock {
    char szTitle[64][64];
} ChannelTitleBlock;

/* Command 18 block: 1-bit bitmap of a device name. */
typedef struct TitleBitmapBlock {
    int32_t nWidth;
    int32_t nHeight;
    uint8_t bitmap[36864];
} TitleBitmapBlock;

#define P_CLIENT_DECODER_CHANNEL_CFG_SIZE 19356
#define P_CLIENT_DECODER_ALL_CHANNEL_CFG_SIZE 1238784

/* Fence information of P_Client_GetFenceInfo. */
typedef struct P_Client_FenceInfo {
    int32_t nFenceId;
    int32_t nType;
    char szName[128];
    int32_t nPointCount;
    char szPoints[200][32];
} P_Client_FenceInfo;

#define P_CLIENT_FENCE_LIST_SIZE 2048
#define P_CLIENT_MTS_ADDRESS_SIZE 64
#define P_CLIENT_PLAYBACK_GPS_SIZE 256

/* ---- connection ------------------------------------------------------------------- */

CORSETT_API int32_t P_Client_SetMessageCallBack(P_Client_MessageCallBack cb, void* pUser); /* ordinal 1 */
CORSETT_API int32_t P_Client_Cleanup(void);                                               /* ordinal 2 */
CORSETT_API int32_t P_Client_SetAlarmCallBack(P_Client_AlarmCallBack cb, void* pUser);     /* ordinal 3 */
CORSETT_API int32_t P_Client_Login(const char* pAddress, uint32_t nPort, const char* pUser,
                                   const char* pPassword, int32_t nTimeoutMs);              /* ordinal 4 */
CORSETT_API int32_t P_Client_SetLogCallBack(P_Client_LogCallBack cb, void* pUser);         /* ordinal 33 */
CORSETT_API int32_t P_Client_SetGpsCallBack(P_Client_GpsCallBack cb, void* pUser);         /* ordinal 46 */
CORSETT_API int32_t P_Client_SetOption(int32_t nValue);                                    /* ordinal 61 */
CORSETT_API int32_t P_Client_CheckDeviceRight(const char* pDeviceId, int32_t nChannel, int32_t nRightType);

/* ---- live video ------------------------------------------------------------------- */

CORSETT_API int32_t P_Client_ConnectRealPlay_V2(const P_Client_RealInfo_V2* pInfo);
CORSETT_API int32_t P_Client_ConnectRealPlay(const P_Client_RealInfo* pInfo);              /* ordinal 7 */
CORSETT_API int32_t P_Client_StopRealPlay(void* hWnd, int32_t nReserved);                  /* ordinal 8 */
CORSETT_API int32_t P_Client_StopPlayHandle(int32_t nHandle, int32_t nReserved);           /* ordinal 50 */
CORSETT_API int32_t P_Clinet_SetOSDEnalble(void* hWnd, int32_t bEnable);

/* ---- sound, talk, capture, recording ---------------------------------------------- */

CORSETT_API int32_t P_Client_CapturePicture(void* hWnd, const char* pPath);                /* ordinal 22 */
CORSETT_API int32_t P_Client_OpenSound(void* hWnd);                                        /* ordinal 23 */
CORSETT_API int32_t P_Client_CloseSound(void* hWnd);                                       /* ordinal 24 */
CORSETT_API int32_t P_Client_StartTalk(const char* pDeviceId, int32_t nReserved1, int32_t nReserved2); /* ordinal 10 */
CORSETT_API int32_t P_Client_StopTalk(int32_t nHandle);                                   /* ordinal 11 */
CORSETT_API int32_t P_Client_StartRecord(void* hWnd, const char* pPath);                   /* ordinal 38 */
CORSETT_API int32_t P_Client_StopRecord(void* hWnd);                                       /* ordinal 39 */
CORSETT_API int32_t P_Client_SetFluency(void* hWnd, int32_t nLevel);                       /* ordinal 43 */
CORSETT_API int32_t P_Client_H264ToMp4(const char* pSource, const char* pTarget);
CORSETT_API int32_t P_Client_H264ToMp4Progress(int32_t nJob);

/* ---- settings --------------------------------------------------------------------- */

CORSETT_API int32_t P_Client_IsConvertToMp4(int32_t bConvert);

/* ---- PTZ, colour, zoom, GPS, fences ----------------------------------------------- */

CORSETT_API int32_t P_Client_PtzControl(const char* pId, int32_t nCommand, int32_t nParam1,
                                        int32_t nParam2, int32_t nParam3, int32_t bStop);   /* ordinal 9 */
CORSETT_API int32_t P_Client_SetVideoColor(void* hWnd, int32_t nBrightness, int32_t nContrast,
                                           int32_t nSaturation, int32_t nHue);             /* ordinal 41 */
/* pBuffer: P_CLIENT_PRESET_BUFFER_SIZE bytes. */
CORSETT_API int32_t P_Client_GetPresetList(const char* pId, char* pBuffer);                /* ordinal 47 */
/* Null buffer: returns the length of the cruise XML; otherwise copies at most nSize bytes. */
CORSETT_API int32_t P_Client_GetCruiseList(const char* pId, char* pBuffer, int32_t nSize); /* ordinal 48 */
CORSETT_API int32_t P_Client_SetZoomRect(void* hWnd, int32_t nLeft, int32_t nTop, int32_t nRight,
                                         int32_t nBottom, int32_t nWidth, int32_t nHeight,
                                         int32_t bElectronicZoom);                          /* ordinal 49 */
CORSETT_API int32_t P_Client_GetPlaybackGps(int32_t nPlayHandle, char* pBuffer, int32_t nSize); /* ordinal 55 */
CORSETT_API int32_t P_Client_SubscribeGps(const char* pDeviceId, int32_t bOn);             /* ordinal 56 */
/* Fence ids as a comma separated list into pBuffer (P_CLIENT_FENCE_LIST_SIZE bytes); returns the
   length of the whole list. A list that does not fit is cut and not terminated. */
CORSETT_API int32_t P_Client_GetFenceList(char* pBuffer, int32_t nSize, int32_t nTimeoutMs);
/* Fence document of one fence into pBuffer. */
CORSETT_API int32_t P_Client_GetFence(int32_t nFenceId, char* pBuffer, int32_t nSize, int32_t nTimeoutMs);
CORSETT_API int32_t P_Client_GetFenceInfo(int32_t nFenceId, P_Client_FenceInfo* pInfo, int32_t nTimeoutMs);
CORSETT_API int32_t P_Client_ModifyFence(const P_Client_FenceInfo* pInfo, int32_t nTimeoutMs);
CORSETT_API int32_t P_Client_SetFenceInfo(const char* pDeviceId, const char* pFenceIds, int32_t nTimeoutMs);

/* ---- organisation ----------------------------------------------------------------- */

CORSETT_API int32_t P_Client_GetOrganizationSize(void);                                    /* ordinal 5 */
CORSETT_API int32_t P_Client_GetOrganization(char* pBuffer, int32_t nSize);                /* ordinal 6 */
CORSETT_API int32_t P_Client_GetDeviceState(const char* pDeviceId);                        /* ordinal 40 */
CORSETT_API int32_t P_Client_GetChannelStatus(const char* pChannelId);
CORSETT_API int32_t P_Client_GetDepartment(const char* pDepartmentId);
CORSETT_API int32_t P_Client_GetChannels(const char* pDeviceId);

/* ---- server documents ------------------------------------------------------------- */

/* Null buffer: returns the document's length; otherwise copies at most nSize bytes. */
CORSETT_API int32_t P_Client_GetServerDocument(int32_t nType, char* pBuffer, int32_t nSize); /* ordinal 44 */
/* nLen 0: the text up to its first zero byte. */
CORSETT_API int32_t P_Client_SetServerDocument(int32_t nType, const char* pBuffer, int32_t nLen); /* ordinal 45 */
CORSETT_API int32_t P_Client_UpdateEmapInfo(void);

/* ---- device configuration, account, broadcast ------------------------------------- */

CORSETT_API int32_t P_Client_SetDeviceConfig(int32_t nCommand, const char* pDeviceId, int32_t nChannel,
                                             const void* pBuffer, int32_t nSize, int32_t nReserved); /* ordinal 25 */
CORSETT_API int32_t P_Client_GetDeviceConfig(int32_t nCommand, const char* pDeviceId, int32_t nChannel,
                                             void* pBuffer, int32_t nSize, int32_t* pReturned,
                                             int32_t bWait);                                /* ordinal 26 */
CORSETT_API int32_t P_Client_ModifyPassword(const char* pOldPassword, const char* pNewPassword);
/* pAddress: P_CLIENT_MTS_ADDRESS_SIZE bytes. */
CORSETT_API int32_t P_Client_GetMtsInfo(const char* pDeviceId, char* pAddress, int32_t* pPort);
CORSETT_API int32_t P_Client_StartBroadcast(const char* pDevices);
CORSETT_API int32_t P_Client_StopBroadcast(int32_t nHandle);

/* Talk broadcast to many devices: targets are added and removed at any time. */
typedef enum P_Client_AudioType {
    P_CLIENT_AUDIO_INTERCOM = 0, /* the operator's voice */
    P_CLIENT_AUDIO_FILE = 1      /* raw 8 kHz mono 16-bit PCM file */
} P_Client_AudioType;
CORSETT_API int32_t P_Client_AddDevToTalkBroadcast(const char* pDeviceId, int32_t nChannel);
CORSETT_API int32_t P_Client_RemoveDevFromTalkBroadcast(const char* pDeviceId, int32_t nChannel);
/* pFile: the PCM file for P_CLIENT_AUDIO_FILE, in the local 8-bit encoding. */
CORSETT_API int32_t P_Client_StartTalkBroadcast(P_Client_AudioType nType, const char* pFile);
CORSETT_API int32_t P_Client_StopTalkBroadcast(void);
CORSETT_API int32_t P_Client_VolumeControl(int32_t nVolume);

/* ---- playback --------------------------------------------------------------------- */

CORSETT_API int32_t P_Client_PlaybackByTime_V2(const P_Client_PlayByTimeInfo_V2* pInfo,
                                               P_Client_ProgressCallBack cb, void* pUser);
/* Stops a playback by time; the close is reported with message type 10. */
CORSETT_API int32_t P_Client_StopPlaybackByTime(int32_t nPlayHandle);                      /* ordinal 52 */
/* Current time of the playback in a window: six integers. */
CORSETT_API int32_t P_Client_GetPlaybackTime(void* hWnd, int32_t* pTime);                  /* ordinal 16 */
CORSETT_API int32_t P_Client_PlaybackControl(void* hWnd, int32_t nCode);                   /* ordinal 21 */
CORSETT_API int32_t P_Client_SetVolume(void* hWnd, int32_t nVolume);
/* Record query: a query handle (0 or more), or a failure code. */
CORSETT_API int32_t P_Client_QueryRecordOpen(const P_Client_RecordQuery* pQuery);          /* ordinal 12 */
/* 1 or more when the next result was written; 0 or less when none was (none left, or a failure). */
CORSETT_API int32_t P_Client_QueryRecordNext(int32_t nQuery, P_Client_RecordInfo* pInfo);  /* ordinal 13 */
CORSETT_API int32_t P_Client_QueryRecordClose(int32_t nQuery);                             /* ordinal 14 */
/* Download into a file; the progress callback of the record reports its percentage. */
CORSETT_API int32_t P_Client_DownloadByTime(const P_Client_DownloadInfo* pInfo, const char* pFile,
                                            const char* pExtra);                           /* ordinal 29 */
CORSETT_API int32_t P_Client_StopDownload(int32_t nHandle, int32_t nSource);               /* ordinal 30 */

/* Web service port of the management server and the port it is reached by from outside. */
CORSETT_API int32_t P_Client_GetWebPort(int32_t* pWebPort, int32_t* pDmzPort);
CORSETT_API int32_t P_Client_UpdateWebPort(void);

#ifdef __cplusplus
} /* extern "C" */
#endif

/* ---- record layout checks --------------------------------------------------------- */
#ifdef __cplusplus
#  define CORSETT_STATIC_ASSERT(c, m) static_assert(c, m)
#else
#  define CORSETT_STATIC_ASSERT(c, m) _Static_assert(c, m)
#endif
CORSETT_STATIC_ASSERT(sizeof(void*) == 8, "64-bit layout");
CORSETT_STATIC_ASSERT(offsetof(P_Client_RealInfo_V2, nStream) == 32, "RealInfo_V2 stream");
CORSETT_STATIC_ASSERT(offsetof(P_Client_RealInfo_V2, hWnd) == 40, "RealInfo_V2 window");
CORSETT_STATIC_ASSERT(offsetof(P_Client_RealInfo_V2, pStreamHook1) == 48, "RealInfo_V2 hook 1");
CORSETT_STATIC_ASSERT(offsetof(P_Client_RealInfo_V2, pStreamHook2) == 56, "RealInfo_V2 hook 2");
CORSETT_STATIC_ASSERT(offsetof(P_Client_RealInfo_V2, pFrameCallBack) == 64, "RealInfo_V2 frame");
CORSETT_STATIC_ASSERT(offsetof(P_Client_RealInfo_V2, pInfoFrameCallBack) == 80, "RealInfo_V2 info frame");
CORSETT_STATIC_ASSERT(offsetof(P_Client_RealInfo_V2, nReserved2) == 88, "RealInfo_V2 reserved");
CORSETT_STATIC_ASSERT(offsetof(P_Client_RealInfo_V2, nFlag) == 96, "RealInfo_V2 flag");
CORSETT_STATIC_ASSERT(sizeof(P_Client_RealInfo_V2) == 104, "RealInfo_V2 size");
CORSETT_STATIC_ASSERT(offsetof(P_Client_RealInfo, hWnd) == 40, "RealInfo window");
CORSETT_STATIC_ASSERT(offsetof(P_Client_RealInfo, bFlag) == 64, "RealInfo flag");
CORSETT_STATIC_ASSERT(sizeof(P_Client_RealInfo) == 72, "RealInfo size");
CORSETT_STATIC_ASSERT(offsetof(P_Client_PlayByTimeInfo_V2, hWnd) == 32, "PlayByTime window");
CORSETT_STATIC_ASSERT(offsetof(P_Client_PlayByTimeInfo_V2, nSource) == 40, "PlayByTime source");
CORSETT_STATIC_ASSERT(offsetof(P_Client_PlayByTimeInfo_V2, nBegin) == 44, "PlayByTime begin");
CORSETT_STATIC_ASSERT(offsetof(P_Client_PlayByTimeInfo_V2, nEnd) == 68, "PlayByTime end");
CORSETT_STATIC_ASSERT(offsetof(P_Client_PlayByTimeInfo_V2, nRecordType) == 92, "PlayByTime type");
CORSETT_STATIC_ASSERT(offsetof(P_Client_PlayByTimeInfo_V2, pStreamHook1) == 96, "PlayByTime hook 1");
CORSETT_STATIC_ASSERT(offsetof(P_Client_PlayByTimeInfo_V2, nFlag) == 136, "PlayByTime mode");
CORSETT_STATIC_ASSERT(offsetof(P_Client_RecordQuery, nSource) == 32, "RecordQuery source");
CORSETT_STATIC_ASSERT(offsetof(P_Client_RecordQuery, nBegin) == 72, "RecordQuery begin");
CORSETT_STATIC_ASSERT(offsetof(P_Client_RecordQuery, nEnd) == 96, "RecordQuery end");
CORSETT_STATIC_ASSERT(sizeof(P_Client_RecordQuery) == 120, "RecordQuery size");
CORSETT_STATIC_ASSERT(offsetof(P_Client_RecordInfo, nBegin) == 4, "RecordInfo begin");
CORSETT_STATIC_ASSERT(offsetof(P_Client_RecordInfo, szText) == 52, "RecordInfo text");
CORSETT_STATIC_ASSERT(offsetof(P_Client_RecordInfo, nSizeKb) == 308, "RecordInfo size field");
CORSETT_STATIC_ASSERT(sizeof(P_Client_RecordInfo) == 392, "RecordInfo size");
CORSETT_STATIC_ASSERT(offsetof(P_Client_DownloadInfo, nBegin) == 40, "DownloadInfo begin");
CORSETT_STATIC_ASSERT(offsetof(P_Client_DownloadInfo, nRecordType) == 88, "DownloadInfo type");
CORSETT_STATIC_ASSERT(offsetof(P_Client_DownloadInfo, pProgress) == 96, "DownloadInfo progress");
CORSETT_STATIC_ASSERT(offsetof(P_Client_DownloadInfo, pUser) == 112, "DownloadInfo user");
CORSETT_STATIC_ASSERT(sizeof(P_Client_DownloadInfo) == 120, "DownloadInfo size");
CORSETT_STATIC_ASSERT(offsetof(P_Client_PlayByTimeInfo_V2, pUser) == 128, "PlayByTime user");
CORSETT_STATIC_ASSERT(sizeof(P_Client_PlayByTimeInfo_V2) == 144, "PlayByTime size");
CORSETT_STATIC_ASSERT(sizeof(PresetEntry) == 36, "PresetEntry size");
CORSETT_STATIC_ASSERT(4 + P_CLIENT_PRESET_MAX * sizeof(PresetEntry) == P_CLIENT_PRESET_BUFFER_SIZE, "preset buffer");
CORSETT_STATIC_ASSERT(offsetof(GpsTrackQuery, nCount) == 48, "GpsTrackQuery count");
CORSETT_STATIC_ASSERT(offsetof(GpsTrackQuery, pPoints) == 56, "GpsTrackQuery points");
CORSETT_STATIC_ASSERT(sizeof(GpsTrackQuery) == 64, "GpsTrackQuery size");
CORSETT_STATIC_ASSERT(sizeof(DecoderSplitRecord) == 8, "DecoderSplitRecord size");
CORSETT_STATIC_ASSERT(sizeof(ChannelTitleBlock) == 4096, "ChannelTitleBlock size");
CORSETT_STATIC_ASSERT(sizeof(TitleBitmapBlock) == 36872, "TitleBitmapBlock size");
CORSETT_STATIC_ASSERT(sizeof(P_Client_FenceInfo) == 6540, "FenceInfo size");
#undef CORSETT_STATIC_ASSERT

/* ---- alarm history query (P_Client_QueryAlarm) ---------------------------------------- */
#define P_CLIENT_ALARM_TIME_LEN 128
/* Request: which alarms of which channel, between two local times "yyyy-MM-dd hh:mm:ss". */
typedef struct P_Client_QueryAlarmInfo {
    char deviceId[P_CLIENT_ID_LEN];          /*   0 */
    int32_t channel;                         /*  32 */
    int32_t alarmType;                       /*  36 */
    char beginTime[P_CLIENT_ALARM_TIME_LEN]; /*  40 */
    char endTime[P_CLIENT_ALARM_TIME_LEN];   /* 168 */
} P_Client_QueryAlarmInfo;                   /* 296 */

#ifdef __cplusplus
extern "C" {
#endif
/* Returns a NUL-terminated UTF-8 JSON text owned by the SDK, or null; give it back with
   P_Client_DeleteBuffer. *pCount is set to the number of alarm times, or to the error code
   (below 0) when the query is refused and null is returned. */
CORSETT_API char* P_Client_QueryAlarm(const P_Client_QueryAlarmInfo* pInfo, int32_t* pCount);
CORSETT_API void P_Client_DeleteBuffer(char* pBuffer);
#ifdef __cplusplus
} /* extern "C" */
static_assert(offsetof(P_Client_QueryAlarmInfo, channel) == 32, "QueryAlarmInfo channel");
static_assert(offsetof(P_Client_QueryAlarmInfo, alarmType) == 36, "QueryAlarmInfo type");
static_assert(offsetof(P_Client_QueryAlarmInfo, beginTime) == 40, "QueryAlarmInfo begin");
static_assert(offsetof(P_Client_QueryAlarmInfo, endTime) == 168, "QueryAlarmInfo end");
static_assert(sizeof(P_Client_QueryAlarmInfo) == 296, "QueryAlarmInfo size");
#endif

#endif /* CORSETT_H */
