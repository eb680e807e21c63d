#pragma once
// The server's alarm documents AlarmGlobal (type 3) and AlarmEnable (type 4); the AlarmLink
// document (type 5) is in xmlalarmlink.h. Plain value holders owned by the facade, used on the
// GUI thread only; look-ups return pointers valid until the record is removed or the document
// is cleared or parsed again.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "xmlalarmlink.h"
#include "xmlparserbase.h"

// ---- AlarmGlobal ---------------------------------------------------------------------------

// Per alarm type: taken up ("view"), sounded ("sound") and a sound file text.
class AlarmNoticeItem
{
public:
    explicit AlarmNoticeItem(uint8_t code) : m_code(code) {}
    uint8_t GetCode() const { return m_code; }
    uint8_t GetSound() const { return m_sound; }
    uint8_t GetView() const { return m_view; }
    const char *GetFile() const { return m_file; }
    void SetSound(uint8_t value) { m_sound = value; }
    void SetView(uint8_t value) { m_view = value; }
    // At most 255 bytes are kept; null changes nothing.
    void SetFile(const char *file);

private:
    uint8_t m_code;
    uint8_t m_sound = 0;
    uint8_t m_view = 0;
    char m_file[256] = {};
};

// One entry for each of the codes 1 to 4 and 7 to 19, for the whole life of the table.
class AlarmNoticeTable
{
public:
    AlarmNoticeTable();
    ~AlarmNoticeTable();
    AlarmNoticeTable(const AlarmNoticeTable &) = delete;
    AlarmNoticeTable &operator=(const AlarmNoticeTable &) = delete;

    // Null for 0, 5, 6 and codes above 19.
    AlarmNoticeItem *Find(uint8_t code) const;
    // Sound, view and file of the six codes that travel in the document.
    int Copy(const AlarmNoticeTable *source);

private:
    std::map<uint8_t, std::unique_ptr<AlarmNoticeItem>> m_items;
};

// The "Other" settings. Only CoverPrevious is acted on; the shell command is carried between
// the server and the document and never run.
class AlarmOtherSettings
{
public:
    AlarmOtherSettings() = default;
    int32_t GetVideoStay() const { return m_videoStay; }
    void SetVideoStay(int32_t v) { m_videoStay = v; }
    int32_t GetAlarmStay() const { return m_alarmStay; }
    void SetAlarmStay(int32_t v) { m_alarmStay = v; }
    int32_t GetPlaySoundLoop() const { return m_playSoundLoop; }
    void SetPlaySoundLoop(int32_t v) { m_playSoundLoop = v; }
    int32_t GetAutoSelWnd() const { return m_autoSelWnd; }
    void SetAutoSelWnd(int32_t v) { m_autoSelWnd = v; }
    int32_t GetChangeWndNum() const { return m_changeWndNum; }
    void SetChangeWndNum(int32_t v) { m_changeWndNum = v; }
    int32_t GetCoverPrevious() const { return m_coverPrevious; }
    void SetCoverPrevious(int32_t v) { m_coverPrevious = v; }
    int32_t GetShellEnable() const { return m_shellEnable; }
    void SetShellEnable(int32_t v) { m_shellEnable = v; }
    const char *GetShell() const { return m_shell; }
    void SetShell(const char *text);
    const char *GetCmdLine() const { return m_cmdline; }
    void SetCmdLine(const char *text);

private:
    int32_t m_videoStay = 0;
    int32_t m_alarmStay = 0;
    int32_t m_playSoundLoop = 0;
    int32_t m_autoSelWnd = 0;
    int32_t m_changeWndNum = 0;
    int32_t m_coverPrevious = 0;
    int32_t m_shellEnable = 0;
    char m_shell[256] = {};
    char m_cmdline[256] = {};
};

class XMLAlarmGlobal
{
public:
    XMLAlarmGlobal();
    ~XMLAlarmGlobal();
    XMLAlarmGlobal(const XMLAlarmGlobal &) = delete;
    XMLAlarmGlobal &operator=(const XMLAlarmGlobal &) = delete;

    // -101 for null, empty or malformed text; else reads over the current content (no clearing).
    int Parse(const char *text);
    int Serialize(char *buffer, int size, int *needed);
    int LoadFile(const char *path);
    int SaveFile(const char *path);
    int Copy(const XMLAlarmGlobal *source);
    static XMLAlarmGlobal *Clone(const XMLAlarmGlobal *source);
    // 0; -201 to -205, -301, -302 as the first missing part.
    int Read(const TiXmlDocument *doc);
    // 0, or -201 when a notice entry of the document's codes is missing.
    int Write(tinyxml2::XMLDocument *doc);
    void ReleasePrint();

    AlarmNoticeTable *notices() { return &m_notices; }
    AlarmOtherSettings *other() { return &m_other; }
    // Period 0 is the day period, 1 the night period; null for any other index.
    AlarmPeriodItem *period(int index) { return index == 0 || index == 1 ? &m_periods[index] : nullptr; }

private:
    std::unique_ptr<XmlDocumentCore> m_print;
    AlarmNoticeTable m_notices;
    AlarmOtherSettings m_other;
    AlarmPeriodItem m_periods[2];
    // What the text gave that the fields cannot hold or this program does not know (further
    // periods, other elements and attributes), by the element's path ("", "Notice",
    // "Notice/MotionDetect", "Other/VideoStay", "AlarmPeriod/0", ...).
    xmlfields::KeptMap m_kept;
};

// ---- AlarmEnable ---------------------------------------------------------------------------

// Arming of one channel: a flag and a period index (0 day, 1 night) per alarm type.
class ChannelAlarmEnable
{
public:
    uint8_t GetIndex() const { return index; }
    uint8_t GetMotion() const { return motion; }
    void SetMotion(uint8_t v) { motion = v; }
    uint8_t GetMotionTime() const { return motionTime; }
    void SetMotionTime(uint8_t v) { motionTime = v; }
    uint8_t GetLost() const { return lost; }
    void SetLost(uint8_t v) { lost = v; }
    uint8_t GetLostTime() const { return lostTime; }
    void SetLostTime(uint8_t v) { lostTime = v; }
    uint8_t GetCover() const { return cover; }
    void SetCover(uint8_t v) { cover = v; }
    uint8_t GetCoverTime() const { return coverTime; }
    void SetCoverTime(uint8_t v) { coverTime = v; }
    uint8_t GetAnylize() const { return anylize; }
    void SetAnylize(uint8_t v) { anylize = v; }
    uint8_t GetAlizeTime() const { return alizeTime; }
    void SetAlizeTime(uint8_t v) { alizeTime = v; }
    uint8_t GetHuman() const { return human; }
    void SetHuman(uint8_t v) { human = v; }
    uint8_t GetHumanTime() const { return humanTime; }
    void SetHumanTime(uint8_t v) { humanTime = v; }

    uint8_t index;
    uint8_t motion;
    uint8_t motionTime;
    uint8_t lost;
    uint8_t lostTime;
    uint8_t cover;
    uint8_t coverTime;
    uint8_t anylize;
    uint8_t alizeTime;
    uint8_t human;     // not in the XML
    uint8_t humanTime; // not in the XML
};
static_assert(sizeof(ChannelAlarmEnable) == 11, "ChannelAlarmEnable layout");

// The period a flag and period index arm: 0 day, 1 night, -1 not armed. An index other than
// 0 or 1 (a disarmed entry holds 255, a document may hold anything) counts as not armed.
int ArmedPeriod(uint8_t flag, uint8_t periodIndex);

class DeviceAlarmEnable
{
public:
    explicit DeviceAlarmEnable(const char *id);
    DeviceAlarmEnable(const DeviceAlarmEnable &) = delete;
    DeviceAlarmEnable &operator=(const DeviceAlarmEnable &) = delete;

    int Copy(const DeviceAlarmEnable *source);
    static DeviceAlarmEnable *Clone(const DeviceAlarmEnable *source);
    const char *GetId() const { return m_id; }
    uint8_t GetHarddisk() const { return m_harddisk; }
    void SetHarddisk(uint8_t v) { m_harddisk = v; }
    // Per external alarm input (index 0 the first): armed, and its period index.
    uint8_t GetOutside(uint8_t input) const { return m_outside[input]; }
    void SetOutside(uint8_t input, uint8_t v) { m_outside[input] = v; }
    uint8_t GetExTime(uint8_t input) const { return m_exTime[input]; }
    void SetExTime(uint8_t input, uint8_t v) { m_exTime[input] = v; }
    // Every 8-bit index names an entry.
    ChannelAlarmEnable *GetChannel(uint8_t index) { return &m_channels[index]; }

private:
    friend class XMLAlarmEnable;
    char m_id[32] = {};
    uint8_t m_harddisk = 0;
    uint8_t m_outside[256] = {};
    uint8_t m_exTime[256] = {};
    ChannelAlarmEnable m_channels[256];
    // Channels the document listed: written back even when none of their types is armed, so
    // that their periods stay.
    bool m_listed[256] = {};
    // What the document gave that the record cannot hold or this program does not know: of the
    // device's element (a channel whose "num" names no entry among them), and of each channel.
    xmlfields::KeptParts m_kept;
    std::map<uint8_t, xmlfields::KeptParts> m_channelKept;
};

class XMLAlarmEnable
{
public:
    XMLAlarmEnable();
    ~XMLAlarmEnable();
    XMLAlarmEnable(const XMLAlarmEnable &) = delete;
    XMLAlarmEnable &operator=(const XMLAlarmEnable &) = delete;

    // -101 for null, empty or malformed text (nothing changed); else clears and reads.
    int Parse(const char *text);
    int Serialize(char *buffer, int size, int *needed);
    int LoadFile(const char *path);
    int SaveFile(const char *path);
    int Copy(const XMLAlarmEnable *source);
    static XMLAlarmEnable *Clone(const XMLAlarmEnable *source);

    // Records are stored under the whole id text; the record keeps 31 bytes of it.
    DeviceAlarmEnable *FindDevice(const char *id) const;
    DeviceAlarmEnable *AddDevice(const char *id);
    int RemoveDevice(const char *id);
    // 0 for a type without an entry.
    uint8_t GetTypeEnable(uint8_t code) const;
    // Removes the device records; the type enables stay.
    void Clear();
    // Ascending order of the id text; for walking every record.
    const std::map<std::string, std::unique_ptr<DeviceAlarmEnable>> &devices() const { return m_devices; }

    // 0, -201, -202, -203, -301, -401, -402 as the first missing part.
    int Read(const TiXmlDocument *doc);
    int Write(tinyxml2::XMLDocument *doc);
    void ReleasePrint();

private:
    std::unique_ptr<XmlDocumentCore> m_print;
    std::map<uint8_t, uint8_t> m_typeEnables;
    std::map<std::string, std::unique_ptr<DeviceAlarmEnable>> m_devices;
    // Kept parts of the elements above the devices, by path ("", "ByType", "ByType/VideoLost", ...).
    xmlfields::KeptMap m_kept;
};
