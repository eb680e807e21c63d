#pragma once
// Small pieces the benchmark programs share.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <cstdio>
#include <ctime>
#include <unistd.h>

#include "cclient.h"

namespace bench {

// CPU time of the whole process so far.
inline double processCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// CPU time of the process's threads with the given name, from /proc.
inline double threadsCpuMs(const QByteArray &name)
{
    const double tick = 1000.0 / double(sysconf(_SC_CLK_TCK));
    double total = 0;
    const QStringList tasks = QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &t : tasks) {
        QFile comm("/proc/self/task/" + t + "/comm");
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != name)
            continue;
        QFile stat("/proc/self/task/" + t + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> f = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (f.size() > 12)
            total += (f.at(11).toDouble() + f.at(12).toDouble()) * tick;
    }
    return total;
}

// Logs the (already initialised) client in to the in-process demo server and reads its
// organisation. False, with a message, when the demo refuses the login.
inline bool loginToDemo(CClient *client, bool readDevices = true)
{
    if (client->login("127.0.0.1", "9000", "admin", "admin123") < 0) {
        std::fprintf(stderr, "login to the demo server failed\n");
        return false;
    }
    if (readDevices)
        client->updateDeviceInfo();
    return true;
}

} // namespace bench
