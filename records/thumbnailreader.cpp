/*
 * Each listing gets a number from an atomic counter that the GUI thread raises. The read loop on
 * the worker thread compares its own number with that counter before every picture, and stops once
 * they differ. The mutex and wait condition serve only the hold: waitWhileHeld sleeps while held,
 * and every change of listing or hold wakes it, so a listing that is no longer current ends
 * instead of waiting.
 */
#include "thumbnailreader.h"

#include <QBuffer>
#include <QImageReader>

ThumbnailReader::ThumbnailReader(QObject *parent)
    : QObject(parent)
{
    m_thread.setObjectName(QStringLiteral("thumbnails"));
    // Only the worker is moved, so the reader itself and its signals stay on the creating thread.
    m_worker.moveToThread(&m_thread);
    // Run on the reader's thread: the receiver context is the worker that lives there.
    connect(this, &ThumbnailReader::readQueued, &m_worker,
            [this](int listing, const QStringList &paths, const QSize &size) { read(listing, paths, size); },
            Qt::QueuedConnection);
    m_thread.start(QThread::LowPriority);
}

ThumbnailReader::~ThumbnailReader()
{
    // The listing is raised and the hold released first, so a running read returns at its next
    // check. Only then is the thread stopped and waited for, before the members that read() uses
    // are destroyed.
    dropListing();
    hold(false);
    m_thread.quit();
    m_thread.wait();
}

int ThumbnailReader::startListing(const QStringList &paths, const QSize &size)
{
    // The counter rises before the signal is emitted, so the previous listing's loop sees a
    // different number at its next picture.
    const int listing = ++m_listing;
    {
        const QMutexLocker lock(&m_mutex);
        m_released.wakeAll(); // a held listing before it ends at once
    }
    emit readQueued(listing, paths, size);
    return listing;
}

void ThumbnailReader::dropListing()
{
    ++m_listing;
    const QMutexLocker lock(&m_mutex);
    m_released.wakeAll();
}

void ThumbnailReader::hold(bool held)
{
    const QMutexLocker lock(&m_mutex);
    m_held = held;
    m_released.wakeAll();
}

bool ThumbnailReader::waitWhileHeld(int listing)
{
    QMutexLocker lock(&m_mutex);
    // The loop sleeps only while held and while the listing is still current. A false result means
    // a newer listing started or the listing was dropped.
    while (m_held && m_listing.load() == listing)
        m_released.wait(&m_mutex);
    return m_listing.load() == listing;
}

void ThumbnailReader::read(int listing, const QStringList &paths, const QSize &size)
{
    for (int row = 0; row < paths.size(); ++row) {
        if (!waitWhileHeld(listing))
            return;
        // The decode runs without the lock, so a listing replaced in the middle of a picture still
        // reports that picture, and the list must drop it by its number.
        emit thumbnailRead(listing, row, paths.at(row), readScaled(paths.at(row), size));
    }
    emit listingRead(listing);
}

namespace {

QImage readScaledFrom(QImageReader &reader, const QSize &size)
{
    // Decoded at the thumbnail's size where the format can; scaled after the read where not.
    if (reader.size().isValid())
        reader.setScaledSize(size);
    QImage image = reader.read();
    // The result always has exactly size when it is not null. A format without scaled reads
    // (invalid reader size) is read whole and then stretched, ignoring aspect ratio; for example,
    // 1920x1080 becomes the full size.
    if (!image.isNull() && image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace

QImage ThumbnailReader::readScaled(const QString &path, const QSize &size)
{
    QImageReader reader(path);
    return readScaledFrom(reader, size);
}

QImage ThumbnailReader::readScaled(const QByteArray &bytes, const QSize &size)
{
    // The copy gives QBuffer a non-const array; opening it read-only leaves it unchanged.
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return readScaledFrom(reader, size);
}
