/*
 * Keeps one lazily created language object until release deletes it; init stores the program
 * folder (the executable's when none is given) and the skin folder beneath it.
 */
#include "cinitlanguage.h"
#include <QCoreApplication>

static CInitLanguage *s_instance = nullptr;

CInitLanguage *CInitLanguage::instance()
{
    if (!s_instance)
        s_instance = new CInitLanguage;
    return s_instance;
}

void CInitLanguage::release()
{
    delete s_instance;
    // Cleared so that a later instance() builds a new object instead of handing back the deleted
    // one.
    s_instance = nullptr;
}

int CInitLanguage::init(const QString &appPath)
{
    m_appPath = appPath.isEmpty() ? QCoreApplication::applicationDirPath() : appPath;
    m_skinPath = m_appPath + QStringLiteral("/skin/Pellmark");
    return 1;
}
