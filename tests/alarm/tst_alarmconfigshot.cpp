// The alarm configuration page on the demo server with a device chosen and its first channel's
// linkage editor open, grabbed to a PNG file. In the test run it checks that the page draws;
// scripts/screenshots runs it under Xvfb into docs/screenshots.
#include <QApplication>
#include <QDir>
#include <QFile>

#include "calarmconfigpanel.h"
#include "calarmdefinedpanel.h"
#include "cinitlanguage.h"
#include "cmyfiltertreeview.h"
#include "helper_alarmfixture.h"
#include "sampledcolours.h"
#include "shippedskin.h"
#include "testpaths.h"

class TestAlarmConfigShot : public QObject
{
    Q_OBJECT

    AlarmFixture m_fixture;


private slots:
    void initTestCase()
    {
        QVERIFY(m_fixture.setUp());
        QVERIFY(clienttest::applyShippedSkin());
    }
    void cleanupTestCase() { m_fixture.tearDown(); }

    void alarmConfigurationPage()
    {
        CAlarmConfigPanel page;
        page.resize(1100, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.tree()->expandAll();
        const QAbstractItemModel *model = page.tree()->model();
        const QModelIndexList hits =
            model->match(model->index(0, 0), Qt::UserRole + 2, "D1001", 1, Qt::MatchExactly | Qt::MatchRecursive);
        const QModelIndex device = hits.value(0);
        QVERIFY(device.isValid());
        page.tree()->setCurrentIndex(device);
        page.onTreePressed(device);
        CAlarmDefinedPanel *editor = page.form().m_definedTable;
        QCOMPARE(editor->rows().size(), 10);
        editor->drawer()->setCurrentItem(editor->rows().first());
        QTest::qWait(200);
        const QImage shot = page.grab().toImage();
        QVERIFY(clienttest::sampledColours(shot, 25) > 3);
        QVERIFY(shot.save(clienttest::screenshotDir() + "/alarm-config.png"));
    }
};

QTEST_MAIN(TestAlarmConfigShot)
#include "tst_alarmconfigshot.moc"
