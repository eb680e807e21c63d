// Reads arbitrary bytes as a settings file, then writes a value and a key made of them and
// checks that both read back unchanged.
#include "cinisettings.h"
#include "filelock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

QString freshPath(const QTemporaryDir &dir)
{
    static quint64 n = 0;
    return dir.filePath(QStringLiteral("f%1.ini").arg(++n));
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A memory file system when there is one: every round writes and syncs files.
    static QTemporaryDir dir((QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm")
                                                                        : QDir::tempPath())
                             + QStringLiteral("/inifuzz-XXXXXX"));
    static const bool lockDirSet = (platform::FileLock::setLockDirectory(dir.path()), true);
    (void)lockDirSet;

    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    CIniSettings::unescapedValue(bytes);
    CIniSettings::unescapedKey(bytes);

    const QString valueText = QString::fromUtf8(bytes);
    const QString keyText = QStringLiteral("Key/") + QString::fromLatin1(bytes.left(24));
    const QString path = freshPath(dir);
    writeFile(path, bytes);
    {
        CIniSettings s(path);
        s.value(QStringLiteral("k"));
        s.value(QStringLiteral("general/k"));
        s.value(QStringLiteral("a/b/c"));
        s.setValue(QStringLiteral("fuzz/value"), valueText);
        s.setValue(keyText, 1);
    }

    // What was written reads back the same through a record of its own.
    QFile written(path);
    if (!written.open(QIODevice::ReadOnly))
        std::abort();
    const QString copy = freshPath(dir);
    writeFile(copy, written.readAll());
    {
        CIniSettings s(copy);
        if (s.value(QStringLiteral("fuzz/value")).toString() != valueText)
            std::abort();
        if (s.value(keyText).toInt() != 1)
            std::abort();
        if (CIniSettings::unescapedKey(CIniSettings::escapedKey(keyText)) != keyText)
            std::abort();
    }
    QFile::remove(path);
    QFile::remove(copy);
    return 0;
}
