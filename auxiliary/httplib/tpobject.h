#pragma once
// TCP socket objects: a socket with its listener, mutex, packet queue, receive buffer,
// options, a poll time-out and timers; the TCP client with a bounded non-blocking connect
// and a poll step that receives, writes queued packets and fires the timers.
#include "axbase.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>

class ITPListener
{
public:
    virtual int32_t OnRecv(int32_t id, int32_t socket, const char *data, int32_t length) = 0;
    // The peer closed the connection or a receive failed. Called with the object's mutex held,
    // just before the socket is closed and the queue dropped.
    virtual int32_t OnClose(int32_t id, int32_t socket) = 0;
    virtual int32_t OnNotify() = 0;
    // written is 0 for a complete packet, else the count of a partial write.
    // Return 1 to drop every queued packet.
    virtual int32_t OnSend(int32_t id, int32_t type, int32_t seq, int32_t written) = 0;
    virtual int32_t OnQueueChanged(int32_t id, int32_t, int32_t, int32_t queued) = 0;
    // Return 1 to remove the timer.
    virtual int32_t OnTimer(int32_t timerId, int32_t userValue) = 0;

protected:
    ~ITPListener() = default;
};

class DataRowPool;

// One queued packet; the data is the sender's and is never copied.
class DataRow : public AX_IAddRefAble
{
public:
    int32_t Release() override;

    int32_t remaining = 0;
    int32_t type = 0;
    int32_t socket = -1;
    int32_t seq = 0;
    const char *data = nullptr;
    DataRowPool *pool = nullptr;
};

class DataRowPool
{
public:
    DataRowPool();
    ~DataRowPool();
    DataRow *Take();
    void Give(DataRow *row);
    int32_t FreeCount();

    DataRowPool(const DataRowPool &) = delete;
    DataRowPool &operator=(const DataRowPool &) = delete;

private:
    std::deque<DataRow *> m_free;
    CThreadMutex *m_mutex;
};

struct TPRecord
{
    int32_t value1 = 0;
    int16_t value2 = 0;
    int32_t value3 = 0;
    int32_t id = 0;
};

// Socket set of callers that wait over many objects themselves.
struct TPSocketSet
{
    enum { Capacity = 102400 };
    int32_t count = 0;
    int32_t sockets[Capacity];

    bool Contains(int32_t s) const;
    bool Add(int32_t s);
};

enum : int32_t {
    TP_UNSUPPORTED = -101,
    TP_BIND_FAILED = -10,
    TP_NONBLOCK_FAILED = -103,
};

class ITPObject
{
public:
    ITPObject(ITPListener *listener, int32_t id);
    virtual ~ITPObject();

    virtual int32_t Unsupported1() { return TP_UNSUPPORTED; }
    virtual int32_t Unsupported2() { return TP_UNSUPPORTED; }
    virtual int32_t ConnectFrom(const char *localHost, int32_t localPort, const char *host, int32_t port);
    // The socket number, or a negative code.
    virtual int32_t Connect(const char *host, int32_t port);
    // The packet's sequence number, or -1 when it was not queued (no socket, or a full queue).
    virtual int32_t Send(int32_t type, const char *data, int32_t length) = 0;
    virtual int32_t Close() { return 0; }
    // 0 after a step that got through, 1 when nothing was ready, -1 without a socket or on error.
    virtual int32_t Poll() = 0;
    virtual std::deque<DataRow *> &GetSendQueue() { return m_queue; }
    virtual int32_t ClearSendQueue();
    virtual int32_t RawSend(int32_t type, const char *data, int32_t length) = 0;
    virtual int32_t AddToSets(int32_t *highest, TPSocketSet *readSet, TPSocketSet *writeSet);
    virtual int32_t ProcessSets(int32_t *events, TPSocketSet *readSet, TPSocketSet *writeSet, int32_t *closed);

    // Writes the queued packets now, without waiting, as the writable step of a poll does (so a
    // sender need not wait for the next poll step); the number still queued, or -1 without a
    // socket.
    int32_t Flush();
    void SetListener(ITPListener *listener) { m_listener = listener; }
    TPRecord *FindRecord(int32_t id);
    int32_t AddRecord(const TPRecord &record);
    int32_t SetBufferSize(int32_t type, int32_t size);
    int32_t GetBufferSize(int32_t type) const;
    int32_t SetTimeout(int32_t seconds, int32_t microseconds);
    int32_t SetRecvLength(int32_t n);
    int32_t SetRecvBuffer(char *buffer, int32_t n);
    int32_t SetNoDelay(int32_t flag);
    int32_t SetQueueNotifyStep(int32_t n);
    int32_t AddTimer(int64_t delayMs, int32_t userValue);
    int32_t AddRepeatTimer(int64_t periodMs, int64_t firstDelayMs, int32_t userValue);
    int32_t RemoveTimer(int32_t timerId);

    int32_t GetSocket() const { return m_socket; }
    int32_t GetId() const { return m_id; }
    int32_t GetRecvLength() const { return m_recvLength; }
    const char *GetRecvBuffer() const { return m_recvBuffer; }
    int32_t TimerCount();

    ITPObject(const ITPObject &) = delete;
    ITPObject &operator=(const ITPObject &) = delete;

protected:
    struct TimerRecord
    {
        int64_t firstDelay = 0;
        int64_t period = 0;
        int32_t repeating = 0;
        int32_t userValue = 0;
        int64_t created = 0;
        int64_t lastFired = 0;
        bool fired = false;
    };

    int32_t NextTimerId();
    int32_t NextPacketSeq();
    int32_t CloseSocket();
    void CheckTimers();
    // Writes queued packets (those queued when the step began); the number tried.
    int32_t WriteQueued();
    int PollTimeoutMs() const;

    uint32_t m_remoteAddress = 0;
    int32_t m_socket = -1;
    uint16_t m_remotePort = 0;
    uint32_t m_localAddress = 0;
    uint16_t m_localPort = 0;
    ITPListener *m_listener;
    CNewMutex *m_mutex = nullptr;
    std::map<int32_t, TPRecord> m_records;
    std::deque<DataRow *> m_queue;
    int32_t m_id;
    int32_t m_packetCounter = 0;
    int32_t m_noDelay = 0;
    int32_t m_recvBufferOption = 655360;
    int32_t m_sendBufferOption = 655360;
    int32_t m_recvLength = 655360;
    int32_t m_ownBuffer = 1;
    int32_t m_timeoutSeconds = 0;
    int32_t m_timeoutMicroseconds = 1;
    char *m_recvBuffer = nullptr;
    DataRowPool m_pool;
    int32_t m_queueNotifyStep = 0;
    int32_t m_lastNotified = 0;
    std::map<int32_t, TimerRecord> m_timers;
    int32_t m_timerCounter = 0;
    MutexRecord m_timerCounterLock;
};

class TPTCPClient : public ITPObject
{
public:
    TPTCPClient(ITPListener *listener, int32_t id);
    TPTCPClient(int32_t id, ITPListener *listener, CNewMutex *mutex);
    ~TPTCPClient() override;

    int32_t ConnectFrom(const char *localHost, int32_t localPort, const char *host, int32_t port) override;
    int32_t Connect(const char *host, int32_t port) override;
    int32_t Send(int32_t type, const char *data, int32_t length) override;
    int32_t Close() override;
    int32_t Poll() override;
    int32_t RawSend(int32_t type, const char *data, int32_t length) override;
    int32_t ProcessSets(int32_t *events, TPSocketSet *readSet, TPSocketSet *writeSet, int32_t *closed) override;
    virtual int32_t SetMaxQueue(int32_t maximum);

private:
    // Receives once; > 0 bytes reported, 0 closed, -1 would block.
    int32_t ReceiveOnce();

    int32_t m_maxQueue = 0;
};

// Kept for the callers' symmetry; sockets need no process-wide start here.
int32_t NetworkStartup();
int32_t NetworkCleanup();
int32_t NextGlobalId();

// How Connect looks a host name up: true with the address in text. The system's resolver
// unless one is set here (a test's; an empty one puts the resolver back).
using TPHostLookUp = std::function<bool(const std::string &name, std::string &address)>;
void TPSetHostLookUp(TPHostLookUp lookUp);
