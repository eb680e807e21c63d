// Snapshots of the demo devices: the download address of a picture record and the loopback
// HTTP server that answers those addresses with JPEG pictures drawn from the test picture.
#include "corsett.h"
#include "corsett_control.h"
#include "corsett_picturecontrol.h"
#include "engine.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <cstring>

using corsett::Engine;
using CorsettControl::PictureReply;

namespace {

// Shared by the control calls, the server thread and P_Client_GetPictureURL; every field is read
// and written under `mutex`. `open` counts requests whose head was read and that are neither
// answered nor dropped yet, `atOnce` is the highest `open` reached, and `dropped` counts requests
// the client closed before their answer.
struct PictureState
{
    QMutex mutex;
    // Not null exactly while a server runs; startLocked and baseUrl take it as the test for a
    // running server.
    QThread *thread = nullptr;
    QTcpServer *server = nullptr;  // lives on `thread`
    QString serverBase;
    // When not empty, baseUrl returns it ahead of any running server.
    QString baseOverride;
    // Newest first, since scriptPictureReply prepends: the first suffix that matches wins, so a
    // newer script for the same suffix shadows an older one.
    QList<QPair<QString, PictureReply>> scripts;
    QStringList requests;
    int open = 0;
    int atOnce = 0;
    int dropped = 0;
    // pictures.json is read at most once, until stopPictureServer clears this, so a missing file
    // or one without a server part is not read again for each address.
    bool demoTried = false;

    // Runs at process exit for the function-local static; by then stop usually finds no
    // application and takes its short branch.
    ~PictureState() { stop(); }
    void stop();
};

PictureState &state()
{
    static PictureState s;
    return s;
}

// The pointers are taken and cleared under the lock, and the thread is handled outside it:
// handlers on the server thread take the same mutex, so waiting for that thread while holding it
// could block both.
void PictureState::stop()
{
    QThread *t = nullptr;
    QTcpServer *srv = nullptr;
    {
        QMutexLocker lock(&mutex);
        t = thread;
        srv = server;
        thread = nullptr;
        server = nullptr;
        serverBase.clear();
    }
    // Nothing runs: this is also the path of a second call, as from the post routine followed by
    // the destructor.
    if (!t)
        return;
    if (!QCoreApplication::instance()) {
        // At process exit: end the thread and leave its objects to the process.
        t->quit();
        // A bounded wait, so exit does not hang on a loop that no longer answers.
        t->wait(2000);
        return;
    }
    // The server and its sockets go with the thread's last deferred deletions.
    QMetaObject::invokeMethod(srv, [srv] {
        // Runs on the server thread; quitting after deleteLater lets the loop still process that
        // deferred deletion before it ends.
        srv->close();
        srv->deleteLater();
        QThread::currentThread()->quit();
    }, Qt::QueuedConnection);
    // Unbounded wait, so the caller must not be the server thread itself: only that thread's loop
    // can run the queued quit.
    t->wait();
    delete t;
}

// Picture of a snapshot: the channel's test picture at the time in the file name.
QByteArray drawSnapshot(const QString &channelId, const QDateTime &time)
{
    // Stays empty when the channel or its device is unknown; the picture is still drawn, without a
    // title.
    QString title;
    {
        // The engine lock is held only while the title is read, not while drawing.
        Engine &e = Engine::instance();
        QMutexLocker lock(&e.mutex);
        const corsett::DemoChannel *c = e.channel(channelId);
        const corsett::DemoDevice *d = c ? e.device(c->deviceId) : nullptr;
        if (d)
            title = d->title + QStringLiteral(" / ") + c->title;
    }
    QImage image = corsett::testPicture(title, channelId, time, 0, true);
    // The time line of the test picture names a snapshot instead of a playback.
    QPainter p(&image);
    // The same rectangle is filled with the channel's colour and written over, so the test
    // picture's own time text is covered.
    p.fillRect(QRect(10, 85, image.width() - 20, 24), corsett::testPictureColor(channelId));
    p.setPen(Qt::white);
    QFont font = p.font();
    font.setPixelSize(16);
    p.setFont(font);
    p.drawText(QRect(10, 85, image.width() - 20, 24), Qt::AlignLeft,
               QStringLiteral("Snapshot ") + time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    // The painter is ended before the image is saved.
    p.end();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // JPEG at quality 85; if saving fails the returned bytes are empty.
    image.save(&buffer, "JPG", 85);
    return jpeg;
}

// "/snapshot/<device>/<channel>/<file>": the picture of that channel at the file name's time
// (the first 14 digits, yyyyMMddhhmmss). Empty for any other path.
QByteArray snapshotOfPath(const QString &path)
{
    // A path starts with '/', so "/snapshot/d/0/f.jpg" splits into five parts with an empty first
    // one; a query string is not stripped and ends up in the file name.
    const QStringList parts = path.split(QLatin1Char('/'));
    if (parts.size() != 5 || parts.at(1) != QLatin1String("snapshot"))
        return QByteArray();
    // Device and file are decoded as P_Client_GetPictureURL encoded them; the channel part is a
    // plain number, an index into the device's channel list.
    const QString deviceId = QUrl::fromPercentEncoding(parts.at(2).toUtf8());
    bool ok = false;
    const int number = parts.at(3).toInt(&ok);
    const QString file = QUrl::fromPercentEncoding(parts.at(4).toUtf8());
    QString channelId;
    {
        Engine &e = Engine::instance();
        QMutexLocker lock(&e.mutex);
        const corsett::DemoDevice *d = e.device(deviceId);
        if (!ok || !d || number < 0 || number >= d->channels.size())
            return QByteArray();
        channelId = d->channels.at(number);
    }
    // The first run of 14 digits anywhere in the file name is read as local time.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("(\\d{14})")).match(file);
    QDateTime time = m.hasMatch() ? QDateTime::fromString(m.captured(1), QStringLiteral("yyyyMMddhhmmss"))
                                  : QDateTime();
    // No 14 digits, or digits that are no valid time (a month of 13, say), give a fixed time
    // instead.
    if (!time.isValid())
        time = QDateTime(QDate(2026, 1, 1), QTime(0, 0));
    return drawSnapshot(channelId, time);
}

void answer(QTcpSocket *socket, int status, const QByteArray &body)
{
    // Any status other than 200 and 404 is sent with the reason "Error".
    const QByteArray reason = status == 200 ? "OK" : status == 404 ? "Not Found" : "Error";
    socket->write("HTTP/1.1 " + QByteArray::number(status) + " " + reason
                  + "\r\nContent-Type: " + (status == 200 ? "image/jpeg" : "text/plain")
                  + "\r\nContent-Length: " + QByteArray::number(body.size())
                  + "\r\nConnection: close\r\n\r\n" + body);
    // One request per connection, as the head says: disconnectFromHost sends what was written
    // before it closes.
    socket->disconnectFromHost();
}

// One connection: reads the request head, then answers it as scripted or with the picture.
void serve(QTcpSocket *socket)
{
    // Heap cells shared by the three handlers and freed when the socket is destroyed. `counted`
    // marks the request as entered in the counters; `answered` marks that `open` was already
    // decremented, so each counted request decrements it exactly once, by send or by disconnected.
    auto *head = new QByteArray;
    auto *answered = new bool(false);
    auto *counted = new bool(false);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, head, answered, counted] {
        // Only the first complete head is handled; later bytes on the connection are ignored.
        if (*counted)
            return;
        head->append(socket->readAll());
        // A head over 16384 bytes without its blank line ends the connection; it is never counted.
        if (head->size() > 16384) {
            socket->abort();
            return;
        }
        if (!head->contains("\r\n\r\n"))
            return;
        // The request line "GET <path> HTTP/1.1" gives the path as its second word.
        const QList<QByteArray> line = head->left(head->indexOf("\r\n")).split(' ');
        const QString path = line.size() >= 2 ? QString::fromLatin1(line.at(1)) : QString();
        PictureReply reply;
        bool scripted = false;
        {
            PictureState &s = state();
            QMutexLocker lock(&s.mutex);
            *counted = true;
            s.requests << path;
            // With two requests open, `open` becomes 3 and `atOnce` is raised to 3 if it was
            // lower.
            s.atOnce = qMax(s.atOnce, ++s.open);
            for (const auto &entry : qAsConst(s.scripts))
                if (path.endsWith(entry.first)) {
                    reply = entry.second;
                    scripted = true;
                    break;
                }
        }
        // Nothing is sent: the request stays open until the client closes, and the disconnected
        // handler then counts it as dropped.
        if (reply.hang)
            return;
        QByteArray body = reply.body;
        int status = reply.status;
        // A status of 200 with no scripted body gets the drawn picture. An unscripted path that
        // names no snapshot becomes 404, while a scripted one answers 200 with an empty body;
        // other scripted statuses send their body as given.
        if (status == 200 && body.isEmpty()) {
            body = snapshotOfPath(path);
            if (body.isEmpty() && !scripted)
                status = 404;
        }
        // A delayed send can run after the socket is gone; the guard is then null.
        QPointer<QTcpSocket> guard(socket);
        auto send = [guard, answered, status, body] {
            if (!guard || *answered)
                return;
            *answered = true;
            {
                PictureState &s = state();
                QMutexLocker lock(&s.mutex);
                --s.open;
            }
            answer(guard, status, body);
        };
        // The timer has the socket as context, so it does not fire once the socket is destroyed.
        if (reply.delayMs > 0)
            QTimer::singleShot(reply.delayMs, socket, send);
        else
            send();
    });
    // Also runs after an answer of ours, when only the deleteLater applies; a counted request not
    // yet answered is counted as dropped here.
    QObject::connect(socket, &QTcpSocket::disconnected, socket, [socket, answered, counted] {
        if (*counted && !*answered) {
            PictureState &s = state();
            QMutexLocker lock(&s.mutex);
            --s.open;
            ++s.dropped;
            *answered = true;
        }
        socket->deleteLater();
    });
    // Frees the shared cells once neither handler can run any more.
    QObject::connect(socket, &QObject::destroyed, [head, answered, counted] {
        delete head;
        delete answered;
        delete counted;
    });
}

// The server ends with the application, while its event loops can still take the close.
void stopWithApplication()
{
    // Registered as a post routine, so it runs while the application object still exists and stop
    // takes its queued branch.
    state().stop();
}

// The caller holds s.mutex. If a server already runs, its base is returned and the port is
// ignored.
QString startLocked(PictureState &s, quint16 port)
{
    if (s.thread)
        return s.serverBase;
    auto *thread = new QThread;
    thread->setObjectName(QStringLiteral("CorsettPictures"));
    // Created and listening on the calling thread so a failure is known at once; it is moved to
    // its thread after that.
    auto *server = new QTcpServer;
    // Port 0 takes any free port; serverPort then reports the one chosen.
    if (!server->listen(QHostAddress::LocalHost, port)) {
        delete server;
        delete thread;
        return QString();
    }
    // The server is the context, so after the move this runs on the server thread, and the sockets
    // it takes are handled there too.
    QObject::connect(server, &QTcpServer::newConnection, server, [server] {
        while (QTcpSocket *socket = server->nextPendingConnection())
            serve(socket);
    });
    server->moveToThread(thread);
    thread->start();
    // Without an application no post routine is registered, and only the destructor of the static
    // state stops the server.
    if (QCoreApplication::instance())
        qAddPostRoutine(stopWithApplication);
    s.thread = thread;
    s.server = server;
    s.serverBase = QStringLiteral("http://127.0.0.1:%1").arg(server->serverPort());
    return s.serverBase;
}

// Base of the addresses handed out: a test's override, else the running server, else the one
// the demo data names ({"server": {"port": n}} in "pictures.json"; 0 takes any free port).
QString baseUrl()
{
    PictureState &s = state();
    QMutexLocker lock(&s.mutex);
    if (!s.baseOverride.isEmpty())
        return s.baseOverride;
    // A running server, or an earlier attempt that found no file or failed to listen, answers
    // without reading the file again; after a failed attempt the answer is empty.
    if (s.thread || s.demoTried)
        return s.serverBase;
    s.demoTried = true;
    QFile f(Engine::instance().demoDir() + QStringLiteral("/pictures.json"));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QJsonObject server = QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("server")).toObject();
    if (server.isEmpty())
        return QString();
    const int port = server.value(QStringLiteral("port")).toInt(0);
    // The port is clamped: 70000 gives 65535, a negative one gives 0, any free port.
    return startLocked(s, quint16(qBound(0, port, 65535)));
}

} // namespace

extern "C" {

int32_t P_Client_GetPictureURL(char *pUrl, const char *pDeviceId, int32_t nChannel, int32_t nReserved,
                               const char *pFileName)
{
    Engine &e = Engine::instance();
    const QString deviceId = pDeviceId ? QString::fromLocal8Bit(corsett::boundedBytes(pDeviceId, P_CLIENT_ID_LEN))
                                       : QString();
    const QByteArray file = pFileName ? corsett::boundedBytes(pFileName, 4096) : QByteArray();
    const QStringList args{deviceId, QString::number(nChannel), QString::number(nReserved),
                           QString::fromUtf8(file)};
    int scripted = 0;
    // A scripted result returns before any check, and pUrl is not written.
    if (e.takeScripted("P_Client_GetPictureURL", &scripted))
        return e.record("P_Client_GetPictureURL", args, scripted);
    if (!pUrl || file.isEmpty())
        return e.record("P_Client_GetPictureURL", args, P_CLIENT_ERR_BAD_ARGUMENT);
    {
        // Session, device, channel and right are checked under the engine lock; the base is
        // fetched after that lock is released.
        QMutexLocker lock(&e.mutex);
        if (int bad = e.sessionCheck())
            return e.record("P_Client_GetPictureURL", args, bad);
        const corsett::DemoDevice *d = e.device(deviceId);
        if (!d || nChannel < 0 || nChannel >= d->channels.size())
            return e.record("P_Client_GetPictureURL", args, P_CLIENT_ERR_NOT_FOUND);
        if (!e.hasRight(deviceId, 9002, nChannel))
            return e.record("P_Client_GetPictureURL", args, P_CLIENT_ERR_NO_RIGHT);
    }
    const QString base = baseUrl();
    if (base.isEmpty())
        return e.record("P_Client_GetPictureURL", args, P_CLIENT_ERR_NOT_READY);
    // Device "a b", channel 2 and file "x.jpg" give base + "/snapshot/a%20b/2/x.jpg".
    // Percent-encoding turns '/' into %2F, so the path keeps the five parts snapshotOfPath needs.
    const QByteArray url = base.toUtf8() + "/snapshot/" + QUrl::toPercentEncoding(deviceId) + "/"
                           + QByteArray::number(nChannel) + "/" + QUrl::toPercentEncoding(QString::fromUtf8(file));
    // A longer address is cut to 1023 bytes plus the terminator, and the result is still 0.
    const int n = qMin(url.size(), P_CLIENT_PICTURE_URL_LEN - 1);
    std::memcpy(pUrl, url.constData(), size_t(n));
    pUrl[n] = '\0';
    return e.record("P_Client_GetPictureURL", args, 0);
}

} // extern "C"

namespace CorsettControl {

QString startPictureServer()
{
    PictureState &s = state();
    QMutexLocker lock(&s.mutex);
    // Port 0: any free port; a server already running is kept, and its base is returned.
    return startLocked(s, 0);
}

void stopPictureServer()
{
    state().stop();
    QMutexLocker lock(&state().mutex);
    // The next address asked for reads pictures.json again and may start the demo server.
    state().demoTried = false;
}

void setPictureBaseUrl(const QString &base)
{
    QMutexLocker lock(&state().mutex);
    state().baseOverride = base;
}

void scriptPictureReply(const QString &pathSuffix, const PictureReply &reply)
{
    QMutexLocker lock(&state().mutex);
    // Prepended, so this script is found before older ones whose suffix also matches.
    state().scripts.prepend(qMakePair(pathSuffix, reply));
}

void clearPictureReplies()
{
    QMutexLocker lock(&state().mutex);
    state().scripts.clear();
}

QStringList pictureRequests()
{
    QMutexLocker lock(&state().mutex);
    return state().requests;
}

int pictureRequestsAtOnce()
{
    QMutexLocker lock(&state().mutex);
    return state().atOnce;
}

int pictureRequestsDropped()
{
    QMutexLocker lock(&state().mutex);
    return state().dropped;
}

void clearPictureRequests()
{
    PictureState &s = state();
    QMutexLocker lock(&s.mutex);
    s.requests.clear();
    // Reset to the requests still open rather than to zero, since those are still counted as open
    // until they end.
    s.atOnce = s.open;
    s.dropped = 0;
}

// Draws directly; no session or right is checked.
QByteArray snapshotJpeg(const QString &channelId, const QDateTime &time)
{
    return drawSnapshot(channelId, time);
}

} // namespace CorsettControl
