#pragma once
// Where a GB18030 text may be cut, in plain C++ for the readers built without Qt: a field filled
// from a longer text ends between characters, never inside one.
#include <cstddef>
#include <cstring>

namespace gbtext {

// Bytes of the character that starts at p (n bytes left): one for ASCII and stray bytes, four
// for 0x81-0xFE followed by a digit, otherwise two.
inline size_t charLength(const unsigned char *p, size_t n)
{
    if (p[0] < 0x81 || p[0] == 0xFF || n < 2)
        return 1;
    return p[1] >= 0x30 && p[1] <= 0x39 ? 4 : 2;
}

// Length of the longest start of bytes[0, length) that holds at most maxBytes bytes and ends
// between characters; length itself when it fits.
inline size_t fit(const char *bytes, size_t length, size_t maxBytes)
{
    if (!bytes || length <= maxBytes)
        return bytes ? length : 0;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes);
    size_t end = 0;
    while (end < length) {
        const size_t step = charLength(p + end, length - end);
        if (end + step > maxBytes)
            break;
        end += step;
    }
    return end;
}

// Copies the text at src (up to its zero; null reads as empty) into a field of size bytes: at
// most size - 1 bytes ending between characters, then zeros to the field's end.
template <typename Fit>
inline size_t copyCut(char *dst, size_t size, const char *src, Fit cut)
{
    if (!dst || size == 0)
        return 0;
    const size_t n = src ? cut(src, std::strlen(src), size - 1) : 0;
    if (n > 0)
        std::memmove(dst, src, n);
    std::memset(dst + n, 0, size - n);
    return n;
}

inline size_t copyField(char *dst, size_t size, const char *src)
{
    return copyCut(dst, size, src, fit);
}

template <size_t N>
inline size_t copyField(char (&dst)[N], const char *src)
{
    return copyField(dst, N, src);
}

// true when every multi-byte sequence of bytes[0, length) is complete UTF-8.
inline bool wholeUtf8(const char *bytes, size_t length)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes);
    for (size_t i = 0; bytes && i < length;) {
        size_t more = 0;
        if (p[i] < 0x80)
            more = 0;
        else if ((p[i] & 0xE0) == 0xC0)
            more = 1;
        else if ((p[i] & 0xF0) == 0xE0)
            more = 2;
        else if ((p[i] & 0xF8) == 0xF0)
            more = 3;
        else
            return false;
        ++i;
        for (; more > 0; --more, ++i)
            if (i >= length || (p[i] & 0xC0) != 0x80)
                return false;
    }
    return true;
}

// As fit, for UTF-8 text: the start ends between UTF-8 characters.
inline size_t fitUtf8(const char *bytes, size_t length, size_t maxBytes)
{
    if (!bytes || length <= maxBytes)
        return bytes ? length : 0;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes);
    size_t end = maxBytes;
    while (end > 0 && (p[end] & 0xC0) == 0x80)
        --end;
    return end;
}

} // namespace gbtext
