#pragma once
#include <QThread>
#include <atomic>

// The decoder task worker: takes decoder tasks one by one from its list; sleeps 500 ms while
// the list is empty.
class CNvdDeviceHandle : public QThread
{
    Q_OBJECT
public:
    // Creates and starts the worker on first use.
    static CNvdDeviceHandle *instance();
    static void release();

    // Sets the stop flag, waits up to 1000 ms for the thread, else asks its loop to exit.
    void stop();
    bool isStopRequested() const { return m_stop; }

protected:
    void run() override;

private:
    CNvdDeviceHandle() = default;
    ~CNvdDeviceHandle() override;

    std::atomic<bool> m_stop{false};
    static CNvdDeviceHandle *s_instance;
};
