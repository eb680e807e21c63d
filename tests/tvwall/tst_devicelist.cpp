// The TV-wall device list: filled from the registry, devices added through the dialog and by
// the LAN search (against a stand-in decoder's responder on loopback), edited and removed, and
// the rows it offers for dragging; the LAN search's command and replies.
#include "cclient.h"
#include "cdevicemanager.h"
#include "florganization.h"
#include "cinitlanguage.h"
#include "cmatrixdeviceeditdlg.h"
#include "cmatrixsdkconnect.h"
#include "cmyfiltertreeview.h"
#include "cnvddevice.h"
#include "cqvmatrixsearch.h"
#include "ctvwalltreeview.h"
#include "decoderstandin.h"
#include "fancymessagebox.h"
#include "itemdragrows.h"
#include "modalseam.h"
#include "queuedspy.h"
#include "xmldecoderdocuments.h"
#include "savedfile.h"
#include "helper_walltests.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

const char *matrixIp()
{
    static const QByteArray ip = ownAddress(48);
    return ip.constData();
}

// The search and the matrix meet on a port no other program uses.
quint16 searchPort()
{
    static const quint16 port = freeUdpPort();
    return port;
}

struct Entry {
    QString title, ip, user, password;
    int row = 1, column = 1, vender = 0;
};

// Fills the dialog that ModalSeam is asked to run, then presses OK (or answers Rejected).
void answerDialogWith(const std::function<void(CMatrixDeviceEditDlg *)> &fill, bool *shown = nullptr)
{
    ModalSeam::setAnswerer([fill, shown](const ModalRequest &r) {
        if (r.kind == ModalRequest::MessageBox)
            return int(QMessageBox::Ok);
        for (QWidget *w : QApplication::allWidgets())
            if (auto *dlg = qobject_cast<CMatrixDeviceEditDlg *>(w)) {
                if (shown)
                    *shown = true;
                if (!fill)
                    return int(QDialog::Rejected);
                fill(dlg);
                dlg->onOK();
                return dlg->result();
            }
        return int(QDialog::Rejected);
    });
}

void fillEntry(CMatrixDeviceEditDlg *dlg, const Entry &e)
{
    dlg->setTitle(e.title);
    dlg->setIp(e.ip);
    dlg->setUser(e.user);
    dlg->setPassword(e.password);
    dlg->setRow(e.row);
    dlg->setColumn(e.column);
    dlg->setVender(e.vender);
}

QStringList rowIds(QStandardItemModel *m)
{
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->item(r)->data(CTVWallTreeView::IdRole).toString();
    return out;
}

// The next pop-up menu, once shown, runs its first entry and closes.
void chooseFirstMenuEntry()
{
    QTimer::singleShot(0, [] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        menu->actions().at(0)->trigger();
        menu->close();
    });
}

} // namespace

class TestDeviceList : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QWidget *m_page = nullptr;

    CMatrixSdkConnect *registry() { return CMatrixSdkConnect::instance(); }

private slots:
    void init()
    {
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
        m_dir = languageFolder();
        LocalSettings &s = CClient::instance()->localSettings();
        s.SupportMatrix = true;
        s.MatrixSearchAddress = matrixIp();
        s.MatrixSearchPort = searchPort();
        m_page = new QWidget;
        m_page->resize(200, 500);
        ModalSeam::clearRequests();
    }

    void cleanup()
    {
        delete m_page;
        m_page = nullptr;
        ModalSeam::setAnswerer({});
        CMatrixSdkConnect::release();
    }

    void discoveryCommandBytes()
    {
        const QByteArray c = CQvMatrixSearch::discoveryCommand();
        QCOMPARE(c.size(), 142);
        QCOMPARE(c, QByteArray("{\"Command\":5001,\"Sequence\":0,\"Result\":-1,\"IntParam1\":0,\"IntParam2\":0,"
                               "\"IntParam3\":0,\"IntParam4\":0,\"StrParam1\":\"\",\"StrParam2\":\"\",\"StrParam3\":\"\"}"));
    }

    void replies_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<int>("port");
        QTest::newRow("answer") << QByteArray("{\"Result\":0,\"StrParam1\":\"10.1.2.3\",\"IntParam1\":8088}") << true << "10.1.2.3" << 8088;
        QTest::newRow("no Result") << QByteArray("{\"StrParam1\":\"10.1.2.3\"}") << true << "10.1.2.3" << 0;
        QTest::newRow("own command") << CQvMatrixSearch::discoveryCommand() << false << "" << 0;
        QTest::newRow("not JSON") << QByteArray("{\"Result\":0,") << false << "" << 0;
        QTest::newRow("array") << QByteArray("[1,2]") << false << "" << 0;
        // The address becomes a page's host: nothing but dotted IPv4 text.
        QTest::newRow("host name") << QByteArray("{\"Result\":0,\"StrParam1\":\"evil.example/x\"}") << false << "" << 0;
        QTest::newRow("octet above 255") << QByteArray("{\"Result\":0,\"StrParam1\":\"10.1.2.300\"}") << false << "" << 0;
        QTest::newRow("address with a path") << QByteArray("{\"Result\":0,\"StrParam1\":\"10.1.2.3/login\"}") << false << "" << 0;
    }

    void replies()
    {
        QFETCH(QByteArray, datagram);
        QString ip;
        int port = 0;
        QTEST(CQvMatrixSearch::parseReply(datagram, ip, port), "taken");
        QTEST(ip, "ip");
        QTEST(port, "port");
    }

    // Showing the list searches the LAN: the stand-in's reply (Result 0, port 8088) adds a web
    // matrix named by its address with the default login from the settings; a second search
    // finds the same address and adds nothing.
    void lanSearchAddsWebMatrix()
    {
        DecoderStandin matrix(matrixIp());
        QVERIFY(matrix.startDiscovery(searchPort(), 8088));
        CTVWallTreeView list(m_page);
        clienttest::QueuedSignalSpy found(list.search(), &CQvMatrixSearch::qvMatrixSearched);
        m_page->show(); // the frame searches each time it is shown
        QTRY_COMPARE_WITH_TIMEOUT(list.model()->rowCount(), 1, 8000);
        QTRY_COMPARE(found.size(), 1);
        QCOMPARE(found[0], QVariantList({matrixIp(), 8088}));
        CMatrixDevice *d = registry()->GetDevice("1");
        QVERIFY(d);
        QCOMPARE(d->GetVender(), 1);
        QCOMPARE(d->GetPort(), 8088);
        QCOMPARE(d->GetTitle(), QString(matrixIp()));
        QCOMPARE(d->GetUser(), QString("admin"));
        QCOMPARE(d->GetPassword(), CClient::instance()->localSettings().MatrixDefaultPassword);
        QStandardItem *item = list.model()->item(0);
        QCOMPARE(item->text(), QString(matrixIp()));
        QCOMPARE(item->data(CTVWallTreeView::RowRole).toInt(), 1);
        QCOMPARE(item->data(CTVWallTreeView::ColumnRole).toInt(), 1);
        QCOMPARE(item->data(CTVWallTreeView::VenderRole).toInt(), 1);
        QVERIFY(list.search()->wait(10000));

        // startSearch while running sends no second command.
        const int before = matrix.discoveryRequests();
        list.search()->startSearch(200);
        list.search()->startSearch(200);
        QVERIFY(list.search()->wait(10000));
        QCOMPARE(matrix.discoveryRequests(), before + 1);
        QCoreApplication::processEvents();
        QCOMPARE(list.model()->rowCount(), 1);
    }

    // A registered web matrix found on another web port: that port replaces the stored one (in
    // the list file too), and the online check asks it. A decoder at the address, or a port the
    // matrix cannot use, changes nothing.
    void lanSearchTakesTheNewWebPort_data()
    {
        QTest::addColumn<int>("vender");
        QTest::addColumn<bool>("usablePort");
        QTest::addColumn<bool>("taken");
        QTest::newRow("web matrix on a new port") << 1 << true << true;
        QTest::newRow("decoder at the address") << 0 << true << false;
        QTest::newRow("web matrix, port 0 reported") << 1 << false << false;
    }

    void lanSearchTakesTheNewWebPort()
    {
        QFETCH(int, vender);
        QFETCH(bool, usablePort);
        QFETCH(bool, taken);
        QTcpServer web;
        QVERIFY(web.listen(QHostAddress(QString::fromLatin1(matrixIp()))));
        const int newPort = usablePort ? int(web.serverPort()) : 0;
        QVERIFY(registry()->AddDevice("1", "Hall", matrixIp(), "admin", "pw", 1, 1, vender, 8088));
        const int stored = registry()->GetDevice("1")->GetPort();
        DecoderStandin matrix(matrixIp());
        QVERIFY(matrix.startDiscovery(searchPort(), newPort));
        CTVWallTreeView list(m_page);
        clienttest::QueuedSignalSpy found(list.search(), &CQvMatrixSearch::qvMatrixSearched);
        m_page->show();
        QTRY_COMPARE_WITH_TIMEOUT(found.size(), 1, 8000);
        QVERIFY(list.search()->wait(10000));
        QCoreApplication::processEvents();
        QCOMPARE(registry()->GetDeviceMap().keys(), QStringList{"1"});
        QCOMPARE(list.model()->rowCount(), 1);
        const int expected = taken ? newPort : stored;
        QCOMPARE(registry()->GetDevice("1")->GetPort(), expected);
        QVERIFY(readAll(CMatrixSdkConnect::listPath()).contains("port=\"" + QByteArray::number(vender == 1 ? expected : 0) + "\""));
        if (!taken)
            return;
        clienttest::QueuedSignalSpy status(CClient::instance(), &CClient::deviceStatusChanged);
        registry()->keepAlivePass();
        QTRY_VERIFY(!status.isEmpty());
        QCOMPARE(status.last(), QVariantList({"1", 1}));
    }

    // Only a reply that comes during a search from the address it names adds a device; the
    // search listens on every local address, so anyone could send one.
    void strayRepliesAddNothing_data()
    {
        QTest::addColumn<bool>("duringSearch");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("named");
        QTest::addColumn<int>("rows");
        QTest::newRow("from the address it names") << true << "127.0.4.49" << "127.0.4.49" << 1;
        QTest::newRow("naming another address") << true << "127.0.4.49" << "127.0.4.50" << 0;
        QTest::newRow("naming the sender's neighbour") << true << "127.0.0.1" << "127.0.4.49" << 0;
        QTest::newRow("outside a search") << false << "127.0.4.49" << "127.0.4.49" << 0;
    }

    void strayRepliesAddNothing()
    {
        QFETCH(bool, duringSearch);
        QFETCH(QString, from);
        QFETCH(QString, named);
        CTVWallTreeView list(m_page);
        if (duringSearch)
            m_page->show();
        QUdpSocket sender;
        QVERIFY(sender.bind(QHostAddress(from), 0));
        const QByteArray reply = "{\"Command\":0,\"Result\":0,\"IntParam1\":8088,\"StrParam1\":\"" + named.toLatin1() + "\"}";
        QTest::qWait(200);
        QCOMPARE(sender.writeDatagram(reply, QHostAddress::LocalHost, searchPort()), qint64(reply.size()));
        QVERIFY(list.search()->wait(10000));
        QCoreApplication::processEvents();
        QTEST(list.model()->rowCount(), "rows");
        QCOMPARE(registry()->GetDeviceMap().size(), list.model()->rowCount());
    }

    // The list that goes away (its page closed, the program quit) ends the search it runs at
    // once: the GUI thread does not wait for the search's time, nor for a wait of replies.
    void listGoneEndsItsSearch()
    {
        auto *list = new CTVWallTreeView(m_page);
        m_page->show(); // the frame searches each time it is shown
        CQvMatrixSearch *search = list->search();
        search->startSearch(120000);
        QVERIFY(search->isRunning());
        QElapsedTimer closing;
        closing.start();
        delete list;
        QVERIFY2(closing.elapsed() < 30000, qPrintable(QStringLiteral("%1 ms").arg(closing.elapsed())));
    }

    // Rows and their drag data: role 258 the id, 260 the kind 2; the registry order of ids.
    void listRowsAndDragData()
    {
        QVERIFY(registry()->AddDevice("2", "Hall", "10.0.0.2", "u", "p", 2, 3, 0, 0));
        QVERIFY(registry()->AddDevice("10", "Lobby", "10.0.0.10", "u", "p", 1, 1, 1, 8090));
        CTVWallTreeView list(m_page);
        QCOMPARE(list.objectName(), QString("CTVWallTreeView"));
        QCOMPARE(rowIds(list.model()), QStringList({"10", "2"}));
        QStandardItem *hall = list.model()->item(1);
        QCOMPARE(hall->text(), QString("Hall"));
        QCOMPARE(hall->data(Qt::UserRole + 4).toInt(), 2);
        QCOMPARE(hall->data(Qt::UserRole + 300).toString(), QString("Hall"));
        QCOMPARE(hall->data(Qt::UserRole + 301).toString(), QString("10.0.0.2"));
        QCOMPARE(hall->data(Qt::UserRole + 304).toInt(), 2);
        QCOMPARE(hall->data(Qt::UserRole + 305).toInt(), 3);
        QCOMPARE(hall->data(Qt::UserRole + 306).toInt(), 0);
        QCOMPARE(list.list()->dragDropMode(), QAbstractItemView::DragOnly);
        QCOMPARE(list.list()->height(), 500 - 125);
        QCOMPARE(list.addButton()->pos(), QPoint(30, 500 - 125 + 8));

        std::unique_ptr<QMimeData> mime(list.model()->mimeData({hall->index()}));
        const auto rows = itemdrag::rows(mime.get());
        QCOMPARE(rows.size(), 1);
        QCOMPARE(itemdrag::id(rows[0]), QString("2"));
        QCOMPARE(itemdrag::kind(rows[0]), 2);
        QVERIFY(!rows[0].contains(Qt::UserRole + 8)); // no department code on a wall device

        m_page->resize(200, 400);
        QResizeEvent resized(list.size(), list.size());
        QCoreApplication::sendEvent(&list, &resized);
        QCOMPARE(list.list()->height(), 400 - 125);

        // Without matrix support the list stays empty.
        CClient::instance()->localSettings().SupportMatrix = false;
        CTVWallTreeView none(m_page);
        QCOMPARE(none.model()->rowCount(), 0);
    }

    // A new id is above every registered id, also from ten devices on, where the last row
    // ("9" after "10" in text order) plus one would replace device 10.
    void newIdsNeverCollide()
    {
        for (int i = 1; i <= 10; ++i)
            QVERIFY(registry()->AddDevice(QString::number(i), "D", QString("10.0.1.%1").arg(i), "u", "p", 1, 1, 0, 0));
        CTVWallTreeView list(m_page);
        QCOMPARE(rowIds(list.model()).last(), QString("9"));
        answerDialogWith([](CMatrixDeviceEditDlg *d) { fillEntry(d, {"New", "10.0.2.1", "u", "p", 1, 1, 1}); });
        list.onAddDevice();
        QCOMPARE(rowIds(list.model()).last(), QString("11"));
        QCOMPARE(registry()->GetTitle("10"), QString("D"));
        QCOMPARE(registry()->GetTitle("11"), QString("New"));
        // The dialog has no port field: a web matrix asks the default web port.
        QCOMPARE(registry()->GetDevice("11")->GetPort(), 8088);
    }

    // A device whose list file could not be written is not added, through the dialog or the
    // LAN search: at the next start its id would be free and a wall scheme naming it would show
    // another device. The failure is told; with the file writable again the add goes through.
    void deviceNotAddedWhenListUnsaved()
    {
        const QString file = CMatrixSdkConnect::listPath();
        QVERIFY(QDir().mkpath(file)); // a folder in the file's place: no write of it succeeds
        CTVWallTreeView list(m_page);
        const QString told = SavedFile::failureText(file);
        FancyMessageBox::instance()->setText(QString());
        answerDialogWith([](CMatrixDeviceEditDlg *d) { fillEntry(d, {"Wall", "10.0.5.1", "u", "p", 1, 1, 0}); });
        list.onAddDevice();
        QCOMPARE(FancyMessageBox::instance()->text(), told);
        FancyMessageBox::instance()->setText(QString());
        list.onQvMatrixSearched(QStringLiteral("10.0.5.2"), 8088);
        QCOMPARE(FancyMessageBox::instance()->text(), told);
        QCOMPARE(list.model()->rowCount(), 0);
        QVERIFY(registry()->GetDeviceMap().isEmpty());

        QVERIFY(QDir(file).removeRecursively());
        list.onAddDevice();
        QCOMPARE(rowIds(list.model()), QStringList({"1"}));
        QVERIFY(readAll(file).contains("ip=\"10.0.5.1\""));
    }

    // An id a wall scheme names (its device removed, or lost with a list that was not saved) is
    // not given to a new device.
    void newIdsSkipIdsNamedBySchemes()
    {
        QVERIFY(registry()->AddDevice("1", "D", "10.0.6.1", "u", "p", 1, 1, 1, 8088));
        CXmlDecoderPreProgramManager *programs = CClient::instance()->preProgramManager();
        programs->Clear();
        DecoderPreProgram *program = programs->Add("Night shift");
        for (const char *id : {"2", "3", "5"}) {
            auto *entry = new PreProgramWnd;
            entry->devID = QString::fromLatin1(id);
            entry->rect = QRect(0, 0, 100, 80);
            program->windows << entry;
        }
        CTVWallTreeView list(m_page);
        answerDialogWith([](CMatrixDeviceEditDlg *d) { fillEntry(d, {"New", "10.0.6.2", "u", "p", 1, 1, 1}); });
        list.onAddDevice();
        list.onQvMatrixSearched(QStringLiteral("10.0.6.3"), 8088);
        programs->Clear();
        QCOMPARE(rowIds(list.model()), QStringList({"1", "4", "6"}));
    }

    // A decoder of the organisation whose id is a number: a device added here never takes its
    // id, else the page would take the organisation's decoder for the local one.
    void newIdsSkipTheOrganisationsDevices()
    {
        QVERIFY(registry()->AddDevice("1", "D", "10.0.8.1", "u", "p", 1, 1, 1, 8088));
        CDeviceManager devices;
        CFLOrganization org;
        QCOMPARE(org.Parse("<Organization grade=\"1\" id=\"1\"><Department id=\"1\" type=\"0\" name=\"HQ\" coding=\"0001\">"
                           "<Device id=\"2\" type=\"1\" model=\"NVD-4\" manufacturer=\"0\" ip=\"10.0.8.2\" title=\"Wall\" desc=\"\" "
                           "channel=\"1\" alertout=\"0\" alert=\"0\" port=\"9881\" user=\"admin\" password=\"\" coding=\"00010001\" "
                           "typeid=\"1\" rights=\"9001:1\"><Channel num=\"1\" type=\"1\" id=\"2C01\" camera=\"2C01\" title=\"Wall 1\"/>"
                           "</Device><Device id=\"3\" type=\"1\" model=\"MDVR\" manufacturer=\"0\" ip=\"10.0.8.3\" title=\"Bus\" desc=\"\" "
                           "channel=\"1\" alertout=\"0\" alert=\"0\" port=\"9001\" user=\"admin\" password=\"\" coding=\"00010002\" "
                           "typeid=\"1\" rights=\"9001:1\"><Channel num=\"1\" type=\"0\" id=\"3C01\" camera=\"3C01\" title=\"Front\"/>"
                           "</Device></Department></Organization>"),
                 0);
        devices.loadOrganization(&org);
        QVERIFY(CDeviceManager::getDevice("2") && CDeviceManager::getDevice("3"));
        CTVWallTreeView list(m_page);
        answerDialogWith([](CMatrixDeviceEditDlg *d) { fillEntry(d, {"New", "10.0.8.4", "u", "p", 1, 1, 1}); });
        list.onAddDevice();
        list.onQvMatrixSearched(QStringLiteral("10.0.8.5"), 8088);
        QCOMPARE(rowIds(list.model()), QStringList({"1", "4", "5"}));
    }

    // Entries the list file keeps without registering them (another writer's device of a kind
    // this program does not know, an element of no kind) keep their ids: the LAN search's
    // matrix gets another, and its later removal leaves them in the file.
    void newIdsSkipIdsKeptInTheFile()
    {
        const QString file = CMatrixSdkConnect::listPath();
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("<?xml version=\"1.0\" ?>\n<DeviceList>\n"
                    "<Device id=\"1\" ip=\"10.0.7.1\" title=\"A\" user=\"u\" password=\"p\" row=\"1\" column=\"1\" vender=\"1\" />\n"
                    "<Device id=\"2\" ip=\"10.0.7.2\" title=\"Other\" vender=\"7\" />\n"
                    "<Device id=\"3\" ip=\"10.0.7.3\" title=\"No kind\" />\n"
                    "</DeviceList>\n");
        }
        registry()->LoadDeviceList();
        QCOMPARE(registry()->GetDeviceMap().keys(), QStringList({"1"}));
        CTVWallTreeView list(m_page);
        list.onQvMatrixSearched(QStringLiteral("10.0.7.4"), 8088);
        QCOMPARE(rowIds(list.model()), QStringList({"1", "4"}));
        registry()->RemoveDevice("4");
        QVERIFY(registry()->SaveDeviceList());
        const QByteArray after = readAll(file);
        QVERIFY2(after.contains("title=\"Other\" vender=\"7\"") && after.contains("title=\"No kind\""), after.constData());
        QVERIFY2(!after.contains("10.0.7.4"), after.constData());
    }

    void addThroughDialog()
    {
        CTVWallTreeView list(m_page);
        FancyMessageBox::instance()->setText(QString());
        answerDialogWith([](CMatrixDeviceEditDlg *d) { fillEntry(d, {"Wall", "10.0.3.1", "admin", "   ", 2, 4, 0}); });
        list.onAddDevice();
        QCOMPARE(rowIds(list.model()), QStringList({"1"}));
        CMatrixDevice *d = registry()->GetDevice("1");
        QVERIFY(d);
        QCOMPARE(d->GetPassword(), QString("   ")); // blanks count as content
        QCOMPARE(d->GetRow(), 2);
        QCOMPARE(d->GetColumn(), 4);
        QCOMPARE(d->GetVender(), 0);

        // The same address again: the toast, nothing added.
        list.onAddDevice();
        QCOMPARE(list.model()->rowCount(), 1);
        QCOMPARE(FancyMessageBox::instance()->text(), CInitLanguage::instance()->translate("device exist"));

        // Cancelled: nothing.
        answerDialogWith({});
        list.onAddDevice();
        QCOMPARE(list.model()->rowCount(), 1);
    }

    void validation_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("message");
        QTest::newRow("no name") << "" << "" << "" << "" << -801 << "Tip.Matrix_NoDeviceName";
        QTest::newRow("no address") << "N" << "" << "u" << "p" << -802 << "Tip.Matrix_NoIp";
        QTest::newRow("no user") << "N" << "1.2.3.4" << "" << "p" << -803 << "Tip.Matrix_NoUserName";
        QTest::newRow("no password") << "N" << "host" << "u" << "" << -804 << "Tip.Matrix_NoCode";
        QTest::newRow("user and password of blanks") << "N" << "host" << " " << " " << 0 << "";
    }

    void validation()
    {
        QFETCH(QString, title);
        QFETCH(QString, ip);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(int, result);
        QFETCH(QString, message);
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
        CMatrixDeviceEditDlg dlg;
        QCOMPARE(dlg.windowTitle(), CInitLanguage::instance()->translate("Client"));
        fillEntry(&dlg, {title, ip, user, password, 1, 1, 0});
        dlg.show();
        dlg.onOK();
        QCOMPARE(dlg.lastResult(), result);
        QCOMPARE(dlg.isVisible(), result != 0);
        const auto boxes = ModalSeam::requests();
        if (message.isEmpty()) {
            QVERIFY(boxes.isEmpty());
        } else {
            QCOMPARE(boxes.size(), 1);
            QCOMPARE(boxes[0].text, CInitLanguage::instance()->translate(message));
            QCOMPARE(boxes[0].title, CInitLanguage::instance()->translate("System.Prompt"));
            QCOMPARE(boxes[0].icon, QMessageBox::Warning);
        }
    }

    // Stored values outside the choices leave no choice; read back as 0 (rows) or -1 (kind).
    void dialogFieldsOutOfRange()
    {
        CMatrixDeviceEditDlg dlg;
        dlg.setRow(9);
        dlg.setColumn(0);
        dlg.setVender(2);
        QCOMPARE(dlg.row(), 0);
        QCOMPARE(dlg.column(), 0);
        QCOMPARE(dlg.vender(), -1);
        dlg.setRow(8);
        dlg.setVender(1);
        QCOMPARE(dlg.row(), 8);
        QCOMPARE(dlg.vender(), 1);
        QCOMPARE(dlg.findChild<QLineEdit *>("m_lePassword")->echoMode(), QLineEdit::Password);
        QCOMPARE(dlg.findChild<QLineEdit *>("m_leTitle")->maxLength(), 32);
    }

    // Another type in the dialog makes the device of that kind at once (written to the list
    // file); a type, rows or columns the dialog does not offer leave the device's own, so it is
    // not dropped from the file at the next start nor given a wall of 0 rows.
    void editChangesTheKind()
    {
        QVERIFY(registry()->AddDevice("1", "Hall", "10.0.8.1", "u", "p", 9, 12, 1, 8090));
        CTVWallTreeView list(m_page);
        QAction edit;
        edit.setData(0);
        answerDialogWith([](CMatrixDeviceEditDlg *d) { d->setVender(0); });
        chooseFirstMenuEntry();
        list.onDeviceTreeRightClicked(list.list()->model()->index(0, 0));
        QVERIFY(qobject_cast<CNvdDevice *>(registry()->GetDevice("1")));
        QCOMPARE(registry()->GetDevice("1")->GetVender(), 0);
        QVERIFY(readAll(CMatrixSdkConnect::listPath()).contains("vender=\"0\""));
        QCOMPARE(list.model()->item(0)->data(CTVWallTreeView::VenderRole).toInt(), 0);

        answerDialogWith([](CMatrixDeviceEditDlg *d) { d->setVender(5); d->setTitle("Lobby"); });
        list.onMenuTriggered(&edit);
        QCOMPARE(registry()->GetTitle("1"), QString("Lobby"));
        QCOMPARE(registry()->GetDevice("1")->GetVender(), 0);
        QCOMPARE(registry()->GetDevice("1")->GetRow(), 9);
        QCOMPARE(registry()->GetDevice("1")->GetColumn(), 12);
        CMatrixSdkConnect::release();
        registry()->LoadDeviceList();
        QVERIFY(qobject_cast<CNvdDevice *>(registry()->GetDevice("1")));
    }

    // A name or an address of blanks names nothing: the decoder would stand in this list and on
    // the wall schemes as an empty row, or be looked for at no address. Typed at Add Matrix
    // Device or at a device's Edit, it is refused as an empty one is, and nothing is stored.
    void blankNameOrAddressRefused_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("message");
        QTest::newRow("added, name of blanks") << false << "   " << "10.0.9.2" << -801 << "Tip.Matrix_NoDeviceName";
        QTest::newRow("added, address of blanks") << false << "Gate" << "  " << -802 << "Tip.Matrix_NoIp";
        QTest::newRow("edited, name of blanks") << true << " " << "10.0.9.1" << -801 << "Tip.Matrix_NoDeviceName";
        QTest::newRow("edited, address of blanks") << true << "Gate" << "   " << -802 << "Tip.Matrix_NoIp";
    }

    void blankNameOrAddressRefused()
    {
        QFETCH(bool, edit);
        QFETCH(QString, title);
        QFETCH(QString, ip);
        QFETCH(int, result);
        QFETCH(QString, message);
        QVERIFY(registry()->AddDevice("1", "Hall", "10.0.9.1", "admin", "p", 1, 1, 1, 8090));
        const QByteArray stored = readAll(CMatrixSdkConnect::listPath());
        CTVWallTreeView list(m_page);
        QList<int> results;
        ModalSeam::setAnswerer([&](const ModalRequest &r) {
            if (r.kind == ModalRequest::MessageBox)
                return int(QMessageBox::Ok);
            for (QWidget *w : QApplication::allWidgets())
                if (auto *dlg = qobject_cast<CMatrixDeviceEditDlg *>(w)) {
                    for (const auto &field : {qMakePair(QStringLiteral("m_leTitle"), title),
                                              qMakePair(QStringLiteral("m_leIP"), ip),
                                              qMakePair(QStringLiteral("m_leUserName"), QStringLiteral("admin")),
                                              qMakePair(QStringLiteral("m_lePassword"), QStringLiteral("p"))}) {
                        auto *edit = dlg->findChild<QLineEdit *>(field.first);
                        edit->clear();
                        QTest::keyClicks(edit, field.second);
                    }
                    QTest::mouseClick(dlg->findChild<QPushButton *>("m_btnOK"), Qt::LeftButton);
                    results << dlg->lastResult();
                    // Refused, the dialog stands: the operator gives up.
                    if (dlg->result() != QDialog::Accepted)
                        QTest::mouseClick(dlg->findChild<QPushButton *>("m_btnCancel"), Qt::LeftButton);
                    return dlg->result() == QDialog::Accepted ? int(QDialog::Accepted) : int(QDialog::Rejected);
                }
            return int(QDialog::Rejected);
        });
        if (edit) {
            chooseFirstMenuEntry();
            list.onDeviceTreeRightClicked(list.list()->model()->index(0, 0));
        } else {
            QTest::mouseClick(list.addButton(), Qt::LeftButton);
        }
        QCOMPARE(results, QList<int>{result});
        QStringList boxes;
        for (const ModalRequest &r : ModalSeam::requests())
            if (r.kind == ModalRequest::MessageBox)
                boxes << r.text;
        QCOMPARE(boxes, QStringList{CInitLanguage::instance()->translate(message)});
        QCOMPARE(rowIds(list.model()), QStringList({"1"}));
        QCOMPARE(list.model()->item(0)->text(), QString("Hall"));
        QCOMPARE(registry()->GetDeviceMap().keys(), QStringList({"1"}));
        QCOMPARE(registry()->GetTitle("1"), QString("Hall"));
        QCOMPARE(registry()->GetDevice("1")->GetIp(), QString("10.0.9.1"));
        QCOMPARE(readAll(CMatrixSdkConnect::listPath()), stored);
    }

    // A device stored without a password is renamed without typing one; one stored with a
    // password still asks for it when the field is emptied.
    void editKeepsAnEmptyPassword_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("renamed");
        QTest::newRow("stored without a password") << "" << true;
        QTest::newRow("password emptied in the dialog") << "p" << false;
    }

    void editKeepsAnEmptyPassword()
    {
        QFETCH(QString, stored);
        QFETCH(bool, renamed);
        QVERIFY(registry()->AddDevice("1", "Hall", "10.0.9.1", "admin", stored, 1, 1, 1, 8090));
        CTVWallTreeView list(m_page);
        QList<int> results;
        ModalSeam::setAnswerer([&results](const ModalRequest &r) {
            if (r.kind == ModalRequest::MessageBox)
                return int(QMessageBox::Ok);
            for (QWidget *w : QApplication::allWidgets())
                if (auto *dlg = qobject_cast<CMatrixDeviceEditDlg *>(w)) {
                    auto *title = dlg->findChild<QLineEdit *>("m_leTitle");
                    title->clear();
                    QTest::keyClicks(title, QStringLiteral("Lobby"));
                    dlg->findChild<QLineEdit *>("m_lePassword")->clear();
                    QTest::mouseClick(dlg->findChild<QPushButton *>("m_btnOK"), Qt::LeftButton);
                    results << dlg->lastResult();
                    return dlg->result() == QDialog::Accepted ? int(QDialog::Accepted) : int(QDialog::Rejected);
                }
            return int(QDialog::Rejected);
        });
        chooseFirstMenuEntry();
        list.onDeviceTreeRightClicked(list.list()->model()->index(0, 0));
        QCOMPARE(results.size(), 1);
        QList<ModalRequest> boxes;
        for (const ModalRequest &r : ModalSeam::requests())
            if (r.kind == ModalRequest::MessageBox)
                boxes << r;
        if (renamed) {
            QCOMPARE(results.first(), 0);
            QVERIFY(boxes.isEmpty());
            QCOMPARE(registry()->GetTitle("1"), QString("Lobby"));
            QCOMPARE(registry()->GetDevice("1")->GetPassword(), QString());
            QCOMPARE(list.model()->item(0)->text(), QString("Lobby"));
        } else {
            QCOMPARE(results.first(), -804);
            QCOMPARE(boxes.size(), 1);
            QCOMPARE(boxes.first().text, CInitLanguage::instance()->translate("Tip.Matrix_NoCode"));
            QCOMPARE(registry()->GetTitle("1"), QString("Hall"));
        }
    }

    // Another program on the folder renames one device and removes another after this list was
    // filled: the next save here (a matrix found on the LAN) brings the rows to what the file
    // holds, and the edit dialog opens on the other's values. A removal followed while the edit
    // dialog stands ends the edit: the row it was opened on is gone, and nothing is written.
    void rowsFollowAnotherWriter()
    {
        QVERIFY(registry()->AddDevice("1", "Hall", "10.0.5.1", "u", "p", 1, 1, 1, 8090));
        QVERIFY(registry()->AddDevice("2", "Lobby", "10.0.5.2", "u", "p", 1, 1, 1, 8091));
        CTVWallTreeView list(m_page);
        const QString path = CMatrixSdkConnect::listPath();
        auto storeTheirs = [&path](const QByteArray &from, const QByteArray &to) {
            QByteArray file = readAll(path);
            QVERIFY(file.contains(from));
            file.replace(from, to);
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(file) == file.size());
        };
        storeTheirs("title=\"Hall\"", "title=\"Gate\"");
        const QByteArray lobby = readAll(path).mid(readAll(path).indexOf("    <Device id=\"2\""));
        storeTheirs(lobby.left(lobby.indexOf('\n') + 1), QByteArray());
        list.onQvMatrixSearched("10.0.5.3", 8088);
        QCOMPARE(rowIds(list.model()), QStringList({"1", "3"}));
        QCOMPARE(list.model()->item(0)->text(), QString("Gate"));
        QCOMPARE(registry()->GetTitle("1"), QString("Gate"));
        QVERIFY(!registry()->HasDevice("2"));
        QString shownTitle;
        answerDialogWith([&shownTitle](CMatrixDeviceEditDlg *d) { shownTitle = d->title(); });
        chooseFirstMenuEntry();
        list.onDeviceTreeRightClicked(list.list()->model()->index(0, 0));
        QCOMPARE(shownTitle, QString("Gate"));

        // removed there while the dialog stands, and a save meanwhile follows it
        const QByteArray gate = readAll(path).mid(readAll(path).indexOf("    <Device id=\"1\""));
        answerDialogWith([&](CMatrixDeviceEditDlg *d) {
            storeTheirs(gate.left(gate.indexOf('\n') + 1), QByteArray());
            list.onQvMatrixSearched("10.0.5.4", 8088);
            d->setTitle("Ours");
        });
        chooseFirstMenuEntry();
        list.onDeviceTreeRightClicked(list.list()->model()->index(0, 0));
        QCOMPARE(rowIds(list.model()), QStringList({"3", "4"}));
        QVERIFY(!registry()->HasDevice("1"));
        QVERIFY(!readAll(path).contains("id=\"1\""));
        QVERIFY(!readAll(path).contains("Ours"));
    }

    // Another program on the folder changes one field of a device while its edit dialog stands
    // here, and a save here meanwhile (a matrix found on the LAN) takes it into the device; the
    // operator changes another field: OK writes only that one, and the other program's value
    // stays in the file, the device and the row.
    void editWritesOnlyWhatTheDialogChanged_data()
    {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("record");
        QTest::newRow("renamed there, new address here")
            << QByteArray("title=\"Hall\"") << QByteArray("title=\"Gate\"") << "ip"
            << QStringList{"Gate", "10.0.5.9", "u", "p"};
        QTest::newRow("new address there, renamed here")
            << QByteArray("ip=\"10.0.5.1\"") << QByteArray("ip=\"10.0.5.7\"") << "title"
            << QStringList{"Ours", "10.0.5.7", "u", "p"};
        QTest::newRow("new user there, new password here")
            << QByteArray("user=\"u\"") << QByteArray("user=\"op\"") << "password"
            << QStringList{"Hall", "10.0.5.1", "op", "fresh"};
    }

    void editWritesOnlyWhatTheDialogChanged()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(QString, field);
        QFETCH(QStringList, record);
        QVERIFY(registry()->AddDevice("1", "Hall", "10.0.5.1", "u", "p", 1, 1, 1, 8090));
        CTVWallTreeView list(m_page);
        const QString path = CMatrixSdkConnect::listPath();
        answerDialogWith([&](CMatrixDeviceEditDlg *d) {
            QByteArray file = readAll(path);
            QVERIFY(file.contains(from));
            file.replace(from, to);
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(file) == file.size());
            f.close();
            list.onQvMatrixSearched("10.0.5.4", 8088);
            if (field == "ip")
                d->setIp("10.0.5.9");
            else if (field == "title")
                d->setTitle("Ours");
            else
                d->setPassword("fresh");
        });
        chooseFirstMenuEntry();
        list.onDeviceTreeRightClicked(list.list()->model()->index(0, 0));
        const CMatrixDevice *d = registry()->GetDevice("1");
        QVERIFY(d);
        QCOMPARE((QStringList{d->GetTitle(), d->GetIp(), d->GetUser(), d->GetPassword()}), record);
        QStandardItem *row = list.model()->item(0);
        QCOMPARE((QStringList{row->data(CTVWallTreeView::TitleRole).toString(), row->data(CTVWallTreeView::IpRole).toString(),
                              row->data(CTVWallTreeView::UserRole_).toString(),
                              row->data(CTVWallTreeView::PasswordRole).toString()}),
                 record);
        // What the next start reads.
        CMatrixSdkConnect::release();
        registry()->LoadDeviceList();
        d = registry()->GetDevice("1");
        QVERIFY(d);
        QCOMPARE((QStringList{d->GetTitle(), d->GetIp(), d->GetUser(), d->GetPassword()}), record);
    }

    // Another program on the folder found a web matrix and added a decoder, and stored them in
    // the list file after this list was filled: the device is taken from the file under that
    // program's id (its rows shown, its scheme boxes named) when this program finds the same
    // address on the LAN, is given it by hand, shows the list or saves, never added again.
    void anotherWritersDevicesTakenIn_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("found by the LAN search") << "search";
        QTest::newRow("added by hand") << "dialog";
        QTest::newRow("the list shown") << "shown";
        QTest::newRow("a save here") << "save";
    }

    void anotherWritersDevicesTakenIn()
    {
        QFETCH(QString, how);
        QVERIFY(registry()->AddDevice("1", "Hall", "10.0.5.1", "u", "p", 1, 1, 1, 8090));
        CTVWallTreeView list(m_page);
        const QString path = CMatrixSdkConnect::listPath();
        QByteArray file = readAll(path);
        file.replace("</DeviceList>",
                     "    <Device id=\"7\" ip=\"10.0.5.9\" manufacturer=\"30\" title=\"Wall 9\" user=\"admin\" password=\"\" "
                     "row=\"1\" column=\"1\" vender=\"1\" port=\"8088\" />\n"
                     "    <Device id=\"8\" ip=\"10.0.5.8\" manufacturer=\"30\" title=\"Their decoder\" user=\"admin\" "
                     "password=\"\" row=\"2\" column=\"2\" vender=\"0\" port=\"0\" />\n</DeviceList>");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(file) == file.size());
        }
        FancyMessageBox::instance()->setText(QString());
        if (how == "search") {
            list.onQvMatrixSearched("10.0.5.9", 8088);
        } else if (how == "dialog") {
            answerDialogWith([](CMatrixDeviceEditDlg *d) { fillEntry(d, {"Mine", "10.0.5.9", "u", "p", 1, 1, 1}); });
            list.onAddDevice();
            QCOMPARE(FancyMessageBox::instance()->text(), CInitLanguage::instance()->translate("device exist"));
        } else if (how == "shown") {
            m_page->show();
            QVERIFY(list.search()->wait(10000));
        } else {
            registry()->GetDevice("1")->SetTitle("Gate");
            QVERIFY(registry()->SaveDeviceList());
        }
        QCOMPARE(rowIds(list.model()), QStringList({"1", "7", "8"}));
        QCOMPARE(registry()->GetTitle("7"), QString("Wall 9"));
        QCOMPARE(registry()->GetDevice("7")->GetPort(), 8088);
        QCOMPARE(registry()->GetDevice("8")->GetVender(), 0);
        QCOMPARE(list.model()->item(2)->text(), QString("Their decoder"));
        QCOMPARE(readAll(path).count("10.0.5.9"), 1);
        // a save after it writes them as they were
        registry()->GetDevice("1")->SetTitle("Door");
        QVERIFY(registry()->SaveDeviceList());
        QVERIFY(readAll(path).contains("id=\"7\" ip=\"10.0.5.9\" manufacturer=\"30\" title=\"Wall 9\""));
        QCOMPARE(readAll(path).count("<Device "), 3);
    }

    // A web matrix the LAN search listed, then taken off the list: by the operator here (Remove,
    // Yes) or by another program on the folder, whose list this one follows. The search finds
    // it again: it stays removed, in the list and in the file, where before it came back under a
    // new id; the operator can still add it by hand. An address never listed is added.
    void removedWebMatrixStaysRemoved_data()
    {
        QTest::addColumn<QString>("removed"); // "here", "there"
        QTest::addColumn<QString>("found");   // the address the next search reports
        QTest::addColumn<bool>("added");
        QTest::newRow("removed here, found again") << "here" << "10.0.6.9" << false;
        QTest::newRow("removed there, found again") << "there" << "10.0.6.9" << false;
        QTest::newRow("removed here, another found") << "here" << "10.0.6.7" << true;
    }

    void removedWebMatrixStaysRemoved()
    {
        QFETCH(QString, removed);
        QFETCH(QString, found);
        QFETCH(bool, added);
        CTVWallTreeView list(m_page);
        list.onQvMatrixSearched("10.0.6.5", 8088);
        list.onQvMatrixSearched("10.0.6.9", 8088);
        QCOMPARE(rowIds(list.model()), QStringList({"1", "2"}));
        QCOMPARE(registry()->GetIp("2"), QString("10.0.6.9"));
        const QString path = CMatrixSdkConnect::listPath();
        if (removed == "here") {
            ModalSeam::setAnswerer([](const ModalRequest &r) {
                return r.kind == ModalRequest::MessageBox ? int(QMessageBox::Yes) : int(QDialog::Rejected);
            });
            QTimer::singleShot(0, [] {
                auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                QVERIFY(menu);
                menu->actions().at(1)->trigger();
                menu->close();
            });
            list.onDeviceTreeRightClicked(list.list()->model()->index(1, 0));
            ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
        } else {
            // Another program's Remove: its save writes the list without the device.
            QByteArray file = readAll(path);
            const int at = file.indexOf("<Device id=\"2\"");
            QVERIFY(at > 0);
            file.remove(at, file.indexOf("/>", at) + 2 - at);
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(file) == file.size());
        }
        list.onQvMatrixSearched(found, 8088);
        QCOMPARE(registry()->HasDevice("2"), false);
        QCOMPARE(readAll(path).contains("10.0.6.9"), added && found == "10.0.6.9");
        QCOMPARE(readAll(path).contains(found.toLatin1()), added);
        QCOMPARE(rowIds(list.model()).size(), added ? 2 : 1);
        QCOMPARE(registry()->IsIpUsed(found), added);
        if (added)
            return;
        // The operator adds it again by hand: listed, and the next search leaves it listed once.
        answerDialogWith([](CMatrixDeviceEditDlg *d) { fillEntry(d, {"Back", "10.0.6.9", "admin", "p", 1, 1, 1}); });
        list.onAddDevice();
        QVERIFY(registry()->IsIpUsed("10.0.6.9"));
        list.onQvMatrixSearched("10.0.6.9", 8088);
        QCOMPARE(readAll(path).count("10.0.6.9"), 1);
        QCOMPARE(rowIds(list.model()).size(), 2);
    }

    void editAndRemove()
    {
        QVERIFY(registry()->AddDevice("1", "Hall", "10.0.4.1", "u", "p", 1, 1, 1, 8090));
        QVERIFY(registry()->AddDevice("2", "Lobby", "10.0.4.2", "u", "p", 1, 1, 1, 8091));
        CTVWallTreeView list(m_page);
        QSignalSpy titles(CClient::instance(), &CClient::matrixDeviceTitleChanged);
        FancyMessageBox::instance()->setText(QString());
        QAction edit, remove;
        edit.setData(0);
        remove.setData(1);

        // No remembered entry: nothing.
        answerDialogWith([](CMatrixDeviceEditDlg *d) { d->setTitle("X"); });
        list.onMenuTriggered(&edit);
        QCOMPARE(registry()->GetTitle("1"), QString("Hall"));

        // The menu on the first row; "edit" changes only the title.
        const QModelIndex first = list.list()->model()->index(0, 0);
        QTimer::singleShot(0, [] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QVERIFY(menu);
            QCOMPARE(menu->actions().size(), 2);
            menu->actions().at(0)->trigger();
            menu->close();
        });
        list.onDeviceTreeRightClicked(first);
        QCOMPARE(registry()->GetTitle("1"), QString("X"));
        QCOMPARE(registry()->GetIp("1"), QString("10.0.4.1"));
        QCOMPARE(list.model()->item(0)->text(), QString("X"));
        QCOMPARE(list.model()->item(0)->data(CTVWallTreeView::IdRole).toString(), QString("1"));
        QCOMPARE(titles.last(), QVariantList({"1", "X"}));
        QCOMPARE(FancyMessageBox::instance()->text(), QString());
        QVERIFY(readAll(CMatrixSdkConnect::listPath()).contains("title=\"X\"")); // written at once

        // Another device's address: the toast, the device unchanged.
        answerDialogWith([](CMatrixDeviceEditDlg *d) { d->setIp("10.0.4.2"); d->setTitle("Y"); });
        list.onMenuTriggered(&edit);
        QCOMPARE(FancyMessageBox::instance()->text(), CInitLanguage::instance()->translate("device exist"));
        QCOMPARE(registry()->GetTitle("1"), QString("X"));
        QCOMPARE(registry()->GetIp("1"), QString("10.0.4.1"));

        // Remove, answered Yes: the signal reaches CClient before the registry lets the device go.
        ModalSeam::setAnswerer([](const ModalRequest &r) {
            return r.kind == ModalRequest::MessageBox ? int(QMessageBox::Yes) : int(QDialog::Rejected);
        });
        QSignalSpy removed(CClient::instance(), &CClient::matrixDeviceRemoved);
        bool registeredAtSignal = false;
        connect(&list, &CTVWallTreeView::Sig_MatrixDeviceRemoved, this,
                [&](const QString &id) { registeredAtSignal = registry()->HasDevice(id); });
        list.onMenuTriggered(&remove);
        QCOMPARE(removed.size(), 1);
        QCOMPARE(removed[0], QVariantList({"1"}));
        QVERIFY(registeredAtSignal);
        QVERIFY(!registry()->HasDevice("1"));
        QCOMPARE(rowIds(list.model()), QStringList({"2"}));
        QVERIFY(!readAll(CMatrixSdkConnect::listPath()).contains("id=\"1\"")); // gone from the file too
        list.onMenuTriggered(&remove); // the remembered entry is gone
        QCOMPARE(rowIds(list.model()), QStringList({"2"}));
    }

    // A device's removal takes its address and login (the schemes keep their boxes of it): one
    // click on the menu asks first, naming the device, and only Yes removes it.
    void removeAsksFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("removed");
        QTest::newRow("Yes") << int(QMessageBox::Yes) << true;
        QTest::newRow("No") << int(QMessageBox::No) << false;
        QTest::newRow("box closed") << int(QMessageBox::Escape) << false;
    }

    void removeAsksFirst()
    {
        QFETCH(int, answer);
        QFETCH(bool, removed);
        QVERIFY(registry()->AddDevice("1", "Hall", "10.0.9.1", "u", "p", 1, 1, 1, 8090));
        QVERIFY(registry()->AddDevice("2", "Lobby", "10.0.9.2", "u", "p", 1, 1, 1, 8091));
        CTVWallTreeView list(m_page);
        ModalSeam::setAnswerer([answer](const ModalRequest &) { return answer; });
        QSignalSpy signalled(CClient::instance(), &CClient::matrixDeviceRemoved);
        QTimer::singleShot(0, [] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QVERIFY(menu);
            menu->actions().at(1)->trigger(); // "remove"
            menu->close();
        });
        list.onDeviceTreeRightClicked(list.list()->model()->index(0, 0));

        const QList<ModalRequest> asked = ModalSeam::requests();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().buttons, QMessageBox::Yes | QMessageBox::No);
        QVERIFY(asked.first().text.contains("Hall"));
        QCOMPARE(registry()->HasDevice("1"), !removed);
        QCOMPARE(signalled.size(), removed ? 1 : 0);
        QCOMPARE(rowIds(list.model()), removed ? QStringList({"2"}) : QStringList({"1", "2"}));
        QCOMPARE(readAll(CMatrixSdkConnect::listPath()).contains("id=\"1\""), !removed);
    }
};

QTEST_MAIN(TestDeviceList)
#include "tst_devicelist.moc"
