#pragma once
// A small HTTP server on 127.0.0.1 for tests and benchmarks. Each connection gets a thread
// that reads requests (keep-alive) and writes what the handler answers. Every wait is
// bounded and ends when the server stops.
#include <QByteArray>
#include <QList>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

class LoopbackHttpServer
{
public:
    struct Answer
    {
        QByteArray head;      // status line and header lines, without the blank line
        QByteArray body;
        int delayMs = 0;      // wait before answering
        bool closeAfter = false;
        bool closeMidBody = false; // write half the body, then close
        qint64 repeatBody = 1; // the body is written this many times
    };
    using Handler = std::function<Answer(const QByteArray &path, const QByteArray &request)>;

    ~LoopbackHttpServer() { stop(); }

    static Answer ok(const QByteArray &body, int status = 200, const QByteArray &reason = "OK")
    {
        Answer a;
        a.head = "HTTP/1.1 " + QByteArray::number(status) + " " + reason + "\r\nContent-Length: "
                 + QByteArray::number(body.size());
        a.body = body;
        return a;
    }

    bool start(Handler handler)
    {
        m_handler = std::move(handler);
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_listen < 0)
            return false;
        int one = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        if (::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(m_listen, 16) != 0)
            return false;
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
        std::vector<std::thread> threads;
        {
            std::lock_guard<std::mutex> g(m_lock);
            threads.swap(m_threads);
        }
        for (auto &t : threads)
            t.join();
        if (m_listen >= 0)
            ::close(m_listen);
        m_listen = -1;
    }

    quint16 port() const { return m_port; }
    QByteArray url(const QByteArray &path) const
    {
        return "http://127.0.0.1:" + QByteArray::number(m_port) + path;
    }
    QList<QByteArray> requests()
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_requests;
    }
    int connections() const { return m_connections.load(); }

private:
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

    void acceptLoop()
    {
        while (!m_stop.load()) {
            if (!waitFor(m_listen, POLLIN, 100))
                continue;
            const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            ++m_connections;
            std::lock_guard<std::mutex> g(m_lock);
            m_threads.emplace_back([this, fd] { serve(fd); });
        }
    }

    void serve(int fd)
    {
        QByteArray in;
        char buf[65536];
        while (!m_stop.load()) {
            const int end = in.indexOf("\r\n\r\n");
            if (end < 0) {
                if (!waitFor(fd, POLLIN, 30000))
                    break;
                const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
                    break;
                if (n > 0)
                    in.append(buf, int(n));
                continue;
            }
            const QByteArray request = in.left(end + 4);
            in.remove(0, end + 4);
            {
                std::lock_guard<std::mutex> g(m_lock);
                m_requests.append(request);
            }
            const QList<QByteArray> start = request.left(request.indexOf("\r\n")).split(' ');
            QByteArray path = start.value(1);
            const int hostEnd = path.startsWith("http://") ? path.indexOf('/', 7) : -1;
            if (hostEnd > 0)
                path = path.mid(hostEnd);
            const Answer a = m_handler(path, request);
            if (a.delayMs > 0 && !waitForStop(a.delayMs))
                break;
            const QByteArray head = a.head + "\r\n\r\n";
            if (!sendAll(fd, head.constData(), head.size()))
                break;
            if (a.closeMidBody) {
                sendAll(fd, a.body.constData(), a.body.size() / 2);
                break;
            }
            bool sent = true;
            for (qint64 i = 0; i < a.repeatBody && sent; ++i)
                sent = sendAll(fd, a.body.constData(), a.body.size());
            if (!sent || a.closeAfter)
                break;
        }
        ::close(fd);
    }

    // True when the time passed, false when the server stops first.
    bool waitForStop(int ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            if (m_stop.load())
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    Handler m_handler;
    int m_listen = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop {false};
    std::atomic<int> m_connections {0};
    std::thread m_accepter;
    std::mutex m_lock;
    std::vector<std::thread> m_threads;
    QList<QByteArray> m_requests;
};
