#include "helper_loggedclient.h"

#include <QDir>
#include <QMessageBox>

#include "cclient.h"
#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "corsett_control.h"
#include "cplaywndinfo.h"
#include "modalseam.h"

bool LoggedClientFixture::setUp()
{
    ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
    qputenv("CORSETT_DEMO_DIR", clienttest::demoDir().toLocal8Bit());
    m_dir.reset(new QTemporaryDir);
    QDir(m_dir->path()).mkpath(QStringLiteral("Language"));
    CInitLanguage::instance()->init(m_dir->path());
    CorsettControl::setDemoDir(QString());
    CorsettControl::reset();
    CorsettControl::setScheduleEnabled(false);
    CClient *c = CClient::instance();
    c->init();
    // A negative login result makes setUp return false before the server version is set or the
    // tree is loaded.
    if (c->login("127.0.0.1", "9000", "admin", "admin123") < 0)
        return false;
    c->m_serverVersion = "20190520";
    c->updateDeviceInfo();
    // Success also needs a tree model with at least one row, so an empty organisation counts as a
    // failed setUp.
    return c->liveTreeModel() && c->liveTreeModel()->rowCount() > 0;
}

void LoggedClientFixture::tearDown()
{
    CClient::release();
    ModalSeam::setAnswerer({});
}

void *LoggedClientFixture::openLiveWindow(quintptr hWnd, const QString &channelId, int handle)
{
    void *wnd = reinterpret_cast<void *>(hWnd);
    CPlayWndInfo *info = CGlobalRegistry::instance()->getPlayWndInfo(wnd);
    info->m_hWnd = wnd;
    info->m_strChannelId = channelId;
    info->m_nPlayHandle = handle;
    info->m_nState = 1;
    info->m_nOpenType = 1;
    return wnd;
}

void LoggedClientFixture::closeLiveWindows()
{
    for (CPlayWndInfo *info : qAsConst(CGlobalRegistry::instance()->m_liveWnds)) {
        if (!info)
            continue;
        info->m_nPlayHandle = 0;
        info->m_nState = 0;
        info->m_strChannelId.clear();
        info->m_rcLocalRange = QRect();
    }
}
