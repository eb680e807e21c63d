// Restoring a live layout file that lists 100,000 pages of one window (about 200 KB) into the
// live grid (256 windows at most): time of the restore, pages built and the process's peak
// memory.
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "cvideownd.h"
#include "livelayoutfile.h"
#include "modalseam.h"

namespace {

// Reads VmHWM, the process's peak resident memory, from /proc/self/status and returns its kB
// figure, or -1 when the file cannot be opened or has no such line.
long peakKb()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {}); // the platform's chatter
    ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("Language"));
    CInitLanguage::instance()->init(dir.path());
    // Each page lists one window: the WndCount attribute becomes "1,1,…,1" with 100,000 entries,
    // 199,999 bytes, which makes up nearly all of the file.
    const int listed = 100000;
    QByteArray counts;
    for (int i = 0; i < listed; ++i)
        counts += i ? ",1" : "1";
    const QString path = dir.filePath("preview.xml");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return 1;
    f.write("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<preview>\n    <monitor bProj=\"0\" Page=\""
            + QByteArray::number(listed) + "\" WndCount=\"" + counts + "\" />\n</preview>\n");
    f.close();

    // The grid is registered as DisplayBox, the name it is found by, and unregistered at the end
    // of main before it goes out of scope, so the registry never holds a pointer to a destroyed
    // grid.
    CVideoWnd grid(0);
    grid.Init(0, 256, true);
    CGlobalRegistry::registerObject(QStringLiteral("DisplayBox"), &grid);
    // VmHWM only grows, so comparing it before and after the restore shows how far the restore
    // raised the peak.
    const long before = peakKb();
    QElapsedTimer t;
    t.start();
    LiveLayoutFile::restore(path, false);
    const qint64 ms = t.elapsed();
    std::printf("file %lld bytes, %d pages listed: restore %lld ms, %d pages and %d windows built, "
                "peak memory %ld KB (%ld KB before)\n",
                static_cast<long long>(QFileInfo(path).size()), listed, static_cast<long long>(ms),
                grid.GetPageCount(), grid.GetWndCount(), peakKb(), before);
    CGlobalRegistry::registerObject(QStringLiteral("DisplayBox"), nullptr);
    return 0;
}
