/*
 * Searches and cuts zero-terminated texts for the message code. Index searches return -1 on a
 * miss. Field functions copy a piece of a line into a buffer through copyField, and fieldEnd is
 * the one rule for where a field stops. The *Static variants copy into buffers at file scope, so
 * each later call overwrites the earlier result. Trimming, case change and TextMove edit a text in
 * place, and TextToInt reads plain decimal digits only.
 */
#include "httptext.h"

#include "safestring.h"

#include <cstring>

namespace {

// Shared by TextFieldBeforeStatic and TextNthFieldStatic, so a result of either is overwritten by
// the next call of both.
char g_fieldBuffer[128];
char g_afterBuffer[128];
char g_beforeBuffer[64];

// Space and the control codes tab, line feed, form feed, carriage return and 8 count as blanks for
// TextTrim.
bool isTrimmed(unsigned char c)
{
    return c == 8 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
}

// Index where a field that starts at text ends (see TextFieldBefore).
int32_t fieldEnd(const char *text, char c)
{
    const int32_t sep = TextIndexOfChar(text, c);
    const int32_t crlf = TextIndexOf(text, "\r\n");
    if (sep >= 0 && crlf >= 0)
        return sep < crlf ? sep : crlf;
    if (crlf >= 1)
        return crlf;
    return TextLength(text);
}

char *copyField(const char *text, int32_t length, char *buffer, int32_t size)
{
    // A missing or empty buffer is handed back untouched, and a length of 0 or less copies nothing
    // from text.
    if (!buffer || size <= 0)
        return buffer;
    SafeStrNCpy(buffer, size_t(size), text, length > 0 ? size_t(length) : 0);
    return buffer;
}

} // namespace

int32_t TextIndexOfChar(const char *text, char c)
{
    if (!text)
        return -1;
    const char *p = std::strchr(text, c);
    // strchr finds the terminator when c is 0; the check on c turns that into -1.
    return (p && c) ? int32_t(p - text) : -1;
}

int32_t TextIndexOfNthChar(int32_t n, const char *text, char c)
{
    if (!text || n < 1)
        return -1;
    // Counts matches from the start: n=2 in "a b c" with ' ' gives 3.
    for (int32_t i = 0; text[i]; ++i) {
        if (text[i] == c && --n == 0)
            return i;
    }
    return -1;
}

int32_t TextIndexOf(const char *text, const char *part)
{
    if (!text || !part)
        return -1;
    const char *p = std::strstr(text, part);
    return p ? int32_t(p - text) : -1;
}

int32_t TextIndexOfNth(int32_t n, const char *text, const char *part)
{
    if (!text || !part)
        return -1;
    const int32_t partLength = TextLength(part);
    // Besides -1 for a miss, a text shorter than part gives -3, and an n below 1 gives minus
    // part's length.
    if (TextLength(text) < partLength)
        return -3;
    if (n < 1)
        return -partLength;
    if (partLength == 0)
        return 0;
    int32_t offset = 0;
    for (;;) {
        const int32_t found = TextIndexOf(text + offset, part);
        if (found < 0)
            return -1;
        if (--n == 0)
            return offset + found;
        // The search restarts after the whole match, so matches never overlap: "aaa" holds "aa"
        // once.
        offset += found + partLength;
    }
}

int32_t TextCompare(const char *a, const char *b)
{
    // Null texts compare as empty.
    const int r = std::strcmp(a ? a : "", b ? b : ""); // strcmp compares as unsigned char
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int32_t TextLength(const char *text)
{
    return text ? int32_t(std::strlen(text)) : 0;
}

char *TextFieldBefore(const char *text, char c, char *buffer, int32_t size)
{
    if (!text)
        return copyField("", 0, buffer, size);
    return copyField(text, fieldEnd(text, c), buffer, size);
}

char *TextFieldBeforeStatic(const char *text, char c)
{
    std::memset(g_fieldBuffer, 0, sizeof g_fieldBuffer);
    return TextFieldBefore(text, c, g_fieldBuffer, int32_t(sizeof g_fieldBuffer));
}

char *TextNthField(const char *text, char c, int32_t n, char *buffer, int32_t size)
{
    if (!text)
        return copyField("", 0, buffer, size);
    const char *start = text;
    // For n=3 in "a b c d" with ' ', the second space is at 3 and the field is "c"; an n of 1 or
    // less starts at the text's start.
    if (n > 1) {
        const int32_t at = TextIndexOfNthChar(n - 1, text, c);
        // A field the line does not have is empty, not the first one again.
        if (at < 0)
            return copyField("", 0, buffer, size);
        start = text + at + 1;
    }
    return copyField(start, fieldEnd(start, c), buffer, size);
}

char *TextNthFieldStatic(const char *text, char c, int32_t n)
{
    std::memset(g_fieldBuffer, 0, sizeof g_fieldBuffer);
    return TextNthField(text, c, n, g_fieldBuffer, int32_t(sizeof g_fieldBuffer));
}

char *TextAfterChar(const char *text, char c, char *buffer, int32_t size)
{
    const int32_t at = TextIndexOfChar(text, c);
    // Without the character the buffer is returned as it was; the Static variant has just zeroed
    // its buffer, so it yields an empty text.
    if (at < 0)
        return buffer;
    const char *rest = text + at + 1;
    return copyField(rest, TextLength(rest), buffer, size);
}

char *TextAfterCharStatic(const char *text, char c)
{
    std::memset(g_afterBuffer, 0, sizeof g_afterBuffer);
    return TextAfterChar(text, c, g_afterBuffer, int32_t(sizeof g_afterBuffer));
}

char *TextBeforeChar(const char *text, char c, char *buffer, int32_t size)
{
    const int32_t at = TextIndexOfChar(text, c);
    if (at < 0)
        return buffer;
    return copyField(text, at, buffer, size);
}

char *TextBeforeCharStatic(const char *text, char c)
{
    std::memset(g_beforeBuffer, 0, sizeof g_beforeBuffer);
    return TextBeforeChar(text, c, g_beforeBuffer, int32_t(sizeof g_beforeBuffer));
}

char *TextCopyRange(const char *text, int32_t from, int32_t to, char *buffer, int32_t size)
{
    const int32_t length = TextLength(text);
    // Both ends are clamped: from=-2, to=99 on "abc" copies "abc". An empty or reversed range
    // gives an empty copy.
    if (from < 0)
        from = 0;
    if (to > length)
        to = length;
    if (!text || from >= to)
        return copyField("", 0, buffer, size);
    return copyField(text + from, to - from, buffer, size);
}

int32_t TextHeaderPart(const char *text, char *buffer, int32_t size)
{
    const int32_t at = TextIndexOf(text, "\r\n\r\n");
    // A blank line at index 0 counts as no header. The copy takes at+4 characters, so it ends with
    // the blank line.
    if (at < 1)
        return -1;
    copyField(text, at + 4, buffer, size);
    return 0;
}

int32_t TextBodyPart(const char *data, int32_t length, char *buffer)
{
    if (!data || length < 4 || !buffer)
        return -1;
    const void *p = memmem(data, size_t(length), "\r\n\r\n", 4);
    if (!p)
        return -1;
    const int32_t start = int32_t(static_cast<const char *>(p) - data) + 4;
    const int32_t body = length - start;
    if (body > 0)
        std::memcpy(buffer, data + start, size_t(body));
    // The zero is written even for an empty body, so buffer needs the body's length plus one
    // bytes.
    buffer[body] = 0;
    return body;
}

char *TextTrim(char *text)
{
    if (!text)
        return text;
    int32_t end = TextLength(text);
    // Trailing blanks go first, so the start scan stops at end: "  ab\r\n" becomes "ab" after
    // TextMove shifts it.
    while (end > 0 && isTrimmed(static_cast<unsigned char>(text[end - 1])))
        text[--end] = 0;
    int32_t start = 0;
    while (start < end && isTrimmed(static_cast<unsigned char>(text[start])))
        ++start;
    if (start > 0)
        TextMove(text, text + start);
    return text;
}

int32_t TextToUpper(char *text)
{
    int32_t i = 0;
    for (; text && text[i]; ++i) {
        // Only ASCII letters change; the result is the text's length.
        if (text[i] >= 'a' && text[i] <= 'z')
            text[i] = char(text[i] - 'a' + 'A');
    }
    return i;
}

int32_t TextToLower(char *text)
{
    int32_t i = 0;
    for (; text && text[i]; ++i) {
        if (text[i] >= 'A' && text[i] <= 'Z')
            text[i] = char(text[i] - 'A' + 'a');
    }
    return i;
}

void TextMove(char *destination, const char *source)
{
    if (!destination || !source)
        return;
    // Moves the terminator too; memmove lets source lie inside destination, as TextTrim needs.
    std::memmove(destination, source, std::strlen(source) + 1);
}

int32_t TextToInt(const char *text, bool *ok)
{
    // Digits only; the loop stops as soon as the value leaves the 32-bit range.
    int64_t value = 0;
    bool fits = true;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text ? text : ""); *p; ++p) {
        if (*p < '0' || *p > '9') {
            fits = false;
            break;
        }
        value = value * 10 + (*p - '0');
        // Checked after each digit: "2147483648" stops at its last digit and gives -1.
        if (value > INT32_MAX) {
            fits = false;
            break;
        }
    }
    if (ok)
        *ok = fits;
    return fits ? int32_t(value) : -1;
}
