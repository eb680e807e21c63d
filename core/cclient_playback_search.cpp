// Record search of the facade: the search by file with its pages, the check for recordings in
// a range, and the search of recorded spans that feeds the time line.
#include "cclient.h"
#include "sdktime.h"

#include <QApplication>
#include <QDebug>
#include <QMessageBox>
#include <cstring>

#include "cdevicemanager.h"
#include "cerrormessager.h"
#include "cinitlanguage.h"
#include "cnode.h"
#include "corelog.h"
#include "modalseam.h"
#include "recordsearchresult.h"

namespace {

constexpr int kRoleBegin = Qt::UserRole + 8;
constexpr int kRoleEnd = Qt::UserRole + 9;
constexpr int kRoleChannel = Qt::UserRole + 2;
constexpr int kRoleFileName = Qt::UserRole + 20;

// Where the page after a full page begins: the end of its last recording whose end can be read
// (a device may tell one in fields no clock has). None when the page is not full, or when that
// end is not between the page's begin and the searched end.
QDateTime followingPageBegin(const QList<RecordSearchResult *> &page, int pageSize, const QDateTime &pageBegin,
                             const QDateTime &end)
{
    if (page.size() != pageSize)
        return QDateTime();
    for (int i = page.size() - 1; i >= 0; --i) {
        const QDateTime last = page.at(i)->end();
        if (!last.isValid())
            continue;
        return last > pageBegin && last < end ? last : QDateTime();
    }
    return QDateTime();
}

void showMessage(const char *key)
{
    CErrorMessager::instance()->showMessageBox(QStringLiteral("System.Prompt"), QString::fromLatin1(key), 0);
}

// The wait cursor while a query runs on the GUI thread.
class WaitCursor
{
public:
    WaitCursor()
    {
        m_on = qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
        if (m_on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor()
    {
        if (m_on)
            QApplication::restoreOverrideCursor();
    }

private:
    bool m_on = false;
};

} // namespace

// The channel a search runs on: a device shown as a single channel searches its channel 0.
QString CClient::resolveSearchChannel(const QString &id, bool *ok)
{
    *ok = false;
    if (id.isEmpty())
        return QString();
    QString channelId = id;
    if (isSingleChannelDevice(id)) {
        channelId = getChannelId(id, 0, 4);
        if (channelId.isEmpty())
            return QString();
    }
    *ok = true;
    return channelId;
}

// Opens a record query; the query handle, or the SDK's error code.
int CClient::openRecordQuery(const QString &channelId, int source, int recordType, const QDateTime &begin,
                             const QDateTime &end)
{
    auto *query = new P_Client_RecordQuery;
    std::memset(query, 0, sizeof *query);
    const QByteArray id = channelId.toLocal8Bit();
    qstrncpy(query->szChannelId, id.constData(), sizeof query->szChannelId);
    query->nSource = source;
    query->nRecordType = recordType;
    splitTime(begin, query->nBegin);
    splitTime(end, query->nEnd);
    const int handle = P_Client_QueryRecordOpen(query);
    delete query;
    return handle;
}

const char *CClient::queryRefusalKey(int code)
{
    switch (code) {
    case -200: return LANGKEY("invalid time");
    case -201: return LANGKEY("invalid source");
    case -202: return LANGKEY("invalid type");
    case -203: return LANGKEY("invalid param");
    case -204: return LANGKEY("no camera");
    case -205: return LANGKEY("no rights");
    case -206: return LANGKEY("Query record time out");
    case -207: return LANGKEY("login device failed");
    case -208: return LANGKEY("Query record failed");
    case -209: return LANGKEY("no mtss to user");
    case -211: return LANGKEY("ss exception");
    default: return nullptr;
    }
}

void CClient::closeRecordQuery(int query)
{
    const int closed = P_Client_QueryRecordClose(query);
    if (closed < 0)
        qCWarning(lcCore) << "record query" << query << "not closed:" << closed;
}

bool CClient::nextRecord(int query, P_Client_RecordInfo *info)
{
    return P_Client_QueryRecordNext(query, info) > 0;
}

void CClient::showQueryError(int code, const QString &channelName)
{
    if (code == -210) {
        // Each word is its own key (the whole text is none); the channel's name stays as it is.
        const QString text = QStringLiteral("%1:%2 %3")
                                 .arg(CInitLanguage::text(LANGKEY("Channel")), channelName,
                                      CInitLanguage::text(LANGKEY("Tip.No Record")));
        CErrorMessager::instance()->showMessageBox(QStringLiteral("System.Prompt"), text, 0);
        return;
    }
    const char *key = queryRefusalKey(code);
    showMessage(key ? key : LANGKEY("Tip.UnKnow_Error_6"));
}

bool CClient::addRecordRow(const QString &channelId, const RecordSearchResult *result, int row)
{
    if (channelId.isEmpty() || !result)
        return false;
    const QDateTime begin = result->begin();
    const QDateTime end = result->end();
    auto *number = new QStandardItem;
    number->setData(row + 1, Qt::DisplayRole);
    number->setCheckable(true);
    number->setCheckState(Qt::Unchecked);
    number->setData(begin, kRoleBegin);
    number->setData(end, kRoleEnd);
    number->setData(channelId, kRoleChannel);
    const QStringList parts = result->text().split(QLatin1Char('#'));
    if (parts.size() > 2)
        number->setData(parts.at(2), kRoleFileName);
    number->setTextAlignment(Qt::AlignCenter);
    auto *time = new QStandardItem(clockRangeText(begin, end));
    time->setTextAlignment(Qt::AlignCenter);
    const qint64 kb = result->sizeKb();
    auto *size = new QStandardItem(kb > 0 ? QString::asprintf("%.2f", double(kb) / 1024.0)
                                          : QStringLiteral("-"));
    size->setTextAlignment(Qt::AlignCenter);
    m_recordModel.insertRow(row, {number, time, size});
    return true;
}

void CClient::clearRecordList()
{
    qDeleteAll(m_recordResults);
    m_recordResults.clear();
    m_recordModel.clearRows();
}

int CClient::searchRecordFiles(const QModelIndexList &indexes, const QDateTime &begin, const QDateTime &end,
                               int source, int recordType)
{
    WaitCursor wait;
    clearRecordList();
    bool first = true;
    for (const QModelIndex &index : indexes) {
        if (!index.isValid()) {
            ModalSeam::messageBox(QMessageBox::Critical, CInitLanguage::text("System.Prompt"),
                                  CInitLanguage::text("Tip.playback model error!"), QMessageBox::Ok);
            return -1;
        }
        bool ok = false;
        const QString channelId = resolveSearchChannel(index.data(kRoleChannel).toString(), &ok);
        if (!ok)
            return -1;
        if (!requireChannelRight(channelId, P_CLIENT_RIGHT_PLAYBACK))
            return -1;
        if (!first)
            continue;
        first = false;
        m_paging = RecordPaging();
        m_paging.channelId = channelId;
        const int query = openRecordQuery(channelId, source, recordType, begin, end);
        if (query < 0) {
            showQueryError(query, CDeviceManager::getChannelFullName(channelId));
            clearRecordList();
            return -1;
        }
        P_Client_RecordInfo info;
        std::memset(&info, 0, sizeof info);
        while (nextRecord(query, &info)) {
            auto *result = new RecordSearchResult(info);
            m_recordResults.append(result);
            addRecordRow(channelId, result, m_recordResults.size() - 1);
            std::memset(&info, 0, sizeof info);
        }
        m_paging.source = source;
        m_paging.recordType = recordType;
        m_paging.pageBegin = begin;
        m_paging.end = end;
        m_paging.nextBegin = followingPageBegin(m_recordResults, recordPageSize(source), begin, end);
        m_paging.earlier.clear();
        closeRecordQuery(query);
    }
    if (m_recordResults.isEmpty())
        showMessage(LANGKEY("Tip.No Record"));
    return m_recordResults.size() - 1;
}

int CClient::hasRecords(const QModelIndex &index, const QDateTime &begin, const QDateTime &end, int source,
                        int recordType)
{
    // The check lists nothing: the list of the search by file, its ticks and its pages stay.
    WaitCursor wait;
    if (!index.isValid()) {
        ModalSeam::messageBox(QMessageBox::Critical, CInitLanguage::text("System.Prompt"), CInitLanguage::text("Tip.playback model error!"),
                              QMessageBox::Ok);
        return -1;
    }
    bool ok = false;
    const QString channelId = resolveSearchChannel(index.data(kRoleChannel).toString(), &ok);
    if (!ok)
        return -1;
    if (!requireChannelRight(channelId, P_CLIENT_RIGHT_PLAYBACK))
        return -1;
    const int query = openRecordQuery(channelId, source, recordType, begin, end);
    if (query < 0) {
        showQueryError(query, CDeviceManager::getChannelFullName(channelId));
        return -1;
    }
    P_Client_RecordInfo info;
    int count = 0;
    while (nextRecord(query, &info))
        ++count;
    closeRecordQuery(query);
    if (count > 0)
        return 0;
    showMessage(LANGKEY("Tip.No Record"));
    return -1;
}

int CClient::searchRecordSegments(const QString &id, const QDateTime &begin, const QDateTime &end, int source,
                                  int recordType, QList<QPair<QDateTime, QDateTime>> *spans)
{
    QList<QPair<QDateTime, QDateTime>> found;
    const int result = collectRecordSegments(id, begin, end, source, recordType, &found);
    if (spans)
        *spans = found;
    if (result == kSearchNotRun)
        return kSearchNotRun;
    return result < 0 ? result : result - 1;
}

int CClient::collectRecordSegments(const QString &id, const QDateTime &begin, const QDateTime &end, int source,
                                   int recordType, QList<QPair<QDateTime, QDateTime>> *found)
{
    bool ok = false;
    const QString channelId = resolveSearchChannel(id, &ok);
    if (!ok)
        return kSearchNotRun;
    if (!requireChannelRight(channelId, P_CLIENT_RIGHT_PLAYBACK))
        return kSearchNotRun;
    // Pages as the source gives them (a device 64 recordings, the platform 500): a full page has
    // a next one, from the last end on it that can be read.
    const int pageSize = recordPageSize(source);
    int count = 0;
    QDateTime from = begin;
    for (;;) {
        const int query = openRecordQuery(channelId, source, recordType, from, end);
        if (query < 0) {
            if (count == 0)
                return query;
            break;
        }
        P_Client_RecordInfo info;
        std::memset(&info, 0, sizeof info);
        int onPage = 0;
        QDateTime lastEnd;
        while (nextRecord(query, &info)) {
            ++count;
            ++onPage;
            const RecordSearchResult r(info);
            if (r.end().isValid())
                lastEnd = r.end();
            // A recording whose times cannot be read has no place on the time line.
            if (r.begin().isValid() && r.end().isValid())
                found->append(qMakePair(r.begin(), r.end()));
        }
        closeRecordQuery(query);
        // A page that ends where it began would ask the same page again.
        if (onPage < pageSize || !lastEnd.isValid() || lastEnd <= from || lastEnd >= end)
            break;
        from = lastEnd;
    }
    return count;
}

// Queries the stored search from a begin. A page with records takes the list's place and gives
// its count; an empty page leaves the list as it is and gives 0; a refused query leaves it too and
// gives the SDK's code.
int CClient::queryRecordPage(const QDateTime &begin)
{
    WaitCursor wait;
    const int query = openRecordQuery(m_paging.channelId, m_paging.source, m_paging.recordType, begin,
                                      m_paging.end);
    if (query < 0)
        return query;
    QList<RecordSearchResult *> page;
    P_Client_RecordInfo info;
    std::memset(&info, 0, sizeof info);
    while (nextRecord(query, &info)) {
        page.append(new RecordSearchResult(info));
        std::memset(&info, 0, sizeof info);
    }
    closeRecordQuery(query);
    if (page.isEmpty())
        return 0;
    clearRecordList();
    for (RecordSearchResult *result : qAsConst(page)) {
        m_recordResults.append(result);
        addRecordRow(m_paging.channelId, result, m_recordResults.size() - 1);
    }
    m_paging.nextBegin = followingPageBegin(m_recordResults, recordPageSize(m_paging.source), begin, m_paging.end);
    return m_recordResults.size();
}

// A page that cannot be fetched leaves the list and the paging at the page shown last, so that
// the next step either way starts from there (and the failed one can be tried again). 0: there is
// no such page, and nothing changed.
int CClient::nextRecordPage()
{
    if (m_paging.channelId.isEmpty() || !m_paging.nextBegin.isValid())
        return 0;
    const RecordPaging shown = m_paging;
    m_paging.earlier.append(m_paging.pageBegin);
    m_paging.pageBegin = m_paging.nextBegin;
    const int result = queryRecordPage(m_paging.pageBegin);
    if (result <= 0)
        m_paging = shown;
    if (result == 0)
        m_paging.nextBegin = QDateTime(); // nothing follows the page shown
    return result;
}

int CClient::previousRecordPage()
{
    if (m_paging.channelId.isEmpty() || m_paging.earlier.isEmpty())
        return 0;
    const RecordPaging shown = m_paging;
    const QDateTime begin = m_paging.earlier.takeLast();
    if (!begin.isValid())
        return 0;
    m_paging.pageBegin = begin;
    const int result = queryRecordPage(begin);
    if (result <= 0)
        m_paging = shown;
    return result;
}
