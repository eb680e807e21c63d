/*
 * Tests CUserList, the chooser of saved logins, against LoginFixture's settings files, which init
 * resets before each test. Blank entries are skipped when rows are built, so each row keeps its
 * entry index under Qt::UserRole. selectedIndex returns that entry index, not the row. Choosing
 * works through Edit, a double click or the highlighted row, and Cancel and a missing current cell
 * give -1. Clear asks through ModalSeam before emptying both files. A half-done clear must still
 * show what the files hold.
 */
#include <QtTest>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include "cuserlist.h"
#include "helper_loginfixture.h"
#include "modalseam.h"
#include "savedlogins.h"

class TestUserList : public QObject
{
    Q_OBJECT
    LoginFixture m_fx;

    // Writes four entries with entry 1 blank, so the list shows three rows backed by entries 0, 2
    // and 3.
    void saveThree()
    {
        // Entries 0 "A", 1 blank, 2 "B", 3 "C".
        m_fx.setUserConfig("Login_Count/Count", 4);
        m_fx.setUserConfig("Login_Info0/ServerIP", "A");
        m_fx.setUserConfig("Login_Info1/ServerIP", "");
        m_fx.setUserConfig("Login_Info2/ServerIP", "B");
        m_fx.setUserConfig("Login_Info3/ServerIP", "C");
    }

private slots:
    void init() { m_fx.reset(); }

    // Row r shows the number r + 1 and stores its entry index, so row 1 shows "2" but stands for
    // entry 2, and row 2 for entry 3.
    void rowsSkipBlankEntries()
    {
        saveThree();
        CUserList list(QString(), nullptr);
        QStandardItemModel *m = list.model();
        QCOMPARE(m->rowCount(), 3);
        const int entries[] = {0, 2, 3};
        const char *ips[] = {"A", "B", "C"};
        for (int r = 0; r < 3; ++r) {
            QCOMPARE(m->item(r, 0)->text(), QString::number(r + 1));
            QCOMPARE(m->item(r, 0)->data(Qt::UserRole).toInt(), entries[r]);
            QCOMPARE(m->item(r, 1)->text(), QString(ips[r]));
            QCOMPARE(m->item(r, 1)->textAlignment(), Qt::AlignCenter);
        }
        QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), QString("UserList.No"));
        QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), QString("UserList.IP"));
        QCOMPARE(list.findChild<QPushButton *>("btnEdit")->text(), QString("Login.Edit"));
    }

    // The Config.ini address preselects its row: "C" gives entry 3. An empty or unknown address
    // falls back to the first row, entry 0. Double-clicking row 1 gives entry 2 whatever the
    // address.
    void choosing_data()
    {
        QTest::addColumn<QString>("configIp");
        QTest::addColumn<bool>("doubleClickRow2");
        QTest::addColumn<int>("chosen");
        QTest::newRow("first row preselected") << "" << false << 0;
        QTest::newRow("last login preselected") << "C" << false << 3;
        QTest::newRow("unknown last login: first row") << "Z" << false << 0;
        QTest::newRow("double click") << "A" << true << 2;
    }
    void choosing()
    {
        QFETCH(QString, configIp);
        QFETCH(bool, doubleClickRow2);
        QFETCH(int, chosen);
        saveThree();
        m_fx.setConfig("Login_Info/ServerIP", configIp);
        CUserList list(QString(), nullptr);
        if (doubleClickRow2)
            list.slotRowDoubleClicked(list.model()->index(1, 1));
        else
            list.findChild<QPushButton *>("btnEdit")->click();
        QCOMPARE(list.result(), int(QDialog::Accepted));
        QCOMPARE(list.selectedIndex(), chosen);
    }

    // Edit chooses the highlighted row: a control-click on the current cell leaves its row
    // highlighted (it took the highlight off while Edit still chose that row).
    void editChoosesTheHighlightedRow_data()
    {
        QTest::addColumn<int>("clickedRow"); // -1: the preselected row is control-clicked
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("chosen");
        QTest::newRow("preselected row") << -1 << 1 << 3;
        QTest::newRow("clicked address") << 0 << 1 << 0;
        QTest::newRow("clicked number") << 1 << 0 << 2;
    }
    void editChoosesTheHighlightedRow()
    {
        QFETCH(int, clickedRow);
        QFETCH(int, column);
        QFETCH(int, chosen);
        saveThree();
        m_fx.setConfig("Login_Info/ServerIP", "C");
        CUserList list(QString(), nullptr);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        auto *table = list.findChild<QTableView *>("tableView");
        // Row 2 is the row of "C", preselected by the Config.ini address.
        const int row = clickedRow < 0 ? 2 : clickedRow;
        const QPoint at = table->visualRect(list.model()->index(row, column)).center();
        if (clickedRow >= 0)
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
        const QModelIndexList highlighted = table->selectionModel()->selectedRows(0);
        QCOMPARE(highlighted.size(), 1);
        QCOMPARE(highlighted.first().row(), row);
        list.findChild<QPushButton *>("btnEdit")->click();
        // Rows 0, 1 and 2 stand for entries 0, 2 and 3.
        QCOMPARE(list.selectedIndex(), chosen);
    }

    // With no rows, Edit still accepts but chooses no entry.
    void emptyListChoosesNothing()
    {
        CUserList list(QString(), nullptr);
        QCOMPARE(list.model()->rowCount(), 0);
        list.findChild<QPushButton *>("btnEdit")->click();
        QCOMPARE(list.result(), int(QDialog::Accepted));
        QCOMPARE(list.selectedIndex(), -1);
    }

    // Count is 2 and only entry 1 has an address, so the single row is entry 1.
    void noCurrentCellChoosesNothing()
    {
        // Entry 0 is blank: an answer of 0 would fill the login dialog from a blank entry.
        m_fx.setUserConfig("Login_Count/Count", 2);
        m_fx.setUserConfig("Login_Info1/ServerIP", "B");
        CUserList list(QString(), nullptr);
        // With no current cell, the answer must be -1, not 0.
        list.findChild<QTableView *>("tableView")->setCurrentIndex(QModelIndex());
        list.findChild<QPushButton *>("btnEdit")->click();
        QCOMPARE(list.selectedIndex(), -1);
    }

    // Cancel rejects and chooses nothing, even with rows present.
    void cancelRejects()
    {
        saveThree();
        CUserList list(QString(), nullptr);
        list.findChild<QPushButton *>("btnCancel")->click();
        QCOMPARE(list.result(), int(QDialog::Rejected));
        QCOMPARE(list.selectedIndex(), -1);
    }

    // Clear takes every saved login and its password for good: only a Yes to the question does it.
    void clearAsksFirst_data()
    {
        // The Escape row shows that only Yes clears.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("yes") << int(QMessageBox::Yes) << true;
        QTest::newRow("no") << int(QMessageBox::No) << false;
        QTest::newRow("box closed") << int(QMessageBox::Escape) << false;
    }
    void clearAsksFirst()
    {
        QFETCH(int, answer);
        QFETCH(bool, cleared);
        saveThree();
        m_fx.setConfig("Login_Info/ServerIP", "A");
        m_fx.setConfig("Login_Info/Password", "E9C131BD11CB6D63");
        // Only the question box gets the row's answer; any failure box gets Ok.
        ModalSeam::setAnswerer([answer](const ModalRequest &r) {
            return r.icon == QMessageBox::Question ? answer : int(QMessageBox::Ok);
        });
        ModalSeam::clearRequests();
        CUserList list(QString(), nullptr);
        // Clear ends the list with a rejection, counted once.
        QSignalSpy rejected(&list, &QDialog::rejected);
        list.findChild<QPushButton *>("btnClear")->click();
        const QList<ModalRequest> asked = ModalSeam::requests();
        ModalSeam::setAnswerer(nullptr);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().icon, QMessageBox::Question);
        QCOMPARE(asked.first().text, QString("Tip.Clear every saved login?"));
        // Exactly one rejection when cleared, and none when kept.
        QCOMPARE(rejected.count(), cleared ? 1 : 0); // one clear, not one per connection
        QCOMPARE(list.model()->rowCount(), cleared ? 0 : 3);
        // A clear also removes the last login and its password from Config.ini.
        QCOMPARE(m_fx.config("Login_Info/ServerIP").toString(), QString(cleared ? "" : "A"));
        QCOMPARE(m_fx.config("Login_Info/Password").toString(), QString(cleared ? "" : "E9C131BD11CB6D63"));
        QCOMPARE(m_fx.userConfig("Login_Count/Count").toInt(), cleared ? 0 : 4);
        QCOMPARE(m_fx.userConfig("Login_Info2/ServerIP").toString(), QString(cleared ? "" : "B"));
        // A fresh list reads only the files, so its row count shows what was really written.
        CUserList again(QString(), nullptr);
        QCOMPARE(again.model()->rowCount(), cleared ? 0 : 3);
    }

    // Config.ini cannot be written (a folder stands in its place) after UserConfig.ini was
    // cleared: the failure is told and the list shows what the files hold, not the old rows.
    void clearHalfDoneShowsTheFiles()
    {
        saveThree();
        QVERIFY(QDir(m_fx.appPath()).mkdir("Config.ini"));
        ModalSeam::setAnswerer([](const ModalRequest &r) {
            return int(r.icon == QMessageBox::Question ? QMessageBox::Yes : QMessageBox::Ok);
        });
        ModalSeam::clearRequests();
        CUserList list(QString(), nullptr);
        QCOMPARE(list.model()->rowCount(), 3);
        list.findChild<QPushButton *>("btnClear")->click();
        const int boxes = ModalSeam::requests().size();
        ModalSeam::setAnswerer(nullptr);
        // Two modals: the question, then the failure box.
        QCOMPARE(boxes, 2); // the question, then the failure
        QCOMPARE(m_fx.userConfig("Login_Count/Count").toInt(), 0);
        // The list drops its rows to match the emptied user file, not the three it started with.
        QCOMPARE(list.model()->rowCount(), 0);
    }
};

// Creates the application and runs every private slot of TestUserList.
QTEST_MAIN(TestUserList)
#include "tst_cuserlist.moc"
