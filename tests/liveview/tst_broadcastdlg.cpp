// The talk and broadcast dialog against the SDK stand-in's demo organisation: targets from
// ticks, what reaches the SDK, and the conversion of MP3 files by the real ffmpeg.
#include <QScopeGuard>
#include <QtTest>
#include <QComboBox>
#include <QLabel>
#include <QFileDialog>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QToolButton>
#include <QAbstractProxyModel>
#include <QTreeView>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

#include "cbroadcastdlg.h"
#include "cdevicemanager.h"
#include "cclient.h"
#include "cdisplaybox.h"
#include "cglobalregistry.h"
#include "fancymessagebox.h"
#include "cmonitortoolbar.h"
#include "cloginfodlg.h"
#include "cnoticebar.h"
#include "cmytoolbutton.h"
#include "cinitlanguage.h"
#include "cnode.h"
#include "corsett_control.h"
#include "filterwidget.h"
#include "helper_livefixture.h"
#include "keepenv.h"
#include "launcher.h"
#include "loadbeforereports.h"
#include "modalseam.h"
#include "shippedskin.h"
#include "ctitlebar.h"
#include "cmyfiltertreeview.h"
#include "testpaths.h"
#include "textfit.h"

namespace {

QStandardItem *findNode(QStandardItem *parent, const QString &id)
{
    for (int i = 0; i < parent->rowCount(); ++i) {
        QStandardItem *item = parent->child(i);
        if (item->data(NodeIdRole).toString() == id)
            return item;
        if (QStandardItem *found = findNode(item, id))
            return found;
    }
    return nullptr;
}

QStandardItem *item(const QString &id)
{
    return findNode(CClient::instance()->broadcastTreeModel()->invisibleRootItem(), id);
}

QStringList argsOf(const QString &function)
{
    QStringList out;
    for (const CorsettControl::Call &c : CorsettControl::calls(function))
        out << c.args.join(QLatin1Char(','));
    return out;
}

QStringList messages()
{
    QStringList out;
    for (const ModalRequest &r : ModalSeam::requests())
        if (r.kind == ModalRequest::MessageBox)
            out << r.text;
    return out;
}

// Makes an MP3 of a second of tone with the real ffmpeg.
bool makeTone(const QString &path)
{
    return platform::launcher()->execute(QStandardPaths::findExecutable("ffmpeg"),
                                         {"-nostdin", "-v", "error", "-f", "lavfi", "-i",
                                          "sine=frequency=440:duration=1", "-ar", "44100", path, "-y"},
                                         60000) == 0;
}

// Every text a person can read on the dialog and its children.
QStringList visibleTexts(QWidget *dlg)
{
    QStringList out;
    for (QLabel *l : dlg->findChildren<QLabel *>())
        if (!l->text().isEmpty())
            out << l->text();
    for (QAbstractButton *b : dlg->findChildren<QAbstractButton *>())
        if (!b->text().isEmpty())
            out << b->text();
    for (QComboBox *c : dlg->findChildren<QComboBox *>())
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i);
    return out;
}

// A device away while it stands: it goes offline, and shown() once the SDK shows its channel
// so; it comes back at back() or when this goes.
class DeviceAway
{
public:
    DeviceAway(const char *device, const char *channel) : m_device(device)
    {
        CorsettControl::setDeviceOnline(m_device, false);
        m_shown = QTest::qWaitFor([channel] { return P_Client_GetChannelStatus(channel) <= 0; });
    }
    ~DeviceAway() { back(); }
    DeviceAway(const DeviceAway &) = delete;
    DeviceAway &operator=(const DeviceAway &) = delete;
    bool shown() const { return m_shown; }
    void back()
    {
        if (m_away)
            CorsettControl::setDeviceOnline(m_device, true);
        m_away = false;
    }

private:
    const char *m_device;
    bool m_away = true;
    bool m_shown = false;
};

mode_t modeOf(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace

class TestBroadcastDlg : public QObject
{
    Q_OBJECT
    QTemporaryDir m_appDir;
    // The converted sound goes to the user's private folder: this run's own, so that a second
    // copy of the suite converting at the same moment does not replace or remove it.
    QTemporaryDir m_runtimeDir;
    int m_answer = QMessageBox::Ok;

    static void untick(QStandardItem *parent)
    {
        for (int i = 0; i < parent->rowCount(); ++i) {
            parent->child(i)->setCheckState(Qt::Unchecked);
            untick(parent->child(i));
        }
    }
    void untickAll() { untick(CClient::instance()->broadcastTreeModel()->invisibleRootItem()); }

    // Starts the broadcast of the file with a camera ticked, as the operator does, and waits
    // for the conversion to end; the PCM file the broadcast took, or "" when none started.
    static QString broadcastFile(CBroadcastDlg &dlg, const QString &file)
    {
        item("D1004")->setCheckState(Qt::Checked);
        dlg.typeBox()->setCurrentIndex(0);
        dlg.fileField()->setText(file);
        dlg.startButton()->click();
        if (!QTest::qWaitFor([&dlg] { return !dlg.isConverting(); }, 60000))
            return QString();
        const QStringList started = argsOf("P_Client_StartTalkBroadcast");
        return started.isEmpty() ? QString() : started.last().section(QLatin1Char(','), 1);
    }

    // Clicks the check box of the node's row in the dialog's tree, as a person does; false when
    // the tree does not show the row.
    static bool clickBox(CBroadcastDlg &dlg, const QString &id)
    {
        QTreeView *tree = dlg.deviceTree();
        const QModelIndex at = qobject_cast<QAbstractProxyModel *>(tree->model())->mapFromSource(item(id)->index());
        if (!at.isValid())
            return false;
        tree->scrollTo(at);
        QStyleOptionViewItem opt;
        opt.initFrom(tree);
        opt.rect = tree->visualRect(at);
        opt.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QPoint box = tree->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, tree).center();
        QTest::mouseClick(dlg.windowHandle(), Qt::LeftButton, {}, tree->viewport()->mapTo(&dlg, box));
        return true;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_runtimeDir.isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtimeDir.path()));
        ModalSeam::setAnswerer([this](const ModalRequest &r) {
            return r.kind == ModalRequest::MessageBox ? m_answer : int(QDialog::Rejected);
        });
        qputenv("CORSETT_DEMO_DIR", clienttest::sourceDir("/resources/app/demo-server").toLocal8Bit());
        CInitLanguage::instance()->init(clienttest::appDir());
        CorsettControl::setDemoDir(QString());
        CorsettControl::reset();
        CorsettControl::setScheduleEnabled(false);
        CClient *c = CClient::instance();
        c->init();
        QVERIFY(c->login("127.0.0.1", "9000", "admin", "admin123") >= 0);
        c->m_serverVersion = "20190520";
        c->updateDeviceInfo();
        QVERIFY(item("D1001C01"));
    }
    void cleanupTestCase()
    {
        CClient::release();
        CInitLanguage::release();
        ModalSeam::setAnswerer({});
    }
    void init()
    {
        m_answer = QMessageBox::Ok;
        ModalSeam::clearRequests();
        CorsettControl::clearCalls();
        CBroadcastDlg::setConverterProgram(QString());
        if (CBroadcastDlg::isRunning())
            CBroadcastDlg().onStopBroadcast(false);
        untickAll();
        ModalSeam::clearRequests();
        CorsettControl::clearCalls();
    }

    void displayBoxShowsOneDialog()
    {
        CDisplayBox box;
        QVERIFY(!box.broadcastDlg());
        box.toolBar()->broadcastButton()->click();
        CBroadcastDlg *dlg = box.broadcastDlg();
        QVERIFY(dlg);
        QVERIFY(dlg->isVisible());
        dlg->hide();
        box.toolBar()->broadcastButton()->click();
        QCOMPARE(box.broadcastDlg(), dlg);
        QVERIFY(dlg->isVisible());
    }

    // The box's own windows the operator asks for again (the broadcast button, a click on the
    // notice line) come back, also when the operator minimised them.
    void displayBoxBringsItsWindowBack_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("minimised");
        for (const char *window : {"broadcast", "log"}) {
            QTest::addRow("%s, hidden", window) << window << false;
            QTest::addRow("%s, minimised", window) << window << true;
        }
    }
    void displayBoxBringsItsWindowBack()
    {
        QFETCH(QString, window);
        QFETCH(bool, minimised);
        CDisplayBox box;
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        const bool broadcast = window == QLatin1String("broadcast");
        const auto ask = [&] {
            if (broadcast)
                box.toolBar()->broadcastButton()->click();
            else
                emit box.noticeBar()->clicked();
        };
        ask();
        QWidget *shown = broadcast ? static_cast<QWidget *>(box.broadcastDlg()) : box.logInfoDlg();
        QVERIFY(shown);
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        if (minimised)
            shown->showMinimized();
        else
            shown->hide();
        ask();
        QVERIFY(shown->isVisible());
        QVERIFY2(!shown->isMinimized(), "left minimised");
    }

    void buildingSendsVolumeSixtyOnce()
    {
        CBroadcastDlg dlg;
        QCOMPARE(argsOf("P_Client_VolumeControl"), QStringList{"60"});
        dlg.volumeBox()->setValue(35);
        QCOMPARE(dlg.volumeSlider()->value(), 35);
        dlg.volumeSlider()->setValue(80);
        QCOMPARE(dlg.volumeBox()->value(), 80);
        QCOMPARE(argsOf("P_Client_VolumeControl"), (QStringList{"60", "35", "80"}));
    }

    void ticksMakeTargets_data()
    {
        QTest::addColumn<QString>("ticked");
        QTest::addColumn<QStringList>("targets");
        QTest::newRow("online channel") << "D1001C02" << QStringList{"D1001C02"};
        QTest::newRow("multi-channel device: its channels") << "D1002"
            << QStringList{"D1002C01", "D1002C02", "D1002C03", "D1002C04"};
        QTest::newRow("single-channel device") << "D1004" << QStringList{"D1004"};
        // Ticked while their device is away, they are targets still: a start names them, and
        // they join when the device returns.
        QTest::newRow("offline single-channel device") << "D3002" << QStringList{"D3002"};
        QTest::newRow("offline channel") << "D2004C06" << QStringList{"D2004C06"};
    }
    void ticksMakeTargets()
    {
        QFETCH(QString, ticked);
        QFETCH(QStringList, targets);
        CBroadcastDlg dlg;
        QStandardItem *it = item(ticked);
        QVERIFY(it);
        it->setCheckState(Qt::Checked);
        QStringList got = dlg.targetIds();
        got.sort();
        QCOMPARE(got, targets);
        QCOMPARE(it->checkState(), Qt::Checked); // the tick stays, target or not
        untickAll();
        QVERIFY(dlg.targetIds().isEmpty());
    }

    // The boxes as a person ticks them, by clicks in the shown dialog: a camera's click ticks it
    // and makes it a target, a device's click ticks its cameras, and the box of a device or
    // department shows what its cameras are.
    void clickedBoxesMakeTargets_data()
    {
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QStringList>("targets");
        QTest::addColumn<QStringList>("boxes"); // id=state after the clicks
        QTest::newRow("a camera") << QStringList{"D0001C01"} << QStringList{"D0001C01"}
                                  << QStringList{"D0001C01=2", "D0001C02=0", "D0001=1"};
        QTest::newRow("both cameras of a device") << QStringList{"D0001C01", "D0001C02"}
                                                  << QStringList{"D0001C01", "D0001C02"}
                                                  << QStringList{"D0001C01=2", "D0001C02=2", "D0001=2"};
        QTest::newRow("a camera twice") << QStringList{"D0001C01", "D0001C01"} << QStringList()
                                        << QStringList{"D0001C01=0", "D0001=0"};
        QTest::newRow("a device") << QStringList{"D0001"} << QStringList{"D0001C01", "D0001C02"}
                                  << QStringList{"D0001C01=2", "D0001C02=2", "D0001=2"};
        QTest::newRow("a device, then one of its cameras") << QStringList{"D0001", "D0001C02"}
                                                           << QStringList{"D0001C01"}
                                                           << QStringList{"D0001C01=2", "D0001C02=0", "D0001=1"};
    }
    void clickedBoxesMakeTargets()
    {
        QFETCH(QStringList, clicks);
        QFETCH(QStringList, targets);
        QFETCH(QStringList, boxes);
        CBroadcastDlg dlg;
        dlg.typeBox()->setCurrentIndex(1);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        dlg.deviceTree()->expandAll();
        for (const QString &id : clicks)
            QVERIFY2(clickBox(dlg, id), qPrintable(id));
        QStringList got = dlg.targetIds();
        got.sort();
        QCOMPARE(got, targets);
        QStringList shown;
        for (const QString &b : boxes)
            shown << QStringLiteral("%1=%2").arg(b.section('=', 0, 0)).arg(int(item(b.section('=', 0, 0))->checkState()));
        QCOMPARE(shown, boxes);
        // What the boxes show is what a start sends.
        if (!targets.isEmpty()) {
            dlg.startButton()->click();
            QCOMPARE(argsOf("P_Client_AddDevToTalkBroadcast").size(), targets.size());
            dlg.stopButton()->click();
        } else {
            dlg.startButton()->click();
            QCOMPARE(messages(), QStringList{langText("Tip.Broadcast has no target")});
        }
    }

    // A camera ticked while its device is away: a start names it as not added, and it joins the
    // broadcast when its device returns, before the start or while the broadcast runs.
    void cameraTickedWhileOfflineJoinsAtTheReturn_data()
    {
        QTest::addColumn<bool>("backBeforeStart");
        QTest::newRow("device back before the start") << true;
        QTest::newRow("device back while it runs") << false;
    }
    void cameraTickedWhileOfflineJoinsAtTheReturn()
    {
        QFETCH(bool, backBeforeStart);
        CBroadcastDlg dlg;
        dlg.typeBox()->setCurrentIndex(1);
        auto stop = qScopeGuard([this, &dlg] {
            dlg.stopButton()->click();
            untickAll();
        });
        DeviceAway away("D1001", "D1001C02"); // back before the stop
        QVERIFY(away.shown());
        item("D1001C02")->setCheckState(Qt::Checked);
        item("D1004")->setCheckState(Qt::Checked);
        QCOMPARE(dlg.targetIds(), (QStringList{"D1001C02", "D1004"}));
        if (backBeforeStart) {
            away.back();
            QTRY_VERIFY(P_Client_GetChannelStatus("D1001C02") > 0);
        }
        CorsettControl::clearCalls();
        ModalSeam::clearRequests();
        dlg.startButton()->click();
        QVERIFY(CBroadcastDlg::isRunning());
        if (backBeforeStart) {
            QCOMPARE(argsOf("P_Client_AddDevToTalkBroadcast"), (QStringList{"D1001,1", "D1004,0"}));
            QVERIFY(messages().isEmpty());
            return;
        }
        QCOMPARE(argsOf("P_Client_AddDevToTalkBroadcast"), QStringList{"D1004,0"});
        const QString told = langText("Tip.Broadcast targets not added") + "\n"
                             + CDeviceManager::getChannelFullName("D1001C02");
        QCOMPARE(messages(), QStringList{told});
        CorsettControl::clearCalls();
        away.back();
        QTRY_COMPARE(argsOf("P_Client_AddDevToTalkBroadcast"), QStringList{"D1001,1"});
        QCOMPARE(item("D1001C02")->checkState(), Qt::Checked);
        // Unticked, it leaves the broadcast.
        item("D1001C02")->setCheckState(Qt::Unchecked);
        QCOMPARE(argsOf("P_Client_RemoveDevFromTalkBroadcast"), QStringList{"D1001,1"});
    }

    // The device of a camera ticked while it was away comes back while an organisation load
    // waits: the load reads it online before its reports are handled, and the camera still
    // joins the running broadcast, once.
    void cameraJoinsAtAReturnALoadReadFirst_data()
    {
        QTest::addColumn<QList<bool>>("changes"); // D1001's states at the stand-in, in turn
        QTest::newRow("back") << QList<bool>{true};
        QTest::newRow("back, away and back") << QList<bool>{true, false, true};
    }
    void cameraJoinsAtAReturnALoadReadFirst()
    {
        QFETCH(QList<bool>, changes);
        CBroadcastDlg dlg;
        dlg.typeBox()->setCurrentIndex(1);
        auto stop = qScopeGuard([this, &dlg] {
            dlg.stopButton()->click();
            untickAll();
        });
        DeviceAway away("D1001", "D1001C02");
        QVERIFY(away.shown());
        item("D1001C02")->setCheckState(Qt::Checked);
        item("D1004")->setCheckState(Qt::Checked);
        dlg.startButton()->click();
        QVERIFY(CBroadcastDlg::isRunning());
        QCOMPARE(argsOf("P_Client_AddDevToTalkBroadcast"), QStringList{"D1004,0"});
        CorsettControl::clearCalls();
        QVERIFY(clienttest::loadBeforeReports([&] {
            for (int i = 0; i + 1 < changes.size(); ++i)
                CorsettControl::setDeviceOnline(QStringLiteral("D1001"), changes.at(i));
            away.back();
        }, changes.size()));
        QTRY_COMPARE(argsOf("P_Client_AddDevToTalkBroadcast"), QStringList{"D1001,1"});
        // Every report handled: nothing more reaches the SDK.
        QTest::qWait(100);
        QCOMPARE(argsOf("P_Client_AddDevToTalkBroadcast"), QStringList{"D1001,1"});
        QVERIFY(argsOf("P_Client_RemoveDevFromTalkBroadcast").isEmpty());
        QCOMPARE(item("D1001C02")->checkState(), Qt::Checked);
        QCOMPARE(dlg.targetIds(), (QStringList{"D1001C02", "D1004"}));
    }

    // A target whose device went offline after the tick leaves the targets when unticked, so
    // the next start does not add it.
    void untickedTargetGoneOfflineIsNoTarget()
    {
        CBroadcastDlg dlg;
        item("D1004")->setCheckState(Qt::Checked);
        dlg.typeBox()->setCurrentIndex(1);
        item("D1001C02")->setCheckState(Qt::Checked);
        QCOMPARE(dlg.targetIds(), (QStringList{"D1004", "D1001C02"}));
        DeviceAway away("D1001", "D1001C02");
        QVERIFY(away.shown());
        item("D1001C02")->setCheckState(Qt::Unchecked);
        QCOMPARE(dlg.targetIds(), QStringList{"D1004"});
        away.back();
        QTRY_VERIFY(P_Client_GetChannelStatus("D1001C02") > 0);
        CorsettControl::clearCalls();
        dlg.startButton()->click();
        QCOMPARE(argsOf("P_Client_AddDevToTalkBroadcast"), QStringList{"D1004,0"});
        dlg.stopButton()->click();
    }

    void intercomReachesTheSdk()
    {
        CBroadcastDlg dlg;
        dlg.typeBox()->setCurrentIndex(1);
        QCOMPARE(dlg.broadcastType(), 0);
        QVERIFY(dlg.fileField()->isHidden());
        item("D1001C01")->setCheckState(Qt::Checked);
        item("D1004")->setCheckState(Qt::Checked);
        QVERIFY(argsOf("P_Client_AddDevToTalkBroadcast").isEmpty()); // nothing runs yet

        dlg.startButton()->click();
        QCOMPARE(argsOf("P_Client_AddDevToTalkBroadcast"), (QStringList{"D1001,0", "D1004,0"}));
        QCOMPARE(argsOf("P_Client_StartTalkBroadcast"), QStringList{"0,"});
        QVERIFY(CBroadcastDlg::isRunning());
        QVERIFY(!dlg.startButton()->isEnabled());
        QVERIFY(dlg.stopButton()->isEnabled());

        // While it runs, ticks change the broadcast at once.
        CorsettControl::clearCalls();
        item("D1001C03")->setCheckState(Qt::Checked);
        QCOMPARE(argsOf("P_Client_AddDevToTalkBroadcast"), QStringList{"D1001,2"});
        item("D1001C03")->setCheckState(Qt::Unchecked);
        QCOMPARE(argsOf("P_Client_RemoveDevFromTalkBroadcast"), QStringList{"D1001,2"});

        // A second start is refused with its text.
        dlg.onStartBroadcast(false);
        QCOMPARE(messages(), QStringList{langText("Tip.already start CameraIntercom.")});

        // The filter hides rows and changes no tick: the targets stay in the broadcast, hidden
        // or shown, and the broadcast runs on.
        item("D1002")->setCheckState(Qt::PartiallyChecked);
        CorsettControl::clearCalls();
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        dlg.filterBox()->lineEdit()->setFocus();
        QTest::keyClicks(dlg.filterBox()->lineEdit(), "Depot gate");
        QTreeView *tree = dlg.deviceTree();
        const auto shownRow = [tree](const QString &id) {
            const QModelIndex i = qobject_cast<QAbstractProxyModel *>(tree->model())->mapFromSource(item(id)->index());
            return i.isValid();
        };
        QTRY_VERIFY(!shownRow("D1001C01"));
        QVERIFY(shownRow("D1004"));
        QVERIFY(argsOf("P_Client_RemoveDevFromTalkBroadcast").isEmpty());
        QVERIFY(argsOf("P_Client_StopTalkBroadcast").isEmpty());
        QCOMPARE(dlg.targetIds(), (QStringList{"D1001C01", "D1004"}));
        QCOMPARE(item("D1001C01")->checkState(), Qt::Checked);
        QCOMPARE(item("D1004")->checkState(), Qt::Checked);
        QCOMPARE(item("D1002")->checkState(), Qt::PartiallyChecked);
        QVERIFY(CBroadcastDlg::isRunning());
        QVERIFY(dlg.stopButton()->isEnabled());
        // Cleared, every row shows again with its tick.
        QTest::keyClick(dlg.filterBox()->lineEdit(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(dlg.filterBox()->lineEdit(), Qt::Key_Backspace);
        QTRY_VERIFY(shownRow("D1001C01"));
        QCOMPARE(item("D1001C01")->checkState(), Qt::Checked);
        QVERIFY(argsOf("P_Client_RemoveDevFromTalkBroadcast").isEmpty());

        dlg.stopButton()->click();
        QCOMPARE(CorsettControl::calls("P_Client_StopTalkBroadcast").size(), 1);
        QVERIFY(!CBroadcastDlg::isRunning());
        QVERIFY(dlg.startButton()->isEnabled());
        untickAll();
        dlg.filterBox()->lineEdit()->clear();
    }

    // An organisation refresh (the full fetch, or the document the server sends when the
    // organisation changed) keeps the ticks of the nodes that stay, and a running broadcast
    // keeps its targets.
    void refreshKeepsTicksAndTargets_data()
    {
        QTest::addColumn<bool>("delivered");
        QTest::addColumn<bool>("running");
        QTest::addColumn<QString>("leaves"); // a ticked device the document no longer holds
        QTest::newRow("fetched, idle") << false << false << QString();
        QTest::newRow("fetched, running") << false << true << QString();
        QTest::newRow("delivered, running") << true << true << QString();
        QTest::newRow("delivered without a ticked camera, running") << true << true << "D1004";
    }
    void refreshKeepsTicksAndTargets()
    {
        QFETCH(bool, delivered);
        QFETCH(bool, running);
        QFETCH(QString, leaves);
        CBroadcastDlg dlg;
        dlg.typeBox()->setCurrentIndex(1);
        item("D1001C01")->setCheckState(Qt::Checked);
        item("D1004")->setCheckState(Qt::Checked);
        item("D1002")->setCheckState(Qt::Checked);
        QStringList targets{"D1001C01", "D1004", "D1002C01", "D1002C02", "D1002C03", "D1002C04"};
        QCOMPARE(dlg.targetIds(), targets);
        if (running) {
            dlg.startButton()->click();
            QVERIFY(CBroadcastDlg::isRunning());
        }
        CorsettControl::clearCalls();
        CClient *c = CClient::instance();
        QByteArray whole(P_Client_GetOrganizationSize() + 1, '\0');
        QVERIFY(P_Client_GetOrganization(whole.data(), whole.size()) > 0);
        whole.truncate(int(qstrlen(whole.constData())));
        const auto restore = qScopeGuard([c, &whole, &leaves] {
            if (!leaves.isEmpty())
                c->onUpdateOrganization(whole.data(), whole.size());
        });
        if (delivered) {
            QByteArray text = whole;
            if (!leaves.isEmpty()) {
                const int start = text.indexOf("<Device id=\"" + leaves.toLatin1() + "\"");
                const int end = text.indexOf("</Device>", start) + int(qstrlen("</Device>"));
                QVERIFY(start > 0 && end > start);
                text.remove(start, end - start);
            }
            c->onUpdateOrganization(text.data(), text.size());
        } else {
            c->updateDeviceInfo();
        }
        if (leaves.isEmpty()) {
            QVERIFY(argsOf("P_Client_RemoveDevFromTalkBroadcast").isEmpty());
        } else {
            // The camera whose node went leaves the targets and the broadcast.
            QVERIFY(!item(leaves));
            QCOMPARE(argsOf("P_Client_RemoveDevFromTalkBroadcast"), QStringList{leaves + ",0"});
            targets.removeAll(leaves);
        }
        QCOMPARE(dlg.targetIds(), targets);
        for (const char *id : {"D1001C01", "D1002", "D1002C03"})
            QCOMPARE(item(id)->checkState(), Qt::Checked);
        if (leaves.isEmpty())
            QCOMPARE(item("D1004")->checkState(), Qt::Checked);
        QCOMPARE(item("D1001C02")->checkState(), Qt::Unchecked);
        QCOMPARE(CBroadcastDlg::isRunning(), running);
        dlg.onStopBroadcast(false);
        // Unticked after the refresh, each leaves as before.
        untickAll();
        QVERIFY(dlg.targetIds().isEmpty());
    }

    // A stop the SDK refuses is told, and the dialog still shows the broadcast running (the
    // cameras still get the sound); the next stop ends it.
    void refusedStopKeepsItRunning()
    {
        CBroadcastDlg dlg;
        item("D1004")->setCheckState(Qt::Checked);
        dlg.typeBox()->setCurrentIndex(1);
        dlg.startButton()->click();
        QVERIFY(CBroadcastDlg::isRunning());
        CorsettControl::scriptResult("P_Client_StopTalkBroadcast", -1);
        dlg.stopButton()->click();
        QCOMPARE(messages(), QStringList{langText("Tip.Broadcast not stopped") + " -1"});
        QVERIFY(CBroadcastDlg::isRunning());
        QVERIFY(dlg.stopButton()->isEnabled());
        QVERIFY(!dlg.startButton()->isEnabled());
        dlg.stopButton()->click();
        QVERIFY(!CBroadcastDlg::isRunning());
        QVERIFY(dlg.startButton()->isEnabled());
        QCOMPARE(CorsettControl::calls("P_Client_StopTalkBroadcast").size(), 2);
    }

    // A camera the SDK will not take out of a running broadcast stays a target and is named;
    // the next untick tries again.
    void refusedRemovalKeepsTheTarget()
    {
        CBroadcastDlg dlg;
        dlg.typeBox()->setCurrentIndex(1);
        item("D1001C03")->setCheckState(Qt::Checked);
        dlg.startButton()->click();
        QVERIFY(CBroadcastDlg::isRunning());
        const QPair<int, QString> target(int(KindChannel), QStringLiteral("D1001C03"));
        QVERIFY(dlg.targetIds().contains(target.second));
        CorsettControl::scriptResult("P_Client_RemoveDevFromTalkBroadcast", -1);
        item("D1001C03")->setCheckState(Qt::Unchecked);
        QVERIFY(dlg.targetIds().contains(target.second));
        QCOMPARE(messages().size(), 1);
        QVERIFY(messages().first().startsWith(langText("Tip.Broadcast targets not removed")));
        QVERIFY(messages().first().contains(CDeviceManager::getChannelFullName("D1001C03")));
        // Its box shows that it still hears the broadcast.
        QCOMPARE(item("D1001C03")->checkState(), Qt::Checked);
        item("D1001C03")->setCheckState(Qt::Unchecked);
        QVERIFY(!dlg.targetIds().contains(target.second));
        dlg.stopButton()->click();
    }

    // A device of a running broadcast unticked, whose first camera the SDK will not take out:
    // while that camera's box stands, the organisation comes again without the device. The walk
    // over the device's cameras reads none of the rows the new organisation freed: the refusal
    // is told once the walk is done, the other cameras are taken out, and the device is gone.
    void refusedUntickWhileTheOrganisationComesAgain()
    {
        CClient *client = CClient::instance();
        QByteArray whole(P_Client_GetOrganizationSize() + 1, '\0');
        QVERIFY(P_Client_GetOrganization(whole.data(), whole.size()) > 0);
        whole.truncate(int(qstrlen(whole.constData())));
        QByteArray without = whole;
        const int start = without.indexOf("<Device id=\"D1001\"");
        const int end = without.indexOf("</Device>", start) + int(qstrlen("</Device>"));
        QVERIFY(start > 0 && end > start);
        without.remove(start, end - start);
        CBroadcastDlg dlg;
        dlg.typeBox()->setCurrentIndex(1);
        item("D1001")->setCheckState(Qt::Checked);
        dlg.startButton()->click();
        QVERIFY(dlg.isBroadcasting());
        QStringList boxes;
        ModalSeam::setAnswerer([&](const ModalRequest &r) {
            boxes << r.text;
            if (boxes.size() == 1)
                client->onUpdateOrganization(without.data(), without.size());
            return int(QMessageBox::Ok);
        });
        const auto back = qScopeGuard([&] {
            ModalSeam::setAnswerer([this](const ModalRequest &r) {
                return r.kind == ModalRequest::MessageBox ? m_answer : int(QDialog::Rejected);
            });
            dlg.onStopBroadcast(false);
            if (!item("D1001"))
                client->onUpdateOrganization(whole.data(), whole.size());
        });
        CorsettControl::clearCalls();
        CorsettControl::scriptResult("P_Client_RemoveDevFromTalkBroadcast", -1);
        item("D1001")->setCheckState(Qt::Unchecked);
        QVERIFY(boxes.isEmpty());
        QTRY_COMPARE(boxes.size(), 1);
        QVERIFY(boxes.first().startsWith(langText("Tip.Broadcast targets not removed")));
        QVERIFY(!item("D1001"));
        const QStringList removed = argsOf("P_Client_RemoveDevFromTalkBroadcast");
        for (int channel = 1; channel < 8; ++channel)
            QVERIFY2(removed.contains(QStringLiteral("D1001,%1").arg(channel)), qPrintable(removed.join(' ')));
        QVERIFY(dlg.targetIds().isEmpty());
    }

    // The operator's click on the box of a camera in the broadcast, which the SDK will not take
    // out: one click asks once and tells once, the box stays ticked beside the other box's
    // dialog too, and a Stop and Start that takes it again is what the box showed.
    void refusedUntickByClickKeepsTheBoxTicked_data()
    {
        QTest::addColumn<QString>("camera");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("box"); // the box above it, or ""
        QTest::newRow("a channel") << "D1001C03" << "D1001,2" << "D1001";
        QTest::newRow("a single-channel device") << "D1004" << "D1004,0" << "";
    }
    void refusedUntickByClickKeepsTheBoxTicked()
    {
        QFETCH(QString, camera);
        QFETCH(QString, address);
        QFETCH(QString, box);
        CBroadcastDlg other;
        CBroadcastDlg dlg;
        dlg.typeBox()->setCurrentIndex(1);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        dlg.deviceTree()->expandAll();
        QVERIFY(clickBox(dlg, camera));
        QCOMPARE(item(camera)->checkState(), Qt::Checked);
        dlg.startButton()->click();
        QVERIFY(dlg.isBroadcasting());
        CorsettControl::clearCalls();
        ModalSeam::clearRequests();

        CorsettControl::scriptResult("P_Client_RemoveDevFromTalkBroadcast", -1);
        QVERIFY(clickBox(dlg, camera));
        QCOMPARE(argsOf("P_Client_RemoveDevFromTalkBroadcast"), QStringList{address});
        QCOMPARE(messages().size(), 1);
        QVERIFY(messages().first().startsWith(langText("Tip.Broadcast targets not removed")));
        QCOMPARE(item(camera)->checkState(), Qt::Checked);
        if (!box.isEmpty())
            QCOMPARE(item(box)->checkState(), Qt::PartiallyChecked);
        QCOMPARE(dlg.targetIds(), QStringList{camera});
        QCOMPARE(other.targetIds(), QStringList{camera});

        // The ticked box is what the next start takes.
        dlg.stopButton()->click();
        CorsettControl::clearCalls();
        dlg.startButton()->click();
        QCOMPARE(argsOf("P_Client_AddDevToTalkBroadcast"), QStringList{address});

        // Taken this time: one ask, no word, and the box empty.
        CorsettControl::clearCalls();
        ModalSeam::clearRequests();
        QVERIFY(clickBox(dlg, camera));
        QCOMPARE(argsOf("P_Client_RemoveDevFromTalkBroadcast"), QStringList{address});
        QVERIFY(messages().isEmpty());
        QCOMPARE(item(camera)->checkState(), Qt::Unchecked);
        QVERIFY(dlg.targetIds().isEmpty());
        dlg.stopButton()->click();
    }

    // A click on a device's box while the filter hides some of its cameras acts on the cameras
    // in sight: the hidden ones keep their ticks and, while it runs, the broadcast; the other box's
    // dialog, which shows every row, passes nothing down of its own.
    void deviceClickActsOnTheCamerasShown_data()
    {
        QTest::addColumn<bool>("running");
        QTest::newRow("while it broadcasts") << true;
        QTest::newRow("idle") << false;
    }
    void deviceClickActsOnTheCamerasShown()
    {
        QFETCH(bool, running);
        CBroadcastDlg other;
        CBroadcastDlg dlg;
        const auto back = qScopeGuard([&dlg] {
            dlg.filterBox()->lineEdit()->clear();
            if (dlg.isBroadcasting())
                dlg.stopButton()->click();
        });
        dlg.typeBox()->setCurrentIndex(1);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        item("D1001")->setCheckState(Qt::Checked);
        QCOMPARE(dlg.targetIds().size(), 8);
        if (running) {
            dlg.startButton()->click();
            QVERIFY(dlg.isBroadcasting());
        }
        CorsettControl::clearCalls();
        dlg.filterBox()->lineEdit()->setFocus();
        QTest::keyClicks(dlg.filterBox()->lineEdit(), "Cabin");
        const auto shown = [&dlg](const QString &id) {
            return qobject_cast<QAbstractProxyModel *>(dlg.deviceTree()->model())->mapFromSource(item(id)->index()).isValid();
        };
        QTRY_VERIFY(!shown("D1001C01"));
        QVERIFY(shown("D1001C03") && shown("D1001C04"));
        const QStringList hidden{"D1001C01", "D1001C02", "D1001C05", "D1001C06", "D1001C07", "D1001C08"};
        const auto sorted = [](QStringList l) {
            l.sort();
            return l;
        };

        QVERIFY(clickBox(dlg, "D1001"));
        QCOMPARE(item("D1001C03")->checkState(), Qt::Unchecked);
        QCOMPARE(item("D1001C04")->checkState(), Qt::Unchecked);
        for (const QString &id : hidden)
            QVERIFY2(item(id)->checkState() == Qt::Checked, qPrintable(id));
        QCOMPARE(item("D1001")->checkState(), Qt::PartiallyChecked);
        QCOMPARE(sorted(dlg.targetIds()), hidden);
        QCOMPARE(sorted(other.targetIds()), hidden);
        QCOMPARE(argsOf("P_Client_RemoveDevFromTalkBroadcast"),
                 running ? (QStringList{"D1001,2", "D1001,3"}) : QStringList());

        // Again: the cameras in sight are ticked, and the box is full.
        CorsettControl::clearCalls();
        QVERIFY(clickBox(dlg, "D1001"));
        QCOMPARE(item("D1001")->checkState(), Qt::Checked);
        QCOMPARE(dlg.targetIds().size(), 8);
        QCOMPARE(other.targetIds().size(), 8);
        QVERIFY(argsOf("P_Client_RemoveDevFromTalkBroadcast").isEmpty());
        QCOMPARE(argsOf("P_Client_AddDevToTalkBroadcast"),
                 running ? (QStringList{"D1001,2", "D1001,3"}) : QStringList());
    }

    // A device's box half ticked because the filter hides unticked cameras while every camera in
    // sight is ticked: its click unticks those in sight (a click that ticked them all again would
    // change nothing, and the operator could not take them out by the device).
    void deviceClickUnticksTheCamerasShownAllTicked_data()
    {
        QTest::addColumn<bool>("running");
        QTest::newRow("while it broadcasts") << true;
        QTest::newRow("idle") << false;
    }
    void deviceClickUnticksTheCamerasShownAllTicked()
    {
        QFETCH(bool, running);
        CBroadcastDlg dlg;
        const auto back = qScopeGuard([&dlg] {
            dlg.filterBox()->lineEdit()->clear();
            if (dlg.isBroadcasting())
                dlg.stopButton()->click();
            item("D1001")->setCheckState(Qt::Unchecked);
        });
        dlg.typeBox()->setCurrentIndex(1);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        dlg.filterBox()->lineEdit()->setFocus();
        QTest::keyClicks(dlg.filterBox()->lineEdit(), "Cabin");
        const auto shown = [&dlg](const QString &id) {
            return qobject_cast<QAbstractProxyModel *>(dlg.deviceTree()->model())->mapFromSource(item(id)->index()).isValid();
        };
        QTRY_VERIFY(!shown("D1001C01"));
        QVERIFY(shown("D1001C03") && shown("D1001C04"));

        // The cameras in sight ticked by the device; the hidden ones stay out.
        QVERIFY(clickBox(dlg, "D1001"));
        QCOMPARE(item("D1001C03")->checkState(), Qt::Checked);
        QCOMPARE(item("D1001C04")->checkState(), Qt::Checked);
        QCOMPARE(item("D1001C01")->checkState(), Qt::Unchecked);
        QCOMPARE(item("D1001")->checkState(), Qt::PartiallyChecked);
        QCOMPARE(dlg.targetIds().size(), 2);
        if (running) {
            dlg.startButton()->click();
            QVERIFY(dlg.isBroadcasting());
        }

        // The next click takes them out again.
        CorsettControl::clearCalls();
        QVERIFY(clickBox(dlg, "D1001"));
        QCOMPARE(item("D1001C03")->checkState(), Qt::Unchecked);
        QCOMPARE(item("D1001C04")->checkState(), Qt::Unchecked);
        QCOMPARE(item("D1001C01")->checkState(), Qt::Unchecked);
        QCOMPARE(item("D1001")->checkState(), Qt::Unchecked);
        QVERIFY(dlg.targetIds().isEmpty());
        QCOMPARE(argsOf("P_Client_RemoveDevFromTalkBroadcast"),
                 running ? (QStringList{"D1001,2", "D1001,3"}) : QStringList());
    }

    // Start with no camera ticked, or only a device half ticked (its first click), broadcasts to
    // nobody: it is refused with a word, before any file is converted.
    void startWithoutTargetsIsRefused_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("halfTicked");
        QTest::newRow("intercom, nothing ticked") << 1 << QString();
        QTest::newRow("intercom, a device half ticked") << 1 << "D1002";
        QTest::newRow("mp3 file, nothing ticked") << 0 << QString();
    }
    void startWithoutTargetsIsRefused()
    {
        QFETCH(int, type);
        QFETCH(QString, halfTicked);
        platform::RecordingLauncher launcher;
        platform::setLauncher(&launcher);
        const auto back = qScopeGuard([] { platform::setLauncher(nullptr); });
        CBroadcastDlg dlg;
        dlg.typeBox()->setCurrentIndex(type);
        dlg.fileField()->setText("/nowhere/tone.mp3");
        if (!halfTicked.isEmpty())
            item(halfTicked)->setCheckState(Qt::PartiallyChecked);
        QVERIFY(dlg.targetIds().isEmpty());
        dlg.startButton()->click();
        QCOMPARE(messages(), QStringList{langText("Tip.Broadcast has no target")});
        QVERIFY(CorsettControl::calls("P_Client_StartTalkBroadcast").isEmpty());
        QVERIFY(launcher.requests().isEmpty());
        QVERIFY(!CBroadcastDlg::isRunning());
        QVERIFY(dlg.startButton()->isEnabled());
        QVERIFY(!dlg.stopButton()->isEnabled());
        // A camera ticked, the same start runs.
        dlg.typeBox()->setCurrentIndex(1);
        item("D1004")->setCheckState(Qt::Checked);
        dlg.startButton()->click();
        QCOMPARE(argsOf("P_Client_StartTalkBroadcast"), QStringList{"0,"});
        dlg.stopButton()->click();
    }

    void closingAsksWhileRunning_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("stopResult"); // 1: the SDK stops it
        QTest::addColumn<bool>("runningAfter");
        QTest::newRow("yes stops") << int(QMessageBox::Yes) << 1 << false;
        QTest::newRow("no keeps it running") << int(QMessageBox::No) << 1 << true;
        // The operator asked for it to stop and the SDK refused (told): the broadcast still
        // runs, and its dialog stays in sight with its stop button.
        QTest::newRow("yes, stop refused") << int(QMessageBox::Yes) << -1 << true;
    }
    void closingAsksWhileRunning()
    {
        QFETCH(int, answer);
        QFETCH(int, stopResult);
        QFETCH(bool, runningAfter);
        CBroadcastDlg dlg;
        item("D1004")->setCheckState(Qt::Checked);
        dlg.show();
        dlg.titleBar()->closeButton()->click(); // idle: hidden without a question
        QVERIFY(dlg.isHidden());
        QVERIFY(messages().isEmpty());

        dlg.show();
        dlg.typeBox()->setCurrentIndex(1);
        dlg.startButton()->click();
        m_answer = answer;
        if (stopResult != 1)
            CorsettControl::scriptResult("P_Client_StopTalkBroadcast", stopResult);
        dlg.titleBar()->closeButton()->click();
        QStringList told{langText("Tip.turn off the voice intercom")};
        if (stopResult != 1)
            told << langText("Tip.Broadcast not stopped") + " " + QString::number(stopResult);
        QCOMPARE(messages(), told);
        QCOMPARE(dlg.isHidden(), answer == QMessageBox::No || stopResult == 1);
        QCOMPARE(CBroadcastDlg::isRunning(), runningAfter);
        QCOMPARE(dlg.stopButton()->isEnabled(), runningAfter);
        dlg.onStopBroadcast(false);
    }

    // While the dialog broadcasts, a talk is refused; a stop the SDK refused leaves it so, and
    // once the broadcast ends a talk starts.
    void talkRefusedWhileTheDialogBroadcasts()
    {
        CClient *client = CClient::instance();
        CGlobalRegistry *registry = CGlobalRegistry::instance();
        CBroadcastDlg dlg;
        item("D1004")->setCheckState(Qt::Checked);
        dlg.typeBox()->setCurrentIndex(1);
        dlg.startButton()->click();
        QVERIFY(CBroadcastDlg::isRunning());
        QVERIFY(registry->broadcastHandle() != -1);
        client->onTalk(QStringLiteral("D1001"));
        QVERIFY(CorsettControl::calls("P_Client_StartTalk").isEmpty());
        QVERIFY(registry->m_talkDeviceId.isEmpty());
        CorsettControl::scriptResult("P_Client_StopTalkBroadcast", -1);
        dlg.stopButton()->click();
        QVERIFY(registry->broadcastHandle() != -1);
        dlg.stopButton()->click();
        QVERIFY(!CBroadcastDlg::isRunning());
        QCOMPARE(registry->broadcastHandle(), -1);
        client->onTalk(QStringLiteral("D1001"));
        QCOMPARE(registry->m_talkDeviceId, QStringLiteral("D1001"));
        QCOMPARE(client->closeTalk(QStringLiteral("D1001")), 0);
    }

    // The other order: a live talk runs when the dialog's intercom starts. The talk ends first;
    // a talk that would not end is told, keeps running, and no broadcast starts beside it.
    void talkEndsBeforeTheDialogBroadcasts_data()
    {
        QTest::addColumn<bool>("talkStops");
        QTest::newRow("the talk ends") << true;
        QTest::newRow("the talk would not end") << false;
    }
    void talkEndsBeforeTheDialogBroadcasts()
    {
        QFETCH(bool, talkStops);
        CClient *client = CClient::instance();
        CGlobalRegistry *registry = CGlobalRegistry::instance();
        const auto endTalk = qScopeGuard([client, registry] {
            if (!registry->m_talkDeviceId.isEmpty())
                client->closeTalk(registry->m_talkDeviceId);
        });
        client->onTalk(QStringLiteral("D1001"));
        QCOMPARE(registry->m_talkDeviceId, QStringLiteral("D1001"));
        CBroadcastDlg dlg;
        dlg.typeBox()->setCurrentIndex(1);
        item("D1002C01")->setCheckState(Qt::Checked);
        ModalSeam::clearRequests();
        CorsettControl::clearCalls();
        if (!talkStops)
            CorsettControl::scriptResult("P_Client_StopTalk", -1);
        dlg.startButton()->click();
        QCOMPARE(CorsettControl::calls("P_Client_StopTalk").size(), 1);
        QCOMPARE(CBroadcastDlg::isRunning(), talkStops);
        QCOMPARE(CorsettControl::calls("P_Client_StartTalkBroadcast").size(), talkStops ? 1 : 0);
        QCOMPARE(CorsettControl::calls("P_Client_AddDevToTalkBroadcast").size(), talkStops ? 1 : 0);
        QCOMPARE(registry->m_talkDeviceId.isEmpty(), talkStops);
        QCOMPARE(CDeviceManager::getDevice(QStringLiteral("D1001"))->talking, !talkStops);
        QCOMPARE(ModalSeam::requests().size(), talkStops ? 0 : 1);
        QCOMPARE(dlg.startButton()->isEnabled(), !talkStops);
        if (talkStops)
            dlg.stopButton()->click();
    }

    // A channel whose state the SDK does not give (no link) is no target, and that is told,
    // not taken for an offline channel without a word; the camera's name is told as it is, also
    // one with a "%3" in it.
    void unreadStateIsToldAtTheTick()
    {
        CChannel *channel = CDeviceManager::getChannel("D1001C01");
        QVERIFY(channel);
        const QString name = channel->name();
        channel->setName(name + " %3");
        const auto rename = qScopeGuard([channel, name] { channel->setName(name); });
        CBroadcastDlg dlg;
        FancyMessageBox::instance()->setText(QString());
        CorsettControl::scriptResult("P_Client_GetChannelStatus", P_CLIENT_ERR_NO_CONNECT);
        item("D1001C01")->setCheckState(Qt::Checked);
        QVERIFY(dlg.targetIds().isEmpty());
        const QString told = FancyMessageBox::instance()->text();
        QVERIFY2(told.startsWith(langText("Tip.Broadcast target state not read"))
                     && told.contains(CDeviceManager::getChannelFullName("D1001C01")) && told.endsWith(" (-601)")
                     && told.contains(name + " %3"),
                 qPrintable(told));
        // Read, the same tick makes it a target.
        item("D1001C01")->setCheckState(Qt::Unchecked);
        item("D1001C01")->setCheckState(Qt::Checked);
        QCOMPARE(dlg.targetIds(), QStringList{"D1001C01"});
    }

    // A volume the SDK refuses is told on the notice line, and the controls show the volume it
    // took last.
    void refusedVolumeIsToldAndUndone()
    {
        CBroadcastDlg dlg;
        FancyMessageBox::instance()->setText(QString());
        CorsettControl::scriptResult("P_Client_VolumeControl", -1);
        dlg.volumeSlider()->setValue(80);
        QCOMPARE(argsOf("P_Client_VolumeControl"), (QStringList{"60", "80"}));
        const QString told = FancyMessageBox::instance()->text();
        QVERIFY2(told.startsWith(langText("Tip.Broadcast volume not set")) && told.contains("(-1)"), qPrintable(told));
        QTRY_COMPARE(dlg.volumeSlider()->value(), 60);
        QCOMPARE(dlg.volumeBox()->value(), 60);
        QCOMPARE(argsOf("P_Client_VolumeControl"), (QStringList{"60", "80"}));
        dlg.volumeBox()->setValue(45);
        QCOMPARE(dlg.volumeSlider()->value(), 45);
        QCOMPARE(argsOf("P_Client_VolumeControl"), (QStringList{"60", "80", "45"}));
    }

    void fileTypeNeedsAFile()
    {
        CBroadcastDlg dlg;
        item("D1004")->setCheckState(Qt::Checked);
        dlg.startButton()->click();
        QCOMPARE(messages(), QStringList{langText("Tip.Please select a sound file.")});
        QVERIFY(CorsettControl::calls("P_Client_StartTalkBroadcast").isEmpty());
    }

    void browseOffersSoundFiles()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("song.pcm");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1600, '\0'));
        f.close();
        CBroadcastDlg dlg;
        item("D1004")->setCheckState(Qt::Checked);
        QStringList filters;
        ModalSeam::setAnswerer([&](const ModalRequest &r) {
            if (r.kind != ModalRequest::Dialog)
                return int(QMessageBox::Ok);
            auto *fd = dlg.findChild<QFileDialog *>(QStringLiteral("BroadcastFileDialog"));
            if (!fd)
                return int(QDialog::Rejected);
            filters = fd->nameFilters();
            fd->selectFile(file);
            return int(QDialog::Accepted);
        });
        dlg.onBrowse();
        ModalSeam::setAnswerer([this](const ModalRequest &r) {
            return r.kind == ModalRequest::MessageBox ? m_answer : int(QDialog::Rejected);
        });
        QCOMPARE(dlg.fileField()->text(), file);
        // one name to each filter: the sound files of both kinds, then each kind
        QCOMPARE(filters, (QStringList{langText("Tips.Sound File").trimmed() + " (*.mp3 *.pcm)", "MP3 Files(*.mp3)",
                                       "PCM Files(*.pcm)"}));
        dlg.onBrowse(); // cancelled: the field keeps the file
        QCOMPARE(dlg.fileField()->text(), file);

        // A PCM file is broadcast as it is.
        dlg.startButton()->click();
        QCOMPARE(argsOf("P_Client_StartTalkBroadcast"), QStringList{"1," + file});
        dlg.stopButton()->click();
    }

    void mp3IsConvertedByFfmpeg_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("mp3") << "tone.mp3";
        QTest::newRow("MP3 in capitals") << "TONE.MP3";
    }
    void mp3IsConvertedByFfmpeg()
    {
        QFETCH(QString, name);
        if (QStandardPaths::findExecutable("ffmpeg").isEmpty())
            QFAIL("ffmpeg is not installed (scripts/install-deps installs it)");
        QTemporaryDir dir;
        const QString mp3 = dir.filePath(name);
        QVERIFY(makeTone(mp3));
        CBroadcastDlg dlg;
        const QString pcm = broadcastFile(dlg, mp3);
        QVERIFY(!pcm.isEmpty());
        QVERIFY(CBroadcastDlg::isRunning());
        QVERIFY(messages().isEmpty());
        QVERIFY(!pcm.startsWith(dir.path())); // not beside the chosen file
        QCOMPARE(QFileInfo(QFileInfo(pcm).path()).permissions() & (QFile::ReadOther | QFile::WriteOther),
                 QFileDevice::Permissions());
        QFile f(pcm);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray data = f.readAll();
        // One second of 8 kHz mono 16-bit samples (the encoder adds a little padding).
        QVERIFY2(data.size() >= 15000 && data.size() <= 18000, qPrintable(QString::number(data.size())));
        QCOMPARE(data.size() % 2, 0);
        // A 440 Hz tone: about 8000 / 440 samples between sign changes of the same kind.
        const auto *s = reinterpret_cast<const qint16 *>(data.constData());
        int rising = 0, peak = 0;
        for (int i = 1; i < data.size() / 2; ++i) {
            rising += s[i - 1] < 0 && s[i] >= 0;
            peak = qMax(peak, int(qAbs(s[i])));
        }
        QVERIFY2(rising >= 400 && rising <= 480, qPrintable(QString::number(rising)));
        QVERIFY(peak > 1000);
        dlg.stopButton()->click();
    }

    // The MP3 conversion runs beside the program: Start returns at once, the dialog says that
    // it converts and Stop cancels it; the broadcast starts when the conversion ends well.
    void conversionRunsBesideTheWindow_data()
    {
        QTest::addColumn<QString>("then");
        QTest::addColumn<QString>("told");  // the text key of the box, or ""
        QTest::addColumn<bool>("started");
        QTest::newRow("ends well") << "exit 0" << "" << true;
        QTest::newRow("converter fails") << "exit 1" << "Tip.Audio file conversion failed" << false;
        QTest::newRow("ends without its file") << "exit 0, no file" << "Tip.Audio file conversion failed" << false;
        QTest::newRow("Stop cancels it") << "stop" << "" << false;
        QTest::newRow("closing the dialog cancels it") << "close" << "" << false;
        QTest::newRow("every camera unticked meanwhile") << "untick" << "Tip.Broadcast has no target" << false;
    }
    void conversionRunsBesideTheWindow()
    {
        QFETCH(QString, then);
        QFETCH(QString, told);
        QFETCH(bool, started);
        platform::RecordingLauncher launcher;
        platform::setLauncher(&launcher);
        const auto back = qScopeGuard([] { platform::setLauncher(nullptr); });
        CBroadcastDlg::setConverterProgram("sh");
        QTemporaryDir dir;
        const QString mp3 = dir.filePath("long.mp3");
        CBroadcastDlg dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        item("D1004")->setCheckState(Qt::Checked);
        dlg.fileField()->setText(mp3);
        dlg.startButton()->click();

        // Returned at once, the converter running.
        QCOMPARE(launcher.requests().size(), 1);
        QVERIFY(!launcher.requests().first().detached);
        QVERIFY(launcher.requests().first().arguments.contains(mp3));
        QCOMPARE(launcher.runningCount(), 1);
        QVERIFY(dlg.isConverting());
        QVERIFY(dlg.convertingLabel()->isVisible());
        QCOMPARE(dlg.convertingLabel()->text(), langText("Broadcast.Converting"));
        const QString fit = clienttest::screenFit(&dlg);
        QVERIFY2(fit.isEmpty(), qPrintable(fit));
        QVERIFY(!dlg.startButton()->isEnabled());
        QVERIFY(dlg.stopButton()->isEnabled());
        QVERIFY(CorsettControl::calls("P_Client_StartTalkBroadcast").isEmpty());
        QVERIFY(!CBroadcastDlg::isRunning());
        // A second press while it converts starts nothing more.
        dlg.onStartBroadcast(false);
        QCOMPARE(launcher.requests().size(), 1);
        QVERIFY(messages().isEmpty());

        const QStringList args = launcher.requests().first().arguments;
        const QString out = args.at(args.size() - 2);
        if (then.startsWith("exit 0") || then == "untick") {
            if (!then.endsWith("no file")) {
                QFile f(out);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write(QByteArray(1600, '\0'));
            }
            if (then == "untick")
                item("D1004")->setCheckState(Qt::Unchecked);
            launcher.finishRunning(0);
        } else if (then == "exit 1") {
            launcher.finishRunning(1);
        } else if (then == "stop") {
            dlg.stopButton()->click();
        } else {
            dlg.titleBar()->closeButton()->click();
            QVERIFY(dlg.isHidden());
        }
        QCOMPARE(launcher.runningCount(), 0);
        QVERIFY(!dlg.isConverting());
        QVERIFY(!dlg.convertingLabel()->isVisible());
        launcher.finishRunning(0); // a cancelled conversion reports nothing
        QCOMPARE(messages(), told.isEmpty() ? QStringList() : QStringList{langText(told.toLatin1().constData())});
        QCOMPARE(CBroadcastDlg::isRunning(), started);
        QCOMPARE(argsOf("P_Client_StartTalkBroadcast"), started ? QStringList{"1," + out} : QStringList());
        QCOMPARE(dlg.startButton()->isEnabled(), !started);
        QCOMPARE(dlg.stopButton()->isEnabled(), started);
        QVERIFY(dlg.typeBox()->isEnabled());
        dlg.onStopBroadcast(false);
        QFile::remove(out);
    }

    // The live and the map boxes' dialogs see the ticks of one tree: only the dialog that
    // broadcasts changes the broadcast, once per tick or return, and the other keeps the ticks
    // as they are for its own start.
    void onlyTheBroadcastingDialogChangesIt_data()
    {
        QTest::addColumn<QString>("move");
        QTest::newRow("tick and untick") << "tick";
        QTest::newRow("ticked camera's device back") << "device back";
        QTest::newRow("the other dialog closed") << "other closed";
    }
    void onlyTheBroadcastingDialogChangesIt()
    {
        QFETCH(QString, move);
        CBroadcastDlg dlg;
        CBroadcastDlg other;
        const auto stop = qScopeGuard([&dlg] { dlg.stopButton()->click(); });
        std::unique_ptr<DeviceAway> away; // back before the stop
        dlg.typeBox()->setCurrentIndex(1);
        item("D1004")->setCheckState(Qt::Checked);
        if (move == "device back") {
            away.reset(new DeviceAway("D1001", "D1001C03"));
            QVERIFY(away->shown());
            item("D1001C03")->setCheckState(Qt::Checked);
        }
        dlg.startButton()->click();
        QVERIFY(CBroadcastDlg::isRunning());
        CorsettControl::clearCalls();
        ModalSeam::clearRequests();
        if (move == "other closed") {
            // Nothing to ask: the broadcast is not the other dialog's, and runs on.
            m_answer = QMessageBox::Yes;
            other.show();
            other.titleBar()->closeButton()->click();
            QVERIFY(other.isHidden());
            QVERIFY(messages().isEmpty());
            QVERIFY(CorsettControl::calls("P_Client_StopTalkBroadcast").isEmpty());
            QVERIFY(CBroadcastDlg::isRunning());
            QVERIFY(dlg.stopButton()->isEnabled());
            return;
        }
        if (move == "tick")
            item("D1001C03")->setCheckState(Qt::Checked);
        else
            away->back();
        QTRY_COMPARE(argsOf("P_Client_AddDevToTalkBroadcast"), QStringList{"D1001,2"});
        item("D1001C03")->setCheckState(Qt::Unchecked);
        QCOMPARE(argsOf("P_Client_RemoveDevFromTalkBroadcast"), QStringList{"D1001,2"});
        QVERIFY(messages().isEmpty());
        QCOMPARE(dlg.targetIds(), QStringList{"D1004"});
        QCOMPARE(other.targetIds(), QStringList{"D1004"});
        // Its own start, once the other has ended, takes only what is ticked.
        dlg.stopButton()->click();
        CorsettControl::clearCalls();
        other.typeBox()->setCurrentIndex(1);
        other.startButton()->click();
        QCOMPARE(argsOf("P_Client_AddDevToTalkBroadcast"), QStringList{"D1004,0"});
        other.stopButton()->click();
    }

    // Another box's dialog starts the intercom while this one converts: the conversion's end
    // starts nothing over the broadcast that runs, and says so.
    void conversionEndsWhileAnotherDialogBroadcasts()
    {
        platform::RecordingLauncher launcher;
        platform::setLauncher(&launcher);
        const auto back = qScopeGuard([] { platform::setLauncher(nullptr); });
        CBroadcastDlg::setConverterProgram("sh");
        QTemporaryDir dir;
        CBroadcastDlg dlg;
        CBroadcastDlg other;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        item("D1004")->setCheckState(Qt::Checked);
        dlg.fileField()->setText(dir.filePath("long.mp3"));
        dlg.startButton()->click();
        QVERIFY(dlg.isConverting());

        other.typeBox()->setCurrentIndex(1);
        other.startButton()->click();
        QVERIFY(CBroadcastDlg::isRunning());

        const QStringList args = launcher.requests().first().arguments;
        const QString out = args.at(args.size() - 2);
        QFile f(out);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1600, '\0'));
        f.close();
        launcher.finishRunning(0);
        QVERIFY(!dlg.isConverting());
        QCOMPARE(argsOf("P_Client_StartTalkBroadcast"), QStringList{"0,"});
        QCOMPARE(messages(), QStringList{langText("Tip.already start CameraIntercom.")});
        // The broadcast is the other dialog's: this one has nothing to stop, and its Start
        // says why it cannot start while the other runs and starts once it has ended.
        QVERIFY(!dlg.stopButton()->isEnabled());
        QVERIFY(dlg.startButton()->isEnabled());
        other.stopButton()->click();
        QVERIFY(!CBroadcastDlg::isRunning());
        QVERIFY(dlg.startButton()->isEnabled());
        dlg.startButton()->click();
        QVERIFY(dlg.isConverting());
        QCOMPARE(launcher.requests().size(), 2);
        dlg.stopButton()->click();
        QVERIFY(dlg.startButton()->isEnabled());
        QFile::remove(out);
    }

    // A conversion's end tells what it found once its report is over: the other dialog's
    // conversion, ending while that box stands, opens no box over it, and its own news is told
    // after it.
    void conversionEndOpensNoBoxInsideItsReport()
    {
        // One launcher per dialog: each conversion ends by itself.
        platform::RecordingLauncher launcher, mapLauncher;
        platform::setLauncher(&launcher);
        const auto back = qScopeGuard([] { platform::setLauncher(nullptr); });
        CBroadcastDlg::setConverterProgram("sh");
        QTemporaryDir dir;
        CBroadcastDlg live;
        CBroadcastDlg map;
        CBroadcastDlg intercom;
        item("D1004")->setCheckState(Qt::Checked);
        live.fileField()->setText(dir.filePath("announcement.mp3"));
        live.startButton()->click();
        platform::setLauncher(&mapLauncher);
        map.fileField()->setText(dir.filePath("chime.mp3"));
        map.startButton()->click();
        QVERIFY(live.isConverting() && map.isConverting());
        const QStringList args = mapLauncher.requests().at(0).arguments;
        const QString mapOut = args.at(args.size() - 2);
        const auto removeOut = qScopeGuard([mapOut] { QFile::remove(mapOut); });
        QFile f(mapOut);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1600, '\0'));
        f.close();
        intercom.typeBox()->setCurrentIndex(1);
        intercom.startButton()->click();
        QVERIFY(CBroadcastDlg::isRunning());
        ModalSeam::clearRequests();

        int standing = 0, mostStanding = 0;
        QStringList shown;
        ModalSeam::setAnswerer([&](const ModalRequest &r) {
            mostStanding = qMax(mostStanding, ++standing);
            shown << r.text;
            // The box's own loop runs the map dialog's report: its conversion has ended.
            if (shown.size() == 1) {
                mapLauncher.finishRunning(0);
                QCoreApplication::processEvents();
            }
            --standing;
            return int(QMessageBox::Ok);
        });
        const auto answerer = qScopeGuard([this] {
            ModalSeam::setAnswerer([this](const ModalRequest &r) {
                return r.kind == ModalRequest::MessageBox ? m_answer : int(QDialog::Rejected);
            });
        });
        // The live dialog's converter fails; its file is missing.
        launcher.finishRunning(1);
        QTRY_COMPARE(shown, (QStringList{langText("Tip.Audio file conversion failed"),
                                         langText("Tip.already start CameraIntercom.")}));
        QCOMPARE(mostStanding, 1);
        QVERIFY(!live.isConverting() && !map.isConverting());
        QVERIFY(live.startButton()->isEnabled() && map.startButton()->isEnabled());
        intercom.stopButton()->click();
        QVERIFY(!CBroadcastDlg::isRunning());
    }

    // The SDK has one volume: while the live box's dialog broadcasts, the map box's dialog
    // built or moved beside it leaves the broadcast's volume alone, and each dialog's start
    // sends the volume that dialog shows.
    void volumeIsTheBroadcastingDialogs()
    {
        CBroadcastDlg live;
        live.typeBox()->setCurrentIndex(1);
        item("D1004")->setCheckState(Qt::Checked);
        live.volumeBox()->setValue(30);
        live.startButton()->click();
        QVERIFY(live.isBroadcasting());
        CorsettControl::clearCalls();

        // Built after the tick, it takes what its tree shows ticked.
        CBroadcastDlg map;
        QCOMPARE(map.targetIds(), QStringList{"D1004"});
        map.volumeSlider()->setValue(80);
        QVERIFY(argsOf("P_Client_VolumeControl").isEmpty());
        live.volumeSlider()->setValue(25);
        QCOMPARE(argsOf("P_Client_VolumeControl"), QStringList{"25"});

        live.stopButton()->click();
        CorsettControl::clearCalls();
        map.typeBox()->setCurrentIndex(1);
        map.startButton()->click();
        QVERIFY(map.isBroadcasting());
        QCOMPARE(argsOf("P_Client_VolumeControl"), QStringList{"80"});
        QStringList order; // the volume is set before the broadcast starts
        for (const CorsettControl::Call &c : CorsettControl::calls())
            if (c.function == "P_Client_VolumeControl" || c.function == "P_Client_StartTalkBroadcast")
                order << c.function;
        QCOMPARE(order, (QStringList{"P_Client_VolumeControl", "P_Client_StartTalkBroadcast"}));
        map.stopButton()->click();

        CorsettControl::clearCalls();
        live.startButton()->click();
        QCOMPARE(argsOf("P_Client_VolumeControl"), QStringList{"25"});
        live.stopButton()->click();
    }

    // The live and the map boxes' dialogs convert at the same time: each conversion writes a
    // file of its own, the second Start leaves the first one's alone, and each dialog
    // broadcasts the sound of its own file.
    void eachDialogConvertsIntoItsOwnFile()
    {
        platform::RecordingLauncher launcher;
        platform::setLauncher(&launcher);
        const auto back = qScopeGuard([] { platform::setLauncher(nullptr); });
        CBroadcastDlg::setConverterProgram("sh");
        QTemporaryDir dir;
        CBroadcastDlg live;
        CBroadcastDlg map;
        item("D1004")->setCheckState(Qt::Checked);
        const auto outOf = [&launcher](int i) {
            const QStringList args = launcher.requests().at(i).arguments;
            return args.at(args.size() - 2);
        };
        const auto write = [](const QString &path, const QByteArray &bytes) {
            QFile f(path);
            return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
        };
        const QByteArray liveSound(3200, 'L'), mapSound(800, 'M');

        live.fileField()->setText(dir.filePath("announcement.mp3"));
        live.startButton()->click();
        QVERIFY(live.isConverting());
        QVERIFY(write(outOf(0), liveSound));
        map.fileField()->setText(dir.filePath("chime.mp3"));
        map.startButton()->click();
        QVERIFY(map.isConverting());
        QCOMPARE(launcher.requests().size(), 2);
        const QString liveOut = outOf(0), mapOut = outOf(1);
        const auto removeBoth = qScopeGuard([liveOut, mapOut] {
            QFile::remove(liveOut);
            QFile::remove(mapOut);
        });
        QVERIFY(liveOut != mapOut);
        // The map box's Start did not take the live box's converted sound away.
        QCOMPARE(QFileInfo(liveOut).size(), qint64(liveSound.size()));
        QVERIFY(write(mapOut, mapSound));

        // The live box's conversion ends first and broadcasts its own sound; the map box's then
        // finds the broadcast running.
        launcher.finishRunning(0);
        QCOMPARE(argsOf("P_Client_StartTalkBroadcast"), QStringList{"1," + liveOut});
        QVERIFY(live.isBroadcasting());
        QFile broadcast(liveOut);
        QVERIFY(broadcast.open(QIODevice::ReadOnly));
        QCOMPARE(broadcast.readAll(), liveSound);
        QCOMPARE(messages(), QStringList{langText("Tip.already start CameraIntercom.")});
        QVERIFY(!map.isBroadcasting());
        live.stopButton()->click();
    }

    // A dialog that goes while it broadcasts (its box goes with the program): the broadcast ends
    // with it and its converted sound file goes; the other box's dialog can then broadcast its
    // own file.
    void dialogGoneMidBroadcastTakesItsSoundFile()
    {
        platform::RecordingLauncher launcher;
        platform::setLauncher(&launcher);
        const auto back = qScopeGuard([] { platform::setLauncher(nullptr); });
        CBroadcastDlg::setConverterProgram("sh");
        QTemporaryDir dir;
        std::unique_ptr<CBroadcastDlg> live(new CBroadcastDlg);
        CBroadcastDlg map;
        item("D1004")->setCheckState(Qt::Checked);
        const auto outOf = [&launcher](int i) {
            const QStringList args = launcher.requests().at(i).arguments;
            return args.at(args.size() - 2);
        };
        const auto write = [](const QString &path) {
            QFile f(path);
            return f.open(QIODevice::WriteOnly) && f.write(QByteArray(800, 'S')) == 800;
        };
        live->fileField()->setText(dir.filePath("announcement.mp3"));
        live->startButton()->click();
        const QString liveOut = outOf(0);
        const auto removeLive = qScopeGuard([liveOut] { QFile::remove(liveOut); });
        QVERIFY(write(liveOut));
        launcher.finishRunning(0);
        QVERIFY(live->isBroadcasting());
        CorsettControl::clearCalls();

        live.reset();
        QCOMPARE(CorsettControl::calls("P_Client_StopTalkBroadcast").size(), 1);
        QVERIFY(!CBroadcastDlg::isRunning());
        QCOMPARE(CGlobalRegistry::instance()->broadcastHandle(), -1);
        QVERIFY(!QFileInfo::exists(liveOut));

        map.fileField()->setText(dir.filePath("chime.mp3"));
        map.startButton()->click();
        QVERIFY(map.isConverting());
        const QString mapOut = outOf(1);
        const auto removeMap = qScopeGuard([mapOut] { QFile::remove(mapOut); });
        QVERIFY(write(mapOut));
        launcher.finishRunning(0);
        QCOMPARE(argsOf("P_Client_StartTalkBroadcast"), QStringList{"1," + mapOut});
        QVERIFY(map.isBroadcasting());
        QVERIFY(messages().isEmpty());
        map.stopButton()->click();
    }

    // Two dialogs of one program, each holding a converted file (converting, then one
    // broadcasting), as a clean-up of ended programs runs: each file stays with its lock while
    // its dialog holds it, and both go when the dialog lets it go (cancelled, or gone with the
    // program mid-broadcast), leaving the folder as it was.
    void soundFilesOfTwoDialogs()
    {
        platform::RecordingLauncher launcher;
        platform::setLauncher(&launcher);
        const auto back = qScopeGuard([] { platform::setLauncher(nullptr); });
        CBroadcastDlg::setConverterProgram("sh");
        QTemporaryDir dir;
        const QString folder = m_runtimeDir.filePath("broadcast");
        const QStringList before = QDir(folder).entryList(QDir::Files);
        CBroadcastDlg live;
        std::unique_ptr<CBroadcastDlg> map(new CBroadcastDlg);
        item("D1004")->setCheckState(Qt::Checked);
        const auto convert = [&launcher, &dir](CBroadcastDlg &dlg, const QString &name) {
            dlg.fileField()->setText(dir.filePath(name));
            dlg.startButton()->click();
            const QStringList args = launcher.requests().last().arguments;
            QFile f(args.at(args.size() - 2));
            return f.open(QIODevice::WriteOnly) && f.write(QByteArray(800, 'S')) == 800 ? f.fileName() : QString();
        };
        const auto held = [](const QString &pcm) { return QFileInfo::exists(pcm) && QFileInfo::exists(pcm + ".lock"); };
        const auto gone = [](const QString &pcm) { return !QFileInfo::exists(pcm) && !QFileInfo::exists(pcm + ".lock"); };
        const QString mapOut = convert(*map, "chime.mp3");
        const QString liveOut = convert(live, "announcement.mp3");
        QVERIFY(!mapOut.isEmpty() && !liveOut.isEmpty() && mapOut != liveOut);
        QVERIFY(map->isConverting() && live.isConverting());
        CBroadcastDlg::removeEndedProgramsSoundFiles();
        QVERIFY(held(mapOut) && held(liveOut));

        live.stopButton()->click(); // its conversion is cancelled
        QVERIFY(gone(liveOut));
        launcher.finishRunning(0);
        QVERIFY(map->isBroadcasting());
        CBroadcastDlg::removeEndedProgramsSoundFiles();
        QVERIFY(held(mapOut));

        map.reset(); // gone with the program while it broadcasts
        QVERIFY(!CBroadcastDlg::isRunning());
        QVERIFY(gone(mapOut));
        QCOMPARE(QDir(folder).entryList(QDir::Files), before);
        QVERIFY(messages().isEmpty());
    }

    void failedConversionsAreReported_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("converter");
        QTest::addColumn<QString>("message");
        QTest::newRow("corrupt mp3") << "broken.mp3" << QByteArray("not a sound at all") << QString()
                                     << "Tip.Audio file conversion failed";
        QTest::newRow("wav suffix") << "sound.wav" << QByteArray(64, '\0') << QString()
                                    << "Tip.Audio file conversion failed";
        QTest::newRow("no ffmpeg") << "tone.mp3" << QByteArray("x") << "ffmpeg-not-installed-here"
                                   << "Tip.The audio converter ffmpeg is not installed";
    }
    void failedConversionsAreReported()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, converter);
        QFETCH(QString, message);
        CBroadcastDlg::setConverterProgram(converter);
        QTemporaryDir dir;
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        CBroadcastDlg dlg;
        item("D1004")->setCheckState(Qt::Checked);
        dlg.fileField()->setText(f.fileName());
        dlg.startButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(messages(), QStringList{langText(message.toLatin1().constData())}, 60000);
        QVERIFY(!dlg.isConverting());
        QVERIFY(CorsettControl::calls("P_Client_StartTalkBroadcast").isEmpty());
        QVERIFY(!CBroadcastDlg::isRunning());
        QVERIFY(dlg.startButton()->isEnabled());
    }

    // With each shipped language loaded, the dialog and its messages show that language's
    // texts, never a text key.
    void textsAreTranslated_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "English";
        QTest::newRow("Chinese") << QString::fromUtf8("简体中文");
    }
    void textsAreTranslated()
    {
        QFETCH(QString, language);
        QTemporaryDir dir;
        QVERIFY(clienttest::initLanguageFolder(dir.path(), language));
        CInitLanguage *lang = CInitLanguage::instance();
        QCOMPARE(lang->currentLanguage(), language);

        const QRegularExpression key(QStringLiteral("^[A-Z][A-Za-z_]*\\.\\S"));
        QStringList texts;
        {
            CBroadcastDlg dlg;
            item("D1004")->setCheckState(Qt::Checked);
            QCOMPARE(dlg.titleBar()->captionLabel()->text(),
                     lang->translate("Top.Client") + "-" + lang->translate("Title.Broadcast"));
            QCOMPARE(dlg.typeBox()->itemText(0), lang->translate("Broadcast.PlayAudio"));
            QCOMPARE(dlg.startButton()->text(), lang->translate("Broadcast.Start"));
            texts = visibleTexts(&dlg);
            // The messages, and the type box still finds its rows by their texts.
            dlg.startButton()->click();
            dlg.typeBox()->setCurrentIndex(1);
            QCOMPARE(dlg.broadcastType(), 0);
            dlg.startButton()->click();
            dlg.onStartBroadcast(false);
            dlg.show();
            dlg.titleBar()->closeButton()->click();
            dlg.onStopBroadcast(false);
        }
        for (const ModalRequest &r : ModalSeam::requests())
            texts << r.title << r.text;
        CInitLanguage::release();
        CInitLanguage::instance()->init(clienttest::appDir());

        QCOMPARE(messages().size(), 3);
        QVERIFY(texts.size() > 12);
        for (const QString &t : qAsConst(texts))
            QVERIFY2(!key.match(t).hasMatch(), qPrintable("a text key is shown: " + t));
        const QString all = texts.join('|');
        if (language != "English")
            QVERIFY2(all.contains(QRegularExpression(QString::fromUtf8("[\u4e00-\u9fff]"))), qPrintable(all));
    }

    // Under the shipped skin in each language: every text is whole, the caption stays clear of
    // the title bar's buttons, and a ticked target shows its tick.
    void readableUnderTheSkin_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "English";
        QTest::newRow("Chinese") << QString::fromUtf8("简体中文");
    }
    void readableUnderTheSkin()
    {
        QFETCH(QString, language);
        QVERIFY(clienttest::applyShippedSkin());
        QTemporaryDir dir;
        QVERIFY(clienttest::initLanguageFolder(dir.path(), language));
        const auto back = qScopeGuard([] {
            qApp->setStyleSheet(QString());
            CInitLanguage::release();
            CInitLanguage::instance()->init(clienttest::appDir());
        });
        CBroadcastDlg dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        const QString fit = clienttest::screenFit(&dlg);
        QVERIFY2(fit.isEmpty(), qPrintable(fit));
        const QLabel *caption = dlg.titleBar()->captionLabel();
        QVERIFY2(clienttest::labelFit(caption).isEmpty(), qPrintable(clienttest::labelFit(caption)));
        QVERIFY(caption->geometry().right() < dlg.titleBar()->minButton()->x());

        QTreeView *tree = dlg.deviceTree();
        tree->expandAll();
        QStandardItem *target = item("D1001C02");
        const QModelIndex shown = qobject_cast<QAbstractProxyModel *>(tree->model())->mapFromSource(target->index());
        QVERIFY(shown.isValid());
        tree->scrollTo(shown);
        QTest::qWait(50);
        const QRect row = tree->visualRect(shown);
        const QImage before = tree->viewport()->grab().toImage().copy(row);
        // ticked through its device, as a click on the device's box does
        item("D1001")->setCheckState(Qt::Checked);
        QCOMPARE(target->checkState(), Qt::Checked);
        QTest::qWait(50);
        const QImage after = tree->viewport()->grab().toImage().copy(row);
        int changed = 0;
        for (int y = 0; y < row.height(); ++y)
            for (int x = 0; x < row.width(); ++x)
                changed += qAbs(qGray(before.pixel(x, y)) - qGray(after.pixel(x, y))) > 60;
        QVERIFY2(changed > 12, qPrintable(QString::number(changed)));
        if (language == "English")
            QVERIFY(dlg.grab().save(clienttest::screenshotDir() + "/broadcast-dialog.png"));
    }

    // The converted sound goes only into a folder of the user's own that nobody else can reach.
    void soundFolderIsTheUsersOwn_data()
    {
        QTest::addColumn<QString>("premade");
        QTest::addColumn<bool>("converts");
        QTest::newRow("nothing made before") << "" << true;
        QTest::newRow("own folder open to all is tightened") << "world-writable" << true;
        QTest::newRow("folder of another user is refused") << "foreign" << false;
        QTest::newRow("link to an open folder is refused") << "link" << false;
    }
    void soundFolderIsTheUsersOwn()
    {
        QFETCH(QString, premade);
        QFETCH(bool, converts);
        if (QStandardPaths::findExecutable("ffmpeg").isEmpty())
            QFAIL("ffmpeg is not installed (scripts/install-deps installs it)");
        QTemporaryDir dir;
        const QString mp3 = dir.filePath("tone.mp3");
        QVERIFY(makeTone(mp3));
        // A runtime folder that others may write is never used; the temporary folder is shared.
        const QString runtime = dir.filePath("run"), tmp = dir.filePath("tmp"), open = dir.filePath("open");
        QVERIFY(QDir().mkpath(runtime) && QDir().mkpath(tmp) && QDir().mkpath(open));
        QVERIFY(::chmod(QFile::encodeName(runtime).constData(), 0777) == 0);
        QVERIFY(::chmod(QFile::encodeName(tmp).constData(), 01777) == 0);
        QVERIFY(::chmod(QFile::encodeName(open).constData(), 0777) == 0);
        const clienttest::KeepEnv keepRuntime("XDG_RUNTIME_DIR"), keepTmp("TMPDIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        qputenv("TMPDIR", QFile::encodeName(tmp));
        const QString own = tmp + "/client-locks-" + QString::number(::geteuid());
        const QString folder = own + "/broadcast";
        QVERIFY(QDir().mkpath(own));
        QVERIFY(::chmod(QFile::encodeName(own).constData(), 0700) == 0);
        if (premade == "world-writable") {
            QVERIFY(QDir().mkdir(folder));
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0777) == 0);
        } else if (premade == "foreign") {
            QVERIFY(QDir().mkdir(folder));
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0777) == 0);
            if (::chown(QFile::encodeName(folder).constData(), 65534, 65534) != 0)
                QSKIP("changing a folder's owner needs the super-user");
        } else if (premade == "link") {
            QVERIFY(QFile::link(open, folder));
        }

        QString pcm;
        qint64 size = 0;
        {
            CBroadcastDlg dlg;
            pcm = broadcastFile(dlg, mp3);
            size = QFileInfo(pcm).size();
            QCOMPARE(messages().isEmpty(), converts);
            dlg.stopButton()->click();
        }
        // The dialog's converted file goes with it.
        QVERIFY(pcm.isEmpty() || !QFileInfo::exists(pcm));

        QVERIFY(QDir(runtime).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
        QVERIFY(QDir(open).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
        QCOMPARE(!pcm.isEmpty(), converts);
        if (converts) {
            QCOMPARE(QFileInfo(pcm).path(), folder);
            QVERIFY(QFileInfo(pcm).fileName().startsWith("sound"));
            QCOMPARE(int(modeOf(folder)), 0700);
            QVERIFY(size > 15000);
        } else {
            QVERIFY(QDir(folder).entryList({"*.pcm"}, QDir::Files).isEmpty());
        }
    }

    // A camera the SDK does not take into the broadcast, at the start or while it runs, is
    // named to the operator.
    void refusedTargetsAreNamed()
    {
        CBroadcastDlg dlg;
        dlg.typeBox()->setCurrentIndex(1);
        item("D1001C01")->setCheckState(Qt::Checked);
        item("D1004")->setCheckState(Qt::Checked);
        CorsettControl::scriptResult("P_Client_AddDevToTalkBroadcast", -1);
        dlg.startButton()->click();
        QVERIFY(CBroadcastDlg::isRunning());
        QCOMPARE(ModalSeam::requests().size(), 1);
        QString text = ModalSeam::requests().first().text;
        QVERIFY2(text.startsWith(langText("Tip.Broadcast targets not added")), qPrintable(text));
        QVERIFY2(text.contains(CDeviceManager::getChannelFullName("D1001C01")), qPrintable(text));
        QVERIFY2(!text.contains(CDeviceManager::getDeviceName("D1004")), qPrintable(text));

        ModalSeam::clearRequests();
        CorsettControl::scriptResult("P_Client_AddDevToTalkBroadcast", -1);
        item("D1001C03")->setCheckState(Qt::Checked);
        QCOMPARE(ModalSeam::requests().size(), 1);
        text = ModalSeam::requests().first().text;
        QVERIFY2(text.contains(CDeviceManager::getChannelFullName("D1001C03")), qPrintable(text));
        // one the SDK takes raises nothing
        ModalSeam::clearRequests();
        item("D1001C02")->setCheckState(Qt::Checked);
        QVERIFY(ModalSeam::requests().isEmpty());
        dlg.stopButton()->click();
        untickAll();
    }

    void refusedStartLeavesTheDialogIdle()
    {
        CBroadcastDlg dlg;
        dlg.typeBox()->setCurrentIndex(1);
        item("D1001C01")->setCheckState(Qt::Checked);
        item("D1004")->setCheckState(Qt::Checked);
        CorsettControl::scriptResult("P_Client_StartTalkBroadcast", -1);
        dlg.startButton()->click();
        QCOMPARE(messages(), QStringList{langText("Tip.Audio File open failed")});
        QVERIFY(!CBroadcastDlg::isRunning());
        QVERIFY(dlg.startButton()->isEnabled());
        // what the refused start added leaves the SDK again, so a device unticked now is not
        // part of the next broadcast
        QCOMPARE(argsOf("P_Client_RemoveDevFromTalkBroadcast"), argsOf("P_Client_AddDevToTalkBroadcast"));
        QCOMPARE(argsOf("P_Client_RemoveDevFromTalkBroadcast").size(), 2);
        const QList<CorsettControl::Call> removes = CorsettControl::calls("P_Client_RemoveDevFromTalkBroadcast");
        for (const CorsettControl::Call &c : removes)
            QCOMPARE(c.result, 0); // each was in the SDK
        untickAll();
    }

    // A camera the SDK will not let go after a failed start stays a target (ticked, so the
    // next start takes it again) and is told once on the notice line, after the start's own
    // box and never in a box of its own; unticked, it is taken out of the SDK then.
    void failedStartKeepsTheTargetNotRemoved_data()
    {
        QTest::addColumn<bool>("byFilter"); // a filter typed before the untick
        QTest::newRow("unticked") << false;
        QTest::newRow("filter typed, then unticked") << true;
    }

    void failedStartKeepsTheTargetNotRemoved()
    {
        QFETCH(bool, byFilter);
        CBroadcastDlg dlg;
        dlg.typeBox()->setCurrentIndex(1);
        item("D1001C01")->setCheckState(Qt::Checked);
        item("D1004")->setCheckState(Qt::Checked);
        FancyMessageBox::instance()->setText(QString());
        CorsettControl::scriptResult("P_Client_StartTalkBroadcast", -1);
        CorsettControl::scriptResult("P_Client_RemoveDevFromTalkBroadcast", -1); // the first one
        dlg.startButton()->click();
        QVERIFY(!CBroadcastDlg::isRunning());
        QCOMPARE(messages(), QStringList{langText("Tip.Audio File open failed")});
        const QStringList added = argsOf("P_Client_AddDevToTalkBroadcast");
        QCOMPARE(argsOf("P_Client_RemoveDevFromTalkBroadcast"), added);
        QCOMPARE(FancyMessageBox::instance()->text(),
                 langText("Tip.Broadcast targets kept after a failed start") + " "
                     + CDeviceManager::getChannelFullName("D1001C01"));
        QCOMPARE(dlg.targetIds(), (QStringList{"D1001C01", "D1004"}));
        QCOMPARE(item("D1001C01")->checkState(), Qt::Checked);

        // Unticked while nothing runs, it leaves the SDK, which still held it.
        FancyMessageBox::instance()->setText(QString());
        CorsettControl::clearCalls();
        if (byFilter) {
            // The filter hides rows and takes nothing out: the camera stays ticked and held.
            QTest::keyClicks(dlg.filterBox()->lineEdit(), "Depot");
            QVERIFY(CorsettControl::calls("P_Client_RemoveDevFromTalkBroadcast").isEmpty());
            QCOMPARE(dlg.targetIds(), (QStringList{"D1001C01", "D1004"}));
            QCOMPARE(item("D1001C01")->checkState(), Qt::Checked);
            dlg.filterBox()->reset();
        }
        item("D1001C01")->setCheckState(Qt::Unchecked);
        const QList<CorsettControl::Call> removes = CorsettControl::calls("P_Client_RemoveDevFromTalkBroadcast");
        QCOMPARE(removes.size(), 1);
        QCOMPARE(removes.first().args.join(','), added.first());
        QCOMPARE(removes.first().result, 0);
        QVERIFY(!dlg.targetIds().contains("D1001C01"));
        QVERIFY(ModalSeam::requests().size() == 1);
        QCOMPARE(FancyMessageBox::instance()->text(), QString());
        untickAll();
    }

    // A camera the SDK would not let go after a failed start, whose device then leaves the
    // organisation and whose removal the SDK refuses again (told): no target any more, but still
    // taken out of the SDK at the next try, so that no later broadcast reaches it.
    void droppedCameraTheSdkKeepsLeavesItLater_data()
    {
        QTest::addColumn<QString>("next"); // the next try
        QTest::newRow("next refresh") << "refresh";
        QTest::newRow("next failed start") << "failed start";
        QTest::newRow("next start") << "start";
    }

    void droppedCameraTheSdkKeepsLeavesItLater()
    {
        QFETCH(QString, next);
        CBroadcastDlg dlg;
        dlg.typeBox()->setCurrentIndex(1);
        item("D1001C01")->setCheckState(Qt::Checked);
        item("D1004")->setCheckState(Qt::Checked);
        CorsettControl::scriptResult("P_Client_StartTalkBroadcast", -1);
        CorsettControl::scriptResult("P_Client_RemoveDevFromTalkBroadcast", -1);
        dlg.startButton()->click();
        QVERIFY(!CBroadcastDlg::isRunning());
        const QString held = argsOf("P_Client_AddDevToTalkBroadcast").first();
        QVERIFY(held.startsWith("D1001,"));

        CClient *c = CClient::instance();
        QByteArray whole(P_Client_GetOrganizationSize() + 1, '\0');
        QVERIFY(P_Client_GetOrganization(whole.data(), whole.size()) > 0);
        whole.truncate(int(qstrlen(whole.constData())));
        const auto restore = qScopeGuard([c, &whole] { c->onUpdateOrganization(whole.data(), whole.size()); });
        QByteArray text = whole;
        const int start = text.indexOf("<Device id=\"D1001\"");
        const int end = text.indexOf("</Device>", start) + int(qstrlen("</Device>"));
        QVERIFY(start > 0 && end > start);
        text.remove(start, end - start);
        FancyMessageBox::instance()->setText(QString());
        CorsettControl::clearCalls();
        CorsettControl::scriptResult("P_Client_RemoveDevFromTalkBroadcast", -1);
        c->onUpdateOrganization(text.data(), text.size());
        QVERIFY(!item("D1001C01"));
        QCOMPARE(argsOf("P_Client_RemoveDevFromTalkBroadcast"), QStringList{held});
        QVERIFY(FancyMessageBox::instance()->text().startsWith(langText("Tip.Broadcast targets not removed")));
        QCOMPARE(dlg.targetIds(), QStringList{"D1004"});

        CorsettControl::clearCalls();
        if (next == "refresh") {
            c->onUpdateOrganization(text.data(), text.size());
        } else {
            if (next == "failed start")
                CorsettControl::scriptResult("P_Client_StartTalkBroadcast", -1);
            dlg.startButton()->click();
            QCOMPARE(CBroadcastDlg::isRunning(), next == "start");
        }
        bool left = false;
        for (const CorsettControl::Call &call : CorsettControl::calls("P_Client_RemoveDevFromTalkBroadcast"))
            left = left || (call.args.join(',') == held && call.result == 0);
        QVERIFY(left);
        // before the broadcast began
        if (next == "start") {
            QStringList order;
            for (const CorsettControl::Call &call : CorsettControl::calls())
                if (call.function.contains("TalkBroadcast"))
                    order << call.function;
            QVERIFY(order.indexOf("P_Client_RemoveDevFromTalkBroadcast") >= 0);
            QVERIFY(order.indexOf("P_Client_RemoveDevFromTalkBroadcast") < order.indexOf("P_Client_StartTalkBroadcast"));
        }
        QCOMPARE(dlg.targetIds(), QStringList{"D1004"});
        dlg.onStopBroadcast(false);
        untickAll();
    }
};

QTEST_MAIN(TestBroadcastDlg)
#include "tst_broadcastdlg.moc"
