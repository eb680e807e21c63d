#include "shippedskin.h"
#include "testpaths.h"

#include <QApplication>
#include <QFile>
#include <QScreen>

#include "cinitlanguage.h"
#include "skincolors.h"

namespace clienttest {

bool applyShippedSkin()
{
    CInitLanguage::instance()->init(appDir());
    QFile style(CInitLanguage::instance()->styleSheetPath());
    if (!style.open(QIODevice::ReadOnly))
        return false;
    QString sheet = QString::fromUtf8(style.readAll());
    applySkinVariables(sheet);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        scaleSkinIndicators(sheet, qRound(screen->logicalDotsPerInchX()));
    qApp->setStyle("fusion");
    qApp->setStyleSheet(sheet);
    return true;
}

bool initLanguageFolder(const QString &dir, const QString &language)
{
    if (!QFile::link(appDir("/Language"), dir + "/Language") || !QFile::link(appDir("/skin"), dir + "/skin"))
        return false;
    QFile config(dir + "/Config.ini");
    if (!config.open(QIODevice::WriteOnly))
        return false;
    config.write("[skin]\nLanguage=" + language.toUtf8() + "\nStyle=Pellmark\n");
    config.close();
    CInitLanguage::release();
    CInitLanguage::instance()->init(dir);
    return true;
}

} // namespace clienttest
