#pragma once
// Plain functions over zero-terminated 8-bit texts: fields of start and header lines, the
// blank line that ends a header, trimming and decimal numbers. Indexes are 32-bit; -1 means
// nothing was found. The *Static variants write into buffers of their own and must not be
// called from two threads at once; all others keep no state.
#include <cstdint>

int32_t TextIndexOfChar(const char *text, char c);
int32_t TextIndexOfNthChar(int32_t n, const char *text, char c);
int32_t TextIndexOf(const char *text, const char *part);
int32_t TextIndexOfNth(int32_t n, const char *text, const char *part);
int32_t TextCompare(const char *a, const char *b);
int32_t TextLength(const char *text);

// Field cutting: a field ends at the separator or at the first CRLF, whichever comes first.
char *TextFieldBefore(const char *text, char c, char *buffer, int32_t size);
char *TextFieldBeforeStatic(const char *text, char c);
char *TextNthField(const char *text, char c, int32_t n, char *buffer, int32_t size);
char *TextNthFieldStatic(const char *text, char c, int32_t n);
char *TextAfterChar(const char *text, char c, char *buffer, int32_t size);
char *TextAfterCharStatic(const char *text, char c);
char *TextBeforeChar(const char *text, char c, char *buffer, int32_t size);
char *TextBeforeCharStatic(const char *text, char c);
char *TextCopyRange(const char *text, int32_t from, int32_t to, char *buffer, int32_t size);

// 0 and the header up to and including its blank line in buffer, or -1 without one.
int32_t TextHeaderPart(const char *text, char *buffer, int32_t size);
// Copies the body after the blank line (up to length) into buffer, which needs room for
// the body and a zero. The body's length, or -1 without a blank line.
int32_t TextBodyPart(const char *data, int32_t length, char *buffer);

char *TextTrim(char *text);
int32_t TextToUpper(char *text);
int32_t TextToLower(char *text);
void TextMove(char *destination, const char *source);

// The text read as decimal digits; an empty text is 0. A text with anything but digits ("12a",
// "2OO", a sign or a space) or a value above the 32-bit range is refused: the result is then -1
// and *ok (when given) false.
int32_t TextToInt(const char *text, bool *ok = nullptr);
