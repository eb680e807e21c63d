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
    // The job reads the shared blocks of the page's device; another page or the panel may have
    // chosen another device for them since, or their last fetch failed and left them zero-filled
    // (a fetch job reads them again itself). A fetch that succeeded is not repeated.
    CDeviceConfigCommonInfo *info = CDeviceConfigCommonInfo::instance();
    const bool shared = m_deviceId.isEmpty() || (!usesSharedBlocks() && info->deviceId() == m_deviceId)
        || info->setDevice(m_deviceId) > 0;
    if (kind == CDeviceConfigThread::GetConfig)
        prepareGetConfig();
    else
        prepareSetConfig();
    if (!shared && kind == CDeviceConfigThread::SetConfig) {
        // Written by no device's capabilities, the records could be any shape: nothing is sent.
        m_endedKind = kind;
        onHandleEnd(0);
        return;
    }
    m_busy = true;
    CLoadingWidget *indicator = CLoadingWidget::instance();
    m_hold = indicator->hold();
    worker->setPage(this);
    worker->startJob(kind);
    indicator->wait(m_hold);
}

int CConfigPageBase::getConfig()
{
    CDeviceConfigCommonInfo *info = CDeviceConfigCommonInfo::instance();
    return info->hasDevice() ? info->refresh() : 1;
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
}

void CConfigPageBase::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
}
