#pragma once
// Common ground of the XML documents: text, files and caller buffers turned into calls of a
// document's own reader and writer. Documents are read with TinyXML and printed with tinyxml2;
// each keeps its last print until it has been handed out whole.
//
// Result codes: 0 done; -1 null source or no such entry; -101 XML error, null path or null
// buffer; -102 buffer too small (needed set), file not loaded or not written; -201 to -206
// and -301 to -402 reader codes of each document.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TiXmlDocument;
class TiXmlElement;
namespace XmlRead {
struct Texts;
}
namespace tinyxml2 {
class XMLDocument;
class XMLElement;
class XMLPrinter;
}

// A period of the day bound to a scheme: begin and end as hour and minute.
struct AlarmPeriodItem
{
    int32_t beginHour = 0;
    int32_t beginMinute = 0;
    int32_t endHour = 0;
    int32_t endMinute = 0;
    int32_t schemeId = 0;
};
static_assert(sizeof(AlarmPeriodItem) == 20, "AlarmPeriodItem layout");

// The cached print of a document and the operations every document shares. The documents
// without a base (AlarmGlobal, AlarmEnable, AlarmLink) hold one of these and pass their own
// clear, read and write steps; XMLParserBase does the same with its virtual ones.
class XmlDocumentCore
{
public:
    using Reader = std::function<int(const TiXmlDocument *)>;
    using Writer = std::function<int(tinyxml2::XMLDocument *)>;
    using Clearer = std::function<void()>;

    XmlDocumentCore();
    ~XmlDocumentCore();
    XmlDocumentCore(const XmlDocumentCore &) = delete;
    XmlDocumentCore &operator=(const XmlDocumentCore &) = delete;

    // -101 for null, empty or malformed text (nothing changed); else clear (when given) and read.
    static int parse(const char *text, const Clearer &clear, const Reader &read);
    // -101 for a null path, -102 when the file cannot be loaded; else clear (when given) and read.
    static int loadFile(const char *path, const Clearer &clear, const Reader &read);
    // The same for a document whose reader holds texts in an encoding of their own (XmlRead::Texts).
    static int parse(const char *text, const XmlRead::Texts &texts, const Clearer &clear, const Reader &read);
    static int loadFile(const char *path, const XmlRead::Texts &texts, const Clearer &clear, const Reader &read);
    // -101 for a null path; a negative writer result unchanged; -102 when not written.
    static int saveFile(const char *path, const Writer &write);
    // Prints into the buffer with its terminator: 0; -101 for a null buffer; -102 with
    // *needed = text length + 2 when size is smaller (the print stays cached).
    int serialize(char *buffer, int size, int *needed, const Writer &write);
    void release();
    bool holdsPrint() const { return m_print != nullptr; }

private:
    std::unique_ptr<tinyxml2::XMLPrinter> m_print;
};

class XMLParserBase
{
public:
    XMLParserBase() = default;
    XMLParserBase(const XMLParserBase &) = delete;
    XMLParserBase &operator=(const XMLParserBase &) = delete;

    virtual void Clear() = 0;
    virtual int Read(const TiXmlDocument *doc) = 0;
    virtual int Write(tinyxml2::XMLDocument *doc) = 0;

    int Parse(const char *text);
    int LoadFile(const char *path);
    int SaveFile(const char *path);
    int Serialize(char *buffer, int size, int *needed);
    void ReleasePrint() { m_core.release(); }

protected:
    // Documents are destroyed through their own type.
    ~XMLParserBase() = default;

private:
    XmlDocumentCore m_core;
};

// Helpers of the readers and writers.
namespace xmlfields {

// Decimal as the C library's string-to-integer conversion reads it: leading blanks and a sign,
// up to the first non-digit; 0 without digits. Callers keep the low bits their field holds.
int32_t toInt(const char *text);
// Unsigned conversion in base 10, kept as 32 bits.
uint32_t toUInt(const char *text);
// "H:M" into hour and minute; false (fields untouched) without a colon or with more than two
// characters before it.
bool readTime(const char *text, int32_t &hour, int32_t &minute);
// "%.2d:%.2d".
void formatTime(char (&out)[128], int32_t hour, int32_t minute);
// A row of 256 flags as characters 0 and 1, ending after the last 1; "0" when none is set.
void formatFlags(char (&out)[257], const uint8_t (&flags)[256]);
// Character i of the text sets flag i: 0 for the character 0, else 1; at most 256.
void readFlags(uint8_t (&flags)[256], const char *text);
// The XML declaration as the first child.
void declare(tinyxml2::XMLDocument *doc);

// Decimal as the conversion reads it, without keeping low bits: what the text says.
int64_t toWide(const char *text);

// How many of the first children of one name a reader takes.
struct KnownChild
{
    const char *name;
    int count;
};

// What a reader leaves of one element, kept so that the writer puts it back as it was read:
// the attributes and child elements it does not take, and the texts of attributes that their
// field cannot hold as read. A kept text goes back while its field still holds what the reader
// stored for it; once the field is set to something else, the field's value goes.
class KeptParts
{
public:
    // Attributes not named, and children beyond the named counts (every child of another name).
    void keepUnknown(const TiXmlElement *element, const std::vector<const char *> &attributes,
                     const std::vector<KnownChild> &children);
    // One whole child element, as read.
    void keepElement(const TiXmlElement *element);
    void keepText(const char *attribute, const char *text, const std::string &stored);
    // The kept text of the attribute while the field holds stored; null otherwise.
    const char *text(const char *attribute, const std::string &current) const;
    // The kept attributes after the element's own, the kept children after its own.
    void writeUnknown(tinyxml2::XMLElement *element) const;
    bool empty() const { return !holdsUnknown() && m_texts.empty(); }
    // Attributes or children the reader did not know.
    bool holdsUnknown() const { return !m_attributes.empty() || !m_children.empty(); }
    void clear();

private:
    struct Text
    {
        std::string attribute;
        std::string text;
        std::string stored;
    };
    std::vector<std::pair<std::string, std::string>> m_attributes;
    std::vector<std::string> m_children; // printed as read
    std::vector<Text> m_texts;
};

// Kept parts of a document by the path of their element.
using KeptMap = std::map<std::string, KeptParts>;
// The kept parts at path; null when nothing was kept there.
const KeptParts *keptAt(const KeptMap &kept, const std::string &path);
// The kept attributes and children of kept (if any) after the element's own.
void writeKept(const KeptParts *kept, tinyxml2::XMLElement *element);

// A number for a field of lo..hi: the value itself when it is within; outside, the value
// 'outside' stands in and the text is kept.
int64_t fitted(KeptParts &kept, const char *attribute, const char *text, int64_t lo, int64_t hi, int64_t outside);
// A flag byte: 0 to 255 as read; any other number counts as set (1), its text kept.
uint8_t flag(KeptParts &kept, const char *attribute, const char *text);
// An int32 field written unsigned: 0 to 4294967295 go back as they were; any other number
// keeps its low 32 bits, and its text.
int32_t unsignedField(KeptParts &kept, const char *attribute, const char *text);
// A text after its field took it: the whole text is kept when the field holds less of it.
void cutText(KeptParts &kept, const char *attribute, const char *text, const char *field);

// Writers: the kept text while the field holds what was read, else the field.
void setInt(tinyxml2::XMLElement *element, const KeptParts *kept, const char *attribute, int64_t value);
void setUnsigned(tinyxml2::XMLElement *element, const KeptParts *kept, const char *attribute, int32_t value);
void setText(tinyxml2::XMLElement *element, const KeptParts *kept, const char *attribute, const char *value);

} // namespace xmlfields
