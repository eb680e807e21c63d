// The picture e-map dialog on the demo data under the shipped skin, as "-EMap" shows it: the
// map tree, the Depot map with its markers, the camera pop-up of a double-clicked dome camera
// and an alarm video pop-up. Written to <dir>/emap-dialog.png, emap-ptz-popup.png and
// emap-alarm-popup.png.
#include "calarmmanager.h"
#include "cclient.h"
#include "cdisplay.h"
#include "cemapdisplay.h"
#include "cemapdlg.h"
#include "cemapview.h"
#include "cinitlanguage.h"
#include "cmapscene.h"
#include "cvideownd.h"
#include "helper_livefixture.h"
#include "helper_mapfixture.h"
#include "shippedskin.h"
#include "testpaths.h"

#include <QCheckBox>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>

namespace {

void copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    const QDir source(from);
    for (const QFileInfo &f : source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (f.isDir())
            copyTree(f.filePath(), to + QLatin1Char('/') + f.fileName());
        else
            QFile::copy(f.filePath(), to + QLatin1Char('/') + f.fileName());
    }
}

} // namespace

class TestEMapDialogShot : public QObject
{
    Q_OBJECT
    LiveFixture m_live;
    LoopbackHttpServer m_pictures;
    CAlarmManager *m_alarms = nullptr;

private slots:
    void initTestCase()
    {
        QVERIFY(QGuiApplication::platformName() == QLatin1String("xcb"));
        QVERIFY(m_pictures.start([](const QByteArray &path, const QByteArray &) { return demoMapAnswer(path); }));
        // The demo data as shipped, its picture root on this test's own server.
        const QString demo = m_live.copyDemoData();
        QVERIFY(!demo.isEmpty());
        QVERIFY(replaceInFile(demo + QStringLiteral("/documents/emap.xml"), "http://127.0.0.1:8090/",
                              "http://127.0.0.1:" + QByteArray::number(m_pictures.port()) + "/"));
        QVERIFY(m_live.setUp(demo));
        // The shipped language and skin in the test's own program folder, where the pictures go.
        const QString folder = CInitLanguage::instance()->appPath();
        for (const QString &sub : {QStringLiteral("Language"), QStringLiteral("skin")})
            copyTree(clienttest::appDir() + QLatin1Char('/') + sub, folder + QLatin1Char('/') + sub);
        if (!QFile::exists(folder + QStringLiteral("/Config.ini")))
            QFile::copy(clienttest::appDir() + QStringLiteral("/Config.ini"), folder + QStringLiteral("/Config.ini"));
        QVERIFY(clienttest::applyShippedSkin());
        CInitLanguage::instance()->init(folder);
        // As the main window's display box does in the program.
        CVideoWnd::SetLanguageFile(CInitLanguage::instance()->languageFile());
        CVideoWnd::SetSkinPath(CInitLanguage::instance()->skinPath());
        CClient::instance()->updateDeviceInfo();
        m_alarms = new CAlarmManager;
    }
    void cleanupTestCase()
    {
        delete m_alarms;
        m_live.tearDown();
        m_pictures.stop();
    }

    void dialogAndPopups()
    {
        CEMapDlg dlg;
        QVERIFY(QTest::qWaitFor([&] { return dlg.treeModel()->rowCount() == 2; }));
        dlg.showWndCheck()->setChecked(true);
        dlg.wndCountSpin()->setValue(1);
        dlg.resize(1100, 700);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        CEMapView *view = dlg.mapView();
        QVERIFY(view);
        view->showMap(QStringLiteral("M2"));
        QTRY_VERIFY(!view->currentScene()->picture().isNull());
        // The demo's dome cameras stand on the Depot map.
        QVERIFY(view->currentScene()->items().contains(QStringLiteral("CH00000000000051")));
        QCoreApplication::processEvents();
        const QString dir = clienttest::screenshotDir();
        QVERIFY(dlg.grab().save(dir + "/emap-dialog.png"));

        // A double click on a dome camera plays it in the camera pop-up with PTZ control.
        emit view->itemDoubleClicked(QStringLiteral("CH00000000000051"));
        CEMapDisplay *ptz = dlg.devicePopup();
        QVERIFY(ptz);
        QVERIFY(ptz->isVisible());
        QCOMPARE(LiveFixture::channelIn(ptz->videoHandle()), QStringLiteral("CH00000000000051"));
        QTRY_VERIFY(LiveFixture::framesFlowIn(ptz->videoHandle()));
        QTest::qWait(300);
        QVERIFY(ptz->grab().save(dir + "/emap-ptz-popup.png"));

        // A motion alarm of a camera on a map plays it in an alarm video pop-up.
        emit m_alarms->emapAlarm(QStringLiteral("D1003C01"), 3, 1);
        QCOMPARE(dlg.alarmPopups().size(), 1);
        CDisplay *alarm = dlg.alarmPopups().first();
        QTRY_VERIFY(alarm->isVisible());
        QCOMPARE(alarm->channelId(), QStringLiteral("D1003C01"));
        QTRY_VERIFY(LiveFixture::framesFlowIn(alarm->videoHandle()));
        QTest::qWait(300);
        QVERIFY(alarm->grab().save(dir + "/emap-alarm-popup.png"));
    }
};

QTEST_MAIN(TestEMapDialogShot)
#include "tst_emapdialogshot.moc"
