/*
 * Checks that a folder is a real directory, owned by the effective user, with no access for group
 * or others, and can narrow the user's own folder when asked. userPrivateFolder tries
 * XDG_RUNTIME_DIR without changing it, then falls back to a per-user folder under the temporary
 * folder, which makePrivateFolder creates or tightens.
 */
#include "privatefolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool isPrivateFolder(const QString &path, bool tighten)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (native.isEmpty() || ::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode)
        || st.st_uid != ::geteuid())
        return false;
    // The mask 077 keeps only the group and other bits: 0700 gives 0 and passes, while 0755 gives
    // 055 and goes on to tightening.
    if ((st.st_mode & 077) == 0)
        return true;
    return tighten && ::chmod(native.constData(), 0700) == 0;
}

QString makePrivateFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty() || (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST))
        return QString();
    return isPrivateFolder(path, true) ? path : QString();
}

QString userPrivateFolder()
{
    const QString runtime = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
    if (runtime.startsWith(QLatin1Char('/')) && isPrivateFolder(runtime, false))
        return runtime;
    return makePrivateFolder(QDir::tempPath() + QStringLiteral("/client-locks-") + QString::number(::geteuid()));
}

} // namespace platform
