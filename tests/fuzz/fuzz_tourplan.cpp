// The tour plan file (JSON) read as the tour plan monitor reads it when it starts; the plans
// read are then listed as the views list them.
#include "ctourplanmonitor.h"
#include "qtharness.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qtharness::start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString file = CTourPlanMonitor::planFilePath();
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || f.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
        std::abort();
    f.close();
    {
        CTourPlanMonitor monitor;
        monitor.plans();
        monitor.planNames();
    }
    qtharness::finish();
    return 0;
}
