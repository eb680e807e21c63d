// The alarm configuration page offscreen on the stand-in: documents and device blocks loaded,
// arm all and disarm all written into every block, uploads of the changed documents only, the
// per-channel editor and the linkage policy editor on the real AlarmLink document.
#include <QCheckBox>
#include <QMouseEvent>
#include <QItemSelectionModel>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QValidator>
#include <QToolButton>
#include <QScopeGuard>
#include <QtEndian>

#include "alarmblocks.h"
#include "calarmconfigpanel.h"
#include "calarmdefinedpanel.h"
#include "calarmlinkpanel.h"
#include "calarmmanager.h"
#include "cclient.h"
#include "cdevicemanager.h"
#include "cinisettings.h"
#include "cinitlanguage.h"
#include "localsettings.h"
#include "cline.h"
#include "cmyfiltertreeview.h"
#include "filterwidget.h"
#include "cnode.h"
#include "corsett.h"
#include "corsett_control.h"
#include "doubleclick.h"
#include "modalseam.h"
#include "helper_alarmfixture.h"
#include "modelrows.h"
#include "textroom.h"
#include "xmlalarmdocuments.h"
#include "xmlalarmlink.h"

namespace {

// A channel's alarm type as the merge question names it: by the names the screens show.
QString channelAlarmRecord(const char *typeKey, const QString &deviceId, int channel)
{
    const CClient *client = CClient::instance();
    return CInitLanguage::text("Document.%1 of channel %2 of %3")
        .arg(CInitLanguage::text(typeKey), client->getChannelNameByNo(deviceId, channel), client->getDeviceName(deviceId));
}

// The linkage item the page edits (live alarms read the applied one through the facade).
AlarmLinkItem *editedLink(const QString &id, int type)
{
    const AlarmLinkDevice *device = CClient::instance()->alarmLink()->FindDevice(id.toLocal8Bit().constData());
    return device ? device->FindItem(uint8_t(type)) : nullptr;
}

int32_t i32At(const QByteArray &block, int offset)
{
    return qFromLittleEndian<int32_t>(block.constData() + offset);
}

// Section 0 of every day: enabled, begin h:m:s, end h:m:s.
QString section0(const QByteArray &block, int scheduleOffset, int day)
{
    const int at = scheduleOffset + day * 168;
    QStringList v;
    for (int i = 0; i < 7; ++i)
        v << QString::number(i32At(block, at + 4 * i));
    return v.join(',');
}

QStringList messages()
{
    QStringList out;
    for (const ModalRequest &r : ModalSeam::requests())
        out << r.text;
    return out;
}

using clienttest::findRow;

QList<CorsettControl::Call> blockCalls(const QString &function, const QString &device)
{
    QList<CorsettControl::Call> out;
    for (const CorsettControl::Call &c : CorsettControl::calls(function))
        if (c.args.value(1) == device)
            out << c;
    return out;
}

} // namespace

class TestAlarmConfigPanel : public QObject
{
    Q_OBJECT

private:
    AlarmFixture m_fixture;
    CAlarmConfigPanel *m_page = nullptr;

    void selectType(int code)
    {
        QComboBox *types = m_page->form().m_cmbAlarmType;
        types->setCurrentIndex(types->findData(code));
    }

    // The server's documents read again, with D1003C02's linkage on show.
    CAlarmLinkPanel *refreshedLinkOfD1003C02()
    {
        m_page->onRefresh();
        CAlarmDefinedPanel *editor = m_page->form().m_definedTable;
        editor->showDevice("D1003", nullptr);
        editor->drawer()->setCurrentItem(editor->rows()[1]);
        return editor->linkPanel();
    }

    // D1003C02's motion alarm linking D1001C01 twice (windows 0 and 2) around D1001C02, stored
    // and on show.
    CAlarmLinkPanel *linkOfACameraLinkedTwice()
    {
        const QByteArray read = "<AlarmLink><AlarmDevice id=\"D1003C02\"><MotionDetect resumeTask=\"0\" notice=\"0\" view=\"1\">"
                                "<Policy cameraId=\"D1001C01\" window=\"0\" prePoint=\"1\" stay=\"10\"/>"
                                "<Policy cameraId=\"D1001C02\" window=\"1\" prePoint=\"1\" stay=\"10\"/>"
                                "<Policy cameraId=\"D1001C01\" window=\"2\" prePoint=\"2\" stay=\"20\"/>"
                                "</MotionDetect></AlarmDevice></AlarmLink>";
        if (P_Client_SetServerDocument(5, read.constData(), 0) != 0)
            return nullptr;
        CAlarmLinkPanel *link = refreshedLinkOfD1003C02();
        if (!QTest::qWaitForWindowExposed(m_page) || link->table()->rowCount() != 3)
            return nullptr;
        return link;
    }

    // The operator's edit of one linkage row, "delete N", "stay N" (to 99) or "preset N" (to 7),
    // through the table; false when the row cannot be reached.
    static bool editLinkRow(CAlarmLinkPanel *link, const QString &edit)
    {
        QTableWidget *table = link->table();
        const QStringList how = edit.split(' ');
        const int row = how.at(1).toInt();
        if (how.at(0) == "delete") {
            QWidget *remove = table->cellWidget(row, 5);
            if (!remove)
                return false;
            QTest::mouseClick(remove, Qt::LeftButton);
            return true;
        }
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(row, 1)).center());
        if (link->currentRow() != row)
            return false;
        if (how.at(0) == "stay")
            link->stayEditor()->setValue(99);
        else
            link->presetEditor()->setValue(7);
        return true;
    }

    void runAll(const char *button)
    {
        QSignalSpy done(m_page, &CAlarmConfigPanel::alarmAllFinished);
        m_page->findChild<QPushButton *>(button)->click();
        QVERIFY(m_page->isArming()); // the devices follow one per turn of the event loop
        QVERIFY(done.wait(10000));
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<void *>("void*");
        QVERIFY(m_fixture.setUp());
    }
    void cleanupTestCase() { m_fixture.tearDown(); }

    void init()
    {
        CorsettControl::reset();
        QVERIFY(CClient::instance()->login("127.0.0.1", "9000", "admin", "admin123") >= 0);
        CClient::instance()->updateDeviceInfo();
        m_page = new CAlarmConfigPanel;
        m_page->show();
        ModalSeam::clearRequests();
        CorsettControl::clearCalls();
    }

    void cleanup()
    {
        delete m_page;
        m_page = nullptr;
    }

    void showingLoadsTheDocuments()
    {
        // The demo server's documents: day 08:00-20:00, CoverPrevious off, D1001 armed.
        const Ui_CAlarmConfigPanel &ui = m_page->form();
        QCOMPARE(ui.m_teDayStart->time(), QTime(8, 0));
        QCOMPARE(ui.m_teDayEnd->time(), QTime(20, 0));
        QCOMPARE(ui.m_teNightStart->time(), QTime(20, 0));
        QVERIFY(!ui.m_ckbAutoCover->isChecked());
        QVERIFY(ui.m_ckbEnable->isChecked());
        QVERIFY(CClient::instance()->alarmEnable()->FindDevice("D1001"));
        QVERIFY(!m_page->globalChanged() && !m_page->enableChanged() && !m_page->linkChanged());
        QVERIFY(ui.recordConf_2->isHidden());
        QVERIFY(ui.m_lbDefinCfg->isHidden());
        QCOMPARE(ui.m_teDayStart->displayFormat(), QString("H:mm"));
    }

    // The page's tree shows a device going offline and coming back while the page stands, as
    // the other trees do, its channels with it.
    void treeFollowsDevicesGoingOfflineAndBack()
    {
        const QAbstractItemModel *tree = m_page->tree()->model();
        CDevice *device = CDeviceManager::getDevice("D1002");
        QVERIFY(device && device->status() != 0);
        QVERIFY(!device->isSingleChannel() && !device->channels().isEmpty()); // channel rows of its own
        CChannel *channel = device->channels().first();
        const auto iconOf = [tree](const QString &id) {
            const QModelIndex row = findRow(tree, id);
            return row.isValid() ? row.data(Qt::DecorationRole).value<QIcon>().cacheKey() : qint64(-1);
        };
        const auto reaches = [&](bool online) {
            QTRY_COMPARE(device->status() != 0, online);
            QCOMPARE(iconOf("D1002"), DeviceMaps::instance().icon(device->kind(), online ? 1 : 0).cacheKey());
            // Its channels, which the linkage editor lists, as the live tree shows them.
            QCOMPARE(channel->item(SlotConfig)->icon().cacheKey(), channel->item(SlotLive)->icon().cacheKey());
        };
        reaches(true);
        const qint64 onlineChannel = channel->item(SlotConfig)->icon().cacheKey();
        CorsettControl::setDeviceOnline("D1002", false);
        const auto back = qScopeGuard([] { CorsettControl::setDeviceOnline("D1002", true); });
        reaches(false);
        QVERIFY(channel->item(SlotConfig)->icon().cacheKey() != onlineChannel);
        CorsettControl::setDeviceOnline("D1002", true);
        reaches(true);
        QCOMPARE(channel->item(SlotConfig)->icon().cacheKey(), onlineChannel);
    }

    void hiddenLinkageListIsBuiltButInert()
    {
        const Ui_CAlarmConfigPanel &ui = m_page->form();
        for (QWidget *w : {ui.recordConf_2, static_cast<QWidget *>(ui.m_ckbNoVoice), static_cast<QWidget *>(ui.m_lbVoicePath),
                           static_cast<QWidget *>(ui.m_leVoicePath2), static_cast<QWidget *>(ui.m_btnVoiceBrowse2),
                           static_cast<QWidget *>(ui.widget_3)})
            QVERIFY2(w->isHidden(), qPrintable(w->objectName()));
        QVERIFY(!ui.m_btnModify->isEnabled());
        QCOMPARE(ui.m_btnModify->objectName(), QString("BtnNormal"));
        QCOMPARE(ui.m_btnVoiceBrowse2->text(), QString("..."));

        QStringList codes;
        for (int i = 0; i < ui.m_cmbAlarmType2->count(); ++i)
            codes << ui.m_cmbAlarmType2->itemData(i).toString();
        QCOMPARE(codes.join(' '), QString("3 4 1 19"));
        QCOMPARE(ui.m_cmbWndNo->count(), 10);
        QCOMPARE(ui.m_cmbWndNo->currentIndex(), 0);
        QCOMPARE(ui.m_cmbWndNo->itemText(9), QString("9"));
        QCOMPARE(ui.m_linkList->columnCount(), 6);
        // 160, grown as the screen's DPI draws the letters larger.
        QCOMPARE(ui.m_linkList->columnWidth(1), fontScaled(ui.m_linkList, 160));

        // The modify button shows and hides the window, stay and preset row.
        ui.m_btnModify->setEnabled(true);
        ui.m_btnModify->click();
        QVERIFY(!ui.widget->isHidden());
        ui.m_btnModify->click();
        QVERIFY(ui.widget->isHidden());
        ui.m_btnModify->click();
        QVERIFY(!ui.widget->isHidden());

        // Stay time 1 to 999 starting at 20; preset 1 to 256.
        QCOMPARE(ui.m_editStayTime->text(), QString("20"));
        const QValidator *stay = ui.m_editStayTime->validator();
        QVERIFY(stay);
        const QList<QPair<QString, QValidator::State>> stays{{"1", QValidator::Acceptable},
                                                             {"999", QValidator::Acceptable},
                                                             {"0", QValidator::Intermediate},
                                                             {"1000", QValidator::Invalid},
                                                             {"-5", QValidator::Invalid},
                                                             {"x", QValidator::Invalid}};
        for (auto c : stays) {
            int pos = 0;
            QCOMPARE(int(stay->validate(c.first, pos)), int(c.second));
        }
        ui.m_spPreset->setValue(300);
        QCOMPARE(ui.m_spPreset->value(), 256);
        ui.m_spPreset->setValue(0);
        QCOMPARE(ui.m_spPreset->value(), 1);

        // None of its controls touches a document.
        QTest::keyClicks(ui.m_editStayTime, "5");
        ui.m_cmbAlarmType2->setCurrentIndex(2);
        emit ui.m_linkList->cellClicked(0, 0);
        QVERIFY(!m_page->globalChanged() && !m_page->enableChanged() && !m_page->linkChanged());
    }

    void treeMenuLoadsOnDemand_data()
    {
        QTest::addColumn<QString>("nodeId");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("argument");
        QTest::newRow("department") << "2" << "Alarm.Load devices" << "P_Client_GetDepartment" << "000101";
        QTest::newRow("device") << "D1002" << "Alarm.Load channels" << "P_Client_GetChannels" << "D1002";
    }

    void treeMenuLoadsOnDemand()
    {
        QFETCH(QString, nodeId);
        QFETCH(QString, entry);
        QFETCH(QString, function);
        QFETCH(QString, argument);
        CMyFilterTreeView *tree = m_page->tree();
        const QModelIndex index = findRow(tree->model(), nodeId);
        QVERIFY(index.isValid());
        m_page->onTreeViewRightClicked(index);
        QMenu *menu = m_page->treeMenu();
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().first()->text(), CInitLanguage::instance()->translate(entry));
        menu->close();
        tree->setCurrentIndex(index);
        CorsettControl::clearCalls();
        menu->actions().first()->trigger();
        const auto calls = CorsettControl::calls(function);
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first().args.first(), argument);
        // A second right click offers the one entry of that row again.
        m_page->onTreeViewRightClicked(index);
        QCOMPARE(m_page->treeMenu()->actions().size(), 1);
        m_page->treeMenu()->close();
    }

    void armAllWritesEveryBlock_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("period");
        QTest::newRow("motion, day") << 3 << 5 << 0;
        QTest::newRow("video lost, night") << 1 << 6 << 1;
        QTest::newRow("video cover, day") << 4 << 7 << 0;
    }

    void armAllWritesEveryBlock()
    {
        QFETCH(int, type);
        QFETCH(int, command);
        QFETCH(int, period);
        selectType(type);
        m_page->dayNightChooser()->setCurrentIndex(period);
        runAll("Defend");

        const AlarmBlockLayout *layout = alarmBlockLayout(command);
        const QString range = period == 0 ? "1,8,0,0,20,0,0" : "1,20,0,0,8,0,0";
        for (int channel = 0; channel < 8; ++channel) {
            const QByteArray block = CorsettControl::configBlock(command, "D1001", channel);
            QCOMPARE(block.size(), layout->size);
            QCOMPARE(int(block[0]), 1);
            QCOMPARE(int(block[4]), 3); // the device's own bytes stay
            for (int day = 0; day < 7; ++day)
                QCOMPARE(section0(block, layout->scheduleOffset, day), range);
            QCOMPARE(i32At(block, layout->scheduleOffset + 28 + 4), 12); // section 1 as read
            ChannelAlarmEnable *e = CClient::instance()->alarmEnable()->FindDevice("D1001")->GetChannel(uint8_t(channel));
            const uint8_t flag = type == 3 ? e->GetMotion() : type == 1 ? e->GetLost() : e->GetCover();
            const uint8_t time = type == 3 ? e->GetMotionTime() : type == 1 ? e->GetLostTime() : e->GetCoverTime();
            QCOMPARE(int(flag), 1);
            QCOMPARE(int(time), period);
        }
        // Every device gets a record, channels or not.
        QVERIFY(CClient::instance()->alarmEnable()->FindDevice("D3003"));
        // AlarmEnable goes up, with the message; AlarmGlobal's view flag of the type, set by arm
        // all, was on already, so the server holds AlarmGlobal as it is here and it is not stored.
        QStringList stored;
        for (const CorsettControl::Call &c : CorsettControl::calls("P_Client_SetServerDocument"))
            stored << c.args.value(0);
        QCOMPARE(stored, QStringList{"4"});
        QCOMPARE(messages(), QStringList{"Tip.Upload successfully!"});
        QVERIFY(m_page->unwrittenDevices().isEmpty());
    }

    // Arm all takes the period when it starts: the period edits and the day/night choice wait
    // while it runs, and a period that changes meanwhile reaches no device.
    void armAllTakesThePeriodAtItsStart()
    {
        selectType(3);
        m_page->dayNightChooser()->setCurrentIndex(0);
        XMLAlarmGlobal *global = CClient::instance()->alarmGlobal();
        const AlarmPeriodItem before = *global->period(0);
        const auto restore = qScopeGuard([&] { *global->period(0) = before; });
        QSignalSpy done(m_page, &CAlarmConfigPanel::alarmAllFinished);
        m_page->findChild<QPushButton *>("Defend")->click();
        QVERIFY(m_page->isArming());
        const QList<QWidget *> inputs{m_page->form().m_teDayStart, m_page->form().m_teDayEnd, m_page->form().m_teNightStart,
                                      m_page->form().m_teNightEnd, m_page->dayNightChooser()};
        for (QWidget *input : inputs)
            QVERIFY2(!input->isEnabled(), qPrintable(input->objectName()));
        QCoreApplication::processEvents(); // the first device
        global->period(0)->endHour = 6;
        QVERIFY(done.wait(10000));
        for (QWidget *input : inputs)
            QVERIFY2(input->isEnabled(), qPrintable(input->objectName()));
        const AlarmBlockLayout *layout = alarmBlockLayout(5);
        QSet<QString> ranges;
        int blocks = 0;
        for (const QString &id : DeviceMaps::instance().devices.uniqueKeys()) {
            const QByteArray block = CorsettControl::configBlock(5, id, 0);
            if (block.size() != layout->size)
                continue;
            ++blocks;
            ranges.insert(section0(block, layout->scheduleOffset, 0));
        }
        QVERIFY(blocks > 1);
        QCOMPARE(ranges, QSet<QString>{"1,8,0,0,20,0,0"});
    }

    // A reload asked for while arm all runs (Refresh, the page shown again, a device-list change
    // from the server) waits until every device is armed and the changes went up.
    void reloadsWaitWhileArmingAll_data()
    {
        QTest::addColumn<QString>("reload");
        QTest::newRow("Refresh") << "refresh";
        QTest::newRow("page shown again") << "show";
        QTest::newRow("device list changed") << "devices";
    }
    void reloadsWaitWhileArmingAll()
    {
        QFETCH(QString, reload);
        selectType(3);
        // The server's copy holds no device: a reload taken mid-way would drop every record.
        const QByteArray none = "<AlarmEnable><ByType><MotionDetect enable=\"0\"/><VideoLost enable=\"0\"/>"
                                "<VAnalyze enable=\"0\"/><ExternalAlarm enable=\"0\"/><HumanDetect enable=\"0\"/>"
                                "</ByType><ByDevice/></AlarmEnable>";
        QCOMPARE(P_Client_SetServerDocument(4, none.constData(), 0), 0);
        // That store removed the records arm all changes: the upload asks, and keeps the arming.
        ModalSeam::setAnswerer([](const ModalRequest &r) {
            return r.icon == QMessageBox::Question ? int(QMessageBox::Yes) : int(QMessageBox::Ok);
        });
        const auto unset = qScopeGuard([] { ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); }); });
        QSignalSpy done(m_page, &CAlarmConfigPanel::alarmAllFinished);
        m_page->findChild<QPushButton *>("Defend")->click();
        QVERIFY(m_page->isArming());
        QCoreApplication::processEvents();
        QVERIFY(m_page->isArming());
        if (reload == "refresh") {
            m_page->form().m_btnDefault->click();
        } else if (reload == "show") {
            m_page->hide();
            m_page->show();
        } else {
            CClient::instance()->updateDeviceInfo();
        }
        QVERIFY(done.wait(10000));

        QStringList ids;
        for (const QString &id : DeviceMaps::instance().devices.uniqueKeys())
            if (!id.isEmpty())
                ids << id;
        QVERIFY(ids.size() > 5);
        const QByteArray uploaded = CorsettControl::document(4);
        for (const QString &id : ids) {
            CDevice *device = CDeviceManager::getDevice(id);
            QVERIFY(device);
            DeviceAlarmEnable *record = CClient::instance()->alarmEnable()->FindDevice(id.toLocal8Bit().constData());
            QVERIFY2(record, qPrintable(id));
            for (int c = 0; c < device->channelCount(); ++c)
                QVERIFY2(record->GetChannel(uint8_t(c))->GetMotion() == 1, qPrintable(id));
            QVERIFY2(uploaded.contains("<Device id=\"" + id.toLocal8Bit() + "\""), qPrintable(id));
        }
        QVERIFY(m_page->unwrittenDevices().isEmpty());
        const QStringList told = messages();
        QCOMPARE(told.size(), 2);
        // The devices by their names, as the tree shows them.
        const CClient *client = CClient::instance();
        const QString devices = QStringList{client->getDeviceName("D1001"), client->getDeviceName("D1002"),
                                            client->getDeviceName("D2004")}.join(", ");
        QVERIFY2(told.first().contains(": " + devices + "."), qPrintable(told.first()));
        QVERIFY2(!told.first().contains("ByDevice"), qPrintable(told.first()));
        QCOMPARE(told.last(), QString("Tip.Upload successfully!"));
        QVERIFY(!CClient::instance()->alarmDocumentsHeld());
    }

    // The reload a showing of the page asked for while arm all ran follows arm all's upload. A
    // document that did not go up stays on show with arm all's changes, still to apply, as at
    // any showing; Refresh drops it, as the operator asked.
    void showingWhileArmingKeepsWhatDidNotGoUp_data()
    {
        QTest::addColumn<QString>("reload");
        QTest::addColumn<bool>("kept");
        QTest::newRow("page shown again") << "show" << true;
        QTest::newRow("Refresh") << "refresh" << false;
    }
    void showingWhileArmingKeepsWhatDidNotGoUp()
    {
        QFETCH(QString, reload);
        QFETCH(bool, kept);
        selectType(3);
        QCOMPARE(int(CClient::instance()->alarmEnable()->FindDevice("D1002")->GetChannel(2)->GetMotion()), 0);
        QSignalSpy done(m_page, &CAlarmConfigPanel::alarmAllFinished);
        m_page->findChild<QPushButton *>("Defend")->click();
        QVERIFY(m_page->isArming());
        if (reload == "show") {
            m_page->hide();
            m_page->show();
        } else {
            m_page->form().m_btnDefault->click();
        }
        // AlarmGlobal is as the server holds it (nothing goes); the server's AlarmEnable cannot be
        // read to put the arming onto it.
        const QByteArray before = CorsettControl::document(4);
        CorsettControl::scriptDocumentCopy(4, P_CLIENT_ERR_NO_CONNECT);
        CorsettControl::clearCalls();
        QVERIFY(done.wait(10000));
        QCOMPARE(CorsettControl::calls("P_Client_SetServerDocument").size(), 0);
        QCOMPARE(CorsettControl::document(4), before);
        QCOMPARE(m_page->enableChanged(), kept);
        QCOMPARE(int(CClient::instance()->alarmEnable()->FindDevice("D1002")->GetChannel(2)->GetMotion()), kept ? 1 : 0);
        m_page->onTreePressed(clienttest::findRow(m_page->tree()->model(), "D1002"));
        QCOMPARE(m_page->form().m_definedTable->rows()[2]->unit(3)->choice()->currentIndex(), kept ? 1 : 0);
        if (!kept)
            return;
        // Apply sends it.
        QTest::mouseClick(m_page->form().m_btnApply, Qt::LeftButton);
        QVERIFY(!m_page->hasUnappliedEdits());
        QVERIFY(CorsettControl::document(4).contains("<Device id=\"D1002\""));
        XMLAlarmEnable uploaded;
        QCOMPARE(uploaded.Parse(CorsettControl::document(4).constData()), 0);
        QCOMPARE(int(uploaded.FindDevice("D1002")->GetChannel(2)->GetMotion()), 1);
    }

    // A device that leaves the organisation while arm all runs is named as not armed, and the
    // page does not say that all went up.
    void deviceGoneWhileArmingIsNamed()
    {
        selectType(7);
        const int size = P_Client_GetOrganizationSize();
        QByteArray org(size + 1, '\0');
        QVERIFY(P_Client_GetOrganization(org.data(), size + 1) > 0);
        org.truncate(int(qstrlen(org.constData())));
        const int from = org.indexOf("<Device id=\"D3003\"");
        QVERIFY(from > 0);
        org.remove(from, org.indexOf("</Device>", from) + 9 - from);
        m_page->findChild<QPushButton *>("Defend")->click();
        QSignalSpy done(m_page, &CAlarmConfigPanel::alarmAllFinished);
        CClient::instance()->onUpdateOrganization(org.data(), org.size());
        QVERIFY(!CDeviceManager::getDevice("D3003"));
        QVERIFY(done.wait(10000));
        QCOMPARE(m_page->unwrittenDevices(), QStringList{"D3003"});
        const QStringList shown = messages();
        QVERIFY2(shown.size() == 1 && shown.first().contains("D3003"), qPrintable(shown.join('|')));
        QVERIFY(CClient::instance()->alarmEnable()->FindDevice("D1001")->GetChannel(0)->GetAnylize() == 1);
        CClient::instance()->updateDeviceInfo();
    }

    void disarmAllClearsAndWritesTheNightRange()
    {
        selectType(3);
        runAll("Defend");
        runAll("Undefended");
        const QByteArray block = CorsettControl::configBlock(5, "D1002", 2);
        QCOMPARE(int(block[0]), 0);
        QCOMPARE(section0(block, 868, 3), QString("1,20,0,0,8,0,0"));
        ChannelAlarmEnable *e = CClient::instance()->alarmEnable()->FindDevice("D1002")->GetChannel(2);
        QCOMPARE(int(e->GetMotion()), 0);
        QCOMPARE(int(e->GetMotionTime()), 255);
        QVERIFY(!m_page->form().m_ckbEnable->isChecked());
    }

    void outerAlarmWritesInputThenOutputBlocks()
    {
        selectType(2);
        runAll("Defend");
        QStringList order;
        for (const CorsettControl::Call &c : blockCalls("P_Client_SetDeviceConfig", "D1001"))
            order << c.args.value(0) + "/" + c.args.value(2);
        QCOMPARE(order, (QStringList{"8/0", "10/0", "8/1", "10/1"}));
        DeviceAlarmEnable *r = CClient::instance()->alarmEnable()->FindDevice("D2004");
        QCOMPARE(int(r->GetOutside(1)), 1);
        QCOMPARE(int(r->GetExTime(1)), 0);
        QVERIFY(blockCalls("P_Client_SetDeviceConfig", "D1003").isEmpty()); // no alarm inputs
    }

    void analysisAndHumanSendNoBlock_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("video analysis") << 7;
        QTest::newRow("human detection") << 19;
    }

    void analysisAndHumanSendNoBlock()
    {
        QFETCH(int, type);
        selectType(type);
        runAll("Defend");
        QVERIFY(CorsettControl::calls("P_Client_GetDeviceConfig").isEmpty());
        QVERIFY(CorsettControl::calls("P_Client_SetDeviceConfig").isEmpty());
        ChannelAlarmEnable *e = CClient::instance()->alarmEnable()->FindDevice("D3001")->GetChannel(7);
        QCOMPARE(int(type == 7 ? e->GetAnylize() : e->GetHuman()), 1);
    }

    // A block the device did not hand over whole is never written back: it would reach the
    // device with zeros for the bytes not read. A device that refuses the write stays as it was.
    // Either way the device is named, and the upload of the documents claims no success.
    void blockNotWrittenNamesTheDevice_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("writes");
        QTest::newRow("read fails") << "fails" << QStringList{"1"};
        QTest::newRow("as before, nothing filled") << "as before" << QStringList{"1"};
        QTest::newRow("100 of 2144 bytes") << "short" << QStringList{"1"};
        QTest::newRow("write refused") << "refused" << QStringList{"0", "1"};
    }

    void blockNotWrittenNamesTheDevice()
    {
        QFETCH(QString, answer);
        QFETCH(QStringList, writes);
        selectType(3);
        // Devices go in ascending id order: the first read and write are D0001's channel 0.
        if (answer == "short") {
            const QByteArray head = CorsettControl::configBlock(5, "D0001", 0).left(100);
            QCOMPARE(CClient::instance()->setDeviceConfig("D0001", 0, 5, head.constData(), head.size()), 0);
            CorsettControl::clearCalls();
        } else if (answer == "refused") {
            CorsettControl::scriptResult("P_Client_SetDeviceConfig", -1);
        } else {
            CorsettControl::scriptResult("P_Client_GetDeviceConfig", answer == "fails" ? -1 : 2);
        }
        const QByteArray before = CorsettControl::configBlock(5, "D0001", 0);
        runAll("Defend");
        QCOMPARE(m_page->unwrittenDevices(), QStringList{"D0001"});
        QStringList written;
        for (const CorsettControl::Call &c : blockCalls("P_Client_SetDeviceConfig", "D0001"))
            written << c.args.value(2);
        QCOMPARE(written, writes);
        QCOMPARE(CorsettControl::configBlock(5, "D0001", 0), before);
        QCOMPARE(int(CorsettControl::configBlock(5, "D0001", 1)[0]), 1);
        QCOMPARE(int(CorsettControl::configBlock(5, "D1001", 0)[0]), 1); // the others are written
        QVERIFY(messages().first().contains("D0001"));
        // The arming still goes up (AlarmEnable; AlarmGlobal is as the server holds it), without a
        // success message.
        QCOMPARE(CorsettControl::calls("P_Client_SetServerDocument").size(), 1);
        QCOMPARE(CorsettControl::calls("P_Client_SetServerDocument").first().args.value(0), QString("4"));
        QVERIFY2(!messages().contains("Tip.Upload successfully!"), qPrintable(messages().join('|')));
    }

    void armingOneDeviceLinksEachChannelToItself()
    {
        selectType(3);
        m_page->setDepartAlarmConfig("D1002", true, 1);
        QCOMPARE(m_page->currentDeviceId(), QString("D1002"));
        for (int c = 1; c <= 4; ++c) {
            const QString id = QString("D1002C0%1").arg(c);
            AlarmLinkItem *item = editedLink(id, 3);
            QVERIFY2(item && item->HasPolicy(id.toLatin1().constData()), qPrintable(id));
            QCOMPARE(int(CorsettControl::configBlock(5, "D1002", c - 1)[0]), 1);
            QCOMPARE(section0(CorsettControl::configBlock(5, "D1002", c - 1), 868, 0), QString("1,20,0,0,8,0,0"));
        }
        QVERIFY(m_page->enableChanged() && m_page->linkChanged());
        QVERIFY(blockCalls("P_Client_SetDeviceConfig", "D1001").isEmpty());

        m_page->setDepartAlarmConfig("D1002", false, -1);
        for (int c = 1; c <= 4; ++c) {
            const QByteArray id = QString("D1002C0%1").arg(c).toLatin1();
            AlarmLinkItem *left = editedLink(id, 3);
            QVERIFY2(!left || !left->HasPolicy(id.constData()), id.constData());
            // Emptied items and records go; D1002C01 keeps its video-loss item of the demo document.
            QCOMPARE(CClient::instance()->alarmLink()->HasDevice(id.constData()), c == 1);
            QVERIFY(!left);
        }
        QCOMPARE(int(CorsettControl::configBlock(5, "D1002", 0)[0]), 0);
    }

    // A device shown as a single channel is linked by its device id: arming it again finds that
    // policy and asks nothing.
    void armingASingleChannelDeviceAgainAsksNothing()
    {
        selectType(3);
        m_page->setDepartAlarmConfig("D1004", true, 0);
        m_page->setDepartAlarmConfig("D1004", true, 0);
        QCOMPARE(messages(), QStringList());
        const QString channel = CClient::instance()->getChannelId("D1004", 0, KindChannel);
        AlarmLinkItem *item = editedLink("D1004", 3);
        QVERIFY(item && item->HasPolicy("D1004"));
        QVERIFY(!item->HasPolicy(channel.toLocal8Bit().constData()));
    }

    // A device whose organisation lists fewer channels than it counts (channel 2 of 3 missing):
    // the channel without a row links nothing, and the linkage editor, still on channel 1's
    // row, is not changed for it.
    void armingSkipsTheLinkOfAChannelWithoutARow()
    {
        selectType(3);
        QVERIFY(AlarmFixture::addDevice("D7003", 3, {1, 3}));
        QVERIFY(CClient::instance()->getChannelId("D7003", 1, KindChannel).isEmpty());
        const auto cameras = [](const char *id) {
            QStringList out;
            AlarmLinkItem *item = editedLink(id, 3);
            AlarmLinkPolicy policy;
            for (int r = item ? item->FirstPolicy(&policy) : -1; r == 0; r = item->NextPolicy(&policy))
                out << QString::fromLocal8Bit(policy.cameraId);
            return out;
        };
        m_page->setDepartAlarmConfig("D7003", true, 0);
        QCOMPARE(cameras("D7003C1"), QStringList{"D7003C1"});
        QCOMPARE(cameras("D7003C3"), QStringList{"D7003C3"});
        CAlarmDefinedPanel *editor = m_page->form().m_definedTable;
        editor->drawer()->setCurrentItem(editor->rows()[0]);
        QCOMPARE(editor->linkPanel()->table()->rowCount(), 1);
    }

    // A box shown while a device or a department is armed lets the server's messages in: a
    // device that leaves the organisation meanwhile is armed no further and named, and the
    // documents the arming changes are not read anew under it.
    void deviceLeavingWhileItIsArmed_data()
    {
        QTest::addColumn<bool>("department");
        QTest::newRow("the device") << false;
        QTest::newRow("its department") << true;
    }
    void deviceLeavingWhileItIsArmed()
    {
        QFETCH(bool, department);
        CClient *client = CClient::instance();
        selectType(3);
        QVERIFY(AlarmFixture::addDevice("D7002", 3));
        // The first department of the demo's: North Fleet, with D1001 to D1004 beside it.
        CDepartment *parent = CDeviceManager::getDepartment(2);
        QVERIFY(parent && parent->hasDevice("D7002") && parent->hasDevice("D1001"));
        const QString departmentId = QStringLiteral("2");
        // Channel 1's motion links nine cameras already: its arming finds no window and says so.
        AlarmLinkItem *item = client->alarmLink()->AddDevice("D7002C1")->AddItem(3);
        for (int w = 0; w < 9; ++w) {
            AlarmLinkPolicy policy;
            qstrncpy(policy.cameraId, QByteArray("D1003C0" + QByteArray::number(w + 1)).constData(),
                     sizeof policy.cameraId);
            policy.window = uint8_t(w);
            policy.stay = 20;
            policy.prePoint = 1;
            QCOMPARE(item->AddPolicy(policy), 0);
        }
        // While the box is up, the server's device list changes without the device.
        bool removed = false;
        ModalSeam::setAnswerer([&removed](const ModalRequest &r) {
            if (!removed && r.text == QLatin1String("Tip.All windows are exist!")) {
                removed = true;
                CClient::instance()->updateDeviceInfo();
            }
            return int(QMessageBox::Ok);
        });
        CorsettControl::clearCalls();
        m_page->setDepartAlarmConfig(department ? departmentId : QString("D7002"), true, 0);
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
        QVERIFY(removed);
        QVERIFY(!CDeviceManager::getDevice("D7002"));
        // Its first channel was read before the box, and nothing of it after.
        QCOMPARE(blockCalls("P_Client_GetDeviceConfig", "D7002").size(), 1);
        QVERIFY(m_page->unwrittenDevices().contains("D7002"));
        // The arming's changes are still what the documents hold, for its upload.
        QVERIFY(m_page->enableChanged());
        QVERIFY(client->alarmEnable()->FindDevice("D7002"));
        if (department) {
            // The department's other devices were armed as ever.
            QVERIFY(!blockCalls("P_Client_SetDeviceConfig", "D1001").isEmpty()
                    || !blockCalls("P_Client_SetDeviceConfig", "D1002").isEmpty());
        }
    }

    // A box shown while a department is armed lets input in: a second arming asked for then is
    // refused and told, and the department's devices are armed to the end with the choice asked
    // for first.
    void secondArmingUnderABoxIsRefused()
    {
        CClient *client = CClient::instance();
        selectType(3);
        // D1001's first channel links nine cameras already: its arming finds no window and says so.
        AlarmLinkItem *full = client->alarmLink()->AddDevice("D1001C01")->AddItem(3);
        for (int w = 0; w < 9; ++w) {
            AlarmLinkPolicy policy;
            qstrncpy(policy.cameraId, QByteArray("D2001C0" + QByteArray::number(w)).constData(), sizeof policy.cameraId);
            policy.window = uint8_t(w);
            policy.stay = 20;
            policy.prePoint = 1;
            QCOMPARE(full->AddPolicy(policy), 0);
        }
        bool asked = false;
        ModalSeam::setAnswerer([this, &asked](const ModalRequest &r) {
            if (!asked && r.text == QLatin1String("Tip.All windows are exist!")) {
                asked = true;
                m_page->setDepartAlarmConfig("D1003", false, -1);
            }
            return int(QMessageBox::Ok);
        });
        const auto unset = qScopeGuard([] { ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); }); });
        // North Fleet, with D1001 to D1004, at night.
        m_page->setDepartAlarmConfig("2", true, 1);
        QVERIFY(asked);
        QVERIFY(messages().contains("Tip.Arm all or disarm all is still running: wait until it ends"));
        for (const char *id : {"D1001", "D1002", "D1003", "D1004"}) {
            DeviceAlarmEnable *record = client->alarmEnable()->FindDevice(id);
            QVERIFY(record);
            for (int c = 0; c < CDeviceManager::getDevice(id)->channelCount(); ++c) {
                QCOMPARE(int(record->GetChannel(uint8_t(c))->GetMotion()), 1);
                QCOMPARE(int(record->GetChannel(uint8_t(c))->GetMotionTime()), 1);
                QCOMPARE(int(CorsettControl::configBlock(5, id, c)[0]), 1);
            }
        }
        QVERIFY(!m_page->isArming());
    }

    // Another workstation stores a document between this page's read and its Apply: Apply puts
    // the page's edits onto the server's copy of now, so that what the other changed stays (and
    // what nobody changed goes back as it was read); a record both changed is asked for.
    void applyKeepsAnotherWorkstationsChanges_data()
    {
        QTest::addColumn<int>("type");        // the document the other workstation stores
        QTest::addColumn<QByteArray>("from"); // its change, in the server's text
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<QString>("edit");    // this page's: "motion at night" of D1001's channel 1, "day start"
        QTest::addColumn<int>("answer");      // to the question; 0: none asked
        QTest::addColumn<QByteArrayList>("stored");
        QTest::addColumn<QList<int>>("shown"); // channel 1's motion and video loss choices after it
        const QByteArray mine = "<Channel num=\"1\" motion=\"1\" lost=\"1\" cover=\"0\" anylize=\"0\" motionTime=\"1\" lostTime=\"1\"";
        const QByteArray lostAtNight = "motionTime=\"0\" lostTime=\"1\"";
        const QByteArray lostByDay = "motionTime=\"0\" lostTime=\"0\"";
        const QByteArray motionOn = "<Channel num=\"1\" motion=\"1\" lost=\"1\"";
        const QByteArray motionOff = "<Channel num=\"1\" motion=\"0\" lost=\"1\"";
        const QByteArray theirs = "<Channel num=\"1\" motion=\"0\" lost=\"1\" cover=\"0\" anylize=\"0\" motionTime=\"0\" lostTime=\"1\"";
        const QByteArray untouched = "<Device id=\"D1001\" harddisk=\"0\" outside=\"10\" exTime=\"01\">";
        QTest::newRow("another device's inputs")
            << 4 << QByteArray("<Device id=\"D2004\" harddisk=\"0\" outside=\"11\" exTime=\"10\"/>")
            << QByteArray("<Device id=\"D2004\" harddisk=\"0\" outside=\"11\" exTime=\"30\"/>") << "motion at night" << 0
            << QByteArrayList{"<Device id=\"D2004\" harddisk=\"0\" outside=\"11\" exTime=\"30\"/>", mine, untouched,
                              "<Device id=\"D1002\" harddisk=\"0\" outside=\"1\" exTime=\"0\">"}
            << QList<int>{2, 2};
        QTest::newRow("another channel of the device")
            << 4 << QByteArray("<Channel num=\"2\" motion=\"1\"") << QByteArray("<Channel num=\"2\" motion=\"0\"")
            << "motion at night" << 0 << QByteArrayList{"<Channel num=\"2\" motion=\"0\"", mine, untouched}
            << QList<int>{2, 2};
        // An alarm type is edited with its period: another type of the same channel is another
        // operator's edit, both go up and nothing is asked.
        QTest::newRow("another alarm type of the channel")
            << 4 << lostAtNight << lostByDay << "motion at night" << 0
            << QByteArrayList{"<Channel num=\"1\" motion=\"1\" lost=\"1\" cover=\"0\" anylize=\"0\" motionTime=\"1\" lostTime=\"0\"",
                              untouched}
            << QList<int>{2, 1};
        QTest::newRow("the same alarm type, keep mine") << 4 << motionOn << motionOff << "motion at night"
                                                        << int(QMessageBox::Yes) << QByteArrayList{mine, untouched}
                                                        << QList<int>{2, 2};
        QTest::newRow("the same alarm type, keep theirs") << 4 << motionOn << motionOff << "motion at night"
                                                          << int(QMessageBox::No) << QByteArrayList{theirs, untouched}
                                                          << QList<int>{0, 2};
        QTest::newRow("the same alarm type, cancel") << 4 << motionOn << motionOff << "motion at night"
                                                     << int(QMessageBox::Cancel) << QByteArrayList{theirs} << QList<int>{};
        QTest::newRow("settings: their stay, my day start")
            << 3 << QByteArray("<VideoStay value=\"30\"/>") << QByteArray("<VideoStay value=\"45\"/>") << "day start" << 0
            << QByteArrayList{"<VideoStay value=\"45\"/>", "<Period begintime=\"07:15\" endtime=\"20:00\""} << QList<int>{};
        QTest::newRow("settings: the same period, keep theirs")
            << 3 << QByteArray("<Period begintime=\"08:00\"") << QByteArray("<Period begintime=\"06:00\"") << "day start"
            << int(QMessageBox::No) << QByteArrayList{"<Period begintime=\"06:00\" endtime=\"20:00\""} << QList<int>{};
    }

    void applyKeepsAnotherWorkstationsChanges()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(QString, edit);
        QFETCH(int, answer);
        QFETCH(QByteArrayList, stored);
        QFETCH(QList<int>, shown);
        m_page->onTreePressed(clienttest::findRow(m_page->tree()->model(), "D1001"));
        QCOMPARE(m_page->currentDeviceId(), QString("D1001"));
        const QList<CAlarmChnlDefinedUint *> rows = m_page->form().m_definedTable->rows();
        QComboBox *motion = rows[0]->unit(3)->choice();
        QCOMPARE(motion->currentIndex(), 1); // by day

        // The other workstation's store, after this page read the documents.
        QByteArray other = CorsettControl::document(type);
        QVERIFY2(other.contains(from), other.constData());
        other.replace(from, to);
        QCOMPARE(P_Client_SetServerDocument(type, other.constData(), 0), 0);

        if (edit == "day start")
            m_page->form().m_teDayStart->setTime(QTime(7, 15));
        else
            motion->setCurrentIndex(2);
        QVERIFY(type == 3 ? m_page->globalChanged() : m_page->enableChanged());
        ModalSeam::setAnswerer([answer](const ModalRequest &r) {
            return r.buttons.testFlag(QMessageBox::Cancel) && r.buttons.testFlag(QMessageBox::No) ? answer
                                                                                                    : int(QMessageBox::Ok);
        });
        const auto unset = qScopeGuard([] { ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); }); });
        CorsettControl::clearCalls();
        QTest::mouseClick(m_page->form().m_btnApply, Qt::LeftButton);

        const QByteArray server = CorsettControl::document(type);
        for (const QByteArray &part : stored)
            QVERIFY2(server.contains(part), (part + "\nnot in\n" + server).constData());
        const QList<ModalRequest> asked = ModalSeam::requests();
        if (answer == 0) {
            QCOMPARE(messages(), QStringList{"Tip.Upload successfully!"});
        } else {
            QVERIFY(!asked.isEmpty());
            QCOMPARE(asked.first().icon, QMessageBox::Question);
            const QString record = ": "
                + (type == 3 ? CInitLanguage::text("Document.Day period") : channelAlarmRecord("Alarm.Motion Detect", "D1001", 0)) + ".";
            QVERIFY2(asked.first().text.contains(record), qPrintable(asked.first().text));
        }
        if (answer == int(QMessageBox::Cancel)) {
            // Nothing went up; the edit stays on show, still to apply.
            QVERIFY(CorsettControl::calls("P_Client_SetServerDocument").isEmpty());
            QCOMPARE(server, other);
            QVERIFY(m_page->enableChanged());
            QCOMPARE(motion->currentIndex(), 2);
            return;
        }
        // No keeps the other's value of the one record edited here: the server holds what would
        // go already, and nothing is stored.
        QCOMPARE(CorsettControl::calls("P_Client_SetServerDocument").size(), answer == int(QMessageBox::No) ? 0 : 1);
        QVERIFY(!m_page->globalChanged() && !m_page->enableChanged());
        // The page shows what went up: the other's change where it was kept.
        if (type == 3)
            QCOMPARE(m_page->form().m_teDayStart->time(), answer == int(QMessageBox::No) ? QTime(6, 0) : QTime(7, 15));
        else
            QCOMPARE((QList<int>{m_page->form().m_definedTable->rows()[0]->unit(3)->choice()->currentIndex(),
                                 m_page->form().m_definedTable->rows()[0]->unit(1)->choice()->currentIndex()}),
                     shown);
        // And the next Apply of an edit asks nothing more: the server holds what was read.
        ModalSeam::clearRequests();
        m_page->form().m_ckbAutoCover->click();
        QTest::mouseClick(m_page->form().m_btnApply, Qt::LeftButton);
        QCOMPARE(messages(), QStringList{"Tip.Upload successfully!"});
        for (const QByteArray &part : stored)
            QVERIFY2(CorsettControl::document(type).contains(part), part.constData());
    }

    // The question about a record both workstations changed lets the server's messages in while
    // it is up: what the other workstation stores meanwhile stays too, and the upload asks no
    // more than once.
    void applyKeepsAStoreMadeWhileAsked_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QByteArrayList>("stored");
        const QByteArray mine = "<Channel num=\"1\" motion=\"1\" lost=\"1\" cover=\"0\" anylize=\"0\" motionTime=\"1\" lostTime=\"1\"";
        const QByteArray theirs = "<Channel num=\"1\" motion=\"0\" lost=\"1\" cover=\"0\" anylize=\"0\" motionTime=\"0\" lostTime=\"1\"";
        const QByteArray later = "<Device id=\"D2004\" harddisk=\"0\" outside=\"11\" exTime=\"30\"/>";
        QTest::newRow("arming, keep mine") << 4 << int(QMessageBox::Yes) << QByteArrayList{mine, later};
        QTest::newRow("arming, keep theirs") << 4 << int(QMessageBox::No) << QByteArrayList{theirs, later};
        QTest::newRow("settings, keep mine")
            << 3 << int(QMessageBox::Yes)
            << QByteArrayList{"<Period begintime=\"07:15\" endtime=\"20:00\"", "<VideoStay value=\"45\"/>"};
    }
    void applyKeepsAStoreMadeWhileAsked()
    {
        QFETCH(int, type);
        QFETCH(int, answer);
        QFETCH(QByteArrayList, stored);
        m_page->onTreePressed(clienttest::findRow(m_page->tree()->model(), "D1001"));
        const QList<CAlarmChnlDefinedUint *> rows = m_page->form().m_definedTable->rows();
        // The other workstation's first store: what this page edits (the day period, channel 1's
        // motion detection).
        const QByteArray first = type == 3 ? QByteArray("<Period begintime=\"08:00\"") : QByteArray("<Channel num=\"1\" motion=\"1\" lost=\"1\"");
        const QByteArray firstTo = type == 3 ? QByteArray("<Period begintime=\"06:00\"") : QByteArray("<Channel num=\"1\" motion=\"0\" lost=\"1\"");
        QByteArray other = CorsettControl::document(type);
        QVERIFY2(other.contains(first), other.constData());
        QCOMPARE(P_Client_SetServerDocument(type, other.replace(first, firstTo).constData(), 0), 0);
        if (type == 3)
            m_page->form().m_teDayStart->setTime(QTime(7, 15));
        else
            rows[0]->unit(3)->choice()->setCurrentIndex(2);
        // Its second, of another record, while this page asks.
        const QByteArray second = type == 3 ? QByteArray("<VideoStay value=\"30\"/>")
                                            : QByteArray("<Device id=\"D2004\" harddisk=\"0\" outside=\"11\" exTime=\"10\"/>");
        const QByteArray secondTo = stored.last();
        int asked = 0;
        ModalSeam::setAnswerer([&](const ModalRequest &r) {
            if (r.icon != QMessageBox::Question)
                return int(QMessageBox::Ok);
            if (++asked == 1) {
                QByteArray now = CorsettControl::document(type);
                if (now.contains(second))
                    P_Client_SetServerDocument(type, now.replace(second, secondTo).constData(), 0);
            }
            return answer;
        });
        const auto unset = qScopeGuard([] { ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); }); });
        QTest::mouseClick(m_page->form().m_btnApply, Qt::LeftButton);
        QCOMPARE(asked, 1);
        const QByteArray server = CorsettControl::document(type);
        for (const QByteArray &part : stored)
            QVERIFY2(server.contains(part), (part + "\nnot in\n" + server).constData());
        // No keeps the other's value of the one record edited here: nothing is left to send or tell.
        QCOMPARE(messages().last() == QString("Tip.Upload successfully!"), answer != int(QMessageBox::No));
        QVERIFY(!m_page->hasUnappliedEdits());
    }

    // The first question answered puts the edits onto the other workstation's store; a second
    // round that ends without an upload (the next question cancelled, the next read failed)
    // leaves the document so: the rows show it, the edit still to apply.
    void applyStoppedAfterAMergeShowsTheDocument_data()
    {
        QTest::addColumn<bool>("readFails");
        QTest::newRow("second question cancelled") << false;
        QTest::newRow("second read fails") << true;
    }
    void applyStoppedAfterAMergeShowsTheDocument()
    {
        QFETCH(bool, readFails);
        m_page->onTreePressed(clienttest::findRow(m_page->tree()->model(), "D1001"));
        const QList<CAlarmChnlDefinedUint *> rows = m_page->form().m_definedTable->rows();
        QComboBox *secondMotion = rows[1]->unit(3)->choice();
        QCOMPARE(secondMotion->currentIndex(), 2); // channel 2's motion at night
        // The other workstation: channel 1's motion (which this page edits) off, and channel 2's
        // motion by day.
        QByteArray other = CorsettControl::document(4);
        const QByteArray one = "<Channel num=\"1\" motion=\"1\" lost=\"1\"", two = "motionTime=\"1\" lostTime=\"255\" coverTime=\"0\"";
        QVERIFY(other.contains(one) && other.contains(two));
        other.replace(one, "<Channel num=\"1\" motion=\"0\" lost=\"1\"").replace(two, "motionTime=\"0\" lostTime=\"255\" coverTime=\"0\"");
        QCOMPARE(P_Client_SetServerDocument(4, other.constData(), 0), 0);
        rows[0]->unit(3)->choice()->setCurrentIndex(2);
        int asked = 0;
        ModalSeam::setAnswerer([&](const ModalRequest &r) {
            if (r.icon != QMessageBox::Question)
                return int(QMessageBox::Ok);
            if (++asked > 1)
                return int(QMessageBox::Cancel);
            // While asked: channel 1's motion changed there once more (on by day), or the next
            // read fails.
            if (readFails) {
                CorsettControl::scriptResult("P_Client_GetServerDocument", -1);
            } else {
                QByteArray now = CorsettControl::document(4);
                now.replace("<Channel num=\"1\" motion=\"0\" lost=\"1\"", "<Channel num=\"1\" motion=\"1\" lost=\"1\"");
                P_Client_SetServerDocument(4, now.constData(), 0);
                CorsettControl::clearCalls(); // the other's store is no upload of this page's
            }
            return int(QMessageBox::Yes);
        });
        const auto unset = qScopeGuard([] { ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); }); });
        CorsettControl::clearCalls();
        QTest::mouseClick(m_page->form().m_btnApply, Qt::LeftButton);
        QCOMPARE(asked, readFails ? 1 : 2);
        QVERIFY(CorsettControl::calls("P_Client_SetServerDocument").isEmpty());
        QVERIFY(m_page->enableChanged());
        // The document holds channel 2 as the other workstation stored it: the row says so.
        QCOMPARE(secondMotion->currentIndex(), 1);
        QCOMPARE(rows[0]->unit(3)->choice()->currentIndex(), 2);
    }

    void applyUploadsOnlyChangedDocuments()
    {
        m_page->onApply();
        QVERIFY(CorsettControl::calls("P_Client_SetServerDocument").isEmpty());
        QVERIFY(ModalSeam::requests().isEmpty());

        m_page->form().m_teDayStart->setTime(QTime(7, 15));
        QVERIFY(m_page->globalChanged());
        m_page->onApply();
        const auto uploads = CorsettControl::calls("P_Client_SetServerDocument");
        QCOMPARE(uploads.size(), 1);
        QCOMPARE(uploads[0].args.value(0), QString("3"));
        QVERIFY(CorsettControl::document(3).contains("07:15"));
        QCOMPARE(messages(), QStringList{"Tip.Upload successfully!"});
        QVERIFY(!m_page->globalChanged());
    }

    // An upload that failed leaves its document marked changed: the next Apply sends it again.
    void failedUploadKeepsItsChanges_data()
    {
        QTest::addColumn<bool>("allThree");
        QTest::newRow("AlarmGlobal alone") << false;
        QTest::newRow("all three together") << true;
    }

    void failedUploadKeepsItsChanges()
    {
        QFETCH(bool, allThree);
        m_page->form().m_teDayStart->setTime(QTime(7, 15));
        if (allThree) {
            m_page->onConfigureChagned(4);
            m_page->onConfigureChagned(5);
        }
        CorsettControl::scriptResult("P_Client_SetServerDocument", -1);
        m_page->onApply();
        QCOMPARE(messages().size(), 1);
        QVERIFY2(messages().first().startsWith("Tip.Upload Failed!"), qPrintable(messages().first()));
        QVERIFY(m_page->globalChanged());
        QCOMPARE(m_page->enableChanged(), allThree);
        QCOMPARE(m_page->linkChanged(), allThree);
        QVERIFY(!CorsettControl::document(3).contains("07:15"));

        ModalSeam::clearRequests();
        CorsettControl::clearCalls();
        m_page->onApply();
        // The two marked with no edit are as the server holds them: AlarmGlobal alone goes.
        QCOMPARE(CorsettControl::calls("P_Client_SetServerDocument").size(), 1);
        QVERIFY(CorsettControl::document(3).contains("07:15"));
        QCOMPARE(messages(), QStringList{"Tip.Upload successfully!"});
        QVERIFY(!m_page->globalChanged() && !m_page->enableChanged() && !m_page->linkChanged());
    }

    // A linkage document the server hands out that stops part way (a policy without its window
    // in the second device) is not taken: the linkage read before stays, and it is not uploaded
    // over the server's document until a refresh reads the server's linkage whole.
    void partlyReadLinkageIsNeitherTakenNorUploaded()
    {
        XMLAlarmLink *doc = CClient::instance()->alarmLink();
        QVERIFY(doc->HasDevice("D1001C02") && doc->HasDevice("D1002C01")); // the demo server's
        const QByteArray broken =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AlarmLink>\n"
            "<AlarmDevice id=\"D1003C01\"><MotionDetect resumeTask=\"0\" notice=\"0\" view=\"1\">"
            "<Policy cameraId=\"D1003C01\" window=\"0\" prePoint=\"1\" stay=\"10\"/></MotionDetect></AlarmDevice>\n"
            "<AlarmDevice id=\"D1003C02\"><MotionDetect resumeTask=\"0\" notice=\"0\" view=\"1\">"
            "<Policy cameraId=\"D1003C02\" prePoint=\"1\" stay=\"10\"/></MotionDetect></AlarmDevice>\n"
            "<AlarmDevice id=\"D1003C03\"><VideoLost resumeTask=\"0\" notice=\"0\" view=\"1\"/></AlarmDevice>\n"
            "</AlarmLink>\n";
        QCOMPARE(P_Client_SetServerDocument(5, broken.constData(), 0), 0);
        m_page->onRefresh();
        QVERIFY(!CClient::instance()->alarmDocumentRead(5));
        // Told at the read, naming the document; the page says that what it shows of the
        // linkage is not the server's.
        const QString told = "Tip.Document.Alarm linkage on the server could not be read (error -401)";
        QCOMPARE(messages(), QStringList{told});
        QVERIFY(m_page->notReadNotice()->isVisibleTo(m_page));
        QCOMPARE(m_page->notReadNotice()->text(), told);
        ModalSeam::clearRequests();
        QVERIFY(doc->HasDevice("D1001C02") && doc->HasDevice("D1002C01"));
        QVERIFY(!doc->HasDevice("D1003C01"));
        QVERIFY(CClient::instance()->getAlarmDeviceLink("D1001C02", 3)); // the linkage video still finds it

        // An edit of the linkage with one of AlarmGlobal: AlarmGlobal goes up, the linkage does not.
        m_page->form().m_teDayStart->setTime(QTime(7, 15));
        m_page->onConfigureChagned(5);
        CorsettControl::clearCalls();
        m_page->onApply();
        QStringList types;
        for (const CorsettControl::Call &c : CorsettControl::calls("P_Client_SetServerDocument"))
            types << c.args.value(0);
        QCOMPARE(types, QStringList{"3"});
        QCOMPARE(CorsettControl::document(5), broken);
        QCOMPARE(messages(), QStringList{"Tip.The alarm linkage on the server could not be read"});
        QVERIFY(m_page->linkChanged() && !m_page->globalChanged());

        // Once the server's linkage reads whole, it is taken and an edit goes up again.
        const QByteArray whole = QByteArray(broken).replace("<Policy cameraId=\"D1003C02\" ",
                                                            "<Policy cameraId=\"D1003C02\" window=\"1\" ");
        QCOMPARE(P_Client_SetServerDocument(5, whole.constData(), 0), 0);
        m_page->onRefresh();
        QVERIFY(CClient::instance()->alarmDocumentRead(5));
        QVERIFY(m_page->notReadNotice()->isHidden());
        QVERIFY(doc->HasDevice("D1003C03") && !doc->HasDevice("D1001C02"));
        doc->AddDevice("D1004C01")->AddItem(3)->SetView(1);
        m_page->onConfigureChagned(5);
        ModalSeam::clearRequests();
        m_page->onApply();
        QCOMPARE(messages(), QStringList{"Tip.Upload successfully!"});
        QVERIFY(CorsettControl::document(5).contains("D1003C03"));
        QVERIFY(CorsettControl::document(5).contains("D1004C01"));
        QVERIFY(!m_page->linkChanged());
    }

    // Every alarm document: a server copy that could not be read whole (the fetch failed, or the
    // text stopped part way) leaves the program's copy as it was, and an edit of it is not
    // uploaded over the server's; the others go up, and Apply names what stayed.
    void unreadDocumentIsNotUploaded_data()
    {
        QTest::addColumn<QString>("failure"); // "link down", "refused" (the first fetch) or "part way"
        QTest::addColumn<int>("type");         // the document given part way
        QTest::addColumn<QByteArray>("partWay");
        QTest::addColumn<QString>("held");     // the documents not read
        QTest::newRow("server link down") << "link down" << 0 << QByteArray() << "345";
        QTest::newRow("AlarmGlobal refused") << "refused" << 0 << QByteArray() << "3";
        // Stops at the missing AlarmStay after the notices and VideoStay.
        QTest::newRow("AlarmGlobal part way")
            << "part way" << 3
            << QByteArray("<AlarmGlobal><Notice><MotionDetect sound=\"0\" view=\"0\" file=\"\"/>"
                          "<VideoLost sound=\"0\" view=\"0\" file=\"\"/><VAnalyze sound=\"0\" view=\"0\" file=\"\"/>"
                          "<ExternalAlarm sound=\"0\" view=\"0\" file=\"\"/><HumanDetect sound=\"0\" view=\"0\" file=\"\"/>"
                          "</Notice><Other><VideoStay value=\"45\"/></Other></AlarmGlobal>")
            << "3";
        // Stops at the second device, which has no harddisk.
        QTest::newRow("AlarmEnable part way")
            << "part way" << 4
            << QByteArray("<AlarmEnable><ByType><MotionDetect enable=\"0\"/><VideoLost enable=\"0\"/>"
                          "<VAnalyze enable=\"0\"/><ExternalAlarm enable=\"0\"/><HumanDetect enable=\"0\"/></ByType>"
                          "<ByDevice><Device id=\"D1003\" harddisk=\"0\" outside=\"0\" exTime=\"0\"/>"
                          "<Device id=\"D1004\" outside=\"0\" exTime=\"0\"/></ByDevice></AlarmEnable>")
            << "4";
        // Stops at the second device's policy without its window.
        QTest::newRow("AlarmLink part way")
            << "part way" << 5
            << QByteArray("<AlarmLink><AlarmDevice id=\"D1003C01\"><MotionDetect resumeTask=\"0\" notice=\"0\" view=\"1\">"
                          "<Policy cameraId=\"D1003C01\" window=\"0\" prePoint=\"1\" stay=\"10\"/></MotionDetect></AlarmDevice>"
                          "<AlarmDevice id=\"D1003C02\"><MotionDetect resumeTask=\"0\" notice=\"0\" view=\"1\">"
                          "<Policy cameraId=\"D1003C02\" prePoint=\"1\" stay=\"10\"/></MotionDetect></AlarmDevice></AlarmLink>")
            << "5";
    }

    void unreadDocumentIsNotUploaded()
    {
        QFETCH(QString, failure);
        QFETCH(int, type);
        QFETCH(QByteArray, partWay);
        QFETCH(QString, held);
        const QMap<QChar, QString> texts{{'3', "Tip.The alarm settings on the server could not be read"},
                                         {'4', "Tip.The alarm arming on the server could not be read"},
                                         {'5', "Tip.The alarm linkage on the server could not be read"}};
        CClient *client = CClient::instance();
        QByteArray demo[6];
        for (int t = 3; t <= 5; ++t)
            demo[t] = CorsettControl::document(t);
        // What the program holds of the demo server's documents.
        auto holding = [client] {
            return QStringList{QString::number(client->alarmGlobal()->other()->GetVideoStay()),
                               QString::number(client->alarmGlobal()->notices()->Find(3)->GetSound()),
                               QString::number(client->alarmEnable()->FindDevice("D1001") != nullptr),
                               QString::number(client->alarmEnable()->FindDevice("D1003") != nullptr),
                               QString::number(client->alarmLink()->HasDevice("D1001C02")),
                               QString::number(client->alarmLink()->HasDevice("D1003C01"))};
        };
        const QStringList before = holding();
        QCOMPARE(before, (QStringList{"30", "1", "1", "0", "1", "0"}));

        if (failure == "link down") {
            CorsettControl::setServerLink(false);
            m_page->onRefresh();
            CorsettControl::setServerLink(true);
        } else if (failure == "refused") {
            CorsettControl::scriptResult("P_Client_GetServerDocument", -601);
            m_page->onRefresh();
        } else {
            QCOMPARE(P_Client_SetServerDocument(type, partWay.constData(), 0), 0);
            m_page->onRefresh();
        }
        QByteArray server[6];
        QStringList heldTexts;
        for (int t = 3; t <= 5; ++t) {
            server[t] = CorsettControl::document(t);
            const bool isHeld = held.contains(QString::number(t));
            QCOMPARE(client->alarmDocumentRead(t), !isHeld);
            if (isHeld)
                heldTexts << texts.value(QChar('0' + t));
        }
        QCOMPARE(holding(), before);

        // An edit of each document, then Apply: the held ones stay, the others go up.
        m_page->form().m_teDayStart->setTime(QTime(7, 15));
        client->alarmEnable()->AddDevice("D9001");
        m_page->onConfigureChagned(4);
        client->alarmLink()->AddDevice("D9001C01")->AddItem(3)->SetView(1);
        m_page->onConfigureChagned(5);
        ModalSeam::clearRequests();
        CorsettControl::clearCalls();
        m_page->onApply();
        QString uploaded;
        for (const CorsettControl::Call &c : CorsettControl::calls("P_Client_SetServerDocument"))
            uploaded += c.args.value(0);
        QString others = "345";
        for (const QChar c : held)
            others.remove(c);
        QCOMPARE(uploaded, others);
        for (const QChar c : held)
            QCOMPARE(CorsettControl::document(c.digitValue()), server[c.digitValue()]);
        QCOMPARE(messages(), QStringList{heldTexts.join('\n')});
        QCOMPARE(m_page->globalChanged(), held.contains('3'));
        QCOMPARE(m_page->enableChanged(), held.contains('4'));
        QCOMPARE(m_page->linkChanged(), held.contains('5'));
        // Asked of the facade directly, they stay too.
        ModalSeam::clearRequests();
        const int first = held.at(0).digitValue();
        QCOMPARE(client->uploadAlarmConfig(first, true), 0);
        QCOMPARE(client->uploadAllAlarmConfigs(), 0);
        for (const QChar c : held)
            QCOMPARE(CorsettControl::document(c.digitValue()), server[c.digitValue()]);
        QCOMPARE(messages(), (QStringList{texts.value(held.at(0)), heldTexts.join('\n')}));

        // Once the server's copies read whole, they are taken and an edit goes up again.
        for (int t = 3; t <= 5; ++t)
            QCOMPARE(P_Client_SetServerDocument(t, demo[t].constData(), 0), 0);
        m_page->onRefresh();
        for (int t = 3; t <= 5; ++t)
            QVERIFY(client->alarmDocumentRead(t));
        m_page->onConfigureChagned(4);
        m_page->onConfigureChagned(5);
        m_page->form().m_teDayStart->setTime(QTime(7, 30));
        ModalSeam::clearRequests();
        m_page->onApply();
        QCOMPARE(messages(), QStringList{"Tip.Upload successfully!"});
        QVERIFY(!m_page->globalChanged() && !m_page->enableChanged() && !m_page->linkChanged());
    }

    // A new start whose first load of the organisation failed holds none of the server's alarm
    // documents: nothing of them is uploaded.
    void nothingUploadedBeforeTheDocumentsAreRead()
    {
        delete m_page;
        m_page = nullptr;
        CClient::release();
        CorsettControl::reset();
        CClient *client = CClient::instance();
        client->init();
        QVERIFY(client->login("127.0.0.1", "9000", "admin", "admin123") >= 0);
        CorsettControl::scriptResult("P_Client_GetOrganizationSize", -601);
        client->updateDeviceInfo();
        client->alarmLink()->AddDevice("D1003C01")->AddItem(3); // one edit
        ModalSeam::clearRequests();
        CorsettControl::clearCalls();
        QCOMPARE(client->uploadAlarmConfig(5, true), 0);
        QCOMPARE(client->uploadAllAlarmConfigs(), 0);
        QVERIFY(CorsettControl::calls("P_Client_SetServerDocument").isEmpty());
        QCOMPARE(messages(), (QStringList{"Tip.The alarm linkage on the server could not be read",
                                          "Tip.The alarm settings on the server could not be read\n"
                                          "Tip.The alarm arming on the server could not be read\n"
                                          "Tip.The alarm linkage on the server could not be read"}));
        QVERIFY(CorsettControl::document(5).contains("D1001C02"));

        // The next load reads them.
        client->updateDeviceInfo();
        for (int type = 3; type <= 5; ++type)
            QVERIFY(client->alarmDocumentRead(type));
    }

    // Choosing another alarm type shows its settings and sound file; that is no edit, and only
    // an edit of the path marks AlarmGlobal changed.
    void choosingTheTypeIsNoEdit()
    {
        CClient *client = CClient::instance();
        client->setAlarmSound(3, QStringLiteral("motion.wav"));
        client->setAlarmSound(4, QStringLiteral("cover.wav"));
        client->setAlarmSound(1, QString());
        QLineEdit *path = m_page->form().m_leMusicPath;
        for (int type : {4, 3, 1, 4}) {
            selectType(type);
            QCOMPARE(path->text(), client->alarmSounds().value(type));
            QVERIFY(!m_page->globalChanged());
        }
        path->setText(QStringLiteral("other.wav"));
        QVERIFY(m_page->globalChanged());
        QCOMPARE(client->alarmSounds().value(4), QString("other.wav"));

        // Refresh reads the sound files back from "sound.ini": the path an edit had put there
        // goes, and that is no edit either.
        m_page->onRefresh();
        QCOMPARE(path->text(), client->alarmSounds().value(4));
        QVERIFY(path->text() != QString("other.wav"));
        QVERIFY(!m_page->globalChanged());
    }

    // The sound file typed on the page is what live alarms play once it is applied, not before;
    // Refresh drops it, and they play the stored one again. An Apply cancelled at the question
    // about another workstation's change applies nothing: not the sound file either, which stays
    // out of "sound.ini" and is dropped by Refresh like the rest of the edits.
    void soundFileEditIsHeardOnceApplied_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("applied") << "applied";
        QTest::newRow("refreshed") << "refreshed";
        QTest::newRow("cancelled at the question, refreshed") << "cancelled";
        QTest::newRow("another program's file kept at the question") << "kept";
    }
    void soundFileEditIsHeardOnceApplied()
    {
        QFETCH(QString, then);
        CClient *client = CClient::instance();
        selectType(3);
        const QString stored = client->appliedAlarmSounds().value(3);
        QVERIFY(!stored.isEmpty());
        const QString file = LocalSettings::soundIniPath(CClient::appPath());
        const auto restore = qScopeGuard([&] {
            CIniSettings ini(file);
            ini.setValue("MOTION_DETECT/Path", stored);
            ini.commit();
            client->loadAlarmSoundPaths();
        });
        QLineEdit *path = m_page->form().m_leMusicPath;
        path->setText("/tmp/edited motion.wav"); // as the browse button puts it
        QVERIFY(m_page->globalChanged());
        CAlarmManager manager;
        auto heard = [this, &manager] {
            m_fixture.sounds.played.clear();
            manager.onAlarmEmited(enum_P_Client_AlarmMsg(3), "D1001", 0, 1, 0);
            return m_fixture.sounds.played;
        };
        QCOMPARE(heard(), QStringList{stored});
        if (then == "cancelled") {
            // The day period edited here and stored meanwhile by another workstation: asked.
            QByteArray other = CorsettControl::document(3);
            QVERIFY(other.contains("<Period begintime=\"08:00\""));
            other.replace("<Period begintime=\"08:00\"", "<Period begintime=\"06:00\"");
            QCOMPARE(P_Client_SetServerDocument(3, other.constData(), 0), 0);
            m_page->form().m_teDayStart->setTime(QTime(7, 15));
            int questions = 0;
            ModalSeam::setAnswerer([&questions](const ModalRequest &r) {
                if (r.icon != QMessageBox::Question)
                    return int(QMessageBox::Ok);
                ++questions;
                return int(QMessageBox::Cancel);
            });
            const auto unset = qScopeGuard([] { ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); }); });
            QTest::mouseClick(m_page->form().m_btnApply, Qt::LeftButton);
            QCOMPARE(questions, 1);
            QCOMPARE(CorsettControl::document(3), other);
            QCOMPARE(heard(), QStringList{stored});
            QCOMPARE(CIniSettings(file).value("MOTION_DETECT/Path").toString(), stored);
            QVERIFY(m_page->globalChanged());
        }
        if (then == "kept") {
            // Only the sound file was edited, and another program chose another file meanwhile:
            // No keeps the other's, so nothing of this Apply is stored, put in use or told.
            CIniSettings ini(file);
            ini.setValue("MOTION_DETECT/Path", "/tmp/other motion.wav");
            QVERIFY(ini.commit());
            ModalSeam::clearRequests();
            CorsettControl::clearCalls();
            ModalSeam::setAnswerer([](const ModalRequest &r) {
                return int(r.icon == QMessageBox::Question ? QMessageBox::No : QMessageBox::Ok);
            });
            const auto unset = qScopeGuard([] { ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); }); });
            QTest::mouseClick(m_page->form().m_btnApply, Qt::LeftButton);
            QVERIFY(CorsettControl::calls("P_Client_SetServerDocument").isEmpty());
            QCOMPARE(ModalSeam::requests().size(), 1);
            QCOMPARE(ModalSeam::requests().first().icon, QMessageBox::Question);
            QCOMPARE(CIniSettings(file).value("MOTION_DETECT/Path").toString(), QString("/tmp/other motion.wav"));
            QCOMPARE(path->text(), QString("/tmp/other motion.wav"));
            QVERIFY(!m_page->globalChanged());
        } else if (then == "applied") {
            // Only the sound file was edited: the server holds AlarmGlobal as it is here and
            // nothing is stored, but the Apply put the file in use and in "sound.ini", and says so.
            ModalSeam::clearRequests();
            CorsettControl::clearCalls();
            QTest::mouseClick(m_page->form().m_btnApply, Qt::LeftButton);
            QVERIFY(CorsettControl::calls("P_Client_SetServerDocument").isEmpty());
            QCOMPARE(CIniSettings(file).value("MOTION_DETECT/Path").toString(), QString("/tmp/edited motion.wav"));
            QCOMPARE(messages(), QStringList{"Tip.Upload successfully!"});
            QVERIFY(!m_page->globalChanged());
        } else {
            QTest::mouseClick(m_page->form().m_btnDefault, Qt::LeftButton);
        }
        const QString inUse = then == "applied" ? QString("/tmp/edited motion.wav")
                              : then == "kept"  ? QString("/tmp/other motion.wav")
                                                : stored;
        QCOMPARE(heard(), QStringList{inUse});
        if (then != "applied" && then != "kept") {
            selectType(3);
            QCOMPARE(path->text(), stored);
        }
        client->setAlarmSound(3, stored);
        m_page->form().m_ckbAutoCover->click();
        m_page->onApply(); // the fixture's sound file stays as it was
    }

    // The sound file's browse asks its file dialog as every box is asked, so it stands over the
    // window in use and a test can answer it; a cancelled choice leaves the path as it was.
    void soundFileBrowseIsAsked()
    {
        selectType(3);
        QLineEdit *path = m_page->form().m_leMusicPath;
        path->setText("/tmp/kept motion.wav");
        ModalSeam::clearRequests();
        ModalSeam::setAnswerer([](const ModalRequest &r) {
            return r.kind == ModalRequest::Dialog ? int(QDialog::Rejected) : int(QMessageBox::Ok);
        });
        // A dialog shown past the seam would stand until someone closes it: closed here, so the
        // check below fails rather than the run hanging.
        QTimer closer;
        connect(&closer, &QTimer::timeout, [] {
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
        });
        closer.start(2000);
        m_page->form().m_btnVoiceBrowse->click();
        QCOMPARE(path->text(), QString("/tmp/kept motion.wav"));
        QVERIFY(!ModalSeam::requests().isEmpty());
        QCOMPARE(ModalSeam::requests().last().objectName, QString("alarmSoundFileDialog"));
    }

    // Another program on the folder (or a hand edit) changes the sound file of another type in
    // "sound.ini" while the page edits one: Apply writes the path edited here, and the other's
    // path stays as it wrote it.
    void applyWritesOnlyTheSoundEdited()
    {
        CClient *client = CClient::instance();
        const QString file = LocalSettings::soundIniPath(CClient::appPath());
        const QString motion = client->appliedAlarmSounds().value(3), cover = client->appliedAlarmSounds().value(4);
        const auto restore = qScopeGuard([&] {
            CIniSettings ini(file);
            ini.setValue("MOTION_DETECT/Path", motion);
            ini.setValue("VIDEO_SHELTER/Path", cover);
            ini.commit();
            client->loadAlarmSoundPaths();
        });
        selectType(3);
        m_page->form().m_leMusicPath->setText("/tmp/edited motion.wav");
        {
            CIniSettings ini(file);
            ini.setValue("VIDEO_SHELTER/Path", "/theirs/cover.wav");
        }
        QTest::mouseClick(m_page->form().m_btnApply, Qt::LeftButton);
        CIniSettings ini(file);
        QCOMPARE(ini.value("MOTION_DETECT/Path").toString(), QString("/tmp/edited motion.wav"));
        QCOMPARE(ini.value("VIDEO_SHELTER/Path").toString(), QString("/theirs/cover.wav"));
    }

    // The motion sound file changed on the page ("mine", none: not edited here) and in
    // "sound.ini" by another program on the folder ("there", none: not changed there) since the
    // page read it, then an Apply. Only where both changed it, each to another file, is the
    // operator asked (answers: Yes keeps this program's path, No takes the file's; the other
    // program writes again while the first question stands where "again" is given); a path
    // spelt otherwise is the same file. The page, live alarms and the file then agree.
    void soundFileChangedHereAndThere_data()
    {
        QTest::addColumn<QString>("mine");
        QTest::addColumn<QString>("there");
        QTest::addColumn<QString>("again");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QString>("result");
        const QList<int> none;
        const int yes = QMessageBox::Yes, no = QMessageBox::No;
        QTest::newRow("changed here only") << "/here/motion.wav" << "" << "" << none << "/here/motion.wav";
        QTest::newRow("changed there only") << "" << "/there/motion.wav" << "" << none << "/there/motion.wav";
        QTest::newRow("both, Yes") << "/here/motion.wav" << "/there/motion.wav" << "" << QList<int>{yes} << "/here/motion.wav";
        QTest::newRow("both, No") << "/here/motion.wav" << "/there/motion.wav" << "" << QList<int>{no} << "/there/motion.wav";
        QTest::newRow("both, written again at the question")
            << "/here/motion.wav" << "/there/motion.wav" << "/there/again.wav" << QList<int>{yes, no} << "/there/again.wav";
        QTest::newRow("both to the same file") << "/new/motion.wav" << "/new/motion.wav" << "" << none << "/new/motion.wav";
        QTest::newRow("both to the same file, spelt otherwise there")
            << "/new/motion.wav" << "/new//./motion.wav" << "" << none << "/new//./motion.wav";
        QTest::newRow("the read file spelt otherwise here, changed there")
            << "respelt" << "/there/motion.wav" << "" << none << "/there/motion.wav";
    }
    void soundFileChangedHereAndThere()
    {
        QFETCH(QString, mine);
        QFETCH(QString, there);
        QFETCH(QString, again);
        QFETCH(QList<int>, answers);
        QFETCH(QString, result);
        CClient *client = CClient::instance();
        const QString file = LocalSettings::soundIniPath(CClient::appPath());
        const QString stored = client->appliedAlarmSounds().value(3);
        QVERIFY(stored.contains("/sound/"));
        const auto restore = qScopeGuard([&] {
            CIniSettings ini(file);
            ini.setValue("MOTION_DETECT/Path", stored);
            ini.commit();
            client->loadAlarmSoundPaths();
        });
        const auto writeThere = [&file](const QString &path) {
            CIniSettings ini(file);
            ini.setValue("MOTION_DETECT/Path", path);
            return ini.commit();
        };
        selectType(3);
        QLineEdit *path = m_page->form().m_leMusicPath;
        if (mine == "respelt")
            path->setText(QString(stored).replace("/sound/", "/sound/./"));
        else if (!mine.isEmpty())
            path->setText(mine);
        m_page->form().m_ckbAutoCover->click(); // an edit of AlarmGlobal either way
        if (!there.isEmpty())
            QVERIFY(writeThere(there));
        QList<int> given = answers;
        int questions = 0;
        ModalSeam::setAnswerer([&](const ModalRequest &r) {
            if (r.icon != QMessageBox::Question)
                return int(QMessageBox::Ok);
            ++questions;
            if (r.defaultButton != QMessageBox::No || given.isEmpty())
                return int(QMessageBox::Cancel);
            if (questions == 1 && !again.isEmpty())
                writeThere(again);
            return given.takeFirst();
        });
        const auto unset = qScopeGuard([] { ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); }); });
        QTest::mouseClick(m_page->form().m_btnApply, Qt::LeftButton);
        QCOMPARE(questions, answers.size());
        QVERIFY(given.isEmpty());
        QCOMPARE(CIniSettings(file).value("MOTION_DETECT/Path").toString(), result);
        QVERIFY(!m_page->globalChanged());
        // What the page shows and live alarms play is the file's.
        QVERIFY(LocalSettings::samePath(path->text(), result));
        QVERIFY(LocalSettings::samePath(client->appliedAlarmSounds().value(3), result));
        CAlarmManager manager;
        m_fixture.sounds.played.clear();
        manager.onAlarmEmited(enum_P_Client_AlarmMsg(3), "D1001", 0, 1, 0);
        QCOMPARE(m_fixture.sounds.played.size(), 1);
        QVERIFY(LocalSettings::samePath(m_fixture.sounds.played.first(), result));
        // Another Apply with nothing of the sound changed asks nothing and keeps the file.
        questions = 0;
        m_page->form().m_ckbAutoCover->click();
        QTest::mouseClick(m_page->form().m_btnApply, Qt::LeftButton);
        QCOMPARE(questions, 0);
        QCOMPARE(CIniSettings(file).value("MOTION_DETECT/Path").toString(), result);
    }

    void refreshReloadsTheServerCopies()
    {
        CClient::instance()->alarmGlobal()->period(0)->beginHour = 3;
        m_page->form().m_ckbAutoCover->click();
        QVERIFY(m_page->globalChanged());
        m_page->onRefresh();
        QCOMPARE(CClient::instance()->alarmGlobal()->period(0)->beginHour, 8);
        QCOMPARE(m_page->form().m_teDayStart->time(), QTime(8, 0));
        QVERIFY(!m_page->form().m_ckbAutoCover->isChecked());
    }

    void serialSwitch_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("on");
        QTest::newRow("true") << "true" << true;
        QTest::newRow("1") << "1" << true;
        QTest::newRow("false") << "false" << false;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("absent") << "" << false;
    }

    void serialSwitch()
    {
        QFETCH(QString, stored);
        QFETCH(bool, on);
        m_fixture.writeConfig({{"ComEnable", stored}});
        m_page->hide();
        m_page->show();
        QCOMPARE(m_page->form().m_ckbCom->isChecked(), on);
        QCOMPARE(m_page->form().btnCom->isEnabled(), on);
        m_page->form().m_ckbCom->click();
        QCOMPARE(m_page->form().btnCom->isEnabled(), !on);
        CIniSettings ini(m_fixture.appDir() + "/Config.ini");
        QCOMPARE(ini.value("LocalSet_Info/ComEnable").toString(), on ? QString("false") : QString("true"));
    }

    void perChannelEditorRowsAndChain()
    {
        m_page->onTreePressed(QModelIndex()); // not a device row: nothing
        QCOMPARE(m_page->currentDeviceId(), QString());
        CAlarmDefinedPanel *editor = m_page->form().m_definedTable;
        QSignalSpy changes(editor, &CAlarmDefinedPanel::definedStatusChanged);
        editor->showDevice("D1001", CClient::instance()->alarmEnable()->FindDevice("D1001"));
        QCOMPARE(changes.count(), 0); // filling sends nothing
        const QList<CAlarmChnlDefinedUint *> rows = editor->rows();
        QCOMPARE(rows.size(), 10);
        QCOMPARE(rows[0]->unitTypes(), (QList<int>{3, 1, 4, 7, 19}));
        QCOMPARE(rows[9]->unitTypes(), QList<int>{2});
        // Demo document: channel 2 motion at night, channel 1 video lost at night, input 1 by day.
        QCOMPARE(rows[1]->unit(3)->choice()->currentIndex(), 2);
        QCOMPARE(rows[0]->unit(1)->choice()->currentIndex(), 2);
        QCOMPARE(rows[0]->unit(4)->choice()->currentIndex(), 0);
        QCOMPARE(rows[8]->unit(2)->choice()->currentIndex(), 1);

        rows[2]->unit(1)->choice()->setCurrentIndex(1);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes[0][0].toString(), QString("D1001C03"));
        QCOMPARE(changes[0][1].toInt(), 1);
        QCOMPARE(changes[0][2].toInt(), 1);
        ChannelAlarmEnable *e = CClient::instance()->alarmEnable()->FindDevice("D1001")->GetChannel(2);
        QCOMPARE(int(e->GetLost()), 1);
        QCOMPARE(int(e->GetLostTime()), 0);
        QVERIFY(m_page->enableChanged());
        rows[2]->unit(1)->choice()->setCurrentIndex(0);
        QCOMPARE(int(e->GetLost()), 0);
        QCOMPARE(int(e->GetLostTime()), 255);
    }

    // A refresh shows the server's arming of the device on show, alarm inputs included, and
    // marks nothing changed: the operator has edited nothing.
    // The settings shown are those of the device the tree highlights, whatever moved the
    // highlight.
    void settingsFollowTheHighlightedDevice_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("arrow key") << "key";
        QTest::newRow("right click") << "right click";
    }
    void settingsFollowTheHighlightedDevice()
    {
        QFETCH(QString, how);
        CMyFilterTreeView *tree = m_page->tree();
        QVERIFY(QTest::qWaitForWindowExposed(m_page));
        const QModelIndex first = clienttest::findRow(tree->model(), "D1001");
        QVERIFY(first.isValid());
        tree->scrollTo(first);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(first).center());
        QCOMPARE(m_page->currentDeviceId(), QString("D1001"));
        const QModelIndex next = first.sibling(first.row() + 1, 0);
        const QString nextId = next.data(NodeIdRole).toString();
        QVERIFY(!nextId.isEmpty() && nextId != "D1001");
        if (how == "key") {
            tree->setFocus();
            QTest::keyClick(tree, Qt::Key_Down);
        } else {
            QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, tree->visualRect(next).center());
        }
        QCOMPARE(tree->currentIndex(), next);
        QCOMPARE(m_page->currentDeviceId(), nextId);
        QCOMPARE(m_page->form().m_definedTable->deviceId(), nextId);
    }

    // The page shows and acts on the highlighted device only: a filter that hides the device
    // (no row is highlighted then) or a department highlighted shows no device's rows.
    void noDeviceShownWithoutAHighlightedDevice_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("filter hides the device") << "filter";
        QTest::newRow("department highlighted") << "department";
    }
    void noDeviceShownWithoutAHighlightedDevice()
    {
        QFETCH(QString, how);
        CMyFilterTreeView *tree = m_page->tree();
        QVERIFY(QTest::qWaitForWindowExposed(m_page));
        FilterWidget *filter = m_page->findChild<FilterWidget *>();
        QVERIFY(filter);
        const auto clear = qScopeGuard([filter] { filter->lineEdit()->clear(); });
        const QModelIndex device = clienttest::findRow(tree->model(), "D1001");
        QVERIFY(device.isValid());
        tree->scrollTo(device);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(device).center());
        QCOMPARE(m_page->currentDeviceId(), QString("D1001"));
        QVERIFY(!m_page->form().m_definedTable->rows().isEmpty());
        if (how == "filter") {
            QTest::keyClicks(filter->lineEdit(), "Tr");
            QTRY_VERIFY(!clienttest::findRow(tree->model(), "D1001").isValid());
            QVERIFY(!tree->currentIndex().isValid());
        } else {
            const QModelIndex department = device.parent();
            QVERIFY(department.isValid());
            QCOMPARE(department.data(NodeKindRole).toInt(), int(KindDepartment));
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(department).center());
            QCOMPARE(tree->currentIndex(), department);
        }
        QVERIFY(m_page->currentDeviceId().isEmpty());
        QVERIFY(m_page->form().m_definedTable->deviceId().isEmpty());
        QVERIFY(m_page->form().m_definedTable->rows().isEmpty());
        if (how != "department")
            return;
        // Arming the highlighted department shows each of its devices in turn as it goes, and
        // then the highlighted row again.
        m_page->setChooseOrgAlarm(true, 0);
        QVERIFY(m_page->currentDeviceId().isEmpty());
        QVERIFY(m_page->form().m_definedTable->rows().isEmpty());
    }

    void refreshShowsTheServerArmingWithoutMarkingIt_data()
    {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<QList<int>>("shown"); // channel 1 motion, channel 1 video lost, input 1, input 2
        QTest::addColumn<bool>("deviceList");    // read at a device-list change instead of Refresh
        const QByteArray choicesFrom = "outside=\"10\" exTime=\"01\">\n            <Channel num=\"1\" motion=\"1\" lost=\"1\"";
        const QByteArray choicesTo = "outside=\"01\" exTime=\"01\">\n            <Channel num=\"1\" motion=\"0\" lost=\"1\"";
        QTest::newRow("the device's record gone") << QByteArray("<Device id=\"D1001\"") << QByteArray("<Device id=\"D1009\"")
                                                  << QList<int>{0, 0, 0, 0} << false;
        QTest::newRow("other choices") << choicesFrom << choicesTo << QList<int>{0, 2, 0, 2} << false;
        QTest::newRow("other choices, device list changed") << choicesFrom << choicesTo << QList<int>{0, 2, 0, 2} << true;
    }
    void refreshShowsTheServerArmingWithoutMarkingIt()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(QList<int>, shown);
        QFETCH(bool, deviceList);
        m_page->onTreePressed(clienttest::findRow(m_page->tree()->model(), "D1001"));
        QCOMPARE(m_page->currentDeviceId(), QString("D1001"));
        const QList<CAlarmChnlDefinedUint *> rows = m_page->form().m_definedTable->rows();
        auto choices = [&rows] {
            return QList<int>{rows[0]->unit(3)->choice()->currentIndex(), rows[0]->unit(1)->choice()->currentIndex(),
                              rows[8]->unit(2)->choice()->currentIndex(), rows[9]->unit(2)->choice()->currentIndex()};
        };
        QCOMPARE(choices(), (QList<int>{1, 2, 1, 0}));
        QByteArray text = CorsettControl::document(4);
        QVERIFY2(text.contains(from), text.constData());
        text.replace(from, to);
        QCOMPARE(P_Client_SetServerDocument(4, text.constData(), 0), 0);
        if (deviceList)
            CClient::instance()->updateDeviceInfo();
        else
            m_page->onRefresh();
        QCOMPARE(choices(), shown);
        QVERIFY(!m_page->enableChanged());
        QCOMPARE(CClient::instance()->alarmEnable()->FindDevice("D1001") != nullptr, !to.contains("D1009"));
        // An edit of the operator is marked as ever.
        rows[0]->unit(3)->choice()->setCurrentIndex(1);
        QVERIFY(m_page->enableChanged());
    }

    void oddPeriodShowsNotArmed()
    {
        DeviceAlarmEnable *r = CClient::instance()->alarmEnable()->FindDevice("D1001");
        r->GetChannel(0)->SetMotion(1);
        r->GetChannel(0)->SetMotionTime(7);
        CAlarmDefinedPanel *editor = m_page->form().m_definedTable;
        editor->showDevice("D1001", r);
        QCOMPARE(editor->rows()[0]->unit(3)->choice()->currentIndex(), 0);
        editor->showDevice("D9999", r);
        QVERIFY(editor->rows().isEmpty());
    }

    // Channels beyond the 256 a record holds neither show nor change another channel's entry.
    void channelsBeyondTheRecordHaveNoChoice()
    {
        QVERIFY(AlarmFixture::addDevice(QStringLiteral("DBIG"), 258));
        DeviceAlarmEnable *record = CClient::instance()->alarmEnable()->AddDevice("DBIG");
        record->GetChannel(0)->SetMotion(1);
        record->GetChannel(0)->SetMotionTime(1);
        CAlarmDefinedPanel *editor = m_page->form().m_definedTable;
        editor->showDevice("DBIG", record);
        QCOMPARE(editor->rows().size(), 258);
        QCOMPARE(editor->rows()[0]->unit(3)->choice()->currentIndex(), 2);
        QVERIFY(editor->rows()[0]->unit(3)->isEnabled());
        CAlarmChnlDefinedUint *beyond = editor->rows()[256];
        QCOMPARE(beyond->number(), 256);
        QCOMPARE(beyond->unit(3)->choice()->currentIndex(), 0);
        QVERIFY(!beyond->unit(3)->isEnabled());
        // A change for it (the editor's signal, as a program would send it) is refused.
        m_page->onDefinedChanged(beyond->chlId(), 3, 1);
        QCOMPARE(int(record->GetChannel(0)->GetMotion()), 1);
        QCOMPARE(int(record->GetChannel(0)->GetMotionTime()), 1);
        QVERIFY(!m_page->enableChanged());
        m_page->onDefinedChanged(editor->rows()[1]->chlId(), 3, 1);
        QVERIFY(m_page->enableChanged());
        QCOMPARE(int(record->GetChannel(1)->GetMotion()), 1);
        CClient::instance()->alarmEnable()->RemoveDevice("DBIG");
        CClient::instance()->updateDeviceInfo();
    }

    void pressingRowsMovesTheLinkageEditor()
    {
        CAlarmDefinedPanel *editor = m_page->form().m_definedTable;
        editor->showDevice("D1001", nullptr);
        CAlarmLinkPanel *link = editor->linkPanel();
        QVERIFY(link->isHidden());
        CAlarmChnlDefinedUint *row = editor->rows()[1];
        editor->drawer()->setCurrentItem(row);
        QVERIFY(link->isVisible());
        QCOMPARE(editor->drawer()->boxLayout()->indexOf(link), editor->drawer()->boxLayout()->indexOf(row) + 1);
        QCOMPARE(link->sourceId(), QString("D1001C02"));
        editor->drawer()->setCurrentItem(row);
        QVERIFY(link->isHidden());
        editor->drawer()->setCurrentItem(row);
        QVERIFY(link->isVisible());
        editor->drawer()->setCurrentItem(editor->rows()[3]);
        QCOMPARE(editor->drawer()->boxLayout()->indexOf(link),
                 editor->drawer()->boxLayout()->indexOf(editor->rows()[3]) + 1);
    }

    void linkageEditorOnTheDocument()
    {
        CAlarmLinkPanel link;
        QSignalSpy changed(&link, &CAlarmLinkPanel::configureChanged);
        link.setLinkChannel("D1002C02");
        QCOMPARE(link.table()->rowCount(), 0);
        QCOMPARE(link.stayEditor()->minimum(), 10);
        QCOMPARE(link.stayEditor()->maximum(), 999);
        // The policy keeps its preset in one byte: the box goes to 255, and 256 is neither
        // typed nor set, so what is stored is what the table shows.
        QCOMPARE(link.presetEditor()->minimum(), 1);
        QCOMPARE(link.presetEditor()->maximum(), 255);
        // No row is current: the editors take no typing.
        QVERIFY(!link.presetEditor()->isEnabled() && !link.stayEditor()->isEnabled()
                && !link.windowChooser()->isEnabled());
        link.presetEditor()->setValue(256);
        QCOMPARE(link.presetEditor()->value(), 255);
        for (int c = 1; c <= 3; ++c)
            link.appendLinkChannel(QString("D1001C0%1").arg(c));
        QCOMPARE(changed.count(), 3);
        QCOMPARE(changed[0][0].toInt(), 5);
        QCOMPARE(link.table()->item(0, 2)->text(), QString("1"));
        QCOMPARE(link.table()->item(2, 2)->text(), QString("3"));
        QCOMPARE(link.table()->item(0, 3)->text(), QString("255"));
        AlarmLinkItem *item = editedLink("D1002C02", 3);
        QVERIFY(item);
        AlarmLinkPolicy policy;
        QCOMPARE(item->GetPolicy("D1001C01", &policy), 0);
        QCOMPARE(int(policy.prePoint), 255);
        QCOMPARE(int(policy.window), 0);
        QCOMPARE(int(policy.stay), 20);

        link.appendLinkChannel("D1001C02");
        QCOMPARE(messages().last(), QString("Tip.This policy is exist!"));
        for (int c = 4; c <= 8; ++c)
            link.appendLinkChannel(QString("D1001C0%1").arg(c));
        link.appendLinkChannel("D1002C01");
        QCOMPARE(link.table()->rowCount(), 9);
        link.appendLinkChannel("D1002C03");
        QCOMPARE(messages().last(), QString("Tip.All windows are exist!"));

        // A device shown as a single channel is stored under the device id.
        CAlarmLinkPanel other;
        other.setLinkChannel("D1001C05");
        other.windowChooser()->setCurrentIndex(5);
        other.appendLinkChannel("D1004C01");
        QCOMPARE(other.table()->item(0, 0)->text(), QString("D1004"));
        QCOMPARE(other.table()->item(0, 2)->text(), QString("5"));
        other.windowChooser()->setCurrentIndex(5);
        other.appendLinkChannel("D1003C01");
        QCOMPARE(messages().last(), QString("Tip.Current window exists!"));

        // Reloaded rows show the stored preset; editing a row writes its policy.
        link.reload();
        QCOMPARE(link.table()->item(0, 3)->text(), QString("255"));
        link.onLinkListClicked(1, 0);
        QVERIFY(link.presetEditor()->isEnabled());
        link.presetEditor()->selectAll();
        QTest::keyClicks(link.presetEditor(), "256");
        QCOMPARE(link.presetEditor()->value(), 25);
        changed.clear();
        link.stayEditor()->setValue(99);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(item->GetPolicy("D1001C02", &policy), 0);
        QCOMPARE(int(policy.stay), 99);
        QCOMPARE(link.table()->item(1, 4)->text(), QString("99"));
    }

    // The editors change the row the operator pressed; the pointer passing over another row
    // without a button changes nothing, with the button held it takes that row.
    void editorsFollowThePressedRow()
    {
        CAlarmDefinedPanel *editor = m_page->form().m_definedTable;
        editor->showDevice("D1003", nullptr);
        editor->drawer()->setCurrentItem(editor->rows()[1]);
        CAlarmLinkPanel *link = editor->linkPanel();
        QCOMPARE(link->sourceId(), QString("D1003C02"));
        link->presetEditor()->setValue(3);
        link->appendLinkChannel("D1001C01");
        link->presetEditor()->setValue(4);
        link->appendLinkChannel("D1001C02");
        QVERIFY(QTest::qWaitForWindowExposed(m_page));
        QTableWidget *table = link->table();
        QCOMPARE(table->rowCount(), 2);
        auto centre = [table](int row) { return table->visualRect(table->model()->index(row, 1)).center(); };

        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, centre(1));
        QCOMPARE(link->currentRow(), 1);
        QTest::mouseMove(table->viewport(), centre(0));
        QTest::mouseMove(table->viewport(), centre(0) + QPoint(3, 1));
        QCOMPARE(link->currentRow(), 1);
        QCOMPARE(link->presetEditor()->value(), 4);
        link->presetEditor()->setValue(9);
        QCOMPARE(table->item(1, 3)->text(), QString("9"));
        QCOMPARE(table->item(0, 3)->text(), QString("3"));

        ModalSeam::clearRequests();
        m_page->onApply();
        const QByteArray uploaded = CorsettControl::document(5);
        QVERIFY2(uploaded.contains("<Policy cameraId=\"D1001C02\" window=\"1\" prePoint=\"9\""), uploaded.constData());
        QVERIFY2(uploaded.contains("<Policy cameraId=\"D1001C01\" window=\"0\" prePoint=\"3\""), uploaded.constData());

        // Dragging with the button held onto the other row takes that row.
        QTest::mousePress(table->viewport(), Qt::LeftButton, {}, centre(1));
        QMouseEvent drag(QEvent::MouseMove, centre(0), table->viewport()->mapToGlobal(centre(0)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(table->viewport(), &drag);
        QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, centre(0));
        QCOMPARE(link->currentRow(), 0);
        QCOMPARE(link->presetEditor()->value(), 3);
    }

    // The editors change the camera the table highlights, whatever moved the highlight, and
    // Apply uploads that change.
    // An Apply that nobody else's store met leaves the linkage editor on the records it edits:
    // what the operator does next on the same rows goes into the document uploaded next. (Run
    // under the address sanitizer: a freed record's place is often reused at once.)
    void linkageEditedAfterApply_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QByteArrayList>("stored"); // the policies on the server, in order
        const QByteArray first = "<Policy cameraId=\"D1001C01\" window=\"0\" prePoint=\"1\" stay=\"55\"/>";
        const QByteArray second = "<Policy cameraId=\"D1001C02\" window=\"1\" prePoint=\"1\" stay=\"10\"/>";
        QTest::newRow("the row edited again")
            << "stay" << QByteArrayList{"<Policy cameraId=\"D1001C01\" window=\"0\" prePoint=\"1\" stay=\"66\"/>", second};
        QTest::newRow("a camera added")
            << "add" << QByteArrayList{first, second, "<Policy cameraId=\"D1001C03\" window=\"2\" prePoint=\"1\" stay=\"55\"/>"};
        QTest::newRow("a row deleted") << "delete" << QByteArrayList{first};
        QTest::newRow("the device armed")
            << "arm" << QByteArrayList{first, second, "<Policy cameraId=\"D1003C02\" window=\"2\" prePoint=\"1\" stay=\"20\"/>"};
    }
    void linkageEditedAfterApply()
    {
        QFETCH(QString, edit);
        QFETCH(QByteArrayList, stored);
        const QByteArray read = "<AlarmLink><AlarmDevice id=\"D1003C02\"><MotionDetect resumeTask=\"0\" notice=\"0\" view=\"1\">"
                                "<Policy cameraId=\"D1001C01\" window=\"0\" prePoint=\"1\" stay=\"10\"/>"
                                "<Policy cameraId=\"D1001C02\" window=\"1\" prePoint=\"1\" stay=\"10\"/>"
                                "</MotionDetect></AlarmDevice></AlarmLink>";
        QCOMPARE(P_Client_SetServerDocument(5, read.constData(), 0), 0);
        selectType(3);
        CAlarmLinkPanel *link = refreshedLinkOfD1003C02();
        QVERIFY(QTest::qWaitForWindowExposed(m_page));
        QTableWidget *table = link->table();
        QCOMPARE(table->rowCount(), 2);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(0, 1)).center());
        QCOMPARE(link->currentRow(), 0);
        link->stayEditor()->setValue(55);
        ModalSeam::clearRequests();
        QTest::mouseClick(m_page->form().m_btnApply, Qt::LeftButton);
        QCOMPARE(messages(), QStringList{"Tip.Upload successfully!"});
        QVERIFY(!m_page->linkChanged());

        if (edit == "stay") {
            QCOMPARE(link->currentRow(), 0);
            link->stayEditor()->setValue(66);
        } else if (edit == "add") {
            // In the first window free, at the values the editors stand at.
            link->windowChooser()->setCurrentIndex(0);
            link->appendLinkChannel("D1001C03");
        } else if (edit == "delete") {
            QWidget *remove = table->cellWidget(1, 5);
            QVERIFY(remove);
            QTest::mouseClick(remove, Qt::LeftButton);
        } else {
            m_page->setDepartAlarmConfig("D1003", true, 0);
        }
        QVERIFY(m_page->linkChanged());
        ModalSeam::clearRequests();
        m_page->onApply();
        QVERIFY2(!messages().contains("Tip.Upload Failed!"), qPrintable(messages().join('|')));
        const QByteArray server = CorsettControl::document(5);
        const int at = server.indexOf("<AlarmDevice id=\"D1003C02\">");
        QVERIFY2(at >= 0, server.constData());
        const QByteArray item = server.mid(at, server.indexOf("</AlarmDevice>", at) - at);
        const int motion = item.indexOf("<MotionDetect");
        QVERIFY2(motion >= 0, item.constData());
        QByteArrayList policies;
        for (int p = item.indexOf("<Policy ", motion); p >= 0 && p < item.indexOf("</MotionDetect>", motion);
             p = item.indexOf("<Policy ", p + 1))
            policies << item.mid(p, item.indexOf("/>", p) + 2 - p);
        QCOMPARE(policies, stored);
    }

    void editorsChangeTheHighlightedRow_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("arrow key") << "key up";
        QTest::newRow("right click") << "right click";
        QTest::newRow("middle click") << "middle click";
        QTest::newRow("pressed, released on the other row") << "press, release elsewhere";
        QTest::newRow("dragged with the right button") << "right drag";
    }
    void editorsChangeTheHighlightedRow()
    {
        QFETCH(QString, how);
        CAlarmDefinedPanel *editor = m_page->form().m_definedTable;
        editor->showDevice("D1003", nullptr);
        editor->drawer()->setCurrentItem(editor->rows()[1]);
        CAlarmLinkPanel *link = editor->linkPanel();
        link->presetEditor()->setValue(3);
        link->appendLinkChannel("D1001C01");
        link->presetEditor()->setValue(4);
        link->appendLinkChannel("D1001C02");
        QVERIFY(QTest::qWaitForWindowExposed(m_page));
        QTableWidget *table = link->table();
        QWidget *vp = table->viewport();
        auto centre = [table](int row) { return table->visualRect(table->model()->index(row, 1)).center(); };
        QTest::mouseClick(vp, Qt::LeftButton, {}, centre(1));
        QCOMPARE(link->currentRow(), 1);
        if (how == "key up") {
            table->setFocus();
            QTest::keyClick(table, Qt::Key_Up);
        } else if (how == "right click") {
            QTest::mouseClick(vp, Qt::RightButton, {}, centre(0));
        } else if (how == "middle click") {
            QTest::mouseClick(vp, Qt::MiddleButton, {}, centre(0));
        } else if (how == "right drag") {
            // The press takes row 0; the drag over row 1 moves no highlight, so no row either.
            QTest::mousePress(vp, Qt::RightButton, {}, centre(0));
            QMouseEvent drag(QEvent::MouseMove, centre(1), vp->mapToGlobal(centre(1)), Qt::NoButton, Qt::RightButton,
                             Qt::NoModifier);
            QApplication::sendEvent(vp, &drag);
            QTest::mouseRelease(vp, Qt::RightButton, {}, centre(1));
        } else {
            QTest::mousePress(vp, Qt::LeftButton, {}, centre(0));
            QTest::mouseRelease(vp, Qt::LeftButton, {}, centre(1));
        }
        QCOMPARE(table->selectionModel()->selectedRows(0), QModelIndexList{table->model()->index(0, 0)});
        QCOMPARE(link->currentRow(), 0);
        QCOMPARE(link->presetEditor()->value(), 3);
        link->presetEditor()->setValue(9);
        link->stayEditor()->setValue(77);
        QCOMPARE(table->item(0, 3)->text(), QString("9"));
        QCOMPARE(table->item(1, 3)->text(), QString("4"));
        ModalSeam::clearRequests();
        m_page->onApply();
        const QByteArray uploaded = CorsettControl::document(5);
        QVERIFY2(uploaded.contains("<Policy cameraId=\"D1001C01\" window=\"0\" prePoint=\"9\" stay=\"77\""), uploaded.constData());
        QVERIFY2(uploaded.contains("<Policy cameraId=\"D1001C02\" window=\"1\" prePoint=\"4\""), uploaded.constData());
    }

    // A row pressed without an edit changes nothing: its stored values, also those outside the
    // editors' usual ranges, show as they are; only an edit writes the policy.
    // Another workstation stores the linkage between this page's read and its Apply. The linked
    // cameras of an alarm are told apart by their camera, not by their place in the list: a
    // camera removed or added on one side moves the others' places, and what the other side
    // changed of them stays; only the same camera changed on both sides is asked for.
    void applyMatchesLinkedCamerasByCamera_data()
    {
        QTest::addColumn<QByteArray>("theirs");  // the other workstation's change of the read text
        QTest::addColumn<QByteArray>("theirsTo");
        QTest::addColumn<QString>("edit");        // this page's
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QByteArrayList>("stored");
        QTest::addColumn<QByteArrayList>("gone");
        const QByteArray a = "<Policy cameraId=\"D1001C01\" window=\"0\" prePoint=\"1\" stay=\"10\"/>";
        const QByteArray b = "<Policy cameraId=\"D1001C02\" window=\"1\" prePoint=\"1\" stay=\"10\"/>";
        const QByteArray bTheirs = "<Policy cameraId=\"D1001C02\" window=\"1\" prePoint=\"1\" stay=\"30\"/>";
        const QByteArray bMine = "<Policy cameraId=\"D1001C02\" window=\"1\" prePoint=\"1\" stay=\"99\"/>";
        QTest::newRow("their stay of one, my removal of another and a camera added")
            << b << bTheirs << "remove C01, add C03" << false
            << QByteArrayList{bTheirs, "<Policy cameraId=\"D1001C03\""} << QByteArrayList{"\"D1001C01\"", bMine};
        QTest::newRow("their removal of one, my stay of another")
            << a << QByteArray() << "stay of C02" << false << QByteArrayList{bMine}
            << QByteArrayList{"\"D1001C01\""};
        QTest::newRow("the same camera on both sides, keep theirs")
            << b << bTheirs << "stay of C02" << true << QByteArrayList{a, bTheirs} << QByteArrayList{bMine};
    }

    void applyMatchesLinkedCamerasByCamera()
    {
        QFETCH(QByteArray, theirs);
        QFETCH(QByteArray, theirsTo);
        QFETCH(QString, edit);
        QFETCH(bool, asked);
        QFETCH(QByteArrayList, stored);
        QFETCH(QByteArrayList, gone);
        const QByteArray read = "<AlarmLink><AlarmDevice id=\"D1003C02\"><MotionDetect resumeTask=\"0\" notice=\"0\" view=\"1\">"
                                "<Policy cameraId=\"D1001C01\" window=\"0\" prePoint=\"1\" stay=\"10\"/>"
                                "<Policy cameraId=\"D1001C02\" window=\"1\" prePoint=\"1\" stay=\"10\"/>"
                                "</MotionDetect></AlarmDevice></AlarmLink>";
        QCOMPARE(P_Client_SetServerDocument(5, read.constData(), 0), 0);
        CAlarmLinkPanel *link = refreshedLinkOfD1003C02();
        QVERIFY(QTest::qWaitForWindowExposed(m_page));
        QTableWidget *table = link->table();
        QCOMPARE(table->rowCount(), 2);

        // The other workstation's store, after this page read the linkage.
        QByteArray other = CorsettControl::document(5);
        QVERIFY2(other.contains(theirs), other.constData());
        other.replace(theirs, theirsTo);
        QCOMPARE(P_Client_SetServerDocument(5, other.constData(), 0), 0);

        if (edit == "stay of C02") {
            const QPoint centre = table->visualRect(table->model()->index(1, 1)).center();
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, centre);
            QCOMPARE(link->currentRow(), 1);
            link->stayEditor()->setValue(99);
        } else {
            QWidget *remove = table->cellWidget(0, 5);
            QVERIFY(remove);
            QTest::mouseClick(remove, Qt::LeftButton);
            QCOMPARE(table->rowCount(), 1);
            link->appendLinkChannel("D1001C03");
            QCOMPARE(table->rowCount(), 2);
        }
        QVERIFY(m_page->linkChanged());
        // A question is answered with the other workstation's copy.
        ModalSeam::setAnswerer([](const ModalRequest &r) {
            return r.icon == QMessageBox::Question ? int(QMessageBox::No) : int(QMessageBox::Ok);
        });
        const auto unset = qScopeGuard([] { ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); }); });
        ModalSeam::clearRequests();
        QTest::mouseClick(m_page->form().m_btnApply, Qt::LeftButton);

        const QByteArray server = CorsettControl::document(5);
        for (const QByteArray &part : stored)
            QVERIFY2(server.contains(part), (part + "\nnot in\n" + server).constData());
        for (const QByteArray &part : gone)
            QVERIFY2(!server.contains(part), (part + "\nin\n" + server).constData());
        // Each camera once.
        for (const char *camera : {"\"D1001C01\"", "\"D1001C02\"", "\"D1001C03\""})
            QVERIFY2(server.count(camera) <= 1, server.constData());
        const QList<ModalRequest> requests = ModalSeam::requests();
        QCOMPARE(!requests.isEmpty() && requests.first().icon == QMessageBox::Question, asked);
        if (asked) {
            const CClient *client = CClient::instance();
            const QString alarm = CInitLanguage::text("Document.%1 of channel %2 of %3")
                                      .arg(CInitLanguage::text("Alarm.Motion Detect"), client->getChannelName("D1003C02"),
                                           client->getChannelDeviceName("D1003C02"));
            const QString linked = CInitLanguage::text("Document.The linked camera %1 of %2").arg(client->getChannelName("D1001C02"), alarm);
            QVERIFY2(requests.first().text.contains(": " + linked + "."), qPrintable(requests.first().text));
        }
    }

    // A camera linked twice in one alarm (in two windows, at two presets), as another writer or
    // an older client stores it: each row edits and deletes its own policy, found by the camera
    // and its place among that camera's policies, and the server keeps what the table shows.
    void cameraLinkedTwiceKeepsEachRowsPolicy_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QByteArrayList>("stored"); // the policies on the server, in order
        const QByteArray first = "<Policy cameraId=\"D1001C01\" window=\"0\" prePoint=\"1\" stay=\"10\"/>";
        const QByteArray other = "<Policy cameraId=\"D1001C02\" window=\"1\" prePoint=\"1\" stay=\"10\"/>";
        const QByteArray second = "<Policy cameraId=\"D1001C01\" window=\"2\" prePoint=\"2\" stay=\"20\"/>";
        QTest::newRow("stay of the second")
            << "stay 2" << QByteArrayList{first, other, "<Policy cameraId=\"D1001C01\" window=\"2\" prePoint=\"2\" stay=\"99\"/>"};
        QTest::newRow("preset of the second")
            << "preset 2" << QByteArrayList{first, other, "<Policy cameraId=\"D1001C01\" window=\"2\" prePoint=\"7\" stay=\"20\"/>"};
        QTest::newRow("stay of the first")
            << "stay 0" << QByteArrayList{"<Policy cameraId=\"D1001C01\" window=\"0\" prePoint=\"1\" stay=\"99\"/>", other, second};
        QTest::newRow("the second deleted") << "delete 2" << QByteArrayList{first, other};
        QTest::newRow("the first deleted") << "delete 0" << QByteArrayList{other, second};
    }
    void cameraLinkedTwiceKeepsEachRowsPolicy()
    {
        QFETCH(QString, edit);
        QFETCH(QByteArrayList, stored);
        CAlarmLinkPanel *link = linkOfACameraLinkedTwice();
        QVERIFY(link);
        QTableWidget *table = link->table();
        QVERIFY(editLinkRow(link, edit));
        // What the table shows.
        const auto shown = [&table] {
            QStringList rows;
            for (int r = 0; r < table->rowCount(); ++r)
                rows << QStringLiteral("%1 w%2 p%3 s%4").arg(table->item(r, 0)->text(), table->item(r, 2)->text(),
                                                             table->item(r, 3)->text(), table->item(r, 4)->text());
            return rows;
        };
        const QStringList before = shown();
        ModalSeam::clearRequests();
        QTest::mouseClick(m_page->form().m_btnApply, Qt::LeftButton);
        QCOMPARE(messages(), QStringList{"Tip.Upload successfully!"});

        const QByteArray server = CorsettControl::document(5);
        QByteArrayList policies;
        for (int at = server.indexOf("<Policy "); at >= 0; at = server.indexOf("<Policy ", at + 1))
            policies << server.mid(at, server.indexOf("/>", at) + 2 - at);
        QCOMPARE(policies, stored);
        // The server's copy read again shows what the table showed.
        table = refreshedLinkOfD1003C02()->table();
        QCOMPARE(table->rowCount(), stored.size());
        QCOMPARE(shown(), before);
    }

    // The same camera linked twice, with another workstation storing the linkage between this
    // page's read and its Apply: each policy is what one operator edits, so one side's delete of
    // a repeat and the other's edit of the other repeat both stay, unasked.
    void cameraLinkedTwiceMergesEachPolicy_data()
    {
        QTest::addColumn<QString>("edit");      // this page's: "stay <row>" or "delete <row>"
        QTest::addColumn<QByteArray>("theirs"); // the other workstation's change of the read text
        QTest::addColumn<QByteArray>("theirsTo");
        QTest::addColumn<bool>("asked");        // answered No: the other's copy is kept
        QTest::addColumn<QByteArrayList>("stored");
        const QByteArray first = "<Policy cameraId=\"D1001C01\" window=\"0\" prePoint=\"1\" stay=\"10\"/>";
        const QByteArray other = "<Policy cameraId=\"D1001C02\" window=\"1\" prePoint=\"1\" stay=\"10\"/>";
        const QByteArray second = "<Policy cameraId=\"D1001C01\" window=\"2\" prePoint=\"2\" stay=\"20\"/>";
        const QByteArray firstThere = "<Policy cameraId=\"D1001C01\" window=\"0\" prePoint=\"1\" stay=\"30\"/>";
        const QByteArray secondThere = "<Policy cameraId=\"D1001C01\" window=\"2\" prePoint=\"2\" stay=\"30\"/>";
        QTest::newRow("the first deleted here, the second's stay there")
            << "delete 0" << second << secondThere << false << QByteArrayList{other, secondThere};
        QTest::newRow("the second's stay here, the first deleted there")
            << "stay 2" << first << QByteArray() << false
            << QByteArrayList{other, "<Policy cameraId=\"D1001C01\" window=\"2\" prePoint=\"2\" stay=\"99\"/>"};
        QTest::newRow("the second deleted here, the first's stay there")
            << "delete 2" << first << firstThere << false << QByteArrayList{firstThere, other};
        QTest::newRow("the first's stay here, the second deleted there")
            << "stay 0" << second << QByteArray() << false
            << QByteArrayList{"<Policy cameraId=\"D1001C01\" window=\"0\" prePoint=\"1\" stay=\"99\"/>", other};
        QTest::newRow("the first deleted on both sides") << "delete 0" << first << QByteArray() << false
                                                         << QByteArrayList{other, second};
        QTest::newRow("the first deleted here, its stay there")
            << "delete 0" << first << firstThere << true << QByteArrayList{firstThere, other, second};
    }
    void cameraLinkedTwiceMergesEachPolicy()
    {
        QFETCH(QString, edit);
        QFETCH(QByteArray, theirs);
        QFETCH(QByteArray, theirsTo);
        QFETCH(bool, asked);
        QFETCH(QByteArrayList, stored);
        CAlarmLinkPanel *link = linkOfACameraLinkedTwice();
        QVERIFY(link);

        QByteArray there = CorsettControl::document(5);
        QVERIFY2(there.count(theirs) == 1, there.constData());
        there.replace(theirs, theirsTo);
        QCOMPARE(P_Client_SetServerDocument(5, there.constData(), 0), 0);

        QVERIFY(editLinkRow(link, edit));
        QStringList questions;
        ModalSeam::setAnswerer([&questions](const ModalRequest &r) {
            if (r.icon != QMessageBox::Question)
                return int(QMessageBox::Ok);
            questions << r.text;
            return int(QMessageBox::No);
        });
        const auto unset = qScopeGuard([] { ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); }); });
        QTest::mouseClick(m_page->form().m_btnApply, Qt::LeftButton);
        QVERIFY2(questions.isEmpty() != asked, qPrintable(questions.join('|')));

        const QByteArray server = CorsettControl::document(5);
        QByteArrayList policies;
        for (int at = server.indexOf("<Policy "); at >= 0; at = server.indexOf("<Policy ", at + 1))
            policies << server.mid(at, server.indexOf("/>", at) + 2 - at);
        QCOMPARE(policies, stored);
    }

    // Disarming a device takes each of its cameras out of its own alarm's linkage: a camera
    // linked to itself twice (in two windows) leaves both, on the page and on the server; other
    // cameras stay.
    void disarmingUnlinksEveryRepeatOfTheCamera_data()
    {
        QTest::addColumn<QString>("disarmed");
        QTest::newRow("the device") << "D1003";
        QTest::newRow("its department") << "2"; // North Fleet, with D1001 to D1004
    }
    void disarmingUnlinksEveryRepeatOfTheCamera()
    {
        QFETCH(QString, disarmed);
        const QByteArray other = "<Policy cameraId=\"D1001C01\" window=\"1\" prePoint=\"1\" stay=\"10\"/>";
        const QByteArray read = "<AlarmLink><AlarmDevice id=\"D1003C02\"><MotionDetect resumeTask=\"0\" notice=\"0\" view=\"1\">"
                                "<Policy cameraId=\"D1003C02\" window=\"0\" prePoint=\"1\" stay=\"10\"/>"
                                + other
                                + "<Policy cameraId=\"D1003C02\" window=\"2\" prePoint=\"2\" stay=\"20\"/>"
                                  "</MotionDetect></AlarmDevice></AlarmLink>";
        QCOMPARE(P_Client_SetServerDocument(5, read.constData(), 0), 0);
        QCOMPARE(refreshedLinkOfD1003C02()->table()->rowCount(), 3);
        selectType(3);
        m_page->setDepartAlarmConfig(disarmed, false, -1);

        CAlarmDefinedPanel *editor = m_page->form().m_definedTable;
        editor->showDevice("D1003", nullptr);
        editor->drawer()->setCurrentItem(editor->rows()[1]);
        QTableWidget *table = editor->linkPanel()->table();
        QStringList shown;
        for (int r = 0; r < table->rowCount(); ++r)
            shown << table->item(r, 0)->text();
        QCOMPARE(shown, QStringList{"D1001C01"});
        AlarmLinkItem *item = editedLink("D1003C02", 3);
        QVERIFY(item && !item->HasPolicy("D1003C02"));

        QTest::mouseClick(m_page->form().m_btnApply, Qt::LeftButton);
        QVERIFY2(messages().contains("Tip.Upload successfully!"), qPrintable(messages().join('|')));
        const QByteArray server = CorsettControl::document(5);
        QVERIFY2(server.contains(other), server.constData());
        QVERIFY2(!server.contains("cameraId=\"D1003C02\""), server.constData());
    }

    void pressedRowShowsItsStoredValues_data()
    {
        QTest::addColumn<int>("preset");
        QTest::addColumn<int>("stay");
        QTest::newRow("preset 0") << 0 << 20;
        QTest::newRow("stay below 10") << 3 << 5;
        QTest::newRow("stay above 999") << 3 << 4464;
        QTest::newRow("in range") << 255 << 999;
    }
    void pressedRowShowsItsStoredValues()
    {
        QFETCH(int, preset);
        QFETCH(int, stay);
        const QByteArray policy = QStringLiteral("<Policy cameraId=\"D1001C01\" window=\"2\" prePoint=\"%1\" stay=\"%2\"/>")
                                      .arg(preset).arg(stay).toLatin1();
        const QByteArray text = "<AlarmLink><AlarmDevice id=\"D1003C02\"><MotionDetect resumeTask=\"0\" notice=\"0\" view=\"1\">"
                                "<Policy cameraId=\"D1001C02\" window=\"0\" prePoint=\"1\" stay=\"10\"/>"
                                + policy + "</MotionDetect></AlarmDevice></AlarmLink>";
        QCOMPARE(P_Client_SetServerDocument(5, text.constData(), 0), 0);
        CAlarmLinkPanel *link = refreshedLinkOfD1003C02();
        QVERIFY(QTest::qWaitForWindowExposed(m_page));
        QTableWidget *table = link->table();
        QCOMPARE(table->rowCount(), 2);
        QSignalSpy changed(link, &CAlarmLinkPanel::configureChanged);
        auto centre = [table](int row) { return table->visualRect(table->model()->index(row, 1)).center(); };
        for (int row : {1, 0, 1}) {
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, centre(row));
            QCOMPARE(link->currentRow(), row);
        }
        QCOMPARE(link->presetEditor()->value(), preset);
        QCOMPARE(link->stayEditor()->value(), stay);
        QCOMPARE(link->windowChooser()->currentIndex(), 3);
        QCOMPARE(table->item(1, 3)->text(), QString::number(preset));
        QCOMPARE(changed.count(), 0);
        QVERIFY(!m_page->linkChanged());
        AlarmLinkPolicy stored;
        AlarmLinkItem *item = editedLink("D1003C02", 3);
        QVERIFY(item);
        QCOMPARE(item->GetPolicy("D1001C01", &stored), 0);
        QCOMPARE(int(stored.prePoint), preset);
        QCOMPARE(int(stored.stay), stay);

        // A window another policy of the item uses is refused, and the chooser goes back to the
        // row's own window.
        ModalSeam::clearRequests();
        link->windowChooser()->setCurrentIndex(1);
        emit link->windowChooser()->activated(1);
        QCOMPARE(messages(), QStringList{"Tip.Current window exists!"});
        QCOMPARE(link->windowChooser()->currentIndex(), 3);
        QCOMPARE(table->item(1, 2)->text(), QString("3"));
        QCOMPARE(changed.count(), 0);

        // A camera added meanwhile takes values within the usual ranges, not the stored ones
        // that are out of them.
        link->windowChooser()->setCurrentIndex(0);
        link->appendLinkChannel(QStringLiteral("D1001C05"));
        AlarmLinkPolicy added;
        QCOMPARE(item->GetPolicy("D1001C05", &added), 0);
        QCOMPARE(int(added.prePoint), qBound(1, preset, 255));
        QCOMPARE(int(added.stay), qBound(10, stay, 999));
        QCOMPARE(table->item(2, 3)->text(), QString::number(added.prePoint));
        QCOMPARE(table->item(2, 4)->text(), QString::number(added.stay));
        changed.clear();
        link->onLinkListClicked(1, 0);

        // An edit writes the policy, and that field alone.
        link->presetEditor()->setValue(7);
        QCOMPARE(changed.count(), 1);
        QVERIFY(m_page->linkChanged());
        QCOMPARE(item->GetPolicy("D1001C01", &stored), 0);
        QCOMPARE(int(stored.prePoint), 7);
        QCOMPARE(int(stored.stay), stay);
        QCOMPARE(table->item(1, 3)->text(), QString("7"));
    }

    // After the table is loaded anew (another alarm type, the documents refreshed) no row is
    // current: the editors change no policy until a row is pressed, and the ranges widened for a
    // stored out-of-range preset are back to the usual ones.
    void reloadLeavesNoRowToEdit_data()
    {
        QTest::addColumn<QString>("reload");
        QTest::newRow("alarm type changed") << "type";
        QTest::newRow("documents refreshed") << "refresh";
    }
    void reloadLeavesNoRowToEdit()
    {
        QFETCH(QString, reload);
        const QByteArray text =
            "<AlarmLink><AlarmDevice id=\"D1003C02\">"
            "<MotionDetect resumeTask=\"0\" notice=\"0\" view=\"1\">"
            "<Policy cameraId=\"D1001C01\" window=\"0\" prePoint=\"0\" stay=\"20\"/></MotionDetect>"
            "<VideoShelter resumeTask=\"0\" notice=\"0\" view=\"1\">"
            "<Policy cameraId=\"D1001C02\" window=\"0\" prePoint=\"1\" stay=\"20\"/></VideoShelter>"
            "</AlarmDevice></AlarmLink>";
        QCOMPARE(P_Client_SetServerDocument(5, text.constData(), 0), 0);
        CAlarmLinkPanel *link = refreshedLinkOfD1003C02();
        QVERIFY(QTest::qWaitForWindowExposed(m_page));
        QTableWidget *table = link->table();
        QCOMPARE(table->rowCount(), 1);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(table->model()->index(0, 1)).center());
        QCOMPARE(link->currentRow(), 0);
        QCOMPARE(link->presetEditor()->minimum(), 0); // widened to show the stored 0

        if (reload == "type") {
            link->selectAlarmType(4);
        } else {
            // The server's copy now holds another camera first under the same type.
            const QByteArray changed =
                "<AlarmLink><AlarmDevice id=\"D1003C02\"><MotionDetect resumeTask=\"0\" notice=\"0\" view=\"1\">"
                "<Policy cameraId=\"D1001C03\" window=\"4\" prePoint=\"5\" stay=\"30\"/></MotionDetect>"
                "</AlarmDevice></AlarmLink>";
            QCOMPARE(P_Client_SetServerDocument(5, changed.constData(), 0), 0);
            m_page->onRefresh();
        }
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(link->currentRow(), -1);
        QVERIFY(table->selectedItems().isEmpty());
        QCOMPARE(link->presetEditor()->minimum(), 1);
        QCOMPARE(link->stayEditor()->minimum(), 10);

        QSignalSpy changedSpy(link, &CAlarmLinkPanel::configureChanged);
        link->presetEditor()->setValue(3);
        link->stayEditor()->setValue(55);
        link->windowChooser()->setCurrentIndex(6);
        emit link->windowChooser()->activated(6);
        QCOMPARE(changedSpy.count(), 0);
        QVERIFY(!m_page->linkChanged());
        const int type = reload == "type" ? 4 : 3;
        const char *camera = reload == "type" ? "D1001C02" : "D1001C03";
        AlarmLinkItem *item = editedLink("D1003C02", type);
        QVERIFY(item);
        AlarmLinkPolicy stored;
        QCOMPARE(item->GetPolicy(camera, &stored), 0);
        QCOMPARE(int(stored.prePoint), reload == "type" ? 1 : 5);
        QCOMPARE(int(stored.stay), reload == "type" ? 20 : 30);
        QCOMPARE(int(stored.window), reload == "type" ? 0 : 4);
        QCOMPARE(table->item(0, 3)->text(), QString::number(stored.prePoint));

        // A press takes the row up again.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(table->model()->index(0, 1)).center());
        QCOMPARE(link->currentRow(), 0);
        link->presetEditor()->setValue(9);
        QCOMPARE(item->GetPolicy(camera, &stored), 0);
        QCOMPARE(int(stored.prePoint), 9);
    }

    // A policy removed by id leaves the table too; a row whose policy is gone from the document
    // takes no edit (the table would show a value that is not stored).
    void removedPolicyLeavesNoRowToEdit()
    {
        const QByteArray text = "<AlarmLink><AlarmDevice id=\"D1003C02\"><MotionDetect resumeTask=\"0\" notice=\"0\" view=\"1\">"
                                "<Policy cameraId=\"D1001C01\" window=\"0\" prePoint=\"3\" stay=\"20\"/>"
                                "<Policy cameraId=\"D1001C02\" window=\"1\" prePoint=\"4\" stay=\"30\"/>"
                                "<Policy cameraId=\"D1004\" window=\"2\" prePoint=\"5\" stay=\"40\"/>"
                                "</MotionDetect></AlarmDevice></AlarmLink>";
        QCOMPARE(P_Client_SetServerDocument(5, text.constData(), 0), 0);
        m_page->onRefresh();
        CAlarmLinkPanel link;
        link.setLinkChannel("D1003C02");
        QTableWidget *table = link.table();
        QCOMPARE(table->rowCount(), 3);
        // Names: a channel with its device, a device shown as a single channel by its own name.
        CClient *client = CClient::instance();
        QCOMPARE(table->item(0, 1)->text(),
                 client->getChannelDeviceName("D1001C01") + "_" + client->getChannelName("D1001C01"));
        QCOMPARE(table->item(2, 1)->text(), client->getDeviceName("D1004"));
        QVERIFY(!client->getDeviceName("D1004").isEmpty());

        link.onDeletePolicy(QStringLiteral("D1001C01"));
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->item(0, 0)->text(), QString("D1001C02"));
        QCOMPARE(table->item(1, 0)->text(), QString("D1004"));

        // The document loses D1001C02's policy under the table: pressing its row and editing
        // changes neither the table nor the document, and nothing is announced.
        AlarmLinkItem *item = editedLink("D1003C02", 3);
        QCOMPARE(item->RemovePolicy("D1001C02"), 0);
        link.onLinkListClicked(0, 0);
        QSignalSpy changed(&link, &CAlarmLinkPanel::configureChanged);
        link.stayEditor()->setValue(99);
        link.presetEditor()->setValue(9);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(table->item(0, 4)->text(), QString("30"));
        QCOMPARE(table->item(0, 3)->text(), QString("4"));
        QVERIFY(!item->HasPolicy("D1001C02"));
    }

    void deletingTheLastPolicyRemovesItemAndRecord()
    {
        CAlarmLinkPanel link;
        link.setLinkChannel("D1003C02");
        link.appendLinkChannel("D1001C01");
        QVERIFY(CClient::instance()->alarmLink()->HasDevice("D1003C02"));
        auto *remove = qobject_cast<QPushButton *>(link.table()->cellWidget(0, 5));
        link.table()->resize(600, 200);
        link.show();
        QVERIFY(QTest::qWaitForWindowExposed(&link));
        remove->click();
        QCOMPARE(link.table()->rowCount(), 0);
        QVERIFY(!CClient::instance()->alarmLink()->HasDevice("D1003C02"));
        QCOMPARE(link.currentRow(), -1);
    }

    // After a row is deleted no row is current: the editors show no row's values and take no
    // typing (it would change nothing, and Apply would tell a success without it); a row pressed
    // again takes them up with its values.
    void editorsWaitForARowAfterADelete()
    {
        CAlarmLinkPanel link;
        link.setLinkChannel("D1003C02");
        for (int c = 1; c <= 3; ++c)
            link.appendLinkChannel(QString("D1001C0%1").arg(c));
        link.resize(800, 400);
        link.show();
        QVERIFY(QTest::qWaitForWindowExposed(&link));
        QTableWidget *table = link.table();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(2, 1)).center());
        link.stayEditor()->setValue(77);
        link.presetEditor()->setValue(9);
        QCOMPARE(table->item(2, 4)->text(), QString("77"));
        QSignalSpy changed(&link, &CAlarmLinkPanel::configureChanged);
        auto *remove = qobject_cast<QPushButton *>(table->cellWidget(0, 5));
        QTest::mouseClick(remove, Qt::LeftButton);
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(changed.count(), 1);
        QVERIFY(table->selectionModel()->selectedRows().isEmpty());
        QCOMPARE(link.currentRow(), -1);
        for (QWidget *editor : {static_cast<QWidget *>(link.stayEditor()), static_cast<QWidget *>(link.presetEditor()),
                                static_cast<QWidget *>(link.windowChooser())})
            QVERIFY2(!editor->isEnabled(), editor->metaObject()->className());
        QCOMPARE(link.stayEditor()->value(), 20);
        QCOMPARE(link.presetEditor()->value(), 1);
        QCOMPARE(link.windowChooser()->currentIndex(), 0);
        QTest::keyClicks(link.stayEditor(), "5");
        QCOMPARE(changed.count(), 1);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(1, 1)).center());
        QVERIFY(link.stayEditor()->isEnabled() && link.presetEditor()->isEnabled() && link.windowChooser()->isEnabled());
        QCOMPARE(link.stayEditor()->value(), 77);
        QCOMPARE(link.presetEditor()->value(), 9);
        QCOMPARE(link.windowChooser()->currentIndex(), 3);
    }

    // A double-click on a policy's Delete removes that policy only: the row below moves up under
    // the cursor, with its own Delete, and stays.
    void doubleClickOnDeleteRemovesOnePolicy()
    {
        CAlarmLinkPanel link;
        link.setLinkChannel("D1003C02");
        for (int c = 1; c <= 3; ++c)
            link.appendLinkChannel(QString("D1001C0%1").arg(c));
        link.resize(800, 400);
        link.show();
        QVERIFY(QTest::qWaitForWindowExposed(&link));
        // Scrolled to, where the window's texts (here their keys) leave it no room beside the others.
        link.table()->scrollTo(link.table()->model()->index(0, 5));
        QWidget *remove = link.table()->cellWidget(0, 5);
        QVERIFY(remove && remove->isVisible());
        clienttest::doubleClickAt(remove, remove->rect().center());
        QCOMPARE(link.table()->rowCount(), 2);
        QCOMPARE(link.table()->item(0, 0)->text(), QString("D1001C02"));
        AlarmLinkItem *item = editedLink("D1003C02", 3);
        QVERIFY(item && !item->HasPolicy("D1001C01") && item->HasPolicy("D1001C02") && item->HasPolicy("D1001C03"));
    }

    // Arm all and disarm all go one device per turn of the event loop, and the page takes the
    // operator's input between the turns. A choice set on the rows meanwhile is newer than arm
    // all's: its device's turn keeps it in the document that goes up and writes the device's
    // blocks after it. Each turn sets the rows on show to what it armed, of its type only, and
    // the linkage editor the operator opened stays open.
    void choiceMadeWhileArmingAllIsKept_data()
    {
        QTest::addColumn<int>("type");       // armed
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("period");     // the day/night choice of arm all
        QTest::addColumn<QString>("device"); // on show, its row edited
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("unitType");   // the choice the operator sets
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("after");  // the edit follows this device's turn
        QTest::addColumn<int>("chosen");     // 0 none, 1 day, 2 night
        QTest::addColumn<int>("block");      // the edited channel's block of the armed type, so
        QTest::addColumn<int>("otherRow");   // a row left alone, and what arm all gives it
        QTest::addColumn<int>("armed");
        QTest::newRow("arm all, night set before the device's turn")
            << 3 << "Defend" << 0 << "D1002" << 2 << 3 << int(Qt::Key_End) << "D1001" << 2 << 2 << 3 << 1;
        QTest::newRow("arm all, none set before the device's turn")
            << 3 << "Defend" << 0 << "D1002" << 0 << 3 << int(Qt::Key_Home) << "D1001" << 0 << 0 << 3 << 1;
        QTest::newRow("disarm all, day set before the device's turn")
            << 3 << "Undefended" << 0 << "D1002" << 2 << 3 << int(Qt::Key_Down) << "D1001" << 1 << 1 << 0 << 0;
        QTest::newRow("external alarm at night, day set on an input before the device's turn")
            << 2 << "Defend" << 1 << "D1001" << 9 << 2 << int(Qt::Key_Down) << "D0001" << 1 << 1 << 8 << 2;
        QTest::newRow("arm all, night set after the device's turn")
            << 3 << "Defend" << 0 << "D1002" << 2 << 3 << int(Qt::Key_End) << "D1002" << 2 << 1 << 3 << 1;
        QTest::newRow("arm all, another type set before the device's turn")
            << 3 << "Defend" << 0 << "D1002" << 2 << 1 << int(Qt::Key_End) << "D1001" << 2 << 1 << 3 << 1;
    }
    void choiceMadeWhileArmingAllIsKept()
    {
        QFETCH(int, type);
        QFETCH(QString, button);
        QFETCH(int, period);
        QFETCH(QString, device);
        QFETCH(int, row);
        QFETCH(int, unitType);
        QFETCH(int, key);
        QFETCH(QString, after);
        QFETCH(int, chosen);
        QFETCH(int, block);
        QFETCH(int, otherRow);
        QFETCH(int, armed);
        selectType(type);
        m_page->dayNightChooser()->setCurrentIndex(period);
        CMyFilterTreeView *tree = m_page->tree();
        QVERIFY(QTest::qWaitForWindowExposed(m_page));
        const QModelIndex deviceRow = clienttest::findRow(tree->model(), device);
        QVERIFY(deviceRow.isValid());
        tree->scrollTo(deviceRow);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(deviceRow).center());
        QCOMPARE(m_page->currentDeviceId(), device);
        CAlarmDefinedPanel *editor = m_page->form().m_definedTable;
        QList<CAlarmChnlDefinedUint *> rows = editor->rows();
        QVERIFY(rows.size() > qMax(row, otherRow));
        CAlarmChnlDefinedUint *edited = rows[row];
        CAlarmChnlDefinedUint *other = rows[otherRow];
        const QString editedId = edited->chlId();
        const int number = edited->number();
        // The operator opens the row's linkage editor.
        QTest::mouseClick(edited, Qt::LeftButton, {}, QPoint(CAlarmChnlDefinedUint::NameLeft + 4, edited->height() / 2));
        QCOMPARE(editor->linkPanel()->sourceId(), editedId);
        QVERIFY(editor->linkPanel()->isVisibleTo(m_page));

        bool editMade = false;
        int otherAtItsTurn = -1;
        const QMetaObject::Connection turns = connect(m_page, &CAlarmConfigPanel::alarmAllDeviceDone, this,
                                                      [&](const QString &id) {
            if (id == device)
                otherAtItsTurn = other->unit(type)->choice()->currentIndex();
            if (id != after)
                return;
            // Between two turns, as the operator's key reaches the page.
            CMyComboBox *choice = edited->unit(unitType)->choice();
            choice->setFocus();
            QTest::keyClick(choice, Qt::Key(key));
            editMade = choice->currentIndex() == chosen;
        });
        const auto unhook = qScopeGuard([turns] { disconnect(turns); });
        runAll(qPrintable(button));
        QVERIFY(editMade);

        // The rows: the choice as the operator set it, the other row as armed since its turn.
        QCOMPARE(editor->rows(), rows);
        QCOMPARE(edited->unit(unitType)->choice()->currentIndex(), chosen);
        QCOMPARE(otherAtItsTurn, armed);
        QCOMPARE(other->unit(type)->choice()->currentIndex(), armed);
        QVERIFY(editor->linkPanel()->isVisibleTo(m_page));
        QCOMPARE(editor->linkPanel()->sourceId(), editedId);

        // The document that went up.
        QCOMPARE(messages().last(), QString("Tip.Upload successfully!"));
        XMLAlarmEnable uploaded;
        QCOMPARE(uploaded.Parse(CorsettControl::document(4).constData()), 0);
        DeviceAlarmEnable *record = uploaded.FindDevice(device.toLatin1().constData());
        QVERIFY(record);
        const auto periodOf = [record, type](int n, int t) {
            const uint8_t i = uint8_t(n);
            if (type == 2)
                return ArmedPeriod(record->GetOutside(i), record->GetExTime(i)) + 1;
            ChannelAlarmEnable *e = record->GetChannel(i);
            return (t == 3 ? ArmedPeriod(e->GetMotion(), e->GetMotionTime())
                           : ArmedPeriod(e->GetLost(), e->GetLostTime())) + 1;
        };
        QCOMPARE(periodOf(number, unitType), chosen);
        QCOMPARE(periodOf(other->number(), type), armed);
        if (unitType != type)
            QCOMPARE(periodOf(number, type), armed);

        // The device's blocks of the armed type follow its choice at its turn.
        const QString day = "1,8,0,0,20,0,0";
        const QString night = "1,20,0,0,8,0,0";
        for (int command : type == 2 ? QList<int>{8, 10} : QList<int>{5}) {
            const AlarmBlockLayout *layout = alarmBlockLayout(command);
            const QByteArray written = CorsettControl::configBlock(command, device, number);
            QCOMPARE(int(written[0]), block == 0 ? 0 : 1);
            QCOMPARE(section0(written, layout->scheduleOffset, 0), block == 1 ? day : night);
            const QByteArray armedBlock = CorsettControl::configBlock(command, device, other->number());
            QCOMPARE(int(armedBlock[0]), armed == 0 ? 0 : 1);
            QCOMPARE(section0(armedBlock, layout->scheduleOffset, 0), armed == 1 ? day : night);
        }
        QVERIFY(m_page->unwrittenDevices().isEmpty());
    }

    // Arm all runs over the devices turn by turn: a second request (disarm all, arm all of another
    // type, Apply, the disarming of one device or of the highlighted department) is refused and
    // told, and changes nothing half way; arm all ends whole.
    void secondRequestWhileArmingChangesNothing_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("type");
        QTest::newRow("disarm all") << "Undefended" << 3;
        QTest::newRow("arm all of another type") << "Defend" << 1;
        QTest::newRow("apply") << "Apply" << 3;
        QTest::newRow("one device disarmed") << "device" << 3;
        QTest::newRow("the highlighted department disarmed") << "department" << 3;
    }
    void secondRequestWhileArmingChangesNothing()
    {
        QFETCH(QString, button);
        QFETCH(int, type);
        XMLAlarmGlobal *global = CClient::instance()->alarmGlobal();
        global->notices()->Find(1)->SetView(0);
        selectType(3);
        QSignalSpy done(m_page, &CAlarmConfigPanel::alarmAllFinished);
        m_page->findChild<QPushButton *>("Defend")->click();
        QVERIFY(m_page->isArming());
        selectType(type);
        const bool shown = m_page->form().m_ckbEnable->isChecked();
        const int uploads = CorsettControl::calls("P_Client_SetServerDocument").size();
        if (button == "device") {
            m_page->setDepartAlarmConfig("D3003", false, -1);
        } else if (button == "department") {
            // North Fleet, with D1001 to D1004.
            m_page->tree()->setCurrentIndex(clienttest::findRow(m_page->tree()->model(), "2"));
            m_page->setChooseOrgAlarm(false, -1);
        } else {
            // Pressed by position, as the operator does.
            QWidget *pressed = button == "Apply" ? static_cast<QWidget *>(m_page->form().m_btnApply)
                                                 : m_page->findChild<QPushButton *>(button);
            QVERIFY(pressed->isVisible());
            QTest::mouseClick(pressed, Qt::LeftButton, {}, pressed->rect().center());
        }
        QCOMPARE(messages(), QStringList{"Tip.Arm all or disarm all is still running: wait until it ends"});
        QCOMPARE(m_page->form().m_ckbEnable->isChecked(), shown);
        QCOMPARE(CorsettControl::calls("P_Client_SetServerDocument").size(), uploads);
        QVERIFY(m_page->isArming());
        QVERIFY(done.wait(10000));

        // Motion detection armed on every channel and shown; video loss as it was.
        QCOMPARE(int(global->notices()->Find(3)->GetView()), 1);
        QCOMPARE(int(global->notices()->Find(1)->GetView()), 0);
        QVERIFY(CorsettControl::document(3).contains("<MotionDetect sound=\"1\" view=\"1\""));
        QVERIFY(CorsettControl::document(3).contains("<VideoLost sound=\"1\" view=\"0\""));
        for (const char *id : {"D1001", "D3003"}) {
            DeviceAlarmEnable *record = CClient::instance()->alarmEnable()->FindDevice(id);
            for (int c = 0; c < CDeviceManager::getDevice(id)->channelCount(); ++c) {
                QCOMPARE(int(record->GetChannel(uint8_t(c))->GetMotion()), 1);
                QCOMPARE(int(record->GetChannel(uint8_t(c))->GetMotionTime()), 0);
                QCOMPARE(int(CorsettControl::configBlock(5, id, c)[0]), 1);
            }
        }
        QCOMPARE(messages().last(), QString("Tip.Upload successfully!"));
    }

    // A double-click on Arm all or Disarm all is one request: its second click is not refused
    // as a second request while the first one runs, and the walk ends with one upload, told.
    void doubleClickArmsOnce_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("arm all") << "Defend";
        QTest::newRow("disarm all") << "Undefended";
    }
    void doubleClickArmsOnce()
    {
        QFETCH(QString, button);
        selectType(3);
        QVERIFY(QTest::qWaitForWindowExposed(m_page));
        QSignalSpy done(m_page, &CAlarmConfigPanel::alarmAllFinished);
        auto *pressed = m_page->findChild<QPushButton *>(button);
        QVERIFY(pressed && pressed->isVisible());
        bool armingAtSecondClick = false;
        clienttest::doubleClickAt(pressed, pressed->rect().center(),
                                  [&] { armingAtSecondClick = m_page->isArming(); });
        QVERIFY(armingAtSecondClick);
        QVERIFY(done.wait(10000));
        QTest::qWait(50);
        QCOMPARE(done.size(), 1);
        QCOMPARE(messages(), QStringList{"Tip.Upload successfully!"});
    }

    // A period the time edits cannot hold (24:00) is shown as the document holds it, is no edit,
    // and arm all writes the document's time into the devices; set by the operator, it changes.
    void periodTheEditsCannotShow()
    {
        const QByteArray global = CorsettControl::document(3).replace("endtime=\"20:00\"", "endtime=\"24:00\"");
        QVERIFY(global.contains("endtime=\"24:00\""));
        QCOMPARE(P_Client_SetServerDocument(3, global.constData(), 0), 0);
        m_page->onRefresh();
        const Ui_CAlarmConfigPanel &ui = m_page->form();
        QCOMPARE(ui.m_teDayEnd->text(), QString("24:00"));
        QCOMPARE(ui.m_teDayStart->text(), QString("8:00"));
        QCOMPARE(CClient::instance()->alarmGlobal()->period(0)->endHour, 24);
        QVERIFY(!m_page->globalChanged());

        selectType(3);
        m_page->dayNightChooser()->setCurrentIndex(0);
        runAll("Defend");
        const AlarmBlockLayout *layout = alarmBlockLayout(5);
        for (int day = 0; day < 7; ++day)
            QCOMPARE(section0(CorsettControl::configBlock(5, "D1001", 0), layout->scheduleOffset, day), QString("1,8,0,0,24,0,0"));
        QVERIFY(CorsettControl::document(3).contains("<Period begintime=\"08:00\" endtime=\"24:00\""));

        ui.m_teDayEnd->setTime(QTime(23, 30));
        QCOMPARE(ui.m_teDayEnd->text(), QString("23:30"));
        QCOMPARE(CClient::instance()->alarmGlobal()->period(0)->endHour, 23);
        QCOMPARE(CClient::instance()->alarmGlobal()->period(0)->endMinute, 30);
        QVERIFY(m_page->globalChanged());
    }

    // Edits not applied when the page is shown again: the operator is asked, Apply uploads them
    // first, Discard lets the server's copy replace them; edits whose upload fails stay on show.
    // The server tells of a device-list change while the page holds edits not yet applied: the
    // documents it reads again do not replace the edits, which stay on show and go up with the
    // next Apply; the server's copies are read once the edits went up. Without edits, what the
    // page shows is the server's copy as read at the change.
    void deviceListChangeKeepsUnappliedEdits_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::newRow("day begin") << "period";
        QTest::newRow("arming of a channel") << "arming";
        QTest::newRow("linked camera") << "linkage";
        QTest::newRow("no edit") << "none";
    }
    void deviceListChangeKeepsUnappliedEdits()
    {
        QFETCH(QString, edit);
        CClient *client = CClient::instance();
        m_page->onTreePressed(clienttest::findRow(m_page->tree()->model(), "D1001"));
        CAlarmDefinedPanel *table = m_page->form().m_definedTable;
        const QList<CAlarmChnlDefinedUint *> rows = table->rows();
        QVERIFY(rows[1]->unit(3)->choice()->currentIndex() != 0);
        if (edit == "period") {
            m_page->form().m_teDayStart->setTime(QTime(7, 15));
        } else if (edit == "arming") {
            rows[1]->unit(3)->choice()->setCurrentIndex(0);
        } else if (edit == "linkage") {
            table->drawer()->setCurrentItem(rows[2]);
            table->linkPanel()->appendLinkChannel("D1002C01");
        }
        QCOMPARE(m_page->hasUnappliedEdits(), edit != "none");
        // Another operator changed the server's copies meanwhile: the day ends at 19:00.
        QByteArray global = CorsettControl::document(3);
        QVERIFY2(global.contains("20:00"), global.constData());
        global.replace("20:00", "19:00");
        QCOMPARE(P_Client_SetServerDocument(3, global.constData(), 0), 0);
        CorsettControl::clearCalls();
        CorsettControl::pushMessage(6, 0, QByteArray(), 0, QByteArray());
        QTRY_VERIFY(!CorsettControl::calls("P_Client_GetOrganization").isEmpty());
        QCoreApplication::processEvents();

        AlarmLinkItem *linked = editedLink("D1001C03", 3);
        const bool linkShown = linked && linked->HasPolicy("D1002C01");
        if (edit == "none") {
            QCOMPARE(m_page->form().m_teDayEnd->time(), QTime(19, 0));
            QCOMPARE(int(client->alarmGlobal()->period(0)->endHour), 19);
            return;
        }
        // The edit is still what the document holds and the page shows.
        QCOMPARE(m_page->form().m_teDayEnd->time(), QTime(20, 0));
        QCOMPARE(int(client->alarmGlobal()->period(0)->endHour), 20);
        if (edit == "period") {
            QCOMPARE(m_page->form().m_teDayStart->time(), QTime(7, 15));
            QCOMPARE(int(client->alarmGlobal()->period(0)->beginHour), 7);
        } else if (edit == "arming") {
            QCOMPARE(rows[1]->unit(3)->choice()->currentIndex(), 0);
            QCOMPARE(int(client->alarmEnable()->FindDevice("D1001")->GetChannel(1)->GetMotion()), 0);
        } else {
            QVERIFY(linkShown);
            QCOMPARE(table->linkPanel()->table()->rowCount(), 1);
        }
        QVERIFY(m_page->hasUnappliedEdits());

        // The day period is one record, changed here and there: asked for, kept as edited here.
        ModalSeam::setAnswerer([](const ModalRequest &r) {
            return r.icon == QMessageBox::Question ? int(QMessageBox::Yes) : int(QMessageBox::Ok);
        });
        const auto unset = qScopeGuard([] { ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); }); });
        ModalSeam::clearRequests();
        m_page->onApply();
        QCOMPARE(messages().last(), QString("Tip.Upload successfully!"));
        QCOMPARE(messages().size(), edit == "period" ? 2 : 1);
        if (edit == "period")
            QVERIFY2(messages().first().contains(": " + CInitLanguage::text("Document.Day period") + "."), qPrintable(messages().first()));
        QVERIFY(!m_page->hasUnappliedEdits());
        if (edit == "period")
            QVERIFY(CorsettControl::document(3).contains("<Period begintime=\"07:15\" endtime=\"20:00\""));
        else if (edit == "arming")
            QVERIFY(CClient::instance()->alarmEnable()->FindDevice("D1001"));
        // The change the server told of is read once the edits went up.
        QTRY_VERIFY(!client->alarmDocumentsHeld());
        QCOMPARE(CorsettControl::calls("P_Client_GetServerDocument").isEmpty(), false);
        if (edit == "arming")
            QCOMPARE(int(client->alarmEnable()->FindDevice("D1001")->GetChannel(1)->GetMotion()), 0);
        if (edit == "linkage") {
            AlarmLinkItem *again = editedLink("D1001C03", 3);
            QVERIFY(again && again->HasPolicy("D1002C01"));
        }
    }

    // The device on show leaves the organisation (the server's device list changed): its rows
    // go with it, so no choice is shown that would reach no record, and no linked camera is
    // added for a source that is gone.
    void deviceLeavingTheOrganisationLeavesThePage()
    {
        QVERIFY(AlarmFixture::addDevice("D7001", 2));
        m_page->onTreePressed(clienttest::findRow(m_page->tree()->model(), "D7001"));
        CAlarmDefinedPanel *table = m_page->form().m_definedTable;
        QCOMPARE(table->rows().size(), 2);
        table->drawer()->setCurrentItem(table->rows()[0]);
        QVERIFY(table->linkPanel()->isVisibleTo(m_page));
        CorsettControl::clearCalls();
        CorsettControl::pushMessage(6, 0, QByteArray(), 0, QByteArray());
        QTRY_VERIFY(!CorsettControl::calls("P_Client_GetOrganization").isEmpty());
        QCoreApplication::processEvents();
        QVERIFY(!CDeviceManager::getDevice("D7001"));
        QCOMPARE(m_page->currentDeviceId(), QString());
        QVERIFY(table->rows().isEmpty());
        QVERIFY(!table->linkPanel()->isVisibleTo(m_page));

        // Another device's departure leaves the one on show as it was.
        QVERIFY(AlarmFixture::addDevice("D7001", 2));
        m_page->onTreePressed(clienttest::findRow(m_page->tree()->model(), "D1001"));
        const int shown = table->rows().size();
        QVERIFY(shown > 0);
        CClient::instance()->updateDeviceInfo();
        QCOMPARE(m_page->currentDeviceId(), QString("D1001"));
        QCOMPARE(table->rows().size(), shown);
    }

    void unappliedEditsAreAskedForAtShowing_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("kept");
        QTest::newRow("apply") << int(QMessageBox::Apply) << false << true;
        QTest::newRow("apply refused") << int(QMessageBox::Apply) << true << true;
        QTest::newRow("discard") << int(QMessageBox::Discard) << false << false;
    }
    void unappliedEditsAreAskedForAtShowing()
    {
        QFETCH(int, answer);
        QFETCH(bool, refused);
        QFETCH(bool, kept);
        m_page->form().m_ckbAutoCover->click();
        QVERIFY(m_page->globalChanged());
        m_page->hide();
        ModalSeam::setAnswerer([answer](const ModalRequest &r) {
            return r.buttons.testFlag(QMessageBox::Discard) ? answer : int(QMessageBox::Ok);
        });
        if (refused)
            CorsettControl::scriptResult("P_Client_SetServerDocument", P_CLIENT_ERR_NO_CONNECT);
        m_page->show();
        // Asked once the showing has returned.
        QTRY_VERIFY(!ModalSeam::requests().isEmpty());
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
        const QList<ModalRequest> asked = ModalSeam::requests();
        QVERIFY(!asked.isEmpty());
        QCOMPARE(asked.first().text, QString("Tip.The alarm settings have changes that are not applied. Apply them?"));
        QCOMPARE(asked.first().buttons, QMessageBox::Apply | QMessageBox::Discard);
        QCOMPARE(m_page->form().m_ckbAutoCover->isChecked(), kept);
        QCOMPARE(CClient::instance()->alarmGlobal()->other()->GetCoverPrevious(), kept ? 1 : 0);
        QCOMPARE(CorsettControl::document(3).contains("<CoverPrevious value=\"1\"/>"), kept && !refused);
        QCOMPARE(m_page->globalChanged(), refused);

        // To the task bar and back: the edits stay, nothing is asked or fetched.
        ModalSeam::clearRequests();
        const bool autoCover = m_page->form().m_ckbAutoCover->isChecked();
        m_page->form().m_ckbAutoCover->click();
        QVERIFY(m_page->globalChanged());
        QShowEvent shown;
        QSpontaneKeyEvent::setSpontaneous(&shown);
        qApp->notify(m_page, &shown); // sendEvent would take the flag off
        QCOMPARE(ModalSeam::requests().size(), 0);
        QCOMPARE(m_page->form().m_ckbAutoCover->isChecked(), !autoCover);
        QVERIFY(m_page->globalChanged());
    }

    // Arm all clicked after the page is shown again but before the showing's question on edits
    // not applied came: the question comes first, and arm all's upload takes up only what it
    // answered.
    void armAllBeforeTheShowingsQuestion_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("answer");
        QTest::newRow("arm all, apply") << "Defend" << int(QMessageBox::Apply);
        QTest::newRow("arm all, discard") << "Defend" << int(QMessageBox::Discard);
        QTest::newRow("disarm all, discard") << "Undefended" << int(QMessageBox::Discard);
    }
    void armAllBeforeTheShowingsQuestion()
    {
        QFETCH(QString, button);
        QFETCH(int, answer);
        const QString ask = QStringLiteral("Tip.The alarm settings have changes that are not applied. Apply them?");
        m_page->form().m_ckbAutoCover->click();
        QVERIFY(m_page->globalChanged());
        m_page->hide();
        bool armingAtTheQuestion = false;
        ModalSeam::setAnswerer([&](const ModalRequest &r) {
            if (r.text != ask)
                return int(QMessageBox::Ok);
            armingAtTheQuestion = m_page->isArming();
            return answer;
        });
        const auto unset = qScopeGuard([] { ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); }); });
        QSignalSpy done(m_page, &CAlarmConfigPanel::alarmAllFinished);
        m_page->show();
        QPushButton *all = m_page->findChild<QPushButton *>(button);
        QVERIFY(all);
        QTest::mouseClick(all, Qt::LeftButton);
        QVERIFY(m_page->isArming());
        QVERIFY(done.wait(10000));
        QCoreApplication::processEvents();
        int asked = 0;
        for (const ModalRequest &r : ModalSeam::requests())
            asked += r.text == ask;
        QCOMPARE(asked, 1);
        QVERIFY(!armingAtTheQuestion);
        const bool applied = answer == QMessageBox::Apply;
        QCOMPARE(m_page->form().m_ckbAutoCover->isChecked(), applied);
        QCOMPARE(CorsettControl::document(3).contains("<CoverPrevious value=\"1\"/>"), applied);
    }

    // The tree's menu stands while the organisation is sent again with a new department (every
    // top-level row is taken out and put back, and the highlight leaves the device): its entry
    // still loads the channels of the device right-clicked. Last here: the department stays.
    void treeMenuActsOnItsRowAfterARefresh()
    {
        CMyFilterTreeView *tree = m_page->tree();
        QVERIFY(QTest::qWaitForWindowExposed(m_page));
        tree->expandAll();
        const QModelIndex device = findRow(tree->model(), "D1002");
        QVERIFY(device.isValid());
        tree->scrollTo(device);
        QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, tree->visualRect(device).center());
        QMenu *menu = m_page->treeMenu();
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(tree->currentIndex().data(NodeIdRole).toString(), QString("D1002"));

        QByteArray org(P_Client_GetOrganizationSize() + 1, '\0');
        QVERIFY(P_Client_GetOrganization(org.data(), org.size()) > 0);
        org.truncate(int(qstrlen(org.constData())));
        QVERIFY(org.contains("</Organization>"));
        org.replace("</Organization>", "<Department id=\"96\" type=\"0\" name=\"Annex\" coding=\"0096\"/></Organization>");
        CorsettControl::pushMessage(P_CLIENT_MSG_ORGANIZATION, P_CLIENT_ORG_DOCUMENT, QByteArray(), org.size(), org);
        QTRY_VERIFY(findRow(CClient::instance()->playbackTreeModel(), "96").isValid());
        QVERIFY(tree->currentIndex().data(NodeIdRole).toString() != QString("D1002"));

        CorsettControl::clearCalls();
        menu->actions().first()->trigger();
        menu->close();
        const auto calls = CorsettControl::calls("P_Client_GetChannels");
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first().args.first(), QString("D1002"));
    }
};

QTEST_MAIN(TestAlarmConfigPanel)
#include "tst_alarmconfigpanel.moc"
