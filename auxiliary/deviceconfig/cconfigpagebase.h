#pragma once
// Base of the device configuration pages. A page knows the device and channel it edits; its
// fetch and apply jobs run on the configuration worker behind the modal busy dialog.
// Widgets are touched only on the GUI thread: prepareGetConfig/prepareSetConfig gather what a
// job needs before it starts, and the result comes back queued to onHandleEnd. The device and
// channel do not change while a job runs: a new choice waits for it.
#include <QFrame>
#include <atomic>

class CConfigPageBase : public QFrame
{
    Q_OBJECT
public:
    explicit CConfigPageBase(QWidget *parent = nullptr);
    ~CConfigPageBase() override;

    // Picks device and channel from an organisation-tree node and starts the fetch job.
    void setDevice(const QString &nodeId, int nodeType);
    // Starts the apply job for the last chosen device and channel.
    void apply();

    // Worker thread: the fetch and apply jobs; more than 0 is success.
    virtual int getConfig();
    virtual int setConfig();
    // Worker thread, before setConfig: the shared blocks the records are shaped by are the
    // page's device's, read again when another device took them or their last read failed.
    bool sharedBlocksRead();
    void emitHandleEnd(int result);
    // The worker: the result of a job of that kind (CDeviceConfigThread::Job).
    void emitHandleEnd(int result, int jobKind);

    QString deviceId() const { return m_deviceId; }
    int channel() const { return m_channel; }
    int nodeType() const { return m_nodeType; }
    // A job was started and its result has not come back yet.
    bool isBusy() const { return m_busy; }
    int lastResult() const { return m_lastResult; }
    // The kind of the job whose result came last.
    int lastJobKind() const { return m_endedKind; }

signals:
    void Sig_HandleEnd(int result);
    // An apply job ended: true when the device took the changes.
    void applyEnded(bool applied);

public slots:
    virtual void onHandleEnd(int result);

private slots:
    void onBlocksBeforeApply(QObject *requester, const QString &deviceId, int result);

protected:
    void showEvent(QShowEvent *event) override;
    // GUI thread, just before a job starts.
    virtual void prepareGetConfig() {}
    virtual void prepareSetConfig() {}
    // Whether the page's records are built from the shared blocks (capabilities and the like).
    virtual bool usesSharedBlocks() const { return true; }
    void setPageDevice(const QString &deviceId, int channel) { m_deviceId = deviceId; m_channel = channel; }

private:
    void runJob(int kind);

    QString m_deviceId;
    int m_channel = -1;
    int m_nodeType = 0;
    bool m_busy = false;
    // An apply waits for the worker to read the page's device's blocks.
    bool m_blocksBeforeApply = false;
    int m_lastResult = 0;
    // The busy indicator's hold of the running job.
    int m_hold = 0;
    std::atomic<int> m_endedKind{0};
};
