// The scheduled tour dialog and the tour task editor against the demo server, in the shipped
// language and skin, grabbed to PNG files. In the test run it checks that both draw;
// scripts/screenshots runs it under Xvfb into docs/screenshots.
#include <QtTest>
#include <QComboBox>
#include <QTabBar>

#include "cinitlanguage.h"
#include "cmyfiltertreeview.h"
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
        // The table and the save button keep a visible distance from the window's edges.
        for (const char *name : {"timePlanList", "saveAll"}) {
            auto *w = dialog.findChild<QWidget *>(QString::fromLatin1(name));
            QVERIFY(w);
            const QRect r(w->mapTo(&dialog, QPoint()), w->size());
            const QRect room = dialog.rect().adjusted(3, 0, -3, -3);
            QVERIFY2(room.contains(r), qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 in %6x%7").arg(name)
                                                       .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())
                                                       .arg(dialog.width()).arg(dialog.height())));
        }
    }

    // Before a task is chosen nothing can be added: no task looks chosen, and the device tree
    // looks disabled, its names dimmer than once a task is chosen and none drawn as selected.
    void deviceTreeBeforeATaskIsChosen_data() { languages(); }
    void deviceTreeBeforeATaskIsChosen()
    {
        QFETCH(QString, language);
        QTemporaryDir dir;
        QVERIFY(clienttest::initLanguageFolder(dir.path(), language));
        CTourTaskManagePanel panel;
        panel.resize(984, 682);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        CMyFilterTreeView *tree = panel.deviceList();
        // The task list: no task is drawn as chosen.
        CTourTaskList *tasks = panel.taskList();
        const QImage list = tasks->viewport()->grab().toImage();
        const QRgb listBack = list.pixel(list.width() / 2, list.height() - 3);
        for (int r = 0; r < tasks->topLevelItemCount(); ++r) {
            const QRect row = tasks->visualRect(tasks->model()->index(r, 0)).intersected(list.rect());
            QCOMPARE(clienttest::backgroundColour(list, row), listBack);
        }
        QVERIFY(!tree->isEnabled());
        QAbstractItemModel *model = tree->model();
        QVERIFY(model->rowCount() > 0);
        tree->expandAll();
        QTest::qWait(50);
        QList<QModelIndex> rows;
        for (QModelIndex i = model->index(0, 0); i.isValid() && rows.size() < 6; i = tree->indexBelow(i))
            rows << i;
        auto ratios = [&] {
            const QImage shot = tree->viewport()->grab().toImage();
            QList<double> out;
            for (const QModelIndex &i : rows)
                out << clienttest::textContrastRatio(shot, tree->visualRect(i));
            return out;
        };
        const QImage disabled = tree->viewport()->grab().toImage();
        const QRgb empty = disabled.pixel(disabled.width() / 2, disabled.height() - 3);
        for (const QModelIndex &i : rows) {
            const QRect r = tree->visualRect(i);
            QCOMPARE(clienttest::backgroundColour(disabled, r.intersected(disabled.rect())), empty);
        }
        const QList<double> before = ratios();
        panel.taskList()->setCurrentRow(0);
        QVERIFY(tree->isEnabled());
        QTest::qWait(50);
        const QList<double> after = ratios();
        for (int k = 0; k < rows.size(); ++k)
            QVERIFY2(before[k] < after[k] && before[k] >= 3.0,
                     qPrintable(QStringLiteral("%1: %2 disabled, %3 enabled").arg(rows[k].data().toString())
                                    .arg(before[k]).arg(after[k])));
    }
};

QTEST_MAIN(TestTourScreenshots)
#include "tst_tourscreenshots.moc"
