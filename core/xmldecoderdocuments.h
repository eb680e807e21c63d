#pragma once
// Decoder pre-programs (server document type 6) and decoder window layouts; owned by the facade.
#include <QByteArray>

class CXmlDecoderPreProgramManager
{
public:
    CXmlDecoderPreProgramManager() = default;
    virtual ~CXmlDecoderPreProgramManager() = default;
    CXmlDecoderPreProgramManager(const CXmlDecoderPreProgramManager &) = delete;
    CXmlDecoderPreProgramManager &operator=(const CXmlDecoderPreProgramManager &) = delete;

    // -101 for a null text, -102 for malformed XML; 0 otherwise.
    int parse(const char *text);
    // 0 with *printed = text length; -101 for bad arguments, -102 when the buffer is too small.
    int serialize(char *buffer, int size, int *printed) const;
    const QByteArray &text() const { return m_text; }

private:
    QByteArray m_text;
};

class CXmlCameraLayoutManager
{
public:
    CXmlCameraLayoutManager() = default;
    virtual ~CXmlCameraLayoutManager() = default;
    CXmlCameraLayoutManager(const CXmlCameraLayoutManager &) = delete;
    CXmlCameraLayoutManager &operator=(const CXmlCameraLayoutManager &) = delete;
};
