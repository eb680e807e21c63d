// Parse and serialise of the decoder pre-programs.
#include <cstring>

#include <tinyxml2.h>

#include "xmldecoderdocuments.h"

namespace {

bool wellFormed(const char *text, tinyxml2::XMLDocument &doc)
{
    return doc.Parse(text) == tinyxml2::XML_SUCCESS && doc.RootElement() != nullptr;
}

// Copies the text and its zero when the buffer holds both.
int printInto(const QByteArray &text, char *buffer, int size, int *printed)
{
    if (!buffer || !printed || size <= 0)
        return -101;
    if (size < text.size() + 1)
        return -102;
    std::memcpy(buffer, text.constData(), size_t(text.size()));
    buffer[text.size()] = '\0';
    *printed = text.size();
    return 0;
}

} // namespace

int CXmlDecoderPreProgramManager::parse(const char *text)
{
    if (!text)
        return -101;
    tinyxml2::XMLDocument doc;
    if (!wellFormed(text, doc))
        return -102;
    m_text = QByteArray(text);
    return 0;
}

int CXmlDecoderPreProgramManager::serialize(char *buffer, int size, int *printed) const
{
    return printInto(m_text, buffer, size, printed);
}
