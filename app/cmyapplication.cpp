#include "cmyapplication.h"

#include "csplashscreen.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTextStream>
#include <QTimer>

CMyApplication::CMyApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Client"));
    notifyRunningInstance();
    listen();
    m_splash = new CSplashScreen;
}

CMyApplication::~CMyApplication()
{
    delete m_splash;
}

void CMyApplication::notifyRunningInstance()
{
    QLocalSocket socket;
    socket.connectToServer(applicationName(), QIODevice::ReadWrite);
    if (!socket.waitForConnected(500))
        return;
    m_runningInstanceAnswered = true;
    QTextStream out(&socket);
    const QStringList args = arguments();
    if (args.size() < 2) {
        out << QString();
        out.flush();
        socket.waitForBytesWritten(1000);
        return;
    }
    for (const QString &arg : args) {
        if (arg == QLatin1String("-Auto")) {
            out << args.last();
            out.flush();
            socket.waitForBytesWritten(1000);
        }
    }
}

void CMyApplication::listen()
{
    m_server = new QLocalServer(this);
    // Only the same user may talk to this instance.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &CMyApplication::newLocalSocketConnection);
    // Binding with access options replaces an existing socket file, so a name that is in use
    // is checked first: a live instance keeps it (this one then runs without a local server),
    // a file that nobody answers on is stale and removed.
    if (m_runningInstanceAnswered || !takeOverStaleName()) {
        // The other instance (for a restart: the old one on its way out) keeps the name until
        // it stops answering; this one takes it over then.
        auto *retry = new QTimer(this);
        retry->setInterval(1000);
        connect(retry, &QTimer::timeout, this, [this, retry] {
            if (takeOverStaleName())
                retry->deleteLater();
        });
        retry->start();
    }
}

bool CMyApplication::takeOverStaleName()
{
    QLocalSocket probe;
    probe.connectToServer(applicationName());
    if (probe.waitForConnected(500)) {
        // Someone answers: say "-Auto", which a running instance ignores.
        probe.write("-Auto");
        probe.waitForBytesWritten(500);
        probe.disconnectFromServer();
        return false;
    }
    QLocalServer::removeServer(applicationName());
    return m_server->listen(applicationName());
}

void CMyApplication::newLocalSocketConnection()
{
    QLocalSocket *conn = m_server->nextPendingConnection();
    if (!conn)
        return;
    if (m_server->hasPendingConnections())
        QMetaObject::invokeMethod(this, &CMyApplication::newLocalSocketConnection, Qt::QueuedConnection);
    if (conn->bytesAvailable() == 0 && conn->state() == QLocalSocket::ConnectedState)
        conn->waitForReadyRead(1000);
    QTextStream in(conn);
    QString word;
    in >> word;
    if (word != QLatin1String("-Auto"))
        emit resetApp(word);
    delete conn;
}

void CMyApplication::finishSplash(QWidget *window)
{
    if (m_splash)
        m_splash->finish(window);
}
