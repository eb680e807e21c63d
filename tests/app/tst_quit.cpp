// Quitting the logged-in program: the alarm page's edits not applied are settled first, and the
// window manager's close (Alt+F4) ends the program the way the title bar's close does.
#include <QtTest>
#include <QCheckBox>
#include <QCloseEvent>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWindow>

#include "calarmconfigpanel.h"
#include "cclient.h"
#include "ccontralpanel.h"
#include "cinitlanguage.h"
#include "cmainwindow.h"
#include "corsett_control.h"
#include "cplaybackpanel.h"
#include "ctoolpanel.h"
#include "modalseam.h"
#include "programend.h"

namespace {

QStringList texts()
{
    QStringList out;
    for (const ModalRequest &r : ModalSeam::requests())
        out << r.text;
    return out;
}

// Answers the question that offers Discard with the given button, every other box with OK.
void answerQuitWith(int answer)
{
    ModalSeam::setAnswerer([answer](const ModalRequest &r) {
        return int(r.buttons.testFlag(QMessageBox::Discard) ? answer : QMessageBox::Ok);
    });
}

// A box kept for reuse: a close only hides it (as the decoder display box does).
class HidingBox : public QWidget
{
protected:
    void closeEvent(QCloseEvent *event) override
    {
        event->ignore();
        hide();
    }
};

const char *const kAsk = "Tip.The alarm settings have changes that are not applied. Apply them?";

} // namespace

class TestQuit : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

    // Clicks a widget where the operator sees it in the main window.
    static void clickOn(CMainWindow &w, QWidget *target, QPoint at = QPoint(-1, -1))
    {
        QVERIFY(target && target->isVisible());
        const QPoint global = target->mapToGlobal(at.x() < 0 ? target->rect().center() : at);
        QWidget *hit = w.childAt(w.mapFromGlobal(global));
        QVERIFY2(hit == target || target->isAncestorOf(hit), qPrintable(target->objectName()));
        QTest::mouseClick(hit, Qt::LeftButton, Qt::NoModifier, hit->mapFromGlobal(global));
    }

    // Opens the alarm page from the control panel and ticks "cover previous": an edit of
    // AlarmGlobal that waits for Apply.
    static CAlarmConfigPanel *editAlarmPage(CMainWindow &w)
    {
        w.switchPanel(4);
        CToolPanelItem *item = nullptr;
        for (CToolPanelItem *i : w.controlPanel()->findChildren<CToolPanelItem *>())
            if (i->data(CToolPanelItem::IdRole).toInt() == CContralPanel::AlarmItem)
                item = i;
        clickOn(w, item);
        CAlarmConfigPanel *page = w.controlPanel()->alarmConfigPanel();
        if (!page || !page->isVisible())
            return nullptr;
        QCheckBox *box = page->form().m_ckbAutoCover;
        const bool before = box->isChecked();
        clickOn(w, box, QPoint(8, box->height() / 2));
        if (box->isChecked() == before || !page->globalChanged())
            return nullptr;
        return page;
    }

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
        CMainTitleBar::sleeper = [](int) {};
    }
    void cleanupTestCase() { CClient::release(); }
    void init()
    {
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
        ModalSeam::clearRequests();
        CorsettControl::clearCalls();
    }

    // Alarm settings edited and left for the live view, then the title bar's close: Apply,
    // Discard or Cancel is asked. Apply uploads and ends the program; an upload that fails is
    // told and the program stays with the page and its edit on show, as it does for Cancel.
    void alarmEditsAskAtQuit_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("uploadResult");
        QTest::addColumn<bool>("quits");
        QTest::newRow("apply") << int(QMessageBox::Apply) << 0 << true;
        QTest::newRow("apply, upload refused") << int(QMessageBox::Apply) << -1 << false;
        QTest::newRow("discard") << int(QMessageBox::Discard) << 0 << true;
        QTest::newRow("cancel") << int(QMessageBox::Cancel) << 0 << false;
    }
    void alarmEditsAskAtQuit()
    {
        QFETCH(int, answer);
        QFETCH(int, uploadResult);
        QFETCH(bool, quits);
        CMainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        CAlarmConfigPanel *page = editAlarmPage(w);
        QVERIFY(page);
        const bool edited = page->form().m_ckbAutoCover->isChecked();
        w.switchPanel(0);
        QVERIFY(!page->isVisible());

        CorsettControl::clearCalls();
        ModalSeam::clearRequests();
        if (uploadResult < 0)
            CorsettControl::scriptResult("P_Client_SetServerDocument", uploadResult);
        answerQuitWith(answer);
        clickOn(w, w.titleBar()->closeButton());

        const QStringList told = texts();
        QVERIFY(!told.isEmpty());
        QCOMPARE(told.first(), QString(kAsk));
        QCOMPARE(ModalSeam::requests().first().buttons,
                 QMessageBox::Apply | QMessageBox::Discard | QMessageBox::Cancel);
        QCOMPARE(told.count(kAsk), 1); // showing the page again does not ask once more
        QCOMPARE(w.isVisible(), !quits);
        const int uploads = CorsettControl::calls("P_Client_SetServerDocument").size();
        QCOMPARE(uploads, answer == QMessageBox::Apply ? 1 : 0);
        if (answer == QMessageBox::Apply && quits)
            QVERIFY2(told.contains("Tip.Upload successfully!"), qPrintable(told.join('|')));
        if (quits)
            return;
        if (uploadResult < 0)
            QVERIFY2(told.size() > 1 && !told.contains("Tip.Upload successfully!"), qPrintable(told.join('|')));
        QVERIFY(page->isVisible());
        QCOMPARE(page->form().m_ckbAutoCover->isChecked(), edited);
        QVERIFY(page->globalChanged());

        // Asked again at the next close; discarded, the program ends with nothing uploaded.
        CorsettControl::clearCalls();
        answerQuitWith(QMessageBox::Discard);
        clickOn(w, w.titleBar()->closeButton());
        QVERIFY(!w.isVisible());
        QVERIFY(CorsettControl::calls("P_Client_SetServerDocument").isEmpty());
    }

    // The window manager's close of the main window takes the title bar's path: edits not
    // applied are asked for, the close waits after a fresh TV wall, and every window of the
    // program closes with it. A restart the program decided closes without asking.
    void windowManagerCloseTakesTheQuitPath_data()
    {
        QTest::addColumn<QString>("close");
        QTest::addColumn<int>("answer");
        QTest::newRow("Alt+F4, discard") << "window manager" << int(QMessageBox::Discard);
        QTest::newRow("Alt+F4, cancel") << "window manager" << int(QMessageBox::Cancel);
        QTest::newRow("title bar, discard") << "title bar" << int(QMessageBox::Discard);
        QTest::newRow("restart") << "restart" << int(QMessageBox::Cancel);
    }
    void windowManagerCloseTakesTheQuitPath()
    {
        QFETCH(QString, close);
        QFETCH(int, answer);
        QList<int> slept;
        CMainTitleBar::sleeper = [&slept](int ms) { slept << ms; };
        const auto noSleep = qScopeGuard([] { CMainTitleBar::sleeper = [](int) {}; });
        CMainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(editAlarmPage(w));
        w.switchPanel(1);
        QWidget *playback = w.playbackWindow();
        QVERIFY(playback->isVisible());
        w.titleBar()->setTVWallTime(platform::clock()->tickMs());

        ModalSeam::clearRequests();
        answerQuitWith(answer);
        if (close == "window manager")
            QVERIFY(w.windowHandle()->close() == (answer != QMessageBox::Cancel));
        else if (close == "title bar")
            clickOn(w, w.titleBar()->closeButton());
        else
            ProgramEnd::closeAllWindows();

        const QStringList told = texts();
        const bool asked = close != "restart";
        QCOMPARE(told.contains(kAsk), asked);
        const bool quits = answer != QMessageBox::Cancel || !asked;
        QCOMPARE(w.isVisible(), !quits);
        QCOMPARE(playback->isVisible(), !quits);
        const bool waited = asked && quits;
        QCOMPARE(told.contains("Tip.The system will shut down after 3 seconds!"), waited);
        QCOMPARE(slept, waited ? QList<int>{3000} : QList<int>{});
    }

    // Qt stops closing at the first window that refuses its close; one that only hides (here
    // the modal one, which is closed first) does not keep the main window open.
    void aWindowThatOnlyHidesDoesNotStopTheEnd()
    {
        CMainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        HidingBox box;
        box.setWindowModality(Qt::ApplicationModal);
        box.show();
        QCOMPARE(QApplication::activeModalWidget(), &box);
        clickOn(w, w.titleBar()->closeButton());
        QVERIFY(!box.isVisible());
        QVERIFY(!w.isVisible());
    }
};

QTEST_MAIN(TestQuit)
#include "tst_quit.moc"
