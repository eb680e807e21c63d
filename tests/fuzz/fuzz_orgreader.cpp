// libFuzzer target: the organisation reader and the rights parser on arbitrary bytes.
#include "florganization.h"

#include <cstdint>
#include <string>

// Sums wrap: the walk only has to touch every field.
static unsigned walk(CFLXmlNode *node)
{
    unsigned n = 0;
    for (CFLDepartment *d = node->firstDepartment(); d; d = node->nextDepartment())
        n += 1 + walk(d);
    for (CFLDevice *v = node->firstDevice(); v; v = node->nextDevice()) {
        for (CFLChannel *c = v->firstChannel(); c; c = v->nextChannel())
            n += c->title[0] != 0;
        for (CFLAlarm *a = v->firstAlarm(); a; a = v->nextAlarm())
            n += unsigned(a->number);
        n += unsigned(v->rights.key(1));
    }
    return n;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *text = reinterpret_cast<const char *>(data);
    {
        CFLOrganization doc;
        doc.Parse(text, size);
        walk(&doc);
    }
    const std::string terminated(text, size);
    {
        CFLOrganization doc;
        doc.Parse(terminated.c_str());
    }
    FLRights rights;
    CFLOrganization::parseRights(terminated.c_str(), &rights);
    return 0;
}
