// The fisheye library: a generated fisheye picture of a grid of straight lines, dewarped into a
// panorama in a real OpenGL context, against the panorama computed here from the lens formula;
// and the state side (touch, rectangles, bad input) that needs no context.
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QtMath>
#include <atomic>
#include <cmath>

#include "lumavik.h"
#include "lumavik_control.h"

namespace {

// A scene of vertical lines every 30 degrees of azimuth and horizontal lines every 15 degrees
// of elevation, white on sectors coloured by azimuth.
QRgb scene(double phi, double e)
{
    // Adding 720 before fmod puts any azimuth down to −720° into [0, 360). Multiplying the azimuth
    // gap by cos(e) measures it along the circle of that elevation. Lines are within 1.6° of a
    // multiple. For example, a = 100 is 10 from 90, is not on a line at e = 0, and falls in sector
    // int(100/90) = 1, which is green.
    const double deg = 180.0 / M_PI;
    double a = std::fmod(phi * deg + 720.0, 360.0);
    const double el = e * deg;
    const double da = std::abs(a - 30.0 * std::round(a / 30.0)) * std::cos(e);
    const double de = std::abs(el - 15.0 * std::round(el / 15.0));
    if (da < 1.6 || de < 1.6)
        return qRgb(255, 255, 255);
    static const QRgb sectors[4] = {qRgb(200, 40, 40), qRgb(40, 160, 60), qRgb(50, 70, 200), qRgb(190, 170, 30)};
    return sectors[int(a / 90.0) % 4];
}

// mount selects the world-to-camera mapping, and model selects the radius-to-angle formula in
// fisheyePicture. The centre, radius and rotation are in picture pixels and degrees.
struct Lens
{
    int mount;  // 0 ceiling, 1 wall, 2 floor
    int model;  // 0 equidistant, 1 equisolid
    double cx, cy, radius, fovDeg, rotDeg;
};

// World direction to camera frame and back, by mount (x east, y north, z up).
QVector3D toCamera(int mount, const QVector3D &d)
{
    // toWorld undoes toCamera for each mount. For a wall, (x, y, z) goes to (x, −z, y) and back to
    // (x, y, z).
    if (mount == 1)
        return QVector3D(d.x(), -d.z(), d.y());
    if (mount == 2)
        return d;
    return QVector3D(d.x(), -d.y(), -d.z());
}

QVector3D toWorld(int mount, const QVector3D &c)
{
    if (mount == 1)
        return QVector3D(c.x(), c.z(), -c.y());
    if (mount == 2)
        return c;
    return QVector3D(c.x(), -c.y(), -c.z());
}

// The fisheye picture the lens takes of the scene.
QImage fisheyePicture(const Lens &lens, int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::black);
    const double half = qDegreesToRadians(lens.fovDeg) / 2, rot = qDegreesToRadians(lens.rotDeg);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Pixel centres at +0.5. r is the distance from the lens centre in units of the
            // radius; pixels outside r = 1 stay black.
            const double dx = x + 0.5 - lens.cx, dy = y + 0.5 - lens.cy;
            const double r = std::hypot(dx, dy) / lens.radius;
            if (r > 1.0)
                continue;
            // Both formulas give half the field of view at r = 1. For example, at r = 0.5 and
            // 180°, equidistant gives 45°.
            const double theta = lens.model == 1 ? 2 * std::asin(r * std::sin(half / 2)) : r * half;
            const double psi = std::atan2(dy, dx) - rot;
            const QVector3D c(std::sin(theta) * std::cos(psi), std::sin(theta) * std::sin(psi), std::cos(theta));
            const QVector3D d = toWorld(lens.mount, c);
            img.setPixel(x, y, scene(std::atan2(d.y(), d.x()), std::asin(qBound(-1.0f, d.z(), 1.0f))));
        }
    return img;
}

QByteArray toYuv420(const QImage &img)
{
    const int w = img.width(), h = img.height();
    QByteArray out(w * h * 3 / 2, '\0');
    uchar *y = reinterpret_cast<uchar *>(out.data()), *u = y + w * h, *v = u + w * h / 4;
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) {
            const QRgb p = img.pixel(col, row);
            const double r = qRed(p), g = qGreen(p), b = qBlue(p);
            // BT.601 studio-range Y, U and V, rounded and clamped. Each 2×2 block takes its chroma
            // from its top-left pixel. A 512 × 512 picture yields 512·512·3/2 = 393,216 bytes: the
            // Y plane, then U, then V.
            y[row * w + col] = uchar(qBound(0.0, 16 + 0.257 * r + 0.504 * g + 0.098 * b + 0.5, 255.0));
            if (row % 2 == 0 && col % 2 == 0) {
                u[(row / 2) * (w / 2) + col / 2] = uchar(qBound(0.0, 128 - 0.148 * r - 0.291 * g + 0.439 * b + 0.5, 255.0));
                v[(row / 2) * (w / 2) + col / 2] = uchar(qBound(0.0, 128 + 0.439 * r - 0.368 * g - 0.071 * b + 0.5, 255.0));
            }
        }
    return out;
}

// Azimuth and elevation of a panorama pixel centre, by mount.
void panoramaAngles(int mount, double u, double v, double *phi, double *e)
{
    // u and v run over (0, 1). A wall spans 180° of azimuth and elevations from +45° down to −45°;
    // the floor goes from 80° up to 0, and the ceiling from 0 to −80°.
    if (mount == 1) {
        *phi = M_PI * u;
        *e = qDegreesToRadians(45.0 - 90.0 * v);
    } else if (mount == 2) {
        *phi = 2 * M_PI * u;
        *e = qDegreesToRadians(80.0 * (1 - v));
    } else {
        *phi = 2 * M_PI * u;
        *e = qDegreesToRadians(-80.0 * v);
    }
}

int colourDistance(QRgb a, QRgb b)
{
    // The sum of the three channel gaps, from 0 to 765.
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// Creates a renderer on construction and releases it on destruction, so every test path frees it.
struct Handle
{
    LumavikHandle h = nullptr;
    Handle() { Lumavik_Create(&h); }
    ~Handle() { Lumavik_Release(h); }
};

} // namespace

class TestDewarp : public QObject
{
    Q_OBJECT

    QOffscreenSurface surface;
    QOpenGLContext context;
    // Fed to the library as its clock in initTestCase. Tests advance it by hand to drive fling
    // decay and rectangle expiry.
    qint64 clockMs = 0;

private slots:
    void initTestCase()
    {
        surface.create();
        QVERIFY(context.create());
        QVERIFY(context.makeCurrent(&surface));
        // The context must be current on the surface before the GL functions are loaded.
        QVERIFY(LumavikControl::loadGlFunctions());
        LumavikControl::setClock([this] { return clockMs; });
    }
    void cleanupTestCase()
    {
        // Clears the clock before the context is released.
        LumavikControl::setClock({});
        context.doneCurrent();
    }

    void panoramaOfGrid_data()
    {
        QTest::addColumn<int>("mount");
        QTest::addColumn<int>("model");
        QTest::addColumn<QVector<double>>("geometry"); // cx, cy, radius, fov, rotation
        QTest::newRow("ceiling, equidistant") << 0 << 0 << QVector<double>{256, 256, 250, 180, 0};
        QTest::newRow("ceiling, equisolid") << 0 << 1 << QVector<double>{256, 256, 250, 180, 0};
        QTest::newRow("ceiling, off centre, 190 degrees, turned")
            << 0 << 0 << QVector<double>{246, 266, 236, 190, 30};
        QTest::newRow("wall") << 1 << 0 << QVector<double>{256, 256, 250, 180, 0};
        QTest::newRow("floor") << 2 << 1 << QVector<double>{256, 256, 250, 180, 0};
    }
    void panoramaOfGrid()
    {
        QFETCH(int, mount);
        QFETCH(int, model);
        QFETCH(QVector<double>, geometry);
        const Lens lens{mount, model, geometry[0], geometry[1], geometry[2], geometry[3], geometry[4]};
        const QByteArray yuv = toYuv420(fisheyePicture(lens, 512, 512));

        const int W = 720, H = 200;
        // Binding the framebuffer first makes Drawself render into it, so toImage reads the
        // panorama back.
        QOpenGLFramebufferObject fbo(W, H);
        QVERIFY(fbo.bind());
        Handle r;
        QCOMPARE(Lumavik_Prepare(r.h), 0);
        QCOMPARE(Lumavik_Init(r.h, W, H), 0);
        QCOMPARE(Lumavik_SetType(r.h, model), 0);
        QCOMPARE(Lumavik_SetCameraMount(r.h, mount), 0);
        QCOMPARE(Lumavik_SetShape(r.h, 3), 0);
        // The table's geometry is all whole numbers, so the int casts lose nothing.
        QCOMPARE(Lumavik_SetFecParams(r.h, int(lens.cx), int(lens.cy), int(lens.radius), int(lens.fovDeg),
                                      int(lens.rotDeg)),
                 0);
        QCOMPARE(Lumavik_SetYUV420PTexture(r.h, reinterpret_cast<const uchar *>(yuv.constData()), yuv.size(), 512, 512),
                 0);
        QCOMPARE(Lumavik_Drawself(r.h), 0);
        const QImage shot = fbo.toImage().convertToFormat(QImage::Format_RGB32);
        fbo.release();

        int compared = 0, wrong = 0, lines = 0, linesSeen = 0;
        // Every second pixel each way gives 360 × 100 = 36,000 samples.
        for (int y = 0; y < H; y += 2)
            for (int x = 0; x < W; x += 2) {
                double phi, e;
                panoramaAngles(mount, (x + 0.5) / W, (y + 0.5) / H, &phi, &e);
                const QVector3D c = toCamera(mount, QVector3D(std::cos(e) * std::cos(phi), std::cos(e) * std::sin(phi), std::sin(e)));
                // Samples within 0.02 rad of the lens rim are skipped, because the reference there
                // would rest on the black outside the circle.
                if (std::acos(qBound(-1.0f, c.z(), 1.0f)) > qDegreesToRadians(lens.fovDeg) / 2 - 0.02)
                    continue; // at or beyond the rim of the lens
                const QRgb want = scene(phi, e);
                const QRgb got = shot.pixel(x, y);
                ++compared;
                if (colourDistance(want, got) > 150)
                    ++wrong;
                if (want == qRgb(255, 255, 255)) {
                    ++lines;
                    if (qGray(got) > 150)
                        ++linesSeen;
                }
            }
        // At least 18,000 of the 36,000 samples, since W·H/8 is 18,000, must lie inside the lens.
        QVERIFY(compared > W * H / 8);
        // sampling blurs the edges of the lines a little; everything else matches the formula
        QVERIFY2(wrong < compared / 12, qPrintable(QString("%1 of %2 pixels differ").arg(wrong).arg(compared)));
        // White is counted as seen when its grey exceeds 150, in more than three quarters of the
        // line samples.
        QVERIFY2(linesSeen > lines * 3 / 4, qPrintable(QString("%1 of %2 line pixels").arg(linesSeen).arg(lines)));
    }

    void shapesFillTheirViews_data()
    {
        QTest::addColumn<int>("shape");
        QTest::addColumn<int>("views");
        QTest::newRow("circle") << 0 << 1;
        QTest::newRow("split panorama") << 4 << 2;
        QTest::newRow("four views") << 7 << 4;
        QTest::newRow("circle and five views") << 8 << 6;
        QTest::newRow("three views") << 10 << 3;
    }
    void shapesFillTheirViews()
    {
        // a grey frame: every view of the shape shows grey at its centre
        QFETCH(int, shape);
        QFETCH(int, views);
        // Luma 140 with neutral chroma 128. Studio range maps 140 to about (140 − 16)·255/219 ≈
        // 144, the grey expected at each view's centre.
        QByteArray yuv(256 * 256 * 3 / 2, char(128));
        memset(yuv.data(), 140, 256 * 256);
        QOpenGLFramebufferObject fbo(300, 200);
        QVERIFY(fbo.bind());
        Handle r;
        Lumavik_Prepare(r.h);
        Lumavik_Init(r.h, 300, 200);
        Lumavik_SetShape(r.h, shape);
        Lumavik_SetYUV420PTexture(r.h, reinterpret_cast<const uchar *>(yuv.constData()), yuv.size(), 256, 256);
        QCOMPARE(Lumavik_Drawself(r.h), 0);
        const QImage shot = fbo.toImage();
        fbo.release();
        const auto vs = LumavikControl::views(r.h);
        QCOMPARE(int(vs.size()), views);
        for (const LumavikControl::View &v : vs) {
            // View rectangles are fractions of the target, so their centres are scaled by 300 ×
            // 200.
            const QRgb p = shot.pixel(int((v.x + v.w / 2) * 300), int((v.y + v.h / 2) * 200));
            QVERIFY2(qAbs(qGray(p) - 144) < 20, qPrintable(QString::number(qGray(p))));
        }
    }

    void touchMovesTheViewUnderIt()
    {
        Handle r;
        Lumavik_Init(r.h, 400, 400);
        Lumavik_SetShape(r.h, 7); // 2 x 2 perspective views
        const auto before = LumavikControl::views(r.h);
        // In a 400 × 400 target split 2 × 2, only view 3 changes. A 40-pixel move pans it by 40 ×
        // zoom / 200, with 200 the view's width, and the pinch divides its zoom by 1.06.
        Lumavik_OnTouchDown(r.h, 300, 300);
        Lumavik_OnTouchMove(r.h, 340, 300);
        Lumavik_OnTouchPinchScale(r.h, 1.06f);
        Lumavik_OnTouchUp(r.h, 340, 300);
        const auto after = LumavikControl::views(r.h);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(after[i].pan, before[i].pan);
            QCOMPARE(after[i].zoom, before[i].zoom);
        }
        QVERIFY(qAbs(after[3].pan - (before[3].pan + 40 * before[3].zoom / 200)) < 1e-4);
        QVERIFY(qAbs(after[3].zoom - before[3].zoom / 1.06f) < 1e-4);
    }

    void flingSlowsDownAndStops()
    {
        Handle r;
        Lumavik_Init(r.h, 400, 300);
        Lumavik_SetShape(r.h, 3);
        clockMs = 1000;
        Lumavik_OnTouchDown(r.h, 100, 100);
        // Forty draws 50 ms apart cover two seconds of fake time. The pan must grow, its steps
        // must shrink, and the last two must be equal.
        Lumavik_OnTouchFling(r.h, -400, 0);
        const float start = LumavikControl::views(r.h)[0].pan;
        QList<float> pans;
        for (int i = 0; i < 40; ++i) {
            clockMs += 50;
            Lumavik_Drawself(r.h); // no context: the views move all the same
            pans << LumavikControl::views(r.h)[0].pan;
        }
        QVERIFY(pans.first() > start); // dragging left turns the panorama on
        QVERIFY(pans[1] - pans[0] > pans[10] - pans[9]);
        QCOMPARE(pans.last(), pans[pans.size() - 2]); // came to rest
    }

    void rectangleSets()
    {
        Handle r;
        clockMs = 5000;
        // With the last pair as the reference, (4096, 8192) and (2048, 0) over 8192 become {0.25,
        // 0, 0.5, 1}. A zero reference width is refused and adds nothing.
        QCOMPARE(Lumavik_DisplayRect(r.h, 4096, 8192, 2048, 0, 8192, 8192), 0);
        QCOMPARE(Lumavik_DisplayRect(r.h, 0, 0, 1, 1, 0, 8192), LUMAVIK_ERR_ARGUMENT);
        // a reversed rectangle is put in order
        QCOMPARE(LumavikControl::rects(r.h).at(0), (std::vector<float>{0.25f, 0.0f, 0.5f, 1.0f}));
        for (int i = 0; i < 10; ++i)
            Lumavik_DisplayRect(r.h, i, i, 100, 100, 8192, 8192);
        auto rects = LumavikControl::rects(r.h);
        // Ten more calls keep only the eight newest, i = 2 to 9, so the first rectangle and i = 0
        // and 1 are dropped.
        QCOMPARE(int(rects.size()), 8); // one set; the oldest went first
        QCOMPARE(rects.front()[0], 2 / 8192.0f);
        clockMs += 999;
        Lumavik_Drawself(r.h);
        QCOMPARE(int(LumavikControl::rects(r.h).size()), 8);
        // after a draw, the next rectangle starts a new set
        Lumavik_DisplayRect(r.h, 8, 8, 16, 16, 16, 16);
        QCOMPARE(LumavikControl::rects(r.h), (std::vector<std::vector<float>>{{0.5f, 0.5f, 1.0f, 1.0f}}));
        // a set that is not replaced goes after a second
        clockMs += 999;
        Lumavik_Drawself(r.h);
        QCOMPARE(int(LumavikControl::rects(r.h).size()), 1);
        clockMs += 1;
        Lumavik_Drawself(r.h);
        QVERIFY(LumavikControl::rects(r.h).empty());
    }

    void badFramesAreRefused_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("data");
        QTest::addColumn<int>("result");
        QTest::newRow("whole frame") << 64 * 48 * 3 / 2 << 64 << 48 << true << 0;
        // For 5 × 3, luma 15 plus chroma rounded up to 3 × 2 in each of two planes is 27 bytes,
        // accepted. 5·3·3/2 = 22 is refused.
        QTest::newRow("odd sides, rounded-up chroma") << 5 * 3 + 2 * 3 * 2 << 5 << 3 << true << 0;
        QTest::newRow("odd sides, half-size chroma") << 5 * 3 * 3 / 2 << 5 << 3 << true << LUMAVIK_ERR_ARGUMENT;
        QTest::newRow("one byte short") << 64 * 48 * 3 / 2 - 1 << 64 << 48 << true << LUMAVIK_ERR_ARGUMENT;
        QTest::newRow("no data") << 64 * 48 * 3 / 2 << 64 << 48 << false << LUMAVIK_ERR_ARGUMENT;
        QTest::newRow("zero width") << 100 << 0 << 48 << true << LUMAVIK_ERR_ARGUMENT;
        QTest::newRow("negative height") << 100 << 64 << -2 << true << LUMAVIK_ERR_ARGUMENT;
        QTest::newRow("too wide") << 100 << 9000 << 2 << true << LUMAVIK_ERR_ARGUMENT;
    }
    void badFramesAreRefused()
    {
        QFETCH(int, size);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, data);
        QFETCH(int, result);
        Handle r;
        // qMax keeps the buffer size from going negative for rows with a negative size.
        const QByteArray bytes(qMax(size, 0), char(100));
        QCOMPARE(Lumavik_SetYUV420PTexture(r.h, data ? reinterpret_cast<const uchar *>(bytes.constData()) : nullptr,
                                           size, width, height),
                 result);
    }

    void unknownHandlesAreRefused()
    {
        LumavikHandle gone = nullptr;
        QCOMPARE(Lumavik_Create(&gone), 0);
        QCOMPARE(Lumavik_Release(gone), 0);
        QCOMPARE(Lumavik_Create(nullptr), LUMAVIK_ERR_ARGUMENT);
        // A released handle is refused like a null one by every call tried.
        for (LumavikHandle h : {LumavikHandle(nullptr), gone}) {
            QCOMPARE(Lumavik_Release(h), LUMAVIK_ERR_HANDLE);
            QCOMPARE(Lumavik_Drawself(h), LUMAVIK_ERR_HANDLE);
            QCOMPARE(Lumavik_SetShape(h, 3), LUMAVIK_ERR_HANDLE);
            QCOMPARE(Lumavik_GetShape(h), LUMAVIK_ERR_HANDLE);
            QCOMPARE(Lumavik_OnTouchPinchScale(h, 1.06f), LUMAVIK_ERR_HANDLE);
        }
        Handle r;
        // Shape 11 lies past the shapes 0 to 10 used here, and a mount of -1, a zero pinch and a
        // null attribute value are refused too. A fresh renderer's shape is 0.
        QCOMPARE(Lumavik_SetShape(r.h, 11), LUMAVIK_ERR_ARGUMENT);
        QCOMPARE(Lumavik_SetCameraMount(r.h, -1), LUMAVIK_ERR_ARGUMENT);
        QCOMPARE(Lumavik_OnTouchPinchScale(r.h, 0), LUMAVIK_ERR_ARGUMENT);
        QCOMPARE(Lumavik_SetAttribute(r.h, "PLATFORM", nullptr), LUMAVIK_ERR_ARGUMENT);
        QCOMPARE(Lumavik_GetShape(r.h), 0);
    }

    // A scripted refusal answers the next call on a live handle and leaves the renderer as it was.
    void scriptedRefusals_data()
    {
        QTest::addColumn<QString>("function");
        QTest::newRow("mount") << "Lumavik_SetCameraMount";
        QTest::newRow("shape") << "Lumavik_SetShape";
        QTest::newRow("release") << "Lumavik_Release";
    }
    void scriptedRefusals()
    {
        QFETCH(QString, function);
        const std::string f = function.toStdString();
        Handle r;
        const int before = LumavikControl::liveRenderers();
        // a call on a handle that is gone takes no scripted answer
        LumavikHandle gone = nullptr;
        QCOMPARE(Lumavik_Create(&gone), 0);
        QCOMPARE(Lumavik_Release(gone), 0);
        // The scripted -7 is not taken by the call on the released handle. It answers the live
        // handle's next call, and mount, shape, view count and renderer count must stay unchanged.
        LumavikControl::scriptResult(f, -7);
        const auto call = [&f](LumavikHandle h) {
            return f == "Lumavik_SetCameraMount" ? Lumavik_SetCameraMount(h, 1)
                   : f == "Lumavik_SetShape"     ? Lumavik_SetShape(h, 3)
                                                 : Lumavik_Release(h);
        };
        QCOMPARE(call(gone), LUMAVIK_ERR_HANDLE);
        QCOMPARE(call(r.h), -7);
        QCOMPARE(Lumavik_GetCameraMount(r.h), 0);
        QCOMPARE(Lumavik_GetShape(r.h), 0);
        QCOMPARE(LumavikControl::views(r.h).size(), size_t(1));
        QCOMPARE(LumavikControl::liveRenderers(), before);
        // the next call does its work
        if (f == "Lumavik_Release") {
            QCOMPARE(call(r.h), 0);
            QCOMPARE(LumavikControl::liveRenderers(), before - 1);
            // The release really freed the renderer, so r gets a new one for Handle's destructor
            // to release.
            QCOMPARE(Lumavik_Create(&r.h), 0);
        } else {
            QCOMPARE(call(r.h), 0);
            QCOMPARE(f == "Lumavik_SetShape" ? Lumavik_GetShape(r.h) : Lumavik_GetCameraMount(r.h), f == "Lumavik_SetShape" ? 3 : 1);
        }
    }

    void framesFromManyThreads()
    {
        // frames and touches from other threads while this one draws
        QOpenGLFramebufferObject fbo(200, 150);
        QVERIFY(fbo.bind());
        Handle r;
        Lumavik_Prepare(r.h);
        Lumavik_Init(r.h, 200, 150);
        std::atomic<bool> done{false};
        QVector<QThread *> threads;
        for (int t = 0; t < 3; ++t) {
            threads << QThread::create([&r, &done, t] {
                // Each thread fills its frame with its own value. Shapes go through 0, 3 and 6.
                QByteArray frame(96 * 64 * 3 / 2, char(60 + t * 40));
                while (!done) {
                    Lumavik_SetYUV420PTexture(r.h, reinterpret_cast<const uchar *>(frame.constData()), frame.size(), 96, 64);
                    Lumavik_OnTouchDown(r.h, 10, 10);
                    Lumavik_OnTouchMove(r.h, 20, 12);
                    Lumavik_SetShape(r.h, (t * 3) % 11);
                }
            });
            threads.last()->start();
        }
        for (int i = 0; i < 60; ++i)
            QCOMPARE(Lumavik_Drawself(r.h), 0);
        done = true;
        for (QThread *t : threads) {
            // Each thread is waited for after done is set and only then deleted, since the threads
            // use r and done.
            t->wait();
            delete t;
        }
        fbo.release();
    }
};

QTEST_MAIN(TestDewarp)
#include "tst_dewarp.moc"
