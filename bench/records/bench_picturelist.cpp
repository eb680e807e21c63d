// The local picture listing of the picture window over a folder of generated captures (300 by
// default, 1920 x 1080 JPEGs; the count may be given as the first argument): how long the
// listing holds the event loop, the longest pause of the event loop until every thumbnail is
// in, the time per picture, and the memory per picture while listed and after the list is
// emptied. For reference, the same run keeps a 1080 x 960 pixmap per picture, as thumbnails
// were kept before.
#include "cclient.h"
#include "clistwidgetuse.h"
#include "thumbnailreader.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <malloc.h>
#include <unistd.h>

namespace {

double residentMb()
{
    malloc_trim(0);
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

int iconsShown(const QListWidget *view)
{
    int n = 0;
    for (int row = 0; row < view->count(); ++row)
        n += view->item(row)->icon().isNull() ? 0 : 1;
    return n;
}

void writeCaptures(const QString &folder, int count)
{
    QImage image(1920, 1080, QImage::Format_RGB32);
    for (int i = 0; i < count; ++i) {
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 1920, 1080);
        gradient.setColorAt(0, QColor::fromHsv((i * 37) % 360, 200, 220));
        gradient.setColorAt(1, QColor::fromHsv((i * 37 + 120) % 360, 160, 90));
        painter.fillRect(image.rect(), gradient);
        painter.setPen(Qt::white);
        painter.setFont(QFont(QStringLiteral("Sans"), 64));
        painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Capture %1").arg(i));
        painter.end();
        image.save(QStringLiteral("%1/capture_%2.jpg").arg(folder).arg(i, 5, 10, QLatin1Char('0')), "JPG", 85);
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 300;
    QTemporaryDir folder;
    writeCaptures(folder.path(), count);
    CClient::instance()->localSettings().PicPath = folder.path();

    CListWidgetUse list;
    list.resize(1200, 800);
    list.show();
    QApplication::processEvents();
    const double before = residentMb();

    // The longest the event loop waits between two turns while the thumbnails come.
    QElapsedTimer sinceTurn;
    qint64 longestPause = 0;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestPause = qMax(longestPause, sinceTurn.restart());
    });

    QElapsedTimer clock;
    clock.start();
    list.loadLocalPictures();
    const qint64 listed = clock.elapsed();
    sinceTurn.start();
    ticker.start();
    while (iconsShown(list.listView()) < count && clock.elapsed() < 600000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    const qint64 allIn = clock.elapsed();
    const bool complete = iconsShown(list.listView()) == count;
    ticker.stop();
    QApplication::processEvents();
    const double listedMb = residentMb();
    list.clearPictures();
    QApplication::processEvents();
    const double clearedMb = residentMb();

    // Reference: a 1080 x 960 pixmap kept per picture, read on this thread.
    QList<QPixmap> kept;
    const double referenceBefore = residentMb();
    clock.restart();
    for (int i = 0; i < count; ++i) {
        QPixmap pixmap(QStringLiteral("%1/capture_%2.jpg").arg(folder.path()).arg(i, 5, 10, QLatin1Char('0')));
        kept << pixmap.scaled(1080, 960, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    const qint64 referenceMs = clock.elapsed();
    const double referenceMb = residentMb() - referenceBefore;
    kept.clear();

    std::printf("pictures: %d (1920 x 1080 JPEG), thumbnails %d x %d\n", count, list.thumbnailSize().width(),
                list.thumbnailSize().height());
    std::printf("listing holds the event loop: %lld ms; longest pause of the event loop afterwards: %lld ms\n",
                static_cast<long long>(listed), static_cast<long long>(longestPause));
    std::printf("all thumbnails in: %lld ms, %.2f ms per picture\n", static_cast<long long>(allIn),
                double(allIn) / count);
    std::printf("memory while listed: %.1f MB, %.3f MB per picture; after the list is emptied: %+.1f MB\n",
                listedMb - before, (listedMb - before) / count, clearedMb - before);
    std::printf("reference, a 1080 x 960 pixmap per picture on the GUI thread: %lld ms (%.2f ms per picture), "
                "%.1f MB (%.3f MB per picture)\n",
                static_cast<long long>(referenceMs), double(referenceMs) / count, referenceMb, referenceMb / count);
    return complete ? 0 : 1;
}
