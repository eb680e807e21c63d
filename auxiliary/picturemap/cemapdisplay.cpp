#include "cemapdisplay.h"

#include "cclient.h"
#include "cdevicemanager.h"
#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "cplaywndinfo.h"
#include "cptzctrlpanel.h"
#include "cptzextendpanel.h"
#include "ctitlebar.h"
#include "cvideonotice.h"
#include "skincolors.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>

CEMapDisplay::CEMapDisplay(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("CEMapDisplay"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setStyleSheet(QStringLiteral("CEMapDisplay{background:white;}"));
    resize(575, 315);
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(0);
    grid->setContentsMargins(1, 1, 1, 1);

    m_titleBar = new CDialogTitle(this);
    m_titleBar->setObjectName(QStringLiteral("m_titleBar"));
    m_titleBar->setMinimumHeight(20);
    m_titleBar->setFrameShape(QFrame::StyledPanel);
    m_titleBar->setFrameShadow(QFrame::Raised);
    m_titleBar->setSkinPath(CInitLanguage::instance()->skinPath());
    m_titleBar->setBackgroundColor(titleColor());
    grid->addWidget(m_titleBar, 0, 0, 1, 2);

    m_videoWnd = new QFrame(this);
    m_videoWnd->setObjectName(QStringLiteral("m_videoWnd"));
    m_videoWnd->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_videoWnd->setStyleSheet(QStringLiteral("background:rgb(77,82,86);"));
    grid->addWidget(m_videoWnd, 1, 0);
    m_notice = new CVideoNotice(m_videoWnd);

    m_ptzPanel = new QFrame(this);
    m_ptzPanel->setObjectName(QStringLiteral("PTZPanel"));
    m_ptzPanel->setFrameShape(QFrame::StyledPanel);
    m_ptzPanel->setFrameShadow(QFrame::Raised);
    m_ptzPanel->setFixedWidth(200);
    grid->addWidget(m_ptzPanel, 1, 1);
    auto *ptzLayout = new QVBoxLayout(m_ptzPanel);
    ptzLayout->setObjectName(QStringLiteral("ptzLayout"));
    ptzLayout->setSpacing(0);
    ptzLayout->setContentsMargins(0, 0, 0, 0);
    ptzLayout->setAlignment(Qt::AlignTop);

    // Pad, lens buttons and speed: the shared PTZ panel, here without its own title.
    m_ptzButtons = new QWidget(m_ptzPanel);
    m_ptzButtons->setObjectName(QStringLiteral("m_ptzButtons"));
    auto *buttonsLayout = new QVBoxLayout(m_ptzButtons);
    buttonsLayout->setContentsMargins(0, 9, 0, 0);
    buttonsLayout->setSpacing(0);
    m_ptzControls = new CPtzCtrlPanel(m_ptzButtons);
    m_ptzControls->setWindowFlags(Qt::Widget);
    m_ptzControls->titleBar()->hide();
    buttonsLayout->addWidget(m_ptzControls);
    ptzLayout->addWidget(m_ptzButtons);

    m_extenWidget = new CPTZExtendPanel(m_ptzPanel);
    // Presets and cruises of the pop-up's own camera, whatever the live view shows.
    m_extenWidget->useOwnLists();
    m_extenWidget->setObjectName(QStringLiteral("m_extenWidget"));
    m_extenWidget->setStyleSheet(QStringLiteral("#m_extenWidget{border-top:1px solid black;}"));
    ptzLayout->addWidget(m_extenWidget);

    connect(m_ptzControls, &CPtzCtrlPanel::ptzContral, this, &CEMapDisplay::ptzContral);
    connect(m_extenWidget, &CPTZExtendPanel::ptzContral, this, &CEMapDisplay::ptzContral);
    connect(this, &CEMapDisplay::ptzContral, this, &CEMapDisplay::onPTZCommand);
    connect(m_titleBar, &CDialogTitle::closed, this, &CEMapDisplay::onClosed);
    // The cruise editor of the extension panel works on this pop-up's window.
    m_extenWidget->setPlayWindow(videoHandle());
}

CEMapDisplay::~CEMapDisplay()
{
    // Also a camera closed by a server link loss, which the link's return would open again in
    // a window that is gone.
    const CPlayWndInfo *record = CGlobalRegistry::instance()->m_liveWnds.value(videoHandle(), nullptr);
    if (isPlaying() || (record && record->m_kept.valid))
        CClient::instance()->onCloseVideo(videoHandle());
    CGlobalRegistry::instance()->forgetIdleWnd(videoHandle());
}

bool CEMapDisplay::isPlaying() const
{
    const CPlayWndInfo *record = CGlobalRegistry::instance()->findPlayWndInfo(videoHandle());
    return record && record->m_nPlayHandle > 0;
}

void *CEMapDisplay::videoHandle() const
{
    return reinterpret_cast<void *>(m_videoWnd->winId());
}

void CEMapDisplay::openVideo(const QString &channelId)
{
    const CPlayWndInfo *record = CGlobalRegistry::instance()->findPlayWndInfo(videoHandle());
    const int before = record ? record->m_nPlayHandle : 0;
    const QString shown = record ? record->m_strChannelId : QString();
    // The SDK refused to stop the camera played before (told): the pop-up still names and
    // drives that one. Looked up anew: a close that succeeds takes the window's record.
    const auto refused = [&] {
        const CPlayWndInfo *now = CGlobalRegistry::instance()->findPlayWndInfo(videoHandle());
        return before > 0 && now && now->m_nPlayHandle == before && shown != channelId;
    };
    CChannel *node = CDeviceManager::getChannel(channelId);
    if (!node || node->isAlarmInput()) {
        // The title names no camera now: the one played before must not take the PTZ input.
        onClosed();
        if (!refused())
            m_titleBar->setTitle(CDeviceManager::getChannelFullName(channelId));
        return;
    }
    CClient *client = CClient::instance();
    // A window that waits for its offline device goes on saying so; the text of a camera shown
    // before goes.
    const auto clearText = [this] {
        const CPlayWndInfo *now = CGlobalRegistry::instance()->findPlayWndInfo(videoHandle());
        if (!now || !now->isWaiting())
            m_notice->clear();
    };
    clearText();
    client->onOpenVideo(videoHandle(), channelId, 1, 1, QString());
    if (refused())
        return;
    clearText();
    m_titleBar->setTitle(CDeviceManager::getChannelFullName(channelId));
    // The preset and cruise lists of the panel are this camera's.
    client->readPresets(m_extenWidget->lists(), channelId);
    client->readCruises(m_extenWidget->lists(), channelId);
}

void CEMapDisplay::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // 200 px, or wider by what a caption of the PTZ controls lacks in the skin's font (120 or
    // 144 DPI); laid out again after each widening, until every caption has its text's width.
    for (int round = 0; round < 4; ++round) {
        m_ptzPanel->layout()->activate();
        int lack = 0;
        for (QLabel *caption : m_ptzPanel->findChildren<QLabel *>())
            if (caption->isVisibleTo(m_ptzPanel) && !caption->text().isEmpty())
                lack = qMax(lack, caption->sizeHint().width() - caption->width());
        if (lack <= 0)
            break;
        m_ptzPanel->setFixedWidth(m_ptzPanel->width() + lack);
    }
}

void CEMapDisplay::onClosed()
{
    CClient::instance()->onCloseVideo(videoHandle());
    if (!isPlaying())
        m_notice->clear();
    // The title's close hides the pop-up first: a camera whose stop the SDK refused still plays
    // there, and stays in sight with its controls.
    if (isPlaying() && !isVisible())
        show();
    // The window's record goes with its video; the next camera makes it anew.
    CGlobalRegistry::instance()->forgetIdleWnd(videoHandle());
}

void CEMapDisplay::onSpeedValueChange(int value)
{
    emit ptzContral(23, value);
}

void CEMapDisplay::onTourStart()
{
    m_extenWidget->onTourStart();
}

void CEMapDisplay::onTourEnd()
{
    m_extenWidget->onTourEnd();
}

void CEMapDisplay::onPanCruise()
{
    m_extenWidget->onPanCruise();
}

void CEMapDisplay::onPanCruiseEnd()
{
    m_extenWidget->onPanCruiseEnd();
}

void CEMapDisplay::onCruiseConfig()
{
    m_extenWidget->setPlayWindow(videoHandle());
    m_extenWidget->onCruiseConfig();
}

void CEMapDisplay::onPTZCommand(int command, int value)
{
    if (CPTZExtendPanel::resolvePtzInput(command, value, m_extenWidget->m_cmbPreset))
        onCommanded(0, command, value);
}

void CEMapDisplay::onCommanded(int nType, int nCmd, int nStop)
{
    if (nType != 0)
        return;
    CClient::instance()->ptzControlInWindow(videoHandle(), nCmd, nStop);
}
