/*
 * Reads XML with TinyXML and decides whether a document's bytes are UTF-8 or GB18030. textEncoding
 * judges raw bytes: invalid UTF-8, or a GB name in the declaration, means GB18030.
 * referencesAsBytes rewrites numeric references to characters from U+0080 up as bytes of the
 * encoding their field is in; Texts can name encodings per attribute or for the whole document.
 * parse and load chain these steps: cut at NUL, rewrite references, check nesting with xmlguard,
 * call Parse, and where fixed fields were rewritten, note the received encoding in the document's
 * user data. encodingOf later reads that note, the declaration or the text itself; text and bytes
 * convert with the chosen codec.
 */
#include "xmlread.h"

#include "gbtextcut.h"

#include <QFile>
#include <QFileInfo>
#include <QTextCodec>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

#include <tinyxml.h>

namespace XmlRead {

bool validUtf8(const char *text, size_t length)
{
    // Only the bytes before the first NUL count, as the parser reads them. A null text counts as
    // valid.
    if (!text)
        return true;
    if (const void *nul = std::memchr(text, 0, length))
        length = size_t(static_cast<const char *>(nul) - text);
    return gbtext::wholeUtf8(text, length);
}

bool namesGb(const char *encodingName)
{
    if (!encodingName)
        return false;
    // qstricmp compares case-insensitively, so "gbk" and "Gbk" also count.
    for (const char *gb : {"GB18030", "GBK", "GB2312", "CP936", "GB_2312-80", "x-gbk"})
        if (qstricmp(encodingName, gb) == 0)
            return true;
    return false;
}

namespace {

bool whole(const char *bytes)
{
    // A null string counts as whole.
    return !bytes || gbtext::wholeUtf8(bytes, std::strlen(bytes));
}

// false when a text of node or of a node below it is not whole UTF-8.
bool allUtf8(const TiXmlNode *node)
{
    // The document node's own value is skipped. Every other node has its value checked, then each
    // attribute's name and value, then its children depth-first, stopping at the first failure.
    if (!node->ToDocument() && !whole(node->Value()))
        return false;
    if (const TiXmlElement *e = node->ToElement())
        for (const TiXmlAttribute *a = e->FirstAttribute(); a; a = a->Next())
            if (!whole(a->Name()) || !whole(a->Value()))
                return false;
    for (const TiXmlNode *child = node->FirstChild(); child; child = child->NextSibling())
        if (!allUtf8(child))
            return false;
    return true;
}

bool startsWith(const char *p, const char *end, const char *tag, bool ignoreCase = false)
{
    for (; *tag; ++p, ++tag) {
        if (p >= end)
            return false;
        // With ignoreCase only the text side is lowered, so tag must be given in lower case.
        const char c = ignoreCase ? char(std::tolower(static_cast<unsigned char>(*p))) : *p;
        if (c != *tag)
            return false;
    }
    return true;
}

// The character a reference at p ("&#" and digits, "&#x" and hex digits, then ";") names, and
// its length in *size; -1 for any other text, a number beyond Unicode and a surrogate.
long referenceAt(const char *p, const char *end, size_t *size)
{
    // p points at "&#". Hex is marked only by a lower-case 'x'. For example, "&#x41;" gives 65
    // with size 6.
    const char *q = p + 2;
    const bool hex = q < end && *q == 'x';
    if (hex)
        ++q;
    const char *digits = q;
    long value = 0;
    for (; q < end && *q != ';'; ++q) {
        const char c = *q;
        int d = -1;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        if (d < 0)
            return -1;
        value = value * (hex ? 16 : 10) + d;
        // The value is checked after every digit, so a long run of digits stops here before it can
        // overflow long.
        if (value > 0x10FFFF)
            return -1;
    }
    // An empty digit run ("&#;"), a missing ';', and values in U+D800–U+DFFF all give -1.
    if (q >= end || q == digits || (value >= 0xD800 && value <= 0xDFFF))
        return -1;
    *size = size_t(q + 1 - p);
    return value;
}

} // namespace

Encoding textEncoding(const char *text, size_t length)
{
    // Any byte that is not UTF-8 means GB18030, whatever the declaration says. Otherwise only a
    // declaration naming a GB encoding means GB18030. Text without a declaration is UTF-8.
    if (!text || !validUtf8(text, length))
        return Encoding::Gb18030;
    const char *p = text;
    const char *end = text + length;
    // A byte-order mark and leading blanks are skipped before "<?xml" is looked for,
    // case-insensitively.
    if (startsWith(p, end, "\xEF\xBB\xBF"))
        p += 3;
    while (p < end && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    if (!startsWith(p, end, "<?xml", true))
        return Encoding::Utf8;
    // The declaration's encoding="..." (either quote, blanks around "="), as the parser reads it.
    const char *close = static_cast<const char *>(std::memchr(p, '>', size_t(end - p)));
    // The search is bounded by the first '>'. A malformed encoding attribute (no '=', no quote, or
    // an unclosed value) ends the search with UTF-8.
    for (const char *q = p + 5; close && q < close; ++q) {
        if (!startsWith(q, close, "encoding", true))
            continue;
        q += 8;
        while (q < close && std::isspace(static_cast<unsigned char>(*q)))
            ++q;
        if (q >= close || *q++ != '=')
            break;
        while (q < close && std::isspace(static_cast<unsigned char>(*q)))
            ++q;
        if (q >= close || (*q != '"' && *q != '\''))
            break;
        const char *value = q + 1;
        const char *valueEnd = static_cast<const char *>(std::memchr(value, *q, size_t(close - value)));
        if (!valueEnd)
            break;
        // For example, encoding="gbk" gives GB18030 and encoding="ISO-8859-1" gives UTF-8.
        return namesGb(std::string(value, size_t(valueEnd - value)).c_str()) ? Encoding::Gb18030 : Encoding::Utf8;
    }
    return Encoding::Utf8;
}

namespace {

bool nameChar(char c)
{
    // Any byte except NUL, blanks and the six markup characters counts, so names here are looser
    // than XML names.
    return c && !std::isspace(static_cast<unsigned char>(c)) && !std::strchr("<>/=\"'", c);
}

// The name that ends at end (exclusive), going back no further than begin.
std::string_view nameBefore(const char *begin, const char *end)
{
    const char *p = end;
    while (p > begin && nameChar(p[-1]))
        --p;
    return std::string_view(p, size_t(end - p));
}

// The encoding of the value of the attribute of the element in texts.
Encoding fieldEncoding(const Texts &texts, Encoding document, std::string_view element, std::string_view attribute)
{
    // The first matching entry wins. An entry with no element matches that attribute on any
    // element. With no match, the document's encoding applies.
    for (const FixedField &f : texts.fixed)
        if ((!f.element || element == f.element) && attribute == f.attribute)
            return f.encoding;
    return document;
}

// Returns false and leaves out untouched when nothing changed: no "&#" at all, or no reference to
// a character from U+0080 up. A small state machine scans the markup. Comments, CDATA and other
// "<!" or "<?" constructs are copied whole. Tags are tracked with their element name and current
// quote, and references count only in content or inside quoted values.
bool givenAsBytes(const char *text, size_t length, const Texts &texts, Encoding document, std::string *out)
{
    if (!text || !out || std::string_view(text, length).find("&#") == std::string_view::npos)
        return false;
    std::string result;
    result.reserve(length);
    const char *p = text;
    const char *end = text + length;
    // Copies up to the end of what starts at p and closes with close (the rest when it does not).
    const auto copyThrough = [&](size_t from, const char *close) {
        const std::string_view rest(p, size_t(end - p));
        const size_t at = rest.find(close, from);
        const size_t n = at == std::string_view::npos ? rest.size() : at + std::strlen(close);
        result.append(p, n);
        p += n;
    };
    bool inTag = false;
    char quote = 0;
    bool changed = false;
    std::string_view element;
    Encoding encoding = document; // of the text at p
    while (p < end) {
        const char c = *p;
        if (!inTag && c == '<') {
            if (startsWith(p, end, "<!--")) {
                copyThrough(4, "-->");
            } else if (startsWith(p, end, "<![CDATA[")) {
                copyThrough(9, "]]>");
            } else if (startsWith(p, end, "<!") || startsWith(p, end, "<?")) {
                copyThrough(2, ">");
            } else {
                inTag = true;
                const char *name = p + 1;
                const char *nameEnd = name;
                while (nameEnd < end && nameChar(*nameEnd))
                    ++nameEnd;
                element = std::string_view(name, size_t(nameEnd - name));
                result += c;
                ++p;
            }
            continue;
        }
        if (inTag) {
            if (quote) {
                if (c == quote) {
                    quote = 0;
                    // Once the quote closes, the text again takes the document's encoding.
                    encoding = document;
                }
            } else if (c == '"' || c == '\'') {
                quote = c;
                if (!texts.fixed.empty()) {
                    // The attribute's name: before the "=" (and the blanks around it) before the quote.
                    const char *q = p;
                    while (q > text && std::isspace(static_cast<unsigned char>(q[-1])))
                        --q;
                    if (q > text && q[-1] == '=')
                        --q;
                    while (q > text && std::isspace(static_cast<unsigned char>(q[-1])))
                        --q;
                    encoding = fieldEncoding(texts, document, element, nameBefore(text, q));
                }
            } else if (c == '>') {
                inTag = false;
            }
        }
        size_t size = 0;
        // Only references to characters from U+0080 up are rewritten. ASCII references such as
        // "&#60;" are copied as written and left to the parser.
        const long character = c == '&' && (!inTag || quote) && p + 1 < end && p[1] == '#' ? referenceAt(p, end, &size) : -1;
        if (character >= 0x80) {
            const uint ucs4 = uint(character);
            // For example, a reference to U+4E2D becomes its GB18030 bytes in a GB18030 field and
            // its three UTF-8 bytes in a UTF-8 field.
            result += bytes(QString::fromUcs4(&ucs4, 1), encoding).toStdString();
            p += size;
            changed = true;
            continue;
        }
        result += c;
        ++p;
    }
    if (changed)
        out->swap(result);
    return changed;
}

// What encodingOf gives for a document noted as read in each encoding.
const Encoding kNotedUtf8 = Encoding::Utf8;
// Only the addresses of these two constants matter: noteEncoding stores one as the document's user
// data, and encodingOf compares against them.
const Encoding kNotedGb18030 = Encoding::Gb18030;

} // namespace

bool referencesAsBytes(const char *text, size_t length, Encoding encoding, std::string *out)
{
    // With no fixed fields, every reference takes encoding.
    return givenAsBytes(text, length, Texts(), encoding, out);
}

bool referencesAsBytes(const char *text, size_t length, std::string *out)
{
    // With nothing to rewrite, this returns before judging the encoding.
    if (!text || std::string_view(text, length).find("&#") == std::string_view::npos)
        return false;
    return referencesAsBytes(text, length, textEncoding(text, length), out);
}

bool referencesAsBytes(const char *text, size_t length, const Texts &texts, std::string *out)
{
    if (!text || std::string_view(text, length).find("&#") == std::string_view::npos)
        return false;
    // A whole-document encoding overrides both the fixed fields and the encoding the text
    // suggests.
    if (texts.whole)
        return givenAsBytes(text, length, Texts(), *texts.whole, out);
    return givenAsBytes(text, length, texts, textEncoding(text, length), out);
}

void noteEncoding(TiXmlDocument &doc, Encoding encoding)
{
    // Any encoding other than GB18030 is noted as UTF-8.
    doc.SetUserData(const_cast<Encoding *>(encoding == Encoding::Gb18030 ? &kNotedGb18030 : &kNotedUtf8));
}

Encoding encodingOf(const TiXmlNode &node, Encoding otherwise)
{
    // A note set by parse decides first: GB18030 as noted, or otherwise for UTF-8. Without a note,
    // a declaration naming a GB encoding gives GB18030. Failing that, any non-UTF-8 text under
    // node gives GB18030.
    if (const TiXmlDocument *document = node.GetDocument()) {
        // Noted as received: its declaration names no GB encoding and its text is all UTF-8, or not.
        if (document->GetUserData() == &kNotedGb18030)
            return Encoding::Gb18030;
        if (document->GetUserData() == &kNotedUtf8)
            return otherwise;
    }
    if (const TiXmlDocument *document = node.GetDocument())
        for (const TiXmlNode *n = document->FirstChild(); n; n = n->NextSibling())
            if (const TiXmlDeclaration *d = n->ToDeclaration())
                if (namesGb(d->Encoding()))
                    return Encoding::Gb18030;
    return allUtf8(&node) ? otherwise : Encoding::Gb18030;
}

QTextCodec *codec(Encoding encoding)
{
    // Both codecs are looked up once, on first use, and shared by later calls.
    static QTextCodec *const gb18030 = QTextCodec::codecForName("GB18030");
    static QTextCodec *const utf8 = QTextCodec::codecForName("UTF-8");
    return encoding == Encoding::Gb18030 ? gb18030 : utf8;
}

QString text(const char *bytes, Encoding encoding)
{
    if (!bytes)
        return QString();
    // GB18030 goes through the codec. Any other encoding is decoded as UTF-8.
    return encoding == Encoding::Gb18030 ? codec(encoding)->toUnicode(bytes) : QString::fromUtf8(bytes);
}

QByteArray bytes(const QString &text, Encoding encoding)
{
    return encoding == Encoding::Gb18030 ? codec(encoding)->fromUnicode(text) : text.toUtf8();
}

bool parse(TiXmlDocument &doc, const char *text, size_t length, int maxDepth)
{
    return parse(doc, text, length, Texts(), maxDepth);
}

bool parse(TiXmlDocument &doc, const char *text, size_t length, const Texts &texts, int maxDepth)
{
    // The text is cut at its first NUL and copied, so rewriting can swap in new bytes and the
    // parser gets a NUL-terminated buffer. Null or empty text fails without touching doc.
    if (!text)
        return false;
    if (const void *nul = std::memchr(text, 0, length))
        length = size_t(static_cast<const char *>(nul) - text);
    if (length == 0)
        return false;
    std::string copy(text, length); // the parser reads up to a NUL
    std::string given;
    const bool changed = referencesAsBytes(copy.data(), copy.size(), texts, &given);
    // The encoding the document decides for itself is that of the text as received: the bytes
    // the references of fixed fields became leave it as it was.
    const bool note = changed && !texts.whole && !texts.fixed.empty();
    // note holds only when fixed fields caused rewrites. Then the encoding of the bytes as
    // received is judged before the swap and stored on doc after parsing, for encodingOf.
    const Encoding received = note ? textEncoding(copy.data(), copy.size()) : Encoding::Utf8;
    if (changed)
        copy.swap(given);
    // The guard and Parse see the same bytes in the same mode: Unknown with TinyXML's default for
    // UTF-8, Legacy for anything else.
    const bool utf8 = validUtf8(copy.data(), copy.size());
    const char *start = copy.c_str();
    // A byte-order mark before text that is not UTF-8 after all: the parser would not skip it.
    if (!utf8 && copy.compare(0, 3, "\xEF\xBB\xBF") == 0)
        start += 3;
    const size_t size = copy.size() - size_t(start - copy.c_str());
    // The depth check runs before Parse. Text nested too deep returns false with doc untouched and
    // no error set, which load reports as nesting.
    if (!xmlguard::nestingWithin(start, size, maxDepth, utf8 ? xmlguard::Encoding::Unknown : xmlguard::Encoding::Legacy))
        return false;
    if (utf8)
        doc.Parse(start);
    else
        doc.Parse(start, nullptr, TIXML_ENCODING_LEGACY);
    if (note)
        noteEncoding(doc, received);
    return !doc.Error();
}

State load(TiXmlDocument &doc, const QString &path, QString *why, int maxDepth)
{
    return load(doc, path, Texts(), why, maxDepth);
}

State load(TiXmlDocument &doc, const QString &path, const Texts &texts, QString *why, int maxDepth)
{
    const QFileInfo info(path);
    // Missing covers both a path that does not exist and a file of only blanks. Unreadable sets a
    // reason in why when why is given.
    if (!info.exists())
        return State::Missing;
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        if (why)
            *why = QStringLiteral("cannot open it");
        return State::Unreadable;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (why)
            *why = file.errorString();
        return State::Unreadable;
    }
    if (bytes.trimmed().isEmpty())
        return State::Missing;
    // Line ends as TinyXML's own loader leaves them: CR LF and lone CR become LF.
    const std::string text = xmlguard::normalisedLineEnds(std::string(bytes.constData(), size_t(bytes.size())));
    // A NUL would cut the text short for the parser, so the file is refused instead of being read
    // in part.
    if (text.find('\0') != std::string::npos) {
        if (why)
            *why = QStringLiteral("a zero byte in it");
        return State::Unreadable;
    }
    if (!parse(doc, text.c_str(), text.size(), texts, maxDepth)) {
        if (why)
            *why = doc.Error() ? QString::fromUtf8(doc.ErrorDesc())
                               : QStringLiteral("elements nested deeper than %1").arg(maxDepth);
        return State::Unreadable;
    }
    // Parsing can succeed with no element at all, for example a file of only comments. load counts
    // that as Unreadable.
    if (!doc.RootElement()) {
        if (why)
            *why = QStringLiteral("no root element");
        return State::Unreadable;
    }
    return State::Loaded;
}

} // namespace XmlRead
