// A demo decoder on loopback: listens on ip:9881, reads request frames and answers each from a
// script (queued answers, for tests) or, when none is queued, from its own state (users, login
// ids, configuration files by type, windows, the management server it is pointed at, the stream
// endpoint). It records every request and checks that exchanges on different connections never
// overlap (a request arriving while another connection still waits for its answer).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class DecoderStandin {
public:
    using Bytes = std::vector<uint8_t>;

    struct Answer {
        std::vector<Bytes> chunks; // each chunk is written by its own send
        int pauseMs = 0;           // pause before every chunk after the first (separate TCP segments)
        bool close = false;        // close the connection after the chunks
    };

    // waitForAddress: when another process holds ip:port, wait up to 2 minutes for it (tests that
    // run in parallel build trees); otherwise the stand-in does not listen.
    explicit DecoderStandin(const std::string &ip, uint16_t port = 9881, bool waitForAddress = true);
    ~DecoderStandin();
    DecoderStandin(const DecoderStandin &) = delete;
    DecoderStandin &operator=(const DecoderStandin &) = delete;

    bool listening() const { return m_listen >= 0; }
    const std::string &ip() const { return m_ip; }

    // ---- Script: consumed in order by the next requests on any connection ----
    void script(Answer answer);
    void scriptFrame(const Bytes &frame) { script(Answer{{frame}, 0, false}); }
    void scriptBytes(const Bytes &raw) { script(Answer{{raw}, 0, false}); }
    void scriptClose() { script(Answer{{}, 0, true}); }
    void scriptSilence() { script(Answer{}); }
    size_t scriptLeft() const;

    // ---- State ----
    void addUser(const std::string &name, const std::string &password); // none added: any user logs in
    void setNextLoginId(uint32_t id);                                     // issued ids: id, id + 1, ...
    void setLoginInfo(const Bytes &six);
    void setAnswerDelayMs(int ms);
    // Held: a request is taken and recorded, and its answer waits until released, so that the
    // library's call holds its connection as long as the test needs.
    void holdAnswers(bool held);
    // What it keeps of what arrived: the newest `requests` requests and `streamBytes` stream
    // bytes (a long-running demo keeps no more); unlimited at start, as tests read it all.
    void setKeepLimits(size_t requests, size_t streamBytes);
    // Wall windows 1..count, each showing input 0, stream 0, for a decoder without a window
    // file; with one, its windows are the wall's. A window change (group 2 code 0) updates
    // them; the windows state query answers from them, cut into packets of at most packetText
    // characters of text.
    void setWindows(int count, size_t packetText = 2000);
    // First byte of the device information (query 9/1); 0 at start.
    void setDeviceInfo(uint8_t first);

    // ---- The management server the decoder is pointed at (set and read by the library) ----
    void setServerInterface(const std::string &ip, uint16_t port, const std::string &user, const std::string &password);
    std::string serverInterface() const; // "ip:port user password", empty when none was set

    // ---- Configuration files, kept by type: written, read back and deleted by the library ----
    void setFile(uint8_t type, const Bytes &text);
    void setFile(uint8_t type, const std::string &text) { setFile(type, Bytes(text.begin(), text.end())); }
    bool hasFile(uint8_t type) const;
    // As a decoder does: a layout enlarged by a double click (click mark 100) is shown while the
    // window file keeps the layout from before, which the restore reads back. Off at start: the
    // file is what was last written.
    void setKeepLayoutOnZoom(bool keep);
    // The enlarged layout shown; empty when none is.
    Bytes zoomedLayout() const;
    Bytes file(uint8_t type) const;
    std::string fileText(uint8_t type) const;
    void removeFile(uint8_t type);

    // ---- Stream push: a listener on ip that the stream request names; collects what arrives ----
    bool startStreamCapture();
    Bytes streamBytes() const;
    bool waitForStreamBytes(size_t count, int timeoutMs = 5000) const;
    int streamConnections() const;
    bool waitForStreamClosed(int timeoutMs = 5000) const; // every stream connection closed by the library
    void clearStreamBytes();
    // Closes every stream connection from the decoder's side (its stream is gone); the listener
    // takes new ones. With reset, each is reset as its reader closes it, so that a push on it
    // fails at once rather than when the library's buffers are full.
    void dropStreamConnections(bool reset = false);
    // Held: nothing more is read from the stream connections, so a push larger than the
    // connection's buffers stays under way in the library until released (or its stream ends).
    void holdStreamReading(bool held);
    // Bytes that arrived on the stream connections and are not read yet.
    size_t streamBytesUnread() const;

    // ---- LAN discovery: a UDP listener on ip:port and on the broadcast address that answers a
    // discovery command (a JSON object with "Result":-1), from ip, with the device's address and
    // web port ----
    bool startDiscovery(uint16_t port, int webPort = 8088);
    int discoveryRequests() const;

    // ---- What arrived ----
    std::vector<Bytes> requests() const;
    size_t requestCount() const;
    Bytes lastRequest() const;
    bool waitForRequests(size_t count, int timeoutMs = 5000) const;
    int connections() const;     // accepted so far
    int openConnections() const; // not yet closed by either side
    int liveThreads() const;     // serving threads not yet ended and joined (control and stream)
    bool waitForOpenConnections(int count, int timeoutMs = 5000) const;
    int wrongLoginIds() const;   // requests on a logged-in connection carrying another id
    void clearRequests();
    // Closes every connection and forgets the script (to recover after a failed test).
    void dropConnections();

    // Exchanges that overlapped across connections, in the whole process.
    static int interleaved();
    static void resetInterleaved();

    // ---- Frames ----
    static Bytes frame(uint32_t loginId, uint8_t b7, uint8_t b8, uint8_t b9, uint8_t b10, const Bytes &body = {});
    // Control reply: echo of group and code, status byte, data.
    static Bytes reply(uint8_t group, uint8_t code, uint8_t status, const Bytes &data = {}, uint32_t loginId = 0);
    static Bytes hex(const std::string &text); // "82 00 08" or "820008"
    static std::string toHex(const Bytes &bytes);
    static Bytes text(const std::string &s) { return Bytes(s.begin(), s.end()); }

    // A plain TCP connection to ip:9881 (no login), for calls on a socket without a login entry.
    static int64_t connectRaw(const std::string &ip, uint16_t port = 9881);
    static void closeRaw(int64_t socket);

private:
    struct Connection;
    void acceptLoop();
    void serve(std::shared_ptr<Connection> c);
    Answer answerFromState(Connection &c, const Bytes &request);
    void sendAnswer(Connection &c, const Answer &a);
    void endConnection(Connection &c);
    Answer fileAnswer(Connection &c, const Bytes &request);
    void streamAcceptLoop();
    void reapEnded(); // m_mutex held: joins the threads of ended connections
    std::vector<uint16_t> currentWindows() const; // m_mutex held

    std::string m_ip;
    int m_listen = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_acceptThread;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::deque<Answer> m_script;
    std::vector<Bytes> m_requests;
    std::map<std::string, std::string> m_users;
    uint32_t m_nextLoginId = 0x11223301;
    Bytes m_loginInfo{1, 2, 3, 4, 5, 6};
    int m_answerDelayMs = 0;
    bool m_holdAnswers = false;
    struct Window {
        uint16_t input = 0;
        uint16_t stream = 0;
    };
    std::map<uint16_t, Window> m_windows;
    size_t m_packetText = 2000;
    uint8_t m_deviceInfo = 0;
    int m_connections = 0;
    int m_open = 0;
    int m_wrongIds = 0;
    std::vector<std::shared_ptr<Connection>> m_all; // each with its thread; ended ones are reaped
    size_t m_keepRequests = SIZE_MAX;
    size_t m_keepStreamBytes = SIZE_MAX;

    std::map<uint8_t, Bytes> m_files;
    uint16_t m_serverPort = 0;
    std::string m_serverText; // "ip@user@password"

    std::map<uint8_t, Bytes> m_incoming; // packets of a write in progress
    Bytes m_zoomed;
    bool m_keepLayoutOnZoom = false;

    int m_udp = -1;
    int m_udpBroadcast = -1;
    int m_webPort = 8088;
    int m_discoveryRequests = 0;
    std::thread m_udpThread;

    int m_streamListen = -1;
    uint16_t m_streamPort = 0;
    std::thread m_streamThread;
    struct StreamReader;
    std::vector<std::shared_ptr<StreamReader>> m_streamReaders;
    Bytes m_streamBytes;
    int m_streamConnections = 0;
    int m_streamOpen = 0;
    bool m_holdStreamReading = false;
};
