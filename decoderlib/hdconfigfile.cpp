#include "hdconfigfile.h"

#include <cstring>

namespace hd {

namespace {

//                                   read: first len  echo mem later laterEcho | write: full last echo long any   last | del: short echo | window
const FileCodes kWindowCodes     = {-2, -1, -4, -3, -5, -4,   0,   0, -4, -12, true,  false, -25, -4, true};
const FileCodes kInputCodes      = {-5, -1, -4, -3, -5, -4,  -2,  -2, -4, -3,  false, true,  -2,  -4, false};
const FileCodes kLocalInputCodes = {-5, -1, -4, -3, -5, -4,  -2,  -2, -1, -3,  false, false, -2,  -1, false};
const FileCodes kGroupCodes      = {-2, -1, -1, -3, -5, -1,  -2,  -2, -1, -3,  false, false, -2,  -1, false};
const FileCodes kRelationCodes   = {-5, -1, -4, -3, -5, -4,  -2,  -2, -4, -1,  false, false, -2,  -4, false};
const FileCodes kModeCodes       = {-2, -1, -4, -3, -5, -4,  -2,  -2, -4, -3,  false, false, -2,  -4, false};

// The first reply holds "[[" in its text from byte 7 up to the first zero byte.
bool hasDoubleBracket(const Reply &reply)
{
    for (uint32_t i = 7; i + 1 < reply.length(); ++i) {
        if (reply.at(i) == 0)
            return false;
        if (reply.at(i) == '[' && reply.at(i + 1) == '[')
            return true;
    }
    return false;
}

bool isEmptyFile(const Reply &reply)
{
    return reply.payloadLength() == 9 && reply.status() <= 1;
}

void appendPayload(const Reply &reply, std::string &text)
{
    const uint32_t length = reply.length();
    if (length > kHeaderSize)
        text.append(reinterpret_cast<const char *>(reply.data()) + kHeaderSize, length - kHeaderSize);
}

} // namespace

const FileCodes &fileCodes(FileType type)
{
    switch (type) {
    case kWindowFile: return kWindowCodes;
    case kInputFile: return kInputCodes;
    case kLocalInputFile: return kLocalInputCodes;
    case kInputGroupFile: return kGroupCodes;
    case kRelationFile: return kRelationCodes;
    case kModeFile: break;
    }
    return kModeCodes;
}

int readConfigFile(FileType type, HdSocket socket, std::string &text, bool &empty)
{
    const FileCodes &codes = fileCodes(type);
    text.clear();
    empty = false;
    Request request = Request::data(2, type);
    Reply reply(kFileReadCapacity);
    reply.checkEchoItself();
    const int r = reply.exchange(request, socket);
    if (reply.tooLarge())
        return codes.lengthOver;
    if (r < static_cast<int>(kHeaderSize))
        return codes.firstShort;
    if (reply.wrongCommand()) // another command's answer, even one that looks like an empty file
        return codes.wrongEcho;
    if (codes.windowChecks) {
        if (isEmptyFile(reply)) {
            empty = true;
            return 0;
        }
        if (!hasDoubleBracket(reply))
            return codes.wrongEcho;
    }
    if (reply.payloadLength() > kFileMaxL)
        return codes.lengthOver;
    if (!reply.echoesData(2, type))
        return codes.wrongEcho;
    if (!codes.windowChecks && isEmptyFile(reply)) {
        empty = true;
        return 0;
    }
    const uint32_t count = reply.packetCount();
    if (count == 0)
        return codes.wrongEcho; // nothing to reassemble into
    try {
        text.reserve(static_cast<size_t>(count) * kFilePayload + 1);
    } catch (...) {
        return codes.noMemory;
    }
    appendPayload(reply, text);
    // A bad further packet leaves the rest of the reply, however long, on its way: the connection
    // is dropped so that no later call takes one of them for its answer.
    auto broken = [&](int code) {
        dropConnection(socket);
        text.clear();
        return code;
    };
    for (uint32_t packet = 2; packet <= count; ++packet) {
        const int n = reply.next(socket);
        if (reply.tooLarge())
            return broken(codes.lengthOver);
        if (n < static_cast<int>(kHeaderSize))
            return broken(codes.laterShort);
        if (!reply.echoesData(2, type))
            return broken(codes.laterWrongEcho);
        appendPayload(reply, text);
    }
    // More than announced (a count byte that wrapped round, say, or a frame after a one-packet
    // file): the text is cut short, or the next call would take the rest for its answer.
    if (reply.followedByMore(socket)) {
        text.clear();
        return codes.laterShort;
    }
    // The reassembled text ends at its first NUL, as a C text would.
    const size_t nul = text.find('\0');
    if (nul != std::string::npos)
        text.resize(nul);
    return 0;
}

int sendConfigFile(FileType type, const std::string &text, HdSocket socket)
{
    const FileCodes &codes = fileCodes(type);
    const size_t n = text.size();
    if (n == 0)
        return 0;
    const size_t count = n / kFilePayload + (n % kFilePayload ? 1 : 0);
    if (count > kFileMaxPackets)
        return codes.writeTooLong;
    int status = 0;
    size_t offset = 0;
    for (size_t index = 1; index <= count; ++index) {
        const size_t chunk = std::min<size_t>(kFilePayload, n - offset);
        const bool full = n - offset > kFilePayload;
        Request request = Request::data(1, type, static_cast<uint8_t>(count), static_cast<uint8_t>(index));
        request.bytes(text.data() + offset, chunk);
        offset += chunk;
        Reply reply(16);
        reply.checkEchoItself();
        const int r = reply.exchange(request, socket);
        if (r < static_cast<int>(kCommandReply)) {
            if (codes.writeShortFull == 0)
                return r - (full ? 100 : 60);
            return full ? codes.writeShortFull : codes.writeShortLast;
        }
        if (!reply.echoesData(1, type))
            return codes.writeWrongEcho;
        status = reply.status();
        if (codes.stopOnAnyStatus ? status != 0 : status > 1)
            return status;
    }
    return codes.returnLastStatus ? status : 0;
}

int deleteConfigFile(FileType type, HdSocket socket)
{
    const FileCodes &codes = fileCodes(type);
    Request request = Request::data(1, type, 1, 1);
    request.u8(0);
    Reply reply(16);
    reply.checkEchoItself();
    const int r = reply.exchange(request, socket);
    if (r < static_cast<int>(kCommandReply))
        return codes.deleteShort;
    if (!reply.echoesData(1, type))
        return codes.deleteWrongEcho;
    return reply.status();
}

} // namespace hd
