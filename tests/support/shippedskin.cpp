/*
 * Applies the shipped skin: the language settings are initialised from the application folder,
 * then the Fusion style and the skin's style sheet are set. initLanguageFolder makes a separate
 * folder whose Language and skin entries link back to the application folder.
 */
#include "shippedskin.h"
#include "testpaths.h"

#include <QApplication>
#include <QFile>

#include "cinitlanguage.h"
#include "skincolors.h"

namespace clienttest {

bool applyShippedSkin()
{
    CInitLanguage::instance()->init(appDir());
    // If the sheet file is missing, it returns false before touching the application's style.
    if (!QFile::exists(CInitLanguage::instance()->styleSheetPath()))
        return false;
    const QString sheet = skinStyleSheet();
    qApp->setStyle("fusion");
    qApp->setStyleSheet(sheet);
    return true;
}

bool initLanguageFolder(const QString &dir, const QString &language)
{
    // QFile::link fails when the link already exists, so dir must not hold these entries yet.
    if (!QFile::link(appDir("/Language"), dir + "/Language") || !QFile::link(appDir("/skin"), dir + "/skin"))
        return false;
    QFile config(dir + "/Config.ini");
    if (!config.open(QIODevice::WriteOnly))
        return false;
    config.write("[skin]\nLanguage=" + language.toUtf8() + "\nStyle=Pellmark\n");
    config.close();
    // Releasing first makes the singleton read its settings from dir rather than keep the old
    // folder's.
    CInitLanguage::release();
    CInitLanguage::instance()->init(dir);
    return true;
}

} // namespace clienttest
