/*
 * Finds where JSON values lie in a text by letting cJSON parse each one in place, and splits an
 * array into its elements, each with the white space around it. A caller can then change some
 * elements and join all of them back, with the others byte for byte as read.
 */
#include "hdjsontext.h"

#include <cjson/cJSON.h>

namespace hd {

size_t jsonSkipSpace(const std::string &s, size_t p)
{
    // Any byte up to 32 counts as white space, control characters included.
    while (p < s.size() && static_cast<unsigned char>(s[p]) <= 32)
        ++p;
    return p;
}

size_t jsonValueEnd(const std::string &s, size_t p, cJSON **value)
{
    if (value)
        *value = nullptr;
    if (p >= s.size())
        return kJsonNone;
    const char *end = nullptr;
    // Without a required NUL, parsing stops after one value, and end marks its first unread byte.
    cJSON *v = cJSON_ParseWithLengthOpts(s.c_str() + p, s.size() - p, &end, false);
    if (!v || !end) {
        cJSON_Delete(v);
        return kJsonNone;
    }
    if (value)
        *value = v;
    else
        cJSON_Delete(v);
    return static_cast<size_t>(end - s.c_str());
}

bool jsonArrayPieces(const std::string &s, size_t p, std::vector<JsonPiece> &out, size_t &close)
{
    if (p >= s.size() || s[p] != '[')
        return false;
    size_t from = p + 1;
    size_t at = jsonSkipSpace(s, from);
    if (at < s.size() && s[at] == ']') {
        close = at + 1;
        return true;
    }
    for (;;) {
        const size_t end = jsonValueEnd(s, at);
        if (end == kJsonNone)
            return false;
        const size_t next = jsonSkipSpace(s, end);
        if (next >= s.size())
            return false;
        // "[ 1 , 2]" gives {" ","1"," "} and {" ","2",""}; the commas themselves are not kept.
        out.push_back(JsonPiece{s.substr(from, at - from), s.substr(at, end - at), s.substr(end, next - end)});
        if (s[next] == ']') {
            close = next + 1;
            return true;
        }
        if (s[next] != ',')
            return false;
        from = next + 1;
        at = jsonSkipSpace(s, from);
    }
}

std::string jsonJoinPieces(const std::vector<JsonPiece> &pieces)
{
    std::string out = "[";
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i)
            out += ',';
        out += pieces[i].before + pieces[i].body + pieces[i].after;
    }
    return out + "]";
}

} // namespace hd
