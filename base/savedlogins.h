#pragma once
// The saved logins: "UserConfig.ini" (entries "Login_Info<n>" and "Login_Count") and the last
// login in the "Login_Info" group of "Config.ini". Every operation opens the files, changes
// them and closes them again before it returns.
#include <QList>
#include <QStringList>
#include <QString>
#include <QVariant>

struct SavedLogin
{
    QString userName;
    bool check = false;
    bool autoLogin = false;
    QString serverIP;   // empty marks a blank entry
    QString serverPort;
    QString password;   // cipher text (upper-case hex), never the password itself

    bool isBlank() const { return serverIP.isEmpty(); }
};

struct SavedLoginRow
{
    int entry = -1;     // entry number in "UserConfig.ini"
    QString serverIP;
    QString serverPort;
};

class SavedLogins
{
public:
    // appPath: the application folder holding "Config.ini" and "UserConfig.ini".
    explicit SavedLogins(const QString &appPath);

    QString configPath() const;
    QString userConfigPath() const;

    // An entry is found by its server: the address (without the spaces around it) and the
    // port (compared as a number, "09000" is 9000). An entry saved without a port names any
    // server of its address.
    // Takes the entry of `keyAddress` and values.serverPort (one with a port before one
    // without), else the first blank one, else appends one; makes it the last selected entry.
    // The writers return false when a file was not written.
    bool rememberLogin(const QString &keyAddress, const SavedLogin &values) const;
    // Blanks every entry of the server `keyAddress` and `port`.
    bool forgetServer(const QString &keyAddress, const QString &port) const;
    // The entry named by "nLastSelect"; false when it is blank or absent.
    bool lastLogin(SavedLogin *login) const;
    SavedLogin readEntry(int entry) const;
    // The filled entries in order; *preselect is the row of the server of the last login of
    // "Config.ini", else 0, or -1 for an empty list.
    QList<SavedLoginRow> list(int *preselect = nullptr) const;
    // Blanks the last login and every entry and sets the count to 0.
    bool clear() const;
    // Stores the web port of the last login's server; the paths of the files not written.
    QStringList storeWebPort(const QString &port) const;
    // After a password change: every saved password of this user on this server, its address
    // and port (the last login of "Config.ini" and the entries of "UserConfig.ini"), becomes
    // `cipher`; logins saved without a password stay without. The paths of the files not written.
    QStringList replacePassword(const QString &address, const QString &port, const QString &user,
                                const QString &cipher) const;

    // The "Login_Info" group of "Config.ini" (the last login). The writers set the six keys
    // in the order UserName, Check, AutoLogin, ServerIP, ServerPort, Password; the group's
    // other keys and every other group stay as they are.
    SavedLogin configLogin() const;
    bool writeConfigLogin(const SavedLogin &login) const;
    bool clearConfigLogin() const;

    // A value reads as true unless it is absent, empty, "0" or "false" (any case).
    static bool readBool(const QVariant &value);
    static QString entryGroup(int entry);

    // Entry slots beyond this are not looked at (a damaged count must not stall the dialog).
    static constexpr int kMaxEntries = 10000;

private:
    // Entries to look at: the stored count, or more where the file holds more entries.
    int count(const class CIniSettings &userConfig) const;
    // "Login_Count/Count" as a number within 0..kMaxEntries (0 when missing or not a number).
    static int storedCount(const class CIniSettings &userConfig);

    QString m_appPath;
};
