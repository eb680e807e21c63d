#pragma once
// Monitor scheme of the tours (server document type 1); owned by the facade.
#include <QByteArray>
#include <QList>

// A tour task: name (at most 64 bytes, GB18030) and window count.
struct MonitorTask
{
    int id = 0;
    QByteArray name;
    int windowCount = 0;
    const char *Name() const { return name.constData(); }
    int WindowCount() const { return windowCount; }
};

class XMLMonitorScheme
{
public:
    XMLMonitorScheme() = default;
    virtual ~XMLMonitorScheme() = default;
    XMLMonitorScheme(const XMLMonitorScheme &) = delete;
    XMLMonitorScheme &operator=(const XMLMonitorScheme &) = delete;

    // -101 for a null text, -102 for text that is not well-formed XML; 0 otherwise.
    int parse(const char *text);
    // 0 with *printed = text length; -101 for a null buffer or length pointer, -102 when the
    // buffer cannot hold the text and its terminating zero.
    int serialize(char *buffer, int size, int *printed) const;
    // Tasks in document order; null at the end.
    const MonitorTask *FirstTask();
    const MonitorTask *NextTask();
    const QList<MonitorTask> &tasks() const { return m_tasks; }
    const QByteArray &text() const { return m_text; }

private:
    QByteArray m_text;
    QList<MonitorTask> m_tasks;
    int m_cursor = 0;
};
