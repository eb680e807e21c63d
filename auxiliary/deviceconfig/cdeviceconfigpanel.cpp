/*
 * Builds the device configuration screen: a device tree on the left, a stacked area showing either
 * three function button panels or the encoding page, and an Apply/OK/Cancel row shown only while a
 * page is up. Choosing a tree row stores the node, and wantFunctions checks whether
 * CDeviceConfigCommonInfo already holds that device's blocks. When it does not, the encoding
 * function is hidden, the device is noted in m_wantedBlocks and the configuration worker reads
 * them. The functions then follow from blocksRead, or from the worker's finished signal when a
 * page's own job held the worker.
 */
#include "cdeviceconfigpanel.h"

#include <QAction>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "cbuttonpanel.h"
#include "cclient.h"
#include "cdeviceconfigcommoninfo.h"
#include "cdeviceconfigthread.h"
#include "cdevicemanager.h"
#include "cencodeconfigpanel.h"
#include "cinitlanguage.h"
#include "cmyfiltertreeview.h"
#include "cnode.h"
#include "currentrowfollower.h"
#include "deviceconfiglog.h"
#include "fancymessagebox.h"

namespace {
QToolButton *commonButton(const QString &text, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QStringLiteral("CommonToolButton"));
    b->setText(text);
    b->setFixedSize(80, 35);
    return b;
}
} // namespace

CDeviceConfigPanel::CDeviceConfigPanel(QWidget *parent)
    : QFrame(parent)
    , m_tree(new CMyFilterTreeView(this))
    , m_functionFrame(new QFrame(this))
    , m_stack(new QStackedLayout)
{
    setObjectName(QStringLiteral("CDeviceConfigPanel"));
    m_tree->setModel(CClient::instance()->liveTreeModel());
    m_tree->setFixedWidth(200);
    m_tree->setUniformRowHeights(true);

    CInitLanguage *lang = CInitLanguage::instance();
    const QString titles[3] = {lang->translate(QStringLiteral("System setting")),
                               lang->translate(QStringLiteral("Alarm setting")),
                               lang->translate(QStringLiteral("Extend Functions"))};
    auto *frameLayout = new QVBoxLayout(m_functionFrame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->setSpacing(0);
    // The index i doubles as the Panel value, SystemPanel 0 to ExtendPanel 2, which functionPanel
    // relies on.
    for (int i = 0; i < 3; ++i) {
        m_panels[i] = new CButtonPanel(m_functionFrame);
        m_panels[i]->setTitle(titles[i]);
        m_panels[i]->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        frameLayout->addWidget(m_panels[i]);
        // All three panels report to one slot; the function id, not the panel, picks the page.
        connect(m_panels[i], &CButtonPanel::btnClicked, this, &CDeviceConfigPanel::onSelectedFunction);
    }

    m_encodePage = new CEncodeConfigPanel(this);
    connect(m_encodePage, &CConfigPageBase::applyEnded, this, &CDeviceConfigPanel::onApplyEnded);
    // The function frame is added first, so it is what the stack shows at start.
    m_stack->addWidget(m_functionFrame);
    m_stack->addWidget(m_encodePage);

    m_apply = commonButton(lang->translate(QStringLiteral("Apply")), this);
    m_ok = commonButton(lang->translate(QStringLiteral("OK")), this);
    m_cancel = commonButton(lang->translate(QStringLiteral("Cancel")), this);

    auto *grid = new QGridLayout(this);
    grid->setSpacing(2);
    grid->setContentsMargins(5, 2, 15, 10);
    grid->addWidget(m_tree, 0, 0);
    grid->addLayout(m_stack, 0, 1);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->addItem(new QSpacerItem(200, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    row->addWidget(m_apply);
    row->addWidget(m_ok);
    row->addWidget(m_cancel);
    grid->addLayout(row, 1, 0, 1, 2);
    // The buttons belong to pages only: onSelectedFunction shows them and onReturnMainPanel hides
    // them.
    setButtonsVisible(false);

    // The node chosen is the row the tree highlights, whatever moved it (the keys, any mouse
    // button, the program); a left click on it again chooses it anew (fetched again).
    CurrentRowFollower *rows = m_tree->rows();
    connect(rows, &CurrentRowFollower::currentRowChanged, this, &CDeviceConfigPanel::followRow);
    connect(rows, &CurrentRowFollower::currentRowClickedAgain, this, &CDeviceConfigPanel::onDeviceSelected);
    connect(m_tree, &CMyFilterTreeView::rightClicked, this, &CDeviceConfigPanel::onDeviceTreeRightClicked);
    connect(m_apply, &QToolButton::clicked, this, &CDeviceConfigPanel::onApply);
    connect(m_ok, &QToolButton::clicked, this, &CDeviceConfigPanel::onOK);
    connect(m_cancel, &QToolButton::clicked, this, &CDeviceConfigPanel::onCancel);
    CDeviceConfigThread *worker = CDeviceConfigThread::instance();
    // Emitted on the worker thread, so the reply arrives queued on this object's thread.
    connect(worker, &CDeviceConfigThread::blocksRead, this, &CDeviceConfigPanel::onBlocksRead);
    // Needed when a read could not start because a page's job held the worker: the end of that job
    // tries again.
    connect(worker, &QThread::finished, this, &CDeviceConfigPanel::onWorkerFinished);
    connect(CClient::instance(), &CClient::organisationChanged, this, &CDeviceConfigPanel::onOrganisationChanged);

    const QString encode = lang->translate(QStringLiteral("encode config"));
    addFunction(SystemPanel, encode, encode,
                QIcon(lang->skinPath() + QStringLiteral("/icon/EncodeConfig.png")),
                EncodeFunction);
}

CDeviceConfigPanel::~CDeviceConfigPanel() = default;

CButtonPanel *CDeviceConfigPanel::functionPanel(int panel) const
{
    return panel >= 0 && panel < 3 ? m_panels[panel] : nullptr;
}

int CDeviceConfigPanel::addFunction(int panel, const QString &title, const QString &tip, const QIcon &icon, int id)
{
    CButtonPanel *p = functionPanel(panel);
    if (!p)
        return -1;
    return p->addButton(title, tip, icon, id, QSize(100, 100));
}

void CDeviceConfigPanel::setFunctionHidden(int panel, int id, bool hidden)
{
    if (CButtonPanel *p = functionPanel(panel))
        p->setButtonHidden(id, hidden);
}

void CDeviceConfigPanel::setButtonsVisible(bool visible)
{
    m_apply->setVisible(visible);
    m_ok->setVisible(visible);
    m_cancel->setVisible(visible);
}

void CDeviceConfigPanel::onDeviceSelected(const QModelIndex &index)
{
    m_nodeType = index.data(NodeKindRole).toInt();
    m_nodeId = index.data(NodeIdRole).toString();
    // A shown page fetches first: its job reads the device's blocks on the worker, and the
    // functions follow when it ends.
    if (m_nodeType == KindDevice)
        onReturnMainPanel();
    else if (m_currentPage)
        m_currentPage->setDevice(m_nodeId, m_nodeType);
    if (!wantFunctions(m_nodeId, m_nodeType))
        return;
    // A busy page still holds the worker, and its end reaches onWorkerFinished, which reads then.
    if (!m_currentPage || !m_currentPage->isBusy())
        readWantedBlocks();
}

void CDeviceConfigPanel::followRow(const QModelIndex &row)
{
    if (row.isValid()) {
        onDeviceSelected(row);
        return;
    }
    // No row highlighted (the tree emptied): no node is chosen, and no page shows one.
    forgetNode();
}

void CDeviceConfigPanel::forgetNode()
{
    m_nodeType = -1;
    m_nodeId.clear();
    m_wantedBlocks.clear();
    onReturnMainPanel();
    setFunctionHidden(SystemPanel, EncodeFunction, true);
}

// Example: a device node gives its own id and channel -1, a single-channel device gives its id and
// channel 0, and any other kind is looked up as a channel, giving its owning device's id and the
// channel's number. A node missing from the device manager gives false.
bool CDeviceConfigPanel::nodeDevice(const QString &nodeId, int nodeType, QString *deviceId, int *channel)
{
    *channel = -1;
    if (nodeType == KindDevice) {
        *deviceId = nodeId;
    } else if (nodeType == KindSingleChannelDevice) {
        *deviceId = nodeId;
        *channel = 0;
    } else {
        CDevice *device = CDeviceManager::getDeviceOfChannel(nodeId);
        CChannel *node = CDeviceManager::getChannel(nodeId);
        if (!device || !node)
            return false;
        *deviceId = device->id();
        *channel = node->number();
    }
    return true;
}

bool CDeviceConfigPanel::updateFunctions(const QString &nodeId, int nodeType)
{
    QString deviceId;
    int channel = -1;
    // Returns before wantFunctions when the node is unknown, so a device already wanted stays
    // wanted.
    if (!nodeDevice(nodeId, nodeType, &deviceId, &channel))
        return false;
    if (wantFunctions(nodeId, nodeType))
        readWantedBlocks();
    return true;
}

bool CDeviceConfigPanel::wantFunctions(const QString &nodeId, int nodeType)
{
    QString deviceId;
    int channel = -1;
    // Cleared first, so an unknown node or held blocks leave nothing wanted, and a late blocksRead
    // for an earlier device then fails the check in onBlocksRead.
    m_wantedBlocks.clear();
    if (!nodeDevice(nodeId, nodeType, &deviceId, &channel))
        return false;
    // True only when the held blocks are this device's and its last fetch gave a positive result.
    if (CDeviceConfigCommonInfo::instance()->isRead(deviceId)) {
        showFunctions(nodeType, channel);
        return false;
    }
    // What the device offers is not known yet: nothing is offered until its blocks are in.
    setFunctionHidden(SystemPanel, EncodeFunction, true);
    m_wantedBlocks = deviceId;
    return true;
}

void CDeviceConfigPanel::readWantedBlocks()
{
    // A job still running (a page's fetch) is not waited for: its end brings the panel back.
    if (!m_wantedBlocks.isEmpty())
        CDeviceConfigThread::instance()->startReadBlocks(m_wantedBlocks, this);
}

void CDeviceConfigPanel::onBlocksRead(QObject *requester, const QString &deviceId, int result)
{
    // Replies to other requesters, or for a device no longer wanted, are dropped.
    if (requester != this || deviceId != m_wantedBlocks)
        return; // another device was chosen since: its own read tells
    m_wantedBlocks.clear();
    if (result <= 0) {
        // Told once; the next choice of the device reads again.
        qCDebug(lcDeviceConfig) << "blocks of" << deviceId << "not read";
        FancyMessageBox::showMessage(CInitLanguage::instance()->translate(QStringLiteral("Get config failed")));
        return; // nothing is offered
    }
    // Recomputed from the node chosen now, so the kind and channel used match it. With the blocks
    // held, it shows the functions and leaves nothing wanted.
    wantFunctions(m_nodeId, m_nodeType);
}

void CDeviceConfigPanel::onWorkerFinished()
{
    // Nothing is wanted, or another job started after this one; that job's end comes back here.
    if (m_wantedBlocks.isEmpty() || CDeviceConfigThread::instance()->isRunning())
        return;
    CDeviceConfigCommonInfo *info = CDeviceConfigCommonInfo::instance();
    if (info->isRead(m_wantedBlocks)) {
        wantFunctions(m_nodeId, m_nodeType);
    } else if (info->deviceId() == m_wantedBlocks) {
        // A page's fetch of the device failed and told so: nothing is offered, and the next
        // choice reads again.
        m_wantedBlocks.clear();
    } else {
        readWantedBlocks(); // the job that ran read other blocks, or none
    }
}

void CDeviceConfigPanel::onOrganisationChanged()
{
    // Only device and channel kinds are checked; other nodes, such as departments, are never
    // dropped here.
    const bool device = m_nodeType == KindDevice || m_nodeType == KindSingleChannelDevice;
    const bool channel = m_nodeType == KindChannel || m_nodeType == KindDigitalChannel || m_nodeType == KindAlarmInput;
    if (m_nodeId.isEmpty() || (!device && !channel))
        return;
    // Devices are looked up as devices and the other kinds as channels. Finding the node means it
    // is still there, and nothing changes.
    if (device ? CDeviceManager::getDevice(m_nodeId) != nullptr : CDeviceManager::getChannel(m_nodeId) != nullptr)
        return;
    // A page left on show would write to a device that is gone.
    forgetNode();
}

void CDeviceConfigPanel::showFunctions(int nodeType, int channel)
{
    CDeviceConfigCommonInfo *info = CDeviceConfigCommonInfo::instance();
    // An alarm input's number is no channel number: it has no encoding.
    const bool videoChannel = nodeType == KindChannel || nodeType == KindDigitalChannel;
    // Example: with four local channels and digital channels not supported, channel 2 of a channel
    // node is offered and channel 5 is not. With digital channels supported, any channel from 0 up
    // is offered. A single-channel device is always offered, a whole device never.
    const bool offered = nodeType == KindSingleChannelDevice
        || (videoChannel && channel >= 0
            && (channel < info->localChannelCount() || info->supportsDigitalChannels()));
    qCDebug(lcDeviceConfig) << "node" << m_nodeId << nodeType << "channel" << channel << "encoding" << offered;
    setFunctionHidden(SystemPanel, EncodeFunction, !offered);
}

QMenu *CDeviceConfigPanel::nodeMenu(const QModelIndex &index)
{
    const int type = index.data(NodeKindRole).toInt();
    // Departments and devices get a menu; every other kind, and an invalid index, get none.
    if (!index.isValid() || (type != KindDepartment && type != KindDevice))
        return nullptr;
    // The row is remembered in the tree, because the triggered action carries only a MenuAction
    // value in its data.
    m_tree->setMenuRow(index);
    // Made once and reused. Clearing it each time leaves one expand action whose data says which
    // kind to expand.
    if (!m_menu) {
        m_menu = new QMenu(this);
        connect(m_menu, &QMenu::triggered, this, &CDeviceConfigPanel::onDeviceTreeTriggered);
    }
    m_menu->clear();
    QAction *expand = m_menu->addAction(CInitLanguage::instance()->translate(QStringLiteral("expand")));
    expand->setData(type == KindDepartment ? int(ExpandDepartment) : int(ExpandDevice));
    return m_menu;
}

void CDeviceConfigPanel::onDeviceTreeRightClicked(const QModelIndex &index)
{
    if (QMenu *menu = nodeMenu(index))
        menu->exec(QCursor::pos());
}

void CDeviceConfigPanel::onDeviceTreeTriggered(QAction *action)
{
    if (!action)
        return;
    const QModelIndex index = m_tree->menuRow();
    if (!index.isValid())
        return;
    // Departments are expanded in the tree and loaded by their coding; devices only have their
    // channels loaded.
    switch (action->data().toInt()) {
    case ExpandDepartment:
        m_tree->expand(index);
        CClient::instance()->loadDepartment(index.data(NodeCodingRole).toString());
        break;
    case ExpandDevice:
        CClient::instance()->loadChannels(index.data(NodeIdRole).toString());
        break;
    default:
        break;
    }
}

void CDeviceConfigPanel::onSelectedFunction(int id)
{
    if (id == EncodeFunction)
        m_currentPage = m_encodePage;
    else if (id == SecondPageFunction)
        m_currentPage = m_secondPage;
    // The page shown is handed the node chosen now, so it fetches for that node.
    if (m_currentPage) {
        m_stack->setCurrentWidget(m_currentPage);
        m_currentPage->setDevice(m_nodeId, m_nodeType);
    }
    setButtonsVisible(true);
}

void CDeviceConfigPanel::onReturnMainPanel()
{
    m_currentPage = nullptr;
    // Clearing m_okPage drops a pending OK, so its apply ending later closes nothing.
    m_okPage = nullptr;
    m_stack->setCurrentWidget(m_functionFrame);
    setButtonsVisible(false);
}

void CDeviceConfigPanel::onApply()
{
    // Apply never closes the page, even while an earlier OK still waits for its apply.
    m_okPage = nullptr;
    if (m_currentPage)
        m_currentPage->apply();
}

void CDeviceConfigPanel::onOK()
{
    if (!m_currentPage) {
        onReturnMainPanel();
        return;
    }
    // The page goes when its apply ends with the device holding the changes (the job may end
    // inside the call): a refused apply is told, and what was typed stays for another try.
    m_okPage = m_currentPage;
    m_currentPage->apply();
}

void CDeviceConfigPanel::onApplyEnded(bool applied)
{
    // Only the end of the apply that OK started counts; after onReturnMainPanel or onApply it is
    // ignored.
    if (!m_okPage || sender() != m_okPage)
        return;
    m_okPage = nullptr;
    // A refused apply, or a page no longer current, leaves the screen as it is.
    if (applied && m_currentPage == sender())
        onReturnMainPanel();
}

void CDeviceConfigPanel::onCancel()
{
    onReturnMainPanel();
}

void CDeviceConfigPanel::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    // Shown again with the functions: no page stays current behind them, so Apply cannot
    // reach a page the operator does not see.
    onReturnMainPanel();
}
