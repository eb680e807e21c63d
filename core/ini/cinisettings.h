#pragma once
// Settings files in the INI format (least form until the full engine lands): an object opens
// one file for a short time; changes are written when it is destroyed.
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
    QString fileName() const;

private:
    QSettings *m_settings;
};
