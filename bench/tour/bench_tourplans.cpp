// Loading the tour plan file: 10,000, 40,000 and 200,000 plans (every tenth thousand with a
// window), read by a new plan monitor and again by reloadPlans, which also drops the plans of
// no tour task. Prints the time of each and the time per plan, which stays flat when the load
// grows linearly.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTime>
#include <cstdio>

#include "cclient.h"
#include "cinisettings.h"
#include "cinitlanguage.h"
#include "ctourplanmonitor.h"
#include "modalseam.h"

namespace {

QByteArray planFile(int count)
{
    QByteArray text = "[";
    for (int i = 0; i < count; ++i) {
        if (i)
            text += ',';
        text += "{\"name\":\"P" + QByteArray::number(i) + "\",\"time\":[";
        if (i % 10000 == 0)
            text += "{\"begin\":\"" + QTime(i / 10000 % 24, 0).toString("hh:mm").toLatin1() + "\",\"end\":\""
                    + QTime(i / 10000 % 24, 30).toString("hh:mm").toLatin1() + "\"}";
        text += "]}";
    }
    return text + "]";
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
    QTemporaryDir dir;
    {
        CIniSettings config(dir.path() + "/Config.ini");
        config.setValue("Login_Info/UserName", "admin");
        config.setValue("Login_Info/ServerIP", "127.0.0.1");
    }
    CInitLanguage::instance()->init(dir.path());
    CClient::instance();

    std::printf("%10s %12s %14s %12s %14s\n", "plans", "load ms", "load us/plan", "reload ms", "reload us/plan");
    for (int count : {10000, 40000, 200000}) {
        QFile f(CTourPlanMonitor::planFilePath());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 1;
        f.write(planFile(count));
        f.close();
        QElapsedTimer t;
        t.start();
        CTourPlanMonitor monitor;
        const qint64 loadMs = t.elapsed();
        if (monitor.plans().size() != count)
            return 1;
        t.restart();
        monitor.reloadPlans();
        const qint64 reloadMs = t.elapsed();
        std::printf("%10d %12lld %14.2f %12lld %14.2f\n", count, static_cast<long long>(loadMs),
                    1000.0 * double(loadMs) / count, static_cast<long long>(reloadMs),
                    1000.0 * double(reloadMs) / count);
    }
    CClient::release();
    return 0;
}
