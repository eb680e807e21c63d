#include "helper_mainclicks.h"

#include <QtTest>

#include "ccontralpanel.h"
#include "cmainwindow.h"
#include "ctoolpanel.h"

namespace mainclicks {

void clickOn(CMainWindow &w, QWidget *target, QPoint at)
{
    QVERIFY(target && target->isVisible());
    const QPoint global = target->mapToGlobal(at.x() < 0 ? target->rect().center() : at);
    QWidget *hit = w.childAt(w.mapFromGlobal(global));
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

} // namespace mainclicks
