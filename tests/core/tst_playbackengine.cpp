// Time playback against the demo server: a list of ranges played in order, seek, the control
// codes and their bookkeeping, busy channels, the time poll, stopping on a lost server link,
// and the window's sound, snapshot and local recording.
#include <QtTest>
#include <QApplication>
#include <QScopeGuard>
#include <cstdio>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "cclient.h"
#include "cerrormessager.h"
#include "cclientprivate.h"
#include "cglobalregistry.h"
#include "clock.h"
#include "corsett_control.h"
#include "filelock.h"
#include "cplaywndinfo.h"
#include "helper_common.h"
#include "helper_loggedclient.h"
#include "helper_signalrecorder.h"
#include "localzone.h"
#include "modalseam.h"
#include "passwordcipher.h"
#include "playbacktask.h"

namespace {

QList<CorsettControl::Call> opens()
{
    return CorsettControl::calls("P_Client_PlaybackByTime_V2");
}

// Every time-line report carries its window number and its window.
bool isShortForm(const RecordedSignal &s)
{
    if (s.name == "clearTimes" || s.name == "clearPlayTimes")
        return s.args.size() < 2;
    if (s.name == "playTimes" || s.name == "recordTimes")
        return s.args.size() < 4;
    return false;
}

QList<RecordedSignal> full(const SignalRecorder &rec, const QByteArray &name)
{
    QList<RecordedSignal> out;
    for (const RecordedSignal &s : rec.named(name))
        if (!isShortForm(s))
            out << s;
    return out;
}

// Names of the recorded signals, in order, among the ones listed.
QStringList signalNames(const SignalRecorder &rec, const QList<QByteArray> &wanted)
{
    QStringList out;
    for (const RecordedSignal &s : rec.all())
        if (wanted.contains(s.name) && !isShortForm(s))
            out << QString::fromLatin1(s.name);
    return out;
}

} // namespace

// Another program beside this test: this executable again, run with "--picture-child", takes a
// play window's picture file in the same runtime folder (its folder of lock files given, "-" for
// the usual one) and holds it until its input closes.
class OtherProgram
{
public:
    OtherProgram(const QString &runtime, const QString &lockFolder)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime);
        m_child.setProcessEnvironment(env);
        m_child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_child.start(QCoreApplication::applicationFilePath(), {"--picture-child", lockFolder});
    }
    ~OtherProgram()
    {
        m_child.closeWriteChannel();
        if (!m_child.waitForFinished(60000))
            m_child.kill();
        m_child.waitForFinished(10000);
    }
    // The file it writes its pictures to; empty when it gave none within a minute.
    QString file()
    {
        QElapsedTimer time;
        time.start();
        while (!m_child.canReadLine() && time.elapsed() < 60000 && m_child.state() != QProcess::NotRunning)
            m_child.waitForReadyRead(1000);
        const QByteArray line = m_child.readLine().trimmed();
        return line.startsWith("file ") ? QFile::decodeName(line.mid(5)) : QString();
    }

private:
    QProcess m_child;
};

static int pictureChild(const char *lockFolder)
{
    if (qstrcmp(lockFolder, "-") != 0)
        platform::FileLock::setLockDirectory(QFile::decodeName(lockFolder));
    const QString file = CClient::pictureFile(reinterpret_cast<void *>(quintptr(0x9105)));
    std::printf("file %s\n", QFile::encodeName(file).constData());
    std::fflush(stdout);
    char buffer[64];
    while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
    }
    CClient::releasePictureFiles();
    return 0;
}

// The program's runtime and lock folders moved for a test, its picture files let go on both
// sides of it, and the folders given back at its end.
struct MovedRuntime
{
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    MovedRuntime(const QString &runtime, const QString &locks)
    {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        platform::FileLock::setLockDirectory(locks);
        CClient::releasePictureFiles();
    }
    ~MovedRuntime()
    {
        CClient::releasePictureFiles();
        qputenv("XDG_RUNTIME_DIR", oldRuntime);
        platform::FileLock::setLockDirectory(QString());
    }
};

class TestPlaybackEngine : public QObject
{
    Q_OBJECT

    LoggedClientFixture m_fixture;
    SignalRecorder *m_rec = nullptr;

    CClient *client() { return CClient::instance(); }
    CGlobalRegistry *registry() { return CGlobalRegistry::instance(); }
    CPlayWndInfo *info(void *hWnd) { return registry()->getPlaybackWndInfo(hWnd); }

    int play(void *hWnd, const QString &channel, const QList<QPair<QDateTime, QDateTime>> &ranges,
             int recordType = 16)
    {
        client()->playbackSegments(hWnd, channel, ranges, 1, recordType, 0);
        return info(hWnd)->m_nPlayHandle;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_fixture.setUp());
        // The windows of the view, numbered 0 to 3.
        for (quintptr w = 0x9100; w < 0x9104; ++w)
            info(wnd(w));
    }
    void cleanupTestCase() { m_fixture.tearDown(); }
    void init()
    {
        ModalSeam::clearRequests();
        CorsettControl::clearCalls();
        m_rec = new SignalRecorder;
        m_rec->watch(client());
    }
    void cleanup()
    {
        client()->closeAllPlayback();
        QTRY_VERIFY(registry()->playbackHandlesOf(info(wnd(0x9100))).isEmpty());
        QTRY_VERIFY(registry()->playbackHandlesOf(info(wnd(0x9101))).isEmpty());
        delete m_rec;
    }

    void listOfRangesPlaysInOrder()
    {
        void *w = wnd(0x9101);
        const QList<QPair<QDateTime, QDateTime>> ranges{{at(8, 0), at(8, 1)}, {at(9, 0), at(9, 1)}, {at(10, 0), at(10, 1)}};
        int handle = play(w, "D1001C01", ranges);
        QVERIFY(handle > 0);
        QCOMPARE(info(w)->m_nState, 1);
        QCOMPARE(info(w)->m_nOpenType, 2);
        QCOMPARE(info(w)->pbs.count(), 3);
        QCOMPARE(full(*m_rec, "playTimes").size(), 3);
        QCOMPARE(full(*m_rec, "clearPlayTimes").first().args.mid(0, 1), QVariantList{1});
        QCOMPARE(full(*m_rec, "clearPlayTimes").first().args.value(1).value<void *>(), w);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(opens().size(), i + 1);
            QCOMPARE(opens().last().args.value(4), ranges[i].first.toString(Qt::ISODate));
            QCOMPARE(opens().last().args.value(5), ranges[i].second.toString(Qt::ISODate));
            m_rec->clear();
            CorsettControl::finishPlayback(handle);
            if (i < 2) {
                QTRY_VERIFY(info(w)->m_nPlayHandle != handle);
                handle = info(w)->m_nPlayHandle;
                QVERIFY(handle > 0);
                QCOMPARE(signalNames(*m_rec, {"playBackFiled", "playBackClosed", "clearTimes"}),
                         (QStringList{"playBackFiled", "playBackClosed"}));
            }
        }
        QTRY_COMPARE(info(w)->m_nPlayHandle, 0);
        QTRY_COMPARE(signalNames(*m_rec, {"playBackFiled", "playBackClosed", "clearTimes"}),
                     (QStringList{"playBackFiled", "clearTimes", "playBackClosed"}));
        QCOMPARE(full(*m_rec, "clearTimes").first().args.mid(0, 1), QVariantList{1});
        QCOMPARE(full(*m_rec, "clearTimes").first().args.value(1).value<void *>(), w);
        QCOMPARE(info(w)->m_nState, 0);
        QVERIFY(info(w)->m_strChannelId.isEmpty());
        QVERIFY(registry()->handlesOfChannel("D1001C01").isEmpty());
        QCOMPARE(opens().size(), 3);
    }

    // A time from the begin of a range up to (not including) its end reopens there; the end of
    // the last range and a time between ranges are ignored. Where one range ends as the next
    // begins, that time is the next one's begin.
    void seekReopensAtTheTime_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<int>("range"); // -1: ignored
        QTest::newRow("inside the third") << at(9, 10) << 2;
        QTest::newRow("begin of the first") << at(8, 0) << 0;
        QTest::newRow("begin of the third") << at(9, 0) << 2;
        QTest::newRow("end of the first, begin of the second") << at(8, 30) << 1;
        QTest::newRow("end of the second, between ranges") << at(8, 50) << -1;
        QTest::newRow("between ranges") << at(8, 55) << -1;
        QTest::newRow("end of the last") << at(9, 30) << -1;
        QTest::newRow("before the first") << at(7, 59) << -1;
    }
    void seekReopensAtTheTime()
    {
        QFETCH(QDateTime, time);
        QFETCH(int, range);
        const QList<QPair<QDateTime, QDateTime>> ranges{{at(8, 0), at(8, 30)}, {at(8, 30), at(8, 50)}, {at(9, 0), at(9, 30)}};
        void *w = wnd(0x9100);
        const int handle = play(w, "D1001C01", ranges);
        QVERIFY(handle > 0);
        client()->seekPlayback(w, time);
        if (range < 0) {
            QVERIFY(CorsettControl::calls("P_Client_StopPlaybackByTime").isEmpty());
            QVERIFY(!info(w)->m_bReconnect);
            QCOMPARE(info(w)->m_nPlayHandle, handle);
            return;
        }
        QCOMPARE(CorsettControl::calls("P_Client_StopPlaybackByTime").size(), 1);
        QTRY_COMPARE(opens().size(), 2);
        QCOMPARE(opens().last().args.value(4), time.toString(Qt::ISODate));
        QCOMPARE(opens().last().args.value(5), ranges.at(range).second.toString(Qt::ISODate));
        QTRY_VERIFY(info(w)->m_nPlayHandle > handle);
        QVERIFY(!info(w)->m_bReconnect);
        QCOMPARE(info(w)->pbs.count(), 3);
        QCOMPARE(info(w)->pbs._current, range);
        // The times were kept.
        QCOMPARE(full(*m_rec, "clearTimes").size(), 0);
    }

    // In the hour the clock repeats when it goes back (Berlin, 25 October 2026: 02:00 to 03:00
    // summer time, then again winter time), the window's time is the time it was sent to: back
    // within the summer-time hour, by a seek or a new play, it is not shown an hour later (the
    // same clock time in winter time) as following on from where the window played before.
    void backInTheRepeatedHourShowsTheTimeSought_data()
    {
        QTest::addColumn<bool>("seek"); // else played anew from there
        QTest::newRow("seek") << true;
        QTest::newRow("played again") << false;
    }
    void backInTheRepeatedHourShowsTheTimeSought()
    {
        QFETCH(bool, seek);
        const clienttest::LocalZone berlin("Europe/Berlin");
        const QDate day(2026, 10, 25);
        const auto utc = [](const QDate &d, int h, int m) { return QDateTime(d, QTime(h, m), Qt::UTC).toLocalTime(); };
        void *w = wnd(0x9100);
        const QDateTime end = utc(day, 2, 30); // 03:30 winter time
        // From 01:30 summer time, to 02:50 summer time, then back to 02:10 summer time.
        QVERIFY(play(w, "D1001C01", {{utc(day.addDays(-1), 23, 30), end}}) > 0);
        for (const QDateTime &sought : {utc(day, 0, 50), utc(day, 0, 10)}) {
            const int opened = opens().size();
            if (seek || sought == utc(day, 0, 50))
                client()->seekPlayback(w, sought);
            else
                QVERIFY(play(w, "D1001C01", {{sought, end}}) > 0);
            QTRY_VERIFY(opens().size() == opened + 1 && !info(w)->m_bReconnect && info(w)->m_nPlayHandle > 0);
            m_rec->clear();
            QTRY_VERIFY(m_rec->count("playProcess") > 0);
            const QDateTime shown = m_rec->named("playProcess").last().args.value(1).toDateTime();
            QVERIFY2(qAbs(shown.secsTo(sought)) < 60,
                     qPrintable(shown.toUTC().toString(Qt::ISODate) + " for " + sought.toUTC().toString(Qt::ISODate)));
        }
    }

    void barCommandCodes_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("speed");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("code");
        QTest::newRow("play at normal speed") << 0 << 0 << 1 << 4;
        QTest::newRow("play while fast") << 0 << 2 << 1 << 0;
        QTest::newRow("play after single frame") << 0 << 2 << 4 << 4;
        QTest::newRow("stop") << 1 << 0 << 1 << -1;
        QTest::newRow("pause") << 2 << 0 << 1 << 3;
        QTest::newRow("fast at 2") << 3 << 2 << 1 << 1;
        QTest::newRow("fast at 3") << 3 << 3 << 1 << 0;
        QTest::newRow("slow at -1") << 4 << -1 << 1 << 2;
        QTest::newRow("slow at -2") << 4 << -2 << 1 << 0;
        QTest::newRow("forward") << 5 << 0 << 1 << 6;
        QTest::newRow("rewind") << 6 << 0 << 1 << 5;
        QTest::newRow("7") << 7 << 0 << 1 << -1;
        QTest::newRow("sound") << 8 << 0 << 1 << -1;
    }
    void barCommandCodes()
    {
        QFETCH(int, command);
        QFETCH(int, speed);
        QFETCH(int, state);
        QFETCH(int, code);
        QCOMPARE(CClient::playbackCodeForCommand(command, speed, state), code);
    }

    void speedStopsAtTheLimits()
    {
        void *w = wnd(0x9100);
        const int handle = play(w, "D1001C01", {{at(8, 0), at(8, 30)}});
        QVERIFY(handle > 0);
        auto press = [&](int command) {
            const int code = CClient::playbackCodeForCommand(command, info(w)->pbs._speed, info(w)->m_nState);
            client()->playbackControl(w, code);
            return code;
        };
        QCOMPARE((QList<int>{press(3), press(3), press(3), press(3)}), (QList<int>{1, 1, 1, 0}));
        QCOMPARE(info(w)->pbs._speed, 0);
        QCOMPARE((QList<int>{press(4), press(4), press(4)}), (QList<int>{2, 2, 0}));
        QCOMPARE(info(w)->pbs._speed, 0);
        QCOMPARE(press(2), 3);
        QCOMPARE(info(w)->m_nState, 2);
        QCOMPARE(info(w)->pbs._state, 2);
        QVERIFY(CorsettControl::playbackPaused(handle));
        press(3);
        press(5);
        QCOMPARE(info(w)->m_nState, 4);
        QCOMPARE(press(0), 4); // after a single frame: play, at normal speed
        QCOMPARE(info(w)->pbs._speed, 0);
        QCOMPARE(info(w)->m_nState, 1);
        QVERIFY(!CorsettControl::playbackPaused(handle));
        QStringList sent;
        for (const auto &c : CorsettControl::calls("P_Client_PlaybackControl"))
            sent << c.args.value(1);
        QCOMPARE(sent, (QStringList{"1", "1", "1", "0", "2", "2", "0", "3", "1", "6", "4"}));
        // An idle window takes no code.
        CorsettControl::clearCalls();
        client()->playbackControl(wnd(0x9103), 1);
        QVERIFY(CorsettControl::calls("P_Client_PlaybackControl").isEmpty());
    }

    void busyChannelIsRefused()
    {
        QPair<QDateTime, QDateTime> range(at(8, 0), at(8, 10));
        CorsettControl::setDownloadPace(5000, 1);
        client()->addDownloadTask("D1001C03", range, 1, 16, nullptr, QString());
        client()->processDownloadQueue();
        QVERIFY(client()->isDownloading());
        CorsettControl::clearCalls();
        QCOMPARE(play(wnd(0x9102), "D1001C03", {{at(8, 0), at(8, 10)}}), 0);
        QCOMPARE(modalTexts(), QStringList{"Tip.Camera playback or download is under process"});
        QVERIFY(opens().isEmpty());
        // Delete the download again.
        QVERIFY(client()->deleteDownload(client()->downloadModel()->index(client()->downloadModel()->rowCount() - 1, 0), 0));
        QVERIFY(!client()->isDownloading());
        CorsettControl::setDownloadPace(100, 10);
    }

    void channelPlayingElsewhereStopsThere()
    {
        const int first = play(wnd(0x9100), "D1001C02", {{at(8, 0), at(8, 30)}});
        QVERIFY(first > 0);
        const int second = play(wnd(0x9101), "D1001C02", {{at(9, 0), at(9, 30)}});
        QVERIFY(second > 0);
        const auto stops = CorsettControl::calls("P_Client_StopPlaybackByTime");
        QCOMPARE(stops.size(), 1);
        QCOMPARE(stops.first().args.first(), QString::number(first));
        QTRY_COMPARE(info(wnd(0x9100))->m_nPlayHandle, 0);
        QCOMPARE(info(wnd(0x9101))->m_nPlayHandle, second);
    }

    // A new playback in a window stops the window's own playback first. Whatever refuses to
    // stop is told, nothing after it stops (not the window that plays the channel) and nothing
    // opens; the box opens with the play map free for the reports it lets through.
    void refusedRoomStopsNothingElse_data()
    {
        QTest::addColumn<bool>("ownPlays"); // the window plays another channel; else it is idle
        QTest::newRow("the window's own playback refuses") << true;
        QTest::newRow("the channel in another window refuses") << false;
    }
    void refusedRoomStopsNothingElse()
    {
        QFETCH(bool, ownPlays);
        void *other = wnd(0x9100), *own = wnd(0x9101);
        const int otherHandle = play(other, "D1001C01", {{at(8, 0), at(8, 30)}});
        const int ownHandle = ownPlays ? play(own, "D1001C02", {{at(8, 0), at(8, 30)}}) : 0;
        QVERIFY(otherHandle > 0 && (!ownPlays || ownHandle > 0));
        bool playMapFree = false;
        ModalSeam::setAnswerer([&playMapFree](const ModalRequest &) {
            QScopedPointer<QThread> probe(QThread::create([&playMapFree] {
                playMapFree = CClient::instance()->m_playMutex.tryLock();
                if (playMapFree)
                    CClient::instance()->m_playMutex.unlock();
            }));
            probe->start();
            probe->wait();
            return int(QMessageBox::Ok);
        });
        const auto answerOk = qScopeGuard([] { ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); }); });
        CorsettControl::clearCalls();
        ModalSeam::clearRequests();
        CorsettControl::scriptResult("P_Client_StopPlaybackByTime", -1);
        QVERIFY(!client()->playbackSegments(own, "D1001C01", {{at(9, 0), at(9, 30)}}, 1, 16, 0));
        QCOMPARE(modalTexts(), QStringList{CClient::refusalText("Tip.Playback not stopped: %1", -1)});
        QVERIFY(playMapFree);
        const auto stops = CorsettControl::calls("P_Client_StopPlaybackByTime");
        QCOMPARE(stops.size(), 1);
        QCOMPARE(stops.first().args.first(), QString::number(ownPlays ? ownHandle : otherHandle));
        QVERIFY(opens().isEmpty());
        QCOMPARE(info(other)->m_nPlayHandle, otherHandle);
        QCOMPARE(info(own)->m_nPlayHandle, ownHandle);
        QCOMPARE(registry()->handlesOfChannel("D1001C01"), QList<int>{otherHandle});
    }

    // A refused stop told while the play map is taken would hold every report of the SDK (its
    // threads wait on the map) until the box is closed: the box comes once the map is free,
    // from a failure report as from the half-second time poll (a playback moved on to its next
    // range from there, inside the poll's own hold of the map).
    void refusedStopIsToldWithThePlayMapFree_data()
    {
        QTest::addColumn<bool>("fromThePoll");
        QTest::newRow("failure report") << false;
        QTest::newRow("next range from the time poll") << true;
    }
    void refusedStopIsToldWithThePlayMapFree()
    {
        QFETCH(bool, fromThePoll);
        void *first = wnd(0x9100), *second = wnd(0x9101);
        const int firstHandle = play(first, "D1001C01", {{at(8, 0), at(8, 30)}});
        const int secondHandle = play(second, "D1001C02", {{at(8, 0), at(8, 30)}});
        QVERIFY(firstHandle > 0 && secondHandle > 0);
        QStringList answered;
        ModalSeam::setAnswerer([&answered](const ModalRequest &r) {
            bool free = false;
            QScopedPointer<QThread> probe(QThread::create([&free] {
                free = CClient::instance()->m_playMutex.tryLock();
                if (free)
                    CClient::instance()->m_playMutex.unlock();
            }));
            probe->start();
            probe->wait();
            answered << (free ? QString() : QStringLiteral("map taken: ")) + r.text;
            return int(QMessageBox::Ok);
        });
        const auto answerOk = qScopeGuard([] { ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); }); });
        ModalSeam::clearRequests();
        CorsettControl::scriptResult("P_Client_StopPlaybackByTime", -1);
        if (fromThePoll) {
            bool moved = false;
            QObject receiver;
            connect(client(), &CClient::playProcess, &receiver, [&moved, second](int, QDateTime) {
                if (std::exchange(moved, true))
                    return;
                CClient::instance()->playbackSegments(second, "D1001C03", {{at(9, 0), at(9, 30)}}, 1, 16, 0);
            });
            QTRY_VERIFY(moved);
        } else {
            client()->onPlayBackFiled(firstHandle, -114);
        }
        const QString told = CClient::refusalText("Tip.Playback not stopped: %1", -1);
        QTRY_COMPARE(answered, QStringList{told});
        QCOMPARE(ModalSeam::requests().size(), 1);
        // The refusing window keeps its stream.
        QCOMPARE(info(fromThePoll ? second : first)->m_nPlayHandle, fromThePoll ? secondHandle : firstHandle);
    }

    void failedOpenReportsTheCode()
    {
        CorsettControl::scriptResult("P_Client_PlaybackByTime_V2", -113);
        QCOMPARE(play(wnd(0x9100), "D1001C01", {{at(8, 0), at(8, 30)}}), 0);
        QCOMPARE(signalNames(*m_rec, {"playBackClosed", "playBackFiled"}), (QStringList{"playBackClosed", "playBackFiled"}));
        QCOMPARE(m_rec->named("playBackFiled").first().args.value(1).toInt(), -113);
        QCOMPARE(info(wnd(0x9100))->m_nState, 0);
    }

    void singleRangeSearchesFirst()
    {
        void *w = wnd(0x9100);
        client()->playbackByTime(w, "D1001C01", 2, 1, 0, at(6, 35), at(6, 55));
        QCOMPARE(modalTexts(), QStringList{"Tip.No Record"});
        QVERIFY(opens().isEmpty());
        client()->playbackByTime(w, "D1001C01", 2, 1, 0, at(8, 0), at(8, 30));
        QVERIFY(info(w)->m_nPlayHandle > 0);
        QCOMPARE(full(*m_rec, "recordTimes").size(), 3);
        QCOMPARE(full(*m_rec, "playTimes").last().args.mid(0, 3), (QVariantList{at(8, 0), at(8, 30), 0}));
        // Each report names the window it is for.
        for (const char *name : {"playTimes", "recordTimes"})
            for (const RecordedSignal &s : full(*m_rec, name))
                QCOMPARE(s.args.value(3).value<void *>(), w);
    }

    void timePollMovesTheCursor()
    {
        void *w = wnd(0x9101);
        QVERIFY(play(w, "D1001C01", {{at(8, 0), at(8, 30)}}) > 0);
        QTRY_VERIFY(m_rec->count("playProcess") > 0);
        const auto last = m_rec->named("playProcess").last();
        QCOMPARE(last.args.value(0).toInt(), 1);
        QCOMPARE(last.args.value(2).value<void *>(), w);
        const QDateTime t = last.args.value(1).toDateTime();
        QVERIFY(t >= at(8, 0) && t <= at(8, 30));
        QCOMPARE(info(w)->pbs._timePos.isValid(), true);
    }

    // A current time the SDK answers with fields no clock has (here all 0) moves no cursor:
    // the window keeps the time it had until the next readable one.
    void unreadableTimeMovesNothing()
    {
        void *w = wnd(0x9101);
        QVERIFY(play(w, "D1001C01", {{at(8, 0), at(8, 30)}}) > 0);
        QTRY_VERIFY(m_rec->count("playProcess") > 0);
        const QDateTime before = info(w)->pbs._timePos;
        QVERIFY(before.isValid());
        m_rec->clear();
        CorsettControl::clearCalls();
        CorsettControl::scriptResult("P_Client_GetPlaybackTime", 0);
        QTRY_VERIFY(CorsettControl::calls("P_Client_GetPlaybackTime").size() >= 2);
        QCOMPARE(CorsettControl::calls("P_Client_GetPlaybackTime").first().result, 0);
        for (const RecordedSignal &s : full(*m_rec, "playProcess"))
            QVERIFY(s.args.value(1).toDateTime().isValid());
        QVERIFY(info(w)->pbs._timePos >= before);
    }

    // A stop refused on the way keeps that window's stream and is told once the link's report
    // is done.
    void lostServerLinkStopsEveryPlayback_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("every stop done") << false;
        QTest::newRow("one stop refused") << true;
    }
    void lostServerLinkStopsEveryPlayback()
    {
        QFETCH(bool, refused);
        const int a = play(wnd(0x9100), "D1001C01", {{at(8, 0), at(8, 30)}});
        const int b = play(wnd(0x9101), "D1001C02", {{at(8, 0), at(8, 30)}});
        QVERIFY(a > 0 && b > 0);
        ModalSeam::clearRequests();
        if (refused)
            CorsettControl::scriptResult("P_Client_StopPlaybackByTime", -199);
        CorsettControl::setServerLink(false);
        QTRY_COMPARE(CorsettControl::calls("P_Client_StopPlaybackByTime").size(), 2);
        QTRY_COMPARE(m_rec->named("cmsServerStatus").size(), 1);
        QCoreApplication::processEvents();
        const int kept = (info(wnd(0x9100))->m_nPlayHandle == a) + (info(wnd(0x9101))->m_nPlayHandle == b);
        QTRY_COMPARE(int(info(wnd(0x9100))->m_nPlayHandle == 0) + int(info(wnd(0x9101))->m_nPlayHandle == 0),
                     refused ? 1 : 2);
        QCOMPARE(kept, refused ? 1 : 0);
        if (refused)
            QCOMPARE(modalTexts(), QStringList{CClient::refusalText("Tip.Playback not stopped: %1", -199)});
        else
            QVERIFY(modalTexts().isEmpty());
        CorsettControl::setServerLink(true);
        QTRY_VERIFY(m_rec->named("cmsServerStatus").size() >= 2);
    }

    void picturesAreFetchedOneByOne()
    {
        void *w = wnd(0x9103);
        const QList<QPair<QDateTime, QDateTime>> shots{{at(8, 0), at(8, 0)}, {at(8, 30), at(8, 30)}};
        client()->playbackSegments(w, "D1001C04", shots, 1, 19, 0);
        QCOMPARE(info(w)->pbs._mode, 6);
        QCOMPARE(info(w)->m_nPlayHandle, 0);
        QCOMPARE(full(*m_rec, "playTimes").size(), 2);
        QTRY_COMPARE(m_rec->count("playPicture"), 1);
        auto downloads = CorsettControl::calls("P_Client_DownloadByTime");
        QCOMPARE(downloads.size(), 1);
        // End - 2 s to end + 2 s, widened by 2 s more on each side.
        QCOMPARE(downloads[0].args.value(2), at(7, 59, 56).toString(Qt::ISODate));
        QCOMPARE(downloads[0].args.value(3), at(8, 0, 4).toString(Qt::ISODate));
        QCOMPARE(downloads[0].args.value(5), CClient::pictureFile(w));
        QVERIFY(QFileInfo(CClient::pictureFile(w)).size() > 0);
        QCOMPARE(client()->downloadModel()->rowCount(), 0); // no row for a window's picture
        // Pause and slow do nothing; fast fetches the next picture, and after the last nothing.
        client()->playbackControl(w, 3);
        client()->playbackControl(w, 2);
        client()->playbackControl(w, 1);
        QCOMPARE(m_rec->count("stopPicture"), 1);
        QTRY_COMPARE(m_rec->count("playPicture"), 2);
        QCOMPARE(CorsettControl::calls("P_Client_DownloadByTime").last().args.value(2),
                 at(8, 29, 56).toString(Qt::ISODate));
        client()->playbackControl(w, 6);
        QCOMPARE(m_rec->count("stopPicture"), 2);
        QTest::qWait(700);
        QCOMPARE(CorsettControl::calls("P_Client_DownloadByTime").size(), 2);
        info(w)->clear();
    }

    // A window's picture file has a name that the next run gives again (not the window's
    // address), beside another program's window that holds its own; the file goes once the
    // window's pictures end and at the end of the program, and so do those earlier runs left
    // under a window's address.
    void pictureFilesComeAndGo()
    {
        QTemporaryDir runtime;
        const MovedRuntime moved(runtime.path(), runtime.path());
        const QString folder = runtime.path() + QStringLiteral("/playback-pictures");
        QVERIFY(QDir().mkpath(folder));
        OtherProgram other(runtime.path(), runtime.path());
        QCOMPARE(other.file(), folder + QStringLiteral("/window-0.jpg"));
        QFile left(folder + QStringLiteral("/window-55d0c8a3b2f0.jpg"));
        QVERIFY(left.open(QIODevice::WriteOnly) && left.write("jpg") == 3);
        left.close();

        void *w = wnd(0x9105);
        const QList<QPair<QDateTime, QDateTime>> shot{{at(8, 0), at(8, 0)}};
        client()->playbackSegments(w, "D1001C04", shot, 1, 19, 0);
        QTRY_COMPARE(m_rec->count("playPicture"), 1);
        const QString file = CClient::pictureFile(w);
        QCOMPARE(file, folder + QStringLiteral("/window-1.jpg"));
        QVERIFY(QFileInfo(file).size() > 0);
        QCOMPARE(client()->stopPlayback(w, false), 0);
        QCOMPARE(m_rec->count("stopPicture"), 1);
        QVERIFY(!QFileInfo::exists(file));

        client()->playbackSegments(w, "D1001C04", shot, 1, 19, 0);
        QTRY_COMPARE(m_rec->count("playPicture"), 2);
        QVERIFY(QFileInfo(file).size() > 0);
        CClient::releasePictureFiles(); // as the end of the program does
        QCOMPARE(QDir(folder).entryList({QStringLiteral("*.jpg")}, QDir::Files), QStringList());
        // The next run's first picture window is given the same name again.
        QCOMPARE(CClient::pictureFile(wnd(0x9106)), file);
        info(w)->clear();
    }

    // Two programs that write their pictures into one runtime folder never take one file, whether
    // they find their locks in one folder, in one each, or in none.
    void twoProgramsNeverShareAPictureFile_data()
    {
        QTest::addColumn<QString>("ownLocks");
        QTest::addColumn<QString>("otherLocks");
        QTest::addColumn<bool>("lockFilesRefused");
        QTest::newRow("one folder of locks") << "locks" << "locks" << false;
        QTest::newRow("a folder of locks each") << "locks" << "other-locks" << false;
        QTest::newRow("no usable folder of locks") << "missing/locks" << "missing/locks" << false;
        QTest::newRow("no lock file beside the pictures") << "locks" << "locks" << true;
    }
    void twoProgramsNeverShareAPictureFile()
    {
        QFETCH(QString, ownLocks);
        QFETCH(QString, otherLocks);
        QFETCH(bool, lockFilesRefused);
        QTemporaryDir runtime;
        QVERIFY(QDir(runtime.path()).mkpath("locks") && QDir(runtime.path()).mkpath("other-locks"));
        const MovedRuntime moved(runtime.path(), runtime.filePath(ownLocks));
        const QString folder = runtime.path() + QStringLiteral("/playback-pictures");
        if (lockFilesRefused) // a folder where the first lock file would be
            QVERIFY(QDir(folder).mkpath(QStringLiteral("window-0.lock")));

        OtherProgram other(runtime.path(), runtime.filePath(otherLocks));
        const QString theirs = other.file();
        QVERIFY(theirs.startsWith(folder + QStringLiteral("/window-")));
        void *w = wnd(0x9107);
        const auto idle = qScopeGuard([this, w] {
            client()->stopPlayback(w, false);
            info(w)->clear();
        });
        client()->playbackSegments(w, "D1001C04", {{at(8, 0), at(8, 0)}}, 1, 19, 0);
        QTRY_COMPARE(m_rec->count("playPicture"), 1);
        const QString mine = CClient::pictureFile(w);
        QVERIFY2(mine != theirs, qPrintable(mine));
        QVERIFY(mine.startsWith(folder + QStringLiteral("/window-")));
        QVERIFY(QFileInfo(mine).size() > 0);
        QCOMPARE(CorsettControl::calls("P_Client_DownloadByTime").last().args.value(5), mine);
    }

    // The SDK gives a stopped stream's handle to the next stream opened, before the stopped
    // one's close report comes: that report ends the stopped stream's record, and the window
    // that plays under the handle now plays on, whichever of the two windows comes first (or
    // the same window again). A late end or failure report of the stopped stream in between
    // changes nothing either.
    void reusedHandleCloseLeavesTheNewStream_data()
    {
        QTest::addColumn<quintptr>("stopped");
        QTest::addColumn<quintptr>("next");
        QTest::addColumn<int>("lateReport"); // 0 none
        QTest::newRow("window 0 stopped, window 1 next") << quintptr(0x9100) << quintptr(0x9101) << 0;
        QTest::newRow("window 1 stopped, window 0 next") << quintptr(0x9101) << quintptr(0x9100) << 0;
        QTest::newRow("window 0 stopped and next") << quintptr(0x9100) << quintptr(0x9100) << 0;
        QTest::newRow("late end, window 0 stopped, window 1 next") << quintptr(0x9100) << quintptr(0x9101) << 1;
        QTest::newRow("late failure, window 1 stopped, window 0 next") << quintptr(0x9101) << quintptr(0x9100) << -114;
        QTest::newRow("late end, window 0 stopped and next") << quintptr(0x9100) << quintptr(0x9100) << 1;
    }
    void reusedHandleCloseLeavesTheNewStream()
    {
        QFETCH(quintptr, stopped);
        QFETCH(quintptr, next);
        QFETCH(int, lateReport);
        void *first = wnd(stopped);
        void *second = wnd(next);
        QVERIFY(client()->playbackSegments(first, "D1001C01", {{at(8, 0), at(8, 30)}}, 1, 16, 0));
        const int handle = info(first)->m_nPlayHandle;
        QVERIFY(handle > 0);
        // Queued behind the facade's own handling of each close report.
        int closesHandled = 0;
        QObject receiver;
        connect(client()->clientPrivate(), &CClientPrivate::playBackClosed, &receiver,
                [&closesHandled](int) { ++closesHandled; }, Qt::QueuedConnection);
        QCOMPARE(client()->stopPlayback(first, false), 0);
        CorsettControl::setNextStreamHandle(handle);
        QVERIFY(client()->playbackSegments(second, "D1001C03", {{at(9, 0), at(9, 30)}}, 1, 16, 0));
        QCOMPARE(info(second)->m_nPlayHandle, handle);
        if (lateReport != 0) {
            // Before the stopped stream's close report.
            QCOMPARE(closesHandled, 0);
            client()->onPlayBackFiled(handle, lateReport);
            QCOMPARE(info(second)->m_nPlayHandle, handle);
            QCOMPARE(info(second)->m_timeBegin, at(9, 0));
        }
        QTRY_COMPARE(closesHandled, 1);
        QCOMPARE(registry()->playbackHandlesOf(info(first)), first == second ? QList<int>{handle} : QList<int>{});
        QCOMPARE(info(second)->m_nPlayHandle, handle);
        QCOMPARE(info(second)->m_strChannelId, QString("D1001C03"));
        QCOMPARE(registry()->playbackHandlesOf(info(second)), QList<int>{handle});
        QCOMPARE(registry()->findPlaybackWnd(handle), info(second));
        // Its own stop and close report then end it.
        QCOMPARE(client()->stopPlayback(second, false), 0);
        QTRY_VERIFY(registry()->playbackHandlesOf(info(second)).isEmpty());
    }

    // A picture fetch that will not stop goes on writing the window's picture file: the window
    // keeps it (its picture still comes there), and no next fetch or playback starts beside it.
    void refusedPictureStopKeepsTheFetch_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("next picture") << "next";
        QTest::newRow("stop") << "stop";
        QTest::newRow("a playback in the window") << "play";
    }
    void refusedPictureStopKeepsTheFetch()
    {
        QFETCH(QString, action);
        void *w = wnd(0x9102);
        CorsettControl::setDownloadPace(200, 1);
        const auto pace = qScopeGuard([] { CorsettControl::setDownloadPace(100, 10); });
        const auto idle = qScopeGuard([this, w] {
            client()->stopPlayback(w, false);
            info(w)->clear();
        });
        client()->playbackSegments(w, "D1001C04", {{at(8, 0), at(8, 0)}, {at(8, 30), at(8, 30)}}, 1, 19, 0);
        QTRY_COMPARE(CorsettControl::downloads().size(), 1);
        const int fetch = CorsettControl::downloads().first();
        CorsettControl::clearCalls();
        ModalSeam::clearRequests();
        m_rec->clear();
        CorsettControl::scriptResult("P_Client_StopDownload", -1);
        if (action == "next") {
            QCOMPARE(client()->playbackControl(w, 1), -1);
        } else if (action == "stop") {
            QCOMPARE(client()->stopPlayback(w, false), -1);
        } else {
            QVERIFY(!client()->playbackSegments(w, "D1001C01", {{at(8, 0), at(8, 30)}}, 1, 16, 0));
            QCOMPARE(modalTexts(), QStringList{CClient::refusalText("Tip.Playback not stopped: %1", -1)});
        }
        QCOMPARE(CorsettControl::calls("P_Client_StopDownload").size(), 1);
        QCOMPARE(CorsettControl::downloads(), QList<int>{fetch});
        QCOMPARE(m_rec->count("stopPicture"), 0);
        QCOMPARE(info(w)->pbs._mode, 6);
        QCOMPARE(info(w)->m_strChannelId, QString("D1001C04"));
        QVERIFY(opens().isEmpty());
        CorsettControl::setDownloadPace(10, 50);
        QTRY_COMPARE(m_rec->count("playPicture"), 1);
        QCOMPARE(m_rec->named("playPicture").first().args.value(0).value<void *>(), w);
        client()->processDownloadQueue(); // the queue's turn: nothing else is fetched
        QVERIFY(CorsettControl::calls("P_Client_DownloadByTime").isEmpty());
    }
};

class TestPlaybackSound : public QObject
{
    Q_OBJECT

    LoggedClientFixture m_fixture;
    platform::ManualClock m_clock{QDateTime(QDate(2026, 5, 4), QTime(10, 20, 30))};

    CClient *client() { return CClient::instance(); }
    CPlayWndInfo *info(void *hWnd) { return CGlobalRegistry::instance()->getPlaybackWndInfo(hWnd); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_fixture.setUp());
        platform::setClock(&m_clock);
        client()->localSettings().PicPath = m_fixture.dir() + "/Pictures";
        client()->localSettings().RecordPath = m_fixture.dir() + "/Records";
    }
    void cleanupTestCase()
    {
        platform::setClock(nullptr);
        m_fixture.tearDown();
    }
    void init()
    {
        CorsettControl::clearCalls();
        ModalSeam::clearRequests();
    }

    void soundTakesOverFromLive()
    {
        void *live = LoggedClientFixture::openLiveWindow(0x9200, "D1001C05", 0);
        CGlobalRegistry *reg = CGlobalRegistry::instance();
        client()->onOpenVideo(live, "D1001C05");
        QTRY_VERIFY(reg->getPlayWndInfo(live)->m_nPlayHandle > 0);
        client()->onOpenSound(live);
        QVERIFY(reg->getPlayWndInfo(live)->m_bSound);
        void *w = wnd(0x9201);
        client()->playbackSegments(w, "D1001C06", {{at(8, 0), at(8, 30)}}, 1, 16, 0);
        CorsettControl::clearCalls();
        QCOMPARE(client()->openPlaybackSound(w), 0);
        QVERIFY(!reg->getPlayWndInfo(live)->m_bSound);
        QVERIFY(!reg->m_liveSoundWnd);
        QCOMPARE(reg->m_playbackSoundWnd, w);
        QVERIFY(info(w)->m_bSound);
        QStringList order;
        for (const auto &c : CorsettControl::calls())
            if (c.function.contains("Sound"))
                order << c.function + "(" + c.args.value(0) + ")";
        QCOMPARE(order.size(), 2);
        QVERIFY(order[0].startsWith("P_Client_CloseSound"));
        QVERIFY(order[1].startsWith("P_Client_OpenSound"));
        // Volume goes to the SDK unchanged; sound off clears the registry's window.
        QCOMPARE(client()->setPlaybackVolume(w, 40), 0);
        QCOMPARE(CorsettControl::calls("P_Client_SetVolume").last().args.value(1), QString("40"));
        client()->closePlaybackSound(w);
        QVERIFY(!reg->m_playbackSoundWnd);
        // Paused: no sound, no SDK call.
        client()->playbackControl(w, 3);
        info(w)->m_bSound = false;
        CorsettControl::clearCalls();
        QCOMPARE(client()->openPlaybackSound(w), 0);
        QVERIFY(CorsettControl::calls("P_Client_OpenSound").isEmpty());
        QVERIFY(!info(w)->m_bSound);
        client()->closePlayback(w, false);
        client()->onCloseVideo(live);
    }

    // Sound asked for a paused playback window: it gets none, and the live sound or the talk
    // that plays goes on.
    void pausedPlaybackLeavesTheOtherSourceAlone_data()
    {
        QTest::addColumn<bool>("talk");
        QTest::newRow("live sound") << false;
        QTest::newRow("talk") << true;
    }
    void pausedPlaybackLeavesTheOtherSourceAlone()
    {
        QFETCH(bool, talk);
        CGlobalRegistry *reg = CGlobalRegistry::instance();
        void *live = LoggedClientFixture::openLiveWindow(0x9220, "D1001C05", 0);
        client()->onOpenVideo(live, "D1001C05");
        QTRY_VERIFY(reg->getPlayWndInfo(live)->m_nPlayHandle > 0);
        void *w = wnd(0x9221);
        client()->playbackSegments(w, "D1001C06", {{at(8, 0), at(8, 30)}}, 1, 16, 0);
        const auto tidy = qScopeGuard([&] {
            if (!reg->m_talkDeviceId.isEmpty())
                client()->closeTalk(reg->m_talkDeviceId);
            client()->onCloseSound(live);
            reg->m_liveSoundWnd = nullptr;
            client()->closePlayback(w, false);
            client()->onCloseVideo(live);
        });
        if (talk)
            client()->onTalk(QStringLiteral("D1001"));
        else
            client()->onOpenSound(live);
        client()->playbackControl(w, 3);
        CorsettControl::clearCalls();
        QCOMPARE(client()->openPlaybackSound(w), 0);
        QVERIFY(CorsettControl::calls("P_Client_OpenSound").isEmpty());
        QVERIFY(CorsettControl::calls("P_Client_CloseSound").isEmpty());
        QVERIFY(CorsettControl::calls("P_Client_StopTalk").isEmpty());
        QVERIFY(!info(w)->m_bSound);
        QVERIFY(!reg->m_playbackSoundWnd);
        if (talk) {
            QCOMPARE(reg->m_talkDeviceId, QString("D1001"));
        } else {
            QCOMPARE(reg->m_liveSoundWnd, live);
            QVERIFY(reg->getPlayWndInfo(live)->m_bSound);
        }
    }

    // A range ends and the next one plays: the operator's sound plays on with it, opened again
    // on the new stream at the volume the window had.
    void nextRangeKeepsTheSound()
    {
        CGlobalRegistry *reg = CGlobalRegistry::instance();
        void *w = wnd(0x9202);
        client()->playbackSegments(w, "D1001C06", {{at(8, 0), at(8, 30)}, {at(9, 0), at(9, 30)}}, 1, 16, 0);
        const int first = info(w)->m_nPlayHandle;
        QVERIFY(first > 0);
        QCOMPARE(client()->openPlaybackSound(w), 0);
        QCOMPARE(client()->setPlaybackVolume(w, 40), 0);
        info(w)->m_nVolume = 40;
        QCOMPARE(reg->m_playbackSoundWnd, w);
        CorsettControl::clearCalls();
        CorsettControl::finishPlayback(first);
        QTRY_VERIFY(info(w)->m_nPlayHandle > 0 && info(w)->m_nPlayHandle != first);
        QVERIFY(info(w)->m_bSound);
        QCOMPARE(reg->m_playbackSoundWnd, w);
        QStringList order;
        for (const auto &c : CorsettControl::calls())
            if (c.function == "P_Client_PlaybackByTime_V2" || c.function == "P_Client_OpenSound" || c.function == "P_Client_SetVolume")
                order << c.function + (c.function == "P_Client_SetVolume" ? "=" + c.args.value(1) : QString());
        QCOMPARE(order, (QStringList{"P_Client_PlaybackByTime_V2", "P_Client_OpenSound", "P_Client_SetVolume=40"}));
        QCOMPARE(info(w)->m_nVolume, 40);
        client()->closePlaybackSound(w);
        client()->closePlayback(w, false);
    }

    // One audio source at a time: a sound off or a talk stop the SDK refuses (told) keeps that
    // source playing, and the next one does not start beside it.
    void refusedSoundOffStartsNoSecondSource_data()
    {
        QTest::addColumn<QString>("playing");  // the source that plays first
        QTest::addColumn<QString>("starting"); // the one asked for then
        QTest::newRow("playback sound, then live sound") << "playback" << "live";
        QTest::newRow("playback sound, then talk") << "playback" << "talk";
        QTest::newRow("live sound, then playback sound") << "live" << "playback";
        QTest::newRow("talk, then playback sound") << "talk" << "playback";
    }
    void refusedSoundOffStartsNoSecondSource()
    {
        QFETCH(QString, playing);
        QFETCH(QString, starting);
        CGlobalRegistry *reg = CGlobalRegistry::instance();
        void *live = LoggedClientFixture::openLiveWindow(0x9210, "D1001C05", 0);
        client()->onOpenVideo(live, "D1001C05");
        QTRY_VERIFY(reg->getPlayWndInfo(live)->m_nPlayHandle > 0);
        void *w = wnd(0x9211);
        client()->playbackSegments(w, "D1001C06", {{at(8, 0), at(8, 30)}}, 1, 16, 0);
        const auto tidy = qScopeGuard([&] {
            if (!reg->m_talkDeviceId.isEmpty())
                client()->closeTalk(reg->m_talkDeviceId);
            client()->closePlaybackSound(w);
            client()->onCloseSound(live);
            reg->m_liveSoundWnd = nullptr;
            client()->closePlayback(w, false);
            client()->onCloseVideo(live);
        });
        if (playing == "playback")
            QCOMPARE(client()->openPlaybackSound(w), 0);
        else if (playing == "live")
            client()->onOpenSound(live);
        else
            client()->onTalk(QStringLiteral("D1001"));
        const void *soundBefore = playing == "playback" ? reg->m_playbackSoundWnd : reg->m_liveSoundWnd;
        QVERIFY(playing == "talk" ? !reg->m_talkDeviceId.isEmpty() : soundBefore != nullptr);
        ModalSeam::clearRequests();
        CorsettControl::clearCalls();
        CorsettControl::scriptResult(playing == "talk" ? "P_Client_StopTalk" : "P_Client_CloseSound", -1);
        if (starting == "live")
            client()->onOpenSound(live);
        else if (starting == "talk")
            client()->onTalk(QStringLiteral("D1001"));
        else
            QCOMPARE(client()->openPlaybackSound(w), 0);
        QVERIFY(CorsettControl::calls("P_Client_OpenSound").isEmpty());
        QVERIFY(CorsettControl::calls("P_Client_StartTalk").isEmpty());
        QTRY_COMPARE(ModalSeam::requests().size(), 1);
        if (playing == "playback") {
            QCOMPARE(ModalSeam::requests().first().text,
                     CClient::refusalText("Tip.Playback sound not turned off: %1", -1));
            QCOMPARE(reg->m_playbackSoundWnd, w);
            QVERIFY(info(w)->m_bSound);
            QVERIFY(!reg->m_liveSoundWnd);
            QVERIFY(reg->m_talkDeviceId.isEmpty());
        } else {
            QVERIFY(!reg->m_playbackSoundWnd);
            QVERIFY(!info(w)->m_bSound);
            if (playing == "live") {
                QCOMPARE(reg->m_liveSoundWnd, live);
                QVERIFY(reg->getPlayWndInfo(live)->m_bSound);
            } else {
                QCOMPARE(reg->m_talkDeviceId, QString("D1001"));
            }
        }
    }

    void snapshotAndRecordingNames_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("recordEnd");
        QTest::newRow("manufacturer 1") << "D1001C07" << "B.dav";
        QTest::newRow("other manufacturer") << "D1004C01" << "B.h264";
    }
    void snapshotAndRecordingNames()
    {
        QFETCH(QString, channel);
        QFETCH(QString, recordEnd);
        void *w = wnd(0x9202);
        client()->playbackSegments(w, channel, {{at(8, 0), at(8, 30)}}, 1, 16, 0);
        QVERIFY(info(w)->m_nPlayHandle > 0);
        const QString stem = QString::fromLocal8Bit(escapeFileName(client()->getChannelDeviceName(channel)))
                             + QString::fromLocal8Bit(escapeFileName(client()->getChannelName(channel)))
                             + "_20260504102030";
        client()->capturePlayback(w);
        client()->capturePlayback(w);
        const auto shots = CorsettControl::calls("P_Client_CapturePicture");
        QCOMPARE(shots.size(), 2);
        QCOMPARE(shots[0].args.value(1), client()->localSettings().PicPath + "/" + stem + "B.bmp");
        // The same second: the second snapshot gets a name of its own.
        QCOMPARE(shots[1].args.value(1), client()->localSettings().PicPath + "/" + stem + "B_2.bmp");
        client()->startPlaybackRecord(w);
        QCOMPARE(CorsettControl::calls("P_Client_StartRecord").last().args.value(1),
                 client()->localSettings().RecordPath + "/" + stem + recordEnd);
        QVERIFY(info(w)->m_bRecording);
        QCOMPARE(info(w)->m_recordStartTick, m_clock.tickMs());
        QVERIFY(client()->playbackRecordCheckTimer()->isActive());
        // A stop the SDK refuses is told, and the window still records; one that the disk cut
        // short ended the recording (told as well).
        QSignalSpy errors(CErrorMessager::instance(), &CErrorMessager::sig_showError);
        CorsettControl::scriptResult("P_Client_StopRecord", -199);
        client()->stopPlaybackRecord(w);
        QVERIFY(info(w)->m_bRecording);
        CorsettControl::scriptResult("P_Client_StopRecord", -1);
        client()->stopPlaybackRecord(w);
        QVERIFY(!info(w)->m_bRecording);
        QCOMPARE(errors.count(), 2);
        client()->closePlayback(w, false);
        QTRY_COMPARE(info(w)->m_nPlayHandle, 0);
        // Not playing: nothing is asked.
        CorsettControl::clearCalls();
        client()->capturePlayback(w);
        client()->startPlaybackRecord(w);
        QVERIFY(CorsettControl::calls("P_Client_CapturePicture").isEmpty());
        QVERIFY(CorsettControl::calls("P_Client_StartRecord").isEmpty());
    }

private:
    static void *wnd(quintptr v) { return reinterpret_cast<void *>(v); }
};

static int runPlaybackEngineTests(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--picture-child") == 0)
        return pictureChild(argv[2]);
    QApplication app(argc, argv);
    int status = 0;
    {
        TestPlaybackEngine t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestPlaybackSound t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}
CLIENT_TEST_REGISTER(runPlaybackEngineTests)

#include "tst_playbackengine.moc"
