#include "ctourtaskmanagepanel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTextCodec>
#include <QToolButton>
#include <QVBoxLayout>

#include "cclient.h"
#include "cdevicemanager.h"
#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "cmyfilterproxymodel.h"
#include "cmyfiltertreeview.h"
#include "cnode.h"
#include "ctourplantable.h"
#include "ctourtasklist.h"
#include "fancymessagebox.h"
#include "filterwidget.h"
#include "modalseam.h"
#include "skincolors.h"
#include "textroom.h"
#include "xmlmonitorscheme.h"

namespace {

QLabel *label(QWidget *parent, const char *name, const char *key)
{
    auto *l = new QLabel(CInitLanguage::text(key), parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// The six columns of a window table within the editor's middle (about 620 pixels at the page's
// design size): each wide enough for its header, the names sharing what the others leave,
// the delete column in sight.
void fitColumns(CTableTree *table)
{
    table->ensurePolished();
    QHeaderView *header = table->header();
    table->setColumnWidths({50, 150, 150, 100, 90});
    // The stretched close column grows from its own width, not from the default section's: at
    // least its delete text's, which it keeps where the editor is too narrow for every column
    // (larger letters of 120 or 144 DPI) and the table scrolls sideways instead. The text keeps
    // the style's margins on both sides, the cell's grid line and the square of the close mark
    // that a hovered row shows at the column's right.
    const int margin = table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1;
    const int close = qMax(fontScaled(table, 40), table->fontMetrics().horizontalAdvance(CInitLanguage::text("Monitor.Delete"))
                                                      + 2 * margin + 1 + table->closeMarkSide());
    header->setMinimumSectionSize(30);
    header->setStretchLastSection(false);
    table->setColumnWidth(5, close);
    header->setStretchLastSection(true);
    table->setSharedColumns({1, 2}, close);
}

QToolButton *bottomButton(QWidget *parent, const char *key)
{
    auto *b = new QToolButton(parent);
    b->setText(CInitLanguage::text(key));
    b->setObjectName(QStringLiteral("BtnBottom"));
    return b;
}

// Removes the channel at a position of a window; false when there is none.
bool removeChannelAt(MonitorTask *task, int window, int position)
{
    MonitorWindow *w = task ? task->Window(window) : nullptr;
    if (!w || position < 0 || position >= w->ChannelCount())
        return false;
    // Two entries of one channel: the one at that position goes, so the others are re-added.
    QList<MonitorChannel *> kept;
    for (int i = 0; i < w->ChannelCount(); ++i)
        if (i != position)
            kept << w->Channel(i)->Clone();
    w->ClearChannels();
    for (MonitorChannel *c : kept)
        w->PushChannel(c);
    return true;
}

// The device list's usual width; wider where its names need it.
const int kDeviceListWidth = 180;

// The device names of a disabled tree look disabled: in the skin's muted colour whatever
// colour their state gives them, and none of them shown selected or current.
class DeviceNameDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (option->state & QStyle::State_Enabled)
            return;
        const QColor fallback = option->widget ? option->widget->palette().color(QPalette::Disabled, QPalette::Text)
                                               : QColor(Qt::gray);
        const QColor muted = skinVariableColor(QStringLiteral("$muted"), fallback);
        option->palette.setColor(QPalette::Text, muted);
        option->palette.setColor(QPalette::HighlightedText, muted);
        option->state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
    }
};

} // namespace

CTourTaskManagePanel::CTourTaskManagePanel(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("CTourTaskManagePanel"));
    initViews();
    initTexts();
}

CTourTaskManagePanel::~CTourTaskManagePanel() = default;

void CTourTaskManagePanel::initViews()
{
    auto *grid = new QGridLayout(this);
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);

    auto *left = new QWidget(this);
    left->setObjectName(QStringLiteral("LeftWidget"));
    left->setFixedWidth(180);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setSpacing(0);
    leftLayout->setContentsMargins(0, 0, 1, 0);
    QLabel *caption = label(left, "TourTop", "Monitor.TaskList");
    caption->setMinimumHeight(25);
    caption->setAlignment(Qt::AlignCenter);
    leftLayout->addWidget(caption);
    m_taskList = new CTourTaskList(left);
    m_taskList->setStyleSheet(QStringLiteral("QTreeWidget{border:0px;}"));
    leftLayout->addWidget(m_taskList);
    grid->addWidget(left, 0, 0);

    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("panel"));
    m_panel->setEnabled(false);
    auto *panelGrid = new QGridLayout(m_panel);
    panelGrid->setSpacing(0);
    panelGrid->setContentsMargins(0, 0, 0, 0);
    auto *top = new QWidget(m_panel);
    top->setObjectName(QStringLiteral("TourTop"));
    top->setMinimumHeight(25);
    auto *topLayout = new QHBoxLayout(top);
    topLayout->setSpacing(6);
    topLayout->setContentsMargins(15, 0, 15, 0);
    topLayout->addWidget(label(top, "m_lbPlanName", "Monitor.MissionName"));
    m_taskName = new QLineEdit(top);
    m_taskName->setObjectName(QStringLiteral("TaskNameEdit"));
    m_taskName->setFixedWidth(150);
    m_taskName->setContextMenuPolicy(Qt::NoContextMenu);
    m_taskName->setEnabled(false);
    // A name longer than the field shows whole as its tip.
    tipCutText(m_taskName);
    topLayout->addWidget(m_taskName);
    topLayout->addWidget(label(top, "m_lbWndNum", "Monitor.WindowNum"));
    m_wndNum = new QComboBox(top);
    m_wndNum->setObjectName(QStringLiteral("WndNumComboBox"));
    m_wndNum->setContextMenuPolicy(Qt::NoContextMenu);
    m_wndNum->addItems({"1", "4", "9", "16", "36", "64"});
    topLayout->addWidget(m_wndNum);
    topLayout->addWidget(label(top, "m_lbStreamType", "Monitor.StreamType"));
    m_streamType = new QComboBox(top);
    m_streamType->setObjectName(QStringLiteral("StreamTypeComboBox"));
    m_streamType->setContextMenuPolicy(Qt::NoContextMenu);
    topLayout->addWidget(m_streamType);
    topLayout->addStretch();
    topLayout->addWidget(label(top, "m_lbStayTime", "Monitor.StayTime"));
    auto spin = [top, topLayout](const char *name, int min, int max, const char *unitName, const char *unitKey) {
        auto *s = new QSpinBox(top);
        s->setObjectName(QString::fromLatin1(name));
        s->setRange(min, max);
        topLayout->addWidget(s);
        topLayout->addWidget(label(top, unitName, unitKey));
        return s;
    };
    m_hour = spin("hourSpin", 0, 23, "m_lbHour", "Monitor.H");
    m_minute = spin("minSpin", 0, 59, "m_lbMinute", "Monitor.M");
    m_second = spin("secSpin", 5, 59, "m_lbSecond", "Monitor.S");
    m_second->setValue(15);
    panelGrid->addWidget(top, 0, 0, 1, 2);

    auto *center = new QWidget(m_panel);
    center->setObjectName(QStringLiteral("center"));
    center->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    center->setStyleSheet(QStringLiteral("QWidget#center{border-right:1px solid rgb(176, 176, 176);}"));
    m_centerLayout = new QVBoxLayout(center);
    m_centerLayout->setObjectName(QStringLiteral("m_centerLayout"));
    m_centerLayout->setSpacing(0);
    m_centerLayout->setContentsMargins(0, 0, 0, 0);
    panelGrid->addWidget(center, 1, 0);

    auto *right = new QWidget(m_panel);
    right->setObjectName(QStringLiteral("RightWiget"));
    right->setMaximumWidth(kDeviceListWidth + 1);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setSpacing(0);
    rightLayout->setContentsMargins(1, 0, 0, 0);
    m_filterWidget = new FilterWidget(right, 1);
    m_filterWidget->setObjectName(QStringLiteral("m_filterWidget"));
    rightLayout->addWidget(m_filterWidget);
    m_deviceList = new CMyFilterTreeView(right);
    m_deviceList->setObjectName(QStringLiteral("m_deviceList"));
    // As wide as its names need (fitDeviceListWidth).
    m_deviceList->setFixedWidth(kDeviceListWidth);
    m_deviceList->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    m_deviceList->setStyleSheet(QStringLiteral("QTreeView{\nborder:0px;\n}QHeaderView::section{height:22px;}"));
    m_deviceList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_deviceList->setDragDropMode(QAbstractItemView::DragOnly);
    // Long names end in an ellipsis where the list reaches its widest, and show whole as tips.
    m_deviceList->setHeaderHidden(true);
    m_deviceList->setItemDelegate(new DeviceNameDelegate(m_deviceList));
    rightLayout->addWidget(m_deviceList);
    auto *addContainer = new QWidget(right);
    addContainer->setObjectName(QStringLiteral("widget"));
    auto *addLayout = new QVBoxLayout(addContainer);
    auto *addCamera = new QPushButton(CInitLanguage::text("Monitor.AddCameras"), addContainer);
    addCamera->setObjectName(QStringLiteral("addCameraBtn"));
    addCamera->setMinimumHeight(22);
    addCamera->setFocusPolicy(Qt::NoFocus);
    addLayout->addWidget(addCamera);
    rightLayout->addWidget(addContainer);
    addContainer->hide();
    panelGrid->addWidget(right, 1, 1);
    grid->addWidget(m_panel, 0, 1);

    auto *bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("Bottom"));
    bottom->setMinimumHeight(36);
    auto *bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setSpacing(6);
    bottomLayout->setContentsMargins(9, 0, 9, 0);
    bottomLayout->addStretch();
    m_tourPlanGroup = bottomButton(bottom, "TourPlanGroup.ConfigureScheduledTour");
    m_tourPlanGroup->setMaximumHeight(24);
    keepTextRoom(m_tourPlanGroup, Qt::Vertical);
    // At least 100 x 24, wider where the text needs it.
    m_saveAllBtn = bottomButton(bottom, "Monitor.SaveAll");
    m_saveAllBtn->setMinimumSize(100, 24);
    m_okBtn = bottomButton(bottom, "Monitor.SaveCurrent");
    m_okBtn->setMinimumSize(100, 24);
    m_okBtn->setEnabled(false);
    m_clearBtn = bottomButton(bottom, "Monitor.Clear");
    m_clearBtn->setMinimumSize(100, 24);
    m_clearBtn->hide();
    for (QToolButton *b : {m_tourPlanGroup, m_saveAllBtn, m_okBtn, m_clearBtn})
        bottomLayout->addWidget(b);
    grid->addWidget(bottom, 1, 0, 1, 2);

    m_tabBar = new QTabBar(m_panel);
    m_tabBar->setDrawBase(false);
    m_tabBar->setFixedHeight(24);
    // As high as its tabs' text needs in the skin's font.
    keepTextRoom(m_tabBar, Qt::Vertical);
    m_tabBar->setExpanding(false);
    m_tabBar->setUsesScrollButtons(true);
    m_headers = QStringList{CInitLanguage::text("ID"), CInitLanguage::text("Device Name"), CInitLanguage::text("Channel No."), CInitLanguage::text("Stayed Time"),
                            CInitLanguage::text("Stream Type"), QString()};
    m_planlist = new CTableTree(m_panel);
    m_planlist->setAcceptDrops(false);
    m_planlist->setHeaders(m_headers, 1);
    fitColumns(m_planlist);
    makeTable();
    const QString windowText = CInitLanguage::text("Monitor.Window");
    m_tabBar->addTab(CInitLanguage::text("Monitor.All Windows"));
    m_tabBar->addTab(QStringLiteral("%1 %2").arg(windowText).arg(1));
    QTreeWidgetItem *row = m_planlist->addItem({QStringLiteral("%1 %2").arg(windowText).arg(1)}, QVariant());
    armRow(row);
    m_centerLayout->addWidget(m_tabBar);
    m_centerLayout->addWidget(m_planlist);
    m_curView = m_planlist;

    connect(m_wndNum, &QComboBox::currentTextChanged, this, &CTourTaskManagePanel::changeWndNum);
    connect(m_tabBar, &QTabBar::currentChanged, this, &CTourTaskManagePanel::changeCurrentWnd);
    connect(m_deviceList, &QAbstractItemView::doubleClicked, this,
            qOverload<const QModelIndex &>(&CTourTaskManagePanel::addChannel));
    connect(m_deviceList, &CMyFilterTreeView::addDevice, this, &CTourTaskManagePanel::addDevice);
    connect(m_okBtn, &QToolButton::clicked, this, &CTourTaskManagePanel::onSaveCurrnent);
    connect(m_saveAllBtn, &QToolButton::clicked, this, &CTourTaskManagePanel::onSaveAll);
    connect(m_tourPlanGroup, &QToolButton::clicked, this, &CTourTaskManagePanel::showTourGroupPlan);

    auto *proxy = new CMyModeProxyModel(CMyModeProxyModel::KeepChannels, this);
    proxy->setSourceModel(CClient::instance()->liveTreeModel());
    m_deviceList->setModel(proxy);
    m_deviceList->expand();
    connect(m_filterWidget, &FilterWidget::filterChanged, m_deviceList, &CMyFilterTreeView::searchActived);
    connect(m_deviceList, &CMyFilterTreeView::namesWidthChanged, this, &CTourTaskManagePanel::fitDeviceListWidth);

    connect(m_hour, qOverload<int>(&QSpinBox::valueChanged), this, &CTourTaskManagePanel::onHourMinSpanEdited);
    connect(m_minute, qOverload<int>(&QSpinBox::valueChanged), this, &CTourTaskManagePanel::onHourMinSpanEdited);
    connect(m_second, qOverload<int>(&QSpinBox::valueChanged), this, &CTourTaskManagePanel::onHourMinSpanEdited);
    connect(m_streamType, qOverload<int>(&QComboBox::activated), this, &CTourTaskManagePanel::onStreamTypeChanged);
    connect(m_taskList, qOverload<const QModelIndex &, const QModelIndex &>(&CListWidget::currentRowChanged), this,
            &CTourTaskManagePanel::changeCurrentTask);
    connect(m_taskList, &CTourTaskList::itemCreated, this, &CTourTaskManagePanel::newTaskCreated);
    connect(m_taskList, &CTourTaskList::newTaskName, this, &CTourTaskManagePanel::onNewTaskName);
    connect(m_taskList, &CTourTaskList::clearModifyState, this, &CTourTaskManagePanel::onClearModifyState);
    connect(m_taskList, &CTourTaskList::setModifyState, this, &CTourTaskManagePanel::onSetModifyState);
    connect(m_taskList, &CTourTaskList::schemeFollowed, this, &CTourTaskManagePanel::onSchemeFollowed);
    connect(this, &CTourTaskManagePanel::saveAll, m_taskList, &CTourTaskList::onSaveTasks);
    connect(this, &CTourTaskManagePanel::taskNameChanged, m_taskList, &CListWidget::setCurrentItemText);
    connect(m_planlist, &QTreeWidget::expanded, this, &CTourTaskManagePanel::onTableTreeExpanded);
    connect(m_planlist, &CTableTree::closed, this, &CTourTaskManagePanel::removeChannel);
}

void CTourTaskManagePanel::initTexts()
{
    m_streamType->addItems({CInitLanguage::text("Monitor.Major"), CInitLanguage::text("Monitor.Accessory")});
    m_streamType->setCurrentIndex(1);
}

CTourPlanTable *CTourTaskManagePanel::makeTable()
{
    auto *table = new CTourPlanTable(m_panel);
    table->hide();
    table->setHeaders(m_headers, 1);
    fitColumns(table);
    table->m_bEditable = m_bEditable;
    connect(table, &CTourPlanTable::tableShow, this, &CTourTaskManagePanel::tableWndShow);
    connect(table, &CTableTree::closed, this, &CTourTaskManagePanel::removeChannel);
    m_planTables << table;
    table->m_nWndNo = m_planTables.size();
    return table;
}

void CTourTaskManagePanel::showEvent(QShowEvent *event)
{
    fitDeviceListWidth(m_deviceList->namesWidth());
    fitTaskListWidth();
    QFrame::showEvent(event);
}

void CTourTaskManagePanel::fitTaskListWidth()
{
    // 180 px, or as wide as the placeholder row's text needs in the skin's font (120 or 144 DPI),
    // beside a vertical scroll bar too.
    QStyle *style = m_taskList->style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_taskList) + 1;
    const int text = m_taskList->fontMetrics().horizontalAdvance(
        CInitLanguage::text(LANGKEY("Tour.Double clicked to add a new plan")));
    const int bar = style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_taskList);
    const int need = text + 2 * margin + 2 * m_taskList->frameWidth() + bar + 1;
    m_taskList->parentWidget()->setFixedWidth(qMax(180, need));
}

void CTourTaskManagePanel::fitDeviceListWidth(int need)
{
    if (need <= 0)
        return;
    // At most half as wide again as usual (grown with the letters): the window table keeps its
    // room beside it.
    const int width = qMax(kDeviceListWidth, qMin(need, fontScaled(m_deviceList, kDeviceListWidth * 3 / 2)));
    m_deviceList->setFixedWidth(width);
    m_deviceList->parentWidget()->setMaximumWidth(width + 1);
}

void CTourTaskManagePanel::armRow(QTreeWidgetItem *row)
{
    // A window's row holds its name only: across the columns, never cut by the first one's width.
    row->setFirstColumnSpanned(true);
    auto *placeholder = new QTreeWidgetItem(row);
    placeholder->setData(0, IsPlaceholderRole, 1);
    row->setData(0, PlaceholderRole, QVariant::fromValue(quint64(quintptr(placeholder))));
}

QTreeWidgetItem *CTourTaskManagePanel::channelRow(int position, const QString &id) const
{
    auto *row = new QTreeWidgetItem(CTourPlanTable::rowTexts(position, id, stayTimeSeconds(), m_streamType->currentIndex() + 1));
    row->setData(0, ClosableRole, 1);
    row->setData(0, ChannelIdRole, id);
    return row;
}

void CTourTaskManagePanel::renumber(QTreeWidgetItem *parent)
{
    for (int i = 0; i < parent->childCount(); ++i)
        parent->child(i)->setText(0, QStringLiteral("%1").arg(i + 1));
}

int CTourTaskManagePanel::stayTimeSeconds() const
{
    return m_hour->value() * 3600 + m_minute->value() * 60 + m_second->value();
}

QString CTourTaskManagePanel::stayTimeText() const
{
    return CTourPlanTable::stayText(stayTimeSeconds());
}

QString CTourTaskManagePanel::streamTypeText() const
{
    return CTourPlanTable::streamText(m_streamType->currentIndex() + 1);
}

void CTourTaskManagePanel::setEditEnabled(bool enabled)
{
    m_panel->setEnabled(enabled);
    m_okBtn->setEnabled(enabled);
}

void CTourTaskManagePanel::changeCurrentTask(const QModelIndex &current, const QModelIndex &)
{
    MonitorTask *task = current.isValid() ? CTourTaskList::taskOf(current) : nullptr;
    if (current.isValid() && task) {
        updateEditable(task);
        loadTask(task->Id() == -1, task);
        changeCurrentWnd(0);
        m_tabBar->setCurrentIndex(0);
    } else {
        // No task to edit (the list's last row, or none after a new task was deleted): nothing
        // is edited, so no channel goes to views that stand for no task and no save is offered.
        if (current.isValid())
            loadTask(false, nullptr);
        m_curTask = nullptr;
        m_bNewTask = false;
        clearTaskViews();
        setEditEnabled(false);
    }
}

void CTourTaskManagePanel::loadTask(bool isNew, MonitorTask *task)
{
    setEditEnabled(true);
    m_taskName->setEnabled(false);
    m_bApplyWndNum = false;
    int count = 1;
    m_curTask = nullptr; // the count change below leaves the task alone
    if (task) {
        m_taskName->setText(deviceText(task->Name()));
        count = task->WindowSlots();
    } else {
        m_taskName->clear();
    }
    showWindowCount(count);
    m_bNewTask = isNew;
    m_curTask = task;
    m_nWndNum = count;
    m_bApplyWndNum = true;
    checkPlanList();
    // A channel row of the task before stays under its collapsed window row: it is no channel
    // of this task, so the stream and dwell editors must not take it for one.
    if (QTreeWidgetItem *current = m_planlist->currentItem())
        if (current->parent())
            m_planlist->setCurrentItem(current->parent());
}

void CTourTaskManagePanel::showWindowCount(int count)
{
    static const QStringList offered{"1", "4", "9", "16", "36", "64"};
    const QString text = QString::number(count);
    int at = m_wndNum->findText(text);
    if (at < 0) {
        // A count that another writer gave the task is offered while the task is edited, so
        // that the tabs and the tree show its windows, not those of the task before.
        at = 0;
        while (at < m_wndNum->count() && m_wndNum->itemText(at).toInt() < count)
            ++at;
        m_wndNum->insertItem(at, text);
    }
    m_wndNum->setCurrentIndex(at);
    changeWndNum(text);
    for (int i = m_wndNum->count() - 1; i >= 0; --i)
        if (i != m_wndNum->currentIndex() && !offered.contains(m_wndNum->itemText(i)))
            m_wndNum->removeItem(i);
}

MonitorWindow *CTourTaskManagePanel::windowToFill(int w) const
{
    if (!m_curTask || w < 0 || w >= m_nWndNum)
        return nullptr;
    MonitorWindow *window = m_curTask->Window(w);
    if (!window && m_curTask->PutWindow(new MonitorWindow(w)) == 0)
        window = m_curTask->Window(w); // a slot the text left empty
    return window;
}

void CTourTaskManagePanel::changeWndNum(const QString &text)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok)
        return;
    m_nWndNum = n;
    const QString windowText = CInitLanguage::text("Monitor.Window");
    if (n > m_tabBar->count() - 1) {
        while (m_planTables.size() < n) {
            makeTable();
            m_planlist->addItem({QStringLiteral("%1 %2").arg(windowText).arg(m_planTables.size())}, QVariant());
        }
        for (int w = m_tabBar->count(); w <= n; ++w) {
            m_tabBar->addTab(QStringLiteral("%1 %2").arg(windowText).arg(w));
            m_planlist->setItemVisible(w - 1, true);
        }
    } else {
        while (m_tabBar->count() > n + 1) {
            const int w = m_tabBar->count() - 1;
            m_tabBar->removeTab(w);
            // Collapsed, so that shown again it is rebuilt from the record, which may have lost
            // the window's channels meanwhile.
            if (QTreeWidgetItem *row = m_planlist->topLevelItem(w - 1))
                row->setExpanded(false);
            m_planlist->setItemVisible(w - 1, false);
        }
    }
    for (int w = 0; w < n; ++w) {
        QTreeWidgetItem *row = m_planlist->topLevelItem(w);
        if (!row)
            continue;
        if (!row->isExpanded() && row->data(0, PlaceholderRole).toULongLong() == 0)
            armRow(row);
        if (m_bNewTask && w > 0)
            row->setExpanded(false);
    }
    if (m_bApplyWndNum && m_curTask) {
        // The windows above the count keep their channels until the task is saved: a count
        // lowered by a slip of the wheel and raised again loses nothing.
        m_curTask->SetWindowCount(n);
        m_bModified = true;
    }
}

void CTourTaskManagePanel::changeCurrentWnd(int index)
{
    if (m_curView) {
        m_curView->hide();
        m_centerLayout->removeWidget(m_curView);
    }
    if (index <= 0 || index > m_planTables.size()) {
        m_curView = m_planlist;
        m_nCurWnd = -1;
    } else {
        m_curView = m_planTables.at(index - 1);
        m_nCurWnd = index - 1;
    }
    m_centerLayout->addWidget(m_curView);
    m_curView->show();
}

void CTourTaskManagePanel::tableWndShow(CTourPlanTable *table)
{
    table->loadTask(m_curTask);
}

void CTourTaskManagePanel::fillWindowRow(QTreeWidgetItem *row)
{
    if (auto *placeholder = reinterpret_cast<QTreeWidgetItem *>(row->data(0, PlaceholderRole).toULongLong())) {
        delete placeholder;
        row->setData(0, PlaceholderRole, 0);
    }
    qDeleteAll(row->takeChildren());
    const int w = m_planlist->indexOfTopLevelItem(row);
    CTourPlanTable *table = m_planTables.value(w);
    if (!table)
        return;
    table->loadTask(m_curTask);
    for (int i = 0; i < table->topLevelItemCount(); ++i) {
        QTreeWidgetItem *copy = table->topLevelItem(i)->clone();
        copy->setData(0, ClosableRole, 1);
        row->addChild(copy);
    }
}

void CTourTaskManagePanel::onTableTreeExpanded(const QModelIndex &index)
{
    if (index.isValid() && !index.parent().isValid())
        if (QTreeWidgetItem *row = m_planlist->topLevelItem(index.row()))
            fillWindowRow(row);
}

void CTourTaskManagePanel::checkPlanList()
{
    for (int w = 0; w < m_planlist->topLevelItemCount(); ++w) {
        QTreeWidgetItem *row = m_planlist->topLevelItem(w);
        if (row->isExpanded() && row->data(0, PlaceholderRole).toULongLong() == 0) {
            row->setExpanded(false);
            armRow(row);
        }
    }
}

void CTourTaskManagePanel::newTaskCreated()
{
    m_bNewTask = true;
    if (QTreeWidgetItem *row = m_planlist->topLevelItem(0))
        row->setExpanded(false);
}

void CTourTaskManagePanel::onNewTaskName(const QString &name)
{
    m_taskName->setText(name);
    m_bModified = true;
}

void CTourTaskManagePanel::onClearModifyState()
{
    m_bModified = false;
    m_bNewTask = false;
}

void CTourTaskManagePanel::onSetModifyState()
{
    m_bModified = true;
}

void CTourTaskManagePanel::updateEditable(const MonitorTask *task)
{
    const bool editable = !m_taskList->isRunningTask(task);
    if (editable != m_bEditable) {
        m_bEditable = editable;
        RefreshAllPlanTable();
    }
}

void CTourTaskManagePanel::RefreshAllPlanTable()
{
    for (CTourPlanTable *table : qAsConst(m_planTables))
        table->m_bEditable = m_bEditable;
}

void CTourTaskManagePanel::addChannel(const QModelIndex &index)
{
    if (index.data(Qt::UserRole + 4).toInt() != 4)
        return;
    addChannel(index.data(ChannelIdRole).toString());
}

void CTourTaskManagePanel::addDevice(const QString &deviceId)
{
    CDevice *device = CDeviceManager::getDevice(deviceId);
    if (!device)
        return;
    for (int c = 0; c < device->channelCount(); ++c) {
        CChannel *channel = device->getChannel(c, 4);
        if (!channel)
            channel = device->getChannel(c, 5);
        if (channel)
            addChannel(channel->id());
    }
}

void CTourTaskManagePanel::addChannel(const QString &id)
{
    // The views show the edited task: with none, a channel has nowhere to go. A channel is one
    // the device model holds, whatever its title (which may be empty).
    if (!m_curTask || id.isEmpty() || !CDeviceManager::getChannel(id))
        return;
    const int stream = m_streamType->currentIndex() + 1;
    const int seconds = stayTimeSeconds();
    const QByteArray bytes = id.toLocal8Bit();
    if (m_curView == m_planlist) {
        QTreeWidgetItem *target = m_planlist->currentItem();
        if (!target)
            return;
        if (auto *placeholder = reinterpret_cast<QTreeWidgetItem *>(target->data(0, PlaceholderRole).toULongLong())) {
            delete placeholder;
            target->setData(0, PlaceholderRole, 0);
        }
        if (target->data(0, ClosableRole).toInt() != 0 && target->parent())
            target = target->parent();
        const int w = m_planlist->indexOfTopLevelItem(target);
        if (m_curTask) {
            MonitorWindow *window = windowToFill(w);
            if (!window)
                return; // no row for a channel the record does not take
            window->AddChannel(bytes.constData(), stream, seconds, 0);
            m_bModified = true;
        }
        const bool wasExpanded = target->isExpanded();
        target->addChild(channelRow(target->childCount() + 1, id));
        if (!wasExpanded)
            target->setExpanded(true); // rebuilt from the record, which holds the new channel
        return;
    }
    CTourPlanTable *table = m_planTables.value(m_nCurWnd);
    if (!table)
        return;
    MonitorWindow *window = windowToFill(m_nCurWnd);
    if (m_curTask && !window)
        return; // no row for a channel the record does not take
    QTreeWidgetItem *row = table->addItem(CTourPlanTable::rowTexts(table->itemCount() + 1, id, seconds, stream), QVariant());
    row->setData(0, ChannelIdRole, id);
    row->setData(0, ClosableRole, 1);
    if (window) {
        window->AddChannel(bytes.constData(), stream, seconds, 0);
        m_bModified = true;
    }
    if (QTreeWidgetItem *treeRow = m_planlist->topLevelItem(m_nCurWnd)) {
        if (treeRow->isExpanded())
            treeRow->addChild(channelRow(treeRow->childCount() + 1, id));
        else
            treeRow->setExpanded(true);
    }
}

void CTourTaskManagePanel::removeChannel(QTreeWidgetItem *item)
{
    if (!item || item->data(0, ChannelIdRole).toString().isEmpty())
        return;
    // The running task keeps its channels, whichever view the close mark was clicked in. The
    // monitor plan may have started or stopped since the task was selected.
    if (m_curTask)
        updateEditable(m_curTask);
    if (!m_bEditable) {
        ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text("System.Prompt"),
                              CInitLanguage::text("Tip.Please first stop the task!"), QMessageBox::Ok, this);
        return;
    }
    if (m_curView == m_planlist) {
        QTreeWidgetItem *parent = item->parent();
        if (!parent)
            return;
        const int w = m_planlist->indexOfTopLevelItem(parent);
        const int p = parent->indexOfChild(item);
        delete item;
        renumber(parent);
        removeChannelAt(m_curTask, w, p);
        m_bModified = true;
        return;
    }
    CTourPlanTable *table = m_planTables.value(m_nCurWnd);
    if (!table)
        return;
    const int p = table->indexOfTopLevelItem(item);
    table->remove(item);
    for (int i = 0; i < table->topLevelItemCount(); ++i)
        table->topLevelItem(i)->setText(0, QStringLiteral("%1").arg(i + 1));
    if (removeChannelAt(m_curTask, m_nCurWnd, p))
        m_bModified = true;
    QTreeWidgetItem *treeRow = m_planlist->topLevelItem(m_nCurWnd);
    if (treeRow && treeRow->isExpanded() && p < treeRow->childCount()) {
        delete treeRow->child(p);
        renumber(treeRow);
    }
}

void CTourTaskManagePanel::onStreamTypeChanged(int)
{
    editCurrentChannel(true);
}

void CTourTaskManagePanel::editCurrentChannel(bool stream)
{
    QTreeWidgetItem *row = nullptr;
    int w = -1;
    int p = -1;
    if (m_curView == m_planlist) {
        row = m_planlist->currentItem();
        if (row && row->data(0, ClosableRole).toInt() != 0 && row->parent()) {
            w = m_planlist->indexOfTopLevelItem(row->parent());
            p = row->parent()->indexOfChild(row);
        }
    } else if (CTourPlanTable *table = m_planTables.value(m_nCurWnd)) {
        row = table->currentItem();
        if (row) {
            w = m_nCurWnd;
            p = table->indexOfTopLevelItem(row);
        }
    }
    MonitorWindow *window = m_curTask && w >= 0 ? m_curTask->Window(w) : nullptr;
    if (!window || p < 0 || p >= window->ChannelCount())
        return;
    MonitorChannel *channel = window->FirstChannel();
    for (int i = 0; i < p; ++i)
        channel = window->NextChannel();
    if (!channel)
        return;
    int32_t &field = stream ? channel->subStream : channel->timeSpan;
    const int value = stream ? m_streamType->currentIndex() + 1 : stayTimeSeconds();
    if (field != value) {
        field = value;
        m_bModified = true;
    }
    const int column = stream ? 4 : 3;
    const QString text = stream ? streamTypeText() : stayTimeText();
    row->setText(column, text);
    QTreeWidgetItem *other = nullptr;
    if (m_curView == m_planlist) {
        if (CTourPlanTable *table = m_planTables.value(w))
            other = table->topLevelItem(p);
    } else if (QTreeWidgetItem *treeRow = m_planlist->topLevelItem(w)) {
        other = p < treeRow->childCount() ? treeRow->child(p) : nullptr;
    }
    if (other)
        other->setText(column, text);
}

void CTourTaskManagePanel::onHourMinSpanEdited()
{
    if (m_hour->value() > 0 || m_minute->value() > 0) {
        m_second->setMinimum(0);
    } else if (m_second->minimum() != 5) {
        // Raising a smaller value to 5 would signal again; the channel takes the dwell below.
        const QSignalBlocker quiet(m_second);
        m_second->setMinimum(5);
    }
    editCurrentChannel(false);
}

void CTourTaskManagePanel::clearTaskViews()
{
    auto clearWindow = [this](int w) {
        if (CTourPlanTable *table = m_planTables.value(w))
            table->clearItems();
        if (QTreeWidgetItem *row = m_planlist->topLevelItem(w)) {
            for (int i = row->childCount() - 1; i >= 0; --i)
                if (row->child(i)->data(0, IsPlaceholderRole).toInt() == 0)
                    delete row->child(i);
        }
    };
    if (m_curView == m_planlist) {
        for (int w = 0; w < m_nWndNum; ++w)
            clearWindow(w);
    } else {
        clearWindow(m_nCurWnd);
    }
}

int CTourTaskManagePanel::saveCurrentTask()
{
    // No task is edited: nothing to save, and no failure to tell.
    if (!m_curTask)
        return -1;
    const QString name = m_taskName->text();
    const QByteArray bytes = deviceBytes(name);
    if (name.isEmpty() || name.size() > 63 || bytes.size() > 63) {
        ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text("System.Prompt"), CInitLanguage::text("Tip.Task name is empty or longer than 64!"),
                              QMessageBox::Ok, this);
        return -1;
    }
    if (m_bNewTask && m_taskList->isNameUsed(name, 0)) {
        ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text("System.Prompt"), CInitLanguage::text("Tip.This task has exits!"),
                              QMessageBox::Ok, this);
        return -1;
    }
    if (m_bNewTask ? !m_taskList->scheme() : !m_taskList->findTask(m_curTask->Id())) {
        if (m_bNewTask)
            ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text("System.Prompt"), CInitLanguage::text("Tip.Create task failed!"),
                                  QMessageBox::Ok, this);
        // The document no longer holds the task: uploading it unchanged would lose the edit.
        return 0;
    }
    emit taskNameChanged(name);
    m_curTask->SetName(bytes.constData());
    // This task alone goes: other tasks' edits, new tasks and deletions wait for their own save.
    const int sent = m_taskList->uploadTask(m_curTask);
    // The task is in the document now: a later save, after a failed upload, finds it by id
    // instead of taking it for a second new task of the same name. A task left to the other
    // client as it holds it (deleted there) went with the rows' follow: the current row's is shown.
    if (m_curTask && m_curTask->Id() != -1)
        m_bNewTask = false;
    // 2: the server held the task as it is here, and nothing went up.
    if (sent != 1 && sent != 2)
        return sent;
    m_bModified = false;
    m_bNewTask = false;
    return sent;
}

bool CTourTaskManagePanel::hasUnsavedWork() const
{
    return m_taskList->hasUnsavedEdits();
}

void CTourTaskManagePanel::onSaveCurrnent()
{
    const int result = saveCurrentTask();
    if (result == 1)
        ModalSeam::messageBox(QMessageBox::Information, CInitLanguage::text("System.Prompt"), CInitLanguage::text("Tip.Upload successfully!"),
                              QMessageBox::Ok | QMessageBox::Cancel);
    else if (result == 0)
        ModalSeam::messageBox(QMessageBox::Critical, CInitLanguage::text("System.Prompt"), CTourTaskList::uploadFailedText(),
                              QMessageBox::Ok);
}

void CTourTaskManagePanel::showTourGroupPlan()
{
    if (hasUnsavedWork()) {
        ModalSeam::messageBox(QMessageBox::Information, CInitLanguage::text("System.Prompt"),
                              CInitLanguage::text("Tip.There are unsaved touring configurations"), QMessageBox::Ok);
        return;
    }
    CGlobalRegistry::instance()->showTourPlanGroup();
}

void CTourTaskManagePanel::onSchemeFollowed(bool kept)
{
    const QModelIndex current = m_taskList->currentRowIndex();
    MonitorTask *shown = current.isValid() ? CTourTaskList::taskOf(current) : nullptr;
    if (shown && shown == m_curTask) {
        // The edited copy stayed: the editors keep what they show. Its task gone from the
        // scheme, it is saved as a new one.
        m_bNewTask = shown->Id() == -1;
        updateEditable(shown);
    } else {
        m_bNewTask = false;
        changeCurrentTask(current, QModelIndex());
    }
    m_bModified = m_taskList->hasUnsavedEdits();
    if (kept)
        FancyMessageBox::showMessage(CInitLanguage::text(LANGKEY("Tip.The tour tasks were read again and the changes not saved here are kept")));
}

void CTourTaskManagePanel::onNotifySave(int)
{
    if (hasUnsavedWork())
        ModalSeam::messageBox(QMessageBox::Information, CInitLanguage::text("System.Prompt"),
                              CInitLanguage::text("Tip.There are unsaved touring configurations"), QMessageBox::Ok);
}

bool CTourTaskManagePanel::settleEditsBeforeQuit()
{
    if (!hasUnsavedWork())
        return true;
    const int answer = ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text("System.Prompt"),
                                             CInitLanguage::text("Tip.There are unsaved touring configurations"),
                                             QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    if (answer == QMessageBox::Discard)
        return true;
    if (answer != QMessageBox::Save)
        return false;
    // Every task with edits goes up, not only the one on view.
    return m_taskList->uploadTasks();
}
