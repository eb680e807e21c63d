// Window file (wall layout): canvas records, the file's header and JSON, read, write and delete.
#include "hdcanvas.h"
#include "hdconfigfile.h"

#include <cjson/cJSON.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace hd {

namespace {

// Lets a std::unique_ptr release a cJSON tree with cJSON_Delete, so a tree held as Json is deleted
// on every return path unless it is released first.
struct JsonDeleter {
    void operator()(cJSON *j) const { cJSON_Delete(j); }
};
using Json = std::unique_ptr<cJSON, JsonDeleter>;

// The whole part of v, when v is finite and its whole part fits an int.
bool intPart(double v, int &out)
{
    // NaN fails both comparisons and returns false. The open bounds let through every value whose
    // truncation toward zero fits an int, e.g. 3.9 gives 3 and -2.5 gives -2.
    if (!(v > static_cast<double>(INT_MIN) - 1.0 && v < static_cast<double>(INT_MAX) + 1.0))
        return false;
    out = static_cast<int>(v);
    return true;
}

// Drops the zeros that end a fraction; the decimal point stays.
void trimFraction(std::string &s)
{
    // Without a point there is no fraction, so "100" keeps its zeros. With one, "12.500" becomes
    // "12.5" and "3.000" becomes "3.".
    if (s.find('.') == std::string::npos)
        return;
    while (!s.empty() && s.back() == '0')
        s.pop_back();
}

// Comma-separated, each value through formatNumber with the same digits; an empty list gives an
// empty string.
std::string joinNumbers(const std::vector<double> &values, int digits)
{
    std::string out;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i)
            out += ',';
        out += formatNumber(values[i], digits);
    }
    return out;
}

bool addItem(cJSON *array, uint32_t id, uint32_t st, uint32_t cl, const std::string &pp, const std::string &up)
{
    cJSON *item = cJSON_CreateObject();
    if (!item)
        return false;
    // The item is attached to the array before its members are added, so a member that fails to
    // add leaves the array owning the partial item, and deleting the array frees it.
    cJSON_AddItemToArray(array, item);
    return cJSON_AddNumberToObject(item, "id", id) && cJSON_AddNumberToObject(item, "st", st)
           && cJSON_AddNumberToObject(item, "cl", cl) && cJSON_AddStringToObject(item, "pp", pp.c_str())
           && cJSON_AddStringToObject(item, "up", up.c_str());
}

// "pp" and "up" of one screen item; 0 or a write code.
int screenItem(HdScreen *s, std::string &pp, std::string &up)
{
    pp.clear();
    up.clear();
    const int n = windowCount(s);
    // Only 0 (one window), 1 (one window joined over several screens) and 2 (split) can be
    // written.
    if (s->st > 2)
        return -2;
    if (s->st == 0) {
        if (n != 1)
            return -7;
        const HdWindow *w = s->windows;
        pp = std::to_string(w->id) + "," + std::to_string(w->num);
        up = joinNumbers({w->x1, w->y1, w->x2, w->y2}, 16);
        return 0;
    }
    // Screen size is truncated and the window's size and offset are rounded. Example: a screen
    // 1920..3840 inside a window 0..3840 gives sw 1920, jw 3840 and dx 1920, so jc 2 and c 1.
    if (s->st == 1) {
        if (n != 1)
            return -8;
        const HdWindow *w = s->windows;
        int sw = 0, sh = 0, jw = 0, jh = 0, dx = 0, dy = 0;
        if (!intPart(s->x2 - s->x1, sw) || !intPart(s->y2 - s->y1, sh) || !intPart(w->x2 - w->x1 + 0.5, jw)
            || !intPart(w->y2 - w->y1 + 0.5, jh) || !intPart(s->x1 - w->x1 + 0.5, dx)
            || !intPart(s->y1 - w->y1 + 0.5, dy) || sw < 1 || sh < 1)
            return -2;
        const int jc = jw / sw;
        const int jr = jh / sh;
        const int c = dx / sw;
        const int r = dy / sh;
        // Writes the joint counts back into the caller's screen as a side effect of building its
        // text.
        s->jointCols = static_cast<uint8_t>(jc);
        s->jointRows = static_cast<uint8_t>(jr);
        // The screen's cell (c, r) to (c+1, r+1) and the joint's size, all in kUnit steps.
        // parseGeometry reads these back as p[2..7].
        pp = std::to_string(w->id) + "," + std::to_string(w->num) + ","
             + joinNumbers({kUnit * c, kUnit * r, kUnit * c + kUnit, kUnit * r + kUnit, kUnit * jc, kUnit * jr}, 8);
        up = joinNumbers({w->x1, w->y1, w->x2, w->y2}, 16);
        return 0;
    }
    // Split screen: one ';'-separated group per window. With no windows, pp and up stay empty and
    // 0 is returned.
    const double width = s->x2 - s->x1;
    const double height = s->y2 - s->y1;
    for (const HdWindow *w = s->windows; w; w = w->next) {
        // -4 when the window starts after the screen's left and top edges and also ends past its
        // right and bottom edges, or when the screen has no area.
        if ((w->x1 > s->x1 && w->y1 > s->y1 && w->x2 > s->x2 && w->y2 > s->y2) || width <= 0 || height <= 0)
            return -4;
        if (w != s->windows) {
            pp += ';';
            up += ';';
        }
        // Window edges are scaled to the screen, so a window from 250 on a screen 0..1000 starts
        // at 0.25 * kUnit.
        pp += std::to_string(w->id) + "," + std::to_string(w->num) + ","
              + joinNumbers({(w->x1 - s->x1) * kUnit / width, (w->y1 - s->y1) * kUnit / height,
                             (w->x2 - s->x1) * kUnit / width, (w->y2 - s->y1) * kUnit / height},
                            8);
        up += joinNumbers({w->x1, w->y1, w->x2, w->y2}, 16);
    }
    return 0;
}

// One axis of a PIP over a screen: part on the screen (p1, p2 in ratio units), hidden fraction
// before it and visible fraction.
void pipAxis(double P1, double P2, double S1, double S2, double &p1, double &p2, double &hidden, double &visible)
{
    // Works on one axis. p1 and p2 are the visible part in kUnit of the screen, hidden is the
    // PIP's fraction before S1, and visible is its fraction on the screen.
    const double W = S2 - S1;
    const double PW = P2 - P1;
    // The PIP starts on the screen. It is either wholly on it, or cut at S2 with p2 at the
    // screen's end.
    if (S1 <= P1 && P1 < S2) {
        hidden = 0;
        if (P2 < S2) {
            p1 = (P1 - S1) * kUnit / W;
            p2 = (P2 - S1) * kUnit / W;
            visible = 1;
        } else {
            p1 = (P1 - S1) * kUnit / W;
            p2 = kUnit;
            visible = (S2 - P1) / PW;
        }
    } else if (S1 <= P2 && P2 < S2) {
        p1 = 0;
        p2 = (P2 - S1) * kUnit / W;
        hidden = (S1 - P1) / PW;
        visible = 1 - hidden;
    } else {
        // Any other case is taken as covering the whole screen. P 0..400 on S 100..300 gives
        // hidden 0.25 and visible 0.5, the screen's share of the PIP.
        p1 = 0;
        p2 = kUnit;
        hidden = (S1 - P1) / PW;
        visible = (S2 - P1) / PW - hidden;
    }
}

std::string pipNumbers(const HdScreen *s, const HdPipWindow *p)
{
    // A PIP wholly on the screen shows all of itself, so its full size equals its visible size.
    const bool inside = p->x1 >= s->x1 && p->x2 <= s->x2 && p->y1 >= s->y1 && p->y2 <= s->y2;
    double px1, px2, py1, py2, hl, ht, vw, vh, fw, fh;
    if (inside) {
        px1 = (p->x1 - s->x1) * kUnit / (s->x2 - s->x1);
        px2 = (p->x2 - s->x1) * kUnit / (s->x2 - s->x1);
        py1 = (p->y1 - s->y1) * kUnit / (s->y2 - s->y1);
        py2 = (p->y2 - s->y1) * kUnit / (s->y2 - s->y1);
        hl = ht = 0;
        vw = vh = 1;
        fw = px2 - px1;
        fh = py2 - py1;
    } else {
        pipAxis(p->x1, p->x2, s->x1, s->x2, px1, px2, hl, vw);
        pipAxis(p->y1, p->y2, s->y1, s->y2, py1, py2, ht, vh);
        // The PIP's full size in screen kUnit is extrapolated from the visible part. In the 0..200
        // over 100..300 example, kUnit/2 divided by 0.5 gives kUnit.
        fw = (px2 - px1) / vw;
        fh = (py2 - py1) / vh;
    }
    return std::to_string(p->id) + "," + std::to_string(p->num) + ","
           + joinNumbers({px1, py1, px2, py2, fw, fh, hl, ht, vw, vh}, 16);
}

// Numbers of a "pp" or "up" text, split at ',' and ';'. groups receives the count per ';' group.
std::vector<std::string> tokens(const char *text, std::vector<size_t> *groups = nullptr)
{
    // Every ',', ';' or the end closes a token, empty ones included: "1,,2" gives "1", "", "2". An
    // empty text gives no tokens and no groups.
    std::vector<std::string> out;
    if (*text == '\0')
        return out;
    std::string cur;
    size_t inGroup = 0;
    for (const char *p = text;; ++p) {
        if (*p == ',' || *p == ';' || *p == '\0') {
            out.push_back(cur);
            cur.clear();
            ++inGroup;
            // A ';' or the end closes a group. Example: "1,2,3,4;5,6,7,8" records groups 4 and 4.
            if (*p != ',') {
                if (groups)
                    groups->push_back(inGroup);
                inGroup = 0;
            }
            if (*p == '\0')
                break;
        } else {
            cur += *p;
        }
    }
    return out;
}

double num(const std::string &s)
{
    // Text that is not a number reads as 0, and anything after the number is ignored.
    return std::strtod(s.c_str(), nullptr);
}

uint32_t whole(const std::string &s)
{
    // Read as a long and then cast to uint32_t.
    return static_cast<uint32_t>(std::strtol(s.c_str(), nullptr, 10));
}

// Every number of a "pp" or "up" text read as a double fits an int (the geometry takes whole
// parts of them and of their differences).
bool numbersFit(const std::vector<std::string> &numbers)
{
    // Empty tokens read as 0 and pass.
    int unused = 0;
    for (const std::string &n : numbers)
        if (!intPart(num(n), unused))
            return false;
    return true;
}

// Windows and rectangle of a screen from its item's "pp" and "up".
int parseGeometry(const cJSON *item, HdScreen *s, int allocCode)
{
    // -7 when either text is missing or not a string, and -9 for numbers past int range or too few
    // of them.
    const cJSON *pp = cJSON_GetObjectItem(item, "pp");
    const cJSON *up = cJSON_GetObjectItem(item, "up");
    if (!cJSON_IsString(pp) || !cJSON_IsString(up))
        return -7;
    std::vector<size_t> upGroups;
    const std::vector<std::string> p = tokens(pp->valuestring);
    const std::vector<std::string> u = tokens(up->valuestring, &upGroups);
    if (!numbersFit(p) || !numbersFit(u))
        return -9;
    if (s->st == 0 || s->st == 1) {
        if (p.size() < (s->st == 0 ? 2u : 8u) || u.size() < 4)
            return -9;
        // The window is linked into the screen before the remaining checks, so freeing the screen
        // after an error frees it too.
        HdWindow *w = newWindow(whole(p[0]), whole(p[1]), num(u[0]), num(u[1]), num(u[2]), num(u[3]));
        if (!w)
            return allocCode;
        s->windows = w;
        // A single screen's rectangle is its window's.
        if (s->st == 0) {
            s->x1 = w->x1;
            s->y1 = w->y1;
            s->x2 = w->x2;
            s->y2 = w->y2;
            return 0;
        }
        // cw and ch are one cell's size in the ratio units written by screenItem (kUnit*(c+1)
        // minus kUnit*c).
        int cw = 0, ch = 0;
        if (!intPart(num(p[4]) - num(p[2]), cw) || !intPart(num(p[5]) - num(p[3]), ch) || cw < 1 || ch < 1)
            return -9;
        // The joint size divided by the cell size gives the joint's columns and rows, and either
        // must be at least 1.
        const int jc = static_cast<int>(static_cast<int32_t>(whole(p[6])) + 0.5) / cw;
        const int jr = static_cast<int>(static_cast<int32_t>(whole(p[7])) + 0.5) / ch;
        if (jc < 1 || jr < 1)
            return -9;
        s->jointCols = static_cast<uint8_t>(jc);
        s->jointRows = static_cast<uint8_t>(jr);
        // k and m are the screen's 1-based column and row. Example: window 0..3840, jc 2, p4 = 2 *
        // kUnit and cw = kUnit give k 2, so the screen is 1920..3840.
        const int k = static_cast<int>(num(p[4]) + 0.5) / cw;
        const int m = static_cast<int>(num(p[5]) + 0.5) / ch;
        const double sw = (w->x2 - w->x1) / jc;
        const double sh = (w->y2 - w->y1) / jr;
        s->x1 = (k - 1) * sw + w->x1;
        s->y1 = (m - 1) * sh + w->y1;
        s->x2 = k * sw + w->x1;
        s->y2 = m * sh + w->y1;
        return 0;
    }
    // split screen: four numbers per window in "up", six in "pp"
    s->x1 = s->y1 = 9999;
    // The screen rectangle grows to the bounding box of the split windows.
    s->x2 = s->y2 = 0;
    HdWindow *tail = nullptr;
    size_t at = 0, k = 0;
    for (size_t g : upGroups) {
        // Each "up" group must hold exactly four coordinates, and "pp" six tokens per window. Only
        // id and num are taken from "pp"; the geometry comes from "up".
        if (g != 4)
            return -9;
        if (p.size() < 6 * k + 6)
            return -9;
        HdWindow *w = newWindow(whole(p[6 * k]), whole(p[6 * k + 1]), num(u[at]), num(u[at + 1]), num(u[at + 2]),
                                num(u[at + 3]));
        if (!w)
            return allocCode;
        (tail ? tail->next : s->windows) = w;
        tail = w;
        s->x1 = std::min(s->x1, w->x1);
        s->y1 = std::min(s->y1, w->y1);
        s->x2 = std::max(s->x2, w->x2);
        s->y2 = std::max(s->y2, w->y2);
        at += 4;
        ++k;
    }
    // An empty "up" gives no groups and fails here.
    return k == 0 ? -9 : 0;
}

bool intMember(const cJSON *item, const char *key, int &out)
{
    const cJSON *v = cJSON_GetObjectItem(item, key);
    if (!cJSON_IsNumber(v))
        return false;
    // intMember is false when the key is missing or not a number.
    out = v->valueint;
    return true;
}

} // namespace

std::string formatNumber(double v, int digits)
{
    char buf[64];
    // NaN and infinities are written as "0".
    if (!std::isfinite(v))
        return "0";
    // Whole values are written without a point. The ternary turns -0.0, which compares equal to 0,
    // into "0".
    if (v == std::floor(v) && std::fabs(v) < 1e15) {
        std::snprintf(buf, sizeof buf, "%.0f", v == 0 ? 0.0 : v);
        return buf;
    }
    const double a = std::fabs(v);
    // Fixed notation with digits significant digits: e counts the integer digits. Example: 12.5
    // with 8 digits gives "%.6f", "12.500000", then "12.5".
    if (a >= 0.1 && a < std::pow(10.0, digits)) {
        int e = 0;
        if (a >= 1) {
            std::snprintf(buf, sizeof buf, "%.0f", std::floor(a));
            e = static_cast<int>(std::strlen(buf));
        }
        std::snprintf(buf, sizeof buf, "%.*f", std::max(0, digits - e), v);
        std::string s = buf;
        // When rounding leaves no decimals, a point is added, so 12345678.6 with 8 digits gives
        // "12345679.".
        if (s.find('.') == std::string::npos)
            s += '.';
        trimFraction(s);
        return s;
    }
    // Scientific notation with a trimmed mantissa and a signed exponent of at least three digits.
    // Example: 0.05 with 16 digits gives "5.e-002".
    std::snprintf(buf, sizeof buf, "%.*e", digits - 1, v);
    std::string s = buf;
    const size_t epos = s.find('e');
    std::string mantissa = s.substr(0, epos);
    if (mantissa.find('.') == std::string::npos)
        mantissa += '.';
    trimFraction(mantissa);
    const int exponent = std::atoi(s.c_str() + epos + 1);
    std::snprintf(buf, sizeof buf, "e%c%03d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return mantissa + buf;
}

HdCanvas *newCanvas()
{
    // The memory is zero-filled, so counts, flags and list pointers start at zero.
    return static_cast<HdCanvas *>(std::calloc(1, sizeof(HdCanvas)));
}

HdScreen *newScreen()
{
    return static_cast<HdScreen *>(std::calloc(1, sizeof(HdScreen)));
}

HdWindow *newWindow(uint32_t id, uint32_t num, double x1, double y1, double x2, double y2)
{
    HdWindow *w = static_cast<HdWindow *>(std::calloc(1, sizeof(HdWindow)));
    // next starts null, so a new window is a list of one.
    if (w)
        *w = HdWindow{id, num, x1, y1, x2, y2, nullptr};
    return w;
}

int windowCount(const HdScreen *s)
{
    int n = 0;
    for (const HdWindow *w = s->windows; w; w = w->next)
        ++n;
    return n;
}

void freeWindows(HdWindow *w)
{
    while (w) {
        HdWindow *next = w->next;
        std::free(w);
        w = next;
    }
}

void freePips(HdPipWindow *p)
{
    while (p) {
        HdPipWindow *next = p->next;
        std::free(p);
        p = next;
    }
}

void freeScreen(HdScreen *s)
{
    // A null screen is ignored. Its next is not followed, so the caller walks the screen list.
    if (!s)
        return;
    freeWindows(s->windows);
    freePips(s->pips);
    std::free(s);
}

void freeCanvas(HdCanvas *c)
{
    if (!c)
        return;
    // next is read before each screen is freed.
    HdScreen *s = c->screens;
    while (s) {
        HdScreen *next = s->next;
        freeScreen(s);
        s = next;
    }
    std::free(c);
}

int parseCanvasItems(const cJSON *array, HdCanvas *canvas, int screenAlloc, int pipAlloc, StateRule rule)
{
    // Mode file: "st" taken as its low 8 bits, every item not a screen is a PIP item. Window file:
    // 0 to 2 a screen, above 2 a PIP item, a negative "st" neither.
    const auto isScreen = [rule](int st) { return rule == StateRule::LowByte ? (st & 0xFF) <= 2 : st >= 0 && st <= 2; };
    // Under the window-file rule, a negative "st" is neither a screen nor a PIP, and its item is
    // skipped in both passes.
    const auto isPip = [rule](int st) { return rule == StateRule::LowByte ? (st & 0xFF) > 2 : st > 2; };
    if (!cJSON_IsArray(array))
        return -9;
    // New screens are appended after any already on the canvas.
    HdScreen *tail = canvas->screens;
    while (tail && tail->next)
        tail = tail->next;
    const cJSON *item;
    // First pass: every item, PIP items included, must be an object with numeric id, st and cl,
    // else -9.
    cJSON_ArrayForEach(item, array) {
        int id, st, cl;
        if (!cJSON_IsObject(item) || !intMember(item, "id", id) || !intMember(item, "st", st)
            || !intMember(item, "cl", cl))
            return -9;
        // Screens come in a pass of their own, so a PIP item can name a screen that is listed
        // after it.
        if (!isScreen(st))
            continue;
        HdScreen *s = newScreen();
        if (!s)
            return screenAlloc;
        s->id = static_cast<uint32_t>(id);
        s->st = static_cast<uint32_t>(st & 0xFF);
        s->cl = static_cast<uint32_t>(cl);
        (tail ? tail->next : canvas->screens) = s;
        tail = s;
        // The screen is linked before its geometry is read, so on an error freeCanvas releases
        // whatever was built.
        const int e = parseGeometry(item, s, screenAlloc);
        if (e != 0)
            return e;
    }
    // Second pass: PIP items are matched to the screen with their id, and -9 is returned when
    // there is none.
    cJSON_ArrayForEach(item, array) {
        int id = 0, st = 0;
        intMember(item, "id", id);
        intMember(item, "st", st);
        if (!isPip(st))
            continue;
        HdScreen *s = canvas->screens;
        while (s && s->id != static_cast<uint32_t>(id))
            s = s->next;
        if (!s)
            return -9;
        const cJSON *pp = cJSON_GetObjectItem(item, "pp");
        const cJSON *up = cJSON_GetObjectItem(item, "up");
        if (!cJSON_IsString(pp) || !cJSON_IsString(up))
            return -7;
        const std::vector<std::string> p = tokens(pp->valuestring);
        const std::vector<std::string> u = tokens(up->valuestring);
        if (p.size() < 2 || u.size() < 4 || !numbersFit(p) || !numbersFit(u))
            return -9;
        HdPipWindow *pip = static_cast<HdPipWindow *>(std::calloc(1, sizeof(HdPipWindow)));
        if (!pip)
            return pipAlloc;
        pip->id = whole(p[0]);
        pip->num = whole(p[1]);
        pip->x1 = num(u[0]);
        pip->y1 = num(u[1]);
        pip->x2 = num(u[2]);
        pip->y2 = num(u[3]);
        // A screen keeps one PIP, so a later PIP item for the same screen replaces an earlier one.
        freePips(s->pips);
        s->pips = pip;
    }
    return 0;
}

int buildCanvasItems(HdCanvas *canvas, cJSON **out)
{
    *out = nullptr;
    // -1 for a size beyond 9999 or a canvas without screens, and -6 for mode 2 or more or flag
    // above 9.
    if (canvas->width > 9999 || canvas->height > 9999)
        return -1;
    if (canvas->mode >= 2 || canvas->flag > 9)
        return -6;
    Json array(cJSON_CreateArray());
    if (!array || !canvas->screens)
        return -1;
    // A screen id above rows * cols gives -15; id 0 passes.
    const uint32_t screens = static_cast<uint32_t>(canvas->rows) * canvas->cols;
    std::string pp, up;
    for (HdScreen *s = canvas->screens; s; s = s->next) {
        if (s->id > screens)
            return -15;
        const int e = screenItem(s, pp, up);
        if (e != 0)
            return e;
        if (!addItem(array.get(), s->id, s->st, s->cl, pp, up))
            return -11;
        // A PIP is written as a second item with st 3 and its screen's id. More than one PIP per
        // screen gives -11.
        if (s->pips) {
            if (s->pips->next)
                return -11;
            if (!addItem(array.get(), s->id, 3, s->cl, pipNumbers(s, s->pips),
                         joinNumbers({s->pips->x1, s->pips->y1, s->pips->x2, s->pips->y2}, 16)))
                return -11;
        }
    }
    *out = array.release();
    return 0;
}

int windowFileText(HdCanvas *canvas, std::string &text)
{
    cJSON *items = nullptr;
    const int e = buildCanvasItems(canvas, &items);
    if (e != 0)
        return e;
    Json array(items);
    char *json = cJSON_PrintUnformatted(array.get());
    if (!json)
        return -11;
    // The text is kFilePrefix, then width/height/rows/cols/flag/mode/ and a '['. The printed JSON
    // array that follows it begins with its own '['.
    try {
        text = std::string(kFilePrefix) + std::to_string(canvas->width) + "/" + std::to_string(canvas->height) + "/"
               + std::to_string(canvas->rows) + "/" + std::to_string(canvas->cols) + "/"
               + std::to_string(canvas->flag) + "/" + std::to_string(canvas->mode) + "/[" + json;
    } catch (...) {
        // A failure while building the string gives -12. The printed JSON is freed on every path.
        cJSON_free(json);
        return -12;
    }
    cJSON_free(json);
    return 0;
}

bool windowFileHeader(const std::string &text, WindowFileHeader &header)
{
    // Nothing before the first '/' is checked.
    const size_t slash = text.find('/');
    if (slash == std::string::npos)
        return false;
    // Header: the six fields after the first '/', read from a copy of at most 29 characters.
    const std::string head = text.substr(slash, 29);
    // The first '/' and six fields, each ending in '/', must fit in the 29-character copy, so the
    // fields may hold 22 characters in all; a longer header fails the count.
    size_t from = 1;
    size_t used = 0;
    size_t count = 0;
    while (count < 6) {
        const size_t next = head.find('/', from);
        if (next == std::string::npos)
            break;
        header.fields[count++] = head.substr(from, next - from);
        used += next - from;
        from = next + 1;
    }
    // The position after the first '/', the six fields and their six slashes is where the '[' must
    // be. Example: "X/1920/1080/2/2/0/0/[" has slash 1 and used 12, so the '[' is at 20 and the
    // JSON starts at 21.
    const size_t start = slash + used + 7 + 1;
    if (count < 6 || start > text.size() || text[start - 1] != '[')
        return false;
    header.slash = slash;
    header.json = start;
    // strtol reads a non-numeric field as 0, and the casts keep only the low bits of rows, cols,
    // flag and mode.
    auto field = [&header](int i) { return std::strtol(header.fields[i].c_str(), nullptr, 10); };
    header.width = static_cast<uint32_t>(field(0));
    header.height = static_cast<uint32_t>(field(1));
    header.rows = static_cast<uint8_t>(field(2));
    header.cols = static_cast<uint8_t>(field(3));
    header.flag = static_cast<uint8_t>(field(4));
    header.mode = static_cast<uint8_t>(field(5));
    return true;
}

HdCanvas *parseWindowFile(const std::string &text, int *err)
{
    WindowFileHeader header;
    if (!windowFileHeader(text, header)) {
        *err = -9;
        return nullptr;
    }
    // Bad header and bad JSON both give -9, and a failed canvas allocation gives -3. err must not
    // be null.
    Json array(cJSON_Parse(text.c_str() + header.json));
    if (!array) {
        *err = -9;
        return nullptr;
    }
    HdCanvas *canvas = newCanvas();
    if (!canvas) {
        *err = -3;
        return nullptr;
    }
    canvas->width = header.width;
    canvas->height = header.height;
    canvas->rows = header.rows;
    canvas->cols = header.cols;
    canvas->flag = header.flag;
    canvas->mode = header.mode;
    // Screens that cannot be allocated give -3 and PIPs -14. On any error the partial canvas is
    // freed and null returned.
    const int e = parseCanvasItems(array.get(), canvas, -3, -14, StateRule::WindowFile);
    if (e != 0) {
        freeCanvas(canvas);
        *err = e;
        return nullptr;
    }
    *err = 0;
    return canvas;
}

HdCanvas *readWindowFile(int *err, HdSocket socket)
{
    // The login's serial is taken first, so keepFile stores the result only while that login still
    // owns the socket. A later login that gets the same socket number is not given it.
    uint64_t serial = 0;
    keptFile(socket, kWindowFile, &serial);
    // The read and what it leaves for the next write go together: no other call on the
    // connection comes between them.
    BusyGuard busy(socket);
    // When the busy flag cannot be had, the window file's first short code is reported and nothing
    // is kept.
    if (!busy.acquired()) {
        *err = fileCodes(kWindowFile).firstShort;
        return nullptr;
    }
    std::string text;
    bool empty = false;
    int e = readConfigFile(kWindowFile, socket, text, empty);
    HdCanvas *canvas = nullptr;
    if (e == 0 && !empty)
        canvas = parseWindowFile(text, &e);
    KeptFile kept;
    // A read or parse error marks the file Unreadable, an empty file Absent, and only a parsed
    // file keeps its raw text.
    kept.state = e != 0 ? KeptFile::Unreadable : empty ? KeptFile::Absent : KeptFile::Read;
    if (kept.state == KeptFile::Read)
        kept.text = std::move(text);
    keepFile(socket, serial, kWindowFile, std::move(kept));
    *err = e;
    return canvas;
}

int writeWindowFile(HdCanvas *canvas, HdSocket socket, bool replacing)
{
    // Deleting goes through no merge. After a successful delete the file is kept as Absent, so the
    // next write is the writer's text alone.
    if (!canvas) {
        uint64_t serial = 0;
        keptFile(socket, kWindowFile, &serial);
        const int r = deleteConfigFile(kWindowFile, socket);
        if (r == 0)
            keepFile(socket, serial, kWindowFile, KeptFile{KeptFile::Absent, {}});
        return r;
    }
    // The text is built before the busy flag is taken, so a canvas that cannot be written fails
    // without waiting.
    std::string fresh;
    const int e = windowFileText(canvas, fresh);
    if (e != 0)
        return e;
    BusyGuard busy(socket);
    if (!busy.acquired()) // as the transfer gives it for a connection it could not have
        return fresh.size() > kFilePayload ? -105 : -65;
    uint64_t serial = 0;
    // The kept file is read while the busy flag is held, so no read on this connection can change
    // it before the send.
    const KeptFile kept = keptFile(socket, kWindowFile, &serial);
    // Without replacing, a file whose last read failed is not overwritten.
    if (kept.state == KeptFile::Unreadable && !replacing)
        return HD_FILE_NOT_READ;
    // The merge is used only when the last read succeeded and mergeWindowFile accepts it.
    // Otherwise the fresh text is sent.
    std::string merged;
    const std::string &text =
        kept.state == KeptFile::Read && mergeWindowFile(canvas, kept.text, merged) ? merged : fresh;
    const int r = sendConfigFile(kWindowFile, text, socket);
    // What was sent becomes the kept text, so the next write merges against it.
    if (r == 0)
        keepFile(socket, serial, kWindowFile, KeptFile{KeptFile::Read, text});
    return r;
}

IdSets::IdSets(const HdCanvas *canvas)
{
    // Window and PIP ids and numbers at or above kIdLimit are not recorded. A null canvas gives
    // empty sets.
    for (const HdScreen *s = canvas ? canvas->screens : nullptr; s; s = s->next) {
        for (const HdWindow *w = s->windows; w; w = w->next) {
            if (w->id < kIdLimit)
                m_ids.set(w->id);
            if (w->num < kIdLimit)
                m_numbers.set(w->num);
        }
        for (const HdPipWindow *p = s->pips; p; p = p->next) {
            if (p->id < kIdLimit)
                m_ids.set(p->id);
            if (p->num < kIdLimit)
                m_numbers.set(p->num);
        }
    }
}

uint32_t IdSets::take(std::bitset<kIdLimit> &set, uint32_t keep)
{
    // Hands out the lowest free value from 1 upward and marks it, so repeated calls give distinct
    // values and 0 is never handed out.
    for (uint32_t i = 1; i < kIdLimit; ++i) {
        if (!set.test(i)) {
            set.set(i);
            return i;
        }
    }
    // When 1 to kIdLimit - 1 are all taken, keep is returned and nothing is marked.
    return keep;
}

uint32_t IdSets::takeId(uint32_t keep)
{
    return take(m_ids, keep);
}

uint32_t IdSets::takeNumber(uint32_t keep)
{
    return take(m_numbers, keep);
}

} // namespace hd

using namespace hd;

extern "C" {

// err may be null here. The canvas belongs to the caller and is released with NetworkHdFreeCanvas.
BRAMLIN_API HdCanvas *NetworkHdGetWindowConfigFile(int32_t *err, HdSocket socket)
{
    int e = 0;
    HdCanvas *c = readWindowFile(&e, socket);
    if (err)
        *err = e;
    return c;
}

BRAMLIN_API int32_t NetworkHdDelWindowConfigFile(HdSocket socket)
{
    // Null canvas: the file is deleted, whatever its last read was.
    return writeWindowFile(nullptr, socket, true);
}

BRAMLIN_API int32_t NetworkHdWindowConfigFile(HdCanvas *canvas, HdSocket socket)
{
    // Not replacing: the write fails with HD_FILE_NOT_READ when this login's last read of the file
    // failed.
    return writeWindowFile(canvas, socket, false);
}

BRAMLIN_API HdScreen *NetworkHdMallocScreen(void)
{
    // The memory is not zeroed. Every field, next and the window and PIP lists included, must be
    // set before freeCanvas walks the screen.
    return static_cast<HdScreen *>(std::malloc(sizeof(HdScreen)));
}

BRAMLIN_API HdWindow *NetworkHdMallocWindow(void)
{
    return static_cast<HdWindow *>(std::malloc(sizeof(HdWindow)));
}

BRAMLIN_API HdPipWindow *NetworkHdMallocPipWindow(void)
{
    return static_cast<HdPipWindow *>(std::malloc(sizeof(HdPipWindow)));
}

BRAMLIN_API void NetworkHdFreeCanvas(HdCanvas *canvas)
{
    // Every screen, window and PIP is released with free, so each must come from malloc or calloc,
    // as the allocators above give. A null canvas is ignored.
    freeCanvas(canvas);
}

} // extern "C"
