#include "hdtext.h"

#include <cstring>

namespace hd {

void boundedText(char *dst, size_t size, std::string_view src)
{
    if (size == 0)
        return;
    size_t n = src.size();
    if (n > size - 1) {
        // Walk the characters: one byte below 0x81 (and for 0x80, 0xFF), four for a lead byte
        // followed by a digit, else two.
        const auto *p = reinterpret_cast<const unsigned char *>(src.data());
        size_t end = 0;
        while (end < src.size()) {
            size_t step = 1;
            if (p[end] >= 0x81 && p[end] != 0xFF && end + 1 < src.size())
                step = p[end + 1] >= 0x30 && p[end + 1] <= 0x39 ? 4 : 2;
            if (end + step > size - 1)
                break;
            end += step;
        }
        n = end;
    }
    if (n > 0) // an empty view may have no data pointer
        std::memcpy(dst, src.data(), n);
    dst[n] = '\0';
}

} // namespace hd
