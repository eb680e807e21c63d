// Queries that hand out records and lists, and the allocation and free functions.
#include "hdcodec.h"
#include "hdtext.h"
#include "hdtransport.h"

#include <cstdlib>
#include <cstring>
#include <string>

using hd::Reply;
using hd::Request;

namespace {

// Allocates one node with calloc, so every field, including next and any pointer fields, starts
// zeroed; it returns null when allocation fails, and each caller turns that into its own error
// code.
template <typename Node>
Node *newNode()
{
    return static_cast<Node *>(std::calloc(1, sizeof(Node)));
}

// Reads next before freeing each node, so the walk never touches freed memory; a null list does
// nothing. Only the nodes are freed, so node types that own heap fields use their own freers.
template <typename Node>
void freeChain(Node *list)
{
    while (list) {
        Node *next = list->next;
        std::free(list);
        list = next;
    }
}

// A list built in order.
template <typename Node>
struct Chain {
    // Both ends start null; append writes through tail->next, or through head when the list is
    // empty, so nodes end up linked in call order. It never clears the new node's next and relies
    // on newNode having zeroed it.
    Node *head = nullptr;
    Node *tail = nullptr;
    void append(Node *n)
    {
        (tail ? tail->next : head) = n;
        tail = n;
    }
};

// Callers may pass a null err, and the code is then dropped.
void setErr(int32_t *err, int32_t code)
{
    if (err)
        *err = code;
}

// Text limits of the working text of a query.
constexpr size_t kWorkingText = 2001;
// The input search uses this larger limit as its splitter's text limit; every other query here
// passes kWorkingText.
constexpr size_t kWorkingTextInputs = 2021;

// capacity sizes the Reply buffer, minimum is the smallest exchange result accepted once the
// answer is not empty, and emptyL1/emptyL2 are payload lengths that mean "no records". For
// example, the window-state shape {4, 30011, 11, 8, 8, ...} turns a payload length of 8 into
// result 0 with an empty list.
struct QueryShape {
    uint8_t object;
    uint32_t capacity;
    int minimum;
    int emptyL1;   // L of an empty answer, -1 for none
    int emptyL2;
    char separator;
    size_t textLimit;
};

// Runs a query (operation 3): request, empty answer, packets, records. parse returns false when
// it could not build a record (allocation failure).
int runQuery(Request &request, const QueryShape &q, HdSocket socket, const hd::RecordSplitter::Sink &parse)
{
    Reply reply(q.capacity);
    const int r = reply.exchange(request, socket);
    // An empty answer may be shorter than the minimum of a reply with records.
    const int l = reply.payloadLength();
    // The empty check comes before the minimum check, so a header-sized reply with an empty length
    // succeeds with no records instead of failing with -8.
    if (r >= static_cast<int>(hd::kHeaderSize) && (l == q.emptyL1 || l == q.emptyL2))
        return 0;
    if (r < q.minimum)
        return -8;
    hd::RecordSplitter splitter(q.separator, q.textLimit);
    // Each packet's bytes from offset 12 go to one splitter shared by all packets, and finish runs
    // once after the last packet. A parse failure inside a packet gives -8, while forEachPacket's
    // own failures return as given, with -11 passed in as its code.
    const int e = hd::forEachPacket(reply, socket, -11, [&](const Reply &packet) {
        const uint32_t length = packet.length();
        const uint32_t from = 12;
        if (length > from && !splitter.append(packet.data() + from, length - from, parse))
            return -8;
        return 0;
    });
    if (e)
        return e;
    return splitter.finish(parse) ? 0 : -8;
}

// The list a query built, or null (the list freed) when it failed; *err gets the query's result.
template <typename Node>
Node *queryResult(Chain<Node> &list, int e, int32_t *err)
{
    // On any non-zero result, the records built so far are freed and the caller gets null. On
    // success, a null head just means there were no records, and *err is 0.
    setErr(err, e);
    if (e) {
        freeChain(list.head);
        return nullptr;
    }
    return list.head;
}

// Fields of a record split at sep; a field whose separator never comes runs to the record's end.
struct FieldReader {
    // next returns the text before the first sep and keeps what follows it. When no sep remains,
    // rest becomes empty, so later calls return empty fields; "a:b" yields "a", then "b", then "".
    std::string_view rest;
    char sep;
    std::string_view next()
    {
        const size_t at = rest.find(sep);
        std::string_view field = rest.substr(0, at);
        rest = at == std::string_view::npos ? std::string_view() : rest.substr(at + 1);
        return field;
    }
};

// Element 0, the year, is not checked here. The day is only held to 1..31 whatever the month, so
// 31 February passes; the values are unsigned, so negatives cannot occur.
bool validTime(const uint32_t t[6])
{
    return t[1] >= 1 && t[1] <= 12 && t[2] >= 1 && t[2] <= 31 && t[3] <= 23 && t[4] <= 59 && t[5] <= 59;
}

// Information request (operation 9) for record `object`; socket taken as a 32-bit value. False
// with *err set when there is none to read: 0 for a socket that is not one, -8 when the decoder
// gives no record.
bool readInfo(uint8_t object, int32_t socket, Reply &reply, int32_t *err)
{
    // A non-positive socket sends nothing and reports 0, so the caller's null return is not marked
    // as an error.
    if (socket <= 0) {
        setErr(err, 0);
        return false;
    }
    Request request = Request::data(9, object);
    if (reply.exchange(request, socket) < 11) {
        setErr(err, -8);
        return false;
    }
    return true;
}

} // namespace

extern "C" {

// ---- Queries ----

BRAMLIN_API HdWindowStateNode *NetworkHdGetWindowsState(int32_t *err, HdSocket socket)
{
    // Records are split at ',' and their fields at ':'. Each record becomes one node, appended in
    // the order it arrived.
    Chain<HdWindowStateNode> list;
    Request request = Request::data(3, 4);
    const int e = runQuery(request, {4, 30011, 11, 8, 8, ',', kWorkingText}, socket, [&](std::string_view rec) {
        HdWindowStateNode *n = newNode<HdWindowStateNode>();
        if (!n)
            return false;
        FieldReader f{rec, ':'};
        n->window = hd::looseDecimal(f.next());
        n->input = hd::looseDecimal(f.next());
        n->stream = hd::looseDecimal(f.next());
        const std::string_view res = f.next();
        // A resolution field of 10 or more characters is replaced by "0*0" rather than cut short.
        hd::boundedCopy(n->resolution, sizeof n->resolution, res.size() < 10 ? res : std::string_view("0*0"));
        // One state character, then an optional ":" and the sixth value.
        if (!f.rest.empty()) {
            // The state is the first character minus '0', so "3" gives 3, and a non-digit
            // character wraps in the byte. The sixth value is read only from offset 2, past the
            // ':'.
            n->state = static_cast<uint8_t>(f.rest[0] - '0');
            if (f.rest.size() > 1 && f.rest[1] == ':')
                n->sixth = hd::looseDecimal(f.rest.substr(2));
        }
        list.append(n);
        return true;
    });
    return queryResult(list, e, err);
}

BRAMLIN_API HdSearchInputNode *NetworkHdSearchInput(int32_t *err, HdSocket socket)
{
    Chain<HdSearchInputNode> list;
    Request request = Request::data(3, 2);
    // This shape passes -1 for both empty lengths and needs at least 13 bytes. Records are
    // separated by ';' and fields by ','.
    const int e = runQuery(request, {2, 1011, 13, -1, -1, ';', kWorkingTextInputs}, socket, [&](std::string_view rec) {
        HdSearchInputNode *n = newNode<HdSearchInputNode>();
        if (!n)
            return false;
        FieldReader f{rec, ','};
        hd::boundedText(n->name, sizeof n->name, f.next());
        n->number = hd::looseDecimal(f.next());
        list.append(n);
        return true;
    });
    return queryResult(list, e, err);
}

BRAMLIN_API HdSearchInputExtNode *NetworkHdSearchInputExt(int32_t *err, uint8_t parameter, HdSocket socket)
{
    // A zero socket fails with -13 before any request is sent.
    if (socket == 0) {
        setErr(err, -13);
        return nullptr;
    }
    Chain<HdSearchInputExtNode> list;
    Request request = Request::data(3, 1);
    request.u8(parameter);
    // The parameter byte follows the object byte in the request.
    const int e = runQuery(request, {1, 200, 13, 9, 9, ';', kWorkingText}, socket, [&](std::string_view rec) {
        HdSearchInputExtNode *n = newNode<HdSearchInputExtNode>();
        if (!n)
            return false;
        FieldReader f{rec, ','};
        hd::boundedText(n->name, sizeof n->name, f.next());
        n->numberA = hd::looseDecimal(f.next());
        n->numberB = hd::looseDecimal(f.next());
        // A value past the byte keeps the most the byte holds, not what a wrap would leave.
        n->small = static_cast<uint8_t>(std::min<uint32_t>(hd::looseDecimal(f.next()), 255));
        list.append(n);
        return true;
    });
    return queryResult(list, e, err);
}

BRAMLIN_API HdRecordNode *NetworkHdRecordSearch(int32_t *err, int32_t unused, uint16_t numberA, uint16_t numberB,
                                                uint8_t kind, const uint32_t begin[6], const uint32_t end[6],
                                                HdSocket socket)
{
    (void)unused;
    // A zero socket reports 0 with null, the same as an answer with no records.
    if (socket == 0) {
        setErr(err, 0);
        return nullptr;
    }
    // A year goes out as one byte (the year minus 2000): outside 2000 to 2255 it would name
    // another year.
    auto validYear = [](uint32_t year) { return year >= 2000 && year <= 2255; };
    // -24 covers null arrays, years outside 2000..2255 and any field that validTime rejects.
    if (!begin || !end || !validYear(begin[0]) || !validYear(end[0]) || !validTime(begin) || !validTime(end)) {
        setErr(err, -24);
        return nullptr;
    }
    Request request = Request::data(3, 3);
    request.u16(numberA).u16(numberB).u8(kind);
    for (const uint32_t *t : {begin, end}) {
        // The year becomes (year & 0xFF) + 48, kept in a byte. For 2024: 232 + 48 = 280, which is
        // 24 in the byte; 2000 gives 0 and 2255 gives 255.
        request.u8(static_cast<uint8_t>((t[0] & 0xFF) + 48));
        // Month through second go out as one byte each, and validTime keeps every one of them
        // below 256.
        for (int i = 1; i < 6; ++i)
            request.u8(static_cast<uint8_t>(t[i]));
    }
    Chain<HdRecordNode> list;
    // Each record is copied whole into the node's text, with no field splitting.
    const int e = runQuery(request, {3, 1011, 11, 8, 9, ',', kWorkingText}, socket, [&](std::string_view rec) {
        HdRecordNode *n = newNode<HdRecordNode>();
        if (!n)
            return false;
        hd::boundedText(n->text, sizeof n->text, rec);
        list.append(n);
        return true;
    });
    return queryResult(list, e, err);
}

BRAMLIN_API HdUserNode *NetworkHdGetUserInfoConfigFile(int32_t *err, HdSocket socket)
{
    constexpr uint32_t kCapacity = 30011;
    constexpr uint32_t kMaxL = 30008;
    constexpr size_t kPerPacket = 30000;

    // The first node is allocated before any request, so an allocation failure returns -3 without
    // touching the connection. fail frees it along with every node linked after it.
    HdUserNode *first = newNode<HdUserNode>();
    if (!first) {
        setErr(err, -3);
        return nullptr;
    }
    auto fail = [&](int32_t code) -> HdUserNode * {
        NetworkHdFreeUserList(first);
        setErr(err, code);
        return nullptr;
    };

    Request request = Request::data(3, 0);
    Reply reply(kCapacity);
    const int r = reply.exchange(request, socket);
    // A failed exchange gives -1 when the reply did not fit and -2 otherwise. A reply of 10 bytes
    // or fewer, or a declared payload above kMaxL, gives -1.
    if (r < 0)
        return fail(reply.tooLarge() ? -1 : -2);
    if (r <= 10 || reply.payloadLength() > kMaxL)
        return fail(-1);
    if (!reply.echoesData(3, 0))
        return fail(-2);

    const size_t packets = reply.packetCount();
    // Text is capped at 30000 bytes per announced packet, and a count of 0 is treated as 1, so 3
    // packets allow up to 90000 bytes.
    const size_t limit = (packets ? packets : 1) * kPerPacket;
    std::string text;
    // The appended amount is clipped to what the cap still allows. The inner min keeps the
    // subtraction from wrapping once text has reached the limit.
    auto take = [&](uint32_t from) {
        if (reply.length() > from)
            text.append(reinterpret_cast<const char *>(reply.data() + from),
                        std::min<size_t>(reply.length() - from, limit - std::min(limit, text.size())));
    };
    // The first packet's text starts at byte 12 and every further packet's at byte 11; packets 2
    // through the announced count are read one at a time.
    take(12);
    for (size_t index = 2; index <= packets; ++index) {
        const int n = reply.next(socket);
        if (n < 0 || !reply.echoesData(3, 0)) {
            // A bad further packet: where the reply ends is not known any more.
            hd::dropConnection(socket);
            return fail(n < 0 && reply.tooLarge() ? -1 : -2);
        }
        take(11);
    }
    // Data beyond the announced packets fails the whole call with -2.
    if (reply.followedByMore(socket))
        return fail(-2);
    // Cuts the text at its first NUL byte, so anything after it is ignored.
    text = text.substr(0, strnlen(text.c_str(), text.size()));

    HdUserNode *node = first;
    HdUserNode *tail = nullptr;
    for (std::string_view record : hd::splitKeepEmpty(text, ';')) {
        // An empty record (a trailing ";", or no text at all) is no user.
        if (record.empty())
            continue;
        // The first non-empty record fills the node allocated up front, and each later record gets
        // a new one.
        if (!node) {
            node = newNode<HdUserNode>();
            if (!node)
                return fail(-3);
        }
        const std::vector<std::string_view> fields = hd::splitKeepEmpty(record, ',');
        if (fields.size() > 0)
            node->id = static_cast<uint32_t>(hd::toInt(fields[0]));
        if (fields.size() > 1) {
            node->name = static_cast<char *>(std::malloc(fields[1].size() + 1));
            if (!node->name) {
                // The failing node is not linked yet, so it is freed here unless it is first,
                // which fail frees; this keeps first from being freed twice.
                if (node != first)
                    NetworkHdFreeUserList(node);
                return fail(-3);
            }
            hd::boundedCopy(node->name, fields[1].size() + 1, fields[1]);
        }
        if (fields.size() > 2)
            node->type = static_cast<uint32_t>(hd::toInt(fields[2]));
        if (fields.size() > 3) {
            // Splits the rights value into six decimal digits: 123456 gives 1, 2, 3, 4, 5, 6, and
            // 42 gives 0, 0, 0, 0, 4, 2.
            int32_t rights = hd::toInt(fields[3]);
            const int32_t div[6] = {100000, 10000, 1000, 100, 10, 1};
            for (int k = 0; k < 6; ++k) {
                const int32_t v = k == 0 ? rights / div[0] : (rights % div[k - 1]) / div[k];
                node->rights[k] = static_cast<uint32_t>(v);
            }
        }
        // A node is linked only after all its fields are filled, and node is reset so the next
        // record allocates a fresh one.
        if (tail)
            tail->next = node;
        tail = node;
        node = nullptr;
    }
    setErr(err, 0);
    // Text with no user at all frees the preallocated node and returns null with *err 0, which
    // tells it apart from the failures above.
    if (!tail) { // no user at all
        NetworkHdFreeUserList(first);
        return nullptr;
    }
    return first;
}

BRAMLIN_API char *NetworkHdGetVersion(int32_t *err, int32_t socket)
{
    Reply reply(100);
    if (!readInfo(0, socket, reply, err))
        return nullptr;
    // The version is every byte after offset 11, copied into a malloc block with a NUL added.
    const size_t n = reply.length() - 11;
    char *text = static_cast<char *>(std::malloc(n + 1));
    if (!text) {
        setErr(err, -8);
        return nullptr;
    }
    std::memcpy(text, reply.data() + 11, n);
    text[n] = '\0';
    setErr(err, 0);
    return text;
}

BRAMLIN_API HdDeviceInfo *NetworkHdGetDeviceInfo(int32_t *err, int32_t socket)
{
    Reply reply(100);
    if (!readInfo(1, socket, reply, err))
        return nullptr;
    HdDeviceInfo *info = static_cast<HdDeviceInfo *>(std::malloc(sizeof(HdDeviceInfo)));
    if (!info) {
        setErr(err, -8);
        return nullptr;
    }
    // Byte 11 is the status, bytes 12..27 the raw field and byte 28 the flags; flagsShifted is
    // that same byte shifted right by one.
    info->status = reply.at(11);
    info->flags = reply.at(28);
    info->flagsShifted = static_cast<uint8_t>(reply.at(28) >> 1);
    for (int i = 0; i < 16; ++i)
        info->raw[i] = reply.at(12 + i);
    setErr(err, 0);
    return info;
}

BRAMLIN_API HdAudioNode *NetworkHdGetAudioConfig(int32_t *err, HdSocket socket)
{
    Request request = Request::control(8, 16);
    Reply reply(1500);
    reply.checkEchoItself();
    const int r = reply.exchange(request, socket);
    // Fewer than 12 bytes fails with -1. 12 to 18 bytes means no entries and gives null with *err
    // 0, and a reply that does not echo the command gives -3.
    if (r < 12) {
        setErr(err, -1);
        return nullptr;
    }
    if (r < 19) {
        setErr(err, 0);
        return nullptr;
    }
    if (!reply.echoes(8, 16)) {
        setErr(err, -3);
        return nullptr;
    }
    // Each entry takes 8 bytes starting at offset 11, after 8 bytes of the payload: a payload of
    // 24 gives two entries, at 11 and 19.
    const size_t count = (reply.payloadLength() - 8u) / 8u;
    if (count == 0) {
        setErr(err, 0);
        return nullptr;
    }
    // All entries share one calloc block, with next pointing inside it, so
    // NetworkHdFreeAudioConfig releases the list with one free and freeChain must not be used.
    // Indexes start at 1.
    HdAudioNode *block = static_cast<HdAudioNode *>(std::calloc(count, sizeof(HdAudioNode)));
    if (!block) {
        setErr(err, -5);
        return nullptr;
    }
    for (size_t k = 0; k < count; ++k) {
        const uint32_t at = 11 + 8 * static_cast<uint32_t>(k);
        HdAudioNode &n = block[k];
        n.index = static_cast<uint8_t>(k + 1);
        for (int i = 0; i < 4; ++i)
            n.raw[i] = reply.at(at + i);
        n.volumeA = hd::decodeVolume(reply.at(at + 4));
        n.volumeB = hd::decodeVolume(reply.at(at + 5));
        n.switchA = reply.at(at + 6) != 0;
        n.switchB = reply.at(at + 7) != 0;
        n.next = k + 1 < count ? &block[k + 1] : nullptr;
    }
    setErr(err, 0);
    return block;
}

} // extern "C"

namespace {

template <typename Block>
void freeIpBlocks(Block *list)
{
    // Each block's entry chain is freed before the block that holds it.
    while (list) {
        Block *next = list->next;
        freeChain(list->entries);
        std::free(list);
        list = next;
    }
}

HdIpEntry *readEntries(const Reply &reply, uint32_t from, bool *ok)
{
    Chain<HdIpEntry> entries;
    // Entries are 8 bytes each, from the given offset to the reply's end. On allocation failure,
    // *ok turns false and the entries read so far are still returned, so the caller can free them
    // with the block.
    for (uint32_t at = from; at < reply.length(); at += 8) {
        HdIpEntry *e = newNode<HdIpEntry>();
        if (!e) {
            *ok = false;
            break;
        }
        for (uint32_t i = 0; i < 8; ++i)
            e->raw[i] = reply.at(at + i);
        entries.append(e);
    }
    return entries.head;
}

// Network settings blocks of one answer, at most: a block per network port, and a decoder has a
// handful of them.
constexpr int kMaxIpBlocks = 32;

// Asks for the network settings block by block while the decoder says more follow; a decoder that
// still says so after kMaxIpBlocks blocks fails the call with -2.
template <typename Block, typename Fill>
Block *readIpBlocks(int32_t *err, uint8_t group, uint8_t code, uint32_t entriesFrom, HdSocket socket, Fill fill,
                    void (*freeList)(Block *))
{
    Chain<Block> list;
    // The first request sends 0; every later one sends 1 to ask for the next block.
    uint8_t again = 0;
    for (int blocks = 0;; ++blocks) {
        if (blocks == kMaxIpBlocks) {
            freeList(list.head);
            setErr(err, -2);
            return nullptr;
        }
        Request request = Request::control(group, code);
        request.u8(again);
        Reply reply(191);
        // Each reply must give at least 24 bytes; otherwise everything gathered so far is freed
        // and the result is -1.
        if (reply.exchange(request, socket) < 24) {
            freeList(list.head);
            setErr(err, -1);
            return nullptr;
        }
        Block *block = static_cast<Block *>(std::calloc(1, sizeof(Block)));
        bool ok = block != nullptr;
        if (ok) {
            fill(*block, reply);
            block->entries = readEntries(reply, entriesFrom, &ok);
            // The block is appended before ok is checked, so a partial entry chain is freed
            // through the list. For example, if more is set on the first two replies only, three
            // blocks are returned.
            list.append(block);
        }
        if (!ok) {
            freeList(list.head);
            setErr(err, -1);
            return nullptr;
        }
        if (block->more == 0) {
            setErr(err, 0);
            return list.head;
        }
        again = 1;
    }
}

} // namespace

extern "C" {

BRAMLIN_API HdIpData *NetworkHdGetIpaddr(int32_t *err, HdSocket socket)
{
    // Group 6, code 2: byte 11 is the more flag, the address starts at byte 12 and entries start
    // at byte 32.
    return readIpBlocks<HdIpData>(err, 6, 2, 32, socket, [](HdIpData &b, const Reply &r) {
        b.more = r.at(11);
        for (uint32_t i = 0; i < sizeof b.address; ++i)
            b.address[i] = r.at(12 + i);
    }, NetworkHdFreeIpData);
}

BRAMLIN_API HdIpDataExt *NetworkHdGetIpaddrExt(int32_t *err, HdSocket socket)
{
    // Group 9, code 1: entries start at byte 38, and port is always set to 9881 rather than read
    // from the reply.
    return readIpBlocks<HdIpDataExt>(err, 9, 1, 38, socket, [](HdIpDataExt &b, const Reply &r) {
        b.more = r.at(11);
        b.port = 9881;
        for (uint32_t i = 0; i < sizeof b.raw; ++i)
            b.raw[i] = r.at(12 + i);
    }, NetworkHdFreeIpDataExt);
}

BRAMLIN_API HdVideoOutput *NetworkHdGetVideoOutput(int32_t *err, HdSocket socket)
{
    // This needs the full 19 bytes, and the output is the 8 bytes from offset 11. Both a short
    // reply and an allocation failure give -1.
    Request request = Request::control(6, 0x19);
    Reply reply(19);
    if (reply.exchange(request, socket) < 19) {
        setErr(err, -1);
        return nullptr;
    }
    HdVideoOutput *out = static_cast<HdVideoOutput *>(std::malloc(sizeof(HdVideoOutput)));
    if (!out) {
        setErr(err, -1);
        return nullptr;
    }
    for (int i = 0; i < 8; ++i)
        out->raw[i] = reply.at(11 + i);
    setErr(err, 0);
    return out;
}

// ---- Memory ----

static void freeBlock(void *block)
{
    std::free(block);
}

// These lists own no heap fields, so freeing the nodes releases everything.
BRAMLIN_API void NetworkHdFreeWindowsStateList(HdWindowStateNode *list) { freeChain(list); }
BRAMLIN_API void NetworkHdFreeSearchInputList(HdSearchInputNode *list) { freeChain(list); }
BRAMLIN_API void NetworkHdFreeSearchInputListExt(HdSearchInputExtNode *list) { freeChain(list); }
BRAMLIN_API void NetworkHdFreeRecordSearch(HdRecordNode *list) { freeChain(list); }

// Frees name and password before each node. Nothing here sets password, so it stays null from
// calloc, and free accepts null.
BRAMLIN_API void NetworkHdFreeUserList(HdUserNode *list)
{
    while (list) {
        HdUserNode *next = list->next;
        std::free(list->name);
        std::free(list->password);
        std::free(list);
        list = next;
    }
}

// Each of these is a single malloc or calloc block, freed at once.
BRAMLIN_API void NetworkHdFreeDeviceInfo(HdDeviceInfo *info) { freeBlock(info); }
BRAMLIN_API void NetworkHdFreeAudioConfig(HdAudioNode *block) { freeBlock(block); }
BRAMLIN_API void NetworkHdFreeVideoOutput(HdVideoOutput *output) { freeBlock(output); }
BRAMLIN_API void NetworkHdFreeDecodability(uint8_t *block) { freeBlock(block); }

BRAMLIN_API void NetworkHdFreeIpData(HdIpData *list) { freeIpBlocks(list); }
BRAMLIN_API void NetworkHdFreeIpDataExt(HdIpDataExt *list) { freeIpBlocks(list); }

// Blocks from NetworkHdMalloc are freed with NetworkHdFree, which also fits the version text.
BRAMLIN_API void *NetworkHdMalloc(uint32_t size) { return std::malloc(size); }
BRAMLIN_API void NetworkHdFree(void *block) { std::free(block); }

// These blocks come from malloc, so their contents are not zeroed.
BRAMLIN_API struct HdCanvas *NetworkHdMallocCanvas(void)
{
    return static_cast<struct HdCanvas *>(std::malloc(24));
}

BRAMLIN_API struct HdWinListNode *NetworkHdMallocWinList(void)
{
    return static_cast<struct HdWinListNode *>(std::malloc(24));
}

BRAMLIN_API struct HdInputTurningNode *NetworkHdMallocInputTurningList(void)
{
    return static_cast<struct HdInputTurningNode *>(std::malloc(40));
}

} // extern "C"
