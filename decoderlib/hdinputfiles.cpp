// Input, input group and local input files: JSON arrays of records, read, written and deleted
// whole; new inputs take the lowest free run of ids and numbers.
#include "hdconfigfile.h"

#include <cjson/cJSON.h>

#include <bitset>
#include <cstdlib>
#include <cstring>
#include <string>

namespace hd {

namespace {

// A longer list makes writeObjects return kTooMany before anything is sent, so the decoder's file
// stays as it was.
constexpr size_t kMaxInputs = 10000;
constexpr size_t kMaxGroups = 256;
constexpr size_t kMaxLocalInputs = 256;
constexpr int kTooMany = -7;   // more elements than the file holds
constexpr int kNotJson = -30;  // the file's text is not a JSON array
constexpr int kNotAByte = -31; // a local input value outside 0 to 255
// Tables hold entries 0 to 9998; firstFit never tests 0, and mark drops anything past 9998.
constexpr int kIdRange = 9999; // occupancy tables of the first-fit numbering

// A value written as a number or as a decimal text, whichever form the writer chose (a port
// that another writer put down as a number is still that port): its integer, else 0.
int32_t integerOf(const cJSON *o, const char *key)
{
    // cJSON_GetObjectItem matches the key without regard to case; a missing key, or a value that
    // is neither number nor string (null, for one), yields 0.
    const cJSON *v = cJSON_GetObjectItem(o, key);
    if (cJSON_IsNumber(v))
        return v->valueint;
    return cJSON_IsString(v) ? toInt(v->valuestring) : 0;
}

// Both read through integerOf, so every key takes either form; the names only tell which form
// inputJson writes: group, port and fondSize go out as text, the rest as numbers.
int32_t numberOf(const cJSON *o, const char *key) { return integerOf(o, key); }
int32_t decimalOf(const cJSON *o, const char *key) { return integerOf(o, key); }

// Copy of a non-empty text member into *out (null otherwise); false when out of memory.
bool textOf(const cJSON *o, const char *key, char **out)
{
    const cJSON *v = cJSON_GetObjectItem(o, key);
    *out = nullptr;
    // An empty text counts as absent, so a null field that addText wrote as "" reads back as null.
    if (!cJSON_IsString(v) || v->valuestring[0] == '\0')
        return true;
    *out = strdup(v->valuestring);
    // False only when strdup fails; the field is then null.
    return *out != nullptr;
}

char *copyText(const char *s)
{
    return s ? strdup(s) : nullptr;
}

bool addText(cJSON *o, const char *key, const char *value)
{
    return cJSON_AddStringToObject(o, key, value ? value : "") != nullptr;
}

bool addNumber(cJSON *o, const char *key, int32_t v)
{
    return cJSON_AddNumberToObject(o, key, v) != nullptr;
}

// Parses the JSON after the text's first '/'; null when it is not an array.
cJSON *arrayAfterSlash(const std::string &text)
{
    // What precedes the first '/' is the file's prefix and is not parsed; a text without '/' gives
    // null.
    const size_t slash = text.find('/');
    if (slash == std::string::npos)
        return nullptr;
    cJSON *a = cJSON_Parse(text.c_str() + slash + 1);
    // Also covers a parse failure, where a is null.
    if (!cJSON_IsArray(a)) {
        cJSON_Delete(a);
        return nullptr;
    }
    return a;
}

// "@454/[" objects joined by ",", "]" and a terminating NUL that travels with the text.
template <typename Node, typename ToJson>
int writeObjects(FileType type, const Node *list, size_t limit, ToJson toJson, HdSocket socket)
{
    std::string text = std::string(kFilePrefix) + "[";
    size_t count = 0;
    for (const Node *n = list; n; n = n->next) {
        if (++count > limit)
            return kTooMany;
        cJSON *o = toJson(n);
        // A null object from toJson or a failed print gives -3; the object is freed either way,
        // since only the printed text is kept.
        char *printed = o ? cJSON_PrintUnformatted(o) : nullptr;
        cJSON_Delete(o);
        if (!printed)
            return -3;
        text += printed;
        text += ',';
        cJSON_free(printed);
    }
    // Callers pass a non-empty list, so the last character is the final element's comma:
    // "[{a},{b}," becomes "[{a},{b}]".
    text.back() = ']';
    // The NUL is part of text's size, so it is handed to sendConfigFile as the last byte.
    text.push_back('\0');
    return sendConfigFile(type, text, socket);
}

cJSON *inputJson(const HdInputListNode *n)
{
    cJSON *o = cJSON_CreateObject();
    // group and port go out as decimal text; a fondSize of 0 goes out as "" rather than "0".
    const std::string group = std::to_string(n->group);
    const std::string port = std::to_string(n->port);
    const std::string fondSize = n->fondSize == 0 ? std::string() : std::to_string(n->fondSize);
    // The chain stops at the first failed add. gn 0 and a null grName are written as JSON null,
    // which numberOf and textOf read back as 0 and null.
    const bool ok = o && addNumber(o, "id", n->id) && addNumber(o, "num", n->num) && addText(o, "name", n->name)
                    && addText(o, "typeName", n->typeName) && addText(o, "group", group.c_str())
                    && addText(o, "location", n->location)
                    && (n->gn == 0 ? cJSON_AddNullToObject(o, "gn") != nullptr : addNumber(o, "gn", n->gn))
                    && addText(o, "port", port.c_str()) && addNumber(o, "stream", n->stream)
                    && addText(o, "userName", n->userName) && addText(o, "password", n->password)
                    && addText(o, "remark", n->remark) && addNumber(o, "time", n->time) && addText(o, "fond", n->fond)
                    && addText(o, "fondColor", n->fondColor) && addText(o, "fondSize", fondSize.c_str())
                    && addNumber(o, "show", n->show)
                    && (n->grName ? addText(o, "grName", n->grName) : cJSON_AddNullToObject(o, "grName") != nullptr)
                    && addNumber(o, "ad", n->ad);
    // The partly built object is freed; writeObjects turns the null into -3.
    if (!ok) {
        cJSON_Delete(o);
        return nullptr;
    }
    return o;
}

// One input from its object; 0 or the code of the text that could not be copied.
int inputFromJson(const cJSON *o, HdInputListNode *n)
{
    // Numbers are filled first and cannot fail; texts follow in a fixed order, so the code tells
    // which copy failed.
    n->id = numberOf(o, "id");
    n->num = numberOf(o, "num");
    n->group = decimalOf(o, "group");
    n->gn = numberOf(o, "gn");
    n->port = decimalOf(o, "port");
    n->stream = numberOf(o, "stream");
    n->time = numberOf(o, "time");
    n->fondSize = decimalOf(o, "fondSize");
    n->show = numberOf(o, "show");
    n->ad = numberOf(o, "ad");
    // Texts copied before a failure stay in the node; readObjects has already linked it, so its
    // freeList releases them.
    if (!textOf(o, "name", &n->name) || !textOf(o, "typeName", &n->typeName))
        return -101;
    if (!textOf(o, "location", &n->location))
        return -102;
    if (!textOf(o, "userName", &n->userName))
        return -103;
    if (!textOf(o, "password", &n->password))
        return -104;
    if (!textOf(o, "remark", &n->remark))
        return -105;
    if (!textOf(o, "fond", &n->fond))
        return -106;
    if (!textOf(o, "fondColor", &n->fondColor))
        return -107;
    if (!textOf(o, "grName", &n->grName))
        return -108;
    return 0;
}

// Reads a file of JSON objects into a list; fill returns 0 or a code for one node.
template <typename Node, typename Fill, typename Free>
Node *readObjects(FileType type, int32_t *err, HdSocket socket, Fill fill, Free freeList)
{
    int32_t dummy = 0;
    if (!err)
        err = &dummy;
    std::string text;
    bool empty = false;
    int e = readConfigFile(type, socket, text, empty);
    // An empty file gives a null list with *err set to e; null with 0 means the file held nothing.
    if (e != 0 || empty) {
        *err = e;
        return nullptr;
    }
    cJSON *array = arrayAfterSlash(text);
    // kNotJson covers both a missing '/' and a text that is not an array.
    if (!array) {
        *err = kNotJson;
        return nullptr;
    }
    Node *head = nullptr, *tail = nullptr;
    const cJSON *item;
    cJSON_ArrayForEach(item, array) {
        // calloc leaves next and every text pointer null, which fill and freeList rely on.
        Node *n = static_cast<Node *>(std::calloc(1, sizeof(Node)));
        if (!n) {
            e = -100;
            break;
        }
        (tail ? tail->next : head) = n;
        tail = n;
        e = fill(item, n);
        if (e != 0)
            break;
    }
    // fill copies texts with strdup, so the nodes do not depend on the parsed array.
    cJSON_Delete(array);
    if (e != 0) {
        // Any failure frees the whole partial list; the caller gets null and the code. An empty
        // array returns null with *err 0.
        freeList(head);
        *err = e;
        return nullptr;
    }
    *err = 0;
    return head;
}

// Bounds are int64, so id plus count cannot overflow: id 9997 with count 5 marks 9997 and 9998
// only.
void mark(std::bitset<kIdRange> &set, int64_t from, int64_t count)
{
    // ids and ranges from the decoder's file are checked before they index the table
    for (int64_t i = std::max<int64_t>(from, 0); i < from + count && i < kIdRange; ++i)
        set.set(static_cast<size_t>(i));
}

// Lowest start of gn free entries (one when gn is 0), else the entry after the highest marked.
int32_t firstFit(const std::bitset<kIdRange> &set, int32_t gn)
{
    int32_t lastMarked = 0;
    int32_t freeRun = 0;
    for (int32_t i = 1; i < kIdRange; ++i) {
        if (set.test(static_cast<size_t>(i))) {
            lastMarked = i;
            freeRun = 0;
            continue;
        }
        ++freeRun;
        // Marks at 1, 2 and 5 with gn 2: lastMarked reaches 2, then 3 and 4 make a run of 2, so 3
        // is returned; with gn 0 the first free entry, 3, is returned.
        if (gn <= 0 || freeRun >= gn)
            break;
    }
    // When no run is long enough, the loop ends and the entry after the highest mark is returned,
    // at most 9999.
    return lastMarked + 1;
}

bool sameSource(const HdInputListNode *a, const HdInputListNode *b)
{
    // A null name or location on either side never matches, so such an input is always added as
    // new.
    return a->name && a->location && b->name && b->location && std::strcmp(a->name, b->name) == 0
           && std::strcmp(a->location, b->location) == 0 && a->port == b->port;
}

} // namespace

} // namespace hd

using namespace hd;

extern "C" {

// All nine text pointers go to free, so each must be null or heap memory.
BRAMLIN_API void NetworkHdFreeInputList(HdInputListNode *list)
{
    while (list) {
        HdInputListNode *next = list->next;
        for (char *t : {list->name, list->typeName, list->location, list->userName, list->password, list->remark,
                        list->fond, list->fondColor, list->grName})
            std::free(t);
        std::free(list);
        list = next;
    }
}

BRAMLIN_API HdInputListNode *NetworkHdMallocInputList(void)
{
    // The node is not zeroed; the caller sets every field, next included, before it reaches the
    // free or write functions.
    return static_cast<HdInputListNode *>(std::malloc(sizeof(HdInputListNode)));
}

BRAMLIN_API HdInputListNode *NetworkHdGetInputConfigFile(int32_t *err, HdSocket socket)
{
    return readObjects<HdInputListNode>(kInputFile, err, socket, inputFromJson, NetworkHdFreeInputList);
}

BRAMLIN_API int32_t NetworkHdInputConfigFile(const HdInputListNode *list, HdSocket socket)
{
    // A null list deletes the file instead of writing an empty array.
    if (!list)
        return deleteConfigFile(kInputFile, socket);
    return writeObjects(kInputFile, list, kMaxInputs, inputJson, socket);
}

BRAMLIN_API int32_t NetworkHdDelInputConfigFile(HdSocket socket)
{
    return deleteConfigFile(kInputFile, socket);
}

BRAMLIN_API int32_t NetworkHdAddInputList(HdInputListNode **list, const HdInputListNode *input, HdSocket socket)
{
    if (!input)
        return -13;
    if (!list)
        return -14;
    // With *list null the file is read here, and every later return hands the read list back
    // through *list, so the caller frees it.
    const bool readHere = *list == nullptr;
    HdInputListNode *working = *list;
    if (readHere) {
        int32_t err = 0;
        working = NetworkHdGetInputConfigFile(&err, socket);
        // A failed read returns -12 and leaves *list null; a null list with err 0 is taken as
        // empty.
        if (err < 0)
            return -12;
    }
    for (const HdInputListNode *n = working; n; n = n->next) {
        // An input with the same name, location and port returns that entry's id and writes
        // nothing.
        if (sameSource(n, input)) {
            if (readHere)
                *list = working;
            return n->id;
        }
    }
    // Zeroed, so fond, fondColor, fondSize, show and next, which are not copied below, start
    // empty.
    HdInputListNode *node = static_cast<HdInputListNode *>(std::calloc(1, sizeof(HdInputListNode)));
    if (!node) {
        if (readHere)
            *list = working;
        return -11;
    }
    // link ends at the tail's next pointer and is kept so the node can be unlinked if the write
    // fails.
    HdInputListNode **link = &working;
    while (*link)
        link = &(*link)->next;
    *link = node;
    // The new node, still zeroed, marks only entry 0, which firstFit skips.
    std::bitset<kIdRange> ids, numbers;
    for (const HdInputListNode *n = working; n; n = n->next) {
        // No count, or one below zero, is the input's own id and number alone.
        const int64_t count = n->gn > 0 ? n->gn : 1;
        mark(ids, n->id, count);
        mark(numbers, n->num, count);
    }
    node->name = copyText(input->name);
    node->location = copyText(input->location);
    node->userName = copyText(input->userName);
    node->password = copyText(input->password);
    node->grName = copyText(input->grName);
    node->typeName = copyText(input->typeName);
    node->remark = copyText(input->remark);
    node->port = input->port;
    node->group = input->group;
    node->stream = input->stream;
    node->time = input->time;
    node->ad = input->ad;
    node->gn = input->gn;
    // Ids and numbers come from separate tables and can differ: an id 1 with gn 4 marks 1 to 4, so
    // a new input with gn 2 gets id 5 when 5 and 6 are free.
    node->id = firstFit(ids, input->gn);
    node->num = firstFit(numbers, input->gn);
    if (readHere)
        *list = working;
    // The whole list is written, new node included; any result but 0 counts as not written.
    const int32_t r = NetworkHdInputConfigFile(working, socket);
    if (r == 0)
        return node->id;
    // Not written: the list keeps only what the decoder holds, and a status of the decoder is
    // told apart from an id.
    *link = nullptr;
    // The node was the tail, so its next is null and only it is freed.
    NetworkHdFreeInputList(node);
    if (readHere)
        *list = working;
    // A positive decoder status r becomes -1000 - r (5 gives -1005); negative codes pass through.
    return r > 0 ? -1000 - r : r;
}

BRAMLIN_API void NetworkHdFreeInputGroupList(HdInputGroupNode *list)
{
    while (list) {
        HdInputGroupNode *next = list->next;
        std::free(list->name);
        std::free(list->remark);
        std::free(list);
        list = next;
    }
}

BRAMLIN_API HdInputGroupNode *NetworkHdGetInputGroupConfigFile(int32_t *err, HdSocket socket)
{
    return readObjects<HdInputGroupNode>(
        kInputGroupFile, err, socket,
        [](const cJSON *o, HdInputGroupNode *n) {
            n->id = numberOf(o, "id");
            // -101 when name or remark cannot be copied.
            return textOf(o, "name", &n->name) && textOf(o, "remark", &n->remark) ? 0 : -101;
        },
        NetworkHdFreeInputGroupList);
}

BRAMLIN_API int32_t NetworkHdInputGroupConfigFile(const HdInputGroupNode *list, HdSocket socket)
{
    if (!list)
        return deleteConfigFile(kInputGroupFile, socket);
    return writeObjects(kInputGroupFile, list, kMaxGroups,
                        [](const HdInputGroupNode *n) {
                            cJSON *o = cJSON_CreateObject();
                            if (o && !(addNumber(o, "id", n->id) && addText(o, "name", n->name)
                                       && addText(o, "remark", n->remark))) {
                                cJSON_Delete(o);
                                o = nullptr;
                            }
                            return o;
                        },
                        socket);
}

BRAMLIN_API int32_t NetworkHdDelInputGroupConfigFile(HdSocket socket)
{
    return deleteConfigFile(kInputGroupFile, socket);
}

BRAMLIN_API void NetworkHdFreeLocalInputList(HdLocalInputNode *list)
{
    while (list) {
        HdLocalInputNode *next = list->next;
        std::free(list);
        list = next;
    }
}

BRAMLIN_API HdLocalInputNode *NetworkHdMallocLocalInputList(void)
{
    return static_cast<HdLocalInputNode *>(std::malloc(sizeof(HdLocalInputNode)));
}

BRAMLIN_API HdLocalInputNode *NetworkHdGetLocalInputConfigFile(int32_t *err, HdSocket socket)
{
    // Socket 0 is refused with -13 before any read.
    if (socket == 0) {
        if (err)
            *err = -13;
        return nullptr;
    }
    return readObjects<HdLocalInputNode>(
        kLocalInputFile, err, socket,
        [](const cJSON *o, HdLocalInputNode *n) {
            // Each value fills one byte: one that does not fit is refused, not cut to its low bits.
            const int32_t id = numberOf(o, "id"), cs = numberOf(o, "cs"), cf = numberOf(o, "cf");
            for (int32_t v : {id, cs, cf})
                if (v < 0 || v > 255)
                    return kNotAByte;
            n->id = static_cast<uint8_t>(id);
            n->cs = static_cast<uint8_t>(cs);
            // cc is not read from the file; it is always 0.
            n->cc = 0;
            n->cf = static_cast<uint8_t>(cf);
            return 0;
        },
        NetworkHdFreeLocalInputList);
}

BRAMLIN_API int32_t NetworkHdLocalInputConfigFile(const HdLocalInputNode *list, HdSocket socket)
{
    if (socket == 0)
        return -13;
    if (!list)
        return deleteConfigFile(kLocalInputFile, socket);
    return writeObjects(kLocalInputFile, list, kMaxLocalInputs,
                        [](const HdLocalInputNode *n) {
                            cJSON *o = cJSON_CreateObject();
                            // cc is always written as 0.
                            if (o && !(addNumber(o, "id", n->id) && addNumber(o, "cs", n->cs) && addNumber(o, "cc", 0)
                                       && addNumber(o, "cf", n->cf))) {
                                cJSON_Delete(o);
                                o = nullptr;
                            }
                            return o;
                        },
                        socket);
}

BRAMLIN_API int32_t NetworkHdDelLocalInputConfigFile(HdSocket socket)
{
    if (socket == 0)
        return -13;
    return deleteConfigFile(kLocalInputFile, socket);
}

} // extern "C"
