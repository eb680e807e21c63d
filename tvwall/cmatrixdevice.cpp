/*
 * Keeps a matrix device's login address, user, password and earlier addresses under one mutex, so
 * they can be read from any thread. The title is held apart and not locked. Changing the address
 * records the old one among the former addresses; HadIp then matches a device that has been
 * readdressed. The constructor routes state and title signals to the client singleton. For a web
 * matrix, KeepAlive tries a bounded TCP connection to the web port and reports online (1) or
 * offline (0).
 */
#include "cmatrixdevice.h"

#include "cclient.h"
#include "tvwalllog.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

Q_LOGGING_CATEGORY(lcTvWall, "client.tvwall")

CMatrixDevice::CMatrixDevice(QObject *parent) : QObject(parent)
{
    CClient *client = CClient::instance();
    connect(this, &CMatrixDevice::MatrixDeviceStateChanged, client, &CClient::deviceStatusChanged);
    connect(this, &CMatrixDevice::Sig_TitleChanged, client, &CClient::matrixDeviceTitleChanged);
}

CMatrixDevice::~CMatrixDevice() = default;

void CMatrixDevice::SetLoginInfo(const QString &ip, const QString &user, const QString &password)
{
    std::lock_guard<std::mutex> lock(m_loginInfoMutex);
    m_ip = ip;
    m_user = user;
    m_password = password;
}

QStringList CMatrixDevice::GetFormerIps() const
{
    std::lock_guard<std::mutex> lock(m_loginInfoMutex);
    return m_formerIps;
}

void CMatrixDevice::SetFormerIps(const QStringList &ips)
{
    std::lock_guard<std::mutex> lock(m_loginInfoMutex);
    m_formerIps = ips;
}

void CMatrixDevice::ChangeLoginInfo(const QString &ip, const QString &user, const QString &password)
{
    std::lock_guard<std::mutex> lock(m_loginInfoMutex);
    if (!SameIp(ip, m_ip))
        m_formerIps = FormerIpsAfter(m_formerIps, m_ip, ip);
    m_ip = ip;
    m_user = user;
    m_password = password;
}

bool CMatrixDevice::HadIp(const QString &ip) const
{
    // GetFormerIps takes the non-recursive mutex, so HadIp must not be called while it is held.
    const QStringList former = GetFormerIps();
    return std::any_of(former.cbegin(), former.cend(), [&ip](const QString &had) { return SameIp(had, ip); });
}

bool CMatrixDevice::SameIp(const QString &a, const QString &b)
{
    const QString left = a.trimmed();
    // A blank address never matches, not even another blank one.
    return !left.isEmpty() && left.compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

QStringList CMatrixDevice::FormerIpsAfter(const QStringList &former, const QString &from, const QString &to)
{
    QStringList out;
    // Skips blanks, the new address and repeats, keeping the first spelling trimmed.
    const auto add = [&out, &to](const QString &ip) {
        if (ip.trimmed().isEmpty() || SameIp(ip, to))
            return;
        for (const QString &held : qAsConst(out))
            if (SameIp(held, ip))
                return;
        out << ip.trimmed();
    };
    for (const QString &ip : former)
        add(ip);
    // The address being left goes last.
    add(from);
    return out;
}

bool CMatrixDevice::SameIps(const QStringList &a, const QStringList &b)
{
    const auto within = [](const QStringList &some, const QStringList &all) {
        return std::all_of(some.cbegin(), some.cend(), [&all](const QString &ip) {
            return std::any_of(all.cbegin(), all.cend(), [&ip](const QString &held) { return SameIp(held, ip); });
        });
    };
    // Order and repeats do not count: ["a","a"] equals ["A"]. A list holding a blank equals no
    // nonempty list.
    return within(a, b) && within(b, a);
}

QString CMatrixDevice::GetIp() const
{
    std::lock_guard<std::mutex> lock(m_loginInfoMutex);
    return m_ip;
}

QString CMatrixDevice::GetUser() const
{
    std::lock_guard<std::mutex> lock(m_loginInfoMutex);
    return m_user;
}

QString CMatrixDevice::GetPassword() const
{
    std::lock_guard<std::mutex> lock(m_loginInfoMutex);
    return m_password;
}

void CMatrixDevice::SetTitle(const QString &title)
{
    m_title = title;
    emit Sig_TitleChanged(m_id, title);
}

QString CMatrixDevice::GetTitle() const
{
    return m_title;
}

bool CQvMatrix::webPortAnswers() const
{
    const int port = GetPort();
    const QString host = GetIp().trimmed();
    // A port out of 1..65535 or a blank host counts as offline with no attempt.
    if (port < 1 || port > 65535 || host.isEmpty())
        return false;
    // An event loop of this thread's own, so that a name lookup is bounded by the same time as
    // the connection; a device let go meanwhile ends the wait at the next look.
    QEventLoop loop;
    QTcpSocket socket;
    bool connected = false;
    QObject::connect(&socket, &QTcpSocket::connected, &loop, [&] {
        connected = true;
        loop.quit();
    });
    QObject::connect(&socket, &QAbstractSocket::errorOccurred, &loop, &QEventLoop::quit);
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (IsRemoved() || elapsed.elapsed() >= kWebPortWaitMs)
            loop.quit();
    });
    // Checked every 100 ms, so the wait can overrun kWebPortWaitMs by up to one tick.
    look.start(100);
    socket.connectToHost(host, quint16(port));
    // connectToHost may fail at once and leave the socket unconnected; then there is nothing to
    // wait for.
    if (socket.state() != QAbstractSocket::UnconnectedState)
        loop.exec();
    connected = connected || socket.state() == QAbstractSocket::ConnectedState;
    // Drops the probe connection without a graceful close.
    socket.abort();
    return connected;
}

void CQvMatrix::KeepAlive()
{
    if (IsRemoved())
        return;
    // Online only while its web page can be reached.
    const bool online = webPortAnswers();
    // The probe can block for the whole wait, so a device removed meanwhile reports nothing.
    if (IsRemoved())
        return;
    qCDebug(lcTvWall) << "web matrix" << m_id << GetIp() << GetPort() << (online ? "online" : "offline");
    emit MatrixDeviceStateChanged(m_id, online ? 1 : 0);
}
