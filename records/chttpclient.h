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
    // Addresses fetched by the worker: http and https with a host.
    static bool isFetchable(const QUrl &url);

signals:
    // Emitted on the worker thread for every picture that arrived whole, with the number of the
    // search it was queued in.
    void pictureDownloaded(const QByteArray &bytes, const QString &name, int search);

protected:
    void run() override;

private:
    struct Request
    {
        QString url;
        QString name;
        int search = 0;
    };
    void downloadPicture(const Request &request);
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
    int m_timeoutMs = DefaultTimeoutMs;
    // The reply under way, set and cleared by the worker under the lock.
    QPointer<QNetworkReply> m_current;
};
