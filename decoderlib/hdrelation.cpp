// Relation (window tour) file: windows, each with its tour steps, as a JSON array of elements.
#include "hdrelation.h"

#include "hdconfigfile.h"

#include <cjson/cJSON.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace hd {

namespace {

struct Entry {
    int32_t outputId;
    int32_t inputId;
    int32_t longTime;
    char *beginTime;
    char *endTime;
    int32_t gn;
};

// A decimal field of at most five characters: empty or neither text nor number "0", longer
// "99999". A number that another writer put down as a JSON number counts as its decimal text
// (read as 0, a rewrite of the whole file would lose it).
int32_t shortDecimal(const cJSON *v)
{
    std::string text;
    if (cJSON_IsString(v))
        text = v->valuestring;
    else if (cJSON_IsNumber(v))
        text = std::to_string(v->valueint);
    if (text.empty())
        return 0;
    if (text.size() > 5)
        return 99999;
    return toInt(text);
}

// Copy of a non-empty text; nullptr for an empty text or another value. ok false when out of memory.
char *textCopy(const cJSON *v, bool &ok)
{
    ok = true;
    if (!cJSON_IsString(v) || v->valuestring[0] == '\0')
        return nullptr;
    char *c = strdup(v->valuestring);
    ok = c != nullptr;
    return c;
}

void freeEntries(std::vector<Entry> &entries)
{
    for (Entry &e : entries) {
        std::free(e.beginTime);
        std::free(e.endTime);
    }
    entries.clear();
}

// The file has five characters for a number; false for one that needs more.
bool decimalText(int32_t v, std::string &out)
{
    char buf[16];
    const int n = std::snprintf(buf, sizeof buf, "%d", v);
    if (n < 1 || n > 5)
        return false;
    out = buf[0] == '0' ? std::string() : std::string(buf);
    return true;
}

} // namespace

int relationFromArray(const cJSON *array, HdWinListNode **out, const RelationCodes &codes)
{
    *out = nullptr;
    std::vector<Entry> entries;
    const cJSON *item;
    cJSON_ArrayForEach(item, array) {
        Entry e{};
        e.outputId = shortDecimal(cJSON_GetObjectItem(item, "outputId"));
        e.inputId = shortDecimal(cJSON_GetObjectItem(item, "inputId"));
        e.longTime = shortDecimal(cJSON_GetObjectItem(item, "longTime"));
        const cJSON *gn = cJSON_GetObjectItem(item, "gn");
        e.gn = cJSON_IsNumber(gn) ? gn->valueint : cJSON_IsString(gn) ? toInt(gn->valuestring) : 0;
        bool ok = true;
        e.beginTime = textCopy(cJSON_GetObjectItem(item, "beginTime"), ok);
        if (!ok) {
            freeEntries(entries);
            return codes.beginAlloc;
        }
        e.endTime = textCopy(cJSON_GetObjectItem(item, "endTime"), ok);
        if (!ok) {
            std::free(e.beginTime);
            freeEntries(entries);
            return codes.endAlloc;
        }
        entries.push_back(e);
    }
    HdWinListNode *head = nullptr, *tail = nullptr;
    int result = 0;
    for (Entry &e : entries) {
        HdWinListNode *w = head;
        while (w && w->outputId != e.outputId)
            w = w->next;
        if (!w) {
            w = static_cast<HdWinListNode *>(std::calloc(1, sizeof(HdWinListNode)));
            if (!w) {
                result = codes.convert;
                break;
            }
            w->outputId = e.outputId;
            (tail ? tail->next : head) = w;
            tail = w;
        }
        HdInputTurningNode *step = static_cast<HdInputTurningNode *>(std::calloc(1, sizeof(HdInputTurningNode)));
        if (!step) {
            result = codes.convert;
            break;
        }
        step->inputId = e.inputId;
        step->longTime = e.longTime;
        step->gn = e.gn;
        step->beginTime = e.beginTime;
        step->endTime = e.endTime;
        e.beginTime = e.endTime = nullptr; // now owned by the step
        HdInputTurningNode **link = &w->turningList;
        while (*link)
            link = &(*link)->next;
        *link = step;
    }
    freeEntries(entries);
    if (result != 0) {
        NetworkHdFreeWinList(head);
        return result;
    }
    *out = head;
    return 0;
}

int relationToArray(const HdWinListNode *list, cJSON **out)
{
    *out = nullptr;
    cJSON *array = cJSON_CreateArray();
    if (!array)
        return -1;
    int id = 1;
    for (const HdWinListNode *w = list; w; w = w->next) {
        for (const HdInputTurningNode *s = w->turningList; s; s = s->next) {
            cJSON *o = cJSON_CreateObject();
            if (!o) {
                cJSON_Delete(array);
                return -100;
            }
            cJSON_AddItemToArray(array, o);
            std::string output, input, stay;
            if (!decimalText(w->outputId, output) || !decimalText(s->inputId, input)
                || !decimalText(s->longTime, stay)) {
                cJSON_Delete(array);
                return -102;
            }
            const bool ok = cJSON_AddNumberToObject(o, "id", id++)
                            && cJSON_AddStringToObject(o, "outputId", output.c_str())
                            && cJSON_AddStringToObject(o, "inputId", input.c_str())
                            && cJSON_AddStringToObject(o, "longTime", stay.c_str())
                            && cJSON_AddStringToObject(o, "beginTime", s->beginTime ? s->beginTime : "")
                            && cJSON_AddStringToObject(o, "endTime", s->endTime ? s->endTime : "")
                            && (s->gn == 0 ? cJSON_AddNullToObject(o, "gn") != nullptr
                                           : cJSON_AddNumberToObject(o, "gn", s->gn) != nullptr);
            if (!ok) {
                cJSON_Delete(array);
                return -100;
            }
        }
    }
    *out = array;
    return 0;
}

} // namespace hd

using namespace hd;

extern "C" {

BRAMLIN_API HdWinListNode *NetworkHdGetRelationConfigFile(int32_t *err, HdSocket socket)
{
    int32_t dummy = 0;
    if (!err)
        err = &dummy;
    std::string text;
    bool empty = false;
    int e = readConfigFile(kRelationFile, socket, text, empty);
    if (e != 0 || empty) {
        *err = e;
        return nullptr;
    }
    const size_t slash = text.find('/');
    cJSON *array = slash == std::string::npos ? nullptr : cJSON_Parse(text.c_str() + slash + 1);
    if (!cJSON_IsArray(array)) {
        cJSON_Delete(array);
        *err = -9; // not a JSON array of elements
        return nullptr;
    }
    HdWinListNode *list = nullptr;
    e = relationFromArray(array, &list, RelationCodes{-100, -100, -100, -1});
    cJSON_Delete(array);
    *err = e;
    return list;
}

BRAMLIN_API int32_t NetworkHdDelRelationConfigFile(HdSocket socket)
{
    return deleteConfigFile(kRelationFile, socket);
}

BRAMLIN_API int32_t NetworkHdRelationConfigFile(const HdWinListNode *list, HdSocket socket)
{
    if (!list)
        return deleteConfigFile(kRelationFile, socket);
    cJSON *array = nullptr;
    const int e = relationToArray(list, &array);
    if (e != 0)
        return e;
    char *json = cJSON_PrintUnformatted(array);
    cJSON_Delete(array);
    if (!json)
        return -1;
    const std::string text = std::string(kFilePrefix) + json;
    cJSON_free(json);
    return sendConfigFile(kRelationFile, text, socket);
}

BRAMLIN_API void NetworkHdFreeInputTurningList(HdInputTurningNode *list)
{
    while (list) {
        HdInputTurningNode *next = list->next;
        std::free(list->beginTime);
        std::free(list->endTime);
        std::free(list);
        list = next;
    }
}

BRAMLIN_API void NetworkHdFreeWinList(HdWinListNode *list)
{
    while (list) {
        HdWinListNode *next = list->next;
        NetworkHdFreeInputTurningList(list->turningList);
        std::free(list);
        list = next;
    }
}

} // extern "C"
