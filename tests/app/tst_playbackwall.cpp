// The playback window with its TV-wall side: the switch loads the demo decoder's wall, a range
// searched by time plays into the chosen wall window through the stream data callback, and the
// switch back stops it.
#include "cchildframe.h"
#include "cclient.h"
#include "cinitlanguage.h"
#include "cmatrixsdkconnect.h"
#include "cmatrixwnd.h"
#include "cnvddevice.h"
#include "corsett_control.h"
#include "cplaybackpanel.h"
#include "cscreenframe.h"
#include "ctimepanel.h"
#include "cwallplayback.h"
#include "cwallsideadapter.h"
#include "decoderstandin.h"
#include "helper_loggedclient.h"

#include <QFile>
#include <QStandardItemModel>
#include <QtTest>

class TestPlaybackWall : public QObject {
    Q_OBJECT

    LoggedClientFixture m_client;

private slots:
    void initTestCase() { QVERIFY(m_client.setUp()); }
    void cleanupTestCase()
    {
        CMatrixSdkConnect::release();
        m_client.tearDown();
    }

    void playsOntoTheDemoWall()
    {
        // A decoder of its own holding the demo wall, so parallel tests do not share one.
        DecoderStandin decoder("127.0.0.48");
        QVERIFY(decoder.listening());
        QFile demoWall(clienttest::sourceDir("/resources/app/demo-server/decoder/window.txt"));
        QVERIFY(demoWall.open(QIODevice::ReadOnly));
        decoder.setFile(1, demoWall.readAll().toStdString());
        decoder.setWindows(4);
        CMatrixSdkConnect *registry = CMatrixSdkConnect::instance();
        QVERIFY(registry->AddDevice("1", "Demo decoder", "127.0.0.48", "admin", "", 2, 2, 0, 0));
        QCOMPARE(static_cast<CNvdDevice *>(registry->GetDevice("1"))->Login(), 0);
        QFile list(CMatrixSdkConnect::listPath());
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("<?xml version=\"1.0\" ?>\n<DeviceList>\n  <Device id=\"1\" ip=\"127.0.0.48\" />\n</DeviceList>\n");
        list.close();

        CPlayBackPanel panel;
        auto *side = new CWallSideAdapter(&panel);
        panel.setWallSide(side);
        panel.onLocationChanged(1);
        QCOMPARE(panel.location(), 1);
        CMatrixWnd *wall = side->playback()->view();
        QCOMPARE(wall->deviceId(), QStringLiteral("1"));
        QCOMPARE(wall->screens().size(), 4);
        CScreenFrame *screen = wall->screens().first();
        CChildFrame *cell = screen->cells().first();
        screen->onCurrentWndChanged(cell);

        QStandardItemModel channels;
        auto *row = new QStandardItem(QStringLiteral("Front"));
        row->setData(QStringLiteral("D1001C01"), Qt::UserRole + 2);
        row->setData(4, Qt::UserRole + 4);
        channels.appendRow(row);
        QList<QModelIndex> checked{channels.index(0, 0)};
        const QDate day = QDate::currentDate().addDays(-1);
        CorsettControl::clearCalls();
        panel.onPlayByTime(checked, QDateTime(day, QTime(1, 0)), QDateTime(day, QTime(1, 30)), 0, 0);
        QCOMPARE(side->playback()->handles().size(), 1);
        QCOMPARE(cell->playState(), 1);
        QVERIFY(!side->wallTimeLine()->times(0).isEmpty());
        QTRY_VERIFY(cell->playHandle() >= QDateTime(day, QTime(1, 0)).toSecsSinceEpoch());

        panel.onLocationChanged(0);
        QVERIFY(side->playback()->handles().isEmpty());
        QCOMPARE(cell->playState(), 3);
        registry->RemoveDevice("1");
    }
};

QTEST_MAIN(TestPlaybackWall)
#include "tst_playbackwall.moc"
