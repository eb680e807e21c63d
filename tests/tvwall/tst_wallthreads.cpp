// A decoder's lists read on the GUI thread (the wall view repainted and reloaded, the tour dialog
// choosing windows, the device list editing the login data) while the task worker and re-logins
// free and rebuild them on their own threads. Under ThreadSanitizer (label "tsan") any reader
// that still walks the device's own lists is reported.
#include "bramlin.h"
#include "cchildframe.h"
#include "cinitlanguage.h"
#include "cmatrixsdkconnect.h"
#include "cmatrixtourconfigpanel.h"
#include "cmatrixwnd.h"
#include "cnvddevice.h"
#include "cnvddevicehandle.h"
#include "ctabletree.h"
#include "helper_wallfixture.h"
#include "helper_walltests.h"
#include "modalseam.h"

#include <QElapsedTimer>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <memory>
#include <thread>
#include <tinyxml.h>

namespace {

// Builds one demo wall, gives window 1 a two-step tour, then races GUI-thread readers against a
// thread looping ReLogin and the task worker fed tour and relayout tasks. The loop runs for at
// least two seconds and three re-logins, after which the readers must still agree with the
// decoder. The wall address comes from threadWallIp, the decoder's input file from
// kTwoCameraInputs, and the relayout task's input from canvasElement. The registry and worker are
// singletons, so the re-login thread and the worker are stopped before the final checks.
const char *threadWallIp()
{
    static const QByteArray ip = ownAddress(49);
    return ip.constData();
}
const QString kThreadWallId = QStringLiteral("TW1");

// Two inputs whose remark fields begin with D1001 and D1002; the final tour-table check expects
// these names in step order.
const char *const kTwoCameraInputs =
    "@600/[{\"id\":1,\"num\":1,\"name\":\"Camera 1\",\"typeName\":\"\",\"group\":\"0\",\"location\":\"10.0.0.1\","
    "\"gn\":1,\"port\":\"554\",\"stream\":0,\"userName\":\"\",\"password\":\"\",\"remark\":\"D1001;x\",\"time\":0,"
    "\"fond\":\"\",\"fondColor\":\"\",\"fondSize\":\"\",\"show\":0,\"grName\":null,\"ad\":0},"
    "{\"id\":2,\"num\":2,\"name\":\"Camera 2\",\"typeName\":\"\",\"group\":\"0\",\"location\":\"10.0.0.2\","
    "\"gn\":1,\"port\":\"554\",\"stream\":0,\"userName\":\"\",\"password\":\"\",\"remark\":\"D1002;x\",\"time\":0,"
    "\"fond\":\"\",\"fondColor\":\"\",\"fondSize\":\"\",\"show\":0,\"grName\":null,\"ad\":0}]";

// The "Canvas" element of a scheme for the canvas (the layout task's input).
std::unique_ptr<TiXmlElement> canvasElement(const HdCanvas *c)
{
    // Built from the canvas copy's linked lists of screens and windows, so the task input never
    // points into the device's own lists.
    auto e = std::make_unique<TiXmlElement>("Canvas");
    e->SetAttribute("Height", int(c->width));
    e->SetAttribute("Width", int(c->height));
    e->SetAttribute("Row", c->rows);
    e->SetAttribute("Col", c->cols);
    for (const HdScreen *s = c->screens; s; s = s->next) {
        TiXmlElement screen("Screen");
        screen.SetAttribute("ID", int(s->id));
        screen.SetDoubleAttribute("X1", s->x1);
        screen.SetDoubleAttribute("Y1", s->y1);
        screen.SetDoubleAttribute("X2", s->x2);
        screen.SetDoubleAttribute("Y2", s->y2);
        for (const HdWindow *w = s->windows; w; w = w->next) {
            TiXmlElement window("Window");
            window.SetAttribute("ID", int(w->id));
            window.SetAttribute("Number", int(w->num));
            window.SetDoubleAttribute("X1", w->x1);
            window.SetDoubleAttribute("Y1", w->y1);
            window.SetDoubleAttribute("X2", w->x2);
            window.SetDoubleAttribute("Y2", w->y2);
            screen.InsertEndChild(window);
        }
        e->InsertEndChild(screen);
    }
    return e;
}

} // namespace

class TestWallThreads : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    CMatrixSdkConnect *registry() { return CMatrixSdkConnect::instance(); }

private slots:
    void initTestCase()
    {
        // Any modal request gets Ok at once, so a failed call inside the loop cannot block the
        // test on a message box.
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
        // Kept in a member so the temporary language folder lives until the test object is
        // destroyed.
        m_dir = languageFolder();
    }

    void cleanupTestCase()
    {
        CNvdDeviceHandle::release();
        CMatrixSdkConnect::release();
    }

    void readersWhileListsAreRebuilt()
    {
        WallFixture wall;
        QVERIFY(wall.setUp(threadWallIp(), kThreadWallId, 1, 2, WallFixture::evenScreens(1, 2, {2, 2})));
        wall.decoder()->setFile(3, std::string(kTwoCameraInputs));
        auto *device = static_cast<CNvdDevice *>(registry()->GetDevice(kThreadWallId));
        // Loads the inputs written to file 3 so the tour steps added next can refer to them.
        device->GetInputList();
        // Window 1 tours two steps; the worker adds and removes a step of window 2.
        registry()->AddTourNode(kThreadWallId, 1, 1, 1, 20);
        registry()->AddTourNode(kThreadWallId, 1, 2, 1, 20);
        // Zero means the decoder accepted the two steps; the end of the test expects exactly
        // these.
        QCOMPARE(registry()->SaveTourConfig(kThreadWallId), 0);
        // Taken once before any thread starts; every relayout task is serialised from this copy.
        const HdCanvasCopy layout = registry()->GetWindowConfigCopy(kThreadWallId);
        QVERIFY(layout && layout->screens);

        CMatrixWnd view;
        view.setDeviceId(kThreadWallId);
        QVERIFY(view.loadScreens());
        view.resize(400, 200);
        view.show();
        CMatrixTourConfigPanel tours;
        tours.setDeviceId(kThreadWallId);
        tours.loadWindows();
        // Window n of the first screen in the dialog's tree (rebuilt by loadWindows).
        auto windowItem = [&tours](int child) {
            return tours.windowModel()->index(child, 0, tours.windowModel()->index(1, 0));
        };
        // The loop clicks rows 0 and 1, so both must exist before the race starts.
        QVERIFY(windowItem(1).isValid());

        std::atomic<bool> stop{false};
        std::atomic<int> logins{0};
        std::thread relogin([&] {
            while (!stop) {
                device->ReLogin();
                ++logins;
            }
        });
        // Stops and joins the re-login thread if a QVERIFY returns early, so no thread outlives
        // the device.
        auto joinRelogin = qScopeGuard([&] {
            stop = true;
            if (relogin.joinable())
                relogin.join();
        });
        CNvdDeviceHandle *worker = CNvdDeviceHandle::instance();
        QElapsedTimer clock;
        clock.start();
        int rounds = 0;
        // Both conditions must hold: with a slow decoder, two seconds alone might see no re-login.
        while (clock.elapsed() < 2000 || logins < 3) {
            // Refilled only when fewer than two tasks wait, which keeps the queue short while
            // still giving the worker work every round.
            if (worker->pendingTasks() < 2) {
                worker->AddTask(matrixTask(kThreadWallId, 2, 2, 20, 1, QStringLiteral("D1002")));
                worker->AddTask(matrixTask(kThreadWallId, 3, 2, 2, 1));
                MatrixTask relayout = matrixTask(kThreadWallId, 5, 0, 0, 0);
                relayout.element1 = canvasElement(layout.get());
                worker->AddTask(std::move(relayout));
            }
            view.grab(); // every window asks whether it tours
            // Alternates windows 0 and 1 so the dialog rebuilds its step table each round.
            tours.onWindowClick(windowItem(rounds % 2));
            if (rounds % 8 == 0) {
                view.loadScreens(); // fails while a re-login holds no connection
                tours.loadWindows();
            }
            // Rewritten every round with the same address, so the final GetIp check shows no torn
            // or lost write.
            device->SetLoginInfo(QString::fromLatin1(threadWallIp()), QStringLiteral("admin"), QString());
            QCoreApplication::processEvents();
            ++rounds;
        }
        // Stopped explicitly here so the worker stops only after no re-login runs alongside it.
        joinRelogin.dismiss();
        stop = true;
        relogin.join();
        worker->stop();
        // Releasing the worker makes sure no queued task touches the lists during the checks
        // below.
        CNvdDeviceHandle::release();

        // The readers still agree with the decoder: window 1 tours its two steps.
        QCOMPARE(device->ReLogin(), 0);
        QVERIFY(view.loadScreens());
        QVERIFY(view.findWindow(1) && view.findWindow(1)->isTouring());
        // Window 3 got no tour step and no task, so it must not report touring.
        QVERIFY(view.findWindow(3) && !view.findWindow(3)->isTouring());
        tours.loadWindows();
        tours.onWindowClick(windowItem(0));
        // The worker only added and removed a step of window 2, so window 1 still has its two
        // steps.
        QCOMPARE(tours.tourTable()->itemCount(), 2);
        QCOMPARE(tours.tourTable()->topLevelItem(0)->data(0, CMatrixTourConfigPanel::SourceDeviceRole).toString(),
                 QStringLiteral("D1001"));
        QCOMPARE(tours.tourTable()->topLevelItem(1)->data(0, CMatrixTourConfigPanel::SourceDeviceRole).toString(),
                 QStringLiteral("D1002"));
        QCOMPARE(device->GetIp(), QString::fromLatin1(threadWallIp()));
        wall.tearDown();
        // Removes the device from the singleton registry so it does not linger into
        // cleanupTestCase.
        registry()->RemoveDevice(kThreadWallId);
    }
};

QTEST_MAIN(TestWallThreads)
#include "tst_wallthreads.moc"
