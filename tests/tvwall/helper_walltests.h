#pragma once
// Small helpers the wall tests share.
#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>

#include <memory>

class QMimeData;
class QTemporaryDir;
struct MatrixTask;

// The decoder of the demo data with 6 channels, the last 2 digital.
extern const QString kSixChannelDecoder;

// An address of this test process's own, 127.x.y.last beside its demo decoders (.90, .91), so
// that test programs running side by side never meet on one.
QByteArray ownAddress(int last);
// A UDP port that no program holds at the moment (the system's pick).
quint16 freeUdpPort();

// The text of a language key.
QString tr_(const char *key);

// A temporary folder with an empty "Language" folder, the language object started on it.
std::unique_ptr<QTemporaryDir> languageFolder();

// The shipped English texts in dir's "Language" folder, the language object started on dir (its
// application folder stays dir); false when they could not be put there.
bool useShippedEnglish(const QString &dir);
// Undoes useShippedEnglish: dir's English texts removed, the language object started on dir again.
void leaveShippedEnglish(const QString &dir);

// The file's bytes, or empty when it cannot be read.
QByteArray readAll(const QString &path);

// A decoder task for the device.
MatrixTask matrixTask(const QString &device, int kind, int window = 0, int value2 = 0, int value3 = 0,
                      const QString &text = {});

// Rows of a device tree (node kind, id) and the drag data an item view makes of them.
using Rows = QList<QPair<int, QString>>;
Q_DECLARE_METATYPE(Rows)
std::unique_ptr<QMimeData> itemViewDrag(const Rows &rows);
