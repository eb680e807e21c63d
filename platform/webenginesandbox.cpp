/*
 * Switches the web engine's sandbox off through the environment when the process runs as root
 * outside Windows. It returns true whenever the sandbox is off, including when the environment had
 * turned it off already.
 */
#include "webenginesandbox.h"

#include <QLoggingCategory>
#include <QtGlobal>

#if !defined(_WIN32)
#  include <unistd.h>
#endif

Q_LOGGING_CATEGORY(lcPlatform, "client.platform")

namespace platform {

namespace {
const char kDisableSandbox[] = "QTWEBENGINE_DISABLE_SANDBOX";

bool sandboxOffInFlags()
{
    return qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").contains(QLatin1String("--no-sandbox"));
}
} // namespace

bool prepareWebEngineSandbox()
{
    if (qEnvironmentVariableIsSet(kDisableSandbox) || sandboxOffInFlags())
        return true;
#if defined(_WIN32)
    return false;
#else
    if (::geteuid() != 0)
        return false;
    qputenv(kDisableSandbox, "1");
    qCInfo(lcPlatform) << "Running as root: the web engine starts without its sandbox";
    return true;
#endif
}

} // namespace platform
