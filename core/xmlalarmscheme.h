#pragma once
// The alarm scheme document: two alarm periods, each bound to a scheme id, and the named
// schemes with the id counter. Owned by the facade; used on the GUI thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "xmlparserbase.h"

class AlarmSchemeItem
{
public:
    AlarmSchemeItem(int32_t id, const char *name);
    AlarmSchemeItem *Clone() const { return new AlarmSchemeItem(m_id, m_name.c_str()); }
    int32_t GetId() const { return m_id; }
    const char *GetName() const { return m_name.c_str(); }

private:
    int32_t m_id;
    std::string m_name;
};

class XMLAlarmSchemeParser : public XMLParserBase
{
public:
    XMLAlarmSchemeParser();
    virtual ~XMLAlarmSchemeParser();

    // Period 0 or 1; null for any other index.
    AlarmPeriodItem *GetPeriod(int index);
    AlarmSchemeItem *FindScheme(int32_t id) const;
    // Takes the next id of the counter; null for a null name.
    AlarmSchemeItem *AddScheme(const char *name);
    int RemoveScheme(int32_t id);
    // Removes the schemes; periods and the counter stay.
    void Clear() override;
    // Ascending id order. The cursor goes to the end when its scheme is removed or replaced
    // and when the document is cleared or parsed.
    AlarmSchemeItem *FirstScheme();
    AlarmSchemeItem *NextScheme();
    int32_t GetIdCreator() const { return m_idCreator; }
    int Copy(const XMLAlarmSchemeParser *source);
    static XMLAlarmSchemeParser *Clone(const XMLAlarmSchemeParser *source);

    // 0, -201 (no "AlarmScheme"), -301 (a number is missing), -302 (a text is missing).
    int Read(const TiXmlDocument *doc) override;
    int Write(tinyxml2::XMLDocument *doc) override;

private:
    using SchemeMap = std::map<int32_t, std::unique_ptr<AlarmSchemeItem>>;
    AlarmPeriodItem m_periods[2];
    SchemeMap m_schemes;
    SchemeMap::iterator m_cursor;
    int32_t m_idCreator = 0;
};
