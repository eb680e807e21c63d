// Download rate of CPicFileDownload from a loopback server against curl fetching the same
// file from the same server in the same run. Prints both rates and their ratio (goal: at
// least 0.5), timed inside this process, and the ratio of whole-process times: this program
// started as a process that downloads the file once (--fetch), against the curl process.
#include "httpfile.h"
#include "loopbackhttpserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

namespace {

constexpr qint64 kFileSize = 8 * 1000 * 1000;
constexpr int kRounds = 5;

double mbPerSecond(qint64 bytes, qint64 ns)
{
    return ns > 0 ? (double(bytes) / 1e6) / (double(ns) / 1e9) : 0.0;
}

// Times one process from its start to its end; 0 when it failed.
qint64 processNs(const QString &program, const QStringList &arguments)
{
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(program, arguments);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return 0;
    return t.nsecsElapsed();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--fetch") == 0) {
        // One download, as the process whose whole run is timed.
        CPicFileDownload download;
        const int r = download.downloadFile(argv[2], argv[3]);
        if (r != 0)
            std::fprintf(stderr, "download failed: %d\n", r);
        return r == 0 ? 0 : 1;
    }
    QCoreApplication app(argc, argv);
    QByteArray file(int(kFileSize), '\0');
    for (int i = 0; i < file.size(); ++i)
        file[i] = char((i * 131) ^ (i >> 11));

    LoopbackHttpServer server;
    const bool started = server.start([&](const QByteArray &path, const QByteArray &) {
        if (path == "/file.bin")
            return LoopbackHttpServer::ok(file);
        return LoopbackHttpServer::ok("", 404, "Not Found");
    });
    if (!started) {
        std::printf("cannot listen on 127.0.0.1\n");
        return 1;
    }
    QTemporaryDir dir;
    const int rounds = kRounds;
    qint64 bestOurs = 0;
    qint64 bestCurl = 0;
    qint64 bestOursProcess = 0;
    qint64 bestCurlProcess = 0;
    const QString url = QString::fromUtf8(server.url("/file.bin"));

    for (int round = 0; round < rounds; ++round) {
        // Ours: a fresh downloader each round, so the connect is counted too.
        {
            CPicFileDownload download;
            QElapsedTimer t;
            t.start();
            const int r = download.downloadFile(server.url("/file.bin"), (dir.path() + "/ours.bin").toUtf8());
            if (r != 0) {
                std::printf("download failed: %d\n", r);
                return 1;
            }
            const qint64 ns = t.nsecsElapsed();
            if (bestOurs == 0 || ns < bestOurs)
                bestOurs = ns;
        }
        // curl, the same bytes from the same server.
        {
            QProcess curl;
            QElapsedTimer t;
            t.start();
            curl.start("curl", {"-s", "-o", dir.path() + "/curl.bin", QString::fromUtf8(server.url("/file.bin"))});
            if (!curl.waitForFinished(60000) || curl.exitCode() != 0) {
                std::printf("curl failed (is it installed?)\n");
                return 1;
            }
            const qint64 ns = t.nsecsElapsed();
            if (bestCurl == 0 || ns < bestCurl)
                bestCurl = ns;
        }
        // Whole processes: this program fetching once, and curl.
        {
            const qint64 ours = processNs(QCoreApplication::applicationFilePath(),
                                          {"--fetch", url, dir.path() + "/ours-process.bin"});
            const qint64 curl = processNs("curl", {"-s", "-o", dir.path() + "/curl-process.bin", url});
            if (ours == 0 || curl == 0) {
                std::printf("a downloading process failed\n");
                return 1;
            }
            if (bestOursProcess == 0 || ours < bestOursProcess)
                bestOursProcess = ours;
            if (bestCurlProcess == 0 || curl < bestCurlProcess)
                bestCurlProcess = curl;
        }
    }

    // Check the bytes once.
    QFile o(dir.path() + "/ours.bin");
    o.open(QIODevice::ReadOnly);
    const QByteArray joined = o.readAll();
    QFile c(dir.path() + "/curl.bin");
    c.open(QIODevice::ReadOnly);
    QFile op(dir.path() + "/ours-process.bin");
    op.open(QIODevice::ReadOnly);
    const bool same = joined == file && c.readAll() == file && op.readAll() == file;

    const double ours = mbPerSecond(kFileSize, bestOurs);
    const double ref = mbPerSecond(kFileSize, bestCurl);
    std::printf("file %lld bytes, best of %d rounds\n", (long long)kFileSize, rounds);
    std::printf("CPicFileDownload: %.1f MB/s (%.0f ms)\n", ours, bestOurs / 1e6);
    std::printf("curl:             %.1f MB/s (%.0f ms)\n", ref, bestCurl / 1e6);
    std::printf("ratio: %.2f (goal >= 0.50) %s\n", ref > 0 ? ours / ref : 0.0,
                ref > 0 && ours / ref >= 0.5 ? "met" : "NOT met");
    const double processRatio = bestOursProcess > 0 ? double(bestCurlProcess) / double(bestOursProcess) : 0.0;
    std::printf("whole process, CPicFileDownload: %.0f ms\n", bestOursProcess / 1e6);
    std::printf("whole process, curl:             %.0f ms\n", bestCurlProcess / 1e6);
    std::printf("process ratio (curl time / our time): %.2f (goal >= 0.50) %s\n", processRatio,
                processRatio >= 0.5 ? "met" : "NOT met");
    std::printf("bytes identical: %s\n", same ? "yes" : "no");
    return same ? 0 : 1;
}
