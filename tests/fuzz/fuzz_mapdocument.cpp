// Reads arbitrary text as an e-map document and walks it the way the map view and scenes do:
// image sources, maps, markers and their positions, then edits and removes elements.
#include "mapdocument.h"
#include "xmlread.h"

#include <tinyxml.h>

#include <QTextCodec>

#include <cstdint>
#include <string>

// The organisation model's codec, without the model.
QTextCodec *deviceTextCodec()
{
    static QTextCodec *codec = QTextCodec::codecForName("GB18030");
    return codec;
}

namespace {
void walkMap(TiXmlElement *images, TiXmlElement *map, int depth)
{
    if (depth > 64)
        return;
    const QString id = MapDoc::id(map);
    if (TiXmlElement *source = MapDoc::findImage(images, id)) {
        MapDoc::sourceName(source);
        MapDoc::pictureFileName(MapDoc::textAttribute(source, "image"));
    }
    for (TiXmlElement *c = map->FirstChildElement(); c; c = c->NextSiblingElement()) {
        if (!MapDoc::hasId(c))
            continue;
        const QPoint p = MapDoc::readPos(c, std::string(c->Value()) == "Map" ? "linkPos" : "pos");
        MapDoc::writeInt(c, "posx", p.x());
        MapDoc::writeInt(c, "posy", p.y());
        if (std::string(c->Value()) == "Map")
            walkMap(images, c, depth + 1);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    // Character references as the document's reader gives them (source names GB18030).
    std::string given;
    const bool changed = XmlRead::referencesAsBytes(text.data(), text.size(), MapDoc::texts(), &given);
    TiXmlDocument doc;
    doc.Parse((changed ? given : text).c_str(), nullptr, TIXML_ENCODING_LEGACY);
    if (changed)
        XmlRead::noteEncoding(doc, XmlRead::textEncoding(text.data(), text.size()));
    TiXmlElement *root = doc.RootElement();
    if (!root)
        return 0;
    TiXmlElement *images = MapDoc::imagesOf(root);
    TiXmlElement *maps = MapDoc::mapsOf(root);
    MapDoc::readPos(images ? images->Attribute("imgRoot") : nullptr);
    const QList<TiXmlElement *> all = MapDoc::maps(maps);
    for (TiXmlElement *map : all)
        walkMap(images, map, 0);
    // Take the first marker of each map out, then the last map.
    for (TiXmlElement *map : all) {
        if (TiXmlElement *first = map->FirstChildElement()) {
            if (MapDoc::isWithin(first, root))
                MapDoc::removeElement(first);
        }
    }
    if (!all.isEmpty())
        MapDoc::removeElement(all.last());
    return 0;
}
