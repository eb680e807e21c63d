#pragma once
// The installation's own settings beside the program: "Config.ini" with its backup copy
// "tempConfig", the alarm sounds of "sound.ini" and the plain log "ClientLog.txt".
// One record lives in CClient; every subsystem reads and changes it in memory.
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtGlobal>

#include <functional>

// The SDK calls that loading and saving make; tests put their own in place.
struct LocalSettingsSdk
{
    std::function<void(bool)> setConvertToMp4; // after load: true exactly for "mp4"
    std::function<void()> afterSave;           // after the save has set its keys
    static LocalSettingsSdk sdk();             // the client SDK's own calls
};

struct LocalSettings
{
    qint32 RecordSize = 300; // seconds
    bool AutoStart = false;
    bool AutoLogin = false;
    bool DisplayChannelInfo = false;
    bool AlarmVideo = false;
    bool AlarmReport = true;
    bool ResumeLastTask = false;
    bool ShowChannelName = false;
    bool UseAccessory = false;
    bool SingleMulty = false;
    bool AlarmEmail = false;
    bool OfflineEmail = false;
    bool MultiPage = false;
    bool SupportMatrix = true;
    bool MatrixMultiScheme = false;
    bool AutoShowHelp = false;
    bool ShowControlPanel = true;
    bool SupportEmail = true;
    bool SupportModifyPwd = true;
    bool SupportTalk = true;
    bool SupportTour = true;
    bool SupportAudio = true;
    qint32 DefaultFluency = 0;
    qint32 LogLevel = 0;
    qint32 WndCountType = 7;
    qint32 MapType = 0;
    QString Language = QStringLiteral("English");
    QString RecordPath;
    QString PicPath;
    QString Version = QStringLiteral("V3.00.T.20180508");
    QString ServerIP;
    QString ServerPort;
    QString UserName; // set by the login dialog, never read from a file
    QString Password; // likewise; kept in memory only
    QString VideoStorageFormat = QStringLiteral("mp4");
    // LAN search of web matrices: where the discovery command goes, and the login that a
    // matrix found by it is registered with.
    QString MatrixSearchAddress = QStringLiteral("255.255.255.255");
    qint32 MatrixSearchPort = 9999;
    QString MatrixDefaultUser = QStringLiteral("admin");
    QString MatrixDefaultPassword = QStringLiteral("pelto");

    // Keys of "Config.ini" whose value the record cannot hold or show as written (a number
    // beyond its range, a format in another spelling or unknown): the value the field took
    // instead. A save leaves such a key as written while its field still holds that value.
    mutable QMap<QString, QVariant> KeptAsWritten;
    // The "key=value" of every value the load could not use (the field took its default).
    QStringList NotUsed;
    // The text of each saved key as the record last read or wrote it ("Config.ini" may be
    // written meanwhile by another program on the folder, or by hand). A save writes a key only
    // when the record's value differs from what that text reads as, or when the file lacks the
    // key: what the program did not change keeps what another writer put there.
    mutable QMap<QString, QString> OnFile;

    // Puts "Config.ini" back from "tempConfig" when it is missing or holds nothing. Done first
    // at start, before anything reads the file.
    static void restoreConfig(const QString &appDir);
    // Fills the record from appDir + "/Config.ini" (restored from "tempConfig" when it is
    // missing) and creates the record and picture folders. Always 0.
    int load(const QString &appDir, const LocalSettingsSdk &sdk = LocalSettingsSdk::sdk());
    // Copies "Config.ini" to "tempConfig" (keeping an older copy) and writes the saved keys;
    // only: those of them a screen that edits some alone (the language chooser) writes, the
    // others' changes wait in the record for their own save. 0, or -1 when the file was not
    // written.
    // theirs: keys both changed whose value the operator left to the other writer: the file
    // keeps what it holds.
    int save(const QString &appDir, const LocalSettingsSdk &sdk = LocalSettingsSdk::sdk(),
             const QStringList &only = QStringList(), const QStringList &theirs = QStringList()) const;
    // Saves, then deletes "tempConfig" and follows the file (see follow; the keys of theirs
    // taken from it too). false when the file was not written.
    bool apply(const QString &appDir, const LocalSettingsSdk &sdk = LocalSettingsSdk::sdk(),
               const QStringList &only = QStringList(), const QStringList &theirs = QStringList());
    // Takes what "Config.ini" holds now (another program on the folder, a hand edit) into every
    // saved key the record did not change since it read or wrote the file (or that taken names),
    // as a load reads it; a change made here and not written yet stays. The language and the
    // map type keep the ones in use until the next start (a save leaves the file's; taken puts
    // them back to the ones read), as do the keys the load does not read (alarm report, matrix
    // support).
    void follow(const QString &appDir, const LocalSettingsSdk &sdk = LocalSettingsSdk::sdk(),
                const QStringList &taken = QStringList());
    // The saved keys (of only, when given) that both this record and "Config.ini" changed since
    // the record read or wrote the file, each to a value of another meaning: key to the text the
    // file holds now.
    QMap<QString, QString> changedBoth(const QString &appDir, const QStringList &only = QStringList()) const;

    // Takes the text "Config.ini" holds now for each of keys as the one last read, after another
    // writer of this program (the login) wrote them there.
    void rereadKeys(const QString &appDir, const QStringList &keys) const;
    // The keys a save writes, in their order.
    static QStringList savedKeys();
    static QString configPath(const QString &appDir);

private:
    // Fills the record from the file as it is: nothing restored, made or told to the SDK.
    void read(const QString &appDir);
    // The record's value of each saved key, in their order.
    QVariantList savedValues() const;
    // Whether the record's value of the key differs by its meaning from what the file held when
    // last read or written (or from the value kept as written).
    bool changedHere(const QString &key, const QVariant &value, const QString &appDir) const;

public:
    static QString tempConfigPath(const QString &appDir);
    // Copies "Config.ini" to "tempConfig", owner-only (it holds the saved password); an older
    // copy is kept (the copy never replaces).
    static void keepPreviousConfig(const QString &appDir);

    // "sound.ini": alarm type code (enum_P_Client_AlarmMsg) to sound file path.
    static QString soundIniPath(const QString &appDir);
    // Reads the six sound paths; an absent key gives an empty path.
    static QMap<int, QString> readAlarmSounds(const QString &appDir);
    // Reads the six sound paths, and for each empty one uses and writes back the default
    // file in appDir + "/sound/" (a failed write is announced as a notice). The facade's start.
    static QMap<int, QString> initAlarmSounds(const QString &appDir);
    // Writes the paths of the alarm types the server's alarm settings carry back to the file
    // (every type except video analysis). held, when given: the paths as the file held them when
    // last read or written; a type whose path still means that one keeps what the file holds now
    // (another writer's path since), unless the file holds none, as does a type of theirs (both
    // changed it, the other writer's path taken) and one the file holds a path of that means the
    // same. false when the file was not written.
    static bool writeAlarmSounds(const QString &appDir, const QMap<int, QString> &paths,
                                 const QMap<int, QString> *held = nullptr, const QList<int> &theirs = {});
    // The types written back whose path both this program (paths, against held) and the file now
    // changed since held, each to a path that means another file.
    static QList<int> alarmSoundsChangedBoth(const QMap<int, QString> &paths, const QMap<int, QString> &held,
                                             const QMap<int, QString> &now);
    // Whether two paths name one file or folder: the same text as the INI engine reads it, or
    // one path spelt otherwise (doubled separators, "." and ".." steps, a closing separator).
    static bool samePath(const QString &a, const QString &b);
    // Whether the text of a key and a value mean the same: as the INI engine reads the text, and
    // for the two folders by the folder named.
    static bool sameSetting(const QString &key, const QString &text, const QVariant &value);
};

// Appends "hh_mm_ss : text" and CR LF to "ClientLog.txt" in the application folder
// (or in dir when given). Failures are ignored. A log that has reached ClientLogLimit bytes
// becomes "ClientLog.old.txt" (replacing the one before) and a new one begins.
constexpr qint64 ClientLogLimit = 4 * 1024 * 1024;
void writeClientLog(const QString &text);
void writeClientLog(const QString &text, const QString &dir);
