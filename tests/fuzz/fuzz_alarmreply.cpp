// The device alarm query's reply as the alarm search page reads it.
#include "alarmqueryreply.h"

#include <QJsonArray>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    AlarmQueryReply reply;
    const QByteArray text(reinterpret_cast<const char *>(data), int(size));
    if (parseAlarmQueryReply(text, &reply))
        for (const QJsonValue &t : qAsConst(reply.times))
            if (!t.isDouble())
                std::abort();
    return 0;
}
