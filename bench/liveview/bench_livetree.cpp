// The live device tree over an organisation of 10,000 devices with 8 channels each, served by
// the SDK stand-in: the tree's construction (the organisation read and the models built), its
// first show (laid out and painted) and one filter keystroke (filtered, laid out and painted).
// Rows load lazily, so showing and filtering touch only what is visible.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "cclient.h"
#include "cdevicetree.h"
#include "cmyfilterproxymodel.h"
#include "cmyfiltertreeview.h"
#include "cinitlanguage.h"
#include "corsett_control.h"
#include "filterwidget.h"
#include "modalseam.h"
#include "benchsupport.h"
#include "testpaths.h"

namespace {

// 10 regions × 10 fleets × 100 devices gives 10,000 devices.
const int kTop = 10, kSub = 10, kDevicesPerSub = 100, kChannels = 8;

QByteArray organisation()
{
    QByteArray x;
    // The text built below runs to many megabytes, and reserving it up front avoids repeated
    // reallocation while it grows.
    x.reserve(24 * 1024 * 1024);
    x += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Organization grade=\"1\" id=\"1\">\n";
    // dev numbers the devices across all departments from 0 to 9,999, which keeps their ids,
    // addresses and codings unique.
    int dev = 0;
    // live view, playback and PTZ on every channel
    const QByteArray rights = "9001:1,2,3,4,5,6,7,8$9002:1,2,3,4,5,6,7,8$9003:1,2,3,4,5,6,7,8";
    for (int t = 0; t < kTop; ++t) {
        // Regions take ids 2 to 11 and fleets take 100 to 199, so no department id repeats.
        x += "<Department id=\"" + QByteArray::number(t + 2) + "\" type=\"0\" name=\"Region " + QByteArray::number(t)
             + "\" coding=\"" + QByteArray::number(1000 + t) + "\">\n";
        for (int s = 0; s < kSub; ++s) {
            x += "<Department id=\"" + QByteArray::number(100 + t * kSub + s) + "\" type=\"1\" name=\"Fleet "
                 + QByteArray::number(s) + "\" coding=\"" + QByteArray::number(100000 + t * kSub + s) + "\">\n";
            for (int d = 0; d < kDevicesPerSub; ++d, ++dev) {
                const QByteArray id = "D" + QByteArray::number(100000 + dev);
                x += "<Device id=\"" + id + "\" type=\"1\" model=\"MDVR-8\" manufacturer=\"1\" ip=\"10."
                     + QByteArray::number(dev / 256 % 256) + "." + QByteArray::number(dev % 256) + ".1\" title=\"Bus "
                     + QByteArray::number(dev) + "\" desc=\"\" channel=\"8\" alert=\"0\" alertout=\"0\" port=\"9001\" coding=\""
                     + QByteArray::number(10000000 + dev) + "\" typeid=\"1\" rights=\"" + rights + "\">\n";
                for (int c = 1; c <= kChannels; ++c)
                    x += "<Channel num=\"" + QByteArray::number(c) + "\" type=\"0\" id=\"" + id + "C0"
                         + QByteArray::number(c) + "\" camera=\"cam\" title=\"Camera " + QByteArray::number(c) + "\"/>\n";
                x += "</Device>\n";
            }
            x += "</Department>\n";
        }
        x += "</Department>\n";
    }
    x += "</Organization>\n";
    return x;
}

// The copy is recursive and returns false at the first entry that cannot be copied, including a
// target file that already exists, since QFile::copy does not overwrite.
bool copyDir(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    for (const QFileInfo &fi : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = to + "/" + fi.fileName();
        if (fi.isDir()) {
            if (!copyDir(fi.filePath(), target))
                return false;
        } else if (!QFile::copy(fi.filePath(), target)) {
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
    QTemporaryDir dir;
    // The demo data goes into a temporary directory, so the large organisation replaces
    // organization.xml only in the copy.
    const QString demo = dir.path() + "/demo-server";
    if (!copyDir(clienttest::appDir("/demo-server"), demo)) {
        std::fprintf(stderr, "no demo data\n");
        return 1;
    }
    QFile org(demo + "/organization.xml");
    if (!org.open(QIODevice::WriteOnly | QIODevice::Truncate) || org.write(organisation()) < 0)
        return 1;
    org.close();
    CInitLanguage::instance()->init(clienttest::appDir());
    CorsettControl::setDemoDir(demo);
    CorsettControl::reset();
    CorsettControl::setScheduleEnabled(false);
    CClient *client = CClient::instance();
    client->init();
    if (!bench::loginToDemo(client, false))
        return 1;

    QElapsedTimer clock;
    clock.start();
    // built covers only the constructor, where the organisation is read and the models are filled.
    CDeviceTree tree;
    const double built = clock.nsecsElapsed() / 1e6;
    tree.resize(300, 800);
    clock.restart();
    // shown covers show, the wait for the window to be exposed and one round of pending events, so
    // layout and painting are included.
    tree.show();
    if (!QTest::qWaitForWindowExposed(&tree)) {
        std::fprintf(stderr, "the tree was not shown\n");
        return 1;
    }
    QApplication::processEvents();
    const double shown = clock.nsecsElapsed() / 1e6;
    int loadedRows = 0;
    {
        QAbstractItemModel *m = tree.view()->filterProxy()->sourceModel();
        // This is a depth-first walk with a stack over the source model behind the proxy, counting
        // every row it reports at each level; with lazy loading it gives the rows loaded so far,
        // which can be far fewer than the 90,110 of the full organisation.
        QList<QModelIndex> todo{QModelIndex()};
        while (!todo.isEmpty()) {
            const QModelIndex p = todo.takeLast();
            for (int i = 0; i < m->rowCount(p); ++i) {
                ++loadedRows;
                todo.append(m->index(i, 0, p));
            }
        }
    }
    // The line edit inside the search box receives the keystroke as typing would.
    QLineEdit *edit = tree.searchBox()->findChild<QLineEdit *>();
    clock.restart();
    QTest::keyClick(edit, Qt::Key_7);
    // Processing pending events lets the filtering, layout and painting that the key triggers run
    // inside the timed span.
    QApplication::processEvents();
    const double filtered = clock.nsecsElapsed() / 1e6;
    const QString pattern = tree.view()->filterProxy()->filterRegExp().pattern();
    int shownRows = 0;
    // indexBelow follows only expanded rows, so this counts the rows the view shows, not every row
    // that matches.
    for (QModelIndex r = tree.view()->model()->index(0, 0); r.isValid(); r = tree.view()->indexBelow(r))
        ++shownRows;
    clock.restart();
    // Backspace empties the field, which times the return to the unfiltered tree.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QApplication::processEvents();
    const double cleared = clock.nsecsElapsed() / 1e6;

    std::printf("live tree, %d devices x %d channels (%d rows in the model)\n", kTop * kSub * kDevicesPerSub, kChannels,
                kTop * kSub * kDevicesPerSub * (kChannels + 1) + kTop * (kSub + 1));
    std::printf("  built (organisation read, models filled): %8.1f ms\n", built);
    std::printf("  rows loaded at first show: %d\n", loadedRows);
    // Times of 200 ms or more are flagged in the output.
    std::printf("  first show (laid out and painted):        %8.1f ms%s\n", shown, shown < 200 ? "" : "  (over 200 ms)");
    std::printf("  filter keystroke \"7\":                     %8.1f ms%s\n", filtered,
                filtered < 200 ? "" : "  (over 200 ms)");
    std::printf("    (pattern \"%s\", %d rows shown after it)\n", qPrintable(pattern), shownRows);
    std::printf("  clearing the filter:                      %8.1f ms\n", cleared);
    CClient::release();
    return 0;
}
