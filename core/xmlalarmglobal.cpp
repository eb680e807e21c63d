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

const uint8_t kNoticeCodes[] = {1, 2, 3, 4, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};

// The "value" of a child of "Other": 0 read, -301 without "value", 1 when the child is absent.
int readValue(const TiXmlElement *other, const char *name, int32_t &field)
{
    const TiXmlElement *el = other->FirstChildElement(name);
    if (!el)
        return 1;
    const char *value = el->Attribute("value");
    if (!value)
        return -301;
    field = xmlfields::toInt(value);
    return 0;
}

void appendValue(tinyxml2::XMLDocument *doc, tinyxml2::XMLElement *parent, const char *name, int32_t value)
{
    tinyxml2::XMLElement *el = doc->NewElement(name);
    el->SetAttribute("value", unsigned(value));
    parent->InsertEndChild(el);
}

} // namespace

void AlarmNoticeItem::SetFile(const char *file)
{
    if (file)
        SafeStrCpy(m_file, file);
}

AlarmNoticeTable::AlarmNoticeTable()
{
    for (uint8_t code : kNoticeCodes)
        m_items[code].reset(new AlarmNoticeItem(code));
}

AlarmNoticeTable::~AlarmNoticeTable() = default;

AlarmNoticeItem *AlarmNoticeTable::Find(uint8_t code) const
{
    const auto it = m_items.find(code);
    return it == m_items.end() ? nullptr : it->second.get();
}

int AlarmNoticeTable::Copy(const AlarmNoticeTable *source)
{
    if (!source)
        return -1;
    for (const AlarmTypeElement &type : kNoticeWriteOrder) {
        AlarmNoticeItem *to = Find(type.code);
        const AlarmNoticeItem *from = source->Find(type.code);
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
    return m_print->serialize(buffer, size, needed, [this](tinyxml2::XMLDocument *doc) { return Write(doc); });
}

int XMLAlarmGlobal::Copy(const XMLAlarmGlobal *source)
{
    if (!source)
        return -1;
    if (source == this)
        return 0;
    ReleasePrint();
    m_notices.Copy(&source->m_notices);
    m_other = source->m_other;
    m_periods[0] = source->m_periods[0];
    m_periods[1] = source->m_periods[1];
    return 0;
}

XMLAlarmGlobal *XMLAlarmGlobal::Clone(const XMLAlarmGlobal *source)
{
    auto *doc = new XMLAlarmGlobal;
    if (doc->Copy(source) != 0) {
        delete doc;
        return nullptr;
    }
    return doc;
}

int XMLAlarmGlobal::Read(const TiXmlDocument *doc)
{
    const TiXmlElement *root = doc ? doc->FirstChildElement("AlarmGlobal") : nullptr;
    if (!root)
        return -201;
    ReleasePrint();

    const TiXmlElement *notice = root->FirstChildElement("Notice");
    if (!notice)
        return -202;
    for (const AlarmTypeElement &type : kNoticeReadOrder) {
        const TiXmlElement *el = notice->FirstChildElement(type.name);
        if (!el) {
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
        if (AlarmNoticeItem *item = m_notices.Find(type.code)) {
            item->SetSound(uint8_t(xmlfields::toInt(sound)));
            item->SetView(uint8_t(xmlfields::toInt(view)));
            item->SetFile(file);
        }
    }

    const TiXmlElement *other = root->FirstChildElement("Other");
    if (!other)
        return -204;
    int32_t value = 0;
    for (const char *name : {"VideoStay", "AlarmStay"}) {
        const int r = readValue(other, name, value);
        if (r == 1)
            return -205;
        if (r < 0)
            return r;
        if (name[0] == 'V')
            m_other.SetVideoStay(value);
        else
            m_other.SetAlarmStay(value);
    }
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
        const int r = readValue(other, o.name, value);
        if (r < 0)
            return r;
        if (r == 0)
            (m_other.*o.set)(value);
    }
    if (const TiXmlElement *shell = other->FirstChildElement("ShellExecute")) {
        const char *enable = shell->Attribute("enable");
        if (!enable)
            return -301;
        m_other.SetShellEnable(xmlfields::toInt(enable));
        const char *program = shell->Attribute("shell");
        if (!program)
            return -302;
        m_other.SetShell(program);
        const char *cmdline = shell->Attribute("cmdline");
        if (!cmdline)
            return -302;
        m_other.SetCmdLine(cmdline);
    }

    // Without "AlarmPeriod" both periods keep their values.
    if (const TiXmlElement *holder = root->FirstChildElement("AlarmPeriod")) {
        int i = 0;
        for (const TiXmlElement *p = holder->FirstChildElement("Period"); p && i < 2;
             p = p->NextSiblingElement("Period"), ++i) {
            const char *begin = p->Attribute("begintime");
            if (!begin)
                return -302;
            const char *end = p->Attribute("endtime");
            if (!end)
                return -302;
            xmlfields::readTime(begin, m_periods[i].beginHour, m_periods[i].beginMinute);
            xmlfields::readTime(end, m_periods[i].endHour, m_periods[i].endMinute);
        }
    }
    return 0;
}

int XMLAlarmGlobal::Write(tinyxml2::XMLDocument *doc)
{
    xmlfields::declare(doc);
    tinyxml2::XMLElement *root = doc->NewElement("AlarmGlobal");
    doc->InsertEndChild(root);
    tinyxml2::XMLElement *notice = doc->NewElement("Notice");
    root->InsertEndChild(notice);
    for (const AlarmTypeElement &type : kNoticeWriteOrder) {
        const AlarmNoticeItem *item = m_notices.Find(type.code);
        if (!item)
            return -201;
        tinyxml2::XMLElement *el = doc->NewElement(type.name);
        el->SetAttribute("sound", int(item->GetSound()));
        el->SetAttribute("view", int(item->GetView()));
        el->SetAttribute("file", item->GetFile());
        notice->InsertEndChild(el);
    }

    tinyxml2::XMLElement *other = doc->NewElement("Other");
    root->InsertEndChild(other);
    appendValue(doc, other, "VideoStay", m_other.GetVideoStay());
    appendValue(doc, other, "AlarmStay", m_other.GetAlarmStay());
    appendValue(doc, other, "PlaySoundLoop", m_other.GetPlaySoundLoop());
    appendValue(doc, other, "AutoSelWnd", m_other.GetAutoSelWnd());
    appendValue(doc, other, "ChangeWndNum", m_other.GetChangeWndNum());
    appendValue(doc, other, "CoverPrevious", m_other.GetCoverPrevious());
    tinyxml2::XMLElement *shell = doc->NewElement("ShellExecute");
    shell->SetAttribute("enable", unsigned(m_other.GetShellEnable()));
    shell->SetAttribute("shell", m_other.GetShell());
    shell->SetAttribute("cmdline", m_other.GetCmdLine());
    other->InsertEndChild(shell);

    tinyxml2::XMLElement *holder = doc->NewElement("AlarmPeriod");
    root->InsertEndChild(holder);
    char time[128];
    for (const AlarmPeriodItem &period : m_periods) {
        tinyxml2::XMLElement *p = doc->NewElement("Period");
        xmlfields::formatTime(time, period.beginHour, period.beginMinute);
        p->SetAttribute("begintime", time);
        xmlfields::formatTime(time, period.endHour, period.endMinute);
        p->SetAttribute("endtime", time);
        p->SetAttribute("schemeId", unsigned(period.schemeId));
        holder->InsertEndChild(p);
    }
    return 0;
}
