#include "httpfile.h"

#include "httplog.h"
#include "httptext.h"
#include "savedfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <cstring>
#include <cerrno>
#include <poll.h>
#include <strings.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>

// ---- HTTPFileProcessor

HTTPFileProcessor::HTTPFileProcessor(int32_t id, IHTTPFileListener *listener, int32_t autoStart)
    : m_parser(id, this), m_fileListener(listener), m_id(id), m_autoStart(autoStart),
      m_tcpMutex(new CThreadMutex)
{
    m_tcpMutex->AddRef();
    m_tcp = new TPTCPClient(0, this, m_tcpMutex);
    m_wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    MutexInit(&m_seqLock);
    MutexInit(&m_pendingLock);
    MutexInit(&m_connectLock);
}

HTTPFileProcessor::~HTTPFileProcessor()
{
    Stop();
    delete m_tcp;
    m_tcp = nullptr;
    m_tcpMutex->Release();
    ReleasePending();
    if (m_wake >= 0)
        ::close(m_wake);
    MutexDestroy(&m_seqLock);
    MutexDestroy(&m_pendingLock);
    MutexDestroy(&m_connectLock);
}

int32_t HTTPFileProcessor::SplitUrl(const char *url, char (&host)[64], int32_t *port, const char **path)
{
    std::memset(host, 0, sizeof host);
    if (!url)
        return -1;
    const char *slashes = std::strstr(url, "//");
    if (!slashes)
        return -1;
    const char *hostStart = slashes + 2;
    const char *slash = std::strchr(hostStart, '/');
    if (!slash)
        return -1;
    // A port is given after a ":" before the path; without one it is HTTP's own, 80.
    const char *colon = static_cast<const char *>(std::memchr(hostStart, ':', size_t(slash - hostStart)));
    const char *hostEnd = colon ? colon : slash;
    // The host with ":" and a five-digit port fits the request's Host field (63 characters).
    if (hostEnd == hostStart || hostEnd - hostStart > 57)
        return -1;
    int64_t value = 80;
    if (colon) {
        if (slash - colon - 1 > 10)
            return -1;
        value = 0;
        for (const char *p = colon + 1; p < slash && *p >= '0' && *p <= '9'; ++p) {
            value = value * 10 + (*p - '0');
            if (value > 65535)
                return -1;
        }
    }
    SafeStrNCpy(host, sizeof host, hostStart, size_t(hostEnd - hostStart));
    if (port)
        *port = int32_t(value);
    if (path)
        *path = slash;
    return 0;
}

namespace {
bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Bytes a path or query carries as they are (unreserved, sub-delimiters, ":", "@", "/", "?").
bool keptInTarget(unsigned char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return std::strchr("-._~!$&'()*+,;=:@/?", c) != nullptr && c != 0;
}

// The origin form of the path that starts at path; -1 when it does not fit.
int32_t requestTarget(const char *path, char (&target)[256])
{
    std::memset(target, 0, sizeof target);
    static const char kHex[] = "0123456789ABCDEF";
    size_t n = 0;
    for (const char *p = path; *p && *p != '#'; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        // A "%" that already starts an escape stays one.
        const bool kept = keptInTarget(c) || (c == '%' && isHexDigit(p[1]) && isHexDigit(p[2]));
        if (n + (kept ? 1 : 3) > sizeof target - 1) {
            std::memset(target, 0, sizeof target);
            return -1;
        }
        if (kept) {
            target[n++] = char(c);
        } else {
            target[n++] = '%';
            target[n++] = kHex[c >> 4];
            target[n++] = kHex[c & 15];
        }
    }
    return 0;
}
} // namespace

HTTPRequest *HTTPFileProcessor::MakeRequest(const char *url, int32_t seq)
{
    char host[64];
    int32_t port = 0;
    const char *path = nullptr;
    char target[256];
    if (SplitUrl(url, host, &port, &path) < 0 || requestTarget(path, target) < 0)
        return nullptr;
    auto *request = new HTTPRequest;
    request->m_method = HTTP_METHOD_GET;
    // HTTP/1.1 servers refuse a request without Host, and many read only the origin form.
    SafeStrCpy(request->m_uri, target);
    if (port == 80)
        SafeStrCpy(request->m_host, host);
    else
        std::snprintf(request->m_host, sizeof request->m_host, "%s:%d", host, int(port));
    std::snprintf(request->m_cseq, sizeof request->m_cseq, "%d", int(seq));
    return request;
}

int32_t HTTPFileProcessor::OpenServer(const char *host, int32_t port)
{
    CAutoLock lock(&m_connectLock);
    return OpenServerLocked(host, port);
}

int32_t HTTPFileProcessor::SocketInput() const
{
    const int fd = m_tcp->GetSocket();
    if (fd < 0)
        return 2;
    char byte;
    const ssize_t n = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n > 0)
        return 1;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return 0;
    return 2;
}

std::deque<int32_t> HTTPFileProcessor::CloseConnection()
{
    std::deque<int32_t> lost;
    lost.swap(m_awaiting);
    m_connected = 0;
    m_headRead = false;
    m_untilClose = false;
    m_answerBytes = 0;
    m_parser.Discard();
    m_tcp->Close();
    ReleasePending();
    return lost;
}

int32_t HTTPFileProcessor::OpenServerLocked(const char *host, int32_t port, int32_t connectMs)
{
    m_tcpMutex->Lock();
    if (m_connected.load()) {
        if (std::strcmp(host, m_host) != 0 || port != m_port) {
            m_tcpMutex->Unlock();
            return HTTP_FILE_OTHER_SERVER;
        }
        // The connection carries the next request only when the server has not said it ends
        // it and nothing waits on it: the server's close, or bytes nobody asked for.
        if (m_tcp->GetSocket() >= 0 && m_reusable && (!m_awaiting.empty() || SocketInput() == 0)) {
            m_tcpMutex->Unlock();
            return 0;
        }
        // The server ends the connection after the answers it still owes: a new connection now
        // would lose them, and this one takes no further request.
        if (m_tcp->GetSocket() >= 0 && !m_reusable && !m_awaiting.empty()) {
            m_tcpMutex->Unlock();
            return HTTP_FILE_SEND_FAILED;
        }
        qCDebug(lcHttpLib) << "connection to" << m_host << m_port << "is ending or holds stray bytes; connecting anew";
        CloseConnection();
    }
    // A new connection starts with no bytes and no requests of an old one.
    m_tcp->Close();
    m_parser.Reset();
    m_awaiting.clear();
    m_headRead = false;
    m_untilClose = false;
    m_answerBytes = 0;
    m_reusable = true;
    // The connect's wait is the client's poll time-out: set and put back under the client's
    // lock, so the worker's poll step never runs with it (it would wait that long holding the
    // lock, and the request would wait with it).
    connectMs = qBound(1, connectMs, 5000);
    m_tcp->SetTimeout(connectMs / 1000, (connectMs % 1000) * 1000);
    const bool connected = m_tcp->Connect(host, port) >= 0;
    m_tcp->SetTimeout(0, 0);
    m_tcpMutex->Unlock();
    if (!connected)
        return HTTP_FILE_CONNECT_FAILED;
    SafeStrCpy(m_host, host);
    m_port = port;
    m_connected = 1;
    if (m_autoStart)
        Start();
    return 0;
}

int32_t HTTPFileProcessor::NextSequence()
{
    CAutoLock lock(&m_seqLock);
    if (++m_seqCounter > 65535)
        m_seqCounter = 1;
    return m_seqCounter;
}

int32_t HTTPFileProcessor::GetFile(const char *url)
{
    char host[64];
    int32_t port = 0;
    if (SplitUrl(url, host, &port) < 0)
        return HTTP_FILE_INVALID_URL;
    return GetFile(url, NextSequence());
}

int32_t HTTPFileProcessor::GetFile(const char *url, int32_t seq)
{
    return GetFile(url, seq, 5000);
}

int32_t HTTPFileProcessor::GetFile(const char *url, int32_t seq, int32_t connectMs)
{
    char host[64];
    int32_t port = 0;
    if (SplitUrl(url, host, &port) < 0)
        return HTTP_FILE_INVALID_URL;
    // The request's URI field holds 255 characters; a longer target would ask for another file.
    HTTPRequest *request = MakeRequest(url, seq);
    if (!request)
        return HTTP_FILE_INVALID_URL;
    CAutoLock lock(&m_connectLock);
    const int32_t opened = OpenServerLocked(host, port, connectMs);
    if (opened < 0) {
        request->AddRef();
        request->Release();
        return opened;
    }
    if (SendRequest(request) < 0)
        return HTTP_FILE_SEND_FAILED;
    return seq;
}

int32_t HTTPFileProcessor::SendRequest(HTTPRequest *request)
{
    request->AddRef();
    if (!request->Build()) {
        request->Release();
        return -1;
    }
    // Held across the queueing and the bookkeeping, so the worker cannot report the packet
    // written, or an answer to it, before the request is stored.
    m_tcpMutex->Lock();
    const int32_t packet = m_connected.load() ? m_tcp->Send(0, request->GetSendBuffer(), request->GetSendLength()) : -1;
    if (packet < 0) {
        m_tcpMutex->Unlock();
        request->Release();
        return -1;
    }
    m_awaiting.push_back(TextToInt(request->m_cseq));
    request->AddRef();
    {
        CAutoLock lock(&m_pendingLock);
        auto it = m_pending.find(packet);
        if (it != m_pending.end())
            it->second->Release();
        m_pending[packet] = request;
    }
    // Written here rather than by the worker's next step: one thread switch less per request.
    const bool queued = m_tcp->Flush() > 0;
    m_tcpMutex->Unlock();
    request->Release();
    if (queued)
        Wake();
    return 0;
}

void HTTPFileProcessor::ReleasePending()
{
    CAutoLock lock(&m_pendingLock);
    for (auto &p : m_pending)
        p.second->Release();
    m_pending.clear();
}

int32_t HTTPFileProcessor::PendingCount()
{
    CAutoLock lock(&m_pendingLock);
    return int32_t(m_pending.size());
}

void HTTPFileProcessor::DropConnection()
{
    Stop();
    CAutoLock lock(&m_connectLock);
    m_tcpMutex->Lock();
    CloseConnection();
    m_tcpMutex->Unlock();
}

void HTTPFileProcessor::Wake()
{
    if (m_wake >= 0) {
        const uint64_t one = 1;
        (void)!::write(m_wake, &one, sizeof one);
    }
}

int32_t HTTPFileProcessor::Run()
{
    // The socket as the connection holds it now: a caller may close or open it meanwhile, under
    // the client's mutex. Polled below for a few milliseconds at most, a socket closed since
    // then only ends the wait early.
    int fd = -1;
    if (m_tcp && m_connected.load()) {
        m_tcpMutex->Lock();
        fd = m_tcp->GetSocket();
        m_tcpMutex->Unlock();
    }
    if (fd >= 0 && m_tcp->Poll() == 0)
        return 0;
    // Idle: wait up to 5 ms, but wake as soon as the server sends or a request is queued.
    pollfd p[2] = {{fd, POLLIN, 0}, {m_wake, POLLIN, 0}};
    if (fd >= 0 || m_wake >= 0) {
        ::poll(p, 2, 5);
        if (p[1].revents & POLLIN) {
            uint64_t n;
            (void)!::read(m_wake, &n, sizeof n);
        }
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return 0;
}

namespace {
// Whether the bytes a, then b, can be the start of an answer's status line.
bool StartsAnswer(const char *a, int32_t na, const char *b, int32_t nb)
{
    static const char kStart[] = "HTTP/";
    for (int32_t i = 0; i < 5; ++i) {
        const char *p = i < na ? a + i : i - na < nb ? b + (i - na) : nullptr;
        if (!p)
            return true;
        if (*p != kStart[i])
            return false;
    }
    return true;
}
} // namespace

void HTTPFileProcessor::OutOfStep()
{
    // Comes before any head of an awaited answer: none of them was served.
    qCDebug(lcHttpLib) << "bytes that answer no request; closing the connection";
    const std::deque<int32_t> lost = CloseConnection();
    if (!m_fileListener)
        return;
    for (int32_t seq : lost)
        m_fileListener->OnFileFailed(m_id, seq, 4);
}

int32_t HTTPFileProcessor::OnMessageHead(int32_t, const HTTPCommon *message)
{
    if (m_awaiting.empty() || message->GetKind() != HTTP_KIND_RESPONSE) {
        OutOfStep();
        return 0;
    }
    m_headRead = true;
    m_answerBytes = 0;
    m_untilClose = HTTPBodyUntilClose(message);
    if (!HTTPKeepsConnection(message))
        m_reusable = false;
    return 0;
}

int32_t HTTPFileProcessor::OnMessageData(int32_t, int32_t, const char *data, int32_t length, int32_t contentLength)
{
    if (m_awaiting.empty())
        return 0;
    m_answerBytes += length;
    if (m_fileListener)
        m_fileListener->OnFileData(m_id, m_awaiting.front(), data, length, contentLength);
    return 0;
}

int32_t HTTPFileProcessor::OnMessageEnd(int32_t, int32_t, int32_t status)
{
    if (m_awaiting.empty())
        return 0;
    const int32_t seq = m_awaiting.front();
    m_awaiting.pop_front();
    const bool untilClose = m_untilClose;
    const int64_t bytes = m_answerBytes;
    m_headRead = false;
    m_untilClose = false;
    m_answerBytes = 0;
    // With no other answer awaited, a byte after this answer means its length was not the
    // length of its body: the answer is broken and the connection cannot be read on.
    const bool stray = !m_closing && m_awaiting.empty() && (m_parser.TrailingLength() > 0 || SocketInput() == 1);
    const bool success = status >= 200 && status <= 299 && status != 250;
    if (stray) {
        qCDebug(lcHttpLib) << "bytes follow the answer" << seq << "; closing the connection";
        CloseConnection();
    }
    if (!m_fileListener)
        return 0;
    if (success && !stray && !(untilClose && bytes == 0))
        m_fileListener->OnFileFinished(m_id, seq, status);
    else
        m_fileListener->OnFileFailed(m_id, seq, !success ? 1 : stray ? 3 : 2);
    return 0;
}

int32_t HTTPFileProcessor::OnMessageBroken(int32_t, int32_t)
{
    qCDebug(lcHttpLib) << "answer cannot be read; closing the connection";
    const std::deque<int32_t> lost = CloseConnection();
    if (!m_fileListener)
        return 0;
    for (size_t i = 0; i < lost.size(); ++i)
        m_fileListener->OnFileFailed(m_id, lost[i], i == 0 ? 3 : 4);
    return 0;
}

int32_t HTTPFileProcessor::OnRecv(int32_t, int32_t, const char *data, int32_t length)
{
    if (m_awaiting.empty()) {
        if (!m_parser.IsDiscarding()) {
            // Bytes nobody asked for: the connection is out of step with its requests.
            qCDebug(lcHttpLib) << length << "bytes arrived with no request open; closing the connection";
            CloseConnection();
        }
        return 0;
    }
    // An answer starts with its status line; bytes before it answer nothing.
    if (!m_parser.InBody() && !StartsAnswer(m_parser.Buffered(), m_parser.BufferedLength(), data, length)) {
        OutOfStep();
        return 0;
    }
    m_parser.Feed(data, length);
    if (!m_awaiting.empty() && !m_parser.InBody() && !m_parser.IsDiscarding()
        && !StartsAnswer(m_parser.Buffered(), m_parser.BufferedLength(), nullptr, 0))
        OutOfStep();
    return 0;
}

int32_t HTTPFileProcessor::OnClose(int32_t, int32_t)
{
    // Called under the client's mutex just before it closes the socket: no request can be
    // queued on this connection from here on. An answer without a length ends here.
    m_closing = true;
    m_parser.Finish();
    m_closing = false;
    const bool headRead = m_headRead;
    const std::deque<int32_t> lost = CloseConnection();
    if (!m_fileListener)
        return 0;
    for (size_t i = 0; i < lost.size(); ++i)
        m_fileListener->OnFileFailed(m_id, lost[i], i == 0 && headRead ? 2 : 4);
    return 0;
}

int32_t HTTPFileProcessor::OnSend(int32_t, int32_t, int32_t seq, int32_t written)
{
    if (written != 0)
        return 0;
    CAutoLock lock(&m_pendingLock);
    if (!m_pending.count(seq))
        return 0;
    for (auto it = m_pending.begin(); it != m_pending.end() && it->first <= seq;) {
        it->second->Release();
        it = m_pending.erase(it);
    }
    return 0;
}

// ---- CPicFileDownload

CPicFileDownload::CPicFileDownload(QObject *parent)
    : QObject(parent), m_processor(1, this, 1)
{
    NetworkStartup();
}

CPicFileDownload::~CPicFileDownload()
{
    m_processor.Stop();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_file.reset();
    }
    NetworkCleanup();
}

QString CPicFileDownload::localPathIn(const QString &folder, const QString &name)
{
    QString base = name;
    const int cut = qMax(base.lastIndexOf(QLatin1Char('/')), base.lastIndexOf(QLatin1Char('\\')));
    if (cut >= 0)
        base = base.mid(cut + 1);
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String(".."))
        return QString();
    const QDir dir(folder);
    const QString canonicalFolder = dir.canonicalPath();
    if (canonicalFolder.isEmpty())
        return QString();
    const QString path = dir.absoluteFilePath(base);
    const QFileInfo info(path);
    if (info.isSymLink() || QFileInfo(info.absolutePath()).canonicalFilePath() != canonicalFolder)
        return QString();
    return path;
}

namespace {
// A local path is written only where it says: no ".." step and no symbolic link.
bool safeLocalPath(const char *path)
{
    if (!path || !*path)
        return false;
    const QByteArray p(path);
    for (const QByteArray &part : p.split('/')) {
        if (part == "..")
            return false;
    }
    struct stat st;
    if (::lstat(path, &st) == 0 && S_ISLNK(st.st_mode))
        return false;
    return true;
}
} // namespace

void CPicFileDownload::closeAndRemove()
{
    m_file.reset(); // what was written goes; a file already at the path stays
}

int CPicFileDownload::downloadFile(const char *url, const char *localPath)
{
    std::lock_guard<std::mutex> one(m_downloadLock);
    if (!safeLocalPath(localPath))
        return HTTP_FILE_OPEN_FAILED;
    bool unserved = false;
    // The whole call, connects and the retry included, ends within 5000 ms.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(5000);
    int result = attempt(url, localPath, &unserved, deadline);
    // A kept connection that the server had closed, or that carried bytes answering nothing,
    // takes the request with it unserved: it is sent once more, on a new connection (the old
    // one is closed by then, so the request is never outstanding twice), in the time left.
    if ((unserved || result == HTTP_FILE_SEND_FAILED) && std::chrono::steady_clock::now() < deadline)
        result = attempt(url, localPath, &unserved, deadline);
    // A connect cut short by the end of the time is the time-out.
    if (result == HTTP_FILE_CONNECT_FAILED
        && std::chrono::steady_clock::now() + std::chrono::milliseconds(20) >= deadline)
        result = HTTP_FILE_TIMEOUT;
    return result;
}

int CPicFileDownload::attempt(const char *url, const char *localPath, bool *unserved,
                              std::chrono::steady_clock::time_point deadline)
{
    *unserved = false;
    // Each received piece goes to the file in one write, without a copy into a buffer.
    // A picture can be fetched again: it replaces its file whole, without a sync of its own.
    auto file = std::make_unique<SavedFile::Writer>(QFile::decodeName(localPath), false,
                                                    SavedFile::Durability::Unsynced);
    if (!file->ok())
        return HTTP_FILE_OPEN_FAILED;
    const int32_t seq = m_processor.NextSequence();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_file = std::move(file);
        m_path = QString::fromUtf8(localPath);
        m_result = -1;
        m_signalled = false;
        m_waiting = true;
        m_waitSeq = seq;
        m_unserved = false;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    const int32_t sent = m_processor.GetFile(url, seq, int32_t(qBound<int64_t>(1, left.count(), 5000)));
    if (sent < 0) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_waiting = false;
        closeAndRemove();
        return sent;
    }
    // A small answer usually ends within a few tens of microseconds: look for it briefly before
    // sleeping, which saves this thread's wake-up on each of many small downloads.
    const auto spinUntil = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
    while (!m_signalled.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < spinUntil)
        std::this_thread::yield();
    std::unique_lock<std::mutex> guard(m_lock);
    const bool ended = m_event.wait_until(guard, deadline, [this] { return m_signalled.load(); });
    m_signalled = false;
    if (ended) {
        *unserved = m_unserved;
        return m_result;
    }
    m_waiting = false;
    guard.unlock();
    // The worker may be inside a report that needs m_lock: stop it without holding it.
    m_processor.DropConnection();
    guard.lock();
    closeAndRemove();
    qCDebug(lcHttpLib) << "download timed out:" << url;
    return HTTP_FILE_TIMEOUT;
}

int32_t CPicFileDownload::OnFileData(int32_t, int32_t seq, const char *data, int32_t length, int32_t)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Bytes of another request's answer are never this file's.
    if (!m_waiting || seq != m_waitSeq)
        return 0;
    if (m_file && length > 0)
        m_file->append(data, length);
    return 0;
}

int32_t CPicFileDownload::OnFileFinished(int32_t, int32_t seq, int32_t)
{
    QString path;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_waiting || seq != m_waitSeq)
            return 0;
        m_waiting = false;
        if (m_file) {
            const bool written = m_file->commit();
            m_file.reset();
            if (!written) {
                // A full disk is no finished file; a file already at the path stays as it was.
                m_result = HTTP_FILE_OPEN_FAILED;
                m_signalled = true;
                m_event.notify_all();
                return 0;
            }
        }
        m_result = HTTP_FILE_OK;
        m_signalled = true;
        path = m_path;
    }
    m_event.notify_all();
    emit finished(path);
    return 0;
}

int32_t CPicFileDownload::OnFileFailed(int32_t, int32_t seq, int32_t reason)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // A report about an earlier request (or none) touches nothing.
        if (!m_waiting || seq != m_waitSeq)
            return 0;
        m_waiting = false;
        closeAndRemove();
        m_result = reason == 1 ? HTTP_FILE_BAD_STATUS
                 : reason == 3 ? HTTP_FILE_BROKEN_ANSWER
                               : HTTP_FILE_CLOSED;
        m_unserved = reason == 4;
        m_signalled = true;
    }
    m_event.notify_all();
    return 0;
}
