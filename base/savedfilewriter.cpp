// The one way the program replaces a file it keeps (see SavedFile::Writer).
#include "savedfile.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcBase, "client.base")

namespace SavedFile {

namespace {
std::atomic<void (*)(const QString &)> s_written{nullptr};

void committed(const QString &path)
{
    if (void (*told)(const QString &) = s_written.load())
        told(path);
}
} // namespace

void setWrittenHook(void (*hook)(const QString &))
{
    s_written.store(hook);
}

bool Writer::nameTemp(const std::function<int(const QByteArray &)> &create)
{
    static std::atomic<unsigned> counter {0};
    // A name of its own beside the target; taken by someone else, another one.
    for (int tries = 0; tries < 16; ++tries) {
        m_temp = m_target + ".part-" + QByteArray::number(qint64(::getpid())) + '-'
                 + QByteArray::number(counter.fetch_add(1));
        if (create(m_temp) == 0)
            return true;
        if (errno != EEXIST)
            break;
    }
    m_temp.clear();
    return false;
}

bool Writer::openUnsynced(bool ownerOnly)
{
    m_unsynced = true;
    m_target = QFile::encodeName(m_file.fileName());
    const mode_t mode = ownerOnly ? 0600 : 0666;
    const QByteArray folder = QFile::encodeName(QFileInfo(m_file.fileName()).absolutePath());
    m_fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (m_fd >= 0) {
        m_unnamed = true;
        return true;
    }
    // File systems without unnamed files: a named one beside the target.
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
        nameTemp([this, mode](const QByteArray &name) {
            m_fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            return m_fd >= 0 ? 0 : -1;
        });
    }
    if (m_fd < 0) {
        fail("open", QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

bool Writer::commitUnsynced()
{
    if (!m_ok) {
        cancel();
        return false;
    }
    if (m_unnamed) {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
        // No file at the target yet: the whole file appears there at once.
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, m_target.constData(), AT_SYMLINK_FOLLOW) == 0) {
            const int fd = m_fd;
            m_fd = -1;
            if (::close(fd) != 0) {
                fail("close", QString::fromLocal8Bit(std::strerror(errno)));
                ::unlink(m_target.constData()); // it was not there before
                cancel();
                return false;
            }
            m_done = true;
            committed(m_file.fileName());
            return true;
        }
        if (errno != EEXIST) {
            fail("commit", QString::fromLocal8Bit(std::strerror(errno)));
            cancel();
            return false;
        }
        // A file is there: linked beside it, then renamed over it.
        const bool linked = nameTemp([&self](const QByteArray &name) {
            return ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW);
        });
        if (!linked) {
            fail("commit", QString::fromLocal8Bit(std::strerror(errno)));
            cancel();
            return false;
        }
    }
    const int fd = m_fd;
    m_fd = -1;
    // close() reports a write the file system took late (NFS, quotas).
    if (::close(fd) != 0) {
        fail("close", QString::fromLocal8Bit(std::strerror(errno)));
        cancel();
        return false;
    }
    if (::rename(m_temp.constData(), m_target.constData()) != 0) {
        fail("commit", QString::fromLocal8Bit(std::strerror(errno)));
        cancel();
        return false;
    }
    m_temp.clear();
    m_done = true;
    committed(m_file.fileName());
    return true;
}

Writer::Writer(const QString &path, bool ownerOnly, Durability durability)
    : m_file(path)
{
    if (durability == Durability::Unsynced) {
        m_ok = openUnsynced(ownerOnly);
        return;
    }
    m_file.setDirectWriteFallback(false);
    // Unbuffered: a write that does not reach the file says so at once. QSaveFile would flush a
    // buffer inside commit() and rename the file over the old one even when that flush failed.
    m_ok = m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    if (!m_ok) {
        fail("open");
        return;
    }
    if (ownerOnly && !m_file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        fail("permissions");
}

Writer::~Writer()
{
    if (!m_done)
        cancel();
}

void Writer::fail(const char *step, const QString &detail)
{
    if (!m_failed)
        qCWarning(lcBase).noquote() << "not written:" << m_file.fileName() << "-" << step
                                    << (detail.isEmpty() ? m_file.errorString() : detail);
    m_failed = true;
    m_ok = false;
}

bool Writer::append(const char *data, qint64 size)
{
    if (!m_ok || m_done)
        return false;
    if (size <= 0)
        return true;
    if (m_unsynced) {
        // A full disk (or a size limit) takes part of the bytes; the next write tells why.
        while (size > 0) {
            const ssize_t n = ::write(m_fd, data, size_t(size));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                fail("write", n < 0 ? QString::fromLocal8Bit(std::strerror(errno)) : QStringLiteral("no byte taken"));
                return false;
            }
            data += n;
            size -= n;
        }
        return true;
    }
    // A full disk (or a size limit) takes part of the bytes and reports no error.
    const qint64 written = m_file.write(data, size);
    if (written != size)
        fail("write", written < 0 ? QString() : QStringLiteral("%1 of %2 bytes").arg(written).arg(size));
    return m_ok;
}

bool Writer::commit()
{
    if (m_done)
        return false;
    if (m_unsynced)
        return commitUnsynced();
    if (m_ok && (!m_file.flush() || m_file.error() != QFileDevice::NoError))
        fail("flush");
    if (!m_ok) {
        cancel();
        return false;
    }
    m_done = true;
    if (!m_file.commit()) {
        fail("commit");
        return false;
    }
    committed(m_file.fileName());
    return true;
}

void Writer::cancel()
{
    m_done = true;
    m_ok = false;
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_unsynced) {
        if (!m_temp.isEmpty())
            ::unlink(m_temp.constData());
        m_temp.clear();
        return;
    }
    if (m_file.isOpen()) {
        m_file.cancelWriting();
        m_file.commit(); // with the writing cancelled this removes the file beside it
    }
}

bool write(const QString &path, const QByteArray &content, bool ownerOnly)
{
    Writer writer(path, ownerOnly);
    writer.append(content);
    return writer.commit();
}

bool copyNew(const QString &from, const QString &to, bool ownerOnly)
{
    if (QFileInfo::exists(to))
        return false;
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    Writer writer(to, ownerOnly);
    while (writer.ok() && !source.atEnd()) {
        const QByteArray block = source.read(1 << 16);
        if (block.isEmpty()) {
            if (source.error() == QFileDevice::NoError)
                break;
            writer.cancel();
            return false;
        }
        writer.append(block);
    }
    return writer.commit();
}

QString asidePath(const QString &path, const QString &first)
{
    QFile source(path);
    const QByteArray bytes = source.open(QIODevice::ReadOnly) ? source.readAll() : QByteArray();
    // Bounded: past that many copies the last name is offered, and taking it fails.
    const int kCopies = 1000;
    for (int n = 1; n <= kCopies; ++n) {
        const QString candidate = n == 1 ? first : first + QLatin1Char('.') + QString::number(n);
        QFile copy(candidate);
        if (!copy.exists())
            return candidate;
        if (copy.size() == bytes.size() && copy.open(QIODevice::ReadOnly) && copy.readAll() == bytes)
            return candidate;
        if (n == kCopies)
            return candidate;
    }
    return first;
}

bool keepAside(const QString &path, const QString &first, bool ownerOnly)
{
    if (!QFileInfo::exists(path))
        return true;
    const QString to = asidePath(path, first);
    QFile copy(to);
    if (copy.exists()) {
        QFile source(path);
        return source.open(QIODevice::ReadOnly) && copy.open(QIODevice::ReadOnly) && copy.readAll() == source.readAll();
    }
    return copyNew(path, to, ownerOnly);
}

} // namespace SavedFile
