// Local settings of the facade: "Config.ini" and the alarm sounds of "sound.ini".
#include "cclient.h"
#include "cinitlanguage.h"
#include "fancymessagebox.h"
#include "modalseam.h"

#include <QMessageBox>

namespace {

// A saved key of "Config.ini" as the Local Settings page labels it.
QString localSettingName(const QString &key)
{
    static const QHash<QString, const char *> labels{
        {QStringLiteral("Login_Info/AutoLogin"), LANGKEY("Sys.AutoLogin")},
        {QStringLiteral("LocalSet_Info/AutoStart"), LANGKEY("Sys.Start with the OS")},
        {QStringLiteral("LocalSet_Info/DisplayChannelInfo"), LANGKEY("Sys.Display channel information")},
        {QStringLiteral("LocalSet_Info/ResumeLastTask"), LANGKEY("Sys.Restore the preview")},
        {QStringLiteral("LocalSet_Info/RecordSize"), LANGKEY("LocalSet.RecordMaxSize:")},
        {QStringLiteral("LocalSet_Info/ShowChannelName"), LANGKEY("Sys.Show Synchronization channel name")},
        {QStringLiteral("skin/Language"), LANGKEY("LocalSet.Language")},
        {QStringLiteral("LocalSet_Info/RecordPath"), LANGKEY("Sys.HandleRecordingPath:")},
        {QStringLiteral("LocalSet_Info/PicPath"), LANGKEY("Sys.PicturePath:")},
        {QStringLiteral("LocalSet_Info/VideoStorageFormat"), LANGKEY("sys.VideoStorageFormat")},
        {QStringLiteral("LocalSet_Info/AlarmReport"), LANGKEY("Alarm.ShowReport")},
        {QStringLiteral("LocalSet_Info/AlarmVideo"), LANGKEY("Alarm.ShowDialog")},
        {QStringLiteral("LocalSet_Info/UseAccessory"), LANGKEY("Sys.UseAccessoryDefault")},
        {QStringLiteral("LocalSet_Info/SingleMulty"), LANGKEY("SingleMulty")},
        {QStringLiteral("LocalSet_Info/MapType"), LANGKEY("Map type:")},
    };
    const auto label = labels.constFind(key);
    if (label == labels.constEnd())
        return key;
    QString text = CInitLanguage::text(label.value()).trimmed();
    while (text.endsWith(QLatin1Char(':')) || text.endsWith(QChar(0xFF1A)))
        text.chop(1);
    return text;
}

} // namespace

int CClient::loadLocalSettings()
{
    const int result = m_localSettings.load(appPath());
    shareServerLogin();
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
    // A setting another program on the folder (or a hand edit) changed too since this program
    // read the file, to another value: asked about, again where the file holds another value
    // since the answer. No leaves the file's.
    QStringList theirs;
    QMap<QString, QString> answered;
    for (;;) {
        const QMap<QString, QString> both = m_localSettings.changedBoth(appPath(), only);
        QStringList asked;
        for (auto it = both.cbegin(); it != both.cend(); ++it)
            if (!answered.contains(it.key()) || !LocalSettings::sameSetting(it.key(), it.value(), answered.value(it.key())))
                asked << it.key();
        if (asked.isEmpty())
            break;
        QStringList names;
        for (const QString &key : qAsConst(asked))
            names << localSettingName(key);
        const int answer = ModalSeam::messageBox(
            QMessageBox::Question, CInitLanguage::text(LANGKEY("System.Prompt")),
            CInitLanguage::text(LANGKEY("Tip.Local settings changed by another program too")).arg(names.join(QStringLiteral(", "))),
            QMessageBox::Yes | QMessageBox::No, nullptr, QMessageBox::No);
        for (const QString &key : qAsConst(asked)) {
            theirs.removeAll(key);
            if (answer != QMessageBox::Yes)
                theirs << key;
            answered.insert(key, both.value(key));
        }
        // Read again: the other program may have written while the question stood.
    }
    const bool applied = m_localSettings.apply(appPath(), LocalSettingsSdk::sdk(), only, theirs);
    shareServerLogin(); // the file followed may hold another server
    return applied;
}

void CClient::followLocalSettings()
{
    m_localSettings.follow(appPath());
    shareServerLogin();
}

CClient::ServerLogin CClient::sharedServerLogin() const
{
    QMutexLocker lock(&m_serverLoginMutex);
    return m_serverLogin;
}

void CClient::shareServerLogin()
{
    const ServerLogin now{m_localSettings.ServerIP, m_localSettings.ServerPort, m_localSettings.UserName,
                          m_localSettings.Password};
    QMutexLocker lock(&m_serverLoginMutex);
    m_serverLogin = now;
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
