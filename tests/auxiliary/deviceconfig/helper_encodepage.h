#pragma once
// Reading the encoding page's lists in tests.
#include <QStringList>

class QComboBox;
class CEncodeConfigPanel;

QStringList itemTexts(QComboBox *list);
// Copies the demo device's whole-device blocks of these commands to another device.
void copyDeviceBlocks(const QString &from, const QString &to, const QList<int> &commands);
