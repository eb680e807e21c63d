/*
 * Turns text, files and caller buffers into calls of a document's own clear, read and write steps.
 * On the read side, readFile loads a regular file and turns its line ends into LF, and parseText
 * builds a TiXmlDocument through XmlRead::parse with a nesting cap; clear runs only after that
 * succeeds, then read. On the write side, the writer fills a tinyxml2 document that is printed
 * into memory; saveFile stores it through SavedFile, while serialize keeps the printer in m_print
 * across calls until a buffer big enough takes it. The xmlfields helpers turn attribute texts into
 * fields and record in KeptParts what a field cannot hold, so the writers can put it back as it
 * was read.
 */
#include "xmlparserbase.h"

#include "savedfile.h"
#include "xmlnesting.h"
#include "xmlread.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>

#include <tinyxml.h>
#include <tinyxml2.h>

namespace {

// TinyXML reads nested elements recursively: text nested deeper than any document of ours is
// refused by the shared guard before it reaches the parser.
const int kMaxDocumentNesting = 256;

// TinyXML's own file loading trusts the reported size; a regular file read here instead.
bool readFile(const char *path, std::string &text)
{
    // Directories, devices and missing paths fail here, before anything is opened.
    struct stat st;
    if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Only bad() is checked, because reading up to the end of the file normally leaves the stream
    // at eof with its fail flag set.
    if (in.bad())
        return false;
    // Line ends as TinyXML's loader leaves them: CR LF and lone CR become LF.
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // CR becomes LF and swallows one LF right after it; for example, "a\r\nb\rc" becomes
        // "a\nb\nc".
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            out += text[i];
        }
    }
    text.swap(out);
    return true;
}

// Parses with the reader every XML file and text of the program shares.
bool parseText(const char *text, TiXmlDocument &doc, const XmlRead::Texts &texts)
{
    // A null text fails before strlen, and strlen makes the text end at its first NUL.
    return text && XmlRead::parse(doc, text, std::strlen(text), texts, kMaxDocumentNesting);
}

} // namespace

XmlDocumentCore::XmlDocumentCore() = default;
XmlDocumentCore::~XmlDocumentCore() = default;

void XmlDocumentCore::release()
{
    m_print.reset();
}

int XmlDocumentCore::parse(const char *text, const Clearer &clear, const Reader &read)
{
    return parse(text, XmlRead::Texts(), clear, read);
}

int XmlDocumentCore::parse(const char *text, const XmlRead::Texts &texts, const Clearer &clear, const Reader &read)
{
    TiXmlDocument doc;
    // The text is parsed before clear runs, so malformed text leaves the document's earlier
    // contents as they were.
    if (!parseText(text, doc, texts))
        return -101;
    if (clear)
        clear();
    return read(&doc);
}

int XmlDocumentCore::loadFile(const char *path, const Clearer &clear, const Reader &read)
{
    return loadFile(path, XmlRead::Texts(), clear, read);
}

int XmlDocumentCore::loadFile(const char *path, const XmlRead::Texts &texts, const Clearer &clear, const Reader &read)
{
    if (!path)
        return -101;
    std::string text;
    TiXmlDocument doc;
    // An unreadable file and an unparsable one both give -102, and clear is not called for either.
    if (!readFile(path, text) || !parseText(text.c_str(), doc, texts))
        return -102;
    if (clear)
        clear();
    return read(&doc);
}

int XmlDocumentCore::saveFile(const char *path, const Writer &write)
{
    if (!path)
        return -101;
    tinyxml2::XMLDocument doc;
    const int written = write(&doc);
    // A negative writer result is passed on unchanged, and no file is touched.
    if (written < 0)
        return written;
    tinyxml2::XMLPrinter printer(nullptr, false, 0);
    doc.Print(&printer);
    // The printed size counts the terminating zero, which is not part of the file.
    const QByteArray text(printer.CStr(), qMax(0, printer.CStrSize() - 1));
    return SavedFile::write(QString::fromLocal8Bit(path), text) ? 0 : -102;
}

int XmlDocumentCore::serialize(char *buffer, int size, int *needed, const Writer &write)
{
    if (!buffer)
        return -101;
    // A print cached by an earlier call whose buffer was too small is reused without calling the
    // writer again, so the buffer gets the same text whose size was reported.
    if (!m_print) {
        m_print.reset(new tinyxml2::XMLPrinter(nullptr, false, 0));
        tinyxml2::XMLDocument doc;
        const int written = write(&doc);
        if (written < 0) {
            release();
            return written;
        }
        doc.Print(m_print.get());
    }
    // The printed length counts the terminating zero; one byte more is asked for.
    const int length = m_print->CStrSize();
    // CStrSize already counts the terminator, and one byte more is asked for. For example, with 10
    // characters the length is 11, so size must be at least 12 and *needed is set to 12; memcpy
    // then copies the 11 bytes, terminator included.
    if (length + 1 > size) {
        if (needed)
            *needed = length + 1;
        return -102;
    }
    std::memcpy(buffer, m_print->CStr(), size_t(length));
    // After a successful copy the print is dropped, so the next call runs the writer afresh.
    release();
    return 0;
}

int XMLParserBase::Parse(const char *text)
{
    // Clear is passed as the clearer, so the derived document empties itself only once the text
    // has parsed.
    return XmlDocumentCore::parse(
        text, [this] { Clear(); }, [this](const TiXmlDocument *doc) { return Read(doc); });
}

int XMLParserBase::LoadFile(const char *path)
{
    return XmlDocumentCore::loadFile(
        path, [this] { Clear(); }, [this](const TiXmlDocument *doc) { return Read(doc); });
}

int XMLParserBase::SaveFile(const char *path)
{
    return XmlDocumentCore::saveFile(path, [this](tinyxml2::XMLDocument *doc) { return Write(doc); });
}

int XMLParserBase::Serialize(char *buffer, int size, int *needed)
{
    // Serialize goes through the member m_core because the cached print is per-object state; the
    // other calls use the static functions.
    return m_core.serialize(buffer, size, needed, [this](tinyxml2::XMLDocument *doc) { return Write(doc); });
}

namespace xmlfields {

int32_t toInt(const char *text)
{
    if (!text)
        return 0;
    // Long is wider than the field; the low 32 bits are kept.
    return int32_t(uint32_t(std::strtoll(text, nullptr, 10)));
}

uint32_t toUInt(const char *text)
{
    if (!text)
        return 0;
    // strtoull negates a leading minus, so "-1" comes out as 4294967295 after truncation.
    return uint32_t(std::strtoull(text, nullptr, 10));
}

bool readTime(const char *text, int32_t &hour, int32_t &minute)
{
    if (!text)
        return false;
    const char *colon = std::strchr(text, ':');
    // More than two characters before the colon is refused; head is zero-filled, so the one or two
    // copied digits stay terminated. For example, "12:30" gives 12 and 30, and "123:4" gives
    // false.
    if (!colon || colon - text > 2)
        return false;
    char head[3] = {};
    std::memcpy(head, text, size_t(colon - text));
    hour = toInt(head);
    minute = toInt(colon + 1);
    return true;
}

void formatTime(char (&out)[128], int32_t hour, int32_t minute)
{
    std::memset(out, 0, sizeof(out));
    // For example, hour 7 and minute 5 give "07:05".
    std::snprintf(out, sizeof(out), "%.2d:%.2d", hour, minute);
}

void formatFlags(char (&out)[257], const uint8_t (&flags)[256])
{
    int last = -1;
    for (int i = 0; i < 256; ++i) {
        out[i] = flags[i] ? '1' : '0';
        if (flags[i])
            last = i;
    }
    // With no flag set, last is -1, so the terminator goes at index 1 after the '0' written there
    // and the result is "0". If the last set flag is at index 3, the text is 4 characters long.
    out[last + 1 > 0 ? last + 1 : 1] = '\0';
}

void readFlags(uint8_t (&flags)[256], const char *text)
{
    if (!text)
        return;
    // Flags past the end of the text keep their earlier values.
    for (int i = 0; i < 256 && text[i]; ++i)
        flags[i] = text[i] == '0' ? 0 : 1;
}

const KeptParts *keptAt(const KeptMap &kept, const std::string &path)
{
    const auto it = kept.find(path);
    return it == kept.end() ? nullptr : &it->second;
}

void writeKept(const KeptParts *kept, tinyxml2::XMLElement *element)
{
    if (kept)
        kept->writeUnknown(element);
}

void declare(tinyxml2::XMLDocument *doc)
{
    doc->InsertFirstChild(doc->NewDeclaration());
}

int64_t toWide(const char *text)
{
    return text ? int64_t(std::strtoll(text, nullptr, 10)) : 0;
}

void KeptParts::keepUnknown(const TiXmlElement *element, const std::vector<const char *> &attributes,
                            const std::vector<KnownChild> &children)
{
    if (!element)
        return;
    for (const TiXmlAttribute *a = element->FirstAttribute(); a; a = a->Next()) {
        bool known = false;
        for (const char *name : attributes)
            known = known || std::strcmp(a->Name(), name) == 0;
        if (!known)
            m_attributes.emplace_back(a->Name(), a->Value());
    }
    std::vector<int> taken(children.size(), 0);
    for (const TiXmlElement *child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
        bool known = false;
        size_t i = 0;
        for (const KnownChild &k : children) {
            // taken[i] counts how many children each entry has claimed. For example, with {"Item",
            // 2}, a third Item falls through and is kept whole. A name listed twice goes on to its
            // later entry once the first one is full.
            if (std::strcmp(child->Value(), k.name) == 0 && taken[i] < k.count) {
                ++taken[i];
                known = true;
                break;
            }
            ++i;
        }
        if (!known)
            keepElement(child);
    }
}

void KeptParts::keepElement(const TiXmlElement *element)
{
    if (!element)
        return;
    TiXmlPrinter printer;
    // The element is printed without indentation or line breaks, so writeUnknown can parse it back
    // as one string.
    printer.SetIndent("");
    printer.SetLineBreak("");
    element->Accept(&printer);
    m_children.emplace_back(printer.CStr());
}

void KeptParts::keepText(const char *attribute, const char *text, const std::string &stored)
{
    for (Text &t : m_texts) {
        // Each attribute has at most one entry; keeping a text again replaces what was kept
        // before.
        if (t.attribute == attribute) {
            t.text = text;
            t.stored = stored;
            return;
        }
    }
    m_texts.push_back(Text{attribute, text, stored});
}

const char *KeptParts::text(const char *attribute, const std::string &current) const
{
    for (const Text &t : m_texts)
        if (t.attribute == attribute)
            return t.stored == current ? t.text.c_str() : nullptr;
    return nullptr;
}

void KeptParts::writeUnknown(tinyxml2::XMLElement *element) const
{
    if (!element)
        return;
    for (const auto &a : m_attributes)
        element->SetAttribute(a.first.c_str(), a.second.c_str());
    tinyxml2::XMLDocument *doc = element->GetDocument();
    for (const std::string &printed : m_children) {
        tinyxml2::XMLDocument read;
        // A kept child that does not parse with tinyxml2 is skipped without any error.
        if (read.Parse(printed.c_str(), printed.size()) != tinyxml2::XML_SUCCESS)
            continue;
        for (const tinyxml2::XMLNode *node = read.FirstChild(); node; node = node->NextSibling())
            element->InsertEndChild(node->DeepClone(doc));
    }
}

void KeptParts::clear()
{
    m_attributes.clear();
    m_children.clear();
    m_texts.clear();
}

// A number written otherwise than its decimal form ("0x10", "1e3", "+5", " 7") goes back as read
// while its field holds what was read from it.
bool plainDecimal(const char *text, int64_t value)
{
    // Only the plain decimal form round-trips; for example, "07" and "+5" fail because to_string
    // gives "7" and "5".
    return text && std::to_string(value) == text;
}

int64_t fitted(KeptParts &kept, const char *attribute, const char *text, int64_t lo, int64_t hi, int64_t outside)
{
    const int64_t value = toWide(text);
    if (value >= lo && value <= hi) {
        // For example, "0x10" reads as 0 in base 10, so the text is kept with stored "0" and is
        // written back while the field still holds 0.
        if (text && !plainDecimal(text, value))
            kept.keepText(attribute, text, std::to_string(value));
        return value;
    }
    if (text)
        kept.keepText(attribute, text, std::to_string(outside));
    return outside;
}

uint8_t flag(KeptParts &kept, const char *attribute, const char *text)
{
    const int64_t value = toWide(text);
    // For example, "300" is out of range, so 1 stands in and "300" is kept with stored "1".
    return uint8_t(fitted(kept, attribute, text, 0, 255, value != 0 ? 1 : 0));
}

int32_t unsignedField(KeptParts &kept, const char *attribute, const char *text)
{
    const int32_t low = toInt(text);
    const int64_t value = toWide(text);
    // For example, "-1" gives low = -1; it is kept with stored "-1", and setUnsigned writes "-1"
    // back while the field still holds -1.
    if (text && (value < 0 || value > int64_t(UINT32_MAX) || !plainDecimal(text, value)))
        kept.keepText(attribute, text, std::to_string(low));
    return low;
}

void cutText(KeptParts &kept, const char *attribute, const char *text, const char *field)
{
    // The field's text serves as the stored value, so the full text comes back only while the
    // field still holds the cut one.
    if (text && field && std::strcmp(text, field) != 0)
        kept.keepText(attribute, text, field);
}

void setInt(tinyxml2::XMLElement *element, const KeptParts *kept, const char *attribute, int64_t value)
{
    // The kept text is used only while to_string of the value equals what the reader stored.
    const char *text = kept ? kept->text(attribute, std::to_string(value)) : nullptr;
    if (text)
        element->SetAttribute(attribute, text);
    else
        element->SetAttribute(attribute, value);
}

void setUnsigned(tinyxml2::XMLElement *element, const KeptParts *kept, const char *attribute, int32_t value)
{
    const char *text = kept ? kept->text(attribute, std::to_string(value)) : nullptr;
    if (text)
        element->SetAttribute(attribute, text);
    else
        element->SetAttribute(attribute, unsigned(value));
}

void setText(tinyxml2::XMLElement *element, const KeptParts *kept, const char *attribute, const char *value)
{
    const char *text = kept ? kept->text(attribute, value) : nullptr;
    element->SetAttribute(attribute, text ? text : value);
}

} // namespace xmlfields
