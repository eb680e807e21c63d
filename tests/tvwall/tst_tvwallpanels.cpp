// The two hidden panels of the TV wall page: the decoder tour editor's texts, and the camera
// layout panel's texts and its table's drop handling.
#include "ccreatelayoutpanel.h"
#include "cdevicemanager.h"
#include "cdigichannelcfgpanel.h"
#include "cnode.h"
#include "cinitlanguage.h"
#include "ctourediter.h"
#include "helper_orgfixture.h"
#include "helper_walltests.h"
#include "florganization.h"
#include "modalseam.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QLabel>
#include <QTableWidget>
#include <QToolButton>
#include <QMimeData>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QtTest>
#include <cstring>
#include <memory>

namespace {

// Each row becomes "column 0 text|column 1 text|column 0 UserRole+2 data", e.g. "Bus
// 101|Door|D1001C02", so a whole table compares as one list; every row must have items in both
// columns, as item(r, 0) and item(r, 1) are used without a check.
QStringList tableRows(QTableWidget *t)
{
    QStringList out;
    for (int r = 0; r < t->rowCount(); ++r)
        out << QStringLiteral("%1|%2|%3").arg(t->item(r, 0)->text(), t->item(r, 1)->text(),
                                             t->item(r, 0)->data(Qt::UserRole + 2).toString());
    return out;
}

} // namespace

class TestTvWallPanels : public QObject {
    Q_OBJECT

private:
    // Lives for the whole run, so the folder with the Language subfolder handed to CInitLanguage
    // stays on disk.
    QTemporaryDir m_dir;
    // Held from initTestCase on; the AutoRegister test drops it for its own organisation and
    // rebuilds it afterwards.
    std::unique_ptr<OrgFixture> m_org;

private slots:
    void initTestCase()
    {
        // Every modal request is answered Ok at once, so no message box blocks a test.
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
        QDir(m_dir.path()).mkpath(QStringLiteral("Language"));
        CInitLanguage::instance()->init(m_dir.path());
        m_org = std::make_unique<OrgFixture>();
    }

    // A device that registered itself logs in to a decoder with its title as the user name;
    // only the type "device.type.AutoRegister" itself makes a device one.
    void decoderEntryUserFollowsTheWholeType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("user");
        QTest::newRow("registered itself") << "device.type.AutoRegister" << QByteArray("Gate 7");
        QTest::newRow("longer type") << "device.type.AutoRegisterX" << QByteArray("admin");
        QTest::newRow("another word") << "device.type.AutoRegistered" << QByteArray("admin");
        QTest::newRow("shorter type") << "device.type.AutoRegiste" << QByteArray("admin");
        QTest::newRow("other type") << "device.type.DVR" << QByteArray("admin");
    }
    void decoderEntryUserFollowsTheWholeType()
    {
        QFETCH(QString, type);
        QFETCH(QByteArray, user);
        m_org.reset(); // one organisation at a time
        // The guard also runs when a failed QCOMPARE or QVERIFY returns early, so later tests
        // still get a fixture.
        const auto restore = qScopeGuard([this] { m_org = std::make_unique<OrgFixture>(); });
        CDeviceManager devices;
        CFLOrganization doc;
        // The device's user attribute is "admin" and its title "Gate 7", so the expected user in
        // each row shows which of the two fillDecoderEntry chose; the type text goes into the XML
        // as given.
        const QByteArray xml = ("<Organization><Department id=\"1\" type=\"x\" name=\"A\">"
                                "<Device id=\"R\" type=\"" + type + "\" model=\"m\" manufacturer=\"0\" "
                                "ip=\"10.0.0.7\" port=\"9001\" user=\"admin\" password=\"pw\" title=\"Gate 7\" "
                                "desc=\"\" channel=\"1\" rights=\"9001:1\"/></Department></Organization>").toUtf8();
        // Parse returns 0 on success, as compared here.
        QCOMPARE(doc.Parse(xml.constData()), 0);
        devices.loadOrganization(&doc);
        CDevice *device = CDeviceManager::getDevice(QStringLiteral("R"));
        QVERIFY(device);
        RemoteChannelEntry entry;
        // Zeroed first so each char field ends in a nul after whatever fillDecoderEntry writes
        // there, which is where QByteArray(const char *) stops reading.
        std::memset(&entry, 0, sizeof entry);
        fillDecoderEntry(entry, device, 1);
        QCOMPARE(QByteArray(entry.userName), user);
        QCOMPARE(QByteArray(entry.address), QByteArray("10.0.0.7"));
        QCOMPARE(QByteArray(entry.password), QByteArray("pw"));
    }

    void tourEditorTexts()
    {
        CTourEditer editor;
        QCOMPARE(editor.findChild<QGroupBox *>("m_gb1")->title(), tr_("Decoder.NoTourPlan"));
        QCOMPARE(editor.findChild<QLabel *>("m_lbTmSpan")->text(), tr_("Decoder.Interval"));
        QCOMPARE(editor.findChild<QLabel *>("m_lbSecond")->text(), tr_("Monitor.S"));
        QCOMPARE(editor.findChild<QToolButton *>("m_btnStart")->text(), tr_("Decoder.Start"));
        auto *table = editor.findChild<QTableWidget *>("m_tableWidget");
        QCOMPARE(table->columnCount(), 2);
        QCOMPARE(table->horizontalHeaderItem(0)->text(), tr_("Device Name"));
        QCOMPARE(table->horizontalHeaderItem(1)->text(), tr_("Channel"));
        QCOMPARE(table->rowCount(), 0);
        QCOMPARE(editor.findChild<QGroupBox *>("m_gb2")->maximumWidth(), 170);
    }

    void layoutPanelTexts()
    {
        CCreateLayoutPanel panel;
        QCOMPARE(panel.findChild<QGroupBox *>("m_groupBox")->title(), tr_("Decoder.CreateLayout"));
        QCOMPARE(panel.findChild<QToolButton *>("m_btnSave")->text(), tr_("Decoder.save"));
        QCOMPARE(panel.findChild<QLabel *>("m_lbName")->text(), tr_("Decoder.Name"));
        auto *table = panel.findChild<QTableWidget *>("m_table");
        QCOMPARE(table->horizontalHeaderItem(0)->text(), tr_("Device Name"));
        QCOMPARE(table->horizontalHeaderItem(1)->text(), tr_("Channel"));
        QCOMPARE(table->dragDropMode(), QAbstractItemView::DropOnly);
        QCOMPARE(panel.sizeHint(), QSize(150, 150));
        QCOMPARE(panel.mimeTypes(), QStringList({"application/x-qabstractitemmodeldatalist"}));
    }

    void layoutDrops_data()
    {
        // Each Rows entry is a row kind and an id passed to itemViewDrag; the row names give what
        // each kind stands for.
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("table");
        QTest::newRow("department") << Rows{{0, "2"}} << false << QStringList();
        QTest::newRow("multi-channel device") << Rows{{1, "D1001"}} << false << QStringList();
        QTest::newRow("alarm input") << Rows{{6, "D1001A01"}} << false << QStringList();
        QTest::newRow("single-channel device") << Rows{{3, "D1004"}} << true << QStringList({"Depot gate camera|Gate|D1004C01"});
        // Duplicates are kept: the same channel dropped twice fills two rows.
        QTest::newRow("same channel twice") << Rows{{4, "D1001C02"}, {4, "D1001C02"}} << true
                                            << QStringList({"Bus 101|Door|D1001C02", "Bus 101|Door|D1001C02"});
        // A channel id the organisation does not know still gets a row, with an empty device name
        // and the id as both channel text and stored id.
        QTest::newRow("unknown channel") << Rows{{5, "ZZ"}} << true << QStringList({"|ZZ|ZZ"});
        // What is not a channel is left out; the channels before and after it are added.
        QTest::newRow("channel, then device") << Rows{{4, "D1003C01"}, {1, "D1003"}, {4, "D1003C02"}} << true
                                              << QStringList({"Bus 103|Front|D1003C01", "Bus 103|Door|D1003C02"});
        QTest::newRow("device, then channel") << Rows{{1, "D1003"}, {5, "D1003C03"}} << true
                                              << QStringList({"Bus 103|Cabin|D1003C03"});
        // With no channel among the rows nothing is added and the drop is left unaccepted.
        QTest::newRow("department and alarm input") << Rows{{0, "2"}, {6, "D1001A01"}} << false << QStringList();
    }

    void layoutDrops()
    {
        QFETCH(Rows, rows);
        CCreateLayoutPanel panel;
        QTableWidget *table = panel.findChild<QTableWidget *>("m_table");
        // The events keep only a pointer to this data, so it must outlive both the enter and the
        // drop.
        std::unique_ptr<QMimeData> mime = itemViewDrag(rows);
        // The drop goes where the drag entered: the table's viewport.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(table->viewport(), &enter);
        // Without an accepted enter the drop would never be delivered outside this direct send.
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        // Reset so that accepted afterwards means the panel took the drop, not the event's own
        // starting state.
        drop.setAccepted(false);
        QCoreApplication::sendEvent(table->viewport(), &drop);
        QTEST(drop.isAccepted(), "accepted");
        // An accepted drop reports IgnoreAction, so a Move drag's source does not delete the rows
        // it dragged.
        if (drop.isAccepted())
            QCOMPARE(drop.dropAction(), Qt::IgnoreAction);
        QTEST(tableRows(table), "table");
        // Column 1 alignment is only checked when at least one row was added.
        if (table->rowCount() > 0)
            QCOMPARE(int(table->item(0, 1)->textAlignment()), int(Qt::AlignCenter));
    }

    void otherFormatIsConsumed()
    {
        CCreateLayoutPanel panel;
        QMimeData text;
        text.setText("D1001C01");
        QDropEvent drop(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        drop.setAccepted(false);
        // Called through a QObject pointer, where eventFilter is public, so the panel's override
        // runs without a real drag.
        QObject *filter = &panel;
        // A drop carrying only plain text still returns true, so the table never handles it, and
        // no row is added.
        QVERIFY(filter->eventFilter(panel.findChild<QTableWidget *>("m_table")->viewport(), &drop));
        QCOMPARE(panel.findChild<QTableWidget *>("m_table")->rowCount(), 0);
    }
};

// Creates the application object the widgets need, then runs each private slot in order, each data
// function's rows once apiece.
QTEST_MAIN(TestTvWallPanels)
#include "tst_tvwallpanels.moc"
