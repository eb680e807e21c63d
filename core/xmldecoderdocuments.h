#pragma once
// Decoder pre-programs (server document type 6) and decoder window layouts; owned by the facade.

class CXmlDecoderPreProgramManager
{
public:
    CXmlDecoderPreProgramManager() = default;
    virtual ~CXmlDecoderPreProgramManager() = default;
    CXmlDecoderPreProgramManager(const CXmlDecoderPreProgramManager &) = delete;
    CXmlDecoderPreProgramManager &operator=(const CXmlDecoderPreProgramManager &) = delete;
};

class CXmlCameraLayoutManager
{
public:
    CXmlCameraLayoutManager() = default;
    virtual ~CXmlCameraLayoutManager() = default;
    CXmlCameraLayoutManager(const CXmlCameraLayoutManager &) = delete;
    CXmlCameraLayoutManager &operator=(const CXmlCameraLayoutManager &) = delete;
};

