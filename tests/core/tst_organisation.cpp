// The facade's organisation: fetch from the demo server into the four tree models, device and
// channel states through the stand-in, refresh in place, delivered documents and look-ups.
#include <QtTest>
#include "helper_common.h"
#include "skincolors.h"
#include <QStandardItemModel>
#include <QTextCodec>

#include "cclient.h"
#include "cclientprivate.h"
#include "cdevicemanager.h"
#include "cglobalregistry.h"
#include "cplaywndinfo.h"
#include "cinitlanguage.h"
#include "corsett_control.h"
#include "fancymessagebox.h"
#include "helper_sdkpush.h"
#include "modalseam.h"

namespace {


// Depth-first search below parent: each row's children are searched before its next sibling, and
// nullptr means no item matched at any depth.
QStandardItem *findItem(QStandardItem *parent, const QVariant &id)
{
    for (int r = 0; r < parent->rowCount(); ++r) {
        QStandardItem *c = parent->child(r);
        if (c->data(NodeIdRole) == id)
            return c;
        if (QStandardItem *deeper = findItem(c, id))
            return deeper;
    }
    return nullptr;
}
// Starting from the invisible root lets top-level rows match too.
QStandardItem *findItem(QStandardItemModel *m, const QVariant &id) { return findItem(m->invisibleRootItem(), id); }

// Icons are compared by cache key, so a match means the item holds the icon that DeviceMaps gives
// for that kind and entry, not merely one that looks alike.
qint64 iconKey(int kind, int entry) { return DeviceMaps::instance().icon(kind, entry).cacheKey(); }
// The text colour of an item, read from the brush stored under its ForegroundRole.
QColor fg(QStandardItem *it) { return it->data(Qt::ForegroundRole).value<QBrush>().color(); }

// Ties each tree's name to the CClient getter of its model and to the slot under which a node
// keeps its item for that tree, so one test body can run over all four trees.
struct ModelSlot
{
    const char *name;
    // Pointer to a const member function of CClient, called as (client()->*model)().
    QStandardItemModel *(CClient::*model)() const;
    int slot;
};
// fourModelsAfterLogin_data uses the indices 0 to 3 of this array as its row data, so the order of
// the entries is the order of the rows.
const ModelSlot kModels[] = {
    {"live", &CClient::liveTreeModel, SlotLive},
    {"playback", &CClient::playbackTreeModel, SlotPlayback},
    {"config", &CClient::configTreeModel, SlotConfig},
    {"broadcast", &CClient::broadcastTreeModel, SlotBroadcast},
};

} // namespace

// The tests share one logged-in client and the demo organisation. QtTest runs them in the order
// declared here, and several of them put back what they change so that later tests still see the
// demo data.
class TestOrganisation : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void fourModelsAfterLogin_data();
    void fourModelsAfterLogin();
    void statesAndIcons_data();
    void statesAndIcons();
    void sizeZeroChangesNothing();
    void refusedOrganisationIsTold_data();
    void refusedOrganisationIsTold();
    void refreshKeepsNodes();
    void deviceOfflineAndOnline();
    void refusedDeviceStateIsNoState_data();
    void refusedDeviceStateIsNoState();
    void channelStateMessage();
    void organisationByMessage();
    void partReadIsToldAndRemovesNothing_data();
    void onDemandLoadFailureIsTold_data();
    void onDemandLoadFailureIsTold();
    // Runs after onDemandLoadFailureIsTold, because the running order follows the declarations of
    // the test slots, not of their _data slots.
    void partReadIsToldAndRemovesNothing();
    void unreadableOrganisationIsTold();
    void emptiedTreesRefillAfterRefresh();
    void oldServer_data();
    void oldServer();
    void lookups();
    void deviceLookups_data();
    void deviceLookups();
    void closedChannelTakesLocalFluency();
    void configTreeColouredFromAlarmLink();
    void channelStatesAskedOnReturn();
    void deletedChannelDropsWindowLinks();
    // Must stay last: the department 71 it delivers stays in the trees and would break the
    // four-row count in organisationByMessage if it ran earlier.
    void newDeviceOfRefusedStateIsOffline();
};

void TestOrganisation::initTestCase()
{
    // Makes void* known to Qt's meta-type system, which QSignalSpy and queued connections need for
    // the arguments they carry.
    qRegisterMetaType<void *>("void*");
    // The language texts must be loaded before any test builds an expected box text with
    // CInitLanguage::text.
    CInitLanguage::instance()->init(clienttest::appDir());
    // Clears CorsettControl's scripted results and recorded calls before the client starts talking
    // to the SDK.
    CorsettControl::reset();
    client()->init();
    // Every later test reads the organisation fetched after this login, so a failed login ends the
    // run here.
    QVERIFY(client()->login("127.0.0.1", "9000", "admin", "admin123") >= 0);
    // isOldServer compares this as a string, and "20190520" counts as not old (see the oldServer
    // rows), so the refresh that follows treats the server as a newer one.
    client()->m_serverVersion = "20190520";
    // Fills the four tree models from the server before any test runs.
    client()->updateDeviceInfo();
}

void TestOrganisation::cleanupTestCase() { CClient::release(); }

void TestOrganisation::init()
{
    // Each test starts with an empty call log, so counts such as calls("P_Client_GetOrganization")
    // and the empty-log check in deviceLookups see only that test's calls.
    CorsettControl::clearCalls();
}

void TestOrganisation::fourModelsAfterLogin_data()
{
    QTest::addColumn<int>("which");
    for (int i = 0; i < 4; ++i)
        QTest::newRow(kModels[i].name) << i;
}

void TestOrganisation::fourModelsAfterLogin()
{
    QFETCH(int, which);
    const ModelSlot &ms = kModels[which];
    // Calls the tree's getter through the member-function pointer.
    QStandardItemModel *m = (client()->*ms.model)();
    QVERIFY(m);
    // The demo organisation has a single top-level department, id 1.
    QCOMPARE(m->rowCount(), 1);
    QStandardItem *top = m->item(0);
    // The model's row is the very item that the department node keeps for this slot: each node
    // owns one item per tree.
    QCOMPARE(top, CDeviceManager::getDepartment(1)->item(ms.slot));
    // The name arrives GB18030-encoded and must come out decoded to Unicode.
    QCOMPARE(top->text(), QString::fromUtf8("总部")); // GB18030 from the server
    QCOMPARE(top->data(NodeIdRole).toInt(), 1);
    QCOMPARE(top->data(NodeKindRole).toInt(), int(KindDepartment));
    QCOMPARE(top->data(NodeCodingRole).toString(), QString("0001"));
    QCOMPARE(top->rowCount(), 4); // three sub-departments, then the device D0001
    QCOMPARE(top->child(1)->text(), QString::fromUtf8("南区车队"));
    QCOMPARE(top->child(3)->data(NodeIdRole).toString(), QString("D0001"));
    // D1001 is not among the top row's four children, so it is found at a deeper level.
    QStandardItem *dev = findItem(m, "D1001");
    QVERIFY(dev);
    QCOMPARE(dev->data(NodeKindRole).toInt(), int(KindDevice));
    QCOMPARE(dev->text(), QString("Bus 101"));
    QStandardItem *ch = findItem(m, "D1001C01");
    QVERIFY(ch);
    QCOMPARE(ch->data(NodeKindRole).toInt(), int(KindChannel));
    // A channel's item hangs directly under its device's item in the same tree.
    QCOMPARE(ch->parent(), dev);
    // Alarm inputs only in the configuration tree.
    QCOMPARE(findItem(m, "D1001A0") != nullptr, ms.slot == SlotConfig);
    // A single-channel device has no channel rows outside the configuration tree.
    QStandardItem *single = findItem(m, "D1004");
    QVERIFY(single);
    // D1004 has child rows only in the configuration tree.
    QCOMPARE(single->rowCount() > 0, ms.slot == SlotConfig);
    // Outside the configuration tree the device node takes the single-channel kind instead of
    // KindDevice.
    if (ms.slot != SlotConfig)
        QCOMPARE(single->data(NodeKindRole).toInt(), int(KindSingleChannelDevice));
}

void TestOrganisation::statesAndIcons_data()
{
    // The slot column holds the raw index of the item slot. The icon kind and entry pairs follow
    // the rest of this file: kind 1 is device (0 offline, 1 online), kind 3 single-channel device
    // (0 offline, 1 online), and kind 4 channel (0 online, 2 under an offline device).
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("iconKind");
    QTest::addColumn<int>("iconEntry");
    QTest::addColumn<QColor>("color");

    // Taken from offlineTextColor(), so the expected grey follows the skin.
    const QColor grey = offlineTextColor();
    QTest::newRow("online device") << "D1001" << 0 << 1 << 1 << onlineTextColor();
    QTest::newRow("offline device live") << "D2003" << 0 << 1 << 0 << grey;
    QTest::newRow("offline device playback") << "D2003" << 1 << 1 << 0 << grey;
    QTest::newRow("offline single channel broadcast") << "D3002" << 5 << 3 << 0 << grey;
    QTest::newRow("single channel online") << "D1004" << 0 << 3 << 1 << onlineTextColor();
    // An invalid QColor means that the row's colour is not checked (see below).
    QTest::newRow("channel online") << "D1001C02" << 0 << 4 << 0 << QColor();
    QTest::newRow("department") << "2" << 0 << 0 << 1 << QColor();
}

void TestOrganisation::statesAndIcons()
{
    QFETCH(QString, id);
    QFETCH(int, slot);
    QFETCH(int, iconKind);
    QFETCH(int, iconEntry);
    QFETCH(QColor, color);

    // The id may name a device, a channel or a department. It is tried in that order, so "2" falls
    // through to department 2 by toInt(). A device id such as "D1001" matches before its toInt()
    // of 0 is ever used.
    CNode *n = CDeviceManager::getDevice(id);
    if (!n)
        n = CDeviceManager::getChannel(id);
    if (!n)
        n = CDeviceManager::getDepartment(id.toInt());
    QVERIFY(n);
    QStandardItem *it = n->item(slot);
    // Same icon object as the table's entry for this kind and state.
    QCOMPARE(it->icon().cacheKey(), iconKey(iconKind, iconEntry));
    // A null pixmap would mean the icon's picture did not load, even if the key matched.
    QVERIFY(!it->icon().pixmap(16).isNull());
    if (color.isValid())
        QCOMPARE(fg(it), color);
    // Channels of an offline device start dimmed with the offline icon.
    if (CDevice *d = n->asDevice(); d && d->status() == 0 && !d->channels().isEmpty()) {
        // The first channel is checked on behalf of all of them.
        CChannel *c = d->channels().first();
        QCOMPARE(fg(c->item(SlotLive)), offlineTextColor());
        QCOMPARE(c->item(SlotLive)->icon().cacheKey(), iconKey(4, 2));
    }
}

void TestOrganisation::sizeZeroChangesNothing()
{
    // Answers every modal box with Ok, so nothing waits for a user.
    ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
    // The destructor clears the answerer even when a failed QVERIFY returns from the test early.
    struct Unset { ~Unset() { ModalSeam::setAnswerer({}); } } unset;
    // Counting expand separates a refresh that stopped at a size of zero (no expand) from one that
    // failed at the copy (one expand).
    QSignalSpy expand(client(), &CClient::expand);
    QStandardItem *before = client()->liveTreeModel()->item(0);
    // Each scripted result answers one call to the named function, here the next size query.
    CorsettControl::scriptResult("P_Client_GetOrganizationSize", 0);
    client()->updateDeviceInfo();
    // A size of zero means the organisation itself is never asked for.
    QCOMPARE(CorsettControl::calls("P_Client_GetOrganization").size(), 0);
    QCOMPARE(expand.count(), 0);
    // The same top item pointer shows that the tree was not rebuilt.
    QCOMPARE(client()->liveTreeModel()->item(0), before);
    // A failed copy keeps the tree too, but the trees are told to expand.
    CorsettControl::scriptResult("P_Client_GetOrganization", -1);
    client()->updateDeviceInfo();
    QCOMPARE(expand.count(), 1);
    QCOMPARE(client()->liveTreeModel()->item(0), before);
    // Device nodes survive the failed copy.
    QVERIFY(CDeviceManager::getDevice("D1001"));
}

// An organisation the server will not send is told with its code, at the first load as at a
// refresh; one that holds nothing is not a refusal. The tree stays as it was.
void TestOrganisation::refusedOrganisationIsTold_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("told"); // key of the box; empty: none
    QTest::newRow("nothing to send") << "P_Client_GetOrganizationSize" << 0 << QString();
    // A negative size is a refusal and is told with its own code.
    QTest::newRow("size refused") << "P_Client_GetOrganizationSize" << -601 << "Tip.Organisation not sent";
    QTest::newRow("copy refused") << "P_Client_GetOrganization" << -102 << "Tip.Organisation not sent";
    QTest::newRow("too large to read") << "P_Client_GetOrganizationSize" << 40 * 1024 * 1024 << "Tip.Organisation not read";
}

void TestOrganisation::refusedOrganisationIsTold()
{
    QFETCH(QString, function);
    QFETCH(int, result);
    QFETCH(QString, told);
    ModalSeam::clearRequests();
    ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
    struct Unset { ~Unset() { ModalSeam::setAnswerer({}); } } unset;
    // The top item before the call, compared by pointer afterwards.
    QStandardItem *before = client()->liveTreeModel()->item(0);
    CorsettControl::scriptResult(function, result);
    client()->updateDeviceInfo();
    QCOMPARE(client()->liveTreeModel()->item(0), before);
    QVERIFY(CDeviceManager::getDevice("D1001"));
    if (told.isEmpty()) {
        // qWait processes events for 20 ms, so a box raised later through the event loop would
        // show up before the check that none was asked.
        QTest::qWait(20);
        QVERIFY(ModalSeam::requests().isEmpty());
        return;
    }
    // QTRY keeps processing events until the box appears, because it may come only after the call
    // returns.
    QTRY_COMPARE(ModalSeam::requests().size(), 1);
    // For a refusal the code is the result itself, e.g. -601 gives "(-601)". A positive, too-large
    // size is told as "(-101)".
    const QString code = result > 0 ? QStringLiteral("-101") : QString::number(result);
    QCOMPARE(ModalSeam::requests().first().text, CInitLanguage::text(told) + " (" + code + ")");
    QCOMPARE(ModalSeam::requests().first().icon, QMessageBox::Warning);
}

void TestOrganisation::refreshKeepsNodes()
{
    CDevice *dev = CDeviceManager::getDevice("D1001");
    CChannel *ch = CDeviceManager::getChannel("D1001C03");
    QStandardItem *devItem = dev->item(SlotLive);
    QStandardItem *chItem = ch->item(SlotPlayback);
    // A first refresh whose own changes are not measured; the spies start only after it, so they
    // count only what the second refresh does.
    client()->updateDeviceInfo(); // rights now apply to every channel
    // No row removed from the live tree and none inserted into the playback tree means that the
    // refresh updated the nodes in place.
    QSignalSpy removed(client()->liveTreeModel(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(client()->playbackTreeModel(), &QAbstractItemModel::rowsInserted);
    QSignalSpy expand(client(), &CClient::expand);
    client()->updateDeviceInfo();
    // Each refresh asks the trees to expand once.
    QCOMPARE(expand.count(), 1);
    QCOMPARE(CDeviceManager::getDevice("D1001"), dev);
    QCOMPARE(CDeviceManager::getChannel("D1001C03"), ch);
    QCOMPARE(dev->item(SlotLive), devItem);
    QCOMPARE(ch->item(SlotPlayback), chItem);
    QCOMPARE(findItem(client()->liveTreeModel(), "D1001"), devItem);
    QCOMPARE(removed.count(), 0);
    QCOMPARE(inserted.count(), 0);
}

void TestOrganisation::deviceOfflineAndOnline()
{
    CDevice *dev = CDeviceManager::getDevice("D1002");
    QVERIFY(dev);
    // In the demo data D1002 starts online.
    QCOMPARE(dev->status(), 1);
    CorsettControl::setDeviceOnline("D1002", false);
    // The state change arrives asynchronously, hence QTRY.
    QTRY_COMPARE(dev->status(), 0);
    QCOMPARE(dev->item(SlotLive)->icon().cacheKey(), iconKey(1, 0));
    QCOMPARE(fg(dev->item(SlotLive)), offlineTextColor());
    for (CChannel *c : dev->channels()) {
        QTRY_COMPARE(c->status(), -1); // the server's channel state 0 follows the device's
        QCOMPARE(fg(c->item(SlotLive)), offlineTextColor());
        // The dimmed channel icon, kind 4 entry 2.
        QCOMPARE(c->item(SlotLive)->icon().cacheKey(), iconKey(4, 2));
    }
    CorsettControl::setDeviceOnline("D1002", true);
    QTRY_COMPARE(dev->status(), 1);
    QCOMPARE(dev->item(SlotLive)->icon().cacheKey(), iconKey(1, 1));
    QCOMPARE(fg(dev->item(SlotLive)), onlineTextColor());
    for (CChannel *c : dev->channels())
        QCOMPARE(c->item(SlotLive)->icon().cacheKey(), iconKey(4, 0));
    // The node is the same one all along, and the next refresh sees it online.
    QCOMPARE(CDeviceManager::getDevice("D1002"), dev);
    client()->updateDeviceInfo();
    // The refresh asks the server again, and the server now reports D1002 online.
    QCOMPARE(dev->status(), 1);
}

// A refresh whose state query the SDK refuses (the link gone under it, say) takes no state
// from the code: a device keeps what it was.
void TestOrganisation::refusedDeviceStateIsNoState_data()
{
    QTest::addColumn<int>("refusal");
    QTest::newRow("no connect") << int(P_CLIENT_ERR_NO_CONNECT);
    QTest::newRow("not logged in") << int(P_CLIENT_ERR_NOT_LOGGED_IN);
    QTest::newRow("plain failure") << int(P_CLIENT_ERR_FAILED);
}

void TestOrganisation::refusedDeviceStateIsNoState()
{
    QFETCH(int, refusal);
    CDevice *offline = CDeviceManager::getDevice("D1002");
    CDevice *online = CDeviceManager::getDevice("D1001");
    QVERIFY(offline && online);
    CorsettControl::setDeviceOnline("D1002", false);
    // One device offline and one online, so it can be seen that a refusal keeps each of the two
    // states.
    QTRY_COMPARE(offline->status(), 0);
    QCOMPARE(online->status(), 1);

    // Every device of the next refresh gets the refusal.
    CorsettControl::clearCalls();
    client()->updateDeviceInfo();
    // Number of device-state queries in one refresh. The same number of refusals is scripted
    // below, one for each query of the next refresh.
    const int asked = CorsettControl::calls("P_Client_GetDeviceState").size();
    // At least two, so both D1001 and D1002 are asked.
    QVERIFY(asked >= 2);
    for (int i = 0; i < asked; ++i)
        CorsettControl::scriptResult("P_Client_GetDeviceState", refusal);
    client()->updateDeviceInfo();

    QCOMPARE(offline->status(), 0);
    QCOMPARE(offline->item(SlotLive)->icon().cacheKey(), iconKey(1, 0));
    QCOMPARE(fg(offline->item(SlotLive)), offlineTextColor());
    QCOMPARE(online->status(), 1);
    QCOMPARE(online->item(SlotLive)->icon().cacheKey(), iconKey(1, 1));

    // D1002 back for the tests that follow.
    CorsettControl::setDeviceOnline("D1002", true);
    QTRY_COMPARE(offline->status(), 1);
    client()->updateDeviceInfo();
    QCOMPARE(online->status(), 1);
}

void TestOrganisation::channelStateMessage()
{
    CChannel *c = CDeviceManager::getChannel("D1003C02");
    QVERIFY(c);
    // Starting from 1 makes the change to -1 visible.
    c->setStatus(1);
    // Message type 16 carries a channel state; a state of 0 is stored as -1.
    sdkpush::message(16, 0, "D1003C02", 0, "");
    QTRY_COMPARE(c->status(), -1);
    QCOMPARE(fg(c->item(SlotLive)), offlineTextColor());
    sdkpush::message(16, 1, "D1003C02", 0, "");
    QTRY_COMPARE(c->status(), 1);
    QCOMPARE(fg(c->item(SlotLive)), onlineTextColor());
    // A message for an unknown id is dropped, and the next message is still handled.
    sdkpush::message(16, 0, "no-such-channel", 0, ""); // ignored
    sdkpush::message(16, 0, "D1003C02", 0, "");
    QTRY_COMPARE(c->status(), -1); // handled after the unknown one
    sdkpush::message(16, 1, "D1003C02", 0, "");
    QTRY_COMPARE(c->status(), 1);
}

void TestOrganisation::organisationByMessage()
{
    // Departments are sent in the order 9, 7, 8.
    const QByteArray xml = "<Organization>"
        "<Department id=\"9\" type=\"x\" name=\"Nine\"/>"
        "<Department id=\"7\" type=\"x\" name=\"Seven\"><Device id=\"M7\" type=\"t\" model=\"m\" manufacturer=\"0\" ip=\"1.2.3.4\" "
        "title=\"Seven dev\" desc=\"\" rights=\"9001:1\" channel=\"2\"><Channel num=\"1\" id=\"M7C1\" camera=\"c\" title=\"One\"/>"
        "<Channel num=\"2\" id=\"M7C2\" camera=\"c\" title=\"Two\"/></Device></Department>"
        "<Department id=\"8\" type=\"x\" name=\"Eight\"/>"
        "</Organization>";
    QSignalSpy expand(client(), &CClient::expand);
    // Message type 1 with value 8 delivers an organisation document, with its size and bytes.
    sdkpush::message(1, 8, "", xml.size(), xml);
    QTRY_VERIFY(CDeviceManager::getDevice("M7"));
    // Unlike updateDeviceInfo, a delivered organisation does not ask the trees to expand.
    QCOMPARE(expand.count(), 0);
    for (const ModelSlot &ms : kModels) {
        QStandardItemModel *m = (client()->*ms.model)();
        // Department 1 and the three new ones, in ascending id order 1, 7, 8, 9, whatever order
        // they were sent in.
        QCOMPARE(m->rowCount(), 4);
        const int ids[] = {1, 7, 8, 9};
        for (int r = 0; r < 4; ++r)
            QCOMPARE(m->item(r), CDeviceManager::getDepartment(ids[r])->item(ms.slot));
    }
    // The full refresh keeps what the message added on top: top-level departments stay.
    client()->updateDeviceInfo();
    // Still four top rows: the refresh does not drop the delivered departments.
    QCOMPARE(client()->liveTreeModel()->rowCount(), 4);
    QVERIFY(CDeviceManager::getDevice("D1001"));
}

// A department or a device whose contents the server refuses to send is told on the notice
// line, with the code.
void TestOrganisation::onDemandLoadFailureIsTold_data()
{
    QTest::addColumn<bool>("department");
    QTest::addColumn<int>("result");
    QTest::newRow("department refused") << true << -1;
    QTest::newRow("channels refused") << false << -116;
    QTest::newRow("department sent") << true << 0;
    QTest::newRow("channels sent") << false << 0;
}

void TestOrganisation::onDemandLoadFailureIsTold()
{
    QFETCH(bool, department);
    QFETCH(int, result);
    // Empties the notice line, so text left by an earlier test cannot count.
    FancyMessageBox::instance()->setText(QString());
    const QString function = department ? "P_Client_GetDepartment" : "P_Client_GetChannels";
    // Only refusals are scripted; rows with 0 keep CorsettControl's normal answer.
    if (result < 0)
        CorsettControl::scriptResult(function, result);
    // A department is asked for by its coding string and a device's channels by the device id.
    if (department)
        client()->loadDepartment("000101");
    else
        client()->loadChannels("D1001");
    // Exactly one SDK call is made for the load.
    QCOMPARE(CorsettControl::calls(function).size(), 1);
    const QString told = FancyMessageBox::instance()->text();
    if (result >= 0) {
        QVERIFY2(told.isEmpty(), qPrintable(told));
        return;
    }
    // The notice starts with the translated tip and contains the code, e.g. "-116" for the refused
    // channels.
    QVERIFY2(told.startsWith(CInitLanguage::text("Tip.Organisation part not loaded")), qPrintable(told));
    QVERIFY2(told.contains(QString::number(result)), qPrintable(told));
}

// An organisation with one device that is not whole: every other device is loaded, those
// before and after it and those new to the tree; the box names the one left out and what it
// lacked; nothing is removed.
void TestOrganisation::partReadIsToldAndRemovesNothing_data()
{
    QTest::addColumn<QString>("cut"); // attribute taken from devices D3003 and NEWB ("" none)
    QTest::addColumn<QString>("code"); // named in the box; empty: no box
    // A different prefix in each row (NW, ND, NR) keeps the devices of one row new to the tree
    // even after earlier rows have added theirs.
    QTest::addColumn<QByteArray>("fresh"); // ids of the devices new to the tree begin so
    QTest::newRow("whole") << QString() << QString() << QByteArray("NW");
    QTest::newRow("device without desc") << "desc" << "-402" << QByteArray("ND");
    QTest::newRow("device without rights") << "rights" << "-1" << QByteArray("NR");
}

void TestOrganisation::partReadIsToldAndRemovesNothing()
{
    QFETCH(QString, cut);
    QFETCH(QString, code);
    QFETCH(QByteArray, fresh);
    // The organisation as the server hands it over.
    const int n = P_Client_GetOrganizationSize();
    QVERIFY(n > 0);
    // n + 1 zero bytes leave room for a terminating NUL. The truncation below cuts at the first
    // NUL and drops the spare bytes.
    QByteArray xml(n + 1, '\0');
    QVERIFY(P_Client_GetOrganization(xml.data(), n + 1) > 0);
    xml.truncate(int(qstrlen(xml.constData())));
    // Kept to put the demo organisation back at the end.
    const QByteArray original = xml;
    // A department read first, renamed at each row, with three devices new to the tree.
    const QString tag = QTest::currentDataTag();
    // The marker differs in each row, so the wait for it below waits for this row's document and
    // not for one from an earlier row.
    const QString marker = "Marker " + tag;
    // Builds a one-channel device, e.g. letter "B" in row "device without rights" gives device NRB
    // with channel NRBC01.
    auto newDevice = [&fresh](const char *letter) {
        const QByteArray id = fresh + letter;
        return QByteArray("<Device id=\"") + id + "\" type=\"1\" model=\"m\" manufacturer=\"1\" ip=\"10.9.9.9\" "
               "title=\"" + id + " title\" desc=\"new\" rights=\"9001:1\" channel=\"1\"><Channel num=\"1\" id=\""
               + id + "C01\" camera=\"c\" title=\"One\"/></Device>";
    };
    const int org = xml.indexOf("<Organization");
    QVERIFY(org >= 0);
    // Inserted right after the opening Organization tag, so department 96 and its three devices
    // are read before the demo departments.
    xml.insert(xml.indexOf('>', org) + 1, "<Department id=\"96\" type=\"x\" name=\"" + marker.toUtf8() + "\">"
                                             + newDevice("A") + newDevice("B") + newDevice("C") + "</Department>");
    // Devices before and after the fault, in the same department as the fault, are renamed.
    xml.replace("title=\"Bus 101\"", "title=\"Bus 101 " + tag.toUtf8() + "\"");
    xml.replace("title=\"Director car\"", "title=\"Director car " + tag.toUtf8() + "\"");
    if (!cut.isEmpty()) {
        // The attribute is cut from the demo device D3003 and from the new device fresh+"B".
        for (const QByteArray &device : {QByteArray("<Device id=\"D3003\""), "<Device id=\"" + fresh + "B\""}) {
            const int at = xml.indexOf(device);
            QVERIFY(at >= 0);
            const QRegularExpression attr(" " + cut + "=\"[^\"]*\"");
            // fromLatin1 maps each byte to one character, so match positions are byte offsets into
            // xml.
            const QRegularExpressionMatch m = attr.match(QString::fromLatin1(xml), at);
            // The match must begin before the device's opening tag ends, so an attribute of a
            // later element is never removed.
            QVERIFY(m.hasMatch() && m.capturedStart() < xml.indexOf('>', at));
            xml.remove(m.capturedStart(), m.capturedLength());
        }
    }
    CDevice *d1 = CDeviceManager::getDevice("D1001");
    CDevice *d3 = CDeviceManager::getDevice("D3003");
    QVERIFY(d1 && d3);
    QStandardItem *top = client()->liveTreeModel()->item(0);
    ModalSeam::clearRequests();
    ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
    struct Unset { ~Unset() { ModalSeam::setAnswerer({}); } } unset;
    sdkpush::message(1, 8, "", xml.size(), xml);
    auto markerName = [] {
        CDepartment *d = CDeviceManager::getDepartment(96);
        // Empty until department 96 exists.
        return d ? d->item(SlotLive)->text() : QString();
    };
    QTRY_COMPARE(markerName(), marker);
    QCOMPARE(CDeviceManager::getDevice("D1001"), d1);
    QCOMPARE(CDeviceManager::getDevice("D3003"), d3);
    // D3003 keeps its node and its tree item although its entry was cut.
    QCOMPARE(findItem(client()->liveTreeModel(), "D3003"), d3->item(SlotLive));
    QCOMPARE(client()->liveTreeModel()->item(0), top);
    // What was read whole is in the tree, around the fault.
    QCOMPARE(d1->name(), "Bus 101 " + tag);
    QCOMPARE(CDeviceManager::getDevice("D0001")->name(), "Director car " + tag);
    QVERIFY(findItem(client()->liveTreeModel(), QString(fresh + "A")));
    QVERIFY(findItem(client()->liveTreeModel(), QString(fresh + "C")));
    // The new device with the cut attribute is only added when nothing was cut; D3003 stays
    // because it was already in the tree.
    QCOMPARE(CDeviceManager::getDevice(fresh + "B") != nullptr, code.isEmpty());
    if (code.isEmpty()) {
        QVERIFY(ModalSeam::requests().isEmpty());
    } else {
        QCOMPARE(ModalSeam::requests().size(), 1);
        const ModalRequest box = ModalSeam::requests().first();
        QCOMPARE(box.icon, QMessageBox::Warning);
        const QStringList lines = box.text.split('\n');
        QCOMPARE(lines.value(0), CInitLanguage::text("Tip.Organisation read part way"));
        const QString device = CInitLanguage::text("Organisation.Device");
        QCOMPARE(lines.mid(1), (QStringList{device + " " + fresh + "B " + fresh + "B title (" + cut + ", " + code + ")",
                                            device + " D3003 Service van 303 (" + cut + ", " + code + ")"}));
    }
    // The same organisation again (as an expanded row brings it): the same fault is not told
    // a second time; a whole one in between lets it be told again.
    if (!code.isEmpty()) {
        ModalSeam::clearRequests();
        // The same faulty document a second time raises no box.
        client()->onUpdateOrganization(xml.data(), xml.size());
        QVERIFY(ModalSeam::requests().isEmpty());
        // A whole document in between clears what was told, so the next faulty one is told again.
        client()->onUpdateOrganization(const_cast<char *>(original.constData()), original.size());
        client()->onUpdateOrganization(xml.data(), xml.size());
        QCOMPARE(ModalSeam::requests().size(), 1);
    }
    // The organisation as it was, for the tests after this one.
    ModalSeam::clearRequests();
    // Puts the demo organisation back. The names return to their plain form, and no box is raised.
    sdkpush::message(1, 8, "", original.size(), original);
    QTRY_COMPARE(d1->name(), QString("Bus 101"));
    QVERIFY(ModalSeam::requests().isEmpty());
}

// A text that is no organisation at all: the tree stays as it was, and the box says so.
void TestOrganisation::unreadableOrganisationIsTold()
{
    CDevice *d1 = CDeviceManager::getDevice("D1001");
    QVERIFY(d1);
    ModalSeam::clearRequests();
    ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
    struct Unset { ~Unset() { ModalSeam::setAnswerer({}); } } unset;
    // Cut off inside a tag, so it cannot be parsed.
    const QByteArray xml = "<Organization><Department id=\"1\"";
    sdkpush::message(1, 8, "", xml.size(), xml);
    QTRY_COMPARE(ModalSeam::requests().size(), 1);
    // An unreadable document is told with code -101, as a too-large one is.
    QCOMPARE(ModalSeam::requests().first().text, CInitLanguage::text("Tip.Organisation not read") + " (-101)");
    QCOMPARE(CDeviceManager::getDevice("D1001"), d1);
    QCOMPARE(d1->name(), QString("Bus 101"));
}

void TestOrganisation::emptiedTreesRefillAfterRefresh()
{
    // A refused restart empties the trees; their items stay with the nodes.
    QStandardItem *top = CDeviceManager::getDepartment(1)->item(SlotLive);
    // Cancel answers the box that message type 4 brings.
    ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Cancel); });
    sdkpush::message(4, 0, "", 0, "");
    QTRY_COMPARE(client()->liveTreeModel()->rowCount(), 0);
    // Cleared once the trees are empty, so later tests get no Cancel.
    ModalSeam::setAnswerer({});
    QCOMPARE(client()->broadcastTreeModel()->rowCount(), 0);
    // The item is still alive and named, though no model shows it.
    QCOMPARE(top->text(), QString::fromUtf8("总部")); // not deleted
    client()->updateDeviceInfo();
    QVERIFY(client()->liveTreeModel()->rowCount() >= 1);
    // The refresh puts back the same item rather than a new one.
    QCOMPARE(client()->liveTreeModel()->item(0), top);
}

void TestOrganisation::oldServer_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("old");
    // The rows show a string comparison: "" and "2018" sort below "20180314", which itself is not
    // old.
    QTest::newRow("empty") << "" << true;
    QTest::newRow("earlier") << "20170101" << true;
    QTest::newRow("same day") << "20180314" << false;
    QTest::newRow("later") << "20190520" << false;
    QTest::newRow("sorts below") << "2018" << true;
}

void TestOrganisation::oldServer()
{
    QFETCH(QString, version);
    QFETCH(bool, old);
    const QString saved = client()->m_serverVersion;
    client()->m_serverVersion = version;
    QCOMPARE(client()->isOldServer(), old);
    // Puts back the version set in initTestCase.
    client()->m_serverVersion = saved;
}

void TestOrganisation::lookups()
{
    QCOMPARE(client()->getDeviceIdOfChannel("D1001C02"), QString("D1001"));
    // An unknown channel has no device id.
    QCOMPARE(client()->getDeviceIdOfChannel("nope"), QString(""));
    // Channel numbers count from 0, so number 1 of D1001 is D1001C02.
    QCOMPARE(client()->getChannelId("D1001", 1, KindChannel), QString("D1001C02"));
    // D1001 has no digital channels, so this kind finds nothing.
    QCOMPARE(client()->getChannelId("D1001", 1, KindDigitalChannel), QString(""));
    QCOMPARE(client()->getChannelName("D1002C01"), QString::fromUtf8("前方"));
    // An unknown channel's name falls back to the id itself, while its device name is empty.
    QCOMPARE(client()->getChannelName("nope"), QString("nope"));
    QCOMPARE(client()->getChannelDeviceName("D1002C01"), QString::fromUtf8("公交 102"));
    QCOMPARE(client()->getChannelDeviceName("nope"), QString(""));
    QVERIFY(client()->isSingleChannelDevice("D1004"));
    QVERIFY(!client()->isSingleChannelDevice("D1001"));
    QVERIFY(!client()->isSingleChannelDevice("nope"));
    QCOMPARE(client()->getDeviceName("D1001"), QString("Bus 101"));
    // A device outside the organisation is named by its id.
    QCOMPARE(client()->getDeviceName("decoder-1"), QString("decoder-1"));
    // The hook is asked about ids that are not in the organisation. Through found it says whether
    // it knows the id, and an id it does not know still falls back to the id itself.
    CClient::setDeviceTitleLookup([](const QString &id, bool *found) {
        *found = id == "decoder-1";
        return *found ? QString("Wall decoder") : QString();
    });
    QCOMPARE(client()->getDeviceName("decoder-1"), QString("Wall decoder"));
    QCOMPARE(client()->getDeviceName("other"), QString("other"));
    // Removes the hook so later tests see the plain look-up.
    CClient::setDeviceTitleLookup(nullptr);
    QCOMPARE(client()->getDeviceOnlineState("D2003"), 0);
    QCOMPARE(client()->decoderDeviceModel(), CDeviceManager::decoderDeviceModel());
    QCOMPARE(client()->decoderChannelModel(), CDeviceManager::decoderChannelModel());
}

void TestOrganisation::deviceLookups_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("online");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("nameByNo");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("digital");
    // Numbers count from 0. A number with no channel falls back to "Channel" plus number + 1, e.g.
    // 8 gives Channel9 and -1 gives Channel0. Channel ids and unknown ids give -1 for both counts.
    QTest::newRow("device, last channel") << "D1001" << true << 7 << "Right" << 8 << 0;
    QTest::newRow("device, no such number") << "D1001" << true << 8 << "Channel9" << 8 << 0;
    QTest::newRow("GB18030 channel name") << "D1002" << true << 0 << QString::fromUtf8("前方") << 4 << 0;
    // D2004 has 6 channels, 2 of them digital; number 4 is the digital "Rear (IP)".
    QTest::newRow("digital channel by number") << "D2004" << true << 4 << "Rear (IP)" << 6 << 2;
    QTest::newRow("offline device") << "D2003" << false << 0 << "Front" << 3 << 0;
    QTest::newRow("single-channel device") << "D1004" << true << 0 << "Gate" << 1 << 0;
    QTest::newRow("online channel") << "D1001C03" << true << 2 << "Channel3" << -1 << -1;
    QTest::newRow("channel of offline device") << "D2003C01" << false << 0 << "Channel1" << -1 << -1;
    QTest::newRow("channel reported offline") << "D2004C06" << false << 0 << "Channel1" << -1 << -1;
    QTest::newRow("unknown id") << "nope" << false << 0 << "Channel1" << -1 << -1;
    QTest::newRow("negative number") << "D1001" << true << -1 << "Channel0" << 8 << 0;
}

void TestOrganisation::deviceLookups()
{
    QFETCH(QString, id);
    QFETCH(bool, online);
    QFETCH(int, number);
    QFETCH(QString, nameByNo);
    QFETCH(int, channels);
    QFETCH(int, digital);
    // The server reports the offline channel of the demo data.
    client()->onUpdateChannelStatus("D2004C06", 0);
    // The calls below answer from the organisation model, as the empty call log checked at the end
    // shows.
    QCOMPARE(client()->isOnline(id), online);
    QCOMPARE(client()->getChannelNameByNo(id, number), nameByNo);
    QCOMPARE(client()->getChannelCount(id), channels);
    QCOMPARE(client()->getDigitalChannelCount(id), digital);
    // Answered from the model: nothing is asked of the SDK.
    QVERIFY(CorsettControl::calls().isEmpty());
}

void TestOrganisation::closedChannelTakesLocalFluency()
{
    // The local default that a channel takes back once it is closed.
    client()->localSettings().DefaultFluency = 7;
    CChannel *c = CDeviceManager::getChannel("D1003C04");
    QVERIFY(c);
    // Window 901 is the channel's only play window.
    c->addPlayWnd(901, reinterpret_cast<void *>(0x901));
    c->videoAdjust()->fluency = 2;
    // Removing it resets the fluency to the local default of 7, and the brightness reads 64.
    c->removePlayWnd(901);
    QCOMPARE(c->videoAdjust()->fluency, 7);
    QCOMPARE(c->videoAdjust()->brightness, 64);
}

// The demo AlarmLink document links channels D1001C01, D1001C02 and D1002C01.
void TestOrganisation::configTreeColouredFromAlarmLink()
{
    // True when the configuration item's foreground is the skin's "$linked" colour, with blue when
    // the skin defines none.
    auto blue = [](const QString &id) {
        CNode *n = CDeviceManager::getDevice(id);
        if (!n)
            n = CDeviceManager::getChannel(id);
        const QVariant v = n ? n->item(SlotConfig)->data(Qt::ForegroundRole) : QVariant();
        return v.isValid() && v.value<QBrush>().color() == skinVariableColor("$linked", QColor(0, 0, 255));
    };
    QVERIFY(client()->getAlarmDeviceLink("D1001C01", 3));
    // The count returned here matches the three linked channels.
    QCOMPARE(client()->recolourConfigTree(), 3);
    QVERIFY(blue("D1001C01"));
    QVERIFY(blue("D1002C01"));
    // Devices are not coloured, and neither is a channel without a link.
    QVERIFY(!blue("D1002"));
    QVERIFY(!blue("D1001"));
    QVERIFY(!blue("D1001C03"));
    // The live tree keeps its own colours.
    QCOMPARE(CDeviceManager::getDevice("D1001")->item(SlotLive)->data(Qt::ForegroundRole).value<QBrush>().color(), onlineTextColor());

    // A linkage that goes makes its source plain again.
    QCOMPARE(client()->alarmLink()->RemoveDevice("D1002C01"), 0);
    // With D1002C01's link removed, one fewer channel is coloured.
    QCOMPARE(client()->recolourConfigTree(), 2);
    QVERIFY(!blue("D1002C01"));
    // The foreground role is cleared, not set to another colour.
    QVERIFY(!CDeviceManager::getChannel("D1002C01")->item(SlotConfig)->data(Qt::ForegroundRole).isValid());
    client()->loadAlarmConfigs(); // the demo document again, for whoever comes next
}

// A device that comes back has the server asked for the states of its digital channels, by
// number; going offline, or a single-channel device, asks nothing.
void TestOrganisation::channelStatesAskedOnReturn()
{
    // Collects the channel id, the first argument, of each recorded channel-status query.
    auto asked = [] {
        QStringList ids;
        for (const CorsettControl::Call &c : CorsettControl::calls("P_Client_GetChannelStatus"))
            ids << c.args.value(0);
        return ids;
    };
    // Going offline asks nothing.
    client()->updateDeviceStatus("D2004", 0);
    QCOMPARE(CDeviceManager::getDevice("D2004")->status(), 0);
    QCOMPARE(asked(), QStringList());
    client()->updateDeviceStatus("D2004", 1);
    QCOMPARE(CDeviceManager::getDevice("D2004")->status(), 1);
    // Coming back asks for D2004's two digital channels, C05 and C06, in number order.
    QCOMPARE(asked(), QStringList({"D2004C05", "D2004C06"}));
    // Each answer becomes the channel's state, 0 stored as -1 (the demo's D2004C06 is offline).
    for (const CorsettControl::Call &c : CorsettControl::calls("P_Client_GetChannelStatus"))
        QCOMPARE(CDeviceManager::getChannel(c.args.value(0))->status(), c.result == 0 ? -1 : c.result);
    QCOMPARE(CDeviceManager::getChannel("D2004C06")->status(), -1);

    // Refused reads, the SDK's plain failure (-1) among them, leave each channel as it was.
    QCOMPARE(CDeviceManager::getChannel("D2004C05")->status(), 1);
    // Offline and back again, with both of the two queries scripted to be refused, one result
    // each.
    client()->updateDeviceStatus("D2004", 0);
    CorsettControl::scriptResult("P_Client_GetChannelStatus", P_CLIENT_ERR_FAILED);
    CorsettControl::scriptResult("P_Client_GetChannelStatus", P_CLIENT_ERR_NO_CONNECT);
    client()->updateDeviceStatus("D2004", 1);
    // D2004C05 keeps the state 1 it had before the refusals.
    QCOMPARE(CDeviceManager::getChannel("D2004C05")->status(), 1);

    CorsettControl::clearCalls();
    // A single-channel device asks nothing, going either way.
    client()->updateDeviceStatus("D1004", 0);
    client()->updateDeviceStatus("D1004", 1);
    QCOMPARE(asked(), QStringList());
}

// A channel that a delivered organisation no longer holds is deleted; no play-window record
// keeps its picture settings, and the window can still be closed afterwards.
void TestOrganisation::deletedChannelDropsWindowLinks()
{
    // Builds department 70 with device W7, holding whichever channel elements it is given.
    auto orgWith = [](const QByteArray &channels) {
        return QByteArray("<Organization><Department id=\"70\" type=\"x\" name=\"Seventy\">"
                          "<Device id=\"W7\" type=\"t\" model=\"m\" manufacturer=\"1\" ip=\"1.2.3.7\" title=\"W\" desc=\"\" "
                          "rights=\"9001:1,2\" channel=\"2\">")
            + channels + "</Device></Department></Organization>";
    };
    const QByteArray c1 = "<Channel num=\"1\" id=\"W7C1\" camera=\"c\" title=\"One\"/>";
    const QByteArray c2 = "<Channel num=\"2\" id=\"W7C2\" camera=\"c\" title=\"Two\"/>";
    const QByteArray both = orgWith(c1 + c2);
    sdkpush::message(1, 8, "", both.size(), both);
    QTRY_VERIFY(CDeviceManager::getChannel("W7C2"));
    CChannel *gone = CDeviceManager::getChannel("W7C2");

    CGlobalRegistry *reg = CGlobalRegistry::instance();
    void *wnd = reinterpret_cast<void *>(0x7702);
    // The registry returns a record even for a window pointer it has never seen.
    CPlayWndInfo *rec = reg->getPlayWndInfo(wnd);
    QVERIFY(rec);
    reg->bindLiveHandle(7702, "W7C2", rec);
    // Binding the live handle points the record at the channel's picture settings.
    QCOMPARE(rec->m_pChannelLive, gone->videoAdjust());

    const QByteArray one = orgWith(c1);
    sdkpush::message(1, 8, "", one.size(), one);
    QTRY_VERIFY(!CDeviceManager::getChannel("W7C2"));
    QVERIFY(CDeviceManager::getChannel("W7C1"));
    // The record no longer points into the deleted channel's settings.
    QVERIFY(!rec->m_pChannelLive);
    // The handle binding itself stays, so the window can still be closed.
    QCOMPARE(reg->m_liveHandleWnds.value(7702), rec);
    reg->unbindLiveHandle(7702);
    QVERIFY(!reg->m_liveHandleWnds.contains(7702));
}

// A device new to the tree whose state the SDK refuses is not shown online on the strength of
// the code: offline until the server says otherwise. (Last: its department stays in the trees.)
void TestOrganisation::newDeviceOfRefusedStateIsOffline()
{
    const QByteArray org = "<Organization><Department id=\"71\" type=\"x\" name=\"Seventy-one\">"
                           "<Device id=\"W71\" type=\"t\" model=\"m\" manufacturer=\"1\" ip=\"1.2.3.71\" title=\"W\" "
                           "desc=\"\" rights=\"9001:1,2\" channel=\"2\">"
                           "<Channel num=\"1\" id=\"W71C1\" camera=\"c\" title=\"One\"/>"
                           "<Channel num=\"2\" id=\"W71C2\" camera=\"c\" title=\"Two\"/>"
                           "</Device></Department></Organization>";
    // The next device-state query is refused.
    CorsettControl::scriptResult("P_Client_GetDeviceState", P_CLIENT_ERR_NO_CONNECT);
    sdkpush::message(1, 8, "", org.size(), org);
    QTRY_VERIFY(CDeviceManager::getDevice("W71"));
    CDevice *fresh = CDeviceManager::getDevice("W71");
    // A refused query leaves the new device at 0, offline, rather than reading the code as a
    // state.
    QCOMPARE(fresh->status(), 0);
    QCOMPARE(fg(fresh->item(SlotLive)), offlineTextColor());
    QCOMPARE(fresh->item(SlotLive)->icon().cacheKey(), iconKey(1, 0));
}

// QTEST_MAIN creates the application object and runs the test slots in the order they are
// declared.
QTEST_MAIN(TestOrganisation)
#include "tst_organisation.moc"
