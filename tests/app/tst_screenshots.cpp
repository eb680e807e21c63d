// The main window after logging in to the demo server, grabbed to a PNG file. In the test run
// it checks that the window draws; scripts/screenshots runs it under Xvfb into docs/screenshots.
#include <QtTest>
#include <QStyleOptionToolButton>
#include <QToolButton>

#include "cclient.h"
#include "ccontralpanel.h"
#include "chelpbox.h"
#include "cinitlanguage.h"
#include "clanguagedlg.h"
#include "clocalconfigpanel.h"
#include "cmaintabbar.h"
#include "cmainwindow.h"
#include "cmodifypwdlg.h"
#include "modalseam.h"
#include "sampledcolours.h"
#include "shippedskin.h"
#include "testpaths.h"

class TestScreenshots : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
        QVERIFY(clienttest::applyShippedSkin());
        CClient::instance()->init();
        QCOMPARE(CClient::instance()->login("127.0.0.1", "9000", "admin", "admin123") >= 0, true);
    }
    void cleanupTestCase()
    {
        CClient::release();
        CInitLanguage::release();
    }

    void mainWindowAfterLogin()
    {
        CMainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::qWait(500);
        const QImage shot = w.grab().toImage();
        QCOMPARE(shot.size(), QSize(1100, 750));
        // Something is drawn: more than one colour in the picture.
        QVERIFY(clienttest::sampledColours(shot, 25) > 3);
        QVERIFY(shot.save(clienttest::screenshotDir() + "/main-window.png"));
    }

    // Every page of the control panel open: nine tabs and the window keeps its width, each tab
    // shows its whole text (two lines where one is too wide).
    void mainWindowWithEveryPage()
    {
        CMainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        for (int item : {CContralPanel::AlarmItem, CContralPanel::TourItem, CContralPanel::TVWallItem,
                         CContralPanel::LocalConfigItem})
            w.controlPanel()->onSwitchPanel(item);
        QTest::qWait(300);
        QCOMPARE(w.width(), 1100);
        CMainTabBar *bar = w.tabBar();
        int tabs = 0;
        for (int id = 0; id < 16; ++id) {
            CMainTab *tab = bar->tab(id);
            if (!tab)
                continue;
            ++tabs;
            QToolButton *button = tab->button();
            // The room the style leaves between the button's frame and padding.
            QStyleOptionToolButton option;
            option.initFrom(button);
            option.toolButtonStyle = button->toolButtonStyle();
            const int room = button->width()
                             - button->style()->sizeFromContents(QStyle::CT_ToolButton, &option, QSize(0, 0), button).width();
            for (const QString &line : button->text().split('\n'))
                QVERIFY2(button->fontMetrics().horizontalAdvance(line) <= room, qPrintable(line));
            const QRect inWindow(tab->mapTo(&w, QPoint(0, 0)), tab->size());
            QVERIFY2(w.rect().contains(inWindow), qPrintable(button->text()));
        }
        QCOMPARE(tabs, 9);
        QCOMPARE(bar->tab(8)->button()->text().replace('\n', ' '),
                 CInitLanguage::instance()->translate("Title.LocalConfig"));
        // The picture shows the tab row over the live page.
        w.switchPanel(0);
        QTest::qWait(100);
        const QImage shot = w.grab().toImage();
        QVERIFY(clienttest::sampledColours(shot, 25) > 3);
        QVERIFY(shot.save(clienttest::screenshotDir() + "/main-window-every-page.png"));
    }

    // The control panel and the pages and dialogs it leads to.
    void configPages_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *name : {"control-panel", "local-config", "help-box", "password-dialog", "language-dialog"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void configPages()
    {
        QFETCH(QString, name);
        std::unique_ptr<QWidget> w;
        if (name == "control-panel")
            w.reset(new CContralPanel);
        else if (name == "local-config")
            w.reset(new CLocalConfigPanel);
        else if (name == "help-box")
            w.reset(new CHelpBox);
        else if (name == "password-dialog")
            w.reset(new CModifyPWDlg);
        else
            w.reset(new CLanguageDlg);
        if (name == "control-panel" || name == "local-config")
            w->resize(1100, 700);
        else if (name == "language-dialog")
            w->setFixedSize(200, 120);
        else if (name == "password-dialog") // as the local configuration page sizes it
            w->setFixedSize(w->sizeHint().expandedTo(QSize(240, 144)));
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QTest::qWait(200);
        const QImage shot = w->grab().toImage();
        QVERIFY(clienttest::sampledColours(shot, 5) > 3);
        QVERIFY(shot.save(clienttest::screenshotDir() + "/" + name + ".png"));
    }
};

QTEST_MAIN(TestScreenshots)
#include "tst_screenshots.moc"
