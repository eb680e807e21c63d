#include "cvideownd.h"

#include <QKeyEvent>
#include <QList>
#include <QMap>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "cclient.h"
#include "cglobalregistry.h"
#include "ccolorcontrolwidget.h"
#include "cparalletabbar.h"
#include "cplaywndinfo.h"
#include "cptzctrlpanel.h"
#include "cvideowidget.h"
#include "cvideowindow.h"
#include "modalseam.h"
#include "qsubwidget.h"
#include "sidebar.h"

namespace {
quint64 keyOf(const void *hWnd)
{
    return quint64(quintptr(hWnd));
}

// The window plays a stream now. A frame the SDK handed over before the window's stream was
// stopped is delivered behind the close; it belongs to no stream of the window and would give
// the closed window a renderer again.
bool playsStream(const void *hWnd)
{
    const CGlobalRegistry *registry = CGlobalRegistry::existing();
    if (!registry)
        return false;
    void *key = const_cast<void *>(hWnd);
    for (const QMap<void *, CPlayWndInfo *> *table : {&registry->m_liveWnds, &registry->m_popupWnds, &registry->m_playbackWnds}) {
        const CPlayWndInfo *info = table->value(key, nullptr);
        if (info && info->m_nPlayHandle != 0)
            return true;
    }
    return false;
}

// The channel the program opens in the window again by itself, empty when none: the fisheye
// choice made for it stays for that reopen.
QString keptChannel(const void *hWnd)
{
    const CGlobalRegistry *registry = CGlobalRegistry::existing();
    if (!registry)
        return QString();
    void *key = const_cast<void *>(hWnd);
    for (const QMap<void *, CPlayWndInfo *> *table : {&registry->m_liveWnds, &registry->m_popupWnds}) {
        const CPlayWndInfo *info = table->value(key, nullptr);
        if (info && info->m_kept.valid)
            return info->m_kept.channelId;
    }
    return QString();
}

void raiseSideBar()
{
    if (SideBar *bar = SideBar::instance())
        bar->raise();
}
} // namespace

class CVideoWndPrivate
{
public:
    explicit CVideoWndPrivate(CVideoWnd *owner)
        : q(owner)
    {
    }

    CVideoWidget *window(const void *hWnd) const { return hWnd ? wndMap.value(keyOf(hWnd)) : nullptr; }
    // The client's reports of a stream's end, left before the windows go with the grid.
    QList<QMetaObject::Connection> endReports;
    CVideoWidget *activeOrSmallest() const
    {
        if (CVideoWidget *w = window(reinterpret_cast<void *>(active)))
            return w;
        return wndMap.isEmpty() ? nullptr : wndMap.first();
    }
    void createWnd();
    void createWnds(int n)
    {
        for (int i = 0; i < n; ++i)
            createWnd();
    }
    bool createPage(int index);
    // A new page of the default split keeps the windows in use within the maximum.
    bool pageFits() const { return usedCount + defaultSplit <= maximum; }
    void removePage();
    // A window that leaves use: parked for reuse, its surface back in it, its embedder told.
    void park(CVideoWidget *w);
    // Whether every one of the windows may leave use, as the leave check answers.
    bool mayLeave(const QList<CVideoWidget *> &windows);
    void keepActiveShown(bool send);
    // Moves up to n spare windows into the used list at pos and onto the page.
    int takeSpare(CVideoWindow *page, int pos, int n);

    CVideoWnd *q;
    int created = 0;
    quint64 active = 0;
    int defaultSplit = 0;
    int kind = 0;
    int allocatedPages = 0;
    int pageCount = 0;
    int currentPage = -1;
    int usedCount = 0;
    int maximum = 0;
    bool autoPage = false;
    bool fullScreen = false;
    CWndTabBar *tabBar = nullptr;
    QStackedWidget *stack = nullptr;
    QList<CVideoWindow *> pages;
    QMap<quint64, CVideoWidget *> wndMap;
    QList<CVideoWidget *> used;
    QList<CVideoWidget *> spare;
    QObject *dropHandler = nullptr;
    CVideoWnd::LeaveCheck leaveCheck;
};

void CVideoWndPrivate::createWnd()
{
    CVideoWidget *w = kind == 2 ? static_cast<CVideoWidget *>(new CPlaybackWidget(q, created))
                                : static_cast<CVideoWidget *>(new CMonitorWidget(q, created));
    w->hide();
    if (dropHandler) {
        w->setVideoAcceptDrops(true);
        w->installVideoEventFilter(dropHandler);
    }
    wndMap.insert(keyOf(w->wndHandle()), w);
    spare.append(w);
    ++created;
}

bool CVideoWndPrivate::createPage(int index)
{
    if (index != pageCount)
        return false;
    CVideoWindow *page = nullptr;
    if (index < allocatedPages) {
        page = pages.at(index);
    } else {
        page = new CVideoWindow(q->m_pageType, q);
        pages.append(page);
        ++allocatedPages;
        page->hide();
        QObject::connect(page, SIGNAL(showModeChanged(void*,int)), q, SIGNAL(wndShowModeChanged(void*,int)));
    }
    const QString text = index == 0 ? GetLangText(QStringLiteral("Main")) : QString::number(pageCount);
    tabBar->addTab(text);
    stack->addWidget(page);
    ++pageCount;
    if (pageCount >= 2) {
        const bool shown = q->isVisible();
        q->hide();
        tabBar->setVisible(true);
        if (shown)
            q->show();
    }
    return true;
}

int CVideoWndPrivate::takeSpare(CVideoWindow *page, int pos, int n)
{
    int moved = 0;
    while (moved < n && !spare.isEmpty()) {
        CVideoWidget *w = spare.takeFirst();
        used.insert(pos++, w);
        page->addWindow(w);
        ++usedCount;
        ++moved;
    }
    return moved;
}

void CVideoWndPrivate::park(CVideoWidget *w)
{
    used.removeOne(w);
    spare.append(w);
    w->hide();
    // A floating surface would stay on the screen for a window that is on no page, and a
    // click on it would make that window the active one.
    if (w->isSubFloating())
        w->setSubFloating(false);
    emit q->wndClosed(w->wndHandle());
}

bool CVideoWndPrivate::mayLeave(const QList<CVideoWidget *> &windows)
{
    if (!leaveCheck)
        return true;
    // The first refusal stops the walk: a window that still plays stays where it is seen.
    const ModalSeam::Hold boxes;
    for (int i = int(windows.size()) - 1; i >= 0; --i)
        if (!leaveCheck(windows.at(i)->wndHandle()))
            return false;
    return true;
}

void CVideoWndPrivate::removePage()
{
    const int index = currentPage;
    CVideoWindow *page = pages.at(index);
    tabBar->removeTab(tabBar->count() - 1);
    stack->removeWidget(page);
    pages.removeAt(index);
    pages.append(page);
    usedCount -= page->windowCount();
    CVideoWidget *w = nullptr;
    while (page->takeFront(1, &w) > 0)
        park(w);
    page->hide();
    --pageCount;
    if (pageCount < 2)
        tabBar->hide();
}

// After windows left use or a page shows fewer: an active window that is still shown stays;
// otherwise the first window of the page shown becomes active and gets the active frame (with
// send, the embedder is told too), so exactly one window has the frame and the next open lands
// in a window the operator sees.
void CVideoWndPrivate::keepActiveShown(bool send)
{
    CVideoWidget *w = window(reinterpret_cast<void *>(active));
    if (w && used.contains(w)) {
        const CVideoWindow *page = nullptr;
        for (int i = 0; i < pageCount && !page; ++i)
            if (pages.at(i)->indexOf(w) >= 0)
                page = pages.at(i);
        if (page && page->indexOf(w) < page->shownCount())
            return;
    }
    if (w)
        w->setActive(false, false);
    active = 0;
    CVideoWindow *page = q->GetCurrentPageWidget();
    CVideoWidget *next = page ? page->windowAt(0) : nullptr;
    if (!next && !used.isEmpty())
        next = used.first();
    if (next)
        q->SetActiveWnd(next->wndHandle(), send);
}

CVideoWnd::CVideoWnd(int pageType, QWidget *parent)
    : QFrame(parent)
    , m_pageType(pageType)
    , d(new CVideoWndPrivate(this))
{
    setObjectName(QStringLiteral("CVideoWnd"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setAlignment(Qt::AlignTop);
    d->tabBar = new CWndTabBar(this);
    d->tabBar->hide();
    d->stack = new QStackedWidget(this);
    layout->addWidget(d->tabBar);
    layout->addWidget(d->stack);
    connect(d->tabBar, SIGNAL(clicked(int)), this, SLOT(SetCurrentPage(int)));
    connect(d->tabBar, SIGNAL(RClicked(int)), this, SLOT(onRClickedTab(int)));
    connect(d->tabBar, SIGNAL(closedClicked()), this, SLOT(onCloseTab()));
    CClient *client = CClient::instance();
    connect(client, SIGNAL(bufferChanged(const char*,int,int,long)), this,
            SLOT(onBufferChanged(const char*,int,int,long)));
    connect(client, SIGNAL(infoFrameCallBack(long,const char*,long,long)), this,
            SLOT(onInfoFrameCallBack(long,const char*,long,long)));
    // A window whose stream has ended ends its fisheye view, whoever owns the grid (the live
    // page, an alarm window, a pop-up, a playback window) and however the stream ended (one
    // window, or all of them at once with no window named); one the program opens again by
    // itself keeps the operator's choice for its channel.
    const auto endViews = [this](QString channelId, void *hWnd) { endFisheyeViews(hWnd, channelId); };
    d->endReports << connect(client, &CClient::videoClosed, this, endViews)
                  << connect(client, &CClient::playBackClosed, this, endViews);
    // A window selects a zoom rectangle while its record's local zoom is on, however the record
    // changed (the menu, a close, a new stream, a reopen that gives the zoom back).
    connect(CPlayWndReports::instance(), &CPlayWndReports::localRangeChanged, this,
            [this](void *hWnd, bool on) { SetOperateMode(hWnd, on ? 2 : 0); });
}

CVideoWnd::~CVideoWnd()
{
    for (const QMetaObject::Connection &c : qAsConst(d->endReports))
        disconnect(c);
    delete d;
}

void CVideoWnd::SetLanguageFile(QString path)
{
    videoshared::setLanguageFile(path);
}

void CVideoWnd::ForgetLanguageFile()
{
    videoshared::forgetLanguageFile();
}

void CVideoWnd::SetSkinPath(QString path)
{
    videoshared::setSkinPath(path);
}

void CVideoWnd::SetLeaveCheck(LeaveCheck check)
{
    d->leaveCheck = std::move(check);
}

bool CVideoWnd::CloseLiveVideoBeforeLeaving(void *hWnd)
{
    const CPlayWndInfo *info = CGlobalRegistry::instance()->findPlayWndInfo(hWnd);
    // A window waiting for its offline device has no stream yet, nor one the server link's loss
    // closed to open again at its return: its wait ends too, or the return opens the stream in
    // a window no one sees.
    if (!info || (!info->inUse() && !info->keptForReopen()))
        return true;
    CClient::instance()->onCloseVideo(hWnd);
    info = CGlobalRegistry::instance()->findPlayWndInfo(hWnd);
    return !info || info->m_nPlayHandle == 0;
}

void CVideoWnd::SetDropHandler(QObject *handler)
{
    d->dropHandler = handler;
}

void CVideoWnd::Init(int kind, int maximum, bool autoPage)
{
    d->kind = kind;
    d->maximum = maximum;
    d->autoPage = autoPage && kind == 0;
    d->createPage(0);
    SetCurrentPage(0);
    SetShowWndNum(4, 0, false);
    if (SideBar *bar = SideBar::instance())
        bar->show();
    if (!d->wndMap.isEmpty())
        SetActiveWnd(reinterpret_cast<void *>(d->wndMap.firstKey()), true);
    if (CColorControlWidget *color = SideBar::colorPanel()) {
        connect(color, SIGNAL(colorChanged(int,int,int,int)), this, SIGNAL(colorChanged(int,int,int,int)));
        connect(color, SIGNAL(colorDefault(int,int,int,int)), this, SIGNAL(colorDefault(int,int,int,int)));
        connect(color, SIGNAL(defaultColor()), this, SIGNAL(defaultColor()));
    }
    if (CPtzCtrlPanel *ptz = SideBar::ptzPanel())
        connect(ptz, SIGNAL(ptzContral(int,int)), this, SIGNAL(ptzContral(int,int)));
}

void CVideoWnd::SetPtzExtendPanel(QWidget *panel)
{
    if (CPtzCtrlPanel *ptz = SideBar::ptzPanel())
        ptz->setExtendPanel(panel);
}

void CVideoWnd::SetColorValue(int brightness, int contrast, int saturation, int hue)
{
    if (CColorControlWidget *color = SideBar::colorPanel())
        color->setColorValue(brightness, contrast, saturation, hue);
}

void CVideoWnd::SetFullScreen(bool on) { d->fullScreen = on; }
bool CVideoWnd::IsFullScreen() const { return d->fullScreen; }
void CVideoWnd::SetTabBarVisible(bool on) { d->tabBar->setVisible(on); }

void CVideoWnd::UpdateSideBarPos()
{
    if (SideBar *bar = SideBar::instance())
        bar->updatePosition();
}

int CVideoWnd::GetPageCount() const { return d->pageCount; }
int CVideoWnd::GetCurrentPage() const { return d->currentPage; }

void CVideoWnd::SetCurrentPage(int nPageIndex)
{
    if (nPageIndex < 0 || nPageIndex >= d->pageCount || nPageIndex == d->currentPage)
        return;
    d->tabBar->setCurrentIndex(nPageIndex);
    d->stack->setCurrentIndex(nPageIndex);
    d->currentPage = nPageIndex;
    emit splitShown(GetShownSplit());
    // The next open lands where the operator looks: an active window of another page gives
    // way to the first window of this one, and the embedder is told.
    CVideoWindow *page = d->pages.at(nPageIndex);
    CVideoWidget *active = d->window(reinterpret_cast<void *>(d->active));
    if (active && page->indexOf(active) < 0) {
        if (CVideoWidget *first = page->windowAt(0))
            SetActiveWnd(first->wndHandle(), true);
    }
}

CVideoWindow *CVideoWnd::GetPage(int index) const
{
    return index >= 0 && index < d->pageCount ? d->pages.at(index) : nullptr;
}

CVideoWindow *CVideoWnd::GetCurrentPageWidget() const
{
    return GetPage(d->currentPage);
}

int CVideoWnd::GetPageWndCount(int index) const
{
    CVideoWindow *page = GetPage(index);
    return page ? page->windowCount() : 0;
}

int CVideoWnd::GetWndCount() const { return d->usedCount; }

void CVideoWnd::SetShowWndNum(int nNum, int nPageIndex, bool bManual)
{
    if (nPageIndex < 0)
        nPageIndex = 0;
    if (nNum < 0 || nNum > 256)
        return;
    CVideoWindow *page = nullptr;
    bool firstPage = false;
    if (nPageIndex < d->pageCount) {
        page = d->pages.at(nPageIndex);
        firstPage = nPageIndex == 0;
    } else {
        if (d->autoPage && !bManual)
            return;
        if (d->usedCount + nNum > d->maximum) // a new page starts without windows
            return;
        if (!d->createPage(d->pageCount))
            return;
        page = d->pages.at(d->pageCount - 1);
    }
    int diff = nNum - page->windowCount();
    if (diff > 0) {
        if (d->usedCount + diff > d->maximum)
            return;
        int pos = d->usedCount;
        if (CVideoWidget *last = page->windowAt(-1)) {
            const int at = int(d->used.indexOf(last));
            if (at < 0)
                return;
            pos = at + 1;
        }
        const int missing = d->usedCount + diff - d->created;
        if (missing > 0)
            d->createWnds(missing);
        d->takeSpare(page, pos, diff);
    } else if (d->autoPage && diff < 0) {
        // The count the page already holds (diff 0) still lays it out again below: a window
        // that fills the page gives way to the whole grid.
        const int want = -diff;
        CVideoWidget *lastRemoved = nullptr;
        QList<CVideoWidget *> tail = page->tailWindows(want);
        // A window that may not leave keeps the page, and the split it shows.
        if (!d->mayLeave(tail)) {
            emit splitShown(GetShownSplit());
            return;
        }
        const int removed = page->removeBack(want, &lastRemoved);
        if (removed < want || removed == 0)
            return;
        for (CVideoWidget *w : qAsConst(tail))
            d->park(w);
        d->usedCount -= removed;
    } else if (!d->autoPage && nNum < page->shownCount()) {
        // The windows stay in use, but out of sight: what they play leaves with them.
        if (!d->mayLeave(page->tailWindows(page->windowCount() - nNum))) {
            emit splitShown(GetShownSplit());
            return;
        }
    }
    if (firstPage)
        d->defaultSplit = nNum;
    page->SetShowWndNum(nNum);
    page->updateLayout();
    if (d->active)
        d->keepActiveShown(false);
    raiseSideBar();
    emit splitShown(GetShownSplit());
}

int CVideoWnd::GetShownSplit() const
{
    const CVideoWindow *page = GetCurrentPageWidget();
    return page ? page->shownCount() : 0;
}

void *CVideoWnd::GetActiveWnd() const
{
    return reinterpret_cast<void *>(d->active);
}

void *CVideoWnd::GetWndHandle(int index) const
{
    if (index < 0 || index >= d->used.size())
        return nullptr;
    return d->used.at(index)->wndHandle();
}

void *CVideoWnd::GetOrAddWndHandle(int index)
{
    if (index < 0 || index >= d->maximum)
        return nullptr;
    if (index < d->usedCount)
        return GetWndHandle(index);
    if (index > d->usedCount)
        return nullptr;
    // A page of the default split that would take the grid past its maximum is not added.
    if (!d->pageFits())
        return nullptr;
    if (!d->createPage(d->pageCount))
        return nullptr;
    CVideoWindow *page = d->pages.at(d->pageCount - 1);
    const int missing = d->defaultSplit - page->windowCount();
    if (missing > 0) {
        const int create = missing - int(d->spare.size());
        if (create > 0)
            d->createWnds(create);
        int pos = d->usedCount;
        if (CVideoWidget *last = page->windowAt(-1)) {
            const int at = int(d->used.indexOf(last));
            if (at >= 0)
                pos = at + 1;
        }
        d->takeSpare(page, pos, missing);
    }
    page->SetShowWndNum(d->defaultSplit);
    page->updateLayout();
    return GetWndHandle(index);
}

int CVideoWnd::GetWndIndex(void *hWnd) const
{
    CVideoWidget *w = d->window(hWnd);
    return w ? int(d->used.indexOf(w)) : -1;
}

int CVideoWnd::GetActiveIndex() const
{
    return d->active ? GetWndIndex(GetActiveWnd()) : -1;
}

void CVideoWnd::GetWndPosition(void *hWnd, int *page, int *indexInPage) const
{
    if (page)
        *page = -1;
    if (indexInPage)
        *indexInPage = -1;
    CVideoWidget *w = d->window(hWnd);
    if (!w)
        return;
    for (int p = 0; p < d->pages.size(); ++p) {
        const int i = d->pages.at(p)->indexOf(w);
        if (i >= 0) {
            if (page)
                *page = p;
            if (indexInPage)
                *indexInPage = i;
            return;
        }
    }
    if (page)
        *page = d->allocatedPages;
}

QSubWidget *CVideoWnd::GetSubWidget(void *hWnd) const
{
    CVideoWidget *w = d->window(hWnd);
    return w ? w->surface() : nullptr;
}

CVideoWidget *CVideoWnd::GetVideoWidget(void *hWnd) const
{
    return d->window(hWnd);
}

void CVideoWnd::SetActiveWnd(void *hWnd, bool bSend)
{
    CVideoWidget *w = d->window(hWnd);
    if (!w || keyOf(hWnd) == d->active)
        return;
    w->setActive(true, false);
    CVideoWidget *previous = d->window(reinterpret_cast<void *>(d->active));
    d->active = keyOf(hWnd);
    if (bSend) {
        emit sig_activeWnd(hWnd);
        emit activeWnd(w->windowNumber());
    }
    if (previous)
        previous->setActive(false, false);
}

void CVideoWnd::SetActiveWnd(int index, bool bSend)
{
    if (index < 0 || index >= d->used.size())
        return;
    SetActiveWnd(d->used.at(index)->wndHandle(), bSend);
}

void CVideoWnd::slot_setActiveWnd(void *hWnd)
{
    CVideoWidget *w = d->window(hWnd);
    if (w && keyOf(hWnd) != d->active) {
        CVideoWidget *previous = d->window(reinterpret_cast<void *>(d->active));
        d->active = keyOf(hWnd);
        w->setActive(true, true);
        if (previous)
            previous->setActive(false, false);
        emit activeWnd(w->windowNumber());
    }
    emit sig_activeWnd(hWnd);
}

void CVideoWnd::ActiveNext(bool bActive)
{
    CVideoWidget *w = d->activeOrSmallest();
    if (!w)
        return;
    const int next = int(d->used.indexOf(w)) + 1;
    if (!d->autoPage) {
        SetActiveWnd(next >= d->usedCount ? 0 : next, true);
        return;
    }
    if (next < d->usedCount) {
        SetActiveWnd(next, true);
        return;
    }
    if (!CClient::instance()->localSettings().MultiPage) {
        SetActiveWnd(0, true);
        return;
    }
    const int missing = d->defaultSplit - int(d->spare.size());
    if (missing > 0) {
        if (d->created + missing > d->maximum) {
            SetActiveWnd(0, true);
            if (bActive)
                SetCurrentPage(0);
            return;
        }
        d->createWnds(missing);
        raiseSideBar();
    }
    if (!d->createPage(d->pageCount))
        return;
    CVideoWindow *page = d->pages.at(d->pageCount - 1);
    CVideoWidget *first = d->spare.isEmpty() ? nullptr : d->spare.first();
    d->takeSpare(page, int(d->used.size()), d->defaultSplit);
    page->SetShowWndNum(d->defaultSplit);
    page->updateLayout();
    if (first)
        SetActiveWnd(first->wndHandle(), true);
    if (bActive)
        SetCurrentPage(d->pageCount - 1);
}

void CVideoWnd::onCloseTab()
{
    if (d->currentPage <= 0 || d->currentPage >= d->pageCount)
        return;
    CVideoWindow *page = d->pages.at(d->currentPage);
    if (!d->mayLeave(page->tailWindows(page->windowCount())))
        return;
    d->removePage();
    if (d->currentPage >= d->pageCount)
        d->currentPage = qMax(0, d->pageCount - 1);
    d->tabBar->setCurrentIndex(d->currentPage);
    d->stack->setCurrentIndex(d->currentPage);
    emit splitShown(GetShownSplit());
    d->keepActiveShown(true);
}

void CVideoWnd::SetWndMessage(void *hWnd, QString text)
{
    if (CVideoWidget *w = d->window(hWnd))
        w->setWndMesInfo(MSG_SURFACE, 0, text);
}

int CVideoWnd::OpenPicture(void *hWnd, QString path)
{
    CVideoWidget *w = d->window(hWnd);
    return w ? w->openPicture(path) : -1;
}

void CVideoWnd::ClosePicture(void *hWnd)
{
    if (CVideoWidget *w = d->window(hWnd))
        w->closePicture();
}

void CVideoWnd::SetOperateMode(void *hWnd, int mode)
{
    if (CVideoWidget *w = d->window(hWnd))
        w->setOperateMode(mode);
}

void CVideoWnd::UpdateWnd(void *hWnd)
{
    if (CVideoWidget *w = d->window(hWnd))
        w->updateSurface();
}

void CVideoWnd::UpdateWndAt(int index)
{
    if (index >= 0 && index < d->used.size())
        d->used.at(index)->updateSurface();
}

bool CVideoWnd::IsWndFloating(void *hWnd) const
{
    CVideoWidget *w = d->window(hWnd);
    return w && w->isSubFloating();
}

void CVideoWnd::setWndFloating(void *hWnd, bool floating)
{
    if (CVideoWidget *w = d->window(hWnd))
        w->setSubFloating(floating);
}

void CVideoWnd::SetWndFloatingSize(void *hWnd, bool floating, int width, int height)
{
    if (CVideoWidget *w = d->window(hWnd))
        w->setSubFloatingSize(floating, width, height);
}

void CVideoWnd::CloseVRView(QString keptFor, void *hWnd)
{
    if (CVideoWidget *w = d->window(hWnd))
        w->closeVRView(keptFor);
}

void CVideoWnd::SetVRChannel(void *hWnd, const QString &channelId)
{
    if (CVideoWidget *w = d->window(hWnd))
        w->setVRChannel(channelId);
}

void CVideoWnd::SetAudioBtnCheck(void *hWnd, bool on)
{
    if (CVideoWidget *w = d->window(hWnd))
        w->setBtnCheck(BTN_AUDIO, on);
}

void CVideoWnd::SetRecordBtnCheck(void *hWnd, bool on)
{
    if (CVideoWidget *w = d->window(hWnd))
        w->setBtnCheck(BTN_RECORD, on);
}

void CVideoWnd::SetPlayBtnCheck(void *hWnd, bool on)
{
    if (CVideoWidget *w = d->window(hWnd))
        w->setBtnCheck(BTN_PLAY, on);
}

void CVideoWnd::ResetWnd(void *hWnd)
{
    if (CVideoWidget *w = d->window(hWnd))
        w->resetWnd();
}

void CVideoWnd::SetWndPos(void *hWnd, int position)
{
    if (CVideoWidget *w = d->window(hWnd))
        w->setWndMesInfo(MSG_POSITION, position, QString());
}

void CVideoWnd::SetWndSpeed(void *hWnd, int speed)
{
    if (CVideoWidget *w = d->window(hWnd))
        w->setWndMesInfo(MSG_SPEED, speed, QString());
}

QRect CVideoWnd::GetWndRect(void *hWnd) const
{
    CVideoWidget *w = d->window(hWnd);
    return w ? w->geometry() : QRect();
}

CVideoWidget *CVideoWnd::FindWndOnCurrentPage(void *hWnd) const
{
    CVideoWindow *page = GetCurrentPageWidget();
    return page ? page->FindWnd(hWnd) : nullptr;
}

CWndTabBar *CVideoWnd::tabBar() const { return d->tabBar; }
int CVideoWnd::createdCount() const { return d->created; }
int CVideoWnd::spareCount() const { return int(d->spare.size()); }
int CVideoWnd::allocatedPageCount() const { return d->allocatedPages; }

void CVideoWnd::endFisheyeViews(void *hWnd, const QString &channelId)
{
    const auto end = [&channelId](CVideoWidget *w) {
        void *h = w->wndHandle();
        if (playsStream(h))
            return;
        // A playback window the program moves on to the next stream of the same channel (the
        // file watch's move) keeps its view, as at a next range or a seek: the next stream's
        // pictures go to the same renderer.
        const CGlobalRegistry *registry = CGlobalRegistry::existing();
        const CPlayWndInfo *rec = registry ? registry->m_playbackWnds.value(h, nullptr) : nullptr;
        if (rec && rec->m_kept.valid && !channelId.isEmpty() && rec->m_kept.channelId == channelId)
            return;
        w->closeVRView(keptChannel(h));
    };
    if (hWnd) {
        if (CVideoWidget *w = d->window(hWnd))
            end(w);
        return;
    }
    for (CVideoWidget *w : qAsConst(d->wndMap))
        end(w);
}

bool CVideoWnd::onBufferChanged(const char *data, int width, int height, long hWnd)
{
    // The handle is sign-extended to the full width of a pointer before the look-up.
    CVideoWidget *w = d->wndMap.value(quint64(qint64(hWnd)));
    if (!w)
        return false;
    if (playsStream(w->wndHandle()))
        w->inputFrame(data, width, height);
    return true;
}

void CVideoWnd::onInfoFrameCallBack(long type, const char *buf, long size, long hWnd)
{
    CVideoWidget *w = d->wndMap.value(quint64(qint64(hWnd)));
    if (w && playsStream(w->wndHandle()))
        w->inputInfoFrame(int(type), buf, int(size));
}

void CVideoWnd::slot_OnRightMouseClick(void *hWnd)
{
    emit sig_OnRightMouseClick(hWnd);
}

void CVideoWnd::slot_OnWndBtnClicked(void *hWnd, Btn_type_EX type)
{
    emit sig_OnWndBtnClick(hWnd, type);
}

void CVideoWnd::slot_OnWndBtnClicked(Btn_type_EX type)
{
    emit sig_OnWndBtnClick(GetActiveWnd(), type);
}

void CVideoWnd::slot_dbWndClick(void *hWnd)
{
    qCDebug(lcVideo) << "slot_dbWndClick(void* hWnd)";
    if (CVideoWindow *page = GetCurrentPageWidget())
        page->changeShowMode(hWnd);
}

void CVideoWnd::slot_SliderMoved(int value)
{
    emit sig_SliderMoved(GetActiveWnd(), value);
}

void CVideoWnd::onRClickedTab(int) {}

void CVideoWnd::keyPressEvent(QKeyEvent *e)
{
    emit sig_KeyPressEvent(e->key());
}

void CVideoWnd::keyReleaseEvent(QKeyEvent *e)
{
    Q_UNUSED(e);
    qCDebug(lcVideo) << "key release";
}

void CVideoWnd::SetWndBtnState(void *hWnd, Btn_type_EX type, int nState)
{
    if (hWnd && hWnd == GetActiveWnd())
        emit wndBtnStateChanged(type, nState);
    if (!hWnd)
        return;
    if (type == BTN_RECORD)
        SetRecordBtnCheck(hWnd, nState != 0);
    else if (type == BTN_AUDIO)
        SetAudioBtnCheck(hWnd, nState != 0);
}
