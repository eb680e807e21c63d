/*
 * Cuts encoded text to a byte limit without splitting a character. fittingLength finds the cut:
 * for UTF-8 by continuation bytes, for the GB codecs through gbtext::fit, and for other codecs by
 * trial decoding. cut, encode and copyField apply it to bytes, to a QString, or to a zero-filled
 * char field.
 */
#include "textbytes.h"

#include "gbtextcut.h"

#include <QTextCodec>
#include <climits>
#include <cstring>

namespace {

enum : int { MibUtf8 = 106, MibGbk = 113, MibGb18030 = 114, MibGb2312 = 2025 };

} // namespace

namespace TextBytes {

QTextCodec *gb18030()
{
    static QTextCodec *const codec = QTextCodec::codecForName("GB18030");
    return codec;
}

QTextCodec *local()
{
    return QTextCodec::codecForLocale();
}

int fittingLength(const char *bytes, int length, int maxBytes, QTextCodec *codec)
{
    if (!bytes || length <= 0 || maxBytes <= 0)
        return 0;
    // Nothing to cut; this also makes p[maxBytes] below lie inside the bytes.
    if (length <= maxBytes)
        return length;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes);
    // A null codec counts as UTF-8, as encode does with toUtf8.
    const int mib = codec ? codec->mibEnum() : MibUtf8;
    if (mib == MibUtf8) {
        // The byte after the cut must not continue a character.
        int end = maxBytes;
        // Backs off over continuation bytes (10xxxxxx): for 61 C3 A9 and maxBytes 2, p[2] is A9,
        // so the cut falls at 1.
        while (end > 0 && (p[end] & 0xC0) == 0x80)
            --end;
        return end;
    }
    if (mib == MibGb18030 || mib == MibGbk || mib == MibGb2312) {
        return int(gbtext::fit(bytes, size_t(length), size_t(maxBytes)));
    }
    // Other codecs: the longest start that leaves no character half decoded.
    for (int end = maxBytes; end > 0; --end) {
        // A fresh state for each try; a nonzero remainingChars means the last bytes began a
        // character.
        QTextCodec::ConverterState state;
        codec->toUnicode(bytes, end, &state);
        if (state.remainingChars == 0)
            return end;
    }
    return 0;
}

QByteArray cut(const QByteArray &bytes, int maxBytes, QTextCodec *codec)
{
    return bytes.left(fittingLength(bytes.constData(), bytes.size(), maxBytes, codec));
}

QByteArray encode(const QString &text, int maxBytes, QTextCodec *codec)
{
    const QByteArray bytes = codec ? codec->fromUnicode(text) : text.toUtf8();
    return cut(bytes, maxBytes, codec);
}

int copyField(char *dst, size_t size, const char *src, size_t srcLength, QTextCodec *codec)
{
    if (!dst || size == 0)
        return 0;
    size_t length = 0;
    if (src && srcLength == size_t(-1)) {
        length = std::strlen(src);
    } else if (src) {
        const void *zero = std::memchr(src, 0, srcLength);
        length = zero ? size_t(static_cast<const char *>(zero) - src) : srcLength;
    }
    // One byte stays free for the closing zero: a field of size 8 and a 10-byte ASCII source copy
    // 7.
    const int room = int(qMin(size - 1, size_t(INT_MAX)));
    const int n = fittingLength(src, int(qMin(length, size_t(INT_MAX))), room, codec);
    if (n > 0)
        std::memmove(dst, src, size_t(n));
    // Zeros from the cut to the field's end, the closing zero included.
    std::memset(dst + n, 0, size - size_t(n));
    return n;
}

} // namespace TextBytes
