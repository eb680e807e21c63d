// A window file written back into the file read: what the canvas leaves as it was read goes back
// as it was written.
#include "hdcanvas.h"
#include "hdconfigfile.h"
#include "hdjsontext.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace hd {

// Named, not anonymous: the sources are compiled in batches.
namespace windowmerge {

struct JsonDeleter {
    void operator()(cJSON *j) const { cJSON_Delete(j); }
};
using Json = std::unique_ptr<cJSON, JsonDeleter>;

struct CanvasDeleter {
    void operator()(HdCanvas *c) const { freeCanvas(c); }
};
using Canvas = std::unique_ptr<HdCanvas, CanvasDeleter>;

constexpr size_t kNone = kJsonNone;
using Piece = JsonPiece;

size_t skipSpace(const std::string &s, size_t p)
{
    return jsonSkipSpace(s, p);
}

size_t valueEnd(const std::string &s, size_t p, Json *value = nullptr)
{
    cJSON *v = nullptr;
    const size_t end = jsonValueEnd(s, p, value ? &v : nullptr);
    if (value)
        value->reset(v);
    return end;
}

// A member of an object: its key as the parser reads it (lower case) and where its value is.
struct Member {
    std::string key;
    size_t valueBegin;
    size_t valueEnd;
};

bool objectMembers(const std::string &s, std::vector<Member> &out)
{
    size_t at = skipSpace(s, 0);
    if (at >= s.size() || s[at] != '{')
        return false;
    at = skipSpace(s, at + 1);
    if (at < s.size() && s[at] == '}')
        return true;
    for (;;) {
        Json key;
        const size_t keyEnd = valueEnd(s, at, &key);
        if (keyEnd == kNone || !cJSON_IsString(key.get()))
            return false;
        size_t colon = skipSpace(s, keyEnd);
        if (colon >= s.size() || s[colon] != ':')
            return false;
        const size_t begin = skipSpace(s, colon + 1);
        const size_t end = valueEnd(s, begin);
        if (end == kNone)
            return false;
        std::string name = key->valuestring;
        for (char &c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        out.push_back(Member{name, begin, end});
        const size_t next = skipSpace(s, end);
        if (next >= s.size())
            return false;
        if (s[next] == '}')
            return true;
        if (s[next] != ',')
            return false;
        at = skipSpace(s, next + 1);
    }
}

// The item's text with the values of the given keys (lower case; the first member of each, as
// the parser looks a key up) replaced.
bool replaceValues(const std::string &item, const std::map<std::string, std::string> &values, std::string &out)
{
    std::vector<Member> members;
    if (!objectMembers(item, members))
        return false;
    out.clear();
    size_t copied = 0;
    std::map<std::string, bool> done;
    for (const Member &m : members) {
        const auto v = values.find(m.key);
        if (v == values.end() || done[m.key])
            continue;
        done[m.key] = true;
        out.append(item, copied, m.valueBegin - copied);
        out += v->second;
        copied = m.valueEnd;
    }
    out.append(item, copied, std::string::npos);
    return true;
}

std::string printed(const cJSON *item, const char *key)
{
    char *text = cJSON_PrintUnformatted(cJSON_GetObjectItem(item, key));
    std::string out = text ? text : "";
    cJSON_free(text);
    return out;
}

int member(const cJSON *item, const char *key)
{
    const cJSON *v = cJSON_GetObjectItem(item, key);
    return cJSON_IsNumber(v) ? v->valueint : 0;
}

bool sameRect(double ax1, double ay1, double ax2, double ay2, double bx1, double by1, double bx2, double by2)
{
    return ax1 == bx1 && ay1 == by1 && ax2 == bx2 && ay2 == by2;
}

// The screen's state, joint and windows, rectangles compared by rectEq.
template <typename RectEq>
bool sameSplit(const HdScreen *a, const HdScreen *b, RectEq rectEq)
{
    if (a->st != b->st || (a->st == 1 && (a->jointCols != b->jointCols || a->jointRows != b->jointRows)))
        return false;
    const HdWindow *u = a->windows;
    const HdWindow *v = b->windows;
    for (; u && v; u = u->next, v = v->next) {
        if (u->id != v->id || u->num != v->num || !rectEq(u->x1, u->y1, u->x2, u->y2, v->x1, v->y1, v->x2, v->y2))
            return false;
    }
    return !u && !v;
}

// The screen's state, rectangle and windows (what its "pp" and "up" say) are as read.
bool sameGeometry(const HdScreen *a, const HdScreen *b)
{
    return sameRect(a->x1, a->y1, a->x2, a->y2, b->x1, b->y1, b->x2, b->y2) && sameSplit(a, b, sameRect);
}

bool samePip(const HdPipWindow *a, const HdPipWindow *b)
{
    return a && b && a->id == b->id && a->num == b->num && sameRect(a->x1, a->y1, a->x2, a->y2, b->x1, b->y1, b->x2, b->y2);
}

bool closeTo(double a, double b)
{
    return std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

bool nearRect(double ax1, double ay1, double ax2, double ay2, double bx1, double by1, double bx2, double by2)
{
    return closeTo(ax1, bx1) && closeTo(ay1, by1) && closeTo(ax2, bx2) && closeTo(ay2, by2);
}

// What a merged file reads back as is the canvas (numbers the writer rounds within its digits).
bool readsAs(const HdCanvas *read, const HdCanvas *c)
{
    if (read->width != c->width || read->height != c->height || read->rows != c->rows || read->cols != c->cols
        || read->flag != c->flag || read->mode != c->mode)
        return false;
    const HdScreen *a = read->screens;
    const HdScreen *b = c->screens;
    for (; a && b; a = a->next, b = b->next) {
        if (a->id != b->id || a->cl != b->cl || !nearRect(a->x1, a->y1, a->x2, a->y2, b->x1, b->y1, b->x2, b->y2)
            || !sameSplit(a, b, nearRect))
            return false;
        const HdPipWindow *p = a->pips;
        const HdPipWindow *q = b->pips;
        if (!p != !q)
            return false;
        if (p && (p->id != q->id || p->num != q->num || !nearRect(p->x1, p->y1, p->x2, p->y2, q->x1, q->y1, q->x2, q->y2)))
            return false;
    }
    return !a && !b;
}

// The header: each field as written while it reads as the canvas's value.
std::string mergedHeader(const std::string &old, const WindowFileHeader &h, const HdCanvas *c)
{
    const uint32_t values[6] = {c->width, c->height, c->rows, c->cols, c->flag, c->mode};
    const uint32_t read[6] = {h.width, h.height, h.rows, h.cols, h.flag, h.mode};
    bool same = true;
    for (int i = 0; i < 6; ++i)
        same = same && values[i] == read[i];
    if (same)
        return old.substr(0, h.json);
    std::string out = old.substr(0, h.slash + 1);
    for (int i = 0; i < 6; ++i)
        out += (values[i] == read[i] ? h.fields[i] : std::to_string(values[i])) + "/";
    out += "[";
    // Fields kept as written may make a header longer than the reader takes.
    WindowFileHeader check;
    if (!windowFileHeader(out + "[]", check) || check.json != out.size() || check.width != c->width
        || check.height != c->height || check.rows != c->rows || check.cols != c->cols || check.flag != c->flag
        || check.mode != c->mode) {
        out = std::string(kFilePrefix);
        for (int i = 0; i < 6; ++i)
            out += std::to_string(values[i]) + "/";
        out += "[";
    }
    return out;
}

bool merge(HdCanvas *canvas, const std::string &old, std::string &text)
{
    // The canvas as the writer writes it (this also checks it and fills in its joint sizes).
    cJSON *items = nullptr;
    if (buildCanvasItems(canvas, &items) != 0)
        return false;
    const Json fresh(items);
    WindowFileHeader header;
    int e = 0;
    const Canvas before(parseWindowFile(old, &e));
    if (!before || !windowFileHeader(old, header))
        return false;
    std::vector<Piece> pieces;
    size_t close = 0;
    if (!jsonArrayPieces(old, header.json, pieces, close))
        return false;

    // The canvas's screens with the writer's items of each.
    std::vector<HdScreen *> screens;
    std::vector<const cJSON *> screenItems, pipItems;
    const cJSON *item = fresh->child;
    for (HdScreen *s = canvas->screens; s; s = s->next) {
        if (!item)
            return false;
        screens.push_back(s);
        screenItems.push_back(item);
        item = item->next;
        pipItems.push_back(s->pips ? item : nullptr);
        if (s->pips)
            item = item ? item->next : nullptr;
    }
    // The screens read, in the file's order, as the reader made them.
    std::vector<const HdScreen *> read;
    for (const HdScreen *s = before->screens; s; s = s->next)
        read.push_back(s);

    // A screen read pairs with the canvas's screen of the same id (the n-th of that id with the
    // n-th); a PIP item belongs to the first screen of its id, the last one of an id counting.
    auto nthWithId = [&screens](uint32_t id, int n) {
        for (size_t i = 0; i < screens.size(); ++i)
            if (screens[i]->id == id && n-- == 0)
                return long(i);
        return -1L;
    };
    struct Kind {
        int kind = 0; // 0 another element, 1 a screen item, 2 a PIP item
        long screen = -1; // the canvas's screen (or -1)
        size_t read = 0;  // screen items: the screen read
        int cl = 0;
        bool lastPip = false;
    };
    std::vector<Kind> kinds(pieces.size());
    std::map<uint32_t, int> seen;
    std::map<uint32_t, size_t> lastPipOf;
    size_t screenIndex = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const Json parsed(cJSON_Parse(pieces[i].body.c_str()));
        if (!cJSON_IsObject(parsed.get()))
            return false;
        const int id = member(parsed.get(), "id");
        const int st = member(parsed.get(), "st");
        Kind &k = kinds[i];
        k.cl = member(parsed.get(), "cl");
        if (st >= 0 && st <= 2) {
            if (screenIndex >= read.size())
                return false;
            k.kind = 1;
            k.read = screenIndex++;
            k.screen = nthWithId(static_cast<uint32_t>(id), seen[static_cast<uint32_t>(id)]++);
        } else if (st > 2) {
            k.kind = 2;
            k.screen = nthWithId(static_cast<uint32_t>(id), 0);
            lastPipOf[static_cast<uint32_t>(id)] = i;
        }
    }
    if (screenIndex != read.size())
        return false;
    std::vector<bool> pipKept(screens.size(), false);
    std::vector<const HdScreen *> readOf(screens.size(), nullptr);
    for (size_t i = 0; i < pieces.size(); ++i) {
        Kind &k = kinds[i];
        if (k.kind == 1 && k.screen >= 0)
            readOf[size_t(k.screen)] = read[k.read];
    }
    for (const auto &[id, i] : lastPipOf) {
        Kind &k = kinds[i];
        k.lastPip = true;
        if (k.screen >= 0 && screens[size_t(k.screen)]->pips)
            pipKept[size_t(k.screen)] = true;
    }

    // Every element goes behind the screen item before it (the file's head before the first).
    std::vector<Piece> head;
    std::vector<std::vector<Piece>> behind(screens.size());
    std::vector<Piece> own(screens.size());
    std::vector<bool> ownRead(screens.size(), false);
    long anchor = -1;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const Kind &k = kinds[i];
        Piece piece = pieces[i];
        if (k.kind == 1) {
            if (k.screen < 0)
                continue; // a screen the canvas no longer has
            const size_t c = size_t(k.screen);
            const HdScreen *was = read[k.read];
            const HdScreen *now = screens[c];
            std::map<std::string, std::string> values;
            if (was->st != now->st)
                values["st"] = printed(screenItems[c], "st");
            if (was->cl != now->cl)
                values["cl"] = printed(screenItems[c], "cl");
            if (!sameGeometry(was, now)) {
                values["pp"] = printed(screenItems[c], "pp");
                values["up"] = printed(screenItems[c], "up");
            }
            if (!replaceValues(pieces[i].body, values, piece.body))
                return false;
            own[c] = piece;
            ownRead[c] = true;
            anchor = long(c);
            continue;
        }
        if (k.kind == 2) {
            // A PIP over a screen the canvas no longer has, or that no longer has one, goes with
            // every item of it: the reader would take an earlier one.
            if (k.screen < 0 || !screens[size_t(k.screen)]->pips)
                continue;
            if (k.lastPip) {
                const size_t c = size_t(k.screen);
                const HdScreen *now = screens[c];
                const HdScreen *was = readOf[c];
                std::map<std::string, std::string> values;
                if (static_cast<uint32_t>(k.cl) != now->cl)
                    values["cl"] = printed(pipItems[c], "cl");
                if (!was || !samePip(was->pips, now->pips)
                    || !sameRect(was->x1, was->y1, was->x2, was->y2, now->x1, now->y1, now->x2, now->y2)) {
                    values["pp"] = printed(pipItems[c], "pp");
                    values["up"] = printed(pipItems[c], "up");
                }
                if (!replaceValues(pieces[i].body, values, piece.body))
                    return false;
            }
        }
        (anchor < 0 ? head : behind[size_t(anchor)]).push_back(piece);
    }

    std::vector<Piece> out = head;
    for (size_t c = 0; c < screens.size(); ++c) {
        if (ownRead[c]) {
            out.push_back(own[c]);
        } else {
            char *t = cJSON_PrintUnformatted(screenItems[c]);
            out.push_back(Piece{{}, t ? t : "", {}});
            cJSON_free(t);
        }
        if (pipItems[c] && !pipKept[c]) {
            char *t = cJSON_PrintUnformatted(pipItems[c]);
            out.push_back(Piece{{}, t ? t : "", {}});
            cJSON_free(t);
        }
        out.insert(out.end(), behind[c].begin(), behind[c].end());
    }
    std::string merged = mergedHeader(old, header, canvas) + jsonJoinPieces(out);
    merged.append(old, close, std::string::npos);
    const Canvas back(parseWindowFile(merged, &e));
    if (!back || !readsAs(back.get(), canvas))
        return false;
    text = std::move(merged);
    return true;
}

} // namespace windowmerge

bool mergeWindowFile(HdCanvas *canvas, const std::string &old, std::string &text)
{
    return windowmerge::merge(canvas, old, text);
}

} // namespace hd
