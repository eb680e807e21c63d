/*
 * Fixed-layout structs describe the device's encoding records, and EncodeBlock lists the command
 * numbers that carry them together with their block sizes. Each static_assert stops the build if a
 * field change or padding moves a size or offset away from the device format.
 */
#pragma once
// Byte images of the encoding blocks a device exchanges through its configuration commands.
// Little-endian, sizes and offsets fixed by the device format.
#include <cstddef>
#include <cstdint>

// One stream's settings: ten 32-bit fields, then two enable bytes and two padding bytes, 44 bytes
// in all.
struct EncodeStreamFormat
{
    int32_t encodeType;     // 7 H.264, 8 H.265
    int32_t resolution;     // slot of the resolution table, 0 to 31
    int32_t bitRateControl; // 0 constant, 1 variable
    int32_t quality;        // 1 to 6
    int32_t frameRate;
    int32_t bitRate;
    int32_t interval;       // 2 to 12
    int32_t reserved[3];
    uint8_t videoEnable;
    uint8_t audioEnable;
    uint8_t reserved2[2];
};
static_assert(sizeof(EncodeStreamFormat) == 44, "stream format");
static_assert(offsetof(EncodeStreamFormat, interval) == 24, "interval");
static_assert(offsetof(EncodeStreamFormat, videoEnable) == 40, "video enable");

// Nine stream records, 9 x 44 = 396 bytes; only slots 0 and 3 have accessors.
struct ChannelEncodeConfig
{
    EncodeStreamFormat stream[9]; // 0 main, 3 sub
    EncodeStreamFormat &main() { return stream[0]; }
    EncodeStreamFormat &sub() { return stream[3]; }
    const EncodeStreamFormat &main() const { return stream[0]; }
    const EncodeStreamFormat &sub() const { return stream[3]; }
};
static_assert(sizeof(ChannelEncodeConfig) == 396, "channel encode config");

// Main and sub records only, back to back; the short block holds 64 of these, 64 x 88 bytes.
struct ChannelEncodeShort
{
    EncodeStreamFormat main;
    EncodeStreamFormat sub;
};
static_assert(sizeof(ChannelEncodeShort) == 88, "short channel encode config");

struct EncodeStreamCaps
{
    uint32_t encodeTypeMask; // bit t allows encode type t
    uint32_t resolutionMask;
    uint8_t unused[8];
};
static_assert(sizeof(EncodeStreamCaps) == 16, "stream capability");

// Offsets traced: 8 header bytes plus 256 give 264 for the main masks; 264 + 256 + 264 unused give
// 784 for the stream records; 784 + 144 + 8 give 936; and 940 + 8192 mask bytes give 9132.
struct EncodeCapability
{
    uint32_t totalPower;   // pixels x frames per second
    int32_t sharedMode;    // nonzero: total power shared equally among the local channels
    uint32_t channelPower[64];
    uint32_t mainResolutionMask[64];
    uint8_t unused[264];
    EncodeStreamCaps stream[9]; // 0 main, 1 sub
    uint8_t unused2[8];
    int32_t totalBitRate;
    uint32_t subResolutionMask[64][32]; // [channel][main resolution]
};
static_assert(sizeof(EncodeCapability) == 9132, "encoding capability");
static_assert(offsetof(EncodeCapability, mainResolutionMask) == 264, "main masks");
static_assert(offsetof(EncodeCapability, stream) == 784, "stream records");
static_assert(offsetof(EncodeCapability, totalBitRate) == 936, "total bit rate");
static_assert(offsetof(EncodeCapability, subResolutionMask) == 940, "sub masks");

// Four 32-bit fields, 16 bytes, in front of the capability: 16 + 9132 = 9148.
struct RemoteDeviceBlock
{
    int32_t unused;
    int32_t remoteChannelCount;
    int32_t remoteAudioCount;
    int32_t videoStandard;
    EncodeCapability capability;
};
static_assert(sizeof(RemoteDeviceBlock) == 9148, "remote device block");

// Opaque bytes read at fixed offsets; StateAt is where the state sits within one channel's 214
// bytes.
struct DigitalChannelState
{
    enum { StateAt = 164 };
    char bytes[214];
};
static_assert(sizeof(DigitalChannelState) == 214, "digital channel state");

struct DigitalChannelConfig
{
    // Up to MaxEntries entries, EntryStride bytes apart; the offsets are read into the raw bytes.
    enum { BusyAt = 4, CountAt = 12, ModeAt = 280, RemoteChannelAt = 288, EntryStride = 604, MaxEntries = 32 };
    char bytes[19356];
};
static_assert(sizeof(DigitalChannelConfig) == 19356, "digital channel config");
// The 32nd entry's 4-byte remote channel field ends at 288 + 4 + 31 x 604 = 19016, inside the
// block.
static_assert(DigitalChannelConfig::RemoteChannelAt + 4 + 31 * 604 <= 19356, "last configuration entry");

// Command numbers and block sizes share one enum; each per-channel size is 64 records.
enum EncodeBlock : int {
    EncodeShortCommand = 0,
    DigitalConfigCommand = 12,
    DigitalStateCommand = 51,
    ExtraCommand = 53,
    AhdMaskCommand = 54,
    EncodeConfigCommand = 56,
    RemoteDeviceCommand = 60,
    RemoteEncodeCommand = 61,
    EncodeShortBlockSize = 64 * 88,
    EncodeConfigBlockSize = 64 * 396,
    DigitalStateBlockSize = 64 * 214,
    ExtraBlockSize = 1600,
    AhdMaskSize = 16,
    RemoteEncodeBlockSize = 64 * 88,
};
