#include "cqvmatrixsearch.h"

#include "cclient.h"
#include "clock.h"
#include "tvwalllog.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUdpSocket>

namespace {
const int kMaxReply = 512;
// A wait for replies lasts no longer than this, so that the search ends soon when asked to.
const int kWaitSliceMs = 100;
} // namespace

CQvMatrixSearch::CQvMatrixSearch(QObject *parent)
    : QThread(parent)
{
    const LocalSettings &s = CClient::instance()->localSettings();
    m_address = s.MatrixSearchAddress;
    m_port = quint16(s.MatrixSearchPort);
}

CQvMatrixSearch::~CQvMatrixSearch()
{
    // The page that goes away does not wait for the search to run its time out.
    requestInterruption();
    wait();
}

void CQvMatrixSearch::setTarget(const QString &address, quint16 port)
{
    m_address = address;
    m_port = port;
}

void CQvMatrixSearch::startSearch(int ms)
{
    m_searchMs = ms;
    if (!isRunning())
        start(QThread::InheritPriority);
}

QByteArray CQvMatrixSearch::discoveryCommand()
{
    return QByteArrayLiteral("{\"Command\":5001,\"Sequence\":0,\"Result\":-1,\"IntParam1\":0,\"IntParam2\":0,"
                             "\"IntParam3\":0,\"IntParam4\":0,\"StrParam1\":\"\",\"StrParam2\":\"\",\"StrParam3\":\"\"}");
}

bool CQvMatrixSearch::parseReply(const QByteArray &datagram, QString &ip, int &port)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(datagram, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    if (o.value(QStringLiteral("Result")).toInt(0) < 0)
        return false;
    // The address becomes the host of page addresses: dotted IPv4 text only.
    static const QRegularExpression ipv4(QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
    const QString text = o.value(QStringLiteral("StrParam1")).toString();
    const QRegularExpressionMatch m = ipv4.match(text);
    if (!m.hasMatch())
        return false;
    for (int i = 1; i <= 4; ++i)
        if (m.captured(i).toInt() > 255)
            return false;
    ip = text;
    port = o.value(QStringLiteral("IntParam1")).toInt(0);
    return true;
}

bool CQvMatrixSearch::acceptReply(const QByteArray &datagram, const QHostAddress &sender, QString &ip, int &port)
{
    // A device answers for itself: a reply naming another address than the one it came from
    // would let anyone on the network have the program log in to a device of their choosing.
    QString named;
    int namedPort = 0;
    bool ok = false;
    const quint32 from = sender.toIPv4Address(&ok);
    if (!ok || !parseReply(datagram, named, namedPort) || QHostAddress(named).toIPv4Address() != from)
        return false;
    ip = named;
    port = namedPort;
    return true;
}

void CQvMatrixSearch::run()
{
    QUdpSocket socket;
    // Replies come back to the command's port; when another program holds it, they come to
    // a port the system picks.
    if (!socket.bind(QHostAddress::AnyIPv4, m_port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint))
        socket.bind(QHostAddress(QHostAddress::AnyIPv4), quint16(0));
    const QByteArray command = discoveryCommand();
    socket.writeDatagram(command, QHostAddress(m_address), m_port);
    if (socket.state() != QAbstractSocket::BoundState)
        return;
    const qint64 start = platform::clock()->tickMs();
    for (;;) {
        const qint64 left = m_searchMs - (platform::clock()->tickMs() - start);
        if (left <= 0 || isInterruptionRequested())
            break;
        if (!socket.waitForReadyRead(int(qMin<qint64>(left, kWaitSliceMs))))
            continue;
        while (socket.hasPendingDatagrams()) {
            QByteArray datagram(kMaxReply, '\0');
            QHostAddress sender;
            const qint64 n = socket.readDatagram(datagram.data(), kMaxReply, &sender);
            if (n <= 0)
                continue;
            datagram.truncate(int(n));
            QString ip;
            int port = 0;
            if (acceptReply(datagram, sender, ip, port)) {
                qCDebug(lcTvWall) << "web matrix found at" << ip << port;
                emit qvMatrixSearched(ip, port);
            }
        }
    }
}
