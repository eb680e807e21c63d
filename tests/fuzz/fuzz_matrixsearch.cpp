// The web matrices' answers to the LAN search, as the search thread reads each datagram.
#include "cqvmatrixsearch.h"

#include <QByteArray>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QString ip;
    int port = 0;
    const QByteArray datagram(reinterpret_cast<const char *>(data), int(size));
    if (CQvMatrixSearch::parseReply(datagram, ip, port) && (ip.size() > 15 || ip.count(QLatin1Char('.')) != 3))
        std::abort();
    return 0;
}
