#pragma once
// The OSD overlay page: where the device lays the channel title and the date-and-time line
// over its video. Positions travel in 1/8192 of the preview's width and height.
#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QPointer>

#include "cconfigpagebase.h"

class COverplayOSDWidget;
class QCheckBox;
class QLineEdit;
class QToolButton;

namespace Ui {
class CEncodeOverlayConfig;
}

class COutputModeConfig : public CConfigPageBase
{
    Q_OBJECT
public:
    enum : int {
        TitlesCommand = 2,
        OverlayCommand = 16,
        GeneralCommand = 17,
        BitmapCommand = 18,
        TitlesSize = 2048,
        OverlaySize = 360,
        GeneralSize = 192,
        BitmapSize = 36872,
        BitmapBytes = BitmapSize - 8,
        TitleSlots = 32,
        TitleSlotBytes = 64,
        // A title's bytes in its slot, before the terminating zero.
        MaxTitleBytes = TitleSlotBytes - 1,
        MaxTitleChars = 64,
        PositionUnit = 8192,
        BoxHeight = 24,
        OverlayTextAt = 280,
        // The widest box whose bitmap (twice as wide, BoxHeight high) fits the bitmap block.
        MaxBoxWidth = BitmapBytes * 8 / (2 * BoxHeight),
    };

    explicit COutputModeConfig(QWidget *parent = nullptr);
    ~COutputModeConfig() override;

    int getConfig() override;
    int setConfig() override;

    void showOverlay(int kind);
    QRect previewRect() const;

    // "date time" from the general block (date order, separator, 12/24-hour clock).
    static QString timeText(const QByteArray &general);
    // A box's width for its text: the whole text in the font the box draws with, at most
    // MaxBoxWidth.
    static int boxWidth(const COverplayOSDWidget *box, const QString &text);
    // Offset of a box inside the area for stored position values, clamped so the box stays in.
    static QPoint overlayOffset(const QSize &area, const QSize &box, int valueX, int valueY);
    // Black (opaque) pixels become 1 bits, row after row with no padding, first pixel in the
    // most significant bit; width and height go in front.
    static void packTitleBitmap(const QImage &image, QByteArray *block);
    // The title in the device encoding (GB18030) fits its slot whole.
    static bool titleFits(const QString &title);
    // The title's GB18030 bytes for its slot: at most MaxTitleBytes, cut between characters.
    static QByteArray titleBytes(const QString &title);

    QByteArray titlesBlock() const { return m_titles; }
    QByteArray overlayBlock() const { return m_overlay; }
    QByteArray generalBlock() const { return m_general; }
    QByteArray bitmapBlock() const { return m_bitmap; }
    COverplayOSDWidget *titleBox() const { return m_titleBox; }
    COverplayOSDWidget *timeBox() const { return m_timeBox; }
    QLineEdit *channelNameEdit() const;
    QCheckBox *channelCheck() const;
    QCheckBox *timeCheck() const;
    QCheckBox *regionMaskCheck() const;
    QToolButton *addMaskButton() const;
    QString acceptedTitle() const { return m_acceptedTitle; }
    bool isLoaded() const { return m_loaded; }

signals:
    void capture();
    void updateUI(int nodeType, QString deviceId, int channel);
    void returnToMainPanel();
    void saveBuf(int command, char *buffer, int size);

public slots:
    void onUpdateConfig(int nodeType, const QString &deviceId, int channel);
    void onChannelStateChanegd(int state);
    void onTimeStateChanged(int state);
    void onChannelNameChanged(int oldPos, int newPos);
    void onAddReginMask();
    void onReginMaskStateChanged(int state);
    void onSliderValueChanged(int value);
    void onUpdateCapturePic(const QString &file);

public slots:
    void onHandleEnd(int result) override;

protected:
    void prepareSetConfig() override;
    // Its records are its channel's own blocks.
    bool usesSharedBlocks() const override { return false; }

private:
    // After a failed fetch: no title, nothing checked, no box.
    void showNoValues();
    COverplayOSDWidget *ensureBox(int kind);
    // The title box takes the text, sized for it; it stays where it is.
    void showTitle(const QString &text);
    QImage titleBoxPicture() const;

    // What an apply job needs of the widgets, taken on the GUI thread before it starts.
    struct ApplyState
    {
        QByteArray title;
        bool channelOn = false;
        bool timeOn = false;
        QPoint titleOffset;
        QPoint timeOffset;
        QSize area;
        bool bitmapDrawn = false;
        QByteArray bitmap;
    };

    Ui::CEncodeOverlayConfig *ui;
    COverplayOSDWidget *m_masks[4] = {};
    QPointer<COverplayOSDWidget> m_titleBox;
    QPointer<COverplayOSDWidget> m_timeBox;
    QString m_acceptedTitle;
    QByteArray m_titles;
    QByteArray m_overlay;
    QByteArray m_general;
    QByteArray m_bitmap;
    // "device/channel" whose title went up here without its picture (the picture's write
    // failed), with the title slot sent: the next Apply sends the picture even with the title
    // left alone, while the device still holds that title.
    QHash<QString, QByteArray> m_picturesOwed;
    // "device/channel" the picture in m_bitmap was sent for.
    QString m_bitmapOf;
    // The titles, overlay and general blocks were all read by the last fetch: only then does
    // an apply write anything back.
    bool m_loaded = false;
    ApplyState m_pending;
    // The switches and box places the page showed of the overlay block at the fetch (or sent
    // at the last Apply): an Apply writes a switch or a place only where the controls differ.
    ApplyState m_shown;
    // The switches and box places as the controls give them now.
    void takeOverlayControls(ApplyState *s) const;
};
