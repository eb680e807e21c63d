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

#include "loopbacksocketserver.h"

Q_DECLARE_LOGGING_CATEGORY(lcCorsett)

namespace corsett {

namespace {

class MapPictureServer : public LoopbackSocketServer
{
public:
    ~MapPictureServer() override { stop(); }

    bool start(const QString &folder, const QByteArray &prefix, quint16 port)
    {
        m_folder = folder;
        m_prefix = prefix;
        return listenOn(port);
    }

private:
    // The picture a request path names: a plain file directly in the maps folder.
    QByteArray picture(const QByteArray &path) const
    {
        if (!path.startsWith(m_prefix))
            return QByteArray();
        const QByteArray name = QByteArray::fromPercentEncoding(path.mid(m_prefix.size()));
        if (name.isEmpty() || name.contains('/') || name.contains('\\') || name.startsWith('.'))
            return QByteArray();
        QFile f(m_folder + QLatin1Char('/') + QString::fromUtf8(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    void serve(int fd) override
    {
        QByteArray in;
        QByteArray request;
        while (readHead(fd, in, &request, 60000, 65536)) {
            const QByteArray body = requestMethod(request) == "GET" ? picture(requestPath(request)) : QByteArray();
            const QByteArray head = body.isEmpty()
                ? QByteArrayLiteral("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n")
                : "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " + QByteArray::number(body.size())
                      + "\r\n\r\n";
            const QByteArray answer = head + body;
            if (!sendAll(fd, answer.constData(), answer.size()))
                break;
        }
    }

    QString m_folder;
    QByteArray m_prefix;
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
