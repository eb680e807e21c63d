#include "cconfigpagebase.h"

#include "cdeviceconfigcommoninfo.h"
#include "cdeviceconfigthread.h"
#include "cdevicemanager.h"
#include "cinitlanguage.h"
#include "cloadingwidget.h"
#include "cnode.h"
#include "deviceconfiglog.h"
#include "fancymessagebox.h"
#include "modalseam.h"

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
    m_nodeType = nodeType;
    const int channel = channelNode ? channelNode->number() : -1;
    const QString deviceId = device->id();
    if (m_deviceId != deviceId)
        CDeviceConfigCommonInfo::instance()->setDevice(deviceId);
    m_deviceId = deviceId;
    m_channel = channel;
    runJob(CDeviceConfigThread::GetConfig);
}

void CConfigPageBase::apply()
{
    runJob(CDeviceConfigThread::SetConfig);
}

void CConfigPageBase::runJob(int kind)
{
    CDeviceConfigThread *worker = CDeviceConfigThread::instance();
    if (m_busy || worker->isRunning())
        return;
    if (kind == CDeviceConfigThread::GetConfig)
        prepareGetConfig();
    else
        prepareSetConfig();
    m_busy = true;
    worker->setPage(this);
    worker->startJob(kind);
    ModalSeam::exec(CLoadingWidget::instance());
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
    emit Sig_HandleEnd(result);
}

void CConfigPageBase::onHandleEnd(int result)
{
    m_busy = false;
    m_lastResult = result;
    CLoadingWidget::instance()->close();
    if (result <= 0) {
        qCDebug(lcDeviceConfig) << objectName() << "job failed:" << result;
        FancyMessageBox::showMessage(CInitLanguage::instance()->translate(QStringLiteral("Get config failed")));
    }
}

void CConfigPageBase::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
}
