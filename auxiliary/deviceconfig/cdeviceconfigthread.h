#pragma once
// The one worker that runs a configuration page's fetch or apply job off the GUI thread.
// The page hears the result through its own Sig_HandleEnd(int).
#include <QThread>

class CConfigPageBase;

class CDeviceConfigThread : public QThread
{
    Q_OBJECT
public:
    enum Job { GetConfig = 0, SetConfig = 1 };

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

    CConfigPageBase *page() const { return m_page; }
    int jobKind() const { return m_kind; }
    // GUI thread: waits for a job still running and hands its result to its page now, so that
    // nothing the job reads changes under it.
    void finishJob();

signals:
    void Sig_HandleEnd();

protected:
    void run() override;

private:
    CDeviceConfigThread();

    static CDeviceConfigThread *s_instance;
    CConfigPageBase *m_page = nullptr;
    int m_kind = GetConfig;
};
