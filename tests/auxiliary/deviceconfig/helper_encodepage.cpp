#include "helper_encodepage.h"

#include <QComboBox>

#include "corsett_control.h"
#include "helper_configfixture.h"

QStringList itemTexts(QComboBox *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->itemText(i);
    return out;
}

void copyDeviceBlocks(const QString &from, const QString &to, const QList<int> &commands)
{
    for (int command : commands)
        ConfigFixture::storeBlock(to, -1, command, CorsettControl::configBlock(command, from, -1));
}
