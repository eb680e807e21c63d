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
}

void FileLock::setLockDirectory(const QString &dir)
{
    QMutexLocker locker(&s_dirMutex);
    s_lockDir = dir;
}

QString FileLock::lockDirectory()
{
    QMutexLocker locker(&s_dirMutex);
    return s_lockDir.isEmpty() ? QDir::tempPath() : s_lockDir;
}

QString FileLock::lockFilePath(const QString &key)
{
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex();
    return lockDirectory() + QLatin1String("/client-filelock-") + QString::fromLatin1(hash) + QLatin1String(".lck");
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
    const QByteArray native = QFile::encodeName(m_path);
    // A lock needs only an open descriptor, so the file is opened for reading: that works
    // for a lock file another user created, too. Only a missing file is created.
    int fd;
    do {
        fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == ENOENT) {
        do {
            fd = ::open(native.constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
        } while (fd < 0 && errno == EINTR);
        if (fd >= 0)
            ::fchmod(fd, 0666); // everyone who shares the guarded file may lock it
    }
    if (fd < 0)
        return false;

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
