// Operations on the windows of the display box: the right-click menu and its dispatch,
// snapshot, local recording, audio, talk, local zoom, fluency, colour, PTZ, full screen and the
// pop-out of the map box's active window.
#include "cdisplaybox.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDesktopWidget>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QScopedValueRollback>

#include "cclient.h"
#include "cdevicemanager.h"
#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "cmonitortoolbar.h"
#include "cnode.h"
#include "cnoticebar.h"
#include "cloginfodlg.h"
#include "cplaywndinfo.h"
#include "cptzextendpanel.h"
#include "fancymessagebox.h"
#include "cvideownd.h"
#include "clivezoomoverlay.h"
#include "liveviewhelpers.h"
#include "liveviewlog.h"
#include "qsubwidget.h"
#include "screenplace.h"

namespace {
CDisplayBox::MenuRunner g_windowMenuRunner = nullptr;

// Menu data values of the window menu.
enum MenuItem {
    CloseWindow = 1,
    CloseAllWindows = 2,
    Floating = 3,
    Capture = 4,
    Record = 5,
    Audio = 6,
    Talk = 7,
    Fluency = 8,
    LocalRange = 10,
    ExitFullScreen = 11,
};

// The item code of one of the window menu's own items, 0 for any other action. Qt hands a
// submenu's pick on to every menu above it: the Tour entries carry task ids and the fluency
// levels have their own handler.
int windowMenuCode(const QAction *action)
{
    const auto *owner = qobject_cast<const QMenu *>(action->parent());
    return owner && owner->objectName() == QLatin1String("WndMenu") ? action->data().toInt() : 0;
}

bool playsLive(const CPlayWndInfo *rec)
{
    return rec && rec->m_nPlayHandle != 0 && rec->m_nPlayKind == 1;
}

QAction *addItem(QMenu *menu, const char *key, int data, bool checkable = false, bool checked = false)
{
    QAction *a = menu->addAction(CInitLanguage::text(key));
    a->setData(data);
    a->setCheckable(checkable);
    if (checkable)
        a->setChecked(checked);
    return a;
}
} // namespace

void CDisplayBox::setMenuRunner(MenuRunner runner)
{
    g_windowMenuRunner = runner;
}

void CDisplayBox::buildFluencyMenu()
{
    m_fluencyMenu = new QMenu(CInitLanguage::text(LANGKEY("Video.Fluency")), this);
    m_fluencyGroup = new QActionGroup(this);
    m_fluencyGroup->setExclusive(true);
    const char *const levels[] = {LANGKEY("Video.MostRealtime"),     LANGKEY("Video.Realtime"),
                                  LANGKEY("Video.Fluent"),           LANGKEY("Video.RelativelyFluent"),
                                  LANGKEY("Video.VeryFluent"),       LANGKEY("Video.VeryVeryFluent"),
                                  LANGKEY("Video.MostFluent")};
    for (const char *key : levels) {
        QAction *a = m_fluencyMenu->addAction(CInitLanguage::text(key));
        a->setCheckable(true);
        a->setData(int(Fluency));
        m_fluencyGroup->addAction(a);
        m_fluencyActions.append(a);
    }
    connect(m_fluencyMenu, &QMenu::triggered, this, &CDisplayBox::onPlayMode);
}

QMenu *CDisplayBox::buildWndMenu(void *hWnd)
{
    CClient *client = CClient::instance();
    const LocalSettings &settings = client->localSettings();
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("WndMenu"));
    CPlayWndInfo *rec = playWndRecord(hWnd);
    const bool live = playsLive(rec);
    CDevice *dev = rec ? CDeviceManager::getDeviceOfChannel(rec->m_strChannelId) : nullptr;

    // The box's own windows: one that waits for its stream or its device is closed from here
    // as well; another owner's video (an alarm's, a map pop-up's) is not this menu's.
    if (!windowsInUse(m_grid).isEmpty())
        addItem(menu, LANGKEY("Video.CloseAllWindows"), CloseAllWindows);
    if (live || waitsToReopen(rec))
        addItem(menu, LANGKEY("Video.CloseWindow"), CloseWindow);
    // A window waiting for its device records again when it plays: its recording is stopped
    // from here too.
    if (!live && waitsToReopen(rec) && rec->purpose().recording)
        addItem(menu, LANGKEY("Video.Record"), Record, true, true);
    if (live) {
        if (dev && dev->manufacturer() != 2 && settings.SupportAudio)
            addItem(menu, LANGKEY("Video.Audio"), Audio, true, rec->m_bSound);
        if (dev && (dev->manufacturer() == 0 || dev->manufacturer() == 6) && settings.SupportTalk)
            addItem(menu, LANGKEY("Video.Talk"), Talk, true, dev->talking);
        // The level this window plays at: the one it applied, else its stream's own. Not the
        // camera's level, which another window of the same camera may have set.
        const int level = rec->m_nFluency != -1 ? rec->m_nFluency : kStreamStartFluency;
        if (QAction *a = m_fluencyActions.value(level))
            a->setChecked(true);
        else if (QAction *checked = m_fluencyGroup->checkedAction())
            checked->setChecked(false);
        menu->addMenu(m_fluencyMenu);
        menu->addSeparator();
        addItem(menu, LANGKEY("Video.LocalRange"), LocalRange, true, rec->m_bLocalRange);
        addItem(menu, LANGKEY("Video.Capture"), Capture);
        // Ticked in its countdown too, where a piece that ended begins again at the reopen.
        addItem(menu, LANGKEY("Video.Record"), Record, true, rec->purpose().recording);
        menu->addSeparator();
    }
    addItem(menu, LANGKEY("Floating"), Floating, true, hWnd && m_grid->IsWndFloating(hWnd));
    if (settings.SupportTour) {
        QMenu *tour = menu->addMenu(CInitLanguage::text(LANGKEY("Video.Tour")));
        tour->setObjectName(QStringLiteral("TourMenu"));
        // The entries name the scheme's tasks as they are now (the Tour page changes them).
        client->rebuildTourPlanActions();
        const QList<QAction *> actions = client->tourPlanActions() ? client->tourPlanActions()->actions()
                                                                   : QList<QAction *>();
        client->updateTourPlanTexts();
        for (int i = 0; i < actions.size(); ++i) {
            tour->addAction(actions.at(i));
            if (i == 1 || i == 2)
                tour->addSeparator();
        }
    }
    if (m_grid->IsFullScreen()) {
        menu->addSeparator();
        addItem(menu, LANGKEY("Video.ExitFullScreen"), ExitFullScreen);
    }
    return menu;
}

void *CDisplayBox::targetWnd() const
{
    return m_menuWnd ? m_menuWnd : m_grid->GetActiveWnd();
}

bool CDisplayBox::menuCameraLeft() const
{
    if (!m_menuWnd)
        return false;
    // A window closed meanwhile shows nothing: its entries ask nothing of any camera.
    const CPlayWndInfo *rec = playWndRecord(m_menuWnd);
    const QString now = rec ? rec->purpose().channelId : QString();
    if (now.isEmpty() || now == m_menuChannel)
        return false;
    FancyMessageBox::showMessage(CInitLanguage::text(LANGKEY("Tip.Camera left the window while its menu stood: %1"))
                                     .arg(CDeviceManager::getChannelFullName(m_menuChannel)));
    return true;
}

void CDisplayBox::onRightClicked(void *hWnd)
{
    const QScopedValueRollback<void *> menuWnd(m_menuWnd, hWnd);
    const CPlayWndInfo *shown = playWndRecord(hWnd);
    const QScopedValueRollback<QString> menuChannel(m_menuChannel, shown ? shown->purpose().channelId : QString());
    QMenu *menu = buildWndMenu(hWnd);
    connect(menu, SIGNAL(triggered(QAction*)), this, SLOT(onMenuTriggered(QAction*)));
    if (g_windowMenuRunner) {
        if (QAction *chosen = g_windowMenuRunner(menu)) {
            // As a pick in the shown menu: a submenu the menu popped up passes its pick on.
            bool reached = false;
            const QMetaObject::Connection seen = connect(menu, &QMenu::triggered, [&reached] { reached = true; });
            chosen->activate(QAction::Trigger);
            disconnect(seen);
            if (!reached)
                emit menu->triggered(chosen);
        }
    } else {
        menu->exec(QCursor::pos());
    }
    // The fluency submenu and the tour actions outlive the menu.
    menu->removeAction(m_fluencyMenu->menuAction());
    delete menu;
}

void CDisplayBox::onMenuTriggered(QAction *action)
{
    if (!action)
        return;
    void *h = targetWnd();
    const bool checked = action->isChecked();
    const int code = windowMenuCode(action);
    // What acts on the window's camera acts on the one the menu was built for.
    if ((code == Capture || code == Record || code == Audio || code == Talk || code == LocalRange) && menuCameraLeft())
        return;
    switch (code) {
    case CloseWindow:
        onCloseVideo(h);
        break;
    case CloseAllWindows:
        onCloseAll();
        break;
    case Floating:
        m_grid->setWndFloating(h, checked);
        break;
    case Capture:
        onCapture();
        break;
    case Record:
        onRecord(checked);
        break;
    case Audio:
        onSound(checked);
        break;
    case Talk:
        if (CPlayWndInfo *rec = playWndRecord(h))
            CClient::instance()->setTalk(CClient::instance()->getDeviceIdOfChannel(rec->m_strChannelId), checked);
        break;
    case LocalRange:
        onLocalRange(h, checked);
        break;
    case ExitFullScreen:
        showFullScreen(false);
        m_toolBar->setFullScreenChecked(false);
        break;
    default:
        break;
    }
}

void CDisplayBox::onCapture()
{
    CClient::instance()->onCapture(targetWnd());
}

void CDisplayBox::onRecord(bool on)
{
    void *h = targetWnd();
    CClient *client = CClient::instance();
    if (on)
        client->onStartLocalRecord(h);
    else
        client->onStopLocalRecord(h);
    CPlayWndInfo *rec = playWndRecord(h);
    CDevice *dev = rec ? CDeviceManager::getDeviceOfChannel(rec->purpose().channelId) : nullptr;
    // A recording that did not start (its file cannot be written), or whose stop the SDK
    // refused, was reported by the call.
    if (!dev || rec->purpose().recording != on)
        return;
    if (on && !rec->m_bRecording) {
        // In its countdown: the recording starts, and is logged, with the reopen.
        tellCountdown(LANGKEY("Tip.Recording starts when the window plays again: %s"), rec);
        return;
    }
    QString text = CInitLanguage::text(on ? LANGKEY("Tip.Device[%s] starts recording")
                               : LANGKEY("Tip.Device[%s] stops recording"));
    text.replace(QLatin1String("%s"), dev->name());
    CClient::instance()->logSystemNotice(text, rec->m_strNote);
}

void CDisplayBox::onSound(bool on)
{
    void *h = targetWnd();
    CPlayWndInfo *rec = playWndRecord(h);
    if (!rec)
        return;
    CClient *client = CClient::instance();
    // The client keeps the flag: it stays off when the SDK refused the sound.
    if (on && rec->m_nPlayKind == 1 && rec->m_nState == 5) {
        // In its countdown: the window keeps the wish for its reopen, and no other sound stops.
        client->onOpenSound(h);
        tellCountdown(LANGKEY("Tip.Sound comes when the window plays again: %s"), rec);
    } else if (on) {
        if (silenceOtherSound(h))
            client->onOpenSound(h);
    } else {
        client->onCloseSound(h);
    }
    // A refused switch-off leaves the sound on, and the flag says so.
    if (!on && CGlobalRegistry::instance()->m_liveSoundWnd != h)
        rec->m_bSound = false;
}

void CDisplayBox::tellCountdown(const char *key, const CPlayWndInfo *rec)
{
    QString text = CInitLanguage::text(key);
    text.replace(QLatin1String("%s"), CDeviceManager::getChannelFullName(rec->m_strChannelId));
    FancyMessageBox::showMessage(text);
}

bool CDisplayBox::silenceOtherSound(void *hWnd)
{
    CGlobalRegistry *reg = CGlobalRegistry::instance();
    void *other = reg->m_liveSoundWnd;
    if (!other || other == hWnd)
        return true;
    CClient::instance()->onCloseSound(other);
    const CPlayWndInfo *record = reg->getPlayWndInfo(other);
    return !(reg->m_liveSoundWnd == other && record && record->m_bSound);
}

void CDisplayBox::onPlayMode(QAction *action)
{
    const int level = m_fluencyActions.indexOf(action);
    if (level < 0 || menuCameraLeft())
        return;
    CClient::instance()->onPlayMode(targetWnd(), level);
}

void CDisplayBox::onLocalRange(void *hWnd, bool on)
{
    // The window's surface follows its record.
    CPlayWndInfo *rec = playWndRecord(hWnd);
    if (rec)
        rec->setLocalRange(on);
    if (!on) {
        if (CLiveZoomOverlay *overlay = zoomOverlay(hWnd))
            overlay->clear();
        CClient::instance()->setLocalRange(hWnd, QPoint(), QPoint(), 0, 0);
    }
}

void CDisplayBox::onLocalRange(void *hWnd, QPoint start, QPoint end, int width, int height)
{
    CClient::instance()->setLocalRange(hWnd, start, end, width, height);
}

CLiveZoomOverlay *CDisplayBox::zoomOverlay(void *hWnd) const
{
    QSubWidget *surface = hWnd ? m_grid->GetSubWidget(hWnd) : nullptr;
    return surface ? surface->innerFrame()->findChild<CLiveZoomOverlay *>(QString(), Qt::FindDirectChildrenOnly)
                   : nullptr;
}

void CDisplayBox::onRectanglePoint(void *hWnd, QPoint start, QPoint cur)
{
    QSubWidget *surface = hWnd ? m_grid->GetSubWidget(hWnd) : nullptr;
    if (!surface)
        return;
    CLiveZoomOverlay *overlay = zoomOverlay(hWnd);
    // The surface reports null corners when the drag ends.
    if (start.isNull() && cur.isNull()) {
        if (overlay)
            overlay->clear();
        return;
    }
    if (!playsLive(playWndRecord(hWnd)))
        return;
    if (!overlay)
        overlay = new CLiveZoomOverlay(surface->innerFrame(), surface);
    overlay->setCorners(start, cur);
}

void CDisplayBox::onColorChanged(int brightness, int contrast, int saturation, int hue)
{
    if (!isVisible())
        return;
    void *h = CGlobalRegistry::instance()->m_activeLiveWnd;
    if (!CClient::instance()->setVideoColor(h, brightness, contrast, saturation, hue))
        colourRefused(h);
}

// The camera of a live window did not take the colour: the sliders go back to what its picture
// keeps, and the operator learns why. A window without live video asks no camera.
void CDisplayBox::colourRefused(void *hWnd)
{
    CPlayWndInfo *rec = playWndRecord(hWnd);
    if (!playsLive(rec) || !CGlobalRegistry::instance()->findChannelNode(rec->m_strChannelId))
        return;
    showWindowsPicture(rec);
    FancyMessageBox::showMessage(CInitLanguage::text(LANGKEY("Tip.Picture setting refused")));
}

void CDisplayBox::onColorDefault(int brightness, int contrast, int saturation, int hue)
{
    if (!isVisible())
        return;
    if (CPlayWndInfo *rec = playWndRecord(CGlobalRegistry::instance()->m_activeLiveWnd))
        rec->setColor(brightness, contrast, saturation, hue);
}

void CDisplayBox::onDefaultColor()
{
    if (!isVisible())
        return;
    void *h = CGlobalRegistry::instance()->m_activeLiveWnd;
    CPlayWndInfo *rec = playWndRecord(h);
    if (!rec)
        return;
    const int b = rec->m_nBrightness, c = rec->m_nContrast, s = rec->m_nSaturation, hue = rec->m_nHue;
    if (CClient::instance()->setVideoColor(h, b, c, s, hue))
        m_grid->SetColorValue(b, c, s, hue);
    else
        colourRefused(h);
}

void CDisplayBox::onPTZCommand(int code, int value)
{
    CPTZExtendPanel *panel = CPTZExtendPanel::current();
    if (CPTZExtendPanel::resolvePtzInput(code, value, panel ? panel->m_cmbPreset : nullptr))
        onCommanded(0, code, value);
}

void CDisplayBox::onCommanded(int type, int code, int value)
{
    if (type != 0)
        return;
    CClient::instance()->ptzControlInWindow(CGlobalRegistry::instance()->m_activeLiveWnd, code, value);
}

void CDisplayBox::showFullScreen(bool on)
{
    if (on) {
        QWidget *main = qobject_cast<QWidget *>(CGlobalRegistry::findObject(QStringLiteral("MainWindow")));
        const QRect screen = QApplication::desktop()->screenGeometry(main ? main : this);
        // Frameless and in the full-screen state: a window manager puts it over the whole
        // screen, panels included, with no title bar pushing it past the screen's edges.
        m_grid->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        m_grid->setGeometry(screen);
        m_grid->SetFullScreen(true);
        m_grid->showFullScreen();
        m_grid->raise();
    } else {
        m_grid->setWindowState(m_grid->windowState() & ~Qt::WindowFullScreen);
        m_grid->setWindowFlags(Qt::Widget | Qt::FramelessWindowHint);
        m_grid->SetFullScreen(false);
        m_grid->show();
    }
}

bool CDisplayBox::eventFilter(QObject *watched, QEvent *e)
{
    // The window system's close of the full-screen grid (Alt+F4) leaves full screen as Escape
    // does, once the event is over (the grid's window goes with it); hidden, the grid would be
    // gone from the box.
    if (watched == m_grid && e->type() == QEvent::Close && e->spontaneous() && m_grid->IsFullScreen()) {
        e->ignore();
        QMetaObject::invokeMethod(this, [this] {
            if (!m_grid->IsFullScreen())
                return;
            showFullScreen(false);
            m_toolBar->setFullScreenChecked(false);
        }, Qt::QueuedConnection);
        return true;
    }
    if (watched == m_grid && e->type() == QEvent::KeyPress && m_grid->IsFullScreen()
        && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Escape) {
        showFullScreen(false);
        m_toolBar->setFullScreenChecked(false);
    }
    return QFrame::eventFilter(watched, e);
}

void CDisplayBox::onShowLogInfoDlg()
{
    if (m_mapMode || !m_logDlg)
        return;
    bringForward(m_logDlg);
}

void CDisplayBox::detachFromLayout()
{
    m_layout->removeWidget(m_noticeBar);
    m_layout->removeWidget(m_toolBar);
    m_layout->removeWidget(m_grid);
    m_grid->setParent(nullptr);
    m_grid->setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    m_noticeBar->hide();
    m_toolBar->setParent(nullptr);
    m_toolBar->setFullScreenVisible(false);
    m_toolBar->disableSplit9And25(true);
    m_toolBar->hide();
    // The empty layout no longer holds the box at the size of its former widgets.
    m_layout->activate();
}

void *CDisplayBox::popOutActiveWnd(QWidget **surface)
{
    detachFromLayout();
    void *h = m_grid->GetActiveWnd();
    m_grid->SetWndFloatingSize(h, true, 500, 400);
    resize(1, 1);
    QSubWidget *sub = m_grid->GetSubWidget(h);
    if (sub)
        sub->move(500, 300);
    if (surface)
        *surface = sub;
    return h;
}
