#pragma once
// The devices' own alarm configuration blocks, read and written whole through the SDK's device
// configuration calls. Only the enable byte (byte 0) and section 0 of each day's schedule are
// changed; every other byte goes back as it was read. Numbers are little-endian.
#include <QtEndian>
#include <cstdint>

struct AlarmTimeSection
{
    int32_t enabled;
    int32_t beginHour;
    int32_t beginMinute;
    int32_t beginSecond;
    int32_t endHour;
    int32_t endMinute;
    int32_t endSecond;
};
static_assert(sizeof(AlarmTimeSection) == 28, "AlarmTimeSection layout");

struct AlarmWeekSchedule
{
    AlarmTimeSection days[7][6];
};
static_assert(sizeof(AlarmWeekSchedule) == 1176, "AlarmWeekSchedule layout");

enum AlarmBlockCommand {
    MotionDetectBlockCommand = 5,
    VideoLostBlockCommand = 6,
    VideoCoverBlockCommand = 7,
    AlarmInBlockCommand = 8,
    AlarmOutBlockCommand = 10,
};

struct AlarmBlockLayout
{
    int command;
    int size;
    int scheduleOffset;
};

// The schedule ends 100 bytes before the end of every block.
constexpr AlarmBlockLayout kAlarmBlockLayouts[] = {
    {MotionDetectBlockCommand, 2144, 868},
    {VideoLostBlockCommand, 1884, 608},
    {VideoCoverBlockCommand, 1888, 612},
    {AlarmInBlockCommand, 1888, 612},
    {AlarmOutBlockCommand, 1888, 612},
};
static_assert(868 + sizeof(AlarmWeekSchedule) + 100 == 2144, "MotionDetectBlock layout");
static_assert(608 + sizeof(AlarmWeekSchedule) + 100 == 1884, "VideoLostBlock layout");
static_assert(612 + sizeof(AlarmWeekSchedule) + 100 == 1888, "VideoCoverBlock, AlarmInBlock, AlarmOutBlock layout");

inline const AlarmBlockLayout *alarmBlockLayout(int command)
{
    for (const AlarmBlockLayout &l : kAlarmBlockLayouts)
        if (l.command == command)
            return &l;
    return nullptr;
}
