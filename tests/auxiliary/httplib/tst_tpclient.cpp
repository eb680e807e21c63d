/*
 * Exercises the TP client library over real loopback TCP: a Listener plays the server, a Recorder
 * implements ITPListener and logs every callback, and small subclasses shorten writes, set the
 * sequence counter or run worker steps. Most checks connect a TPTCPClient to a Listener, drive it
 * with repeated Poll calls, Flush or AddToSets/ProcessSets, then compare what the Recorder logged
 * with what the Listener received. The Recorder's answers from OnSend and OnTimer are set by the
 * checks to steer the client into dropping queued packets or removing timers. Timer checks install
 * a ManualClock, and cleanup uninstalls it after every test. Reference counting, mutexes and
 * worker threads are checked directly, some across two threads.
 */
#include "axbase.h"
#include "clock.h"
#include "tpobject.h"

#include <QtTest>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// A listening socket on 127.0.0.1 and the connection it accepted.
class Listener
{
public:
    // Binding with a zeroed port lets the system choose a free one; getsockname then reads back
    // which port was chosen.
    Listener()
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(fd, 4);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~Listener()
    {
        // Either descriptor may still be -1 when no connection was accepted or a check already
        // closed it.
        if (peer >= 0)
            ::close(peer);
        if (fd >= 0)
            ::close(fd);
    }
    bool accept()
    {
        // Waits at most 5 seconds, so a client that never connects makes accept return false
        // instead of hanging.
        pollfd p {fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) != 1)
            return false;
        peer = ::accept(fd, nullptr, nullptr);
        return peer >= 0;
    }
    // Reads until expected bytes have arrived, the peer closes, recv fails or 5 seconds pass
    // without data; a short read therefore shows as a mismatch in the caller's comparison.
    QByteArray readAll(int expected)
    {
        QByteArray got;
        char buf[4096];
        while (got.size() < expected) {
            pollfd p {peer, POLLIN, 0};
            if (::poll(&p, 1, 5000) != 1)
                break;
            const ssize_t n = ::recv(peer, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            got.append(buf, int(n));
        }
        return got;
    }
    int fd = -1;
    int peer = -1;
    quint16 port = 0;
};

// A port on which nobody listens.
quint16 closedPort()
{
    // The Listener closes its socket on leaving scope, so the returned port has no listener and
    // connections to it are refused.
    Listener l;
    const quint16 port = l.port;
    return port;
}

class Recorder : public ITPListener
{
public:
    // Appends across calls, since one message may arrive in several pieces.
    int32_t OnRecv(int32_t, int32_t, const char *data, int32_t length) override
    {
        received.append(data, length);
        return 0;
    }
    int32_t OnClose(int32_t, int32_t) override
    {
        ++closes;
        return 0;
    }
    int32_t OnNotify() override { return 0; }
    // Each report is stored as {type, sequence, written}; sendAnswer goes back to the client, and
    // 1 makes it drop its queued packets after a partial write.
    int32_t OnSend(int32_t, int32_t type, int32_t seq, int32_t written) override
    {
        sends.append({type, seq, written});
        return sendAnswer;
    }
    int32_t OnQueueChanged(int32_t, int32_t, int32_t, int32_t queued) override
    {
        queueReports.append(queued);
        return 0;
    }
    // Firings are logged as (id, user value); timerAnswer 1 removes a repeating timer after this
    // firing.
    int32_t OnTimer(int32_t timerId, int32_t userValue) override
    {
        timers.append({timerId, userValue});
        return timerAnswer;
    }
    QByteArray received;
    int closes = 0;
    QList<QVector<int>> sends;
    QList<int> queueReports;
    QList<QPair<int, int>> timers;
    int sendAnswer = 0;
    int timerAnswer = 0;
};

// A client whose writes take at most a set number of bytes.
class ShortWriteClient : public TPTCPClient
{
public:
    using TPTCPClient::TPTCPClient;
    // A negative limit passes the length through; otherwise, for example, a 1000-byte packet with
    // limit 400 reaches the base RawSend as 400 bytes, forcing a partial write.
    int32_t RawSend(int32_t type, const char *data, int32_t length) override
    {
        const int32_t n = limit >= 0 && length > limit ? limit : length;
        return TPTCPClient::RawSend(type, data, n);
    }
    // Writes the base's packet counter directly, so the sequence wrap can be reached without
    // billions of sends.
    void setPacketCounter(int32_t v) { m_packetCounter = v; }
    int32_t limit = -1;
};

class Counted : public AX_IAddRefAble
{
public:
    explicit Counted(std::atomic<int> *destroyed) : m_destroyed(destroyed) {}
    // Counting destructions through a shared atomic lets the checks see exactly when Release
    // deleted the object.
    ~Counted() override { ++*m_destroyed; }
    int32_t count() const { return m_refCount; }

private:
    std::atomic<int> *m_destroyed;
};

class Worker : public ThreadBase
{
public:
    // A derived destructor runs before the base part is torn down, so stopping here keeps the
    // worker thread from calling Run on a half-destroyed object.
    ~Worker() override { Stop(); }
    // One step of the worker loop: once steps reaches failAt the step returns -1 and the worker
    // ends, otherwise it sleeps stepMs before the next step.
    int32_t Run() override
    {
        ++steps;
        if (failAt > 0 && steps.load() >= failAt)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
        return 0;
    }
    std::atomic<int> steps {0};
    int failAt = 0;
    int stepMs = 1;
};

// Poll steps (each waits at most the client's time-out) until the condition holds.
template <typename F>
bool pollUntil(TPTCPClient &client, F condition)
{
    // 200 steps bound the wait, so pollUntil returns false instead of looping forever when the
    // condition never holds.
    for (int i = 0; i < 200; ++i) {
        client.Poll();
        if (condition())
            return true;
    }
    return false;
}

bool connectClient(TPTCPClient &client, Listener &l)
{
    client.SetTimeout(5, 0);
    // Succeeds only when the client has a socket and the Listener has accepted the peer that later
    // sends and reads use.
    return client.Connect("127.0.0.1", l.port) >= 0 && l.accept();
}

} // namespace

class TestTpClient : public QObject
{
    Q_OBJECT
private slots:
    // A ManualClock installed by timers lives on that test's stack, so it must not stay installed
    // for the next test.
    void cleanup() { platform::setClock(nullptr); }
    void referenceCounts();
    void referenceCountsTwoThreads();
    void mutexes();
    void workerThread();
    void connectAndRefusal();
    void sendAndReceive();
    void queueLimit();
    void partialWrites();
    void flushWithoutPoll();
    void sequenceWrap();
    void peerClose();
    void processSets();
    void processSetsCloseReportedUnlocked();
    void timers();
    void options();
};

void TestTpClient::referenceCounts()
{
    std::atomic<int> destroyed {0};
    auto *o = new Counted(&destroyed);
    // A new object starts at count 0 and is deleted when Release brings the count back to 0.
    QCOMPARE(o->count(), 0);
    QCOMPARE(o->AddRef(), 1);
    QCOMPARE(o->AddRef(), 2);
    QCOMPARE(o->Release(), 1);
    QCOMPARE(destroyed.load(), 0);
    QCOMPARE(o->Release(), 0);
    QCOMPARE(destroyed.load(), 1);
    // A Release on count 0 destroys as well.
    auto *fresh = new Counted(&destroyed);
    QCOMPARE(fresh->Release(), 0);
    QCOMPARE(destroyed.load(), 2);
}

void TestTpClient::referenceCountsTwoThreads()
{
    std::atomic<int> destroyed {0};
    auto *o = new Counted(&destroyed);
    // This extra reference keeps the count at 1 or more however the two threads interleave, so the
    // object must survive 400000 AddRef/Release pairs and end back at 1.
    o->AddRef();
    auto churn = [o] {
        for (int i = 0; i < 200000; ++i) {
            o->AddRef();
            o->Release();
        }
    };
    std::thread a(churn);
    std::thread b(churn);
    a.join();
    b.join();
    QCOMPARE(destroyed.load(), 0);
    QCOMPARE(o->count(), 1);
    QCOMPARE(o->Release(), 0);
    QCOMPARE(destroyed.load(), 1);
}

void TestTpClient::mutexes()
{
    auto *m = new CThreadMutex;
    m->AddRef();
    // Recursive: the holder may lock again.
    QCOMPARE(m->Lock(), 0);
    QCOMPARE(m->Lock(), 0);
    std::atomic<bool> entered {false};
    std::thread other([m, &entered] {
        m->Lock();
        entered = true;
        m->Unlock();
    });
    // After 20 ms the other thread must still be blocked; it can enter only once both Unlock calls
    // have matched both Lock calls.
    QTest::qWait(20);
    QVERIFY(!entered.load());
    m->Unlock();
    m->Unlock();
    other.join();
    QVERIFY(entered.load());
    m->Release();

    // CNullMutex guards nothing and reports success for both calls.
    CNullMutex n;
    QCOMPARE(n.Lock(), 0);
    QCOMPARE(n.Unlock(), 0);

    MutexRecord record;
    MutexInit(&record);
    {
        CAutoLock lock(&record);
        lock.Leave();
        lock.Leave(); // left once only
    }
    // After the scope the section must be free for try_lock; the unlock undoes that try before
    // MutexDestroy.
    QVERIFY(record.section.try_lock());
    record.section.unlock();
    MutexDestroy(&record);
}

void TestTpClient::workerThread()
{
    Worker w;
    // Stop on an idle worker and Start on a running one both return true without changing its
    // state.
    QVERIFY(w.Stop()); // idle
    QVERIFY(w.Start());
    QVERIFY(w.IsRunning());
    QVERIFY(w.Start()); // running: nothing more
    QTRY_VERIFY(w.steps.load() > 2);
    QVERIFY(w.Stop());
    QVERIFY(!w.IsRunning());
    // Any step taken after Stop returned would show up as growth during the 20 ms wait.
    const int after = w.steps.load();
    QTest::qWait(20);
    QCOMPARE(w.steps.load(), after);

    // A negative step ends the worker by itself; it can be started again.
    w.failAt = after + 1;
    // With failAt one above the count, the first new step returns -1, so steps ends at exactly
    // after + 1.
    QVERIFY(w.Start());
    QTRY_VERIFY(!w.IsRunning());
    QCOMPARE(w.steps.load(), after + 1);
    w.failAt = 0;
    QVERIFY(w.Start());
    QTRY_VERIFY(w.steps.load() > after + 2);
    QVERIFY(w.Terminate());
    QVERIFY(!w.IsRunning());

    // Destroying a running worker waits for its current step.
    auto *slow = new Worker;
    slow->stepMs = 50;
    slow->Start();
    QTRY_VERIFY(slow->steps.load() > 0);
    // delete runs ~Worker, whose Stop waits out the current 50 ms sleep.
    delete slow;
}

void TestTpClient::connectAndRefusal()
{
    Recorder r;
    Listener l;
    TPTCPClient client(&r, 3);
    client.SetTimeout(5, 0);
    // Connect returns the new socket, the same one GetSocket then reports.
    const int s = client.Connect("127.0.0.1", l.port);
    QVERIFY(s >= 0);
    QCOMPARE(client.GetSocket(), s);
    QVERIFY(l.accept());

    TPTCPClient refused(&r, 4);
    refused.SetTimeout(5, 0);
    // A refused connection and a name under .invalid, which never resolves, both give -1 and leave
    // no socket; Poll without a socket gives -1 too.
    QCOMPARE(refused.Connect("127.0.0.1", closedPort()), -1);
    QCOMPARE(refused.GetSocket(), -1);
    QCOMPARE(refused.Connect("no-such-host.invalid", 80), -1);
    QCOMPARE(refused.Poll(), -1);
    // A host name is looked up.
    Listener byName;
    TPTCPClient named(&r, 6);
    named.SetTimeout(5, 0);
    QVERIFY(named.Connect("localhost", byName.port) >= 0);
    QVERIFY(byName.accept());

    TPTCPClient bindFails(&r, 5);
    // Binding to an address the host does not have fails before any connect, giving TP_BIND_FAILED
    // and no socket.
    QCOMPARE(bindFails.ConnectFrom("192.0.2.1", 0, "127.0.0.1", l.port), int(TP_BIND_FAILED));
    QCOMPARE(bindFails.GetSocket(), -1);
    QCOMPARE(client.Unsupported1(), -101);
}

void TestTpClient::sendAndReceive()
{
    Recorder r;
    Listener l;
    TPTCPClient client(&r, 3);
    QVERIFY(connectClient(client, l));
    client.SetTimeout(0, 100000);
    static const char text[] = "hello";
    // Sequences start at 1; the single OnSend report carries type 9, sequence 1 and 0 once all
    // five bytes are out.
    const int seq = client.Send(9, text, 5);
    QCOMPARE(seq, 1);
    QVERIFY(pollUntil(client, [&] { return client.GetSendQueue().empty(); }));
    QCOMPARE(r.sends.value(0), (QVector<int>{9, 1, 0}));
    QCOMPARE(l.readAll(5), QByteArray("hello"));
    // Bytes from the peer reach the Recorder only through Poll, which passes them to OnRecv.
    QCOMPARE(::send(l.peer, "back", 4, 0), ssize_t(4));
    QVERIFY(pollUntil(client, [&] { return r.received == "back"; }));
    // Nothing ready within the time-out.
    QCOMPARE(client.Poll(), 1);
}

void TestTpClient::queueLimit()
{
    Recorder r;
    Listener l;
    TPTCPClient client(&r, 3);
    QVERIFY(connectClient(client, l));
    client.SetTimeout(0, 100000);
    // With a limit of 3 a fourth Send is refused with -1 and uses no sequence number: once one
    // packet has left, the next Send gets 4.
    client.SetMaxQueue(3);
    static const char data[] = "abc";
    QCOMPARE(client.Send(0, data, 3), 1);
    QCOMPARE(client.Send(0, data, 3), 2);
    QCOMPARE(client.Send(0, data, 3), 3);
    QCOMPARE(client.Send(0, data, 3), -1);
    QCOMPARE(int(client.GetSendQueue().size()), 3);
    QVERIFY(pollUntil(client, [&] { return client.GetSendQueue().size() < 3; }));
    QCOMPARE(client.Send(0, data, 3), 4);
    // ClearSendQueue empties the queue and returns 0.
    QCOMPARE(client.ClearSendQueue(), 0);
    QVERIFY(client.GetSendQueue().empty());
}

void TestTpClient::partialWrites()
{
    Recorder r;
    Listener l;
    // This constructor takes the mutex as its third argument; ShortWriteClient inherits it.
    ShortWriteClient client(3, &r, new CThreadMutex);
    QVERIFY(connectClient(client, l));
    client.SetTimeout(0, 100000);
    const QByteArray packet(1000, 'p');
    client.limit = 400;
    QCOMPARE(client.Send(1, packet.constData(), packet.size()), 1);
    QVERIFY(pollUntil(client, [&] { return !r.sends.isEmpty(); }));
    // After the 400-byte partial write the entry advances: 600 bytes remain and its data points
    // 400 bytes into the caller's packet, so the queue holds the caller's buffer and packet must
    // outlive the entry.
    QCOMPARE(r.sends.value(0), (QVector<int>{1, 1, 400}));
    QCOMPARE(int(client.GetSendQueue().size()), 1);
    QCOMPARE(client.GetSendQueue().front()->remaining, 600);
    QVERIFY(client.GetSendQueue().front()->data == packet.constData() + 400);
    client.limit = -1;
    QVERIFY(pollUntil(client, [&] { return client.GetSendQueue().empty(); }));
    // When the rest is out the final report carries 0.
    QCOMPARE(r.sends.last(), (QVector<int>{1, 1, 0}));
    QCOMPARE(l.readAll(1000), packet);

    // Answering 1 to a partial write drops every queued packet.
    client.limit = 10;
    r.sendAnswer = 1;
    client.Send(1, packet.constData(), packet.size());
    client.Send(1, packet.constData(), packet.size());
    QVERIFY(pollUntil(client, [&] { return client.GetSendQueue().empty(); }));
}

void TestTpClient::flushWithoutPoll()
{
    // Flush writes what is queued at once, with the same reports as a poll step's write.
    Recorder r;
    Listener l;
    ShortWriteClient client(3, &r, new CThreadMutex);
    // Flush with no connection gives -1; after a partial write it returns 1, and 0 once the queue
    // is empty.
    QCOMPARE(client.Flush(), -1);
    QVERIFY(connectClient(client, l));
    const QByteArray packet(1000, 'f');
    client.limit = 400;
    QCOMPARE(client.Send(1, packet.constData(), packet.size()), 1);
    QCOMPARE(client.Flush(), 1);
    QCOMPARE(r.sends.value(0), (QVector<int>{1, 1, 400}));
    QCOMPARE(client.GetSendQueue().front()->remaining, 600);
    client.limit = -1;
    QCOMPARE(client.Flush(), 0);
    QCOMPARE(r.sends.last(), (QVector<int>{1, 1, 0}));
    QCOMPARE(l.readAll(1000), packet);
}

void TestTpClient::sequenceWrap()
{
    Recorder r;
    Listener l;
    ShortWriteClient client(3, &r, nullptr);
    QVERIFY(connectClient(client, l));
    // From 2147483646 the next sequence is 2147483647, the largest int32, and the one after wraps
    // to 1, skipping 0 and negative values.
    client.setPacketCounter(2147483646);
    static const char d[] = "x";
    QCOMPARE(client.Send(0, d, 1), 2147483647);
    QCOMPARE(client.Send(0, d, 1), 1);
    QCOMPARE(client.Send(0, d, 1), 2);
}

void TestTpClient::peerClose()
{
    Recorder r;
    Listener l;
    TPTCPClient client(&r, 3);
    QVERIFY(connectClient(client, l));
    client.SetTimeout(0, 100000);
    static const char late[] = "late";
    QCOMPARE(client.Send(0, late, 4), 1);
    ::close(l.peer);
    l.peer = -1;
    // On the close the socket becomes -1 and the unsent "late" packet goes with the cleared queue.
    QVERIFY(pollUntil(client, [&] { return r.closes == 1; }));
    QCOMPARE(client.GetSocket(), -1);
    QVERIFY(client.GetSendQueue().empty());
    QCOMPARE(client.Poll(), -1);
    // Without a connection nothing is queued, so nothing can go out on the next one.
    QCOMPARE(client.Send(0, late, 4), -1);
    QVERIFY(client.GetSendQueue().empty());
    Listener next;
    QVERIFY(connectClient(client, next));
    // Five polls give any carried-over data a chance to go out; the peer seeing nothing within 200
    // ms shows none was kept.
    for (int i = 0; i < 5; ++i)
        client.Poll();
    pollfd p {next.peer, POLLIN, 0};
    QCOMPARE(::poll(&p, 1, 200), 0);
}

void TestTpClient::processSets()
{
    Recorder r;
    Listener l;
    TPTCPClient client(&r, 3);
    QVERIFY(connectClient(client, l));
    auto readSet = std::make_unique<TPSocketSet>();
    auto writeSet = std::make_unique<TPSocketSet>();
    int32_t highest = -1;
    // AddToSets raises highest to the client's socket and puts it in the read set; a second call
    // does not add it twice.
    client.AddToSets(&highest, readSet.get(), writeSet.get());
    QCOMPARE(highest, client.GetSocket());
    QCOMPARE(readSet->count, 1);
    client.AddToSets(&highest, readSet.get(), writeSet.get());
    QCOMPARE(readSet->count, 1);

    // A full set is left as it is.
    auto full = std::make_unique<TPSocketSet>();
    // The placeholder numbers fill all Capacity slots, so the client's socket has no room and the
    // set stays unchanged.
    for (int i = 0; i < TPSocketSet::Capacity; ++i)
        full->sockets[i] = 100000 + i;
    full->count = TPSocketSet::Capacity;
    client.AddToSets(&highest, full.get(), nullptr);
    QCOMPARE(full->count, int(TPSocketSet::Capacity));
    QVERIFY(!full->Contains(client.GetSocket()));

    // Data waiting: received and reported.
    ::send(l.peer, "abc", 3, 0);
    pollfd p {client.GetSocket(), POLLIN, 0};
    QCOMPARE(::poll(&p, 1, 5000), 1);
    // events comes back lowered by one for the handled socket, and closed stays 0 while the
    // connection lives.
    int32_t events = 1;
    int32_t closed = 0;
    QCOMPARE(client.ProcessSets(&events, readSet.get(), nullptr, &closed), 1);
    QCOMPARE(events, 0);
    QCOMPARE(r.received, QByteArray("abc"));
    QCOMPARE(closed, 0);
    // A receive that would block (a set that went stale) keeps the connection.
    events = 1;
    const int32_t socket = client.GetSocket();
    QCOMPARE(client.ProcessSets(&events, readSet.get(), nullptr, &closed), 1);
    QCOMPARE(closed, 0);
    QCOMPARE(r.closes, 0);
    QCOMPARE(client.GetSocket(), socket);
    ::send(l.peer, "de", 2, 0);
    QCOMPARE(::poll(&p, 1, 5000), 1);
    events = 1;
    QCOMPARE(client.ProcessSets(&events, readSet.get(), nullptr, &closed), 1);
    QCOMPARE(r.received, QByteArray("abcde"));
    // The peer's close is one.
    ::shutdown(l.peer, SHUT_WR);
    QCOMPARE(::poll(&p, 1, 5000), 1);
    events = 1;
    // Reading end of stream closes the connection: OnClose is called, closed becomes 1 and the
    // socket becomes -1.
    QCOMPARE(client.ProcessSets(&events, readSet.get(), nullptr, &closed), 1);
    QCOMPARE(closed, 1);
    QCOMPARE(r.closes, 1);
    QCOMPARE(client.GetSocket(), -1);
}

// The peer's close found by ProcessSets is reported with the client's mutex free: a listener may
// wait for another thread that uses the client.
void TestTpClient::processSetsCloseReportedUnlocked()
{
    // OnClose starts a thread that needs the client's mutex and waits up to 5 s for it; had the
    // client held the mutex through the report, the thread could not get in and otherThreadGotIn
    // would stay false.
    struct WaitingListener : Recorder
    {
        TPTCPClient *client = nullptr;
        int32_t socketSeen = 0;
        bool otherThreadGotIn = false;
        std::atomic<bool> done {false};
        std::thread other;
        int32_t OnClose(int32_t id, int32_t socket) override
        {
            socketSeen = socket;
            // The thread is kept, not detached, and must be joined before r is destroyed, since
            // destroying a joinable std::thread calls std::terminate.
            other = std::thread([this] {
                client->SetTimeout(0, 1000); // takes the client's mutex
                done = true;
            });
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!done && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            otherThreadGotIn = done;
            return Recorder::OnClose(id, socket);
        }
    };
    auto *mutex = new CThreadMutex;
    WaitingListener r;
    Listener l;
    {
        // The inner scope destroys the client before the listener r that it calls.
        TPTCPClient client(3, &r, mutex);
        r.client = &client;
        QVERIFY(connectClient(client, l));
        const int32_t socket = client.GetSocket();
        auto readSet = std::make_unique<TPSocketSet>();
        int32_t highest = -1;
        client.AddToSets(&highest, readSet.get(), nullptr);
        ::shutdown(l.peer, SHUT_WR);
        pollfd p {socket, POLLIN, 0};
        QCOMPARE(::poll(&p, 1, 5000), 1);
        int32_t events = 1;
        int32_t closed = 0;
        QCOMPARE(client.ProcessSets(&events, readSet.get(), nullptr, &closed), 1);
        // A mutex held through the report frees the other thread only once the report is over.
        if (r.other.joinable())
            r.other.join();
        QCOMPARE(closed, 1);
        QCOMPARE(r.closes, 1);
        QCOMPARE(r.socketSeen, socket);
        QVERIFY(r.otherThreadGotIn);
        QCOMPARE(client.GetSocket(), -1);
    }
}

void TestTpClient::timers()
{
    // The ManualClock moves only when advanced, so each Poll below sees an exact time.
    platform::ManualClock clock;
    platform::setClock(&clock);
    Recorder r;
    TPTCPClient client(&r, 3);
    // A negative delay, or a negative second argument to AddRepeatTimer, makes adding fail with
    // -1.
    QCOMPARE(client.AddTimer(-1, 0), -1);
    QCOMPARE(client.AddRepeatTimer(10, -1, 0), -1);
    const int once = client.AddTimer(0, 11);
    // Traced on the clock: the one-shot timer fires on the Poll at 0 and is removed; the repeating
    // one fires at 50 (not at 49) and at 150 (not at 149), so it first waits 50, then 100 between
    // firings; ids are consecutive.
    const int repeat = client.AddRepeatTimer(100, 50, 22);
    QVERIFY(once > 0 && repeat == once + 1);
    client.Poll(); // no socket, the timers still run
    QCOMPARE(r.timers, (QList<QPair<int, int>>{{once, 11}}));
    QCOMPARE(client.TimerCount(), 1);
    clock.advance(49);
    client.Poll();
    QCOMPARE(r.timers.size(), 1);
    clock.advance(1);
    client.Poll();
    QCOMPARE(r.timers.last(), qMakePair(repeat, 22));
    clock.advance(99);
    client.Poll();
    QCOMPARE(r.timers.size(), 2);
    clock.advance(1);
    client.Poll();
    QCOMPARE(r.timers.size(), 3);
    // An answer of 1 removes a repeating timer after its firing.
    r.timerAnswer = 1;
    clock.advance(100);
    client.Poll();
    QCOMPARE(r.timers.size(), 4);
    // After the firing at 250 no timer is left, nothing fires at 1250, and removing the gone timer
    // gives -1.
    QCOMPARE(client.TimerCount(), 0);
    clock.advance(1000);
    client.Poll();
    QCOMPARE(r.timers.size(), 4);
    QCOMPARE(client.RemoveTimer(repeat), -1);

    // Without a listener no timer fires.
    TPTCPClient silent(nullptr, 4);
    silent.AddTimer(0, 1);
    silent.Poll();
    // The timer that never fired stays counted.
    QCOMPARE(silent.TimerCount(), 1);
}

void TestTpClient::options()
{
    TPTCPClient client(nullptr, 1);
    const char *buffer = client.GetRecvBuffer();
    // Lengths 0 and 1048576 are refused, keeping the default 655360 and the same buffer; 1048575
    // is accepted.
    QCOMPARE(client.SetRecvLength(0), -1);
    QCOMPARE(client.SetRecvLength(1048576), -1);
    QCOMPARE(client.GetRecvBuffer(), buffer);
    QCOMPARE(client.GetRecvLength(), 655360);
    QCOMPARE(client.SetRecvLength(1048575), 0);
    QCOMPARE(client.GetRecvLength(), 1048575);
    // Kinds 1 and 2 are valid: a negative size gives -2, kind 3 gives -1, and an unknown kind
    // reads back as -1.
    QCOMPARE(client.SetBufferSize(1, -5), -2);
    QCOMPARE(client.SetBufferSize(3, 5), -1);
    QCOMPARE(client.SetBufferSize(2, 4096), 0);
    QCOMPARE(client.GetBufferSize(2), 4096);
    QCOMPARE(client.GetBufferSize(1), 655360);
    QCOMPARE(client.GetBufferSize(7), -1);
    QCOMPARE(client.SetTimeout(-1, 0), -1);
    TPRecord rec;
    rec.id = 5;
    rec.value3 = 9;
    QCOMPARE(client.AddRecord(rec), 0);
    // A second record with an id already present is refused, and FindRecord gives null for an id
    // never added.
    QCOMPARE(client.AddRecord(rec), -1);
    QCOMPARE(client.FindRecord(5)->value3, 9);
    QVERIFY(!client.FindRecord(6));
}

// The GUILESS main creates a QCoreApplication, whose event loop qWait and QTRY_VERIFY run while
// waiting.
QTEST_GUILESS_MAIN(TestTpClient)
#include "tst_tpclient.moc"
