#include "cdisplay.h"

#include "cclient.h"
#include "cdevicemanager.h"
#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "clock.h"
#include "cplaywndinfo.h"
#include "ctitlebar.h"
#include "cvideonotice.h"
#include "picturemaplog.h"
#include "qsubwidget.h"
#include "skincolors.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimerEvent>
#include <QVBoxLayout>

CDisplay::CDisplay(int index, QWidget *parent)
    : QWidget(parent)
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setStyleSheet(QStringLiteral("CDisplay{background:black;}"));

    m_title = new CDialogTitle(this);
    m_title->setFixedHeight(20);
    m_title->setSkinPath(CInitLanguage::instance()->skinPath());
    m_title->setBackgroundColor(titleColor());

    m_video = new QWidget(this);
    m_video->setStyleSheet(QStringLiteral("background:rgb(77,82,86);"));
    // Why the camera does not show, as a live window says it.
    m_notice = new CVideoNotice(m_video);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(m_title);
    layout->addWidget(m_video);
    resize(CellWidth, CellHeight);

    connect(m_title, &CDialogTitle::closed, this, &CDisplay::onClosed);

    QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    move(cellPosition(index, screen ? screen->geometry() : QRect()));
}

CDisplay::~CDisplay()
{
    if (isPlaying())
        stopVideo();
    CGlobalRegistry::instance()->forgetIdleWnd(videoHandle());
}

QPoint CDisplay::cellPosition(int index, const QRect &screen)
{
    const int columns = qMax(1, screen.width() / CellWidth);
    const int i = qMax(0, index);
    return QPoint(screen.left() + CellWidth * (i % columns), 1 + CellHeight * (i / columns));
}

void *CDisplay::videoHandle() const
{
    return reinterpret_cast<void *>(m_video->winId());
}

void CDisplay::openVideo(const QString &channelId)
{
    CClient *client = CClient::instance();
    const int stream = client->localSettings().UseAccessory ? 2 : 1;
    const CPlayWndInfo *record = CGlobalRegistry::instance()->findPlayWndInfo(videoHandle());
    const int before = record ? record->m_nPlayHandle : 0;
    client->onOpenVideo(videoHandle(), channelId, stream, 2, QString());
    record = CGlobalRegistry::instance()->findPlayWndInfo(videoHandle());
    // The SDK refused to stop the video played before (told): the pop-up still plays that one.
    if (before > 0 && record && record->m_nPlayHandle == before && channelId != m_channelId)
        return;
    m_title->setTitle(CDeviceManager::getChannelFullName(channelId));
    m_channelId = channelId;
    // The countdown of the video this pop-up played before must not close the new one.
    stopCountdown();
    show();
}

void CDisplay::onAlarmStop(const QString &channelId)
{
    if (channelId != m_channelId || m_channelId.isEmpty() || m_closeTimer != 0)
        return;
    qCDebug(lcPictureMap) << "alarm video closes in 20 s:" << channelId;
    m_closeAtMs = platform::clock()->tickMs() + CloseDelayMs;
    m_closeTimer = startTimer(m_pollMs, Qt::CoarseTimer);
}

void CDisplay::onAlarmStart(const QString &channelId)
{
    if (isChannel(channelId) && !m_channelId.isEmpty())
        stopCountdown();
}

bool CDisplay::stopVideo(bool byCountdown)
{
    // The countdown closes the video by itself, and the end of each alarm of the camera again:
    // a refused stop is told once on the notice line, not in a box at each try.
    if (byCountdown)
        CClient::instance()->closeOwnedWindow(videoHandle());
    else
        CClient::instance()->onCloseVideo(videoHandle());
    // A stop the SDK refused leaves the stream in the window: the pop-up still plays it, is not
    // taken for another alarm's video, and the end of its alarm closes it again.
    const CPlayWndInfo *record = CGlobalRegistry::instance()->findPlayWndInfo(videoHandle());
    if (record && record->m_nPlayHandle > 0)
        return false;
    m_channelId.clear();
    m_notice->clear();
    // The window's record goes with its video; the next alarm's makes it anew.
    CGlobalRegistry::instance()->forgetIdleWnd(videoHandle());
    return true;
}

void CDisplay::onClosed()
{
    // The title's close hides the pop-up first: one that still plays stays in sight.
    if (!stopVideo())
        show();
}

void CDisplay::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_closeTimer) {
        QWidget::timerEvent(event);
        return;
    }
    if (platform::clock()->tickMs() < m_closeAtMs)
        return;
    // One that still plays stays in sight, as at the title's close.
    if (!stopVideo(true))
        show();
    stopCountdown();
}

void CDisplay::stopCountdown()
{
    if (m_closeTimer != 0)
        killTimer(m_closeTimer);
    m_closeTimer = 0;
}
