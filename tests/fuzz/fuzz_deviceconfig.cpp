// The device configuration blocks as the configuration pages read them. The program is logged in
// to the demo data's stand-in server; the input changes blocks the stand-in's device holds and a
// page then loads them for the device or one of its channels.
// Byte 0 chooses the page (general, encoding, output mode) and, by bit 7, the device rather
// than its first channel. Records follow: command, channel (signed), offset (16 bits,
// little-endian), length, bytes; each is laid over the block as the demo holds it, within its
// size (blocks the demo does not hold are left alone).
#include "cdeviceconfigcommoninfo.h"
#include "cencodeconfigpanel.h"
#include "cgeneralconfig.h"
#include "corsett_control.h"
#include "coutputmodeconfig.h"
#include "coverplayosdwidget.h"
#include "helper_configfixture.h"
#include "modalseam.h"

#include <QApplication>
#include <QMap>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

const QString kDevice = QStringLiteral("D1002");

struct BlockKey
{
    int command;
    int channel;
    bool operator<(const BlockKey &o) const { return command != o.command ? command < o.command : channel < o.channel; }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false;*.warning=false");
    static QApplication *app = new QApplication(*argc, *argv); // kept for the whole process
    (void)app;
    static ConfigFixture fixture; // logged in for the whole process
    if (!fixture.setUp())
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    QMap<BlockKey, QByteArray> originals;
    size_t at = 1;
    while (at + 5 <= size) {
        const BlockKey key{data[at], int(int8_t(data[at + 1]))};
        const int offset = data[at + 2] | data[at + 3] << 8;
        const int length = int(std::min<size_t>(data[at + 4], size - at - 5));
        const uint8_t *bytes = data + at + 5;
        at += 5 + size_t(length);
        QByteArray block = CorsettControl::configBlock(key.command, kDevice, key.channel);
        if (offset >= block.size())
            continue;
        if (!originals.contains(key))
            originals.insert(key, block);
        const int n = std::min(length, block.size() - offset);
        std::copy(bytes, bytes + n, block.begin() + offset);
        ConfigFixture::storeBlock(kDevice, key.channel, key.command, block);
    }

    CDeviceConfigCommonInfo::release();
    const bool wholeDevice = data[0] & 0x80;
    const QString node = wholeDevice ? kDevice : kDevice + QStringLiteral("C01");
    const int nodeType = wholeDevice ? 1 : 4;
    std::unique_ptr<CConfigPageBase> page;
    switch ((data[0] & 0x7F) % 3) {
    case 0: page.reset(new CGeneralConfig); break;
    case 1: page.reset(new CEncodeConfigPanel); break;
    default: page.reset(new COutputModeConfig); break;
    }
    page->setDevice(node, nodeType);
    if (!ConfigFixture::waitIdle(page.get())) {
        std::fprintf(stderr, "the page's job did not come back\n");
        std::abort();
    }
    page.reset();

    for (auto it = originals.cbegin(); it != originals.cend(); ++it)
        ConfigFixture::storeBlock(kDevice, it.key().channel, it.key().command, it.value());
    ModalSeam::clearRequests();
    ConfigFixture::clearMessage();
    CorsettControl::clearCalls();
    return 0;
}
