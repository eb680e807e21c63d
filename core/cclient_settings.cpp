// Local settings of the facade: "Config.ini" and the alarm sounds of "sound.ini".
#include "cclient.h"
#include "cinitlanguage.h"
#include "fancymessagebox.h"

int CClient::loadLocalSettings()
{
    const int result = m_localSettings.load(appPath());
    // A stored value the program cannot use is not replaced without a word: one notice for them
    // all (a second would take the first one's place), over the first window that comes up.
    if (!m_localSettings.NotUsed.isEmpty())
        FancyMessageBox::showOverFirstWindow(CInitLanguage::text(LANGKEY("Tip.Setting not used: %1"))
                                                 .arg(m_localSettings.NotUsed.join(QStringLiteral(", "))));
    return result;
}

int CClient::saveLocalSettings()
{
    return m_localSettings.save(appPath());
}

bool CClient::applyLocalSettings(const QStringList &only)
{
    return m_localSettings.apply(appPath(), LocalSettingsSdk::sdk(), only);
}

void CClient::followLocalSettings()
{
    m_localSettings.follow(appPath());
}

void CClient::loadAlarmSoundPaths()
{
    // A type the file gives no path (a file that could not be written at start, a key another
    // writer emptied) keeps the sound in use: an empty path read is no alarm sound at all.
    const QMap<int, QString> read = LocalSettings::readAlarmSounds(appPath());
    for (auto it = read.cbegin(); it != read.cend(); ++it) {
        if (!it.value().isEmpty() || !m_alarmSounds.contains(it.key()))
            m_alarmSounds[it.key()] = it.value();
        if (!it.value().isEmpty() || !m_appliedAlarmSounds.contains(it.key()))
            m_appliedAlarmSounds[it.key()] = it.value();
    }
}
