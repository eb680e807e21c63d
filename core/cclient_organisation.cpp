// The organisation: fetch through the SDK, the tree models, device and channel states, look-ups.
#include "cclient.h"

#include "cclientprivate.h"
#include "cdevicemanager.h"
#include "cerrormessager.h"
#include "modalseam.h"
#include "fancymessagebox.h"
#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "cplaywndinfo.h"
#include "florganization.h"
#include "registrylinks.h"
#include "skincolors.h"
#include "xmlalarmlink.h"

#include <QDebug>
#include <QStandardItemModel>
#include <memory>
#include "invokebyname.h"
#include "corelog.h"

namespace {

CClient::DeviceTitleLookup s_deviceTitleLookup = nullptr;
CClient::PlacedDecoderName s_placedDecoderName = nullptr;
const int kModelSlots[4] = {SlotLive, SlotPlayback, SlotConfig, SlotBroadcast};

bool recordOf(CPlayWndInfo *info, LivePlayRecord *record)
{
    if (!info)
        return false;
    record->openSubType = info->m_nOpenType;
    record->stream = info->m_nStream;
    return true;
}

} // namespace

// What the organisation tree asks of the facade and the play-window registry.
class CClientModelHost : public CDeviceModelHost
{
public:
    explicit CClientModelHost(CClient *client) : m_client(client) {}

    int deviceOnlineState(const QString &deviceId) override
    {
        if (CClientPrivate *companion = m_client->clientPrivate())
            companion->noteDeviceStateRead(deviceId);
        const int state = m_client->getDeviceOnlineState(deviceId);
        if (state >= 0)
            return state;
        // A refused query is no state: a device the tree holds keeps the one it had, and one
        // it does not is not shown online on the strength of an error code.
        const CDevice *known = CDeviceManager::getDevice(deviceId);
        return known ? known->status() : 0;
    }
    bool isOldServer() const override { return m_client->isOldServer(); }
    int defaultFluency() const override { return m_client->localSettings().DefaultFluency; }
    void reconnectedChannel(const QString &channelId) override
    {
        if (m_client->metaObject()->indexOfMethod("reconnectedChannel(QString)") >= 0)
            invokeByName(m_client, "reconnectedChannel", Q_ARG(QString, channelId));
    }
    void disconnectChannel(const QString &channelId) override
    {
        if (m_client->metaObject()->indexOfMethod("disconnectChannel(QString)") >= 0)
            invokeByName(m_client, "disconnectChannel", Q_ARG(QString, channelId));
    }
    void videoException(WndHandle wnd, const QString &text) override { emit m_client->videoException(wnd, text); }
    bool liveRecordOfHandle(int playHandle, LivePlayRecord *record) override
    {
        return recordOf(CGlobalRegistry::instance()->m_liveHandleWnds.value(playHandle, nullptr), record);
    }
    bool liveRecordOfWindow(WndHandle wnd, LivePlayRecord *record) override
    {
        // The record bound to the window's live stream: a pop-up's (alarm video) is not among
        // the grid windows.
        CGlobalRegistry *reg = CGlobalRegistry::instance();
        for (auto it = reg->m_liveHandleWnds.cbegin(); it != reg->m_liveHandleWnds.cend(); ++it)
            if (it.value() && it.value()->m_hWnd == wnd && it.value()->m_nPlayHandle == it.key())
                return recordOf(it.value(), record);
        return recordOf(reg->m_liveWnds.value(wnd, nullptr), record);
    }
    void reopenVideo(WndHandle wnd, const QString &channelId, int stream, int openSubType,
                     const QString &reason) override
    {
        registrylinks::reopen(wnd, channelId, stream, openSubType, reason);
    }
    void channelRemoved(CChannel *channel) override
    {
        // No play-window record may keep the picture settings of a deleted channel.
        ChannelVideoAdjust *adjust = channel->videoAdjust();
        CGlobalRegistry *reg = CGlobalRegistry::instance();
        for (auto *table : {&reg->m_liveWnds, &reg->m_playbackWnds, &reg->m_popupWnds})
            for (CPlayWndInfo *info : qAsConst(*table))
                if (info && info->m_pChannelLive == adjust)
                    info->m_pChannelLive = nullptr;
        for (CPlayWndInfo *info : qAsConst(reg->m_liveHandleWnds))
            if (info && info->m_pChannelLive == adjust)
                info->m_pChannelLive = nullptr;
    }

private:
    CClient *m_client;
};

void CClient::initOrganisation()
{
    for (QStandardItemModel *&m : m_treeModels)
        m = new QStandardItemModel(this);
    m_deviceManager = new CDeviceManager;
    m_modelHost = new CClientModelHost(this);
    CDeviceManager::setHost(m_modelHost);

    connect(m_private, &CClientPrivate::deviceListChanged, this, &CClient::updateDeviceInfo);
    connect(m_private, &CClientPrivate::updateOrganization, this, &CClient::onUpdateOrganization);
    // The companion relays its device state reports itself (CClientPrivate::relayDeviceState).
    connect(this, &CClient::deviceStatusChanged, this, &CClient::updateDeviceStatus);
    connect(m_private, &CClientPrivate::deviceChannelStatusChanged, this, &CClient::onUpdateChannelStatus);
}

void CClient::releaseOrganisation()
{
    // The tree takes its items out of the models as it goes; the models stay until CClient goes.
    delete m_deviceManager;
    m_deviceManager = nullptr;
    if (CDeviceManager::host() == m_modelHost)
        CDeviceManager::setHost(nullptr);
    delete m_modelHost;
    m_modelHost = nullptr;
}

QStandardItemModel *CClient::liveTreeModel() const { return m_treeModels[0]; }
QStandardItemModel *CClient::playbackTreeModel() const { return m_treeModels[1]; }
QStandardItemModel *CClient::configTreeModel() const { return m_treeModels[2]; }
QStandardItemModel *CClient::decoderDeviceModel() const { return CDeviceManager::decoderDeviceModel(); }
QStandardItemModel *CClient::decoderChannelModel() const { return CDeviceManager::decoderChannelModel(); }
QStandardItemModel *CClient::broadcastTreeModel() const { return m_treeModels[3]; }

void CClient::setDeviceTitleLookup(DeviceTitleLookup lookup) { s_deviceTitleLookup = lookup; }
void CClient::setPlacedDecoderName(PlacedDecoderName naming) { s_placedDecoderName = naming; }

namespace {

// The entries the reader left out, one a line, by kind, id and name, with what each lacked.
QString leftOutText(const CFLOrganization &doc)
{
    static const struct { const char *element; const char *key; } kinds[] = {
        {"Department", LANGKEY("Organisation.Department")},
        {"Device", LANGKEY("Organisation.Device")},
        {"Decoder", LANGKEY("Organisation.Decoder")},
        {"Domain", LANGKEY("Organisation.Domain")},
    };
    const int shown = 10;
    QStringList lines;
    for (const FLSkipped &s : doc.skipped()) {
        if (lines.size() == shown)
            break;
        QString kind = QString::fromStdString(s.element);
        for (const auto &k : kinds)
            if (s.element == k.element)
                kind = CInitLanguage::text(k.key);
        QStringList words{kind};
        if (!s.id.empty())
            words << deviceText(s.id.c_str()).left(32);
        if (!s.name.empty())
            words << deviceText(s.name.c_str()).left(64);
        lines << QStringLiteral("%1 (%2, %3)").arg(words.join(QLatin1Char(' ')), QString::fromStdString(s.missing),
                                                   QString::number(s.code));
    }
    if (doc.skippedCount() > size_t(lines.size()))
        lines << CInitLanguage::text(LANGKEY("Tip.Organisation more left out"))
                     .arg(qulonglong(doc.skippedCount() - size_t(lines.size())));
    return lines.join(QLatin1Char('\n'));
}

} // namespace

void CClient::loadOrganizationText(const QByteArray &text)
{
    if (!m_deviceManager)
        return;
    // A device whose state the load finds changed has its windows closed or reopened inside
    // the walk over the nodes: what is told on the way waits until the load is over, as at a
    // state report (a box would let the next organisation free the nodes under the walk).
    const ModalSeam::Hold boxes;
    CFLOrganization doc;
    // The reader leaves out only what is not whole: the rest is loaded, but nothing the
    // document does not hold is removed, and the operator learns what is left out.
    const int rc = doc.Parse(text.constData(), size_t(text.size()));
    if (rc != 0)
        qCDebug(lcCore) << "organisation read with" << rc << "," << doc.skippedCount() << "entries left out";
    m_deviceManager->loadOrganization(&doc, rc == 0);
    // A device back in the organisation is a new node: it shows the talk that still runs with it.
    const CGlobalRegistry *registry = CGlobalRegistry::existing();
    CDevice *talking = !registry || registry->m_talkDeviceId.isEmpty() ? nullptr
                                                                       : CDeviceManager::getDevice(registry->m_talkDeviceId);
    if (talking) {
        talking->talking = true;
        talking->talkHandle = registry->m_talkHandle;
    }
    tieLiveWindowsToNodes();
    for (int i = 0; i < 4; ++i)
        m_deviceManager->fillModel(m_treeModels[i], kModelSlots[i]);
    emit organisationChanged();
    if (rc == 0) {
        m_organisationFaultTold.clear();
        return;
    }
    const QString told = doc.skippedCount() == 0
        ? QStringLiteral("%1 (%2)").arg(CInitLanguage::text(LANGKEY("Tip.Organisation not read"))).arg(rc)
        : CInitLanguage::text(LANGKEY("Tip.Organisation read part way")) + QLatin1Char('\n') + leftOutText(doc);
    // The server sends the organisation again for every row expanded: the same fault is told
    // once, until a read is whole or leaves out something else.
    if (told == m_organisationFaultTold)
        return;
    m_organisationFaultTold = told;
    CErrorMessager::instance()->showMessageBox(QStringLiteral("System.Prompt"), told, 1);
}

namespace {
// The organisation was not had at all: the tree shows what it showed before (nothing, at the
// first load after a login), which the operator must not take for the server's.
void tellOrganisationNotHad(const char *key, int code)
{
    CErrorMessager::instance()->showMessageBox(QStringLiteral("System.Prompt"),
                                               QStringLiteral("%1 (%2)").arg(CInitLanguage::text(key)).arg(code), 1);
}
} // namespace

void CClient::updateDeviceInfo()
{
    const int n = P_Client_GetOrganizationSize();
    if (n < 1) {
        // 0: the server holds no organisation for this user, which is no refusal.
        if (n < 0)
            tellOrganisationNotHad(LANGKEY("Tip.Organisation not sent"), n);
        return;
    }
    if (n > int(CFLOrganization::MaxTextBytes)) {
        qCDebug(lcCore) << "organisation of" << n << "bytes refused";
        tellOrganisationNotHad(LANGKEY("Tip.Organisation not read"), FLErrMalformed);
    } else {
        QByteArray buffer(n + 1, '\0');
        const int copied = P_Client_GetOrganization(buffer.data(), n + 1);
        if (copied > 0) {
            buffer.truncate(int(qstrnlen(buffer.constData(), uint(n))));
            loadOrganizationText(buffer);
        } else {
            tellOrganisationNotHad(LANGKEY("Tip.Organisation not sent"), copied);
        }
    }
    if (metaObject()->indexOfMethod("loadAlarmConfigs()") >= 0)
        invokeByName(this, "loadAlarmConfigs");
    emit expand();
}

void CClient::onUpdateOrganization(char *pDoc, int length)
{
    // The delivered document is copied and read as text, like the full refresh.
    if (!pDoc || length < 1)
        return;
    const uint bound = uint(qMin<qint64>(length, qint64(CFLOrganization::MaxTextBytes) + 1));
    loadOrganizationText(QByteArray(pDoc, int(qstrnlen(pDoc, bound))));
}

void CClient::updateDeviceStatus(QString szDeviceId, int nStatus)
{
    // A report an organisation load read past: the tree holds the state the load read.
    if (!m_deviceManager || (m_private && m_private->relayingReadPastState()))
        return;
    // The device's windows close or reopen one after the other: what is refused on the way is
    // told once all of them are done.
    const ModalSeam::Hold boxes;
    m_deviceManager->updateDeviceStatus(szDeviceId, nStatus);
    if (nStatus != 0)
        updateChannelStatus(szDeviceId);
}

void CClient::onUpdateChannelStatus(QString chId, int nStatus)
{
    if (CChannel *c = CDeviceManager::getChannel(chId))
        c->setStatus(nStatus == 0 ? -1 : nStatus);
}

void CClient::onEmailCfgErr(int, QString, int, QString, QString, QString) {}

void CClient::updateChannelStatus(const QString &deviceId)
{
    CDevice *d = CDeviceManager::getDevice(deviceId);
    if (!d || d->status() == 0 || d->isSingleChannel())
        return;
    for (int no = 0; no < d->channelCount(); ++no) {
        CChannel *c = d->getChannel(no, KindDigitalChannel);
        if (!c)
            continue;
        const int state = P_Client_GetChannelStatus(c->id().toLocal8Bit().constData());
        qCDebug(lcCore) << "/*********UpdateChannelStatus chNo = " << no << " Status = " << state
                 << "**************/";
        // A refused read (the SDK's -1 among them) is no state: the channel keeps the one it had.
        if (state < 0)
            continue;
        c->setStatus(state == 0 ? -1 : state);
    }
}

QString CClient::getDeviceIdOfChannel(const QString &channelId) const
{
    return CDeviceManager::getDeviceIdOfChannel(channelId);
}

QString CClient::getChannelId(const QString &deviceId, int number, int kind) const
{
    CDevice *d = CDeviceManager::getDevice(deviceId);
    CChannel *c = d ? d->getChannel(number, kind) : nullptr;
    return c ? c->id() : QString("");
}

QString CClient::getDeviceName(const QString &id) const
{
    bool found = false;
    const QString name = CDeviceManager::getDeviceName(id, &found);
    if (found)
        return name;
    if (s_deviceTitleLookup) {
        const QString title = s_deviceTitleLookup(id, &found);
        if (found)
            return title;
    }
    return id;
}

QString CClient::placedDecoderName(const PreProgramWnd &entry) const
{
    return s_placedDecoderName ? s_placedDecoderName(entry) : getDeviceName(entry.devID);
}

QString CClient::getChannelName(const QString &channelId) const
{
    return CDeviceManager::getChannelName(channelId);
}

QString CClient::getChannelDeviceName(const QString &channelId) const
{
    return CDeviceManager::getDeviceNameOfChannel(channelId);
}

bool CClient::isSingleChannelDevice(const QString &deviceId) const
{
    CDevice *d = CDeviceManager::getDevice(deviceId);
    return d && d->isSingleChannel();
}

int CClient::getDeviceOnlineState(const QString &deviceId) const
{
    return P_Client_GetDeviceState(deviceId.toLocal8Bit().constData());
}

namespace {
// An expanded row whose contents the server will not send stays empty: say why.
void tellNotLoaded(int result)
{
    if (result < 0)
        FancyMessageBox::showMessage(
            QStringLiteral("%1 (%2)").arg(CInitLanguage::text(LANGKEY("Tip.Organisation part not loaded"))).arg(result));
}
} // namespace

void CClient::loadDepartment(const QString &departmentId)
{
    tellNotLoaded(P_Client_GetDepartment(departmentId.toLocal8Bit().constData()));
}

void CClient::loadChannels(const QString &deviceId)
{
    tellNotLoaded(P_Client_GetChannels(deviceId.toLocal8Bit().constData()));
}

bool CClient::isOnline(const QString &id) const
{
    if (CDevice *d = CDeviceManager::getDevice(id))
        return d->status() != 0;
    CChannel *c = CDeviceManager::getChannel(id);
    if (!c || !c->isChannel())
        return false;
    // Status 0 means no state reported yet: the channel follows its device, as its icon does.
    if (c->status() != 0)
        return c->status() > 0;
    CDevice *d = c->getDevice();
    return d && d->status() != 0;
}

QString CClient::getChannelNameByNo(const QString &deviceId, int number) const
{
    CDevice *d = CDeviceManager::getDevice(deviceId);
    if (CChannel *c = d ? d->channels().value(number, nullptr) : nullptr)
        return c->name();
    return CInitLanguage::instance()->translate(LANGKEY("Channel")) + QString::number(number + 1);
}

int CClient::recolourConfigTree()
{
    // The skin's colour for linked rows; blue without a skin.
    const QColor linked = skinVariableColor(QStringLiteral("$linked"), QColor(0, 0, 255));
    int coloured = 0;
    auto paint = [&](CNode *node) {
        QStandardItem *it = node ? node->item(SlotConfig) : nullptr;
        if (!it)
            return;
        const AlarmLinkDevice *record = m_alarmLink.FindDevice(node->id().toLocal8Bit().constData());
        if (record && !record->IsEmpty()) {
            it->setForeground(linked);
            ++coloured;
        } else if (it->data(Qt::ForegroundRole).isValid()) {
            it->setData(QVariant(), Qt::ForegroundRole);
        }
    };
    const DeviceMaps &maps = DeviceMaps::instance();
    for (CDevice *d : maps.devices)
        paint(d);
    for (CChannel *c : maps.channels)
        paint(c);
    return coloured;
}

int CClient::getChannelCount(const QString &deviceId) const
{
    CDevice *d = CDeviceManager::getDevice(deviceId);
    return d ? d->channelCount() : -1;
}

int CClient::getDigitalChannelCount(const QString &deviceId) const
{
    CDevice *d = CDeviceManager::getDevice(deviceId);
    return d ? d->digitalChannelCount() : -1;
}
