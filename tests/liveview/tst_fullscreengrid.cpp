// The live grid's full screen under real window managers on an X server (ctest runs this file
// under xvfb-run): the grid covers the whole screen, in front of the manager's panel, and the
// Escape the operator presses there reaches it. Offscreen, any geometry asked for is granted.
#include <QtTest>
#include <QMessageBox>
#include <QScreen>

#include "cclient.h"
#include "cdisplaybox.h"
#include "cmonitorpanel.h"
#include "cmonitortoolbar.h"
#include "cvideownd.h"
#include "helper_livefixture.h"
#include "modalseam.h"
#include "windowmanagers.h"

using namespace clienttest;

class TestFullScreenGrid : public QObject
{
    Q_OBJECT
    LiveFixture m_fixture;

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server: ctest runs this test under xvfb-run");
        const QString missing = missingXTools();
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
        QVERIFY(m_fixture.setUp());
    }
    void cleanupTestCase() { m_fixture.tearDown(); }

    void coversTheScreenAndTakesTheKeys_data()
    {
        QTest::addColumn<QString>("manager");
        for (const char *manager : {"fluxbox", "openbox", "xfwm4"})
            QTest::newRow(manager) << manager;
    }
    void coversTheScreenAndTakesTheKeys()
    {
        QFETCH(QString, manager);
        WindowManager wm;
        const QString failed = wm.start(manager);
        if (!failed.isEmpty())
            QSKIP(qPrintable(failed));
        QVERIFY2(QTest::qWaitFor([&wm] { return WindowManager::ready() || !wm.running(); }, 20000) && wm.running(),
                 qPrintable(manager + " did not come up"));

        CMonitorPanel panel;
        panel.resize(1000, 700);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel, 60000));
        QVERIFY2(QTest::qWaitFor([&panel] { return managedWindow(&panel); }, 60000),
                 qPrintable(manager + " does not manage the live page"));
        CDisplayBox *box = panel.displayBox();
        CVideoWnd *grid = box->videoWnd();
        QTest::mouseClick(box->toolBar()->fullScreenButton(), Qt::LeftButton);
        QVERIFY(grid->IsFullScreen());
        QVERIFY(grid->isWindow());

        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // Where the manager puts it, once it has: the whole screen, no title bar above it and
        // nothing of the manager's over it.
        const bool placed = QTest::qWaitFor([&] {
            return managedWindow(grid) && serverGeometry(grid) == screen && shownAbove(frameOf(grid), screen).isEmpty();
        }, 30000);
        const QRect at = serverGeometry(grid);
        QVERIFY2(placed, qPrintable(QStringLiteral("%1 puts the grid at %2,%3 %4x%5 on a screen of %6x%7; over it: %8")
                                        .arg(manager).arg(at.x()).arg(at.y()).arg(at.width()).arg(at.height())
                                        .arg(screen.width()).arg(screen.height())
                                        .arg(shownAbove(frameOf(grid), screen).join(QLatin1String("; ")))));

        // Escape, typed through the X server, leaves full screen: the keys land in the grid.
        QVERIFY2(QTest::qWaitFor([grid] { return keyboardWindow() == quint64(grid->winId()); }, 30000),
                 qPrintable(manager + " leaves the keyboard elsewhere"));
        QVERIFY(runXTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")}));
        QTRY_VERIFY_WITH_TIMEOUT(!grid->IsFullScreen(), 30000);
        QVERIFY(!grid->isWindow());
        QCOMPARE(grid->parentWidget(), box);
        QVERIFY(!box->toolBar()->fullScreenButton()->isChecked());
        CClient::instance()->onCloseVideoAll();
    }
};

QTEST_MAIN(TestFullScreenGrid)
#include "tst_fullscreengrid.moc"
