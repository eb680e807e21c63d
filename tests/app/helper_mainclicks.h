#pragma once
// Clicks in the main window where the operator sees a control, through the widget the window
// shows at that point (a control hidden or covered there is a failure, not a click).
#include <QPoint>
#include <QString>

class CMainWindow;
class CTourTaskManagePanel;
class CToolPanelItem;
class QWidget;

namespace mainclicks {

// Clicks target at `at` in its own coordinates, its centre by default.
void clickOn(CMainWindow &w, QWidget *target, QPoint at = QPoint(-1, -1));
// The control panel's item with the given id (CContralPanel's item ids), or null.
CToolPanelItem *controlItem(CMainWindow &w, int id);
// Scrolls the page that holds the widget (wider than the window with untranslated texts) until
// the widget is in sight.
void reveal(QWidget *widget);
// The Tour page opened from the control panel, or null.
CTourTaskManagePanel *openTourPage(CMainWindow &w);
// Chooses the task of that row of the Tour page's list, as the operator clicks its name; true
// when the page edits it then.
bool chooseTask(CMainWindow &w, CTourTaskManagePanel *tour, int row);
// Adds the camera to the first window of the task on view: the window's row clicked in the
// all-windows tree, then the camera double-clicked in the organisation tree, through the window
// as a mouse does. True when the task's first window ends with that camera.
bool addCameraToFirstWindow(CMainWindow &w, CTourTaskManagePanel *tour, const QString &camera);

} // namespace mainclicks
