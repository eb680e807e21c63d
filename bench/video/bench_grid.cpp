// The split-window grid: a 256-window grid switched 1 -> 64 -> 256 -> 4 -> 1 (time of each
// switch, laid out and painted), then 16 and 64 windows of the grid streaming from the SDK
// stand-in for 10 s each: frames shown per second against frames delivered, and the program's
// own CPU per frame (the stand-in's frame making and drawing measured apart).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <unistd.h>

#include "cclient.h"
#include "cdevicemanager.h"
#include "cinitlanguage.h"
#include "cnode.h"
#include "corsett_control.h"
#include "cvideownd.h"
#include "modalseam.h"
#include "benchsupport.h"
#include "testpaths.h"

namespace {

// Times the paint events of the inner frames: the stand-in draws its pictures there.
class TimedApp : public QApplication
{
public:
    using QApplication::QApplication;
    // Only paint events for objects named VideoInnerFrame are timed, and on the thread's CPU
    // clock, so time spent waiting is not counted. Other events pass straight through.
    bool notify(QObject *receiver, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || receiver->objectName() != QLatin1String("VideoInnerFrame"))
            return QApplication::notify(receiver, event);
        timespec a{}, b{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
        const bool r = QApplication::notify(receiver, event);
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
        // The seconds and nanoseconds parts are subtracted separately, so a nanosecond borrow
        // still adds up. For example, 1 s 999,000,000 ns to 2 s 1,000,000 ns gives 1,000 − 998 = 2
        // ms.
        paintMs += (b.tv_sec - a.tv_sec) * 1e3 + (b.tv_nsec - a.tv_nsec) / 1e6;
        return r;
    }
    double paintMs = 0;
};

// A nested event loop rather than a sleep, so that timers, stream frames and paints are handled
// while waiting.
void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void totals(int *delivered, int *drawn)
{
    *delivered = *drawn = 0;
    for (const CorsettControl::StreamInfo &s : CorsettControl::streams()) {
        *delivered += s.framesDelivered;
        *drawn += s.framesDrawn;
    }
}

void stream(CVideoWnd &grid, const QStringList &channels, int count, int seconds)
{
    CClient *client = CClient::instance();
    // Events are processed after the switch so the windows are laid out before their handles are
    // read.
    grid.SetShowWndNum(count, 0);
    QApplication::processEvents();
    for (int i = 0; i < count; ++i)
        client->onOpenVideo(grid.GetWndHandle(i), channels.at(i % channels.size()), 2, 1, QString());
    QElapsedTimer wait;
    wait.start();
    int delivered = 0, drawn = 0;
    // Waits up to 20 s, polling every 100 ms, for count streams to have drawn a frame. If they
    // never do, the measurement still goes ahead.
    while (wait.elapsed() < 20000) {
        spin(100);
        int started = 0;
        for (const CorsettControl::StreamInfo &s : CorsettControl::streams())
            started += s.framesDrawn > 0 ? 1 : 0;
        if (started >= count)
            break;
    }
    auto *app = static_cast<TimedApp *>(QCoreApplication::instance());
    totals(&delivered, &drawn);
    const double cpu0 = bench::processCpuMs(), sdk0 = bench::threadsCpuMs("Corsett"), paint0 = app->paintMs;
    QElapsedTimer run;
    run.start();
    spin(seconds * 1000);
    int delivered1 = 0, drawn1 = 0;
    totals(&delivered1, &drawn1);
    const double secs = run.nsecsElapsed() / 1e9;
    const double cpu = bench::processCpuMs() - cpu0;
    const double sdk = bench::threadsCpuMs("Corsett") - sdk0;
    const double paint = app->paintMs - paint0;
    const int frames = drawn1 - drawn;
    const int sent = delivered1 - delivered;
    const double program = cpu - sdk - paint;
    std::printf("%d windows streaming for %.1f s:\n", count, secs);
    std::printf("  frames delivered %.1f/s (%.2f per stream), frames shown %.1f/s (%.2f per stream)\n", sent / secs,
                sent / secs / count, frames / secs, frames / secs / count);
    // CPU ms / (secs × 1000) × 100 gives percent of one core: 2,500 ms in 10 s gives 25%.
    std::printf("  program CPU: %.1f%% of one core, %.3f ms per shown frame\n", program / (secs * 10.0),
                frames ? program / frames : 0.0);
    std::printf("  stand-in, measured apart: frame making %.3f ms, drawing %.3f ms per frame\n",
                frames ? sdk / frames : 0.0, frames ? paint / frames : 0.0);
    // The short wait lets the closes settle before the next run starts.
    client->onCloseVideoAll();
    spin(300);
}

} // namespace

int main(int argc, char **argv)
{
    // A platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApp app(argc, argv);
    ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
    CInitLanguage::instance()->init(clienttest::appDir());
    CorsettControl::reset();
    CorsettControl::setScheduleEnabled(false);
    CClient *client = CClient::instance();
    client->init();

    CVideoWnd grid(3);
    grid.Init(0, 256, true);
    grid.resize(1280, 720);
    grid.show();
    QApplication::processEvents();

    QElapsedTimer clock;
    clock.start();
    // The first switch to 256 is reported as creation; the timed switches follow it.
    grid.SetShowWndNum(256, 0);
    QApplication::processEvents();
    std::printf("create 256 windows: %.1f ms\n", clock.nsecsElapsed() / 1e6);
    std::printf("switch times (layout and the first paint):\n");
    for (int n : {1, 64, 256, 4, 1}) {
        clock.restart();
        grid.SetShowWndNum(n, 0);
        QApplication::processEvents();
        const double ms = clock.nsecsElapsed() / 1e6;
        std::printf("  -> %3d windows: %7.2f ms%s\n", n, ms, ms < 100 ? "" : "  (over 100 ms)");
    }

    if (!bench::loginToDemo(client))
        return 1;
    QStringList channels;
    for (const QString &id : QStringList{"D1001", "D1002", "D1003", "D1004", "D2001", "D2002", "D2004",
                                          "D3001", "D3003", "D0001"}) {
        CDevice *d = CDeviceManager::getDevice(id);
        // Up to 16 channel numbers per device are tried. A device that is absent is skipped by the
        // null test, and only channels with the live right are kept.
        for (int n = 0; d && n < 16; ++n)
            if (CChannel *c = d->getChannel(n, KindChannel))
                if (client->checkChannelRight(c->id(), P_CLIENT_RIGHT_LIVE))
                    channels << c->id();
    }
    if (channels.isEmpty()) {
        std::fprintf(stderr, "no channels\n");
        return 1;
    }
    stream(grid, channels, 16, 10);
    stream(grid, channels, 64, 10);
    CClient::release();
    return 0;
}
