#include "calarmsearchresultpanel.h"

#include "cclient.h"
#include "cdevicemanager.h"
#include "cinitlanguage.h"
#include "modalseam.h"
#include "recordslog.h"
#include "sdktime.h"
#include "skincolors.h"
#include "cnode.h"
#include "corsett.h"
#include "tablemodel.h"

#include <QCursor>
#include <QHeaderView>
#include <QLoggingCategory>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

CAlarmSearchResultPanel::RecordSliceQuery &sliceQuery()
{
    static CAlarmSearchResultPanel::RecordSliceQuery query;
    return query;
}

const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// One slice through the SDK's record query: every record's begin and end, in the order
// received; a negative result when the query cannot be opened.
int sdkRecordSlice(const QString &channelId, int source, const QDateTime &begin, const QDateTime &end,
                   QVector<AlarmRecordSpan> *records)
{
    const int query = CClient::instance()->openRecordQuery(channelId, source, 0, begin, end);
    if (query < 0)
        return query;
    P_Client_RecordInfo info;
    std::memset(&info, 0, sizeof info);
    while (CClient::nextRecord(query, &info)) {
        const QPair<QDateTime, QDateTime> span = joinTimes(info.nBegin, info.nEnd);
        const QDateTime &b = span.first, &e = span.second;
        if (b.isValid() && e.isValid())
            records->append({b.toSecsSinceEpoch(), e.toSecsSinceEpoch()});
        std::memset(&info, 0, sizeof info);
    }
    CClient::closeRecordQuery(query);
    return 0;
}

} // namespace

CAlarmSearchResultPanel::CAlarmSearchResultPanel(QWidget *parent)
    : QFrame(parent)
    , m_model(new TableModel(0, 3))
{
    setupUi(this);
    label_2->setText(CInitLanguage::text(LANGKEY("Playback.QueryChannel")) + ":");
    label_3->setText(CInitLanguage::text(LANGKEY("Playback.QueryTime")) + ":");
    label->setText(CInitLanguage::text(LANGKEY("Playback.AlarmType")) + ":");
    label_4->setText(CInitLanguage::text(LANGKEY("DeviceAlarm.RecordSource")) + ":");
    m_btnSelAll->hide();
    m_btnDownLoad->hide();
    m_btnPlayAll->setText(CInitLanguage::text(LANGKEY("Playback.Play")));
    m_btnPlayAll->hide();
    m_btnPagePre->setText(CInitLanguage::text(LANGKEY("Playback.PagePre")));
    m_btnPageNxt->setText(CInitLanguage::text(LANGKEY("Playback.PageNext")));
    connect(m_btnPagePre, &QToolButton::clicked, this, &CAlarmSearchResultPanel::onPagePre);
    connect(m_btnPageNxt, &QToolButton::clicked, this, &CAlarmSearchResultPanel::onPageNext);

    m_model->setHorizontalHeaderLabels(
        {CInitLanguage::text(LANGKEY("Playback.NO.")), CInitLanguage::text(LANGKEY("time")), CInitLanguage::text(LANGKEY("DeviceAlarm.HasRecord"))});
    QTableView *t = m_searchResultTable;
    t->setModel(m_model);
    t->setFocusPolicy(Qt::NoFocus);
    // The selected row in the skin's accent, which its text colour stands out from.
    t->setStyleSheet(QStringLiteral("QTableView::item{selection-background-color:%1}")
                         .arg(skinVariableColor(QStringLiteral("$accent"), QColor(23, 165, 230)).name()));
    t->setAlternatingRowColors(true);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    t->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    t->setTextElideMode(Qt::ElideMiddle);
    t->setMouseTracking(true);
    t->verticalHeader()->hide();
    t->verticalHeader()->setDefaultSectionSize(25);
    QHeaderView *h = t->horizontalHeader();
    h->setHighlightSections(false);
    h->setStretchLastSection(true);
    h->setDefaultSectionSize(40);
    h->setMinimumSectionSize(40);
    fitColumns();
    connect(t, &QTableView::entered, this, &CAlarmSearchResultPanel::showTooltip);
}

CAlarmSearchResultPanel::~CAlarmSearchResultPanel()
{
    delete m_model;
}

void CAlarmSearchResultPanel::setRecordSliceQuery(const RecordSliceQuery &query)
{
    sliceQuery() = query;
}

QString CAlarmSearchResultPanel::alarmTypeText(int code)
{
    switch (code) {
    case 1:
        return CInitLanguage::text(LANGKEY("Log.VideoLose"));
    case 2:
        return CInitLanguage::text(LANGKEY("Log.OutAlarm"));
    case 3:
        return CInitLanguage::text(LANGKEY("Log.Dynamic Detect"));
    case 4:
        return CInitLanguage::text(LANGKEY("Log.VideoCover"));
    case 7:
        return CInitLanguage::text(LANGKEY("Log.Analyze"));
    case 11:
        return CInitLanguage::text(LANGKEY("Log.Human Detect"));
    default:
        return QStringLiteral("Unknow Alarm");
    }
}

void CAlarmSearchResultPanel::setAlarmResult(const QDateTime &begin, const QString &deviceId,
                                             int channel, int alarmType, int source,
                                             const QJsonArray &times)
{
    m_deviceId = deviceId;
    m_channel = channel;
    m_alarmType = alarmType;
    m_recordSource = source;
    m_times.clear();
    m_times.reserve(times.size());
    for (const QJsonValue &v : times) {
        // Whole seconds as the reply reader keeps them; anything beyond is no time.
        const double d = v.toDouble();
        if (std::abs(d) <= 9007199254740992.0)
            m_times.append(qint64(d));
    }

    CClient *client = CClient::instance();
    m_channelId = client->getChannelId(deviceId, channel, 4);
    if (m_channelId.isEmpty())
        m_channelId = client->getChannelId(deviceId, channel, 5);

    m_lbAlarmType->setText(alarmTypeText(alarmType));
    m_lbChannel->setText(m_channelId);
    m_lbTime->setText(begin.date().toString(QStringLiteral("yyyy-MM-dd")));
    m_lbRecordSource->setText(source != 0 ? CInitLanguage::text(LANGKEY("Playback.device"))
                                          : CInitLanguage::text(LANGKEY("Playback.platform")));

    m_records.clear();
    int unread = 0; // slices whose records could not be looked up
    if (!m_times.isEmpty()) {
        // One record query per 4-hour slice from the earliest alarm on. Slices without an
        // alarm are skipped (they could cover nothing), and at most MaxSlices are asked, so a
        // reply spanning years cannot turn into an endless series of calls.
        QVector<qint64> sorted = m_times;
        std::sort(sorted.begin(), sorted.end());
        const qint64 earliest = sorted.first(), latest = sorted.last();
        qint64 t = earliest;
        int slices = 0;
        auto next = sorted.cbegin();
        while (t <= latest) {
            if (slices == MaxSlices) {
                qCDebug(lcRecords) << "alarm result: record queries stop after" << MaxSlices << "slices";
                break;
            }
            if (queryRecordSlice(QDateTime::fromSecsSinceEpoch(t), QDateTime::fromSecsSinceEpoch(t + SliceSeconds)) < 0)
                ++unread;
            ++slices;
            next = std::lower_bound(next, sorted.cend(), t + SliceSeconds);
            if (next == sorted.cend())
                break;
            t += (*next - t) / SliceSeconds * SliceSeconds;
        }
        std::sort(m_records.begin(), m_records.end(),
                  [](const AlarmRecordSpan &a, const AlarmRecordSpan &b) { return a.begin < b.begin; });
    }

    m_nextStart = 0;
    m_pageStart = 0;
    onPageNext();
    emit showSearchAlarmResult();
    if (unread > 0) {
        // Their rows read "No" without the records having been seen.
        QString text = CInitLanguage::text(LANGKEY("Tip.Records not looked up: %1"));
        text.replace(QLatin1String("%1"), QString::number(unread));
        ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text(LANGKEY("System.Prompt")), text,
                              QMessageBox::Ok, this);
    }
}

void CAlarmSearchResultPanel::clearAlarmResult()
{
    m_deviceId.clear();
    m_channelId.clear();
    m_channel = 0;
    m_alarmType = 0;
    m_times.clear();
    m_records.clear();
    m_nextStart = 0;
    m_pageStart = 0;
    m_model->clearRows();
    for (QLabel *label : {m_lbAlarmType, m_lbChannel, m_lbTime, m_lbRecordSource})
        label->clear();
}

int CAlarmSearchResultPanel::queryRecordSlice(const QDateTime &begin, const QDateTime &end)
{
    if (m_channelId.isEmpty())
        return -1;
    QString id = m_channelId;
    CDevice *device = CDeviceManager::getDevice(id);
    if (device && CClient::instance()->isSingleChannelDevice(id)) {
        CChannel *channel = device->getChannel(0, 4);
        if (!channel)
            return -1;
        id = channel->id();
    }
    const int before = m_records.size();
    const RecordSliceQuery &query = sliceQuery() ? sliceQuery() : sdkRecordSlice;
    if (query(id, m_recordSource, begin, end, &m_records) < 0)
        return -1;
    return m_records.size() - before;
}

bool CAlarmSearchResultPanel::hasRecordAt(qint64 t) const
{
    // Records are sorted by begin: only those that begin at or before t can cover it.
    const auto last = std::upper_bound(m_records.cbegin(), m_records.cend(), t,
                                       [](qint64 v, const AlarmRecordSpan &r) { return v < r.begin; });
    for (auto it = m_records.cbegin(); it != last; ++it)
        if (t < it->end)
            return true;
    return false;
}

void CAlarmSearchResultPanel::fillFrom(int start)
{
    m_model->clearRows();
    const int end = qMin(m_times.size(), start + int(PageSize));
    const QString yes = CInitLanguage::text(LANGKEY("b_Yes")), no = CInitLanguage::text(LANGKEY("b_No"));
    const QColor recordedColor = skinVariableColor(QStringLiteral("$positive"), textColor());
    for (int i = start; i < end; ++i) {
        const int row = i - start;
        const qint64 t = m_times.at(i);
        const bool recorded = hasRecordAt(t);
        m_model->setItemText(row, 0, QString::number(row + 1));
        m_model->setItemText(row, 1, QDateTime::fromSecsSinceEpoch(t).toString(kTimeFormat));
        m_model->item(row, 1)->setData(t, AlarmTimeRole);
        m_model->setItemText(row, 2, recorded ? yes : no);
        for (int c = 0; c < 3; ++c)
            m_model->item(row, c)->setTextAlignment(Qt::AlignCenter);
        if (recorded)
            m_model->item(row, 2)->setForeground(recordedColor);
    }
    fitColumns();
}

void CAlarmSearchResultPanel::fitColumns()
{
    // The number and the time as wide as their header and texts; the last column takes the rest.
    m_searchResultTable->resizeColumnToContents(0);
    m_searchResultTable->resizeColumnToContents(1);
    // The stretched last column never shrinks below the size it had when it began to stretch
    // (the header's default of 100 at first): it starts from its header's own width instead, so
    // that it leaves the view exactly filled rather than scrolling sideways.
    QHeaderView *header = m_searchResultTable->horizontalHeader();
    header->setStretchLastSection(false);
    header->resizeSection(2, header->sectionSizeHint(2));
    header->setStretchLastSection(true);
    // Never narrower than these columns and the last one's texts beside a scroll bar, so that a
    // larger font widens the panel instead of pushing the last column out of sight.
    QTableView *t = m_searchResultTable;
    const int last = qMax(header->sectionSizeHint(2), static_cast<QAbstractItemView *>(t)->sizeHintForColumn(2));
    t->setMinimumWidth(2 * t->frameWidth() + t->verticalScrollBar()->sizeHint().width() + t->columnWidth(0)
                       + t->columnWidth(1) + last);
}

void CAlarmSearchResultPanel::onPageNext()
{
    // On the last page there is no next one: the page stays.
    if (m_times.isEmpty() || (m_nextStart >= m_times.size() && m_model->rowCount() > 0))
        return;
    const int start = m_nextStart;
    fillFrom(start);
    const int filled = m_model->rowCount();
    m_pageStart = start;
    m_nextStart = start + filled;
}

void CAlarmSearchResultPanel::onPagePre()
{
    if (m_times.isEmpty())
        return;
    const int start = m_pageStart > PageSize ? m_pageStart - PageSize : 0;
    fillFrom(start);
    // The next page follows the one shown, also when that is the first page again.
    m_nextStart = start + m_model->rowCount();
    m_pageStart = start;
}

void CAlarmSearchResultPanel::showTooltip(const QModelIndex &)
{
    QToolTip::showText(QCursor::pos(), CInitLanguage::text(LANGKEY("DeviceAlarm.DoubleClickViewRecord")));
}
