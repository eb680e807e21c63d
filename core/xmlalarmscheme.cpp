/*
 * Keeps two alarm periods and a map of named schemes keyed by id. Read fills them from a TinyXML
 * tree, and Write prints them into a tinyxml2 tree. Each scheme edit drops the cached print
 * through ReleasePrint, so the next print is rebuilt. The map is ordered by id, which sets both
 * the order of the FirstScheme/NextScheme walk and the order of the written Scheme elements. The
 * single cursor is an iterator into that map, and it is moved to the end before any erase that
 * would leave it dangling.
 */
#include "xmlalarmscheme.h"

#include <tinyxml.h>
#include <tinyxml2.h>

AlarmSchemeItem::AlarmSchemeItem(int32_t id, const char *name)
    : m_id(id), m_name(name ? name : "")
{
}

XMLAlarmSchemeParser::XMLAlarmSchemeParser()
    : m_cursor(m_schemes.end())
{
}

XMLAlarmSchemeParser::~XMLAlarmSchemeParser()
{
    m_schemes.clear();
}

AlarmPeriodItem *XMLAlarmSchemeParser::GetPeriod(int index)
{
    // Any other index, negative ones included, gives null. The pointer stays valid as long as the
    // parser, since the periods are a member array.
    return index == 0 || index == 1 ? &m_periods[index] : nullptr;
}

AlarmSchemeItem *XMLAlarmSchemeParser::FindScheme(int32_t id) const
{
    const auto it = m_schemes.find(id);
    return it == m_schemes.end() ? nullptr : it->second.get();
}

AlarmSchemeItem *XMLAlarmSchemeParser::AddScheme(const char *name)
{
    if (!name)
        return nullptr;
    ReleasePrint();
    // The next id after the last handed out that no scheme holds: a text's idCreator may lag
    // behind the ids of its schemes, and a scheme in use is never replaced.
    int32_t id = int32_t(uint32_t(m_idCreator) + 1u);
    while (m_schemes.count(id))
        id = int32_t(uint32_t(id) + 1u);
    m_idCreator = id;
    auto it = m_schemes.find(id);
    if (it == m_cursor)
        m_cursor = m_schemes.end();
    // operator[] creates a slot that no scheme held, so the new item never replaces one.
    auto &slot = m_schemes[id];
    slot.reset(new AlarmSchemeItem(id, name));
    return slot.get();
}

int XMLAlarmSchemeParser::RemoveScheme(int32_t id)
{
    const auto it = m_schemes.find(id);
    if (it == m_schemes.end())
        return -1;
    // The cursor is reset before the erase, because erasing its element would leave it dangling
    // for the next NextScheme.
    if (it == m_cursor)
        m_cursor = m_schemes.end();
    m_schemes.erase(it);
    ReleasePrint();
    return 0;
}

void XMLAlarmSchemeParser::Clear()
{
    m_schemes.clear();
    m_cursor = m_schemes.end();
    ReleasePrint();
}

AlarmSchemeItem *XMLAlarmSchemeParser::FirstScheme()
{
    m_cursor = m_schemes.begin();
    return m_cursor == m_schemes.end() ? nullptr : m_cursor->second.get();
}

AlarmSchemeItem *XMLAlarmSchemeParser::NextScheme()
{
    // The end check comes first because stepping past a map's end iterator is undefined.
    if (m_cursor == m_schemes.end())
        return nullptr;
    ++m_cursor;
    return m_cursor == m_schemes.end() ? nullptr : m_cursor->second.get();
}

int XMLAlarmSchemeParser::Copy(const XMLAlarmSchemeParser *source)
{
    if (!source)
        return -1;
    if (source == this)
        return 0;
    // Clear removes the schemes, drops the print and parks the cursor. The periods and the counter
    // are then overwritten from the source. Each scheme is cloned, so the two parsers share no
    // items.
    Clear();
    m_idCreator = source->m_idCreator;
    m_periods[0] = source->m_periods[0];
    m_periods[1] = source->m_periods[1];
    for (const auto &entry : source->m_schemes)
        m_schemes[entry.first].reset(entry.second->Clone());
    return 0;
}

XMLAlarmSchemeParser *XMLAlarmSchemeParser::Clone(const XMLAlarmSchemeParser *source)
{
    auto *doc = new XMLAlarmSchemeParser;
    // Copy fails only for a null source; the fresh parser is then deleted and null returned.
    if (doc->Copy(source) != 0) {
        delete doc;
        return nullptr;
    }
    return doc;
}

int XMLAlarmSchemeParser::Read(const TiXmlDocument *doc)
{
    const TiXmlElement *root = doc ? doc->FirstChildElement("AlarmScheme") : nullptr;
    if (!root)
        return -201;
    // Without "AlarmPeriod" the periods keep their values.
    if (const TiXmlElement *holder = root->FirstChildElement("AlarmPeriod")) {
        int i = 0;
        // At most two Period elements are read, in order, into periods 0 and 1; any further ones
        // are ignored. A missing attribute returns at once, and periods filled before it keep
        // their new values.
        for (const TiXmlElement *p = holder->FirstChildElement("Period"); p && i < 2;
             p = p->NextSiblingElement("Period"), ++i) {
            const char *begin = p->Attribute("begintime");
            if (!begin)
                return -302;
            const char *end = p->Attribute("endtime");
            if (!end)
                return -302;
            const char *scheme = p->Attribute("schemeId");
            if (!scheme)
                return -301;
            AlarmPeriodItem &period = m_periods[i];
            period.schemeId = int32_t(xmlfields::toUInt(scheme));
            xmlfields::readTime(begin, period.beginHour, period.beginMinute);
            xmlfields::readTime(end, period.endHour, period.endMinute);
        }
    }
    // Without "Schemes" there are no schemes and the counter stays.
    const TiXmlElement *schemes = root->FirstChildElement("Schemes");
    if (!schemes)
        return 0;
    const char *idCreator = schemes->Attribute("idCreator");
    if (!idCreator)
        return -301;
    // The counter is taken as read even when it is below some scheme id; AddScheme skips held ids
    // later.
    m_idCreator = int32_t(xmlfields::toUInt(idCreator));
    for (const TiXmlElement *s = schemes->FirstChildElement("Scheme"); s; s = s->NextSiblingElement("Scheme")) {
        const char *id = s->Attribute("id");
        if (!id)
            return -301;
        const char *name = s->Attribute("name");
        if (!name)
            return -302;
        const int32_t key = int32_t(xmlfields::toUInt(id));
        // A repeated id replaces the scheme read before it under that key. Schemes already held
        // under other ids stay, because Read does not empty the map.
        m_schemes[key].reset(new AlarmSchemeItem(key, name));
    }
    return 0;
}

int XMLAlarmSchemeParser::Write(tinyxml2::XMLDocument *doc)
{
    // Both periods are always written, so a document read without AlarmPeriod gains one.
    xmlfields::declare(doc);
    tinyxml2::XMLElement *root = doc->NewElement("AlarmScheme");
    tinyxml2::XMLElement *holder = doc->NewElement("AlarmPeriod");
    char time[128];
    for (const AlarmPeriodItem &period : m_periods) {
        tinyxml2::XMLElement *p = doc->NewElement("Period");
        xmlfields::formatTime(time, period.beginHour, period.beginMinute);
        p->SetAttribute("begintime", time);
        xmlfields::formatTime(time, period.endHour, period.endMinute);
        p->SetAttribute("endtime", time);
        // Ids go out as unsigned, so an id of -1 prints as 4294967295.
        p->SetAttribute("schemeId", unsigned(period.schemeId));
        holder->InsertEndChild(p);
    }
    root->InsertEndChild(holder);
    tinyxml2::XMLElement *schemes = doc->NewElement("Schemes");
    schemes->SetAttribute("idCreator", unsigned(m_idCreator));
    for (const auto &entry : m_schemes) {
        tinyxml2::XMLElement *s = doc->NewElement("Scheme");
        s->SetAttribute("id", unsigned(entry.second->GetId()));
        s->SetAttribute("name", entry.second->GetName());
        schemes->InsertEndChild(s);
    }
    root->InsertEndChild(schemes);
    doc->InsertEndChild(root);
    return 0;
}
