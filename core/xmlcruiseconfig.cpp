/*
 * Holds one camera's cruises in a list in insertion order, and each cruise holds its pre-points in
 * a list in tour order. Read fills them from a TinyXML tree through AddCruise and AddReadPrePoint,
 * and Write prints them into a tinyxml2 tree. Each cruise keeps three iterators into its point
 * list: the plain cursor, the looping run position and the point after it. removeAt moves
 * whichever of these sits on the point being erased. A std::list end iterator stays valid while
 * points are appended, so a cursor parked at the end stays there.
 */
#include "xmlcruiseconfig.h"

#include <algorithm>

#include <tinyxml.h>
#include <tinyxml2.h>

#include "gbtextcut.h"
#include "safestring.h"
#include "xmlread.h"

CruiseItem::CruiseItem(int32_t id, const char *name, bool gb18030)
    : m_id(id), m_cursor(m_points.end()), m_run(m_points.end()), m_following(m_points.end())
{
    // Cut between characters, never inside one.
    gbtext::copyCut(m_name, sizeof m_name, name, gb18030 ? gbtext::fit : gbtext::fitUtf8);
}

CruiseItem::~CruiseItem() = default;

CruisePrePoint *CruiseItem::AddPrePoint(int32_t code, int32_t stay)
{
    // The next id that no pre-point of the cruise holds: a camera's counter may lag behind the
    // ids of its pre-points, and two of one id would be removed as one.
    auto held = [this](int32_t id) {
        // Each candidate id costs a linear scan over the cruise's points.
        return std::any_of(m_points.begin(), m_points.end(), [id](const std::unique_ptr<CruisePrePoint> &p) { return p->GetId() == id; });
    };
    // The do-while advances the counter at least once, and the unsigned addition wraps INT32_MAX
    // to INT32_MIN. Example: a counter of 3 with points 4 and 5 held gives id 6, and the counter
    // stays at 6.
    do
        m_pointId = int32_t(uint32_t(m_pointId) + 1u);
    while (held(m_pointId));
    return appendPoint(m_pointId, code, stay);
}

CruisePrePoint *CruiseItem::AddReadPrePoint(int32_t id, int32_t code, int32_t stay)
{
    // The counter moves by one whatever id the document gives. So after Read, a pointId of 3 with
    // two PrePoint elements ends at 5, and Write prints 5.
    m_pointId = int32_t(uint32_t(m_pointId) + 1u);
    return appendPoint(id, code, stay);
}

CruisePrePoint *CruiseItem::appendPoint(int32_t id, int32_t code, int32_t stay)
{
    auto *point = new CruisePrePoint;
    point->SetId(id);
    point->SetCode(code);
    point->SetStay(stay);
    m_points.emplace_back(point);
    return point;
}

int CruiseItem::removeAt(PointList::iterator it)
{
    if (it == m_points.end())
        return -1;
    // The point after the run moves on to the next one, wrapping to the first. When the removed
    // point is the only one, it goes to the end instead.
    if (it == m_following) {
        if (m_points.size() == 1) {
            m_following = m_points.end();
        } else {
            ++m_following;
            if (m_following == m_points.end())
                m_following = m_points.begin();
        }
    }
    if (it == m_cursor)
        m_cursor = m_points.end();
    if (it == m_run)
        m_run = m_points.end();
    // Erasing from a list invalidates only iterators to the erased element, so the ones adjusted
    // above stay usable.
    m_points.erase(it);
    return 0;
}

int CruiseItem::RemovePrePoint(int32_t id)
{
    auto it = m_points.begin();
    while (it != m_points.end() && (*it)->GetId() != id)
        ++it;
    return removeAt(it);
}

int CruiseItem::RemovePrePointByCode(int32_t code)
{
    auto it = m_points.begin();
    // Only the first pre-point in tour order with this preset is removed; others with the same
    // code stay.
    while (it != m_points.end() && (*it)->GetCode() != code)
        ++it;
    return removeAt(it);
}

CruisePrePoint *CruiseItem::FirstPrePoint()
{
    m_cursor = m_points.begin();
    return m_cursor == m_points.end() ? nullptr : m_cursor->get();
}

CruisePrePoint *CruiseItem::NextPrePoint()
{
    if (m_cursor == m_points.end())
        return nullptr;
    ++m_cursor;
    return m_cursor == m_points.end() ? nullptr : m_cursor->get();
}

CruisePrePoint *CruiseItem::FirstRunPoint()
{
    m_run = m_points.begin();
    // With a single point, the following iterator lands on the end rather than back on the first.
    m_following = m_run;
    if (m_following != m_points.end())
        ++m_following;
    return m_run == m_points.end() ? nullptr : m_run->get();
}

CruisePrePoint *CruiseItem::NextRunPoint()
{
    // Once a removal has put the run at the end, null comes back until FirstRunPoint starts again;
    // otherwise a nonempty list never runs out. Only m_run moves here.
    if (m_run == m_points.end())
        return nullptr;
    ++m_run;
    if (m_run == m_points.end())
        m_run = m_points.begin();
    return m_run->get();
}

XMLCruiseConfig::XMLCruiseConfig()
    : m_cursor(m_cruises.end())
{
}

XMLCruiseConfig::~XMLCruiseConfig()
{
    m_cruises.clear();
    ReleasePrint();
}

bool XMLCruiseConfig::HasCruise(int32_t id) const
{
    return FindCruise(id) != nullptr;
}

CruiseItem *XMLCruiseConfig::FindCruise(int32_t id) const
{
    // A linear scan; the first cruise in insertion order with the id wins.
    for (const auto &cruise : m_cruises)
        if (cruise->GetId() == id)
            return cruise.get();
    return nullptr;
}

CruiseItem *XMLCruiseConfig::AddCruise(int32_t id, const char *name)
{
    if (!name)
        return nullptr;
    // The print is dropped even when an existing cruise is returned unchanged.
    ReleasePrint();
    if (CruiseItem *cruise = FindCruise(id))
        return cruise;
    m_cruises.emplace_back(new CruiseItem(id, name, m_gb18030));
    return m_cruises.back().get();
}

int XMLCruiseConfig::RemoveCruise(int32_t id)
{
    auto it = m_cruises.begin();
    while (it != m_cruises.end() && (*it)->GetId() != id)
        ++it;
    if (it == m_cruises.end())
        return -1;
    if (it == m_cursor)
        m_cursor = m_cruises.end();
    m_cruises.erase(it);
    ReleasePrint();
    return 0;
}

CruiseItem *XMLCruiseConfig::FirstCruise()
{
    m_cursor = m_cruises.begin();
    return m_cursor == m_cruises.end() ? nullptr : m_cursor->get();
}

CruiseItem *XMLCruiseConfig::NextCruise()
{
    if (m_cursor == m_cruises.end())
        return nullptr;
    ++m_cursor;
    return m_cursor == m_cruises.end() ? nullptr : m_cursor->get();
}

void XMLCruiseConfig::Clear()
{
    m_cruises.clear();
    m_cursor = m_cruises.end();
    // The name encoding goes back to UTF-8 along with the cruises.
    m_gb18030 = false;
    ReleasePrint();
}

int XMLCruiseConfig::Read(const TiXmlDocument *doc)
{
    const TiXmlElement *root = doc ? doc->FirstChildElement("CruiseConfig") : nullptr;
    if (!root)
        return -201;
    // The names are cut as the document's texts read: GB18030 throughout when it says so or is
    // not all UTF-8, else UTF-8.
    m_gb18030 = XmlRead::encodingOf(*doc) == XmlRead::Encoding::Gb18030;
    for (const TiXmlElement *c = root->FirstChildElement("Cruise"); c; c = c->NextSiblingElement("Cruise")) {
        const char *id = c->Attribute("id");
        // Each attribute is looked up only when the one before it exists, so any missing one gives
        // -202. Cruises added before the failure stay.
        const char *name = id ? c->Attribute("name") : nullptr;
        const char *pointId = name ? c->Attribute("pointId") : nullptr;
        if (!pointId)
            return -202;
        // AddCruise merges a repeated id: the later element's pre-points are appended to the
        // earlier cruise, and its pointId overwrites the earlier one.
        CruiseItem *cruise = AddCruise(xmlfields::toInt(id), name);
        if (!cruise)
            return -205;
        cruise->SetPointId(xmlfields::toInt(pointId));
        for (const TiXmlElement *p = c->FirstChildElement("PrePoint"); p; p = p->NextSiblingElement("PrePoint")) {
            const char *pid = p->Attribute("id");
            const char *code = pid ? p->Attribute("code") : nullptr;
            const char *stay = code ? p->Attribute("stay") : nullptr;
            if (!stay)
                return -202;
            if (!cruise->AddReadPrePoint(xmlfields::toInt(pid), xmlfields::toInt(code), xmlfields::toInt(stay)))
                return -206;
        }
    }
    return 0;
}

int XMLCruiseConfig::Write(tinyxml2::XMLDocument *doc)
{
    xmlfields::declare(doc);
    tinyxml2::XMLElement *root = doc->NewElement("CruiseConfig");
    for (const auto &cruise : m_cruises) {
        tinyxml2::XMLElement *c = doc->NewElement("Cruise");
        c->SetAttribute("id", cruise->GetId());
        c->SetAttribute("name", cruise->GetName());
        c->SetAttribute("pointId", cruise->GetPointId());
        // Walking with FirstPrePoint and NextPrePoint leaves each cruise's cursor at the end,
        // which ends any walk a caller had under way.
        for (CruisePrePoint *point = cruise->FirstPrePoint(); point; point = cruise->NextPrePoint()) {
            tinyxml2::XMLElement *p = doc->NewElement("PrePoint");
            p->SetAttribute("id", point->GetId());
            p->SetAttribute("code", point->GetCode());
            p->SetAttribute("stay", point->GetStay());
            c->InsertEndChild(p);
        }
        root->InsertEndChild(c);
    }
    doc->InsertEndChild(root);
    return 0;
}
