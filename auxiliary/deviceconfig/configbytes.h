#pragma once
// Little-endian fields of the device configuration blocks, every access checked against the
// block's size: a field outside the block reads 0 and is not written.
#include <QByteArray>
#include <algorithm>
#include <cstdint>

namespace ConfigBytes {

inline int32_t i32(const char *block, int size, int offset)
{
    if (!block || offset < 0 || offset > size - 4)
        return 0;
    const auto *p = reinterpret_cast<const unsigned char *>(block + offset);
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}
inline int32_t i32(const QByteArray &block, int offset) { return i32(block.constData(), block.size(), offset); }

inline void setI32(char *block, int size, int offset, int32_t value)
{
    if (!block || offset < 0 || offset > size - 4)
        return;
    const auto v = uint32_t(value);
    block[offset] = char(v);
    block[offset + 1] = char(v >> 8);
    block[offset + 2] = char(v >> 16);
    block[offset + 3] = char(v >> 24);
}
inline void setI32(QByteArray &block, int offset, int32_t value) { setI32(block.data(), block.size(), offset, value); }

inline uint8_t u8(const QByteArray &block, int offset)
{
    return offset >= 0 && offset < block.size() ? uint8_t(block.at(offset)) : 0;
}
inline void setU8(QByteArray &block, int offset, uint8_t value)
{
    if (offset >= 0 && offset < block.size())
        block[offset] = char(value);
}

// The zero-terminated text at offset, cut at maxBytes and at the block's end when no zero comes.
inline QByteArray text(const QByteArray &block, int offset, int maxBytes)
{
    if (offset < 0 || offset >= block.size() || maxBytes <= 0)
        return QByteArray();
    const int room = qMin(maxBytes, block.size() - offset);
    const char *p = block.constData() + offset;
    int n = 0;
    while (n < room && p[n] != '\0')
        ++n;
    return QByteArray(p, n);
}

// Copies at most room - 1 bytes of the text and a terminating zero into block[offset..].
inline void setText(QByteArray &block, int offset, int room, const QByteArray &value)
{
    if (offset < 0 || room <= 0 || offset > block.size() - room)
        return;
    const int n = qMin(value.size(), room - 1);
    std::fill(block.begin() + offset, block.begin() + offset + room, '\0');
    std::copy(value.constBegin(), value.constBegin() + n, block.begin() + offset);
}

} // namespace ConfigBytes
