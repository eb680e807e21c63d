// Device configuration blocks of the demo data folder.
//
// "device-config.json": {"blocks": [ {"device", "command", "channel" or "channels", "size",
//   "i32": {"offset": value}, "u8": {...}, "text": {"offset": "UTF-8 text"},
//   "repeat": [ {"at", "stride", "count", "i32"/"u8"/"text" relative to each record} ] } ]}
// Every block starts zero-filled; values outside the block are skipped with a warning.
#include "engine.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstring>

namespace corsett {

namespace {

// The largest block size accepted, 4 MiB.
const int kMaxBlockSize = 4 * 1024 * 1024;

bool fits(const QByteArray &block, qint64 offset, qint64 width)
{
    // The check is done in 64 bits and rejects negative values. A zero width at offset == size
    // fits, so an empty text at the block's end passes.
    return offset >= 0 && width >= 0 && offset + width <= block.size();
}

void putFields(QByteArray &block, qint64 base, const QJsonObject &o, const QString &where)
{
    const QJsonObject ints = o.value(QStringLiteral("i32")).toObject();
    for (auto it = ints.begin(); it != ints.end(); ++it) {
        // Keys are decimal offsets relative to base. A key that is not a number parses as 0 and
        // writes at base.
        const qint64 at = base + it.key().toLongLong();
        if (!fits(block, at, 4)) {
            qWarning() << "Corsett: device-config.json:" << where << "i32 outside the block at" << at;
            continue;
        }
        // The value goes through double and qint64 and is cut to 32 bits, so both negative values
        // and values up to 2^32-1 are stored, low byte first; for example, -1 gives FF FF FF FF.
        const quint32 v = quint32(qint64(it.value().toDouble()));
        const unsigned char bytes[4] = {uchar(v), uchar(v >> 8), uchar(v >> 16), uchar(v >> 24)};
        std::memcpy(block.data() + at, bytes, 4);
    }
    const QJsonObject bytes = o.value(QStringLiteral("u8")).toObject();
    for (auto it = bytes.begin(); it != bytes.end(); ++it) {
        const qint64 at = base + it.key().toLongLong();
        if (!fits(block, at, 1)) {
            qWarning() << "Corsett: device-config.json:" << where << "u8 outside the block at" << at;
            continue;
        }
        // Only the low 8 bits are kept: 300 stores 44.
        block[int(at)] = char(it.value().toInt());
    }
    const QJsonObject texts = o.value(QStringLiteral("text")).toObject();
    for (auto it = texts.begin(); it != texts.end(); ++it) {
        const qint64 at = base + it.key().toLongLong();
        // Text is copied without a terminating zero; the zero fill supplies one only where the
        // next byte is left unwritten.
        const QByteArray text = it.value().toString().toUtf8();
        if (!fits(block, at, text.size())) {
            qWarning() << "Corsett: device-config.json:" << where << "text outside the block at" << at;
            continue;
        }
        std::memcpy(block.data() + at, text.constData(), size_t(text.size()));
    }
}

} // namespace

void Engine::loadConfigBlocks(const QString &file)
{
    QFile f(file);
    if (!f.exists())
        return;
    if (!f.open(QIODevice::ReadOnly)) {
        qWarning() << "Corsett: cannot read" << file;
        return;
    }
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(f.readAll(), &error);
    if (!json.isObject()) {
        qWarning() << "Corsett:" << file << error.errorString();
        return;
    }
    for (const QJsonValue &v : json.object().value(QStringLiteral("blocks")).toArray()) {
        const QJsonObject o = v.toObject();
        const QString device = o.value(QStringLiteral("device")).toString();
        // A missing command gives -1, which the check below rejects, just as it rejects an empty
        // device and a size of 0 or less, or above 4 MiB.
        const int command = o.value(QStringLiteral("command")).toInt(-1);
        const int size = o.value(QStringLiteral("size")).toInt();
        const QString where = QStringLiteral("%1/%2").arg(device, QString::number(command));
        if (device.isEmpty() || command < 0 || size <= 0 || size > kMaxBlockSize) {
            qWarning() << "Corsett: device-config.json: bad block" << where << size;
            continue;
        }
        QByteArray block(size, '\0');
        // Top-level fields are written first and the repeats after them, so a repeat overwrites a
        // top-level value at the same offset.
        putFields(block, 0, o, where);
        for (const QJsonValue &r : o.value(QStringLiteral("repeat")).toArray()) {
            const QJsonObject rep = r.toObject();
            const qint64 at = rep.value(QStringLiteral("at")).toInt();
            const qint64 stride = rep.value(QStringLiteral("stride")).toInt();
            const int count = qBound(0, rep.value(QStringLiteral("count")).toInt(), 4096);
            for (int i = 0; i < count; ++i)
                putFields(block, at + stride * i, rep, where);
        }
        QList<int> channels;
        if (o.contains(QStringLiteral("channels"))) {
            for (const QJsonValue &c : o.value(QStringLiteral("channels")).toArray())
                channels.append(c.toInt());
        } else {
            // Without channels the block is stored under its channel, or under -1 when that is
            // missing; -1 is the device-wide key.
            channels.append(o.value(QStringLiteral("channel")).toInt(-1));
        }
        for (int channel : channels)
            configBlocks.insert(configKey(command, device, channel), block);
    }
}

QByteArray Engine::configBlockFor(int command, const QString &deviceId, int channel) const
{
    // The channel's own block is used first, then the device-wide block under -1; with neither,
    // the result is an empty array.
    const auto own = configBlocks.constFind(configKey(command, deviceId, channel));
    if (own != configBlocks.constEnd())
        return own.value();
    return configBlocks.value(configKey(command, deviceId, -1));
}

int Engine::recordSizeOf(int command)
{
    // Only the decoder channel configuration has per-channel records inside a whole block; every
    // other command gives 0.
    return command == P_CLIENT_CFG_DECODER_CHANNEL ? P_CLIENT_DECODER_CHANNEL_CFG_SIZE : 0;
}

QByteArray Engine::recordOfChannel(int command, const QString &deviceId, int channel) const
{
    const int size = recordSizeOf(command);
    const auto own = configBlocks.constFind(configKey(command, deviceId, channel));
    // A channel's own block wins. Commands without a record size, and negative channels, go
    // through configBlockFor.
    if (own != configBlocks.constEnd() || size == 0 || channel < 0)
        return own != configBlocks.constEnd() ? own.value() : configBlockFor(command, deviceId, channel);
    const QByteArray whole = configBlocks.value(configKey(command, deviceId, -1));
    // Otherwise the record is cut out of the device-wide block: record size S and channel 2 give
    // bytes 2S up to 3S. A block too short for that gives a zero-filled record of size S.
    if (qint64(channel + 1) * size > whole.size())
        return QByteArray(size, '\0');
    return whole.mid(channel * size, size);
}

bool Engine::storeRecordOfChannel(int command, const QString &deviceId, int channel, const QByteArray &record)
{
    const int size = recordSizeOf(command);
    // Only channels 0..63 and a record of exactly the record size are accepted.
    if (size == 0 || channel < 0 || channel >= 64 || record.size() != size)
        return false;
    const bool kept = storeRecordBlock(command, deviceId, [&](QByteArray &whole) {
        // The whole block is padded with zeros up to 64 records before the channel's record is
        // replaced.
        if (whole.size() < 64 * size)
            whole.append(QByteArray(64 * size - whole.size(), '\0'));
        whole.replace(channel * size, size, record);
    });
    if (kept)
        configBlocks.remove(configKey(command, deviceId, channel));
    return kept;
}

} // namespace corsett
