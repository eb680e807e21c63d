#include "cdisplaybox.h"

#include <QApplication>
#include <climits>
#include <QCloseEvent>
#include <QDesktopWidget>
#include <QScreen>
#include <QGridLayout>
#include "liveviewlog.h"

#include "cbroadcastdlg.h"
#include "cclient.h"
#include "cdevicemanager.h"
#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "cloginfodlg.h"
#include "cmonitortoolbar.h"
#include "cnode.h"
#include "cnoticebar.h"
#include "cplaywndinfo.h"
#include "cptzextendpanel.h"
#include "cvideownd.h"
#include "cvideowindow.h"
#include "qsubwidget.h"
#include "sidebar.h"
#include "liveviewhelpers.h"
#include "modalseam.h"
#include "screenplace.h"

Q_LOGGING_CATEGORY(lcLive, "client.liveview")

namespace {
// A positive decimal department id, 0 otherwise.
int departmentNumber(const QString &text)
{
    bool ok = false;
    const uint n = text.trimmed().toUInt(&ok);
    return ok && n <= uint(INT_MAX) ? int(n) : 0;
}

// Live video channel with the live-view right (kinds 4 and 5, right 1).
bool liveChannel(CNode *node)
{
    return node && node->isChannel() && node->right(1);
}

// The windows that show a channel, with the stream each has: a maximised window gives them
// back their stream at its restore.
QList<WndVideoRecord> windowsToSwitch(CChannel *ch)
{
    QList<WndVideoRecord> windows;
    for (void *w : ch->playWindows()) {
        CPlayWndInfo *r = playWndRecord(w);
        if (!r || !r->m_nPlayHandle)
            continue;
        windows.append(WndVideoRecord{w, r->m_strChannelId, r->m_nStream, r->m_nOpenType});
    }
    return windows;
}
} // namespace

CDisplayBox::CDisplayBox(QWidget *parent, bool mapMode)
    : QFrame(parent)
    , m_mapMode(mapMode)
{
    setObjectName(QStringLiteral("DisplayBox"));
    m_layout = new QGridLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->setAlignment(Qt::AlignBottom);

    CVideoWnd::SetLanguageFile(CInitLanguage::instance()->languageFile());
    CVideoWnd::SetSkinPath(CInitLanguage::instance()->skinPath());

    CGlobalRegistry *reg = CGlobalRegistry::instance();
    m_grid = new CVideoWnd(3, this);
    m_grid->Init(0, 256, true);
    m_grid->installEventFilter(this);
    // The registry's split count is the live page's: the map's box keeps its own.
    if (!m_mapMode)
        reg->m_liveSplitCount = 4;
    m_grid->SetActiveWnd(0, false);

    if (m_mapMode)
        setObjectName(QStringLiteral("MapDisplayBox"));
    CGlobalRegistry::registerObject(m_mapMode ? QStringLiteral("MapDisplay") : QStringLiteral("Display"), this);
    CGlobalRegistry::registerObject(m_mapMode ? QStringLiteral("MapDisplayBox") : QStringLiteral("DisplayBox"),
                                    m_grid);
    CGlobalRegistry::registerObject(m_mapMode ? QStringLiteral("MapMonitorWnd") : QStringLiteral("MonitorWnd"),
                                    m_grid->GetPage(0));

    m_ptzPanel = new CPTZExtendPanel(this);
    CPTZExtendPanel::setCurrent(m_ptzPanel);
    m_ptzPanel->setControlsEnabled(false);
    m_grid->SetPtzExtendPanel(m_ptzPanel);

    m_toolBar = new CMonitorToolBar(this);
    m_noticeBar = new CNoticeBar(this);
    // No log window reads the map box's entries: its bar keeps a bounded number of lines.
    if (m_mapMode)
        m_noticeBar->setLineLimit(CNoticeBar::kMapLineLimit);
    placeInLayout();
    if (!m_mapMode) {
        m_logDlg = new CLogInfoDlg(this);
        m_logDlg->hide();
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    buildFluencyMenu();

    connect(m_toolBar, SIGNAL(changeScreenCount(int)), this, SLOT(changePageNo(int)));
    // The tick follows the split shown, whoever changed it (a tour, the layout restore).
    connect(m_grid, &CVideoWnd::splitShown, m_toolBar, &CMonitorToolBar::setSplitShown);
    m_toolBar->setSplitShown(m_grid->GetShownSplit());
    // The live page's split count is what its grid shows on the page shown: a split of another
    // page counts while that page is shown, and no longer once the operator turns back.
    if (!m_mapMode)
        connect(m_grid, &CVideoWnd::splitShown, this, [](int shown) {
            if (shown > 0)
                CGlobalRegistry::instance()->m_liveSplitCount = shown;
        });
    connect(m_toolBar, SIGNAL(fullScreen(bool)), this, SLOT(showFullScreen(bool)));
    connect(m_toolBar, SIGNAL(broadcast(bool)), this, SLOT(broadcast(bool)));
    connect(m_grid, SIGNAL(sig_OnRightMouseClick(void*)), this, SLOT(onRightClicked(void*)));
    connect(m_grid, SIGNAL(sig_activeWnd(void*)), this, SLOT(onActiveWnd(void*)));
    if (SideBar *bar = SideBar::instance())
        m_sideBarLink = connect(bar, &SideBar::anchorChanged, this, &CDisplayBox::onSideBarAnchor);
    connect(m_grid, SIGNAL(wndClosed(void*)), this, SLOT(onWndClosed(void*)));
    // A window with a stream is closed before it leaves its page; one whose stop the SDK
    // refuses (told) still plays, and stays where the operator sees it.
    m_grid->SetLeaveCheck(&CVideoWnd::CloseLiveVideoBeforeLeaving);
    connect(m_grid, SIGNAL(sig_SelectRegion(void*,QPoint,QPoint,int,int)), this,
            SLOT(onLocalRange(void*,QPoint,QPoint,int,int)));
    connect(m_grid, SIGNAL(sig_RectanglePoint(void*,QPoint,QPoint)), this,
            SLOT(onRectanglePoint(void*,QPoint,QPoint)));
    // Every grid relays the side bar's shared panels, whose commands act on the live view's
    // active window: the live page's box takes them, the map's does not act on them again.
    if (!m_mapMode) {
        connect(m_grid, SIGNAL(colorChanged(int,int,int,int)), this, SLOT(onColorChanged(int,int,int,int)));
        connect(m_grid, SIGNAL(ptzContral(int,int)), this, SLOT(onPTZCommand(int,int)));
        connect(m_grid, SIGNAL(colorDefault(int,int,int,int)), this, SLOT(onColorDefault(int,int,int,int)));
        connect(m_grid, SIGNAL(defaultColor()), this, SLOT(onDefaultColor()));
    }
    connect(m_grid, SIGNAL(wndShowModeChanged(void*,int)), this, SLOT(onShowModeChanged(void*,int)));
    connect(m_grid, SIGNAL(sig_KeyPressEvent(int)), this, SIGNAL(sig_KeyPressEvent(int)));
    connect(m_toolBar, SIGNAL(sig_KeyPressEvent(int)), this, SIGNAL(sig_KeyPressEvent(int)));
    connect(m_noticeBar, SIGNAL(clicked()), this, SLOT(onShowLogInfoDlg()));
    connect(m_ptzPanel, SIGNAL(ptzContral(int,int)), this, SLOT(onPTZCommand(int,int)));
    CClient *client = CClient::instance();
    connect(client, SIGNAL(videoOpened(QString,void*)), this, SLOT(onVideoOpened(QString,void*)));
    connect(client, SIGNAL(videoClosed(QString,void*)), this, SLOT(onVideoClosed(QString,void*)));
    connect(client, SIGNAL(videoException(void*,QString)), this, SLOT(onVideoException(void*,QString)));
    if (m_logDlg)
        connect(m_logDlg, SIGNAL(hidePromote(int)), m_noticeBar, SLOT(onHidePromote(int)));
}

CDisplayBox::~CDisplayBox()
{
    // The windows going with the box below move the bar off them: the box is no longer one by then.
    disconnect(m_sideBarLink);
    if (CPTZExtendPanel::current() == m_ptzPanel)
        CPTZExtendPanel::setCurrent(nullptr);
    // In compact mode the grid and the tool bar are windows of their own.
    if (m_grid && !m_grid->parent())
        delete m_grid;
    if (m_toolBar && !m_toolBar->parent())
        delete m_toolBar;
}

void CDisplayBox::placeInLayout()
{
    m_layout->addWidget(m_grid, 0, 0, 1, 2);
    m_layout->addWidget(m_toolBar, 1, 0);
    m_layout->addWidget(m_noticeBar, 1, 1);
}

int CDisplayBox::wndCount() const
{
    return m_grid->GetWndCount();
}

void CDisplayBox::onOpenVideo(QString channelId, int stream)
{
    void *h = m_grid->GetActiveWnd();
    // A window that waits for its offline device goes on saying so whatever is asked of it:
    // an empty window looks free.
    const auto clearText = [this, h] {
        const CPlayWndInfo *rec = playWndRecord(h);
        if (!rec || !rec->isWaiting())
            m_grid->SetWndMessage(h, QString());
    };
    clearText();
    CGlobalRegistry *reg = CGlobalRegistry::instance();
    if (channelId.isEmpty() || tourHoldsTheWindows())
        return;
    CChannel *ch = reg->findChannelNode(channelId);
    if (!ch)
        return;
    // On the channel's other stream, the facade opens the channel's other windows again.
    CClient::instance()->onOpenVideo(h, channelId, stream, 1, QString());
    clearText();
    m_grid->ActiveNext(false);
}

// A running monitor plan owns the live windows: the operator's openings (a channel, a device's or a
// department's channels) wait until it stops, or they would take its windows.
bool CDisplayBox::tourHoldsTheWindows()
{
    return CGlobalRegistry::instance()->m_planState == 1;
}

CDisplayBox::PlayResult CDisplayBox::playDeviceFrom(CDevice *dev, int stream, int *index)
{
    CClient *client = CClient::instance();
    for (CNode *child : dev->children()) {
        if (!liveChannel(child) || child->isAlarmInput())
            continue;
        void *h = nullptr;
        while (*index < 256 && !h) {
            void *w = m_grid->GetOrAddWndHandle(*index);
            // The grid takes no page more (at a split that does not divide its maximum, the
            // next page would pass it): every window it holds is in use.
            if (!w && *index >= m_grid->GetWndCount())
                return AllWindowsBusy;
            ++*index;
            CPlayWndInfo *rec = playWndRecord(w);
            if (!w || !rec)
                return WindowSearchEnded;
            // One that waits for its offline device is in use too, as is one the server link's
            // loss closed until its return (the restore gives it back its channel).
            if (!rec->inUse() && !rec->keptForReopen())
                h = w;
        }
        // Every window plays: what the operator watches stays, the channel is not opened.
        if (!h)
            return AllWindowsBusy;
        client->onOpenVideo(h, child->id(), stream, 1, QString());
        m_grid->SetWndMessage(h, QString());
    }
    return Opened;
}

void CDisplayBox::onPlayDevice(QString deviceId)
{
    CDevice *dev = CDeviceManager::getDevice(deviceId);
    if (!dev || dev->status() == 0 || tourHoldsTheWindows())
        return;
    const int stream = CClient::instance()->localSettings().UseAccessory ? 2 : 1;
    // A refusal's box waits for the walk's end: the organisation that arrives inside one would
    // free the nodes walked.
    const ModalSeam::Hold boxes;
    int i = 0;
    if (playDeviceFrom(dev, stream, &i) == AllWindowsBusy)
        CClient::instance()->logSystemNotice(CInitLanguage::text(LANGKEY("Tip.Every window is busy")));
    qCDebug(lcLive, "channelcount:%d", i);
}

CDisplayBox::PlayResult CDisplayBox::playDepartFrom(CDepartment *dept, int stream, int *index)
{
    for (CDepartment *sub : dept->subDepartments()) {
        if (!sub || sub->numericId() == 0 || !CDeviceManager::getDepartment(sub->numericId()))
            continue;
        if (playDepartFrom(sub, stream, index) == AllWindowsBusy)
            return AllWindowsBusy;
    }
    for (CNode *child : dept->children()) {
        CDevice *dev = child->isDevice() ? child->asDevice() : nullptr;
        if (!dev || dev->status() == 0)
            continue;
        if (playDeviceFrom(dev, stream, index) == AllWindowsBusy)
            return AllWindowsBusy;
    }
    return Opened;
}

void CDisplayBox::onPlayDepart(QString departmentId)
{
    const int number = departmentNumber(departmentId);
    if (number == 0)
        return;
    CDepartment *dept = CDeviceManager::getDepartment(number);
    if (!dept || tourHoldsTheWindows())
        return;
    const int stream = CClient::instance()->localSettings().UseAccessory ? 2 : 1;
    const ModalSeam::Hold boxes; // as for a device's channels
    int i = 0;
    if (playDepartFrom(dept, stream, &i) == AllWindowsBusy)
        CClient::instance()->logSystemNotice(CInitLanguage::text(LANGKEY("Tip.Every window is busy")));
}

// The box's windows close, those of these channels: the same channels in another owner's
// windows (an alarm's, a map pop-up's, a decoder preview's, the other box's) play on.
void CDisplayBox::closeOwnWindows(const QSet<QString> *channels)
{
    CClient::instance()->closeLiveWindows(windowsInUse(m_grid, channels));
}

void CDisplayBox::onCloseDevice(QString deviceId)
{
    qCDebug(lcLive) << "CDisplayBox::onCloseDevice(QString szId)";
    CDevice *dev = CDeviceManager::getDevice(deviceId);
    if (!dev)
        return;
    QSet<QString> channels;
    addLiveChannels(dev, &channels);
    closeOwnWindows(&channels);
}

void CDisplayBox::addLiveChannels(CDevice *dev, QSet<QString> *channels)
{
    for (CNode *child : dev->children())
        if (liveChannel(child))
            channels->insert(child->id());
}

void CDisplayBox::addLiveChannels(CDepartment *dept, QSet<QString> *channels)
{
    for (CDepartment *sub : dept->subDepartments())
        if (CDepartment *known = sub ? CDeviceManager::getDepartment(sub->numericId()) : nullptr)
            addLiveChannels(known, channels);
    for (CNode *child : dept->children())
        if (CDevice *dev = child->isDevice() ? CDeviceManager::getDevice(child->id()) : nullptr)
            addLiveChannels(dev, channels);
}

void CDisplayBox::onCloseDepart(QString departmentId)
{
    const int number = departmentNumber(departmentId);
    if (number == 0)
        return;
    CDepartment *dept = CDeviceManager::getDepartment(number);
    if (!dept)
        return;
    // One walk and one close: a refusal of any of them is told once.
    QSet<QString> channels;
    addLiveChannels(dept, &channels);
    closeOwnWindows(&channels);
}

void CDisplayBox::onCloseVideo(void *hWnd)
{
    CClient::instance()->onCloseVideo(hWnd);
}

void CDisplayBox::onCloseVideo(QModelIndex index)
{
    CClient::instance()->onCloseVideo(index);
}

void CDisplayBox::onCloseAll()
{
    closeOwnWindows(nullptr);
}

void CDisplayBox::onWndClosed(void *hWnd)
{
    onCloseVideo(hWnd);
}

void CDisplayBox::onVideoOpened(QString channelId, void *hWnd)
{
    // Every box hears every open: each restores what its own windows keep.
    CGlobalRegistry *reg = CGlobalRegistry::instance();
    CPlayWndInfo *rec = reg->m_liveWnds.value(hWnd);
    if (!rec || !m_grid->GetVideoWidget(hWnd))
        return;
    // The facade tells an open when the stream is bound and again when the SDK reports it
    // playing: a stream gets the window's settings back once. Streams are told apart by their
    // bind, not by the handle, which the SDK may give again.
    if (rec->m_nPlayHandle != 0 && rec->m_nLiveBind != 0) {
        if (m_restoredStreams.value(hWnd) == rec->m_nLiveBind)
            return;
        m_restoredStreams.insert(hWnd, rec->m_nLiveBind);
    }
    m_grid->SetVRChannel(hWnd, channelId);
    CClient *client = CClient::instance();
    // Given back by the program, not chosen: a refusal is told on the notice line and the
    // window keeps its level for the next open. A window the program opens again gets the
    // level it kept from the facade, after this.
    const WndPurpose &kept = rec->m_kept;
    const bool keptLevel = kept.valid && kept.fluency != -1 && kept.channelId == rec->m_strChannelId
                           && kept.openType == rec->m_nOpenType;
    if (!keptLevel && rec->m_nFluency != -1) {
        const int level = rec->m_nFluency;
        rec->m_nFluency = -1;
        client->restoreFluency(hWnd, level);
    } else if (!keptLevel) {
        const int d = client->localSettings().DefaultFluency;
        CChannel *ch = reg->findChannelNode(rec->m_strChannelId);
        if (d != kStreamStartFluency && rec->m_nOpenType == 1 && ch && ch->videoAdjust()->fluency == d)
            client->restoreFluency(hWnd, d);
    }
    // The side bar's panels show and act for the window they stand on: another window's open
    // (a reconnect, the layout restore, the other box) gives its own picture back and leaves
    // the sliders, the presets and the cruises alone.
    const bool sideBarsWindow = hWnd == reg->m_activeLiveWnd;
    // A window the program opens again gets the picture its stream had from the facade, after
    // this: the sliders show it, and the default is not given in between.
    const bool keptColour = kept.valid && kept.colour.set && kept.channelId == rec->m_strChannelId
                            && kept.openType == rec->m_nOpenType;
    if (keptColour) {
        if (sideBarsWindow)
            m_grid->SetColorValue(kept.colour.brightness, kept.colour.contrast, kept.colour.saturation,
                                  kept.colour.hue);
    } else {
        if (rec->m_bColorSet)
            client->setVideoColor(rec->m_hWnd, rec->m_nBrightness, rec->m_nContrast, rec->m_nSaturation, rec->m_nHue);
        // A new stream starts from its default picture, or a plain one where none is given.
        if (sideBarsWindow)
            showWindowsPicture(rec);
    }
    if (sideBarsWindow) {
        client->GetPrePonitData(rec->m_strChannelId);
        client->getCruiseList(rec->m_strChannelId);
        // Its close on the way (a reopen, a new channel) left the panel off.
        if (CPTZExtendPanel *panel = CPTZExtendPanel::current())
            panel->setControlsEnabled(rec->m_nPlayKind == 1);
    }
}

void CDisplayBox::onVideoClosed(QString, void *hWnd)
{
    m_restoredStreams.remove(hWnd);
    // The PTZ panel follows the side bar's window of this grid: closed (alone or with all), it
    // has no camera, and the closed camera's presets and cruises go with it.
    void *const barWnd = CGlobalRegistry::instance()->m_activeLiveWnd;
    if (barWnd && (!hWnd || hWnd == barWnd) && m_grid->GetVideoWidget(barWnd)) {
        const CPlayWndInfo *rec = playWndRecord(barWnd);
        if (!rec || rec->m_nPlayKind != 1 || rec->m_nPlayHandle == 0)
            leaveNoCamera();
    }
    if (!hWnd)
        return;
    m_grid->SetWndMessage(hWnd, QString());
    m_grid->UpdateWnd(hWnd);
    // A window the program opens again by itself keeps the fisheye view the operator chose.
    const CPlayWndInfo *rec = CGlobalRegistry::instance()->m_liveWnds.value(hWnd);
    m_grid->CloseVRView(rec && rec->m_kept.valid ? rec->m_kept.channelId : QString(), hWnd);
}

void CDisplayBox::onVideoException(void *hWnd, QString text)
{
    m_grid->SetWndMessage(hWnd, text);
}

void CDisplayBox::changePageNo(int n)
{
    changePageNo(n, m_grid->GetCurrentPage());
}

void CDisplayBox::changePageNo(int n, int page)
{
    if (n < 1 || n > 64 || page < 0)
        return;
    // A refused stop of a window that would leave is told once the change is done.
    const ModalSeam::Hold boxes;
    CGlobalRegistry *reg = CGlobalRegistry::instance();
    void *const wasActive = m_grid->GetActiveWnd();
    // Taken before the grid changes: the live page's count follows what the grid shows.
    const int previous = m_mapMode ? m_splitCount : reg->m_liveSplitCount;
    m_grid->SetShowWndNum(n, page, false);
    CClient *client = CClient::instance();
    if (client->localSettings().SingleMulty) {
        void *h0 = m_grid->GetWndHandleAt(0);
        CPlayWndInfo *rec = h0 ? reg->m_liveWnds.value(h0) : nullptr;
        // A window waiting for its device moves to the stream it will play at the return.
        if (rec && rec->inUse() && rec->m_nOpenType == 1) {
            int stream = 0;
            if (previous == 1 && n != 1 && rec->m_nStream != 2)
                stream = 2;
            else if (previous != 1 && n == 1 && rec->m_nStream != 1)
                stream = 1;
            // The facade opens every other window of the channel again on that stream, on its
            // page or not, as its owner's; a window waiting for its device moves to it too.
            if (stream)
                client->onOpenVideo(h0, rec->purpose().channelId, stream, 1, QString());
        }
    }
    // The grid keeps its active window among those the page shows, or makes the first of
    // that page active (not window 0 of another page: the next channel opens where the
    // operator looks). The registry, the PTZ and colour panels and the live sound follow a
    // new active window, as at a click on it.
    // While the side bar stands on the other box's window it stays there.
    void *const barWnd = reg->m_activeLiveWnd;
    const bool barElsewhere = barWnd && barWnd != wasActive && !m_grid->GetVideoWidget(barWnd);
    if (m_grid->GetActiveWnd() != wasActive && !barElsewhere)
        onActiveWnd(m_grid->GetActiveWnd(), false);
    if (m_mapMode)
        m_splitCount = n;
}

void CDisplayBox::onShowModeChanged(void *hWnd, int mode)
{
    if (!(mode == 2 || (mode == 0 && hWnd)))
        return;
    CGlobalRegistry *reg = CGlobalRegistry::instance();
    CPlayWndInfo *rec = hWnd ? reg->m_liveWnds.value(hWnd) : nullptr;
    if (!rec)
        return;
    CClient *client = CClient::instance();
    if (mode == 0) {
        // Restored: the windows remembered at maximising get back the stream they had, those
        // that still show the channel then (the operator may have closed or reused one since).
        // The list goes in every case, so a later restore never reopens old channels.
        rec->m_nShowMode = mode;
        QList<WndVideoRecord> windows;
        for (const WndVideoRecord &r : qAsConst(rec->m_listSameChannel)) {
            CPlayWndInfo *w = playWndRecord(r.hWnd);
            if (w && w->inUse() && w->purpose().channelId == r.channelId)
                windows.append(r);
        }
        rec->m_listSameChannel.clear();
        for (const WndVideoRecord &r : qAsConst(windows))
            client->keepForReopen(r.hWnd);
        for (const WndVideoRecord &r : qAsConst(windows))
            client->onOpenVideo(r.hWnd, r.channelId, r.stream, r.openType, QString());
        return;
    }
    if (!rec->inUse())
        return;
    rec->m_nShowMode = mode;
    if (!client->localSettings().SingleMulty || rec->m_nStream == 1)
        return;
    const QString channelId = rec->purpose().channelId;
    const int ownType = rec->m_nOpenType;
    rec->m_listSameChannel.clear();
    if (CChannel *ch = reg->findChannelNode(channelId))
        rec->m_listSameChannel = windowsToSwitch(ch);
    // A window waiting for its device is none of the channel's windows, and is remembered too.
    if (!rec->m_nPlayHandle)
        rec->m_listSameChannel.append(WndVideoRecord{hWnd, channelId, rec->m_nStream, ownType});
    // The facade opens the channel's other windows again on the main stream, as their owners'.
    client->onOpenVideo(hWnd, channelId, 1, ownType, QString());
}

CPlayWndInfo *CDisplayBox::takeSideBar(void *hWnd)
{
    CGlobalRegistry *reg = CGlobalRegistry::instance();
    reg->m_activeLiveWnd = hWnd;
    CPlayWndInfo *rec = playWndRecord(hWnd);
    CClient *client = CClient::instance();
    CPTZExtendPanel *panel = CPTZExtendPanel::current();
    if (rec && rec->m_nPlayKind == 1) {
        client->GetPrePonitData(rec->m_strChannelId);
        client->getCruiseList(rec->m_strChannelId);
        if (panel)
            panel->setControlsEnabled(true);
        showWindowsPicture(rec);
        return rec;
    }
    leaveNoCamera();
    if (rec)
        m_grid->SetColorValue(rec->m_nBrightness, rec->m_nContrast, rec->m_nSaturation, rec->m_nHue);
    else
        m_grid->SetColorValue(64, 64, 64, 64);
    return nullptr;
}

// The SDK sets the picture on a window's stream: two windows of one camera each show their own.
void CDisplayBox::showWindowsPicture(const CPlayWndInfo *rec)
{
    const PictureColour c = rec->m_shownColour.set ? rec->m_shownColour : PictureColour();
    m_grid->SetColorValue(c.brightness, c.contrast, c.saturation, c.hue);
}

void CDisplayBox::leaveNoCamera()
{
    if (CPTZExtendPanel *panel = CPTZExtendPanel::current())
        panel->setControlsEnabled(false);
    CClient *client = CClient::instance();
    if (!client->liveLists()->presetCameraId.isEmpty())
        client->GetPrePonitData(QString());
    if (!client->liveLists()->cruiseCameraId.isEmpty())
        client->getCruiseList(QString());
}

void CDisplayBox::onSideBarAnchor(QWidget *anchor)
{
    // The live page and the map each keep an active window, and the bar shows over either: it
    // acts on the one it stands on. The sound stays where it plays until a click moves it.
    void *hWnd = m_grid->GetActiveWnd();
    if (!anchor || !hWnd || m_grid->GetSubWidget(hWnd) != anchor
        || CGlobalRegistry::instance()->m_activeLiveWnd == hWnd)
        return;
    takeSideBar(hWnd);
}

void CDisplayBox::onActiveWnd(void *hWnd, bool byOperator)
{
    CGlobalRegistry *reg = CGlobalRegistry::instance();
    CClient *client = CClient::instance();
    CPlayWndInfo *rec = takeSideBar(hWnd);
    if (rec && reg->findChannelNode(rec->m_strChannelId))
        emit selectChannel(rec->m_strChannelId);
    // A window waiting for its reopen plays its sound again only if it is the active one then.
    client->keptSoundFollowsActiveWindow(hWnd);
    if (!byOperator) {
        // A tour's timer or the layout's restore: no box from that work.
        client->soundFollowsActiveWindow(hWnd);
        return;
    }
    if (rec) {
        if (rec->m_bSound) {
            if (reg->m_liveSoundWnd != hWnd && silenceOtherSound(hWnd))
                client->onOpenSound(hWnd);
        } else if (reg->m_liveSoundWnd) {
            client->onCloseSound(reg->m_liveSoundWnd);
        }
        return;
    }
    client->onCloseSound(reg->m_liveSoundWnd);
}

void CDisplayBox::onActiveWndBack(void *hWnd)
{
    CGlobalRegistry *reg = CGlobalRegistry::instance();
    CPlayWndInfo *rec = takeSideBar(hWnd);
    if (rec && reg->findChannelNode(rec->m_strChannelId))
        emit selectChannel(rec->m_strChannelId);
}

void CDisplayBox::showEvent(QShowEvent *e)
{
    QFrame::showEvent(e);
    onActiveWnd(m_grid->GetActiveWnd());
}

void CDisplayBox::closeEvent(QCloseEvent *e)
{
    if (m_mapMode)
        CClient::instance()->onCloseVideo(m_grid->GetActiveWnd());
    e->accept();
}

void CDisplayBox::enterCompactMode()
{
    detachFromLayout();
    const QRect desk = QApplication::desktop()->geometry();
    m_grid->setGeometry(0, 0, desk.width(), desk.height());
    m_grid->show();
    m_compact = true;
}

void CDisplayBox::leaveCompactMode()
{
    m_noticeBar->show();
    m_toolBar->setParent(this);
    m_toolBar->setWindowFlags(Qt::Widget);
    m_toolBar->setFullScreenVisible(true);
    m_toolBar->disableSplit9And25(false);
    m_toolBar->show();
    m_grid->setParent(this);
    m_grid->setWindowFlags(Qt::Widget);
    placeInLayout();
    m_grid->show();
    m_compact = false;
}

void CDisplayBox::showToolBarFloating()
{
    m_toolBar->setWindowFlags(Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint);
    // At the bottom of the screen the main window is on, above a panel there.
    m_toolBar->move(placeAlongEdge(freeAreaOf(this), m_toolBar->size(), Qt::BottomEdge));
    m_toolBar->show();
}

void CDisplayBox::broadcast(bool)
{
    // One dialog for the life of the box: a running broadcast and its targets survive hiding.
    if (!m_broadcastDlg)
        m_broadcastDlg = new CBroadcastDlg(this);
    bringForward(m_broadcastDlg);
}
