#pragma once
// The alarm linkage document the server keeps for the user: per device or channel id and per
// alarm type code, four flags, a sound file, the linked cameras and the actions.
// Read with TinyXML, printed with tinyxml2; used on the GUI thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "xmlparserbase.h"

class TiXmlDocument;
namespace tinyxml2 {
class XMLDocument;
}

// An alarm type's element name in the alarm documents, and its type code.
struct AlarmTypeElement
{
    const char *name;
    uint8_t code;
};

// One linked camera of an item.
struct AlarmLinkPolicy
{
    AlarmLinkPolicy();
    char cameraId[32];
    uint8_t prePoint; // preset the camera moves to
    uint8_t window;   // window of the linkage video window
    uint16_t stay;    // seconds
};
static_assert(sizeof(AlarmLinkPolicy) == 36, "AlarmLinkPolicy layout");

// One action of an item; carried between the server and the document only.
struct AlarmLinkAction
{
    AlarmLinkAction();
    char cameraId[32];
    uint8_t action;
    uint8_t autoRun; // attribute "auto"
    uint16_t stay;
};
static_assert(sizeof(AlarmLinkAction) == 36, "AlarmLinkAction layout");

class AlarmLinkItem
{
public:
    explicit AlarmLinkItem(uint8_t code);
    ~AlarmLinkItem();
    AlarmLinkItem(const AlarmLinkItem &) = delete;
    AlarmLinkItem &operator=(const AlarmLinkItem &) = delete;

    uint8_t GetCode() const { return m_code; }
    uint8_t GetResumeTask() const { return m_resumeTask; }
    // Nonzero: the item's own sound is off.
    uint8_t GetNotice() const { return m_notice; }
    uint8_t GetView() const { return m_view; }
    uint8_t GetPopVideo() const { return m_popVideo; }
    const char *GetSoundFile() const { return m_soundFile; }
    void SetResumeTask(uint8_t value) { m_resumeTask = value; }
    void SetNotice(uint8_t value) { m_notice = value; }
    void SetView(uint8_t value) { m_view = value; }
    void SetPopVideo(uint8_t value) { m_popVideo = value; }
    // At most 255 bytes are kept; null changes nothing.
    void SetSoundFile(const char *path);

    // Policies and actions are matched by camera id (the first in list order) and handed
    // out and taken in as copies. Results: 0, or -1 when there is no such entry. A camera
    // linked more than once (in two windows) has a policy for each: occurrence n is the
    // (n+1)-th of that camera's policies in list order.
    bool HasPolicy(const char *cameraId) const;
    int GetPolicy(const char *cameraId, AlarmLinkPolicy *out, int occurrence = 0) const;
    int AddPolicy(const AlarmLinkPolicy &policy);
    int ModifyPolicy(const char *cameraId, const AlarmLinkPolicy &policy, int occurrence = 0);
    int RemovePolicy(const char *cameraId, int occurrence = 0);
    void ClearPolicies();
    int FirstPolicy(AlarmLinkPolicy *out);
    int NextPolicy(AlarmLinkPolicy *out);

    bool HasAction(const char *cameraId) const;
    int GetAction(const char *cameraId, AlarmLinkAction *out) const;
    int AddAction(const AlarmLinkAction &action);
    int ModifyAction(const char *cameraId, const AlarmLinkAction &action);
    int RemoveAction(const char *cameraId);
    void ClearActions();
    int FirstAction(AlarmLinkAction *out);
    int NextAction(AlarmLinkAction *out);

    // No flag set, no sound file, no policy and no action, and nothing of the document's that
    // this program does not know.
    bool IsEmpty() const;
    // Takes code, flags, sound file and both lists of the source; cursors stay.
    int Copy(const AlarmLinkItem *source);
    AlarmLinkItem *Clone() const;

private:
    friend class XMLAlarmLink;
    uint8_t m_code;
    uint8_t m_resumeTask = 0;
    uint8_t m_notice = 0;
    uint8_t m_view = 0;
    uint8_t m_popVideo = 0;
    char m_soundFile[256] = {};
    std::vector<AlarmLinkPolicy> m_policies;
    int m_policyCursor = -1; // -1: at the end
    std::vector<AlarmLinkAction> m_actions;
    int m_actionCursor = -1;
    // What the document gave that the records cannot hold or this program does not know: of the
    // item's element, and of each policy and action (by its place in its list). A number a field
    // cannot hold stands in by a value of its own (a preset outside a byte is 0, no preset; a
    // window outside a byte is 255, no window of the grid) and goes back as read until that
    // field is set to something else.
    xmlfields::KeptParts m_kept;
    std::vector<xmlfields::KeptParts> m_policyKept;
    std::vector<xmlfields::KeptParts> m_actionKept;
};

class AlarmLinkDevice
{
public:
    explicit AlarmLinkDevice(const char *id);
    ~AlarmLinkDevice();
    AlarmLinkDevice(const AlarmLinkDevice &) = delete;
    AlarmLinkDevice &operator=(const AlarmLinkDevice &) = delete;

    const char *GetId() const { return m_id; }
    bool HasItem(uint8_t code) const;
    AlarmLinkItem *FindItem(uint8_t code) const;
    // A fresh item; one already stored under the code is deleted.
    AlarmLinkItem *AddItem(uint8_t code);
    int RemoveItem(uint8_t code);
    // No item, and nothing of the document's that this program does not know.
    bool IsEmpty() const { return m_items.empty() && !m_kept.holdsUnknown(); }
    void Clear();
    int Copy(const AlarmLinkDevice *source);
    static AlarmLinkDevice *Clone(const AlarmLinkDevice *source);

    // "Fiber" and "Track" both stand for code 9; the reader keeps a "Fiber" that a later "Track"
    // replaced under this code, so that each goes back with its own content.
    static constexpr uint8_t FiberCode = 0xF9;

private:
    friend class XMLAlarmLink;
    char m_id[32] = {};
    std::map<uint8_t, std::unique_ptr<AlarmLinkItem>> m_items;
    xmlfields::KeptParts m_kept;
};

class XMLAlarmLink
{
public:
    XMLAlarmLink();
    ~XMLAlarmLink();
    XMLAlarmLink(const XMLAlarmLink &) = delete;
    XMLAlarmLink &operator=(const XMLAlarmLink &) = delete;

    // -101 for null or malformed text (nothing changed); else clears and reads.
    int Parse(const char *text);
    // Prints into buffer with its terminating zero: 0; -101 for a null buffer; -102 with
    // *needed = text length + 2 when the buffer is smaller (the print stays cached).
    int Serialize(char *buffer, int size, int *needed);
    int LoadFile(const char *path);
    int SaveFile(const char *path);
    int Copy(const XMLAlarmLink *source);
    static XMLAlarmLink *Clone(const XMLAlarmLink *source);

    // Ids longer than 31 bytes are cut to 31 bytes, as the records keep them.
    bool HasDevice(const char *id) const;
    AlarmLinkDevice *FindDevice(const char *id) const;
    AlarmLinkDevice *AddDevice(const char *id);
    int RemoveDevice(const char *id);
    void Clear();

    // 0, -201 (no "AlarmLink"), -401 (a required number is missing), -402 (an id is missing).
    int Read(const TiXmlDocument *doc);
    int Write(tinyxml2::XMLDocument *doc);
    void ReleasePrint();

private:
    std::map<std::string, std::unique_ptr<AlarmLinkDevice>> m_devices;
    std::unique_ptr<XmlDocumentCore> m_print;
    xmlfields::KeptParts m_kept;
};
