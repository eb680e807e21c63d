// Local settings of the facade: "Config.ini" and the alarm sounds of "sound.ini".
#include "cclient.h"
#include "cinitlanguage.h"
#include "fancymessagebox.h"

int CClient::loadLocalSettings()
{
    const int result = m_localSettings.load(appPath());
    // A stored value the program cannot use is not replaced without a word.
    for (const QString &value : qAsConst(m_localSettings.NotUsed))
        FancyMessageBox::showMessage(CInitLanguage::text(LANGKEY("Tip.Setting not used: %1")).arg(value));
    return result;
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
