// The device alarm window after a search against the demo server, grabbed to a PNG file. In
// the test run it checks that the window draws; scripts/screenshots runs it under Xvfb into
// docs/screenshots.
#include "calarmsearchresultpanel.h"
#include "cdevicealarm.h"
#include "cdevicealarmoption.h"
#include "cinitlanguage.h"
#include "cmyfiltertreeview.h"
#include "corsett_control.h"
#include "helper_alarmclient.h"
#include "sampledcolours.h"
#include "tablemodel.h"
#include "shippedskin.h"
#include "testpaths.h"

#include <QDateEdit>
#include <QtTest>

class TestAlarmWindowShot : public QObject
{
    Q_OBJECT

    AlarmClientFixture m_fixture;


private slots:
    void initTestCase()
    {
        QVERIFY(m_fixture.setUp());
        QVERIFY(clienttest::applyShippedSkin());
        CorsettControl::reloadAlarmHistory();
        // recordings cover the first hours of each slice
        CAlarmSearchResultPanel::setRecordSliceQuery(
            [](const QString &, int, const QDateTime &b, const QDateTime &, QVector<AlarmRecordSpan> *out) {
                out->append({b.toSecsSinceEpoch(), b.toSecsSinceEpoch() + 9000});
                return 1;
            });
    }
    void cleanupTestCase()
    {
        CAlarmSearchResultPanel::setRecordSliceQuery({});
        m_fixture.tearDown();
    }

    void alarmWindowAfterSearch()
    {
        CDeviceAlarm window;
        window.resize(1100, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        CDeviceAlarmOption *option = window.optionPanel();
        option->treeView()->expandAll();
        const QModelIndex ch = findId(option->treeView()->model(), "D1001C01");
        option->treeView()->model()->setData(ch, Qt::Checked, Qt::CheckStateRole);
        option->onClickTree(ch);
        option->dateEdit()->setDate(QDate::currentDate().addDays(-2));
        option->onSearched();
        QCOMPARE(window.currentTab(), 1);
        QVERIFY(window.resultPanel()->resultModel()->rowCount() > 0);
        QTest::qWait(200);
        const QImage shot = window.grab().toImage();
        QVERIFY(clienttest::sampledColours(shot, 25) > 3);
        QVERIFY(shot.save(clienttest::screenshotDir() + "/device-alarm.png"));
    }
};

QTEST_MAIN(TestAlarmWindowShot)
#include "tst_alarmwindowshot.moc"
