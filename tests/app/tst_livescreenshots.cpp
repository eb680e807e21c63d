// The live page as a newcomer meets it: logged in to the demo server, three channels
// double-clicked in the tree, nine windows, one channel closed again. In the test run it checks
// that the streams draw; scripts/screenshots runs it under Xvfb into docs/screenshots.
#include <QAbstractButton>
#include <QButtonGroup>
#include <QtTest>

#include "cclient.h"
#include "cdevicemanager.h"
#include "cdevicetree.h"
#include "cdisplaybox.h"
#include "cinitlanguage.h"
#include "cmainwindow.h"
#include "cmonitorpanel.h"
#include "cmonitortoolbar.h"
#include "cmyfilterproxymodel.h"
#include "cmyfiltertreeview.h"
#include "cnode.h"
#include "corsett_control.h"
#include "cvideownd.h"
#include "modalseam.h"
#include "shippedskin.h"
#include "testpaths.h"

class TestLiveScreenshots : public QObject
{
    Q_OBJECT

    static int drawing()
    {
        int n = 0;
        for (const CorsettControl::StreamInfo &s : CorsettControl::streams())
            n += s.framesDrawn > 2 ? 1 : 0;
        return n;
    }
    void shoot(CMainWindow &w, const QString &name)
    {
        QTest::qWait(300); // a few more pictures of each stream
        const QImage shot = w.grab().toImage();
        QVERIFY(shot.save(clienttest::screenshotDir() + "/" + name));
    }

private slots:
    void initTestCase()
    {
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
        QVERIFY(clienttest::applyShippedSkin());
        CorsettControl::reset();
        CorsettControl::setScheduleEnabled(false);
        CClient::instance()->init();
        QVERIFY(CClient::instance()->login("127.0.0.1", "9000", "admin", "admin123") >= 0);
    }
    void cleanupTestCase()
    {
        CClient::instance()->onCloseVideoAll();
        CClient::release();
        CInitLanguage::release();
    }

    void operatorRoad()
    {
        CMainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        CMonitorPanel *panel = w.monitorPanel();
        CMyFilterTreeView *view = panel->deviceTree()->view();
        CVideoWnd *grid = panel->displayBox()->videoWnd();
        for (const char *id : {"D1001C01", "D1002C02", "D2001C01"}) {
            CChannel *ch = CDeviceManager::getChannel(QString::fromLatin1(id));
            QVERIFY(ch);
            view->setCurrentSourceIndex(ch->item(SlotLive)->index());
            const QModelIndex row = view->filterProxy()->mapFromSource(ch->item(SlotLive)->index());
            view->scrollTo(row);
            // As a person double-clicks: press and release, then the double click and its release.
            const QPoint at = view->visualRect(row).center();
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
        }
        QTRY_COMPARE_WITH_TIMEOUT(drawing(), 3, 120000);
        shoot(w, "live-1-three-channels.png");

        QAbstractButton *nine = panel->displayBox()->toolBar()->splitGroup()->button(9);
        QVERIFY(nine);
        QTest::mouseClick(nine, Qt::LeftButton);
        QCOMPARE(grid->GetPageWndCount(0), 9);
        QTRY_COMPARE_WITH_TIMEOUT(drawing(), 3, 120000);
        shoot(w, "live-2-nine-windows.png");

        panel->displayBox()->onCloseVideo(grid->GetWndHandle(1));
        QTRY_COMPARE(int(CorsettControl::streams().size()), 2);
        shoot(w, "live-3-one-closed.png");

        // A second page of windows: the page tabs with their close button.
        CClient::instance()->localSettings().MultiPage = true;
        grid->SetActiveWnd(grid->GetWndCount() - 1, false);
        grid->ActiveNext(true);
        CClient::instance()->localSettings().MultiPage = false;
        QCOMPARE(grid->GetPageCount(), 2);
        QCOMPARE(grid->GetCurrentPage(), 1);
        shoot(w, "live-4-second-page.png");
    }
};

QTEST_MAIN(TestLiveScreenshots)
#include "tst_livescreenshots.moc"
