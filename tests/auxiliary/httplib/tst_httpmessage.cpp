/*
 * Tests the HTTP, SIP and RTSP message code from httpmessage.h through data-driven Qt Test slots.
 * The slots cover start-line and header parsing, rebuilding wire text, body buffers and their
 * limits, the one-shot ParseMessage call and the incremental HTTPStreamParser. RecordingRequest
 * keeps the header lines handed to OnUnknownHeader. RecordingListener logs data and end events in
 * arrival order, so a test can rebuild each message's body by counting end events. built() and
 * response() produce the wire text the slots compare against, and each slot builds its own
 * objects, so no state carries between slots.
 */
#include "httpmessage.h"

#include <QtTest>

#include <cstring>

namespace {

// A request that records the header lines it did not know.
class RecordingRequest : public HTTPRequest
{
public:
    // Stores a copy of the line and returns 0. headerNames expects a line without a colon, such as
    // "NoColon", to arrive here, and headerTable expects no name from its table to.
    int32_t OnUnknownHeader(const char *line) override
    {
        unknown.append(QByteArray(line));
        return 0;
    }
    QList<QByteArray> unknown;
};

// One recorded listener callback: data events fill seq, data and contentLength, while end events
// set end, seq and status; the unused fields stay 0 or empty.
struct StreamEvent
{
    bool end;
    int seq;
    QByteArray data;
    int contentLength;
    int status;
};

class RecordingListener : public IHTTPStreamListener
{
public:
    // Copies length bytes into a new event so the recorded data outlives the call. seq is taken
    // from the message's CSeq header (streamPieces expects 5), and contentLength is -1 when the
    // head gave no length, as streamWithoutLength checks.
    int32_t OnMessageData(int32_t, int32_t seq, const char *data, int32_t length, int32_t contentLength) override
    {
        events.append({false, seq, QByteArray(data, length), contentLength, 0});
        return 0;
    }
    // Marks the end of the current message; status is the response code, and 200 for a request, as
    // streamTwoInOnePiece expects.
    int32_t OnMessageEnd(int32_t, int32_t seq, int32_t status) override
    {
        events.append({true, seq, QByteArray(), 0, status});
        return 0;
    }
    // streamBrokenHeads expects exactly one such report per broken stream.
    int32_t OnMessageBroken(int32_t, int32_t) override
    {
        ++broken;
        return 0;
    }
    int broken = 0;
    // Joins the data events of message number `message`, counting from 0 by the end events seen so
    // far. For events data, end, data, data, end, body(1) is the two middle data pieces. Data
    // after the last end belongs to the next number.
    QByteArray body(int message = 0) const
    {
        QByteArray all;
        int n = 0;
        for (const StreamEvent &e : events) {
            if (e.end)
                ++n;
            else if (n == message)
                all += e.data;
        }
        return all;
    }
    // Number of messages completed so far, used to check that no message ends early.
    int ends() const
    {
        int n = 0;
        for (const StreamEvent &e : events)
            n += e.end ? 1 : 0;
        return n;
    }
    QList<StreamEvent> events;
};

// Copies exactly length bytes, so bodies holding NUL bytes survive. A null build result becomes an
// empty array, which then contains no expected line.
QByteArray built(HTTPCommon &m)
{
    int32_t length = 0;
    char *text = m.BuildWithLength(&length);
    return text ? QByteArray(text, length) : QByteArray();
}

// extra must be whole header lines ending in CRLF and is placed before Content-Length. Example:
// response(200, "ok") gives "HTTP/1.1 200 X\r\nContent-Length: 2\r\n\r\nok", a 39-byte head plus 2
// body bytes.
QByteArray response(int status, const QByteArray &body, const QByteArray &extra = QByteArray())
{
    return "HTTP/1.1 " + QByteArray::number(status) + " X\r\n" + extra + "Content-Length: "
           + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

} // namespace

// Each slot with a _data partner runs once per row, and QFETCH names must match the column names
// given there.
class TestHttpMessage : public QObject
{
    Q_OBJECT
private slots:
    void getWireText();
    void methods_data();
    void methods();
    void contentTypes_data();
    void contentTypes();
    void headerTable_data();
    void headerTable();
    void headerWriteOrder();
    void headerNames();
    void responseStartLine_data();
    void responseStartLine();
    void keptConnection_data();
    void keptConnection();
    void bufferGrowth_data();
    void bufferGrowth();
    void bodies();
    void refusedMessages_data();
    void refusedMessages();
    void streamPieces();
    void streamTwoInOnePiece();
    void streamBodyInPieces();
    void streamWithoutLength_data();
    void streamWithoutLength();
    void streamBrokenHeads_data();
    void streamBrokenHeads();
    void streamLargeReads();
};

void TestHttpMessage::getWireText()
{
    // Heap object with a reference count: the AddRef here pairs with the Release at the end, which
    // the test expects to report 0.
    auto *request = new HTTPRequest;
    request->AddRef();
    request->m_method = HTTP_METHOD_GET;
    std::strcpy(request->m_uri, "http://127.0.0.1:80/maps/a.png");
    std::strcpy(request->m_cseq, "7");
    QVERIFY(request->Build());
    const QByteArray wire(request->GetSendBuffer(), request->GetSendLength());
    // Content-Length is written even for an empty body and comes before CSeq; no Host header is
    // added for the absolute URI.
    QCOMPARE(wire, QByteArray("GET http://127.0.0.1:80/maps/a.png HTTP/1.1\r\n"
                              "Content-Length: 0\r\n"
                              "CSeq: 7\r\n"
                              "\r\n"));
    QVERIFY(!wire.contains("Host"));
    QCOMPARE(request->Release(), 0);
}

void TestHttpMessage::methods_data()
{
    QTest::addColumn<QByteArray>("startLine");
    QTest::addColumn<int>("method");
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QByteArray>("rebuilt"); // start line written back, empty for none
    QTest::newRow("GET") << QByteArray("GET /a HTTP/1.1") << 0 << 1 << QByteArray("GET /a HTTP/1.1");
    QTest::newRow("PUT") << QByteArray("PUT /a HTTP/1.1") << 1 << 1 << QByteArray("PUT /a HTTP/1.1");
    QTest::newRow("POST") << QByteArray("POST /a HTTP/1.1") << 2 << 1 << QByteArray("POST /a HTTP/1.1");
    QTest::newRow("OPTIONS") << QByteArray("OPTIONS rtsp://x RTSP/1.0") << 5 << 3 << QByteArray("OPTIONS rtsp://x RTSP/1.0");
    // DELETE and TRACE parse without error but both give method 9 and rebuild no start line, so
    // only the header lines come back.
    QTest::newRow("DELETE") << QByteArray("DELETE /a HTTP/1.1") << 9 << 1 << QByteArray();
    QTest::newRow("TRACE") << QByteArray("TRACE /a HTTP/1.1") << 9 << 1 << QByteArray();
    QTest::newRow("INVITE") << QByteArray("INVITE sip:a SIP/2.0") << 11 << 2 << QByteArray("INVITE sip:a SIP/2.0");
    QTest::newRow("REGISTER") << QByteArray("REGISTER sip:a SIP/2.0") << 15 << 2 << QByteArray("REGISTER sip:a SIP/2.0");
    QTest::newRow("MESSAGE") << QByteArray("MESSAGE sip:a SIP/2.0") << 33 << 2 << QByteArray("MESSAGE sip:a SIP/2.0");
    QTest::newRow("DESCRIBE") << QByteArray("DESCRIBE rtsp://x RTSP/1.0") << 22 << 3 << QByteArray("DESCRIBE rtsp://x RTSP/1.0");
    QTest::newRow("GET_PARAMETER") << QByteArray("GET_PARAMETER rtsp://x RTSP/1.0") << 28 << 3 << QByteArray("GET_PARAMETER rtsp://x RTSP/1.0");
    QTest::newRow("SET_PARAMETER") << QByteArray("SET_PARAMETER rtsp://x RTSP/1.0") << 29 << 3 << QByteArray("SET_PARAMETER rtsp://x RTSP/1.0");
    QTest::newRow("RECORD") << QByteArray("RECORD rtsp://x RTSP/1.0") << 31 << 3 << QByteArray("RECORD rtsp://x RTSP/1.0");
    // A method name inside the URI must not change the method read from the start of the line.
    QTest::newRow("REGISTER inside the uri") << QByteArray("GET /REGISTER HTTP/1.1") << 0 << 1 << QByteArray("GET /REGISTER HTTP/1.1");
    // An unknown verb is expected to fail with HTTP_ERR_METHOD.
    QTest::newRow("unknown") << QByteArray("FETCH /a HTTP/1.1") << 7 << 1 << QByteArray();
}

void TestHttpMessage::methods()
{
    QFETCH(QByteArray, startLine);
    QFETCH(int, method);
    QFETCH(int, protocol);
    QFETCH(QByteArray, rebuilt);
    HTTPRequest request;
    // Each start line gets one CSeq header and the blank line, so the rebuilt text is fully
    // predictable.
    const int result = request.Parse((startLine + "\r\nCSeq: 3\r\n\r\n").constData());
    QCOMPARE(result, method == 7 ? int(HTTP_ERR_METHOD) : 0);
    QCOMPARE(request.m_method, method);
    QCOMPARE(request.GetProtocol(), protocol);
    // A refused start line leaves nothing worth rebuilding.
    if (method == 7)
        return;
    const QByteArray wire = built(request);
    // Expected rebuild: the start line if one is written, then Content-Length: 0 and the parsed
    // CSeq.
    const QByteArray expected = (rebuilt.isEmpty() ? QByteArray() : rebuilt + "\r\n")
                                + "Content-Length: 0\r\nCSeq: 3\r\n\r\n";
    QCOMPARE(wire, expected);
}

void TestHttpMessage::contentTypes_data()
{
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<int>("code");
    QTest::newRow("xml") << QByteArray("text/xml") << 1;
    QTest::newRow("sdp") << QByteArray("application/sdp") << 2;
    QTest::newRow("http") << QByteArray("application/http") << 3;
    QTest::newRow("html") << QByteArray("text/html") << 4;
    QTest::newRow("octets") << QByteArray("application/octet-stream") << 5;
    // Only the five listed texts get codes 1 to 5. Any other type gives -1 but keeps its text,
    // which the builder writes back as received.
    QTest::newRow("json stands for itself") << QByteArray("application/json") << -1;
    QTest::newRow("png") << QByteArray("image/png") << -1;
}

void TestHttpMessage::contentTypes()
{
    QFETCH(QByteArray, received);
    QFETCH(int, code);
    HTTPResponse r;
    QCOMPARE(r.Parse(("HTTP/1.1 200 OK\r\nContent-Type: " + received + "\r\n\r\n").constData()), 0);
    QCOMPARE(r.m_contentTypeCode, code);
    QCOMPARE(QByteArray(r.m_contentType), received);
    QVERIFY(built(r).contains("\r\nContent-Type: " + received + "\r\n"));

    // Codes written by the builder: 1 to 6 by their texts; 0 and above 6 the text, even empty.
    HTTPRequest q;
    q.m_method = HTTP_METHOD_POST;
    // Code 6 is written as application/json, although parsing that text yields -1, not 6.
    q.m_contentTypeCode = 6;
    QVERIFY(built(q).contains("Content-Type: application/json\r\n"));
    q.m_contentTypeCode = 0;
    QVERIFY(built(q).contains("Content-Type: \r\n"));
    // A code of -1 with no text leaves out the header entirely.
    q.m_contentTypeCode = -1;
    QVERIFY(!built(q).contains("Content-Type"));
}

void TestHttpMessage::headerTable_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("size"); // 0: a number
    // Field sizes as the test expects them: a received value keeps at most size - 1 characters, so
    // a 64-byte field keeps 63. Size 0 marks a numeric header.
    const struct { const char *name; int size; } rows[] = {
        {"From", 64}, {"To", 64}, {"Call-ID", 64}, {"Contact", 64}, {"CSeq", 64}, {"Max-Forwards", 0},
        {"Date", 64}, {"X-Client-Address", 64}, {"X-Transaction-ID", 64}, {"Via", 128}, {"Server", 64},
        {"Set-Cookie", 64}, {"Cookie", 64}, {"Host", 64}, {"Accept", 128}, {"User-Agent", 64},
        {"Accept-Encoding", 64}, {"Accept-Language", 64}, {"Allow", 64}, {"Conference", 64},
        {"Connection", 64}, {"Content-Base", 64}, {"Content-Encoding", 64}, {"Content-Language", 64},
        {"Range", 64}, {"RTP-Info", 64}, {"Session", 64}, {"Timestamp", 64}, {"Transport", 128},
        {"WWW-Authenticate", 64}, {"Authorization", 256}, {"Scale", 64}, {"Speed", 64},
        {"Unsupported", 64}, {"Last-Modified", 64}, {"Vary", 64}, {"Expires", 64}, {"Bandwidth", 0},
        {"Blocksize", 0}, {"Cache-Control", 32}, {"x-Accept-Retransmit", 32},
        {"x-Accept-Dynamic-Rate", 4}, {"x-Dynamic-Rate", 16}, {"Public", 64}, {"Token", 0},
    };
    for (const auto &r : rows)
        QTest::newRow(r.name) << QByteArray(r.name) << r.size;
}

void TestHttpMessage::headerTable()
{
    QFETCH(QByteArray, name);
    QFETCH(int, size);
    RecordingRequest request;
    if (size == 0) {
        // Leading zeros are dropped: 0042 is written back as 42.
        QCOMPARE(request.Parse(("GET / HTTP/1.1\r\n" + name + ": 0042\r\n\r\n").constData()), 0);
        QVERIFY(built(request).contains("\r\n" + name + ": 42\r\n"));
        // Numbers are written only when above 0.
        QCOMPARE(request.Parse(("GET / HTTP/1.1\r\n" + name + ": 0\r\n\r\n").constData()), 0);
        QVERIFY(!built(request).contains("\r\n" + name + ":"));
    } else {
        // A value read from the line is at most 127 characters (here two spaces and 125
        // letters), then trimmed and cut to the field.
        const QByteArray value(200, 'v');
        QCOMPARE(request.Parse(("GET / HTTP/1.1\r\n" + name + ":  " + value + " \r\n\r\n").constData()), 0);
        const QByteArray wire = built(request);
        // Worked numbers: Via (128) keeps min(127, 125) = 125 v's, CSeq (64) keeps 63, and
        // x-Accept-Dynamic-Rate (4) keeps 3.
        const QByteArray line = "\r\n" + name + ": " + QByteArray(qMin(size - 1, 125), 'v') + "\r\n";
        QVERIFY2(wire.contains(line), wire.constData());
    }
    // Every name in the table must be recognised, whichever branch ran.
    QVERIFY(request.unknown.isEmpty());
}

void TestHttpMessage::headerWriteOrder()
{
    // Every header received in reverse order is written back in the table's order.
    const char *order[] = {"Content-Length", "Content-Type", "From", "To", "Call-ID", "Contact", "CSeq",
                           "Max-Forwards", "Date", "X-Client-Address", "X-Transaction-ID", "Via", "Server",
                           "Set-Cookie", "Cookie", "Host", "Accept", "User-Agent", "Accept-Encoding",
                           "Accept-Language", "Allow", "Conference", "Connection", "Content-Base",
                           "Content-Encoding", "Content-Language", "Range", "RTP-Info", "Session",
                           "Timestamp", "Transport", "WWW-Authenticate", "Authorization", "Scale", "Speed",
                           "Unsupported", "Last-Modified", "Vary", "Expires", "Bandwidth", "Blocksize",
                           "Cache-Control", "x-Accept-Retransmit", "x-Accept-Dynamic-Rate", "x-Dynamic-Rate",
                           "Public", "Token"};
    QByteArray text = "POST /a HTTP/1.1\r\n";
    // Headers are written from last to first, so a builder that echoed the input order would fail.
    // Content-Length gets 3 to match the body abc, and every other header gets 7.
    for (int i = int(sizeof order / sizeof order[0]) - 1; i >= 0; --i) {
        const QByteArray n(order[i]);
        text += n + ": " + (n == "Content-Length" ? QByteArray("3") : QByteArray("7")) + "\r\n";
    }
    text += "\r\nabc";
    HTTPRequest request;
    QCOMPARE(request.Parse(text.constData()), 0);
    // Splitting on LF leaves each line with its CR, hence the trailing \r in the compared values.
    const QList<QByteArray> lines = built(request).split('\n');
    QCOMPARE(lines.value(0), QByteArray("POST /a HTTP/1.1\r"));
    for (size_t i = 0; i < sizeof order / sizeof order[0]; ++i)
        QVERIFY2(lines.value(int(i) + 1).startsWith(QByteArray(order[i]) + ": "), order[i]);
    // After the last header comes the empty line (just CR), then the body.
    QCOMPARE(lines.value(int(sizeof order / sizeof order[0]) + 1), QByteArray("\r"));
    QVERIFY(built(request).endsWith("\r\n\r\nabc"));
}

void TestHttpMessage::headerNames()
{
    RecordingRequest request;
    // Names are compared without regard to case.
    QCOMPARE(request.Parse("GET / HTTP/1.1\r\ncseq: 9\r\ncontent-length: 5\r\nVia: a\r\nVIA: b\r\n"
                           "CONTENT-TYPE: text/xml\r\nconnection: close\r\nNoColon\r\n\r\n"),
             0);
    QCOMPARE(QByteArray(request.m_cseq), QByteArray("9"));
    QCOMPARE(request.m_contentLength, 5);
    // m_lengthGiven records that a Content-Length line appeared; the second request, which has
    // none, must leave it false.
    QVERIFY(request.m_lengthGiven);
    // For a repeated header the later value, b, replaces a, even though the names differ in case.
    QCOMPARE(QByteArray(request.m_via), QByteArray("b"));
    QCOMPARE(request.m_contentTypeCode, 1);
    QCOMPARE(QByteArray(request.m_connection), QByteArray("close"));
    // Only the line without a colon is unknown; the lower- and upper-case names all matched.
    QCOMPARE(request.unknown, (QList<QByteArray>{"NoColon"}));
    RecordingRequest none;
    QCOMPARE(none.Parse("GET / HTTP/1.1\r\nVia: a\r\n\r\n"), 0);
    QVERIFY(!none.m_lengthGiven);
}

void TestHttpMessage::responseStartLine_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("protocol");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("reason");
    QTest::newRow("http") << QByteArray("HTTP/1.1 404 Not Found") << 1 << 404 << QByteArray("Not Found");
    QTest::newRow("sip") << QByteArray("SIP/2.0 180 Ringing") << 2 << 180 << QByteArray("Ringing");
    QTest::newRow("rtsp") << QByteArray("RTSP/1.0 200 OK") << 3 << 200 << QByteArray("OK");
    // With a single space there is no reason part, and the test expects the whole line in
    // m_reason.
    QTest::newRow("one space") << QByteArray("HTTP/1.1 204") << 1 << 204 << QByteArray("HTTP/1.1 204");
    // A status that overflows or contains letters becomes -1, while the reason after the second
    // space is still read.
    QTest::newRow("status too large") << QByteArray("HTTP/1.1 99999999999 X") << 1 << -1 << QByteArray("X");
    QTest::newRow("letters in the status") << QByteArray("HTTP/1.1 2OO OK") << 1 << -1 << QByteArray("OK");
}

void TestHttpMessage::responseStartLine()
{
    QFETCH(QByteArray, line);
    QFETCH(int, protocol);
    QFETCH(int, status);
    QFETCH(QByteArray, reason);
    HTTPResponse r;
    // The parse result is not checked, because some rows are malformed on purpose.
    r.Parse((line + "\r\n\r\n").constData());
    QCOMPARE(r.GetProtocol(), protocol);
    QCOMPARE(r.m_status, status);
    QCOMPARE(QByteArray(r.m_reason), reason);
}

void TestHttpMessage::keptConnection_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<bool>("kept");
    QTest::newRow("1.1") << QByteArray("HTTP/1.1 200 OK") << true;
    QTest::newRow("1.1, close") << QByteArray("HTTP/1.1 200 OK\r\nConnection: close") << false;
    // Connection is read token by token and without regard to case: "Close" after a comma counts,
    // but "closed" does not.
    QTest::newRow("1.1, Close among tokens") << QByteArray("HTTP/1.1 200 OK\r\nconnection: TE, Close") << false;
    QTest::newRow("1.1, a token that only starts with close") << QByteArray("HTTP/1.1 200 OK\r\nConnection: closed") << true;
    // With HTTP/1.0 the connection is not kept unless keep-alive is given, and close wins when
    // both appear.
    QTest::newRow("1.0") << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 3") << false;
    QTest::newRow("1.0, keep-alive") << QByteArray("HTTP/1.0 200 OK\r\nConnection: Keep-Alive") << true;
    QTest::newRow("1.0, keep-alive and close") << QByteArray("HTTP/1.0 200 OK\r\nConnection: keep-alive, close") << false;
}

void TestHttpMessage::keptConnection()
{
    QFETCH(QByteArray, head);
    QFETCH(bool, kept);
    HTTPResponse r;
    QCOMPARE(r.Parse((head + "\r\n\r\n").constData()), 0);
    QCOMPARE(HTTPKeepsConnection(&r), kept);
}

void TestHttpMessage::bufferGrowth_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("capacity");
    // Expected growth: 8192 needs none. Beyond that, the size is cut down to a multiple of 4 and
    // 4096 is added, so 8193 gives 12288 and 10003 gives 14096. Sizes above 8388608 (8 MiB) give
    // -1.
    QTest::newRow("within") << 8192 << 8192;
    QTest::newRow("one above") << 8193 << 8192 + 4096;
    QTest::newRow("not a multiple of 4") << 10003 << 10000 + 4096;
    QTest::newRow("maximum") << 8388608 << 8388608 + 4096;
    QTest::newRow("above maximum") << 8388609 << -1;
}

void TestHttpMessage::bufferGrowth()
{
    QFETCH(int, size);
    QFETCH(int, capacity);
    HTTPRequest m;
    // The four bytes stored first must survive every growth, with a NUL right after them.
    QCOMPARE(m.SetBody("keep", 4), 0);
    QCOMPARE(m.ReserveBody(size), capacity);
    // The send buffer starts at 10240, so any size up to that returns 10240; larger sizes follow
    // the body rule.
    QCOMPARE(m.ReserveSend(size), size <= 10240 ? 10240 : capacity);
    QCOMPARE(QByteArray(m.GetBody(), 4), QByteArray("keep"));
    QCOMPARE(m.GetBody()[4], '\0');
    if (capacity > 0) {
        // Buffers never shrink.
        QCOMPARE(m.ReserveBody(100), capacity);
    }
    // The test expects the limit to stay at 8388608 after asking for 100.
    m.RaiseMaxSize(100);
    QCOMPARE(m.GetMaxSize(), 8388608);
}

void TestHttpMessage::bodies()
{
    HTTPResponse r;
    // SetBinaryBody sets the octet-stream code 5 and the content length; the embedded NUL counts
    // as a byte.
    QCOMPARE(r.SetBinaryBody("a\0b", 3), 0);
    QCOMPARE(r.m_contentTypeCode, 5);
    QCOMPARE(r.m_contentLength, 3);
    // AppendBody returns the new total, 3 + 2 = 5.
    QCOMPARE(r.AppendBody("cd", 2), 5);
    // A null pointer gives -2 and a body over 8388608 bytes gives -1; neither call changes the
    // stored 5 bytes.
    QCOMPARE(r.SetBody(nullptr, 1), -2);
    const QByteArray big(9000000, 'x');
    QCOMPARE(r.SetBody(big.constData(), big.size()), -1);
    QCOMPARE(r.GetBodyLength(), 5);

    // The content length decides how many body bytes the built message carries.
    HTTPResponse s;
    QCOMPARE(s.SetBody("hello", 5), 0);
    char *text = s.Build();
    QVERIFY(text);
    QCOMPARE(QByteArray(text, s.GetSendLength()), QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"));
    // A content length beyond the stored body is padded, never read past the buffer.
    s.m_contentLength = 20000;
    QVERIFY(s.Build());
    // Expected length is the head plus 20000 bytes, though only 5 bytes are stored.
    QCOMPARE(s.GetSendLength(), int(QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 20000\r\n\r\n").size()) + 20000);
    // A content length of 8388608 makes Build fail, where 20000 did not.
    s.m_contentLength = 8388608;
    QVERIFY(!s.Build());
}

void TestHttpMessage::refusedMessages_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("consumed"); // expected count when a message is made, else -2
    QTest::newRow("no blank line") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n") << -2;
    QTest::newRow("unknown start") << QByteArray("HELLO\r\n\r\n") << -2;
    QTest::newRow("length above maximum") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 8388609\r\n\r\n") << -2;
    // 4294967306 is 2^32 + 10, so a reader that wrapped to 32 bits would see 10; the message must
    // be refused instead.
    QTest::newRow("length beyond 32 bits") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 4294967306\r\n\r\nab") << -2;
    QTest::newRow("length with a letter") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 1x\r\n\r\nab") << -2;
    QTest::newRow("DELETE makes no message") << QByteArray("DELETE / HTTP/1.1\r\n\r\n") << -2;
    // The 38-byte head plus the 2 declared body bytes gives 40, leaving XY unconsumed for the next
    // call.
    QTest::newRow("complete") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nabXY") << 40;
    // With a partial body, the count is the head plus the bytes present: 38 + 2 = 40.
    QTest::newRow("partial body") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nab") << 40;
    // Here the head is 44 bytes, one Content-Length digit longer than 2 would need for each extra
    // digit, plus 2 body bytes gives 46.
    QTest::newRow("largest length, partial body") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 8388608\r\n\r\nab") << 46;
}

void TestHttpMessage::refusedMessages()
{
    QFETCH(QByteArray, data);
    QFETCH(int, consumed);
    int32_t used = 0;
    // The last argument 0 accepts a partial body; 1 demands a complete one, as the second call
    // shows.
    HTTPCommon *m = ParseMessage(data.constData(), data.size(), &used, 0);
    QCOMPARE(m != nullptr, consumed != -2);
    if (m) {
        QCOMPARE(used, consumed);
        // Room for the body bytes at hand only: a stream hands the rest on as it comes.
        QCOMPARE(m->GetBodyCapacity(), int(HTTPCommon::BodyCapacity));
        delete m;
    }
    // With complete-only, a partial body makes no message.
    m = ParseMessage(data.constData(), data.size(), &used, 1);
    // The expected result uses the row's tag to pick out the two partial-body rows.
    QCOMPARE(m != nullptr, consumed != -2 && !QByteArray(QTest::currentDataTag()).contains("partial body"));
    delete m;
}

void TestHttpMessage::streamPieces()
{
    RecordingListener listener;
    HTTPStreamParser parser(4, &listener);
    const QByteArray whole = response(200, "body", "CSeq: 5\r\n");
    // The first 20 bytes end inside the head, so nothing may be reported yet.
    parser.Feed(whole.constData(), 20);
    QVERIFY(listener.events.isEmpty());
    parser.Feed(whole.constData() + 20, whole.size() - 20);
    QCOMPARE(listener.events.size(), 2);
    QCOMPARE(listener.events[0].seq, 5);
    QCOMPARE(listener.events[0].data, QByteArray("body"));
    QCOMPARE(listener.events[1].status, 200);
    // Once the message is delivered, nothing stays buffered.
    QCOMPARE(parser.BufferedLength(), 0);
}

void TestHttpMessage::streamTwoInOnePiece()
{
    RecordingListener listener;
    HTTPStreamParser parser(1, &listener);
    // Three messages in one read: two responses, the second with a lower-case CSeq name, then a
    // request with no body.
    const QByteArray two = response(206, "one", "CSeq: 1\r\n") + response(404, "two", "cseq: 2\r\n")
                           + "GET /x HTTP/1.1\r\n\r\n";
    parser.Feed(two.constData(), two.size());
    // With six events and the ends at indexes 1, 3 and 5, each message, the bodiless request
    // included, gave one data event before its end.
    QCOMPARE(listener.ends(), 3);
    QCOMPARE(listener.body(0), QByteArray("one"));
    QCOMPARE(listener.body(1), QByteArray("two"));
    QCOMPARE(listener.events[1].status, 206);
    QCOMPARE(listener.events[3].seq, 2);
    QCOMPARE(listener.events[3].status, 404);
    QCOMPARE(listener.events[5].status, 200); // a request ends with 200
}

void TestHttpMessage::streamBodyInPieces()
{
    RecordingListener listener;
    HTTPStreamParser parser(1, &listener);
    // The body bytes form a repeating pattern that includes zeros, so any lost, doubled or
    // reordered piece changes the compared body.
    QByteArray body(10000, '\0');
    for (int i = 0; i < body.size(); ++i)
        body[i] = char(i * 7);
    const QByteArray all = response(200, body) + response(200, "next");
    const int header = all.indexOf("\r\n\r\n") + 4;
    // The head plus 1000 body bytes must give one data event at once, carrying the declared 10000,
    // before the body is complete.
    parser.Feed(all.constData(), header + 1000);
    QCOMPARE(listener.events.size(), 1);
    QCOMPARE(listener.events[0].data.size(), 1000);
    QCOMPARE(listener.events[0].contentLength, 10000);
    QVERIFY(parser.InBody());
    int pos = header + 1000;
    // 1 + 4000 + 3999 = 8000 more bytes, so 1000 body bytes are still unsent and no end may be
    // reported yet.
    const int pieces[] = {1, 4000, 3999};
    for (int p : pieces) {
        parser.Feed(all.constData() + pos, p);
        pos += p;
    }
    QCOMPARE(listener.ends(), 0);
    // The last body bytes and the next message arrive together.
    parser.Feed(all.constData() + pos, all.size() - pos);
    QCOMPARE(listener.ends(), 2);
    QCOMPARE(listener.body(0), body);
    QCOMPARE(listener.body(1), QByteArray("next"));
    // Event count: the first piece, the three fed pieces, one piece for the last 1000 bytes, the
    // first end, then data and end for "next".
    QCOMPARE(listener.events.size(), 1 + 3 + 1 + 1 + 2);
}

void TestHttpMessage::streamWithoutLength_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<bool>("untilEnd"); // the body runs until the stream ends
    QTest::newRow("200 without length") << QByteArray("HTTP/1.1 200 OK\r\nServer: x\r\n\r\n") << true;
    QTest::newRow("404 without length") << QByteArray("HTTP/1.1 404 Not Found\r\n\r\n") << true;
    QTest::newRow("lower-case length 0") << QByteArray("HTTP/1.1 200 OK\r\ncontent-length: 0\r\n\r\n") << false;
    // 204, 304, an explicit zero length and a request end at the blank line without
    // Content-Length; other responses without it run until Finish.
    QTest::newRow("204") << QByteArray("HTTP/1.1 204 No Content\r\n\r\n") << false;
    QTest::newRow("304") << QByteArray("HTTP/1.1 304 Not Modified\r\n\r\n") << false;
    QTest::newRow("request") << QByteArray("GET /a HTTP/1.1\r\n\r\n") << false;
}

void TestHttpMessage::streamWithoutLength()
{
    QFETCH(QByteArray, head);
    QFETCH(bool, untilEnd);
    RecordingListener listener;
    HTTPStreamParser parser(1, &listener);
    const QByteArray more("body bytes, in two pieces");
    // The head plus the first 4 body bytes.
    const QByteArray first = head + more.left(4);
    parser.Feed(first.constData(), first.size());
    if (!untilEnd) {
        // Complete at its blank line; what follows is the start of another message.
        QCOMPARE(listener.ends(), 1);
        QCOMPARE(listener.body(0), QByteArray());
        // Those 4 bytes stay buffered as the start of another message.
        QCOMPARE(parser.BufferedLength(), 4);
        return;
    }
    parser.Feed(more.constData() + 4, more.size() - 4);
    QCOMPARE(listener.ends(), 0);
    // -1 marks an unknown body length.
    QCOMPARE(listener.events.last().contentLength, -1);
    // Finish delivers the end of a body that runs to the end of the stream.
    parser.Finish();
    QCOMPARE(listener.ends(), 1);
    QCOMPARE(listener.body(0), more);
    // The end of the stream ends nothing more.
    parser.Finish();
    QCOMPARE(listener.ends(), 1);
}

void TestHttpMessage::streamBrokenHeads_data()
{
    QTest::addColumn<QByteArray>("data");
    QByteArray longHead = "HTTP/1.1 200 OK\r\n";
    // Filler lines push the head over 100 KB with no blank line, so it only keeps growing.
    while (longHead.size() < 100 * 1024)
        longHead += "X-Filler: " + QByteArray(60, 'f') + "\r\n";
    QTest::newRow("100 KB of headers, still coming") << longHead;
    QTest::newRow("length above the largest body") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 9000000\r\n\r\nab");
    QTest::newRow("length beyond 32 bits") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 4294967306\r\n\r\nab");
    QTest::newRow("no known start") << QByteArray("HELLO\r\n\r\n");
    // 200000 x's with no line ending.
    QTest::newRow("junk") << QByteArray(200000, 'x');
}

void TestHttpMessage::streamBrokenHeads()
{
    // A head that can never make a message is reported as soon as that is clear, not kept
    // waiting for bytes; the bytes after it are dropped until the parser is reset.
    QFETCH(QByteArray, data);
    RecordingListener listener;
    HTTPStreamParser parser(1, &listener);
    // The data is fed in 1460-byte pieces, stopping at the first broken report.
    for (int pos = 0; pos < data.size(); pos += 1460) {
        parser.Feed(data.constData() + pos, qMin(1460, data.size() - pos));
        if (listener.broken)
            break;
    }
    QCOMPARE(listener.broken, 1);
    QVERIFY(listener.events.isEmpty());
    // The broken head's bytes are not kept.
    QCOMPARE(parser.BufferedLength(), 0);
    const QByteArray next = response(200, "ok");
    parser.Feed(next.constData(), next.size());
    // Until Reset, even a well-formed message is ignored.
    QVERIFY(listener.events.isEmpty());
    parser.Reset();
    parser.Feed(next.constData(), next.size());
    QCOMPARE(listener.body(0), QByteArray("ok"));
}

void TestHttpMessage::streamLargeReads()
{
    // One read far larger than the parser's buffer: header and body together.
    RecordingListener listener;
    HTTPStreamParser parser(1, &listener);
    QByteArray body(655000, 'b');
    const QByteArray all = response(200, body) + response(200, "tail");
    parser.Feed(all.constData(), all.size());
    // Both messages, the large body intact, come out of the single Feed call.
    QCOMPARE(listener.ends(), 2);
    QCOMPARE(listener.body(0), body);
    QCOMPARE(listener.body(1), QByteArray("tail"));

    // A header split over the end of a full buffer still reaches the parsing in order.
    RecordingListener second;
    HTTPStreamParser p2(1, &second);
    // The first 100 bytes hold the 41-byte head and 59 body bytes; the second Feed carries the
    // rest of the 65000-byte body and the whole second message.
    const QByteArray many = response(200, QByteArray(65000, 'a')) + response(200, "z");
    p2.Feed(many.constData(), 100);
    p2.Feed(many.constData() + 100, many.size() - 100);
    QCOMPARE(second.ends(), 2);
    QCOMPARE(second.body(1), QByteArray("z"));

}

// Runs the slots without creating an application object.
QTEST_APPLESS_MAIN(TestHttpMessage)
#include "tst_httpmessage.moc"
