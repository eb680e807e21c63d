/*
 * Keeps one shared device tree of departments, devices and channels in the process-wide DeviceMaps
 * store, and mirrors its top-level departments into two shared decoder item models. Device text
 * arrives as bytes and is converted through a codec that defaults to GB18030. loadOrganization is
 * the main entry point: a whole organization reloads every top-level department, deletes parked
 * devices and resets the decoder models' top rows, while a single department node updates just
 * that department. The look-ups read the shared maps by id, and the destructor takes items out of
 * the models before deleting the departments that own them.
 */
#include "cdevicemanager.h"

#include "cinitlanguage.h"
#include "florganization.h"

#include <QCoreApplication>
#include <QHash>
#include <QScopeGuard>
#include <QSet>
#include <QStandardItemModel>
#include <QTextCodec>
#include <cstring>

// When null, deviceTextCodec falls back to GB18030; the constructor also sets it the first time a
// manager is built.
QTextCodec *s_textCodec = nullptr;

QTextCodec *deviceTextCodec()
{
    if (s_textCodec)
        return s_textCodec;
    static QTextCodec *gb = QTextCodec::codecForName("GB18030");
    return gb;
}

QString deviceText(const char *bytes)
{
    if (!bytes)
        return QString();
    // Plain ASCII reads the same in the device codec, and most names and ids are plain ASCII.
    const char *p = bytes;
    // Stops at the terminating NUL or at the first byte with its high bit set, e.g. "cam01"
    // reaches NUL after 5 bytes and goes to fromLatin1 with length 5, while "A" followed by a byte
    // of 0x80 or above stops at offset 1 and the whole string goes to the codec.
    while (*p && !(static_cast<unsigned char>(*p) & 0x80))
        ++p;
    if (!*p)
        return QString::fromLatin1(bytes, int(p - bytes));
    return deviceTextCodec()->toUnicode(bytes);
}

QByteArray deviceBytes(const QString &text)
{
    QTextCodec *codec = deviceTextCodec();
    // codecForName returns null when Qt knows no such codec, so this falls back to the local 8-bit
    // encoding.
    return codec ? codec->fromUnicode(text) : text.toLocal8Bit();
}

// The two decoder models are created once and shared by every manager through DeviceMaps; a later
// manager reuses them.
CDeviceManager::CDeviceManager() : QObject(nullptr)
{
    if (!s_textCodec)
        s_textCodec = QTextCodec::codecForName("GB18030");
    if (!DeviceMaps::instance().decoderDeviceModel)
        DeviceMaps::instance().decoderDeviceModel = new QStandardItemModel;
    if (!DeviceMaps::instance().decoderChannelModel)
        DeviceMaps::instance().decoderChannelModel = new QStandardItemModel;
    loadTreeIcons();
}

CDeviceManager::~CDeviceManager()
{
    // The tree goes with its manager: items leave the models that show them first, so no model
    // is left with an item that its node has deleted.
    for (int s : {SlotDecoderDevice, SlotDecoderChannel}) {
        QStandardItemModel *m = s == SlotDecoderDevice ? DeviceMaps::instance().decoderDeviceModel : DeviceMaps::instance().decoderChannelModel;
        // takeRow removes the row without deleting its items, which stay owned by their department
        // node.
        while (m && m->rowCount() > 0)
            m->takeRow(m->rowCount() - 1);
    }
    for (CDepartment *d : qAsConst(m_subDepartments)) {
        for (int s = 0; s < SlotCount; ++s) {
            QStandardItem *it = d->item(s);
            // Only items that sit at the top of a model are taken; child items leave along with
            // their parent.
            if (it && !it->parent() && it->model())
                it->model()->takeRow(it->row());
        }
        delete d;
    }
    m_subDepartments.clear();
}

void CDeviceManager::setHost(CDeviceModelHost *host) { DeviceMaps::instance().host = host; }
CDeviceModelHost *CDeviceManager::host() { return DeviceMaps::instance().host; }

QStandardItemModel *CDeviceManager::decoderDeviceModel() { return DeviceMaps::instance().decoderDeviceModel; }
QStandardItemModel *CDeviceManager::decoderChannelModel() { return DeviceMaps::instance().decoderChannelModel; }

void CDeviceManager::loadTreeIcons()
{
    const QString dir = CInitLanguage::instance()->skinPath() + "/icon";
    DeviceMaps &m = DeviceMaps::instance();
    m.icons.clear();
    // Zeroing first means any kind and entry pair not listed below points at icon 0.
    std::memset(m.iconIndex, 0, sizeof(m.iconIndex));
    struct Entry { const char *file; int kind; int entry; };
    static const Entry entries[] = {
        {"/skyscraper.png", 0, 0},           {"/multiplayer.png", 0, 1},
        {"/foreignfloor.png", 0, 2},         {"/logcabin.png", 0, 3},
        {"/DVRConnected.png", 1, 1},         {"/DVRDisConnected.png", 1, 0},
        {"/CameraConnected.png", 4, 1},      {"/CamearDisconnected.png", 4, 0},
        {"/CameraDisconnected1.png", 4, 2},  {"/AlarmCameraConnected.png", 6, 1},
        {"/AlarmCamearDisconnected.png", 6, 0}, {"/IPC.png", 3, 1},
        {"/IPCDiscon.png", 3, 0},            {"/ReIPC.png", 3, 2},
    };
    for (const Entry &e : entries) {
        m.icons.append(QIcon(dir + QLatin1String(e.file)));
        // The index is the icon's position in the list, e.g. the first entry lands at [0][0] with
        // index 0, and "/DVRConnected.png", the fifth entry, lands at [1][1] with index 4.
        m.iconIndex[e.kind][e.entry] = m.icons.size() - 1;
    }
}

namespace {
// Makes the top-level rows of the model exactly wanted, touching the model only when they differ:
// taking a row out and putting it back walks its whole subtree.
void setTopRows(QStandardItemModel *model, const QList<QStandardItem *> &wanted)
{
    // If the model holds A,B and wanted is A,B, nothing changes; if wanted is A,C, both rows are
    // taken and A,C are appended in that order.
    const int n = model->rowCount();
    bool same = n == wanted.size();
    for (int r = 0; same && r < n; ++r)
        same = model->item(r) == wanted.at(r);
    if (same)
        return;
    for (int r = n - 1; r >= 0; --r)
        model->takeRow(r);
    for (QStandardItem *it : wanted)
        model->appendRow(it);
}
} // namespace

// Unlike the whole-organization load, this keeps department items that have no child rows;
// departments with no item for the slot are skipped.
void CDeviceManager::fillModel(QStandardItemModel *model, int slot) const
{
    if (!model)
        return;
    QList<QStandardItem *> wanted;
    for (CDepartment *d : m_subDepartments)
        if (QStandardItem *it = d->item(slot))
            wanted << it;
    setTopRows(model, wanted);
}

void CDeviceManager::loadOrganization(CFLXmlNode *node, bool whole)
{
    if (!node)
        return;
    // Sets keepUnseen to the opposite of whole for the length of the call and restores the
    // previous value on every return path, so a single-department load keeps entries it does not
    // see.
    struct KeepUnseen
    {
        bool old;
        explicit KeepUnseen(bool keep) : old(DeviceMaps::instance().keepUnseen) { DeviceMaps::instance().keepUnseen = keep; }
        ~KeepUnseen() { DeviceMaps::instance().keepUnseen = old; }
    } keep(!whole);
    // A device whose state the load finds changed: the state report that follows changes
    // nothing, so its channels and their windows hear of it here.
    QHash<CDevice *, bool> wasOnline;
    // Snapshot of each device's online state before loading, compared when the guard below runs.
    for (CDevice *d : qAsConst(DeviceMaps::instance().devices))
        wasOnline.insert(d, d->status() != 0);
    // Runs after all loading, parking and deleting; devices no longer in the map are skipped, so
    // deleted ones are not called.
    const auto tellChanged = qScopeGuard([&wasOnline] {
        const auto values = DeviceMaps::instance().devices.values();
        const QSet<CDevice *> now(values.cbegin(), values.cend());
        for (auto it = wasOnline.cbegin(); it != wasOnline.cend(); ++it)
            if (now.contains(it.key()) && (it.key()->status() != 0) != it.value())
                it.key()->statusReachesChannels();
    });
    if (node->nodeType() == FLOrganizationNode) {
        // The decoder models end up holding every top-level department with rows in them, in
        // ascending id; rows that stay are left in place rather than taken out and put back.
        CDepartment::clearSeenMarks();
        DeviceMaps &m = DeviceMaps::instance();
        // The moving flag stays set only while departments are loaded, and is cleared before
        // parked devices are dealt with.
        m.moving = true;
        for (const auto &e : node->departments())
            loadTopLevel(e.second);
        m.moving = false;
        // Devices that left their department and were named nowhere else.
        const QList<CDevice *> gone = m.parked;
        m.parked.clear();
        qDeleteAll(gone);
        for (int s : {SlotDecoderDevice, SlotDecoderChannel}) {
            QStandardItemModel *m = s == SlotDecoderDevice ? DeviceMaps::instance().decoderDeviceModel : DeviceMaps::instance().decoderChannelModel;
            if (!m)
                continue;
            QList<QStandardItem *> wanted;
            for (CDepartment *d : qAsConst(m_subDepartments))
                if (QStandardItem *it = d->item(s); it && it->rowCount() > 0)
                    wanted << it;
            setTopRows(m, wanted);
        }
    } else if (node->nodeType() == FLDepartmentNode) {
        loadTopLevel(static_cast<CFLDepartment *>(node));
    }
}

void CDeviceManager::loadTopLevel(CFLDepartment *doc)
{
    // An existing department is renamed in every slot and reloaded; a new one is created at level
    // 0, loaded at level 1 and registered in both the shared and the local department maps.
    CDepartment *d = subDepartment(doc->id);
    if (d) {
        const QString name = deviceText(doc->name);
        for (int s = 0; s < SlotCount; ++s)
            d->setItemText(s, name);
        d->loadDepartment(doc, 1);
    } else {
        d = CDepartment::create(doc, 0);
        d->loadDepartment(doc, 1);
        DeviceMaps::instance().departments.insert(d->m_numericId, d);
        m_subDepartments.insert(d->m_numericId, d);
    }
    QStandardItem *dev = d->item(SlotDecoderDevice);
    QStandardItem *chn = d->item(SlotDecoderChannel);
    // Items are attached only when they have rows and are not yet in a model; an item that becomes
    // empty is not taken out here.
    if (dev->rowCount() > 0 && !dev->model())
        DeviceMaps::instance().decoderDeviceModel->appendRow(dev);
    if (chn->rowCount() > 0 && !chn->model())
        DeviceMaps::instance().decoderChannelModel->appendRow(chn);
}

void CDeviceManager::updateDeviceStatus(QString szDeviceId, int nStatus)
{
    // An unknown device id is ignored.
    if (CDevice *d = getDevice(szDeviceId))
        d->setStatus(nStatus);
}

// ---- look-ups -----------------------------------------------------------------------------

CDepartment *CDeviceManager::getDepartment(int id) { return DeviceMaps::instance().departments.value(id, nullptr); }

CDevice *CDeviceManager::getDevice(const QString &id) { return DeviceMaps::instance().devices.value(id, nullptr); }

CDevice *CDeviceManager::getDeviceByIp(const char *address)
{
    if (!address)
        return nullptr;
    // Linear scan over all devices by exact string match; the first match wins.
    for (CDevice *d : qAsConst(DeviceMaps::instance().devices))
        if (std::strcmp(d->address(), address) == 0)
            return d;
    return nullptr;
}

CChannel *CDeviceManager::getChannel(const QString &id) { return DeviceMaps::instance().channels.value(id, nullptr); }

CDevice *CDeviceManager::getDeviceOfChannel(const QString &channelId)
{
    CChannel *c = getChannel(channelId);
    return c ? c->getDevice() : nullptr;
}

QString CDeviceManager::getDeviceIdOfChannel(const QString &channelId)
{
    CDevice *d = getDeviceOfChannel(channelId);
    // Returns an empty string when the channel or its device is unknown.
    return d ? d->id() : QString("");
}

QString CDeviceManager::getChannelId(const QString &deviceId, int number)
{
    CDevice *d = getDevice(deviceId);
    CChannel *c = d ? d->getChannel(number, KindChannel) : nullptr;
    return c ? c->id() : QString("");
}

QString CDeviceManager::getChannelNameByNo(const QString &deviceId, int number)
{
    CDevice *d = getDevice(deviceId);
    CChannel *c = d ? d->getChannel(number, KindChannel) : nullptr;
    return c ? c->name() : QString("");
}

QString CDeviceManager::getDeviceName(const QString &id, bool *found)
{
    CDevice *d = getDevice(id);
    if (found)
        *found = d != nullptr;
    // Unknown ids come back as the id itself, and found tells the caller which case it got.
    return d ? d->name() : id;
}

int CDeviceManager::getDeviceStatus(const QString &id)
{
    CDevice *d = getDevice(id);
    // An unknown device reports 0, the same value the load treats as offline.
    return d ? d->status() : 0;
}

QString CDeviceManager::getChannelName(const QString &id)
{
    CChannel *c = getChannel(id);
    return c ? c->name() : id;
}

QString CDeviceManager::getChannelFullName(const QString &id, bool *found)
{
    // The id as given names its channel; its first 16 characters are looked up (and shown) only
    // when it names none.
    const QString cut = id.left(16);
    // For example, a 20-character id that is not in the map is retried with its first 16
    // characters; if that also fails, those 16 characters are returned.
    CChannel *c = getChannel(id);
    if (!c)
        c = getChannel(cut);
    if (found)
        *found = c != nullptr;
    if (!c)
        return cut;
    CDevice *d = c->getDevice();
    // Gives "device:channel"; a channel with no device gives a leading colon before the channel
    // name.
    return QCoreApplication::translate("CDeviceManager", "%1:%2").arg(d ? d->name() : QString(), c->name());
}

QString CDeviceManager::getDeviceNameOfChannel(const QString &channelId)
{
    CDevice *d = getDeviceOfChannel(channelId);
    return d ? d->name() : QString("");
}
