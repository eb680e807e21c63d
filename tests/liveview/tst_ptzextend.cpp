// The PTZ extension panel and the cruise editor against the SDK stand-in: what each control
// sends, cruises built and removed, pre-points added and removed with their PTZ codes, and
// the PTZ right that every cruise change needs.
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include "ccruisecfgdlg.h"
#include "cclient.h"
#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "clistwidget.h"
#include "cmytoolbutton.h"
#include "corsett_control.h"
#include "cplaywndinfo.h"
#include "cptzextendpanel.h"
#include "doubleclick.h"
#include "modalseam.h"
#include "xmlcruiseconfig.h"

namespace {

const QString kCamera = QStringLiteral("D1001C01");

using Commands = QList<QPair<int, int>>;
Commands commands(const QSignalSpy &spy)
{
    Commands out;
    for (const QList<QVariant> &args : spy)
        out << qMakePair(args.at(0).toInt(), args.at(1).toInt());
    return out;
}

// The PTZ calls that reached the SDK: "code,p1,p2,p3" for the camera.
QStringList ptzCalls()
{
    QStringList out;
    for (const CorsettControl::Call &c : CorsettControl::calls("P_Client_PtzControl"))
        out << c.args.mid(1, 4).join(QLatin1Char(','));
    return out;
}

void press(QWidget *w, bool down)
{
    QTest::mouseEvent(down ? QTest::MousePress : QTest::MouseRelease, w, Qt::LeftButton, {}, QPoint(4, 4));
}

QStringList listTexts(const CListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(0);
    return out;
}

QStringList tableRows(const QTableWidget *t)
{
    QStringList out;
    for (int r = 0; r < t->rowCount(); ++r)
        out << t->item(r, 0)->text() + "/" + t->item(r, 1)->text();
    return out;
}

} // namespace

class TestPtzExtend : public QObject
{
    Q_OBJECT
    QScopedPointer<QTemporaryDir> m_dir;
    QWidget *m_window = nullptr;
    void *m_hWnd = nullptr;

    bool login(const char *user, const char *password)
    {
        CClient *c = CClient::instance();
        c->init();
        if (c->login("127.0.0.1", "9000", user, password) < 0)
            return false;
        c->m_serverVersion = "20190520";
        c->updateDeviceInfo();
        return true;
    }

    void openCamera()
    {
        CClient::instance()->onOpenVideo(m_hWnd, kCamera, 1, 1, QString());
        CGlobalRegistry::instance()->m_activeLiveWnd = m_hWnd;
    }

    XMLCruiseConfig *doc() { return CClient::instance()->cruiseConfig(); }

    // The one cruise of the fixture still holds its pre-point 2/8, in the document and in the
    // editor, which shows it as current.
    void verifyCruiseUnchanged(CCruiseCfgDlg &dlg)
    {
        QCOMPARE(doc()->count(), 1);
        CruiseItem *cruise = doc()->FindCruise(0);
        QVERIFY(cruise);
        CruisePrePoint *p = cruise->FirstPrePoint();
        QVERIFY(p && p->GetCode() == 2 && !cruise->NextPrePoint());
        QCOMPARE(dlg.m_cruiseList->topLevelItemCount(), 2);
        QCOMPARE(dlg.currentCruise(), cruise);
        QCOMPARE(tableRows(dlg.m_prePointList), QStringList{"2/8"});
    }

    void resetDoc(std::initializer_list<int> ids)
    {
        doc()->Clear();
        for (int id : ids)
            doc()->AddCruise(id, QByteArray::number(id + 1).constData());
    }

private slots:
    void initTestCase()
    {
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
        qputenv("CORSETT_DEMO_DIR", clienttest::sourceDir("/resources/app/demo-server").toLocal8Bit());
        m_dir.reset(new QTemporaryDir);
        QDir(m_dir->path()).mkpath(QStringLiteral("Language"));
        CInitLanguage::instance()->init(m_dir->path());
        CorsettControl::setDemoDir(QString());
        CorsettControl::reset();
        CorsettControl::setScheduleEnabled(false);
        QVERIFY(login("admin", "admin123"));
        m_window = new QWidget;
        m_window->resize(320, 240);
        m_window->show();
        m_hWnd = reinterpret_cast<void *>(m_window->winId());
        openCamera();
        QVERIFY(CGlobalRegistry::instance()->getPlayWndInfo(m_hWnd)->m_nPlayHandle > 0);
        // The camera's cruises fetched once, as the live page fetches them when the camera is
        // chosen: each test then edits the document the editors keep, whichever test runs first
        // or alone.
        CClient::instance()->getCruiseList(kCamera);
        QCOMPARE(CClient::instance()->liveLists()->cruiseCameraId, QString(kCamera));
    }
    void cleanupTestCase()
    {
        CClient::instance()->onCloseVideo(m_hWnd);
        delete m_window;
        CClient::release();
        ModalSeam::setAnswerer({});
    }
    void init()
    {
        CorsettControl::clearCalls();
        ModalSeam::clearRequests();
    }

    // ---------------------------------------------------------------- extension panel

    void presetButtonsSendPressAndRelease_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("code");
        QTest::newRow("goto") << 0 << 14;
        QTest::newRow("set") << 1 << 15;
        QTest::newRow("delete") << 2 << 16;
    }
    void presetButtonsSendPressAndRelease()
    {
        QFETCH(int, button);
        QFETCH(int, code);
        CPTZExtendPanel panel;
        QCOMPARE(panel.m_cmbPreset->count(), 254);
        QCOMPARE(panel.m_cmbPreset->itemText(0), QStringLiteral("1"));
        panel.m_cmbPreset->setCurrentIndex(4);
        QSignalSpy spy(&panel, SIGNAL(ptzContral(int,int)));
        CCommandButton *buttons[3] = {panel.m_btnPresetGoto, panel.m_btnPresetAdd, panel.m_btnPresetDel};
        press(buttons[button], true);
        press(buttons[button], false);
        QCOMPARE(commands(spy), (Commands{{code, 1}, {code, 0}}));
        QCOMPARE(buttons[button]->size(), QSize(17, 17));
    }

    void cruiseAndPanButtons_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("current");
        QTest::addColumn<Commands>("expected");
        // start, stop, pan on, pan off in this order
        QTest::newRow("no cruise") << 0 << -1 << Commands{{22, 1}, {22, 0}};
        QTest::newRow("cruise shown as 2") << 3 << 1 << Commands{{17, 1}, {18, 1}, {22, 1}, {22, 0}};
        QTest::newRow("cruise shown as 1") << 3 << 0 << Commands{{17, 0}, {18, 0}, {22, 1}, {22, 0}};
    }
    void cruiseAndPanButtons()
    {
        QFETCH(int, rows);
        QFETCH(int, current);
        QFETCH(Commands, expected);
        QStandardItemModel *model = CClient::instance()->cruiseModel();
        model->clear();
        for (int id = 0; id < rows; ++id) {
            auto *item = new QStandardItem(QString::number(id + 1));
            item->setData(id, Qt::UserRole + 2);
            model->appendRow(item);
        }
        CPTZExtendPanel panel;
        panel.m_cmbTour->setCurrentIndex(current);
        QSignalSpy spy(&panel, SIGNAL(ptzContral(int,int)));
        // A press alone does nothing: these buttons act on a completed click.
        press(panel.m_btnTourStart, true);
        QCOMPARE(spy.count(), 0);
        press(panel.m_btnTourStart, false);
        panel.m_btnTourStop->click();
        panel.m_btnLine->click();
        panel.m_btnLineStop->click();
        QCOMPARE(commands(spy), expected);
        model->clear();
    }

    void disabledPanelIgnoresEverything()
    {
        CPTZExtendPanel panel;
        panel.m_lbPreset->setText("kept");
        panel.setControlsEnabled(false);
        QVERIFY(!panel.controlsEnabled());
        QSignalSpy spy(&panel, SIGNAL(ptzContral(int,int)));
        press(panel.m_btnPresetAdd, true);
        press(panel.m_btnPresetAdd, false);
        panel.m_btnLine->click();
        panel.m_btnConfig->click();
        QCOMPARE(spy.count(), 0);
        QVERIFY(ModalSeam::requests().isEmpty());
        QVERIFY(panel.m_lbPreset->isEnabled());
        QCOMPARE(panel.m_lbPreset->text(), QStringLiteral("kept"));
        panel.setControlsEnabled(true);
        QVERIFY(panel.m_btnConfig->isEnabled() && panel.m_cmbTour->isEnabled());
    }

    // The editor runs for the active window; afterwards the selector shows the cruises as the
    // camera now reports them.
    void configButtonRunsEditorThenRefetches()
    {
        CPTZExtendPanel panel;
        int cruisesInEditor = -1;
        ModalSeam::setAnswerer([&](const ModalRequest &r) {
            auto *dlg = panel.findChild<CCruiseCfgDlg *>();
            if (r.kind == ModalRequest::Dialog && r.objectName == "CCruiseCfgDlg" && dlg) {
                cruisesInEditor = dlg->m_cruiseList->topLevelItemCount() - 1;
                CListWidget *list = dlg->m_cruiseList;
                dlg->newCruise(list->indexFromItem(list->topLevelItem(list->topLevelItemCount() - 1)));
                dlg->comboBox->setCurrentIndex(8);
                dlg->m_leStayTime->setValue(30);
                dlg->m_btnAdd->click();
            }
            return int(QMessageBox::Ok);
        });
        CClient::instance()->getCruiseList(kCamera);
        QCOMPARE(doc()->count(), 1);
        CorsettControl::clearCalls();
        panel.m_btnConfig->click();
        QCOMPARE(cruisesInEditor, 1);
        QVERIFY(!panel.findChild<CCruiseCfgDlg *>());
        QCOMPARE(ptzCalls(), QStringList{"19,1,9,30"});
        QCOMPARE(CorsettControl::calls("P_Client_GetCruiseList").size(), 2);
        QCOMPARE(panel.m_cmbTour->count(), 2);
        QCOMPARE(panel.m_cmbTour->itemText(1), QStringLiteral("2"));
        QCOMPARE(panel.m_cmbTour->itemData(1, Qt::UserRole + 2).toInt(), 1);
        CruiseItem *fetched = doc()->FindCruise(1);
        QVERIFY(fetched && fetched->FirstPrePoint());
        QCOMPARE(fetched->FirstPrePoint()->GetCode(), 9);
        QCOMPARE(fetched->FirstPrePoint()->GetStay(), 30);

        // No active window: no list is fetched.
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
        CorsettControl::clearCalls();
        CGlobalRegistry::instance()->m_activeLiveWnd = nullptr;
        panel.m_btnConfig->click();
        QCOMPARE(CorsettControl::calls("P_Client_GetCruiseList").size(), 0);
        CGlobalRegistry::instance()->m_activeLiveWnd = m_hWnd;
    }

    // ---------------------------------------------------------------- cruise editor

    void emptyCameraShowsOnlyTheAddRow()
    {
        resetDoc({});
        CCruiseCfgDlg dlg(m_hWnd);
        QCOMPARE(dlg.m_cruiseList->topLevelItemCount(), 1);
        QCOMPARE(dlg.m_cruiseList->topLevelItem(0)->data(0, CCruiseCfgDlg::AddRowRole).toInt(), 1);
        QVERIFY(!dlg.prePoints->isEnabled());
        QVERIFY(dlg.m_btnMoveUp->isHidden() && dlg.m_btnMoveDown->isHidden());
    }

    // A stream of the camera opening again while the editor is open refetches the document:
    // the editor lists the new one and holds nothing of the old one.
    void editorFollowsARefetchedDocument()
    {
        resetDoc({2, 4});
        CCruiseCfgDlg dlg(m_hWnd);
        QCOMPARE(listTexts(dlg.m_cruiseList).mid(0, 2), (QStringList{"3", "5"}));
        dlg.m_cruiseList->setCurrentRow(1);
        QCOMPARE(dlg.currentCruise()->GetId(), 4);
        QVERIFY(dlg.prePoints->isEnabled());

        CClient::instance()->getCruiseList(kCamera); // the camera holds cruise 0 ("1")
        QVERIFY(doc()->HasCruise(0) && !doc()->HasCruise(2) && !doc()->HasCruise(4));
        QStringList fetched;
        for (CruiseItem *c = doc()->FirstCruise(); c; c = doc()->NextCruise())
            fetched << QString::number(c->GetId() + 1);
        QStringList rows = listTexts(dlg.m_cruiseList);
        QVERIFY(dlg.m_cruiseList->topLevelItem(rows.size() - 1)->data(0, Qt::UserRole + 50).toInt() != 0);
        rows.removeLast(); // the add row
        QCOMPARE(rows, fetched);
        QVERIFY(!dlg.currentCruise());
        QVERIFY(!dlg.prePoints->isEnabled());
        QCOMPARE(dlg.m_prePointList->rowCount(), 0);

        // the rows name the new document's cruises
        dlg.m_cruiseList->setCurrentRow(0);
        QCOMPARE(dlg.currentCruise(), doc()->FindCruise(0));
        QCOMPARE(tableRows(dlg.m_prePointList), (QStringList{"1/5", "2/5"}));
    }

    void newCruiseTakesLowestFreeId_data()
    {
        QTest::addColumn<QList<int>>("existing");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("newId");
        QTest::newRow("none") << QList<int>{} << QStringList{"1"} << 0;
        QTest::newRow("gap") << QList<int>{0, 2} << QStringList{"1", "3", "2"} << 1;
        QTest::newRow("dense") << QList<int>{0, 1} << QStringList{"1", "2", "3"} << 2;
    }
    void newCruiseTakesLowestFreeId()
    {
        QFETCH(QList<int>, existing);
        QFETCH(QStringList, rows);
        QFETCH(int, newId);
        doc()->Clear();
        for (int id : existing)
            doc()->AddCruise(id, "x");
        CCruiseCfgDlg dlg(m_hWnd);
        const int addRow = dlg.m_cruiseList->topLevelItemCount() - 1;
        // A double click on a cruise row does nothing.
        if (addRow > 0)
            dlg.newCruise(dlg.m_cruiseList->indexFromItem(dlg.m_cruiseList->topLevelItem(0)));
        QCOMPARE(doc()->count(), existing.size());
        dlg.newCruise(dlg.m_cruiseList->indexFromItem(dlg.m_cruiseList->topLevelItem(addRow)));
        QStringList texts = listTexts(dlg.m_cruiseList);
        texts.removeLast();
        QCOMPARE(texts, rows);
        QVERIFY(doc()->HasCruise(newId));
        QVERIFY(dlg.currentCruise());
        QCOMPARE(dlg.currentCruise()->GetId(), newId);
        QVERIFY(dlg.prePoints->isEnabled());
        // Creating a cruise sends nothing.
        QVERIFY(ptzCalls().isEmpty());
    }

    void prePointsAddedWithStayAtLeastFive_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stay");
        QTest::newRow("empty") << QString() << 5;
        QTest::newRow("three") << QStringLiteral("3") << 5;
        QTest::newRow("twelve") << QStringLiteral("12") << 12;
        QTest::newRow("largest") << QStringLiteral("999") << 999;
    }
    void prePointsAddedWithStayAtLeastFive()
    {
        QFETCH(QString, typed);
        QFETCH(int, stay);
        resetDoc({0, 3});
        CCruiseCfgDlg dlg(m_hWnd);
        dlg.m_cruiseList->setCurrentRow(1);
        QCOMPARE(dlg.currentCruise()->GetId(), 3);
        dlg.comboBox->setCurrentIndex(6);
        dlg.m_leStayTime->findChild<QLineEdit *>()->setText(typed);
        dlg.m_btnAdd->click();
        QCOMPARE(tableRows(dlg.m_prePointList), QStringList{QStringLiteral("7/%1").arg(stay)});
        CruisePrePoint *p = doc()->FindCruise(3)->FirstPrePoint();
        QVERIFY(p);
        QCOMPARE(p->GetCode(), 7);
        QCOMPARE(p->GetStay(), stay);
        QCOMPARE(ptzCalls(), QStringList{QStringLiteral("19,3,7,%1").arg(stay)});
    }

    void removingPrePointsAndCruises()
    {
        resetDoc({0});
        doc()->FindCruise(0)->AddPrePoint(2, 8);
        doc()->FindCruise(0)->AddPrePoint(4, 9);
        CCruiseCfgDlg dlg(m_hWnd);
        dlg.m_cruiseList->setCurrentRow(0);
        QCOMPARE(tableRows(dlg.m_prePointList), (QStringList{"2/8", "4/9"}));

        // Delete without a selected row does nothing.
        dlg.m_prePointList->setCurrentCell(-1, -1);
        dlg.m_btnDel->click();
        QCOMPARE(dlg.m_prePointList->rowCount(), 2);
        QVERIFY(ptzCalls().isEmpty());

        dlg.m_prePointList->setCurrentCell(1, 0);
        dlg.m_btnDel->click();
        QCOMPARE(tableRows(dlg.m_prePointList), QStringList{"2/8"});
        QCOMPARE(ptzCalls(), QStringList{"20,0,4,9"});

        // Removing the last cruise leaves no cruise current (the add row is never current nor
        // highlighted) and the group empty.
        dlg.removeCruise(dlg.m_cruiseList->indexFromItem(dlg.m_cruiseList->topLevelItem(0), 1));
        QCOMPARE(ptzCalls(), (QStringList{"20,0,4,9", "21,0,0,0"}));
        QCOMPARE(doc()->count(), 0);
        QCOMPARE(dlg.m_cruiseList->topLevelItemCount(), 1);
        QVERIFY(!dlg.m_cruiseList->currentRowIndex().isValid());
        QVERIFY(dlg.m_cruiseList->selectionModel()->selectedRows().isEmpty());
        QVERIFY(!dlg.currentCruise());
        QVERIFY(!dlg.prePoints->isEnabled());
        QCOMPARE(dlg.m_prePointList->rowCount(), 0);

        // The add row has no close action.
        dlg.removeCruise(dlg.m_cruiseList->indexFromItem(dlg.m_cruiseList->topLevelItem(0)));
        QCOMPARE(ptzCalls().size(), 2);
    }

    // Delete removes the highlighted pre-point: a control-click on the current row leaves it
    // highlighted (it took the highlight off, and Delete removed a row nothing showed as chosen).
    void deleteRemovesTheHighlightedPrePoint()
    {
        resetDoc({0});
        doc()->FindCruise(0)->AddPrePoint(2, 8);
        doc()->FindCruise(0)->AddPrePoint(4, 9);
        doc()->FindCruise(0)->AddPrePoint(6, 7);
        CCruiseCfgDlg dlg(m_hWnd);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        dlg.m_cruiseList->setCurrentRow(0);
        QTableWidget *table = dlg.m_prePointList;
        const QPoint second = table->visualRect(table->model()->index(1, 1)).center();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, second);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier, second);
        const QModelIndexList highlighted = table->selectionModel()->selectedRows(0);
        QCOMPARE(highlighted.size(), 1);
        QCOMPARE(highlighted.first().row(), 1);
        dlg.m_btnDel->click();
        QCOMPARE(ptzCalls(), QStringList{"20,0,4,9"});
        QCOMPARE(tableRows(table), (QStringList{"2/8", "6/7"}));
    }

    // A double-click on a cruise's close mark or on Delete removes the one under the first
    // press: the camera is asked once, and the next entry, moved up under the cursor, stays.
    void doubleClickRemovesOne_data()
    {
        QTest::addColumn<bool>("cruise");
        QTest::newRow("cruise close mark") << true;
        QTest::newRow("pre-point Delete") << false;
    }
    void doubleClickRemovesOne()
    {
        QFETCH(bool, cruise);
        // The editor reads the camera's list when it has not been read for it: read first.
        CClient::instance()->readCruises(CClient::instance()->liveLists(), kCamera);
        resetDoc({0, 1, 2});
        doc()->FindCruise(0)->AddPrePoint(2, 8);
        doc()->FindCruise(0)->AddPrePoint(4, 9);
        doc()->FindCruise(0)->AddPrePoint(6, 7);
        CCruiseCfgDlg dlg(m_hWnd);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        dlg.m_cruiseList->setCurrentRow(0);
        CorsettControl::clearCalls();
        if (cruise) {
            CListWidget *list = dlg.m_cruiseList;
            clienttest::doubleClickAt(list->viewport(), list->visualRect(list->model()->index(0, 1)).center());
            QCOMPARE(ptzCalls(), QStringList{"21,0,0,0"});
            QCOMPARE(listTexts(list).mid(0, 2), (QStringList{"2", "3"}));
            QVERIFY(!doc()->HasCruise(0) && doc()->HasCruise(1) && doc()->HasCruise(2));
        } else {
            dlg.m_prePointList->setCurrentCell(0, 0);
            clienttest::doubleClickAt(dlg.m_btnDel, dlg.m_btnDel->rect().center());
            QCOMPARE(ptzCalls(), QStringList{"20,0,2,8"});
            QCOMPARE(tableRows(dlg.m_prePointList), (QStringList{"4/9", "6/7"}));
        }
    }

    // A double-click on Add gives the cruise one pre-point: the camera is asked once, where it
    // got the same pre-point twice in a row.
    void doubleClickOnAddAddsOnePoint()
    {
        CClient::instance()->readCruises(CClient::instance()->liveLists(), kCamera);
        resetDoc({0});
        CCruiseCfgDlg dlg(m_hWnd);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        dlg.m_cruiseList->setCurrentRow(0);
        dlg.comboBox->setCurrentIndex(3);
        dlg.m_leStayTime->findChild<QLineEdit *>()->setText("9");
        CorsettControl::clearCalls();
        clienttest::doubleClickAt(dlg.m_btnAdd, dlg.m_btnAdd->rect().center());
        QCOMPARE(ptzCalls(), QStringList{"19,0,4,9"});
        QCOMPARE(tableRows(dlg.m_prePointList), QStringList{"4/9"});
        // A click after it adds one more.
        QTest::mouseClick(dlg.m_btnAdd, Qt::LeftButton);
        QCOMPARE(tableRows(dlg.m_prePointList), (QStringList{"4/9", "4/9"}));
    }

    // A change the camera refuses is told, and the editor and the document stay as they were.
    void refusedCruiseChangesStay_data()
    {
        QTest::addColumn<int>("change"); // 0 add a pre-point, 1 remove it, 2 remove the cruise
        QTest::addColumn<int>("result");
        QTest::newRow("add, device offline") << 0 << -114;
        QTest::newRow("remove point, failed") << 1 << -1;
        QTest::newRow("remove cruise, failed") << 2 << -1;
    }
    void refusedCruiseChangesStay()
    {
        QFETCH(int, change);
        QFETCH(int, result);
        resetDoc({0});
        doc()->FindCruise(0)->AddPrePoint(2, 8);
        CCruiseCfgDlg dlg(m_hWnd);
        dlg.m_cruiseList->setCurrentRow(0);
        ModalSeam::clearRequests();
        CorsettControl::scriptResult("P_Client_PtzControl", result);
        if (change == 0) {
            dlg.comboBox->setCurrentIndex(4);
            dlg.m_btnAdd->click();
        } else if (change == 1) {
            dlg.m_prePointList->setCurrentCell(0, 0);
            dlg.m_btnDel->click();
        } else {
            dlg.removeCruise(dlg.m_cruiseList->indexFromItem(dlg.m_cruiseList->topLevelItem(0), 1));
        }
        QCOMPARE(ptzCalls().size(), 1);
        verifyCruiseUnchanged(dlg);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(ModalSeam::requests().size(), 1);
        QVERIFY2(ModalSeam::requests().first().text.contains(QString::number(result)),
                 qPrintable(ModalSeam::requests().first().text));
    }

    // The camera refuses a new pre-point, and while its box stands the cruises are fetched
    // again (the live page fetches them when its active window's camera opens again, or when a
    // tour puts another camera there), which replaces the cruise the point went into. The
    // refusal is told once, and the editor shows the fetched list with nothing of the refused
    // point in it.
    void refusedPointWhileTheCruisesAreFetchedAgain_data()
    {
        QTest::addColumn<QString>("fetched"); // the camera whose cruises the fetch reads
        QTest::newRow("its camera again") << kCamera;
        QTest::newRow("another camera") << QStringLiteral("D1001C02");
    }
    void refusedPointWhileTheCruisesAreFetchedAgain()
    {
        QFETCH(QString, fetched);
        CClient *client = CClient::instance();
        resetDoc({0});
        doc()->FindCruise(0)->AddPrePoint(2, 8);
        CCruiseCfgDlg dlg(m_hWnd);
        dlg.m_cruiseList->setCurrentRow(0);
        QVERIFY(dlg.currentCruise());
        int refusals = 0;
        ModalSeam::setAnswerer([&](const ModalRequest &r) {
            if (r.text.contains(QLatin1String("(-1)")) && refusals++ == 0)
                client->getCruiseList(fetched);
            return int(QMessageBox::Ok);
        });
        const auto back = qScopeGuard([client] {
            ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
            client->getCruiseList(kCamera);
        });
        ModalSeam::clearRequests();
        CorsettControl::scriptResult("P_Client_PtzControl", -1);
        dlg.comboBox->setCurrentIndex(4);
        dlg.m_btnAdd->click();
        QTRY_COMPARE(refusals, 1);
        QCoreApplication::processEvents();
        QCOMPARE(ptzCalls().size(), 1);
        QCOMPARE(ModalSeam::requests().size(), 1);
        QCOMPARE(client->cruiseCameraId(), fetched == kCamera ? kCamera : QString());

        // What the camera holds, read apart: the editor's document and rows are that list.
        CPtzLists camera;
        client->readCruises(&camera, fetched);
        const auto points = [](XMLCruiseConfig &d) {
            QStringList out;
            for (CruiseItem *c = d.FirstCruise(); c; c = d.NextCruise())
                for (CruisePrePoint *p = c->FirstPrePoint(); p; p = c->NextPrePoint())
                    out << QStringLiteral("%1:%2/%3").arg(c->GetId()).arg(p->GetCode()).arg(p->GetStay());
            return out;
        };
        QCOMPARE(points(*doc()), points(camera.cruiseDocument));
        QStringList cruises;
        for (CruiseItem *c = camera.cruiseDocument.FirstCruise(); c; c = camera.cruiseDocument.NextCruise())
            cruises << QString::number(c->GetId() + 1);
        QCOMPARE(cruises.isEmpty(), fetched != kCamera);
        QStringList rows = listTexts(dlg.m_cruiseList);
        rows.removeLast(); // the add row
        QCOMPARE(rows, cruises);
        QVERIFY(!dlg.currentCruise());
        QCOMPARE(dlg.m_prePointList->rowCount(), 0);
    }

    // The window's camera gone while the editor is open: its video closed, its device offline,
    // or the window showing another camera whose cruises were not fetched. A change is refused
    // and told, and neither the editor nor the document shows it as made.
    void changesAfterTheCameraWentAreRefused_data()
    {
        QTest::addColumn<int>("gone");   // 0 video closed, 1 device offline, 2 another camera
        QTest::addColumn<int>("change"); // 0 add a pre-point, 1 remove it, 2 remove the cruise
        const char *gone[] = {"video closed", "device offline", "another camera"};
        const char *change[] = {"add point", "remove point", "remove cruise"};
        for (int g = 0; g < 3; ++g)
            for (int c = 0; c < 3; ++c)
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(gone[g], change[c]))) << g << c;
    }
    void changesAfterTheCameraWentAreRefused()
    {
        QFETCH(int, gone);
        QFETCH(int, change);
        CClient *client = CClient::instance();
        CPlayWndInfo *record = CGlobalRegistry::instance()->getPlayWndInfo(m_hWnd);
        resetDoc({0});
        doc()->FindCruise(0)->AddPrePoint(2, 8);
        CCruiseCfgDlg dlg(m_hWnd);
        dlg.m_cruiseList->setCurrentRow(0);
        const auto reopen = qScopeGuard([this, client, record, gone] {
            if (gone == 1) {
                // Back online, the window's watch opens the camera again.
                CorsettControl::setDeviceOnline(QStringLiteral("D1001"), true);
                QTRY_COMPARE(record->m_strChannelId, kCamera);
            }
            if (record->m_strChannelId != kCamera) {
                client->onCloseVideo(m_hWnd);
                openCamera();
            }
            QCOMPARE(record->m_strChannelId, kCamera);
            QVERIFY(record->m_nPlayHandle > 0);
        });
        if (gone == 0) {
            client->onCloseVideo(m_hWnd);
        } else if (gone == 1) {
            CorsettControl::setDeviceOnline(QStringLiteral("D1001"), false);
            QTRY_VERIFY(record->m_strChannelId.isEmpty());
        } else {
            client->onCloseVideo(m_hWnd);
            client->onOpenVideo(m_hWnd, QStringLiteral("D1001C02"), 1, 1, QString());
            QCOMPARE(record->m_strChannelId, QStringLiteral("D1001C02"));
        }
        CorsettControl::clearCalls();
        ModalSeam::clearRequests();
        // Clicked where the operator sees the controls, in the dialog at its opening size.
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        auto clickAt = [&dlg](QWidget *w, const QPoint &at) {
            QVERIFY(w->isVisible() && w->rect().contains(at));
            QVERIFY(dlg.rect().contains(w->mapTo(&dlg, at)));
            QTest::mouseMove(w, at);
            QTest::mouseClick(w, Qt::LeftButton, {}, at);
        };
        if (change == 0) {
            dlg.comboBox->setCurrentIndex(4);
            clickAt(dlg.m_btnAdd, dlg.m_btnAdd->rect().center());
        } else if (change == 1) {
            QTableWidget *table = dlg.m_prePointList;
            clickAt(table->viewport(), table->visualItemRect(table->item(0, 1)).center());
            QCOMPARE(table->currentRow(), 0);
            clickAt(dlg.m_btnDel, dlg.m_btnDel->rect().center());
        } else {
            CListWidget *list = dlg.m_cruiseList;
            clickAt(list->viewport(), list->visualRect(list->indexFromItem(list->topLevelItem(0), 1)).center());
        }
        QVERIFY(ptzCalls().isEmpty());
        verifyCruiseUnchanged(dlg);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(ModalSeam::requests().size(), 1);
        QCOMPARE(ModalSeam::requests().first().text,
                 CInitLanguage::instance()->translate("Tip.Cruise camera gone"));
    }

    // A close mark clicked on a cruise that is not current: removed or not, the current cruise
    // stays current and highlighted, the one the next Add changes.
    void closeOfAnotherCruiseLeavesTheCurrentOne_data()
    {
        QTest::addColumn<QString>("camera");
        QTest::newRow("refused by the camera") << "refuses";
        QTest::newRow("camera gone") << "gone";
        QTest::newRow("removed by the camera") << "removes";
    }
    void closeOfAnotherCruiseLeavesTheCurrentOne()
    {
        QFETCH(QString, camera);
        resetDoc({0, 1, 2});
        CCruiseCfgDlg dlg(m_hWnd);
        const auto reopen = qScopeGuard([this] {
            if (CGlobalRegistry::instance()->getPlayWndInfo(m_hWnd)->m_strChannelId.isEmpty())
                openCamera();
        });
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        CListWidget *list = dlg.m_cruiseList;
        list->setCurrentRow(0);
        QCOMPARE(dlg.currentCruise(), doc()->FindCruise(0));
        if (camera == "gone")
            CClient::instance()->onCloseVideo(m_hWnd);
        else if (camera == "refuses")
            CorsettControl::scriptResult("P_Client_PtzControl", -1);
        // The close mark of the second cruise, clicked where the operator sees it.
        const QRect mark = list->visualRect(list->indexFromItem(list->topLevelItem(1), 1));
        QVERIFY(list->viewport()->rect().contains(mark.center()));
        QTest::mouseMove(list->viewport(), mark.center());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, mark.center());
        const bool removed = camera == "removes";
        QCOMPARE(ModalSeam::requests().size(), removed ? 0 : 1);
        QCOMPARE(doc()->count(), removed ? 2 : 3);
        QCOMPARE(list->topLevelItemCount(), removed ? 3 : 4);
        QCOMPARE(dlg.currentCruise(), doc()->FindCruise(0));
        QCOMPARE(list->selectedItems(), QList<QTreeWidgetItem *>{list->topLevelItem(0)});
        QCOMPARE(list->currentIndex().row(), 0);
        if (!removed)
            return;
        // Add programs the cruise still current.
        CorsettControl::clearCalls();
        dlg.comboBox->setCurrentIndex(2);
        dlg.m_leStayTime->setValue(10);
        dlg.m_btnAdd->click();
        QCOMPARE(ptzCalls(), QStringList{"19,0,3,10"});
    }

    // Add programs the camera with the cruise that the list highlights, whatever moved the
    // highlight: the editor shows that cruise's points.
    void addProgramsTheHighlightedCruise_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("cruise"); // id of the cruise highlighted afterwards
        QTest::newRow("left click") << "left click second" << 1;
        QTest::newRow("right click") << "right click second" << 1;
        QTest::newRow("pressed, released on another row") << "press second, release first" << 1;
        QTest::newRow("add row clicked once") << "left click add row" << 0;
        QTest::newRow("add row right-clicked") << "right click add row" << 0;
    }
    void addProgramsTheHighlightedCruise()
    {
        QFETCH(QString, how);
        QFETCH(int, cruise);
        resetDoc({0, 1});
        doc()->FindCruise(1)->AddPrePoint(4, 9);
        CCruiseCfgDlg dlg(m_hWnd);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        CListWidget *list = dlg.m_cruiseList;
        QWidget *vp = list->viewport();
        auto at = [list](int row) { return list->visualRect(list->indexFromItem(list->topLevelItem(row))).center(); };
        QTest::mouseClick(vp, Qt::LeftButton, {}, at(0));
        QCOMPARE(dlg.currentCruise(), doc()->FindCruise(0));
        if (how == "left click second")
            QTest::mouseClick(vp, Qt::LeftButton, {}, at(1));
        else if (how == "right click second")
            QTest::mouseClick(vp, Qt::RightButton, {}, at(1));
        else if (how == "press second, release first") {
            QTest::mousePress(vp, Qt::LeftButton, {}, at(1));
            QTest::mouseRelease(vp, Qt::LeftButton, {}, at(0));
        } else if (how == "left click add row")
            QTest::mouseClick(vp, Qt::LeftButton, {}, at(2));
        else if (how == "right click add row")
            QTest::mouseClick(vp, Qt::RightButton, {}, at(2));
        const QList<QTreeWidgetItem *> highlighted = list->selectedItems();
        QCOMPARE(highlighted.size(), 1);
        QCOMPARE(list->indexOfTopLevelItem(highlighted.first()), cruise); // rows 0 and 1: cruises 0 and 1
        QCOMPARE(dlg.currentCruise(), doc()->FindCruise(cruise));
        QCOMPARE(tableRows(dlg.m_prePointList), cruise == 1 ? QStringList{"4/9"} : QStringList{});
        CorsettControl::clearCalls();
        dlg.comboBox->setCurrentIndex(2);
        dlg.m_leStayTime->setValue(10);
        dlg.m_btnAdd->click();
        QCOMPARE(ptzCalls(), QStringList{QStringLiteral("19,%1,3,10").arg(cruise)});
        QVERIFY(doc()->FindCruise(cruise)->FirstPrePoint());
    }

    // A cruise list the camera did not give (here the link to the server is down) is no list
    // of the camera's: the editor says so, and a new cruise, which could take the number of one
    // the camera holds, is refused until the list is read.
    void unreadListCreatesNoCruise()
    {
        CClient *client = CClient::instance();
        CorsettControl::scriptResult("P_Client_GetCruiseList", P_CLIENT_ERR_NO_CONNECT);
        client->getCruiseList(kCamera);
        QCOMPARE(client->cruiseFetchResult(), P_CLIENT_ERR_NO_CONNECT);
        QCOMPARE(doc()->count(), 0);
        CCruiseCfgDlg dlg(m_hWnd);
        ModalSeam::clearRequests();
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QTRY_COMPARE(ModalSeam::requests().size(), 1);
        const QString told = ModalSeam::requests().first().text;
        QVERIFY2(told.startsWith(CInitLanguage::instance()->translate("Tip.Cruise list not read")) && told.contains("-601"),
                 qPrintable(told));

        CListWidget *list = dlg.m_cruiseList;
        auto doubleClickAddRow = [list] {
            const QPoint at = list->visualRect(list->indexFromItem(list->topLevelItem(list->topLevelItemCount() - 1))).center();
            QVERIFY(list->viewport()->rect().contains(at));
            // A double click as the system gives it: press and release, then the double click.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        };
        ModalSeam::clearRequests();
        doubleClickAddRow();
        QCOMPARE(doc()->count(), 0);
        QCOMPARE(list->topLevelItemCount(), 1);
        QCOMPARE(ModalSeam::requests().size(), 1);
        QCOMPARE(ModalSeam::requests().first().text, told);

        // Read again: the list is the camera's, and cruises can be made.
        ModalSeam::clearRequests();
        client->getCruiseList(kCamera);
        QCOMPARE(client->cruiseFetchResult(), 0);
        const int held = doc()->count();
        doubleClickAddRow();
        QCOMPARE(doc()->count(), held + 1);
        QVERIFY(ModalSeam::requests().isEmpty());
    }

    // The camera refuses its cruise list while the editor stands open, and while the editor's
    // box about it stands the list is fetched again and read. The live lists (the extension
    // panel's cruise choice) and the editor hold each of the camera's cruises once.
    void listFetchedAgainWhileItsRefusalIsTold()
    {
        CClient *client = CClient::instance();
        QVERIFY(client->ptzCommand(kCamera, 19, 7, 3, 6) >= 0);
        const auto dropIt = qScopeGuard([client] { client->ptzCommand(kCamera, 21, 7, 0, 0); });
        client->getCruiseList(kCamera);
        CCruiseCfgDlg dlg(m_hWnd);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        const QString notRead = CInitLanguage::instance()->translate("Tip.Cruise list not read");
        int told = 0;
        ModalSeam::setAnswerer([&](const ModalRequest &r) {
            if (r.text.startsWith(notRead) && told++ == 0)
                client->getCruiseList(kCamera);
            return int(QMessageBox::Ok);
        });
        const auto back = qScopeGuard([] { ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); }); });
        CorsettControl::scriptResult("P_Client_GetCruiseList", P_CLIENT_ERR_NO_CONNECT);
        client->getCruiseList(kCamera);
        QTRY_COMPARE(told, 1);
        QCoreApplication::processEvents();
        QCOMPARE(told, 1);
        QCOMPARE(client->cruiseFetchResult(), 0);
        QStringList cruises;
        for (CruiseItem *c = doc()->FirstCruise(); c; c = doc()->NextCruise())
            cruises << QString::number(c->GetId() + 1);
        QVERIFY(cruises.contains("8"));
        QStringList choice;
        for (int r = 0; r < client->liveLists()->cruises.rowCount(); ++r)
            choice << client->liveLists()->cruises.item(r)->text();
        QCOMPARE(choice, cruises);
        QStringList rows = listTexts(dlg.m_cruiseList);
        rows.removeLast(); // the add row
        QCOMPARE(rows, cruises);
    }

    // Lists last read for another camera: the editor reads its window's camera's cruises, so a
    // new cruise never takes the number of one the camera holds.
    void editorReadsItsOwnCamerasList()
    {
        CClient *client = CClient::instance();
        QWidget other;
        other.resize(160, 120);
        other.show();
        void *otherWnd = reinterpret_cast<void *>(other.winId());
        client->onOpenVideo(otherWnd, QStringLiteral("D1001C02"), 1, 1, QString());
        const auto closeOther = qScopeGuard([client, otherWnd] { client->onCloseVideo(otherWnd); });
        client->getCruiseList(QStringLiteral("D1001C02")); // holds no cruise
        QCOMPARE(doc()->count(), 0);
        // The camera of the editor's window holds cruise 0.
        QVERIFY(client->ptzCommand(kCamera, 19, 0, 2, 6) >= 0);
        const auto dropIt = qScopeGuard([client] { client->ptzCommand(kCamera, 21, 0, 0, 0); });
        CorsettControl::clearCalls();
        CCruiseCfgDlg dlg(m_hWnd);
        QCOMPARE(client->cruiseCameraId(), kCamera);
        QVERIFY(doc()->HasCruise(0));
        QCOMPARE(dlg.m_cruiseList->topLevelItemCount(), doc()->count() + 1);
        CListWidget *list = dlg.m_cruiseList;
        dlg.newCruise(list->indexFromItem(list->topLevelItem(list->topLevelItemCount() - 1)));
        QVERIFY(dlg.currentCruise());
        QVERIFY(dlg.currentCruise()->GetId() != 0);
    }

    void movingSwapsValuesNotPlaces()
    {
        resetDoc({1});
        CruiseItem *c = doc()->FindCruise(1);
        CruisePrePoint *first = c->AddPrePoint(3, 5);
        CruisePrePoint *second = c->AddPrePoint(6, 20);
        CCruiseCfgDlg dlg(m_hWnd);
        dlg.m_cruiseList->setCurrentRow(0);
        dlg.m_prePointList->setCurrentCell(1, 0);
        dlg.moveUpPoint();
        QCOMPARE(tableRows(dlg.m_prePointList), (QStringList{"6/20", "3/5"}));
        QCOMPARE(first->GetCode(), 6);
        QCOMPARE(second->GetStay(), 5);
        QCOMPARE(c->FirstPrePoint(), first);
        QCOMPARE(dlg.m_prePointList->currentRow(), 0);
        dlg.moveUpPoint(); // no neighbour above
        QCOMPARE(tableRows(dlg.m_prePointList), (QStringList{"6/20", "3/5"}));
        QVERIFY(ptzCalls().isEmpty());
    }

    void noPlayRecordChangesNothing()
    {
        resetDoc({0});
        CCruiseCfgDlg dlg(nullptr);
        dlg.newCruise(dlg.m_cruiseList->indexFromItem(dlg.m_cruiseList->topLevelItem(1)));
        QCOMPARE(doc()->count(), 1);
        dlg.m_cruiseList->setCurrentRow(0);
        dlg.addPrePoint();
        dlg.removeCruise(dlg.m_cruiseList->indexFromItem(dlg.m_cruiseList->topLevelItem(0)));
        QCOMPARE(doc()->count(), 1);
        QVERIFY(doc()->FindCruise(0)->FirstPrePoint() == nullptr);
        QVERIFY(ptzCalls().isEmpty());
    }

    // Programming cruises moves the camera: without the PTZ right nothing reaches it.
    void cruiseChangesNeedThePtzRight()
    {
        CClient::instance()->onCloseVideo(m_hWnd);
        CClient::release();
        QVERIFY(login("operator", "operator1"));
        openCamera();
        // The lists read for the camera, as the live view reads them when its window is active.
        CClient::instance()->getCruiseList(kCamera);
        CorsettControl::clearCalls();
        ModalSeam::clearRequests();
        resetDoc({0});
        doc()->FindCruise(0)->AddPrePoint(1, 5);
        {
            CCruiseCfgDlg dlg(m_hWnd);
            dlg.m_cruiseList->setCurrentRow(0);
            // Each refusal is told once its click is done, before the operator's next click.
            dlg.m_btnAdd->click();
            QCoreApplication::processEvents();
            dlg.m_prePointList->setCurrentCell(0, 0);
            dlg.m_btnDel->click();
            QCoreApplication::processEvents();
            dlg.removeCruise(dlg.m_cruiseList->indexFromItem(dlg.m_cruiseList->topLevelItem(0)));
            QCoreApplication::processEvents();
        }
        QVERIFY(ptzCalls().isEmpty());
        // and the document keeps what the camera holds
        QVERIFY(doc()->FindCruise(0));
        QCOMPARE(doc()->FindCruise(0)->FirstPrePoint()->GetCode(), 1);
        QVERIFY(!doc()->FindCruise(0)->NextPrePoint());
        QStringList texts;
        for (const ModalRequest &r : ModalSeam::requests())
            texts << r.text;
        QCOMPARE(texts.count(CInitLanguage::instance()->translate("Tip.No PtzControl right")), 3);

        CClient::instance()->onCloseVideo(m_hWnd);
        CClient::release();
        QVERIFY(login("admin", "admin123"));
        openCamera();
    }
};

QTEST_MAIN(TestPtzExtend)
#include "tst_ptzextend.moc"
