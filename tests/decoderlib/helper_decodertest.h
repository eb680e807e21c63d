// Small conversions shared by the decoder library tests.
#pragma once

#include "helper_fakedecoder.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <array>
#include <functional>

#include "bramlin.h"

using Bytes = FakeDecoder::Bytes;
using Call = std::function<int32_t(HdSocket)>;
Q_DECLARE_METATYPE(Call)
Q_DECLARE_METATYPE(Bytes)
Q_DECLARE_METATYPE(std::string)
using TimeFields = std::array<uint32_t, 6>;
Q_DECLARE_METATYPE(TimeFields)
Q_DECLARE_METATYPE(FakeDecoder::Answer)

inline QString hexOf(const Bytes &b)
{
    return QString::fromStdString(FakeDecoder::toHex(b));
}

// Expected control request: header with loginId, group and code, then the parameters.
inline Bytes controlRequest(uint32_t loginId, uint8_t group, uint8_t code, const std::string &paramsHex)
{
    return FakeDecoder::frame(loginId, 0, 0, group, code, FakeDecoder::hex(paramsHex));
}

inline Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}
