/*
 * Keeps one lazily created CInitLanguage that finds the program's language files, picks the one
 * named in Config.ini and translates text keys through it. init() turns the application path into
 * "/" form and scans appPath/Language for files ending in "lang", keeping each one that names an
 * Info/Language. It then runs loadConfig(), which matches the configured language ("English" when
 * unset) against that list and keeps the matching file open for translate(). The skin path comes
 * from the application folder, the skin folder and the style ("Pellmark" when unset), and the
 * colors in its skin.xml are loaded. scanLanguages() clears the current entry, so loadConfig() has
 * to run after it to select a language again.
 */
#include "cinitlanguage.h"

#include "cinisettings.h"
#include "modalseam.h"
#include "skincolors.h"

#include <QCoreApplication>
#include <QDir>

// A free function outside any namespace, because Q_INIT_RESOURCE declares the resource's init
// function in the scope where it is used.
static void initSkinResources()
{
    Q_INIT_RESOURCE(pellmark);
}

namespace {
CInitLanguage *g_instance = nullptr;
}

CInitLanguage *CInitLanguage::instance()
{
    // Created on first use without a lock. After release(), the next call makes a fresh object
    // with no languages until init() runs again.
    if (!g_instance)
        g_instance = new CInitLanguage;
    return g_instance;
}

void CInitLanguage::release()
{
    delete g_instance;
    g_instance = nullptr;
}

CInitLanguage::CInitLanguage()
{
    initSkinResources();
}

CInitLanguage::~CInitLanguage()
{
    qDeleteAll(m_languages);
    delete m_languageFile;
}

int CInitLanguage::init(const QString &appPath)
{
    QString dir = appPath.isEmpty() ? QCoreApplication::applicationDirPath() : appPath;
    // Backslashes become "/" so the "/Language/" and "/Config.ini" joins stay uniform, e.g.
    // "C:\App" becomes "C:/App".
    dir.replace(QLatin1Char('\\'), QLatin1Char('/'));
    m_appPath = dir;
    scanLanguages();
    loadConfig(m_appPath + QStringLiteral("/Config.ini"));
    return 1;
}

void CInitLanguage::scanLanguages()
{
    qDeleteAll(m_languages);
    m_languages.clear();
    m_current = nullptr;

    QDir dir(m_appPath);
    if (m_appPath.isEmpty() || !dir.cd(QStringLiteral("Language"))) {
        ModalSeam::messageBox(QMessageBox::Warning, QStringLiteral("Prompt"),
                              QStringLiteral("Get language infomations failed"), QMessageBox::Ok);
        return;
    }
    // Sorted by name, so the first of two files with the same language is always the same one.
    const QStringList names = dir.entryList({QStringLiteral("*lang")},
                                            QDir::Files | QDir::NoSymLinks, QDir::Name);
    for (const QString &name : names)
        readLanguageFile(name);
}

bool CInitLanguage::readLanguageFile(const QString &fileName)
{
    const QString path = m_appPath + QStringLiteral("/Language/") + fileName;
    CIniSettings ini(path);
    const QString language = ini.value(QStringLiteral("Info/Language")).toString();
    const QString author = ini.value(QStringLiteral("Info/Author")).toString();
    if (language.isEmpty())
        return false;
    m_languages.append(new LanguageEntry{path, language, author});
    return true;
}

bool CInitLanguage::loadConfig(const QString &configPath)
{
    bool found = false;
    {
        // Scoped so the settings object is closed before the skin files are read.
        CIniSettings config(configPath.isEmpty() ? m_appPath + QStringLiteral("/Config.ini")
                                                 : configPath);
        m_language = config.value(QStringLiteral("skin/Language")).toString();
        if (m_language.isEmpty())
            m_language = QStringLiteral("English");
        for (LanguageEntry *e : qAsConst(m_languages)) {
            if (e->language == m_language) {
                m_current = e;
                delete m_languageFile;
                m_languageFile = new CIniSettings(e->filePath);
                found = true;
                break;
            }
        }
        m_style = config.value(QStringLiteral("skin/Style")).toString();
        if (m_style.isEmpty())
            m_style = QStringLiteral("Pellmark");
    }
    // For example, appPath "C:/App", skin folder "skin" and style "Pellmark" give
    // "C:/App/skin/Pellmark".
    m_skinPath = QStringLiteral("%1/%2/%3").arg(m_appPath, m_skinDir, m_style);
    m_styleSheetPath = m_skinPath + QStringLiteral("/style.ss");
    loadSkinColors(m_skinPath + QStringLiteral("/skin.xml"));
    return found;
}

QString CInitLanguage::translate(const QString &key) const
{
    if (!m_languageFile)
        return key;
    const QString text = m_languageFile->value(QStringLiteral("String/") + key).toString();
    // A missing key and a key set to an empty text both fall back to the key itself.
    return text.isEmpty() ? key : text;
}

QString CInitLanguage::text(const char *key)
{
    return instance()->translate(QString::fromUtf8(key));
}

QString CInitLanguage::text(const QString &key)
{
    return instance()->translate(key);
}

QString CInitLanguage::languageFile() const
{
    return m_current ? m_current->filePath : QString();
}
