/*
 * Shared helpers for the wall tests: addresses and ports on the test network, language setup in
 * temporary folders, file reading, matrix task construction and drag data built the way an item
 * view builds it. The language helpers re-initialise the CInitLanguage singleton, so
 * useShippedEnglish must come before tests that need real strings and leaveShippedEnglish after
 * them.
 */
#include "helper_walltests.h"

#include "cinitlanguage.h"
#include "cnvddevicehandle.h"

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QUdpSocket>

#include "testpaths.h"

const QString kSixChannelDecoder = QStringLiteral("D2004");

QByteArray ownAddress(int last)
{
    QByteArray ip(clienttest::kDemoDecoderIp);
    // Keeps the demo decoder's address up to and including its last dot, then appends last, so
    // only the final part changes.
    ip.truncate(ip.lastIndexOf('.') + 1);
    return ip + QByteArray::number(last);
}

quint16 freeUdpPort()
{
    QUdpSocket probe;
    // Binding port 0 lets the system pick a free port, which is released when probe goes out of
    // scope; 0 means the bind failed.
    return probe.bind(QHostAddress(QHostAddress::AnyIPv4), 0) ? probe.localPort() : 0;
}

QString tr_(const char *key)
{
    return CInitLanguage::instance()->translate(QString::fromLatin1(key));
}

std::unique_ptr<QTemporaryDir> languageFolder()
{
    auto dir = std::make_unique<QTemporaryDir>();
    QDir(dir->path()).mkpath(QStringLiteral("Language"));
    CInitLanguage::instance()->init(dir->path());
    return dir;
}

bool useShippedEnglish(const QString &dir)
{
    const QString target = dir + QStringLiteral("/Language/English.lang");
    QDir(dir).mkpath(QStringLiteral("Language"));
    // Any earlier copy is removed first, because QFile::copy won't overwrite an existing file.
    QFile::remove(target);
    if (!QFile::copy(clienttest::appDir("/Language/English.lang"), target))
        return false;
    CInitLanguage::instance()->init(dir);
    // Returns true only if the singleton actually picked up the copied file.
    return CInitLanguage::instance()->languageFile() == target;
}

void leaveShippedEnglish(const QString &dir)
{
    QFile::remove(dir + QStringLiteral("/Language/English.lang"));
    // The singleton is released so the loaded English is dropped before it is re-initialised on
    // the folder without that file.
    CInitLanguage::release();
    CInitLanguage::instance()->init(dir);
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file gives an empty array, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

MatrixTask matrixTask(const QString &device, int kind, int window, int value2, int value3, const QString &text)
{
    MatrixTask t;
    t.deviceId = device;
    t.kind = kind;
    t.window = window;
    t.value2 = value2;
    t.value3 = value3;
    t.text = text;
    return t;
}

std::unique_ptr<QMimeData> itemViewDrag(const Rows &rows)
{
    QStandardItemModel model;
    QModelIndexList indexes;
    for (const auto &r : rows) {
        auto *item = new QStandardItem(r.second);
        // Each row's first value goes under UserRole + 4 and its second under UserRole + 2 and as
        // display text; the caller owns the returned mime data.
        item->setData(r.first, Qt::UserRole + 4);
        item->setData(r.second, Qt::UserRole + 2);
        model.appendRow(item);
        indexes << item->index();
    }
    return std::unique_ptr<QMimeData>(model.mimeData(indexes));
}
