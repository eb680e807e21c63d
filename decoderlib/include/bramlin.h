/* Bramlin: control of network video decoders over TCP (port 9881).
 *
 * Plain C interface. Every call blocks on the caller's thread; the library starts no thread.
 * Every function that talks to a decoder takes the connection's socket handle (0 = none) last.
 * Results: 0 success, negative = error of that function, positive = the decoder's status byte.
 * Functions that return a record or list report their code through the int out-argument err.
 * Every record or list the library returns is released with its own free function.
 *
 * Answers in step: an answer is taken only as the answer to the request it follows. A connection
 * is out of step when bytes are already waiting as a request is about to be sent, when a reply
 * frame carries the command bytes of another request (group and code of a control command,
 * operation and object of a data command), or when bytes follow the last announced packet of a
 * reply (one packet or many). The library then drops the connection (shuts it down) and the call
 * fails with the code it gives for a failed exchange, or with its code for a wrong echo where it
 * has one; every later call on the connection fails at once (NetworkHdKeepAlive with -1), so its
 * owner logs out and logs in again. The protocol carries no request number: a stray frame that
 * arrives only after the next request was sent, and that carries that request's command bytes,
 * cannot be told from its answer.
 *
 * Time-outs: each reply frame is awaited for 3000 ms (the first from the end of its request, a
 * further packet of a reply from the end of the packet before it), and a reply of several packets
 * must be whole within 30 s of its request; one that is not drops the connection.
 */
#ifndef BRAMLIN_H
#define BRAMLIN_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#  if defined(BRAMLIN_BUILD)
#    define BRAMLIN_API __declspec(dllexport)
#  else
#    define BRAMLIN_API __declspec(dllimport)
#  endif
#else
#  define BRAMLIN_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Socket handle of one decoder connection; 0 means no connection. */
typedef int64_t HdSocket;

/* Buffer sizes the caller provides for texts the library copies out. */
#define HD_COMMAND_TEXT_SIZE 21 /* NetworkHdGetCommandToPlat */
#define HD_SERVER_TEXT_SIZE 32  /* each buffer of NetworkHdGetServerConnectStatus */

/* ---- Records (fixed layouts: 64-bit pointers, little-endian integers) ---- */

typedef struct HdUserNode {
    uint32_t id;          /* 0 is refused by the user commands */
    uint32_t rights[6];   /* right 1 to right 6, 0 or 1 */
    uint32_t type;        /* sent as one byte */
    char *name;
    char *password;       /* not filled by the user list */
    struct HdUserNode *next;
} HdUserNode;

typedef struct HdAudioNode {
    uint8_t index;        /* counted from 1 */
    uint8_t raw[4];       /* what NetworkHdSetAudioConfig sends back */
    uint8_t volumeA;      /* decoded, 0 to 27 */
    uint8_t volumeB;
    uint8_t switchA;      /* 1 when the raw byte is not 0 */
    uint8_t switchB;
    struct HdAudioNode *next;
} HdAudioNode;

typedef struct HdIpEntry {
    uint8_t raw[8];
    struct HdIpEntry *next;
} HdIpEntry;

typedef struct HdIpData {
    uint32_t more;        /* not 0 when another block follows */
    uint32_t reserved1;
    uint32_t reserved2;
    uint8_t address[20];
    HdIpEntry *entries;
    struct HdIpData *next;
} HdIpData;

typedef struct HdIpDataExt {
    uint32_t more;
    uint32_t reserved;
    uint32_t port;        /* 9881 when read; never sent */
    uint8_t raw[26];
    HdIpEntry *entries;
    struct HdIpDataExt *next;
} HdIpDataExt;

typedef struct HdWindowNo {
    uint32_t values[5];   /* values[3]: 0, 2, 5 or 7; values[4]: 0 or 1 */
} HdWindowNo;

typedef struct HdVideoOutput {
    uint8_t raw[8];
} HdVideoOutput;

typedef struct HdDeviceInfo {
    uint8_t status;       /* reply byte 11 */
    uint8_t flags;        /* reply byte 28 */
    uint8_t flagsShifted; /* reply byte 28 >> 1 */
    uint8_t raw[16];      /* reply bytes 12 to 27 */
} HdDeviceInfo;

typedef struct HdWindowStateNode {
    uint32_t window;
    uint32_t input;
    uint32_t stream;
    char resolution[10];  /* at most 9 characters, "0*0" when longer */
    uint8_t state;        /* state digit */
    uint32_t sixth;       /* 0 when the record has none */
    struct HdWindowStateNode *next;
} HdWindowStateNode;

typedef struct HdSearchInputNode {
    char name[16];
    uint32_t number;
    struct HdSearchInputNode *next;
} HdSearchInputNode;

typedef struct HdSearchInputExtNode {
    char name[16];
    uint32_t numberA;
    uint32_t numberB;
    uint8_t small;
    struct HdSearchInputExtNode *next;
} HdSearchInputExtNode;

typedef struct HdRecordNode {
    char text[64];
    struct HdRecordNode *next;
} HdRecordNode;

/* Records of the configuration files (defined with the file functions). */
struct HdCanvas;
struct HdWinListNode;
struct HdInputTurningNode;

#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
#  ifdef __cplusplus
#    define HD_LAYOUT_ASSERT(c, m) static_assert(c, m)
#  else
#    define HD_LAYOUT_ASSERT(c, m) _Static_assert(c, m)
#  endif
HD_LAYOUT_ASSERT(sizeof(HdUserNode) == 56 && offsetof(HdUserNode, rights) == 4 &&
                 offsetof(HdUserNode, type) == 28 && offsetof(HdUserNode, name) == 32 &&
                 offsetof(HdUserNode, password) == 40 && offsetof(HdUserNode, next) == 48,
                 "HdUserNode layout");
HD_LAYOUT_ASSERT(sizeof(HdAudioNode) == 24 && offsetof(HdAudioNode, raw) == 1 &&
                 offsetof(HdAudioNode, volumeA) == 5 && offsetof(HdAudioNode, volumeB) == 6 &&
                 offsetof(HdAudioNode, switchA) == 7 && offsetof(HdAudioNode, switchB) == 8 &&
                 offsetof(HdAudioNode, next) == 16,
                 "HdAudioNode layout");
HD_LAYOUT_ASSERT(sizeof(HdIpEntry) == 16 && offsetof(HdIpEntry, next) == 8, "HdIpEntry layout");
HD_LAYOUT_ASSERT(sizeof(HdIpData) == 48 && offsetof(HdIpData, reserved1) == 4 &&
                 offsetof(HdIpData, reserved2) == 8 && offsetof(HdIpData, address) == 12 &&
                 offsetof(HdIpData, entries) == 32 && offsetof(HdIpData, next) == 40,
                 "HdIpData layout");
HD_LAYOUT_ASSERT(sizeof(HdIpDataExt) == 56 && offsetof(HdIpDataExt, port) == 8 &&
                 offsetof(HdIpDataExt, raw) == 12 && offsetof(HdIpDataExt, entries) == 40 &&
                 offsetof(HdIpDataExt, next) == 48,
                 "HdIpDataExt layout");
HD_LAYOUT_ASSERT(sizeof(HdWindowNo) == 20, "HdWindowNo layout");
HD_LAYOUT_ASSERT(sizeof(HdVideoOutput) == 8, "HdVideoOutput layout");
HD_LAYOUT_ASSERT(sizeof(HdDeviceInfo) == 19 && offsetof(HdDeviceInfo, flags) == 1 &&
                 offsetof(HdDeviceInfo, flagsShifted) == 2 && offsetof(HdDeviceInfo, raw) == 3,
                 "HdDeviceInfo layout");
HD_LAYOUT_ASSERT(sizeof(HdWindowStateNode) == 40 && offsetof(HdWindowStateNode, input) == 4 &&
                 offsetof(HdWindowStateNode, stream) == 8 &&
                 offsetof(HdWindowStateNode, resolution) == 12 &&
                 offsetof(HdWindowStateNode, state) == 22 && offsetof(HdWindowStateNode, sixth) == 24 &&
                 offsetof(HdWindowStateNode, next) == 32,
                 "HdWindowStateNode layout");
HD_LAYOUT_ASSERT(sizeof(HdSearchInputNode) == 32 && offsetof(HdSearchInputNode, number) == 16 &&
                 offsetof(HdSearchInputNode, next) == 24,
                 "HdSearchInputNode layout");
HD_LAYOUT_ASSERT(sizeof(HdSearchInputExtNode) == 40 && offsetof(HdSearchInputExtNode, numberA) == 16 &&
                 offsetof(HdSearchInputExtNode, numberB) == 20 &&
                 offsetof(HdSearchInputExtNode, small) == 24 && offsetof(HdSearchInputExtNode, next) == 32,
                 "HdSearchInputExtNode layout");
HD_LAYOUT_ASSERT(sizeof(HdRecordNode) == 72 && offsetof(HdRecordNode, next) == 64, "HdRecordNode layout");
#endif

/* ---- Login ---- */

/* info receives six values; *socketOut the new connection (0 on failure).
 * 0 logged in, 1 refused by the decoder, -1 null argument, -2 user or password over 16 characters,
 * -20 connect failed, -21 handle 0, -3 short reply, -5 wrong echo, -6 other decoder status. */
BRAMLIN_API int32_t NetworkHdLogin(const char *user, const char *password, uint32_t *info, const char *ip,
                                   HdSocket *socketOut);
/* Status byte, -2 short or no reply, or another call on the connection still under way after
 * 500 ms (it is cut short), -1 wrong echo, 0 for a connection the library had dropped. The socket
 * is closed and its login entry removed whatever the result. */
BRAMLIN_API int32_t NetworkHdLogout(HdSocket socket);
/* Byte 11 of the reply (0 when shorter), -1 nothing received, a reply frame not complete within
 * 3000 ms, or the connection out of step (a frame of another command included). Waits for a call
 * still under way on the connection (a reply of several packets may take up to 30 s). */
BRAMLIN_API int32_t NetworkHdKeepAlive(HdSocket socket);
/* Ends every call in progress at this moment, on any thread, as failed: logins still connecting or
 * waiting for their reply included (-20 or -3). The connections those calls held are dropped (the
 * next call on one fails at once; NetworkHdLogout closes it); connections without a call go on.
 * For a program that is closing and must not wait for decoders that do not answer. */
BRAMLIN_API void NetworkHdCancelAll(void);
/* Constant text; do not free. */
BRAMLIN_API const char *NetworkHdGetSdkVersion(void);

/* ---- Users ---- */
BRAMLIN_API int32_t NetworkHdAddUser(const HdUserNode *user, HdSocket socket);
BRAMLIN_API int32_t NetworkHdModifyUser(const HdUserNode *user, HdSocket socket);
BRAMLIN_API int32_t NetworkHdDeleteUser(uint32_t id, HdSocket socket);

/* ---- Window video ---- */
BRAMLIN_API int32_t NetworkHdVideoChange(uint16_t window, uint16_t input, uint8_t stream, HdSocket socket);
BRAMLIN_API int32_t NetworkHdOpenVideo(int32_t window, HdSocket socket);
BRAMLIN_API int32_t NetworkHdCloseVideo(int32_t window, HdSocket socket);
BRAMLIN_API int32_t NetworkHdOpenVideoTurning(int32_t window, HdSocket socket);
BRAMLIN_API int32_t NetworkHdCloseVideoTurning(int32_t window, HdSocket socket);
BRAMLIN_API int32_t NetworkHdModeTurnControl(uint8_t mode, HdSocket socket);
/* ip, user and password together with the two "@" at most 109 characters. */
BRAMLIN_API int32_t NetworkHdVideoChangeByIp(int32_t window, const char *ip, uint16_t numberA, uint16_t numberB,
                                             const char *user, const char *password, uint8_t stream,
                                             HdSocket socket);
/* count 1 to 1000 entries. */
BRAMLIN_API int32_t NetworkHdVideoChangeMuti(const uint16_t *windows, const uint16_t *inputs,
                                             const uint16_t *streams, int32_t count, HdSocket socket);

/* ---- Window number display ---- */
BRAMLIN_API int32_t NetworkHdSetWindowNo(const HdWindowNo *windowNo, HdSocket socket);
BRAMLIN_API int32_t NetworkHdGetWindowNo(uint32_t values[5], HdSocket socket);

/* ---- Camera control ---- */
BRAMLIN_API int32_t NetworkHdHighSpeedBallControl(int32_t command, int32_t speed, int32_t window, HdSocket socket);
BRAMLIN_API int32_t NetworkHdHighSpeedBallControlExt(int32_t command, int32_t speed, int32_t window, uint8_t extra,
                                                     HdSocket socket);
/* action: the character '1', '2' or '3'. */
BRAMLIN_API int32_t NetworkHdSetReservation(uint8_t action, uint8_t preset, int32_t window, HdSocket socket);
BRAMLIN_API int32_t NetworkHdSetReservationExt(uint8_t action, uint8_t preset, int32_t window, uint8_t extra,
                                               HdSocket socket);

/* ---- System settings ---- */
/* time: year of the century, month, day, hour, minute, second. */
BRAMLIN_API int32_t NetworkHdSetTime(const uint32_t time[6], HdSocket socket);
BRAMLIN_API int32_t NetworkHdSetIpaddr(const HdIpData *list, HdSocket socket);
BRAMLIN_API int32_t NetworkHdSetIpaddrExt(const HdIpDataExt *list, HdSocket socket);
BRAMLIN_API int32_t NetworkHdRestoreValue(HdSocket socket);
BRAMLIN_API int32_t NetworkHdRestart(HdSocket socket);
BRAMLIN_API int32_t NetworkHdSetDoubleClickViewWindows(uint32_t flag, HdSocket socket);
BRAMLIN_API int32_t NetworkHdGetDoubleClickViewWindows(uint32_t *flag, HdSocket socket);
BRAMLIN_API int32_t NetworkHdSetVideoFormat(uint32_t format, HdSocket socket);
BRAMLIN_API int32_t NetworkHdGetVideoFormat(uint32_t *format, HdSocket socket);
BRAMLIN_API int32_t NetworkHdSetRS485(uint8_t a, uint8_t b, uint8_t c, HdSocket socket);
BRAMLIN_API int32_t NetworkHdGetRS485(uint32_t *a, uint32_t *b, uint32_t *c, HdSocket socket);
BRAMLIN_API int32_t NetworkHdCallMode(int32_t mode, HdSocket socket);
BRAMLIN_API int32_t NetworkHdSetVideoOutput(const HdVideoOutput *output, HdSocket socket);
BRAMLIN_API int32_t NetworkHdSetBitRate(int8_t a, int8_t b, int8_t c, int8_t d, HdSocket socket);
BRAMLIN_API int32_t NetworkHdGetBitRate(uint8_t *a, uint8_t *b, uint8_t *c, uint8_t *d, HdSocket socket);
BRAMLIN_API int32_t NetworkHdGetWindowTurningState(int32_t window, uint32_t *state, HdSocket socket);
/* text at most 18 characters. */
BRAMLIN_API int32_t NetworkHdSetCommandToPlat(uint16_t a, uint8_t b, uint8_t c, uint8_t d, const char *text,
                                              HdSocket socket);
BRAMLIN_API int32_t NetworkHdStopCommandToPlat(HdSocket socket);
/* text: a buffer of HD_COMMAND_TEXT_SIZE bytes. Returns the number of reply bytes. */
BRAMLIN_API int32_t NetworkHdGetCommandToPlat(uint32_t *a, uint32_t *b, uint32_t *c, uint32_t *d, char *text,
                                              HdSocket socket);
BRAMLIN_API int32_t NetworkHdSetSystemMaintenance(uint8_t a, uint8_t b, HdSocket socket);
BRAMLIN_API int32_t NetworkHdGetSystemMaintenance(uint8_t *a, uint8_t *b, HdSocket socket);
/* "ip@user@password" at most 241 characters. 0 when the decoder took it; a refusal gives its
   status byte (1 to 255). */
BRAMLIN_API int32_t NetworkHdSetServerInterface(const char *ip, int32_t port, const char *user,
                                                const char *password, HdSocket socket);
/* Allocates the three texts; release them with NetworkHdFreeServerInterface. */
BRAMLIN_API int32_t NetworkHdGetServerInterface(char **ip, int32_t *port, char **user, char **password,
                                                HdSocket socket);
BRAMLIN_API void NetworkHdFreeServerInterface(char *ip, char *user, char *password);
/* ip, user, password: each points to the caller's buffer of HD_SERVER_TEXT_SIZE bytes. */
BRAMLIN_API int32_t NetworkHdGetServerConnectStatus(char **ip, int32_t *port, char **user, char **password,
                                                    uint8_t *status, HdSocket socket);
BRAMLIN_API int32_t NetworkHdSetServerStorSource(uint8_t value, HdSocket socket);
BRAMLIN_API int32_t NetworkHdGetServerStorSource(uint8_t *value, HdSocket socket);
/* text at most 1003 characters. */
BRAMLIN_API int32_t NetworkHdSetVideoOsd(const char *text, uint8_t a, uint8_t b, int32_t window, uint8_t c,
                                         uint16_t x, uint16_t y, HdSocket socket);

/* ---- Replay and audio ---- */
/* text at most 110 characters. */
BRAMLIN_API int32_t NetworkHdReplayPlay(uint16_t a, uint16_t b, uint16_t c, const char *text, HdSocket socket);
BRAMLIN_API int32_t NetworkHdReplayStop(int32_t window, HdSocket socket);
BRAMLIN_API int32_t NetworkHdReplayRew(int32_t window, HdSocket socket);
BRAMLIN_API int32_t NetworkHdReplayFwd(int32_t window, HdSocket socket);
BRAMLIN_API int32_t NetworkHdReplayLast(int32_t window, HdSocket socket);
BRAMLIN_API int32_t NetworkHdReplayNext(int32_t window, HdSocket socket);
BRAMLIN_API int32_t NetworkHdReplayPause(int32_t window, HdSocket socket);
BRAMLIN_API int32_t NetworkHdReplayContinue(int32_t window, HdSocket socket);
/* at most 372 nodes. */
BRAMLIN_API int32_t NetworkHdSetAudioConfig(const HdAudioNode *list, HdSocket socket);
BRAMLIN_API int32_t NetworkHdGetAudioVolume(int32_t window, HdSocket socket);
/* volume 0 to 27; any other gives -4 and nothing is sent. */
BRAMLIN_API int32_t NetworkHdSetAudioVolume(int32_t window, int32_t volume, HdSocket socket);
BRAMLIN_API int32_t NetworkHdGetAudioOnOff(int32_t window, HdSocket socket);
BRAMLIN_API int32_t NetworkHdSetAudioOnOff(int32_t window, uint8_t on, HdSocket socket);

/* ---- Queries ---- */
BRAMLIN_API HdWindowStateNode *NetworkHdGetWindowsState(int32_t *err, HdSocket socket);
BRAMLIN_API HdSearchInputNode *NetworkHdSearchInput(int32_t *err, HdSocket socket);
BRAMLIN_API HdSearchInputExtNode *NetworkHdSearchInputExt(int32_t *err, uint8_t parameter, HdSocket socket);
/* begin, end: year, month, day, hour, minute, second. */
BRAMLIN_API HdRecordNode *NetworkHdRecordSearch(int32_t *err, int32_t unused, uint16_t numberA, uint16_t numberB,
                                                uint8_t kind, const uint32_t begin[6], const uint32_t end[6],
                                                HdSocket socket);
BRAMLIN_API HdUserNode *NetworkHdGetUserInfoConfigFile(int32_t *err, HdSocket socket);
/* Free with NetworkHdFree. */
BRAMLIN_API char *NetworkHdGetVersion(int32_t *err, int32_t socket);
BRAMLIN_API HdDeviceInfo *NetworkHdGetDeviceInfo(int32_t *err, int32_t socket);
BRAMLIN_API HdAudioNode *NetworkHdGetAudioConfig(int32_t *err, HdSocket socket);
/* Blocks asked for while the decoder sets "more". *err: -1 a short reply, -2 still "more" after
 * 32 blocks. */
BRAMLIN_API HdIpData *NetworkHdGetIpaddr(int32_t *err, HdSocket socket);
BRAMLIN_API HdIpDataExt *NetworkHdGetIpaddrExt(int32_t *err, HdSocket socket);
BRAMLIN_API HdVideoOutput *NetworkHdGetVideoOutput(int32_t *err, HdSocket socket);

/* ---- Memory (each free accepts null) ---- */
BRAMLIN_API void NetworkHdFreeWindowsStateList(HdWindowStateNode *list);
BRAMLIN_API void NetworkHdFreeSearchInputList(HdSearchInputNode *list);
BRAMLIN_API void NetworkHdFreeSearchInputListExt(HdSearchInputExtNode *list);
BRAMLIN_API void NetworkHdFreeRecordSearch(HdRecordNode *list);
BRAMLIN_API void NetworkHdFreeUserList(HdUserNode *list);
BRAMLIN_API void NetworkHdFreeDeviceInfo(HdDeviceInfo *info);
BRAMLIN_API void NetworkHdFreeAudioConfig(HdAudioNode *block);
BRAMLIN_API void NetworkHdFreeVideoOutput(HdVideoOutput *output);
BRAMLIN_API void NetworkHdFreeDecodability(uint8_t *block);
BRAMLIN_API void NetworkHdFreeIpData(HdIpData *list);
BRAMLIN_API void NetworkHdFreeIpDataExt(HdIpDataExt *list);
BRAMLIN_API void *NetworkHdMalloc(uint32_t size);
BRAMLIN_API void NetworkHdFree(void *block);
BRAMLIN_API struct HdCanvas *NetworkHdMallocCanvas(void);
BRAMLIN_API struct HdWinListNode *NetworkHdMallocWinList(void);
BRAMLIN_API struct HdInputTurningNode *NetworkHdMallocInputTurningList(void);

/* ---- Wall layout: canvas records (420 canvas units per screen side) ---- */

typedef struct HdWindow {
    uint32_t id;
    uint32_t num;              /* decoder window addressed by the video commands */
    double x1, y1, x2, y2;     /* canvas units */
    struct HdWindow *next;
} HdWindow;

typedef struct HdPipWindow {
    uint32_t id;
    uint32_t num;
    double x1, y1, x2, y2;     /* the whole PIP, the same on every screen it covers */
    uint8_t reserved[8];       /* written 0 */
    struct HdPipWindow *next;
} HdPipWindow;

typedef struct HdScreen {
    uint32_t id;               /* 1 to rows * cols, row by row */
    uint32_t st;               /* 0 one window, 1 part of a joined window, 2 split */
    uint32_t cl;               /* click mark */
    double x1, y1, x2, y2;
    struct HdScreen *next;
    HdWindow *windows;
    HdPipWindow *pips;
    uint8_t jointCols;         /* st 1: screens the joined window spans across */
    uint8_t jointRows;         /* st 1: screens it spans down */
} HdScreen;

typedef struct HdCanvas {
    uint32_t width;            /* cols * 420 */
    uint32_t height;           /* rows * 420 */
    uint8_t rows;
    uint8_t cols;
    uint8_t mode;              /* 0 or 1 */
    uint8_t flag;              /* 0 to 9 */
    HdScreen *screens;
} HdCanvas;

/* ---- Input, input group and local input files ---- */

typedef struct HdInputListNode {
    int32_t id;
    int32_t num;
    char *name;
    char *typeName;
    int32_t group;
    char *location;
    int32_t gn;                /* consecutive ids and numbers taken; 0 or less counts as 1 */
    int32_t port;
    int32_t stream;
    char *userName;
    char *password;
    char *remark;              /* device id before the first ';' */
    int32_t time;
    char *fond;
    char *fondColor;
    int32_t fondSize;
    int32_t show;
    char *grName;
    int32_t ad;
    struct HdInputListNode *next;
} HdInputListNode;

typedef struct HdInputGroupNode {
    int32_t id;
    char *name;
    char *remark;
    struct HdInputGroupNode *next;
} HdInputGroupNode;

typedef struct HdLocalInputNode {
    uint8_t id;
    uint8_t cs;
    uint8_t cc;                /* always written 0 */
    uint8_t cf;
    struct HdLocalInputNode *next;
} HdLocalInputNode;

/* ---- Relation (window tour) and mode files ---- */

typedef struct HdInputTurningNode {
    int32_t inputId;
    int32_t longTime;          /* stay time */
    char *beginTime;
    char *endTime;
    int32_t gn;                /* channel of the input shown in this step */
    struct HdInputTurningNode *next;
} HdInputTurningNode;

typedef struct HdWinListNode {
    int32_t outputId;          /* window number */
    struct HdWinListNode *next;
    HdInputTurningNode *turningList;
} HdWinListNode;

typedef struct HdModeNode {
    int32_t id;
    char *name;
    HdCanvas *canvas;
    HdWinListNode *winList;
    struct HdModeNode *next;
} HdModeNode;

#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
HD_LAYOUT_ASSERT(sizeof(HdWindow) == 48 && offsetof(HdWindow, num) == 4 && offsetof(HdWindow, x1) == 8 &&
                 offsetof(HdWindow, y2) == 32 && offsetof(HdWindow, next) == 40,
                 "HdWindow layout");
HD_LAYOUT_ASSERT(sizeof(HdPipWindow) == 56 && offsetof(HdPipWindow, x1) == 8 &&
                 offsetof(HdPipWindow, reserved) == 40 && offsetof(HdPipWindow, next) == 48,
                 "HdPipWindow layout");
HD_LAYOUT_ASSERT(sizeof(HdScreen) == 80 && offsetof(HdScreen, st) == 4 && offsetof(HdScreen, cl) == 8 &&
                 offsetof(HdScreen, x1) == 16 && offsetof(HdScreen, y2) == 40 && offsetof(HdScreen, next) == 48 &&
                 offsetof(HdScreen, windows) == 56 && offsetof(HdScreen, pips) == 64 &&
                 offsetof(HdScreen, jointCols) == 72 && offsetof(HdScreen, jointRows) == 73,
                 "HdScreen layout");
HD_LAYOUT_ASSERT(sizeof(HdCanvas) == 24 && offsetof(HdCanvas, height) == 4 && offsetof(HdCanvas, rows) == 8 &&
                 offsetof(HdCanvas, cols) == 9 && offsetof(HdCanvas, mode) == 10 && offsetof(HdCanvas, flag) == 11 &&
                 offsetof(HdCanvas, screens) == 16,
                 "HdCanvas layout");
HD_LAYOUT_ASSERT(sizeof(HdInputListNode) == 136 && offsetof(HdInputListNode, name) == 8 &&
                 offsetof(HdInputListNode, typeName) == 16 && offsetof(HdInputListNode, group) == 24 &&
                 offsetof(HdInputListNode, location) == 32 && offsetof(HdInputListNode, gn) == 40 &&
                 offsetof(HdInputListNode, port) == 44 && offsetof(HdInputListNode, stream) == 48 &&
                 offsetof(HdInputListNode, userName) == 56 && offsetof(HdInputListNode, password) == 64 &&
                 offsetof(HdInputListNode, remark) == 72 && offsetof(HdInputListNode, time) == 80 &&
                 offsetof(HdInputListNode, fond) == 88 && offsetof(HdInputListNode, fondColor) == 96 &&
                 offsetof(HdInputListNode, fondSize) == 104 && offsetof(HdInputListNode, show) == 108 &&
                 offsetof(HdInputListNode, grName) == 112 && offsetof(HdInputListNode, ad) == 120 &&
                 offsetof(HdInputListNode, next) == 128,
                 "HdInputListNode layout");
HD_LAYOUT_ASSERT(sizeof(HdInputGroupNode) == 32 && offsetof(HdInputGroupNode, name) == 8 &&
                 offsetof(HdInputGroupNode, remark) == 16 && offsetof(HdInputGroupNode, next) == 24,
                 "HdInputGroupNode layout");
HD_LAYOUT_ASSERT(sizeof(HdLocalInputNode) == 16 && offsetof(HdLocalInputNode, cs) == 1 &&
                 offsetof(HdLocalInputNode, cc) == 2 && offsetof(HdLocalInputNode, cf) == 3 &&
                 offsetof(HdLocalInputNode, next) == 8,
                 "HdLocalInputNode layout");
HD_LAYOUT_ASSERT(sizeof(HdInputTurningNode) == 40 && offsetof(HdInputTurningNode, longTime) == 4 &&
                 offsetof(HdInputTurningNode, beginTime) == 8 && offsetof(HdInputTurningNode, endTime) == 16 &&
                 offsetof(HdInputTurningNode, gn) == 24 && offsetof(HdInputTurningNode, next) == 32,
                 "HdInputTurningNode layout");
HD_LAYOUT_ASSERT(sizeof(HdWinListNode) == 24 && offsetof(HdWinListNode, next) == 8 &&
                 offsetof(HdWinListNode, turningList) == 16,
                 "HdWinListNode layout");
HD_LAYOUT_ASSERT(sizeof(HdModeNode) == 40 && offsetof(HdModeNode, name) == 8 && offsetof(HdModeNode, canvas) == 16 &&
                 offsetof(HdModeNode, winList) == 24 && offsetof(HdModeNode, next) == 32,
                 "HdModeNode layout");
#endif

/* A canvas slot is the caller's canvas pointer: an operation may fill an empty slot with the canvas
 * it read from the decoder, or replace a canvas that went out of step with the decoder. Canvases
 * handed to such operations must come from the library's allocation functions. */

/* ---- Window file ---- */
/* Each login keeps the window file it last read (by any call that reads it) until it logs out. A
 * write on that login merges the canvas into that file: a screen or PIP item whose records the
 * canvas leaves as read goes back byte for byte, and so do the keys, elements and number forms the
 * records do not hold (keys a decoder's firmware adds, values beyond a field); what changed is
 * written anew, in place. A login that never read the file writes the canvas alone. After a read
 * that failed (a file cut short, not JSON, a reply it could not take), every write of the window
 * file on that login is refused with HD_FILE_NOT_READ, nothing sent, until a read succeeds
 * or the file is deleted; the screen initialisation, which makes a new layout, still writes. */
/* A write refused because the decoder's file could not be read: it would replace what was not read. */
#define HD_FILE_NOT_READ (-31)
/* *err 0 and null when the decoder holds no window file. Free with NetworkHdFreeCanvas. */
BRAMLIN_API HdCanvas *NetworkHdGetWindowConfigFile(int32_t *err, HdSocket socket);
/* A null canvas deletes the file. */
BRAMLIN_API int32_t NetworkHdWindowConfigFile(HdCanvas *canvas, HdSocket socket);
BRAMLIN_API int32_t NetworkHdDelWindowConfigFile(HdSocket socket);
BRAMLIN_API HdScreen *NetworkHdMallocScreen(void);
BRAMLIN_API HdWindow *NetworkHdMallocWindow(void);
BRAMLIN_API HdPipWindow *NetworkHdMallocPipWindow(void);
BRAMLIN_API void NetworkHdFreeCanvas(HdCanvas *canvas);

/* ---- Wall layout ---- */
BRAMLIN_API int32_t NetworkHdTvInit(int32_t rows, int32_t cols, uint8_t flag, HdSocket socket);
BRAMLIN_API HdCanvas *NetworkHdScreenInit(uint32_t rows, uint32_t cols, uint8_t flag, uint8_t mode, int32_t *err,
                                          HdSocket socket);
BRAMLIN_API HdCanvas *NetworkHdScreenInitSub(uint32_t rows, uint32_t cols, uint8_t flag, uint8_t mode, int32_t *err);
BRAMLIN_API int32_t NetworkHdScreenReset(uint32_t window, HdCanvas **slot, HdSocket socket);
BRAMLIN_API int32_t NetworkHdScreenResetSub(uint32_t window, HdCanvas **slot);
BRAMLIN_API int32_t NetworkHdWindowSplit(uint8_t rows, uint8_t cols, uint32_t window, HdCanvas **slot,
                                         HdSocket socket);
BRAMLIN_API int32_t NetworkHdWindowSplitSub(uint8_t rows, uint8_t cols, uint32_t window, HdCanvas **slot);
/* The joined window covers the rectangle that holds both windows (or both screens), whichever lies
 * where; -99 when no window of the screen starts at its corner (nothing changed). */
BRAMLIN_API int32_t NetworkHdWindowJoint(int32_t a, int32_t b, HdCanvas **slot, HdSocket socket);
BRAMLIN_API int32_t NetworkHdWindowJointSub(int32_t a, int32_t b, HdCanvas **slot);
BRAMLIN_API int32_t NetworkHdWindowSplitByScreen(uint8_t rows, uint8_t cols, uint32_t screen, HdCanvas **slot,
                                                 HdSocket socket);
BRAMLIN_API int32_t NetworkHdWindowSplitByScreenSub(uint8_t rows, uint8_t cols, uint32_t screen, HdCanvas **slot);
BRAMLIN_API int32_t NetworkHdWindowJointByScreen(uint32_t a, uint32_t b, uint32_t *window, HdCanvas **slot,
                                                 HdSocket socket);
BRAMLIN_API int32_t NetworkHdWindowJointByScreenSub(uint32_t a, uint32_t b, uint32_t *window, HdCanvas **slot);

/* ---- PIP windows (corners as ratios of the canvas) ----
 * -15 when the first corner is not above and left of the second, or when the snapped corners
 * leave no screen to take the PIP (nothing changes then). */
BRAMLIN_API int32_t NetworkHdWindowSetPipByRatio(float x1, float y1, float x2, float y2, uint32_t *pipId,
                                                 HdCanvas **slot, HdSocket socket);
BRAMLIN_API int32_t NetworkHdWindowSetPipByRatioSub(float x1, float y1, float x2, float y2, uint32_t *pipId,
                                                    HdCanvas **slot);
BRAMLIN_API int32_t NetworkHdWindowMovePipByRatio(float x1, float y1, float x2, float y2, uint32_t pipId,
                                                  HdCanvas **slot, HdSocket socket);
BRAMLIN_API int32_t NetworkHdWindowDeletePip(uint32_t pipId, HdCanvas **slot, HdSocket socket);
BRAMLIN_API int32_t NetworkHdWindowDeletePipSub(uint32_t pipId, HdCanvas **slot);

/* ---- Double click and decoding load ---- */
BRAMLIN_API int32_t NetworkHdDoubleClick(HdCanvas *canvas, uint32_t firstScreen, uint32_t lastScreen, uint32_t window,
                                         uint8_t mode, HdSocket socket);
BRAMLIN_API int32_t NetworkHdDoubleClickRestore(HdCanvas **slot, HdSocket socket);
BRAMLIN_API int32_t NetworkHdDoubleClickExt(HdCanvas *canvas, uint32_t window, HdSocket socket);
BRAMLIN_API int32_t NetworkHdDoubleClickRestoreExt(HdCanvas *canvas, uint32_t window, HdSocket socket);
BRAMLIN_API void NetworkHdDoubleClickFree(void);
/* One byte per decoder output (screens 1 and 2 share output 0): 1 overloaded, 0 not.
 * Free with NetworkHdFreeDecodability. */
BRAMLIN_API uint8_t *NetworkHdDecodability(int32_t *err, const HdWindowStateNode *list, const HdCanvas *canvas);

/* ---- Stream push (RTP over a second TCP connection) ---- */
BRAMLIN_API int32_t NetworkHdSendStreamRequest(int32_t window, HdSocket socket);
/* data: one H.264 or H.265 access unit with start codes; only read during the call. */
BRAMLIN_API int32_t NetworkHdSendStream(const uint8_t *data, uint32_t length, int32_t window, HdSocket socket);
BRAMLIN_API int32_t NetworkHdStopStream(int32_t window, HdSocket socket);

/* ---- Input and input group files ---- */
BRAMLIN_API HdInputListNode *NetworkHdGetInputConfigFile(int32_t *err, HdSocket socket);
/* A null list deletes the file. */
BRAMLIN_API int32_t NetworkHdInputConfigFile(const HdInputListNode *list, HdSocket socket);
BRAMLIN_API int32_t NetworkHdDelInputConfigFile(HdSocket socket);
/* Adds input with the lowest free id and number; an input already listed (same name, location and
 * port) gives its id and nothing is written. Result: the id (always positive), or a negative code:
 * -11 to -14, a code of the write, or -1000 - status when the decoder answered the write with a
 * non-zero status. A write that failed leaves the new input out of *list. */
BRAMLIN_API int32_t NetworkHdAddInputList(HdInputListNode **list, const HdInputListNode *input, HdSocket socket);
BRAMLIN_API void NetworkHdFreeInputList(HdInputListNode *list);
BRAMLIN_API HdInputListNode *NetworkHdMallocInputList(void);
BRAMLIN_API HdInputGroupNode *NetworkHdGetInputGroupConfigFile(int32_t *err, HdSocket socket);
BRAMLIN_API int32_t NetworkHdInputGroupConfigFile(const HdInputGroupNode *list, HdSocket socket);
BRAMLIN_API int32_t NetworkHdDelInputGroupConfigFile(HdSocket socket);
BRAMLIN_API void NetworkHdFreeInputGroupList(HdInputGroupNode *list);

/* ---- Local input file (socket 0 gives -13) ---- */
/* *err -31 when an "id", "cs" or "cf" of the file lies outside 0 to 255 (no list is returned). */
BRAMLIN_API HdLocalInputNode *NetworkHdGetLocalInputConfigFile(int32_t *err, HdSocket socket);
BRAMLIN_API int32_t NetworkHdLocalInputConfigFile(const HdLocalInputNode *list, HdSocket socket);
BRAMLIN_API int32_t NetworkHdDelLocalInputConfigFile(HdSocket socket);
BRAMLIN_API void NetworkHdFreeLocalInputList(HdLocalInputNode *list);
BRAMLIN_API HdLocalInputNode *NetworkHdMallocLocalInputList(void);

/* ---- Relation (window tour) file ---- */
BRAMLIN_API HdWinListNode *NetworkHdGetRelationConfigFile(int32_t *err, HdSocket socket);
/* A window number, input id or stay time that needs more than five characters (below -9999 or
 * above 99999) gives -102 and nothing is sent. The decoder's file is read first: its elements
 * whose step the list still holds go back as the file has them (their ids, keys this library does
 * not know, white space and number forms), the list's other steps are added with ids above the
 * file's highest, and elements of steps the list no longer holds are left out. A failed read gives
 * its code and nothing is sent; a file whose text is no JSON array (which the read refuses with -9)
 * is not written over: HD_FILE_NOT_READ, nothing sent. */
BRAMLIN_API int32_t NetworkHdRelationConfigFile(const HdWinListNode *list, HdSocket socket);
BRAMLIN_API int32_t NetworkHdDelRelationConfigFile(HdSocket socket);
BRAMLIN_API void NetworkHdFreeWinList(HdWinListNode *list);
BRAMLIN_API void NetworkHdFreeInputTurningList(HdInputTurningNode *list);

/* ---- Mode file ---- */
BRAMLIN_API HdModeNode *NetworkHdGetModeConfigFile(int32_t *err, HdSocket socket);
BRAMLIN_API int32_t NetworkHdModeConfigFile(const HdModeNode *list, HdSocket socket);
BRAMLIN_API int32_t NetworkHdDelModeConfigFile(HdSocket socket);
BRAMLIN_API void NetworkHdFreeMode(HdModeNode *list);

#ifdef __cplusplus
}
#endif

#endif /* BRAMLIN_H */
