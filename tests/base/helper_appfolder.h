#pragma once
// A throw-away application folder: language files, Config.ini and a skin, written by the test.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class TempAppFolder
{
public:
    TempAppFolder();
    QString path() const { return m_dir.path(); }
    // Writes a file below the folder (creating its folders).
    void write(const QString &relPath, const QByteArray &content) const;
    // A language file: "[Info]" with the name (none when null) and "[String]" with the lines.
    void writeLanguage(const QString &fileName, const char *language, const QByteArray &strings) const;
    void writeConfig(const QByteArray &content) const { write("Config.ini", content); }

private:
    QTemporaryDir m_dir;
};
