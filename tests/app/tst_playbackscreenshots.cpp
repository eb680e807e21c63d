// The playback window as a newcomer meets it: logged in to the demo server, the playback tab
// opened, today searched for one channel, two ranges played and one downloaded. In the test run
// it checks that the ranges play, the file is written, and that the shipped skin shows the
// search buttons whole, the download's name and the bar's unavailable controls; scripts/screenshots
// runs it under Xvfb into docs/screenshots.
#include <QtTest>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QToolButton>

#include "cclient.h"
#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "cmainwindow.h"
#include "cmaintabbar.h"
#include "cmyfiltertreeview.h"
#include "corsett_control.h"
#include "cplaybackbar.h"
#include "cplaybackoption.h"
#include "cplaybackpanel.h"
#include "cplaywndinfo.h"
#include "csearchresultpanel.h"
#include "cvideownd.h"
#include "modalseam.h"
#include "shippedskin.h"
#include "testpaths.h"
#include "modelrows.h"

namespace {

using clienttest::findRow;

} // namespace

class TestPlaybackScreenshots : public QObject
{
    Q_OBJECT

    QTemporaryDir m_records;

    void shoot(QWidget &w, const QString &name)
    {
        QTest::qWait(300); // a few more pictures of each stream
        const QImage shot = w.grab().toImage();
        QVERIFY(shot.save(clienttest::screenshotDir() + "/" + name));
    }
    static int brightest(const QImage &image)
    {
        int most = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                most = qMax(most, QColor(image.pixel(x, y)).lightness());
        return most;
    }
    // The check box of a result row, clicked as the operator does.
    static void tickRow(CPlayBackPanel *panel, int row, bool on)
    {
        QTableView *table = panel->resultPanel()->m_searchResultTable;
        const QModelIndex i = table->model()->index(row, 0);
        table->model()->setData(i, on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
        emit table->clicked(i);
    }

private slots:
    void initTestCase()
    {
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
        QVERIFY(clienttest::applyShippedSkin());
        CorsettControl::reset();
        CorsettControl::setScheduleEnabled(false);
        CClient::instance()->init();
        QVERIFY(CClient::instance()->login("127.0.0.1", "9000", "admin", "admin123") >= 0);
        CClient::instance()->localSettings().RecordPath = m_records.path();
    }
    void cleanupTestCase()
    {
        CClient::instance()->closeAllPlayback();
        CClient::release();
        CInitLanguage::release();
    }

    void operatorRoad()
    {
        CMainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        emit w.findChild<CMainTabBar *>()->tabChanged(1);
        CPlayBackPanel *panel = w.playbackWindow();
        QVERIFY(panel);
        QTRY_VERIFY(panel->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        QCOMPARE(panel->geometry(), w.geometry());

        // Today, one channel, all records.
        CPlaybackOption *page = panel->optionPage();
        QAbstractItemModel *tree = page->m_tree->model();
        const QModelIndex channel = findRow(tree, "D1001C01");
        QVERIFY(channel.isValid());
        tree->setData(channel, Qt::Checked, Qt::CheckStateRole);
        page->onClickTree(channel);
        page->m_dateEdit->setDate(QDate::currentDate());
        page->m_timeBegin->setTime(QTime(8, 0));
        page->m_timeEnd->setTime(QTime(9, 0));
        // The three buttons share one row, each text whole.
        for (QToolButton *b : {page->m_btnSearch, page->m_btnTimeSearch, page->m_btnDownloadByTime}) {
            QVERIFY2(b->width() >= b->sizeHint().width(),
                     qPrintable(QString("%1: %2 < %3").arg(b->text()).arg(b->width()).arg(b->sizeHint().width())));
        }
        shoot(*panel, "playback-1-search.png");
        page->m_btnSearch->click();
        QStandardItemModel *results = CClient::instance()->recordModel();
        QVERIFY(results->rowCount() >= 3);
        shoot(*panel, "playback-2-results.png");

        // Two ranges into the first window.
        panel->grid()->SetActiveWnd(0, true);
        tickRow(panel, 0, true);
        tickRow(panel, 1, true);
        panel->resultPanel()->m_btnPlayAll->click();
        CPlayWndInfo *info = CGlobalRegistry::instance()->m_playbackWnds.value(panel->grid()->GetWndHandle(0));
        QVERIFY(info && info->m_nPlayHandle > 0);
        QTRY_VERIFY_WITH_TIMEOUT(!CorsettControl::streams().isEmpty()
                                     && CorsettControl::streams().first().framesDrawn > 2, 120000);
        // The playing window made active again: the bar offers its controls.
        panel->grid()->SetActiveWnd(0, true);
        QToolButton *play = panel->controlBar()->playButton();
        QVERIFY(play->isEnabled());
        const int enabledGlyph = brightest(play->grab().toImage());
        shoot(*panel, "playback-3-playing.png");
        const int first = info->m_nPlayHandle;
        CorsettControl::finishPlayback(first);
        QTRY_VERIFY(info->m_nPlayHandle > 0 && info->m_nPlayHandle != first);
        QCOMPARE(info->m_timeBegin, results->item(1, 0)->data(Qt::UserRole + 8).toDateTime());
        shoot(*panel, "playback-4-second-range.png");

        // The second range plays to its end; then one range is downloaded (a channel that
        // plays is not downloaded meanwhile).
        CorsettControl::finishPlayback(info->m_nPlayHandle);
        QTRY_COMPARE(info->m_nPlayHandle, 0);
        tickRow(panel, 0, false);
        tickRow(panel, 1, false);
        tickRow(panel, 2, true);
        CorsettControl::setDownloadPace(50, 25);
        panel->resultPanel()->m_btnDownLoad->click();
        QTableView *list = panel->downloadList();
        QCOMPARE(list->model()->rowCount(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(list->model()->index(0, 2).data().toInt() >= 100, true, 120000);
        const auto asked = CorsettControl::calls("P_Client_DownloadByTime");
        QCOMPARE(asked.size(), 1);
        const QFileInfo file(asked.first().args.value(5));
        QVERIFY2(file.absoluteFilePath().startsWith(m_records.path()), qPrintable(file.absoluteFilePath()));
        const QStringList written = QDir(m_records.path()).entryList(QDir::Files);
        QVERIFY2(!written.isEmpty(), qPrintable(file.absoluteFilePath()));
        // The name shows beyond its first word, on one line.
        const QRect cell = list->visualRect(list->model()->index(0, 1));
        const QImage row = list->viewport()->grab(cell).toImage();
        int inkEnd = 0;
        for (int x = 0; x < row.width(); ++x)
            for (int y = 0; y < row.height(); ++y)
                if (QColor(row.pixel(x, y)).lightness() > 150)
                    inkEnd = x;
        QVERIFY2(inkEnd > row.width() * 3 / 4, qPrintable(QString("%1 of %2").arg(inkEnd).arg(row.width())));
        // The playback ended in the active window: its controls are off, and look it.
        QVERIFY(!play->isEnabled());
        const int disabledGlyph = brightest(play->grab().toImage());
        QVERIFY2(disabledGlyph < enabledGlyph * 6 / 10,
                 qPrintable(QString("%1 against %2").arg(disabledGlyph).arg(enabledGlyph)));
        shoot(*panel, "playback-5-downloaded.png");

        // Leaving the playback window ends a playback.
        tickRow(panel, 2, false);
        tickRow(panel, 0, true);
        panel->grid()->SetActiveWnd(0, true);
        panel->resultPanel()->m_btnPlayAll->click();
        QVERIFY(info->m_nPlayHandle > 0);
        panel->close();
        QTRY_COMPARE(info->m_nPlayHandle, 0);
    }
};

QTEST_MAIN(TestPlaybackScreenshots)
#include "tst_playbackscreenshots.moc"
