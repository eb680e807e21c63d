#include "mapdocument.h"
#include "xmlnesting.h"
#include "xmlread.h"

#include "cemapview.h"

#include <tinyxml.h>

#include <cstring>
#include <string>

CPictureMapDocument::CPictureMapDocument() = default;

CPictureMapDocument::~CPictureMapDocument() = default;

bool CPictureMapDocument::setText(const char *text, CEMapView *view, OnFailure onFailure)
{
    auto doc = std::make_unique<TiXmlDocument>();
    const bool nestingOk = xmlguard::nestingWithin(text ? text : "", xmlguard::DefaultMaxDepth,
                                                   xmlguard::Encoding::Legacy);
    // Character references become the characters' bytes first: in the document's encoding, those
    // in source names in theirs (GB18030). The document's encoding stays as its text decides.
    std::string given;
    bool noted = false;
    XmlRead::Encoding received = XmlRead::Encoding::Utf8;
    if (nestingOk && text && XmlRead::referencesAsBytes(text, std::strlen(text), MapDoc::texts(), &given)) {
        received = XmlRead::textEncoding(text, std::strlen(text));
        noted = true;
        text = given.c_str();
    }
    if (nestingOk)
        doc->Parse(text ? text : "", nullptr, TIXML_ENCODING_LEGACY);
    if (noted)
        XmlRead::noteEncoding(*doc, received);
    const bool ok = nestingOk && !doc->Error() && doc->RootElement();
    m_error = ok ? QString() : nestingOk ? QString::fromUtf8(doc->ErrorDesc())
                                         : QStringLiteral("Document nested too deeply");
    // The view lets go of the old tree first; only then does the old tree go.
    if (ok) {
        TiXmlElement *root = doc->RootElement();
        if (view)
            view->setMapSource(MapDoc::mapsOf(root), MapDoc::imagesOf(root));
        m_doc = std::move(doc);
    } else if (onFailure == DropOld) {
        if (view)
            view->setMapSource(nullptr, nullptr);
        m_doc.reset();
    }
    return ok;
}

TiXmlElement *CPictureMapDocument::root() const
{
    return m_doc ? m_doc->RootElement() : nullptr;
}

TiXmlElement *CPictureMapDocument::images() const
{
    return MapDoc::imagesOf(root());
}

TiXmlElement *CPictureMapDocument::maps() const
{
    return MapDoc::mapsOf(root());
}
