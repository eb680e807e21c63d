#include "cinitlanguage.h"

#include <QCoreApplication>

static CInitLanguage *s_language = nullptr;

CInitLanguage *CInitLanguage::instance()
{
    if (!s_language)
        s_language = new CInitLanguage;
    return s_language;
}

void CInitLanguage::release()
{
    delete s_language;
    s_language = nullptr;
}

int CInitLanguage::init(const QString &appPath)
{
    m_appPath = appPath;
    return 1;
}

QString CInitLanguage::appPath() const
{
    return m_appPath.isEmpty() ? QCoreApplication::applicationDirPath() : m_appPath;
}

QString CInitLanguage::skinPath() const
{
    return appPath() + "/skin/Pellmark";
}

QString CInitLanguage::translate(const QString &key) const
{
    return key;
}
