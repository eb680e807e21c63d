#pragma once
// The organisation tree: departments, devices, channels and alarm inputs. Every node keeps up
// to six items, one per tree (item slot); all six trees follow the node's state.
// GUI thread only.
#include "devicemodelhost.h"

#include <QIcon>
#include <QList>
#include <QMap>
#include <QMultiMap>
#include <QSet>
#include <QString>
#include <QStandardItem>

class CFLDepartment;
class CFLDevice;
class CFLChannel;
class CFLAlarm;
class QStandardItemModel;
class CDepartment;
class CDevice;
class CChannel;

// Item data roles of every organisation tree.
enum NodeRole {
    NodeIdRole = Qt::UserRole + 2,     // 258: id text; departments: numeric id
    NodeKindRole = Qt::UserRole + 4,   // 260: node kind
    NodeCodingRole = Qt::UserRole + 8, // 264: a department's coding
};

// Node kinds (role 260).
enum NodeKind {
    KindDepartment = 0,
    KindDevice = 1,
    KindDecoderDevice = 2, // role 260 of a device's slot-3 item
    KindSingleChannelDevice = 3,
    KindChannel = 4,
    KindDigitalChannel = 5,
    KindAlarmInput = 6,
    KindDecoderChannelDevice = 7, // role 260 of a device's slot-4 item
};

// Item slots: the tree each item belongs to.
enum ItemSlot {
    SlotLive = 0,
    SlotPlayback = 1,
    SlotConfig = 2,
    SlotDecoderDevice = 3,
    SlotDecoderChannel = 4,
    SlotBroadcast = 5,
    SlotCount = 6,
};

// Picture settings of a channel, shared by the play windows that show it.
struct ChannelVideoAdjust
{
    int stream = 0;
    bool changed = false;
    int brightness = 64;
    int contrast = 64;
    int saturation = 64;
    int hue = 64;
    int fluency = 0;
    // Neutral colours and the default fluency; the stream stays.
    void reset(int defaultFluency);
};

class CNode
{
public:
    virtual ~CNode();
    CNode(const CNode &) = delete;
    CNode &operator=(const CNode &) = delete;

    int kind() const { return m_kind; }
    int childCount() const { return m_childCount; }
    int status() const { return m_status; }
    int savedStatus() const { return m_savedStatus; }
    QStandardItem *item(int slot) const { return slot >= 0 && slot < SlotCount ? m_items[slot] : nullptr; }
    const QString &id() const { return m_id; }
    const QString &name() const { return m_name; }
    CNode *parent() const { return m_parent; }
    // Right keys 0 to 10 (see CDevice::loadRights and CChannel::loadRights).
    bool right(int key) const { return key >= 0 && key <= 10 && ((m_rights >> key) & 1u); }
    bool seen() const { return m_seen; }
    const QMap<QString, CNode *> &children() const { return m_children; }

    // False when the id is already a child (nothing changes).
    bool addChild(CNode *node);
    void removeChild(const QString &id);
    CNode *findChild(const QString &id) const { return m_children.value(id, nullptr); }
    bool hasChild(const QString &id) const { return m_children.contains(id); }

    bool isDevice() const { return m_kind == KindDevice || m_kind == KindSingleChannelDevice; }
    bool isChannel() const { return m_kind == KindChannel || m_kind == KindDigitalChannel; }
    bool isAlarmInput() const { return m_kind == KindAlarmInput; }
    CDevice *asDevice();
    CChannel *asChannel();
    CDepartment *asDepartment();

    void clearSeenMarks();
    void removeUnseenChildren();

    // Helpers for the items of this node; slots the node has no item in are skipped.
    void setItemIcon(int slot, const QIcon &icon);
    void setItemColor(int slot, const QColor &color);
    void setItemText(int slot, const QString &text);

protected:
    explicit CNode(int kind) : m_kind(kind) {}
    void setSeen() { m_seen = true; }

    int m_kind;
    int m_childCount = 0;
    int m_status = 0;
    int m_savedStatus = 0;
    QStandardItem *m_items[SlotCount] = {};
    QString m_id;
    QString m_name;
    CNode *m_parent = nullptr;
    void setRight(int key, bool on)
    {
        if (on)
            m_rights |= quint16(1u << key);
        else
            m_rights &= quint16(~(1u << key));
    }
    quint16 m_rights = 0; // bit k: right key k
    bool m_seen = false;
    QMap<QString, CNode *> m_children;

    friend class CDeviceManager;
};

class CDepartment : public CNode
{
public:
    CDepartment();
    ~CDepartment() override;

    int numericId() const { return m_numericId; }
    const QMap<int, CDepartment *> &subDepartments() const { return m_subDepartments; }
    CDepartment *subDepartment(int id) const { return m_subDepartments.value(id, nullptr); }
    bool hasSubDepartment(int id) const { return m_subDepartments.contains(id); }
    CDevice *findDevice(const QString &id) const;
    bool hasDevice(const QString &id) const;

    void clearSeenMarks();
    void removeUnseen();
    void loadDepartment(CFLDepartment *doc, int depth);

protected:
    static CDepartment *create(CFLDepartment *doc, int iconDepth);
    void removeSubDepartment(int id);
    void placeDevice(CDevice *dev, bool oldServer);
    // Takes the device out of this department (its rows too), keeping the node.
    void detachDevice(CDevice *dev);
    // Parks every device below this department before it goes.
    void parkDevices();
    // A device of that id left elsewhere in this load, taken out of its department; or none.
    static CDevice *takeMovedDevice(const QString &id);

    int m_numericId = 0;
    QMap<int, CDepartment *> m_subDepartments;

    friend class CDeviceManager;
    friend class CNode;
};

class CDevice : public CNode
{
public:
    CDevice();
    ~CDevice() override;

    int manufacturer() const { return m_manufacturer; }
    const char *address() const { return m_address; }
    int port() const { return m_port; }
    const char *user() const { return m_user; }
    const char *password() const { return m_password; }
    int channelCount() const { return m_channelCount; }
    int digitalChannelCount() const { return m_digitalChannelCount; }
    int alarmInputCount() const { return m_alarmInputCount; }
    int alarmOutputCount() const { return m_alarmOutputCount; }
    bool isSingleChannel() const { return m_singleChannel != 0; }
    const char *type() const { return m_type; }
    const char *titleBytes() const { return m_title; }
    const QMap<int, CChannel *> &channels() const { return m_channels; }
    const QMap<int, CChannel *> &alarmInputs() const { return m_alarmInputs; }
    int playingChannelCount() const { return m_playingChannelCount; }

    // Set and cleared by the talk functions of the facade.
    bool talking = false;
    int talkHandle = 0;

    CChannel *findChannel(const QString &id) const;
    bool hasChannel(const QString &id) const;
    bool hasAlarmInput(const QString &id) const;
    // First child (ascending id) of that kind and number.
    CChannel *getChannel(int number, int kind) const;
    bool addChannel(CChannel *channel);

    void setStatus(int state);
    // The channels take the device's state, and their windows hear of it as at a state report
    // (a load that finds the device's state changed sends none).
    void statusReachesChannels();
    void setName(const QString &name);
    void detachChannelRows();
    void addPlayingChannel() { ++m_playingChannelCount; }
    void removePlayingChannel() { if (m_playingChannelCount > 0) --m_playingChannelCount; }
    bool isAutoRegister() const;

    void loadDevice(CFLDevice *doc);
    void loadRights(CFLDevice *doc);

private:
    void createItems(const QString &id);
    void forgetChild(CNode *child);

    int m_manufacturer = -1;
    char m_address[64] = {};
    int m_port = 0;
    char m_user[64] = {};
    char m_password[64] = {};
    int m_channelCount = 0;
    int m_digitalChannelCount = 0;
    int m_alarmInputCount = 0;
    int m_alarmOutputCount = 0;
    int m_singleChannel = 0;
    char m_type[32] = {};
    char m_title[256] = {};
    QMap<int, CChannel *> m_channels;
    QMap<int, CChannel *> m_alarmInputs;
    int m_playingChannelCount = 0;

    friend class CNode;
    friend class CDepartment;
    friend class CChannel;
};

class CChannel : public CNode
{
public:
    CChannel(CDevice *device, const QString &deviceId);
    ~CChannel() override;

    int number() const { return m_number; }
    int channelType() const { return m_channelType; }
    const QString &deviceId() const { return m_deviceId; }
    CDevice *getDevice() const;

    const QMap<int, WndHandle> &playHandles() const { return m_playHandles; }
    const QList<WndHandle> &playWindows() const { return m_playWindows; }
    ChannelVideoAdjust *videoAdjust() { return &m_videoAdjust; }

    // Written by the play-window registry.
    int playbackHandle = 0;
    WndHandle playbackWindow = nullptr;
    void *playbackRecord = nullptr;

    void setName(const QString &name);
    void setStatus(int state);
    void setPlayState(int state);
    void addPlayWnd(int playHandle, WndHandle wnd);
    void removePlayWnd(int playHandle);
    // The window of this stream was told that the channel plays in a window of another kind
    // opened after it; true until the stream ends or its window opens the channel again.
    bool playsElsewhere(int playHandle) const { return m_elsewhereHandles.contains(playHandle); }
    void setPlaying();

    void loadChannel(CFLChannel *doc, int iconEntry);
    void loadAlarmInput(CFLAlarm *doc, const QString &id);
    void loadRights(CFLDevice *doc);

private:
    int m_number = 0;
    int m_channelType = 0;
    QString m_deviceId;
    QMap<int, WndHandle> m_playHandles;
    QList<WndHandle> m_playWindows;
    QSet<int> m_elsewhereHandles;
    ChannelVideoAdjust m_videoAdjust;

    friend class CDevice;
};

// Process-wide tables of the tree.
struct DeviceMaps
{
    QMultiMap<QString, CDevice *> devices;   // kinds 1 and 3
    QMultiMap<QString, CChannel *> channels; // kinds 4, 5 and 6
    QMap<int, CDepartment *> departments;
    QStandardItemModel *decoderDeviceModel = nullptr;  // slot 3
    QStandardItemModel *decoderChannelModel = nullptr; // slot 4
    QList<QIcon> icons;
    int iconIndex[8][8] = {};
    CDeviceModelHost *host = nullptr;
    // Set while a document the reader did not finish is loaded: nodes it does not name stay.
    bool keepUnseen = false;
    // Set while a whole organisation is loaded: a device the document names under another
    // department moves there with its node (its channels, their windows and its ticks). One that
    // left its department waits in parked for the rest of the load, and goes at its end.
    bool moving = false;
    QList<CDevice *> parked;

    static DeviceMaps &instance();
    // The icon of a kind's entry; an empty icon before the icons are loaded.
    QIcon icon(int kind, int entry) const;
};

// Foreground colours of the tree texts, from the skin.
QColor offlineTextColor();
QColor onlineTextColor();
