#pragma once
// Settings files in the INI format (CR LF line ends, keys compared without regard to case,
// everything written as ASCII). An object opens one file for a short time: values are read
// and set in memory, and the changes are written to the file when the object is destroyed.
// Objects on the same file in one process share one record of it.
#include <QString>
#include <QVariant>

class IniFileData;

class CIniSettings
{
public:
    enum Status { NoError = 0, AccessError = 1, FormatError = 2 };

    explicit CIniSettings(const QString &fileName);
    ~CIniSettings();
    CIniSettings(const CIniSettings &) = delete;
    CIniSettings &operator=(const CIniSettings &) = delete;

    // key: "group/key" or "key"; repeated, leading and trailing "/" are ignored.
    QVariant value(const QString &key, const QVariant &defaultValue = QVariant()) const;
    void setValue(const QString &key, const QVariant &value);
    // Writes this object's pending changes now, not at destruction: true when they reached the
    // file (or there were none). false sets the access error and keeps them pending.
    bool commit();

    QString fileName() const;
    Status status() const { return m_status; }

    // The text forms of the format, shared with tests and tools.
    static QByteArray escapedKey(const QString &key);
    static QString unescapedKey(const QByteArray &raw);
    static QByteArray escapedValue(const QVariant &value);
    static QVariant unescapedValue(const QByteArray &raw);
    // Whether a value read from a file (its text, or what the text became) is the value set: the
    // same value, or a text a flag or number reads as ("1" is true, "0300" is 300, "" false).
    static bool readsAs(const QVariant &held, const QVariant &set);

private:
    void setStatus(Status s) const;
    bool sync(bool write); // false: the write did not reach the file

    IniFileData *m_data = nullptr;
    QString m_group;
    mutable Status m_status = NoError;
    bool m_pending = false;
    int m_nextPosition = 0x40000000;
};
