// The TV wall page as a newcomer meets it: logged in to the demo server, the page opened from the
// control panel, the demo decoder placed on the scheme and saved, the wall decoder's display box
// split into four with its windows mirrored to the decoder, and a channel put on the second
// window as its tour step. In the test run it checks that the demo decoder's window file and tour
// show it; scripts/screenshots runs it under Xvfb into docs/screenshots.
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QTreeWidget>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsView>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QtTest>
#include <functional>
#include <memory>

#include "bramlin.h"
#include "cclient.h"
#include "ccontralpanel.h"
#include "cdeccofingpanel.h"
#include "cdecoderdisplaybox.h"
#include "cdigichannelcfgpanel.h"
#include "cvideownd.h"
#include "decoderchannelrecords.h"
#include "cinitlanguage.h"
#include "cmainwindow.h"
#include "cmatrixsdkconnect.h"
#include "cmatrixtourconfigpanel.h"
#include "cmonitortoolbar.h"
#include "cmyfiltertreeview.h"
#include "cnode.h"
#include "cnvddevicehandle.h"
#include "corsett_control.h"
#include "ctabletree.h"
#include "ctvwalltreeview.h"
#include "helper_wallfixture.h"
#include "demologin.h"
#include "modalruns.h"
#include "modalseam.h"
#include "qtvwallscene.h"
#include "xmldecoderdocuments.h"
#include "shippedskin.h"
#include "scenedrag.h"
#include "testpaths.h"

namespace {

const char *const kDemoDecoderIp = clienttest::kDemoDecoderIp;

bool shoot(QWidget *w, const QString &name)
{
    QTest::qWait(200);
    return w->grab().toImage().save(clienttest::screenshotDir() + "/" + name);
}

// A row of the device list dropped on the scene as a person drags it there.
bool dropOnScene(QGraphicsScene *scene, const QModelIndex &row, QPointF at)
{
    std::unique_ptr<QMimeData> mime(row.model()->mimeData({row}));
    return clienttest::sceneDrop(scene, mime.get(), at);
}

// Windows per screen of the demo decoder's window file, and its tour steps as (window, input).
struct DecoderWall
{
    QList<int> windows;
    QList<QPair<int, int>> steps;
};

DecoderWall demoDecoderWall()
{
    DecoderWall out;
    out.windows = WallFixture::decoderWindows(kDemoDecoderIp);
    uint32_t info[6];
    HdSocket s = 0;
    if (NetworkHdLogin("admin", "", info, kDemoDecoderIp, &s) != 0)
        return out;
    int32_t err = 1;
    HdWinListNode *tours = NetworkHdGetRelationConfigFile(&err, s);
    for (HdWinListNode *w = tours; w; w = w->next)
        for (HdInputTurningNode *n = w->turningList; n; n = n->next)
            out.steps << qMakePair(int(w->outputId), int(n->inputId));
    NetworkHdFreeWinList(tours);
    NetworkHdLogout(s);
    return out;
}

} // namespace

class TestTvWallScreenshots : public QObject
{
    Q_OBJECT

    // Runs inside the tour dialog's modal run: window 2 chosen, a channel double-clicked.
    std::function<void(CMatrixTourConfigPanel *)> m_inTourDialog;
    // Runs inside the remote channel dialog's modal run.
    std::function<void(QWidget *)> m_inRemoteDialog;

private slots:
    void initTestCase()
    {
        ModalSeam::setAnswerer([this](const ModalRequest &r) {
            if (r.kind == ModalRequest::Dialog && r.objectName == QStringLiteral("CRemoteChannelCfgPanel") && m_inRemoteDialog) {
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (w->objectName() == r.objectName) {
                        w->show();
                        m_inRemoteDialog(w);
                    }
                return int(QDialog::Rejected);
            }
            if (r.kind == ModalRequest::Dialog && r.objectName == QStringLiteral("CMatrixTourConfigPanel") && m_inTourDialog) {
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (auto *d = qobject_cast<CMatrixTourConfigPanel *>(w))
                        m_inTourDialog(d);
            }
            return int(QMessageBox::Ok);
        });
        QVERIFY(clienttest::applyShippedSkin());
        QVERIFY(clienttest::logInToDemo(clienttest::DemoData::TestCopy, clienttest::DeviceInfo::Skip));
        CMatrixSdkConnect::instance()->start();
        // The shipped device list holds the demo decoder.
        QCOMPARE(CMatrixSdkConnect::instance()->GetIp(QStringLiteral("9")), QString::fromLatin1(kDemoDecoderIp));
    }
    void cleanupTestCase()
    {
        CClient::instance()->onCloseVideoAll();
        CMatrixSdkConnect::release();
        CNvdDeviceHandle::release();
        CClient::release();
        CInitLanguage::release();
    }

    void newcomerRoad()
    {
        CMainWindow w;
        w.resize(1400, 850);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.switchPanel(4);
        w.controlPanel()->onSwitchPanel(CContralPanel::TVWallItem);
        CDecCofingPanel *page = w.controlPanel()->tvWallPanel();
        QVERIFY(page && page->isVisible());
        QCOMPARE(page->currentProgram()->name, QStringLiteral("Control room"));
        QVERIFY(shoot(&w, "tvwall-1-page.png"));

        // The demo decoder of the device list placed on the scheme, then saved.
        page->m_btnModify->click();
        QStandardItemModel *list = page->deviceList()->model();
        const QModelIndexList rows = list->match(list->index(0, 0), CTVWallTreeView::IdRole, QStringLiteral("9"), 1,
                                                 Qt::MatchExactly | Qt::MatchRecursive);
        QCOMPARE(rows.size(), 1);
        QVERIFY(dropOnScene(page->scene(), rows.first(), QPointF(420, 60)));
        QVERIFY(page->scene()->box(QStringLiteral("9")));
        page->m_btnSave->click();
        QVERIFY(CorsettControl::document(6).contains("devID=\"9\""));
        QVERIFY(shoot(&w, "tvwall-2-placed.png"));

        // A double click on the wall decoder's box: its display box, mirrored and split in four.
        CDecoderItem *box = page->scene()->box(QStringLiteral("X9001"));
        QVERIFY(box);
        const QPoint at = page->view->mapFromScene(box->sceneBoundingRect().center());
        QTest::mouseDClick(page->view->viewport(), Qt::LeftButton, {}, at);
        QTRY_VERIFY(page->displayBox() && page->displayBox()->isVisible());
        CDecoderDisplayBox *display = page->displayBox();
        QTest::mouseClick(display->syncCheckBox(), Qt::LeftButton);
        QVERIFY(display->syncCheckBox()->isChecked());
        QAbstractButton *four = display->toolBar()->splitGroup()->button(4);
        QVERIFY(four);
        QTest::mouseClick(four, Qt::LeftButton);
        QCOMPARE(display->windowCount(), 4);
        QVERIFY(shoot(display, "tvwall-3-split.png"));
        QCOMPARE(demoDecoderWall().windows.value(0), 4);

        // A channel of the box's tree dropped on the second window: the decoder's second digital
        // channel pulls it from its device.
        QAbstractItemModel *boxTree = display->deviceTree()->model();
        const QModelIndexList front = boxTree->match(boxTree->index(0, 0), NodeIdRole, QStringLiteral("D1001C01"), 1,
                                                     Qt::MatchExactly | Qt::MatchRecursive);
        QCOMPARE(front.size(), 1);
        {
            std::unique_ptr<QMimeData> mime(boxTree->mimeData({front.first()}));
            QDropEvent drop(QPointF(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
            display->onWindowDrop(display->videoGrid()->GetWndHandle(1), &drop);
            QVERIFY(drop.isAccepted());
        }
        auto stored = std::make_unique<DigitalChannelConfig>();
        QVERIFY(CClient::instance()->getDecoderChannelConfig(QStringLiteral("X9001"), 1, stored.get()) >= 0);
        QCOMPARE(stored->entryCount, 1);
        QCOMPARE(QByteArray(stored->entries[0].address), QByteArray("10.20.1.11"));
        QCOMPARE(stored->entries[0].remoteChannel, 0);
        display->deviceTree()->scrollTo(front.first());
        QVERIFY(shoot(display, "tvwall-5-drop.png"));
        display->hide();

        // The decoder's menu on the scene opens its digital channels; the second one lists the
        // source just dropped, and a double click on it opens the source's own dialog.
        bool remoteShown = false;
        m_inRemoteDialog = [&](QWidget *d) { remoteShown = shoot(d, "tvwall-7-remote.png"); };
        clienttest::runMenuEntry(CDecCofingPanel::ChannelConfigCode, [&] { page->onShowDecRightMenu(QStringLiteral("X9001"), 1); });
        CDigiChannelCfgPanel *channels = page->channelDialog();
        QTRY_VERIFY(channels && channels->isVisible());
        QCOMPARE(channels->decoderId(), QStringLiteral("X9001"));
        channels->m_cmbChannel->setCurrentIndex(1);
        QCOMPARE(channels->m_channelList->topLevelItemCount(), 1);
        QVERIFY(channels->m_channelList->topLevelItem(0)->text(2).contains(QStringLiteral("Bus 101")));
        QVERIFY(shoot(channels, "tvwall-6-digital.png"));
        emit channels->m_channelList->itemDoubleClicked(channels->m_channelList->topLevelItem(0), 1);
        QVERIFY(remoteShown);
        m_inRemoteDialog = nullptr;
        channels->hide();

        // The tour entry of the demo decoder: its wall as the decoder now has it; a channel
        // double-clicked becomes the tour step of the second window of the split screen.
        QTRY_VERIFY_WITH_TIMEOUT(CMatrixSdkConnect::instance()->GetWindowConfig(QStringLiteral("9")), 10000);
        bool shown = false;
        int tourWindow = 0;
        m_inTourDialog = [&](CMatrixTourConfigPanel *d) {
            d->show();
            QStandardItemModel *m = d->windowModel();
            const QModelIndex screen = m->index(1, 0);
            if (m->rowCount(screen) != 4)
                return;
            d->windowTree()->expandAll();
            const QModelIndex second = m->index(1, 0, screen);
            d->windowTree()->setCurrentIndex(second);
            d->onWindowClick(second);
            tourWindow = second.data(CMatrixTourConfigPanel::WindowIdRole).toInt();
            QAbstractItemModel *tree = d->deviceTree()->model();
            const QModelIndexList channel = tree->match(tree->index(0, 0), NodeIdRole, QStringLiteral("D1001C01"), 1,
                                                        Qt::MatchExactly | Qt::MatchRecursive);
            if (channel.isEmpty())
                return;
            d->deviceTree()->expandAll();
            d->deviceTree()->setCurrentIndex(channel.first());
            emit d->deviceTree()->doubleClicked(channel.first());
            shown = d->tourTable()->topLevelItemCount() == 1 && shoot(d, "tvwall-4-tour.png");
            d->hide();
        };
        clienttest::runMenuEntry(CDecCofingPanel::TourCode, [&] { page->onShowDecRightMenu(QStringLiteral("9"), 1); });
        m_inTourDialog = nullptr;
        QVERIFY(shown);
        QTRY_VERIFY_WITH_TIMEOUT(!demoDecoderWall().steps.isEmpty(), 10000);
        QCOMPARE(demoDecoderWall().steps.first().first, tourWindow);
    }
};

QTEST_MAIN(TestTvWallScreenshots)
#include "tst_tvwallscreenshots.moc"
