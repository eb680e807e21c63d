// "preview.xml", the live layout, restored onto the program's video grid as after a login.
#include "cglobalregistry.h"
#include "cvideownd.h"
#include "livelayoutfile.h"
#include "qtharness.h"

namespace {
CVideoWnd *g_grid = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qtharness::start(argc, argv);
    g_grid = new CVideoWnd(1);
    CGlobalRegistry::registerObject(QStringLiteral("DisplayBox"), g_grid);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    qtharness::write(QStringLiteral("preview.xml"), data, size);
    LiveLayoutFile::restore(qtharness::path(QStringLiteral("preview.xml")), false);
    qtharness::finish();
    return 0;
}
