// "MatrixDeviceList.xml", the registered wall decoders and web matrices, read as at start.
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
