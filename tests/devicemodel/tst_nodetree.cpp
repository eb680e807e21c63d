// The organisation tree: first load, refresh in place, states, play windows and look-ups.
#include <QtTest>
#include <QStandardItemModel>

#include "cdevicemanager.h"
#include "cinitlanguage.h"
#include "florganization.h"
#include "helper_fakehost.h"

namespace {

QString dev(const QString &id, const QString &attrs, const QString &inner = QString())
{
    return QStringLiteral("<Device id=\"%1\" type=\"t\" model=\"m\" manufacturer=\"0\" ip=\"10.0.0.%2\" title=\"%1 title\" desc=\"\" %3>%4</Device>")
        .arg(id).arg(id.size()).arg(attrs, inner);
}
QString chn(int num, const QString &id, int type = 0)
{
    return QStringLiteral("<Channel num=\"%1\" id=\"%2\" camera=\"c\" title=\"%2 title\" type=\"%3\"/>").arg(num).arg(id).arg(type);
}

// Department 1 "Top" (coding 01) holds sub-department 2 with device S (single channel) and
// devices M (two channels, live right on channel 1 only, an alarm input) and N (typeid 2 with a
// digital channel). Department 5 holds device F.
QString baseOrg()
{
    return "<Organization>"
           "<Department id=\"1\" type=\"x\" name=\"Top\" coding=\"01\">"
           "<Department id=\"2\" type=\"x\" name=\"Sub\">"
           + dev("S", "channel=\"1\" rights=\"9001:1$9002:1\"", chn(1, "S1")) +
           "</Department>"
           + dev("M", "channel=\"2\" alert=\"1\" rights=\"9001:1$9002:1,2$9007:1\"",
                 chn(1, "M1") + chn(2, "M2") + "<Alarm num=\"1\" title=\"Door\"/>")
           + dev("N", "channel=\"1\" typeid=\"2\" rights=\"9001:1\"", chn(1, "N1", 1)) +
           "</Department>"
           "<Department id=\"5\" type=\"x\" name=\"Five\">" + dev("F", "channel=\"4\" rights=\"9001:1,2,3,4\"", chn(1, "F1") + chn(2, "F2")) + "</Department>"
           "</Organization>";
}

void load(CDeviceManager &m, const QString &xml, bool whole = true)
{
    CFLOrganization doc;
    const QByteArray bytes = xml.toUtf8();
    QCOMPARE(doc.Parse(bytes.constData()), 0);
    m.loadOrganization(&doc, whole);
}

QStringList childIds(QStandardItem *item)
{
    QStringList out;
    for (int r = 0; item && r < item->rowCount(); ++r)
        out << item->child(r)->data(NodeIdRole).toString();
    return out;
}

qint64 iconKey(int kind, int entry) { return DeviceMaps::instance().icon(kind, entry).cacheKey(); }

QString colorName(QStandardItem *it)
{
    const QVariant v = it->data(Qt::ForegroundRole);
    if (!v.isValid())
        return "none";
    // The tree's two text colours, whichever skin gives them.
    const QColor c = v.value<QBrush>().color();
    if (c == offlineTextColor())
        return "dimmed";
    if (c == onlineTextColor())
        return "text";
    return c.name();
}

CNode *nodeOf(const QString &id)
{
    if (CDevice *d = CDeviceManager::getDevice(id))
        return d;
    if (CChannel *c = CDeviceManager::getChannel(id))
        return c;
    return CDeviceManager::getDepartment(id.toInt());
}

} // namespace

class TestNodeTree : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void firstLoad_data();
    void firstLoad();
    void rowsOfEachTree();
    void refreshKeepsIdentity();
    void refreshChanges();
    void deviceMovedKeepsItsNode_data();
    void deviceMovedKeepsItsNode();
    void partReadRefreshRemovesNothing();
    void alarmInputRowFollowsItsRight();
    void alarmInputIdsKeepPercentSigns();
    void deviceRowsFollowEveryLoad();
    void deviceStatus();
    void loadThatFindsAStateChangeTellsTheWindows();
    void channelStatus_data();
    void channelStatus();
    void playWindows();
    void twoWindowsOfOneKind_data();
    void twoWindowsOfOneKind();
    void closedVideoReturnsToTheDeviceState_data();
    void closedVideoReturnsToTheDeviceState();
    void removedChannelLetsGoOfWindows();
    void lookups();
    void autoRegisterIsTheWholeType_data();
    void autoRegisterIsTheWholeType();
    void oldServer();
    void fillModelKeepsItems();
    void decoderModelsFollowRefresh();
    void textsInDeviceCodec();
    void channelRightsByNumber_data();
    void channelRightsByNumber();
    void renameReachesEveryTree();
    void emptySubDepartments();
    void singleChannelDecidedAtEveryLoad();
    void playbackCheckBoxesOfTheDemoOrganisation();

private:
    FakeModelHost *m_host = nullptr;
    CDeviceManager *m_mgr = nullptr;
    QStandardItemModel *m_model = nullptr; // a tree model as the facade keeps them
};

void TestNodeTree::initTestCase()
{
    CInitLanguage::instance()->init(clienttest::appDir());
}

void TestNodeTree::init()
{
    m_host = new FakeModelHost;
    CDeviceManager::setHost(m_host);
    m_mgr = new CDeviceManager;
    m_model = new QStandardItemModel;
}

void TestNodeTree::cleanup()
{
    delete m_mgr;
    m_mgr = nullptr;
    QCOMPARE(m_model->rowCount(), 0); // the items left the model with their nodes
    delete m_model;
    CDeviceManager::setHost(nullptr);
    delete m_host;
    m_host = nullptr;
    QVERIFY(DeviceMaps::instance().devices.isEmpty());
    QVERIFY(DeviceMaps::instance().channels.isEmpty());
    QVERIFY(DeviceMaps::instance().departments.isEmpty());
}

void TestNodeTree::firstLoad_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("kindRole");
    QTest::addColumn<int>("iconKind");
    QTest::addColumn<int>("iconEntry");
    QTest::addColumn<QString>("color");
    QTest::addColumn<QString>("offlineId"); // device reported offline for this row ("" none)

    QTest::newRow("top department") << "1" << 0 << 0 << 0 << 0 << "none" << "";
    QTest::newRow("sub department") << "2" << 2 << 0 << 0 << 1 << "none" << "";
    QTest::newRow("device live") << "M" << 0 << 1 << 1 << 1 << "text" << "";
    QTest::newRow("device decoder") << "M" << 3 << 2 << 1 << 1 << "text" << "";
    QTest::newRow("device decoder channel") << "M" << 4 << 7 << 1 << 1 << "none" << "";
    QTest::newRow("device offline live") << "M" << 0 << 1 << 1 << 0 << "dimmed" << "M";
    QTest::newRow("device offline decoder") << "M" << 3 << 2 << 1 << 0 << "dimmed" << "M";
    QTest::newRow("device offline broadcast") << "M" << 5 << 1 << 1 << 0 << "dimmed" << "M";
    QTest::newRow("single channel live") << "S" << 0 << 3 << 3 << 1 << "text" << "";
    QTest::newRow("single channel decoder") << "S" << 3 << 2 << 1 << 1 << "text" << "";
    QTest::newRow("single channel playback") << "S" << 1 << 3 << 3 << 1 << "text" << "";
    QTest::newRow("single channel offline") << "S" << 0 << 3 << 3 << 0 << "dimmed" << "S";
    QTest::newRow("typeid 2 with digital channel") << "N" << 0 << 1 << 1 << 1 << "text" << "";
    QTest::newRow("channel") << "M1" << 0 << 4 << 4 << 0 << "none" << "";
    QTest::newRow("digital channel") << "N1" << 4 << 4 << 4 << 0 << "none" << "";
    QTest::newRow("channel of offline device") << "M1" << 0 << 4 << 4 << 2 << "dimmed" << "M";
    QTest::newRow("alarm input") << "MA0" << 2 << 6 << 6 << 0 << "none" << "";
}

void TestNodeTree::firstLoad()
{
    QFETCH(QString, id);
    QFETCH(int, slot);
    QFETCH(int, kindRole);
    QFETCH(int, iconKind);
    QFETCH(int, iconEntry);
    QFETCH(QString, color);
    QFETCH(QString, offlineId);

    if (!offlineId.isEmpty())
        m_host->online.insert(offlineId, 0);
    load(*m_mgr, baseOrg());
    CNode *n = nodeOf(id);
    QVERIFY(n);
    QStandardItem *it = n->item(slot);
    QVERIFY(it);
    QCOMPARE(it->data(NodeKindRole).toInt(), kindRole);
    QCOMPARE(it->data(NodeIdRole).toString(), id);
    QCOMPARE(it->icon().cacheKey(), iconKey(iconKind, iconEntry));
    QVERIFY(!it->icon().pixmap(16).isNull()); // the skin's image was found
    QCOMPARE(colorName(it), color);
    QCOMPARE(it->text(), n->name());
    if (n->kind() == KindDepartment)
        QCOMPARE(it->data(NodeCodingRole).toString(), id == "1" ? QString("01") : QString(""));
}

void TestNodeTree::rowsOfEachTree()
{
    load(*m_mgr, baseOrg());
    CDepartment *top = CDeviceManager::getDepartment(1);
    QVERIFY(top);
    // Sub-departments come before devices; the single-channel device S shows no channel rows.
    QCOMPARE(childIds(top->item(0)), QStringList({"2", "M", "N"}));
    CDevice *m = CDeviceManager::getDevice("M");
    // Rights decide the rows of a new channel as they do at every refresh: M2 has no live right.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1)
            load(*m_mgr, baseOrg());
        QCOMPARE(childIds(m->item(SlotLive)), QStringList({"M1"}));
        QCOMPARE(childIds(m->item(SlotDecoderChannel)), QStringList({"M1"}));
        QCOMPARE(childIds(m->item(SlotConfig)), QStringList({"M1", "M2", "MA0"}));
        QCOMPARE(childIds(m->item(SlotPlayback)), QStringList({"M1", "M2"}));
        QCOMPARE(childIds(m->item(SlotBroadcast)), QStringList({"M1", "M2"}));
    }
    CDevice *s = CDeviceManager::getDevice("S");
    QVERIFY(s->isSingleChannel());
    QCOMPARE(s->kind(), int(KindSingleChannelDevice));
    for (int slot : {0, 1, 4, 5})
        QCOMPARE(s->item(slot)->rowCount(), 0);
    QCOMPARE(childIds(s->item(SlotConfig)), QStringList({"S1"}));
    QVERIFY(s->item(SlotPlayback)->isCheckable());
    // Its box shows its cameras' half tick; a click ticks or unticks.
    QVERIFY(s->item(SlotBroadcast)->isAutoTristate() && !s->item(SlotBroadcast)->isUserTristate());
    CDevice *n = CDeviceManager::getDevice("N");
    QVERIFY(!n->isSingleChannel());
    QCOMPARE(n->digitalChannelCount(), 1);
    // Decoder trees: of the devices only N (digital channel, manufacturer 0).
    QCOMPARE(CDeviceManager::decoderDeviceModel()->rowCount(), 1);
    QCOMPARE(childIds(top->item(SlotDecoderDevice)), QStringList({"2", "N"}));
    QCOMPARE(CDeviceManager::decoderChannelModel()->rowCount(), 2);
    // Checkable rows start unchecked.
    QCOMPARE(m->channels().value(0)->item(SlotPlayback)->checkState(), Qt::Unchecked);
    QVERIFY(top->item(SlotBroadcast)->isAutoTristate() && !top->item(SlotBroadcast)->isUserTristate());
}

void TestNodeTree::refreshKeepsIdentity()
{
    load(*m_mgr, baseOrg());
    load(*m_mgr, baseOrg());
    QHash<QString, CNode *> nodes;
    QHash<QString, QStandardItem *> items;
    for (const QString &id : {"1", "2", "5", "S", "M", "N", "F", "M1", "M2", "MA0", "F1", "S1"}) {
        nodes[id] = nodeOf(id);
        QVERIFY2(nodes[id], qPrintable(id));
        for (int s = 0; s < SlotCount; ++s)
            items[id + QString::number(s)] = nodes[id]->item(s);
    }
    CChannel *m1 = CDeviceManager::getChannel("M1");
    m1->addPlayWnd(7, reinterpret_cast<WndHandle>(0x70));
    QStandardItemModel &model = *m_model;
    m_mgr->fillModel(&model, SlotLive);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy decoderRowsRemoved(CDeviceManager::decoderChannelModel(), &QAbstractItemModel::rowsRemoved);

    load(*m_mgr, baseOrg());
    m_mgr->fillModel(&model, SlotLive);

    for (auto it = nodes.cbegin(); it != nodes.cend(); ++it)
        QCOMPARE(nodeOf(it.key()), it.value());
    for (auto it = items.cbegin(); it != items.cend(); ++it)
        QCOMPARE(nodeOf(it.key().chopped(1))->item(it.key().right(1).toInt()), it.value());
    QCOMPARE(removed.count(), 0);
    QCOMPARE(inserted.count(), 0);
    // Nothing changed, so no item tells the views that it did.
    QCOMPARE(changed.count(), 0);
    QCOMPARE(decoderRowsRemoved.count(), 0);
    QCOMPARE(m1->status(), 2);
    QCOMPARE(m1->playWindows().size(), 1);
    QVERIFY(m_host->removed.isEmpty());
}

// A device the server moves to another department keeps its node: its channels, the windows
// that play them, their rows (now under the new department in every tree) and its ticks.
void TestNodeTree::deviceMovedKeepsItsNode_data()
{
    QTest::addColumn<QString>("org");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("channel");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("fromStays");
    const QString s = dev("S", "channel=\"1\" rights=\"9001:1$9002:1\"", chn(1, "S1"));
    const QString m = dev("M", "channel=\"2\" alert=\"1\" rights=\"9001:1$9002:1,2$9007:1\"",
                          chn(1, "M1") + chn(2, "M2") + "<Alarm num=\"1\" title=\"Door\"/>");
    const QString n = dev("N", "channel=\"1\" typeid=\"2\" rights=\"9001:1\"", chn(1, "N1", 1));
    const QString f = dev("F", "channel=\"4\" rights=\"9001:1,2,3,4\"", chn(1, "F1") + chn(2, "F2"));
    const QString top = "<Department id=\"1\" type=\"x\" name=\"Top\" coding=\"01\">";
    const QString sub = "<Department id=\"2\" type=\"x\" name=\"Sub\">";
    const QString five = "<Department id=\"5\" type=\"x\" name=\"Five\">";
    const QString end = "</Department>";
    QTest::newRow("to a department read later")
        << "<Organization>" + top + sub + s + end + n + end + five + f + m + end + "</Organization>"
        << "M" << "M1" << 1 << 5 << true;
    QTest::newRow("to a department read earlier")
        << "<Organization>" + top + sub + s + end + m + n + f + end + five + end + "</Organization>"
        << "F" << "F1" << 5 << 1 << true;
    QTest::newRow("out of a department that goes")
        << "<Organization>" + top + m + n + end + five + f + s + end + "</Organization>"
        << "S" << "S1" << 2 << 5 << false;
    QTest::newRow("into a new department")
        << "<Organization>" + top + sub + s + end + n + end + five + f
               + "<Department id=\"7\" type=\"x\" name=\"Seven\">" + m + end + end + "</Organization>"
        << "M" << "M1" << 1 << 7 << true;
}

void TestNodeTree::deviceMovedKeepsItsNode()
{
    QFETCH(QString, org);
    QFETCH(QString, device);
    QFETCH(QString, channel);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, fromStays);
    load(*m_mgr, baseOrg());
    CDevice *dev = CDeviceManager::getDevice(device);
    CChannel *ch = CDeviceManager::getChannel(channel);
    QVERIFY(dev && ch);
    auto *wnd = reinterpret_cast<WndHandle>(0x70);
    ch->addPlayWnd(7, wnd);
    // The row that shows it plays: the channel's, or a single-channel device's own.
    QStandardItem *playRow = dev->isSingleChannel() ? dev->item(SlotLive) : ch->item(SlotLive);
    const qint64 playing = playRow->icon().cacheKey();
    QCOMPARE(playing, dev->isSingleChannel() ? iconKey(KindSingleChannelDevice, 2) : iconKey(KindChannel, 1));
    dev->item(SlotBroadcast)->setCheckState(Qt::Checked);

    load(*m_mgr, org);

    QCOMPARE(CDeviceManager::getDevice(device), dev);
    QCOMPARE(DeviceMaps::instance().devices.values(device).size(), 1);
    QCOMPARE(CDeviceManager::getChannel(channel), ch);
    QCOMPARE(ch->getDevice(), dev);
    QVERIFY(m_host->removed.isEmpty());
    QCOMPARE(ch->playWindows(), QList<WndHandle>{wnd});
    QCOMPARE(dev->playingChannelCount(), 1);
    QCOMPARE(ch->status(), 2);
    QCOMPARE(playRow->icon().cacheKey(), playing);
    QCOMPARE(dev->item(SlotBroadcast)->checkState(), Qt::Checked);
    CDepartment *now = CDeviceManager::getDepartment(to);
    QVERIFY(now);
    QCOMPARE(now->findDevice(device), dev);
    for (int slot : {SlotLive, SlotPlayback, SlotConfig, SlotBroadcast})
        QCOMPARE(dev->item(slot)->parent(), now->item(slot));
    if (!dev->isSingleChannel())
        QCOMPARE(ch->item(SlotLive)->parent(), dev->item(SlotLive));
    CDepartment *before = CDeviceManager::getDepartment(from);
    QCOMPARE(before != nullptr, fromStays);
    if (before) {
        QVERIFY(!before->hasDevice(device));
        QVERIFY(!childIds(before->item(SlotLive)).contains(device));
    }
}

void TestNodeTree::refreshChanges()
{
    load(*m_mgr, baseOrg());
    CChannel *m2 = CDeviceManager::getChannel("M2");
    CChannel *f2 = CDeviceManager::getChannel("F2");
    QVERIFY(m2 && f2);
    // M2 keeps no rights, F2 goes away, F3 is new, S leaves (sub-department 2 empties), M renamed,
    // the alarm input goes, department 5 gets a sub-department with a device.
    const QString next = "<Organization>"
        "<Department id=\"1\" type=\"x\" name=\"Top2\" coding=\"01\">"
        "<Department id=\"2\" type=\"x\" name=\"Sub\"/>"
        + dev("M", "channel=\"2\" rights=\"9001:1\"", chn(1, "M1") + chn(2, "M2"))
        + dev("N", "channel=\"1\" typeid=\"2\" rights=\"9001:1\"", chn(1, "N1", 1)) +
        "</Department>"
        "<Department id=\"5\" type=\"x\" name=\"Five\">"
        "<Department id=\"6\" type=\"x\" name=\"Six\">" + dev("G", "channel=\"2\" rights=\"\"", chn(1, "G1")) + "</Department>"
        + dev("F", "channel=\"4\" rights=\"\"", chn(1, "F1") + chn(3, "F3")) + "</Department>"
        "</Organization>";
    load(*m_mgr, next);

    CDepartment *top = CDeviceManager::getDepartment(1);
    QCOMPARE(top->item(SlotLive)->text(), QString("Top2"));
    QVERIFY(!CDeviceManager::getDepartment(2));
    QVERIFY(!CDeviceManager::getDevice("S"));
    QVERIFY(!CDeviceManager::getChannel("S1"));
    QVERIFY(!CDeviceManager::getChannel("MA0"));
    QVERIFY(!CDeviceManager::getChannel("F2"));
    QVERIFY(m_host->removed.contains(f2));
    QCOMPARE(childIds(top->item(SlotLive)), QStringList({"M", "N"}));
    CDevice *m = CDeviceManager::getDevice("M");
    QCOMPARE(CDeviceManager::getChannel("M2"), m2);
    // Lost rights: M2 leaves the playback tree at the refresh.
    QCOMPARE(childIds(m->item(SlotPlayback)), QStringList());
    QCOMPARE(childIds(m->item(SlotLive)), QStringList({"M1"}));
    QCOMPARE(childIds(m->item(SlotConfig)), QStringList({"M1", "M2"}));
    // F has no rights left: neither F1 nor the new F3 is offered for live video or playback.
    CDevice *f = CDeviceManager::getDevice("F");
    for (int slot : {SlotLive, SlotDecoderChannel, SlotPlayback})
        QCOMPARE(childIds(f->item(slot)), QStringList());
    QCOMPARE(childIds(f->item(SlotConfig)), QStringList({"F1", "F3"}));
    // The new sub-department 6 comes before device F.
    CDepartment *five = CDeviceManager::getDepartment(5);
    QCOMPARE(childIds(five->item(SlotConfig)), QStringList({"6", "F"}));
    QCOMPARE(CDeviceManager::getDepartment(6)->item(SlotLive)->icon().cacheKey(), iconKey(0, 1));
    QCOMPARE(five->childCount(), 2);
    // Top-level departments stay even when the document lacks them.
    load(*m_mgr, "<Organization/>");
    QVERIFY(CDeviceManager::getDepartment(1));
    QVERIFY(CDeviceManager::getDepartment(5));
    QVERIFY(CDeviceManager::getDevice("M")); // a department the document lacks is not visited
    QCOMPARE(m_mgr->topLevelDepartments().size(), 2);
}

// A document the reader stopped in (it lacks whatever came after the fault) updates and adds,
// and every node it does not name stays with its rows.
void TestNodeTree::partReadRefreshRemovesNothing()
{
    load(*m_mgr, baseOrg());
    CDevice *s = CDeviceManager::getDevice("S");
    CChannel *f2 = CDeviceManager::getChannel("F2");
    const QString part = "<Organization>"
        "<Department id=\"1\" type=\"x\" name=\"Top\" coding=\"01\">"
        + dev("M", "channel=\"2\" rights=\"9001:1\"", chn(1, "M1"))
        + dev("X", "channel=\"1\" rights=\"9001:1\"", chn(1, "X1")) +
        "</Department></Organization>";
    load(*m_mgr, part, false);
    QCOMPARE(CDeviceManager::getDevice("S"), s);
    QCOMPARE(CDeviceManager::getChannel("F2"), f2);
    QVERIFY(CDeviceManager::getDepartment(2));
    QVERIFY(CDeviceManager::getDevice("N"));
    QVERIFY(CDeviceManager::getChannel("M2"));
    QVERIFY(CDeviceManager::getChannel("MA0"));
    QVERIFY(m_host->removed.isEmpty());
    QVERIFY(CDeviceManager::getDevice("X"));
    CDepartment *top = CDeviceManager::getDepartment(1);
    QCOMPARE(childIds(top->item(SlotLive)), QStringList({"2", "M", "N", "X"}));
    // The next whole document removes what it lacks.
    load(*m_mgr, part);
    QVERIFY(!CDeviceManager::getDevice("N"));
    QVERIFY(!CDeviceManager::getChannel("M2"));
    QVERIFY(!CDeviceManager::getDepartment(2));
}

// The configuration tree offers an alarm input while the device grants it (9007), at every
// load: one that loses the right leaves, one that gains it comes.
void TestNodeTree::alarmInputRowFollowsItsRight()
{
    load(*m_mgr, baseOrg());
    CDevice *m = CDeviceManager::getDevice("M");
    CChannel *door = CDeviceManager::getChannel("MA0");
    QVERIFY(door);
    QCOMPARE(childIds(m->item(SlotConfig)), QStringList({"M1", "M2", "MA0"}));
    QString without = baseOrg();
    without.replace("rights=\"9001:1$9002:1,2$9007:1\"", "rights=\"9001:1$9002:1,2\"");
    QVERIFY(without != baseOrg());
    load(*m_mgr, without);
    QCOMPARE(CDeviceManager::getChannel("MA0"), door);
    QCOMPARE(childIds(m->item(SlotConfig)), QStringList({"M1", "M2"}));
    load(*m_mgr, baseOrg());
    QCOMPARE(childIds(m->item(SlotConfig)), QStringList({"M1", "M2", "MA0"}));
}

// A device id holding "%2" names its own alarm inputs: they do not take the ids of the inputs of
// device "Q0".
void TestNodeTree::alarmInputIdsKeepPercentSigns()
{
    const QString device = QStringLiteral(
        "<Device id=\"%1\" type=\"t\" model=\"m\" manufacturer=\"0\" ip=\"%2\" title=\"%1\" desc=\"\" "
        "channel=\"1\" rights=\"9001:1$9007:1\"><Alarm num=\"1\" title=\"%3\"/></Device>");
    load(*m_mgr, "<Organization><Department id=\"1\" type=\"x\" name=\"A\">"
                     + device.arg("Q0", "10.0.0.1", "Door") + device.arg("Q%2", "10.0.0.2", "Gate")
                     + "</Department></Organization>");
    CChannel *door = CDeviceManager::getChannel("Q0A0");
    CChannel *gate = CDeviceManager::getChannel("Q%2A0");
    QVERIFY(door && gate);
    QCOMPARE(door->name(), QString("Door"));
    QCOMPARE(gate->name(), QString("Gate"));
    QCOMPARE(childIds(CDeviceManager::getDevice("Q0")->item(SlotConfig)), QStringList({"Q0A0"}));
    QCOMPARE(childIds(CDeviceManager::getDevice("Q%2")->item(SlotConfig)), QStringList({"Q%2A0"}));
}

// A device that stays is offered by the same tests as a new one, at every load: with an old
// server only while it has channels, in the decoder device tree only while it has a digital
// channel.
void TestNodeTree::deviceRowsFollowEveryLoad()
{
    m_host->oldServer = true;
    const QString bare = "<Organization><Department id=\"1\" type=\"x\" name=\"A\">"
        + dev("E", "channel=\"0\" rights=\"9001:1\"") + dev("M", "channel=\"2\" rights=\"\"", chn(1, "M1"))
        + "</Department></Organization>";
    QString withChannels = bare;
    withChannels.replace(dev("E", "channel=\"0\" rights=\"9001:1\""),
                         dev("E", "channel=\"1\" rights=\"9001:1\"", chn(1, "E1", 1)));
    load(*m_mgr, bare);
    CDepartment *a = CDeviceManager::getDepartment(1);
    CDevice *e = CDeviceManager::getDevice("E");
    QVERIFY(e);
    for (int slot : {SlotLive, SlotPlayback, SlotConfig, SlotBroadcast, SlotDecoderDevice, SlotDecoderChannel})
        QVERIFY2(!childIds(a->item(slot)).contains("E"), qPrintable(QString::number(slot)));
    load(*m_mgr, withChannels);
    QCOMPARE(CDeviceManager::getDevice("E"), e);
    for (int slot : {SlotLive, SlotPlayback, SlotConfig, SlotBroadcast, SlotDecoderDevice, SlotDecoderChannel})
        QVERIFY2(childIds(a->item(slot)).contains("E"), qPrintable(QString::number(slot)));
    QCOMPARE(CDeviceManager::decoderDeviceModel()->rowCount(), 1);
    load(*m_mgr, bare);
    for (int slot : {SlotLive, SlotPlayback, SlotConfig, SlotBroadcast, SlotDecoderDevice, SlotDecoderChannel})
        QVERIFY2(!childIds(a->item(slot)).contains("E"), qPrintable(QString::number(slot)));
    QCOMPARE(CDeviceManager::decoderDeviceModel()->rowCount(), 0);
    QCOMPARE(childIds(a->item(SlotLive)), QStringList({"M"}));

    // A new server shows every device; the decoder device tree still asks for a digital channel.
    m_host->oldServer = false;
    load(*m_mgr, bare);
    QCOMPARE(childIds(a->item(SlotLive)), QStringList({"M", "E"}));
    QVERIFY(!childIds(a->item(SlotDecoderDevice)).contains("E"));
    load(*m_mgr, withChannels);
    QCOMPARE(childIds(a->item(SlotDecoderDevice)), QStringList({"E"}));
    load(*m_mgr, bare);
    QCOMPARE(childIds(a->item(SlotDecoderDevice)), QStringList());
}

void TestNodeTree::deviceStatus()
{
    load(*m_mgr, baseOrg());
    CDevice *f = CDeviceManager::getDevice("F");
    m_mgr->updateDeviceStatus("F", 0);
    QCOMPARE(f->status(), 0);
    QCOMPARE(f->item(SlotLive)->icon().cacheKey(), iconKey(1, 0));
    QCOMPARE(colorName(f->item(SlotLive)), QString("dimmed"));
    for (CChannel *c : f->channels()) {
        QCOMPARE(c->status(), 0);
        QCOMPARE(c->item(SlotLive)->icon().cacheKey(), iconKey(4, 2));
        QCOMPARE(colorName(c->item(SlotPlayback)), QString("dimmed"));
    }
    QCOMPARE(m_host->calls, QStringList({"disconnect:F1", "disconnect:F2"}));
    m_host->calls.clear();
    m_mgr->updateDeviceStatus("F", 1);
    QCOMPARE(f->item(SlotLive)->icon().cacheKey(), iconKey(1, 1));
    QCOMPARE(colorName(f->item(SlotBroadcast)), QString("text"));
    for (CChannel *c : f->channels()) {
        QCOMPARE(c->status(), 1);
        QCOMPARE(c->item(SlotLive)->icon().cacheKey(), iconKey(4, 0));
    }
    QCOMPARE(m_host->calls, QStringList({"reconnect:F1", "reconnect:F2"}));
    m_host->calls.clear();
    m_mgr->updateDeviceStatus("F", 1); // no change, no calls
    m_mgr->updateDeviceStatus("nobody", 0);
    QVERIFY(m_host->calls.isEmpty());
}

// A load that finds a device gone offline (or back) ahead of its state report: the channels and
// their windows hear of it as at that report, which then changes nothing.
void TestNodeTree::loadThatFindsAStateChangeTellsTheWindows()
{
    load(*m_mgr, baseOrg());
    CDevice *f = CDeviceManager::getDevice("F");
    m_host->calls.clear();
    load(*m_mgr, baseOrg());
    QVERIFY(m_host->calls.isEmpty()); // nothing changed
    m_host->online.insert("F", 0);
    load(*m_mgr, baseOrg());
    QCOMPARE(CDeviceManager::getDevice("F"), f);
    QCOMPARE(f->status(), 0);
    QCOMPARE(m_host->calls, QStringList({"disconnect:F1", "disconnect:F2"}));
    for (CChannel *c : f->channels()) {
        QCOMPARE(c->status(), 0);
        QCOMPARE(c->item(SlotLive)->icon().cacheKey(), iconKey(4, 2));
    }
    m_host->calls.clear();
    m_mgr->updateDeviceStatus("F", 0);
    QVERIFY(m_host->calls.isEmpty());
    m_host->online.remove("F");
    load(*m_mgr, baseOrg());
    QCOMPARE(m_host->calls, QStringList({"reconnect:F1", "reconnect:F2"}));
    for (CChannel *c : f->channels())
        QCOMPARE(c->status(), 1);
    m_host->calls.clear();
    m_mgr->updateDeviceStatus("F", 1);
    QVERIFY(m_host->calls.isEmpty());
}

void TestNodeTree::channelStatus_data()
{
    QTest::addColumn<int>("deviceState");
    QTest::addColumn<bool>("playing");
    QTest::addColumn<int>("server");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("iconEntry");
    QTest::addColumn<QString>("color");

    QTest::newRow("idle, server 0 as -1") << 1 << false << -1 << -1 << 2 << "dimmed";
    QTest::newRow("idle, server 0") << 1 << false << 0 << 0 << 2 << "dimmed";
    QTest::newRow("playing stays on 1") << 1 << true << 1 << 2 << 1 << "text";
    QTest::newRow("playing, server -1") << 1 << true << -1 << -1 << 2 << "dimmed";
    QTest::newRow("device offline, server -1") << 0 << false << -1 << -1 << 2 << "dimmed";
    QTest::newRow("other state keeps status") << 1 << false << 7 << 1 << 0 << "text";
}

void TestNodeTree::channelStatus()
{
    QFETCH(int, deviceState);
    QFETCH(bool, playing);
    QFETCH(int, server);
    QFETCH(int, status);
    QFETCH(int, iconEntry);
    QFETCH(QString, color);

    m_host->online.insert("F", deviceState);
    load(*m_mgr, baseOrg());
    CChannel *c = CDeviceManager::getChannel("F1");
    if (deviceState == 1) {
        c->setStatus(1);
        QCOMPARE(c->status(), 1);
    }
    if (playing)
        c->addPlayWnd(3, reinterpret_cast<WndHandle>(0x30));
    c->setStatus(server);
    QCOMPARE(c->status(), status);
    QCOMPARE(c->item(SlotLive)->icon().cacheKey(), iconKey(4, iconEntry));
    QCOMPARE(colorName(c->item(SlotLive)), color);
}

void TestNodeTree::playWindows()
{
    load(*m_mgr, baseOrg());
    CChannel *c = CDeviceManager::getChannel("F1");
    CDevice *f = c->getDevice();
    c->setStatus(1);
    auto *w1 = reinterpret_cast<WndHandle>(0x10);
    auto *w2 = reinterpret_cast<WndHandle>(0x20);
    auto *w3 = reinterpret_cast<WndHandle>(0x30);
    m_host->byHandle = {{1, {1, 0}}, {2, {1, 0}}, {3, {2, 1}}, {4, {1, 0}}};
    m_host->byWindow = {{w1, {1, 0}}, {w2, {1, 0}}, {w3, {2, 1}}};
    const QString told = "exception:%1:" + CInitLanguage::instance()->translate("Play in other windows");

    c->addPlayWnd(1, w1);
    QCOMPARE(c->status(), 2);
    QCOMPARE(c->item(SlotLive)->icon().cacheKey(), iconKey(4, 1));
    QCOMPARE(f->playingChannelCount(), 1);
    // Same open sub-type: both windows play, nobody is told.
    c->addPlayWnd(2, w2);
    QCOMPARE(c->playWindows(), QList<WndHandle>({w1, w2}));
    QCOMPARE(c->playHandles().keys(), QList<int>({1, 2}));
    QVERIFY(m_host->calls.isEmpty());
    // Another sub-type: all stay and the older ones of the other kind are told.
    c->addPlayWnd(3, w3);
    QCOMPARE(c->playWindows(), QList<WndHandle>({w1, w2, w3}));
    QCOMPARE(m_host->calls, QStringList({told.arg(16), told.arg(32)}));
    QCOMPARE(f->playingChannelCount(), 1);
    // The told windows' streams are marked, so that their later reports keep the text.
    QVERIFY(c->playsElsewhere(1) && c->playsElsewhere(2) && !c->playsElsewhere(3));
    m_host->calls.clear();
    // A window opened again keeps only its new stream.
    c->addPlayWnd(4, w1);
    QCOMPARE(c->playWindows(), QList<WndHandle>({w2, w3, w1}));
    QCOMPARE(c->playHandles().keys(), QList<int>({2, 3, 4}));
    QCOMPARE(m_host->calls, QStringList({told.arg(48)}));
    QVERIFY(!c->playsElsewhere(1) && !c->playsElsewhere(4) && c->playsElsewhere(2) && c->playsElsewhere(3));
    m_host->calls.clear();
    // The newest remaining window is of the closed one's kind: it plays on untouched.
    c->removePlayWnd(2);
    QVERIFY(m_host->calls.isEmpty());
    QVERIFY(!c->playsElsewhere(2));
    // An older window of another kind closed leaves the newest, which has the picture, alone.
    auto *w5 = reinterpret_cast<WndHandle>(0x50);
    m_host->byHandle.insert(5, {3, 1});
    m_host->byWindow.insert(w5, {3, 1});
    m_host->byHandle.insert(6, {1, 0});
    c->addPlayWnd(5, w5);
    c->addPlayWnd(6, w1);
    m_host->calls.clear();
    c->removePlayWnd(5);
    QVERIFY2(m_host->calls.isEmpty(), qPrintable(m_host->calls.join(' ')));
    QCOMPARE(c->playWindows(), QList<WndHandle>({w3, w1}));
    c->removePlayWnd(6);
    c->addPlayWnd(4, w1);
    m_host->calls.clear();
    // Closing one of two of different kinds reopens the newest remaining window.
    c->videoAdjust()->brightness = 10;
    c->videoAdjust()->changed = true;
    c->removePlayWnd(4);
    QCOMPARE(m_host->calls, QStringList({"reopen:48:F1:1:2:reconnect"}));
    QCOMPARE(c->status(), 2);
    // Closing the last returns to the saved state and resets the picture settings.
    c->removePlayWnd(3);
    QCOMPARE(c->status(), 1);
    QCOMPARE(c->item(SlotLive)->icon().cacheKey(), iconKey(4, 0));
    QCOMPARE(c->videoAdjust()->brightness, 64);
    QCOMPARE(c->videoAdjust()->fluency, 5);
    QVERIFY(!c->videoAdjust()->changed);
    QCOMPARE(f->playingChannelCount(), 0);
    c->removePlayWnd(99); // unknown handle changes nothing
    QCOMPARE(f->playingChannelCount(), 0);

    // A single-channel device shows the playing state on its own row.
    CChannel *s1 = CDeviceManager::getChannel("S1");
    s1->addPlayWnd(5, w1);
    QCOMPARE(s1->getDevice()->item(SlotLive)->icon().cacheKey(), iconKey(3, 2));
    s1->removePlayWnd(5);
    QCOMPARE(s1->status(), 1);
    QCOMPARE(s1->getDevice()->item(SlotLive)->icon().cacheKey(), iconKey(3, 1));
}

// A channel in two windows of one kind (live grid, alarm video, monitor plan) plays while either
// is left, whichever closes first, and goes idle with the last.
void TestNodeTree::twoWindowsOfOneKind_data()
{
    QTest::addColumn<int>("subType");
    QTest::addColumn<bool>("firstCloses");
    const struct { int subType; const char *name; } kinds[] = {{1, "live"}, {3, "alarm video"}, {4, "tour"}};
    for (const auto &kind : kinds) {
        QTest::addRow("%s, older closed", kind.name) << kind.subType << true;
        QTest::addRow("%s, newer closed", kind.name) << kind.subType << false;
    }
}

void TestNodeTree::twoWindowsOfOneKind()
{
    QFETCH(int, subType);
    QFETCH(bool, firstCloses);
    load(*m_mgr, baseOrg());
    CChannel *c = CDeviceManager::getChannel("F1");
    CDevice *f = c->getDevice();
    c->setStatus(1);
    auto *w1 = reinterpret_cast<WndHandle>(0x10);
    auto *w2 = reinterpret_cast<WndHandle>(0x20);
    m_host->byHandle = {{1, {subType, 1}}, {2, {subType, 1}}};
    m_host->byWindow = {{w1, {subType, 1}}, {w2, {subType, 1}}};
    c->addPlayWnd(1, w1);
    c->addPlayWnd(2, w2);
    c->removePlayWnd(firstCloses ? 1 : 2);
    QCOMPARE(c->playWindows(), QList<WndHandle>({firstCloses ? w2 : w1}));
    QCOMPARE(c->status(), 2);
    QCOMPARE(c->item(SlotLive)->icon().cacheKey(), iconKey(4, 1));
    QCOMPARE(f->playingChannelCount(), 1);
    QVERIFY2(m_host->calls.isEmpty(), qPrintable(m_host->calls.join(' '))); // it never stopped
    c->removePlayWnd(firstCloses ? 2 : 1);
    QCOMPARE(c->status(), 1);
    QCOMPARE(c->item(SlotLive)->icon().cacheKey(), iconKey(4, 0));
    QCOMPARE(f->playingChannelCount(), 0);
}

// A channel's state when its last window closes is the one its device reports: idle from the
// load on while the device is online (never a stale offline state), offline when the device
// went offline while it played.
void TestNodeTree::closedVideoReturnsToTheDeviceState_data()
{
    QTest::addColumn<int>("atLoad");
    QTest::addColumn<int>("whilePlaying");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("iconEntry");
    QTest::newRow("online at load") << 1 << -1 << 1 << 0;
    QTest::newRow("offline at load, online since") << 0 << -1 << 1 << 0;
    QTest::newRow("went offline while playing") << 1 << 0 << 0 << 2;
}

void TestNodeTree::closedVideoReturnsToTheDeviceState()
{
    QFETCH(int, atLoad);
    QFETCH(int, whilePlaying);
    QFETCH(int, status);
    QFETCH(int, iconEntry);
    m_host->online.insert("F", atLoad);
    load(*m_mgr, baseOrg());
    CChannel *c = CDeviceManager::getChannel("F1");
    QCOMPARE(c->status(), atLoad);
    QCOMPARE(c->item(SlotLive)->icon().cacheKey(), iconKey(4, atLoad ? 0 : 2));
    if (!atLoad)
        m_mgr->updateDeviceStatus("F", 1);
    c->addPlayWnd(1, reinterpret_cast<WndHandle>(0x10));
    QCOMPARE(c->status(), 2);
    if (whilePlaying >= 0)
        m_mgr->updateDeviceStatus("F", whilePlaying);
    c->removePlayWnd(1);
    QCOMPARE(c->status(), status);
    QCOMPARE(c->item(SlotLive)->icon().cacheKey(), iconKey(4, iconEntry));
}

void TestNodeTree::removedChannelLetsGoOfWindows()
{
    load(*m_mgr, baseOrg());
    CChannel *f2 = CDeviceManager::getChannel("F2");
    f2->addPlayWnd(5, reinterpret_cast<WndHandle>(0x50));
    CDevice *f = f2->getDevice();
    QCOMPARE(f->playingChannelCount(), 1);
    load(*m_mgr, QString(baseOrg()).replace(chn(2, "F2"), QString()));
    QCOMPARE(m_host->removed, QList<CChannel *>({f2}));
    QCOMPARE(f->playingChannelCount(), 0);
    QCOMPARE(f->channels().keys(), QList<int>({0}));
}

void TestNodeTree::lookups()
{
    const QString xml = "<Organization>"
        "<Department id=\"1\" type=\"x\" name=\"A\">" + dev("0123456789abcdef", "channel=\"2\" rights=\"\"", chn(1, "0123456789abcdef") + chn(3, "0123456789abcdefGHIJ") + "<Alarm num=\"1\" title=\"x\"/>") + "</Department>"
        "<Department id=\"3\" type=\"x\" name=\"B\">" + dev("DUP", "channel=\"2\" rights=\"\"", chn(1, "C1")) + "</Department>"
        "<Department id=\"4\" type=\"x\" name=\"C\">" + dev("DUP", "channel=\"2\" rights=\"\"", chn(1, "C2")) + "</Department>"
        "</Organization>";
    load(*m_mgr, xml);
    bool found = false;
    QCOMPARE(CDeviceManager::getChannelFullName("0123456789abcdefXXXX", &found),
             QString("0123456789abcdef title:0123456789abcdef title"));
    QVERIFY(found);
    // A longer id names its own channel, not the one its first 16 characters name.
    QCOMPARE(CDeviceManager::getChannelFullName("0123456789abcdefGHIJ", &found),
             QString("0123456789abcdef title:0123456789abcdefGHIJ title"));
    QVERIFY(found);
    QCOMPARE(CDeviceManager::getChannelFullName("nothing-here-at-all", &found), QString("nothing-here-at-"));
    QVERIFY(!found);
    QCOMPARE(CDeviceManager::getDeviceName("zzz", &found), QString("zzz"));
    QVERIFY(!found);
    QCOMPARE(CDeviceManager::getChannelName("zzz"), QString("zzz"));
    QCOMPARE(CDeviceManager::getDeviceIdOfChannel("zzz"), QString(""));
    QCOMPARE(CDeviceManager::getDeviceStatus("zzz"), 0);
    QCOMPARE(CDeviceManager::getChannelId("0123456789abcdef", 0), QString("0123456789abcdef"));
    // Channel 0 and alarm input 0 share the number; kind decides.
    CDevice *d = CDeviceManager::getDevice("0123456789abcdef");
    QCOMPARE(d->getChannel(0, KindChannel)->id(), QString("0123456789abcdef"));
    QCOMPARE(d->getChannel(0, KindAlarmInput)->id(), QString("0123456789abcdefA0"));
    QVERIFY(!d->getChannel(1, KindChannel));
    // Repeated ids: the newer node answers, removing it leaves the other.
    CDevice *dupNew = CDeviceManager::getDevice("DUP");
    QCOMPARE(dupNew, CDeviceManager::getDepartment(4)->findDevice("DUP"));
    QCOMPARE(DeviceMaps::instance().devices.count("DUP"), 2);
    CDeviceManager::getDepartment(4)->removeChild("DUP");
    QCOMPARE(CDeviceManager::getDevice("DUP"), CDeviceManager::getDepartment(3)->findDevice("DUP"));
    QCOMPARE(CDeviceManager::getDeviceByIp("10.0.0.3"), CDeviceManager::getDevice("DUP"));
    QVERIFY(!CDeviceManager::getDeviceByIp("10.9.9.9"));
    QVERIFY(!CDeviceManager::getDeviceByIp(nullptr));
}

// Only the type "device.type.AutoRegister" itself marks a device that registered itself.
void TestNodeTree::autoRegisterIsTheWholeType_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("autoRegister");
    QTest::newRow("the type") << "device.type.AutoRegister" << true;
    QTest::newRow("longer type") << "device.type.AutoRegisterX" << false;
    QTest::newRow("another word") << "device.type.AutoRegistered" << false;
    QTest::newRow("shorter type") << "device.type.AutoRegiste" << false;
    QTest::newRow("other type") << "device.type.DVR" << false;
}

void TestNodeTree::autoRegisterIsTheWholeType()
{
    QFETCH(QString, type);
    QFETCH(bool, autoRegister);
    load(*m_mgr, "<Organization><Department id=\"1\" type=\"x\" name=\"A\">"
                 "<Device id=\"R\" type=\"" + type + "\" model=\"m\" manufacturer=\"0\" ip=\"10.0.0.1\" "
                 "title=\"R\" desc=\"\" rights=\"9001:1\"/></Department></Organization>");
    CDevice *d = CDeviceManager::getDevice("R");
    QVERIFY(d);
    QCOMPARE(d->isAutoRegister(), autoRegister);
}

void TestNodeTree::oldServer()
{
    m_host->oldServer = true;
    const QString xml = "<Organization><Department id=\"1\" type=\"x\" name=\"A\">"
        + dev("E", "channel=\"0\" rights=\"\"") + dev("M", "channel=\"2\" rights=\"\"", chn(1, "M1") + chn(2, "M2"))
        + "</Department></Organization>";
    load(*m_mgr, xml);
    CDepartment *a = CDeviceManager::getDepartment(1);
    QCOMPARE(childIds(a->item(SlotLive)), QStringList({"M"}));
    QVERIFY(CDeviceManager::getDevice("E"));
    load(*m_mgr, QString(xml).replace("rights=\"\">", "rights=\"9002:1\">"));
    CDevice *m = CDeviceManager::getDevice("M");
    QVERIFY(m->item(SlotBroadcast)->isEnabled());
    load(*m_mgr, xml); // no playback rights: the existing channels leave slot 1
    QCOMPARE(m->item(SlotPlayback)->rowCount(), 0);
    QVERIFY(!m->item(SlotPlayback)->isEnabled());
}

void TestNodeTree::fillModelKeepsItems()
{
    QStandardItemModel &model = *m_model;
    load(*m_mgr, "<Organization><Department id=\"5\" type=\"x\" name=\"Five\"/></Organization>");
    m_mgr->fillModel(&model, SlotLive);
    QStandardItem *five = CDeviceManager::getDepartment(5)->item(SlotLive);
    QCOMPARE(model.item(0), five);
    // A new department that sorts first takes row 0; the old item moves on, it is not deleted.
    load(*m_mgr, "<Organization><Department id=\"2\" type=\"x\" name=\"Two\"/><Department id=\"5\" type=\"x\" name=\"Five\"/></Organization>");
    m_mgr->fillModel(&model, SlotLive);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.item(1), five);
    QCOMPARE(model.item(1)->text(), QString("Five"));
    QCOMPARE(model.item(0)->data(NodeIdRole).toInt(), 2);
}

// Rows of the decoder models: every top-level department with rows there, in ascending id,
// across refreshes that add and drop them.
void TestNodeTree::decoderModelsFollowRefresh()
{
    auto topIds = [](QStandardItemModel *m) {
        QList<int> ids;
        for (int r = 0; r < m->rowCount(); ++r)
            ids << m->item(r)->data(NodeIdRole).toInt();
        return ids;
    };
    QStandardItemModel *devices = CDeviceManager::decoderDeviceModel();
    load(*m_mgr, baseOrg());
    QCOMPARE(topIds(devices), QList<int>({1}));
    QStandardItem *one = devices->item(0);

    // A new device with a digital channel in department 5: department 5 joins after department 1.
    const QString f = dev("F", "channel=\"4\" rights=\"9001:1,2,3,4\"", chn(1, "F1") + chn(2, "F2"));
    QString withD = baseOrg();
    withD.replace(f, f + dev("D", "channel=\"2\" rights=\"9001:1\"", chn(1, "D1", 1)));
    load(*m_mgr, withD);
    QCOMPARE(topIds(devices), QList<int>({1, 5}));
    QCOMPARE(devices->item(0), one);

    // The device goes again: department 5 has no decoder rows left and leaves.
    load(*m_mgr, baseOrg());
    QCOMPARE(topIds(devices), QList<int>({1}));
    QCOMPARE(devices->item(0), one);
    QCOMPARE(topIds(CDeviceManager::decoderChannelModel()), QList<int>({1, 5}));
}

// Names arrive as GB18030 bytes; plain ASCII ones take a shorter way that must read the same.
void TestNodeTree::textsInDeviceCodec()
{
    const QByteArray xml = "<Organization><Department id=\"1\" type=\"x\" name=\"\xB1\xB1\xBE\xA9\">"
                           "<Device id=\"G\" type=\"t\" model=\"m\" manufacturer=\"0\" ip=\"1\" title=\"Bus \xB1\xB1\" desc=\"\" "
                           "channel=\"2\" rights=\"9001:1,2\">"
                           "<Channel num=\"1\" id=\"G1\" camera=\"c\" title=\"Front\"/>"
                           "<Channel num=\"2\" id=\"G2\" camera=\"c\" title=\"\xC7\xB0\"/>"
                           "</Device></Department></Organization>";
    CFLOrganization doc;
    QCOMPARE(doc.Parse(xml.constData()), 0);
    m_mgr->loadOrganization(&doc);
    QCOMPARE(CDeviceManager::getDepartment(1)->item(SlotLive)->text(), QString::fromUtf8("北京"));
    QCOMPARE(CDeviceManager::getDevice("G")->item(SlotLive)->text(), QString::fromUtf8("Bus 北"));
    QCOMPARE(CDeviceManager::getChannel("G1")->item(SlotLive)->text(), QString("Front"));
    QCOMPARE(CDeviceManager::getChannel("G2")->item(SlotLive)->text(), QString::fromUtf8("前"));
    QCOMPARE(deviceText(nullptr), QString());
}

// Channel rights come from the entry of the channel's number in each code's table; numbers
// outside the table grant nothing, while 9005 and 9006 follow the device.
void TestNodeTree::channelRightsByNumber_data()
{
    QTest::addColumn<QString>("num"); // the "num" attribute; "none" leaves it out
    QTest::addColumn<bool>("granted");

    QTest::newRow("first") << "1" << true;
    QTest::newRow("last") << "64" << true;
    QTest::newRow("zero") << "0" << false;
    QTest::newRow("above 64") << "65" << false;
    QTest::newRow("missing") << "none" << false;
    QTest::newRow("not listed") << "2" << false;
}

void TestNodeTree::channelRightsByNumber()
{
    QFETCH(QString, num);
    QFETCH(bool, granted);

    QString rights;
    for (int code : {9001, 9002, 9003, 9004, 9007, 9008, 9009, 9010})
        rights += QStringLiteral("%1:1,64$").arg(code);
    rights += "9005$9006";
    const QString numAttr = num == "none" ? QString() : QStringLiteral("num=\"%1\" ").arg(num);
    const QString xml = "<Organization><Department id=\"1\" type=\"x\" name=\"A\">"
        + dev("R", "channel=\"64\" rights=\"" + rights + "\"",
              "<Channel " + numAttr + "id=\"RC\" camera=\"c\" title=\"RC\"/><Channel num=\"3\" id=\"R3\" camera=\"c\" title=\"R3\"/>")
        + "</Department></Organization>";
    load(*m_mgr, xml);
    CChannel *c = CDeviceManager::getChannel("RC");
    QVERIFY(c);
    for (int key : {1, 2, 3, 4, 7, 8, 9, 10})
        QVERIFY2(c->right(key) == granted, qPrintable(QString::number(key)));
    QVERIFY(c->right(5));
    QVERIFY(c->right(6));
    QVERIFY(!c->right(0)); // only devices carry key 0
    QVERIFY(CDeviceManager::getDevice("R")->right(0));
}

// A renamed node shows its new name in every tree it has an item in.
void TestNodeTree::renameReachesEveryTree()
{
    load(*m_mgr, baseOrg());
    QString renamed = baseOrg();
    renamed.replace("title=\"M1 title\"", "title=\"Front door\"")
        .replace("title=\"N1 title\"", "title=\"Digital one\"")
        .replace("title=\"M title\"", "title=\"Bus M\"")
        .replace("title=\"Door\"", "title=\"Gate\"")
        .replace("name=\"Sub\"", "name=\"Sub two\"");
    load(*m_mgr, renamed);
    const QStringList expected = {"M1=Front door", "N1=Digital one", "M=Bus M", "MA0=Gate", "2=Sub two"};
    for (const QString &e : expected) {
        const QString id = e.section('=', 0, 0);
        const QString name = e.section('=', 1);
        CNode *n = nodeOf(id);
        QVERIFY2(n, qPrintable(id));
        QCOMPARE(n->name(), name);
        for (int s = 0; s < SlotCount; ++s)
            if (QStandardItem *it = n->item(s))
                QVERIFY2(it->text() == name, qPrintable(QStringLiteral("%1 slot %2: %3").arg(id).arg(s).arg(it->text())));
    }
}

// Sub-departments with no device anywhere below them are not shown; one that loses its last
// device goes, its emptied parent with it. Top-level departments stay.
void TestNodeTree::emptySubDepartments()
{
    const QString emptyChain = "<Department id=\"20\" type=\"x\" name=\"E\"><Department id=\"21\" type=\"x\" name=\"EE\"/></Department>";
    const QString withDevice = "<Department id=\"30\" type=\"x\" name=\"P\"><Department id=\"31\" type=\"x\" name=\"PP\">"
        + dev("Q", "channel=\"1\" rights=\"\"", chn(1, "Q1")) + "</Department></Department>";
    load(*m_mgr, "<Organization><Department id=\"1\" type=\"x\" name=\"A\">" + emptyChain + withDevice
                     + "</Department><Department id=\"9\" type=\"x\" name=\"Empty top\"/></Organization>");
    QVERIFY(!CDeviceManager::getDepartment(20));
    QVERIFY(!CDeviceManager::getDepartment(21));
    QVERIFY(CDeviceManager::getDepartment(9));
    CDepartment *top = CDeviceManager::getDepartment(1);
    QCOMPARE(childIds(top->item(SlotLive)), QStringList({"30"}));
    QCOMPARE(top->childCount(), 1);
    QVERIFY(CDeviceManager::getDepartment(31));

    // Q leaves: 31 empties, and with it 30.
    load(*m_mgr, "<Organization><Department id=\"1\" type=\"x\" name=\"A\">" + emptyChain
                     + "<Department id=\"30\" type=\"x\" name=\"P\"><Department id=\"31\" type=\"x\" name=\"PP\"/></Department>"
                     + "</Department></Organization>");
    QVERIFY(!CDeviceManager::getDevice("Q"));
    QVERIFY(!CDeviceManager::getDepartment(31));
    QVERIFY(!CDeviceManager::getDepartment(30));
    QCOMPARE(top->childCount(), 0);
    for (int s = 0; s < SlotCount; ++s)
        QCOMPARE(top->item(s)->rowCount(), 0);
    QCOMPARE(m_mgr->topLevelDepartments().size(), 2);
}

// The single-channel rule and the kind follow the channel count at every load: a one-channel
// device the server now reports with three shows all three at once (its first channel too), as
// a device of several channels, with its playback row enabled and unticked; back at one channel
// it stands for it again.
void TestNodeTree::singleChannelDecidedAtEveryLoad()
{
    auto orgWith = [](const QString &device) {
        return "<Organization><Department id=\"1\" type=\"x\" name=\"A\">" + device + "</Department></Organization>";
    };
    const QString single = orgWith(dev("S", "channel=\"1\" rights=\"9001:1,2,3$9002:1,2,3\"", chn(1, "S1")));
    load(*m_mgr, single);
    CDevice *s = CDeviceManager::getDevice("S");
    QVERIFY(s->isSingleChannel());
    QCOMPARE(s->kind(), int(KindSingleChannelDevice));
    QCOMPARE(s->item(SlotLive)->rowCount(), 0);

    const QString grown = orgWith(dev("S", "channel=\"3\" rights=\"9001:1,2,3$9002:1,2,3\"", chn(1, "S1") + chn(2, "S2") + chn(3, "S3")));
    load(*m_mgr, grown);
    QCOMPARE(CDeviceManager::getDevice("S"), s);
    QVERIFY(!s->isSingleChannel());
    QCOMPARE(s->kind(), int(KindDevice));
    for (int slot : {int(SlotLive), int(SlotPlayback), int(SlotBroadcast)})
        QCOMPARE(s->item(slot)->data(NodeKindRole).toInt(), int(KindDevice));
    QCOMPARE(s->item(SlotDecoderChannel)->data(NodeKindRole).toInt(), int(KindDecoderChannelDevice));
    QCOMPARE(childIds(s->item(SlotLive)), QStringList({"S1", "S2", "S3"}));
    QCOMPARE(childIds(s->item(SlotPlayback)), QStringList({"S1", "S2", "S3"}));
    QCOMPARE(childIds(s->item(SlotBroadcast)), QStringList({"S1", "S2", "S3"}));
    QCOMPARE(childIds(s->item(SlotDecoderChannel)), QStringList({"S1", "S2", "S3"}));
    QVERIFY(!s->item(SlotPlayback)->isCheckable());

    load(*m_mgr, grown);
    QCOMPARE(childIds(s->item(SlotLive)), QStringList({"S1", "S2", "S3"}));

    load(*m_mgr, single);
    QVERIFY(s->isSingleChannel());
    QCOMPARE(s->kind(), int(KindSingleChannelDevice));
    QCOMPARE(s->item(SlotLive)->data(NodeKindRole).toInt(), int(KindSingleChannelDevice));
    QCOMPARE(s->item(SlotLive)->rowCount(), 0);
    QCOMPARE(s->item(SlotPlayback)->rowCount(), 0);
}

// In the playback tree of the demo organisation only channels and devices that stand for their
// one channel can be ticked; a device's box comes and goes with its channel count.
void TestNodeTree::playbackCheckBoxesOfTheDemoOrganisation()
{
    QFile file(clienttest::sourceDir("/resources/app/demo-server/organization.xml"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString demo = QString::fromUtf8(file.readAll());
    auto hasBox = [](QStandardItem *it) {
        return it->flags().testFlag(Qt::ItemIsUserCheckable) || it->data(Qt::CheckStateRole).isValid();
    };
    load(*m_mgr, demo);
    const QList<CDevice *> devices = DeviceMaps::instance().devices.values();
    QVERIFY(devices.size() > 10);
    int singles = 0;
    for (CDevice *d : devices) {
        QVERIFY2(hasBox(d->item(SlotPlayback)) == d->isSingleChannel(), qPrintable(d->id()));
        singles += d->isSingleChannel() ? 1 : 0;
        for (CChannel *c : d->channels())
            QCOMPARE(c->item(SlotPlayback)->checkState(), Qt::Unchecked);
    }
    QCOMPARE(singles, 2);
    CDevice *bus = CDeviceManager::getDevice("D1001");
    QCOMPARE(bus->name(), QString("Bus 101"));
    QCOMPARE(bus->item(SlotPlayback)->rowCount(), 8);
    QVERIFY(!hasBox(bus->item(SlotPlayback)));
    QVERIFY(!hasBox(CDeviceManager::getDevice("D0001")->item(SlotPlayback))); // "Director car", two channels

    // Bus 101 down to one channel stands for it; back to eight it offers its channels again.
    QString single = demo;
    single.replace("title=\"Bus 101\" desc=\"city line 1\" channel=\"8\"", "title=\"Bus 101\" desc=\"city line 1\" channel=\"1\"");
    QVERIFY(single != demo);
    load(*m_mgr, single);
    QVERIFY(bus->isSingleChannel());
    QCOMPARE(bus->item(SlotPlayback)->checkState(), Qt::Unchecked);
    QVERIFY(bus->item(SlotPlayback)->isCheckable());
    load(*m_mgr, demo);
    QCOMPARE(CDeviceManager::getDevice("D1001"), bus);
    QVERIFY(!bus->isSingleChannel());
    QVERIFY(!hasBox(bus->item(SlotPlayback)));
}

QTEST_MAIN(TestNodeTree)
#include "tst_nodetree.moc"
