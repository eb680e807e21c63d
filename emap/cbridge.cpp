#include "cbridge.h"

#include "cinisettings.h"
#include "cinitlanguage.h"

CBridge::CBridge(QObject *parent)
    : QObject(parent)
{
}

void CBridge::setWebPort(QString port)
{
    const QString appPath = CInitLanguage::instance()->appPath();
    // Declared first, destroyed last: "UserConfig.ini" is written before "Config.ini".
    CIniSettings config(appPath + QLatin1String("/Config.ini"));
    config.setValue(QStringLiteral("Login_Info/WebPort"), port);
    const QString serverIp = config.value(QStringLiteral("Login_Info/ServerIP")).toString();

    CIniSettings users(appPath + QLatin1String("/UserConfig.ini"));
    const int count = users.value(QStringLiteral("Login_Count/Count")).toInt();
    for (int i = 0; i < count; ++i) {
        const QString group = QStringLiteral("Login_Info%1").arg(i);
        if (users.value(QStringLiteral("%1/ServerIP").arg(group)).toString() == serverIp) {
            users.setValue(QStringLiteral("Login_Count/nLastSelect"), QString::number(i));
            users.setValue(QStringLiteral("%1/WebPort").arg(group), port);
            break;
        }
    }
}
