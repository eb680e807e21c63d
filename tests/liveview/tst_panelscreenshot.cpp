// The live page's PTZ panel with its docked extension and the colour panel, opened from the
// side bar of a window that plays a channel. In the test run it checks how they are placed;
// scripts/screenshots runs it under Xvfb into docs/screenshots.
#include <QAction>
#include <QPainter>
#include <QScreen>
#include <QLabel>
#include <QTabBar>
#include <QToolButton>
#include <QtTest>

#include "ccolorcontrolwidget.h"
#include "cclient.h"
#include "cdisplaybox.h"
#include "cfloatingframe.h"
#include "cmonitorpanel.h"
#include "cparalletabbar.h"
#include "ctitlebar.h"
#include "cinitlanguage.h"
#include "corsett_control.h"
#include "cptzctrlpanel.h"
#include "cptzextendpanel.h"
#include "cvideownd.h"
#include "demologin.h"
#include "qsubwidget.h"
#include "sidebar.h"
#include "testpaths.h"

class TestPanelScreenshot : public QObject
{
    Q_OBJECT

    void shoot(const QList<QWidget *> &windows, const QString &name)
    {
        // The surface stops the bar's painting a while after the mouse left it.
        SideBar::instance()->setShowing(true);
        QTest::qWait(200);
        QRect area;
        for (QWidget *w : windows)
            area |= w == windows.first() ? w->frameGeometry() : w->geometry();
        QImage shot = QGuiApplication::primaryScreen()
                          ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                          .toImage();
        if (shot.isNull() || shot.size() != area.size()) {
            // Platforms without a screen grab: the windows drawn one by one.
            shot = QImage(area.size(), QImage::Format_ARGB32);
            shot.fill(Qt::black);
            QPainter p(&shot);
            for (QWidget *w : windows)
                p.drawPixmap(w->geometry().topLeft() - area.topLeft(), w->grab());
        }
        QVERIFY(shot.save(clienttest::screenshotDir() + "/" + name));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(clienttest::logInAfterSkin());
    }
    void cleanupTestCase()
    {
        CClient::instance()->onCloseVideoAll();
        CClient::release();
    }

    void ptzAndColourPanels()
    {
        CDisplayBox box;
        box.setGeometry(60, 60, 900, 620);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        CVideoWnd *grid = box.videoWnd();
        void *hWnd = grid->GetWndHandle(0);
        CClient::instance()->onOpenVideo(hWnd, QStringLiteral("D1001C01"), 1, 1, QString());
        box.onActiveWnd(hWnd);
        QVERIFY(box.ptzExtendPanel()->controlsEnabled());

        SideBar *bar = SideBar::instance();
        QVERIFY(bar);
        bar->show();
        bar->attachTo(grid->GetSubWidget(hWnd));
        bar->setPinned(true);
        bar->updatePosition();
        bar->barActions().at(0)->setChecked(true);
        bar->barActions().at(1)->setChecked(true);

        CPtzCtrlPanel *ptz = SideBar::ptzPanel();
        CColorControlWidget *color = SideBar::colorPanel();
        QVERIFY(ptz->isVisible() && color->isVisible());
        QCOMPARE(ptz->extendPanel(), box.ptzExtendPanel());
        QVERIFY(box.ptzExtendPanel()->isVisible());
        QCOMPARE(box.ptzExtendPanel()->pos(), ptz->geometry().bottomLeft());
        QCOMPARE(ptz->mapToGlobal(QPoint(ptz->width(), 0)), bar->mapToGlobal(QPoint(0, 0)));
        // In the window of their video, not windows of their own.
        for (QWidget *panel : {static_cast<QWidget *>(ptz), static_cast<QWidget *>(color), static_cast<QWidget *>(box.ptzExtendPanel())})
            QCOMPARE(panel->window(), &box);

        QTRY_VERIFY_WITH_TIMEOUT(!CorsettControl::streams().isEmpty()
                                     && CorsettControl::streams().first().framesDrawn > 2,
                                 120000);
        // One picture per panel, each where the side bar puts it in the window.
        bar->barActions().at(1)->setChecked(false);
        shoot({&box}, "ptz-panel.png");
        bar->barActions().at(0)->setChecked(false);
        bar->barActions().at(1)->setChecked(true);
        QVERIFY(ptz->isHidden() && box.ptzExtendPanel()->isHidden());
        shoot({&box}, "colour-panel.png");
        // Under the shipped skin the title bar's buttons stay inside it and no caption is cut.
        const QRect title = color->titleBar()->rect();
        for (QToolButton *b : color->titleBar()->findChildren<QToolButton *>())
            if (b->isVisible())
                QVERIFY2(title.contains(b->geometry()), qPrintable(b->objectName()));
        for (QLabel *caption : {color->m_brightness, color->m_hue, color->m_contrast, color->m_saturation})
            QVERIFY2(caption->contentsRect().width() >= caption->fontMetrics().horizontalAdvance(caption->text()),
                     qPrintable(caption->text()));
        bar->setPinned(false);
        bar->barActions().at(0)->setChecked(false);
        bar->barActions().at(1)->setChecked(false);
        CClient::instance()->onCloseVideo(hWnd);
    }

    // The page tabs' close button shows its cross on the skin's tab bar before any hover.
    void pageTabCloseButtonIsVisible()
    {
        CWndTabBar bar(nullptr);
        bar.resize(400, 24);
        bar.addTab("Main");
        bar.addTab("1");
        bar.setCurrentIndex(1);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QToolButton *close = bar.closeButton();
        QVERIFY(close->isVisible());
        const QImage shot = bar.grab().toImage();
        const QRect r = close->geometry();
        const QColor around = shot.pixelColor(r.left() - 2, r.center().y());
        int standingOut = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                standingOut += qAbs(c.lightness() - around.lightness()) > 80;
            }
        QVERIFY2(standingOut >= 10, qPrintable(QString::number(standingOut)));
    }

    // The device dock's one tab spans the dock without scroll buttons, also after the splitter moved.
    void monitorTabSpansTheDock()
    {
        CMonitorPanel panel;
        panel.resize(1100, 700);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QTabBar *tabs = panel.tabBar();
        for (int width : {0, 320}) {
            if (width)
                panel.onAjustDeviceTree(width, 1);
            QCoreApplication::processEvents();
            QCOMPARE(tabs->tabRect(0).width(), width ? width : panel.deviceTreeDock()->width());
            for (QToolButton *b : tabs->findChildren<QToolButton *>())
                QVERIFY(!b->isVisible());
        }
    }
};

QTEST_MAIN(TestPanelScreenshot)
#include "tst_panelscreenshot.moc"
