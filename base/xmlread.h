#pragma once
// Reading the program's XML files and texts, one way for all of them. Text whose multi-byte
// sequences are all complete UTF-8 is parsed as its declaration says; any other text (GB18030
// names, a text cut inside a character) is parsed byte by byte whatever its declaration says, so
// that no lead byte swallows the quote after it. The bytes of names and values stay as they were.
#include <QString>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "xmlnesting.h"

class QTextCodec;
class TiXmlDocument;
class TiXmlNode;

namespace XmlRead {

// true when every multi-byte sequence of the text (up to length or its first NUL) is complete.
bool validUtf8(const char *text, size_t length);

enum class State {
    Missing,    // no file, or one with nothing but blanks in it
    Loaded,     // read whole, with a root element
    Unreadable, // there, but not readable as XML: not to be replaced unseen
};

// The encoding of a document's texts, decided once for the whole document, never per value.
enum class Encoding { Utf8, Gb18030 };

// true when the name is one of the GB encodings (GB18030, GBK, GB2312, CP936), in any case.
bool namesGb(const char *encodingName);

// The encoding of the texts of a document (or of one part of it that one writer wrote whole):
// the one noted on the document (noteEncoding) where one is; else GB18030 when the document's
// declaration names a GB encoding, or when any name, value, text or comment of node and below is
// not whole UTF-8 (text that is not all UTF-8 is GB18030 throughout); otherwise the one its kind
// of file holds when nothing in it says (otherwise).
Encoding encodingOf(const TiXmlNode &node, Encoding otherwise = Encoding::Utf8);

// The encoding a whole document's text is read in, as encodingOf gives it once parsed: GB18030
// when the text is not all UTF-8 or its declaration names a GB encoding, else UTF-8.
Encoding textEncoding(const char *text, size_t length);

// An attribute whose texts are in one encoding whatever the document's: the attribute of that
// name of elements of that name, or of any element when element is null.
struct FixedField
{
    const char *element;
    const char *attribute;
    Encoding encoding;
};

// The encoding of a document's texts as its reader takes them: all in one encoding (whole),
// whatever the document declares; or as the document decides, but the fixed fields in theirs.
struct Texts
{
    Texts() = default;
    Texts(Encoding all) : whole(all) {}
    Texts(std::vector<FixedField> fields) : fixed(std::move(fields)) {}
    std::optional<Encoding> whole;
    std::vector<FixedField> fixed;
};

// The parser gives one byte for a reference to a character beyond ASCII ("&#31449;", "&#x7AD9;")
// whenever it reads byte by byte, and in a document that declares nothing. Each such reference in
// element texts and attribute values is therefore given as the character's bytes in encoding
// first (comments, CDATA sections, declarations and the document type stay as they are). false,
// with out untouched, when the text holds none.
bool referencesAsBytes(const char *text, size_t length, Encoding encoding, std::string *out);
// The same in the encoding the whole text is read in (textEncoding).
bool referencesAsBytes(const char *text, size_t length, std::string *out);
// The same as the reader takes the texts: in texts.whole, or else in the encoding the whole text
// is read in, but those in the values of the fixed fields in the field's encoding.
bool referencesAsBytes(const char *text, size_t length, const Texts &texts, std::string *out);

// Notes on doc that its texts are in encoding as its text was received (textEncoding), so that
// encodingOf gives that, whatever bytes the references of its fixed fields became.
void noteEncoding(TiXmlDocument &doc, Encoding encoding);

// Parses the text into doc; false (doc holding the parser's error, if it ran) on an empty text,
// text nested deeper than maxDepth, or malformed text. The references become bytes as texts says;
// where those of fixed fields did, the document's own encoding is noted on doc.
bool parse(TiXmlDocument &doc, const char *text, size_t length, int maxDepth = xmlguard::DefaultMaxDepth);
bool parse(TiXmlDocument &doc, const char *text, size_t length, const Texts &texts,
           int maxDepth = xmlguard::DefaultMaxDepth);

QTextCodec *codec(Encoding encoding);
// A name or value of a document in the document's encoding.
QString text(const char *bytes, Encoding encoding);
// A text for a document in the document's encoding.
QByteArray bytes(const QString &text, Encoding encoding);

// Loads the file at path into doc. why, when given, says why a file is unreadable.
State load(TiXmlDocument &doc, const QString &path, QString *why = nullptr, int maxDepth = xmlguard::DefaultMaxDepth);
// The same with the texts taken as texts says (parse).
State load(TiXmlDocument &doc, const QString &path, const Texts &texts, QString *why = nullptr,
           int maxDepth = xmlguard::DefaultMaxDepth);

} // namespace XmlRead
