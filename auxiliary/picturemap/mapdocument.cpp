/*
 * Reads and edits the e-map tree with TinyXML: texts are decoded in the encoding recorded for the
 * element's document, positions are parsed from "x:y" texts, and the Images and Maps sections are
 * first children of the root.
 */
#include "mapdocument.h"
#include "xmlread.h"

#include "cdevicemanager.h"

#include <tinyxml.h>

#include <QTextCodec>

#include <cstdio>
#include <cstring>

namespace MapDoc {

XmlRead::Encoding encoding(const TiXmlElement *e)
{
    const TiXmlDocument *doc = e ? e->GetDocument() : nullptr;
    // A null element, or one without document, reads as UTF-8.
    return doc ? XmlRead::encodingOf(*doc) : XmlRead::Encoding::Utf8;
}

QString textAttribute(const TiXmlElement *e, const char *name)
{
    const char *v = e ? e->Attribute(name) : nullptr;
    return v ? XmlRead::text(v, encoding(e)) : QString();
}

QString sourceName(const TiXmlElement *source)
{
    const char *v = source ? source->Attribute("name") : nullptr;
    // Decoded with the device codec, not with the document's encoding.
    return v ? deviceTextCodec()->toUnicode(v) : QString();
}

const XmlRead::Texts &texts()
{
    // Every "name" of the document is a source's name, or one copied from it onto a link.
    static const XmlRead::Texts read(std::vector<XmlRead::FixedField>{{nullptr, "name", XmlRead::Encoding::Gb18030}});
    return read;
}

bool hasId(const TiXmlElement *e)
{
    return e && e->Attribute("id");
}

QString id(const TiXmlElement *e)
{
    return textAttribute(e, "id");
}

namespace {
// An unsigned decimal number of at most int range; 0 for anything else.
int unsignedPart(const char *begin, const char *end)
{
    if (begin >= end)
        return 0;
    qint64 v = 0;
    for (const char *p = begin; p < end; ++p) {
        if (*p < '0' || *p > '9')
            return 0;
        v = v * 10 + (*p - '0');
        // Checked after each digit, so "2147483648" gives 0; a sign, space or other character also
        // gives 0.
        if (v > INT32_MAX)
            return 0;
    }
    return int(v);
}
} // namespace

QPoint readPos(const char *text)
{
    if (!text)
        return QPoint(0, 0);
    const char *end = text + std::strlen(text);
    // Only the first colon splits: "12:34" gives (12, 34), "7" gives (7, 7), and "1:2:3" gives (1,
    // 0) because "2:3" is no number.
    const char *colon = std::strchr(text, ':');
    if (!colon) {
        const int v = unsignedPart(text, end);
        return QPoint(v, v);
    }
    return QPoint(unsignedPart(text, colon), unsignedPart(colon + 1, end));
}

QPoint readPos(const TiXmlElement *e, const char *attribute)
{
    return readPos(e ? e->Attribute(attribute) : nullptr);
}

void writeInt(TiXmlElement *e, const char *attribute, int value)
{
    if (!e)
        return;
    char text[16];
    // Sixteen bytes hold any int with its sign and terminator; "-2147483648" takes 12.
    std::snprintf(text, sizeof text, "%d", value);
    e->SetAttribute(attribute, text);
}

namespace {
TiXmlElement *firstChild(TiXmlElement *root, const char *tag)
{
    return root ? root->FirstChildElement(tag) : nullptr;
}
} // namespace

TiXmlElement *imagesOf(TiXmlElement *root)
{
    return firstChild(root, "Images");
}

TiXmlElement *mapsOf(TiXmlElement *root)
{
    return firstChild(root, "Maps");
}

TiXmlElement *findImage(TiXmlElement *images, const QString &wanted)
{
    if (!images)
        return nullptr;
    // The wanted id is turned into the document's bytes once, so each child's raw id is compared
    // byte for byte without decoding.
    const QByteArray key = XmlRead::bytes(wanted, encoding(images));
    for (TiXmlElement *e = images->FirstChildElement(); e; e = e->NextSiblingElement()) {
        const char *v = e->Attribute("id");
        if (v && key == v)
            return e;
    }
    return nullptr;
}

QList<TiXmlElement *> maps(TiXmlElement *mapsElement)
{
    QList<TiXmlElement *> out;
    if (!mapsElement)
        return out;
    // After the first Map, NextSiblingElement without a tag takes each following element whatever
    // its tag.
    for (TiXmlElement *e = mapsElement->FirstChildElement("Map"); e; e = e->NextSiblingElement())
        out.append(e);
    return out;
}

QString pictureFileName(const QString &image)
{
    QString base = image;
    // Either slash separates, so "a\\b/c.png" gives "c.png"; a name ending in a separator gives
    // empty.
    const int cut = qMax(base.lastIndexOf(QLatin1Char('/')), base.lastIndexOf(QLatin1Char('\\')));
    if (cut >= 0)
        base = base.mid(cut + 1);
    // A bare "." or ".." gives empty rather than a directory name.
    if (base == QLatin1String(".") || base == QLatin1String(".."))
        return QString();
    return base;
}

bool isWithin(const TiXmlElement *e, const TiXmlElement *root)
{
    // Walks up the parents, so e equal to root counts; a null root gives false.
    for (const TiXmlNode *n = e; n; n = n->Parent()) {
        if (n == root)
            return true;
    }
    return false;
}

void removeElement(TiXmlElement *e)
{
    if (!e)
        return;
    // TinyXML's RemoveChild deletes the detached element with its children.
    if (TiXmlNode *parent = e->Parent())
        parent->RemoveChild(e);
    else
        delete e;
}

} // namespace MapDoc

