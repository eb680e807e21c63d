// Double click on a wall window (enlarge and restore) and the decoding-load estimate.
#include "hdlayout.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace hd {

namespace {

// Saved state of the Ext family (one set for the whole process).
HdScreen *g_savedScreens = nullptr;
// These saved video states are malloc'd nodes kept newest first, with at most one per window once
// forgetState has run.
HdWindowStateNode *g_savedStates = nullptr;

// Deep copy of one screen, cut loose from the list. The window and pip pointers are cleared before
// any freeScreen, so a failed copy never frees the source's nodes. Returns null on any allocation
// failure.
HdScreen *copyScreen(const HdScreen *s)
{
    HdScreen *c = newScreen();
    if (!c)
        return nullptr;
    *c = *s;
    c->next = nullptr;
    c->windows = nullptr;
    c->pips = nullptr;
    HdWindow **wl = &c->windows;
    for (const HdWindow *w = s->windows; w; w = w->next) {
        HdWindow *n = newWindow(w->id, w->num, w->x1, w->y1, w->x2, w->y2);
        if (!n) {
            freeScreen(c);
            return nullptr;
        }
        *wl = n;
        wl = &n->next;
    }
    HdPipWindow **pl = &c->pips;
    for (const HdPipWindow *p = s->pips; p; p = p->next) {
        HdPipWindow *n = static_cast<HdPipWindow *>(std::malloc(sizeof(HdPipWindow)));
        if (!n) {
            freeScreen(c);
            return nullptr;
        }
        *n = *p;
        n->next = nullptr;
        *pl = n;
        pl = &n->next;
    }
    return c;
}

// Forgets the saved video state of a window.
void forgetState(uint32_t window)
{
    // The pointer-to-pointer walk removes every node for the window, not just the first.
    for (HdWindowStateNode **n = &g_savedStates; *n;) {
        if ((*n)->window == window) {
            HdWindowStateNode *gone = *n;
            *n = gone->next;
            std::free(gone);
        } else {
            n = &(*n)->next;
        }
    }
}

const HdWindow *windowWithId(const HdScreen *s, uint32_t id)
{
    for (const HdWindow *w = s->windows; w; w = w->next)
        if (w->id == id)
            return w;
    return nullptr;
}

// Keeps only the first window of s (created when none) with the given values.
bool enlarge(HdScreen *s, uint32_t id, uint32_t num, double x1, double y1, double x2, double y2)
{
    HdWindow *w = keepFirstWindow(s);
    // A screen with no window gets a new one, which then becomes its whole window list.
    if (!w) {
        w = newWindow(id, num, x1, y1, x2, y2);
        if (!w)
            return false;
        s->windows = w;
    }
    w->id = id;
    w->num = num;
    w->x1 = x1;
    w->y1 = y1;
    w->x2 = x2;
    w->y2 = y2;
    return true;
}

// Load steps double with width: 400 gives 1, 1080 gives 4 and 1920 gives 8. Widths of 0 or less
// give 0, and callers skip those.
uint8_t loadOfWidth(int32_t width)
{
    if (width <= 0)
        return 0;
    if (width <= 400)
        return 1;
    if (width <= 720)
        return 2;
    if (width <= 1280)
        return 4;
    if (width <= 1920)
        return 8;
    if (width <= 2560)
        return 16;
    return 32; // anything wider costs at least what 4096 does
}

} // namespace

} // namespace hd

using namespace hd;

extern "C" {

// Changes the canvas in place and then writes the whole window file. Any mode other than 0 or 1
// changes nothing but still writes the file.
BRAMLIN_API int32_t NetworkHdDoubleClick(HdCanvas *canvas, uint32_t firstScreen, uint32_t lastScreen, uint32_t window,
                                         uint8_t mode, HdSocket socket)
{
    if (!canvas)
        return -1;
    if (!canvas->screens)
        return -2;
    if (mode == 0) {
        bool any = false;
        for (const HdScreen *s = canvas->screens; s && !any; s = s->next)
            any = windowWithId(s, window) != nullptr;
        if (!any)
            return -1;
        // 0 for either bound means the wall edge: first screen 1, last screen rows × cols.
        const uint32_t first = firstScreen ? firstScreen : 1;
        const uint32_t last = lastScreen ? lastScreen : static_cast<uint32_t>(canvas->rows) * canvas->cols;
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        // The corners come from the screens with ids first and last. An id that no screen has
        // leaves its corner at 0.
        for (const HdScreen *s = canvas->screens; s; s = s->next) {
            if (s->id == first) {
                x1 = s->x1;
                y1 = s->y1;
            }
            if (s->id == last) {
                x2 = s->x2;
                y2 = s->y2;
            }
        }
        // Every screen, not only those showing the window, collapses to the one window spanning
        // first to last. Its pips are dropped, st is set to 1 and cl to 100.
        for (HdScreen *s = canvas->screens; s; s = s->next) {
            if (!enlarge(s, window, window, x1, y1, x2, y2))
                return -1;
            freePips(s->pips);
            s->pips = nullptr;
            s->st = 1;
            s->cl = 100;
        }
    } else if (mode == 1) {
        // A window on no screen changes nothing, click marks included.
        bool any = false;
        for (const HdScreen *s = canvas->screens; s && !any; s = s->next)
            any = windowWithId(s, window) != nullptr;
        if (!any)
            return -1;
        // Every screen gets cl 100. Only the screens holding the window collapse to it, over their
        // own bounds, with st set to 0.
        for (HdScreen *s = canvas->screens; s; s = s->next) {
            s->cl = 100;
            const HdWindow *w = windowWithId(s, window);
            if (!w)
                continue;
            const uint32_t num = w->num;
            if (!enlarge(s, window, num, s->x1, s->y1, s->x2, s->y2))
                return -1;
            freePips(s->pips);
            s->pips = nullptr;
            s->st = 0;
        }
    }
    // Any non-zero result from writing the window file becomes -3.
    return NetworkHdWindowConfigFile(canvas, socket) != 0 ? -3 : 0;
}

BRAMLIN_API int32_t NetworkHdDoubleClickRestore(HdCanvas **slot, HdSocket socket)
{
    // Reads the window file back from the decoder. On error the slot and its canvas are left
    // untouched.
    if (!slot)
        return -1;
    int e = 0;
    HdCanvas *read = readWindowFile(&e, socket);
    if (e != 0)
        return e;
    // The old canvas is freed only after the read succeeded.
    freeCanvas(*slot);
    *slot = read;
    int re = 0;
    // The relation file is read and freed at once. Its contents and error are not used, and the
    // result is 0.
    NetworkHdFreeWinList(NetworkHdGetRelationConfigFile(&re, socket));
    return 0;
}

BRAMLIN_API int32_t NetworkHdDoubleClickExt(HdCanvas *canvas, uint32_t window, HdSocket socket)
{
    if (!canvas)
        return -1;
    if (!canvas->screens)
        return -2;
    bool any = false;
    // The windows' video as it is now, read once for this double click: a restore puts back what
    // the windows showed when they were enlarged, not what an earlier double click saw.
    std::unique_ptr<HdWindowStateNode, void (*)(HdWindowStateNode *)> now(nullptr, NetworkHdFreeWindowsStateList);
    bool asked = false;
    for (HdScreen *s = canvas->screens; s; s = s->next) {
        const HdWindow *w = windowWithId(s, window);
        if (!w) {
            s->cl = 0;
            continue;
        }
        // A screen holding the window with st other than 2 returns 1 at once. Screens handled
        // before it keep their changes and saved copies.
        if (s->st != 2)
            return 1;
        any = true;
        // The copy is appended at the end of the saved list. A failed copy is skipped without an
        // error.
        HdScreen *copy = copyScreen(s);
        if (copy) {
            HdScreen **tail = &g_savedScreens;
            while (*tail)
                tail = &(*tail)->next;
            *tail = copy;
        }
        // The windows state is read at most once per call, and only when some screen holds the
        // window. A failed read leaves now null, so no state is saved.
        if (!asked) {
            asked = true;
            int err = 0;
            now.reset(NetworkHdGetWindowsState(&err, socket));
        }
        // The windows-state nodes carry the window's id (equal to its number on canvases the
        // library made; files from elsewhere may differ). A window without a node now keeps none.
        for (const HdWindow *sw = s->windows; sw; sw = sw->next) {
            // The old saved state of each window is dropped first, so only the state read now is
            // kept for it.
            forgetState(sw->id);
            for (const HdWindowStateNode *n = now.get(); n; n = n->next) {
                if (n->window != sw->id)
                    continue;
                auto *kept = static_cast<HdWindowStateNode *>(std::malloc(sizeof(HdWindowStateNode)));
                if (!kept)
                    break;
                *kept = *n;
                kept->next = g_savedStates;
                g_savedStates = kept;
                uint32_t state = 0;
                // The turning state replaces sixth only when the query succeeds; otherwise the
                // copied value stays.
                if (NetworkHdGetWindowTurningState(static_cast<int32_t>(n->window), &state, socket) == 0)
                    kept->sixth = state;
                break;
            }
        }
        const uint32_t num = w->num;
        if (!enlarge(s, window, num, s->x1, s->y1, s->x2, s->y2))
            return -1;
        s->st = 0;
        s->cl = 0;
    }
    // No screen held the window: -1, with nothing saved or written.
    if (!any)
        return -1;
    return NetworkHdWindowConfigFile(canvas, socket) != 0 ? -3 : 0;
}

BRAMLIN_API int32_t NetworkHdDoubleClickRestoreExt(HdCanvas *canvas, uint32_t window, HdSocket socket)
{
    if (!canvas)
        return -1;
    if (!canvas->screens)
        return -2;
    if (!g_savedScreens)
        return -3;
    HdScreen **place = nullptr;
    HdScreen **saved = nullptr;
    // Finds the first canvas screen holding the window that also has a saved copy with the same
    // id. The copy is the earliest saved one for that id.
    for (HdScreen **s = &canvas->screens; *s && !place; s = &(*s)->next) {
        if (!windowWithId(*s, window))
            continue;
        for (HdScreen **c = &g_savedScreens; *c; c = &(*c)->next) {
            if ((*c)->id == (*s)->id) {
                place = s;
                saved = c;
                break;
            }
        }
    }
    if (!place)
        return 1;
    // The saved copy is unlinked from the saved list and spliced into the canvas in the found
    // screen's place. The replaced screen is freed.
    HdScreen *copy = *saved;
    *saved = copy->next;
    HdScreen *replaced = *place;
    copy->next = replaced->next;
    *place = copy;
    freeScreen(replaced);
    // A failed file write returns -4 after the canvas has already been swapped, with the saved
    // states kept.
    if (NetworkHdWindowConfigFile(canvas, socket) != 0)
        return -4;
    // For each other window, a saved state with sixth 0 is replayed: video change, then close when
    // its state is 2. The results of both calls are ignored.
    for (const HdWindow *w = copy->windows; w; w = w->next) {
        if (w->id == window)
            continue;
        for (const HdWindowStateNode *n = g_savedStates; n; n = n->next) {
            if (n->window != w->id || n->sixth != 0)
                continue;
            NetworkHdVideoChange(static_cast<uint16_t>(n->window), static_cast<uint16_t>(n->input),
                                 static_cast<uint8_t>(n->stream), socket);
            if (n->state == 2)
                NetworkHdCloseVideo(static_cast<int32_t>(n->window), socket);
        }
    }
    // All states of the restored screen's windows are dropped, the clicked one included.
    for (const HdWindow *w = copy->windows; w; w = w->next)
        forgetState(w->id);
    return 0;
}

// Releases every saved screen and state of the Ext family. Afterwards
// NetworkHdDoubleClickRestoreExt returns -3 until the next enlarge.
BRAMLIN_API void NetworkHdDoubleClickFree(void)
{
    while (g_savedScreens) {
        HdScreen *next = g_savedScreens->next;
        freeScreen(g_savedScreens);
        g_savedScreens = next;
    }
    NetworkHdFreeWindowsStateList(g_savedStates);
    g_savedStates = nullptr;
}

BRAMLIN_API uint8_t *NetworkHdDecodability(int32_t *err, const HdWindowStateNode *list, const HdCanvas *canvas)
{
    // err may be null; the codes then go to a local.
    int32_t dummy = 0;
    if (!err)
        err = &dummy;
    if (!list) {
        *err = -10;
        return nullptr;
    }
    if (!canvas) {
        *err = -11;
        return nullptr;
    }
    // Two screens share one output, rounded up: a 3×3 wall gives (9 + 1) / 2 = 5 outputs. The
    // count is truncated to a byte.
    const uint8_t outputs = static_cast<uint8_t>((static_cast<uint32_t>(canvas->rows) * canvas->cols + 1) / 2);
    // At least one byte is allocated, so a zero-output wall still returns a buffer, with no
    // entries written.
    uint8_t *sums = static_cast<uint8_t *>(std::calloc(outputs ? outputs : 1, 1));
    if (!sums) {
        *err = -3;
        return nullptr;
    }
    for (const HdWindowStateNode *n = list; n; n = n->next) {
        // The width is the text before the first '*' in resolution. A node without '*' adds no
        // load.
        const char *star = static_cast<const char *>(std::memchr(n->resolution, '*', sizeof n->resolution));
        if (!star)
            continue;
        const int32_t width = toInt(std::string_view(n->resolution, static_cast<size_t>(star - n->resolution)));
        const uint8_t load = loadOfWidth(width);
        if (load == 0)
            continue;
        for (const HdScreen *s = canvas->screens; s; s = s->next) {
            // Screen id 0 is skipped, since (0 - 1) / 2 would wrap round as unsigned.
            if (!windowWithId(s, n->window) || s->id == 0)
                continue;
            // Screens 1 and 2 feed output 0, and screens 3 and 4 feed output 1.
            const uint32_t output = (s->id - 1) / 2;
            if (output >= outputs)
                continue; // a screen id from the decoder's file beyond the wall
            const unsigned sum = sums[output] + load;
            // Each sum saturates at 255 instead of wrapping.
            sums[output] = static_cast<uint8_t>(sum > 255 ? 255 : sum);
        }
    }
    // A sum of 128 or more marks the output 1: sixteen 1920-wide windows give 16 × 8 = 128. The
    // calloc'd array is handed to the caller.
    for (uint32_t i = 0; i < outputs; ++i)
        sums[i] = sums[i] >= 128 ? 1 : 0;
    *err = 0;
    return sums;
}

} // extern "C"
