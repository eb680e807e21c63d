#pragma once
// Reading the encoding page's lists in tests.
#include <QByteArray>
#include <QStringList>

class QComboBox;
class CEncodeConfigPanel;

QStringList itemTexts(QComboBox *list);
// Copies the demo device's whole-device blocks of these commands to another device.
void copyDeviceBlocks(const QString &from, const QString &to, const QList<int> &commands);
// Sets capability byte 118 of the device and gives it the 396-byte records of command 56, made
// from its 88-byte records of command 0 (local channels 0 to 3); returns that block.
QByteArray useFullRecords(const QString &device);
