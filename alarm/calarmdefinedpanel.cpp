/*
 * Builds the per-device alarm arming list. CAlarmDefinedPanel is a scroll area around a
 * CAlarmDefineDrawer. The drawer holds one CAlarmChnlDefinedUint row for each channel and alarm
 * input of the shown device. Each row holds one CAlarmDefinedUnit chooser per alarm kind, with
 * choice 0 none, 1 day, 2 night. A chooser's change goes up as (type, index); the row adds its
 * channel id, and the panel re-emits definedStatusChanged. Rows take their choices from a
 * DeviceAlarmEnable record through showDevice, refreshDevice and refreshType, and wrap their
 * choosers into as many lines as the width needs.
 */
#include "calarmdefinedpanel.h"

#include <algorithm>

#include <QGridLayout>
#include <QVector>
#include <QHelpEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "alarmhelpers.h"
#include "calarmlinkpanel.h"
#include "cdevicemanager.h"
#include "cinitlanguage.h"
#include "cnode.h"
#include "skincolors.h"
#include "textroom.h"
#include "xmlalarmdocuments.h"

namespace {

// The choice for a flag and period index: 0 none, 1 day, 2 night. A period other than day
// or night counts as not armed.
int periodValue(uint8_t flag, uint8_t period)
{
    // The shift by one lines the result up with the chooser's list, whose index 0 is the
    // not-defined entry.
    return ArmedPeriod(flag, period) + 1;
}

} // namespace

// The wheel never changes a choice here; the event is not handed to the base class.
void CMyComboBox::wheelEvent(QWheelEvent *event)
{
    Q_UNUSED(event);
}

// ---------------------------------------------------------------- unit

QString CAlarmDefinedUnit::labelText(int type)
{
    const char *key = nullptr;
    // Kinds without a label key get the translated word for alarm and the number; type 5, for
    // example, reads as that word, a colon and 5.
    switch (type) {
    case 1: key = LANGKEY("Alarm.Video Lose"); break;
    case 2: key = LANGKEY("Alarm.OuterAlarm"); break;
    case 3: key = LANGKEY("Alarm.Motion Detect"); break;
    case 4: key = LANGKEY("Alarm.Video Cover"); break;
    case 7: key = LANGKEY("Alarm.Video Analyze"); break;
    case 19: key = LANGKEY("Alarm.Human Detect"); break;
    default: return QStringLiteral("%1:%2").arg(CInitLanguage::text(LANGKEY("Alarm"))).arg(type);
    }
    return CInitLanguage::text(key) + QLatin1Char(':');
}

CAlarmDefinedUnit::CAlarmDefinedUnit(int type, QWidget *parent)
    : QFrame(parent)
    , m_type(type)
{
    m_label = new QLabel(labelText(type), this);
    m_choice = new CMyComboBox(this);
    // As wide as its longest choice in the language shown.
    m_choice->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_choice->setMinimumHeight(22);
    m_choice->addItems({CInitLanguage::text(LANGKEY("Alarm.NoDefined")), CInitLanguage::text(LANGKEY("Alarm.DayTime")), CInitLanguage::text(LANGKEY("Alarm.Night"))});
    m_choice->setCurrentIndex(0);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_label);
    layout->addStretch();
    layout->addWidget(m_choice);
    // The chooser's index goes out together with this unit's kind, so the row can tell its kinds
    // apart.
    connect(m_choice, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CAlarmDefinedUnit::onCmbCurrentChanged);
}

void CAlarmDefinedUnit::setCurrentIndex(int value)
{
    // A different index emits currentIndexChanged, so a set from a record also sends
    // definedStatusChanged; setting the index already shown sends nothing.
    m_choice->setCurrentIndex(value);
}

void CAlarmDefinedUnit::onCmbCurrentChanged(int nIndex)
{
    emit definedStatusChanged(m_type, nIndex);
}

// ---------------------------------------------------------------- row

CAlarmChnlDefinedUint::CAlarmChnlDefinedUint(const QString &chlId)
    : CDrawerBoxItem(QString(), nullptr)
    , m_chlId(chlId)
{
    CChannel *node = CDeviceManager::getChannel(chlId);
    // An unknown channel leaves a bare row: no layout, no kinds, and the size hints fall back to
    // the base item.
    if (!node)
        return;
    setText(node->name());
    m_channelType = node->channelType();
    m_number = node->number();
    // Up to three kinds to a line: each keeps its whole label and choice, and the row is as high
    // as its lines.
    auto *layout = new QGridLayout(this);
    layout->setHorizontalSpacing(12);
    // Placed after the grid exists, since the margins are set on layout().
    placeUnits();
    layout->setVerticalSpacing(0);
    layout->setAlignment(Qt::AlignLeft);
    // An alarm input (channel type 2) offers only the outer-alarm kind; a video channel offers
    // five kinds in this order.
    m_order = m_channelType == 2 ? QList<int>{2} : QList<int>{3, 1, 4, 7, 19};
    for (int type : m_order) {
        auto *unit = new CAlarmDefinedUnit(type, this);
        m_units.insert(type, unit);
        connect(unit, &CAlarmDefinedUnit::definedStatusChanged, this, &CAlarmChnlDefinedUint::onDefinedStatusChanged);
    }
    // A record holds 256 channels and inputs: one beyond them has no entry to show or change.
    if (!hasEntry())
        for (CAlarmDefinedUnit *unit : qAsConst(m_units))
            unit->setEnabled(false);
    setStyleSheet(QStringLiteral(
        "QComboBox{border-radius:0px;}QComboBox:!hover{border-style:none;background:rgba(0,0,0,0);}"));
    // Polishing first puts the style sheet's sizes in place before the least height is taken as
    // the row's floor.
    ensurePolished();
    m_leastHeight = minimumHeight();
    // No width limit yet, so the first placing puts the most kinds on one line that UnitsPerLine
    // allows.
    arrangeUnits(QWIDGETSIZE_MAX);
}

int CAlarmChnlDefinedUint::nameWidth() const
{
    return fontScaled(this, NameWidth);
}

void CAlarmChnlDefinedUint::placeUnits()
{
    // The units start one spacing after the name's room, so a name that fills it does not run
    // into the first label.
    if (auto *grid = qobject_cast<QGridLayout *>(layout()))
        grid->setContentsMargins(NameLeft + nameWidth() + grid->horizontalSpacing(), 0, 9, 0);
}

int CAlarmChnlDefinedUint::unitsWidth(int perLine) const
{
    QVector<int> columns(perLine, 0);
    for (int i = 0; i < m_order.size(); ++i)
        columns[i % perLine] = qMax(columns[i % perLine], m_units.value(m_order.at(i))->sizeHint().width());
    int width = 0;
    for (int column : qAsConst(columns))
        width += column;
    auto *grid = qobject_cast<QGridLayout *>(layout());
    const int used = int(std::count_if(columns.cbegin(), columns.cend(), [](int c) { return c > 0; }));
    // Spacing is counted only between the columns that hold a unit.
    return width + (grid ? grid->horizontalSpacing() * qMax(0, used - 1) : 0);
}

int CAlarmChnlDefinedUint::rowWidth(int perLine) const
{
    const QMargins margins = layout() ? layout()->contentsMargins() : QMargins();
    return margins.left() + unitsWidth(perLine) + margins.right();
}

void CAlarmChnlDefinedUint::arrangeUnits(int width)
{
    auto *grid = qobject_cast<QGridLayout *>(layout());
    if (!grid || m_order.isEmpty())
        return;
    int perLine = qMin<int>(UnitsPerLine, m_order.size());
    // Drops one kind per line until the row fits the width. It never goes below one per line, even
    // if a single kind is wider than the row.
    while (perLine > 1 && rowWidth(perLine) > width)
        --perLine;
    if (perLine != m_perLine) {
        m_perLine = perLine;
        for (int type : qAsConst(m_order))
            grid->removeWidget(m_units.value(type));
        for (int i = 0; i < m_order.size(); ++i)
            grid->addWidget(m_units.value(m_order.at(i)), i / perLine, i % perLine);
    }
    const int height = qMax(m_leastHeight, grid->sizeHint().height());
    // The height is fixed again whenever it differs, or when the row is not yet at a fixed height.
    if (height != this->height() || minimumHeight() != maximumHeight())
        setFixedHeight(height);
}

QSize CAlarmChnlDefinedUint::sizeHint() const
{
    if (m_order.isEmpty())
        return CDrawerBoxItem::sizeHint();
    // Reports the width of the widest arrangement and the current height, so the drawer can offer
    // room for one line.
    return QSize(rowWidth(qMin<int>(UnitsPerLine, m_order.size())), height());
}

void CAlarmChnlDefinedUint::resizeEvent(QResizeEvent *event)
{
    CDrawerBoxItem::resizeEvent(event);
    // Every new width may change how many kinds fit on a line.
    arrangeUnits(event->size().width());
}

bool CAlarmChnlDefinedUint::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
        // The name's room scales with the font, so the units' left margin moves with it.
        placeUnits();
        updateGeometry();
        break;
    case QEvent::LayoutRequest:
        // A kind's label or choice asks for another width: the lines are counted again.
        if (!m_order.isEmpty()) {
            // The base handles the request first so the grid's hints are current before the lines
            // are counted.
            const bool handled = CDrawerBoxItem::event(event);
            arrangeUnits(width());
            updateGeometry();
            return handled;
        }
        break;
    case QEvent::ToolTip: {
        // An elided name shows whole as the tip of its room.
        const QRect room(NameLeft, 0, nameWidth(), height());
        const auto *help = static_cast<QHelpEvent *>(event);
        // The tip shows only over the name's room, and only when the name does not fit in it.
        if (room.contains(help->pos()) && fontMetrics().horizontalAdvance(text()) > room.width()) {
            QToolTip::showText(help->globalPos(), plainTip(text()), this, room);
            return true;
        }
        break;
    }
    default:
        break;
    }
    return CDrawerBoxItem::event(event);
}

QSize CAlarmChnlDefinedUint::minimumSizeHint() const
{
    if (m_order.isEmpty())
        return CDrawerBoxItem::minimumSizeHint();
    // One kind per line is the narrowest this row can become.
    return QSize(rowWidth(1), height());
}

void CAlarmChnlDefinedUint::setVideoUnits(DeviceAlarmEnable *record)
{
    // The record is indexed by the channel number cut to a byte.
    ChannelAlarmEnable *e = record->GetChannel(uint8_t(m_number));
    const QList<QPair<int, int>> values{{1, periodValue(e->GetLost(), e->GetLostTime())},
                                        {3, periodValue(e->GetMotion(), e->GetMotionTime())},
                                        {4, periodValue(e->GetCover(), e->GetCoverTime())},
                                        {7, periodValue(e->GetAnylize(), e->GetAlizeTime())},
                                        {19, periodValue(e->GetHuman(), e->GetHumanTime())}};
    for (const auto &v : values)
        if (CAlarmDefinedUnit *unit = m_units.value(v.first))
            unit->setCurrentIndex(v.second);
}

void CAlarmChnlDefinedUint::setAlarmEnable(DeviceAlarmEnable *record)
{
    // No record, or a number beyond the record's entries, leaves the choices as they are.
    if (!record || !hasEntry())
        return;
    if (m_channelType == 2) {
        if (CAlarmDefinedUnit *unit = m_units.value(2))
            unit->setCurrentIndex(
                periodValue(record->GetOutside(uint8_t(m_number)), record->GetExTime(uint8_t(m_number))));
        return;
    }
    setVideoUnits(record);
}

void CAlarmChnlDefinedUint::refreshAlarmEnable(DeviceAlarmEnable *record)
{
    if (!record) {
        // Without a record every kind shows none.
        for (CAlarmDefinedUnit *unit : qAsConst(m_units))
            unit->setCurrentIndex(0);
        return;
    }
    setAlarmEnable(record); // alarm inputs too: a row never keeps a choice the document no longer holds
}

void CAlarmChnlDefinedUint::refreshType(DeviceAlarmEnable *record, int type)
{
    CAlarmDefinedUnit *unit = m_units.value(type);
    // A kind this row lacks returns here; for an input row, any type but 2 does.
    if (!record || !unit || !hasEntry())
        return;
    const uint8_t number = uint8_t(m_number);
    if (m_channelType == 2) {
        unit->setCurrentIndex(periodValue(record->GetOutside(number), record->GetExTime(number)));
        return;
    }
    ChannelAlarmEnable *e = record->GetChannel(number);
    switch (type) {
    case 1: unit->setCurrentIndex(periodValue(e->GetLost(), e->GetLostTime())); break;
    case 3: unit->setCurrentIndex(periodValue(e->GetMotion(), e->GetMotionTime())); break;
    case 4: unit->setCurrentIndex(periodValue(e->GetCover(), e->GetCoverTime())); break;
    case 7: unit->setCurrentIndex(periodValue(e->GetAnylize(), e->GetAlizeTime())); break;
    case 19: unit->setCurrentIndex(periodValue(e->GetHuman(), e->GetHumanTime())); break;
    default: break;
    }
}

void CAlarmChnlDefinedUint::onDefinedStatusChanged(int nType, int nTime)
{
    emit definedStatusChanged(m_chlId, nType, nTime);
}

void CAlarmChnlDefinedUint::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    // The row's edges in the skin's border colours; without a skin, light ones.
    const QColor base(230, 230, 230);
    // The top edge uses the skin's panel colour and the bottom edge its border colour.
    painter.setPen(skinVariableColor(QStringLiteral("$panel"), base.lighter(130)));
    painter.drawLine(rect().topLeft(), rect().topRight());
    painter.setPen(skinVariableColor(QStringLiteral("$border"), base.darker(150)));
    painter.drawLine(rect().bottomLeft(), rect().bottomRight());
    painter.setPen(palette().color(foregroundRole()));
    // The name is elided in the middle to fit its fixed room, which is the same room the tooltip
    // tests.
    const QString text = painter.fontMetrics().elidedText(this->text(), Qt::ElideMiddle, nameWidth());
    style()->drawItemText(&painter, QRect(NameLeft, 0, nameWidth(), height()), alignment(), palette(), isEnabled(),
                          text);
}

// ---------------------------------------------------------------- drawer

CAlarmDefineDrawer::CAlarmDefineDrawer(CAlarmLinkPanel *linkPanel, QWidget *parent)
    : CDrawerBox(parent)
    , m_linkPanel(linkPanel)
{
    setAlignment(Qt::AlignTop);
    setItemAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setSizeConstraint(QLayout::SetMinAndMaxSize);
    // The link panel stays hidden until a row is pressed.
    if (m_linkPanel)
        m_linkPanel->hide();
}

void CAlarmDefineDrawer::setCurrentItem(CDrawerBoxItem *pItem)
{
    if (!m_linkPanel || !pItem)
        return;
    if (pItem == m_currentItem) {
        // Pressing the current row again only toggles the link panel; the base class is not
        // called.
        m_linkPanel->setVisible(!m_linkPanel->isVisible());
        return;
    }
    auto *row = qobject_cast<CAlarmChnlDefinedUint *>(pItem);
    if (row) {
        // Another row moves the panel from its old place to right under that row, loaded with that
        // row's channel.
        m_linkPanel->setLinkChannel(row->chlId());
        m_layout->removeWidget(m_linkPanel);
        m_linkPanel->hide();
        const int at = m_layout->indexOf(row);
        if (at >= 0) {
            m_layout->insertWidget(at + 1, m_linkPanel);
            m_linkPanel->show();
        }
    }
    // Items that are not rows become current without moving the panel.
    CDrawerBox::setCurrentItem(pItem);
}

// ---------------------------------------------------------------- list

CAlarmDefinedPanel::CAlarmDefinedPanel(QWidget *parent)
    : QScrollArea(parent)
{
    // Made without a parent because the drawer takes it in its constructor; it is then given to
    // the drawer as parent so the drawer owns it.
    m_linkPanel = new CAlarmLinkPanel(nullptr);
    m_drawer = new CAlarmDefineDrawer(m_linkPanel, this);
    m_linkPanel->setParent(m_drawer);
    m_linkPanel->hide();
    setWidget(m_drawer);
    setWidgetResizable(true);
    m_drawer->setStyleSheet(QStringLiteral("CDrawerBox{background:rgba(0,0,0,0);}"));
    setStyleSheet(QStringLiteral("QScrollArea{border:1px solid %1;background:rgba(0,0,0,0);}")
                      .arg(skinVariableColor(QStringLiteral("$border"), QColor(176, 176, 176)).name()));
    // Link edits reach the page through this panel's configureChanged.
    connect(m_linkPanel, &CAlarmLinkPanel::configureChanged, this, &CAlarmDefinedPanel::configureChanged);
}

CAlarmDefinedPanel::~CAlarmDefinedPanel() = default;

QList<CAlarmChnlDefinedUint *> CAlarmDefinedPanel::rows() const
{
    return m_order;
}

void CAlarmDefinedPanel::showDevice(const QString &deviceId, DeviceAlarmEnable *record)
{
    m_deviceId = deviceId;
    for (CAlarmChnlDefinedUint *row : qAsConst(m_order))
        m_drawer->removeItem(row); // deletes the row
    m_rows.clear();
    m_order.clear();
    m_linkPanel->hide();
    CDevice *device = CDeviceManager::getDevice(deviceId);
    // An unknown device leaves the list empty, but m_deviceId still names it.
    if (!device)
        return;
    QList<CChannel *> nodes = device->channels().values();
    // Channels come first, then alarm inputs, each in their map's key order.
    nodes += device->alarmInputs().values();
    for (CChannel *node : qAsConst(nodes)) {
        auto *row = new CAlarmChnlDefinedUint(node->id());
        row->setAlarmEnable(record);
        m_drawer->addItem(row);
        m_rows.insert(node->id(), row);
        m_order.append(row);
        connect(row, &CAlarmChnlDefinedUint::definedStatusChanged, this, &CAlarmDefinedPanel::definedStatusChanged);
    }
}

void CAlarmDefinedPanel::refreshDevice(const QString &deviceId, DeviceAlarmEnable *record)
{
    if (CDevice *device = CDeviceManager::getDevice(deviceId)) {
        // Only rows built by the last showDevice are updated; a channel or input without a row is
        // skipped. Rows are found by channel id, so the channels of a device not on show find
        // none.
        for (const QMap<int, CChannel *> *nodes : {&device->channels(), &device->alarmInputs()})
            for (CChannel *node : *nodes)
                if (CAlarmChnlDefinedUint *row = m_rows.value(node->id()))
                    row->refreshAlarmEnable(record);
    }
    // The link panel reloads even when the device is unknown.
    m_linkPanel->reload();
}

void CAlarmDefinedPanel::refreshType(const QString &deviceId, DeviceAlarmEnable *record, int type)
{
    // A type refresh for a device not on show changes nothing.
    if (deviceId.isEmpty() || deviceId != m_deviceId)
        return;
    for (CAlarmChnlDefinedUint *row : qAsConst(m_order))
        row->refreshType(record, type);
}

void CAlarmDefinedPanel::resizeEvent(QResizeEvent *event)
{
    Q_UNUSED(event);
    // The drawer follows the viewport's width and keeps its own height.
    m_drawer->resize(maximumViewportSize().width(), m_drawer->height());
}
