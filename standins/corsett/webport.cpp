// The web service ports of the demo server that the web map page is told about.
#include "corsett.h"
#include "corsett_control.h"
#include "engine.h"

#include <QMutex>

using corsett::Engine;

namespace {

// Ports reported by P_Client_GetWebPort and changed by setWebPorts; the mutex keeps the pair
// consistent between threads.
struct WebPorts
{
    QMutex mutex;
    int web = 8088;
    int dmz = 18088;
};

// Built on first use and shared by every caller.
WebPorts &ports()
{
    static WebPorts p;
    return p;
}

} // namespace

extern "C" {

int32_t P_Client_GetWebPort(int32_t *pWebPort, int32_t *pDmzPort)
{
    Engine &e = Engine::instance();
    int scripted = 0;
    // A scripted result is returned at once and leaves both outputs unwritten.
    if (e.takeScripted("P_Client_GetWebPort", &scripted))
        return e.record("P_Client_GetWebPort", {}, scripted);
    WebPorts &p = ports();
    QMutexLocker lock(&p.mutex);
    if (pWebPort)
        *pWebPort = p.web;
    if (pDmzPort)
        *pDmzPort = p.dmz;
    // The reported ports are recorded as the call's arguments.
    return e.record("P_Client_GetWebPort", {QString::number(p.web), QString::number(p.dmz)}, 0);
}

int32_t P_Client_UpdateWebPort(void)
{
    // Records the call and returns 0 without changing the ports.
    return Engine::instance().record("P_Client_UpdateWebPort", {}, 0);
}

} // extern "C"

namespace CorsettControl {

void setWebPorts(int webPort, int dmzPort)
{
    WebPorts &p = ports();
    QMutexLocker lock(&p.mutex);
    p.web = webPort;
    p.dmz = dmzPort;
}

} // namespace CorsettControl
