// The local settings: "Config.ini" read as at start. The record and picture folders that the
// settings name are created, so inputs naming a folder outside the harness's own (any '/',
// '\' or '%') are left out, and what a run creates is removed after it.
#include "localsettings.h"
#include "qtharness.h"

#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qtharness::start(argc, argv);
    QDir(qtharness::folder()).mkpath(QStringLiteral("work"));
    QDir::setCurrent(qtharness::path(QStringLiteral("work")));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    for (const char c : {'/', '\\', '%'})
        if (std::memchr(data, c, size))
            return 0;
    qtharness::write(QStringLiteral("Config.ini"), data, size);
    QFile::remove(LocalSettings::tempConfigPath(qtharness::folder()));
    LocalSettingsSdk sdk;
    sdk.setConvertToMp4 = [](bool) {};
    sdk.afterSave = [] {};
    LocalSettings settings;
    settings.load(qtharness::folder(), sdk);
    QDir work(qtharness::path(QStringLiteral("work")));
    work.removeRecursively();
    QDir(qtharness::folder()).mkpath(QStringLiteral("work"));
    QDir::setCurrent(qtharness::path(QStringLiteral("work")));
    qtharness::finish();
    return 0;
}
