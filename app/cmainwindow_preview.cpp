#include "cmainwindow.h"

#include "cclient.h"
#include "livelayoutfile.h"

void CMainWindow::SavePreview(bool)
{
    LiveLayoutFile::save(LiveLayoutFile::defaultPath());
}

void CMainWindow::restorePreview(bool manual)
{
    const bool reopen = manual || CClient::instance()->localSettings().ResumeLastTask;
    LiveLayoutFile::restore(LiveLayoutFile::defaultPath(), reopen);
}
