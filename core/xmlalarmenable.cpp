// The AlarmEnable document: type enables and per-device arming with period indices.
#include "xmlalarmdocuments.h"

#include <climits>
#include <cstring>
#include <string>

#include <tinyxml.h>
#include <tinyxml2.h>

#include "safestring.h"

namespace {

// The five required types in reading order; "VideoShelter" (4) is optional.
const AlarmTypeElement kRequiredTypes[] = {
    {"MotionDetect", 3}, {"VideoLost", 1}, {"VAnalyze", 7}, {"ExternalAlarm", 2}, {"HumanDetect", 19},
};

// Order in which the type elements are written. Read also uses it as the known names under ByType,
// so an optional VideoShelter is never kept as unknown.
const AlarmTypeElement kEnableWriteOrder[] = {
    {"MotionDetect", 3}, {"VideoLost", 1}, {"VAnalyze", 7}, {"ExternalAlarm", 2}, {"VideoShelter", 4}, {"HumanDetect", 19},
};

// Index 0 is the channel number, 1 to 4 the flags and 5 to 8 their period indices, which is how
// Read maps v[1] to v[8] onto the entry.
const char *const kChannelAttributes[] = {"num",      "motion",   "lost",      "cover",    "anylize",
                                          "motionTime", "lostTime", "coverTime", "alizeTime"};

} // namespace

// Flag 1 with index 1 gives 1 (night), flag 1 with 255 gives -1, and flag 0 with any index gives
// -1.
int ArmedPeriod(uint8_t flag, uint8_t periodIndex)
{
    if (!flag || periodIndex > 1)
        return -1;
    return periodIndex;
}

DeviceAlarmEnable::DeviceAlarmEnable(const char *id)
{
    // A null id becomes an empty id; the copy is bounded by m_id, so a longer id is cut.
    SafeStrCpy(m_id, id ? id : "");
    // The entries have no initialisers, so the memset gives every flag and period index 0. The
    // loop then sets each entry's index to its own position, which the memset left at 0.
    std::memset(m_channels, 0, sizeof(m_channels));
    for (int i = 0; i < 256; ++i)
        m_channels[i].index = uint8_t(i);
}

int DeviceAlarmEnable::Copy(const DeviceAlarmEnable *source)
{
    if (!source)
        return -1;
    // Returns early on a copy to itself, where the memcpy calls below would overlap.
    if (source == this)
        return 0;
    std::memcpy(m_id, source->m_id, sizeof(m_id));
    m_harddisk = source->m_harddisk;
    std::memcpy(m_outside, source->m_outside, sizeof(m_outside));
    std::memcpy(m_exTime, source->m_exTime, sizeof(m_exTime));
    // ChannelAlarmEnable is an 11-byte plain struct, so the 256 entries, their indices included,
    // copy bytewise.
    std::memcpy(m_channels, source->m_channels, sizeof(m_channels));
    std::memcpy(m_listed, source->m_listed, sizeof(m_listed));
    m_kept = source->m_kept;
    m_channelKept = source->m_channelKept;
    return 0;
}

DeviceAlarmEnable *DeviceAlarmEnable::Clone(const DeviceAlarmEnable *source)
{
    if (!source)
        return nullptr;
    // Built from the source id and then overwritten in full by Copy, which cannot fail for a
    // non-null source.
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
    // Clear also releases the print.
    Clear();
}

void XMLAlarmEnable::ReleasePrint()
{
    m_print->release();
}

void XMLAlarmEnable::Clear()
{
    // Only the device records go. m_typeEnables stays, and Read rebuilds m_kept itself.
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
    // The look-up uses the whole id text, while the record's own id may be cut to fit m_id. Two
    // long ids that differ only past that length are therefore separate records.
    const auto it = m_devices.find(std::string(id));
    return it == m_devices.end() ? nullptr : it->second.get();
}

DeviceAlarmEnable *XMLAlarmEnable::AddDevice(const char *id)
{
    if (!id)
        return nullptr;
    // Released even when the id already has a record; that record is then returned unchanged.
    ReleasePrint();
    auto &slot = m_devices[std::string(id)];
    if (!slot)
        slot.reset(new DeviceAlarmEnable(id));
    return slot.get();
}

int XMLAlarmEnable::RemoveDevice(const char *id)
{
    // -1 for a null id or an id without a record; the print is released only when a record was
    // erased.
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
    // Clearing first drops devices the source lacks; type enables and kept parts are then replaced
    // as a whole.
    Clear();
    m_typeEnables = source->m_typeEnables;
    m_kept = source->m_kept;
    for (const auto &entry : source->m_devices)
        m_devices[entry.first].reset(DeviceAlarmEnable::Clone(entry.second.get()));
    return 0;
}

XMLAlarmEnable *XMLAlarmEnable::Clone(const XMLAlarmEnable *source)
{
    auto *doc = new XMLAlarmEnable;
    // A null source makes Copy return -1, and Clone then returns null.
    if (doc->Copy(source) != 0) {
        delete doc;
        return nullptr;
    }
    return doc;
}

int XMLAlarmEnable::Read(const TiXmlDocument *doc)
{
    using namespace xmlfields;
    const TiXmlElement *root = doc ? doc->FirstChildElement("AlarmEnable") : nullptr;
    if (!root)
        return -201;
    // Kept parts above the devices come from this document only, so nothing from an earlier read
    // is written back.
    m_kept.clear();
    // Everything on the root except ByType and ByDevice is kept under the empty path.
    m_kept[""].keepUnknown(root, {}, {{"ByType", 1}, {"ByDevice", 1}});
    const TiXmlElement *byType = root->FirstChildElement("ByType");
    if (!byType)
        return -202;
    std::vector<KnownChild> typeNames;
    for (const AlarmTypeElement &type : kEnableWriteOrder)
        typeNames.push_back({type.name, 1});
    m_kept["ByType"].keepUnknown(byType, {}, typeNames);
    auto readEnable = [this](const AlarmTypeElement &type, const TiXmlElement *el) {
        const char *enable = el->Attribute("enable");
        if (!enable)
            return -401;
        KeptParts &kept = m_kept[std::string("ByType/") + type.name];
        kept.keepUnknown(el, {"enable"}, {});
        // Stored under the type's code, for example VideoLost under 1.
        m_typeEnables[type.code] = flag(kept, "enable", enable);
        return 0;
    };
    // A missing required type returns -301 and one without enable returns -401. The types read so
    // far stay stored and the later ones keep their old enables.
    for (const AlarmTypeElement &type : kRequiredTypes) {
        const TiXmlElement *el = byType->FirstChildElement(type.name);
        if (!el)
            return -301;
        if (readEnable(type, el) != 0)
            return -401;
    }
    // VideoShelter (4) may be absent; its earlier enable, or 0 from GetTypeEnable, then stays.
    if (const TiXmlElement *el = byType->FirstChildElement("VideoShelter"))
        if (readEnable({"VideoShelter", 4}, el) != 0)
            return -401;

    const TiXmlElement *byDevice = root->FirstChildElement("ByDevice");
    if (!byDevice)
        return -203;
    m_kept["ByDevice"].keepUnknown(byDevice, {}, {{"Device", INT_MAX}});
    // An id listed twice reaches the same record through AddDevice, and the later element is read
    // over the earlier one.
    for (const TiXmlElement *d = byDevice->FirstChildElement("Device"); d; d = d->NextSiblingElement("Device")) {
        const char *id = d->Attribute("id");
        if (!id)
            return -402;
        const char *harddisk = d->Attribute("harddisk");
        if (!harddisk)
            return -401;
        const char *outside = d->Attribute("outside");
        // exTime is looked up only when outside exists; either one missing gives -402, while a
        // missing harddisk gave -401.
        const char *exTime = outside ? d->Attribute("exTime") : nullptr;
        if (!outside || !exTime)
            return -402;
        DeviceAlarmEnable *record = AddDevice(id);
        KeptParts &kept = record->m_kept;
        kept.keepUnknown(d, {"id", "harddisk", "outside", "exTime"}, {{"Channel", INT_MAX}});
        // The last argument to fitted is 0 for a text that reads negative and 255 otherwise, so
        // "-5" is paired with 0 and "300" with 255.
        record->SetHarddisk(uint8_t(fitted(kept, "harddisk", harddisk, 0, 255, toWide(harddisk) < 0 ? 0 : 255)));
        readFlags(record->m_outside, outside);
        readFlags(record->m_exTime, exTime);
        // A row goes back as it was read while its flags stay as read: its trailing zeros, other
        // characters than 0 and 1, and inputs beyond those a record holds. Only a text that
        // reads alone as the record's row stands for it: a device listed twice holds the earlier
        // element's inputs beyond a shorter later text.
        char flags[257];
        // flags holds the record's row after this read, own holds the row the text gives alone.
        // The text is kept against flags only when the two match and the text differs from flags.
        // If an earlier element of the same device set more inputs, own differs and the text is
        // not kept.
        char own[257];
        for (const auto &row : {std::make_pair("outside", outside), std::make_pair("exTime", exTime)}) {
            // The first letter picks the array: 'o' for outside, anything else for exTime.
            formatFlags(flags, row.first[0] == 'o' ? record->m_outside : record->m_exTime);
            // A zeroed scratch row shows what the text gives with no inputs left from an earlier
            // element.
            uint8_t alone[256] = {};
            readFlags(alone, row.second);
            formatFlags(own, alone);
            if (std::strcmp(own, flags) == 0 && std::strcmp(row.second, flags) != 0)
                kept.keepText(row.first, row.second, flags);
        }

        for (const TiXmlElement *c = d->FirstChildElement("Channel"); c; c = c->NextSiblingElement("Channel")) {
            const char *v[9];
            for (int i = 0; i < 9; ++i) {
                v[i] = c->Attribute(kChannelAttributes[i]);
                if (!v[i])
                    return -401;
            }
            // A "num" that names none of the 256 entries (0, 257, "0x10") is no other channel's:
            // the element goes back as it was read.
            const int64_t num = toWide(v[0]);
            // Comparing with std::to_string takes only the plain decimal spelling of 1 to 256.
            // "07" or "+5" fail like 0 or 257 and are kept whole, since to_string never writes a
            // sign or leading zero.
            if (num < 1 || num > 256 || std::to_string(num) != v[0]) {
                kept.keepElement(c);
                continue;
            }
            // Numbers in the document count from 1: num 256 is entry 255.
            const uint8_t index = uint8_t(num - 1);
            KeptParts &channelKept = record->m_channelKept[index];
            // For a channel listed twice, only the later element's kept parts remain.
            channelKept.clear();
            // human and humanTime are named as known so that they are not also kept as unknown
            // attributes.
            channelKept.keepUnknown(c, {"num", "motion", "lost", "cover", "anylize", "motionTime", "lostTime",
                                        "coverTime", "alizeTime", "human", "humanTime"},
                                    {});
            // A flag beyond a byte is set; a period index beyond a byte names no period (254: one
            // the page never sets, so that a disarm's 255 is told from it).
            auto readPeriod = [&channelKept](const char *name, const char *text) {
                return uint8_t(fitted(channelKept, name, text, 0, 255, 254));
            };
            ChannelAlarmEnable *ch = record->GetChannel(index);
            // Marked so that Write writes the channel even when none of its flags is set.
            record->m_listed[index] = true;
            ch->motion = flag(channelKept, "motion", v[1]);
            ch->lost = flag(channelKept, "lost", v[2]);
            ch->cover = flag(channelKept, "cover", v[3]);
            ch->anylize = flag(channelKept, "anylize", v[4]);
            ch->motionTime = readPeriod("motionTime", v[5]);
            ch->lostTime = readPeriod("lostTime", v[6]);
            ch->coverTime = readPeriod("coverTime", v[7]);
            ch->alizeTime = readPeriod("alizeTime", v[8]);
            // Human detection: written by this program beside the others, absent from older
            // documents (the entry then keeps what it holds).
            if (const char *human = c->Attribute("human")) {
                const char *humanTime = c->Attribute("humanTime");
                ch->human = flag(channelKept, "human", human);
                // A human flag without humanTime sets the period index to 0, the day period.
                ch->humanTime = humanTime ? readPeriod("humanTime", humanTime) : 0;
            }
        }
    }
    return 0;
}

int XMLAlarmEnable::Write(tinyxml2::XMLDocument *doc)
{
    using namespace xmlfields;
    auto keptOf = [this](const std::string &path) { return keptAt(m_kept, path); };
    declare(doc);
    tinyxml2::XMLElement *root = doc->NewElement("AlarmEnable");
    tinyxml2::XMLElement *byType = doc->NewElement("ByType");
    // Every type in the write order is written, VideoShelter too when the document read had none;
    // its enable is then 0.
    for (const AlarmTypeElement &type : kEnableWriteOrder) {
        tinyxml2::XMLElement *el = doc->NewElement(type.name);
        const KeptParts *kept = keptOf(std::string("ByType/") + type.name);
        setInt(el, kept, "enable", GetTypeEnable(type.code));
        writeKept(kept, el);
        byType->InsertEndChild(el);
    }
    writeKept(keptOf("ByType"), byType);
    root->InsertEndChild(byType);

    tinyxml2::XMLElement *byDevice = doc->NewElement("ByDevice");
    char flags[257];
    // Devices come out in ascending order of their id text, the map's order.
    for (const auto &entry : m_devices) {
        DeviceAlarmEnable *record = entry.second.get();
        const KeptParts *kept = &record->m_kept;
        tinyxml2::XMLElement *d = doc->NewElement("Device");
        d->SetAttribute("id", record->GetId());
        setInt(d, kept, "harddisk", record->GetHarddisk());
        formatFlags(flags, record->m_outside);
        setText(d, kept, "outside", flags);
        formatFlags(flags, record->m_exTime);
        setText(d, kept, "exTime", flags);
        for (int k = 0; k < 256; ++k) {
            const ChannelAlarmEnable &ch = record->m_channels[k];
            // A channel is written when the document listed it or any of its five flags is set.
            // Period indices alone do not bring out an unlisted channel.
            if (!record->m_listed[k] && !ch.motion && !ch.lost && !ch.cover && !ch.anylize && !ch.human)
                continue;
            const auto found = record->m_channelKept.find(uint8_t(k));
            const KeptParts *channelKept = found == record->m_channelKept.end() ? nullptr : &found->second;
            tinyxml2::XMLElement *c = doc->NewElement("Channel");
            // Written counting from 1 again: entry 0 becomes num 1.
            c->SetAttribute("num", k + 1);
            setInt(c, channelKept, "motion", ch.motion);
            setInt(c, channelKept, "lost", ch.lost);
            setInt(c, channelKept, "cover", ch.cover);
            setInt(c, channelKept, "anylize", ch.anylize);
            setInt(c, channelKept, "motionTime", ch.motionTime);
            setInt(c, channelKept, "lostTime", ch.lostTime);
            setInt(c, channelKept, "coverTime", ch.coverTime);
            setInt(c, channelKept, "alizeTime", ch.alizeTime);
            // Human detection armed: kept with the document, so that it outlives the next read.
            if (ch.human) {
                // Written only while set, so a channel without human detection keeps the older
                // attribute set.
                setInt(c, channelKept, "human", ch.human);
                setInt(c, channelKept, "humanTime", ch.humanTime);
            }
            writeKept(channelKept, c);
            d->InsertEndChild(c);
        }
        kept->writeUnknown(d);
        byDevice->InsertEndChild(d);
    }
    writeKept(keptOf("ByDevice"), byDevice);
    root->InsertEndChild(byDevice);
    // The root's kept parts are written last, after ByType and ByDevice.
    writeKept(keptOf(""), root);
    doc->InsertEndChild(root);
    return 0;
}
