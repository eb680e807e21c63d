/*
 * Reads the server's organisation XML into a tree of CFL nodes (departments, devices, decoders,
 * domains, channels, alarms) and decodes the rights strings attached to devices and decoders.
 * Parse checks the text's length and nesting, then parseText has TinyXML build a document and
 * walks it through parseChildren, which recurses into departments and hands devices, domains and
 * decoders to their readers. An element that lacks a required attribute is left out and noted by
 * skip, while its siblings are still read. While a parse runs, every CFL node comes from the
 * document's own bump pool through the thread-local t_readerPool. A node's destructor still runs
 * on delete, but pooled memory is only released with the pool, so the tree has to be cleared
 * before the pool is destroyed.
 */
#include "florganization.h"
#include "gbtextcut.h"
#include "safestring.h"
#include "bulkmemory.h"
#include "xmlnesting.h"
#include "xmlread.h"

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <tinyxml.h>
#include <vector>

// ---- small readers ------------------------------------------------------------------------

namespace {

// Matches the same six characters that isspace accepts in the C locale, with no dependence on the
// current locale.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Decimal number from the start of the text: leading white space and a sign allowed, stops at
// the first other character, no digits gives 0. Saturates at the 32-bit range.
int readInt(const char *s)
{
    // A null text, as from a missing attribute, reads as 0.
    if (!s)
        return 0;
    while (isSpace(*s))
        ++s;
    bool neg = false;
    // Only one sign is taken; "--5" reads as 0 because no digit follows the first sign.
    if (*s == '+' || *s == '-')
        neg = (*s++ == '-');
    long long v = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
        v = v * 10 + (*s - '0');
        // Capping at INT_MAX + 1 keeps long digit runs from overflowing and still lets
        // "-2147483648" come out exactly as INT_MIN; "99999999999" stops at 2147483648.
        if (v > (long long)INT_MAX + 1)
            v = (long long)INT_MAX + 1;
    }
    if (neg)
        v = -v;
    // Only the positive side can exceed the range now: "99999999999" gives INT_MAX, "-99999999999"
    // gives INT_MIN.
    if (v > INT_MAX)
        v = INT_MAX;
    return int(v);
}

// Unsigned counterpart of readInt: leading white space and a plus sign are allowed, a minus sign
// gives 0 because no digit follows it, and the value saturates at UINT64_MAX.
uint64_t readU64(const char *s)
{
    if (!s)
        return 0;
    while (isSpace(*s))
        ++s;
    if (*s == '+')
        ++s;
    uint64_t v = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
        const uint64_t d = uint64_t(*s - '0');
        // Tests whether v * 10 + d would pass UINT64_MAX before computing it; v =
        // 1844674407370955161 with d = 6 exceeds (UINT64_MAX - 6) / 10 = 1844674407370955160, so
        // the result saturates.
        if (v > (UINT64_MAX - d) / 10) {
            v = UINT64_MAX;
            break;
        }
        v = v * 10 + d;
    }
    return v;
}

// TinyXML returns null for an absent attribute, so a missing number reads as 0.
int intAttr(const TiXmlElement *el, const char *name) { return readInt(el->Attribute(name)); }

// The server's texts are GB18030: one cut to its field ends between characters.
template <size_t N>
void textAttr(char (&field)[N], const TiXmlElement *el, const char *name)
{
    gbtext::copyField(field, el->Attribute(name));
}

// The first of the names that the element lacks, or null.
const char *firstMissing(const TiXmlElement *el, std::initializer_list<const char *> names)
{
    // The order of the names decides which missing one is reported when several are absent.
    for (const char *n : names)
        if (!el->Attribute(n))
            return n;
    return nullptr;
}

} // namespace

int flReadInt(const char *text) { return readInt(text); }

// ---- rights -------------------------------------------------------------------------------

bool FLRights::key(int k) const
{
    // Key 0 is set by any non-empty rights piece; keys 1 to 10 map to codes, with key 2 reading
    // 9003 and key 4 reading 9002, so keys do not follow code order.
    switch (k) {
    case 0: return hasRights != 0;
    case 1: return r9001 != 0;
    case 2: return r9003 != 0;
    case 3: return r9004 != 0;
    case 4: return r9002 != 0;
    case 5: return r9005 != 0;
    case 6: return r9006 != 0;
    case 7: return r9007 != 0;
    case 8: return r9008 != 0;
    case 9: return r9009 != 0;
    case 10: return r9010 != 0;
    default: return false;
    }
}

// Keys 0, 5 and 6 have no per-channel table and give null.
const unsigned char *FLRights::channelTable(int k) const
{
    switch (k) {
    case 1: return ch9001;
    case 2: return ch9003;
    case 3: return ch9004;
    case 4: return ch9002;
    case 7: return ch9007;
    case 8: return ch9008;
    case 9: return ch9009;
    case 10: return ch9010;
    default: return nullptr;
    }
}

// Marks the 1-based channel numbers of a comma-separated list in table (entry n - 1);
// "1,3,12345,0" marks entries 0 and 2 only, as too-long and out-of-range numbers are dropped.
static void markChannels(const char *list, const char *end, unsigned char *table)
{
    char num[5];
    int len = 0;
    bool tooLong = false;
    // num holds at most four characters plus the terminator that finish writes.
    auto finish = [&] {
        num[len] = 0;
        if (len > 0 && !tooLong) {
            // Text that is not a number reads as 0 and is dropped by the n >= 1 test.
            const int n = readInt(num);
            if (table && n >= 1 && n <= FLRights::ChannelSlots)
                table[n - 1] = 1;
        }
        len = 0;
        tooLong = false;
    };
    for (const char *p = list; p < end; ++p) {
        if (*p == ',') {
            finish();
        } else if (len == 4) {
            // A fifth character: no channel has such a number, and no part of it is one.
            tooLong = true;
        } else {
            num[len++] = *p;
        }
    }
    // The last number has no comma after it.
    finish();
}

// The text is a list of pieces separated by '$', each "code" or "code:channels". The result is
// zeroed first, so a null text yields no rights at all.
bool CFLOrganization::parseRights(const char *text, FLRights *r)
{
    if (!r)
        return false;
    std::memset(r, 0, sizeof(*r));
    if (!text)
        return false;
    const char *p = text;
    while (*p) {
        const char *end = std::strchr(p, '$');
        if (!end)
            end = p + std::strlen(p);
        // Empty pieces, as in "$$", are skipped; any non-empty one sets hasRights even when its
        // code is unknown.
        if (end > p) {
            r->hasRights = 1;
            const char *colon = static_cast<const char *>(std::memchr(p, ':', size_t(end - p)));
            const char *codeEnd = colon ? colon : end;
            // A code of up to 15 characters fits code[16] with its terminator.
            if (codeEnd - p <= 15) {
                char code[16];
                std::memcpy(code, p, size_t(codeEnd - p));
                code[codeEnd - p] = 0;
                int *flag = nullptr;
                unsigned char *table = nullptr;
                // "9001:1,2" reads code 9001, sets r9001 and marks ch9001 entries 0 and 1.
                switch (readInt(code)) {
                case 9001: flag = &r->r9001; table = r->ch9001; break;
                case 9002: flag = &r->r9002; table = r->ch9002; break;
                case 9003: flag = &r->r9003; table = r->ch9003; break;
                case 9004: flag = &r->r9004; table = r->ch9004; break;
                // Codes 9005 and 9006 have no channel table, so a list after them is ignored.
                case 9005: flag = &r->r9005; break;
                case 9006: flag = &r->r9006; break;
                case 9007: flag = &r->r9007; table = r->ch9007; break;
                case 9008: flag = &r->r9008; table = r->ch9008; break;
                case 9009: flag = &r->r9009; table = r->ch9009; break;
                case 9010: flag = &r->r9010; table = r->ch9010; break;
                default: break;
                }
                if (flag) {
                    *flag = 1;
                    if (colon && table)
                        markChannels(colon + 1, end, table);
                }
            }
            // A code longer than 15 characters is not a right: the piece is ignored.
        }
        // Steps past the '$'; at the end of the text p stays on the terminator and the loop ends.
        p = *end ? end + 1 : end;
    }
    // True when at least one non-empty piece was seen.
    return r->hasRights != 0;
}

// ---- node storage -------------------------------------------------------------------------

// Bump allocator for the nodes of one document: a large organisation has about a hundred
// thousand nodes of up to a few kilobytes, which the heap hands out and takes back slowly.
class CFLNodePool
{
public:
    CFLNodePool() = default;
    CFLNodePool(const CFLNodePool &) = delete;
    CFLNodePool &operator=(const CFLNodePool &) = delete;
    // Only returns the blocks; objects placed in them must already be destroyed, which
    // CFLOrganization's destructor does with clear.
    ~CFLNodePool()
    {
        for (void *b : m_blocks)
            platform::giveBulkBlock(b);
    }

    // Null when the size does not fit a block.
    void *allocate(size_t size)
    {
        // Rounds up to the strictest alignment so every following allocation stays aligned; with
        // Align 16, a request of 40 bytes takes 48.
        size = (size + Align - 1) & ~(Align - 1);
        // A request bigger than a whole block can never be served; CFLXmlNode::operator new then
        // uses the heap.
        if (size > platform::BulkBlockBytes)
            return nullptr;
        // Starts out with m_next == m_end == null, so the first request takes a block; when a
        // block is too full, its remainder is left unused.
        if (size > size_t(m_end - m_next)) {
            // Reserving before taking the block means push_back cannot throw after it and leave a
            // taken block unrecorded.
            m_blocks.reserve(m_blocks.size() + 1);
            m_next = static_cast<char *>(platform::takeBulkBlock());
            m_blocks.push_back(m_next);
            m_end = m_next + platform::BulkBlockBytes;
        }
        void *p = m_next;
        m_next += size;
        return p;
    }

private:
    static constexpr size_t Align = alignof(std::max_align_t);
    std::vector<void *> m_blocks;
    char *m_next = nullptr;
    char *m_end = nullptr;
};

namespace {

// Pool that CFLXmlNode::operator new draws from on this thread; it is set only while parseText
// runs.
thread_local CFLNodePool *t_readerPool = nullptr;

// Every node is preceded by the pool it came from (null: the heap).
constexpr size_t NodeHeader = alignof(std::max_align_t);
static_assert(NodeHeader >= sizeof(CFLNodePool *), "node header holds a pointer");

// Restores the previous pool on every exit path, exceptions included, so nested parses leave the
// thread as they found it.
struct ReaderPoolScope
{
    explicit ReaderPoolScope(CFLNodePool *pool) : saved(t_readerPool) { t_readerPool = pool; }
    ~ReaderPoolScope() { t_readerPool = saved; }
    CFLNodePool *saved;
};

} // namespace

#if defined(__SANITIZE_ADDRESS__)
#define FL_NODES_ON_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FL_NODES_ON_HEAP 1
#endif
#endif

// The header in front of each node has max_align_t size, so the pointer returned after it keeps
// full alignment; it records the pool the node came from, or null for the heap.
void *CFLXmlNode::operator new(size_t size)
{
#ifdef FL_NODES_ON_HEAP
    // Under the address sanitizer every node is its own allocation, so it sees each one.
    CFLNodePool *pool = nullptr;
#else
    CFLNodePool *pool = t_readerPool;
#endif
    // A node too large for a block, or one created outside a parse, falls back to the heap.
    char *base = pool ? static_cast<char *>(pool->allocate(size + NodeHeader)) : nullptr;
    if (!base) {
        pool = nullptr;
        base = static_cast<char *>(::operator new(size + NodeHeader));
    }
    *reinterpret_cast<CFLNodePool **>(base) = pool;
    return base + NodeHeader;
}

// Heap nodes are freed here; for pooled nodes only the destructor has run.
void CFLXmlNode::operator delete(void *p)
{
    if (!p)
        return;
    char *base = static_cast<char *>(p) - NodeHeader;
    if (!*reinterpret_cast<CFLNodePool **>(base))
        ::operator delete(base);
    // Pooled nodes are given back with their document.
}

CFLOrganization::CFLOrganization() : CFLXmlNode(FLOrganizationNode) {}

CFLOrganization::~CFLOrganization()
{
    // The children may live in the pool: delete them before it goes.
    clear();
}

// ---- document nodes -----------------------------------------------------------------------

CFLXmlNode::~CFLXmlNode() { clear(); }

// Tables are made on the first add, so a node without children owns none.
CFLXmlNode::Tables &CFLXmlNode::tables()
{
    if (!m_tables)
        m_tables.reset(new Tables);
    return *m_tables;
}

// A shared empty set of tables lets lookups on a childless node avoid allocating.
const CFLXmlNode::Tables &CFLXmlNode::tablesOrEmpty() const
{
    static const Tables empty;
    return m_tables ? *m_tables : empty;
}

// A null node or an id already present gives -1 and leaves the node with the caller, who deletes
// it; on success this node owns it and becomes its parent.
int CFLXmlNode::addDepartment(int id, CFLDepartment *dep)
{
    if (!dep || departments().count(id))
        return -1;
    dep->m_parent = this;
    tables().departments.emplace(id, dep);
    return 0;
}

int CFLXmlNode::addDevice(const char *id, CFLDevice *dev)
{
    if (!dev || !id || devices().count(id))
        return -1;
    dev->m_parent = this;
    tables().devices.emplace(id, dev);
    return 0;
}

int CFLXmlNode::addDecoder(const char *id, CFLDecoder *dec)
{
    if (!dec || !id || decoders().count(id))
        return -1;
    dec->m_parent = this;
    tables().decoders.emplace(id, dec);
    return 0;
}

int CFLXmlNode::addDomain(const char *id, CFLDomain *dom)
{
    if (!dom || !id || domains().count(id))
        return -1;
    dom->m_parent = this;
    tables().domains.emplace(id, dom);
    return 0;
}

// The cursor lives in this node's tables, so only one walk per node can run at a time; calling
// first again restarts it.
CFLDepartment *CFLXmlNode::firstDepartment()
{
    if (!m_tables)
        return nullptr;
    Tables &t = *m_tables;
    t.departmentCursor = t.departments.begin();
    return t.departmentCursor == t.departments.end() ? nullptr : t.departmentCursor->second;
}

CFLDepartment *CFLXmlNode::nextDepartment()
{
    if (!m_tables)
        return nullptr;
    Tables &t = *m_tables;
    // Once the walk has reached the end it stays there and keeps returning null, with no further
    // increment.
    if (t.departmentCursor == t.departments.end() || ++t.departmentCursor == t.departments.end())
        return nullptr;
    return t.departmentCursor->second;
}

CFLDevice *CFLXmlNode::firstDevice()
{
    if (!m_tables)
        return nullptr;
    Tables &t = *m_tables;
    t.deviceCursor = t.devices.begin();
    return t.deviceCursor == t.devices.end() ? nullptr : t.deviceCursor->second;
}

CFLDevice *CFLXmlNode::nextDevice()
{
    if (!m_tables)
        return nullptr;
    Tables &t = *m_tables;
    if (t.deviceCursor == t.devices.end() || ++t.deviceCursor == t.devices.end())
        return nullptr;
    return t.deviceCursor->second;
}

// Deletes every child of every table; the children's destructors free their own subtrees.
void CFLXmlNode::clear()
{
    if (!m_tables)
        return;
    // Taken out first: a child's destructor never reaches this node's tables.
    std::unique_ptr<Tables> t(m_tables.release());
    for (auto &e : t->devices) delete e.second;
    for (auto &e : t->departments) delete e.second;
    for (auto &e : t->spare) delete e.second;
    for (auto &e : t->domains) delete e.second;
    for (auto &e : t->decoders) delete e.second;
}

// A device owns its channels, alarm inputs and alarm outputs.
CFLDevice::~CFLDevice()
{
    for (auto &e : m_channels) delete e.second;
    for (auto &e : m_alarms) delete e.second;
    for (auto &e : m_alarmouts) delete e.second;
}

// Channels are keyed by number; of two channels with num="1", only the first is kept.
int CFLDevice::addChannel(int number, CFLChannel *ch)
{
    if (!ch || m_channels.count(number))
        return -1;
    ch->m_parent = this;
    m_channels.emplace(number, ch);
    return 0;
}

int CFLDevice::addAlarm(int number, CFLAlarm *al)
{
    if (!al || m_alarms.count(number))
        return -1;
    al->m_parent = this;
    m_alarms.emplace(number, al);
    return 0;
}

int CFLDevice::addAlarmout(int number, CFLAlarmout *ao)
{
    if (!ao || m_alarmouts.count(number))
        return -1;
    ao->m_parent = this;
    m_alarmouts.emplace(number, ao);
    return 0;
}

CFLChannel *CFLDevice::firstChannel()
{
    m_channelCursor = m_channels.begin();
    return m_channelCursor == m_channels.end() ? nullptr : m_channelCursor->second;
}

CFLChannel *CFLDevice::nextChannel()
{
    if (m_channelCursor == m_channels.end() || ++m_channelCursor == m_channels.end())
        return nullptr;
    return m_channelCursor->second;
}

CFLAlarm *CFLDevice::firstAlarm()
{
    m_alarmCursor = m_alarms.begin();
    return m_alarmCursor == m_alarms.end() ? nullptr : m_alarmCursor->second;
}

CFLAlarm *CFLDevice::nextAlarm()
{
    if (m_alarmCursor == m_alarms.end() || ++m_alarmCursor == m_alarms.end())
        return nullptr;
    return m_alarmCursor->second;
}

CFLDecoder::~CFLDecoder()
{
    for (auto &e : m_channels) delete e.second;
}

int CFLDecoder::addChannel(int number, CFLChannel *ch)
{
    if (!ch || m_channels.count(number))
        return -1;
    ch->m_parent = this;
    m_channels.emplace(number, ch);
    return 0;
}

CFLChannel *CFLDecoder::firstChannel()
{
    m_channelCursor = m_channels.begin();
    return m_channelCursor == m_channels.end() ? nullptr : m_channelCursor->second;
}

CFLChannel *CFLDecoder::nextChannel()
{
    if (m_channelCursor == m_channels.end() || ++m_channelCursor == m_channels.end())
        return nullptr;
    return m_channelCursor->second;
}

// ---- reader -------------------------------------------------------------------------------

// "num" counts from 1 in the document and from 0 here; a missing one gives -1.
static int numberOf(const TiXmlElement *el)
{
    // num="1" gives 0. INT_MIN is kept as it is, because n - 1 would overflow.
    if (!el->Attribute("num"))
        return -1;
    const int n = intAttr(el, "num");
    return n == INT_MIN ? INT_MIN : n - 1;
}

// A domain with a duplicate id is dropped silently, yet the result is still FLOk.
static int readDomain(const TiXmlElement *el, CFLXmlNode *parent, const char **missing)
{
    if ((*missing = firstMissing(el, {"id", "title", "desc"})))
        return FLErrMissing;
    auto *d = new CFLDomain;
    textAttr(d->id, el, "id");
    textAttr(d->title, el, "title");
    textAttr(d->description, el, "desc");
    if (parent->addDomain(d->id, d) != 0)
        delete d;
    return FLOk;
}

static int readDecoder(const TiXmlElement *el, CFLXmlNode *parent, const char **missing)
{
    // A missing "rights" attribute is reported as a structure error, unlike the other required
    // attributes.
    if ((*missing = firstMissing(el, {"id", "type", "ip", "title"})))
        return FLErrMissing;
    const char *rights = el->Attribute("rights");
    if (!rights) {
        *missing = "rights";
        return FLErrStructure;
    }
    auto *d = new CFLDecoder;
    CFLOrganization::parseRights(rights, &d->rights);
    // Decoder channels are read without any check; only their number and title are taken.
    for (const TiXmlElement *c = el->FirstChildElement(); c; c = c->NextSiblingElement()) {
        if (std::strcmp(c->Value(), "Channel") != 0)
            continue;
        auto *ch = new CFLChannel;
        ch->number = numberOf(c);
        textAttr(ch->title, c, "title");
        if (d->addChannel(ch->number, ch) != 0)
            delete ch;
    }
    textAttr(d->id, el, "id");
    textAttr(d->type, el, "type");
    textAttr(d->address, el, "ip");
    textAttr(d->title, el, "title");
    d->channelCount = intAttr(el, "channel");
    textAttr(d->user, el, "user");
    textAttr(d->password, el, "password");
    textAttr(d->coding, el, "coding");
    if (parent->addDecoder(d->id, d) != 0)
        delete d;
    return FLOk;
}

// Every skip is counted, but the details of at most MaxSkippedKept are kept. Departments are named
// by "name", other elements by "title".
void CFLOrganization::skip(const TiXmlElement *el, int code, const std::string &missing)
{
    ++m_skippedCount;
    if (m_skipped.size() >= MaxSkippedKept)
        return;
    FLSkipped s;
    s.code = code;
    s.element = el->Value();
    const char *id = el->Attribute("id");
    const char *name = el->Attribute(s.element == "Department" ? "name" : "title");
    s.id = id ? id : "";
    s.name = name ? name : "";
    s.missing = missing;
    m_skipped.push_back(std::move(s));
}

// Returns the first failure code it meets, including one passed up from a nested department, yet
// keeps reading the remaining children.
int CFLOrganization::parseChildren(const TiXmlElement *el, CFLXmlNode *into)
{
    // A child that is not whole is left out and named; the others are read all the same.
    int first = FLOk;
    for (const TiXmlElement *c = el->FirstChildElement(); c; c = c->NextSiblingElement()) {
        const char *name = c->Value();
        int rc = FLOk;
        const char *missing = nullptr;
        std::string deviceMissing;
        if (std::strcmp(name, "Department") == 0) {
            rc = parseDepartment(c, into, &missing);
        } else if (std::strcmp(name, "Device") == 0) {
            // parseDevice reports its missing part as a std::string, which may be "Channel id" and
            // similar, so it is skipped here instead of through missing.
            rc = parseDevice(c, into, &deviceMissing);
            if (rc != FLOk)
                skip(c, rc, deviceMissing);
        } else if (std::strcmp(name, "Domain") == 0) {
            rc = readDomain(c, into, &missing);
        } else if (std::strcmp(name, "Decoder") == 0) {
            rc = readDecoder(c, into, &missing);
        }
        // "Decoders" and anything else: skipped with its content
        if (missing)
            skip(c, rc, missing);
        // Later failures never replace the earliest one.
        if (first == FLOk)
            first = rc;
    }
    return first;
}

// Children are read before the department's own attributes. A failure deep inside is returned, but
// the department is still added; a missing id reads as 0.
int CFLOrganization::parseDepartment(const TiXmlElement *el, CFLXmlNode *parent, const char **missing)
{
    if ((*missing = firstMissing(el, {"type", "name"})))
        return FLErrMissing;
    auto *dep = new CFLDepartment;
    const int rc = parseChildren(el, dep);
    dep->id = intAttr(el, "id");
    textAttr(dep->name, el, "name");
    textAttr(dep->type, el, "type");
    textAttr(dep->coding, el, "coding");
    // A duplicate department id deletes it along with every child already read into it.
    if (parent->addDepartment(dep->id, dep) != 0)
        delete dep;
    return rc;
}

// Unlike a department, one incomplete Channel, Alarm or Alarmout throws away the whole device; the
// loop stops at the first such element.
int CFLOrganization::parseDevice(const TiXmlElement *el, CFLXmlNode *parent, std::string *missing)
{
    if (const char *lack = firstMissing(el, {"id", "type", "model", "manufacturer", "ip", "title", "desc"})) {
        *missing = lack;
        return FLErrMissing;
    }
    const char *rights = el->Attribute("rights");
    if (!rights) {
        *missing = "rights";
        return FLErrStructure;
    }
    auto *dev = new CFLDevice;
    parseRights(rights, &dev->rights);
    int rc = FLOk;
    for (const TiXmlElement *c = el->FirstChildElement(); c && rc == FLOk; c = c->NextSiblingElement()) {
        const char *name = c->Value();
        if (std::strcmp(name, "Channel") == 0) {
            if (const char *lack = firstMissing(c, {"id", "camera", "title"})) {
                *missing = std::string("Channel ") + lack;
                rc = FLErrStructure;
                break;
            }
            auto *ch = new CFLChannel;
            ch->number = numberOf(c);
            ch->channelType = intAttr(c, "type");
            textAttr(ch->id, c, "id");
            textAttr(ch->camera, c, "camera");
            textAttr(ch->title, c, "title");
            if (dev->addChannel(ch->number, ch) != 0)
                delete ch;
        } else if (std::strcmp(name, "Alarm") == 0) {
            if (!c->Attribute("title")) {
                *missing = "Alarm title";
                rc = FLErrMissing;
                break;
            }
            auto *al = new CFLAlarm;
            al->number = numberOf(c);
            textAttr(al->title, c, "title");
            al->alarmGrade = intAttr(c, "alertgrade");
            al->alarmType = intAttr(c, "alerttype");
            if (dev->addAlarm(al->number, al) != 0)
                delete al;
        } else if (std::strcmp(name, "Alarmout") == 0) {
            if (!c->Attribute("title")) {
                *missing = "Alarmout title";
                rc = FLErrMissing;
                break;
            }
            auto *ao = new CFLAlarmout;
            ao->alarmDevice = intAttr(c, "alertdev");
            ao->alarmType = intAttr(c, "alerttype");
            ao->number = numberOf(c);
            textAttr(ao->title, c, "title");
            if (dev->addAlarmout(ao->number, ao) != 0)
                delete ao;
        }
    }
    // The device is deleted together with all the children read so far.
    if (rc != FLOk) {
        delete dev;
        return rc;
    }
    textAttr(dev->id, el, "id");
    textAttr(dev->title, el, "title");
    textAttr(dev->description, el, "desc");
    textAttr(dev->address, el, "ip");
    textAttr(dev->type, el, "type");
    textAttr(dev->manufacturer, el, "manufacturer");
    textAttr(dev->model, el, "model");
    dev->channelCount = intAttr(el, "channel");
    dev->alarmOutputCount = intAttr(el, "alertout");
    dev->port = intAttr(el, "port");
    textAttr(dev->user, el, "user");
    textAttr(dev->password, el, "password");
    dev->alarmInputCount = intAttr(el, "alert");
    textAttr(dev->coding, el, "coding");
    dev->typeId = intAttr(el, "typeid");
    if (parent->addDevice(dev->id, dev) != 0)
        delete dev;
    return FLOk;
}

// The text must be NUL-terminated; one with no terminator within MaxTextBytes + 1 bytes is too
// long and is rejected.
int CFLOrganization::Parse(const char *text)
{
    if (!text)
        return FLErrMalformed;
    // Look no further than one byte past the limit.
    const void *nul = std::memchr(text, 0, MaxTextBytes + 1);
    if (!nul)
        return FLErrMalformed;
    return parseText(text, size_t(static_cast<const char *>(nul) - text));
}

// Reading stops at an embedded NUL; when there is none, a copy supplies the terminator TinyXML
// needs.
int CFLOrganization::Parse(const char *text, size_t length)
{
    if (!text || length > MaxTextBytes)
        return FLErrMalformed;
    if (const void *nul = std::memchr(text, 0, length))
        return parseText(text, size_t(static_cast<const char *>(nul) - text));
    const std::string copy(text, length);
    return parseText(copy.c_str(), length);
}

int CFLOrganization::parseText(const char *text, size_t length)
{
    // Each parse reports only its own skipped elements.
    m_skipped.clear();
    m_skippedCount = 0;
    // Documents nested deeper than MaxDepth are refused before TinyXML sees them.
    if (!xmlguard::nestingWithin(text, length, MaxDepth, xmlguard::Encoding::Legacy))
        return FLErrMalformed;
    // The pool is made once per document and belongs to it.
    if (!m_pool)
        m_pool.reset(new CFLNodePool);
    const ReaderPoolScope poolScope(m_pool.get());
    TiXmlDocument doc;
    // Legacy mode keeps the bytes of the server's texts exactly as they are; a character
    // reference becomes the character's bytes in GB18030, the texts' encoding, first.
    std::string given;
    // given holds the rewritten text only when this returns true, and it must outlive doc.Parse,
    // which is why it is declared outside the call.
    if (XmlRead::referencesAsBytes(text, length, XmlRead::Encoding::Gb18030, &given))
        text = given.c_str();
    doc.Parse(text, nullptr, TIXML_ENCODING_LEGACY);
    if (doc.Error())
        return FLErrMalformed;
    const TiXmlElement *org = doc.FirstChildElement("Organization");
    if (!org)
        return FLErrStructure;
    // A missing grade reads as 0, while id and modifiedTime keep their earlier values when their
    // attributes are absent.
    grade = intAttr(org, "grade");
    if (org->Attribute("id"))
        id = intAttr(org, "id");
    if (const char *t = org->Attribute("modifiedTime"))
        modifiedTime = readU64(t);
    // The document's top-level elements become children of this organisation node.
    return parseChildren(org, this);
}

#undef FL_NODES_ON_HEAP
