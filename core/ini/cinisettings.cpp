/*
 * Holds one QSettings in INI format for the given file, owns it, and hands every read, write and
 * file-name query straight to it.
 */
#include "cinisettings.h"
#include <QSettings>

CIniSettings::CIniSettings(const QString &fileName)
    : m_settings(new QSettings(fileName, QSettings::IniFormat))
{
}

CIniSettings::~CIniSettings()
{
    // Destroying the QSettings writes its pending changes to the file, so values set here reach
    // disk only now.
    delete m_settings;
}

QVariant CIniSettings::value(const QString &key, const QVariant &defaultValue) const
{
    return m_settings->value(key, defaultValue);
}

void CIniSettings::setValue(const QString &key, const QVariant &value)
{
    m_settings->setValue(key, value);
}

QString CIniSettings::fileName() const
{
    return m_settings->fileName();
}
