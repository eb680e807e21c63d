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

// The header of a window file's text: its six fields as written and as read, where its first
// '/' is and where its JSON array begins.
struct WindowFileHeader {
    std::string fields[6]; // width, height, rows, cols, flag, mode
    uint32_t width = 0, height = 0;
    uint8_t rows = 0, cols = 0, flag = 0, mode = 0;
    size_t slash = 0;
    size_t json = 0;
};
// false when the text has no header the reader takes.
HD_INTERNAL bool windowFileHeader(const std::string &text, WindowFileHeader &header);
// The canvas of a window file's text, or null with a read code.
HD_INTERNAL HdCanvas *parseWindowFile(const std::string &text, int *err);

// Reads the window file: canvas (null with 0 when the decoder has none) or a negative code. The
// connection's login keeps what it read for the next write.
HD_INTERNAL HdCanvas *readWindowFile(int *err, HdSocket socket);
// Writes canvas as the window file (null deletes it). Into a file the login read, the write
// merges the canvas (mergeWindowFile); after a read that failed, it is refused with
// HD_FILE_NOT_READ unless replacing (a new layout made for the wall).
HD_INTERNAL int writeWindowFile(HdCanvas *canvas, HdSocket socket, bool replacing);
// The file read (old) with the canvas merged in: an item whose records the canvas leaves as they
// were read goes back as it was written, and so does every key, element and number form the
// records do not hold; what changed is written as the writer writes it. false when old cannot
// be taken apart or the result would not read back as the canvas.
HD_INTERNAL bool mergeWindowFile(HdCanvas *canvas, const std::string &old, std::string &text);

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
