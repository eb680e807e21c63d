#pragma once
// The picture map document: look-ups and attribute encodings of the server's e-map XML, and
// an owner that hands a new tree to the view before the old one goes.
#include <QList>
#include <QPoint>
#include <QString>

#include <memory>

class TiXmlDocument;
class TiXmlElement;
class CEMapView;
namespace XmlRead {
enum class Encoding;
struct Texts;
}

namespace MapDoc {

// The encoding of the document's texts other than image names: UTF-8, or GB18030 throughout
// when the document declares it or its text is not all UTF-8.
XmlRead::Encoding encoding(const TiXmlElement *e);
// "id", "image" and the other texts, in the document's encoding; empty when absent.
QString textAttribute(const TiXmlElement *e, const char *name);
// The "name" of an image source (GB18030).
QString sourceName(const TiXmlElement *source);
// The document's texts as read here: source names GB18030, the others as the document decides.
const XmlRead::Texts &texts();
bool hasId(const TiXmlElement *e);
QString id(const TiXmlElement *e);

// "x:y" as two unsigned decimal numbers; a part that is no such number is 0; a text without
// colon gives its number for both.
QPoint readPos(const char *text);
QPoint readPos(const TiXmlElement *e, const char *attribute);
// Writes value with "%d", replacing an earlier value or adding the attribute at the end.
void writeInt(TiXmlElement *e, const char *attribute, int value);

TiXmlElement *imagesOf(TiXmlElement *root);
TiXmlElement *mapsOf(TiXmlElement *root);
// First child of images whose "id" is id (any tag), or null.
TiXmlElement *findImage(TiXmlElement *images, const QString &id);
// The maps: the first "Map" child of maps and every sibling element after it.
QList<TiXmlElement *> maps(TiXmlElement *mapsElement);

// The file-name part of a picture name (a/../b.png gives b.png); empty for none.
QString pictureFileName(const QString &image);
// True when e is inside (or is) root.
bool isWithin(const TiXmlElement *e, const TiXmlElement *root);
// Takes e out of its parent and deletes it with its children (or deletes it when it has none).
void removeElement(TiXmlElement *e);

} // namespace MapDoc

// Owner of one parsed document. A text that parses replaces the tree: the view gets the new
// elements before the old tree is deleted. A text that does not parse drops the old tree (the
// view gets none first) or, with KeepOld, leaves tree and view as they were.
class CPictureMapDocument
{
public:
    enum OnFailure { DropOld, KeepOld };

    CPictureMapDocument();
    ~CPictureMapDocument();

    // True when the text parsed.
    bool setText(const char *text, CEMapView *view, OnFailure onFailure = DropOld);
    QString errorText() const { return m_error; }
    TiXmlElement *root() const;
    TiXmlElement *images() const;
    TiXmlElement *maps() const;

private:
    std::unique_ptr<TiXmlDocument> m_doc;
    QString m_error;
};
