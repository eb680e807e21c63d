// The management server passes a decoder split on to the decoder at the organisation's address
// for it, which takes it into its window file: the wall shows what the operator chose.
#include "engine.h"

#include <QLoggingCategory>
#include <cmath>
#include <cstring>

#include "bramlin.h"

Q_DECLARE_LOGGING_CATEGORY(lcCorsett)

namespace corsett {

void Engine::relayDecoderSplit(const QString &decoderId, const QByteArray &record)
{
    int32_t mode = 0, window = 0;
    if (record.size() < 8)
        return;
    std::memcpy(&mode, record.constData(), 4);
    std::memcpy(&window, record.constData() + 4, 4);
    const QString ip = m_decoderAddresses.value(decoderId);
    // Only the whole split; a maximised window of the box leaves the wall as it is.
    if (window != 0 || ip.isEmpty())
        return;
    static const int sides[] = {1, 1, 2, 3, 3, 4, 4, 4};
    const int side = sides[qBound(0, int(mode), 7)];
    uint32_t info[6] = {};
    HdSocket socket = 0;
    if (NetworkHdLogin("admin", "", info, ip.toLatin1().constData(), &socket) != 0)
        return;
    int32_t err = 0;
    HdCanvas *canvas = NetworkHdGetWindowConfigFile(&err, socket);
    if (err == 0 && canvas && canvas->screens) {
        const uint32_t first = canvas->screens->id;
        if (NetworkHdWindowSplitByScreenSub(uint8_t(side), uint8_t(side), first, &canvas) == 0)
            NetworkHdWindowConfigFile(canvas, socket);
        else
            qCWarning(lcCorsett) << "Corsett: decoder" << decoderId << "cannot split its first screen" << side;
    }
    NetworkHdFreeCanvas(canvas);
    NetworkHdLogout(socket);
}

} // namespace corsett
