#pragma once
// The one worker that runs a configuration page's fetch or apply job off the GUI thread.
// The page hears the result through its own Sig_HandleEnd(int).
#include <QThread>

class CConfigPageBase;

class CDeviceConfigThread : public QThread
{
    Q_OBJECT
public:
    enum Job { GetConfig = 0, SetConfig = 1, ReadBlocks = 2 };

    static CDeviceConfigThread *instance();
    static void release();
    // The worker if one was made, without making one.
    static CDeviceConfigThread *existing() { return s_instance; }
    ~CDeviceConfigThread() override;

    // Both are ignored while a job runs.
    void setPage(CConfigPageBase *page);
    void startGetConfig() { startJob(GetConfig); }
    void startSetConfig() { startJob(SetConfig); }
    void startJob(int kind);
    // Reads the shared blocks of the device (CDeviceConfigCommonInfo::setDevice) with no page;
    // the result comes back with blocksRead, naming who asked. False while a job runs.
    bool startReadBlocks(const QString &deviceId, QObject *requester);

    CConfigPageBase *page() const { return m_page; }
    int jobKind() const { return m_kind; }
    // GUI thread: waits for a job still running and hands its result to its page now, so that
    // nothing the job reads changes under it.
    void finishJob();

signals:
    void Sig_HandleEnd();
    // Emitted on the worker: receivers on the GUI thread hear it queued.
    void blocksRead(QObject *requester, const QString &deviceId, int result);

protected:
    void run() override;

private:
    CDeviceConfigThread();

    static CDeviceConfigThread *s_instance;
    CConfigPageBase *m_page = nullptr;
    int m_kind = GetConfig;
    QString m_blocksDevice;
    QObject *m_blocksRequester = nullptr;
};
