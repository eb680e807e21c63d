// Windows of the monitor-plan grid opened and closed by number, and the registry's icon table.
#include <QtTest>
#include <QWidget>

#include "cclient.h"
#include "cglobalregistry.h"
#include "cplaywndinfo.h"
#include "helper_loggedclient.h"

// Stands for the grid registered as "MonitorWnd".
class FakeGrid : public QObject
{
    Q_OBJECT
public:
    // Widgets standing for the grid's windows; index n is the window number that the client asks
    // the grid for.
    QList<QWidget *> windows;
    QStringList messages;
    Q_INVOKABLE void *GetWndHandle(int n)
    {
        // A number outside the list gives nullptr, as a grid with no such window would. Calling
        // winId() makes Qt create a native window, so each widget gets a real handle.
        return n >= 0 && n < windows.size() ? reinterpret_cast<void *>(windows[n]->winId()) : nullptr;
    }
    // Records each text the client sends to a window, so the test can tell whether an open reached
    // the grid.
    Q_INVOKABLE void SetWndMessage(void *, QString text) { messages << text; }
};

class TestMonitorWindows : public QObject
{
    Q_OBJECT
    LoggedClientFixture m_fixture;

private slots:
    void initTestCase() { QVERIFY(m_fixture.setUp()); }
    void cleanupTestCase() { m_fixture.tearDown(); }

    void openAndCloseByNumber()
    {
        FakeGrid grid;
        QWidget w0, w1;
        grid.windows = {&w0, &w1};
        void *h1 = grid.GetWndHandle(1);
        CClient *client = CClient::instance();

        // Without the grid nothing happens.
        client->openMonitorWndVideo(1, "D1001C01", 1, 4);
        // The registry hands back a record even for a window that was never opened; a play handle
        // of 0 there means nothing is playing.
        QCOMPARE(CGlobalRegistry::instance()->getPlayWndInfo(h1)->m_nPlayHandle, 0);

        // From here on the client finds the grid under this name and can turn window numbers into
        // handles.
        CGlobalRegistry::registerObject("MonitorWnd", &grid);
        // Number 5 is past the two windows, so the grid returns no handle and nothing is opened.
        client->openMonitorWndVideo(5, "D1001C01", 1, 4);   // no such window
        client->openMonitorWndVideo(1, QString(), 1, 4);    // no channel
        QCOMPARE(CGlobalRegistry::instance()->getPlayWndInfo(h1)->m_nPlayHandle, 0);
        QVERIFY(grid.messages.isEmpty());

        client->openMonitorWndVideo(1, "D1001C01", 1, 4);
        CPlayWndInfo *info = CGlobalRegistry::instance()->getPlayWndInfo(h1);
        QVERIFY(info->m_nPlayHandle >= 1);
        QCOMPARE(info->m_nOpenType, 4);
        // A successful open sends the window exactly one message, an empty text.
        QCOMPARE(grid.messages, QStringList{QString()});

        client->closeMonitorWndVideo(1);
        QCOMPARE(info->m_nPlayHandle, 0);
        // The grid is a local object; unregistering it keeps later code from reaching it after it
        // is destroyed.
        CGlobalRegistry::registerObject("MonitorWnd", nullptr);
    }

    void iconTable()
    {
        QTemporaryDir dir;
        QFile f(dir.filePath("delivery.xml"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The three elements have different tag names; each entry is keyed by its name attribute,
        // whatever the tag.
        f.write("<Icons><A name=\"bus\" IconPath=\"icon/bus.png\"/><B name=\"car\"/><C IconPath=\"x.png\"/></Icons>");
        f.close();
        CGlobalRegistry *r = CGlobalRegistry::instance();
        // Loading from a directory that holds no delivery.xml leaves "bus" unknown.
        r->loadIconTable(QStringLiteral("/nonexistent"));
        QVERIFY(!r->hasIcon("bus"));
        r->loadIconTable(dir.path());
        QVERIFY(r->hasIcon("bus"));
        QCOMPARE(r->iconPath("bus"), QString("icon/bus.png"));
        QVERIFY(r->hasIcon("car"));
        // An entry without IconPath still counts as present, with an empty path.
        QCOMPARE(r->iconPath("car"), QString());
        QVERIFY(r->hasIcon(""));          // a missing name reads as an empty one
        QCOMPARE(r->iconPath(""), QString("x.png"));
    }
};

QTEST_MAIN(TestMonitorWindows)
#include "tst_monitorwindows.moc"
