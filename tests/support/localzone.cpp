/*
 * Keeps TZ's old value and whether it was set, applies the zone, and restores or unsets TZ on
 * destruction.
 */
#include "localzone.h"

#include <QtGlobal>

#include <ctime>

namespace clienttest {

LocalZone::LocalZone(const QByteArray &zone) : m_old(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ"))
{
    set(zone);
}

LocalZone::~LocalZone()
{
    if (m_had)
        qputenv("TZ", m_old);
    else
        qunsetenv("TZ");
    // Without tzset the C library would keep the zone set last.
    tzset();
}

void LocalZone::set(const QByteArray &zone)
{
    qputenv("TZ", zone);
    tzset();
}

} // namespace clienttest
