// Value encodings shared by commands and queries.
#pragma once

#include <cstdint>

namespace hd {

// Volume 0 to 27 as the decoder's raw byte: (v * 8 + 39) mod 256, with 39 sent as 40.
inline uint8_t encodeVolume(int32_t volume)
{
    const uint8_t raw = static_cast<uint8_t>(static_cast<uint32_t>(volume) * 8u + 39u);
    return raw == 39 ? 40 : raw;
}

// Raw bytes up to 38 pass unchanged; from 39 on (raw - 39) / 8.
inline uint8_t decodeVolume(uint8_t raw)
{
    return raw <= 38 ? raw : static_cast<uint8_t>((raw - 39) / 8);
}

} // namespace hd
