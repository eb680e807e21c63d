// The library's entry points: handles, state, touch input and the call log.
#include "lumavik.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <memory>

#include "renderer.h"

namespace lumavik {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDeg = kPi / 180.0f;
// Once the log holds this many entries, the oldest half is dropped in one step before the next
// entry is added.
constexpr size_t kMaxLog = 20000;

// The renderers' own state is guarded by each renderer's mutex instead. Entry points take that
// mutex first and then g_mutex inside logged(), never the reverse.
std::mutex g_mutex; // handles, log, clock
std::map<uintptr_t, std::shared_ptr<Renderer>> g_renderers;
// Handles are consecutive integers cast to pointers. The counter only grows, so a released handle
// is not handed out again.
uintptr_t g_nextHandle = 0x4c560001;
std::vector<LumavikControl::Call> g_log;
std::function<int64_t()> g_clock;
std::map<std::string, std::vector<int>> g_scripts; // results scripted by the tests, per function
// Draws held by a test (a renderer slower than the frames it is given): under g_mutex.
bool g_drawsHeld = false;
int g_drawsWaiting = 0;
int g_drawMs = 0; // the least time a draw takes
std::condition_variable g_drawsReleased;

// Holds up a draw while a test holds draws or sets a draw time. With a draw time it first waits
// that many milliseconds, cut short if the time is set to 0 or less; it then waits until draws are
// no longer held. drawsWaiting counts the call through both waits.
void waitWhileDrawsHeld()
{
    std::unique_lock<std::mutex> lock(g_mutex);
    if (!g_drawsHeld && g_drawMs <= 0)
        return;
    ++g_drawsWaiting;
    if (g_drawMs > 0) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(g_drawMs);
        g_drawsReleased.wait_until(lock, until, [] { return g_drawMs <= 0; });
    }
    g_drawsReleased.wait(lock, [] { return !g_drawsHeld; });
    --g_drawsWaiting;
}

// Pops the oldest scripted result for the function, so results are answered in the order scripted.
// Returns false when none are left.
bool takeScripted(const char *function, int *result)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_scripts.find(function);
    if (it == g_scripts.end() || it->second.empty())
        return false;
    *result = it->second.front();
    it->second.erase(it->second.begin());
    return true;
}

// Two decimals, the form the call log uses for floats.
std::string num(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

std::string num(int v)
{
    return std::to_string(v);
}

// Appends the call with the calling thread and returns the result unchanged, so entry points can
// return logged(...) directly.
int logged(const char *function, std::vector<std::string> args, int result)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_log.size() >= kMaxLog)
        g_log.erase(g_log.begin(), g_log.begin() + kMaxLog / 2);
    g_log.push_back({function, std::move(args), std::this_thread::get_id(), result});
    return result;
}

// The shared pointer keeps the renderer alive for this caller even if Lumavik_Release erases it
// from the table meanwhile. Null for an unknown handle.
std::shared_ptr<Renderer> find(LumavikHandle handle)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_renderers.find(reinterpret_cast<uintptr_t>(handle));
    return it == g_renderers.end() ? nullptr : it->second;
}

// Counts the perspective views of each shape; buildViews spreads their starting pans by it. Shapes
// with no perspective view give 0.
int perspectiveCount(int shape)
{
    switch (shape) {
    case 5: return 1;
    case 6: return 2;
    case 7: return 4;
    case 8: return 5;
    case 9: return 3;
    case 10: return 3;
    default: return 0;
    }
}

float clampf(float v, float lo, float hi)
{
    return std::max(lo, std::min(hi, v));
}

// Same default (180) and cap (360) as glDraw, in radians and halved.
float lensHalfFov(const Renderer &r)
{
    return (r.fec[3] > 0 ? std::min(r.fec[3], 360) : 180) * kDeg / 2;
}

// Applies a drag of (dx, dy) window pixels to a view.
void drag(Renderer &r, ViewState &s, float dx, float dy, float fromX, float fromY)
{
    LumavikControl::View &v = s.v;
    const float vw = std::max(1.0f, v.w * r.width);
    const float vh = std::max(1.0f, v.h * r.height);
    switch (v.mode) {
    case 2: // perspective: the scene follows the finger
        // The pan changes by the field of view per view width dragged: with a zoom of 70 degrees,
        // a drag across the whole view turns 70 degrees.
        v.pan += dx * v.zoom / vw;
        v.tilt += dy * v.zoom / vw;
        break;
    case 1: { // panorama: slide along the azimuth
        int n = 0;
        for (const ViewState &o : r.views)
            n += o.v.mode == 1 ? 1 : 0;
        // Uses the same span as glDraw, so dragging across the whole view slides the panorama by
        // exactly the azimuth the view shows.
        const float span = (r.mount == 1 ? kPi : 2 * kPi) / std::max(1, n);
        v.pan -= dx * span / vw;
        break;
    }
    case 3: // sphere: turn it
        // Dragging across the whole view width or height turns the sphere by pi.
        v.pan += dx * kPi / vw;
        v.tilt += dy * kPi / vh;
        break;
    default: { // circle and little planet: rotate about the view's centre
        const float cx = (v.x + v.w / 2) * r.width, cy = (v.y + v.h / 2) * r.height;
        const float a0 = std::atan2(fromY - cy, fromX - cx);
        const float a1 = std::atan2(fromY + dy - cy, fromX + dx - cx);
        // The angle change is wrapped into [-pi, pi], so a move across the atan2 seam from 179 to
        // -179 degrees counts as +2 degrees, not -358.
        float d = a1 - a0;
        if (d > kPi)
            d -= 2 * kPi;
        if (d < -kPi)
            d += 2 * kPi;
        v.pan += d;
        break;
    }
    }
}

// Pulls a view's zoom, and for a perspective view its tilt or pan, back into range. On a ceiling
// with a 180-degree lens (half = 90 degrees), tilt is kept within -90..0 degrees. On a floor it is
// kept within 0..90. On a wall, pan stays within 90 degrees plus or minus half.
void adjust(Renderer &r, ViewState &s)
{
    LumavikControl::View &v = s.v;
    const float half = lensHalfFov(r);
    switch (v.mode) {
    case 2:
        v.zoom = clampf(v.zoom, 20 * kDeg, 120 * kDeg);
        if (r.mount == 1) {
            v.tilt = clampf(v.tilt, -80 * kDeg, 80 * kDeg);
            v.pan = clampf(v.pan, 90 * kDeg - half, 90 * kDeg + half);
        } else if (r.mount == 2) {
            v.tilt = clampf(v.tilt, 90 * kDeg - half, 90 * kDeg);
        } else {
            v.tilt = clampf(v.tilt, -90 * kDeg, half - 90 * kDeg);
        }
        break;
    case 1:
        v.zoom = clampf(v.zoom, 20 * kDeg, 120 * kDeg);
        break;
    default:
        v.zoom = clampf(v.zoom, 1.0f, 8.0f);
        break;
    }
}

// Advances flings by the time since the last step, capped at 0.1 s so a long pause does not make a
// jump. The first call only records the time.
void step(Renderer &r)
{
    const int64_t now = nowMs();
    if (r.lastStep < 0) {
        r.lastStep = now;
        return;
    }
    const float dt = std::min(0.1f, float(now - r.lastStep) / 1000.0f);
    r.lastStep = now;
    for (ViewState &s : r.views) {
        if (s.speedX == 0 && s.speedY == 0)
            continue;
        const float cx = (s.v.x + s.v.w / 2) * r.width, cy = (s.v.y + s.v.h / 2) * r.height;
        // The fling is applied as a drag from a point a quarter of the view's width right of its
        // centre. This gives the circle and little-planet rotation a definite angle about the
        // centre.
        drag(r, s, s.speedX * dt, s.speedY * dt, cx + s.v.w * r.width / 4, cy);
        // The speed decays with a 0.35 s time constant: after 0.1 s it keeps exp(-0.1/0.35), about
        // 75 percent. Below 5 pixels per second the view stops and is adjusted back into range.
        const float decay = std::exp(-dt / 0.35f);
        s.speedX *= decay;
        s.speedY *= decay;
        if (std::hypot(s.speedX, s.speedY) < 5) {
            s.speedX = s.speedY = 0;
            adjust(r, s);
        }
    }
    // Removes rectangles whose lifetime has run out, whether or not they were replaced.
    r.rects.erase(std::remove_if(r.rects.begin(), r.rects.end(), [now](const Rect &x) { return x.until <= now; }),
                  r.rects.end());
}

// The view edges are half-open, so a touch on a shared edge goes to the right or lower view. A
// touch that misses every view (in a gap or off the window) goes to view 0; the result is -1 only
// when there are no views.
int viewAt(const Renderer &r, float x, float y)
{
    const float u = x / std::max(1, r.width), v = y / std::max(1, r.height);
    for (size_t i = 0; i < r.views.size(); ++i) {
        const LumavikControl::View &w = r.views[i].v;
        if (u >= w.x && u < w.x + w.w && v >= w.y && v < w.y + w.h)
            return int(i);
    }
    return r.views.empty() ? -1 : 0;
}

} // namespace

// The clock is copied under g_mutex and called after the lock is released, so a test clock never
// runs with g_mutex held.
int64_t nowMs()
{
    std::function<int64_t()> clock;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        clock = g_clock;
    }
    if (clock)
        return clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Lays out the views of the current shape, sets their starting angles for the mount and discards
// any fling in progress. Shape 8 puts the circle at the top left and perspective views i = 1..5 at
// column i % 3 and row i / 3: (1/3, 0), (2/3, 0), (0, 0.5), (1/3, 0.5), (2/3, 0.5).
void buildViews(Renderer &r)
{
    using View = LumavikControl::View;
    std::vector<View> out;
    auto add = [&out](int mode, float x, float y, float w, float h) {
        View v;
        v.mode = mode;
        v.x = x;
        v.y = y;
        v.w = w;
        v.h = h;
        out.push_back(v);
    };
    switch (r.shape) {
    case 1: add(3, 0, 0, 1, 1); break;
    case 2: add(4, 0, 0, 1, 1); break;
    case 3: add(1, 0, 0, 1, 1); break;
    case 4: add(1, 0, 0, 1, 0.5f); add(1, 0, 0.5f, 1, 0.5f); break;
    case 5: add(2, 0, 0, 1, 1); break;
    case 6: add(2, 0, 0, 0.5f, 1); add(2, 0.5f, 0, 0.5f, 1); break;
    case 7:
        for (int i = 0; i < 4; ++i)
            add(2, (i % 2) * 0.5f, (i / 2) * 0.5f, 0.5f, 0.5f);
        break;
    case 8:
        add(0, 0, 0, 1 / 3.0f, 0.5f);
        for (int i = 1; i < 6; ++i)
            add(2, (i % 3) / 3.0f, (i / 3) * 0.5f, 1 / 3.0f, 0.5f);
        break;
    case 9: add(2, 0, 0, 2 / 3.0f, 1); add(2, 2 / 3.0f, 0, 1 / 3.0f, 0.5f); add(2, 2 / 3.0f, 0.5f, 1 / 3.0f, 0.5f); break;
    case 10:
        for (int i = 0; i < 3; ++i)
            add(2, i / 3.0f, 0, 1 / 3.0f, 1);
        break;
    default: add(0, 0, 0, 1, 1); break;
    }
    const int n = perspectiveCount(r.shape);
    int persp = 0, pano = 0;
    for (View &v : out) {
        switch (v.mode) {
        case 2:
            v.zoom = 70 * kDeg;
            if (r.mount == 1) {
                // On a wall, perspective pans fan out in 50-degree steps centred on 90 degrees:
                // three views get 40, 90 and 140. Elsewhere they are spread evenly around the
                // circle (four views at 0, 90, 180 and 270) and tilted 40 degrees towards the
                // lens.
                v.pan = 90 * kDeg + (persp - (n - 1) / 2.0f) * 50 * kDeg;
                v.tilt = 0;
            } else {
                v.pan = persp * 2 * kPi / n;
                v.tilt = r.mount == 2 ? 40 * kDeg : -40 * kDeg;
            }
            ++persp;
            break;
        case 1:
            if (r.mount == 1) {
                // Panoramas tile the azimuth range together with glDraw's span. On a wall, two
                // views start at 0 and 90 degrees with 90 degrees each; on other mounts they start
                // at 0 and pi with pi each. Elevation runs from 45 to -45 degrees on a wall, 0 to
                // -80 on a ceiling and 80 to 0 on a floor.
                v.pan = pano * 90 * kDeg;
                v.tilt = 45 * kDeg;
                v.zoom = 90 * kDeg;
            } else {
                v.pan = pano * kPi;
                v.tilt = r.mount == 2 ? 80 * kDeg : 0;
                v.zoom = 80 * kDeg;
            }
            ++pano;
            break;
        case 3:
            v.pan = r.mount == 1 ? 90 * kDeg : 0;
            v.tilt = r.mount == 1 ? 0 : (r.mount == 2 ? 50 * kDeg : -50 * kDeg);
            v.zoom = 1;
            break;
        default:
            v.zoom = 1;
            break;
        }
    }
    r.views.clear();
    for (const View &v : out) {
        ViewState s;
        s.v = v;
        r.views.push_back(s);
    }
    // With no active view, moves, flings and pinches are ignored until the next touch-down.
    r.activeView = -1;
}

} // namespace lumavik

using namespace lumavik;

// Looks up the renderer and returns LUMAVIK_ERR_HANDLE through the log when it is unknown.
// Otherwise it holds the renderer's mutex until the entry point returns, which covers its logging.
#define RENDERER(fn, args)                                                                        \
    std::shared_ptr<Renderer> r = find(handle);                                                  \
    if (!r)                                                                                       \
        return logged(fn, args, LUMAVIK_ERR_HANDLE);                                             \
    std::lock_guard<std::mutex> lock(r->mutex)

extern "C" {

// A scripted result writes no handle and builds no renderer.
int Lumavik_Create(LumavikHandle *handle)
{
    if (!handle)
        return logged("Lumavik_Create", {"(null)"}, LUMAVIK_ERR_ARGUMENT);
    int scripted = 0;
    if (takeScripted("Lumavik_Create", &scripted))
        return logged("Lumavik_Create", {}, scripted);
    auto r = std::make_shared<Renderer>();
    buildViews(*r);
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        const uintptr_t id = g_nextHandle++;
        // The handle is published only after its views are built, so no other call sees a renderer
        // without views.
        g_renderers[id] = r;
        *handle = reinterpret_cast<LumavikHandle>(id);
    }
    return logged("Lumavik_Create", {}, 0);
}

int Lumavik_SetAttribute(LumavikHandle handle, const char *name, const char *value)
{
    const std::vector<std::string> args{name ? name : "(null)", value ? value : "(null)"};
    RENDERER("Lumavik_SetAttribute", args);
    if (!name || !value)
        return logged("Lumavik_SetAttribute", args, LUMAVIK_ERR_ARGUMENT);
    // Attributes are appended in order, duplicates included.
    r->attributes.emplace_back(name, value);
    return logged("Lumavik_SetAttribute", args, 0);
}

int Lumavik_Prepare(LumavikHandle handle)
{
    RENDERER("Lumavik_Prepare", {});
    int scripted = 0;
    if (takeScripted("Lumavik_Prepare", &scripted))
        return logged("Lumavik_Prepare", {}, scripted);
    return logged("Lumavik_Prepare", {}, glPrepare(*r) ? 0 : LUMAVIK_ERR_GL);
}

int Lumavik_Init(LumavikHandle handle, int width, int height)
{
    const std::vector<std::string> args{num(width), num(height)};
    RENDERER("Lumavik_Init", args);
    // Zero sizes are accepted; glDraw then draws nothing.
    if (width < 0 || height < 0)
        return logged("Lumavik_Init", args, LUMAVIK_ERR_ARGUMENT);
    r->width = width;
    r->height = height;
    return logged("Lumavik_Init", args, 0);
}

int Lumavik_Release(LumavikHandle handle)
{
    int scripted = 0;
    // Only a live handle consumes a scripted result, so releasing an unknown handle leaves the
    // script for a later call.
    if (find(handle) && takeScripted("Lumavik_Release", &scripted))
        return logged("Lumavik_Release", {}, scripted); // refused: the renderer stays, with its handle
    std::shared_ptr<Renderer> r;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = g_renderers.find(reinterpret_cast<uintptr_t>(handle));
        if (it != g_renderers.end()) {
            r = it->second;
            g_renderers.erase(it);
        }
    }
    if (!r)
        return logged("Lumavik_Release", {}, LUMAVIK_ERR_HANDLE);
    std::lock_guard<std::mutex> lock(r->mutex);
    glRelease(*r);
    return logged("Lumavik_Release", {}, 0);
}

int Lumavik_Drawself(LumavikHandle handle)
{
    // Waiting before the lookup keeps a held draw from holding the renderer's mutex.
    waitWhileDrawsHeld();
    RENDERER("Lumavik_Drawself", {});
    // Flings and rectangle expiry advance even when GL is not ready. drawnSinceRect makes the next
    // rectangle start a new set.
    step(*r);
    r->drawnSinceRect = true;
    if (!r->gl.ready)
        return logged("Lumavik_Drawself", {}, LUMAVIK_ERR_GL);
    glDraw(*r);
    return logged("Lumavik_Drawself", {}, 0);
}

int Lumavik_GetType(LumavikHandle handle)
{
    RENDERER("Lumavik_GetType", {});
    return logged("Lumavik_GetType", {}, r->type);
}

int Lumavik_SetType(LumavikHandle handle, int type)
{
    RENDERER("Lumavik_SetType", {num(type)});
    if (type != 0 && type != 1)
        return logged("Lumavik_SetType", {num(type)}, LUMAVIK_ERR_ARGUMENT);
    r->type = type;
    return logged("Lumavik_SetType", {num(type)}, 0);
}

int Lumavik_GetCameraMount(LumavikHandle handle)
{
    RENDERER("Lumavik_GetCameraMount", {});
    return logged("Lumavik_GetCameraMount", {}, r->mount);
}

int Lumavik_SetCameraMount(LumavikHandle handle, int mount)
{
    RENDERER("Lumavik_SetCameraMount", {num(mount)});
    // Mounts 0 to 4 are accepted; glDraw draws those other than 1 and 2 as a ceiling. A bad
    // argument is refused before a scripted result is taken.
    if (mount < 0 || mount > 4)
        return logged("Lumavik_SetCameraMount", {num(mount)}, LUMAVIK_ERR_ARGUMENT);
    int scripted = 0;
    if (takeScripted("Lumavik_SetCameraMount", &scripted))
        return logged("Lumavik_SetCameraMount", {num(mount)}, scripted);
    // Setting the same mount keeps the views where the user left them; a new mount rebuilds them
    // from their starting angles.
    if (mount != r->mount) {
        r->mount = mount;
        buildViews(*r);
    }
    return logged("Lumavik_SetCameraMount", {num(mount)}, 0);
}

int Lumavik_GetShape(LumavikHandle handle)
{
    RENDERER("Lumavik_GetShape", {});
    return logged("Lumavik_GetShape", {}, r->shape);
}

int Lumavik_SetShape(LumavikHandle handle, int shape)
{
    RENDERER("Lumavik_SetShape", {num(shape)});
    if (shape < 0 || shape > 10)
        return logged("Lumavik_SetShape", {num(shape)}, LUMAVIK_ERR_ARGUMENT);
    int scripted = 0;
    if (takeScripted("Lumavik_SetShape", &scripted))
        return logged("Lumavik_SetShape", {num(shape)}, scripted);
    if (shape != r->shape) {
        r->shape = shape;
        buildViews(*r);
    }
    return logged("Lumavik_SetShape", {num(shape)}, 0);
}

int Lumavik_SetFecParams(LumavikHandle handle, int centerX, int centerY, int radius, int fovDegrees,
                         int rotationDegrees)
{
    const std::vector<std::string> args{num(centerX), num(centerY), num(radius), num(fovDegrees),
                                        num(rotationDegrees)};
    RENDERER("Lumavik_SetFecParams", args);
    const int values[5] = {centerX, centerY, radius, fovDegrees, rotationDegrees};
    // Stored without checks; glDraw and lensHalfFov apply the defaults for a radius or field of
    // view of 0 or less.
    std::copy(values, values + 5, r->fec);
    return logged("Lumavik_SetFecParams", args, 0);
}

int Lumavik_DisplayRect(LumavikHandle handle, int left, int top, int right, int bottom, int scaleW,
                        int scaleH)
{
    const std::vector<std::string> args{num(left), num(top), num(right), num(bottom), num(scaleW), num(scaleH)};
    RENDERER("Lumavik_DisplayRect", args);
    if (scaleW <= 0 || scaleH <= 0)
        return logged("Lumavik_DisplayRect", args, LUMAVIK_ERR_ARGUMENT);
    // The rectangle is ordered, scaled to fractions of the picture and clamped to 0..1. For
    // example, (1500, 100, 500, 300) on a scale of 1000 x 600 gives left 0.5, top about 0.17,
    // right 1 (clamped from 1.5) and bottom 0.5.
    Rect x{clampf(float(std::min(left, right)) / scaleW, 0, 1), clampf(float(std::min(top, bottom)) / scaleH, 0, 1),
           clampf(float(std::max(left, right)) / scaleW, 0, 1), clampf(float(std::max(top, bottom)) / scaleH, 0, 1),
           nowMs() + kRectLifeMs};
    // The first rectangle after a draw replaces the whole previous set.
    if (r->drawnSinceRect) {
        r->rects.clear();
        r->drawnSinceRect = false;
    }
    // When the set is full, the oldest rectangle is dropped to make room.
    if (r->rects.size() >= size_t(kMaxRects))
        r->rects.erase(r->rects.begin());
    r->rects.push_back(x);
    return logged("Lumavik_DisplayRect", args, 0);
}

int Lumavik_SetYUV420PTexture(LumavikHandle handle, const unsigned char *data, int size, int width,
                              int height)
{
    const std::vector<std::string> args{num(size), num(width), num(height)};
    RENDERER("Lumavik_SetYUV420PTexture", args);
    if (!data || width <= 0 || height <= 0 || width > 8192 || height > 8192)
        return logged("Lumavik_SetYUV420PTexture", args, LUMAVIK_ERR_ARGUMENT);
    // Computed in 64 bits: 1920x1080 needs 2073600 + 2 * 960 * 540 = 3110400 bytes. Only these
    // bytes are copied, and any excess in size is ignored.
    const int64_t need = int64_t(width) * height + 2 * int64_t((width + 1) / 2) * ((height + 1) / 2);
    if (size < need)
        return logged("Lumavik_SetYUV420PTexture", args, LUMAVIK_ERR_ARGUMENT);
    r->frame.assign(data, data + need);
    r->frameWidth = width;
    r->frameHeight = height;
    // The copy means the caller may reuse its buffer on return; the next draw on the GL thread
    // uploads it.
    r->frameDirty = true;
    return logged("Lumavik_SetYUV420PTexture", args, 0);
}

int Lumavik_OnTouchDown(LumavikHandle handle, float x, float y)
{
    const std::vector<std::string> args{num(double(x)), num(double(y))};
    RENDERER("Lumavik_OnTouchDown", args);
    // A touch-down picks the view under the finger and stops its fling.
    r->activeView = viewAt(*r, x, y);
    if (r->activeView >= 0)
        r->views[size_t(r->activeView)].speedX = r->views[size_t(r->activeView)].speedY = 0;
    r->lastX = x;
    r->lastY = y;
    r->touching = true;
    return logged("Lumavik_OnTouchDown", args, 0);
}

int Lumavik_OnTouchUp(LumavikHandle handle, float x, float y)
{
    const std::vector<std::string> args{num(double(x)), num(double(y))};
    RENDERER("Lumavik_OnTouchUp", args);
    r->touching = false;
    return logged("Lumavik_OnTouchUp", args, 0);
}

int Lumavik_OnTouchMove(LumavikHandle handle, float x, float y)
{
    const std::vector<std::string> args{num(double(x)), num(double(y))};
    RENDERER("Lumavik_OnTouchMove", args);
    // Only drags while a touch is down. The last position is updated on every move, so the first
    // move measures from the touch-down point.
    if (r->touching && r->activeView >= 0 && std::isfinite(x) && std::isfinite(y))
        drag(*r, r->views[size_t(r->activeView)], x - r->lastX, y - r->lastY, r->lastX, r->lastY);
    r->lastX = x;
    r->lastY = y;
    return logged("Lumavik_OnTouchMove", args, 0);
}

int Lumavik_OnTouchFling(LumavikHandle handle, float vx, float vy)
{
    const std::vector<std::string> args{num(double(vx)), num(double(vy))};
    RENDERER("Lumavik_OnTouchFling", args);
    if (!std::isfinite(vx) || !std::isfinite(vy))
        return logged("Lumavik_OnTouchFling", args, LUMAVIK_ERR_ARGUMENT);
    if (r->activeView >= 0) {
        // at most ten window widths per second
        const float cap = 10.0f * std::max(1, r->width);
        r->views[size_t(r->activeView)].speedX = clampf(vx, -cap, cap);
        r->views[size_t(r->activeView)].speedY = clampf(vy, -cap, cap);
        // Resetting lastStep makes the first step after the fling count from this moment.
        r->lastStep = nowMs();
    }
    return logged("Lumavik_OnTouchFling", args, 0);
}

int Lumavik_OnTouchPinchScale(LumavikHandle handle, float scale)
{
    const std::vector<std::string> args{num(double(scale))};
    RENDERER("Lumavik_OnTouchPinchScale", args);
    if (!(scale > 0) || !std::isfinite(scale))
        return logged("Lumavik_OnTouchPinchScale", args, LUMAVIK_ERR_ARGUMENT);
    if (r->activeView >= 0) {
        ViewState &s = r->views[size_t(r->activeView)];
        // For panorama and perspective views, zoom is an angle: spreading the fingers (scale above
        // 1) narrows it, within 5..170 degrees. For the other views it is a scale and is
        // multiplied. Both ranges are wider than adjust's, so AutoAdjust or the end of a fling
        // later pulls 170 degrees back to 120.
        if (s.v.mode == 1 || s.v.mode == 2)
            s.v.zoom = clampf(s.v.zoom / scale, 5 * kDeg, 170 * kDeg);
        else
            s.v.zoom = clampf(s.v.zoom * scale, 0.1f, 16.0f);
    }
    return logged("Lumavik_OnTouchPinchScale", args, 0);
}

int Lumavik_AutoAdjust(LumavikHandle handle)
{
    RENDERER("Lumavik_AutoAdjust", {});
    // Only still views are adjusted, so a fling in progress is not snapped back.
    for (ViewState &s : r->views)
        if (s.speedX == 0 && s.speedY == 0)
            adjust(*r, s);
    return logged("Lumavik_AutoAdjust", {}, 0);
}

} // extern "C"

namespace LumavikControl {

std::vector<Call> calls()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_log;
}

std::vector<Call> calls(const std::string &function)
{
    std::vector<Call> out;
    // Filters a copy taken under the lock, so calls logged meanwhile do not disturb the loop.
    for (const Call &c : calls())
        if (c.function == function)
            out.push_back(c);
    return out;
}

void clearCalls()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_log.clear();
}

void scriptResult(const std::string &function, int result)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // Results queue per function name, and the name is not checked. Only the five functions that
    // call takeScripted ever use one.
    g_scripts[function].push_back(result);
}

void clearScripts()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_scripts.clear();
}

void setClock(std::function<int64_t()> msNow)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_clock = std::move(msNow);
}

std::vector<View> views(LumavikHandle handle)
{
    std::vector<View> out;
    if (std::shared_ptr<Renderer> r = find(handle)) {
        std::lock_guard<std::mutex> lock(r->mutex);
        for (const ViewState &s : r->views)
            out.push_back(s.v);
    }
    return out;
}

std::vector<std::vector<float>> rects(LumavikHandle handle)
{
    std::vector<std::vector<float>> out;
    if (std::shared_ptr<Renderer> r = find(handle)) {
        std::lock_guard<std::mutex> lock(r->mutex);
        for (const Rect &x : r->rects)
            out.push_back({x.left, x.top, x.right, x.bottom});
    }
    return out;
}

void holdDraws(bool held)
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_drawsHeld = held;
    }
    // Waiting draws are woken to check the flag again; holding stays in force until the flag is
    // set to false.
    g_drawsReleased.notify_all();
}

void setDrawTime(int ms)
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_drawMs = ms;
    }
    // Setting 0 or less also ends a draw's timed wait early.
    g_drawsReleased.notify_all();
}

int drawsWaiting()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_drawsWaiting;
}

int liveRenderers()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return int(g_renderers.size());
}

} // namespace LumavikControl

#undef RENDERER
