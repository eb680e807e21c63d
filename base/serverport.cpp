/*
 * Brings a typed port to one spelling, so equal ports compare equal as text.
 */
#include "serverport.h"

namespace ServerPort {

QString canonical(const QString &typed)
{
    const QString port = typed.trimmed();
    if (port.isEmpty())
        return port;
    for (const QChar c : port)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return port;
    int first = 0;
    // Stops before the last character: "000" gives "0", never an empty text.
    while (first < port.size() - 1 && port.at(first) == QLatin1Char('0'))
        ++first;
    return port.mid(first);
}

} // namespace ServerPort
