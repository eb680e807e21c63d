#include "cconfigpagebase.h"

#include "cdeviceconfigcommoninfo.h"
#include "cdeviceconfigthread.h"
#include "cdevicemanager.h"
#include "cinitlanguage.h"
#include "cloadingwidget.h"
#include "cnode.h"
#include "deviceconfiglog.h"
#include "fancymessagebox.h"

CConfigPageBase::CConfigPageBase(QWidget *parent)
    : QFrame(parent)
{
    connect(this, &CConfigPageBase::Sig_HandleEnd, this, &CConfigPageBase::onHandleEnd);
    connect(CDeviceConfigThread::instance(), &CDeviceConfigThread::blocksRead, this,
            &CConfigPageBase::onBlocksBeforeApply);
}

CConfigPageBase::~CConfigPageBase()
{
    // A job still running holds a pointer to this page.
    CDeviceConfigThread *worker = CDeviceConfigThread::existing();
    if (worker && worker->page() == this) {
        worker->wait();
        worker->setPage(nullptr);
    }
    if (m_hold)
        CLoadingWidget::instance()->release(m_hold);
}

void CConfigPageBase::setDevice(const QString &nodeId, int nodeType)
{
    CDevice *device = nullptr;
    CChannel *channelNode = nullptr;
    switch (nodeType) {
    case KindDevice:
        device = CDeviceManager::getDevice(nodeId);
        break;
    case KindSingleChannelDevice:
        device = CDeviceManager::getDevice(nodeId);
        if (device)
            channelNode = device->getChannel(0, KindChannel);
        break;
    case KindChannel:
    case KindDigitalChannel:
        device = CDeviceManager::getDeviceOfChannel(nodeId);
        channelNode = CDeviceManager::getChannel(nodeId);
        break;
    default:
        break;
    }
    if (!device)
        return;
    // A job still running reads the page's device and channel and the shared blocks: it ends
    // with what it started with before anything changes.
    CDeviceConfigThread::instance()->finishJob();
    if (m_busy)
        return;
    m_nodeType = nodeType;
    m_deviceId = device->id();
    m_channel = channelNode ? channelNode->number() : -1;
    runJob(CDeviceConfigThread::GetConfig);
}

void CConfigPageBase::apply()
{
    runJob(CDeviceConfigThread::SetConfig);
}

void CConfigPageBase::runJob(int kind)
{
    CDeviceConfigThread *worker = CDeviceConfigThread::instance();
    worker->finishJob();
    if (m_busy || worker->isRunning())
        return;
    // The shared blocks are read on the worker (an offline device takes its time to answer):
    // by a fetch itself; before an apply when the blocks held are not the page's device's, as
    // the records are collected from the screen by their shape.
    if (kind == CDeviceConfigThread::SetConfig && usesSharedBlocks() && !m_deviceId.isEmpty()
        && !CDeviceConfigCommonInfo::instance()->isRead(m_deviceId)) {
        m_busy = true;
        m_blocksBeforeApply = true;
        CLoadingWidget *indicator = CLoadingWidget::instance();
        m_hold = indicator->hold();
        worker->startReadBlocks(m_deviceId, this);
        indicator->wait(m_hold);
        return;
    }
    if (kind == CDeviceConfigThread::GetConfig)
        prepareGetConfig();
    else
        prepareSetConfig();
    m_busy = true;
    CLoadingWidget *indicator = CLoadingWidget::instance();
    m_hold = indicator->hold();
    worker->setPage(this);
    worker->startJob(kind);
    indicator->wait(m_hold);
}

void CConfigPageBase::onBlocksBeforeApply(QObject *requester, const QString &deviceId, int result)
{
    if (requester != this || !m_blocksBeforeApply || deviceId != m_deviceId)
        return;
    m_blocksBeforeApply = false;
    CLoadingWidget::instance()->release(m_hold);
    m_hold = 0;
    if (result <= 0) {
        // Written by no device's capabilities, the records could be any shape: nothing is sent.
        m_endedKind = CDeviceConfigThread::SetConfig;
        onHandleEnd(0);
        return;
    }
    m_busy = false;
    runJob(CDeviceConfigThread::SetConfig);
}

int CConfigPageBase::getConfig()
{
    // A fetch reads the page's device's blocks afresh, once.
    CDeviceConfigCommonInfo *info = CDeviceConfigCommonInfo::instance();
    if (m_deviceId.isEmpty())
        return info->hasDevice() ? info->refresh() : 1;
    return info->deviceId() == m_deviceId ? info->refresh() : info->setDevice(m_deviceId);
}

bool CConfigPageBase::sharedBlocksRead()
{
    // Another page or the panel may have chosen another device for the blocks since, or their
    // last fetch failed and left them zero-filled. Written by no device's capabilities, the
    // records could be any shape: then nothing is sent. A page that does not use them needs
    // none.
    return m_deviceId.isEmpty() || !usesSharedBlocks()
        || CDeviceConfigCommonInfo::instance()->setDevice(m_deviceId) > 0;
}

int CConfigPageBase::setConfig()
{
    return 0;
}

void CConfigPageBase::emitHandleEnd(int result)
{
    emitHandleEnd(result, CDeviceConfigThread::GetConfig);
}

void CConfigPageBase::emitHandleEnd(int result, int jobKind)
{
    m_endedKind = jobKind;
    emit Sig_HandleEnd(result);
}

void CConfigPageBase::onHandleEnd(int result)
{
    m_busy = false;
    m_lastResult = result;
    CLoadingWidget::instance()->release(m_hold);
    m_hold = 0;
    if (result <= 0) {
        const bool apply = m_endedKind == CDeviceConfigThread::SetConfig;
        qCDebug(lcDeviceConfig) << objectName() << (apply ? "apply" : "fetch") << "failed:" << result;
        FancyMessageBox::showMessage(CInitLanguage::instance()->translate(
            apply ? QStringLiteral("Set config failed") : QStringLiteral("Get config failed")));
    }
    if (m_endedKind == CDeviceConfigThread::SetConfig)
        emit applyEnded(result > 0);
}

void CConfigPageBase::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
}
