#include "calarmlinkpanel.h"

#include <limits>

#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <cstring>

#include "alarmhelpers.h"
#include "cclient.h"
#include "skincolors.h"
#include "cdevicemanager.h"
#include "cinitlanguage.h"
#include "doubleclickguard.h"
#include "cmyfilterproxymodel.h"
#include "cmyfiltertreeview.h"
#include "cnode.h"
#include "currentrowfollower.h"
#include "modalseam.h"
#include "textroom.h"

namespace {

const int kIdRole = Qt::UserRole + 2;
const int kDepartmentIdRole = Qt::UserRole + 8;
const int kTreeWidth = 150;
const int kPresetMin = 1;
// The stay a new camera takes when the operator has chosen none.
const int kStayDefault = 20;
const int kPresetMax = std::numeric_limits<decltype(AlarmLinkPolicy::prePoint)>::max();

// A colour of the skin, or the light look's colour without a skin.
QString skin(const char *name, const QColor &light)
{
    return skinVariableColor(QLatin1String(name), light).name();
}

QString addedStyle()
{
    return QStringLiteral("QPushButton{border:0px;color:%1;background:rgba(0,0,0,0);}")
        .arg(skin("$muted", QColor(0x66, 0x66, 0x66)));
}

QString loadedStyle()
{
    return QStringLiteral("QPushButton{border:0px solid white;color:%1;background:rgba(0,0,0,0);}"
                          "QPushButton:hover{color:%2;}")
        .arg(skin("$muted", QColor(0x66, 0x66, 0x66)), skin("#Text", Qt::blue));
}

struct TypeEntry
{
    const char *key;
    int code;
};
const TypeEntry kInputTypes[] = {{LANGKEY("Alarm.OuterAlarm"), 2}};
const TypeEntry kChannelTypes[] = {{LANGKEY("Alarm.Motion Detect"), 3},
                                   {LANGKEY("Alarm.Video Cover"), 4},
                                   {LANGKEY("Alarm.Video Lose"), 1},
                                   {LANGKEY("Alarm.Video Analyze"), 7},
                                   {LANGKEY("Alarm.Human Detect"), 19}};

// Keeps `second` beside `first` in `bar`'s grid while the bar holds both whole side by side,
// and under it where it does not; the bar asks for no more width than the wider of the two
// (a group that itself goes one under the other asks for its own least).
class BesideOrUnder : public QObject
{
public:
    BesideOrUnder(QWidget *bar, QWidget *first, QWidget *second)
        : QObject(bar)
        , m_bar(bar)
        , m_grid(qobject_cast<QGridLayout *>(bar->layout()))
        , m_first(first)
        , m_second(second)
    {
        m_grid->setColumnStretch(2, 1);
        bar->installEventFilter(this);
        place();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_bar && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
            place();
        return QObject::eventFilter(watched, event);
    }

private:
    static const BesideOrUnder *of(const QWidget *w)
    {
        for (QObject *child : w->children())
            if (auto *helper = dynamic_cast<BesideOrUnder *>(child))
                return helper;
        return nullptr;
    }
    // The widths of a widget on one line, and the least it takes.
    static int lineWidth(const QWidget *w) { return of(w) ? of(w)->besideWidth() : w->sizeHint().width(); }
    static int leastWidth(const QWidget *w) { return of(w) ? of(w)->leastWidth() : w->minimumSizeHint().width(); }
    int margins() const { return m_grid->contentsMargins().left() + m_grid->contentsMargins().right(); }
    int besideWidth() const
    {
        return margins() + lineWidth(m_first) + m_grid->horizontalSpacing() + lineWidth(m_second);
    }
    int leastWidth() const { return margins() + qMax(lineWidth(m_first), leastWidth(m_second)); }

    void place()
    {
        m_bar->setMinimumWidth(leastWidth());
        // Side by side until the bar is first laid out, as wide panels show it.
        const bool under = m_bar->testAttribute(Qt::WA_Resized) && besideWidth() > m_bar->width();
        if (m_placed && under == m_under)
            return;
        m_placed = true;
        m_under = under;
        m_grid->removeWidget(m_first);
        m_grid->removeWidget(m_second);
        m_grid->addWidget(m_first, 0, 0);
        if (under)
            m_grid->addWidget(m_second, 1, 0, 1, 3);
        else
            m_grid->addWidget(m_second, 0, 1);
    }

    QWidget *m_bar;
    QGridLayout *m_grid;
    QWidget *m_first;
    QWidget *m_second;
    bool m_placed = false;
    bool m_under = false;
};

} // namespace

CAlarmLinkPanel::CAlarmLinkPanel(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("CAlarmLinkPanel"));
    setMinimumHeight(285);
    auto *grid = new QGridLayout(this);
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);

    // The alarm type, the window and the stay and preset: each group whole on a line, side by side
    // where the panel is wide enough, else one under the other (at larger letters or in a
    // narrow window), so that the panel never asks for more width than its list shows.
    auto *typeBar = new QWidget(this);
    typeBar->setObjectName(QStringLiteral("m_widgetAlarmType"));
    typeBar->setStyleSheet(QStringLiteral("#m_widgetAlarmType{border-bottom:1px solid %1;}")
                               .arg(skin("$border", QColor(176, 176, 176))));
    const auto group = [](QWidget *parent, int spacing) {
        auto *w = new QWidget(parent);
        w->setMinimumHeight(26);
        auto *row = new QHBoxLayout(w);
        row->setSpacing(spacing);
        row->setContentsMargins(0, 0, 0, 0);
        return w;
    };
    QWidget *typeGroup = group(typeBar, 10);
    m_lbAlarmType = new QLabel(typeGroup);
    m_lbAlarmType->setObjectName(QStringLiteral("m_lbAlarmType"));
    m_cmbAlarmType = new QComboBox(typeGroup);
    m_cmbAlarmType->setObjectName(QStringLiteral("m_cmbAlarmType"));
    // As wide as its longest alarm type in the language shown.
    m_cmbAlarmType->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto *linkbase = new QWidget(typeBar);
    linkbase->setObjectName(QStringLiteral("linkbase"));
    QWidget *windowGroup = group(linkbase, 6);
    auto *label3 = new QLabel(CInitLanguage::text(LANGKEY("Alarm.LinkParameters")), windowGroup);
    label3->setObjectName(QStringLiteral("label_3"));
    m_lbWndNo = new QLabel(windowGroup);
    m_lbWndNo->setObjectName(QStringLiteral("m_lbWndNo"));
    m_cmbWndNo = new QComboBox(windowGroup);
    m_cmbWndNo->setObjectName(QStringLiteral("m_cmbWndNo"));
    m_cmbWndNo->setMaximumWidth(135);
    QWidget *stayGroup = group(linkbase, 6);
    m_lbStayTime = new QLabel(stayGroup);
    m_lbStayTime->setObjectName(QStringLiteral("m_lbStayTime"));
    m_lbStayTime->setMinimumWidth(60);
    keepTextRoom(m_lbStayTime, Qt::Horizontal);
    m_editStayTime = new QSpinBox(stayGroup);
    m_editStayTime->setObjectName(QStringLiteral("m_editStayTime"));
    m_editStayTime->setRange(10, 999);
    m_editStayTime->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_editStayTime->setMaximumWidth(80);
    m_lbPreset = new QLabel(stayGroup);
    m_lbPreset->setObjectName(QStringLiteral("m_lbPreset"));
    m_spPreset = new QSpinBox(stayGroup);
    m_spPreset->setObjectName(QStringLiteral("m_spPreset"));
    m_spPreset->setFixedWidth(56);
    for (QWidget *w : {static_cast<QWidget *>(m_lbAlarmType), static_cast<QWidget *>(m_cmbAlarmType)})
        typeGroup->layout()->addWidget(w);
    for (QWidget *w : {static_cast<QWidget *>(label3), static_cast<QWidget *>(m_lbWndNo), static_cast<QWidget *>(m_cmbWndNo)})
        windowGroup->layout()->addWidget(w);
    for (QWidget *w : std::initializer_list<QWidget *>{m_lbStayTime, m_editStayTime, m_lbPreset, m_spPreset})
        stayGroup->layout()->addWidget(w);
    auto *baseLayout = new QGridLayout(linkbase);
    baseLayout->setSpacing(6);
    baseLayout->setContentsMargins(0, 0, 0, 0);
    new BesideOrUnder(linkbase, windowGroup, stayGroup);
    auto *typeLayout = new QGridLayout(typeBar);
    typeLayout->setHorizontalSpacing(10);
    typeLayout->setVerticalSpacing(2);
    // Thin margins: a line of the bar is as high as its boxes.
    typeLayout->setContentsMargins(6, 1, 6, 1);
    new BesideOrUnder(typeBar, typeGroup, linkbase);
    // Across the panel: the bar's boxes and the tree of long names need not fit side by side.
    grid->addWidget(typeBar, 0, 0, 1, 3);

    auto *tablePanel = new QWidget(this);
    tablePanel->setObjectName(QStringLiteral("m_recordConfPanel_2"));
    auto *tableLayout = new QVBoxLayout(tablePanel);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    m_linkList = new QTableWidget(tablePanel);
    m_linkList->setObjectName(QStringLiteral("m_linkList"));
    tableLayout->addWidget(m_linkList);
    grid->addWidget(tablePanel, 1, 1);

    m_deviceTree = new CMyFilterTreeView(this);
    m_deviceTree->setObjectName(QStringLiteral("m_deviceTree"));
    // 150 pixels, or as wide as its names need up to half as wide again (fitTreeWidth); longer
    // names end in an ellipsis and show whole as tips.
    m_deviceTree->setFixedWidth(kTreeWidth);
    m_deviceTree->setHeaderHidden(true);
    m_deviceTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_deviceTree->setStyleSheet(QStringLiteral("border:0px;\nborder-left:1px solid %1;\nbackground:rgba(0,0,0,0);")
                                    .arg(skin("$border", QColor(176, 176, 176))));
    grid->addWidget(m_deviceTree, 1, 2);

    // 1
    m_lbAlarmType->setText(CInitLanguage::text(LANGKEY("Alarm.Alarm Type")));
    m_lbWndNo->setText(CInitLanguage::text(LANGKEY("Alarm.Wnd")));
    m_lbStayTime->setText(CInitLanguage::text(LANGKEY("Alarm.Staytime")));
    m_lbPreset->setText(CInitLanguage::text(LANGKEY("Alarm.PresetPoint")));
    // 2
    m_cmbWndNo->addItem(CInitLanguage::text(LANGKEY("Alarm.AutoWnd")));
    for (int i = 1; i <= 9; ++i)
        m_cmbWndNo->addItem(QStringLiteral("%1").arg(i));
    m_cmbWndNo->setCurrentIndex(0);
    m_editStayTime->setValue(kStayDefault);
    m_stayRange = qMakePair(m_editStayTime->minimum(), m_editStayTime->maximum());
    // A policy keeps its preset in one byte: the box offers no number it cannot hold.
    m_spPreset->setRange(kPresetMin, kPresetMax);
    // 3
    changeAlarmTypeCmb(4);
    // 4
    auto *proxy = new CMyModeProxyModel(CMyModeProxyModel::KeepChannels, this);
    proxy->setSourceModel(CClient::instance()->configTreeModel());
    m_deviceTree->setModel(proxy);
    connect(m_deviceTree, &CMyFilterTreeView::rightClicked, this, &CAlarmLinkPanel::onDeviceTreeRightClicked);
    connect(m_deviceTree, &CMyFilterTreeView::namesWidthChanged, this, &CAlarmLinkPanel::fitTreeWidth);
    // 6
    m_linkList->setColumnCount(6);
    m_linkList->setHorizontalHeaderLabels({CInitLanguage::text(LANGKEY("Alarm.CameraID")), CInitLanguage::text(LANGKEY("Alarm.CameraName")),
                                           CInitLanguage::text(LANGKEY("Alarm.Wnd")), CInitLanguage::text(LANGKEY("Alarm.PresetPoint")),
                                           CInitLanguage::text(LANGKEY("Alarm.Staytime")), QString()});
    // The Delete column stretches from the usual width, not from the header's own default.
    m_linkList->horizontalHeader()->setDefaultSectionSize(70);
    m_linkList->horizontalHeader()->setStretchLastSection(true);
    m_linkList->setColumnWidth(0, 140);
    m_linkList->setColumnWidth(1, 180);
    // A camera id or name its column cuts ends in an ellipsis and shows whole as its tip.
    m_linkList->setTextElideMode(Qt::ElideRight);
    tipCutTexts(m_linkList);
    m_linkList->verticalHeader()->setDefaultSectionSize(25);
    m_linkList->verticalHeader()->hide();
    m_linkList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_linkList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_linkList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_linkList->setAlternatingRowColors(true);
    QFont font = m_linkList->font();
    font.setPointSize(9);
    m_linkList->setFont(font);
    m_linkList->viewport()->installEventFilter(this);
    m_rowFollower = new CurrentRowFollower(m_linkList);
    connect(m_rowFollower, &CurrentRowFollower::currentRowChanged, this, &CAlarmLinkPanel::followCurrentRow);
    // 7
    // The panel stands out from the page by its own background; its colours come from the skin
    // (without a skin: black texts on a light gradient).
    const QString back = skinVariables().contains(QStringLiteral("$panel"))
                             ? skin("$panel", Qt::white)
                             : QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1,stop:0 #eeeeee,stop:1 #dddddd)");
    const QString header = skinVariables().contains(QStringLiteral("#CtrlBack"))
                               ? skin("#CtrlBack", Qt::white)
                               : QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1,stop:0 #ffffff,stop:1 #dddddd)");
    const QString text = skin("#Text", Qt::black);
    const QString line = skin("$border", QColor(176, 176, 176));
    setStyleSheet(QStringLiteral(
        "QWidget{color:%1;}CAlarmLinkPanel{background-color:%2;border:1px solid %3;}"
        "#m_widgetAlarmType,#linkbase,#m_recordConfPanel_2{background:transparent;}"
        "#m_widgetAlarmType QComboBox,#m_widgetAlarmType QSpinBox,#m_widgetAlarmType QAbstractItemView"
        "{background-color:%4;color:%1;selection-color:%5;}"
        "#m_linkList{border:0px;background:transparent;alternate-background-color:rgba(0,0,0,18);color:%1;}"
        "#m_linkList QHeaderView::section{color:%1;border:0px;border-right:1px solid %3;"
        "border-bottom:1px solid %3;background-color:%6;}")
                      .arg(text, back, line, skin("$edit", Qt::white), skin("#Text", Qt::white), header));
    connect(m_cmbAlarmType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CAlarmLinkPanel::onPolicyAlarmType);
    connect(m_deviceTree, &QTreeView::doubleClicked, this, &CAlarmLinkPanel::onTreeDoubleClicked);
    connect(m_cmbWndNo, QOverload<int>::of(&QComboBox::activated), this, &CAlarmLinkPanel::onWndnoChanged);
    connect(m_editStayTime, &QSpinBox::textChanged, this, &CAlarmLinkPanel::onStayTimeChanged);
    connect(m_spPreset, QOverload<int>::of(&QSpinBox::valueChanged), this, &CAlarmLinkPanel::onPresetChanged);
    // No row yet.
    forgetRowState();
}

CAlarmLinkPanel::~CAlarmLinkPanel()
{
    // The table empties as it goes, after the editors: nothing follows it any more.
    disconnect(m_rowFollower, nullptr, this, nullptr);
}

void CAlarmLinkPanel::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    fitHeaderColumns();
    fitTreeWidth(m_deviceTree->namesWidth());
}

void CAlarmLinkPanel::fitTreeWidth(int need)
{
    // The tree as wide as its longest name at its depth, never narrower than its usual width;
    // the table keeps the rest.
    // At most half as wide again as usual, or the usual width grown with the letters: the table
    // keeps its room.
    const int widest = qMax(kTreeWidth * 3 / 2, fontScaled(m_deviceTree, kTreeWidth));
    if (need > 0)
        m_deviceTree->setFixedWidth(qMax(kTreeWidth, qMin(need, widest)));
}

void CAlarmLinkPanel::fitHeaderColumns()
{
    // Window, preset and stay time (short numbers): at least the usual width, wider where a
    // header in the table's font (a translation, say) needs it.
    QHeaderView *header = m_linkList->horizontalHeader();
    for (int c = 2; c <= 4; ++c)
        m_linkList->setColumnWidth(c, std::max(header->defaultSectionSize(), header->sectionSizeHint(c)));
    fitNameColumns();
}

void CAlarmLinkPanel::fitNameColumns()
{
    // The camera id and name: their usual widths grown with the letters, within what the view
    // leaves beside the other columns (the Delete column whole in sight), not narrower than
    // their titles while there is room for them; with less room a title too ends in an
    // ellipsis and shows whole as its tip.
    QHeaderView *header = m_linkList->horizontalHeader();
    // The Delete buttons' width with the table's grid line.
    const int remove = std::max(header->sectionSizeHint(5), static_cast<const QAbstractItemView *>(m_linkList)->sizeHintForColumn(5));
    int others = remove;
    for (int c = 2; c <= 4; ++c)
        others += header->sectionSize(c);
    const int room = m_linkList->viewport()->width() - others;
    const int id = fontScaled(m_linkList, 140);
    const int name = fontScaled(m_linkList, 180);
    const int titles = header->sectionSizeHint(0) + header->sectionSizeHint(1);
    const double share = room >= id + name ? 1.0 : double(std::max(room, 0)) / (id + name);
    const int least = fontScaled(m_linkList, 40);
    for (int c = 0; c <= 1; ++c) {
        const int usual = int((c == 0 ? id : name) * share);
        const int title = header->sectionSizeHint(c);
        m_linkList->setColumnWidth(c, room >= titles ? std::max(title, usual) : std::max(std::min(title, least), usual));
        if (QTableWidgetItem *item = m_linkList->horizontalHeaderItem(c))
            item->setToolTip(item->text());
    }
}

void CAlarmLinkPanel::warn(const char *key)
{
    ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text(LANGKEY("System.Prompt")), CInitLanguage::text(key), QMessageBox::Ok, this);
}

void CAlarmLinkPanel::changeAlarmTypeCmb(int nType)
{
    const bool input = nType == KindAlarmInput;
    if (m_cmbAlarmType->count() == 0 || input != m_inputList) {
        const QSignalBlocker block(m_cmbAlarmType);
        m_cmbAlarmType->clear();
        if (input) {
            for (const TypeEntry &e : kInputTypes)
                m_cmbAlarmType->addItem(CInitLanguage::text(e.key), e.code);
        } else {
            for (const TypeEntry &e : kChannelTypes)
                m_cmbAlarmType->addItem(CInitLanguage::text(e.key), e.code);
        }
        m_inputList = input;
    }
    m_cmbAlarmType->setCurrentIndex(0);
}

void CAlarmLinkPanel::setLinkChannel(const QString &id)
{
    m_cmbWndNo->setCurrentIndex(0);
    CChannel *node = CDeviceManager::getChannel(id);
    if (!node)
        return;
    CDevice *device = node->getDevice();
    if (node->kind() != KindAlarmInput && device && device->isSingleChannel()) {
        m_sourceId = device->id();
        forgetCurrentRow();
        m_cmbWndNo->setCurrentIndex(1);
        changeAlarmTypeCmb(KindChannel);
        loadPolicies(device->id());
        return;
    }
    m_sourceId = id;
    forgetCurrentRow();
    changeAlarmTypeCmb(node->kind());
    loadPolicies(id);
}

void CAlarmLinkPanel::reload()
{
    m_record = nullptr;
    m_item = nullptr;
    m_currentType = -1;
    loadPolicies(m_sourceId);
}

void CAlarmLinkPanel::selectAlarmType(int code)
{
    const int index = m_cmbAlarmType->findData(code);
    if (index >= 0)
        m_cmbAlarmType->setCurrentIndex(index);
}

bool CAlarmLinkPanel::hasPolicy(const QString &cameraId) const
{
    return m_item && m_item->HasPolicy(cameraId.toUtf8().constData());
}

void CAlarmLinkPanel::onPolicyAlarmType(int index)
{
    Q_UNUSED(index);
    loadPolicies(m_sourceId);
}

void CAlarmLinkPanel::loadPolicies(const QString &id)
{
    m_document = CClient::instance()->alarmLink();
    AlarmLinkDevice *record = id.isEmpty() ? nullptr : m_document->FindDevice(id.toLocal8Bit().constData());
    const int type = m_cmbAlarmType->currentData().toInt();
    if (!record) {
        forgetCurrentRow();
        m_linkList->setRowCount(0);
        m_item = nullptr;
        m_record = nullptr;
        m_currentType = type;
        return;
    }
    if (record == m_record && type == m_currentType)
        return;
    m_record = record;
    m_currentType = type;
    // The rows are those of another record or type now: no row stays current.
    forgetCurrentRow();
    m_linkList->setRowCount(0);
    m_item = record->FindItem(uint8_t(type));
    if (!m_item)
        return;
    AlarmLinkPolicy policy;
    for (int r = m_item->FirstPolicy(&policy); r == 0; r = m_item->NextPolicy(&policy))
        appendPolicyRow(policy);
}

QString CAlarmLinkPanel::displayName(const QString &cameraId, bool fromPanel) const
{
    CClient *client = CClient::instance();
    // A stored camera id names a device exactly when that device is shown as a single channel
    // (its policies keep the device id); the id's length says nothing of it.
    const bool single = fromPanel ? client->isSingleChannelDevice(client->getDeviceIdOfChannel(cameraId))
                                  : CDeviceManager::getDevice(cameraId) != nullptr;
    if (single)
        return client->getDeviceName(fromPanel ? client->getDeviceIdOfChannel(cameraId) : cameraId);
    return QStringLiteral("%1_%2").arg(client->getChannelDeviceName(cameraId), client->getChannelName(cameraId));
}

void CAlarmLinkPanel::addRow(const AlarmLinkPolicy &policy, const QString &name, const QString &presetText,
                             const QString &stayText, const QString &buttonStyle)
{
    const int row = m_linkList->rowCount();
    m_linkList->insertRow(row);
    const QString cameraId = QString::fromLocal8Bit(policy.cameraId);
    const QStringList texts{cameraId, name, QStringLiteral("%1").arg(policy.window + 1), presetText, stayText};
    for (int c = 0; c < texts.size(); ++c) {
        auto *item = new QTableWidgetItem(texts[c]);
        item->setTextAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        if (c == 0)
            item->setData(kIdRole, cameraId);
        m_linkList->setItem(row, c, item);
    }
    m_linkList->setItem(row, 5, new QTableWidgetItem);
    auto *remove = new QPushButton(CInitLanguage::text(LANGKEY("Alarm.Delete")), m_linkList);
    remove->setStyleSheet(buttonStyle);
    connect(remove, &QPushButton::clicked, this, QOverload<>::of(&CAlarmLinkPanel::onDeletePolicy));
    // The row below moves up under the cursor: a double-click deletes one policy.
    DoubleClickGuard::install(remove);
    m_linkList->setCellWidget(row, 5, remove);
}

void CAlarmLinkPanel::appendPolicyRow(const AlarmLinkPolicy &policy)
{
    addRow(policy, displayName(QString::fromLocal8Bit(policy.cameraId), false),
           QStringLiteral("%1").arg(policy.prePoint), QStringLiteral("%1").arg(policy.stay), loadedStyle());
}

bool CAlarmLinkPanel::isWindowFree(int window) const
{
    if (!m_item)
        return true;
    AlarmLinkPolicy policy;
    for (int r = m_item->FirstPolicy(&policy); r == 0; r = m_item->NextPolicy(&policy))
        if (policy.window == window)
            return false;
    return true;
}

int CAlarmLinkPanel::findFreeWindow() const
{
    for (int w = 0; w < 9; ++w)
        if (isWindowFree(w))
            return w;
    return -1;
}

void CAlarmLinkPanel::appendLinkChannel(const QString &channelId)
{
    CClient *client = CClient::instance();
    QString cameraId = channelId;
    const QString name = displayName(channelId, true);
    const QString deviceId = client->getDeviceIdOfChannel(channelId);
    if (client->isSingleChannelDevice(deviceId))
        cameraId = deviceId;
    // The editors may show a pressed row's stored value outside their usual ranges (preset 0,
    // say): a new camera takes its values within those ranges, as the operator could type them.
    const int preset = qBound(kPresetMin, m_spPreset->value(), kPresetMax);
    const int stay = qBound(m_stayRange.first, m_editStayTime->value(), m_stayRange.second);
    const QString presetText = QString::number(preset);
    const QString stayText = QString::number(stay);

    int window = 0;
    if (m_cmbWndNo->currentIndex() > 0) {
        window = m_cmbWndNo->currentIndex() - 1;
        if (m_item && !isWindowFree(window)) {
            warn(LANGKEY("Tip.Current window exists!"));
            return;
        }
    } else {
        window = findFreeWindow();
        if (window < 0) {
            warn(LANGKEY("Tip.All windows are exist!"));
            return;
        }
    }

    AlarmLinkPolicy policy;
    const QByteArray id = cameraId.toLocal8Bit();
    qstrncpy(policy.cameraId, id.constData(), sizeof policy.cameraId);
    policy.stay = uint16_t(stay);
    policy.window = uint8_t(window);
    policy.prePoint = uint8_t(preset);

    m_document = client->alarmLink();
    if (!m_item) {
        if (!m_record) {
            if (m_sourceId.isEmpty())
                return;
            const QByteArray source = m_sourceId.toLocal8Bit();
            if (m_document->HasDevice(source.constData())) {
                m_record = m_document->FindDevice(source.constData());
                if (!m_record)
                    return;
            } else {
                m_record = m_document->AddDevice(source.constData());
            }
        }
        const uint8_t code = uint8_t(m_cmbAlarmType->currentData().toInt());
        m_item = m_record->FindItem(code);
        if (!m_item)
            m_item = m_record->AddItem(code);
    }
    if (m_item->HasPolicy(id.constData())) {
        warn(LANGKEY("Tip.This policy is exist!"));
        return;
    }
    m_item->AddPolicy(policy);
    addRow(policy, name, presetText, stayText, addedStyle());
    emit configureChanged(5);
}

void CAlarmLinkPanel::onTreeDoubleClicked(QModelIndex index)
{
    const int kind = index.data(NodeKindRole).toInt();
    if (kind == KindChannel || kind == KindDigitalChannel)
        appendLinkChannel(index.data(kIdRole).toString());
}

bool CAlarmLinkPanel::eventFilter(QObject *watched, QEvent *event)
{
    // A press below the rows: no row is current. A press on a row moves the table's current
    // row, which the editors follow.
    if (watched == m_linkList->viewport() && event->type() == QEvent::Resize)
        fitNameColumns();
    if (watched == m_linkList->viewport() && event->type() == QEvent::MouseButtonPress
        && !m_linkList->indexAt(static_cast<QMouseEvent *>(event)->pos()).isValid()) {
        forgetCurrentRow();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

void CAlarmLinkPanel::onLinkListClicked(int nRow, int nColumn)
{
    Q_UNUSED(nColumn);
    if (m_linkList->currentRow() != nRow) {
        // The highlight goes there, and the editors follow it.
        m_linkList->setCurrentCell(nRow, 0);
        return;
    }
    takeUpRow(nRow);
}

void CAlarmLinkPanel::followCurrentRow(const QModelIndex &current)
{
    if (current.isValid())
        takeUpRow(current.row());
    else
        forgetRowState();
}

void CAlarmLinkPanel::takeUpRow(int nRow)
{
    if (nRow < 0 || nRow >= m_linkList->rowCount())
        return forgetRowState();
    m_currentRow = m_linkList->model()->index(nRow, 0);
    for (QWidget *editor : {static_cast<QWidget *>(m_cmbWndNo), static_cast<QWidget *>(m_editStayTime),
                            static_cast<QWidget *>(m_spPreset)})
        editor->setEnabled(true);
    auto number = [this, nRow](int column) {
        QTableWidgetItem *item = m_linkList->item(nRow, column);
        return item ? item->text().toInt() : 0;
    };
    m_cmbWndNo->setCurrentIndex(number(2));
    // Taking up a row changes nothing: the editors show the row's stored values as they are
    // (their usual range widened to hold a stored value outside it, such as preset 0), and only
    // the operator's edits write the policy.
    const QSignalBlocker stayBlock(m_editStayTime);
    const QSignalBlocker presetBlock(m_spPreset);
    const int stay = number(4);
    const int preset = number(3);
    m_editStayTime->setRange(qMin(m_stayRange.first, stay), qMax(m_stayRange.second, stay));
    m_editStayTime->setValue(stay);
    m_spPreset->setRange(qMin(kPresetMin, preset), qMax(kPresetMax, preset));
    m_spPreset->setValue(preset);
}

void CAlarmLinkPanel::forgetCurrentRow()
{
    m_linkList->setCurrentCell(-1, -1);
    m_linkList->clearSelection();
    forgetRowState();
}

void CAlarmLinkPanel::forgetRowState()
{
    // The editors change nothing until a row is taken up again, and their usual ranges come
    // back: a range widened to show a stored value (preset 0, say) would let it be typed for
    // another row or taken by the next camera added.
    m_currentRow = QPersistentModelIndex();
    const QSignalBlocker stayBlock(m_editStayTime);
    const QSignalBlocker presetBlock(m_spPreset);
    m_editStayTime->setRange(m_stayRange.first, m_stayRange.second);
    m_spPreset->setRange(kPresetMin, kPresetMax);
    // Nor do they show a row's values or take typing that no row would keep: they stand at the
    // values a camera added now takes, and wait for a row.
    m_editStayTime->setValue(kStayDefault);
    m_spPreset->setValue(kPresetMin);
    m_cmbWndNo->setCurrentIndex(0);
    for (QWidget *editor : {static_cast<QWidget *>(m_cmbWndNo), static_cast<QWidget *>(m_editStayTime),
                            static_cast<QWidget *>(m_spPreset)})
        editor->setEnabled(false);
}

int CAlarmLinkPanel::rowOccurrence(int row) const
{
    QTableWidgetItem *idItem = m_linkList->item(row, 0);
    if (!idItem)
        return -1;
    // The table lists the item's policies in their order: a camera linked more than once is
    // told apart by its place among that camera's rows.
    const QString id = idItem->data(kIdRole).toString();
    int occurrence = 0;
    for (int above = 0; above < row; ++above) {
        QTableWidgetItem *other = m_linkList->item(above, 0);
        if (other && other->data(kIdRole).toString() == id)
            ++occurrence;
    }
    return occurrence;
}

bool CAlarmLinkPanel::rowPolicy(AlarmLinkPolicy *policy, QByteArray *cameraId, int *occurrence) const
{
    if (currentRow() < 0 || !m_item)
        return false;
    QTableWidgetItem *idItem = m_linkList->item(currentRow(), 0);
    if (!idItem)
        return false;
    *cameraId = idItem->data(kIdRole).toString().toLocal8Bit();
    *occurrence = rowOccurrence(currentRow());
    return m_item->GetPolicy(cameraId->constData(), policy, *occurrence) == 0;
}

void CAlarmLinkPanel::onWndnoChanged(int nIndex)
{
    if (nIndex <= 0 || currentRow() < 0 || !m_item)
        return;
    AlarmLinkPolicy policy;
    QByteArray id;
    int occurrence = 0;
    if (!rowPolicy(&policy, &id, &occurrence) || policy.window == nIndex - 1)
        return;
    if (!isWindowFree(nIndex - 1)) {
        warn(LANGKEY("Tip.Current window exists!"));
        m_cmbWndNo->setCurrentIndex(policy.window + 1); // the row keeps its window: show that one
        return;
    }
    policy.window = uint8_t(nIndex - 1);
    m_item->ModifyPolicy(id.constData(), policy, occurrence);
    m_linkList->item(currentRow(), 2)->setText(QStringLiteral("%1").arg(nIndex));
    emit configureChanged(5);
}

void CAlarmLinkPanel::onStayTimeChanged(QString text)
{
    if (currentRow() < 0 || !m_item)
        return;
    bool ok = false;
    const int stay = text.toInt(&ok);
    QTableWidgetItem *cell = m_linkList->item(currentRow(), 4);
    if (!ok || stay <= 0 || !cell)
        return;
    // A row whose policy is gone takes no edit: the table would show what is not stored.
    AlarmLinkPolicy policy;
    QByteArray id;
    int occurrence = 0;
    if (!rowPolicy(&policy, &id, &occurrence))
        return;
    policy.stay = uint16_t(stay);
    m_item->ModifyPolicy(id.constData(), policy, occurrence);
    cell->setText(text);
    emit configureChanged(5);
}

void CAlarmLinkPanel::onPresetChanged(int nIndex)
{
    if (currentRow() < 0 || !m_item)
        return;
    QTableWidgetItem *cell = m_linkList->item(currentRow(), 3);
    if (!cell)
        return;
    AlarmLinkPolicy policy;
    QByteArray id;
    int occurrence = 0;
    if (!rowPolicy(&policy, &id, &occurrence))
        return;
    policy.prePoint = uint8_t(nIndex);
    m_item->ModifyPolicy(id.constData(), policy, occurrence);
    cell->setText(QStringLiteral("%1").arg(nIndex));
    emit configureChanged(5);
}

void CAlarmLinkPanel::cleanUpEmpty()
{
    if (m_item && m_item->IsEmpty() && m_record) {
        m_record->RemoveItem(m_item->GetCode());
        m_item = nullptr;
        if (m_record->IsEmpty()) {
            CClient::instance()->alarmLink()->RemoveDevice(m_record->GetId());
            m_record = nullptr;
        }
    }
}

void CAlarmLinkPanel::onDeletePolicy()
{
    auto *button = qobject_cast<QWidget *>(sender());
    if (!button || !m_item)
        return;
    const int row = m_linkList->indexAt(button->pos()).row();
    if (row < 0)
        return;
    QTableWidgetItem *idItem = m_linkList->item(row, 0);
    if (idItem)
        m_item->RemovePolicy(idItem->data(kIdRole).toString().toLocal8Bit().constData(), rowOccurrence(row));
    m_linkList->removeRow(row);
    cleanUpEmpty();
    forgetCurrentRow();
    emit configureChanged(5);
}

void CAlarmLinkPanel::onDeletePolicy(QString sChannelId)
{
    // The camera is no longer linked: every policy of it goes (one linked twice, in two windows,
    // too), and the table shows none of its rows.
    const QByteArray id = sChannelId.toLocal8Bit();
    bool removed = false;
    while (m_item && m_item->RemovePolicy(id.constData()) == 0)
        removed = true;
    if (removed) {
        for (int row = m_linkList->rowCount() - 1; row >= 0; --row) {
            QTableWidgetItem *idItem = m_linkList->item(row, 0);
            if (idItem && idItem->data(kIdRole).toString() == sChannelId)
                m_linkList->removeRow(row);
        }
        cleanUpEmpty();
    }
    forgetCurrentRow();
    emit configureChanged(5);
}

void CAlarmLinkPanel::onDeviceTreeRightClicked(QModelIndex index)
{
    const int kind = index.data(NodeKindRole).toInt();
    if (kind != KindDepartment && kind != KindDevice)
        return;
    m_deviceTree->setMenuRow(index);
    QMenu menu(this);
    QAction *action = kind == KindDepartment ? menu.addAction(CInitLanguage::text(LANGKEY("Alarm.Load devices")))
                                             : menu.addAction(CInitLanguage::text(LANGKEY("Alarm.Load channels")));
    action->setData(kind == KindDepartment ? 11 : 12);
    connect(&menu, &QMenu::triggered, this, &CAlarmLinkPanel::onDeviceTreeTriggered);
    menu.exec(QCursor::pos());
}

void CAlarmLinkPanel::onDeviceTreeTriggered(QAction *pAction)
{
    const QModelIndex index = m_deviceTree->menuRow();
    if (!pAction || !index.isValid())
        return;
    if (pAction->data().toInt() == 11) {
        m_deviceTree->expand(index);
        CClient::instance()->loadDepartment(index.data(kDepartmentIdRole).toString());
    } else if (pAction->data().toInt() == 12) {
        CClient::instance()->loadChannels(index.data(kIdRole).toString());
    }
}
