#pragma once
// Language and skin of the running program: translates text keys and knows the skin folder.
#include <QString>

class CInitLanguage
{
public:
    static CInitLanguage *instance();
    static void release();

    // The text of the key in the current language; the key itself when there is none.
    QString translate(const QString &key) const;
    // Base of picture paths ("<skin folder>/image/loading.gif"); empty until initialised.
    QString skinPath() const;

private:
    CInitLanguage() = default;
    QString m_skinPath;
};
