#pragma once
// The language and skin of the program: application folder, language files, skin folder,
// and the translation of text keys ("Area.Text") into the current language.
#include <QList>
#include <QString>

class CIniSettings;

struct LanguageEntry
{
    QString filePath; // application folder + "/Language/" + file name
    QString language; // "Info/Language"
    QString author;   // "Info/Author"
};

// Marks a text key that is translated later through a variable, so the key check finds it.
#define LANGKEY(key) key

class CInitLanguage
{
public:
    static CInitLanguage *instance();
    static void release();
    virtual ~CInitLanguage();

    // Reads the language files of appPath/Language, the language and skin of appPath/Config.ini
    // and the skin's "skin.xml". An empty appPath means the executable's folder. Returns 1.
    int init(const QString &appPath);
    // The current language's text for the key, or the key itself.
    QString translate(const QString &key) const;
    // translate() of the current instance.
    static QString text(const char *key);
    static QString text(const QString &key);

    QString appPath() const { return m_appPath; }
    QString skinPath() const { return m_skinPath; }
    QString styleSheetPath() const { return m_styleSheetPath; }
    QString currentLanguage() const { return m_language; }
    QString style() const { return m_style; }
    // The file of the current language, or empty.
    QString languageFile() const;
    const QList<LanguageEntry *> &languages() const { return m_languages; }
    const QList<LanguageEntry *> &languageList() const { return m_languages; }

    void scanLanguages();
    bool readLanguageFile(const QString &fileName);
    // Reads "skin/Language" and "skin/Style", opens the matching language file and loads the
    // skin; true when a language file matched.
    bool loadConfig(const QString &configPath);

private:
    CInitLanguage();
    CInitLanguage(const CInitLanguage &) = delete;
    CInitLanguage &operator=(const CInitLanguage &) = delete;

    QString m_appPath;
    QString m_language;
    QString m_skinDir = QStringLiteral("skin");
    QList<LanguageEntry *> m_languages;
    LanguageEntry *m_current = nullptr;
    QString m_styleSheetPath;
    QString m_style;
    QString m_skinPath;
    CIniSettings *m_languageFile = nullptr;
};
