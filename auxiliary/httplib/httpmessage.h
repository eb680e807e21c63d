#pragma once
// Messages of the text protocols that share the start-line / header-line / blank-line
// layout (HTTP/1.1, RTSP/1.0, SIP/2.0): every known header as a fixed-size field, a body
// and a send buffer; factories that read received text; a stream parser that cuts a byte
// stream into messages and hands their bodies on piece by piece.
#include "axbase.h"

#include <cstdint>

enum HTTPMethod : int32_t {
    HTTP_METHOD_NONE = -1,
    HTTP_METHOD_GET = 0,
    HTTP_METHOD_PUT = 1,
    HTTP_METHOD_POST = 2,
    HTTP_METHOD_OPTIONS = 5,
    HTTP_METHOD_UNKNOWN = 7,
    HTTP_METHOD_NO_START_LINE = 9, // DELETE, CONNECT, TRACE
    HTTP_METHOD_INVITE = 11,
    HTTP_METHOD_ACK = 12,
    HTTP_METHOD_BYE = 13,
    HTTP_METHOD_INFO = 14,
    HTTP_METHOD_REGISTER = 15,
    HTTP_METHOD_DESCRIBE = 22,
    HTTP_METHOD_ANNOUNCE = 23,
    HTTP_METHOD_SETUP = 24,
    HTTP_METHOD_PLAY = 25,
    HTTP_METHOD_PAUSE = 26,
    HTTP_METHOD_TEARDOWN = 27,
    HTTP_METHOD_GET_PARAMETER = 28,
    HTTP_METHOD_SET_PARAMETER = 29,
    HTTP_METHOD_REDIRECT = 30,
    HTTP_METHOD_RECORD = 31,
    HTTP_METHOD_MESSAGE = 33,
};

enum : int32_t {
    HTTP_PROTOCOL_HTTP = 1,
    HTTP_PROTOCOL_SIP = 2,
    HTTP_PROTOCOL_RTSP = 3,
    HTTP_KIND_REQUEST = 1,
    HTTP_KIND_RESPONSE = 2,
    HTTP_ERR_NO_HEADER = -100,
    HTTP_ERR_METHOD = -101,
    HTTP_ERR_NUMBER = -102, // a number in the header that does not fit 32 bits
};

class HTTPCommon : public virtual AX_IAddRefAble
{
public:
    enum { BodyCapacity = 8192, SendCapacity = 10240, MaxSize = 8388608 };

    HTTPCommon();
    ~HTTPCommon() override;

    virtual int32_t ParseHeader(const char *header) = 0;
    virtual void BuildHeader() = 0;
    virtual int32_t OnUnknownHeader(const char *line);
    virtual int32_t OnBuildHeaders();

    void Reset();
    int32_t Parse(const char *text);
    int32_t ParseFrom(const char *data, int32_t available);
    char *Build();
    char *BuildWithLength(int32_t *length);

    char *GetBody() { return m_body; }
    int32_t GetBodyLength() const { return m_bodyLength; }
    char *GetBodyWithLength(int32_t *length);
    int32_t SetBody(const char *data, int32_t length);
    int32_t SetBinaryBody(const char *data, int32_t length);
    int32_t AppendBody(const char *data, int32_t length);
    char *GetSendBuffer() { return m_send; }
    int32_t GetSendLength() const { return m_sendLength; }
    char *GetSendBufferWithLength(int32_t *length);
    int32_t GetKind() const { return m_kind; }
    int32_t GetProtocol() const { return m_protocol; }
    int32_t SetProtocol(int32_t protocol);
    int32_t RaiseMaxSize(int32_t size);
    int32_t GetMaxSize() const { return m_maxSize; }
    int32_t ReserveBody(int32_t size);
    int32_t ReserveSend(int32_t size);
    int32_t GetBodyCapacity() const { return m_bodyCapacity; }
    int32_t GetSendCapacity() const { return m_sendCapacity; }

    // Header fields; text fields hold at most their size minus 1 characters.
    int32_t m_method;
    char m_from[64];
    char m_to[64];
    char m_cseq[64];
    char m_callId[64];
    int32_t m_maxForwards;
    char m_contact[64];
    int32_t m_contentTypeCode;
    int32_t m_contentLength;
    char m_uri[256];
    char m_via[128];
    char m_contentType[64];
    char m_accept[128];
    char m_userAgent[64];
    char m_host[64];
    char m_clientAddress[64];
    char m_transactionId[64];
    char m_setCookie[64];
    char m_date[64];
    char m_server[64];
    char m_cookie[64];
    char m_acceptEncoding[64];
    char m_acceptLanguage[64];
    char m_allow[64];
    int32_t m_bandwidth;
    int32_t m_blockSize;
    char m_scale[64];
    char m_speed[64];
    char m_conference[64];
    char m_connection[64];
    char m_contentBase[64];
    char m_contentEncoding[64];
    char m_contentLanguage[64];
    char m_range[64];
    char m_rtpInfo[64];
    char m_session[64];
    char m_timestamp[64];
    char m_transport[128];
    char m_authenticate[64];
    char m_authorization[256];
    char m_unsupported[64];
    char m_vary[64];
    char m_expires[64];
    char m_lastModified[64];
    char m_cacheControl[32];
    char m_acceptRetransmit[32];
    char m_acceptDynamicRate[4];
    char m_dynamicRate[16];
    char m_public[64];
    int32_t m_token;
    // A Content-Length header was read (m_contentLength may still be 0).
    bool m_lengthGiven;

protected:
    struct HeaderRef
    {
        const char *name;
        char *text;     // a text field, or
        int32_t *number; // a number field
        int32_t size;
    };
    // The headers in the order the builder writes them, after Content-Length and Content-Type.
    int32_t HeaderTable(HeaderRef *out);
    int32_t ReadHeaderLines(const char *header);
    void AppendLine(const char *line);
    void AppendHeaderLines();

    char *m_body = nullptr;
    char *m_send = nullptr;
    int32_t m_bodyLength = 0;
    int32_t m_sendLength = 0;
    int32_t m_kind;
    int32_t m_protocol = HTTP_PROTOCOL_HTTP;
    int32_t m_bodyCapacity = BodyCapacity;
    int32_t m_maxSize = MaxSize;
    int32_t m_sendCapacity = SendCapacity;
    bool m_badNumber = false;
};

class HTTPRequest : public HTTPCommon
{
public:
    HTTPRequest();
    int32_t ParseHeader(const char *header) override;
    void BuildHeader() override;
};

class HTTPResponse : public HTTPCommon
{
public:
    HTTPResponse();
    int32_t ParseHeader(const char *header) override;
    void BuildHeader() override;

    int32_t m_status = 200;
    char m_reason[64] = "OK";
    bool m_http10 = false; // the start line says HTTP/1.0
};

// Content type text of codes 1 to 6, or null.
const char *HTTPContentTypeText(int32_t code);
// Code 1 to 5 of a received content type text, else -1.
int32_t HTTPContentTypeCode(const char *text);

// An answer without a length whose status allows a body: its body runs until the stream ends.
bool HTTPBodyUntilClose(const HTTPCommon *message);
// The connection may carry another request after this answer: an HTTP/1.1 answer unless its
// Connection header says close, an HTTP/1.0 one only when it says keep-alive.
bool HTTPKeepsConnection(const HTTPCommon *message);

// Both return a message with count 0 (the caller AddRefs it), or null.
HTTPCommon *CreateMessage(const char *text);
HTTPCommon *ParseMessage(const char *data, int32_t available, int32_t *consumed, int32_t completeOnly);

class IHTTPStreamListener
{
public:
    // The head of a message has been read; its body follows through OnMessageData.
    virtual int32_t OnMessageHead(int32_t parserId, const HTTPCommon *message)
    {
        (void)parserId;
        (void)message;
        return 0;
    }
    virtual int32_t OnMessageData(int32_t parserId, int32_t seq, const char *data, int32_t length,
                                  int32_t contentLength) = 0;
    virtual int32_t OnMessageEnd(int32_t parserId, int32_t seq, int32_t status) = 0;
    // A message whose body cannot be told apart from what follows it (a head too long to read,
    // a head no message can be made of, a length above the largest body, a negative length, a
    // transfer coding). The parser drops it and every later byte until Reset.
    virtual int32_t OnMessageBroken(int32_t parserId, int32_t seq)
    {
        (void)parserId;
        (void)seq;
        return 0;
    }

protected:
    ~IHTTPStreamListener() = default;
};

class HTTPStreamParser
{
public:
    enum { BufferSize = 65536 };

    HTTPStreamParser(int32_t id, IHTTPStreamListener *listener);
    ~HTTPStreamParser();
    // Takes received bytes; pieces of any size, also larger than the buffer.
    void Feed(const char *data, int32_t count);
    // Forgets buffered bytes and a message whose body is still arriving.
    void Reset();
    // The stream has ended: an answer without a length, read until now, ends here. Everything
    // else still buffered or incomplete is dropped, as by Discard.
    void Finish();
    // Drops what is buffered and every byte fed from now on until Reset; callable from the
    // listener's reports.
    void Discard();
    int32_t BufferedLength() const { return m_buffered; }
    bool InBody() const { return m_current != nullptr; }
    const char *Buffered() const { return m_buffer; }
    bool IsDiscarding() const { return m_discard; }
    // During OnMessageEnd: the bytes received after the message's end so far.
    int32_t TrailingLength() const { return m_trailing; }

    HTTPStreamParser(const HTTPStreamParser &) = delete;
    HTTPStreamParser &operator=(const HTTPStreamParser &) = delete;

private:
    void ParseBuffered(int32_t unfed);
    void Deliver(HTTPCommon *message, const char *data, int32_t length);
    void End(HTTPCommon *message);

    int32_t m_id;
    IHTTPStreamListener *m_listener;
    char *m_buffer; // BufferSize bytes
    int32_t m_buffered = 0;
    int32_t m_delivered = 0;
    HTTPCommon *m_current = nullptr;
    bool m_untilClose = false; // the current message's body runs until the stream ends
    bool m_discard = false;
    int32_t m_trailing = 0;
};
