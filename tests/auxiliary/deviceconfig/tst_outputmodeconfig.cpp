// The OSD overlay page: the date-and-time text, box positions in 1/8192 of the preview, the
// title bitmap, fetch, drag and apply against the stand-in's blocks.
#include <QtTest>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTextCodec>

#include "cdeviceconfigcommoninfo.h"
#include "cinitlanguage.h"
#include "corsett_control.h"
#include "coutputmodeconfig.h"
#include "coverplayosdwidget.h"
#include "helper_configfixture.h"
#include "helper_contrast.h"
#include "modalseam.h"
#include "textbytes.h"
#include "shippedskin.h"
#include <QSemaphore>
#include <QToolButton>
#include <atomic>

namespace {
// An OSD page whose first fetch, once it has read the blocks, waits for the test before it
// reports: the fetch still runs while the test chooses another channel.
class HeldOsdPage : public COutputModeConfig
{
public:
    QSemaphore read;
    QSemaphore go;
    std::atomic<bool> hold{true};
    int getConfig() override
    {
        const int result = COutputModeConfig::getConfig();
        if (hold.exchange(false)) {
            read.release();
            go.acquire();
        }
        return result;
    }
};

QByteArray general(int year, int month, int day, int hour, int minute, int second, int order, int sep, int format)
{
    QByteArray b(192, '\0');
    const int fields[][2] = {{0, year}, {4, month}, {8, day}, {16, hour}, {20, minute}, {24, second},
                             {124, order}, {128, sep}, {132, format}};
    for (const auto &f : fields)
        b.replace(f[0], 4, i32Bytes(f[1]));
    return b;
}

// The title bitmap block as a picture: a 1 bit is a black pixel.
QImage bitmapPicture(const QByteArray &block)
{
    const int w = i32At(block, 0), h = i32At(block, 4);
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    const auto *bits = reinterpret_cast<const uchar *>(block.constData() + 8);
    for (qint64 bit = 0; bit < qint64(w) * h && bit / 8 < block.size() - 8; ++bit)
        if (bits[bit / 8] & (0x80u >> (bit % 8)))
            image.setPixel(int(bit % w), int(bit / w), qRgb(0, 0, 0));
    return image;
}

// The whole title is drawn: its ink starts at the box's left and reaches past the middle of
// the last glyph, and not beyond the text's measured width. `scale` is how many picture
// columns a box column takes.
void checkWholeTitle(const QImage &picture, int scale, const QFont &font, const QString &title, const char *what)
{
    const QFontMetrics fm(font);
    const int full = fm.horizontalAdvance(title);
    const int lastStart = fm.horizontalAdvance(title.left(title.size() - 1));
    const QPair<int, int> ink = darkColumns(picture, picture.rect());
    const QString seen = QStringLiteral("%1: ink %2..%3 of %4, text %5, last glyph from %6")
                             .arg(what).arg(ink.first).arg(ink.second).arg(picture.width()).arg(full).arg(lastStart);
    QVERIFY2(ink.first >= 0 && ink.first <= 3 * scale, qPrintable(seen));
    QVERIFY2(ink.second >= scale * (lastStart + (full - lastStart) / 2), qPrintable(seen));
    QVERIFY2(ink.second < scale * (full + 2), qPrintable(seen));
    QVERIFY2(ink.second < picture.width() - 1, qPrintable(seen)); // not cut at the box's edge
}

// A mouse move with the left button held, at a position of the widget.
void dragTo(QWidget *w, const QPoint &pos)
{
    QMouseEvent move(QEvent::MouseMove, pos, w->mapToGlobal(pos), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}
} // namespace

class TestOutputModeConfig : public QObject
{
    Q_OBJECT
    // The title the device answered a scripted success for, as a device keeps it (a scripted
    // answer does not write the block).
    static void titleTaken(const QString &device, int channel, const QByteArray &title)
    {
        QByteArray titles = CorsettControl::configBlock(2, device, -1).left(2048);
        titles.replace(channel * 64, 64, title.leftJustified(64, '\0'));
        ConfigFixture::storeBlock(device, channel, 2, titles);
    }

private slots:
    void initTestCase() { QVERIFY(m_fixture.setUp()); }
    void cleanupTestCase() { m_fixture.tearDown(); }
    void init()
    {
        CorsettControl::reset();
        QVERIFY(CClientLogin());
        CDeviceConfigCommonInfo::release();
        CorsettControl::clearCalls();
        ModalSeam::clearRequests();
        ConfigFixture::clearMessage();
    }

    void timeText_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<QString>("text");
        QTest::newRow("day-month-year, 12-hour") << general(2025, 3, 7, 14, 5, 9, 2, 1, 1) << "7-3-2025 2:5:9 PM";
        QTest::newRow("noon is 12 PM") << general(2025, 3, 7, 12, 0, 0, 0, 0, 1) << "2025.3.7 12:0:0 PM";
        QTest::newRow("11 is 11 AM") << general(2025, 3, 7, 11, 59, 59, 0, 0, 1) << "2025.3.7 11:59:59 AM";
        QTest::newRow("13 is 1 PM") << general(2025, 3, 7, 13, 1, 2, 1, 2, 1) << "3/7/2025 1:1:2 PM";
        QTest::newRow("midnight is 12 AM") << general(2024, 12, 31, 0, 0, 0, 0, 1, 1) << "2024-12-31 12:0:0 AM";
        QTest::newRow("23 is 11 PM") << general(2024, 12, 31, 23, 0, 0, 0, 1, 1) << "2024-12-31 11:0:0 PM";
        QTest::newRow("24-hour, no zeros") << general(2025, 1, 2, 9, 5, 0, 0, 0, 0) << "2025.1.2 9:5:0";
        QTest::newRow("no separator") << general(2025, 3, 7, 23, 59, 59, 0, 3, 0) << "202537 23:59:59";
        QTest::newRow("unknown order and format") << general(2025, 3, 7, 8, 0, 0, 5, 0, 4) << " ";
    }

    void timeText()
    {
        QFETCH(QByteArray, block);
        QFETCH(QString, text);
        QCOMPARE(COutputModeConfig::timeText(block), text);
    }

    void overlayOffset_data()
    {
        QTest::addColumn<int>("valueX");
        QTest::addColumn<int>("valueY");
        QTest::addColumn<QPoint>("offset");
        // Area 500 x 350, box 40 x 24.
        QTest::newRow("origin") << 0 << 0 << QPoint(0, 0);
        QTest::newRow("middle") << 4096 << 4096 << QPoint(250, 175);
        QTest::newRow("truncated") << 400 << 600 << QPoint(24, 25);
        QTest::newRow("8192 keeps the box inside") << 8192 << 8192 << QPoint(460, 326);
        QTest::newRow("negative goes to the edge") << -500 << -1 << QPoint(0, 0);
        QTest::newRow("beyond the range") << 100000 << 9000 << QPoint(460, 326);
        QTest::newRow("largest and smallest values") << INT_MAX << INT_MIN << QPoint(460, 0);
        QTest::newRow("smallest and largest values") << INT_MIN << INT_MAX << QPoint(0, 326);
    }

    void overlayOffset()
    {
        QFETCH(int, valueX);
        QFETCH(int, valueY);
        QFETCH(QPoint, offset);
        QCOMPARE(COutputModeConfig::overlayOffset(QSize(500, 350), QSize(40, 24), valueX, valueY), offset);
    }

    void titleBitmapPacking()
    {
        // 12 x 2: the second row starts in the middle of the second byte.
        QImage image(12, 2, QImage::Format_ARGB32);
        image.fill(Qt::white);
        image.setPixel(0, 0, qRgba(0, 0, 0, 255));
        image.setPixel(11, 0, qRgba(0, 0, 0, 255));
        image.setPixel(1, 0, qRgba(0, 0, 0, 128)); // not opaque
        image.setPixel(2, 0, qRgba(1, 1, 1, 255)); // not exactly black
        image.setPixel(4, 1, qRgba(0, 0, 0, 255));
        image.setPixel(7, 1, qRgba(0, 0, 0, 255));
        QByteArray block(36872, char(0x55));
        COutputModeConfig::packTitleBitmap(image, &block);
        QCOMPARE(block.size(), 36872);
        QCOMPARE(i32At(block, 0), 12);
        QCOMPARE(i32At(block, 4), 2);
        QCOMPARE(block.mid(8, 4), QByteArray::fromHex("80109000"));
        QCOMPARE(block.mid(12).count('\0'), block.size() - 12);
    }

    void titleBitmapTooLargeIsCut()
    {
        QImage image(4000, 80, QImage::Format_ARGB32);
        image.fill(Qt::black);
        QByteArray block;
        COutputModeConfig::packTitleBitmap(image, &block);
        QCOMPARE(block.size(), 36872);
        QCOMPARE(block.mid(8), QByteArray(36864, char(0xFF)));
    }

    void fetchPlacesBoxes_data()
    {
        QTest::addColumn<QString>("channelId");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QPoint>("titleOffset"); // x -1: against the right edge
        QTest::newRow("channel 1") << "D1002C01" << "Front" << QPoint(24, 25);
        QTest::newRow("centre") << "D1002C02" << "Door" << QPoint(250, 175);
        QTest::newRow("bottom clamp") << "D1002C03" << "Cabin" << QPoint(0, 326);
        QTest::newRow("corner clamp") << "D1002C04" << "Rear" << QPoint(-1, 326);
    }

    void fetchPlacesBoxes()
    {
        QFETCH(QString, channelId);
        QFETCH(QString, title);
        QFETCH(QPoint, titleOffset);
        COutputModeConfig page;
        page.show();
        page.setDevice(channelId, 4);
        QVERIFY(ConfigFixture::waitIdle(&page));
        QCOMPARE(page.lastResult(), 192);
        const QStringList reads = ConfigFixture::reads();
        const QString ch = QString::number(channelId.right(2).toInt() - 1);
        QCOMPARE(reads.mid(reads.size() - 3), (QStringList{"2/" + ch + "/2048", "16/" + ch + "/360", "17/" + ch + "/192"}));

        const QRect area = page.previewRect();
        QCOMPARE(area.size(), QSize(500, 350));
        QVERIFY(page.titleBox() && page.timeBox());
        QCOMPARE(page.titleBox()->text(), title);
        // Each box holds its whole text in the font it draws with, and little more.
        for (COverplayOSDWidget *box : {page.titleBox(), page.timeBox()}) {
            const int text = QFontMetrics(box->drawnFont()).horizontalAdvance(box->text());
            QVERIFY2(box->width() >= text && box->width() <= text + 6,
                     qPrintable(QStringLiteral("%1: %2 for %3").arg(box->text()).arg(box->width()).arg(text)));
            QCOMPARE(box->height(), 24);
        }
        if (titleOffset.x() < 0)
            titleOffset.setX(area.width() - page.titleBox()->width());
        QCOMPARE(page.titleBox()->pos() - area.topLeft(), titleOffset);
        QVERIFY(page.titleBox()->isVisible());
        QCOMPARE(page.timeBox()->text(), QStringLiteral("7-3-2025 2:5:9 PM"));
        QCOMPARE(page.timeBox()->pos() - area.topLeft(), QPoint(292, 12));
        QCOMPARE(page.channelNameEdit()->text(), title);
        QVERIFY(page.channelCheck()->isChecked());
        QVERIFY(page.timeCheck()->isChecked());
        QVERIFY(!page.addMaskButton()->isEnabled());
        QVERIFY(page.regionMaskCheck()->isHidden());
    }

    // Titles (2), overlay (16) and general (17) blocks all come whole, or the fetch fails: no
    // title, nothing checked, no box shown, and Apply writes nothing. "As before" (2) gives no
    // bytes, so it fails the fetch too, and so does a success (1) that gives none.
    void failedFetchTouchesNothing_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("afterGoodFetch");
        for (bool after : {true, false}) {
            for (int command : {2, 16, 17}) {
                for (const char *answer : {"error", "short", "as before", "no bytes"})
                    QTest::addRow("%d %s, %s", command, answer, after ? "after a good fetch" : "first fetch")
                        << command << answer << after;
            }
        }
    }

    void failedFetchTouchesNothing()
    {
        QFETCH(int, command);
        QFETCH(QString, answer);
        QFETCH(bool, afterGoodFetch);
        const QString d1002 = QStringLiteral("D1002");
        CDeviceConfigCommonInfo::instance()->setDevice(d1002);
        COutputModeConfig shown;
        shown.show();
        CorsettControl::clearCalls();
        shown.setDevice(QStringLiteral("D1002C01"), 4);
        QVERIFY(ConfigFixture::waitIdle(&shown));
        QVERIFY(shown.isLoaded());
        QCOMPARE(ConfigFixture::reads(), (QStringList{"2/0/2048", "16/0/360", "17/0/192"}));
        QVERIFY(!shown.channelNameEdit()->text().isEmpty());
        QVERIFY(shown.titleBox()->isVisible());

        COutputModeConfig fresh;
        fresh.show();
        COutputModeConfig &page = afterGoodFetch ? shown : fresh;
        if (answer == "short") {
            QByteArray block = CorsettControl::configBlock(command, d1002, 0);
            if (block.isEmpty())
                block = CorsettControl::configBlock(command, d1002, -1);
            ConfigFixture::storeBlock(d1002, 0, command, block.left(100));
        } else {
            // Only this block's read answers so, and gives no byte.
            CorsettControl::scriptConfigRead(command, d1002, 0,
                                             answer == "error" ? -114 : answer == "no bytes" ? 1 : 2);
        }
        ConfigFixture::clearMessage();
        CorsettControl::clearCalls();
        page.setDevice(QStringLiteral("D1002C01"), 4);
        QVERIFY(ConfigFixture::waitIdle(&page));
        QCOMPARE(page.lastResult(), answer == "error" ? -114 : 0);
        // It stopped at the row's block.
        QVERIFY(ConfigFixture::reads().last().startsWith(QStringLiteral("%1/0/").arg(command)));
        QVERIFY(!page.isLoaded());
        QCOMPARE(ConfigFixture::message(), QStringLiteral("Get config failed"));
        QCOMPARE(page.channelNameEdit()->text(), QString());
        QVERIFY(!page.channelCheck()->isChecked());
        QVERIFY(!page.timeCheck()->isChecked());
        QVERIFY(!page.titleBox() || !page.titleBox()->isVisible());
        QVERIFY(!page.timeBox() || !page.timeBox()->isVisible());
        // Switched on again, the boxes show nothing of the fetch before.
        page.timeCheck()->setChecked(true);
        QCOMPARE(page.timeBox()->text(), QString());

        // Nothing read, nothing written back, whatever the operator changes.
        page.channelNameEdit()->setText(QStringLiteral("Typed"));
        page.channelCheck()->setChecked(true);
        CorsettControl::clearCalls();
        page.apply();
        QVERIFY(ConfigFixture::waitIdle(&page));
        QCOMPARE(page.lastResult(), 0);
        QVERIFY(ConfigFixture::writes().isEmpty());
    }

    void overlayTextWithoutEndIsBounded()
    {
        COutputModeConfig page;
        page.show();
        QByteArray overlay(360, 'Z');
        ConfigFixture::storeBlock(QStringLiteral("D1003"), 1, 16, overlay);
        ConfigFixture::storeBlock(QStringLiteral("D1003"), 1, 2, QByteArray(2048, 'T'));
        ConfigFixture::storeBlock(QStringLiteral("D1003"), 1, 17, QByteArray(192, '\0'));
        page.setDevice(QStringLiteral("D1003C02"), 4);
        QVERIFY(ConfigFixture::waitIdle(&page));
        QCOMPARE(page.titleBox()->text(), QString(80, 'Z'));
        QVERIFY(page.titleBox()->width() >= QFontMetrics(page.titleBox()->drawnFont()).horizontalAdvance(QString(80, 'Z')));
        // The title slot of channel 1 has no end either: it is cut at its 64 bytes.
        QCOMPARE(page.channelNameEdit()->text(), QString(64, 'T'));
    }

    void dragStaysInPreview()
    {
        COutputModeConfig page;
        page.show();
        page.setDevice(QStringLiteral("D1002C01"), 4);
        QVERIFY(ConfigFixture::waitIdle(&page));
        COverplayOSDWidget *box = page.titleBox();
        const QRect area = page.previewRect();
        const QPoint start = box->pos();

        QTest::mousePress(box, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QVERIFY(box->isDragging());
        dragTo(box, QPoint(55, 45));
        QCOMPARE(box->pos(), start + QPoint(50, 40));
        QTest::mouseRelease(box, Qt::LeftButton, Qt::NoModifier, QPoint(55, 45));
        QVERIFY(!box->isDragging());

        QTest::mousePress(box, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        dragTo(box, QPoint(2000, -900));
        QCOMPARE(box->pos(), QPoint(area.x() + area.width() - box->width(), area.y()));
        QTest::mouseRelease(box, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    }

    void titleEditing()
    {
        COutputModeConfig page;
        page.show();
        page.setDevice(QStringLiteral("D1002C01"), 4);
        QVERIFY(ConfigFixture::waitIdle(&page));
        QLineEdit *edit = page.channelNameEdit();
        const QPoint pos = page.titleBox()->pos();
        edit->setFocus();
        edit->end(false);
        QTest::keyClicks(edit, QStringLiteral("X"));
        QCOMPARE(page.acceptedTitle(), QStringLiteral("FrontX"));
        QCOMPARE(page.titleBox()->text(), QStringLiteral("FrontX"));
        const int text = QFontMetrics(page.titleBox()->drawnFont()).horizontalAdvance(QStringLiteral("FrontX"));
        QVERIFY(page.titleBox()->width() >= text && page.titleBox()->width() <= text + 6);
        QCOMPARE(page.titleBox()->height(), 24);
        QCOMPARE(page.titleBox()->pos(), pos);

        QTest::keyClicks(edit, QStringLiteral("\\"));
        QCOMPARE(edit->text(), QStringLiteral("FrontX"));
        QCOMPARE(page.titleBox()->text(), QStringLiteral("FrontX"));
        QCOMPARE(edit->maxLength(), 64);
    }

    void applyWritesTitlesBitmapAndOverlay()
    {
        COutputModeConfig page;
        page.show();
        page.setDevice(QStringLiteral("D1002C01"), 4);
        QVERIFY(ConfigFixture::waitIdle(&page));
        const QByteArray bitmapBefore = page.bitmapBlock();
        COverplayOSDWidget *box = page.titleBox();
        QTest::mousePress(box, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        dragTo(box, QPoint(55, 45));
        QTest::mouseRelease(box, Qt::LeftButton, Qt::NoModifier, QPoint(55, 45));
        page.channelNameEdit()->setText(QStringLiteral("Front door"));
        page.timeCheck()->setChecked(false);
        const QPoint offset = box->pos() - page.previewRect().topLeft();
        QCOMPARE(offset, QPoint(74, 65));

        CorsettControl::clearCalls();
        page.apply();
        QVERIFY(ConfigFixture::waitIdle(&page));
        QCOMPARE(page.lastResult(), 1);
        QCOMPARE(ConfigFixture::writes(), (QStringList{"2/0/2048", "18/0/36872", "16/0/360"}));

        const QByteArray titles = CorsettControl::configBlock(2, QStringLiteral("D1002"), 0);
        QCOMPARE(titles.left(64), QByteArray("Front door").leftJustified(64, '\0'));
        QCOMPARE(titles.mid(64, 4), QByteArray("Door"));
        // The device's whole titles block follows the channel's slot.
        QCOMPARE(CorsettControl::configBlock(2, QStringLiteral("D1002"), -1).left(11), QByteArray("Front door\0", 11));
        // A channel node sends the bitmap block as it was.
        QCOMPARE(CorsettControl::configBlock(18, QStringLiteral("D1002"), 0), bitmapBefore);

        const QByteArray overlay = CorsettControl::configBlock(16, QStringLiteral("D1002"), 0);
        QCOMPARE(int(overlay.at(249)), 1);
        QCOMPARE(int(overlay.at(277)), 0);
        QCOMPARE(i32At(overlay, 232), 74 * 8192 / 500);
        QCOMPARE(i32At(overlay, 236), 65 * 8192 / 350);
        QCOMPARE(i32At(overlay, 260), 4800); // time switched off: its position stays
        QCOMPARE(overlay.mid(280, 6), QByteArray("Front\0", 6));

        // Read back, the box lands where it was dropped (within the 1/8192 rounding).
        page.setDevice(QStringLiteral("D1002C01"), 4);
        QVERIFY(ConfigFixture::waitIdle(&page));
        QVERIFY((page.titleBox()->pos() - page.previewRect().topLeft() - QPoint(74, 65)).manhattanLength() <= 2);
        QVERIFY(!page.timeBox()->isVisible());
    }

    // The overlay block: another workstation switches the time line or the channel name and
    // moves a box while this page shows the channel; an Apply here of something else (the
    // title, or the other switch) writes onto the block as the device holds it now, and leaves
    // what it did not change, here or at an Apply before.
    void applyLeavesTheOverlayAnotherWriterSet_data()
    {
        QTest::addColumn<int>("edit"); // 0: the title, 1: the channel name switched off
        QTest::newRow("title typed") << 0;
        QTest::newRow("channel name switched off") << 1;
    }
    void applyLeavesTheOverlayAnotherWriterSet()
    {
        QFETCH(int, edit);
        const QString d1002 = QStringLiteral("D1002");
        COutputModeConfig page;
        page.show();
        page.setDevice(QStringLiteral("D1002C01"), 4);
        QVERIFY(ConfigFixture::waitIdle(&page));
        QVERIFY(page.channelCheck()->isChecked() && page.timeCheck()->isChecked());
        QByteArray theirs = CorsettControl::configBlock(16, d1002, 0);
        QCOMPARE(int(theirs.at(277)), 1);
        const int timeX = i32At(theirs, 260), titleX = i32At(theirs, 232), titleY = i32At(theirs, 236);
        theirs[277] = 0;
        const auto setI32 = [&theirs](int at, int value) {
            for (int i = 0; i < 4; ++i)
                theirs[at + i] = char((value >> (8 * i)) & 0xFF);
        };
        setI32(232, titleX + 1000);
        setI32(236, titleY + 500);
        QCOMPARE(i32At(theirs, 232), titleX + 1000);
        ConfigFixture::storeBlock(d1002, 0, 16, theirs);
        if (edit == 0)
            page.channelNameEdit()->setText(QStringLiteral("Front door"));
        else
            page.channelCheck()->setChecked(false);
        for (int round = 0; round < 2; ++round) {
            page.apply();
            QVERIFY(ConfigFixture::waitIdle(&page));
            QCOMPARE(page.lastResult(), 1);
            const QByteArray overlay = CorsettControl::configBlock(16, d1002, 0);
            QCOMPARE(int(overlay.at(277)), 0); // theirs
            QCOMPARE(int(overlay.at(249)), edit == 1 ? 0 : 1);
            QCOMPARE(i32At(overlay, 232), titleX + 1000);
            QCOMPARE(i32At(overlay, 236), titleY + 500);
            QCOMPARE(i32At(overlay, 260), timeX);
        }
    }

    // The titles block holds every channel's title. Another writer (another workstation, or
    // the tree's channel name sync) writes other slots while the page shows channel 1: Apply
    // writes this channel's title into the block as the device holds it now, and leaves the
    // slots it did not edit, its own too when its title was left as read.
    void applyWritesOnlyTheEditedTitle_data()
    {
        QTest::addColumn<QString>("typed"); // empty: left as read
        QTest::addColumn<QByteArray>("slot0");
        QTest::newRow("this channel's title edited") << QString("Front door") << QByteArray("Front door");
        QTest::newRow("this channel's title left") << QString() << QByteArray("Theirs 0");
    }
    void applyWritesOnlyTheEditedTitle()
    {
        QFETCH(QString, typed);
        QFETCH(QByteArray, slot0);
        COutputModeConfig page;
        page.show();
        page.setDevice(QStringLiteral("D1002C01"), 4);
        QVERIFY(ConfigFixture::waitIdle(&page));
        QByteArray theirs = CorsettControl::configBlock(2, QStringLiteral("D1002"), -1);
        QVERIFY(theirs.size() >= 3 * 64);
        theirs.replace(0, 64, QByteArray("Theirs 0").leftJustified(64, '\0'));
        theirs.replace(2 * 64, 64, QByteArray("Rear").leftJustified(64, '\0'));
        ConfigFixture::storeBlock(QStringLiteral("D1002"), -1, 2, theirs);
        if (!typed.isEmpty())
            page.channelNameEdit()->setText(typed);
        page.apply();
        QVERIFY(ConfigFixture::waitIdle(&page));
        QCOMPARE(page.lastResult(), 1);
        const QByteArray whole = CorsettControl::configBlock(2, QStringLiteral("D1002"), -1);
        QCOMPARE(whole.left(64), slot0.leftJustified(64, '\0'));
        QCOMPARE(whole.mid(64, 4), QByteArray("Door"));
        QCOMPARE(whole.mid(2 * 64, 64), QByteArray("Rear").leftJustified(64, '\0'));
        // Applied again with the field as it stands: nothing more was edited here.
        page.apply();
        QVERIFY(ConfigFixture::waitIdle(&page));
        QCOMPARE(page.lastResult(), 1);
        QCOMPARE(CorsettControl::configBlock(2, QStringLiteral("D1002"), -1).left(64), slot0.leftJustified(64, '\0'));
    }

    // The title bitmap is the picture of the title's text. Another writer gives the channel a
    // title and its picture after the page's read; an Apply here of another field (the time line
    // switched off) leaves both: the picture goes with the text it draws.
    void applyLeavesThePictureOfATitleNotEdited_data()
    {
        QTest::addColumn<QString>("node");
        QTest::addColumn<int>("nodeType");
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("channel");
        QTest::newRow("single-channel device") << "D1004" << 3 << "D1004" << 0;
        QTest::newRow("channel of a device") << "D1002C02" << 4 << "D1002" << 1;
    }
    void applyLeavesThePictureOfATitleNotEdited()
    {
        QFETCH(QString, node);
        QFETCH(int, nodeType);
        QFETCH(QString, device);
        QFETCH(int, channel);
        COutputModeConfig page;
        page.show();
        page.setDevice(node, nodeType);
        QVERIFY(ConfigFixture::waitIdle(&page));
        QCOMPARE(page.channel(), channel);
        QVERIFY(page.timeCheck()->isChecked());

        QByteArray titles = CorsettControl::configBlock(2, device, -1).left(2048);
        titles.replace(channel * 64, 64, QByteArray("Theirs").leftJustified(64, '\0'));
        ConfigFixture::storeBlock(device, channel, 2, titles);
        QByteArray picture(36872, '\0');
        picture.replace(0, 8, i32Bytes(96) + i32Bytes(24));
        picture.replace(8, 40, QByteArray(40, '\x5a'));
        ConfigFixture::storeBlock(device, channel, 18, picture);

        page.timeCheck()->setChecked(false);
        page.apply();
        QVERIFY(ConfigFixture::waitIdle(&page));
        QCOMPARE(page.lastResult(), 1);
        QCOMPARE(int(CorsettControl::configBlock(16, device, channel).at(277)), 0);
        QCOMPARE(CorsettControl::configBlock(2, device, channel).mid(channel * 64, 64),
                 QByteArray("Theirs").leftJustified(64, '\0'));
        QCOMPARE(CorsettControl::configBlock(18, device, channel), picture);
    }

    // The page draws the title's picture for a single-channel device; then a channel of another
    // device is chosen on the same page and its title edited: that channel is not sent the other
    // device's picture.
    void pictureStaysWithItsChannel()
    {
        COutputModeConfig page;
        page.show();
        page.setDevice(QStringLiteral("D1004"), 3);
        QVERIFY(ConfigFixture::waitIdle(&page));
        page.channelNameEdit()->setText(QStringLiteral("Gate 9"));
        page.apply();
        QVERIFY(ConfigFixture::waitIdle(&page));
        QCOMPARE(page.lastResult(), 1);
        const QByteArray drawn = CorsettControl::configBlock(18, QStringLiteral("D1004"), 0);
        QVERIFY(drawn.count('\0') < drawn.size());

        page.setDevice(QStringLiteral("D1002C01"), 4);
        QVERIFY(ConfigFixture::waitIdle(&page));
        page.channelNameEdit()->setText(QStringLiteral("Front door"));
        page.apply();
        QVERIFY(ConfigFixture::waitIdle(&page));
        QCOMPARE(page.lastResult(), 1);
        QCOMPARE(CorsettControl::configBlock(18, QStringLiteral("D1002"), 0), QByteArray(36872, '\0'));
    }

    // A title edited here whose picture the device refused: the next Apply, with the title now
    // as sent, still sends its picture.
    void refusedPictureGoesAtTheNextApply()
    {
        COutputModeConfig page;
        page.show();
        page.setDevice(QStringLiteral("D1004"), 3);
        QVERIFY(ConfigFixture::waitIdle(&page));
        QLineEdit *edit = page.channelNameEdit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("Gate 9"));
        CorsettControl::scriptResult(QStringLiteral("P_Client_SetDeviceConfig"), 1);
        CorsettControl::scriptResult(QStringLiteral("P_Client_SetDeviceConfig"), -7);
        CorsettControl::clearCalls();
        page.apply();
        QVERIFY(ConfigFixture::waitIdle(&page));
        QCOMPARE(page.lastResult(), -7);
        QCOMPARE(ConfigFixture::writes(), (QStringList{"2/0/2048", "18/0/36872"}));
        titleTaken(QStringLiteral("D1004"), 0, "Gate 9"); // a scripted answer stores nothing

        CorsettControl::clearCalls();
        page.apply();
        QVERIFY(ConfigFixture::waitIdle(&page));
        QCOMPARE(page.lastResult(), 1);
        QCOMPARE(ConfigFixture::writes(), (QStringList{"2/0/2048", "18/0/36872", "16/0/360"}));
        checkWholeTitle(bitmapPicture(CorsettControl::configBlock(18, QStringLiteral("D1004"), 0)), 2,
                        page.titleBox()->bitmapFont(), QStringLiteral("Gate 9"), "sent");

        // Sent once: a later Apply leaves the picture to the device.
        CorsettControl::clearCalls();
        page.apply();
        QVERIFY(ConfigFixture::waitIdle(&page));
        QCOMPARE(ConfigFixture::writes(), (QStringList{"2/0/2048", "16/0/360"}));
    }

    // A title edited here whose picture the device refused owes that picture to its channel
    // alone, and only while the device holds that title: another channel's title edited and sent
    // meanwhile leaves the debt, and another writer's title since has its own picture.
    void refusedPictureOwedToItsTitle_data()
    {
        QTest::addColumn<bool>("theirsSince");
        QTest::newRow("another channel's title sent meanwhile") << false;
        QTest::newRow("another writer's title since") << true;
    }
    void refusedPictureOwedToItsTitle()
    {
        QFETCH(bool, theirsSince);
        const QString d1004 = QStringLiteral("D1004");
        COutputModeConfig page;
        page.show();
        page.setDevice(d1004, 3);
        QVERIFY(ConfigFixture::waitIdle(&page));
        page.channelNameEdit()->setText(QStringLiteral("Gate 9"));
        CorsettControl::scriptResult(QStringLiteral("P_Client_SetDeviceConfig"), 1);
        CorsettControl::scriptResult(QStringLiteral("P_Client_SetDeviceConfig"), -7);
        page.apply();
        QVERIFY(ConfigFixture::waitIdle(&page));
        QCOMPARE(page.lastResult(), -7);
        titleTaken(d1004, 0, "Gate 9");

        QByteArray picture(36872, '\0');
        if (theirsSince) {
            QByteArray titles = CorsettControl::configBlock(2, d1004, -1).left(2048);
            titles.replace(0, 64, QByteArray("Theirs").leftJustified(64, '\0'));
            ConfigFixture::storeBlock(d1004, 0, 2, titles);
            picture.replace(0, 8, i32Bytes(96) + i32Bytes(24));
            picture.replace(8, 40, QByteArray(40, '\x5a'));
            ConfigFixture::storeBlock(d1004, 0, 18, picture);
        } else {
            page.setDevice(QStringLiteral("D1002C01"), 4);
            QVERIFY(ConfigFixture::waitIdle(&page));
            page.channelNameEdit()->setText(QStringLiteral("Front door"));
            page.apply();
            QVERIFY(ConfigFixture::waitIdle(&page));
            QCOMPARE(page.lastResult(), 1);
            page.setDevice(d1004, 3);
            QVERIFY(ConfigFixture::waitIdle(&page));
            QCOMPARE(page.channelNameEdit()->text(), QStringLiteral("Gate 9"));
        }

        CorsettControl::clearCalls();
        page.apply();
        QVERIFY(ConfigFixture::waitIdle(&page));
        QCOMPARE(page.lastResult(), 1);
        if (theirsSince) {
            QVERIFY(!ConfigFixture::writes().contains(QStringLiteral("18/0/36872")));
            QCOMPARE(CorsettControl::configBlock(2, d1004, 0).left(64), QByteArray("Theirs").leftJustified(64, '\0'));
            QCOMPARE(CorsettControl::configBlock(18, d1004, 0), picture);
        } else {
            QVERIFY(ConfigFixture::writes().contains(QStringLiteral("18/0/36872")));
            const QByteArray sent = CorsettControl::configBlock(18, d1004, 0);
            QVERIFY(sent.count('\0') < sent.size());
        }
    }

    // Another channel, of another device, chosen while a fetch still runs (as when the busy
    // indicator could be dismissed): the page waits for that fetch, then fetches the new channel,
    // so that it shows, and writes back, the new channel's values under the new channel's name.
    void newChoiceWaitsForTheRunningFetch()
    {
        const QString d1002 = QStringLiteral("D1002"), d1003 = QStringLiteral("D1003");
        QByteArray titles(2048, '\0');
        titles.replace(0, 6, QByteArray("Bus 2\0", 6));
        ConfigFixture::storeBlock(d1002, 0, 2, titles);
        titles.fill('\0');
        titles.replace(64, 6, QByteArray("Bus 3\0", 6));
        ConfigFixture::storeBlock(d1003, 1, 2, titles);
        ConfigFixture::storeBlock(d1003, 1, 16, CorsettControl::configBlock(16, d1002, 0));
        ConfigFixture::storeBlock(d1003, 1, 17, general(2025, 3, 7, 14, 5, 9, 0, 0, 0));

        HeldOsdPage page;
        page.show();
        page.setDevice(QStringLiteral("D1002C01"), 4);
        QVERIFY(page.read.tryAcquire(1, 5000));
        QVERIFY(page.isBusy());
        releaseLater(&page.go);
        page.setDevice(QStringLiteral("D1003C02"), 4);
        joinReleases();
        QVERIFY(ConfigFixture::waitIdle(&page));
        QCOMPARE(page.deviceId(), d1003);
        QCOMPARE(page.channel(), 1);
        QCOMPARE(page.lastResult() > 0, true);
        QCOMPARE(page.channelNameEdit()->text(), QStringLiteral("Bus 3"));

        CorsettControl::clearCalls();
        page.apply();
        QVERIFY(ConfigFixture::waitIdle(&page));
        QCOMPARE(page.lastResult(), 1);
        QStringList written;
        for (const auto &c : CorsettControl::calls(QStringLiteral("P_Client_SetDeviceConfig")))
            written << c.args.at(1) + "/" + c.args.at(0) + "/" + c.args.at(2);
        // The title was left as read: its picture stays the device's.
        QCOMPARE(written, (QStringList{"D1003/2/1", "D1003/16/1"}));
        QCOMPARE(CorsettControl::configBlock(2, d1003, 1), titles);
        QCOMPARE(CorsettControl::configBlock(2, d1002, 0).left(6), QByteArray("Bus 2\0", 6));
    }

    void applyStopsAtFailedWrite()
    {
        COutputModeConfig page;
        page.show();
        page.setDevice(QStringLiteral("D1002C02"), 4);
        QVERIFY(ConfigFixture::waitIdle(&page));
        CorsettControl::clearCalls();
        CorsettControl::scriptResult(QStringLiteral("P_Client_SetDeviceConfig"), -7);
        page.apply();
        QVERIFY(ConfigFixture::waitIdle(&page));
        QCOMPARE(page.lastResult(), -7);
        QCOMPARE(ConfigFixture::writes(), QStringList{"2/1/2048"});
        QCOMPARE(ConfigFixture::message(), QStringLiteral("Set config failed"));
    }

    void singleChannelDeviceSendsDrawnTitle_data()
    {
        QTest::addColumn<bool>("typed");
        QTest::addColumn<QString>("title");
        QTest::newRow("fetched") << false << "Gate 3";
        QTest::newRow("typed") << true << "Gate 3";
        QTest::newRow("typed, wide letters") << true << "WMW 88";
    }

    // The device gets the whole title typed here in black pixels, as the box shows it, with the
    // shipped skin as without it; a title left as fetched keeps the device's own picture. The box
    // on screen stays white with black text under the skin.
    void singleChannelDeviceSendsDrawnTitle()
    {
        QFETCH(bool, typed);
        QFETCH(QString, title);
        QByteArray sent[2];
        for (int skinned = 0; skinned < 2; ++skinned) {
            CorsettControl::reset();
            QVERIFY(CClientLogin());
            if (!typed) {
                QByteArray overlay = CorsettControl::configBlock(16, QStringLiteral("D1004"), 0);
                overlay.replace(280, title.size() + 1, title.toUtf8() + '\0');
                ConfigFixture::storeBlock(QStringLiteral("D1004"), 0, 16, overlay);
            }
            if (skinned) {
                const QString folder = CInitLanguage::instance()->appPath();
                QVERIFY(clienttest::applyShippedSkin());
                CInitLanguage::instance()->init(folder);
            }
            COutputModeConfig page;
            page.show();
            page.setDevice(QStringLiteral("D1004"), 3);
            QVERIFY(ConfigFixture::waitIdle(&page));
            QCOMPARE(page.channel(), 0);
            if (typed) {
                QCOMPARE(page.titleBox()->text(), QStringLiteral("Gate"));
                QLineEdit *edit = page.channelNameEdit();
                edit->setFocus();
                edit->selectAll();
                QTest::keyClicks(edit, title);
            }
            COverplayOSDWidget *box = page.titleBox();
            QCOMPARE(box->text(), title);
            page.apply();
            QVERIFY(ConfigFixture::waitIdle(&page));
            QCOMPARE(page.lastResult(), 1);
            const QByteArray bitmap = CorsettControl::configBlock(18, QStringLiteral("D1004"), 0);
            if (typed) {
                QCOMPARE(bitmap.size(), 36872);
                QCOMPARE(i32At(bitmap, 0), 2 * box->width());
                QCOMPARE(i32At(bitmap, 4), 24);
                const int bytes = 2 * box->width() * 24 / 8;
                QCOMPARE(bitmap.mid(8 + bytes).count('\0'), 36864 - bytes);
                // Doubled wide: two bitmap columns a box column.
                checkWholeTitle(bitmapPicture(bitmap), 2, box->bitmapFont(), title, "sent");
            } else {
                QVERIFY(!ConfigFixture::writes().contains(QStringLiteral("18/0/36872")));
                QVERIFY(bitmap.isEmpty());
            }
            sent[skinned] = bitmap;

            const QImage shot = box->grab().toImage();
            QCOMPARE(shot.pixelColor(1, 1), QColor(255, 255, 255));
            checkWholeTitle(shot, 1, box->drawnFont(), title, "shown");
        }
        qApp->setStyleSheet(QString());
        QCOMPARE(sent[1], sent[0]);
    }

    // A title travels in the device's encoding, GB18030: read as it is stored, and written back
    // in the same bytes when it was not edited.
    void titleInTheDeviceEncoding()
    {
        const QString d1002 = QStringLiteral("D1002");
        const QString title = QString::fromUtf8("南门 Gate");
        const QByteArray stored = TextBytes::gb18030()->fromUnicode(title);
        QCOMPARE(stored.left(4), QByteArray::fromHex("c4cfc3c5"));
        QByteArray titles = CorsettControl::configBlock(2, d1002, -1).left(2048);
        titles.replace(0, 64, stored.leftJustified(64, '\0'));
        ConfigFixture::storeBlock(d1002, 0, 2, titles);
        QByteArray overlay = CorsettControl::configBlock(16, d1002, 0);
        overlay.replace(280, stored.size() + 1, stored + '\0');
        ConfigFixture::storeBlock(d1002, 0, 16, overlay);
        COutputModeConfig page;
        page.show();
        page.setDevice(QStringLiteral("D1002C01"), 4);
        QVERIFY(ConfigFixture::waitIdle(&page));
        QVERIFY(page.isLoaded());
        QCOMPARE(page.channelNameEdit()->text(), title);
        QCOMPARE(page.titleBox()->text(), title);
        page.apply();
        QVERIFY(ConfigFixture::waitIdle(&page));
        QCOMPARE(page.lastResult(), 1);
        QCOMPARE(CorsettControl::configBlock(2, d1002, 0).left(64), stored.leftJustified(64, '\0'));
        QCOMPARE(page.channelNameEdit()->text(), title);
    }

    // A title's slot holds 63 bytes of GB18030 (two for each of these Chinese characters): a
    // longer title is refused while typing, and one that came longer from the device is stored
    // cut between characters. The slot, the line edit, the box and the bitmap then all hold the
    // same title.
    void titleAtTheByteLimit_data()
    {
        QTest::addColumn<bool>("typed");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("kept");
        const QString bei = QStringLiteral("北");
        QTest::newRow("typed, A and 32 two-byte") << true << "A" + bei.repeated(32) << "A" + bei.repeated(31);
        QTest::newRow("typed, 34 two-byte") << true << bei.repeated(34) << bei.repeated(31);
        QTest::newRow("typed, A and 31 two-byte fit") << true << "A" + bei.repeated(31) << "A" + bei.repeated(31);
        QTest::newRow("fetched 64 bytes, 32 two-byte") << false << bei.repeated(32) << bei.repeated(31);
        QTest::newRow("fetched 64 bytes, AB and 31 two-byte") << false << "AB" + bei.repeated(31) << "AB" + bei.repeated(30);
    }

    void titleAtTheByteLimit()
    {
        QFETCH(bool, typed);
        QFETCH(QString, title);
        QFETCH(QString, kept);
        QTextCodec *gb = TextBytes::gb18030();
        const QString d1004 = QStringLiteral("D1004");
        if (!typed) {
            // The device's slot is full: 64 bytes and no terminating zero.
            QCOMPARE(gb->fromUnicode(title).size(), 64);
            QByteArray titles = CorsettControl::configBlock(2, d1004, -1).left(2048);
            titles.replace(0, 64, gb->fromUnicode(title));
            ConfigFixture::storeBlock(d1004, 0, 2, titles);
            QByteArray overlay = CorsettControl::configBlock(16, d1004, 0);
            const QByteArray text = gb->fromUnicode(title) + '\0';
            overlay.replace(280, text.size(), text);
            ConfigFixture::storeBlock(d1004, 0, 16, overlay);
        }
        COutputModeConfig page;
        page.show();
        page.setDevice(d1004, 3);
        QVERIFY(ConfigFixture::waitIdle(&page));
        QVERIFY(page.isLoaded());
        QLineEdit *edit = page.channelNameEdit();
        if (typed) {
            edit->setFocus();
            edit->selectAll();
            // Typed one character a key (QTest::keyClicks knows Latin-1 keys only).
            for (const QChar ch : title) {
                QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
                QApplication::sendEvent(edit, &key);
            }
            QCOMPARE(edit->text(), kept);
            QCOMPARE(page.titleBox()->text(), kept);
        } else {
            QCOMPARE(edit->text(), title);
        }
        CorsettControl::clearCalls();
        page.apply();
        QVERIFY(ConfigFixture::waitIdle(&page));
        QCOMPARE(page.lastResult(), 1);
        const QByteArray slot = CorsettControl::configBlock(2, d1004, 0).left(64);
        QCOMPARE(slot, gb->fromUnicode(kept).leftJustified(64, '\0'));
        QCOMPARE(edit->text(), kept);

        // The bitmap shows what the box shows: the stored title when the box shows the title.
        COverplayOSDWidget *box = page.titleBox();
        if (typed)
            QCOMPARE(box->text(), kept);
        const QByteArray bitmap = CorsettControl::configBlock(18, d1004, 0);
        QCOMPARE(i32At(bitmap, 0), 2 * box->width());
        checkWholeTitle(bitmapPicture(bitmap), 2, box->bitmapFont(), box->text(), "sent");

        // Read back whole, with no character left in pieces.
        page.setDevice(d1004, 3);
        QVERIFY(ConfigFixture::waitIdle(&page));
        QCOMPARE(edit->text(), kept);
    }

    void deviceNodeLeavesTitleSlotsAlone()
    {
        // A whole device (channel -1) has no title slot: the block goes back as it was read.
        ConfigFixture::storeBlock(QStringLiteral("D1002"), -1, 16, QByteArray(360, '\0'));
        COutputModeConfig page;
        page.show();
        page.setDevice(QStringLiteral("D1002"), 1);
        QVERIFY(ConfigFixture::waitIdle(&page));
        QCOMPARE(page.channel(), -1);
        QCOMPARE(page.channelNameEdit()->text(), QString());
        const QByteArray before = page.titlesBlock();
        page.channelNameEdit()->setText(QStringLiteral("Nowhere"));
        CorsettControl::clearCalls();
        page.apply();
        QVERIFY(ConfigFixture::waitIdle(&page));
        QCOMPARE(page.lastResult(), 1);
        QCOMPARE(ConfigFixture::writes().first(), QStringLiteral("2/-1/2048"));
        QCOMPARE(page.titlesBlock(), before);
    }

private:
    static bool CClientLogin();
    ConfigFixture m_fixture;
};

#include "cclient.h"
bool TestOutputModeConfig::CClientLogin()
{
    return CClient::instance()->login("127.0.0.1", "9000", "admin", "admin123") >= 0;
}

QTEST_MAIN(TestOutputModeConfig)
#include "tst_outputmodeconfig.moc"
