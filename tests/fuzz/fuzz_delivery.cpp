// "delivery.xml", the device icon table, as the registry reads it at start.
#include "cglobalregistry.h"
#include "qtharness.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qtharness::start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    qtharness::write(QStringLiteral("delivery.xml"), data, size);
    CGlobalRegistry::instance()->loadIconTable(qtharness::folder());
    CGlobalRegistry::instance()->hasIcon(QStringLiteral("1"));
    CGlobalRegistry::release();
    qtharness::finish();
    return 0;
}
