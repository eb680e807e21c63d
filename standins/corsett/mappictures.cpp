// The demo server's map picture host: while the demo program runs, the pictures of its
// "maps" folder are served over HTTP at the loopback address and port that the demo e-map
// document names as its picture root. Only the program beside its own demo data starts it;
// test programs never bind that port.
#include "mappictures.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcCorsett)

namespace corsett {

namespace {

class MapPictureServer
{
public:
    ~MapPictureServer() { stop(); }

    bool start(const QString &folder, const QByteArray &prefix, quint16 port)
    {
        m_folder = folder;
        m_prefix = prefix;
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_listen < 0)
            return false;
        int one = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        if (::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(m_listen, 8) != 0) {
            ::close(m_listen);
            m_listen = -1;
            return false;
        }
        m_accepter = std::thread([this] { acceptLoop(); });
        return true;
    }

    void stop()
    {
        if (m_stop.exchange(true))
            return;
        if (m_accepter.joinable())
            m_accepter.join();
        std::vector<std::thread> threads;
        {
            std::lock_guard<std::mutex> g(m_lock);
            threads.swap(m_threads);
        }
        for (std::thread &t : threads)
            t.join();
        if (m_listen >= 0)
            ::close(m_listen);
        m_listen = -1;
    }

private:
    bool waitFor(int fd, short events, int ms)
    {
        for (int waited = 0; !m_stop.load() && waited < ms; waited += 100) {
            pollfd p {fd, events, 0};
            if (::poll(&p, 1, 100) > 0)
                return true;
        }
        return false;
    }

    bool sendAll(int fd, const QByteArray &data)
    {
        const char *p = data.constData();
        qint64 left = data.size();
        while (left > 0) {
            if (!waitFor(fd, POLLOUT, 10000))
                return false;
            const ssize_t n = ::send(fd, p, size_t(left), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                continue;
            if (n <= 0)
                return false;
            p += n;
            left -= n;
        }
        return true;
    }

    void acceptLoop()
    {
        while (!m_stop.load()) {
            if (!waitFor(m_listen, POLLIN, 200))
                continue;
            const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            std::lock_guard<std::mutex> g(m_lock);
            m_threads.emplace_back([this, fd] { serve(fd); });
        }
    }

    // The picture a request path names: a plain file directly in the maps folder.
    QByteArray picture(QByteArray path) const
    {
        if (path.startsWith("http://")) {
            const int slash = path.indexOf('/', 7);
            path = slash > 0 ? path.mid(slash) : QByteArray();
        }
        if (!path.startsWith(m_prefix))
            return QByteArray();
        const QByteArray name = QByteArray::fromPercentEncoding(path.mid(m_prefix.size()));
        if (name.isEmpty() || name.contains('/') || name.contains('\\') || name.startsWith('.'))
            return QByteArray();
        QFile f(m_folder + QLatin1Char('/') + QString::fromUtf8(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    void serve(int fd)
    {
        QByteArray in;
        char buf[8192];
        while (!m_stop.load()) {
            const int end = in.indexOf("\r\n\r\n");
            if (end < 0) {
                if (in.size() > 65536 || !waitFor(fd, POLLIN, 60000))
                    break;
                const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
                    break;
                if (n > 0)
                    in.append(buf, int(n));
                continue;
            }
            const QByteArray line = in.left(in.indexOf("\r\n"));
            in.remove(0, end + 4);
            const QList<QByteArray> parts = line.split(' ');
            const QByteArray body = parts.value(0) == "GET" ? picture(parts.value(1)) : QByteArray();
            const QByteArray head = body.isEmpty()
                ? QByteArrayLiteral("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n")
                : "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " + QByteArray::number(body.size())
                      + "\r\n\r\n";
            if (!sendAll(fd, head + body))
                break;
        }
        ::close(fd);
    }

    QString m_folder;
    QByteArray m_prefix;
    int m_listen = -1;
    std::atomic<bool> m_stop {false};
    std::thread m_accepter;
    std::mutex m_lock;
    std::vector<std::thread> m_threads;
};

MapPictureServer *g_server = nullptr;

void stopAtExit()
{
    delete g_server;
    g_server = nullptr;
}

} // namespace

bool mapPictureRoot(const QByteArray &emapDocument, quint16 *port, QByteArray *prefix)
{
    static const QRegularExpression root(
        QStringLiteral("imgRoot=\"http://127\\.0\\.0\\.1:(\\d{1,5})(/[^\"]*)\""));
    const QRegularExpressionMatch m = root.match(QString::fromLatin1(emapDocument));
    if (!m.hasMatch())
        return false;
    const uint p = m.captured(1).toUInt();
    if (p == 0 || p > 65535)
        return false;
    if (port)
        *port = quint16(p);
    if (prefix) {
        *prefix = m.captured(2).toLatin1();
        if (!prefix->endsWith('/'))
            *prefix += '/';
    }
    return true;
}

void startMapPictureServer(const QString &demoDir, const QByteArray &emapDocument)
{
    // The program beside its own demo data only: test programs run side by side and leave the
    // demo program's port alone.
    if (g_server || !QCoreApplication::instance()
        || qEnvironmentVariable("CORSETT_DEMO_DECODERS") == QLatin1String("0"))
        return;
    const QString beside = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/demo-server")).canonicalPath();
    if (beside.isEmpty() || QDir(demoDir).canonicalPath() != beside)
        return;
    quint16 port = 0;
    QByteArray prefix;
    if (!mapPictureRoot(emapDocument, &port, &prefix))
        return;
    auto *server = new MapPictureServer;
    if (!server->start(demoDir + QStringLiteral("/maps"), prefix, port)) {
        qCWarning(lcCorsett) << "Corsett: the map pictures cannot be served on 127.0.0.1 port" << port;
        delete server;
        return;
    }
    g_server = server;
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] { stopAtExit(); });
    std::atexit(stopAtExit);
    qCDebug(lcCorsett) << "Corsett: map pictures on 127.0.0.1 port" << port;
}

} // namespace corsett
