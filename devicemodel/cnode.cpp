#include "cnode.h"

#include "cdevicemanager.h"
#include "cinitlanguage.h"
#include "florganization.h"
#include "gbtextcut.h"
#include "safestring.h"
#include "skincolors.h"

#include <QSet>
#include <QStandardItemModel>
#include <QVarLengthArray>
#include <QTextCodec>
#include <algorithm>
#include <cstring>

// ---- shared ------------------------------------------------------------------------------

DeviceMaps &DeviceMaps::instance()
{
    static DeviceMaps maps;
    return maps;
}

QIcon DeviceMaps::icon(int kind, int entry) const
{
    if (kind < 0 || kind >= 8 || entry < 0 || entry >= 8)
        return QIcon();
    const int i = iconIndex[kind][entry];
    return i >= 0 && i < icons.size() ? icons.at(i) : QIcon();
}

// The skin's text colours; grey and black where no skin is loaded.
QColor offlineTextColor() { return skinVariableColor(QStringLiteral("$muted"), QColor(111, 111, 111)); }
QColor onlineTextColor() { return skinVariableColor(QStringLiteral("#Text"), QColor(0, 0, 0)); }

void ChannelVideoAdjust::reset(int defaultFluency)
{
    changed = false;
    brightness = contrast = saturation = hue = 64;
    fluency = defaultFluency;
}

namespace {

DeviceMaps &maps() { return DeviceMaps::instance(); }
CDeviceModelHost *host() { return maps().host; }

QIcon channelIcon(int entry) { return maps().icon(KindChannel, entry); }
enum { ChannelIdle = 0, ChannelPlaying = 1, ChannelOffline = 2 };

QString displayName(const char *bytes) { return deviceText(bytes); }

void takeOut(QStandardItem *item)
{
    if (QStandardItem *p = item->parent()) {
        p->takeRow(item->row());
    } else if (QStandardItemModel *m = item->model()) {
        m->takeRow(item->row());
    }
}

// Checkable (and tristate); unchecked when it had no tick yet. A refresh keeps the operator's
// tick of a node that stays. Each change of an item's data copies its data and tells the views,
// so only what differs is set. A tristate box shows its children's half tick: a click on it
// ticks or unticks, never leaves the half tick by hand.
void setChecks(QStandardItem *item, bool tristate)
{
    Qt::ItemFlags flags = (item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsUserTristate;
    if (tristate)
        flags |= Qt::ItemIsAutoTristate;
    if (flags != item->flags())
        item->setFlags(flags);
    if (!item->data(Qt::CheckStateRole).isValid())
        item->setCheckState(Qt::Unchecked);
}

// Gives the item a check box (unchecked when it had none) or takes it away; a box that stays
// keeps its state.
void setCheckBox(QStandardItem *item, bool on)
{
    const Qt::ItemFlags flags = on ? item->flags() | Qt::ItemIsUserCheckable : item->flags() & ~Qt::ItemIsUserCheckable;
    if (flags != item->flags())
        item->setFlags(flags);
    const bool has = item->data(Qt::CheckStateRole).isValid();
    if (on && !has)
        item->setCheckState(Qt::Unchecked);
    else if (!on && has)
        item->setData(QVariant(), Qt::CheckStateRole);
}

// Makes the child rows of item exactly wanted, touching the rows only when they differ.
void setRows(QStandardItem *item, const QList<QStandardItem *> &wanted)
{
    if (!item)
        return;
    const int n = item->rowCount();
    bool same = n == wanted.size();
    for (int r = 0; same && r < n; ++r)
        same = item->child(r) == wanted.at(r);
    if (same)
        return;
    for (int r = n - 1; r >= 0; --r)
        item->takeRow(r);
    if (!wanted.isEmpty())
        item->appendRows(wanted);
}

} // namespace

// ---- CNode -------------------------------------------------------------------------------

CNode::~CNode()
{
    qDeleteAll(m_children);
    m_children.clear();
    for (QStandardItem *&item : m_items) {
        if (!item)
            continue;
        takeOut(item);
        delete item;
        item = nullptr;
    }
}

bool CNode::addChild(CNode *node)
{
    if (!node || m_children.contains(node->m_id))
        return false;
    m_children.insert(node->m_id, node);
    if (node->isDevice())
        maps().devices.insert(node->m_id, static_cast<CDevice *>(node));
    else if (node->isChannel() || node->isAlarmInput())
        maps().channels.insert(node->m_id, static_cast<CChannel *>(node));
    ++m_childCount;
    return true;
}

void CNode::removeChild(const QString &id)
{
    CNode *child = m_children.take(id);
    if (!child)
        return;
    if (isDevice())
        static_cast<CDevice *>(this)->forgetChild(child);
    delete child; // leaves the global table in its destructor
    --m_childCount;
}

CDevice *CNode::asDevice() { return isDevice() ? static_cast<CDevice *>(this) : nullptr; }
CChannel *CNode::asChannel()
{
    return isChannel() || isAlarmInput() ? static_cast<CChannel *>(this) : nullptr;
}
CDepartment *CNode::asDepartment() { return m_kind == KindDepartment ? static_cast<CDepartment *>(this) : nullptr; }

void CNode::clearSeenMarks()
{
    m_seen = false;
    for (CNode *c : qAsConst(m_children))
        c->clearSeenMarks();
}

void CNode::removeUnseenChildren()
{
    if (maps().keepUnseen)
        return;
    const QList<QString> ids = m_children.keys();
    for (const QString &id : ids) {
        CNode *c = m_children.value(id);
        if (!c)
            continue;
        // A device gone from this department may be named under another one later in the load.
        if (!c->m_seen && c->isDevice() && m_kind == KindDepartment && maps().moving) {
            auto *dev = static_cast<CDevice *>(c);
            static_cast<CDepartment *>(this)->detachDevice(dev);
            maps().parked.append(dev);
            continue;
        }
        c->removeUnseenChildren();
        if (!c->m_seen)
            removeChild(id);
    }
}

// Setting an equal value would still copy the item's data and tell the views: a refresh that
// changes nothing must not do that for every node.
void CNode::setItemIcon(int slot, const QIcon &icon)
{
    QStandardItem *it = item(slot);
    if (it && it->icon().cacheKey() != icon.cacheKey())
        it->setIcon(icon);
}

void CNode::setItemColor(int slot, const QColor &color)
{
    QStandardItem *it = item(slot);
    if (!it)
        return;
    const QVariant now = it->data(Qt::ForegroundRole);
    if (now.userType() == QMetaType::QBrush) {
        const QBrush *brush = static_cast<const QBrush *>(now.constData());
        if (brush->style() == Qt::SolidPattern && brush->color() == color)
            return;
    }
    it->setForeground(color);
}

void CNode::setItemText(int slot, const QString &text)
{
    QStandardItem *it = item(slot);
    if (it && it->text() != text)
        it->setText(text);
}

// ---- CDepartment --------------------------------------------------------------------------

CDepartment::CDepartment() : CNode(KindDepartment) {}

CDepartment::~CDepartment()
{
    // Deepest first; each leaves the department table.
    for (CDepartment *d : qAsConst(m_subDepartments))
        delete d;
    m_subDepartments.clear();
    auto &table = maps().departments;
    auto it = table.find(m_numericId);
    if (it != table.end() && it.value() == this)
        table.erase(it);
}

CDevice *CDepartment::findDevice(const QString &id) const
{
    CNode *n = m_children.value(id, nullptr);
    return n ? n->asDevice() : nullptr;
}

bool CDepartment::hasDevice(const QString &id) const { return findDevice(id) != nullptr; }

void CDepartment::clearSeenMarks()
{
    CNode::clearSeenMarks();
    for (CDepartment *d : qAsConst(m_subDepartments))
        d->clearSeenMarks();
}

void CDepartment::removeSubDepartment(int id)
{
    CDepartment *d = m_subDepartments.take(id);
    if (!d)
        return;
    --m_childCount;
    if (maps().moving)
        d->parkDevices();
    delete d;
}

void CDepartment::detachDevice(CDevice *dev)
{
    if (!dev || m_children.value(dev->id()) != dev)
        return;
    m_children.remove(dev->id());
    --m_childCount;
    maps().devices.remove(dev->id(), dev);
    for (QStandardItem *item : dev->m_items)
        if (item && (item->parent() || item->model()))
            takeOut(item);
}

void CDepartment::parkDevices()
{
    for (CDepartment *d : qAsConst(m_subDepartments))
        d->parkDevices();
    const QList<CNode *> children = m_children.values();
    for (CNode *c : children) {
        if (CDevice *dev = c->asDevice()) {
            detachDevice(dev);
            maps().parked.append(dev);
        }
    }
}

CDevice *CDepartment::takeMovedDevice(const QString &id)
{
    DeviceMaps &m = maps();
    if (!m.moving)
        return nullptr;
    for (int i = 0; i < m.parked.size(); ++i)
        if (m.parked.at(i)->id() == id)
            return m.parked.takeAt(i);
    // Not reached yet in this load: still under its old department.
    const QList<CDevice *> devices = m.devices.values(id);
    for (CDevice *dev : devices) {
        if (dev->seen())
            continue;
        for (CDepartment *d : qAsConst(m.departments)) {
            if (d->m_children.value(id) == dev) {
                d->detachDevice(dev);
                return dev;
            }
        }
    }
    return nullptr;
}

void CDepartment::removeUnseen()
{
    if (maps().keepUnseen)
        return;
    removeUnseenChildren();
    const QList<int> ids = m_subDepartments.keys();
    for (int id : ids) {
        CDepartment *d = m_subDepartments.value(id);
        if (d && !d->m_seen)
            removeSubDepartment(id);
    }
}

CDepartment *CDepartment::create(CFLDepartment *doc, int iconDepth)
{
    auto *d = new CDepartment;
    d->m_numericId = doc->id;
    d->m_name = displayName(doc->name);
    auto *it = new QStandardItem(maps().icon(KindDepartment, qBound(0, iconDepth, 3)), d->m_name);
    it->setData(doc->id, NodeIdRole);
    it->setData(int(KindDepartment), NodeKindRole);
    it->setData(QString::fromUtf8(doc->coding), NodeCodingRole);
    d->m_items[0] = it;
    for (int s = 1; s < SlotCount; ++s)
        d->m_items[s] = it->clone();
    setChecks(d->m_items[SlotBroadcast], true);
    return d;
}

void CDepartment::loadDepartment(CFLDepartment *doc, int depth)
{
    if (!doc)
        return;
    setSeen();
    if (depth > 3)
        depth = 3;
    m_name = displayName(doc->name);

    for (const auto &e : doc->departments()) {
        CFLDepartment *sub = e.second;
        if (CDepartment *d = subDepartment(sub->id)) {
            for (int s = 0; s < SlotCount; ++s)
                d->setItemText(s, displayName(sub->name));
            d->loadDepartment(sub, depth + 1);
            if (d->childCount() == 0) {
                m_subDepartments.remove(sub->id);
                --m_childCount;
                delete d;
            }
        } else {
            CDepartment *nd = create(sub, depth);
            nd->loadDepartment(sub, depth + 1);
            if (nd->childCount() > 0) {
                const int row = m_subDepartments.size();
                for (int s = 0; s < SlotCount; ++s)
                    m_items[s]->insertRow(row, nd->m_items[s]);
                maps().departments.insert(nd->m_numericId, nd);
                m_subDepartments.insert(nd->m_numericId, nd);
                ++m_childCount;
            } else {
                delete nd;
            }
        }
    }

    const bool oldServer = host() && host()->isOldServer();
    for (const auto &e : doc->devices()) {
        CFLDevice *fd = e.second;
        const QString id = QString::fromUtf8(fd->id);
        if (CDevice *dev = findDevice(id)) {
            dev->loadDevice(fd);
            placeDevice(dev, oldServer);
            continue;
        }
        if (CDevice *dev = takeMovedDevice(id)) {
            addChild(dev);
            dev->loadDevice(fd);
            placeDevice(dev, oldServer);
            continue;
        }
        auto *dev = new CDevice;
        dev->createItems(id);
        dev->loadDevice(fd);
        if (!addChild(dev)) {
            delete dev;
            continue;
        }
        placeDevice(dev, oldServer);
    }
    removeUnseen();
}

// A device's rows, new or staying, by the same tests at every load: with an old server only
// while it has channels or alarm inputs; in the decoder device tree only while it has a digital
// channel and manufacturer code 0. Rows that stay where they are are not touched.
void CDepartment::placeDevice(CDevice *dev, bool oldServer)
{
    const bool shown = !oldServer || dev->childCount() > 0;
    const bool decoder = shown && dev->digitalChannelCount() > 0 && dev->manufacturer() == 0;
    auto place = [&](int slot, bool wanted) {
        QStandardItem *row = dev->m_items[slot];
        QStandardItem *parent = m_items[slot];
        if (wanted && !row->parent() && !row->model())
            parent->appendRow(row);
        else if (!wanted && row->parent() == parent)
            parent->takeRow(row->row());
    };
    for (int s : {SlotLive, SlotPlayback, SlotConfig, SlotBroadcast})
        place(s, shown);
    place(SlotDecoderDevice, decoder);
    place(SlotDecoderChannel, shown);
}

// ---- CDevice ------------------------------------------------------------------------------

CDevice::CDevice() : CNode(KindDevice) {}

CDevice::~CDevice()
{
    maps().devices.remove(m_id, this);
    // Children go while this is still a whole device: they update its tables as they leave.
    const auto children = m_children;
    m_children.clear();
    m_channels.clear();
    m_alarmInputs.clear();
    qDeleteAll(children);
}

void CDevice::createItems(const QString &id)
{
    m_id = id;
    auto *it = new QStandardItem;
    it->setData(id, NodeIdRole);
    it->setData(int(KindDevice), NodeKindRole);
    m_items[SlotLive] = it;
    // The playback row gets its check box from the load, once it is known to stand for one channel.
    m_items[SlotPlayback] = it->clone();
    for (int s = SlotConfig; s < SlotCount; ++s)
        m_items[s] = it->clone();
    setChecks(m_items[SlotBroadcast], true);
    m_items[SlotDecoderDevice]->setData(int(KindDecoderDevice), NodeKindRole);
    m_items[SlotDecoderChannel]->setData(int(KindDecoderChannelDevice), NodeKindRole);
}

void CDevice::forgetChild(CNode *child)
{
    CChannel *ch = child->asChannel();
    if (!ch)
        return;
    if (ch->isAlarmInput()) {
        auto it = m_alarmInputs.find(ch->m_number);
        if (it != m_alarmInputs.end() && it.value() == ch)
            m_alarmInputs.erase(it);
    } else {
        auto it = m_channels.find(ch->m_number);
        if (it != m_channels.end() && it.value() == ch)
            m_channels.erase(it);
        if (ch->kind() == KindDigitalChannel && m_digitalChannelCount > 0)
            --m_digitalChannelCount;
    }
}

CChannel *CDevice::findChannel(const QString &id) const
{
    CNode *n = m_children.value(id, nullptr);
    return n ? n->asChannel() : nullptr;
}

bool CDevice::hasChannel(const QString &id) const
{
    CNode *n = m_children.value(id, nullptr);
    return n && n->isChannel();
}

bool CDevice::hasAlarmInput(const QString &id) const
{
    CNode *n = m_children.value(id, nullptr);
    return n && n->isAlarmInput();
}

CChannel *CDevice::getChannel(int number, int kind) const
{
    for (CNode *n : m_children) {
        if (n->kind() == kind) {
            auto *c = static_cast<CChannel *>(n);
            if (c->m_number == number)
                return c;
        }
    }
    return nullptr;
}

bool CDevice::addChannel(CChannel *channel)
{
    if (!channel || !addChild(channel))
        return false;
    if (channel->kind() == KindDigitalChannel)
        ++m_digitalChannelCount;
    if (channel->isAlarmInput())
        m_alarmInputs.insert(channel->m_number, channel);
    else
        m_channels.insert(channel->m_number, channel);
    return true;
}

void CDevice::setStatus(int state)
{
    if (state == m_status)
        return;
    m_status = state;
    const QIcon icon = maps().icon(m_kind, state == 0 ? 0 : 1);
    for (int s : {SlotLive, SlotPlayback, SlotBroadcast, SlotDecoderDevice, SlotDecoderChannel})
        setItemIcon(s, icon);
    // The configuration tree as the load shows it: an old server's keeps its icon.
    if (!(host() && host()->isOldServer()))
        setItemIcon(SlotConfig, icon);
    const bool online = state != 0;
    const QColor color = online ? onlineTextColor() : offlineTextColor();
    for (int s : {SlotLive, SlotPlayback, SlotBroadcast})
        setItemColor(s, color);
    statusReachesChannels();
}

void CDevice::statusReachesChannels()
{
    const bool online = m_status != 0;
    const QColor color = online ? onlineTextColor() : offlineTextColor();
    const QIcon chIcon = channelIcon(online ? ChannelIdle : ChannelOffline);
    const QList<CChannel *> chans = m_channels.values();
    for (CChannel *c : chans) {
        // A video still open returns to this state when it closes.
        c->m_status = c->m_savedStatus = online ? 1 : 0;
        for (int s : {SlotLive, SlotPlayback, SlotConfig, SlotBroadcast}) {
            c->setItemIcon(s, chIcon);
            c->setItemColor(s, color);
        }
        if (CDeviceModelHost *h = host()) {
            if (online)
                h->reconnectedChannel(c->id());
            else
                h->disconnectChannel(c->id());
        }
    }
}

void CDevice::setName(const QString &name)
{
    if (name == m_name && !name.isEmpty())
        return; // the item texts follow the name
    m_name = name;
    for (int s = 0; s < SlotCount; ++s)
        setItemText(s, name);
}

void CDevice::detachChannelRows()
{
    for (int s : {SlotLive, SlotPlayback, SlotDecoderChannel, SlotBroadcast})
        setRows(m_items[s], {});
}

bool CDevice::isAutoRegister() const
{
    // The whole type: "device.type.AutoRegistered" or a longer name is another type.
    return std::strcmp(m_type, "device.type.AutoRegister") == 0;
}

void CDevice::loadRights(CFLDevice *doc)
{
    for (int k = 0; k <= 10; ++k)
        setRight(k, doc->rights.key(k));
}

void CDevice::loadDevice(CFLDevice *doc)
{
    if (!doc)
        return;
    setSeen();
    m_id = QString::fromUtf8(doc->id);
    setName(displayName(doc->title));
    gbtext::copyField(m_address, doc->address);
    m_port = doc->port;
    gbtext::copyField(m_user, doc->user);
    SafeStrCpy(m_password, doc->password);
    gbtext::copyField(m_type, doc->type);
    gbtext::copyField(m_title, doc->title);
    m_manufacturer = flReadInt(doc->manufacturer);
    m_channelCount = doc->channelCount;
    m_alarmInputCount = doc->alarmInputCount;
    m_alarmOutputCount = doc->alarmOutputCount;
    loadRights(doc);

    // The channel rows of slots 0, 1, 4 and 5 are laid out again below, in document order and
    // by the rights; rows that end up where they were are left alone.
    const QMap<int, CChannel *> previous = m_channels; // finds most channels by number
    m_channels.clear();

    m_status = host() ? host()->deviceOnlineState(m_id) : 0;
    if (m_status == 0) {
        // Every tree dims an offline device alike, the broadcast tree too.
        for (int s : {SlotLive, SlotPlayback, SlotDecoderDevice, SlotBroadcast})
            setItemColor(s, offlineTextColor());
    } else {
        for (int s : {SlotLive, SlotPlayback, SlotDecoderDevice, SlotBroadcast})
            setItemColor(s, onlineTextColor());
    }

    const bool wasSingle = m_singleChannel != 0;
    QList<QStandardItem *> rows[SlotCount];
    for (QList<QStandardItem *> &r : rows)
        r.reserve(int(doc->channels().size()));
    // A channel's rows by its rights, new or staying alike: live and decoder rows by key 1,
    // playback by key 4, broadcast always.
    const auto addRows = [&rows](CChannel *c) {
        if (c->right(1)) {
            rows[SlotLive] << c->m_items[SlotLive];
            rows[SlotDecoderChannel] << c->m_items[SlotDecoderChannel];
        }
        if (c->right(4))
            rows[SlotPlayback] << c->m_items[SlotPlayback];
        rows[SlotBroadcast] << c->m_items[SlotBroadcast];
    };
    QVarLengthArray<CChannel *, 16> placed;
    bool anyNew = false;
    for (const auto &e : doc->channels()) {
        CFLChannel *fc = e.second;
        const QString cid = QString::fromUtf8(fc->id);
        CNode *n = previous.value(fc->number, nullptr);
        if (!n || n->id() != cid)
            n = m_children.value(cid, nullptr);
        if (n) {
            if (!n->isChannel())
                continue;
            auto *c = static_cast<CChannel *>(n);
            if (std::find(placed.cbegin(), placed.cend(), c) != placed.cend())
                continue;
            placed.append(c);
            c->setSeen();
            c->m_number = fc->number;
            c->setName(displayName(fc->title));
            c->loadRights(doc);
            m_channels.insert(c->m_number, c);
            // Its rows whatever the kind before: a device that was single-channel and has
            // several channels now shows this one beside the new ones. A device that is
            // single-channel after this load drops them below.
            addRows(c);
        } else {
            auto *c = new CChannel(this, m_id);
            c->loadChannel(fc, m_status == 0 ? ChannelOffline : ChannelIdle);
            // Idle with an online device, as its icon says: the state a closed video returns to.
            c->m_status = m_status == 0 ? 0 : 1;
            c->loadRights(doc);
            if (!addChannel(c)) {
                delete c;
                continue;
            }
            placed.append(c);
            addRows(c);
            m_items[SlotConfig]->appendRow(c->m_items[SlotConfig]);
            anyNew = true;
        }
    }
    if (anyNew) {
        const QIcon online = maps().icon(m_kind, 1);
        for (int s : {SlotConfig, SlotDecoderDevice, SlotDecoderChannel})
            setItemIcon(s, online);
    }
    // Decided again at every load, and the kind with it: a device the server now reports with
    // several channels offers them, and their titles are its channels' own.
    m_singleChannel = (doc->typeId == 2 || m_channelCount == 1) && m_digitalChannelCount == 0 ? 1 : 0;
    if (m_singleChannel) {
        m_kind = KindSingleChannelDevice;
        for (int s : {SlotLive, SlotPlayback, SlotDecoderChannel, SlotBroadcast})
            m_items[s]->setData(int(KindSingleChannelDevice), NodeKindRole);
        m_items[SlotPlayback]->setEnabled(right(4));
        for (int s : {SlotLive, SlotPlayback, SlotDecoderChannel, SlotBroadcast})
            rows[s].clear();
    } else if (wasSingle) {
        m_kind = KindDevice;
        for (int s : {SlotLive, SlotPlayback, SlotBroadcast})
            m_items[s]->setData(int(KindDevice), NodeKindRole);
        m_items[SlotDecoderChannel]->setData(int(KindDecoderChannelDevice), NodeKindRole);
        // Its playback row stood for the one channel's right; the channels have their own now.
        m_items[SlotPlayback]->setEnabled(true);
        const QIcon online = maps().icon(m_kind, 1);
        for (int s : {SlotConfig, SlotDecoderDevice, SlotDecoderChannel})
            setItemIcon(s, online);
    }
    // Only a device that stands for its one channel is ticked in the playback tree; one with
    // several channels offers them instead.
    setCheckBox(m_items[SlotPlayback], m_singleChannel != 0);
    setChecks(m_items[SlotBroadcast], true);
    for (int s : {SlotLive, SlotPlayback, SlotDecoderChannel, SlotBroadcast})
        setRows(m_items[s], rows[s]);

    const bool oldServer = host() && host()->isOldServer();
    if (m_status != 0) {
        const QIcon online = maps().icon(m_kind, 1);
        for (int s : {SlotLive, SlotPlayback, SlotDecoderChannel, SlotBroadcast})
            setItemIcon(s, online);
        if (m_singleChannel) {
            CChannel *first = m_channels.value(0, nullptr);
            if (first && first->status() == 2) {
                setItemIcon(SlotLive, maps().icon(KindSingleChannelDevice, 2));
                setItemIcon(SlotDecoderChannel, maps().icon(KindSingleChannelDevice, 2));
            }
        }
        if (!oldServer)
            setItemIcon(SlotConfig, online);
    } else {
        const QIcon offline = maps().icon(m_kind, 0);
        setItemIcon(SlotLive, offline);
        setItemIcon(SlotPlayback, offline);
        if (!oldServer)
            setItemIcon(SlotConfig, offline);
        for (int s : {SlotDecoderDevice, SlotDecoderChannel, SlotBroadcast})
            setItemIcon(s, offline);
    }
    if (!m_singleChannel && oldServer) {
        m_items[SlotPlayback]->setEnabled(m_items[SlotPlayback]->rowCount() > 0);
        m_items[SlotBroadcast]->setEnabled(m_items[SlotBroadcast]->rowCount() > 0);
    }

    for (const auto &e : doc->alarms()) {
        CFLAlarm *fa = e.second;
        const QString aid = QStringLiteral("%1A%2").arg(m_id, QString::number(fa->number));
        if (hasAlarmInput(aid)) {
            auto *a = static_cast<CChannel *>(m_children.value(aid));
            a->setSeen();
            a->m_number = fa->number;
            a->m_name = displayName(fa->title);
            a->setItemText(SlotConfig, a->m_name);
            a->loadRights(doc);
            // Offered in the configuration tree by the same right as a new one, at every load.
            QStandardItem *row = a->m_items[SlotConfig];
            if (a->right(7) && !row->parent())
                m_items[SlotConfig]->appendRow(row);
            else if (!a->right(7) && row->parent() == m_items[SlotConfig])
                m_items[SlotConfig]->takeRow(row->row());
        } else {
            auto *a = new CChannel(this, m_id);
            a->loadAlarmInput(fa, aid);
            a->loadRights(doc);
            if (!addChannel(a)) {
                delete a;
                continue;
            }
            if (a->right(7))
                m_items[SlotConfig]->appendRow(a->m_items[SlotConfig]);
        }
    }
    removeUnseenChildren();
}

// ---- CChannel -----------------------------------------------------------------------------

CChannel::CChannel(CDevice *device, const QString &deviceId)
    : CNode(KindChannel), m_deviceId(deviceId)
{
    m_parent = device;
}

CChannel::~CChannel()
{
    if (CDeviceModelHost *h = host())
        h->channelRemoved(this);
    if (!m_playHandles.isEmpty())
        if (CDevice *d = getDevice())
            d->removePlayingChannel();
    maps().channels.remove(m_id, this);
}

CDevice *CChannel::getDevice() const { return m_parent ? m_parent->asDevice() : nullptr; }

void CChannel::setName(const QString &name)
{
    if (name == m_name && !name.isEmpty())
        return; // the item texts follow the name
    m_name = name;
    // Every item shows the name, the decoder channel tree's too.
    for (int s : {SlotLive, SlotPlayback, SlotConfig, SlotDecoderChannel, SlotBroadcast})
        setItemText(s, name);
}

void CChannel::setStatus(int state)
{
    CDevice *dev = getDevice();
    if (state == m_status || !dev)
        return;
    if (state == 0 || state == -1)
        m_status = state;
    else if (state == 1 && m_status != 2)
        m_status = 1;
    if (dev->isSingleChannel())
        return;
    if (dev->status() == 0) {
        for (int s : {SlotLive, SlotPlayback, SlotConfig}) {
            setItemIcon(s, channelIcon(ChannelOffline));
            setItemColor(s, offlineTextColor());
        }
    } else if (state == 0 || state == -1) {
        for (int s : {SlotLive, SlotPlayback, SlotConfig, SlotBroadcast}) {
            setItemIcon(s, channelIcon(ChannelOffline));
            setItemColor(s, offlineTextColor());
        }
    } else {
        if (m_status == 2) {
            setItemIcon(SlotLive, channelIcon(ChannelPlaying));
        } else if (m_status == 1) {
            for (int s : {SlotLive, SlotPlayback, SlotConfig, SlotBroadcast})
                setItemIcon(s, channelIcon(ChannelIdle));
            for (int s : {SlotPlayback, SlotConfig, SlotBroadcast})
                setItemColor(s, onlineTextColor());
        }
        setItemColor(SlotLive, onlineTextColor());
    }
}

void CChannel::setPlayState(int state)
{
    CDevice *dev = getDevice();
    if (state == m_status || !dev)
        return;
    m_status = state;
    if (dev->isSingleChannel()) {
        if (dev->status() == 0)
            dev->setItemIcon(SlotLive, DeviceMaps::instance().icon(KindSingleChannelDevice, 0));
        else if (state == 2)
            dev->setItemIcon(SlotLive, DeviceMaps::instance().icon(KindSingleChannelDevice, 2));
        else if (state == 1)
            dev->setItemIcon(SlotLive, DeviceMaps::instance().icon(KindSingleChannelDevice, 1));
        return;
    }
    if (dev->status() == 0)
        setItemIcon(SlotLive, channelIcon(ChannelOffline));
    else if (state == 2)
        setItemIcon(SlotLive, channelIcon(ChannelPlaying));
    else if (state == 1)
        setItemIcon(SlotLive, channelIcon(ChannelIdle));
    else
        setItemIcon(SlotLive, channelIcon(ChannelOffline));
}

void CChannel::addPlayWnd(int playHandle, WndHandle wnd)
{
    const bool wasIdle = m_playHandles.isEmpty();
    // A window opened again keeps only its new stream; every other window keeps playing.
    for (auto it = m_playHandles.begin(); it != m_playHandles.end();) {
        if (it.value() == wnd && it.key() != playHandle) {
            m_elsewhereHandles.remove(it.key());
            it = m_playHandles.erase(it);
        } else
            ++it;
    }
    m_playWindows.removeAll(wnd);
    m_playHandles.insert(playHandle, wnd);
    m_elsewhereHandles.remove(playHandle);
    m_playWindows.append(wnd);
    CDeviceModelHost *h = host();
    if (h && m_playWindows.size() > 1) {
        // Windows of the same kind show the same stream; one of another kind is told.
        LivePlayRecord fresh;
        const bool freshKnown = h->liveRecordOfHandle(playHandle, &fresh);
        const QString text = CInitLanguage::instance()->translate(QStringLiteral("Play in other windows"));
        for (int i = 0; i < m_playWindows.size() - 1; ++i) {
            LivePlayRecord rec;
            const WndHandle told = m_playWindows.at(i);
            if (!freshKnown || !h->liveRecordOfWindow(told, &rec) || rec.openSubType != fresh.openSubType) {
                // Its stream's later reports keep this text (see playsElsewhere).
                for (auto it = m_playHandles.cbegin(); it != m_playHandles.cend(); ++it)
                    if (it.value() == told)
                        m_elsewhereHandles.insert(it.key());
                h->videoException(told, text);
            }
        }
    }
    CDevice *dev = getDevice();
    if (dev && dev->isSingleChannel())
        m_savedStatus = dev->status() != 0 ? 1 : -1;
    else if (m_status != 2)
        m_savedStatus = m_status;
    setPlayState(2);
    // Counted once per channel, however many windows show it.
    if (wasIdle && dev)
        dev->addPlayingChannel();
}

void CChannel::removePlayWnd(int playHandle)
{
    bool present = false;
    bool windowLeft = false;
    bool closedShowedIt = false; // the closed window was the newest, the one with the picture
    LivePlayRecord closed;
    bool closedKnown = false;
    CDeviceModelHost *h = host();
    auto it = m_playHandles.find(playHandle);
    if (it != m_playHandles.end()) {
        present = true;
        closedKnown = h && h->liveRecordOfHandle(playHandle, &closed);
        closedShowedIt = !m_playWindows.isEmpty() && m_playWindows.last() == it.value();
        m_playWindows.removeOne(it.value());
        windowLeft = !m_playWindows.isEmpty();
        m_playHandles.erase(it);
        m_elsewhereHandles.remove(playHandle);
    }
    CDevice *dev = getDevice();
    if (m_playHandles.isEmpty()) {
        setPlayState(m_savedStatus);
        m_videoAdjust.reset(h ? h->defaultFluency() : 0);
        if (present && dev)
            dev->removePlayingChannel();
    } else if (windowLeft && closedShowedIt) {
        // The newest remaining window gets its picture back, unless it is of the closed
        // window's kind: that one never stopped. An older window closed took no picture away.
        WndHandle newest = m_playWindows.last();
        LivePlayRecord rec;
        if (h && h->liveRecordOfWindow(newest, &rec) && !(closedKnown && rec.openSubType == closed.openSubType))
            h->reopenVideo(newest, m_id, rec.stream, rec.openSubType, QStringLiteral("reconnect"));
    }
}

void CChannel::setPlaying()
{
    m_status = 2;
    setItemIcon(SlotLive, channelIcon(ChannelPlaying));
    CDevice *dev = getDevice();
    if (dev && dev->isSingleChannel()) {
        dev->m_status = 2;
        dev->setItemIcon(SlotLive, DeviceMaps::instance().icon(KindSingleChannelDevice, 2));
    }
}

void CChannel::loadChannel(CFLChannel *doc, int iconEntry)
{
    setSeen();
    m_id = QString::fromUtf8(doc->id);
    m_name = displayName(doc->title);
    m_number = doc->number;
    m_channelType = doc->channelType;
    m_kind = m_channelType == 1 ? KindDigitalChannel : KindChannel;
    auto *it = new QStandardItem(channelIcon(iconEntry), m_name);
    if (iconEntry == ChannelOffline)
        it->setForeground(offlineTextColor());
    it->setData(m_id, NodeIdRole);
    it->setData(int(KindChannel), NodeKindRole);
    m_items[SlotLive] = it;
    m_items[SlotPlayback] = it->clone();
    setChecks(m_items[SlotPlayback], false);
    m_items[SlotConfig] = it->clone();
    m_items[SlotDecoderChannel] = it->clone();
    m_items[SlotBroadcast] = it->clone();
    setChecks(m_items[SlotBroadcast], true);
}

void CChannel::loadAlarmInput(CFLAlarm *doc, const QString &id)
{
    setSeen();
    m_id = id;
    m_name = displayName(doc->title);
    m_number = doc->number;
    m_channelType = 2;
    m_kind = KindAlarmInput;
    auto *it = new QStandardItem(DeviceMaps::instance().icon(KindAlarmInput, 0), m_name);
    it->setData(m_id, NodeIdRole);
    it->setData(int(KindAlarmInput), NodeKindRole);
    m_items[SlotConfig] = it;
}

void CChannel::loadRights(CFLDevice *doc)
{
    const bool inRange = m_number >= 0 && m_number < FLRights::ChannelSlots;
    for (int k : {1, 2, 3, 4, 7, 8, 9, 10}) {
        const unsigned char *table = doc->rights.channelTable(k);
        setRight(k, inRange && table && table[m_number]);
    }
    setRight(5, doc->rights.key(5));
    setRight(6, doc->rights.key(6));
}
