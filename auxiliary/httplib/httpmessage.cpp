/*
 * Builds and parses HTTP, RTSP and SIP messages, and splits a byte stream into them. HTTPCommon
 * keeps the known header fields, which HeaderTable lists once for clearing, reading and writing,
 * and it keeps two zero-filled buffers, one for the body and one for the outgoing text, that grow
 * up to m_maxSize. HTTPRequest and HTTPResponse add their start lines. CreateMessage and
 * ParseMessage choose the kind from the first line. HTTPStreamParser collects a connection's
 * bytes, parses each head, hands bodies to its listener piece by piece, and ends each message by
 * its length or at the close; after any framing it cannot follow it reports the message as broken
 * and stays stopped until Reset.
 */
#include "httpmessage.h"

#include "httptext.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <strings.h>

namespace {

// A start line the builder writes: the method's text, then the URI, then version.
struct MethodLine
{
    int32_t code;
    const char *name;
    const char *version;
};

// Start lines the builder writes.
const MethodLine kMethodLines[] = {
    {HTTP_METHOD_GET, "GET", "HTTP/1.1"},
    {HTTP_METHOD_PUT, "PUT", "HTTP/1.1"},
    {HTTP_METHOD_POST, "POST", "HTTP/1.1"},
    {HTTP_METHOD_OPTIONS, "OPTIONS", "RTSP/1.0"},
    {HTTP_METHOD_INVITE, "INVITE", "SIP/2.0"},
    {HTTP_METHOD_ACK, "ACK", "SIP/2.0"},
    {HTTP_METHOD_BYE, "BYE", "SIP/2.0"},
    {HTTP_METHOD_INFO, "INFO", "SIP/2.0"},
    {HTTP_METHOD_REGISTER, "REGISTER", "SIP/2.0"},
    {HTTP_METHOD_DESCRIBE, "DESCRIBE", "RTSP/1.0"},
    {HTTP_METHOD_ANNOUNCE, "ANNOUNCE", "RTSP/1.0"},
    {HTTP_METHOD_SETUP, "SETUP", "RTSP/1.0"},
    {HTTP_METHOD_PLAY, "PLAY", "RTSP/1.0"},
    {HTTP_METHOD_PAUSE, "PAUSE", "RTSP/1.0"},
    {HTTP_METHOD_TEARDOWN, "TEARDOWN", "RTSP/1.0"},
    {HTTP_METHOD_GET_PARAMETER, "GET_PARAMETER", "RTSP/1.0"},
    {HTTP_METHOD_SET_PARAMETER, "SET_PARAMETER", "RTSP/1.0"},
    {HTTP_METHOD_REDIRECT, "REDIRECT", "RTSP/1.0"},
    {HTTP_METHOD_RECORD, "RECORD", "RTSP/1.0"},
    {HTTP_METHOD_MESSAGE, "MESSAGE", "SIP/2.0"},
};

// protocol is what a parsed request switches the message to. GET stands last in the table below so
// that a GET_PARAMETER line is not taken for GET.
struct MethodPrefix
{
    const char *prefix;
    int32_t code;
    int32_t protocol; // 0: unchanged
};

// Recognition order of request start lines: the first prefix that matches wins.
const MethodPrefix kMethodPrefixes[] = {
    {"POST", HTTP_METHOD_POST, 0},
    {"PUT", HTTP_METHOD_PUT, 0},
    {"DELETE", HTTP_METHOD_NO_START_LINE, 0},
    {"CONNECT", HTTP_METHOD_NO_START_LINE, 0},
    {"TRACE", HTTP_METHOD_NO_START_LINE, 0},
    {"INVITE", HTTP_METHOD_INVITE, HTTP_PROTOCOL_SIP},
    {"ACK", HTTP_METHOD_ACK, HTTP_PROTOCOL_SIP},
    {"BYE", HTTP_METHOD_BYE, HTTP_PROTOCOL_SIP},
    {"INFO", HTTP_METHOD_INFO, HTTP_PROTOCOL_SIP},
    {"REGISTER", HTTP_METHOD_REGISTER, HTTP_PROTOCOL_SIP},
    {"OPTIONS", HTTP_METHOD_OPTIONS, HTTP_PROTOCOL_RTSP},
    {"DESCRIBE", HTTP_METHOD_DESCRIBE, HTTP_PROTOCOL_RTSP},
    {"MESSAGE", HTTP_METHOD_MESSAGE, HTTP_PROTOCOL_SIP},
    {"ANNOUNCE", HTTP_METHOD_ANNOUNCE, HTTP_PROTOCOL_RTSP},
    {"SETUP", HTTP_METHOD_SETUP, HTTP_PROTOCOL_RTSP},
    {"PLAY", HTTP_METHOD_PLAY, HTTP_PROTOCOL_RTSP},
    {"PAUSE", HTTP_METHOD_PAUSE, HTTP_PROTOCOL_RTSP},
    {"TEARDOWN", HTTP_METHOD_TEARDOWN, HTTP_PROTOCOL_RTSP},
    {"GET_PARAMETER", HTTP_METHOD_GET_PARAMETER, HTTP_PROTOCOL_RTSP},
    {"SET_PARAMETER", HTTP_METHOD_SET_PARAMETER, HTTP_PROTOCOL_RTSP},
    {"REDIRECT", HTTP_METHOD_REDIRECT, HTTP_PROTOCOL_RTSP},
    {"RECORD", HTTP_METHOD_RECORD, HTTP_PROTOCOL_RTSP},
    {"GET", HTTP_METHOD_GET, 0},
};

// Used only to tell the kind, so prefix overlaps such as GET and GET_PARAMETER do no harm here.
// DELETE, CONNECT and TRACE are missing, so CreateMessage and ParseMessage make no message from
// such a line.
const char *const kRequestStarts[] = {"POST", "GET", "PUT", "INVITE", "ACK", "BYE", "INFO",
                                      "REGISTER", "OPTIONS", "DESCRIBE", "ANNOUNCE", "SETUP",
                                      "PLAY", "PAUSE", "TEARDOWN", "GET_PARAMETER",
                                      "SET_PARAMETER", "REDIRECT", "RECORD"};
// A response is known by the protocol name that starts its status line.
const char *const kResponseStarts[] = {"HTTP", "SIP", "RTSP"};

// Content-Type codes 1 to 6, in this order. SetBinaryBody uses code 5.
const char *const kContentTypes[] = {"text/xml", "application/sdp", "application/http",
                                     "text/html", "application/octet-stream", "application/json"};

// Compares only the prefix's length, so "GETX" also starts with "GET".
bool startsWith(const char *text, const char *prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The first line of data (at most 255 bytes, not beyond available), trimmed.
void firstLine(const char *data, int32_t available, char (&line)[256])
{
    int32_t n = 0;
    // Stops at a CR, a zero byte, 255 bytes or the end of the data, so a partial first line still
    // gets a result.
    while (n < available && n < 255 && data[n] && data[n] != '\r')
        ++n;
    std::memcpy(line, data, size_t(n));
    line[n] = 0;
    TextTrim(line);
}

// 1 request, 2 response, 0 none.
int32_t kindOf(const char *data, int32_t available)
{
    // Request starts are tried before response starts, and the first match decides.
    char line[256];
    firstLine(data, available, line);
    for (const char *p : kRequestStarts) {
        if (startsWith(line, p))
            return HTTP_KIND_REQUEST;
    }
    for (const char *p : kResponseStarts) {
        if (startsWith(line, p))
            return HTTP_KIND_RESPONSE;
    }
    return 0;
}

// Offset of the blank line within data[0, available), or -1.
// The header block that ParseFrom reads, its terminating zero included.
constexpr int32_t kHeaderWork = 2048;

// Returns the offset of the first "\r\n\r\n", so the head ends 4 bytes later. For "GET /
// HTTP/1.1\r\n\r\n" it returns 14. Fewer than 4 bytes cannot hold the blank line.
int32_t blankLineIn(const char *data, int32_t available)
{
    if (!data || available < 4)
        return -1;
    const void *p = memmem(data, size_t(available), "\r\n\r\n", 4);
    return p ? int32_t(static_cast<const char *>(p) - data) : -1;
}

// Allocates 4 bytes beyond the capacity, all zero, so that a buffer filled to capacity still has
// room for a terminating zero. Returns null when allocation fails.
char *allocateZeroed(int32_t capacity)
{
    return new (std::nothrow) char[size_t(capacity) + 4]();
}

// Grows a buffer to hold size bytes; the capacity, or -1.
int32_t reserve(char *&buffer, int32_t &capacity, int32_t used, int32_t size, int32_t maxSize)
{
    if (size > maxSize)
        return -1;
    if (size > capacity) {
        // Rounds size down to a multiple of 4 and adds 4096 bytes of slack. A size of 5001 gives a
        // capacity of 5000 + 4096 = 9096.
        const int32_t newCapacity = (size & ~3) + 4096;
        char *grown = allocateZeroed(newCapacity);
        if (!grown)
            return -1;
        // Only the used bytes move to the new buffer, and the rest of it stays zero. The old
        // buffer is freed even when nothing was copied.
        if (buffer && used > 0 && used < newCapacity)
            std::memcpy(grown, buffer, size_t(used));
        delete[] buffer;
        buffer = grown;
        capacity = newCapacity;
    }
    return capacity;
}

} // namespace

const char *HTTPContentTypeText(int32_t code)
{
    return (code >= 1 && code <= 6) ? kContentTypes[code - 1] : nullptr;
}

int32_t HTTPContentTypeCode(const char *text)
{
    // Needs an exact, case-sensitive match. Any other text, or null, gives -1.
    for (int32_t code = 1; code <= 5; ++code) {
        if (text && std::strcmp(text, kContentTypes[code - 1]) == 0)
            return code;
    }
    return -1;
}

// ---- HTTPCommon

HTTPCommon::HTTPCommon() : m_kind(HTTP_KIND_REQUEST)
{
    // The initial capacities come from the class's member initializers. Reset then clears both
    // buffers.
    m_body = allocateZeroed(m_bodyCapacity);
    m_send = allocateZeroed(m_sendCapacity);
    Reset();
}

HTTPCommon::~HTTPCommon()
{
    delete[] m_body;
    delete[] m_send;
}

void HTTPCommon::Reset()
{
    m_method = HTTP_METHOD_NONE;
    // -1 marks a numeric header as absent. AppendHeaderLines writes only values above 0.
    m_maxForwards = -1;
    m_contentTypeCode = -1;
    m_contentLength = 0;
    m_bandwidth = -1;
    m_blockSize = -1;
    m_token = 0;
    m_lengthGiven = false;
    m_uri[0] = 0;
    // Every caller passes a 64-slot array, so HeaderTable, now 45 entries, must not grow beyond
    // 64.
    HeaderRef refs[64];
    const int32_t n = HeaderTable(refs);
    for (int32_t i = 0; i < n; ++i) {
        if (refs[i].text)
            std::memset(refs[i].text, 0, size_t(refs[i].size));
    }
    std::memset(m_contentType, 0, sizeof m_contentType);
    std::memset(m_uri, 0, sizeof m_uri);
    // Clears the 4 extra bytes as well, so that any text in the buffers is zero-terminated again.
    if (m_body)
        std::memset(m_body, 0, size_t(m_bodyCapacity) + 4);
    if (m_send)
        std::memset(m_send, 0, size_t(m_sendCapacity) + 4);
    m_bodyLength = 0;
    m_sendLength = 0;
    m_protocol = HTTP_PROTOCOL_HTTP;
    // m_maxSize and the buffer capacities are kept, so a raised limit and grown buffers outlive
    // Reset.
    m_badNumber = false;
}

int32_t HTTPCommon::HeaderTable(HeaderRef *out)
{
    // Each entry names a header and points either at a text field with its size or at a numeric
    // field. Reset, ReadHeaderLines and AppendHeaderLines all walk this one list, so an entry
    // added here is cleared, parsed and written, in this order.
    const HeaderRef table[] = {
        {"From", m_from, nullptr, 64},
        {"To", m_to, nullptr, 64},
        {"Call-ID", m_callId, nullptr, 64},
        {"Contact", m_contact, nullptr, 64},
        {"CSeq", m_cseq, nullptr, 64},
        {"Max-Forwards", nullptr, &m_maxForwards, 0},
        {"Date", m_date, nullptr, 64},
        {"X-Client-Address", m_clientAddress, nullptr, 64},
        {"X-Transaction-ID", m_transactionId, nullptr, 64},
        {"Via", m_via, nullptr, 128},
        {"Server", m_server, nullptr, 64},
        {"Set-Cookie", m_setCookie, nullptr, 64},
        {"Cookie", m_cookie, nullptr, 64},
        {"Host", m_host, nullptr, 64},
        {"Accept", m_accept, nullptr, 128},
        {"User-Agent", m_userAgent, nullptr, 64},
        {"Accept-Encoding", m_acceptEncoding, nullptr, 64},
        {"Accept-Language", m_acceptLanguage, nullptr, 64},
        {"Allow", m_allow, nullptr, 64},
        {"Conference", m_conference, nullptr, 64},
        {"Connection", m_connection, nullptr, 64},
        {"Content-Base", m_contentBase, nullptr, 64},
        {"Content-Encoding", m_contentEncoding, nullptr, 64},
        {"Content-Language", m_contentLanguage, nullptr, 64},
        {"Range", m_range, nullptr, 64},
        {"RTP-Info", m_rtpInfo, nullptr, 64},
        {"Session", m_session, nullptr, 64},
        {"Timestamp", m_timestamp, nullptr, 64},
        {"Transport", m_transport, nullptr, 128},
        {"WWW-Authenticate", m_authenticate, nullptr, 64},
        {"Authorization", m_authorization, nullptr, 256},
        {"Scale", m_scale, nullptr, 64},
        {"Speed", m_speed, nullptr, 64},
        {"Unsupported", m_unsupported, nullptr, 64},
        {"Last-Modified", m_lastModified, nullptr, 64},
        {"Vary", m_vary, nullptr, 64},
        {"Expires", m_expires, nullptr, 64},
        {"Bandwidth", nullptr, &m_bandwidth, 0},
        {"Blocksize", nullptr, &m_blockSize, 0},
        {"Cache-Control", m_cacheControl, nullptr, 32},
        {"x-Accept-Retransmit", m_acceptRetransmit, nullptr, 32},
        {"x-Accept-Dynamic-Rate", m_acceptDynamicRate, nullptr, 4},
        {"x-Dynamic-Rate", m_dynamicRate, nullptr, 16},
        {"Public", m_public, nullptr, 64},
        {"Token", nullptr, &m_token, 0},
    };
    const int32_t n = int32_t(sizeof table / sizeof table[0]);
    for (int32_t i = 0; i < n; ++i)
        out[i] = table[i];
    return n;
}

// The hook for header lines the table does not name. By default they are ignored.
int32_t HTTPCommon::OnUnknownHeader(const char *)
{
    return 0;
}

// The hook that adds header lines after the table's lines. By default it adds none.
int32_t HTTPCommon::OnBuildHeaders()
{
    return 0;
}

// Skips the start line and reads each header line up to the blank line. A header given twice keeps
// its last value.
int32_t HTTPCommon::ReadHeaderLines(const char *header)
{
    const int32_t length = TextLength(header);
    const int32_t blank = TextIndexOf(header, "\r\n\r\n");
    // end stops after the last header's CRLF, so the blank line itself is never read as a header.
    const int32_t end = blank >= 0 ? blank + 2 : length;
    const int32_t first = TextIndexOf(header, "\r\n");
    if (first < 0)
        return 0;
    HeaderRef refs[64];
    const int32_t count = HeaderTable(refs);
    int32_t pos = first + 2;
    while (pos < end) {
        const char *start = header + pos;
        const int32_t crlf = TextIndexOf(start, "\r\n");
        pos = crlf >= 0 ? pos + crlf + 2 : length;

        // A line is read up to 255 characters and its name and value up to 127 each. A text field
        // then cuts the value again, to its size from the table.
        char line[256] = {0};
        TextFieldBefore(start, '\r', line, int32_t(sizeof line));
        TextTrim(line);
        char name[128] = {0};
        char value[128] = {0};
        TextBeforeChar(line, ':', name, int32_t(sizeof name));
        TextAfterChar(line, ':', value, int32_t(sizeof value));
        TextTrim(name);
        TextTrim(value);
        // Lines that are empty after trimming are skipped.
        if (!name[0] && !line[0])
            continue;

        // Header names are compared without regard to case.
        if (strcasecmp(name, "Content-Length") == 0) {
            // Records that a length was given, even a bad one. HTTPBodyUntilClose depends on this
            // to tell a length of 0 from no length.
            m_lengthGiven = true;
            bool ok = true;
            m_contentLength = TextToInt(value, &ok);
            if (!ok)
                m_badNumber = true;
            continue;
        }
        if (strcasecmp(name, "Content-Type") == 0) {
            SafeStrCpy(m_contentType, value);
            m_contentTypeCode = HTTPContentTypeCode(m_contentType);
            continue;
        }
        bool known = false;
        for (int32_t i = 0; i < count && !known; ++i) {
            if (strcasecmp(name, refs[i].name) != 0)
                continue;
            known = true;
            if (refs[i].text) {
                SafeStrCpy(refs[i].text, value, size_t(refs[i].size));
            } else {
                bool ok = true;
                *refs[i].number = TextToInt(value, &ok);
                if (!ok)
                    m_badNumber = true;
            }
        }
        // The whole trimmed line, not just its name, goes to the hook.
        if (!known)
            OnUnknownHeader(line);
    }
    // A bad number does not stop reading: every line is still taken in, and the error is reported
    // only at the end.
    return m_badNumber ? HTTP_ERR_NUMBER : 0;
}

void HTTPCommon::AppendLine(const char *line)
{
    // Bounded by m_sendCapacity. The head is never given more room; only the body step in Build
    // and BuildWithLength grows the send buffer.
    SafeStrCat(m_send, line, size_t(m_sendCapacity));
}

void HTTPCommon::AppendHeaderLines()
{
    char work[512];
    std::memset(work, 0, sizeof work);
    // Content-Length always comes first. Without a body buffer it is written as 0.
    if (m_body)
        std::snprintf(work, sizeof work, "%s: %d\r\n", "Content-Length", m_contentLength);
    else
        std::snprintf(work, sizeof work, "%s: 0\r\n", "Content-Length");
    AppendLine(work);

    const char *type = nullptr;
    // A code from 1 to 6 writes the table's text. A parsed "Content-Type: image/png" gets code -1
    // from HTTPContentTypeCode, so its own text is written back, but only when that text is not
    // empty.
    if (m_contentTypeCode >= 1 && m_contentTypeCode <= 6)
        type = HTTPContentTypeText(m_contentTypeCode);
    else if (m_contentTypeCode == 0 || m_contentTypeCode > 6)
        type = m_contentType;
    else if (m_contentType[0])
        type = m_contentType;
    if (type) {
        std::snprintf(work, sizeof work, "%s: %s\r\n", "Content-Type", type);
        AppendLine(work);
    }

    HeaderRef refs[64];
    const int32_t count = HeaderTable(refs);
    for (int32_t i = 0; i < count; ++i) {
        if (refs[i].text) {
            if (!refs[i].text[0])
                continue;
            std::snprintf(work, sizeof work, "%s: %s\r\n", refs[i].name, refs[i].text);
        } else {
            // Numeric headers at 0 or below are left out. This covers the -1 defaults from Reset
            // and a Token of 0.
            if (*refs[i].number <= 0)
                continue;
            std::snprintf(work, sizeof work, "%s: %d\r\n", refs[i].name, *refs[i].number);
        }
        AppendLine(work);
    }
    OnBuildHeaders();
}

// Parses a zero-terminated message. TextHeaderPart copies the head into 2048 bytes and fails when
// it finds none. The body gets room for its whole declared length.
int32_t HTTPCommon::Parse(const char *text)
{
    if (!text)
        return HTTP_ERR_NO_HEADER;
    char work[2048];
    if (TextHeaderPart(text, work, int32_t(sizeof work)) != 0)
        return HTTP_ERR_NO_HEADER;
    const int32_t r = ParseHeader(work);
    if (r != 0)
        return r;
    if (m_contentLength > 0) {
        if (ReserveBody(m_contentLength) < 0)
            return HTTP_ERR_NO_HEADER;
        const char *after = text + TextIndexOf(text, "\r\n\r\n") + 4;
        // Counts body bytes only up to the first zero byte of text and at most to the declared
        // length, so a body is taken whole only when it holds no zero byte.
        int32_t n = TextLength(after);
        if (n > m_contentLength)
            n = m_contentLength;
        std::memcpy(m_body, after, size_t(n));
        m_bodyLength = n;
        m_body[n] = 0;
    }
    return 0;
}

// Parses a head and the body bytes at hand, and returns how many bytes it consumed. With a
// 100-byte head, a Content-Length of 50 and 30 bytes after the head, it returns 130 with a body
// length of 30. With 500 bytes after the head it copies 50, returns 150, and the rest is left for
// the next message.
int32_t HTTPCommon::ParseFrom(const char *data, int32_t available)
{
    const int32_t blank = blankLineIn(data, available);
    // No blank line, or data that starts with one, means there is no head.
    if (blank < 1)
        return HTTP_ERR_NO_HEADER;
    char work[kHeaderWork];
    // A head longer than the work buffer is cut, so its later lines go unread. framingKnown
    // rejects such heads in the stream parser.
    SafeStrNCpy(work, sizeof work, data, size_t(blank) + 4);
    const int32_t r = ParseHeader(work);
    // Only the body bytes at hand are copied, and only they get room: a stream parser hands
    // the rest on as it comes, so reserving (and zero-filling) the whole length is waste.
    if (m_contentLength > m_maxSize)
        return HTTP_ERR_NO_HEADER;
    // An unknown method or a bad number makes the whole parse fail, even when the head was
    // complete.
    if (r != 0)
        return -1;
    const int32_t headerLength = blank + 4;
    if (m_contentLength <= 0)
        return headerLength;
    int32_t n = available - headerLength;
    if (n > m_contentLength)
        n = m_contentLength;
    if (ReserveBody(n) < 0)
        return HTTP_ERR_NO_HEADER;
    std::memcpy(m_body, data + headerLength, size_t(n));
    m_bodyLength = n;
    m_body[n] = 0;
    return headerLength + n;
}

// Writes the head, then m_contentLength body bytes, into the send buffer. The Content-Length
// written in the head and the bytes appended come from the same value.
char *HTTPCommon::Build()
{
    if (!m_send)
        return nullptr;
    std::memset(m_send, 0, size_t(m_sendCapacity) + 4);
    // With no declared length, a body is measured as text, so it ends at its first zero byte.
    // SetBinaryBody sets the length first to keep zero bytes.
    if (m_contentLength == 0 && m_body)
        m_contentLength = TextLength(m_body);
    BuildHeader();
    AppendLine("\r\n");
    m_sendLength = TextLength(m_send);
    if (m_contentLength > 0) {
        const int64_t total = int64_t(m_sendLength) + m_contentLength;
        if (total > m_maxSize || ReserveSend(int32_t(total)) < 0)
            return nullptr;
        // Bytes beyond the body's buffer are the zero fill.
        const int32_t n = m_contentLength < m_bodyCapacity ? m_contentLength : m_bodyCapacity;
        std::memcpy(m_send + m_sendLength, m_body, size_t(n));
        m_sendLength += m_contentLength;
    }
    return m_send;
}

// Builds like Build but appends the body bytes actually held (m_bodyLength) rather than the
// declared length. It reports the total size through length.
char *HTTPCommon::BuildWithLength(int32_t *length)
{
    if (!m_send)
        return nullptr;
    std::memset(m_send, 0, size_t(m_sendCapacity) + 4);
    if (m_contentLength == 0 && m_body)
        m_contentLength = TextLength(m_body);
    BuildHeader();
    AppendLine("\r\n");
    m_sendLength = TextLength(m_send);
    if (m_bodyLength > 0) {
        const int64_t total = int64_t(m_sendLength) + m_bodyLength;
        if (total > m_maxSize || ReserveSend(int32_t(total)) < 0)
            return nullptr;
        std::memcpy(m_send + m_sendLength, m_body, size_t(m_bodyLength));
        m_sendLength += m_bodyLength;
    }
    if (length)
        *length = m_sendLength;
    return m_send;
}

char *HTTPCommon::GetBodyWithLength(int32_t *length)
{
    if (length)
        *length = m_bodyLength;
    return m_body;
}

char *HTTPCommon::GetSendBufferWithLength(int32_t *length)
{
    if (length)
        *length = m_sendLength;
    return m_send;
}

// Returns -2 on bad arguments and -1 when the length is above m_maxSize or allocation fails. The
// zero after the body fits because of the 4 extra bytes. The declared length is left as it was.
int32_t HTTPCommon::SetBody(const char *data, int32_t length)
{
    if (!data || !m_body || length < 0)
        return -2;
    if (ReserveBody(length) < 0)
        return -1;
    std::memcpy(m_body, data, size_t(length));
    m_body[length] = 0;
    m_bodyLength = length;
    return 0;
}

// Sets the declared length and code 5 (application/octet-stream), so Build copies every byte,
// zeros included.
int32_t HTTPCommon::SetBinaryBody(const char *data, int32_t length)
{
    m_contentLength = length;
    m_contentTypeCode = 5;
    return SetBody(data, length);
}

// The sum is taken in 64 bits so that a large length cannot wrap past the m_maxSize check. Returns
// the new body length, or -1.
int32_t HTTPCommon::AppendBody(const char *data, int32_t length)
{
    if (!data || length < 0)
        return -1;
    const int64_t total = int64_t(m_bodyLength) + length;
    if (total > m_maxSize || ReserveBody(int32_t(total)) < 0)
        return -1;
    std::memcpy(m_body + m_bodyLength, data, size_t(length));
    m_bodyLength = int32_t(total);
    return m_bodyLength;
}

int32_t HTTPCommon::SetProtocol(int32_t protocol)
{
    m_protocol = protocol;
    return m_protocol;
}

// Only raises the limit and never lowers it.
int32_t HTTPCommon::RaiseMaxSize(int32_t size)
{
    if (size > m_maxSize)
        m_maxSize = size;
    return 0;
}

// Passes the used length so that growing keeps the body bytes already held.
int32_t HTTPCommon::ReserveBody(int32_t size)
{
    return reserve(m_body, m_bodyCapacity, m_bodyLength, size, m_maxSize);
}

int32_t HTTPCommon::ReserveSend(int32_t size)
{
    return reserve(m_send, m_sendCapacity, m_sendLength, size, m_maxSize);
}

// ---- HTTPRequest

HTTPRequest::HTTPRequest()
{
    m_kind = HTTP_KIND_REQUEST;
}

// Reads the method from the first prefix that matches, then the URI from the line's second
// space-separated field, then the headers. An unknown start leaves HTTP_METHOD_UNKNOWN and returns
// HTTP_ERR_METHOD.
int32_t HTTPRequest::ParseHeader(const char *header)
{
    char line[256] = {0};
    TextFieldBefore(header, '\r', line, int32_t(sizeof line));
    TextTrim(line);
    m_method = HTTP_METHOD_UNKNOWN;
    bool found = false;
    // SIP and RTSP methods switch m_protocol. HTTP methods keep the protocol that Reset set.
    for (const MethodPrefix &m : kMethodPrefixes) {
        if (startsWith(line, m.prefix)) {
            m_method = m.code;
            if (m.protocol)
                m_protocol = m.protocol;
            found = true;
            break;
        }
    }
    if (!found)
        return HTTP_ERR_METHOD;
    std::memset(m_uri, 0, sizeof m_uri);
    TextNthField(header, ' ', 2, m_uri, int32_t(sizeof m_uri));
    return ReadHeaderLines(header);
}

// The version is fixed by the method, not by m_protocol. A method missing from kMethodLines, such
// as one parsed from DELETE, gets header lines without a start line.
void HTTPRequest::BuildHeader()
{
    for (const MethodLine &m : kMethodLines) {
        if (m.code != m_method)
            continue;
        char work[1024];
        std::memset(work, 0, sizeof work);
        std::snprintf(work, sizeof work, "%s %s %s\r\n", m.name, m_uri, m.version);
        AppendLine(work);
        break;
    }
    AppendHeaderLines();
}

// ---- HTTPResponse

HTTPResponse::HTTPResponse()
{
    m_kind = HTTP_KIND_RESPONSE;
}

// Takes the protocol from the status line's prefix and leaves it unchanged for any other start.
// The status is the second space-separated field. A status that is not a number sets m_badNumber,
// so ReadHeaderLines returns HTTP_ERR_NUMBER.
int32_t HTTPResponse::ParseHeader(const char *header)
{
    char line[256] = {0};
    TextFieldBefore(header, '\r', line, int32_t(sizeof line));
    TextTrim(line);
    // HTTPKeepsConnection reads this flag.
    m_http10 = startsWith(line, "HTTP/1.0");
    if (startsWith(line, "HTTP"))
        m_protocol = HTTP_PROTOCOL_HTTP;
    else if (startsWith(line, "SIP"))
        m_protocol = HTTP_PROTOCOL_SIP;
    else if (startsWith(line, "RTSP"))
        m_protocol = HTTP_PROTOCOL_RTSP;

    char status[64] = {0};
    TextNthField(header, ' ', 2, status, int32_t(sizeof status));
    bool ok = true;
    m_status = TextToInt(status, &ok);
    if (!ok)
        m_badNumber = true;

    // The reason runs from just after the second space to the end of the line. Without a second
    // space it starts at the line's beginning.
    const int32_t second = TextIndexOfNthChar(2, header, ' ');
    const int32_t from = second >= 0 ? second + 1 : 0;
    int32_t to = TextIndexOfChar(header, '\r');
    if (to < 0)
        to = TextLength(header);
    std::memset(m_reason, 0, sizeof m_reason);
    TextCopyRange(header, from, to, m_reason, int32_t(sizeof m_reason));
    return ReadHeaderLines(header);
}

// A protocol other than the three known ones gets no status line, only header lines.
void HTTPResponse::BuildHeader()
{
    const char *version = nullptr;
    if (m_protocol == HTTP_PROTOCOL_HTTP)
        version = "HTTP/1.1";
    else if (m_protocol == HTTP_PROTOCOL_SIP)
        version = "SIP/2.0";
    else if (m_protocol == HTTP_PROTOCOL_RTSP)
        version = "RTSP/1.0";
    if (version) {
        char work[256];
        std::memset(work, 0, sizeof work);
        std::snprintf(work, sizeof work, "%s %d %s\r\n", version, m_status, m_reason);
        AppendLine(work);
    }
    AppendHeaderLines();
}

// ---- factories

namespace {
HTTPCommon *makeMessage(int32_t kind)
{
    if (kind == HTTP_KIND_REQUEST)
        return new HTTPRequest;
    if (kind == HTTP_KIND_RESPONSE)
        return new HTTPResponse;
    return nullptr;
}
} // namespace

// Makes a message from zero-terminated text. It returns null for an unknown start or a failed
// parse, and the caller owns the result.
HTTPCommon *CreateMessage(const char *text)
{
    if (!text)
        return nullptr;
    HTTPCommon *message = makeMessage(kindOf(text, TextLength(text)));
    if (message && message->Parse(text) < 0) {
        delete message;
        return nullptr;
    }
    return message;
}

// Makes a message from the head at the start of data, and the caller owns the result.
HTTPCommon *ParseMessage(const char *data, int32_t available, int32_t *consumed, int32_t completeOnly)
{
    if (!data || available <= 0)
        return nullptr;
    HTTPCommon *message = makeMessage(kindOf(data, available));
    if (!message)
        return nullptr;
    const int32_t r = message->ParseFrom(data, available);
    // Written even on failure, when it holds the negative code from ParseFrom.
    if (consumed)
        *consumed = r;
    // With completeOnly 1, a message whose body has not fully arrived is rejected. The stream
    // parser passes 0 so that it gets heads with partial bodies.
    if (r < 0 || (completeOnly == 1 && message->GetBodyLength() < message->m_contentLength)) {
        delete message;
        return nullptr;
    }
    return message;
}

// True for a response with no Content-Length whose status allows a body. A 200 or 404 with no
// length is true; 204, 304, any 1xx, or any response that has a length is false.
bool HTTPBodyUntilClose(const HTTPCommon *message)
{
    if (!message || message->GetKind() != HTTP_KIND_RESPONSE || message->m_lengthGiven)
        return false;
    const int32_t status = static_cast<const HTTPResponse *>(message)->m_status;
    return status >= 200 && status != 204 && status != 304;
}

namespace {
// Whether a comma-separated header value holds the token, in any case.
bool hasToken(const char *value, const char *token)
{
    // Splits on commas, skips leading spaces, tabs and commas, and trims trailing spaces and tabs
    // before a case-insensitive compare. "Keep-Alive, Upgrade" holds "upgrade".
    const size_t n = std::strlen(token);
    for (const char *p = value; *p;) {
        while (*p == ' ' || *p == '\t' || *p == ',')
            ++p;
        const char *end = p;
        while (*end && *end != ',')
            ++end;
        const char *last = end;
        while (last > p && (last[-1] == ' ' || last[-1] == '\t'))
            --last;
        if (size_t(last - p) == n && strncasecmp(p, token, n) == 0)
            return true;
        p = end;
    }
    return false;
}
} // namespace

// "close" always ends the connection. HTTP/1.1 keeps it by default, and HTTP/1.0 keeps it only
// with "keep-alive". Anything that is not a response gives false.
bool HTTPKeepsConnection(const HTTPCommon *message)
{
    if (!message || message->GetKind() != HTTP_KIND_RESPONSE)
        return false;
    if (hasToken(message->m_connection, "close"))
        return false;
    return !static_cast<const HTTPResponse *>(message)->m_http10 || hasToken(message->m_connection, "keep-alive");
}

// ---- HTTPStreamParser

HTTPStreamParser::HTTPStreamParser(int32_t id, IHTTPStreamListener *listener)
    : m_id(id), m_listener(listener), m_buffer(new char[BufferSize + 1]())
{
}

HTTPStreamParser::~HTTPStreamParser()
{
    Reset();
    delete[] m_buffer;
}

// Discard leaves the parser stopped, and only clearing m_discard here lets Feed take bytes again.
void HTTPStreamParser::Reset()
{
    Discard();
    m_discard = false;
}

// Called at the connection's end. A body that runs until close is complete now and gets its End. A
// length-delimited body that was cut off is dropped without End. The parser then stays stopped
// until Reset.
void HTTPStreamParser::Finish()
{
    if (m_current && m_untilClose && !m_discard) {
        HTTPCommon *done = m_current;
        m_current = nullptr;
        m_untilClose = false;
        m_delivered = 0;
        End(done);
        done->Release();
    }
    Discard();
}

// Setting m_discard stops the Feed and ParseBuffered loops. They check it after each listener
// call, so a callback that calls Discard takes effect at once.
void HTTPStreamParser::Discard()
{
    m_discard = true;
    if (m_current) {
        m_current->Release();
        m_current = nullptr;
    }
    m_untilClose = false;
    m_delivered = 0;
    m_buffered = 0;
    m_buffer[0] = 0;
    m_trailing = 0;
}

namespace {
// The listener is told which request an answer belongs to by its CSeq header, read as a number.
int32_t sequenceOf(HTTPCommon *m)
{
    return TextToInt(m->m_cseq);
}
// Requests have no status, so 200 is reported for them.
int32_t statusOf(HTTPCommon *m)
{
    return m->GetKind() == HTTP_KIND_RESPONSE ? static_cast<HTTPResponse *>(m)->m_status : 200;
}


// Whether the body of a parsed message ends where this parser ends it: every header line was
// read, the length is not negative and no transfer coding wraps the body.
bool framingKnown(const char *data, int32_t available, const HTTPCommon *m)
{
    // A head that reached or passed the work buffer's limit was cut in ParseFrom, so its lines
    // after the limit went unread.
    const int32_t blank = blankLineIn(data, available);
    if (blank < 0 || blank + 4 > kHeaderWork - 1)
        return false;
    if (m->m_contentLength < 0)
        return false;
    static const char kCoding[] = "transfer-encoding:";
    const int32_t n = int32_t(sizeof kCoding) - 1;
    // Looks for a line start, a CRLF, followed by "transfer-encoding:" in any case, anywhere
    // within the head.
    for (int32_t i = 0; i + 2 + n <= blank + 2; ++i) {
        if (data[i] == '\r' && data[i + 1] == '\n' && strncasecmp(data + i + 2, kCoding, size_t(n)) == 0)
            return false;
    }
    return true;
}
} // namespace

// The length passed on is -1 while the current message's body runs until close, and the declared
// length otherwise.
void HTTPStreamParser::Deliver(HTTPCommon *message, const char *data, int32_t length)
{
    if (m_listener)
        m_listener->OnMessageData(m_id, sequenceOf(message), data, length,
                                  message == m_current && m_untilClose ? -1 : message->m_contentLength);
}

void HTTPStreamParser::End(HTTPCommon *message)
{
    if (m_listener)
        m_listener->OnMessageEnd(m_id, sequenceOf(message), statusOf(message));
}

// Passes bytes straight through as body while a message is open, and buffers and parses them
// otherwise. The loop resumes buffering once a body is complete, so answers sent back to back are
// all split apart.
void HTTPStreamParser::Feed(const char *data, int32_t count)
{
    while (data && count > 0 && !m_discard) {
        // Until the close, every byte belongs to this body.
        if (m_current && m_untilClose) {
            Deliver(m_current, data, count);
            return;
        }
        if (m_current) {
            // With Content-Length 10, 4 bytes already delivered and 20 bytes fed, 6 go to the
            // body, End sees 14 trailing bytes, and the loop buffers those 14 for the next head.
            const int32_t missing = m_current->m_contentLength - m_delivered;
            const int32_t k = missing < count ? missing : count;
            if (k > 0) {
                Deliver(m_current, data, k);
                if (m_discard)
                    return;
                m_delivered += k;
                data += k;
                count -= k;
            }
            if (m_delivered >= m_current->m_contentLength) {
                HTTPCommon *done = m_current;
                m_current = nullptr;
                m_delivered = 0;
                // m_trailing holds, only while End runs, how many received bytes follow this
                // message.
                m_trailing = count + m_buffered;
                End(done);
                m_trailing = 0;
                done->Release();
            }
            continue;
        }
        // Take in as much as the buffer holds; a buffer full of bytes that never made a
        // message is dropped.
        int32_t room = BufferSize - 1 - m_buffered;
        if (room <= 0) {
            m_buffered = 0;
            room = BufferSize - 1;
        }
        const int32_t piece = count < room ? count : room;
        std::memcpy(m_buffer + m_buffered, data, size_t(piece));
        m_buffered += piece;
        m_buffer[m_buffered] = 0;
        data += piece;
        count -= piece;
        // count is the part of this call not yet buffered, so that ParseBuffered can include it in
        // m_trailing.
        ParseBuffered(count);
    }
}

// Parses every whole head in the buffer. unfed is the count of bytes received but not yet
// buffered.
void HTTPStreamParser::ParseBuffered(int32_t unfed)
{
    int32_t pos = 0;
    while (!m_discard && pos < m_buffered) {
        int32_t consumed = 0;
        HTTPCommon *message = ParseMessage(m_buffer + pos, m_buffered - pos, &consumed, 0);
        // A head that is still incomplete and short enough leaves the loop to wait for more bytes.
        // Sequence 0 in the broken report means no message could be made.
        if (!message || consumed <= 0) {
            delete message;
            // A whole head that makes no message (no known start, a length above the largest
            // body, a number that does not fit), or a head longer than can be read, never will.
            const int32_t left = m_buffered - pos;
            if (blankLineIn(m_buffer + pos, left) >= 0 || left >= kHeaderWork - 1) {
                Discard();
                if (m_listener)
                    m_listener->OnMessageBroken(m_id, 0);
                return;
            }
            break;
        }
        // This reference is given up exactly once on every path: here, or when the message is
        // ended or discarded as m_current.
        message->AddRef();
        if (!framingKnown(m_buffer + pos, m_buffered - pos, message)) {
            const int32_t seq = sequenceOf(message);
            message->Release();
            Discard();
            if (m_listener)
                m_listener->OnMessageBroken(m_id, seq);
            return;
        }
        // consumed covers the head and the body bytes that ParseFrom copied, so pos moves past
        // both.
        pos += consumed;
        if (m_listener)
            m_listener->OnMessageHead(m_id, message);
        // The listener may have discarded the stream while it handled the head.
        if (m_discard) {
            message->Release();
            break;
        }
        if (HTTPBodyUntilClose(message)) {
            // Everything after the head, now and later, is its body.
            m_current = message;
            m_untilClose = true;
            m_delivered = 0;
            const int32_t left = m_buffered - pos;
            // The whole buffer is used up, so the compaction below empties it, and later bytes
            // take the until-close path in Feed.
            pos = m_buffered;
            if (left > 0)
                Deliver(message, m_buffer + m_buffered - left, left);
            break;
        }
        // Feed delivers the rest of this body. ParseFrom took all the bytes at hand, so nothing is
        // left in the buffer.
        if (message->GetBodyLength() < message->m_contentLength) {
            m_current = message;
            m_delivered = message->GetBodyLength();
            Deliver(message, message->GetBody(), message->GetBodyLength());
            break;
        }
        // The whole body is here, possibly empty, so the message is delivered and ended now, and
        // the loop goes on to the next head.
        Deliver(message, message->GetBody(), message->GetBodyLength());
        if (m_discard) {
            message->Release();
            break;
        }
        // Bytes still in the buffer and bytes not yet buffered both follow this message.
        m_trailing = m_buffered - pos + unfed;
        End(message);
        m_trailing = 0;
        message->Release();
    }
    if (m_discard) {
        m_buffered = 0;
        m_buffer[0] = 0;
        return;
    }
    // Moves the unparsed tail, a partial head, to the front for the next Feed.
    const int32_t left = m_buffered - pos;
    if (pos > 0 && left > 0)
        std::memmove(m_buffer, m_buffer + pos, size_t(left));
    m_buffered = left > 0 ? left : 0;
    m_buffer[m_buffered] = 0;
}
