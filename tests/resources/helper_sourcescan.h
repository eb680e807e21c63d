#pragma once
// Reads the program's own sources (not tests, stand-ins of outside products or build trees).
#include <QMap>
#include <QString>
#include <QStringList>

QStringList programSources(const QStringList &patterns);
// Text keys the code passes to the language object: key -> "file:line" of its first use.
// errors.ini values count as keys too.
QMap<QString, QString> usedLanguageKeys();
// Picture names in string literals: name -> "file" of its first use.
QMap<QString, QString> namedPictures();
