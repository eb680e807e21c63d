/*
 * Walks the text the way the parser tokenises it, in one loop with its own stack of open element
 * names, and counts how deep elements nest without recursing. Walker holds the text bounds, the
 * encoding (a byte-order mark or the declaration may settle it during the walk), the current and
 * deepest depth, and an unsafe flag. run drives the helpers: each takes a position and returns
 * where the parser would go on, or null where the parser would fail. finish turns that state into
 * a depth or Unsafe. nestingDepth and both nestingWithin overloads make one Walker per call;
 * fileNestingWithin reads a file and normalises its line ends first.
 */
#include "xmlnesting.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace xmlguard {
namespace {

// Bytes of a UTF-8 sequence by its lead byte, as the parser steps over them (1 for bytes that
// cannot lead one).
int utf8Length(unsigned char b)
{
    // Lead bytes below 0xC2 step one byte: ASCII, continuation bytes and the two overlong leads.
    // For example, 0xE3 lies in 0xE0–0xEF and steps three.
    if (b < 0xC2)
        return 1;
    if (b < 0xE0)
        return 2;
    if (b < 0xF0)
        return 3;
    // 0xF0–0xF4 lead four-byte sequences. 0xF5 and above step one byte, like ASCII.
    if (b < 0xF5)
        return 4;
    return 1;
}

bool isWs(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Bytes from 127 up count as letters, as the parser counts them.
bool isAlpha(unsigned char c) { return c >= 127 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAlnum(unsigned char c) { return isAlpha(c) || (c >= '0' && c <= '9'); }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
unsigned char lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

enum class Kind { Declaration, Comment, CData, Unknown, Element };

class Walker
{
public:
    Walker(const char *text, size_t length, Encoding encoding, int limit)
        : m_begin(text), m_encoding(encoding), m_limit(limit)
    {
        // The end is the first NUL within length, so at() never sees anything past it. A null text
        // leaves m_end null, and run returns 0 before reading.
        const void *nul = text ? std::memchr(text, 0, length) : nullptr;
        m_end = text ? (nul ? static_cast<const char *>(nul) : text + length) : text;
    }

    int run();

private:
    // Every read goes through at(). Positions at or past m_end read as 0, which every helper takes
    // as the end of the text, so lookahead such as at(p + 2) stays bounded.
    unsigned char at(const char *p) const { return p < m_end ? static_cast<unsigned char>(*p) : 0; }
    bool utf8() const { return m_encoding == Encoding::Utf8; }

    // Returns false as soon as the text ends before tag does. With ignoreCase both sides fold to
    // ASCII lower case, so "<?XML" matches "<?xml".
    bool startsWith(const char *p, const char *tag, bool ignoreCase = false) const
    {
        for (; *tag; ++p, ++tag) {
            const unsigned char c = at(p);
            if (!c)
                return false;
            if (ignoreCase ? lower(c) != lower(static_cast<unsigned char>(*tag)) : c != static_cast<unsigned char>(*tag))
                return false;
        }
        return true;
    }

    const char *skipWs(const char *p) const
    {
        // In UTF-8 mode the 0xEF-led three-byte sequences below also count as blanks. In other
        // modes only the six ASCII blanks do.
        if (utf8()) {
            while (at(p)) {
                // Byte-order marks and the two non-characters after U+FEFF are skipped too.
                if (at(p) == 0xEF && ((at(p + 1) == 0xBB && at(p + 2) == 0xBF)
                                      || (at(p + 1) == 0xBF && (at(p + 2) == 0xBE || at(p + 2) == 0xBF)))) {
                    p += 3;
                    continue;
                }
                if (!isWs(at(p)))
                    break;
                ++p;
            }
            return p;
        }
        while (at(p) && isWs(at(p)))
            ++p;
        return p;
    }

    const char *readName(const char *p, std::string_view *name) const
    {
        // A name starts with a letter (any byte from 127 up counts) or '_'. It goes on with
        // letters, digits, '_', '-', '.' or ':'. Null means no name starts here. The view points
        // into the text, so it is valid only while the text is.
        if (!(isAlpha(at(p)) || at(p) == '_'))
            return nullptr;
        const char *start = p;
        while (at(p) && (isAlnum(at(p)) || at(p) == '_' || at(p) == '-' || at(p) == '.' || at(p) == ':'))
            ++p;
        *name = std::string_view(start, size_t(p - start));
        return p;
    }

    // One character of text or of an attribute value; null where the parser fails.
    const char *entity(const char *p, std::string *out)
    {
        // Numeric reference: after "&#" or "&#x", everything up to the next ';' must be digits of
        // that base. The value is appended as one char. Named references are the five predefined
        // ones. Any other '&' is taken as a literal character, one byte long.
        if (at(p + 1) == '#' && at(p + 2)) {
            const bool hex = at(p + 2) == 'x';
            const char *from = p + (hex ? 3 : 2);
            if (!at(from))
                return nullptr;
            // The ';' is searched for all the way to m_end. Without one the parse fails.
            const void *semi = std::memchr(from, ';', size_t(m_end - from));
            if (!semi)
                return nullptr;
            const char *q = static_cast<const char *>(semi);
            // Digits are read back from the ';' to the nearest 'x' (or '#').
            uint64_t ucs = 0, mult = 1;
            // Digits are read right to left with a growing multiplier, stopping at the 'x' or '#'.
            // For example, "&#x1F;" reads F, then 1: 15 + 1·16 = 31. "&#65;" gives 5 + 6·10 = 65.
            for (const char *r = q - 1; at(r) != (hex ? 'x' : '#'); --r) {
                const unsigned char c = at(r);
                unsigned digit;
                if (isDigit(c))
                    digit = c - '0';
                else if (hex && c >= 'a' && c <= 'f')
                    digit = c - 'a' + 10;
                else if (hex && c >= 'A' && c <= 'F')
                    digit = c - 'A' + 10;
                else
                    return nullptr;
                ucs += mult * digit;
                mult *= hex ? 16 : 10;
            }
            if (out)
                out->push_back(char(ucs));
            return q + 1;
        }
        // Case-sensitive, and the full name must include its ';'. "&amp" without ';' falls through
        // to the literal '&'.
        static const struct { const char *text; char c; } names[] = {
            {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
        for (const auto &n : names) {
            if (startsWith(p, n.text)) {
                if (out)
                    out->push_back(n.c);
                return p + std::strlen(n.text);
            }
        }
        if (out)
            out->push_back('&');
        return p + 1;
    }

    const char *getChar(const char *p, std::string *out)
    {
        // In UTF-8 mode a multi-byte lead steps over its continuation bytes without checking them.
        // In other encodings every byte is one character.
        const int len = utf8() ? utf8Length(at(p)) : 1;
        if (len == 1) {
            if (at(p) == '&')
                return entity(p, out);
            if (out)
                out->push_back(char(at(p)));
            return p + 1;
        }
        // The parser steps over the whole sequence, past the end of the text if it ends early.
        for (int i = 1; i < len; ++i) {
            // A sequence cut short by the end would make the parser read past its terminator. The
            // walk records the text as unsafe and stops, and finish reports Unsafe.
            if (!at(p + i)) {
                m_unsafe = true;
                return nullptr;
            }
        }
        return p + len;
    }

    // A quoted attribute value, after its opening quote.
    const char *quoted(const char *p, unsigned char quote, std::string *out)
    {
        // Each character goes through getChar, so references inside a value are checked as the
        // parser checks them.
        while (at(p) && at(p) != quote) {
            p = getChar(p, out);
            if (!p)
                return nullptr;
        }
        if (at(p))
            ++p;
        // The parser also fails when the text ends right after the closing quote, so that case
        // gives null too.
        return at(p) ? p : nullptr;
    }

    // Text inside an element, up to the next '<'.
    const char *text(const char *p)
    {
        p = skipWs(p);
        while (at(p) && at(p) != '<') {
            if (isWs(at(p))) {
                ++p;
            } else {
                p = getChar(p, nullptr);
                if (!p)
                    return nullptr;
            }
        }
        if (at(p))
            ++p;
        // Returns the position of the '<' that ends the text, for run to read as markup. Text that
        // runs to the end of the input fails (null).
        return at(p) ? p - 1 : nullptr;
    }

    const char *attribute(const char *p, std::string_view *name, std::string *value)
    {
        // Reads a name, optional blanks, '=', optional blanks, then a quoted or unquoted value.
        // When value is not null it collects the decoded characters. Any missing piece gives null,
        // which run takes as the parser stopping.
        p = skipWs(p);
        if (!at(p))
            return nullptr;
        p = readName(p, name);
        if (!p || !at(p))
            return nullptr;
        p = skipWs(p);
        if (at(p) != '=')
            return nullptr;
        p = skipWs(p + 1);
        if (!at(p))
            return nullptr;
        const unsigned char q = at(p);
        if (q == '\'' || q == '"')
            return quoted(p + 1, q, value);
        // Unquoted values end at white space, '/' or '>'; a quote inside one is an error.
        while (at(p) && !isWs(at(p)) && at(p) != '/' && at(p) != '>') {
            if (at(p) == '\'' || at(p) == '"')
                return nullptr;
            if (value)
                value->push_back(char(at(p)));
            ++p;
        }
        return p;
    }

    // "<?xml ... >"; its encoding attribute is collected where asked.
    const char *declaration(const char *p, std::string *encoding)
    {
        // Steps past "<?xml". Known pseudo-attributes are then read by case-insensitive name and
        // other words are stepped over, until a '>' ends the declaration. Running out of text
        // gives null.
        p += 5;
        std::string_view name;
        while (at(p)) {
            if (at(p) == '>')
                return p + 1;
            p = skipWs(p);
            if (startsWith(p, "version", true)) {
                p = attribute(p, &name, nullptr);
            } else if (startsWith(p, "encoding", true)) {
                // Clearing first makes a later encoding attribute replace an earlier one instead
                // of appending to it.
                if (encoding)
                    encoding->clear();
                p = attribute(p, &name, encoding);
            } else if (startsWith(p, "standalone", true)) {
                p = attribute(p, &name, nullptr);
            } else {
                // A word that is none of the three is skipped to the next blank or '>' without
                // checks.
                while (at(p) && at(p) != '>' && !isWs(at(p)))
                    ++p;
            }
            if (!p)
                return nullptr;
        }
        return nullptr;
    }

    const char *comment(const char *p) const
    {
        p += 4;
        while (at(p) && !startsWith(p, "-->"))
            ++p;
        // An unclosed comment ends the walk quietly at the end of the text rather than failing.
        return at(p) ? p + 3 : p;
    }

    const char *cdata(const char *p) const
    {
        p += 9;
        while (at(p) && !startsWith(p, "]]>"))
            ++p;
        if (at(p))
            p += 3;
        // A CDATA section must be closed and followed by more text. Otherwise the parser fails, so
        // this gives null.
        return at(p) ? p : nullptr;
    }

    // Anything else after '<' ends at the first '>', quotes or not.
    const char *unknown(const char *p) const
    {
        ++p;
        while (at(p) && at(p) != '>')
            ++p;
        return at(p) ? p + 1 : p;
    }

    Kind identify(const char *p) const
    {
        // Order matters: "<!--" and "<![CDATA[" are tested before the general "<!". Only the
        // declaration test ignores case.
        if (startsWith(p, "<?xml", true))
            return Kind::Declaration;
        if (startsWith(p, "<!--"))
            return Kind::Comment;
        if (startsWith(p, "<![CDATA["))
            return Kind::CData;
        if (startsWith(p, "<!"))
            return Kind::Unknown;
        if (isAlpha(at(p + 1)) || at(p + 1) == '_')
            return Kind::Element;
        return Kind::Unknown;
    }

    void setEncodingFrom(std::string value)
    {
        // An empty value, or one starting "utf-8" or "utf8" in any case, selects UTF-8. For
        // example, "UTF8" gives Utf8 and "ISO-8859-1" gives Legacy.
        value.resize(std::strlen(value.c_str())); // read as a C string
        if (value.empty() || startsWith(value.c_str(), value.c_str() + value.size(), "utf-8")
            || startsWith(value.c_str(), value.c_str() + value.size(), "utf8"))
            m_encoding = Encoding::Utf8;
        else
            m_encoding = Encoding::Legacy;
    }
    static bool startsWith(const char *p, const char *end, const char *tag)
    {
        for (; *tag; ++p, ++tag)
            if (p >= end || lower(static_cast<unsigned char>(*p)) != static_cast<unsigned char>(*tag))
                return false;
        return true;
    }

    int finish() const
    {
        // Counting line and column, the parser stalls on a 0xEF lead byte that the end of the
        // text cuts short, once it has passed it.
        const bool cutLead = (m_end - m_begin >= 1 && at(m_end - 1) == 0xEF)
                             || (m_end - m_begin >= 2 && at(m_end - 2) == 0xEF);
        // Unsafe overrides any depth measured: a sequence cut short in getChar, or, in UTF-8 mode,
        // 0xEF in either of the last two bytes.
        if (m_unsafe || (utf8() && cutLead))
            return Unsafe;
        return m_max;
    }

    const char *m_begin;
    const char *m_end;
    Encoding m_encoding;
    int m_limit;
    // m_depth counts the elements open now, including one whose start tag is still being read.
    // m_max is the deepest reached; it ends at most one past m_limit, because run stops there.
    int m_depth = 0;
    int m_max = 0;
    bool m_unsafe = false;
};

int Walker::run()
{
    if (!m_begin)
        return 0;
    const char *p = m_begin;
    // A UTF-8 byte-order mark settles an unknown encoding first, so a later declaration no longer
    // changes it.
    if (m_encoding == Encoding::Unknown && at(p) == 0xEF && at(p + 1) == 0xBB && at(p + 2) == 0xBF)
        m_encoding = Encoding::Utf8;
    // The parser stops at its first error or at the end of the text: the walk stops there too.
    // Open elements are kept by name, as the end tag must repeat it.
    std::vector<std::string_view> open;
    p = skipWs(p);
    while (p && at(p)) {
        // Inside an element, anything not starting with '<' is text. "</" must close the innermost
        // element with exactly its name: case-sensitive, with no blanks after "</".
        if (!open.empty()) {
            if (at(p) != '<') {
                p = text(p);
                if (p)
                    p = skipWs(p);
                continue;
            }
            if (startsWith(p, "</")) {
                const std::string_view name = open.back();
                p += 2;
                // The size is checked against m_end before the byte comparison, so a name longer
                // than the remaining text stops the walk instead of reading past it.
                if (size_t(m_end - p) < name.size() || std::memcmp(p, name.data(), name.size()) != 0)
                    break;
                p = skipWs(p + name.size());
                if (at(p) != '>')
                    break;
                open.pop_back();
                --m_depth;
                p = skipWs(p + 1);
                continue;
            }
        } else if (at(p) != '<') {
            // Outside every element only markup may follow. Any text there stops the walk,
            // including text after the root's end tag.
            break;
        }

        switch (identify(p)) {
        case Kind::Declaration: {
            // Only a declaration before any open element can set the encoding, and only while the
            // encoding is still unknown.
            const bool sets = open.empty() && m_encoding == Encoding::Unknown;
            std::string encoding;
            p = declaration(p, sets ? &encoding : nullptr);
            if (sets)
                setEncodingFrom(encoding);
            break;
        }
        case Kind::Comment:
            p = comment(p);
            break;
        case Kind::CData:
            p = cdata(p);
            break;
        case Kind::Unknown:
            p = unknown(p);
            break;
        case Kind::Element: {
            // Depth is counted before the start tag is read, so a tag that then fails still
            // counts. For example, with limit 2 a third nested start tag makes m_max 3, and run
            // returns at once.
            if (++m_depth > m_max)
                m_max = m_depth;
            if (m_depth > m_limit)
                return finish();
            std::string_view name;
            p = readName(skipWs(p + 1), &name);
            if (!p || !at(p))
                return finish();
            // seen holds views into the text and compares by content, so a repeated attribute name
            // within one tag fails that tag.
            std::unordered_set<std::string_view> seen;
            for (;;) {
                p = skipWs(p);
                if (!at(p)) {
                    p = nullptr;
                    break;
                }
                // "/>" closes the element at once, so the depth counted for it is given back. open
                // is left unchanged.
                if (at(p) == '/') {
                    p = at(p + 1) == '>' ? p + 2 : nullptr;
                    --m_depth;
                    break;
                }
                if (at(p) == '>') {
                    ++p;
                    // A start tag ending in '>' pushes its name, which the matching end tag must
                    // repeat.
                    open.push_back(name);
                    break;
                }
                std::string_view attr;
                p = attribute(p, &attr, nullptr);
                if (!p || !at(p) || !seen.insert(attr).second) {
                    p = nullptr;
                    break;
                }
            }
            break;
        }
        }
        if (p)
            p = skipWs(p);
    }
    return finish();
}

} // namespace

int nestingDepth(const char *text, size_t length, Encoding encoding, int limit)
{
    return Walker(text, length, encoding, limit).run();
}

bool nestingWithin(const char *text, size_t length, int maxDepth, Encoding encoding)
{
    // The walk stops one level past maxDepth, so depth here is at most maxDepth + 1 unless it is
    // Unsafe.
    const int depth = nestingDepth(text, length, encoding, maxDepth);
    return depth != Unsafe && depth <= maxDepth;
}

bool nestingWithin(const char *text, int maxDepth, Encoding encoding)
{
    // A null text gets length 0. The Walker returns 0 for it, which passes.
    return nestingWithin(text, text ? std::strlen(text) : 0, maxDepth, encoding);
}

std::string normalisedLineEnds(const std::string &bytes)
{
    std::string out;
    out.reserve(bytes.size());
    // CR LF becomes one LF and a lone CR becomes LF. For example, "a\r\r\nb" gives "a\n\nb".
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r') {
            out.push_back('\n');
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else {
            out.push_back(bytes[i]);
        }
    }
    return out;
}

bool fileNestingWithin(const char *path, int maxDepth)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened passes the check, leaving LoadFile to report its own error.
    if (!in)
        return true;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string text = normalisedLineEnds(bytes);
    // The encoding starts Unknown, so the walk settles it from a byte-order mark or the
    // declaration.
    return nestingWithin(text.c_str(), text.size(), maxDepth, Encoding::Unknown);
}

} // namespace xmlguard
