#include "configread.h"

#include "cclient.h"
#include "deviceconfiglog.h"

ConfigRead readConfigBlock(const QString &deviceId, int channel, int command, void *buffer, int size, int needed,
                           int last)
{
    ConfigRead r;
    int32_t returned = size;
    r.result = CClient::instance()->getDeviceConfig(deviceId, channel, command, buffer, size, &returned, last);
    r.returned = returned;
    r.whole = r.result > 0 && returned >= (needed < 0 ? size : needed);
    qCDebug(lcDeviceConfig) << "block" << command << "channel" << channel << "of" << deviceId << "->" << r.result
                            << "bytes" << returned << (r.whole ? "" : "(not read)");
    return r;
}
