#pragma once
// Owner of the organisation tree: builds it from the organisation document, refreshes it in
// place, and answers look-ups by id. GUI thread only.
#include "cnode.h"

#include <QObject>

class CFLXmlNode;
class QTextCodec;
class QStandardItemModel;

// GB18030 codec of the texts that devices and the server send; set by the first manager.
extern QTextCodec *s_textCodec;
// s_textCodec, or the GB18030 codec while no manager has been made.
QTextCodec *deviceTextCodec();
// Zero-terminated device or server text (GB18030) to a string.
QString deviceText(const char *bytes);
// A string as device or server text (GB18030).
QByteArray deviceBytes(const QString &text);

class CDeviceManager : public QObject, public CDepartment
{
    Q_OBJECT
public:
    CDeviceManager();
    ~CDeviceManager() override;

    // Builds or refreshes the tree from a document root (or one top-level department). A
    // document read only in part (whole false) adds and updates, and removes nothing.
    void loadOrganization(CFLXmlNode *node, bool whole = true);
    void loadTreeIcons();

    // The facade (or a test) answers the tree's questions; not owned.
    static void setHost(CDeviceModelHost *host);
    static CDeviceModelHost *host();

    // The top-level departments in ascending numeric id.
    QList<CDepartment *> topLevelDepartments() const { return m_subDepartments.values(); }
    // Makes the top-level rows of model exactly the slot's items of the top-level departments,
    // without deleting any item; rows already in place are left alone.
    void fillModel(QStandardItemModel *model, int slot) const;

    static QStandardItemModel *decoderDeviceModel();
    static QStandardItemModel *decoderChannelModel();

    static CDepartment *getDepartment(int id);
    static CDevice *getDevice(const QString &id);
    static CDevice *getDeviceByIp(const char *address);
    static CChannel *getChannel(const QString &id);
    static CDevice *getDeviceOfChannel(const QString &channelId);
    static QString getDeviceIdOfChannel(const QString &channelId);
    static QString getChannelId(const QString &deviceId, int number);
    static QString getChannelNameByNo(const QString &deviceId, int number);
    static QString getDeviceName(const QString &id, bool *found = nullptr);
    static int getDeviceStatus(const QString &id);
    static QString getChannelName(const QString &id);
    static QString getChannelFullName(const QString &id, bool *found = nullptr);
    static QString getDeviceNameOfChannel(const QString &channelId);

public slots:
    void updateDeviceStatus(QString szDeviceId, int nStatus);

private:
    void loadTopLevel(CFLDepartment *doc);
};
