#include "cdevicealarmoption.h"

#include "calarmsearchresultpanel.h"
#include "cclient.h"
#include "cdevicemanager.h"
#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "recordslog.h"
#include "cmyfiltertreeview.h"
#include "cnode.h"
#include "corsett.h"
#include "filterwidget.h"
#include "modalseam.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLoggingCategory>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstring>

Q_LOGGING_CATEGORY(lcRecords, "client.records")

namespace {

const int kIdRole = Qt::UserRole + 2;
const int kKindRole = Qt::UserRole + 4;
const int kCodeRole = Qt::UserRole + 8;

QString tr_(const char *key)
{
    return CInitLanguage::instance()->translate(QString::fromUtf8(key));
}

// Bounded copy into a fixed char field, always terminated.
template <size_t N>
void copyField(char (&field)[N], const QByteArray &text)
{
    const size_t n = qMin(size_t(text.size()), N - 1);
    std::memcpy(field, text.constData(), n);
    field[n] = '\0';
}

// A JSON number that is a whole 32-bit value.
bool wholeNumber(const QJsonValue &v, int *out)
{
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    if (d != double(qint64(d)) || d < -2147483648.0 || d > 2147483647.0)
        return false;
    *out = int(d);
    return true;
}

} // namespace

CDeviceAlarmOption::CDeviceAlarmOption(QWidget *parent, int)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("PlaybackOption"));
    setMinimumWidth(250);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);

    // Device group.
    auto *deviceGroup = new QFrame(this);
    deviceGroup->setObjectName(QStringLiteral("PlayBckGroup"));
    auto *deviceLayout = new QVBoxLayout(deviceGroup);
    deviceLayout->setContentsMargins(0, 0, 0, 0);
    deviceLayout->setSpacing(0);
    auto *header = new QFrame(deviceGroup);
    header->setObjectName(QStringLiteral("PlayBackTip"));
    header->setFixedHeight(22);
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(0);
    auto *title = new QLabel(header);
    title->setObjectName(QStringLiteral("PlayBackTipLabel"));
    title->setContentsMargins(10, 0, 0, 0);
    headerLayout->addWidget(title);
    deviceLayout->addWidget(header);
    m_filterWidget = new FilterWidget(deviceGroup, 1);
    deviceLayout->addWidget(m_filterWidget);
    m_treeView = new CMyFilterTreeView(deviceGroup);
    m_treeView->setStyleSheet(QStringLiteral("QTreeView{border:0px;}QHeaderView::section{height:22px;}"));
    m_treeView->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_treeView->setUniformRowHeights(true);
    deviceLayout->addWidget(m_treeView);
    layout->addWidget(deviceGroup);
    connect(m_filterWidget, &FilterWidget::filterChanged, this, &CDeviceAlarmOption::onFilterChanged);
    connect(this, &CDeviceAlarmOption::filterChanged, m_treeView, &CMyFilterTreeView::searchActived);
    CClient *client = CClient::instance();
    m_treeView->setModel(client->playbackTreeModel());
    m_treeView->expand();

    // Option group.
    auto *optionGroup = new QFrame(this);
    optionGroup->setObjectName(QStringLiteral("PlayBckGroup"));
    auto *optionLayout = new QVBoxLayout(optionGroup);
    optionLayout->setContentsMargins(0, 0, 0, 0);
    optionLayout->setSpacing(1);
    auto *optionHeader = new QFrame(optionGroup);
    optionHeader->setObjectName(QStringLiteral("PlayBackTip"));
    optionHeader->setFixedHeight(22);
    optionLayout->addWidget(optionHeader);
    auto *grid = new QWidget(optionGroup);
    auto *g = new QGridLayout(grid);
    g->setContentsMargins(6, 2, 6, 4);
    const char *labels[] = {LANGKEY("DeviceAlarm.RecordSource"), LANGKEY("Playback.Type"),
                            LANGKEY("Playback.Date"), LANGKEY("Playback.begintime"),
                            LANGKEY("Playback.endtime")};
    m_cmbSource = new QComboBox(grid);
    m_cmbType = new QComboBox(grid);
    m_dateEdit = new QDateEdit(QDate::currentDate(), grid);
    m_dateEdit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_beginTimeEdit = new QTimeEdit(QTime(0, 0, 0), grid);
    m_endTimeEdit = new QTimeEdit(QTime(23, 59, 59), grid);
    m_beginTimeEdit->setDisplayFormat(QStringLiteral("hh:mm:ss"));
    m_endTimeEdit->setDisplayFormat(QStringLiteral("hh:mm:ss"));
    QWidget *controls[] = {m_cmbSource, m_cmbType, m_dateEdit, m_beginTimeEdit, m_endTimeEdit};
    for (int row = 0; row < 5; ++row) {
        auto *label = new QLabel(tr_(labels[row]), grid);
        g->addWidget(label, row, 0, Qt::AlignHCenter);
        g->addWidget(controls[row], row, 1, 1, 2);
    }
    m_btnSearch = new QToolButton(grid);
    m_btnSearch->setFixedHeight(22);
    m_btnSearch->setAutoRaise(true);
    m_btnSearch->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_btnSearch->setText(tr_(LANGKEY("Playback.Search")));
    g->addWidget(m_btnSearch, 5, 1);
    optionLayout->addWidget(grid);
    layout->addWidget(optionGroup);

    m_cmbSource->addItem(tr_(LANGKEY("Picture.Platform")), 0);
    m_cmbSource->addItem(tr_(LANGKEY("Picture.Device")), 1);
    const struct { const char *key; int code; } types[] = {
        {LANGKEY("Log.Dynamic Detect"), 3}, {LANGKEY("Log.Human Detect"), 11},
        {LANGKEY("Log.OutAlarm"), 2},       {LANGKEY("Log.VideoLose"), 1},
        {LANGKEY("Log.VideoCover"), 4},     {LANGKEY("Log.Analyze"), 7}};
    for (const auto &t : types)
        m_cmbType->addItem(tr_(t.key), t.code);
    title->setText(tr_(LANGKEY("Playback.Device")));

    connect(m_btnSearch, &QToolButton::clicked, this, &CDeviceAlarmOption::onSearched);
    connect(m_treeView, &QTreeView::clicked, this, &CDeviceAlarmOption::onClickTree);
    if (!client->isOldServer()) {
        connect(m_treeView, &CMyFilterTreeView::rightClicked, this,
                &CDeviceAlarmOption::onDeviceTreeRightClicked);
        connect(m_treeView, &QTreeView::doubleClicked, this,
                &CDeviceAlarmOption::onDeviceTreeDoubleClicked);
    }
    connect(client, &CClient::expand, m_treeView, QOverload<>::of(&CMyFilterTreeView::expand));
    connect(client, &CClient::cmsServerStatus, this, &CDeviceAlarmOption::onCmsServerStatus);
    connect(this, &CDeviceAlarmOption::Expand, this, &CDeviceAlarmOption::onExpanded);
}

CDeviceAlarmOption::~CDeviceAlarmOption() = default;

void CDeviceAlarmOption::warn(const QString &key)
{
    ModalSeam::messageBox(QMessageBox::Warning, tr_(LANGKEY("System.Prompt")),
                          CInitLanguage::instance()->translate(key), QMessageBox::Ok, this);
}

void CDeviceAlarmOption::onClickTree(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const int kind = index.data(kKindRole).toInt();
    if (kind != 3 && kind != 4 && kind != 5)
        return;
    const int state = index.data(Qt::CheckStateRole).toInt();
    const int at = m_checkedIndexes.indexOf(QPersistentModelIndex(index));
    if (at >= 0) {
        if (state == Qt::Unchecked)
            m_checkedIndexes.removeAt(at);
        return;
    }
    if (state != Qt::Checked)
        return;
    const int limit = CGlobalRegistry::instance()->m_multiPlay ? 4 : 1;
    if (m_checkedIndexes.size() < limit) {
        m_checkedIndexes.append(index);
        return;
    }
    QAbstractItemModel *model = m_treeView->model();
    if (limit == 1) {
        const QModelIndex old = m_checkedIndexes.first();
        if (old != index && model->hasIndex(old.row(), old.column(), old.parent()))
            model->setData(old, Qt::Unchecked, Qt::CheckStateRole);
        m_checkedIndexes[0] = index;
        return;
    }
    model->setData(index, Qt::Unchecked, Qt::CheckStateRole);
    warn(QStringLiteral(LANGKEY("Tip.You can only add 4 channels to the list!")));
}

void CDeviceAlarmOption::uncheckAll()
{
    QAbstractItemModel *model = m_treeView->model();
    for (const QPersistentModelIndex &index : qAsConst(m_checkedIndexes))
        if (index.isValid())
            model->setData(index, Qt::Unchecked, Qt::CheckStateRole);
    m_checkedIndexes.clear();
}

void CDeviceAlarmOption::onFilterChanged(const QString &strFilter)
{
    uncheckAll();
    emit filterChanged(strFilter);
}

void CDeviceAlarmOption::onCmsServerStatus(int status)
{
    uncheckAll();
    m_treeView->setHideAll(status == 0);
}

void CDeviceAlarmOption::onDeviceTreeDoubleClicked(const QModelIndex &index)
{
    const int kind = index.data(kKindRole).toInt();
    if (kind == 0 || kind == 1)
        emit Expand(index);
}

void CDeviceAlarmOption::onDeviceTreeRightClicked(const QModelIndex &)
{
}

void CDeviceAlarmOption::onExpanded(const QModelIndex &index)
{
    switch (index.data(kKindRole).toInt()) {
    case 1:
        CClient::instance()->loadChannels(index.data(kIdRole).toString());
        break;
    case 0:
        m_treeView->expand(index);
        CClient::instance()->loadDepartment(index.data(kCodeRole).toString());
        break;
    default:
        break;
    }
}

void CDeviceAlarmOption::onSearched()
{
    const QDateTime begin(m_dateEdit->date(), m_beginTimeEdit->time());
    const QDateTime end(m_dateEdit->date(), m_endTimeEdit->time());
    const int source = m_cmbSource->currentData().toInt();
    const int type = m_cmbType->currentData().toInt();
    setCursor(Qt::WaitCursor);
    queryAlarm(source, type, begin, end);
    unsetCursor();
}

bool CDeviceAlarmOption::parseReply(const QByteArray &text, AlarmQueryReply *reply)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        return false;
    const QJsonObject info = doc.object().value(QStringLiteral("QueryAlarmInfo")).toObject();
    const QJsonValue times = info.value(QStringLiteral("Times"));
    if (times.isArray()) {
        const QJsonArray all = times.toArray();
        QVector<int> kept;
        kept.reserve(all.size());
        for (const QJsonValue &t : all) {
            int value = 0;
            if (wholeNumber(t, &value))
                kept.append(value);
        }
        if (kept.size() == all.size()) {
            reply->times = all; // the usual case: taken whole, without copying element by element
        } else {
            qCDebug(lcRecords) << "alarm reply:" << all.size() - kept.size()
                               << "times that are not whole numbers dropped";
            for (int v : qAsConst(kept))
                reply->times.append(v);
        }
    }
    const QJsonValue id = info.value(QStringLiteral("DeviceId"));
    reply->deviceId = id.isString() ? id.toString() : QString();
    if (!wholeNumber(info.value(QStringLiteral("Channel")), &reply->channel))
        reply->channel = 0;
    if (!wholeNumber(info.value(QStringLiteral("AlarmType")), &reply->alarmType))
        reply->alarmType = 0;
    return true;
}

int CDeviceAlarmOption::queryAlarm(int source, int alarmType, const QDateTime &begin,
                                   const QDateTime &end)
{
    if (m_checkedIndexes.isEmpty()) {
        warn(QStringLiteral(LANGKEY("Tip.Playback.Please choose a channel to search.")));
        return 0;
    }
    if (!(begin < end)) {
        warn(QStringLiteral(LANGKEY("Tip.Playback.Begin time is later than end time.")));
        return 0;
    }
    if (begin < QDateTime(QDate::fromString(QStringLiteral("20000101"), QStringLiteral("yyyyMMdd")), QTime(0, 0))) {
        ModalSeam::messageBox(QMessageBox::Information, tr_(LANGKEY("System.Prompt")), tr_(LANGKEY("Tip.No Record")),
                              QMessageBox::Ok | QMessageBox::Cancel, this);
        return 0;
    }
    const QString id = m_checkedIndexes.first().data(kIdRole).toString();
    if (id.isEmpty())
        return 0;

    QString deviceId;
    int channelNumber = 0;
    if (CDevice *device = CDeviceManager::getDevice(id)) {
        CChannel *channel = device->getChannel(0, 4);
        if (!channel)
            return 0;
        deviceId = id;
        channelNumber = channel->number();
    } else {
        CChannel *channel = CDeviceManager::getChannel(id);
        CDevice *owner = channel ? channel->getDevice() : nullptr;
        if (!owner)
            return 0;
        deviceId = owner->id();
        channelNumber = channel->number();
    }

    P_Client_QueryAlarmInfo info;
    std::memset(&info, 0, sizeof info);
    copyField(info.deviceId, deviceId.toLocal8Bit());
    info.channel = channelNumber;
    info.alarmType = alarmType;
    const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    copyField(info.beginTime, begin.toString(format).toLatin1());
    copyField(info.endTime, end.toString(format).toLatin1());

    int32_t count = 120000;
    char *text = P_Client_QueryAlarm(&info, &count);
    int n = 0;
    if (text) {
        AlarmQueryReply reply;
        if (parseReply(QByteArray(text), &reply)) {
            n = reply.times.size();
            if (m_resultPanel && n > 0)
                m_resultPanel->setAlarmResult(begin, reply.deviceId, reply.channel,
                                              reply.alarmType, source, reply.times);
        } else {
            qCDebug(lcRecords) << "alarm reply is not JSON";
        }
        P_Client_DeleteBuffer(text);
    }
    if (n > 0)
        return n;
    warn(QStringLiteral(LANGKEY("Tip.AlarmNotFound")));
    return 0;
}
