#pragma once
// The PTZ cruises of one camera: numbered, named lists of pre-points (preset and stay time).
// Owned by the facade, refilled for each camera; never sent back. GUI thread only.
#include <cstdint>
#include <list>
#include <memory>

#include "xmlparserbase.h"

class CruisePrePoint
{
public:
    CruisePrePoint() = default;
    int32_t GetId() const { return m_id; }
    int32_t GetCode() const { return m_code; }
    int32_t GetStay() const { return m_stay; }
    void SetId(int32_t v) { m_id = v; }
    void SetCode(int32_t v) { m_code = v; }
    void SetStay(int32_t v) { m_stay = v; }

private:
    int32_t m_id = 0;
    int32_t m_code = 0;   // preset number
    int32_t m_stay = 0; // seconds
};

class CruiseItem
{
public:
    // A name longer than the field is cut between characters of its encoding.
    CruiseItem(int32_t id, const char *name, bool gb18030);
    ~CruiseItem();
    CruiseItem(const CruiseItem &) = delete;
    CruiseItem &operator=(const CruiseItem &) = delete;

    int32_t GetId() const { return m_id; }
    const char *GetName() const { return m_name; }
    int32_t GetPointId() const { return m_pointId; }
    void SetPointId(int32_t v) { m_pointId = v; }

    // Takes the next id of the counter that no pre-point of the cruise holds; appended in tour
    // order.
    CruisePrePoint *AddPrePoint(int32_t code, int32_t stay);
    // A pre-point as a document gives it: its own id; the counter advances by one.
    CruisePrePoint *AddReadPrePoint(int32_t id, int32_t code, int32_t stay);
    int RemovePrePoint(int32_t id);
    int RemovePrePointByCode(int32_t code);
    // Tour order; null at the end. A cursor on a removed pre-point goes to the end.
    CruisePrePoint *FirstPrePoint();
    CruisePrePoint *NextPrePoint();
    // The looping walk: after the last pre-point the first comes again.
    CruisePrePoint *FirstRunPoint();
    CruisePrePoint *NextRunPoint();

private:
    using PointList = std::list<std::unique_ptr<CruisePrePoint>>;
    int removeAt(PointList::iterator it);
    CruisePrePoint *appendPoint(int32_t id, int32_t code, int32_t stay);

    int32_t m_id;
    char m_name[32] = {};
    int32_t m_pointId = 0;
    PointList m_points;
    PointList::iterator m_cursor;
    PointList::iterator m_run;
    PointList::iterator m_following;
};

class XMLCruiseConfig : public XMLParserBase
{
public:
    XMLCruiseConfig();
    ~XMLCruiseConfig();

    bool HasCruise(int32_t id) const;
    CruiseItem *FindCruise(int32_t id) const;
    // The cruise of this id when there is one (name unchanged), else a new one appended;
    // null for a null name.
    CruiseItem *AddCruise(int32_t id, const char *name);
    int RemoveCruise(int32_t id);
    // Insertion order; null at the end. The cursor goes to the end when its cruise is removed
    // and when the document is cleared or parsed.
    CruiseItem *FirstCruise();
    CruiseItem *NextCruise();
    int count() const { return int(m_cruises.size()); }

    void Clear() override;
    // 0, -201 (no "CruiseConfig"), -202 (an attribute is missing), -205, -206.
    int Read(const TiXmlDocument *doc) override;
    int Write(tinyxml2::XMLDocument *doc) override;

private:
    using CruiseList = std::list<std::unique_ptr<CruiseItem>>;
    CruiseList m_cruises;
    CruiseList::iterator m_cursor;
    // The names' encoding, that of the document read (UTF-8 until one is).
    bool m_gb18030 = false;
};
