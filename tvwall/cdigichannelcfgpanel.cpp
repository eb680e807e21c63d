#include "cdigichannelcfgpanel.h"

#include <algorithm>
#include <cstring>

#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QStylePainter>
#include <QTextCodec>
#include <QToolButton>
#include <QTreeWidget>

#include "cclient.h"
#include "cdevicemanager.h"
#include "checkedrows.h"
#include "cinitlanguage.h"
#include "doubleclickguard.h"
#include "cnode.h"
#include "cremotechannelcfgpanel.h"
#include "currentrowfollower.h"
#include "ctitlebar.h"
#include "itemdragrows.h"
#include "modalseam.h"
#include "gbtextcut.h"
#include "skincolors.h"
#include "tvwalllog.h"
#include "textroom.h"
#include "threeway.h"

namespace {

template <size_t N>
QString gbText(const char (&field)[N])
{
    return QTextCodec::codecForName("GB18030")->toUnicode(field, int(fieldLength(field)));
}

int entriesOf(const DigitalChannelConfig &r)
{
    return qBound(0, int(r.entryCount), kDecoderEntries);
}

bool sameEntry(const RemoteChannelEntry &a, const RemoteChannelEntry &b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Which entry of the decoder's list now (fresh) each entry read is: the longest run of entries
// alike, in order, and between two of those the ones left, paired in their order (an entry
// changed there). -1: taken out at the decoder. An entry taken out there moves the ones after it
// up: they are still the entries read.
QVector<int> matchEntries(const DigitalChannelConfig &read, int nb, const DigitalChannelConfig &fresh, int nt)
{
    QVector<QVector<int>> run(nb + 1, QVector<int>(nt + 1, 0));
    for (int k = nb - 1; k >= 0; --k)
        for (int i = nt - 1; i >= 0; --i)
            run[k][i] = sameEntry(read.entries[k], fresh.entries[i]) ? run[k + 1][i + 1] + 1
                                                                     : qMax(run[k + 1][i], run[k][i + 1]);
    QVector<int> at(nb, -1);
    QVector<int> gapRead, gapFresh;
    const auto closeGap = [&] {
        for (int g = 0; g < qMin(gapRead.size(), gapFresh.size()); ++g)
            at[gapRead.at(g)] = gapFresh.at(g);
        gapRead.clear();
        gapFresh.clear();
    };
    int k = 0, i = 0;
    while (k < nb && i < nt) {
        if (sameEntry(read.entries[k], fresh.entries[i]) && run[k][i] == run[k + 1][i + 1] + 1) {
            closeGap();
            at[k++] = i++;
        } else if (run[k + 1][i] >= run[k][i + 1]) {
            gapRead.append(k++);
        } else {
            gapFresh.append(i++);
        }
    }
    while (k < nb)
        gapRead.append(k++);
    while (i < nt)
        gapFresh.append(i++);
    closeGap();
    return at;
}

// A source chosen for Single mode on one side and taken out on the other.
struct ChosenGone {
    int number = 0;          // as read
    bool chosenHere = false; // else chosen at the decoder and taken out here
    RemoteChannelEntry entry; // as the side that chose it holds it
};

// What both sides changed of one record since it was read here, each to its own.
struct BothChanged {
    enum Setting { Enabled = 1, LinkMode = 2, StayTime = 4, TimeSync = 8 };
    int settings = 0;     // Setting flags
    QList<int> sources;   // numbers of the entries as read
    bool single = false;  // the single mode's choice of entry
    QList<ChosenGone> chosenGone;

    bool any() const { return settings || !sources.isEmpty() || single || !chosenGone.isEmpty(); }
    // Nothing here that an answer about `asked` did not cover.
    bool within(const BothChanged &asked) const
    {
        for (int n : sources)
            if (!asked.sources.contains(n))
                return false;
        for (const ChosenGone &c : chosenGone) {
            const auto same = [&c](const ChosenGone &a) { return a.number == c.number && a.chosenHere == c.chosenHere; };
            if (std::none_of(asked.chosenGone.cbegin(), asked.chosenGone.cend(), same))
                return false;
        }
        return (settings & ~asked.settings) == 0 && (!single || asked.single);
    }
};

// One setting of the record, by what the form makes of it (meaning): a value the decoder holds
// now that means what was read is no change there, and the edit here (if any) goes as before.
// Where both sides changed its meaning, each to another, keepMine decides; true then.
template <typename T, typename Meaning>
bool takeSetting(T &fresh, T edited, T read, Meaning meaning, bool keepMine)
{
    const threeway::Changes c = threeway::of(meaning(read), meaning(edited), meaning(fresh));
    // The record goes whole: where the decoder's value still means the one read, this side's
    // goes as it holds it (a stay time the form raised to 10).
    if (c.mineGoes(keepMine) || (!c.theirs && edited != read))
        fresh = edited;
    return c.both;
}

// The edits of a record (edited against read) laid over the record as the decoder holds it now
// (fresh): what was not edited keeps the decoder's value, which another window may have set
// meanwhile. A setting changed on both sides, to values of another meaning each, goes as keepMine
// says and is named in conflicts. The source list goes entry by entry: origin gives, for each
// edited entry, the entry read that it is (-1 for one added here); an entry changed on one side
// only takes that side's, entries added on either side are kept (the decoder's first). Entries
// both sides changed otherwise go as keepMine says, and their numbers as read go into conflicts;
// so does the single mode's choice of entry, when both sides chose another one. The choice names
// its entry by what it is, so it follows it; an entry one side chose since the read and the other
// took out is named in conflicts, and the entry and the choice go together as keepMine says: the
// merge leaves no choice naming nothing.
// False when the list put together does not fit the record.
bool takeEdits(DigitalChannelConfig &fresh, const DigitalChannelConfig &edited, const DigitalChannelConfig &read,
               const QVector<int> &origin, bool keepMine, BothChanged *conflicts)
{
    *conflicts = BothChanged();
    // The switches as on or off, the link mode as the form shows it, a stay time as the form
    // holds it (at least 10 s): a stay time the form raised to 10 at the save is no edit.
    const auto on = [](int v) { return v != 0; };
    const auto multiple = [](int v) { return v == 1; };
    const auto shownStay = [](int v) { return qMax(10, v); };
    if (takeSetting(fresh.enabled, edited.enabled, read.enabled, on, keepMine))
        conflicts->settings |= BothChanged::Enabled;
    if (takeSetting(fresh.linkMode, edited.linkMode, read.linkMode, multiple, keepMine))
        conflicts->settings |= BothChanged::LinkMode;
    if (takeSetting(fresh.stayTime, edited.stayTime, read.stayTime, shownStay, keepMine))
        conflicts->settings |= BothChanged::StayTime;
    if (takeSetting(fresh.timeSync, edited.timeSync, read.timeSync, on, keepMine))
        conflicts->settings |= BothChanged::TimeSync;
    const bool listEdited = edited.entryCount != read.entryCount
        || std::memcmp(edited.entries, read.entries, sizeof edited.entries) != 0;
    if (!listEdited && edited.singleEntryNo == read.singleEntryNo)
        return true;

    const int nb = entriesOf(read);
    const int nm = entriesOf(edited);
    const int nt = entriesOf(fresh);
    // Each entry by what it is: an entry read (its place then), one added at the decoder
    // (1000 + its place there) or one added here (2000 + its place here).
    const auto originOf = [&origin, nb](int j) {
        const int k = j < origin.size() ? origin.at(j) : -1;
        return k >= 0 && k < nb ? k : 2000 + j;
    };
    QVector<int> mineOf(nb, -1);
    for (int j = 0; j < nm; ++j)
        if (originOf(j) < nb)
            mineOf[originOf(j)] = j;
    // The decoder's entries by what they are too: an entry taken out there is not the one after it.
    const QVector<int> theirsAt = matchEntries(read, nb, fresh, nt);
    // The single mode's entry, by what it is on each side.
    const int baseSingle = read.singleEntryNo >= 1 && read.singleEntryNo <= nb ? read.singleEntryNo - 1 : -1;
    const int mineSingle = edited.singleEntryNo >= 1 && edited.singleEntryNo <= nm ? originOf(edited.singleEntryNo - 1) : -1;
    int theirsSingle = -1;
    if (fresh.singleEntryNo >= 1 && fresh.singleEntryNo <= nt) {
        const int k = theirsAt.indexOf(fresh.singleEntryNo - 1);
        theirsSingle = k >= 0 ? k : 1000 + fresh.singleEntryNo - 1;
    }
    QVector<RemoteChannelEntry> out;
    QVector<int> ids;
    bool choiceMeetsRemoval = false;
    for (int k = 0; k < nb; ++k) {
        const int j = mineOf.at(k);
        const int i = theirsAt.at(k);
        const bool mineHas = j >= 0;
        const bool theirsHas = i >= 0;
        const threeway::Changes c = threeway::from(!mineHas || !sameEntry(edited.entries[j], read.entries[k]),
                                                   !theirsHas || !sameEntry(fresh.entries[i], read.entries[k]),
                                                   mineHas == theirsHas && (!mineHas || sameEntry(edited.entries[j], fresh.entries[i])));
        bool mine = c.mineGoes(keepMine);
        if (c.both)
            conflicts->sources.append(k + 1);
        // A source one side chose for Single mode since the read and the other took out: the
        // choice and the removal are one clash, asked about with that source.
        const bool chosenHere = mineSingle == k && baseSingle != k && mineHas && !theirsHas;
        const bool chosenThere = theirsSingle == k && baseSingle != k && theirsHas && !mineHas;
        if (chosenHere || chosenThere) {
            ChosenGone c;
            c.number = k + 1;
            c.chosenHere = chosenHere;
            c.entry = chosenHere ? edited.entries[j] : fresh.entries[i];
            conflicts->chosenGone.append(c);
            choiceMeetsRemoval = true;
            mine = keepMine;
        }
        if (mine ? mineHas : theirsHas) {
            out.append(mine ? edited.entries[j] : fresh.entries[i]);
            ids.append(k);
        }
    }
    for (int i = 0; i < nt; ++i) {
        if (theirsAt.contains(i))
            continue;
        out.append(fresh.entries[i]);
        ids.append(1000 + i);
    }
    for (int j = 0; j < nm; ++j) {
        if (originOf(j) >= nb) {
            out.append(edited.entries[j]);
            ids.append(originOf(j));
        }
    }
    // A side whose own removal of the chosen source left it none chose nothing else: where the
    // merge keeps that source (the other side's edit of it kept), it stays chosen.
    const bool baseKept = baseSingle >= 0 && ids.contains(baseSingle);
    const int mineChoice = mineSingle < 0 && baseKept && mineOf.at(baseSingle) < 0 ? baseSingle : mineSingle;
    const int theirsChoice = theirsSingle < 0 && baseKept && theirsAt.at(baseSingle) < 0 ? baseSingle : theirsSingle;
    const threeway::Changes chosen = threeway::of(baseSingle, mineChoice, theirsChoice);
    conflicts->single = chosen.both;
    // Where a choice met a removal, the side the answer keeps decides the choice with the source.
    const bool mineChosen = choiceMeetsRemoval && !chosen.both ? keepMine : chosen.mineGoes(keepMine);
    const int single = mineChosen ? mineChoice : theirsChoice;
    if (out.size() > kDecoderEntries)
        return false;
    std::memset(fresh.entries, 0, sizeof fresh.entries);
    for (int i = 0; i < out.size(); ++i)
        fresh.entries[i] = out.at(i);
    fresh.entryCount = out.size();
    fresh.singleEntryNo = single < 0 ? 0 : ids.indexOf(single) + 1;
    return true;
}

// A source as the list shows it: the device and channel of the organisation at its address, or
// the address and channel number.
QString sourceText(const RemoteChannelEntry &e)
{
    const QByteArray address(e.address, int(fieldLength(e.address)));
    // A channel number another writer left at the top of its range is shown, not wrapped.
    const QString number = QString::number(qint64(e.remoteChannel) + 1);
    if (CDevice *device = address.isEmpty() ? nullptr : CDeviceManager::getDeviceByIp(address.constData())) {
        if (CChannel *channel = device->getChannel(e.remoteChannel, KindChannel))
            return QStringLiteral("%1:%2").arg(device->name(), channel->name());
        return QStringLiteral("%1:%2%3").arg(device->name(), CInitLanguage::text(LANGKEY("Channel")), number);
    }
    if (!address.isEmpty())
        return QStringLiteral("%1:%2%3").arg(QString::fromLocal8Bit(address), CInitLanguage::text(LANGKEY("Channel")), number);
    return QStringLiteral(":");
}

// Asks which side stays where both changed one thing, in words: the settings by the form's
// names, the sources by their numbers, the single mode's choice, and a source chosen on one side
// and taken out on the other by its number, name and source.
int askAboutBothChanged(QWidget *parent, const QString &name, const BothChanged &both)
{
    QStringList question;
    const struct {
        int setting;
        const char *label;
    } settings[] = {{BothChanged::Enabled, LANGKEY("Decoder.Enable")},
                    {BothChanged::TimeSync, LANGKEY("Decoder.TimeSyn")},
                    {BothChanged::LinkMode, LANGKEY("Decoder.LinkMode")},
                    {BothChanged::StayTime, LANGKEY("Decoder.StayTime")}};
    for (const auto &s : settings)
        if (both.settings & s.setting)
            question << CInitLanguage::text(LANGKEY("Tip.The setting %1 of %2 was changed at the decoder since it was read here, and here too."))
                            .arg(CInitLanguage::text(QString::fromLatin1(s.label)), name);
    QStringList numbers;
    for (int n : both.sources)
        if (std::none_of(both.chosenGone.cbegin(), both.chosenGone.cend(), [n](const ChosenGone &c) { return c.number == n; }))
            numbers << QString::number(n);
    if (numbers.size() == 1)
        question << CInitLanguage::text(LANGKEY("Tip.Source %1 of %2 was changed at the decoder since it was read here, and here too."))
                        .arg(numbers.first(), name);
    else if (numbers.size() > 1)
        question << CInitLanguage::text(LANGKEY("Tip.Sources %1 of %2 were changed at the decoder since they were read here, and here too."))
                        .arg(numbers.join(QStringLiteral(", ")), name);
    if (both.single)
        question << CInitLanguage::text(LANGKEY("Tip.The source %1 plays in Single mode was chosen again at the decoder since it was read here, and here too."))
                        .arg(name);
    for (const ChosenGone &c : both.chosenGone)
        question << CInitLanguage::text(c.chosenHere
                                            ? LANGKEY("Tip.Source %1 of %2 (%3, %4), chosen here for Single mode, was taken out at the decoder since it was read here.")
                                            : LANGKEY("Tip.Source %1 of %2 (%3, %4), taken out here, was chosen at the decoder for Single mode since it was read here."))
                        .arg(QString::number(c.number), name, gbText(c.entry.configName), sourceText(c.entry));
    question << CInitLanguage::text(LANGKEY("Tip.Keep the changes made here for them?"));
    return ModalSeam::messageBox(QMessageBox::Question, CInitLanguage::text(LANGKEY("System.Prompt")),
                                 question.join(QLatin1Char(' ')), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                 parent);
}

// The channel box: a name longer than its field ends in an ellipsis, and the box's tip gives
// it whole.
class ChannelNameBox : public QComboBox
{
public:
    explicit ChannelNameBox(QWidget *parent)
        : QComboBox(parent)
    {
        connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] { setToolTip(plainTip(currentText())); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        painter.setPen(palette().color(QPalette::Text));
        QStyleOptionComboBox option;
        initStyleOption(&option);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        option.currentText = fontMetrics().elidedText(option.currentText, Qt::ElideRight, field.width());
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }
};

} // namespace

void fillDecoderEntry(RemoteChannelEntry &e, CDevice *device, int channelNumber)
{
    // The slot may hold another source's leftovers (a name, a protocol): a new source starts clean.
    std::memset(&e, 0, sizeof e);
    e.enabled = 1;
    putField(e.address, device->address(), qstrnlen(device->address(), 64));
    e.port = device->port();
    e.remoteChannel = channelNumber;
    e.deviceType = 0;
    e.streamType = 0;
    // A device that registered itself logs in with its title as the user name.
    const char *user = device->isAutoRegister() ? device->titleBytes() : device->user();
    // A title as user name may be longer than the field: cut between GB18030 characters.
    putField(e.userName, user, gbtext::fit(user, qstrnlen(user, 256), sizeof e.userName - 1));
    putField(e.password, device->password(), qstrnlen(device->password(), 64));
}

int digitalChannelRecord(const CDevice *decoder, const CChannel *channel)
{
    if (!decoder || !channel || channel->kind() != KindDigitalChannel)
        return -1;
    // The digital channels are the decoder's last channels: record 0 is the first of them.
    return channel->number() - qMax(0, decoder->channelCount() - decoder->digitalChannelCount());
}

int digitalChannelNumber(const CDevice *decoder, int record)
{
    return decoder ? record + qMax(0, decoder->channelCount() - decoder->digitalChannelCount()) : -1;
}

void CTreeGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    QPen pen = painter->pen();
    pen.setColor(Qt::gray);
    painter->setPen(pen);
    painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
    QStyledItemDelegate::paint(painter, option, index);
}

QSize CTreeGridDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    return QStyledItemDelegate::sizeHint(option, index) + QSize(2, 6);
}

void CDigiChannelCfgPanel::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // 361 x 401, or larger where the form needs more room in the skin's font (120 or 144 DPI).
    QWidget *body = m_channelList->parentWidget();
    body->layout()->activate(); // with the buttons' room taken at their showing
    const QSize need = body->layout()->minimumSize().expandedTo(QSize(fontScaled(body, 341), fontScaled(body, 361)));
    body->resize(need);
    resize(need.width() + 20, need.height() + 40);
    m_titlebar->resize(width() + 1, m_titlebar->height());
}

CDigiChannelCfgPanel::CDigiChannelCfgPanel(QWidget *parent)
    : QDialog(parent)
    , m_records(new DigitalChannelConfig[kDecoderChannels])
    , m_read(new DigitalChannelConfig[kDecoderChannels])
{
    std::memset(m_records.get(), 0, sizeof(DigitalChannelConfig) * kDecoderChannels);
    std::memset(m_read.get(), 0, sizeof(DigitalChannelConfig) * kDecoderChannels);
    setObjectName(QStringLiteral("CDigiChannelCfgPanel"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    resize(361, 401);
    setStyleSheet(QStringLiteral("CDigiChannelCfgPanel{border:1px solid black;}"));

    m_titlebar = new CDialogTitle(this);
    m_titlebar->setGeometry(1, 1, 362, 20);
    m_titlebar->setMinimumHeight(20);
    m_titlebar->setSkinPath(CInitLanguage::instance()->skinPath());
    m_titlebar->setBackgroundColor(titleColor());
    m_titlebar->hideMaxButton();

    auto *body = new QWidget(this);
    body->setGeometry(10, 30, 341, 361);
    auto *grid = new QGridLayout(body);
    grid->setSpacing(6);
    grid->setContentsMargins(0, 0, 0, 0);

    m_lbChannel = new QLabel(CInitLanguage::text(LANGKEY("Decoder.Channel")), body);
    m_lbChannel->setMinimumWidth(85);
    m_cmbChannel = new ChannelNameBox(body);
    m_cmbChannel->setMinimumWidth(100);
    m_ckbEnable = new QCheckBox(CInitLanguage::text(LANGKEY("Decoder.Enable")), body);
    m_ckbTimeSyn = new QCheckBox(CInitLanguage::text(LANGKEY("Decoder.TimeSyn")), body);
    m_lbLinkMode = new QLabel(CInitLanguage::text(LANGKEY("Decoder.LinkMode")), body);
    m_cmbLinkMode = new QComboBox(body);
    m_cmbLinkMode->setFixedWidth(140);
    m_lbStayTime = new QLabel(CInitLanguage::text(LANGKEY("Decoder.StayTime")), body);
    m_sbTourTime = new QSpinBox(body);
    m_sbTourTime->setRange(10, 600);
    m_sbTourTime->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_sbTourTime->setFixedWidth(80);
    m_lbSecond = new QLabel(CInitLanguage::text(LANGKEY("Decoder.Second")), body);
    m_lbCfgList = new QLabel(CInitLanguage::text(LANGKEY("Decoder.ConfigureList")), body);
    line_2 = new QFrame(body);
    line_2->setFrameShape(QFrame::HLine);
    line_2->setFrameShadow(QFrame::Sunken);
    m_channelList = new QTreeWidget(body);
    m_channelList->setColumnCount(3);
    m_channelList->setHeaderLabels({CInitLanguage::text(LANGKEY("No")), CInitLanguage::text(LANGKEY("ConfigureName")), CInitLanguage::text(LANGKEY("RemoteChannel"))});
    m_channelList->header()->setDefaultAlignment(Qt::AlignCenter);
    keepScaledColumn(m_channelList, 0, 40);
    keepScaledColumn(m_channelList, 1, 140);
    tipCutTexts(m_channelList);
    m_channelList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_channelList->setDragDropMode(QAbstractItemView::DropOnly);
    m_channelList->setAcceptDrops(true);
    m_channelList->setIndentation(0);
    m_channelList->setItemDelegate(new CTreeGridDelegate(m_channelList));
    m_channelList->viewport()->installEventFilter(this);
    // Delete and a double click act on the current row: it is the highlighted one.
    new CurrentRowFollower(m_channelList);

    auto button = [body](const char *key) {
        auto *b = new QToolButton(body);
        b->setText(CInitLanguage::text(QString::fromLatin1(key)));
        b->setMinimumSize(60, 21);
        keepTextRoom(b);
        return b;
    };
    m_btnDelete = button(LANGKEY("Decoder.Delete"));
    m_btnInsert = button(LANGKEY("Decoder.Insert"));
    m_btnUpdate = button(LANGKEY("Decoder.Update"));
    m_btnSave = button(LANGKEY("Decoder.save"));
    m_btnClose = button(LANGKEY("Decoder.Close"));

    grid->addWidget(m_lbChannel, 0, 0);
    grid->addWidget(m_cmbChannel, 0, 1);
    grid->addWidget(m_ckbEnable, 0, 2);
    grid->addWidget(m_ckbTimeSyn, 0, 3);
    grid->addWidget(m_lbLinkMode, 1, 0);
    grid->addWidget(m_cmbLinkMode, 1, 1, 1, 3);
    grid->addWidget(m_lbStayTime, 2, 0);
    grid->addWidget(m_sbTourTime, 2, 1);
    grid->addWidget(m_lbSecond, 2, 2);
    grid->addWidget(m_lbCfgList, 3, 0);
    grid->addWidget(line_2, 3, 1, 1, 3);
    grid->addWidget(m_channelList, 4, 0, 1, 4);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QToolButton *b : {m_btnDelete, m_btnInsert, m_btnUpdate, m_btnSave, m_btnClose})
        buttons->addWidget(b);
    grid->addLayout(buttons, 5, 0, 1, 4);

    m_cmbLinkMode->addItem(CInitLanguage::text(LANGKEY("Decoder.Single")));
    m_cmbLinkMode->addItem(CInitLanguage::text(LANGKEY("Decoder.Multiple")));
    onLinkModeChanged(0);
    m_ckbTimeSyn->hide();

    connect(m_cmbChannel, SIGNAL(currentIndexChanged(int)), this, SLOT(onChannelPicked(int)));
    connect(m_cmbLinkMode, SIGNAL(currentIndexChanged(int)), this, SLOT(onLinkModeChanged(int)));
    // A tick reaches the record however it is made (a click on the box, Space on the current
    // row); in single mode a new tick clears the old one.
    m_ticks = new CheckedRows(m_channelList->model(), this);
    m_ticks->setLimit([this] { return m_cmbLinkMode->currentIndex() == 1 ? 0 : 1; });
    // A row highlighted by its Name or Source cell takes Space too.
    m_ticks->tickWithSpace(m_channelList);
    connect(m_ticks, &CheckedRows::toggled, this, [this](const QModelIndex &index, bool checked) {
        if (!m_showingTicks && !index.parent().isValid())
            takeTick(index.row(), checked);
    });
    connect(m_channelList, SIGNAL(itemDoubleClicked(QTreeWidgetItem*,int)), this,
            SLOT(onTreeItemDoubleClicked(QTreeWidgetItem*,int)));
    connect(m_ckbEnable, SIGNAL(clicked(bool)), this, SLOT(onEnableChanged(bool)));
    connect(m_ckbTimeSyn, SIGNAL(clicked(bool)), this, SLOT(onTimeCheckChanged(bool)));
    connect(m_sbTourTime, SIGNAL(valueChanged(QString)), this, SLOT(onStayTimeChanged(QString)));
    connect(m_btnUpdate, SIGNAL(clicked()), this, SLOT(onBtnUpdate()));
    connect(m_btnSave, SIGNAL(clicked()), this, SLOT(onBtnSave()));
    connect(m_btnClose, SIGNAL(clicked()), this, SLOT(onBtnCancel()));
    connect(m_btnDelete, SIGNAL(clicked()), this, SLOT(onBtnDelete()));
    DoubleClickGuard::install(m_btnDelete);
    connect(m_btnInsert, SIGNAL(clicked()), this, SLOT(onBtnInsert()));
    connect(m_titlebar, &CDialogTitle::closed, this, &CDigiChannelCfgPanel::onBtnCancel);
}

CDigiChannelCfgPanel::~CDigiChannelCfgPanel() = default;

DigitalChannelConfig *CDigiChannelCfgPanel::record(int channel)
{
    return channel >= 0 && channel < kDecoderChannels ? &m_records[size_t(channel)] : nullptr;
}

int CDigiChannelCfgPanel::usedEntries()
{
    return qBound(0, int(current()->entryCount), kDecoderEntries);
}

void CDigiChannelCfgPanel::resetOrigin(int channel)
{
    QVector<int> &origin = m_origins[channel];
    origin.resize(entriesOf(m_read[size_t(channel)]));
    for (int i = 0; i < origin.size(); ++i)
        origin[i] = i;
}

void CDigiChannelCfgPanel::resetOrigins()
{
    for (int i = 0; i < kDecoderChannels; ++i)
        resetOrigin(i);
}

QVector<int> &CDigiChannelCfgPanel::originOf(int channel)
{
    // One place per entry of the record; entries the list came to hold otherwise count as added.
    QVector<int> &origin = m_origins[channel];
    const int used = entriesOf(m_records[size_t(channel)]);
    if (origin.size() > used)
        origin.resize(used);
    while (origin.size() < used)
        origin.append(-1);
    return origin;
}

bool CDigiChannelCfgPanel::edited(int channel) const
{
    return std::memcmp(&m_records[size_t(channel)], &m_read[size_t(channel)], sizeof(DigitalChannelConfig)) != 0;
}

QString CDigiChannelCfgPanel::failureText(int result, bool saving)
{
    switch (result) {
    case -401:
        return CInitLanguage::text(saving ? LANGKEY("Tip.Input config param error, save failed")
                          : LANGKEY("Tip.Input config param error, achieve failed"));
    case -402:
        return CInitLanguage::text(saving ? LANGKEY("Tip.Devide impower failed, save failed")
                          : LANGKEY("Tip.Devide impower failed, achieve failed"));
    case -403:
        return CInitLanguage::text(saving ? LANGKEY("Tip.Set Device config timeout, save failed")
                          : LANGKEY("Tip.Get Device config timeout, achieve failed"));
    case -601:
        return CInitLanguage::text(saving ? LANGKEY("Tip.Server exception no connection, save failed")
                          : LANGKEY("Tip.Server exception no connection, achieve failed"));
    case -602:
        return CInitLanguage::text(saving ? LANGKEY("Tip.Server exception invalid service, save failed")
                          : LANGKEY("Tip.Server exception invalid service, achieve failed"));
    case -603:
        return CInitLanguage::text(saving ? LANGKEY("Tip.Server exception no server domain, save failed")
                          : LANGKEY("Tip.Server exception no server domain, achieve failed"));
    case -604:
        return CInitLanguage::text(saving ? LANGKEY("Tip.Server exception no server bean, save failed")
                          : LANGKEY("Tip.Server exception no server bean, achieve failed"));
    default:
        break;
    }
    return CInitLanguage::text(saving ? LANGKEY("Tip.Get Device config unknown failed [%1], save failed")
                                      : LANGKEY("Tip.Get Device config unknown failed [%1], achieve failed"))
        .arg(result);
}

void CDigiChannelCfgPanel::warn(const QString &text)
{
    ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text(LANGKEY("System.Prompt")), text, QMessageBox::Ok, this);
}

QString CDigiChannelCfgPanel::ownAddress() const
{
    CDevice *device = CDeviceManager::getDevice(m_decoderId);
    return device ? QString::fromLocal8Bit(device->address(), int(qstrnlen(device->address(), 64))) : QString();
}

void CDigiChannelCfgPanel::setDecoder(const QString &decoderId)
{
    if (!CDeviceManager::getDevice(decoderId))
        return;
    // Binding reads every record again: edits not yet saved are saved first or let go, as the
    // operator answers; edits whose save fails keep the dialog on their decoder.
    bool pending = false;
    for (int i = 0; i < kDecoderChannels && !pending; ++i)
        pending = edited(i);
    if (pending && !m_decoderId.isEmpty()) {
        const int answer = ModalSeam::messageBox(
            QMessageBox::Warning, CInitLanguage::text(LANGKEY("System.Prompt")),
            CInitLanguage::text(LANGKEY("Tip.The channel configuration of %1 has changes that are not saved. Save them?"))
                .arg(CDeviceManager::getDeviceName(m_decoderId)),
            QMessageBox::Save | QMessageBox::Discard, this);
        if (answer == QMessageBox::Save && !saveEdits())
            return;
    }
    // Looked up after the question: the organisation may have been loaded anew while it was up.
    CDevice *device = CDeviceManager::getDevice(decoderId);
    if (!device)
        return;
    m_decoderId = decoderId;
    // Each entry carries the record of its channel: the children go by id, which does not
    // follow the channel numbers ("C10" before "C2", a channel given a new id). A channel
    // beyond the records the dialog holds is not offered.
    QMap<int, CChannel *> byRecord;
    for (CNode *child : device->children()) {
        CChannel *channel = child ? child->asChannel() : nullptr;
        const int record = digitalChannelRecord(device, channel);
        if (record < 0 || record >= kDecoderChannels) {
            if (channel && channel->kind() == KindDigitalChannel)
                qCDebug(lcTvWall) << "digital channel" << channel->id() << "of" << decoderId << "has no record here" << record;
            continue;
        }
        if (!byRecord.contains(record))
            byRecord.insert(record, channel);
    }
    m_cmbChannel->blockSignals(true);
    m_cmbChannel->clear();
    for (auto it = byRecord.cbegin(); it != byRecord.cend(); ++it) {
        m_cmbChannel->addItem(it.value()->name(), it.key());
        m_cmbChannel->setItemData(m_cmbChannel->count() - 1, plainTip(it.value()->name()), Qt::ToolTipRole);
    }
    m_cmbChannel->blockSignals(false);
    m_currentChannel = byRecord.isEmpty() ? 0 : byRecord.firstKey();
    m_titlebar->setTitle(CDeviceManager::getDeviceName(decoderId));
    onUpdateConfig();
}

void CDigiChannelCfgPanel::onUpdateConfig()
{
    if (m_decoderId.isEmpty())
        return;
    std::memset(m_records.get(), 0, sizeof(DigitalChannelConfig) * kDecoderChannels);
    const int result = CClient::instance()->getDecoderChannelConfig(m_decoderId, -1, m_records.get());
    qCDebug(lcTvWall) << "digital channel configuration of" << m_decoderId << result;
    std::memcpy(m_read.get(), m_records.get(), sizeof(DigitalChannelConfig) * kDecoderChannels);
    resetOrigins();
    m_wasRead.fill(result >= 0);
    // The form shows what the buffer holds, also after a failed read: no values of the read
    // before stand for this one.
    showChannel(m_currentChannel);
    if (result < 0)
        warn(failureText(result, false));
}

void CDigiChannelCfgPanel::onChannelPicked(int index)
{
    bool ok = false;
    const int record = m_cmbChannel->itemData(index).toInt(&ok);
    if (ok)
        onCurrentChannelChanged(record);
}

void CDigiChannelCfgPanel::showChannel(int channel)
{
    m_cmbChannel->blockSignals(true);
    m_cmbChannel->setCurrentIndex(m_cmbChannel->findData(channel));
    m_cmbChannel->blockSignals(false);
    m_cmbChannel->setToolTip(plainTip(m_cmbChannel->currentText()));
    onCurrentChannelChanged(channel);
}

void CDigiChannelCfgPanel::onCurrentChannelChanged(int index)
{
    // Every record the buffer holds can be shown and saved. Showing a record leaves it as it
    // is, so only the operator's edits mark it for the next save.
    if (index < 0 || index >= kDecoderChannels)
        return;
    m_currentChannel = index;
    DigitalChannelConfig *r = current();
    // A row chosen in the list was the other record's: Delete waits for a row of this one.
    m_channelList->setCurrentItem(nullptr);
    m_channelList->clearSelection();
    m_ckbEnable->setChecked(r->enabled != 0);
    showEnabled(r->enabled != 0);
    m_ckbTimeSyn->setChecked(r->timeSync != 0);
    m_cmbLinkMode->blockSignals(true);
    m_cmbLinkMode->setCurrentIndex(r->linkMode == 1 ? 1 : 0);
    m_cmbLinkMode->blockSignals(false);
    // A stay time above the form's 600 s (set by another tool) is shown as it is, and goes back
    // so unless the operator types another.
    m_sbTourTime->blockSignals(true);
    m_sbTourTime->setMaximum(qMax(600, qMax(int(r->stayTime), int(m_read[size_t(index)].stayTime))));
    m_sbTourTime->setValue(r->stayTime);
    m_sbTourTime->blockSignals(false);
    const int used = usedEntries();
    for (int i = 0; i < used; ++i)
        updateRow(i, false);
    while (m_channelList->topLevelItemCount() > used)
        delete m_channelList->takeTopLevelItem(m_channelList->topLevelItemCount() - 1);
    onLinkModeChanged(r->linkMode);
}

void CDigiChannelCfgPanel::onLinkModeChanged(int mode)
{
    DigitalChannelConfig *r = current();
    if (mode != 0 && mode != 1)
        return;
    const bool multiple = mode == 1;
    m_lbStayTime->setVisible(multiple);
    m_sbTourTime->setVisible(multiple);
    m_lbSecond->setVisible(multiple);
    r->linkMode = mode;
    const int used = qBound(0, int(r->entryCount), kDecoderEntries);
    for (int i = 0; i < m_channelList->topLevelItemCount(); ++i) {
        const bool mark = multiple ? (i < used && r->entries[i].enabled) : r->singleEntryNo == i + 1;
        setTick(m_channelList->topLevelItem(i), mark);
    }
}

void CDigiChannelCfgPanel::onTreeItemClicked(QTreeWidgetItem *item, int column)
{
    // The tick a click changed has reached the record through the list's model; this takes the
    // row as it shows now, which changes nothing more.
    if (!item || column != 0)
        return;
    takeTick(m_channelList->indexOfTopLevelItem(item), item->checkState(0) == Qt::Checked);
}

void CDigiChannelCfgPanel::takeTick(int row, bool checked)
{
    if (row < 0 || row >= kDecoderEntries)
        return;
    DigitalChannelConfig *r = current();
    const bool multiple = m_cmbLinkMode->currentIndex() == 1;
    if (multiple) {
        r->entries[row].enabled = checked ? 1 : 0;
        return;
    }
    // Single mode: the ticked row is the one entry; the tick a new one clears changes nothing.
    if (checked)
        r->singleEntryNo = row + 1;
    else if (r->singleEntryNo == row + 1)
        r->singleEntryNo = 0;
}

void CDigiChannelCfgPanel::setTick(QTreeWidgetItem *item, bool checked)
{
    const QScopedValueRollback<bool> showing(m_showingTicks, true);
    item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

void CDigiChannelCfgPanel::onEnableChanged(bool on)
{
    current()->enabled = on ? 1 : 0;
    showEnabled(on);
}

void CDigiChannelCfgPanel::showEnabled(bool on)
{
    m_ckbTimeSyn->setEnabled(on);
    m_cmbLinkMode->setEnabled(on);
    m_sbTourTime->setEnabled(on);
    m_channelList->setEnabled(on);
}

void CDigiChannelCfgPanel::onTimeCheckChanged(bool on)
{
    current()->timeSync = on ? 1 : 0;
}

void CDigiChannelCfgPanel::onSingleCfgNumChanged(QString text)
{
    current()->singleEntryNo = int32_t(text.toUInt());
}

void CDigiChannelCfgPanel::onStayTimeChanged(QString text)
{
    current()->stayTime = int32_t(text.toUInt());
}

void CDigiChannelCfgPanel::onStayTimeChanged()
{
    current()->stayTime = qMax(10, int(m_sbTourTime->text().toUInt()));
}

QTreeWidgetItem *CDigiChannelCfgPanel::rowItem(int row)
{
    if (QTreeWidgetItem *item = m_channelList->topLevelItem(row))
        return item;
    auto *item = new QTreeWidgetItem;
    for (int c = 0; c < 3; ++c)
        item->setTextAlignment(c, Qt::AlignCenter);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
    const QScopedValueRollback<bool> showing(m_showingTicks, true);
    m_channelList->addTopLevelItem(item);
    return item;
}

void CDigiChannelCfgPanel::updateRow(int row, bool isNew)
{
    if (row < 0 || row >= kDecoderEntries)
        return;
    const RemoteChannelEntry &e = current()->entries[row];
    QTreeWidgetItem *item = rowItem(row);
    item->setText(0, QStringLiteral("%1").arg(row + 1));
    item->setText(1, gbText(e.configName));
    item->setText(2, sourceText(e));
    if (isNew)
        setTick(item, m_cmbLinkMode->currentIndex() == 1);
}

void CDigiChannelCfgPanel::onBtnInsert()
{
    if (!CDeviceManager::getDevice(m_decoderId))
        return;
    DigitalChannelConfig *r = current();
    const int used = usedEntries();
    if (m_channelList->topLevelItemCount() >= kDecoderEntries - 1 || used >= kDecoderEntries) {
        warn(CInitLanguage::text(LANGKEY("Tip.The source list is full: at most %1 sources.")).arg(kDecoderEntries - 1));
        return;
    }
    // Prefilled and edited aside: a cancelled Insert leaves the record as it was.
    RemoteChannelEntry e;
    std::memset(&e, 0, sizeof e);
    e.enabled = 1;
    const QByteArray name = "ChConfig" + QByteArray::number(used + 1);
    putField(e.configName, name.constData(), size_t(name.size()));
    e.port = 34567;
    putField(e.userName, "admin", 5);
    CRemoteChannelCfgPanel dialog;
    dialog.setChannelConfig(&e, ownAddress());
    if (ModalSeam::exec(&dialog) != QDialog::Accepted)
        return;
    // The dialog's wait may have let the form move on.
    if (r != current() || usedEntries() != used)
        return;
    originOf(m_currentChannel).append(-1);
    r->entries[used] = e;
    r->entryCount = used + 1;
    updateRow(used, true);
}

void CDigiChannelCfgPanel::onTreeItemDoubleClicked(QTreeWidgetItem *item, int)
{
    if (!CDeviceManager::getDevice(m_decoderId) || !item)
        return;
    const int row = m_channelList->indexOfTopLevelItem(item);
    if (row < 0 || row >= kDecoderEntries)
        return;
    CRemoteChannelCfgPanel dialog;
    dialog.setChannelConfig(&current()->entries[row], ownAddress());
    if (ModalSeam::exec(&dialog) == QDialog::Accepted)
        updateRow(row, false);
}

void CDigiChannelCfgPanel::onBtnDelete()
{
    QTreeWidgetItem *item = m_channelList->currentItem();
    if (!item)
        return;
    const int row = m_channelList->indexOfTopLevelItem(item);
    DigitalChannelConfig *r = current();
    const int used = usedEntries();
    if (row >= 0 && row < used) {
        originOf(m_currentChannel).remove(row);
        for (int i = row + 1; i < used; ++i)
            r->entries[i - 1] = r->entries[i];
        std::memset(&r->entries[used - 1], 0, sizeof(RemoteChannelEntry));
        r->entryCount = used - 1;
        // The single mode's entry number follows its entry up; the removed one leaves none.
        if (r->singleEntryNo == row + 1)
            r->singleEntryNo = 0;
        else if (r->singleEntryNo > row + 1)
            --r->singleEntryNo;
    }
    delete item;
    // The rows below show their new numbers, and the marks their entries.
    for (int i = qMax(row, 0); i < m_channelList->topLevelItemCount(); ++i)
        updateRow(i, false);
    onLinkModeChanged(r->linkMode);
}

void CDigiChannelCfgPanel::onBtnUpdate()
{
    if (m_decoderId.isEmpty())
        return;
    DigitalChannelConfig *r = current();
    // Read into a copy, so a failed read leaves the record (and a later save) as it was.
    DigitalChannelConfig fresh;
    std::memset(&fresh, 0, sizeof fresh);
    const int result = CClient::instance()->getDecoderChannelConfig(m_decoderId, m_currentChannel, &fresh);
    if (result < 0) {
        warn(CInitLanguage::text(LANGKEY("Tip.Failed to get the configuration!")));
        return;
    }
    *r = fresh;
    m_read[size_t(m_currentChannel)] = fresh;
    resetOrigin(m_currentChannel);
    m_wasRead.setBit(m_currentChannel);
    showChannel(m_currentChannel);
}

void CDigiChannelCfgPanel::onBtnSave()
{
    // The stay time goes with an edited record, at least 10 seconds.
    if (edited(m_currentChannel))
        onStayTimeChanged();
    if (saveEdits())
        accept();
}

bool CDigiChannelCfgPanel::hasUnsavedEdits() const
{
    if (m_decoderId.isEmpty())
        return false;
    for (int i = 0; i < kDecoderChannels; ++i)
        if (edited(i))
            return true;
    return false;
}

bool CDigiChannelCfgPanel::settleEditsBeforeQuit()
{
    if (!hasUnsavedEdits())
        return true;
    const int answer = ModalSeam::messageBox(
        QMessageBox::Warning, CInitLanguage::text(LANGKEY("System.Prompt")),
        CInitLanguage::text(LANGKEY("Tip.The channel configuration of %1 has changes that are not saved. Save them?"))
            .arg(CDeviceManager::getDeviceName(m_decoderId)),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    if (answer == QMessageBox::Save)
        return saveEdits();
    if (answer == QMessageBox::Discard) {
        std::memcpy(m_records.get(), m_read.get(), sizeof(DigitalChannelConfig) * kDecoderChannels);
        resetOrigins();
        showChannel(m_currentChannel);
        return true;
    }
    return false;
}

bool CDigiChannelCfgPanel::saveEdits()
{
    // Every other channel edited since it was read, then the channel on view: an edit made
    // before switching channels is not left behind. A channel not edited is not written.
    QList<int> channels;
    for (int i = 0; i < kDecoderChannels; ++i)
        if (i != m_currentChannel && edited(i))
            channels << i;
    if (edited(m_currentChannel))
        channels << m_currentChannel;
    for (int channel : qAsConst(channels)) {
        // A record that never came from the decoder would be written over its configuration.
        if (!m_wasRead.testBit(channel)) {
            if (channel != m_currentChannel)
                showChannel(channel);
            warn(CInitLanguage::text(LANGKEY("Tip.The configuration of this channel was not read, so it is not saved.")));
            return false;
        }
        // The edits go over the record as the decoder holds it now: a camera dropped meanwhile
        // on a preview window of the decoder stays where the operator edited nothing.
        DigitalChannelConfig fresh;
        std::memset(&fresh, 0, sizeof fresh);
        const int read = CClient::instance()->getDecoderChannelConfig(m_decoderId, channel, &fresh);
        if (read < 0) {
            qCDebug(lcTvWall) << "digital channel" << channel << "of" << m_decoderId << "not read before the save" << read;
            if (channel != m_currentChannel)
                showChannel(channel);
            warn(CInitLanguage::text(LANGKEY("Tip.Failed to get the configuration!")));
            return false;
        }
        // Where both sides changed one thing (a setting, a source, the single mode's choice),
        // the operator says which stays. The decoder's record is read again after the answer,
        // and what came there meanwhile is merged too; a clash the answer did not cover is asked
        // anew.
        const DigitalChannelConfig &edits = m_records[size_t(channel)];
        const DigitalChannelConfig &base = m_read[size_t(channel)];
        BothChanged answered;
        bool keepMine = true;
        DigitalChannelConfig merged;
        bool fits = false;
        for (;;) {
            merged = fresh;
            BothChanged both;
            fits = takeEdits(merged, edits, base, originOf(channel), keepMine, &both);
            if (both.within(answered))
                break;
            if (channel != m_currentChannel)
                showChannel(channel);
            const int answer = askAboutBothChanged(this, m_cmbChannel->itemText(m_cmbChannel->findData(channel)), both);
            if (answer != QMessageBox::Yes && answer != QMessageBox::No)
                return false; // nothing written; the edits stay
            answered = both;
            keepMine = answer == QMessageBox::Yes;
            std::memset(&fresh, 0, sizeof fresh);
            if (CClient::instance()->getDecoderChannelConfig(m_decoderId, channel, &fresh) < 0) {
                warn(CInitLanguage::text(LANGKEY("Tip.Failed to get the configuration!")));
                return false;
            }
        }
        fresh = merged;
        if (!fits) {
            if (channel != m_currentChannel)
                showChannel(channel);
            warn(CInitLanguage::text(LANGKEY("Tip.The source list is full: at most %1 sources.")).arg(kDecoderEntries - 1));
            return false;
        }
        const int result = CClient::instance()->setDecoderChannelConfig(m_decoderId, channel, &fresh);
        qCDebug(lcTvWall) << "save digital channel" << channel << "of" << m_decoderId << result;
        if (result < 0) {
            // The form shows the channel that was not saved; its edits stay for the next Save.
            if (channel != m_currentChannel)
                showChannel(channel);
            warn(failureText(result, true));
            return false;
        }
        m_read[size_t(channel)] = fresh;
        m_records[size_t(channel)] = fresh;
        resetOrigin(channel);
        if (channel == m_currentChannel)
            showChannel(channel);
    }
    return true;
}

void CDigiChannelCfgPanel::onBtnCancel()
{
    // Closed without saving: the edits are let go.
    std::memcpy(m_records.get(), m_read.get(), sizeof(DigitalChannelConfig) * kDecoderChannels);
    resetOrigins();
    reject();
}

bool CDigiChannelCfgPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_channelList->viewport()) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto *drag = static_cast<QDropEvent *>(event);
            if (drag->mimeData()->hasFormat(itemdrag::format())) {
                drag->setDropAction(Qt::IgnoreAction);
                drag->accept();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            onDropEvent(static_cast<QDropEvent *>(event));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CDigiChannelCfgPanel::onDropEvent(QDropEvent *event)
{
    if (!event || !event->mimeData()->hasFormat(itemdrag::format()))
        return;
    DigitalChannelConfig *r = current();
    for (const QMap<int, QVariant> &cell : itemdrag::rows(event->mimeData())) {
        const struct {
            QString id;
            int kind;
        } row{itemdrag::id(cell), itemdrag::kind(cell)};
        if (row.kind != KindSingleChannelDevice && row.kind != KindChannel && row.kind != KindDigitalChannel)
            continue;
        CDevice *device = nullptr;
        CChannel *channel = nullptr;
        if (row.kind == KindSingleChannelDevice) {
            device = CDeviceManager::getDevice(row.id);
            channel = device ? device->getChannel(0, KindChannel) : nullptr;
        } else {
            channel = CDeviceManager::getChannel(row.id);
            device = channel ? channel->getDevice() : nullptr;
        }
        if (!device || !channel)
            return;
        if (device->id() == m_decoderId) {
            warn(CInitLanguage::text(LANGKEY("Tip.Can't set the decoder own channel!")));
            return;
        }
        const int used = usedEntries();
        if (used > 30) {
            warn(CInitLanguage::text(LANGKEY("Tip.The source list is full: at most %1 sources.")).arg(kDecoderEntries - 1));
            return;
        }
        originOf(m_currentChannel).append(-1);
        fillDecoderEntry(r->entries[used], device, channel->number());
        r->entryCount = used + 1;
        QTreeWidgetItem *item = rowItem(used);
        item->setText(0, QStringLiteral("%1").arg(used + 1));
        item->setText(1, gbText(r->entries[used].configName));
        item->setText(2, QStringLiteral("%1:%2").arg(CDeviceManager::getDeviceNameOfChannel(channel->id()),
                                                     CDeviceManager::getChannelName(channel->id())));
        setTick(item, m_cmbLinkMode->currentIndex() == 1);
    }
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
}
