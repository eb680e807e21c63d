/*
 * Asks the client singleton for one device block and sorts the answer into read afresh, as before
 * or not read, logging each outcome.
 */
#include "configread.h"

#include "cclient.h"
#include "deviceconfiglog.h"

ConfigRead readConfigBlock(const QString &deviceId, int channel, int command, void *buffer, int size, int needed,
                           int last)
{
    ConfigRead r;
    // An answer that does not say how many bytes it gave gave none.
    int32_t returned = 0;
    r.result = CClient::instance()->getDeviceConfig(deviceId, channel, command, buffer, size, &returned, last);
    r.returned = returned;
    r.asBefore = r.result == ConfigRead::AsBefore;
    // A needed of -1 means all size bytes must come back: size 256 with 200 returned is not whole.
    r.whole = r.result > 0 && !r.asBefore && returned >= (needed < 0 ? size : needed);
    qCDebug(lcDeviceConfig) << "block" << command << "channel" << channel << "of" << deviceId << "->" << r.result
                            << "bytes" << returned << (r.whole ? "" : r.asBefore ? "(as before)" : "(not read)");
    return r;
}
