/*
 * Helpers for playback panel tests against the demo server. logIn makes every dialog answer Ok,
 * sets up the language folder, resets CorsettControl and logs in. The catalogue helpers give a
 * channel its list of records, and tickChannel, tickRow and searchToday drive the panel the way a
 * user would. stopAll closes playback and waits for each window to go idle, while timeLabelRuns
 * finds drawn labels on a time axle. logIn comes before the rest, and logOut releases the client
 * and the answerer.
 */
#include "helper_panelfixture.h"

#include "ctimeaxle.h"

#include <QDir>
#include <QMessageBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

#include "cclient.h"
#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "cmyfiltertreeview.h"
#include "corsett_control.h"
#include "cplaybackoption.h"
#include "cplaybackpanel.h"
#include "cplaywndinfo.h"
#include "csearchresultpanel.h"
#include "cvideownd.h"
#include "modalseam.h"
#include "modelrows.h"
#include "runday.h"

namespace panelfixture {

namespace {

using clienttest::findRow;

} // namespace

bool logIn(QTemporaryDir &dir)
{
    // Every modal request is answered Ok, so no dialog blocks a test.
    ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
    qputenv("CORSETT_DEMO_DIR", clienttest::sourceDir("/resources/app/demo-server").toLocal8Bit());
    QDir(dir.path()).mkpath(QStringLiteral("Language"));
    CInitLanguage::instance()->init(dir.path());
    CorsettControl::setDemoDir(QString());
    CorsettControl::reset();
    CorsettControl::setScheduleEnabled(false);
    CClient *c = CClient::instance();
    c->init();
    if (c->login("127.0.0.1", "9000", "admin", "admin123") < 0)
        return false;
    c->m_serverVersion = "20190520";
    c->updateDeviceInfo();
    // Login only counts as usable once the playback tree has at least one row.
    return c->playbackTreeModel() && c->playbackTreeModel()->rowCount() > 0;
}

void logOut()
{
    CClient::release();
    ModalSeam::setAnswerer({});
}

QList<Range> setTodayCatalogue(const QString &channelId)
{
    QList<Range> ranges;
    QList<CorsettControl::RecordEntry> records;
    const QDate today = clienttest::today();
    // Five one-minute records today at 08:00, 08:10, up to 08:40, each 2048 KB; the ranges
    // returned match them in order.
    for (int i = 0; i < 5; ++i) {
        CorsettControl::RecordEntry e;
        e.begin = QDateTime(today, QTime(8, 10 * i));
        e.end = e.begin.addSecs(60);
        e.sizeKb = 2048;
        e.text = QByteArray("rec#") + channelId.toLatin1() + "#file" + QByteArray::number(i) + ".mp4";
        records << e;
        ranges << qMakePair(e.begin, e.end);
    }
    CorsettControl::setRecordCatalogue(channelId, 0, records);
    return ranges;
}

void setCatalogueWithUnreadableEnds(const QString &channelId, const QList<Range> &ranges, const QList<int> &unreadable)
{
    QList<CorsettControl::RecordEntry> records;
    for (const Range &r : ranges) {
        CorsettControl::RecordEntry e;
        e.begin = r.first;
        e.end = r.second;
        e.text = QByteArray("rec#") + channelId.toLatin1() + "#file.mp4";
        records << e;
    }
    const QDate today = clienttest::today();
    // Hour 25 makes no valid time, so each record listed in unreadable gets an end that cannot be
    // read; the indexes must lie within ranges.
    for (int i : unreadable)
        records[i].endFields = {today.year(), today.month(), today.day(), 25, 0, 0};
    CorsettControl::setRecordCatalogue(channelId, 0, records);
}

bool tickChannel(CPlayBackPanel *panel, const QString &channelId, bool on)
{
    CPlaybackOption *page = panel->optionPage();
    QAbstractItemModel *model = page->m_tree->model();
    const QModelIndex i = findRow(model, channelId);
    // Gives false when channelId has no row in the tree.
    if (!i.isValid())
        return false;
    model->setData(i, on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    // Calls onClickTree directly after setting the check state, as a click would, so the page
    // reacts to the change.
    page->onClickTree(i);
    return true;
}

void tickRow(CPlayBackPanel *panel, int row, bool on)
{
    QTableView *table = panel->resultPanel()->m_searchResultTable;
    const QModelIndex i = table->model()->index(row, 0);
    table->model()->setData(i, on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    // Emits clicked by hand so the result panel handles the tick as it would a user's click.
    emit table->clicked(i);
}

void searchToday(CPlayBackPanel *panel)
{
    CPlaybackOption *page = panel->optionPage();
    page->m_dateEdit->setDate(clienttest::today());
    page->m_btnSearch->click();
}

CPlayWndInfo *record(CPlayBackPanel *panel, int window)
{
    return CGlobalRegistry::instance()->m_playbackWnds.value(panel->grid()->GetWndHandle(window), nullptr);
}

bool stopAll(CPlayBackPanel *panel)
{
    panel->onCloseAll();
    // Checks four windows; fails when a window has no record or stays busy after 500 waits of 10
    // ms, about 5 s.
    for (int w = 0; w < 4; ++w) {
        CPlayWndInfo *info = record(panel, w);
        if (!info)
            return false;
        // Idle, and every stop reported: no late report reaches the next window of the test.
        auto busy = [info] {
            return info->m_nPlayHandle != 0 || info->pbs._state != 0
                || !CGlobalRegistry::instance()->playbackHandlesOf(info).isEmpty();
        };
        for (int i = 0; i < 500 && busy(); ++i)
            QTest::qWait(10);
        if (busy())
            return false;
    }
    // Cleared only after all four windows are idle.
    CGlobalRegistry::instance()->m_multiPlayRunning = false;
    return true;
}

QList<QPair<int, int>> timeLabelRuns(CTimeAxle *axle)
{
    const QImage shot = axle->grab().toImage();
    // The colour just right of the middle, two rows down, is taken as background.
    const QRgb back = shot.pixel(shot.width() / 2 + 3, 2);
    // Ink columns at most half a '0' apart join one run, so a label's digits form one run: with an
    // advance of 8, join is 4, and ink at 10 to 12 then 16 gives the run (10, 16).
    const int join = axle->fontMetrics().horizontalAdvance(QLatin1Char('0')) / 2;
    QList<QPair<int, int>> runs;
    for (int x = 0; x < shot.width(); ++x) {
        bool ink = false;
        // Only the top 20 rows are scanned; a pixel is ink when its gray level differs from the
        // background by more than 40.
        for (int y = 0; y < 20 && !ink; ++y)
            ink = qAbs(qGray(shot.pixel(x, y)) - qGray(back)) > 40;
        if (!ink)
            continue;
        if (!runs.isEmpty() && x - runs.last().second <= join)
            runs.last().second = x;
        else
            runs.append({x, x});
    }
    // Each pair is the first and last ink column of one run, left to right.
    return runs;
}

} // namespace panelfixture
