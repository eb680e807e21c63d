// The tour task editor while the server's monitor scheme is read again: the task list follows
// the tasks read, keeps the edits made here (and says so on the notice line), and the
// highlighted task is the one the editors show and a save uploads.
#include <QtTest>
#include <QComboBox>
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
        const QString bus = QString::fromUtf8("公交巡检");
        const QStringList read{"Depot", "Yard", "Default Task"};
        QTest::newRow("Depot highlighted, no edit")
            << "Depot" << "" << read << "Depot" << QStringList{"D1004C01"} << false << false << read
            << QStringList{"D1004C01"};
        QTest::newRow("a task gone on the server highlighted, no edit")
            << bus << "" << read << "" << QStringList() << false << true << read << QStringList{"D1004C01"};
        QTest::newRow("Depot edited")
            << "Depot" << "edit" << read << "Depot" << QStringList{"D1001C01", "D1001C02", "D1002C02"} << true << false
            << read << QStringList{"D1001C01", "D1001C02", "D1002C02"};
        QTest::newRow("a task gone on the server edited")
            << bus << "edit" << (read + QStringList{bus}) << bus << QStringList{"D1002C01", "D1003C01", "D1002C02"}
            << true << false << (read + QStringList{bus}) << QStringList{"D1004C01"};
        QTest::newRow("Depot removed here, not uploaded")
            << "Default Task" << "remove Depot" << QStringList{"Yard", "Default Task"} << "Default Task" << QStringList()
            << true << true << QStringList{"Yard", "Default Task"} << QStringList();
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
        if (saveAll) {
            m_panel->onSaveAll();
        } else {
            QCOMPARE(m_panel->saveCurrentTask(), 1);
        }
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
};

QTEST_MAIN(TestTourTaskFollow)
#include "tst_tourtaskfollow.moc"
