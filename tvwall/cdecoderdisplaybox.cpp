#include "cdecoderdisplaybox.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QTextCodec>
#include <QVBoxLayout>

#include "cclient.h"
#include "cdevicemanager.h"
#include "cdigichannelcfgpanel.h"
#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "cmonitortoolbar.h"
#include "cmyfiltertreeview.h"
#include "textroom.h"
#include "cnode.h"
#include "cplaywndinfo.h"
#include "ctitlebar.h"
#include "cvideownd.h"
#include "itemdragrows.h"
#include "modalseam.h"
#include "skincolors.h"
#include "tvwalllog.h"

namespace {

// The bottom bar's shading, from the skin's control colour down to its window colour (a grey
// gradient where no skin is loaded).
QString barGradient()
{
    const QColor top = skinVariableColor(QStringLiteral("#CtrlBack"), QColor(107, 107, 107));
    const QColor bottom = skinVariableColor(QStringLiteral("$window"), QColor(60, 60, 60));
    return QStringLiteral("qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2)")
        .arg(top.name(), bottom.name());
}

CPlayWndInfo *recordOf(void *hWnd)
{
    return hWnd ? CGlobalRegistry::instance()->getPlayWndInfo(hWnd) : nullptr;
}

} // namespace

namespace {
const int kDecoderTreeWidth = 175;
} // namespace

CDecoderDisplayBox::CDecoderDisplayBox(QWidget *parent)
    : QFrame(parent)
    , m_record(new DigitalChannelConfig)
{
    std::memset(m_record.get(), 0, sizeof(DigitalChannelConfig));
    setObjectName(QStringLiteral("CDecoderDisplayBox"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);

    m_title = new CDialogTitle(this);
    m_title->setFixedHeight(20);
    m_title->setSkinPath(CInitLanguage::instance()->skinPath());
    m_title->setBackgroundColor(titleColor());

    CVideoWnd::SetSkinPath(CInitLanguage::instance()->skinPath());
    m_grid = new CVideoWnd(1, this);
    m_grid->SetDropHandler(this);
    m_grid->Init(2, 256, true);
    // A preview a smaller count takes out of sight is stopped first, as a live window that
    // leaves its page; one whose stop the SDK refuses (told) keeps the count shown.
    m_grid->SetLeaveCheck(&CVideoWnd::CloseLiveVideoBeforeLeaving);

    m_toolBar = new CMonitorToolBar(this);
    m_toolBar->setFullScreenVisible(false);
    m_syncBox = new QCheckBox(CInitLanguage::text(LANGKEY("Decoder.SyncWndMode")), this);
    m_syncBox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_syncBox->setChecked(false);

    m_tree = new CMyFilterTreeView(this);
    m_tree->setModel(CClient::instance()->liveTreeModel());
    m_tree->setFixedWidth(kDecoderTreeWidth);
    m_tree->setDragEnabled(true);
    m_tree->setDragDropMode(QAbstractItemView::DragOnly);
    m_tree->setUniformRowHeights(true);
    // Names come and go with the server's tree: the width follows them.
    connect(m_tree, &CMyFilterTreeView::namesWidthChanged, this, &CDecoderDisplayBox::fitTreeWidth);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 0);
    layout->setSpacing(0);
    layout->addWidget(m_title);
    auto *middle = new QHBoxLayout;
    middle->addWidget(m_tree);
    middle->addWidget(m_grid, 1);
    layout->addLayout(middle, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_toolBar, 1);
    bottom->addWidget(m_syncBox);
    layout->addLayout(bottom);

    const QString gradient = barGradient();
    const QString line = skinVariableColor(QStringLiteral("$border"), QColor(128, 128, 128)).name();
    m_toolBar->setStyleSheet(QStringLiteral("CMonitorToolBar{background:%1; border-top:1px solid %2;}").arg(gradient, line));
    // The box continues the tool bar: the same background and top rule, nothing under it.
    m_syncBox->setStyleSheet(QStringLiteral("QCheckBox{background:%1; border-top:1px solid %2; "
                                            "padding:0px 8px 0px 6px;}")
                                 .arg(gradient, line));
    setStyleSheet(QStringLiteral("CDecoderDisplayBox{border:1px solid black;}"));

    connect(m_toolBar, SIGNAL(changeScreenCount(int)), this, SLOT(changePageNo(int)));
    // The tick follows the split shown: the decoder's own, a split it refused gives way to it.
    connect(m_grid, &CVideoWnd::splitShown, m_toolBar, &CMonitorToolBar::setSplitShown);
    m_toolBar->setSplitShown(m_grid->GetShownSplit());
    connect(m_syncBox, SIGNAL(clicked(bool)), this, SLOT(onSyncWndMode(bool)));
    connect(m_grid, SIGNAL(sig_OnRightMouseClick(void*)), this, SLOT(onRightMenu(void*)));
    connect(m_grid, SIGNAL(wndShowModeChanged(void*,int)), this, SLOT(onShowModeChanged(void*,int)));
    connect(CClient::instance(), SIGNAL(videoClosed(QString,void*)), this, SLOT(onVideoClosed(QString,void*)));
    // A preview that does not open says why on its window; once one opens, the window shows the
    // source its digital channel pulls again.
    connect(CClient::instance(), &CClient::videoException, this, &CDecoderDisplayBox::showWindowText);
    connect(m_tree, SIGNAL(rightClicked(QModelIndex)), this, SLOT(onDeviceTreeRightClicked(QModelIndex)));
    connect(m_title, &CDialogTitle::closed, this, &QWidget::hide);
}

CDecoderDisplayBox::~CDecoderDisplayBox() = default;

void CDecoderDisplayBox::showWindowText(void *hWnd, const QString &text)
{
    if (m_grid->GetWndIndex(hWnd) >= 0)
        m_grid->SetWndMessage(hWnd, text.isEmpty() ? m_pulled.value(hWnd) : text);
}

int CDecoderDisplayBox::windowCountFor(int n)
{
    if (n >= 37)
        return 64;
    if (n >= 26)
        return 36;
    if (n >= 17)
        return 25;
    if (n >= 10)
        return 16;
    if (n == 9)
        return 9;
    if (n >= 5)
        return 8;
    if (n >= 2)
        return 4;
    return 1;
}

void CDecoderDisplayBox::setDecoder(const QString &decoderId)
{
    if (decoderId != m_decoderId) {
        // The previews and the sources shown on the windows were the other decoder's.
        closeAll();
        m_pulled.clear();
        const int count = m_grid->GetWndCount();
        for (int i = 0; i < count; ++i)
            if (void *h = m_grid->GetWndHandle(i))
                m_grid->SetWndMessage(h, QString());
    }
    m_decoderId = decoderId;
    // The title names the decoder bound, also one the organisation does not hold (its id).
    m_title->setTitle(QStringLiteral("%1-%2").arg(CInitLanguage::text(LANGKEY("Title.Decoder")), CDeviceManager::getDeviceName(decoderId)));
    CDevice *device = CDeviceManager::getDevice(decoderId);
    if (!device)
        return;
    changePageNo(windowCountFor(device->digitalChannelCount()));
}

void CDecoderDisplayBox::warnSplit()
{
    ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text(LANGKEY("System.Prompt")),
                          CInitLanguage::text(LANGKEY("Tip.The configuration failed! May the device not support this split.")),
                          QMessageBox::Ok, this);
}

void CDecoderDisplayBox::changePageNo(int count)
{
    // The count is the grid's: a split the decoder refused is not kept, so a window restored
    // later sends the split that is shown. Nor is one the grid kept from (a preview it would
    // take out of sight would not stop): the decoder gets its split back.
    if (!m_syncBox->isChecked()) {
        m_grid->SetShowWndNum(count, 0, false);
        if (m_grid->GetShownSplit() == count)
            m_windowCount = count;
        return;
    }
    CClient *client = CClient::instance();
    const int result = client->setDecoderSplitMode(m_decoderId, count, 0);
    qCDebug(lcTvWall) << "decoder split" << m_decoderId << count << result;
    if (result < 0) {
        warnSplit();
        return;
    }
    m_grid->SetShowWndNum(count, 0, false);
    if (m_grid->GetShownSplit() == count)
        m_windowCount = count;
    else if (client->setDecoderSplitMode(m_decoderId, m_windowCount, 0) < 0)
        warnSplit();
}

void CDecoderDisplayBox::onSyncWndMode(bool on)
{
    if (!on)
        return;
    if (CClient::instance()->setDecoderSplitMode(m_decoderId, m_windowCount, 0) < 0)
        warnSplit();
}

void CDecoderDisplayBox::onShowModeChanged(void *hWnd, int mode)
{
    if (mode != 2 && !(mode == 0 && hWnd))
        return;
    CPlayWndInfo *info = recordOf(hWnd);
    if (!info)
        return;
    CClient *client = CClient::instance();
    // A preview that waits for its offline device moves to the stream it will play at the
    // return, as a playing one moves now.
    if (info->inUse()) {
        const int wanted = mode == 2 ? 1 : 2;
        if (client->localSettings().SingleMulty && wanted != info->m_nStream) {
            if (mode == 2) {
                const QString channelId = info->purpose().channelId;
                if (CChannel *channel = CGlobalRegistry::instance()->findChannelNode(channelId)) {
                    for (void *other : channel->playWindows()) {
                        CPlayWndInfo *o = recordOf(other);
                        if (o && o->m_nPlayHandle)
                            info->m_listSameChannel.append(
                                WndVideoRecord{other, o->m_strChannelId, o->m_nStream, o->m_nOpenType});
                    }
                }
                // Closed and opened again on the main stream, as the window it was (its owner,
                // fluency, channel text).
                if (info->m_nPlayHandle) {
                    client->reopenLiveWindow(hWnd, 1);
                } else {
                    info->m_listSameChannel.append(WndVideoRecord{hWnd, channelId, info->m_nStream, info->m_nOpenType});
                    client->onOpenVideo(hWnd, channelId, 1, info->m_nOpenType, QString());
                }
            } else {
                // Back on the stream each had: a window that shows another channel or the
                // stream it had by now is left alone, and each stays its owner's.
                const QList<WndVideoRecord> remembered = info->m_listSameChannel;
                info->m_listSameChannel.clear();
                for (const WndVideoRecord &r : remembered) {
                    CPlayWndInfo *w = recordOf(r.hWnd);
                    if (!w || !w->inUse() || w->purpose().channelId != r.channelId || w->m_nStream == r.stream)
                        continue;
                    if (w->m_nPlayHandle)
                        client->reopenLiveWindow(r.hWnd, r.stream);
                    else
                        client->onOpenVideo(r.hWnd, r.channelId, r.stream, w->m_nOpenType, QString());
                }
            }
        }
    }
    if (m_syncBox->isChecked() && mode != info->m_nShowMode) {
        const int number = m_grid->GetWndIndex(hWnd) + 1;
        if (number > 16)
            return;
        // A refusal is told, and the mode is not kept: the decoder still shows the split before.
        if (client->setDecoderSplitMode(m_decoderId, mode == 2 ? 1 : m_windowCount, number) < 0) {
            warnSplit();
            return;
        }
    }
    info->m_nShowMode = mode;
}

void CDecoderDisplayBox::onRightMenu(void *hWnd)
{
    if (m_grid->GetWndIndex(hWnd) < 0)
        return;
    CPlayWndInfo *info = recordOf(hWnd);
    QMenu menu(this);
    // A preview in its reconnect countdown, or waiting for its offline decoder or the server
    // link's return, is the window's video as much as a playing one: it is closed, not
    // previewed over.
    const bool playing = info
                         && ((info->m_nPlayHandle && info->m_nState == 1) || info->isWaiting()
                             || info->isReconnecting() || info->isOfflineWatching() || info->m_pOfflineEntry
                             || info->keptForReopen());
    menu.addAction(playing ? CInitLanguage::text(LANGKEY("Video.CloseWindow")) : CInitLanguage::text(LANGKEY("Preview")))->setData(playing ? 1 : 12);
    menu.addSeparator();
    menu.addAction(CInitLanguage::text(LANGKEY("Video.CloseAllWindows")))->setData(2);
    if (QAction *chosen = menu.exec(QCursor::pos()))
        runWindowAction(hWnd, chosen->data().toInt());
}

void CDecoderDisplayBox::closeAll()
{
    CClient *client = CClient::instance();
    const int count = m_grid->GetWndCount();
    for (int i = 0; i < count; ++i)
        if (void *h = m_grid->GetWndHandle(i))
            client->onCloseVideo(h);
}

void CDecoderDisplayBox::runWindowAction(void *hWnd, int action)
{
    CClient *client = CClient::instance();
    if (action == 1) {
        client->onCloseVideo(hWnd);
    } else if (action == 2) {
        closeAll();
    } else if (action == 12) {
        CDevice *device = CDeviceManager::getDevice(m_decoderId);
        const int index = m_grid->GetWndIndex(hWnd);
        if (!device || index < 0)
            return;
        const int number = digitalChannelNumber(device, index);
        const int stream = client->localSettings().UseAccessory ? 2 : 1;
        client->onOpenVideo(hWnd, m_decoderId, uint(number), stream, 2);
    }
}

void CDecoderDisplayBox::onVideoClosed(QString, void *hWnd)
{
    m_grid->UpdateWnd(hWnd);
}

void CDecoderDisplayBox::onDeviceTreeRightClicked(QModelIndex index)
{
    const int kind = index.data(NodeKindRole).toInt();
    if (kind != KindDepartment && kind != KindDevice)
        return;
    m_tree->setMenuRow(index);
    QMenu menu(this);
    menu.addAction(CInitLanguage::text(LANGKEY("expand")))->setData(kind == KindDepartment ? 11 : 12);
    connect(&menu, SIGNAL(triggered(QAction*)), this, SLOT(onDeviceTreeTriggered(QAction*)));
    menu.exec(QCursor::pos());
}

void CDecoderDisplayBox::onDeviceTreeTriggered(QAction *action)
{
    if (action)
        runTreeAction(action->data().toInt());
}

void CDecoderDisplayBox::runTreeAction(int action)
{
    const QModelIndex row = m_tree->menuRow();
    if (!row.isValid())
        return;
    if (action == 11) {
        const QString code = row.data(NodeCodingRole).toString();
        m_tree->expand(row);
        CClient::instance()->loadDepartment(code);
    } else if (action == 12) {
        CClient::instance()->loadChannels(row.data(NodeIdRole).toString());
    }
}

bool CDecoderDisplayBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched->isWidgetType()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
            event->accept();
            return true;
        case QEvent::Drop:
            onWindowDrop(reinterpret_cast<void *>(static_cast<QWidget *>(watched)->winId()),
                         static_cast<QDropEvent *>(event));
            break;
        default:
            break;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void CDecoderDisplayBox::onWindowDrop(void *hWnd, QDropEvent *event)
{
    if (!event || !event->mimeData()->hasFormat(itemdrag::format()))
        return;
    for (const QMap<int, QVariant> &cell : itemdrag::rows(event->mimeData())) {
        const struct {
            QString id;
            int kind;
        } row{itemdrag::id(cell), itemdrag::kind(cell)};
        if (row.kind != KindSingleChannelDevice && row.kind != KindChannel && row.kind != KindDigitalChannel)
            continue;
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        QString deviceId, channelId;
        if (row.kind == KindSingleChannelDevice) {
            deviceId = row.id;
            channelId = CDeviceManager::getChannelId(row.id, 0);
        } else {
            deviceId = CDeviceManager::getDeviceIdOfChannel(row.id);
            channelId = row.id;
        }
        if (deviceId == m_decoderId) {
            ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text(LANGKEY("System.Prompt")),
                                  CInitLanguage::text(LANGKEY("Tip.Can't set the decoder own channel!")), QMessageBox::Ok, this);
            return;
        }
        setChannelToWindow(hWnd, channelId);
    }
}

void CDecoderDisplayBox::setChannelToWindow(void *hWnd, const QString &channelId)
{
    CDevice *decoder = CDeviceManager::getDevice(m_decoderId);
    if (!decoder)
        return;
    const int index = m_grid->GetWndIndex(hWnd);
    if (index < 0 || index >= decoder->digitalChannelCount() || index >= kDecoderChannels)
        return;
    CClient *client = CClient::instance();
    client->onCloseVideo(hWnd);
    // Its video would not stop (told): the decoder's channel keeps the source the window shows.
    if (const CPlayWndInfo *info = CGlobalRegistry::instance()->getPlayWndInfo(hWnd))
        if (info->m_nPlayHandle != 0)
            return;
    DigitalChannelConfig &r = *m_record;
    if (client->getDecoderChannelConfig(m_decoderId, index, &r) < 0) {
        ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text(LANGKEY("System.Prompt")),
                              CInitLanguage::text(LANGKEY("Tip.Failed to get the configuration!")), QMessageBox::Ok, this);
        return;
    }
    CChannel *channel = CDeviceManager::getChannel(channelId);
    CDevice *source = channel ? channel->getDevice() : nullptr;
    if (!source)
        return;
    r.enabled = 1;
    r.linkMode = 0;
    r.singleEntryNo = 1;
    r.entryCount = 1;
    fillDecoderEntry(r.entries[0], source, channel->number());
    const int result = client->setDecoderChannelConfig(m_decoderId, index, &r);
    qCDebug(lcTvWall) << "digital channel" << index << "of" << m_decoderId << "pulls" << channelId << result;
    if (result < 0) {
        ModalSeam::messageBox(QMessageBox::Critical, CInitLanguage::text(LANGKEY("System.Prompt")), CInitLanguage::text(LANGKEY("Tip.Upload Failed!")),
                              QMessageBox::Ok, nullptr);
        return;
    }
    const QString title = QTextCodec::codecForName("GB18030")->toUnicode(source->titleBytes(),
                                                                         int(qstrnlen(source->titleBytes(), 256)));
    m_pulled.insert(hWnd, QStringLiteral("%1:%2").arg(title, QString::number(channel->number() + 1)));
    m_grid->SetWndMessage(hWnd, m_pulled.value(hWnd));
}

void CDecoderDisplayBox::showEvent(QShowEvent *event)
{
    fitTreeWidth(m_tree->namesWidth());
    QFrame::showEvent(event);
}

void CDecoderDisplayBox::fitTreeWidth(int names)
{
    // A longer name is reached with the tree's sideways scroll bar: the windows keep their room.
    m_tree->setFixedWidth(boundedNamesWidth(m_tree, kDecoderTreeWidth, names));
}

void CDecoderDisplayBox::hideEvent(QHideEvent *event)
{
    // Hidden by the program (closed, its page left): the previews end. Minimised by the window
    // system (with the main window it stands over) they play on, as the live grid's do.
    if (!event->spontaneous())
        closeAll();
    QFrame::hideEvent(event);
}

void CDecoderDisplayBox::closeEvent(QCloseEvent *event)
{
    // The panel holds the box for reuse: a close by the system only hides it.
    event->ignore();
    hide();
}
