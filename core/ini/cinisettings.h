#pragma once
// Least form until the INI engine lands: the same interface over QSettings.
#include <QString>
#include <QVariant>

class QSettings;

class CIniSettings
{
public:
    explicit CIniSettings(const QString &fileName);
    ~CIniSettings();
    CIniSettings(const CIniSettings &) = delete;
    CIniSettings &operator=(const CIniSettings &) = delete;
    QVariant value(const QString &key, const QVariant &defaultValue = QVariant()) const;
    void setValue(const QString &key, const QVariant &value);

private:
    QSettings *m_s;
};
