/*
 * Reads, holds and writes a monitor scheme document: an OSD setting, tasks whose numbered windows
 * hold channels, and projects that list task items by begin time. Parse checks the nesting depth,
 * parses with TinyXML into a staged scheme, and takes that over only when ReadXml read all of it,
 * giving repeated task ids fresh ones. Every record carries a KeptXml: the attributes and child
 * elements the reader does not take, printed as read, and the text each known attribute was read
 * from, so that a value left unchanged is written back as it was spelled. Print rebuilds the whole
 * text through SchemePrinter in one fixed layout, and Serialize and SaveFile pass that text on.
 * Lists are walked with First/Next cursors, which removals and additions do not move.
 */
#include "xmlmonitorscheme.h"

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <climits>
#include <cstring>
#include <set>
#include <string>

#include <tinyxml.h>

#include "gbtextcut.h"
#include "xmlnesting.h"
#include "xmlread.h"
#include "savedfile.h"
#include "xmlparserbase.h"

namespace {

// The scheme's texts are GB18030: one longer than its field is cut between characters.
template <size_t N>
void copyField(char (&field)[N], const char *text)
{
    // N comes from the array type, so every caller is limited to its own field's declared size.
    gbtext::copyField(field, text);
}

// Byte for byte and case-sensitive, so names and ids match only when spelled exactly alike.
bool sameText(const char *a, const char *b)
{
    return std::strcmp(a, b) == 0;
}

} // namespace

// Nothing is kept for an absent attribute (null text), nor when the stored value prints exactly as
// the text did and present is false, because printing the field already gives that text back.
// present keeps the entry even then, so holds() can later tell that an optional attribute was
// read. Example: id="007" stored as 7 prints "7", which differs, so "007" is kept. A second call
// for the same attribute replaces its entry.
void KeptXml::keepText(const char *attribute, const char *text, const QByteArray &stored, bool present)
{
    if (!text || (stored == text && !present))
        return;
    for (AsRead &kept : asRead)
        if (kept.attribute == attribute) {
            kept = AsRead{attribute, text, stored};
            return;
        }
    asRead.push_back(AsRead{attribute, text, stored});
}

// True only while an entry exists for the attribute and the field still prints as it did when
// read; a required attribute whose text already matched its printed form has no entry, so it gives
// false.
bool KeptXml::holds(const char *attribute, const QByteArray &current) const
{
    for (const AsRead &kept : asRead)
        if (kept.attribute == attribute && kept.stored == current)
            return true;
    return false;
}

// Example: text "007" was kept with stored "7"; while the field is still 7 this returns "007", and
// once it is 8 it returns "8".
QByteArray KeptXml::text(const char *attribute, const QByteArray &current) const
{
    for (const AsRead &kept : asRead)
        if (kept.attribute == attribute && kept.stored == current)
            return kept.text;
    return current;
}

namespace {

// The printed form of the document: four blanks a level, attribute values escaped byte by byte
// (GB18030 names pass unchanged).
class SchemePrinter
{
public:
    // Leaves the start tag open so that attributes and raw kept attributes can follow before one
    // of the close calls.
    void open(const char *name, int depth)
    {
        indent(depth);
        m_out += '<';
        m_out += name;
    }
    // Values are escaped here and nowhere else, so raw() must only be given text this printer has
    // already produced.
    void attribute(const char *name, const char *value)
    {
        m_out += ' ';
        m_out += name;
        m_out += "=\"";
        escape(value);
        m_out += '"';
    }
    // Numbers are written in decimal form, e.g. -1 as "-1".
    void attribute(const char *name, int value) { attribute(name, QByteArray::number(value).constData()); }
    // A field's value, or the text it was read from while it holds what that text was read as.
    void attribute(const char *name, const QByteArray &value, const KeptXml &kept)
    {
        attribute(name, kept.text(name, value).constData());
    }
    void attribute(const char *name, int value, const KeptXml &kept) { attribute(name, QByteArray::number(value), kept); }
    // Each element ends its own line, so the next element starts on a fresh, indented line.
    void closeEmpty() { m_out += " />\n"; }
    void closeStart() { m_out += ">\n"; }
    void end(const char *name, int depth)
    {
        indent(depth);
        m_out += "</";
        m_out += name;
        m_out += ">\n";
    }
    // Appends text unchanged; it is meant for kept attributes and children, which were escaped and
    // indented when they were kept.
    void raw(const char *text) { m_out += text; }
    void raw(const QByteArray &text) { m_out += text; }
    // Ends an element whose own attributes are printed: the kept ones, then its kept children.
    void closeKept(const KeptXml &kept, const char *name, int depth)
    {
        raw(kept.attributes);
        if (kept.children.isEmpty()) {
            closeEmpty();
            return;
        }
        closeStart();
        raw(kept.children);
        end(name, depth);
    }
    // An element as the parser gave it: its attributes, child elements and texts, in order.
    void element(const TiXmlElement *e, int depth)
    {
        open(e->Value(), depth);
        for (const TiXmlAttribute *a = e->FirstAttribute(); a; a = a->Next())
            attribute(a->Name(), a->Value());
        // Elements and texts; comments and other nodes are not kept. A text is kept as the
        // parser reads it back: its blanks run together, none at either end, and two texts
        // that only a dropped node parted are one.
        std::vector<std::pair<const TiXmlElement *, QByteArray>> kept;
        // Texts are collected first because how the element closes depends on whether any child
        // elements exist.
        for (const TiXmlNode *child = e->FirstChild(); child; child = child->NextSibling()) {
            if (const TiXmlElement *c = child->ToElement()) {
                kept.emplace_back(c, QByteArray());
            } else if (child->ToText()) {
                // simplified() collapses inner whitespace and trims both ends, so a text made only
                // of blanks is dropped.
                const QByteArray text = QByteArray(child->Value()).simplified();
                if (text.isEmpty())
                    continue;
                // Example: "a", then a comment, then "b" become the single text "a b", which the
                // parser reads back the same way.
                if (!kept.empty() && !kept.back().first)
                    kept.back().second += ' ' + text;
                else
                    kept.emplace_back(nullptr, text);
            }
        }
        // No child element and no text left: the element is written in its empty form.
        if (kept.empty()) {
            closeEmpty();
            return;
        }
        // A lone text stays on the element's line, as in <x>text</x>, so no blanks are added
        // around it.
        if (kept.size() == 1 && !kept.front().first) {
            m_out += '>';
            escape(kept.front().second.constData());
            m_out += "</";
            m_out += e->Value();
            m_out += ">\n";
            return;
        }
        // Mixed content: each child element and each text gets its own line one level deeper.
        closeStart();
        for (const auto &child : kept) {
            if (child.first) {
                element(child.first, depth + 1);
            } else {
                indent(depth + 1);
                escape(child.second.constData());
                m_out += '\n';
            }
        }
        end(e->Value(), depth);
    }
    QByteArray text() const { return m_out; }

private:
    // Four blanks per level, e.g. depth 3 gives twelve.
    void indent(int depth) { m_out.append(depth * 4, ' '); }
    // Bytes of 128 and above pass unchanged so GB18030 characters stay whole; control bytes and
    // 127 become hex references, e.g. a tab (9) is written as "&#x09;", which the parser turns
    // back into the same byte.
    void escape(const char *value)
    {
        for (const unsigned char *p = reinterpret_cast<const unsigned char *>(value); *p; ++p) {
            switch (*p) {
            case '&': m_out += "&amp;"; break;
            case '<': m_out += "&lt;"; break;
            case '>': m_out += "&gt;"; break;
            case '"': m_out += "&quot;"; break;
            case '\'': m_out += "&apos;"; break;
            default:
                if (*p < 32 || *p == 127) {
                    char ref[8];
                    std::snprintf(ref, sizeof ref, "&#x%02X;", *p);
                    m_out += ref;
                } else {
                    m_out += char(*p);
                }
            }
        }
    }
    // The whole text built so far; text() returns a copy of it.
    QByteArray m_out;
};

// Scheme documents nest five levels; deeper text is refused before the recursive parser.
const int kMaxSchemeNesting = 64;

// The attributes of e not named in known, and its child elements that read() does not take,
// printed as read; the children at depth.
template <typename Read>
KeptXml keptOf(const TiXmlElement *e, std::initializer_list<const char *> known, int depth, Read read)
{
    // Every attribute whose name is not in known is printed, in its order as read, as "
    // name=\"value\"", ready for raw().
    SchemePrinter attributes;
    for (const TiXmlAttribute *a = e->FirstAttribute(); a; a = a->Next())
        if (std::none_of(known.begin(), known.end(), [a](const char *k) { return sameText(a->Name(), k); }))
            attributes.attribute(a->Name(), a->Value());
    // read() returns true for the children the caller reads itself; every other child element is
    // printed at depth. Texts directly inside e are not kept.
    SchemePrinter children;
    for (const TiXmlElement *c = e->FirstChildElement(); c; c = c->NextSiblingElement())
        if (!read(c))
            children.element(c, depth);
    // The first member holds the kept attributes, the second the kept child elements.
    return KeptXml{attributes.text(), children.text()};
}

bool named(const TiXmlElement *e, const char *name)
{
    return sameText(e->Value(), name);
}

// Used where the caller reads no child elements, so every child element is kept.
bool readsNoChild(const TiXmlElement *)
{
    return false;
}

} // namespace

// ---- records ---------------------------------------------------------------------------

MonitorChannel::MonitorChannel()
    : subStream(0), timeSpan(0), presetPos(-1), no(-1), devType(0)
{
    // Empty strings are the defaults Print compares against to leave deviceId, text and devInfo
    // out.
    id[0] = deviceId[0] = text[0] = devInfo[0] = '\0';
}

MonitorChannel *MonitorChannel::Clone() const
{
    // The caller owns the returned copy.
    return new MonitorChannel(*this);
}

// The setters cut a value that is too long at a character boundary so it fits the field.
void MonitorChannel::SetId(const char *value) { copyField(id, value); }
void MonitorChannel::SetDeviceId(const char *value) { copyField(deviceId, value); }
void MonitorChannel::SetText(const char *value) { copyField(text, value); }
void MonitorChannel::SetDevInfo(const char *value) { copyField(devInfo, value); }

// number is the zero-based slot; Print writes it as wndNO one higher.
MonitorWindow::MonitorWindow(int number)
    : m_number(number), m_walk(0), m_rotation(0)
{
}

MonitorWindow::~MonitorWindow() = default;

// The window keeps the new channel; fields not passed keep the constructor's defaults.
MonitorChannel *MonitorWindow::AddChannel(const char *id, int subStream, int timeSpan, int presetPos)
{
    auto *channel = new MonitorChannel;
    channel->SetId(id);
    channel->subStream = subStream;
    channel->timeSpan = timeSpan;
    channel->presetPos = presetPos;
    m_channels.emplace_back(channel);
    return channel;
}

// Takes the channel into the window; only a null pointer is refused, with -1.
int MonitorWindow::PushChannel(MonitorChannel *channel)
{
    if (!channel)
        return -1;
    m_channels.emplace_back(channel);
    return 0;
}

// Only the first channel with that id is removed; -1 when id is null or no channel matches.
int MonitorWindow::RemoveChannel(const char *id)
{
    if (!id)
        return -1;
    for (auto it = m_channels.begin(); it != m_channels.end(); ++it) {
        if (sameText((*it)->id, id)) {
            m_channels.erase(it);
            return 0;
        }
    }
    return -1;
}

// Both cursors restart, so a later Next call begins from the first channel.
void MonitorWindow::ClearChannels()
{
    m_channels.clear();
    m_walk = m_rotation = 0;
}

// Bounds-checked: a negative or too large index gives null rather than failing.
MonitorChannel *MonitorWindow::Channel(int index) const
{
    return index >= 0 && size_t(index) < m_channels.size() ? m_channels[size_t(index)].get() : nullptr;
}

MonitorChannel *MonitorWindow::FirstChannel()
{
    m_walk = 0;
    return Channel(0);
}

// m_walk stops at the channel count, so calls past the end keep returning null. Example with two
// channels: FirstChannel gives index 0, NextChannel gives 1, then null, and null again with m_walk
// staying at 2.
MonitorChannel *MonitorWindow::NextChannel()
{
    if (m_walk >= m_channels.size())
        return nullptr;
    ++m_walk;
    return m_walk < m_channels.size() ? m_channels[m_walk].get() : nullptr;
}

// Only whether currentId is empty matters; it is not compared with channel ids. A null or empty id
// restarts at the first channel; otherwise the rotation moves on one and wraps. Example with three
// channels: 0, 1, 2, then 3 is past the end, so it gives the first again.
MonitorChannel *MonitorWindow::NextRotationChannel(const char *currentId)
{
    if (m_channels.empty())
        return nullptr;
    if (!currentId || !*currentId) {
        m_rotation = 0;
        return m_channels.front().get();
    }
    if (m_rotation < m_channels.size()) {
        ++m_rotation;
        if (m_rotation < m_channels.size())
            return m_channels[m_rotation].get();
    }
    m_rotation = 0;
    return m_channels.front().get();
}

// Channels are cloned one by one, so the copy shares none with this window. Both cursors are set
// to the channel count: NextChannel gives null until FirstChannel, and the next rotation with a
// non-empty id wraps to the first channel.
MonitorWindow *MonitorWindow::Clone() const
{
    auto *copy = new MonitorWindow(m_number);
    for (const auto &channel : m_channels)
        copy->m_channels.emplace_back(channel->Clone());
    copy->m_walk = copy->m_rotation = copy->m_channels.size();
    copy->m_kept = m_kept;
    return copy;
}

// Only the count is stored here; SetWindowCount creates the windows.
MonitorTask::MonitorTask(int id, const char *name, int windowCount)
    : m_windowCount(windowCount), m_id(id)
{
    copyField(m_name, name);
}

MonitorTask::~MonitorTask() = default;

void MonitorTask::SetName(const char *name)
{
    copyField(m_name, name);
}

// Example: a count of -3 gives 0 slots, and one above MaxWindows gives MaxWindows; Print walks
// exactly these slots.
int MonitorTask::WindowSlots() const
{
    return std::max(0, std::min(int(m_windowCount), MaxWindows));
}

// Zero-based; an empty slot, or one outside 0..MaxWindows-1, gives null.
MonitorWindow *MonitorTask::Window(int index) const
{
    return index >= 0 && index < MaxWindows ? m_windows[index].get() : nullptr;
}

// Windows kept as read are dropped once windows are set by hand, and a count above MaxWindows is
// lowered to it, so Print no longer writes windows or a count that the slots do not describe.
void MonitorTask::DropKeptWindows()
{
    m_keptWindows.clear();
    if (m_windowCount > MaxWindows)
        m_windowCount = MaxWindows;
}

// A count above MaxWindows is refused with -1 and changes nothing. Windows are created only in
// empty slots below count; those already present stay, including any at or above count. A negative
// count creates none and is stored as given.
int MonitorTask::SetWindowCount(int count)
{
    if (count > MaxWindows)
        return -1;
    DropKeptWindows();
    m_windowCount = count;
    for (int i = 0; i < count; ++i)
        if (!m_windows[i])
            m_windows[i].reset(new MonitorWindow(i));
    return 0;
}

// Example: count 2 empties slots 2 and up, then SetWindowCount fills slots 0 and 1 where they are
// empty.
int MonitorTask::ResizeWindows(int count)
{
    if (count > MaxWindows)
        return -1;
    const int from = std::max(0, count);
    for (int i = from; i < MaxWindows; ++i)
        m_windows[i].reset();
    return SetWindowCount(count);
}

// The task takes the window in every case: one whose number no slot holds is deleted. Whatever the
// slot held is replaced. The count does not change, so a window put at or above WindowSlots() is
// not printed.
int MonitorTask::PutWindow(MonitorWindow *window)
{
    if (!window)
        return -1;
    if (window->Number() < 0 || window->Number() >= MaxWindows) {
        delete window;
        return -1;
    }
    DropKeptWindows();
    m_windows[window->Number()].reset(window);
    return 0;
}

// Kept windows go too, and the count becomes 0, so Print writes windows="0" and no Window element.
void MonitorTask::ClearWindows()
{
    for (auto &window : m_windows)
        window.reset();
    m_keptWindows.clear();
    m_windowCount = 0;
}

// Copying onto itself returns at once, since emptying the slots first would also empty the source.
// Windows are cloned, so the two tasks share none.
int MonitorTask::CopyFrom(const MonitorTask *other)
{
    if (!other)
        return -1;
    if (other == this)
        return 0;
    for (auto &window : m_windows)
        window.reset();
    for (int i = 0; i < MaxWindows; ++i)
        if (other->m_windows[i])
            m_windows[i].reset(other->m_windows[i]->Clone());
    m_id = other->m_id;
    std::memcpy(m_name, other->m_name, sizeof m_name);
    m_windowCount = other->m_windowCount;
    m_keptWindows = other->m_keptWindows;
    m_kept = other->m_kept;
    return 0;
}

// Starts from an empty task that CopyFrom fills, id and name included.
MonitorTask *MonitorTask::Clone() const
{
    auto *copy = new MonitorTask(0, "", 0);
    copy->CopyFrom(this);
    return copy;
}

MonitorProject::MonitorProject(const char *name)
    : m_cursor(0)
{
    copyField(m_name, name);
}

MonitorProject::~MonitorProject() = default;

// Duplicates are not refused; FindItem and RemoveItem then act on the first item with that task id
// and begin time.
MonitorProjectItem *MonitorProject::AddItem(int taskId, int beginTime, int endTime)
{
    auto *item = new MonitorProjectItem;
    item->taskId = taskId;
    item->beginTime = beginTime;
    item->endTime = endTime;
    m_items.emplace_back(item);
    return item;
}

MonitorProjectItem *MonitorProject::FindItem(int taskId, int beginTime) const
{
    for (const auto &item : m_items)
        if (item->taskId == taskId && item->beginTime == beginTime)
            return item.get();
    return nullptr;
}

int MonitorProject::RemoveItem(int taskId, int beginTime)
{
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        if ((*it)->taskId == taskId && (*it)->beginTime == beginTime) {
            m_items.erase(it);
            return 0;
        }
    }
    return -1;
}

// Removes every item of that task and returns 0 even when there was none.
int MonitorProject::RemoveItemsOfTask(int taskId)
{
    m_items.erase(std::remove_if(m_items.begin(), m_items.end(),
                                 [taskId](const std::unique_ptr<MonitorProjectItem> &item) {
                                     return item->taskId == taskId;
                                 }),
                  m_items.end());
    return 0;
}

void MonitorProject::ClearItems()
{
    m_items.clear();
    m_cursor = 0;
}

MonitorProjectItem *MonitorProject::Item(int index) const
{
    return index >= 0 && size_t(index) < m_items.size() ? m_items[size_t(index)].get() : nullptr;
}

MonitorProjectItem *MonitorProject::FirstItem()
{
    m_cursor = 0;
    return Item(0);
}

// Works like NextChannel: the cursor stops at the count, so calls past the end stay null.
MonitorProjectItem *MonitorProject::NextItem()
{
    if (m_cursor >= m_items.size())
        return nullptr;
    ++m_cursor;
    return Item(int(m_cursor));
}

// The other's items are cloned and added after any this project already holds; the cursor is not
// touched.
int MonitorProject::CopyFrom(const MonitorProject *other)
{
    if (!other)
        return -1;
    if (other == this)
        return 0;
    std::memcpy(m_name, other->m_name, sizeof m_name);
    for (const auto &item : other->m_items)
        m_items.emplace_back(item->Clone());
    m_kept = other->m_kept;
    return 0;
}

// Starts from an empty project, so the copy holds only the source's items.
MonitorProject *MonitorProject::Clone() const
{
    auto *copy = new MonitorProject("");
    copy->CopyFrom(this);
    return copy;
}

// ---- document --------------------------------------------------------------------------

XMLMonitorScheme::XMLMonitorScheme()
    : m_projectCursor(0), m_taskCursor(0), m_idCreator(0)
{
    // Empty until the first failure.
    m_lastError[0] = '\0';
}

XMLMonitorScheme::~XMLMonitorScheme() = default;

// Error texts are cut to the field's size like every other text.
void XMLMonitorScheme::SetError(const char *text)
{
    copyField(m_lastError, text);
}

// Returns -101 for a null text and -102 for an empty, too deeply nested or unparsable one;
// ReadXml's own codes are passed through. On any failure this scheme keeps what it held, and only
// the error text changes.
int XMLMonitorScheme::Parse(const char *text)
{
    if (!text) {
        SetError("Invalid Param");
        return -101;
    }
    TiXmlDocument doc;
    const size_t length = std::strlen(text);
    // The nesting check runs before TinyXML because TinyXML recurses once per level.
    if (length == 0 || !xmlguard::nestingWithin(text, length, kMaxSchemeNesting, xmlguard::Encoding::Legacy)) {
        SetError("Document Parse Data Failed, Maybe Invalid XML Format");
        return -102;
    }
    // Byte by byte: names are GB18030 whatever the declaration says, and so are the characters
    // of references.
    std::string given;
    // When a rewrite happens, text points into given, which lives until the function returns and
    // so outlasts doc.Parse.
    if (XmlRead::referencesAsBytes(text, length, XmlRead::Encoding::Gb18030, &given))
        text = given.c_str();
    doc.Parse(text, nullptr, TIXML_ENCODING_LEGACY);
    if (doc.Error()) {
        SetError("Document Parse Data Failed, Maybe Invalid XML Format");
        return -102;
    }
    // Read into a fresh document and take it over only when all of it was read.
    XMLMonitorScheme staged;
    staged.m_osd = m_osd;
    const int result = staged.ReadXml(doc);
    if (result != 0) {
        SetError(staged.m_lastError);
        return result;
    }
    // Tasks another writer stored under one id: each later one takes a free id, so a menu entry,
    // a plan or the running task names one task; the upload writes the ids so given.
    std::set<int> seen;
    for (const auto &task : staged.m_tasks)
        if (!seen.insert(task->Id()).second)
            task->SetId(staged.NextTaskId());
    m_tasks.swap(staged.m_tasks);
    m_projects.swap(staged.m_projects);
    m_keptRoot = staged.m_keptRoot;
    m_keptTasks = staged.m_keptTasks;
    m_keptProjects = staged.m_keptProjects;
    m_idCreator = staged.m_idCreator;
    m_osd = staged.m_osd;
    // Cursors at the end: NextTask and NextProject give null until FirstTask or FirstProject.
    m_taskCursor = m_tasks.size();
    m_projectCursor = m_projects.size();
    return 0;
}

// Fills this (staged) scheme in document order and returns at the first problem, leaving it partly
// filled for Parse to discard: -201 without a MonitorScheme root, -202 with the first missing
// required attribute named.
int XMLMonitorScheme::ReadXml(const TiXmlDocument &doc)
{
    const TiXmlElement *root = doc.FirstChildElement("MonitorScheme");
    if (!root) {
        SetError("Not Found Root Node");
        return -201;
    }
    // Each required attribute read in turn; a missing one names itself in the error.
    const char *missing = nullptr;
    // Only the first missing name is recorded, so the error names the attribute that stopped the
    // read.
    auto need = [&missing](const TiXmlElement *e, const char *name) -> const char * {
        const char *value = e->Attribute(name);
        if (!value && !missing)
            missing = name;
        return value;
    };
    auto fail = [this, &missing]() {
        char text[128];
        std::snprintf(text, sizeof text, "Not Found Attribute=[%s]", missing);
        SetError(text);
        return -202;
    };

    const TiXmlElement *osdElement = root->FirstChildElement("OsdTxt");
    const TiXmlElement *tasksElement = root->FirstChildElement("Tasks");
    const TiXmlElement *projectsElement = root->FirstChildElement("Projects");
    // A second "OsdTxt", "Tasks" or "Projects" is not read, and not kept either: printed, it
    // would be read in place of the first.
    m_keptRoot = keptOf(root, {}, 1, [](const TiXmlElement *c) {
        return named(c, "OsdTxt") || named(c, "Tasks") || named(c, "Projects");
    });

    // All nine attributes are required. posX and posY are 16-bit, so they have no entry in ints
    // and are cast: a parsed 70000 is held as 4464, prints differently, and so its read text is
    // kept and written back while posX still holds 4464.
    if (const TiXmlElement *osd = osdElement) {
        int32_t *const ints[] = {&m_osd.enable, nullptr, nullptr, &m_osd.color, &m_osd.fontSize,
                                 &m_osd.font, &m_osd.bold, &m_osd.transparent, &m_osd.bkcolor};
        const char *const names[] = {"enable", "posX", "posY", "color", "fontSize",
                                     "font", "bold", "transparent", "bkcolor"};
        for (int i = 0; i < 9; ++i) {
            const char *value = need(osd, names[i]);
            if (!value)
                return fail();
            const int32_t number = xmlfields::toInt(value);
            if (i == 1)
                m_osd.posX = uint16_t(number);
            else if (i == 2)
                m_osd.posY = uint16_t(number);
            else
                *ints[i] = number;
        }
        m_osd.kept = keptOf(osd, {"enable", "posX", "posY", "color", "fontSize", "font", "bold", "transparent", "bkcolor"},
                            2, readsNoChild);
        // The printed forms of the values as held, in the order of names.
        const int32_t held[] = {m_osd.enable, m_osd.posX, m_osd.posY, m_osd.color, m_osd.fontSize,
                                m_osd.font, m_osd.bold, m_osd.transparent, m_osd.bkcolor};
        // enable always: the element read goes back while it is as read, also when it is off.
        for (int i = 0; i < 9; ++i)
            m_osd.kept.keepText(names[i], osd->Attribute(names[i]), QByteArray::number(held[i]), i == 0);
    }

    // A Tasks element requires idCreator; without Tasks, m_idCreator keeps its value.
    if (const TiXmlElement *tasks = tasksElement) {
        const char *idCreator = need(tasks, "idCreator");
        if (!idCreator)
            return fail();
        m_idCreator = xmlfields::toInt(idCreator);
        // Children of Tasks other than Task are kept as read.
        m_keptTasks = keptOf(tasks, {"idCreator"}, 2, [](const TiXmlElement *c) { return named(c, "Task"); });
        m_keptTasks.keepText("idCreator", idCreator, QByteArray::number(m_idCreator));
        for (const TiXmlElement *t = tasks->FirstChildElement("Task"); t; t = t->NextSiblingElement("Task")) {
            // Each need runs only if the one before it found its value, so the error names the
            // first missing of id, windows and name in that order.
            const char *id = need(t, "id");
            const char *windows = id ? need(t, "windows") : nullptr;
            const char *name = windows ? need(t, "name") : nullptr;
            if (!name)
                return fail();
            const int count = xmlfields::toInt(windows);
            // The task is added before its windows are read, so a failure further down still
            // leaves it in the staged scheme, which Parse then discards.
            auto *task = new MonitorTask(xmlfields::toInt(id), name, count);
            m_tasks.emplace_back(task);
            // Must come before KeepWindows below, since SetWindowCount drops kept windows. A count
            // above MaxWindows is refused here, and the task keeps the raw count with no windows
            // created.
            task->SetWindowCount(count);
            task->Kept() = keptOf(t, {"id", "windows", "name"}, 3, [](const TiXmlElement *c) { return named(c, "Window"); });
            task->Kept().keepText("id", id, QByteArray::number(task->Id()));
            // A name longer than its field is cut when stored, so the full text is kept and
            // printed back while the name stays unchanged.
            task->Kept().keepText("name", name, task->Name());
            task->Kept().keepText("windows", windows, QByteArray::number(task->WindowCount()));
            // A count the slots cannot hold: none of its windows is read, all are kept as read.
            const bool keep = count < 0 || count > MonitorTask::MaxWindows;
            SchemePrinter kept;
            for (const TiXmlElement *w = t->FirstChildElement("Window"); w; w = w->NextSiblingElement("Window")) {
                const char *number = need(w, "wndNO");
                if (!number)
                    return fail();
                // wndNO is one-based; slot 3 is index 2. Example: windows="2" with wndNO="3" finds
                // index 2 empty, since only 0 and 1 were created, so that window is kept as read.
                const int slot = xmlfields::toInt(number);
                MonitorWindow *window = !keep && slot >= 1 && slot <= MonitorTask::MaxWindows ? task->Window(slot - 1) : nullptr;
                // A window no slot takes is kept as read, with its channels.
                if (!window) {
                    kept.element(w, 3);
                    continue;
                }
                // wndNO is not kept as text, so Print writes Number()+1: a wndNO of "03" comes
                // back as "3".
                window->Kept() = keptOf(w, {"wndNO"}, 4, [](const TiXmlElement *c) { return named(c, "Channel"); });
                for (const TiXmlElement *c = w->FirstChildElement("Channel"); c; c = c->NextSiblingElement("Channel")) {
                    const char *cid = need(c, "id");
                    const char *sub = cid ? need(c, "subStream") : nullptr;
                    const char *span = sub ? need(c, "timeSpan") : nullptr;
                    const char *preset = span ? need(c, "presetPos") : nullptr;
                    if (!preset)
                        return fail();
                    // A dwell beyond 32 bits is the longest one, not its low bits.
                    const int64_t wide = xmlfields::toWide(span);
                    const int32_t dwell = int32_t(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, wide)));
                    MonitorChannel *channel = window->AddChannel(cid, xmlfields::toInt(sub), dwell, xmlfields::toInt(preset));
                    if (wide != dwell) {
                        channel->spanText = span;
                        channel->spanRead = dwell;
                    }
                    // The optional attributes keep the constructor's defaults when absent.
                    if (const char *v = c->Attribute("deviceId"))
                        channel->SetDeviceId(v);
                    if (const char *v = c->Attribute("no"))
                        channel->no = xmlfields::toInt(v);
                    if (const char *v = c->Attribute("devType"))
                        channel->devType = xmlfields::toInt(v);
                    if (const char *v = c->Attribute("text"))
                        channel->SetText(v);
                    if (const char *v = c->Attribute("devInfo"))
                        channel->SetDevInfo(v);
                    // Every known channel attribute is listed, so only unknown ones go to the kept
                    // attributes.
                    channel->kept = keptOf(c, {"id", "subStream", "timeSpan", "presetPos", "deviceId", "no", "devType", "text", "devInfo"},
                                           5, readsNoChild);
                    KeptXml &asRead = channel->kept;
                    asRead.keepText("id", cid, channel->id);
                    asRead.keepText("subStream", sub, QByteArray::number(channel->subStream));
                    asRead.keepText("timeSpan", span, QByteArray::number(channel->timeSpan));
                    asRead.keepText("presetPos", preset, QByteArray::number(channel->presetPos));
                    // present is true for the optional ones, so one read at its default, e.g.
                    // no="-1", is still written back, although Print otherwise leaves -1 out.
                    asRead.keepText("deviceId", c->Attribute("deviceId"), channel->deviceId, true);
                    asRead.keepText("no", c->Attribute("no"), QByteArray::number(channel->no), true);
                    asRead.keepText("devType", c->Attribute("devType"), QByteArray::number(channel->devType), true);
                    asRead.keepText("text", c->Attribute("text"), channel->text, true);
                    asRead.keepText("devInfo", c->Attribute("devInfo"), channel->devInfo, true);
                }
            }
            // Windows no slot took are printed after the read windows.
            task->KeepWindows(kept.text());
        }
    }

    // Without Projects the read ends here with success and no project.
    const TiXmlElement *projects = projectsElement;
    if (!projects)
        return 0;
    m_keptProjects = keptOf(projects, {}, 2, [](const TiXmlElement *c) { return named(c, "Project"); });
    for (const TiXmlElement *p = projects->FirstChildElement("Project"); p; p = p->NextSiblingElement("Project")) {
        const char *name = need(p, "name");
        if (!name)
            return fail();
        // The name is cut like any other; the full read text is kept just below.
        MonitorProject *project = AddProject(name);
        project->Kept() = keptOf(p, {"name"}, 3, [](const TiXmlElement *c) { return named(c, "ITask"); });
        project->Kept().keepText("name", name, project->Name());
        for (const TiXmlElement *i = p->FirstChildElement("ITask"); i; i = i->NextSiblingElement("ITask")) {
            const char *id = need(i, "id");
            const char *begin = id ? need(i, "beginTime") : nullptr;
            if (!begin)
                return fail();
            // Optional: kept as another writer gave it, 0 without it.
            const char *end = i->Attribute("endTime");
            MonitorProjectItem *item =
                project->AddItem(xmlfields::toInt(id), xmlfields::toInt(begin), end ? xmlfields::toInt(end) : 0);
            item->kept = keptOf(i, {"id", "beginTime", "endTime"}, 4, readsNoChild);
            item->kept.keepText("id", id, QByteArray::number(item->taskId));
            item->kept.keepText("beginTime", begin, QByteArray::number(item->beginTime));
            item->kept.keepText("endTime", end, QByteArray::number(item->endTime));
        }
    }
    return 0;
}

// Writes the declaration, then MonitorScheme with its kept attributes, then OsdTxt, Tasks and
// Projects when each has something to say, then the root's kept children last.
QByteArray XMLMonitorScheme::Print() const
{
    SchemePrinter out;
    out.raw("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n");
    // Settings that are off are not written, unless another writer wrote them so.
    const bool osd = m_osd.enable != 0 || m_osd.kept.holds("enable", QByteArray::number(m_osd.enable));
    const bool tasks = !m_tasks.empty() || !m_keptTasks.isEmpty();
    const bool projects = !m_projects.empty() || !m_keptProjects.isEmpty();
    out.open("MonitorScheme", 0);
    out.raw(m_keptRoot.attributes);
    // Nothing to write inside: the root is printed as an empty element, still with its kept
    // attributes.
    if (!osd && !tasks && !projects && m_keptRoot.children.isEmpty()) {
        out.closeEmpty();
        return out.text();
    }
    out.closeStart();
    if (osd) {
        out.open("OsdTxt", 1);
        out.attribute("enable", m_osd.enable, m_osd.kept);
        out.attribute("posX", m_osd.posX, m_osd.kept);
        out.attribute("posY", m_osd.posY, m_osd.kept);
        out.attribute("color", m_osd.color, m_osd.kept);
        out.attribute("fontSize", m_osd.fontSize, m_osd.kept);
        out.attribute("font", m_osd.font, m_osd.kept);
        out.attribute("bold", m_osd.bold, m_osd.kept);
        out.attribute("transparent", m_osd.transparent, m_osd.kept);
        out.attribute("bkcolor", m_osd.bkcolor, m_osd.kept);
        out.closeKept(m_osd.kept, "OsdTxt", 1);
    }
    if (tasks) {
        out.open("Tasks", 1);
        out.attribute("idCreator", m_idCreator, m_keptTasks);
        out.raw(m_keptTasks.attributes);
        // The same condition as at the end of Tasks below, so the element is either empty or
        // closed there.
        if (m_tasks.empty() && m_keptTasks.children.isEmpty())
            out.closeEmpty();
        else
            out.closeStart();
        for (const auto &task : m_tasks) {
            out.open("Task", 2);
            out.attribute("id", task->Id(), task->Kept());
            out.attribute("name", task->Name(), task->Kept());
            out.attribute("windows", task->WindowCount(), task->Kept());
            out.raw(task->Kept().attributes);
            // The Task start tag is closed only when the first child is written; a task with
            // nothing inside prints as an empty element.
            bool any = false;
            auto start = [&out, &any] {
                if (!any)
                    out.closeStart();
                any = true;
            };
            // Only slots below WindowSlots() are printed, in slot order.
            for (int i = 0; i < task->WindowSlots(); ++i) {
                MonitorWindow *window = task->Window(i);
                if (!window)
                    continue;
                start();
                out.open("Window", 3);
                out.attribute("wndNO", window->Number() + 1);
                out.raw(window->Kept().attributes);
                if (window->ChannelCount() == 0 && window->Kept().children.isEmpty()) {
                    out.closeEmpty();
                    continue;
                }
                out.closeStart();
                for (int c = 0; c < window->ChannelCount(); ++c) {
                    const MonitorChannel *channel = window->Channel(c);
                    out.open("Channel", 4);
                    const KeptXml &asRead = channel->kept;
                    out.attribute("id", channel->id, asRead);
                    out.attribute("subStream", channel->subStream, asRead);
                    // The kept wide text is written only while the clamped value is untouched;
                    // otherwise timeSpan is printed as held.
                    if (!channel->spanText.isEmpty() && channel->timeSpan == channel->spanRead)
                        out.attribute("timeSpan", channel->spanText.constData());
                    else
                        out.attribute("timeSpan", channel->timeSpan, asRead);
                    out.attribute("presetPos", channel->presetPos, asRead);
                    // The optional ones when they differ from their defaults, or were read and still
                    // hold what they were read as.
                    const QByteArray no = QByteArray::number(channel->no), devType = QByteArray::number(channel->devType);
                    if (channel->deviceId[0] || asRead.holds("deviceId", channel->deviceId))
                        out.attribute("deviceId", channel->deviceId, asRead);
                    if (channel->no != -1 || asRead.holds("no", no))
                        out.attribute("no", no, asRead);
                    if (channel->devType != 0 || asRead.holds("devType", devType))
                        out.attribute("devType", devType, asRead);
                    if (channel->text[0] || asRead.holds("text", channel->text))
                        out.attribute("text", channel->text, asRead);
                    if (channel->devInfo[0] || asRead.holds("devInfo", channel->devInfo))
                        out.attribute("devInfo", channel->devInfo, asRead);
                    out.closeKept(channel->kept, "Channel", 4);
                }
                // The window's kept children come after its channels.
                out.raw(window->Kept().children);
                out.end("Window", 3);
            }
            const MonitorTask &held = *task;
            // Kept windows first, then the task's other kept children, all after the windows that
            // were read.
            for (const QByteArray *kept : {&held.KeptWindows(), &held.Kept().children}) {
                if (kept->isEmpty())
                    continue;
                start();
                out.raw(*kept);
            }
            if (any)
                out.end("Task", 2);
            else
                out.closeEmpty();
        }
        if (!m_tasks.empty() || !m_keptTasks.children.isEmpty()) {
            out.raw(m_keptTasks.children);
            out.end("Tasks", 1);
        }
    }
    if (projects) {
        out.open("Projects", 1);
        out.raw(m_keptProjects.attributes);
        if (m_projects.empty() && m_keptProjects.children.isEmpty())
            out.closeEmpty();
        else
            out.closeStart();
        for (const auto &project : m_projects) {
            out.open("Project", 2);
            out.attribute("name", project->Name(), project->Kept());
            out.raw(project->Kept().attributes);
            if (project->ItemCount() == 0 && project->Kept().children.isEmpty()) {
                out.closeEmpty();
                continue;
            }
            out.closeStart();
            for (int i = 0; i < project->ItemCount(); ++i) {
                const MonitorProjectItem *item = project->Item(i);
                out.open("ITask", 3);
                out.attribute("id", item->taskId, item->kept);
                out.attribute("beginTime", item->beginTime, item->kept);
                out.attribute("endTime", item->endTime, item->kept);
                out.closeKept(item->kept, "ITask", 3);
            }
            out.raw(project->Kept().children);
            out.end("Project", 2);
        }
        if (!m_projects.empty() || !m_keptProjects.children.isEmpty()) {
            out.raw(m_keptProjects.children);
            out.end("Projects", 1);
        }
    }
    // Children of the root that were not read, such as a second Tasks, are written last.
    out.raw(m_keptRoot.children);
    out.end("MonitorScheme", 0);
    return out.text();
}

// Needs room for the text and its terminator: a 100-byte text needs a size of at least 101.
// *length excludes the terminator. When the buffer is too small it is left as an empty string (if
// size is positive) and -102 is returned.
int XMLMonitorScheme::Serialize(char *buffer, int size, int *length)
{
    if (!buffer || !length) {
        SetError("Invalid Param");
        return -101;
    }
    const QByteArray text = Print();
    if (size <= 0 || text.size() + 1 > size) {
        if (size > 0)
            buffer[0] = '\0';
        SetError("Document to String Failed");
        return -102;
    }
    std::memcpy(buffer, text.constData(), size_t(text.size()) + 1);
    *length = text.size();
    return 0;
}

// The path is decoded with the local 8-bit encoding. Parse's -101 and -102 are reported as "Load
// File Failed", with -101 returned as -102; -201 and -202 keep their code and message.
int XMLMonitorScheme::LoadFile(const char *path)
{
    if (!path) {
        SetError("Invalid Param");
        return -101;
    }
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) {
        SetError("Load File Failed");
        return -102;
    }
    const QByteArray text = file.readAll();
    const int result = Parse(text.constData());
    if (result == -102 || result == -101)
        SetError("Load File Failed");
    return result == -101 ? -102 : result;
}

int XMLMonitorScheme::SaveFile(const char *path)
{
    if (!path) {
        SetError("Invalid Param");
        return -101;
    }
    // The whole printed text is handed over at once; -102 when SavedFile::write reports failure.
    if (!SavedFile::write(QString::fromLocal8Bit(path), Print())) {
        SetError("Save File Failed");
        return -102;
    }
    return 0;
}

MonitorTask *XMLMonitorScheme::FirstTask()
{
    m_taskCursor = 0;
    return TaskAt(0);
}

MonitorTask *XMLMonitorScheme::NextTask()
{
    if (m_taskCursor >= m_tasks.size())
        return nullptr;
    ++m_taskCursor;
    return TaskAt(int(m_taskCursor));
}

MonitorTask *XMLMonitorScheme::TaskAt(int index) const
{
    return index >= 0 && size_t(index) < m_tasks.size() ? m_tasks[size_t(index)].get() : nullptr;
}

// The name is cut into a 64-byte field by copyField before comparing, so a longer name is matched
// by its cut form; the first task with that name is returned.
MonitorTask *XMLMonitorScheme::FindTask(const char *name) const
{
    if (!name)
        return nullptr;
    char key[64];
    copyField(key, name);
    for (const auto &task : m_tasks)
        if (sameText(task->Name(), key))
            return task.get();
    return nullptr;
}

MonitorTask *XMLMonitorScheme::FindTaskById(int id) const
{
    for (const auto &task : m_tasks)
        if (task->Id() == id)
            return task.get();
    return nullptr;
}

// The task gets a fresh id and the count as given; no windows are created until SetWindowCount.
MonitorTask *XMLMonitorScheme::AddTask(const char *name, int windowCount)
{
    if (!name)
        return nullptr;
    auto *task = new MonitorTask(NextTaskId(), name, windowCount);
    m_tasks.emplace_back(task);
    return task;
}

// Windows are matched by wndNO and tasks and channels by id, in that order of preference; each
// attribute is its own unit, so edits to different attributes of one channel on both sides are
// both taken.
xmlmerge::Rules XMLMonitorScheme::TaskMergeRules()
{
    xmlmerge::Rules rules;
    rules.keys = {"wndNO", "id"};
    rules.perAttribute = true;
    return rules;
}

// Moves on past every id in use. Example: tasks 1, 2 and 5 with idCreator 1 try 2, which is taken,
// then 3, which is returned and becomes idCreator.
int XMLMonitorScheme::NextTaskId()
{
    do
        ++m_idCreator;
    while (FindTaskById(m_idCreator));
    return m_idCreator;
}

// Takes the task and always replaces its id with a fresh one.
int XMLMonitorScheme::PushTask(MonitorTask *task)
{
    if (!task)
        return -1;
    task->SetId(NextTaskId());
    m_tasks.emplace_back(task);
    return 0;
}

// The task is taken out of the list first, and its project items are removed; it is destroyed when
// the function returns.
int XMLMonitorScheme::TakeTask(std::vector<std::unique_ptr<MonitorTask>>::iterator it)
{
    std::unique_ptr<MonitorTask> task = std::move(*it);
    m_tasks.erase(it);
    RemoveTaskFromProjects(task->Id());
    return 0;
}

// A null name returns 0, an unknown one -1; only the first task with that name is removed.
int XMLMonitorScheme::RemoveTask(const char *name)
{
    if (!name)
        return 0;
    char key[64];
    copyField(key, name);
    for (auto it = m_tasks.begin(); it != m_tasks.end(); ++it)
        if (sameText((*it)->Name(), key))
            return TakeTask(it);
    return -1;
}

int XMLMonitorScheme::RemoveTaskById(int id)
{
    for (auto it = m_tasks.begin(); it != m_tasks.end(); ++it)
        if ((*it)->Id() == id)
            return TakeTask(it);
    return -1;
}

// idCreator restarts at 0, so the next new task gets id 1, or the first id above it not in use.
void XMLMonitorScheme::ClearTasks()
{
    m_tasks.clear();
    m_keptTasks = KeptXml();
    m_taskCursor = 0;
    m_idCreator = 0;
}

MonitorProject *XMLMonitorScheme::FirstProject()
{
    m_projectCursor = 0;
    // Unlike FirstTask, this checks for an empty list directly; the result is the same.
    return m_projects.empty() ? nullptr : m_projects.front().get();
}

// The cursor stops at the count, so calls past the end keep returning null.
MonitorProject *XMLMonitorScheme::NextProject()
{
    if (m_projectCursor >= m_projects.size())
        return nullptr;
    ++m_projectCursor;
    return m_projectCursor < m_projects.size() ? m_projects[m_projectCursor].get() : nullptr;
}

// Names are cut into the same 64-byte field as in FindTask before the comparison.
MonitorProject *XMLMonitorScheme::FindProject(const char *name) const
{
    if (!name)
        return nullptr;
    char key[64];
    copyField(key, name);
    for (const auto &project : m_projects)
        if (sameText(project->Name(), key))
            return project.get();
    return nullptr;
}

// Names are not checked for duplicates; FindProject and RemoveProject then act on the first.
MonitorProject *XMLMonitorScheme::AddProject(const char *name)
{
    if (!name)
        return nullptr;
    auto *project = new MonitorProject(name);
    m_projects.emplace_back(project);
    return project;
}

// Takes the project; only a null pointer is refused.
int XMLMonitorScheme::PushProject(MonitorProject *project)
{
    if (!project)
        return -1;
    m_projects.emplace_back(project);
    return 0;
}

// Returns 0 whether a project was removed or not; -1 only for a null name. Only the first match is
// removed.
int XMLMonitorScheme::RemoveProject(const char *name)
{
    if (!name)
        return -1;
    char key[64];
    copyField(key, name);
    for (auto it = m_projects.begin(); it != m_projects.end(); ++it) {
        if (sameText((*it)->Name(), key)) {
            m_projects.erase(it);
            break;
        }
    }
    return 0;
}

void XMLMonitorScheme::ClearProjects()
{
    m_projects.clear();
    // Kept Projects content goes too, so Print writes no Projects element until a project is
    // added.
    m_keptProjects = KeptXml();
    m_projectCursor = 0;
}

// Every project drops every item of that task.
void XMLMonitorScheme::RemoveTaskFromProjects(int taskId)
{
    for (const auto &project : m_projects)
        project->RemoveItemsOfTask(taskId);
}
