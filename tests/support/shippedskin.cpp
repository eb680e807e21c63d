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
    QFile style(CInitLanguage::instance()->styleSheetPath());
    if (!style.open(QIODevice::ReadOnly))
        return false;
    QString sheet = QString::fromUtf8(style.readAll());
    applySkinVariables(sheet);
    qApp->setStyle("fusion");
    qApp->setStyleSheet(sheet);
    return true;
}

} // namespace clienttest
