#include "helper_tourfixture.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QtTest>

#include "cclient.h"
#include "cdisplaybox.h"
#include "cinisettings.h"
#include "cinitlanguage.h"
#include "cmonitorpanel.h"
#include "corsett.h"
#include "corsett_control.h"
#include "cprocessmonitorproject.h"
#include "cvideownd.h"
#include "modalseam.h"
#include "shippedskin.h"
#include "skincolors.h"

bool TourFixture::setUp(bool withLivePage, const QString &language)
{
    // Set first, so any request raised while setting up is answered with Ok.
    ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
    qputenv("CORSETT_DEMO_DIR", clienttest::sourceDir("/resources/app/demo-server").toLocal8Bit());
    // Each setUp makes a new folder; reset deletes the one from before.
    m_dir.reset(new QTemporaryDir);
    if (language.isEmpty())
        QDir(m_dir->path()).mkpath(QStringLiteral("Language"));
    else if (!clienttest::initLanguageFolder(m_dir->path(), language))
        return false;
    {
        // The scope ends the settings object before CInitLanguage::init reads the folder.
        CIniSettings config(m_dir->path() + QStringLiteral("/Config.ini"));
        config.setValue(QStringLiteral("Login_Info/UserName"), QStringLiteral("admin"));
        config.setValue(QStringLiteral("Login_Info/ServerIP"), QStringLiteral("127.0.0.1"));
    }
    CInitLanguage::instance()->init(m_dir->path());
    if (!language.isEmpty()) {
        qApp->setStyle(QStringLiteral("fusion"));
        qApp->setStyleSheet(skinStyleSheet());
    }
    CorsettControl::setDemoDir(QString());
    CorsettControl::reset();
    CorsettControl::setScheduleEnabled(false);
    CClient *c = CClient::instance();
    c->init();
    // A negative login result ends setUp with false, before any page is built.
    if (c->login("127.0.0.1", "9000", "admin", "admin123") < 0)
        return false;
    c->m_serverVersion = "20190520";
    c->updateDeviceInfo();
    // A facade with no live tree, or an empty one, counts as a failed setup.
    if (!c->liveTreeModel() || c->liveTreeModel()->rowCount() == 0)
        return false;
    if (withLivePage) {
        m_panel = new CMonitorPanel;
        m_panel->resize(1000, 700);
        m_panel->show();
        // Waits until the page is exposed, so tests act on a shown window; a timeout gives false.
        if (!QTest::qWaitForWindowExposed(m_panel))
            return false;
    }
    return true;
}

void TourFixture::tearDown()
{
    // The runner drives the live page: it goes first.
    CProjectCommandHandler::release();
    // Videos are closed before the panel that shows them is deleted, and the facade is released
    // last.
    CClient::instance()->onCloseVideoAll();
    delete m_panel;
    m_panel = nullptr;
    CClient::release();
    ModalSeam::setAnswerer({});
}

QString TourFixture::appPath() const
{
    return m_dir->path();
}

QString TourFixture::channelInWindow(int index) const
{
    // Needs setUp with the live page. The result is the first stream that is not playback and
    // whose window equals the handle of grid window index.
    void *hWnd = m_panel->displayBox()->videoWnd()->GetWndHandle(index);
    for (const CorsettControl::StreamInfo &s : CorsettControl::streams())
        if (!s.playback && s.window == quintptr(hWnd))
            return s.channelId;
    return QString();
}

void TourFixture::loadScheme(const QByteArray &text)
{
    // The server document is set before loadMonitorProject reads it.
    P_Client_SetServerDocument(P_CLIENT_DOC_MONITOR_SCHEME, text.constData(), text.size());
    CClient::instance()->loadMonitorProject();
}
