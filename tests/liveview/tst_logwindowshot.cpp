// The log window under the shipped skin and language with alarms that the real alarm manager
// logged from the demo documents, one of them read. In the test run it checks that the title
// and the category labels stand out from their background; scripts/screenshots runs it under
// Xvfb into docs/screenshots.
#include <QLabel>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

#include "alarmoutputs.h"
#include "calarmmanager.h"
#include "cclient.h"
#include "cclientprivate.h"
#include "cdisplaybox.h"
#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "cloginfodlg.h"
#include "cnoticebar.h"
#include "clock.h"
#include "ctitlebar.h"
#include "helper_livefixture.h"
#include "helper_silentsounds.h"
#include "sampledcolours.h"
#include "shippedskin.h"
#include "testpaths.h"
#include "textfit.h"

class TestLogWindowShot : public QObject
{
    Q_OBJECT

    LiveFixture m_fixture;
    SilentSounds m_sounds;
    platform::ManualClock m_clock{QDateTime(QDate(2026, 3, 4), QTime(14, 5, 9))};

private slots:
    void initTestCase()
    {
        CClientPrivate::setAlarmManagerMaker(CAlarmManager::make);
        AlarmSoundPlayer::setInstance(&m_sounds);
        QVERIFY(m_fixture.setUp());
        CClient::instance()->updateDeviceInfo();
        CClient::instance()->loadAlarmConfigs();
        QVERIFY(clienttest::applyShippedSkin());
        platform::setClock(&m_clock);
    }
    void cleanupTestCase()
    {
        m_fixture.tearDown();
        platform::setClock(nullptr);
        AlarmSoundPlayer::setInstance(nullptr);
        CClientPrivate::setAlarmManagerMaker(nullptr);
    }

    void logWindow()
    {
        auto *manager = qobject_cast<CAlarmManager *>(CGlobalRegistry::findObject("AlarmManager"));
        QVERIFY(manager);
        CLogInfoDlg dlg;
        QSignalSpy logs(manager, &CAlarmManager::alarmLog);
        manager->onAlarmEmited(enum_P_Client_AlarmMsg(3), "D1001", 0, 1, 0);
        m_clock.advance(81000);
        manager->onAlarmEmited(enum_P_Client_AlarmMsg(2), "D2004", 1, 1, 0);
        m_clock.advance(9000);
        manager->onAlarmEmited(enum_P_Client_AlarmMsg(3), "D1001", 0, 1, 0);
        QCOMPARE(logs.count(), 3);
        dlg.resize(630, 383);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QCOMPARE(dlg.table()->rowCount(), 2);
        dlg.onCellClicked(1, 1);
        QTest::qWait(200);

        const QImage shot = dlg.grab().toImage();
        QVERIFY(shot.save(clienttest::screenshotDir() + "/log-window.png"));
        auto seen = [&](QWidget *w) { return shot.copy(QRect(w->mapTo(&dlg, QPoint()), w->size())); };
        auto *bar = dlg.findChild<CTitleBar *>("DlgTitleBar");
        QVERIFY(bar);
        QCOMPARE(bar->title(), CInitLanguage::instance()->translate("Log.Information"));
        const QRect titleArea(bar->mapTo(&dlg, QPoint()), QSize(bar->width() / 3, bar->height()));
        QVERIFY2(clienttest::textContrast(shot.copy(titleArea)) > 100, "title");
        // Every category label, the checked one and those not chosen.
        for (int category : {0, 1, 2, 6, 3, 4}) {
            QToolButton *b = dlg.categoryButton(category);
            const int contrast = clienttest::textContrast(seen(b));
            QVERIFY2(contrast > 100, qPrintable(QString("%1: %2").arg(b->text()).arg(contrast)));
            QVERIFY2(b->fontMetrics().horizontalAdvance(b->text()) <= b->width(), qPrintable(b->text()));
        }
    }

    // The category strip: in a window wider than they need, the buttons side by side share the
    // strip's whole width, none narrower than 100 (the second and the last 101); at the narrowest
    // the window allows, every text still reads whole (the window widens instead).
    void categoryButtonsHoldTheirWidths()
    {
        CLogInfoDlg dlg;
        dlg.resize(1200, 383);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QWidget *strip = dlg.findChild<QWidget *>("widget");
        QVERIFY(strip);
        QTRY_COMPARE(strip->width(), 1200);
        int right = 0;
        for (int category : {0, 1, 2, 6, 3, 4}) {
            QToolButton *b = dlg.categoryButton(category);
            QCOMPARE(b->x(), right);
            right += b->width();
            const int least = (category == 1 || category == 4) ? 101 : 100;
            QVERIFY2(b->width() >= least, qPrintable(QString("%1: %2").arg(b->text()).arg(b->width())));
        }
        QCOMPARE(right, strip->width());
        dlg.resize(100, 383);
        QTRY_COMPARE(dlg.width(), qMax(dlg.minimumWidth(), dlg.minimumSizeHint().width()));
        QTRY_COMPARE(dlg.categoryButton(4)->geometry().right() + 1, strip->width());
        for (int category : {0, 1, 2, 6, 3, 4}) {
            QToolButton *b = dlg.categoryButton(category);
            const int least = (category == 1 || category == 4) ? 101 : 100;
            QVERIFY2(b->width() >= qMax(least, b->sizeHint().width()),
                     qPrintable(QString("%1: %2").arg(b->text()).arg(b->width())));
            QVERIFY2(b->fontMetrics().horizontalAdvance(b->text()) < b->width(), qPrintable(b->text()));
        }
    }

    // The window the live page opens from its notice bar, in each shipped language: every
    // category and header reads whole at the size it opens with.
    void openedFromTheNoticeBar_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "English";
        QTest::newRow("Chinese") << QString::fromUtf8("简体中文");
    }
    void openedFromTheNoticeBar()
    {
        QFETCH(QString, language);
        QTemporaryDir dir;
        QVERIFY(clienttest::initLanguageFolder(dir.path(), language));
        CDisplayBox box;
        box.resize(1100, 750);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QTest::mousePress(box.noticeBar(), Qt::LeftButton);
        CLogInfoDlg *dlg = box.logInfoDlg();
        QVERIFY(dlg);
        QVERIFY(QTest::qWaitForWindowExposed(dlg));
        const QString fit = clienttest::screenFit(dlg);
        QVERIFY2(fit.isEmpty(), qPrintable(QString("%1x%2: %3").arg(dlg->width()).arg(dlg->height()).arg(fit)));
        for (int category : {0, 1, 2, 6, 3, 4}) {
            QToolButton *b = dlg->categoryButton(category);
            QVERIFY2(clienttest::widgetFit(b).isEmpty(), qPrintable(clienttest::widgetFit(b)));
        }
        dlg->hide();
    }
};

QTEST_MAIN(TestLogWindowShot)
#include "tst_logwindowshot.moc"
