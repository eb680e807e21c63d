// The playback window maximised on a 1920 x 1080 screen, under the shipped skin in each shipped
// language: the result list's numbers and the time line's hour labels read whole.
#include <QMessageBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include "cclient.h"
#include "cinitlanguage.h"
#include "corsett_control.h"
#include "cplaybackpanel.h"
#include "csearchresultpanel.h"
#include "ctimeaxle.h"
#include "ctimepanel.h"
#include "demologin.h"
#include "helper_panelfixture.h"
#include "modalseam.h"
#include "shippedskin.h"
#include "testpaths.h"
#include "textfit.h"
#include "runday.h"

class TestPlaybackFit : public QObject
{
    Q_OBJECT

    // Today stays the day the run began on, also past midnight.
    clienttest::RunDay m_runDay;
private slots:
    void initTestCase()
    {
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
        QVERIFY(clienttest::applyShippedSkin());
    }
    void cleanupTestCase()
    {
        CClient::release();
        CInitLanguage::release();
        ModalSeam::setAnswerer({});
    }

    void maximised_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "English";
        QTest::newRow("Chinese") << QString::fromUtf8("简体中文");
    }
    void maximised()
    {
        QFETCH(QString, language);
        QTemporaryDir dir;
        QVERIFY(clienttest::initLanguageFolder(dir.path(), language));
        // Logged in in that language, as the program starts.
        CClient::release();
        QVERIFY(clienttest::logInToDemo());
        CClient::instance()->m_serverVersion = "20190520";
        // A busy channel: more than a hundred recordings today, five minutes apart.
        QList<CorsettControl::RecordEntry> records;
        for (int i = 0; i < 130; ++i) {
            CorsettControl::RecordEntry e;
            e.begin = QDateTime(clienttest::today(), QTime(0, 0)).addSecs(i * 300);
            e.end = e.begin.addSecs(240);
            e.sizeKb = 4096;
            e.text = "rec#D1001C02#busy" + QByteArray::number(i) + ".mp4";
            records << e;
        }
        CorsettControl::setRecordCatalogue(QStringLiteral("D1001C02"), 0, records);
        CPlayBackPanel panel;
        panel.setGeometry(0, 0, 1920, 1080);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QVERIFY(panelfixture::tickChannel(&panel, QStringLiteral("D1001C02")));
        panelfixture::searchToday(&panel);
        QCOMPARE(CClient::instance()->recordModel()->rowCount(), 130);

        // The numbers from the top row to the last: three digits as whole as one.
        QTableView *table = panel.resultPanel()->m_searchResultTable;
        for (int row : {0, 130 - 1}) {
            table->scrollTo(table->model()->index(row, 0));
            QCoreApplication::processEvents();
            const QString fit = clienttest::viewFit(table);
            QVERIFY2(fit.isEmpty(), qPrintable(QStringLiteral("row %1: %2").arg(row + 1).arg(fit)));
        }

        // The whole day on the time line: the first and the last "00:00" are not cut by the ends
        // of the ruler.
        CTimeAxle *axle = panel.timeLine()->axle();
        const int label = axle->fontMetrics().tightBoundingRect(QStringLiteral("00:00")).width();
        const QList<QPair<int, int>> runs = panelfixture::timeLabelRuns(axle);
        QVERIFY(runs.size() >= 13);
        for (const QPair<int, int> &run : {runs.first(), runs.last()})
            QVERIFY2(run.second - run.first + 1 >= label - 1,
                     qPrintable(QStringLiteral("a label from %1 to %2 of %3, %4 px of text")
                                    .arg(run.first).arg(run.second).arg(axle->width()).arg(label)));
        CClient::instance()->clearRecordList();
    }
};

QTEST_MAIN(TestPlaybackFit)
#include "tst_playbackfit.moc"
