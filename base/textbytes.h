#pragma once
// Texts cut to a byte limit on a character boundary of the encoding they travel in: a fixed
// field never ends in part of a character, which would read back as a replacement mark.
#include <QByteArray>
#include <QString>
#include <cstddef>

class QTextCodec;

namespace TextBytes {

// GB18030, the encoding of the devices and the server.
QTextCodec *gb18030();
// The local 8-bit encoding (that of QString::toLocal8Bit).
QTextCodec *local();

// Length of the longest start of bytes[0, length) that holds at most maxBytes bytes and does not
// end inside a character of the codec; length itself when it fits.
int fittingLength(const char *bytes, int length, int maxBytes, QTextCodec *codec);
// The bytes, cut to at most maxBytes on a character boundary.
QByteArray cut(const QByteArray &bytes, int maxBytes, QTextCodec *codec);
// The text in the codec, cut to at most maxBytes on a character boundary.
QByteArray encode(const QString &text, int maxBytes, QTextCodec *codec);
// Copies the text at src (up to its first zero, at most srcLength bytes; null reads as empty)
// into a field of size bytes: at most size - 1 bytes ending on a character boundary, then zeros
// to the field's end. Returns the number of bytes copied.
int copyField(char *dst, size_t size, const char *src, size_t srcLength, QTextCodec *codec);
template <size_t N>
inline int copyField(char (&dst)[N], const char *src, QTextCodec *codec)
{
    return copyField(dst, N, src, size_t(-1), codec);
}

} // namespace TextBytes
