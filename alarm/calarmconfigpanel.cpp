#include "calarmconfigpanel.h"

#include <QShowEvent>
#include <QScrollBar>
#include <QStyle>
#include <functional>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QIntValidator>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstring>

#include "alarmblocks.h"
#include "alarmhelpers.h"
#include "alarmlog.h"
#include "alarmoutputs.h"
#include "calarmdefinedpanel.h"
#include "calarmlinkpanel.h"
#include "ccomsenddlg.h"
#include "cclient.h"
#include "cdevicemanager.h"
#include "cinisettings.h"
#include "cinitlanguage.h"
#include "cline.h"
#include "cloadingwidget.h"
#include "cmyfilterproxymodel.h"
#include "cmyfiltertreeview.h"
#include "currentrowfollower.h"
#include "doubleclickguard.h"
#include "cnode.h"
#include "filterwidget.h"
#include "modalseam.h"
#include "savedfile.h"
#include "textroom.h"

namespace {

const int kStateRole = Qt::UserRole + 5;

QTimeEdit *timeEdit(QWidget *parent, const char *name)
{
    auto *edit = named(new QTimeEdit(parent), name);
    edit->setDisplayFormat(QStringLiteral("H:mm"));
    return edit;
}

// The document's time in a time edit. A time of day the edit cannot hold (24:00) is shown as
// its text on the edit's minimum, and stays the document's until the operator sets another.
void showPeriodTime(QTimeEdit *edit, int hour, int minute)
{
    const QSignalBlocker block(edit);
    const QTime time(hour, minute);
    if (time.isValid()) {
        edit->setSpecialValueText(QString());
        edit->setTime(time);
    } else {
        edit->setSpecialValueText(QStringLiteral("%1:%2").arg(QString::number(hour), QStringLiteral("%1").arg(minute, 2, 10, QLatin1Char('0'))));
        edit->setTime(edit->minimumTime());
    }
}

// Flag and period bytes of a channel entry for an alarm type; false for types without them.
bool setEntry(ChannelAlarmEnable *e, int type, uint8_t flag, uint8_t period)
{
    switch (type) {
    case 3: e->SetMotion(flag); e->SetMotionTime(period); return true;
    case 1: e->SetLost(flag); e->SetLostTime(period); return true;
    case 4: e->SetCover(flag); e->SetCoverTime(period); return true;
    case 7: e->SetAnylize(flag); e->SetAlizeTime(period); return true;
    case 19: e->SetHuman(flag); e->SetHumanTime(period); return true;
    default: return false;
    }
}

// The period a channel entry arms for an alarm type: 0 day, 1 night, -1 none.
int armedPeriodOfEntry(ChannelAlarmEnable *e, int type)
{
    switch (type) {
    case 3: return ArmedPeriod(e->GetMotion(), e->GetMotionTime());
    case 1: return ArmedPeriod(e->GetLost(), e->GetLostTime());
    case 4: return ArmedPeriod(e->GetCover(), e->GetCoverTime());
    case 7: return ArmedPeriod(e->GetAnylize(), e->GetAlizeTime());
    case 19: return ArmedPeriod(e->GetHuman(), e->GetHumanTime());
    default: return -1;
    }
}

QString armedChoiceKey(const QString &deviceId, int number)
{
    return deviceId + QLatin1Char('/') + QString::number(number);
}

} // namespace

void Ui_CAlarmConfigPanel::setupUi(QFrame *page)
{
    if (page->objectName().isEmpty())
        page->setObjectName(QStringLiteral("CAlarmConfigPanel"));
    page->resize(668, 661);
    page->setAutoFillBackground(false);
    gridLayout_4 = named(new QGridLayout(page), "gridLayout_4");
    gridLayout_4->setSpacing(0);
    gridLayout_4->setContentsMargins(0, 0, 0, 0);

    baseConf = named(new QWidget(page), "baseConf");
    baseConf->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    gridLayout = named(new QGridLayout(baseConf), "gridLayout");
    gridLayout->setSpacing(6);
    gridLayout->setContentsMargins(9, 9, 9, 9);
    m_lbBaseCfg = named(new QLabel(baseConf), "m_lbBaseCfg");
    m_lbBaseCfg->setFixedHeight(20);
    QFont bold = m_lbBaseCfg->font();
    bold.setWeight(75);
    m_lbBaseCfg->setFont(bold);
    widget_2 = named(new CLine(baseConf), "widget_2");
    widget_2->setMaximumHeight(3);
    widget_2->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    gridLayout->addWidget(m_lbBaseCfg, 0, 0);
    gridLayout->addWidget(widget_2, 0, 1);
    m_basicConfPanel = named(new QFrame(baseConf), "m_basicConfPanel");
    gridLayout->addWidget(m_basicConfPanel, 1, 0, 1, 3);
    gridLayout_3 = named(new QGridLayout(m_basicConfPanel), "gridLayout_3");
    gridLayout_3->setSpacing(6);
    gridLayout_3->setContentsMargins(9, 0, 9, 0);
    QWidget *p = m_basicConfPanel;
    m_ckbAutoCover = named(new QCheckBox(p), "m_ckbAutoCover");
    gridLayout_3->addWidget(m_ckbAutoCover, 0, 0, 1, 6);
    m_lbDaytime = named(new QLabel(p), "m_lbDaytime");
    m_teDayStart = timeEdit(p, "m_teDayStart");
    label_2 = named(new QLabel(QStringLiteral("-"), p), "label_2");
    m_teDayEnd = timeEdit(p, "m_teDayEnd");
    gridLayout_3->addWidget(m_lbDaytime, 1, 0);
    gridLayout_3->addWidget(m_teDayStart, 1, 1);
    gridLayout_3->addWidget(label_2, 1, 2, 1, 2);
    gridLayout_3->addWidget(m_teDayEnd, 1, 4);
    gridLayout_3->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 5);
    m_nighttime = named(new QLabel(p), "m_nighttime");
    m_teNightStart = timeEdit(p, "m_teNightStart");
    label_4 = named(new QLabel(QStringLiteral("-"), p), "label_4");
    m_teNightEnd = timeEdit(p, "m_teNightEnd");
    gridLayout_3->addWidget(m_nighttime, 2, 0);
    gridLayout_3->addWidget(m_teNightStart, 2, 1);
    gridLayout_3->addWidget(label_4, 2, 2, 1, 2);
    gridLayout_3->addWidget(m_teNightEnd, 2, 4);
    m_lbAlarmType = named(new QLabel(p), "m_lbAlarmType");
    m_cmbAlarmType = named(new QComboBox(p), "m_cmbAlarmType");
    m_cmbAlarmType->setMinimumHeight(23);
    gridLayout_3->addWidget(m_lbAlarmType, 3, 0);
    gridLayout_3->addWidget(m_cmbAlarmType, 3, 1, 1, 4);
    m_ckbEnable = named(new QCheckBox(p), "m_ckbEnable");
    gridLayout_3->addWidget(m_ckbEnable, 4, 0, 1, 6);
    m_ckbMusic = named(new QCheckBox(p), "m_ckbMusic");
    m_leMusicPath = named(new QLineEdit(p), "m_leMusicPath");
    m_leMusicPath->setEnabled(false);
    m_leMusicPath->setMinimumSize(20, 20);
    keepTextRoom(m_leMusicPath, Qt::Vertical);
    m_btnVoiceBrowse = named(new QToolButton(p), "m_btnVoiceBrowse");
    m_btnVoiceBrowse->setFixedSize(26, 21);
    // No padding: "..." fits the 26 pixels whatever padding the skin gives buttons.
    m_btnVoiceBrowse->setStyleSheet(QStringLiteral("padding:0px;"));
    m_btnVoiceBrowse->setText(QStringLiteral("..."));
    gridLayout_3->addWidget(m_ckbMusic, 5, 0);
    gridLayout_3->addWidget(m_leMusicPath, 5, 1, 1, 5);
    gridLayout_3->addWidget(m_btnVoiceBrowse, 5, 6);
    m_ckbCom = named(new QCheckBox(p), "m_ckbCom");
    btnCom = named(new QPushButton(p), "btnCom");
    gridLayout_3->addWidget(m_ckbCom, 6, 0);
    gridLayout_3->addWidget(btnCom, 6, 1);
    gridLayout_3->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 6, 2, 1, 5);
    gridLayout_4->addWidget(baseConf, 0, 0, 1, 2);

    LeftWidget = named(new QWidget(page), "LeftWidget");
    LeftWidget->setMaximumWidth(181);
    m_layLeft = named(new QVBoxLayout(LeftWidget), "m_layLeft");
    m_layLeft->setSpacing(1);
    m_layLeft->setContentsMargins(0, 0, 1, 0);
    gridLayout_4->addWidget(LeftWidget, 1, 0);

    verticalLayout = named(new QVBoxLayout, "verticalLayout");
    verticalLayout->setSpacing(0);
    recordConf = named(new QWidget(page), "recordConf");
    recordConf->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_recordLayout = named(new QGridLayout(recordConf), "m_recordLayout");
    m_recordLayout->setSpacing(6);
    m_recordLayout->setContentsMargins(9, 2, 9, 0);
    m_recordLayout->setSizeConstraint(QLayout::SetMinAndMaxSize);
    m_lbDefinCfg = named(new QLabel(recordConf), "m_lbDefinCfg");
    m_lbDefinCfg->setFixedHeight(20);
    m_lbDefinCfg->setFont(bold);
    widget_3 = named(new CLine(recordConf), "widget_3");
    widget_3->setMaximumHeight(3);
    m_recordLayout->addWidget(m_lbDefinCfg, 0, 0);
    m_recordLayout->addWidget(widget_3, 0, 1);
    m_recordConfPanel = named(new QWidget(recordConf), "m_recordConfPanel");
    m_recordConfPanel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_recordConfPanel->setMinimumHeight(50);
    auto *verticalLayout_3 = named(new QVBoxLayout(m_recordConfPanel), "verticalLayout_3");
    verticalLayout_3->setSpacing(6);
    verticalLayout_3->setContentsMargins(0, 0, 0, 0);
    m_definedTable = named(new CAlarmDefinedPanel(m_recordConfPanel), "m_definedTable");
    m_definedTable->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_definedTable->setFrameShape(QFrame::StyledPanel);
    m_definedTable->setFrameShadow(QFrame::Raised);
    verticalLayout_3->addWidget(m_definedTable);
    m_recordLayout->addWidget(m_recordConfPanel, 1, 0, 1, 3);
    // The second linkage list of the form; the page never shows it (linkage is edited in the
    // per-channel editor).
    recordConf_2 = named(new QWidget(page), "recordConf_2");
    recordConf_2->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_recordLayout_2 = named(new QGridLayout(recordConf_2), "m_recordLayout_2");
    m_recordLayout_2->setSpacing(6);
    m_recordLayout_2->setSizeConstraint(QLayout::SetMinAndMaxSize);
    m_lbLinkCfg = named(new QLabel(recordConf_2), "m_lbLinkCfg");
    m_lbLinkCfg->setFixedHeight(20);
    m_lbLinkCfg->setFont(bold);
    widget_5 = named(new CLine(recordConf_2), "widget_5");
    widget_5->setMaximumHeight(3);
    m_recordLayout_2->addWidget(m_lbLinkCfg, 0, 0);
    m_recordLayout_2->addWidget(widget_5, 0, 1);
    m_recordConfPanel_2 = named(new QWidget(recordConf_2), "m_recordConfPanel_2");
    m_recordLayout_2->addWidget(m_recordConfPanel_2, 1, 0, 1, 3);
    gridLayout_2 = named(new QGridLayout(m_recordConfPanel_2), "gridLayout_2");
    gridLayout_2->setSpacing(6);
    gridLayout_2->setContentsMargins(9, 0, 9, 0);
    QWidget *l = m_recordConfPanel_2;
    m_lbAlarmType2 = named(new QLabel(l), "m_lbAlarmType2");
    m_lbAlarmType2->setFixedWidth(70);
    m_cmbAlarmType2 = named(new QComboBox(l), "m_cmbAlarmType2");
    m_btnModify = named(new QToolButton(l), "m_btnModify");
    m_btnModify->setEnabled(false);
    m_btnModify->setCheckable(true);
    m_btnModify->setMaximumWidth(70);
    gridLayout_2->addWidget(m_lbAlarmType2, 0, 0);
    gridLayout_2->addWidget(m_cmbAlarmType2, 0, 1);
    gridLayout_2->addWidget(m_btnModify, 0, 2);
    gridLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 3, 1, 2);
    m_ckbNoVoice = named(new QCheckBox(l), "m_ckbNoVoice");
    m_ckbNoVoice->setEnabled(false);
    m_lbVoicePath = named(new QLabel(l), "m_lbVoicePath");
    m_lbVoicePath->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_leVoicePath2 = named(new QLineEdit(l), "m_leVoicePath2");
    m_leVoicePath2->setEnabled(false);
    m_btnVoiceBrowse2 = named(new QToolButton(l), "m_btnVoiceBrowse2");
    m_btnVoiceBrowse2->setEnabled(false);
    m_btnVoiceBrowse2->setFixedSize(26, 21);
    m_btnVoiceBrowse2->setText(QStringLiteral("..."));
    gridLayout_2->addWidget(m_ckbNoVoice, 1, 0, 1, 2);
    gridLayout_2->addWidget(m_lbVoicePath, 1, 2);
    gridLayout_2->addWidget(m_leVoicePath2, 1, 3);
    gridLayout_2->addWidget(m_btnVoiceBrowse2, 1, 4);
    widget = named(new QWidget(l), "widget");
    horizontalLayout = named(new QHBoxLayout(widget), "horizontalLayout");
    horizontalLayout->setSpacing(6);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    m_lbWndNo = named(new QLabel(widget), "m_lbWndNo");
    m_lbWndNo->setFixedWidth(70);
    m_cmbWndNo = named(new QComboBox(widget), "m_cmbWndNo");
    m_cmbWndNo->setMaximumWidth(135);
    m_cmbWndNo->setContextMenuPolicy(Qt::NoContextMenu);
    m_lbStayTime = named(new QLabel(widget), "m_lbStayTime");
    m_lbStayTime->setFixedWidth(60);
    keepTextRoom(m_lbStayTime, Qt::Horizontal);
    m_editStayTime = named(new QLineEdit(widget), "m_editStayTime");
    m_editStayTime->setMaximumWidth(80);
    m_editStayTime->setContextMenuPolicy(Qt::NoContextMenu);
    m_editStayTime->setInputMask(QString());
    m_lbPreset = named(new QLabel(widget), "m_lbPreset");
    m_spPreset = named(new QSpinBox(widget), "m_spPreset");
    m_spPreset->setFixedWidth(56);
    m_spPreset->setContextMenuPolicy(Qt::NoContextMenu);
    for (QWidget *w : {static_cast<QWidget *>(m_lbWndNo), static_cast<QWidget *>(m_cmbWndNo),
                       static_cast<QWidget *>(m_lbStayTime), static_cast<QWidget *>(m_editStayTime),
                       static_cast<QWidget *>(m_lbPreset), static_cast<QWidget *>(m_spPreset)})
        horizontalLayout->addWidget(w);
    horizontalLayout->addStretch();
    gridLayout_2->addWidget(widget, 2, 0, 1, 5);
    m_gblinklist = named(new QGroupBox(l), "m_gblinklist");
    verticalLayout_2 = named(new QVBoxLayout(m_gblinklist), "verticalLayout_2");
    verticalLayout_2->setSpacing(6);
    verticalLayout_2->setContentsMargins(6, verticalLayout_2->contentsMargins().top(), 6, 6);
    m_linkList = named(new QTableWidget(m_gblinklist), "m_linkList");
    QFont small = m_linkList->font();
    small.setPointSize(9);
    m_linkList->setFont(small);
    m_linkList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_linkList->setAlternatingRowColors(true);
    m_linkList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_linkList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_linkList->horizontalHeader()->setHighlightSections(false);
    m_linkList->horizontalHeader()->setStretchLastSection(true);
    m_linkList->verticalHeader()->setVisible(false);
    m_linkList->verticalHeader()->setDefaultSectionSize(23);
    m_linkList->setColumnCount(6);
    keepScaledColumn(m_linkList, 0, 160);
    keepScaledColumn(m_linkList, 1, 160);
    tipCutTexts(m_linkList);
    verticalLayout_2->addWidget(m_linkList);
    gridLayout_2->addWidget(m_gblinklist, 3, 0, 1, 5);
    Bottom = named(new QWidget(page), "Bottom");
    Bottom->setMinimumHeight(36);
    auto *horizontalLayout_2 = named(new QHBoxLayout(Bottom), "horizontalLayout_2");
    horizontalLayout_2->setSpacing(6);
    horizontalLayout_2->setContentsMargins(9, 0, 9, 0);
    horizontalLayout_2->addStretch();
    m_btnApply = named(new QToolButton(Bottom), "m_btnApply");
    m_btnDefault = named(new QToolButton(Bottom), "m_btnDefault");
    for (QToolButton *b : {m_btnApply, m_btnDefault}) {
        b->setFixedSize(100, 24);
        keepTextRoom(b);
        horizontalLayout_2->addWidget(b);
    }
    verticalLayout->addWidget(recordConf);
    verticalLayout->addWidget(recordConf_2);
    verticalLayout->addWidget(Bottom);
    gridLayout_4->addLayout(verticalLayout, 1, 1);
    QObject::connect(m_btnModify, &QToolButton::clicked, widget, &QWidget::setVisible);
    QMetaObject::connectSlotsByName(page);
}

void CDeviceTreeDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    const int kind = index.data(NodeKindRole).toInt();
    const int state = index.data(kStateRole).toInt();
    if (kind == KindDevice) {
        if (state == 1) {
            painter->setPen(Qt::red);
        } else if (state == 2) {
            painter->setPen(Qt::green);
        } else if (state == 3) {
            QLinearGradient gradient(0, 0, option.rect.width(), option.rect.height());
            gradient.setColorAt(0, Qt::red);
            gradient.setColorAt(1, Qt::green);
            painter->setPen(QPen(QBrush(gradient), 1));
        }
    } else if ((kind == KindChannel || kind == KindDigitalChannel) && state != 0) {
        painter->setPen(Qt::magenta);
    }
    QStyledItemDelegate::paint(painter, option, index);
}

// ---------------------------------------------------------------- page

CAlarmConfigPanel::CAlarmConfigPanel(QWidget *parent)
    : QFrame(parent)
{
    ui.setupUi(this);
    ui.verticalLayout->setAlignment(Qt::AlignTop);

    ui.m_lbBaseCfg->setText(CInitLanguage::text(LANGKEY("Alarm.GlobalConfig")));
    ui.m_ckbAutoCover->setText(CInitLanguage::text(LANGKEY("Alarm.Cover Previous alarm when has new alarm")));
    ui.m_lbDaytime->setText(CInitLanguage::text(LANGKEY("Alarm.DayTime")));
    ui.m_nighttime->setText(CInitLanguage::text(LANGKEY("Alarm.Night")));
    ui.m_lbAlarmType->setText(CInitLanguage::text(LANGKEY("Alarm.Alarm Type")));
    ui.m_ckbEnable->setText(CInitLanguage::text(LANGKEY("Alarm.Enable")));
    ui.m_ckbMusic->setText(CInitLanguage::text(LANGKEY("Alarm.Enable Sound")));
    ui.m_ckbCom->setText(CInitLanguage::text(LANGKEY("Alarm.Enable Com")));
    ui.btnCom->setText(CInitLanguage::text(LANGKEY("Alarm.Com")));
    ui.m_btnApply->setText(CInitLanguage::text(LANGKEY("Alarm.Apply")));
    ui.m_btnDefault->setText(CInitLanguage::text(LANGKEY("Refresh")));
    ui.m_lbDefinCfg->setText(CInitLanguage::text(LANGKEY("Alarm.Defend")));
    ui.m_lbLinkCfg->setText(CInitLanguage::text(LANGKEY("Alarm.VideoLinkage")));
    ui.m_lbAlarmType2->setText(CInitLanguage::text(LANGKEY("Alarm.Alarm Type")));
    ui.m_btnModify->setText(CInitLanguage::text(LANGKEY("Alarm.Modify")));
    ui.m_ckbNoVoice->setText(CInitLanguage::text(LANGKEY("Alarm.Disable sound")));
    ui.m_lbVoicePath->setText(CInitLanguage::text(LANGKEY("Alarm.Owner soundPath")));
    ui.m_lbWndNo->setText(CInitLanguage::text(LANGKEY("Alarm.Wnd")));
    ui.m_lbStayTime->setText(CInitLanguage::text(LANGKEY("Alarm.Staytime")));
    ui.m_lbPreset->setText(CInitLanguage::text(LANGKEY("Alarm.PresetPoint")));
    ui.m_gblinklist->setTitle(CInitLanguage::text(LANGKEY("Alarm.Existed Video")));
    const QList<QPair<const char *, int>> channelTypes{{LANGKEY("Alarm.Motion Detect"), 3},
                                                       {LANGKEY("Alarm.Video Cover"), 4},
                                                       {LANGKEY("Alarm.Video Lose"), 1},
                                                       {LANGKEY("Alarm.Human Detect"), 19}};
    for (const auto &t : channelTypes)
        ui.m_cmbAlarmType2->addItem(CInitLanguage::text(t.first), t.second);
    ui.m_cmbWndNo->addItem(CInitLanguage::text(LANGKEY("Alarm.AutoWnd")));
    for (int i = 1; i <= 9; ++i)
        ui.m_cmbWndNo->addItem(QString::number(i));
    ui.m_cmbWndNo->setCurrentIndex(0);
    ui.m_editStayTime->setText(QStringLiteral("20"));
    ui.m_editStayTime->setValidator(new QIntValidator(1, 999, ui.m_editStayTime));
    ui.m_spPreset->setRange(1, 256);
    ui.m_linkList->setHorizontalHeaderLabels({CInitLanguage::text(LANGKEY("Alarm.CameraID")), CInitLanguage::text(LANGKEY("Alarm.CameraName")),
                                              CInitLanguage::text(LANGKEY("Alarm.Wnd")), CInitLanguage::text(LANGKEY("Alarm.PresetPoint")),
                                              CInitLanguage::text(LANGKEY("Alarm.Staytime")), QString()});

    m_pFilter = new FilterWidget(this, 1);
    m_pTree = new CMyFilterTreeView(this);
    auto *proxy = new CMyModeProxyModel(0, this);
    proxy->setSourceModel(CClient::instance()->configTreeModel());
    m_pTree->setModel(proxy);
    m_pTree->expand();
    m_pTree->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_pTree->setStyleSheet(QStringLiteral("QTreeView{border:0px;}QHeaderView::section{height:22px;width:13;}"));
    m_pTree->setItemDelegate(new CDeviceTreeDelegate(m_pTree));
    m_pTree->setUniformRowHeights(true);
    connect(m_pTree, &CMyFilterTreeView::namesWidthChanged, this, &CAlarmConfigPanel::fitTreeWidth);
    connect(m_pFilter, &FilterWidget::filterChanged, m_pTree, &CMyFilterTreeView::searchActived);

    const QList<QPair<const char *, int>> types{{LANGKEY("Alarm.Motion Detect"), 3}, {LANGKEY("Alarm.OuterAlarm"), 2},
                                                {LANGKEY("Alarm.Video Cover"), 4},   {LANGKEY("Alarm.Video Lose"), 1},
                                                {LANGKEY("Alarm.Video Analyze"), 7}, {LANGKEY("Alarm.Human Detect"), 19}};
    for (const auto &t : types)
        ui.m_cmbAlarmType->addItem(CInitLanguage::text(t.first), t.second);
    ui.m_cmbAlarmType->setCurrentIndex(0);

    m_cmbDayNight = new QComboBox(ui.m_basicConfPanel);
    m_cmbDayNight->setMinimumSize(88, 23);
    m_cmbDayNight->addItems({CInitLanguage::text(LANGKEY("Alarm.DayTime")), CInitLanguage::text(LANGKEY("Alarm.Night"))});
    auto *defend = new QPushButton(CInitLanguage::text(LANGKEY("Defend")), ui.m_basicConfPanel);
    auto *undefend = new QPushButton(CInitLanguage::text(LANGKEY("Undefended")), ui.m_basicConfPanel);
    defend->setObjectName(QStringLiteral("Defend"));
    undefend->setObjectName(QStringLiteral("Undefended"));
    defend->setMinimumWidth(88);
    undefend->setMinimumWidth(88);
    keepTextRoom(defend, Qt::Horizontal);
    keepTextRoom(undefend, Qt::Horizontal);
    auto *row = new QHBoxLayout;
    row->setSpacing(2);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_cmbDayNight);
    row->addWidget(defend);
    row->addWidget(undefend);
    row->addItem(new QSpacerItem(500, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    ui.gridLayout_3->addLayout(row, 3, 5, 1, 1);
    connect(defend, &QPushButton::clicked, this, &CAlarmConfigPanel::onDefendAll);
    connect(undefend, &QPushButton::clicked, this, &CAlarmConfigPanel::onUndefendedAll);
    // A double-click is one request, not a second one refused while the first runs.
    DoubleClickGuard::install(defend);
    DoubleClickGuard::install(undefend);

    ui.m_btnVoiceBrowse->setObjectName(QStringLiteral("BtnNormal"));
    ui.m_btnModify->setObjectName(QStringLiteral("BtnNormal"));
    ui.m_btnApply->setObjectName(QStringLiteral("BtnBottom"));
    ui.m_btnDefault->setObjectName(QStringLiteral("BtnBottom"));

    // 180 pixels, or as wide as its names need up to half as wide again (fitTreeWidth); longer
    // names end in an ellipsis and show whole as tips.
    m_pTree->setMinimumWidth(180);
    ui.m_layLeft->addWidget(m_pFilter);
    ui.m_layLeft->addWidget(m_pTree);

    CClient *client = CClient::instance();
    // The device whose settings show is the one the tree highlights, whatever moved the
    // highlight (any mouse button, the arrow keys).
    CurrentRowFollower *treeRow = m_pTree->rows();
    connect(treeRow, &CurrentRowFollower::currentRowChanged, this, &CAlarmConfigPanel::onTreePressed);
    connect(m_pTree, &CMyFilterTreeView::rightClicked, this, &CAlarmConfigPanel::onTreeViewRightClicked);
    connect(ui.m_ckbAutoCover, &QCheckBox::clicked, this, &CAlarmConfigPanel::onAutoCoverChanged);
    connect(ui.m_teDayStart, &QTimeEdit::timeChanged, this, &CAlarmConfigPanel::onDayStartChanged);
    connect(ui.m_teDayEnd, &QTimeEdit::timeChanged, this, &CAlarmConfigPanel::onDayEndChanged);
    connect(ui.m_teNightStart, &QTimeEdit::timeChanged, this, &CAlarmConfigPanel::onNightStartChanged);
    connect(ui.m_teNightEnd, &QTimeEdit::timeChanged, this, &CAlarmConfigPanel::onNightEndChanged);
    connect(ui.m_cmbAlarmType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CAlarmConfigPanel::onAlarmTypeChanged);
    connect(ui.m_ckbEnable, &QCheckBox::clicked, this, &CAlarmConfigPanel::onAlarmEnableChanged);
    connect(ui.m_ckbMusic, &QCheckBox::clicked, this, &CAlarmConfigPanel::onAlarmVoiceEnableChanged);
    connect(ui.m_leMusicPath, &QLineEdit::textChanged, this, &CAlarmConfigPanel::onAlarmVoicePathChanged);
    connect(ui.m_btnVoiceBrowse, &QToolButton::clicked, this, &CAlarmConfigPanel::onBrowseVoice);
    connect(ui.m_ckbCom, &QCheckBox::clicked, this, &CAlarmConfigPanel::onAlarmComEnableChanged);
    connect(ui.m_definedTable, &CAlarmDefinedPanel::definedStatusChanged, this, &CAlarmConfigPanel::onDefinedChanged);
    connect(ui.m_definedTable, &CAlarmDefinedPanel::configureChanged, this, &CAlarmConfigPanel::onConfigureChagned);
    connect(ui.m_btnApply, &QToolButton::clicked, this, &CAlarmConfigPanel::onApply);
    connect(ui.m_btnDefault, &QToolButton::clicked, this, &CAlarmConfigPanel::onRefresh);
    connect(client, &CClient::alarmCfgUpdated, this, &CAlarmConfigPanel::onUpdateCfg);
    connect(client, &CClient::alarmDocumentsMerged, this, &CAlarmConfigPanel::onDocumentsMerged);
    connect(client, &CClient::organisationChanged, this, &CAlarmConfigPanel::onOrganisationChanged);
    connect(client, &CClient::expand, m_pTree, QOverload<>::of(&CMyFilterTreeView::expand));
    connect(ui.m_cmbAlarmType2, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CAlarmConfigPanel::onPolicyAlarmType);
    connect(ui.m_btnModify, &QToolButton::clicked, this, &CAlarmConfigPanel::onLinkModify);
    connect(ui.m_ckbNoVoice, &QCheckBox::clicked, this, &CAlarmConfigPanel::onAlarmVoiceEnableChanged2);
    connect(ui.m_leVoicePath2, &QLineEdit::textChanged, this, &CAlarmConfigPanel::onAlarmVoicePathChanged2);
    connect(ui.m_btnVoiceBrowse2, &QToolButton::clicked, this, &CAlarmConfigPanel::onBrowseVoice2);
    connect(ui.m_cmbWndNo, QOverload<int>::of(&QComboBox::activated), this, &CAlarmConfigPanel::onWndnoChanged);
    connect(ui.m_editStayTime, &QLineEdit::textEdited, this, &CAlarmConfigPanel::onStayTimeChanged);
    connect(ui.m_spPreset, QOverload<int>::of(&QSpinBox::valueChanged), this, &CAlarmConfigPanel::onPresetChanged);
    connect(ui.m_linkList, &QTableWidget::cellClicked, this, &CAlarmConfigPanel::onLinkListCellClicked);

    for (QWidget *w : {static_cast<QWidget *>(ui.m_ckbNoVoice), static_cast<QWidget *>(ui.m_lbVoicePath),
                       static_cast<QWidget *>(ui.m_leVoicePath2), static_cast<QWidget *>(ui.m_btnVoiceBrowse2),
                       ui.recordConf_2, static_cast<QWidget *>(ui.m_lbDefinCfg), static_cast<QWidget *>(ui.widget_3)})
        w->hide();

    // Above the arming: what of the page is not the server's copy.
    m_lbNotRead = new QLabel(this);
    m_lbNotRead->setObjectName(QStringLiteral("m_lbNotRead"));
    m_lbNotRead->setWordWrap(true);
    m_lbNotRead->setContentsMargins(9, 4, 9, 4);
    m_lbNotRead->hide();
    ui.verticalLayout->insertWidget(0, m_lbNotRead);
    updateNotReadNotice();
}

CAlarmConfigPanel::~CAlarmConfigPanel()
{
    if (m_holdingDocuments) {
        // A load that waited for the page is not shown here any more.
        disconnect(CClient::instance(), nullptr, this, nullptr);
        CClient::instance()->holdAlarmDocuments(false);
    }
    if (m_busyHold)
        CLoadingWidget::instance()->release(m_busyHold);
}

int CAlarmConfigPanel::currentType() const
{
    return ui.m_cmbAlarmType->currentData().toInt();
}

void CAlarmConfigPanel::showEvent(QShowEvent *event)
{
    // A window coming back from the task bar shows the page as it was left.
    if (event->spontaneous()) {
        QFrame::showEvent(event);
        return;
    }
    // While arm all runs, the documents it changes are not replaced: the reload follows it.
    if (isArming()) {
        m_showReloadWaiting = true;
    } else if (m_keepEditsOnShow) {
        // Shown by a quit that was cancelled or whose upload failed: the edits stay on show.
        m_keepEditsOnShow = false;
    } else if (hasUnappliedEdits()) {
        // The question waits until the page is on show: a box opened inside the showing would
        // stand while the page switch holds the window's painting, over the page it left.
        if (!m_settleOnShowQueued) {
            m_settleOnShowQueued = true;
            QTimer::singleShot(0, this, &CAlarmConfigPanel::settleEditsOnShow);
        }
    } else {
        // A read the reload tells of is told once the showing has returned.
        const ModalSeam::Hold hold;
        loadGlobalSettings();
        reload(false);
    }
    fitTreeWidth(m_pTree->namesWidth());
    QFrame::showEvent(event);
}

void CAlarmConfigPanel::settleEditsOnShow()
{
    // Asked already by a quit meanwhile; or hidden again before it was asked: the edits stay,
    // and the next showing asks. Arm all reloads at its end.
    if (!m_settleOnShowQueued)
        return;
    m_settleOnShowQueued = false;
    if (!isVisible() || isArming())
        return;
    // Edits not applied yet would go with the server's copies: the operator says whether
    // they go up first. Edits that do not reach the server stay on show, still to apply.
    bool reloadNow = true;
    if (hasUnappliedEdits()) {
        const int answer = ModalSeam::messageBox(
            QMessageBox::Question, CInitLanguage::text(LANGKEY("System.Prompt")),
            CInitLanguage::text(LANGKEY("Tip.The alarm settings have changes that are not applied. Apply them?")),
            QMessageBox::Apply | QMessageBox::Discard, this);
        if (answer == QMessageBox::Apply) {
            applyChanges(true);
            reloadNow = !hasUnappliedEdits();
        }
    }
    if (reloadNow) {
        loadGlobalSettings();
        reload(false);
    }
}

bool CAlarmConfigPanel::settleEditsBeforeQuit()
{
    // Arm all uploads at its end: a quit half way would leave the devices and the documents
    // apart.
    if (refusedWhileArming())
        return false;
    m_settleOnShowQueued = false; // asked here, not again by the showing
    if (!hasUnappliedEdits())
        return true;
    const int answer = ModalSeam::messageBox(
        QMessageBox::Question, CInitLanguage::text(LANGKEY("System.Prompt")),
        CInitLanguage::text(LANGKEY("Tip.The alarm settings have changes that are not applied. Apply them?")),
        QMessageBox::Apply | QMessageBox::Discard | QMessageBox::Cancel, this);
    if (answer == QMessageBox::Discard)
        return true;
    if (answer == QMessageBox::Apply) {
        applyChanges(true); // a document that did not go up is told and stays marked
        if (!hasUnappliedEdits())
            return true;
    }
    m_keepEditsOnShow = !isVisible();
    return false;
}

void CAlarmConfigPanel::fitTreeWidth(int need)
{
    // The tree column is as wide as its longest name at its depth, never narrower than the
    // form's 181 pixels, and at most a quarter wider, or as wide as the letters grow it: the device's
    // settings and its linkage editor keep their room.
    if (need <= 0)
        return;
    ui.LeftWidget->setMaximumWidth(qMax(181, qMin(need, qMax(181 * 5 / 4, fontScaled(m_pTree, 181)))));
    ui.LeftWidget->setMinimumWidth(qMin(ui.LeftWidget->maximumWidth(), need));
}

void CAlarmConfigPanel::loadGlobalSettings()
{
    showGlobalSettings();
    m_bGlobalChanged = false;
    m_bEnableChanged = false;
    m_bLinkChanged = false;
    holdDocumentsWhileEdited();
}

void CAlarmConfigPanel::showGlobalSettings()
{
    const bool com = SerialAlarmSettings::read().comEnable;
    ui.m_ckbCom->setChecked(com);
    ui.btnCom->setEnabled(com);
    XMLAlarmGlobal *global = CClient::instance()->alarmGlobal();
    ui.m_ckbAutoCover->setChecked(global->other()->GetCoverPrevious() != 0);
    const AlarmPeriodItem *day = global->period(0);
    const AlarmPeriodItem *night = global->period(1);
    showPeriodTime(ui.m_teDayStart, day->beginHour, day->beginMinute);
    showPeriodTime(ui.m_teDayEnd, day->endHour, day->endMinute);
    showPeriodTime(ui.m_teNightStart, night->beginHour, night->beginMinute);
    showPeriodTime(ui.m_teNightEnd, night->endHour, night->endMinute);
    if (AlarmNoticeItem *notice = global->notices()->Find(uint8_t(currentType()))) {
        ui.m_ckbEnable->setChecked(notice->GetView() != 0);
        ui.m_ckbMusic->setChecked(notice->GetSound() != 0);
        const QSignalBlocker block(ui.m_leMusicPath);
        ui.m_leMusicPath->setText(CClient::instance()->alarmSounds().value(currentType()));
    }
}

void CAlarmConfigPanel::holdDocumentsWhileEdited()
{
    // The edits are made in the documents themselves: a load of the server's copies (at a
    // device-list change of the server) waits until they went up or were dropped.
    const bool hold = isArming() || hasUnappliedEdits();
    if (hold == m_holdingDocuments)
        return;
    m_holdingDocuments = hold;
    CClient::instance()->holdAlarmDocuments(hold);
}

void CAlarmConfigPanel::onTreePressed(QModelIndex index)
{
    // The page shows and acts on the highlighted device only: a department highlighted, or no
    // row (a filter hid the device), shows no device's rows, which carry channel names alone
    // and would be taken for another vehicle's.
    const int kind = index.isValid() ? index.data(NodeKindRole).toInt() : -1;
    m_sCurDeviceId = kind == KindDevice || kind == KindSingleChannelDevice ? index.data(NodeIdRole).toString() : QString();
    showDeviceSettings(m_sCurDeviceId);
}

QString CAlarmConfigPanel::highlightedDeviceId() const
{
    const QModelIndex index = m_pTree->rows()->currentRow();
    const int kind = index.isValid() ? index.data(NodeKindRole).toInt() : -1;
    return kind == KindDevice || kind == KindSingleChannelDevice ? index.data(NodeIdRole).toString() : QString();
}

void CAlarmConfigPanel::onOrganisationChanged()
{
    // Its rows would show choices that reach no record, and its linkage a source that is gone.
    if (m_sCurDeviceId.isEmpty() || CDeviceManager::getDevice(m_sCurDeviceId))
        return;
    m_sCurDeviceId.clear();
    showDeviceSettings(QString());
}

// The shown device's rows take the documents' values anew: that is no edit of the operator's.
void CAlarmConfigPanel::refreshShownDevice()
{
    m_bLoadingDefined = true;
    ui.m_definedTable->refreshDevice(
        m_sCurDeviceId, CClient::instance()->alarmEnable()->FindDevice(m_sCurDeviceId.toLocal8Bit().constData()));
    m_bLoadingDefined = false;
}

void CAlarmConfigPanel::showDeviceSettings(const QString &deviceId)
{
    m_bLoadingDefined = true;
    ui.m_definedTable->showDevice(deviceId,
                                  CClient::instance()->alarmEnable()->FindDevice(deviceId.toLocal8Bit().constData()));
    m_bLoadingDefined = false;
}

void CAlarmConfigPanel::onTreeViewRightClicked(QModelIndex index)
{
    const int kind = index.data(NodeKindRole).toInt();
    if (kind != KindDepartment && kind != KindDevice)
        return;
    m_pTree->setMenuRow(index);
    if (!m_treeMenu) {
        m_treeMenu = new QMenu(this);
        connect(m_treeMenu, &QMenu::triggered, this, &CAlarmConfigPanel::onDeviceTreeTriggered);
    }
    m_treeMenu->clear();
    QAction *action = kind == KindDepartment ? m_treeMenu->addAction(CInitLanguage::text(LANGKEY("Alarm.Load devices")))
                                             : m_treeMenu->addAction(CInitLanguage::text(LANGKEY("Alarm.Load channels")));
    action->setData(kind == KindDepartment ? 11 : 12);
    m_treeMenu->popup(QCursor::pos());
}

void CAlarmConfigPanel::onDeviceTreeTriggered(QAction *pAction)
{
    const QModelIndex index = m_pTree->menuRow();
    if (!pAction || !index.isValid())
        return;
    if (pAction->data().toInt() == 11) {
        m_pTree->expand(index);
        CClient::instance()->loadDepartment(index.data(NodeCodingRole).toString());
    } else if (pAction->data().toInt() == 12) {
        CClient::instance()->loadChannels(index.data(NodeIdRole).toString());
    }
}

void CAlarmConfigPanel::onAutoCoverChanged(bool checked)
{
    CClient::instance()->alarmGlobal()->other()->SetCoverPrevious(checked ? 1 : 0);
    onGlobalChanged();
}

namespace {
void storeBegin(AlarmPeriodItem *item, const QTime &t)
{
    item->beginHour = t.hour();
    item->beginMinute = t.minute();
}
void storeEnd(AlarmPeriodItem *item, const QTime &t)
{
    item->endHour = t.hour();
    item->endMinute = t.minute();
}
} // namespace

void CAlarmConfigPanel::onDayStartChanged()
{
    ui.m_teDayStart->setSpecialValueText(QString());
    storeBegin(CClient::instance()->alarmGlobal()->period(0), ui.m_teDayStart->time());
    onGlobalChanged();
}

void CAlarmConfigPanel::onDayEndChanged()
{
    ui.m_teDayEnd->setSpecialValueText(QString());
    storeEnd(CClient::instance()->alarmGlobal()->period(0), ui.m_teDayEnd->time());
    onGlobalChanged();
}

void CAlarmConfigPanel::onNightStartChanged()
{
    ui.m_teNightStart->setSpecialValueText(QString());
    storeBegin(CClient::instance()->alarmGlobal()->period(1), ui.m_teNightStart->time());
    onGlobalChanged();
}

void CAlarmConfigPanel::onNightEndChanged()
{
    ui.m_teNightEnd->setSpecialValueText(QString());
    storeEnd(CClient::instance()->alarmGlobal()->period(1), ui.m_teNightEnd->time());
    onGlobalChanged();
}

void CAlarmConfigPanel::onAlarmTypeChanged(int index)
{
    const int type = ui.m_cmbAlarmType->itemData(index).toInt();
    AlarmNoticeItem *notice = CClient::instance()->alarmGlobal()->notices()->Find(uint8_t(type));
    if (!notice)
        return;
    ui.m_ckbEnable->setChecked(notice->GetView() != 0);
    ui.m_ckbMusic->setChecked(notice->GetSound() != 0);
    // Showing the type's sound file is no edit: the path's handler would store it again and
    // mark AlarmGlobal changed.
    const QSignalBlocker block(ui.m_leMusicPath);
    ui.m_leMusicPath->setText(CClient::instance()->alarmSounds().value(type));
}

void CAlarmConfigPanel::onAlarmEnableChanged(bool checked)
{
    if (AlarmNoticeItem *notice = CClient::instance()->alarmGlobal()->notices()->Find(uint8_t(currentType()))) {
        notice->SetView(checked ? 1 : 0);
        onGlobalChanged();
    }
}

void CAlarmConfigPanel::onAlarmVoiceEnableChanged(bool checked)
{
    if (AlarmNoticeItem *notice = CClient::instance()->alarmGlobal()->notices()->Find(uint8_t(currentType()))) {
        notice->SetSound(checked ? 1 : 0);
        onGlobalChanged();
    }
}

void CAlarmConfigPanel::onAlarmVoicePathChanged()
{
    if (!CClient::instance()->alarmGlobal()->notices()->Find(uint8_t(currentType())))
        return;
    CClient::instance()->setAlarmSound(currentType(), ui.m_leMusicPath->text());
    onGlobalChanged();
}

void CAlarmConfigPanel::onBrowseVoice()
{
    QFileDialog dialog(this, CInitLanguage::text(LANGKEY("Preview Directory")), QDir::currentPath(), QStringLiteral("*.wav"));
    dialog.setObjectName(QStringLiteral("alarmSoundFileDialog"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (ModalSeam::exec(&dialog) != QDialog::Accepted)
        return;
    const QString file = dialog.selectedFiles().value(0);
    if (!file.isEmpty())
        ui.m_leMusicPath->setText(file);
}

void CAlarmConfigPanel::onAlarmComEnableChanged(bool checked)
{
    ui.btnCom->setEnabled(checked);
    CIniSettings ini(SerialAlarmSettings::configFile());
    ini.setValue(QStringLiteral("LocalSet_Info/ComEnable"), checked ? QStringLiteral("true") : QStringLiteral("false"));
    if (!ini.commit())
        ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text(LANGKEY("System.Prompt")),
                              SavedFile::failureText(ini.fileName()), QMessageBox::Ok);
}

void CAlarmConfigPanel::on_btnCom_clicked()
{
    auto *dlg = new CComSendDlg(nullptr);
    ModalSeam::exec(dlg);
    delete dlg;
}

void CAlarmConfigPanel::onGlobalChanged()
{
    m_bGlobalChanged = true;
    holdDocumentsWhileEdited();
}

void CAlarmConfigPanel::onConfigureChagned(int type)
{
    if (type == 4)
        m_bEnableChanged = true;
    else
        m_bLinkChanged = true;
    holdDocumentsWhileEdited();
}

void CAlarmConfigPanel::onDefinedChanged(QString chlId, int nType, int nTime)
{
    if (m_bLoadingDefined)
        return;
    CChannel *node = CDeviceManager::getChannel(chlId);
    // A record holds 256 channels and inputs: one beyond them has no entry (its low byte names
    // another channel's).
    if (!node || node->number() < 0 || node->number() > 255)
        return;
    const uint8_t flag = nTime != 0 ? 1 : 0;
    const uint8_t period = uint8_t(nTime - 1);
    XMLAlarmEnable *doc = CClient::instance()->alarmEnable();
    const QByteArray deviceId = node->deviceId().toLocal8Bit();
    DeviceAlarmEnable *record = doc->FindDevice(deviceId.constData());
    if (!record)
        record = doc->AddDevice(deviceId.constData());
    if (!record)
        return;
    const uint8_t number = uint8_t(node->number());
    if (nType == 2) {
        record->SetOutside(number, flag);
        record->SetExTime(number, period);
    } else if (!setEntry(record->GetChannel(number), nType, flag, period)) {
        return;
    }
    // Arm all has not reached this device yet, or has: either way its step keeps this choice.
    if (m_arming && nType == m_armType)
        m_choicesSinceArming.insert(armedChoiceKey(node->deviceId(), number));
    m_bEnableChanged = true;
    holdDocumentsWhileEdited();
}

// ---------------------------------------------------------------- arm all, disarm all

bool CAlarmConfigPanel::refusedWhileArming()
{
    if (!isArming())
        return false;
    ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text(LANGKEY("System.Prompt")),
                          CInitLanguage::text(LANGKEY("Tip.Arm all or disarm all is still running: wait until it ends")),
                          QMessageBox::Ok, this);
    return true;
}

void CAlarmConfigPanel::onDefendAll()
{
    // Nothing of a second request is done half way: the type's view stays as it is.
    if (refusedWhileArming())
        return;
    // The showing's question on edits not applied, if it still waits, comes first: arm all's
    // upload at its end would take them up unasked.
    settleEditsOnShow();
    {
        const QSignalBlocker block(ui.m_ckbEnable);
        ui.m_ckbEnable->setChecked(true);
    }
    onAlarmEnableChanged(true);
    setAlarmAll(true, m_cmbDayNight->currentIndex());
}

void CAlarmConfigPanel::onUndefendedAll()
{
    if (refusedWhileArming())
        return;
    settleEditsOnShow();
    {
        const QSignalBlocker block(ui.m_ckbEnable);
        ui.m_ckbEnable->setChecked(false);
    }
    onAlarmEnableChanged(false);
    setAlarmAll(false, -1);
}

void CAlarmConfigPanel::writeSchedule(int nAlarmDate, char *schedule) const
{
    // The period as the document holds it, which the time edits show (they store every change
    // into it at once); a time they cannot show (24:00) is the document's too. While arming, as
    // it stood when arming began.
    const int which = nAlarmDate == 0 ? 0 : 1;
    const AlarmPeriodItem *period = isArming() ? &m_armPeriods[which] : CClient::instance()->alarmGlobal()->period(which);
    AlarmWeekSchedule week;
    std::memcpy(&week, schedule, sizeof week);
    for (auto &day : week.days) {
        AlarmTimeSection &s = day[0];
        s.enabled = qToLittleEndian<int32_t>(1);
        s.beginHour = qToLittleEndian<int32_t>(period->beginHour);
        s.beginMinute = qToLittleEndian<int32_t>(period->beginMinute);
        s.beginSecond = qToLittleEndian<int32_t>(0);
        s.endHour = qToLittleEndian<int32_t>(period->endHour);
        s.endMinute = qToLittleEndian<int32_t>(period->endMinute);
        s.endSecond = qToLittleEndian<int32_t>(0);
    }
    std::memcpy(schedule, &week, sizeof week);
}

void CAlarmConfigPanel::takeArmPeriods()
{
    XMLAlarmGlobal *global = CClient::instance()->alarmGlobal();
    m_armPeriods[0] = *global->period(0);
    m_armPeriods[1] = *global->period(1);
}

void CAlarmConfigPanel::setPeriodInputsEnabled(bool enabled)
{
    for (QWidget *input : {static_cast<QWidget *>(ui.m_teDayStart), static_cast<QWidget *>(ui.m_teDayEnd),
                           static_cast<QWidget *>(ui.m_teNightStart), static_cast<QWidget *>(ui.m_teNightEnd),
                           static_cast<QWidget *>(m_cmbDayNight)})
        input->setEnabled(enabled);
}

void CAlarmConfigPanel::setAlarmAll(bool bEnableAlarm, int nAlarmDate)
{
    if (isArming())
        return;
    takeArmPeriods();
    setPeriodInputsEnabled(false);
    m_armType = currentType();
    m_armEnable = bEnableAlarm;
    m_armDate = nAlarmDate;
    m_unwritten.clear();
    m_pendingDevices.clear();
    m_choicesSinceArming.clear();
    const DeviceMaps &maps = DeviceMaps::instance();
    XMLAlarmEnable *doc = CClient::instance()->alarmEnable();
    for (const QString &id : maps.devices.uniqueKeys()) {
        if (id.isEmpty())
            continue;
        const QByteArray key = id.toLocal8Bit();
        if (!doc->FindDevice(key.constData()) && !doc->AddDevice(key.constData()))
            break;
        m_pendingDevices << id;
    }
    m_arming = true;
    // No reload replaces the documents until every device is armed and the changes went up.
    holdDocumentsWhileEdited();
    m_busyHold = CLoadingWidget::instance()->hold();
    QTimer::singleShot(0, this, &CAlarmConfigPanel::armNextDevice);
}

void CAlarmConfigPanel::armNextDevice()
{
    if (m_pendingDevices.isEmpty()) {
        finishAlarmAll();
        return;
    }
    const QString deviceId = m_pendingDevices.takeFirst();
    armDevice(deviceId);
    // The rows on show take that device's state of the armed type; their other choices, the
    // pressed row and its linkage editor are the operator's.
    showArmedType(deviceId);
    emit alarmAllDeviceDone(deviceId);
    QTimer::singleShot(0, this, &CAlarmConfigPanel::armNextDevice);
}

void CAlarmConfigPanel::showArmedType(const QString &deviceId)
{
    m_bLoadingDefined = true;
    ui.m_definedTable->refreshType(deviceId,
                                   CClient::instance()->alarmEnable()->FindDevice(deviceId.toLocal8Bit().constData()),
                                   m_armType);
    m_bLoadingDefined = false;
}

bool CAlarmConfigPanel::choiceSinceArming(const QString &deviceId, int number, DeviceAlarmEnable *record,
                                          bool *enable, int *date) const
{
    if (!m_arming || !m_choicesSinceArming.contains(armedChoiceKey(deviceId, number)))
        return false;
    const int armed = m_armType == 2 ? ArmedPeriod(record->GetOutside(uint8_t(number)), record->GetExTime(uint8_t(number)))
                                     : armedPeriodOfEntry(record->GetChannel(uint8_t(number)), m_armType);
    *enable = armed >= 0;
    *date = armed;
    return true;
}

bool CAlarmConfigPanel::rewriteBlock(const QString &deviceId, int channel, int command, bool enable, int date,
                                     const char *label)
{
    const AlarmBlockLayout *layout = alarmBlockLayout(command);
    if (!layout)
        return false;
    CClient *client = CClient::instance();
    QByteArray block(layout->size, '\0');
    // Only the length the answer reports counts: an answer that fills nothing leaves it at 0.
    int32_t returned = 0;
    const int read = client->getDeviceConfig(deviceId, channel, command, block.data(), block.size(), &returned, 1);
    qCDebug(lcAlarm) << label << "GetDeviceConfig result =" << read << "bytes" << returned << deviceId << channel
                     << command;
    if (read <= 0 || returned < layout->size) {
        // The block was not read whole: writing it would replace the device's settings with zeros.
        qCDebug(lcAlarm) << "block not written back" << deviceId << channel << command;
        return false;
    }
    block[0] = char(enable ? 1 : 0);
    writeSchedule(date, block.data() + layout->scheduleOffset);
    const int written = client->setDeviceConfig(deviceId, channel, command, block.constData(), block.size());
    qCDebug(lcAlarm) << label << "SetDeviceConfig result =" << written;
    return written >= 0;
}

int CAlarmConfigPanel::blockCommand(int type)
{
    switch (type) {
    case 3: return MotionDetectBlockCommand;
    case 1: return VideoLostBlockCommand;
    case 4: return VideoCoverBlockCommand;
    default: return -1;
    }
}

// A choice the operator made on the rows since arm all began is newer than arm all's: the entry
// keeps it and the device's blocks are written after it.
bool CAlarmConfigPanel::armInput(const QString &deviceId, DeviceAlarmEnable *record, int input)
{
    bool enable = m_armEnable;
    int date = m_armDate;
    if (!choiceSinceArming(deviceId, input, record, &enable, &date)) {
        record->SetOutside(uint8_t(input), enable ? 1 : 0);
        record->SetExTime(uint8_t(input), uint8_t(date));
    }
    m_bEnableChanged = true;
    bool ok = rewriteBlock(deviceId, input, AlarmInBlockCommand, enable, date, "alarm in result = ");
    ok &= rewriteBlock(deviceId, input, AlarmOutBlockCommand, enable, date, "alarm out result = ");
    return ok;
}

bool CAlarmConfigPanel::armChannel(const QString &deviceId, DeviceAlarmEnable *record, int channel)
{
    ChannelAlarmEnable *entry = record->GetChannel(uint8_t(channel));
    bool enable = m_armEnable;
    int date = m_armDate;
    if (!choiceSinceArming(deviceId, channel, record, &enable, &date))
        setEntry(entry, m_armType, enable ? 1 : 0, uint8_t(date));
    const int command = blockCommand(m_armType);
    return command < 0 || rewriteBlock(deviceId, entry->GetIndex(), command, enable, date, "");
}

void CAlarmConfigPanel::armDevice(const QString &deviceId)
{
    CDevice *device = CDeviceManager::getDevice(deviceId);
    DeviceAlarmEnable *record = CClient::instance()->alarmEnable()->FindDevice(deviceId.toLocal8Bit().constData());
    if (!device || !record) {
        // Gone from the organisation meanwhile: not armed, and named so.
        m_unwritten << deviceId;
        return;
    }
    bool ok = true;
    if (m_armType == 2) {
        for (int i = 0; i < device->alarmInputCount() && i < 256; ++i)
            ok &= armInput(deviceId, record, i);
    } else {
        for (int j = 0; j < device->channelCount() && j < 256; ++j)
            ok &= armChannel(deviceId, record, j);
        m_bEnableChanged = true;
    }
    if (!ok)
        m_unwritten << deviceId;
}

// ---------------------------------------------------------------- one department or device

void CAlarmConfigPanel::setDepartAlarmConfig(QString sId, bool bEnableAlarm, int nAlarmDate)
{
    // Arm all, or the arming under way, keeps its type, choice and periods from its first device
    // to its last: a request while a box of it is up is refused.
    if (refusedWhileArming())
        return;
    m_armType = currentType();
    m_armEnable = bEnableAlarm;
    m_armDate = nAlarmDate;
    takeArmPeriods();
    // A box on the way lets the server's messages in: the documents the arming changes are not
    // read anew under it.
    m_armingChosen = true;
    holdDocumentsWhileEdited();
    armDepartmentOrDevice(sId);
    m_armingChosen = false;
    holdDocumentsWhileEdited();
}

void CAlarmConfigPanel::armDepartmentOrDevice(const QString &sId)
{
    bool numeric = false;
    const int departmentId = int(sId.toUInt(&numeric));
    if (CDepartment *department = numeric ? CDeviceManager::getDepartment(departmentId) : nullptr) {
        // By id, not by node: the organisation may be loaded anew while a box is up.
        QStringList subs;
        QStringList devices;
        for (CDepartment *sub : department->subDepartments())
            subs << QString::number(sub->numericId());
        for (CNode *child : department->children())
            if (CDevice *device = child->asDevice())
                devices << device->id();
        for (const QString &sub : qAsConst(subs))
            armDepartmentOrDevice(sub);
        for (const QString &id : qAsConst(devices))
            armDeviceWithLinks(id, false);
    } else if (CDeviceManager::getDevice(sId)) {
        armDeviceWithLinks(sId, true);
    }
}

void CAlarmConfigPanel::armDeviceWithLinks(const QString &deviceId, bool showRecord)
{
    CClient *client = CClient::instance();
    CDevice *device = CDeviceManager::getDevice(deviceId);
    if (!device) {
        m_unwritten << deviceId; // gone from the organisation meanwhile
        return;
    }
    const bool single = device->kind() == KindSingleChannelDevice;
    const int count = m_armType == 2 ? device->alarmInputCount() : device->channelCount();
    device = nullptr; // looked up by id at each step: a box on the way may see it go
    m_sCurDeviceId = deviceId;
    showDeviceSettings(deviceId);
    XMLAlarmEnable *doc = client->alarmEnable();
    const QByteArray key = deviceId.toLocal8Bit();
    DeviceAlarmEnable *record = doc->FindDevice(key.constData());
    if (!record)
        record = doc->AddDevice(key.constData());
    if (!record)
        return;
    if (showRecord) {
        m_bLoadingDefined = true;
        ui.m_definedTable->showDevice(deviceId, record);
        m_bLoadingDefined = false;
    }
    CAlarmLinkPanel *link = ui.m_definedTable->linkPanel();
    auto linkStep = [&](const QString &chlId) {
        link->selectAlarmType(m_armType);
        link->onPolicyAlarmType(0);
        // A device shown as a single channel is linked by its device id.
        const QString cameraId = single ? deviceId : chlId;
        if (m_armEnable) {
            if (!link->hasPolicy(cameraId))
                link->appendLinkChannel(chlId);
        } else {
            link->onDeletePolicy(cameraId);
        }
    };
    // The linkage editor under the channel's row, or false: a channel the organisation does not
    // list has no row, and the editor would still stand on the previous channel's.
    auto openRow = [&](const QString &chlId) {
        CAlarmChnlDefinedUint *row = chlId.isEmpty() ? nullptr : ui.m_definedTable->findItem(chlId);
        if (!row)
            return false;
        if (ui.m_definedTable->drawer()->currentItem() != row)
            ui.m_definedTable->drawer()->setCurrentItem(row);
        return true;
    };
    bool ok = true;
    for (int i = 0; i < count && i < 256; ++i) {
        if (!CDeviceManager::getDevice(deviceId)) {
            ok = false; // left the organisation while a box was up: armed no further
            break;
        }
        const int kind = m_armType == 2 ? KindAlarmInput : KindChannel;
        QString chlId = client->getChannelId(deviceId, i, kind);
        if (chlId.isEmpty() && kind == KindChannel)
            chlId = client->getChannelId(deviceId, i, KindDigitalChannel);
        const bool opened = openRow(chlId);
        ok &= m_armType == 2 ? armInput(deviceId, record, i) : armChannel(deviceId, record, i);
        if (opened)
            linkStep(chlId);
    }
    if (m_armType != 2)
        m_bEnableChanged = true;
    if (!ok)
        m_unwritten << deviceId;
}

void CAlarmConfigPanel::setChooseOrgAlarm(bool bEnableAlarm, int nAlarmDate)
{
    // Its upload at the end would send arm all half done.
    if (refusedWhileArming())
        return;
    const QModelIndex index = m_pTree->currentIndex();
    if (!index.isValid())
        return;
    m_pTree->expand(index);
    m_unwritten.clear();
    setDepartAlarmConfig(index.data(NodeIdRole).toString(), bEnableAlarm, nAlarmDate);
    reportUnwritten();
    applyChanges(m_unwritten.isEmpty());
    // The walk showed each device in turn: the page shows the highlighted one again.
    m_sCurDeviceId = highlightedDeviceId();
    showDeviceSettings(m_sCurDeviceId);
}

void CAlarmConfigPanel::reportUnwritten()
{
    if (!m_unwritten.isEmpty())
        ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text(LANGKEY("System.Prompt")),
                              CInitLanguage::text(LANGKEY("Tip.Alarm settings not written to devices:")) + QLatin1Char(' ')
                                  + m_unwritten.join(QStringLiteral(", ")),
                              QMessageBox::Ok, this);
}

void CAlarmConfigPanel::finishAlarmAll()
{
    CLoadingWidget::instance()->release(m_busyHold);
    m_busyHold = 0;
    m_arming = false;
    setPeriodInputsEnabled(true);
    reportUnwritten();
    applyChanges(m_unwritten.isEmpty());
    m_choicesSinceArming.clear();
    // Refresh drops what did not go up, as it asked; a showing keeps it on show, still to apply,
    // as any showing does.
    const bool reloadNow = m_refreshWaiting || (m_showReloadWaiting && !hasUnappliedEdits());
    m_refreshWaiting = false;
    m_showReloadWaiting = false;
    if (reloadNow) {
        loadGlobalSettings();
        reload(false);
    }
    // The rows on show took each device's new state at its step: rebuilt now, they would close
    // the linkage editor the operator opened meanwhile.
    showArmedType(ui.m_definedTable->deviceId());
    emit alarmAllFinished();
}

// ---------------------------------------------------------------- apply, refresh

void CAlarmConfigPanel::onApply()
{
    // Arm all uploads what it changed when it ends; an upload now would send it half done.
    if (refusedWhileArming())
        return;
    applyChanges(true);
}

void CAlarmConfigPanel::applyChanges(bool announceSuccess)
{
    CClient *client = CClient::instance();
    const QList<QPair<bool *, int>> documents{qMakePair(&m_bGlobalChanged, 3), qMakePair(&m_bEnableChanged, 4),
                                              qMakePair(&m_bLinkChanged, 5)};
    // A changed document whose server copy could not be read whole is held back: ours would
    // replace what the server holds. It stays marked changed.
    QStringList heldTexts;
    QList<QPair<bool *, int>> pending;
    for (const auto &d : documents) {
        if (!*d.first)
            continue;
        if (client->alarmDocumentRead(d.second))
            pending << d;
        else
            heldTexts << CInitLanguage::text(CClient::alarmDocumentNotReadKey(d.second));
    }
    if (!heldTexts.isEmpty()) {
        ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text(LANGKEY("System.Prompt")),
                              heldTexts.join(QLatin1Char('\n')), QMessageBox::Ok, this);
        announceSuccess = false;
    }
    // A document stays marked changed until it went up, so Apply can send it again.
    if (announceSuccess && pending.size() == documents.size()) {
        if (client->uploadAllAlarmConfigs() > 0)
            m_bGlobalChanged = m_bEnableChanged = m_bLinkChanged = false;
        showAppliedSoundPath();
        holdDocumentsWhileEdited();
        return;
    }
    // The success message, when wanted, comes after the last upload and only when every upload
    // went up and one of them sent something (the server may hold a document as it is here).
    bool allUp = true;
    bool sent = false;
    for (const auto &d : qAsConst(pending)) {
        const int result = client->uploadAlarmConfig(d.second, false);
        if (result > 0) {
            *d.first = false;
            sent = sent || result == 1;
        } else {
            allUp = false;
        }
    }
    if (announceSuccess && allUp && sent)
        ModalSeam::messageBox(QMessageBox::Information, CInitLanguage::text(LANGKEY("System.Prompt")),
                              CInitLanguage::text(LANGKEY("Tip.Upload successfully!")), QMessageBox::Ok | QMessageBox::Cancel);
    showAppliedSoundPath();
    holdDocumentsWhileEdited();
}

void CAlarmConfigPanel::showAppliedSoundPath()
{
    // The write of "sound.ini" takes another program's path of a type not changed here, or
    // left to it at the question: the page shows what is in use. No edit either.
    const QSignalBlocker block(ui.m_leMusicPath);
    ui.m_leMusicPath->setText(CClient::instance()->alarmSounds().value(currentType()));
}

void CAlarmConfigPanel::onRefresh()
{
    // Asked for by the operator: a document that still cannot be read is told again.
    reload(true);
}

void CAlarmConfigPanel::reload(bool tellAgain)
{
    // Arm all changes the documents device by device: a reload now would drop its changes, so
    // it waits until arm all has uploaded them.
    if (isArming()) {
        m_refreshWaiting = true;
        return;
    }
    // The operator's reload drops the edits: it is the load a held one waited for.
    m_bGlobalChanged = m_bEnableChanged = m_bLinkChanged = false;
    if (m_holdingDocuments) {
        m_holdingDocuments = false;
        CClient::instance()->holdAlarmDocuments(false, false);
    }
    CClient::instance()->loadAlarmConfigs(tellAgain);
    loadGlobalSettings();
    updateMusicPath();
    refreshShownDevice();
}

void CAlarmConfigPanel::onUpdateCfg()
{
    // The documents were read anew, by Refresh or at a device-list change of the server (which
    // waits while edits are held): the global settings, the rows of the device shown and the
    // linkage editor take the new copies, which are no edit of the operator's.
    if (!isArming())
        loadGlobalSettings();
    refreshShownDevice();
    updateNotReadNotice();
}

void CAlarmConfigPanel::onDocumentsMerged()
{
    // An upload put the edits onto another workstation's changes: the page shows the documents
    // as they went up, its records anew. Documents still to go up stay marked.
    if (!isArming())
        showGlobalSettings();
    refreshShownDevice();
}

void CAlarmConfigPanel::updateNotReadNotice()
{
    QStringList failures;
    for (int type = P_CLIENT_DOC_ALARM_GLOBAL; type <= P_CLIENT_DOC_ALARM_LINK; ++type) {
        const QString failure = CClient::instance()->alarmDocumentReadFailure(type);
        if (!failure.isEmpty())
            failures << failure;
    }
    m_lbNotRead->setText(failures.join(QLatin1Char('\n')));
    m_lbNotRead->setVisible(!failures.isEmpty());
}

void CAlarmConfigPanel::onTreeDoubleClicked(QModelIndex) {}
void CAlarmConfigPanel::onBrowseVoice2() {}
void CAlarmConfigPanel::onAlarmVoiceEnableChanged2(bool) {}
void CAlarmConfigPanel::onAlarmVoicePathChanged2() {}
void CAlarmConfigPanel::onLinkModify(bool) {}
void CAlarmConfigPanel::onLinkListCellClicked(int, int) {}
void CAlarmConfigPanel::onWndnoChanged(int) {}
void CAlarmConfigPanel::onStayTimeChanged(QString) {}
void CAlarmConfigPanel::onPresetChanged(int) {}
void CAlarmConfigPanel::onDeletePolicy() {}
void CAlarmConfigPanel::onPolicyAlarmType(int) {}
void CAlarmConfigPanel::appandLinkChannel(QString) {}

void CAlarmConfigPanel::updateMusicPath()
{
    CClient::instance()->loadAlarmSoundPaths();
    // The file's path as read is no edit: the path's handler would mark AlarmGlobal changed.
    const QSignalBlocker block(ui.m_leMusicPath);
    ui.m_leMusicPath->setText(CClient::instance()->alarmSounds().value(currentType()));
}
