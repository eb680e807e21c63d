// The tour task editor while the server's monitor scheme is read again: the task list follows
// the tasks read, keeps the edits made here (and says so on the notice line), and the
// highlighted task is the one the editors show and a save uploads. A save goes onto the
// server's scheme as it is then: Save current sends its own task alone, and what another client
// changed since the read stays, unless it is the same task and the operator says so.
#include <QtTest>
#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabBar>
#include <QTextCodec>
#include <QToolButton>

#include "cclient.h"
#include "cinitlanguage.h"
#include "cmyfiltertreeview.h"
#include "corsett_control.h"
#include "ctourplantable.h"
#include "ctourtasklist.h"
#include "ctourtaskmanagepanel.h"
#include "doubleclick.h"
#include "fancymessagebox.h"
#include "helper_tourfixture.h"
#include "modalseam.h"
#include "modelrows.h"
#include "xmlmonitorscheme.h"

namespace {

// Another writer's scheme: Depot's first window changed, 公交巡检 gone, Yard new.
const QByteArray kChanged = "<MonitorScheme><Tasks idCreator=\"5\">"
                            "<Task id=\"1\" name=\"Depot\" windows=\"4\"><Window wndNO=\"1\">"
                            "<Channel id=\"D1004C01\" subStream=\"1\" timeSpan=\"77\" presetPos=\"0\" /></Window>"
                            "<Window wndNO=\"2\" /><Window wndNO=\"3\" /><Window wndNO=\"4\" /></Task>"
                            "<Task id=\"5\" name=\"Yard\" windows=\"1\"><Window wndNO=\"1\" /></Task>"
                            "</Tasks></MonitorScheme>";

const char *const kKeptNotice = "Tip.The tour tasks were read again and the changes not saved here are kept";

QString taskName(const MonitorTask *task)
{
    return task ? QTextCodec::codecForName("GB18030")->toUnicode(task->Name()) : QString();
}

QStringList windowChannels(const MonitorTask *task)
{
    QStringList ids;
    const MonitorWindow *window = task ? task->Window(0) : nullptr;
    for (int c = 0; window && c < window->ChannelCount(); ++c)
        ids << QString::fromLatin1(window->Channel(c)->id);
    return ids;
}

} // namespace

class TestTourTaskFollow : public QObject
{
    Q_OBJECT

    TourFixture m_fixture;
    QByteArray m_served;
    CTourTaskManagePanel *m_panel = nullptr;

    CTourTaskList *list() const { return m_panel->taskList(); }
    int rowOf(const QString &name) const
    {
        for (int i = 0; i < list()->topLevelItemCount(); ++i)
            if (list()->topLevelItem(i)->text(0) == name)
                return i;
        return -1;
    }
    QStringList rowNames() const
    {
        QStringList names;
        for (int i = 0; i < list()->topLevelItemCount(); ++i)
            if (CTourTaskList::taskOf(list()->topLevelItem(i)))
                names << list()->topLevelItem(i)->text(0);
        return names;
    }
    void clickRow(const QString &name)
    {
        const QRect rect = list()->visualRect(list()->model()->index(rowOf(name), 0));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    }

    QToolButton *bottomButton(const QString &text) const
    {
        for (QToolButton *b : m_panel->findChildren<QToolButton *>("BtnBottom"))
            if (b->text() == text)
                return b;
        return nullptr;
    }
    void typeName(const QString &name)
    {
        QLineEdit *editor = nullptr;
        for (QLineEdit *e : list()->viewport()->findChildren<QLineEdit *>())
            if (e->isVisible())
                editor = e;
        QVERIFY(editor);
        editor->setText(name);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // Depot's first window gets a channel, through the window.
    void editDepot()
    {
        clickRow("Depot");
        QCOMPARE(taskName(m_panel->currentTask()), QStringLiteral("Depot"));
        m_panel->tabBar()->setCurrentIndex(1);
        m_panel->addChannel(clienttest::findRow(m_panel->deviceList()->model(), "D1002C02"));
        m_panel->tabBar()->setCurrentIndex(0);
        QVERIFY(m_panel->hasUnsavedWork());
    }
    static QStringList serverTaskNames(const XMLMonitorScheme &server)
    {
        QStringList names;
        for (int i = 0; i < server.TaskCount(); ++i)
            names << taskName(server.TaskAt(i));
        return names;
    }
    static QStringList tourMenu()
    {
        QStringList names;
        const QList<QAction *> actions = CClient::instance()->tourPlanActions()->actions();
        for (int i = 3; i < actions.size(); ++i)
            names << actions.at(i)->text();
        return names;
    }
    // What another client's save left on the server, unknown to this one.
    QByteArray otherClientsScheme(const QString &change) const
    {
        QByteArray text = m_served;
        text.replace("idCreator=\"2\"", "idCreator=\"3\"");
        text.replace("</Tasks>", "<Task id=\"3\" name=\"Yard\" windows=\"1\"><Window wndNO=\"1\" /></Task></Tasks>");
        if (change == QLatin1String("another task"))
            text.replace("<Channel id=\"D1002C01\" subStream=\"2\" timeSpan=\"15\"", "<Channel id=\"D1002C01\" subStream=\"2\" timeSpan=\"45\"");
        else if (change == QLatin1String("same task"))
            text.replace("timeSpan=\"300\"", "timeSpan=\"99\"");
        else if (change == QLatin1String("same task removed"))
            text.remove(text.indexOf("<Task id=\"1\""), text.indexOf("</Task>") + 7 - text.indexOf("<Task id=\"1\""));
        return text;
    }

    static QByteArray gb(const QString &text) { return QTextCodec::codecForName("GB18030")->fromUnicode(text); }
    static XMLMonitorScheme *serverScheme(XMLMonitorScheme &holder)
    {
        return holder.Parse(CorsettControl::document(P_CLIENT_DOC_MONITOR_SCHEME).constData()) == 0 ? &holder : nullptr;
    }
    // Another client's store of one change onto what the server holds now: "add NAME" (a task
    // with D1004C01), "edit NAME" (the dwell of its first channel), "delete NAME",
    // "rename NAME to NEW".
    static bool storeThere(const QString &change)
    {
        XMLMonitorScheme holder;
        XMLMonitorScheme *scheme = serverScheme(holder);
        const int space = change.indexOf(QLatin1Char(' '));
        const QString what = change.left(space);
        QStringList names = change.mid(space + 1).split(QStringLiteral(" to "));
        MonitorTask *task = scheme ? scheme->FindTask(gb(names.first()).constData()) : nullptr;
        if (what == QLatin1String("add") && scheme) {
            auto *added = new MonitorTask(0, gb(names.first()).constData(), 1);
            added->SetWindowCount(1);
            added->Window(0)->AddChannel("D1004C01", 2, 300, 0);
            scheme->PushTask(added);
        } else if (what == QLatin1String("edit") && task) {
            task->Window(0)->Channel(0)->timeSpan = 99;
        } else if (what == QLatin1String("delete") && task) {
            scheme->RemoveTaskById(task->Id());
        } else if (what == QLatin1String("rename") && task && names.size() == 2) {
            task->SetName(gb(names.last()).constData());
        } else {
            return false;
        }
        const QByteArray text = scheme->Print();
        return P_Client_SetServerDocument(P_CLIENT_DOC_MONITOR_SCHEME, text.constData(), text.size()) == 0;
    }
    // This page's change, not saved: "add NAME" (a new task with D1002C02), "edit NAME" (D1002C02
    // added to its first window), "delete NAME", "rename NAME to NEW".
    void changeHere(const QString &change)
    {
        const int space = change.indexOf(QLatin1Char(' '));
        const QString what = change.left(space);
        const QStringList names = change.mid(space + 1).split(QStringLiteral(" to "));
        QWidget *vp = list()->viewport();
        if (what == QLatin1String("add")) {
            const int placeholder = list()->topLevelItemCount() - 1;
            clienttest::doubleClickAt(vp, list()->visualRect(list()->model()->index(placeholder, 0)).center());
            typeName(names.first());
        }
        if (what == QLatin1String("add") || what == QLatin1String("edit")) {
            clickRow(names.first());
            QCOMPARE(taskName(m_panel->currentTask()), names.first());
            m_panel->tabBar()->setCurrentIndex(1);
            m_panel->addChannel(clienttest::findRow(m_panel->deviceList()->model(), "D1002C02"));
            m_panel->tabBar()->setCurrentIndex(0);
        } else if (what == QLatin1String("delete")) {
            list()->closeItem(list()->model()->index(rowOf(names.first()), 0));
            QCOMPARE(rowOf(names.first()), -1);
        } else if (what == QLatin1String("rename")) {
            clickRow(names.first());
            clienttest::doubleClickAt(vp, list()->visualRect(list()->model()->index(rowOf(names.first()), 0)).center());
            typeName(names.last());
            QVERIFY(rowOf(names.last()) >= 0);
        } else {
            QFAIL(qPrintable(change));
        }
        QVERIFY(m_panel->hasUnsavedWork());
    }
    static QString question(const QStringList &records)
    {
        return CInitLanguage::text("Tip.Another client changed these tour tasks on the server since they were read (%1). "
                                   "Save the changes made here over them?").arg(records.join(QStringLiteral(", ")));
    }
    static QString bothNamed(const QString &name, const QString &here, const QString &there)
    {
        return CInitLanguage::text("Tip.The tour task name %1, given here to %2 and by another client to %3").arg(name, here, there);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_fixture.setUp(false));
        m_served = CorsettControl::document(P_CLIENT_DOC_MONITOR_SCHEME);
        QVERIFY(!m_served.isEmpty());
    }
    void cleanupTestCase() { m_fixture.tearDown(); }
    void init()
    {
        ModalSeam::clearRequests();
        // The page as it opens against the served scheme.
        P_Client_SetServerDocument(P_CLIENT_DOC_MONITOR_SCHEME, m_served.constData(), m_served.size());
        m_panel = new CTourTaskManagePanel;
        m_panel->resize(984, 682);
        m_panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_panel));
    }
    void cleanup()
    {
        delete m_panel;
        m_panel = nullptr;
        TourFixture::loadScheme(m_served);
    }

    void listFollowsTheSchemeReadAgain_data()
    {
        QTest::addColumn<QString>("highlighted"); // before the read
        QTest::addColumn<QString>("action");      // before the read: "", "edit" (a channel added to
                                                  // its first window) or "remove Depot"
        QTest::addColumn<QStringList>("rows");    // after the read
        QTest::addColumn<QString>("shown");       // highlighted and in the editors after, "" none
        QTest::addColumn<QStringList>("window");  // the first window the editors show
        QTest::addColumn<bool>("kept");           // edits kept and told
        QTest::addColumn<bool>("saveAll");        // else Save current
        QTest::addColumn<QStringList>("saved");   // the server's tasks after the save
        QTest::addColumn<QStringList>("savedDepot"); // Depot's first window on the server
        QTest::addColumn<bool>("asked");      // Depot changed by the read and here: the save asks
        const QString bus = QString::fromUtf8("公交巡检");
        const QStringList read{"Depot", "Yard", "Default Task"};
        // Save current sends its own task: the default task the list built stays the page's.
        const QStringList served{"Depot", "Yard"};
        QTest::newRow("Depot highlighted, no edit")
            << "Depot" << "" << read << "Depot" << QStringList{"D1004C01"} << false << false << served
            << QStringList{"D1004C01"} << false;
        QTest::newRow("a task gone on the server highlighted, no edit")
            << bus << "" << read << "" << QStringList() << false << true << read << QStringList{"D1004C01"} << false;
        // The read replaced Depot's first window's channels, the edit added one: each goes.
        QTest::newRow("Depot edited")
            << "Depot" << "edit" << read << "Depot" << QStringList{"D1001C01", "D1001C02", "D1002C02"} << true << false
            << served << QStringList{"D1004C01", "D1002C02"} << false;
        QTest::newRow("a task gone on the server edited")
            << bus << "edit" << (read + QStringList{bus}) << bus << QStringList{"D1002C01", "D1003C01", "D1002C02"}
            << true << false << (served + QStringList{bus}) << QStringList{"D1004C01"} << false;
        QTest::newRow("Depot removed here, not uploaded")
            << "Default Task" << "remove Depot" << QStringList{"Yard", "Default Task"} << "Default Task" << QStringList()
            << true << true << QStringList{"Yard", "Default Task"} << QStringList() << true;
    }
    void listFollowsTheSchemeReadAgain()
    {
        QFETCH(QString, highlighted);
        QFETCH(QString, action);
        QFETCH(QStringList, rows);
        QFETCH(QString, shown);
        QFETCH(QStringList, window);
        QFETCH(bool, kept);
        QFETCH(bool, saveAll);
        QFETCH(QStringList, saved);
        QFETCH(QStringList, savedDepot);
        QFETCH(bool, asked);

        if (action == QLatin1String("remove Depot")) {
            list()->closeItem(list()->model()->index(rowOf("Depot"), 0));
            QCOMPARE(rowOf("Depot"), -1);
        }
        clickRow(highlighted);
        QCOMPARE(taskName(m_panel->currentTask()), highlighted);
        if (action == QLatin1String("edit")) {
            m_panel->tabBar()->setCurrentIndex(1);
            m_panel->addChannel(clienttest::findRow(m_panel->deviceList()->model(), "D1002C02"));
            QCOMPARE(windowChannels(m_panel->currentTask()).last(), QStringLiteral("D1002C02"));
            m_panel->tabBar()->setCurrentIndex(0);
        }
        QCOMPARE(m_panel->hasUnsavedWork(), !action.isEmpty());
        FancyMessageBox::instance()->setText(QString());

        TourFixture::loadScheme(kChanged);

        QCOMPARE(rowNames(), rows);
        const QModelIndex current = list()->currentRowIndex();
        QCOMPARE(current.isValid() ? current.data().toString() : QString(), shown);
        // The editors act on the highlighted row's task.
        QCOMPARE(m_panel->currentTask(), current.isValid() ? CTourTaskList::taskOf(current) : nullptr);
        QCOMPARE(m_panel->windowCountBox()->isEnabled(), !shown.isEmpty());
        if (shown == QLatin1String("Default Task"))
            window = windowChannels(list()->scheme()->FindTask("Default Task"));
        QCOMPARE(windowChannels(m_panel->currentTask()), window);
        if (!shown.isEmpty()) {
            m_panel->tabBar()->setCurrentIndex(1);
            QCOMPARE(m_panel->planTable(1)->itemCount(), window.size());
            m_panel->tabBar()->setCurrentIndex(0);
        }
        QCOMPARE(m_panel->hasUnsavedWork(), kept);
        QCOMPARE(FancyMessageBox::instance()->text(), kept ? QString::fromLatin1(kKeptNotice) : QString());

        ModalSeam::clearRequests();
        ModalSeam::setAnswerer([](const ModalRequest &r) {
            return r.buttons.testFlag(QMessageBox::No) ? int(QMessageBox::Yes) : int(QMessageBox::Ok);
        });
        const auto answerOk = qScopeGuard([] { ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); }); });
        if (saveAll) {
            m_panel->onSaveAll();
        } else {
            // Depot as the server holds it: nothing goes.
            QCOMPARE(m_panel->saveCurrentTask(), action.isEmpty() ? 2 : 1);
        }
        // The read changed Depot under the removal made here: the save asks first.
        QCOMPARE(!ModalSeam::requests().isEmpty() && ModalSeam::requests().first().buttons.testFlag(QMessageBox::No), asked);
        QVERIFY(!ModalSeam::requests().isEmpty() || !saveAll);
        if (saveAll)
            QCOMPARE(ModalSeam::requests().last().text, QStringLiteral("Tip.Upload successfully!"));
        XMLMonitorScheme server;
        QCOMPARE(server.Parse(CorsettControl::document(P_CLIENT_DOC_MONITOR_SCHEME).constData()), 0);
        QStringList names;
        for (int i = 0; i < server.TaskCount(); ++i)
            names << taskName(server.TaskAt(i));
        QCOMPARE(names, saved);
        QCOMPARE(windowChannels(server.FindTask("Depot")), savedDepot);
        QVERIFY(!m_panel->hasUnsavedWork());
    }
    // Another task's change made here and not saved (removed with its close mark, made new,
    // renamed), then an edit of Depot and Save current: the server gets Depot's edit alone, not
    // the other change nor the default task the list built; the tour menu keeps what the server
    // holds, and the other change is still unsaved until Save all sends it.
    void saveCurrentSendsItsOwnTaskAlone_data()
    {
        QTest::addColumn<QString>("other");
        QTest::addColumn<QStringList>("afterSaveAll");
        const QString bus = QString::fromUtf8("公交巡检");
        QTest::newRow("another task removed") << "removed" << QStringList{"Depot", "Default Task"};
        QTest::newRow("a new task") << "new" << QStringList{"Depot", bus, "Default Task", "Yard"};
        QTest::newRow("another task renamed") << "renamed" << QStringList{"Depot", "Bay", "Default Task"};
    }
    void saveCurrentSendsItsOwnTaskAlone()
    {
        QFETCH(QString, other);
        QFETCH(QStringList, afterSaveAll);
        const QString bus = QString::fromUtf8("公交巡检");
        QWidget *vp = list()->viewport();
        if (other == QLatin1String("removed")) {
            const QRect mark = list()->visualRect(list()->model()->index(rowOf(bus), 1));
            QTest::mouseMove(vp, mark.center());
            QTest::mouseClick(vp, Qt::LeftButton, {}, mark.center());
            QCOMPARE(rowOf(bus), -1);
            QVERIFY(ModalSeam::requests().isEmpty());
        } else if (other == QLatin1String("new")) {
            const int placeholder = list()->topLevelItemCount() - 1;
            clienttest::doubleClickAt(vp, list()->visualRect(list()->model()->index(placeholder, 0)).center());
            typeName("Yard");
            QVERIFY(rowOf("Yard") >= 0);
        } else {
            clickRow(bus);
            clienttest::doubleClickAt(vp, list()->visualRect(list()->model()->index(rowOf(bus), 0)).center());
            typeName("Bay");
            QVERIFY(rowOf("Bay") >= 0);
        }
        editDepot();
        ModalSeam::clearRequests();
        QTest::mouseClick(bottomButton("Monitor.SaveCurrent"), Qt::LeftButton);
        QCOMPARE(ModalSeam::requests().size(), 1);
        QCOMPARE(ModalSeam::requests().first().text, QStringLiteral("Tip.Upload successfully!"));

        XMLMonitorScheme server;
        QCOMPARE(server.Parse(CorsettControl::document(P_CLIENT_DOC_MONITOR_SCHEME).constData()), 0);
        QCOMPARE(serverTaskNames(server), (QStringList{"Depot", bus}));
        QCOMPARE(windowChannels(server.FindTask("Depot")), (QStringList{"D1001C01", "D1001C02", "D1002C02"}));
        QCOMPARE(windowChannels(server.FindTaskById(2)), (QStringList{"D1002C01", "D1003C01"}));
        QCOMPARE(tourMenu(), (QStringList{"Depot", bus}));
        // The other change is still the page's, and the quit asks for it.
        QVERIFY(m_panel->hasUnsavedWork());
        ModalSeam::clearRequests();
        ModalSeam::setAnswerer([](const ModalRequest &r) {
            return r.buttons.testFlag(QMessageBox::Discard) ? int(QMessageBox::Cancel) : int(QMessageBox::Ok);
        });
        const auto answerOk = qScopeGuard([] { ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); }); });
        QVERIFY(!m_panel->settleEditsBeforeQuit());
        QCOMPARE(ModalSeam::requests().size(), 1);
        QCOMPARE(ModalSeam::requests().first().text, QStringLiteral("Tip.There are unsaved touring configurations"));

        // Save all sends it.
        ModalSeam::clearRequests();
        QTest::mouseClick(bottomButton("Monitor.SaveAll"), Qt::LeftButton);
        QCOMPARE(ModalSeam::requests().last().text, QStringLiteral("Tip.Upload successfully!"));
        QCOMPARE(server.Parse(CorsettControl::document(P_CLIENT_DOC_MONITOR_SCHEME).constData()), 0);
        QCOMPARE(serverTaskNames(server), afterSaveAll);
        QCOMPARE(windowChannels(server.FindTask("Depot")), (QStringList{"D1001C01", "D1001C02", "D1002C02"}));
        QCOMPARE(tourMenu(), afterSaveAll);
        QVERIFY(!m_panel->hasUnsavedWork());
    }

    // A name this page gives one task (renamed, or new) that another task still holds on the
    // server, because its rename or removal here is not saved: Save current sends its own task
    // alone, so that other task keeps the name there; and a removal the operator left to the
    // other client at No keeps it at Save all. The save is refused, naming it, and nothing goes;
    // Save all (or answering Yes) then stores both changes. Never two tasks of one name.
    void neverTwoTasksOfOneName_data()
    {
        QTest::addColumn<QStringList>("here");   // changes made here, in their order
        QTest::addColumn<QString>("there");      // another client's store before the save
        QTest::addColumn<bool>("saveAll");       // else Save current on the row named Depot
        QTest::addColumn<int>("answer");         // to a question about the other's change
        QTest::addColumn<QStringList>("saved");  // the server's tasks after a Save all answered Yes
        const QString bus = QString::fromUtf8("公交巡检");
        const QString dt = QStringLiteral("Default Task");
        const int yes = QMessageBox::Yes, no = QMessageBox::No;
        QTest::newRow("renamed away here, another renamed to it")
            << QStringList{"rename Depot to Harbour", "rename " + bus + " to Depot"} << QString() << false << yes
            << QStringList{"Harbour", "Depot", dt};
        QTest::newRow("removed here, another renamed to it")
            << QStringList{"delete Depot", "rename " + bus + " to Depot"} << QString() << false << yes << QStringList{"Depot", dt};
        QTest::newRow("removed here, a new task of its name")
            << QStringList{"delete Depot", "add Depot"} << QString() << false << yes << QStringList{bus, dt, "Depot"};
        QTest::newRow("removed here and edited there, no, another renamed to it")
            << QStringList{"delete Depot", "rename " + bus + " to Depot"} << QStringLiteral("edit Depot") << true << no
            << QStringList{"Depot", dt};
    }
    void neverTwoTasksOfOneName()
    {
        QFETCH(QStringList, here);
        QFETCH(QString, there);
        QFETCH(bool, saveAll);
        QFETCH(int, answer);
        QFETCH(QStringList, saved);
        for (const QString &change : qAsConst(here))
            changeHere(change);
        if (!there.isEmpty())
            QVERIFY(storeThere(there));
        const QByteArray before = CorsettControl::document(P_CLIENT_DOC_MONITOR_SCHEME);

        QStringList texts;
        ModalSeam::clearRequests();
        ModalSeam::setAnswerer([&](const ModalRequest &r) {
            texts << r.text;
            return r.buttons.testFlag(QMessageBox::No) ? answer : int(QMessageBox::Ok);
        });
        const auto answerOk = qScopeGuard([] { ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); }); });
        if (!saveAll)
            clickRow("Depot");
        QTest::mouseClick(bottomButton(saveAll ? "Monitor.SaveAll" : "Monitor.SaveCurrent"), Qt::LeftButton);

        const QString refused = CInitLanguage::text("Tip.Another tour task holds the name %1 on the server and keeps it at this save: "
                                                    "give this task another name, or save that task's change too (Save all)")
                                    .arg("Depot");
        QVERIFY2(!texts.isEmpty(), "nothing told");
        QCOMPARE(texts.last(), refused);
        QVERIFY(!texts.contains(QStringLiteral("Tip.Upload successfully!")));
        QCOMPARE(CorsettControl::document(P_CLIENT_DOC_MONITOR_SCHEME), before);
        QVERIFY(m_panel->hasUnsavedWork());

        // Save all, Yes: both changes go.
        texts.clear();
        answer = QMessageBox::Yes;
        QTest::mouseClick(bottomButton("Monitor.SaveAll"), Qt::LeftButton);
        QCOMPARE(texts.last(), QStringLiteral("Tip.Upload successfully!"));
        XMLMonitorScheme server;
        QVERIFY(serverScheme(server));
        QCOMPARE(serverTaskNames(server), saved);
        QCOMPARE(rowNames(), saved);
        QVERIFY(!m_panel->hasUnsavedWork());
    }

    // Depot edited here; meanwhile another client saved the scheme (Yard added, and another
    // task, Depot itself or Depot's removal changed). The save reads the server's scheme again
    // and puts Depot's edit onto it: what the other client changed elsewhere stays, also in
    // Depot's other window; Depot's removal is named in a question, and No leaves Depot deleted
    // while the rest of the save goes.
    void saveKeepsAnotherClientsChanges_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("saveAll");
        QTest::addColumn<int>("answer");    // to the question, when asked
        QTest::addColumn<bool>("asked");
        QTest::addColumn<int>("busDwell");  // the first dwell of 公交巡检 on the server after
        QTest::addColumn<int>("depotDwell"); // the dwell of Depot's second window after; -1 none
        for (bool all : {false, true}) {
            const char *save = all ? "save all" : "save current";
            QTest::addRow("%s, another task changed", save) << "another task" << all << int(QMessageBox::No) << false << 45 << 300;
            QTest::addRow("%s, Depot's other window changed", save) << "same task" << all << int(QMessageBox::No) << false << 15 << 99;
            QTest::addRow("%s, Depot removed, yes", save) << "same task removed" << all << int(QMessageBox::Yes) << true << 15 << 300;
            QTest::addRow("%s, Depot removed, no", save) << "same task removed" << all << int(QMessageBox::No) << true << 15 << -1;
        }
    }
    void saveKeepsAnotherClientsChanges()
    {
        QFETCH(QString, change);
        QFETCH(bool, saveAll);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(int, busDwell);
        QFETCH(int, depotDwell);
        editDepot();
        const QByteArray others = otherClientsScheme(change);
        P_Client_SetServerDocument(P_CLIENT_DOC_MONITOR_SCHEME, others.constData(), others.size());

        ModalSeam::clearRequests();
        ModalSeam::setAnswerer([answer](const ModalRequest &r) {
            return r.buttons.testFlag(QMessageBox::Yes) && r.buttons.testFlag(QMessageBox::No) ? answer : int(QMessageBox::Ok);
        });
        const auto answerOk = qScopeGuard([] { ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); }); });
        QTest::mouseClick(bottomButton(saveAll ? "Monitor.SaveAll" : "Monitor.SaveCurrent"), Qt::LeftButton);

        const QString question = CInitLanguage::text(
            "Tip.Another client changed these tour tasks on the server since they were read (%1). Save the changes made here over them?").arg("Depot");
        QStringList texts;
        for (const ModalRequest &r : ModalSeam::requests())
            texts << r.text;
        // No keeps the other client's removal of Depot; the rest of a Save all still goes.
        const bool depotSent = !asked || answer == QMessageBox::Yes;
        const bool uploaded = depotSent || saveAll;
        QStringList told;
        if (asked)
            told << question;
        if (uploaded)
            told << QStringLiteral("Tip.Upload successfully!");
        QCOMPARE(texts, told);
        const QByteArray held = CorsettControl::document(P_CLIENT_DOC_MONITOR_SCHEME);
        if (!depotSent)
            QCOMPARE(rowOf("Depot"), -1); // left deleted, as the other client left it
        if (!uploaded) {
            // The server's scheme as the other client left it (printed again at most).
            XMLMonitorScheme now, theirs;
            QCOMPARE(now.Parse(held.constData()), 0);
            QCOMPARE(theirs.Parse(others.constData()), 0);
            QCOMPARE(now.Print(), theirs.Print());
            return;
        }
        XMLMonitorScheme server;
        QCOMPARE(server.Parse(held.constData()), 0);
        // The other client's Yard stays, and so does its change of another task.
        QVERIFY(server.FindTask("Yard"));
        QCOMPARE(server.FindTaskById(2)->Window(0)->Channel(0)->timeSpan, busDwell);
        const MonitorTask *depot = server.FindTask("Depot");
        QCOMPARE(bool(depot), depotSent);
        if (depot) {
            QCOMPARE(windowChannels(depot), (QStringList{"D1001C01", "D1001C02", "D1002C02"}));
            QCOMPARE(depot->Window(1)->Channel(0)->timeSpan, depotDwell);
        }
        QCOMPARE(bool(server.FindTask("Default Task")), saveAll);
        QCOMPARE(tourMenu(), serverTaskNames(server));
        QVERIFY(!m_panel->hasUnsavedWork());
    }

    // A task new here (Yard, with a channel) whose name another client gave a task of its own
    // since the read: Save current asks, and Yes. When the upload then ends unfinished (the
    // server's scheme cannot be read again, or the other client's next save brings a second
    // question, cancelled), nothing went up and the task is still new here: the next Save
    // current sends it.
    void newTaskSavedAgainAfterAnUnfinishedUpload_data()
    {
        QTest::addColumn<QString>("unfinished");
        QTest::newRow("read again fails") << "read fails";
        QTest::newRow("second question cancelled") << "cancel";
    }
    void newTaskSavedAgainAfterAnUnfinishedUpload()
    {
        QFETCH(QString, unfinished);
        QWidget *vp = list()->viewport();
        const int placeholder = list()->topLevelItemCount() - 1;
        clienttest::doubleClickAt(vp, list()->visualRect(list()->model()->index(placeholder, 0)).center());
        typeName("Yard");
        clickRow("Yard");
        QCOMPARE(taskName(m_panel->currentTask()), QStringLiteral("Yard"));
        m_panel->tabBar()->setCurrentIndex(1);
        m_panel->addChannel(clienttest::findRow(m_panel->deviceList()->model(), "D1002C02"));
        m_panel->tabBar()->setCurrentIndex(0);
        // The other client's Yard, under an id nothing here holds (the default task built here
        // holds the next one).
        QByteArray others = m_served;
        QVERIFY(others.contains("idCreator=\"2\""));
        others.replace("idCreator=\"2\"", "idCreator=\"4\"");
        others.replace("</Tasks>", "<Task id=\"4\" name=\"Yard\" windows=\"1\"><Window wndNO=\"1\" /></Task></Tasks>");
        P_Client_SetServerDocument(P_CLIENT_DOC_MONITOR_SCHEME, others.constData(), others.size());
        const auto oursStored = [] {
            XMLMonitorScheme server;
            return server.Parse(CorsettControl::document(P_CLIENT_DOC_MONITOR_SCHEME).constData()) == 0
                && windowChannels(server.FindTask("Yard")) == QStringList{"D1002C02"};
        };

        int questions = 0;
        ModalSeam::clearRequests();
        ModalSeam::setAnswerer([&](const ModalRequest &r) {
            if (!r.buttons.testFlag(QMessageBox::Yes))
                return int(QMessageBox::Ok);
            if (++questions > 1)
                return int(QMessageBox::Cancel);
            if (unfinished == QLatin1String("read fails"))
                CorsettControl::scriptDocumentCopy(P_CLIENT_DOC_MONITOR_SCHEME, -601);
            else // the other client removes its Yard while the question stands
                P_Client_SetServerDocument(P_CLIENT_DOC_MONITOR_SCHEME, m_served.constData(), m_served.size());
            return int(QMessageBox::Yes);
        });
        const auto answerOk = qScopeGuard([] { ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); }); });
        QTest::mouseClick(bottomButton("Monitor.SaveCurrent"), Qt::LeftButton);
        QCOMPARE(questions, unfinished == QLatin1String("cancel") ? 2 : 1);
        QVERIFY(!oursStored());
        QVERIFY(m_panel->hasUnsavedWork());

        // Saved again, Yes to what is asked: it goes up.
        ModalSeam::clearRequests();
        ModalSeam::setAnswerer([](const ModalRequest &r) {
            return r.buttons.testFlag(QMessageBox::Yes) ? int(QMessageBox::Yes) : int(QMessageBox::Ok);
        });
        QTest::mouseClick(bottomButton("Monitor.SaveCurrent"), Qt::LeftButton);
        QVERIFY(!ModalSeam::requests().isEmpty());
        QCOMPARE(ModalSeam::requests().last().text, QStringLiteral("Tip.Upload successfully!"));
        QVERIFY(oursStored());
    }

    // Depot edited here (a channel added to its first window, the dwell of D1001C01 there set to
    // 70 s) while another client changed Depot too: a task is merged window by window and
    // channel by channel, so only a value both changed is asked about, named by its window and
    // channel; Yes keeps the value set here, No the other client's, and the rest of both goes.
    void saveMergesATaskByWindowAndChannel_data()
    {
        QTest::addColumn<QByteArray>("from"); // in the served scheme, changed by the other client
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QList<int>>("dwells"); // D1001C01 and D1001C02 in window 1, D1004C01 in window 2
        const QByteArray c01 = "<Channel id=\"D1001C01\" subStream=\"2\" timeSpan=\"10\"";
        const QByteArray c01Changed = "<Channel id=\"D1001C01\" subStream=\"2\" timeSpan=\"33\"";
        QTest::newRow("another window") << QByteArray("timeSpan=\"300\"") << QByteArray("timeSpan=\"99\"")
                                        << int(QMessageBox::No) << false << QList<int>{70, 20, 99};
        QTest::newRow("another channel of the window")
            << QByteArray("<Channel id=\"D1001C02\" subStream=\"2\" timeSpan=\"20\"")
            << QByteArray("<Channel id=\"D1001C02\" subStream=\"2\" timeSpan=\"44\"") << int(QMessageBox::No) << false
            << QList<int>{70, 44, 300};
        QTest::newRow("another value of the channel") << c01 << QByteArray("<Channel id=\"D1001C01\" subStream=\"1\" timeSpan=\"10\"")
                                                      << int(QMessageBox::No) << false << QList<int>{70, 20, 300};
        QTest::newRow("the same value, yes") << c01 << c01Changed << int(QMessageBox::Yes) << true << QList<int>{70, 20, 300};
        QTest::newRow("the same value, no") << c01 << c01Changed << int(QMessageBox::No) << true << QList<int>{33, 20, 300};
    }
    void saveMergesATaskByWindowAndChannel()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(QList<int>, dwells);
        editDepot();
        m_panel->tabBar()->setCurrentIndex(1);
        CTourPlanTable *table = m_panel->planTable(1);
        QVERIFY(table && table->itemCount() == 3);
        table->setCurrentItem(table->topLevelItem(0));
        m_panel->hourSpin()->setValue(0);
        m_panel->minuteSpin()->setValue(1);
        m_panel->secondSpin()->setValue(10);
        const MonitorChannel *edited = m_panel->currentTask()->Window(0)->Channel(0);
        QCOMPARE(QByteArray(edited->id), QByteArray("D1001C01"));
        QCOMPARE(edited->timeSpan, 70);
        m_panel->tabBar()->setCurrentIndex(0);

        QByteArray others = m_served;
        QVERIFY(others.contains(from));
        others.replace(from, to);
        P_Client_SetServerDocument(P_CLIENT_DOC_MONITOR_SCHEME, others.constData(), others.size());
        ModalSeam::clearRequests();
        ModalSeam::setAnswerer([answer](const ModalRequest &r) {
            return r.buttons.testFlag(QMessageBox::Yes) && r.buttons.testFlag(QMessageBox::No) ? answer : int(QMessageBox::Ok);
        });
        const auto answerOk = qScopeGuard([] { ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); }); });
        QTest::mouseClick(bottomButton("Monitor.SaveCurrent"), Qt::LeftButton);

        QStringList told;
        if (asked) {
            const QString name = CClient::instance()->getChannelName("D1001C01");
            const QString unit = CInitLanguage::text("Tip.Tour task %1, window %2, channel %3")
                                     .arg("Depot", "1", name.isEmpty() ? QStringLiteral("D1001C01") : name);
            told << CInitLanguage::text(
                        "Tip.Another client changed these tour tasks on the server since they were read (%1). Save the changes made here over them?")
                        .arg(unit);
        }
        told << QStringLiteral("Tip.Upload successfully!");
        QStringList texts;
        for (const ModalRequest &r : ModalSeam::requests())
            texts << r.text;
        QCOMPARE(texts, told);

        XMLMonitorScheme server;
        QCOMPARE(server.Parse(CorsettControl::document(P_CLIENT_DOC_MONITOR_SCHEME).constData()), 0);
        const MonitorTask *depot = server.FindTask("Depot");
        QVERIFY(depot);
        QCOMPARE(windowChannels(depot), (QStringList{"D1001C01", "D1001C02", "D1002C02"}));
        const QList<int> held{depot->Window(0)->Channel(0)->timeSpan, depot->Window(0)->Channel(1)->timeSpan,
                              depot->Window(1)->Channel(0)->timeSpan};
        QCOMPARE(held, dwells);
        // The other client's stream stays where it alone changed it.
        QCOMPARE(depot->Window(0)->Channel(0)->subStream, QTest::currentDataTag() == QByteArray("another value of the channel") ? 1 : 2);
        // The editor shows what the server holds now, with nothing left to save.
        QCOMPARE(m_panel->currentTask()->Window(0)->Channel(0)->timeSpan, dwells.at(0));
        QCOMPARE(m_panel->currentTask()->Window(1)->Channel(0)->timeSpan, dwells.at(2));
        QVERIFY(!m_panel->hasUnsavedWork());
    }

    // Depot's first window put in another order here (D1001C01 taken out and put back, so that it
    // comes last) while another client changed the dwell of D1001C02 in that window: the order set
    // here is the window's tour, and it goes with the other's change.
    void saveMergeKeepsTheOrderSetHere()
    {
        clickRow("Depot");
        m_panel->tabBar()->setCurrentIndex(1);
        CTourPlanTable *table = m_panel->planTable(1);
        QVERIFY(table && table->itemCount() == 2);
        m_panel->removeChannel(table->topLevelItem(0));
        m_panel->addChannel(clienttest::findRow(m_panel->deviceList()->model(), "D1001C01"));
        m_panel->tabBar()->setCurrentIndex(0);
        QCOMPARE(windowChannels(m_panel->currentTask()), (QStringList{"D1001C02", "D1001C01"}));

        QByteArray others = m_served;
        const QByteArray c02 = "<Channel id=\"D1001C02\" subStream=\"2\" timeSpan=\"20\"";
        QVERIFY(others.contains(c02));
        others.replace(c02, "<Channel id=\"D1001C02\" subStream=\"2\" timeSpan=\"44\"");
        P_Client_SetServerDocument(P_CLIENT_DOC_MONITOR_SCHEME, others.constData(), others.size());
        ModalSeam::clearRequests();
        QTest::mouseClick(bottomButton("Monitor.SaveCurrent"), Qt::LeftButton);

        XMLMonitorScheme server;
        QCOMPARE(server.Parse(CorsettControl::document(P_CLIENT_DOC_MONITOR_SCHEME).constData()), 0);
        const MonitorTask *depot = server.FindTask("Depot");
        QVERIFY(depot);
        QCOMPARE(windowChannels(depot), (QStringList{"D1001C02", "D1001C01"}));
        QCOMPARE(depot->Window(0)->Channel(0)->timeSpan, 44);
        QCOMPARE(windowChannels(m_panel->currentTask()), (QStringList{"D1001C02", "D1001C01"}));
    }

    // Depot's first window (D1001C01, C02, C03) put in another order here (C01 taken out and put
    // back: C02, C03, C01) while another client put it in an order of its own: the window's order
    // is one value both changed, asked about by its window; Yes keeps the order set here, No the
    // other's. The same order on both sides asks nothing.
    void saveMergeAsksWhereBothReorderedAWindow_data()
    {
        QTest::addColumn<QStringList>("theirs");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QStringList>("saved");
        const QStringList here{"D1001C02", "D1001C03", "D1001C01"};
        const QStringList other{"D1001C03", "D1001C01", "D1001C02"};
        QTest::newRow("both, yes") << other << int(QMessageBox::Yes) << true << here;
        QTest::newRow("both, no") << other << int(QMessageBox::No) << true << other;
        QTest::newRow("both alike") << here << int(QMessageBox::No) << false << here;
    }
    void saveMergeAsksWhereBothReorderedAWindow()
    {
        QFETCH(QStringList, theirs);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(QStringList, saved);
        auto channel = [](const QString &id) {
            return QByteArray("<Channel id=\"") + id.toLatin1() + "\" subStream=\"2\" timeSpan=\"10\" presetPos=\"0\" />";
        };
        auto withWindow = [&](const QStringList &ids) {
            QByteArray text = m_served;
            const int from = text.indexOf("<Window wndNO=\"1\">");
            const int to = text.indexOf("</Window>", from);
            QByteArray channels;
            for (const QString &id : ids)
                channels += channel(id);
            text.replace(from, to - from, "<Window wndNO=\"1\">" + channels);
            return text;
        };
        const QByteArray base = withWindow({"D1001C01", "D1001C02", "D1001C03"});
        delete m_panel;
        TourFixture::loadScheme(base);
        m_panel = new CTourTaskManagePanel;
        m_panel->resize(984, 682);
        m_panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_panel));

        clickRow("Depot");
        m_panel->tabBar()->setCurrentIndex(1);
        CTourPlanTable *table = m_panel->planTable(1);
        QVERIFY(table && table->itemCount() == 3);
        m_panel->removeChannel(table->topLevelItem(0));
        m_panel->addChannel(clienttest::findRow(m_panel->deviceList()->model(), "D1001C01"));
        m_panel->tabBar()->setCurrentIndex(0);
        QCOMPARE(windowChannels(m_panel->currentTask()), (QStringList{"D1001C02", "D1001C03", "D1001C01"}));

        const QByteArray others = withWindow(theirs);
        P_Client_SetServerDocument(P_CLIENT_DOC_MONITOR_SCHEME, others.constData(), others.size());
        ModalSeam::clearRequests();
        ModalSeam::setAnswerer([answer](const ModalRequest &r) {
            return r.buttons.testFlag(QMessageBox::Yes) && r.buttons.testFlag(QMessageBox::No) ? answer : int(QMessageBox::Ok);
        });
        const auto answerOk = qScopeGuard([] { ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); }); });
        QTest::mouseClick(bottomButton("Monitor.SaveCurrent"), Qt::LeftButton);

        QStringList told;
        if (asked)
            told << CInitLanguage::text(
                        "Tip.Another client changed these tour tasks on the server since they were read (%1). Save the changes made here over them?")
                        .arg(CInitLanguage::text("Tip.Tour task %1, window %2").arg("Depot", "1"));
        told << QStringLiteral("Tip.Upload successfully!");
        QStringList texts;
        for (const ModalRequest &r : ModalSeam::requests())
            texts << r.text;
        QCOMPARE(texts, told);

        XMLMonitorScheme server;
        QCOMPARE(server.Parse(CorsettControl::document(P_CLIENT_DOC_MONITOR_SCHEME).constData()), 0);
        QCOMPARE(windowChannels(server.FindTask("Depot")), saved);
        QCOMPARE(windowChannels(m_panel->currentTask()), saved);
    }

    // Depot's count lowered to 1 on one side while the other changed the dwell of D1004C01 in
    // window 2: both changed window 2, which is asked about. The answer that keeps the window's
    // change keeps it where the task shows it: the count is that of the side it came from, not
    // a window left on the server above the count, which every read drops.
    void saveMergeKeepsNoWindowAboveTheCount_data()
    {
        QTest::addColumn<bool>("lowerHere"); // else the other client lowered it
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("windows");    // the server's count after the save
        QTest::addColumn<int>("dwell");      // of D1004C01 in window 2, 0 for no window 2
        QTest::newRow("lowered here, theirs kept") << true << int(QMessageBox::No) << 4 << 99;
        QTest::newRow("lowered here, mine kept") << true << int(QMessageBox::Yes) << 1 << 0;
        QTest::newRow("lowered there, mine kept") << false << int(QMessageBox::Yes) << 4 << 70;
        QTest::newRow("lowered there, theirs kept") << false << int(QMessageBox::No) << 1 << 0;
    }
    void saveMergeKeepsNoWindowAboveTheCount()
    {
        QFETCH(bool, lowerHere);
        QFETCH(int, answer);
        QFETCH(int, windows);
        QFETCH(int, dwell);
        clickRow("Depot");
        QCOMPARE(taskName(m_panel->currentTask()), QStringLiteral("Depot"));
        QByteArray others = m_served;
        if (lowerHere) {
            QComboBox *count = m_panel->windowCountBox();
            count->setCurrentIndex(count->findText(QStringLiteral("1")));
            QCOMPARE(m_panel->currentTask()->WindowCount(), 1);
            QVERIFY(others.contains("timeSpan=\"300\""));
            others.replace("timeSpan=\"300\"", "timeSpan=\"99\"");
        } else {
            m_panel->tabBar()->setCurrentIndex(2);
            CTourPlanTable *table = m_panel->planTable(2);
            QVERIFY(table && table->itemCount() == 1);
            table->setCurrentItem(table->topLevelItem(0));
            m_panel->hourSpin()->setValue(0);
            m_panel->minuteSpin()->setValue(1);
            m_panel->secondSpin()->setValue(10);
            QCOMPARE(m_panel->currentTask()->Window(1)->Channel(0)->timeSpan, 70);
            m_panel->tabBar()->setCurrentIndex(0);
            const int from = others.indexOf("<Window wndNO=\"2\">");
            const int to = others.indexOf("</Task>", from);
            QVERIFY(from > 0 && to > from);
            others.remove(from, to - from);
            others.replace("name=\"Depot\" windows=\"4\"", "name=\"Depot\" windows=\"1\"");
        }
        P_Client_SetServerDocument(P_CLIENT_DOC_MONITOR_SCHEME, others.constData(), others.size());
        ModalSeam::clearRequests();
        ModalSeam::setAnswerer([answer](const ModalRequest &r) {
            return r.buttons.testFlag(QMessageBox::Yes) && r.buttons.testFlag(QMessageBox::No) ? answer : int(QMessageBox::Ok);
        });
        const auto answerOk = qScopeGuard([] { ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); }); });
        QTest::mouseClick(bottomButton("Monitor.SaveCurrent"), Qt::LeftButton);

        QStringList texts;
        for (const ModalRequest &r : ModalSeam::requests())
            texts << r.text;
        // No leaves the task as the other client stored it, and nothing else was edited here:
        // nothing goes, and no success is told.
        const bool theirsKept = answer == QMessageBox::No;
        QCOMPARE(texts.size(), theirsKept ? 1 : 2);
        QVERIFY(texts.at(0).contains(CInitLanguage::text("Tip.Tour task %1, window %2").arg("Depot", "2")));
        if (theirsKept)
            QCOMPARE(CorsettControl::document(P_CLIENT_DOC_MONITOR_SCHEME), others);
        else
            QCOMPARE(texts.at(1), QStringLiteral("Tip.Upload successfully!"));

        const QByteArray stored = CorsettControl::document(P_CLIENT_DOC_MONITOR_SCHEME);
        XMLMonitorScheme server;
        QCOMPARE(server.Parse(stored.constData()), 0);
        const MonitorTask *depot = server.FindTask("Depot");
        QVERIFY(depot);
        QCOMPARE(depot->WindowCount(), windows);
        const MonitorWindow *second = depot->Window(1);
        QCOMPARE(second && second->ChannelCount() ? second->Channel(0)->timeSpan : 0, dwell);
        // Nothing of Depot is left on the server where no read shows it.
        QVERIFY(depot->KeptWindows().isEmpty());
        // The editor shows what the server holds.
        QCOMPARE(m_panel->currentTask()->WindowCount(), windows);
    }

    // The operator removes "Default Task" (the one the list built, or one the server holds): it
    // stays removed while the page lives, through a Save current of another task, a read of the
    // scheme and Save all, and the server ends without it; nothing is asked.
    void removedDefaultTaskStaysRemoved_data()
    {
        QTest::addColumn<bool>("stored"); // the server held the default task before the removal
        QTest::newRow("built here") << false;
        QTest::newRow("stored on the server") << true;
    }
    void removedDefaultTaskStaysRemoved()
    {
        QFETCH(bool, stored);
        const QStringList left{"Depot", QString::fromUtf8("公交巡检")};
        XMLMonitorScheme server;
        if (stored) {
            QTest::mouseClick(bottomButton("Monitor.SaveAll"), Qt::LeftButton);
            QCOMPARE(server.Parse(CorsettControl::document(P_CLIENT_DOC_MONITOR_SCHEME).constData()), 0);
            QVERIFY(server.FindTask("Default Task"));
        }
        QWidget *vp = list()->viewport();
        const QRect mark = list()->visualRect(list()->model()->index(rowOf("Default Task"), 1));
        QTest::mouseMove(vp, mark.center());
        QTest::mouseClick(vp, Qt::LeftButton, {}, mark.center());
        QCOMPARE(rowNames(), left);

        editDepot();
        ModalSeam::clearRequests();
        QTest::mouseClick(bottomButton("Monitor.SaveCurrent"), Qt::LeftButton);
        QCOMPARE(ModalSeam::requests().size(), 1);
        QCOMPARE(ModalSeam::requests().first().text, QStringLiteral("Tip.Upload successfully!"));
        QCOMPARE(rowNames(), left);
        // Read again, as at another client's save: the removal not saved yet is still the page's.
        TourFixture::loadScheme(CorsettControl::document(P_CLIENT_DOC_MONITOR_SCHEME));
        QCOMPARE(rowNames(), left);
        QCOMPARE(m_panel->hasUnsavedWork(), stored);

        for (int round = 0; round < 2; ++round) {
            ModalSeam::clearRequests();
            CorsettControl::clearCalls();
            QTest::mouseClick(bottomButton("Monitor.SaveAll"), Qt::LeftButton);
            // The server's default task removed goes up once; the default task built here never
            // was the server's, and with nothing else left to send nothing goes and nothing is told.
            const bool sent = stored && round == 0;
            QCOMPARE(CorsettControl::calls(QStringLiteral("P_Client_SetServerDocument")).size(), sent ? 1 : 0);
            QCOMPARE(ModalSeam::requests().size(), sent ? 1 : 0);
            if (sent)
                QCOMPARE(ModalSeam::requests().first().text, QStringLiteral("Tip.Upload successfully!"));
            QCOMPARE(rowNames(), left);
            QCOMPARE(server.Parse(CorsettControl::document(P_CLIENT_DOC_MONITOR_SCHEME).constData()), 0);
            QCOMPARE(serverTaskNames(server), left);
            QVERIFY(!list()->scheme()->FindTask("Default Task"));
            QVERIFY(!m_panel->hasUnsavedWork());
            TourFixture::loadScheme(CorsettControl::document(P_CLIENT_DOC_MONITOR_SCHEME));
            QCOMPARE(rowNames(), left);
        }
    }

    // Another program built its own "Default Task" and stored it after this page read the
    // scheme. The one this page built holds no edit: a save asks nothing about it, the server
    // keeps the other's and the row shows it. One edited here is asked about, and Yes sends it.
    void anotherProgramsDefaultTask_data()
    {
        QTest::addColumn<bool>("saveAll"); // else Save current with the default task highlighted
        QTest::addColumn<bool>("editedHere");
        QTest::addColumn<int>("otherId"); // of the other program's default task
        QTest::addColumn<bool>("asked");
        QTest::newRow("save all") << true << false << 3 << false;
        QTest::newRow("save all, the other's under another id") << true << false << 4 << false;
        QTest::newRow("save current") << false << false << 3 << false;
        QTest::newRow("edited here, save all") << true << true << 3 << true;
    }
    void anotherProgramsDefaultTask()
    {
        QFETCH(bool, saveAll);
        QFETCH(bool, editedHere);
        QFETCH(int, otherId);
        QFETCH(bool, asked);
        clickRow("Default Task");
        QCOMPARE(taskName(m_panel->currentTask()), QStringLiteral("Default Task"));
        if (editedHere) {
            m_panel->tabBar()->setCurrentIndex(1);
            m_panel->addChannel(clienttest::findRow(m_panel->deviceList()->model(), "D1002C02"));
            m_panel->tabBar()->setCurrentIndex(0);
        }
        QCOMPARE(m_panel->hasUnsavedWork(), editedHere);
        const QStringList mine = windowChannels(m_panel->currentTask());
        const int mineCount = m_panel->currentTask()->WindowCount();

        QByteArray others = m_served;
        QByteArray added = "<Task id=\"" + QByteArray::number(otherId) + "\" name=\"Default Task\" windows=\"1\">"
                           "<Window wndNO=\"1\"><Channel id=\"D1004C01\" subStream=\"2\" timeSpan=\"300\" presetPos=\"0\" />"
                           "</Window></Task>";
        if (otherId == 4)
            added.prepend("<Task id=\"3\" name=\"Yard\" windows=\"1\"><Window wndNO=\"1\" /></Task>");
        QVERIFY(others.contains("idCreator=\"2\""));
        others.replace("idCreator=\"2\"", "idCreator=\"" + QByteArray::number(otherId) + "\"");
        others.replace("</Tasks>", added + "</Tasks>");
        P_Client_SetServerDocument(P_CLIENT_DOC_MONITOR_SCHEME, others.constData(), others.size());

        ModalSeam::clearRequests();
        ModalSeam::setAnswerer([](const ModalRequest &r) {
            return r.buttons.testFlag(QMessageBox::No) ? int(QMessageBox::Yes) : int(QMessageBox::Ok);
        });
        const auto answerOk = qScopeGuard([] { ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); }); });
        QTest::mouseClick(bottomButton(saveAll ? "Monitor.SaveAll" : "Monitor.SaveCurrent"), Qt::LeftButton);

        QStringList told;
        if (asked)
            told << CInitLanguage::text("Tip.Another client changed these tour tasks on the server since they were read (%1). "
                                        "Save the changes made here over them?").arg("Default Task");
        // The default task built here and not edited is no change: nothing else edited, nothing
        // goes and no success is told.
        if (editedHere)
            told << QStringLiteral("Tip.Upload successfully!");
        else
            QCOMPARE(CorsettControl::document(P_CLIENT_DOC_MONITOR_SCHEME), others);
        QStringList texts;
        for (const ModalRequest &r : ModalSeam::requests())
            texts << r.text;
        QCOMPARE(texts, told);

        XMLMonitorScheme server;
        QCOMPARE(server.Parse(CorsettControl::document(P_CLIENT_DOC_MONITOR_SCHEME).constData()), 0);
        QCOMPARE(serverTaskNames(server).count("Default Task"), 1);
        const MonitorTask *stored = server.FindTask("Default Task");
        QCOMPARE(stored->WindowCount(), editedHere ? mineCount : 1);
        QCOMPARE(windowChannels(stored), editedHere ? mine : QStringList{"D1004C01"});
        QCOMPARE(bool(server.FindTask("Yard")), otherId == 4);
        // The row shows what the server holds, and nothing is left unsaved.
        QCOMPARE(rowNames().count("Default Task"), 1);
        QCOMPARE(windowChannels(CTourTaskList::taskOf(list()->topLevelItem(rowOf("Default Task")))), windowChannels(stored));
        QVERIFY(!m_panel->hasUnsavedWork());
    }

    // The "Default Task" this page built at its first load (the served scheme holds none), and
    // another program's. One built here and never stored keeps its row through a new read, as
    // built, and Save all stores it. One the server held (stored by the other program, read here
    // or yielded to at a save, or stored by this page) and another program removed is a task
    // removed there and untouched here: its row goes, no read builds another, and no save stores
    // one.
    void defaultTaskAfterAnotherProgram_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("kept"); // the row stays, and the next Save all stores it
        QTest::newRow("stored there, yielded to at Save all, removed there, Save all")
            << QStringList{"there add Default Task", "save all", "there delete Default Task", "save all"} << false;
        QTest::newRow("stored there, read, removed there, read")
            << QStringList{"there add Default Task", "read", "there delete Default Task", "read"} << false;
        QTest::newRow("stored here, removed there, Save current of another task")
            << QStringList{"save all", "there delete Default Task", "edit Depot", "save current"} << false;
        // Saved under another id (another task took its own there) and another name: the server's
        // task, named otherwise, stands for it.
        QTest::newRow("built here, renamed here, its id taken there, Save all")
            << QStringList{"rename Default Task to Lobby", "there add Yard", "save all"} << false;
        QTest::newRow("built here, another task added there, read") << QStringList{"there add Yard", "read"} << true;
        QTest::newRow("built here and edited, another task added there, read")
            << QStringList{"edit Default Task", "there add Yard", "read"} << true;
    }
    void defaultTaskAfterAnotherProgram()
    {
        QFETCH(QStringList, steps);
        QFETCH(bool, kept);
        const QString dt = QStringLiteral("Default Task");
        QVERIFY(rowOf(dt) >= 0);
        QVERIFY(!m_served.contains("Default Task"));
        XMLMonitorScheme server;
        for (const QString &step : qAsConst(steps)) {
            ModalSeam::clearRequests();
            if (step.startsWith(QLatin1String("there ")))
                QVERIFY2(storeThere(step.mid(6)), qPrintable(step));
            else if (step == QLatin1String("save all"))
                QTest::mouseClick(bottomButton("Monitor.SaveAll"), Qt::LeftButton);
            else if (step == QLatin1String("save current"))
                QTest::mouseClick(bottomButton("Monitor.SaveCurrent"), Qt::LeftButton);
            else if (step == QLatin1String("read"))
                TourFixture::loadScheme(CorsettControl::document(P_CLIENT_DOC_MONITOR_SCHEME));
            else
                changeHere(step);
            // Nothing of this page's is asked about.
            for (const ModalRequest &r : ModalSeam::requests())
                QVERIFY2(!r.buttons.testFlag(QMessageBox::No), qPrintable(r.text));
        }
        const QStringList built = windowChannels(list()->scheme()->FindTask("Default Task"));
        QCOMPARE(rowOf(dt) >= 0, kept);
        QCOMPARE(m_panel->hasUnsavedWork(), steps.contains(QStringLiteral("edit Default Task")));
        if (kept) {
            // As built (and edited) here: the read did not build it again.
            MonitorTask *row = CTourTaskList::taskOf(list()->topLevelItem(rowOf(dt)));
            QVERIFY(!built.isEmpty());
            QCOMPARE(windowChannels(row), steps.contains(QStringLiteral("edit Default Task")) ? built + QStringList{"D1002C02"} : built);
        }
        // Save all twice: a kept default goes up once; else nothing goes and nothing is told.
        for (int round = 0; round < 2; ++round) {
            ModalSeam::clearRequests();
            CorsettControl::clearCalls();
            QTest::mouseClick(bottomButton("Monitor.SaveAll"), Qt::LeftButton);
            const bool sent = kept && round == 0;
            QCOMPARE(CorsettControl::calls(QStringLiteral("P_Client_SetServerDocument")).size(), sent ? 1 : 0);
            QStringList texts;
            for (const ModalRequest &r : ModalSeam::requests())
                texts << r.text;
            QCOMPARE(texts, sent ? QStringList{"Tip.Upload successfully!"} : QStringList());
            QCOMPARE(serverScheme(server) != nullptr, true);
            QCOMPARE(serverTaskNames(server).count(dt), kept ? 1 : 0);
            QCOMPARE(rowNames().count(dt), kept ? 1 : 0);
            QCOMPARE(tourMenu().count(dt), kept ? 1 : 0);
            QVERIFY(!m_panel->hasUnsavedWork());
        }
    }

    // What this page (here, not saved) and another client (there, stored since this page read the
    // scheme) can do to the tour scheme, and what Save all then leaves on the server; the rows and
    // the tour menu show the same. Tasks are found by their ids, and a task both changed is merged
    // window by window and channel by channel: only a value both changed is asked about, Yes keeps
    // the one set here and No the other's, and the rest of both goes either way. "both": each
    // side's change stays; "theirs": the rows follow the other's; "mine": this page's goes.
    //
    //  here \ there       | nothing    | add N        | edit T       | delete T     | rename S to N   | its default | its default
    //                     |            |              |              |              |                 | stored      | stored, removed
    //  nothing            | (a)        | theirs       | theirs       | theirs       | theirs          | theirs      | row goes, none built (b)
    //  add N              | mine       | one task,    | both         | both         | asked, both     | both        | both
    //                     |            | asked (c)    |              |              | named (d)       |             |
    //  edit T             | mine       | both         | merged (e)   | asked (f)    | both (S = T too)| both        | both
    //  delete T           | mine       | both         | asked (f)    | gone         | S = T: asked    | both        | both
    //  rename T to N      | mine       | asked, both  | merged       | asked (f)    | asked, both     | both        | both
    //                     |            | named (d)    |              |              | named (d)       |             |
    //  rename T to M      | mine       | both         | merged       | asked (f)    | S = T: asked    | both        | both
    //  default built here | goes (a)   | both         | both         | both         | both            | yields (g)  | (b)
    //  default edited     | goes       | both         | both         | both         | both            | asked (g)   | goes
    //  a name given here that another task keeps on the server (its rename or removal here not
    //  sent by Save current, or left to the other client at No): refused, nothing goes
    //  (neverTwoTasksOfOneName).
    //  an id given at a save: a new task takes an id the server's scheme holds for no task, so a
    //  task added there under the id this page had in mind stays beside it ("add, add another":
    //  Pier takes the id of the default task built here).
    //
    // (a) The default task, built at the first load where the server holds none, goes with
    //     Save all; Save current sends its own task alone (listFollowsTheSchemeReadAgain,
    //     saveCurrentSendsItsOwnTaskAlone). (b) defaultTaskAfterAnotherProgram: kept as built
    //     while the server never held a default this page read or yielded to. (c) two tasks added
    //     under one name are one task: Yes keeps this page's, No the other's
    //     (newTaskSavedAgainAfterAnUnfinishedUpload too). (d) a name given on both sides to two
    //     tasks is asked about, naming both; the answer's side keeps the name, and the other task
    //     goes back to the name it was read under, or, added on that side, does not stay. (e)
    //     saveMergesATaskByWindowAndChannel, saveMergeKeepsTheOrderSetHere,
    //     saveMergeAsksWhereBothReorderedAWindow, saveMergeKeepsNoWindowAboveTheCount. (f)
    //     saveKeepsAnotherClientsChanges, listFollowsTheSchemeReadAgain. (g)
    //     anotherProgramsDefaultTask. Every answer is read again and merged with what came since
    //     (below, and tst_documentupload).
    void twoWritersOnTheTourScheme_data()
    {
        QTest::addColumn<QString>("here");
        QTest::addColumn<QString>("there");
        QTest::addColumn<QString>("meanwhile"); // the other client's store while the question stands
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("asked"); // the records the question names; none: nothing asked
        QTest::addColumn<QStringList>("saved"); // the server's tasks after Save all, in its order
        QTest::addColumn<QString>("yard");      // the first channel of the server's "Yard", "" none
        QTest::addColumn<bool>("uploaded");     // something went up, and success is told
        const auto row = [](const char *name, const QString &here, const QString &there, const QString &meanwhile, int answer,
                            const QStringList &asked, const QStringList &saved, const QString &yard, bool uploaded = true) {
            QTest::newRow(name) << here << there << meanwhile << answer << asked << saved << yard << uploaded;
        };
        const QString bus = QString::fromUtf8("公交巡检");
        const QString dt = QStringLiteral("Default Task");
        const int yes = QMessageBox::Yes, no = QMessageBox::No;
        const QString newTask = CInitLanguage::text("Tip.a new task");
        // Channels: Depot's first is D1001C01, 公交巡检's D1002C01; a task added here holds
        // D1002C02 and one added there D1004C01.
        row("nothing, nothing", "", "", "", yes, QStringList(), QStringList{"Depot", bus, dt}, "");
        row("nothing, add", "", "add Yard", "", yes, QStringList(), QStringList{"Depot", bus, "Yard", dt}, "D1004C01");
        row("nothing, delete", "", "delete Depot", "", yes, QStringList(), QStringList{bus, dt}, "");
        row("nothing, rename", "", "rename " + bus + " to Yard", "", yes, QStringList(), QStringList{"Depot", "Yard", dt}, "D1002C01");
        row("add, nothing", "add Yard", "", "", yes, QStringList(), QStringList{"Depot", bus, dt, "Yard"}, "D1002C02");
        row("add, add another", "add Yard", "add Pier", "", yes, QStringList(), QStringList{"Depot", bus, "Pier", dt, "Yard"}, "D1002C02");
        row("add, add of its name, yes", "add Yard", "add Yard",
            "", yes, QStringList{"Yard"}, QStringList{"Depot", bus, "Yard", dt}, "D1002C02");
        row("add, add of its name, no", "add Yard", "add Yard",
            "", no, QStringList{"Yard"}, QStringList{"Depot", bus, "Yard", dt}, "D1004C01");
        row("add, rename to its name, yes", "add Yard", "rename " + bus + " to Yard",
            "", yes, QStringList{bothNamed("Yard", newTask, bus)}, QStringList{"Depot", bus, dt, "Yard"}, "D1002C02");
        row("add, rename to its name, no", "add Yard", "rename " + bus + " to Yard",
            "", no, QStringList{bothNamed("Yard", newTask, bus)}, QStringList{"Depot", "Yard", dt}, "D1002C01");
        row("edit, add", "edit Depot", "add Yard", "", yes, QStringList(), QStringList{"Depot", bus, "Yard", dt}, "D1004C01");
        row("edit, edit another task", "edit Depot", "edit " + bus, "", yes, QStringList(), QStringList{"Depot", bus, dt}, "");
        row("edit, rename another task", "edit Depot", "rename " + bus + " to Yard",
            "", yes, QStringList(), QStringList{"Depot", "Yard", dt}, "D1002C01");
        row("delete, nothing", "delete Depot", "", "", yes, QStringList(), QStringList{bus, dt}, "");
        row("delete, edit, yes", "delete Depot", "edit Depot", "", yes, QStringList{"Depot"}, QStringList{bus, dt}, "");
        row("delete, edit, no", "delete Depot", "edit Depot", "", no, QStringList{"Depot"}, QStringList{"Depot", bus, dt}, "");
        row("delete, delete", "delete Depot", "delete Depot", "", yes, QStringList(), QStringList{bus, dt}, "");
        row("delete, rename, no", "delete Depot", "rename Depot to Yard",
            "", no, QStringList{"Yard"}, QStringList{"Yard", bus, dt}, "D1001C01");
        row("rename, nothing", "rename Depot to Yard", "", "", yes, QStringList(), QStringList{"Yard", bus, dt}, "D1001C01");
        row("rename, edit", "rename Depot to Yard", "edit Depot", "", yes, QStringList(), QStringList{"Yard", bus, dt}, "D1001C01");
        row("rename, the same rename", "rename Depot to Yard", "rename Depot to Yard",
            "", yes, QStringList(), QStringList{"Yard", bus, dt}, "D1001C01");
        row("rename, another name, no", "rename Depot to Yard", "rename Depot to Harbour",
            "", no, QStringList{"Yard"}, QStringList{"Harbour", bus, dt}, "");
        row("rename, add of its name, yes", "rename Depot to Yard", "add Yard",
            "", yes, QStringList{bothNamed("Yard", "Depot", newTask)}, QStringList{"Yard", bus, dt}, "D1001C01");
        row("rename, add of its name, no", "rename Depot to Yard", "add Yard",
            "", no, QStringList{bothNamed("Yard", "Depot", newTask)}, QStringList{"Depot", bus, "Yard", dt}, "D1004C01");
        row("rename, another task renamed to its name, yes", "rename Depot to Yard", "rename " + bus + " to Yard",
            "", yes, QStringList{bothNamed("Yard", "Depot", bus)}, QStringList{"Yard", bus, dt}, "D1001C01");
        row("rename, another task renamed to its name, no", "rename Depot to Yard", "rename " + bus + " to Yard",
            "", no, QStringList{bothNamed("Yard", "Depot", bus)}, QStringList{"Depot", "Yard", dt}, "D1002C01");
        // The other client stores again while the question stands: the round after the answer
        // takes its store in and does not ask again about what was answered.
        row("rename, add of its name, yes, a store while asked", "rename Depot to Yard", "add Yard",
            "add Pier", yes, QStringList{bothNamed("Yard", "Depot", newTask)}, QStringList{"Yard", bus, "Pier", dt}, "D1001C01");
        row("default built, default stored", "", "add Default Task", "", yes, QStringList(), QStringList{"Depot", bus, dt}, "", false);
    }
    void twoWritersOnTheTourScheme()
    {
        QFETCH(QString, here);
        QFETCH(QString, there);
        QFETCH(QString, meanwhile);
        QFETCH(int, answer);
        QFETCH(QStringList, asked);
        QFETCH(QStringList, saved);
        QFETCH(QString, yard);
        QFETCH(bool, uploaded);
        if (!here.isEmpty())
            changeHere(here);
        if (!there.isEmpty())
            QVERIFY(storeThere(there));

        QStringList texts;
        ModalSeam::clearRequests();
        ModalSeam::setAnswerer([&](const ModalRequest &r) {
            texts << r.text;
            if (!r.buttons.testFlag(QMessageBox::No))
                return int(QMessageBox::Ok);
            if (!meanwhile.isEmpty() && texts.size() == 1)
                storeThere(meanwhile);
            return answer;
        });
        const auto answerOk = qScopeGuard([] { ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); }); });
        QTest::mouseClick(bottomButton("Monitor.SaveAll"), Qt::LeftButton);

        QStringList told;
        if (!asked.isEmpty())
            told << question(asked);
        if (uploaded)
            told << QStringLiteral("Tip.Upload successfully!");
        XMLMonitorScheme server;
        QVERIFY(serverScheme(server));
        QCOMPARE(texts, told);
        QCOMPARE(serverTaskNames(server), saved);
        const QStringList yardChannels = windowChannels(server.FindTask("Yard"));
        QCOMPARE(yardChannels.value(0), yard);
        // Never two tasks of one name.
        QCOMPARE(QSet<QString>(saved.begin(), saved.end()).size(), saved.size());
        // The rows and the tour menu show what the server holds, and nothing is left unsaved.
        QCOMPARE(rowNames(), saved);
        QCOMPARE(tourMenu(), saved);
        QVERIFY(!m_panel->hasUnsavedWork());
    }
};

QTEST_MAIN(TestTourTaskFollow)
#include "tst_tourtaskfollow.moc"
