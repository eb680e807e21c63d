#pragma once
// The organisation document that the server hands out as XML: departments, devices with their
// channels, alarm inputs and outputs, decoders and domains. The document lives for one load.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TiXmlElement;

enum FLNodeType {
    FLOrganizationNode = 0,
    FLDepartmentNode = 1,
    FLDeviceNode = 2, // devices and decoders
    FLChannelNode = 3,
    FLAlarmNode = 4,
    FLDomainNode = 6,
    FLAlarmoutNode = 7,
};

// Result codes of the reader.
enum FLResult {
    FLOk = 0,
    FLErrStructure = -1,   // no "Organization", a missing "rights", an incomplete device channel
    FLErrMalformed = -101, // not well-formed XML, or a text refused before parsing
    FLErrMissing = -402,   // a missing required attribute
};

// A decimal number from the start of a text, as the reader reads integer attributes.
int flReadInt(const char *text);

// Parsed "rights" attribute. Flags are in the order of the right keys 1 to 10.
struct FLRights
{
    enum { ChannelSlots = 64 };
    int hasRights;
    int spare;
    int r9001, r9003, r9004, r9002, r9005, r9006, r9007, r9008, r9009, r9010;
    unsigned char ch9001[ChannelSlots];
    unsigned char ch9002[ChannelSlots];
    unsigned char ch9003[ChannelSlots];
    unsigned char ch9004[ChannelSlots];
    unsigned char ch9007[ChannelSlots];
    unsigned char ch9008[ChannelSlots];
    unsigned char ch9009[ChannelSlots];
    unsigned char ch9010[ChannelSlots];

    // Flag of right key 0..10 (0 = has rights at all); false for other keys.
    bool key(int k) const;
    // Channel table of right key 1..4, 7..10; null for keys without one.
    const unsigned char *channelTable(int k) const;
};
static_assert(sizeof(FLRights) == 12 * sizeof(int) + 8 * 64, "FLRights layout");

class CFLDepartment;
class CFLDevice;
class CFLDecoder;
class CFLDomain;
class CFLChannel;
class CFLAlarm;
class CFLAlarmout;

class CFLNodePool;

class CFLXmlNode
{
public:
    // Nodes that the reader creates come from its document's pool and are given back with the
    // document; nodes created anywhere else come from the heap. Both are deleted the usual way.
    static void *operator new(size_t size);
    static void operator delete(void *p);

    explicit CFLXmlNode(int type) : m_nodeType(type) {}
    virtual ~CFLXmlNode();
    CFLXmlNode(const CFLXmlNode &) = delete;
    CFLXmlNode &operator=(const CFLXmlNode &) = delete;

    int nodeType() const { return m_nodeType; }
    CFLXmlNode *parent() const { return m_parent; }

    // Each returns 0, or -1 for a null child or a key already taken (nothing changes then).
    int addDepartment(int id, CFLDepartment *dep);
    int addDevice(const char *id, CFLDevice *dev);
    int addDecoder(const char *id, CFLDecoder *dec);
    int addDomain(const char *id, CFLDomain *dom);

    // One cursor per table: walks over the same table of one node must not nest.
    CFLDepartment *firstDepartment();
    CFLDepartment *nextDepartment();
    CFLDevice *firstDevice();
    CFLDevice *nextDevice();

    const std::map<int, CFLDepartment *> &departments() const { return tablesOrEmpty().departments; }
    const std::map<std::string, CFLDevice *> &devices() const { return tablesOrEmpty().devices; }
    const std::map<std::string, CFLDecoder *> &decoders() const { return tablesOrEmpty().decoders; }
    const std::map<std::string, CFLDomain *> &domains() const { return tablesOrEmpty().domains; }

    // Deletes every child and empties the tables.
    void clear();

protected:
    int m_nodeType;
    CFLXmlNode *m_parent = nullptr;
    friend class CFLDevice;
    friend class CFLDecoder;

private:
    // The tables of the node's children with their cursors. Only the root and departments hold
    // children, so the tables are made when the first child comes: channels, which are most of
    // a large organisation, stay small.
    struct Tables
    {
        std::map<std::string, CFLDevice *> devices;
        std::map<int, CFLDepartment *> departments;
        std::map<std::string, CFLXmlNode *> spare;
        std::map<std::string, CFLDomain *> domains;
        std::map<std::string, CFLDecoder *> decoders;
        std::map<std::string, CFLDevice *>::iterator deviceCursor = devices.end();
        std::map<int, CFLDepartment *>::iterator departmentCursor = departments.end();
    };
    Tables &tables();
    const Tables &tablesOrEmpty() const;
    std::unique_ptr<Tables> m_tables;
};

class CFLDepartment : public CFLXmlNode
{
public:
    CFLDepartment() : CFLXmlNode(FLDepartmentNode) {}
    int id = 0;
    char type[32] = {};
    char name[256] = {};
    char coding[32] = {};
};

class CFLChannel : public CFLXmlNode
{
public:
    CFLChannel() : CFLXmlNode(FLChannelNode) {}
    int number = 0;
    int channelType = 0;
    char id[32] = {};
    char camera[32] = {};
    char title[256] = {};
};

class CFLAlarm : public CFLXmlNode
{
public:
    CFLAlarm() : CFLXmlNode(FLAlarmNode) {}
    int number = 0;
    char title[256] = {};
    int alarmGrade = 0;
    int alarmType = 0;
};

class CFLAlarmout : public CFLXmlNode
{
public:
    CFLAlarmout() : CFLXmlNode(FLAlarmoutNode) {}
    int alarmDevice = 0;
    int alarmType = 0;
    int number = 0;
    char title[256] = {};
};

class CFLDevice : public CFLXmlNode
{
public:
    CFLDevice()
        : CFLXmlNode(FLDeviceNode), m_channelCursor(m_channels.end()), m_alarmCursor(m_alarms.end()) {}
    ~CFLDevice() override;

    char id[32] = {};
    char title[256] = {};
    char description[256] = {};
    char address[256] = {};
    char type[32] = {};
    char manufacturer[64] = {};
    char model[32] = {};
    int channelCount = 0;
    int alarmOutputCount = 0;
    FLRights rights = {};
    int port = 0;
    char user[64] = {};
    char password[64] = {};
    int alarmInputCount = 0;
    char coding[32] = {};
    int typeId = 0;

    int addChannel(int number, CFLChannel *ch);
    int addAlarm(int number, CFLAlarm *al);
    int addAlarmout(int number, CFLAlarmout *ao);

    CFLChannel *firstChannel();
    CFLChannel *nextChannel();
    CFLAlarm *firstAlarm();
    CFLAlarm *nextAlarm();

    const std::map<int, CFLChannel *> &channels() const { return m_channels; }
    const std::map<int, CFLAlarm *> &alarms() const { return m_alarms; }
    const std::map<int, CFLAlarmout *> &alarmouts() const { return m_alarmouts; }

private:
    std::map<int, CFLChannel *> m_channels;
    std::map<int, CFLChannel *>::iterator m_channelCursor;
    std::map<int, CFLAlarm *> m_alarms;
    std::map<int, CFLAlarm *>::iterator m_alarmCursor;
    std::map<int, CFLAlarmout *> m_alarmouts;
};

class CFLDecoder : public CFLXmlNode
{
public:
    CFLDecoder() : CFLXmlNode(FLDeviceNode), m_channelCursor(m_channels.end()) {}
    ~CFLDecoder() override;

    char id[32] = {};
    char title[256] = {};
    char address[16] = {};
    char type[32] = {};
    int channelCount = 0;
    FLRights rights = {};
    int spare = 0;
    char user[64] = {};
    char password[64] = {};
    char coding[32] = {};

    int addChannel(int number, CFLChannel *ch);
    CFLChannel *firstChannel();
    CFLChannel *nextChannel();
    const std::map<int, CFLChannel *> &channels() const { return m_channels; }

private:
    std::map<int, CFLChannel *> m_channels;
    std::map<int, CFLChannel *>::iterator m_channelCursor;
};

class CFLDomain : public CFLXmlNode
{
public:
    CFLDomain() : CFLXmlNode(FLDomainNode) {}
    char id[32] = {};
    char title[256] = {};
    char description[256] = {};
};

// An element that the reader left out because it was not whole, with what it lacked.
struct FLSkipped
{
    int code = FLOk;      // FLResult of the fault
    std::string element;  // "Department", "Device", "Decoder" or "Domain"
    std::string id;       // its "id" as the document has it, empty when absent
    std::string name;     // its "title" ("name" for a department), empty when absent
    std::string missing;  // the attribute it lacked ("desc"), or "Channel camera" for a child
};

class CFLOrganization : public CFLXmlNode
{
public:
    // At most this many left-out elements are described; all are counted.
    static constexpr size_t MaxSkippedKept = 100;

    // Texts above this size are refused (FLErrMalformed) before they reach the XML parser.
    static constexpr size_t MaxTextBytes = 32u * 1024u * 1024u;
    // Element nesting deeper than this is refused (FLErrMalformed) before parsing.
    static constexpr int MaxDepth = 256;

    CFLOrganization();
    ~CFLOrganization() override;

    int grade = 0;
    uint64_t modifiedTime = 0;
    int id = 1;

    // Reads the zero-terminated XML text into this root. Returns an FLResult: the first fault
    // met. A department, device, decoder or domain that is not whole is left out (a device with
    // a faulty child too) and the read goes on with the next one: the document keeps every
    // element read whole, and skipped() says what it left out.
    int Parse(const char *text);
    // The same for a text of known length (need not be terminated).
    int Parse(const char *text, size_t length);

    // "rights" text to the record; returns whether it held any piece.
    static bool parseRights(const char *text, FLRights *rights);

    // The elements left out by the last Parse, in document order (the first MaxSkippedKept).
    const std::vector<FLSkipped> &skipped() const { return m_skipped; }
    size_t skippedCount() const { return m_skippedCount; }

private:
    std::unique_ptr<CFLNodePool> m_pool;
    std::vector<FLSkipped> m_skipped;
    size_t m_skippedCount = 0;
    int parseText(const char *text, size_t length); // text[length] is 0
    // Each returns the first fault of the element or of something in it; *missing is set only
    // when the element itself was left out, to what it lacked.
    int parseDepartment(const TiXmlElement *el, CFLXmlNode *parent, const char **missing);
    int parseDevice(const TiXmlElement *el, CFLXmlNode *parent, std::string *missing);
    int parseChildren(const TiXmlElement *el, CFLXmlNode *into);
    void skip(const TiXmlElement *el, int code, const std::string &missing);
};
