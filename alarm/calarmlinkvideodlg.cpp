#include "calarmlinkvideodlg.h"

#include <QActionGroup>
#include <QApplication>
#include <QScreen>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QTimerEvent>
#include <QWindow>
#include <QToolButton>
#include <QVBoxLayout>

#include "alarmhelpers.h"
#include "alarmlog.h"
#include "calarmmanager.h"
#include "cclient.h"
#include "cdevicemanager.h"
#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "clock.h"
#include "cnode.h"
#include "cplaywndinfo.h"
#include "ctitlebar.h"
#include "doubleclickguard.h"
#include "fancymessagebox.h"
#include "modalseam.h"
#include "cvideownd.h"
#include "cvideowidget.h"
#include "cvideowindow.h"
#include "qsubwidget.h"
#include "skincolors.h"
#include "textroom.h"
#include "windowstacking.h"

namespace {

// The channel a window shows for a camera id: a device shown as a single channel plays its
// first channel.
QString shownChannel(const QString &cameraId)
{
    if (CDevice *device = CDeviceManager::getDevice(cameraId))
        if (CChannel *first = device->getChannel(0, KindChannel))
            return first->id();
    return cameraId;
}

// Every camera of the item's policies is what its window shows already: the alarm would open
// nothing new.
bool showsAllCameras(AlarmLinkItem *item)
{
    if (!item)
        return false;
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    AlarmLinkPolicy policy;
    bool any = false;
    for (int r = item->FirstPolicy(&policy); r == 0; r = item->NextPolicy(&policy)) {
        const CPlayWndInfo *record = registry->getAlarmWndInfo(policy.window);
        if (!record || record->m_nState == 0
            || record->m_strChannelId != shownChannel(QString::fromLocal8Bit(policy.cameraId)))
            return false;
        any = true;
    }
    return any;
}

// A window other than the alarm window's own plays the channel: the live page, a pop-up, a
// tour. The channel shows in one window at a time, so taking it would leave that window with
// a text over it and open it again when the alarm ends.
bool playsOutside(const QString &channelId, const CVideoWnd *grid)
{
    const CChannel *node = CGlobalRegistry::instance()->findChannelNode(channelId);
    if (!node)
        return false;
    for (WndHandle wnd : node->playHandles()) {
        bool own = false;
        for (int i = 0; i < grid->GetWndCount() && !own; ++i)
            own = grid->GetWndHandle(i) == wnd;
        if (!own)
            return true;
    }
    return false;
}

} // namespace

CAlarmLinkVideoDlg::CAlarmLinkVideoDlg(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("AlarmLinkVideoDlg"));
    m_splitGroup = new QActionGroup(this);
    m_splitGroup->setExclusive(true);
    m_splitMenu = new QMenu(this);
    // A window of its own that stands in front of its parent, the main window, under every window
    // manager (a tool window is transient for its parent; a plain one is left behind the main
    // window the operator clicked since by some). It shows itself at an alarm and never takes the
    // keyboard from what the operator types in: nothing in it is typed into, and its buttons
    // work by the mouse.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    hide();

    m_grid = new CVideoWnd(2, this);
    m_grid->Init(2, GridWindows, true);
    m_grid->SetShowWndNum(9, 0, false);
    CGlobalRegistry::registerObject(QStringLiteral("AlarmWnd"), m_grid);
    // A smaller split never hides a window in use: its alarm video would play on unseen.
    m_grid->SetLeaveCheck([this](void *hWnd) {
        const int index = m_grid->GetWndIndex(hWnd);
        if (!windowInUse(index))
            return true;
        m_keptWindow = index;
        return false;
    });

    m_title = new CDialogTitle(this);
    m_title->setTitle(CInitLanguage::text(LANGKEY("Title.AlarmLink")));
    m_title->setFixedHeight(20);
    m_title->setBackgroundColor(titleColor());
    m_title->setSkinPath(CInitLanguage::instance()->skinPath());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_title);
    layout->addWidget(m_grid, 1);
    auto *rows = new QGridLayout;
    rows->setContentsMargins(165, 6, 165, 6);
    rows->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    rows->setHorizontalSpacing(8); // captions clear of their fields
    auto field = [this] {
        auto *edit = new QLineEdit(this);
        edit->setEnabled(false);
        // A long vehicle or camera name shows whole as the field's tip.
        tipCutText(edit);
        return edit;
    };
    auto button = [this](const char *key) {
        auto *b = new QToolButton(this);
        b->setText(CInitLanguage::text(key));
        b->setFixedSize(115, 22);
        keepTextRoom(b);
        return b;
    };
    m_leCount = field();
    m_leCount->setFixedWidth(100);
    m_leSource = field();
    m_leVideo = field();
    m_btnSplit = button(LANGKEY("Alarm.ScreenDivision"));
    m_btnTalk = button(LANGKEY("Alarm.StartTalk"));
    m_btnNext = button(LANGKEY("Alarm.Next"));
    m_btnTalk->hide();
    rows->addWidget(new QLabel(CInitLanguage::text(LANGKEY("Alarm.Number of waiting alarms:")), this), 0, 0);
    rows->addWidget(m_leCount, 0, 1);
    rows->addWidget(m_btnSplit, 0, 2);
    rows->addWidget(new QLabel(CInitLanguage::text(LANGKEY("Alarm.Next alarm source:")), this), 1, 0);
    rows->addWidget(m_leSource, 1, 1);
    rows->addWidget(m_btnTalk, 1, 2);
    rows->addWidget(new QLabel(CInitLanguage::text(LANGKEY("Alarm.Next link video:")), this), 2, 0);
    rows->addWidget(m_leVideo, 2, 1);
    rows->addWidget(m_btnNext, 2, 2);
    layout->addLayout(rows);

    m_btnSplit->setPopupMode(QToolButton::InstantPopup);
    m_btnSplit->setMenu(m_splitMenu);
    const QList<QPair<const char *, int>> splits{
        {LANGKEY("Desktop.Split1"), 1}, {LANGKEY("Desktop.Split4"), 4}, {LANGKEY("Desktop.Split9"), 9}};
    for (const auto &split : splits) {
        QAction *action = m_splitMenu->addAction(CInitLanguage::text(split.first));
        action->setCheckable(true);
        action->setChecked(split.second == 9);
        action->setData(split.second);
        m_splitGroup->addAction(action);
        const int count = split.second;
        connect(action, &QAction::triggered, this, [this, count] { changeScreenCount(count); });
    }

    const QRect desktop = QGuiApplication::primaryScreen()->availableGeometry();
    resize(desktop.width() * 2 / 3, desktop.height() * 2 / 3);

    if (auto *manager = qobject_cast<CAlarmManager *>(CGlobalRegistry::findObject(QStringLiteral("AlarmManager"))))
        connect(manager, &CAlarmManager::alarmLinkVideo, this, &CAlarmLinkVideoDlg::pushOneAlarmVideo);
    connect(m_btnNext, &QToolButton::clicked, this, &CAlarmLinkVideoDlg::onNext);
    // Each Next takes a waiting alarm: a double-click takes one.
    DoubleClickGuard::install(m_btnNext);
    connect(m_btnTalk, &QToolButton::clicked, this, &CAlarmLinkVideoDlg::onSwitchTalk);
    connect(CClient::instance(), &CClient::videoClosed, this, &CAlarmLinkVideoDlg::onVideoClosed);
    // A linked camera that does not open says why on its window.
    connect(CClient::instance(), &CClient::videoException, m_grid,
            [this](void *hWnd, QString text) { m_grid->SetWndMessage(hWnd, text); });
    m_timerId = startTimer(1000, Qt::CoarseTimer);
    // Shown, the window stands in front of the window the operator works in, whichever it
    // becomes; minimised along with the one it stands in front of, it comes back with that one.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] {
        if (isVisible() && !isMinimized())
            followWorkingWindow();
    });
    connect(m_grid, &CVideoWnd::activeWnd, this, &CAlarmLinkVideoDlg::onActivePlayWnd);
}

void CAlarmLinkVideoDlg::pushOneAlarmVideo(QString sourceId, int type, bool bCover)
{
    CClient *client = CClient::instance();
    AlarmLinkItem *item = client->getAlarmDeviceLink(sourceId, type);
    if (bCover) {
        playLinkage(item, sourceId, type);
        return;
    }
    if (!item)
        return;
    AlarmLinkPolicy policy;
    const int window = item->GetPolicy(sourceId.toLocal8Bit().constData(), &policy) == 0 ? policy.window : 0;
    CPlayWndInfo *record = CGlobalRegistry::instance()->getAlarmWndInfo(window);
    if (!record)
        return;
    // One entry per source and alarm type: a repeated alarm replaces the entry of the one
    // before it, which it has outlived, so the queue does not grow with every alarm and what
    // plays is the latest.
    const QPair<QString, int> entry(sourceId, type);
    record->m_listAlarmQueue.removeAll(entry);
    if (mergeShownAlarm(entry)) {
        updateWaitingInfo(record);
        return;
    }
    record->m_listAlarmQueue.append(entry);
    updateWaitingInfo(record);
}

bool CAlarmLinkVideoDlg::mergeShownAlarm(const QPair<QString, int> &entry)
{
    // An alarm whose cameras already show is a repeat of what plays: it extends their stays
    // rather than waiting for them to end.
    AlarmLinkItem *item = CClient::instance()->getAlarmDeviceLink(entry.first, entry.second);
    if (!showsAllCameras(item))
        return false;
    playLinkage(item, entry.first, entry.second);
    return true;
}

void CAlarmLinkVideoDlg::playLinkage(AlarmLinkItem *item, const QString &sourceId, int type)
{
    if (!item)
        return;
    // The walk opens and closes video: what it has to tell waits until it has ended, so no
    // report (a link restore that reloads the alarm documents, the same alarm again) runs inside
    // it. It walks a copy of the policies: the item and its cursor are the documents'.
    const ModalSeam::Hold hold;
    QVector<AlarmLinkPolicy> policies;
    AlarmLinkPolicy policy;
    for (int r = item->FirstPolicy(&policy); r == 0; r = item->NextPolicy(&policy))
        policies.append(policy);
    CClient *client = CClient::instance();
    if (client->localSettings().AlarmVideo)
        comeToTheFront();
    const auto turnToPreset = [this, client](const QString &cameraId, bool online, int prePoint) {
        // Preset 0: the policy names no preset, and the camera stays where it is. Without the
        // PTZ right the camera stays too; an alarm is no operator's action, so no box stands in
        // the way: the notice line says it.
        if (online && prePoint != 0) {
            int code = 0;
            const ChannelRight right = client->channelRight(shownChannel(cameraId), P_CLIENT_RIGHT_PTZ, &code);
            if (right == ChannelRight::Held) {
                qCDebug(lcAlarm) << "preset_go" << cameraId << ":" << prePoint;
                client->ptzControl(cameraId, 14, prePoint);
            } else if (right != ChannelRight::NotHeld) {
                // No answer on the right (no link, say): not called a missing right.
                qCDebug(lcAlarm) << "preset not moved, PTZ right not checked" << cameraId << code;
                FancyMessageBox::showMessage(
                    CInitLanguage::text(LANGKEY("Tip.Alarm linkage: PTZ right of %1 not checked (%2)"))
                        .arg(sourceText(cameraId), QString::number(code)));
            } else {
                qCDebug(lcAlarm) << "preset not moved, no PTZ right" << cameraId << ":" << prePoint;
                FancyMessageBox::showMessage(
                    CInitLanguage::text(LANGKEY("Tip.Alarm linkage: no PTZ right to move %1 to its preset")).arg(sourceText(cameraId)));
            }
        }
    };
    const int stream = client->localSettings().UseAccessory ? 2 : 1;
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    int started = 0;
    int startedWindow = -1;
    for (const AlarmLinkPolicy &policy : qAsConst(policies)) {
        CPlayWndInfo *record = registry->getAlarmWndInfo(policy.window);
        if (!record)
            continue;
        const QString cameraId = QString::fromLocal8Bit(policy.cameraId);
        // Nobody sees the alarm window while it is hidden: a camera the operator watches
        // elsewhere stays there, undisturbed.
        if (isHidden() && playsOutside(shownChannel(cameraId), m_grid)) {
            qCDebug(lcAlarm) << "left to the window that shows it" << cameraId;
            // The camera still turns to the alarm's preset.
            turnToPreset(cameraId, client->isOnline(cameraId), policy.prePoint);
            continue;
        }
        // A camera is online as its device is (the model answers for channel ids too).
        const bool online = client->isOnline(cameraId);
        const bool open = record->m_nState != 0 && !record->m_strChannelId.isEmpty();
        if (open && record->m_strChannelId != shownChannel(cameraId)) {
            // An offline camera does not take the place of a running video.
            if (!online)
                continue;
            if (!client->closeOwnedWindow(record->m_hWnd)) {
                // The SDK would not stop the window's video (told once): it plays on with its
                // own stay, and this alarm waits in the window's queue for the window to be free.
                if (!sourceId.isEmpty()) {
                    const QPair<QString, int> entry(sourceId, type);
                    record->m_listAlarmQueue.removeAll(entry);
                    record->m_listAlarmQueue.append(entry);
                    updateWaitingInfo(record);
                }
                continue;
            }
        }
        if (!open || record->m_strChannelId != shownChannel(cameraId))
            client->onOpenVideo(record->m_hWnd, cameraId, stream, 3, QString());
        record->m_nOpenTime = staySecond();
        record->m_nStayTime = policy.stay;
        turnToPreset(cameraId, online, policy.prePoint);
        ++started;
        startedWindow = policy.window;
    }
    fitSplitToWindowsInUse(started == 1 ? startedWindow : -1);
}

void CAlarmLinkVideoDlg::comeToTheFront()
{
    followWorkingWindow();
    if (isHidden()) {
        show();
        qCDebug(lcAlarm) << "Show";
    } else if (isMinimized()) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
    }
    // Each linked alarm comes to the front of the window the operator works in; the keyboard
    // stays there.
    raise();
}

void CAlarmLinkVideoDlg::followWorkingWindow()
{
    QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (!owner)
        return;
    if (!windowHandle())
        create();
    QWindow *handle = windowHandle();
    QWindow *current = handle->transientParent();
    // The program's window the operator works in (the main window, the playback window, the
    // picture map); while a box or a menu is up, or another program is worked in, the window
    // before stays.
    QWidget *working = QApplication::activeModalWidget() ? nullptr : QApplication::activeWindow();
    QWindow *target = nullptr;
    if (working && working->windowType() == Qt::Window && working->isVisible())
        target = working->windowHandle();
    // Never a window of its own (a video of it taken out as a window of its own).
    for (QWidget *up = working; up && target; up = up->parentWidget())
        if (up == this)
            target = nullptr;
    for (QWindow *up = target; up && target; up = up->transientParent())
        if (up == handle)
            target = nullptr;
    if (!target)
        target = current && current->isVisible() ? current : owner->windowHandle();
    if (!target || target == current)
        return;
    qCDebug(lcAlarm) << "in front of" << target;
    if (platform::setTransientFor(handle, target) && isVisible())
        raise();
}

bool CAlarmLinkVideoDlg::windowInUse(int index) const
{
    // A video playing, opening or waiting for its device, one the server link's loss closed to
    // open again at its return, or the text of one that failed.
    const CPlayWndInfo *record = CGlobalRegistry::instance()->getAlarmWndInfo(index);
    if (record && (record->m_nState != 0 || record->m_kept.valid))
        return true;
    const CVideoWindow *page = m_grid->GetPage(0);
    const CVideoWidget *window = page ? page->windowAt(index) : nullptr;
    return window && window->surface() && !window->surface()->messageText().isEmpty();
}

void CAlarmLinkVideoDlg::fitSplitToWindowsInUse(int loneWindow)
{
    // One window alone is shown by itself only when nothing else is on the screen and it is
    // the window a single split shows; a linked camera or its failure text never leaves the
    // screen with no word: the split grows to show every window in use.
    int last = -1;
    bool others = false;
    for (int i = 0; i < GridWindows; ++i) {
        if (!windowInUse(i))
            continue;
        last = i;
        others = others || i != loneWindow;
    }
    if (loneWindow == 0 && !others) {
        changeScreenCount(1);
        return;
    }
    const CVideoWindow *page = m_grid->GetPage(0);
    if (!page || last < page->shownCount())
        return;
    changeScreenCount(last < 4 ? 4 : 9);
}

void CAlarmLinkVideoDlg::playNextAlarm(CPlayWndInfo *record)
{
    if (!record || record->m_listAlarmQueue.isEmpty())
        return;
    const QPair<QString, int> entry = record->m_listAlarmQueue.takeFirst();
    while (!record->m_listAlarmQueue.isEmpty() && record->m_listAlarmQueue.first() == entry)
        record->m_listAlarmQueue.removeFirst();
    // An entry whose linkage item is gone by now plays nothing; it is taken all the same, and
    // the waiting fields say so.
    if (AlarmLinkItem *item = CClient::instance()->getAlarmDeviceLink(entry.first, entry.second))
        playLinkage(item, entry.first, entry.second);
    updateWaitingInfo(record);
}

int CAlarmLinkVideoDlg::staySecond()
{
    // 0 stands for a window that counts no stay.
    return int(platform::clock()->tickMs() / 1000 + 1);
}

void CAlarmLinkVideoDlg::onTick()
{
    // A walk over the windows: boxes (a refused stop) wait until it has ended.
    const ModalSeam::Hold hold;
    const qint64 now = staySecond();
    CClient *client = CClient::instance();
    const QList<CPlayWndInfo *> records = CGlobalRegistry::instance()->m_popupWnds.values();
    for (CPlayWndInfo *record : records) {
        // A waiting alarm whose cameras came to show meanwhile waits no more.
        const QList<QPair<QString, int>> queue = record->m_listAlarmQueue;
        for (const QPair<QString, int> &entry : queue) {
            if (mergeShownAlarm(entry)) {
                record->m_listAlarmQueue.removeAll(entry);
                updateWaitingInfo(record);
            }
        }
        if (record->m_nOpenType == 3 && record->m_nOpenTime != 0) {
            if (record->m_nStayTime < now - record->m_nOpenTime) {
                if (!client->closeOwnedWindow(record->m_hWnd)) {
                    // The SDK would not stop it (told once): it stays this alarm's video, and
                    // the close is tried again after another stay; the waiting alarms wait.
                    record->m_nOpenTime = int(now);
                    continue;
                }
                record->m_nOpenTime = 0;
                playNextAlarm(record);
            }
        } else {
            playNextAlarm(record);
        }
    }
}

void CAlarmLinkVideoDlg::timerEvent(QTimerEvent *event)
{
    Q_UNUSED(event);
    onTick();
}

void CAlarmLinkVideoDlg::onNext()
{
    playNextAlarm(CGlobalRegistry::instance()->getPopupWndInfo(m_grid->GetActiveWnd()));
}

void CAlarmLinkVideoDlg::onVideoClosed(QString channelId, void *hWnd)
{
    Q_UNUSED(channelId);
    // A window closed for good (its stay over, the operator's close) says nothing more of the
    // camera it waited for or tried again, as a live window does; one that waits goes on saying so.
    if (hWnd && m_grid->GetWndIndex(hWnd) >= 0) {
        const CPlayWndInfo *record = CGlobalRegistry::instance()->findPlayWndInfo(hWnd);
        if (!record || !record->inUse())
            m_grid->SetWndMessage(hWnd, QString());
    }
    QTimer::singleShot(1, this, [this] { update(); });
}

void CAlarmLinkVideoDlg::changeScreenCount(int count)
{
    m_keptWindow = -1;
    m_grid->SetShowWndNum(count, 0, false);
    if (m_keptWindow >= 0)
        FancyMessageBox::showMessage(
            CInitLanguage::text(LANGKEY("Tip.Alarm linkage: window %1 shows an alarm video, the split stays"))
                .arg(m_keptWindow + 1));
    // The split menu names what the grid shows, also after an alarm changed it or the split
    // was refused.
    const int shown = m_grid->GetShownSplit();
    for (QAction *action : m_splitGroup->actions())
        if (action->data().toInt() == shown)
            action->setChecked(true);
}

void CAlarmLinkVideoDlg::onSwitchTalk()
{
    void *hWnd = m_grid->GetActiveWnd();
    CPlayWndInfo *record = CGlobalRegistry::instance()->getPopupWndInfo(hWnd);
    if (record && record->m_nState != 0)
        CClient::instance()->onTalk(hWnd);
}

void CAlarmLinkVideoDlg::onActivePlayWnd(int index)
{
    updateWaitingInfo(CGlobalRegistry::instance()->getPopupWndInfo(m_grid->GetWndHandle(index)));
}

QString CAlarmLinkVideoDlg::sourceText(const QString &id) const
{
    CClient *client = CClient::instance();
    const QString deviceId = client->getDeviceIdOfChannel(id);
    if (deviceId.isEmpty())
        return client->getDeviceName(id);
    return QStringLiteral("%1:%2").arg(deviceId, client->getChannelName(id));
}

void CAlarmLinkVideoDlg::updateWaitingInfo(CPlayWndInfo *record)
{
    if (!record || record != CGlobalRegistry::instance()->getPopupWndInfo(m_grid->GetActiveWnd()))
        return;
    if (record->m_listAlarmQueue.isEmpty()) {
        m_leCount->clear();
        m_leSource->clear();
        m_leVideo->clear();
        return;
    }
    const QPair<QString, int> first = record->m_listAlarmQueue.first();
    m_leCount->setText(QString::number(record->m_listAlarmQueue.size()));
    m_leSource->setText(sourceText(first.first));
    AlarmLinkItem *item = CClient::instance()->getAlarmDeviceLink(first.first, first.second);
    AlarmLinkPolicy policy;
    // Without a policy there is no video to name: the field shows no earlier entry's.
    if (item && item->FirstPolicy(&policy) == 0)
        m_leVideo->setText(sourceText(first.first));
    else
        m_leVideo->clear();
}

void CAlarmLinkVideoDlg::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    // Hidden by the window manager (minimised with the main window): the videos play on to the
    // end of their stays and show again when the window is restored. The operator's close (the
    // title bar's) ends them.
    if (event->spontaneous())
        return;
    const ModalSeam::Hold hold;
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    for (int i = 0; i < m_grid->GetWndCount(); ++i) {
        CPlayWndInfo *record = registry->getAlarmWndInfo(i);
        // Also one the server link's loss closed and keeps for its return: closed by the
        // operator, it is not opened again.
        if (record && (record->m_nState != 0 || record->m_kept.valid))
            CClient::instance()->onCloseVideo(record->m_hWnd);
        // A camera that did not open was that alarm's too: its text does not wait for the next.
        m_grid->SetWndMessage(m_grid->GetWndHandle(i), QString());
    }
}

void CAlarmLinkVideoDlg::showEvent(QShowEvent *event)
{
    const QRect desktop = QGuiApplication::primaryScreen()->availableGeometry();
    move((desktop.width() - width()) / 2, (desktop.height() - height()) / 2);
    QFrame::showEvent(event);
}
