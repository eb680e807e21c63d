// Arbitrary bytes as a status record and as a bare sentence: the parser must refuse or accept
// them without reading or writing outside its buffers, and keep its results in range.
#include "cgpsrmcparse.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    CGPSRMCParse parser;
    if (size > 0)
        parser.setAxisFields(data[0] % 5 - 1, data[size / 2] % 5, data[size - 1] % 5);

    // An exact-size heap copy, so any read past the record's length is caught.
    std::vector<char> record(data, data + size);
    GpsFix fix{};
    GSensorVector g{};
    char info[CGPSRMCParse::InfoSize];
    std::memset(info, 0, sizeof info);
    int32_t status[CGPSRMCParse::StatusCount] = {};
    const int r = parser.parseRecord(record.data(), int(size), &fix, &g, info, status);
    if (r != 0 && r != -1 && r != -2)
        std::abort();
    if (std::strlen(info) >= sizeof info)
        std::abort();
    if (r == 0 && (std::fabs(fix.latitude) > 90 || std::fabs(fix.longitude) > 180))
        std::abort();

    std::vector<char> sentence(data, data + size);
    sentence.push_back('\0');
    GpsFix fix2{};
    if (parser.parseSentence(sentence.data(), &fix2)
        && (std::fabs(fix2.latitude) > 90 || std::fabs(fix2.longitude) > 180
            || fix2.time.minute > 59 || fix2.time.hour > 24))
        std::abort();
    return 0;
}
