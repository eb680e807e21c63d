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
#include "textfit.h"

#include <QDateEdit>
#include <QHeaderView>
#include <QScrollBar>
#include <QSet>
#include <QTableView>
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

    // In each shipped language under the shipped skin: every header of the result table shows
    // its whole text in the screen's language, and "Yes" stands out from the rows behind it.
    void alarmWindowAfterSearch_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "English";
        QTest::newRow("Chinese") << QString::fromUtf8("简体中文");
    }
    void alarmWindowAfterSearch()
    {
        QFETCH(QString, language);
        QTemporaryDir dir;
        QVERIFY(clienttest::initLanguageFolder(dir.path(), language));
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
        TableModel *model = window.resultPanel()->resultModel();
        QVERIFY(model->rowCount() > 0);
        QTest::qWait(200);
        const QImage shot = window.grab().toImage();
        QVERIFY(clienttest::sampledColours(shot, 25) > 3);
        if (language == "English")
            QVERIFY(shot.save(clienttest::screenshotDir() + "/device-alarm.png"));

        QTableView *table = window.resultPanel()->m_searchResultTable;
        const QString fit = clienttest::viewFit(table);
        QVERIFY2(fit.isEmpty(), qPrintable(fit));
        // The three columns fit across: nothing scrolls sideways over the last row.
        QHeaderView *header = table->horizontalHeader();
        const int across = header->sectionSize(0) + header->sectionSize(1) + header->sectionSizeHint(2);
        QVERIFY(across <= table->viewport()->width());
        QVERIFY2(table->horizontalScrollBar()->maximum() == 0,
                 qPrintable(QStringLiteral("scrolls %1 px").arg(table->horizontalScrollBar()->maximum())));
        for (int c = 0; c < model->columnCount(); ++c) {
            const QString text = model->headerData(c, Qt::Horizontal).toString();
            QVERIFY2(clienttest::hasChinese(text) == (language != "English"), qPrintable(text));
        }
        const QImage rows = table->viewport()->grab().toImage();
        const QString yes = CInitLanguage::instance()->translate("b_Yes");
        QSet<int> parities;
        for (int r = 0; r < model->rowCount(); ++r) {
            const QModelIndex cell = model->index(r, 2);
            if (cell.data().toString() != yes || parities.contains(r % 2))
                continue;
            parities.insert(r % 2);
            const double ratio = clienttest::textContrastRatio(rows, table->visualRect(cell).adjusted(2, 2, -2, -2));
            QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("row %1: %2").arg(r).arg(ratio)));
        }
        QCOMPARE(parities.size(), 2); // a plain row and an alternate one
    }
};

QTEST_MAIN(TestAlarmWindowShot)
#include "tst_alarmwindowshot.moc"
