#include "cinisettings.h"
#include <QSettings>

CIniSettings::CIniSettings(const QString &fileName) : m_s(new QSettings(fileName, QSettings::IniFormat))
{
    m_s->setIniCodec("UTF-8");
}
CIniSettings::~CIniSettings() { delete m_s; }
QVariant CIniSettings::value(const QString &key, const QVariant &d) const { return m_s->value(key, d); }
void CIniSettings::setValue(const QString &key, const QVariant &v) { m_s->setValue(key, v); }
