// Control commands: users, window video, window numbers, camera control, system settings,
// replay and audio. Each is one request frame and one reply frame.
#include "hdcodec.h"
#include "hdtext.h"
#include "hdtransport.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

using hd::ControlCodes;
using hd::Reply;
using hd::Request;

namespace {

// Codes of the table: n (0 = none), s, e.
constexpr ControlCodes kNSE{-1, -2, -3};

// Sends the request and returns a non-zero controlExchange result unchanged. On success the
// reply's status byte is the result, so a decoder refusal reaches the caller as a positive value.
int32_t statusCommand(Request &request, ControlCodes codes, HdSocket socket)
{
    Reply reply(hd::kCommandReply);
    const int e = hd::controlExchange(request, reply, hd::kCommandReply, codes, socket);
    return e ? e : reply.status();
}

// Only the exchange's outcome is returned. The reply's status byte is never read, so a completed
// exchange gives 0 whatever status the decoder sent.
int32_t zeroCommand(Request &request, ControlCodes codes, HdSocket socket)
{
    Reply reply(hd::kCommandReply);
    return hd::controlExchange(request, reply, hd::kCommandReply, codes, socket);
}

// A setting of group 6 that is either 0 or 1, answered with a status.
int32_t switchCommand(uint8_t code, uint32_t value, HdSocket socket)
{
    // Values above 1 are refused with -1 before any frame is built.
    if (value > 1)
        return -1;
    Request request = Request::control(6, code);
    request.u8(static_cast<uint8_t>(value));
    // Code table {0, -2, -3}: no n code, -2 for s and -3 for e.
    return statusCommand(request, {0, -2, -3}, socket);
}

// A query answered in the status byte of a short reply.
template <typename T>
int32_t statusQuery(Request &request, ControlCodes codes, T *out, HdSocket socket)
{
    // The status byte is converted to T and stored in out; nothing is stored when the exchange
    // fails.
    Reply reply(hd::kCommandReply);
    const int e = hd::controlExchange(request, reply, hd::kCommandReply, codes, socket);
    if (e)
        return e;
    *out = reply.status();
    return 0;
}

// A query answered in the bytes from offset 11 on, one byte for each of outs.
template <typename T>
int32_t bytesQuery(Request &request, uint32_t capacity, std::initializer_list<T *> outs, HdSocket socket)
{
    // The reply buffer is sized by capacity, so it must reach offset 11 plus the number of outs.
    Reply reply(capacity);
    const int e = hd::controlExchange(request, reply, 13, {0, -1, -2}, socket);
    if (e)
        return e;
    // The k-th out gets the byte at offset 11 + k; three outs read offsets 11, 12 and 13.
    uint32_t at = 11;
    for (T *out : outs)
        *out = reply.at(at++);
    return 0;
}

// The window is truncated to 16 bits. The reply's status is dropped and the kNSE codes are used.
int32_t windowCommand(uint8_t group, uint8_t code, int32_t window, HdSocket socket)
{
    Request request = Request::control(group, code);
    request.u16(static_cast<uint16_t>(window));
    return zeroCommand(request, kNSE, socket);
}

// Each of the six rights must be 0 or 1. The first bad one, at index k, gives -(4 + k): rights[0]
// = 2 gives -4 and rights[5] = 3 gives -9.
bool validRights(const HdUserNode *user, int32_t *code)
{
    for (int k = 0; k < 6; ++k) {
        if (user->rights[k] > 1) {
            *code = -(4 + k);
            return false;
        }
    }
    return true;
}

// Null, empty and anything over 16 characters are refused.
bool validCredential(const char *s)
{
    if (!s)
        return false;
    const size_t n = std::strlen(s);
    return n >= 1 && n <= 16;
}

// The frame holds the id byte, one byte per entry of rights, the type byte, then name, '@' and
// password. Each number is truncated to a byte.
int32_t userCommand(uint8_t code, const HdUserNode *user, HdSocket socket)
{
    Request request = Request::control(0, code);
    request.u8(static_cast<uint8_t>(user->id));
    for (uint32_t right : user->rights)
        request.u8(static_cast<uint8_t>(right));
    request.u8(static_cast<uint8_t>(user->type)).text(user->name).u8('@').text(user->password);
    return statusCommand(request, {0, -2, -10}, socket);
}

// Any code outside this list is refused with -1 before the speed is checked.
bool validBallCommand(int32_t command)
{
    static const int32_t accepted[] = {17, 18, 20, 21, 22, 24, 25, 26, 33, 34, 35, 36, 37, 38, 112};
    for (int32_t c : accepted)
        if (c == command)
            return true;
    return false;
}

// The order of checks is command (-1), then speed 0 to 15 (-2). The extra byte is appended only
// when a pointer is given, which only the Ext entry point does.
int32_t ballControl(int32_t command, int32_t speed, int32_t window, const uint8_t *extra, HdSocket socket)
{
    if (!validBallCommand(command))
        return -1;
    if (speed < 0 || speed > 15)
        return -2;
    Request request = Request::control(5, static_cast<uint8_t>(command));
    request.u8(static_cast<uint8_t>(speed)).u16(static_cast<uint16_t>(window));
    if (extra)
        request.u8(*extra);
    return statusCommand(request, {0, -3, -4}, socket);
}

// Only actions 49, 50 and 51 pass. The preset goes out as given, followed by the window in 16
// bits.
int32_t reservation(uint8_t action, uint8_t preset, int32_t window, const uint8_t *extra, HdSocket socket)
{
    if (action < 49 || action > 51)
        return -1;
    Request request = Request::control(5, action);
    request.u8(preset).u16(static_cast<uint16_t>(window));
    if (extra)
        request.u8(*extra);
    return statusCommand(request, {0, -4, -5}, socket);
}

// A reply of a "set network" record: at least 12 bytes echoing group and code.
bool sendIpRecord(Request &request, HdSocket socket)
{
    // Both the s and e codes are -1, so every failure looks the same to the caller. The reply's
    // status byte is not looked at.
    Reply reply(hd::kCommandReply);
    return hd::controlExchange(request, reply, hd::kCommandReply, {0, -1, -1}, socket) == 0;
}

template <typename Node>
size_t entryCount(const Node *record)
{
    // Walks the entries list to its null end. An empty list counts 0.
    size_t n = 0;
    for (const HdIpEntry *e = record->entries; e; e = e->next)
        ++n;
    return n;
}

template <typename Node>
void appendEntries(Request &request, const Node *record)
{
    // Each entry's raw bytes are appended in list order, with no count or separator between them.
    for (const HdIpEntry *e = record->entries; e; e = e->next)
        request.bytes(e->raw, sizeof e->raw);
}

// Splits the server text at "@" as a token scan does (runs of "@" are one separator).
std::vector<std::string> serverTokens(const char *text, size_t length)
{
    // No more than three tokens are taken, so "a@b@c@d" gives a, b and c. Leading, trailing and
    // repeated '@' give no empty tokens: "@a@@b@" gives a and b.
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < length && tokens.size() < 3) {
        while (i < length && text[i] == '@')
            ++i;
        if (i >= length)
            break;
        const size_t from = i;
        while (i < length && text[i] != '@')
            ++i;
        tokens.emplace_back(text + from, i - from);
    }
    return tokens;
}

// Text of a reply from offset to the end of the frame, cut at the first NUL.
std::string replyText(const Reply &reply, uint32_t offset)
{
    // An offset at or past the frame end gives an empty string, and an empty string yields no
    // tokens.
    if (reply.length() <= offset)
        return {};
    const char *p = reinterpret_cast<const char *>(reply.data() + offset);
    // strnlen is bounded by the bytes left in the frame, so text with no NUL stops at the frame
    // end.
    return std::string(p, strnlen(p, reply.length() - offset));
}

char *heapCopy(const std::string &s)
{
    // A malloc'd copy that includes the terminating NUL, or null when allocation fails. It is
    // released with std::free by NetworkHdFreeServerInterface.
    char *p = static_cast<char *>(std::malloc(s.size() + 1));
    if (p)
        std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

constexpr int32_t kNullOut = -10; // a null out-argument where the call names no code for it

} // namespace

extern "C" {

// ---- Users ----

BRAMLIN_API int32_t NetworkHdAddUser(const HdUserNode *user, HdSocket socket)
{
    // Check order is null (-1), id 0 (-3), a right above 1 (-4 to -9), then name or password (-1).
    // NetworkHdModifyUser checks the credentials before the id.
    if (!user)
        return -1;
    if (user->id == 0)
        return -3;
    int32_t code = 0;
    if (!validRights(user, &code))
        return code;
    if (!validCredential(user->name) || !validCredential(user->password))
        return -1;
    // Code 2 of group 0 adds a user. Code 3 modifies one and code 4 deletes one.
    return userCommand(2, user, socket);
}

BRAMLIN_API int32_t NetworkHdModifyUser(const HdUserNode *user, HdSocket socket)
{
    if (!user || !validCredential(user->name) || !validCredential(user->password))
        return -1;
    if (user->id == 0)
        return -3;
    int32_t code = 0;
    if (!validRights(user, &code))
        return code;
    return userCommand(3, user, socket);
}

BRAMLIN_API int32_t NetworkHdDeleteUser(uint32_t id, HdSocket socket)
{
    // Here id 0 gives -1, whereas add and modify give -3. The id is truncated to one byte.
    if (id == 0)
        return -1;
    Request request = Request::control(0, 4);
    request.u8(static_cast<uint8_t>(id));
    return statusCommand(request, {0, -2, -3}, socket);
}

// ---- Window video ----

BRAMLIN_API int32_t NetworkHdVideoChange(uint16_t window, uint16_t input, uint8_t stream, HdSocket socket)
{
    // Window 0 is refused with -1. The input and stream are sent unchecked.
    if (window == 0)
        return -1;
    Request request = Request::control(2, 0);
    request.u16(window).u16(input).u8(stream);
    return statusCommand(request, {0, -2, -3}, socket);
}

BRAMLIN_API int32_t NetworkHdOpenVideo(int32_t window, HdSocket socket)
{
    // Codes 1 to 4 of group 2 each carry only a window number and ignore the reply status.
    return windowCommand(2, 1, window, socket);
}

BRAMLIN_API int32_t NetworkHdCloseVideo(int32_t window, HdSocket socket)
{
    return windowCommand(2, 2, window, socket);
}

BRAMLIN_API int32_t NetworkHdOpenVideoTurning(int32_t window, HdSocket socket)
{
    return windowCommand(2, 3, window, socket);
}

BRAMLIN_API int32_t NetworkHdCloseVideoTurning(int32_t window, HdSocket socket)
{
    return windowCommand(2, 4, window, socket);
}

BRAMLIN_API int32_t NetworkHdModeTurnControl(uint8_t mode, HdSocket socket)
{
    // The mode is sent without a range check, and the reply status is ignored.
    Request request = Request::control(2, 6);
    request.u8(mode);
    return zeroCommand(request, kNSE, socket);
}

BRAMLIN_API int32_t NetworkHdVideoChangeByIp(int32_t window, const char *ip, uint16_t numberA, uint16_t numberB,
                                             const char *user, const char *password, uint8_t stream,
                                             HdSocket socket)
{
    if (!ip || !user || !password)
        return -1;
    const size_t textLength = std::strlen(ip) + std::strlen(user) + std::strlen(password) + 2;
    if (textLength > 109)
        return -1;
    Request request = Request::control(2, 7);
    // The fixed fields come before the text: window, numberA and numberB in 16 bits each, then the
    // stream byte.
    request.u16(static_cast<uint16_t>(window)).u16(numberA).u16(numberB).u8(stream);
    request.text(ip).u8('@').text(user).u8('@').text(password);
    return statusCommand(request, {0, -2, -3}, socket);
}

BRAMLIN_API int32_t NetworkHdVideoChangeMuti(const uint16_t *windows, const uint16_t *inputs,
                                             const uint16_t *streams, int32_t count, HdSocket socket)
{
    // Each of the three arrays must hold count entries. Counts outside 1 to 1000 are refused.
    if (count < 1 || count > 1000 || !windows || !inputs || !streams)
        return -1;
    // Any window 0 refuses the whole batch with -4, and nothing is sent.
    for (int32_t i = 0; i < count; ++i)
        if (windows[i] == 0)
            return -4;
    Request request = Request::control(2, 8);
    for (int32_t i = 0; i < count; ++i)
        request.u16(windows[i]).u16(inputs[i]).u16(streams[i]);
    return statusCommand(request, {0, -2, -3}, socket);
}

// ---- Window number display ----

BRAMLIN_API int32_t NetworkHdSetWindowNo(const HdWindowNo *windowNo, HdSocket socket)
{
    if (!windowNo)
        return -1;
    // values[3] must be 0, 2, 5 or 7 (-2 otherwise), and values[4] must be 0 or 1 (-3 otherwise).
    const uint32_t fourth = windowNo->values[3];
    if (fourth != 0 && fourth != 2 && fourth != 5 && fourth != 7)
        return -2;
    if (windowNo->values[4] > 1)
        return -3;
    Request request = Request::control(3, 1);
    // Every entry of values goes out as one byte, truncated.
    for (uint32_t v : windowNo->values)
        request.u8(static_cast<uint8_t>(v));
    return statusCommand(request, {0, -4, -5}, socket);
}

BRAMLIN_API int32_t NetworkHdGetWindowNo(uint32_t values[5], HdSocket socket)
{
    if (!values)
        return kNullOut;
    Request request = Request::control(3, 2);
    // The five values are read from offsets 11 to 15, so the reply needs room for 16 bytes.
    Reply reply(16);
    const int e = hd::controlExchange(request, reply, 16, {0, -1, -2}, socket);
    if (e)
        return e;
    for (int i = 0; i < 5; ++i)
        values[i] = reply.at(11 + i);
    return 0;
}

// ---- Camera control ----

BRAMLIN_API int32_t NetworkHdHighSpeedBallControl(int32_t command, int32_t speed, int32_t window, HdSocket socket)
{
    return ballControl(command, speed, window, nullptr, socket);
}

BRAMLIN_API int32_t NetworkHdHighSpeedBallControlExt(int32_t command, int32_t speed, int32_t window, uint8_t extra,
                                                     HdSocket socket)
{
    // Only the Ext variants refuse socket 0 (with -13), and they do so before the command is
    // validated. The plain variants pass socket 0 on.
    if (socket == 0)
        return -13;
    return ballControl(command, speed, window, &extra, socket);
}

BRAMLIN_API int32_t NetworkHdSetReservation(uint8_t action, uint8_t preset, int32_t window, HdSocket socket)
{
    return reservation(action, preset, window, nullptr, socket);
}

BRAMLIN_API int32_t NetworkHdSetReservationExt(uint8_t action, uint8_t preset, int32_t window, uint8_t extra,
                                               HdSocket socket)
{
    if (socket == 0)
        return -13;
    return reservation(action, preset, window, &extra, socket);
}

// ---- System settings ----

BRAMLIN_API int32_t NetworkHdSetTime(const uint32_t time[6], HdSocket socket)
{
    // Day 0 is no day of a month: refused as month 0 is.
    if (!time || time[0] > 99 || time[1] < 1 || time[1] > 12 || time[2] < 1 || time[2] > 31 || time[3] > 23
        || time[4] > 59 || time[5] > 59)
        return -1;
    // The six fields go out in array order, one byte each; the range checks make each fit.
    Request request = Request::control(6, 0);
    for (int i = 0; i < 6; ++i)
        request.u8(static_cast<uint8_t>(time[i]));
    return statusCommand(request, {0, -2, -3}, socket);
}

BRAMLIN_API int32_t NetworkHdSetIpaddr(const HdIpData *list, HdSocket socket)
{
    // Each record is one frame, sent in list order. The loop stops after a record whose more is 0,
    // so later nodes are not sent. An empty list sends nothing and returns 0.
    for (const HdIpData *record = list; record; record = record->next) {
        // The size estimate is 32 bytes plus 8 per entry; 3 entries give 56. A record over
        // kMaxFrame returns -2, and records sent before it stay sent.
        if (32 + 8 * entryCount(record) > hd::kMaxFrame)
            return -2;
        Request request = Request::control(6, 1);
        request.u8(static_cast<uint8_t>(record->more)).bytes(record->address, sizeof record->address);
        appendEntries(request, record);
        // Any failed exchange stops the walk with -1.
        if (!sendIpRecord(request, socket))
            return -1;
        if (record->more == 0)
            break;
    }
    return 0;
}

BRAMLIN_API int32_t NetworkHdSetIpaddrExt(const HdIpDataExt *list, HdSocket socket)
{
    // Records with more set are sent in list order. Records with more 0 are held back, and only
    // the last one is sent at the end. For A(1), B(0), C(1), D(0) the frames go A, C, D, and B is
    // never sent.
    auto send = [socket](const HdIpDataExt *record) -> int32_t {
        // The estimate here is 38 plus 8 per entry.
        if (38 + 8 * entryCount(record) > hd::kMaxFrame)
            return -2;
        Request request = Request::control(9, 0);
        request.u8(static_cast<uint8_t>(record->more)).bytes(record->raw, sizeof record->raw);
        appendEntries(request, record);
        return sendIpRecord(request, socket) ? 0 : -1;
    };
    const HdIpDataExt *lastFinal = nullptr;
    for (const HdIpDataExt *record = list; record; record = record->next) {
        if (record->more == 0) {
            lastFinal = record;
            continue;
        }
        if (int32_t e = send(record))
            return e;
    }
    return lastFinal ? send(lastFinal) : 0;
}

BRAMLIN_API int32_t NetworkHdRestoreValue(HdSocket socket)
{
    // Restore and restart take no arguments and return the decoder's status byte.
    Request request = Request::control(6, 4);
    return statusCommand(request, {0, -1, -2}, socket);
}

BRAMLIN_API int32_t NetworkHdRestart(HdSocket socket)
{
    Request request = Request::control(6, 7);
    return statusCommand(request, {0, -1, -2}, socket);
}

BRAMLIN_API int32_t NetworkHdSetDoubleClickViewWindows(uint32_t flag, HdSocket socket)
{
    // Setting code 0x0D is read back with 0x0E; the video format uses 0x0F and 0x10.
    return switchCommand(0x0D, flag, socket);
}

BRAMLIN_API int32_t NetworkHdGetDoubleClickViewWindows(uint32_t *flag, HdSocket socket)
{
    if (!flag)
        return kNullOut;
    Request request = Request::control(6, 0x0E);
    return statusQuery(request, {0, -1, -2}, flag, socket);
}

BRAMLIN_API int32_t NetworkHdSetVideoFormat(uint32_t format, HdSocket socket)
{
    return switchCommand(0x0F, format, socket);
}

BRAMLIN_API int32_t NetworkHdGetVideoFormat(uint32_t *format, HdSocket socket)
{
    if (!format)
        return kNullOut;
    Request request = Request::control(6, 0x10);
    // Here the s code is -2 and the e code is -1, the reverse of the double-click query.
    return statusQuery(request, {0, -2, -1}, format, socket);
}

BRAMLIN_API int32_t NetworkHdSetRS485(uint8_t a, uint8_t b, uint8_t c, HdSocket socket)
{
    // Only a is range-checked (0 to 4). b and c go out unchecked, followed by a fixed zero byte.
    if (a > 4)
        return -1;
    Request request = Request::control(6, 0x15);
    request.u8(a).u8(b).u8(c).u8(0);
    return statusCommand(request, {0, -2, -3}, socket);
}

BRAMLIN_API int32_t NetworkHdGetRS485(uint32_t *a, uint32_t *b, uint32_t *c, HdSocket socket)
{
    if (!a || !b || !c)
        return kNullOut;
    Request request = Request::control(6, 0x16);
    // The three bytes at offsets 11 to 13 are widened into a, b and c.
    return bytesQuery(request, 15, {a, b, c}, socket);
}

BRAMLIN_API int32_t NetworkHdCallMode(int32_t mode, HdSocket socket)
{
    // Mode 0 and anything above 255 are refused, so the byte cast cannot wrap.
    if (mode < 1 || mode > 255)
        return -1;
    Request request = Request::control(6, 0x17);
    request.u8(static_cast<uint8_t>(mode));
    return statusCommand(request, {0, -2, -3}, socket);
}

BRAMLIN_API int32_t NetworkHdSetVideoOutput(const HdVideoOutput *output, HdSocket socket)
{
    // Null gives -2, unlike the -1 of most setters. Both failure codes are -1, and the status byte
    // is ignored.
    if (!output)
        return -2;
    Request request = Request::control(6, 0x18);
    request.bytes(output->raw, sizeof output->raw);
    return zeroCommand(request, {0, -1, -1}, socket);
}

BRAMLIN_API int32_t NetworkHdSetBitRate(int8_t a, int8_t b, int8_t c, int8_t d, HdSocket socket)
{
    // Each flag above 1 has its own code: a gives -11, b -12, c -13 and d -14.
    if (a > 1)
        return -11;
    if (b > 1)
        return -12;
    if (c > 1)
        return -13;
    if (d > 1)
        return -14;
    // With d, c, b, a in that order, a flag of 1 needs every later flag to be 1. For example, a=1,
    // b=1, c=0, d=1 gives -16.
    if (d == 0) {
        if (a == 1 || b == 1 || c == 1)
            return -15;
    } else if (c == 0) {
        if (a == 1 || b == 1)
            return -16;
    } else if (b == 0) {
        if (a == 1)
            return -17;
    }
    // Every flag after the first 1 is forced to 1, so 0, 1, x, y is sent as 0, 1, 1, 1.
    if (a == 1)
        b = c = d = 1;
    else if (b == 1)
        c = d = 1;
    else if (c == 1)
        d = 1;
    Request request = Request::control(6, 0x1F);
    request.u8(static_cast<uint8_t>(a)).u8(static_cast<uint8_t>(b)).u8(static_cast<uint8_t>(c));
    request.u8(static_cast<uint8_t>(d));
    return statusCommand(request, {0, -2, -3}, socket);
}

BRAMLIN_API int32_t NetworkHdGetBitRate(uint8_t *a, uint8_t *b, uint8_t *c, uint8_t *d, HdSocket socket)
{
    if (!a || !b || !c || !d)
        return kNullOut;
    Request request = Request::control(6, 0x20);
    // The four bytes at offsets 11 to 14 go into a, b, c and d.
    return bytesQuery(request, 15, {a, b, c, d}, socket);
}

BRAMLIN_API int32_t NetworkHdGetWindowTurningState(int32_t window, uint32_t *state, HdSocket socket)
{
    if (!state)
        return kNullOut;
    Request request = Request::control(6, 0x21);
    request.u16(static_cast<uint16_t>(window));
    // The status byte is the window's turning state.
    return statusQuery(request, {0, -2, -1}, state, socket);
}

BRAMLIN_API int32_t NetworkHdSetCommandToPlat(uint16_t a, uint8_t b, uint8_t c, uint8_t d, const char *text,
                                              HdSocket socket)
{
    // Null text or text longer than 18 characters gives -1.
    if (!text || std::strlen(text) > 18)
        return -1;
    Request request = Request::control(6, 0x22);
    // c is written before b, giving a, c, b, d, text. The getter reads c at 13 and b at 14 to
    // match.
    request.u16(a).u8(c).u8(b).u8(d).text(text);
    return statusCommand(request, {0, -2, -3}, socket);
}

BRAMLIN_API int32_t NetworkHdStopCommandToPlat(HdSocket socket)
{
    Request request = Request::control(6, 0x23);
    // Nothing is sent with the request, and the reply status is ignored.
    return zeroCommand(request, {0, -2, -3}, socket);
}

BRAMLIN_API int32_t NetworkHdGetCommandToPlat(uint32_t *a, uint32_t *b, uint32_t *c, uint32_t *d, char *text,
                                              HdSocket socket)
{
    // Each null out-argument has its own code, from -31 for a to -35 for text, instead of
    // kNullOut.
    if (!a)
        return -31;
    if (!b)
        return -32;
    if (!c)
        return -33;
    if (!d)
        return -34;
    if (!text)
        return -35;
    Request request = Request::control(6, 0x24);
    Reply reply(36);
    const int e = hd::controlExchange(request, reply, 16, {0, -1, -2}, socket);
    if (e)
        return e;
    *a = reply.u16(11);
    *b = reply.at(14);
    *c = reply.at(13);
    *d = reply.at(15);
    // The text starts at offset 16 and is bounded to HD_COMMAND_TEXT_SIZE.
    hd::boundedText(text, HD_COMMAND_TEXT_SIZE, replyText(reply, 16));
    // The result comes from reply.result() rather than a fixed 0.
    return reply.result();
}

BRAMLIN_API int32_t NetworkHdSetSystemMaintenance(uint8_t a, uint8_t b, HdSocket socket)
{
    // Socket 0 gives -13 before any argument is looked at.
    if (socket == 0)
        return -13;
    Request request = Request::control(6, 0x25);
    request.u8(a).u8(b);
    return statusCommand(request, {0, -1, -2}, socket);
}

BRAMLIN_API int32_t NetworkHdGetSystemMaintenance(uint8_t *a, uint8_t *b, HdSocket socket)
{
    if (socket == 0)
        return -13;
    if (!a || !b)
        return kNullOut;
    Request request = Request::control(6, 0x26);
    // The two bytes at offsets 11 and 12 go into a and b, so capacity 13 is enough.
    return bytesQuery(request, 13, {a, b}, socket);
}

BRAMLIN_API int32_t NetworkHdSetServerInterface(const char *ip, int32_t port, const char *user,
                                                const char *password, HdSocket socket)
{
    if (!ip || !user || !password)
        return -1;
    const std::string joined = std::string(ip) + "@" + user + "@" + password;
    // The limit counts the joined text, "ip@user@password", both separators included.
    if (joined.size() > 241)
        return -1;
    Request request = Request::control(6, 0x27);
    // The port is 16 bits, followed by the joined text and a closing zero byte.
    request.u16(static_cast<uint16_t>(port)).text(joined).u8(0);
    // A decoder that will not take the server says so in the status byte: passed on, so a
    // refusal is not taken as done.
    return statusCommand(request, {0, -1, -1}, socket);
}

BRAMLIN_API int32_t NetworkHdGetServerInterface(char **ip, int32_t *port, char **user, char **password,
                                                HdSocket socket)
{
    if (!ip || !port || !user || !password)
        return kNullOut;
    Request request = Request::control(6, 0x28);
    Reply reply(256);
    // The port sits at offset 11 (16 bits) and the text starts at offset 13.
    const int e = hd::controlExchange(request, reply, 12, {0, -1, -5}, socket);
    if (e)
        return e;
    const std::string text = replyText(reply, 13);
    const std::vector<std::string> tokens = serverTokens(text.data(), text.size());
    // Missing tokens are coded by how many were found: none gives -2, one gives -3 and two give
    // -4.
    if (tokens.empty())
        return -2;
    if (tokens.size() < 2)
        return -3;
    if (tokens.size() < 3)
        return -4;
    // The outputs are written only once all three copies exist. The caller must release them with
    // NetworkHdFreeServerInterface.
    char *blocks[3] = {heapCopy(tokens[0]), heapCopy(tokens[1]), heapCopy(tokens[2])};
    if (!blocks[0] || !blocks[1] || !blocks[2]) {
        // std::free ignores null, so a partial set is released as it stands. Allocation failure
        // reuses -2, the code for no token.
        NetworkHdFreeServerInterface(blocks[0], blocks[1], blocks[2]);
        return -2;
    }
    *ip = blocks[0];
    *user = blocks[1];
    *password = blocks[2];
    *port = reply.u16(11);
    return 0;
}

BRAMLIN_API void NetworkHdFreeServerInterface(char *ip, char *user, char *password)
{
    // Takes the three blocks handed out by NetworkHdGetServerInterface; any of them may be null.
    std::free(ip);
    std::free(user);
    std::free(password);
}

BRAMLIN_API int32_t NetworkHdGetServerConnectStatus(char **ip, int32_t *port, char **user, char **password,
                                                    uint8_t *status, HdSocket socket)
{
    // The caller supplies three buffers through non-null pointers. Each is filled up to
    // HD_SERVER_TEXT_SIZE, and any null gives -10.
    if (!ip || !*ip || !port || !user || !*user || !password || !*password || !status)
        return -10;
    Request request = Request::control(6, 0x29);
    Reply reply(256);
    const int e = hd::controlExchange(request, reply, 12, {0, -1, -5}, socket);
    if (e)
        return e;
    // This reply is laid out differently from the interface query: the port is at offset 12, the
    // text starts at 14, and the status byte is returned in status.
    const std::string text = replyText(reply, 14);
    const std::vector<std::string> tokens = serverTokens(text.data(), text.size());
    char *buffers[3] = {*ip, *user, *password};
    for (size_t i = 0; i < 3; ++i) {
        // A missing i-th token gives -2 - i (no ip -2, no user -3, no password -4). Earlier
        // buffers have already been written by then.
        if (i >= tokens.size())
            return -2 - static_cast<int32_t>(i);
        hd::boundedText(buffers[i], HD_SERVER_TEXT_SIZE, tokens[i]);
    }
    *status = reply.status();
    *port = reply.u16(12);
    return 0;
}

BRAMLIN_API int32_t NetworkHdSetServerStorSource(uint8_t value, HdSocket socket)
{
    // The value goes out unchecked, and the decoder's status is returned.
    Request request = Request::control(6, 0x2A);
    request.u8(value);
    return statusCommand(request, {0, -1, -5}, socket);
}

BRAMLIN_API int32_t NetworkHdGetServerStorSource(uint8_t *value, HdSocket socket)
{
    if (!value)
        return kNullOut;
    Request request = Request::control(6, 0x2B);
    // The status byte is the storage source.
    return statusQuery(request, {0, -1, -5}, value, socket);
}

BRAMLIN_API int32_t NetworkHdSetVideoOsd(const char *text, uint8_t a, uint8_t b, int32_t window, uint8_t c,
                                         uint16_t x, uint16_t y, HdSocket socket)
{
    // Text longer than 1003 characters gives -1.
    if (!text || std::strlen(text) > 1003)
        return -1;
    Request request = Request::control(6, 0x2C);
    // The frame order is window, c, a, b, x, y, text, which differs from the argument order.
    request.u16(static_cast<uint16_t>(window)).u8(c).u8(a).u8(b).u16(x).u16(y).text(text);
    return statusCommand(request, {0, -2, -3}, socket);
}

// ---- Replay ----

BRAMLIN_API int32_t NetworkHdReplayPlay(uint16_t a, uint16_t b, uint16_t c, const char *text, HdSocket socket)
{
    // Over-long or null text gives -4, outside the range of the kNSE codes.
    if (!text || std::strlen(text) > 110)
        return -4;
    Request request = Request::control(8, 0);
    request.u16(a).u16(b).u16(c).text(text);
    return statusCommand(request, kNSE, socket);
}

BRAMLIN_API int32_t NetworkHdReplayStop(int32_t window, HdSocket socket)
{
    // Codes 2 to 8 of group 8 each carry only the window number, and their reply status is
    // ignored.
    return windowCommand(8, 2, window, socket);
}

BRAMLIN_API int32_t NetworkHdReplayRew(int32_t window, HdSocket socket)
{
    return windowCommand(8, 3, window, socket);
}

BRAMLIN_API int32_t NetworkHdReplayFwd(int32_t window, HdSocket socket)
{
    return windowCommand(8, 4, window, socket);
}

BRAMLIN_API int32_t NetworkHdReplayLast(int32_t window, HdSocket socket)
{
    return windowCommand(8, 5, window, socket);
}

BRAMLIN_API int32_t NetworkHdReplayNext(int32_t window, HdSocket socket)
{
    return windowCommand(8, 6, window, socket);
}

BRAMLIN_API int32_t NetworkHdReplayPause(int32_t window, HdSocket socket)
{
    return windowCommand(8, 7, window, socket);
}

BRAMLIN_API int32_t NetworkHdReplayContinue(int32_t window, HdSocket socket)
{
    return windowCommand(8, 8, window, socket);
}

// ---- Audio ----

BRAMLIN_API int32_t NetworkHdSetAudioConfig(const HdAudioNode *list, HdSocket socket)
{
    // Null gives -4. The list is counted first, and more than 372 nodes gives -5 before any frame
    // is built.
    if (!list)
        return -4;
    size_t nodes = 0;
    for (const HdAudioNode *n = list; n; n = n->next)
        if (++nodes > 372)
            return -5;
    Request request = Request::control(8, 0x11);
    // Every node's raw bytes go back to back in one frame.
    for (const HdAudioNode *n = list; n; n = n->next)
        request.bytes(n->raw, sizeof n->raw);
    return zeroCommand(request, kNSE, socket);
}

BRAMLIN_API int32_t NetworkHdGetAudioVolume(int32_t window, HdSocket socket)
{
    Request request = Request::control(8, 0x12);
    request.u16(static_cast<uint16_t>(window));
    Reply reply(hd::kCommandReply);
    const int e = hd::controlExchange(request, reply, hd::kCommandReply, kNSE, socket);
    // The status byte is passed through hd::decodeVolume.
    return e ? e : hd::decodeVolume(reply.status());
}

BRAMLIN_API int32_t NetworkHdSetAudioVolume(int32_t window, int32_t volume, HdSocket socket)
{
    // The raw byte holds 0 to 27; any other volume would wrap round to another one.
    if (volume < 0 || volume > 27)
        return -4;
    Request request = Request::control(8, 0x13);
    // encodeVolume maps the checked 0 to 27 volume to the byte that is sent.
    request.u16(static_cast<uint16_t>(window)).u8(hd::encodeVolume(volume));
    return zeroCommand(request, kNSE, socket);
}

BRAMLIN_API int32_t NetworkHdGetAudioOnOff(int32_t window, HdSocket socket)
{
    Request request = Request::control(8, 0x14);
    request.u16(static_cast<uint16_t>(window));
    // The status byte is the on/off state, or a negative code.
    return statusCommand(request, kNSE, socket);
}

BRAMLIN_API int32_t NetworkHdSetAudioOnOff(int32_t window, uint8_t on, HdSocket socket)
{
    Request request = Request::control(8, 0x15);
    request.u16(static_cast<uint16_t>(window)).u8(on);
    // on is sent unchecked, and the status is ignored.
    return zeroCommand(request, kNSE, socket);
}

} // extern "C"
