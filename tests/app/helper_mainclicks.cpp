/*
 * Drives the main window the way a mouse does. clickOn finds the widget the window shows at the
 * target point and clicks that widget, so a hidden or covered control fails the test. The Tour
 * helpers build on it: they open the Tour page from the control panel, choose a task row and
 * double-click a camera into the first window. Each one reports success by reading the resulting
 * state back.
 */
#include "helper_mainclicks.h"

#include <QtTest>

#include "ccontralpanel.h"
#include "cmainwindow.h"
#include "ctoolpanel.h"
#include "ctabletree.h"
#include "ctourtasklist.h"
#include "ctourtaskmanagepanel.h"
#include "cmyfiltertreeview.h"
#include "modelrows.h"
#include "xmlmonitorscheme.h"

#include <QScrollArea>

namespace mainclicks {

void clickOn(CMainWindow &w, QWidget *target, QPoint at)
{
    QVERIFY(target && target->isVisible());
    // A negative x selects the target's centre, which is what the default (-1, -1) asks for.
    const QPoint global = target->mapToGlobal(at.x() < 0 ? target->rect().center() : at);
    QWidget *hit = w.childAt(w.mapFromGlobal(global));
    // The widget hit may be a child of target, such as a label inside it; anything else at that
    // point fails with the target's object name. QVERIFY returns only from this function, so
    // callers carry on after a failed check.
    QVERIFY2(hit == target || target->isAncestorOf(hit), qPrintable(target->objectName()));
    QTest::mouseClick(hit, Qt::LeftButton, Qt::NoModifier, hit->mapFromGlobal(global));
}

CToolPanelItem *controlItem(CMainWindow &w, int id)
{
    for (CToolPanelItem *i : w.controlPanel()->findChildren<CToolPanelItem *>())
        if (i->data(CToolPanelItem::IdRole).toInt() == id)
            return i;
    return nullptr;
}

void reveal(QWidget *widget)
{
    for (QWidget *p = widget->parentWidget(); p; p = p->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(p))
            area->ensureWidgetVisible(widget, 0, 0);
}

CTourTaskManagePanel *openTourPage(CMainWindow &w)
{
    w.switchPanel(4);
    clickOn(w, controlItem(w, CContralPanel::TourItem));
    CTourTaskManagePanel *tour = w.controlPanel()->tourPanel();
    // Null when the panel does not exist or the click did not bring it into view.
    return tour && tour->isVisible() ? tour : nullptr;
}

bool chooseTask(CMainWindow &w, CTourTaskManagePanel *tour, int row)
{
    CTourTaskList *list = tour->taskList();
    reveal(list);
    // Success needs both the list's current row and the panel's current task to follow the click.
    clickOn(w, list->viewport(), list->visualRect(list->model()->index(row, 0)).center());
    return list->currentRowIndex().row() == row && tour->currentTask() == CTourTaskList::taskOf(list->topLevelItem(row));
}

bool addCameraToFirstWindow(CMainWindow &w, CTourTaskManagePanel *tour, const QString &camera)
{
    CTableTree *windows = tour->planList();
    reveal(windows);
    // Clicking row 0 of the plan list selects the first window before the camera is added.
    clickOn(w, windows->viewport(), windows->visualRect(windows->model()->index(0, 0)).center());
    CMyFilterTreeView *tree = tour->deviceList();
    const QModelIndex row = clienttest::findRow(tree->model(), camera);
    if (!row.isValid() || !tour->currentTask())
        return false;
    tree->scrollTo(row);
    reveal(tree);
    // The double-click goes to the main window's handle at window coordinates, so it reaches
    // whatever the window shows at that point.
    const QPoint at = tree->viewport()->mapTo(&w, tree->visualRect(row).center());
    const int before = tour->currentTask()->Window(0)->ChannelCount();
    QTest::mouseDClick(w.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    const MonitorWindow *first = tour->currentTask()->Window(0);
    // Success means the count grew by exactly one and the channel at index before, the old count,
    // holds the camera's id.
    return first->ChannelCount() == before + 1 && QByteArray(first->Channel(before)->id) == camera.toLatin1();
}

} // namespace mainclicks
