#pragma once
// A web video matrix that is judged reachable by one ping of its address per keep-alive.
#include "cmatrixdevice.h"

class CZMMatrix : public CMatrixDevice
{
    Q_OBJECT
public:
    // How long one ping may run before it is killed and the matrix counts as offline.
    static constexpr int kPingLimitMs = 3000;

    CZMMatrix();
    ~CZMMatrix() override;

    int GetPort() const override { return m_port; }
    void SetPort(int port) override { m_port = port; }
    // Pings the address once and emits MatrixDeviceStateChanged: 1 when it answered, else 0.
    void KeepAlive() override;

    // An IP address or a host name that can be handed to ping as its target.
    static bool isPingTarget(const QString &address);

private:
    int m_port = 8088;
};
