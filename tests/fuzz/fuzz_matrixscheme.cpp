// "MatrixScheme.xml", the walls kept per scheme, read by the TV wall page when a scheme is
// selected (its decoders' tasks are queued, not run) and when a scheme's wall is saved into it.
// Byte 0 is the scheme's id; the file is the rest.
#include "cclient.h"
#include "cdeccofingpanel.h"
#include "cnvddevicehandle.h"
#include "qtharness.h"
#include "xmldecoderdocuments.h"

namespace {
CDecCofingPanel *g_panel = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qtharness::start(argc, argv);
    CClient::instance()->localSettings().MatrixMultiScheme = true;
    g_panel = new CDecCofingPanel;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    qtharness::write(QStringLiteral("MatrixScheme.xml"), data + 1, size - 1);
    DecoderPreProgram program;
    program.id = data[0];
    program.name = QStringLiteral("Scheme");
    g_panel->applyScheme(&program);
    g_panel->saveSchemeFile(&program);
    CNvdDeviceHandle::release(); // with the tasks the scheme queued
    qtharness::finish();
    return 0;
}
