// Reads arbitrary text as a pre-program document, prints it and reads the print again.
#include "xmldecoderdocuments.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    CXmlDecoderPreProgramManager doc;
    doc.Parse(text.c_str());
    // Each program the parse kept must be the very one FindById returns for its id; any other
    // result traps.
    for (DecoderPreProgram *p : doc.Programs())
        if (doc.FindById(p->id) != p)
            __builtin_trap();
    doc.Add(QStringLiteral("n"));
    // Eight times the input plus 4096 bytes; if Serialize still reports failure, the reread is
    // skipped rather than treated as a fault.
    std::vector<char> buffer(size * 8 + 4096);
    int length = 0;
    if (doc.Serialize(buffer.data(), int(buffer.size()), &length) == 0) {
        // The reported length must land inside the buffer on the terminator, so it counts the text
        // without its '\0'.
        if (size_t(length) >= buffer.size() || buffer[size_t(length)] != '\0')
            __builtin_trap();
        CXmlDecoderPreProgramManager again;
        again.Parse(buffer.data());
    }
    return 0;
}
