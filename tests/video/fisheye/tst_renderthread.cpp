// The fisheye render thread against the real fisheye library in a real window under X: the
// commands that lens and rectangle records set off, the mouse and tool-strip input, frames, and
// stopping in every state.
#include <QFrame>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QScopeGuard>
#include <QScreen>

#include "cinitlanguage.h"
#include "copenglthread.h"
#include "fancymessagebox.h"
#include "lumavik_control.h"
#include "qsubwidget.h"
#include "queuedspy.h"

namespace {

const int CmdRectsCode = COpenGLThread::CmdRects;

// A wait for the render thread's work: it ends as soon as the work is done, and leaves room for
// a loaded machine or the thread checker's build (the renderer's start alone took over 5 s there).
const int kRenderWorkMs = 30000;

QByteArray lensRecord(int lensType, QVector<int> params = {0, 0, 0, 0, 0})
{
    QByteArray r(24, '\0');
    r[1] = char(qint8(lensType));
    for (int i = 0; i < 5; ++i) {
        r[2 + 2 * i] = char(params[i] & 0xff);
        r[3 + 2 * i] = char((params[i] >> 8) & 0xff);
    }
    return r;
}

QByteArray rectRecord(int count, const QVector<QVector<int>> &rects)
{
    QByteArray r(64, '\0');
    r[1] = char(qint8(count));
    for (int i = 0; i < rects.size() && i < 7; ++i)
        for (int k = 0; k < 4; ++k) {
            r[4 + 8 * i + 2 * k] = char(rects[i][k] & 0xff);
            r[5 + 8 * i + 2 * k] = char((rects[i][k] >> 8) & 0xff);
        }
    return r;
}

QStringList callsOf(const std::string &function)
{
    QStringList out;
    for (const LumavikControl::Call &c : LumavikControl::calls(function)) {
        QStringList args;
        for (const std::string &a : c.args)
            args << QString::fromStdString(a);
        out << args.join(',');
    }
    return out;
}

QStringList functions()
{
    QStringList out;
    for (const LumavikControl::Call &c : LumavikControl::calls())
        if (c.function != "Lumavik_Drawself")
            out << QString::fromStdString(c.function);
    return out;
}

} // namespace

// A window with a native inner frame, as the video surface has.
struct NativeFrameWindow
{
    QWidget top;
    QFrame *inner;
    NativeFrameWindow()
    {
        top.resize(400, 300);
        inner = new QFrame(&top);
        inner->setGeometry(0, 0, 400, 300);
        inner->winId();
        top.show();
    }
    quintptr handle() const { return quintptr(inner->winId()); }
};

class TestRenderThread : public QObject
{
    Q_OBJECT

    NativeFrameWindow *w = nullptr;
    COpenGLThread *t = nullptr;

    // Starts the thread and waits for its first lens report, the last of the start's commands.
    void startRunning(int lensType = 2)
    {
        // The render thread emits on itself: the spy takes the report on the test's thread.
        clienttest::QueuedSignalSpy reported(t, &COpenGLThread::setVRFishType);
        const QByteArray lens = lensRecord(lensType, {256, 250, 240, 180, -15});
        t->inputInfoFrame(5, 0, 4, lens.constData(), lens.size());
        QTRY_VERIFY_WITH_TIMEOUT(t->hasRenderer(), kRenderWorkMs);
        QTRY_COMPARE_WITH_TIMEOUT(reported.count(), 1, kRenderWorkMs);
    }

private slots:
    void init()
    {
        LumavikControl::clearCalls();
        w = new NativeFrameWindow;
        QVERIFY(QTest::qWaitForWindowExposed(&w->top));
        t = new COpenGLThread(5, w->handle());
        t->Reset();
    }
    void cleanup()
    {
        // What a row scripted and left untaken is not answered in the next row.
        LumavikControl::clearScripts();
        LumavikControl::setDrawTime(0);
        delete t;
        t = nullptr;
        delete w;
        QCOMPARE(LumavikControl::liveRenderers(), 0);
    }

    void lensStartsTheRenderer_data()
    {
        QTest::addColumn<int>("lensType");
        QTest::addColumn<QStringList>("setTypes");
        QTest::newRow("lens 1") << 1 << QStringList();
        QTest::newRow("lens 2") << 2 << QStringList();
        QTest::newRow("lens 3 wants renderer type 1") << 3 << QStringList{"1"};
    }
    void lensStartsTheRenderer()
    {
        QFETCH(int, lensType);
        QFETCH(QStringList, setTypes);
        clienttest::QueuedSignalSpy fish(t, &COpenGLThread::setVRFishType);
        QVERIFY(!t->isRunning());
        const QByteArray lens = lensRecord(lensType, {256, 250, 240, 180, -15});
        t->inputInfoFrame(5, 0, 4, lens.constData(), lens.size());
        QVERIFY(t->isRunning());
        QTRY_COMPARE_WITH_TIMEOUT(fish.count(), 1, kRenderWorkMs);
        QCOMPARE(fish.first(), (QVariantList{lensType, 0, 0}));
        QCOMPARE(t->commandTrace(), (QList<int>{6, 0, 1, 4}));
        QCOMPARE(callsOf("Lumavik_SetAttribute"), QStringList{"PLATFORM,Windows"});
        QCOMPARE(callsOf("Lumavik_Init"), (QStringList{"400,300", "400,300"}));
        QCOMPARE(callsOf("Lumavik_SetType"), setTypes);
        QCOMPARE(callsOf("Lumavik_SetFecParams"), QStringList{"256,250,240,180,-15"});
        QCOMPARE(functions().mid(0, 4),
                 (QStringList{"Lumavik_Create", "Lumavik_SetAttribute", "Lumavik_Prepare", "Lumavik_Init"}));
        QCOMPARE(LumavikControl::calls("Lumavik_Prepare").front().result, 0);
        // every call of the library came from the render thread
        const auto all = LumavikControl::calls();
        for (const LumavikControl::Call &c : all) {
            QVERIFY(c.thread == all.front().thread);
            QVERIFY(c.thread != std::this_thread::get_id());
        }
        // a second lens record only applies the lens again
        t->inputInfoFrame(5, 0, 4, lens.constData(), lens.size());
        QTRY_COMPARE_WITH_TIMEOUT(fish.count(), 2, kRenderWorkMs);
        QCOMPARE(t->commandTrace(), (QList<int>{6, 0, 1, 4, 4}));
        QCOMPARE(LumavikControl::calls("Lumavik_Create").size(), size_t(1));
    }

    void lensRecordsThatStartNothing_data()
    {
        QTest::addColumn<int>("lensType");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("wndNo");
        QTest::newRow("no fisheye lens") << 0 << 24 << 5;
        QTest::newRow("negative lens type") << -1 << 24 << 5;
        QTest::newRow("short record") << 2 << 23 << 5;
        QTest::newRow("another window") << 2 << 24 << 6;
        QTest::newRow("negative window") << 2 << 24 << -1;
    }
    void lensRecordsThatStartNothing()
    {
        QFETCH(int, lensType);
        QFETCH(int, size);
        QFETCH(int, wndNo);
        const QByteArray lens = lensRecord(lensType);
        t->inputInfoFrame(wndNo, 0, 4, lens.constData(), size);
        QVERIFY(!t->isRunning());
        QVERIFY(LumavikControl::calls().empty());
    }

    void lensZeroStopsARunningThread()
    {
        startRunning();
        const QByteArray rects = rectRecord(1, {{1, 2, 3, 4}});
        t->inputInfoFrame(5, 0, 8, rects.constData(), rects.size());
        QTRY_COMPARE_WITH_TIMEOUT(callsOf("Lumavik_DisplayRect"), QStringList{"1,2,3,4,8192,8192"},
                                  kRenderWorkMs);
        const QByteArray off = lensRecord(0);
        t->inputInfoFrame(5, 0, 4, off.constData(), off.size());
        QVERIFY(!t->isRunning());
        QVERIFY(!t->hasRenderer());
        QCOMPARE(LumavikControl::calls("Lumavik_Release").size(), size_t(1));
        QCOMPARE(LumavikControl::liveRenderers(), 0);
        // a negative lens type neither starts nor stops; a new fisheye lens starts it again
        const QByteArray odd = lensRecord(-3);
        t->inputInfoFrame(5, 0, 4, odd.constData(), odd.size());
        QVERIFY(!t->isRunning());
        const int before = t->commandTrace().size();
        startRunning(1);
        QCOMPARE(LumavikControl::calls("Lumavik_Create").size(), size_t(2));
        // the lens records of the stopped thread left nothing queued ahead of the start's commands
        QCOMPARE(t->commandTrace().mid(before), (QList<int>{6, 0, 1, 4}));
        // the rectangles of the stream before the stop are not shown again
        QTest::qWait(50);
        QCOMPARE(t->commandTrace().count(5), 1); // the one of the first run
        QCOMPARE(callsOf("Lumavik_DisplayRect").size(), 1);
    }

    // The fisheye library will not make or prepare the renderer: nothing is drawn or set through
    // a handle it did not give, a handle it gave goes back at once, and the notice line says
    // why, once until a renderer is made again (a black window said nothing).
    void refusedRendererIsToldOnce_data()
    {
        QTest::addColumn<QString>("refused");
        QTest::addColumn<QStringList>("called");
        QTest::newRow("create refused") << "Lumavik_Create" << QStringList{"Lumavik_Create"};
        QTest::newRow("prepare refused")
            << "Lumavik_Prepare"
            << QStringList{"Lumavik_Create", "Lumavik_SetAttribute", "Lumavik_Prepare", "Lumavik_Release"};
    }
    void refusedRendererIsToldOnce()
    {
        QFETCH(QString, refused);
        QFETCH(QStringList, called);
        FancyMessageBox *notice = FancyMessageBox::instance();
        const QString told = CInitLanguage::text("Tip.Fisheye view not made: %1").arg(-3);
        const QByteArray lens = lensRecord(2);
        const QByteArray off = lensRecord(0);
        // A start of the thread refused as scripted, waited for to the library's last call of it.
        auto refusedStart = [&]() {
            LumavikControl::clearCalls();
            LumavikControl::scriptResult(refused.toStdString(), -3);
            t->inputInfoFrame(5, 0, 4, lens.constData(), lens.size());
            QVERIFY(t->isRunning());
            QTRY_COMPARE_WITH_TIMEOUT(functions(), called, kRenderWorkMs);
            // A frame, then a command the thread records: once it is recorded, the frame has had
            // its turn.
            const unsigned char frame[6] = {};
            t->inputFrame(5, frame, sizeof frame, 2, 2);
            const int marks = t->commandTrace().count(CmdRectsCode);
            const QByteArray rects = rectRecord(0, {});
            t->inputInfoFrame(5, 0, 8, rects.constData(), rects.size());
            QTRY_VERIFY_WITH_TIMEOUT(t->commandTrace().count(CmdRectsCode) > marks, kRenderWorkMs);
            QVERIFY(!t->hasRenderer());
            QCOMPARE(LumavikControl::liveRenderers(), 0);
            QCOMPARE(functions(), called);
        };
        notice->setText(QString());
        refusedStart();
        QVERIFY(LumavikControl::calls("Lumavik_Drawself").empty());
        QTRY_COMPARE_WITH_TIMEOUT(notice->text(), told, kRenderWorkMs);
        // Refused again: not told again.
        t->inputInfoFrame(5, 0, 4, off.constData(), off.size());
        QVERIFY(!t->isRunning());
        notice->setText(QString());
        refusedStart();
        QCOMPARE(LumavikControl::calls(refused.toStdString()).size(), size_t(1));
        // A notice is queued before the thread records its next command: it has come by now.
        QCoreApplication::processEvents();
        QCOMPARE(notice->text(), QString());
        // A renderer made again, then refused once more: told again.
        t->inputInfoFrame(5, 0, 4, off.constData(), off.size());
        startRunning();
        t->inputInfoFrame(5, 0, 4, off.constData(), off.size());
        refusedStart();
        QTRY_COMPARE_WITH_TIMEOUT(notice->text(), told, kRenderWorkMs);
    }

    // The fisheye library refuses to release the renderer at the window's close: it is asked
    // once more before the thread's context goes, the handle is used no more, and a renderer
    // still kept is told on the notice line. The release at the close runs however long the
    // thread takes to reach it (a draw under way, a loaded machine).
    void refusedReleaseIsAskedAgain_data()
    {
        QTest::addColumn<int>("refusals");
        QTest::addColumn<int>("drawMs"); // how long each draw takes; 0 at once
        QTest::newRow("refused once") << 1 << 0;
        QTest::newRow("refused twice") << 2 << 0;
        QTest::newRow("refused once, a long draw under way") << 1 << 500;
        QTest::newRow("refused twice, a long draw under way") << 2 << 500;
    }
    void refusedReleaseIsAskedAgain()
    {
        QFETCH(int, refusals);
        QFETCH(int, drawMs);
        startRunning();
        void *handle = t->rendererHandle();
        // A renderer the library kept goes at the row's end, whatever the row found, so that the
        // next row starts with none.
        const auto releaseKept = qScopeGuard([handle] {
            LumavikControl::clearScripts();
            if (LumavikControl::liveRenderers() == 0)
                return;
            QOffscreenSurface surface;
            surface.create();
            QOpenGLContext context;
            if (context.create() && context.makeCurrent(&surface)) {
                Lumavik_Release(handle);
                context.doneCurrent();
            }
        });
        FancyMessageBox *notice = FancyMessageBox::instance();
        notice->setText(QString());
        if (drawMs > 0) {
            LumavikControl::setDrawTime(drawMs);
            QTRY_COMPARE_WITH_TIMEOUT(LumavikControl::drawsWaiting(), 1, kRenderWorkMs);
        }
        LumavikControl::clearCalls();
        for (int i = 0; i < refusals; ++i)
            LumavikControl::scriptResult("Lumavik_Release", -4);
        delete t; // as the window's close does
        t = nullptr;
        std::vector<int> results;
        for (const LumavikControl::Call &c : LumavikControl::calls("Lumavik_Release"))
            results.push_back(c.result);
        QCOMPARE(results, refusals == 1 ? (std::vector<int>{-4, 0}) : (std::vector<int>{-4, -4}));
        const auto all = LumavikControl::calls();
        QCOMPARE(all.back().function, std::string("Lumavik_Release"));
        if (refusals == 1) {
            QCOMPARE(LumavikControl::liveRenderers(), 0);
            QCoreApplication::processEvents();
            QCOMPARE(notice->text(), QString());
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(notice->text(), CInitLanguage::text("Tip.Fisheye view not released: %1").arg(-4),
                                  kRenderWorkMs);
        QCOMPARE(LumavikControl::liveRenderers(), 1);
    }

    void rectangleRecords_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("size");
        QTest::addColumn<QStringList>("applied");
        const QStringList seven{"1,2,3,4,8192,8192",       "100,200,300,400,8192,8192", "8191,0,8192,65535,8192,8192",
                                "10,10,20,20,8192,8192",   "11,11,21,21,8192,8192",     "12,12,22,22,8192,8192",
                                "13,13,23,23,8192,8192"};
        QTest::newRow("two") << 2 << 64 << QStringList(seven.mid(0, 2));
        QTest::newRow("none") << 0 << 64 << QStringList();
        QTest::newRow("count above seven") << 100 << 64 << seven;
        QTest::newRow("negative count") << -2 << 64 << QStringList();
        QTest::newRow("short record") << 2 << 63 << QStringList();
    }
    void rectangleRecords()
    {
        QFETCH(int, count);
        QFETCH(int, size);
        QFETCH(QStringList, applied);
        const QByteArray rects = rectRecord(count, {{1, 2, 3, 4}, {100, 200, 300, 400}, {8191, 0, 8192, 65535},
                                                    {10, 10, 20, 20}, {11, 11, 21, 21}, {12, 12, 22, 22},
                                                    {13, 13, 23, 23}});
        // stored while stopped, applied once the thread has started and the lens is set
        t->inputInfoFrame(5, 0, 8, rects.constData(), size);
        startRunning();
        if (size >= 64) {
            QTRY_COMPARE_WITH_TIMEOUT(t->commandTrace(), (QList<int>{6, 0, 1, 4, 5}), kRenderWorkMs);
        } else {
            QTest::qWait(50);
            QCOMPARE(t->commandTrace(), (QList<int>{6, 0, 1, 4}));
        }
        // the trace takes the command before the thread has called the library
        QTRY_COMPARE_WITH_TIMEOUT(callsOf("Lumavik_DisplayRect"), applied, kRenderWorkMs);
        // a record that arrives while running is applied at once
        LumavikControl::clearCalls();
        t->inputInfoFrame(5, 0, 8, rects.constData(), size);
        if (size >= 64)
            QTRY_COMPARE_WITH_TIMEOUT(t->commandTrace().count(5), 2, kRenderWorkMs);
        else
            QTest::qWait(50);
        QTRY_COMPARE_WITH_TIMEOUT(callsOf("Lumavik_DisplayRect"), applied, kRenderWorkMs);
    }

    void mouseEvents_data()
    {
        QTest::addColumn<QVector<int>>("event"); // type, x, y, flag
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("press") << QVector<int>{0, 10, 20, 0} << QStringList{"Lumavik_OnTouchDown 10.00,20.00"};
        QTest::newRow("release") << QVector<int>{1, 10, 20, 0}
                                 << QStringList{"Lumavik_OnTouchUp 10.00,20.00", "Lumavik_AutoAdjust "};
        QTest::newRow("move") << QVector<int>{2, 11, 21, 0} << QStringList{"Lumavik_OnTouchMove 11.00,21.00"};
        QTest::newRow("fling") << QVector<int>{3, 40, -20, 200}
                               << QStringList{"Lumavik_OnTouchUp 40.00,-20.00", "Lumavik_OnTouchFling 200.00,-100.00"};
        QTest::newRow("fling without time") << QVector<int>{3, 40, -20, 0} << QStringList();
        QTest::newRow("wheel up") << QVector<int>{4, 5, 6, 120}
                                  << QStringList{"Lumavik_OnTouchDown 5.00,6.00", "Lumavik_OnTouchPinchScale 1.06"};
        QTest::newRow("wheel down") << QVector<int>{4, 5, 6, -120}
                                    << QStringList{"Lumavik_OnTouchDown 5.00,6.00", "Lumavik_OnTouchPinchScale 0.89"};
        QTest::newRow("unknown type") << QVector<int>{9, 5, 6, 1} << QStringList();
    }
    void mouseEvents()
    {
        QFETCH(QVector<int>, event);
        QFETCH(QStringList, calls);
        // before a renderer exists only the redraw is asked for
        t->onVRMouseEventType(event[0], event[1], event[2], event[3]);
        startRunning();
        QTest::qWait(30);
        LumavikControl::clearCalls();
        t->onVRMouseEventType(event[0], event[1], event[2], event[3]);
        const auto touch = [] {
            QStringList out;
            for (const LumavikControl::Call &c : LumavikControl::calls()) {
                const QString f = QString::fromStdString(c.function);
                if (f.startsWith("Lumavik_OnTouch") || f == "Lumavik_AutoAdjust") {
                    QStringList args;
                    for (const std::string &a : c.args)
                        args << QString::fromStdString(a);
                    out << f + " " + args.join(',');
                }
            }
            return out;
        };
        if (calls.isEmpty())
            QTest::qWait(50);
        QTRY_COMPARE_WITH_TIMEOUT(touch(), calls, kRenderWorkMs);
    }

    void mountAndShapeChoices()
    {
        startRunning();
        LumavikControl::clearCalls();
        t->onSetVRMountAndShapeType(1, 5);
        t->onSetVRMountAndShapeType(4, 3);
        QTRY_COMPARE_WITH_TIMEOUT(callsOf("Lumavik_SetShape"), (QStringList{"5", "3"}), kRenderWorkMs);
        QCOMPARE(callsOf("Lumavik_SetCameraMount"), QStringList{"1"});
        // the next lens record reports what the renderer now holds
        clienttest::QueuedSignalSpy fish(t, &COpenGLThread::setVRFishType);
        const QByteArray lens = lensRecord(2);
        t->inputInfoFrame(5, 0, 4, lens.constData(), lens.size());
        QTRY_COMPARE_WITH_TIMEOUT(fish.count(), 1, kRenderWorkMs);
        QCOMPARE(fish.first(), (QVariantList{2, 1, 3}));
    }

    void framesAreCopiedAndDrawn()
    {
        // frames of 512 x 512 pixels, as the lens record of startRunning describes them
        const int side = 512, luma = side * side, chroma = luma / 4;
        QByteArray frame(luma * 3 / 2, char(128));
        t->inputFrame(5, reinterpret_cast<const uchar *>(frame.constData()), frame.size(), side, side);
        startRunning();
        QVERIFY(callsOf("Lumavik_SetYUV420PTexture").isEmpty()); // it came before the renderer
        // a red frame; the caller's buffer is overwritten right after the call
        memset(frame.data(), 82, luma);
        memset(frame.data() + luma, 90, chroma);
        memset(frame.data() + luma + chroma, 240, chroma);
        t->inputFrame(5, reinterpret_cast<const uchar *>(frame.constData()), frame.size(), side, side);
        frame.fill(char(0));
        QTRY_COMPARE_WITH_TIMEOUT(callsOf("Lumavik_SetYUV420PTexture"), QStringList{"393216,512,512"},
                                  kRenderWorkMs);
        QCOMPARE(LumavikControl::calls("Lumavik_SetYUV420PTexture").front().result, 0);
        // the window shows the dewarped picture: red inside the circle of the default shape,
        // black outside it
        const auto pixel = [this](int x, int y) {
            return QGuiApplication::primaryScreen()->grabWindow(w->inner->winId()).toImage().pixel(x, y);
        };
        QTRY_VERIFY_WITH_TIMEOUT(qRed(pixel(200, 150)) > 200 && qGreen(pixel(200, 150)) < 60, kRenderWorkMs);
        QCOMPARE(pixel(5, 5) & 0xffffffu, 0u);
        QCOMPARE(t->framesIn(), 2);
    }

    // A renderer slower than its stream (a large picture, a busy card, several fisheye windows)
    // draws the newest frame once for every frame that came meanwhile, and applies the newest
    // rectangle record once for every record that came meanwhile: the queue stays small however
    // long the window runs, and the window's new size is taken at the next pass, not after a
    // draw and a record for every frame before it.
    void slowRendererKeepsUp_data()
    {
        QTest::addColumn<bool>("records"); // a rectangle record with each frame
        QTest::newRow("frames") << false;
        QTest::newRow("frames with a rectangle record each") << true;
    }
    void slowRendererKeepsUp()
    {
        QFETCH(bool, records);
        startRunning();
        const auto releaseDraws = qScopeGuard([] { LumavikControl::holdDraws(false); });
        LumavikControl::holdDraws(true);
        QTRY_COMPARE_WITH_TIMEOUT(LumavikControl::drawsWaiting(), 1, kRenderWorkMs);
        const int side = 16;
        const QByteArray frame(side * side * 3 / 2, char(128));
        const QByteArray rects = rectRecord(1, {{1, 2, 3, 4}});
        for (int i = 0; i < 2000; ++i) {
            t->inputFrame(5, reinterpret_cast<const uchar *>(frame.constData()), frame.size(), side, side);
            if (records)
                t->inputInfoFrame(5, 0, 8, rects.constData(), rects.size());
        }
        w->top.resize(320, 200);
        w->inner->setGeometry(0, 0, 320, 200);
        LumavikControl::clearCalls();
        LumavikControl::holdDraws(false);
        QTRY_VERIFY_WITH_TIMEOUT(callsOf("Lumavik_Init").contains("320,200"), kRenderWorkMs);
        int draws = 0, applied = 0;
        for (const LumavikControl::Call &c : LumavikControl::calls()) {
            if (c.function == "Lumavik_Init")
                break;
            draws += c.function == "Lumavik_Drawself";
            applied += c.function == "Lumavik_DisplayRect";
        }
        // the draw that was held, one of the newest frame, the one that finds the new size
        QVERIFY2(draws <= 3 && applied <= 1,
                 qPrintable(QStringLiteral("%1 draws and %2 records before the new size").arg(draws).arg(applied)));
        QCOMPARE(t->framesIn(), 2000);
    }

    // A frame of odd width or height has chroma planes of the rounded-up half size: the surface
    // hands the renderer the whole frame, which it takes.
    void oddSizedFramesReachTheRenderer_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("even") << 512 << 512;
        QTest::newRow("odd width") << 513 << 512;
        QTest::newRow("odd both") << 513 << 511;
    }
    void oddSizedFramesReachTheRenderer()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QWidget host;
        host.resize(400, 300);
        auto *s = new QSubWidget(&host, 3);
        s->setGeometry(0, 0, 400, 300);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        const int bytes = width * height + 2 * ((width + 1) / 2) * ((height + 1) / 2);
        const QByteArray frame(bytes, char(100));
        s->inputFrame(frame.constData(), width, height); // makes the render thread
        QVERIFY(s->renderThread());
        const QByteArray lens = lensRecord(2, {256, 250, 240, 180, 0});
        s->inputInfoFrame(4, lens.constData(), lens.size());
        QTRY_VERIFY_WITH_TIMEOUT(s->renderThread()->hasRenderer(), kRenderWorkMs);
        LumavikControl::clearCalls();
        s->inputFrame(frame.constData(), width, height);
        QTRY_VERIFY_WITH_TIMEOUT(!LumavikControl::calls("Lumavik_SetYUV420PTexture").empty(), kRenderWorkMs);
        const LumavikControl::Call call = LumavikControl::calls("Lumavik_SetYUV420PTexture").front();
        QCOMPARE(call.args.front(), std::to_string(bytes));
        QCOMPARE(call.result, 0);
    }

    void resizingReinitialises()
    {
        startRunning();
        w->top.resize(320, 200);
        w->inner->setGeometry(0, 0, 320, 200);
        QTRY_VERIFY_WITH_TIMEOUT(callsOf("Lumavik_Init").contains("320,200"), kRenderWorkMs);
    }

    void stopsWithoutARenderer()
    {
        // no window to draw into: no OpenGL context, so the renderer cannot be made; the thread
        // runs on without one, and the black window is told on the notice line
        FancyMessageBox *notice = FancyMessageBox::instance();
        notice->setText(QString());
        delete t;
        t = new COpenGLThread(5, 0);
        t->Reset();
        const QByteArray lens = lensRecord(2);
        t->inputInfoFrame(5, 0, 4, lens.constData(), lens.size());
        QVERIFY(t->isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(t->commandTrace().contains(4), kRenderWorkMs);
        QVERIFY(!t->hasRenderer());
        QVERIFY(LumavikControl::calls("Lumavik_Create").empty());
        QTRY_COMPARE_WITH_TIMEOUT(notice->text(), CInitLanguage::text("Tip.Fisheye view not made: %1").arg(-1),
                                  kRenderWorkMs);
        t->stopRender(5);
        QVERIFY(!t->isRunning());
        // and the destructor of a running thread waits for it
        t->inputInfoFrame(5, 0, 4, lens.constData(), lens.size());
        QVERIFY(t->isRunning());
    }
};

QTEST_MAIN(TestRenderThread)
#include "tst_renderthread.moc"
