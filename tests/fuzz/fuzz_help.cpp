// "help.xml" read by the help box, which lists the topics of the current language.
#include "chelpbox.h"
#include "qtharness.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qtharness::start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    qtharness::write(QStringLiteral("help.xml"), data, size);
    {
        CHelpBox box;
    }
    qtharness::finish();
    return 0;
}
