#pragma once
// A server on 127.0.0.1: one thread accepts, each connection gets its own thread running
// serve(), joined once the connection has ended. Every wait is bounded and ends when the
// server stops. A derived class calls stop() in its destructor, before its own members go.
#include <QByteArray>
#include <QList>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

class LoopbackSocketServer
{
public:
    virtual ~LoopbackSocketServer() { stop(); }

    // Listens on the port (0: any free one) and starts accepting.
    bool listenOn(quint16 port)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_listen < 0)
            return false;
        int one = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        if (::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(m_listen, 16) != 0) {
            ::close(m_listen);
            m_listen = -1;
            return false;
        }
        socklen_t len = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_accepter = std::thread([this] { acceptLoop(); });
        return true;
    }

    void stop()
    {
        if (m_stop.exchange(true))
            return;
        if (m_accepter.joinable())
            m_accepter.join();
        std::vector<Connection> threads;
        {
            std::lock_guard<std::mutex> g(m_threadLock);
            threads.swap(m_threads);
        }
        for (Connection &c : threads)
            c.thread.join();
        if (m_listen >= 0)
            ::close(m_listen);
        m_listen = -1;
    }

    quint16 port() const { return m_port; }
    int connections() const { return m_connections.load(); }
    // Connection threads not yet joined: those of open connections, and of ended ones until the
    // accepting thread's next turn (a tenth of a second at most while it waits).
    int threadsHeld() const
    {
        std::lock_guard<std::mutex> g(m_threadLock);
        return int(m_threads.size());
    }

protected:
    // Runs on the connection's own thread; the socket is closed after it returns.
    virtual void serve(int fd) = 0;

    bool stopping() const { return m_stop.load(); }

    bool waitFor(int fd, short events, int ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!m_stop.load()) {
            pollfd p {fd, events, 0};
            if (::poll(&p, 1, 50) > 0)
                return true;
            if (std::chrono::steady_clock::now() >= end)
                return false;
        }
        return false;
    }

    bool sendAll(int fd, const char *data, qint64 size)
    {
        while (size > 0) {
            if (!waitFor(fd, POLLOUT, 10000))
                return false;
            const ssize_t n = ::send(fd, data, size_t(size), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                continue;
            if (n <= 0)
                return false;
            data += n;
            size -= n;
        }
        return true;
    }

    // The next request head from the connection, up to and with its blank line; what came
    // after it stays in `in`. False when the peer closes, is idle for idleMs, sends a head
    // longer than maxHead, or the server stops.
    bool readHead(int fd, QByteArray &in, QByteArray *head, int idleMs, int maxHead = INT_MAX)
    {
        char buf[65536];
        while (!m_stop.load()) {
            const int end = in.indexOf("\r\n\r\n");
            if (end >= 0) {
                *head = in.left(end + 4);
                in.remove(0, end + 4);
                return true;
            }
            if (in.size() > maxHead || !waitFor(fd, POLLIN, idleMs))
                return false;
            const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
                return false;
            if (n > 0)
                in.append(buf, int(n));
        }
        return false;
    }

    // The request line's method and target, the target in origin form ("/a/b" also for
    // "http://host/a/b").
    static QByteArray requestMethod(const QByteArray &head) { return requestLine(head).value(0); }
    static QByteArray requestPath(const QByteArray &head)
    {
        QByteArray path = requestLine(head).value(1);
        const int hostEnd = path.startsWith("http://") ? path.indexOf('/', 7) : -1;
        if (hostEnd > 0)
            path = path.mid(hostEnd);
        return path;
    }

private:
    static QList<QByteArray> requestLine(const QByteArray &head)
    {
        return head.left(head.indexOf("\r\n")).split(' ');
    }

    struct Connection
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };

    // Joins the threads of the connections that have ended: a server that runs as long as the
    // program (the demo's picture host) keeps no thread per connection it ever had.
    void joinEnded()
    {
        std::lock_guard<std::mutex> g(m_threadLock);
        for (auto it = m_threads.begin(); it != m_threads.end();) {
            if (it->ended->load()) {
                it->thread.join(); // it only returns after marking itself ended
                it = m_threads.erase(it);
            } else {
                ++it;
            }
        }
    }

    void acceptLoop()
    {
        while (!m_stop.load()) {
            joinEnded();
            if (!waitFor(m_listen, POLLIN, 100))
                continue;
            const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            ++m_connections;
            auto ended = std::make_shared<std::atomic<bool>>(false);
            std::lock_guard<std::mutex> g(m_threadLock);
            m_threads.push_back({std::thread([this, fd, ended] {
                                     serve(fd);
                                     ::close(fd);
                                     ended->store(true);
                                 }),
                                 ended});
        }
    }

    int m_listen = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop {false};
    std::atomic<int> m_connections {0};
    std::thread m_accepter;
    mutable std::mutex m_threadLock;
    std::vector<Connection> m_threads;
};
