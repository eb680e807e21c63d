#include "ctourplangroup.h"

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
