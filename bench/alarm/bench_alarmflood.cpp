// 1,000 alarms a second for 10 s pushed through the SDK stand-in into the alarm manager: how
// many reach the log pool, and the GUI event loop's latency meanwhile (a 5 ms timer's lateness,
// 99th percentile; goal under 50 ms).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "calarmmanager.h"
#include "cclient.h"
#include "cclientprivate.h"
#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "clock.h"
#include "corsett_control.h"
#include "modalseam.h"
#include "benchsupport.h"
#include "testpaths.h"

namespace {

// Together with kSeconds this sets the number of pushes: 1000 × 10 = 10,000 alarms.
const int kPerSecond = 1000;
const int kSeconds = 10;
// Period of the probe timer; each tick expects the next one this many ms after itself, so any
// delay in the event loop shows as lateness.
const int kTickMs = 5;

// Gives the whole file from the alarmrun test data folder, or an empty array when it cannot be
// opened, so a missing fixture does not stop the run here.
QByteArray fixture(const char *name)
{
    QFile f(clienttest::testData("/alarmrun/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QApplication app(argc, argv);
    // Every modal request is answered Ok at once, so no message box can block the offscreen run.
    ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("Language"));
    CInitLanguage::instance()->init(dir.path());
    // The manual clock lives on main's stack, which is why it is taken out again with
    // setClock(nullptr) before main returns.
    platform::ManualClock clock(QDateTime(QDate(2026, 3, 2), QTime(12, 0)));
    platform::setClock(&clock);
    CClientPrivate::setAlarmManagerMaker(CAlarmManager::make);
    CorsettControl::reset();
    CorsettControl::setScheduleEnabled(false);
    CClient *client = CClient::instance();
    client->init();
    if (!bench::loginToDemo(client))
        return 1;
    client->appliedAlarmGlobal()->Parse(fixture("global.xml").constData());
    client->appliedAlarmEnable()->Parse(fixture("enable.xml").constData());
    client->appliedAlarmLink()->Parse(fixture("link.xml").constData());

    // The manager is looked up by its registry name; without it no alarmLog can be counted, so the
    // bench stops with exit code 1.
    QObject *manager = CGlobalRegistry::findObject(QStringLiteral("AlarmManager"));
    if (!manager) {
        std::fprintf(stderr, "no alarm manager\n");
        return 1;
    }
    // Counts only alarms whose log record the registry can still find, so a signal whose record is
    // already gone is not counted as logged.
    std::atomic<int> logged{0};
    QObject::connect(static_cast<CAlarmManager *>(manager), &CAlarmManager::alarmLog, [&](int id) {
        if (CGlobalRegistry::instance()->findLogRecord(id))
            ++logged;
    });

    std::vector<double> lateness;
    QElapsedTimer since;
    qint64 expected = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    // The first tick only sets expected, since expected starts at 0; later ticks record now −
    // expected, clamped at 0, in ms. Example: expected 10,000,000 ns and a tick at 12,500,000 ns
    // give 2.5 ms, and the next tick is expected at 17,500,000 ns.
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = since.nsecsElapsed();
        if (expected)
            lateness.push_back(double(std::max<qint64>(0, now - expected)) / 1e6);
        expected = now + qint64(kTickMs) * 1000000;
    });

    const int total = kPerSecond * kSeconds;
    // Push i waits until start + i × 1000 µs, all measured from one start time, so a late push
    // does not shift the ones after it; push 2,500 is due at 2.5 s.
    std::thread pusher([&] {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < total; ++i) {
            std::this_thread::sleep_until(start + std::chrono::microseconds(1000000LL * i / kPerSecond));
            CorsettControl::pushAlarm(3, QStringLiteral("D1001"), 0, 1, 0);
        }
    });
    since.start();
    probe.start(kTickMs);
    QElapsedTimer wall;
    wall.start();
    // The GUI thread handles events in slices of at most 5 ms until every alarm is logged or (10 +
    // 20) × 1000 = 30,000 ms have passed, so lost alarms end the run by timeout instead of hanging
    // it.
    while (logged < total && wall.elapsed() < (kSeconds + 20) * 1000)
        app.processEvents(QEventLoop::AllEvents, 5);
    probe.stop();
    pusher.join();

    std::sort(lateness.begin(), lateness.end());
    // The p99 index is floor((n − 1) × 0.99): with 2,001 samples it is 1,980; p50 takes n / 2, and
    // no samples give 0.
    const double p99 = lateness.empty() ? 0 : lateness[size_t(double(lateness.size() - 1) * 0.99)];
    const double p50 = lateness.empty() ? 0 : lateness[lateness.size() / 2];
    std::printf("alarms pushed: %d, logged: %d, lost: %d\n", total, int(logged), total - int(logged));
    std::printf("event-loop latency: p50 %.2f ms, p99 %.2f ms, max %.2f ms (goal p99 < 50 ms) over %.1f s\n", p50,
                p99, lateness.empty() ? 0 : lateness.back(), wall.elapsed() / 1000.0);
    CClient::release();
    platform::setClock(nullptr);
    // Exit 0 only when nothing is lost and p99 is under 50 ms; otherwise 2, which keeps these
    // apart from setup failures, which return 1.
    return int(logged) == total && p99 < 50 ? 0 : 2;
}
