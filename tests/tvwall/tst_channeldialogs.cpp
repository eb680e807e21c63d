// The digital channel dialog and the remote channel dialog against the demo decoder's records:
// reading, showing, the link mode marks, entries added, edited, dropped and deleted, saving and
// the failure texts.
#include "cclient.h"
#include "cdecoderdisplaybox.h"
#include "cdevicemanager.h"
#include "cdigichannelcfgpanel.h"
#include "cinitlanguage.h"
#include "cnode.h"
#include "corsett.h"
#include "corsett_control.h"
#include "doubleclick.h"
#include "cremotechannelcfgpanel.h"
#include "helper_loggedclient.h"
#include "helper_walltests.h"
#include "modalseam.h"
#include "cvideownd.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDataStream>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMimeData>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSpinBox>
#include <QStyleOptionViewItem>
#include <QStyle>
#include <QTextCodec>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <cstring>
#include <functional>
#include <limits>

namespace {

QMimeData *idKindDrag(const QList<QPair<QString, int>> &rows)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    int r = 0;
    for (const auto &row : rows) {
        QMap<int, QVariant> roles;
        roles.insert(Qt::UserRole + 2, row.first);
        roles.insert(Qt::UserRole + 4, row.second);
        out << r++ << 0 << roles;
    }
    auto *mime = new QMimeData;
    mime->setData(QStringLiteral("application/x-qabstractitemmodeldatalist"), bytes);
    return mime;
}

DigitalChannelConfig stored(int channel, const QString &decoder = kSixChannelDecoder)
{
    DigitalChannelConfig r;
    std::memset(&r, 0, sizeof r);
    const QByteArray bytes = CorsettControl::configBlock(12, decoder, channel);
    if (bytes.size() == int(sizeof r))
        std::memcpy(&r, bytes.constData(), sizeof r);
    return r;
}

// Answers the remote channel dialog by editing it as a person would, then pressing OK or Cancel.
void answerRemoteDialog(std::function<void(CRemoteChannelCfgPanel *)> edit, bool ok)
{
    ModalSeam::setAnswerer([edit, ok](const ModalRequest &r) {
        if (r.kind != ModalRequest::Dialog)
            return int(QMessageBox::Ok);
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *d = qobject_cast<CRemoteChannelCfgPanel *>(w);
            if (!d || d->objectName() != r.objectName)
                continue;
            if (edit)
                edit(d);
            if (ok)
                d->onOk();
            else
                d->onCancel();
            return d->result();
        }
        return 0;
    });
}

// The server sends the wall decoder X9001 again with these digital channels: ids, "Wall n"
// titles with n their number; false when the organisation was not read.
bool sendWallChannels(const QStringList &ids, const QList<int> &numbers)
{
    const int size = P_Client_GetOrganizationSize();
    QByteArray org(size + 1, '\0');
    if (P_Client_GetOrganization(org.data(), size + 1) <= 0)
        return false;
    org.truncate(int(qstrlen(org.constData())));
    const int begin = org.indexOf("<Device id=\"X9001\"");
    const int open = org.indexOf('>', begin) + 1;
    const int end = org.indexOf("</Device>", begin);
    if (begin < 0 || open <= begin || end < open)
        return false;
    QString head = QString::fromUtf8(org.mid(begin, open - begin));
    head.replace(QRegularExpression(QStringLiteral(" channel=\"\\d+\"")), QStringLiteral(" channel=\"%1\"").arg(ids.size()));
    QString body;
    for (int i = 0; i < ids.size(); ++i)
        body += QStringLiteral("<Channel num=\"%1\" type=\"1\" id=\"%2\" camera=\"%2\" title=\"Wall %1\"/>")
                    .arg(numbers.at(i)).arg(ids.at(i));
    org.replace(begin, end - begin, (head + body).toUtf8());
    CClient::instance()->onUpdateOrganization(org.data(), org.size());
    return true;
}

// The decoder's record i names its one source "rec<i>".
void nameWallRecords(const QString &decoder)
{
    for (int i = 0; i < kDecoderChannels; ++i) {
        DigitalChannelConfig r;
        std::memset(&r, 0, sizeof r);
        r.entryCount = 1;
        const QByteArray name = "rec" + QByteArray::number(i);
        putField(r.entries[0].configName, name.constData(), size_t(name.size()));
        CClient::instance()->setDecoderChannelConfig(decoder, i, &r);
    }
}

// Picks the entry of that text in the box's open list, with the mouse.
bool pickChannel(QComboBox *box, const QString &text)
{
    const int i = box->findText(text);
    if (i < 0)
        return false;
    box->showPopup();
    QAbstractItemView *view = box->view();
    if (!QTest::qWaitFor([view] { return view->isVisible(); }))
        return false;
    const QModelIndex index = view->model()->index(i, 0);
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    return QTest::qWaitFor([view] { return !view->isVisible(); }) && box->currentIndex() == i;
}

} // namespace

class TestChannelDialogs : public QObject {
    Q_OBJECT

    LoggedClientFixture m_client;
    CDigiChannelCfgPanel *m_panel = nullptr;

    QTreeWidget *list() { return m_panel->m_channelList; }
    QString cell(int row, int column) { return list()->topLevelItem(row)->text(column); }

    void click(int row, bool checked)
    {
        QTreeWidgetItem *item = list()->topLevelItem(row);
        item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
        m_panel->onTreeItemClicked(item, 0);
    }

    void fillEntries(int count)
    {
        DigitalChannelConfig *r = m_panel->record(m_panel->currentChannel());
        r->entryCount = count;
        for (int i = 0; i < count; ++i) {
            std::memset(&r->entries[i], 0, sizeof(RemoteChannelEntry));
            const QByteArray name = "E" + QByteArray::number(i + 1);
            putField(r->entries[i].configName, name.constData(), size_t(name.size()));
        }
        m_panel->onCurrentChannelChanged(m_panel->currentChannel());
    }

private slots:
    void initTestCase() { QVERIFY(m_client.setUp()); }
    void cleanupTestCase() { m_client.tearDown(); }

    void init()
    {
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
        CorsettControl::reset();
        QVERIFY(CClient::instance()->login("127.0.0.1", "9000", "admin", "admin123") >= 0);
        m_panel = new CDigiChannelCfgPanel;
        m_panel->setDecoder(kSixChannelDecoder);
        ModalSeam::clearRequests();
        CorsettControl::clearCalls();
    }

    void cleanup()
    {
        delete m_panel;
        m_panel = nullptr;
    }

    void bindingReadsEveryChannel()
    {
        const auto reads = CorsettControl::calls(QStringLiteral("P_Client_GetDeviceConfig"));
        Q_UNUSED(reads);
        QCOMPARE(m_panel->m_cmbChannel->count(), 2);
        QCOMPARE(m_panel->m_cmbChannel->itemText(0), CDeviceManager::getChannelName(QStringLiteral("D2004C05")));
        QCOMPARE(m_panel->currentChannel(), 0);
        QVERIFY(m_panel->m_ckbEnable->isChecked());
        QCOMPARE(m_panel->m_cmbLinkMode->currentIndex(), 0);
        QVERIFY(m_panel->m_sbTourTime->isHidden());
        QCOMPARE(list()->topLevelItemCount(), 1);
        QCOMPARE(cell(0, 0), QStringLiteral("1"));
        QCOMPARE(cell(0, 1), QStringLiteral("Bus 101 front"));
        // The address is a device of the organisation: its name and the channel's.
        CDevice *bus = CDeviceManager::getDevice(QStringLiteral("D1001"));
        QCOMPARE(cell(0, 2), bus->name() + ":" + bus->getChannel(0, KindChannel)->name());
        QCOMPARE(list()->topLevelItem(0)->checkState(0), Qt::Checked); // single entry 1

        m_panel->m_cmbChannel->setCurrentIndex(1);
        QCOMPARE(m_panel->m_cmbLinkMode->currentIndex(), 1);
        QVERIFY(!m_panel->m_sbTourTime->isHidden());
        QCOMPARE(m_panel->m_sbTourTime->value(), 20);
        QCOMPARE(list()->topLevelItemCount(), 2);
        QCOMPARE(list()->topLevelItem(0)->checkState(0), Qt::Checked);
        QCOMPARE(list()->topLevelItem(1)->checkState(0), Qt::Checked);
    }

    void sourceTexts_data()
    {
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<int>("channel");
        QTest::addColumn<QString>("expected");
        QTest::newRow("unknown address") << QByteArray("192.0.2.7") << 2 << "192.0.2.7:" + tr_("Channel") + "3";
        QTest::newRow("address holding %3") << QByteArray("cam%3") << 2 << "cam%3:" + tr_("Channel") + "3";
        QTest::newRow("no address") << QByteArray() << 0 << ":";
        QTest::newRow("channel at the top of its range")
            << QByteArray("192.0.2.7") << 2147483647 << "192.0.2.7:" + tr_("Channel") + "2147483648";
        QTest::newRow("known device, missing channel")
            << QByteArray("10.20.1.11") << 20 << CDeviceManager::getDeviceName("D1001") + ":" + tr_("Channel") + "21";
    }

    void sourceTexts()
    {
        QFETCH(QByteArray, address);
        QFETCH(int, channel);
        QFETCH(QString, expected);
        DigitalChannelConfig *r = m_panel->record(0);
        putField(r->entries[0].address, address.constData(), size_t(address.size()));
        r->entries[0].remoteChannel = channel;
        m_panel->onCurrentChannelChanged(0);
        QCOMPARE(cell(0, 2), expected);
    }

    // Channels 32 to 63 are shown and saved like the others, so Save writes the channel on view.
    void highChannelsAreHandled()
    {
        m_panel->onCurrentChannelChanged(40);
        QCOMPARE(m_panel->currentChannel(), 40);
        m_panel->onEnableChanged(true);
        m_panel->onBtnSave();
        QCOMPARE(int(stored(40).enabled), 1);
        QCOMPARE(stored(40).stayTime, 10); // a stay time below 10 is written as 10
        QCOMPARE(int(stored(0).enabled), 1);
        QCOMPARE(stored(0).entryCount, 1);
        m_panel->onCurrentChannelChanged(64);
        QCOMPARE(m_panel->currentChannel(), 40);
    }

    // The channel box lists the decoder's digital channels in number order, each showing and
    // saving its own record, whatever the ids the server gave them; a channel beyond the 64
    // records the dialog holds is not offered.
    void channelBoxGoesByNumber_data()
    {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("picked");
        QTest::addColumn<int>("record");
        QTest::addColumn<int>("listed");
        QStringList plain;
        for (int n = 1; n <= 12; ++n)
            plain << QStringLiteral("X9001C%1").arg(n); // "C10" sorts before "C2"
        QTest::newRow("ids that sort apart, Wall 10") << plain << "Wall 10" << 9 << 12;
        QTest::newRow("ids that sort apart, Wall 2") << plain << "Wall 2" << 1 << 12;
        const QStringList renamed{"X9001C99", "X9001C02", "X9001C03", "X9001C04"};
        QTest::newRow("a channel given a new id") << renamed << "Wall 1" << 0 << 4;
        QTest::newRow("beside the renamed one") << renamed << "Wall 4" << 3 << 4;
        QStringList many;
        for (int n = 1; n <= 66; ++n)
            many << QStringLiteral("X9001C%1").arg(n, 3, 10, QLatin1Char('0'));
        QTest::newRow("beyond the records") << many << "Wall 64" << 63 << 64;
    }

    void channelBoxGoesByNumber()
    {
        QFETCH(QStringList, ids);
        QFETCH(QString, picked);
        QFETCH(int, record);
        QFETCH(int, listed);
        const auto back = qScopeGuard([] { CClient::instance()->updateDeviceInfo(); });
        QList<int> numbers;
        for (int n = 1; n <= ids.size(); ++n)
            numbers << n;
        QVERIFY(sendWallChannels(ids, numbers));
        nameWallRecords(QStringLiteral("X9001"));
        m_panel->setDecoder(QStringLiteral("X9001"));
        QStringList shown;
        for (int i = 0; i < m_panel->m_cmbChannel->count(); ++i)
            shown << m_panel->m_cmbChannel->itemText(i);
        QStringList expected;
        for (int n = 1; n <= listed; ++n)
            expected << QStringLiteral("Wall %1").arg(n);
        QCOMPARE(shown, expected);
        QCOMPARE(cell(0, 1), QStringLiteral("rec0"));

        m_panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_panel));
        QVERIFY(pickChannel(m_panel->m_cmbChannel, picked));
        QCOMPARE(m_panel->currentChannel(), record);
        QCOMPARE(cell(0, 1), QStringLiteral("rec%1").arg(record));
        // Saved, the edit reaches the picked channel's record and no other.
        CorsettControl::clearCalls();
        QTest::mouseClick(m_panel->m_ckbEnable, Qt::LeftButton);
        QTest::mouseClick(m_panel->m_btnSave, Qt::LeftButton);
        QCOMPARE(CorsettControl::calls(QStringLiteral("P_Client_SetDeviceConfig")).size(), 1);
        QCOMPARE(int(stored(record, QStringLiteral("X9001")).enabled), 1);
        QCOMPARE(QByteArray(stored(record, QStringLiteral("X9001")).entries[0].configName), "rec" + QByteArray::number(record));
        for (int i = 0; i < kDecoderChannels; ++i)
            if (i != record)
                QCOMPARE(int(stored(i, QStringLiteral("X9001")).enabled), 0);
    }

    // A stay time above the form's 600 s, set by another tool, is shown and goes back as it was
    // read when another field is saved; typed over, the typed one goes.
    void stayTimeGoesBackAsRead_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("saved");
        QTest::newRow("another field saved") << "" << 900;
        QTest::newRow("typed over") << "450" << 450;
    }

    void stayTimeGoesBackAsRead()
    {
        QFETCH(QString, typed);
        QFETCH(int, saved);
        DigitalChannelConfig r = stored(1);
        QCOMPARE(r.linkMode, 1);
        const int wasEnabled = r.enabled;
        r.stayTime = 900;
        QVERIFY(CClient::instance()->setDecoderChannelConfig(kSixChannelDecoder, 1, &r) >= 0);
        m_panel->onUpdateConfig();
        m_panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_panel));
        QVERIFY(pickChannel(m_panel->m_cmbChannel, CDeviceManager::getChannelName(QStringLiteral("D2004C06"))));
        QCOMPARE(m_panel->m_sbTourTime->text(), QStringLiteral("900"));
        if (!typed.isEmpty()) {
            m_panel->m_sbTourTime->selectAll();
            QTest::keyClicks(m_panel->m_sbTourTime, typed);
        }
        QTest::mouseClick(m_panel->m_ckbEnable, Qt::LeftButton);
        QTest::mouseClick(m_panel->m_btnSave, Qt::LeftButton);
        QCOMPARE(m_panel->result(), int(QDialog::Accepted));
        QCOMPARE(int(stored(1).enabled), wasEnabled ? 0 : 1);
        QCOMPARE(stored(1).stayTime, saved);
    }

    // An Insert cancelled in the source dialog is no edit: nothing is pending, the quit asks
    // nothing and Save writes nothing.
    void cancelledInsertIsNoEdit()
    {
        const QByteArray before = CorsettControl::configBlock(12, kSixChannelDecoder, 0);
        answerRemoteDialog([](CRemoteChannelCfgPanel *d) { d->m_leIp->setText(QStringLiteral("192.0.2.9")); }, false);
        m_panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_panel));
        QTest::mouseClick(m_panel->m_btnInsert, Qt::LeftButton);
        QCOMPARE(m_panel->record(0)->entryCount, 1);
        QVERIFY(!m_panel->hasUnsavedEdits());
        ModalSeam::clearRequests();
        QVERIFY(m_panel->settleEditsBeforeQuit());
        QVERIFY(ModalSeam::requests().isEmpty());
        CorsettControl::clearCalls();
        QTest::mouseClick(m_panel->m_btnSave, Qt::LeftButton);
        QVERIFY(CorsettControl::calls(QStringLiteral("P_Client_SetDeviceConfig")).isEmpty());
        QCOMPARE(CorsettControl::configBlock(12, kSixChannelDecoder, 0), before);
    }

    // An edit made on one channel before switching to another is saved with it, and a channel
    // only looked at is not written. A refused save shows the channel it failed on, keeps its
    // edit and leaves the dialog open; the next Save writes both.
    void editsOfEveryChannelAreSaved()
    {
        QCOMPARE(int(stored(0).enabled), 1);
        m_panel->m_ckbEnable->click();
        QCOMPARE(int(m_panel->record(0)->enabled), 0);
        m_panel->m_cmbChannel->setCurrentIndex(1);
        m_panel->m_sbTourTime->setValue(30);
        m_panel->onCurrentChannelChanged(5); // looked at only
        m_panel->onCurrentChannelChanged(1);
        CorsettControl::scriptResult(QStringLiteral("P_Client_SetDeviceConfig"), -403);
        m_panel->onBtnSave();
        QCOMPARE(ModalSeam::requests().last().text, tr_("Tip.Set Device config timeout, save failed"));
        QCOMPARE(m_panel->result(), 0);
        QCOMPARE(m_panel->currentChannel(), 0);
        QCOMPARE(m_panel->m_cmbChannel->currentIndex(), 0);
        QVERIFY(!m_panel->m_ckbEnable->isChecked());
        QCOMPARE(int(stored(0).enabled), 1);
        QCOMPARE(stored(1).stayTime, 20);

        CorsettControl::clearCalls();
        m_panel->onBtnSave();
        QCOMPARE(m_panel->result(), int(QDialog::Accepted));
        QCOMPARE(int(stored(0).enabled), 0);
        QCOMPARE(stored(1).stayTime, 30);
        QCOMPARE(CorsettControl::calls(QStringLiteral("P_Client_SetDeviceConfig")).size(), 2);
    }

    // A camera dropped on a decoder preview window while the dialog is open on the same decoder
    // is written there at once; Save then writes only what the operator edited, over the record
    // as the decoder holds it now: with nothing edited nothing is written, and fields not
    // edited keep the dropped camera. The source list goes entry by entry: a source inserted
    // here joins the dropped camera; the one source edited on both sides is asked about (Yes
    // keeps the edit here, No the dropped camera, Cancel writes nothing and keeps the edit).
    void saveWritesOnlyTheEdits_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<int>("answer"); // to the question about the source; 0: none asked
        QTest::addColumn<int>("writes");
        QTest::addColumn<int>("enabled");
        QTest::addColumn<QList<int>>("sources"); // remote channels of channel 0's sources
        QTest::addColumn<int>("stayTimeOfChannel1");
        QTest::newRow("nothing edited") << "" << 0 << 0 << 1 << QList<int>{2} << 20;
        QTest::newRow("Enable unticked") << "enable" << 0 << 1 << 0 << QList<int>{2} << 20;
        QTest::newRow("another channel's stay time") << "stay" << 0 << 1 << 1 << QList<int>{2} << 30;
        QTest::newRow("a source inserted") << "insert" << 0 << 1 << 1 << QList<int>{2, 6} << 20;
        QTest::newRow("the source edited on both sides, keep mine")
            << "source" << int(QMessageBox::Yes) << 1 << 1 << QList<int>{4} << 20;
        QTest::newRow("the source edited on both sides, keep the decoder's")
            << "source" << int(QMessageBox::No) << 1 << 1 << QList<int>{2} << 20;
        QTest::newRow("the source edited on both sides, cancel")
            << "source" << int(QMessageBox::Cancel) << 0 << 1 << QList<int>{2} << 20;
    }

    void saveWritesOnlyTheEdits()
    {
        QFETCH(QString, edit);
        QFETCH(int, answer);
        QFETCH(int, writes);
        QFETCH(int, enabled);
        QFETCH(QList<int>, sources);
        QFETCH(int, stayTimeOfChannel1);
        QCOMPARE(stored(0).entries[0].remoteChannel, 0);
        QStringList asked;
        ModalSeam::setAnswerer([&asked, answer](const ModalRequest &r) {
            if (r.kind == ModalRequest::MessageBox) {
                asked << r.text;
                return r.buttons.testFlag(QMessageBox::Yes) ? answer : int(QMessageBox::Ok);
            }
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *d = qobject_cast<CRemoteChannelCfgPanel *>(w);
                if (!d || d->objectName() != r.objectName)
                    continue;
                if (d->m_leIp->text().isEmpty()) {
                    d->m_leIp->setText(QStringLiteral("192.0.2.8"));
                    d->m_leChannel->setText(QStringLiteral("7"));
                } else {
                    d->m_leChannel->setText(QStringLiteral("5"));
                }
                d->onOk();
                return d->result();
            }
            return 0;
        });
        if (edit == QLatin1String("enable")) {
            m_panel->m_ckbEnable->click();
        } else if (edit == QLatin1String("stay")) {
            m_panel->m_cmbChannel->setCurrentIndex(1);
            m_panel->m_sbTourTime->setValue(30);
            m_panel->m_cmbChannel->setCurrentIndex(0);
        } else if (edit == QLatin1String("source")) {
            m_panel->onTreeItemDoubleClicked(list()->topLevelItem(0), 1);
        } else if (edit == QLatin1String("insert")) {
            m_panel->m_btnInsert->click();
            QCOMPARE(list()->topLevelItemCount(), 2);
        }
        CDecoderDisplayBox box;
        box.setDecoder(kSixChannelDecoder);
        box.setChannelToWindow(box.videoGrid()->GetWndHandle(0), QStringLiteral("D1001C03"));
        QCOMPARE(stored(0).entries[0].remoteChannel, 2);
        CorsettControl::clearCalls();
        asked.clear();
        m_panel->m_btnSave->click();
        QCOMPARE(asked.size(), answer ? 1 : 0);
        if (answer)
            QVERIFY2(asked.first().contains(QStringLiteral("1")), qPrintable(asked.first()));
        QCOMPARE(m_panel->result(), answer == QMessageBox::Cancel ? int(QDialog::Rejected) : int(QDialog::Accepted));
        QCOMPARE(m_panel->hasUnsavedEdits(), answer == QMessageBox::Cancel);
        QCOMPARE(CorsettControl::calls(QStringLiteral("P_Client_SetDeviceConfig")).size(), writes);
        QCOMPARE(int(stored(0).enabled), enabled);
        QList<int> written;
        for (int i = 0; i < stored(0).entryCount; ++i)
            written << stored(0).entries[i].remoteChannel;
        QCOMPARE(written, sources);
        QCOMPARE(stored(0).singleEntryNo, 1);
        QCOMPARE(stored(1).stayTime, stayTimeOfChannel1);
    }

    // Both sides changed what the question names, in the shipped English: one source or several
    // edited here and at the decoder, or in Single mode another source chosen on each side (the
    // entries themselves as read). Entries not named stay as the merge has them.
    void mergeQuestionNamesWhatChanged_data()
    {
        QTest::addColumn<QList<int>>("edited");  // rows edited here and at the decoder
        QTest::addColumn<bool>("chosen");        // another single mode entry here and there
        QTest::addColumn<QStringList>("told");   // keys of the question's sentences
        const QString one = "Tip.Source %1 of %2 was changed at the decoder since it was read here, and here too.";
        const QString several = "Tip.Sources %1 of %2 were changed at the decoder since they were read here, and here too.";
        const QString choice = "Tip.The source %1 plays in Single mode was chosen again at the decoder since it was read here, and here too.";
        QTest::newRow("one source") << QList<int>{0} << false << QStringList{one};
        QTest::newRow("two sources") << QList<int>{0, 2} << false << QStringList{several};
        QTest::newRow("the single mode's entry") << QList<int>{} << true << QStringList{choice};
        QTest::newRow("a source and the single mode's entry") << QList<int>{2} << true << QStringList{one, choice};
    }
    void mergeQuestionNamesWhatChanged()
    {
        QFETCH(QList<int>, edited);
        QFETCH(bool, chosen);
        QFETCH(QStringList, told);
        QVERIFY(useShippedEnglish(m_client.dir()));
        const auto restore = qScopeGuard([this] {
            ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
            leaveShippedEnglish(m_client.dir());
        });
        DigitalChannelConfig r = stored(1);
        QVERIFY(r.entryCount >= 1);
        const RemoteChannelEntry model = r.entries[0];
        std::memset(r.entries, 0, sizeof r.entries);
        for (int i = 0; i < 3; ++i) {
            r.entries[i] = model;
            r.entries[i].remoteChannel = 11 + i;
        }
        r.entryCount = 3;
        r.linkMode = 0;
        r.singleEntryNo = 1;
        QVERIFY(CClient::instance()->setDecoderChannelConfig(kSixChannelDecoder, 1, &r) >= 0);
        m_panel->onUpdateConfig();
        m_panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_panel));
        const QString channelName = CDeviceManager::getChannelName(QStringLiteral("D2004C06"));
        QVERIFY(pickChannel(m_panel->m_cmbChannel, channelName));
        QCOMPARE(list()->topLevelItemCount(), 3);
        QStringList asked;
        ModalSeam::setAnswerer([&asked](const ModalRequest &q) {
            if (q.kind == ModalRequest::MessageBox) {
                asked << q.text;
                return int(QMessageBox::No);
            }
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *d = qobject_cast<CRemoteChannelCfgPanel *>(w);
                if (!d || d->objectName() != q.objectName)
                    continue;
                d->m_leChannel->setText(QStringLiteral("5"));
                d->onOk();
                return d->result();
            }
            return 0;
        });
        // Here: the rows' sources edited by a double-click, the second row ticked.
        for (int row : edited) {
            const QRect at = list()->visualRect(list()->model()->index(row, 1));
            clienttest::doubleClickAt(list()->viewport(), at.center());
            QCOMPARE(m_panel->record(1)->entries[row].remoteChannel, 4);
        }
        if (chosen) {
            QStyleOptionViewItem opt;
            opt.initFrom(list());
            opt.rect = list()->visualItemRect(list()->topLevelItem(1));
            opt.features |= QStyleOptionViewItem::HasCheckIndicator;
            QTest::mouseClick(list()->viewport(), Qt::LeftButton, {},
                              list()->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, list()).center());
            QCOMPARE(m_panel->record(1)->singleEntryNo, 2);
        }
        // There: the same rows' sources, and the third row chosen.
        DigitalChannelConfig there = stored(1);
        for (int row : edited)
            there.entries[row].remoteChannel = 21 + row;
        if (chosen)
            there.singleEntryNo = 3;
        QVERIFY(CClient::instance()->setDecoderChannelConfig(kSixChannelDecoder, 1, &there) >= 0);
        QTest::mouseClick(m_panel->m_btnSave, Qt::LeftButton);
        QStringList rows;
        for (int row : edited)
            rows << QString::number(row + 1);
        QStringList sentences;
        for (const QString &key : qAsConst(told)) {
            const QString text = CInitLanguage::instance()->translate(key);
            QVERIFY2(!text.startsWith(QLatin1String("Tip.")), qPrintable(key));
            sentences << (key.contains(QLatin1String("%2")) ? text.arg(rows.join(QStringLiteral(", ")), channelName)
                                                            : text.arg(channelName));
        }
        sentences << CInitLanguage::instance()->translate(QStringLiteral("Tip.Keep the changes made here for them?"));
        QCOMPARE(asked, QStringList{sentences.join(QLatin1Char(' '))});
        // No: the decoder's sources and choice stay.
        QCOMPARE(m_panel->result(), int(QDialog::Accepted));
        QList<int> written;
        for (int i = 0; i < stored(1).entryCount; ++i)
            written << stored(1).entries[i].remoteChannel;
        QCOMPARE(written, (QList<int>{edited.contains(0) ? 21 : 11, 12, edited.contains(2) ? 23 : 13}));
        QCOMPARE(stored(1).singleEntryNo, chosen ? 3 : 1);
    }

    // A setting of a channel (Enable, Time sync, Link mode, Stay time) changed here, at the
    // decoder by another workstation since the read, or on both sides. Taken by what it means on
    // the form: on or off, Single or Multiple, a stay time of at least 10 s. Only a change on both
    // sides to another meaning each is asked about, naming the setting; a change made only there
    // stays, also when the save writes other edits or the form raised a stay time below 10.
    void settingsChangedOnBothSides_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("read");
        QTest::addColumn<int>("here");  // -1: another edit here (a source's tick)
        QTest::addColumn<int>("there"); // -1: not changed there
        QTest::addColumn<int>("answer"); // 0: nothing asked
        QTest::addColumn<int>("saved");
        const int yes = QMessageBox::Yes, no = QMessageBox::No, cancel = QMessageBox::Cancel;
        QTest::newRow("stay time: here only") << "stay" << 20 << 30 << -1 << 0 << 30;
        QTest::newRow("stay time: there only") << "stay" << 20 << -1 << 45 << 0 << 45;
        QTest::newRow("stay time: both, alike") << "stay" << 20 << 30 << 30 << 0 << 30;
        QTest::newRow("stay time: both, Yes") << "stay" << 20 << 30 << 45 << yes << 30;
        QTest::newRow("stay time: both, No") << "stay" << 20 << 30 << 45 << no << 45;
        QTest::newRow("stay time: both, Cancel") << "stay" << 20 << 30 << 45 << cancel << 45;
        QTest::newRow("stay time under 10 shown as 10, there only") << "stay" << 5 << -1 << 45 << 0 << 45;
        QTest::newRow("enable: here only") << "enable" << 1 << 0 << -1 << 0 << 0;
        QTest::newRow("enable: there only") << "enable" << 1 << -1 << 0 << 0 << 0;
        QTest::newRow("enable: both, alike") << "enable" << 1 << 0 << 0 << 0 << 0;
        QTest::newRow("enable: both on, spelt otherwise there") << "enable" << 0 << 1 << 2 << 0 << 2;
        QTest::newRow("link mode: here only") << "link" << 1 << 0 << -1 << 0 << 0;
        QTest::newRow("link mode: there only") << "link" << 1 << -1 << 0 << 0 << 0;
        QTest::newRow("link mode: both, alike") << "link" << 1 << 0 << 0 << 0 << 0;
        QTest::newRow("time sync: there only") << "sync" << 0 << -1 << 1 << 0 << 1;
        QTest::newRow("time sync: both, alike") << "sync" << 0 << 1 << 1 << 0 << 1;
    }
    void settingsChangedOnBothSides()
    {
        QFETCH(QString, setting);
        QFETCH(int, read);
        QFETCH(int, here);
        QFETCH(int, there);
        QFETCH(int, answer);
        QFETCH(int, saved);
        QVERIFY(useShippedEnglish(m_client.dir()));
        const auto restore = qScopeGuard([this] {
            ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
            leaveShippedEnglish(m_client.dir());
        });
        const auto value = [setting](const DigitalChannelConfig &r) {
            return setting == QLatin1String("stay") ? int(r.stayTime)
                   : setting == QLatin1String("enable") ? int(r.enabled)
                   : setting == QLatin1String("link")   ? int(r.linkMode)
                                                        : int(r.timeSync);
        };
        const auto put = [setting](DigitalChannelConfig &r, int v) {
            if (setting == QLatin1String("stay"))
                r.stayTime = v;
            else if (setting == QLatin1String("enable"))
                r.enabled = uint8_t(v);
            else if (setting == QLatin1String("link"))
                r.linkMode = v;
            else
                r.timeSync = uint8_t(v);
        };
        // As read: Enable on, Multiple, 20 s, no time sync, then the setting of the row.
        DigitalChannelConfig r = stored(1);
        QVERIFY(r.entryCount >= 1);
        r.enabled = 1;
        r.linkMode = 1;
        r.stayTime = 20;
        r.timeSync = 0;
        r.entries[0].enabled = 1;
        put(r, read);
        QVERIFY(CClient::instance()->setDecoderChannelConfig(kSixChannelDecoder, 1, &r) >= 0);
        m_panel->onUpdateConfig();
        m_panel->m_cmbChannel->setCurrentIndex(m_panel->m_cmbChannel->findData(1));
        QCOMPARE(m_panel->currentChannel(), 1);
        // Here, on the form.
        if (here < 0) {
            click(0, false);
        } else if (setting == QLatin1String("stay")) {
            m_panel->m_sbTourTime->setValue(here);
        } else if (setting == QLatin1String("link")) {
            m_panel->m_cmbLinkMode->setCurrentIndex(here);
        } else {
            QCheckBox *box = setting == QLatin1String("enable") ? m_panel->m_ckbEnable : m_panel->m_ckbTimeSyn;
            if (box->isChecked() != (here != 0))
                box->click();
        }
        QVERIFY(m_panel->hasUnsavedEdits());
        QCOMPARE(value(*m_panel->record(1)), here < 0 ? read : here);
        // There: another workstation stores the channel.
        if (there >= 0) {
            DigitalChannelConfig other = stored(1);
            put(other, there);
            QVERIFY(CClient::instance()->setDecoderChannelConfig(kSixChannelDecoder, 1, &other) >= 0);
        }
        QStringList asked;
        ModalSeam::setAnswerer([&asked, answer](const ModalRequest &q) {
            asked << q.text;
            return answer ? answer : int(QMessageBox::Ok);
        });
        CorsettControl::clearCalls();
        m_panel->onBtnSave();
        if (answer) {
            const QString named = CInitLanguage::instance()
                                      ->translate(QStringLiteral("Tip.The setting %1 of %2 was changed at the decoder since it was read here, and here too."))
                                      .arg(CInitLanguage::instance()->translate(QStringLiteral("Decoder.StayTime")),
                                           CDeviceManager::getChannelName(QStringLiteral("D2004C06")));
            QVERIFY2(named.contains(QStringLiteral("“Stay time”")), qPrintable(named));
            QCOMPARE(asked, QStringList{named + QLatin1Char(' ')
                                        + CInitLanguage::instance()->translate(QStringLiteral("Tip.Keep the changes made here for them?"))});
        } else {
            QCOMPARE(asked, QStringList());
        }
        QCOMPARE(value(stored(1)), saved);
        QCOMPARE(m_panel->result(), answer == int(QMessageBox::Cancel) ? int(QDialog::Rejected) : int(QDialog::Accepted));
        QCOMPARE(m_panel->hasUnsavedEdits(), answer == int(QMessageBox::Cancel));
        // The other edit here went with it.
        if (here < 0)
            QCOMPARE(int(stored(1).entries[0].enabled), answer == int(QMessageBox::Cancel) ? 1 : 0);
    }

    // Another workstation stores the channel again while the question is up: what it stored is
    // merged, and a clash the answer did not cover is asked anew, the second answer then going
    // for everything named.
    void storeWhileAskedIsMergedAndAskedAnew()
    {
        QVERIFY(useShippedEnglish(m_client.dir()));
        const auto restore = qScopeGuard([this] {
            ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
            leaveShippedEnglish(m_client.dir());
        });
        DigitalChannelConfig r = stored(1);
        QVERIFY(r.entryCount >= 1);
        r.linkMode = 1;
        r.stayTime = 20;
        r.timeSync = 0;
        r.entries[0].enabled = 1;
        QVERIFY(CClient::instance()->setDecoderChannelConfig(kSixChannelDecoder, 1, &r) >= 0);
        m_panel->onUpdateConfig();
        m_panel->m_cmbChannel->setCurrentIndex(m_panel->m_cmbChannel->findData(1));
        QCOMPARE(m_panel->currentChannel(), 1);
        // Here: the stay time and the first source's tick.
        m_panel->m_sbTourTime->setValue(30);
        click(0, false);
        // There: the stay time; then, while asked, the first source and the time sync.
        DigitalChannelConfig other = stored(1);
        other.stayTime = 45;
        QVERIFY(CClient::instance()->setDecoderChannelConfig(kSixChannelDecoder, 1, &other) >= 0);
        const int channelBefore = r.entries[0].remoteChannel;
        QStringList asked;
        ModalSeam::setAnswerer([&asked](const ModalRequest &q) {
            asked << q.text;
            if (asked.size() > 1)
                return int(QMessageBox::No);
            DigitalChannelConfig meanwhile = stored(1);
            meanwhile.entries[0].remoteChannel += 7;
            meanwhile.timeSync = 1;
            CClient::instance()->setDecoderChannelConfig(kSixChannelDecoder, 1, &meanwhile);
            return int(QMessageBox::Yes);
        });
        m_panel->onBtnSave();
        QCOMPARE(asked.size(), 2);
        const QString stay = QStringLiteral("“Stay time”");
        const QString source = CInitLanguage::instance()
                                   ->translate(QStringLiteral("Tip.Source %1 of %2 was changed at the decoder since it was read here, and here too."))
                                   .arg(QStringLiteral("1"), CDeviceManager::getChannelName(QStringLiteral("D2004C06")));
        QVERIFY2(asked.at(0).contains(stay) && !asked.at(0).contains(source), qPrintable(asked.at(0)));
        QVERIFY2(asked.at(1).contains(stay) && asked.at(1).contains(source), qPrintable(asked.at(1)));
        // No to the second question: the decoder's stay time and source; its time sync kept.
        QCOMPARE(m_panel->result(), int(QDialog::Accepted));
        QCOMPARE(stored(1).stayTime, 45);
        QCOMPARE(stored(1).entries[0].remoteChannel, channelBefore + 7);
        QCOMPARE(int(stored(1).entries[0].enabled), 1);
        QCOMPARE(int(stored(1).timeSync), 1);
    }

    // The digital channel record with two writers: this dialog (here) and another that stored
    // the channel since this one read it (there: another workstation's dialog; a camera dropped
    // on a decoder preview window, saveWritesOnlyTheEdits). Each cell: what this Save stores.
    // Sources are found by what they are (an entry read, or one added on a side), the Single
    // choice by the source it names.
    //
    //  here \ there  | nothing | add  | edit src | setting  | delete src    | choose src     | untick
    //  nothing       | nothing is written here: there's stays
    //  add           | mine    | both | both     | both     | both          | both           | both
    //  edit src      | mine    | both | same: ask| both     | same: ask     | both, the choice follows
    //  setting       | mine    | both | both     | same: ask| both          | both           | both
    //  delete src    | mine    | both | same: ask| both     | both          | same: ask (A)  | both
    //  choose src    | mine    | both | both     | both     | same: ask (A) | another: ask   | ask
    //  untick        | mine    | both | both     | both     | both          | ask            | both
    //
    // (A) a source chosen for Single mode on one side and taken out on the other is asked about
    // naming the source: Yes keeps this side's (the source and its choice, or its removal and
    // this side's choice), No the decoder's; never a choice naming nothing. A side that deletes
    // its chosen source clears its own choice (0): that stays, unless the answer keeps the source
    // (edited on the other side), which then stays chosen. "same": the same source or setting,
    // changed to another value on each side. A default built here: none (a cancelled Insert is
    // no edit, cancelledInsertIsNoEdit); ids given at a save: none (the record holds no ids).
    void twoWritersOnOneChannel_data()
    {
        QTest::addColumn<QString>("here");
        QTest::addColumn<QString>("there");
        QTest::addColumn<int>("answer");          // to the question; 0: none is asked
        QTest::addColumn<QStringList>("asked");   // what it names: "source n", "choice", "chosen here n", "taken here n", "stay"
        QTest::addColumn<QList<int>>("sources");  // remote channels stored
        QTest::addColumn<int>("chosen");          // remote channel of the Single choice; -1: none
        QTest::addColumn<int>("stay");
        const int yes = QMessageBox::Yes, no = QMessageBox::No, cancel = QMessageBox::Cancel;
        const QStringList none;
        // As read: sources 11, 12 and 13 (S1 to S3), Single mode on the first, 20 s. Typed here:
        // channel 5 (stored 4), stay 30; there: channel 7 (stored 6), stay 45.
        QTest::newRow("nothing x add") << "" << "add" << 0 << none << QList<int>{11, 12, 13, 6} << 11 << 20;
        QTest::newRow("add x add") << "add" << "add" << 0 << none << QList<int>{11, 12, 13, 6, 4} << 11 << 20;
        QTest::newRow("add x edit") << "add" << "edit 2" << 0 << none << QList<int>{11, 6, 13, 4} << 11 << 20;
        QTest::newRow("add x delete") << "add" << "delete 2" << 0 << none << QList<int>{11, 13, 4} << 11 << 20;
        QTest::newRow("add x choose") << "add" << "choose 2" << 0 << none << QList<int>{11, 12, 13, 4} << 12 << 20;
        QTest::newRow("edit x edit, another source") << "edit 2" << "edit 3" << 0 << none << QList<int>{11, 4, 6} << 11 << 20;
        QTest::newRow("edit x edit, Yes") << "edit 2" << "edit 2" << yes << QStringList{"source 2"} << QList<int>{11, 4, 13} << 11 << 20;
        QTest::newRow("edit x edit, No") << "edit 2" << "edit 2" << no << QStringList{"source 2"} << QList<int>{11, 6, 13} << 11 << 20;
        QTest::newRow("edit x setting") << "edit 2" << "stay" << 0 << none << QList<int>{11, 4, 13} << 11 << 45;
        QTest::newRow("edit x delete, Yes") << "edit 2" << "delete 2" << yes << QStringList{"source 2"} << QList<int>{11, 4, 13} << 11 << 20;
        QTest::newRow("edit x delete, No") << "edit 2" << "delete 2" << no << QStringList{"source 2"} << QList<int>{11, 13} << 11 << 20;
        QTest::newRow("edit x delete of the chosen, Yes") << "edit 1" << "delete 1" << yes << QStringList{"source 1"} << QList<int>{4, 12, 13} << 4 << 20;
        QTest::newRow("edit x delete of the chosen, No") << "edit 1" << "delete 1" << no << QStringList{"source 1"} << QList<int>{12, 13} << -1 << 20;
        QTest::newRow("edit x choose") << "edit 2" << "choose 2" << 0 << none << QList<int>{11, 4, 13} << 4 << 20;
        QTest::newRow("setting x setting, Yes") << "stay" << "stay" << yes << QStringList{"stay"} << QList<int>{11, 12, 13} << 11 << 30;
        QTest::newRow("setting x delete of the chosen") << "stay" << "delete 1" << 0 << none << QList<int>{12, 13} << -1 << 30;
        QTest::newRow("delete x delete, alike") << "delete 2" << "delete 2" << 0 << none << QList<int>{11, 13} << 11 << 20;
        QTest::newRow("delete x delete, another") << "delete 2" << "delete 3" << 0 << none << QList<int>{11} << 11 << 20;
        QTest::newRow("delete x edit of the chosen, Yes") << "delete 1" << "edit 1" << yes << QStringList{"source 1"} << QList<int>{12, 13} << -1 << 20;
        QTest::newRow("delete x edit of the chosen, No") << "delete 1" << "edit 1" << no << QStringList{"source 1"} << QList<int>{6, 12, 13} << 6 << 20;
        QTest::newRow("delete of the chosen x setting") << "delete 1" << "stay" << 0 << none << QList<int>{12, 13} << -1 << 45;
        QTest::newRow("delete x choose it, Yes") << "delete 2" << "choose 2" << yes << QStringList{"taken here 2"} << QList<int>{11, 13} << 11 << 20;
        QTest::newRow("delete x choose it, No") << "delete 2" << "choose 2" << no << QStringList{"taken here 2"} << QList<int>{11, 12, 13} << 12 << 20;
        QTest::newRow("delete x choose another") << "delete 2" << "choose 3" << 0 << none << QList<int>{11, 13} << 13 << 20;
        QTest::newRow("choose x edit") << "choose 2" << "edit 2" << 0 << none << QList<int>{11, 6, 13} << 6 << 20;
        QTest::newRow("choose x setting") << "choose 2" << "stay" << 0 << none << QList<int>{11, 12, 13} << 12 << 45;
        QTest::newRow("choose x delete it, Yes") << "choose 2" << "delete 2" << yes << QStringList{"chosen here 2"} << QList<int>{11, 12, 13} << 12 << 20;
        QTest::newRow("choose x delete it, No") << "choose 2" << "delete 2" << no << QStringList{"chosen here 2"} << QList<int>{11, 13} << 11 << 20;
        QTest::newRow("choose x delete it, Cancel") << "choose 2" << "delete 2" << cancel << QStringList{"chosen here 2"} << QList<int>{11, 13} << 11 << 20;
        QTest::newRow("choose x delete another") << "choose 2" << "delete 3" << 0 << none << QList<int>{11, 12} << 12 << 20;
        QTest::newRow("choose x delete of the chosen, Yes") << "choose 2" << "delete 1" << yes << QStringList{"choice"} << QList<int>{12, 13} << 12 << 20;
        QTest::newRow("choose x choose, alike") << "choose 2" << "choose 2" << 0 << none << QList<int>{11, 12, 13} << 12 << 20;
        QTest::newRow("choose x choose, Yes") << "choose 2" << "choose 3" << yes << QStringList{"choice"} << QList<int>{11, 12, 13} << 12 << 20;
        QTest::newRow("choose x choose, No") << "choose 2" << "choose 3" << no << QStringList{"choice"} << QList<int>{11, 12, 13} << 13 << 20;
        QTest::newRow("choose x untick, No") << "choose 2" << "untick" << no << QStringList{"choice"} << QList<int>{11, 12, 13} << -1 << 20;
        QTest::newRow("untick x choose, Yes") << "untick" << "choose 2" << yes << QStringList{"choice"} << QList<int>{11, 12, 13} << -1 << 20;
        QTest::newRow("untick x delete of the chosen") << "untick" << "delete 1" << 0 << none << QList<int>{12, 13} << -1 << 20;
        QTest::newRow("untick x add") << "untick" << "add" << 0 << none << QList<int>{11, 12, 13, 6} << -1 << 20;
        // Both at once: the source chosen here taken out there, which chose another.
        QTest::newRow("choose and delete x choose and delete, Yes")
            << "choose 2, delete 3" << "choose 3, delete 2" << yes << QStringList{"choice", "chosen here 2", "taken here 3"}
            << QList<int>{11, 12} << 12 << 20;
        QTest::newRow("choose and delete x choose and delete, No")
            << "choose 2, delete 3" << "choose 3, delete 2" << no << QStringList{"choice", "chosen here 2", "taken here 3"}
            << QList<int>{11, 13} << 13 << 20;
    }
    void twoWritersOnOneChannel()
    {
        QFETCH(QString, here);
        QFETCH(QString, there);
        QFETCH(int, answer);
        QFETCH(QStringList, asked);
        QFETCH(QList<int>, sources);
        QFETCH(int, chosen);
        QFETCH(int, stay);
        QVERIFY(useShippedEnglish(m_client.dir()));
        const auto restore = qScopeGuard([this] {
            ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
            leaveShippedEnglish(m_client.dir());
        });
        DigitalChannelConfig r = stored(1);
        QVERIFY(r.entryCount >= 1);
        const RemoteChannelEntry model = r.entries[0];
        std::memset(r.entries, 0, sizeof r.entries);
        for (int i = 0; i < 3; ++i) {
            r.entries[i] = model;
            r.entries[i].remoteChannel = 11 + i;
            const QByteArray name = "S" + QByteArray::number(i + 1);
            putField(r.entries[i].configName, name.constData(), size_t(name.size()));
        }
        r.entryCount = 3;
        r.enabled = 1;
        r.linkMode = 0;
        r.singleEntryNo = 1;
        r.stayTime = 20;
        QVERIFY(CClient::instance()->setDecoderChannelConfig(kSixChannelDecoder, 1, &r) >= 0);
        // Both dialogs read the channel.
        CDigiChannelCfgPanel other;
        other.setDecoder(kSixChannelDecoder);
        m_panel->onUpdateConfig();
        QStringList shownSources;
        for (CDigiChannelCfgPanel *p : {m_panel, &other}) {
            p->m_cmbChannel->setCurrentIndex(p->m_cmbChannel->findData(1));
            QCOMPARE(p->currentChannel(), 1);
            QCOMPARE(p->m_channelList->topLevelItemCount(), 3);
        }
        for (int i = 0; i < 3; ++i)
            shownSources << cell(i, 2);
        QString typed;
        QStringList questions;
        ModalSeam::setAnswerer([&typed, &questions, answer](const ModalRequest &q) {
            if (q.kind == ModalRequest::MessageBox) {
                questions << q.text;
                return answer ? answer : int(QMessageBox::Ok);
            }
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *d = qobject_cast<CRemoteChannelCfgPanel *>(w);
                if (!d || d->objectName() != q.objectName)
                    continue;
                if (d->m_leIp->text().isEmpty())
                    d->m_leIp->setText(QStringLiteral("192.0.2.8"));
                d->m_leChannel->setText(typed);
                d->onOk();
                return d->result();
            }
            return 0;
        });
        const auto act = [&typed](CDigiChannelCfgPanel *p, const QString &steps, bool mine) {
            QTreeWidget *rows = p->m_channelList;
            typed = mine ? QStringLiteral("5") : QStringLiteral("7");
            for (const QString &step : steps.split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
                const int row = step.section(' ', 1).toInt() - 1;
                if (step == QLatin1String("add")) {
                    p->m_btnInsert->click();
                } else if (step.startsWith(QLatin1String("edit"))) {
                    p->onTreeItemDoubleClicked(rows->topLevelItem(row), 1);
                } else if (step.startsWith(QLatin1String("delete"))) {
                    rows->setCurrentItem(rows->topLevelItem(row));
                    p->m_btnDelete->click();
                } else if (step.startsWith(QLatin1String("choose")) || step == QLatin1String("untick")) {
                    const bool on = step != QLatin1String("untick");
                    QTreeWidgetItem *item = rows->topLevelItem(on ? row : p->record(1)->singleEntryNo - 1);
                    item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
                    p->onTreeItemClicked(item, 0);
                } else if (step == QLatin1String("stay")) {
                    p->m_sbTourTime->setValue(mine ? 30 : 45);
                }
            }
        };
        // There first: its save asks nothing.
        act(&other, there, false);
        other.onBtnSave();
        QCOMPARE(questions, QStringList());
        QCOMPARE(other.result(), int(QDialog::Accepted));
        act(m_panel, here, true);
        CorsettControl::clearCalls();
        m_panel->onBtnSave();
        // The question, sentence by sentence in the order the dialog gives them.
        const QString channelName = CDeviceManager::getChannelName(QStringLiteral("D2004C06"));
        QStringList sentences;
        for (const QString &named : asked) {
            const int n = named.section(' ', -1).toInt();
            if (named == QLatin1String("stay"))
                sentences << tr_("Tip.The setting %1 of %2 was changed at the decoder since it was read here, and here too.")
                                 .arg(tr_("Decoder.StayTime"), channelName);
            else if (named.startsWith(QLatin1String("source")))
                sentences << tr_("Tip.Source %1 of %2 was changed at the decoder since it was read here, and here too.")
                                 .arg(QString::number(n), channelName);
            else if (named == QLatin1String("choice"))
                sentences << tr_("Tip.The source %1 plays in Single mode was chosen again at the decoder since it was read here, and here too.")
                                 .arg(channelName);
            else
                sentences << tr_(named.startsWith(QLatin1String("chosen"))
                                     ? "Tip.Source %1 of %2 (%3, %4), chosen here for Single mode, was taken out at the decoder since it was read here."
                                     : "Tip.Source %1 of %2 (%3, %4), taken out here, was chosen at the decoder for Single mode since it was read here.")
                                 .arg(QString::number(n), channelName, QStringLiteral("S%1").arg(n), shownSources.at(n - 1));
        }
        if (!sentences.isEmpty()) {
            QVERIFY2(!sentences.last().startsWith(QLatin1String("Tip.")), qPrintable(sentences.last()));
            sentences << tr_("Tip.Keep the changes made here for them?");
            QCOMPARE(questions, QStringList{sentences.join(QLatin1Char(' '))});
        } else {
            QCOMPARE(questions, QStringList());
        }
        QCOMPARE(m_panel->result(), answer == int(QMessageBox::Cancel) ? int(QDialog::Rejected) : int(QDialog::Accepted));
        QCOMPARE(m_panel->hasUnsavedEdits(), answer == int(QMessageBox::Cancel));
        if (here.isEmpty())
            QVERIFY(CorsettControl::calls(QStringLiteral("P_Client_SetDeviceConfig")).isEmpty());
        const DigitalChannelConfig saved = stored(1);
        QList<int> written;
        for (int i = 0; i < saved.entryCount; ++i)
            written << saved.entries[i].remoteChannel;
        QCOMPARE(written, sources);
        // The choice names a source stored, or none.
        QVERIFY(saved.singleEntryNo >= 0 && saved.singleEntryNo <= saved.entryCount);
        QCOMPARE(saved.singleEntryNo ? saved.entries[saved.singleEntryNo - 1].remoteChannel : -1, chosen);
        QCOMPARE(saved.stayTime, stay);
    }

    // Another workstation takes sources out of the decoder's list while this dialog edits it:
    // the ones after move up there and are still the sources read. Save takes out what was
    // deleted here, keeps out what was taken out there, keeps an edit here, and asks nothing
    // where the two sides changed different sources.
    void sourcesTakenOutAtTheDecoder_data()
    {
        QTest::addColumn<int>("deletedHere");  // row, or -1
        QTest::addColumn<int>("editedHere");   // row whose source is typed as channel 5 (stored 4), or -1
        QTest::addColumn<int>("takenOutThere"); // row
        QTest::addColumn<QList<int>>("sources");
        QTest::newRow("the second deleted here, the first there") << 1 << -1 << 0 << QList<int>{13};
        QTest::newRow("the first deleted here, the second there") << 0 << -1 << 1 << QList<int>{13};
        QTest::newRow("the third edited here, the first taken out there") << -1 << 2 << 0 << QList<int>{12, 4};
    }
    void sourcesTakenOutAtTheDecoder()
    {
        QFETCH(int, deletedHere);
        QFETCH(int, editedHere);
        QFETCH(int, takenOutThere);
        QFETCH(QList<int>, sources);
        DigitalChannelConfig r = stored(1);
        QVERIFY(r.entryCount >= 1);
        const RemoteChannelEntry model = r.entries[0];
        std::memset(r.entries, 0, sizeof r.entries);
        for (int i = 0; i < 3; ++i) {
            r.entries[i] = model;
            r.entries[i].remoteChannel = 11 + i;
        }
        r.entryCount = 3;
        r.singleEntryNo = 0;
        QVERIFY(CClient::instance()->setDecoderChannelConfig(kSixChannelDecoder, 1, &r) >= 0);
        m_panel->onUpdateConfig();
        m_panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_panel));
        QVERIFY(pickChannel(m_panel->m_cmbChannel, CDeviceManager::getChannelName(QStringLiteral("D2004C06"))));
        QCOMPARE(list()->topLevelItemCount(), 3);
        QStringList asked;
        ModalSeam::setAnswerer([&asked](const ModalRequest &q) {
            if (q.kind == ModalRequest::MessageBox) {
                asked << q.text;
                return int(QMessageBox::Yes);
            }
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *d = qobject_cast<CRemoteChannelCfgPanel *>(w);
                if (!d || d->objectName() != q.objectName)
                    continue;
                d->m_leChannel->setText(QStringLiteral("5"));
                d->onOk();
                return d->result();
            }
            return 0;
        });
        const int row = deletedHere >= 0 ? deletedHere : editedHere;
        const QRect at = list()->visualItemRect(list()->topLevelItem(row));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, QPoint(at.center().x(), at.center().y()));
        QCOMPARE(list()->currentItem(), list()->topLevelItem(row));
        if (deletedHere >= 0)
            QTest::mouseClick(m_panel->m_btnDelete, Qt::LeftButton);
        else
            m_panel->onTreeItemDoubleClicked(list()->topLevelItem(row), 1);
        // There: one source out, the ones after it move up.
        DigitalChannelConfig there = stored(1);
        for (int i = takenOutThere; i + 1 < 3; ++i)
            there.entries[i] = there.entries[i + 1];
        std::memset(&there.entries[2], 0, sizeof there.entries[2]);
        there.entryCount = 2;
        QVERIFY(CClient::instance()->setDecoderChannelConfig(kSixChannelDecoder, 1, &there) >= 0);
        QTest::mouseClick(m_panel->m_btnSave, Qt::LeftButton);
        QCOMPARE(m_panel->result(), int(QDialog::Accepted));
        QList<int> written;
        for (int i = 0; i < stored(1).entryCount; ++i)
            written << stored(1).entries[i].remoteChannel;
        QCOMPARE(written, sources);
        QCOMPARE(asked, QStringList());
    }

    // Bound again with edits not saved, the dialog asks: Save writes them before the new
    // binding reads, Discard lets them go, and a refused save keeps the dialog on its decoder
    // with its edits. After Close nothing is pending and nothing is asked.
    void rebindingAsksForUnsavedEdits_data()
    {
        QTest::addColumn<bool>("closeFirst");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<int>("storedEnabled");
        QTest::addColumn<QString>("boundTo");
        QTest::newRow("save") << false << int(QMessageBox::Save) << false << 0 << "X9001";
        QTest::newRow("discard") << false << int(QMessageBox::Discard) << false << 1 << "X9001";
        QTest::newRow("save refused") << false << int(QMessageBox::Save) << true << 1 << kSixChannelDecoder;
        QTest::newRow("closed before") << true << int(QMessageBox::Save) << false << 1 << "X9001";
    }

    void rebindingAsksForUnsavedEdits()
    {
        QFETCH(bool, closeFirst);
        QFETCH(int, answer);
        QFETCH(bool, refused);
        QFETCH(int, storedEnabled);
        QFETCH(QString, boundTo);
        ModalSeam::setAnswerer([answer](const ModalRequest &r) {
            return r.buttons.testFlag(QMessageBox::Discard) ? answer : int(QMessageBox::Ok);
        });
        m_panel->m_ckbEnable->click();
        if (closeFirst)
            m_panel->onBtnCancel();
        if (refused)
            CorsettControl::scriptResult(QStringLiteral("P_Client_SetDeviceConfig"), -403);
        ModalSeam::clearRequests();
        m_panel->setDecoder(QStringLiteral("X9001"));
        QStringList asked;
        for (const ModalRequest &r : ModalSeam::requests())
            asked << r.text;
        QStringList expected;
        if (!closeFirst)
            expected << tr_("Tip.The channel configuration of %1 has changes that are not saved. Save them?")
                            .arg(CDeviceManager::getDeviceName(kSixChannelDecoder));
        if (refused)
            expected << tr_("Tip.Set Device config timeout, save failed");
        QCOMPARE(asked, expected);
        QCOMPARE(int(stored(0).enabled), storedEnabled);
        QCOMPARE(m_panel->decoderId(), boundTo);
        if (refused)
            QVERIFY(!m_panel->m_ckbEnable->isChecked());
    }

    // The decoder chosen leaves the organisation while the question about the edits is up: the
    // dialog stays on its decoder, and the gone one is not read.
    void decoderLeavingWhileAsked()
    {
        ModalSeam::setAnswerer([](const ModalRequest &r) {
            if (!r.buttons.testFlag(QMessageBox::Discard))
                return int(QMessageBox::Ok);
            const int size = P_Client_GetOrganizationSize();
            QByteArray org(size + 1, '\0');
            if (P_Client_GetOrganization(org.data(), size + 1) > 0) {
                org.truncate(int(qstrlen(org.constData())));
                const int begin = org.indexOf("<Device id=\"X9001\"");
                const int end = org.indexOf("</Device>", begin);
                if (begin > 0 && end > begin)
                    org.remove(begin, end + 9 - begin);
                CClient::instance()->onUpdateOrganization(org.data(), org.size());
            }
            return int(QMessageBox::Discard);
        });
        m_panel->m_ckbEnable->click();
        CorsettControl::clearCalls();
        m_panel->setDecoder(QStringLiteral("X9001"));
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
        QVERIFY(!CDeviceManager::getDevice(QStringLiteral("X9001")));
        QCOMPARE(m_panel->decoderId(), QString(kSixChannelDecoder));
        QVERIFY(CorsettControl::calls(QStringLiteral("P_Client_GetDeviceConfig")).isEmpty());
        CClient::instance()->updateDeviceInfo(); // the server's organisation again
    }

    void singleModeMarksOneRow()
    {
        fillEntries(6);
        click(2, true);
        click(4, true);
        DigitalChannelConfig *r = m_panel->record(0);
        QCOMPARE(r->singleEntryNo, 5);
        QCOMPARE(list()->topLevelItem(2)->checkState(0), Qt::Unchecked);
        QCOMPARE(list()->topLevelItem(4)->checkState(0), Qt::Checked);
        click(4, false);
        QCOMPARE(r->singleEntryNo, 0);
    }

    // Save writes the ticks the list shows, however they were made (a click on the box, Space on
    // the current row, whichever of its cells is current); single mode never shows two.
    void saveWritesTheTicksShown_data()
    {
        QTest::addColumn<bool>("multiple");
        QTest::addColumn<QString>("how");
        QTest::newRow("single, mouse") << false << "mouse";
        QTest::newRow("single, Space") << false << "space";
        QTest::newRow("multiple, mouse") << true << "mouse";
        QTest::newRow("multiple, Space") << true << "space";
        // The row highlighted by another of its cells.
        QTest::newRow("single, Space on the name") << false << "space 1";
        QTest::newRow("multiple, Space on the source") << true << "space 2";
    }
    void saveWritesTheTicksShown()
    {
        QFETCH(bool, multiple);
        QFETCH(QString, how);
        fillEntries(4);
        m_panel->m_cmbLinkMode->setCurrentIndex(multiple ? 1 : 0);
        m_panel->show();
        QVERIFY(QTest::qWaitForWindowActive(m_panel));
        auto toggle = [this, &how](int row) {
            QTreeWidgetItem *item = list()->topLevelItem(row);
            if (how.startsWith("space")) {
                list()->setFocus();
                list()->setCurrentItem(item, how.section(' ', 1).toInt());
                QTest::keyClick(list(), Qt::Key_Space);
            } else {
                QStyleOptionViewItem opt;
                opt.initFrom(list());
                opt.rect = list()->visualItemRect(item);
                opt.features |= QStyleOptionViewItem::HasCheckIndicator;
                const QPoint box = list()->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, list()).center();
                QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, box);
            }
        };
        toggle(1);
        toggle(3);
        QList<int> shown;
        for (int i = 0; i < list()->topLevelItemCount(); ++i)
            if (list()->topLevelItem(i)->checkState(0) == Qt::Checked)
                shown << i;
        QCOMPARE(shown, multiple ? (QList<int>{1, 3}) : QList<int>{3});
        m_panel->onBtnSave();
        const DigitalChannelConfig saved = stored(0);
        QCOMPARE(int(saved.linkMode), multiple ? 1 : 0);
        if (multiple) {
            for (int i = 0; i < 4; ++i)
                QCOMPARE(int(saved.entries[i].enabled), shown.contains(i) ? 1 : 0);
        } else {
            QCOMPARE(saved.singleEntryNo, 4);
        }
    }

    void multipleModeMarksEnable()
    {
        fillEntries(3);
        m_panel->m_cmbLinkMode->setCurrentIndex(1);
        DigitalChannelConfig *r = m_panel->record(0);
        QCOMPARE(r->linkMode, 1);
        click(1, true);
        QCOMPARE(int(r->entries[1].enabled), 1);
        click(1, false);
        QCOMPARE(int(r->entries[1].enabled), 0);
        r->entries[2].enabled = 1;
        r->singleEntryNo = 1;
        m_panel->m_cmbLinkMode->setCurrentIndex(0);
        QCOMPARE(list()->topLevelItem(0)->checkState(0), Qt::Checked);
        QCOMPARE(list()->topLevelItem(2)->checkState(0), Qt::Unchecked);
    }

    void insertPrefillsAndCounts()
    {
        // Left without an address the entry is refused and not counted.
        answerRemoteDialog({}, true);
        m_panel->onBtnInsert();
        DigitalChannelConfig *r = m_panel->record(0);
        QCOMPARE(r->entryCount, 1);
        QCOMPARE(list()->topLevelItemCount(), 1);

        answerRemoteDialog([](CRemoteChannelCfgPanel *d) { d->m_leIp->setText(QStringLiteral("192.0.2.8")); }, true);
        m_panel->onBtnInsert();
        QCOMPARE(r->entryCount, 2);
        QCOMPARE(QByteArray(r->entries[1].configName), QByteArray("ChConfig2"));
        QCOMPARE(r->entries[1].port, 34567);
        QCOMPARE(QByteArray(r->entries[1].userName), QByteArray("admin"));
        QCOMPARE(list()->topLevelItemCount(), 2);
        QCOMPARE(cell(1, 1), QStringLiteral("ChConfig2"));

        answerRemoteDialog([](CRemoteChannelCfgPanel *d) { d->m_leIp->setText(QStringLiteral("192.0.2.9")); }, false);
        m_panel->onBtnInsert();
        QCOMPARE(r->entryCount, 2);
        QCOMPARE(list()->topLevelItemCount(), 2);
    }

    void insertStopsAt31Rows()
    {
        fillEntries(31);
        answerRemoteDialog({}, true);
        ModalSeam::clearRequests();
        m_panel->onBtnInsert();
        QCOMPARE(m_panel->record(0)->entryCount, 31);
        QScopedPointer<QMimeData> mime(idKindDrag({{QStringLiteral("D1001C02"), KindChannel}}));
        QDropEvent event(QPointF(1, 1), Qt::CopyAction, mime.data(), Qt::LeftButton, Qt::NoModifier);
        m_panel->onDropEvent(&event);
        QCOMPARE(m_panel->record(0)->entryCount, 31);
        QVERIFY(!event.isAccepted());
        // Both refusals are told.
        const QString full = tr_("Tip.The source list is full: at most %1 sources.").arg(31);
        QStringList told;
        for (const ModalRequest &r : ModalSeam::requests())
            told << r.text;
        QCOMPARE(told, (QStringList{full, full}));
    }

    void editRefreshesTheRow()
    {
        answerRemoteDialog([](CRemoteChannelCfgPanel *d) {
            d->m_leCfgName->setText(QStringLiteral("Gate"));
            d->m_leChannel->setText(QStringLiteral("32"));
        }, true);
        m_panel->onTreeItemDoubleClicked(list()->topLevelItem(0), 1);
        QCOMPARE(cell(0, 1), QStringLiteral("Gate"));
        QCOMPARE(m_panel->record(0)->entries[0].remoteChannel, 31);
    }

    void deleteMovesEntriesUp()
    {
        fillEntries(4);
        list()->setCurrentItem(list()->topLevelItem(1));
        m_panel->onBtnDelete();
        DigitalChannelConfig *r = m_panel->record(0);
        QCOMPARE(r->entryCount, 3);
        QCOMPARE(QByteArray(r->entries[1].configName), QByteArray("E3"));
        QCOMPARE(QByteArray(r->entries[2].configName), QByteArray("E4"));
        QCOMPARE(QByteArray(r->entries[3].configName), QByteArray());
        QStringList shown;
        for (int i = 0; i < list()->topLevelItemCount(); ++i)
            shown << cell(i, 0) + ' ' + cell(i, 1);
        QCOMPARE(shown, (QStringList{"1 E1", "2 E3", "3 E4"}));
    }

    // Delete removes the highlighted entry: a control-click on the current row leaves it
    // highlighted (it took the highlight off, and Delete removed a row nothing showed as chosen).
    void deleteRemovesTheHighlightedEntry()
    {
        fillEntries(4);
        m_panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_panel));
        const QPoint at = list()->visualItemRect(list()->topLevelItem(2)).center();
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
        const QModelIndexList highlighted = list()->selectionModel()->selectedRows(0);
        QCOMPARE(highlighted.size(), 1);
        QCOMPARE(highlighted.first().row(), 2);
        m_panel->m_btnDelete->click();
        QStringList shown;
        for (int i = 0; i < list()->topLevelItemCount(); ++i)
            shown << cell(i, 1);
        QCOMPARE(shown, (QStringList{"E1", "E2", "E4"}));
        QCOMPARE(int(m_panel->record(0)->entryCount), 3);
    }

    // A double-click on Delete removes the highlighted entry only, not the one highlighted
    // after it.
    void doubleClickOnDeleteRemovesOne()
    {
        fillEntries(4);
        m_panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_panel));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, list()->visualItemRect(list()->topLevelItem(1)).center());
        clienttest::doubleClickAt(m_panel->m_btnDelete, m_panel->m_btnDelete->rect().center());
        QStringList shown;
        for (int i = 0; i < list()->topLevelItemCount(); ++i)
            shown << cell(i, 1);
        QCOMPARE(shown, (QStringList{"E1", "E3", "E4"}));
        QCOMPARE(int(m_panel->record(0)->entryCount), 3);
    }

    // A row chosen in one channel's list is not taken for a row of the next channel shown:
    // Delete there removes nothing.
    void deleteAfterSwitchingChannels()
    {
        fillEntries(2);
        list()->setCurrentItem(list()->topLevelItem(1));
        m_panel->m_cmbChannel->setCurrentIndex(1);
        const int entries = m_panel->record(1)->entryCount;
        QCOMPARE(entries, 2);
        m_panel->onBtnDelete();
        QCOMPARE(m_panel->record(1)->entryCount, entries);
        QCOMPARE(list()->topLevelItemCount(), entries);
        QCOMPARE(m_panel->record(0)->entryCount, 2);
    }

    // In single mode the chosen entry keeps its mark when an entry above it is deleted, and
    // deleting the chosen entry leaves none chosen.
    void deleteKeepsTheSingleEntry_data()
    {
        QTest::addColumn<int>("chosen");  // singleEntryNo before
        QTest::addColumn<int>("deleted"); // row index
        QTest::addColumn<int>("after");   // singleEntryNo after
        QTest::newRow("an entry above") << 3 << 0 << 2;
        QTest::newRow("the chosen entry") << 3 << 2 << 0;
        QTest::newRow("an entry below") << 2 << 3 << 2;
    }

    void deleteKeepsTheSingleEntry()
    {
        QFETCH(int, chosen);
        QFETCH(int, deleted);
        QFETCH(int, after);
        fillEntries(4);
        DigitalChannelConfig *r = m_panel->record(0);
        r->linkMode = 0;
        r->singleEntryNo = chosen;
        m_panel->onCurrentChannelChanged(0);
        const QByteArray name = QByteArray(r->entries[chosen - 1].configName);
        list()->setCurrentItem(list()->topLevelItem(deleted));
        m_panel->onBtnDelete();
        QCOMPARE(r->singleEntryNo, after);
        QStringList marked;
        for (int i = 0; i < list()->topLevelItemCount(); ++i)
            if (list()->topLevelItem(i)->checkState(0) == Qt::Checked)
                marked << cell(i, 1);
        QCOMPARE(marked, after ? QStringList{QString::fromLatin1(name)} : QStringList());
    }

    // Dropped channels become entries after the ones in use; the slot a drop fills starts clean,
    // whatever another writer left behind the entries in use (a name, a protocol).
    void dropAddsEntries()
    {
        RemoteChannelEntry &behind = m_panel->record(0)->entries[1];
        putField(behind.configName, "Left there", 10);
        behind.protocol = 1;
        behind.reserved2[3] = 0x5a;
        QScopedPointer<QMimeData> mime(idKindDrag({{QStringLiteral("D1002C02"), KindChannel},
                                                {QStringLiteral("D1001"), KindDevice},
                                                {QStringLiteral("D3002"), KindSingleChannelDevice}}));
        QDropEvent event(QPointF(1, 1), Qt::CopyAction, mime.data(), Qt::LeftButton, Qt::NoModifier);
        m_panel->onDropEvent(&event);
        QVERIFY(event.isAccepted());
        DigitalChannelConfig *r = m_panel->record(0);
        QCOMPARE(r->entryCount, 3);
        QCOMPARE(QByteArray(r->entries[1].address), QByteArray("10.20.1.12"));
        QCOMPARE(r->entries[1].remoteChannel, 1);
        QCOMPARE(QByteArray(r->entries[2].address), QByteArray("10.20.3.32"));
        QCOMPARE(r->entries[2].remoteChannel, 0);
        QCOMPARE(cell(1, 2), CDeviceManager::getDeviceNameOfChannel("D1002C02") + ":"
                                 + CDeviceManager::getChannelName("D1002C02"));
        QCOMPARE(QByteArray(r->entries[1].configName), QByteArray());
        QCOMPARE(r->entries[1].protocol, 0);
        QCOMPARE(int(r->entries[1].reserved2[3]), 0);
        QCOMPARE(cell(1, 1), QString());

        QScopedPointer<QMimeData> own(idKindDrag({{QStringLiteral("D2004C01"), KindChannel}}));
        QDropEvent refused(QPointF(1, 1), Qt::CopyAction, own.data(), Qt::LeftButton, Qt::NoModifier);
        m_panel->onDropEvent(&refused);
        QCOMPARE(r->entryCount, 3);
        QCOMPARE(ModalSeam::requests().last().text, tr_("Tip.Can't set the decoder own channel!"));
    }

    // A channel dropped on a decoder box's preview becomes the channel's one source, which starts
    // clean too: the name, protocol and reserved bytes of the source it replaces are not carried
    // over to the new camera.
    void previewDropStartsClean()
    {
        DigitalChannelConfig r = stored(0);
        QVERIFY(r.entryCount >= 1);
        putField(r.entries[0].configName, "Left there", 10);
        r.entries[0].protocol = 1;
        r.entries[0].reserved2[3] = 0x5a;
        QVERIFY(CClient::instance()->setDecoderChannelConfig(kSixChannelDecoder, 0, &r) >= 0);
        CDecoderDisplayBox box;
        box.setDecoder(kSixChannelDecoder);
        box.setChannelToWindow(box.videoGrid()->GetWndHandle(0), QStringLiteral("D1001C03"));
        const DigitalChannelConfig after = stored(0);
        QCOMPARE(after.entryCount, 1);
        QCOMPARE(after.entries[0].remoteChannel, 2);
        QCOMPARE(QByteArray(after.entries[0].configName), QByteArray());
        QCOMPARE(after.entries[0].protocol, 0);
        QCOMPARE(int(after.entries[0].reserved2[3]), 0);
    }

    void failureTexts_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("reading");
        QTest::addColumn<QString>("saving");
        QTest::newRow("-401") << -401 << "Tip.Input config param error, achieve failed" << "Tip.Input config param error, save failed";
        QTest::newRow("-402") << -402 << "Tip.Devide impower failed, achieve failed" << "Tip.Devide impower failed, save failed";
        QTest::newRow("-403") << -403 << "Tip.Get Device config timeout, achieve failed" << "Tip.Set Device config timeout, save failed";
        QTest::newRow("-601") << -601 << "Tip.Server exception no connection, achieve failed" << "Tip.Server exception no connection, save failed";
        QTest::newRow("-602") << -602 << "Tip.Server exception invalid service, achieve failed" << "Tip.Server exception invalid service, save failed";
        QTest::newRow("-603") << -603 << "Tip.Server exception no server domain, achieve failed" << "Tip.Server exception no server domain, save failed";
        QTest::newRow("-604") << -604 << "Tip.Server exception no server bean, achieve failed" << "Tip.Server exception no server bean, save failed";
        // A code with no text of its own: the text names it.
        QTest::newRow("-7") << -7 << "Tip.Get Device config unknown failed [%1], achieve failed" << "Tip.Get Device config unknown failed [%1], save failed";
    }

    // Read in the shipped English, so a box that shows a key, or a key filled in before it is
    // translated, differs from the text expected.
    void failureTexts()
    {
        QFETCH(int, result);
        QFETCH(QString, reading);
        QFETCH(QString, saving);
        QVERIFY(useShippedEnglish(m_client.dir()));
        const auto restore = qScopeGuard([this] {
            leaveShippedEnglish(m_client.dir());
        });
        const auto told = [result](const QString &key) {
            const QString text = CInitLanguage::instance()->translate(key);
            return key.contains(QLatin1String("%1")) ? text.arg(result) : text;
        };
        QVERIFY(!told(reading).startsWith(QLatin1String("Tip.")));
        QVERIFY(!told(saving).startsWith(QLatin1String("Tip.")));
        CorsettControl::scriptResult(QStringLiteral("P_Client_GetDeviceConfig"), result);
        m_panel->onUpdateConfig();
        QCOMPARE(ModalSeam::requests().last().text, told(reading));
        m_panel->onUpdateConfig(); // read again, and edited, so there is something to save
        m_panel->m_ckbEnable->click();
        CorsettControl::scriptResult(QStringLiteral("P_Client_SetDeviceConfig"), result);
        m_panel->onBtnSave();
        QCOMPARE(ModalSeam::requests().last().text, told(saving));
        QCOMPARE(m_panel->result(), 0); // the dialog stays open
    }

    // After a failed read the form shows no values of the read before, and Save writes nothing
    // over the decoder's configuration until the channel has been read (Update).
    void failedReadIsNotSaved()
    {
        QVERIFY(m_panel->m_ckbEnable->isChecked());
        CorsettControl::scriptResult(QStringLiteral("P_Client_GetDeviceConfig"), -403);
        m_panel->onUpdateConfig();
        QVERIFY(!m_panel->m_ckbEnable->isChecked());
        QCOMPARE(list()->topLevelItemCount(), 0);
        m_panel->m_ckbEnable->click();
        ModalSeam::clearRequests();
        CorsettControl::clearCalls();
        m_panel->onBtnSave();
        QVERIFY(CorsettControl::calls(QStringLiteral("P_Client_SetDeviceConfig")).isEmpty());
        QCOMPARE(ModalSeam::requests().size(), 1);
        QCOMPARE(ModalSeam::requests().first().text, tr_("Tip.The configuration of this channel was not read, so it is not saved."));
        QCOMPARE(m_panel->result(), 0);
        QCOMPARE(stored(0).entryCount, 1);

        m_panel->onBtnUpdate();
        QCOMPARE(list()->topLevelItemCount(), 1);
        m_panel->m_ckbEnable->click();
        m_panel->onBtnSave();
        QCOMPARE(m_panel->result(), int(QDialog::Accepted));
        QCOMPARE(CorsettControl::calls(QStringLiteral("P_Client_SetDeviceConfig")).size(), 1);
    }

    void failedUpdateKeepsTheRecord()
    {
        CorsettControl::scriptResult(QStringLiteral("P_Client_GetDeviceConfig"), -403);
        m_panel->onBtnUpdate();
        QCOMPARE(ModalSeam::requests().last().text, tr_("Tip.Failed to get the configuration!"));
        QCOMPARE(m_panel->record(0)->entryCount, 1);
        QCOMPARE(QByteArray(m_panel->record(0)->entries[0].address), QByteArray("10.20.1.11"));
    }

    // ---- the remote channel dialog on its own ----

    void remoteDialogFillsAndWrites()
    {
        RemoteChannelEntry e;
        std::memset(&e, 0, sizeof e);
        const QByteArray gbName = QTextCodec::codecForName("GB18030")->fromUnicode(QStringLiteral("南门"));
        QCOMPARE(gbName, QByteArray("\xc4\xcf\xc3\xc5"));
        putField(e.configName, gbName.constData(), size_t(gbName.size()));
        const QByteArray gbUser = QTextCodec::codecForName("GB18030")->fromUnicode(QStringLiteral("车载一号"));
        putField(e.userName, gbUser.constData(), size_t(gbUser.size()));
        const QByteArray gbPassword = QTextCodec::codecForName("GB18030")->fromUnicode(QStringLiteral("口令9"));
        putField(e.password, gbPassword.constData(), size_t(gbPassword.size()));
        putField(e.address, "10.0.0.5", 8);
        e.port = 554;
        e.deviceType = 2;
        e.streamType = 1;
        e.reserved2[7] = 0x5a;
        CRemoteChannelCfgPanel d;
        d.setChannelConfig(&e, QStringLiteral("10.20.2.24"));
        QCOMPARE(d.m_leCfgName->text(), QStringLiteral("南门"));
        QCOMPARE(d.m_leUserName->text(), QStringLiteral("车载一号"));
        QCOMPARE(d.m_lePassword->text(), QStringLiteral("口令9"));
        QCOMPARE(d.m_leChannel->text(), QStringLiteral("1"));
        QCOMPARE(d.m_cmbDevType->currentText(), QStringLiteral("DVR").replace("DVR", "HVR"));
        QCOMPARE(d.m_cmbStreamType->currentIndex(), 1);
        QVERIFY(d.m_cmbProtocol->isHidden());
        // An empty channel and port are refused (remoteDialogRefusesNoChannelOrPort); 32 and a
        // port are written.
        d.m_leChannel->setText(QStringLiteral("32"));
        d.m_lePort->setText(QStringLiteral("65535"));
        // The decoder's own address with blanks around it is still its own: refused.
        d.m_leIp->setText(QStringLiteral(" 10.20.2.24 "));
        ModalSeam::clearRequests();
        d.onOk();
        QCOMPARE(d.result(), 0);
        QCOMPARE(ModalSeam::requests().size(), 1);
        QCOMPARE(ModalSeam::requests().first().text, tr_("Tip.Can't set the decoder own channel!"));
        QCOMPARE(QByteArray(e.address), QByteArray("10.0.0.5"));
        d.m_leIp->setText(QStringLiteral(" 10.20.2.25 ")); // written without its blanks
        d.onOk();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(e.remoteChannel, 31);
        QCOMPARE(e.port, 65535);
        QCOMPARE(QByteArray(e.address), QByteArray("10.20.2.25"));
        // The names went back in the bytes they were read in, though they were not edited.
        QCOMPARE(QByteArray(e.configName), gbName);
        QCOMPARE(QByteArray(e.userName), gbUser);
        QCOMPARE(QByteArray(e.password), gbPassword);
        QCOMPARE(int(e.reserved2[7]), 0x5a);
        // Read again and OK again: still the same bytes.
        d.setChannelConfig(&e, QStringLiteral("10.20.2.24"));
        QCOMPARE(d.m_leCfgName->text(), QStringLiteral("南门"));
        d.onOk();
        QCOMPARE(QByteArray(e.configName), gbName);
        QCOMPARE(QByteArray(e.userName), gbUser);
    }

    // Edited texts go back in the encoding their field is read in: names, user names and
    // passwords in GB18030 (as every other password the devices take), the address in UTF-8; a
    // text longer than its field keeps the characters that fit whole.
    void entryTextsKeepTheirEncoding_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTextCodec *gb = QTextCodec::codecForName("GB18030");
        const QString bei = QStringLiteral("北");
        QTest::newRow("name") << "configName" << QStringLiteral("北门") << gb->fromUnicode(QStringLiteral("北门"));
        QTest::newRow("user") << "userName" << QStringLiteral("北门车") << gb->fromUnicode(QStringLiteral("北门车"));
        QTest::newRow("password") << "password" << QStringLiteral("密码") << gb->fromUnicode(QStringLiteral("密码"));
        // Two bytes each in GB18030, three in UTF-8: 63 bytes hold "A" and 31 of them.
        QTest::newRow("name, 2-byte across 63") << "configName" << "A" + bei.repeated(32) << gb->fromUnicode("A" + bei.repeated(31));
        QTest::newRow("user, 2-byte across 63") << "userName" << bei.repeated(33) << gb->fromUnicode(bei.repeated(31));
        QTest::newRow("password, 2-byte across 63") << "password" << "ab" + bei.repeated(31) << gb->fromUnicode("ab" + bei.repeated(30));
    }

    void entryTextsKeepTheirEncoding()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        RemoteChannelEntry e;
        std::memset(&e, 0, sizeof e);
        e.port = 554;
        CRemoteChannelCfgPanel d;
        d.setChannelConfig(&e, QStringLiteral("10.20.2.24"));
        d.m_leIp->setText(QStringLiteral("10.0.0.5"));
        QLineEdit *edit = field == "configName" ? d.m_leCfgName : field == "userName" ? d.m_leUserName : d.m_lePassword;
        edit->setText(text);
        d.onOk();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        const char *written = field == "configName" ? e.configName : field == "userName" ? e.userName : e.password;
        QCOMPARE(QByteArray(written), bytes);
    }

    // A channel or port the decoder could never connect to is refused aloud; the dialog stays
    // open and the entry keeps what it held (65535, the highest port, is written above).
    void remoteDialogRefusesNoChannelOrPort_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("message");
        const QString channelTip = "Tip.The remote channel must be from 1 to 32!";
        const QString portTip = "Tip.Please enter the port of the remote device!";
        const QString rangeTip = "Tip.The port must be from 1 to 65535!";
        const QString addressTip = "Tip.Matrix_NoIp";
        const QString ip = "10.0.0.5";
        QTest::newRow("empty channel") << ip << "" << "554" << channelTip;
        QTest::newRow("channel 0") << ip << "0" << "554" << channelTip;
        QTest::newRow("channel 00") << ip << "00" << "554" << channelTip;
        QTest::newRow("empty port") << ip << "3" << "" << portTip;
        QTest::newRow("neither") << ip << "" << "" << channelTip;
        QTest::newRow("port 0") << ip << "3" << "0" << rangeTip;
        QTest::newRow("port 65536") << ip << "3" << "65536" << rangeTip;
        QTest::newRow("port 2^32, 0 in 32 bits") << ip << "3" << "4294967296" << rangeTip;
        QTest::newRow("port of 25 digits") << ip << "3" << "1000000000000000000000554" << rangeTip;
        QTest::newRow("empty address") << "" << "3" << "554" << addressTip;
        QTest::newRow("blank address") << "   " << "3" << "554" << addressTip;
        QTest::newRow("nothing at all") << "" << "" << "" << addressTip;
    }

    void remoteDialogRefusesNoChannelOrPort()
    {
        QFETCH(QString, address);
        QFETCH(QString, channel);
        QFETCH(QString, port);
        QFETCH(QString, message);
        RemoteChannelEntry e;
        std::memset(&e, 0, sizeof e);
        putField(e.address, "10.0.0.5", 8);
        e.remoteChannel = 6;
        e.port = 34567;
        const RemoteChannelEntry before = e;
        CRemoteChannelCfgPanel d;
        d.setChannelConfig(&e, QStringLiteral("10.20.2.24"));
        d.m_leIp->setText(address);
        d.m_leChannel->setText(channel);
        d.m_lePort->setText(port);
        d.m_leCfgName->setText(QStringLiteral("Changed"));
        ModalSeam::clearRequests();
        d.onOk();
        QCOMPARE(ModalSeam::requests().size(), 1);
        QCOMPARE(ModalSeam::requests().first().title, tr_("System.Prompt"));
        QCOMPARE(ModalSeam::requests().first().text, tr_(qPrintable(message)));
        QCOMPARE(d.result(), 0);
        QVERIFY(std::memcmp(&e, &before, sizeof e) == 0);
        // Return in the field does the same.
        ModalSeam::clearRequests();
        QTest::keyClick(d.m_leChannel, Qt::Key_Return);
        QCOMPARE(ModalSeam::requests().size(), 1);
        QVERIFY(std::memcmp(&e, &before, sizeof e) == 0);
    }

    // A device type, protocol or stream the lists have no item for is shown as none and kept
    // when the entry is written with other edits; a choice made in the list is written.
    void remoteDialogKeepsValuesItCannotShow_data()
    {
        QTest::addColumn<int>("deviceType");
        QTest::addColumn<int>("protocol");
        QTest::addColumn<int>("streamType");
        QTest::addColumn<int>("chosenType"); // -1: the list left as shown
        QTest::addColumn<QList<int>>("written"); // device type, protocol, stream
        QTest::newRow("all beyond the lists, name edited") << 7 << 5 << 3 << -1 << QList<int>{7, 5, 3};
        QTest::newRow("negative values") << -2 << -1 << -9 << -1 << QList<int>{-2, -1, -9};
        QTest::newRow("protocol beyond its hidden list") << 1 << 2 << 0 << -1 << QList<int>{1, 2, 0};
        QTest::newRow("type chosen, the rest kept") << 7 << 5 << 3 << 2 << QList<int>{2, 5, 3};
        QTest::newRow("values the lists show") << 2 << 1 << 1 << -1 << QList<int>{2, 1, 1};
    }

    void remoteDialogKeepsValuesItCannotShow()
    {
        QFETCH(int, deviceType);
        QFETCH(int, protocol);
        QFETCH(int, streamType);
        QFETCH(int, chosenType);
        QFETCH(QList<int>, written);
        RemoteChannelEntry e;
        std::memset(&e, 0, sizeof e);
        putField(e.address, "10.0.0.5", 8);
        e.port = 554;
        e.deviceType = deviceType;
        e.protocol = protocol;
        e.streamType = streamType;
        CRemoteChannelCfgPanel d;
        d.setChannelConfig(&e, QStringLiteral("10.20.2.24"));
        d.m_leCfgName->setText(QStringLiteral("Renamed"));
        if (chosenType >= 0)
            d.m_cmbDevType->setCurrentIndex(chosenType);
        d.onOk();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(QByteArray(e.configName), QByteArray("Renamed"));
        QCOMPARE((QList<int>{e.deviceType, e.protocol, e.streamType}), written);
    }

    // A channel or port another writer stored outside the form's range is shown as it is (1-based,
    // without wrapping) and, left as shown, kept when the entry is written with another edit; a
    // value typed in is checked and written.
    void remoteDialogKeepsChannelAndPortLeftAsShown_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("shown");       // in the channel field
        QTest::addColumn<QString>("typedChannel"); // empty: left as shown
        QTest::addColumn<QString>("typedPort");
        QTest::addColumn<QString>("refused");      // the key told; empty: written
        QTest::addColumn<int>("writtenChannel");
        QTest::addColumn<int>("writtenPort");
        const int top = std::numeric_limits<int32_t>::max();
        const int bottom = std::numeric_limits<int32_t>::min();
        const QString channelTip = "Tip.The remote channel must be from 1 to 32!";
        QTest::newRow("channel at the top of its range") << top << 554 << "2147483648" << "" << "" << "" << top << 554;
        QTest::newRow("channel at the bottom of its range") << bottom << 554 << "-2147483647" << "" << "" << "" << bottom << 554;
        QTest::newRow("channel 41") << 40 << 554 << "41" << "" << "" << "" << 40 << 554;
        QTest::newRow("channel -1, shown as 0") << -1 << 554 << "0" << "" << "" << "" << -1 << 554;
        QTest::newRow("port 0") << 2 << 0 << "3" << "" << "" << "" << 2 << 0;
        QTest::newRow("port 70000") << 2 << 70000 << "3" << "" << "" << "" << 2 << 70000;
        QTest::newRow("channel 41, 4 typed") << 40 << 554 << "41" << "4" << "" << "" << 3 << 554;
        QTest::newRow("channel 41, 33 typed") << 40 << 554 << "41" << "33" << "" << channelTip << 40 << 554;
        QTest::newRow("port 0, 80 typed") << 2 << 0 << "3" << "" << "80" << "" << 2 << 80;
        QTest::newRow("port 0, 0 typed again") << 2 << 0 << "3" << "" << "00" << "Tip.The port must be from 1 to 65535!" << 2 << 0;
    }

    void remoteDialogKeepsChannelAndPortLeftAsShown()
    {
        QFETCH(int, channel);
        QFETCH(int, port);
        QFETCH(QString, shown);
        QFETCH(QString, typedChannel);
        QFETCH(QString, typedPort);
        QFETCH(QString, refused);
        QFETCH(int, writtenChannel);
        QFETCH(int, writtenPort);
        RemoteChannelEntry e;
        std::memset(&e, 0, sizeof e);
        putField(e.address, "10.0.0.5", 8);
        e.remoteChannel = channel;
        e.port = port;
        CRemoteChannelCfgPanel d;
        d.setChannelConfig(&e, QStringLiteral("10.20.2.24"));
        QCOMPARE(d.m_leChannel->text(), shown);
        d.m_leCfgName->setText(QStringLiteral("Renamed"));
        if (!typedChannel.isEmpty())
            d.m_leChannel->setText(typedChannel);
        if (!typedPort.isEmpty())
            d.m_lePort->setText(typedPort);
        ModalSeam::clearRequests();
        d.onOk();
        QStringList told;
        for (const ModalRequest &r : ModalSeam::requests())
            told << r.text;
        QCOMPARE(told, refused.isEmpty() ? QStringList() : QStringList{tr_(qPrintable(refused))});
        QCOMPARE(d.result(), refused.isEmpty() ? int(QDialog::Accepted) : 0);
        QCOMPARE(QByteArray(e.configName), refused.isEmpty() ? QByteArray("Renamed") : QByteArray());
        QCOMPARE(e.remoteChannel, writtenChannel);
        QCOMPARE(e.port, writtenPort);
    }

    void remoteDialogRefusesTheDecoderAndBadTyping()
    {
        RemoteChannelEntry e;
        std::memset(&e, 0, sizeof e);
        CRemoteChannelCfgPanel d;
        d.setChannelConfig(&e, QStringLiteral("10.20.2.24"));
        d.m_leChannel->clear();
        QTest::keyClicks(d.m_leChannel, QStringLiteral("33"));
        QVERIFY(d.m_leChannel->text() != QLatin1String("33") || !d.m_leChannel->hasAcceptableInput());
        d.m_lePort->clear();
        QTest::keyClicks(d.m_lePort, QStringLiteral("8a0"));
        QCOMPARE(d.m_lePort->text(), QStringLiteral("80"));
        d.m_leIp->setText(QStringLiteral("10.20.2.24"));
        d.m_leCfgName->setText(QStringLiteral("X"));
        ModalSeam::clearRequests();
        d.onOk();
        QCOMPARE(ModalSeam::requests().size(), 1);
        QCOMPARE(QByteArray(e.configName), QByteArray());
        QCOMPARE(d.result(), 0);
        d.onCancel();
        QCOMPARE(QByteArray(e.address), QByteArray());
    }
};

QTEST_MAIN(TestChannelDialogs)
#include "tst_channeldialogs.moc"
