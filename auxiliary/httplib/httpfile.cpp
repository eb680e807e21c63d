#include "httpfile.h"

#include "httplog.h"
#include "httptext.h"

#include <QDir>
#include <QFileInfo>

#include <chrono>
#include <cstring>
#include <cerrno>
#include <poll.h>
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
    MutexDestroy(&m_seqLock);
    MutexDestroy(&m_pendingLock);
    MutexDestroy(&m_connectLock);
}

int32_t HTTPFileProcessor::SplitUrl(const char *url, char (&host)[32], int32_t *port)
{
    std::memset(host, 0, sizeof host);
    if (!url)
        return -1;
    const char *slashes = std::strstr(url, "//");
    if (!slashes)
        return -1;
    const char *hostStart = slashes + 2;
    const char *colon = std::strchr(hostStart, ':');
    if (!colon || colon - hostStart > 16)
        return -1;
    const char *slash = std::strchr(colon + 1, '/');
    if (!slash || slash - colon - 1 > 10)
        return -1;
    int64_t value = 0;
    for (const char *p = colon + 1; p < slash && *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > 65535)
            return -1;
    }
    SafeStrNCpy(host, sizeof host, hostStart, size_t(colon - hostStart));
    if (port)
        *port = int32_t(value);
    return 0;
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

void HTTPFileProcessor::CloseConnection()
{
    m_connected = 0;
    m_outstanding = 0;
    m_parser.Discard();
    m_tcp->Close();
    ReleasePending();
}

int32_t HTTPFileProcessor::OpenServerLocked(const char *host, int32_t port)
{
    m_tcpMutex->Lock();
    if (m_connected.load()) {
        if (std::strcmp(host, m_host) != 0 || port != m_port) {
            m_tcpMutex->Unlock();
            return HTTP_FILE_OTHER_SERVER;
        }
        // With no answer awaited, anything waiting on the socket (the server's close, or bytes
        // nobody asked for) makes the connection unfit for the next request.
        if (m_tcp->GetSocket() >= 0 && (m_outstanding > 0 || SocketInput() == 0)) {
            m_tcpMutex->Unlock();
            return 0;
        }
        qCDebug(lcHttpLib) << "connection to" << m_host << m_port << "is closed or holds stray bytes; connecting anew";
        CloseConnection();
    }
    // A new connection starts with no bytes of an old one.
    m_parser.Reset();
    m_outstanding = 0;
    m_tcpMutex->Unlock();
    m_tcp->SetTimeout(5, 0);
    if (m_tcp->Connect(host, port) < 0)
        return HTTP_FILE_CONNECT_FAILED;
    m_tcp->SetTimeout(0, 0);
    SafeStrCpy(m_host, host);
    m_port = port;
    m_connected = 1;
    if (m_autoStart)
        Start();
    return 0;
}

int32_t HTTPFileProcessor::GetFile(const char *url)
{
    char host[32];
    int32_t port = 0;
    if (SplitUrl(url, host, &port) < 0)
        return HTTP_FILE_INVALID_URL;
    // The request's URI field holds 255 characters; a longer URL would ask for another file.
    if (TextLength(url) > 255)
        return HTTP_FILE_INVALID_URL;
    CAutoLock lock(&m_connectLock);
    const int32_t opened = OpenServerLocked(host, port);
    if (opened < 0)
        return opened;
    int32_t seq;
    {
        CAutoLock lock(&m_seqLock);
        if (++m_seqCounter > 65535)
            m_seqCounter = 1;
        seq = m_seqCounter;
    }
    auto *request = new HTTPRequest;
    request->m_method = HTTP_METHOD_GET;
    SafeStrCpy(request->m_uri, url);
    std::snprintf(request->m_cseq, sizeof request->m_cseq, "%d", seq);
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
    // written before the request is stored.
    m_tcpMutex->Lock();
    const int32_t packet = m_tcp->Send(0, request->GetSendBuffer(), request->GetSendLength());
    if (packet < 0) {
        m_tcpMutex->Unlock();
        request->Release();
        return -1;
    }
    ++m_outstanding;
    request->AddRef();
    {
        CAutoLock lock(&m_pendingLock);
        auto it = m_pending.find(packet);
        if (it != m_pending.end())
            it->second->Release();
        m_pending[packet] = request;
    }
    m_tcpMutex->Unlock();
    request->Release();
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

int32_t HTTPFileProcessor::Run()
{
    if (m_tcp && m_connected.load()) {
        if (m_tcp->Poll() != 0) {
            // Idle: wait up to 5 ms, but wake as soon as the server sends.
            pollfd p {m_tcp->GetSocket(), POLLIN, 0};
            if (p.fd >= 0)
                ::poll(&p, 1, 5);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return 0;
}

int32_t HTTPFileProcessor::OnMessageData(int32_t, int32_t seq, const char *data, int32_t length, int32_t contentLength)
{
    if (m_fileListener)
        m_fileListener->OnFileData(m_id, seq, data, length, contentLength);
    return 0;
}

int32_t HTTPFileProcessor::OnMessageEnd(int32_t, int32_t seq, int32_t status)
{
    if (m_outstanding > 0)
        --m_outstanding;
    // With no other answer awaited, a byte after this answer means its length was not the
    // length of its body: the answer is broken and the connection cannot be read on.
    const bool stray = m_outstanding == 0 && (m_parser.TrailingLength() > 0 || SocketInput() == 1);
    const bool success = status >= 200 && status <= 299 && status != 250;
    if (stray) {
        qCDebug(lcHttpLib) << "bytes follow the answer" << seq << "; closing the connection";
        CloseConnection();
    }
    if (!m_fileListener)
        return 0;
    if (success && !stray)
        m_fileListener->OnFileFinished(m_id, seq, status);
    else
        m_fileListener->OnFileFailed(m_id, seq, success ? 3 : 1);
    return 0;
}

int32_t HTTPFileProcessor::OnMessageBroken(int32_t, int32_t seq)
{
    qCDebug(lcHttpLib) << "answer" << seq << "cannot be read; closing the connection";
    CloseConnection();
    if (m_fileListener)
        m_fileListener->OnFileFailed(m_id, seq, 3);
    return 0;
}

int32_t HTTPFileProcessor::OnRecv(int32_t, int32_t, const char *data, int32_t length)
{
    if (m_outstanding == 0 && !m_parser.IsDiscarding()) {
        // Bytes nobody asked for: the connection is out of step with its requests.
        qCDebug(lcHttpLib) << length << "bytes arrived with no request open; closing the connection";
        CloseConnection();
        return 0;
    }
    m_parser.Feed(data, length);
    return 0;
}

int32_t HTTPFileProcessor::OnClose(int32_t, int32_t)
{
    // Called under the client's mutex just before it closes the socket: no request can be
    // queued on this connection from here on.
    m_connected = 0;
    m_outstanding = 0;
    m_parser.Discard();
    ReleasePending();
    if (m_fileListener)
        m_fileListener->OnFileFailed(m_id, 0, 2);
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
        if (m_file) {
            std::fclose(m_file);
            m_file = nullptr;
        }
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
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (!m_nativePath.isEmpty())
        std::remove(m_nativePath.constData());
}

int CPicFileDownload::downloadFile(const char *url, const char *localPath)
{
    std::lock_guard<std::mutex> one(m_downloadLock);
    if (!safeLocalPath(localPath))
        return HTTP_FILE_OPEN_FAILED;
    bool answered = false;
    int result = attempt(url, localPath, &answered);
    // A kept-open connection that the server had closed takes the request with it: a request
    // that got no byte of an answer is sent once more, on a new connection.
    if ((result == HTTP_FILE_CLOSED || result == HTTP_FILE_SEND_FAILED) && !answered)
        result = attempt(url, localPath, &answered);
    return result;
}

int CPicFileDownload::attempt(const char *url, const char *localPath, bool *answered)
{
    FILE *file = std::fopen(localPath, "wb");
    if (!file)
        return HTTP_FILE_OPEN_FAILED;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_file = file;
        m_nativePath = QByteArray(localPath);
        m_path = QString::fromUtf8(localPath);
        m_result = -1;
        m_signalled = false;
        m_waiting = true;
        m_gotData = false;
    }
    const int32_t seq = m_processor.GetFile(url);
    if (seq < 0) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_waiting = false;
        closeAndRemove();
        return seq;
    }
    std::unique_lock<std::mutex> guard(m_lock);
    const bool ended = m_event.wait_for(guard, std::chrono::milliseconds(5000), [this] { return m_signalled; });
    m_signalled = false;
    *answered = m_gotData;
    if (ended)
        return m_result;
    m_waiting = false;
    guard.unlock();
    // The worker may be inside a report that needs m_lock: stop it without holding it.
    m_processor.DropConnection();
    guard.lock();
    closeAndRemove();
    qCDebug(lcHttpLib) << "download timed out:" << url;
    return HTTP_FILE_TIMEOUT;
}

int32_t CPicFileDownload::OnFileData(int32_t, int32_t, const char *data, int32_t length, int32_t)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_waiting)
        return 0;
    m_gotData = true;
    if (m_file && length > 0)
        std::fwrite(data, 1, size_t(length), m_file);
    return 0;
}

int32_t CPicFileDownload::OnFileFinished(int32_t, int32_t, int32_t)
{
    QString path;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_waiting)
            return 0;
        m_waiting = false;
        if (m_file) {
            const bool written = std::fflush(m_file) == 0 && !std::ferror(m_file);
            std::fclose(m_file);
            m_file = nullptr;
            if (!written) {
                // A full disk is no finished file.
                std::remove(m_nativePath.constData());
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

int32_t CPicFileDownload::OnFileFailed(int32_t, int32_t, int32_t reason)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // A close of the idle connection after a finished download touches nothing.
        if (!m_waiting)
            return 0;
        m_waiting = false;
        closeAndRemove();
        m_result = reason == 1 ? HTTP_FILE_BAD_STATUS : reason == 2 ? HTTP_FILE_CLOSED : HTTP_FILE_BROKEN_ANSWER;
        m_signalled = true;
    }
    m_event.notify_all();
    return 0;
}
