// The logged-in program's windows that stand apart from the page or window they belong to: a
// page's own dialog goes and comes back with its page.
#include <QtTest>
#include <QCheckBox>

#include "cclient.h"
#include "ccontralpanel.h"
#include "cdeccofingpanel.h"
#include "cdigichannelcfgpanel.h"
#include "cinitlanguage.h"
#include "cmainwindow.h"
#include "corsett_control.h"
#include "ctoolpanel.h"
#include "helper_mainclicks.h"
#include "modalseam.h"
#include "testpaths.h"

using mainclicks::clickOn;
using mainclicks::controlItem;

class TestWindowsApart : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
        QDir(m_dir.path()).mkpath(QStringLiteral("Language"));
        CInitLanguage::instance()->init(m_dir.path());
        qputenv("CORSETT_DEMO_DIR", clienttest::sourceDir("/resources/app/demo-server").toLocal8Bit());
        CorsettControl::setDemoDir(QString());
        CorsettControl::reset();
        CorsettControl::setScheduleEnabled(false);
        CClient *c = CClient::instance();
        c->init();
        QVERIFY(c->login("127.0.0.1", "9000", "admin", "admin123") >= 0);
        c->updateDeviceInfo();
    }
    void cleanupTestCase() { CClient::release(); }
    void init()
    {
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
        ModalSeam::clearRequests();
    }

    // The TV wall page's digital channel dialog, a window of its own, is seen only with its
    // page: another page chosen in the main window takes it away, with its edits, and the
    // page chosen again brings it back as it was left. Closed by the operator, it stays closed.
    void pageDialogGoesWithItsPage_data()
    {
        QTest::addColumn<int>("otherTab");
        QTest::newRow("live page") << 0;
        QTest::newRow("control panel") << 4;
    }
    void pageDialogGoesWithItsPage()
    {
        QFETCH(int, otherTab);
        CMainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.switchPanel(4);
        clickOn(w, controlItem(w, CContralPanel::TVWallItem));
        CDecCofingPanel *wall = w.controlPanel()->tvWallPanel();
        QVERIFY(wall && wall->isVisible());
        const int wallTab = w.currentTab();
        wall->onShowDigiChlCfg(QStringLiteral("X9001"));
        CDigiChannelCfgPanel *channels = wall->channelDialog();
        QVERIFY(channels && channels->isVisible() && channels->isWindow());
        channels->m_ckbEnable->click();
        QVERIFY(channels->hasUnsavedEdits());

        w.switchPanel(otherTab);
        QVERIFY(!wall->isVisible());
        QVERIFY2(!channels->isVisible(), "the page's dialog stands over another page");

        w.switchPanel(wallTab);
        QVERIFY(wall->isVisible());
        QVERIFY(channels->isVisible());
        QVERIFY(channels->hasUnsavedEdits());

        // Closed on its page, it is not brought back by the page's return.
        channels->hide();
        w.switchPanel(otherTab);
        w.switchPanel(wallTab);
        QVERIFY(wall->isVisible());
        QVERIFY(!channels->isVisible());
    }

};

QTEST_MAIN(TestWindowsApart)
#include "tst_windowsapart.moc"
