// Feeds arbitrary bytes to the HTTP stream parser in pieces whose sizes come from the input,
// and reads the same bytes with the message factories.
#include "httpmessage.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

class Sink : public IHTTPStreamListener
{
public:
    int32_t OnMessageData(int32_t, int32_t, const char *data, int32_t length, int32_t) override
    {
        // Touch every delivered byte so that a bad range shows.
        for (int32_t i = 0; i < length; ++i)
            sum += static_cast<unsigned char>(data[i]);
        return 0;
    }
    int32_t OnMessageEnd(int32_t, int32_t, int32_t status) override
    {
        sum += uint32_t(status);
        return 0;
    }
    int32_t OnMessageHead(int32_t, const HTTPCommon *message) override
    {
        sum += uint32_t(message->m_contentLength);
        return 0;
    }
    uint32_t sum = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // The first two bytes choose the piece size; large sizes stand for whole reads.
    const size_t piece = (size_t(data[0]) << 8 | data[1]) * 16 + 1;
    const char *bytes = reinterpret_cast<const char *>(data + 2);
    const size_t length = size - 2;

    Sink sink;
    {
        HTTPStreamParser parser(1, &sink);
        for (size_t pos = 0; pos < length; pos += piece) {
            const size_t n = length - pos < piece ? length - pos : piece;
            parser.Feed(bytes + pos, int32_t(n));
        }
        // The stream ends: an answer read until the close ends here.
        parser.Finish();
    }

    int32_t consumed = 0;
    if (HTTPCommon *m = ParseMessage(bytes, int32_t(length), &consumed, 0)) {
        m->AddRef();
        int32_t built = 0;
        m->BuildWithLength(&built);
        m->Release();
    }
    std::vector<char> text(bytes, bytes + length);
    text.push_back(0);
    if (HTTPCommon *m = CreateMessage(text.data())) {
        m->AddRef();
        m->Build();
        m->Release();
    }
    return 0;
}
