#pragma once
// Clicks in the main window where the operator sees a control, through the widget the window
// shows at that point (a control hidden or covered there is a failure, not a click).
#include <QPoint>

class CMainWindow;
class CToolPanelItem;
class QWidget;

namespace mainclicks {

// Clicks target at `at` in its own coordinates, its centre by default.
void clickOn(CMainWindow &w, QWidget *target, QPoint at = QPoint(-1, -1));
// The control panel's item with the given id (CContralPanel's item ids), or null.
CToolPanelItem *controlItem(CMainWindow &w, int id);

} // namespace mainclicks
