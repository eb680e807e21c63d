/*
 * Gives each login test a fresh temporary application folder. reset replaces the folder, points
 * the language object at it and clears the recorded modal requests. The readers parse the text of
 * Config.ini or UserConfig.ini directly, so a test sees exactly what a writer left on disk.
 */
#include "helper_loginfixture.h"
#include "cinisettings.h"
#include "cinitlanguage.h"
#include "modalseam.h"

#include <QDir>
#include <QFile>

void LoginFixture::reset()
{
    // Replacing the unique_ptr deletes the previous QTemporaryDir, which removes its folder.
    dir.reset(new QTemporaryDir);
    // An empty language folder: no language is chosen and every key stands for itself.
    QDir(dir->path()).mkdir("Language");
    // The folder has no skin either: its notice is answered, never shown.
    ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
    // The answerer is set before init, so any box that init raises is answered. The requests are
    // cleared afterwards, so a test sees only its own boxes.
    CInitLanguage::instance()->init(dir->path());
    ModalSeam::clearRequests();
}

QByteArray LoginFixture::readFile(const QString &name) const
{
    QFile f(path(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void LoginFixture::setConfig(const QString &key, const QVariant &value) const
{
    CIniSettings(configPath()).setValue(key, value);
}

void LoginFixture::setUserConfig(const QString &key, const QVariant &value) const
{
    CIniSettings(userConfigPath()).setValue(key, value);
}

QVariant LoginFixture::fileValue(const QString &file, const QString &key) const
{
    // For "Login_Info/ServerIP", the group is Login_Info and the name is ServerIP. For
    // "Login_Count", slash is -1, so the group is General and mid(0) keeps the whole key.
    const int slash = key.indexOf('/');
    const QString group = slash < 0 ? QString("General") : key.left(slash);
    const QString name = key.mid(slash + 1);
    QString current;
    for (QByteArray line : readFile(file).split('\n')) {
        line = line.trimmed();
        if (line.startsWith('[') && line.endsWith(']')) {
            current = CIniSettings::unescapedKey(line.mid(1, line.size() - 2));
            continue;
        }
        const int eq = line.indexOf('=');
        // Group and key match case-insensitively after unescaping, and the first match wins; eq >
        // 0 skips lines that have no key before the '='.
        if (eq > 0 && current.compare(group, Qt::CaseInsensitive) == 0
            && CIniSettings::unescapedKey(line.left(eq).trimmed()).compare(name, Qt::CaseInsensitive) == 0)
            return CIniSettings::unescapedValue(line.mid(eq + 1).trimmed());
    }
    return QVariant();
}

QStringList LoginFixture::keyOrder(const QString &file, const QString &group) const
{
    QStringList keys;
    bool inGroup = false;
    for (QByteArray line : readFile(file).split('\n')) {
        line = line.trimmed();
        if (line.startsWith('[')) {
            // Unlike in fileValue, the group match here is exact and case-sensitive, against the
            // raw header text.
            inGroup = line == "[" + group.toLatin1() + "]";
            continue;
        }
        const int eq = line.indexOf('=');
        if (inGroup && eq > 0)
            keys << CIniSettings::unescapedKey(line.left(eq).trimmed());
    }
    return keys;
}
