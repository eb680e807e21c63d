#include "xmlread.h"

#include "gbtextcut.h"

#include <QFile>
#include <QFileInfo>
#include <QTextCodec>
#include <cstring>
#include <string>

#include <tinyxml.h>

namespace XmlRead {

bool validUtf8(const char *text, size_t length)
{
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
    for (const char *gb : {"GB18030", "GBK", "GB2312", "CP936", "GB_2312-80", "x-gbk"})
        if (qstricmp(encodingName, gb) == 0)
            return true;
    return false;
}

namespace {

bool whole(const char *bytes)
{
    return !bytes || gbtext::wholeUtf8(bytes, std::strlen(bytes));
}

// false when a text of node or of a node below it is not whole UTF-8.
bool allUtf8(const TiXmlNode *node)
{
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

} // namespace

Encoding encodingOf(const TiXmlNode &node, Encoding otherwise)
{
    if (const TiXmlDocument *document = node.GetDocument())
        for (const TiXmlNode *n = document->FirstChild(); n; n = n->NextSibling())
            if (const TiXmlDeclaration *d = n->ToDeclaration())
                if (namesGb(d->Encoding()))
                    return Encoding::Gb18030;
    return allUtf8(&node) ? otherwise : Encoding::Gb18030;
}

QTextCodec *codec(Encoding encoding)
{
    static QTextCodec *const gb18030 = QTextCodec::codecForName("GB18030");
    static QTextCodec *const utf8 = QTextCodec::codecForName("UTF-8");
    return encoding == Encoding::Gb18030 ? gb18030 : utf8;
}

QString text(const char *bytes, Encoding encoding)
{
    if (!bytes)
        return QString();
    return encoding == Encoding::Gb18030 ? codec(encoding)->toUnicode(bytes) : QString::fromUtf8(bytes);
}

QByteArray bytes(const QString &text, Encoding encoding)
{
    return encoding == Encoding::Gb18030 ? codec(encoding)->fromUnicode(text) : text.toUtf8();
}

bool parse(TiXmlDocument &doc, const char *text, size_t length, int maxDepth)
{
    if (!text)
        return false;
    if (const void *nul = std::memchr(text, 0, length))
        length = size_t(static_cast<const char *>(nul) - text);
    if (length == 0)
        return false;
    const bool utf8 = validUtf8(text, length);
    const std::string copy(text, length); // the parser reads up to a NUL
    const char *start = copy.c_str();
    // A byte-order mark before text that is not UTF-8 after all: the parser would not skip it.
    if (!utf8 && copy.compare(0, 3, "\xEF\xBB\xBF") == 0)
        start += 3;
    const size_t size = copy.size() - size_t(start - copy.c_str());
    if (!xmlguard::nestingWithin(start, size, maxDepth, utf8 ? xmlguard::Encoding::Unknown : xmlguard::Encoding::Legacy))
        return false;
    if (utf8)
        doc.Parse(start);
    else
        doc.Parse(start, nullptr, TIXML_ENCODING_LEGACY);
    return !doc.Error();
}

State load(TiXmlDocument &doc, const QString &path, QString *why, int maxDepth)
{
    const QFileInfo info(path);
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
    if (text.find('\0') != std::string::npos) {
        if (why)
            *why = QStringLiteral("a zero byte in it");
        return State::Unreadable;
    }
    if (!parse(doc, text.c_str(), text.size(), maxDepth)) {
        if (why)
            *why = doc.Error() ? QString::fromUtf8(doc.ErrorDesc())
                               : QStringLiteral("elements nested deeper than %1").arg(maxDepth);
        return State::Unreadable;
    }
    if (!doc.RootElement()) {
        if (why)
            *why = QStringLiteral("no root element");
        return State::Unreadable;
    }
    return State::Loaded;
}

} // namespace XmlRead
