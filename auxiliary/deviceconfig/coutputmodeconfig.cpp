#include "coutputmodeconfig.h"

#include <algorithm>

#include <QCheckBox>
#include <QPixmap>
#include <QTextCodec>
#include <QVBoxLayout>

#include "cclient.h"
#include "cinitlanguage.h"
#include "cdeviceconfigthread.h"
#include "configbytes.h"
#include "configread.h"
#include "coverplayosdwidget.h"
#include "deviceconfiglog.h"
#include "textbytes.h"
#include "ui_cencodeoverlayconfig.h"

COutputModeConfig::COutputModeConfig(QWidget *parent)
    : CConfigPageBase(parent)
    , ui(new Ui::CEncodeOverlayConfig)
    , m_titles(TitlesSize, '\0')
    , m_overlay(OverlaySize, '\0')
    , m_general(GeneralSize, '\0')
    , m_bitmap(BitmapSize, '\0')
{
    ui->setupUi(this);
    CInitLanguage *lang = CInitLanguage::instance();
    ui->label->setText(lang->translate(QStringLiteral("Channel Name")));
    ui->checkBoxEnableChannel->setText(lang->translate(QStringLiteral("Channel Display")));
    ui->checkBoxEnableTime->setText(lang->translate(QStringLiteral("Time Display")));
    ui->label_4->setText(lang->translate(QStringLiteral("Transparency")));
    ui->checkBoxRecordStatus->setText(lang->translate(QStringLiteral("Record Status")));
    ui->checkBoxAlarmStatus->setText(lang->translate(QStringLiteral("Alarm Status")));
    ui->checkBoxAntiShake->setText(lang->translate(QStringLiteral("Anti Shake")));
    ui->checkBoxReginMaskOverLay->setText(lang->translate(QStringLiteral("Region Mask Overlay")));
    setPageDevice(QString(), 0);
    ui->Video->setStyleSheet(QStringLiteral("QFrame{background-color:rgba(0,0,0,255)}"));
    ui->lineEditChannelName->setMaxLength(MaxTitleChars);
    // The form's fixed area is narrower than the preview and its settings need in the skin's
    // font: it takes the size its layout asks, measured again whenever the font changes (the
    // skin, 120 or 144 DPI), and the page is never narrower than that.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(ui->layoutWidget->x(), ui->layoutWidget->y(), 0, 0);
    outer->addWidget(ui->layoutWidget, 0, Qt::AlignLeft | Qt::AlignTop);
    for (QWidget *w : {static_cast<QWidget *>(ui->label_4), static_cast<QWidget *>(ui->horizontalSliderTransparency),
                       static_cast<QWidget *>(ui->label_5), static_cast<QWidget *>(ui->checkBoxRecordStatus),
                       static_cast<QWidget *>(ui->checkBoxAlarmStatus), static_cast<QWidget *>(ui->checkBoxAntiShake),
                       static_cast<QWidget *>(ui->checkBoxReginMaskOverLay),
                       static_cast<QWidget *>(ui->toolButtonAddReginMask)})
        w->hide();
    setMouseTracking(true);

    connect(this, &COutputModeConfig::updateUI, this, &COutputModeConfig::onUpdateConfig);
    connect(ui->checkBoxEnableChannel, &QCheckBox::stateChanged, this, &COutputModeConfig::onChannelStateChanegd);
    connect(ui->checkBoxEnableTime, &QCheckBox::stateChanged, this, &COutputModeConfig::onTimeStateChanged);
    connect(ui->lineEditChannelName, &QLineEdit::cursorPositionChanged, this,
            &COutputModeConfig::onChannelNameChanged);
    connect(ui->toolButtonAddReginMask, &QToolButton::clicked, this, &COutputModeConfig::onAddReginMask);
    connect(ui->checkBoxReginMaskOverLay, &QCheckBox::stateChanged, this,
            &COutputModeConfig::onReginMaskStateChanged);
}

COutputModeConfig::~COutputModeConfig()
{
    delete ui;
}

QLineEdit *COutputModeConfig::channelNameEdit() const { return ui->lineEditChannelName; }
QCheckBox *COutputModeConfig::channelCheck() const { return ui->checkBoxEnableChannel; }
QCheckBox *COutputModeConfig::timeCheck() const { return ui->checkBoxEnableTime; }
QCheckBox *COutputModeConfig::regionMaskCheck() const { return ui->checkBoxReginMaskOverLay; }
QToolButton *COutputModeConfig::addMaskButton() const { return ui->toolButtonAddReginMask; }

QRect COutputModeConfig::previewRect() const
{
    ui->gridLayout->activate();
    return ui->Video->geometry().translated(20, 10);
}

int COutputModeConfig::getConfig()
{
    const QString id = deviceId();
    const int ch = channel();
    if (id.isEmpty())
        return 0;
    emit capture();
    m_loaded = false;
    QByteArray titles(TitlesSize, '\0');
    QByteArray overlay(OverlaySize, '\0');
    QByteArray general(GeneralSize, '\0');
    // All three or nothing: a page showing a block that was not read would send it back.
    const struct
    {
        int command;
        QByteArray *block;
    } reads[] = {{TitlesCommand, &titles}, {OverlayCommand, &overlay}, {GeneralCommand, &general}};
    int result = 0;
    for (const auto &read : reads) {
        const ConfigRead r = readConfigBlock(id, ch, read.command, read.block->data(), read.block->size());
        if (!r.whole)
            return r.result > 0 ? 0 : r.result;
        result = r.result;
    }
    m_titles = titles;
    m_overlay = overlay;
    m_general = general;
    m_loaded = true;
    emit updateUI(nodeType(), id, ch);
    return result;
}

void COutputModeConfig::onHandleEnd(int result)
{
    // Only a failed fetch empties the page: a failed apply leaves what was typed.
    if (result <= 0 && lastJobKind() == CDeviceConfigThread::GetConfig)
        showNoValues();
    CConfigPageBase::onHandleEnd(result);
}

void COutputModeConfig::showNoValues()
{
    m_acceptedTitle.clear();
    const QSignalBlocker blockEdit(ui->lineEditChannelName);
    ui->lineEditChannelName->clear();
    for (QCheckBox *box : {ui->checkBoxEnableChannel, ui->checkBoxEnableTime, ui->checkBoxReginMaskOverLay}) {
        const QSignalBlocker blockBox(box);
        box->setChecked(false);
    }
    ui->toolButtonAddReginMask->setEnabled(false);
    // The boxes hold the texts of the last good fetch: gone, so that a check box switched on
    // now shows an empty box, not those.
    delete m_titleBox.data();
    delete m_timeBox.data();
}

void COutputModeConfig::onUpdateConfig(int, const QString &, int)
{
    ui->checkBoxEnableChannel->setChecked(ConfigBytes::u8(m_overlay, 249) != 0);
    showOverlay(COverplayOSDWidget::ChannelTitle);
    ui->checkBoxEnableTime->setChecked(ConfigBytes::u8(m_overlay, 277) != 0);
    showOverlay(COverplayOSDWidget::DateTime);

    const int ch = channel();
    QString title;
    if (ch >= 0 && ch < TitleSlots)
        title = TextBytes::gb18030()->toUnicode(ConfigBytes::text(m_titles, ch * TitleSlotBytes, TitleSlotBytes));
    // The fetched title is the accepted one: the box keeps the size of the overlay text.
    m_acceptedTitle = title;
    ui->lineEditChannelName->setText(title);

    takeOverlayControls(&m_shown);

    bool masked = false;
    for (int at : {25, 53, 81, 109})
        masked = masked || ConfigBytes::u8(m_overlay, at) != 0;
    ui->checkBoxReginMaskOverLay->setChecked(masked);
    ui->toolButtonAddReginMask->setEnabled(masked);
}

COverplayOSDWidget *COutputModeConfig::ensureBox(int kind)
{
    QPointer<COverplayOSDWidget> &box = kind == COverplayOSDWidget::ChannelTitle ? m_titleBox : m_timeBox;
    if (!box)
        box = new COverplayOSDWidget(this, kind);
    return box;
}

int COutputModeConfig::boxWidth(const COverplayOSDWidget *box, const QString &text)
{
    return qMin(box->textWidth(text), int(MaxBoxWidth));
}

QPoint COutputModeConfig::overlayOffset(const QSize &area, const QSize &box, int valueX, int valueY)
{
    // In double: a device's value times the area's size leaves the int range.
    const auto place = [](int size, int boxSize, int value) {
        const double at = std::max(0.0, size * double(value) / PositionUnit);
        return at > size - boxSize ? size - boxSize : int(at);
    };
    return QPoint(place(area.width(), box.width(), valueX), place(area.height(), box.height(), valueY));
}

void COutputModeConfig::showOverlay(int kind)
{
    COverplayOSDWidget *box = ensureBox(kind);
    const bool title = kind == COverplayOSDWidget::ChannelTitle;
    const QString text = title
        ? TextBytes::gb18030()->toUnicode(ConfigBytes::text(m_overlay, OverlayTextAt, OverlaySize - OverlayTextAt))
        : timeText(m_general);
    box->resize(boxWidth(box, text), BoxHeight);
    const QRect area = previewRect();
    const QPoint offset = overlayOffset(area.size(), box->size(), ConfigBytes::i32(m_overlay, title ? 232 : 260),
                                        ConfigBytes::i32(m_overlay, title ? 236 : 264));
    box->move(area.topLeft() + offset);
    box->setArea(area.x(), area.y(), area.width(), area.height(), text);
    box->setVisible(title ? ui->checkBoxEnableChannel->isChecked() : ui->checkBoxEnableTime->isChecked());
}

QString COutputModeConfig::timeText(const QByteArray &general)
{
    auto n = [&general](int at) { return QString::number(ConfigBytes::i32(general, at)); };
    QString sep;
    switch (ConfigBytes::i32(general, 128)) {
    case 0: sep = QStringLiteral("."); break;
    case 1: sep = QStringLiteral("-"); break;
    case 2: sep = QStringLiteral("/"); break;
    default: break;
    }
    const QString year = n(0), month = n(4), day = n(8);
    QString date;
    switch (ConfigBytes::i32(general, 124)) {
    case 0: date = year + sep + month + sep + day; break;
    case 1: date = month + sep + day + sep + year; break;
    case 2: date = day + sep + month + sep + year; break;
    default: break;
    }
    const int hour = ConfigBytes::i32(general, 16);
    QString time;
    switch (ConfigBytes::i32(general, 132)) {
    case 0:
        time = QStringLiteral("%1:%2:%3").arg(hour).arg(n(20), n(24));
        break;
    case 1: {
        // 0 is 12 AM, 12 is 12 PM; an hour outside the day is shown as it stands.
        const bool inDay = hour >= 0 && hour < 24;
        const int shown = inDay ? (hour % 12 == 0 ? 12 : hour % 12) : hour;
        time = QStringLiteral("%1:%2:%3 %4")
                   .arg(shown)
                   .arg(n(20), n(24), inDay && hour >= 12 ? QStringLiteral("PM") : QStringLiteral("AM"));
        break;
    }
    default:
        break;
    }
    return date + QLatin1Char(' ') + time;
}

void COutputModeConfig::onChannelStateChanegd(int state)
{
    ensureBox(COverplayOSDWidget::ChannelTitle)->setVisible(state != 0);
}

void COutputModeConfig::onTimeStateChanged(int state)
{
    ensureBox(COverplayOSDWidget::DateTime)->setVisible(state != 0);
}

void COutputModeConfig::onChannelNameChanged(int, int)
{
    const QString text = ui->lineEditChannelName->text();
    // A title whose bytes do not fit its slot would be stored cut while the box and the bitmap
    // showed it whole: refused like one that is too long.
    if (text.contains(QLatin1Char('\\')) || text.size() > MaxTitleChars || !titleFits(text)) {
        ui->lineEditChannelName->setText(m_acceptedTitle);
        return;
    }
    if (text == m_acceptedTitle)
        return;
    m_acceptedTitle = text;
    showTitle(text);
}

bool COutputModeConfig::titleFits(const QString &title)
{
    return TextBytes::gb18030()->fromUnicode(title).size() <= MaxTitleBytes;
}

QByteArray COutputModeConfig::titleBytes(const QString &title)
{
    return TextBytes::encode(title, MaxTitleBytes, TextBytes::gb18030());
}

void COutputModeConfig::showTitle(const QString &text)
{
    COverplayOSDWidget *box = ensureBox(COverplayOSDWidget::ChannelTitle);
    box->resize(boxWidth(box, text), BoxHeight);
    const QRect area = previewRect();
    box->setArea(area.x(), area.y(), area.width(), area.height(), text);
}

void COutputModeConfig::onAddReginMask()
{
    for (COverplayOSDWidget *mask : m_masks) {
        if (mask && !mask->isVisible()) {
            mask->show();
            return;
        }
    }
}

void COutputModeConfig::onReginMaskStateChanged(int) {}

void COutputModeConfig::onSliderValueChanged(int value)
{
    ui->label_5->setText(QString::number(value));
}

void COutputModeConfig::onUpdateCapturePic(const QString &) {}

QImage COutputModeConfig::titleBoxPicture() const
{
    if (!m_titleBox)
        return QImage();
    const int w = 2 * m_titleBox->width();
    const int h = m_titleBox->height();
    if (w <= 0 || h <= 0)
        return QImage();
    return m_titleBox->titlePicture().scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

void COutputModeConfig::packTitleBitmap(const QImage &image, QByteArray *block)
{
    block->fill('\0', BitmapSize);
    const int w = image.width();
    const int h = image.height();
    ConfigBytes::setI32(*block, 0, w);
    ConfigBytes::setI32(*block, 4, h);
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const qint64 maxBits = qint64(BitmapBytes) * 8;
    auto *bits = reinterpret_cast<unsigned char *>(block->data() + 8);
    for (int y = 0; y < h; ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        QByteArray line(w, ' ');
        for (int x = 0; x < w; ++x) {
            const QRgb px = row[x];
            if (qAlpha(px) != 255 || qRed(px) != 0 || qGreen(px) != 0 || qBlue(px) != 0)
                continue;
            line[x] = '#';
            const qint64 bit = qint64(y) * w + x;
            if (bit < maxBits)
                bits[bit / 8] |= uchar(0x80u >> (bit % 8));
        }
        qCDebug(lcDeviceConfig).noquote() << "         " + QString::fromLatin1(line);
    }
}

void COutputModeConfig::prepareSetConfig()
{
    ApplyState s;
    const QString shown = ui->lineEditChannelName->displayText();
    s.title = titleBytes(shown);
    // A title the slot cannot hold whole is shown as it will be stored, in the line edit and,
    // when it shows the title, in the box, so that the bitmap drawn from the box agrees.
    const QString stored = TextBytes::gb18030()->toUnicode(s.title);
    if (stored != shown) {
        const bool boxShowsTitle = m_titleBox && m_titleBox->text() == shown;
        m_acceptedTitle = stored;
        ui->lineEditChannelName->setText(stored);
        if (boxShowsTitle)
            showTitle(stored);
    }
    takeOverlayControls(&s);
    if (nodeType() == 3) {
        const QImage picture = titleBoxPicture();
        if (!picture.isNull()) {
            packTitleBitmap(picture, &s.bitmap);
            s.bitmapDrawn = true;
        }
    }
    m_pending = s;
}

void COutputModeConfig::takeOverlayControls(ApplyState *s) const
{
    s->channelOn = ui->checkBoxEnableChannel->isChecked();
    s->timeOn = ui->checkBoxEnableTime->isChecked();
    const QRect area = previewRect();
    s->area = area.size();
    s->titleOffset = m_titleBox ? m_titleBox->pos() - area.topLeft() : QPoint();
    s->timeOffset = m_timeBox ? m_timeBox->pos() - area.topLeft() : QPoint();
}

int COutputModeConfig::setConfig()
{
    const ApplyState s = m_pending;
    const QString id = deviceId();
    const int ch = channel();
    if (!m_loaded) {
        qCDebug(lcDeviceConfig) << "OSD blocks of" << id << ch << "were not read: nothing written";
        return 0;
    }
    CClient *client = CClient::instance();
    // The block holds every channel's title: it goes back as the device holds it now (another
    // workstation, or the tree's channel name sync, may have written other slots since the
    // read), with this channel's slot when it was edited here.
    QByteArray titles(TitlesSize, '\0');
    if (!readConfigBlock(id, ch, TitlesCommand, titles.data(), titles.size()).whole)
        titles = m_titles;
    const bool hasSlot = ch >= 0 && ch < TitleSlots;
    const QByteArray readSlot = hasSlot ? m_titles.mid(ch * TitleSlotBytes, TitleSlotBytes) : QByteArray();
    bool edited = false;
    if (hasSlot) {
        QByteArray typed = m_titles;
        ConfigBytes::setText(typed, ch * TitleSlotBytes, TitleSlotBytes, s.title);
        edited = typed.mid(ch * TitleSlotBytes, TitleSlotBytes) != readSlot;
        if (edited)
            titles.replace(ch * TitleSlotBytes, TitleSlotBytes, typed.mid(ch * TitleSlotBytes, TitleSlotBytes));
    }
    int result = client->setDeviceConfig(id, ch, TitlesCommand, titles.constData(), titles.size());
    if (result < 0)
        return result;
    m_titles = titles;
    // The page's own slot stays the one its title field was read from while the field shows
    // that title: the next Apply with the field left alone leaves the device's title again.
    if (hasSlot && !edited)
        m_titles.replace(ch * TitleSlotBytes, TitleSlotBytes, readSlot);
    // The title's picture goes with its text: sent when the title was edited here (or its
    // picture did not go up with it last time), else the device keeps the one it holds, which
    // another writer may have drawn for a title of its own since the page's read.
    const QString pictureOf = id + QLatin1Char('/') + QString::number(ch);
    if (edited)
        m_picturesOwed.insert(pictureOf, titles.mid(ch * TitleSlotBytes, TitleSlotBytes));
    // A picture owed from an earlier Apply draws the title sent then: once another writer gave
    // the channel a title of its own, the picture the device holds is that writer's.
    const auto titleIn = [](const QByteArray &slot) { return slot.left(slot.indexOf('\0')); };
    const auto owed = m_picturesOwed.constFind(pictureOf);
    if (owed != m_picturesOwed.constEnd()
        && (!hasSlot || titleIn(titles.mid(ch * TitleSlotBytes, TitleSlotBytes)) != titleIn(owed.value())))
        m_picturesOwed.remove(pictureOf);
    if (m_picturesOwed.contains(pictureOf)) {
        // A picture not drawn now is sent as the page holds it, but only for the channel it was
        // drawn for: another channel's is none of this one's.
        if (s.bitmapDrawn)
            m_bitmap = s.bitmap;
        else if (m_bitmapOf != pictureOf)
            m_bitmap.fill('\0');
        m_bitmapOf = pictureOf;
        result = client->setDeviceConfig(id, ch, BitmapCommand, m_bitmap.constData(), m_bitmap.size());
        if (result < 0)
            return result;
        m_picturesOwed.remove(pictureOf);
    }

    // The overlay block goes back as the device holds it now (another workstation may have
    // switched the time line or moved a box since the read), with the switches and places
    // changed here since the page showed them.
    QByteArray overlay(OverlaySize, '\0');
    if (!readConfigBlock(id, ch, OverlayCommand, overlay.data(), overlay.size()).whole)
        overlay = m_overlay;
    if (s.channelOn != m_shown.channelOn)
        ConfigBytes::setU8(overlay, 249, s.channelOn ? 1 : 0);
    if (s.timeOn != m_shown.timeOn)
        ConfigBytes::setU8(overlay, 277, s.timeOn ? 1 : 0);
    const int w = qMax(1, s.area.width());
    const int h = qMax(1, s.area.height());
    if (s.channelOn && s.titleOffset != m_shown.titleOffset) {
        const int x = s.titleOffset.x() * PositionUnit / w;
        const int y = s.titleOffset.y() * PositionUnit / h;
        if (x < 0)
            qCDebug(lcDeviceConfig) << "ChannelName-PosX:" << s.titleOffset.x() << x;
        if (y < 0)
            qCDebug(lcDeviceConfig) << "ChannelName-PosY:" << s.titleOffset.y() << y;
        ConfigBytes::setI32(overlay, 232, x);
        ConfigBytes::setI32(overlay, 236, y);
    }
    if (s.timeOn && s.timeOffset != m_shown.timeOffset) {
        ConfigBytes::setI32(overlay, 260, s.timeOffset.x() * PositionUnit / w);
        ConfigBytes::setI32(overlay, 264, s.timeOffset.y() * PositionUnit / h);
    }
    result = client->setDeviceConfig(id, ch, OverlayCommand, overlay.constData(), overlay.size());
    if (result < 0)
        return -1;
    // What went up is what the controls now show: a later Apply with them left alone leaves
    // what another writer sets meanwhile.
    m_overlay = overlay;
    m_shown.channelOn = s.channelOn;
    m_shown.timeOn = s.timeOn;
    if (s.channelOn)
        m_shown.titleOffset = s.titleOffset;
    if (s.timeOn)
        m_shown.timeOffset = s.timeOffset;
    return 1;
}
