// Quitting the logged-in program: the alarm page's edits not applied are settled first, the
// window manager's close (Alt+F4) ends the program the way the title bar's close does, in
// compact mode too, and recordings that run end with the event loop.
#include <QtTest>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimeEdit>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWindow>
#include <atomic>
#include <memory>

#include "calarmconfigpanel.h"
#include "cdeccofingpanel.h"
#include "cdigichannelcfgpanel.h"
#include "ctourtasklist.h"
#include "ctourplangroup.h"
#include "ctourtaskmanagepanel.h"
#include "ctabletree.h"
#include "cmyfiltertreeview.h"
#include "modelrows.h"
#include "xmlmonitorscheme.h"
#include "decoderchannelrecords.h"
#include "xmldecoderdocuments.h"
#include "cclient.h"
#include "cclientprivate.h"
#include "cdevicemanager.h"
#include "cdisplaybox.h"
#include "cglobalregistry.h"
#include "ccontralpanel.h"
#include "cinitlanguage.h"
#include "clock.h"
#include "clocalconfigpanel.h"
#include "localsettings.h"
#include "cmainwindow.h"
#include "cmaintabbar.h"
#include "clocalconfigpanel.h"
#include "cmodifypwdlg.h"
#include "cmonitorpanel.h"
#include "cnvddevicehandle.h"
#include "corsett_control.h"
#include "cplaywndinfo.h"
#include "cplaybackpanel.h"
#include "ctoolpanel.h"
#include "helper_mainclicks.h"
#include "cvideownd.h"
#include "decodercall.h"
#include "invokebyname.h"
#include "launcher.h"
#include "modalseam.h"
#include "playbacktask.h"
#include "programend.h"
#include "tablemodel.h"
#include "testpaths.h"

using mainclicks::clickOn;
using mainclicks::addCameraToFirstWindow;
using mainclicks::chooseTask;
using mainclicks::controlItem;
using mainclicks::openTourPage;
using mainclicks::reveal;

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

    // Opens the alarm page from the control panel and ticks "cover previous": an edit of
    // AlarmGlobal that waits for Apply.
    static CAlarmConfigPanel *editAlarmPage(CMainWindow &w)
    {
        w.switchPanel(4);
        clickOn(w, controlItem(w, CContralPanel::AlarmItem));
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

    // Opens the local page from the control panel and picks another map type with the keyboard:
    // a change that needs a restart, not applied. Null when the page or a second type is missing.
    static CLocalConfigPanel *changeMapType(CMainWindow &w)
    {
        w.switchPanel(4);
        clickOn(w, controlItem(w, CContralPanel::LocalConfigItem));
        CLocalConfigPanel *page = w.controlPanel()->localConfigPanel();
        if (!page || !page->isVisible() || page->m_cmbMap->count() < 2)
            return nullptr;
        page->m_cmbMap->setFocus();
        QTest::keyClick(page->m_cmbMap, page->m_cmbMap->currentIndex() == 0 ? Qt::Key_Down : Qt::Key_Up);
        return page;
    }

    // The channels of the first window of the server's task of that id.
    static QByteArrayList serverChannels(int taskId)
    {
        XMLMonitorScheme server;
        QByteArrayList out;
        if (server.Parse(CorsettControl::document(1).constData()) != 0)
            return out;
        const MonitorTask *task = server.FindTaskById(taskId);
        const MonitorWindow *first = task ? task->Window(0) : nullptr;
        for (int c = 0; first && c < first->ChannelCount(); ++c)
            out << QByteArray(first->Channel(c)->id);
        return out;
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

    // The alarm page shown again from its tab while it holds edits not applied: the question
    // comes once the page switch has returned, so the window paints the alarm page behind it,
    // not the live view it left, standing still. Discard lets the server's copy in.
    void alarmEditsAskedOnceThePageIsOnShow()
    {
        CMainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        CAlarmConfigPanel *page = editAlarmPage(w);
        QVERIFY(page);
        const int alarmTab = w.currentTab();
        QVERIFY(alarmTab > 4);
        w.switchPanel(0);
        QVERIFY(!page->isVisible());

        int asked = 0;
        bool painted = false;
        ModalSeam::clearRequests();
        ModalSeam::setAnswerer([&](const ModalRequest &r) {
            if (r.text != kAsk)
                return int(QMessageBox::Ok);
            ++asked;
            painted = page->isVisible() && page->updatesEnabled() && w.monitorPanel()->isHidden();
            return int(QMessageBox::Discard);
        });
        const auto restoreAnswers = qScopeGuard([] {
            ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
        });
        clickOn(w, w.tabBar()->tab(alarmTab));
        QVERIFY(page->isVisible());
        QTRY_COMPARE(asked, 1);
        QVERIFY2(painted, "the question stood while the page switch held the window's painting");
        QTRY_VERIFY(!page->globalChanged());
        QCoreApplication::processEvents();
        QCOMPARE(asked, 1);
    }

    // Every page that holds work not saved is asked for at the quit, as the alarm page is: a
    // tour task edited on the Tour page, a scheme edited on the TV wall page, the digital
    // channel dialog's edits. Saved, the work reaches the server or the decoder and the program
    // ends; discarded, nothing is sent; cancelled, the program stays with the page and its work.
    void everyPageWithUnsavedWorkIsAskedAtQuit_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("choice");
        for (const char *page : {"tour", "scheme", "channels"})
            for (const char *choice : {"save", "discard", "cancel"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(page, choice))) << page << choice;
    }
    void everyPageWithUnsavedWorkIsAskedAtQuit()
    {
        QFETCH(QString, page);
        QFETCH(QString, choice);
        CorsettControl::reset();
        QVERIFY(CClient::instance()->login("127.0.0.1", "9000", "admin", "admin123") >= 0);
        CMainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.switchPanel(4);
        QWidget *shown = nullptr;
        QString asked;
        int save = QMessageBox::Save;
        CDecCofingPanel *wall = nullptr;
        CDigiChannelCfgPanel *channels = nullptr;
        QRect placed;
        if (page == QLatin1String("tour")) {
            CTourTaskManagePanel *tour = openTourPage(w);
            QVERIFY(tour);
            QVERIFY(chooseTask(w, tour, 0));
            QVERIFY(addCameraToFirstWindow(w, tour, QStringLiteral("D2002C02")));
            QVERIFY(tour->hasUnsavedWork());
            shown = tour;
            asked = QStringLiteral("Tip.There are unsaved touring configurations");
        } else {
            clickOn(w, controlItem(w, CContralPanel::TVWallItem));
            wall = w.controlPanel()->tvWallPanel();
            QVERIFY(wall && wall->isVisible());
            shown = wall;
            if (page == QLatin1String("scheme")) {
                wall->m_btnModify->click();
                placed = wall->currentProgram()->windows.first()->rect;
                wall->currentProgram()->windows.first()->rect.translate(40, 10); // as a drag of its box does
                asked = QStringLiteral("Tip.Current Scheme has not been saved, do you want to save it or not?");
                save = QMessageBox::Apply;
            } else {
                wall->onShowDigiChlCfg(QStringLiteral("X9001"));
                channels = wall->channelDialog();
                QVERIFY(channels && channels->isVisible());
                channels->m_ckbEnable->click();
                asked = QStringLiteral("Tip.The channel configuration of %1 has changes that are not saved. Save them?")
                            .arg(CDeviceManager::getDeviceName(QStringLiteral("X9001")));
            }
        }
        // The tour task and the channel dialog's edits left for the live view; the scheme's
        // quit from its page (leaving it asks at once).
        if (page != QLatin1String("scheme")) {
            w.switchPanel(0);
            QVERIFY(!shown->isVisible());
            QCoreApplication::processEvents();
        }
        const auto enabledOnDecoder = [] {
            DigitalChannelConfig r;
            std::memset(&r, 0, sizeof r);
            const QByteArray bytes = CorsettControl::configBlock(12, QStringLiteral("X9001"), 0);
            if (bytes.size() == int(sizeof r))
                std::memcpy(&r, bytes.constData(), sizeof r);
            return int(r.enabled);
        };
        const int enabledBefore = enabledOnDecoder();
        const QByteArray schemesBefore = CorsettControl::document(6);
        // The operator minimised the channel dialog: a quit it holds brings it back.
        if (channels) {
            channels->showMinimized();
            QVERIFY(channels->isMinimized());
        }

        const int answer = choice == QLatin1String("save") ? save
            : choice == QLatin1String("discard")           ? int(QMessageBox::Discard)
                                                           : int(QMessageBox::Cancel);
        CorsettControl::clearCalls();
        ModalSeam::clearRequests();
        answerQuitWith(answer);
        clickOn(w, w.titleBar()->closeButton());

        const QStringList told = texts();
        QCOMPARE(told.count(asked), 1);
        const bool quits = choice != QLatin1String("cancel");
        QCOMPARE(w.isVisible(), !quits);
        const bool saved = choice == QLatin1String("save");
        if (page == QLatin1String("tour")) {
            QCOMPARE(serverChannels(1).contains("D2002C02"), saved);
        } else if (page == QLatin1String("scheme")) {
            QByteArray rect = QByteArray("left=\"") + QByteArray::number(placed.left() + 40) + "\" top=\"" + QByteArray::number(placed.top() + 10);
            QCOMPARE(CorsettControl::document(6).contains(rect), saved);
            if (!saved)
                QCOMPARE(CorsettControl::document(6), schemesBefore);
        } else {
            QCOMPARE(enabledOnDecoder() != enabledBefore, saved);
        }
        if (quits)
            return;
        // The page is shown with its work, and the next quit asks again.
        QVERIFY(shown->isVisible());
        if (wall)
            QVERIFY(wall->hasUnsavedWork());
        if (channels) {
            QVERIFY(channels->isVisible());
            QVERIFY2(!channels->isMinimized(), "the channel dialog holding the quit stays minimised");
        }
        ModalSeam::clearRequests();
        answerQuitWith(QMessageBox::Discard);
        clickOn(w, w.titleBar()->closeButton());
        QVERIFY(!w.isVisible());
        QCOMPARE(texts().count(asked), 1);
    }

    // Tour tasks edited on the Tour page and left, each with the page's own editing, while the
    // operator moves to another task (and saves that one alone): the quit asks for them, and
    // Save uploads every task with edits, whichever task is on view.
    void everyEditedTourTaskIsAskedForAndSavedAtQuit_data()
    {
        QTest::addColumn<bool>("otherSaved"); // the other task edited and saved with Save current
        QTest::addColumn<int>("answer");
        QTest::newRow("other task chosen, save") << false << int(QMessageBox::Save);
        QTest::newRow("other task saved alone, save") << true << int(QMessageBox::Save);
        QTest::newRow("other task saved alone, discard") << true << int(QMessageBox::Discard);
        QTest::newRow("other task saved alone, cancel") << true << int(QMessageBox::Cancel);
    }
    void everyEditedTourTaskIsAskedForAndSavedAtQuit()
    {
        QFETCH(bool, otherSaved);
        QFETCH(int, answer);
        CorsettControl::reset();
        QVERIFY(CClient::instance()->login("127.0.0.1", "9000", "admin", "admin123") >= 0);
        CMainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        CTourTaskManagePanel *tour = openTourPage(w);
        QVERIFY(tour);
        QVERIFY(tour->taskList()->topLevelItemCount() > 2);
        QVERIFY(chooseTask(w, tour, 0));
        const int edited = tour->currentTask()->Id();
        QVERIFY(addCameraToFirstWindow(w, tour, QStringLiteral("D2002C02")));
        QVERIFY(chooseTask(w, tour, 1));
        const int other = tour->currentTask()->Id();
        if (otherSaved) {
            QVERIFY(addCameraToFirstWindow(w, tour, QStringLiteral("D2001C01")));
            QToolButton *saveCurrent = nullptr;
            for (QToolButton *b : tour->findChildren<QToolButton *>(QStringLiteral("BtnBottom")))
                if (b->text() == CInitLanguage::text("Monitor.SaveCurrent"))
                    saveCurrent = b;
            reveal(saveCurrent);
            clickOn(w, saveCurrent);
            QVERIFY(texts().contains(QStringLiteral("Tip.Upload successfully!")));
        }
        ModalSeam::clearRequests();
        w.switchPanel(0);
        QCOMPARE(serverChannels(other).contains("D2001C01"), otherSaved);
        QVERIFY(!serverChannels(edited).contains("D2002C02"));

        answerQuitWith(answer);
        clickOn(w, w.titleBar()->closeButton());
        const QString asked = QStringLiteral("Tip.There are unsaved touring configurations");
        QCOMPARE(texts().count(asked), 1);
        const bool quits = answer != QMessageBox::Cancel;
        QCOMPARE(w.isVisible(), !quits);
        QCOMPARE(serverChannels(edited).contains("D2002C02"), answer == QMessageBox::Save);
        QCOMPARE(serverChannels(other).contains("D2001C01"), otherSaved);
        if (quits)
            return;
        QVERIFY(tour->isVisible());
        QVERIFY(tour->hasUnsavedWork());
    }

    // The scheduled tours dialog open from the Tour page with a time window added and not
    // saved when the program is closed: it is asked for over the dialog. Saved, the plan file
    // holds the window and the program ends; discarded, it ends with nothing written;
    // cancelled, the program and the dialog stay with the window.
    void unsavedScheduledToursAreAskedAtQuit_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("save") << int(QMessageBox::Save);
        QTest::newRow("discard") << int(QMessageBox::Discard);
        QTest::newRow("cancel") << int(QMessageBox::Cancel);
    }
    void unsavedScheduledToursAreAskedAtQuit()
    {
        QFETCH(int, answer);
        CorsettControl::reset();
        QVERIFY(CClient::instance()->login("127.0.0.1", "9000", "admin", "admin123") >= 0);
        QFile::remove(CTourPlanGroup::planFilePath());
        CTourPlanGroup group;
        CGlobalRegistry::instance()->m_tourPlanGroup = &group;
        const auto forget = qScopeGuard([] { CGlobalRegistry::instance()->m_tourPlanGroup = nullptr; });
        CMainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        CTourTaskManagePanel *tour = openTourPage(w);
        QVERIFY(tour);
        QToolButton *plans = nullptr;
        for (QToolButton *b : tour->findChildren<QToolButton *>(QStringLiteral("BtnBottom")))
            if (b->text() == CInitLanguage::text("TourPlanGroup.ConfigureScheduledTour"))
                plans = b;
        reveal(plans);
        clickOn(w, plans);
        QVERIFY(group.isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(&group));
        group.findChild<QTimeEdit *>(QStringLiteral("startTime"))->setTime(QTime(6, 0));
        group.findChild<QTimeEdit *>(QStringLiteral("endTime"))->setTime(QTime(7, 0));
        QTest::mouseClick(group.findChild<QPushButton *>(QStringLiteral("addTimeTask")), Qt::LeftButton);
        QVERIFY(group.hasUnsavedEdits());

        ModalSeam::clearRequests();
        answerQuitWith(answer);
        clickOn(w, w.titleBar()->closeButton());
        const QString asked = QStringLiteral("Tip.The scheduled tours have changes that are not saved. Save them?");
        QCOMPARE(texts().count(asked), 1);
        const ModalRequest question = ModalSeam::requests().at(texts().indexOf(asked));
        QCOMPARE(question.parent.data(), static_cast<QWidget *>(&group));
        const bool quits = answer != QMessageBox::Cancel;
        QCOMPARE(w.isVisible(), !quits);
        QCOMPARE(group.isVisible(), !quits);
        QFile file(CTourPlanGroup::planFilePath());
        const QByteArray written = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        QCOMPARE(written.contains("\"begin\": \"06:00\""), answer == QMessageBox::Save);
        QCOMPARE(group.hasUnsavedEdits(), !quits);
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

    // A second close while the quit works (the window manager's close, which the quit's waits
    // for decoder work still take) leaves it to the quit under way: nothing is asked or waited
    // for twice, and the program ends once.
    void closeWhileTheQuitRuns()
    {
        CMainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QList<int> slept;
        bool closedAgain = false;
        CMainTitleBar::sleeper = [&](int ms) {
            slept << ms;
            if (!std::exchange(closedAgain, true))
                w.windowHandle()->close();
        };
        const auto noSleep = qScopeGuard([] { CMainTitleBar::sleeper = [](int) {}; });
        w.titleBar()->setTVWallTime(platform::clock()->tickMs());
        ModalSeam::clearRequests();
        clickOn(w, w.titleBar()->closeButton());
        QVERIFY(closedAgain);
        QVERIFY(!w.isVisible());
        QCOMPARE(slept, QList<int>{3000});
        QCOMPARE(texts().count(QStringLiteral("Tip.The system will shut down after 3 seconds!")), 1);
    }

    // A changed password restarts the program through its quit: the alarm edits not applied
    // are asked for first. Cancel keeps this instance, logged in, with no second one started;
    // Discard ends it and starts the new one.
    void passwordChangeTakesTheQuitPath_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("discard") << int(QMessageBox::Discard);
        QTest::newRow("cancel") << int(QMessageBox::Cancel);
    }
    void passwordChangeTakesTheQuitPath()
    {
        QFETCH(int, answer);
        platform::RecordingLauncher launcher;
        platform::ManualClock clock;
        platform::setLauncher(&launcher);
        platform::setClock(&clock);
        const auto restore = qScopeGuard([] {
            platform::setLauncher(nullptr);
            platform::setClock(nullptr);
        });
        CMainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(editAlarmPage(w));
        w.switchPanel(0);

        ModalSeam::clearRequests();
        answerQuitWith(answer);
        CModifyPWDlg dlg;
        dlg.findChild<QLineEdit *>("m_leOldPsw")->setText("admin123");
        dlg.findChild<QLineEdit *>("m_leNewPsw")->setText("secret1");
        dlg.findChild<QLineEdit *>("m_leConfirmPsw")->setText("secret1");
        CorsettControl::scriptResult(QStringLiteral("P_Client_ModifyPassword"), 0);
        dlg.OnBnClickedOk();

        const QStringList told = texts();
        QVERIFY2(told.contains(kAsk), qPrintable(told.join('|')));
        QVERIFY(told.indexOf("Tip.Success to modify password,Please login again!") < told.indexOf(kAsk));
        const bool quits = answer == QMessageBox::Discard;
        QCOMPARE(w.isVisible(), !quits);
        QCOMPARE(launcher.requests().size(), quits ? 1 : 0);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    }

    // The restart the local settings offer after a change of map type or language is the
    // operator's quit too: the alarm edits not applied are asked for first. Cancel keeps this
    // instance running with the settings saved; Discard ends it for the restart.
    void settingsRestartTakesTheQuitPath_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("discard") << int(QMessageBox::Discard);
        QTest::newRow("cancel") << int(QMessageBox::Cancel);
    }
    void settingsRestartTakesTheQuitPath()
    {
        QFETCH(int, answer);
        LocalSettings &settings = CClient::instance()->localSettings();
        const int mapType = settings.MapType;
        const auto restore = qScopeGuard([&settings, mapType] { settings.MapType = mapType; });
        CMainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(editAlarmPage(w));
        CLocalConfigPanel *page = changeMapType(w);
        QVERIFY(page);

        ModalSeam::clearRequests();
        answerQuitWith(answer);
        clickOn(w, page->m_btnApply);
        const QStringList told = texts();
        QVERIFY2(told.join('\n').contains(CInitLanguage::text("Tip.Will you restart now?")), qPrintable(told.join('|')));
        QVERIFY2(told.contains(kAsk), qPrintable(told.join('|')));
        const bool quits = answer == QMessageBox::Discard;
        QCOMPARE(w.isVisible(), !quits);
        QCOMPARE(settings.MapType, page->m_cmbMap->currentIndex()); // saved either way
        if (quits) {
            // Let the application's own loop run once: the restart's exit ends it at once.
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
            QCoreApplication::exec();
        }
    }

    // The other restarts the program offers end it through its quit too: a map type applied on
    // the local settings page (OK to the restart), and the server's word that the user was
    // changed. A tour task edited and left is asked for first; Save uploads it and the program
    // restarts, Cancel keeps this instance with the task's edits on show.
    void otherRestartsTakeTheQuitPath_data()
    {
        QTest::addColumn<bool>("fromServer");
        QTest::addColumn<int>("answer");
        QTest::newRow("local settings, save") << false << int(QMessageBox::Save);
        QTest::newRow("local settings, discard") << false << int(QMessageBox::Discard);
        QTest::newRow("local settings, cancel") << false << int(QMessageBox::Cancel);
        // The server's question is asked once a run: one row.
        QTest::newRow("user changed on the server, save") << true << int(QMessageBox::Save);
    }
    void otherRestartsTakeTheQuitPath()
    {
        QFETCH(bool, fromServer);
        QFETCH(int, answer);
        CorsettControl::reset();
        QVERIFY(CClient::instance()->login("127.0.0.1", "9000", "admin", "admin123") >= 0);
        LocalSettings &settings = CClient::instance()->localSettings();
        const int mapType = settings.MapType;
        const auto restoreMap = qScopeGuard([&settings, mapType] {
            settings.MapType = mapType;
            CClient::instance()->applyLocalSettings();
        });
        CMainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        CTourTaskManagePanel *tour = openTourPage(w);
        QVERIFY(tour);
        QVERIFY(chooseTask(w, tour, 0));
        const int edited = tour->currentTask()->Id();
        QVERIFY(addCameraToFirstWindow(w, tour, QStringLiteral("D2002C02")));
        QVERIFY(!serverChannels(edited).contains("D2002C02"));

        CLocalConfigPanel *local = nullptr;
        w.switchPanel(0);
        QVERIFY(!tour->isVisible());
        if (!fromServer) {
            w.switchPanel(4);
            clickOn(w, controlItem(w, CContralPanel::LocalConfigItem));
            local = w.controlPanel()->localConfigPanel();
            QVERIFY(local && local->isVisible());
            QVERIFY(local->m_cmbMap->count() > 1);
            reveal(local->m_cmbMap);
            local->m_cmbMap->setFocus();
            QTest::keyClick(QApplication::focusWidget(), local->m_cmbMap->currentIndex() == 0 ? Qt::Key_Down : Qt::Key_Up);
            QVERIFY(local->hasUnappliedEdits());
        }
        QCoreApplication::processEvents();

        ModalSeam::clearRequests();
        const QString restart = QStringLiteral("Tip.Will you restart now?");
        const QString asked = QStringLiteral("Tip.There are unsaved touring configurations");
        ModalSeam::setAnswerer([answer](const ModalRequest &r) {
            return int(r.buttons.testFlag(QMessageBox::Discard) ? answer : QMessageBox::Ok);
        });
        // The restart ends the event loop it runs in with the restart code; a restart the
        // operator stays from leaves it to the step queued after it.
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&] {
            if (fromServer) {
                CClient::instance()->clientPrivate()->forgetRestartPrompts();
                CorsettControl::pushMessage(4, 0, QByteArray(), 0, QByteArray());
            } else {
                reveal(local->m_btnApply);
                clickOn(w, local->m_btnApply);
                QTimer::singleShot(0, &loop, [&loop] { loop.exit(-1); });
            }
        });
        const int code = loop.exec();
        const bool restarts = answer != QMessageBox::Cancel;
        if (code == CLocalConfigPanel::RestartCode) {
            // Later loops of this run must not end at once.
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
            QCoreApplication::exec();
        }
        const QStringList told = texts();
        QVERIFY2(told.filter(restart).size() == 1, qPrintable(told.join('|')));
        QCOMPARE(told.count(asked), 1);
        QVERIFY(told.indexOf(asked) > told.indexOf(told.filter(restart).first()));
        QCOMPARE(code, restarts ? CLocalConfigPanel::RestartCode : -1);
        QCOMPARE(w.isVisible(), !restarts);
        QCOMPARE(serverChannels(edited).contains("D2002C02"), answer == QMessageBox::Save);
        if (restarts)
            return;
        QVERIFY(tour->isVisible());
        QVERIFY(tour->hasUnsavedWork());
    }

    // The local settings applied at the quit's own question, with a change that needs a
    // restart: Ok on "Will you restart now?" is kept until the quit ends, which then ends with
    // the restart; a later page's Cancel keeps this instance, and nothing restarts it.
    void settingsAppliedAtTheQuitRestart_data()
    {
        QTest::addColumn<int>("alarmAnswer");
        QTest::newRow("quit ends") << int(QMessageBox::Discard);
        QTest::newRow("alarm page cancels") << int(QMessageBox::Cancel);
    }
    void settingsAppliedAtTheQuitRestart()
    {
        QFETCH(int, alarmAnswer);
        LocalSettings &settings = CClient::instance()->localSettings();
        const int mapType = settings.MapType;
        const auto restore = qScopeGuard([&settings, mapType] { settings.MapType = mapType; });
        CMainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(editAlarmPage(w));
        CLocalConfigPanel *page = changeMapType(w);
        QVERIFY(page);
        QVERIFY(page->hasUnappliedEdits());

        ModalSeam::clearRequests();
        // The local page's question is answered Apply, the alarm page's as the row says, the
        // restart's Ok.
        ModalSeam::setAnswerer([alarmAnswer](const ModalRequest &r) {
            if (r.text == QLatin1String(kAsk))
                return alarmAnswer;
            return int(r.buttons.testFlag(QMessageBox::Apply) ? QMessageBox::Apply : QMessageBox::Ok);
        });
        // The close is clicked within the application's own loop, which returns the end's code;
        // an instance kept running is left after a while.
        QTimer::singleShot(0, &w, [&w] { clickOn(w, w.titleBar()->closeButton()); });
        QTimer stay;
        stay.setSingleShot(true);
        connect(&stay, &QTimer::timeout, qApp, [] { QCoreApplication::exit(0); });
        stay.start(2000);
        const int code = QCoreApplication::exec();
        stay.stop();
        const QStringList told = texts();
        QVERIFY2(told.join('\n').contains(CInitLanguage::text("Tip.Will you restart now?")), qPrintable(told.join('|')));
        QVERIFY2(told.contains(kAsk), qPrintable(told.join('|')));
        QCOMPARE(settings.MapType, page->m_cmbMap->currentIndex()); // saved either way
        const bool ends = alarmAnswer == QMessageBox::Discard;
        QCOMPARE(w.isVisible(), !ends);
        QCOMPARE(code, ends ? int(CLocalConfigPanel::RestartCode) : 0);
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

    // Alt+F4 on the full-screen grid of compact mode takes the quit path as well. What it asks or
    // tells is shown with the main window back and the grid inside it again (a box never sits
    // under the grid, which stays on top), and Cancel leaves the page it concerns on show. With
    // nothing to say, the program ends from compact mode.
    void compactGridCloseTakesTheQuitPath_data()
    {
        QTest::addColumn<bool>("edits");
        QTest::addColumn<bool>("tvWall"); // opened just before: the close waits and says so
        QTest::addColumn<int>("answer");
        QTest::newRow("nothing to ask") << false << false << int(QMessageBox::Ok);
        QTest::newRow("edits, discard") << true << false << int(QMessageBox::Discard);
        QTest::newRow("edits, cancel") << true << false << int(QMessageBox::Cancel);
        QTest::newRow("TV wall just opened") << false << true << int(QMessageBox::Ok);
    }
    void compactGridCloseTakesTheQuitPath()
    {
        QFETCH(bool, edits);
        QFETCH(bool, tvWall);
        QFETCH(int, answer);
        CMainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        CAlarmConfigPanel *page = edits ? editAlarmPage(w) : nullptr;
        QCOMPARE(page != nullptr, edits);
        w.switchPanel(0);
        w.slot_convert();
        const auto normal = qScopeGuard([&w] {
            if (w.isCompactMode())
                w.slot_convert();
        });
        QVERIFY(w.isCompactMode());
        QWidget *grid = w.monitorPanel()->displayBox()->videoWnd();
        QVERIFY(grid->isWindow());
        QVERIFY(QTest::qWaitForWindowExposed(grid));
        QVERIFY(!w.isVisible());
        if (tvWall)
            w.titleBar()->setTVWallTime(platform::clock()->tickMs());

        ModalSeam::clearRequests();
        bool allInView = true;
        ModalSeam::setAnswerer([&](const ModalRequest &r) {
            allInView = allInView && w.isVisible() && !grid->isWindow() && r.parent && r.parent->window() == &w;
            return r.buttons.testFlag(QMessageBox::Discard) ? answer : int(QMessageBox::Ok);
        });
        // The close is taken over: the quit path runs once the window system's event is done.
        QVERIFY(!grid->windowHandle()->close());
        const bool quits = answer != QMessageBox::Cancel;
        if (quits)
            QTRY_VERIFY(!grid->isVisible());
        else
            QTRY_VERIFY(texts().contains(kAsk));
        const QStringList told = texts();
        QCOMPARE(told.contains(kAsk), edits);
        QCOMPARE(told.contains("Tip.The system will shut down after 3 seconds!"), tvWall);
        QCOMPARE(told.isEmpty(), !edits && !tvWall);
        QVERIFY(allInView);
        QCOMPARE(w.isVisible(), !quits);
        QCOMPARE(w.isCompactMode(), told.isEmpty()); // nothing said: the main window never came back
        if (quits)
            return;
        QVERIFY(!grid->isWindow());
        QVERIFY(page->isVisible());
        QVERIFY(page->globalChanged());
    }

    // A live recording that runs at the quit ends as its stop ends it when the event loop ends,
    // while the program's texts and boxes are still there, not only at the client's release.
    void recordingEndsWithTheEventLoop()
    {
        CClient *c = CClient::instance();
        const QString folder = m_dir.path() + QStringLiteral("/Records");
        QVERIFY(QDir().mkpath(folder));
        c->localSettings().RecordPath = folder;
        CMainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        void *h = w.monitorPanel()->displayBox()->videoWnd()->GetWndHandle(0);
        c->onOpenVideo(h, QStringLiteral("D1004C01"));
        CPlayWndInfo *info = CGlobalRegistry::instance()->getPlayWndInfo(h);
        QTRY_VERIFY(info->m_nState == 1 && info->m_nPlayHandle > 0);
        c->onStartLocalRecord(h);
        QVERIFY(info->m_bRecording);
        QSignalSpy logs(c, &CClient::sysLog);
        CorsettControl::clearCalls();

        clickOn(w, w.titleBar()->closeButton());
        QVERIFY(!w.isVisible());
        QVERIFY(invokeByName(qApp, "aboutToQuit", Qt::DirectConnection));
        QVERIFY(!info->m_bRecording);
        QCOMPARE(CorsettControl::calls("P_Client_StopRecord").size(), 1);
        QCOMPARE(logs.size(), 1);
        QVERIFY(CorsettControl::calls("P_Client_Cleanup").isEmpty());
        c->onCloseVideoAll();
    }

    // Calls queued for a decoder (a stream stopped, a window's video changed) when the program
    // is closed are carried out before the decoders' connections are closed, as the worker's
    // tasks are; the calls given after a task the worker no longer runs are not held back by it.
    void queuedDecoderCallsAtQuit_data()
    {
        QTest::addColumn<bool>("running");
        QTest::newRow("worker running") << true;
        QTest::newRow("worker stopped, a task left before the call") << false;
    }
    void queuedDecoderCallsAtQuit()
    {
        QFETCH(bool, running);
        CNvdDeviceHandle::release();
        const auto freshWorker = qScopeGuard([] { CNvdDeviceHandle::release(); });
        CNvdDeviceHandle *worker = CNvdDeviceHandle::instance();
        if (!running) {
            worker->stop();
            MatrixTask task;
            task.deviceId = QStringLiteral("Hall");
            task.kind = 4;
            task.window = 1;
            worker->AddTask(std::move(task));
        }
        CMainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto done = std::make_shared<std::atomic<int>>(0);
        for (int i = 0; i < 3; ++i)
            queueDecoderCall(QStringLiteral("Hall"), [done] {
                QThread::msleep(150);
                ++*done;
            });
        clickOn(w, w.titleBar()->closeButton());
        QVERIFY(!w.isVisible());
        QCOMPARE(done->load(), 3);
    }

    // Decoder tasks still queued when the program ends (a window's video removed, here on
    // decoders that answer at once) are carried out first; those a worker can no longer run
    // are named, not dropped without a word. So whichever way it ends: the close button, the
    // restart the local settings offer, the restart after the server's word that the user was
    // changed.
    void queuedDecoderTasksAtQuit_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("running");
        QTest::newRow("close button, worker running") << "close button" << true;
        QTest::newRow("close button, worker stopped") << "close button" << false;
        QTest::newRow("settings restart, worker running") << "settings restart" << true;
        QTest::newRow("settings restart, worker stopped") << "settings restart" << false;
        // The server's word offers the restart once a run: one row.
        QTest::newRow("server restart, worker stopped") << "server restart" << false;
    }
    void queuedDecoderTasksAtQuit()
    {
        QFETCH(QString, end);
        QFETCH(bool, running);
        const QString english = m_dir.path() + QStringLiteral("/Language/English.lang");
        QVERIFY(QFile::copy(clienttest::appDir("/Language/English.lang"), english));
        CInitLanguage::instance()->init(m_dir.path());
        LocalSettings &settings = CClient::instance()->localSettings();
        const int mapType = settings.MapType;
        const auto keys = qScopeGuard([this, english, &settings, mapType] {
            CNvdDeviceHandle::release();
            QFile::remove(english);
            // Made anew: a language object read again without its file keeps the texts it had,
            // and the tests after this one compare keys.
            CInitLanguage::release();
            CInitLanguage::instance()->init(m_dir.path());
            settings.MapType = mapType;
        });
        CNvdDeviceHandle::release();
        CNvdDeviceHandle *worker = CNvdDeviceHandle::instance();
        if (!running)
            worker->stop();
        CMainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        CLocalConfigPanel *page = nullptr;
        if (end == "settings restart") {
            page = changeMapType(w);
            QVERIFY(page);
            QVERIFY(page->m_cmbMap->currentIndex() != settings.MapType);
        }
        for (const QString &decoder : {QStringLiteral("Hall"), QStringLiteral("Lobby"), QStringLiteral("Hall")}) {
            MatrixTask task;
            task.deviceId = decoder;
            task.kind = 4;
            task.window = 1;
            worker->AddTask(std::move(task));
        }
        ModalSeam::clearRequests();
        if (end == "close button") {
            clickOn(w, w.titleBar()->closeButton());
        } else if (end == "settings restart") {
            clickOn(w, page->m_btnApply);
            QVERIFY(texts().join('\n').contains(CInitLanguage::text("Tip.Will you restart now?")));
        } else {
            CClient::instance()->clientPrivate()->forgetRestartPrompts();
            CorsettControl::pushMessage(4, 0, QByteArray(), 0, QByteArray());
            QTRY_VERIFY(texts().join('\n').contains(CInitLanguage::text("Tip.Will you restart now?")));
        }
        QTRY_VERIFY(!w.isVisible());
        QCOMPARE(worker->pendingTasks(), running ? 0 : 3);
        const QString told = CInitLanguage::instance()->translate(QStringLiteral("Tip.Decoder tasks not run")).arg(QStringLiteral("3"), QStringLiteral("Hall, Lobby"));
        QVERIFY(told.contains(QStringLiteral("Hall, Lobby")));
        QCOMPARE(texts().contains(told), !running);
        if (end != "close button") {
            // Let the application's own loop run once: the restart's exit ends it at once.
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
            QCoreApplication::exec();
        }
    }

    // Downloads running or waiting when the operator ends the program: the quit names them
    // (how many, and their files) and Cancel keeps the program with them running. A quit with no
    // download asks nothing about them.
    void unfinishedDownloadsAreNamedAtQuit_data()
    {
        QTest::addColumn<QString>("close");
        QTest::addColumn<int>("downloads");
        QTest::addColumn<int>("answer");
        QTest::newRow("none") << "close button" << 0 << int(QMessageBox::Ok);
        QTest::newRow("close button, quit") << "close button" << 2 << int(QMessageBox::Ok);
        QTest::newRow("close button, cancel") << "close button" << 2 << int(QMessageBox::Cancel);
        QTest::newRow("Alt+F4, cancel") << "window manager" << 2 << int(QMessageBox::Cancel);
    }
    void unfinishedDownloadsAreNamedAtQuit()
    {
        QFETCH(QString, close);
        QFETCH(int, downloads);
        QFETCH(int, answer);
        const QString english = m_dir.path() + QStringLiteral("/Language/English.lang");
        QVERIFY(QFile::copy(clienttest::appDir("/Language/English.lang"), english));
        CInitLanguage::instance()->init(m_dir.path());
        QTemporaryDir records;
        CClient *client = CClient::instance();
        const QString recordPath = client->localSettings().RecordPath;
        client->localSettings().RecordPath = records.path();
        CorsettControl::setDownloadPace(1000, 1);
        const auto putBack = qScopeGuard([this, english, client, recordPath] {
            TableModel *rows = client->downloadModel();
            while (rows->rowCount() > 0 && client->deleteDownload(rows->index(0, 0), 0)) {
            }
            client->localSettings().RecordPath = recordPath;
            CorsettControl::setDownloadPace(100, 10);
            QFile::remove(english);
            CInitLanguage::release();
            CInitLanguage::instance()->init(m_dir.path());
        });
        const QDateTime now = QDateTime::currentDateTime();
        for (int i = 0; i < downloads; ++i) {
            QPair<QDateTime, QDateTime> range(now.addSecs(-600 * (i + 1)), now.addSecs(-600 * i));
            client->addDownloadTask(QStringLiteral("D1001C01"), range, 0, 0, nullptr, QString());
        }
        client->processDownloadQueue();
        QCOMPARE(CorsettControl::downloads().size(), downloads > 0 ? 1 : 0);
        const QStringList names = client->unfinishedDownloads();
        QCOMPARE(names.size(), downloads);

        CMainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        ModalSeam::clearRequests();
        const QString asked = CInitLanguage::text("Tip.Downloads ended at quit");
        QVERIFY(asked.contains(QStringLiteral("%2")));
        // The question's words between the count and the names.
        const QString words = asked.section(QStringLiteral("%1"), 1).section(QStringLiteral("%2"), 0, 0);
        QVERIFY(!words.isEmpty());
        ModalSeam::setAnswerer([answer, words](const ModalRequest &r) {
            return int(r.text.contains(words) ? answer : QMessageBox::Ok);
        });
        if (close == "window manager")
            w.windowHandle()->close();
        else
            clickOn(w, w.titleBar()->closeButton());

        QStringList told;
        for (const QString &text : texts())
            if (text.contains(words))
                told << text;
        if (downloads == 0) {
            QCOMPARE(told, QStringList());
        } else {
            QCOMPARE(told.size(), 1);
            QCOMPARE(told.first(), QString(asked).arg(QString::number(downloads), names.join(QStringLiteral(", "))));
            for (const QString &name : names)
                QVERIFY2(!name.isEmpty() && told.first().contains(name), qPrintable(told.first()));
        }
        const bool quits = answer != QMessageBox::Cancel;
        QCOMPARE(w.isVisible(), !quits);
        if (!quits) {
            // Nothing was stopped or dropped: the running one writes on, the other waits.
            QCOMPARE(CorsettControl::downloads().size(), 1);
            QCOMPARE(client->unfinishedDownloads(), names);
            QVERIFY(CorsettControl::calls("P_Client_StopDownload").isEmpty());
        }
    }

    // A download kept as MP4 whose conversion is still under way when the operator ends the
    // program (its row says "Converting"): the end of the program cuts the conversion and
    // removes the part of the MP4 written, so the quit names it among the downloads not
    // finished; Cancel keeps the program, and the conversion goes on.
    void convertingDownloadIsNamedAtQuit_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("quit") << int(QMessageBox::Ok);
        QTest::newRow("cancel") << int(QMessageBox::Cancel);
    }
    void convertingDownloadIsNamedAtQuit()
    {
        QFETCH(int, answer);
        const QString english = m_dir.path() + QStringLiteral("/Language/English.lang");
        QVERIFY(QFile::copy(clienttest::appDir("/Language/English.lang"), english));
        CInitLanguage::instance()->init(m_dir.path());
        QTemporaryDir records;
        CClient *client = CClient::instance();
        LocalSettings &settings = client->localSettings();
        const QString recordPath = settings.RecordPath;
        const QString format = settings.VideoStorageFormat;
        settings.RecordPath = records.path();
        settings.VideoStorageFormat = QStringLiteral("mp4");
        CorsettControl::setDownloadPace(10, 50);
        CorsettControl::holdConversions(true);
        const auto putBack = qScopeGuard([this, english, client, recordPath, format] {
            CorsettControl::holdConversions(false);
            TableModel *rows = client->downloadModel();
            while (rows->rowCount() > 0 && client->deleteDownload(rows->index(0, 0), 0)) {
            }
            LocalSettings &settings = client->localSettings();
            settings.RecordPath = recordPath;
            settings.VideoStorageFormat = format;
            CorsettControl::setDownloadPace(100, 10);
            QFile::remove(english);
            CInitLanguage::release();
            CInitLanguage::instance()->init(m_dir.path());
        });
        // Twenty seconds of video: written in a moment.
        const QDateTime now = QDateTime::currentDateTime();
        QPair<QDateTime, QDateTime> range(now.addSecs(-20), now);
        client->addDownloadTask(QStringLiteral("D1001C01"), range, 0, 0, nullptr, QString());
        client->processDownloadQueue();
        QTRY_COMPARE_WITH_TIMEOUT(CorsettControl::heldConversions().size(), 1, 30000);
        QCOMPARE(client->runningConversions(), 1);
        QCOMPARE(client->downloadModel()->index(0, 2).data().toInt(), int(PlaybackTask::ConvertingProgress));
        const QStringList written = QDir(records.path()).entryList({QStringLiteral("*.h264")}, QDir::Files);
        QCOMPARE(written.size(), 1);
        const QString mp4 = written.first().left(written.first().size() - 4) + QStringLiteral("mp4");

        CMainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        ModalSeam::clearRequests();
        const QString asked = CInitLanguage::text("Tip.Downloads ended at quit");
        const QString words = asked.section(QStringLiteral("%1"), 1).section(QStringLiteral("%2"), 0, 0);
        QVERIFY(!words.isEmpty());
        ModalSeam::setAnswerer([answer, words](const ModalRequest &r) {
            return int(r.text.contains(words) ? answer : QMessageBox::Ok);
        });
        clickOn(w, w.titleBar()->closeButton());
        QStringList told;
        for (const QString &text : texts())
            if (text.contains(words))
                told << text;
        QCOMPARE(told, QStringList{QString(asked).arg(QStringLiteral("1"), mp4)});
        const bool quits = answer != QMessageBox::Cancel;
        QCOMPARE(w.isVisible(), !quits);
        if (!quits)
            QCOMPARE(client->runningConversions(), 1);
        CorsettControl::holdConversions(false);
        QTRY_COMPARE_WITH_TIMEOUT(client->runningConversions(), 0, 30000);
    }
};

QTEST_MAIN(TestQuit)
#include "tst_quit.moc"
