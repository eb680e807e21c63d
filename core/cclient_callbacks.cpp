/*
 * Reports whether the connected server's version sorts below a fixed version string.
 */
#include "cclient.h"

#include "cclientprivate.h"

#include <cstring>

bool CClient::isOldServer() const
{
    // The comparison is between strings, so versions with equal digit counts order numerically.
    return m_serverVersion < QLatin1String("20180314");
}

