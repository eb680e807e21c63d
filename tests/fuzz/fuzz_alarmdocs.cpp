// libFuzzer targets of the alarm and cruise documents, one per document (FUZZ_DOC picks it):
// the bytes are parsed, walked, printed with a buffer too small and then large enough, and the
// print is parsed again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "xmlalarmdocuments.h"
#include "xmlalarmlink.h"
#include "xmlalarmscheme.h"
#include "xmlcruiseconfig.h"

namespace {

template <typename Doc>
void printChecked(Doc &doc)
{
    char small[8];
    int needed = 0;
    const int r = doc.Serialize(small, sizeof(small), &needed);
    if (r == 0)
        return;
    if (r != -102 || needed < 2)
        std::abort();
    std::vector<char> buffer(size_t(needed), '\x55');
    if (doc.Serialize(buffer.data(), needed, &needed) != 0)
        std::abort();
    // The text and its terminator fill all but the last byte.
    if (std::strlen(buffer.data()) + 2 != buffer.size())
        std::abort();
    Doc again;
    const int reread = again.Parse(buffer.data());
    if (reread != 0) {
        std::fprintf(stderr, "printed text read back with %d:\n%s\n", reread, buffer.data());
        std::abort();
    }
}

void walk(XMLAlarmSchemeParser &doc)
{
    for (AlarmSchemeItem *s = doc.FirstScheme(); s; s = doc.NextScheme())
        if (std::strlen(s->GetName()) > (1u << 30))
            std::abort();
}

void walk(XMLAlarmGlobal &doc)
{
    for (int code = 0; code < 256; ++code)
        if (AlarmNoticeItem *n = doc.notices()->Find(uint8_t(code)))
            if (std::strlen(n->GetFile()) > 255)
                std::abort();
}

void walk(XMLAlarmEnable &doc)
{
    for (const auto &entry : doc.devices())
        if (std::strlen(entry.second->GetId()) > 31)
            std::abort();
}

void walk(XMLAlarmLink &doc)
{
    XMLAlarmLink copy;
    copy.Copy(&doc);
}

void walk(XMLCruiseConfig &doc)
{
    for (CruiseItem *c = doc.FirstCruise(); c; c = doc.NextCruise()) {
        for (CruisePrePoint *p = c->FirstPrePoint(); p; p = c->NextPrePoint())
            (void)p->GetStay();
        if (CruisePrePoint *p = c->FirstRunPoint())
            c->RemovePrePoint(p->GetId());
        c->NextRunPoint();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    FUZZ_DOC doc;
    doc.Parse(text.c_str());
    walk(doc);
    printChecked(doc);
    return 0;
}
