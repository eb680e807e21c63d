// The decoder display box against the demo server: window counts, split records sent with the
// sync mode, mirrored maximised windows, channel drops that write a digital channel's record.
#include "cclient.h"
#include "cclientprivate.h"
#include "cdecoderdisplaybox.h"
#include "cdevicemanager.h"
#include "florganization.h"
#include "cglobalregistry.h"
#include "cmonitortoolbar.h"
#include "cmyfiltertreeview.h"
#include "cnode.h"
#include "corsett_control.h"
#include "cplaywndinfo.h"
#include "cinitlanguage.h"
#include "ctitlebar.h"
#include "cvideownd.h"
#include "helper_loggedclient.h"
#include "helper_walltests.h"
#include "localsettings.h"
#include "modalseam.h"
#include "qsubwidget.h"
#include "sampledcolours.h"
#include "shippedskin.h"

#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QTimer>
#include <QDataStream>
#include <QMimeData>
#include <QScopeGuard>
#include <QButtonGroup>
#include <QtTest>
#include <algorithm>
#include <cstring>

namespace {

QMimeData *deviceTreeDrag(const QList<QPair<QString, int>> &rows)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    int r = 0;
    for (const auto &row : rows) {
        QMap<int, QVariant> roles;
        roles.insert(Qt::DisplayRole, row.first);
        roles.insert(Qt::UserRole + 2, row.first);
        roles.insert(Qt::UserRole + 4, row.second);
        out << r++ << 0 << roles;
    }
    auto *mime = new QMimeData;
    mime->setData(QStringLiteral("application/x-qabstractitemmodeldatalist"), bytes);
    return mime;
}

int split(const QByteArray &record, int field)
{
    int32_t v = 0;
    if (record.size() == 8)
        std::memcpy(&v, record.constData() + 4 * field, 4);
    return v;
}

QList<CorsettControl::Call> splitCalls()
{
    QList<CorsettControl::Call> out;
    for (const auto &c : CorsettControl::calls(QStringLiteral("P_Client_SetDeviceConfig")))
        if (c.args.value(0) == QLatin1String("13"))
            out << c;
    return out;
}

QStringList warnings()
{
    QStringList out;
    for (const ModalRequest &r : ModalSeam::requests())
        out << r.text;
    return out;
}

} // namespace

class TestDecoderBox : public QObject {
    Q_OBJECT

    LoggedClientFixture m_client;
    CDecoderDisplayBox *m_box = nullptr;

    void *window(int index) { return m_box->videoGrid()->GetWndHandle(index); }

    void drop(int index, const QList<QPair<QString, int>> &rows)
    {
        QScopedPointer<QMimeData> mime(deviceTreeDrag(rows));
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, mime.data(), Qt::LeftButton, Qt::NoModifier);
        m_box->onWindowDrop(window(index), &event);
    }

private slots:
    void initTestCase() { QVERIFY(m_client.setUp()); }
    void cleanupTestCase() { m_client.tearDown(); }

    void init()
    {
        m_box = new CDecoderDisplayBox;
        m_box->setDecoder(kSixChannelDecoder);
        CorsettControl::clearCalls();
        ModalSeam::clearRequests();
    }

    void cleanup()
    {
        // Its previews end with it: none waits on for a later test's device to return.
        CClient::instance()->onCloseVideoAll();
        delete m_box;
        m_box = nullptr;
    }

    // A device named at length (fleets name vehicles by line and depot) does not take the
    // windows' room: the tree grows with its names only so far (a longer one is scrolled to).
    // The tree took the width of its longest name, and the four previews stood in a narrow strip
    // beside it.
    void longNamesLeaveTheWindowsTheirRoom()
    {
        CDevice *device = CDeviceManager::getDevice(QStringLiteral("D1004"));
        QVERIFY(device);
        const QString name = device->name();
        const auto restore = qScopeGuard([name] {
            if (CDevice *d = CDeviceManager::getDevice(QStringLiteral("D1004")))
                d->setName(name);
        });
        device->setName(QStringLiteral("Depot gate camera at the north entrance of the long-distance coach station"));
        m_box->resize(850, 650);
        m_box->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_box));
        CMyFilterTreeView *tree = m_box->deviceTree();
        tree->expandAll();
        QTest::qWait(50); // the names are measured once the burst of changes has passed
        QCoreApplication::processEvents();
        QVERIFY2(tree->width() <= 175 * 3 / 2 || tree->width() <= m_box->width() / 3,
                 qPrintable(QStringLiteral("a tree %1 px wide in a box of %2").arg(tree->width()).arg(m_box->width())));
        QVERIFY(m_box->videoGrid()->width() >= m_box->width() / 2);
    }

    void windowCountFollowsDigitalChannels_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("windows");
        for (auto p : QList<QPair<int, int>>{{0, 1}, {1, 1}, {2, 4}, {4, 4}, {5, 8}, {8, 8}, {9, 9}, {10, 16},
                                             {16, 16}, {17, 25}, {26, 36}, {36, 36}, {37, 64}})
            QTest::addRow("%d digital", p.first) << p.first << p.second;
    }

    void windowCountFollowsDigitalChannels()
    {
        QFETCH(int, channels);
        QFETCH(int, windows);
        QCOMPARE(CDecoderDisplayBox::windowCountFor(channels), windows);
    }

    void bindingShowsTheDecoder()
    {
        QCOMPARE(CDeviceManager::getDevice(kSixChannelDecoder)->digitalChannelCount(), 2);
        QCOMPARE(m_box->windowCount(), 4);
        QCOMPARE(m_box->videoGrid()->GetWndCount(), 4);
        QVERIFY(m_box->windowTitle().endsWith(QStringLiteral("-") + CDeviceManager::getDeviceName(kSixChannelDecoder)));
        // An unknown id is stored and named in the title, not the decoder before; the grid
        // stays as it was.
        m_box->setDecoder(QStringLiteral("NOPE"));
        QCOMPARE(m_box->decoderId(), QStringLiteral("NOPE"));
        QVERIFY2(m_box->windowTitle().endsWith(QStringLiteral("-NOPE")), qPrintable(m_box->windowTitle()));
        QCOMPARE(m_box->windowCount(), 4);
    }

    void splitCodesWithSync_data()
    {
        QTest::addColumn<int>("windows");
        QTest::addColumn<int>("code");
        for (auto p : QList<QPair<int, int>>{{1, 1}, {4, 2}, {8, 3}, {9, 4}, {10, 5}, {16, 5}, {25, 6}, {36, 7}})
            QTest::addRow("%d windows", p.first) << p.first << p.second;
    }

    void splitCodesWithSync()
    {
        QFETCH(int, windows);
        QFETCH(int, code);
        m_box->syncCheckBox()->click();
        QCOMPARE(splitCalls().size(), 1); // switching on sends the current count
        QCOMPARE(split(CorsettControl::configBlock(13, kSixChannelDecoder, 0), 0), 2);
        m_box->changePageNo(windows);
        QCOMPARE(splitCalls().size(), 2);
        const QByteArray sent = CorsettControl::configBlock(13, kSixChannelDecoder, 0);
        QCOMPARE(sent.size(), 8);
        QCOMPARE(split(sent, 0), code);
        QCOMPARE(split(sent, 1), 0);
        if (windows > 1) // a single window keeps the grid's own page of windows
            QCOMPARE(m_box->videoGrid()->GetWndCount(), windows);
    }

    void splitWithoutSyncSendsNothing()
    {
        m_box->changePageNo(9);
        QCOMPARE(m_box->videoGrid()->GetWndCount(), 9);
        QVERIFY(splitCalls().isEmpty());
    }

    void refusedSplitKeepsTheGrid()
    {
        m_box->syncCheckBox()->setChecked(true);
        CorsettControl::scriptResult(QStringLiteral("P_Client_SetDeviceConfig"), -1);
        m_box->changePageNo(9);
        QCOMPARE(m_box->windowCount(), 4); // the refused split is not kept
        QCOMPARE(m_box->videoGrid()->GetWndCount(), 4);
        QVERIFY(warnings().contains(QStringLiteral("The configuration failed. The device may not support this split."))
                || warnings().contains(QStringLiteral("Tip.The configuration failed! May the device not support this split.")));
        // A window restored afterwards sends the split shown (4 windows, code 2), not the refused one.
        m_box->onShowModeChanged(window(1), 2);
        m_box->onShowModeChanged(window(1), 0);
        QCOMPARE(split(CorsettControl::configBlock(13, kSixChannelDecoder, 0), 0), 2);
        QCOMPARE(split(CorsettControl::configBlock(13, kSixChannelDecoder, 0), 1), 2);
    }

    // The split bar ticks the split the preview shows: the decoder's own at its binding, the
    // operator's click, and, when the decoder refuses a click's split, the split still shown.
    void splitTickFollowsThePreview()
    {
        QButtonGroup *buttons = m_box->toolBar()->splitGroup();
        QCOMPARE(buttons->checkedId(), 4);
        QTest::mouseClick(buttons->button(9), Qt::LeftButton);
        QCOMPARE(buttons->checkedId(), 9);
        m_box->syncCheckBox()->setChecked(true);
        CorsettControl::scriptResult(QStringLiteral("P_Client_SetDeviceConfig"), -1);
        QTest::mouseClick(buttons->button(16), Qt::LeftButton);
        QCOMPARE(m_box->windowCount(), 9);
        QCOMPARE(buttons->checkedId(), 9);
        m_box->setDecoder(kSixChannelDecoder);
        QCOMPARE(buttons->checkedId(), 4);
    }

    // A preview that a smaller window count takes out of sight is stopped first, as a live
    // window that leaves its page is: its stream does not run on in a window the operator no
    // longer sees. A stop the SDK refuses keeps the count shown (and the decoder's split, with
    // the sync on), told once; the preview plays on where it is seen.
    void smallerCountStopsThePreviewsItHides_data()
    {
        QTest::addColumn<bool>("sync");
        QTest::addColumn<bool>("refused");
        QTest::newRow("stopped") << false << false;
        QTest::newRow("stopped, sync on") << true << false;
        QTest::newRow("stop refused") << false << true;
        QTest::newRow("stop refused, sync on") << true << true;
    }

    void smallerCountStopsThePreviewsItHides()
    {
        QFETCH(bool, sync);
        QFETCH(bool, refused);
        m_box->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_box));
        if (sync)
            m_box->syncCheckBox()->click();
        // The second window shows a camera (the decoder's second digital channel is offline in
        // the demo).
        CClient::instance()->onOpenVideo(window(1), QStringLiteral("D1001C01"), 1, 2, QString());
        CPlayWndInfo *record = CGlobalRegistry::instance()->getPlayWndInfo(window(1));
        QVERIFY(record && record->m_nPlayHandle > 0);
        const int handle = record->m_nPlayHandle;
        CorsettControl::clearCalls();
        ModalSeam::clearRequests();
        if (refused)
            CorsettControl::scriptResult(QStringLiteral("P_Client_StopRealPlay"), -1);
        QButtonGroup *buttons = m_box->toolBar()->splitGroup();
        QTest::mouseClick(buttons->button(1), Qt::LeftButton);
        QCOMPARE(CorsettControl::calls(QStringLiteral("P_Client_StopRealPlay")).size(), 1);
        const int shown = refused ? 4 : 1;
        QCOMPARE(m_box->windowCount(), shown);
        QCOMPARE(m_box->videoGrid()->GetShownSplit(), shown);
        QCOMPARE(buttons->checkedId(), shown);
        if (sync)
            QCOMPARE(split(CorsettControl::configBlock(13, kSixChannelDecoder, 0), 0), refused ? 2 : 1);
        QCOMPARE(record->m_nPlayHandle, refused ? handle : 0);
        QCOMPARE(ModalSeam::requests().size(), refused ? 1 : 0);
    }

    // A preview that waits for its offline device, or that the server link's loss closed to
    // open again at its return, has no stream to stop, and a smaller count that hides it ends
    // its wait all the same: the return opens nothing in a window the operator no longer sees
    // (and could not close there).
    void smallerCountEndsTheWaitOfAPreviewItHides_data()
    {
        QTest::addColumn<bool>("linkLost");
        QTest::newRow("device offline") << false;
        QTest::newRow("server link lost") << true;
    }
    void smallerCountEndsTheWaitOfAPreviewItHides()
    {
        QFETCH(bool, linkLost);
        CClient *client = CClient::instance();
        client->clientPrivate()->setRestoreDelay(0);
        auto restore = qScopeGuard([client] {
            CorsettControl::setDeviceOnline(QStringLiteral("D1001"), true);
            CorsettControl::setServerLink(true);
            client->clientPrivate()->setRestoreDelay(2000);
        });
        m_box->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_box));
        client->onOpenVideo(window(1), QStringLiteral("D1001C01"), 1, 2, QString());
        CPlayWndInfo *record = CGlobalRegistry::instance()->getPlayWndInfo(window(1));
        QVERIFY(record && record->m_nPlayHandle > 0);
        QSignalSpy status(client, &CClient::cmsServerStatus);
        if (linkLost) {
            CorsettControl::setServerLink(false);
            QTRY_COMPARE(status.size(), 1);
            QVERIFY(record->m_kept.valid);
        } else {
            CorsettControl::setDeviceOnline(QStringLiteral("D1001"), false);
            QTRY_VERIFY(record->isOfflineWatching());
        }
        QCOMPARE(record->m_nPlayHandle, 0);

        QTest::mouseClick(m_box->toolBar()->splitGroup()->button(1), Qt::LeftButton);
        QCOMPARE(m_box->videoGrid()->GetShownSplit(), 1);
        QVERIFY(!record->inUse());
        QVERIFY(!record->isOfflineWatching());
        QVERIFY(!record->m_kept.valid);
        QVERIFY(CGlobalRegistry::instance()->pendingReconnects().isEmpty());

        CorsettControl::clearCalls();
        if (linkLost) {
            CorsettControl::setServerLink(true);
            QTRY_COMPARE(status.size(), 2);
        } else {
            CorsettControl::setDeviceOnline(QStringLiteral("D1001"), true);
            QTRY_VERIFY(CDeviceManager::getDevice(QStringLiteral("D1001"))->status() != 0);
        }
        QCoreApplication::processEvents();
        QVERIFY(CorsettControl::calls(QStringLiteral("P_Client_ConnectRealPlay_V2")).isEmpty());
        QVERIFY(CorsettControl::calls(QStringLiteral("P_Client_ConnectRealPlay")).isEmpty());
        QCOMPARE(record->m_nPlayHandle, 0);
    }

    void maximisedWindowsAreMirrored()
    {
        m_box->changePageNo(25);
        m_box->syncCheckBox()->setChecked(true);
        CorsettControl::clearCalls();
        // The 17th window is beyond what the decoder can show alone: nothing, mode not stored.
        m_box->onShowModeChanged(window(16), 2);
        QVERIFY(splitCalls().isEmpty());
        QCOMPARE(CGlobalRegistry::instance()->getPlayWndInfo(window(16))->m_nShowMode, 0);
        m_box->onShowModeChanged(window(2), 2);
        QCOMPARE(splitCalls().size(), 1);
        QCOMPARE(split(CorsettControl::configBlock(13, kSixChannelDecoder, 0), 0), 1);
        QCOMPARE(split(CorsettControl::configBlock(13, kSixChannelDecoder, 0), 1), 3);
        m_box->onShowModeChanged(window(2), 2); // same mode again: not sent
        QCOMPARE(splitCalls().size(), 1);
        m_box->onShowModeChanged(window(2), 0);
        QCOMPARE(splitCalls().size(), 2);
        QCOMPARE(split(CorsettControl::configBlock(13, kSixChannelDecoder, 0), 0), 6);
        QCOMPARE(split(CorsettControl::configBlock(13, kSixChannelDecoder, 0), 1), 3);

        // Refused by the decoder: told, and the mode not kept, so restoring sends nothing.
        CorsettControl::scriptResult(QStringLiteral("P_Client_SetDeviceConfig"), -1);
        m_box->onShowModeChanged(window(4), 2);
        QCOMPARE(splitCalls().size(), 3);
        QVERIFY(warnings().contains(QStringLiteral("The configuration failed. The device may not support this split."))
                || warnings().contains(QStringLiteral("Tip.The configuration failed! May the device not support this split.")));
        QCOMPARE(CGlobalRegistry::instance()->getPlayWndInfo(window(4))->m_nShowMode, 0);
        m_box->onShowModeChanged(window(4), 0);
        QCOMPARE(splitCalls().size(), 3);
    }

    void channelDropWritesTheRecord()
    {
        drop(1, {{QStringLiteral("D1001C03"), KindChannel}});
        const QList<CorsettControl::Call> writes = CorsettControl::calls(QStringLiteral("P_Client_SetDeviceConfig"));
        QCOMPARE(writes.size(), 1);
        QCOMPARE(writes.first().args.value(0), QStringLiteral("12"));
        QCOMPARE(writes.first().args.value(2), QStringLiteral("1"));
        QCOMPARE(writes.first().args.value(4), QStringLiteral("19356"));
        const QByteArray bytes = CorsettControl::configBlock(12, kSixChannelDecoder, 1);
        QCOMPARE(bytes.size(), 19356);
        DigitalChannelConfig r;
        std::memcpy(&r, bytes.constData(), sizeof r);
        QCOMPARE(int(r.enabled), 1);
        QCOMPARE(r.linkMode, 0);
        QCOMPARE(r.singleEntryNo, 1);
        QCOMPARE(r.entryCount, 1);
        QCOMPARE(int(r.entries[0].enabled), 1);
        QCOMPARE(QByteArray(r.entries[0].address), QByteArray("10.20.1.11"));
        QCOMPARE(r.entries[0].port, 9001);
        QCOMPARE(r.entries[0].remoteChannel, 2);
        QCOMPARE(QByteArray(r.entries[0].userName), QByteArray("admin"));
        // What the demo record held in the second entry travels back untouched.
        QCOMPARE(QByteArray(r.entries[1].address), QByteArray("10.20.2.21"));
        QCOMPARE(r.stayTime, 20);
    }

    void dropsThatChangeNothing_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("warned");
        QTest::newRow("beyond the digital channels") << 2 << "D1001C03" << int(KindChannel) << false;
        QTest::newRow("department") << 0 << "2" << int(KindDepartment) << false;
        QTest::newRow("multi-channel device") << 0 << "D1001" << int(KindDevice) << false;
        QTest::newRow("alarm input") << 0 << "D1001A01" << int(KindAlarmInput) << false;
        QTest::newRow("decoder's own channel") << 0 << "D2004C01" << int(KindChannel) << true;
    }

    void dropsThatChangeNothing()
    {
        QFETCH(int, index);
        QFETCH(QString, id);
        QFETCH(int, kind);
        QFETCH(bool, warned);
        drop(index, {{id, kind}});
        QVERIFY(CorsettControl::calls(QStringLiteral("P_Client_SetDeviceConfig")).isEmpty());
        QCOMPARE(ModalSeam::requests().size(), warned ? 1 : 0);
    }

    void singleChannelDeviceDropsItsChannelZero()
    {
        drop(0, {{QStringLiteral("D3002"), KindSingleChannelDevice}});
        DigitalChannelConfig r;
        const QByteArray bytes = CorsettControl::configBlock(12, kSixChannelDecoder, 0);
        QCOMPARE(bytes.size(), int(sizeof r));
        std::memcpy(&r, bytes.constData(), sizeof r);
        QCOMPARE(QByteArray(r.entries[0].address), QByteArray("10.20.3.32"));
        QCOMPARE(r.entries[0].remoteChannel, 0);
    }

    void failedReadOrWriteIsShown_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("key");
        QTest::newRow("read") << "P_Client_GetDeviceConfig" << "Tip.Failed to get the configuration!";
        QTest::newRow("write") << "P_Client_SetDeviceConfig" << "Tip.Upload Failed!";
    }

    void failedReadOrWriteIsShown()
    {
        QFETCH(QString, function);
        QFETCH(QString, key);
        CorsettControl::scriptResult(function, -403);
        drop(0, {{QStringLiteral("D1001C03"), KindChannel}});
        QCOMPARE(ModalSeam::requests().size(), 1);
        QCOMPARE(ModalSeam::requests().first().text, CInitLanguage::instance()->translate(key));
    }

    // Bound to another decoder, the box drops what it showed for the one before: the sources
    // dropped on its windows and the previews of its digital channels. The same decoder again
    // keeps them.
    void rebindingForgetsTheOtherDecoder()
    {
        drop(1, {{QStringLiteral("D1001C03"), KindChannel}});
        m_box->runWindowAction(window(0), 12);
        auto message = [this](int index) { return m_box->videoGrid()->GetSubWidget(window(index))->messageText(); };
        auto playing = [this](int index) {
            const CPlayWndInfo *info = CGlobalRegistry::instance()->getPlayWndInfo(window(index));
            return info && info->m_nPlayHandle;
        };
        QCOMPARE(message(1), QStringLiteral("Bus 101:3"));
        QVERIFY(playing(0));
        m_box->setDecoder(kSixChannelDecoder);
        QCOMPARE(message(1), QStringLiteral("Bus 101:3"));
        QVERIFY(playing(0));
        m_box->setDecoder(QStringLiteral("X9001"));
        QCOMPARE(m_box->windowCount(), 4);
        QCOMPARE(message(1), QString());
        QVERIFY(!playing(0));
    }

    // Maximised with one stream per layout on, a preview on the sub stream plays the main one,
    // and the sub stream again when the grid comes back; each time it is the preview it was
    // (its kind, its fluency). A live window of the same channel stays the operator's.
    void maximisedPreviewSwitchesItsStream()
    {
        LocalSettings &settings = CClient::instance()->localSettings();
        const LocalSettings before = settings;
        auto restore = qScopeGuard([&settings, before] { settings = before; });
        settings.SingleMulty = true;
        settings.UseAccessory = true;
        m_box->runWindowAction(window(0), 12);
        CPlayWndInfo *record = CGlobalRegistry::instance()->getPlayWndInfo(window(0));
        QVERIFY(record->m_nPlayHandle > 0);
        QCOMPARE(record->m_nStream, 2);
        const QString channel = record->m_strChannelId;
        CClient::instance()->onPlayMode(window(0), 3);
        QWidget live;
        void *liveWnd = reinterpret_cast<void *>(live.winId());
        CClient::instance()->onOpenVideo(liveWnd, channel, 2, 1, QString());
        CPlayWndInfo *liveRecord = CGlobalRegistry::instance()->getPlayWndInfo(liveWnd);
        QVERIFY(liveRecord->m_nPlayHandle > 0);

        for (const int mode : {2, 0}) {
            const int stream = mode == 2 ? 1 : 2;
            const int handle = record->m_nPlayHandle;
            CorsettControl::clearCalls();
            m_box->onShowModeChanged(window(0), mode);
            const auto opens = CorsettControl::calls(QStringLiteral("P_Client_ConnectRealPlay_V2"));
            QVERIFY(std::any_of(opens.cbegin(), opens.cend(), [&](const CorsettControl::Call &c) {
                return c.args.value(0) == channel && c.args.value(1) == QString::number(stream);
            }));
            QVERIFY(record->m_nPlayHandle > 0 && record->m_nPlayHandle != handle);
            QCOMPARE(record->m_nStream, stream);
            QCOMPARE(record->m_nOpenType, 2);
            QCOMPARE(record->m_nFluency, 3);
            // The live window may be given its picture back, but as what it was.
            QVERIFY(liveRecord->m_nPlayHandle > 0);
            QCOMPARE(liveRecord->m_strChannelId, channel);
            QCOMPARE(liveRecord->m_nStream, 2);
            QCOMPARE(liveRecord->m_nOpenType, 1);
        }
        CClient::instance()->onCloseVideo(liveWnd);
    }

    // The same while the previewed decoder is offline: the waiting preview moves to the stream
    // it plays at the return, and back when the grid comes back.
    void maximisedWaitingPreviewSwitchesItsStream_data()
    {
        QTest::addColumn<bool>("restored");
        QTest::newRow("maximised") << false;
        QTest::newRow("maximised and restored") << true;
    }
    void maximisedWaitingPreviewSwitchesItsStream()
    {
        QFETCH(bool, restored);
        LocalSettings &settings = CClient::instance()->localSettings();
        const LocalSettings before = settings;
        auto restore = qScopeGuard([&settings, before] {
            settings = before;
            CorsettControl::setDeviceOnline(kSixChannelDecoder, true);
        });
        settings.SingleMulty = true;
        settings.UseAccessory = true;
        m_box->runWindowAction(window(0), 12);
        CPlayWndInfo *record = CGlobalRegistry::instance()->getPlayWndInfo(window(0));
        QVERIFY(record->m_nPlayHandle > 0);
        QCOMPARE(record->m_nStream, 2);
        const QString channel = record->m_strChannelId;
        CorsettControl::setDeviceOnline(kSixChannelDecoder, false);
        QTRY_VERIFY(record->isOfflineWatching());

        m_box->onShowModeChanged(window(0), 2);
        if (restored)
            m_box->onShowModeChanged(window(0), 0);
        QVERIFY(record->isOfflineWatching());
        CorsettControl::clearCalls();
        CorsettControl::setDeviceOnline(kSixChannelDecoder, true);
        QTRY_VERIFY(record->m_nPlayHandle > 0);
        const auto opens = CorsettControl::calls(QStringLiteral("P_Client_ConnectRealPlay_V2"));
        QCOMPARE(opens.size(), 1);
        QCOMPARE(opens.first().args.value(0), channel);
        QCOMPARE(opens.first().args.value(1), QString::number(restored ? 2 : 1));
        QCOMPARE(record->m_nStream, restored ? 2 : 1);
        QCOMPARE(record->m_nOpenType, 2);
        if (!restored) {
            m_box->onShowModeChanged(window(0), 0);
            QCOMPARE(record->m_nStream, 2);
        }
    }

    // The window menu of a preview offers to close it while it plays and while it waits to
    // play again (its reconnect countdown, its decoder offline, the server link's return);
    // "Preview" only on a free window. Closed, it does not come back at the return.
    void windowMenuOfAWaitingPreview_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("free") << "free";
        QTest::newRow("playing") << "playing";
        QTest::newRow("reconnect countdown") << "countdown";
        QTest::newRow("decoder offline") << "offline";
        QTest::newRow("server link lost") << "link";
    }
    void windowMenuOfAWaitingPreview()
    {
        QFETCH(QString, state);
        CClient *client = CClient::instance();
        client->clientPrivate()->setRestoreDelay(0);
        auto restore = qScopeGuard([client] {
            CorsettControl::setDeviceOnline(kSixChannelDecoder, true);
            CorsettControl::setServerLink(true);
            client->clientPrivate()->setRestoreDelay(2000);
        });
        QSignalSpy link(client, &CClient::cmsServerStatus);
        if (state != "free")
            m_box->runWindowAction(window(0), 12);
        CPlayWndInfo *record = CGlobalRegistry::instance()->getPlayWndInfo(window(0));
        if (state == "countdown") {
            QVERIFY(record && record->m_nPlayHandle > 0);
            record->setReconnectInterval(600000);
            CorsettControl::pushMessage(P_CLIENT_MSG_LIVE_STATE, P_CLIENT_ERR_DEVICE_OFFLINE, QByteArray(),
                                        record->m_nPlayHandle, QByteArray());
            QTRY_VERIFY(record->isReconnecting());
        } else if (state == "offline") {
            CorsettControl::setDeviceOnline(kSixChannelDecoder, false);
            QTRY_VERIFY(record->isOfflineWatching());
        } else if (state == "link") {
            CorsettControl::setServerLink(false);
            QTRY_COMPARE(link.size(), 1);
            QVERIFY(record->m_kept.valid);
        }
        QStringList entries;
        QTimer::singleShot(0, [&entries] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QVERIFY(menu);
            for (QAction *a : menu->actions())
                if (!a->isSeparator())
                    entries << a->text();
            if (!entries.isEmpty() && entries.first() == tr_("Video.CloseWindow")) {
                menu->setActiveAction(menu->actions().first());
                QTest::keyClick(menu, Qt::Key_Return);
            } else {
                menu->close();
            }
        });
        CorsettControl::clearCalls();
        m_box->onRightMenu(window(0));
        const QString first = state == "free" ? tr_("Preview") : tr_("Video.CloseWindow");
        QCOMPARE(entries, (QStringList{first, tr_("Video.CloseAllWindows")}));
        if (state == "free")
            return;
        // Closed: it waits no more, and nothing was opened in its place.
        QVERIFY(CorsettControl::calls(QStringLiteral("P_Client_ConnectRealPlay")).isEmpty());
        record = CGlobalRegistry::instance()->getPlayWndInfo(window(0));
        QVERIFY(!record || !record->inUse());
        QVERIFY(!record || (!record->isReconnecting() && !record->isOfflineWatching()));
        if (state == "link") {
            CorsettControl::setServerLink(true);
            QTRY_COMPARE(link.size(), 2);
            QCoreApplication::processEvents();
            QVERIFY(CorsettControl::calls(QStringLiteral("P_Client_ConnectRealPlay_V2")).isEmpty());
        }
    }

    void previewOpensTheDigitalChannel()
    {
        m_box->runWindowAction(window(1), 12);
        // Window index 1 of 6 channels of which 2 digital: channel number 5, the last one.
        const auto opens = CorsettControl::calls(QStringLiteral("P_Client_ConnectRealPlay"));
        QCOMPARE(opens.size(), 1);
        QCOMPARE(opens.first().args.value(0), QStringLiteral("D2004C06"));
    }

    // A camera dropped on a preview whose video would not stop (told once) changes nothing:
    // the decoder's channel keeps its source, and the window its picture and name.
    void dropOnAPreviewThatWouldNotStop()
    {
        auto message = [this] { return m_box->videoGrid()->GetSubWidget(window(0))->messageText(); };
        CPlayWndInfo *record = CGlobalRegistry::instance()->getPlayWndInfo(window(0));
        drop(0, {{QStringLiteral("D1001C03"), KindChannel}});
        m_box->runWindowAction(window(0), 12);
        const int handle = record->m_nPlayHandle;
        QVERIFY(handle > 0);
        const QByteArray before = CorsettControl::configBlock(12, kSixChannelDecoder, 0);
        CorsettControl::clearCalls();
        ModalSeam::clearRequests();
        CorsettControl::scriptResult(QStringLiteral("P_Client_StopRealPlay"), -1);
        drop(0, {{QStringLiteral("D1001C02"), KindChannel}});
        QCOMPARE(CorsettControl::calls(QStringLiteral("P_Client_StopRealPlay")).size(), 1);
        QCOMPARE(record->m_nPlayHandle, handle);
        QVERIFY(CorsettControl::calls(QStringLiteral("P_Client_SetDeviceConfig")).isEmpty());
        QCOMPARE(CorsettControl::configBlock(12, kSixChannelDecoder, 0), before);
        QCOMPARE(message(), QStringLiteral("Bus 101:3"));
        QCOMPARE(ModalSeam::requests().size(), 1);
    }

    // A preview that cannot open again when its device returns says why on its window, as a
    // live window does; once it opens, the window names the source its channel pulls again.
    // Windows of other grids are not touched.
    void failedPreviewIsToldOnItsWindow()
    {
        auto online = qScopeGuard([] { CorsettControl::setDeviceOnline(kSixChannelDecoder, true); });
        auto message = [this] { return m_box->videoGrid()->GetSubWidget(window(0))->messageText(); };
        CPlayWndInfo *record = CGlobalRegistry::instance()->getPlayWndInfo(window(0));
        drop(0, {{QStringLiteral("D1001C03"), KindChannel}});
        QCOMPARE(message(), QStringLiteral("Bus 101:3"));
        m_box->runWindowAction(window(0), 12);
        QVERIFY(record->m_nPlayHandle > 0);
        const QString channel = record->m_strChannelId;

        CorsettControl::setDeviceOnline(kSixChannelDecoder, false);
        QTRY_VERIFY(record->isOfflineWatching());
        CorsettControl::scriptResult(QStringLiteral("P_Client_ConnectRealPlay_V2"), P_CLIENT_ERR_DEVICE_OFFLINE);
        CorsettControl::setDeviceOnline(kSixChannelDecoder, true);
        const QString offline = CInitLanguage::instance()->translate(QStringLiteral("Tip.DeviceOffLine.")) + " (-114)";
        QTRY_COMPARE(message(), offline);
        QCOMPARE(record->m_nPlayHandle, 0);

        // Opened: the failure text goes, the pulled source's name comes back.
        CClient::instance()->onOpenVideo(window(0), channel, 1, 2, QString());
        QVERIFY(record->m_nPlayHandle > 0);
        QCOMPARE(message(), QStringLiteral("Bus 101:3"));
        QWidget other;
        emit CClient::instance()->videoException(reinterpret_cast<void *>(other.winId()), offline);
        QCOMPARE(message(), QStringLiteral("Bus 101:3"));
    }

    // The previewed decoder goes offline: the preview's window says so while it waits, as a
    // live window does, and names the pulled source again once the preview plays again.
    void offlinePreviewSaysSoOnItsWindow()
    {
        auto online = qScopeGuard([] { CorsettControl::setDeviceOnline(kSixChannelDecoder, true); });
        auto message = [this] { return m_box->videoGrid()->GetSubWidget(window(0))->messageText(); };
        drop(0, {{QStringLiteral("D1001C03"), KindChannel}});
        m_box->runWindowAction(window(0), 12);
        CPlayWndInfo *record = CGlobalRegistry::instance()->getPlayWndInfo(window(0));
        QVERIFY(record && record->m_nPlayHandle > 0);

        CorsettControl::setDeviceOnline(kSixChannelDecoder, false);
        QTRY_VERIFY(record->isOfflineWatching());
        QTRY_COMPARE(message(), CInitLanguage::instance()->translate(QStringLiteral("Device offline, waiting start up")));
        CorsettControl::setDeviceOnline(kSixChannelDecoder, true);
        QTRY_VERIFY(record->m_nPlayHandle > 0);
        QTRY_COMPARE(message(), QStringLiteral("Bus 101:3"));
    }

    void systemCloseOnlyHides()
    {
        QPointer<CDecoderDisplayBox> box(m_box);
        m_box->setAttribute(Qt::WA_DeleteOnClose);
        m_box->show();
        QVERIFY(!m_box->close());
        QVERIFY(m_box->isHidden());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(box);
    }

    // The box minimised (by the window system, or with the main window that it stands over)
    // and restored: its previews play on, as the live grid's windows do; only a close of the
    // box or of its page ends them.
    void minimisedBoxKeepsItsPreviews()
    {
        m_box->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_box));
        m_box->runWindowAction(window(0), 12);
        CPlayWndInfo *record = CGlobalRegistry::instance()->getPlayWndInfo(window(0));
        QVERIFY(record && record->m_nPlayHandle > 0);
        const int handle = record->m_nPlayHandle;
        CorsettControl::clearCalls();
        m_box->showMinimized();
        m_box->showNormal();
        QVERIFY(m_box->isVisible());
        QVERIFY(CorsettControl::calls(QStringLiteral("P_Client_StopRealPlay")).isEmpty());
        QCOMPARE(record->m_nPlayHandle, handle);
        m_box->hide();
        QVERIFY(!CorsettControl::calls(QStringLiteral("P_Client_StopRealPlay")).isEmpty());
    }

    // A source device whose name looks like a placeholder is named as it is.
    void sourceNameWithPercentSigns()
    {
        CDeviceManager extra;
        CFLOrganization doc;
        doc.Parse("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Organization grade=\"3\" id=\"12\">"
                  "<Department id=\"72\" type=\"org\" name=\"Marks\" coding=\"0072\">"
                  "<Device id=\"1300000000007\" type=\"1\" model=\"M8\" manufacturer=\"1\" ip=\"10.7.1.7\" title=\"Cam %2\" "
                  "desc=\"\" rights=\"9001:1,2\" channel=\"1\" alertout=\"0\" alert=\"0\" port=\"9001\" user=\"admin\" "
                  "password=\"\" coding=\"00720001\" typeid=\"1\">"
                  "<Channel num=\"1\" type=\"0\" id=\"1300000000007C01\" camera=\"c\" title=\"Front\"/>"
                  "<Channel num=\"2\" type=\"0\" id=\"1300000000007C02\" camera=\"c\" title=\"Rear\"/>"
                  "</Device></Department></Organization>");
        extra.loadOrganization(&doc);
        QVERIFY(CDeviceManager::getChannel(QStringLiteral("1300000000007C02")));
        drop(1, {{QStringLiteral("1300000000007C02"), KindChannel}});
        QCOMPARE(m_box->videoGrid()->GetSubWidget(window(1))->messageText(), QStringLiteral("Cam %2:2"));
    }

    // Under the shipped skin the window given a dropped channel shows its name, in the skin's
    // mark colour on the window, and the other windows stay blank.
    void droppedChannelNameIsOnScreen()
    {
        QVERIFY(clienttest::applyShippedSkin());
        m_box->resize(850, 650);
        m_box->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_box));
        drop(1, {{QStringLiteral("D1001C03"), KindChannel}});
        QCOMPARE(m_box->videoGrid()->GetSubWidget(window(1))->messageText(), QStringLiteral("Bus 101:3"));
        QTest::qWait(50);
        const QImage shot = m_box->grab().toImage();
        auto messageIn = [&](int index) {
            const QWidget *surface = m_box->videoGrid()->GetSubWidget(window(index));
            return clienttest::pixelsOfColour(shot, QRect(surface->mapTo(m_box, QPoint(0, 0)), surface->size()),
                                              QSubWidget::messageColor().rgb());
        };
        const int shown = messageIn(1);
        qApp->setStyleSheet(QString());
        QVERIFY2(shown > 40, qPrintable(QString::number(shown)));
        QCOMPARE(messageIn(0), 0);
    }
};

QTEST_MAIN(TestDecoderBox)
#include "tst_decoderbox.moc"
