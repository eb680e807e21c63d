/*
 * Runs the picture download worker and its queue. Each request is stamped with the search number
 * current when it was added. run() takes requests one at a time under m_lock, downloads each with
 * its own network manager and event loop, and counts the failures of the current search. The GUI
 * thread calls addRequest, newSearch, takeFailureCount and stop, all of which lock m_lock.
 * newSearch raises the number, so queued or arriving pictures of an older search are dropped in
 * deliver.
 */
#include "chttpclient.h"

#include "clistwidgetuse.h"
#include "recordslog.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <memory>

CHttpClient::CHttpClient() = default;

CHttpClient::~CHttpClient()
{
    stop();
}

void CHttpClient::setPictureList(CListWidgetUse *list)
{
    // Disconnecting the old list keeps pictures from reaching both the old and the new list.
    if (m_pictureList)
        disconnect(this, &CHttpClient::pictureDownloaded, m_pictureList, nullptr);
    m_pictureList = list;
    // The list is a widget of the GUI thread: the pictures are queued to it, and checked there
    // against the search that is current when they arrive.
    if (list)
        connect(this, &CHttpClient::pictureDownloaded, list,
                [self = QPointer<CHttpClient>(this)](const QByteArray &bytes, const QString &name, int search) {
                    if (self)
                        self->deliver(bytes, name, search);
                },
                Qt::QueuedConnection);
}

void CHttpClient::deliver(const QByteArray &bytes, const QString &name, int search)
{
    {
        QMutexLocker lock(&m_lock);
        if (search != m_search) {
            qCDebug(lcRecords) << "picture of an earlier search dropped:" << name;
            return;
        }
    }
    if (m_pictureList)
        m_pictureList->addPicture(bytes, name);
}

void CHttpClient::addRequest(const QString &url, const QString &name)
{
    QMutexLocker lock(&m_lock);
    // The request is stamped with the search current now; run and deliver compare against this
    // stamp.
    m_queue.append(Request{url, name, m_search});
    m_wake.wakeAll();
}

void CHttpClient::clearRequests()
{
    QMutexLocker lock(&m_lock);
    m_queue.clear();
}

void CHttpClient::newSearch()
{
    QMutexLocker lock(&m_lock);
    m_queue.clear();
    ++m_search;
    // Failure counting starts anew for the new search; abortCurrent is called with the lock held,
    // as it requires.
    m_failed = 0;
    m_failedTold = 0;
    abortCurrent();
}

int CHttpClient::takeFailureCount(int search)
{
    QMutexLocker lock(&m_lock);
    // Example: search 3 with two failures, none told, an empty queue and an idle worker returns 2
    // and records 2 as told. Further calls return 0 until a third failure, which returns 3, the
    // total rather than the difference.
    if (search != m_search || m_busy || !m_queue.isEmpty() || m_failed <= m_failedTold)
        return 0;
    m_failedTold = m_failed;
    return m_failed;
}

void CHttpClient::abortCurrent()
{
    // The reply lives on the worker thread: its abort is queued there. The worker clears
    // m_current under the lock before the reply is deleted.
    if (m_current)
        QMetaObject::invokeMethod(m_current.data(), &QNetworkReply::abort, Qt::QueuedConnection);
}

int CHttpClient::pendingRequests() const
{
    QMutexLocker lock(&m_lock);
    return m_queue.size();
}

void CHttpClient::setTimeoutMs(int ms)
{
    QMutexLocker lock(&m_lock);
    // A zero or negative time-out becomes 1 ms.
    m_timeoutMs = qMax(1, ms);
}

int CHttpClient::timeoutMs() const
{
    QMutexLocker lock(&m_lock);
    return m_timeoutMs;
}

void CHttpClient::stop()
{
    {
        QMutexLocker lock(&m_lock);
        m_queue.clear();
        m_stop = true;
        abortCurrent();
        m_wake.wakeAll();
    }
    // The wait happens outside the lock, because the worker needs the lock to see m_stop and leave
    // run().
    wait();
    QMutexLocker lock(&m_lock);
    // Reset so the thread can be started again; the search number is kept.
    m_stop = false;
}

bool CHttpClient::isFetchable(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
           && !url.host().isEmpty();
}

void CHttpClient::run()
{
    for (;;) {
        Request next;
        {
            QMutexLocker lock(&m_lock);
            if (m_stop)
                break;
            if (m_queue.isEmpty()) {
                // The wait is timed, so m_stop and the queue are checked again after each wake or
                // every IdleWaitMs.
                m_wake.wait(&m_lock, IdleWaitMs);
                continue;
            }
            next = m_queue.takeFirst();
            // Set while a request is out of the queue so takeFailureCount does not report while it
            // is still being fetched.
            m_busy = true;
        }
        const bool fetched = downloadPicture(next);
        bool report = false;
        {
            QMutexLocker lock(&m_lock);
            m_busy = false;
            // A download ended by a new search or a stop is no failure of the search.
            if (next.search == m_search && !m_stop) {
                if (!fetched)
                    ++m_failed;
                // A report is due only once the queue is empty; it is emitted after the lock is
                // released.
                report = m_queue.isEmpty() && m_failed > 0;
            }
        }
        if (report)
            emit picturesNotFetched(next.search);
    }
}

bool CHttpClient::downloadPicture(const Request &next)
{
    const QUrl address(next.url, QUrl::TolerantMode);
    if (!isFetchable(address)) {
        qCDebug(lcRecords) << "picture address refused:" << address.toDisplayString();
        return false;
    }
    // A plain GET with the manager's defaults, which follow no redirect.
    QNetworkRequest request(address);
    // The manager is created on the worker thread for each download; its reply is its child and
    // goes with it when the function returns.
    std::unique_ptr<QNetworkAccessManager> manager(new QNetworkAccessManager);
    QEventLoop loop;
    QNetworkReply *reply = manager->get(request);
    QTimer deadline;
    deadline.setSingleShot(true);
    bool timedOut = false;
    connect(&deadline, &QTimer::timeout, reply, [reply, &timedOut] {
        timedOut = true;
        reply->abort();
    });
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    {
        QMutexLocker lock(&m_lock);
        // Setting m_current and checking the stop and search state in one locked section means a
        // newSearch or stop either finds the reply to abort or is caught by this check.
        m_current = reply;
        deadline.start(m_timeoutMs);
        if (m_stop || next.search != m_search)
            reply->abort(); // stopped, or a new search began since the request was taken
    }
    // A reply aborted above may already be finished, and exec would then wait for a finished
    // signal that has already been sent.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    deadline.stop();
    {
        QMutexLocker lock(&m_lock);
        // Cleared under the lock before the manager and reply are deleted on return, so
        // abortCurrent never reaches a deleted reply.
        m_current = nullptr;
    }
    // Aborted and timed-out replies end here with an error; run counts them only if the search is
    // still current and no stop was asked.
    if (reply->error() != QNetworkReply::NoError) {
        qCDebug(lcRecords) << "picture download failed:" << reply->error()
                           << (timedOut ? "(timed out)" : "") << address.toDisplayString();
        return false;
    }
    emit pictureDownloaded(reply->readAll(), next.name, next.search);
    return true;
}
