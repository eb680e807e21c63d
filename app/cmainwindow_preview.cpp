#include "cmainwindow.h"

// The live layout file ("preview.xml") is kept by the live-layout code; until it is in place,
// saving and restoring leave the layout as it is.
void CMainWindow::SavePreview(bool)
{
}

void CMainWindow::restorePreview(bool)
{
}
