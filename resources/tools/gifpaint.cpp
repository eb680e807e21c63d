// Paints the skin's animated busy picture and writes it as a looping GIF:
//   gifpaint out.gif
// A ring of twelve dots whose bright spot turns one step per frame.
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QVector>
#include <QtMath>
#include <cstdio>

namespace {

const int kSize = 64;
const int kFrames = 12;
const int kDelayCs = 8; // hundredths of a second per frame

// Index 0 is transparent; the rest run from dim to bright.
QVector<QRgb> palette()
{
    QVector<QRgb> p(16);
    p[0] = qRgb(0, 0, 0);
    for (int i = 1; i < 16; ++i) {
        const double t = (i - 1) / 14.0;
        p[i] = qRgb(int(60 + t * (90 - 60)), int(80 + t * (170 - 80)), int(100 + t * (240 - 100)));
    }
    return p;
}

QImage frame(int n)
{
    QImage img(kSize, kSize, QImage::Format_Indexed8);
    img.setColorTable(palette());
    img.fill(0);
    QImage rgb(kSize, kSize, QImage::Format_ARGB32);
    rgb.fill(Qt::transparent);
    QPainter p(&rgb);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 12; ++i) {
        const int age = (n - i + 12) % 12; // 0 = brightest
        const int idx = qMax(1, 15 - age * 14 / 11);
        p.setBrush(QColor(palette()[idx]));
        const double a = i * 2 * M_PI / 12;
        const QPointF c(kSize / 2 + 22 * qSin(a), kSize / 2 - 22 * qCos(a));
        const double r = 3.5 + (11 - age) * 0.25;
        p.drawEllipse(c, r, r);
    }
    p.end();
    // Map each painted pixel back to its palette entry (painting is without antialiasing).
    const QVector<QRgb> pal = palette();
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const QRgb c = rgb.pixel(x, y);
            if (qAlpha(c) < 128)
                continue;
            int best = 1, dist = INT_MAX;
            for (int k = 1; k < 16; ++k) {
                const int d = qAbs(qRed(c) - qRed(pal[k])) + qAbs(qGreen(c) - qGreen(pal[k]))
                    + qAbs(qBlue(c) - qBlue(pal[k]));
                if (d < dist) {
                    dist = d;
                    best = k;
                }
            }
            img.setPixel(x, y, uint(best));
        }
    }
    return img;
}

void put16(QByteArray &out, int v)
{
    out.append(char(v & 0xff));
    out.append(char((v >> 8) & 0xff));
}

// LZW data with a clear code before the table would widen the codes: every code stays 5 bits.
QByteArray lzw(const QImage &img)
{
    const int minCode = 4, clear = 1 << minCode, eoi = clear + 1, width = minCode + 1;
    QByteArray bytes;
    quint32 acc = 0;
    int bits = 0;
    auto emitCode = [&](int code) {
        acc |= quint32(code) << bits;
        bits += width;
        while (bits >= 8) {
            bytes.append(char(acc & 0xff));
            acc >>= 8;
            bits -= 8;
        }
    };
    int run = 0;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            if (run == 0)
                emitCode(clear);
            emitCode(img.pixelIndex(x, y));
            run = (run + 1) % 12;
        }
    }
    emitCode(eoi);
    if (bits > 0)
        bytes.append(char(acc & 0xff));
    QByteArray out;
    out.append(char(minCode));
    for (int i = 0; i < bytes.size(); i += 255) {
        const QByteArray chunk = bytes.mid(i, 255);
        out.append(char(chunk.size()));
        out.append(chunk);
    }
    out.append(char(0));
    return out;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: gifpaint out.gif\n");
        return 2;
    }
    QByteArray gif("GIF89a");
    put16(gif, kSize);
    put16(gif, kSize);
    gif.append(char(0xF3)); // global table of 16 colours
    gif.append(char(0));
    gif.append(char(0));
    for (QRgb c : palette()) {
        gif.append(char(qRed(c)));
        gif.append(char(qGreen(c)));
        gif.append(char(qBlue(c)));
    }
    gif.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01", 16);
    put16(gif, 0); // loop for ever
    gif.append(char(0));
    for (int n = 0; n < kFrames; ++n) {
        gif.append("\x21\xF9\x04", 3);
        gif.append(char((2 << 2) | 1)); // restore to background, transparent index
        put16(gif, kDelayCs);
        gif.append(char(0));
        gif.append(char(0));
        gif.append(char(0x2C));
        put16(gif, 0);
        put16(gif, 0);
        put16(gif, kSize);
        put16(gif, kSize);
        gif.append(char(0));
        gif.append(lzw(frame(n)));
    }
    gif.append(char(0x3B));

    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(QFileInfo(out).absolutePath());
    QFile f(out);
    if (!f.open(QIODevice::WriteOnly) || f.write(gif) != gif.size()) {
        std::fprintf(stderr, "gifpaint: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
