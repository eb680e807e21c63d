// Canvas records inside the library: allocation, release, the window file's JSON (screen and PIP
// items) and the number texts in it, and the id and number sets of the layout edits.
#pragma once

#include "hdtransport.h"

#include <bitset>
#include <cstdint>
#include <string>

struct cJSON;

namespace hd {

constexpr double kUnit = 420.0; // canvas units per screen side
constexpr uint32_t kIdLimit = 6500; // ids and numbers in use are below this

// The C run time's _gcvt form of v with at most digits significant digits; whole values as plain
// digits. Trailing zeros of a fraction go, a trailing "." stays, exponents have three digits.
HD_INTERNAL std::string formatNumber(double v, int digits);

// Zeroed records from the C heap (released with free).
HD_INTERNAL HdCanvas *newCanvas();
HD_INTERNAL HdScreen *newScreen();
HD_INTERNAL HdWindow *newWindow(uint32_t id, uint32_t num, double x1, double y1, double x2, double y2);
HD_INTERNAL void freeWindows(HdWindow *w);
HD_INTERNAL int windowCount(const HdScreen *s);
HD_INTERNAL void freePips(HdPipWindow *p);
HD_INTERNAL void freeScreen(HdScreen *s); // with its windows and PIP records
HD_INTERNAL void freeCanvas(HdCanvas *c);

// How an item's "st" makes it a screen or a PIP item.
enum class StateRule {
    WindowFile, // 0 to 2 a screen, above 2 a PIP item, negative neither
    LowByte,    // the low 8 bits: 0 to 2 a screen, anything else a PIP item
};

// Parses the JSON array of screen and PIP items into canvas (appending screens). 0 or a code:
// screenAlloc / pipAlloc for allocation failures, -7 for "pp" or "up" not texts, -9 malformed
// (numbers that do not fit an int included).
HD_INTERNAL int parseCanvasItems(const cJSON *array, HdCanvas *canvas, int screenAlloc, int pipAlloc, StateRule rule);
// Builds the JSON array of screen and PIP items of canvas (with the writer's checks). 0 and *out,
// or the window file's write codes.
HD_INTERNAL int buildCanvasItems(HdCanvas *canvas, cJSON **out);

// Window file text of canvas; 0 or a write code.
HD_INTERNAL int windowFileText(HdCanvas *canvas, std::string &text);
// Reads the window file: canvas (null with 0 when the decoder has none) or a negative code.
HD_INTERNAL HdCanvas *readWindowFile(int *err, HdSocket socket);

// Ids and numbers of every window and PIP record; taking the lowest free one marks it.
class HD_INTERNAL IdSets {
public:
    explicit IdSets(const HdCanvas *canvas);
    // lowest free id (1 to 6499), or keep when none is free
    uint32_t takeId(uint32_t keep);
    uint32_t takeNumber(uint32_t keep);

private:
    static uint32_t take(std::bitset<kIdLimit> &set, uint32_t keep);
    std::bitset<kIdLimit> m_ids;
    std::bitset<kIdLimit> m_numbers;
};

} // namespace hd
