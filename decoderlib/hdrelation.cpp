// Relation (window tour) file: windows, each with its tour steps, as a JSON array of elements.
#include "hdrelation.h"

#include "hdconfigfile.h"
#include "hdjsontext.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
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

int32_t gnValue(const cJSON *gn)
{
    return cJSON_IsNumber(gn) ? gn->valueint : cJSON_IsString(gn) ? toInt(gn->valuestring) : 0;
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
        e.gn = gnValue(cJSON_GetObjectItem(item, "gn"));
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

namespace {

// One element as the reader takes it: elements with the same step are the same step.
struct ElementStep {
    int32_t output;
    int32_t input;
    int32_t stay;
    int32_t gn;
    std::string begin; // "" for none, as the reader gives null for both
    std::string end;

    bool sameStep(const ElementStep &o) const
    {
        return input == o.input && stay == o.stay && gn == o.gn && begin == o.begin && end == o.end;
    }
};

ElementStep elementStep(const cJSON *item)
{
    auto text = [item](const char *key) {
        const cJSON *v = cJSON_GetObjectItem(item, key);
        return cJSON_IsString(v) ? std::string(v->valuestring) : std::string();
    };
    return ElementStep{shortDecimal(cJSON_GetObjectItem(item, "outputId")),
                       shortDecimal(cJSON_GetObjectItem(item, "inputId")),
                       shortDecimal(cJSON_GetObjectItem(item, "longTime")),
                       gnValue(cJSON_GetObjectItem(item, "gn")),
                       text("beginTime"),
                       text("endTime")};
}

int64_t elementId(const cJSON *item)
{
    const cJSON *id = cJSON_GetObjectItem(item, "id");
    return cJSON_IsNumber(id) ? id->valueint : cJSON_IsString(id) ? toInt(id->valuestring) : 0;
}

// Pairs the steps of one window in the file (f) with those of the list (l), keeping their order:
// the common beginning and end, and between them the longest common run when it is small enough
// to search. match[i] is the list step that file step i stays as, or -1.
void pairSteps(const std::vector<ElementStep> &f, const std::vector<ElementStep> &l, std::vector<long> &match)
{
    match.assign(f.size(), -1);
    size_t head = 0;
    while (head < f.size() && head < l.size() && f[head].sameStep(l[head])) {
        match[head] = long(head);
        ++head;
    }
    size_t tail = 0;
    while (tail < f.size() - head && tail < l.size() - head
           && f[f.size() - 1 - tail].sameStep(l[l.size() - 1 - tail])) {
        match[f.size() - 1 - tail] = long(l.size() - 1 - tail);
        ++tail;
    }
    const size_t n = f.size() - head - tail, m = l.size() - head - tail;
    if (n == 0 || m == 0 || n * m > (size_t(1) << 20))
        return;
    // run[i][j]: longest common run of f[head + i ..] and l[head + j ..]
    std::vector<uint32_t> run((n + 1) * (m + 1), 0);
    auto at = [&](size_t i, size_t j) -> uint32_t & { return run[i * (m + 1) + j]; };
    for (size_t i = n; i-- > 0;)
        for (size_t j = m; j-- > 0;)
            at(i, j) = f[head + i].sameStep(l[head + j]) ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
    for (size_t i = 0, j = 0; i < n && j < m;) {
        if (f[head + i].sameStep(l[head + j])) {
            match[head + i] = long(head + j);
            ++i;
            ++j;
        } else if (at(i + 1, j) >= at(i, j + 1)) {
            ++i;
        } else {
            ++j;
        }
    }
}

// The file to write: the elements of the decoder's file (current) whose step is still in the list
// (fresh, the list's elements) go back as they were read, with their ids and every key; the list's
// other steps are new elements, placed after their window's kept steps, with ids above the file's
// highest; the file's steps that the list no longer holds are left out. Takes the elements out of
// both arrays.
cJSON *mergeRelation(cJSON *current, cJSON *fresh)
{
    cJSON *out = cJSON_CreateArray();
    if (!out)
        return nullptr;
    std::vector<cJSON *> fileItems, listItems;
    std::vector<ElementStep> fileSteps, listSteps;
    int64_t highest = 0; // a cJSON number's valueint stops at INT_MAX
    cJSON *item;
    cJSON_ArrayForEach(item, current) {
        fileItems.push_back(item);
        fileSteps.push_back(elementStep(item));
        highest = std::max(highest, elementId(item));
    }
    cJSON_ArrayForEach(item, fresh) {
        listItems.push_back(item);
        listSteps.push_back(elementStep(item));
    }
    // each window's steps, in order: indices into the file's and the list's elements
    std::map<int32_t, std::vector<size_t>> fileOf, listOf;
    for (size_t i = 0; i < fileSteps.size(); ++i)
        fileOf[fileSteps[i].output].push_back(i);
    for (size_t i = 0; i < listSteps.size(); ++i)
        listOf[listSteps[i].output].push_back(i);
    std::vector<long> kept(fileItems.size(), -1); // the list element a file element stays as
    std::map<int32_t, size_t> keptIn;             // kept elements of a window not yet placed
    for (const auto &[window, files] : fileOf) {
        const auto l = listOf.find(window);
        if (l == listOf.end())
            continue;
        std::vector<ElementStep> f, s;
        for (size_t i : files)
            f.push_back(fileSteps[i]);
        for (size_t i : l->second)
            s.push_back(listSteps[i]);
        std::vector<long> match;
        pairSteps(f, s, match);
        for (size_t i = 0; i < match.size(); ++i) {
            if (match[i] >= 0) {
                kept[files[i]] = long(l->second[size_t(match[i])]);
                ++keptIn[window];
            }
        }
    }
    std::vector<bool> placed(listItems.size(), false);
    std::map<int32_t, size_t> next; // a window's next list step to place
    auto placeNew = [&](size_t k) {
        placed[k] = true;
        cJSON_SetNumberValue(cJSON_GetObjectItem(listItems[k], "id"), ++highest);
        cJSON_AddItemToArray(out, cJSON_DetachItemViaPointer(fresh, listItems[k]));
    };
    for (size_t i = 0; i < fileItems.size(); ++i) {
        if (kept[i] < 0)
            continue;
        const int32_t window = fileSteps[i].output;
        const std::vector<size_t> &steps = listOf[window];
        size_t &c = next[window];
        while (c < steps.size() && steps[c] != size_t(kept[i]))
            placeNew(steps[c++]);
        ++c;
        placed[size_t(kept[i])] = true;
        cJSON_AddItemToArray(out, cJSON_DetachItemViaPointer(current, fileItems[i]));
        if (--keptIn[window] == 0) {
            while (c < steps.size())
                placeNew(steps[c++]);
        }
    }
    for (size_t k = 0; k < listItems.size(); ++k) {
        if (!placed[k])
            placeNew(k);
    }
    return out;
}

// The text of the merged elements: those kept from the decoder's file as it had them (white
// space, escapes and number forms), the others as printed, inside the file's own text around its
// array. Printed whole when the file's array cannot be taken apart as the parser read it.
bool heldText(const std::string &held, size_t slash, const std::vector<cJSON *> &fileItems, const cJSON *merged,
              std::string &text)
{
    std::vector<JsonPiece> pieces;
    size_t close = 0;
    const size_t start = jsonSkipSpace(held, slash + 1);
    const bool apart = jsonArrayPieces(held, start, pieces, close) && pieces.size() == fileItems.size();
    std::vector<JsonPiece> out;
    const cJSON *item;
    cJSON_ArrayForEach(item, merged) {
        const auto kept = std::find(fileItems.begin(), fileItems.end(), item);
        if (apart && kept != fileItems.end()) {
            out.push_back(pieces[size_t(kept - fileItems.begin())]);
            continue;
        }
        char *printed = cJSON_PrintUnformatted(item);
        if (!printed)
            return false;
        out.push_back(JsonPiece{{}, printed, {}});
        cJSON_free(printed);
    }
    if (!apart) {
        char *json = cJSON_PrintUnformatted(merged);
        if (!json)
            return false;
        text = std::string(kFilePrefix) + json;
        cJSON_free(json);
        return true;
    }
    text = held.substr(0, start) + jsonJoinPieces(out) + held.substr(close);
    return true;
}

} // namespace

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
    int e = relationToArray(list, &array);
    if (e != 0)
        return e;
    // Merged into what the decoder holds now, so that what the list leaves as it was goes back as
    // it was written; a file the library cannot read (as its read cannot) is not written over.
    std::string held;
    bool empty = false;
    e = readConfigFile(kRelationFile, socket, held, empty);
    if (e != 0) {
        cJSON_Delete(array);
        return e;
    }
    std::string text;
    if (empty) {
        char *json = cJSON_PrintUnformatted(array);
        cJSON_Delete(array);
        if (!json)
            return -1;
        text = std::string(kFilePrefix) + json;
        cJSON_free(json);
    } else {
        const size_t slash = held.find('/');
        cJSON *current = slash == std::string::npos ? nullptr : cJSON_Parse(held.c_str() + slash + 1);
        if (!cJSON_IsArray(current)) {
            cJSON_Delete(current);
            cJSON_Delete(array);
            return HD_FILE_NOT_READ;
        }
        std::vector<cJSON *> fileItems;
        cJSON *item;
        cJSON_ArrayForEach(item, current)
            fileItems.push_back(item);
        cJSON *merged = mergeRelation(current, array);
        cJSON_Delete(array);
        const bool ok = merged && heldText(held, slash, fileItems, merged, text);
        cJSON_Delete(merged);
        cJSON_Delete(current);
        if (!ok)
            return -1;
    }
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
