// Parse and serialise of the monitor scheme.
#include <cstring>

#include <tinyxml2.h>

#include "xmlmonitorscheme.h"

namespace {

bool wellFormed(const char *text, tinyxml2::XMLDocument &doc)
{
    return doc.Parse(text) == tinyxml2::XML_SUCCESS && doc.RootElement() != nullptr;
}

// Copies the text and its zero when the buffer holds both.
int printInto(const QByteArray &text, char *buffer, int size, int *printed)
{
    if (!buffer || !printed || size <= 0)
        return -101;
    if (size < text.size() + 1)
        return -102;
    std::memcpy(buffer, text.constData(), size_t(text.size()));
    buffer[text.size()] = '\0';
    *printed = text.size();
    return 0;
}

} // namespace

int XMLMonitorScheme::parse(const char *text)
{
    if (!text)
        return -101;
    tinyxml2::XMLDocument doc;
    if (!wellFormed(text, doc))
        return -102;
    m_text = QByteArray(text);
    m_tasks.clear();
    m_cursor = 0;
    if (auto *tasks = doc.RootElement()->FirstChildElement("Tasks")) {
        for (auto *e = tasks->FirstChildElement("Task"); e; e = e->NextSiblingElement("Task")) {
            MonitorTask t;
            t.id = e->IntAttribute("id", 0);
            t.windowCount = e->IntAttribute("windows", 0);
            const char *name = e->Attribute("name");
            // Task names are at most 64 bytes.
            t.name = QByteArray(name ? name : "").left(64);
            m_tasks.append(t);
        }
    }
    return 0;
}

int XMLMonitorScheme::serialize(char *buffer, int size, int *printed) const
{
    return printInto(m_text, buffer, size, printed);
}

const MonitorTask *XMLMonitorScheme::FirstTask()
{
    m_cursor = 0;
    return NextTask();
}

const MonitorTask *XMLMonitorScheme::NextTask()
{
    if (m_cursor >= m_tasks.size())
        return nullptr;
    return &m_tasks.at(m_cursor++);
}
