/*
 * Shows and edits the video encoding settings of one selected channel of a device, with a main and
 * a sub stream in two columns of combo boxes. The channel can be a local channel, the all-channels
 * entry, or the remote channel behind a digital channel. getConfig reads the device's blocks into
 * the working and saved records and emits showRequested, whose showConfig fills the lists within
 * the encoding power, resolution masks and bit-rate budget. Each control handler edits the record
 * editedRecord picks and redraws with the controls disconnected, so no handler runs from another.
 * setConfig reads the device's records again and writes onto them only what differs from what the
 * page showed or last sent.
 */
#include "cencodeconfigpanel.h"

#include <climits>

#include <QCheckBox>
#include <QComboBox>
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "cclient.h"
#include "cdeviceconfigcommoninfo.h"
#include "cdeviceconfigthread.h"
#include "cinitlanguage.h"
#include "configbytes.h"
#include "configread.h"
#include "deviceconfiglog.h"
#include "ui_cencodeconfigpanel.h"

namespace {

// setConfig's failed() does not count this negative set result as a failure, though it counts any
// other negative one; the remote-channel write at the end of setConfig gets no such exception.
const int kAccepted = -11401;
// prepareShow puts this in when the capability block gives a total bit rate of 0, so the
// per-channel ceilings never come from an empty budget.
const int kDefaultTotalBitRate = 24576;

// Bit-rate table D: one row per resolution slot, one column per quality 1 to 6.
const int kTableD[32][6] = {
    {512, 768, 1024, 1536, 2048, 2560},    {384, 512, 768, 1024, 1536, 2048},
    {384, 512, 768, 1024, 1536, 2048},     {64, 192, 384, 512, 768, 1024},
    {64, 128, 192, 384, 448, 512},         {512, 768, 896, 1280, 1536, 2048},
    {256, 384, 512, 640, 768, 1024},       {512, 768, 896, 1280, 1536, 2048},
    {64, 128, 192, 384, 448, 512},         {64, 128, 256, 448, 512, 768},
    {896, 1024, 1536, 2048, 3072, 4096},   {1024, 1536, 2048, 2560, 3072, 4096},
    {1024, 1536, 2048, 3072, 4096, 5120},  {1024, 2048, 3072, 4096, 6144, 8192},
    {1024, 2048, 3072, 4096, 6144, 8192},  {1177, 2355, 3532, 4710, 7065, 10240},
    {1280, 2560, 3840, 5120, 7680, 10240}, {1536, 3072, 4096, 6144, 8192, 10240},
    {2048, 3072, 4096, 6144, 8192, 10240}, {1024, 1536, 2048, 2560, 3072, 4096},
    {1536, 3072, 4096, 6144, 8192, 10240}, {0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0},                    {0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0},                    {512, 768, 1024, 1536, 2048, 2560},
    {1024, 1536, 2048, 2560, 3072, 4096},  {0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0},                    {0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0},                    {0, 0, 0, 0, 0, 0},
};
// Table B differs from D in row 11 only.
const int kTableBRow11[6] = {1536, 2048, 2560, 3072, 4096, 6096};
// Table A has rows 0 to 18: D with these rows replaced.
const int kTableARows = 19;
// tableValue takes a row's six values from here when the slot matches; a table A slot not listed
// here has the same values as table D. With quality column 2, slot 3 gives 288 here against 384 in
// D.
const struct
{
    int row;
    int values[6];
} kTableAChanges[] = {
    {0, {384, 576, 768, 1152, 1536, 1920}}, {3, {48, 144, 288, 384, 576, 768}},
    {4, {48, 96, 144, 288, 336, 384}},      {11, {768, 1152, 1536, 1920, 2304, 3072}},
    {15, {640, 1024, 1536, 2048, 3072, 4096}}, {16, {640, 1024, 1536, 2048, 3072, 4096}},
    {17, {640, 1024, 1536, 2048, 3072, 4096}}, {18, {720, 1024, 1536, 2048, 3072, 5120}},
};

struct SlotDef
{
    int index;
    const char *name;
    // Pixel count used while m_videoStandard is 0; pixels is used for any other value.
    uint32_t pixels0;
    uint32_t pixels;
    // Bits of the sub-stream slots allowed while the main stream uses this slot; showStream ANDs
    // it with the device's own sub mask, so a 0 here offers no sub resolution at all.
    uint32_t subMask;
};
// Slot indexes missing from this list (21 to 24, and those past 26) keep 0 pixels after
// initResolutionTable, so fillResolutionList never lists them, and prepareShow and showStream
// refuse a stored resolution in them.
const SlotDef kSlots[] = {
    {0, "D1", 405504, 337920, 0x1B},          {1, "HD1", 202752, 168960, 0x1A},
    {2, "BCIF", 202752, 168960, 0x1C},        {3, "CIF", 101376, 84480, 0x18},
    {4, "QCIF", 25344, 21120, 0x10},          {5, "VGA", 307200, 307200, 0x60},
    {6, "QVGA", 76800, 76800, 0x40},          {7, "SVCD", 230400, 230400, 0x80},
    {8, "QQVGA", 20480, 20480, 0x100},        {9, "ND1", 46080, 46080, 0x200},
    {10, "960H", 534528, 445440, 0x1B},       {11, "720P", 921600, 921600, 0x1B},
    {12, "960P", 1228800, 1228800, 0x1B},     {13, "UXGA", 1920000, 1920000, 0x1B},
    {14, "1080P", 2073600, 2073600, 0x400081B}, {15, "WUXGA", 2304000, 2304000, 0x81B},
    {16, "2.5M", 2635776, 2635776, 0x81B},    {17, "3M", 3145728, 3145728, 0x400081B},
    {18, "5M", 5271552, 5271552, 0x81B},      {19, "1080N", 1019520, 1019520, 0x419},
    {20, "4M", 3939840, 3939840, 0x400081B},  {25, "720N", 460800, 460800, 0x18},
    {26, "WSVGA", 589824, 589824, 0},
};

// Same order as m_encodeNames, so a type's index is also its bit in the capability's encode type
// mask, as fillEncodeTypeList reads it.
const char *const kEncodeTypeKeys[9] = {"MPEG4 A", "MPEG4 B", "MPEG2", "MPEG1", "H.263",
                                        "MJPEG", "MPEG4 C", "H.264", "H.265"};

// Compares every byte, so two records are equal only when each byte matches, padding included;
// setConfig uses it to skip channels with nothing to send.
bool differs(const ChannelEncodeConfig &a, const ChannelEncodeConfig &b)
{
    return std::memcmp(&a, &b, sizeof a) != 0;
}

// Onto a record as the device holds it, the fields edited here: those where mine differs from
// what the page started the edit from. A stream's ten words and its four flag bytes are fields.
void takeEdits(ChannelEncodeConfig &onto, const ChannelEncodeConfig &mine, const ChannelEncodeConfig &from)
{
    // The three records are walked as raw bytes, with stream s starting s stream sizes into the
    // record, so the stream array is taken as beginning at the record's start; bytes past that
    // array are never copied from mine.
    auto *out = reinterpret_cast<unsigned char *>(&onto);
    const auto *m = reinterpret_cast<const unsigned char *>(&mine);
    const auto *f = reinterpret_cast<const unsigned char *>(&from);
    // Bytes before videoEnable are compared and copied as 4-byte words, and the flag bytes from
    // videoEnable to the stream's end one at a time. If only bitRate differs, only that word of
    // onto changes and the device's other values stay.
    const size_t flags = offsetof(EncodeStreamFormat, videoEnable);
    // Runs over every entry of onto.stream, whatever its length.
    for (size_t s = 0; s < sizeof onto.stream / sizeof onto.stream[0]; ++s) {
        const size_t at = s * sizeof(EncodeStreamFormat);
        for (size_t w = 0; w < flags; w += 4)
            if (std::memcmp(m + at + w, f + at + w, 4) != 0)
                std::memcpy(out + at + w, m + at + w, 4);
        for (size_t b = flags; b < sizeof(EncodeStreamFormat); ++b)
            if (m[at + b] != f[at + b])
                out[at + b] = m[at + b];
    }
}

} // namespace

// Sizes the record vectors: one entry per channel, and Channels times Channels for the remote
// records and remote encodings, indexed as digital times Channels plus remote channel, as
// remoteRecord does.
CEncodeConfigPanel::CEncodeConfigPanel(QWidget *parent)
    : CConfigPageBase(parent)
    , ui(new Ui::CEncodeConfigPanel)
    , m_remote(Channels)
    , m_digitalConfigs(Channels)
    , m_remoteRecords(size_t(Channels) * Channels)
    , m_working(Channels)
    , m_saved(Channels)
    , m_states(Channels)
    , m_remoteEncoding(size_t(Channels) * Channels)
    , m_short(Channels)
    , m_extra(ExtraBlockSize, '\0')
    , m_savedExtra(ExtraBlockSize, '\0')
{
    // Every block starts as all-zero bytes, so a record no fetch has filled has all its fields at
    // zero.
    std::memset(&m_caps, 0, sizeof m_caps);
    std::memset(&m_all, 0, sizeof m_all);
    std::memset(m_remote.data(), 0, m_remote.size() * sizeof(RemoteDeviceBlock));
    std::memset(m_digitalConfigs.data(), 0, m_digitalConfigs.size() * sizeof(DigitalChannelConfig));
    std::memset(m_remoteRecords.data(), 0, m_remoteRecords.size() * sizeof(ChannelEncodeConfig));
    std::memset(m_working.data(), 0, m_working.size() * sizeof(ChannelEncodeConfig));
    std::memset(m_saved.data(), 0, m_saved.size() * sizeof(ChannelEncodeConfig));
    std::memset(m_states.data(), 0, m_states.size() * sizeof(DigitalChannelState));
    std::memset(m_remoteEncoding.data(), 0, m_remoteEncoding.size() * sizeof(ChannelEncodeShort));
    std::memset(m_short.data(), 0, m_short.size() * sizeof(ChannelEncodeShort));

    // The ui widgets exist only after setupUi; the texts and lists below need them.
    ui->setupUi(this);
    setObjectName(QStringLiteral("CEncodeConfigPanel"));
    CInitLanguage *lang = CInitLanguage::instance();
    ui->m_lbMainStream->setText(lang->translate(QStringLiteral("Main Stream")));
    ui->m_lbSubStream->setText(lang->translate(QStringLiteral("Sub Stream")));
    ui->m_lbEncodeType->setText(lang->translate(QStringLiteral("Encode Type:")));
    ui->m_lbResolution->setText(lang->translate(QStringLiteral("Resolution:")));
    ui->m_lbFrameRate->setText(lang->translate(QStringLiteral("Frame Rate:")));
    ui->m_lbStreamControl->setText(lang->translate(QStringLiteral("Stream Control:")));
    ui->m_lbQuality->setText(lang->translate(QStringLiteral("Quality:")));
    ui->m_lbStreamValue->setText(lang->translate(QStringLiteral("Stream Value:")));
    ui->m_lbInterval->setText(lang->translate(QStringLiteral("Interval:")));
    ui->m_lbVideoAudio->setText(lang->translate(QStringLiteral("Video/Audio")));
    ui->m_cbMainVideo->setText(lang->translate(QStringLiteral("Video")));
    ui->m_cbSubVideo->setText(lang->translate(QStringLiteral("Video")));
    ui->m_cbMainAudio->setText(lang->translate(QStringLiteral("Audio")));
    ui->m_cbSubAudio->setText(lang->translate(QStringLiteral("Audio")));
    const QStringList controls{lang->translate(QStringLiteral("CBR")), lang->translate(QStringLiteral("VBR"))};
    const QStringList qualities{lang->translate(QStringLiteral("Worst")),   lang->translate(QStringLiteral("Worse")),
                                lang->translate(QStringLiteral("General")), lang->translate(QStringLiteral("Good")),
                                lang->translate(QStringLiteral("Better")),  lang->translate(QStringLiteral("Best"))};
    QStringList intervals;
    // Intervals 2 to 12: item i stands for interval i plus 2, which readStreamControls and the
    // handlers rely on.
    for (int g = 2; g <= 12; ++g)
        intervals << QString::number(g);
    // The stream control, quality and interval lists are filled once here; showNoValues only
    // unselects them, while the device-dependent lists are refilled on every show.
    for (int s : {Main, Sub}) {
        const Column col = column(s);
        col.streamCtrl->addItems(controls);
        col.quality->addItems(qualities);
        col.interval->addItems(intervals);
    }
    // The main stream's video box stays disabled; connectControls gives it no handler, and only
    // showStream sets it checked or unchecked.
    ui->m_cbMainVideo->setEnabled(false);
    // Index t here is the encode type value that fillEncodeTypeList stores as item data and that
    // showStream matches against a record's encodeType.
    m_encodeNames[0] = lang->translate(QStringLiteral("MPEG4 A"));
    m_encodeNames[1] = lang->translate(QStringLiteral("MPEG4 B"));
    m_encodeNames[2] = lang->translate(QStringLiteral("MPEG2"));
    m_encodeNames[3] = lang->translate(QStringLiteral("MPEG1"));
    m_encodeNames[4] = lang->translate(QStringLiteral("H.263"));
    m_encodeNames[5] = lang->translate(QStringLiteral("MJPEG"));
    m_encodeNames[6] = lang->translate(QStringLiteral("MPEG4 C"));
    m_encodeNames[7] = lang->translate(QStringLiteral("H.264"));
    m_encodeNames[8] = lang->translate(QStringLiteral("H.265"));
    // m_res must hold names and pixel counts before any list or limit rule reads it.
    initResolutionTable();
    // getConfig ends by emitting showRequested; this connection is what brings the fetched values
    // onto the controls.
    connect(this, &CEncodeConfigPanel::showRequested, this, &CEncodeConfigPanel::showConfig);
    connectControls();
    // Until a fetch succeeds, the device lists are empty and every control is disabled.
    showNoValues();
}

CEncodeConfigPanel::~CEncodeConfigPanel()
{
    delete ui;
}

// ---- tables ---------------------------------------------------------------------------

QString CEncodeConfigPanel::encodeTypeKey(int type)
{
    // Any type outside 0 to EncodeTypes-1 gives an empty string.
    return type >= 0 && type < EncodeTypes ? QString::fromLatin1(kEncodeTypeKeys[type]) : QString();
}

// Gives false for a slot outside 0 to Slots-1, a quality column outside 0 to Qualities-1, or a
// table A slot of 19 or more; callers then keep the old bit rate. Slots whose D row is all zero
// give 0 with true. Example: table B slot 11, column 5 gives 6096, and table D the same cell gives
// 4096.
bool CEncodeConfigPanel::tableValue(int table, int resolution, int column, int *value)
{
    if (resolution < 0 || resolution >= Slots || column < 0 || column >= Qualities)
        return false;
    // For table A a listed row's values are used and any other row falls through to table D below;
    // table B differs from D only in slot 11.
    if (table == TableA) {
        if (resolution >= kTableARows)
            return false;
        for (const auto &c : kTableAChanges) {
            if (c.row == resolution) {
                *value = c.values[column];
                return true;
            }
        }
    } else if (table == TableB && resolution == 11) {
        *value = kTableBRow11[column];
        return true;
    }
    *value = kTableD[resolution][column];
    return true;
}

namespace {

// value * num / den (den not 0) within the int range. A device's block can hold factors whose
// product leaves 64 bits; such a product is taken in double.
int scaledToInt(qint64 value, qint64 num, qint64 den)
{
    // Both factors stay well inside the 64-bit range here, so their magnitudes can be taken.
    const bool fits = num == 0 || qAbs(value) <= LLONG_MAX / qAbs(num);
    // When the product fits, it is divided first, truncating toward zero, and only then converted;
    // a product too large for 64 bits goes through doubles instead.
    const double q = fits ? double(value * num / den) : double(value) * double(num) / double(den);
    // Clamping keeps an out-of-range quotient at INT_MIN or INT_MAX, since converting such a
    // double to int directly is undefined.
    return int(qBound(double(INT_MIN), q, double(INT_MAX)));
}

} // namespace

// Scales a table value by (interval × frameRate + 9) / (interval × maxFrameRate + 9), so at the
// full rate the table value comes back unchanged. Example: 2048 at interval 2 and 12 of 25 frames
// gives 2048 × 33 / 59 = 1145.
int CEncodeConfigPanel::bitRateRule(int tableValue, int interval, int frameRate, int maxFrameRate)
{
    const qint64 den = qint64(interval) * maxFrameRate + 9;
    // Only a denominator of 0, for instance interval times maximum rate equal to -9, is stopped;
    // it gives 0.
    if (den == 0)
        return 0;
    return scaledToInt(tableValue, qint64(interval) * frameRate + 9, den);
}

// Table A wins when both device flags are set; with neither flag, table D is used.
int CEncodeConfigPanel::tableKind() const
{
    return m_tableA ? TableA : m_tableB ? TableB : TableD;
}

// Every slot is reset first, so names and pixel counts left by an earlier video standard or by
// setAhdNames do not survive.
void CEncodeConfigPanel::initResolutionTable()
{
    for (ResolutionSlot &s : m_res)
        s = ResolutionSlot();
    for (const SlotDef &d : kSlots) {
        ResolutionSlot &s = m_res[d.index];
        s.name = QString::fromLatin1(d.name);
        // Standard 0 takes pixels0: D1 counts 405504 pixels then and 337920 otherwise.
        s.pixels = m_videoStandard == 0 ? d.pixels0 : d.pixels;
        s.subMask = d.subMask;
    }
    // Only slot 12's name depends on the video standard.
    if (m_videoStandard != 0)
        m_res[12].name = QStringLiteral("960p");
}

// An index outside the table gets a shared empty slot with 0 pixels, so a stored resolution can be
// looked up unchecked and simply counts as unknown.
const CEncodeConfigPanel::ResolutionSlot &CEncodeConfigPanel::resolutionSlot(int i) const
{
    static const ResolutionSlot empty;
    return i >= 0 && i < Slots ? m_res[i] : empty;
}

void CEncodeConfigPanel::setAhdNames(int channel)
{
    // Reads bit channel mod 8 of byte channel/8 of the AHD mask: channel 10 reads bit 2 of byte 1.
    // A channel outside the mask counts as not AHD.
    const bool ahd = channel >= 0 && channel < AhdMaskSize * 8 && (m_ahd[channel / 8] >> (channel % 8)) & 1;
    if (ahd) {
        m_res[10].name = QStringLiteral("AHD-L/960H");
        m_res[11].name = QStringLiteral("AHD-M/720P");
        m_res[0].name = QStringLiteral("D1");
        m_res[14].name = QStringLiteral("AHD-H/1080P");
        m_res[19].name = QStringLiteral("AHDNH/1080N");
    } else {
        // Only slots 10 and 11 are renamed back here; the other AHD names go only when
        // initResolutionTable runs again.
        m_res[11].name = QStringLiteral("720P");
        m_res[10].name = QStringLiteral("960H");
    }
}

// ---- limit rules ----------------------------------------------------------------------

void CEncodeConfigPanel::fitResolutionToPower(int *resolution, int *frameRate, qint64 power) const
{
    // A power below 1 means no limit, and both values are left as given, so showStream then lists
    // up to the stored resolution and frame rate.
    if (power < 1)
        return;
    const qint64 pixels = resolutionSlot(*resolution).pixels;
    // An empty or unknown slot cannot be fitted, like one that is too large.
    if (pixels == 0 || pixels > power) {
        *resolution = -1;
        *frameRate = -1;
        return;
    }
    *frameRate = int(qMin<qint64>(power / pixels, maxFrameRate()));
    // The slot then becomes the largest one within power, which can be larger than the given one:
    // with 2,000,000 it becomes slot 13 with 1920000 pixels.
    qint64 best = pixels;
    for (int i = 0; i < Slots; ++i) {
        if (m_res[i].pixels <= power && m_res[i].pixels > best) {
            *resolution = i;
            best = m_res[i].pixels;
        }
    }
}

// Gives the highest frame rate a slot can run at within power, capped at maxFrameRate; an unknown
// slot gets maxFrameRate.
int CEncodeConfigPanel::maxFrameRateForPower(int resolution, qint64 power) const
{
    const qint64 pixels = resolutionSlot(resolution).pixels;
    if (pixels == 0)
        return maxFrameRate();
    // Power is read as an unsigned 32-bit value before the division. Example: 20,000,000 over
    // 921600 pixels gives 21.
    const qint64 q = qint64(uint32_t(power)) / pixels;
    return q <= maxFrameRate() ? int(q) : maxFrameRate();
}

// Bit i of mask stands for slot i. The slot with the most pixels wins, the lower index on a tie,
// and -1 means no set bit has a known slot.
int CEncodeConfigPanel::largestResolutionInMask(uint32_t mask) const
{
    uint32_t best = 0;
    int result = -1;
    for (int i = 0; i < Slots; ++i) {
        if ((mask >> i) & 1u && m_res[i].pixels > best) {
            best = m_res[i].pixels;
            result = i;
        }
    }
    return result;
}

// A stream's load is pixels times frame rate, for example 921600 × 25 = 23,040,000; an unknown
// resolution has load 0.
qint64 CEncodeConfigPanel::streamLoad(const EncodeStreamFormat &s) const
{
    return qint64(resolutionSlot(s.resolution).pixels) * s.frameRate;
}

// The common info's local count, held within 0 to Channels so loops never leave the record
// vectors.
int CEncodeConfigPanel::localCount() const
{
    return qBound(0, CDeviceConfigCommonInfo::instance()->localChannelCount(), int(Channels));
}

// Power left for a channel is the total minus the loads of every other channel's enabled streams;
// the channel itself is left out so its own streams can be chosen freely. The result can go
// negative.
qint64 CEncodeConfigPanel::remainingPower(int channel, bool digital) const
{
    if (!digital) {
        qint64 left = m_caps.totalPower;
        for (int i = 0; i < localCount(); ++i) {
            if (i == channel)
                continue;
            const ChannelEncodeConfig &r = m_working[size_t(i)];
            if (r.main().videoEnable)
                left -= streamLoad(r.main());
            if (r.sub().videoEnable)
                left -= streamLoad(r.sub());
        }
        return left;
    }
    // A digital channel uses the remote device's capability and remote channels; with no digital
    // channel selected the power is 0.
    const int d = digitalIndex();
    if (d < 0)
        return 0;
    const RemoteDeviceBlock &block = m_remote[size_t(d)];
    qint64 left = block.capability.totalPower;
    const int n = qBound(0, block.remoteChannelCount, int(Channels));
    for (int i = 0; i < n; ++i) {
        if (i == channel)
            continue;
        const ChannelEncodeConfig &r = m_remoteRecords[size_t(d) * Channels + size_t(i)];
        // The main stream's enable flag comes from the remote encoding block as read, and its load
        // from the remote record; the sub stream uses the remote record for both.
        if (m_remoteEncoding[size_t(d) * Channels + size_t(i)].main.videoEnable)
            left -= streamLoad(r.main());
        if (r.sub().videoEnable)
            left -= streamLoad(r.sub());
    }
    return left;
}

// Only the main streams of the other local channels are taken off the total bit rate; sub streams
// have no budget here, and showChannelStream passes them no ceiling.
qint64 CEncodeConfigPanel::remainingBitRate(int channel) const
{
    qint64 left = m_caps.totalBitRate;
    for (int i = 0; i < localCount(); ++i)
        if (i != channel && m_working[size_t(i)].main().videoEnable)
            left -= m_working[size_t(i)].main().bitRate;
    // A spent budget leaves nothing to offer (a negative ceiling must not read as "none").
    return qMax<qint64>(0, left);
}

// Summed load of all local main streams with video on, the channel shown included; showStream and
// applyChannelResolution use it in shared mode.
qint64 CEncodeConfigPanel::mainStreamLoad() const
{
    qint64 sum = 0;
    for (int i = 0; i < localCount(); ++i)
        if (m_working[size_t(i)].main().videoEnable)
            sum += streamLoad(m_working[size_t(i)].main());
    return sum;
}

qint64 CEncodeConfigPanel::subStreamLoad() const
{
    // A device without sub streams has no sub load at all.
    if (!m_hasSub)
        return 0;
    qint64 sum = 0;
    for (int i = 0; i < localCount(); ++i)
        if (m_working[size_t(i)].sub().videoEnable)
            sum += streamLoad(m_working[size_t(i)].sub());
    return sum;
}

// Gives one candidate bit rate per quality column, in column order, each from the table and
// bitRateRule. Those above the ceiling are left out, and a ceiling of -1 means none. A slot the
// table does not know gives an empty list.
QList<int> CEncodeConfigPanel::offeredBitRates(int resolution, int interval, int frameRate, qint64 ceiling) const
{
    QList<int> out;
    // A stored frame rate above the standard's maximum counts as the maximum.
    const int f = qMin(frameRate, maxFrameRate());
    for (int i = 0; i < Qualities; ++i) {
        int t = 0;
        if (!tableValue(tableKind(), resolution, i, &t))
            return QList<int>();
        const int v = bitRateRule(t, interval, f, maxFrameRate());
        // Compared unsigned, so a negative value is never below any ceiling.
        if (ceiling != -1 && uint32_t(v) > uint32_t(ceiling))
            continue;
        out << v;
    }
    return out;
}

// Picks the value to select in the stream value list. For CBR (control 0) that is the stored rate
// capped at the ceiling, otherwise the rate the quality gives. The first offered value at least
// that high is taken, or the last one when none is. Example: with 256, 512 and 768 offered, a
// stored 600 gives 768, and a stored 1000 also gives 768.
int CEncodeConfigPanel::currentBitRate(const EncodeStreamFormat &s, const QList<int> &offered, qint64 ceiling) const
{
    auto firstAtLeast = [&offered](uint32_t target) {
        for (int v : offered)
            if (uint32_t(v) >= target)
                return v;
        // An empty list gives 0, which selectByText will not find.
        return offered.isEmpty() ? 0 : offered.last();
    };
    if (s.bitRateControl == 0) {
        uint32_t target = uint32_t(s.bitRate);
        if (ceiling != -1)
            target = qMin(uint32_t(ceiling), target);
        return firstAtLeast(target);
    }
    int t = 0;
    const int v = tableValue(tableKind(), s.resolution, s.quality - 1, &t)
        ? bitRateRule(t, s.interval, qMin(s.frameRate, maxFrameRate()), maxFrameRate())
        : 0;
    // Without a ceiling, the quality's rate is returned even if the list does not hold it.
    if (ceiling == -1)
        return v;
    return firstAtLeast(qMin(uint32_t(ceiling), uint32_t(v)));
}

// Gives the bit rate after a frame rate change. VBR recomputes it from the table for the quality
// column; CBR scales the stored rate up to the full frame rate and then down to the new one.
int CEncodeConfigPanel::bitRateForFrameRate(const EncodeStreamFormat &s, int newFrameRate, int qualityColumn) const
{
    const int g = s.interval;
    const int F = maxFrameRate();
    if (s.bitRateControl == 1) {
        int t = 0;
        return tableValue(tableKind(), s.resolution, qualityColumn, &t) ? bitRateRule(t, g, newFrameRate, F) : s.bitRate;
    }
    // CBR example: 1145 at interval 2 and 12 of 25 frames becomes 1145 × 59 / 33 = 2047 at the
    // full rate, then 2047 × 49 / 59 = 1700 at 20 frames.
    const qint64 oldDen = qint64(g) * s.frameRate + 9;
    if (oldDen == 0)
        return s.bitRate;
    return bitRateRule(scaledToInt(s.bitRate, qint64(g) * F + 9, oldDen), g, newFrameRate, F);
}

// ---- records of the selection ---------------------------------------------------------

ChannelEncodeConfig &CEncodeConfigPanel::remoteRecord(int digital, int remote)
{
    // Both indexes are held within 0 to 63 before the row digital × Channels + remote is taken, so
    // any pair lands on some record.
    return m_remoteRecords[size_t(qBound(0, digital, 63)) * Channels + size_t(qBound(0, remote, 63))];
}

// Channels 0 to n-1 are local, channel n is the all-channels entry unless the device is in digital
// mode, and the rest are digital. With 4 local channels, 0 to 3 are local, 4 is all channels, and
// 5 and up are digital.
CEncodeConfigPanel::Selection CEncodeConfigPanel::selection() const
{
    const int c = channel();
    const int n = CDeviceConfigCommonInfo::instance()->localChannelCount();
    if (c < 0 || c >= Channels)
        return NoRecord;
    if (c < n)
        return LocalChannel;
    if (c == n && !m_digitalMode)
        return AllChannels;
    return DigitalChannel;
}

// Channel minus the local count: with 4 local channels, channel 6 is digital index 2. A result
// outside 0 to Channels-1 gives -1.
int CEncodeConfigPanel::digitalIndex() const
{
    const int d = channel() - CDeviceConfigCommonInfo::instance()->localChannelCount();
    return d >= 0 && d < Channels ? d : -1;
}

// The remote channel is read from the last of the k entries in the digital channel's config block.
// A count outside 1 to MaxEntries, or a channel number outside 0 to Channels-1, gives -1.
int CEncodeConfigPanel::currentRemoteChannel(int digital) const
{
    if (digital < 0 || digital >= Channels)
        return -1;
    const DigitalChannelConfig &cfg = m_digitalConfigs[size_t(digital)];
    const int k = ConfigBytes::i32(cfg.bytes, int(sizeof cfg.bytes), DigitalChannelConfig::CountAt);
    if (k < 1 || k > DigitalChannelConfig::MaxEntries)
        return -1;
    const int r = ConfigBytes::i32(cfg.bytes, int(sizeof cfg.bytes),
                                   DigitalChannelConfig::RemoteChannelAt + DigitalChannelConfig::EntryStride * (k - 1));
    return r >= 0 && r < Channels ? r : -1;
}

// Gives the record the handlers and collectConfig write into: the local channel's working record,
// m_all for the all-channels entry, or the remote record. It is null when nothing is selected or
// the remote channel is unknown.
ChannelEncodeConfig *CEncodeConfigPanel::editedRecord()
{
    switch (selection()) {
    case LocalChannel:
        return &m_working[size_t(channel())];
    case AllChannels:
        return &m_all;
    case DigitalChannel: {
        const int d = digitalIndex();
        const int r = currentRemoteChannel(d);
        return d >= 0 && r >= 0 ? &remoteRecord(d, r) : nullptr;
    }
    default:
        return nullptr;
    }
}

// Both columns list their widgets in the same order, so code can treat main and sub alike.
CEncodeConfigPanel::Column CEncodeConfigPanel::column(int stream) const
{
    if (stream == Main)
        return {ui->m_cmbMainEncodeType, ui->m_cmbMainResolution, ui->m_cmbMainFrameRate, ui->m_cmbMainStreamCtrl,
                ui->m_cmbMainQuality,    ui->m_cmbMainStreamValue, ui->m_cmbMainInterval, ui->m_cbMainVideo,
                ui->m_cbMainAudio};
    return {ui->m_cmbSubEncodeType, ui->m_cmbSubResolution, ui->m_cmbSubFrameRate, ui->m_cmbSubStreamCtrl,
            ui->m_cmbSubQuality,    ui->m_cmbSubStreamValue, ui->m_cmbSubInterval, ui->m_cbSubVideo,
            ui->m_cbSubAudio};
}

// Looks a list up by its kind name; an unknown name gives null.
QComboBox *CEncodeConfigPanel::list(int stream, const char *kind) const
{
    const Column c = column(stream);
    const QByteArray k(kind);
    if (k == "encodeType") return c.encodeType;
    if (k == "resolution") return c.resolution;
    if (k == "frameRate") return c.frameRate;
    if (k == "streamCtrl") return c.streamCtrl;
    if (k == "quality") return c.quality;
    if (k == "streamValue") return c.streamValue;
    if (k == "interval") return c.interval;
    return nullptr;
}

QCheckBox *CEncodeConfigPanel::videoBox(int stream) const { return column(stream).video; }
QCheckBox *CEncodeConfigPanel::audioBox(int stream) const { return column(stream).audio; }

// ---- fetch ----------------------------------------------------------------------------

void CEncodeConfigPanel::prepareGetConfig()
{
    // Handlers stay inert from here until onHandleEnd sees a fetch succeed.
    m_loaded = false;
}

// Returns 0 when no device is chosen, the base class's result when that is below 1, -1 when a
// needed block cannot be read or shown, and the base result on success.
int CEncodeConfigPanel::getConfig()
{
    const QString id = deviceId();
    const int c = channel();
    if (id.isEmpty())
        return 0;
    // The base class's fetch runs first; the flags below are read from common info after it.
    const int base = CConfigPageBase::getConfig();
    if (base < 1)
        return base;
    CDeviceConfigCommonInfo *info = CDeviceConfigCommonInfo::instance();
    // These flags are read anew on each fetch: sub stream support, which bit-rate table is used,
    // and the number of audio channels.
    m_hasSub = info->hasFlag0();
    m_tableB = info->hasFlag133();
    m_tableA = info->hasFlag5();
    m_audioCount = info->audioChannelCount();
    m_digitalMode = false;
    const int n = info->localChannelCount();
    // Records exist for channel numbers 0 to 63 only.
    if (c < 0 || c >= Channels)
        return -1;

    // Blocks this fetch does not read must not answer for it.
    std::fill(std::begin(m_fetched), std::end(m_fetched), false);
    std::memset(m_states.data(), 0, m_states.size() * sizeof(DigitalChannelState));
    std::memset(m_digitalConfigs.data(), 0, m_digitalConfigs.size() * sizeof(DigitalChannelConfig));

    int last = 0;
    int failures = 0;
    // Every read in this fetch uses channel -1, keeps its result in last, and counts the reads
    // that did not come back whole.
    auto read = [&](int command, void *buffer, int size) {
        const ConfigRead r = readConfigBlock(id, -1, command, buffer, size);
        last = r.result;
        if (!r.whole)
            ++failures;
        return r;
    };
    // Result 2 gives back what this page read or sent last, which stands for this device only.
    const bool savedFromThisDevice = m_savedDevice == id;

    // A device with digital channels needs both the state and config blocks whole, and here it
    // serves only a selection past the local channels; a local selection fails the fetch.
    if (info->supportsDigitalChannels()) {
        if (info->digitalChannelCount() != 0) {
            read(DigitalStateCommand, m_states.data(), DigitalStateBlockSize);
            read(DigitalConfigCommand, m_digitalConfigs.data(), int(m_digitalConfigs.size() * sizeof(DigitalChannelConfig)));
            if (failures != 0 || c < n)
                return -1;
            const int d = c - n;
            if (d < Channels) {
                // The state is the text taken from StateAt to the end of the channel's state
                // record.
                const QByteArray state = ConfigBytes::text(
                    QByteArray::fromRawData(m_states[size_t(d)].bytes, sizeof(DigitalChannelState)),
                    DigitalChannelState::StateAt, int(sizeof(DigitalChannelState)) - DigitalChannelState::StateAt);
                const DigitalChannelConfig &cfg = m_digitalConfigs[size_t(d)];
                const int size = int(sizeof cfg.bytes);
                const int k = ConfigBytes::i32(cfg.bytes, size, DigitalChannelConfig::CountAt);
                // Without a valid entry the mode counts as 1, which keeps digital mode off.
                const bool hasEntry = k >= 1 && k <= DigitalChannelConfig::MaxEntries;
                const int mode = hasEntry ? ConfigBytes::i32(cfg.bytes, size, DigitalChannelConfig::ModeAt
                                                                 + DigitalChannelConfig::EntryStride * (k - 1))
                                          : 1;
                // Digital mode is on only when the channel is connected, its busy word is 0, it
                // has an entry, and its mode is not 1.
                m_digitalMode = state == "Connected" && ConfigBytes::i32(cfg.bytes, size, DigitalChannelConfig::BusyAt) == 0
                    && hasEntry && mode != 1;
            }
        }
        // No local channels and no digital mode leaves nothing this page can show.
        if (n == 0 && !m_digitalMode)
            return -1;
    }

    // For full records, a whole read replaces both working and saved. A read that is not whole but
    // marked asBefore reuses the saved copy, and only when that copy came from this device.
    if (info->hasFlag118()) {
        std::vector<ChannelEncodeConfig> records(Channels);
        const ConfigRead r = read(EncodeConfigCommand, records.data(), EncodeConfigBlockSize);
        if (r.whole) {
            // What this device holds now: Apply compares the edit with it, not with an older record.
            m_working = records;
            m_saved = records;
            m_savedDevice = id;
        } else if (r.asBefore && savedFromThisDevice) {
            m_working = m_saved;
        } else {
            return -1;
        }
    } else {
        // The short block, with main and sub per channel, is read only when the version check
        // passes and the device is not one with digital channels and no local ones.
        if (info->isVersionAtLeast26207Checked() && !(info->supportsDigitalChannels() && n == 0)) {
            std::vector<ChannelEncodeShort> shorts(Channels);
            const ConfigRead r = read(EncodeShortCommand, shorts.data(), EncodeShortBlockSize);
            if (r.whole && r.result == 1) {
                m_short = shorts;
                // Only the streams of the first n working records are set; the rest of each record
                // keeps what the page held.
                for (int j = 0; j < qMin(n, int(Channels)); ++j) {
                    m_working[size_t(j)].main() = m_short[size_t(j)].main;
                    m_working[size_t(j)].sub() = m_short[size_t(j)].sub;
                }
                m_saved = m_working;
                m_savedDevice = id;
            } else if (r.asBefore && savedFromThisDevice) {
                m_working = m_saved;
            } else {
                return -1;
            }
        } else if (n > 0) {
            // Local channels whose records nothing has read.
            return -1;
        } else if (last == 1) {
            // No encoding block was read, so last is the latest read's result, or 0 when none was
            // made. A result of 1 takes the working records as saved with no device named, so
            // savedFromThisDevice fails on a later fetch.
            m_saved = m_working;
            m_savedDevice.clear();
        } else if (last == 2) {
            // A result of 2 restores the saved copy.
            m_working = m_saved;
        } else {
            return -1;
        }
    }
    // The extra block follows the same rule as the encoding records, with its own device name so a
    // restore never crosses devices.
    if (info->hasFlag3()) {
        QByteArray extra(ExtraBlockSize, '\0');
        const ConfigRead r = read(ExtraCommand, extra.data(), extra.size());
        if (r.whole && r.result == 1) {
            m_extra = extra;
            m_savedExtra = extra;
            m_savedExtraDevice = id;
        } else if (r.asBefore && m_savedExtraDevice == id) {
            m_extra = m_savedExtra;
        } else {
            return -1;
        }
    }
    // The AHD mask names the resolutions of local channels: a device with some must give it.
    uint8_t ahd[AhdMaskSize] = {};
    // A failed AHD read only matters with local channels; without them the mask is cleared, so no
    // channel counts as AHD.
    const ConfigRead mask = read(AhdMaskCommand, ahd, AhdMaskSize);
    if (mask.whole && mask.result == 1)
        std::memcpy(m_ahd, ahd, sizeof m_ahd);
    else if (n > 0)
        return -1;
    else
        std::memset(m_ahd, 0, sizeof m_ahd);

    // A page that could not read what it shows is not loaded: Apply would write made-up records.
    if (!prepareShow())
        return -1;
    // Emitted only after every block is in place, since showConfig reads them all.
    emit showRequested();
    return base;
}

// The reading part of showing: the capability copy and the digital channel's blocks.
bool CEncodeConfigPanel::prepareShow()
{
    // The capability and video standard come from common info when there are local channels, and
    // from the remote device block when there are none.
    CDeviceConfigCommonInfo *info = CDeviceConfigCommonInfo::instance();
    const int n = info->localChannelCount();
    if (n > 0) {
        const QByteArray caps = info->encodeCapabilityBlock();
        // Copies at most the size of m_caps; a shorter block leaves the remaining bytes as they
        // were.
        std::memcpy(&m_caps, caps.constData(), qMin(sizeof m_caps, size_t(caps.size())));
        // The video standard is the value ConfigBytes::i32 reads at offset 116 of the general
        // block.
        m_videoStandard = ConfigBytes::i32(info->generalBlock(), 116);
    } else {
        const int d = digitalIndex();
        if (d < 0)
            return false;
        // A digital channel's blocks are read once per fetch; getConfig clears m_fetched before
        // this.
        if (!m_fetched[d] && !fetchDigitalChannel(d))
            return false;
        m_fetched[d] = true;
        m_caps = m_remote[size_t(d)].capability;
        // Both type masks become bit 7 only, so the lists offer just type 7, H.264 in
        // m_encodeNames.
        m_caps.stream[0].encodeTypeMask = 0x80;
        m_caps.stream[1].encodeTypeMask = 0x80;
        m_videoStandard = m_remote[size_t(d)].videoStandard;
    }
    if (m_caps.totalBitRate == 0)
        m_caps.totalBitRate = kDefaultTotalBitRate;
    // A digital selection on a device with local channels has its remote blocks read here as well.
    if (selection() == DigitalChannel) {
        const int d = digitalIndex();
        if (d < 0)
            return false;
        if (!m_fetched[d] && !fetchDigitalChannel(d))
            return false;
        m_fetched[d] = true;
    }
    // The record to be shown; the all-channels entry shows local channel 0.
    const ChannelEncodeConfig *shown = nullptr;
    switch (selection()) {
    case LocalChannel:
        shown = &m_working[size_t(channel())];
        break;
    case AllChannels:
        shown = &m_working[0];
        break;
    case DigitalChannel: {
        const int d = digitalIndex();
        const int r = currentRemoteChannel(d);
        if (d >= 0 && r >= 0)
            shown = &remoteRecord(d, r);
        break;
    }
    default:
        break;
    }
    if (!shown)
        return false;
    // A stored resolution the table does not know cannot be shown, nor written back.
    initResolutionTable();
    // A resolution is known when it is inside the table and has a nonzero pixel count under the
    // current video standard.
    auto known = [this](const EncodeStreamFormat &f) {
        return f.resolution >= 0 && f.resolution < Slots && m_res[f.resolution].pixels != 0;
    };
    // The sub stream is checked only when the device has one.
    return known(shown->main()) && (!m_hasSub || known(shown->sub()));
}

bool CEncodeConfigPanel::fetchDigitalChannel(int digital)
{
    if (digital < 0 || digital >= Channels)
        return false;
    const QString id = deviceId();
    RemoteDeviceBlock block;
    std::memset(&block, 0, sizeof block);
    if (!readConfigBlock(id, digital, RemoteDeviceCommand, &block, int(sizeof block)).whole)
        return false;
    // The device block is kept even if a later step fails, so m_remote can be newer than the
    // remote records.
    m_remote[size_t(digital)] = block;
    const int n = block.remoteChannelCount;
    const int r = currentRemoteChannel(digital);
    if (r < 0)
        return false;
    std::vector<ChannelEncodeShort> remote(Channels);
    // Reads the remote encoding block for this digital channel, limited to the remote device's
    // channel count; a read that is not whole fails the fetch.
    if (!readConfigBlock(id, digital, RemoteEncodeCommand, remote.data(), RemoteEncodeBlockSize, -1, n).whole)
        return false;
    // Stored as row digital of m_remoteEncoding, all Channels entries, which setConfig later sends
    // back whole.
    std::copy(remote.begin(), remote.end(), m_remoteEncoding.begin() + digital * Channels);
    // An interval of 0 for the selected remote channel's main stream is taken as no usable record.
    if (remote[size_t(r)].main.interval == 0)
        return false;
    // Only the main and sub streams of the remote record are set; its other bytes stay as they
    // were.
    remoteRecord(digital, r).main() = remote[size_t(r)].main;
    remoteRecord(digital, r).sub() = remote[size_t(r)].sub;
    return true;
}

// ---- display --------------------------------------------------------------------------

void CEncodeConfigPanel::showConfig()
{
    // Controls stay disconnected while the lists are refilled, so the index changes this causes
    // reach no handler.
    disconnectControls();
    // Enables every control first; showStream then disables the controls of a stream whose video
    // is off.
    setAllControlsEnabled(true);
    initResolutionTable();
    // The main type list comes from capability stream 0, and the sub list from stream 1 when the
    // device has sub streams, otherwise from stream 0 as well.
    fillEncodeTypeList(0, ui->m_cmbMainEncodeType);
    fillEncodeTypeList(m_hasSub ? 1 : 0, ui->m_cmbSubEncodeType);
    // Index 0 holds until showStream selects the stored type; if that type is not offered,
    // findData gives -1 and the list shows nothing.
    ui->m_cmbMainEncodeType->setCurrentIndex(0);
    ui->m_cmbSubEncodeType->setCurrentIndex(0);
    if (selection() == AllChannels) {
        // Local channel 0's values stand for all channels.
        m_all = m_working[0];
        showChannelStream(0, m_working[0], Main);
        showChannelStream(0, m_working[0], Sub);
    } else {
        showBothStreams();
    }

    // The audio boxes are adjusted only when the local count and the audio count differ; otherwise
    // they keep what was set earlier.
    const int n = CDeviceConfigCommonInfo::instance()->localChannelCount();
    const int c = selection() == AllChannels ? 0 : channel();
    const int d = digitalIndex();
    const int r = currentRemoteChannel(d);
    auto setAudio = [](QCheckBox *box, bool on) {
        box->setVisible(on);
        box->setEnabled(on);
    };
    if (n != m_audioCount) {
        // With local channels, channels below the audio count get audio boxes. With 8 local and 4
        // audio channels, channels 0 to 3 show them and 4 to 7 hide them; the all-channels entry
        // counts as channel 0.
        if (n != 0) {
            setAudio(ui->m_cbMainAudio, c < m_audioCount);
            if (m_hasSub)
                setAudio(ui->m_cbSubAudio, c < m_audioCount);
        } else if (m_digitalMode && d >= 0) {
            // Without local channels, a remote channel has audio when its number is below the
            // remote device's audio count.
            const bool on = r >= 0 && r < m_remote[size_t(d)].remoteAudioCount;
            setAudio(ui->m_cbMainAudio, on);
            setAudio(ui->m_cbSubAudio, on);
        }
    }
    // In digital mode a digital selection takes the remote audio rule whatever the counts are.
    if (m_digitalMode && c >= n && d >= 0) {
        const bool on = r >= 0 && r < m_remote[size_t(d)].remoteAudioCount;
        setAudio(ui->m_cbMainAudio, on);
        setAudio(ui->m_cbSubAudio, on);
    }
    ui->m_cbMainVideo->setEnabled(false);
    connectControls();
    // Marks which local channels have a snapshot of shown values; it is reset on every show.
    m_localShown.assign(m_working.size(), false);
    // The all-channels entry shows channel 0's values for every channel: its Apply gives them to
    // each channel that holds others, edited or not, so its channels go by their saved records.
    if (selection() == LocalChannel) {
        // What the controls give for the local channel shown, the records left as they are.
        const std::vector<ChannelEncodeConfig> working = m_working;
        // collectConfig writes into the records, so both are copied first and put back after,
        // leaving the real records as fetched.
        const ChannelEncodeConfig all = m_all;
        collectConfig();
        // m_localShownRecords holds every working record, with the shown channel as the controls
        // read it. setConfig compares edits against it, so values the controls cannot show do not
        // count as edits.
        m_localShownRecords = m_working;
        m_working = working;
        m_all = all;
        if (c >= 0 && c < int(m_localShown.size()))
            m_localShown[size_t(c)] = true;
    }
    // There is no remote snapshot unless a digital channel with a known remote channel is shown.
    m_remoteShownDigital = -1;
    m_remoteShownChannel = -1;
    // Snapshot of the remote streams as the controls give them; setConfig compares against it to
    // tell an edit from a value the controls changed when showing.
    if (selection() == DigitalChannel && d >= 0 && r >= 0) {
        m_remoteShown = collectedRemote(d, r);
        m_remoteShownDigital = d;
        m_remoteShownChannel = r;
    }
}

// Redraws both streams of the current selection from its record; the all-channels entry uses
// m_all.
void CEncodeConfigPanel::showBothStreams()
{
    switch (selection()) {
    case LocalChannel:
        showChannelStream(channel(), m_working[size_t(channel())], Main);
        showChannelStream(channel(), m_working[size_t(channel())], Sub);
        break;
    case AllChannels:
        showAllChannelsStream(0, m_all, Main);
        showAllChannelsStream(0, m_all, Sub);
        break;
    case DigitalChannel: {
        const int d = digitalIndex();
        const int r = currentRemoteChannel(d);
        if (d < 0 || r < 0)
            break;
        showChannelStream(r, remoteRecord(d, r), Main);
        showChannelStream(r, remoteRecord(d, r), Sub);
        break;
    }
    default:
        break;
    }
}

// Shows one stream of a local or remote channel within that channel's power, masks and bit-rate
// budget; it returns false when the stream cannot be shown.
bool CEncodeConfigPanel::showChannelStream(int channel, ChannelEncodeConfig &record, int stream)
{
    if (stream == Sub && !m_hasSub)
        return false;
    // Index into the capability's per-channel arrays, held within 0 to Channels-1.
    const int a = qBound(0, channel, int(Channels) - 1);
    // For a digital selection, channel is the remote channel number and the power comes from the
    // remote device.
    qint64 power = remainingPower(channel, selection() == DigitalChannel);
    const uint32_t own = m_caps.channelPower[a];
    // A channel's own nonzero power caps the remaining power and replaces it when negative.
    // Example: 5,000,000 remaining with 2,000,000 of its own gives 2,000,000, and -100 remaining
    // gives 2,000,000 too.
    if (own != 0 && (power < 0 || power > own))
        power = own;
    if (stream == Main) {
        const uint32_t mask = m_caps.mainResolutionMask[a];
        const int largest = largestResolutionInMask(mask);
        // A stored main resolution larger than the largest in the channel's main mask is lowered
        // to it, which changes the record itself.
        if (largest >= 0 && resolutionSlot(largest).pixels < resolutionSlot(record.main().resolution).pixels)
            record.main().resolution = largest;
        // The main stream's bit-rate ceiling is what the other local channels' main streams leave;
        // mask -1 lets showStream take the channel's own mask.
        return showStream(channel, record, Main, power, -1, remainingBitRate(channel));
    }
    const int mr = record.main().resolution;
    // Sub masks are kept per channel and per main resolution; an unknown main resolution gives
    // mask 0 and no largest slot.
    const uint32_t subMask = mr >= 0 && mr < Slots ? m_caps.subResolutionMask[a][mr] : 0;
    const int largest = largestResolutionInMask(subMask);
    if (largest >= 0 && resolutionSlot(largest).pixels < resolutionSlot(record.sub().resolution).pixels)
        record.sub().resolution = largest;
    // Sub streams get no bit-rate ceiling.
    return showStream(channel, record, Sub, power, -1, -1);
}

// Shows a stream for the all-channels entry using limits every local channel can meet, so one set
// of values fits each of them.
bool CEncodeConfigPanel::showAllChannelsStream(int channel, ChannelEncodeConfig &record, int stream)
{
    if (stream == Sub && !m_hasSub)
        return false;
    const int n = localCount();
    // Each channel's share of the total power: 16,000,000 over 4 channels gives 4,000,000.
    const qint64 share = n > 0 ? qint64(m_caps.totalPower / uint32_t(n)) : qint64(m_caps.totalPower);
    if (stream == Main) {
        qint64 power = share;
        uint32_t all = 0xFFFFFFFFu;
        // Over the channels with both a main mask and an own power, the power drops to the
        // smallest own power, and the mask keeps only slots that are in every such mask.
        for (int i = 0; i < n; ++i) {
            const uint32_t mask = m_caps.mainResolutionMask[i];
            const uint32_t own = m_caps.channelPower[i];
            if (mask != 0 && own != 0) {
                if (power > own)
                    power = own;
                all &= mask;
            }
        }
        const uint32_t zeroMask = m_caps.mainResolutionMask[0];
        // The list mask is the common mask within channel 0's mask, or the capability's stream 0
        // mask when channel 0 has none; the clamp below uses the common mask alone.
        const qint64 mask = zeroMask != 0 ? qint64(all & zeroMask) : qint64(m_caps.stream[0].resolutionMask);
        const int largest = largestResolutionInMask(all);
        if (largest >= 0 && resolutionSlot(largest).pixels < resolutionSlot(record.main().resolution).pixels)
            record.main().resolution = largest;
        // The bit-rate ceiling is an equal share of the total bit rate, never below 0.
        const qint64 ceiling = qMax<qint64>(0, n > 0 ? m_caps.totalBitRate / n : m_caps.totalBitRate);
        return showStream(channel, record, Main, power, mask, ceiling);
    }
    const int mr = record.main().resolution;
    // The sub mask is the intersection of the nonzero sub masks of all local channels for the main
    // resolution; with none, every bit stays set.
    uint32_t all = 0xFFFFFFFFu;
    if (mr >= 0 && mr < Slots)
        for (int i = 0; i < n; ++i)
            if (m_caps.subResolutionMask[i][mr] != 0)
                all &= m_caps.subResolutionMask[i][mr];
    const int largest = largestResolutionInMask(all);
    if (largest >= 0 && resolutionSlot(largest).pixels < resolutionSlot(record.sub().resolution).pixels)
        record.sub().resolution = largest;
    return showStream(channel, record, Sub, share, -1, -1);
}

// Fills one column's lists and selection from a stream record within power, mask (-1 means the
// channel's own) and bit-rate ceiling (-1 means none).
bool CEncodeConfigPanel::showStream(int channel, ChannelEncodeConfig &record, int stream, qint64 power, qint64 mask,
                                    qint64 ceiling)
{
    const int a = qBound(0, channel, int(Channels) - 1);
    const int n = localCount();
    EncodeStreamFormat &st = stream == Main ? record.main() : record.sub();
    if (stream == Main) {
        // A channel with no main mask falls back to the capability's stream 0 mask.
        if (mask == -1)
            mask = m_caps.mainResolutionMask[a] != 0 ? m_caps.mainResolutionMask[a] : m_caps.stream[0].resolutionMask;
        // The power left for this stream is what the channel has, less the other stream's load
        // when that stream is on.
        if (m_hasSub && record.sub().videoEnable)
            power -= streamLoad(record.sub());
    } else {
        const int mr = record.main().resolution;
        // Sub resolutions are those the device allows for this channel and main resolution that
        // the main slot itself also allows.
        mask = mr >= 0 && mr < Slots ? (m_caps.subResolutionMask[a][mr] & m_res[mr].subMask) : 0;
        if (record.main().videoEnable)
            power -= streamLoad(record.main());
    }
    // In shared mode the power is also capped at an equal share of what the other kind of stream
    // leaves across all local channels. Example: a total of 16,000,000 with a sub load of
    // 4,000,000 over 4 channels gives 3,000,000.
    if (m_caps.sharedMode && n > 0) {
        const qint64 others = stream == Main ? subStreamLoad() : mainStreamLoad();
        // The difference is taken unsigned before dividing.
        const uint32_t cap = uint32_t(qint64(m_caps.totalPower) - others) / uint32_t(n);
        if (power < 0 || power > cap)
            power = cap;
    }
    // The limits start from the stored values, and a power below 1 leaves them so.
    int limitRes = st.resolution;
    int limitRate = st.frameRate;
    fitResolutionToPower(&limitRes, &limitRate, power);

    // Controls follow the video flag before the early return below, so an unshowable stream is
    // still enabled or disabled.
    if (stream == Main)
        enableMainControls(st.videoEnable);
    else
        enableSubControls(st.videoEnable);
    const EncodeStreamFormat shown = st;
    // A resolution the table does not know leaves this column's lists as they were and returns
    // false.
    if (shown.resolution < 0 || shown.resolution >= Slots || m_res[shown.resolution].pixels == 0)
        return false;

    const Column col = column(stream);
    // Names depend on the channel's AHD bit and must be set before the resolution list copies
    // them.
    setAhdNames(channel);
    fillResolutionList(col.resolution, limitRes, uint32_t(mask));
    fillFrameRateList(col.frameRate, limitRate);
    const int typeItem = col.encodeType->findData(shown.encodeType);
    col.encodeType->setCurrentIndex(typeItem);
    selectByData(col.resolution, shown.resolution);
    // A stored frame rate above the limit selects the limit.
    selectByText(col.frameRate, shown.frameRate < limitRate ? shown.frameRate : limitRate);
    // Values outside the lists' ranges select nothing.
    col.streamCtrl->setCurrentIndex(shown.bitRateControl >= 0 && shown.bitRateControl < 2 ? shown.bitRateControl : -1);
    col.quality->setCurrentIndex(shown.quality >= 1 && shown.quality <= Qualities ? shown.quality - 1 : -1);
    selectByText(col.interval, shown.interval);

    col.streamValue->clear();
    // The offered list uses the stored frame rate, not the limited one shown.
    const QList<int> offered = offeredBitRates(shown.resolution, shown.interval, shown.frameRate, ceiling);
    for (int v : offered)
        col.streamValue->addItem(QString::number(v));
    selectByText(col.streamValue, currentBitRate(shown, offered, ceiling));

    col.video->setChecked(shown.videoEnable);
    // Audio shows checked only when video is on.
    col.audio->setChecked(shown.audioEnable && shown.videoEnable);
    // CBR makes the value list editable and VBR the quality list; with video off, neither is.
    col.streamValue->setEnabled(shown.bitRateControl == 0 && shown.videoEnable);
    col.quality->setEnabled(shown.bitRateControl == 1 && shown.videoEnable);
    return true;
}

void CEncodeConfigPanel::fillEncodeTypeList(int streamRecord, QComboBox *list)
{
    list->clear();
    // The capability stream index is held within 0 to 8, and each set bit t adds type name t with
    // t as its item data.
    const uint32_t mask = m_caps.stream[qBound(0, streamRecord, 8)].encodeTypeMask;
    for (int t = 0; t < EncodeTypes; ++t)
        if ((mask >> t) & 1u)
            list->addItem(m_encodeNames[t], t);
}

// Lists the slots in mask with known pixels no larger than slot maxSlot's, each item carrying its
// slot index in ResolutionRole. A maxSlot of -1 leaves the list empty.
void CEncodeConfigPanel::fillResolutionList(QComboBox *list, int maxSlot, uint32_t mask)
{
    list->clear();
    if (maxSlot >= 0 && maxSlot < Slots) {
        const uint32_t limit = m_res[maxSlot].pixels;
        for (int i = 0; i < Slots; ++i) {
            if ((mask >> i) & 1u && m_res[i].pixels <= limit && m_res[i].pixels > 0) {
                list->addItem(m_res[i].name);
                list->setItemData(list->count() - 1, i, ResolutionRole);
            }
        }
    }
    // The first item is selected, or none in an empty list.
    list->setCurrentIndex(list->count() > 0 ? 0 : -1);
}

void CEncodeConfigPanel::fillFrameRateList(QComboBox *list, int maximum)
{
    list->clear();
    // A device's own rate can be anything; no stream runs faster than the standard's rate.
    const int top = qMin(maximum, maxFrameRate());
    // Item i stands for frame rate i+1, which columnFrameRate and readStreamControls rely on; a
    // maximum below 1 leaves the list empty.
    for (int f = 1; f <= top; ++f)
        list->addItem(QString::number(f));
}

void CEncodeConfigPanel::enableMainControls(bool on)
{
    // The main stream's control list, value list and boxes are not in this set and keep their
    // state.
    for (QWidget *w : {static_cast<QWidget *>(ui->m_cmbMainEncodeType), static_cast<QWidget *>(ui->m_cmbMainResolution),
                       static_cast<QWidget *>(ui->m_cmbMainFrameRate), static_cast<QWidget *>(ui->m_cmbMainQuality),
                       static_cast<QWidget *>(ui->m_cmbMainInterval)})
        w->setEnabled(on);
}

void CEncodeConfigPanel::enableSubControls(bool on)
{
    // The sub encode type list and video box are left alone, so sub video can be switched back on.
    for (QWidget *w : {static_cast<QWidget *>(ui->m_cmbSubResolution), static_cast<QWidget *>(ui->m_cmbSubFrameRate),
                       static_cast<QWidget *>(ui->m_cmbSubStreamCtrl), static_cast<QWidget *>(ui->m_cmbSubQuality),
                       static_cast<QWidget *>(ui->m_cmbSubStreamValue), static_cast<QWidget *>(ui->m_cmbSubInterval),
                       static_cast<QWidget *>(ui->m_cbSubAudio)})
        w->setEnabled(on);
}

void CEncodeConfigPanel::setAllControlsEnabled(bool on)
{
    for (int s : {Main, Sub}) {
        const Column col = column(s);
        for (QWidget *w : {static_cast<QWidget *>(col.encodeType), static_cast<QWidget *>(col.resolution),
                           static_cast<QWidget *>(col.frameRate), static_cast<QWidget *>(col.streamCtrl),
                           static_cast<QWidget *>(col.quality), static_cast<QWidget *>(col.streamValue),
                           static_cast<QWidget *>(col.interval), static_cast<QWidget *>(col.video),
                           static_cast<QWidget *>(col.audio)})
            w->setEnabled(on);
    }
    // The main stream's video is never switched off here.
    ui->m_cbMainVideo->setEnabled(false);
}

// Empty, disabled page, shown before a fetch and after a failed one.
void CEncodeConfigPanel::showNoValues()
{
    disconnectControls();
    for (int s : {Main, Sub}) {
        const Column col = column(s);
        // The device's lists are cleared; the fixed ones keep their items and show none.
        for (QComboBox *list : {col.encodeType, col.resolution, col.frameRate, col.streamValue})
            list->clear();
        for (QComboBox *list : {col.streamCtrl, col.quality, col.interval})
            list->setCurrentIndex(-1);
        col.video->setChecked(false);
        col.audio->setChecked(false);
    }
    setAllControlsEnabled(false);
    connectControls();
}

// Selects the item holding value in ResolutionRole; no match keeps the current selection.
void CEncodeConfigPanel::selectByData(QComboBox *list, int value)
{
    const int i = list->findData(value, ResolutionRole);
    if (i >= 0)
        list->setCurrentIndex(i);
}

// Selects the item whose text is value in decimal; no match keeps the current selection.
void CEncodeConfigPanel::selectByText(QComboBox *list, int value)
{
    const int i = list->findText(QString::number(value));
    if (i >= 0)
        list->setCurrentIndex(i);
}

void CEncodeConfigPanel::connectControls()
{
    // Drops any connections first, so a handler is never connected twice.
    disconnectControls();
    using P = CEncodeConfigPanel;
    auto idx = QOverload<int>::of(&QComboBox::currentIndexChanged);
    // The handles are kept in m_connections so disconnectControls removes only these; the main
    // video box has no handler.
    m_connections << connect(ui->m_cmbMainEncodeType, idx, this, &P::onMainEncodeTypeChanged)
                  << connect(ui->m_cmbSubEncodeType, idx, this, &P::onSubEncodeTypeChanged)
                  << connect(ui->m_cmbMainResolution, idx, this, &P::onMainResolutionChanged)
                  << connect(ui->m_cmbSubResolution, idx, this, &P::onSubResolutionChanged)
                  << connect(ui->m_cmbMainFrameRate, idx, this, &P::onMainFrameRateChanged)
                  << connect(ui->m_cmbSubFrameRate, idx, this, &P::onSubFrameRateChanged)
                  << connect(ui->m_cmbMainStreamCtrl, idx, this, &P::onMainSteamCtrlStateChanged)
                  << connect(ui->m_cmbSubStreamCtrl, idx, this, &P::onSubSteamCtrlStateChanged)
                  << connect(ui->m_cmbMainQuality, idx, this, &P::onMainQualityChanged)
                  << connect(ui->m_cmbSubQuality, idx, this, &P::onSubQualityChanged)
                  << connect(ui->m_cmbMainStreamValue, idx, this, &P::onMainStreamValueChanged)
                  << connect(ui->m_cmbSubStreamValue, idx, this, &P::onSubStreamValueChanged)
                  << connect(ui->m_cbSubVideo, &QCheckBox::stateChanged, this, &P::onSubVideoStateChanged)
                  << connect(ui->m_cbMainAudio, &QCheckBox::stateChanged, this, &P::onMainAudioStateChanged)
                  << connect(ui->m_cbSubAudio, &QCheckBox::stateChanged, this, &P::onSubAudioStateChanged);
}

void CEncodeConfigPanel::disconnectControls()
{
    for (const QMetaObject::Connection &c : qAsConst(m_connections))
        disconnect(c);
    m_connections.clear();
}

void CEncodeConfigPanel::onHandleEnd(int result)
{
    // A failed fetch leaves no values to show; a failed apply (its device's blocks not read
    // again, or the write refused) leaves what was typed.
    if (result > 0)
        m_loaded = true;
    else if (lastJobKind() == CDeviceConfigThread::GetConfig)
        showNoValues();
    // The base class is told last, after m_loaded or the empty page is set.
    CConfigPageBase::onHandleEnd(result);
}

void CEncodeConfigPanel::showEvent(QShowEvent *event)
{
    CConfigPageBase::showEvent(event);
}

// ---- handlers -------------------------------------------------------------------------

bool CEncodeConfigPanel::handlerReady(int index) const
{
    // A handler acts only on a loaded page; an index of -1, from an emptied list, is ignored.
    return m_loaded && index >= 0;
}

int CEncodeConfigPanel::columnFrameRate(int stream) const
{
    // Item index + 1 is the frame rate, never above the standard's maximum.
    return qMin(column(stream).frameRate->currentIndex() + 1, maxFrameRate());
}

// Load of a column as its controls show it; 0 with video off or without sub streams.
qint64 CEncodeConfigPanel::otherStreamLoad(int stream) const
{
    const Column col = column(stream);
    if (!col.video->isChecked() || !m_hasSub)
        return 0;
    const int r = col.resolution->currentData(ResolutionRole).toInt();
    return qint64(resolutionSlot(r).pixels) * (col.frameRate->currentIndex() + 1);
}

// Takes the chosen resolution and frame rate into s, lowers the frame rate to what power allows
// for that slot, and recomputes the bit rate from the quality list. Example: power 20,000,000,
// slot 11 and 25 frames chosen gives 21 frames.
void CEncodeConfigPanel::readResolutionAndFrameRate(EncodeStreamFormat &s, int stream, qint64 power)
{
    const Column col = column(stream);
    // With nothing chosen, s stays as it was.
    if (col.resolution->currentIndex() < 0)
        return;
    const int r = col.resolution->currentData(ResolutionRole).toInt();
    int f = col.frameRate->currentIndex() + 1;
    f = qMin(f, maxFrameRateForPower(r, power));
    s.resolution = r;
    s.frameRate = f;
    // The bit rate uses the record's own interval, not the interval list.
    int t = 0;
    if (tableValue(tableKind(), r, col.quality->currentIndex(), &t))
        s.bitRate = bitRateRule(t, s.interval, f, maxFrameRate());
}

void CEncodeConfigPanel::applyFrameRate(EncodeStreamFormat &s, int stream)
{
    const Column col = column(stream);
    const int f = col.frameRate->currentIndex() + 1;
    // The scaling needs the old frame rate still in s, so the new one is set only afterwards.
    s.bitRate = bitRateForFrameRate(s, f, col.quality->currentIndex());
    s.frameRate = f;
}

// Takes CBR or VBR from the list, recomputes the bit rate from the quality and interval lists, and
// enables the list that goes with the choice.
void CEncodeConfigPanel::applyStreamControl(EncodeStreamFormat &s, int stream)
{
    const Column col = column(stream);
    s.bitRateControl = col.streamCtrl->currentIndex();
    int t = 0;
    const int r = col.resolution->currentData(ResolutionRole).toInt();
    if (tableValue(tableKind(), r, col.quality->currentIndex(), &t))
        s.bitRate = bitRateRule(t, col.interval->currentIndex() + 2, columnFrameRate(stream), maxFrameRate());
    col.streamValue->setEnabled(s.bitRateControl == 0 && s.videoEnable);
    col.quality->setEnabled(s.bitRateControl == 1 && s.videoEnable);
}

// Encode type changes are not taken into the record here; collectConfig reads the list on apply.
void CEncodeConfigPanel::onMainEncodeTypeChanged(int) {}
void CEncodeConfigPanel::onSubEncodeTypeChanged(int) {}

void CEncodeConfigPanel::onMainResolutionChanged(int index)
{
    if (!handlerReady(index))
        return;
    // Disconnected during the work, so the lists the redraw refills do not call handlers again.
    disconnectControls();
    applyMainResolution();
    connectControls();
}

void CEncodeConfigPanel::onSubResolutionChanged(int index)
{
    if (!handlerReady(index) || !m_hasSub)
        return;
    disconnectControls();
    if (selection() == AllChannels)
        applySubResolutionAll();
    else
        applyChannelResolution(Sub);
    connectControls();
}

// For the all-channels entry, the main resolution uses an equal share of total power less the sub
// stream's load.
void CEncodeConfigPanel::applyMainResolution()
{
    if (selection() != AllChannels) {
        applyChannelResolution(Main);
        return;
    }
    const int n = localCount();
    const uint32_t share = n > 0 ? m_caps.totalPower / uint32_t(n) : m_caps.totalPower;
    // The sub load counts only when the device has sub streams and its video is on.
    const uint32_t other = m_hasSub && m_all.sub().videoEnable ? uint32_t(streamLoad(m_all.sub())) : 0;
    // No room beside the other stream (its load at or above the share): the sub stream gives way,
    // as it does at an equal load; the difference must not wrap to an unlimited power.
    if (share <= other) {
        // Controls are disconnected here, so only the box changes; the record's sub flag changes
        // when collectConfig reads the box.
        ui->m_cbSubVideo->setChecked(false);
        return;
    }
    // Example: a share of 4,000,000 and a sub load of 84480 × 25 = 2,112,000 leave 1,888,000.
    readResolutionAndFrameRate(m_all.main(), Main, qint64(uint32_t(share - other)));
    // Both streams are redrawn, since the sub mask depends on the main resolution.
    showAllChannelsStream(0, m_all, Main);
    showAllChannelsStream(0, m_all, Sub);
}

// Same as the main case with the streams swapped.
void CEncodeConfigPanel::applySubResolutionAll()
{
    const int n = localCount();
    const uint32_t share = n > 0 ? m_caps.totalPower / uint32_t(n) : m_caps.totalPower;
    const uint32_t other = m_all.main().videoEnable ? uint32_t(streamLoad(m_all.main())) : 0;
    if (share <= other) {
        ui->m_cbSubVideo->setChecked(false);
        return;
    }
    readResolutionAndFrameRate(m_all.sub(), Sub, qint64(uint32_t(share - other)));
    showAllChannelsStream(0, m_all, Main);
    showAllChannelsStream(0, m_all, Sub);
}

// Applies a resolution choice for a local or remote channel and redraws both streams.
void CEncodeConfigPanel::applyChannelResolution(int stream)
{
    const int other = stream == Main ? Sub : Main;
    const bool shared = m_caps.sharedMode != 0;
    const qint64 othersLoad = stream == Main ? subStreamLoad() : mainStreamLoad();
    if (selection() == LocalChannel) {
        const int c = channel();
        const int n = localCount();
        // Shared mode splits what the other kind of stream leaves equally; otherwise the power is
        // the channel's remaining power less its other stream's load as the controls show it.
        const qint64 power = shared && n > 0 ? (qint64(m_caps.totalPower) - othersLoad) / n
                                             : remainingPower(c, false) - otherStreamLoad(other);
        ChannelEncodeConfig &rec = m_working[size_t(c)];
        EncodeStreamFormat &s = stream == Main ? rec.main() : rec.sub();
        readResolutionAndFrameRate(s, stream, power);
        // In shared mode every other local channel gets the same resolution and frame rate for
        // this stream.
        if (shared) {
            for (int i = 0; i < n; ++i) {
                if (i == c)
                    continue;
                EncodeStreamFormat &o = stream == Main ? m_working[size_t(i)].main() : m_working[size_t(i)].sub();
                o.resolution = s.resolution;
                o.frameRate = s.frameRate;
            }
        }
        showChannelStream(c, rec, Main);
        showChannelStream(c, rec, Sub);
        return;
    }
    const int d = digitalIndex();
    const int r = currentRemoteChannel(d);
    if (selection() != DigitalChannel || d < 0 || r < 0)
        return;
    const int remoteCount = m_remote[size_t(d)].remoteChannelCount;
    // A remote channel uses the same rule over the remote device's channel count.
    const qint64 power = shared && remoteCount > 0 ? (qint64(m_caps.totalPower) - othersLoad) / remoteCount
                                                   : remainingPower(r, true) - otherStreamLoad(other);
    ChannelEncodeConfig &rec = remoteRecord(d, r);
    readResolutionAndFrameRate(stream == Main ? rec.main() : rec.sub(), stream, power);
    showChannelStream(r, rec, Main);
    showChannelStream(r, rec, Sub);
}

namespace {
// Runs work on the main or sub stream of rec; a null record does nothing.
template <typename F>
void editStream(ChannelEncodeConfig *rec, int stream, F work)
{
    if (rec)
        work(stream == CEncodeConfigPanel::Main ? rec->main() : rec->sub());
}
} // namespace

void CEncodeConfigPanel::onMainFrameRateChanged(int index)
{
    if (!handlerReady(index))
        return;
    disconnectControls();
    // The frame rate change goes into the record, then both streams are redrawn, since the other
    // stream's limits depend on this one's load.
    editStream(editedRecord(), Main, [this](EncodeStreamFormat &s) { applyFrameRate(s, Main); });
    showBothStreams();
    connectControls();
}

void CEncodeConfigPanel::onSubFrameRateChanged(int index)
{
    if (!handlerReady(index) || !m_hasSub)
        return;
    disconnectControls();
    editStream(editedRecord(), Sub, [this](EncodeStreamFormat &s) { applyFrameRate(s, Sub); });
    showBothStreams();
    connectControls();
}

void CEncodeConfigPanel::onMainSteamCtrlStateChanged(int index)
{
    if (!handlerReady(index))
        return;
    disconnectControls();
    // Only the edited stream is redrawn.
    ChannelEncodeConfig *rec = editedRecord();
    editStream(rec, Main, [this](EncodeStreamFormat &s) { applyStreamControl(s, Main); });
    if (rec) {
        // Digital selections redraw with the remote channel number, local ones with the channel.
        if (selection() == AllChannels)
            showAllChannelsStream(0, *rec, Main);
        else
            showChannelStream(selection() == DigitalChannel ? currentRemoteChannel(digitalIndex()) : channel(), *rec, Main);
    }
    connectControls();
}

void CEncodeConfigPanel::onSubSteamCtrlStateChanged(int index)
{
    if (!handlerReady(index) || !m_hasSub)
        return;
    disconnectControls();
    ChannelEncodeConfig *rec = editedRecord();
    editStream(rec, Sub, [this](EncodeStreamFormat &s) { applyStreamControl(s, Sub); });
    if (rec) {
        if (selection() == AllChannels)
            showAllChannelsStream(0, *rec, Sub);
        else
            showChannelStream(selection() == DigitalChannel ? currentRemoteChannel(digitalIndex()) : channel(), *rec, Sub);
    }
    connectControls();
}

void CEncodeConfigPanel::onMainQualityChanged(int index)
{
    if (!handlerReady(index))
        return;
    disconnectControls();
    // Quality item i is quality i+1 and table column i; the new rate is selected in the value list
    // if that list offers it.
    editStream(editedRecord(), Main, [this, index](EncodeStreamFormat &s) {
        const Column col = column(Main);
        s.quality = index + 1;
        int t = 0;
        if (tableValue(tableKind(), col.resolution->currentData(ResolutionRole).toInt(), index, &t))
            s.bitRate = bitRateRule(t, col.interval->currentIndex() + 2, columnFrameRate(Main), maxFrameRate());
        selectByText(col.streamValue, s.bitRate);
    });
    connectControls();
}

void CEncodeConfigPanel::onSubQualityChanged(int index)
{
    if (!handlerReady(index) || !m_hasSub)
        return;
    disconnectControls();
    editStream(editedRecord(), Sub, [this, index](EncodeStreamFormat &s) {
        const Column col = column(Sub);
        s.quality = index + 1;
        int t = 0;
        if (tableValue(tableKind(), col.resolution->currentData(ResolutionRole).toInt(), index, &t))
            s.bitRate = bitRateRule(t, col.interval->currentIndex() + 2, columnFrameRate(Sub), maxFrameRate());
        selectByText(col.streamValue, s.bitRate);
    });
    connectControls();
}

// In CBR the bit rate is the value list's text as chosen.
void CEncodeConfigPanel::onMainStreamValueChanged(int index)
{
    if (!handlerReady(index))
        return;
    disconnectControls();
    editStream(editedRecord(), Main,
               [this](EncodeStreamFormat &s) { s.bitRate = ui->m_cmbMainStreamValue->currentText().toInt(); });
    connectControls();
}

void CEncodeConfigPanel::onSubStreamValueChanged(int index)
{
    if (!handlerReady(index) || !m_hasSub)
        return;
    disconnectControls();
    editStream(editedRecord(), Sub,
               [this](EncodeStreamFormat &s) { s.bitRate = ui->m_cmbSubStreamValue->currentText().toInt(); });
    connectControls();
}

// handlerReady gets 0 because a checkbox has no index.
void CEncodeConfigPanel::onSubVideoStateChanged(int state)
{
    if (!handlerReady(0) || !m_hasSub)
        return;
    disconnectControls();
    // Both streams are redrawn, since the main stream's power depends on whether the sub stream is
    // on.
    editStream(editedRecord(), Sub, [state](EncodeStreamFormat &s) { s.videoEnable = state != 0 ? 1 : 0; });
    showBothStreams();
    connectControls();
}

void CEncodeConfigPanel::onMainAudioStateChanged(int)
{
    if (!handlerReady(0))
        return;
    disconnectControls();
    // Audio cannot stay on without video.
    if (ui->m_cbMainAudio->isChecked() && !ui->m_cbMainVideo->isChecked())
        ui->m_cbMainAudio->setChecked(false);
    // For the all-channels entry the flag goes into local channel 0's working record rather than
    // m_all.
    ChannelEncodeConfig *rec = selection() == AllChannels ? &m_working[0] : editedRecord();
    editStream(rec, Main, [this](EncodeStreamFormat &s) { s.audioEnable = ui->m_cbMainAudio->isChecked() ? 1 : 0; });
    connectControls();
}

void CEncodeConfigPanel::onSubAudioStateChanged(int)
{
    if (!handlerReady(0))
        return;
    disconnectControls();
    if (ui->m_cbSubAudio->isChecked() && !ui->m_cbSubVideo->isChecked())
        ui->m_cbSubAudio->setChecked(false);
    // Without sub streams the box is only cleared and no record changes.
    if (m_hasSub) {
        ChannelEncodeConfig *rec = selection() == AllChannels ? &m_working[0] : editedRecord();
        editStream(rec, Sub, [this](EncodeStreamFormat &s) { s.audioEnable = ui->m_cbSubAudio->isChecked() ? 1 : 0; });
    }
    connectControls();
}

// ---- apply ----------------------------------------------------------------------------

void CEncodeConfigPanel::readStreamControls(EncodeStreamFormat &s, int stream) const
{
    const Column col = column(stream);
    // An empty list (nothing offered) leaves its field as it was.
    if (col.encodeType->currentIndex() >= 0)
        s.encodeType = col.encodeType->currentData().toInt();
    if (col.resolution->currentIndex() >= 0)
        s.resolution = col.resolution->currentData(ResolutionRole).toInt();
    if (col.frameRate->currentIndex() >= 0)
        s.frameRate = col.frameRate->currentIndex() + 1;
    if (col.streamCtrl->currentIndex() >= 0)
        s.bitRateControl = col.streamCtrl->currentIndex();
    if (col.quality->currentIndex() >= 0)
        s.quality = col.quality->currentIndex() + 1;
    if (col.streamValue->currentIndex() >= 0)
        s.bitRate = col.streamValue->currentText().toInt();
    if (col.interval->currentIndex() >= 0)
        s.interval = col.interval->currentIndex() + 2;
    // The flags come from the boxes whether checked or not.
    s.videoEnable = col.video->isChecked() ? 1 : 0;
    s.audioEnable = col.audio->isChecked() ? 1 : 0;
}

// Reads the controls into the edited record; nothing happens when there is none.
void CEncodeConfigPanel::collectConfig()
{
    ChannelEncodeConfig *rec = editedRecord();
    if (!rec)
        return;
    readStreamControls(rec->main(), Main);
    if (m_hasSub)
        readStreamControls(rec->sub(), Sub);
    if (selection() == AllChannels) {
        // Every local channel takes what the page shows; the fields and stream formats it does
        // not show stay each channel's own.
        for (int i = 0; i < localCount(); ++i) {
            copyShownFields(m_all.main(), m_working[size_t(i)].main());
            if (m_hasSub)
                copyShownFields(m_all.sub(), m_working[size_t(i)].sub());
        }
    }
}

// The remote channel's streams as the controls give them, its record left as it is.
ChannelEncodeShort CEncodeConfigPanel::collectedRemote(int digital, int remote)
{
    // A copy, so the stored remote record stays unchanged.
    ChannelEncodeConfig rec = remoteRecord(digital, remote);
    readStreamControls(rec.main(), Main);
    if (m_hasSub)
        readStreamControls(rec.sub(), Sub);
    return {rec.main(), rec.sub()};
}

// The nine fields a column shows; everything else in to stays.
void CEncodeConfigPanel::copyShownFields(const EncodeStreamFormat &from, EncodeStreamFormat &to)
{
    to.encodeType = from.encodeType;
    to.resolution = from.resolution;
    to.bitRateControl = from.bitRateControl;
    to.quality = from.quality;
    to.frameRate = from.frameRate;
    to.bitRate = from.bitRate;
    to.interval = from.interval;
    to.videoEnable = from.videoEnable;
    to.audioEnable = from.audioEnable;
}

// Controls are read only on a loaded page, so a failed fetch never writes control values into
// records.
void CEncodeConfigPanel::prepareSetConfig()
{
    if (m_loaded)
        collectConfig();
}

// Returns 0 on an unloaded page, -1 or the device's negative result on a failed read or write, and
// 1 otherwise.
int CEncodeConfigPanel::setConfig()
{
    if (!m_loaded)
        return 0;
    CDeviceConfigCommonInfo *info = CDeviceConfigCommonInfo::instance();
    CClient *client = CClient::instance();
    const QString id = deviceId();
    const int n = info->localChannelCount();
    // Negative results count as failures, except kAccepted.
    auto failed = [](int result) { return result < 0 && result != kAccepted; };

    // The selected local channel, or every local channel for the all-channels entry.
    QList<int> channels;
    if (selection() == LocalChannel)
        channels << channel();
    else if (selection() == AllChannels)
        for (int i = 0; i < localCount(); ++i)
            channels << i;
    // The records as the device holds them now: another workstation may have set the channels
    // since the page's read. An Apply writes onto them what was edited here (the all-channels
    // entry: the values it shows), never the rest of the page's older read.
    std::vector<ChannelEncodeConfig> now = m_saved;
    if (!channels.isEmpty()) {
        // The full records are read again; a read that is not whole but marked asBefore keeps the
        // saved copy as now.
        if (info->hasFlag118()) {
            std::vector<ChannelEncodeConfig> records(Channels);
            const ConfigRead r = readConfigBlock(id, -1, EncodeConfigCommand, records.data(), EncodeConfigBlockSize);
            if (r.whole)
                now = records;
            else if (!r.asBefore)
                return -1;
        } else if (n != 0 && info->isVersionAtLeast26207()) {
            // On the short block path, only the streams of the first n records are replaced.
            std::vector<ChannelEncodeShort> shorts(Channels);
            const ConfigRead r = readConfigBlock(id, -1, EncodeShortCommand, shorts.data(), EncodeShortBlockSize);
            if (r.whole && r.result == 1) {
                for (int j = 0; j < qMin(n, int(Channels)); ++j) {
                    now[size_t(j)].main() = shorts[size_t(j)].main;
                    now[size_t(j)].sub() = shorts[size_t(j)].sub;
                }
            } else if (!r.asBefore) {
                return -1;
            }
        }
    }
    for (int c : qAsConst(channels)) {
        const ChannelEncodeConfig &working = m_working[size_t(c)];
        const bool shown = size_t(c) < m_localShown.size() && m_localShown[size_t(c)];
        // Each write starts from the device's record.
        ChannelEncodeConfig sent = now[size_t(c)];
        if (selection() == AllChannels) {
            // Every channel takes the values shown, each keeping the fields the page does not show.
            copyShownFields(working.main(), sent.main());
            if (m_hasSub)
                copyShownFields(working.sub(), sent.sub());
            // An unchanged channel sends nothing, but its saved record is brought up to date.
            if (!differs(sent, now[size_t(c)])) {
                m_saved[size_t(c)] = sent;
                continue;
            }
        } else {
            // Edited here is what differs from what the controls gave when the page showed the
            // channel (or last sent it): the read record may hold values they cannot show.
            const ChannelEncodeConfig &from = shown ? m_localShownRecords[size_t(c)] : m_saved[size_t(c)];
            if (!differs(working, from))
                continue;
            // Only the bytes that differ between working and from go onto the device's record.
            takeEdits(sent, working, from);
        }
        // Writes the full record when the device has flag 118; with local channels a second write
        // follows, short or full depending on the version.
        if (info->hasFlag118()) {
            const int r = client->setDeviceConfig(id, c, EncodeConfigCommand, &sent, int(sizeof sent));
            if (failed(r))
                return -1;
        }
        if (n != 0) {
            int r = 0;
            if (info->isVersionAtLeast26207()) {
                // m_short keeps the sent streams for this channel.
                ChannelEncodeShort &s = m_short[size_t(c)];
                s.main = sent.main();
                s.sub = sent.sub();
                r = client->setDeviceConfig(id, c, EncodeShortCommand, &s, int(sizeof s));
            } else {
                r = client->setDeviceConfig(id, c, EncodeConfigCommand, &sent, int(sizeof sent));
            }
            if (failed(r))
                return -1;
        }
        // Only what went to the device counts as saved; the controls' values as sent are the
        // page's own, so a later Apply with them left alone writes nothing.
        m_saved[size_t(c)] = sent;
        if (shown)
            m_localShownRecords[size_t(c)] = working;
        // m_saved now holds records for more than one device, so it is no longer named for one.
        if (m_savedDevice != id)
            m_savedDevice.clear();
    }
    // The extra block is sent only when it differs from the saved copy.
    if (info->hasFlag3() && m_extra != m_savedExtra) {
        const int r = client->setDeviceConfig(id, -1, ExtraCommand, m_extra.constData(), m_extra.size());
        if (failed(r))
            return -1;
        m_savedExtra = m_extra;
        if (m_savedExtraDevice != id)
            m_savedExtraDevice.clear();
    }
    const int d = digitalIndex();
    // Remote encodings are written only for a digital selection in digital mode whose blocks were
    // fetched.
    if (m_digitalMode && selection() == DigitalChannel && d >= 0 && m_fetched[d]) {
        const QByteArray state = ConfigBytes::text(
            QByteArray::fromRawData(m_states[size_t(d)].bytes, sizeof(DigitalChannelState)),
            DigitalChannelState::StateAt, int(sizeof(DigitalChannelState)) - DigitalChannelState::StateAt);
        const int r = currentRemoteChannel(d);
        if (state == "Connected" && r >= 0) {
            // The block holds every remote channel's encoding: it goes back as the decoder holds
            // it now (another workstation may have set any remote channel since the fetch), with
            // the remote channel shown only when its controls were edited here since it was shown.
            ChannelEncodeShort *block = &m_remoteEncoding[size_t(d) * Channels];
            // The entry as it was read at fetch time.
            const ChannelEncodeShort read = block[r];
            ChannelEncodeShort edited = read;
            edited.main = remoteRecord(d, r).main();
            edited.sub = remoteRecord(d, r).sub();
            // The snapshot counts only when it was made for this digital and remote channel.
            const bool known = m_remoteShownDigital == d && m_remoteShownChannel == r;
            const bool changed = std::memcmp(&edited, known ? &m_remoteShown : &read, sizeof edited) != 0;
            std::vector<ChannelEncodeShort> now(Channels);
            // The whole block is read again; a read that is not whole but marked asBefore keeps
            // the earlier block.
            const ConfigRead again = readConfigBlock(id, d, RemoteEncodeCommand, now.data(), RemoteEncodeBlockSize,
                                                     -1, m_remote[size_t(d)].remoteChannelCount);
            if (again.whole)
                std::copy(now.begin(), now.end(), block);
            else if (!again.asBefore)
                return -1; // the block the page read earlier would put back what others set since
            // Only the shown remote channel's entry is replaced, and only if it was edited.
            if (changed)
                block[r] = edited;
            const int result = client->setDeviceConfig(id, d, RemoteEncodeCommand,
                                                       &m_remoteEncoding[size_t(d) * Channels],
                                                       RemoteEncodeBlockSize);
            // Any negative result fails here, kAccepted included.
            if (result < 0)
                return result;
            // What went up is what the controls now show: a later Apply with them left alone
            // leaves what another writer sets meanwhile.
            if (changed) {
                m_remoteShown = edited;
                m_remoteShownDigital = d;
                m_remoteShownChannel = r;
            }
        }
    }
    return 1;
}
