#pragma once
// Cruise document of one camera, as the server keeps it; owned by the facade.
#include <QByteArray>
#include <QList>

struct CruiseEntry
{
    int id = 0;
    int Id() const { return id; }
};

class XMLCruiseConfig
{
public:
    XMLCruiseConfig() = default;
    virtual ~XMLCruiseConfig() = default;
    XMLCruiseConfig(const XMLCruiseConfig &) = delete;
    XMLCruiseConfig &operator=(const XMLCruiseConfig &) = delete;

    // Replaces the cruises with those of the text; -101 on malformed XML (the document is then empty).
    int parse(const char *text);
    // Cruises in ascending id order; null at the end.
    const CruiseEntry *FirstCruise();
    const CruiseEntry *NextCruise();
    int count() const { return m_cruises.size(); }
    const QByteArray &text() const { return m_text; }

private:
    QByteArray m_text;
    QList<CruiseEntry> m_cruises;
    int m_cursor = 0;
};
