/*
 * Carries byte streams over TCP. ITPObject holds what transports share: a receive buffer, a queue
 * of DataRows waiting to be written, timers and socket options. TPTCPClient adds a non-blocking
 * IPv4 or IPv6 connection. Callers queue data with Send. Poll or ProcessSets, called repeatedly,
 * then reads into the receive buffer, reports to the ITPListener and writes queued rows as the
 * socket takes them, with Poll also running due timers after leaving the object's CNewMutex.
 * DataRows come from a DataRowPool and go back to it when their count reaches 0.
 */
#include "tpobject.h"

#include "clock.h"
#include "httplog.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// A function-level static, built on first use.
MutexRecord &globalIdLock()
{
    static MutexRecord record;
    return record;
}
int32_t g_globalId = 0;

// EINTR counts with the would-block codes, so an interrupted recv is never taken for a close.
bool wouldBlock(int err)
{
    return err == EWOULDBLOCK || err == EAGAIN || err == EINTR;
}

// Scoped hold of an object's CNewMutex.
class ObjectLock
{
public:
    // Locks at once. unlock may be called early, and m_held keeps the destructor from unlocking a
    // second time; a null mutex skips locking but still tracks m_held.
    explicit ObjectLock(CNewMutex *m) : m_mutex(m) { lock(); }
    ~ObjectLock()
    {
        if (m_held)
            unlock();
    }
    void lock()
    {
        if (m_mutex)
            m_mutex->Lock();
        m_held = true;
    }
    void unlock()
    {
        if (m_mutex)
            m_mutex->Unlock();
        m_held = false;
    }

private:
    CNewMutex *m_mutex;
    bool m_held = false;
};

} // namespace

int32_t NetworkStartup()
{
    // Nothing to set up for sockets here; always 0.
    return 0;
}

int32_t NetworkCleanup()
{
    return 0;
}

int32_t NextGlobalId()
{
    CAutoLock lock(&globalIdLock());
    // Counts from 1 under the shared lock, so calls from different threads get different ids.
    return ++g_globalId;
}

// ---- DataRow and its pool

int32_t DataRow::Release()
{
    // Only the decrement is under the row's lock; the zero case runs for the one caller that took
    // the count to 0.
    MutexLock(&m_refLock);
    const int32_t count = --m_refCount;
    MutexUnlock(&m_refLock);
    if (count > 0)
        return count;
    // A pooled row goes back for reuse instead of being freed.
    if (pool) {
        pool->Give(this);
        return 0;
    }
    delete this;
    return 0;
}

DataRowPool::DataRowPool() : m_mutex(new CThreadMutex)
{
    m_mutex->AddRef();
}

DataRowPool::~DataRowPool()
{
    m_mutex->Lock();
    for (DataRow *row : m_free)
        delete row;
    m_free.clear();
    m_mutex->Unlock();
    m_mutex->Release();
}

DataRow *DataRowPool::Take()
{
    m_mutex->Lock();
    // The lock covers only the list. When none is idle, a new row is made outside the lock and
    // marked as this pool's, so Release brings it here.
    DataRow *row = nullptr;
    if (!m_free.empty()) {
        row = m_free.front();
        m_free.pop_front();
    }
    m_mutex->Unlock();
    if (!row) {
        row = new DataRow;
        row->pool = this;
    }
    return row;
}

void DataRowPool::Give(DataRow *row)
{
    if (!row)
        return;
    // Back with count 0, ready to be taken again.
    row->remaining = 0;
    // data is cleared too, so a reused row keeps no pointer to a caller's old bytes.
    row->data = nullptr;
    m_mutex->Lock();
    m_free.push_back(row);
    m_mutex->Unlock();
}

int32_t DataRowPool::FreeCount()
{
    m_mutex->Lock();
    const int32_t n = int32_t(m_free.size());
    m_mutex->Unlock();
    return n;
}

// ---- socket sets

bool TPSocketSet::Contains(int32_t s) const
{
    // The loop is also bounded by Capacity, so a count above it never reads past sockets.
    for (int32_t i = 0; i < count && i < Capacity; ++i) {
        if (sockets[i] == s)
            return true;
    }
    return false;
}

bool TPSocketSet::Add(int32_t s)
{
    // A socket already present succeeds without a second entry; a full set answers false.
    if (Contains(s))
        return true;
    if (count >= Capacity)
        return false;
    sockets[count++] = s;
    return true;
}

// ---- ITPObject

ITPObject::ITPObject(ITPListener *listener, int32_t id)
    : m_listener(listener), m_id(id), m_recvBuffer(new char[size_t(655360)])
{
    // The timer id counter has its own lock, apart from the object mutex, taken in NextTimerId.
    MutexInit(&m_timerCounterLock);
}

ITPObject::~ITPObject()
{
    // Only a buffer this object allocated is freed; one handed in by SetRecvBuffer stays the
    // caller's.
    if (m_ownBuffer)
        delete[] m_recvBuffer;
    m_recvBuffer = nullptr;
    m_records.clear();
    // Each queued row holds a reference, given back here.
    while (!m_queue.empty()) {
        DataRow *row = m_queue.front();
        m_queue.pop_front();
        row->Release();
    }
    m_timers.clear();
    MutexDestroy(&m_timerCounterLock);
}

int32_t ITPObject::ConnectFrom(const char *, int32_t, const char *, int32_t)
{
    // A transport that cannot connect answers TP_UNSUPPORTED; TPTCPClient overrides both connect
    // calls.
    return TP_UNSUPPORTED;
}

int32_t ITPObject::Connect(const char *, int32_t)
{
    return TP_UNSUPPORTED;
}

int32_t ITPObject::ClearSendQueue()
{
    ObjectLock lock(m_mutex);
    while (!m_queue.empty()) {
        DataRow *row = m_queue.front();
        m_queue.pop_front();
        row->Release();
    }
    return 0;
}

int32_t ITPObject::AddToSets(int32_t *highest, TPSocketSet *readSet, TPSocketSet *writeSet)
{
    if (m_socket < 0)
        return 0;
    // A full set skips the socket without a report. highest still becomes the largest socket
    // number seen.
    if (readSet && !readSet->Contains(m_socket) && readSet->count < TPSocketSet::Capacity)
        readSet->Add(m_socket);
    if (writeSet && !writeSet->Contains(m_socket) && writeSet->count < TPSocketSet::Capacity)
        writeSet->Add(m_socket);
    if (highest && m_socket > *highest)
        *highest = m_socket;
    return 0;
}

int32_t ITPObject::ProcessSets(int32_t *events, TPSocketSet *readSet, TPSocketSet *writeSet, int32_t *)
{
    // Each set that holds the socket uses up one of the caller's counted events. The base class
    // only counts and does no I/O.
    if (m_socket < 0 || !events || *events <= 0)
        return 0;
    if (readSet && readSet->Contains(m_socket))
        --*events;
    if (*events > 0 && writeSet && writeSet->Contains(m_socket))
        --*events;
    return 0;
}

TPRecord *ITPObject::FindRecord(int32_t id)
{
    auto it = m_records.find(id);
    return it == m_records.end() ? nullptr : &it->second;
}

int32_t ITPObject::AddRecord(const TPRecord &record)
{
    // An id already present is refused with -1, and the old record stays.
    if (m_records.count(record.id))
        return -1;
    m_records[record.id] = record;
    return 0;
}

int32_t ITPObject::SetBufferSize(int32_t type, int32_t size)
{
    ObjectLock lock(m_mutex);
    // A negative size gives -2 before the type is checked. Type 1 is the send buffer and 2 the
    // receive buffer; Connect applies them only when above 0.
    if (size < 0)
        return -2;
    if (type == 1)
        m_sendBufferOption = size;
    else if (type == 2)
        m_recvBufferOption = size;
    else
        return -1;
    return 0;
}

int32_t ITPObject::GetBufferSize(int32_t type) const
{
    if (type == 1)
        return m_sendBufferOption;
    if (type == 2)
        return m_recvBufferOption;
    return -1;
}

int32_t ITPObject::SetTimeout(int32_t seconds, int32_t microseconds)
{
    // The pair bounds both the wait in Poll and a whole Connect (see PollTimeoutMs).
    if (seconds < 0 || microseconds < 0)
        return -1;
    ObjectLock lock(m_mutex);
    m_timeoutSeconds = seconds;
    m_timeoutMicroseconds = microseconds;
    return 0;
}

int32_t ITPObject::SetRecvLength(int32_t n)
{
    // The new buffer is made before the old one is freed, so a failed allocation (-2) leaves the
    // old buffer in use.
    if (n < 1 || n > 1048575)
        return -1;
    ObjectLock lock(m_mutex);
    char *buffer = new (std::nothrow) char[size_t(n)];
    if (!buffer)
        return -2;
    if (m_ownBuffer)
        delete[] m_recvBuffer;
    m_recvBuffer = buffer;
    m_recvLength = n;
    m_ownBuffer = 1;
    return 0;
}

int32_t ITPObject::SetRecvBuffer(char *buffer, int32_t n)
{
    ObjectLock lock(m_mutex);
    // m_ownBuffer 0 keeps this object from freeing the buffer, which must stay valid while this
    // object receives into it.
    if (!buffer || n < 1)
        return -1;
    if (m_ownBuffer)
        delete[] m_recvBuffer;
    m_recvBuffer = buffer;
    m_recvLength = n;
    m_ownBuffer = 0;
    return 0;
}

int32_t ITPObject::SetNoDelay(int32_t flag)
{
    ObjectLock lock(m_mutex);
    m_noDelay = flag;
    return 0;
}

int32_t ITPObject::SetQueueNotifyStep(int32_t n)
{
    ObjectLock lock(m_mutex);
    // A negative step is ignored and the call still returns 0. A step of 0 turns off the queue
    // reports in Poll.
    if (n >= 0)
        m_queueNotifyStep = n;
    return 0;
}

int32_t ITPObject::AddTimer(int64_t delayMs, int32_t userValue)
{
    if (delayMs < 0)
        return -1;
    ObjectLock lock(m_mutex);
    TimerRecord t;
    t.firstDelay = delayMs;
    t.userValue = userValue;
    // Times are milliseconds of platform::clock()'s tick; the timer is due at created plus
    // firstDelay.
    t.created = platform::clock()->tickMs();
    const int32_t id = NextTimerId();
    m_timers[id] = t;
    return id;
}

int32_t ITPObject::AddRepeatTimer(int64_t periodMs, int64_t firstDelayMs, int32_t userValue)
{
    if (periodMs < 0 || firstDelayMs < 0)
        return -1;
    ObjectLock lock(m_mutex);
    TimerRecord t;
    t.firstDelay = firstDelayMs;
    t.period = periodMs;
    t.repeating = 1;
    t.userValue = userValue;
    // First due firstDelayMs after now, then periodMs after each firing; a period of 0 is due at
    // every CheckTimers.
    t.created = platform::clock()->tickMs();
    const int32_t id = NextTimerId();
    m_timers[id] = t;
    return id;
}

int32_t ITPObject::RemoveTimer(int32_t timerId)
{
    ObjectLock lock(m_mutex);
    // An id that is not present gives -1, as does a one-shot timer that has already fired.
    return m_timers.erase(timerId) ? 0 : -1;
}

int32_t ITPObject::TimerCount()
{
    ObjectLock lock(m_mutex);
    return int32_t(m_timers.size());
}

int32_t ITPObject::NextTimerId()
{
    CAutoLock lock(&m_timerCounterLock);
    return ++m_timerCounter;
}

int32_t ITPObject::NextPacketSeq()
{
    // Wraps before overflow: after INT32_MAX the next number is 1, so sequence numbers stay
    // positive.
    if (m_packetCounter >= INT32_MAX || m_packetCounter < 0)
        m_packetCounter = 0;
    return ++m_packetCounter;
}

int32_t ITPObject::CloseSocket()
{
    ObjectLock lock(m_mutex);
    int32_t rc = 0;
    if (m_socket >= 0) {
        rc = ::close(m_socket);
        m_socket = -1;
    }
    // Closing also drops every queued row: a row belongs to the connection it was queued on.
    while (!m_queue.empty()) {
        DataRow *row = m_queue.front();
        m_queue.pop_front();
        row->Release();
    }
    return rc;
}

int ITPObject::PollTimeoutMs() const
{
    // Microseconds round up to whole milliseconds: 2 s and 1500 µs give 2000 + 2 = 2002 ms. The
    // sum is capped at INT32_MAX for poll.
    const int64_t ms = int64_t(m_timeoutSeconds) * 1000 + (int64_t(m_timeoutMicroseconds) + 999) / 1000;
    return ms > INT32_MAX ? INT32_MAX : int(ms);
}

void ITPObject::CheckTimers()
{
    if (!m_listener)
        return;
    const int64_t now = platform::clock()->tickMs();
    // Due timers are gathered under the lock and reported after it, so OnTimer runs without the
    // object's lock. For example, firstDelay 500 created at 1000 is due from 1500; if it repeats
    // with period 200, it is next due at 1700.
    std::vector<std::pair<int32_t, int32_t>> due;
    {
        ObjectLock lock(m_mutex);
        for (auto it = m_timers.begin(); it != m_timers.end();) {
            TimerRecord &t = it->second;
            const bool isDue = t.fired ? (now - t.lastFired >= t.period) : (now - t.created >= t.firstDelay);
            if (!isDue) {
                ++it;
                continue;
            }
            // A one-shot timer is erased before its report; a repeating one stays and counts its
            // period from now.
            due.emplace_back(it->first, t.userValue);
            if (t.repeating) {
                t.fired = true;
                t.lastFired = now;
                ++it;
            } else {
                it = m_timers.erase(it);
            }
        }
    }
    for (const auto &d : due) {
        // An answer of 1 from OnTimer removes the timer, which ends a repeating one.
        if (m_listener->OnTimer(d.first, d.second) == 1) {
            ObjectLock lock(m_mutex);
            m_timers.erase(d.first);
        }
    }
}

int32_t ITPObject::WriteQueued()
{
    int32_t tried = 0;
    // Only the rows present at the start are tried, so rows queued from inside OnSend wait for the
    // next round.
    size_t count = m_queue.size();
    while (count-- > 0 && !m_queue.empty()) {
        DataRow *row = m_queue.front();
        ++tried;
        const int32_t written = RawSend(row->type, row->data, row->remaining);
        // A send error ends the round and leaves the row at the front to be tried again.
        if (written < 0)
            break;
        if (written >= row->remaining) {
            // A whole row is reported with 0 as its written count.
            if (m_listener)
                m_listener->OnSend(m_id, row->type, row->seq, 0);
            // The listener may have emptied the queue from inside OnSend.
            if (!m_queue.empty() && m_queue.front() == row) {
                m_queue.pop_front();
                row->Release();
            }
            continue;
        }
        // Partial write, for example 40 of 100 bytes: OnSend gets 40. An answer of 1 drops the
        // whole queue, 0 moves the row on to its last 60 bytes, and any other answer leaves the
        // row as it was. The round then ends.
        const int32_t answer = m_listener ? m_listener->OnSend(m_id, row->type, row->seq, written) : 0;
        if (answer == 1) {
            while (!m_queue.empty()) {
                DataRow *r = m_queue.front();
                m_queue.pop_front();
                r->Release();
            }
        } else if (answer == 0 && !m_queue.empty() && m_queue.front() == row) {
            row->data += written;
            row->remaining -= written;
        }
        break;
    }
    // Counts rows tried, including one whose send failed.
    return tried;
}

int32_t ITPObject::Flush()
{
    ObjectLock lock(m_mutex);
    // Without a socket the result is -1; otherwise it is the number of rows still queued after one
    // write round.
    if (m_socket < 0)
        return -1;
    if (!m_queue.empty())
        WriteQueued();
    return int32_t(m_queue.size());
}

// ---- TPTCPClient

TPTCPClient::TPTCPClient(ITPListener *listener, int32_t id) : TPTCPClient(id, listener, nullptr) {}

TPTCPClient::TPTCPClient(int32_t id, ITPListener *listener, CNewMutex *mutex) : ITPObject(listener, id)
{
    // Without a mutex from the caller, a CNullMutex is used; either way the client holds one
    // reference until its destructor.
    m_mutex = mutex ? mutex : new CNullMutex;
    m_mutex->AddRef();
    // 0 means Send sets no limit on queued rows.
    m_maxQueue = 0;
}

TPTCPClient::~TPTCPClient()
{
    // Closes while the mutex still exists, since CloseSocket takes it.
    TPTCPClient::Close();
    CNewMutex *mutex = m_mutex;
    m_mutex = nullptr;
    mutex->Release();
}

int32_t TPTCPClient::ConnectFrom(const char *localHost, int32_t localPort, const char *host, int32_t port)
{
    {
        ObjectLock lock(m_mutex);
        in_addr a {};
        // Only an IPv4 local text is taken; anything else leaves 0, and Connect then does not
        // bind. The port is kept in network order.
        m_localAddress = (localHost && inet_pton(AF_INET, localHost, &a) == 1) ? a.s_addr : 0;
        m_localPort = htons(uint16_t(localPort));
    }
    return Connect(host, port);
}

namespace {
// The address of a host name, in text: an IPv4 one when the name has one, else an IPv6 one.
bool systemLookUp(const std::string &name, std::string &address)
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (name.empty() || ::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found)
        return false;
    const addrinfo *pick = nullptr;
    // The first IPv4 answer wins at once; the first IPv6 one is kept only until an IPv4 one turns
    // up.
    for (const addrinfo *ai = found; ai; ai = ai->ai_next) {
        if (ai->ai_family == AF_INET) {
            pick = ai;
            break;
        }
        if (ai->ai_family == AF_INET6 && !pick)
            pick = ai;
    }
    char text[INET6_ADDRSTRLEN] = {0};
    bool ok = false;
    if (pick && pick->ai_family == AF_INET)
        ok = inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in *>(pick->ai_addr)->sin_addr, text, sizeof text);
    else if (pick)
        ok = inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6 *>(pick->ai_addr)->sin6_addr, text, sizeof text);
    ::freeaddrinfo(found);
    if (ok)
        address = text;
    return ok;
}

std::mutex g_lookUpLock;
TPHostLookUp g_lookUp;

// The look-up runs on a thread of its own, which the caller leaves behind when the time is up
// (a resolver that never answers holds that thread only, not the connect nor the program's end).
bool lookUpHostUntil(const char *name, std::chrono::steady_clock::time_point until,
                     char (&address)[INET6_ADDRSTRLEN])
{
    struct LookUp
    {
        std::mutex mutex;
        std::condition_variable done;
        bool ended = false;
        bool ok = false;
        std::string address;
    };
    TPHostLookUp lookUp;
    {
        std::lock_guard<std::mutex> lock(g_lookUpLock);
        // The hook is copied under its lock, so TPSetHostLookUp may replace it while a look-up
        // runs.
        lookUp = g_lookUp ? g_lookUp : TPHostLookUp(systemLookUp);
    }
    // The state is shared with the thread, so a thread left behind still writes into live memory.
    auto state = std::make_shared<LookUp>();
    try {
        std::thread([state, lookUp, host = std::string(name)] {
            std::string found;
            const bool ok = lookUp(host, found);
            std::lock_guard<std::mutex> lock(state->mutex);
            state->ok = ok;
            state->address = found;
            state->ended = true;
            state->done.notify_all();
        }).detach();
    } catch (const std::system_error &) {
        // A thread that cannot be started counts as a failed look-up.
        return false;
    }
    std::unique_lock<std::mutex> lock(state->mutex);
    if (!state->done.wait_until(lock, until, [&] { return state->ended; })) {
        qCDebug(lcHttpLib) << "look-up of" << name << "gave no answer in time";
        return false;
    }
    // An answer that does not fit the caller's buffer with its zero is refused, not cut.
    if (!state->ok || state->address.empty() || state->address.size() >= sizeof address)
        return false;
    std::memcpy(address, state->address.c_str(), state->address.size() + 1);
    return true;
}
} // namespace

void TPSetHostLookUp(TPHostLookUp lookUp)
{
    std::lock_guard<std::mutex> lock(g_lookUpLock);
    // Applies to look-ups started afterwards; an empty function brings back systemLookUp.
    g_lookUp = std::move(lookUp);
}

int32_t TPTCPClient::Connect(const char *host, int32_t port)
{
    // The time-out bounds the whole connect, a name's look-up included.
    std::chrono::steady_clock::time_point until;
    {
        ObjectLock lock(m_mutex);
        // One deadline for both steps: with a 3 s time-out, a look-up taking 1 s leaves 2 s for
        // the handshake.
        until = std::chrono::steady_clock::now() + std::chrono::milliseconds(PollTimeoutMs());
    }
    // A name is looked up before the lock: the lookup may wait on the resolver.
    char resolved[INET6_ADDRSTRLEN] = {0};
    {
        in_addr a {};
        in6_addr a6 {};
        // A text that reads as an IPv4 or IPv6 address is used as given; only other names are
        // looked up.
        if (host && inet_pton(AF_INET, host, &a) != 1 && inet_pton(AF_INET6, host, &a6) != 1) {
            if (!lookUpHostUntil(host, until, resolved))
                return -1;
            qCDebug(lcHttpLib) << "host" << host << "is" << resolved;
            host = resolved;
        }
    }
    ObjectLock lock(m_mutex);
    in_addr a {};
    in6_addr a6 {};
    const bool isV6 = host && inet_pton(AF_INET6, host, &a6) == 1;
    const bool isV4 = host && inet_pton(AF_INET, host, &a) == 1;
    // m_remoteAddress holds IPv4 only; for IPv6 it is 0, and a6 carries the address.
    m_remoteAddress = isV4 ? a.s_addr : 0;
    m_remotePort = htons(uint16_t(port));
    // Address and port are stored before these checks, so a refused call still changes them.
    if (!isV4 && !isV6)
        return -1;
    if (port < 0 || port > 65535)
        return -1;

    // An open socket is reused. Only a new IPv4 socket is bound to the local address from
    // ConnectFrom.
    if (m_socket < 0) {
        if (isV6) {
            m_socket = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
        } else {
            m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (m_socket >= 0 && m_localAddress != 0) {
                sockaddr_in local {};
                local.sin_family = AF_INET;
                local.sin_addr.s_addr = m_localAddress;
                local.sin_port = m_localPort;
                if (::bind(m_socket, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0) {
                    CloseSocket();
                    return TP_BIND_FAILED;
                }
            }
        }
        if (m_socket < 0)
            return -1;
    }
    // The socket is made non-blocking before connect, so the handshake waits in poll under the
    // deadline.
    const int flags = ::fcntl(m_socket, F_GETFL, 0);
    if (flags < 0 || ::fcntl(m_socket, F_SETFL, flags | O_NONBLOCK) < 0)
        return TP_NONBLOCK_FAILED;
    if (m_noDelay == 1) {
        int one = 1;
        ::setsockopt(m_socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    if (m_recvBufferOption > 0)
        ::setsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, &m_recvBufferOption, sizeof m_recvBufferOption);
    if (m_sendBufferOption > 0)
        ::setsockopt(m_socket, SOL_SOCKET, SO_SNDBUF, &m_sendBufferOption, sizeof m_sendBufferOption);

    int rc;
    if (isV6) {
        sockaddr_in6 remote {};
        remote.sin6_family = AF_INET6;
        remote.sin6_addr = a6;
        remote.sin6_port = m_remotePort;
        rc = ::connect(m_socket, reinterpret_cast<sockaddr *>(&remote), sizeof remote);
    } else {
        sockaddr_in remote {};
        remote.sin_family = AF_INET;
        remote.sin_addr.s_addr = m_remoteAddress;
        remote.sin_port = m_remotePort;
        rc = ::connect(m_socket, reinterpret_cast<sockaddr *>(&remote), sizeof remote);
    }
    const int err = rc == 0 ? 0 : errno;
    qCDebug(lcHttpLib, "connect error:%d,ret:%d", err, rc);
    // Success returns the socket number itself.
    if (rc == 0)
        return m_socket;
    // EINPROGRESS and EINTR leave the handshake running; any other error closes the socket.
    if (err != EINPROGRESS && err != EINTR) {
        // Refused at once: nothing to wait for.
        CloseSocket();
        return -1;
    }
    pollfd p {m_socket, POLLOUT, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    // A deadline already past polls with 0 and fails unless the socket is ready at once.
    const int ready = ::poll(&p, 1, int(std::max<int64_t>(0, left.count())));
    if (ready <= 0 || !(p.revents & (POLLOUT | POLLERR | POLLHUP))) {
        CloseSocket();
        return -1;
    }
    int pending = 0;
    socklen_t len = sizeof pending;
    // A writable socket is not yet a connected one: SO_ERROR tells a refused handshake apart.
    if (::getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &pending, &len) != 0)
        pending = errno;
    qCDebug(lcHttpLib, "select error:%d,ret:%d", pending, ready);
    if (pending != 0) {
        CloseSocket();
        return -1;
    }
    return m_socket;
}

int32_t TPTCPClient::Send(int32_t type, const char *data, int32_t length)
{
    ObjectLock lock(m_mutex);
    // A packet belongs to the connection it was queued on: without one it is refused.
    if (m_socket < 0)
        return -1;
    // With a limit set, a full queue refuses with -1.
    if (m_maxQueue > 0 && int32_t(m_queue.size()) >= m_maxQueue)
        return -1;
    // The row keeps data's pointer, not a copy, so the bytes must stay valid until the row is
    // written or dropped. The AddRef is the queue's reference, whose Release returns the row to
    // the pool.
    DataRow *row = m_pool.Take();
    row->AddRef();
    row->remaining = length;
    row->type = type;
    row->data = data;
    row->socket = m_socket;
    row->seq = NextPacketSeq();
    m_queue.push_back(row);
    // The same sequence number is later reported by OnSend for this row.
    return row->seq;
}

int32_t TPTCPClient::Close()
{
    return CloseSocket();
}

int32_t TPTCPClient::RawSend(int32_t, const char *data, int32_t length)
{
    if (m_socket < 0)
        return -1;
    if (length <= 0 || !data)
        return 0;
    // MSG_NOSIGNAL turns a write to a closed peer into -1 instead of a SIGPIPE.
    const ssize_t n = ::send(m_socket, data, size_t(length), MSG_NOSIGNAL);
    return n < 0 ? -1 : int32_t(n);
}

int32_t TPTCPClient::ReceiveOnce()
{
    // The result is the bytes read, -1 when nothing is there yet or the call was interrupted, and
    // 0 for an orderly close or any other error.
    const ssize_t n = ::recv(m_socket, m_recvBuffer, size_t(m_recvLength), 0);
    if (n > 0)
        return int32_t(n);
    if (n < 0 && wouldBlock(errno))
        return -1;
    return 0;
}

int32_t TPTCPClient::Poll()
{
    ObjectLock lock(m_mutex);
    if (m_socket < 0) {
        lock.unlock();
        CheckTimers();
        return -1;
    }
    int32_t result = 0;
    // Writability is asked for only while rows are queued, so an idle connection does not wake
    // poll at once.
    pollfd p {m_socket, short(POLLIN | (m_queue.empty() ? 0 : POLLOUT)), 0};
    const int ready = ::poll(&p, 1, PollTimeoutMs());
    // A time-out or a signal gives 1, a poll error -1 and handled events 0.
    if (ready == 0 || (ready < 0 && errno == EINTR)) {
        result = 1;
    } else if (ready < 0) {
        result = -1;
    } else {
        bool closed = false;
        if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
            const int32_t got = ReceiveOnce();
            if (got == 0) {
                // The report and the close happen under the lock together: no other thread
                // can queue a packet or take the connection for open between them.
                const int32_t s = m_socket;
                if (m_listener)
                    m_listener->OnClose(m_id, s);
                CloseSocket();
                closed = true;
            } else if (got > 0 && m_listener) {
                // OnRecv runs under the lock with the object's own receive buffer, so its bytes
                // are valid only during the call.
                m_listener->OnRecv(m_id, m_socket, m_recvBuffer, got);
            }
        }
        if (!closed) {
            // The socket is checked again, since the listener may have closed it in OnRecv.
            if ((p.revents & POLLOUT) && m_socket >= 0)
                WriteQueued();
            result = 0;
        } else {
            lock.unlock();
            // After a close, timers still run but the queue report is skipped.
            CheckTimers();
            return 0;
        }
    }
    if (m_queueNotifyStep > 0) {
        const int32_t queued = int32_t(m_queue.size());
        // Reports when the queue length moved by more than the step since the last report. With
        // step 5 and last 0, a length of 7 reports and becomes the new mark; a later length of 4
        // does not report.
        const int32_t diff = queued > m_lastNotified ? queued - m_lastNotified : m_lastNotified - queued;
        if (diff > m_queueNotifyStep) {
            if (m_listener)
                m_listener->OnQueueChanged(m_id, 0, 0, queued);
            m_lastNotified = queued;
        }
    }
    lock.unlock();
    // Timers run after every Poll, even one without events.
    CheckTimers();
    return result;
}

int32_t TPTCPClient::ProcessSets(int32_t *events, TPSocketSet *readSet, TPSocketSet *writeSet, int32_t *closed)
{
    ObjectLock lock(m_mutex);
    if (m_socket < 0 || !events || *events <= 0)
        return 0;
    bool readable = false;
    bool writable = false;
    if (readSet && readSet->Contains(m_socket)) {
        --*events;
        readable = true;
    }
    if (*events > 0 && writeSet && writeSet->Contains(m_socket)) {
        --*events;
        writable = true;
    }
    int32_t result = 0;
    if (readable) {
        // A readable socket adds 1 to the result, whatever was read.
        result = 1;
        // A receive that would block is no close: the connection stays as it is.
        const int32_t n = ReceiveOnce();
        if (n == 0) {
            // Closed under the lock (no other thread sees a dead socket as open), then reported
            // without it, so that a listener may wait for threads that use this object.
            const int32_t s = m_socket;
            CloseSocket();
            if (closed)
                *closed = 1;
            lock.unlock();
            if (m_listener)
                m_listener->OnClose(m_id, s);
            // The close counts as the handled read.
            return 1;
        }
        if (n > 0 && m_listener)
            m_listener->OnRecv(m_id, m_socket, m_recvBuffer, n);
    }
    if (writable && !m_queue.empty())
        result += WriteQueued();
    return result;
}

int32_t TPTCPClient::SetMaxQueue(int32_t maximum)
{
    ObjectLock lock(m_mutex);
    // A maximum of 0 or less removes the limit; rows already queued stay even above a new maximum.
    m_maxQueue = maximum;
    return 0;
}
