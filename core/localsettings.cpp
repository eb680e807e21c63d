#include "localsettings.h"

#include "cinisettings.h"
#include "cinitlanguage.h"
#include "clock.h"
#include "corsett.h"
#include "ownerfile.h"
#include "savedfile.h"
#include "threeway.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <climits>

namespace {

struct AlarmSound
{
    const char *group;
    int code;
    const char *file;
    bool uploaded; // written back with the server's alarm settings
};

const AlarmSound alarmSounds[] = {
    {"VIDEO_LOST", P_CLIENT_ALARM_VIDEO_LOST, "lost.wav", true},
    {"EXTERNAL_ALARM", P_CLIENT_ALARM_EXTERNAL, "outAlarm.wav", true},
    {"MOTION_DETECT", P_CLIENT_ALARM_MOTION_DETECT, "motion.wav", true},
    {"VIDEO_SHELTER", P_CLIENT_ALARM_VIDEO_SHELTER, "cover.wav", true},
    {"VIDEO_ANALYZE", P_CLIENT_ALARM_VIDEO_ANALYZE, "analyze.wav", false},
    {"HUMAN_DETECT", P_CLIENT_ALARM_HUMAN_DETECT, "humanDetect.wav", true},
};

QString soundKey(const AlarmSound &s)
{
    return QLatin1String(s.group) + QLatin1String("/Path");
}

// A file that is there but holds nothing: blanks and zero bytes, as a write cut off by a crash
// (of another writer, or an older version that wrote in place) leaves it.
bool holdsNothing(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    return std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return c == '\0' || c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

// What a blank value of a saved key stands for, as load reads it: the folders beside the
// program, the English language; none for other keys.
QString blankMeaning(const QString &key, const QString &appDir)
{
    if (key == QLatin1String("LocalSet_Info/RecordPath"))
        return appDir + QLatin1String("/Records");
    if (key == QLatin1String("LocalSet_Info/PicPath"))
        return appDir + QLatin1String("/Pictures");
    if (key == QLatin1String("skin/Language"))
        return QStringLiteral("English");
    return QString();
}

} // namespace

LocalSettingsSdk LocalSettingsSdk::sdk()
{
    LocalSettingsSdk s;
    s.setConvertToMp4 = [](bool on) { P_Client_IsConvertToMp4(on ? 1 : 0); };
    s.afterSave = [] { P_Client_SetOption(1); };
    return s;
}

QString LocalSettings::configPath(const QString &appDir)
{
    return appDir + QLatin1String("/Config.ini");
}

QString LocalSettings::tempConfigPath(const QString &appDir)
{
    return appDir + QLatin1String("/tempConfig");
}

void LocalSettings::restoreConfig(const QString &appDir)
{
    const QString tempConfig = tempConfigPath(appDir);
    const QString config = configPath(appDir);
    // The backup takes effect only when the file itself is missing (copy never replaces), or is
    // there holding nothing.
    if (QFile::exists(tempConfig)) {
        QFile backup(tempConfig);
        if (QFile::exists(config) && holdsNothing(config) && backup.open(QIODevice::ReadOnly))
            SavedFile::write(config, backup.readAll(), true);
        else
            SavedFile::copyNew(tempConfig, config, true);
    }
}

int LocalSettings::load(const QString &appDir, const LocalSettingsSdk &sdk)
{
    restoreConfig(appDir);
    read(appDir);
    if (sdk.setConvertToMp4)
        sdk.setConvertToMp4(VideoStorageFormat == QLatin1String("mp4"));
    QDir().mkpath(RecordPath);
    QDir().mkpath(PicPath);
    return 0;
}

void LocalSettings::read(const QString &appDir)
{
    const QString config = configPath(appDir);
    KeptAsWritten.clear();
    NotUsed.clear();
    OnFile.clear();

    {
        CIniSettings ini(config);
        // A number the field cannot hold is not used cut to its bits: the default stands in and
        // the file keeps what it holds.
        auto readInt = [&](const QString &key, int fallback, int least) {
            const QVariant value = ini.value(key);
            if (!value.isValid())
                return fallback;
            bool ok = false;
            const qlonglong number = value.toString().trimmed().toLongLong(&ok);
            if (ok && number >= least && number <= INT_MAX)
                return int(number);
            if (ok && number == 0 && least > 0) // no length: the default, as before
                return fallback;
            KeptAsWritten.insert(key, fallback);
            NotUsed << key + QLatin1Char('=') + value.toString();
            return fallback;
        };
        RecordSize = readInt(QStringLiteral("LocalSet_Info/RecordSize"), 300, 1);
        AutoStart = ini.value(QStringLiteral("LocalSet_Info/AutoStart")).toBool();
        AutoLogin = ini.value(QStringLiteral("Login_Info/AutoLogin")).toBool();
        DisplayChannelInfo = ini.value(QStringLiteral("LocalSet_Info/DisplayChannelInfo")).toBool();
        AlarmVideo = ini.value(QStringLiteral("LocalSet_Info/AlarmVideo")).toBool();
        AlarmReport = true;
        ResumeLastTask = ini.value(QStringLiteral("LocalSet_Info/ResumeLastTask")).toBool();
        ShowChannelName = ini.value(QStringLiteral("LocalSet_Info/ShowChannelName")).toBool();
        UseAccessory = ini.value(QStringLiteral("LocalSet_Info/UseAccessory")).toBool();
        SingleMulty = ini.value(QStringLiteral("LocalSet_Info/SingleMulty")).toBool();
        AlarmEmail = ini.value(QStringLiteral("LocalSet_Info/AlarmEmail")).toBool();
        OfflineEmail = ini.value(QStringLiteral("LocalSet_Info/OfflineEmail")).toBool();
        MultiPage = ini.value(QStringLiteral("LocalSet_Info/MultiPage")).toBool();
        SupportMatrix = true;
        MatrixMultiScheme = ini.value(QStringLiteral("LocalSet_Info/MatrixMultiScheme")).toBool();
        AutoShowHelp = ini.value(QStringLiteral("LocalSet_Info/AutoShowHelp")).toBool();
        ShowControlPanel = ini.value(QStringLiteral("LocalSet/ShowControlPanel"), true).toBool();
        SupportEmail = ini.value(QStringLiteral("LocalSet/SupportEmail"), true).toBool();
        SupportModifyPwd = ini.value(QStringLiteral("LocalSet/SupportModifyPwd"), true).toBool();
        SupportTalk = ini.value(QStringLiteral("LocalSet/SupportTalk"), true).toBool();
        SupportTour = ini.value(QStringLiteral("LocalSet/SupportTour"), true).toBool();
        SupportAudio = ini.value(QStringLiteral("LocalSet/SupportAudio"), true).toBool();
        DefaultFluency = readInt(QStringLiteral("LocalSet_Info/DefaultFluency"), 0, INT_MIN);
        LogLevel = readInt(QStringLiteral("LocalSet_Info/LogLevel"), 0, INT_MIN);
        WndCountType = readInt(QStringLiteral("LocalSet_Info/WndCountType"), 7, INT_MIN);
        MapType = readInt(QStringLiteral("LocalSet_Info/MapType"), 0, INT_MIN);
        ServerIP = ini.value(QStringLiteral("Login_Info/ServerIP")).toString();
        ServerPort = ini.value(QStringLiteral("Login_Info/ServerPort")).toString();
        VideoStorageFormat = ini.value(QStringLiteral("LocalSet_Info/VideoStorageFormat"),
                                       QStringLiteral("mp4")).toString();
        MatrixSearchAddress = ini.value(QStringLiteral("Matrix_Info/SearchAddress"), MatrixSearchAddress).toString();
        MatrixSearchPort = readInt(QStringLiteral("Matrix_Info/SearchPort"), MatrixSearchPort, INT_MIN);
        MatrixDefaultUser = ini.value(QStringLiteral("Matrix_Info/DefaultUser"), MatrixDefaultUser).toString();
        MatrixDefaultPassword = ini.value(QStringLiteral("Matrix_Info/DefaultPassword"), MatrixDefaultPassword).toString();
    }

    {
        const QString key = QStringLiteral("LocalSet_Info/VideoStorageFormat");
        const QString stored = VideoStorageFormat;
        // "H264" is h264: the format the file names is used, and the file keeps its spelling.
        const QString known = stored.trimmed().toLower();
        if (known == QLatin1String("h264") || known == QLatin1String("mp4"))
            VideoStorageFormat = known;
        else
            VideoStorageFormat = QStringLiteral("mp4");
        if (VideoStorageFormat != stored) {
            KeptAsWritten.insert(key, VideoStorageFormat);
            if (VideoStorageFormat != known)
                NotUsed << key + QLatin1Char('=') + stored;
        }
    }

    if (DefaultFluency < 0 || DefaultFluency > 6)
        DefaultFluency = 1;

    {
        CIniSettings ini(config);
        const auto text = [&](const QString &key) {
            const QString value = ini.value(key).toString();
            return value.isEmpty() ? blankMeaning(key, appDir) : value;
        };
        Language = text(QStringLiteral("skin/Language"));
        RecordPath = text(QStringLiteral("LocalSet_Info/RecordPath"));
        Version = ini.value(QStringLiteral("LocalSet_Info/Version"),
                            QStringLiteral("V3.00.T.20180508")).toString();
        PicPath = text(QStringLiteral("LocalSet_Info/PicPath"));
    }
    {
        CIniSettings ini(config);
        for (const QString &key : savedKeys()) {
            const QVariant value = ini.value(key);
            if (value.isValid())
                OnFile.insert(key, value.toString());
        }
    }
}

QVariantList LocalSettings::savedValues() const
{
    return {AutoLogin, AutoStart, DisplayChannelInfo, ResumeLastTask, int(RecordSize), ShowChannelName, Language,
            RecordPath, PicPath, VideoStorageFormat, AlarmReport, AlarmVideo, UseAccessory, SingleMulty,
            int(MapType), SupportMatrix};
}

bool LocalSettings::changedHere(const QString &key, const QVariant &value, const QString &appDir) const
{
    // A value the record could not hold: changed once its field holds another.
    const auto kept = KeptAsWritten.constFind(key);
    if (kept != KeptAsWritten.constEnd() && kept.value() == value)
        return false;
    // What the text read means counts, not its spelling ("1", "0300", the blank AutoLogin a
    // login without a saved password leaves, the blank paths of the shipped file); a key the
    // file left out read as blank.
    QString held = OnFile.value(key);
    if (held.isEmpty())
        held = blankMeaning(key, appDir);
    return !sameSetting(key, held, value);
}

bool LocalSettings::sameSetting(const QString &key, const QString &text, const QVariant &value)
{
    if (CIniSettings::readsAs(text, value))
        return true;
    return (key == QLatin1String("LocalSet_Info/RecordPath") || key == QLatin1String("LocalSet_Info/PicPath"))
           && samePath(text, value.toString());
}

QMap<QString, QString> LocalSettings::changedBoth(const QString &appDir, const QStringList &only) const
{
    LocalSettings now;
    now.read(appDir);
    const QStringList keys = savedKeys();
    const QVariantList mine = savedValues(), there = now.savedValues();
    QMap<QString, QString> both;
    for (int i = 0; i < keys.size(); ++i) {
        const QString &key = keys.at(i);
        if ((!only.isEmpty() && !only.contains(key)) || !now.OnFile.contains(key))
            continue;
        // The file's text as the record reads it; one the record cannot use counts as written.
        const bool thereKept = std::any_of(now.NotUsed.cbegin(), now.NotUsed.cend(), [&key](const QString &entry) {
            return entry.startsWith(key + QLatin1Char('='));
        });
        const bool changedThere = now.OnFile.value(key) != OnFile.value(key)
                                  && (thereKept || changedHere(key, there.at(i), appDir));
        const QString thereText = now.OnFile.value(key).isEmpty() ? blankMeaning(key, appDir) : now.OnFile.value(key);
        if (threeway::from(changedHere(key, mine.at(i), appDir), changedThere, !thereKept && sameSetting(key, thereText, mine.at(i))).both)
            both.insert(key, now.OnFile.value(key));
    }
    return both;
}

void LocalSettings::follow(const QString &appDir, const LocalSettingsSdk &sdk, const QStringList &taken)
{
    LocalSettings now;
    now.read(appDir);
    const QStringList keys = savedKeys();
    const QVariantList mine = savedValues();
    const QString format = VideoStorageFormat, records = RecordPath, pictures = PicPath;
    for (int i = 0; i < keys.size(); ++i) {
        const QString &key = keys.at(i);
        // The language and the map type take effect at the next start: the record keeps the
        // ones in use (and a save leaves the file's). The alarm report and matrix support are
        // not read from the file at all.
        if (key == QLatin1String("skin/Language") || key == QLatin1String("LocalSet_Info/MapType")
            || key == QLatin1String("LocalSet_Info/AlarmReport") || key == QLatin1String("LocalSet_Info/SupportMatrix")) {
            // One left to the other writer: back to the one read, as when only the other changed it.
            if (taken.contains(key) && key == QLatin1String("skin/Language")) {
                const QString held = OnFile.value(key);
                Language = held.isEmpty() ? blankMeaning(key, appDir) : held;
            } else if (taken.contains(key) && key == QLatin1String("LocalSet_Info/MapType")) {
                bool ok = false;
                const qlonglong held = OnFile.value(key).trimmed().toLongLong(&ok);
                MapType = ok && held >= INT_MIN && held <= INT_MAX ? int(held) : 0;
            }
            continue;
        }
        // Not stored there since this record read or wrote it: nothing to follow.
        if (now.OnFile.contains(key) == OnFile.contains(key) && now.OnFile.value(key) == OnFile.value(key))
            continue;
        // Changed here and not written yet (waiting for its own save): stays, unless the
        // operator left it to the other writer.
        if (!taken.contains(key) && changedHere(key, mine.at(i), appDir))
            continue;
        if (key == QLatin1String("Login_Info/AutoLogin"))
            AutoLogin = now.AutoLogin;
        else if (key == QLatin1String("LocalSet_Info/AutoStart"))
            AutoStart = now.AutoStart;
        else if (key == QLatin1String("LocalSet_Info/DisplayChannelInfo"))
            DisplayChannelInfo = now.DisplayChannelInfo;
        else if (key == QLatin1String("LocalSet_Info/ResumeLastTask"))
            ResumeLastTask = now.ResumeLastTask;
        else if (key == QLatin1String("LocalSet_Info/RecordSize"))
            RecordSize = now.RecordSize;
        else if (key == QLatin1String("LocalSet_Info/ShowChannelName"))
            ShowChannelName = now.ShowChannelName;
        else if (key == QLatin1String("LocalSet_Info/RecordPath"))
            RecordPath = now.RecordPath;
        else if (key == QLatin1String("LocalSet_Info/PicPath"))
            PicPath = now.PicPath;
        else if (key == QLatin1String("LocalSet_Info/VideoStorageFormat"))
            VideoStorageFormat = now.VideoStorageFormat;
        else if (key == QLatin1String("LocalSet_Info/AlarmVideo"))
            AlarmVideo = now.AlarmVideo;
        else if (key == QLatin1String("LocalSet_Info/UseAccessory"))
            UseAccessory = now.UseAccessory;
        else if (key == QLatin1String("LocalSet_Info/SingleMulty"))
            SingleMulty = now.SingleMulty;
        else
            continue;
        // Measured from what the file holds now, kept as written where the record cannot hold it.
        const auto kept = now.KeptAsWritten.constFind(key);
        if (kept != now.KeptAsWritten.constEnd())
            KeptAsWritten.insert(key, kept.value());
        else
            KeptAsWritten.remove(key);
        const auto held = now.OnFile.constFind(key);
        if (held != now.OnFile.constEnd())
            OnFile.insert(key, held.value());
        else
            OnFile.remove(key);
    }
    // What else reads these acts on the values taken, as after a load.
    if (VideoStorageFormat != format && sdk.setConvertToMp4)
        sdk.setConvertToMp4(VideoStorageFormat == QLatin1String("mp4"));
    if (RecordPath != records)
        QDir().mkpath(RecordPath);
    if (PicPath != pictures)
        QDir().mkpath(PicPath);
}

int LocalSettings::save(const QString &appDir, const LocalSettingsSdk &sdk, const QStringList &only,
                        const QStringList &theirs) const
{
    const QString config = configPath(appDir);
    // The previous file stays in "tempConfig" until the changes are applied.
    keepPreviousConfig(appDir);

    CIniSettings ini(config);
    QMap<QString, QString> written, alike;
    auto set = [&](const QString &key, const QVariant &value) {
        if ((!only.isEmpty() && !only.contains(key)) || theirs.contains(key))
            return;
        // A value the record could not hold stays as written until its field is changed.
        const auto kept = KeptAsWritten.constFind(key);
        if (kept != KeptAsWritten.constEnd() && kept.value() == value)
            return;
        // Not changed here since the file was read or written: the file's value stays, whoever
        // wrote it since.
        if (!changedHere(key, value, appDir) && ini.value(key).isValid())
            return;
        // The file holds it already, in a spelling of its own (a folder spelt otherwise): kept.
        if (ini.value(key).isValid() && sameSetting(key, ini.value(key).toString(), value)) {
            alike.insert(key, ini.value(key).toString());
            return;
        }
        ini.setValue(key, value);
        written.insert(key, value.toString());
    };
    const QStringList keys = savedKeys();
    const QVariantList values = savedValues();
    Q_ASSERT(values.size() == keys.size());
    for (int i = 0; i < keys.size(); ++i)
        set(keys.at(i), values.at(i));
    if (sdk.afterSave)
        sdk.afterSave();
    if (!ini.commit())
        return -1;
    // Written now: the file holds the field's value.
    for (auto it = written.cbegin(); it != written.cend(); ++it) {
        KeptAsWritten.remove(it.key());
        OnFile.insert(it.key(), it.value());
    }
    for (auto it = alike.cbegin(); it != alike.cend(); ++it) {
        KeptAsWritten.remove(it.key());
        OnFile.insert(it.key(), it.value());
    }
    return 0;
}

void LocalSettings::rereadKeys(const QString &appDir, const QStringList &keys) const
{
    CIniSettings ini(configPath(appDir));
    for (const QString &key : keys) {
        const QVariant value = ini.value(key);
        if (value.isValid())
            OnFile.insert(key, value.toString());
        else
            OnFile.remove(key);
    }
}

QStringList LocalSettings::savedKeys()
{
    return {QStringLiteral("Login_Info/AutoLogin"),
            QStringLiteral("LocalSet_Info/AutoStart"),
            QStringLiteral("LocalSet_Info/DisplayChannelInfo"),
            QStringLiteral("LocalSet_Info/ResumeLastTask"),
            QStringLiteral("LocalSet_Info/RecordSize"),
            QStringLiteral("LocalSet_Info/ShowChannelName"),
            QStringLiteral("skin/Language"),
            QStringLiteral("LocalSet_Info/RecordPath"),
            QStringLiteral("LocalSet_Info/PicPath"),
            QStringLiteral("LocalSet_Info/VideoStorageFormat"),
            QStringLiteral("LocalSet_Info/AlarmReport"),
            QStringLiteral("LocalSet_Info/AlarmVideo"),
            QStringLiteral("LocalSet_Info/UseAccessory"),
            QStringLiteral("LocalSet_Info/SingleMulty"),
            QStringLiteral("LocalSet_Info/MapType"),
            QStringLiteral("LocalSet_Info/SupportMatrix")};
}

void LocalSettings::keepPreviousConfig(const QString &appDir)
{
    if (!SavedFile::copyNew(configPath(appDir), tempConfigPath(appDir), true))
        OwnerFile::restrictExisting(tempConfigPath(appDir)); // a copy of the saved password too
}

bool LocalSettings::apply(const QString &appDir, const LocalSettingsSdk &sdk, const QStringList &only,
                          const QStringList &theirs)
{
    // The previous file stays in "tempConfig" until the new one has reached the disk.
    const bool saved = save(appDir, sdk, only, theirs) == 0;
    if (saved) {
        QFile::remove(tempConfigPath(appDir));
        // The keys not written here take what the file holds now (another writer's values).
        follow(appDir, sdk, theirs);
    }
    // Recordings stopped from now on are converted as the record says, as downloads are.
    if (sdk.setConvertToMp4)
        sdk.setConvertToMp4(VideoStorageFormat == QLatin1String("mp4"));
    return saved;
}

QString LocalSettings::soundIniPath(const QString &appDir)
{
    return appDir + QLatin1String("/sound.ini");
}

QMap<int, QString> LocalSettings::readAlarmSounds(const QString &appDir)
{
    QMap<int, QString> paths;
    CIniSettings ini(soundIniPath(appDir));
    for (const AlarmSound &s : alarmSounds)
        paths.insert(s.code, ini.value(soundKey(s)).toString());
    return paths;
}

QMap<int, QString> LocalSettings::initAlarmSounds(const QString &appDir)
{
    QMap<int, QString> paths;
    CIniSettings ini(soundIniPath(appDir));
    for (const AlarmSound &s : alarmSounds) {
        QString path = ini.value(soundKey(s)).toString();
        if (path.isEmpty()) {
            path = appDir + QLatin1String("/sound/") + QLatin1String(s.file);
            ini.setValue(soundKey(s), path);
        }
        paths.insert(s.code, path);
    }
    if (!ini.commit())
        WriteFailures::report(ini.fileName());
    return paths;
}

bool LocalSettings::samePath(const QString &a, const QString &b)
{
    if (CIniSettings::readsAs(a, b))
        return true;
    if (a.isEmpty() || b.isEmpty())
        return false;
    return QDir::cleanPath(QDir::fromNativeSeparators(a)) == QDir::cleanPath(QDir::fromNativeSeparators(b));
}

QList<int> LocalSettings::alarmSoundsChangedBoth(const QMap<int, QString> &paths, const QMap<int, QString> &held,
                                                 const QMap<int, QString> &now)
{
    QList<int> types;
    for (const AlarmSound &s : alarmSounds) {
        if (!s.uploaded || !held.contains(s.code))
            continue;
        const QString was = held.value(s.code), mine = paths.value(s.code), there = now.value(s.code);
        // A key the other writer emptied gives no path: nothing of theirs to keep.
        if (!there.isEmpty() && threeway::of(was, mine, there, samePath).both)
            types << s.code;
    }
    return types;
}

bool LocalSettings::writeAlarmSounds(const QString &appDir, const QMap<int, QString> &paths,
                                     const QMap<int, QString> *held, const QList<int> &theirs)
{
    CIniSettings ini(soundIniPath(appDir));
    for (const AlarmSound &s : alarmSounds) {
        if (!s.uploaded)
            continue;
        const QString mine = paths.value(s.code), there = ini.value(soundKey(s)).toString();
        if (there.isEmpty()) {
            ini.setValue(soundKey(s), mine);
            continue;
        }
        const bool unchanged = held && held->contains(s.code) && samePath(held->value(s.code), mine);
        if (!unchanged && !theirs.contains(s.code) && !samePath(there, mine))
            ini.setValue(soundKey(s), mine);
    }
    return ini.commit();
}

void writeClientLog(const QString &text)
{
    // The application folder the program was started with (the executable's when none was set).
    const QString dir = CInitLanguage::instance()->appPath();
    writeClientLog(text, dir.isEmpty() ? QCoreApplication::applicationDirPath() : dir);
}

void writeClientLog(const QString &text, const QString &dir)
{
    const QString line = platform::clock()->now().toString(QStringLiteral("hh_mm_ss")) + QLatin1String(" : ")
                         + text + QLatin1String("\r\n");
    const QString path = dir + QLatin1String("/ClientLog.txt");
    // A client that runs for weeks keeps two logs of bounded size, not one that grows for ever.
    if (QFileInfo(path).size() >= ClientLogLimit) {
        const QString older = dir + QLatin1String("/ClientLog.old.txt");
        QFile::remove(older);
        QFile::rename(path, older);
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite | QIODevice::Append))
        return;
    f.write(line.toLocal8Bit());
}
