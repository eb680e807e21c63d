/*
 * The device alarm window: a search tab and a result tab on the left, video windows on the right.
 * Double-clicking a result row plays a range around that alarm's time in window 0 through the
 * client. A failure that the client reports is shown only if the failing window belongs to this
 * view. A right click builds a context menu whose actions carry a menu code in their data, and
 * onMenuTriggered dispatches it to the close, capture, record or local-range handlers, which act
 * on the active window. Closing goes through stopAll, which asks every window and keeps the first
 * refusal.
 */
#include "cdevicealarm.h"

#include "calarmsearchresultpanel.h"
#include "cclient.h"
#include "cdevicealarmoption.h"
#include "cdevicemanager.h"
#include "cdownloadlist.h"
#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "cmytabwidget.h"
#include "cnode.h"
#include "cplaybackpanel.h"
#include "cplaywndinfo.h"
#include "ctitlebar.h"
#include "querywindowparts.h"
#include "cvideownd.h"

#include <QAction>
#include <QCursor>
#include <QHBoxLayout>
#include <QMenu>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

CDeviceAlarm::CDeviceAlarm(QWidget *parent)
    : QFrame(parent, queryWindowFlags())
{
    setObjectName(QStringLiteral("DeviceAlarm"));
    const QueryWindowParts parts = buildQueryWindow(this, LANGKEY("Title.DeviceAlarm"));
    m_titleBar = parts.title;
    m_leftPanel = parts.leftPanel;
    QHBoxLayout *bodyLayout = parts.bodyLayout;
    QWidget *body = m_leftPanel->parentWidget();
    m_option = new CDeviceAlarmOption(m_leftPanel, 0);
    // The result panel must be tab 1, because onShowSearchResult switches to that index.
    m_result = new CAlarmSearchResultPanel(m_leftPanel);
    m_leftPanel->addTab(CInitLanguage::text(LANGKEY("Playback.Search")), m_option);
    m_leftPanel->addTab(CInitLanguage::text(LANGKEY("Playback.Result")), m_result);
    m_leftPanel->setCurrentIndex(0);
    // The option panel fills this result panel, and its showSearchAlarmResult signal brings the
    // result tab forward.
    m_option->setResultPanel(m_result);
    m_result->m_btnSelAll->setAutoRaise(true);
    m_result->m_btnPlayAll->setAutoRaise(true);
    m_result->m_btnDownLoad->setAutoRaise(true);
    m_searchResultTable = m_result->m_searchResultTable;

    auto *videoColumn = new QVBoxLayout;
    m_videoWnd = new CVideoWnd(4, body);
    m_videoWnd->Init(2, VideoWindows, true);
    m_videoWnd->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    videoColumn->addWidget(m_videoWnd);
    bodyLayout->addLayout(videoColumn, 1);

    // The play-window records of the four windows stay in the registry for the process's life.
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    // Each window's registry record learns its position here; a handle without a record is
    // skipped.
    for (int i = 0; i < VideoWindows; ++i) {
        void *hWnd = m_videoWnd->GetWndHandle(i);
        if (CPlayWndInfo *info = hWnd ? registry->getPlaybackWndInfo(hWnd) : nullptr)
            info->m_nWndNo = i;
    }
    m_videoWnd->SetShowWndNum(1, 0);

    m_bottom = addQueryWindowBottom(this, parts.layout);

    connect(m_searchResultTable, &QTableView::doubleClicked, this, &CDeviceAlarm::onPlay);
    connect(m_videoWnd, &CVideoWnd::sig_OnRightMouseClick, this, &CDeviceAlarm::onRightClicked);
    // QOverload picks the five-argument onLocalRange: the region signal's coordinates go straight
    // to the client.
    connect(m_videoWnd, &CVideoWnd::sig_SelectRegion, this,
            QOverload<void *, QPoint, QPoint, int, int>::of(&CDeviceAlarm::onLocalRange));
    connect(m_result, &CAlarmSearchResultPanel::showSearchAlarmResult, this,
            &CDeviceAlarm::onShowSearchResult);
    // The client reports failures for any window, including those of other screens; onPlayFailed
    // filters them.
    connect(CClient::instance(), &CClient::playBackFiled, this, &CDeviceAlarm::onPlayFailed);
}

CDeviceAlarm::~CDeviceAlarm()
{
    stopAll(); // at the end of the program: nobody to tell
}

int CDeviceAlarm::currentTab() const
{
    return m_leftPanel->tabWidget()->currentIndex();
}

void CDeviceAlarm::setCurrentTab(int index)
{
    m_leftPanel->setCurrentIndex(index);
}

// Callers get null for an index outside the video windows.
void *CDeviceAlarm::videoWindowHandle(int index) const
{
    if (index < 0 || index >= VideoWindows)
        return nullptr;
    return m_videoWnd->GetWndHandle(index);
}

// Works on seconds since 1970 so local clock changes do not shift the range. With LeadSeconds 10
// and PlaySeconds 60, an alarm at second 1000 plays from 990 to 1050.
void CDeviceAlarm::playRange(const QDateTime &alarm, QDateTime *begin, QDateTime *end)
{
    const qint64 t = alarm.toSecsSinceEpoch();
    *begin = QDateTime::fromSecsSinceEpoch(t - LeadSeconds);
    *end = QDateTime::fromSecsSinceEpoch(t - LeadSeconds + PlaySeconds);
}

void CDeviceAlarm::onPlay(const QModelIndex &index)
{
    // A row without the time role has nothing to play.
    if (!index.isValid())
        return;
    // The alarm's own time, not its text read back: at a change of the clock an hour repeats.
    const QVariant time = index.sibling(index.row(), 1).data(CAlarmSearchResultPanel::AlarmTimeRole);
    if (!time.isValid())
        return;
    const QDateTime alarm = QDateTime::fromSecsSinceEpoch(time.toLongLong());
    QDateTime begin, end;
    playRange(alarm, &begin, &end);
    void *window = videoWindowHandle(0);
    // Clears a failure message left by an earlier attempt before the new request.
    m_videoWnd->SetWndMessage(window, QString());
    // The facade stops what window 0 plays once the range has something to play: a refused or
    // empty search leaves it playing, and a stop it refuses is told.
    CClient::instance()->playbackByTime(window, m_result->channelId(), 2, m_result->recordSource(), 0,
                                        begin, end);
}

void CDeviceAlarm::onPlayFailed(void *hWnd, int code)
{
    // A zero code is not a failure, and a window this video widget does not hold is left to its
    // own screen.
    if (code == 0 || !hWnd || m_videoWnd->GetWndIndex(hWnd) < 0)
        return;
    m_videoWnd->SetWndMessage(hWnd, CPlayBackPanel::failureText(code));
}

// Close all is always offered. The window entries need a registry record in a non-zero state, and
// capture and record are left out for manufacturer 2. The menu is parented to this window;
// onRightClicked deletes it.
QMenu *CDeviceAlarm::buildVideoMenu(void *hWnd)
{
    auto *menu = new QMenu(this);
    auto add = [menu](const char *key, int data) {
        QAction *action = menu->addAction(CInitLanguage::text(key));
        action->setData(data);
        return action;
    };
    add(LANGKEY("Video.CloseAllWindows"), CloseAll);
    menu->addSeparator();
    CPlayWndInfo *info = hWnd ? CGlobalRegistry::instance()->getPlaybackWndInfo(hWnd) : nullptr;
    if (!info || info->m_nState == 0)
        return menu;
    add(LANGKEY("Video.CloseWindow"), CloseWindow);
    QAction *range = add(LANGKEY("Video.LocalRange"), LocalRange);
    range->setCheckable(true);
    range->setChecked(info->m_bLocalRange);
    // A channel whose device is not in the device model keeps its snapshot and record entries.
    const CDevice *device = CDeviceManager::getDeviceOfChannel(info->m_strChannelId);
    if (device && device->manufacturer() == 2)
        return menu;
    add(LANGKEY("Video.Capture"), Capture);
    QAction *record = add(LANGKEY("Video.Record"), Record);
    record->setCheckable(true);
    record->setChecked(info->m_bRecording);
    menu->addSeparator();
    return menu;
}

void CDeviceAlarm::onRightClicked(void *hWnd)
{
    QMenu *menu = buildVideoMenu(hWnd);
    // The connection lives only while exec blocks, so a triggered action reaches this slot once.
    connect(menu, &QMenu::triggered, this, &CDeviceAlarm::onMenuTriggered);
    menu->exec(QCursor::pos());
    disconnect(menu, &QMenu::triggered, this, &CDeviceAlarm::onMenuTriggered);
    menu->deleteLater();
}

void CDeviceAlarm::onMenuTriggered(QAction *action)
{
    if (!action)
        return;
    // Each entry acts on the active window, not necessarily the one that was clicked.
    void *active = m_videoWnd->GetActiveWnd();
    switch (action->data().toInt()) {
    case CloseWindow: {
        CGlobalRegistry *registry = CGlobalRegistry::instance();
        // While windows play in sync, closing one closes all of them and ends sync mode.
        if (registry->m_syncPlaying) {
            onCloseAll();
            registry->m_syncPlaying = false;
        } else {
            onClosePlay(active);
        }
        break;
    }
    case CloseAll:
        onCloseAll();
        break;
    case Capture:
        onCapture();
        break;
    case Record:
        onRecord(action->isChecked());
        break;
    case LocalRange:
        onLocalRange(active, action->isChecked());
        break;
    default:
        break;
    }
}

// Asks every window even after a refusal. For results 0, -3, -5, 0 it returns -3, and it returns 0
// when every stop is accepted.
int CDeviceAlarm::stopAll()
{
    int refused = 0;
    for (int i = 0; i < VideoWindows; ++i) {
        const int result = CClient::instance()->stopPlayback(videoWindowHandle(i), false);
        if (result < 0 && refused == 0)
            refused = result;
    }
    return refused;
}

void CDeviceAlarm::onCloseAll()
{
    // Every window is asked; the first refusal is told once, and its window plays on.
    const int refused = stopAll();
    if (refused < 0)
        CClient::tellRefusal(LANGKEY("Tip.Playback not stopped: %1"), refused);
}

void CDeviceAlarm::onClosePlay(void *hWnd)
{
    // Without a window given, the active one is closed; with none active nothing is asked or told.
    if (!hWnd)
        hWnd = m_videoWnd->GetActiveWnd();
    const int result = hWnd ? CClient::instance()->stopPlayback(hWnd, false) : 0;
    if (result < 0)
        CClient::tellRefusal(LANGKEY("Tip.Playback not stopped: %1"), result);
}

void CDeviceAlarm::onLocalRange(void *hWnd, bool on)
{
    // An unknown handle leaves the range as it was.
    CPlayWndInfo *info = hWnd ? CGlobalRegistry::instance()->getPlayWndInfo(hWnd) : nullptr;
    if (!info)
        return;
    info->setLocalRange(on); // the window's surface follows its record
    // Turning the range off also clears it in the client with empty points and zero size.
    if (!on)
        CClient::instance()->setLocalRange(hWnd, QPoint(), QPoint(), 0, 0);
}

void CDeviceAlarm::onLocalRange(void *hWnd, QPoint start, QPoint end, int width, int height)
{
    CClient::instance()->setLocalRange(hWnd, start, end, width, height);
}

void CDeviceAlarm::onCapture()
{
    if (void *active = m_videoWnd->GetActiveWnd())
        CClient::instance()->capturePlayback(active);
}

void CDeviceAlarm::onRecord(bool on)
{
    void *active = m_videoWnd->GetActiveWnd();
    if (!active)
        return;
    // The action's checked state after the click says whether recording should start or stop.
    if (on)
        CClient::instance()->startPlaybackRecord(active);
    else
        CClient::instance()->stopPlaybackRecord(active);
}

void CDeviceAlarm::onShowSearchResult()
{
    // Tab 1 is the result panel, added second in the constructor.
    setCurrentTab(1);
}
