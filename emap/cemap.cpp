/*
 * Builds the map dialog: it sets up the title bar, registers a CBridge on a web channel so the
 * page reaches it as "CBridge", and passes the system locale to the page as its accept-language.
 * The page loads only at the first showMap, through CBridge::loadPage, and m_pageLoaded stops
 * later calls from loading it again.
 */
#include "cemap.h"

#include "cbridge.h"
#include "cinitlanguage.h"
#include "ctitlebar.h"
#include "screenplace.h"
#include "skincolors.h"
#include "ui_cwebview.h"
#include "webenginesandbox.h"

#include <QLocale>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineView>

CEMap::CEMap(QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::CWebView)
{
    platform::prepareWebEngineSandbox();
    m_ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);

    CDialogTitle *title = m_ui->title;
    const QString text = CInitLanguage::instance()->translate(QStringLiteral("Title.Map"));
    title->setTitle(text);
    setWindowTitle(text);
    title->setFixedHeight(25);
    title->setBackgroundColor(titleColor());
    title->setSkinPath(CInitLanguage::instance()->skinPath());
    title->setMinButtonVisible(true);

    m_bridge = new CBridge(m_ui->map);
    m_channel = new QWebChannel(this);
    m_channel->registerObject(QStringLiteral("CBridge"), m_bridge);
    m_ui->map->page()->setWebChannel(m_channel);

    QString language = QLocale::system().name();
    // A locale name such as "en_US" becomes "en-US", the hyphenated form that HTTP accept-language
    // uses.
    language.replace(QLatin1Char('_'), QLatin1Char('-'));
    m_ui->map->page()->profile()->setHttpAcceptLanguage(language);
    m_pageLoaded = false;
}

CEMap::~CEMap()
{
    // The channel is taken off the page before the bridge it exposes is deleted.
    m_ui->map->page()->setWebChannel(nullptr);
    delete m_bridge;
    delete m_ui;
}

QWebEngineView *CEMap::view() const
{
    return m_ui->map;
}

QString CEMap::pagePath()
{
    return CInitLanguage::instance()->appPath() + QLatin1String("/maps/Plat_HTML/index.html");
}

QUrl CEMap::pageUrl()
{
    return QUrl::fromLocalFile(pagePath());
}

void CEMap::showMap()
{
    if (!m_pageLoaded) {
        CBridge::loadPage(m_ui->map);
        m_pageLoaded = true;
    }
    bringForward(this);
}
