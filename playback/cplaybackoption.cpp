/*
 * Holds the playback search form: a channel tree whose ticked rows a CheckedRows list follows,
 * boxes for source, type and location, and a date with a begin and an end time. Its search,
 * play-by-time and download-by-time buttons first check the input. Search then runs through the
 * client facade; the other two emit the channels and times for the playback window to act on.
 * Location and source changes rebuild the record type list, and multi-play raises the tick limit
 * from 1 to 4.
 */
#include "cplaybackoption.h"

#include <QApplication>
#include <QMessageBox>

#include "cclient.h"
#include "clock.h"
#include "checkedrows.h"
#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "cmyfiltertreeview.h"
#include "cnode.h"
#include "doubleclickguard.h"
#include "filterwidget.h"
#include "modalseam.h"
#include "sdktime.h"
#include "textroom.h"

namespace {

// The model role that holds the department value a kind-0 tree node is loaded by.
constexpr int kRoleDepartment = Qt::UserRole + 8;

} // namespace

CPlaybackOption::CPlaybackOption(QWidget *parent)
    : QFrame(parent)
{
    setupUi(this);
    setObjectName(QStringLiteral("PlaybackOption"));
    CClient *client = CClient::instance();
    m_tree->setModel(client->playbackTreeModel());
    m_tree->expand();
    const bool matrix = client->localSettings().SupportMatrix;
    m_lbLocation->setVisible(matrix);
    m_cbLocation->setVisible(matrix);
    // A plain date: held apart from the local zone, whose gap at a midnight the clock skips
    // would move it to the day before.
    m_dateEdit->setTimeSpec(Qt::UTC);
    // The form starts on today's date from the program's clock and covers the whole day, 00:00:00
    // to 23:59:59.
    m_dateEdit->setDate(platform::clock()->now().date());
    m_timeBegin->setTime(QTime(0, 0));
    m_timeEnd->setTime(QTime::fromString(QStringLiteral("23:59:59"), QStringLiteral("hh:mm:ss")));

    m_cbSource->addItem(CInitLanguage::text(LANGKEY("Playback.platform")), 0);
    m_cbSource->addItem(CInitLanguage::text(LANGKEY("Playback.device")), 1);
    m_cbLocation->addItem(CInitLanguage::text(LANGKEY("Local")));
    m_cbLocation->addItem(CInitLanguage::text(LANGKEY("TV Wall")));
    // This runs before the source box's signal is connected, so it builds the platform type list
    // directly for the first source.
    onSourceTypeChanged(0);

    m_lbDevice->setText(CInitLanguage::text(LANGKEY("Playback.Device")));
    m_lbDevice->setContentsMargins(10, 0, 0, 0);
    m_lbMulty->setText(CInitLanguage::text(LANGKEY("Playback.MultiPlay enable")));
    m_lbLocation->setText(CInitLanguage::text(LANGKEY("Playback.Location")));
    m_lbSource->setText(CInitLanguage::text(LANGKEY("Playback.Source")));
    m_lbType->setText(CInitLanguage::text(LANGKEY("Playback.Type")));
    m_lbDate->setText(CInitLanguage::text(LANGKEY("Playback.Date")));
    m_lbBegin->setText(CInitLanguage::text(LANGKEY("Playback.begintime")));
    m_lbEnd->setText(CInitLanguage::text(LANGKEY("Playback.endtime")));
    m_btnSearch->setText(CInitLanguage::text(LANGKEY("Playback.Search")));
    m_btnTimeSearch->setText(CInitLanguage::text(LANGKEY("Plaback.TimeSearch")));
    m_btnDownloadByTime->setText(CInitLanguage::text(LANGKEY("Playback.DownloadByTime")));
    // 22 px high, or what the texts need in the skin's font (120 or 144 DPI).
    for (QToolButton *button : {m_btnSearch, m_btnTimeSearch, m_btnDownloadByTime})
        keepTextRoom(button, Qt::Vertical);
    // The box alone (its text is the label beside it): 14 x 13, or what its grown box needs.
    keepTextRoom(m_chkMulty);

    connect(m_btnSearch, SIGNAL(clicked()), this, SLOT(onSearched()));
    connect(m_btnTimeSearch, SIGNAL(clicked()), this, SLOT(onSearchedByTime()));
    // It plays in the active window and moves it on: a double-click plays once.
    DoubleClickGuard::install(m_btnTimeSearch);
    connect(m_btnDownloadByTime, SIGNAL(clicked()), this, SLOT(onDownloadByTime()));
    // The list of ticked channels reads the boxes themselves: a click, Space, or the program.
    m_checkedChannels = new CheckedRows(m_tree->model(), this);
    m_checkedChannels->setAccepts([](const QModelIndex &index) {
        const int kind = index.data(NodeKindRole).toInt();
        // Only rows of kind 3, 4 or 5 count as channels; ticks on any other row stay out of the
        // list.
        return kind == 3 || kind == 4 || kind == 5;
    });
    // The limit is read again at each tick: 4 with multi-play on, else 1, and a refusal is
    // answered with a warning.
    m_checkedChannels->setLimit([] { return CGlobalRegistry::instance()->m_multiPlay ? 4 : 1; });
    // A row the organisation puts back keeps its place: multi-play fills windows in tick order.
    m_checkedChannels->setKey([](const QModelIndex &index) {
        // The key joins the node id and kind with a slash, so id "12" of kind 3 gives "12/3", and
        // the same id under two kinds stays two rows.
        return index.data(NodeIdRole).toString() + QLatin1Char('/') + index.data(NodeKindRole).toString();
    });
    connect(m_checkedChannels, &CheckedRows::refused, this,
            [this] { warn(LANGKEY("Tip.You can only add 4 channels to the list!")); });
    // Double-click loading of tree branches is wired only when the server is not an old one.
    if (!client->isOldServer())
        connect(m_tree, SIGNAL(doubleClicked(QModelIndex)), this, SLOT(onDeviceTreeDoubleClicked(QModelIndex)));
    connect(m_chkMulty, SIGNAL(clicked(bool)), this, SLOT(OnMultyPlay(bool)));
    connect(m_cbSource, SIGNAL(currentIndexChanged(int)), this, SLOT(onSourceTypeChanged(int)));
    connect(m_cbType, SIGNAL(currentIndexChanged(int)), this, SLOT(onRecordTypeChanged(int)));
    connect(m_cbLocation, SIGNAL(currentIndexChanged(int)), this, SLOT(onLocationTypeChanged(int)));
    connect(client, SIGNAL(cmsServerStatus(int)), this, SLOT(onCmsServerStatus(int)));
    connect(this, SIGNAL(Expand(QModelIndex)), this, SLOT(onExpanded(QModelIndex)));
    connect(m_filter, SIGNAL(filterChanged(QString)), this, SLOT(onFilterChanged(QString)));
    connect(this, SIGNAL(filterChanged(QString)), m_tree, SLOT(searchActived(QString)));
    connect(client, SIGNAL(expand()), m_tree, SLOT(expand()));
}

QList<QModelIndex> CPlaybackOption::checkedChannels() const
{
    return m_checkedChannels->rows();
}

QModelIndex CPlaybackOption::checkedChannel(const QString &id, int kind) const
{
    // This is a linear search over the ticked rows: the first row with both an equal id and an
    // equal kind wins, and an invalid index means none matched.
    for (const QModelIndex &i : m_checkedChannels->rows())
        if (i.data(NodeIdRole).toString() == id && i.data(NodeKindRole).toInt() == kind)
            return i;
    return QModelIndex();
}

void CPlaybackOption::uncheckChannels()
{
    m_checkedChannels->uncheckAll();
}

void CPlaybackOption::setLocation(int index)
{
    m_cbLocation->setCurrentIndex(index);
}

QDateTime CPlaybackOption::beginTime() const
{
    return existingLocalTime(m_dateEdit->date(), m_timeBegin->time());
}

QDateTime CPlaybackOption::endTime() const
{
    return existingLocalTime(m_dateEdit->date(), m_timeEnd->time(), beginTime());
}

int CPlaybackOption::recordSource() const
{
    // Reads the data given at addItem: 0 for platform, 1 for device.
    return m_cbSource->currentData(Qt::UserRole).toInt();
}

int CPlaybackOption::recordType() const
{
    return m_cbType->currentData(Qt::UserRole).toInt();
}

QList<int> CPlaybackOption::recordTypes() const
{
    QList<int> out;
    // Returns every type's value in list order, as built for the current source and location.
    for (int i = 0; i < m_cbType->count(); ++i)
        out << m_cbType->itemData(i, Qt::UserRole).toInt();
    return out;
}

void CPlaybackOption::addType(int value, const char *key)
{
    m_cbType->addItem(CInitLanguage::text(key), value);
}

void CPlaybackOption::onSourceTypeChanged(int index)
{
    m_cbType->clear();
    addType(0, LANGKEY("Playback.AllRecord"));
    addType(16, LANGKEY("Playback.GeneralRecord"));
    addType(1, LANGKEY("Playback.AlarmRecord"));
    addType(2, LANGKEY("Playback.MotionRecord"));
    addType(3, LANGKEY("Playback.HumanRecord"));
    // On the TV wall (location 1) only the five common types remain.
    if (m_cbLocation->currentIndex() == 1)
        return;
    // Device sources add the manual, invasion, stranded and face types and re-enable download by
    // time unless multi-play is on; platform sources add the video loss, cover and analysis types.
    if (index == 1) {
        addType(17, LANGKEY("Playback.ManualRecord"));
        addType(8, LANGKEY("Playback.InvasionRecord"));
        addType(9, LANGKEY("Playback.StrandedRecord"));
        addType(10, LANGKEY("Playback.FaceRecord"));
        m_btnDownloadByTime->setEnabled(!m_chkMulty->isChecked());
    } else {
        addType(6, LANGKEY("Playback.VideoLoseRecord"));
        addType(4, LANGKEY("Playback.VideoCoverRecord"));
        addType(5, LANGKEY("Playback.VideoAnalyzeRecord"));
    }
    m_cbType->setCurrentIndex(0);
}

void CPlaybackOption::onLocationTypeChanged(int index)
{
    // The multi-play box shows only for local playback.
    m_chkMulty->setVisible(index == 0);
    m_lbMulty->setVisible(index == 0);
    if (index == 0) {
        onSourceTypeChanged(m_cbSource->currentIndex());
    } else {
        // The wall plays one channel: multi-play ends with its box, so that the box never shows
        // off while the channels are still taken four at a time.
        if (m_chkMulty->isChecked()) {
            m_chkMulty->setChecked(false);
            OnMultyPlay(false);
        }
        m_cbType->clear();
        addType(0, LANGKEY("Playback.AllRecord"));
        addType(1, LANGKEY("Playback.AlarmRecord"));
        addType(2, LANGKEY("Playback.MotionRecord"));
        addType(16, LANGKEY("Playback.GeneralRecord"));
    }
    // Emitted last, after multi-play is off and the types are rebuilt for the new location.
    emit locationChanged(index);
}

void CPlaybackOption::onRecordTypeChanged(int)
{
    m_btnTimeSearch->setEnabled(true);
    // Any type change re-enables both time buttons, with download enabled only while multi-play is
    // off.
    m_btnDownloadByTime->setEnabled(!m_chkMulty->isChecked());
}

void CPlaybackOption::OnMultyPlay(bool checked)
{
    m_btnDownloadByTime->setEnabled(!checked);
    // Switching multi-play clears every tick, so a list built under a limit of 4 never outlives a
    // new limit of 1.
    uncheckChannels();
    emit multyPlay(checked);
}

void CPlaybackOption::onClickTree(QModelIndex)
{
    // The box a click changed reached the list through the model already.
}

void CPlaybackOption::warn(const char *key)
{
    ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text(LANGKEY("System.Prompt")), CInitLanguage::text(key),
                          QMessageBox::Ok, this);
}

bool CPlaybackOption::checkInput()
{
    // The input needs at least one ticked channel and a begin strictly before the end; each
    // failure shows one warning and stops.
    if (checkedChannels().isEmpty()) {
        warn(LANGKEY("Tip.Playback.Please choose a channel to search."));
        return false;
    }
    if (beginTime() >= endTime()) {
        warn(LANGKEY("Tip.Playback.Begin time is later than end time."));
        return false;
    }
    return true;
}

void CPlaybackOption::onSearched()
{
    if (!checkInput())
        return;
    const QDateTime begin = beginTime(), end = endTime();
    // A begin before 2000-01-01 00:00 shows "no record" and searches nothing, whichever button is
    // pressed.
    if (begin < QDateTime(QDate::fromString(QStringLiteral("20000101"), QStringLiteral("yyyyMMdd")), QTime(0, 0))) {
        ModalSeam::messageBox(QMessageBox::Information, CInitLanguage::text(LANGKEY("System.Prompt")),
                              CInitLanguage::text(LANGKEY("Tip.No Record")), QMessageBox::Ok | QMessageBox::Cancel, this);
        return;
    }
    const int source = recordSource(), type = recordType();
    // The wait cursor covers the blocking search call and is restored before the result is looked
    // at.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int result = CClient::instance()->searchRecordFiles(checkedChannels(), begin, end, source, type);
    QApplication::restoreOverrideCursor();
    // A search refused at a later channel keeps the first channel's rows: they are this search's,
    // and the window names and plays them as such.
    if (result == -1 && CClient::instance()->recordModel()->rowCount() == 0)
        return;
    // The search lists the records of the first checked channel: the label names that one.
    const QStringList labels{
        checkedChannels().value(0).data(NodeIdRole).toString(),
        CInitLanguage::text(LANGKEY("%1-%2")).arg(begin.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")),
                                        end.toString(QStringLiteral("hh:mm:ss")))};
    // Sends the form's date with the labels: the range label gives the begin in full but the end
    // as a time only, since both fall on the form's one date.
    emit searched(m_dateEdit->date(), source, type, labels, true);
}

void CPlaybackOption::onSearchedByTime()
{
    if (!checkInput())
        return;
    // Keeps the list as it was emitted; later ticks change only the live list.
    m_emitted = checkedChannels();
    emit playByTime(m_emitted, beginTime(), endTime(), recordSource(), recordType());
}

void CPlaybackOption::onDownloadByTime()
{
    if (!checkInput())
        return;
    const int source = recordSource(), type = recordType();
    const QList<QModelIndex> checked = checkedChannels();
    // Download by time takes exactly one channel; with more, nothing happens and no warning is
    // shown.
    if (checked.size() != 1)
        return;
    // A negative answer from hasRecords stops the download before anything is emitted.
    if (CClient::instance()->hasRecords(checked.first(), beginTime(), endTime(), source, type) < 0)
        return;
    m_emitted = checkedChannels();
    emit downloadByTime(m_emitted, beginTime(), endTime(), source, type);
}

void CPlaybackOption::onFilterChanged(QString text)
{
    // A new filter clears every tick first, so rows the filter hides cannot stay in the list.
    uncheckChannels();
    emit filterChanged(text);
}

void CPlaybackOption::onDeviceTreeDoubleClicked(QModelIndex index)
{
    const int kind = index.data(NodeKindRole).toInt();
    // Only kinds 0 and 1 are branches that load on double-click; other kinds and invalid indexes
    // are ignored.
    if (!index.isValid() || (kind != 0 && kind != 1))
        return;
    // Emits the view's own collapsed or expanded signal for the opposite of its current state
    // without changing the view; the loading itself goes through Expand.
    if (m_tree->isExpanded(index))
        emit m_tree->collapsed(index);
    else
        emit m_tree->expanded(index);
    emit Expand(index);
}

void CPlaybackOption::onExpanded(QModelIndex index)
{
    const int kind = index.data(NodeKindRole).toInt();
    // Kind 1 loads the channels of its id; kind 0 expands its row and loads the department stored
    // under kRoleDepartment.
    if (kind == 1) {
        CClient::instance()->loadChannels(index.data(NodeIdRole).toString());
    } else if (kind == 0) {
        m_tree->expand(index);
        CClient::instance()->loadDepartment(index.data(kRoleDepartment).toString());
    }
}

void CPlaybackOption::onCmsServerStatus(int status)
{
    uncheckChannels();
    // A status of 0 hides the whole tree, and any status change clears every tick.
    m_tree->setHideAll(status == 0);
}
