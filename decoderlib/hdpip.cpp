// PIP windows: placed by ratios of the canvas, each corner snapped to a 1920 x 1080 grid of its
// screen (multiples of 12, clear of the edges), one record on every screen the PIP covers.
#include "hdlayout.h"

#include <cstdlib>

namespace hd {

namespace {

constexpr int kFrameWidth = 1920;
constexpr int kFrameHeight = 1080;

bool contains(const HdScreen *s, double x, double y)
{
    return s->x1 <= x && x <= s->x2 && s->y1 <= y && y <= s->y2;
}

// Frame position snapped up to a multiple of 4 that stays one when scaled to 1280 x 720 (or
// 720 for heights), then kept clear of the frame's edges.
int snap(double ratio, int frame, int scaled, int margin)
{
    int v = static_cast<int>(ratio * frame);
    while (v % 4 != 0 || (v * scaled / frame) % 4 != 0)
        ++v;
    if (v < 48 * margin)
        return 0;
    if (v < 96 * margin)
        return 96 * margin;
    if (frame - v < 48 * margin)
        return frame;
    if (frame - v < 96 * margin)
        return frame - 96 * margin;
    return v;
}

// The snapped PIP rectangle for canvas ratios; false when a corner lies on no screen.
bool placeRect(const HdCanvas *c, float x1, float y1, float x2, float y2, Rect &r)
{
    const double px1 = static_cast<float>(c->width) * x1;
    const double py1 = static_cast<float>(c->height) * y1;
    const double px2 = static_cast<float>(c->width) * x2;
    const double py2 = static_cast<float>(c->height) * y2;
    const HdScreen *s1 = nullptr, *s2 = nullptr;
    for (const HdScreen *s = c->screens; s; s = s->next) {
        if (contains(s, px1, py1))
            s1 = s;
        if (contains(s, px2, py2)) {
            s2 = s;
            break;
        }
    }
    if (!s1 || !s2)
        return false;
    auto corner = [](const HdScreen *s, double px, double py, double &x, double &y) {
        const double w = s->x2 - s->x1, h = s->y2 - s->y1;
        const int cm = s->st == 1 ? static_cast<int8_t>(s->jointCols) : 1;
        const int rm = s->st == 1 ? static_cast<int8_t>(s->jointRows) : 1;
        const int X = snap((px - s->x1) / w, kFrameWidth, 1280, cm);
        const int Y = snap((py - s->y1) / h, kFrameHeight, 720, rm);
        x = static_cast<double>(X) / kFrameWidth * w + s->x1;
        y = static_cast<double>(Y) / kFrameHeight * h + s->y1;
    };
    corner(s1, px1, py1, r.x1, r.y1);
    corner(s2, px2, py2, r.x2, r.y2);
    return true;
}

bool overlaps(const HdScreen *s, const Rect &r)
{
    const bool x = (s->x1 <= r.x1 && r.x1 <= s->x2) || (r.x1 <= s->x1 && s->x2 <= r.x2) || (s->x1 <= r.x2 && r.x2 <= s->x2);
    const bool y = (s->y1 <= r.y1 && r.y1 <= s->y2) || (r.y1 <= s->y1 && s->y2 <= r.y2) || (s->y1 <= r.y2 && r.y2 <= s->y2);
    const bool touched = r.x1 == s->x2 || r.x2 == s->x1 || r.y1 == s->y2 || r.y2 == s->y1;
    return x && y && !touched;
}

bool bears(const HdScreen *s, uint32_t id)
{
    return s->pips && s->pips->id == id;
}

// true when some screen takes a record of r (corners that snapped onto one edge give none, and
// corners that snapped onto one line or spot inside a screen give a PIP of no size: none).
bool taken(const HdCanvas *c, const Rect &r)
{
    if (!(r.x1 < r.x2 && r.y1 < r.y2))
        return false;
    for (const HdScreen *s = c->screens; s; s = s->next)
        if (overlaps(s, r))
            return true;
    return false;
}

// 3 when a covered screen carries another PIP (records of `ignore` do not count).
bool conflict(const HdCanvas *c, const Rect &r, bool ignoring, uint32_t ignore)
{
    for (const HdScreen *s = c->screens; s; s = s->next)
        if (overlaps(s, r) && s->pips && !(ignoring && bears(s, ignore)))
            return true;
    return false;
}

// A record with id and number on every covered screen; false when out of memory.
bool placeRecords(HdCanvas *c, const Rect &r, uint32_t id, uint32_t num)
{
    for (HdScreen *s = c->screens; s; s = s->next) {
        if (!overlaps(s, r))
            continue;
        HdPipWindow *p = static_cast<HdPipWindow *>(std::calloc(1, sizeof(HdPipWindow)));
        if (!p)
            return false;
        *p = HdPipWindow{id, num, r.x1, r.y1, r.x2, r.y2, {}, nullptr};
        freePips(s->pips);
        s->pips = p;
    }
    return true;
}

int editPlace(HdCanvas *c, float x1, float y1, float x2, float y2, uint32_t *pipId)
{
    Rect r;
    if (!placeRect(c, x1, y1, x2, y2, r))
        return -17;
    if (!taken(c, r))
        return -15;
    if (conflict(c, r, false, 0))
        return 3;
    IdSets sets(c);
    const uint32_t id = sets.takeId(kIdLimit);
    const uint32_t num = sets.takeNumber(kIdLimit);
    if (!placeRecords(c, r, id, num))
        return -14;
    if (pipId)
        *pipId = id;
    return 0;
}

void editDelete(HdCanvas *c, uint32_t id)
{
    for (HdScreen *s = c->screens; s; s = s->next) {
        if (bears(s, id)) {
            freePips(s->pips);
            s->pips = nullptr;
        }
    }
}

// Reads the window file into an empty slot: 0, 1 when the decoder has none, -12 on failure.
int fillPipSlot(HdCanvas **slot, HdSocket socket, bool &readHere)
{
    readHere = false;
    if (*slot)
        return 0;
    int e = 0;
    HdCanvas *c = readWindowFile(&e, socket);
    if (e != 0)
        return -12;
    if (!c)
        return 1;
    *slot = c;
    readHere = true;
    return 0;
}

// A ratio rectangle with its first corner above and left of its second (equal or reversed
// corners, or a ratio that is not a number, are refused with -15).
bool ordered(float x1, float y1, float x2, float y2)
{
    return x1 < x2 && y1 < y2;
}

// Checks a ratio rectangle and the slot, then fills an empty slot as fillPipSlot does.
int ratioSlot(float x1, float y1, float x2, float y2, HdCanvas **slot, HdSocket socket, bool &readHere)
{
    if (!ordered(x1, y1, x2, y2))
        return -15;
    if (!slot)
        return -11;
    return fillPipSlot(slot, socket, readHere);
}

} // namespace

} // namespace hd

using namespace hd;

extern "C" {

BRAMLIN_API int32_t NetworkHdWindowSetPipByRatioSub(float x1, float y1, float x2, float y2, uint32_t *pipId,
                                                    HdCanvas **slot)
{
    if (!ordered(x1, y1, x2, y2))
        return -15;
    if (!slot)
        return -11;
    if (!*slot)
        return -1;
    return editPlace(*slot, x1, y1, x2, y2, pipId);
}

BRAMLIN_API int32_t NetworkHdWindowSetPipByRatio(float x1, float y1, float x2, float y2, uint32_t *pipId,
                                                 HdCanvas **slot, HdSocket socket)
{
    bool readHere = false;
    const int f = ratioSlot(x1, y1, x2, y2, slot, socket, readHere);
    if (f != 0)
        return f;
    const int e = editPlace(*slot, x1, y1, x2, y2, pipId);
    if (e != 0) {
        if (readHere) {
            freeCanvas(*slot);
            *slot = nullptr;
        }
        return e;
    }
    // A PIP the decoder did not take is not kept: the slot holds what the decoder has.
    if (NetworkHdWindowConfigFile(*slot, socket) < 0) {
        freeCanvas(*slot);
        *slot = nullptr;
        if (!readHere) {
            int re = 0;
            *slot = readWindowFile(&re, socket);
        }
        return -20;
    }
    return 0;
}

BRAMLIN_API int32_t NetworkHdWindowMovePipByRatio(float x1, float y1, float x2, float y2, uint32_t pipId,
                                                  HdCanvas **slot, HdSocket socket)
{
    bool readHere = false;
    const int f = ratioSlot(x1, y1, x2, y2, slot, socket, readHere);
    if (f != 0)
        return f;
    HdCanvas *c = *slot;
    // What the PIP window shows, to put it back after the move.
    uint32_t tour = 0;
    const int stateResult = NetworkHdGetWindowTurningState(static_cast<int32_t>(pipId), &tour, socket);
    HdWindowStateNode *states = nullptr;
    HdWinListNode *relations = nullptr;
    int32_t err = 0;
    if (stateResult != 0 || tour == 0)
        states = NetworkHdGetWindowsState(&err, socket);
    else if (tour == 1)
        relations = NetworkHdGetRelationConfigFile(&err, socket);
    auto finish = [&](int result) {
        NetworkHdFreeWindowsStateList(states);
        NetworkHdFreeWinList(relations);
        if (result != 0 && readHere) {
            freeCanvas(*slot);
            *slot = nullptr;
        }
        return result;
    };
    bool found = false;
    uint32_t num = 0;
    for (const HdScreen *s = c->screens; s; s = s->next) {
        if (bears(s, pipId)) {
            found = true;
            num = s->pips->num;
        }
    }
    if (!found)
        return finish(2);
    Rect r;
    if (!placeRect(c, x1, y1, x2, y2, r))
        return finish(-17);
    if (!taken(c, r))
        return finish(-15);
    if (conflict(c, r, true, pipId))
        return finish(3);
    editDelete(c, pipId);
    if (!placeRecords(c, r, pipId, num))
        return finish(-14);
    if (NetworkHdWindowConfigFile(c, socket) < 0) {
        freeCanvas(*slot);
        *slot = nullptr;
        if (!readHere) {
            int re = 0;
            *slot = readWindowFile(&re, socket);
        }
        readHere = false;
        return finish(-20);
    }
    if (stateResult == 0 && tour == 1) {
        // The tour starts again from the relation file written back whole: the file holds every
        // window's tours, not this window's alone.
        for (const HdWinListNode *w = relations; w; w = w->next) {
            if (w->outputId == static_cast<int32_t>(pipId)) {
                NetworkHdRelationConfigFile(relations, socket);
                break;
            }
        }
    } else if (stateResult != 0 || tour == 0) {
        for (const HdWindowStateNode *n = states; n; n = n->next) {
            if (n->window != pipId)
                continue;
            NetworkHdVideoChange(static_cast<uint16_t>(pipId), static_cast<uint16_t>(n->input),
                                 static_cast<uint8_t>(n->stream), socket);
            if (n->state == 2)
                NetworkHdCloseVideo(static_cast<int32_t>(pipId), socket);
            break;
        }
    }
    readHere = false;
    return finish(0);
}

BRAMLIN_API int32_t NetworkHdWindowDeletePipSub(uint32_t pipId, HdCanvas **slot)
{
    if (!slot)
        return -11;
    if (!*slot)
        return -1;
    editDelete(*slot, pipId);
    return 0;
}

BRAMLIN_API int32_t NetworkHdWindowDeletePip(uint32_t pipId, HdCanvas **slot, HdSocket socket)
{
    return runTraffic(slot, socket, TrafficRules{}, [&](HdCanvas *c) {
        editDelete(c, pipId);
        return 0;
    });
}

} // extern "C"
