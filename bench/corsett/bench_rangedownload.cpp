// A two-minute recorded range downloaded from the SDK stand-in, on one core: the time from the
// download's start to its 100 % report, at the stand-in's own pace (a step every 100 ms) and at
// the fastest pace, and the CPU time it costs. Goal: under 5 s.
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sched.h>

#include "corsett.h"
#include "corsett_control.h"
#include "testpaths.h"

namespace {

// -2 means that no progress report has come yet; onProgress stores each reported percent, and the
// wait loop ends on 100 (done) or -1.
std::atomic<int> g_percent{-2};

void onProgress(int32_t, int32_t percent, void *)
{
    g_percent = percent;
}

void onMessage(int32_t, int32_t, const char *, int32_t, int32_t, const char *, void *) {}

double processCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Writes year, month, day, hour, minute and second into the six slots, in that order.
void fill(const QDateTime &t, int32_t out[6])
{
    const int32_t v[6] = {t.date().year(), t.date().month(), t.date().day(),
                          t.time().hour(), t.time().minute(), t.time().second()};
    std::memcpy(out, v, sizeof v);
}

struct Run
{
    double wallMs = 0;
    double cpuMs = 0;
    qint64 bytes = 0;
};

// Requests channel D1002C03 from 08:00:00 to 08:02:00 at the given step pace, then waits for a
// final progress report; the run counts as good only when 100 was reported.
bool download(const QString &path, int stepMs, Run *run)
{
    CorsettControl::setDownloadPace(stepMs, 10);
    const QDateTime begin(QDate(2026, 5, 4), QTime(8, 0));
    P_Client_DownloadInfo info;
    // Zeroing first leaves every field not set below, and the rest of the channel id buffer, at 0.
    std::memset(&info, 0, sizeof info);
    std::strcpy(info.szChannelId, "D1002C03");
    fill(begin, info.nBegin);
    fill(begin.addSecs(120), info.nEnd);
    info.nRecordType = 16;
    info.pProgress = &onProgress;
    g_percent = -2;
    const double cpu = processCpuMs();
    QElapsedTimer timer;
    timer.start();
    // A result below 1 is taken as the download failing to start.
    if (P_Client_DownloadByTime(&info, QFile::encodeName(path).constData(), nullptr) < 1)
        return false;
    // Polls every 1 ms and gives up after 60 s; after a timeout g_percent is neither 100 nor -1,
    // so false is returned.
    while (g_percent != 100 && g_percent != -1 && timer.elapsed() < 60000)
        QThread::msleep(1);
    run->wallMs = timer.nsecsElapsed() / 1e6;
    run->cpuMs = processCpuMs() - cpu;
    run->bytes = QFileInfo(path).size();
    return g_percent == 100;
}

} // namespace

int main(int argc, char **argv)
{
    // One core for the whole process, as on a small machine.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(0, &one);
    // pid 0 means the calling thread; since this runs before any other thread is created, every
    // thread started later inherits the one-core mask.
    sched_setaffinity(0, sizeof one, &one);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    qputenv("CORSETT_DEMO_DIR", clienttest::appDir("/demo-server").toLocal8Bit());
    CorsettControl::setDemoDir(QString());
    CorsettControl::reset();
    CorsettControl::setScheduleEnabled(false);
    P_Client_SetMessageCallBack(&onMessage, nullptr);
    // A result other than 0 is taken as a failed login.
    if (P_Client_Login("127.0.0.1", 9000, "admin", "admin123", 5000) != 0) {
        std::fprintf(stderr, "login to the demo server failed\n");
        return 1;
    }
    QTemporaryDir dir;
    const int runs = 3;
    // Each pace is run three times; the lowest wall time and the lowest CPU time are kept
    // separately, so they may come from different runs, and the byte count is that of the last
    // run.
    for (int stepMs : {100, 1}) {
        double wall = 1e9, cpu = 1e9;
        qint64 bytes = 0;
        for (int r = 0; r < runs; ++r) {
            Run run;
            if (!download(dir.path() + QStringLiteral("/range%1.h264").arg(r), stepMs, &run)) {
                std::fprintf(stderr, "the download failed\n");
                return 1;
            }
            wall = qMin(wall, run.wallMs);
            cpu = qMin(cpu, run.cpuMs);
            bytes = run.bytes;
        }
        std::printf("two-minute download, a step every %3d ms: %7.0f ms (CPU %6.0f ms, %lld bytes) "
                    "- goal under 5000 ms\n",
                    stepMs, wall, cpu, static_cast<long long>(bytes));
    }
    P_Client_Cleanup();
    return 0;
}
