#pragma once
// A fresh temporary application folder for each login test, with the language object pointed
// at it; message boxes are answered with OK unless a test answers them itself. Files are read back by parsing them anew (no settings cache in between) and set up
// through the INI engine.
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <memory>

struct LoginFixture
{
    std::unique_ptr<QTemporaryDir> dir;

    LoginFixture() { reset(); }
    void reset();
    QString appPath() const { return dir->path(); }
    QString path(const QString &name) const { return dir->filePath(name); }
    QString configPath() const { return path("Config.ini"); }
    QString userConfigPath() const { return path("UserConfig.ini"); }
    QByteArray readFile(const QString &name) const;
    QVariant config(const QString &key) const { return fileValue("Config.ini", key); }
    QVariant userConfig(const QString &key) const { return fileValue("UserConfig.ini", key); }
    void setConfig(const QString &key, const QVariant &value) const;
    void setUserConfig(const QString &key, const QVariant &value) const;
    // The value as the file holds it now (invalid when absent).
    QVariant fileValue(const QString &file, const QString &key) const;
    // The keys of a group in the order the file holds them.
    QStringList keyOrder(const QString &file, const QString &group) const;
};
