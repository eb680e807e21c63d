#pragma once
// The language and skin of the program (least form until the full one lands).
#include <QString>

class CInitLanguage
{
public:
    static CInitLanguage *instance();
    static void release();

    int init(const QString &appPath);
    QString translate(const QString &key) const { return key; }
    QString appPath() const { return m_appPath; }
    QString skinPath() const { return m_skinPath; }

private:
    CInitLanguage() = default;
    QString m_appPath;
    QString m_skinPath;
};
