// JSON texts taken apart where their values lie, so that what a write leaves alone goes back as
// the file had it: white space, key case, escapes and number forms included.
#pragma once

#include "hdtransport.h"

#include <string>
#include <vector>

struct cJSON;

namespace hd {

constexpr size_t kJsonNone = std::string::npos;

// Where the parser's white space ends.
HD_INTERNAL size_t jsonSkipSpace(const std::string &s, size_t p);
// End of the JSON value that starts at p as the parser reads it (kJsonNone when there is none);
// *value, when asked, receives the value (freed by the caller).
HD_INTERNAL size_t jsonValueEnd(const std::string &s, size_t p, cJSON **value = nullptr);

// One value of an array with the white space around it, up to its separators.
struct JsonPiece {
    std::string before;
    std::string body;
    std::string after;
};
// The elements of the array whose '[' is at p; close receives the position after its ']'.
HD_INTERNAL bool jsonArrayPieces(const std::string &s, size_t p, std::vector<JsonPiece> &out, size_t &close);
// "[" the pieces joined by ',' "]".
HD_INTERNAL std::string jsonJoinPieces(const std::vector<JsonPiece> &pieces);

} // namespace hd
