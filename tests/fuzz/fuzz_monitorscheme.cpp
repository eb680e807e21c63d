// libFuzzer target of the monitor scheme: the bytes are parsed; a document read whole is walked,
// printed into a buffer one byte short and then into one that fits, and the print must read
// back to a document that prints the same text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "xmlmonitorscheme.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    XMLMonitorScheme doc;
    if (doc.Parse(text.c_str()) != 0)
        return 0;
    for (MonitorTask *task = doc.FirstTask(); task; task = doc.NextTask()) {
        if (std::strlen(task->Name()) > 63)
            std::abort();
        for (int i = 0; i < task->WindowSlots(); ++i)
            if (MonitorWindow *window = task->Window(i))
                for (MonitorChannel *c = window->FirstChannel(); c; c = window->NextChannel())
                    if (std::strlen(c->id) > 31 || std::strlen(c->text) > 255 || std::strlen(c->devInfo) > 255)
                        std::abort();
    }
    const QByteArray printed = doc.Print();
    std::vector<char> buffer(size_t(printed.size()) + 1, '\x55');
    int length = 0;
    if (doc.Serialize(buffer.data(), int(buffer.size()) - 1, &length) != -102 || buffer[0] != '\0')
        std::abort();
    if (doc.Serialize(buffer.data(), int(buffer.size()), &length) != 0 || length != printed.size())
        std::abort();
    XMLMonitorScheme again;
    const int reread = again.Parse(buffer.data());
    if (reread != 0 || again.Print() != printed) {
        std::fprintf(stderr, "print read back with %d:\n%s\n", reread, buffer.data());
        std::abort();
    }
    return 0;
}
