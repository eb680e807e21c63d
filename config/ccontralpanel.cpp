/*
 * Builds the control panel page, a tool panel with five items whose clicks go to onSwitchPanel.
 * That slot makes the matching configuration page on first use, adds it to the main window found
 * in the global registry and shows it. The map is instead a separate window centred on the main
 * window. The TV wall page also receives the main window's rectangle and may open the help box.
 * The CMS server status signal sets a flag that blocks every switch while the link is down.
 */
#include "ccontralpanel.h"

#include <QVBoxLayout>

#include "calarmconfigpanel.h"
#include "cclient.h"
#include "cdeccofingpanel.h"
#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "clocalconfigpanel.h"
#include "cemap.h"
#include "chelpbox.h"
#include "clock.h"
#include "cpanelhost.h"
#include "ctoolpanel.h"
#include "ctourtaskmanagepanel.h"
#include "modalseam.h"

CContralPanel::CContralPanel(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("ContralPanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setAlignment(Qt::AlignCenter);
    m_toolPanel = new CToolPanel(this);
    layout->addWidget(m_toolPanel);

    struct Entry
    {
        const char *icon;
        const char *title;
        int id;
    };
    // The table's order sets the order of the items, and each id is what itemClicked hands back to
    // onSwitchPanel.
    static const Entry items[] = {
        {":/release/skin/Pellmark/icon/alarmb.png", LANGKEY("Title.AlarmSet"), AlarmItem},
        {":/release/skin/Pellmark/icon/tourb.png", LANGKEY("Title.Tour"), TourItem},
        {":/release/skin/Pellmark/icon/mapb.png", LANGKEY("Title.Map"), MapItem},
        {":/release/skin/Pellmark/icon/decorderb.png", LANGKEY("Title.TVWall"), TVWallItem},
        {":/release/skin/Pellmark/icon/configb.png", LANGKEY("Title.LocalConfig"), LocalConfigItem},
    };
    for (const Entry &e : items)
        m_toolPanel->addItem(QIcon(QString::fromLatin1(e.icon)), CInitLanguage::text(e.title), e.id);

    connect(m_toolPanel, &CToolPanel::itemClicked, this, &CContralPanel::onSwitchPanel);
    connect(CClient::instance(), &CClient::cmsServerStatus, this, &CContralPanel::onCmsServerStatus);
}

CContralPanel::~CContralPanel()
{
    // The map page's web process ends on its own once its window is gone: nothing is waited for.
    delete m_map;
    m_map = nullptr;
}

CPanelHost *CContralPanel::host() const
{
    // Looked up on every call, so the answer is null when nothing is registered under "MainWindow"
    // or it is not a CPanelHost.
    return dynamic_cast<CPanelHost *>(CGlobalRegistry::findObject(QStringLiteral("MainWindow")));
}

void CContralPanel::onCmsServerStatus(int status)
{
    // Any nonzero status counts as up; the flag starts true, so clicks work before the first
    // status arrives.
    m_serverLinkUp = status != 0;
}

QRect CContralPanel::currentMainRect() const
{
    const auto *window = dynamic_cast<const QWidget *>(host());
    // m_mainRect comes from setMainRect and is an empty QRect if that was never called.
    return window ? window->geometry() : m_mainRect;
}

void CContralPanel::onSwitchPanel(int nType)
{
    CPanelHost *mainWindow = host();
    if (!mainWindow)
        return;
    // This also refuses pages already created, so nothing opens while the link is down.
    if (!m_serverLinkUp) {
        ModalSeam::messageBox(QMessageBox::Information, CInitLanguage::text(LANGKEY("System.Prompt")),
                              CInitLanguage::text(LANGKEY("Tip.Client_CMS_Dropped")), QMessageBox::Ok, this);
        return;
    }
    switch (nType) {
    case LocalConfigItem:
        if (!m_localConfig) {
            // Created without a parent, then handed to the host's addPanel.
            m_localConfig = new CLocalConfigPanel(nullptr);
            mainWindow->addPanel(CInitLanguage::text(LANGKEY("Title.LocalConfig")), m_localConfig);
        }
        mainWindow->setCurrentPanel(m_localConfig);
        break;
    case TourItem:
        if (!m_tourPanel) {
            m_tourPanel = new CTourTaskManagePanel(nullptr);
            mainWindow->addPanel(CInitLanguage::text(LANGKEY("Title.Tour")), m_tourPanel);
        }
        mainWindow->setCurrentPanel(m_tourPanel);
        break;
    case AlarmItem:
        if (!m_alarmConfig) {
            m_alarmConfig = new CAlarmConfigPanel(nullptr);
            mainWindow->addPanel(CInitLanguage::text(LANGKEY("Title.AlarmSet")), m_alarmConfig);
        }
        mainWindow->setCurrentPanel(m_alarmConfig);
        break;
    case MapItem:
        if (!m_map) {
            m_map = new CEMap(nullptr);
            // Centred on the main window where it stands now (it may have been moved since the
            // control panel's tab was chosen) once; later clicks show it where the operator left it.
            const QRect main = currentMainRect();
            // For example, a main window at (100,50) sized 1200x800 and a map of 800x600 gives
            // (300,150); a map larger than the window lands left of or above it.
            m_map->move(main.left() + (main.width() - m_map->width()) / 2,
                        main.top() + (main.height() - m_map->height()) / 2);
        }
        m_map->showMap();
        break;
    case TVWallItem: {
        if (!m_tvWall) {
            m_tvWall = new CDecCofingPanel(nullptr);
            mainWindow->addPanel(CInitLanguage::text(LANGKEY("Title.TVWall")), m_tvWall);
            // Emitted only when the page is first created, not on later clicks.
            emit TVWalltime(platform::clock()->tickMs());
        }
        // Refreshed on every click, so a moved main window is picked up.
        m_tvWall->setDisplayRect(currentMainRect());
        mainWindow->setCurrentPanel(m_tvWall);
        // The modal help box comes up on every TV wall click while AutoShowHelp is set, and its
        // tick can clear that setting.
        if (CClient::instance()->localSettings().AutoShowHelp) {
            CHelpBox help;
            ModalSeam::exec(&help);
        }
        break;
    }
    // Ids outside the table are ignored.
    default:
        break;
    }
}
