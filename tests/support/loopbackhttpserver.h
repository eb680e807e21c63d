#pragma once
// A small HTTP server on 127.0.0.1 for tests and benchmarks: it reads the requests of each
// connection (keep-alive) and writes what the handler answers, one request after the other
// in the order they came (a request sent before the previous answer waits its turn).
#include "loopbacksocketserver.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>
#include <netinet/tcp.h>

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
        // A head and its body go out at once, not held back until the client acknowledges.
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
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

// A web server that no one here wrote, serving the folder root() on 127.0.0.1 at a free port,
// with its configuration, pid, logs and temporary files in a temporary folder of its own (so
// it runs as root and as any other user): Debian's nginx (keep-alive on), or Python's
// http.server (HTTP/1.0, the connection closed after each answer).
class ExternalHttpServer
{
public:
    enum Kind { Nginx, PythonHttp };

    explicit ExternalHttpServer(Kind kind) : m_kind(kind) { QDir(m_dir.path()).mkpath(QStringLiteral("www")); }
    ~ExternalHttpServer() { stop(); }

    // The nginx program, or empty when it is not installed (scripts/install-deps installs it).
    static QString nginxProgram()
    {
        const QString found = QStandardPaths::findExecutable(QStringLiteral("nginx"),
                                                             {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin")});
        return found.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("nginx")) : found;
    }

    QString root() const { return m_dir.path() + QStringLiteral("/www"); }
    bool writeFile(const QString &name, const QByteArray &bytes) const
    {
        QFile f(root() + QLatin1Char('/') + name);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }

    // Starts the server and waits until it accepts connections; false with error() saying why.
    bool start()
    {
        // A free port can be taken by someone else before the server binds it: try another.
        for (int attempt = 0; attempt < 5; ++attempt) {
            stop();
            m_port = freePort();
            if (m_port == 0) {
                m_error = QStringLiteral("no free port on 127.0.0.1");
                return false;
            }
            if (!launch())
                return false;
            if (waitUntilAccepting())
                return true;
            stop();
        }
        return false;
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

    quint16 port() const { return m_port; }
    QByteArray url(const QByteArray &path) const
    {
        return "http://127.0.0.1:" + QByteArray::number(m_port) + path;
    }
    QString error() const { return m_error; }

private:
    static quint16 freePort()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return 0;
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        quint16 port = 0;
        if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0
            && ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
            port = ntohs(a.sin_port);
        ::close(fd);
        return port;
    }

    bool launch()
    {
        const QString dir = m_dir.path();
        QString program;
        QStringList arguments;
        if (m_kind == Nginx) {
            program = nginxProgram();
            if (program.isEmpty()) {
                m_error = QStringLiteral("nginx is not installed (scripts/install-deps installs nginx-light)");
                return false;
            }
            // One process that never changes its user (no master), so it reads the temporary
            // folder also when started as root; nothing is written outside that folder.
            const QString conf = QStringLiteral(
                "daemon off;\n"
                "master_process off;\n"
                "worker_processes 1;\n"
                "pid \"%1/nginx.pid\";\n"
                "error_log \"%1/error.log\";\n"
                "events { worker_connections 256; }\n"
                "http {\n"
                "  access_log off;\n"
                "  client_body_temp_path \"%1/body\";\n"
                "  proxy_temp_path \"%1/proxy\";\n"
                "  fastcgi_temp_path \"%1/fastcgi\";\n"
                "  uwsgi_temp_path \"%1/uwsgi\";\n"
                "  scgi_temp_path \"%1/scgi\";\n"
                "  default_type application/octet-stream;\n"
                "  sendfile on;\n"
                "  tcp_nopush on;\n"
                "  keepalive_timeout 65;\n"
                "  keepalive_requests 100000;\n"
                "  server {\n"
                "    listen 127.0.0.1:%2;\n"
                "    root \"%1/www\";\n"
                "  }\n"
                "}\n").arg(dir).arg(m_port);
            QFile f(dir + QStringLiteral("/nginx.conf"));
            if (!f.open(QIODevice::WriteOnly) || f.write(conf.toUtf8()) < 0) {
                m_error = QStringLiteral("cannot write the nginx configuration");
                return false;
            }
            f.close();
            arguments = QStringList {QStringLiteral("-p"), dir, QStringLiteral("-e"), dir + QStringLiteral("/error.log"),
                         QStringLiteral("-c"), dir + QStringLiteral("/nginx.conf")};
        } else {
            program = QStandardPaths::findExecutable(QStringLiteral("python3"));
            arguments = QStringList {QStringLiteral("-m"), QStringLiteral("http.server"), QString::number(m_port),
                         QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("--directory"), root()};
        }
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setStandardOutputFile(dir + QStringLiteral("/output.log"));
        m_process.start(program, arguments);
        if (!m_process.waitForStarted(10000)) {
            m_error = program + QStringLiteral(" does not start: ") + m_process.errorString();
            return false;
        }
        return true;
    }

    // True once a connection is accepted; false when the process ends first or after 20 s.
    bool waitUntilAccepting()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            if (m_process.waitForFinished(20) || m_process.state() == QProcess::NotRunning)
                break;
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a {};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(m_port);
            const bool accepted = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
            if (fd >= 0)
                ::close(fd);
            if (accepted)
                return true;
        }
        QFile log(m_dir.path() + (m_kind == Nginx ? QStringLiteral("/error.log") : QStringLiteral("/output.log")));
        log.open(QIODevice::ReadOnly);
        m_error = QStringLiteral("the server did not start on port %1: %2").arg(m_port).arg(QString::fromUtf8(log.readAll()));
        return false;
    }

    Kind m_kind;
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_error;
};
