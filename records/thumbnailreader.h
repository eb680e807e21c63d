#pragma once
// Reads the thumbnails of a local picture listing on a thread of its own, one picture at a
// time and at the size they are shown, and hands each to the list by a queued signal. A listing
// that is no longer the list's (another folder listed, the list emptied or gone) stops at its
// next picture, and what it still reports is dropped by the list.
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QSize>
#include <QStringList>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

class ThumbnailReader : public QObject
{
    Q_OBJECT
public:
    explicit ThumbnailReader(QObject *parent = nullptr);
    ~ThumbnailReader() override;

    // A new listing: what was still to read of the one before is not read. Returns its number.
    int startListing(const QStringList &paths, const QSize &size);
    // Nothing more to read of any listing (the list emptied).
    void dropListing();
    int listing() const { return m_listing.load(); }
    // Tests: the reader waits before each picture while held.
    void hold(bool held);

    // The picture scaled to fit size, read from a file or from bytes; null when unreadable.
    static QImage readScaled(const QString &path, const QSize &size);
    static QImage readScaled(const QByteArray &bytes, const QSize &size);

signals:
    void thumbnailRead(int listing, int row, const QString &path, const QImage &image);
    void listingRead(int listing);
    // Internal: hands a listing to the reader's thread.
    void readQueued(int listing, const QStringList &paths, const QSize &size);

private:
    // On the reader's thread.
    void read(int listing, const QStringList &paths, const QSize &size);
    bool waitWhileHeld(int listing);

    QThread m_thread;
    QObject m_worker; // lives on m_thread; read() runs there through it
    std::atomic<int> m_listing{0};
    QMutex m_mutex;
    QWaitCondition m_released;
    bool m_held = false;
};
