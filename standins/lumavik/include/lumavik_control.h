// Test and tool access to the fisheye library: the call log, the clock of its animations and
// the state of a renderer's views.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "lumavik.h"

namespace LumavikControl {

struct Call
{
    std::string function;
    std::vector<std::string> args; // the handle is not listed; floats with two decimals
    std::thread::id thread;
    int result = 0;
};

std::vector<Call> calls();
std::vector<Call> calls(const std::string &function);
void clearCalls();

// The next call of Lumavik_Create, Lumavik_Prepare, Lumavik_SetCameraMount, Lumavik_SetShape or
// Lumavik_Release on a live handle returns the result instead of doing its work (a create writes
// no handle, a refused mount or shape leaves the views as they were, a refused release keeps the
// renderer and its handle); calls are answered in the order scripted.
void scriptResult(const std::string &function, int result);
// Drops every result scripted and not yet taken.
void clearScripts();

// Milliseconds of a monotonic clock; an empty function brings the steady clock back.
void setClock(std::function<int64_t()> msNow);

struct View
{
    int mode = 0;   // 0 circle, 1 panorama, 2 perspective, 3 sphere, 4 little planet
    float x = 0, y = 0, w = 0, h = 0; // part of the window, 0..1, y downwards
    float pan = 0, tilt = 0, zoom = 0; // radians; zoom: field of view, or scale of the circle
};

// The views of the renderer's current shape; empty for an unknown handle.
std::vector<View> views(LumavikHandle handle);
// Rectangles currently outlined, as parts 0..1 of the source picture (left, top, right, bottom).
std::vector<std::vector<float>> rects(LumavikHandle handle);
int liveRenderers();
// While held, Lumavik_Drawself waits before it draws (a renderer slower than its frames);
// drawsWaiting counts the calls waiting now.
void holdDraws(bool held);
int drawsWaiting();
// Each Lumavik_Drawself takes at least this many milliseconds (a large picture, a busy card);
// 0 draws at once. A draw under way counts in drawsWaiting.
void setDrawTime(int ms);
// glewInit on the context current on this thread, for programs that make their own context.
bool loadGlFunctions();

} // namespace LumavikControl
