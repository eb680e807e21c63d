// Device configuration blocks, channel titles and the name bitmap, decoder split and channel
// configuration, password change, media server and broadcast.
#include "cclient.h"

#include <QDebug>
#include <QFont>
#include <QTextCodec>
#include <cstring>
#include <memory>

#include "cdevicemanager.h"
#include "cerrormessager.h"
#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "cnode.h"
#include "corelog.h"
#include "modalseam.h"
#include "textbytes.h"
#include "titlebitmap.h"

static_assert(sizeof(ChannelTitleBlock) == 4096, "channel title block");
static_assert(sizeof(TitleBitmapBlock) == 36872, "title bitmap block");
static_assert(sizeof(DecoderSplitRecord) == 8, "decoder split record");

namespace {

const int kChannelBlockCommand = 16;
const int kChannelBlockSize = 360;
const int kTitleEntries = 64;
const int kTitleEntryBytes = 64;
const int kGlyphWidth = 16;
const int kGlyphHeight = 24;
// Characters whose 16 x 24 cells fit the bitmap of the block.
const int kMaxTitleChars = int(sizeof(TitleBitmapBlock::bitmap)) * 8 / (kGlyphWidth * kGlyphHeight);

// The name as its entry holds it: at most 64 bytes of GB18030, the device's encoding, cut
// between characters; a full entry has no terminating zero.
QByteArray titleEntryBytes(const QString &name)
{
    return TextBytes::encode(name, kTitleEntryBytes, TextBytes::gb18030());
}

void putTitle(ChannelTitleBlock *block, int entry, const QString &name)
{
    if (entry < 0 || entry >= kTitleEntries)
        return;
    const QByteArray bytes = titleEntryBytes(name);
    std::memcpy(block->szTitle[entry], bytes.constData(), size_t(bytes.size()));
}

QStandardItem *findItemById(QStandardItem *item, const QString &id)
{
    if (!item)
        return nullptr;
    if (item->data(NodeIdRole).toString() == id)
        return item;
    for (int r = 0; r < item->rowCount(); ++r)
        if (QStandardItem *found = findItemById(item->child(r, 0), id))
            return found;
    return nullptr;
}

} // namespace

int CClient::getDeviceConfig(const QString &deviceId, int channel, int command, void *buffer, int size,
                             int32_t *returned, int wait)
{
    return P_Client_GetDeviceConfig(command, deviceId.toLocal8Bit().constData(), channel, buffer, size,
                                    returned, wait);
}

int CClient::setDeviceConfig(const QString &deviceId, int channel, int command, const void *buffer, int size)
{
    return P_Client_SetDeviceConfig(command, deviceId.toLocal8Bit().constData(), channel, buffer, size, 0);
}

int CClient::splitModeForWindows(int windows)
{
    if (windows <= 1)
        return 1;
    if (windows <= 4)
        return 2;
    if (windows <= 8)
        return 3;
    if (windows == 9)
        return 4;
    if (windows <= 16)
        return 5;
    if (windows <= 25)
        return 6;
    return 7;
}

int CClient::setDecoderSplitMode(const QString &decoderId, int windows, int wndNo)
{
    DecoderSplitRecord record;
    record.nSplitMode = splitModeForWindows(windows);
    record.nWindow = wndNo;
    return P_Client_SetDeviceConfig(P_CLIENT_CFG_DECODER_SPLIT, decoderId.toLocal8Bit().constData(), 0, &record,
                                    int32_t(sizeof(record)), 0);
}

int CClient::decoderChannelConfigSize(int channel)
{
    return channel == -1 ? P_CLIENT_DECODER_ALL_CHANNEL_CFG_SIZE : P_CLIENT_DECODER_CHANNEL_CFG_SIZE;
}

int CClient::getDecoderChannelConfig(const QString &decoderId, int channel, void *buffer)
{
    int32_t returned = 0;
    return P_Client_GetDeviceConfig(P_CLIENT_CFG_DECODER_CHANNEL, decoderId.toLocal8Bit().constData(), channel,
                                    buffer, decoderChannelConfigSize(channel), &returned, 0);
}

int CClient::setDecoderChannelConfig(const QString &decoderId, int channel, const void *buffer)
{
    return P_Client_SetDeviceConfig(P_CLIENT_CFG_DECODER_CHANNEL, decoderId.toLocal8Bit().constData(), channel,
                                    buffer, decoderChannelConfigSize(channel), 0);
}

int CClient::setChannelTitleOsd(const QString &deviceId)
{
    QStandardItemModel *model = liveTreeModel();
    if (!model || model->rowCount() == 0)
        return -1;
    // The device or department may sit under any top-level department.
    for (int r = 0; r < model->rowCount(); ++r) {
        if (QStandardItem *item = findItemById(model->item(r, 0), deviceId)) {
            writeChannelTitles(item);
            break;
        }
    }
    return 0;
}

int CClient::writeChannelTitles(QStandardItem *item)
{
    QList<QPair<QString, int>> refusals;
    const int result = writeChannelTitles(item, &refusals);
    if (refusals.isEmpty())
        return result;
    const int kind = item->data(NodeKindRole).toInt();
    if (kind == KindDevice || kind == KindSingleChannelDevice) {
        CErrorMessager::instance()->showError(refusals.first().second);
    } else {
        // A department's devices: each one that refused is named, with its reason.
        QStringList told;
        for (const auto &refusal : qAsConst(refusals)) {
            const QString number = QString::number(refusal.second);
            const QString known = CErrorMessager::instance()->errorText(refusal.second);
            const QString reason = known == number ? number : QStringLiteral("%1, %2").arg(CInitLanguage::text(known), number);
            told << QStringLiteral("%1 (%2)").arg(CDeviceManager::getDeviceName(refusal.first), reason);
        }
        ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text(LANGKEY("System.Prompt")),
                              CInitLanguage::text(LANGKEY("Tip.Channel names not written: %1")).arg(told.join(QStringLiteral("; "))),
                              QMessageBox::Ok);
    }
    return refusals.first().second;
}

int CClient::writeChannelTitles(QStandardItem *item, QList<QPair<QString, int>> *refusals)
{
    if (!item)
        return -1;
    const int kind = item->data(NodeKindRole).toInt();
    if (kind != KindDevice && kind != KindSingleChannelDevice) {
        for (int r = 0; r < item->rowCount(); ++r)
            writeChannelTitles(item->child(r, 0), refusals);
        return 0;
    }
    const QString deviceId = item->data(NodeIdRole).toString();
    CDevice *device = CDeviceManager::getDevice(deviceId);
    if (!device)
        return -1;

    auto block = std::make_unique<ChannelTitleBlock>();
    std::memset(block.get(), 0, sizeof(ChannelTitleBlock));
    // The block has 64 entries whatever the server reports. Digital channels share their
    // numbers with the analog ones, so they fill the entries in number order.
    const int digital = qMin(device->digitalChannelCount(), kTitleEntries);
    int entry = 0;
    for (CChannel *c : device->channels()) {
        if (entry >= digital)
            break;
        if (c && c->kind() == KindDigitalChannel)
            putTitle(block.get(), entry++, c->name());
    }
    if (kind == KindSingleChannelDevice) {
        putTitle(block.get(), 0, device->name());
    } else if (device->digitalChannelCount() == 0) {
        const int count = qMin(device->channelCount(), kTitleEntries);
        for (int j = 0; j < count; ++j)
            if (CChannel *c = device->getChannel(j, KindChannel))
                putTitle(block.get(), j, c->name());
    }
    // The first write a device refuses is what the operator is shown for it.
    auto note = [refusals, deviceId](int result) {
        if (result < 0 && (refusals->isEmpty() || refusals->last().first != deviceId))
            refusals->append(qMakePair(deviceId, result));
    };
    note(setDeviceConfig(deviceId, -1, P_CLIENT_CFG_CHANNEL_TITLES, block.get(), int(sizeof(ChannelTitleBlock))));

    if (kind == KindSingleChannelDevice) {
        auto bitmap = std::make_unique<TitleBitmapBlock>();
        // The bitmap shows the title as its entry holds it.
        packTitleBitmap(renderTitle(TextBytes::gb18030()->toUnicode(titleEntryBytes(device->name()))), bitmap.get());
        note(setDeviceConfig(deviceId, 0, P_CLIENT_CFG_TITLE_BITMAP, bitmap.get(), int(sizeof(TitleBitmapBlock))));
    }
    return 0;
}

QImage CClient::renderTitle(const QString &name, int dpi)
{
    const QString text = name.left(kMaxTitleChars);
    if (text.isEmpty())
        return QImage(QSize(0, kGlyphHeight), QImage::Format_RGB32);
    // 12 points at 96 dpi, fixed in pixels: the cells do not grow with the screen's resolution,
    // so a scaled screen does not push letters out of them.
    QFont font(QString::fromUtf8("宋体"));
    font.setPixelSize(16);
    font.setWeight(60);
    // Unsmoothed, as the OSD page draws it: only exactly black pixels become ink.
    return TitleBitmap::draw(text, font, QSize(kGlyphWidth * text.size(), kGlyphHeight), Qt::AlignLeft | Qt::AlignTop,
                             dpi, dpi);
}

void CClient::packTitleBitmap(const QImage &image, TitleBitmapBlock *block)
{
    std::memset(block, 0, sizeof(TitleBitmapBlock));
    const int height = qMin(image.height(), kGlyphHeight);
    // Wider pictures than the bitmap can hold are cut at the last whole character.
    const int maxWidth = int(sizeof(block->bitmap)) * 8 / kGlyphHeight / kGlyphWidth * kGlyphWidth;
    const int width = qMin(image.width(), maxWidth);
    block->nWidth = width;
    block->nHeight = kGlyphHeight;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        QByteArray line;
        const auto *row = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const QRgb px = row[x];
            const bool ink = qRed(px) == 0 && qGreen(px) == 0 && qBlue(px) == 0;
            line.append(ink ? '#' : ' ');
            if (ink) {
                const int bit = y * width + x;
                block->bitmap[bit / 8] |= uint8_t(0x80u >> (bit % 8));
            }
        }
        qCDebug(lcCore).noquote() << line;
    }
}

int CClient::modifyPassword(const QString &oldPassword, const QString &newPassword)
{
    // Texts for the server, which reads GB18030, as the login sends the password.
    QTextCodec *codec = TextBytes::gb18030();
    return P_Client_ModifyPassword(codec->fromUnicode(oldPassword).constData(), codec->fromUnicode(newPassword).constData());
}

int CClient::getMtsInfo(const QString &deviceId, char *address, int32_t *port)
{
    return P_Client_GetMtsInfo(deviceId.toLocal8Bit().constData(), address, port);
}

bool CClient::endTalkForBroadcast()
{
    // A running talk stops first, even one whose device has left the organisation.
    const QString talking = CGlobalRegistry::instance()->m_talkDeviceId;
    return talking.isEmpty() || closeTalk(talking) >= 0;
}

int CClient::startBroadcast(const QString &devices)
{
    if (!endTalkForBroadcast())
        return -1;
    return P_Client_StartBroadcast(devices.toLocal8Bit().constData());
}

int CClient::stopBroadcast(int handle)
{
    return P_Client_StopBroadcast(handle);
}

int CClient::rewriteChannelBlocks(const QString &deviceId)
{
    CDevice *device = CDeviceManager::getDevice(deviceId);
    if (!device)
        return -1;
    int written = 0;
    for (int channel = 0; channel < device->channelCount(); ++channel) {
        QByteArray block(kChannelBlockSize, '\0');
        int32_t returned = 0;
        // Only a block read whole goes back: the zeros of a short answer would replace the rest.
        if (getDeviceConfig(deviceId, channel, kChannelBlockCommand, block.data(), block.size(), &returned, 0) <= 0
            || returned < kChannelBlockSize)
            continue;
        if (setDeviceConfig(deviceId, channel, kChannelBlockCommand, block.constData(), block.size()) >= 0)
            ++written;
    }
    return written;
}
