/*
 * Builds the panel every record query tab shares: a device tree over a proxy that keeps its own
 * ticks, a filter box that feeds the tree's search, and a grid of source, type, date and time
 * editors whose search button calls the subclass's onSearched. Ticked rows are tracked by
 * CheckedRows, which accepts only rows of kind 3, 4 or 5 and allows four while multi-play is on,
 * otherwise one. A subclass's search normally calls inputsAccepted with beginTime and endTime,
 * then resolveFirstChecked to turn the first ticked row into a device and channel. A filter change
 * or a server status change clears every tick first.
 */
#include "crecordqueryoption.h"

#include "cclient.h"
#include "cdevicemanager.h"
#include "cerrormessager.h"
#include "clock.h"
#include "checkedrows.h"
#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "cmyfiltertreeview.h"
#include "cnode.h"
#include "filterwidget.h"
#include "modalseam.h"
#include "ownticksmodel.h"
#include "sdktime.h"
#include "textroom.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMap>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Roles read from the tree's items: the node id, the node kind, and the code a kind 0 row loads
// its department by.
const int kIdRole = Qt::UserRole + 2;
const int kKindRole = Qt::UserRole + 4;
const int kCodeRole = Qt::UserRole + 8;

} // namespace

QString CRecordQueryOption::translated(const char *key)
{
    // Each key is translated when asked for, so text follows the language current at that moment.
    return CInitLanguage::instance()->translate(QString::fromUtf8(key));
}

CRecordQueryOption::CRecordQueryOption(QWidget *parent, const char *sourceLabelKey)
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
    // Filter text passes through onFilterChanged, which clears the ticks before the tree is asked
    // to search with it.
    connect(m_filterWidget, &FilterWidget::filterChanged, this, &CRecordQueryOption::onFilterChanged);
    connect(this, &CRecordQueryOption::filterChanged, m_treeView, &CMyFilterTreeView::searchActived);
    CClient *client = CClient::instance();
    // The tree of the playback page, with ticks of this panel's own.
    m_treeView->setModel(new OwnTicksModel(client->playbackTreeModel(), this));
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
    // This array and the controls array below are paired by row, and the loop runs over exactly
    // five rows: a new row needs an entry in both and a higher loop bound.
    const char *labels[] = {sourceLabelKey, LANGKEY("Playback.Type"), LANGKEY("Playback.Date"),
                            LANGKEY("Playback.begintime"), LANGKEY("Playback.endtime")};
    m_cmbSource = new QComboBox(grid);
    m_cmbType = new QComboBox(grid);
    // A plain date: held apart from the local zone, whose gap at a midnight the clock skips
    // would move it to the day before.
    m_dateEdit = new QDateEdit(grid);
    m_dateEdit->setTimeSpec(Qt::UTC);
    // Today's date, taken from the platform clock.
    m_dateEdit->setDate(platform::clock()->now().date());
    m_dateEdit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_beginTimeEdit = new QTimeEdit(QTime(0, 0, 0), grid);
    m_endTimeEdit = new QTimeEdit(QTime(23, 59, 59), grid);
    m_beginTimeEdit->setDisplayFormat(QStringLiteral("hh:mm:ss"));
    m_endTimeEdit->setDisplayFormat(QStringLiteral("hh:mm:ss"));
    QWidget *controls[] = {m_cmbSource, m_cmbType, m_dateEdit, m_beginTimeEdit, m_endTimeEdit};
    for (int row = 0; row < 5; ++row) {
        auto *label = new QLabel(translated(labels[row]), grid);
        g->addWidget(label, row, 0, Qt::AlignHCenter);
        // Each control spans columns 1 and 2; the search button added below takes only column 1 of
        // row 5.
        g->addWidget(controls[row], row, 1, 1, 2);
    }
    m_btnSearch = new QToolButton(grid);
    m_btnSearch->setFixedHeight(22);
    m_btnSearch->setAutoRaise(true);
    m_btnSearch->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_btnSearch->setText(translated(LANGKEY("Playback.Search")));
    keepTextRoom(m_btnSearch, Qt::Vertical);
    g->addWidget(m_btnSearch, 5, 1);
    optionLayout->addWidget(grid);
    layout->addWidget(optionGroup);
    title->setText(translated(LANGKEY("Playback.Device")));

    connect(m_btnSearch, &QToolButton::clicked, this, &CRecordQueryOption::onSearched);
    // The list of ticked channels reads the boxes themselves: a click, Space, or the program.
    m_checkedIndexes = new CheckedRows(m_treeView->model(), this);
    // Only rows of kind 3, 4 or 5 can count as ticked; rows of kinds 0 and 1, which are expanded
    // and loaded instead, never enter the list.
    m_checkedIndexes->setAccepts([](const QModelIndex &index) {
        const int kind = index.data(kKindRole).toInt();
        return kind == 3 || kind == 4 || kind == 5;
    });
    // Given as a function rather than a number, so the registry's multi-play flag is read each
    // time CheckedRows calls it instead of being fixed here.
    m_checkedIndexes->setLimit([] { return CGlobalRegistry::instance()->m_multiPlay ? 4 : 1; });
    // Rows are told apart by id and kind together, e.g. "A12/3", so one id seen under two kinds
    // counts as two rows.
    m_checkedIndexes->setKey([](const QModelIndex &index) {
        return index.data(kIdRole).toString() + QLatin1Char('/') + index.data(kKindRole).toString();
    });
    connect(m_checkedIndexes, &CheckedRows::refused, this,
            [this] { warn(QStringLiteral(LANGKEY("Tip.You can only add 4 channels to the list!"))); });
    // Double-click expansion and the right-click handler are connected only when the server is not
    // the old kind.
    if (!client->isOldServer()) {
        connect(m_treeView, &CMyFilterTreeView::rightClicked, this,
                &CRecordQueryOption::onDeviceTreeRightClicked);
        connect(m_treeView, &QTreeView::doubleClicked, this,
                &CRecordQueryOption::onDeviceTreeDoubleClicked);
    }
    // The no-argument expand overload is chosen, so the client's signal expands the whole tree.
    connect(client, &CClient::expand, m_treeView, QOverload<>::of(&CMyFilterTreeView::expand));
    connect(client, &CClient::cmsServerStatus, this, &CRecordQueryOption::onCmsServerStatus);
    // Double clicks reach onExpanded through this signal, so any other sender of Expand loads
    // nodes in the same way.
    connect(this, &CRecordQueryOption::Expand, this, &CRecordQueryOption::onExpanded);
}

CRecordQueryOption::~CRecordQueryOption() = default;

QList<QModelIndex> CRecordQueryOption::checkedIndexes() const
{
    // Rows come in the order they were ticked; resolveFirstChecked relies on the first of them.
    return m_checkedIndexes->rows();
}

void CRecordQueryOption::warn(const QString &key)
{
    // The key is translated here, so callers pass the untranslated key itself.
    ModalSeam::messageBox(QMessageBox::Warning, translated(LANGKEY("System.Prompt")),
                          CInitLanguage::instance()->translate(key), QMessageBox::Ok, this);
}

// For code 0 only the refusal text; with a reason, "refusal: reason (code)"; with none found, e.g.
// code 17, the refusal text followed by " (17)".
QString CRecordQueryOption::refusalText(int code)
{
    const QString text = translated(LANGKEY("Tip.Query refused"));
    if (code == 0)
        return text;
    QString reason;
    // The reasons the record search by file gives for the same codes.
    if (const char *key = CClient::queryRefusalKey(code)) {
        reason = translated(key);
    } else {
        // Numbered SDK errors ("errors.ini") name their text key; others only their number.
        const QString known = CErrorMessager::instance()->errorText(code);
        // The error messager gives back the bare number when it knows no text for the code, and
        // then no reason is added.
        if (known != QString::number(code))
            reason = CInitLanguage::instance()->translate(known);
    }
    return reason.isEmpty() ? QStringLiteral("%1 (%2)").arg(text, QString::number(code))
                            : QStringLiteral("%1: %2 (%3)").arg(text, reason, QString::number(code));
}

void CRecordQueryOption::warnRefused(int code)
{
    ModalSeam::messageBox(QMessageBox::Warning, translated(LANGKEY("System.Prompt")), refusalText(code),
                          QMessageBox::Ok, this);
}

// Kept as a slot so connections to it stay valid; ticks no longer come through here.
void CRecordQueryOption::onClickTree(const QModelIndex &)
{
    // The box a click changed reached the list through the model already.
}

void CRecordQueryOption::uncheckAll()
{
    m_checkedIndexes->uncheckAll();
}

void CRecordQueryOption::onFilterChanged(const QString &strFilter)
{
    // Ticks are cleared before the tree filters, so no row the filter hides can stay ticked.
    uncheckAll();
    emit filterChanged(strFilter);
}

void CRecordQueryOption::onCmsServerStatus(int status)
{
    uncheckAll();
    // Status 0 hides the whole tree; any other status shows it again.
    m_treeView->setHideAll(status == 0);
}

void CRecordQueryOption::onDeviceTreeDoubleClicked(const QModelIndex &index)
{
    const int kind = index.data(kKindRole).toInt();
    // Only department and device nodes (kinds 0 and 1) expand on a double click; channels do
    // nothing.
    if (kind == 0 || kind == 1)
        emit Expand(index);
}

void CRecordQueryOption::onDeviceTreeRightClicked(const QModelIndex &)
{
}

void CRecordQueryOption::onExpanded(const QModelIndex &index)
{
    // Kind 1 loads its channels by id without being expanded here; kind 0 is expanded first and
    // then loads its department by code.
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

QDateTime CRecordQueryOption::beginTime() const
{
    return existingLocalTime(m_dateEdit->date(), m_beginTimeEdit->time());
}

QDateTime CRecordQueryOption::endTime() const
{
    return existingLocalTime(m_dateEdit->date(), m_endTimeEdit->time(), beginTime());
}

bool CRecordQueryOption::inputsAccepted(const QDateTime &begin, const QDateTime &end)
{
    // The checks run in this order and stop at the first that fails, each with its own message.
    if (m_checkedIndexes->rows().isEmpty()) {
        warn(QStringLiteral(LANGKEY("Tip.Playback.Please choose a channel to search.")));
        return false;
    }
    // One channel is searched: with more ticked (the playback page's multi-play allows four here
    // too), the search would leave the others out without a word.
    if (m_checkedIndexes->rows().size() > 1) {
        warn(QStringLiteral(LANGKEY("Tip.please choose right channel")));
        return false;
    }
    // Written as not-less-than, so equal times are refused too: 10:00:00 to 10:00:00 fails here.
    if (!(begin < end)) {
        warn(QStringLiteral(LANGKEY("Tip.Playback.Begin time is later than end time.")));
        return false;
    }
    // The Ok or Cancel answer is ignored; the query is refused whichever button is pressed.
    if (begin < QDateTime(QDate::fromString(QStringLiteral("20000101"), QStringLiteral("yyyyMMdd")), QTime(0, 0))) {
        ModalSeam::messageBox(QMessageBox::Information, translated(LANGKEY("System.Prompt")),
                              translated(LANGKEY("Tip.No Record")), QMessageBox::Ok | QMessageBox::Cancel, this);
        return false;
    }
    return true;
}

bool CRecordQueryOption::resolveFirstChecked(QueriedNode *node) const
{
    // Only the first ticked row is resolved; any further ticks are ignored here.
    const QList<QModelIndex> checked = m_checkedIndexes->rows();
    if (checked.isEmpty())
        return false;
    const QString id = checked.first().data(kIdRole).toString();
    if (id.isEmpty())
        return false;
    // The id is tried as a device first, then as a channel; node is written only once a lookup has
    // fully succeeded, so on false it is left as it was.
    if (CDevice *device = CDeviceManager::getDevice(id)) {
        // A device shown as a single channel: its channel 0.
        CChannel *channel = device->getChannel(0, 4);
        if (!channel)
            return false;
        node->deviceId = id;
        node->channelId = channel->id();
        node->channelNumber = channel->number();
        node->displayName = device->name();
        return true;
    }
    // Otherwise the id names a channel, and its owning device supplies the device id; a channel
    // without an owner resolves to nothing.
    CChannel *channel = CDeviceManager::getChannel(id);
    CDevice *owner = channel ? channel->getDevice() : nullptr;
    if (!owner)
        return false;
    node->deviceId = owner->id();
    node->channelId = id;
    node->channelNumber = channel->number();
    node->displayName = channel->name();
    return true;
}
