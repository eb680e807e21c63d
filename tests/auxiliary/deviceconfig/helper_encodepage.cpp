/*
 * Helpers for the encoding page tests. They read combo-box items, copy whole-device blocks between
 * devices through the fixture, and turn a device's 88-byte command-0 records into the 396-byte
 * command-56 records it is then given.
 */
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

QByteArray useFullRecords(const QString &device)
{
    QByteArray caps = CorsettControl::configBlock(100, device, -1);
    caps[118] = 1;
    ConfigFixture::storeBlock(device, -1, 100, caps);
    QByteArray records(25344, '\0');
    const QByteArray shorts = CorsettControl::configBlock(0, device, -1);
    for (int c = 0; c < 4; ++c) {
        // Each 88-byte record's two 44-byte halves go to offsets 0 and 132 of its 396-byte record.
        // The 25344 bytes hold 64 such records, and all but the first four stay zero.
        records.replace(c * 396, 44, shorts.mid(c * 88, 44));
        records.replace(c * 396 + 132, 44, shorts.mid(c * 88 + 44, 44));
    }
    ConfigFixture::storeBlock(device, -1, 56, records);
    return records;
}
