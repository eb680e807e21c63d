#include "cdevicetree.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QSignalMapper>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "cclient.h"
#include "cdevicemanager.h"
#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "cmyfilterproxymodel.h"
#include "cmyfiltertreeview.h"
#include "cnode.h"
#include "cplaywndinfo.h"
#include "filterwidget.h"
#include "liveviewhelpers.h"

namespace {
QMenu *g_shownMenu = nullptr;
CDeviceTree::MenuRunner g_treeMenuRunner = nullptr;

// A channel of the device plays in a window of the live page, or such a window waits for it to
// come back: what the page's close of the device's channels closes.
bool hasWindowsToClose(CDevice *dev)
{
    QSet<QString> channels;
    for (CNode *child : dev->children())
        if (child->isChannel())
            channels.insert(child->id());
    const auto *grid = qobject_cast<const CVideoWnd *>(CGlobalRegistry::findObject(QStringLiteral("DisplayBox")));
    return !windowsInUse(grid, &channels).isEmpty();
}

} // namespace

QMenu *CDeviceTree::shownMenu()
{
    return g_shownMenu;
}

void CDeviceTree::setMenuRunner(MenuRunner runner)
{
    g_treeMenuRunner = runner;
}

CDeviceTree::CDeviceTree(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("MonitorDeviceTreeFrame"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    CClient *client = CClient::instance();
    client->updateDeviceInfo();
    client->loadMonitorProject();

    m_search = new FilterWidget(this, 1);
    m_view = new CMyFilterTreeView(this);
    // Before the model: the view takes the common row height only while laying out all rows,
    // which setting the flag later does not do.
    m_view->setUniformRowHeights(true);
    m_view->setModel(client->liveTreeModel());
    m_view->expand();
    m_view->setDragDropMode(QAbstractItemView::DragOnly);
    auto *line = new QLabel(this);
    line->setFixedHeight(1);
    layout->addWidget(m_search);
    layout->addWidget(m_view);
    layout->addWidget(line);

    connect(m_search, SIGNAL(filterChanged(QString)), m_view, SLOT(searchActived(QString)));
    m_mapper = new QSignalMapper(this);
    struct Entry
    {
        QAction **action;
        const char *key;
        int code;
    };
    const Entry entries[] = {{&m_major, LANGKEY("Monitor.Major"), 0},
                             {&m_accessory, LANGKEY("Monitor.Accessory"), 1},
                             {&m_openAll, LANGKEY("Monitor.OpenAll"), 2},
                             {&m_closeAll, LANGKEY("Monitor.CloseAll"), 3},
                             {&m_openGroup, LANGKEY("Monitor.OpenGroup"), 4},
                             {&m_closeGroup, LANGKEY("Monitor.CloseGroup"), 5},
                             {&m_talk, LANGKEY("Video.Talk"), 8},
                             {&m_syncNames, LANGKEY("Sync channel name"), 9}};
    for (const Entry &e : entries) {
        *e.action = new QAction(CInitLanguage::text(e.key), this);
        connect(*e.action, SIGNAL(triggered()), m_mapper, SLOT(map()));
        m_mapper->setMapping(*e.action, e.code);
    }
    m_syncNames->setVisible(client->localSettings().ShowChannelName);
    m_major->setCheckable(true);
    m_accessory->setCheckable(true);
    m_talk->setCheckable(true);

    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
    connect(m_view, SIGNAL(doubleClicked(QModelIndex)), this, SLOT(onDoubleClicked(QModelIndex)));
    connect(m_view, SIGNAL(rightClicked(QModelIndex)), this, SLOT(onRightClicked(QModelIndex)));
    connect(m_view, SIGNAL(clicked(QModelIndex)), this, SLOT(onClicked(QModelIndex)));
    connect(m_view, SIGNAL(channelChanged(QModelIndex)), this, SLOT(onChannelClicked(QModelIndex)));
    connect(client, SIGNAL(expand()), m_view, SLOT(expand()));
    connect(client, SIGNAL(cmsServerStatus(int)), this, SLOT(onCmsServerStatus(int)));
    connect(m_mapper, SIGNAL(mapped(int)), this, SLOT(onMenuTriggered(int)));
    connect(m_view, SIGNAL(expanded(QModelIndex)), this, SLOT(onExpanded(QModelIndex)));
    connect(this, SIGNAL(Expand(QModelIndex)), this, SLOT(onExpanded(QModelIndex)));
    connect(client, SIGNAL(videoOpened(QString,void*)), this, SLOT(onVideoOpened(QString,void*)));
    connect(client, SIGNAL(videoClosed(QString,void*)), this, SLOT(onVideoClosed(QString,void*)));
}

void CDeviceTree::onCmsServerStatus(int status)
{
    m_view->setHideAll(status == 0);
    // Back online, the rows shown are those the search box still asks for.
    if (status != 0 && !m_search->text().isEmpty())
        m_view->searchActived(m_search->text());
}

void CDeviceTree::expand()
{
    m_view->expand();
}

void CDeviceTree::onClicked(QModelIndex index)
{
    emit currentDev(index);
}

void CDeviceTree::onChannelClicked(QModelIndex index)
{
    emit channelClicked(index);
}

void CDeviceTree::onDoubleClicked(QModelIndex index)
{
    m_currentId = index.data(NodeIdRole).toString();
    const int kind = index.data(NodeKindRole).toInt();
    if (kind != KindChannel && kind != KindSingleChannelDevice)
        return;
    onMenuTriggered(CClient::instance()->localSettings().UseAccessory ? 1 : 0, true);
}

void CDeviceTree::onRightClicked(QModelIndex index)
{
    m_currentId = index.data(NodeIdRole).toString();
    const int kind = index.data(NodeKindRole).toInt();
    if (m_currentId.isEmpty())
        return;
    const LocalSettings &settings = CClient::instance()->localSettings();
    QMenu menu(this);
    bool enable = false;
    if (kind == KindDevice) {
        menu.addAction(m_openAll);
        menu.addAction(m_closeAll);
        menu.addSeparator();
    }
    if (kind == KindDevice || kind == KindSingleChannelDevice) {
        CDevice *dev = CDeviceManager::getDevice(m_currentId);
        if (dev) {
            m_talk->setChecked(dev->talking);
            enable = dev->status() != 0;
        } else {
            m_talk->setChecked(false);
        }
        if (dev && (dev->manufacturer() == 0 || dev->manufacturer() == 6) && settings.SupportTalk) {
            menu.addAction(m_talk);
            menu.addSeparator();
        }
    }
    if (kind == KindChannel || kind == KindSingleChannelDevice) {
        CChannel *ch = CGlobalRegistry::instance()->findChannelNode(m_currentId);
        if (ch) {
            const int stream = ch->videoAdjust()->stream;
            m_major->setChecked(stream == 1);
            m_accessory->setChecked(stream == 2);
            CDevice *dev = ch->getDevice();
            enable = dev && dev->status() != 0;
        } else {
            m_major->setChecked(false);
            m_accessory->setChecked(false);
        }
        menu.addAction(m_major);
        menu.addAction(m_accessory);
        menu.addSeparator();
        m_major->setEnabled(enable);
        m_accessory->setEnabled(enable);
    }
    if (kind == KindDevice || kind == KindSingleChannelDevice) {
        m_openAll->setEnabled(enable);
        // Windows of an offline device can still be closed, or they reopen at its return.
        CDevice *dev = CDeviceManager::getDevice(m_currentId);
        m_closeAll->setEnabled(enable || (dev && hasWindowsToClose(dev)));
        m_talk->setEnabled(enable);
    }
    if (kind == KindDepartment) {
        menu.addAction(m_openGroup);
        menu.addAction(m_closeGroup);
    }
    if (kind == KindDepartment || kind == KindDevice || kind == KindSingleChannelDevice) {
        menu.addAction(m_syncNames);
        m_syncNames->setVisible(settings.ShowChannelName);
    }
    g_shownMenu = &menu;
    QAction *chosen = g_treeMenuRunner ? g_treeMenuRunner(&menu) : menu.exec(QCursor::pos());
    g_shownMenu = nullptr;
    if (chosen && g_treeMenuRunner)
        chosen->trigger();
}

void CDeviceTree::onMenuTriggered(int nType, bool bDoubleClick)
{
    const QString id = m_currentId;
    CClient *client = CClient::instance();
    const LocalSettings &settings = client->localSettings();
    switch (nType) {
    case 0:
        emit playChannel(id, 1);
        break;
    case 1:
        if (settings.SingleMulty && CGlobalRegistry::instance()->m_liveSplitCount == 1 && bDoubleClick)
            emit playChannel(id, 1);
        else
            emit playChannel(id, 2);
        break;
    case 2:
        emit playDevice(id);
        m_view->expand(m_view->currentIndex());
        break;
    case 3:
        emit closeDevice(id);
        break;
    case 4:
        emit playGroup(id);
        m_view->expand(m_view->currentIndex());
        break;
    case 5:
        emit closeGroup(id);
        break;
    case 8:
        client->setTalk(id, m_talk->isChecked());
        break;
    case 9:
        client->setChannelTitleOsd(id);
        break;
    default:
        break;
    }
}

void CDeviceTree::onSelectChannel(QString sId)
{
    QStandardItem *item = nullptr;
    CDevice *dev = CDeviceManager::getDeviceOfChannel(sId);
    if (dev && dev->isSingleChannel()) {
        item = dev->item(SlotLive);
    } else if (CChannel *ch = CDeviceManager::getChannel(sId)) {
        item = ch->item(SlotLive);
    }
    // The row follows, but the keys the operator types into the search box stay there (a tour's
    // step or a reopen comes at any time).
    const QWidget *focus = QApplication::focusWidget();
    const bool typing = focus && (focus == m_search || m_search->isAncestorOf(focus));
    if (item)
        m_view->setCurrentSourceIndex(item->index(), !typing);
}

void CDeviceTree::onVideoOpened(QString sId, void *hWnd)
{
    // Only a video of the live page's windows moves the row: one opened in another owner's
    // window meanwhile (an alarm video, a map pop-up, a decoder preview, the web map's camera)
    // leaves the operator's row, the folders and the keyboard focus where they are. Those
    // windows are known by the live page's grid, not by the registry's tables: only the alarm
    // window's records are kept apart there.
    const auto *grid = qobject_cast<const CVideoWnd *>(CGlobalRegistry::findObject(QStringLiteral("DisplayBox")));
    if (!grid || !grid->GetVideoWidget(hWnd))
        return;
    QString &opened = m_openedIn[hWnd];
    if (opened == sId)
        return;
    opened = sId;
    onSelectChannel(sId);
}

void CDeviceTree::onVideoClosed(QString, void *hWnd)
{
    // A window closed for good forgets its channel: its next opening, of the same channel too,
    // is a new one. A window that waits for its device, or keeps what it showed for a reopen,
    // keeps it. No window: several may have closed.
    const QMap<void *, CPlayWndInfo *> &records = CGlobalRegistry::instance()->m_liveWnds;
    for (auto it = m_openedIn.begin(); it != m_openedIn.end();) {
        const CPlayWndInfo *rec = records.value(it.key());
        if ((!hWnd || it.key() == hWnd) && (!rec || (!rec->inUse() && !rec->m_kept.valid)))
            it = m_openedIn.erase(it);
        else
            ++it;
    }
}

void CDeviceTree::onExpanded(QModelIndex index)
{
    // The current id stays the row of the last click: a row expanded while its menu is open
    // (a refresh expands the departments again) must not become the menu's target.
    const QString id = index.data(NodeIdRole).toString();
    const int kind = index.data(NodeKindRole).toInt();
    CClient *client = CClient::instance();
    if (kind == KindDevice) {
        client->loadChannels(id);
        client->updateChannelStatus(id);
    } else if (kind == KindDepartment) {
        const QString coding = index.data(NodeCodingRole).toString();
        if (!m_view->isExpanded(index))
            m_view->expand(index);
        client->loadDepartment(coding);
    }
}
