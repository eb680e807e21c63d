// Local settings of the facade: "Config.ini" and the alarm sounds of "sound.ini".
#include "cclient.h"

int CClient::loadLocalSettings()
{
    return m_localSettings.load(appPath());
}

int CClient::saveLocalSettings()
{
    return m_localSettings.save(appPath());
}

bool CClient::applyLocalSettings()
{
    return m_localSettings.apply(appPath());
}

void CClient::loadAlarmSoundPaths()
{
    m_alarmSounds = LocalSettings::readAlarmSounds(appPath());
}
