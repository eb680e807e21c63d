// Reading and writing a 5,000-key settings file with CIniSettings and with Qt's QSettings in
// INI format, in the same run. Prints the times and the ratio CIniSettings / QSettings.
#include "cinisettings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// Groups × KeysPerGroup gives the 5,000 keys; Rounds is odd, so the median is a single middle
// round.
const int Groups = 50;
const int KeysPerGroup = 100;
const int Rounds = 31;

QString keyName(int g, int k)
{
    return QStringLiteral("Group%1/Key_%2").arg(g).arg(k);
}

QVariant valueFor(int g, int k)
{
    // The type cycles with g + k, so each group holds strings, integers, booleans and the path
    // string in turn; for g=2, k=50 the sum 52 gives case 0, a plain string.
    switch ((g + k) % 4) {
    case 0: return QStringLiteral("value number %1 of group %2").arg(k).arg(g);
    case 1: return k * 37 + g;
    case 2: return (k % 2) == 0;
    default: return QStringLiteral("C:\\path\\to\\file%1.wav; \"quoted\"").arg(k);
    }
}

QStringList allKeys()
{
    QStringList keys;
    // Keys are in group-major order, so index i maps back to g = i / KeysPerGroup and k = i %
    // KeysPerGroup, as timeWrite relies on.
    for (int g = 0; g < Groups; ++g)
        for (int k = 0; k < KeysPerGroup; ++k)
            keys << keyName(g, k);
    return keys;
}

template <typename Settings>
qint64 timeWrite(const QString &path, const QStringList &keys)
{
    QElapsedTimer t;
    t.start();
    {
        Settings s(path);
        for (int i = 0; i < keys.size(); ++i)
            s.setValue(keys.at(i), valueFor(i / KeysPerGroup, i % KeysPerGroup));
    }
    return t.nsecsElapsed();
}

template <typename Settings>
qint64 timeRead(const QString &path, const QStringList &keys, int *checksum)
{
    QElapsedTimer t;
    t.start();
    // Opening, which parses the file, is timed; s is destroyed only after nsecsElapsed has been
    // read, so its destructor is not.
    Settings s(path);
    int sum = 0;
    for (const QString &k : keys)
        sum += s.value(k).toString().size();
    *checksum = sum;
    return t.nsecsElapsed();
}

// Both wrappers give the engines the same one-argument constructor, so the templates can build
// either one with Settings(path).
struct Ini : CIniSettings
{
    explicit Ini(const QString &p) : CIniSettings(p) {}
};
struct QtIni : QSettings
{
    explicit QtIni(const QString &p) : QSettings(p, QSettings::IniFormat) {}
};

double ms(qint64 ns) { return ns / 1e6; }

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QStringList keys = allKeys();

    // The file both engines read: written once by QSettings.
    const QString source = dir.filePath("source.ini");
    timeWrite<QtIni>(source, keys);
    QFile::copy(source, dir.filePath("check.ini"));

    QVector<qint64> wIni, wQt, rIni, rQt;
    int sumIni = 0, sumQt = 0;
    for (int r = 0; r < Rounds; ++r) {
        // Fresh paths every round, so that neither engine reads from its cache.
        wIni << timeWrite<Ini>(dir.filePath(QStringLiteral("w_ini_%1.ini").arg(r)), keys);
        wQt << timeWrite<QtIni>(dir.filePath(QStringLiteral("w_qt_%1.ini").arg(r)), keys);
        const QString a = dir.filePath(QStringLiteral("r_ini_%1.ini").arg(r));
        const QString b = dir.filePath(QStringLiteral("r_qt_%1.ini").arg(r));
        // Each engine reads its own copy of the same source file.
        QFile::copy(source, a);
        QFile::copy(source, b);
        rIni << timeRead<Ini>(a, keys, &sumIni);
        rQt << timeRead<QtIni>(b, keys, &sumQt);
    }
    // The sums hold only the last round's reads, since each round overwrites them.
    if (sumIni != sumQt) {
        std::printf("engines read different values (%d vs %d)\n", sumIni, sumQt);
        return 1;
    }
    auto median = [](QVector<qint64> v) {
        std::sort(v.begin(), v.end());
        // With 31 rounds, index 15 is the middle value.
        return v.at(v.size() / 2);
    };
    const qint64 mwI = median(wIni), mwQ = median(wQt), mrI = median(rIni), mrQ = median(rQt);
    std::printf("5000 keys, median of %d rounds\n", Rounds);
    // A ratio above 1 means CIniSettings took longer than QSettings.
    std::printf("write: CIniSettings %.2f ms, QSettings %.2f ms, ratio %.2f\n", ms(mwI), ms(mwQ),
                double(mwI) / double(mwQ));
    std::printf("read:  CIniSettings %.2f ms, QSettings %.2f ms, ratio %.2f\n", ms(mrI), ms(mrQ),
                double(mrI) / double(mrQ));
    return 0;
}
