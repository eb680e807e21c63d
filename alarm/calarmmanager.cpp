#include "calarmmanager.h"

#include "cglobalregistry.h"

CAlarmManager::CAlarmManager(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("AlarmManager"));
    CGlobalRegistry::registerObject(QStringLiteral("AlarmManager"), this);
}

QObject *CAlarmManager::make(QObject *parent)
{
    return new CAlarmManager(parent);
}

void CAlarmManager::onAlarmEmited(enum_P_Client_AlarmMsg, QString, int, int, int)
{
}
