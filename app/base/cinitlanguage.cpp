#include "cinitlanguage.h"

namespace {
CInitLanguage *s_instance = nullptr;
}

CInitLanguage *CInitLanguage::instance()
{
    if (!s_instance)
        s_instance = new CInitLanguage;
    return s_instance;
}

void CInitLanguage::release()
{
    delete s_instance;
    s_instance = nullptr;
}

QString CInitLanguage::translate(const QString &key) const
{
    return key;
}

QString CInitLanguage::skinPath() const
{
    return m_skinPath;
}
