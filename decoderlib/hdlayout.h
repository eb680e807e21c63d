// Wall layout edits shared by the layout, PIP and double-click functions.
#pragma once

#include "hdcanvas.h"

#include <functional>

namespace hd {

// Canvas coordinates of a rectangle.
struct Rect {
    double x1, y1, x2, y2;
};

// How a traffic form (read when the slot is empty, edit, write, keep the slot in step) differs.
struct TrafficRules {
    bool readWithoutSlot = false; // no slot: read a canvas for the edit instead of -11
    int readError = -12;          // the window file could not be read
    bool storeAtOnce = false;     // a canvas read goes into the slot before the edit
    bool writeResult = false;     // success returns the write's result instead of 0
    bool offsetCodes = false;     // a failed write returns its code - 20 (or the re-read's - 20)
    bool rereadOnEditError = false; // an edit error after partial changes re-reads a held canvas
};

// Runs edit on the canvas of slot (reading it when empty) and writes the result.
HD_INTERNAL int runTraffic(HdCanvas **slot, HdSocket socket, const TrafficRules &rules,
                           const std::function<int(HdCanvas *)> &edit);

HD_INTERNAL const HdWindow *findWindowByNumber(const HdCanvas *c, uint32_t num, const HdScreen **screen);
HD_INTERNAL bool screenHoldsId(const HdScreen *s, uint32_t id);
// Releases every window of s but the first; returns the first (null when none).
HD_INTERNAL HdWindow *keepFirstWindow(HdScreen *s);

} // namespace hd
