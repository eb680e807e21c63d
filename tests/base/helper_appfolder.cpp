/*
 * Creates files for tests inside a temporary folder. writeLanguage builds the text of a language
 * file and hands it to write, which makes the parent folders and then writes the bytes.
 */
#include "helper_appfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TempAppFolder::TempAppFolder() = default;

void TempAppFolder::write(const QString &relPath, const QByteArray &content) const
{
    const QString file = m_dir.filePath(relPath);
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    // A file that cannot be opened is skipped without any error.
    if (f.open(QIODevice::WriteOnly))
        f.write(content);
}

void TempAppFolder::writeLanguage(const QString &fileName, const char *language,
                                  const QByteArray &strings) const
{
    QByteArray text = "[Info]\n";
    // With a null language the Info section is left empty.
    if (language)
        text += QByteArray("Language=") + language + "\nAuthor=Test\n";
    text += "[String]\n" + strings;
    write("Language/" + fileName, text);
}
