// Live video against the SDK stand-in: 64 channels opened into 64 windows and closed again
// (time per open up to its first delivered frame), then 16 windows streaming (the program's CPU
// time per delivered frame, with the stand-in's own frame making and drawing measured apart).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unistd.h>
#include <memory>
#include <vector>

#include "cclient.h"
#include "cdevicemanager.h"
#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "cnode.h"
#include "corsett_control.h"
#include "modalseam.h"
#include "benchsupport.h"
#include "testpaths.h"

namespace {

// Times the paint events of the windows: the stand-in draws its pictures there.
class TimedApp : public QApplication
{
public:
    using QApplication::QApplication;
    // Only paint events are timed; every other event goes straight through.
    bool notify(QObject *receiver, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return QApplication::notify(receiver, event);
        timespec a{}, b{};
        // This reads thread CPU time rather than wall time, so waiting inside a paint handler is
        // not counted; paint events arrive on the GUI thread, which is the thread measured here.
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
        const bool r = QApplication::notify(receiver, event);
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
        paintMs += (b.tv_sec - a.tv_sec) * 1e3 + (b.tv_nsec - a.tv_nsec) / 1e6;
        return r;
    }
    // This accumulates over the whole run; the streaming phase reads it before and after and uses
    // the difference.
    double paintMs = 0;
};

int framesDelivered()
{
    int n = 0;
    // This sums over the streams listed at this moment, so frames of closed streams drop out; main
    // therefore takes a difference while the same 16 streams stay open.
    for (const CorsettControl::StreamInfo &s : CorsettControl::streams())
        n += s.framesDelivered;
    return n;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    // For an even count this is the upper of the two middle values.
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    // When no platform is chosen, windows are made offscreen, so the bench needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApp app(argc, argv);
    // This lets void* travel through queued signal connections.
    qRegisterMetaType<void *>("void*");
    // Every modal request is answered with Ok at once, so no dialog blocks the run.
    ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
    CInitLanguage::instance()->init(clienttest::appDir());
    CorsettControl::reset();
    CClient *client = CClient::instance();
    client->init();
    if (!bench::loginToDemo(client))
        return 1;

    // Online channels with a live right; windows reuse them when there are fewer than 64.
    QStringList channels;
    // Up to 16 channel numbers are tried on each listed device; a device that is not found is
    // skipped by the d check.
    for (const QString &id : QStringList{"D1001", "D1002", "D1003", "D1004", "D2001", "D2002", "D2004",
                                          "D3001", "D3003", "D0001"}) {
        CDevice *d = CDeviceManager::getDevice(id);
        for (int n = 0; d && n < 16; ++n)
            if (CChannel *c = d->getChannel(n, KindChannel))
                if (client->checkChannelRight(c->id(), P_CLIENT_RIGHT_LIVE))
                    channels << c->id();
    }
    if (channels.isEmpty()) {
        std::fprintf(stderr, "no channels\n");
        return 1;
    }

    const int kWindows = 64;
    std::vector<std::unique_ptr<QWidget>> windows;
    for (int i = 0; i < kWindows; ++i) {
        auto w = std::make_unique<QWidget>();
        w->resize(176, 144);
        w->show();
        windows.push_back(std::move(w));
    }
    // Each window's native handle is what onOpenVideo draws into, and bufferChanged reports it
    // back as hWnd.
    auto handle = [&](int i) { return reinterpret_cast<void *>(windows[size_t(i)]->winId()); };

    QHash<long, qint64> firstFrame;
    QElapsedTimer clock;
    clock.start();
    // Only the first buffer change per window is stored, as a time on the same clock that stamps
    // the opens.
    QObject::connect(client, &CClient::bufferChanged, [&](const char *, int, int, long hWnd) {
        if (!firstFrame.contains(hWnd))
            firstFrame.insert(hWnd, clock.nsecsElapsed());
    });

    // 64 opens, back to back.
    std::vector<qint64> openedAt(kWindows);
    std::vector<double> callMs;
    for (int i = 0; i < kWindows; ++i) {
        openedAt[size_t(i)] = clock.nsecsElapsed();
        // With fewer than 64 channels, i % channels.size() makes windows share channels; with 10
        // channels, windows 0, 10, 20 and so on all show the first one.
        client->onOpenVideo(handle(i), channels.at(i % channels.size()), 1, 2);
        // This is the call's own duration, apart from the wait for its first frame.
        callMs.push_back((clock.nsecsElapsed() - openedAt[size_t(i)]) / 1e6);
    }
    QElapsedTimer wait;
    wait.start();
    // This polls for up to 30 s; windows that never get a frame are left out of toFrame, and the
    // printed count shows how many did.
    while (firstFrame.size() < kWindows && wait.elapsed() < 30000)
        app.processEvents(QEventLoop::AllEvents, 10);
    std::vector<double> toFrame;
    for (int i = 0; i < kWindows; ++i)
        if (firstFrame.contains(long(quintptr(handle(i)))))
            toFrame.push_back((firstFrame.value(long(quintptr(handle(i)))) - openedAt[size_t(i)]) / 1e6);
    double sum = 0;
    for (double v : toFrame)
        sum += v;
    std::printf("open 64 channels into 64 windows: %zu/%d first frames\n", toFrame.size(), kWindows);
    std::printf("  time per open up to the first frame: mean %.1f ms, median %.1f ms, max %.1f ms\n",
                toFrame.empty() ? 0 : sum / double(toFrame.size()), median(toFrame),
                toFrame.empty() ? 0 : *std::max_element(toFrame.begin(), toFrame.end()));
    std::printf("  onOpenVideo call alone: median %.3f ms\n", median(callMs));

    QElapsedTimer closing;
    closing.start();
    for (int i = 0; i < kWindows; ++i)
        client->onCloseVideo(handle(i));
    std::printf("close 64 windows: %.3f ms per close\n", closing.nsecsElapsed() / 1e6 / kWindows);
    wait.restart();
    while (!CorsettControl::streams().isEmpty() && wait.elapsed() < 10000)
        app.processEvents(QEventLoop::AllEvents, 10);

    // 16 windows streaming.
    const int kStreaming = 16;
    // The hash is cleared so the wait below counts only the first frames of the 16 new opens,
    // which reuse windows 0 to 15.
    firstFrame.clear();
    for (int i = 0; i < kStreaming; ++i)
        client->onOpenVideo(handle(i), channels.at(i % channels.size()), 1, 2);
    wait.restart();
    while (firstFrame.size() < kStreaming && wait.elapsed() < 30000)
        app.processEvents(QEventLoop::AllEvents, 10);
    const int frames0 = framesDelivered();
    // The baselines are taken once all 16 streams deliver, or the wait has run out, so start-up
    // stays out of the figures.
    const double cpu0 = bench::processCpuMs(), sdk0 = bench::threadsCpuMs("Corsett"), paint0 = app.paintMs;
    {
        // Sleep in the event loop: the bench itself must not spin while it measures.
        QEventLoop loop;
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    const int frames = framesDelivered() - frames0;
    const double cpu = bench::processCpuMs() - cpu0;
    const double sdk = bench::threadsCpuMs("Corsett") - sdk0;
    const double paint = app.paintMs - paint0;
    const double program = cpu - sdk - paint;
    std::printf("16 windows streaming for 5 s: %d frames delivered\n", frames);
    std::printf("  program CPU per delivered frame: %.3f ms (process %.1f ms, less stand-in)\n",
                frames ? program / frames : 0.0, cpu);
    std::printf("  stand-in, measured apart: frame making %.3f ms, drawing %.3f ms per frame\n",
                frames ? sdk / frames : 0.0, frames ? paint / frames : 0.0);
    client->onCloseVideoAll();
    CClient::release();
    return 0;
}
