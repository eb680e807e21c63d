// Organisation load: a generated organisation of 10,000 devices with 8 channels each, read and
// loaded into every tree model, then refreshed in place with 1 % of the device states changed.
// Prints the raw TinyXML parse of the same text, the full load, the refresh and peak memory.
// A load happens once per process, so each run is a child process of its own; the figures are
// the medians of the runs (first argument, default 5).
#include "bulkmemory.h"
#include "cdevicemanager.h"
#include "cinitlanguage.h"
#include "florganization.h"
#include "modalseam.h"
#include "testpaths.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSet>
#include <QStandardItemModel>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <ctime>
#include <tinyxml.h>
#include <vector>

namespace {

// 10 × 10 × 100 = 10,000 devices, with 8 channels each, 80,000 channels in all.
const int kTop = 10, kSub = 10, kDevicesPerSub = 100, kChannels = 8;

// Every byte written is ASCII, though GB18030 is declared. Device dev gets id D(100000 + dev) and
// ip 10.(dev / 256 % 256).(dev % 256).1; for example dev 300 gives D100300 and 10.1.44.1. Devices
// in renamed get " (new)" added to their title, which is the only difference between the two
// texts.
QByteArray generate(const QSet<int> &renamed)
{
    QByteArray x;
    // Reserving 24 MiB up front keeps the many appends from reallocating and copying the growing
    // text over and over.
    x.reserve(24 * 1024 * 1024);
    x += "<?xml version=\"1.0\" encoding=\"GB18030\"?>\n<Organization grade=\"1\" id=\"1\">\n";
    int dev = 0;
    for (int t = 0; t < kTop; ++t) {
        // Top departments get ids 1–10; sub-departments get 100 + t × 10 + s, which is 100–199, so
        // the two ranges never meet.
        x += "<Department id=\"" + QByteArray::number(t + 1) + "\" type=\"0\" name=\"Region " + QByteArray::number(t)
             + "\" coding=\"" + QByteArray::number(1000 + t) + "\">\n";
        for (int s = 0; s < kSub; ++s) {
            x += "<Department id=\"" + QByteArray::number(100 + t * kSub + s) + "\" type=\"1\" name=\"Fleet "
                 + QByteArray::number(s) + "\">\n";
            for (int d = 0; d < kDevicesPerSub; ++d, ++dev) {
                const QByteArray id = "D" + QByteArray::number(100000 + dev);
                x += "<Device id=\"" + id + "\" type=\"1\" model=\"MDVR-8\" manufacturer=\"1\" ip=\"10." + QByteArray::number(dev / 256 % 256)
                     + "." + QByteArray::number(dev % 256) + ".1\" title=\"Bus " + QByteArray::number(dev)
                     + (renamed.contains(dev) ? " (new)" : "")
                     + "\" desc=\"\" channel=\"8\" alert=\"0\" alertout=\"0\" port=\"9001\" typeid=\"1\" "
                       "rights=\"9001:1,2,3,4,5,6,7,8$9002:1,2,3,4,5,6,7,8$9003:1,2,3,4,5,6,7,8$9007:1\">\n";
                for (int c = 1; c <= kChannels; ++c)
                    x += "<Channel num=\"" + QByteArray::number(c) + "\" type=\"0\" id=\"" + id + "C" + QByteArray::number(c)
                         + "\" camera=\"cam\" title=\"Camera " + QByteArray::number(c) + "\"/>\n";
                x += "</Device>\n";
            }
            x += "</Department>\n";
        }
        x += "</Department>\n";
    }
    x += "</Organization>\n";
    return x;
}

// Reports a device as offline (0) only when its id is in offline, otherwise online (1); every
// other hook does nothing, so the load runs with no live video behind it.
struct BenchHost : CDeviceModelHost
{
    QSet<QString> offline;
    int deviceOnlineState(const QString &id) override { return offline.contains(id) ? 0 : 1; }
    bool isOldServer() const override { return false; }
    int defaultFluency() const override { return 0; }
    void reconnectedChannel(const QString &) override {}
    void disconnectChannel(const QString &) override {}
    void videoException(WndHandle, const QString &) override {}
    bool liveRecordOfHandle(int, LivePlayRecord *) override { return false; }
    bool liveRecordOfWindow(WndHandle, LivePlayRecord *) override { return false; }
    void reopenVideo(WndHandle, const QString &, int, int, const QString &) override {}
    void channelRemoved(CChannel *) override {}
};

// Takes the vector by value so sorting leaves the caller's copy alone; for an even count it
// returns the upper of the two middle values.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Time this thread ran, in ms: unlike the wall clock it does not count waiting for a core.
double cpuMs()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Minor page faults of this thread only (RUSAGE_THREAD), so faults on other threads are not
// counted.
long minorFaults()
{
    rusage ru {};
    getrusage(RUSAGE_THREAD, &ru);
    return ru.ru_minflt;
}

// On Linux ru_maxrss is in KB; dividing by 1024 gives the process's peak in MB, a figure that only
// grows.
double peakMb()
{
    rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss / 1024.0;
}

// The figures of one run, sent from the child to the parent through a pipe.
struct Figures
{
    // The struct is copied byte for byte through the pipe, which works because parent and child
    // are the same program image.
    double rawMs, rawCpuMs;
    double loadMs, loadCpuMs, readMs, treeMs;
    double refreshMs, refreshCpuMs, refreshReadMs;
    long loadFaults, refreshFaults;
    double afterLoadMb, endMb;
    // offline counts how many of the offlineWanted devices report status 0 after the refresh.
    int nodes, offline, offlineWanted;
};

// Runs in the child: the raw-parse baseline, then the full load timed in parts, then the refresh
// with the state and title changes. It returns false, without filling the remaining figures, when
// any parse fails.
bool measure(int argc, char **argv, const QByteArray &first, const QByteArray &second, Figures *f)
{
    QApplication app(argc, argv);
    // A missing language folder must not stop the run on a message box.
    ModalSeam::setAnswerer([](const ModalRequest &r) {
        std::fprintf(stderr, "%s\n", qPrintable(r.text));
        return int(QMessageBox::Ok);
    });
    CInitLanguage::instance()->init(clienttest::appDir());
    BenchHost host;
    CDeviceManager::setHost(&host);

    // Raw TinyXML parse of the same text, median of three.
    std::vector<double> raw, rawCpu;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        const double c0 = cpuMs();
        TiXmlDocument doc;
        // Baseline: the same text parsed directly by TinyXML with no conversion; loadRatio divides
        // by this, and the median of three damps one-off spikes.
        doc.Parse(first.constData(), nullptr, TIXML_ENCODING_LEGACY);
        raw.push_back(t.nsecsElapsed() / 1e6);
        rawCpu.push_back(cpuMs() - c0);
        if (doc.Error())
            return false;
    }
    f->rawMs = median(raw);
    f->rawCpuMs = median(rawCpu);

    auto *mgr = new CDeviceManager;
    // One model per tree slot, filled in the same order at the load and at the refresh.
    QStandardItemModel models[4];
    const int treeSlots[4] = {SlotLive, SlotPlayback, SlotConfig, SlotBroadcast};

    QElapsedTimer t;
    t.start();
    const double loadCpu0 = cpuMs();
    const long loadFaults0 = minorFaults();
    {
        CFLOrganization doc;
        if (doc.Parse(first.constData()) != 0)
            return false;
        // readMs is the time up to the end of Parse; treeMs is the loadOrganization time measured
        // after it.
        f->readMs = t.nsecsElapsed() / 1e6;
        mgr->loadOrganization(&doc);
        f->treeMs = t.nsecsElapsed() / 1e6 - f->readMs;
        for (int i = 0; i < 4; ++i)
            mgr->fillModel(&models[i], treeSlots[i]);
    }
    f->loadMs = t.nsecsElapsed() / 1e6;
    f->loadCpuMs = cpuMs() - loadCpu0;
    f->loadFaults = minorFaults() - loadFaults0;
    f->nodes = 0;
    // Counts each device under a second-level department plus its childCount; with the generated
    // text, 8 channels per device, that is expected to be 10,000 × 9 = 90,000.
    for (CDepartment *d : mgr->topLevelDepartments())
        for (CDepartment *s : d->subDepartments())
            for (CNode *dev : s->children())
                f->nodes += 1 + dev->childCount();
    f->afterLoadMb = peakMb();

    // 1 % of the devices change state (and their titles) at the refresh.
    for (int i = 0; i < kTop * kSub * kDevicesPerSub; i += 100)
        host.offline.insert(QStringLiteral("D%1").arg(100000 + i + 7));
    t.restart();
    const double refreshCpu0 = cpuMs();
    const long refreshFaults0 = minorFaults();
    {
        CFLOrganization doc;
        if (doc.Parse(second.constData()) != 0)
            return false;
        f->refreshReadMs = t.nsecsElapsed() / 1e6;
        mgr->loadOrganization(&doc);
        for (int i = 0; i < 4; ++i)
            mgr->fillModel(&models[i], treeSlots[i]);
    }
    f->refreshMs = t.nsecsElapsed() / 1e6;
    f->refreshCpuMs = cpuMs() - refreshCpu0;
    f->refreshFaults = minorFaults() - refreshFaults0;
    f->offline = 0;
    // Reads each marked device's status back after the refresh and counts those that are 0; it is
    // printed against offlineWanted (100).
    for (const QString &id : host.offline)
        f->offline += CDeviceManager::getDeviceStatus(id) == 0;
    f->offlineWanted = host.offline.size();
    f->endMb = peakMb();

    // The manager is deleted and the host cleared while the QApplication made at the top of
    // measure is still alive.
    delete mgr;
    CDeviceManager::setHost(nullptr);
    return true;
}

template <typename Get>
double medianOf(const std::vector<Figures> &runs, Get get)
{
    std::vector<double> v;
    for (const Figures &f : runs)
        v.push_back(get(f));
    return median(v);
}

} // namespace

int main(int argc, char **argv)
{
    // Offscreen is set only when no platform is given, so a caller can choose another.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Memory set up as the program sets it up at start.
    platform::restartWithHugePageHeap(argv);
    platform::keepFreedHeap();
    // At least 1 run; a first argument that is not a number makes atoi return 0, and max then
    // gives 1.
    const int runCount = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    QSet<int> renamed;
    for (int i = 0; i < kTop * kSub * kDevicesPerSub; i += 100)
        renamed.insert(i + 7);
    // Both texts are generated once in the parent before any fork, so every child gets the same
    // bytes and generating them is never timed.
    const QByteArray first = generate({});
    const QByteArray second = generate(renamed);
    std::printf("heap on huge pages: %s\n", platform::heapOnHugePages() ? "yes" : "no");
    std::printf("organisation: %d devices x %d channels, %.1f MB of XML; %d runs, medians\n",
                kTop * kSub * kDevicesPerSub, kChannels, first.size() / 1e6, runCount);
    std::fflush(stdout);

    std::vector<Figures> runs;
    for (int r = 0; r < runCount; ++r) {
        int fds[2];
        if (pipe(fds) != 0)
            return 1;
        // Each run is a child of its own, so every load happens in a fresh process. The child ends
        // with _exit so the parent's copied state is not torn down twice; it exits 2 on a short
        // write to the pipe and 1 when measure fails.
        const pid_t child = fork();
        if (child < 0)
            return 1;
        if (child == 0) {
            close(fds[0]);
            Figures f {};
            const bool ok = measure(argc, argv, first, second, &f);
            if (ok && write(fds[1], &f, sizeof f) != ssize_t(sizeof f))
                _exit(2);
            _exit(ok ? 0 : 1);
        }
        // The parent closes its write end so that a child exiting without writing gives end of
        // file on the read instead of a read that blocks forever.
        close(fds[1]);
        Figures f {};
        // Only a read of the full struct counts as a result; anything less is reported as a failed
        // run.
        const bool got = read(fds[0], &f, sizeof f) == ssize_t(sizeof f);
        close(fds[0]);
        int status = 0;
        // Waiting reaps the child before the next fork.
        waitpid(child, &status, 0);
        if (!got) {
            std::fprintf(stderr, "run %d failed\n", r + 1);
            return 1;
        }
        std::printf("run %d: raw parse %.1f ms, full load %.1f ms (%.2f x), refresh %.1f ms, of it reading %.1f ms\n",
                    r + 1, f.rawMs, f.loadMs, f.loadMs / f.rawMs, f.refreshMs, f.refreshReadMs);
        runs.push_back(f);
    }

    // Node count, page faults, offline count and memory are printed from the first run, not as
    // medians.
    const Figures &any = runs.front();
    const double raw = medianOf(runs, [](const Figures &f) { return f.rawMs; });
    const double load = medianOf(runs, [](const Figures &f) { return f.loadMs; });
    const double read = medianOf(runs, [](const Figures &f) { return f.readMs; });
    const double tree = medianOf(runs, [](const Figures &f) { return f.treeMs; });
    const double refresh = medianOf(runs, [](const Figures &f) { return f.refreshMs; });
    // The in-place refresh leaves out the parse of the new text: total refresh time minus its
    // reading time.
    const double inPlace = medianOf(runs, [](const Figures &f) { return f.refreshMs - f.refreshReadMs; });
    // Each ratio is the median of the per-run ratios, not the ratio of the medians, so each run's
    // two figures come from the same process.
    const double loadRatio = medianOf(runs, [](const Figures &f) { return f.loadMs / f.rawMs; });
    const double inPlaceRatio = medianOf(runs, [](const Figures &f) { return (f.refreshMs - f.refreshReadMs) / f.loadMs; });
    const double refreshRatio = medianOf(runs, [](const Figures &f) { return f.refreshMs / f.loadMs; });
    const double loadCpuRatio = medianOf(runs, [](const Figures &f) { return f.loadCpuMs / f.rawCpuMs; });

    std::printf("nodes (devices and channels): %d\n", any.nodes);
    std::printf("raw TinyXML parse:                 %8.1f ms\n", raw);
    std::printf("full load (read + tree + 4 models): %8.1f ms = %.2f x raw parse (goal <= 4, < 2000 ms)\n", load, loadRatio);
    std::printf("  of it: reading the XML %.1f ms, building the tree %.1f ms, models and freeing the document %.1f ms\n",
                read, tree, load - read - tree);
    std::printf("refresh in place, 1%% changed:      %8.1f ms = %.2f of the full load (goal < 0.25)\n", inPlace, inPlaceRatio);
    std::printf("refresh with reading the new text:  %8.1f ms = %.2f of the full load (reading alone is one more parse)\n",
                refresh, refreshRatio);
    std::printf("CPU time of the load thread: full load = %.2f x raw parse\n", loadCpuRatio);
    std::printf("page faults: full load %ld, refresh %ld\n", any.loadFaults, any.refreshFaults);
    std::printf("devices offline after refresh: %d of %d\n", any.offline, any.offlineWanted);
    std::printf("peak memory: %.0f MB after load, %.0f MB at the end\n", any.afterLoadMb, any.endMb);
    return 0;
}
