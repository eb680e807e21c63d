#pragma once
// Server alarm documents (types 3, 4 and 5) that the facade owns. AlarmGlobal and AlarmEnable
// keep the server's text; the AlarmLink document has its own records.
#include <QByteArray>

#include "xmlalarmlink.h"

// Common part of the three alarm documents: parse and serialise of the document text.
class XMLAlarmDocument
{
public:
    XMLAlarmDocument() = default;
    virtual ~XMLAlarmDocument() = default;
    XMLAlarmDocument(const XMLAlarmDocument &) = delete;
    XMLAlarmDocument &operator=(const XMLAlarmDocument &) = delete;

    // Clears the document, then takes the text; -101 when it is not well-formed XML.
    int parse(const char *text);
    // -101 for a null buffer; -102 with *needed = text length + 1 when size is smaller;
    // else copies the text without a terminating zero and returns 0 (needed untouched).
    int serialize(char *buffer, int size, int *needed) const;
    const QByteArray &text() const { return m_text; }
    void setText(const QByteArray &text) { m_text = text; }
    void clear() { m_text.clear(); }

private:
    QByteArray m_text;
};

class XMLAlarmGlobal : public XMLAlarmDocument
{
};

class XMLAlarmEnable : public XMLAlarmDocument
{
};
