#include "czmmatrix.h"

#include <QHostAddress>
#include <QRegularExpression>

#include "auxwidgetslog.h"
#include "launcher.h"

CZMMatrix::CZMMatrix() = default;

CZMMatrix::~CZMMatrix() = default;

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
    int state = 0;
    if (isPingTarget(address)) {
        // One echo request, one second for the answer; the launcher kills a ping that hangs.
        const int code = platform::launcher()->execute(
            QStringLiteral("ping"), {QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-W"), QStringLiteral("1"),
                                     QStringLiteral("--"), address},
            kPingLimitMs);
        state = code == 0 ? 1 : 0;
        qCDebug(lcAuxWidgets) << "ping" << address << "exit" << code;
    } else {
        qCDebug(lcAuxWidgets) << "web matrix" << m_id << "has no address to ping:" << address;
    }
    emit MatrixDeviceStateChanged(m_id, state);
}
