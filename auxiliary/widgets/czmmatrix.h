#pragma once
// A web video matrix that is judged reachable by one ping of its address per keep-alive.
#include "cmatrixdevice.h"

#include <atomic>
#include <thread>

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
    // Starts one ping of the address on a thread of its own and returns at once; the ping's end
    // emits MatrixDeviceStateChanged: 1 when it answered, else 0. While a ping still runs, no
    // second one starts. An address that cannot be pinged emits 0 at once.
    void KeepAlive() override;
    // True while a ping started by KeepAlive has not ended.
    bool isPinging() const { return m_pinging.load(); }

    // An IP address or a host name that can be handed to ping as its target.
    static bool isPingTarget(const QString &address);

private:
    int m_port = 8088;
    std::thread m_ping;
    std::atomic<bool> m_pinging {false};
};
