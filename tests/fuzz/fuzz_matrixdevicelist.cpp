// "MatrixDeviceList.xml", the registered wall decoders and web matrices, read as at start.
// Reading the list logs in to none of them (the registry's keep-alives begin only with start());
// the kept inputs name loopback addresses where no decoder listens, never the demo's.
#include "cmatrixsdkconnect.h"
#include "qtharness.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qtharness::start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    qtharness::write(QStringLiteral("MatrixDeviceList.xml"), data, size);
    CMatrixSdkConnect *connect = CMatrixSdkConnect::instance();
    connect->LoadDeviceList();
    for (const QString &id : connect->GetDeviceMap().keys())
        if (!connect->HasDevice(id))
            std::abort();
    CMatrixSdkConnect::release();
    qtharness::finish();
    return 0;
}
