// The scheduled tour dialog and the tour task editor against the demo server, in the shipped
// language and skin, grabbed to PNG files. In the test run it checks that both draw;
// scripts/screenshots runs it under Xvfb into docs/screenshots.
#include <QtTest>
#include <QComboBox>
#include <QTabBar>

#include "cinitlanguage.h"
#include "ctourplangroup.h"
#include "ctourtasklist.h"
#include "ctourtaskmanagepanel.h"
#include "cclient.h"
#include "demologin.h"
#include "modalseam.h"
#include "sampledcolours.h"
#include "shippedskin.h"
#include "testpaths.h"
#include "textfit.h"

namespace {


// A picture of more than a few colours: the widget drew.
bool drew(const QImage &shot)
{
    return clienttest::sampledColours(shot, 20) > 3;
}

} // namespace

class TestTourScreenshots : public QObject
{
    Q_OBJECT

    static void languages()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "English";
        QTest::newRow("Chinese") << QString::fromUtf8("简体中文");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(clienttest::logInAfterSkin(clienttest::DemoData::TestCopy));
    }
    void cleanupTestCase()
    {
        CInitLanguage::release();
        CClient::release();
        ModalSeam::setAnswerer({});
    }

    // Both screens in each shipped language: every text shown is whole (buttons, boxes, labels,
    // the table's headers and rows).
    void tourTaskEditor_data() { languages(); }
    void tourTaskEditor()
    {
        QFETCH(QString, language);
        QTemporaryDir dir;
        QVERIFY(clienttest::initLanguageFolder(dir.path(), language));
        CTourTaskManagePanel panel;
        panel.resize(984, 682);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        panel.taskList()->setCurrentRow(0);
        panel.tabBar()->setCurrentIndex(1);
        QTest::qWait(100);
        const QImage shot = panel.grab().toImage();
        QVERIFY(drew(shot));
        if (language == "English")
            QVERIFY(shot.save(clienttest::screenshotDir() + "/tour-task-editor.png"));
        const QString fit = clienttest::screenFit(&panel);
        QVERIFY2(fit.isEmpty(), qPrintable(fit));
    }

    void tourPlanDialog_data() { languages(); }
    void tourPlanDialog()
    {
        QFETCH(QString, language);
        QTemporaryDir dir;
        QVERIFY(clienttest::initLanguageFolder(dir.path(), language));
        CTourPlanGroup dialog;
        dialog.updateTaskNames();
        // Shown, not saved: the plan file stays as it is.
        dialog.monitor()->addPlanTime("Depot", "08:00", "12:00", TourTime::Saved);
        dialog.monitor()->addPlanTime("Depot", "13:30", "18:00", TourTime::Saved);
        dialog.monitor()->addPlanTime(dialog.planNames()->itemText(1), "19:00", "23:00", TourTime::Added);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::qWait(100);
        const QImage shot = dialog.grab().toImage();
        QVERIFY(drew(shot));
        if (language == "English")
            QVERIFY(shot.save(clienttest::screenshotDir() + "/tour-plan-dialog.png"));
        const QString fit = clienttest::screenFit(&dialog);
        QVERIFY2(fit.isEmpty(), qPrintable(fit));
    }
};

QTEST_MAIN(TestTourScreenshots)
#include "tst_tourscreenshots.moc"
