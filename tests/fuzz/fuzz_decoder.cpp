// libFuzzer target: one of the decoder library's readers (FUZZ_READER, a replay::Reader) given the
// fuzzer's bytes as the decoder's answer.
#include "helper_replay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    replay::run(static_cast<replay::Reader>(FUZZ_READER), data, size);
    return 0;
}
