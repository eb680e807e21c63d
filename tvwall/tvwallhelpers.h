#pragma once
// Small helpers shared by the TV wall screens.
#include <QString>

#include "cinitlanguage.h"

// The operator's text for a language key.
inline QString wallLang(const QString &key)
{
    return CInitLanguage::instance()->translate(key);
}
