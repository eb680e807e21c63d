#pragma once
// Texts of the decoder's replies copied into fixed fields. The decoder's texts are GB18030: a
// text longer than its field keeps the characters that fit whole, never part of one.
#include <cstddef>
#include <string_view>

#include "hdtransport.h"

namespace hd {

// Copies at most size - 1 bytes of src, ending between GB18030 characters, and a terminating zero.
HD_INTERNAL void boundedText(char *dst, size_t size, std::string_view src);

} // namespace hd
