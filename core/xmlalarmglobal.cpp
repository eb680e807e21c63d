// The AlarmGlobal document: notices per alarm type, the "Other" settings and two periods.
#include "xmlalarmdocuments.h"

#include <tinyxml.h>
#include <tinyxml2.h>

#include "safestring.h"

namespace {

// Writing order of the six types that travel in the document.
const AlarmTypeElement kNoticeWriteOrder[] = {
    {"MotionDetect", 3}, {"VideoLost", 1}, {"VAnalyze", 7}, {"ExternalAlarm", 2}, {"VideoShelter", 4}, {"HumanDetect", 19},
};

// Reading order; "VideoShelter" is the one that may be absent.
const AlarmTypeElement kNoticeReadOrder[] = {
    {"MotionDetect", 3}, {"VideoLost", 1}, {"VAnalyze", 7}, {"ExternalAlarm", 2}, {"HumanDetect", 19}, {"VideoShelter", 4},
};

// Every code that gets a notice item; the constructor builds one item per code here, so Find
// returns null for any other code. The six document types are among them, and the remaining codes
// have items that Read, Write and Copy never touch.
const uint8_t kNoticeCodes[] = {1, 2, 3, 4, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};

// Names of the children of "Other" in the order Write emits them. The first six line up by index
// with the values array in Write, and ShellExecute is written on its own after them.
const char *const kOtherNames[] = {"VideoStay",    "AlarmStay",     "PlaySoundLoop", "AutoSelWnd",
                                   "ChangeWndNum", "CoverPrevious", "ShellExecute"};

// Key under which the kept unknown parts of a child of "Other" are stored, for example
// "Other/AlarmStay"; Read and Write must build the same key for the parts to come back.
std::string otherPath(const char *name)
{
    return std::string("Other/") + name;
}

} // namespace

// A null name leaves the stored file unchanged; the copy goes through SafeStrCpy into the fixed
// m_file buffer.
void AlarmNoticeItem::SetFile(const char *file)
{
    if (file)
        SafeStrCpy(m_file, file);
}

// One item per code in kNoticeCodes, 17 in all, each owned by its map entry.
AlarmNoticeTable::AlarmNoticeTable()
{
    for (uint8_t code : kNoticeCodes)
        m_items[code].reset(new AlarmNoticeItem(code));
}

AlarmNoticeTable::~AlarmNoticeTable() = default;

// The table keeps ownership, so the returned pointer is valid only while the table and that entry
// live.
AlarmNoticeItem *AlarmNoticeTable::Find(uint8_t code) const
{
    const auto it = m_items.find(code);
    return it == m_items.end() ? nullptr : it->second.get();
}

// Copies sound, view and file for the six types in kNoticeWriteOrder only; items of the other
// codes keep their values. A null source gives -1, anything else 0.
int AlarmNoticeTable::Copy(const AlarmNoticeTable *source)
{
    if (!source)
        return -1;
    for (const AlarmTypeElement &type : kNoticeWriteOrder) {
        AlarmNoticeItem *to = Find(type.code);
        const AlarmNoticeItem *from = source->Find(type.code);
        // Skips codes missing on either side, and the case where both tables hold the same item.
        if (!to || !from || to == from)
            continue;
        to->SetSound(from->GetSound());
        to->SetView(from->GetView());
        to->SetFile(from->GetFile());
    }
    return 0;
}

void AlarmOtherSettings::SetShell(const char *text)
{
    if (text)
        SafeStrCpy(m_shell, text);
}

void AlarmOtherSettings::SetCmdLine(const char *text)
{
    if (text)
        SafeStrCpy(m_cmdline, text);
}

XMLAlarmGlobal::XMLAlarmGlobal()
    : m_print(new XmlDocumentCore)
{
}

XMLAlarmGlobal::~XMLAlarmGlobal()
{
    ReleasePrint();
}

void XMLAlarmGlobal::ReleasePrint()
{
    m_print->release();
}

int XMLAlarmGlobal::Parse(const char *text)
{
    // Read does not reset the fields first: optional children of "Other", an absent VideoShelter
    // and an absent AlarmPeriod leave the values that were there before.
    return XmlDocumentCore::parse(text, nullptr, [this](const TiXmlDocument *doc) { return Read(doc); });
}

int XMLAlarmGlobal::LoadFile(const char *path)
{
    return XmlDocumentCore::loadFile(path, nullptr, [this](const TiXmlDocument *doc) { return Read(doc); });
}

int XMLAlarmGlobal::SaveFile(const char *path)
{
    return XmlDocumentCore::saveFile(path, [this](tinyxml2::XMLDocument *doc) { return Write(doc); });
}

int XMLAlarmGlobal::Serialize(char *buffer, int size, int *needed)
{
    // Serialize renders through this instance's own m_print, which Read and Copy release before
    // they change any field.
    return m_print->serialize(buffer, size, needed, [this](tinyxml2::XMLDocument *doc) { return Write(doc); });
}

int XMLAlarmGlobal::Copy(const XMLAlarmGlobal *source)
{
    if (!source)
        return -1;
    // A self-copy returns before ReleasePrint, so the print is kept.
    if (source == this)
        return 0;
    ReleasePrint();
    m_notices.Copy(&source->m_notices);
    m_other = source->m_other;
    m_periods[0] = source->m_periods[0];
    m_periods[1] = source->m_periods[1];
    // The kept unknown parts travel with the values, so the copy writes the same extra attributes
    // and elements as the source.
    m_kept = source->m_kept;
    return 0;
}

// A null source makes Copy return -1, so the result is null; otherwise the caller owns the new
// document.
XMLAlarmGlobal *XMLAlarmGlobal::Clone(const XMLAlarmGlobal *source)
{
    auto *doc = new XMLAlarmGlobal;
    if (doc->Copy(source) != 0) {
        delete doc;
        return nullptr;
    }
    return doc;
}

// Fills the fields from the AlarmGlobal root and records, at each level, what the code does not
// handle in m_kept under a path key ("" for the root, "Notice/MotionDetect", "AlarmPeriod/0"). On
// error it returns at once, with m_kept already cleared and the fields read so far already set:
// -201 without a root, -202 to -205 for a missing required element, -301 and -302 for a missing
// attribute.
int XMLAlarmGlobal::Read(const TiXmlDocument *doc)
{
    using namespace xmlfields;
    const TiXmlElement *root = doc ? doc->FirstChildElement("AlarmGlobal") : nullptr;
    if (!root)
        return -201;
    ReleasePrint();
    m_kept.clear();
    // The root keeps as unknown anything beyond one Notice, one Other and one AlarmPeriod.
    m_kept[""].keepUnknown(root, {}, {{"Notice", 1}, {"Other", 1}, {"AlarmPeriod", 1}});

    const TiXmlElement *notice = root->FirstChildElement("Notice");
    if (!notice)
        return -202;
    // All six type names count as known children of Notice, VideoShelter included even when it is
    // absent.
    std::vector<KnownChild> typeNames;
    for (const AlarmTypeElement &type : kNoticeReadOrder)
        typeNames.push_back({type.name, 1});
    m_kept["Notice"].keepUnknown(notice, {}, typeNames);
    for (const AlarmTypeElement &type : kNoticeReadOrder) {
        const TiXmlElement *el = notice->FirstChildElement(type.name);
        if (!el) {
            // Code 4 is VideoShelter in the table, the only type that may be missing; any other
            // missing type gives -203.
            if (type.code == 4)
                continue;
            return -203;
        }
        const char *sound = el->Attribute("sound");
        const char *view = sound ? el->Attribute("view") : nullptr;
        if (!sound || !view)
            return -301;
        const char *file = el->Attribute("file");
        if (!file)
            return -302;
        KeptParts &kept = m_kept[std::string("Notice/") + type.name];
        // Attributes other than these three are kept under "Notice/<type>" and written back with
        // the element.
        kept.keepUnknown(el, {"sound", "view", "file"}, {});
        if (AlarmNoticeItem *item = m_notices.Find(type.code)) {
            // A flag a byte cannot hold (view 256) is set, not its low byte.
            item->SetSound(flag(kept, "sound", sound));
            item->SetView(flag(kept, "view", view));
            item->SetFile(file);
            // When the file name does not fit the item's buffer, the full text is kept so Write
            // can put it back.
            cutText(kept, "file", file, item->GetFile());
        }
    }

    const TiXmlElement *other = root->FirstChildElement("Other");
    if (!other)
        return -204;
    std::vector<KnownChild> otherNames;
    for (const char *name : kOtherNames)
        otherNames.push_back({name, 1});
    m_kept["Other"].keepUnknown(other, {}, otherNames);
    // The "value" of a child of "Other": 0 read, -301 without "value", 1 when the child is absent.
    auto readValue = [this, other](const char *name, int32_t &field) {
        const TiXmlElement *el = other->FirstChildElement(name);
        if (!el)
            return 1;
        const char *value = el->Attribute("value");
        if (!value)
            return -301;
        KeptParts &kept = m_kept[otherPath(name)];
        kept.keepUnknown(el, {"value"}, {});
        field = unsignedField(kept, "value", value);
        return 0;
    };
    // Shared output slot for readValue; it is only passed on to a setter when readValue returned
    // 0.
    int32_t value = 0;
    // VideoStay and AlarmStay are required: an absent child gives -205, a child without "value"
    // gives -301.
    for (const char *name : {"VideoStay", "AlarmStay"}) {
        const int r = readValue(name, value);
        if (r == 1)
            return -205;
        if (r < 0)
            return r;
        // The first letter is enough to tell the two names apart.
        if (name[0] == 'V')
            m_other.SetVideoStay(value);
        else
            m_other.SetAlarmStay(value);
    }
    // The four optional children, each bound to its setter; an absent one leaves the setting as it
    // was, but a present one without "value" still fails with -301.
    struct Optional
    {
        const char *name;
        void (AlarmOtherSettings::*set)(int32_t);
    };
    const Optional optional[] = {{"PlaySoundLoop", &AlarmOtherSettings::SetPlaySoundLoop},
                                 {"AutoSelWnd", &AlarmOtherSettings::SetAutoSelWnd},
                                 {"ChangeWndNum", &AlarmOtherSettings::SetChangeWndNum},
                                 {"CoverPrevious", &AlarmOtherSettings::SetCoverPrevious}};
    for (const Optional &o : optional) {
        const int r = readValue(o.name, value);
        if (r < 0)
            return r;
        if (r == 0)
            (m_other.*o.set)(value);
    }
    // ShellExecute is optional, but once present it needs all three attributes: -301 without
    // enable, -302 without shell or cmdline. When cmdline is missing, enable and shell are already
    // set.
    if (const TiXmlElement *shell = other->FirstChildElement("ShellExecute")) {
        KeptParts &kept = m_kept[otherPath("ShellExecute")];
        kept.keepUnknown(shell, {"enable", "shell", "cmdline"}, {});
        const char *enable = shell->Attribute("enable");
        if (!enable)
            return -301;
        m_other.SetShellEnable(unsignedField(kept, "enable", enable));
        const char *program = shell->Attribute("shell");
        if (!program)
            return -302;
        m_other.SetShell(program);
        cutText(kept, "shell", program, m_other.GetShell());
        const char *cmdline = shell->Attribute("cmdline");
        if (!cmdline)
            return -302;
        m_other.SetCmdLine(cmdline);
        cutText(kept, "cmdline", cmdline, m_other.GetCmdLine());
    }

    // Without "AlarmPeriod" both periods keep their values. Periods beyond the second, and the
    // scheme ids, go back as they were read.
    if (const TiXmlElement *holder = root->FirstChildElement("AlarmPeriod")) {
        m_kept["AlarmPeriod"].keepUnknown(holder, {}, {{"Period", 2}});
        // i counts the Period elements read, so only the first two are read, into m_periods[0] and
        // [1], and it also names their kept parts, "AlarmPeriod/0" and "AlarmPeriod/1".
        int i = 0;
        for (const TiXmlElement *p = holder->FirstChildElement("Period"); p && i < 2;
             p = p->NextSiblingElement("Period"), ++i) {
            AlarmPeriodItem &period = m_periods[i];
            KeptParts &kept = m_kept["AlarmPeriod/" + std::to_string(i)];
            kept.keepUnknown(p, {"begintime", "endtime", "schemeId"}, {});
            const char *begin = p->Attribute("begintime");
            if (!begin)
                return -302;
            const char *end = p->Attribute("endtime");
            if (!end)
                return -302;
            // Holds the text formatted from the period's current hour and minute.
            char time[128];
            // A time text that is not taken leaves the period's time, and goes back as read.
            if (!readTime(begin, period.beginHour, period.beginMinute)) {
                formatTime(time, period.beginHour, period.beginMinute);
                kept.keepText("begintime", begin, time);
            }
            if (!readTime(end, period.endHour, period.endMinute)) {
                formatTime(time, period.endHour, period.endMinute);
                kept.keepText("endtime", end, time);
            }
            // A missing schemeId leaves the period's id unchanged.
            if (const char *scheme = p->Attribute("schemeId"))
                period.schemeId = unsignedField(kept, "schemeId", scheme);
        }
    }
    return 0;
}

// Builds the whole document from the fields. keptOf looks up the unknown parts stored under a
// path, and each element gets its own parts through writeKept after its known values are set, so a
// document read and written again keeps what this code does not handle.
int XMLAlarmGlobal::Write(tinyxml2::XMLDocument *doc)
{
    using namespace xmlfields;
    auto keptOf = [this](const std::string &path) { return keptAt(m_kept, path); };
    declare(doc);
    tinyxml2::XMLElement *root = doc->NewElement("AlarmGlobal");
    doc->InsertEndChild(root);
    tinyxml2::XMLElement *notice = doc->NewElement("Notice");
    root->InsertEndChild(notice);
    // The six types go out in kNoticeWriteOrder, VideoShelter included even if it was absent on
    // read; -201 here means the table lacks one of the six codes.
    for (const AlarmTypeElement &type : kNoticeWriteOrder) {
        const AlarmNoticeItem *item = m_notices.Find(type.code);
        if (!item)
            return -201;
        const KeptParts *kept = keptOf(std::string("Notice/") + type.name);
        tinyxml2::XMLElement *el = doc->NewElement(type.name);
        setInt(el, kept, "sound", item->GetSound());
        setInt(el, kept, "view", item->GetView());
        setText(el, kept, "file", item->GetFile());
        writeKept(kept, el);
        notice->InsertEndChild(el);
    }
    writeKept(keptOf("Notice"), notice);

    tinyxml2::XMLElement *other = doc->NewElement("Other");
    root->InsertEndChild(other);
    // Same order as the first six names in kOtherNames; the four optional children are written
    // whether or not Read saw them.
    const int32_t values[] = {m_other.GetVideoStay(),    m_other.GetAlarmStay(),   m_other.GetPlaySoundLoop(),
                              m_other.GetAutoSelWnd(),   m_other.GetChangeWndNum(), m_other.GetCoverPrevious()};
    for (int i = 0; i < 6; ++i) {
        const KeptParts *kept = keptOf(otherPath(kOtherNames[i]));
        tinyxml2::XMLElement *el = doc->NewElement(kOtherNames[i]);
        setUnsigned(el, kept, "value", values[i]);
        writeKept(kept, el);
        other->InsertEndChild(el);
    }
    const KeptParts *shellKept = keptOf(otherPath("ShellExecute"));
    tinyxml2::XMLElement *shell = doc->NewElement("ShellExecute");
    setUnsigned(shell, shellKept, "enable", m_other.GetShellEnable());
    setText(shell, shellKept, "shell", m_other.GetShell());
    setText(shell, shellKept, "cmdline", m_other.GetCmdLine());
    writeKept(shellKept, shell);
    other->InsertEndChild(shell);
    writeKept(keptOf("Other"), other);

    tinyxml2::XMLElement *holder = doc->NewElement("AlarmPeriod");
    root->InsertEndChild(holder);
    char time[128];
    // Both periods are always written, in index order, each with the kept parts read for the same
    // index.
    for (int i = 0; i < 2; ++i) {
        const AlarmPeriodItem &period = m_periods[i];
        const KeptParts *kept = keptOf("AlarmPeriod/" + std::to_string(i));
        tinyxml2::XMLElement *p = doc->NewElement("Period");
        formatTime(time, period.beginHour, period.beginMinute);
        setText(p, kept, "begintime", time);
        formatTime(time, period.endHour, period.endMinute);
        setText(p, kept, "endtime", time);
        setUnsigned(p, kept, "schemeId", period.schemeId);
        writeKept(kept, p);
        holder->InsertEndChild(p);
    }
    writeKept(keptOf("AlarmPeriod"), holder);
    // The root's own kept parts come last, after the three sections.
    writeKept(keptOf(""), root);
    return 0;
}
