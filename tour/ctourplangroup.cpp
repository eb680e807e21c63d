#include "ctourplangroup.h"

#include <QAction>
#include <QActionGroup>

#include "cclient.h"

namespace {
// Entry 2 of the tour-plan menu is the scheduled tour.
void checkTourEntry(bool checked)
{
    if (!CClient::isRunning())
        return;
    if (QAction *entry = CClient::instance()->tourPlanActions()->actions().value(2))
        entry->setChecked(checked);
}
} // namespace

CTourPlanGroup::CTourPlanGroup(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TourPlanGroup"));
}

void CTourPlanGroup::changeTourPlanState(int state)
{
    switch (state) {
    case Stopped:
    case Running:
        m_state = state;
        checkTourEntry(state == Running);
        break;
    case Paused:
        if (m_state == Running)
            m_state = Paused;
        break;
    case Resume:
        if (m_state == Paused)
            m_state = Running;
        break;
    default:
        break;
    }
}

void CTourPlanGroup::restoreState()
{
    if (m_savedState != NotSaved)
        changeTourPlanState(m_savedState);
}
