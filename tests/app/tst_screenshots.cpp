// The main window after logging in to the demo server, grabbed to a PNG file. In the test run
// it checks that the window draws; scripts/screenshots runs it under Xvfb into docs/screenshots.
#include <QtTest>

#include "cclient.h"
#include "ccontralpanel.h"
#include "chelpbox.h"
#include "cinitlanguage.h"
#include "clanguagedlg.h"
#include "clocalconfigpanel.h"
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
        else if (name == "password-dialog")
            w->setFixedSize(240, 144);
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
