// The SDK stand-in as the client sees it: login answers, organisation, documents, live
// streams into windows, callbacks from its own thread, scripted results and pushed events.
#include <QtTest>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSemaphore>
#include <QStandardPaths>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QThread>
#include <QWidget>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef Q_OS_LINUX
#include <dirent.h>
#include <unistd.h>
#endif

#include "corsett.h"
#include "corsett_control.h"
#include "localzone.h"

namespace {

// One callback call as recorded. For messages, type, param, text and value are as passed and data
// is the pointer as a number; for alarms, param holds the channel and value the state times 1000
// plus the alarm's param. thread is the thread the call came on.
struct Event
{
    int type = 0;
    int param = 0;
    QByteArray text;
    int value = 0;
    quintptr data = 0;
    QThread *thread = nullptr;
};

// Collects what the callbacks deliver, on whatever thread they come.
struct Recorder
{
    // Guards every list and count below: the callbacks append on other threads while the test
    // thread reads.
    QMutex mutex;
    QList<Event> messages;
    QList<Event> alarms;
    QList<QByteArray> gps;
    QList<QByteArray> logs;
    // The frame fields are written by onFrame, which reaches the recorder through g_rec since the
    // frame callback gets no user pointer.
    int frames = 0;
    int frameWidth = 0, frameHeight = 0;
    QByteArray firstFrame;
    QThread *frameThread = nullptr;

    // Returns a copy taken under the lock, so the caller can go through it while callbacks keep
    // appending.
    QList<Event> messagesOf(int type, int value)
    {
        QMutexLocker lock(&mutex);
        QList<Event> list;
        for (const Event &e : messages)
            if (e.type == type && e.value == value)
                list.append(e);
        return list;
    }
    int alarmCount() { QMutexLocker lock(&mutex); return alarms.size(); }
    int frameCount() { QMutexLocker lock(&mutex); return frames; }
};

// Set in init and cleared in cleanup; onFrame uses it without a check, so it must stay set while
// any stream can deliver frames.
Recorder *g_rec = nullptr;

// Registered with the recorder as its user pointer; the text is copied into the event and data
// kept only as a number (for live and playback states the tests find the window's id there).
void onMessage(int32_t type, int32_t param, const char *text, int32_t, int32_t value, const char *data, void *user)
{
    auto *r = static_cast<Recorder *>(user);
    QMutexLocker lock(&r->mutex);
    Event e;
    e.type = type;
    e.param = param;
    e.text = text;
    e.value = value;
    e.data = quintptr(data);
    e.thread = QThread::currentThread();
    r->messages.append(e);
}

void onAlarm(int32_t type, const char *dev, int32_t channel, int32_t state, int32_t param, void *user)
{
    auto *r = static_cast<Recorder *>(user);
    QMutexLocker lock(&r->mutex);
    Event e;
    e.type = type;
    e.text = dev;
    e.param = channel;
    // Packs state and param into one number: state 1 with param 5 gives 1005.
    e.value = state * 1000 + param;
    e.thread = QThread::currentThread();
    r->alarms.append(e);
}

void onGps(const char *dev, int32_t, const char *data, int32_t len, void *user)
{
    auto *r = static_cast<Recorder *>(user);
    QMutexLocker lock(&r->mutex);
    // Stored as "device|data", the data taken by its length, so a zero byte inside it does not cut
    // it short.
    r->gps.append(QByteArray(dev) + '|' + QByteArray(data, len));
}

void onLog(void *, const char *text, int32_t len, void *user)
{
    auto *r = static_cast<Recorder *>(user);
    QMutexLocker lock(&r->mutex);
    r->logs.append(QByteArray(text, len));
}

int32_t onFrame(int32_t, const char *data, int32_t w, int32_t h, intptr_t)
{
    QMutexLocker lock(&g_rec->mutex);
    ++g_rec->frames;
    g_rec->frameWidth = w;
    g_rec->frameHeight = h;
    g_rec->frameThread = QThread::currentThread();
    // Only the first frame's bytes are kept, sized as YUV 4:2:0, a luma plane plus two
    // quarter-size planes: a 480 x 480 frame gives 345600 bytes.
    if (g_rec->firstFrame.isEmpty())
        g_rec->firstFrame = QByteArray(data, w * h * 3 / 2);
    return 1;
}

int openLive(const char *channel, QWidget *w, int stream = 1)
{
    // Zeroed first so every field not set here is zero, and strncpy leaves the id's last byte
    // zero; every stream's frames go to onFrame. Returns the handle, 1 or more, or a negative
    // error.
    P_Client_RealInfo_V2 info;
    std::memset(&info, 0, sizeof info);
    std::strncpy(info.szChannelId, channel, sizeof info.szChannelId - 1);
    info.nStream = stream;
    info.hWnd = reinterpret_cast<void *>(w->winId());
    info.pFrameCallBack = &onFrame;
    info.nFlag = 1;
    return P_Client_ConnectRealPlay_V2(&info);
}

// Info frames of a stream as (type, bytes), filled by onInfoFrame while g_info points at the
// collection.
struct InfoFrames
{
    QMutex mutex;
    QList<QPair<int, QByteArray>> frames; // type, bytes
};
InfoFrames *g_info = nullptr;

int32_t onInfoFrame(int32_t, int32_t, int32_t type, const char *data, int32_t size, intptr_t)
{
    // A frame that comes after g_info is cleared is dropped.
    if (g_info) {
        QMutexLocker lock(&g_info->mutex);
        g_info->frames << qMakePair(int(type), QByteArray(data, size));
    }
    return 1;
}

// The document as the session reads it now, in one copy (a size asked first may be another
// program's document by the time of the copy).
QByteArray documentRead(int type)
{
    // One call into a 1 MiB buffer. The count returned includes the terminating zero, so n - 1
    // bytes are kept; a result of 0 or less, or a count as large as the buffer, gives an empty
    // result.
    QByteArray read(1 << 20, '\0');
    const int n = P_Client_GetServerDocument(type, read.data(), read.size());
    if (n <= 0 || n >= read.size())
        return QByteArray();
    read.truncate(n - 1);
    return read;
}

// A server document as a client reads it after its login; empty when that fails.
// Empty when not read; why then says what failed.
QByteArray documentAfterLogin(int type, QByteArray *why = nullptr)
{
    // Logs in to the demo server first; a non-zero login result becomes the reason.
    const int login = P_Client_Login("127.0.0.1", 9000, "admin", "admin123", 5000);
    if (login != 0) {
        if (why)
            *why = "login: " + QByteArray::number(login);
        return QByteArray();
    }
    // Asks the size (terminating zero included), then copies into a buffer of that size, at least
    // one byte; a copy count other than the size fails, so an error size also ends empty. chop
    // drops the zero.
    const int n = P_Client_GetServerDocument(type, nullptr, 0);
    QByteArray read(qMax(n, 1), '\0');
    const int copied = P_Client_GetServerDocument(type, read.data(), read.size());
    if (copied != n) {
        if (why)
            *why = "document of " + QByteArray::number(n) + " bytes, copy: " + QByteArray::number(copied);
        return QByteArray();
    }
    read.chop(1);
    return read;
}

// This test program started again over the same data folders (as the next start of a program
// has them), to its end: what it printed, and whether it ended well; a failure says how it ended
// and all it wrote.
struct NextProgram
{
    bool ended = false;
    QByteArray out;
    QByteArray failure;
};

NextProgram runNextProgram(const QStringList &arguments)
{
    QProcess next;
    // Runs this same test binary; testMain picks the child's part from the arguments.
    next.start(QCoreApplication::applicationFilePath(), arguments);
    NextProgram run;
    // Waits up to 120 s; a child still running is killed and given 5 s more, so its output can be
    // read and its exit status settled.
    const bool finished = next.waitForFinished(120000);
    if (!finished)
        next.kill();
    next.waitForFinished(5000);
    run.out = next.readAllStandardOutput();
    // Ended well only when it finished in time, did not crash and gave exit code 0; otherwise the
    // failure text holds the arguments, the way it ended and both output streams.
    run.ended = finished && next.exitStatus() == QProcess::NormalExit && next.exitCode() == 0;
    if (!run.ended) {
        run.failure = arguments.join(QLatin1Char(' ')).toLocal8Bit() + ": "
                      + (!finished ? QByteArray("no end in 120 s")
                         : next.exitStatus() == QProcess::CrashExit ? QByteArray("crashed")
                                                                     : "exit code " + QByteArray::number(next.exitCode()))
                      + "\n--- standard output:\n" + run.out + "\n--- standard error:\n" + next.readAllStandardError();
    }
    return run;
}

#ifdef Q_OS_LINUX
// A callback under way on the stand-in's thread when the program returns from main: it began,
// and it found the application object gone at its end.
QSemaphore g_callbackBegun;
std::atomic<bool> g_applicationGoneInCallback{false};

void onMessageSlowly(int32_t, int32_t, const char *, int32_t, int32_t, const char *, void *)
{
    // Only the first call in the process waits: exchange gives true once, and every later call
    // returns at once.
    static std::atomic<bool> first{true};
    if (!first.exchange(false))
        return;
    // Lets the main thread go on to return from main while this callback is still sleeping.
    g_callbackBegun.release();
    // A callback that takes its time, as the program's may.
    QThread::msleep(500);
    // Read after the sleep: the application object still there means the end of main waited for
    // this callback.
    g_applicationGoneInCallback = !QCoreApplication::instance();
}

// At the very end of a program (an exit handler): the stand-in's thread ("Corsett") must be gone,
// with the system's clean-up of it, or the program ends with exit code 3; a callback that met
// the application object gone ends it with exit code 4.
void failWhileStandInThreadIsThere()
{
    // Runs as an exit handler; _exit ends the process with its code without running any further
    // exit handlers.
    if (g_applicationGoneInCallback) {
        std::fputs("a callback on the stand-in's thread ran on while the application object went\n", stderr);
        _exit(4);
    }
    // Each entry of /proc/self/task is one thread of the process, and its comm file holds the
    // thread's name followed by a newline.
    DIR *tasks = opendir("/proc/self/task");
    if (!tasks)
        return;
    bool there = false;
    while (const dirent *task = readdir(tasks)) {
        char path[64];
        std::snprintf(path, sizeof path, "/proc/self/task/%s/comm", task->d_name);
        if (FILE *f = std::fopen(path, "r")) {
            char name[32] = {};
            // Once a match is found, the short-circuit skips reading the remaining names and there
            // stays true.
            there = there || (std::fgets(name, sizeof name, f) && std::strcmp(name, "Corsett\n") == 0);
            std::fclose(f);
        }
    }
    closedir(tasks);
    if (there) {
        std::fputs("the stand-in's thread is still there at the program's end\n", stderr);
        // _exit does not flush stdio, so standard output is flushed here for the parent to read;
        // stderr is unbuffered.
        std::fflush(stdout);
        _exit(3);
    }
}
#endif

// A decoder's digital channel record as the session reads it now; empty when refused.
QByteArray digitalChannelRecord(const char *deviceId, int channel)
{
    // The buffer has the fixed decoder channel size, and the read counts only when it returns
    // exactly that many bytes; any other result gives an empty record.
    QByteArray record(P_CLIENT_DECODER_CHANNEL_CFG_SIZE, '\0');
    int32_t returned = 0;
    if (P_Client_GetDeviceConfig(P_CLIENT_CFG_DECODER_CHANNEL, deviceId, channel, record.data(), record.size(),
                                 &returned, 1) != record.size())
        return QByteArray();
    return record;
}

// At the end of the scope, a restart that forgets what the demo server stored (documents and
// password), then a test's reset.
auto storeForgottenAtEnd()
{
    // The guard runs the lambda when it goes out of scope, so a caller must keep it in a named
    // variable: as a discarded temporary it would run at once. The reset variable is set only
    // around the restart and removed before the reset.
    return qScopeGuard([] {
        qputenv("CORSETT_DEMO_RESET", "1");
        CorsettControl::restart();
        qunsetenv("CORSETT_DEMO_RESET");
        CorsettControl::reset();
    });
}

// Another program of the machine on the same data folders, logged in as admin at its start and
// answering one line for each command line ("get <type>", "set <type> <base64>", "login <user>
// <password>", "password <old> <new>", "record <device> <channel>" and "set-record <device>
// <channel> <base64>" for a decoder's digital channel record).
class OtherProgram
{
public:
    explicit OtherProgram(const QByteArray &resetVariable = QByteArray())
    {
        // The child's environment gets the reset variable set to resetVariable; its standard error
        // goes to this process's, and it serves commands in --serve mode.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CORSETT_DEMO_RESET"), QString::fromLatin1(resetVariable));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationFilePath(), {"--serve"});
    }
    ~OtherProgram()
    {
        // Closing its input ends the child's read loop, after which it returns; a child not gone
        // within 30 s is killed.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(30000))
            m_process.kill();
    }
    // The answer to one command; empty when the program did not answer.
    QByteArray ask(const QByteArray &command)
    {
        // Writes one line and waits up to 60 s, a second at a time, for a whole line back; the
        // answer is trimmed, and nothing read gives an empty answer.
        m_process.write(command + '\n');
        QElapsedTimer waited;
        waited.start();
        while (!m_process.canReadLine() && waited.elapsed() < 60000)
            m_process.waitForReadyRead(1000);
        return m_process.readLine().trimmed();
    }
    // The child answers get with the document up to its first zero byte, in base64.
    QByteArray get(int type) { return QByteArray::fromBase64(ask("get " + QByteArray::number(type))); }
    int set(int type, const QByteArray &text)
    {
        // The text travels as base64 so its spaces and newlines cannot split the command; the
        // answer is the call's result.
        return ask("set " + QByteArray::number(type) + ' ' + text.toBase64()).toInt();
    }

private:
    QProcess m_process;
};

} // namespace

class TestCorsett : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // Each test starts from the shipped demo server folder, reset state and the schedule off,
        // with a new recorder for every callback.
        qputenv("CORSETT_DEMO_DIR", clienttest::sourceDir("/resources/app/demo-server").toLocal8Bit());
        CorsettControl::setDemoDir(QString());
        CorsettControl::reset();
        CorsettControl::setScheduleEnabled(false);
        m_rec.reset(new Recorder);
        g_rec = m_rec.data();
        P_Client_SetMessageCallBack(&onMessage, m_rec.data());
        P_Client_SetAlarmCallBack(&onAlarm, m_rec.data());
        P_Client_SetGpsCallBack(&onGps, m_rec.data());
        P_Client_SetLogCallBack(&onLog, m_rec.data());
    }
    void cleanup()
    {
        // The library is cleaned up before g_rec is cleared, since onFrame reads g_rec unchecked.
        P_Client_Cleanup();
        g_rec = nullptr;
    }

    void login_data()
    {
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<uint>("port");
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<int>("result");
        QTest::newRow("accepted") << QByteArray("127.0.0.1") << 9000u << QByteArray("admin") << QByteArray("admin123") << 0;
        QTest::newRow("host name") << QByteArray("localhost") << 9000u << QByteArray("admin") << QByteArray("admin123") << 0;
        QTest::newRow("wrong port") << QByteArray("127.0.0.1") << 0u << QByteArray("admin") << QByteArray("admin123") << -6;
        QTest::newRow("unknown address") << QByteArray("10.9.9.9") << 9000u << QByteArray("admin") << QByteArray("admin123") << -6;
        QTest::newRow("unknown user") << QByteArray("127.0.0.1") << 9000u << QByteArray("root") << QByteArray("x") << -3;
        QTest::newRow("wrong password") << QByteArray("127.0.0.1") << 9000u << QByteArray("admin") << QByteArray("admin") << -4;
        QTest::newRow("already logged in") << QByteArray("127.0.0.1") << 9000u << QByteArray("busy") << QByteArray("busy") << -5;
        QTest::newRow("no permission") << QByteArray("127.0.0.1") << 9000u << QByteArray("nobody") << QByteArray("nobody") << -10;
        QTest::newRow("locked") << QByteArray("127.0.0.1") << 9000u << QByteArray("locked") << QByteArray("locked") << -13;
        QTest::newRow("not activated") << QByteArray("127.0.0.1") << 9000u << QByteArray("inactive") << QByteArray("inactive") << -14;
    }
    void login()
    {
        QFETCH(QByteArray, address);
        QFETCH(uint, port);
        QFETCH(QByteArray, user);
        QFETCH(QByteArray, password);
        QFETCH(int, result);
        QCOMPARE(P_Client_Login(address, port, user, password, 5000), result);
        // The control interface must report a login exactly when the result is 0.
        QCOMPARE(CorsettControl::loggedIn(), result == 0);
        if (result == 0) {
            // The server version follows a login on the stand-in's thread.
            QTRY_COMPARE(m_rec->messagesOf(P_CLIENT_MSG_SERVER_VERSION, 0).size(), 1);
            QVERIFY(m_rec->messagesOf(P_CLIENT_MSG_SERVER_VERSION, 0).first().thread != QThread::currentThread());
        }
        const auto calls = CorsettControl::calls(QStringLiteral("P_Client_Login"));
        QCOMPARE(calls.size(), 1);
        // The recorded arguments must not hold the password as given; a row whose password equals
        // its user name, such as busy, cannot be told apart and passes.
        QVERIFY(!calls.first().args.contains(QString::fromLatin1(password)) || password == user);
    }

    void callsNeedALogin()
    {
        // Without a login both the organisation size and a live open give the not-logged-in error.
        QCOMPARE(P_Client_GetOrganizationSize(), P_CLIENT_ERR_NOT_LOGGED_IN);
        QWidget w;
        QCOMPARE(openLive("D1001C01", &w), P_CLIENT_ERR_NOT_LOGGED_IN);
    }

    void organisationSizeThenCopy()
    {
        QCOMPARE(P_Client_Login("127.0.0.1", 9000, "admin", "admin123", 5000), 0);
        const int n = P_Client_GetOrganizationSize();
        QVERIFY(n > 1000);
        QByteArray small(n, 'x');
        // A buffer of exactly n bytes is too small: the copy needs n + 1 for the terminating zero
        // and then returns n, the length without it, unlike document reads, whose count includes
        // the zero.
        QCOMPARE(P_Client_GetOrganization(small.data(), n), P_CLIENT_ERR_BUFFER_TOO_SMALL);
        QByteArray buffer(n + 1, '\0');
        QCOMPARE(P_Client_GetOrganization(buffer.data(), n + 1), n);
        QCOMPARE(int(qstrlen(buffer.constData())), n);
        // Device and department names travel as GB18030.
        QTextCodec *gb = QTextCodec::codecForName("GB18030");
        // The GB18030 bytes of the department name must be there and its UTF-8 bytes not, so a
        // wrong encoding shows.
        QVERIFY(buffer.contains(gb->fromUnicode(QStringLiteral("南区车队"))));
        QVERIFY(!buffer.contains(QStringLiteral("南区车队").toUtf8()));
        QVERIFY(buffer.contains("<Organization"));
        // The demo organisation holds 14 devices and one decoder.
        QCOMPARE(buffer.count("<Device "), 14);
        QCOMPARE(buffer.count("<Decoder "), 1);
    }

    void deviceAndChannelStates_data()
    {
        // Each row: an id, whether it names a channel, and the state expected, 1 online, 0
        // offline, or an error.
        QTest::addColumn<QByteArray>("id");
        QTest::addColumn<bool>("channel");
        QTest::addColumn<int>("state");
        QTest::newRow("online device") << QByteArray("D1001") << false << 1;
        QTest::newRow("offline device") << QByteArray("D2003") << false << 0;
        QTest::newRow("unknown device") << QByteArray("D9999") << false << P_CLIENT_ERR_NOT_FOUND;
        QTest::newRow("online channel") << QByteArray("D1001C03") << true << 1;
        QTest::newRow("channel of an offline device") << QByteArray("D2003C01") << true << 0;
        QTest::newRow("offline channel") << QByteArray("D2004C06") << true << 0;
    }
    void deviceAndChannelStates()
    {
        QFETCH(QByteArray, id);
        QFETCH(bool, channel);
        QFETCH(int, state);
        QCOMPARE(P_Client_Login("127.0.0.1", 9000, "admin", "admin123", 5000), 0);
        // Channel ids go to the channel call and device ids to the device call.
        QCOMPARE(channel ? P_Client_GetChannelStatus(id) : P_Client_GetDeviceState(id), state);
    }

    void rights_data()
    {
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("answer");
        // Each row: a user, a channel from 0 of device D1001, a right type and the answer, 1
        // granted and 0 refused; the row names pair type 1 with live, 2 with playback and 3 with
        // PTZ.
        QTest::newRow("admin live ch 8") << QByteArray("admin") << QByteArray("admin123") << 7 << 1 << 1;
        QTest::newRow("admin ptz ch 8") << QByteArray("admin") << QByteArray("admin123") << 7 << 3 << 1;
        QTest::newRow("operator live ch 2") << QByteArray("operator") << QByteArray("operator1") << 1 << 1 << 1;
        QTest::newRow("operator live ch 3") << QByteArray("operator") << QByteArray("operator1") << 2 << 1 << 0;
        QTest::newRow("operator playback ch 2") << QByteArray("operator") << QByteArray("operator1") << 1 << 2 << 0;
        QTest::newRow("operator ptz") << QByteArray("operator") << QByteArray("operator1") << 0 << 3 << 0;
    }
    void rights()
    {
        QFETCH(QByteArray, user);
        QFETCH(QByteArray, password);
        QFETCH(int, channel);
        QFETCH(int, type);
        QFETCH(int, answer);
        QCOMPARE(P_Client_Login("127.0.0.1", 9000, user, password, 5000), 0);
        QCOMPARE(P_Client_CheckDeviceRight("D1001", channel, type), answer);
    }

    void statesArriveInOrderOnTheStandInThread()
    {
        QCOMPARE(P_Client_Login("127.0.0.1", 9000, "admin", "admin123", 5000), 0);
        QWidget w;
        w.resize(320, 240);
        w.show();
        // Live state messages carry the handle as their value, so messagesOf(type, handle) picks
        // out this stream's states.
        const int handle = openLive("D1001C01", &w);
        QVERIFY(handle >= 1);
        QTRY_COMPARE(m_rec->messagesOf(P_CLIENT_MSG_LIVE_STATE, handle).size(), 4);
        const auto states = m_rec->messagesOf(P_CLIENT_MSG_LIVE_STATE, handle);
        QCOMPARE(states.at(0).param, P_CLIENT_STREAM_REQUEST_CHANNEL);
        QCOMPARE(states.at(1).param, P_CLIENT_STREAM_REQUEST_RTSP);
        QCOMPARE(states.at(2).param, P_CLIENT_STREAM_WAITING_DATA);
        QCOMPARE(states.at(3).param, P_CLIENT_STREAM_OPENED);
        // Every state must come on a thread other than the test's and carry the window's id as
        // data.
        for (const Event &e : states) {
            QVERIFY(e.thread != QThread::currentThread());
            QCOMPARE(e.data, quintptr(w.winId()));
        }
        // Frames follow, as YUV 4:2:0, on the same thread.
        QTRY_VERIFY(m_rec->frameCount() >= 2);
        // Locked while the frame fields are read, as frames keep coming on the other thread.
        QMutexLocker lock(&m_rec->mutex);
        QVERIFY(m_rec->frameThread != QThread::currentThread());
        // The first frame's size must match the reported width and height as YUV 4:2:0.
        QCOMPARE(m_rec->firstFrame.size(), m_rec->frameWidth * m_rec->frameHeight * 3 / 2);
        QVERIFY(m_rec->frameWidth > 0 && m_rec->frameHeight > 0);
    }

    // The GUI thread busy while two windows stream (a long step, a loaded machine): each window
    // has at most its newest picture waiting to be drawn, however many were delivered meanwhile,
    // and that one is drawn once the thread is free.
    void picturesWaitOneAWindowWhileTheScreenIsBusy()
    {
        QCOMPARE(P_Client_Login("127.0.0.1", 9000, "admin", "admin123", 5000), 0);
        QWidget w1, w2;
        w1.resize(200, 150);
        w2.resize(200, 150);
        w1.show();
        w2.show();
        const int h1 = openLive("D1001C01", &w1);
        const int h2 = openLive("D1001C02", &w2);
        QVERIFY(h1 >= 1 && h2 >= 1);
        // Finds a stream's figures by handle; a handle no longer listed gives a default
        // StreamInfo.
        const auto stream = [](int handle) {
            for (const CorsettControl::StreamInfo &s : CorsettControl::streams())
                if (s.handle == handle)
                    return s;
            return CorsettControl::StreamInfo();
        };
        QTRY_VERIFY(stream(h1).framesDrawn > 0 && stream(h2).framesDrawn > 0);
        // No event is handled here until each stream has delivered 20 more pictures.
        const int from1 = stream(h1).framesDelivered;
        const int from2 = stream(h2).framesDelivered;
        QElapsedTimer limit;
        limit.start();
        // Sleeping here rather than in QTest::qWait keeps the event loop from running, so nothing
        // is drawn while each stream delivers 20 more pictures; 60 s bound the wait.
        while ((stream(h1).framesDelivered < from1 + 20 || stream(h2).framesDelivered < from2 + 20)
               && limit.elapsed() < 60000)
            QThread::msleep(5);
        QVERIFY(stream(h1).framesDelivered >= from1 + 20 && stream(h2).framesDelivered >= from2 + 20);
        // At most one picture per window may be waiting, two for the two windows.
        QVERIFY2(CorsettControl::picturesWaiting() <= 2, qPrintable(QString::number(CorsettControl::picturesWaiting())));
        const int drawn = stream(h1).framesDrawn;
        // QTRY_VERIFY runs the event loop, and the first window's waiting picture must then be
        // drawn.
        QTRY_VERIFY(stream(h1).framesDrawn > drawn);
        QCOMPARE(P_Client_StopRealPlay(reinterpret_cast<void *>(w1.winId()), 0), 0);
        QCOMPARE(P_Client_StopRealPlay(reinterpret_cast<void *>(w2.winId()), 0), 0);
        // Stopping both streams must drop the pictures still waiting.
        QTRY_COMPARE(CorsettControl::picturesWaiting(), 0);
    }

    void twoOpensStreamIndependentlyIntoTwoWindows()
    {
        QCOMPARE(P_Client_Login("127.0.0.1", 9000, "admin", "admin123", 5000), 0);
        QWidget w1, w2;
        w1.resize(200, 150);
        w2.resize(200, 150);
        w1.show();
        w2.show();
        const int h1 = openLive("D1001C01", &w1);
        const int h2 = openLive("D3001C02", &w2);
        QVERIFY(h1 >= 1 && h2 >= 1 && h1 != h2);
        auto info = [](int handle) {
            for (const auto &s : CorsettControl::streams())
                if (s.handle == handle)
                    return s;
            return CorsettControl::StreamInfo();
        };
        QTRY_VERIFY(info(h1).framesDrawn > 0 && info(h2).framesDrawn > 0);
        QCOMPARE(info(h1).window, quintptr(w1.winId()));
        QCOMPARE(info(h2).window, quintptr(w2.winId()));
        // Each window shows its own channel's picture.
        const QColor c1 = CorsettControl::testPictureColor(QStringLiteral("D1001C01"));
        const QColor c2 = CorsettControl::testPictureColor(QStringLiteral("D3001C02"));
        QVERIFY(c1 != c2);
        // A pixel near the right edge, 30 down, must show the channel's own test colour;
        // QTRY_COMPARE grabs again until it does.
        QTRY_COMPARE(w1.grab().toImage().pixelColor(w1.width() - 3, 30).rgb(), c1.rgb());
        QTRY_COMPARE(w2.grab().toImage().pixelColor(w2.width() - 3, 30).rgb(), c2.rgb());

        // Stopping one leaves the other running.
        QCOMPARE(P_Client_StopRealPlay(reinterpret_cast<void *>(w1.winId()), 0), 0);
        // The default StreamInfo has handle 0, so 0 here means the stopped stream is no longer
        // listed.
        QCOMPARE(info(h1).handle, 0);
        const int before = info(h2).framesDelivered;
        QTRY_VERIFY(info(h2).framesDelivered > before + 2);
        // The first window no longer shows its channel's colour once its stream has stopped.
        QTRY_VERIFY(w1.grab().toImage().pixelColor(w1.width() - 3, 30).rgb() != c1.rgb());
        // A stream the stand-in no longer knows.
        QCOMPARE(P_Client_StopRealPlay(reinterpret_cast<void *>(w1.winId()), 0), P_CLIENT_ERR_UNKNOWN_STREAM);
        QCOMPARE(P_Client_StopPlayHandle(h1, 0), P_CLIENT_ERR_UNKNOWN_STREAM);
        QCOMPARE(P_Client_StopPlayHandle(h2, 0), 0);
    }

    void openFailures_data()
    {
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QByteArray>("channel");
        QTest::addColumn<int>("result");
        // Each row: the login, a channel and the open's result; a failed open must leave no stream
        // behind.
        QTest::newRow("offline device") << QByteArray("admin") << QByteArray("admin123") << QByteArray("D2003C01") << -114;
        QTest::newRow("offline channel") << QByteArray("admin") << QByteArray("admin123") << QByteArray("D2004C06") << -114;
        QTest::newRow("no live right") << QByteArray("operator") << QByteArray("operator1") << QByteArray("D1001C05") << -113;
        QTest::newRow("unknown channel") << QByteArray("admin") << QByteArray("admin123") << QByteArray("NOPE") << P_CLIENT_ERR_NOT_FOUND;
    }
    void openFailures()
    {
        QFETCH(QByteArray, user);
        QFETCH(QByteArray, password);
        QFETCH(QByteArray, channel);
        QFETCH(int, result);
        QCOMPARE(P_Client_Login("127.0.0.1", 9000, user, password, 5000), 0);
        QWidget w;
        QCOMPARE(openLive(channel, &w), result);
        QVERIFY(CorsettControl::streams().isEmpty());
    }

    void deviceGoingOfflineBreaksItsStreams()
    {
        QCOMPARE(P_Client_Login("127.0.0.1", 9000, "admin", "admin123", 5000), 0);
        QWidget w;
        const int handle = openLive("D1002C01", &w);
        QVERIFY(handle >= 1);
        // The live stream is fully opened (four states) and a talk started before the device is
        // taken offline.
        QTRY_COMPARE(m_rec->messagesOf(P_CLIENT_MSG_LIVE_STATE, handle).size(), 4);
        const int talk = P_Client_StartTalk("D1002", 0, 0);
        QVERIFY(talk >= 1);
        QTRY_COMPARE(m_rec->messagesOf(P_CLIENT_MSG_TALK, talk).size(), 1);
        CorsettControl::setDeviceOnline(QStringLiteral("D1002"), false);
        // Going offline adds a fifth live state, whose param is the device-offline error.
        QTRY_COMPARE(m_rec->messagesOf(P_CLIENT_MSG_LIVE_STATE, handle).size(), 5);
        // The talk ends with the device, and the SDK forgets it.
        QTRY_COMPARE(m_rec->messagesOf(P_CLIENT_MSG_TALK, talk).size(), 2);
        QCOMPARE(m_rec->messagesOf(P_CLIENT_MSG_TALK, talk).last().param, P_CLIENT_ERR_DEVICE_OFFLINE);
        QCOMPARE(m_rec->messagesOf(P_CLIENT_MSG_TALK, talk).last().text, QByteArray("D1002"));
        QCOMPARE(P_Client_StopTalk(talk), P_CLIENT_ERR_UNKNOWN_STREAM);
        QCOMPARE(m_rec->messagesOf(P_CLIENT_MSG_LIVE_STATE, handle).last().param, P_CLIENT_ERR_DEVICE_OFFLINE);
        // Exactly one device state message, for D1002 with param 0; the device then reads as
        // offline and a new open is refused until it is online again.
        const auto state = m_rec->messagesOf(P_CLIENT_MSG_DEVICE_STATE, 0);
        QCOMPARE(state.size(), 1);
        QCOMPARE(state.first().text, QByteArray("D1002"));
        QCOMPARE(state.first().param, 0);
        QCOMPARE(P_Client_GetDeviceState("D1002"), 0);
        QWidget w2;
        QCOMPARE(openLive("D1002C02", &w2), P_CLIENT_ERR_DEVICE_OFFLINE);
        CorsettControl::setDeviceOnline(QStringLiteral("D1002"), true);
        QCOMPARE(P_Client_GetDeviceState("D1002"), 1);
    }

    void scriptedResultAndPushedAlarmReachTheCaller()
    {
        QCOMPARE(P_Client_Login("127.0.0.1", 9000, "admin", "admin123", 5000), 0);
        // The scripted result answers the next call of that function once; the call after it gets
        // the real state again.
        CorsettControl::scriptResult(QStringLiteral("P_Client_GetDeviceState"), -7);
        QCOMPARE(P_Client_GetDeviceState("D1001"), -7);
        QCOMPARE(P_Client_GetDeviceState("D1001"), 1);
        CorsettControl::pushAlarm(P_CLIENT_ALARM_MOTION_DETECT, QStringLiteral("D1001"), 2, 1, 5);
        QTRY_COMPARE(m_rec->alarmCount(), 1);
        QMutexLocker lock(&m_rec->mutex);
        const Event a = m_rec->alarms.first();
        QCOMPARE(a.type, int(P_CLIENT_ALARM_MOTION_DETECT));
        QCOMPARE(a.text, QByteArray("D1001"));
        QCOMPARE(a.param, 2);
        // 1 * 1000 + 5, as onAlarm packs state and param.
        QCOMPARE(a.value, 1005);
        QVERIFY(a.thread != QThread::currentThread());
    }

    void pushedGpsLogAndMessage()
    {
        // No login is needed for pushed events. The channel state message is pushed last and
        // waited for; the GPS and log entries are then checked without waiting, so they must have
        // arrived before it.
        CorsettControl::pushGps(QStringLiteral("D1001"), 0, QByteArray("$GPRMC,1"));
        CorsettControl::pushLog(QByteArray("hello"));
        CorsettControl::pushMessage(P_CLIENT_MSG_CHANNEL_STATE, 1, QByteArray("D1001C01"), 0, QByteArray());
        QTRY_COMPARE(m_rec->messagesOf(P_CLIENT_MSG_CHANNEL_STATE, 0).size(), 1);
        QMutexLocker lock(&m_rec->mutex);
        QCOMPARE(m_rec->gps, QList<QByteArray>{QByteArray("D1001|$GPRMC,1")});
        QCOMPARE(m_rec->logs, QList<QByteArray>{QByteArray("hello")});
    }

    void serverLinkDropAndRestore()
    {
        QCOMPARE(P_Client_Login("127.0.0.1", 9000, "admin", "admin123", 5000), 0);
        CorsettControl::setServerLink(false);
        QTRY_COMPARE(m_rec->messagesOf(P_CLIENT_MSG_SERVER_LINK, 0).size(), 1);
        QCOMPARE(m_rec->messagesOf(P_CLIENT_MSG_SERVER_LINK, 0).first().param, 0);
        // While the link is down calls fail with the no-connect error, and a new login gives -6,
        // as an unknown address does.
        QCOMPARE(P_Client_GetOrganizationSize(), P_CLIENT_ERR_NO_CONNECT);
        QCOMPARE(P_Client_Login("127.0.0.1", 9000, "admin", "admin123", 5000), -6);
        CorsettControl::setServerLink(true);
        QTRY_COMPARE(m_rec->messagesOf(P_CLIENT_MSG_SERVER_LINK, 0).size(), 2);
        QCOMPARE(m_rec->messagesOf(P_CLIENT_MSG_SERVER_LINK, 0).last().param, 1);
        QVERIFY(P_Client_GetOrganizationSize() > 0);
    }

    void documentsSizeThenCopyAndWrite()
    {
        QCOMPARE(P_Client_Login("127.0.0.1", 9000, "admin", "admin123", 5000), 0);
        const int n = P_Client_GetServerDocument(P_CLIENT_DOC_ALARM_GLOBAL, nullptr, 0);
        QVERIFY(n > 1);
        // A buffer of exactly n bytes takes the whole document: for documents n counts the
        // terminating zero, so the text is n - 1 long.
        QByteArray buffer(n, 'x');
        QCOMPARE(P_Client_GetServerDocument(P_CLIENT_DOC_ALARM_GLOBAL, buffer.data(), n), n);
        QVERIFY(buffer.startsWith("<?xml"));
        QCOMPARE(int(qstrlen(buffer.constData())), n - 1);
        // A short buffer still ends with a zero byte.
        QByteArray shortBuffer(10, 'x');
        // The short read's result is not checked, only that the cut copy has a zero in the
        // buffer's last byte.
        P_Client_GetServerDocument(P_CLIENT_DOC_ALARM_GLOBAL, shortBuffer.data(), 10);
        QCOMPARE(shortBuffer.at(9), '\0');

        // Every document type is held; an unknown type is refused.
        QVERIFY(P_Client_GetServerDocument(P_CLIENT_DOC_PRE_PROGRAM, nullptr, 0) > 0);
        // The type after P_CLIENT_DOC_PRE_PROGRAM is refused, as are types 9 and 0 below.
        QCOMPARE(P_Client_GetServerDocument(P_CLIENT_DOC_PRE_PROGRAM + 1, nullptr, 0), P_CLIENT_ERR_BAD_ARGUMENT);
        QVERIFY(P_Client_GetServerDocument(P_CLIENT_DOC_MONITOR_SCHEME, nullptr, 0) > 0);
        QByteArray text("<MonitorScheme/>");
        text.append('\0');
        text.append("garbage");
        // A length of 0 makes the text be taken up to its zero byte: the bytes after it are not
        // stored, and the size read back is its 16 characters plus the zero, 17.
        QCOMPARE(P_Client_SetServerDocument(P_CLIENT_DOC_MONITOR_SCHEME, text.constData(), 0), 0);
        QCOMPARE(CorsettControl::document(P_CLIENT_DOC_MONITOR_SCHEME), QByteArray("<MonitorScheme/>"));
        QCOMPARE(P_Client_GetServerDocument(P_CLIENT_DOC_MONITOR_SCHEME, nullptr, 0), 17);
        QCOMPARE(P_Client_GetServerDocument(9, nullptr, 0), P_CLIENT_ERR_BAD_ARGUMENT);
        QCOMPARE(P_Client_SetServerDocument(0, "x", 1), P_CLIENT_ERR_BAD_ARGUMENT);
    }

    void uploadedDocumentsOutliveARestart_data()
    {
        QTest::addColumn<bool>("newProcess");
        // Each row: a restart in this process or a new start of this binary, the reset variable's
        // value for it, and whether the uploaded document is read back.
        QTest::addColumn<QByteArray>("resetVariable");
        QTest::addColumn<bool>("kept");
        QTest::newRow("restart") << false << QByteArray() << true;
        QTest::newRow("restart, CORSETT_DEMO_RESET=1") << false << QByteArray("1") << false;
        QTest::newRow("next program") << true << QByteArray() << true;
        QTest::newRow("next program, CORSETT_DEMO_RESET=1") << true << QByteArray("1") << false;
    }

    void uploadedDocumentsOutliveARestart()
    {
        QFETCH(bool, newProcess);
        QFETCH(QByteArray, resetVariable);
        QFETCH(bool, kept);
        QCOMPARE(P_Client_Login("127.0.0.1", 9000, "admin", "admin123", 5000), 0);
        const QByteArray shippedTours = CorsettControl::document(P_CLIENT_DOC_MONITOR_SCHEME);
        const QByteArray shippedAlarms = CorsettControl::document(P_CLIENT_DOC_ALARM_GLOBAL);
        QVERIFY(!shippedTours.isEmpty() && !shippedAlarms.isEmpty());
        const QByteArray tours = QString::fromUtf8("<MonitorScheme><Task name=\"夜间\"/></MonitorScheme>").toUtf8();
        // A new monitor scheme is stored; the shipped copies were taken before it.
        QCOMPARE(P_Client_SetServerDocument(P_CLIENT_DOC_MONITOR_SCHEME, tours.constData(), tours.size()), 0);

        QByteArray read;
        // Set in this process's environment, which both the in-process restart and the child
        // started below see; removed again afterwards.
        qputenv("CORSETT_DEMO_RESET", resetVariable);
        if (newProcess) {
            // The same data folder, as the next start of the program has it.
            const NextProgram next = runNextProgram({"--print-document", "1"});
            QVERIFY2(next.ended, next.failure.constData());
            read = next.out;
        } else {
            CorsettControl::restart();
            read = documentAfterLogin(P_CLIENT_DOC_MONITOR_SCHEME);
        }
        qunsetenv("CORSETT_DEMO_RESET");
        QCOMPARE(read, kept ? tours : shippedTours);
        // A document never uploaded is the shipped one; the shipped folder is not written.
        QCOMPARE(CorsettControl::document(P_CLIENT_DOC_ALARM_GLOBAL), shippedAlarms);
        // The file of the shipped demo folder still holds the shipped scheme, so the upload is
        // stored elsewhere.
        QFile shipped(CorsettControl::demoDir() + "/documents/monitor-scheme.xml");
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        QCOMPARE(shipped.readAll(), shippedTours);
        // A test's reset starts from the shipped documents again.
        CorsettControl::reset();
        QCOMPARE(CorsettControl::document(P_CLIENT_DOC_MONITOR_SCHEME), shippedTours);
    }

    // A program that ends logged in (the demo's schedule under way), or after the SDK's clean-up,
    // ends after the stand-in's thread, even one slow to end: Qt's data of the thread is left
    // over (a leak) when its end comes after Qt's own exit clean-up. A callback under way when
    // the program returns from main ends before the application object goes (a delivery on the
    // thread reads it).
    void programEndsAfterTheStandInThread_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("returns from main") << QStringLiteral("exit");
        QTest::newRow("after the clean-up") << QStringLiteral("cleanup");
        QTest::newRow("a callback under way") << QStringLiteral("callback");
    }
    void programEndsAfterTheStandInThread()
    {
#ifndef Q_OS_LINUX
        QSKIP("the threads of a program are read from /proc");
#endif
        QFETCH(QString, how);
        // The child runs testMain's --end-logged-in part in the given mode; its exit handler gives
        // exit code 3 or 4 when its checks fail, which makes ended false.
        const NextProgram next = runNextProgram({"--end-logged-in", how});
        QVERIFY2(next.ended, next.failure.constData());
    }

    // A changed password is the one the demo server asks for at the next start, as a server's
    // database keeps it; CORSETT_DEMO_RESET=1 forgets it with the documents.
    void changedPasswordOutlivesARestart_data() { uploadedDocumentsOutliveARestart_data(); }
    void changedPasswordOutlivesARestart()
    {
        QFETCH(bool, newProcess);
        QFETCH(QByteArray, resetVariable);
        QFETCH(bool, kept);
        // What this row kept goes, so later restarts find the shipped password.
        const auto forget = storeForgottenAtEnd();
        QCOMPARE(P_Client_Login("127.0.0.1", 9000, "admin", "admin123", 5000), 0);
        QCOMPARE(P_Client_ModifyPassword("admin123", "changed9"), 0);
        QCOMPARE(P_Client_Login("127.0.0.1", 9000, "admin", "changed9", 5000), 0);

        qputenv("CORSETT_DEMO_RESET", resetVariable);
        // In process, each login follows a restart; otherwise each is a new child that prints its
        // login result. A child that does not end well gives 1, a failed login, and its failure
        // text is logged.
        const auto loginAfterRestart = [newProcess](const char *password) {
            if (!newProcess) {
                CorsettControl::restart();
                return int(P_Client_Login("127.0.0.1", 9000, "admin", password, 5000));
            }
            const NextProgram next = runNextProgram({"--login", "admin", password});
            if (!next.ended) {
                qWarning("%s", next.failure.constData());
                return 1;
            }
            return next.out.trimmed().toInt();
        };
        const int withNew = loginAfterRestart("changed9");
        const int withOld = loginAfterRestart("admin123");
        qunsetenv("CORSETT_DEMO_RESET");
        // Exactly one of the two passwords works: the new one when the store is kept, the shipped
        // one when it is forgotten.
        QCOMPARE(withNew == 0, kept);
        QCOMPARE(withOld == 0, !kept);
        // A test's reset starts from the shipped password again.
        CorsettControl::reset();
        QCOMPARE(P_Client_Login("127.0.0.1", 9000, "admin", "admin123", 5000), 0);
    }

    // A kept password file that cannot be read (cut short, a hand edit) is not written over at
    // the next change: the change is refused as not kept, and the others' passwords stay in it.
    void unreadablePasswordsAreNotWrittenOver_data()
    {
        QTest::addColumn<QByteArray>("kept");
        // Each row: contents written over the kept password file from which no JSON object can be
        // read.
        QTest::newRow("cut short") << QByteArray("{\n    \"operator\": \"op-chosen\",\n    \"adm");
        QTest::newRow("not an object") << QByteArray("[\"operator\", \"op-chosen\"]");
    }
    void unreadablePasswordsAreNotWrittenOver()
    {
        QFETCH(QByteArray, kept);
        const auto forget = storeForgottenAtEnd();
        QCOMPARE(P_Client_Login("127.0.0.1", 9000, "admin", "admin123", 5000), 0);
        QCOMPARE(P_Client_ModifyPassword("admin123", "changed9"), 0);
        // The file the kept passwords are stored in, under the user's writable data folder.
        const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                             + "/corsett-demo/documents/passwords.json";
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(f.write(kept), qint64(kept.size()));
        }
        // The change is refused with -22, the file keeps the written bytes exactly, and the
        // password changed before still logs in.
        QCOMPARE(P_Client_ModifyPassword("changed9", "again7"), -22);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), kept);
        QCOMPARE(P_Client_Login("127.0.0.1", 9000, "admin", "changed9", 5000), 0);
    }

    // Two programs of the machine on one demo server are two operators on one server: what one
    // stores, the other reads at its next read, without a new start; a password one changes is
    // the one the other's next login asks for.
    void programsShareTheStore()
    {
        const auto forget = storeForgottenAtEnd();
        QCOMPARE(P_Client_Login("127.0.0.1", 9000, "admin", "admin123", 5000), 0);
        const QByteArray shippedTours = CorsettControl::document(P_CLIENT_DOC_MONITOR_SCHEME);
        const QByteArray shippedAlarms = CorsettControl::document(P_CLIENT_DOC_ALARM_GLOBAL);
        OtherProgram other;
        // Read before the store, so the next check shows a change between two reads of one running
        // program.
        QCOMPARE(other.get(P_CLIENT_DOC_MONITOR_SCHEME), shippedTours); // read before the store

        const QByteArray tours = QString::fromUtf8("<MonitorScheme><Task name=\"夜间\"/></MonitorScheme>").toUtf8();
        QCOMPARE(P_Client_SetServerDocument(P_CLIENT_DOC_MONITOR_SCHEME, tours.constData(), tours.size()), 0);
        // Neither program restarts between the store and the other's read.
        QCOMPARE(other.get(P_CLIENT_DOC_MONITOR_SCHEME), tours);
        const QByteArray alarms("<AlarmGlobal><Item id=\"7\"/></AlarmGlobal>");
        QCOMPARE(other.set(P_CLIENT_DOC_ALARM_GLOBAL, alarms), 0);
        // A fresh login and read here sees what the other stored, and this program's own stored
        // document stays.
        QCOMPARE(documentAfterLogin(P_CLIENT_DOC_ALARM_GLOBAL), alarms);
        QCOMPARE(CorsettControl::document(P_CLIENT_DOC_MONITOR_SCHEME), tours);
        // A document nobody stored is the shipped one for both.
        QCOMPARE(other.get(P_CLIENT_DOC_ALARM_LINK), CorsettControl::document(P_CLIENT_DOC_ALARM_LINK));

        QCOMPARE(other.ask("password admin123 changed9").toInt(), 0);
        // After the other program changes the admin password, the old one no longer logs in here.
        QVERIFY(P_Client_Login("127.0.0.1", 9000, "admin", "admin123", 5000) != 0);
        QCOMPARE(P_Client_Login("127.0.0.1", 9000, "admin", "changed9", 5000), 0);

        // A program started with CORSETT_DEMO_RESET=1 forgets what is kept: the programs running
        // on the store read the shipped documents and passwords at their next read.
        {
            // Started with the reset variable, the new program forgets the store; when its scope
            // ends its destructor waits for it, and both running programs then read the shipped
            // state.
            OtherProgram fresh("1");
            QCOMPARE(fresh.get(P_CLIENT_DOC_MONITOR_SCHEME), shippedTours);
        }
        QCOMPARE(documentAfterLogin(P_CLIENT_DOC_MONITOR_SCHEME), shippedTours);
        QCOMPARE(CorsettControl::document(P_CLIENT_DOC_ALARM_GLOBAL), shippedAlarms);
        QCOMPARE(other.get(P_CLIENT_DOC_ALARM_GLOBAL), shippedAlarms);
        QCOMPARE(other.ask("login admin admin123").toInt(), 0);
    }

    // A decoder's digital channel records are the server's, for every program of the machine:
    // what one program writes, the other reads at its next read, and records the two write of
    // other channels of one decoder stand side by side; a restart with CORSETT_DEMO_RESET=1
    // forgets them, and a program reads the shipped ones again.
    void decoderRecordsAreShared()
    {
        const auto forget = storeForgottenAtEnd();
        QCOMPARE(P_Client_Login("127.0.0.1", 9000, "admin", "admin123", 5000), 0);
        const QByteArray shipped0 = digitalChannelRecord("D3001", 0), shipped1 = digitalChannelRecord("D3001", 1);
        QCOMPARE(shipped0.size(), P_CLIENT_DECODER_CHANNEL_CFG_SIZE);
        const auto edited = [](QByteArray record, char mark) {
            // Overwrites eight bytes from offset 40 with the mark, so an edited record differs
            // from the shipped one but keeps its size.
            record.replace(40, 8, QByteArray(8, mark));
            return record;
        };
        OtherProgram other;
        QCOMPARE(QByteArray::fromBase64(other.ask("record D3001 0")), shipped0);

        const QByteArray mine = edited(shipped0, 'm');
        QCOMPARE(P_Client_SetDeviceConfig(P_CLIENT_CFG_DECODER_CHANNEL, "D3001", 0, mine.constData(), mine.size(), 0), 0);
        QCOMPARE(QByteArray::fromBase64(other.ask("record D3001 0")), mine);
        const QByteArray theirs = edited(shipped1, 't');
        // Channels 0 and 1 of one decoder are written by different programs, and both records
        // stay.
        QCOMPARE(other.ask("set-record D3001 1 " + theirs.toBase64()).toInt(), 0);
        QCOMPARE(digitalChannelRecord("D3001", 1), theirs);
        QCOMPARE(digitalChannelRecord("D3001", 0), mine);
        QCOMPARE(QByteArray::fromBase64(other.ask("record D3001 0")), mine);
        // The other decoder's records are its own.
        QCOMPARE(QByteArray::fromBase64(other.ask("record D2004 0")), digitalChannelRecord("D2004", 0));
        // D2004's record differs from the one written for D3001, so the check above compares two
        // distinct records.
        QVERIFY(digitalChannelRecord("D2004", 0) != mine);

        {
            OtherProgram fresh("1");
            QCOMPARE(QByteArray::fromBase64(fresh.ask("record D3001 1")), shipped1);
        }
        // Both programs read the shipped records after the fresh program's reset.
        QCOMPARE(digitalChannelRecord("D3001", 0), shipped0);
        QCOMPARE(QByteArray::fromBase64(other.ask("record D3001 1")), shipped1);
    }

    // Programs storing at once: every read finds one whole document, and a password chain of
    // each program (each change names the one before) is never broken by the other's writes.
    void concurrentStoresStayWhole()
    {
        const auto forget = storeForgottenAtEnd();
        QCOMPARE(P_Client_Login("127.0.0.1", 9000, "admin", "admin123", 5000), 0);
        const int rounds = 40;
        // The document of one round: a header naming the program and round, then 200000 + round
        // copies of the program's letter, so each round's text has its own length.
        const auto text = [](char who, int round) {
            return "<Doc by=\"" + QByteArray(1, who) + QByteArray::number(round) + "\">"
                   + QByteArray(200000 + round, who) + "</Doc>";
        };
        QList<QProcess *> writers;
        // Each writer is waited for up to 120 s, killed if still running and deleted, on every way
        // out of the test.
        const auto stop = qScopeGuard([&writers] {
            for (QProcess *p : writers) {
                if (!p->waitForFinished(120000))
                    p->kill();
                delete p;
            }
        });
        for (const char *who : {"a", "b"}) {
            auto *p = new QProcess;
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            // Each child runs --store-rounds: 40 rounds of storing a document and changing its
            // user's password.
            p->start(QCoreApplication::applicationFilePath(), {"--store-rounds", who, QString::number(rounds)});
            writers << p;
        }
        int whole = 0;
        // Reads for as long as either writer runs, every 5 ms with events handled.
        while (writers.first()->state() != QProcess::NotRunning || writers.last()->state() != QProcess::NotRunning) {
            const QByteArray read = documentRead(P_CLIENT_DOC_PRE_PROGRAM);
            if (read.startsWith("<Doc by=")) {
                // The header "<Doc by=\"" is nine characters, so index 9 is the program's letter
                // and the digits run from 10 to the next quote: "<Doc by=\"a12\">" gives a and 12.
                // The whole text must then equal that round's text.
                const char who = read.at(9);
                const int round = read.mid(10, read.indexOf('"', 10) - 10).toInt();
                QCOMPARE(read, text(who, round));
                ++whole;
            }
            QTest::qWait(5);
        }
        for (QProcess *p : writers) {
            QCOMPARE(p->exitStatus(), QProcess::NormalExit);
            // Each writer prints its count of failed calls, which must be 0.
            QCOMPARE(p->readAllStandardOutput().trimmed(), QByteArray("0"));
        }
        const QByteArray last = documentRead(P_CLIENT_DOC_PRE_PROGRAM);
        // The last store is one program's final round, 39 with 40 rounds.
        QVERIFY2(last == text('a', rounds - 1) || last == text('b', rounds - 1), last.left(30).constData());
        QVERIFY(whole > 0);
        // Each program's last password is the one the server asks for.
        QCOMPARE(P_Client_Login("127.0.0.1", 9000, "admin", "a39", 5000), 0);
        QCOMPARE(P_Client_Login("127.0.0.1", 9000, "operator", "b39", 5000), 0);
    }

    void presetsFollowPtzCalls()
    {
        QCOMPARE(P_Client_Login("127.0.0.1", 9000, "admin", "admin123", 5000), 0);
        QByteArray buffer(P_CLIENT_PRESET_BUFFER_SIZE, '\0');
        // The preset list is filled in place and its count returned: 4 before the PTZ call with 15
        // and 7, 5 after it.
        QCOMPARE(P_Client_GetPresetList("D1001C01", buffer.data()), 4);
        QCOMPARE(P_Client_PtzControl("D1001C01", 15, 7, 0, 0, 0), 0);
        QCOMPARE(P_Client_GetPresetList("D1001C01", buffer.data()), 5);
        // Entries are read from byte 4 of the buffer; their numbers come back in ascending order
        // with 7 among them.
        const PresetEntry *entries = reinterpret_cast<const PresetEntry *>(buffer.constData() + 4);
        QList<int> numbers;
        for (int i = 0; i < 5; ++i)
            numbers << entries[i].nNumber;
        QCOMPARE(numbers, (QList<int>{1, 2, 3, 7, 10}));
        QTRY_COMPARE(m_rec->messagesOf(P_CLIENT_MSG_PRESETS, 0).size(), 1);
        const auto calls = CorsettControl::calls(QStringLiteral("P_Client_PtzControl"));
        QCOMPARE(calls.size(), 1);
        // The control interface records the call's arguments as text, in order.
        QCOMPARE(calls.first().args, (QStringList{"D1001C01", "15", "7", "0", "0", "0"}));
        QCOMPARE(P_Client_PtzControl("NOPE", 0, 1, 0, 0, 0), P_CLIENT_ERR_NOT_FOUND);

        // The cruise list is asked by size first, then copied into a buffer of that size.
        const int size = P_Client_GetCruiseList("D1001C01", nullptr, 0);
        QVERIFY(size > 1);
        QByteArray cruise(size, '\0');
        QCOMPARE(P_Client_GetCruiseList("D1001C01", cruise.data(), size), size);
        QVERIFY(cruise.contains("<CruiseConfig>"));
    }

    // Cruise codes change the camera's cruise list as a device would.
    void cruisesFollowPtzCalls_data()
    {
        QTest::addColumn<QList<QList<int>>>("commands"); // code, cruise, preset, stay
        QTest::addColumn<QByteArray>("present");
        QTest::addColumn<QByteArray>("absent");
        // Each row: PTZ commands run in order, each as code, cruise, preset and stay, then a text
        // the cruise list must hold and one it must not, empty to skip that check.
        QTest::newRow("new cruise") << QList<QList<int>>{{19, 3, 9, 30}} << QByteArray("<Cruise id=\"3\" name=\"4\"")
                                    << QByteArray();
        QTest::newRow("point added") << QList<QList<int>>{{19, 0, 9, 30}}
                                     << QByteArray("<PrePoint id=\"2\" code=\"9\" stay=\"30\"/>") << QByteArray();
        QTest::newRow("point removed") << QList<QList<int>>{{20, 0, 2, 5}} << QByteArray("code=\"1\"")
                                       << QByteArray("code=\"2\"");
        QTest::newRow("other stay kept") << QList<QList<int>>{{20, 0, 2, 6}} << QByteArray("code=\"2\"")
                                         << QByteArray();
        QTest::newRow("cruise removed") << QList<QList<int>>{{21, 0, 0, 0}} << QByteArray("<CruiseConfig")
                                        << QByteArray("<Cruise ");
        QTest::newRow("unknown cruise") << QList<QList<int>>{{21, 5, 0, 0}, {20, 5, 1, 5}} << QByteArray("Round trip")
                                        << QByteArray();
    }
    void cruisesFollowPtzCalls()
    {
        QFETCH(QList<QList<int>>, commands);
        QFETCH(QByteArray, present);
        QFETCH(QByteArray, absent);
        QCOMPARE(P_Client_Login("127.0.0.1", 9000, "admin", "admin123", 5000), 0);
        for (const QList<int> &c : commands)
            QCOMPARE(P_Client_PtzControl("D1001C01", c[0], c[1], c[2], c[3], 0), 0);
        const int size = P_Client_GetCruiseList("D1001C01", nullptr, 0);
        // qMax keeps the buffer at least one byte long even when the size call fails.
        QByteArray text(qMax(size, 1), '\0');
        QCOMPARE(P_Client_GetCruiseList("D1001C01", text.data(), size), size);
        QVERIFY2(text.contains(present), text.constData());
        if (!absent.isEmpty())
            QVERIFY2(!text.contains(absent), text.constData());
    }

    void configurationBlocksAreKept()
    {
        QCOMPARE(P_Client_Login("127.0.0.1", 9000, "admin", "admin123", 5000), 0);
        ChannelTitleBlock block;
        std::memset(&block, 0, sizeof block);
        // The block of channel -1 is written with the first title Front and read back whole,
        // returned giving the size copied.
        std::strcpy(block.szTitle[0], "Front");
        QCOMPARE(P_Client_SetDeviceConfig(P_CLIENT_CFG_CHANNEL_TITLES, "D1001", -1, &block, sizeof block, 0), 0);
        ChannelTitleBlock back;
        int32_t returned = 0;
        QCOMPARE(P_Client_GetDeviceConfig(P_CLIENT_CFG_CHANNEL_TITLES, "D1001", -1, &back, sizeof back, &returned, 0),
                 int(sizeof block));
        QCOMPARE(returned, int(sizeof block));
        QCOMPARE(QByteArray(back.szTitle[0]), QByteArray("Front"));
        // A scripted answer for this block alone: its result, not a byte given; then as ever.
        CorsettControl::scriptConfigRead(P_CLIENT_CFG_CHANNEL_TITLES, QStringLiteral("D1001"), -1, 2);
        QCOMPARE(P_Client_GetDeviceConfig(P_CLIENT_CFG_CHANNEL_TITLES, "D1001", 0, &back, sizeof back, &returned, 0),
                 int(sizeof block)); // another channel's read answers as ever
        // Filled with 0x55 and returned set to -7 first, so the checks show that the scripted read
        // returns 2 and writes neither the block nor returned.
        std::memset(&back, 0x55, sizeof back);
        returned = -7;
        QCOMPARE(P_Client_GetDeviceConfig(P_CLIENT_CFG_CHANNEL_TITLES, "D1001", -1, &back, sizeof back, &returned, 0), 2);
        QCOMPARE(returned, -7);
        QCOMPARE(uchar(back.szTitle[0][0]), uchar(0x55));
        // The script is used up after one read; the next gives the stored block again.
        QCOMPARE(P_Client_GetDeviceConfig(P_CLIENT_CFG_CHANNEL_TITLES, "D1001", -1, &back, sizeof back, &returned, 0),
                 int(sizeof block));
        QCOMPARE(QByteArray(back.szTitle[0]), QByteArray("Front"));

        GpsTrackQuery q;
        std::memset(&q, 0, sizeof q);
        // A query with no point buffer gives the point count, 4; a second query with room for two
        // doubles a point fills them.
        QCOMPARE(P_Client_GetDeviceConfig(P_CLIENT_CFG_GPS_TRACK, "D1001", 0, &q, sizeof q, &returned, 0), 0);
        QCOMPARE(q.nCount, 4);
        QVector<double> points(q.nCount * 2);
        q.pPoints = points.data();
        QCOMPARE(P_Client_GetDeviceConfig(P_CLIENT_CFG_GPS_TRACK, "D1001", 0, &q, sizeof q, &returned, 0), 0);
        QVERIFY(qAbs(points[0] - 116.3975) < 1e-9);
    }

    // A device id holding "%3" keeps blocks of its own: device "X0"'s do not answer for it.
    void configurationBlocksOfPercentIds()
    {
        QCOMPARE(P_Client_Login("127.0.0.1", 9000, "admin", "admin123", 5000), 0);
        ChannelTitleBlock block;
        // Each id's block is written with its own id as the first title.
        for (const char *id : {"X%3", "X0"}) {
            std::memset(&block, 0, sizeof block);
            std::strcpy(block.szTitle[0], id);
            QCOMPARE(P_Client_SetDeviceConfig(P_CLIENT_CFG_CHANNEL_TITLES, id, 0, &block, sizeof block, 0), 0);
        }
        for (const char *id : {"X%3", "X0"}) {
            ChannelTitleBlock back;
            int32_t returned = 0;
            QCOMPARE(P_Client_GetDeviceConfig(P_CLIENT_CFG_CHANNEL_TITLES, id, 0, &back, sizeof back, &returned, 0),
                     int(sizeof block));
            // Each id must read back its own title, so a block of one never answers for the other.
            QCOMPARE(QByteArray(back.szTitle[0]), QByteArray(id));
        }
    }

    void noCallbackAfterCleanup()
    {
        QCOMPARE(P_Client_Login("127.0.0.1", 9000, "admin", "admin123", 5000), 0);
        QWidget w;
        w.show();
        QVERIFY(openLive("D1001C01", &w) >= 1);
        QTRY_VERIFY(m_rec->frameCount() > 0);
        QCOMPARE(P_Client_Cleanup(), 0);
        // The clean-up leaves no stream and no login.
        QVERIFY(CorsettControl::cleanedUp());
        QVERIFY(CorsettControl::streams().isEmpty());
        QVERIFY(!CorsettControl::loggedIn());
        const int frames = m_rec->frameCount();
        // Counts taken after the clean-up; the two pushes must be counted as suppressed, and 300
        // ms more give any late delivery time to show in the counts checked below.
        const int delivered = CorsettControl::callbacksDelivered();
        CorsettControl::pushAlarm(1, QStringLiteral("D1001"), 0, 1, 0);
        CorsettControl::pushMessage(0, 0, QByteArray(), 0, QByteArray());
        QTRY_COMPARE(CorsettControl::callbacksSuppressed(), 2);
        QTest::qWait(300);
        QCOMPARE(m_rec->alarmCount(), 0);
        QCOMPARE(m_rec->frameCount(), frames);
        QCOMPARE(CorsettControl::callbacksDelivered(), delivered);
    }

    void fisheyeChannelSendsItsLens()
    {
        QCOMPARE(P_Client_Login("127.0.0.1", 9000, "admin", "admin123", 5000), 0);
        InfoFrames info;
        // onInfoFrame records only while g_info points here; it is cleared after the stream stops,
        // before info goes out of scope.
        g_info = &info;
        QWidget w;
        w.resize(200, 150);
        w.show();
        P_Client_RealInfo_V2 open;
        std::memset(&open, 0, sizeof open);
        std::strncpy(open.szChannelId, "D1003C03", sizeof open.szChannelId - 1);
        open.nStream = 1;
        open.hWnd = reinterpret_cast<void *>(w.winId());
        open.pFrameCallBack = &onFrame;
        // This open also passes an info frame callback, which openLive does not.
        open.pInfoFrameCallBack = &onInfoFrame;
        const int h = P_Client_ConnectRealPlay_V2(&open);
        QVERIFY(h >= 1);
        // Counts the info frames of one type under the lock.
        auto count = [&info](int type) {
            QMutexLocker lock(&info.mutex);
            int n = 0;
            for (const auto &f : info.frames)
                n += f.first == type ? 1 : 0;
            return n;
        };
        // A tenth of a second of the stream's pace; a loaded machine (the sanitizers' build run
        // beside other tests) has taken more than five.
        QTRY_VERIFY_WITH_TIMEOUT(count(4) >= 1 && count(8) >= 2, 60000);
        // the stand-in leaves the window of a fisheye channel to the client's renderer
        for (const auto &s : CorsettControl::streams())
            if (s.handle == h)
                QCOMPARE(s.framesDrawn, 0);
        P_Client_StopRealPlay(open.hWnd, 0);
        g_info = nullptr;
        {
            QMutexLocker lock(&m_rec->mutex);
            QCOMPARE(m_rec->frameWidth, 480);
            QCOMPARE(m_rec->frameHeight, 480);
            // the picture is a circle: black in the corner, lit in the middle (luma plane)
            QVERIFY(uchar(m_rec->firstFrame.at(0)) <= 16);
            // Luma bytes: index 0 is the top-left corner, and 240 * 480 + 100 is row 240, column
            // 100 of the 480-wide frame.
            QVERIFY(uchar(m_rec->firstFrame.at(240 * 480 + 100)) > 40);
        }
        // Reads the two bytes at o as a little-endian signed 16-bit number.
        auto le16 = [](const QByteArray &b, int o) { return int(qint16(quint16(uchar(b[o]) | (uchar(b[o + 1]) << 8)))); };
        for (const auto &f : info.frames) {
            if (f.first == 4) {
                // Type 4 frames are 24 bytes with 2 in byte 1 and the five 16-bit values from
                // offset 2 as listed; every other frame must be type 8, 64 bytes with 1 in byte 1.
                QCOMPARE(f.second.size(), 24);
                QCOMPARE(int(f.second[1]), 2);
                QCOMPARE((QList<int>{le16(f.second, 2), le16(f.second, 4), le16(f.second, 6), le16(f.second, 8),
                                     le16(f.second, 10)}),
                         (QList<int>{240, 240, 236, 180, 0}));
            } else {
                QCOMPARE(f.first, 8);
                QCOMPARE(f.second.size(), 64);
                QCOMPARE(int(f.second[1]), 1);
                // Four 16-bit values from offset 4, read unsigned, must form a non-empty box
                // within 0 to 8192 on both axes.
                const int l = quint16(le16(f.second, 4)), t = quint16(le16(f.second, 6));
                const int r = quint16(le16(f.second, 8)), b = quint16(le16(f.second, 10));
                QVERIFY(0 <= l && l < r && r <= 8192 && 0 <= t && t < b && b <= 8192);
            }
        }
    }

    void playbackByTime()
    {
        QCOMPARE(P_Client_Login("127.0.0.1", 9000, "admin", "admin123", 5000), 0);
        QWidget w;
        P_Client_PlayByTimeInfo_V2 info;
        std::memset(&info, 0, sizeof info);
        std::strcpy(info.szChannelId, "D1002C03");
        info.hWnd = reinterpret_cast<void *>(w.winId());
        // Times as year, month, day, hour, minute and second: 08:10 to 08:20 finds a recording,
        // 10:00 to 11:00 does not.
        const int32_t inside[6] = {2026, 12, 1, 8, 10, 0}, insideEnd[6] = {2026, 12, 1, 8, 20, 0};
        const int32_t outside[6] = {2026, 12, 1, 10, 0, 0}, outsideEnd[6] = {2026, 12, 1, 11, 0, 0};
        std::memcpy(info.nBegin, outside, sizeof outside);
        std::memcpy(info.nEnd, outsideEnd, sizeof outsideEnd);
        QCOMPARE(P_Client_PlaybackByTime_V2(&info, nullptr, nullptr), P_CLIENT_ERR_NOT_FOUND);
        std::memcpy(info.nBegin, inside, sizeof inside);
        std::memcpy(info.nEnd, insideEnd, sizeof insideEnd);
        const int handle = P_Client_PlaybackByTime_V2(&info, nullptr, nullptr);
        QVERIFY(handle >= 1);
        QTRY_COMPARE(m_rec->messagesOf(P_CLIENT_MSG_PLAYBACK_STATE, handle).size(), 1);
        // The playback state message carries the window's id as data.
        QCOMPARE(m_rec->messagesOf(P_CLIENT_MSG_PLAYBACK_STATE, handle).first().data, quintptr(w.winId()));
        QCOMPARE(P_Client_StopPlayHandle(handle, 0), 0);
    }

    // A stream that reached its range's end reports it before it goes: the caller may open the
    // next range into the same window meanwhile. Calls made by the window reach the stream it
    // opened last, the one that draws into it, whichever handle the other holds.
    void windowCallsReachItsNewestStream()
    {
        QCOMPARE(P_Client_Login("127.0.0.1", 9000, "admin", "admin123", 5000), 0);
        QWidget w;
        P_Client_PlayByTimeInfo_V2 info;
        std::memset(&info, 0, sizeof info);
        std::strcpy(info.szChannelId, "D1002C03");
        info.hWnd = reinterpret_cast<void *>(w.winId());
        const int32_t begin[6] = {2026, 12, 1, 8, 10, 0}, end[6] = {2026, 12, 1, 8, 20, 0};
        std::memcpy(info.nBegin, begin, sizeof begin);
        std::memcpy(info.nEnd, end, sizeof end);
        // Two playbacks into one window; the later one gets the higher handle.
        const int older = P_Client_PlaybackByTime_V2(&info, nullptr, nullptr);
        const int newer = P_Client_PlaybackByTime_V2(&info, nullptr, nullptr);
        QVERIFY(older >= 1 && newer > older);
        // A control call by window must reach the newer stream only.
        QCOMPARE(P_Client_PlaybackControl(info.hWnd, P_CLIENT_PLAY_PAUSE), 0);
        QVERIFY(CorsettControl::playbackPaused(newer));
        QVERIFY(!CorsettControl::playbackPaused(older));
        QCOMPARE(P_Client_StopPlayHandle(older, 0), 0);
        QCOMPARE(P_Client_StopPlayHandle(newer, 0), 0);
    }

    // A caller's clock readings on the days the clock changes (Berlin, 2026): in the hour it
    // repeats, a begin is the earlier moment and an end the first not before the begin; a time
    // the clock skips is the first moment after the gap. Whatever the C library converted last
    // (a summer or a winter day), the daily recordings between are listed and play.
    void clockReadingsOnTheDaysTheClockChanges_data()
    {
        // Rows for both seasons of the day converted before, each with three clock readings;
        // pieces is the count of recordings the query must list.
        QTest::addColumn<QDate>("last"); // a day converted before
        QTest::addColumn<QVector<int>>("begin");
        QTest::addColumn<QVector<int>>("end");
        QTest::addColumn<int>("pieces"); // of the platform's two minutes
        using V = QVector<int>;
        for (const QDate last : {QDate(2026, 7, 1), QDate(2026, 1, 15)}) {
            const QString season = last.month() == 7 ? QStringLiteral("after summer, ") : QStringLiteral("after winter, ");
            const auto row = [&](const char *name) -> QTestData & { return QTest::newRow(qPrintable(season + name)) << last; };
            // On the day the clock goes back, 02:00 to 03:00 comes twice: the first 02:40 to the
            // second 02:20 is 40 minutes, 20 pieces, and 02:10 to 02:20 stays in the first hour,
            // 10 minutes, 5 pieces. On the day it goes forward 02:30 is skipped and becomes 03:00,
            // 10 minutes after 01:50, 5 pieces.
            row("02:40 to the second 02:20") << V{2026, 10, 25, 2, 40, 0} << V{2026, 10, 25, 2, 20, 0} << 20;
            row("02:10 to 02:20, the first hour") << V{2026, 10, 25, 2, 10, 0} << V{2026, 10, 25, 2, 20, 0} << 5;
            row("01:50 into the skipped hour") << V{2026, 3, 29, 1, 50, 0} << V{2026, 3, 29, 2, 30, 0} << 5;
        }
    }
    void clockReadingsOnTheDaysTheClockChanges()
    {
        QFETCH(QDate, last);
        QFETCH(QVector<int>, begin);
        QFETCH(QVector<int>, end);
        QFETCH(int, pieces);
        const clienttest::LocalZone zone("Europe/Berlin");
        QCOMPARE(P_Client_Login("127.0.0.1", 9000, "admin", "admin123", 5000), 0);
        P_Client_RecordQuery q;
        std::memset(&q, 0, sizeof q);
        std::strcpy(q.szChannelId, "D1001C02");
        std::copy(begin.cbegin(), begin.cend(), q.nBegin);
        std::copy(end.cbegin(), end.cend(), q.nEnd);
        // The result is discarded: the call makes a local-time conversion of that season's day
        // just before the query.
        QDateTime(last, QTime(12, 0)).toMSecsSinceEpoch();
        const int query = P_Client_QueryRecordOpen(&q);
        QVERIFY2(query >= 0, qPrintable(QString::number(query)));
        int found = 0;
        P_Client_RecordInfo r;
        // Counts recordings until the next call no longer returns 1; the query is closed before
        // the count is checked.
        while (P_Client_QueryRecordNext(query, &r) == 1)
            ++found;
        P_Client_QueryRecordClose(query);
        QCOMPARE(found, pieces);

        QWidget w;
        P_Client_PlayByTimeInfo_V2 info;
        std::memset(&info, 0, sizeof info);
        std::strcpy(info.szChannelId, "D1001C02");
        info.hWnd = reinterpret_cast<void *>(w.winId());
        std::copy(begin.cbegin(), begin.cend(), info.nBegin);
        std::copy(end.cbegin(), end.cend(), info.nEnd);
        // The same conversion again before the playback open, which must also accept the readings.
        QDateTime(last, QTime(12, 0)).toMSecsSinceEpoch();
        const int handle = P_Client_PlaybackByTime_V2(&info, nullptr, nullptr);
        QVERIFY2(handle >= 1, qPrintable(QString::number(handle)));
        QCOMPARE(P_Client_StopPlayHandle(handle, 0), 0);
    }

    // The playback's GPS text starts with its device id as the organisation names it, "%2" and all.
    void playbackGpsOfAPercentId()
    {
        QTemporaryDir dir;
        auto write = [&dir](const char *name, const QByteArray &content) {
            QFile f(dir.path() + QLatin1Char('/') + QLatin1String(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        };
        // A demo folder of its own: one server address, one user, a daily recording from 08:00 to
        // 09:00 and one device whose id and channel id hold "%2".
        write("server.json", "{\"addresses\":[\"10.0.0.1\"],\"port\":1,\"organization\":\"org.xml\","
                             "\"users\":[{\"name\":\"a\",\"password\":\"b\"}],"
                             "\"recordings\":{\"daily\":[[\"08:00:00\",\"09:00:00\"]]}}");
        write("org.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Organization>"
                         "<Department id=\"1\" type=\"0\" name=\"d\"><Device id=\"Q%2\" type=\"1\" model=\"m\" "
                         "manufacturer=\"1\" ip=\"1.2.3.4\" title=\"t\" desc=\"\" channel=\"1\" rights=\"9001:1$9002:1\">"
                         "<Channel num=\"1\" type=\"0\" id=\"Q%2C1\" camera=\"Q%2C1\" title=\"c\"/></Device>"
                         "</Department></Organization>");
        CorsettControl::setDemoDir(dir.path());
        QCOMPARE(P_Client_Login("10.0.0.1", 1, "a", "b", 5000), 0);
        // A GPS track of one point for the device, so the playback's GPS text has one known
        // position.
        CorsettControl::setGpsTrack("Q%2", {{116.5, 39.25}});
        QWidget w;
        P_Client_PlayByTimeInfo_V2 info;
        std::memset(&info, 0, sizeof info);
        std::strcpy(info.szChannelId, "Q%2C1");
        info.hWnd = reinterpret_cast<void *>(w.winId());
        const int32_t from[6] = {2026, 12, 1, 8, 10, 0}, to[6] = {2026, 12, 1, 8, 20, 0};
        std::memcpy(info.nBegin, from, sizeof from);
        std::memcpy(info.nEnd, to, sizeof to);
        const int handle = P_Client_PlaybackByTime_V2(&info, nullptr, nullptr);
        QVERIFY(handle >= 1);
        char text[128] = {};
        QVERIFY(P_Client_GetPlaybackGps(handle, text, sizeof text) > 0);
        // The text is the device id as written, then the point with six decimals.
        QCOMPARE(QByteArray(text), QByteArray("Q%2,116.500000,39.250000"));
        QCOMPARE(P_Client_StopPlayHandle(handle, 0), 0);
    }

    void oneTalkAtATime()
    {
        QCOMPARE(P_Client_Login("127.0.0.1", 9000, "admin", "admin123", 5000), 0);
        const int first = P_Client_StartTalk("D1001", 0, 0);
        QVERIFY(first >= 1);
        // A second talk is refused while one runs, even on another device; after the stop a new
        // talk gets a new handle, and stopping it twice finds nothing the second time.
        QCOMPARE(P_Client_StartTalk("D1002", 0, 0), P_CLIENT_ERR_FAILED);
        QCOMPARE(P_Client_StopTalk(first), 0);
        const int second = P_Client_StartTalk("D1002", 0, 0);
        QVERIFY(second >= 1 && second != first);
        QCOMPARE(P_Client_StopTalk(second), 0);
        QCOMPARE(P_Client_StopTalk(second), P_CLIENT_ERR_UNKNOWN_STREAM);
    }

    void otherDemoFolder_data()
    {
        QTest::addColumn<QByteArray>("server");
        QTest::addColumn<QByteArray>("organization");
        QTest::addColumn<int>("login");
        QTest::addColumn<int>("devices");
        QTest::addColumn<bool>("scheduledAlarm");
        const QByteArray server = "{\"addresses\":[\"10.0.0.1\"],\"port\":1,\"organization\":\"org.xml\","
                                  "\"users\":[{\"name\":\"a\",\"password\":\"b\"}]}";
        const QByteArray org = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Organization>"
                               "<Department id=\"1\" type=\"0\" name=\"d\"><Device id=\"X1\" type=\"1\" model=\"m\" "
                               "manufacturer=\"1\" ip=\"1.2.3.4\" title=\"t\" desc=\"\" channel=\"1\" rights=\"9001:1\">"
                               "<Channel num=\"1\" type=\"0\" id=\"X1C1\" camera=\"X1C1\" title=\"c\"/></Device>"
                               "</Department></Organization>";
        // Each row: server.json and org.xml contents (org.xml not written when empty), the login
        // result, whether device X1 is known, and whether the scheduled alarm comes.
        QTest::newRow("good data") << server << org << 0 << 1 << true;
        QTest::newRow("malformed server file") << QByteArray("{ nope") << org << -6 << 0 << false;
        QTest::newRow("missing organisation") << server << QByteArray() << 0 << 0 << true;
        QTest::newRow("malformed organisation") << server << QByteArray("<Organization><Device") << 0 << 0 << true;
    }
    void otherDemoFolder()
    {
        QFETCH(QByteArray, server);
        QFETCH(QByteArray, organization);
        QFETCH(int, login);
        QFETCH(int, devices);
        QFETCH(bool, scheduledAlarm);
        QTemporaryDir dir;
        auto write = [&dir](const char *name, const QByteArray &content) {
            QFile f(dir.path() + QLatin1Char('/') + QLatin1String(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        };
        write("server.json", server);
        if (!organization.isEmpty())
            write("org.xml", organization);
        // The schedule raises one alarm for X1 at time 0.
        write("schedule.json", "{\"events\":[{\"at\":0,\"event\":\"alarm\",\"type\":2,\"device\":\"X1\","
                               "\"channel\":0,\"state\":1}]}");
        CorsettControl::setDemoDir(dir.path());
        CorsettControl::setScheduleEnabled(true);
        QCOMPARE(CorsettControl::demoDir(), dir.path());
        QCOMPARE(P_Client_Login("10.0.0.1", 1, "a", "b", 5000), login);
        if (login == 0) {
            // X1 reads as online when the organisation loaded and as not found otherwise; the
            // organisation handed out is marked GB18030 though the file says UTF-8.
            QCOMPARE(P_Client_GetDeviceState("X1"), devices ? 1 : P_CLIENT_ERR_NOT_FOUND);
            if (devices) {
                const int n = P_Client_GetOrganizationSize();
                QByteArray buffer(n + 1, '\0');
                QCOMPARE(P_Client_GetOrganization(buffer.data(), n + 1), n);
                QVERIFY(buffer.contains("encoding=\"GB18030\""));
            }
        }
        if (scheduledAlarm) {
            QTRY_COMPARE(m_rec->alarmCount(), 1);
            QMutexLocker lock(&m_rec->mutex);
            QCOMPARE(m_rec->alarms.first().text, QByteArray("X1"));
        } else {
            // With no alarm expected, 200 ms are left for one to come.
            QTest::qWait(200);
            QCOMPARE(m_rec->alarmCount(), 0);
        }
    }

    // A stream break of the demo schedule: the device's live streams (or its channel's) end with
    // -106 while the device stays online, so a window meets its reconnect countdown, and a new
    // open plays again. The shipped schedule breaks a vehicle that is never taken offline.
    void scheduledStreamBreak_data()
    {
        QTest::addColumn<int>("channel"); // from 0; -1: every channel of the device
        QTest::newRow("the device's streams") << -1;
        QTest::newRow("one channel") << 1;
    }
    void scheduledStreamBreak()
    {
        QFETCH(int, channel);
        QTemporaryDir dir;
        const QString shipped = clienttest::sourceDir("/resources/app/demo-server");
        // The shipped demo folder is copied and its schedule replaced by one stream break of D1003
        // at time 1, for all channels (-1) or the channel given.
        for (const QString &name : QDir(shipped).entryList(QDir::Files))
            QVERIFY(QFile::copy(shipped + '/' + name, dir.filePath(name)));
        QFile::remove(dir.filePath("schedule.json"));
        QFile schedule(dir.filePath("schedule.json"));
        QVERIFY(schedule.open(QIODevice::WriteOnly));
        schedule.write("{\"events\":[{\"at\":1,\"event\":\"streambreak\",\"device\":\"D1003\",\"channel\":"
                       + QByteArray::number(channel) + "}]}");
        schedule.close();
        CorsettControl::setDemoDir(dir.path());
        CorsettControl::setScheduleEnabled(true);
        QCOMPARE(P_Client_Login("127.0.0.1", 9000, "admin", "admin123", 5000), 0);
        QWidget w1, w2;
        const int first = openLive("D1003C01", &w1);
        const int second = openLive("D1003C02", &w2);
        QVERIFY(first > 0 && second > 0);
        const auto brokenWith = [this](int handle) {
            for (const Event &e : m_rec->messagesOf(P_CLIENT_MSG_LIVE_STATE, handle))
                if (e.param == P_CLIENT_ERR_MTS_DISCONNECT)
                    return true;
            return false;
        };
        // Channel 1 is the second window's stream, D1003C02; with -1 the first is watched, and the
        // other must then break too.
        const int broken = channel == 1 ? second : first;
        QTRY_VERIFY_WITH_TIMEOUT(brokenWith(broken), 10000);
        QCOMPARE(brokenWith(first == broken ? second : first), channel < 0);
        QCOMPARE(P_Client_GetDeviceState("D1003"), 1);
        const auto frames = [](int handle) {
            for (const CorsettControl::StreamInfo &s : CorsettControl::streams())
                if (s.handle == handle)
                    return s.framesDelivered;
            return -1;
        };
        // The broken stream delivers no more frames: its count stays the same over 300 ms.
        const int stopped = frames(broken);
        QTest::qWait(300);
        QCOMPARE(frames(broken), stopped);
        // The reopen plays.
        QCOMPARE(P_Client_StopRealPlay(reinterpret_cast<void *>((broken == first ? &w1 : &w2)->winId()), 0), 0);
        // After a stop by window, a new open into the same window must deliver frames again.
        const int again = openLive(broken == first ? "D1003C01" : "D1003C02", broken == first ? &w1 : &w2);
        QVERIFY(again > 0);
        QTRY_VERIFY(frames(again) > 2);

        // The shipped schedule has a break of a device it never takes offline.
        QFile shippedSchedule(shipped + "/schedule.json");
        QVERIFY(shippedSchedule.open(QIODevice::ReadOnly));
        const QJsonArray events = QJsonDocument::fromJson(shippedSchedule.readAll()).object().value("events").toArray();
        QSet<QString> breaks, offline;
        // Devices with a streambreak and devices with an offline event in the shipped schedule;
        // the two sets must not share one.
        for (const QJsonValue &v : events) {
            const QString kind = v.toObject().value("event").toString();
            const QString device = v.toObject().value("device").toString();
            if (kind == "streambreak")
                breaks << device;
            else if (kind == "offline")
                offline << device;
        }
        QVERIFY(!breaks.isEmpty());
        QVERIFY(!breaks.intersects(offline));
    }

    // The alarm history reports what happened: a search that reaches past the server's now
    // ends there, the demo's series of today as the alarms given by hand (one at now itself is
    // reported). The server's now is 16:15 on 10 May 2026.
    void alarmHistoryEndsAtNow_data()
    {
        // Each row: a device, channel and alarm type, the search range, the count of alarms
        // expected and the time of the last one.
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("last"); // the last alarm reported
        QTest::newRow("today's series, the whole day") << "D1001" << 2 << 1 << "2026-05-10 00:00:00"
                                                      << "2026-05-10 23:59:59" << 11 << "2026-05-10 15:20:00";
        QTest::newRow("today's series, from before now") << "D1003" << 0 << 3 << "2026-05-10 16:00:00"
                                                        << "2026-05-11 00:00:00" << 2 << "2026-05-10 16:10:00";
        QTest::newRow("a range after now") << "D1003" << 0 << 3 << "2026-05-10 17:00:00" << "2026-05-10 18:00:00"
                                           << 0 << "";
        QTest::newRow("by hand: now itself, a second after it") << "D1004" << 0 << 3 << "2026-05-10 00:00:00"
                                                               << "2026-05-12 00:00:00" << 1 << "2026-05-10 16:15:00";
        QTest::newRow("yesterday's series, the whole day") << "D1001" << 0 << 11 << "2026-05-09 00:00:00"
                                                          << "2026-05-09 23:59:59" << 22 << "2026-05-09 23:15:10";
        QTest::newRow("fixed times of an earlier day") << "D1001" << 0 << 2 << "2026-01-05 00:00:00"
                                                      << "2026-01-05 23:59:59" << 2 << "2026-01-05 10:30:00";
    }
    void alarmHistoryEndsAtNow()
    {
        QFETCH(QString, device);
        QFETCH(int, channel);
        QFETCH(int, type);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, count);
        QFETCH(QString, last);
        const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss");
        auto secs = [&format](const QString &text) { return QDateTime::fromString(text, format).toSecsSinceEpoch(); };
        // Restores the system clock for the alarm history when the test ends, pass or fail.
        auto systemClock = qScopeGuard([] {
            CorsettControl::setAlarmHistoryNow(QDateTime());
            CorsettControl::reloadAlarmHistory();
        });
        CorsettControl::setAlarmHistoryNow(QDateTime::fromString(QStringLiteral("2026-05-10 16:15:00"), format));
        CorsettControl::reloadAlarmHistory();
        // Three alarms given by hand for D1004: at now, a second after and the next morning; only
        // the first is at or before now, so the D1004 row counts 1.
        CorsettControl::addAlarmHistory(QStringLiteral("D1004"), 0, 3,
                                        {secs("2026-05-10 16:15:00"), secs("2026-05-10 16:15:01"),
                                         secs("2026-05-11 09:00:00")});
        QCOMPARE(P_Client_Login("127.0.0.1", 9000, "admin", "admin123", 5000), 0);

        P_Client_QueryAlarmInfo query;
        std::memset(&query, 0, sizeof query);
        qstrncpy(query.deviceId, device.toLatin1().constData(), sizeof query.deviceId);
        query.channel = channel;
        query.alarmType = type;
        qstrncpy(query.beginTime, from.toLatin1().constData(), sizeof query.beginTime);
        qstrncpy(query.endTime, to.toLatin1().constData(), sizeof query.endTime);
        int32_t n = -1;
        // The reply is a JSON text whose QueryAlarmInfo.Times array holds the alarm times in
        // seconds, and n gives their count; it is parsed before P_Client_DeleteBuffer frees it.
        char *reply = P_Client_QueryAlarm(&query, &n);
        QVERIFY(reply);
        const QJsonArray times =
            QJsonDocument::fromJson(reply).object().value("QueryAlarmInfo").toObject().value("Times").toArray();
        P_Client_DeleteBuffer(reply);
        QCOMPARE(n, count);
        QCOMPARE(times.size(), count);
        // The last time reported must be the row's last, in seconds since the epoch.
        if (count > 0)
            QCOMPARE(qint64(times.last().toDouble()), secs(last));
    }

private:
    // Owns the running test's recorder; init's reset deletes the one before.
    QScopedPointer<Recorder> m_rec;
};

// Picks this process's part from its arguments: each switch runs one child role used by the tests
// above and returns its exit code, and with none of them it runs TestCorsett under a QApplication.
static int testMain(int argc, char *argv[])
{
    // A later start of a program over the same data folders: prints one server document.
    if (argc == 3 && std::strcmp(argv[1], "--print-document") == 0) {
        QCoreApplication app(argc, argv);
        QByteArray why;
        // Prints the document to standard output as it is; an empty one gives exit code 1 and the
        // reason on standard error.
        const QByteArray text = documentAfterLogin(std::atoi(argv[2]), &why);
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
        if (text.isEmpty())
            std::fprintf(stderr, "no document: %s\n", why.constData());
        return text.isEmpty() ? 1 : 0;
    }
    // A later start of a program over the same data folders: prints the result of one login.
    if (argc == 4 && std::strcmp(argv[1], "--login") == 0) {
        QCoreApplication app(argc, argv);
        const int result = P_Client_Login("127.0.0.1", 9000, argv[2], argv[3], 5000);
        // The login result is printed and the exit code is 0 whatever it is, so the parent reads
        // the result from the output.
        std::printf("%d\n", result);
        return 0;
    }
#ifdef Q_OS_LINUX
    // A program that logs in and ends ("cleanup": after the SDK's clean-up; "callback": while a
    // callback is under way), its stand-in's thread slow to end; checked at its very end (the
    // check's exit handler runs after the stand-in's static data, made later, is gone).
    if (argc == 3 && std::strcmp(argv[1], "--end-logged-in") == 0) {
        // Registered before the application and the library's static data are made, so it runs
        // after they are gone: exit handlers and static destructors run in reverse order of
        // making.
        std::atexit(failWhileStandInThreadIsThere);
        QCoreApplication app(argc, argv);
        // The thread is held back from ending (1000), so the exit handler checks a slow end.
        CorsettControl::holdThreadEnd(1000);
        const bool callback = std::strcmp(argv[2], "callback") == 0;
        if (callback)
            P_Client_SetMessageCallBack(&onMessageSlowly, nullptr);
        if (P_Client_Login("127.0.0.1", 9000, "admin", "admin123", 5000) != 0)
            return 1;
        if (std::strcmp(argv[2], "cleanup") == 0)
            P_Client_Cleanup();
        // In callback mode main returns only once the slow callback has begun, within 60 s;
        // otherwise exit code 1.
        if (callback && !g_callbackBegun.tryAcquire(1, 60000))
            return 1;
        return 0;
    }
#endif
    // Another program on the same data folders, answering commands (OtherProgram).
    if (argc == 2 && std::strcmp(argv[1], "--serve") == 0) {
        QCoreApplication app(argc, argv);
        if (P_Client_Login("127.0.0.1", 9000, "admin", "admin123", 5000) != 0)
            return 1;
        // Static, to keep a line of up to 1 MiB, a base64 document, off the stack.
        static char line[1 << 20];
        // One command per input line until standard input closes; each answer is one line, flushed
        // at once so the parent's ask() sees it.
        while (std::fgets(line, sizeof line, stdin)) {
            const QList<QByteArray> words = QByteArray(line).trimmed().split(' ');
            const QByteArray command = words.value(0);
            QByteArray reply;
            if (command == "get") {
                const int type = words.value(1).toInt();
                const int n = P_Client_GetServerDocument(type, nullptr, 0);
                QByteArray read(qMax(n, 1), '\0');
                P_Client_GetServerDocument(type, read.data(), read.size());
                // The document is cut at its first zero byte, the terminating one, before base64.
                reply = QByteArray(read.constData()).toBase64();
            } else if (command == "set") {
                const QByteArray text = QByteArray::fromBase64(words.value(2));
                reply = QByteArray::number(P_Client_SetServerDocument(words.value(1).toInt(), text.constData(), text.size()));
            } else if (command == "login") {
                reply = QByteArray::number(P_Client_Login("127.0.0.1", 9000, words.value(1).constData(),
                                                          words.value(2).constData(), 5000));
            } else if (command == "password") {
                reply = QByteArray::number(P_Client_ModifyPassword(words.value(1).constData(), words.value(2).constData()));
            } else if (command == "record") {
                reply = digitalChannelRecord(words.value(1).constData(), words.value(2).toInt()).toBase64();
            } else if (command == "set-record") {
                const QByteArray record = QByteArray::fromBase64(words.value(3));
                reply = QByteArray::number(P_Client_SetDeviceConfig(P_CLIENT_CFG_DECODER_CHANNEL, words.value(1).constData(),
                                                                    words.value(2).toInt(), record.constData(),
                                                                    record.size(), 0));
            }
            // An unknown command gets an empty line.
            std::printf("%s\n", reply.constData());
            std::fflush(stdout);
        }
        return 0;
    }
    // One of two programs storing at once: "a" as admin, "b" as operator, each round a document
    // of its own and a new password named after the round; prints the failures.
    if (argc == 4 && std::strcmp(argv[1], "--store-rounds") == 0) {
        QCoreApplication app(argc, argv);
        const char who = argv[2][0];
        const int rounds = std::atoi(argv[3]);
        // Each round stores a document of its own and changes the password to the letter and
        // round, a0, a1 up to a39 for admin in 40 rounds; a refused change keeps the old password
        // for the next round.
        QByteArray password = who == 'a' ? "admin123" : "operator1";
        if (P_Client_Login("127.0.0.1", 9000, who == 'a' ? "admin" : "operator", password.constData(), 5000) != 0)
            return 1;
        int failures = 0;
        for (int round = 0; round < rounds; ++round) {
            const QByteArray text = "<Doc by=\"" + QByteArray(1, who) + QByteArray::number(round) + "\">"
                                    + QByteArray(200000 + round, who) + "</Doc>";
            if (P_Client_SetServerDocument(P_CLIENT_DOC_PRE_PROGRAM, text.constData(), text.size()) != 0)
                ++failures;
            const QByteArray next = QByteArray(1, who) + QByteArray::number(round);
            if (P_Client_ModifyPassword(password.constData(), next.constData()) == 0)
                password = next;
            else
                ++failures;
        }
        // Prints the count of failed stores and password changes; the exit code stays 0.
        std::printf("%d\n", failures);
        return 0;
    }
    // Without a role switch the widget tests run under a QApplication set to 96 DPI.
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestCorsett t;
    return QTest::qExec(&t, argc, argv);
}
CLIENT_TEST_REGISTER(testMain)
#include "tst_corsett.moc"
