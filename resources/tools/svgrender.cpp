// Renders one SVG drawing to a picture file (format from its suffix: png, ico) at the
// drawing's own size.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    // Exit code 2 means wrong usage; 1 means the SVG could not be read or the picture could not be
    // written.
    if (argc != 3) {
        std::fprintf(stderr, "usage: svgrender in.svg out.(png|ico)\n");
        return 2;
    }
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid()) {
        std::fprintf(stderr, "svgrender: cannot read %s\n", argv[1]);
        return 1;
    }
    // The image has the drawing's default size, and the renderer fills the whole painted image.
    // The transparent fill keeps areas the drawing leaves uncovered clear.
    QImage img(svg.defaultSize(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    svg.render(&p);
    p.end();
    const QString out = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(QFileInfo(out).absolutePath());
    // The lowercase suffix picks the image writer, and a name without a suffix gets png. An
    // unsupported format makes save fail, which exits with 1.
    const QByteArray format = QFileInfo(out).suffix().toLower().toLatin1();
    if (!img.save(out, format.isEmpty() ? "png" : format.constData())) {
        std::fprintf(stderr, "svgrender: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
