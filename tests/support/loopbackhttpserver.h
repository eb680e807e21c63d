#pragma once
// A small HTTP server on 127.0.0.1 for tests and benchmarks: it reads the requests of each
// connection (keep-alive) and writes what the handler answers.
#include "loopbacksocketserver.h"

#include <QByteArray>
#include <QList>

#include <functional>

class LoopbackHttpServer : public LoopbackSocketServer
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

    ~LoopbackHttpServer() override { stop(); }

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
        return listenOn(0);
    }

    QByteArray url(const QByteArray &path) const
    {
        return "http://127.0.0.1:" + QByteArray::number(port()) + path;
    }
    QList<QByteArray> requests()
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_requests;
    }

private:
    void serve(int fd) override
    {
        QByteArray in;
        QByteArray request;
        while (readHead(fd, in, &request, 30000)) {
            {
                std::lock_guard<std::mutex> g(m_lock);
                m_requests.append(request);
            }
            const Answer a = m_handler(requestPath(request), request);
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
    }

    // True when the time passed, false when the server stops first.
    bool waitForStop(int ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            if (stopping())
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    Handler m_handler;
    std::mutex m_lock;
    QList<QByteArray> m_requests;
};
