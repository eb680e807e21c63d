#include "cmainwindow.h"

#include "cclient.h"
#include "livelayoutfile.h"
#include "savedfile.h"

void CMainWindow::SavePreview(bool)
{
    // At quit or on server loss, asked by nobody: a failure is a notice.
    if (!LiveLayoutFile::save(LiveLayoutFile::defaultPath()))
        WriteFailures::report(LiveLayoutFile::defaultPath());
}

void CMainWindow::restorePreview(bool manual)
{
    const bool reopen = manual || CClient::instance()->localSettings().ResumeLastTask;
    LiveLayoutFile::restore(LiveLayoutFile::defaultPath(), reopen);
}
