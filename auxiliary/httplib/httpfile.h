#pragma once
// File download over HTTP GET: a processor that drives one TCP connection from a worker
// thread, and a Qt-side downloader that turns one download into a blocking call.
#include "axbase.h"
#include "httpmessage.h"
#include "tpobject.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

enum : int32_t {
    HTTP_FILE_OK = 0,
    HTTP_FILE_INVALID_URL = -1,
    HTTP_FILE_CONNECT_FAILED = -2,
    HTTP_FILE_SEND_FAILED = -3,
    HTTP_FILE_OTHER_SERVER = -4,
    HTTP_FILE_OPEN_FAILED = -11,
    HTTP_FILE_TIMEOUT = -12,
    HTTP_FILE_BAD_STATUS = -13,   // the server answered with a status that is no success
    HTTP_FILE_CLOSED = -14,       // the connection closed before the answer was complete
    HTTP_FILE_BROKEN_ANSWER = -15, // the answer's body was not the one its header promised
};

class IHTTPFileListener
{
public:
    virtual int32_t OnFileData(int32_t id, int32_t seq, const char *data, int32_t length, int32_t contentLength) = 0;
    virtual int32_t OnFileFinished(int32_t id, int32_t seq, int32_t status) = 0;
    // Every report names the request it answers (seq). reason 1: the answer's status is not a
    // success; 2: the connection was closed during the answer, or after a head with a success
    // status and no length before any body byte; 3: the answer was broken (its body could not
    // be told apart, or bytes followed it); 4: the connection ended, or carried bytes that
    // answer nothing, before any byte of this request's answer: the request was not served and
    // may be sent again on a new connection.
    virtual int32_t OnFileFailed(int32_t id, int32_t seq, int32_t reason) = 0;

protected:
    ~IHTTPFileListener() = default;
};

class HTTPFileProcessor : public ThreadBase, public IHTTPStreamListener, public ITPListener
{
public:
    HTTPFileProcessor(int32_t id, IHTTPFileListener *listener, int32_t autoStart);
    ~HTTPFileProcessor() override;

    // 0, -2, -4, or -3 while answers are still owed on a connection that ends after them.
    int32_t OpenServer(const char *host, int32_t port);
    // The request's sequence number (1 to 65535), or -1 to -4.
    int32_t GetFile(const char *url);
    // The same with a number taken before from NextSequence, so that the caller knows it
    // before any report about the request can come.
    int32_t GetFile(const char *url, int32_t seq);
    // The same, a new connection's connect waiting at most connectMs (5000 by default).
    int32_t GetFile(const char *url, int32_t seq, int32_t connectMs);
    int32_t NextSequence();
    // Stops the worker and closes the connection; the next GetFile connects anew.
    void DropConnection();
    bool IsConnected() const { return m_connected.load() != 0; }
    int32_t PendingCount();

    // URL parts: host (an address or a name, at most 57 characters), port (80 when the URL
    // gives none), and where the path starts (the "/" after the host or port). 0 or -1.
    static int32_t SplitUrl(const char *url, char (&host)[64], int32_t *port, const char **path = nullptr);
    // The GET request for the URL (count 0), or null when the URL cannot be split or its
    // target does not fit the request's URI field (255 characters). The target is in origin
    // form: the path and query, without a fragment, with the bytes a request line cannot
    // carry percent-encoded; Host names the host, and the port when it is not 80.
    static HTTPRequest *MakeRequest(const char *url, int32_t seq);

    int32_t Run() override;

    int32_t OnMessageHead(int32_t parserId, const HTTPCommon *message) override;
    int32_t OnMessageData(int32_t parserId, int32_t seq, const char *data, int32_t length, int32_t contentLength) override;
    int32_t OnMessageEnd(int32_t parserId, int32_t seq, int32_t status) override;
    int32_t OnMessageBroken(int32_t parserId, int32_t seq) override;

    int32_t OnRecv(int32_t id, int32_t socket, const char *data, int32_t length) override;
    int32_t OnClose(int32_t id, int32_t socket) override;
    int32_t OnNotify() override { return 0; }
    int32_t OnSend(int32_t id, int32_t type, int32_t seq, int32_t written) override;
    int32_t OnQueueChanged(int32_t, int32_t, int32_t, int32_t) override { return 0; }
    int32_t OnTimer(int32_t, int32_t) override { return 0; }

protected:
    void WakeWorker() override { Wake(); }

private:
    int32_t SendRequest(HTTPRequest *request);
    void Wake();
    void ReleasePending();
    // Connects anew when not connected or when the open connection is no longer fit for a
    // request; under the connection lock. 0, -2 or -4; -3 while answers are still owed on a
    // connection that ends after them.
    int32_t OpenServerLocked(const char *host, int32_t port, int32_t connectMs = 5000);
    // With the client's mutex held: closes the connection and forgets its bytes and the
    // requests sent on it; gives back those requests' numbers, oldest first.
    std::deque<int32_t> CloseConnection();
    // With the client's mutex held: the connection carries bytes that answer no request.
    void OutOfStep();
    // With the client's mutex held: 0 nothing waits on the socket, 1 bytes wait, 2 its end,
    // an error, or no socket.
    int32_t SocketInput() const;

    HTTPStreamParser m_parser;
    IHTTPFileListener *m_fileListener;
    int32_t m_id;
    int32_t m_autoStart;
    CThreadMutex *m_tcpMutex;
    TPTCPClient *m_tcp;
    char m_host[64] = {0};
    int32_t m_port = 0;
    int32_t m_seqCounter = 0;
    MutexRecord m_seqLock;
    std::map<int32_t, HTTPRequest *> m_pending;
    MutexRecord m_pendingLock;
    std::atomic<int32_t> m_connected {0};
    MutexRecord m_connectLock;
    // Under the client's mutex: the requests sent on this connection whose answers have not
    // ended, in the order they were sent (the order the server answers them in).
    std::deque<int32_t> m_awaiting;
    bool m_headRead = false;     // the head of the oldest awaited answer has been read
    bool m_untilClose = false;   // that answer has no length: its body ends with the connection
    int64_t m_answerBytes = 0;   // body bytes of that answer so far
    bool m_reusable = true;      // the connection may carry another request
    bool m_closing = false;      // inside the report of the server's close
    int m_wake = -1;             // wakes the worker when a request is queued
};

namespace SavedFile {
class Writer;
}

class CPicFileDownload : public QObject, public IHTTPFileListener
{
    Q_OBJECT
public:
    explicit CPicFileDownload(QObject *parent = nullptr);
    ~CPicFileDownload() override;

    // Blocks at most 5000 ms in all: connects, the answer, and a request sent again after a
    // connection that ended unserved.
    int downloadFile(const char *url, const char *localPath);
    int downloadFile(const QByteArray &url, const QByteArray &localPath)
    {
        return downloadFile(url.constData(), localPath.constData());
    }

    // The path of name's file-name part inside folder, or empty when it would not lie
    // directly in that (existing) folder.
    static QString localPathIn(const QString &folder, const QString &name);

    HTTPFileProcessor *processor() { return &m_processor; }

    int32_t OnFileData(int32_t id, int32_t seq, const char *data, int32_t length, int32_t contentLength) override;
    int32_t OnFileFinished(int32_t id, int32_t seq, int32_t status) override;
    int32_t OnFileFailed(int32_t id, int32_t seq, int32_t reason) override;

signals:
    void finished(QString path);

private:
    void closeAndRemove();
    // One request (its connect included) and the wait for its answer, all until deadline.
    int attempt(const char *url, const char *localPath, bool *unserved,
                std::chrono::steady_clock::time_point deadline);

    // The file being downloaded replaces the one at its path only when every byte reached it.
    std::unique_ptr<SavedFile::Writer> m_file;
    QString m_path;
    HTTPFileProcessor m_processor;
    int32_t m_result = -1;
    int32_t m_waitSeq = 0;  // the request the waiting download sent
    bool m_unserved = false; // its request got no byte of an answer and may be sent again
    // The end of a download: an auto-reset event.
    std::mutex m_lock;
    std::condition_variable m_event;
    std::atomic<bool> m_signalled {false}; // set under m_lock; read without it while spinning
    bool m_waiting = false;
    std::mutex m_downloadLock; // one download at a time
};
