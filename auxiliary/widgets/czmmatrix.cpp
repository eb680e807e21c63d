#include "czmmatrix.h"

#include <QHostAddress>
#include <QRegularExpression>

#include "auxwidgetslog.h"
#include "launcher.h"

CZMMatrix::CZMMatrix() = default;

CZMMatrix::~CZMMatrix()
{
    if (m_ping.joinable())
        m_ping.join();
}

bool CZMMatrix::isPingTarget(const QString &address)
{
    if (address.isEmpty() || address.size() > 253)
        return false;
    QHostAddress ip;
    if (ip.setAddress(address))
        return true;
    static const QRegularExpression host(QStringLiteral(
        "^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$"));
    return host.match(address).hasMatch();
}

void CZMMatrix::KeepAlive()
{
    const QString address = GetIp();
    const QString id = m_id;
    if (!isPingTarget(address)) {
        qCDebug(lcAuxWidgets) << "web matrix" << id << "has no address to ping:" << address;
        emit MatrixDeviceStateChanged(id, 0);
        return;
    }
    // The keep-alive thread holds the device map's lock: the ping runs beside it, never in it.
    if (m_pinging.exchange(true))
        return;
    if (m_ping.joinable())
        m_ping.join(); // the previous ping has ended
    m_ping = std::thread([this, address, id] {
        // One echo request, one second for the answer; the launcher kills a ping that hangs.
        const int code = platform::launcher()->execute(
            QStringLiteral("ping"), {QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-W"), QStringLiteral("1"),
                                     QStringLiteral("--"), address},
            kPingLimitMs);
        qCDebug(lcAuxWidgets) << "ping" << address << "exit" << code;
        emit MatrixDeviceStateChanged(id, code == 0 ? 1 : 0);
        m_pinging.store(false);
    });
}
