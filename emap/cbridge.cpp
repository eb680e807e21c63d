#include "cbridge.h"

#include "cclient.h"
#include "cdisplaybox.h"
#include "cemap.h"
#include "cglobalregistry.h"
#include "cinisettings.h"
#include "cinitlanguage.h"
#include "corsett.h"
#include "emaplog.h"
#include "localsettings.h"
#include "passwordcipher.h"
#include "cplaywndinfo.h"
#include "qsubwidget.h"
#include "savedfile.h"
#include "savedlogins.h"
#include "skincolors.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace {

// The integer of the leading decimal digits, after optional blanks and a sign; 0 when none.
int leadingInt(const QString &text)
{
    int i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        negative = text.at(i++) == QLatin1Char('-');
    qint64 value = 0;
    for (; i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i) {
        value = value * 10 + (text.at(i).unicode() - '0');
        if (value > INT_MAX)
            return negative ? INT_MIN : INT_MAX;
    }
    return int(negative ? -value : value);
}

} // namespace

CBridge::CBridge(QWebEngineView *view)
    : QObject(nullptr)
    , m_view(view)
    , m_displayBox(new CDisplayBox(nullptr, true))
{
}

CBridge::~CBridge()
{
    delete m_displayBox;
}

QByteArray CBridge::loginObject(const QString &appPath)
{
    CIniSettings config(appPath + QLatin1String("/Config.ini"));
    QString serverIp = config.value(QStringLiteral("Login_Info/ServerIP")).toString().trimmed();
    const int localWebPort = leadingInt(config.value(QStringLiteral("Login_Info/WebPort"), QStringLiteral("8088")).toString());
    int32_t webPort = 0, dmzPort = 0;
    P_Client_GetWebPort(&webPort, &dmzPort);
    QString serverPort = config.value(QStringLiteral("Login_Info/ServerPort")).toString();
    QString userName = config.value(QStringLiteral("Login_Info/UserName")).toString();
    QString password;
    // The login in effect, which a login without a saved password leaves out of Config.ini;
    // before any login, the last saved one.
    const LocalSettings &inEffect = CClient::instance()->localSettings();
    if (!inEffect.UserName.isEmpty()) {
        serverIp = inEffect.ServerIP.trimmed();
        serverPort = inEffect.ServerPort;
        userName = inEffect.UserName;
        password = inEffect.Password;
    } else if (!decryptPasswordText(config.value(QStringLiteral("Login_Info/Password")).toString(), &password)) {
        password.clear();
    }

    QJsonObject login;
    login.insert(QStringLiteral("WebIP"), serverIp);
    login.insert(QStringLiteral("LocalWebPort"), localWebPort);
    login.insert(QStringLiteral("WebPort"), int(webPort));
    login.insert(QStringLiteral("WebDMZPort"), int(dmzPort));
    // The server port goes out as a number made of its digits, never as script text.
    QString digits;
    for (const QChar c : serverPort)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    bool ok = false;
    const int cmsPort = digits.toInt(&ok);
    login.insert(QStringLiteral("CMSPort"), ok ? QJsonValue(cmsPort) : QJsonValue());
    login.insert(QStringLiteral("UserName"), userName);
    login.insert(QStringLiteral("Password"), password);
    QByteArray json = QJsonDocument(login).toJson(QJsonDocument::Compact);
    // Line and paragraph separators end a script line in older engines: escape them too.
    json.replace("\xE2\x80\xA8", "\\u2028");
    json.replace("\xE2\x80\xA9", "\\u2029");
    password.fill(QLatin1Char('\0'));
    return json;
}

void CBridge::runInPage(const QString &script)
{
    if (m_view)
        m_view->page()->runJavaScript(script);
}

void CBridge::getUserInfoRequest()
{
    // Only the map page of our own application folder is told the login, whatever route (query
    // or fragment) the page has moved to.
    const auto page = [](const QUrl &url) { return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment); };
    if (!m_view || page(m_view->page()->url()) != page(CEMap::pageUrl())) {
        qCWarning(lcEMap) << "login request from a page other than the map page refused";
        return;
    }
    const QByteArray login = loginObject(CInitLanguage::instance()->appPath());
    runInPage(QStringLiteral("login_submit(%1)").arg(QString::fromUtf8(login)));
}

void CBridge::setWebPort(QString port)
{
    // The page asks for this write, not the operator: a failure is a notice.
    const SavedLogins saved(CInitLanguage::instance()->appPath());
    for (const QString &path : saved.storeWebPort(port))
        WriteFailures::report(path);
}

void CBridge::updateWebPortInfo()
{
    P_Client_UpdateWebPort();
    runInPage(QStringLiteral("updatePlatInfo()"));
}

void CBridge::playVideo(QString sChnlId, int nStream)
{
    QWidget *surface = nullptr;
    void *hWnd = m_displayBox->popOutActiveWnd(&surface);
    if (m_surface)
        disconnect(m_surface, nullptr, this, nullptr);
    m_surface = surface;
    m_hWnd = hWnd;
    if (auto *sub = qobject_cast<QSubWidget *>(surface))
        connect(sub, &QSubWidget::floatingRevert, this, &CBridge::closeMapVideo);
    if (m_hWnd)
        CClient::instance()->onOpenVideo(m_hWnd, sChnlId, nStream + 1, 5, QString());
}

void CBridge::closeMapVideo(bool)
{
    if (!m_hWnd)
        return;
    void *hWnd = m_hWnd;
    CClient::instance()->onCloseVideo(hWnd);
    // A close the SDK refused (told) leaves the video playing: the bridge keeps the window, so
    // the next close tries again.
    CPlayWndInfo *info = CGlobalRegistry::instance()->m_liveWnds.value(hWnd, nullptr);
    if (!info || info->m_nPlayHandle == 0)
        m_hWnd = nullptr;
}

void CBridge::loadPage(QWebEngineView *view)
{
    QWebEngineProfile *profile = view->page()->profile();
    profile->clearHttpCache();
    profile->cookieStore()->deleteAllCookies();
    const QString cache = profile->cachePath();
    if (!cache.isEmpty() && QDir(cache).exists())
        QDir().rmdir(cache);
    if (QFileInfo::exists(CEMap::pagePath())) {
        view->load(CEMap::pageUrl());
        return;
    }
    // The map page is not delivered with the program: say so plainly, in the skin's colours.
    const QString text = CInitLanguage::instance()->translate(QStringLiteral("EMap.NotInstalled"));
    const QColor back = skinVariableColor(QStringLiteral("$window"), QColor(0xf4, 0xf4, 0xf4));
    const QColor ink = skinVariableColor(QStringLiteral("#Text"), QColor(0x33, 0x33, 0x33));
    view->page()->setBackgroundColor(back);
    view->setHtml(QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head>"
                                 "<body style=\"font-family:sans-serif;background:%2;color:%3;margin:0 24px;"
                                 "display:flex;align-items:center;justify-content:center;height:90vh\">"
                                 "<p id=\"not-installed\">%1</p></body></html>")
                      .arg(text.toHtmlEscaped(), back.name(), ink.name()));
}

void CBridge::reload()
{
    if (m_view)
        loadPage(m_view);
}
