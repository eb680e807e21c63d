#pragma once
// Language and skin of the program (least form; the full class replaces it).
#include <QString>

class CInitLanguage
{
public:
    static CInitLanguage *instance();
    static void release();
    // Application folder (empty: the executable's folder). Returns 1.
    int init(const QString &appPath);
    QString appPath() const;
    QString skinPath() const;
    QString translate(const QString &key) const;

private:
    CInitLanguage() = default;
    QString m_appPath;
};
