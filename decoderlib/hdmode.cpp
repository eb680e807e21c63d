// Mode file: named wall set-ups, each a canvas (window file items) and its window tours (relation
// elements).
#include "hdcanvas.h"
#include "hdconfigfile.h"
#include "hdrelation.h"

#include <cjson/cJSON.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace hd {

namespace {

// rows/cols/flag/mode/ from the first four parts of an "isShow" text.
void readIsShow(const char *text, HdCanvas *c)
{
    const std::vector<std::string_view> parts = splitKeepEmpty(text, '/');
    uint8_t *fields[4] = {&c->rows, &c->cols, &c->flag, &c->mode};
    // Empty parts are kept so each value stays in its position: "2/3/0/1/" gives rows 2, cols 3,
    // flag 0 and mode 1, and the empty part after the last slash is never read.
    for (size_t i = 0; i < 4 && i < parts.size(); ++i)
        *fields[i] = static_cast<uint8_t>(toInt(parts[i]));
}

int readMode(const cJSON *o, HdModeNode *m)
{
    // The canvas is made first, so a node that fails part way already holds it and
    // NetworkHdFreeMode releases it with the rest.
    m->canvas = newCanvas();
    if (!m->canvas)
        return -3;
    const cJSON *id = cJSON_GetObjectItem(o, "id");
    // A missing or non-number id gives 0; width and height below follow the same rule.
    m->id = cJSON_IsNumber(id) ? id->valueint : 0;
    const cJSON *name = cJSON_GetObjectItem(o, "name");
    if (cJSON_IsString(name)) {
        m->name = strdup(name->valuestring);
        if (!m->name)
            return -100;
    }
    const cJSON *isShow = cJSON_GetObjectItem(o, "isShow");
    if (cJSON_IsString(isShow))
        readIsShow(isShow->valuestring, m->canvas);
    const cJSON *width = cJSON_GetObjectItem(o, "width");
    const cJSON *height = cJSON_GetObjectItem(o, "height");
    m->canvas->width = cJSON_IsNumber(width) ? static_cast<uint32_t>(width->valueint) : 0;
    m->canvas->height = cJSON_IsNumber(height) ? static_cast<uint32_t>(height->valueint) : 0;
    const cJSON *tours = cJSON_GetObjectItem(o, "IFOlist");
    if (cJSON_IsArray(tours)) {
        const int e = relationFromArray(tours, &m->winList, RelationCodes{-102, -103, -104, -110});
        if (e != 0)
            return e;
    }
    const cJSON *outputs = cJSON_GetObjectItem(o, "outputList");
    // Any outputList item, whatever its type, goes to parseCanvasItems and its result becomes the
    // mode's result; without one the canvas has no items and the result is 0.
    if (outputs)
        return parseCanvasItems(outputs, m->canvas, -105, -14, StateRule::LowByte);
    return 0;
}

} // namespace

} // namespace hd

using namespace hd;

extern "C" {

BRAMLIN_API void NetworkHdFreeMode(HdModeNode *list)
{
    while (list) {
        HdModeNode *next = list->next;
        std::free(list->name);
        freeCanvas(list->canvas);
        NetworkHdFreeWinList(list->winList);
        std::free(list);
        list = next;
    }
}

BRAMLIN_API HdModeNode *NetworkHdGetModeConfigFile(int32_t *err, HdSocket socket)
{
    // err may be null; the local then takes the code so every later write has a target.
    int32_t dummy = 0;
    if (!err)
        err = &dummy;
    std::string text;
    bool empty = false;
    int e = readConfigFile(kModeFile, socket, text, empty);
    // An empty file with no read error returns null with *err set to 0, which a caller tells apart
    // from a failure only by that code.
    if (e != 0 || empty) {
        *err = e;
        return nullptr;
    }
    // Text ahead of the first '[' is skipped and parsing starts at the array.
    const size_t bracket = text.find('[');
    if (bracket == std::string::npos) {
        *err = -8;
        return nullptr;
    }
    cJSON *array = cJSON_Parse(text.c_str() + bracket);
    if (!cJSON_IsArray(array)) {
        cJSON_Delete(array);
        *err = -9; // not a JSON array of modes
        return nullptr;
    }
    HdModeNode *head = nullptr, *tail = nullptr;
    const cJSON *item;
    cJSON_ArrayForEach(item, array) {
        // Each node is linked in before readMode fills it, so a failure part way still leaves it
        // in the list that gets freed.
        HdModeNode *m = static_cast<HdModeNode *>(std::calloc(1, sizeof(HdModeNode)));
        if (!m) {
            e = -3;
            break;
        }
        (tail ? tail->next : head) = m;
        tail = m;
        e = cJSON_IsObject(item) ? readMode(item, m) : -9;
        if (e != 0)
            break;
    }
    cJSON_Delete(array);
    if (e != 0) {
        // On any error the whole list is freed; the caller never gets a partial list.
        NetworkHdFreeMode(head);
        *err = e;
        return nullptr;
    }
    *err = 0;
    return head;
}

BRAMLIN_API int32_t NetworkHdModeConfigFile(const HdModeNode *list, HdSocket socket)
{
    // A null list deletes the mode file rather than writing an empty array.
    if (!list)
        return deleteConfigFile(kModeFile, socket);
    cJSON *array = cJSON_CreateArray();
    if (!array)
        return -31;
    int e = 0;
    for (const HdModeNode *m = list; m && e == 0; m = m->next) {
        if (!m->canvas) {
            e = -32;
            break;
        }
        if (!m->name) {
            e = -33;
            break;
        }
        const HdCanvas *c = m->canvas;
        // Each field ends with a slash, e.g. "2/3/0/1/", matching what readIsShow splits back into
        // its four fields.
        const std::string isShow = std::to_string(c->rows) + "/" + std::to_string(c->cols) + "/"
                                   + std::to_string(c->flag) + "/" + std::to_string(c->mode) + "/";
        cJSON *o = cJSON_CreateObject();
        if (!o || !cJSON_AddNumberToObject(o, "id", m->id) || !cJSON_AddStringToObject(o, "name", m->name)
            || !cJSON_AddStringToObject(o, "isShow", isShow.c_str()) || !cJSON_AddNumberToObject(o, "width", c->width)
            || !cJSON_AddNumberToObject(o, "height", c->height)) {
            cJSON_Delete(o);
            e = -33;
            break;
        }
        // The object joins the array before its children are built, so deleting the array on a
        // later error also frees it.
        cJSON_AddItemToArray(array, o);
        cJSON *items = nullptr;
        const int b = buildCanvasItems(m->canvas, &items);
        if (b != 0) {
            // Build errors are moved down by 44, e.g. -1 becomes -45.
            e = b - 44;
            break;
        }
        cJSON_AddItemToObject(o, "outputList", items);
        cJSON *tours = nullptr;
        if (relationToArray(m->winList, &tours) != 0) {
            e = -35;
            break;
        }
        cJSON_AddItemToObject(o, "IFOlist", tours);
    }
    char *json = e == 0 ? cJSON_PrintUnformatted(array) : nullptr;
    cJSON_Delete(array);
    if (e != 0)
        return e;
    if (!json)
        return -36;
    // The prefix goes in front of the JSON text.
    const std::string text = std::string(kFilePrefix) + json;
    cJSON_free(json);
    return sendConfigFile(kModeFile, text, socket);
}

BRAMLIN_API int32_t NetworkHdDelModeConfigFile(HdSocket socket)
{
    return deleteConfigFile(kModeFile, socket);
}

} // extern "C"
