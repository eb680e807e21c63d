/*
 * Locks with flock on a small file. Keyed locks use a SHA-1 named file in the lock folder (set by
 * setLockDirectory, else the user's private folder); the folder-and-name constructor uses the
 * given file. acquire opens and checks the file, takes a shared or exclusive lock and keeps the
 * descriptor until unlock or destruction.
 */
#include "filelock.h"
#include "privatefolder.h"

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
    return userPrivateFolder();
}

QString FileLock::lockFilePath(const QString &key)
{
    const QString dir = lockDirectory();
    if (dir.isEmpty())
        return QString();
    // Hashing gives a fixed 40-character name whatever characters or length the key has.
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex();
    return dir + QLatin1String("/client-filelock-") + QString::fromLatin1(hash) + QLatin1String(".lck");
}

FileLock::FileLock(const QString &key)
    : m_path(lockFilePath(key))
{
}

FileLock::FileLock(const QString &folder, const QString &name)
    : m_path(folder.isEmpty() || name.isEmpty() ? QString() : folder + QLatin1Char('/') + name)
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
    // A held lock is dropped first, so locking again, even in another mode, releases before it
    // waits.
    unlock();
    m_heldElsewhere = false;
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
    // fstat on the open descriptor checks the file actually opened, not the path a second time.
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
        // EWOULDBLOCK arises only with LOCK_NB, so a failed waiting lock leaves heldElsewhere
        // false.
        m_heldElsewhere = errno == EWOULDBLOCK;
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
    // The lock file stays on disk for the next holder.
    m_fd = -1;
}

} // namespace platform
