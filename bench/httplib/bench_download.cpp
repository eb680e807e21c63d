// Download rate of CPicFileDownload against curl, both fetching the same files from the same
// server in the same run: from nginx, started here on a free loopback port with a configuration
// of its own (nginx-light installed through scripts/install-deps when missing), and from our
// own loopback server. Two loads: one 8 MB file, and 200 files of 10 KB one after the other over
// a kept connection. Ours is timed around the downloads in this process, the connect and the
// files' opening and closing included. curl's time is the sum of the transfer times it measures
// itself (-w %{time_total}): its process start is not counted against it, and neither is its
// work between files, so the figure leans towards curl. Goal: at least 0.8 x curl on both loads
// against nginx. --fetch URL FILE [TIMES] only downloads, for a profiler.
#include "httpfile.h"
#include "loopbackhttpserver.h"
#include "testpaths.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr qint64 kBigSize = 8 * 1000 * 1000;
constexpr int kSmallCount = 200;
constexpr int kSmallSize = 10 * 1024;
constexpr int kRounds = 25;
constexpr double kGoal = 0.8;

QByteArray sample(qint64 size, int seed)
{
    QByteArray b(int(size), '\0');
    for (int i = 0; i < b.size(); ++i)
        b[i] = char((i * 131 + seed) ^ (i >> 11));
    return b;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The machine's load: figures taken on a busy machine vary a lot.
QByteArray loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("?\n");
}

double mbPerSecond(qint64 bytes, qint64 ns)
{
    return ns > 0 ? (double(bytes) / 1e6) / (double(ns) / 1e9) : 0.0;
}

struct Timing
{
    qint64 best = 0; // ns
    std::vector<qint64> all;
    void add(qint64 ns)
    {
        all.push_back(ns);
        if (best == 0 || ns < best)
            best = ns;
    }
    qint64 median() const
    {
        std::vector<qint64> v = all;
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    }
};

// curl fetching the given URLs into the given files in one process (the connection is kept
// between them); the sum of its own transfer times, or -1 when it failed.
qint64 curlNs(const QList<QByteArray> &urls, const QStringList &outputs, const QString &configPath)
{
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly))
        return -1;
    for (int i = 0; i < urls.size(); ++i)
        config.write("url = \"" + urls[i] + "\"\noutput = \"" + outputs[i].toUtf8() + "\"\n");
    config.close();
    QProcess curl;
    curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("-K"), configPath,
                                        QStringLiteral("-w"), QStringLiteral("%{time_total}\\n")});
    if (!curl.waitForFinished(120000) || curl.exitStatus() != QProcess::NormalExit || curl.exitCode() != 0)
        return -1;
    double seconds = 0;
    for (const QByteArray &line : curl.readAllStandardOutput().split('\n')) {
        if (!line.trimmed().isEmpty())
            seconds += line.trimmed().toDouble();
    }
    return qint64(seconds * 1e9);
}

struct Result
{
    QByteArray server;
    QByteArray load;
    qint64 bytes;
    Timing ours;
    Timing curl; // the sum of curl's own transfer times
    bool same;
};

// Both clients on one load from one server: urls[i] is expected to give expected[i].
bool measure(Result &r, const QList<QByteArray> &urls, const QList<QByteArray> &expected, const QString &dir)
{
    QStringList oursOut, curlOut;
    for (int i = 0; i < urls.size(); ++i) {
        oursOut << dir + QStringLiteral("/ours-%1.bin").arg(i);
        curlOut << dir + QStringLiteral("/curl-%1.bin").arg(i);
    }
    r.same = true;
    for (int round = 0; round < kRounds; ++round) {
        for (const QString &f : oursOut + curlOut)
            QFile::remove(f);
        // Ours: a fresh downloader each round, so the connect is counted too.
        {
            CPicFileDownload download;
            QElapsedTimer t;
            t.start();
            for (int i = 0; i < urls.size(); ++i) {
                const int result = download.downloadFile(urls[i], oursOut[i].toUtf8());
                if (result != 0) {
                    std::printf("%s, %s: download of %s failed: %d\n", r.server.constData(), r.load.constData(),
                                urls[i].constData(), result);
                    return false;
                }
            }
            r.ours.add(t.nsecsElapsed());
        }
        const qint64 ns = curlNs(urls, curlOut, dir + QStringLiteral("/curl.config"));
        if (ns <= 0) {
            std::printf("%s, %s: curl failed (is it installed?)\n", r.server.constData(), r.load.constData());
            return false;
        }
        r.curl.add(ns);
        if (round == 0) {
            for (int i = 0; i < urls.size(); ++i)
                r.same = r.same && readAll(oursOut[i]) == expected[i] && readAll(curlOut[i]) == expected[i];
        }
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 4 && std::strcmp(argv[1], "--fetch") == 0) {
        // --fetch URL FILE [TIMES]: downloads only, one after the other, for a profiler.
        const int times = argc >= 5 ? std::atoi(argv[4]) : 1;
        CPicFileDownload download;
        for (int i = 0; i < times; ++i) {
            const int r = download.downloadFile(argv[2], argv[3]);
            if (r != 0) {
                std::fprintf(stderr, "download failed: %d\n", r);
                return 1;
            }
        }
        return 0;
    }
    QCoreApplication app(argc, argv);
    // The files: one big, many small ones.
    const QByteArray big = sample(kBigSize, 1);
    QList<QByteArray> small;
    for (int i = 0; i < kSmallCount; ++i)
        small << sample(kSmallSize, i + 2);

    if (ExternalHttpServer::nginxProgram().isEmpty()) {
        std::printf("nginx is missing; installing nginx-light through scripts/install-deps\n");
        QProcess::execute(clienttest::sourceDir("/scripts/install-deps"), {});
    }
    ExternalHttpServer nginx(ExternalHttpServer::Nginx);
    bool written = nginx.writeFile(QStringLiteral("big.bin"), big);
    for (int i = 0; i < kSmallCount; ++i)
        written = written && nginx.writeFile(QStringLiteral("small-%1.bin").arg(i), small[i]);
    if (!written || !nginx.start()) {
        std::printf("cannot start nginx: %s\n", qPrintable(nginx.error()));
        return 1;
    }
    LoopbackHttpServer own;
    const bool started = own.start([&](const QByteArray &path, const QByteArray &) {
        if (path == "/big.bin")
            return LoopbackHttpServer::ok(big);
        if (path.startsWith("/small-") && path.endsWith(".bin")) {
            const int i = path.mid(7, path.size() - 11).toInt();
            if (i >= 0 && i < small.size())
                return LoopbackHttpServer::ok(small[i]);
        }
        return LoopbackHttpServer::ok("", 404, "Not Found");
    });
    if (!started) {
        std::printf("cannot listen on 127.0.0.1\n");
        return 1;
    }

    QTemporaryDir dir;
    std::vector<Result> results;
    const QByteArray loadBefore = loadAverage();
    struct Server
    {
        const char *name;
        std::function<QByteArray(const QByteArray &)> url;
    };
    const Server servers[] = {
        {"nginx", [&](const QByteArray &p) { return nginx.url(p); }},
        {"own loopback server", [&](const QByteArray &p) { return own.url(p); }},
    };
    for (const Server &s : servers) {
        {
            Result r {s.name, "one 8 MB file", kBigSize, {}, {}, false};
            if (!measure(r, {s.url("/big.bin")}, {big}, dir.path()))
                return 1;
            results.push_back(r);
        }
        {
            Result r {s.name, "200 files of 10 KB, kept connection", qint64(kSmallCount) * kSmallSize, {}, {}, false};
            QList<QByteArray> urls;
            for (int i = 0; i < kSmallCount; ++i)
                urls << s.url("/small-" + QByteArray::number(i) + ".bin");
            if (!measure(r, urls, small, dir.path()))
                return 1;
            results.push_back(r);
        }
    }

    bool same = true;
    bool met = true;
    std::printf("best of %d rounds, [median]; load average before: %s", kRounds, loadBefore.constData());
    std::printf("curl: the sum of its own transfer times (-w %%{time_total}), its work between files not counted\n");
    for (const Result &r : results) {
        const double ours = mbPerSecond(r.bytes, r.ours.best);
        const double ref = mbPerSecond(r.bytes, r.curl.best);
        const double ratio = ref > 0 ? ours / ref : 0.0;
        const double medianRatio = r.ours.median() > 0 ? double(r.curl.median()) / double(r.ours.median()) : 0.0;
        std::printf("\n%s, %s:\n", r.server.constData(), r.load.constData());
        std::printf("  CPicFileDownload: %7.1f MB/s (%.1f ms [%.1f ms])\n", ours, r.ours.best / 1e6, r.ours.median() / 1e6);
        std::printf("  curl:             %7.1f MB/s (%.1f ms [%.1f ms])\n", ref, r.curl.best / 1e6, r.curl.median() / 1e6);
        std::printf("  ratio %.2f [%.2f]\n", ratio, medianRatio);
        if (r.server == "nginx") {
            std::printf("  goal: at least %.2f x curl: %s\n", kGoal, ratio >= kGoal ? "met" : "NOT met");
            met = met && ratio >= kGoal;
        }
        same = same && r.same;
    }
    std::printf("\nload average after: %s", loadAverage().constData());
    std::printf("\nbytes identical (both clients, every file): %s\n", same ? "yes" : "no");
    std::printf("goal against nginx: %s\n", met ? "met" : "NOT met");
    return same ? 0 : 1;
}
