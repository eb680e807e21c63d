// The tour task editor against the stand-in's monitor scheme: the task list with its default
// task, the window tables and the all-windows tree, adding channels by double click, the dwell
// and stream editors, saving with its upload, and the unsaved-change notice.
#include <QtTest>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPainter>
#include <QSpinBox>
#include <QTabBar>
#include <QTextCodec>
#include <QToolButton>
#include <QTreeWidget>
#include <QWheelEvent>

#include "cclient.h"
#include "cglobalregistry.h"
#include "cmyfiltertreeview.h"
#include "corsett_control.h"
#include "fancymessagebox.h"
#include "ctabletree.h"
#include "ctourplangroup.h"
#include "ctourplantable.h"
#include "ctourtasklist.h"
#include "ctourtaskmanagepanel.h"
#include "doubleclick.h"
#include "helper_tourfixture.h"
#include "modalseam.h"
#include "xmlmonitorscheme.h"
#include "modelrows.h"
#include "cdevicemanager.h"
#include "cnode.h"

namespace {

using clienttest::findRow;

QStringList rowTexts(QTreeWidgetItem *item)
{
    QStringList out;
    for (int c = 0; c < 5; ++c)
        out << item->text(c);
    return out;
}

// Another task of the served scheme, to move the selection to. The default task the list built
// is gone once a read of the scheme held one and the next did not.
const QString kBus = QString::fromUtf8("公交巡检");

QStringList requestTexts()
{
    QStringList out;
    for (const ModalRequest &r : ModalSeam::requests())
        out << r.text;
    return out;
}

} // namespace

class TestTourTaskEditor : public QObject
{
    Q_OBJECT

    TourFixture m_fixture;
    CTourTaskManagePanel *m_panel = nullptr;

    CTourTaskList *list() const { return m_panel->taskList(); }
    int rowOf(const QString &name) const
    {
        for (int i = 0; i < list()->topLevelItemCount(); ++i)
            if (list()->topLevelItem(i)->text(0) == name)
                return i;
        return -1;
    }
    // The open name editor of a task row, or null.
    QLineEdit *nameEditor(int row) const
    {
        const QRect rect = list()->visualRect(list()->model()->index(row, 0));
        for (QLineEdit *e : list()->viewport()->findChildren<QLineEdit *>())
            if (e->isVisible() && e->geometry().intersects(rect))
                return e;
        return nullptr;
    }
    // The server's scheme loaded afresh; loaded again as it is now at the end of the caller's
    // scope, whatever the test changed.
    static auto schemeLoadedAfresh()
    {
        const QByteArray whole = CorsettControl::document(P_CLIENT_DOC_MONITOR_SCHEME);
        TourFixture::loadScheme(whole);
        return qScopeGuard([whole] { TourFixture::loadScheme(whole); });
    }
    // A name editor left open by the test before is confirmed first: one editor at a time.
    void confirmOpenNameEditor() const
    {
        for (QLineEdit *open : list()->viewport()->findChildren<QLineEdit *>())
            if (open->isVisible()) {
                open->setText("Left open");
                QTest::keyClick(open, Qt::Key_Return);
            }
        QCoreApplication::processEvents();
    }
    // The runner marked as running the uploaded task of this name (none for an empty name).
    static void markRunning(const QString &name)
    {
        CGlobalRegistry *reg = CGlobalRegistry::instance();
        const MonitorTask *task = name.isEmpty() ? nullptr : CClient::instance()->monitorScheme()->FindTask(name.toUtf8().constData());
        reg->m_planState = task ? 1 : 0;
        reg->m_planTaskName = task ? name : QString();
        reg->m_planTaskId = task ? task->Id() : -1;
    }
    QToolButton *bottomButton(const QString &text) const
    {
        for (QToolButton *b : m_panel->findChildren<QToolButton *>("BtnBottom"))
            if (b->text() == text)
                return b;
        return nullptr;
    }
    // Save all: no task holds edits of a test before, so that those of this test are the only ones.
    void uploadEveryTask() const
    {
        confirmOpenNameEditor();
        QTest::mouseClick(bottomButton("Monitor.SaveAll"), Qt::LeftButton);
        QVERIFY(!m_panel->hasUnsavedWork());
        ModalSeam::clearRequests();
    }
    void addByDoubleClick(const QString &id)
    {
        const QModelIndex index = findRow(m_panel->deviceList()->model(), id);
        QVERIFY(index.isValid());
        m_panel->addChannel(index);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_fixture.setUp(false));
        CGlobalRegistry::setTourPlanGroupMaker([]() -> QWidget * { return new CTourPlanGroup(nullptr); });
        m_panel = new CTourTaskManagePanel;
        m_panel->resize(984, 682);
        m_panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_panel));
    }
    void cleanupTestCase()
    {
        delete m_panel;
        CGlobalRegistry::setTourPlanGroupMaker(nullptr);
        m_fixture.tearDown();
    }
    void init() { ModalSeam::clearRequests(); }

    void tableTexts_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("stream");
        QTest::addColumn<QString>("stay");
        QTest::addColumn<QString>("streamText");
        QTest::newRow("zero") << 0 << 1 << "0:0:0" << "Monitor.Major";
        QTest::newRow("five minutes") << 300 << 2 << "0:5:0" << "Monitor.Accessory";
        QTest::newRow("unpadded") << 3661 << 0 << "1:1:1" << "0";
        QTest::newRow("longest") << 86399 << 3 << "23:59:59" << "0";
    }
    void tableTexts()
    {
        QFETCH(int, seconds);
        QFETCH(int, stream);
        QFETCH(QString, stay);
        QFETCH(QString, streamText);
        QCOMPARE(CTourPlanTable::rowTexts(2, "D1001C01", seconds, stream),
                 (QStringList{"2", "Bus 101", "Front", stay, streamText, "Monitor.Delete"}));
    }

    void tableTreeRows()
    {
        CTableTree table;
        table.setHeaders({"a", "b", "c", "d", "e", ""}, -1);
        QCOMPARE(table.columnWidth(1), table.header()->defaultSectionSize());
        table.setHeaders({"a", "b", "c", "d", "e", ""}, 1);
        QCOMPARE(table.columnWidth(1), 200);
        QCOMPARE(table.clearItems(), 0);
        QTreeWidgetItem *plain = table.addItem({"1", "", "", "", "", "x"}, 7);
        QTreeWidgetItem *closable = table.addItem({"2", "", "", "", "", "x"}, QVariant());
        closable->setData(0, CTableTree::ClosableRole, 1);
        QCOMPARE(plain->data(0, CTableTree::ValueRole).toInt(), 7);
        QList<QTreeWidgetItem *> closed;
        connect(&table, &CTableTree::closed, this, [&closed](QTreeWidgetItem *item) { closed << item; });
        table.handleClicked(table.model()->index(0, 5));
        table.handleClicked(table.model()->index(1, 4));
        QCOMPARE(closed.count(), 0);
        table.handleClicked(table.model()->index(1, 5));
        QCOMPARE(closed.count(), 1);
        QCOMPARE(closed.first(), closable);
        table.setItemVisible(9, false); // no such row: nothing
        QCOMPARE(table.clearItems(), 2);
        QCOMPARE(table.itemCount(), 0);
    }

    void defaultTaskFromOnlineChannels()
    {
        QVERIFY(rowOf("Depot") >= 0);
        QVERIFY(rowOf(QString::fromUtf8("公交巡检")) >= 0);
        const int row = rowOf("Default Task");
        QVERIFY(row >= 0);
        QCOMPARE(list()->topLevelItem(list()->topLevelItemCount() - 1)->text(0),
                 QStringLiteral("Tour.Double clicked to add a new plan"));
        MonitorTask *task = CTourTaskList::taskOf(list()->topLevelItem(row));
        int channels = 0;
        for (int w = 0; w < task->WindowSlots(); ++w)
            for (int c = 0; c < task->Window(w)->ChannelCount(); ++c, ++channels) {
                QCOMPARE(task->Window(w)->Channel(c)->subStream, 2);
                QCOMPARE(task->Window(w)->Channel(c)->timeSpan, 300);
                // Video channels only: an alarm input has no picture to show.
                const CChannel *node = CDeviceManager::getChannel(QString::fromLatin1(task->Window(w)->Channel(c)->id));
                QVERIFY(node);
                QVERIFY2(!node->isAlarmInput(), task->Window(w)->Channel(c)->id);
            }
        QVERIFY(channels > 0);
        QCOMPARE(task->WindowCount(), CTourTaskList::windowCountFor(channels));
        // The working copy is not the scheme's record.
        QVERIFY(task != list()->scheme()->FindTask("Default Task"));
        // Made here and never uploaded, it is no task of the tour menu or of the scheduled tours.
        QVERIFY(!CClient::instance()->monitorScheme()->FindTask("Default Task"));
    }

    // A default task the scheme holds is the operator's: a list that loads shows it as saved,
    // with its windows and channels, and the scheme keeps it.
    void savedDefaultTaskKept()
    {
        XMLMonitorScheme *scheme = CClient::instance()->monitorScheme();
        const QByteArray served = CorsettControl::document(P_CLIENT_DOC_MONITOR_SCHEME);
        // Read again, the editor's list follows the served scheme too.
        const auto restore = qScopeGuard([&] { TourFixture::loadScheme(served); });
        TourFixture::loadScheme("<MonitorScheme><Tasks idCreator=\"3\">"
                                "<Task id=\"1\" name=\"Depot\" windows=\"1\"><Window wndNO=\"1\" /></Task>"
                                "<Task id=\"3\" name=\"Default Task\" windows=\"4\">"
                                "<Window wndNO=\"1\"><Channel id=\"D1002C02\" subStream=\"1\" timeSpan=\"40\" presetPos=\"0\" /></Window>"
                                "<Window wndNO=\"2\" /><Window wndNO=\"3\" /><Window wndNO=\"4\" />"
                                "</Task></Tasks></MonitorScheme>");
        CTourTaskList fresh;
        fresh.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fresh));
        MonitorTask *shown = nullptr;
        for (int i = 0; i < fresh.topLevelItemCount(); ++i)
            if (fresh.topLevelItem(i)->text(0) == QLatin1String("Default Task"))
                shown = CTourTaskList::taskOf(fresh.topLevelItem(i));
        QVERIFY(shown);
        for (const MonitorTask *task : {static_cast<const MonitorTask *>(shown), static_cast<const MonitorTask *>(scheme->FindTask("Default Task"))}) {
            QVERIFY(task);
            QCOMPARE(task->WindowCount(), 4);
            QCOMPARE(task->Id(), 3);
            QCOMPARE(task->Window(0)->ChannelCount(), 1);
            QCOMPARE(QByteArray(task->Window(0)->Channel(0)->id), QByteArray("D1002C02"));
            QCOMPARE(task->Window(0)->Channel(0)->timeSpan, 40);
        }
        QCOMPARE(scheme->TaskCount(), 2);
    }

    void windowCountForOnline_data()
    {
        QTest::addColumn<int>("online");
        QTest::addColumn<int>("windows");
        const int pairs[][2] = {{0, 1}, {4, 1}, {5, 4}, {9, 4}, {10, 9}, {16, 9}, {17, 16}, {37, 36}, {64, 36}, {65, 64}};
        for (const auto &p : pairs)
            QTest::addRow("%d online", p[0]) << p[0] << p[1];
    }
    void windowCountForOnline()
    {
        QFETCH(int, online);
        QFETCH(int, windows);
        QCOMPARE(CTourTaskList::windowCountFor(online), windows);
    }

    void editSaveAndNotice()
    {
        list()->setCurrentRow(rowOf("Depot"));
        QCOMPARE(m_panel->windowCountBox()->currentText(), QStringLiteral("4"));
        QCOMPARE(m_panel->tabBar()->count(), 5);
        QVERIFY(!m_panel->isModified()); // loading set the count without changing the task
        m_panel->tabBar()->setCurrentIndex(1);
        CTourPlanTable *table = m_panel->planTable(1);
        QVERIFY(table->isVisible());
        QCOMPARE(table->itemCount(), 2);
        QCOMPARE(rowTexts(table->topLevelItem(0)), (QStringList{"1", "Bus 101", "Front", "0:0:10", "Monitor.Accessory"}));

        // The dwell editors: 5 s at the least without hours and minutes.
        m_panel->minuteSpin()->setValue(1);
        m_panel->secondSpin()->setValue(0);
        QCOMPARE(m_panel->secondSpin()->value(), 0);
        m_panel->minuteSpin()->setValue(0);
        QCOMPARE(m_panel->secondSpin()->value(), 5);
        m_panel->minuteSpin()->setValue(1);
        addByDoubleClick("D1002C02");
        // A device row is not a channel: nothing is added.
        m_panel->addChannel(findRow(m_panel->deviceList()->model(), "D1003"));
        QCOMPARE(table->itemCount(), 3);
        QCOMPARE(table->topLevelItem(2)->text(3), QStringLiteral("0:1:5"));
        MonitorTask *task = m_panel->currentTask();
        QCOMPARE(task->Window(0)->ChannelCount(), 3);
        QCOMPARE(QByteArray(task->Window(0)->Channel(2)->id), QByteArray("D1002C02"));
        QCOMPARE(task->Window(0)->Channel(2)->timeSpan, 65);
        QVERIFY(m_panel->isModified());

        // Unsaved work: the plan dialog is not opened, the notice says why (nothing to choose).
        QWidget *dialog = CGlobalRegistry::instance()->m_tourPlanGroup;
        QVERIFY(dialog);
        m_panel->showTourGroupPlan();
        QCOMPARE(requestTexts(), (QStringList{"Tip.There are unsaved touring configurations"}));
        QCOMPARE(ModalSeam::requests().first().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(!dialog->isVisible());

        // Save uploads the server's scheme with this task's edit; the stand-in holds the new
        // text. The default task the list built is not this task: it stays the page's.
        m_panel->onSaveCurrnent();
        QCOMPARE(requestTexts().last(), QStringLiteral("Tip.Upload successfully!"));
        const QByteArray stored = CorsettControl::document(P_CLIENT_DOC_MONITOR_SCHEME);
        QVERIFY(stored.contains("<Channel id=\"D1002C02\" subStream=\"2\" timeSpan=\"65\" presetPos=\"0\" />"));
        QVERIFY(!stored.contains("name=\"Default Task\""));
        QVERIFY(!m_panel->hasUnsavedWork());
        m_panel->showTourGroupPlan();
        QVERIFY(dialog->isVisible());
        dialog->hide();

        // Removing from the table removes that entry from the record and renumbers.
        emit table->closed(table->topLevelItem(0));
        QCOMPARE(table->itemCount(), 2);
        QCOMPARE(table->topLevelItem(0)->text(0), QStringLiteral("1"));
        QCOMPARE(QByteArray(task->Window(0)->Channel(0)->id), QByteArray("D1001C02"));
        QVERIFY(m_panel->isModified());
    }

    void allWindowsTreeFollowsTheRecord()
    {
        list()->setCurrentRow(rowOf("Depot"));
        QCOMPARE(m_panel->tabBar()->currentIndex(), 0);
        CTableTree *tree = m_panel->planList();
        QTreeWidgetItem *row = tree->topLevelItem(1);
        tree->setCurrentItem(row);
        addByDoubleClick("D1001C03");
        // The collapsed row was expanded and rebuilt from the record, the new channel last.
        QVERIFY(row->isExpanded());
        QCOMPARE(row->childCount(), 2);
        QCOMPARE(row->child(1)->text(2), QStringLiteral("Cabin front"));
        QCOMPARE(QByteArray(m_panel->currentTask()->Window(1)->Channel(1)->id), QByteArray("D1001C03"));
        // A stream change of the current channel row reaches the record and the row.
        tree->setCurrentItem(row->child(1));
        m_panel->streamBox()->setCurrentIndex(0);
        m_panel->onStreamTypeChanged(0);
        QCOMPARE(m_panel->currentTask()->Window(1)->Channel(1)->subStream, 1);
        QCOMPARE(row->child(1)->text(4), QStringLiteral("Monitor.Major"));
        // Deleting in the tree removes the record's entry.
        m_panel->removeChannel(row->child(0));
        QCOMPARE(m_panel->currentTask()->Window(1)->ChannelCount(), 1);
        QCOMPARE(row->child(0)->text(0), QStringLiteral("1"));
    }

    // A channel of the running task is removed neither from its window's table nor from the
    // all-windows tree: both only warn.
    void runningTaskTableOnlyWarns_data()
    {
        QTest::addColumn<bool>("allWindows");
        QTest::newRow("window table") << false;
        QTest::newRow("all windows") << true;
    }
    void runningTaskTableOnlyWarns()
    {
        QFETCH(bool, allWindows);
        markRunning(QStringLiteral("Depot"));
        const auto restore = qScopeGuard([this] {
            markRunning(QString());
            m_panel->tabBar()->setCurrentIndex(0);
        });
        list()->setCurrentRow(rowOf(kBus));
        list()->setCurrentRow(rowOf("Depot"));
        m_panel->tabBar()->setCurrentIndex(allWindows ? 0 : 1);
        CTableTree *table = allWindows ? static_cast<CTableTree *>(m_panel->planList()) : m_panel->planTable(1);
        QVERIFY(table->isVisible());
        table->expandAll();
        const QModelIndex parent = allWindows ? table->model()->index(0, 0) : QModelIndex();
        QVERIFY(table->model()->rowCount(parent) > 0);
        const int before = table->model()->rowCount(parent);
        const int channels = m_panel->currentTask()->Window(0)->ChannelCount();
        // The close mark of the window's first channel, clicked as the mouse does.
        const QModelIndex mark = table->model()->index(0, CTableTree::CloseColumn, parent);
        const QPoint at = table->visualRect(mark).center();
        QVERIFY(table->viewport()->rect().contains(at));
        QWidget *top = table->window();
        QTest::mouseMove(top->windowHandle(), table->viewport()->mapTo(top, at));
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, table->viewport()->mapTo(top, at));
        QCOMPARE(table->model()->rowCount(parent), before);
        QCOMPARE(m_panel->currentTask()->Window(0)->ChannelCount(), channels);
        QCOMPARE(requestTexts(), (QStringList{"Tip.Please first stop the task!"}));
        // Deleting the running task from the list is refused too.
        list()->closeItem(list()->model()->index(rowOf("Depot"), 0));
        QVERIFY(rowOf("Depot") >= 0);
        QCOMPARE(requestTexts().last(), QStringLiteral("Tip.This task is now running!Can't be deleted!"));
    }

    // The plan starts or stops while the task stays selected: a deletion from a window table
    // follows the plan as it is at that moment.
    void tableFollowsThePlanStartedOrStoppedMeanwhile_data()
    {
        QTest::addColumn<bool>("runningAtSelection");
        QTest::newRow("started after the selection: refused") << false;
        QTest::newRow("stopped after the selection: deleted") << true;
    }
    void tableFollowsThePlanStartedOrStoppedMeanwhile()
    {
        QFETCH(bool, runningAtSelection);
        auto setRunning = [](bool running) { markRunning(running ? QStringLiteral("Depot") : QString()); };
        setRunning(runningAtSelection);
        list()->setCurrentRow(rowOf(kBus));
        list()->setCurrentRow(rowOf("Depot"));
        m_panel->tabBar()->setCurrentIndex(1);
        CTourPlanTable *table = m_panel->planTable(1);
        QVERIFY(table->itemCount() > 0);
        const int before = table->itemCount();
        const int channels = m_panel->currentTask()->Window(0)->ChannelCount();
        setRunning(!runningAtSelection);
        ModalSeam::clearRequests();
        emit table->closed(table->topLevelItem(0));
        if (runningAtSelection) {
            QCOMPARE(table->itemCount(), before - 1);
            QCOMPARE(m_panel->currentTask()->Window(0)->ChannelCount(), channels - 1);
            QVERIFY(requestTexts().isEmpty());
        } else {
            QCOMPARE(table->itemCount(), before);
            QCOMPARE(m_panel->currentTask()->Window(0)->ChannelCount(), channels);
            QCOMPARE(requestTexts(), (QStringList{"Tip.Please first stop the task!"}));
        }
        setRunning(false);
        m_panel->tabBar()->setCurrentIndex(0);
    }

    void newTaskSavedUnderItsName()
    {
        const QModelIndex placeholder = list()->model()->index(list()->topLevelItemCount() - 1, 0);
        list()->newTask(placeholder);
        QVERIFY(m_panel->isNewTask());
        MonitorTask *task = m_panel->currentTask();
        QVERIFY(task);
        QCOMPARE(task->Id(), -1);
        QCOMPARE(m_panel->windowCountBox()->currentText(), QStringLiteral("1"));
        m_panel->planList()->setCurrentItem(m_panel->planList()->topLevelItem(0));
        addByDoubleClick("D2002C01");
        QCOMPARE(m_panel->saveCurrentTask(), 1);
        QVERIFY(task->Id() > 0);
        MonitorTask *saved = CClient::instance()->monitorScheme()->FindTaskById(task->Id());
        QVERIFY(saved);
        QCOMPARE(QByteArray(saved->Name()), QByteArray("New Task"));
        QVERIFY(CorsettControl::document(P_CLIENT_DOC_MONITOR_SCHEME).contains("D2002C01"));
        // A second new task of that name is refused.
        list()->newTask(list()->model()->index(list()->topLevelItemCount() - 1, 0));
        QCOMPARE(m_panel->saveCurrentTask(), -1);
        QCOMPARE(requestTexts().last(), QStringLiteral("Tip.This task has exits!"));
        QVERIFY(!list()->isNameUsed("Other", 1));
    }

    // A new task whose upload the server refused is already in the document under its new id:
    // saving it again uploads that task instead of refusing it as a second task of its name,
    // and the work counts as unsaved until an upload succeeds.
    void newTaskSavedAgainAfterAFailedUpload()
    {
        uploadEveryTask();
        list()->newTask(list()->model()->index(list()->topLevelItemCount() - 1, 0));
        emit list()->newTaskName(QStringLiteral("Retry")); // as the name editor confirms it
        MonitorTask *task = m_panel->currentTask();
        QVERIFY(task);
        m_panel->planList()->setCurrentItem(m_panel->planList()->topLevelItem(0));
        addByDoubleClick("D2001C02");
        XMLMonitorScheme *scheme = list()->scheme();
        const int tasksBefore = scheme->TaskCount();

        CorsettControl::scriptResult("P_Client_SetServerDocument", -1);
        QTest::mouseClick(bottomButton("Monitor.SaveCurrent"), Qt::LeftButton);
        QCOMPARE(requestTexts(), (QStringList{"Tip.Upload Failed!"}));
        QVERIFY(task->Id() > 0);
        QCOMPARE(scheme->TaskCount(), tasksBefore + 1);
        // Not uploaded, the task does not run from the tour menu or a schedule.
        QVERIFY(!CClient::instance()->monitorScheme()->FindTask("Retry"));
        QVERIFY(m_panel->hasUnsavedWork());
        m_panel->showTourGroupPlan();
        QCOMPARE(requestTexts().last(), QStringLiteral("Tip.There are unsaved touring configurations"));

        ModalSeam::clearRequests();
        QTest::mouseClick(bottomButton("Monitor.SaveCurrent"), Qt::LeftButton);
        QCOMPARE(requestTexts(), (QStringList{"Tip.Upload successfully!"}));
        QVERIFY(!m_panel->hasUnsavedWork());
        QCOMPARE(scheme->TaskCount(), tasksBefore + 1);
        QVERIFY(CClient::instance()->monitorScheme()->FindTaskById(task->Id()));
        XMLMonitorScheme server;
        QCOMPARE(server.Parse(CorsettControl::document(P_CLIENT_DOC_MONITOR_SCHEME).constData()), 0);
        const MonitorTask *held = server.FindTaskById(task->Id());
        QVERIFY(held);
        QCOMPARE(QByteArray(held->Name()), QByteArray("Retry"));
        QCOMPARE(QByteArray(held->Window(0)->Channel(held->Window(0)->ChannelCount() - 1)->id), QByteArray("D2001C02"));
    }

    void renamingInTheList_data()
    {
        QTest::addColumn<QStringList>("typed"); // each confirmed with Return in turn; "Esc:" cancels it
        QTest::addColumn<QString>("message");   // of the refused ones
        QTest::addColumn<QString>("name");
        QTest::newRow("space allowed") << QStringList{"Front gate"} << QString() << "Front gate";
        // Escape leaves the name as it was, also from a name that cannot be taken.
        QTest::newRow("escape cancels") << QStringList{"Esc:Yard"} << QString() << "New Task";
        QTest::newRow("escape from an illegal name") << QStringList{"Front_gate", "Esc:Front_gate"} << "Illegal character"
                                                     << "New Task";
        QTest::newRow("escape from an empty name") << QStringList{"Esc:"} << QString() << "New Task";
        QTest::newRow("underscore refused") << QStringList{"Front_gate", "Gate"} << "Illegal character" << "Gate";
        QTest::newRow("backslash refused") << QStringList{"a\\b", "Yard"} << "Illegal character" << "Yard";
        QTest::newRow("empty refused") << QStringList{"", "Bay"} << "task name can't empty" << "Bay";
        QTest::newRow("blanks refused") << QStringList{"   ", "Bay"} << "task name can't empty" << "Bay";
        QTest::newRow("a tab and an ideographic space refused")
            << QStringList{QString("\t\u3000"), "Bay"} << "task name can't empty" << "Bay";
        QTest::newRow("a name between blanks") << QStringList{" Bay "} << QString() << " Bay ";
        QTest::newRow("taken gets a counter") << QStringList{"Depot"} << QString() << "Depot 1";
    }
    void renamingInTheList()
    {
        QFETCH(QStringList, typed);
        QFETCH(QString, message);
        QFETCH(QString, name);
        confirmOpenNameEditor();
        list()->newTask(list()->model()->index(list()->topLevelItemCount() - 1, 0));
        const int row = list()->topLevelItemCount() - 2;
        for (const QString &text : typed) {
            QLineEdit *editor = nameEditor(row);
            QVERIFY(editor);
            QCOMPARE(editor->maxLength(), 63);
            const bool escape = text.startsWith("Esc:");
            editor->setText(escape ? text.mid(4) : text);
            QTest::keyClick(editor, escape ? Qt::Key_Escape : Qt::Key_Return);
            QCoreApplication::processEvents();
            if (!message.isEmpty() && text != typed.last())
                QCOMPARE(FancyMessageBox::instance()->text(), message);
        }
        QVERIFY(!nameEditor(row));
        QCOMPARE(list()->topLevelItem(row)->text(0), name);
        QCOMPARE(QString::fromUtf8(CTourTaskList::taskOf(list()->topLevelItem(row))->Name()), name);
        // A task never uploaded leaves the scheme alone when deleted.
        const int tasks = list()->scheme()->TaskCount();
        list()->closeItem(list()->model()->index(row, 0));
        QCOMPARE(list()->scheme()->TaskCount(), tasks);
        QCOMPARE(list()->topLevelItem(row)->text(0), QStringLiteral("Tour.Double clicked to add a new plan"));
    }

    // Names are cut to the record's 63 bytes before they are made unique: two long names that
    // differ only past the cut do not end up equal, and the counter fits in the 63 bytes.
    void longNamesCutThenMadeUnique_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("name"); // what the second row ends up with
        const QString a63(63, QLatin1Char('A'));
        QTest::newRow("63 letters twice") << a63 << a63 << QString(61, QLatin1Char('A')) + " 1";
        const QString han = QString::fromUtf8("巡");
        const QString long1 = han.repeated(31) + QString::fromUtf8("东门");
        const QString long2 = han.repeated(31) + QString::fromUtf8("西门");
        QTest::newRow("equal in their first 31 characters") << long1 << long2 << han.repeated(30) + " 1";
        QTest::newRow("short names keep the counter") << "Gate" << "Gate" << "Gate 1";
    }
    void longNamesCutThenMadeUnique()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, name);
        confirmOpenNameEditor();
        QTextCodec *gb = QTextCodec::codecForName("GB18030");
        QList<QTreeWidgetItem *> rows;
        for (const QString &typed : {first, second}) {
            list()->newTask(list()->model()->index(list()->topLevelItemCount() - 1, 0));
            const int row = list()->topLevelItemCount() - 2;
            QLineEdit *editor = nameEditor(row);
            QVERIFY(editor);
            editor->setText(typed);
            QTest::keyClick(editor, Qt::Key_Return);
            QCoreApplication::processEvents();
            rows << list()->topLevelItem(row);
        }
        QCOMPARE(rows.at(1)->text(0), name);
        QVERIFY(rows.at(0)->text(0) != rows.at(1)->text(0));
        for (QTreeWidgetItem *row : rows) {
            const QByteArray stored = CTourTaskList::taskOf(row)->Name();
            QVERIFY(stored.size() <= 63);
            QCOMPARE(gb->toUnicode(stored), row->text(0));
        }
        QVERIFY(QByteArray(CTourTaskList::taskOf(rows.at(0))->Name()) != QByteArray(CTourTaskList::taskOf(rows.at(1))->Name()));
        for (QTreeWidgetItem *row : rows)
            list()->closeItem(list()->indexFromItem(row));
    }

    // The running task renamed in the list and not uploaded yet is still the running task: it
    // can neither be deleted nor lose channels from its window tables.
    void renamedRunningTaskStaysProtected()
    {
        CGlobalRegistry *reg = CGlobalRegistry::instance();
        markRunning(QStringLiteral("Depot"));
        // Renames through the row's name editor; false when a step did not happen.
        auto renamed = [this](const QString &from, const QString &to) {
            const int row = rowOf(from);
            if (row < 0)
                return false;
            list()->setCurrentRow(row);
            list()->editItem(list()->topLevelItem(row), 0);
            QLineEdit *editor = nameEditor(row);
            if (!editor)
                return false;
            editor->setText(to);
            QTest::keyClick(editor, Qt::Key_Return);
            QCoreApplication::processEvents();
            return rowOf(to) >= 0;
        };
        // However the test ends, the later tests find the fixture's "Depot" again.
        const auto restore = qScopeGuard([this, reg, renamed] {
            reg->m_planState = 0;
            reg->m_planTaskName.clear();
            m_panel->tabBar()->setCurrentIndex(0);
            // A name editor left open belongs to the renamed row.
            for (QLineEdit *open : list()->viewport()->findChildren<QLineEdit *>())
                if (open->isVisible()) {
                    open->setText("Depot");
                    QTest::keyClick(open, Qt::Key_Return);
                }
            QCoreApplication::processEvents();
            if (rowOf("Depot") < 0)
                renamed("Harbour", "Depot");
        });
        QVERIFY(renamed("Depot", "Harbour"));
        list()->setCurrentRow(rowOf(kBus));
        list()->setCurrentRow(rowOf("Harbour"));
        m_panel->tabBar()->setCurrentIndex(1);
        CTourPlanTable *table = m_panel->planTable(1);
        QVERIFY(table->itemCount() > 0);
        const int channels = table->itemCount();
        ModalSeam::clearRequests();
        emit table->closed(table->topLevelItem(0));
        QCOMPARE(table->itemCount(), channels);
        list()->closeItem(list()->model()->index(rowOf("Harbour"), 0));
        QVERIFY(rowOf("Harbour") >= 0);
        QCOMPARE(requestTexts(), (QStringList{"Tip.Please first stop the task!", "Tip.This task is now running!Can't be deleted!"}));
        m_panel->tabBar()->setCurrentIndex(0);
        QVERIFY(renamed("Harbour", "Depot"));
    }

    // The close mark of the running task, clicked while another task is edited: refused, and
    // the highlight stays on the task the editor shows.
    void refusedCloseLeavesTheEditedTaskHighlighted()
    {
        markRunning(QStringLiteral("Depot"));
        const auto restore = qScopeGuard([] { markRunning(QString()); });
        const int edited = rowOf(kBus);
        list()->setCurrentRow(edited);
        MonitorTask *shown = m_panel->currentTask();
        const int depot = rowOf("Depot");
        const QRect mark = list()->visualRect(list()->model()->index(depot, 1));
        QVERIFY(list()->viewport()->rect().contains(mark.center()));
        QTest::mouseMove(list()->viewport(), mark.center());
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, mark.center());
        QCOMPARE(requestTexts(), QStringList{"Tip.This task is now running!Can't be deleted!"});
        QCOMPARE(rowOf("Depot"), depot);
        QCOMPARE(m_panel->currentTask(), shown);
        QCOMPARE(list()->selectedItems(), QList<QTreeWidgetItem *>{list()->topLevelItem(edited)});
        QCOMPARE(list()->currentIndex().row(), edited);
    }

    // The editor shows the task the list highlights, whatever moved the highlight.
    void editorShowsTheHighlightedTask_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("shown");
        QTest::newRow("right click") << "right click the bus task" << kBus;
        QTest::newRow("pressed, released on another row") << "press the bus task, release Depot" << kBus;
        QTest::newRow("arrow key") << "key toward the bus task" << "next to Depot";
        QTest::newRow("placeholder clicked once") << "left click placeholder" << "Depot";
        QTest::newRow("placeholder right-clicked") << "right click placeholder" << "Depot";
    }
    void editorShowsTheHighlightedTask()
    {
        QFETCH(QString, how);
        QFETCH(QString, shown);
        confirmOpenNameEditor();
        QWidget *vp = list()->viewport();
        auto at = [this](int row) { return list()->visualRect(list()->model()->index(row, 0)).center(); };
        const int depot = rowOf("Depot");
        QVERIFY(depot >= 0);
        QTest::mouseClick(vp, Qt::LeftButton, {}, at(depot));
        QCOMPARE(QByteArray(m_panel->currentTask()->Name()), QByteArray("Depot"));
        const int placeholder = list()->topLevelItemCount() - 1;
        if (how == "right click the bus task")
            QTest::mouseClick(vp, Qt::RightButton, {}, at(rowOf(kBus)));
        else if (how == "press the bus task, release Depot") {
            QTest::mousePress(vp, Qt::LeftButton, {}, at(rowOf(kBus)));
            QTest::mouseRelease(vp, Qt::LeftButton, {}, at(depot));
        } else if (how == "key toward the bus task") {
            const bool down = rowOf(kBus) > depot;
            list()->setFocus();
            QTest::keyClick(list(), down ? Qt::Key_Down : Qt::Key_Up);
            shown = list()->topLevelItem(depot + (down ? 1 : -1))->text(0);
        } else if (how == "left click placeholder")
            QTest::mouseClick(vp, Qt::LeftButton, {}, at(placeholder));
        else if (how == "right click placeholder")
            QTest::mouseClick(vp, Qt::RightButton, {}, at(placeholder));
        const QList<QTreeWidgetItem *> highlighted = list()->selectedItems();
        QCOMPARE(highlighted.size(), 1);
        QCOMPARE(highlighted.first()->text(0), shown);
        QCOMPARE(m_panel->currentTask(), CTourTaskList::taskOf(highlighted.first()));
    }

    // A refused name keeps the editor open while another row becomes current: the name then
    // confirmed goes to the row being edited, not to the current one.
    void renameGoesToTheEditedRow()
    {
        confirmOpenNameEditor();
        list()->newTask(list()->model()->index(list()->topLevelItemCount() - 1, 0));
        const int row = list()->topLevelItemCount() - 2;
        QLineEdit *editor = nameEditor(row);
        QVERIFY(editor);
        editor->setText("Bad_name");
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        QVERIFY(editor->isVisible());
        const int depot = rowOf("Depot");
        list()->setCurrentRow(depot);
        editor->setText("Depot"); // taken by the row now current: a counter is added
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(list()->topLevelItem(row)->text(0), QStringLiteral("Depot 1"));
        QCOMPARE(QByteArray(CTourTaskList::taskOf(list()->topLevelItem(row))->Name()), QByteArray("Depot 1"));
        QCOMPARE(list()->topLevelItem(depot)->text(0), QStringLiteral("Depot"));
        QCOMPARE(QByteArray(CTourTaskList::taskOf(list()->topLevelItem(depot))->Name()), QByteArray("Depot"));
        list()->closeItem(list()->model()->index(row, 0));
    }

    // The current channel takes the dwell the editors show, also when going back to 0 h 0 min
    // leaves the seconds where they are.
    void dwellEditReachesTheRecord_data()
    {
        QTest::addColumn<QList<int>>("before"); // hours, minutes, seconds
        QTest::addColumn<int>("hours");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("seconds"); // what the channel holds then
        QTest::newRow("0:1:30 to 0:0:30") << QList<int>{0, 1, 30} << 0 << 0 << 30;
        QTest::newRow("0:1:2 raised to 5 s") << QList<int>{0, 1, 2} << 0 << 0 << 5;
        QTest::newRow("1:0:0 raised to 5 s") << QList<int>{1, 0, 0} << 0 << 0 << 5;
        QTest::newRow("0:0:40 to 2:0:40") << QList<int>{0, 0, 40} << 2 << 0 << 7240;
    }
    void dwellEditReachesTheRecord()
    {
        QFETCH(QList<int>, before);
        QFETCH(int, hours);
        QFETCH(int, minutes);
        QFETCH(int, seconds);
        list()->setCurrentRow(rowOf("Depot"));
        m_panel->planList()->topLevelItem(0)->setExpanded(true);
        m_panel->tabBar()->setCurrentIndex(1);
        CTourPlanTable *table = m_panel->planTable(1);
        QVERIFY(table->itemCount() > 0);
        table->setCurrentItem(table->topLevelItem(0));
        m_panel->minuteSpin()->setValue(1); // seconds may go to 0 while the minutes are set
        m_panel->hourSpin()->setValue(before.at(0));
        m_panel->secondSpin()->setValue(before.at(2));
        m_panel->minuteSpin()->setValue(before.at(1));
        const MonitorChannel *channel = m_panel->currentTask()->Window(0)->Channel(0);
        QCOMPARE(channel->timeSpan, before.at(0) * 3600 + before.at(1) * 60 + before.at(2));
        m_panel->hourSpin()->setValue(hours);
        m_panel->minuteSpin()->setValue(minutes);
        QCOMPARE(channel->timeSpan, seconds);
        const QString text = QStringLiteral("%1:%2:%3").arg(seconds / 3600).arg(seconds % 3600 / 60).arg(seconds % 60);
        QCOMPARE(table->topLevelItem(0)->text(3), text);
        QCOMPARE(m_panel->planList()->topLevelItem(0)->child(0)->text(3), text);
        m_panel->tabBar()->setCurrentIndex(0);
    }

    // A stream or dwell change of a channel, in its window's table or in the all-windows tree,
    // marks the task modified: leaving the page then tells of the unsaved change.
    void channelEditsMarkTheTask_data()
    {
        QTest::addColumn<bool>("inTable"); // or in the all-windows tree
        QTest::addColumn<bool>("stream");  // or the dwell
        QTest::newRow("stream in the table") << true << true;
        QTest::newRow("dwell in the table") << true << false;
        QTest::newRow("stream in the tree") << false << true;
        QTest::newRow("dwell in the tree") << false << false;
    }
    void channelEditsMarkTheTask()
    {
        QFETCH(bool, inTable);
        QFETCH(bool, stream);
        uploadEveryTask();
        list()->setCurrentRow(rowOf("Depot"));
        if (inTable) {
            m_panel->tabBar()->setCurrentIndex(1);
            CTourPlanTable *table = m_panel->planTable(1);
            QVERIFY(table->itemCount() > 0);
            table->setCurrentItem(table->topLevelItem(0));
        } else {
            m_panel->tabBar()->setCurrentIndex(0);
            QTreeWidgetItem *row = m_panel->planList()->topLevelItem(0);
            row->setExpanded(true);
            QVERIFY(row->childCount() > 0);
            m_panel->planList()->setCurrentItem(row->child(0));
        }
        const MonitorChannel *channel = m_panel->currentTask()->Window(0)->Channel(0);
        m_panel->hourSpin()->setValue(0);
        m_panel->minuteSpin()->setValue(1);
        m_panel->secondSpin()->setValue(10);
        // Sent, or held so by the server already (an earlier row saved the same dwell).
        const int saved = m_panel->saveCurrentTask();
        QVERIFY2(saved == 1 || saved == 2, qPrintable(QString::number(saved)));
        QVERIFY(!m_panel->hasUnsavedWork());
        ModalSeam::clearRequests();

        if (stream) {
            const int other = channel->subStream == 1 ? 1 : 0;
            m_panel->streamBox()->setCurrentIndex(other);
            emit m_panel->streamBox()->activated(other);
            QCOMPARE(channel->subStream, other + 1);
        } else {
            m_panel->secondSpin()->setValue(20);
            QCOMPARE(channel->timeSpan, 80);
        }
        QVERIFY(m_panel->isModified());
        m_panel->onNotifySave(2);
        QCOMPARE(requestTexts(), (QStringList{"Tip.There are unsaved touring configurations"}));
        QCOMPARE(m_panel->saveCurrentTask(), 1);
        m_panel->tabBar()->setCurrentIndex(0);
    }

    // The stream editor changes the channel the window's table highlights, also after a
    // control-click on the highlighted row (which took the highlight off while the row stayed
    // current, so the change went to a row that nothing showed as chosen).
    void streamEditGoesToTheHighlightedChannel()
    {
        list()->setCurrentRow(rowOf("Depot"));
        m_panel->tabBar()->setCurrentIndex(1);
        CTourPlanTable *table = m_panel->planTable(1);
        for (int i = 0; i < 2 && table->itemCount() < 2; ++i)
            addByDoubleClick(QStringLiteral("D1001C02"));
        QVERIFY(table->itemCount() >= 2);
        QTRY_VERIFY(table->isVisible());
        const QPoint second = table->visualRect(table->model()->index(1, 1)).center();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, second);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier, second);
        const MonitorChannel *channel = m_panel->currentTask()->Window(0)->Channel(1);
        const int other = channel->subStream == 1 ? 1 : 0;
        m_panel->streamBox()->setCurrentIndex(other);
        emit m_panel->streamBox()->activated(other);
        QCOMPARE(channel->subStream, other + 1);
        const QModelIndexList highlighted = table->selectionModel()->selectedRows(0);
        QCOMPARE(highlighted.size(), 1);
        QCOMPARE(highlighted.first().row(), 1);
        QCOMPARE(m_panel->saveCurrentTask(), 1);
        m_panel->tabBar()->setCurrentIndex(0);
    }

    // An edited task that the document no longer holds (a reload of a scheme that another
    // workstation changed): the save fails, the edit stays unsaved and nothing is uploaded.
    void saveOfAMissingTaskFails()
    {
        list()->setCurrentRow(rowOf("Depot"));
        m_panel->planList()->setCurrentItem(m_panel->planList()->topLevelItem(0));
        addByDoubleClick("D2001C01");
        QVERIFY(m_panel->isModified());
        MonitorTask *edited = m_panel->currentTask();
        XMLMonitorScheme *scheme = list()->scheme();
        QVERIFY(scheme->RemoveTaskById(edited->Id()) >= 0);
        const QByteArray stored = CorsettControl::document(P_CLIENT_DOC_MONITOR_SCHEME);
        CorsettControl::clearCalls();
        QTest::mouseClick(bottomButton("Monitor.SaveCurrent"), Qt::LeftButton);
        QCOMPARE(requestTexts(), (QStringList{"Tip.Upload Failed!"}));
        QCOMPARE(ModalSeam::requests().first().icon, QMessageBox::Critical);
        QVERIFY(m_panel->isModified());
        QVERIFY(CorsettControl::calls("P_Client_SetServerDocument").isEmpty());
        QCOMPARE(CorsettControl::document(P_CLIENT_DOC_MONITOR_SCHEME), stored);
        QVERIFY(!scheme->FindTaskById(edited->Id()));
    }

    // Save all writes every row's working copy into the document and uploads it once: a task
    // the document lacks joins it under a new id that its working copy takes.
    void saveAllUploadsEveryWorkingCopy_data()
    {
        QTest::addColumn<bool>("accepted"); // whether the server takes the upload
        QTest::addColumn<QString>("newName");
        QTest::newRow("stored") << true << "Yard";
        QTest::newRow("refused") << false << "Bay";
    }
    void saveAllUploadsEveryWorkingCopy()
    {
        QFETCH(bool, accepted);
        QFETCH(QString, newName);
        // An edit of a saved task and a new task, neither saved.
        list()->setCurrentRow(rowOf("Depot"));
        MonitorTask *depot = m_panel->currentTask();
        m_panel->planList()->setCurrentItem(m_panel->planList()->topLevelItem(0));
        addByDoubleClick("D2002C02");
        list()->newTask(list()->model()->index(list()->topLevelItemCount() - 1, 0));
        const int row = list()->topLevelItemCount() - 2;
        QLineEdit *editor = nameEditor(row);
        QVERIFY(editor);
        editor->setText(newName);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        MonitorTask *added = CTourTaskList::taskOf(list()->topLevelItem(row));
        QCOMPARE(added->Id(), -1);
        QVERIFY(m_panel->hasUnsavedWork());

        const QByteArray before = CorsettControl::document(P_CLIENT_DOC_MONITOR_SCHEME);
        CorsettControl::clearCalls();
        ModalSeam::clearRequests();
        if (!accepted)
            CorsettControl::scriptResult("P_Client_SetServerDocument", -1);
        QTest::mouseClick(bottomButton("Monitor.SaveAll"), Qt::LeftButton);

        QCOMPARE(CorsettControl::calls("P_Client_SetServerDocument").size(), 1);
        QVERIFY(added->Id() > 0);
        if (!accepted) {
            QCOMPARE(requestTexts(), (QStringList{"Tip.Upload Failed!"}));
            QCOMPARE(CorsettControl::document(P_CLIENT_DOC_MONITOR_SCHEME), before);
            QVERIFY(m_panel->hasUnsavedWork());
            return;
        }
        QCOMPARE(requestTexts(), (QStringList{"Tip.Upload successfully!"}));
        QCOMPARE(ModalSeam::requests().first().buttons, QMessageBox::Ok | QMessageBox::Cancel);
        QVERIFY(!m_panel->hasUnsavedWork());
        // What the server holds now: every row's task as its working copy has it.
        XMLMonitorScheme server;
        QCOMPARE(server.Parse(CorsettControl::document(P_CLIENT_DOC_MONITOR_SCHEME).constData()), 0);
        QCOMPARE(server.TaskCount(), list()->topLevelItemCount() - 1);
        for (int i = 0; i < list()->topLevelItemCount() - 1; ++i) {
            const MonitorTask *copy = CTourTaskList::taskOf(list()->topLevelItem(i));
            const MonitorTask *held = server.FindTaskById(copy->Id());
            QVERIFY2(held, copy->Name());
            QCOMPARE(QByteArray(held->Name()), QByteArray(copy->Name()));
            QCOMPARE(held->WindowCount(), copy->WindowCount());
        }
        QCOMPARE(QByteArray(server.FindTaskById(added->Id())->Name()), newName.toUtf8());
        const MonitorWindow *window = server.FindTaskById(depot->Id())->Window(0);
        QCOMPARE(QByteArray(window->Channel(window->ChannelCount() - 1)->id), QByteArray("D2002C02"));
    }

    // The default task, rebuilt at every load, keeps the id the scheme gave it, and an alarm
    // input that reports itself online is no channel of it.
    void defaultTaskRebuiltUnderItsIdFromVideoOnly()
    {
        CChannel *alarmInput = nullptr;
        for (CChannel *node : DeviceMaps::instance().channels)
            if (node->isAlarmInput() && !alarmInput)
                alarmInput = node;
        QVERIFY(alarmInput);
        const int status = alarmInput->status();
        alarmInput->setStatus(1);
        auto restore = qScopeGuard([&] { alarmInput->setStatus(status); });
        const QByteArray whole = CorsettControl::document(P_CLIENT_DOC_MONITOR_SCHEME);
        TourFixture::loadScheme("<MonitorScheme><Tasks idCreator=\"9\">"
                                "<Task id=\"7\" name=\"Default Task\" windows=\"1\" />"
                                "<Task id=\"9\" name=\"Yard\" windows=\"1\" /></Tasks></MonitorScheme>");
        {
            CTourTaskList fresh;
            fresh.show();
            QVERIFY(QTest::qWaitForWindowExposed(&fresh));
            const MonitorTask *rebuilt = CClient::instance()->monitorScheme()->FindTask("Default Task");
            QVERIFY(rebuilt);
            QCOMPARE(rebuilt->Id(), 7);
            QVERIFY(rebuilt->WindowCount() >= 1);
            QCOMPARE(CTourTaskList::taskOf(fresh.topLevelItem(0))->Id(), 7);
            for (int w = 0; w < rebuilt->WindowCount(); ++w)
                for (int c = 0; c < rebuilt->Window(w)->ChannelCount(); ++c)
                    QVERIFY(QString::fromLatin1(rebuilt->Window(w)->Channel(c)->id) != alarmInput->id());
        }
        TourFixture::loadScheme(whole);
    }

    // A text whose idCreator lags behind its ids and that gives two tasks one id: every task
    // ends with an id of its own, and a save all keeps each task under its own name.
    void tasksKeepIdsOfTheirOwn()
    {
        const QByteArray whole = CorsettControl::document(P_CLIENT_DOC_MONITOR_SCHEME);
        TourFixture::loadScheme("<MonitorScheme><Tasks idCreator=\"1\">"
                                "<Task id=\"1\" name=\"A\" windows=\"1\" />"
                                "<Task id=\"2\" name=\"B\" windows=\"1\" />"
                                "<Task id=\"2\" name=\"C\" windows=\"4\" />"
                                "<Task id=\"4\" name=\"D\" windows=\"9\" /></Tasks></MonitorScheme>");
        {
            CTourTaskList fresh;
            fresh.show();
            QVERIFY(QTest::qWaitForWindowExposed(&fresh));
            XMLMonitorScheme *scheme = fresh.scheme();
            QSet<int> ids;
            for (int i = 0; i < scheme->TaskCount(); ++i)
                ids.insert(scheme->TaskAt(i)->Id());
            QCOMPARE(ids.size(), 5); // the default task and A, B, C, D
            fresh.onSaveTasks();
            XMLMonitorScheme server;
            QCOMPARE(server.Parse(CorsettControl::document(P_CLIENT_DOC_MONITOR_SCHEME).constData()), 0);
            QCOMPARE(server.TaskCount(), 5);
            QVERIFY(server.FindTask("B") && server.FindTask("C") && server.FindTask("D"));
            QCOMPARE(server.FindTask("D")->WindowCount(), 9);
            QCOMPARE(server.FindTask("B")->WindowCount(), 1);
            QCOMPARE(server.FindTask("C")->WindowCount(), 4);
            QVERIFY(server.FindTask("B")->Id() != server.FindTask("C")->Id());
        }
        TourFixture::loadScheme(whole);
        QVERIFY(CClient::instance()->saveMonitorProject() >= 0);
    }

    // A task whose window count the combo does not offer (another writer's 8): the editor shows
    // its 8 windows, not the tabs of the task before, so no channel goes to a window past its
    // count (where the record would not take it).
    void windowCountTheComboDoesNotOffer()
    {
        const QByteArray whole = CorsettControl::document(P_CLIENT_DOC_MONITOR_SCHEME);
        const auto restore = qScopeGuard([whole] { TourFixture::loadScheme(whole); });
        TourFixture::loadScheme("<MonitorScheme><Tasks idCreator=\"3\">"
                                "<Task id=\"1\" name=\"Sixteen\" windows=\"16\"/>"
                                "<Task id=\"2\" name=\"Eight\" windows=\"8\"><Window wndNO=\"8\">"
                                "<Channel id=\"D1001C01\" subStream=\"2\" timeSpan=\"10\" presetPos=\"0\"/></Window></Task>"
                                "<Task id=\"3\" name=\"Four\" windows=\"4\"/></Tasks></MonitorScheme>");
        CTourTaskManagePanel panel;
        panel.resize(984, 682);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        CTourTaskList *tasks = panel.taskList();
        auto select = [tasks](const QString &name) {
            for (int i = 0; i < tasks->topLevelItemCount(); ++i)
                if (tasks->topLevelItem(i)->text(0) == name)
                    tasks->setCurrentRow(i);
        };
        auto visibleWindows = [&panel] {
            int n = 0;
            for (int i = 0; i < panel.planList()->topLevelItemCount(); ++i)
                n += panel.planList()->topLevelItem(i)->isHidden() ? 0 : 1;
            return n;
        };
        select("Sixteen");
        QCOMPARE(panel.windowCountBox()->currentText(), QStringLiteral("16"));
        select("Eight");
        MonitorTask *eight = panel.currentTask();
        QCOMPARE(QByteArray(eight->Name()), QByteArray("Eight"));
        QCOMPARE(panel.windowCountBox()->currentText(), QStringLiteral("8"));
        QCOMPARE(panel.tabBar()->count(), 9);
        QCOMPARE(visibleWindows(), 8);
        QCOMPARE(eight->WindowCount(), 8);
        QVERIFY(!panel.isModified());

        panel.tabBar()->setCurrentIndex(8);
        QCOMPARE(panel.planTable(8)->itemCount(), 1);
        panel.addChannel(findRow(panel.deviceList()->model(), "D1002C01"));
        QCOMPARE(panel.planTable(8)->itemCount(), 2);
        QCOMPARE(eight->Window(7)->ChannelCount(), 2);
        panel.tabBar()->setCurrentIndex(0);

        // The count offered for the task goes with it.
        select("Four");
        QCOMPARE(panel.windowCountBox()->currentText(), QStringLiteral("4"));
        QStringList items;
        for (int i = 0; i < panel.windowCountBox()->count(); ++i)
            items << panel.windowCountBox()->itemText(i);
        QCOMPARE(items, (QStringList{"1", "4", "9", "16", "36", "64"}));
        QCOMPARE(panel.tabBar()->count(), 5);
    }

    // A channel row of the task selected before stays current in the all-windows tree (its
    // window row collapsed): a stream or dwell edit after the switch must not change the
    // channel at that position of the task now selected.
    // A camera is added by its node in the device model, whatever its title: one whose title is
    // empty goes into the window as any other, its row showing the device and the empty title.
    void channelAddedWhateverItsTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("titled") << "Front";
        QTest::newRow("title empty") << "";
    }
    void channelAddedWhateverItsTitle()
    {
        QFETCH(QString, title);
        CChannel *node = CDeviceManager::getChannel(QStringLiteral("D1001C01"));
        QVERIFY(node);
        const QString before = node->name();
        node->setName(title);
        const auto restore = qScopeGuard([node, before] { node->setName(before); });
        list()->setCurrentRow(rowOf(kBus));
        MonitorTask *task = m_panel->currentTask();
        QVERIFY(task);
        m_panel->tabBar()->setCurrentIndex(1);
        CTourPlanTable *table = m_panel->planTable(1);
        const int rows = table->itemCount();
        const int channels = task->Window(0)->ChannelCount();
        addByDoubleClick(QStringLiteral("D1001C01"));
        QCOMPARE(task->Window(0)->ChannelCount(), channels + 1);
        QCOMPARE(QByteArray(task->Window(0)->Channel(channels)->id), QByteArray("D1001C01"));
        QCOMPARE(table->itemCount(), rows + 1);
        QTreeWidgetItem *row = table->topLevelItem(rows);
        QCOMPARE(row->text(1), CClient::instance()->getChannelDeviceName(QStringLiteral("D1001C01")));
        QCOMPARE(row->text(2), title);
        QCOMPARE(row->data(0, Qt::UserRole + 2).toString(), QStringLiteral("D1001C01"));
        QVERIFY(m_panel->hasUnsavedWork());
        // Taken out again, so that the later tests find the task as it was.
        m_panel->removeChannel(row);
        QCOMPARE(task->Window(0)->ChannelCount(), channels);
        m_panel->tabBar()->setCurrentIndex(0);
    }

    void channelEditAfterATaskSwitch_data()
    {
        QTest::addColumn<bool>("stream"); // or the dwell
        QTest::newRow("stream") << true;
        QTest::newRow("dwell") << false;
    }
    void channelEditAfterATaskSwitch()
    {
        QFETCH(bool, stream);
        list()->setCurrentRow(rowOf("Depot"));
        QTreeWidgetItem *row = m_panel->planList()->topLevelItem(0);
        row->setExpanded(true);
        QVERIFY(row->childCount() > 0);
        m_panel->planList()->setCurrentItem(row->child(0));
        list()->setCurrentRow(rowOf(kBus));
        const MonitorChannel *channel = m_panel->currentTask()->Window(0)->Channel(0);
        QVERIFY(channel);
        const int subStream = channel->subStream;
        const int timeSpan = channel->timeSpan;
        if (stream) {
            const int other = subStream == 1 ? 1 : 0;
            m_panel->streamBox()->setCurrentIndex(other);
            emit m_panel->streamBox()->activated(other);
        } else {
            m_panel->hourSpin()->setValue(0);
            m_panel->minuteSpin()->setValue(m_panel->minuteSpin()->value() == 2 ? 3 : 2);
        }
        QCOMPARE(channel->subStream, subStream);
        QCOMPARE(channel->timeSpan, timeSpan);
    }

    // A lower window count keeps the windows above it with their channels until the task is
    // saved: one notch of the wheel over the combo and one back lose nothing, and the save sends
    // every channel. A lower count saved drops those windows; raised again after that, they
    // are empty, in the record and in the all-windows tree.
    void lowerWindowCountKeptUntilSaved_data()
    {
        QTest::addColumn<QString>("save"); // the bottom button that saves
        QTest::newRow("save current") << "Monitor.SaveCurrent";
        QTest::newRow("save all") << "Monitor.SaveAll";
    }
    void lowerWindowCountKeptUntilSaved()
    {
        QFETCH(QString, save);
        const QByteArray whole = CorsettControl::document(P_CLIENT_DOC_MONITOR_SCHEME);
        const auto restore = qScopeGuard([whole] { TourFixture::loadScheme(whole); });
        TourFixture::loadScheme("<MonitorScheme><Tasks idCreator=\"1\"><Task id=\"1\" name=\"Four\" windows=\"4\">"
                                "<Window wndNO=\"1\"><Channel id=\"D1001C01\" subStream=\"2\" timeSpan=\"10\" presetPos=\"0\"/></Window>"
                                "<Window wndNO=\"2\"><Channel id=\"D1001C02\" subStream=\"2\" timeSpan=\"10\" presetPos=\"0\"/></Window>"
                                "<Window wndNO=\"3\"><Channel id=\"D1002C01\" subStream=\"2\" timeSpan=\"10\" presetPos=\"0\"/></Window>"
                                "<Window wndNO=\"4\"><Channel id=\"D1003C01\" subStream=\"2\" timeSpan=\"10\" presetPos=\"0\"/></Window>"
                                "</Task></Tasks></MonitorScheme>");
        CTourTaskManagePanel panel;
        panel.resize(984, 682);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        CTourTaskList *tasks = panel.taskList();
        for (int i = 0; i < tasks->topLevelItemCount(); ++i)
            if (tasks->topLevelItem(i)->text(0) == "Four")
                tasks->setCurrentRow(i);
        MonitorTask *four = panel.currentTask();
        QVERIFY(four);
        QCOMPARE(QByteArray(four->Name()), QByteArray("Four"));
        QComboBox *count = panel.windowCountBox();
        QCOMPARE(count->currentText(), QStringLiteral("4"));
        QTreeWidgetItem *second = panel.planList()->topLevelItem(1);
        second->setExpanded(true);
        QCOMPARE(second->childCount(), 1);
        auto wheel = [count](int delta) {
            const QPointF at = QRectF(count->rect()).center();
            QWheelEvent event(at, count->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(count, &event);
        };
        auto button = [&panel](const QString &text) -> QToolButton * {
            for (QToolButton *b : panel.findChildren<QToolButton *>("BtnBottom"))
                if (b->text() == text)
                    return b;
            return nullptr;
        };
        auto channelsHeld = [four] {
            QStringList out;
            for (int w = 0; w < MonitorTask::MaxWindows; ++w)
                if (const MonitorWindow *window = four->Window(w))
                    for (int c = 0; c < window->ChannelCount(); ++c)
                        out << QString::fromLatin1(window->Channel(c)->id);
            return out;
        };
        const QStringList all{"D1001C01", "D1001C02", "D1002C01", "D1003C01"};

        wheel(120);
        QCOMPARE(count->currentText(), QStringLiteral("1"));
        QCOMPARE(panel.tabBar()->count(), 2);
        wheel(-120);
        QCOMPARE(count->currentText(), QStringLiteral("4"));
        QCOMPARE(four->WindowCount(), 4);
        QCOMPARE(channelsHeld(), all);
        second->setExpanded(true);
        QCOMPARE(second->childCount(), 1);
        QCOMPARE(second->child(0)->text(2), CClient::instance()->getChannelName("D1001C02"));
        panel.tabBar()->setCurrentIndex(3);
        QCOMPARE(panel.planTable(3)->itemCount(), 1);
        panel.tabBar()->setCurrentIndex(0);

        // Lowered and saved: the server's task has one window; the copy follows it.
        wheel(120);
        QCOMPARE(four->WindowCount(), 1);
        ModalSeam::clearRequests();
        QTest::mouseClick(button(save), Qt::LeftButton);
        QCOMPARE(requestTexts(), (QStringList{"Tip.Upload successfully!"}));
        XMLMonitorScheme server;
        QCOMPARE(server.Parse(CorsettControl::document(P_CLIENT_DOC_MONITOR_SCHEME).constData()), 0);
        const MonitorTask *held = server.FindTask("Four");
        QVERIFY(held);
        QCOMPARE(held->WindowCount(), 1);
        QCOMPARE(held->Window(0)->ChannelCount(), 1);
        QVERIFY(held->KeptWindows().isEmpty()); // no Window element past the count
        QCOMPARE(channelsHeld(), QStringList{"D1001C01"});

        wheel(-120);
        QCOMPARE(count->currentText(), QStringLiteral("4"));
        QCOMPARE(channelsHeld(), QStringList{"D1001C01"});
        second->setExpanded(true);
        QCOMPARE(second->childCount(), 0);
    }

    // The window row chosen on the all-windows page hidden by a lower window count: the last
    // shown window becomes the current, highlighted row, and a channel double-clicked goes to it
    // (it stayed current out of sight, and the channel went nowhere without a word).
    void addAfterTheChosenWindowIsHidden()
    {
        list()->setCurrentRow(rowOf("Depot"));
        m_panel->tabBar()->setCurrentIndex(0);
        m_panel->windowCountBox()->setCurrentText("9");
        CTableTree *tree = m_panel->planList();
        QTRY_VERIFY(tree->isVisible());
        QTreeWidgetItem *ninth = tree->topLevelItem(8);
        ninth->setExpanded(false);
        tree->scrollToItem(ninth);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(ninth).center());
        QCOMPARE(tree->currentItem(), ninth);
        m_panel->windowCountBox()->setCurrentText("4");
        QTreeWidgetItem *fourth = tree->topLevelItem(3);
        QCOMPARE(tree->currentItem(), fourth);
        const QModelIndexList highlighted = tree->selectionModel()->selectedRows(0);
        QCOMPARE(highlighted.size(), 1);
        QCOMPARE(highlighted.first(), tree->model()->index(3, 0));
        const MonitorWindow *window = m_panel->currentTask()->Window(3);
        const int before = window ? window->ChannelCount() : 0;
        addByDoubleClick("D1001C03");
        window = m_panel->currentTask()->Window(3);
        QVERIFY(window);
        QCOMPARE(window->ChannelCount(), before + 1);
    }

    // A server scheme whose reading stops at its second task (no "windows"): no save replaces
    // the server's document, which still holds the tasks the program could not read.
    void partlyReadSchemeIsNotUploaded()
    {
        const QByteArray whole = CorsettControl::document(P_CLIENT_DOC_MONITOR_SCHEME);
        const QByteArray partial =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<MonitorScheme>\n    <Tasks idCreator=\"3\">\n"
            "        <Task id=\"1\" name=\"First\" windows=\"1\" />\n"
            "        <Task id=\"2\" name=\"Second\" />\n"
            "        <Task id=\"3\" name=\"Third\" windows=\"1\" />\n    </Tasks>\n</MonitorScheme>\n";
        ModalSeam::clearRequests();
        TourFixture::loadScheme(partial);
        QVERIFY(!CClient::instance()->monitorSchemeRead());
        // Told at the read, and again with the refusal of Save all.
        const QStringList told = requestTexts();
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().contains("Document.Tour tasks"), qPrintable(told.first()));
        // The scheme keeps what it held; whatever it holds, it is not the server's whole one.
        QVERIFY(!CClient::instance()->monitorScheme()->FindTask("Third"));
        ModalSeam::clearRequests();
        QTest::mouseClick(bottomButton("Monitor.SaveAll"), Qt::LeftButton);
        QCOMPARE(requestTexts(), (QStringList{"Tip.Upload Failed!\n" + told.first()}));
        QCOMPARE(CorsettControl::document(P_CLIENT_DOC_MONITOR_SCHEME), partial);
        QVERIFY(CClient::instance()->saveMonitorProject() < 0);
        // Read whole again: saving works again.
        TourFixture::loadScheme(whole);
        QVERIFY(CClient::instance()->monitorSchemeRead());
        QVERIFY(CClient::instance()->saveMonitorProject() >= 0);
        // What the server holds now (with the default task the list builds for a scheme without
        // one, when the test runs alone).
        const QByteArray saved = CorsettControl::document(P_CLIENT_DOC_MONITOR_SCHEME);
        // A fetch that fails says nothing of the server's scheme: it is not uploaded over either,
        // also when it is the save's own reading of it.
        CorsettControl::scriptDocumentCopy(P_CLIENT_DOC_MONITOR_SCHEME, P_CLIENT_ERR_NO_CONNECT);
        CClient::instance()->loadMonitorProject();
        QVERIFY(!CClient::instance()->monitorSchemeRead());
        ModalSeam::clearRequests();
        CorsettControl::scriptDocumentCopy(P_CLIENT_DOC_MONITOR_SCHEME, P_CLIENT_ERR_NO_CONNECT);
        QTest::mouseClick(bottomButton("Monitor.SaveAll"), Qt::LeftButton);
        QCOMPARE(requestTexts().size(), 1);
        QVERIFY2(requestTexts().first().startsWith("Tip.Upload Failed!\n")
                     && requestTexts().first().contains(QString::number(P_CLIENT_ERR_NO_CONNECT)),
                 qPrintable(requestTexts().first()));
        QCOMPARE(CorsettControl::document(P_CLIENT_DOC_MONITOR_SCHEME), saved);
        TourFixture::loadScheme(whole);
        QVERIFY(CClient::instance()->monitorSchemeRead());
    }

    // A double-click on a close mark removes the entry under its first press only: the task or
    // the window's channel that moves up under the cursor stays.
    // The delete text of a channel row stays clear of the close mark that a hovered row shows at
    // the column's right, whatever the letters' size (the test runs again at 120 and 144 DPI):
    // the column is as wide as both. Measured on what the row's delegate draws.
    void deleteTextClearOfTheCloseMark_data()
    {
        QTest::addColumn<bool>("allWindows");
        QTest::newRow("window table") << false;
        QTest::newRow("all windows") << true;
    }
    void deleteTextClearOfTheCloseMark()
    {
        QFETCH(bool, allWindows);
        const int depot = rowOf("Depot");
        QVERIFY(depot >= 0);
        list()->setCurrentRow(depot);
        m_panel->tabBar()->setCurrentIndex(allWindows ? 0 : 1);
        const auto back = qScopeGuard([this] { m_panel->tabBar()->setCurrentIndex(0); });
        CTableTree *table = allWindows ? m_panel->planList() : m_panel->planTable(1);
        QVERIFY(table->isVisible());
        QModelIndex cell;
        std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
            for (int r = 0; !cell.isValid() && r < table->model()->rowCount(parent); ++r) {
                const QModelIndex at = table->model()->index(r, CTableTree::CloseColumn, parent);
                if (at.data().toString() == QLatin1String("Monitor.Delete"))
                    cell = at;
                else
                    walk(table->model()->index(r, 0, parent));
            }
        };
        table->expandAll();
        walk(QModelIndex());
        QVERIFY(cell.isValid());
        const QRect rect = table->visualRect(cell);
        QImage drawn(rect.size(), QImage::Format_ARGB32);
        drawn.fill(Qt::white);
        {
            QPainter painter(&drawn);
            QStyleOptionViewItem option;
            option.initFrom(table);
            option.widget = table;
            option.font = table->font();
            option.fontMetrics = table->fontMetrics();
            option.rect = drawn.rect();
            option.state = QStyle::State_Enabled;
            option.palette.setColor(QPalette::Text, Qt::black);
            table->itemDelegate()->paint(&painter, option, cell);
        }
        // The letters' right end, left of the cell's grid line.
        int inked = -1;
        for (int x = 0; x < drawn.width() - 1; ++x)
            for (int y = 0; y < drawn.height() && inked < x; ++y)
                if (drawn.pixel(x, y) != QColor(Qt::white).rgb())
                    inked = x;
        QVERIFY(inked > 0);
        const int mark = rect.width() - table->closeMarkSide();
        QVERIFY2(inked < mark, qPrintable(QStringLiteral("letters to x %1, the mark from x %2 in a column of %3")
                                              .arg(inked).arg(mark).arg(rect.width())));
    }

    // A task edited and left for another one (saved alone with Save current, or only chosen)
    // still holds unsaved work: the Scheduled tours button and a closed page tell of it.
    void editsOfATaskLeftAreStillNoticed_data()
    {
        QTest::addColumn<bool>("otherSaved");
        QTest::newRow("other task chosen") << false;
        QTest::newRow("other task saved alone") << true;
    }
    void editsOfATaskLeftAreStillNoticed()
    {
        QFETCH(bool, otherSaved);
        uploadEveryTask();
        const int depot = rowOf("Depot");
        QVERIFY(depot >= 0 && depot + 1 < list()->topLevelItemCount() - 1);
        QWidget *vp = list()->viewport();
        QTest::mouseClick(vp, Qt::LeftButton, {}, list()->visualRect(list()->model()->index(depot, 0)).center());
        m_panel->planList()->setCurrentItem(m_panel->planList()->topLevelItem(0));
        addByDoubleClick("D2002C01");
        const int other = depot + 1;
        QTest::mouseClick(vp, Qt::LeftButton, {}, list()->visualRect(list()->model()->index(other, 0)).center());
        QCOMPARE(m_panel->currentTask(), CTourTaskList::taskOf(list()->topLevelItem(other)));
        if (otherSaved) {
            m_panel->planList()->setCurrentItem(m_panel->planList()->topLevelItem(0));
            addByDoubleClick("D2001C01");
            QTest::mouseClick(bottomButton("Monitor.SaveCurrent"), Qt::LeftButton);
            QCOMPARE(requestTexts(), QStringList{"Tip.Upload successfully!"});
        }
        ModalSeam::clearRequests();
        QVERIFY(m_panel->hasUnsavedWork());
        QWidget *dialog = CGlobalRegistry::instance()->m_tourPlanGroup;
        QTest::mouseClick(bottomButton("TourPlanGroup.ConfigureScheduledTour"), Qt::LeftButton);
        QCOMPARE(requestTexts(), QStringList{"Tip.There are unsaved touring configurations"});
        QVERIFY(!dialog->isVisible());
        m_panel->onNotifySave(2);
        QCOMPARE(requestTexts().count("Tip.There are unsaved touring configurations"), 2);
        // Saved, nothing is noticed any more.
        uploadEveryTask();
        m_panel->onNotifySave(2);
        QVERIFY(requestTexts().isEmpty());
    }

    // The close mark of a task that is not the edited one: the task goes, and the editor stays
    // with the task it shows, which the next edit and Save current change.
    void closingAnotherTaskKeepsTheEditedOne()
    {
        const auto restore = schemeLoadedAfresh();
        confirmOpenNameEditor();
        const int depot = rowOf("Depot");
        QVERIFY(depot >= 0 && depot + 2 < list()->topLevelItemCount());
        QWidget *vp = list()->viewport();
        QTest::mouseClick(vp, Qt::LeftButton, {}, list()->visualRect(list()->model()->index(depot, 0)).center());
        MonitorTask *edited = CTourTaskList::taskOf(list()->topLevelItem(depot));
        QCOMPARE(m_panel->currentTask(), edited);
        const QString removed = list()->topLevelItem(depot + 1)->text(0);
        QVERIFY(CTourTaskList::taskOf(list()->topLevelItem(depot + 1)));
        const QRect mark = list()->visualRect(list()->model()->index(depot + 1, 1));
        QTest::mouseMove(vp, mark.center());
        QTest::mouseClick(vp, Qt::LeftButton, {}, mark.center());
        QCOMPARE(rowOf(removed), -1);
        QCOMPARE(list()->currentRowIndex().row(), rowOf("Depot"));
        QCOMPARE(list()->selectionModel()->selectedRows(0), QModelIndexList{list()->currentRowIndex()});
        QCOMPARE(m_panel->currentTask(), edited);
        QCOMPARE(m_panel->findChild<QLineEdit *>("TaskNameEdit")->text(), QStringLiteral("Depot"));

        m_panel->planList()->setCurrentItem(m_panel->planList()->topLevelItem(0));
        addByDoubleClick("D2002C02");
        QTest::mouseClick(bottomButton("Monitor.SaveCurrent"), Qt::LeftButton);
        QCOMPARE(requestTexts().last(), QStringLiteral("Tip.Upload successfully!"));
        XMLMonitorScheme server;
        QCOMPARE(server.Parse(CorsettControl::document(P_CLIENT_DOC_MONITOR_SCHEME).constData()), 0);
        const MonitorTask *saved = server.FindTask("Depot");
        QVERIFY(saved);
        MonitorWindow *first = saved->Window(0);
        QVERIFY(first && first->ChannelCount() > 0);
        QCOMPARE(QByteArray(first->Channel(first->ChannelCount() - 1)->id), QByteArray("D2002C02"));
    }

    // A new task deleted with its close mark leaves no task to edit: the editors and Save
    // current are off, a channel double-clicked goes nowhere, and nothing tells of a failed upload.
    void deletedNewTaskLeavesNothingToEdit()
    {
        const auto restore = schemeLoadedAfresh();
        confirmOpenNameEditor();
        QWidget *vp = list()->viewport();
        const int placeholder = list()->topLevelItemCount() - 1;
        clienttest::doubleClickAt(vp, list()->visualRect(list()->model()->index(placeholder, 0)).center());
        const int row = list()->topLevelItemCount() - 2;
        QLineEdit *editor = nameEditor(row);
        QVERIFY(editor);
        editor->setText("Gone soon");
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        QVERIFY(m_panel->currentTask());
        QVERIFY(m_panel->isNewTask());
        m_panel->planList()->setCurrentItem(m_panel->planList()->topLevelItem(0));
        addByDoubleClick("D1001C01");
        QCOMPARE(m_panel->currentTask()->Window(0)->ChannelCount(), 1);

        const QRect mark = list()->visualRect(list()->model()->index(row, 1));
        QTest::mouseMove(vp, mark.center());
        QTest::mouseClick(vp, Qt::LeftButton, {}, mark.center());
        QCOMPARE(rowOf("Gone soon"), -1);
        QVERIFY(!m_panel->currentTask());
        QVERIFY(!m_panel->isNewTask());
        QVERIFY(!m_panel->findChild<QWidget *>("panel")->isEnabled());
        QToolButton *saveCurrent = bottomButton("Monitor.SaveCurrent");
        QVERIFY(!saveCurrent->isEnabled());
        QTreeWidgetItem *first = m_panel->planList()->topLevelItem(0);
        m_panel->planList()->setCurrentItem(first);
        const int shown = first->childCount();
        addByDoubleClick("D1001C02");
        QCOMPARE(first->childCount(), shown);
        ModalSeam::clearRequests();
        CorsettControl::clearCalls();
        QTest::mouseClick(saveCurrent, Qt::LeftButton);
        m_panel->onSaveCurrnent();
        QCOMPARE(requestTexts(), QStringList());
        QVERIFY(CorsettControl::calls("P_Client_SetServerDocument").isEmpty());
    }

    void doubleClickOnACloseMarkRemovesOne_data()
    {
        QTest::addColumn<bool>("task");
        // The list is read at its first showing: the task removed last.
        QTest::newRow("window table") << false;
        QTest::newRow("task list") << true;
    }
    void doubleClickOnACloseMarkRemovesOne()
    {
        QFETCH(bool, task);
        const auto restore = schemeLoadedAfresh();
        confirmOpenNameEditor();
        const int depot = rowOf("Depot");
        QVERIFY(depot >= 0 && depot + 2 < list()->topLevelItemCount());
        if (task) {
            const int tasks = list()->scheme()->TaskCount();
            QStringList left;
            for (int i = 0; i < list()->topLevelItemCount(); ++i)
                if (i != depot)
                    left << list()->topLevelItem(i)->text(0);
            const QRect mark = list()->visualRect(list()->model()->index(depot, 1));
            QTest::mouseMove(list()->viewport(), mark.center());
            clienttest::doubleClickAt(list()->viewport(), mark.center());
            QStringList names;
            for (int i = 0; i < list()->topLevelItemCount(); ++i)
                names << list()->topLevelItem(i)->text(0);
            QCOMPARE(names, left);
            QCOMPARE(list()->scheme()->TaskCount(), tasks - 1);
            return;
        }
        list()->setCurrentRow(depot);
        m_panel->tabBar()->setCurrentIndex(1);
        CTourPlanTable *table = m_panel->planTable(1);
        QVERIFY(table->isVisible());
        MonitorTask *shown = m_panel->currentTask();
        const int before = shown->Window(0)->ChannelCount();
        QVERIFY(before >= 2);
        const QByteArray second = shown->Window(0)->Channel(1)->id;
        const QRect mark = table->visualRect(table->model()->index(0, CTableTree::CloseColumn));
        QVERIFY(table->viewport()->rect().contains(mark.center()));
        clienttest::doubleClickAt(table->viewport(), mark.center());
        QCOMPARE(table->itemCount(), before - 1);
        QCOMPARE(shown->Window(0)->ChannelCount(), before - 1);
        QCOMPARE(QByteArray(shown->Window(0)->Channel(0)->id), second);
    }
};

QTEST_MAIN(TestTourTaskEditor)
#include "tst_tourtaskeditor.moc"
