// Device configuration blocks and their sizes per command, the channel title block and the name
// bitmap, the decoder split table, password change, media server and broadcast.
#include <QPainter>
#include <QTextCodec>
#include <QtTest>
#include <cstring>

#include "cclient.h"
#include "cdevicemanager.h"
#include "cerrormessager.h"
#include "cglobalregistry.h"
#include "cnode.h"
#include "corsett_control.h"
#include "helper_common.h"
#include "helper_loggedclient.h"
#include "modalseam.h"

namespace {

QStandardItem *findItemByText(QStandardItem *parent, const QString &id)
{
    for (int r = 0; r < parent->rowCount(); ++r) {
        QStandardItem *c = parent->child(r);
        if (c->data(NodeIdRole).toString() == id)
            return c;
        if (QStandardItem *deeper = findItemByText(c, id))
            return deeper;
    }
    return nullptr;
}

// The title block is 64 entries of 64 bytes each (4096 in all), so entry j starts at byte j * 64;
// entry 3, for example, is bytes 192 to 255. A block shorter than that gives a short or empty
// entry.
QByteArray titleEntry(const QByteArray &block, int entry) { return block.mid(entry * 64, 64); }

// A name in the device's encoding.
QByteArray gb(const QString &text) { return QTextCodec::codecForName("GB18030")->fromUnicode(text); }
} // namespace

// Every test shares one logged-in client from the fixture. State carries from one test to the
// next, so names changed for a test are put back at once, and the two tests that replace the
// organisation run last.
class TestDeviceConfig : public QObject
{
    Q_OBJECT
private slots:
    // A failed login stops the whole class, since every test needs the client.
    void initTestCase() { QVERIFY(m_fixture.setUp()); }
    void cleanupTestCase() { m_fixture.tearDown(); }
    // Clearing the recorded SDK calls and modal requests before each test makes every calls()
    // count and first() refer only to the running test.
    void init()
    {
        CorsettControl::clearCalls();
        ModalSeam::clearRequests();
    }

    void splitMode_data();
    void splitMode();
    void decoderChannelSizes_data();
    void decoderChannelSizes();
    void genericCallsPassThrough();
    void titlesOfChannels();
    void titlesOfDigitalChannels();
    void titleBlockBoundedAndCut_data();
    void titleBlockBoundedAndCut();
    void singleChannelTitleAndBitmap();
    void titleOfUnknownOrEmptyTree();
    void refusedTitlesAreShown();
    void titleAtAnyResolution_data();
    void titleAtAnyResolution();
    void bitmapPacking_data();
    void bitmapPacking();
    void password_data();
    void password();
    void mediaServer();
    void broadcast();
    void broadcastStopsTalkFirst();
    void channelBlocksWrittenBack_data();
    void channelBlocksWrittenBack();
    void titlesOfADeviceThatGrew(); // replaces the organisation and reads it again
    void titleBlockOfSeventyChannels(); // replaces the organisation: keep it last

private:
    LoggedClientFixture m_fixture;
};

void TestDeviceConfig::splitMode_data()
{
    QTest::addColumn<int>("windows");
    QTest::addColumn<int>("mode");
    // Window count to split mode: 0 and 1 give 1, up to 4 gives 2, up to 8 gives 3, 9 alone gives
    // 4, up to 16 gives 5, up to 25 gives 6, and more give 7. A negative count falls back to mode
    // 1. Each pair sits at the edge of a range.
    const int table[][2] = {{0, 1}, {1, 1}, {2, 2}, {4, 2}, {5, 3}, {8, 3}, {9, 4}, {10, 5},
                            {16, 5}, {17, 6}, {25, 6}, {26, 7}, {64, 7}, {-3, 1}};
    for (const auto &row : table)
        QTest::addRow("%d windows", row[0]) << row[0] << row[1];
}

void TestDeviceConfig::splitMode()
{
    QFETCH(int, windows);
    QFETCH(int, mode);
    // The split mode is sent as one SetDeviceConfig call. Its arguments are the command (13), the
    // device id, the channel (0) and, at index 4, the size of the record (8 bytes).
    QCOMPARE(client()->setDecoderSplitMode(QStringLiteral("D1001"), windows, 3), 0);
    const auto calls = CorsettControl::calls(QStringLiteral("P_Client_SetDeviceConfig"));
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.first().args.at(0), QStringLiteral("13"));
    QCOMPARE(calls.first().args.at(2), QStringLiteral("0"));
    QCOMPARE(calls.first().args.at(4), QStringLiteral("8"));
    const QByteArray rec = CorsettControl::configBlock(13, QStringLiteral("D1001"), 0);
    QCOMPARE(rec.size(), 8);
    // The record is two 32-bit integers in native byte order: the mode taken from the window
    // count, then the last argument of setDecoderSplitMode (3) unchanged. memcpy reads them
    // without relying on the alignment of the buffer.
    int32_t fields[2];
    std::memcpy(fields, rec.constData(), 8);
    QCOMPARE(fields[0], mode);
    QCOMPARE(fields[1], 3);
}

void TestDeviceConfig::decoderChannelSizes_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("size");
    QTest::newRow("channel 3") << 3 << 19356;
    QTest::newRow("channel 0") << 0 << 19356;
    // Channel -1 means every channel at once: 64 × 19356 = 1238784 bytes.
    QTest::newRow("all channels") << -1 << 1238784;
}

void TestDeviceConfig::decoderChannelSizes()
{
    QFETCH(int, channel);
    QFETCH(int, size);
    // Filling with 0x5a lets the read-back comparison tell the written bytes from the zeroed
    // receive buffer.
    QByteArray buffer(size, '\x5a');
    QCOMPARE(client()->setDecoderChannelConfig(QStringLiteral("D1001"), channel, buffer.constData()), 0);
    QByteArray back(size, '\0');
    QVERIFY(client()->getDecoderChannelConfig(QStringLiteral("D1001"), channel, back.data()) >= 0);
    QCOMPARE(back, buffer);
    const auto set = CorsettControl::calls(QStringLiteral("P_Client_SetDeviceConfig"));
    const auto get = CorsettControl::calls(QStringLiteral("P_Client_GetDeviceConfig"));
    // The decoder channel block goes out as command 12 with the byte count at index 4. The read's
    // wait flag at index 6 is 0.
    QCOMPARE(set.first().args.at(0), QStringLiteral("12"));
    QCOMPARE(set.first().args.at(4).toInt(), size);
    QCOMPARE(set.first().args.at(5), QStringLiteral("0"));
    QCOMPARE(get.first().args.at(4).toInt(), size);
    QCOMPARE(get.first().args.at(6), QStringLiteral("0"));
}

void TestDeviceConfig::genericCallsPassThrough()
{
    // Alarm blocks of the configuration pages: command, channel and size go through unchanged.
    const int blocks[][2] = {{5, 2144}, {6, 1884}, {7, 1888}, {8, 1888}, {10, 1888}};
    for (const auto &b : blocks) {
        // Each block is filled with its own command number, so a block mixed up with another would
        // fail the comparison.
        QByteArray data(b[1], char(b[0]));
        QCOMPARE(client()->setDeviceConfig(QStringLiteral("D1002"), 1, b[0], data.constData(), data.size()), 0);
        QByteArray back(b[1], '\0');
        int32_t returned = 0;
        // getDeviceConfig returns the byte count and also stores it through the returned pointer.
        // Both must equal the size that was written.
        QCOMPARE(client()->getDeviceConfig(QStringLiteral("D1002"), 1, b[0], back.data(), back.size(), &returned, 1),
                 b[1]);
        QCOMPARE(back, data);
        QCOMPARE(returned, b[1]);
        const auto get = CorsettControl::calls(QStringLiteral("P_Client_GetDeviceConfig")).last();
        QCOMPARE(get.args.at(6), QStringLiteral("1")); // wait flag passed on
    }
    // SDK failures come back unchanged.
    CorsettControl::scriptResult(QStringLiteral("P_Client_SetDeviceConfig"), -77);
    QCOMPARE(client()->setDeviceConfig(QStringLiteral("D1002"), 1, 5, "x", 1), -77);
}

void TestDeviceConfig::titlesOfChannels()
{
    // For a multi-channel device the titles go out as one write: command 2 on channel -1 with the
    // full 4096-byte block.
    QCOMPARE(client()->setChannelTitleOsd(QStringLiteral("D1002")), 0);
    const auto calls = CorsettControl::calls(QStringLiteral("P_Client_SetDeviceConfig"));
    QCOMPARE(calls.size(), 1); // not a single-channel device: no bitmap
    QCOMPARE(calls.first().args.at(0), QStringLiteral("2"));
    QCOMPARE(calls.first().args.at(2), QStringLiteral("-1"));
    QCOMPARE(calls.first().args.at(4), QStringLiteral("4096"));
    const QByteArray block = CorsettControl::configBlock(2, QStringLiteral("D1002"), -1);
    QCOMPARE(block.size(), 4096);
    // In the device's encoding, GB18030, whatever the local one: 前方 is c7 b0 b7 bd.
    QCOMPARE(titleEntry(block, 0).left(5), QByteArray::fromHex("c7b0b7bd00"));
    // Each of the four channels' names fills the start of its entry in GB18030, and the rest of
    // the 64 bytes is zero.
    for (int j = 0; j < 4; ++j) {
        const QByteArray expected = gb(CDeviceManager::getDevice(QStringLiteral("D1002"))->getChannel(j, KindChannel)->name());
        QCOMPARE(titleEntry(block, j).left(expected.size()), expected);
        QCOMPARE(titleEntry(block, j).mid(expected.size()), QByteArray(64 - expected.size(), '\0'));
    }
    // Entries past the device's channels are left all zero.
    for (int j = 4; j < 64; ++j)
        QCOMPARE(titleEntry(block, j), QByteArray(64, '\0'));

    // A department item writes the titles of every device below it.
    CorsettControl::clearCalls();
    // The first top-level item of the live tree is a department. More than three writes show that
    // several devices below it were written.
    QStandardItem *top = client()->liveTreeModel()->item(0);
    QCOMPARE(client()->writeChannelTitles(top), 0);
    QVERIFY(CorsettControl::calls(QStringLiteral("P_Client_SetDeviceConfig")).size() > 3);
    // A null item writes nothing and answers -1.
    QCOMPARE(client()->writeChannelTitles(nullptr), -1);
}

// A device that refuses the titles (offline) is not taken as written: its code is shown. For a
// department, one box names each device that refused with its own code.
void TestDeviceConfig::refusedTitlesAreShown()
{
    // sig_showError carries the refused code as its first argument.
    QSignalSpy shown(CErrorMessager::instance(), &CErrorMessager::sig_showError);
    CorsettControl::scriptResult(QStringLiteral("P_Client_SetDeviceConfig"), -114);
    // setChannelTitleOsd still answers 0 when the write is refused. The refusal is reported only
    // through the one error signal.
    QCOMPARE(client()->setChannelTitleOsd(QStringLiteral("D1002")), 0);
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.first().first().toInt(), -114);

    shown.clear();
    ModalSeam::clearRequests();
    CorsettControl::clearCalls();
    // The two scripted codes are taken in order by the first two writes, so two different devices
    // refuse, each with its own code.
    CorsettControl::scriptResult(QStringLiteral("P_Client_SetDeviceConfig"), -114);
    CorsettControl::scriptResult(QStringLiteral("P_Client_SetDeviceConfig"), -115);
    // For a department the first refusal's code is returned. Instead of one signal per device, a
    // single modal box lists every refusal.
    QCOMPARE(client()->writeChannelTitles(client()->liveTreeModel()->item(0)), -114);
    const QList<CorsettControl::Call> writes = CorsettControl::calls(QStringLiteral("P_Client_SetDeviceConfig"));
    QVERIFY(writes.size() > 3);
    QCOMPARE(shown.count(), 0);
    QCOMPARE(ModalSeam::requests().size(), 1);
    const QString told = ModalSeam::requests().first().text;
    // Argument 1 of a write is the device id. Its display name must appear in the box before that
    // device's code, and the first device's entry must come before the second's.
    const QString first = CDeviceManager::getDeviceName(writes.at(0).args.value(1));
    const QString second = CDeviceManager::getDeviceName(writes.at(1).args.value(1));
    QVERIFY(first != second);
    QVERIFY2(told.contains(first) && told.contains("-114") && told.contains(second) && told.contains("-115")
                 && told.indexOf(first) < told.indexOf("-114") && told.indexOf("-114") < told.indexOf(second),
             qPrintable(told));

    shown.clear();
    CorsettControl::clearCalls();
    // The scripted codes have been used up, so this write succeeds and nothing is shown.
    QCOMPARE(client()->setChannelTitleOsd(QStringLiteral("D1002")), 0);
    QCOMPARE(shown.count(), 0);
}

void TestDeviceConfig::titlesOfDigitalChannels()
{
    // Four analog channels numbered 0 to 3, two digital ones numbered 4 and 5: only the digital
    // names are sent, in entries 0 and 1.
    CDevice *device = CDeviceManager::getDevice(QStringLiteral("D2004"));
    // D2004 has two digital channels. Their names are read with KindDigitalChannel under numbers 4
    // and 5, yet they land in entries 0 and 1.
    QCOMPARE(device->digitalChannelCount(), 2);
    QCOMPARE(client()->setChannelTitleOsd(QStringLiteral("D2004")), 0);
    const QByteArray block = CorsettControl::configBlock(2, QStringLiteral("D2004"), -1);
    QCOMPARE(block.size(), 4096);
    const QByteArray names[] = {gb(device->getChannel(4, KindDigitalChannel)->name()),
                                gb(device->getChannel(5, KindDigitalChannel)->name())};
    for (int j = 0; j < 2; ++j) {
        // A non-empty name keeps the comparison from passing on an all-zero entry.
        QVERIFY(!names[j].isEmpty());
        QCOMPARE(titleEntry(block, j), names[j] + QByteArray(64 - names[j].size(), '\0'));
    }
    for (int j = 2; j < 64; ++j)
        QCOMPARE(titleEntry(block, j), QByteArray(64, '\0'));
}

void TestDeviceConfig::titleBlockBoundedAndCut_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("entry");
    // Counted in GB18030: two bytes for 北, four for 😀.
    const QString bei = QStringLiteral("北");
    const QString smile = QString::fromUtf8("😀");
    // 70 single-byte characters are cut to 64 bytes with no terminating zero.
    QTest::newRow("70 bytes") << QString(70, QLatin1Char('N')) << QByteArray(64, 'N');
    // 2 + 31 × 2 = 64 bytes fill the entry exactly, so no terminator follows.
    QTest::newRow("64 bytes, two-byte last") << "AB" + bei.repeated(31) << gb("AB" + bei.repeated(31));
    // 1 + 32 × 2 = 65 bytes. The last 北 would span bytes 63 and 64, so it is dropped: 63 bytes of
    // text and one zero.
    QTest::newRow("65 bytes, two-byte across the end") << "A" + bei.repeated(32)
                                                        << gb("A" + bei.repeated(31)) + QByteArray(1, '\0');
    // 3 + 16 × 4 = 67 bytes. The 16th emoji would span bytes 63 to 66, so 15 remain: 63 bytes and
    // one zero.
    QTest::newRow("67 bytes, four-byte across the end") << "ABC" + smile.repeated(16)
                                                         << gb("ABC" + smile.repeated(15)) + QByteArray(1, '\0');
}

void TestDeviceConfig::titleBlockBoundedAndCut()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, entry);
    // Guards the data rows themselves: each expected entry must be exactly 64 bytes.
    QCOMPARE(entry.size(), 64);
    CDevice *device = CDeviceManager::getDevice(QStringLiteral("D1003"));
    CChannel *first = device->getChannel(0, KindChannel);
    const QString oldName = first->name();
    // The name is changed only around the one write and put back at once. The recorded block keeps
    // what was sent.
    first->setName(name);
    client()->setChannelTitleOsd(QStringLiteral("D1003"));
    first->setName(oldName);
    const QByteArray block = CorsettControl::configBlock(2, QStringLiteral("D1003"), -1);
    // Cut to the 64 bytes of the entry between characters, no terminating zero when full; the
    // next entry untouched by it.
    QCOMPARE(titleEntry(block, 0), entry);
    // Entry 1 still starts with channel 1's own name, so the over-long name did not spill past
    // byte 63.
    QCOMPARE(titleEntry(block, 1).left(1), gb(device->getChannel(1, KindChannel)->name()).left(1));
}

void TestDeviceConfig::singleChannelTitleAndBitmap()
{
    CDevice *device = CDeviceManager::getDevice(QStringLiteral("D1004"));
    const QString oldName = device->name();
    device->setName(QStringLiteral("Gate"));
    // A single-channel device takes its title from the device name, not the channel name. It gets
    // two writes: the title block, then a name bitmap.
    QCOMPARE(client()->setChannelTitleOsd(QStringLiteral("D1004")), 0);
    device->setName(oldName);
    const auto calls = CorsettControl::calls(QStringLiteral("P_Client_SetDeviceConfig"));
    QCOMPARE(calls.size(), 2);
    // The bitmap is command 18 on channel 0, with 36872 bytes: an 8-byte header and the bitmap
    // area.
    QCOMPARE(calls.at(1).args.at(0), QStringLiteral("18"));
    QCOMPARE(calls.at(1).args.at(2), QStringLiteral("0"));
    QCOMPARE(calls.at(1).args.at(4), QStringLiteral("36872"));
    QCOMPARE(titleEntry(CorsettControl::configBlock(2, QStringLiteral("D1004"), -1), 0).left(5),
             QByteArray("Gate\0", 5));
    const QByteArray bitmap = CorsettControl::configBlock(18, QStringLiteral("D1004"), 0);
    QCOMPARE(bitmap.size(), 36872);
    // The header holds width and height as two 32-bit integers. "Gate" is 4 characters of 16
    // pixels, so 64 × 24.
    int32_t size[2];
    std::memcpy(size, bitmap.constData(), 8);
    QCOMPARE(size[0], 64);
    QCOMPARE(size[1], 24);
    // 64 x 24 / 8 = 192 bytes of bitmap; everything after them stays zero.
    QCOMPARE(bitmap.mid(8 + 192), QByteArray(36872 - 8 - 192, '\0'));
    // Decoded, the bitmap is the name as drawn in its font without smoothing: every pixel of
    // every letter, and nothing else.
    QImage drawn(64, 24, QImage::Format_RGB32);
    drawn.fill(Qt::white);
    {
        QPainter p(&drawn);
        // The reference drawing uses the same font, size and weight, with smoothing off, at the
        // top left of a white 64 × 24 image.
        QFont font(QStringLiteral("宋体"), 12, 60);
        font.setStyleStrategy(QFont::NoAntialias);
        p.setRenderHint(QPainter::TextAntialiasing, false);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(drawn.rect(), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Gate"));
    }
    int ink = 0, sentInk = 0, missing = 0, extra = 0;
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 64; ++x) {
            const int bit = y * 64 + x;
            // Bits run row by row, most significant bit first in each byte, after the 8-byte
            // header. Pixel (9, 0) is bit 9: byte 8 + 1, mask 0x80 >> 1 = 0x40.
            const bool sent = uchar(bitmap.at(8 + bit / 8)) & (0x80u >> (bit % 8));
            // Any pixel that is not pure white counts as a pixel of the letters.
            const bool letter = drawn.pixel(x, y) != qRgb(255, 255, 255);
            ink += letter;
            sentInk += sent;
            missing += letter && !sent;
            extra += sent && !letter;
        }
    }
    const QString seen = QStringLiteral("%1 pixels of the letters, %2 sent, %3 missing, %4 not of the letters")
                             .arg(ink).arg(sentInk).arg(missing).arg(extra);
    // More than 50 pixels of ink show the font actually drew something, so zero missing and zero
    // extra is not met by two blank images.
    QVERIFY2(ink > 50, qPrintable(seen));
    QVERIFY2(missing == 0 && extra == 0, qPrintable(seen));

    // A name longer than its entry: the entry holds 32 of its 40 characters (two bytes each in
    // GB18030), and the bitmap shows those 32.
    const QString bei = QStringLiteral("北");
    device->setName(bei.repeated(40));
    QCOMPARE(client()->setChannelTitleOsd(QStringLiteral("D1004")), 0);
    device->setName(oldName);
    QCOMPARE(titleEntry(CorsettControl::configBlock(2, QStringLiteral("D1004"), -1), 0), gb(bei.repeated(32)));
    std::memcpy(size, CorsettControl::configBlock(18, QStringLiteral("D1004"), 0).constData(), 8);
    // The width follows the characters kept: 32 × 16 = 512 pixels.
    QCOMPARE(size[0], 32 * 16);
}

void TestDeviceConfig::titleOfUnknownOrEmptyTree()
{
    // An unknown device id still answers 0 and sends nothing.
    QCOMPARE(client()->setChannelTitleOsd(QStringLiteral("NO-SUCH")), 0);
    QVERIFY(CorsettControl::calls(QStringLiteral("P_Client_SetDeviceConfig")).isEmpty());
}

// A scaled screen (120 dpi, 144 dpi) draws the name bitmap pixel for pixel as 96 dpi does, every
// character inside its 16 x 24 cell.
void TestDeviceConfig::titleAtAnyResolution_data()
{
    QTest::addColumn<int>("dpi");
    QTest::newRow("120 dpi (125 %)") << 120;
    QTest::newRow("144 dpi (150 %)") << 144;
}

void TestDeviceConfig::titleAtAnyResolution()
{
    QFETCH(int, dpi);
    const QString name = QString::fromUtf8("东门停车场摄像机");
    // renderTitle gives 16 × 24 pixels per character, so these 8 characters make a 128 × 24 image.
    const QImage plain = CClient::renderTitle(name, 96).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(plain.size(), QSize(16 * name.size(), 24));
    // Every 16-pixel cell must hold at least one pure-black pixel. This catches a glyph drawn
    // outside its cell or not drawn at all.
    for (int cell = 0; cell < name.size(); ++cell) {
        bool ink = false;
        for (int y = 0; y < 24 && !ink; ++y)
            for (int x = cell * 16; x < cell * 16 + 16 && !ink; ++x)
                ink = plain.pixel(x, y) == qRgb(0, 0, 0);
        QVERIFY2(ink, qPrintable(QString("character %1 has no ink").arg(cell)));
    }
    // At a scaled dpi the image must keep the same size and match the 96 dpi image in every pixel.
    const QImage scaled = CClient::renderTitle(name, dpi).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(scaled.size(), plain.size());
    int differing = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < plain.width(); ++x)
            differing += scaled.pixel(x, y) != plain.pixel(x, y);
    QCOMPARE(differing, 0);
}

void TestDeviceConfig::bitmapPacking_data()
{
    QTest::addColumn<int>("chars");
    QTest::addColumn<QList<QPoint>>("ink");
    // The four corners of one 16 × 24 cell test the first and last bit of the first and last row.
    QTest::newRow("corners of one cell") << 1 << QList<QPoint>{{0, 0}, {15, 0}, {0, 23}, {15, 23}};
    // The image is 32 wide. (16, 1) is bit 48: byte 6, mask 0x80. (23, 1) is bit 55: byte 6, mask
    // 0x01. (24, 1) is bit 56: byte 7, mask 0x80. Together they cross a byte boundary.
    QTest::newRow("second cell, row 1") << 2 << QList<QPoint>{{16, 1}, {23, 1}, {24, 1}};
    QTest::newRow("blank") << 3 << QList<QPoint>{};
}

void TestDeviceConfig::bitmapPacking()
{
    QFETCH(int, chars);
    QFETCH(QList<QPoint>, ink);
    QImage image(16 * chars, 24, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (const QPoint &p : ink)
        image.setPixel(p, qRgb(0, 0, 0));
    // Near-black is not ink.
    image.setPixel(image.width() - 2, 12, qRgb(0, 0, 1));
    TitleBitmapBlock block;
    // Filling with 0xff means any byte packTitleBitmap leaves unwritten shows up in the width,
    // height or tail checks.
    std::memset(&block, 0xff, sizeof(block));
    CClient::packTitleBitmap(image, &block);
    QCOMPARE(block.nWidth, 16 * chars);
    QCOMPARE(block.nHeight, 24);
    const int width = 16 * chars;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < width; ++x) {
            const int bit = y * width + x;
            const bool set = block.bitmap[bit / 8] & (0x80 >> (bit % 8));
            // Exactly the listed points are set. The near-black pixel must stay clear.
            QCOMPARE(set, ink.contains(QPoint(x, y)));
        }
    // Bytes past the packed pixels must be zeroed; for 3 characters they start at 48 × 24 / 8 =
    // 144.
    for (size_t i = size_t(width * 24 / 8); i < sizeof(block.bitmap); ++i)
        QCOMPARE(int(block.bitmap[i]), 0);
}

void TestDeviceConfig::password_data()
{
    QTest::addColumn<QString>("oldPassword");
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<int>("scripted");
    QTest::addColumn<int>("expected");
    // A negative scripted code must be returned unchanged.
    QTest::newRow("sdk -6") << "x" << "y" << -6 << -6;
    QTest::newRow("sdk -21") << "x" << "y" << -21 << -21;
    QTest::newRow("sdk -22") << "x" << "y" << -22 << -22;
    // The scripted value 1 scripts nothing. The password really changes, then is changed back.
    QTest::newRow("changed and back") << "admin123" << "admin456" << 1 << 0;
}

void TestDeviceConfig::password()
{
    QFETCH(QString, oldPassword);
    QFETCH(QString, newPassword);
    QFETCH(int, scripted);
    QFETCH(int, expected);
    // Only the failure rows script a result. The success row runs against the real answer.
    if (scripted <= 0)
        CorsettControl::scriptResult(QStringLiteral("P_Client_ModifyPassword"), scripted);
    QCOMPARE(client()->modifyPassword(oldPassword, newPassword), expected);
    // Changing back leaves the account as it was for the tests that follow.
    if (scripted > 0)
        QCOMPARE(client()->modifyPassword(newPassword, oldPassword), 0);
    // The call log never holds a password.
    for (const auto &c : CorsettControl::calls(QStringLiteral("P_Client_ModifyPassword")))
        QVERIFY(!c.args.join(' ').contains(oldPassword));
}

void TestDeviceConfig::mediaServer()
{
    // The zeroed buffer ends the address string for the QByteArray comparison.
    char address[64] = {};
    int32_t port = 0;
    QCOMPARE(client()->getMtsInfo(QStringLiteral("D1001"), address, &port), 0);
    QCOMPARE(QByteArray(address), QByteArray("127.0.0.1"));
    QCOMPARE(port, 554);
    // A device that does not exist gives a negative answer.
    QVERIFY(client()->getMtsInfo(QStringLiteral("NOPE"), address, &port) < 0);
}

void TestDeviceConfig::broadcast()
{
    // The device list goes to the SDK as one comma-separated argument. A handle above zero means
    // the broadcast started.
    const int handle = client()->startBroadcast(QStringLiteral("D1001,D1002"));
    QVERIFY(handle > 0);
    QCOMPARE(CorsettControl::calls(QStringLiteral("P_Client_StartBroadcast")).first().args,
             QStringList{"D1001,D1002"});
    // No talk is active, so starting a broadcast does not stop one.
    QVERIFY(CorsettControl::calls(QStringLiteral("P_Client_StopTalk")).isEmpty());
    QCOMPARE(client()->stopBroadcast(handle), 0);
    QCOMPARE(CorsettControl::calls(QStringLiteral("P_Client_StopBroadcast")).first().args,
             QStringList{QString::number(handle)});
}

void TestDeviceConfig::broadcastStopsTalkFirst()
{
    CGlobalRegistry *reg = CGlobalRegistry::instance();
    CDevice *device = CDeviceManager::getDevice(QStringLiteral("D1002"));

    // Stopping the talk fails: the error is shown and no broadcast starts.
    reg->m_talkDeviceId = QStringLiteral("D1002");
    device->talking = true;
    device->talkHandle = 7;
    CorsettControl::scriptResult(QStringLiteral("P_Client_StopTalk"), -9);
    // A failed StopTalk makes startBroadcast answer -1. The talk state stays as it was, and one
    // critical box is shown.
    QCOMPARE(client()->startBroadcast(QStringLiteral("D1001")), -1);
    QVERIFY(CorsettControl::calls(QStringLiteral("P_Client_StartBroadcast")).isEmpty());
    QVERIFY(device->talking);
    QCOMPARE(ModalSeam::requests().size(), 1);
    QCOMPARE(ModalSeam::requests().first().icon, QMessageBox::Critical);

    // It stops: the talk state is cleared, then the broadcast starts.
    CorsettControl::clearCalls();
    CorsettControl::scriptResult(QStringLiteral("P_Client_StopTalk"), 0);
    const int handle = client()->startBroadcast(QStringLiteral("D1001"));
    QVERIFY(handle > 0);
    // StopTalk is given the device's talk handle.
    QCOMPARE(CorsettControl::calls(QStringLiteral("P_Client_StopTalk")).first().args, QStringList{"7"});
    QStringList order;
    // The unfiltered call log keeps calls in order, so it shows StopTalk coming before
    // StartBroadcast.
    for (const auto &c : CorsettControl::calls())
        order << c.function;
    QVERIFY(order.indexOf("P_Client_StopTalk") < order.indexOf("P_Client_StartBroadcast"));
    QVERIFY(!device->talking);
    QCOMPARE(device->talkHandle, 0);
    QVERIFY(reg->m_talkDeviceId.isEmpty());
    // The broadcast is stopped so later tests start without one.
    client()->stopBroadcast(handle);
}

void TestDeviceConfig::channelBlocksWrittenBack_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QList<int>>("stored");     // channels that hold a block 16
    QTest::addColumn<int>("firstRead");         // scripted result of channel 0's read, 1: none
    QTest::addColumn<QList<int>>("written");
    QTest::addColumn<int>("shortChannel");      // a channel whose block answers 100 bytes, -1: none
    QTest::addColumn<bool>("firstWriteRefused");
    QTest::newRow("every channel") << "D1002" << QList<int>{0, 1, 2, 3} << 1 << QList<int>{0, 1, 2, 3} << -1 << false;
    // The failed read of channel 0 leaves only channels 1 to 3 to write back.
    QTest::newRow("channel 0 read fails") << "D1003" << QList<int>{0, 1, 2, 3} << -114 << QList<int>{1, 2, 3} << -1
                                          << false;
    QTest::newRow("empty reads are not written") << "D2004" << QList<int>{1, 3, 4} << 1 << QList<int>{1, 3, 4} << -1
                                                 << false;
    // Written back, a short answer would replace the rest of the device's block with zeros.
    QTest::newRow("short reads are not written") << "D1002" << QList<int>{0, 2, 3} << 1 << QList<int>{0, 2, 3} << 1
                                                 << false;
    QTest::newRow("a refused write is not counted") << "D1002" << QList<int>{0, 1, 2, 3} << 1 << QList<int>{0, 1, 2, 3}
                                                    << -1 << true;
    QTest::newRow("unknown device") << "NOPE" << QList<int>{} << 1 << QList<int>{} << -1 << false;
}

void TestDeviceConfig::channelBlocksWrittenBack()
{
    QFETCH(QString, device);
    QFETCH(QList<int>, stored);
    QFETCH(int, firstRead);
    QFETCH(QList<int>, written);
    QFETCH(int, shortChannel);
    QFETCH(bool, firstWriteRefused);
    // Each stored channel gets 360 bytes of its own letter ('a' + channel), so a block written to
    // the wrong channel is caught.
    for (int ch : stored) {
        QByteArray block(360, char('a' + ch));
        QCOMPARE(client()->setDeviceConfig(device, ch, 16, block.constData(), block.size()), 0);
    }
    if (shortChannel >= 0)
        QCOMPARE(client()->setDeviceConfig(device, shortChannel, 16, QByteArray(100, 's').constData(), 100), 0);
    // Calls are cleared so only the reads and writes made by rewriteChannelBlocks are counted.
    CorsettControl::clearCalls();
    if (firstRead != 1)
        CorsettControl::scriptResult(QStringLiteral("P_Client_GetDeviceConfig"), firstRead);
    if (firstWriteRefused)
        CorsettControl::scriptResult(QStringLiteral("P_Client_SetDeviceConfig"), -114);

    // The answer is the number of channels written successfully, one less when the first write is
    // refused. An unknown device answers -1.
    QCOMPARE(client()->rewriteChannelBlocks(device), device == "NOPE" ? -1 : written.size() - (firstWriteRefused ? 1 : 0));

    const auto reads = CorsettControl::calls(QStringLiteral("P_Client_GetDeviceConfig"));
    const int count = client()->getChannelCount(device);
    // Every channel is read once, even those that are not written back. The unknown device's count
    // of -1 gives no reads.
    QCOMPARE(reads.size(), qMax(0, count));
    for (int i = 0; i < reads.size(); ++i) {
        const QStringList &a = reads.at(i).args;
        // Each read is command 16 for channel i, asking 360 bytes with wait flag 0.
        QCOMPARE((QStringList{a.at(0), a.at(1), a.at(2), a.at(4), a.at(6)}),
                 (QStringList{"16", device, QString::number(i), "360", "0"}));
    }
    QList<int> writes;
    for (const auto &c : CorsettControl::calls(QStringLiteral("P_Client_SetDeviceConfig"))) {
        QCOMPARE(c.args.at(0), QStringLiteral("16"));
        QCOMPARE(c.args.at(4), QStringLiteral("360"));
        writes << c.args.at(2).toInt();
    }
    QCOMPARE(writes, written);
    // What went back is what was read.
    for (int ch : written)
        QCOMPARE(CorsettControl::configBlock(16, device, ch), QByteArray(360, char('a' + ch)));
}

// A one-channel device that the server then reports with three channels: "Sync channel name"
// writes each channel's title in its entry, with no title bitmap, where the device's name went
// over entry 0 and zeros over the others; the live tree shows its three channels.
void TestDeviceConfig::titlesOfADeviceThatGrew()
{
    // Builds an organisation with one department and device D1001, whose channel count and
    // channels Lane1 to LaneN follow the argument.
    auto orgWith = [](int channels) {
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Organization grade=\"1\" id=\"1\">"
                         "<Department id=\"1\" type=\"0\" name=\"HQ\" coding=\"0001\">"
                         "<Device id=\"D1001\" type=\"1\" model=\"NVR\" manufacturer=\"1\" ip=\"10.0.0.9\" title=\"Growing\" "
                         "desc=\"\" channel=\"" + QByteArray::number(channels) + "\" alertout=\"0\" alert=\"0\" port=\"9001\" "
                         "coding=\"000101\" typeid=\"1\" rights=\"9001:1,2,3\">";
        for (int n = 1; n <= channels; ++n)
            xml += "<Channel num=\"" + QByteArray::number(n) + "\" type=\"0\" id=\"GRC" + QByteArray::number(n)
                   + "\" camera=\"GRC" + QByteArray::number(n) + "\" title=\"Lane" + QByteArray::number(n) + "\"/>";
        return xml + "</Device></Department></Organization>";
    };
    QByteArray one = orgWith(1);
    // onUpdateOrganization replaces the organisation. With one channel, D1001 counts as a
    // single-channel device.
    client()->onUpdateOrganization(one.data(), one.size());
    QVERIFY(CDeviceManager::getDevice(QStringLiteral("D1001"))->isSingleChannel());
    QByteArray three = orgWith(3);
    client()->onUpdateOrganization(three.data(), three.size());
    // After the organisation with three channels, the device's live-tree item has a row for each
    // channel.
    QStandardItem *device = CDeviceManager::getDevice(QStringLiteral("D1001"))->item(SlotLive);
    QCOMPARE(device->rowCount(), 3);
    CorsettControl::clearCalls();
    QCOMPARE(client()->setChannelTitleOsd(QStringLiteral("D1001")), 0);
    const auto calls = CorsettControl::calls(QStringLiteral("P_Client_SetDeviceConfig"));
    QCOMPARE(calls.size(), 1); // the titles, no bitmap
    const QByteArray block = CorsettControl::configBlock(2, QStringLiteral("D1001"), -1);
    QCOMPARE(block.size(), 4096);
    // Entries 0 to 2 hold Lane1 to Lane3, each padded with zeros to 64 bytes.
    for (int j = 0; j < 3; ++j) {
        const QByteArray name = "Lane" + QByteArray::number(j + 1);
        QCOMPARE(titleEntry(block, j), name + QByteArray(64 - name.size(), '\0'));
    }
    client()->updateDeviceInfo();
}

void TestDeviceConfig::titleBlockOfSeventyChannels()
{
    // A device that reports 70 channels still fills only the 64 entries of the block (a known
    // device id, so that the stand-in keeps what it is sent).
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Organization grade=\"1\" id=\"1\">"
                     "<Department id=\"1\" type=\"0\" name=\"HQ\" coding=\"0001\">"
                     "<Device id=\"D1001\" type=\"1\" model=\"NVR\" manufacturer=\"1\" ip=\"10.0.0.9\" title=\"Big\" "
                     "desc=\"\" channel=\"70\" alertout=\"0\" alert=\"0\" port=\"9001\" coding=\"000101\" typeid=\"1\" "
                     "rights=\"9001:1\">";
    for (int n = 1; n <= 70; ++n)
        xml += "<Channel num=\"" + QByteArray::number(n) + "\" type=\"0\" id=\"DXC" + QByteArray::number(n)
               + "\" camera=\"DXC" + QByteArray::number(n) + "\" title=\"Cam" + QByteArray::number(n) + "\"/>";
    xml += "</Device></Department></Organization>";
    client()->onUpdateOrganization(xml.data(), xml.size());
    // The organisation with 70 channels is taken in, so the device counts 70.
    QCOMPARE(client()->getChannelCount(QStringLiteral("D1001")), 70);
    CorsettControl::clearCalls();
    QCOMPARE(client()->setChannelTitleOsd(QStringLiteral("D1001")), 0);
    const auto calls = CorsettControl::calls(QStringLiteral("P_Client_SetDeviceConfig"));
    // Even with 70 channels it stays one 4096-byte write, with no bitmap.
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.first().args.at(4), QStringLiteral("4096"));
    const QByteArray block = CorsettControl::configBlock(2, QStringLiteral("D1001"), -1);
    QCOMPARE(block.size(), 4096);
    // Entries 0 to 63 hold Cam1 to Cam64. Cam65 to Cam70 have no room in the block.
    for (int j = 0; j < 64; ++j) {
        const QByteArray name = "Cam" + QByteArray::number(j + 1);
        QCOMPARE(titleEntry(block, j), name + QByteArray(64 - name.size(), '\0'));
    }
    client()->updateDeviceInfo();
}

QTEST_MAIN(TestDeviceConfig)
#include "tst_deviceconfig.moc"
