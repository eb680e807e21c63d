/*
 * Builds the live page as a horizontal splitter: on the left, the device-tree dock, a one-tab bar
 * above a stacked widget that holds the tree; on the right, a holder whose column stacks the
 * hidden tip label above the display box. The tree's play and close requests become matching
 * display-box calls, and key presses from the box and the dock are re-emitted as the panel's own
 * signal. The tab's width follows the dock's width through splitter moves and resizes. In compact
 * mode the dock is a parentless window until leaveCompactMode parents it again and puts it back as
 * the splitter's first pane.
 */
#include "cmonitorpanel.h"

#include <QApplication>
#include <QScreen>
#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include "cclient.h"
#include "cdevicetree.h"
#include "cdisplaybox.h"
#include "cfloatingframe.h"
#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "screenplace.h"

CMonitorPanel::CMonitorPanel(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("MonitorPanel"));
    CInitLanguage *lang = CInitLanguage::instance();
    m_mainRow = new QHBoxLayout(this);
    m_mainRow->setContentsMargins(0, 0, 0, 0);
    m_mainRow->setSpacing(0);
    m_dock = new CFloatingFrame(this, 1, QSize(250, 700));
    m_dock->setObjectName(QStringLiteral("MonitorLeft"));
    m_dock->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
    // These bounds limit how far the splitter handle can move the dock; leaveCompactMode later
    // lowers the minimum to 200.
    m_dock->setMinimumWidth(250);
    m_dock->setMaximumWidth(700);
    m_dockColumn = new QVBoxLayout(m_dock);
    m_dockColumn->setContentsMargins(0, 0, 0, 0);
    m_dockColumn->setSpacing(10);
    m_displayColumn = new QVBoxLayout;
    m_displayColumn->setContentsMargins(0, 0, 0, 0);
    m_displayColumn->setSpacing(0);
    m_displayBox = new CDisplayBox(this, false);
    m_tabBar = new QTabBar(this);
    m_tabBar->setObjectName(QStringLiteral("leftTab"));
    m_tabBar->setDrawBase(false);
    m_tabBar->addTab(lang->translate(QStringLiteral("Device")));
    m_tabBar->setFixedHeight(34);
    m_tabBar->setUsesScrollButtons(false); // its one tab spans the dock
    m_treeStack = new QStackedWidget(this);
    m_tree = new CDeviceTree(this);
    m_treeStack->addWidget(m_tree);
    // Tab index and stack page index are paired one to one, so each tab added needs a page at the
    // same index in m_treeStack.
    connect(m_tabBar, SIGNAL(currentChanged(int)), m_treeStack, SLOT(setCurrentIndex(int)));
    m_tip = new QLabel(this);
    m_tip->setObjectName(QStringLiteral("MonitorTip"));
    m_tip->setText(lang->translate(QStringLiteral("Title.VideoMonitor")));
    m_tip->setAlignment(Qt::AlignCenter);
    m_tip->setFixedHeight(31);
    m_tip->hide();
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setHandleWidth(3);
    // Panes are resized when the handle is released rather than while it is dragged.
    m_splitter->setOpaqueResize(false);
    m_holder = new QWidget(this);
    m_holder->setLayout(m_displayColumn);
    m_splitter->addWidget(m_dock);
    m_splitter->addWidget(m_holder);
    // The dock cannot be dragged down to zero width, so the tree stays reachable.
    m_splitter->setCollapsible(0, false);
    // Extra width is shared 1:4, e.g. 500 extra pixels give the dock 100 and the display side 400,
    // within the dock's 700-pixel maximum.
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 4);
    m_mainRow->addWidget(m_splitter);

    // The single tab starts as wide as the dock; onAjustDeviceTree and resizeEvent keep it so
    // afterwards.
    setTabWidth(m_dock->width());
    connect(m_splitter, SIGNAL(splitterMoved(int,int)), this, SLOT(onAjustDeviceTree(int,int)));
    // Puts the tip and display box into the display column and the tab bar and stack into the dock
    // column; without it both columns stay empty.
    setupLayouts(0);

    connect(m_tree, SIGNAL(playChannel(QString,int)), this, SLOT(onTreePlay(QString,int)));
    connect(m_tree, SIGNAL(playDevice(QString)), this, SLOT(onTreePlayDevice(QString)));
    connect(m_tree, SIGNAL(closeDevice(QString)), this, SLOT(onTreeCloseDevice(QString)));
    connect(m_tree, SIGNAL(currentDev(QModelIndex)), this, SLOT(onCurrentDev(QModelIndex)));
    connect(m_tree, SIGNAL(channelClicked(QModelIndex)), this, SLOT(onChannelClicked(QModelIndex)));
    connect(m_tree, SIGNAL(playGroup(QString)), this, SLOT(onTreePlayGroup(QString)));
    connect(m_tree, SIGNAL(closeGroup(QString)), this, SLOT(onTreeCloseGroup(QString)));
    connect(m_displayBox, SIGNAL(selectChannel(QString)), m_tree, SLOT(onSelectChannel(QString)));
    connect(CClient::instance(), SIGNAL(expand()), m_tree, SLOT(expand()));
    // A registry without the object yields no connection, and none is tried later, so those grids
    // must be registered before this panel is built.
    if (QObject *grid = CGlobalRegistry::findObject(QStringLiteral("DisplayBox")))
        connect(grid, SIGNAL(sig_activeWnd(void*)), this, SLOT(onActiveWnd(void*)));
    if (QObject *mapGrid = CGlobalRegistry::findObject(QStringLiteral("MapDisplayBox")))
        connect(mapGrid, SIGNAL(sig_activeWnd(void*)), this, SLOT(onActiveWnd(void*)));
    // Signal-to-signal connections pass the key code on unchanged.
    connect(m_displayBox, SIGNAL(sig_KeyPressEvent(int)), this, SIGNAL(sig_KeyPressEvent(int)));
    connect(m_dock, SIGNAL(sig_KeyPressEvent(int)), this, SIGNAL(sig_KeyPressEvent(int)));
}

// While docked, the dock is a child widget and Qt deletes it together with the panel.
CMonitorPanel::~CMonitorPanel()
{
    // A floating dock has no parent while the page is compact.
    if (!m_dock->parent())
        delete m_dock;
}

void CMonitorPanel::setTabWidth(int width)
{
    // For example, width 300 yields "QTabBar#leftTab::tab{ width:300px;}", which matches only the
    // bar named leftTab.
    m_tabBar->setStyleSheet(QStringLiteral("QTabBar#leftTab::tab{ width:%1px;}").arg(width));
}

// Each widget is removed before it is added, so repeated calls leave exactly one copy of each in
// fixed order: tip above display box, tab bar above tree stack. The mode is only stored.
void CMonitorPanel::setupLayouts(int mode)
{
    m_mode = mode;
    m_displayColumn->removeWidget(m_tip);
    m_displayColumn->removeWidget(m_displayBox);
    m_displayColumn->addWidget(m_tip);
    m_displayColumn->addWidget(m_displayBox);
    m_dockColumn->removeWidget(m_tabBar);
    m_dockColumn->removeWidget(m_treeStack);
    m_dockColumn->addWidget(m_tabBar);
    m_dockColumn->addWidget(m_treeStack);
    m_dockColumn->setStretch(0, 100);
}

int CMonitorPanel::wndCount() const
{
    return m_displayBox->wndCount();
}

void CMonitorPanel::enterCompactMode()
{
    // With no parent the dock becomes a top-level window, hidden until showDeviceTreeFloating; the
    // destructor then deletes it.
    m_dock->setParent(nullptr);
    m_dock->hide();
    m_displayColumn->removeWidget(m_tip);
    m_displayColumn->removeWidget(m_displayBox);
    m_displayBox->enterCompactMode();
}

void CMonitorPanel::showDeviceTreeFloating()
{
    // setWindowFlags hides the widget, so the show() below is needed after it.
    m_dock->setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // At the left of the screen the main window is on, beside a panel there.
    m_dock->move(placeAlongEdge(freeAreaOf(this), m_dock->size(), Qt::LeftEdge));
    m_dock->show();
}

void CMonitorPanel::leaveCompactMode()
{
    // The tip and display box go back to the end of the display column in the same order
    // setupLayouts uses.
    m_displayColumn->addWidget(m_tip);
    m_displayColumn->addWidget(m_displayBox);
    // Parenting comes before the flag change, so Qt::Widget turns the dock back into a child; the
    // flag change hides it again, hence show().
    m_dock->setParent(this);
    m_dock->setWindowFlags(Qt::Widget);
    m_dock->setFloating(false);
    m_dock->setMinimumWidth(200);
    m_dock->show();
    // Index 0 puts the dock to the left of the holder, as at construction.
    m_splitter->insertWidget(0, m_dock);
    // A widget put back into a splitter is collapsible again.
    m_splitter->setCollapsible(0, false);
    m_displayBox->leaveCompactMode();
}

void CMonitorPanel::onTreePlay(QString sID, int nType)
{
    m_displayBox->onOpenVideo(sID, nType);
}

void CMonitorPanel::onTreePlayDevice(QString id)
{
    m_displayBox->onPlayDevice(id);
}

void CMonitorPanel::onTreeCloseDevice(QString id)
{
    m_displayBox->onCloseDevice(id);
}

void CMonitorPanel::onTreePlayGroup(QString id)
{
    m_displayBox->onPlayDepart(id);
}

void CMonitorPanel::onTreeCloseGroup(QString id)
{
    m_displayBox->onCloseDepart(id);
}

// The dock is the first pane and the margins are zero, so the handle position equals the dock's
// width.
void CMonitorPanel::onAjustDeviceTree(int pos, int)
{
    setTabWidth(pos);
}

void CMonitorPanel::onMapViewPressed()
{
    // Nothing is emitted while the display box is hidden.
    if (m_displayBox->isVisible())
        emit mapMode();
}

void CMonitorPanel::onActiveWnd(void *) {}
void CMonitorPanel::onCurrentDev(QModelIndex) {}
void CMonitorPanel::onChannelClicked(QModelIndex) {}
void CMonitorPanel::onAddFence(int, QString, int) {}

void CMonitorPanel::resizeEvent(QResizeEvent *e)
{
    QFrame::resizeEvent(e);
    // The base handler runs first, and the tab is then resized to the dock's current width.
    setTabWidth(m_dock->width());
}
