#include "savedlogins.h"
#include "cinisettings.h"

namespace {
const QString kCount = QStringLiteral("Login_Count/Count");
const QString kLastSelect = QStringLiteral("Login_Count/nLastSelect");
const char *const kEntryKeys[] = {"UserName", "Check", "AutoLogin", "ServerIP", "ServerPort", "Password"};

QString key(const QString &group, const char *name)
{
    return group + QLatin1Char('/') + QLatin1String(name);
}

SavedLogin readGroup(const CIniSettings &ini, const QString &group)
{
    SavedLogin login;
    login.userName = ini.value(key(group, "UserName")).toString();
    login.check = SavedLogins::readBool(ini.value(key(group, "Check")));
    login.autoLogin = SavedLogins::readBool(ini.value(key(group, "AutoLogin")));
    login.serverIP = ini.value(key(group, "ServerIP")).toString();
    login.serverPort = ini.value(key(group, "ServerPort")).toString();
    login.password = ini.value(key(group, "Password")).toString();
    return login;
}

const QString kConfigGroup = QStringLiteral("Login_Info");

void writeGroup(CIniSettings &ini, const QString &group, const SavedLogin &login)
{
    ini.setValue(key(group, "UserName"), login.userName);
    ini.setValue(key(group, "Check"), login.check);
    ini.setValue(key(group, "AutoLogin"), login.autoLogin);
    ini.setValue(key(group, "ServerIP"), login.serverIP);
    ini.setValue(key(group, "ServerPort"), login.serverPort);
    ini.setValue(key(group, "Password"), login.password);
}

void blankGroup(CIniSettings &ini, const QString &group)
{
    for (const char *name : kEntryKeys)
        ini.setValue(key(group, name), QString());
}

void writeEntry(CIniSettings &ini, int entry, const SavedLogin &login)
{
    writeGroup(ini, SavedLogins::entryGroup(entry), login);
}

void blankEntry(CIniSettings &ini, int entry)
{
    blankGroup(ini, SavedLogins::entryGroup(entry));
}

// Addresses are compared without the spaces around them: older files may hold an address
// as it was typed.
bool sameAddress(const QString &stored, const QString &address)
{
    return stored.trimmed() == address.trimmed();
}

// Ports are compared as the numbers they give ("09000" is 9000); a text that gives none is
// compared as it stands. An entry saved without a port names no other server of its address.
bool samePort(const QString &stored, const QString &port)
{
    if (stored.trimmed().isEmpty())
        return true;
    bool storedRead = false;
    bool portRead = false;
    const uint a = stored.trimmed().toUInt(&storedRead, 10);
    const uint b = port.trimmed().toUInt(&portRead, 10);
    if (storedRead && portRead)
        return a == b;
    return stored.trimmed() == port.trimmed();
}

QString entryAddress(const CIniSettings &ini, int entry)
{
    return ini.value(key(SavedLogins::entryGroup(entry), "ServerIP")).toString();
}

QString entryPort(const CIniSettings &ini, int entry)
{
    return ini.value(key(SavedLogins::entryGroup(entry), "ServerPort")).toString();
}
} // namespace

SavedLogins::SavedLogins(const QString &appPath)
    : m_appPath(appPath)
{
}

QString SavedLogins::configPath() const
{
    return m_appPath + QStringLiteral("/Config.ini");
}

QString SavedLogins::userConfigPath() const
{
    return m_appPath + QStringLiteral("/UserConfig.ini");
}

QString SavedLogins::entryGroup(int entry)
{
    return QStringLiteral("Login_Info") + QString::number(entry);
}

bool SavedLogins::readBool(const QVariant &value)
{
    if (!value.isValid())
        return false;
    const QString text = value.toString().trimmed();
    return !(text.isEmpty() || text == QLatin1String("0")
             || text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
}

int SavedLogins::storedCount(const CIniSettings &userConfig)
{
    bool ok = false;
    const int stored = userConfig.value(kCount).toString().trimmed().toInt(&ok);
    return ok ? qBound(0, stored, kMaxEntries) : 0;
}

int SavedLogins::count(const CIniSettings &userConfig) const
{
    // The entries the file holds count, whatever its count says (missing, not a number, or
    // smaller than the entries another writer left): a login is never saved over another one.
    int held = 0;
    for (int i = 0; i < kMaxEntries; ++i) {
        if (!entryAddress(userConfig, i).isEmpty())
            held = i + 1;
    }
    return qMax(storedCount(userConfig), held);
}

bool SavedLogins::rememberLogin(const QString &keyAddress, const SavedLogin &values) const
{
    CIniSettings ini(userConfigPath());
    const int n = count(ini);
    // The entry of this server (address and port), else one of the address saved without a
    // port (it takes this port now), else the first blank one, else a new one: another
    // server at the address keeps its own entry.
    int slot = -1;
    int portless = -1;
    int blank = -1;
    for (int i = 0; i < n && slot < 0; ++i) {
        const QString address = entryAddress(ini, i);
        if (address.isEmpty()) {
            if (blank < 0)
                blank = i;
        } else if (sameAddress(address, keyAddress)) {
            const QString port = entryPort(ini, i);
            if (port.trimmed().isEmpty()) {
                if (portless < 0)
                    portless = i;
            } else if (samePort(port, values.serverPort)) {
                slot = i;
            }
        }
    }
    for (const int other : {portless, blank, n}) {
        if (slot < 0 && other >= 0)
            slot = other;
    }
    // The count covers every entry held, so that other readers of the file list them too.
    if (qMax(n, slot + 1) != storedCount(ini))
        ini.setValue(kCount, qMax(n, slot + 1));
    ini.setValue(kLastSelect, QString::number(slot));
    writeEntry(ini, slot, values);
    return ini.commit();
}

bool SavedLogins::forgetServer(const QString &keyAddress, const QString &port) const
{
    CIniSettings ini(userConfigPath());
    const int n = count(ini);
    for (int i = 0; i < n; ++i) {
        const QString address = entryAddress(ini, i);
        if (!address.isEmpty() && sameAddress(address, keyAddress) && samePort(entryPort(ini, i), port))
            blankEntry(ini, i);
    }
    return ini.commit();
}

bool SavedLogins::lastLogin(SavedLogin *login) const
{
    const CIniSettings ini(userConfigPath());
    // The entry the number names: one beyond 32 bits names none (not the entry of its low bits).
    const QVariant selected = ini.value(kLastSelect, 0);
    bool number = false;
    const qlonglong entry = selected.toString().trimmed().toLongLong(&number);
    if (number && (entry < 0 || entry >= kMaxEntries))
        return false;
    const SavedLogin last = readGroup(ini, entryGroup(number ? int(entry) : 0));
    if (last.isBlank())
        return false;
    if (login)
        *login = last;
    return true;
}

SavedLogin SavedLogins::readEntry(int entry) const
{
    const CIniSettings ini(userConfigPath());
    return readGroup(ini, entryGroup(entry));
}

QList<SavedLoginRow> SavedLogins::list(int *preselect) const
{
    const CIniSettings config(configPath());
    const QString current = config.value(QStringLiteral("Login_Info/ServerIP")).toString();
    const QString currentPort = config.value(QStringLiteral("Login_Info/ServerPort")).toString();
    const CIniSettings ini(userConfigPath());
    QList<SavedLoginRow> rows;
    int match = -1;
    const int n = count(ini);
    for (int i = 0; i < n; ++i) {
        const QString address = entryAddress(ini, i);
        if (address.isEmpty())
            continue;
        const QString port = entryPort(ini, i);
        // The row of the last login's server; a last login saved without a port names its address.
        if (match < 0 && sameAddress(address, current)
            && (currentPort.trimmed().isEmpty() || samePort(port, currentPort)))
            match = rows.size();
        rows.append({i, address, port});
    }
    if (preselect)
        *preselect = match >= 0 ? match : (rows.isEmpty() ? -1 : 0);
    return rows;
}

bool SavedLogins::clear() const
{
    bool written = false;
    {
        CIniSettings ini(userConfigPath());
        const int n = count(ini);
        for (int i = 0; i < n; ++i)
            blankEntry(ini, i);
        ini.setValue(kCount, 0);
        written = ini.commit();
    } // "UserConfig.ini" is written here, "Config.ini" after it
    return clearConfigLogin() && written;
}

QStringList SavedLogins::storeWebPort(const QString &port) const
{
    QString address;
    QStringList unwritten;
    {
        CIniSettings config(configPath());
        config.setValue(QStringLiteral("Login_Info/WebPort"), port);
        // Compared as the login uses them: without surrounding blanks on either side.
        address = config.value(QStringLiteral("Login_Info/ServerIP")).toString().trimmed();
        // Another server of the address (another port) keeps its own web port.
        const QString serverPort = config.value(QStringLiteral("Login_Info/ServerPort")).toString();
        CIniSettings ini(userConfigPath());
        const int n = count(ini);
        // Without a last login (one not saved clears it) no entry is its server: a blank
        // entry is a free slot, not a match.
        for (int i = 0; i < n && !address.isEmpty(); ++i) {
            if (sameAddress(entryAddress(ini, i), address)
                && samePort(entryPort(ini, i), serverPort)) {
                ini.setValue(kLastSelect, QString::number(i));
                ini.setValue(key(entryGroup(i), "WebPort"), port);
            }
        }
        if (!ini.commit()) // "UserConfig.ini" first, then "Config.ini"
            unwritten << userConfigPath();
        if (!config.commit())
            unwritten << configPath();
    }
    return unwritten;
}

QStringList SavedLogins::replacePassword(const QString &address, const QString &port, const QString &user,
                                         const QString &cipher) const
{
    auto matches = [&](const CIniSettings &ini, const QString &group) {
        return sameAddress(ini.value(key(group, "ServerIP")).toString(), address)
               && samePort(ini.value(key(group, "ServerPort")).toString(), port)
               && ini.value(key(group, "UserName")).toString() == user
               && !ini.value(key(group, "Password")).toString().isEmpty();
    };
    QStringList unwritten;
    {
        CIniSettings ini(userConfigPath());
        const int n = count(ini);
        for (int i = 0; i < n; ++i) {
            if (matches(ini, entryGroup(i)))
                ini.setValue(key(entryGroup(i), "Password"), cipher);
        }
        if (!ini.commit())
            unwritten << userConfigPath();
    } // "UserConfig.ini" first, then "Config.ini"
    CIniSettings config(configPath());
    if (matches(config, kConfigGroup))
        config.setValue(key(kConfigGroup, "Password"), cipher);
    if (!config.commit())
        unwritten << configPath();
    return unwritten;
}

SavedLogin SavedLogins::configLogin() const
{
    return readGroup(CIniSettings(configPath()), kConfigGroup);
}

bool SavedLogins::writeConfigLogin(const SavedLogin &login) const
{
    CIniSettings config(configPath());
    writeGroup(config, kConfigGroup, login);
    return config.commit();
}

bool SavedLogins::clearConfigLogin() const
{
    CIniSettings config(configPath());
    blankGroup(config, kConfigGroup);
    return config.commit();
}
