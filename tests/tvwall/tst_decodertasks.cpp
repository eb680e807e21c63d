// The decoder task worker against a stand-in decoder: each task kind reaches the decoder
// through the registry, results come back as signals on the GUI thread (spied there, not on the
// worker's thread), and stopping leaves queued tasks unrun.
#include "bramlin.h"
#include "cinitlanguage.h"
#include "cmatrixsdkconnect.h"
#include "cnvddevice.h"
#include "cnvddevicehandle.h"
#include "decodercall.h"
#include "decoderstandin.h"
#include "helper_walltests.h"
#include "modalseam.h"
#include "queuedspy.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <tinyxml.h>

namespace {

const char *taskDecoderIp()
{
    static const QByteArray ip = ownAddress(47);
    return ip.constData();
}
const uint8_t kRelationFile = 7;

const char *const kOneCameraInputs =
    "@300/[{\"id\":1,\"num\":1,\"name\":\"Camera 1\",\"typeName\":\"\",\"group\":\"0\",\"location\":\"10.0.0.1\","
    "\"gn\":1,\"port\":\"554\",\"stream\":0,\"userName\":\"\",\"password\":\"\",\"remark\":\"D1001;x\",\"time\":0,"
    "\"fond\":\"\",\"fondColor\":\"\",\"fondSize\":\"\",\"show\":0,\"grName\":null,\"ad\":0}]";

} // namespace

class TestDecoderTasks : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DecoderStandin> m_decoder;

    CNvdDeviceHandle *worker() { return CNvdDeviceHandle::instance(); }
    CMatrixSdkConnect *registry() { return CMatrixSdkConnect::instance(); }

private slots:
    void initTestCase()
    {
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
        m_dir = languageFolder();
        m_decoder = std::make_unique<DecoderStandin>(taskDecoderIp());
        QVERIFY(m_decoder->listening());
        m_decoder->setWindows(4);
        m_decoder->setFile(3, std::string(kOneCameraInputs));
        QFile window(clienttest::sourceDir("/resources/app/demo-server/decoder/window.txt"));
        QVERIFY(window.open(QIODevice::ReadOnly));
        m_decoder->setFile(1, window.readAll().toStdString());
    }

    void init()
    {
        QVERIFY(registry()->AddDevice("5", "Wall", taskDecoderIp(), "admin", "pw", 1, 1, 0, 0));
        QCOMPARE(static_cast<CNvdDevice *>(registry()->GetDevice("5"))->Login(), 0);
        m_decoder->clearRequests();
    }

    void cleanup()
    {
        CNvdDeviceHandle::release();
        CMatrixSdkConnect::release();
    }

    void cleanupTestCase() { m_decoder.reset(); }

    // Tour steps: kind 2 adds one by the source device's input, kind 3 removes it by name and
    // channel; an input that no name resolves is reported and nothing is sent.
    void tourTasks()
    {
        clienttest::QueuedSignalSpy changed(registry(), &CMatrixSdkConnect::Sig_MatrixDeviceConfigChanged);
        clienttest::QueuedSignalSpy handled(worker(), &CNvdDeviceHandle::sig_handle_result);
        worker()->AddTask(matrixTask("5", 2, 3, 15, 2, "D1001"));
        QTRY_COMPARE(changed.size(), 1);
        QCOMPARE(changed[0], QVariantList({"5", 3, 0, 0}));
        QVERIFY(m_decoder->hasFile(kRelationFile));
        HdInputTurningNode *steps = registry()->GetTourNodes("5", 3);
        QVERIFY(steps);
        QCOMPARE(int(steps->inputId), 1);
        QCOMPARE(int(steps->gn), 2);
        QCOMPARE(int(steps->longTime), 15);

        m_decoder->clearRequests();
        worker()->AddTask(matrixTask("5", 3, 3, 0, 0, "No such input"));
        QTRY_COMPARE(handled.size(), 1);
        QCOMPARE(handled[0], QVariantList({"5", "No such input", 3, 0, 0, 0}));
        QCOMPARE(m_decoder->requestCount(), size_t(0));
        QVERIFY(registry()->GetTourNodes("5", 3));

        worker()->AddTask(matrixTask("5", 3, 3, 0, 2, "Camera 1"));
        QTRY_COMPARE(changed.size(), 2);
        QVERIFY(!registry()->GetTourNodes("5", 3));
        QCOMPARE(handled.size(), 1);
    }

    // A tour step added or removed goes into the tours the decoder holds at that moment: a tour
    // another writer set on the decoder since the steps were read is written back with it.
    void tourStepKeepsToursWrittenMeanwhile_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("tours");
        QTest::newRow("step added") << 2 << QStringList{"3:1/15/2", "3:1/20/5", "4:1/30/0"};
        QTest::newRow("step removed") << 3 << QStringList{"4:1/30/0"};
    }

    void tourStepKeepsToursWrittenMeanwhile()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, tours);
        clienttest::QueuedSignalSpy changed(registry(), &CMatrixSdkConnect::Sig_MatrixDeviceConfigChanged);
        worker()->AddTask(matrixTask("5", 2, 3, 15, 2, "D1001"));
        QTRY_COMPARE(changed.size(), 1);
        {
            // Another writer's tours: window 3 as it is, and a tour on window 4.
            uint32_t info[6];
            HdSocket s = 0;
            QCOMPARE(NetworkHdLogin("admin", "pw", info, taskDecoderIp(), &s), 0);
            HdInputTurningNode other{1, 30, nullptr, nullptr, 0, nullptr};
            HdInputTurningNode own{1, 15, nullptr, nullptr, 2, nullptr};
            HdWinListNode fourth{4, nullptr, &other};
            HdWinListNode third{3, &fourth, &own};
            QCOMPARE(NetworkHdRelationConfigFile(&third, s), 0);
            NetworkHdLogout(s);
        }
        if (kind == 2)
            worker()->AddTask(matrixTask("5", 2, 3, 20, 5, "D1001"));
        else
            worker()->AddTask(matrixTask("5", 3, 3, 0, 2, "Camera 1"));
        QTRY_COMPARE(changed.size(), 2);
        QCOMPARE(changed[1], QVariantList({"5", 3, 0, 0}));
        QStringList held;
        const HdTourListCopy read = registry()->CreateTourConfigCopy("5");
        for (const HdWinListNode *w = read.get(); w; w = w->next)
            for (const HdInputTurningNode *n = w->turningList; n; n = n->next)
                held << QString("%1:%2/%3/%4").arg(w->outputId).arg(n->inputId).arg(n->longTime).arg(n->gn);
        QCOMPARE(held, tours);
    }

    // Window tasks: 4 clears a window, 7 and 8 report the split and joint results.
    void windowTasks_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("kind");
        QTest::newRow("split, unknown id") << "404" << 7;
        QTest::newRow("joint, unknown id") << "404" << 8;
        QTest::newRow("split") << "5" << 7;
        QTest::newRow("joint") << "5" << 8;
    }

    void windowTasks()
    {
        QFETCH(QString, device);
        QFETCH(int, kind);
        clienttest::QueuedSignalSpy results(worker(), &CNvdDeviceHandle::sig_WindowConfigChanged);
        QThread *seenOn = nullptr;
        // Queued to this thread; the context ends the connection with the row.
        QObject context;
        connect(worker(), &CNvdDeviceHandle::sig_WindowConfigChanged, &context, [&] { seenOn = QThread::currentThread(); });
        if (kind == 8)
            worker()->AddTask(matrixTask(device, 7, 1, 2, 2)); // a split first, so that windows can be joined
        worker()->AddTask(matrixTask(device, kind, 1, kind == 8 ? 2 : 2, 2));
        QTRY_COMPARE(results.size(), kind == 8 ? 2 : 1);
        QTRY_COMPARE(seenOn, QThread::currentThread());
        if (device == "404") {
            QCOMPARE(results.last().at(0).toInt(), -1);
            QCOMPARE(m_decoder->requestCount(), size_t(0));
        } else {
            // The window file is read afresh before the change is sent.
            QVERIFY(m_decoder->requestCount() >= 2);
        }
    }

    void clearWindowTask()
    {
        clienttest::QueuedSignalSpy changed(registry(), &CMatrixSdkConnect::Sig_MatrixDeviceConfigChanged);
        worker()->AddTask(matrixTask("5", 4, 2));
        QTRY_COMPARE(changed.size(), 1);
        QCOMPARE(changed[0].mid(0, 3), QVariantList({"5", 1, 2}));
        // Kind 1 is answered by the decoder device without a request; unknown kinds are dropped.
        m_decoder->clearRequests();
        worker()->AddTask(matrixTask("5", 1, 0, 0, 0, "rtsp://10.0.0.1/x"));
        worker()->AddTask(matrixTask("5", 99));
        worker()->AddTask(matrixTask("5", 4, 3));
        QTRY_COMPARE(changed.size(), 2);
        QCOMPARE(changed[1].mid(0, 3), QVariantList({"5", 1, 3}));
        QCOMPARE(m_decoder->requestCount(), size_t(1));
    }

    // Applying a scheme: the canvas (5), then the relation file deleted and the windows'
    // videos set (6); the result is reported on the GUI thread.
    void schemeTasks()
    {
        clienttest::QueuedSignalSpy changed(registry(), &CMatrixSdkConnect::Sig_MatrixDeviceConfigChanged);
        clienttest::QueuedSignalSpy saved(worker(), &CNvdDeviceHandle::sig_SaveWindowVideoByXmlResult);
        const std::string marker = "tours before the scheme";
        m_decoder->setFile(kRelationFile, marker);

        MatrixTask canvas = matrixTask("5", 5);
        TiXmlDocument doc;
        doc.Parse("<Canvas Width=\"1920\" Height=\"1080\" Row=\"1\" Col=\"1\" Mode=\"0\" Resolution=\"0\">"
                  "<Screen ID=\"1\" X1=\"0\" Y1=\"0\" X2=\"420\" Y2=\"420\">"
                  "<Window ID=\"1\" X1=\"0\" Y1=\"0\" X2=\"420\" Y2=\"420\" /></Screen></Canvas>");
        canvas.element1.reset(doc.RootElement()->Clone()->ToElement());
        worker()->AddTask(std::move(canvas));
        QTRY_VERIFY(!changed.isEmpty());
        QCOMPARE(changed[0].at(1).toInt(), 0);

        changed.clear();
        m_decoder->clearRequests();
        MatrixTask apply = matrixTask("5", 6);
        TiXmlDocument states;
        states.Parse("<WinState><Window ID=\"2\" InputID=\"1\" Channel=\"0\" /></WinState>");
        apply.element1.reset(states.RootElement()->Clone()->ToElement());
        apply.element2.reset(new TiXmlElement("Tour"));
        worker()->AddTask(std::move(apply));
        QTRY_COMPARE(saved.size(), 1);
        QCOMPARE(saved[0], QVariantList({"5", 0}));
        QVERIFY(!m_decoder->hasFile(kRelationFile) || m_decoder->fileText(kRelationFile) != marker);
        // Every window of the decoder cleared, then window 2 given input 1. The registry's
        // reports reach the test on their own queued path, after the task's result.
        QList<QVariantList> videos;
        const auto videoReports = [&] {
            videos.clear();
            for (const auto &c : changed)
                if (c.at(1).toInt() == 1)
                    videos << c;
            return videos.size();
        };
        QTRY_VERIFY(videoReports() >= 2 && changed.contains(QVariantList({"5", 3, 0, 0})));
        QCOMPARE(videos.last().mid(0, 3), QVariantList({"5", 1, 2}));

        // For a device that is not registered the failure is reported, not 0.
        worker()->AddTask(matrixTask("404", 6));
        QTRY_COMPARE(saved.size(), 2);
        QCOMPARE(saved[1], QVariantList({"404", -1}));

        // A window the decoder cannot show (number 0) fails the task; the others are set.
        changed.clear();
        MatrixTask partly = matrixTask("5", 6);
        TiXmlDocument two;
        two.Parse("<WinState><Window ID=\"0\" InputID=\"1\" Channel=\"0\" /><Window ID=\"3\" InputID=\"1\" Channel=\"0\" /></WinState>");
        partly.element1.reset(two.RootElement()->Clone()->ToElement());
        worker()->AddTask(std::move(partly));
        QTRY_COMPARE(saved.size(), 3);
        QCOMPARE(saved[2], QVariantList({"5", -1}));
        QTRY_VERIFY(changed.contains(QVariantList({"5", 1, 3, 0})));
    }

    // A layout the decoder refuses (5) stops its scheme: the same scheme's task 6 leaves the
    // tours and the windows alone and reports the refusal; another scheme's task 6 still runs.
    void refusedLayoutStopsTheScheme()
    {
        clienttest::QueuedSignalSpy saved(worker(), &CNvdDeviceHandle::sig_SaveWindowVideoByXmlResult);
        const std::string marker = "tours before the scheme";
        m_decoder->setFile(kRelationFile, marker);
        auto schemeTasks = [this](quint64 context) {
            MatrixTask canvas = matrixTask("5", 5);
            TiXmlDocument doc;
            doc.Parse("<Canvas Width=\"420\" Height=\"420\" Row=\"1\" Col=\"1\" Mode=\"0\" Resolution=\"0\">"
                      "<Screen ID=\"1\" X1=\"0\" Y1=\"0\" X2=\"420\" Y2=\"420\" /></Canvas>");
            canvas.element1.reset(doc.RootElement()->Clone()->ToElement());
            canvas.context = context;
            worker()->AddTask(std::move(canvas));
            MatrixTask apply = matrixTask("5", 6);
            TiXmlDocument states;
            states.Parse("<WinState><Window ID=\"2\" InputID=\"1\" Channel=\"0\" /></WinState>");
            apply.element1.reset(states.RootElement()->Clone()->ToElement());
            apply.context = context;
            return apply;
        };
        worker()->AddTask(schemeTasks(7));
        QTRY_COMPARE(saved.size(), 1);
        QCOMPARE(saved[0], QVariantList({"5", -2}));
        QCOMPARE(m_decoder->fileText(kRelationFile), marker);
        QCOMPARE(m_decoder->requestCount(), size_t(0));

        // The refusal belongs to that scheme only.
        MatrixTask other = schemeTasks(8);
        other.context = 9;
        worker()->AddTask(std::move(other));
        QTRY_COMPARE(saved.size(), 2);
        QCOMPARE(saved[1], QVariantList({"5", 0}));
        QVERIFY(!m_decoder->hasFile(kRelationFile) || m_decoder->fileText(kRelationFile) != marker);
    }

    // The scheme's tours go back onto the decoder after the delete, timed steps with their
    // times; a failure of the delete, of a window's clear after it or of the write is the
    // task's result.
    void schemeToursWrittenBack_data()
    {
        QTest::addColumn<QByteArray>("tour");
        QTest::addColumn<int>("refused"); // 1: the delete, 2: the first window's clear after it
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("held"); // the decoder's tours afterwards; "marker" when untouched
        const QByteArray two = "<Tour><Window ID=\"2\"><TourNode InputID=\"1\" StayTime=\"20\" Channel=\"3\" />"
                               "<TourNode InputID=\"2\" StayTime=\"30\" BeginTime=\"08:00:00\" EndTime=\"18:30:00\" Channel=\"0\" />"
                               "</Window><Window ID=\"4\"><TourNode InputID=\"1\" StayTime=\"5\" Channel=\"1\" /></Window></Tour>";
        QTest::newRow("two windows, one step timed") << two << 0 << 0 << "2: 1/20/3 2/30/0/08:00:00-18:30:00; 4: 1/5/1";
        QTest::newRow("no steps") << QByteArray("<Tour />") << 0 << 0 << "";
        // An input id of six digits does not fit the relation file: nothing is written.
        QTest::newRow("step the file cannot hold")
            << QByteArray("<Tour><Window ID=\"2\"><TourNode InputID=\"123456\" StayTime=\"20\" Channel=\"0\" /></Window></Tour>")
            << 0 << -102 << "";
        QTest::newRow("delete refused") << two << 1 << 3 << "marker";
        // Not a deleted tour: the scheme's tours are not written, and the failure is told.
        QTest::newRow("window clear refused") << two << 2 << 1 << "marker";
    }

    void schemeToursWrittenBack()
    {
        QFETCH(QByteArray, tour);
        QFETCH(int, refused);
        QFETCH(int, result);
        QFETCH(QString, held);
        clienttest::QueuedSignalSpy saved(worker(), &CNvdDeviceHandle::sig_SaveWindowVideoByXmlResult);
        const std::string marker = "tours before the scheme";
        m_decoder->setFile(kRelationFile, marker);
        if (refused == 1) {
            m_decoder->scriptFrame(DecoderStandin::frame(0, 1, kRelationFile, 1, 1, DecoderStandin::Bytes{3}));
        } else if (refused == 2) {
            // The delete, the read of no file and the empty file after it taken (as answers only:
            // the decoder's file stays), two windows read, and the clear of the first refused.
            m_decoder->scriptFrame(DecoderStandin::frame(0, 1, kRelationFile, 1, 1, DecoderStandin::Bytes{0}));
            m_decoder->scriptFrame(DecoderStandin::frame(0, 2, kRelationFile, 1, 1, DecoderStandin::Bytes{0}));
            m_decoder->scriptFrame(DecoderStandin::frame(0, 1, kRelationFile, 1, 1, DecoderStandin::Bytes{0}));
            const std::string states = "1:5:0:1920*1080:1,2:5:0:1920*1080:1";
            DecoderStandin::Bytes body(1, 0);
            body.insert(body.end(), states.begin(), states.end());
            m_decoder->scriptFrame(DecoderStandin::frame(0, 3, 4, 1, 1, body));
            m_decoder->scriptFrame(DecoderStandin::reply(2, 0, 1));
        }
        MatrixTask apply = matrixTask("5", 6);
        TiXmlDocument states;
        states.Parse("<WinState><Window ID=\"2\" InputID=\"1\" Channel=\"0\" /></WinState>");
        apply.element1.reset(states.RootElement()->Clone()->ToElement());
        TiXmlDocument tours;
        tours.Parse(tour.constData());
        QVERIFY(tours.RootElement());
        apply.element2.reset(tours.RootElement()->Clone()->ToElement());
        worker()->AddTask(std::move(apply));
        QTRY_COMPARE(saved.size(), 1);
        QCOMPARE(saved[0], QVariantList({"5", result}));
        QCOMPARE(m_decoder->scriptLeft(), size_t(0));
        if (refused == 2) {
            // The window after the refused one is cleared all the same.
            QStringList cleared;
            for (const DecoderStandin::Bytes &r : m_decoder->requests())
                if (r.size() >= 16 && r[9] == 2 && r[10] == 0 && r[13] == 0xff && r[14] == 0xff)
                    cleared << QString::number(r[11] << 8 | r[12]);
            QCOMPARE(cleared, (QStringList{"1", "2"}));
        }
        if (held == "marker") {
            QCOMPARE(m_decoder->fileText(kRelationFile), marker);
            return;
        }
        auto *device = static_cast<CNvdDevice *>(registry()->GetDevice("5"));
        // Windows 1 to 4, each as its steps: of the device's copy, then of the decoder's file.
        auto describe = [device] {
            QStringList windows;
            for (int w = 1; w <= 4; ++w) {
                QStringList steps;
                const HdTourStepsCopy copy = device->GetTourNodesCopy(w);
                for (const HdInputTurningNode *n = copy.get(); n; n = n->next) {
                    QString step = QString("%1/%2/%3").arg(n->inputId).arg(n->longTime).arg(n->gn);
                    if (n->beginTime || n->endTime)
                        step += QString("/%1-%2").arg(n->beginTime, n->endTime);
                    steps << step;
                }
                if (!steps.isEmpty())
                    windows << QString("%1: %2").arg(w).arg(steps.join(' '));
            }
            return windows.join("; ");
        };
        // The device's copy is what the decoder holds, also after a refused write.
        QCOMPARE(describe(), held);
        device->CreateTourConfig(); // null for a file without steps
        QCOMPARE(describe(), held);
    }

    void schemeScreensWithoutWindow_data()
    {
        QTest::addColumn<QByteArray>("screens");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("uploaded"); // screen ids of the decoder's layout afterwards
        const QByteArray bare1 = "<Screen ID=\"1\" X1=\"0\" Y1=\"0\" X2=\"420\" Y2=\"420\" />";
        const QByteArray bare2 = "<Screen ID=\"2\" X1=\"420\" Y1=\"0\" X2=\"840\" Y2=\"420\" />";
        const QByteArray full2 = "<Screen ID=\"2\" X1=\"420\" Y1=\"0\" X2=\"840\" Y2=\"420\">"
                                 "<Window ID=\"2\" Number=\"2\" X1=\"420\" Y1=\"0\" X2=\"840\" Y2=\"420\" /></Screen>";
        const QByteArray full3 = "<Screen ID=\"3\" X1=\"840\" Y1=\"0\" X2=\"1260\" Y2=\"420\">"
                                 "<Window ID=\"3\" Number=\"3\" X1=\"840\" Y1=\"0\" X2=\"1260\" Y2=\"420\" /></Screen>";
        QTest::newRow("first screen without a window") << bare1 + full2 + full3 << 0 << "2,3";
        QTest::newRow("a middle screen without a window") << full2 + bare1 + full3 << 0 << "2,3";
        // Nothing to show: the decoder keeps its layout.
        QTest::newRow("no screen with a window") << bare1 + bare2 << -2 << "";
        QTest::newRow("no screen") << QByteArray() << -2 << "";
    }

    // A scheme's screens without a window are dropped and the others uploaded; a scheme that
    // leaves no screen is refused, and the decoder's layout is not wiped by an empty canvas.
    void schemeScreensWithoutWindow()
    {
        QFETCH(QByteArray, screens);
        QFETCH(int, result);
        QFETCH(QString, uploaded);
        auto *device = static_cast<CNvdDevice *>(registry()->GetDevice("5"));
        const std::string before = m_decoder->fileText(1);
        auto screenIds = [device] {
            QStringList ids;
            const HdCanvasCopy layout = device->GetWindowConfigCopy();
            for (const HdScreen *s = layout ? layout->screens : nullptr; s; s = s->next)
                ids << QString::number(s->id);
            return ids.join(',');
        };
        const QString cachedBefore = screenIds();
        QVERIFY(!cachedBefore.isEmpty());
        clienttest::QueuedSignalSpy changed(registry(), &CMatrixSdkConnect::Sig_MatrixDeviceConfigChanged);
        TiXmlDocument doc;
        doc.Parse(("<Canvas Width=\"420\" Height=\"1260\" Row=\"1\" Col=\"3\" Mode=\"0\" Resolution=\"0\">" + screens
                   + "</Canvas>").constData());
        QVERIFY(doc.RootElement());
        QCOMPARE(device->SetWindowConfigByXml(doc.RootElement()), result);
        QTRY_COMPARE(changed.size(), 1);
        QCOMPARE(changed[0], QVariantList({"5", 0, 0, result}));
        if (result != 0) {
            // Refused: the copy the wall screens show stays (read from the cache as it is, before
            // anything reads the decoder again), and so does the decoder's layout.
            for (const QString &id : cachedBefore.split(','))
                QVERIFY2(device->FindScreen(id.toInt()), qPrintable("cached screen " + id));
            QCOMPARE(m_decoder->fileText(1), before);
            QCOMPARE(screenIds(), cachedBefore);
            return;
        }
        QCOMPARE(screenIds(), uploaded);
        QVERIFY(device->GetWindowConfig()); // read back from the decoder
        QCOMPARE(screenIds(), uploaded);
    }

    // A layout that is not stored (refused by the decoder, or one the library cannot write) is
    // not kept as the device's copy: the wall screens go on showing the layout the decoder holds.
    void refusedUploadKeepsTheCopy_data()
    {
        QTest::addColumn<QByteArray>("screen");
        QTest::addColumn<bool>("decoderRefuses");
        QTest::addColumn<int>("result");
        QTest::newRow("refused by the decoder") << QByteArray("<Screen ID=\"1\" X1=\"0\" Y1=\"0\" X2=\"420\" Y2=\"420\">"
                                                            "<Window ID=\"1\" Number=\"1\" X1=\"0\" Y1=\"0\" X2=\"420\" Y2=\"420\" /></Screen>")
                                                << true << 3;
        QTest::newRow("screen beyond the wall") << QByteArray("<Screen ID=\"7\" X1=\"0\" Y1=\"0\" X2=\"420\" Y2=\"420\">"
                                                            "<Window ID=\"7\" Number=\"7\" X1=\"0\" Y1=\"0\" X2=\"420\" Y2=\"420\" /></Screen>")
                                                << false << -15;
    }

    void refusedUploadKeepsTheCopy()
    {
        QFETCH(QByteArray, screen);
        QFETCH(bool, decoderRefuses);
        QFETCH(int, result);
        auto *device = static_cast<CNvdDevice *>(registry()->GetDevice("5"));
        QFile window(clienttest::sourceDir("/resources/app/demo-server/decoder/window.txt"));
        QVERIFY(window.open(QIODevice::ReadOnly));
        const std::string before = window.readAll().toStdString(); // a wall of 2 x 2 screens
        m_decoder->setFile(1, before);
        QVERIFY(device->GetWindowConfig());
        TiXmlDocument doc;
        doc.Parse(("<Canvas Width=\"420\" Height=\"420\" Row=\"1\" Col=\"1\" Mode=\"0\" Resolution=\"0\">" + screen
                   + "</Canvas>").constData());
        QVERIFY(doc.RootElement());
        if (decoderRefuses)
            m_decoder->scriptFrame(DecoderStandin::frame(0, 1, 1, 1, 1, DecoderStandin::Bytes{3}));
        QCOMPARE(device->SetWindowConfigByXml(doc.RootElement()), result);
        QCOMPARE(m_decoder->scriptLeft(), size_t(0));
        QCOMPARE(m_decoder->fileText(1), before);
        for (int id = 1; id <= 4; ++id)
            QVERIFY2(device->FindScreen(id), qPrintable(QString("cached screen %1").arg(id)));
        QVERIFY(!device->IsSingleScreen());
    }

    // Tasks run one by one in arrival order; stop leaves the queued ones unrun.
    // One decoder gets its requests in the order they were given, whether the worker or the
    // decoder's lane carries them: a window cleared by a task and then given a video by a call
    // reaches the decoder cleared first. A task the stopped worker will not run holds back
    // none of the calls given after it.
    void oneDecoderGetsItsRequestsInOrder_data()
    {
        QTest::addColumn<bool>("stopped");
        QTest::newRow("task, then a call") << false;
        QTest::newRow("task left by a stopped worker, then a call") << true;
    }

    void oneDecoderGetsItsRequestsInOrder()
    {
        QFETCH(bool, stopped);
        if (stopped) {
            worker()->stop();
        } else {
            // Just looked at its empty list: the worker takes the next task half a second late.
            clienttest::QueuedSignalSpy ended(worker(), &CNvdDeviceHandle::sig_TaskEnded);
            worker()->AddTask(matrixTask("none", 0));
            QTRY_COMPARE(ended.size(), 1);
        }
        worker()->AddTask(matrixTask("5", 4, 2));
        queueDecoderCall(QStringLiteral("5"), [] { CMatrixSdkConnect::instance()->VideoChange(QStringLiteral("5"), 1, 0, 2); });
        QVERIFY(m_decoder->waitForRequests(stopped ? 1 : 2, 5000));
        QVERIFY(waitForDecoderCalls(5000));
        QStringList received;
        for (const auto &r : m_decoder->requests())
            if (r.size() > 14 && r[9] == 2 && r[10] == 0)
                received << QStringLiteral("window %1 input %2").arg((r[11] << 8) | r[12]).arg(qint16((r[13] << 8) | r[14]));
        QCOMPARE(received, stopped ? QStringList{"window 2 input 1"} : (QStringList{"window 2 input -1", "window 2 input 1"}));
    }

    void stopLeavesQueuedTasks()
    {
        clienttest::QueuedSignalSpy results(worker(), &CNvdDeviceHandle::sig_WindowConfigChanged);
        m_decoder->setAnswerDelayMs(400);
        for (int w = 1; w <= 4; ++w)
            worker()->AddTask(matrixTask("5", 7, w, 1, 2));
        QTRY_VERIFY(worker()->pendingTasks() < 4);
        worker()->stop();
        QVERIFY(worker()->wait(10000)); // the task in progress ends
        m_decoder->setAnswerDelayMs(0);
        QVERIFY(worker()->pendingTasks() > 0);
        QCoreApplication::processEvents();
        QVERIFY(results.size() < 4);
        const int done = results.size();
        QTest::qWait(600);
        QCOMPARE(results.size(), done);
    }
};

QTEST_MAIN(TestDecoderTasks)
#include "tst_decodertasks.moc"
