// The main window maximised on a 1920x1080 screen, in English and in Chinese, with a window
// playing: grabbed to docs/screenshots by scripts/screenshots (in the test run it checks that the
// window fills the screen and draws).
#include <QtTest>

#include "cclient.h"
#include "cdisplaybox.h"
#include "cdevicetree.h"
#include "cmainwindow.h"
#include "cmonitorpanel.h"
#include "cmyfiltertreeview.h"
#include "corsett_control.h"
#include "ctitlebar.h"
#include "cvideownd.h"
#include "modalseam.h"
#include "sampledcolours.h"
#include "screenwalk.h"
#include "testpaths.h"

#include <QToolButton>

class TestMaximisedShots : public QObject
{
    Q_OBJECT

    clienttest::WalkLanguage m_language;
    std::unique_ptr<CMainWindow> m_main;

private slots:
    void initTestCase()
    {
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
        m_language.close = [this] {
            CClient::instance()->onCloseVideoAll();
            m_main.reset();
        };
    }
    void cleanupTestCase()
    {
        m_language.close();
        m_language.end();
        ModalSeam::setAnswerer({});
    }

    void mainWindowMaximised_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << clienttest::walkEnglish;
        QTest::newRow("Chinese") << clienttest::walkChinese;
    }
    void mainWindowMaximised()
    {
        QFETCH(QString, language);
        QVERIFY(m_language.use(language));
        m_main.reset(new CMainWindow);
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
        // The title bar's maximise; a screen of another size (the test run's) is given the
        // geometry a 1920x1080 screen gives.
        m_main->titleBar()->maxButton()->click();
        m_main->setGeometry(0, 0, 1920, 1080);
        m_main->monitorPanel()->deviceTree()->view()->expandAll();
        CDisplayBox *box = m_main->monitorPanel()->displayBox();
        void *first = box->videoWnd()->GetWndHandle(0);
        CClient::instance()->onOpenVideo(first, QStringLiteral("D1001C01"), 1, 1, QString());
        QVERIFY(QTest::qWaitFor([] { return !CorsettControl::streams().isEmpty()
                                            && CorsettControl::streams().first().framesDrawn > 2; }, 120000));
        QTest::qWait(200);
        const QImage shot = m_main->grab().toImage();
        QCOMPARE(shot.size(), QSize(1920, 1080));
        QVERIFY(clienttest::sampledColours(shot, 25) > 3);
        const QString name = language == clienttest::walkEnglish ? QStringLiteral("English") : QStringLiteral("Chinese");
        QVERIFY(shot.save(clienttest::screenshotDir() + "/main-window-maximised-" + name + ".png"));
    }
};

QTEST_MAIN(TestMaximisedShots)
#include "tst_maximisedshots.moc"
