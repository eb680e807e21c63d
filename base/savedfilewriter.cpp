// The one way the program replaces a file it keeps (see SavedFile::Writer).
#include "savedfile.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcBase, "client.base")

namespace SavedFile {

Writer::Writer(const QString &path, bool ownerOnly)
    : m_file(path)
{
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
    return true;
}

void Writer::cancel()
{
    m_done = true;
    m_ok = false;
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

} // namespace SavedFile
