// Weeks of running, pressed into minutes: the main window logged in to the demo server with 16
// live windows; the GUI thread busy for 3 s while they stream; then rounds of alarms (the alarm
// window on), GPS reports, devices going offline and back, and a loss and return of the server
// link (the re-login of the same user). After each round: the process's memory, threads and
// open files, and the sizes of what the events fill (log pool, notice lines, log rows, offline
// waits, live handles, streams, the stand-in's call log). A figure that climbs from round to
// round is what a long run would pile up.
//   bench_longrun [rounds] [alarms per round]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <thread>

#include "calarmlinkvideodlg.h"
#include "calarmmanager.h"
#include "cclient.h"
#include "cclientprivate.h"
#include "cdisplaybox.h"
#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "cloginfodlg.h"
#include "cmainwindow.h"
#include "cmonitorpanel.h"
#include "cnoticebar.h"
#include "corsett_control.h"
#include "crollingframe.h"
#include "cvideownd.h"
#include "modalseam.h"
#include "benchsupport.h"
#include "testpaths.h"

namespace {

long statusKb(const char *key)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLong();
    return -1;
}

int openFiles() { return int(QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::System).size()); }

// Runs the event loop until the condition holds or the time is up.
template <typename F>
bool settle(F done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

void pump(int ms)
{
    settle([] { return false; }, ms);
}

int liveLogRecords()
{
    int n = 0;
    for (int id = 1, misses = 0; misses < 5000; ++id) {
        if (CGlobalRegistry::instance()->findLogRecord(id)) {
            ++n;
            misses = 0;
        } else {
            ++misses;
        }
    }
    return n;
}

const char *const kChannels[] = {"D1001C01", "D1001C02", "D1001C03", "D1001C04", "D1001C05", "D1001C06",
                                 "D1001C07", "D1001C08", "D2002C01", "D2002C02", "D3003C01", "D3003C02",
                                 "D3003C03", "D3003C04", "D1002C01", "D1002C02"};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    const int rounds = argc > 1 ? QByteArray(argv[1]).toInt() : 10;
    const int alarms = argc > 2 ? QByteArray(argv[2]).toInt() : 2000;
    int boxes = 0;
    ModalSeam::setAnswerer([&boxes](const ModalRequest &) {
        ++boxes;
        return int(QMessageBox::Ok);
    });
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("Language"));
    CInitLanguage::instance()->init(dir.path());
    qputenv("CORSETT_DEMO_DIR", clienttest::sourceDir("/resources/app/demo-server").toLocal8Bit());
    qputenv("CORSETT_DEMO_DECODERS", "0");
    CorsettControl::setDemoDir(QString());
    CorsettControl::reset();
    CorsettControl::setScheduleEnabled(false);
    CClientPrivate::setAlarmManagerMaker(CAlarmManager::make);
    CClient *client = CClient::instance();
    client->init();
    if (!bench::loginToDemo(client))
        return 1;
    client->localSettings().AlarmVideo = true;
    client->localSettings().RecordPath = dir.filePath("Records");
    client->localSettings().PicPath = dir.filePath("Pictures");

    auto *w = new CMainWindow;
    w->show();
    CDisplayBox *box = w->monitorPanel()->displayBox();
    auto *grid = qobject_cast<CVideoWnd *>(CGlobalRegistry::findObject(QStringLiteral("DisplayBox")));
    grid->SetShowWndNum(16, 0, true);
    for (int i = 0; i < 16; ++i) {
        grid->SetActiveWnd(i, false);
        box->onOpenVideo(QString::fromLatin1(kChannels[i]), 1);
    }
    pump(1000);

    QSignalSpy link(client, &CClient::cmsServerStatus);
    std::printf("round  alarms  rss_kB  threads  fds  logRecords  noticeLines  logAlarms  logSys  offlineWaits  "
                "liveHandles  streams  sdkCalls  boxes\n");
    const auto sample = [&](int round, int pushed) {
        CGlobalRegistry *reg = CGlobalRegistry::instance();
        std::printf("%5d  %6d  %6ld  %7ld  %3d  %10d  %11d  %9d  %6d  %12d  %11d  %7d  %8d  %5d\n", round, pushed,
                    statusKb("VmRSS:"), statusKb("Threads:"), openFiles(), liveLogRecords(),
                    int(box->noticeBar()->rollingFrame()->lines().size()), box->logInfoDlg()->alarmCount(),
                    box->logInfoDlg()->sysCount(), int(reg->pendingReconnects().size()),
                    int(reg->m_liveHandleWnds.size()), int(CorsettControl::streams().size()),
                    int(CorsettControl::calls().size()), boxes);
        std::fflush(stdout);
    };
    sample(0, 0);
    // The GUI thread busy for 3 s (a long step, a loaded machine) while the streams run: round
    // -1 is sampled before the thread takes its events again.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    sample(-1, 0);
    pump(2000);
    const char *const sources[][2] = {{"D1001", "3"}, {"D1002", "2"}, {"D2001", "3"}, {"D2004", "2"}};
    int pushed = 0;
    for (int round = 1; round <= rounds; ++round) {
        for (int i = 0; i < alarms; ++i) {
            const auto &s = sources[i % 4];
            CorsettControl::pushAlarm(QByteArray(s[1]).toInt(), QString::fromLatin1(s[0]), (i / 4) % 2, 1, 0);
            CorsettControl::pushAlarm(QByteArray(s[1]).toInt(), QString::fromLatin1(s[0]), (i / 4) % 2, 0, 0);
            CorsettControl::pushGps(QStringLiteral("D1001"), 0,
                                    "$GPRMC,120000.00,A,3954.5220,N,11623.8500,E,12.5,90.0,121226,,,A*6C");
            if (i % 200 == 0)
                pump(5);
        }
        pushed += alarms;
        for (int flip = 0; flip < 3; ++flip) {
            for (const char *device : {"D2002", "D3003"})
                CorsettControl::setDeviceOnline(QString::fromLatin1(device), false);
            pump(200);
            for (const char *device : {"D2002", "D3003"})
                CorsettControl::setDeviceOnline(QString::fromLatin1(device), true);
            pump(200);
        }
        const int before = link.size();
        CorsettControl::setServerLink(false);
        settle([&] { return link.size() > before; }, 5000);
        pump(300);
        CorsettControl::setServerLink(true);
        settle([&] { return link.size() > before + 1; }, 5000);
        // The restore reopens the layout 2 s after the link's return.
        settle([] { return CorsettControl::streams().size() >= 16; }, 8000);
        pump(500);
        sample(round, pushed);
    }
    delete w;
    CClient::release();
    return 0;
}
