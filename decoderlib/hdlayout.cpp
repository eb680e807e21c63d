// Wall layout engine: initialisation, split, joint and reset of a canvas, each as an in-memory
// edit (Sub) and as a traffic form that keeps the caller's canvas in step with the decoder.
#include "hdlayout.h"

#include <algorithm>
#include <cstdlib>

namespace hd {

namespace {

// A split that would leave a screen with more windows than this returns -99.
constexpr int kMaxWindowsPerScreen = 36;

// editJoint leaves the joint window first on each screen it covers, so this finds those screens by
// number.
bool firstBears(const HdScreen *s, uint32_t num)
{
    return s->windows && s->windows->num == num;
}

void setRect(HdWindow *w, double x1, double y1, double x2, double y2)
{
    w->x1 = x1;
    w->y1 = y1;
    w->x2 = x2;
    w->y2 = y2;
}

// Canvas of rows x cols screens, each with one window whose id and number are the screen id.
HdCanvas *makeCanvas(uint32_t rows, uint32_t cols, uint8_t flag, uint8_t mode, int *err)
{
    HdCanvas *c = newCanvas();
    if (!c) {
        *err = -11;
        return nullptr;
    }
    // Each screen is 420 wide and 420 high, so a 2 x 3 grid is 1260 by 840.
    c->width = cols * 420;
    c->height = rows * 420;
    c->rows = static_cast<uint8_t>(rows);
    c->cols = static_cast<uint8_t>(cols);
    c->flag = flag;
    c->mode = mode;
    HdScreen *tail = nullptr;
    for (uint32_t r = 0; r < rows; ++r) {
        for (uint32_t col = 0; col < cols; ++col) {
            HdScreen *s = newScreen();
            // Ids run row by row from 1: in a 2 x 3 grid the first screen of row 1 is id 4.
            const uint32_t id = r * cols + col + 1;
            HdWindow *w = s ? newWindow(id, id, kUnit * col, kUnit * r, kUnit * col + kUnit, kUnit * r + kUnit) : nullptr;
            if (!w) {
                std::free(s);
                freeCanvas(c);
                *err = -12;
                return nullptr;
            }
            s->id = id;
            s->x1 = w->x1;
            s->y1 = w->y1;
            s->x2 = w->x2;
            s->y2 = w->y2;
            s->windows = w;
            (tail ? tail->next : c->screens) = s;
            tail = s;
        }
    }
    return c;
}

// Screen reset: -3 number 0, -10 no window bears it.
int editReset(HdCanvas *c, uint32_t num)
{
    if (num == 0)
        return -3;
    const HdScreen *found = nullptr;
    if (!findWindowByNumber(c, num, &found))
        return -10;
    HdScreen *screen = const_cast<HdScreen *>(found);
    // A screen with st 0 already has one window; nothing changes.
    if (screen->st == 0)
        return 0;
    // A split screen (st 2) keeps only the first window in its list, stretched over the screen
    // with its own labels, whichever window num named.
    if (screen->st == 2) {
        HdWindow *w = keepFirstWindow(screen);
        if (w)
            setRect(w, screen->x1, screen->y1, screen->x2, screen->y2);
        screen->st = 0;
        return 0;
    }
    // Otherwise the screen is part of a cross-screen joint: each screen whose first window bears
    // num gets a screen-sized window back; the found screen keeps the labels and the others are
    // renumbered through sets, built from the canvas before the change.
    IdSets sets(c);
    for (HdScreen *s = c->screens; s; s = s->next) {
        if (!firstBears(s, num))
            continue;
        HdWindow *w = s->windows;
        if (s != screen) {
            w->id = sets.takeId(w->id);
            w->num = sets.takeNumber(w->num);
        }
        setRect(w, s->x1, s->y1, s->x2, s->y2);
        s->st = 0;
    }
    return 0;
}

// Cells of a rows x cols grid over frame, appended to s's windows behind after (or at the head).
// The cell at (keepX, keepY) takes keepId and keepNum; the others the lowest free ones.
bool appendCells(HdScreen *s, HdWindow *after, int rows, int cols, double fx1, double fy1, double fx2, double fy2,
                 double cw, double ch, int lastRow, int lastCol, IdSets &sets, double keepX, double keepY,
                 uint32_t keepId, uint32_t keepNum)
{
    HdWindow *prev = after;
    for (int r = 0; r < rows; ++r) {
        for (int col = 0; col < cols; ++col) {
            const double x1 = fx1 + col * cw;
            const double y1 = fy1 + r * ch;
            // A cell in column lastCol or row lastRow ends exactly at the frame's edge, so
            // rounding of cw and ch leaves no gap.
            const double x2 = col == lastCol ? fx2 : fx1 + (col + 1) * cw;
            const double y2 = r == lastRow ? fy2 : fy1 + (r + 1) * ch;
            uint32_t id, num;
            // The kept cell is matched by exact coordinate equality, so keepX and keepY must be
            // computed as x1 and y1 are.
            if (x1 == keepX && y1 == keepY) {
                id = keepId;
                num = keepNum;
            } else {
                id = sets.takeId(0);
                num = sets.takeNumber(0);
            }
            HdWindow *w = newWindow(id, num, x1, y1, x2, y2);
            // Cells already inserted stay in the list.
            if (!w)
                return false;
            if (prev) {
                w->next = prev->next;
                prev->next = w;
            } else {
                w->next = s->windows;
                s->windows = w;
            }
            prev = w;
        }
    }
    return true;
}

int editSplit(HdCanvas *c, uint32_t rows, uint32_t cols, uint32_t num)
{
    if (num == 0 || rows == 0 || cols == 0)
        return -1;
    // 1 x 1 is no split: 1 is returned and nothing changes.
    if (rows == 1 && cols == 1)
        return 1;
    const HdScreen *found = nullptr;
    const HdWindow *fw = c->screens ? findWindowByNumber(c, num, &found) : nullptr;
    if (!fw)
        return -10;
    HdScreen *screen = const_cast<HdScreen *>(found);
    HdWindow *window = const_cast<HdWindow *>(fw);
    const double wx1 = window->x1, wy1 = window->y1, wx2 = window->x2, wy2 = window->y2;
    const uint32_t wid = window->id, wnum = window->num;
    IdSets sets(c);
    // Not part of a cross-screen joint: the window is cut in place on its screen.
    if (screen->st != 1) {
        // The window itself becomes one cell, hence the -1: splitting one of 4 windows 3 x 3 gives
        // 12, allowed; 6 x 7 gives 45, refused.
        if (static_cast<int>(rows * cols) + windowCount(screen) - 1 > kMaxWindowsPerScreen)
            return -99;
        screen->st = 2;
        const double cw = (wx2 - wx1) / cols;
        const double ch = (wy2 - wy1) / rows;
        // cell (0, 0) is the window itself
        setRect(window, wx1, wy1, cols == 1 ? wx2 : wx1 + cw, rows == 1 ? wy2 : wy1 + ch);
        // New cells follow the original in row-major order, keeping them together in the screen's
        // list.
        HdWindow *prev = window;
        for (uint32_t r = 0; r < rows; ++r) {
            for (uint32_t col = 0; col < cols; ++col) {
                if (r == 0 && col == 0)
                    continue;
                HdWindow *w = newWindow(sets.takeId(0), sets.takeNumber(0), wx1 + col * cw, wy1 + r * ch,
                                        col == cols - 1 ? wx2 : wx1 + (col + 1) * cw,
                                        r == rows - 1 ? wy2 : wy1 + (r + 1) * ch);
                if (!w)
                    return -11;
                w->next = prev->next;
                prev->next = w;
                prev = w;
            }
        }
        return 0;
    }
    // a window joined across screens
    uint32_t jr = 0, jc = 0;
    for (const HdScreen *s = c->screens; s; s = s->next) {
        if (s->st != 1 || !firstBears(s, num))
            continue;
        if (s->x1 == screen->x1)
            ++jr;
        if (s->y1 == screen->y1)
            ++jc;
    }
    // The split must be a whole multiple of the joint's shape: 4 x 6 over a 2 x 3 joint puts 2 x 2
    // on each screen; 3 x 6 gives -1.
    if (jr == 0 || jc == 0 || rows % jr != 0 || cols % jc != 0)
        return -1;
    // With the divisibility above this means rows == jr and cols == jc: the joint dissolves, each
    // screen gets its own window, and the one at the joint's corner keeps the labels.
    if (rows <= jr && cols <= jc) {
        for (HdScreen *s = c->screens; s; s = s->next) {
            if (!firstBears(s, num))
                continue;
            s->st = 0;
            HdWindow *w = s->windows;
            setRect(w, s->x1, s->y1, s->x2, s->y2);
            if (!(s->x1 == wx1 && s->y1 == wy1)) {
                w->id = sets.takeId(w->id);
                w->num = sets.takeNumber(w->num);
            }
        }
        return 0;
    }
    const uint32_t sr = rows / jr, sc = cols / jc;
    if (sr * sc > static_cast<uint32_t>(kMaxWindowsPerScreen))
        return -99;
    // Cell size comes from the first screen, which assumes equal screens, as makeCanvas builds
    // them.
    const HdScreen *first = c->screens;
    const double cw = (first->x2 - first->x1) / sc;
    const double ch = (first->y2 - first->y1) / sr;
    for (HdScreen *s = c->screens; s; s = s->next) {
        if (!s->windows || s->windows->id != wid)
            continue;
        s->st = 2;
        // Each screen's windows become an sr x sc grid over the screen; only the cell at the
        // joint's corner keeps wid and wnum.
        freeWindows(s->windows);
        s->windows = nullptr;
        if (!appendCells(s, nullptr, static_cast<int>(sr), static_cast<int>(sc), s->x1, s->y1, s->x2, s->y2, cw, ch,
                         static_cast<int>(rows) - 1, static_cast<int>(cols) - 1, sets, wx1, wy1, wid, wnum))
            return -11;
    }
    return 0;
}

bool inside(double x1, double y1, double x2, double y2, const Rect &r)
{
    // Closed bounds: a window touching the region's edge from inside counts as inside.
    return x1 >= r.x1 && y1 >= r.y1 && x2 <= r.x2 && y2 <= r.y2;
}

Rect bounds(const Rect &p, const Rect &q)
{
    return Rect{std::min(p.x1, q.x1), std::min(p.y1, q.y1), std::max(p.x2, q.x2), std::max(p.y2, q.y2)};
}

int editJoint(HdCanvas *c, int32_t a, int32_t b, bool checkOrder)
{
    if (a == b || a == 0 || b == 0)
        return -1;
    if (!c->screens)
        return -3;
    HdWindow *wa = nullptr, *wb = nullptr;
    HdScreen *sa = nullptr, *sb = nullptr;
    for (HdScreen *s = c->screens; s; s = s->next) {
        for (HdWindow *w = s->windows; w; w = w->next) {
            if (w->num == static_cast<uint32_t>(a)) {
                wa = w;
                sa = s;
            }
            if (w->num == static_cast<uint32_t>(b)) {
                wb = w;
                sb = s;
            }
        }
        if (wa && wb)
            break;
    }
    if (!wa || !wb)
        return -3;
    // Only when asked: a window a starting right of b gives -4.
    if (checkOrder && wa->x1 > wb->x1)
        return -4;
    // The lower number wins: joining 7 and 3 gives the joint window 3's id and number.
    const HdWindow *winner = static_cast<uint32_t>(a) < static_cast<uint32_t>(b) ? wa : wb;
    const uint32_t id = winner->id, num = winner->num;
    if (sa == sb) {
        // The rectangle that holds both windows, whichever lies where.
        const Rect r = bounds(Rect{wa->x1, wa->y1, wa->x2, wa->y2}, Rect{wb->x1, wb->y1, wb->x2, wb->y2});
        // The window that becomes the joint starts at the region's corner; without one, nothing
        // is changed.
        bool corner = false;
        for (const HdWindow *w = sa->windows; w && !corner; w = w->next)
            corner = inside(w->x1, w->y1, w->x2, w->y2, r) && w->x1 == r.x1 && w->y1 == r.y1;
        if (!corner)
            return -99;
        // A window the region covers in part would overlap the joint: refused before anything
        // changes, as across screens.
        for (const HdWindow *w = sa->windows; w; w = w->next) {
            const bool overlaps = w->x1 < r.x2 && w->x2 > r.x1 && w->y1 < r.y2 && w->y2 > r.y1;
            if (overlaps && !inside(w->x1, w->y1, w->x2, w->y2, r))
                return -99;
        }
        // Walking link pointers allows removal without a back pointer: the corner window is
        // stretched to r and relabelled, other windows inside r are freed, those outside stay.
        HdWindow **link = &sa->windows;
        int left = 0;
        while (*link) {
            HdWindow *w = *link;
            if (inside(w->x1, w->y1, w->x2, w->y2, r)) {
                if (w->x1 == r.x1 && w->y1 == r.y1) {
                    setRect(w, r.x1, r.y1, r.x2, r.y2);
                    w->id = id;
                    w->num = num;
                } else {
                    *link = w->next;
                    std::free(w);
                    continue;
                }
            }
            ++left;
            link = &w->next;
        }
        // More than one window left means the screen is still split; otherwise its one window
        // spans it.
        sa->st = left > 1 ? 2 : 0;
        return 0;
    }
    // Across screens: the screens' rectangles, or the windows' where a screen is part of a joint.
    auto extent = [](const HdScreen *s, const HdWindow *w) {
        // A screen already in a joint contributes the joint's whole rectangle, so joining grows
        // the joint instead of cutting it.
        return s->st == 1 ? Rect{w->x1, w->y1, w->x2, w->y2} : Rect{s->x1, s->y1, s->x2, s->y2};
    };
    // Screens (0,0)-(1,1) and (1,0)-(2,1) give r = (0,0)-(2,1).
    const Rect r = bounds(extent(sa, wa), extent(sb, wb));
    // A region that cuts through a joined window is refused before any screen changes, so that a
    // refused joint leaves the canvas as it was.
    for (const HdScreen *s = c->screens; s; s = s->next) {
        const HdWindow *w = s->windows;
        if (s->st == 1 && w && inside(s->x1, s->y1, s->x2, s->y2, r) && !inside(w->x1, w->y1, w->x2, w->y2, r))
            return -99;
    }
    // Only screens wholly inside r change; each keeps its first window, stretched over r with the
    // winner's labels, and gets st 1.
    for (HdScreen *s = c->screens; s; s = s->next) {
        if (!inside(s->x1, s->y1, s->x2, s->y2, r))
            continue;
        HdWindow *w = keepFirstWindow(s);
        if (!w) {
            w = newWindow(id, num, r.x1, r.y1, r.x2, r.y2);
            if (!w)
                return -11;
            s->windows = w;
        }
        setRect(w, r.x1, r.y1, r.x2, r.y2);
        w->id = id;
        w->num = num;
        s->st = 1;
    }
    return 0;
}

HdScreen *screenById(HdCanvas *c, uint32_t id)
{
    HdScreen *s = c->screens;
    while (s && s->id != id)
        s = s->next;
    return s;
}

int subSlot(HdCanvas **slot)
{
    // -11 for no slot, -1 for an empty one.
    if (!slot)
        return -11;
    if (!*slot)
        return -1;
    return 0;
}

// Reads the window file into an empty slot (1 when the decoder has none, readError on failure).
int fillSlot(HdCanvas **slot, HdSocket socket, int readError)
{
    if (*slot)
        return 0;
    int e = 0;
    HdCanvas *c = readWindowFile(&e, socket);
    if (e != 0)
        return readError;
    // No error and no canvas means the decoder has no window file: 1.
    if (!c)
        return 1;
    *slot = c;
    return 0;
}

} // namespace

const HdWindow *findWindowByNumber(const HdCanvas *c, uint32_t num, const HdScreen **screen)
{
    // The first match in screen, then window, order; *screen is written only on a match.
    for (const HdScreen *s = c ? c->screens : nullptr; s; s = s->next) {
        for (const HdWindow *w = s->windows; w; w = w->next) {
            if (w->num == num) {
                if (screen)
                    *screen = s;
                return w;
            }
        }
    }
    return nullptr;
}

bool screenHoldsId(const HdScreen *s, uint32_t id)
{
    for (const HdWindow *w = s->windows; w; w = w->next)
        if (w->id == id)
            return true;
    return false;
}

HdWindow *keepFirstWindow(HdScreen *s)
{
    HdWindow *first = s->windows;
    if (first) {
        // Every window after the first is freed; null when the screen has none.
        freeWindows(first->next);
        first->next = nullptr;
    }
    return first;
}

int runTraffic(HdCanvas **slot, HdSocket socket, const TrafficRules &rules, const std::function<int(HdCanvas *)> &edit)
{
    // Gets a canvas (the caller's, or one read from the decoder), applies edit, then writes the
    // whole canvas back; rules decide where a read canvas lives and how codes come out.
    HdCanvas *local = nullptr;
    HdCanvas **target = slot;
    if (!slot) {
        // Without a slot the canvas lives in local for this call only, and only when rules allow
        // reading.
        if (!rules.readWithoutSlot)
            return -11;
        target = &local;
    }
    bool readHere = false;
    if (!*target) {
        const int f = fillSlot(target, socket, rules.readError);
        if (f != 0)
            return f;
        readHere = true;
    }
    // Whether the caller's slot holds the canvas from here on (and is read again on failure).
    const bool held = slot && (!readHere || rules.storeAtOnce);
    const int e = edit(*target);
    if (e != 0) {
        // A -99 refusal with rereadOnEditError replaces the held canvas with the decoder's; the
        // read's code is ignored, so *slot can end null.
        if (held && rules.rereadOnEditError && e == -99) {
            freeCanvas(*slot);
            int re = 0;
            *slot = readWindowFile(&re, socket);
        } else if (!held) {
            freeCanvas(*target);
            *target = nullptr;
        }
        return e;
    }
    const int w = NetworkHdWindowConfigFile(*target, socket);
    // On success a slot keeps the canvas even when read here; a local one is freed.
    if (w >= 0) {
        if (!slot)
            freeCanvas(local);
        return rules.writeResult ? w : 0;
    }
    // A failed write discards the edited canvas; a held slot is refilled from the decoder to match
    // it.
    freeCanvas(*target);
    *target = nullptr;
    if (held) {
        int re = 0;
        *slot = readWindowFile(&re, socket);
        if (rules.offsetCodes)
            return re - 20;
    }
    // With offsetCodes a held slot reports re - 20 (a good reread gives -20), otherwise w - 20 (-3
    // gives -23); without it every failed write is -20.
    return rules.offsetCodes ? w - 20 : -20;
}

} // namespace hd

using namespace hd;

extern "C" {

BRAMLIN_API int32_t NetworkHdTvInit(int32_t rows, int32_t cols, uint8_t flag, HdSocket socket)
{
    if (rows == 0 || cols == 0)
        return -1;
    Request request = Request::control(1, 0);
    // Columns go before rows in the request.
    request.u8(1).u8(static_cast<uint8_t>(cols)).u8(static_cast<uint8_t>(rows)).u8(flag);
    Reply reply(16);
    const int e = controlExchange(request, reply, kCommandReply, ControlCodes{-2, -2, -3}, socket);
    // A failed exchange returns its code; otherwise the decoder's status from the reply.
    return e != 0 ? e : reply.status();
}

BRAMLIN_API HdCanvas *NetworkHdScreenInit(uint32_t rows, uint32_t cols, uint8_t flag, uint8_t mode, int32_t *err,
                                          HdSocket socket)
{
    // The decoder is told the grid first; only a non-negative result builds a canvas, which is
    // then written and discarded if the write fails. *err holds the last code reached.
    int e = NetworkHdTvInit(static_cast<int32_t>(rows), static_cast<int32_t>(cols), flag, socket);
    HdCanvas *c = nullptr;
    if (e >= 0)
        c = makeCanvas(rows, cols, flag, mode, &e);
    if (c) {
        e = writeWindowFile(c, socket, true);
        if (e < 0) {
            freeCanvas(c);
            c = nullptr;
        }
    }
    if (err)
        *err = e;
    return c;
}

BRAMLIN_API HdCanvas *NetworkHdScreenInitSub(uint32_t rows, uint32_t cols, uint8_t flag, uint8_t mode, int32_t *err)
{
    int e = 0;
    HdCanvas *c = makeCanvas(rows, cols, flag, mode, &e);
    if (!c && err)
        *err = e;
    return c;
}

BRAMLIN_API int32_t NetworkHdScreenReset(uint32_t window, HdCanvas **slot, HdSocket socket)
{
    TrafficRules rules;
    // storeAtOnce keeps a canvas read here in the caller's slot even when the reset fails;
    // writeResult returns the write's own code.
    rules.storeAtOnce = true;
    rules.writeResult = true;
    return runTraffic(slot, socket, rules, [&](HdCanvas *c) {
        const int e = editReset(c, window);
        return e == -3 ? -13 : e;
    });
}

BRAMLIN_API int32_t NetworkHdScreenResetSub(uint32_t window, HdCanvas **slot)
{
    const int s = subSlot(slot);
    if (s != 0)
        return s;
    const int e = editReset(*slot, window);
    return e == -3 ? -13 : e;
}

BRAMLIN_API int32_t NetworkHdWindowSplit(uint8_t rows, uint8_t cols, uint32_t window, HdCanvas **slot,
                                         HdSocket socket)
{
    TrafficRules rules;
    // A null slot still works on a canvas read and freed inside; a failed read gives -2.
    rules.readWithoutSlot = true;
    rules.readError = -2;
    return runTraffic(slot, socket, rules, [&](HdCanvas *c) { return editSplit(c, rows, cols, window); });
}

BRAMLIN_API int32_t NetworkHdWindowSplitSub(uint8_t rows, uint8_t cols, uint32_t window, HdCanvas **slot)
{
    if (window == 0 || rows == 0 || cols == 0)
        return -1;
    // An empty slot gives -1 here, not subSlot's codes.
    if (!slot || !*slot)
        return -1;
    return editSplit(*slot, rows, cols, window);
}

BRAMLIN_API int32_t NetworkHdWindowJoint(int32_t a, int32_t b, HdCanvas **slot, HdSocket socket)
{
    TrafficRules rules;
    rules.readWithoutSlot = true;
    rules.readError = -2;
    // Write failures come back shifted by 20, and a -99 refusal reloads the slot.
    rules.offsetCodes = true;
    rules.rereadOnEditError = true;
    return runTraffic(slot, socket, rules, [&](HdCanvas *c) {
        const int e = editJoint(c, a, b, true);
        return e;
    });
}

BRAMLIN_API int32_t NetworkHdWindowJointSub(int32_t a, int32_t b, HdCanvas **slot)
{
    // No canvas gives 1, and no order is checked.
    if (!slot || !*slot)
        return 1;
    return editJoint(*slot, a, b, false);
}

BRAMLIN_API int32_t NetworkHdWindowSplitByScreenSub(uint8_t rows, uint8_t cols, uint32_t screen, HdCanvas **slot)
{
    if (rows == 0 || cols == 0)
        return -15;
    const int s = subSlot(slot);
    if (s != 0)
        return s;
    HdScreen *found = screenById(*slot, screen);
    if (!found || !found->windows)
        return -1;
    const uint32_t num = found->windows->id;
    // The screen is reset first, clearing an earlier split or joint; the result is not checked.
    editReset(*slot, num);
    if (rows == 1 && cols == 1) {
        // The reset has already run, so this one normally finds st 0 and returns 0; a negative
        // result becomes -13.
        const int e = editReset(*slot, num);
        return e < 0 ? -13 : e;
    }
    return NetworkHdWindowSplitSub(rows, cols, num, slot);
}

BRAMLIN_API int32_t NetworkHdWindowSplitByScreen(uint8_t rows, uint8_t cols, uint32_t screen, HdCanvas **slot,
                                                 HdSocket socket)
{
    if (rows == 0 || cols == 0)
        return -15;
    if (!slot)
        return -11;
    // held records whether the caller brought a canvas; own is that canvas, or one read here.
    const bool held = *slot != nullptr;
    HdCanvas *own = *slot;
    const int f = fillSlot(&own, socket, -12);
    if (f != 0)
        return f;
    HdScreen *found = screenById(own, screen);
    if (!found || !found->windows) {
        if (!held)
            freeCanvas(own);
        return -1;
    }
    const uint32_t num = found->windows->id;
    // The local reset is written together with the reset or split below, since both go through
    // runTraffic on own.
    editReset(own, num);
    const int r = rows == 1 && cols == 1 ? NetworkHdScreenReset(num, &own, socket)
                                         : NetworkHdWindowSplit(rows, cols, num, &own, socket);
    // own is freed, the caller's canvas included when held, so *slot is refilled from the decoder.
    if (r != 0) {
        freeCanvas(own);
        if (held) {
            int re = 0;
            *slot = readWindowFile(&re, socket);
        }
        return -20;
    }
    *slot = own;
    return 0;
}

BRAMLIN_API int32_t NetworkHdWindowJointByScreenSub(uint32_t a, uint32_t b, uint32_t *window, HdCanvas **slot)
{
    const int s = subSlot(slot);
    if (s != 0)
        return s;
    HdScreen *sa = screenById(*slot, a);
    HdScreen *sb = screenById(*slot, b);
    if (!sa || !sb || !sa->windows || !sb->windows)
        return -13;
    if (window)
        *window = 0;
    const int e = NetworkHdWindowJointSub(static_cast<int32_t>(sa->windows->id), static_cast<int32_t>(sb->windows->id),
                                          slot);
    // After a joint, sa's first window bears it, so its id is reported.
    if (e == 0 && window && sa->windows)
        *window = sa->windows->id;
    return e;
}

BRAMLIN_API int32_t NetworkHdWindowJointByScreen(uint32_t a, uint32_t b, uint32_t *window, HdCanvas **slot,
                                                 HdSocket socket)
{
    if (!slot)
        return -11;
    // A canvas read here goes straight into the caller's slot and stays there on the early returns
    // below.
    const int f = fillSlot(slot, socket, -12);
    if (f != 0)
        return f;
    HdScreen *sa = screenById(*slot, a);
    HdScreen *sb = screenById(*slot, b);
    if (!sa || !sb || !sa->windows || !sb->windows)
        return -13;
    // a to the right of b gives -4, as in the window form.
    if (sa->x1 > sb->x1)
        return -4;
    if (window)
        *window = 0;
    // A failed joint can replace *slot, leaving sa pointing into a freed canvas, so the screen is
    // looked up again by id.
    const uint32_t screenA = sa->id;
    const int e = NetworkHdWindowJoint(static_cast<int32_t>(sa->windows->id), static_cast<int32_t>(sb->windows->id),
                                       slot, socket);
    if (e == 0 && window && *slot) {
        HdScreen *s = screenById(*slot, screenA);
        *window = s && s->windows ? s->windows->id : 0;
    }
    return e;
}

} // extern "C"
