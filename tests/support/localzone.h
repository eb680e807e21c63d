#pragma once
// The process's local time is that of a zone ("Europe/Berlin", "UTC") while this lives; TZ is
// put back as it was (set to its old value, or unset) when the scope ends, also when a check
// fails or skips on the way. The C library reads TZ again at each change.
#include <QByteArray>

namespace clienttest {
class LocalZone
{
public:
    explicit LocalZone(const QByteArray &zone);
    ~LocalZone();
    // Another zone for the rest of the scope; the end still puts back the one before the first.
    void set(const QByteArray &zone);

    LocalZone(const LocalZone &) = delete;
    LocalZone &operator=(const LocalZone &) = delete;

private:
    QByteArray m_old;
    bool m_had = false;
};
} // namespace clienttest
