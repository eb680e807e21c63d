// Inner state of one renderer. The state is guarded by the renderer's mutex; the GL objects
// belong to the context that was current at Lumavik_Prepare and are touched only by the calls
// that need that context.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "lumavik_control.h"

namespace lumavik {

constexpr int kMaxRects = 8;
constexpr int kRectLifeMs = 1000;

struct Rect
{
    float left, top, right, bottom; // 0..1 of the source picture
    int64_t until;                  // clock time it is dropped
};

struct ViewState
{
    LumavikControl::View v;
    float speedX = 0, speedY = 0; // fling, pixels per second
};

struct GlObjects
{
    unsigned program = 0;
    unsigned textures[3] = {0, 0, 0};
    int texWidth = 0, texHeight = 0;
    bool ready = false;
};

struct Renderer
{
    std::mutex mutex;
    std::vector<std::pair<std::string, std::string>> attributes;
    int type = 0;
    int mount = 0;
    int shape = 0;
    int fec[5] = {0, 0, 0, 0, 0};
    int width = 0, height = 0; // window
    std::vector<ViewState> views;
    int activeView = -1;
    float lastX = 0, lastY = 0;
    bool touching = false;
    int64_t lastStep = -1;
    std::vector<Rect> rects;
    bool drawnSinceRect = false; // the next rectangle starts a new set
    // the latest frame, waiting to be uploaded
    std::vector<unsigned char> frame;
    int frameWidth = 0, frameHeight = 0;
    bool frameDirty = false;
    int srcWidth = 0, srcHeight = 0; // the frame the textures hold
    GlObjects gl;
};

int64_t nowMs();
void buildViews(Renderer &r);

// GL side; the caller holds the renderer's mutex.
bool glPrepare(Renderer &r);
void glRelease(Renderer &r);
void glDraw(Renderer &r);

} // namespace lumavik
