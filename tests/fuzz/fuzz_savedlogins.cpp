// The saved logins: "UserConfig.ini" and the last login of "Config.ini" read as the login window
// reads them, then a login remembered and a server forgotten on top of what was read. The first
// two bytes (little-endian) give the length of the "UserConfig.ini" part; "Config.ini" is the rest.
#include "qtharness.h"
#include "savedlogins.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qtharness::start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t split = std::min<size_t>(size - 2, size_t(data[0] | data[1] << 8));
    qtharness::write(QStringLiteral("UserConfig.ini"), data + 2, split);
    qtharness::write(QStringLiteral("Config.ini"), data + 2 + split, size - 2 - split);
    const SavedLogins logins(qtharness::folder());
    int preselect = 0;
    const QList<SavedLoginRow> rows = logins.list(&preselect);
    if (preselect < -1 || preselect >= qMax(1, rows.size()))
        std::abort();
    for (const SavedLoginRow &row : rows)
        logins.readEntry(row.entry);
    SavedLogin last;
    logins.lastLogin(&last);
    logins.configLogin();
    SavedLogin login;
    login.userName = QStringLiteral("admin");
    login.serverIP = QStringLiteral("10.0.0.1");
    login.serverPort = QStringLiteral("9000");
    logins.rememberLogin(login.serverIP, login);
    if (!logins.lastLogin(&last) || last.serverIP != login.serverIP)
        std::abort();
    logins.forgetServer(login.serverIP, login.serverPort);
    qtharness::finish();
    return 0;
}
