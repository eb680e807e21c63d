#include "cwallsideadapter.h"

#include <QStandardItemModel>
#include <QTimerEvent>

#include "cclient.h"
#include "cmatrixwnd.h"
#include "cplaybackbar.h"
#include "cplaybackpanel.h"
#include "ctimepanel.h"
#include "cwallplayback.h"

namespace {
// Roles of the playback window's result rows and channel rows.
constexpr int kRoleChannel = Qt::UserRole + 2;
constexpr int kRoleKind = Qt::UserRole + 4;
constexpr int kRoleBegin = Qt::UserRole + 8;
constexpr int kRoleEnd = Qt::UserRole + 9;
} // namespace

CWallSideAdapter::CWallSideAdapter(CPlayBackPanel *window)
    : QObject(window)
    , m_playback(new CWallPlayback(window, this))
    , m_timeLine(new CTimePanel(window, 1))
{
    m_timeLine->setObjectName(QStringLiteral("TimeLine"));
    m_timeLine->setMinimumHeight(55);
    connect(m_timeLine, &CTimePanel::currentTimeChanged, m_playback, &CWallPlayback::onSetMatrixPlayPos);
    connect(m_playback, &CWallPlayback::timeLineCleared, m_timeLine, [this] { m_timeLine->clear(0); });
    connect(m_playback, &CWallPlayback::timeLineTimes, m_timeLine,
            [this](const QList<QPair<QDateTime, QDateTime>> &ranges) { m_timeLine->setTimes(0, ranges); });
    connect(m_playback, &CWallPlayback::timeLineHighlight, m_timeLine,
            [this](const QDateTime &b, const QDateTime &e) { m_timeLine->addHighlight(0, b, e); });
    connect(m_playback, &CWallPlayback::timeLineCurrent, m_timeLine,
            [this](const QDateTime &t) { m_timeLine->setCurrentTime(0, t); });
    connect(m_playback, &CWallPlayback::timeLineDay, m_timeLine, [this](const QDate &day) { m_timeLine->showDay(day); });
    // A wall window made current leaves only play, pause and stop on the window's bar.
    connect(m_playback, &CWallPlayback::wallControlsEnabled, window->controlBar(),
            &CPlayBackBar::setWallControlsEnabled);
    m_timer = startTimer(500);
}

CWallSideAdapter::~CWallSideAdapter()
{
    // Until the window first places it, the time line has no parent.
    if (m_timeLine && !m_timeLine->parent())
        delete m_timeLine.data();
}

CTimePanel *CWallSideAdapter::wallTimeLine()
{
    return m_timeLine;
}

QWidget *CWallSideAdapter::wallView()
{
    return m_playback->view();
}

bool CWallSideAdapter::enterWall()
{
    return m_playback->enterWall();
}

void CWallSideAdapter::closeAllWallPlayback()
{
    m_playback->onCloseAllMatrixPlay();
}

void CWallSideAdapter::reloadWall()
{
    m_playback->reloadWall();
}

void CWallSideAdapter::playCheckedFiles(QStandardItemModel *results, int source, int recordType)
{
    if (!results || !results->item(0, 0))
        return;
    const QStandardItem *first = results->item(0, 0);
    QList<CWallPlayback::Range> checked;
    for (int r = 0; r < results->rowCount(); ++r) {
        const QStandardItem *item = results->item(r, 0);
        if (item && item->checkState() == Qt::Checked)
            checked.append({item->data(kRoleBegin).toDateTime(), item->data(kRoleEnd).toDateTime()});
    }
    m_playback->playCheckedFiles(first->data(kRoleChannel).toString(), first->data(kRoleKind).toInt(), checked, source,
                                 recordType);
}

void CWallSideAdapter::playByTime(const QList<QModelIndex> &channels, const QDateTime &begin, const QDateTime &end,
                                  int source, int recordType)
{
    // The wall window comes first: without a free one nothing is searched or cleared.
    if (!m_playback->freeCurrentWindow() || channels.isEmpty())
        return;
    const QModelIndex row = channels.first();
    QString channel = row.data(kRoleChannel).toString();
    const int kind = row.data(kRoleKind).toInt();
    if (kind == 3)
        channel = CClient::instance()->getChannelId(channel, 0, 4);
    if (channel.isEmpty())
        return;
    m_timeLine->clear(0);
    m_timeLine->setDate(begin.date());
    // The wall's spans go onto its own time line; the facade's reports are the play windows'.
    // The count found (0 for none) or why the search did not run: a refusal's code is never
    // read as "nothing found", whatever it is.
    QList<QPair<QDateTime, QDateTime>> spans;
    const int found = CClient::instance()->collectRecordSegments(channel, begin, end, source, recordType, &spans);
    for (const auto &span : qAsConst(spans))
        addRecordTime(span.first, span.second);
    m_playback->playByTime(channel, 4, begin, end, found, m_timeLine->times(0), source, recordType);
}

void CWallSideAdapter::command(int command)
{
    m_playback->onMatrixCommanded(command);
}

void CWallSideAdapter::addRecordTime(const QDateTime &begin, const QDateTime &end)
{
    m_timeLine->addTime(0, begin, end);
}

void CWallSideAdapter::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_timer && m_playback->view() && m_playback->view()->isVisible())
        m_playback->updateWallTime();
}
