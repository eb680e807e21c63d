#pragma once
// Small helpers shared by the playback screens.
#include <QString>

#include "cinitlanguage.h"

// The operator's text for a language key.
inline QString playbackLang(const char *key)
{
    return CInitLanguage::instance()->translate(QString::fromLatin1(key));
}
