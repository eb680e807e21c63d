// The control panel: its five items, the refusal while the server link is down, and the local
// configuration page created once and shown again on later clicks.
#include <QSignalSpy>
#include <QtTest>

#include "cclient.h"
#include "calarmconfigpanel.h"
#include "ccontralpanel.h"
#include "cdeccofingpanel.h"
#include "cglobalregistry.h"
#include "clock.h"
#include "clocalconfigpanel.h"
#include "cpanelhost.h"
#include "ctoolpanel.h"
#include "modalseam.h"

namespace {

// Stands in for the main window: records the pages it is given and shown.
class FakeHost : public QWidget, public CPanelHost
{
public:
    // Returns the index of the new page, counting from 0 in the order pages were added.
    int addPanel(const QString &tabName, QWidget *widget) override
    {
        added << qMakePair(tabName, widget);
        return added.size() - 1;
    }
    // Every call is kept, so a page shown twice appears twice.
    void setCurrentPanel(QWidget *widget) override { current << widget; }
    QList<QPair<QString, QWidget *>> added;
    QList<QWidget *> current;
};

} // namespace

class TestCContralPanel : public QObject
{
    Q_OBJECT
private slots:
    // Every modal request is answered Ok at once, so message boxes and dialogs never block, while
    // ModalSeam still records each one for the checks.
    void initTestCase()
    {
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
    }
    // Requests are cleared before each test so the counts start at zero.
    void init() { ModalSeam::clearRequests(); }
    // The registry is emptied so it keeps no pointer to a destroyed host, and the CClient instance
    // the tests used is released.
    void cleanupTestCase()
    {
        ModalSeam::setAnswerer(nullptr);
        CGlobalRegistry::registerObject(QStringLiteral("MainWindow"), nullptr);
        CClient::release();
    }

    void items()
    {
        CContralPanel panel;
        QCOMPARE(panel.objectName(), QStringLiteral("ContralPanel"));
        QList<int> ids;
        QStringList titles;
        // findChildren gives the items in the order the panel made them, and the ids and titles
        // below depend on that order.
        for (CToolPanelItem *item : panel.findChildren<CToolPanelItem *>()) {
            ids << item->data(CToolPanelItem::IdRole).toInt();
            titles << item->title();
            QVERIFY(!item->icon().isNull());
        }
        QCOMPARE(ids, (QList<int>{5, 6, 7, 8, 9}));
        QCOMPARE(titles, (QStringList{"Title.AlarmSet", "Title.Tour", "Title.Map", "Title.TVWall", "Title.LocalConfig"}));
    }

    void localConfigOnce()
    {
        FakeHost host;
        CGlobalRegistry::registerObject(QStringLiteral("MainWindow"), &host);
        CContralPanel panel;
        QVERIFY(!panel.localConfigPanel()); // nothing built before it is asked for
        // Two clicks build the page once: one addPanel and two setCurrentPanel calls with the same
        // widget.
        panel.onSwitchPanel(CContralPanel::LocalConfigItem);
        panel.onSwitchPanel(CContralPanel::LocalConfigItem);
        QCOMPARE(host.added.size(), 1);
        QCOMPARE(host.added.first().first, QStringLiteral("Title.LocalConfig"));
        QCOMPARE(host.added.first().second, panel.localConfigPanel());
        QCOMPARE(host.current, (QList<QWidget *>{panel.localConfigPanel(), panel.localConfigPanel()}));
        QVERIFY(ModalSeam::requests().isEmpty());
        // An id outside the five items shows nothing.
        panel.onSwitchPanel(42);
        QCOMPARE(host.current.size(), 2);
        // FakeHost only keeps the pointer, so the page is deleted here, and the registry entry is
        // cleared before host goes out of scope.
        delete panel.localConfigPanel();
        CGlobalRegistry::registerObject(QStringLiteral("MainWindow"), nullptr);
    }

    void alarmConfigOnce()
    {
        FakeHost host;
        CGlobalRegistry::registerObject(QStringLiteral("MainWindow"), &host);
        CContralPanel panel;
        QVERIFY(!panel.alarmConfigPanel());
        panel.onSwitchPanel(CContralPanel::AlarmItem);
        panel.onSwitchPanel(CContralPanel::AlarmItem);
        QCOMPARE(host.added.size(), 1);
        QCOMPARE(host.added.first().first, QStringLiteral("Title.AlarmSet"));
        QCOMPARE(host.added.first().second, panel.alarmConfigPanel());
        QVERIFY(!panel.alarmConfigPanel()->parent()); // made without a parent, shown as a page
        QCOMPARE(host.current.size(), 2);
        delete panel.alarmConfigPanel();
        CGlobalRegistry::registerObject(QStringLiteral("MainWindow"), nullptr);
    }

    // The TV wall page: made once, its opening time reported once, handed the main rectangle on
    // every click, with the help box when it is set to come up by itself.
    void tvWallOnce()
    {
        FakeHost host;
        CGlobalRegistry::registerObject(QStringLiteral("MainWindow"), &host);
        platform::ManualClock clock;
        // 25 days up: the tick no longer fits 32 bits.
        const qint64 opening = 25LL * 24 * 3600 * 1000 + 123456;
        // 2,160,000,000 plus 123,456 ms is 2,160,123,456, above 2,147,483,647, the largest signed
        // 32-bit value.
        clock.advance(opening);
        // The panel reads time through this clock. It and AutoShowHelp are put back before any
        // QCOMPARE, because a failing check returns from the slot and would leave them set for
        // later tests.
        platform::setClock(&clock);
        CClient::instance()->localSettings().AutoShowHelp = true;
        CContralPanel panel;
        // TVWalltime is expected once, carrying the clock's value at the first opening and not the
        // value 5000 ms later.
        QSignalSpy opened(&panel, &CContralPanel::TVWalltime);
        panel.setMainRect(QRect(10, 20, 800, 600));
        panel.onSwitchPanel(CContralPanel::TVWallItem);
        clock.advance(5000);
        // The main window moved since its rectangle was handed over: the page gets where it
        // stands now.
        panel.setMainRect(QRect(0, 0, 1024, 768));
        // Set after setMainRect; the page ends up holding this geometry, not the rectangle passed.
        host.setGeometry(30, 40, 1200, 700);
        panel.onSwitchPanel(CContralPanel::TVWallItem);
        platform::setClock(nullptr);
        CClient::instance()->localSettings().AutoShowHelp = false;

        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().first().toLongLong(), opening);
        QCOMPARE(host.added.size(), 1);
        QCOMPARE(host.added.first().first, QStringLiteral("Title.TVWall"));
        QCOMPARE(host.added.first().second, panel.tvWallPanel());
        QCOMPARE(host.current, (QList<QWidget *>{panel.tvWallPanel(), panel.tvWallPanel()}));
        QCOMPARE(panel.tvWallPanel()->displayRect(), QRect(30, 40, 1200, 700));
        int helpBoxes = 0;
        for (const ModalRequest &r : ModalSeam::requests())
            helpBoxes += r.kind == ModalRequest::Dialog && r.objectName == QStringLiteral("CHelpBox");
        // AutoShowHelp is on, so each of the two clicks brings up the help box.
        QCOMPARE(helpBoxes, 2);
        delete panel.tvWallPanel();
        CGlobalRegistry::registerObject(QStringLiteral("MainWindow"), nullptr);
    }

    void serverLinkDown()
    {
        FakeHost host;
        CGlobalRegistry::registerObject(QStringLiteral("MainWindow"), &host);
        CContralPanel panel;
        // Once status 0 is sent, each click gives a prompt and builds no page.
        emit CClient::instance()->cmsServerStatus(0);
        for (int id = 5; id <= 9; ++id)
            panel.onSwitchPanel(id);
        // One prompt per click, five in all.
        QCOMPARE(ModalSeam::requests().size(), 5);
        for (const ModalRequest &r : ModalSeam::requests()) {
            QCOMPARE(r.title, QStringLiteral("System.Prompt"));
            QCOMPARE(r.text, QStringLiteral("Tip.Client_CMS_Dropped"));
        }
        QVERIFY(host.added.isEmpty());
        QVERIFY(!panel.localConfigPanel());
        // Back up: the click works again.
        emit CClient::instance()->cmsServerStatus(3);
        panel.onSwitchPanel(CContralPanel::LocalConfigItem);
        QCOMPARE(host.added.size(), 1);
        delete panel.localConfigPanel();
        CGlobalRegistry::registerObject(QStringLiteral("MainWindow"), nullptr);
    }

    void noMainWindow()
    {
        // With no main window registered, a click gives neither a prompt nor a page, even with the
        // link down.
        CGlobalRegistry::registerObject(QStringLiteral("MainWindow"), nullptr);
        CContralPanel panel;
        emit CClient::instance()->cmsServerStatus(0);
        panel.onSwitchPanel(CContralPanel::LocalConfigItem);
        QVERIFY(ModalSeam::requests().isEmpty());
        QVERIFY(!panel.localConfigPanel());
    }
};

// QTEST_MAIN creates the application object the widgets need.
QTEST_MAIN(TestCContralPanel)
#include "tst_ccontralpanel.moc"
