#pragma once
// The shipped language and skin of the application folder, as the program shows them.

#include <QString>

namespace clienttest {
bool applyShippedSkin();

// Makes `dir` a program folder with the shipped languages and skin and a Config.ini that
// chooses `language`, and starts the language settings over from it.
bool initLanguageFolder(const QString &dir, const QString &language);
} // namespace clienttest
