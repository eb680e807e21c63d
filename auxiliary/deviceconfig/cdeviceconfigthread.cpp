/*
 * Runs one configuration job at a time on a single worker thread. ReadBlocks fills
 * CDeviceConfigCommonInfo for a device and emits blocksRead with whoever asked. GetConfig and
 * SetConfig call the page given by setPage and report through its emitHandleEnd. setPage and both
 * starts refuse while a job runs, so run reads job fields that cannot change under it.
 */
#include "cdeviceconfigthread.h"

#include "cconfigpagebase.h"
#include "cdeviceconfigcommoninfo.h"
#include "deviceconfiglog.h"

#include <QCoreApplication>

CDeviceConfigThread *CDeviceConfigThread::s_instance = nullptr;

CDeviceConfigThread *CDeviceConfigThread::instance()
{
    if (!s_instance)
        s_instance = new CDeviceConfigThread;
    return s_instance;
}

void CDeviceConfigThread::release()
{
    delete s_instance;
    s_instance = nullptr;
}

CDeviceConfigThread::CDeviceConfigThread()
    : QThread(nullptr)
{
    setObjectName(QStringLiteral("DeviceConfig"));
}

CDeviceConfigThread::~CDeviceConfigThread()
{
    // Blocks until a running job returns, so run never outlives the object.
    wait();
}

void CDeviceConfigThread::setPage(CConfigPageBase *page)
{
    if (!isRunning())
        m_page = page;
}

void CDeviceConfigThread::startJob(int kind)
{
    if (isRunning())
        return;
    m_kind = kind;
    start();
}

bool CDeviceConfigThread::startReadBlocks(const QString &deviceId, QObject *requester)
{
    if (isRunning())
        return false;
    m_kind = ReadBlocks;
    m_blocksDevice = deviceId;
    m_blocksRequester = requester;
    start();
    return true;
}

void CDeviceConfigThread::finishJob()
{
    if (isRunning())
        qCDebug(lcDeviceConfig) << "waiting for the running job of" << (m_page ? m_page->objectName() : QString());
    wait();
    // Delivers the page's queued calls now, among them the job's end, before the caller goes on.
    if (m_page)
        QCoreApplication::sendPostedEvents(m_page, QEvent::MetaCall);
}

void CDeviceConfigThread::run()
{
    if (m_kind == ReadBlocks) {
        const int result = CDeviceConfigCommonInfo::instance()->setDevice(m_blocksDevice);
        qCDebug(lcDeviceConfig) << "blocks of" << m_blocksDevice << "->" << result;
        emit blocksRead(m_blocksRequester, m_blocksDevice, result);
        return;
    }
    CConfigPageBase *page = m_page;
    if (!page)
        return;
    int result = 0;
    if (m_kind == GetConfig)
        result = page->getConfig();
    else if (m_kind == SetConfig)
        result = page->sharedBlocksRead() ? page->setConfig() : 0;
    qCDebug(lcDeviceConfig) << "job" << m_kind << "of" << page->objectName() << "->" << result;
    page->emitHandleEnd(result, m_kind);
}
