#pragma once
// The local settings record (least form until the full one lands).
#include <QString>

struct LocalSettings
{
    bool AutoLogin = false;
    QString ServerIP;
    QString ServerPort;
    QString UserName;
    QString Password;
};
