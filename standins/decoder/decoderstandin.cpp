/*
 * Stands in for a decoder on TCP. An accept thread starts one thread per client connection. Each
 * of these threads cuts incoming bytes into frames, records each frame, and answers it either from
 * a queue of scripted answers or from state held here: users, login ids, windows, stored files and
 * a server interface. An optional second listener captures raw stream bytes on reader threads, and
 * an optional UDP thread answers discovery searches. State shared between these threads and the
 * test-facing setters and getters is guarded by m_mutex, and changes a waiter may need are
 * signalled on m_changed; the destructor stops and joins every thread.
 */
#include "decoderstandin.h"

#include <arpa/inet.h>
#include <algorithm>
#include <cerrno>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <regex>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Process-wide record of open exchanges, so overlapping exchanges are seen across fakes too.
std::mutex g_exchangeMutex;
// The connection whose answer is being sent, or null between exchanges.
const void *g_openExchange = nullptr;
int g_interleaved = 0;

// Counts an overlap when one connection begins while another's exchange is still open; e.g. A
// begins, then B begins before A's answer is sent, giving 1.
void beginExchange(const void *connection)
{
    std::lock_guard<std::mutex> lock(g_exchangeMutex);
    if (g_openExchange && g_openExchange != connection)
        ++g_interleaved;
    g_openExchange = connection;
}

// Only the connection that opened the exchange clears it, so a late end from a connection that was
// overtaken leaves the newer one open.
void endExchange(const void *connection)
{
    std::lock_guard<std::mutex> lock(g_exchangeMutex);
    if (g_openExchange == connection)
        g_openExchange = nullptr;
}

// The windows of a window file's screens, in order, each once (joined screens share one):
// the first number of every window's six in "pp" ("id,num" for a single window).
std::vector<uint16_t> layoutWindows(const DecoderStandin::Bytes &file)
{
    // Never destroyed: this file is linked into both the SDK stand-in and the tests, and at exit
    // the pattern's destructor ran on a shared-pointer block the undefined-behaviour checker
    // did not recognise.
    static const std::regex &item = *new std::regex("\"st\":([012]),\"cl\":-?[0-9]+,\"pp\":\"([^\"]*)\"");
    // Each match gives one screen's pp text, whose items are separated by ';'.
    const std::string text(file.begin(), file.end());
    std::vector<uint16_t> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), item); it != std::sregex_iterator(); ++it) {
        const std::string pp = (*it)[2];
        size_t from = 0;
        // Using <= reads the last item, which has no trailing ';'; an empty pp yields id 0, which
        // is skipped.
        while (from <= pp.size()) {
            const size_t end = std::min(pp.find(';', from), pp.size());
            // strtoul stops at the first comma, so only each item's leading number is read; e.g.
            // pp "5,0,0,1,1,1;6,0,0,1,1,1" gives 5 then 6.
            const uint16_t id = uint16_t(std::strtoul(pp.c_str() + from, nullptr, 10));
            if (id && std::find(out.begin(), out.end(), id) == out.end())
                out.push_back(id);
            from = end + 1;
        }
    }
    return out;
}

uint32_t idOf(const DecoderStandin::Bytes &frame)
{
    // Bytes 3 to 6, big-endian, carry the login id; a frame too short for them gives 0.
    return frame.size() < 7 ? 0
                            : (uint32_t(frame[3]) << 24 | uint32_t(frame[4]) << 16 | uint32_t(frame[5]) << 8 | frame[6]);
}

} // namespace

// Held by shared pointer in m_all and by its serving thread, so it lives until both let go.
struct DecoderStandin::Connection {
    int fd = -1; // -1 once its thread closed it (m_mutex)
    uint32_t loginId = 0;
    bool loggedIn = false;
    // Set when the peer ends or a send fails; serve reads it without the mutex, hence atomic.
    std::atomic<bool> closed{false};
    bool ended = false; // its thread is done with everything but returning (m_mutex)
    std::thread thread;
};

// One per accepted stream connection, kept in m_streamReaders until reaped.
struct DecoderStandin::StreamReader {
    int fd = -1; // -1 once its thread closed it (m_mutex)
    bool ended = false;
    std::thread thread;
};

namespace {
// Drops the oldest entries once there are twice as many as kept, so trimming stays cheap.
template <typename T>
void keepNewest(std::vector<T> &v, size_t keep)
{
    // SIZE_MAX keeps everything and also keeps 2 * keep + 1 from overflowing. E.g. with keep 100
    // nothing is dropped until 202 entries, then the oldest 102 go.
    if (keep != SIZE_MAX && v.size() > 2 * keep + 1)
        v.erase(v.begin(), v.end() - static_cast<long>(keep));
}
} // namespace

DecoderStandin::DecoderStandin(const std::string &ip, uint16_t port, bool waitForAddress) : m_ip(ip)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    // Lets the bind succeed while sockets from an earlier run are still in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    inet_pton(AF_INET, ip.c_str(), &addr.sin_addr);
    // Another build tree may be running the same tests on this address: wait for it to finish.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // Retries every 100 ms only while the address is in use and waiting was asked for, for at most
    // 120 s.
    while (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        if (errno != EADDRINUSE || !waitForAddress || std::chrono::steady_clock::now() > giveUp) {
            ::close(fd);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (::listen(fd, 16) != 0) {
        ::close(fd);
        return;
    }
    m_listen = fd;
    m_acceptThread = std::thread([this] { acceptLoop(); });
}

// Stops in this order: waiters are woken, then discovery, stream capture, the main listener and
// finally the client connections. Sockets are shut down rather than closed, so each owning thread
// still closes its own descriptor. Joins run without m_mutex because ending threads take it.
DecoderStandin::~DecoderStandin()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
        m_changed.notify_all(); // held answers see the stop
    }
    // The discovery thread polls every 100 ms and leaves once it sees m_stop.
    if (m_udp >= 0) {
        m_udpThread.join();
        ::close(m_udp);
        if (m_udpBroadcast >= 0)
            ::close(m_udpBroadcast);
    }
    if (m_streamListen >= 0) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_changed.notify_all(); // held readers see the stop
        }
        ::shutdown(m_streamListen, SHUT_RDWR);
        // The shutdown makes the blocked accept fail, which ends the stream accept loop.
        m_streamThread.join();
        ::close(m_streamListen);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Readers are shut down only after their accept loop is joined, so no reader can be
            // added behind this walk.
            for (auto &r : m_streamReaders)
                if (r->fd >= 0)
                    ::shutdown(r->fd, SHUT_RDWR);
        }
        for (auto &r : m_streamReaders)
            r->thread.join();
    }
    if (m_listen >= 0) {
        ::shutdown(m_listen, SHUT_RDWR);
        // As with the stream listener, the shutdown ends the blocked accept.
        m_acceptThread.join();
        ::close(m_listen);
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto &c : m_all)
            if (c->fd >= 0)
                ::shutdown(c->fd, SHUT_RDWR);
    }
    // Each serving thread sees its socket end, closes it and returns.
    for (auto &c : m_all)
        c->thread.join();
}

// Called with m_mutex held, from both accept loops. It joins and drops threads that marked
// themselves ended, so long runs do not pile up finished threads.
void DecoderStandin::reapEnded()
{
    for (auto it = m_all.begin(); it != m_all.end();) {
        if ((*it)->ended) {
            (*it)->thread.join(); // it only returns after marking itself ended
            it = m_all.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = m_streamReaders.begin(); it != m_streamReaders.end();) {
        if ((*it)->ended) {
            (*it)->thread.join();
            it = m_streamReaders.erase(it);
        } else {
            ++it;
        }
    }
}

// Connections and stream readers whose threads have not yet marked themselves ended.
int DecoderStandin::liveThreads() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int n = 0;
    for (auto &c : m_all)
        n += c->ended ? 0 : 1;
    for (auto &r : m_streamReaders)
        n += r->ended ? 0 : 1;
    return n;
}

void DecoderStandin::acceptLoop()
{
    while (!m_stop) {
        // Blocks until a client connects, and fails for good once the destructor shuts the
        // listener.
        int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        int one = 1;
        // TCP_NODELAY sends small answer frames at once instead of holding them back to join them.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        auto c = std::make_shared<Connection>();
        c->fd = fd;
        std::lock_guard<std::mutex> lock(m_mutex);
        // Checked again under the lock: a connection accepted while stopping is closed here, so no
        // thread starts that the destructor would miss.
        if (m_stop) {
            ::close(fd);
            return;
        }
        reapEnded();
        // m_connections counts every connection ever accepted; m_open counts those not yet ended.
        ++m_connections;
        ++m_open;
        m_all.push_back(c);
        // Assigned under the lock, so the destructor's later walk over m_all finds a joinable
        // thread.
        c->thread = std::thread([this, c] { serve(c); });
        m_changed.notify_all();
    }
}

// Answers each whole frame in arrival order until the peer closes, a recv fails or an answer asks
// to close; every way out goes through endConnection.
void DecoderStandin::serve(std::shared_ptr<Connection> c)
{
    Bytes pending;
    uint8_t buf[4096];
    for (;;) {
        // Take every whole frame that arrived.
        for (;;) {
            size_t start = 0;
            // Bytes before the 0x82 start byte are dropped, so the reader falls back into step at
            // the next frame start.
            while (start < pending.size() && pending[start] != 0x82)
                ++start;
            pending.erase(pending.begin(), pending.begin() + static_cast<long>(start));
            if (pending.size() < 3)
                break;
            // Bytes 1 and 2 give the big-endian length after the 3-byte header; e.g. 00 0c makes a
            // 15-byte frame.
            const size_t total = 3 + (size_t(pending[1]) << 8 | pending[2]);
            if (pending.size() < total)
                break;
            Bytes request(pending.begin(), pending.begin() + static_cast<long>(total));
            pending.erase(pending.begin(), pending.begin() + static_cast<long>(total));

            // Opened before the answer is chosen and closed by sendAnswer just before the last
            // chunk goes out.
            beginExchange(c.get());
            Answer answer;
            bool scripted = false;
            int delay = 0;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                const bool isLogin = request.size() >= 11 && request[9] == 0 && request[10] == 1;
                // A logged-in connection sending a non-login frame under another id is counted in
                // m_wrongIds.
                if (c->loggedIn && !isLogin && idOf(request) != c->loginId)
                    ++m_wrongIds;
                m_requests.push_back(request);
                keepNewest(m_requests, m_keepRequests);
                // Scripted answers go, in queue order, to whichever connection asks next, ahead of
                // any answer built from state.
                if (!m_script.empty()) {
                    answer = m_script.front();
                    m_script.pop_front();
                    scripted = true;
                }
                delay = m_answerDelayMs;
                m_changed.notify_all();
            }
            // Built outside this lock because answerFromState takes m_mutex itself.
            if (!scripted)
                answer = answerFromState(*c, request);
            // The delay runs without the lock, so other connections and getters go on meanwhile.
            if (delay > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                // While answers are held every connection blocks here, even with its answer ready,
                // until holdAnswers(false) or stop.
                m_changed.wait(lock, [this] { return !m_holdAnswers || m_stop; });
            }
            sendAnswer(*c, answer);
            if (answer.close || c->closed) {
                endConnection(*c);
                return;
            }
        }
        const ssize_t n = ::recv(c->fd, buf, sizeof buf, 0);
        if (n <= 0) {
            // An interrupted recv is retried; zero bytes or any other error end the connection.
            if (n < 0 && errno == EINTR)
                continue;
            endConnection(*c);
            return;
        }
        pending.insert(pending.end(), buf, buf + n);
    }
}

// The connection's socket is closed as soon as it ends (no socket left half closed while the
// stand-in runs); its thread is joined at the next accept or at the end.
void DecoderStandin::endConnection(Connection &c)
{
    // Set before closing. The descriptor is closed and set to -1 under the lock, so the shutdown
    // loops, which check fd under the same lock, skip it.
    c.closed = true;
    endExchange(&c);
    std::lock_guard<std::mutex> lock(m_mutex);
    ::close(c.fd);
    c.fd = -1;
    c.ended = true;
    --m_open;
    m_changed.notify_all();
}

void DecoderStandin::sendAnswer(Connection &c, const Answer &a)
{
    // An answer with no chunks sends nothing and only closes the exchange.
    if (a.chunks.empty()) {
        endExchange(&c);
        return;
    }
    for (size_t i = 0; i < a.chunks.size(); ++i) {
        // pauseMs separates chunks, letting tests see an answer arrive in parts.
        if (i > 0 && a.pauseMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(a.pauseMs));
        // The exchange ends before its last byte leaves: the client may only go on after that.
        if (i + 1 == a.chunks.size())
            endExchange(&c);
        const Bytes &chunk = a.chunks[i];
        size_t sent = 0;
        while (sent < chunk.size()) {
            // MSG_NOSIGNAL makes a vanished peer give an error instead of raising SIGPIPE.
            const ssize_t n = ::send(c.fd, chunk.data() + sent, chunk.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                if (n < 0 && errno == EINTR)
                    continue;
                // A failed send marks the connection closed; serve then ends it.
                c.closed = true;
                return;
            }
            sent += static_cast<size_t>(n);
        }
    }
}

// Chooses by command bytes 7 to 10, and the first branch that matches wins. A frame no branch
// knows gets its four command bytes echoed back with a one-zero-byte body.
DecoderStandin::Answer DecoderStandin::answerFromState(Connection &c, const Bytes &request)
{
    // A frame without the full header gets an answer with no chunks, so nothing is sent.
    if (request.size() < 11)
        return Answer{};
    const uint8_t b7 = request[7], b8 = request[8], b9 = request[9], b10 = request[10];
    std::lock_guard<std::mutex> lock(m_mutex);
    // Operations 1 and 2 are file writes and reads, whatever the other bytes are.
    if (b7 == 1 || b7 == 2)
        return fileAnswer(c, request);
    // Answered only once stream capture has started, with four address bytes then the port high
    // byte first; before that the frame falls through to the echo.
    if (b7 == 0 && b8 == 0 && b9 == 7 && b10 == 1 && m_streamListen >= 0) {
        Bytes endpoint(4, 0);
        inet_pton(AF_INET, m_ip.c_str(), endpoint.data());
        endpoint.push_back(uint8_t(m_streamPort >> 8));
        endpoint.push_back(uint8_t(m_streamPort));
        return Answer{{reply(7, 1, 0, endpoint, c.loginId)}, 0, false};
    }
    if (b7 == 0 && b8 == 0 && b9 == 0 && b10 == 1) {
        // Credentials after the header are "user@password"; without '@' the password is empty.
        const std::string credentials(request.begin() + 11, request.end());
        const size_t at = credentials.find('@');
        const std::string user = credentials.substr(0, at);
        const std::string password = at == std::string::npos ? std::string() : credentials.substr(at + 1);
        const auto it = m_users.find(user);
        // With no users added any login passes. A failed login answers status 1 with no data and
        // leaves the connection's login state unchanged.
        if (!m_users.empty() && (it == m_users.end() || it->second != password))
            return Answer{{reply(0, 1, 1)}, 0, false};
        // Each successful login takes the next id, so two logins get different ids unless
        // setNextLoginId repeats one.
        c.loginId = m_nextLoginId++;
        c.loggedIn = true;
        return Answer{{reply(0, 1, 0, m_loginInfo, c.loginId)}, 0, false};
    }
    if (b7 == 0 && b8 == 0 && b9 == 2 && b10 == 0 && request.size() >= 16) {
        // Bytes 11-12 name the window and 13-14 the input, both big-endian; byte 15 is the stream.
        const uint16_t window = uint16_t(request[11] << 8 | request[12]);
        auto it = m_windows.find(window);
        // An unknown window is created only if the current layout shows it; otherwise status 1 is
        // answered.
        if (it == m_windows.end()) {
            const std::vector<uint16_t> shown = currentWindows();
            if (std::find(shown.begin(), shown.end(), window) == shown.end())
                return Answer{{reply(2, 0, 1, {}, c.loginId)}, 0, false};
            it = m_windows.emplace(window, Window{}).first;
        }
        it->second.input = uint16_t(request[13] << 8 | request[14]);
        it->second.stream = request[15];
        return Answer{{reply(2, 0, 0, {}, c.loginId)}, 0, false};
    }
    if (b7 == 0 && b8 == 0 && b9 == 6 && b10 == 0x27 && request.size() >= 13) {
        // The port is in bytes 11-12 and the text runs from 13 up to the first zero byte or the
        // end.
        m_serverPort = uint16_t(request[11] << 8 | request[12]);
        const auto end = std::find(request.begin() + 13, request.end(), uint8_t(0));
        m_serverText.assign(request.begin() + 13, end);
        return Answer{{reply(6, 0x27, 0, {}, c.loginId)}, 0, false};
    }
    if (b7 == 0 && b8 == 0 && b9 == 6 && (b10 == 0x28 || b10 == 0x29)) {
        Bytes text(m_serverText.begin(), m_serverText.end());
        text.push_back(0);
        if (b10 == 0x28) { // port in bytes 11 and 12, the text from 13
            Bytes data{uint8_t(m_serverPort)};
            data.insert(data.end(), text.begin(), text.end());
            return Answer{{reply(6, 0x28, uint8_t(m_serverPort >> 8), data, c.loginId)}, 0, false};
        }
        Bytes data{uint8_t(m_serverPort >> 8), uint8_t(m_serverPort)};
        data.insert(data.end(), text.begin(), text.end());
        // Status 1 tells the client that no interface is set.
        return Answer{{reply(6, 0x29, m_serverText.empty() ? 1 : 0, data, c.loginId)}, 0, false};
    }
    if (b7 == 9 && b8 == 1) {
        // 18 zero bytes except the first, which setDeviceInfo sets.
        Bytes info(18, 0);
        info[0] = m_deviceInfo;
        return Answer{{frame(c.loginId, 9, 1, 0, 0, info)}, 0, false};
    }
    if (b7 == 3 && b8 == 4) {
        std::string text;
        for (const uint16_t id : currentWindows()) {
            const auto w = m_windows.find(id);
            // A window named only by the layout file reports input and stream 0.
            const Window state = w == m_windows.end() ? Window{} : w->second;
            if (!text.empty())
                text += ',';
            text += std::to_string(id) + ':' + std::to_string(state.input) + ':' + std::to_string(state.stream)
                    + ":1920*1080:1";
        }
        if (text.empty())
            return Answer{{frame(c.loginId, 3, 4, 0, 0)}, 0, false};
        // Parts of m_packetText characters, rounded up; e.g. 25 characters at 10 per packet give 3
        // frames numbered 1 to 3 of 3, each body a zero byte followed by its part.
        const size_t count = (text.size() + m_packetText - 1) / m_packetText;
        Answer a;
        for (size_t i = 0; i < count; ++i) {
            const std::string part = text.substr(i * m_packetText, m_packetText);
            Bytes body(part.size() + 1, 0);
            std::copy(part.begin(), part.end(), body.begin() + 1);
            a.chunks.push_back(frame(c.loginId, 3, 4, uint8_t(count), uint8_t(i + 1), body));
        }
        return a;
    }
    return Answer{{frame(c.loginId, b7, b8, b9, b10, Bytes{0})}, 0, false};
}

// The windows named by the stored window file (type 1) come first. Without that file, or if it
// names none, the keys of m_windows are used, which setWindows fills and layout requests add to.
std::vector<uint16_t> DecoderStandin::currentWindows() const
{
    const auto file = m_files.find(1);
    if (file != m_files.end()) {
        const std::vector<uint16_t> shown = layoutWindows(file->second);
        if (!shown.empty())
            return shown;
    }
    std::vector<uint16_t> out;
    for (const auto &w : m_windows)
        out.push_back(w.first);
    return out;
}

void DecoderStandin::setDeviceInfo(uint8_t first)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_deviceInfo = first;
}

void DecoderStandin::script(Answer answer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_script.push_back(std::move(answer));
}

size_t DecoderStandin::scriptLeft() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_script.size();
}

void DecoderStandin::addUser(const std::string &name, const std::string &password)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_users[name] = password;
}

void DecoderStandin::setNextLoginId(uint32_t id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nextLoginId = id;
}

void DecoderStandin::setLoginInfo(const Bytes &six)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_loginInfo = six;
}

void DecoderStandin::setWindows(int count, size_t packetText)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_windows.clear();
    for (int w = 1; w <= count; ++w)
        m_windows[uint16_t(w)] = Window{};
    // Zero becomes 1, keeping the window list answer from dividing by zero.
    m_packetText = packetText ? packetText : 1;
}

void DecoderStandin::setServerInterface(const std::string &ip, uint16_t port, const std::string &user,
                                        const std::string &password)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_serverPort = port;
    // Stored in the same "ip@user@password" form that the interface requests carry.
    m_serverText = ip + "@" + user + "@" + password;
}

// Turns the stored form into "ip:port user password"; e.g. "a@u@p" with port 80 gives "a:80 u p",
// and text without '@' gives just "a:80".
std::string DecoderStandin::serverInterface() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_serverText.empty())
        return std::string();
    std::string t = m_serverText;
    const size_t at = t.find('@');
    std::string out = t.substr(0, at) + ":" + std::to_string(m_serverPort);
    if (at != std::string::npos) {
        const std::string rest = t.substr(at + 1);
        const size_t at2 = rest.find('@');
        out += " " + rest.substr(0, at2) + " " + (at2 == std::string::npos ? std::string() : rest.substr(at2 + 1));
    }
    return out;
}

void DecoderStandin::setKeepLimits(size_t requests, size_t streamBytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_keepRequests = requests;
    m_keepStreamBytes = streamBytes;
}

void DecoderStandin::setAnswerDelayMs(int ms)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answerDelayMs = ms;
}

void DecoderStandin::holdAnswers(bool held)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Wakes serving threads blocked on the hold so they recheck it.
    m_holdAnswers = held;
    m_changed.notify_all();
}

std::vector<DecoderStandin::Bytes> DecoderStandin::requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

size_t DecoderStandin::requestCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests.size();
}

DecoderStandin::Bytes DecoderStandin::lastRequest() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests.empty() ? Bytes() : m_requests.back();
}

bool DecoderStandin::waitForRequests(size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // True once at least count requests were recorded; false if the timeout passes first.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_requests.size() >= count; });
}

int DecoderStandin::connections() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_connections;
}

int DecoderStandin::openConnections() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_open;
}

bool DecoderStandin::waitForOpenConnections(int count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Waits for exactly count open connections, so it can also wait for connections to close.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_open == count; });
}

int DecoderStandin::wrongLoginIds() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_wrongIds;
}

void DecoderStandin::clearRequests()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.clear();
}

// Clears queued answers and shuts every client socket; each serving thread then sees its recv end
// and closes its own socket.
void DecoderStandin::dropConnections()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_script.clear();
    for (auto &c : m_all)
        if (c->fd >= 0)
            ::shutdown(c->fd, SHUT_RDWR);
}

int DecoderStandin::interleaved()
{
    std::lock_guard<std::mutex> lock(g_exchangeMutex);
    return g_interleaved;
}

// Also forgets any open exchange, so the next one starts a fresh count.
void DecoderStandin::resetInterleaved()
{
    std::lock_guard<std::mutex> lock(g_exchangeMutex);
    g_interleaved = 0;
    g_openExchange = nullptr;
}

// l counts the 4 login id bytes, the 4 command bytes and the body, matching how serve reads the
// length; e.g. a one-byte body gives 00 09 and a 12-byte frame.
DecoderStandin::Bytes DecoderStandin::frame(uint32_t loginId, uint8_t b7, uint8_t b8, uint8_t b9, uint8_t b10,
                                      const Bytes &body)
{
    const size_t l = 8 + body.size();
    Bytes f{0x82,
            uint8_t(l >> 8),
            uint8_t(l),
            uint8_t(loginId >> 24),
            uint8_t(loginId >> 16),
            uint8_t(loginId >> 8),
            uint8_t(loginId),
            b7,
            b8,
            b9,
            b10};
    f.insert(f.end(), body.begin(), body.end());
    return f;
}

DecoderStandin::Bytes DecoderStandin::reply(uint8_t group, uint8_t code, uint8_t status, const Bytes &data,
                                      uint32_t loginId)
{
    // The status byte lands at byte 11, ahead of the data.
    Bytes body{status};
    body.insert(body.end(), data.begin(), data.end());
    return frame(loginId, 0, 0, group, code, body);
}

// Characters other than hex digits are skipped and a lone trailing digit is dropped; e.g. "82
// 0a-F" gives 82 0a.
DecoderStandin::Bytes DecoderStandin::hex(const std::string &text)
{
    Bytes out;
    int high = -1;
    for (char ch : text) {
        int v;
        if (ch >= '0' && ch <= '9')
            v = ch - '0';
        else if (ch >= 'a' && ch <= 'f')
            v = ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F')
            v = ch - 'A' + 10;
        else
            continue;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(uint8_t(high << 4 | v));
            high = -1;
        }
    }
    return out;
}

// Lowercase digit pairs separated by single spaces, the form hex reads back.
std::string DecoderStandin::toHex(const Bytes &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i)
            s += ' ';
        s += digits[bytes[i] >> 4];
        s += digits[bytes[i] & 15];
    }
    return s;
}

// Returns the descriptor, or 0 if the connection fails. The 3 s timeouts turn a silent peer into a
// failed read or write instead of a hang.
int64_t DecoderStandin::connectRaw(const std::string &ip, uint16_t port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    inet_pton(AF_INET, ip.c_str(), &addr.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return 0;
    }
    timeval tv{3, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    return fd;
}

void DecoderStandin::closeRaw(int64_t socket)
{
    ::close(static_cast<int>(socket));
}

// Called with m_mutex held. Read (operation 2), write and delete (operation 1) of a file type.
DecoderStandin::Answer DecoderStandin::fileAnswer(Connection &c, const Bytes &request)
{
    // The caller only passes frames of at least 11 bytes, so these reads stay in range.
    const uint8_t op = request[7], type = request[8], count = request[9], index = request[10];
    if (op == 2) {
        auto it = m_files.find(type);
        // A missing file type answers packet 1 of 1 with a one-zero-byte body.
        if (it == m_files.end())
            return Answer{{frame(c.loginId, 2, type, 1, 1, Bytes{0})}, 0, false};
        const Bytes &text = it->second;
        // Reads are cut at 30000 bytes; e.g. 65000 bytes give 3 packets of 30000, 30000 and 5000.
        // An empty file still gets one empty packet.
        const size_t packets = text.empty() ? 1 : (text.size() + 29999) / 30000;
        Answer a;
        for (size_t i = 0; i < packets; ++i) {
            const size_t from = i * 30000;
            const size_t n = std::min<size_t>(30000, text.size() - from);
            a.chunks.push_back(frame(c.loginId, 2, type, uint8_t(packets), uint8_t(i + 1),
                                     Bytes(text.begin() + long(from), text.begin() + long(from + n))));
        }
        return a;
    }
    const Bytes body(request.begin() + 11, request.end());
    // A single packet whose body is one zero byte deletes the file instead of storing it.
    if (count == 1 && index == 1 && body == Bytes{0}) {
        m_files.erase(type);
        return Answer{{frame(c.loginId, 1, type, 1, 1, Bytes{0})}, 0, false};
    }
    Bytes &incoming = m_incoming[type];
    // Packet 1 starts a new upload and drops any earlier upload left unfinished.
    if (index == 1)
        incoming.clear();
    incoming.insert(incoming.end(), body.begin(), body.end());
    // The file is stored only when the packet numbered count arrives.
    if (index == count) {
        // A layout enlarged by a double click (click mark 100) is shown, not kept: the window
        // file stays the layout from before, which the restore reads back.
        const std::string text(incoming.begin(), incoming.end());
        if (type == 1 && m_keepLayoutOnZoom && text.find("\"cl\":100") != std::string::npos)
            m_zoomed = incoming;
        else {
            m_files[type] = incoming;
            if (type == 1)
                m_zoomed.clear();
        }
        incoming.clear();
    }
    return Answer{{frame(c.loginId, 1, type, count, index, Bytes{0})}, 0, false};
}

void DecoderStandin::setFile(uint8_t type, const Bytes &text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_files[type] = text;
}

bool DecoderStandin::hasFile(uint8_t type) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_files.count(type) != 0;
}

DecoderStandin::Bytes DecoderStandin::file(uint8_t type) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_files.find(type);
    return it == m_files.end() ? Bytes() : it->second;
}

std::string DecoderStandin::fileText(uint8_t type) const
{
    const Bytes b = file(type);
    return std::string(b.begin(), b.end());
}

void DecoderStandin::removeFile(uint8_t type)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_files.erase(type);
}

// Binds port 0 so the system picks a free port, which getsockname reads back for the stream
// endpoint answer. A second call just returns true.
bool DecoderStandin::startStreamCapture()
{
    if (m_streamListen >= 0)
        return true;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = 0;
    inet_pton(AF_INET, m_ip.c_str(), &addr.sin_addr);
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(fd, 8) != 0
        || getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
        ::close(fd);
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_streamPort = ntohs(addr.sin_port);
        m_streamListen = fd;
    }
    m_streamThread = std::thread([this] { streamAcceptLoop(); });
    return true;
}

void DecoderStandin::streamAcceptLoop()
{
    for (;;) {
        // Fails for good once the destructor shuts this listener, ending the loop.
        int fd = ::accept4(m_streamListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        reapEnded();
        ++m_streamConnections;
        ++m_streamOpen;
        auto r = std::make_shared<StreamReader>();
        r->fd = fd;
        m_streamReaders.push_back(r);
        m_changed.notify_all();
        // fd is captured by value because r->fd is set to -1 under the lock when the reader ends.
        r->thread = std::thread([this, r, fd] {
            uint8_t buf[4096];
            for (;;) {
                {
                    std::unique_lock<std::mutex> lock(m_mutex);
                    // While reading is held, data waits in the kernel, where streamBytesUnread
                    // measures it.
                    m_changed.wait(lock, [this] { return !m_holdStreamReading || m_stop; });
                }
                // recv runs without the lock, so a blocked reader does not stall other threads.
                const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                if (n < 0 && errno == EINTR)
                    continue;
                std::lock_guard<std::mutex> lock(m_mutex);
                if (n <= 0) {
                    ::close(fd);
                    r->fd = -1;
                    r->ended = true;
                    --m_streamOpen;
                    m_changed.notify_all();
                    return;
                }
                // Bytes from all readers go into one buffer in the order the reads finish.
                m_streamBytes.insert(m_streamBytes.end(), buf, buf + n);
                keepNewest(m_streamBytes, m_keepStreamBytes);
                m_changed.notify_all();
            }
        });
    }
}

DecoderStandin::Bytes DecoderStandin::streamBytes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_streamBytes;
}

bool DecoderStandin::waitForStreamBytes(size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_streamBytes.size() >= count; });
}

int DecoderStandin::streamConnections() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_streamConnections;
}

bool DecoderStandin::waitForStreamClosed(int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_streamOpen == 0; });
}

void DecoderStandin::clearStreamBytes()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_streamBytes.clear();
}

void DecoderStandin::holdStreamReading(bool held)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_holdStreamReading = held;
    m_changed.notify_all();
}

size_t DecoderStandin::streamBytesUnread() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    size_t unread = 0;
    for (const auto &r : m_streamReaders) {
        int waiting = 0;
        // FIONREAD gives the bytes received on a socket but not yet read by its reader.
        if (r->fd >= 0 && ::ioctl(r->fd, FIONREAD, &waiting) == 0 && waiting > 0)
            unread += static_cast<size_t>(waiting);
    }
    return unread;
}

void DecoderStandin::dropStreamConnections(bool reset)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A zero linger time makes the reader's later close abort the connection instead of closing it
    // normally.
    const linger abortive{1, 0};
    for (auto &r : m_streamReaders) {
        if (r->fd < 0)
            continue;
        if (reset)
            ::setsockopt(r->fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
        ::shutdown(r->fd, SHUT_RDWR);
    }
}

// Opens one UDP socket on the decoder's address and, if it can be bound, a second on the broadcast
// address. A thread then answers each search with the web port and address; a second call just
// returns true.
bool DecoderStandin::startDiscovery(uint16_t port, int webPort)
{
    if (m_udp >= 0)
        return true;
    // Commands sent to the decoder's address, and broadcasts; a program searching on the same
    // port may share it. Answers leave from the decoder's address.
    auto bound = [port](const char *ip) {
        int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        inet_pton(AF_INET, ip, &addr.sin_addr);
        if (fd >= 0 && (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0
                        || ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)) {
            ::close(fd);
            fd = -1;
        }
        return fd;
    };
    const int fd = bound(m_ip.c_str());
    if (fd < 0)
        return false;
    // If the broadcast address cannot be bound, only datagrams sent straight to the decoder are
    // heard.
    m_udpBroadcast = bound("255.255.255.255");
    m_webPort = webPort;
    m_udp = fd;
    m_udpThread = std::thread([this] {
        char buffer[513];
        while (!m_stop) {
            pollfd p[2] = {{m_udp, POLLIN, 0}, {m_udpBroadcast, POLLIN, 0}};
            // The 100 ms timeout lets the thread notice m_stop.
            if (::poll(p, m_udpBroadcast >= 0 ? 2 : 1, 100) < 1)
                continue;
            // When both sockets are ready the direct one is read, and the other waits for the next
            // round.
            const int in = (p[0].revents & POLLIN) ? m_udp : m_udpBroadcast;
            sockaddr_in from{};
            socklen_t fromLength = sizeof from;
            // One byte is left free for the terminating zero.
            const ssize_t n = ::recvfrom(in, buffer, sizeof buffer - 1, MSG_DONTWAIT, reinterpret_cast<sockaddr *>(&from),
                                         &fromLength);
            if (n <= 0)
                continue;
            buffer[n] = 0;
            std::string text(buffer, size_t(n));
            text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
            // Only datagrams whose text, with spaces removed, contains "Result":-1 count as
            // searches; others are ignored.
            if (text.find("\"Result\":-1") == std::string::npos)
                continue;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                ++m_discoveryRequests;
            }
            // The answer carries the web port and the decoder's address and is sent from the
            // direct socket back to the sender.
            const std::string reply = "{\"Command\":0,\"Sequence\":0,\"Result\":0,\"IntParam1\":" + std::to_string(m_webPort)
                                      + ",\"IntParam2\":0,\"IntParam3\":0,\"IntParam4\":0,\"StrParam1\":\"" + m_ip
                                      + "\",\"StrParam2\":\"\",\"StrParam3\":\"\"}";
            ::sendto(m_udp, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr *>(&from), fromLength);
        }
    });
    return true;
}

int DecoderStandin::discoveryRequests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_discoveryRequests;
}

// The last layout that setKeepLayoutOnZoom kept out of the window file.
DecoderStandin::Bytes DecoderStandin::zoomedLayout() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_zoomed;
}

void DecoderStandin::setKeepLayoutOnZoom(bool keep)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_keepLayoutOnZoom = keep;
}
