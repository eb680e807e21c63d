#include "filelock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMutex>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {
QMutex s_dirMutex;
QString s_lockDir;

// A folder this user alone can reach: a real directory (not a link), owned by the user, with
// no access for group or others. Where asked, looser rights of the user's own folder are tightened.
bool isPrivateFolder(const QByteArray &path, bool tighten)
{
    struct stat st;
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    if ((st.st_mode & 077) == 0)
        return true;
    return tighten && ::chmod(path.constData(), 0700) == 0;
}

// The user's own folder under the temporary folder, created 0700 when missing.
QString privateTempFolder()
{
    const QString dir = QDir::tempPath() + QStringLiteral("/client-locks-") + QString::number(::geteuid());
    const QByteArray native = QFile::encodeName(dir);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    return isPrivateFolder(native, true) ? dir : QString();
}
} // namespace

void FileLock::setLockDirectory(const QString &dir)
{
    QMutexLocker locker(&s_dirMutex);
    s_lockDir = dir;
}

QString FileLock::lockDirectory()
{
    {
        QMutexLocker locker(&s_dirMutex);
        if (!s_lockDir.isEmpty())
            return s_lockDir;
    }
    // Another local user must not be able to hold, replace or redirect these files.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.startsWith('/') && isPrivateFolder(runtime, false))
        return QFile::decodeName(runtime);
    return privateTempFolder();
}

QString FileLock::lockFilePath(const QString &key)
{
    const QString dir = lockDirectory();
    if (dir.isEmpty())
        return QString();
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex();
    return dir + QLatin1String("/client-filelock-") + QString::fromLatin1(hash) + QLatin1String(".lck");
}

FileLock::FileLock(const QString &key)
    : m_path(lockFilePath(key))
{
}

FileLock::~FileLock()
{
    unlock();
}

bool FileLock::lock(Mode mode)
{
    return acquire(mode, true);
}

bool FileLock::tryLock(Mode mode)
{
    return acquire(mode, false);
}

bool FileLock::acquire(Mode mode, bool wait)
{
    unlock();
    if (m_path.isEmpty())
        return false;
    const QByteArray native = QFile::encodeName(m_path);
    // Created for this user alone; a link in its place is not followed, and a file that is
    // not a plain file of this user's is not used.
    int fd;
    do {
        fd = ::open(native.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return false;
    }

    const int op = (mode == Write ? LOCK_EX : LOCK_SH) | (wait ? 0 : LOCK_NB);
    int rc;
    do {
        rc = ::flock(fd, op);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void FileLock::unlock()
{
    if (m_fd < 0)
        return;
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
}

} // namespace platform
