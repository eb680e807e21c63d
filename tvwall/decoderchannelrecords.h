#pragma once
// Records of the decoder's device configuration commands 12 (digital channel configuration) and
// 13 (split mode), as the SDK carries them. Little-endian, packed by hand: every field sits at
// its fixed offset, checked below.
#include <cstddef>
#include <cstdint>
#include <cstring>

struct DecoderSplitParam
{
    int32_t splitCode;
    int32_t windowNo; // 0 the whole layout, else the 1-based window
};

struct RemoteChannelEntry
{
    uint8_t enabled;
    char userName[64];
    char password[64];
    char address[131];
    int32_t protocol;      // 0 NETIP, 1 ONVIF
    int32_t port;
    int32_t remoteChannel; // from 0
    uint8_t reserved1[4];
    char configName[64];
    int32_t deviceType;    // 0 IPC, 1 DVR, 2 HVR
    int32_t streamType;    // 0 main, 1 extra
    uint8_t reserved2[256];
};

const int kDecoderEntries = 32;
const int kDecoderChannels = 64;

struct DigitalChannelConfig
{
    uint8_t enabled;
    uint8_t reserved1[3];
    int32_t linkMode;      // 0 single, 1 multiple
    int32_t stayTime;      // seconds per entry in multiple mode
    int32_t singleEntryNo; // 1-based entry of single mode, 0 none
    uint8_t timeSync;
    uint8_t reserved2[3];
    RemoteChannelEntry entries[kDecoderEntries];
    int32_t entryCount;
    uint8_t reserved3[4];
};

static_assert(sizeof(DecoderSplitParam) == 8, "DecoderSplitParam size");
static_assert(offsetof(RemoteChannelEntry, userName) == 1, "entry user");
static_assert(offsetof(RemoteChannelEntry, password) == 65, "entry password");
static_assert(offsetof(RemoteChannelEntry, address) == 129, "entry address");
static_assert(offsetof(RemoteChannelEntry, protocol) == 260, "entry protocol");
static_assert(offsetof(RemoteChannelEntry, port) == 264, "entry port");
static_assert(offsetof(RemoteChannelEntry, remoteChannel) == 268, "entry channel");
static_assert(offsetof(RemoteChannelEntry, configName) == 276, "entry name");
static_assert(offsetof(RemoteChannelEntry, deviceType) == 340, "entry device type");
static_assert(offsetof(RemoteChannelEntry, streamType) == 344, "entry stream");
static_assert(sizeof(RemoteChannelEntry) == 604, "RemoteChannelEntry size");
static_assert(offsetof(DigitalChannelConfig, linkMode) == 4, "config link mode");
static_assert(offsetof(DigitalChannelConfig, stayTime) == 8, "config stay time");
static_assert(offsetof(DigitalChannelConfig, singleEntryNo) == 12, "config single entry");
static_assert(offsetof(DigitalChannelConfig, timeSync) == 16, "config time sync");
static_assert(offsetof(DigitalChannelConfig, entries) == 20, "config entries");
static_assert(offsetof(DigitalChannelConfig, entryCount) == 19348, "config entry count");
static_assert(sizeof(DigitalChannelConfig) == 19356, "DigitalChannelConfig size");
static_assert(sizeof(DigitalChannelConfig) * kDecoderChannels == 1238784, "all channels");

// Copies at most size - 1 bytes of text into a fixed field and terminates it; the rest of the
// field is zeroed so nothing of an older, longer text stays behind.
template <size_t N>
inline void putField(char (&field)[N], const char *text, size_t length)
{
    const size_t n = length < N - 1 ? length : N - 1;
    std::memset(field, 0, N);
    if (n)
        std::memcpy(field, text, n);
}

// The text of a fixed field up to its first NUL, never beyond the field.
template <size_t N>
inline size_t fieldLength(const char (&field)[N])
{
    const void *end = std::memchr(field, 0, N);
    return end ? size_t(static_cast<const char *>(end) - field) : N;
}
