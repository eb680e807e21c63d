#include "cmainwindow.h"

#include "cclient.h"
#include "cglobalregistry.h"
#include "ctourplangroup.h"
#include "livelayoutfile.h"
#include "savedfile.h"

void CMainWindow::SavePreview(bool flag)
{
    // The loss closed every video: until the layout saved then is back, a grid with nothing
    // open is not the operator's layout (a second loss, or a quit, before the restore).
    if (m_layoutAwaitsRestore && !LiveLayoutFile::anyChannelOpen())
        return;
    // At quit or on server loss, asked by nobody: a failure is a notice.
    if (!LiveLayoutFile::save(LiveLayoutFile::defaultPath()))
        WriteFailures::report(LiveLayoutFile::defaultPath());
    else if (flag && CGlobalRegistry::findObject(QStringLiteral("DisplayBox")))
        m_layoutAwaitsRestore = true;
}

void CMainWindow::restorePreview(bool manual)
{
    const bool reopen = manual || CClient::instance()->localSettings().ResumeLastTask;
    // After a re-login: the file was written at the loss of the server.
    LiveLayoutFile::restore(LiveLayoutFile::defaultPath(), reopen, manual);
    if (manual)
        m_layoutAwaitsRestore = false;
    // The save at the server's loss stopped the scheduled tours: back with the server, they
    // take up the state they had (at start-up main does this after the restore).
    if (manual) {
        if (auto *group = qobject_cast<CTourPlanGroup *>(CGlobalRegistry::instance()->m_tourPlanGroup))
            group->restoreState();
    }
}
