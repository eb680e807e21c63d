// The AlarmEnable document: type enables and per-device arming with period indices.
#include "xmlalarmdocuments.h"

#include <cstring>

#include <tinyxml.h>
#include <tinyxml2.h>

#include "safestring.h"

namespace {

// The five required types in reading order; "VideoShelter" (4) is optional.
const AlarmTypeElement kRequiredTypes[] = {
    {"MotionDetect", 3}, {"VideoLost", 1}, {"VAnalyze", 7}, {"ExternalAlarm", 2}, {"HumanDetect", 19},
};

const AlarmTypeElement kEnableWriteOrder[] = {
    {"MotionDetect", 3}, {"VideoLost", 1}, {"VAnalyze", 7}, {"ExternalAlarm", 2}, {"VideoShelter", 4}, {"HumanDetect", 19},
};

const char *const kChannelAttributes[] = {"num",      "motion",   "lost",      "cover",    "anylize",
                                          "motionTime", "lostTime", "coverTime", "alizeTime"};

} // namespace

int ArmedPeriod(uint8_t flag, uint8_t periodIndex)
{
    if (!flag || periodIndex > 1)
        return -1;
    return periodIndex;
}

DeviceAlarmEnable::DeviceAlarmEnable(const char *id)
{
    SafeStrCpy(m_id, id ? id : "");
    std::memset(m_channels, 0, sizeof(m_channels));
    for (int i = 0; i < 256; ++i)
        m_channels[i].index = uint8_t(i);
}

int DeviceAlarmEnable::Copy(const DeviceAlarmEnable *source)
{
    if (!source)
        return -1;
    if (source == this)
        return 0;
    std::memcpy(m_id, source->m_id, sizeof(m_id));
    m_harddisk = source->m_harddisk;
    std::memcpy(m_outside, source->m_outside, sizeof(m_outside));
    std::memcpy(m_exTime, source->m_exTime, sizeof(m_exTime));
    std::memcpy(m_channels, source->m_channels, sizeof(m_channels));
    return 0;
}

DeviceAlarmEnable *DeviceAlarmEnable::Clone(const DeviceAlarmEnable *source)
{
    if (!source)
        return nullptr;
    auto *record = new DeviceAlarmEnable(source->m_id);
    record->Copy(source);
    return record;
}

XMLAlarmEnable::XMLAlarmEnable()
    : m_print(new XmlDocumentCore)
{
}

XMLAlarmEnable::~XMLAlarmEnable()
{
    Clear();
}

void XMLAlarmEnable::ReleasePrint()
{
    m_print->release();
}

void XMLAlarmEnable::Clear()
{
    m_devices.clear();
    ReleasePrint();
}

int XMLAlarmEnable::Parse(const char *text)
{
    return XmlDocumentCore::parse(
        text, [this] { Clear(); }, [this](const TiXmlDocument *doc) { return Read(doc); });
}

int XMLAlarmEnable::LoadFile(const char *path)
{
    return XmlDocumentCore::loadFile(
        path, [this] { Clear(); }, [this](const TiXmlDocument *doc) { return Read(doc); });
}

int XMLAlarmEnable::SaveFile(const char *path)
{
    return XmlDocumentCore::saveFile(path, [this](tinyxml2::XMLDocument *doc) { return Write(doc); });
}

int XMLAlarmEnable::Serialize(char *buffer, int size, int *needed)
{
    return m_print->serialize(buffer, size, needed, [this](tinyxml2::XMLDocument *doc) { return Write(doc); });
}

DeviceAlarmEnable *XMLAlarmEnable::FindDevice(const char *id) const
{
    if (!id)
        return nullptr;
    const auto it = m_devices.find(std::string(id));
    return it == m_devices.end() ? nullptr : it->second.get();
}

DeviceAlarmEnable *XMLAlarmEnable::AddDevice(const char *id)
{
    if (!id)
        return nullptr;
    ReleasePrint();
    auto &slot = m_devices[std::string(id)];
    if (!slot)
        slot.reset(new DeviceAlarmEnable(id));
    return slot.get();
}

int XMLAlarmEnable::RemoveDevice(const char *id)
{
    if (!id || !m_devices.erase(std::string(id)))
        return -1;
    ReleasePrint();
    return 0;
}

uint8_t XMLAlarmEnable::GetTypeEnable(uint8_t code) const
{
    const auto it = m_typeEnables.find(code);
    return it == m_typeEnables.end() ? 0 : it->second;
}

int XMLAlarmEnable::Copy(const XMLAlarmEnable *source)
{
    if (!source)
        return -1;
    if (source == this)
        return 0;
    Clear();
    m_typeEnables = source->m_typeEnables;
    for (const auto &entry : source->m_devices)
        m_devices[entry.first].reset(DeviceAlarmEnable::Clone(entry.second.get()));
    return 0;
}

XMLAlarmEnable *XMLAlarmEnable::Clone(const XMLAlarmEnable *source)
{
    auto *doc = new XMLAlarmEnable;
    if (doc->Copy(source) != 0) {
        delete doc;
        return nullptr;
    }
    return doc;
}

int XMLAlarmEnable::Read(const TiXmlDocument *doc)
{
    const TiXmlElement *root = doc ? doc->FirstChildElement("AlarmEnable") : nullptr;
    if (!root)
        return -201;
    const TiXmlElement *byType = root->FirstChildElement("ByType");
    if (!byType)
        return -202;
    for (const AlarmTypeElement &type : kRequiredTypes) {
        const TiXmlElement *el = byType->FirstChildElement(type.name);
        if (!el)
            return -301;
        const char *enable = el->Attribute("enable");
        if (!enable)
            return -401;
        m_typeEnables[type.code] = uint8_t(xmlfields::toInt(enable));
    }
    if (const TiXmlElement *el = byType->FirstChildElement("VideoShelter")) {
        const char *enable = el->Attribute("enable");
        if (!enable)
            return -401;
        m_typeEnables[4] = uint8_t(xmlfields::toInt(enable));
    }

    const TiXmlElement *byDevice = root->FirstChildElement("ByDevice");
    if (!byDevice)
        return -203;
    for (const TiXmlElement *d = byDevice->FirstChildElement("Device"); d; d = d->NextSiblingElement("Device")) {
        const char *id = d->Attribute("id");
        if (!id)
            return -402;
        const char *harddisk = d->Attribute("harddisk");
        if (!harddisk)
            return -401;
        const char *outside = d->Attribute("outside");
        const char *exTime = outside ? d->Attribute("exTime") : nullptr;
        if (!outside || !exTime)
            return -402;
        DeviceAlarmEnable *record = AddDevice(id);
        record->SetHarddisk(uint8_t(xmlfields::toInt(harddisk)));
        xmlfields::readFlags(record->m_outside, outside);
        xmlfields::readFlags(record->m_exTime, exTime);

        for (const TiXmlElement *c = d->FirstChildElement("Channel"); c; c = c->NextSiblingElement("Channel")) {
            uint8_t v[9];
            for (int i = 0; i < 9; ++i) {
                const char *text = c->Attribute(kChannelAttributes[i]);
                if (!text)
                    return -401;
                v[i] = uint8_t(xmlfields::toInt(text));
            }
            ChannelAlarmEnable *ch = record->GetChannel(uint8_t(v[0] - 1));
            ch->motion = v[1];
            ch->lost = v[2];
            ch->cover = v[3];
            ch->anylize = v[4];
            ch->motionTime = v[5];
            ch->lostTime = v[6];
            ch->coverTime = v[7];
            ch->alizeTime = v[8];
            // Human detection: written by this program beside the others, absent from older
            // documents (the entry then keeps what it holds).
            if (const char *human = c->Attribute("human")) {
                const char *humanTime = c->Attribute("humanTime");
                ch->human = uint8_t(xmlfields::toInt(human));
                ch->humanTime = humanTime ? uint8_t(xmlfields::toInt(humanTime)) : 0;
            }
        }
    }
    return 0;
}

int XMLAlarmEnable::Write(tinyxml2::XMLDocument *doc)
{
    xmlfields::declare(doc);
    tinyxml2::XMLElement *root = doc->NewElement("AlarmEnable");
    tinyxml2::XMLElement *byType = doc->NewElement("ByType");
    for (const AlarmTypeElement &type : kEnableWriteOrder) {
        tinyxml2::XMLElement *el = doc->NewElement(type.name);
        el->SetAttribute("enable", int(GetTypeEnable(type.code)));
        byType->InsertEndChild(el);
    }
    root->InsertEndChild(byType);

    tinyxml2::XMLElement *byDevice = doc->NewElement("ByDevice");
    char flags[257];
    for (const auto &entry : m_devices) {
        DeviceAlarmEnable *record = entry.second.get();
        tinyxml2::XMLElement *d = doc->NewElement("Device");
        d->SetAttribute("id", record->GetId());
        d->SetAttribute("harddisk", int(record->GetHarddisk()));
        xmlfields::formatFlags(flags, record->m_outside);
        d->SetAttribute("outside", flags);
        xmlfields::formatFlags(flags, record->m_exTime);
        d->SetAttribute("exTime", flags);
        for (int k = 0; k < 256; ++k) {
            const ChannelAlarmEnable &ch = record->m_channels[k];
            if (!ch.motion && !ch.lost && !ch.cover && !ch.anylize && !ch.human)
                continue;
            tinyxml2::XMLElement *c = doc->NewElement("Channel");
            c->SetAttribute("num", k + 1);
            c->SetAttribute("motion", int(ch.motion));
            c->SetAttribute("lost", int(ch.lost));
            c->SetAttribute("cover", int(ch.cover));
            c->SetAttribute("anylize", int(ch.anylize));
            c->SetAttribute("motionTime", int(ch.motionTime));
            c->SetAttribute("lostTime", int(ch.lostTime));
            c->SetAttribute("coverTime", int(ch.coverTime));
            c->SetAttribute("alizeTime", int(ch.alizeTime));
            // Human detection armed: kept with the document, so that it outlives the next read.
            if (ch.human) {
                c->SetAttribute("human", int(ch.human));
                c->SetAttribute("humanTime", int(ch.humanTime));
            }
            d->InsertEndChild(c);
        }
        byDevice->InsertEndChild(d);
    }
    root->InsertEndChild(byDevice);
    doc->InsertEndChild(root);
    return 0;
}
