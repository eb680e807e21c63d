/*
 * Resolves the /proc/self/exe link to the real executable and returns its folder.
 */
#include "executable.h"

#include <QFileInfo>

namespace platform {

QString executableFolder()
{
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    return QFileInfo(exe.symLinkTarget()).absolutePath();
}

} // namespace platform
