#pragma once
// A small HTTP server on 127.0.0.1 for tests and benchmarks: it reads the requests of each
// connection (keep-alive) and writes what the handler answers, one request after the other
// in the order they came (a request sent before the previous answer waits its turn).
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
        int headSplitDelayMs = 0; // the head goes in two packets, this far apart
        int bodyDelayMs = 0;      // wait between the head and the body
        QByteArray extra;         // bytes nobody asked for, written after the body
        int extraDelayMs = 0;     // wait between the body and the extra bytes
    };
    struct Received
    {
        int connection; // 1 for the first connection accepted, and so on
        QByteArray head;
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
        QList<QByteArray> heads;
        for (const Received &r : m_requests)
            heads.append(r.head);
        return heads;
    }
    QList<Received> received()
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_requests;
    }
    // Answers whose extra bytes have been written.
    int extrasSent() const { return m_extrasSent.load(); }

private:
    void serve(int fd) override
    {
        const int connection = ++m_accepted;
        QByteArray in;
        QByteArray request;
        while (readHead(fd, in, &request, 30000)) {
            {
                std::lock_guard<std::mutex> g(m_lock);
                m_requests.append({connection, request});
            }
            const Answer a = m_handler(requestPath(request), request);
            if (a.delayMs > 0 && !waitForStop(a.delayMs))
                break;
            const QByteArray head = a.head + "\r\n\r\n";
            const int first = a.headSplitDelayMs > 0 ? head.size() / 2 : head.size();
            if (!sendAll(fd, head.constData(), first))
                break;
            if (first < head.size()
                && (!waitForStop(a.headSplitDelayMs) || !sendAll(fd, head.constData() + first, head.size() - first)))
                break;
            if (a.bodyDelayMs > 0 && !waitForStop(a.bodyDelayMs))
                break;
            if (a.closeMidBody) {
                sendAll(fd, a.body.constData(), a.body.size() / 2);
                break;
            }
            bool sent = true;
            for (qint64 i = 0; i < a.repeatBody && sent; ++i)
                sent = sendAll(fd, a.body.constData(), a.body.size());
            if (sent && !a.extra.isEmpty()) {
                sent = waitForStop(a.extraDelayMs) && sendAll(fd, a.extra.constData(), a.extra.size());
                ++m_extrasSent;
            }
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
    QList<Received> m_requests;
    std::atomic<int> m_accepted {0};
    std::atomic<int> m_extrasSent {0};
};
