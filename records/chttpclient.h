#pragma once
// Worker thread of the device picture window: downloads the queued picture addresses one at a
// time, in the order queued, and hands each picture's bytes with its name to the thumbnail
// list on the GUI thread. Only http and https addresses are fetched; each download ends after
// a time-out at the latest, and stop() aborts the one under way and waits for the worker.
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <QWaitCondition>

class CListWidgetUse;
class QNetworkReply;

class CHttpClient : public QThread
{
    Q_OBJECT
public:
    enum { DefaultTimeoutMs = 15000, IdleWaitMs = 500 };

    CHttpClient();
    ~CHttpClient() override;

    void setPictureList(CListWidgetUse *list);
    void addRequest(const QString &url, const QString &name);
    // Drops the queued requests; a download under way is completed.
    void clearRequests();
    // Drops the queued requests, aborts the download under way and starts a new search: a
    // picture of an earlier search already on its way to the list is dropped when it arrives.
    void newSearch();
    // Drops the queue, aborts the download under way and waits until the worker has left.
    void stop();

    // Longest time one download may take, in milliseconds (applies to later downloads).
    void setTimeoutMs(int ms);
    int timeoutMs() const;
    int pendingRequests() const;
    // How many downloads of the search failed, when a report of it is to be told now: it is the
    // current search, the worker has nothing left to fetch, and failures came since the last
    // count taken; else 0.
    int takeFailureCount(int search);
    // Addresses fetched by the worker: http and https with a host.
    static bool isFetchable(const QUrl &url);

signals:
    // Emitted on the worker thread for every picture that arrived whole, with the number of the
    // search it was queued in.
    void pictureDownloaded(const QByteArray &bytes, const QString &name, int search);
    // Emitted on the worker thread when its queue runs empty while downloads of the search
    // have failed (address refused, network or HTTP error, time-out).
    void picturesNotFetched(int search);

protected:
    void run() override;

private:
    struct Request
    {
        QString url;
        QString name;
        int search = 0;
    };
    // False when the picture could not be fetched.
    bool downloadPicture(const Request &request);
    // Under m_lock: aborts the reply under way, if any.
    void abortCurrent();
    // On the GUI thread: a picture of the current search goes to the list.
    void deliver(const QByteArray &bytes, const QString &name, int search);

    CListWidgetUse *m_pictureList = nullptr;
    mutable QMutex m_lock;
    QWaitCondition m_wake;
    QList<Request> m_queue;
    int m_search = 0;
    bool m_stop = false;
    bool m_busy = false;   // a request is taken and not yet done
    int m_failed = 0;      // downloads of the current search that failed
    int m_failedTold = 0;  // the count of the last report taken
    int m_timeoutMs = DefaultTimeoutMs;
    // The reply under way, set and cleared by the worker under the lock.
    QPointer<QNetworkReply> m_current;
};
