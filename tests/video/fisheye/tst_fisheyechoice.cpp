// The mount and shape the operator chose on a fisheye window's tool strip: kept while the
// program opens the window's stream again by itself, gone when the operator opens it anew.
#include <QAction>
#include <QButtonGroup>
#include <QMenu>
#include <QScopeGuard>
#include <QToolButton>
#include <atomic>
#include <thread>

#include "cclient.h"
#include "cclientprivate.h"
#include "cglobalregistry.h"
#include "cplaywndinfo.h"
#include "cdisplaybox.h"
#include "cplaybackpanel.h"
#include "copenglthread.h"
#include "corsett_control.h"
#include "cvideownd.h"
#include "cvrtoolwidget.h"
#include "fancymessagebox.h"
#include "helper_demologin.h"
#include "lumavik.h"
#include "lumavik_control.h"
#include "qsubwidget.h"

namespace {

// The live window menu's entry of that code: 1 "Close window", 2 "Close all windows".
QAction *pickEntry(QMenu *menu, int code)
{
    for (QAction *a : menu->actions())
        if (!a->menu() && !a->isSeparator() && a->data().toInt() == code)
            return a;
    return nullptr;
}

QAction *pickCloseWindow(QMenu *menu)
{
    return pickEntry(menu, 1);
}

QAction *pickCloseAll(QMenu *menu)
{
    return pickEntry(menu, 2);
}

void clickThroughTheWindow(QWidget *w, Qt::MouseButton button = Qt::LeftButton)
{
    QWidget *top = w->window();
    QTest::mouseClick(top->windowHandle(), button, {}, w->mapTo(top, w->rect().center()));
}

// The pictures and the lens record of a fisheye channel's recording, handed to a playback
// window from a thread of the SDK's as its live pictures are.
class LensFeed
{
public:
    explicit LensFeed(void *hWnd)
        : m_thread([this, hWnd] {
            const QByteArray frame(480 * 480 * 3 / 2, '\x60');
            QByteArray lens(24, '\0');
            lens[1] = 2;
            const int params[5] = {240, 240, 236, 180, 0};
            for (int i = 0; i < 5; ++i) {
                lens[2 + 2 * i] = char(params[i] & 0xff);
                lens[3 + 2 * i] = char((params[i] >> 8) & 0xff);
            }
            for (int tick = 0; !m_stop; ++tick) {
                CClientPrivate::playbackFrameCallBack(0, frame.constData(), 480, 480, intptr_t(hWnd));
                if (tick % 10 == 1)
                    CClientPrivate::infoFrameCallBack(0, 0, 4, lens.constData(), lens.size(), intptr_t(hWnd));
                std::this_thread::sleep_for(std::chrono::milliseconds(40));
            }
        })
    {
    }
    ~LensFeed()
    {
        m_stop = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// A live box showing the fisheye demo camera in its first window, the window's renderer made
// and its fisheye type told; every window is closed at the end.
struct FisheyeLiveBox
{
    CDisplayBox box{nullptr, false};
    CVideoWnd *grid = nullptr;
    void *h = nullptr;
    QSubWidget *surface = nullptr;

    ~FisheyeLiveBox() { CClient::instance()->onCloseVideoAll(); }
    // False when the box was not shown or the renderer did not tell its type in time.
    bool show()
    {
        box.resize(960, 720);
        box.show();
        if (!QTest::qWaitForWindowExposed(&box))
            return false;
        grid = box.videoWnd();
        h = grid->GetWndHandle(0);
        CClient::instance()->onOpenVideo(h, QStringLiteral("D1003C03"), 2, 1, QString());
        surface = grid->GetSubWidget(h);
        return surface
               && QTest::qWaitFor([this] { return surface->renderThread() && surface->renderThread()->hasRenderer(); }, 20000)
               && QTest::qWaitFor([this] { return surface->fishType() == 2; }, 20000);
    }
};

} // namespace

class TestFisheyeChoice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(logInToDemo()); }
    void cleanupTestCase() { logOutOfDemo(); }

    void choiceAcrossReopens_data()
    {
        QTest::addColumn<QString>("move");
        QTest::addColumn<bool>("kept");
        QTest::newRow("device offline and back") << "device" << true;
        QTest::newRow("server link lost and back") << "link" << true;
        QTest::newRow("video exception") << "exception" << true;
        QTest::newRow("other stream at a split change") << "stream" << true;
        QTest::newRow("closed and opened again by the operator") << "operator" << false;
    }
    void choiceAcrossReopens()
    {
        QFETCH(QString, move);
        QFETCH(bool, kept);
        CDisplayBox box(nullptr, false);
        box.resize(960, 720);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        const auto back = qScopeGuard([] {
            CorsettControl::setDeviceOnline(QStringLiteral("D1003"), true);
            CClient::instance()->onCloseVideoAll();
        });
        CVideoWnd *grid = box.videoWnd();
        void *h = grid->GetWndHandle(0);
        CClient::instance()->onOpenVideo(h, QStringLiteral("D1003C03"), 2, 1, QString());
        QSubWidget *surface = grid->GetSubWidget(h);
        QVERIFY(surface);
        QTRY_VERIFY_WITH_TIMEOUT(surface->renderThread() && surface->renderThread()->hasRenderer(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(surface->fishType(), 2, 20000);
        const int defaultShape = Lumavik_GetShape(surface->renderThread()->rendererHandle());
        const int defaultMount = Lumavik_GetCameraMount(surface->renderThread()->rendererHandle());
        const int chosen = defaultShape == 3 ? 7 : 3;

        // The tool strip opened and a shape picked, as the mouse does.
        QToolButton *tool = surface->findChild<QToolButton *>(QStringLiteral("VRTool"));
        QVERIFY(tool);
        clickThroughTheWindow(tool);
        CVRToolWidget *strip = surface->findChild<CVRToolWidget *>();
        QVERIFY(strip);
        QTRY_VERIFY(strip->isVisible());
        clickThroughTheWindow(strip->shapeGroup()->button(chosen));
        QTRY_COMPARE_WITH_TIMEOUT(Lumavik_GetShape(surface->renderThread()->rendererHandle()), chosen, 20000);

        if (move == QLatin1String("device")) {
            CorsettControl::setDeviceOnline(QStringLiteral("D1003"), false);
            QTRY_VERIFY_WITH_TIMEOUT(!surface->renderThread(), 20000);
            CorsettControl::setDeviceOnline(QStringLiteral("D1003"), true);
        } else if (move == QLatin1String("link")) {
            QSignalSpy status(CClient::instance(), &CClient::cmsServerStatus);
            CorsettControl::setServerLink(false);
            QTRY_COMPARE(status.size(), 1);
            QTRY_VERIFY_WITH_TIMEOUT(!surface->renderThread(), 20000);
            CorsettControl::setServerLink(true);
            QTRY_COMPARE(status.size(), 2);
        } else if (move == QLatin1String("exception")) {
            // Reopened at once: the window plays a new stream.
            const CPlayWndInfo *info = CGlobalRegistry::instance()->getPlayWndInfo(h);
            const int before = info->m_nPlayHandle;
            CorsettControl::pushMessage(P_CLIENT_MSG_VIDEO_EXCEPTION, 0, QByteArray(), 0, QByteArrayLiteral("D1003C03"));
            QTRY_VERIFY_WITH_TIMEOUT(info->m_nPlayHandle > 0 && info->m_nPlayHandle != before, 20000);
        } else if (move == QLatin1String("stream")) {
            // The live box's switch at a split change or a maximise.
            CClient::instance()->onOpenVideo(h, QStringLiteral("D1003C03"), 1, 1, QString());
            QCOMPARE(CGlobalRegistry::instance()->getPlayWndInfo(h)->m_nStream, 1);
        } else {
            CDisplayBox::setMenuRunner(pickCloseWindow);
            clickThroughTheWindow(surface, Qt::RightButton);
            CDisplayBox::setMenuRunner(nullptr);
            QTRY_VERIFY_WITH_TIMEOUT(!surface->renderThread(), 20000);
            CClient::instance()->onOpenVideo(h, QStringLiteral("D1003C03"), 2, 1, QString());
        }
        QTRY_VERIFY_WITH_TIMEOUT(surface->renderThread() && surface->renderThread()->hasRenderer(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(surface->fishType(), 2, 20000);
        const int shape = kept ? chosen : defaultShape;
        QTRY_COMPARE_WITH_TIMEOUT(Lumavik_GetShape(surface->renderThread()->rendererHandle()), shape, 20000);
        QCOMPARE(Lumavik_GetCameraMount(surface->renderThread()->rendererHandle()), kept ? chosen / 11 : defaultMount);
        CVRToolWidget *shown = surface->findChild<CVRToolWidget *>();
        QVERIFY(shown);
        QCOMPARE(shown->shape(), shape);
    }

    // A fisheye recording played over two ranges: the shape the operator chose stays when the
    // window goes on to its next range by itself, when the file watch moves a stalled stream on
    // (its stream stopped before the next one opens), and at a seek.
    void playbackChoiceAcrossMoves_data()
    {
        QTest::addColumn<QString>("move");
        QTest::addColumn<bool>("refused"); // the new stream's open
        QTest::newRow("next range") << "range" << false;
        QTest::newRow("file watch's move") << "file" << false;
        QTest::newRow("file watch's move, the next range refused") << "file" << true;
        QTest::newRow("seek") << "seek" << false;
        QTest::newRow("seek, its reopen refused") << "seek" << true;
    }
    void playbackChoiceAcrossMoves()
    {
        QFETCH(QString, move);
        QFETCH(bool, refused);
        CPlayBackPanel panel;
        panel.resize(1100, 750);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        CClient *client = CClient::instance();
        const auto back = qScopeGuard([client] { client->closeAllPlayback(); });
        void *h = panel.grid()->GetWndHandle(0);
        const QDate day(2026, 5, 4);
        const QList<QPair<QDateTime, QDateTime>> ranges{{QDateTime(day, QTime(8, 0)), QDateTime(day, QTime(8, 30))},
                                                        {QDateTime(day, QTime(9, 0)), QDateTime(day, QTime(9, 30))}};
        QVERIFY(client->playbackSegments(h, QStringLiteral("D1003C03"), ranges, 1, 16, 0));
        CPlayWndInfo *info = CGlobalRegistry::instance()->getPlaybackWndInfo(h);
        QVERIFY(info->m_nPlayHandle > 0);
        LensFeed feed(h);
        QSubWidget *surface = panel.grid()->GetSubWidget(h);
        QVERIFY(surface);
        QTRY_VERIFY_WITH_TIMEOUT(surface->renderThread() && surface->renderThread()->hasRenderer(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(surface->fishType(), 2, 20000);
        const int defaultShape = Lumavik_GetShape(surface->renderThread()->rendererHandle());
        const int chosen = defaultShape == 3 ? 7 : 3;
        QToolButton *tool = surface->findChild<QToolButton *>(QStringLiteral("VRTool"));
        QVERIFY(tool);
        clickThroughTheWindow(tool);
        CVRToolWidget *strip = surface->findChild<CVRToolWidget *>();
        QVERIFY(strip);
        QTRY_VERIFY(strip->isVisible());
        clickThroughTheWindow(strip->shapeGroup()->button(chosen));
        QTRY_COMPARE_WITH_TIMEOUT(Lumavik_GetShape(surface->renderThread()->rendererHandle()), chosen, 20000);

        const int first = info->m_nPlayHandle;
        CorsettControl::clearCalls();
        if (refused)
            CorsettControl::scriptResult(QStringLiteral("P_Client_PlaybackByTime_V2"), P_CLIENT_ERR_LOGIN_DEVICE);
        if (move == QLatin1String("seek"))
            QCOMPARE(client->seekPlayback(h, QDateTime(day, QTime(8, 10))), 0);
        else if (move == QLatin1String("file")) // as the page's file watch moves it on
            QCOMPARE(client->movePlaybackOn(h, QStringLiteral("D1003C03"), ranges, 1, 16, 1), 0);
        else
            CorsettControl::finishPlayback(first);
        if (refused) {
            // Nothing plays on: the view goes with the playback, and no renderer is left.
            QTRY_VERIFY_WITH_TIMEOUT(!CorsettControl::calls(QStringLiteral("P_Client_PlaybackByTime_V2")).isEmpty(), 20000);
            QTRY_COMPARE(info->m_nPlayHandle, 0);
            QTRY_VERIFY(!surface->renderThread());
            QCOMPARE(surface->fishType(), 0);
            QVERIFY(!surface->findChild<CVRToolWidget *>());
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(info->m_nPlayHandle > 0 && info->m_nPlayHandle != first, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(surface->renderThread() && surface->renderThread()->hasRenderer(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(surface->fishType(), 2, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(Lumavik_GetShape(surface->renderThread()->rendererHandle()), chosen, 20000);
        CVRToolWidget *shown = surface->findChild<CVRToolWidget *>();
        QVERIFY(shown);
        QCOMPARE(shown->shape(), chosen);
    }

    // A frame (or information frame) the SDK handed over just before the operator's close is
    // delivered after it: it belongs to no stream the window plays, and the closed window gets
    // no renderer from it.
    void frameQueuedBeforeTheCloseMakesNoRenderer_data()
    {
        QTest::addColumn<bool>("information");
        QTest::newRow("frame") << false;
        QTest::newRow("information frame") << true;
    }
    void frameQueuedBeforeTheCloseMakesNoRenderer()
    {
        QFETCH(bool, information);
        FisheyeLiveBox live;
        QVERIFY(live.show());
        CClient *client = CClient::instance();
        void *h = live.h;
        QSubWidget *surface = live.surface;

        // Deliveries to the window, counted when its close is announced.
        int delivered = 0;
        int deliveredAtClose = -1;
        const auto count = [&delivered, h](long wnd) {
            if (wnd == long(quintptr(h)))
                ++delivered;
        };
        QMetaObject::Connection c1 = connect(client, &CClient::bufferChanged, this,
                                             [count](const char *, int, int, long wnd) { count(wnd); });
        QMetaObject::Connection c2 = connect(client, &CClient::infoFrameCallBack, this,
                                             [count](long, const char *, long, long wnd) { count(wnd); });
        QMetaObject::Connection c3 = connect(client, &CClient::videoClosed, this, [&](QString, void *wnd) {
            if (wnd == h && deliveredAtClose < 0)
                deliveredAtClose = delivered;
        });
        const auto disconnectAll = qScopeGuard([&] {
            disconnect(c1);
            disconnect(c2);
            disconnect(c3);
        });
        // Handed over by the SDK's thread: its delivery waits for the GUI thread.
        if (information) {
            const QByteArray record(16, '\1');
            CClientPrivate::infoFrameCallBack(0, 0, 4, record.constData(), record.size(), intptr_t(h));
        } else {
            const QByteArray frame(16 * 16 * 3 / 2, '\x50');
            CClientPrivate::realFrameCallBack(0, frame.constData(), 16, 16, intptr_t(h));
        }
        CDisplayBox::setMenuRunner(pickCloseWindow);
        clickThroughTheWindow(surface, Qt::RightButton);
        CDisplayBox::setMenuRunner(nullptr);
        QVERIFY(deliveredAtClose >= 0);
        // The frame handed over before the close reaches the window after it.
        QTRY_VERIFY(delivered > deliveredAtClose);
        QCoreApplication::processEvents();
        QVERIFY(!surface->renderThread());
        QCOMPARE(CGlobalRegistry::instance()->getPlayWndInfo(h)->m_nPlayHandle, 0);
    }

    // A grid of another owner than the live page (the alarm window's nine, whose stays open and
    // close a camera by themselves): a fisheye camera's window lets its renderer and tool strip
    // go when its stream ends, as a live window does.
    void windowOfAnotherOwnerLetsItsRendererGo()
    {
        CVideoWnd grid(2, nullptr);
        grid.Init(2, 9, true);
        grid.resize(960, 720);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        CClient *client = CClient::instance();
        void *h = grid.GetWndHandle(0);
        const auto back = qScopeGuard([client, h] {
            client->closeOwnedWindow(h);
            CGlobalRegistry::instance()->forgetIdleWnd(h);
        });
        client->onOpenVideo(h, QStringLiteral("D1003C03"), 2, 3, QString());
        QSubWidget *surface = grid.GetSubWidget(h);
        QVERIFY(surface);
        QTRY_VERIFY_WITH_TIMEOUT(surface->renderThread() && surface->renderThread()->hasRenderer(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(surface->fishType(), 2, 20000);
        QVERIFY(surface->findChild<QToolButton *>(QStringLiteral("VRTool")));

        // The stay's end closes the camera, as the alarm window does it.
        QVERIFY(client->closeOwnedWindow(h));
        QTRY_VERIFY_WITH_TIMEOUT(!surface->renderThread(), 20000);
        QCOMPARE(surface->fishType(), 0);
        QVERIFY(!surface->findChild<QToolButton *>(QStringLiteral("VRTool")));
    }

    // A window whose renderer has not told its fisheye type (here: none could be made) is closed
    // by the operator: its render thread goes with the stream, and the next open of the window
    // makes a renderer again.
    void closedBeforeItsTypeIsKnownLetsTheThreadGo()
    {
        CDisplayBox box(nullptr, false);
        box.resize(960, 720);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        CClient *client = CClient::instance();
        const auto back = qScopeGuard([client] { client->onCloseVideoAll(); });
        CVideoWnd *grid = box.videoWnd();
        void *h = grid->GetWndHandle(0);
        LumavikControl::clearCalls();
        LumavikControl::scriptResult("Lumavik_Prepare", -3);
        client->onOpenVideo(h, QStringLiteral("D1003C03"), 2, 1, QString());
        QSubWidget *surface = grid->GetSubWidget(h);
        QTRY_VERIFY_WITH_TIMEOUT(!LumavikControl::calls("Lumavik_Release").empty(), 20000);
        QVERIFY(surface->renderThread() && surface->renderThread()->isRunning());
        QVERIFY(!surface->renderThread()->hasRenderer());
        QCOMPARE(surface->fishType(), 0);

        CDisplayBox::setMenuRunner(pickCloseWindow);
        clickThroughTheWindow(surface, Qt::RightButton);
        CDisplayBox::setMenuRunner(nullptr);
        QTRY_COMPARE(CGlobalRegistry::instance()->getPlayWndInfo(h)->m_nPlayHandle, 0);
        QCOMPARE(surface->renderThread(), nullptr);

        client->onOpenVideo(h, QStringLiteral("D1003C03"), 2, 1, QString());
        QTRY_VERIFY_WITH_TIMEOUT(surface->renderThread() && surface->renderThread()->hasRenderer(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(surface->fishType(), 2, 20000);
    }

    // However the operator closes a fisheye window, its view ends: the renderer no longer draws
    // the last picture into the closed window, and the tools go.
    void everyCloseEndsTheView_data()
    {
        QTest::addColumn<int>("entry");
        QTest::newRow("close window") << 1;
        QTest::newRow("close all windows") << 2;
    }
    void everyCloseEndsTheView()
    {
        QFETCH(int, entry);
        FisheyeLiveBox live;
        QVERIFY(live.show());
        void *h = live.h;
        QSubWidget *surface = live.surface;
        CDisplayBox::setMenuRunner(entry == 1 ? pickCloseWindow : pickCloseAll);
        clickThroughTheWindow(surface, Qt::RightButton);
        CDisplayBox::setMenuRunner(nullptr);
        QTRY_COMPARE(CGlobalRegistry::instance()->getPlayWndInfo(h)->m_nPlayHandle, 0);
        QCoreApplication::processEvents();
        QCOMPARE(surface->renderThread(), nullptr);
        QCOMPARE(surface->fishType(), 0);
        QVERIFY(!surface->findChild<QToolButton *>(QStringLiteral("VRTool")));
    }

    // The fisheye library refuses a mount or shape picked on the tool strip: the renderer keeps
    // what it showed (a mount taken before a refused shape goes back), the strip shows that, and
    // the notice line says so.
    void refusedChoiceKeepsWhatTheRendererShows_data()
    {
        QTest::addColumn<QString>("refused");
        QTest::addColumn<bool>("wall"); // the wall mount's single view, else another ceiling shape
        QTest::newRow("shape refused") << "Lumavik_SetShape" << false;
        QTest::newRow("mount refused") << "Lumavik_SetCameraMount" << true;
        QTest::newRow("shape refused after the mount") << "Lumavik_SetShape" << true;
    }
    void refusedChoiceKeepsWhatTheRendererShows()
    {
        QFETCH(QString, refused);
        QFETCH(bool, wall);
        FisheyeLiveBox live;
        QVERIFY(live.show());
        QSubWidget *surface = live.surface;
        void *renderer = surface->renderThread()->rendererHandle();
        const int defaultShape = Lumavik_GetShape(renderer);
        const int defaultMount = Lumavik_GetCameraMount(renderer);
        QVERIFY(defaultMount != 1);
        const int chosen = wall ? 11 + 5 : (defaultShape == 3 ? 7 : 3);

        QToolButton *tool = surface->findChild<QToolButton *>(QStringLiteral("VRTool"));
        QVERIFY(tool);
        clickThroughTheWindow(tool);
        CVRToolWidget *strip = surface->findChild<CVRToolWidget *>();
        QVERIFY(strip);
        QTRY_VERIFY(strip->isVisible());
        FancyMessageBox *notice = FancyMessageBox::instance();
        notice->setText(QString());
        LumavikControl::clearCalls();
        LumavikControl::scriptResult(refused.toStdString(), -5);
        clickThroughTheWindow(strip->shapeGroup()->button(chosen));
        QTRY_COMPARE_WITH_TIMEOUT(notice->text(), CInitLanguage::text("Tip.Fisheye shape not set: %1").arg(-5), 20000);
        QCOMPARE(Lumavik_GetShape(renderer), defaultShape);
        QCOMPARE(Lumavik_GetCameraMount(renderer), defaultMount);
        QCOMPARE(strip->shape(), defaultShape);
        QCOMPARE(strip->mount(), defaultMount);
        QVERIFY(strip->shapeGroup()->button(defaultMount * 11 + defaultShape)->isChecked());
        QVERIFY(!strip->shapeGroup()->button(chosen)->isChecked());
        if (refused == QLatin1String("Lumavik_SetCameraMount"))
            QVERIFY(LumavikControl::calls("Lumavik_SetShape").empty());
    }
};

QTEST_MAIN(TestFisheyeChoice)
#include "tst_fisheyechoice.moc"
