// Pictures of the TV wall device list, its device dialog and the wall scene, into
// CLIENT_SCREENSHOT_DIR (the screenshot script) or the build folder's "screenshots".
#include "cclient.h"
#include "cdeccofingpanel.h"
#include "cdrawerbox.h"
#include "cinitlanguage.h"
#include "cmatrixdeviceeditdlg.h"
#include "cmatrixsdkconnect.h"
#include "cmyfiltertreeview.h"
#include "cqvmatrixsearch.h"
#include "ctvwalltreeview.h"
#include "modalseam.h"
#include "qtvwallscene.h"
#include "xmldecoderdocuments.h"
#include "shippedskin.h"
#include "testpaths.h"

#include <QDir>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

// The slots run in order, so the two devices added in deviceListAndDialog stay in the registry
// through skinnedTextsFit and wallScene until cleanupTestCase releases it.
class TestTvWallShots : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        // Any modal question raised while the widgets are built is answered Ok at once, so no
        // message box waits for a click.
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
        QVERIFY(clienttest::applyShippedSkin());
        CClient::instance()->localSettings().MatrixSearchAddress = QStringLiteral("127.0.0.1");
        // A port no other program uses (the system's pick).
        QUdpSocket probe;
        // Port 0 asks the system for a free UDP port; the probe holds it only until this slot
        // returns, so the stored search port is one no other program had bound.
        QVERIFY(probe.bind(QHostAddress(QHostAddress::AnyIPv4), 0));
        CClient::instance()->localSettings().MatrixSearchPort = probe.localPort();
    }

    void cleanupTestCase() { CMatrixSdkConnect::release(); }

    void deviceListAndDialog()
    {
        // Two devices give the list more than one row: the first with vender 0 and port 0, the
        // second with vender 1 and port 8088.
        QVERIFY(CMatrixSdkConnect::instance()->AddDevice("1", "Decoder X9001", clienttest::kDemoDecoderIp, "admin", "pw", 2, 2, 0, 0));
        QVERIFY(CMatrixSdkConnect::instance()->AddDevice("2", "Hall matrix", "10.0.0.12", "admin", "pw", 1, 1, 1, 8088));
        QWidget page;
        page.resize(200, 420);
        auto *list = new CTVWallTreeView(&page);
        list->resize(200, 420);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Row 0 is made current before the grab, and processEvents lets the list repaint that
        // selection first.
        list->list()->setCurrentIndex(list->list()->model()->index(0, 0));
        QCoreApplication::processEvents();
        const QImage shot = page.grab().toImage();
        // The picture must be exactly the 200 by 420 pixels the page was resized to.
        QCOMPARE(shot.size(), QSize(200, 420));
        QVERIFY(shot.save(clienttest::screenshotDir() + "/tvwall_devicelist.png"));

        CMatrixDeviceEditDlg dlg;
        dlg.setTitle("Decoder X9001");
        dlg.setIp(clienttest::kShippedDecoderIp);
        dlg.setUser("admin");
        dlg.setPassword("pw");
        dlg.setRow(2);
        dlg.setColumn(2);
        dlg.setVender(0);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QVERIFY(dlg.grab().toImage().save(clienttest::screenshotDir() + "/tvwall_devicedialog.png"));
        // Waits up to 10000 ms for the list's device search before the list goes with the page at
        // the end of the slot.
        list->search()->wait(10000);
    }

    // Under the shipped skin the page's fixed-width buttons hold their whole text, and the
    // drawer's headers are written in the skin's button text colour.
    void skinnedTextsFit()
    {
        QWidget page;
        page.resize(200, 420);
        auto *list = new CTVWallTreeView(&page);
        CSchemeButton scheme(CInitLanguage::instance()->translate("Control room"), &page);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(list->addButton()->text(), CInitLanguage::instance()->translate("Add Matrix Device"));
        // A size hint no wider than the button means its translated text is not cut; the hint's
        // width is printed on failure.
        QVERIFY2(list->addButton()->sizeHint().width() <= list->addButton()->width(),
                 qPrintable(QString::number(list->addButton()->sizeHint().width())));
        QCOMPARE(scheme.width(), 80);
        // The text and a few pixels of the skin's padding and border on each side.
        const int schemeText = scheme.fontMetrics().horizontalAdvance(scheme.text());
        // With the button fixed at 80 pixels, text 74 pixels wide passes (80 <= 80) and text 75
        // pixels wide fails (81 > 80).
        QVERIFY2(schemeText + 6 <= scheme.width(), qPrintable(QString::number(schemeText)));
        list->search()->wait(10000);

        CDrawerBox drawer;
        drawer.resize(175, 200);
        CDrawerBoxItem *header = drawer.addItem(CInitLanguage::instance()->translate("Title.TVWall"), new QWidget);
        drawer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&drawer));
        const QImage shot = header->grab().toImage();
        const int text = header->palette().color(QPalette::ButtonText).lightness();
        int lightest = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 18; x < shot.width(); ++x)
                lightest = qMax(lightest, shot.pixelColor(x, y).lightness());
        // Only columns from x = 18 are scanned; with a button text lightness of 220, some pixel
        // there must reach at least 180, so darker header text fails.
        QVERIFY2(lightest >= text - 40, qPrintable(QStringLiteral("%1 / %2").arg(lightest).arg(text)));
    }

    void wallScene()
    {
        DecoderPreProgram program;
        // Both windows lie inside the 400 by 200 scene rect set below: device 1 at 20,20 sized 160
        // by 100, device 2 at 220,40 sized 120 by 90.
        for (const auto &w : {std::make_pair(QString("1"), QRect(20, 20, 160, 100)),
                              std::make_pair(QString("2"), QRect(220, 40, 120, 90))}) {
            auto *e = new PreProgramWnd;
            e->devID = w.first;
            e->rect = w.second;
            program.windows << e;
        }
        QTVWallScene scene;
        scene.setSceneRect(0, 0, 400, 200);
        scene.loadProgram(&program);
        scene.setEditable(true);
        // Only device 1 gets status 1 and is selected, so the two boxes are shot with different
        // settings.
        scene.onDecoderStatusChanged("1", 1);
        scene.box("1")->setSelected(true);
        QGraphicsView view(&scene);
        // The view is 4 pixels wider and taller than the scene rect, leaving room around the 400
        // by 200 scene for the view's own edge.
        view.resize(404, 204);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(view.grab().toImage().save(clienttest::screenshotDir() + "/tvwall_scene.png"));
    }
};

// QTEST_MAIN makes the application and runs the slots in the order they are declared.
QTEST_MAIN(TestTvWallShots)
#include "tst_tvwallshots.moc"
