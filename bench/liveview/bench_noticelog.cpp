// 1,000 alarms a second for 10 s pushed through the SDK stand-in into the live display box's
// notice bar and log window (a small relay fills the log records as the alarm manager does).
// A probe thread posts a stamped event to the GUI thread every 5 ms; the event-loop latency
// is how late each arrives. Prints the 50th and 99th percentiles and the maximum, and checks
// that the log window listed every alarm. The figure asked for: p99 under 50 ms.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include "benchsupport.h"
#include "testpaths.h"
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <sys/resource.h>
#include <vector>

#include "cclient.h"
#include "cdisplaybox.h"
#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "cloginfodlg.h"
#include "cnode.h"
#include "cnoticebar.h"
#include "corsett_control.h"
#include "crollingframe.h"
#include "modalseam.h"

namespace {

const int kRate = 1000;    // alarms a second
const int kSeconds = 10;
const int kProbeMs = 5;
const double kLimitMs = 50.0;

using Clock = std::chrono::steady_clock;

// CPU time of the calling thread so far, in ms: what the GUI thread spent, whatever the load.
double threadCpuMs()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

double msSince(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

} // namespace

// Fills a log record for each alarm start and announces it, as the alarm manager does.
class AlarmRelay : public QObject
{
    Q_OBJECT
public:
    int announced = 0;
public slots:
    void onAlarmEmited(enum_P_Client_AlarmMsg type, QString deviceId, int channel, int status, int)
    {
        if (status != 1)
            return;
        AlarmLogRecord *r = CGlobalRegistry::instance()->newLogRecord();
        r->type = int(type);
        r->deviceId = deviceId;
        r->channelId = CClient::instance()->getChannelId(deviceId, channel, KindChannel);
        r->sourceId = r->channelId;
        r->number = channel;
        r->subKind = 1;
        r->read = false;
        r->time = QDateTime::currentDateTime();
        ++announced;
        emit alarmLog(r->id);
    }
signals:
    void alarmLog(int id);
};

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    qputenv("QT_LOGGING_RULES", "*.debug=false");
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

    AlarmRelay relay;
    CGlobalRegistry::registerObject(QStringLiteral("AlarmManager"), &relay);
    QObject::connect(client, SIGNAL(alarmEmited(enum_P_Client_AlarmMsg,QString,int,int,int)), &relay,
                     SLOT(onAlarmEmited(enum_P_Client_AlarmMsg,QString,int,int,int)));
    CDisplayBox box;
    box.resize(1280, 800);
    box.show();
    box.logInfoDlg()->show(); // shown: its rows are painted too
    if (!QTest::qWaitForWindowExposed(&box)) {
        std::fprintf(stderr, "the notice box was not shown\n");
        return 1;
    }

    // Probe: stamped events posted to the GUI thread; the GUI records how late each came.
    std::vector<double> latencies;
    latencies.reserve(size_t(kSeconds * 1000 / kProbeMs + 1000));
    std::atomic<bool> running{true};
    std::thread probe([&] {
        while (running.load()) {
            const Clock::time_point sent = Clock::now();
            QMetaObject::invokeMethod(&app, [&latencies, sent] { latencies.push_back(msSince(sent)); },
                                      Qt::QueuedConnection);
            std::this_thread::sleep_for(std::chrono::milliseconds(kProbeMs));
        }
    });

    const int total = kRate * kSeconds;
    std::thread pusher([&] {
        const Clock::time_point start = Clock::now();
        // Ten alarms every 10 ms, on schedule whatever the GUI does.
        for (int i = 0; i < total; i += 10) {
            for (int k = 0; k < 10; ++k)
                CorsettControl::pushAlarm(3, QStringLiteral("D1001"), (i + k) % 8, 1, 0);
            std::this_thread::sleep_until(start + std::chrono::milliseconds((i + 10) * 1000 / kRate));
        }
    });

    QElapsedTimer wall;
    wall.start();
    const double cpuStart = threadCpuMs();
    CLogInfoDlg *log = box.logInfoDlg();
    // The window keeps only its newest rows, so every row it ever listed is counted.
    int listed = 0;
    QObject::connect(log->table()->model(), &QAbstractItemModel::rowsInserted,
                     [&listed](const QModelIndex &, int first, int last) { listed += last - first + 1; });
    // The real event loop, left when every alarm is listed (or after a generous limit).
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (listed >= total || wall.elapsed() > (kSeconds + 20) * 1000)
            loop.quit();
    });
    check.start(100);
    loop.exec();
    if (pusher.joinable())
        pusher.join();
    const double guiCpu = threadCpuMs() - cpuStart;
    const double guiWall = double(wall.elapsed());
    running = false;
    probe.join();
    QCoreApplication::processEvents();

    std::vector<double> sorted = latencies;
    std::sort(sorted.begin(), sorted.end());
    auto pct = [&sorted](double p) {
        return sorted.empty() ? 0.0 : sorted[std::min(sorted.size() - 1, size_t(p * double(sorted.size())))];
    };
    const int rows = log->table()->rowCount();
    std::printf("alarms pushed           %d (%d/s for %d s)\n", total, kRate, kSeconds);
    std::printf("alarms announced        %d\n", relay.announced);
    std::printf("log window rows listed  %d, %d kept\n", listed, rows);
    std::printf("log list after trimming %d\n", log->alarmCount());
    std::printf("notice lines            %d\n", int(box.noticeBar()->rollingFrame()->lines().size()));
    std::printf("event-loop latency      p50 %.2f ms, p99 %.2f ms, max %.2f ms (%zu probes)\n", pct(0.50),
                pct(0.99), sorted.empty() ? 0.0 : sorted.back(), sorted.size());
    std::printf("GUI thread busy         %.0f ms of CPU in %.0f ms (%.1f%%)\n", guiCpu, guiWall,
                100.0 * guiCpu / guiWall);
    const bool ok = listed == total && rows <= CLogInfoDlg::TrimAt && pct(0.99) < kLimitMs;
    std::printf("%s: p99 %s %.0f ms, %s\n", ok ? "PASS" : "FAIL", pct(0.99) < kLimitMs ? "under" : "not under",
                kLimitMs, listed == total ? "no record lost" : "records lost");
    CClient::release();
    return ok ? 0 : 1;
}

#include "bench_noticelog.moc"
