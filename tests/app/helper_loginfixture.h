#pragma once
// A temporary application folder for the login tests, with the language object pointed at it.
#include <QSettings>
#include <QString>
#include <QTemporaryDir>

struct LoginFixture
{
    QTemporaryDir dir;

    LoginFixture();
    QString path(const QString &name) const { return dir.filePath(name); }
    QString configPath() const { return path("Config.ini"); }
    QString userConfigPath() const { return path("UserConfig.ini"); }
    void removeFiles() const;
    QByteArray readFile(const QString &name) const;
    QVariant config(const QString &key) const;
    QVariant userConfig(const QString &key) const;
    void setConfig(const QString &key, const QVariant &value) const;
    void setUserConfig(const QString &key, const QVariant &value) const;
    // The keys of a group in the order the file holds them.
    QStringList keyOrder(const QString &file, const QString &group) const;
};
