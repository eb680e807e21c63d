// An alarm query over 30 days that returns 100,000 alarm times: time from the search to the
// first page of the result panel (the server's reply parsed, 180 record slices asked, 50 rows
// filled), and time per page afterwards. Goals: first page under 300 ms, paging under 20 ms.
#include "calarmsearchresultpanel.h"
#include "cclient.h"
#include "cdevicealarmoption.h"
#include "cinitlanguage.h"
#include "cmyfiltertreeview.h"
#include "corsett_control.h"
#include "modalseam.h"
#include "tablemodel.h"
#include "benchsupport.h"
#include "testpaths.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Depth-first over column 0 of every level: a row is matched before its children, so the first
// match in that order wins. An invalid index means no row carries the id.
QModelIndex findId(const QAbstractItemModel *model, const QString &id, const QModelIndex &parent = {})
{
    for (int r = 0; r < model->rowCount(parent); ++r) {
        const QModelIndex i = model->index(r, 0, parent);
        if (i.data(Qt::UserRole + 2).toString() == id)
            return i;
        const QModelIndex found = findId(model, id, i);
        if (found.isValid())
            return found;
    }
    return {};
}

// The vector is taken by value, so the caller's samples keep their run order. With an even count
// the upper middle is chosen: 4 values give index 2.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
    qputenv("CORSETT_DEMO_DIR", clienttest::appDir("/demo-server").toLocal8Bit());
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("Language"));
    CInitLanguage::instance()->init(dir.path());
    CorsettControl::setDemoDir(QString());
    CorsettControl::reset();
    CorsettControl::setScheduleEnabled(false);
    CClient *client = CClient::instance();
    client->init();
    if (!bench::loginToDemo(client))
        return 1;

    // 100,000 alarms spread over 30 days (one every 25.92 s).
    const QDateTime begin(QDate(2026, 3, 1), QTime(0, 0));
    // The range ends at the last second of the 30th day.
    const QDateTime end = begin.addDays(30).addSecs(-1);
    QVector<qint64> times;
    const int count = 100000;
    for (int i = 0; i < count; ++i)
        times.append(begin.toSecsSinceEpoch() + qint64(i) * 30 * 86400 / count);
    CorsettControl::clearAlarmHistory();
    // Clearing first keeps earlier history out of the 100,000 that the check below demands.
    CorsettControl::addAlarmHistory("D1001", 0, 3, times);

    // Each 4-hour slice finds two recordings of 1 h 50 min.
    int slices = 0;
    CAlarmSearchResultPanel::setRecordSliceQuery(
        [&slices](const QString &, int, const QDateTime &b, const QDateTime &, QVector<AlarmRecordSpan> *out) {
            // Every slice reports two spans of 6,600 s (110 min) with a 600 s gap between them,
            // and returns 2, the number it appended.
            ++slices;
            const qint64 t = b.toSecsSinceEpoch();
            out->append({t, t + 6600});
            out->append({t + 7200, t + 13800});
            return 2;
        });

    CDeviceAlarmOption option(nullptr, 0);
    CAlarmSearchResultPanel panel;
    option.setResultPanel(&panel);
    option.treeView()->expandAll();
    // The tree is expanded before the search, and the found channel is checked and clicked so that
    // the query runs against it.
    const QModelIndex ch = findId(option.treeView()->model(), "D1001C01");
    option.treeView()->model()->setData(ch, Qt::Checked, Qt::CheckStateRole);
    option.onClickTree(ch);

    std::vector<double> first, paging;
    for (int run = 0; run < 5; ++run) {
        // Reset at each run, so slicesPerQuery ends up holding the count of the last run only.
        slices = 0;
        QElapsedTimer timer;
        timer.start();
        const int n = option.queryAlarm(0, 3, begin, end);
        first.push_back(timer.nsecsElapsed() / 1e6);
        // Any run that does not return all 100,000 alarms or a first page of 50 rows ends the
        // program with 1.
        if (n != count || panel.resultModel()->rowCount() != 50) {
            std::fprintf(stderr, "unexpected result: %d alarms, %d rows\n", n, panel.resultModel()->rowCount());
            return 1;
        }
        const int pages = 200;
        timer.restart();
        for (int p = 0; p < pages; ++p)
            panel.onPageNext();
        paging.push_back(timer.nsecsElapsed() / 1e6 / pages);
    }
    const int slicesPerQuery = slices;
    // Parts of the first page: the server's reply alone, and reading it.
    {
        // The reply is rebuilt from the same times, so parsing and panel filling can be timed
        // separately from the query.
        QByteArray text = "{\"QueryAlarmInfo\":{\"Times\":[";
        for (int i = 0; i < count; ++i)
            text += (i ? "," : "") + QByteArray::number(times.at(i));
        text += "],\"DeviceId\":\"D1001\",\"Channel\":0,\"AlarmType\":3}}";
        QElapsedTimer timer;
        timer.start();
        AlarmQueryReply reply;
        parseAlarmQueryReply(text, &reply);
        const double parse = timer.nsecsElapsed() / 1e6;
        timer.restart();
        panel.setAlarmResult(begin, reply.deviceId, reply.channel, reply.alarmType, 0, reply.times);
        const double fill = timer.nsecsElapsed() / 1e6;
        P_Client_QueryAlarmInfo info;
        // Zeroing first leaves every field not set below at zero and the copied strings
        // terminated.
        std::memset(&info, 0, sizeof info);
        std::strcpy(info.deviceId, "D1001");
        info.alarmType = 3;
        std::strcpy(info.beginTime, "2026-03-01 00:00:00");
        std::strcpy(info.endTime, "2026-03-30 23:59:59");
        timer.restart();
        char *reply2 = P_Client_QueryAlarm(&info, nullptr);
        const double server = timer.nsecsElapsed() / 1e6;
        P_Client_DeleteBuffer(reply2);
        std::printf("of which: server reply %.1f ms, reply read %.1f ms, result panel filled %.1f ms\n",
                    server, parse, fill);
    }
    std::printf("alarm query over 30 days, %d alarms, %d record slices\n", count, slicesPerQuery);
    std::printf("first page: %.1f ms (median of 5; goal < 300 ms)\n", median(first));
    std::printf("per page:   %.3f ms (median of 5 runs of 200 pages; goal < 20 ms)\n", median(paging));
    CClient::release();
    // The goals are printed, not enforced: only the per-run check above fails the program.
    return 0;
}
