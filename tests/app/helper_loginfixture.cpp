#include "helper_loginfixture.h"
#include "cinitlanguage.h"

#include <QFile>
#include <QRegularExpression>

LoginFixture::LoginFixture()
{
    CInitLanguage::instance()->init(dir.path());
}

void LoginFixture::removeFiles() const
{
    QFile::remove(configPath());
    QFile::remove(userConfigPath());
}

QByteArray LoginFixture::readFile(const QString &name) const
{
    QFile f(path(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QVariant LoginFixture::config(const QString &key) const
{
    return QSettings(configPath(), QSettings::IniFormat).value(key);
}

QVariant LoginFixture::userConfig(const QString &key) const
{
    return QSettings(userConfigPath(), QSettings::IniFormat).value(key);
}

void LoginFixture::setConfig(const QString &key, const QVariant &value) const
{
    QSettings(configPath(), QSettings::IniFormat).setValue(key, value);
}

void LoginFixture::setUserConfig(const QString &key, const QVariant &value) const
{
    QSettings(userConfigPath(), QSettings::IniFormat).setValue(key, value);
}

QStringList LoginFixture::keyOrder(const QString &file, const QString &group) const
{
    QStringList keys;
    bool inGroup = false;
    const QList<QByteArray> lines = readFile(file).split('\n');
    for (QByteArray line : lines) {
        line = line.trimmed();
        if (line.startsWith('[')) {
            inGroup = line == "[" + group.toLatin1() + "]";
            continue;
        }
        const int eq = line.indexOf('=');
        if (inGroup && eq > 0)
            keys << QString::fromLatin1(line.left(eq)).trimmed();
    }
    return keys;
}
