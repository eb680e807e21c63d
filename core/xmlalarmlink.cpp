/*
 * Holds the AlarmLink document: devices keyed by id, each with one item per alarm-type code
 * holding flags, a sound file and ordered lists of camera policies and actions. Read walks the
 * TinyXML tree into these records and Write rebuilds it with tinyxml2, while kept parts at the
 * document, device, item and entry levels carry whatever the code does not handle across a round
 * trip. Entries sit in vectors with parallel vectors of kept parts, which every add, remove,
 * modify and clear keeps aligned by index. Write iterates entries through each item's cursor to
 * reach those parts.
 */
#include "xmlalarmlink.h"

#include <set>

#include <climits>
#include <cstring>

#include <tinyxml.h>
#include <tinyxml2.h>

#include "safestring.h"
#include "xmlparserbase.h"
#include "xmlread.h"

namespace {

// Reading order; "Track" comes after "Fiber" and decides code 9.
const AlarmTypeElement kLinkReadOrder[] = {
    {"MotionDetect", 3}, {"VideoLost", 1}, {"VAnalyze", 7},   {"ExternalAlarm", 2}, {"VideoShelter", 4},
    {"HumanDetect", 19}, {"Fiber", 9},     {"Track", 9},      {"Crossline", 10},    {"Crossnet", 11},
    {"Wander", 12},      {"Converse", 13}, {"Static", 14},    {"SaviaLost", 15},    {"Damage", 16},
    {"Smoke", 17},       {"WireRed", 18},
};

// Writing order; code 9 goes out under both names.
const AlarmTypeElement kLinkWriteOrder[] = {
    {"MotionDetect", 3}, {"VideoLost", 1}, {"VAnalyze", 7},  {"ExternalAlarm", 2}, {"VideoShelter", 4},
    {"Fiber", 9},        {"Track", 9},     {"Crossline", 10}, {"Crossnet", 11},     {"Wander", 12},
    {"Converse", 13},    {"Static", 14},   {"SaviaLost", 15}, {"Damage", 16},       {"Smoke", 17},
    {"WireRed", 18},     {"HumanDetect", 19},
};

// Key under which a record of this id is stored: the id as the record keeps it.
std::string keyOf(const char *id)
{
    // strnlen reads at most 31 characters, so two ids that differ only after the 31st map to the
    // same device.
    return std::string(id, strnlen(id, 31));
}

// Returns the index of the matching entry, counting matches from occurrence 0, or -1. The camera
// id is first copied into a 32-byte key with SafeStrCpy. Example: ids A, B, A with occurrence 1:
// i=0 matches while occurrence is 1, which is not 0, and it drops to 0; i=2 matches with 0 and
// returns 2.
template <typename Record>
int findEntry(const std::vector<Record> &list, const char *cameraId, int occurrence = 0)
{
    if (!cameraId || occurrence < 0)
        return -1;
    char key[32];
    SafeStrCpy(key, cameraId);
    for (size_t i = 0; i < list.size(); ++i)
        if (std::strcmp(list[i].cameraId, key) == 0 && occurrence-- == 0)
            return int(i);
    return -1;
}

// Forces the last byte of cameraId to a terminator, so the strcmp in findEntry and in the Modify
// methods stays inside the field even when the caller filled all of it.
template <typename Record>
Record terminated(const Record &record)
{
    Record copy = record;
    copy.cameraId[sizeof(copy.cameraId) - 1] = '\0';
    return copy;
}

// Removes entry i; a cursor on it goes to the end, one behind it stays on its entry.
template <typename Record>
void eraseEntry(std::vector<Record> &list, int &cursor, int i)
{
    list.erase(list.begin() + i);
    // Example: cursor 3, i 1: the entry the cursor was on is now at 2, so the cursor moves with
    // it.
    if (cursor == i)
        cursor = -1;
    else if (cursor > i)
        --cursor;
}

// Starts iteration at index 0 and copies the first entry when out is given; an empty list gives -1
// with the cursor at -1.
template <typename Record>
int firstEntry(const std::vector<Record> &list, int &cursor, Record *out)
{
    if (list.empty()) {
        cursor = -1;
        return -1;
    }
    cursor = 0;
    if (out)
        *out = list.front();
    return 0;
}

template <typename Record>
int nextEntry(const std::vector<Record> &list, int &cursor, Record *out)
{
    // A cursor of -1, or one past the end, ends iteration. Stepping off the last entry also sets
    // it to -1, so every further Next returns -1.
    if (cursor < 0 || size_t(cursor) >= list.size()) {
        cursor = -1;
        return -1;
    }
    ++cursor;
    if (size_t(cursor) >= list.size()) {
        cursor = -1;
        return -1;
    }
    if (out)
        *out = list[size_t(cursor)];
    return 0;
}

} // namespace

AlarmLinkPolicy::AlarmLinkPolicy()
    : cameraId{}, prePoint(255), window(0), stay(10)
{
}

AlarmLinkAction::AlarmLinkAction()
    : cameraId{}, action(0), autoRun(0), stay(10)
{
}

// ---- AlarmLinkItem -----------------------------------------------------------------------

AlarmLinkItem::AlarmLinkItem(uint8_t code)
    : m_code(code)
{
}

AlarmLinkItem::~AlarmLinkItem() = default;

void AlarmLinkItem::SetSoundFile(const char *path)
{
    if (path)
        SafeStrCpy(m_soundFile, path);
}

// Looks for the first matching entry only; several entries may share one camera id, since
// AddPolicy never checks for one.
bool AlarmLinkItem::HasPolicy(const char *cameraId) const
{
    return findEntry(m_policies, cameraId) >= 0;
}

// occurrence picks among entries with the same camera id, as in findEntry; out may be null to only
// test for the entry.
int AlarmLinkItem::GetPolicy(const char *cameraId, AlarmLinkPolicy *out, int occurrence) const
{
    const int i = findEntry(m_policies, cameraId, occurrence);
    if (i < 0)
        return -1;
    if (out)
        *out = m_policies[size_t(i)];
    return 0;
}

// Always appends, duplicates included, and adds an empty kept slot at the same index so
// m_policyKept stays aligned; returns 0.
int AlarmLinkItem::AddPolicy(const AlarmLinkPolicy &policy)
{
    m_policies.push_back(terminated(policy));
    m_policyKept.emplace_back();
    return 0;
}

// Replaces the entry found for cameraId and occurrence. Its kept parts stay when the camera id is
// unchanged, so extra attributes read for it are still written.
int AlarmLinkItem::ModifyPolicy(const char *cameraId, const AlarmLinkPolicy &policy, int occurrence)
{
    const int i = findEntry(m_policies, cameraId, occurrence);
    if (i < 0)
        return -1;
    const AlarmLinkPolicy old = m_policies[size_t(i)];
    m_policies[size_t(i)] = terminated(policy);
    // Another camera in its place: nothing the document gave for the old one goes with it.
    if (std::strcmp(old.cameraId, m_policies[size_t(i)].cameraId) != 0)
        m_policyKept[size_t(i)].clear();
    return 0;
}

int AlarmLinkItem::RemovePolicy(const char *cameraId, int occurrence)
{
    const int i = findEntry(m_policies, cameraId, occurrence);
    if (i < 0)
        return -1;
    // The kept slot is removed at the same index as the entry so both vectors stay aligned, and
    // eraseEntry moves the policy cursor.
    m_policyKept.erase(m_policyKept.begin() + i);
    eraseEntry(m_policies, m_policyCursor, i);
    return 0;
}

void AlarmLinkItem::ClearPolicies()
{
    // Entries and kept parts are cleared together, and any running iteration ends.
    m_policies.clear();
    m_policyKept.clear();
    m_policyCursor = -1;
}

int AlarmLinkItem::FirstPolicy(AlarmLinkPolicy *out)
{
    return firstEntry(m_policies, m_policyCursor, out);
}

int AlarmLinkItem::NextPolicy(AlarmLinkPolicy *out)
{
    return nextEntry(m_policies, m_policyCursor, out);
}

bool AlarmLinkItem::HasAction(const char *cameraId) const
{
    return findEntry(m_actions, cameraId) >= 0;
}

// Action lookups take no occurrence: each one reaches only the first action for a camera id, so a
// later action with the same id is read and written but not reached by id.
int AlarmLinkItem::GetAction(const char *cameraId, AlarmLinkAction *out) const
{
    const int i = findEntry(m_actions, cameraId);
    if (i < 0)
        return -1;
    if (out)
        *out = m_actions[size_t(i)];
    return 0;
}

int AlarmLinkItem::AddAction(const AlarmLinkAction &action)
{
    // As with policies, the kept slot is appended together with the entry.
    m_actions.push_back(terminated(action));
    m_actionKept.emplace_back();
    return 0;
}

int AlarmLinkItem::ModifyAction(const char *cameraId, const AlarmLinkAction &action)
{
    const int i = findEntry(m_actions, cameraId);
    if (i < 0)
        return -1;
    const AlarmLinkAction old = m_actions[size_t(i)];
    m_actions[size_t(i)] = terminated(action);
    if (std::strcmp(old.cameraId, m_actions[size_t(i)].cameraId) != 0)
        m_actionKept[size_t(i)].clear();
    return 0;
}

int AlarmLinkItem::RemoveAction(const char *cameraId)
{
    const int i = findEntry(m_actions, cameraId);
    if (i < 0)
        return -1;
    m_actionKept.erase(m_actionKept.begin() + i);
    eraseEntry(m_actions, m_actionCursor, i);
    return 0;
}

void AlarmLinkItem::ClearActions()
{
    m_actions.clear();
    m_actionKept.clear();
    m_actionCursor = -1;
}

int AlarmLinkItem::FirstAction(AlarmLinkAction *out)
{
    return firstEntry(m_actions, m_actionCursor, out);
}

int AlarmLinkItem::NextAction(AlarmLinkAction *out)
{
    return nextEntry(m_actions, m_actionCursor, out);
}

bool AlarmLinkItem::IsEmpty() const
{
    // True when the item has no entries, all four flags are 0, the sound file is empty and no
    // unknown parts were kept.
    return m_policies.empty() && m_actions.empty() && !m_resumeTask && !m_notice && !m_view && !m_popVideo
           && !m_soundFile[0] && !m_kept.holdsUnknown();
}

int AlarmLinkItem::Copy(const AlarmLinkItem *source)
{
    if (!source)
        return -1;
    if (source == this)
        return 0;
    // The code is copied as well, so the target takes the source's type; m_soundFile is copied
    // whole with memcpy.
    m_code = source->m_code;
    m_resumeTask = source->m_resumeTask;
    m_notice = source->m_notice;
    m_view = source->m_view;
    m_popVideo = source->m_popVideo;
    std::memcpy(m_soundFile, source->m_soundFile, sizeof(m_soundFile));
    m_policies = source->m_policies;
    m_actions = source->m_actions;
    m_kept = source->m_kept;
    m_policyKept = source->m_policyKept;
    m_actionKept = source->m_actionKept;
    // The entries the cursors stood on are gone.
    m_policyCursor = -1;
    m_actionCursor = -1;
    return 0;
}

AlarmLinkItem *AlarmLinkItem::Clone() const
{
    // Returns a new item owned by the caller; Copy cannot fail here since the source is this item.
    auto *item = new AlarmLinkItem(m_code);
    item->Copy(this);
    return item;
}

// ---- AlarmLinkDevice ---------------------------------------------------------------------

AlarmLinkDevice::AlarmLinkDevice(const char *id)
{
    // The id is stored in the fixed m_id buffer through SafeStrCpy; XMLAlarmLink keys the device
    // by keyOf of the same text.
    SafeStrCpy(m_id, id);
}

AlarmLinkDevice::~AlarmLinkDevice() = default;

bool AlarmLinkDevice::HasItem(uint8_t code) const
{
    return m_items.count(code) != 0;
}

AlarmLinkItem *AlarmLinkDevice::FindItem(uint8_t code) const
{
    const auto it = m_items.find(code);
    return it == m_items.end() ? nullptr : it->second.get();
}

AlarmLinkItem *AlarmLinkDevice::AddItem(uint8_t code)
{
    // Replaces any item already stored under code, destroying it together with its entries and
    // kept parts, and returns the fresh one.
    auto &slot = m_items[code];
    slot.reset(new AlarmLinkItem(code));
    return slot.get();
}

int AlarmLinkDevice::RemoveItem(uint8_t code)
{
    // Returns -1 when no item has this code.
    return m_items.erase(code) ? 0 : -1;
}

void AlarmLinkDevice::Clear()
{
    m_items.clear();
    m_kept.clear();
}

int AlarmLinkDevice::Copy(const AlarmLinkDevice *source)
{
    if (!source)
        return -1;
    if (source == this)
        return 0;
    // Each item is cloned, so the two devices share no items; the id buffer is copied whole.
    Clear();
    std::memcpy(m_id, source->m_id, sizeof(m_id));
    for (const auto &entry : source->m_items)
        m_items[entry.first].reset(entry.second->Clone());
    m_kept = source->m_kept;
    return 0;
}

AlarmLinkDevice *AlarmLinkDevice::Clone(const AlarmLinkDevice *source)
{
    // Returns null for a null source; the caller owns the result.
    if (!source)
        return nullptr;
    auto *device = new AlarmLinkDevice(source->m_id);
    device->Copy(source);
    return device;
}

// ---- XMLAlarmLink ------------------------------------------------------------------------

XMLAlarmLink::XMLAlarmLink()
    : m_print(new XmlDocumentCore)
{
}

XMLAlarmLink::~XMLAlarmLink()
{
    Clear();
}

void XMLAlarmLink::ReleasePrint()
{
    m_print->release();
}

void XMLAlarmLink::Clear()
{
    // Drops every device and the root's kept parts, and releases the print held by m_print.
    m_devices.clear();
    m_kept.clear();
    ReleasePrint();
}

bool XMLAlarmLink::HasDevice(const char *id) const
{
    return id && m_devices.count(keyOf(id)) != 0;
}

AlarmLinkDevice *XMLAlarmLink::FindDevice(const char *id) const
{
    if (!id)
        return nullptr;
    const auto it = m_devices.find(keyOf(id));
    return it == m_devices.end() ? nullptr : it->second.get();
}

// An id already present returns its existing device with its items, which lets Read merge repeated
// AlarmDevice elements. A null id gives null; otherwise the print is released.
AlarmLinkDevice *XMLAlarmLink::AddDevice(const char *id)
{
    if (!id)
        return nullptr;
    ReleasePrint();
    auto &slot = m_devices[keyOf(id)];
    if (!slot)
        slot.reset(new AlarmLinkDevice(id));
    return slot.get();
}

int XMLAlarmLink::RemoveDevice(const char *id)
{
    // A null or unknown id gives -1, and the print is released only when a device was removed.
    if (!id || !m_devices.erase(keyOf(id)))
        return -1;
    ReleasePrint();
    return 0;
}

int XMLAlarmLink::Copy(const XMLAlarmLink *source)
{
    if (!source)
        return -1;
    if (source == this)
        return 0;
    // Clears first, then clones each device and keys the clone by its own id.
    Clear();
    for (const auto &entry : source->m_devices) {
        AlarmLinkDevice *clone = AlarmLinkDevice::Clone(entry.second.get());
        m_devices[keyOf(clone->GetId())].reset(clone);
    }
    m_kept = source->m_kept;
    return 0;
}

XMLAlarmLink *XMLAlarmLink::Clone(const XMLAlarmLink *source)
{
    // Returns null for a null source; the caller owns the result.
    if (!source)
        return nullptr;
    auto *doc = new XMLAlarmLink;
    if (doc->Copy(source) != 0) {
        delete doc;
        return nullptr;
    }
    return doc;
}

namespace {
// The link as read: a sound file's name is GB18030, and so are its character references' bytes.
const XmlRead::Texts &linkTexts()
{
    static const XmlRead::Texts texts(std::vector<XmlRead::FixedField>{{nullptr, "soundFile", XmlRead::Encoding::Gb18030}});
    return texts;
}
} // namespace

int XMLAlarmLink::Parse(const char *text)
{
    // Clear is passed to the core as the step before Read; Read never clears on its own, and
    // through AddDevice it merges into devices already present.
    return XmlDocumentCore::parse(
        text, linkTexts(), [this] { Clear(); }, [this](const TiXmlDocument *doc) { return Read(doc); });
}

int XMLAlarmLink::LoadFile(const char *path)
{
    return XmlDocumentCore::loadFile(
        path, linkTexts(), [this] { Clear(); }, [this](const TiXmlDocument *doc) { return Read(doc); });
}

int XMLAlarmLink::SaveFile(const char *path)
{
    return XmlDocumentCore::saveFile(path, [this](tinyxml2::XMLDocument *doc) { return Write(doc); });
}

int XMLAlarmLink::Serialize(char *buffer, int size, int *needed)
{
    return m_print->serialize(buffer, size, needed, [this](tinyxml2::XMLDocument *doc) { return Write(doc); });
}

// Reads each AlarmDevice into a device record. Returns -201 without a document or root, -402 for a
// device, policy or action without an id or cameraId, and -401 for a missing required attribute.
// Devices and items read before an error stay in place.
int XMLAlarmLink::Read(const TiXmlDocument *doc)
{
    using namespace xmlfields;
    if (!doc)
        return -201;
    const TiXmlElement *root = doc->FirstChildElement("AlarmLink");
    if (!root)
        return -201;
    // Any number of AlarmDevice children count as known; the root's other content is kept.
    m_kept.keepUnknown(root, {}, {{"AlarmDevice", INT_MAX}});
    std::vector<KnownChild> typeNames;
    for (const AlarmTypeElement &type : kLinkReadOrder)
        typeNames.push_back({type.name, 1});
    for (const TiXmlElement *el = root->FirstChildElement("AlarmDevice"); el;
         el = el->NextSiblingElement("AlarmDevice")) {
        const char *id = el->Attribute("id");
        if (!id)
            return -402;
        // A later element of an id read before adds the codes the record lacks; a type element
        // of a code already read goes back as read, so the first one's policies stay.
        std::set<uint8_t> readBefore;
        // Codes already held for this id, with a stored Fiber item counted as code 9, so a
        // repeated Fiber or Track is caught as well.
        if (AlarmLinkDevice *earlier = FindDevice(id))
            for (const auto &item : earlier->m_items)
                readBefore.insert(item.first == AlarmLinkDevice::FiberCode ? uint8_t(9) : item.first);
        AlarmLinkDevice *device = AddDevice(id);
        device->m_kept.keepUnknown(el, {"id"}, typeNames);
        // An id longer than the record's field goes back as read.
        cutText(device->m_kept, "id", id, device->GetId());
        // Types are handled in kLinkReadOrder, so Fiber is always read before Track whatever their
        // order in the element.
        for (const AlarmTypeElement &type : kLinkReadOrder) {
            const TiXmlElement *typeEl = el->FirstChildElement(type.name);
            if (!typeEl)
                continue;
            if (readBefore.count(type.code)) {
                device->m_kept.keepElement(typeEl);
                continue;
            }
            const char *resumeTask = typeEl->Attribute("resumeTask");
            const char *notice = typeEl->Attribute("notice");
            const char *view = typeEl->Attribute("view");
            if (!resumeTask || !notice || !view)
                return -401;
            const char *popVideo = typeEl->Attribute("popVideo");
            const char *soundFile = typeEl->Attribute("soundFile");
            // A "Track" after a "Fiber": the Fiber content is kept aside, Track's takes code 9.
            if (std::strcmp(type.name, "Fiber") == 0)
                device->m_items.erase(AlarmLinkDevice::FiberCode);
            else if (std::strcmp(type.name, "Track") == 0 && device->m_items.count(9))
                device->m_items[AlarmLinkDevice::FiberCode] = std::move(device->m_items[9]);
            // AddItem replaces whatever sat under the code. Trace for Fiber then Track: Fiber
            // drops any old FiberCode item and gets code 9; Track finds code 9, moves it to
            // FiberCode, and AddItem gives Track a fresh code 9. With Track alone, FiberCode stays
            // absent.
            AlarmLinkItem *item = device->AddItem(type.code);
            KeptParts &kept = item->m_kept;
            kept.keepUnknown(typeEl, {"resumeTask", "notice", "view", "popVideo", "soundFile"},
                             {{"Policy", INT_MAX}, {"Action", INT_MAX}});
            // A flag a byte cannot hold (view 256) is set, not its low byte.
            item->SetResumeTask(flag(kept, "resumeTask", resumeTask));
            item->SetNotice(flag(kept, "notice", notice));
            item->SetView(flag(kept, "view", view));
            // popVideo is optional; an absent one sets 0.
            item->SetPopVideo(popVideo ? flag(kept, "popVideo", popVideo) : 0);
            // A null soundFile leaves the new item's sound file unchanged.
            item->SetSoundFile(soundFile);
            cutText(kept, "soundFile", soundFile, item->GetSoundFile());

            // Each Policy is appended in document order; a missing cameraId or required attribute
            // stops the whole read.
            for (const TiXmlElement *p = typeEl->FirstChildElement("Policy"); p;
                 p = p->NextSiblingElement("Policy")) {
                AlarmLinkPolicy policy;
                const char *cameraId = p->Attribute("cameraId");
                if (!cameraId)
                    return -402;
                const char *window = p->Attribute("window");
                const char *prePoint = p->Attribute("prePoint");
                const char *stay = p->Attribute("stay");
                if (!window || !prePoint || !stay)
                    return -401;
                // Unknown parts are gathered here and then stored in the slot AddPolicy just
                // appended, keeping the kept vector aligned with the entries.
                KeptParts policyKept;
                policyKept.keepUnknown(p, {"cameraId", "window", "prePoint", "stay"}, {});
                SafeStrCpy(policy.cameraId, cameraId);
                cutText(policyKept, "cameraId", cameraId, policy.cameraId);
                // Outside a byte: no window of the grid, and no preset (the camera is not moved),
                // never the low byte (300 is not preset 44).
                policy.window = uint8_t(fitted(policyKept, "window", window, 0, 255, 255));
                policy.prePoint = uint8_t(fitted(policyKept, "prePoint", prePoint, 0, 255, 0));
                // stay falls back by sign: a text read as negative gives 0, any other out-of-range
                // value gives 65535, so 70000 becomes 65535.
                policy.stay = uint16_t(fitted(policyKept, "stay", stay, 0, 65535, toWide(stay) < 0 ? 0 : 65535));
                item->AddPolicy(policy);
                item->m_policyKept.back() = policyKept;
            }
            for (const TiXmlElement *a = typeEl->FirstChildElement("Action"); a;
                 a = a->NextSiblingElement("Action")) {
                AlarmLinkAction action;
                const char *cameraId = a->Attribute("cameraId");
                if (!cameraId)
                    return -402;
                const char *autoRun = a->Attribute("auto");
                const char *kind = a->Attribute("action");
                const char *stay = a->Attribute("stay");
                if (!autoRun || !kind || !stay)
                    return -401;
                KeptParts actionKept;
                actionKept.keepUnknown(a, {"cameraId", "action", "auto", "stay"}, {});
                SafeStrCpy(action.cameraId, cameraId);
                cutText(actionKept, "cameraId", cameraId, action.cameraId);
                // auto, action and stay follow the same sign rule as a policy's stay: negative
                // text gives 0, too large gives the top of the range.
                action.autoRun = uint8_t(fitted(actionKept, "auto", autoRun, 0, 255, toWide(autoRun) < 0 ? 0 : 255));
                action.action = uint8_t(fitted(actionKept, "action", kind, 0, 255, toWide(kind) < 0 ? 0 : 255));
                action.stay = uint16_t(fitted(actionKept, "stay", stay, 0, 65535, toWide(stay) < 0 ? 0 : 65535));
                item->AddAction(action);
                item->m_actionKept.back() = actionKept;
            }
        }
    }
    return 0;
}

// Rebuilds the document from the records; -101 without a document. Each level's kept parts are
// written into its element after the known values, and the root goes into the document only once
// fully built.
int XMLAlarmLink::Write(tinyxml2::XMLDocument *doc)
{
    using namespace xmlfields;
    if (!doc)
        return -101;
    declare(doc);
    tinyxml2::XMLElement *root = doc->NewElement("AlarmLink");
    // Devices are written in the container's iteration order, not the order they were read.
    for (const auto &entry : m_devices) {
        AlarmLinkDevice *device = entry.second.get();
        tinyxml2::XMLElement *devEl = doc->NewElement("AlarmDevice");
        setText(devEl, &device->m_kept, "id", device->GetId());
        // Types follow kLinkWriteOrder; a code with no item is skipped, and code 9 goes out under
        // both Fiber and Track.
        for (const AlarmTypeElement &type : kLinkWriteOrder) {
            AlarmLinkItem *item = device->FindItem(type.code);
            // A "Fiber" read apart from its "Track" goes back with its own content.
            if (std::strcmp(type.name, "Fiber") == 0)
                if (AlarmLinkItem *fiber = device->FindItem(AlarmLinkDevice::FiberCode))
                    item = fiber;
            if (!item)
                continue;
            const KeptParts *kept = &item->m_kept;
            tinyxml2::XMLElement *typeEl = doc->NewElement(type.name);
            setInt(typeEl, kept, "resumeTask", item->GetResumeTask());
            setInt(typeEl, kept, "notice", item->GetNotice());
            setInt(typeEl, kept, "view", item->GetView());
            setInt(typeEl, kept, "popVideo", item->GetPopVideo());
            // An empty sound file is left out, while popVideo is written even when it was absent
            // on read.
            if (item->GetSoundFile()[0])
                setText(typeEl, kept, "soundFile", item->GetSoundFile());
            AlarmLinkPolicy policy;
            // Iterates with the item's own cursor, which also indexes the parallel kept vector;
            // the loop ends with the cursor at -1, which ends any iteration a caller had running.
            for (int r = item->FirstPolicy(&policy); r == 0; r = item->NextPolicy(&policy)) {
                const KeptParts *policyKept = &item->m_policyKept[size_t(item->m_policyCursor)];
                tinyxml2::XMLElement *p = doc->NewElement("Policy");
                setText(p, policyKept, "cameraId", policy.cameraId);
                setInt(p, policyKept, "window", policy.window);
                setInt(p, policyKept, "prePoint", policy.prePoint);
                setInt(p, policyKept, "stay", policy.stay);
                policyKept->writeUnknown(p);
                typeEl->InsertEndChild(p);
            }
            AlarmLinkAction action;
            for (int r = item->FirstAction(&action); r == 0; r = item->NextAction(&action)) {
                // Same cursor indexing for the actions' kept parts.
                const KeptParts *actionKept = &item->m_actionKept[size_t(item->m_actionCursor)];
                tinyxml2::XMLElement *a = doc->NewElement("Action");
                setText(a, actionKept, "cameraId", action.cameraId);
                setInt(a, actionKept, "action", action.action);
                setInt(a, actionKept, "auto", action.autoRun);
                setInt(a, actionKept, "stay", action.stay);
                actionKept->writeUnknown(a);
                typeEl->InsertEndChild(a);
            }
            kept->writeUnknown(typeEl);
            devEl->InsertEndChild(typeEl);
        }
        device->m_kept.writeUnknown(devEl);
        root->InsertEndChild(devEl);
    }
    // The root's kept content goes after all devices.
    m_kept.writeUnknown(root);
    doc->InsertEndChild(root);
    return 0;
}
