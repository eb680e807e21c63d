// The wall view against a decoder stand-in: grids from the window file, the pushed stream of a
// playback cell, the menus, splits, merges, the rubber band, sources and writing a screen back.
#include "bramlin.h"
#include "cchildframe.h"
#include "cclient.h"
#include "cdevicemanager.h"
#include "cinitlanguage.h"
#include "cmatrixsdkconnect.h"
#include "cmatrixwnd.h"
#include "cnvddevicehandle.h"
#include "cnode.h"
#include "cscreenframe.h"
#include "csplitdialog.h"
#include "decodercall.h"
#include "fancymessagebox.h"
#include "cnvddevice.h"
#include "helper_orgfixture.h"
#include "helper_wallfixture.h"
#include "helper_walltests.h"
#include "modalseam.h"
#include "queuedspy.h"
#include "textfit.h"

#include <QComboBox>
#include <QHelpEvent>
#include <QToolTip>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdlib>

using Screens = QList<WallFixture::Screen>;
Q_DECLARE_METATYPE(Screens)

namespace {

const char *viewWallIp()
{
    static const QByteArray ip = ownAddress(43);
    return ip.constData();
}
const QString kViewWallId = QStringLiteral("W1");

QString notice()
{
    return FancyMessageBox::instance()->text();
}

QVector<int> rect(CChildFrame *c)
{
    int r, col, rs, cs;
    c->gridRect(r, col, rs, cs);
    return {r, col, rs, cs};
}

// One 420-unit screen holding a big window (side units) and n small windows along the bottom.
Screens bigAndSmall(double side, int small)
{
    WallFixture::Screen s{QRectF(0, 0, 420, 420), {QRectF(0, 0, side, side)}};
    for (int i = 0; i < small; ++i)
        s.windows.append(QRectF(i * 26.25, 393.75, 26.25, 26.25));
    return {s};
}

// One decoder input, carrying device D1001.
const char *const kOneInput =
    "@300/[{\"id\":1,\"num\":1,\"name\":\"Camera 1\",\"typeName\":\"\",\"group\":\"0\",\"location\":\"10.0.0.1\","
    "\"gn\":1,\"port\":\"554\",\"stream\":0,\"userName\":\"\",\"password\":\"\",\"remark\":\"D1001;x\",\"time\":0,"
    "\"fond\":\"\",\"fondColor\":\"\",\"fondSize\":\"\",\"show\":0,\"grName\":null,\"ad\":0}]";

// Splits the screen's first window through its menu and the split dialog, as the operator does,
// with the real decoder task worker; true once the decoder took the new window file.
bool splitFirstWindowThroughItsMenu(CScreenFrame *screen, int rows, int columns)
{
    setWallTaskSink({});
    ModalSeam::setAnswerer([rows, columns](const ModalRequest &r) {
        if (r.kind != ModalRequest::Dialog)
            return 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<CSplitDialog *>(w)) {
                d->findChild<QComboBox *>(QStringLiteral("m_cmbRow"))->setCurrentText(QString::number(rows));
                d->findChild<QComboBox *>(QStringLiteral("m_cmbColumn"))->setCurrentText(QString::number(columns));
            }
        return 1;
    });
    clienttest::QueuedSignalSpy done(CNvdDeviceHandle::instance(), &CNvdDeviceHandle::sig_WindowConfigChanged);
    screen->cells().first()->runAction(0);
    ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
    return done.wait(60000) && done.first().first().toInt() == 0;
}

} // namespace

class TestWallView : public QObject {
    Q_OBJECT

    WallFixture m_wall;
    std::unique_ptr<QTemporaryDir> m_dir;
    QScopedPointer<CMatrixWnd> m_view;

    bool start(int rows, int columns, const Screens &screens, int deviceInfo = 0)
    {
        if (!m_wall.setUp(viewWallIp(), kViewWallId, rows, columns, screens, deviceInfo))
            return false;
        m_view.reset(new CMatrixWnd);
        m_view->setDeviceId(kViewWallId);
        m_view->resize(840, 840);
        return m_view->loadScreens();
    }

    // An edit-mode screen over the first screen of the decoder's window file.
    // A two-window wall whose decoder has one input, D1001's, read into the device.
    bool startWithOneInput()
    {
        if (!start(1, 1, WallFixture::evenScreens(1, 1, {2})))
            return false;
        m_wall.decoder()->setFile(3, std::string(kOneInput));
        static_cast<CNvdDevice *>(CMatrixSdkConnect::instance()->GetDevice(kViewWallId))->GetInputList();
        return true;
    }
    CScreenFrame *editScreen()
    {
        const HdCanvas *canvas = CMatrixSdkConnect::instance()->GetWindowConfig(kViewWallId);
        auto *screen = new CScreenFrame(kViewWallId, m_view.data(), 1);
        screen->createWindows(canvas->screens->windows, canvas->screens, 0);
        screen->resize(420, 420);
        screen->show();
        return screen;
    }

private slots:
    void initTestCase()
    {
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
        m_dir = languageFolder();
    }

    void cleanupTestCase() { CNvdDeviceHandle::release(); }

    void cleanup()
    {
        m_view.reset();
        m_wall.tearDown();
        CMatrixSdkConnect::release();
    }

    void gridSpans_data()
    {
        QTest::addColumn<int>("deviceInfo");
        QTest::addColumn<int>("split");
        QTest::addColumn<int>("span");
        QTest::addColumn<int>("limit");
        QTest::newRow("140 units, 48-unit grid") << 0 << 3 << 16 << 16;
        QTest::newRow("140 units, 36-unit grid") << 1 << 3 << 12 << 36;
        QTest::newRow("84 units, 48-unit grid") << 0 << 5 << 9 << 16;
        QTest::newRow("84 units, 36-unit grid") << 7 << 5 << 7 << 36;
    }

    void gridSpans()
    {
        QFETCH(int, deviceInfo);
        QFETCH(int, split);
        QFETCH(int, span);
        QFETCH(int, limit);
        QVERIFY(start(1, 1, WallFixture::evenScreens(1, 1, {split}), deviceInfo));
        CScreenFrame *screen = m_view->screens().first();
        QCOMPARE(screen->windowLimit(), limit);
        QCOMPARE(screen->cells().size(), split * split);
        QCOMPARE(rect(screen->cells().at(0)), QVector<int>({0, 0, span, span}));
        // Positions are truncated the same way: the second window starts one span in.
        QCOMPARE(rect(screen->cells().at(1)).at(1), int(double(screen->gridUnits()) * (420.0 / split) / 420));
        QCOMPARE(screen->cells().at(1)->windowId(), 2);
        QCOMPARE(screen->cells().at(0)->viewMode(), 2);
    }

    void screensInRowOrder()
    {
        QVERIFY(start(2, 2, WallFixture::evenScreens(2, 2, {1, 2, 1, 3})));
        const QList<CScreenFrame *> screens = m_view->screens();
        QCOMPARE(screens.size(), 4);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(screens.at(i)->screenId(), i + 1);
        QCOMPARE(m_view->findWindow(6)->windowId(), 6);
        QCOMPARE(m_view->findWindow(6)->parentWidget(), screens.at(2));
        QVERIFY(!m_view->findWindow(99));
        // A device without a window file keeps the wall as it was.
        m_view->setDeviceId(QStringLiteral("nobody"));
        QVERIFY(!m_view->loadScreens());
        QCOMPARE(m_view->screens(), screens);
    }

    void dataCallbackStates_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("pushes");
        QTest::addColumn<int>("result");
        QTest::newRow("idle: refused by the device") << 0 << false << 0;
        QTest::newRow("playing") << 1 << true << 1;
        QTest::newRow("paused") << 2 << false << 0;
        QTest::newRow("stopped") << 3 << false << 1;
    }

    void dataCallbackStates()
    {
        QFETCH(int, state);
        QFETCH(bool, pushes);
        QFETCH(int, result);
        QVERIFY(start(1, 1, WallFixture::evenScreens(1, 1, {2})));
        QVERIFY(m_wall.decoder()->startStreamCapture());
        CChildFrame *cell = m_view->findWindow(3);
        if (state == 2) {
            cell->setPlayState(1);
            QVERIFY(m_wall.decoder()->waitForStreamBytes(0));
        }
        cell->setPlayState(state);
        const QByteArray block = QByteArray::fromHex("0000000141") + "picture";
        QCOMPARE(CChildFrame::RealDataCallBack_V2(7, 1, 0, block.constData(), 0, 0, block.size(), 1700000000, cell),
                 result);
        if (pushes) {
            QVERIFY(m_wall.decoder()->waitForStreamBytes(size_t(block.size())));
            QVERIFY(m_wall.decoder()->streamBytes().size() >= size_t(block.size()));
            QCOMPARE(cell->playHandle(), qint64(1700000000));
            QCOMPARE(cell->displayText(), tr_("Playbacking"));
        } else {
            QTest::qWait(50);
            QCOMPARE(m_wall.decoder()->streamBytes().size(), size_t(0));
            // The time is that of the last block the decoder took: a refused push leaves it.
            QCOMPARE(cell->playHandle(), qint64(0));
        }
    }

    // A reload deletes the cells; a block arriving afterwards for one of them is refused safely.
    void dataCallbackForDeletedCell()
    {
        QVERIFY(start(1, 1, WallFixture::evenScreens(1, 1, {2})));
        CChildFrame *cell = m_view->findWindow(1);
        cell->setPlayState(1);
        QVERIFY(m_view->loadScreens());
        const QByteArray block("data");
        QCOMPARE(CChildFrame::RealDataCallBack_V2(7, 1, 0, block.constData(), 0, 0, 4, 5, cell), 0);
        QCOMPARE(CChildFrame::RealDataCallBack_V2(7, 1, 0, block.constData(), 0, 0, 4, 5, nullptr), 0);
    }

    // The source a wall window shows is named in its middle: whole on one line, or broken
    // between words where one line would need too small letters, and where even that does not
    // fit, ending in an ellipsis and shown whole as the window's tip.
    void sourceNameInItsWindow_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("cut");
        const QString longName = QStringLiteral("Bus 101 Northern Depot City Line 1 Night Service");
        QTest::newRow("short name") << QStringLiteral("Bus 101") << QSize(216, 174) << false;
        QTest::newRow("long name, window of a 2x2 wall") << longName << QSize(216, 174) << false;
        QTest::newRow("long name, low window") << longName << QSize(100, 24) << true;
        // A device's name is its own text: markup in it is neither drawn nor followed.
        QTest::newRow("name with a tag, low window") << QStringLiteral("<b>Bus 101</b> Northern Depot City Line 1")
                                                     << QSize(100, 24) << true;
        QTest::newRow("name with an image, low window")
            << QStringLiteral("<img src=\"%1\"> Bus 101 Northern Depot").arg(QFINDTESTDATA("tst_wallview.cpp"))
            << QSize(100, 24) << true;
    }
    void sourceNameInItsWindow()
    {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        QFETCH(bool, cut);
        const OrgFixture organisation;
        CDevice *bus = CDeviceManager::getDevice(QStringLiteral("D1001"));
        QVERIFY(bus);
        const QString own = bus->name();
        const auto back = qScopeGuard([bus, own] { bus->setName(own); });
        bus->setName(name);
        CChildFrame cell(nullptr, 2);
        cell.resize(size);
        cell.setChannel(QStringLiteral("D1001"), 1);
        cell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&cell));
        const QString whole = cell.sourceName();
        QVERIFY(whole.startsWith(name + QLatin1Char(':')));
        QList<CChildFrame::Caption> shown;
        for (const CChildFrame::Caption &c : cell.captions())
            if (c.flags & Qt::AlignHCenter)
                shown << c;
        QCOMPARE(shown.size(), 1);
        const CChildFrame::Caption source = shown.first();
        const QRect need = QFontMetrics(source.font).boundingRect(source.rect, source.flags, source.text);
        QVERIFY2(source.rect.contains(need),
                 qPrintable(QStringLiteral("\"%1\" needs %2x%3 in %4x%5").arg(source.text).arg(need.width())
                                .arg(need.height()).arg(source.rect.width()).arg(source.rect.height())));
        QCOMPARE(source.text == whole, !cut);
        const QPoint at = cell.rect().center();
        QTRY_COMPARE(clienttest::shownTipAt(&cell, at), cut ? whole : QString());
    }

    void recordPeriods()
    {
        CChildFrame cell(nullptr, 2);
        const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1700000000);
        cell.addRecordTime(t0, t0.addSecs(60));
        cell.addRecordTime(t0.addSecs(100), t0.addSecs(200));
        CChildFrame::Period p;
        QCOMPARE(cell.findRecordTime(t0.addSecs(60), p), 0);
        QCOMPARE(cell.findRecordTime(t0.addSecs(150), p), 1);
        QCOMPARE(p.second, t0.addSecs(200));
        QCOMPARE(cell.findRecordTime(t0.addSecs(80), p), -1);
        QCOMPARE(cell.nextRecordTime(p), 1);
        QCOMPARE(cell.nextRecordTime(p), -1);
        QCOMPARE(cell.nextRecordTime(p), -1);
        QCOMPARE(cell.recordIndex(), 1);
    }

    void playbackMenuAndRemoval()
    {
        QVERIFY(start(1, 1, WallFixture::evenScreens(1, 1, {2})));
        CChildFrame *cell = m_view->findWindow(2);
        cell->setChannel(QStringLiteral("D1001"), 1);
        const auto entries = cell->menuEntries(2);
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().second, 4);
        QVERIFY(cell->menuEntries(1).isEmpty());
        cell->runAction(4);
        QCOMPARE(m_wall.tasks.size(), 1);
        QCOMPARE(m_wall.tasks.first().kind, 4);
        QCOMPARE(m_wall.tasks.first().window, 2);
        QCOMPARE(cell->sourceDeviceId(), QString());

        // A window whose tour has two steps is touring: its video stays.
        CMatrixSdkConnect *registry = CMatrixSdkConnect::instance();
        registry->AddTourNode(kViewWallId, 3, 1, 1, 10);
        QVERIFY(!m_view->findWindow(3)->isTouring());
        registry->AddTourNode(kViewWallId, 3, 2, 1, 10);
        QVERIFY(m_view->findWindow(3)->isTouring());
        QVERIFY(m_view->findWindow(3)->isBusy());
        m_view->findWindow(3)->runAction(4);
        QCOMPARE(m_wall.tasks.size(), 1);
        QCOMPARE(notice(), tr_("this window is touring, can not close"));
    }

    // "Remove Video" clears the window at once; when the decoder refuses, "Failed", and the
    // window shows its video again.
    void refusedVideoRemovalIsUndone_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("accepted") << false;
        QTest::newRow("refused") << true;
    }

    void refusedVideoRemovalIsUndone()
    {
        QFETCH(bool, refused);
        QVERIFY(start(1, 1, WallFixture::evenScreens(1, 1, {2})));
        CChildFrame *cell = m_view->findWindow(2);
        cell->setChannel(QStringLiteral("D1001"), 1);
        cell->setSecondText(QStringLiteral("1920*1080"));
        setWallTaskSink({}); // the real worker
        FancyMessageBox::instance()->setText(QString());
        clienttest::QueuedSignalSpy answered(CMatrixSdkConnect::instance(), &CMatrixSdkConnect::Sig_MatrixDeviceConfigChanged);
        if (refused)
            m_wall.decoder()->dropConnections(); // the decoder's answers stop: every command fails
        cell->runAction(4);
        QCOMPARE(cell->sourceDeviceId(), QString());
        QVERIFY(answered.wait(60000));
        QCOMPARE(answered.first().at(1).toInt(), 1);
        QCOMPARE(answered.first().at(3).toInt() != 0, refused);
        QTRY_COMPARE(cell->sourceDeviceId(), refused ? QStringLiteral("D1001") : QString());
        QCoreApplication::processEvents();
        QCOMPARE(cell->sourceDeviceId(), refused ? QStringLiteral("D1001") : QString());
        QCOMPARE(cell->channel(), refused ? 1 : 0);
        QCOMPARE(cell->secondText(), refused ? QStringLiteral("1920*1080") : QString());
        QCOMPARE(notice(), refused ? tr_("Failed") : QString());
    }

    // Each removal takes the decoder's answer to its own request: a report about the same
    // window made for something else (a drop refused there, an earlier removal) is not it.
    void removalTakesItsOwnAnswer_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("another report about the window first") << "report";
        QTest::newRow("an earlier removal of the window answered first") << "removal";
    }

    void removalTakesItsOwnAnswer()
    {
        QFETCH(QString, before);
        QVERIFY(start(1, 1, WallFixture::evenScreens(1, 1, {2})));
        CChildFrame *cell = m_view->findWindow(2);
        setWallTaskSink({}); // the real worker
        FancyMessageBox::instance()->setText(QString());
        clienttest::QueuedSignalSpy answered(CMatrixSdkConnect::instance(), &CMatrixSdkConnect::Sig_MatrixDeviceConfigChanged);
        if (before == "report") {
            // The decoder will remove the video; a refusal about the window, made for another
            // request, is reported before the removal's own answer.
            cell->setChannel(QStringLiteral("D1001"), 1);
            cell->runAction(4);
            emit CMatrixSdkConnect::instance()->Sig_MatrixDeviceConfigChanged(kViewWallId, 1, 2, -1);
            QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 2, 60000);
            QCoreApplication::processEvents();
            QCOMPARE(cell->sourceDeviceId(), QString());
            QCOMPARE(notice(), QString());
        } else {
            // The first removal is carried out, the second (of what the window showed since)
            // refused: that refusal is told and the window shows its video again.
            m_wall.decoder()->scriptFrame(DecoderStandin::reply(2, 0, 0));
            m_wall.decoder()->scriptFrame(DecoderStandin::reply(2, 0, 1));
            cell->setChannel(QStringLiteral("D1001"), 1);
            cell->runAction(4);
            cell->setChannel(QStringLiteral("D1002"), 2);
            cell->runAction(4);
            QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 2, 60000);
            QCOMPARE(answered.at(0).at(3).toInt(), 0);
            QVERIFY(answered.at(1).at(3).toInt() != 0);
            QTRY_COMPARE(notice(), tr_("Failed"));
            QCOMPARE(cell->sourceDeviceId(), QStringLiteral("D1002"));
            QCOMPARE(cell->channel(), 2);
            QCOMPARE(m_wall.decoder()->scriptLeft(), size_t(0));
        }
    }

    void editMenus()
    {
        QVERIFY(start(1, 1, bigAndSmall(210, 3)));
        CScreenFrame *screen = editScreen();
        CChildFrame *big = screen->cells().first();
        QList<int> actions;
        for (const auto &e : big->menuEntries(2))
            actions << e.second;
        QCOMPARE(actions, (QList<int>{0, -1, 4, 5, 6}));
        // Right press on an enlarged cell: no menu (no modal run), nothing else.
        screen->onChildDoubleClicked(big, true);
        big->setZoomed(true);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), Qt::RightButton, Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(big, &press);
        QVERIFY(press.isAccepted());
    }

    // A window the decoder refuses to enlarge over its screen: "Failed", and the screen shows
    // the grid again, as the decoder does.
    void refusedEnlargementIsUndone()
    {
        QVERIFY(start(1, 1, WallFixture::evenScreens(1, 1, {2})));
        CScreenFrame *screen = m_view->screens().first();
        CChildFrame *cell = screen->cells().at(1);
        FancyMessageBox::instance()->setText(QString());
        m_wall.decoder()->dropConnections(); // the decoder's answers stop: every command fails
        QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(cell, &twice);
        QVERIFY(screen->isMaximum() && cell->isZoomed()); // as asked, until the decoder answers
        QTRY_COMPARE(FancyMessageBox::instance()->text(), tr_("Failed"));
        QTRY_VERIFY(!screen->isMaximum());
        QVERIFY(!cell->isZoomed());
        for (CChildFrame *c : screen->cells())
            QVERIFY(!c->isHidden());
    }

    // The decoder stops answering while the operator enlarges a window and ends that again, or
    // enlarges another one after: each refusal comes after the next double-click, and the
    // screen ends showing what the decoder shows (its grid), not the undo of a step already
    // taken back.
    void refusalsAnsweredLateLeaveTheDecodersLayout_data()
    {
        QTest::addColumn<int>("second"); // the cell double-clicked after the first enlargement ends
        QTest::newRow("enlarged and back") << -1;
        QTest::newRow("enlarged, back, another enlarged") << 0;
    }
    void refusalsAnsweredLateLeaveTheDecodersLayout()
    {
        QFETCH(int, second);
        QVERIFY(start(1, 1, WallFixture::evenScreens(1, 1, {2})));
        CScreenFrame *screen = m_view->screens().first();
        CChildFrame *cell = screen->cells().at(1);
        FancyMessageBox::instance()->setText(QString());
        m_wall.decoder()->dropConnections(); // the decoder's answers stop: every command fails
        QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(cell, &twice);
        QApplication::sendEvent(cell, &twice);
        QVERIFY(!screen->isMaximum());
        if (second >= 0) {
            QApplication::sendEvent(screen->cells().at(second), &twice);
            QVERIFY(screen->isMaximum());
        }
        QVERIFY(waitForDecoderCalls(60000));
        QTRY_COMPARE(notice(), tr_("Failed"));
        QCoreApplication::processEvents();
        QVERIFY(!screen->isMaximum());
        for (CChildFrame *c : screen->cells()) {
            QVERIFY(!c->isZoomed());
            QVERIFY(!c->isHidden());
        }
    }

    // The decoder refuses to enlarge a window over the wall, or to end that: "Failed", and the
    // wall goes back to what the decoder shows, the window's button with it.
    void refusedWallZoomIsUndone_data()
    {
        QTest::addColumn<bool>("restore");
        QTest::newRow("enlarge") << false;
        QTest::newRow("restore") << true;
    }

    void refusedWallZoomIsUndone()
    {
        QFETCH(bool, restore);
        QVERIFY(start(1, 2, WallFixture::evenScreens(1, 2, {2, 2})));
        const QList<CScreenFrame *> screens = m_view->screens();
        CChildFrame *cell = screens.at(0)->cells().at(1);
        screens.at(0)->onCurrentWndChanged(cell);
        FancyMessageBox::instance()->setText(QString());
        if (restore) {
            cell->maximumButton()->setChecked(true);
            QVERIFY(waitForDecoderCalls(60000));
            QCoreApplication::processEvents();
            QVERIFY(m_view->isWallMaximum());
            QCOMPARE(notice(), QString());
        }
        m_wall.decoder()->dropConnections(); // the decoder's answers stop: every command fails
        cell->maximumButton()->setChecked(!restore);
        QCOMPARE(m_view->isWallMaximum(), !restore); // as asked, until the decoder answers
        QTRY_COMPARE(notice(), tr_("Failed"));
        QTRY_COMPARE(m_view->isWallMaximum(), restore);
        QCOMPARE(cell->maximumButton()->isChecked(), restore);
        QCOMPARE(cell->isZoomedByView(), restore);
        QCOMPARE(screens.at(1)->isHidden(), restore);
        QCOMPARE(screens.at(0)->cells().at(0)->isHidden(), restore);
    }

    // The decoder stops answering while the operator enlarges a window over the wall and ends
    // that again: both refusals come after the second step, and the wall ends as the decoder
    // shows it (not enlarged), the window's button with it.
    void wallZoomRefusalsAnsweredLate()
    {
        QVERIFY(start(1, 2, WallFixture::evenScreens(1, 2, {2, 2})));
        const QList<CScreenFrame *> screens = m_view->screens();
        CChildFrame *cell = screens.at(0)->cells().at(1);
        screens.at(0)->onCurrentWndChanged(cell);
        FancyMessageBox::instance()->setText(QString());
        m_wall.decoder()->dropConnections(); // the decoder's answers stop: every command fails
        cell->maximumButton()->setChecked(true);
        cell->maximumButton()->setChecked(false);
        QVERIFY(!m_view->isWallMaximum());
        QVERIFY(waitForDecoderCalls(60000));
        QTRY_COMPARE(notice(), tr_("Failed"));
        QCoreApplication::processEvents();
        QVERIFY(!m_view->isWallMaximum());
        QVERIFY(!cell->maximumButton()->isChecked());
        QVERIFY(!cell->isZoomedByView());
        QVERIFY(!screens.at(1)->isHidden());
        QVERIFY(!screens.at(0)->cells().at(0)->isHidden());
    }

    void splitChecks_data()
    {
        QTest::addColumn<int>("deviceInfo");
        QTest::addColumn<Screens>("screens");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QString>("refusal");
        const Screens whole = WallFixture::evenScreens(1, 1, {1});
        QTest::newRow("36 grid, whole screen 4 x 4") << 1 << whole << 4 << 4 << "";
        QTest::newRow("36 grid, whole screen 3 x 4") << 1 << whole << 3 << 4 << "";
        QTest::newRow("48 grid, 14 cells, 2 x 2") << 0 << bigAndSmall(210, 13) << 2 << 2
                                                  << "the windows more than screen max windows";
        QTest::newRow("48 grid, 13 cells, 2 x 2") << 0 << bigAndSmall(210, 12) << 2 << 2 << "";
        QTest::newRow("span 9 refuses 2 rows") << 0 << bigAndSmall(84, 1) << 2 << 3 << "row span or column span not enough";
        QTest::newRow("span 9 takes 3 x 3") << 0 << bigAndSmall(84, 1) << 3 << 3 << "";
        QTest::newRow("span 1 refuses 1 x 2") << 0 << bigAndSmall(8.75, 1) << 1 << 2 << "row span or column span not enough";
    }

    void splitChecks()
    {
        QFETCH(int, deviceInfo);
        QFETCH(Screens, screens);
        QFETCH(int, rows);
        QFETCH(int, columns);
        QFETCH(QString, refusal);
        QVERIFY(start(1, 1, screens, deviceInfo));
        CScreenFrame *screen = editScreen();
        FancyMessageBox::instance()->setText(QString());
        screen->onSplitChildFrame(screen->cells().first(), rows, columns);
        if (refusal.isEmpty()) {
            QCOMPARE(m_wall.tasks.size(), 1);
            QCOMPARE(m_wall.tasks.first().kind, 7);
            QCOMPARE(m_wall.tasks.first().window, 1);
            QCOMPARE(m_wall.tasks.first().value2, rows);
            QCOMPARE(m_wall.tasks.first().value3, columns);
        } else {
            QVERIFY(m_wall.tasks.isEmpty());
            QCOMPARE(notice(), tr_(refusal.toLatin1().constData()));
        }
    }

    // The split menu asks the split dialog; its answer becomes a task of kind 7, which the
    // decoder task worker turns into a split of the decoder's window file.
    void splitMenuSplitsTheFile()
    {
        QVERIFY(start(1, 1, WallFixture::evenScreens(1, 1, {1}), 1));
        CScreenFrame *screen = editScreen();
        QVERIFY(splitFirstWindowThroughItsMenu(screen, 2, 3));
        QVERIFY(m_view->loadScreens());
        QCOMPARE(m_view->screens().first()->cells().size(), 6);
        QVERIFY(QByteArray::fromStdString(m_wall.decoder()->fileText(1)).contains("140"));
    }

    // The decoder's window file holds what the records do not (keys its firmware adds, a GB18030
    // screen name, an element that is no screen): a save from the wall view, and a split through
    // the window's menu, give it back as written, and change only the screen edited.
    void windowFileKeepsWhatTheDecoderWrote_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::newRow("save of unchanged windows") << "save";
        QTest::newRow("split through the menu") << "split";
    }

    void windowFileKeepsWhatTheDecoderWrote()
    {
        QFETCH(QString, edit);
        QVERIFY(start(1, 2, WallFixture::evenScreens(1, 2, {1, 1}), 1));
        const std::string screen1 = "{\"id\":1,\"nm\":\"\xC4\xCF\xC3\xC5\",\"st\":0,\"cl\":0,\"pp\":\"1,1\",\"up\":\"0,0,420,420\"}";
        const std::string other = "{\"id\":0,\"st\":-1,\"cl\":0,\"fw\":\"V2.1\"}";
        const std::string screen2 = "{\"id\":2,\"st\":0,\"cl\":0,\"pp\":\"2,2\",\"up\":\"420.0,0,840,420\",\"ex\":[1.50]}";
        const std::string held = "@454/840/420/1/2/1/0/[[" + screen1 + "," + other + "," + screen2 + "]";
        m_wall.decoder()->setFile(1, held);
        QVERIFY(m_view->loadScreens());
        CScreenFrame *screen = editScreen();
        if (edit == "save") {
            QCOMPARE(screen->saveWindows(), 0);
            QCOMPARE(m_wall.decoder()->fileText(1), held);
            return;
        }
        QVERIFY(splitFirstWindowThroughItsMenu(screen, 1, 2));
        const std::string split1 = "{\"id\":1,\"nm\":\"\xC4\xCF\xC3\xC5\",\"st\":2,\"cl\":0,\"pp\":\"1,1,0,0,210,420;3,3,210,0,420,420\","
                                   "\"up\":\"0,0,210,420;210,0,420,420\"}";
        QCOMPARE(m_wall.decoder()->fileText(1), "@454/840/420/1/2/1/0/[[" + split1 + "," + other + "," + screen2 + "]");
    }

    void rubberBandAndMerge()
    {
        QVERIFY(start(1, 1, WallFixture::evenScreens(1, 1, {3})));
        CScreenFrame *screen = editScreen();
        screen->resize(420, 420);
        QApplication::processEvents();
        const QList<CChildFrame *> cells = screen->cells();
        const QRect first = cells.at(0)->geometry();
        // Inside one cell: nothing is selected.
        screen->setPressPoint(first.center());
        screen->selectByRect(first.center() + QPoint(3, 3));
        QVERIFY(screen->selectedCells().isEmpty());
        // Across cells 1 and 2: both.
        screen->selectByRect(cells.at(1)->geometry().center());
        QCOMPARE(screen->selectedCells().size(), 2);
        QVERIFY(cells.at(0)->isSelected() && cells.at(1)->isSelected());
        QList<int> merge;
        for (const auto &e : cells.at(0)->menuEntries(1))
            merge << e.second;
        QCOMPARE(merge, QList<int>{1});
        // Down to the middle row: a 2 x 2 block.
        screen->selectByRect(cells.at(4)->geometry().center());
        QCOMPARE(screen->selectedCells().size(), 4);
        screen->onMerge(cells.at(0));
        QCOMPARE(m_wall.tasks.size(), 1);
        QCOMPARE(m_wall.tasks.first().kind, 8);
        QCOMPARE(m_wall.tasks.first().window, 1);
        QCOMPARE(m_wall.tasks.first().value2, 5);
        // The merged cells left the screen and the selection; the raiser stays.
        QVERIFY(screen->selectedCells().isEmpty());
        QCOMPARE(screen->cells().size(), 6);
        QVERIFY(screen->cells().contains(cells.at(0)));
    }

    void droppedChannelsAndScreenRemoval()
    {
        QVERIFY(start(1, 1, WallFixture::evenScreens(1, 1, {2})));
        CScreenFrame *screen = editScreen();
        CMatrixSdkConnect *registry = CMatrixSdkConnect::instance();
        registry->AddTourNode(kViewWallId, 2, 1, 1, 10);
        registry->AddTourNode(kViewWallId, 2, 2, 1, 10);
        screen->onRemoveScreenVideo();
        QList<int> removed;
        for (const WallTask &t : m_wall.tasks)
            removed << t.window;
        QCOMPARE(removed, (QList<int>{1, 3, 4}));
    }

    // A channel dropped on a window goes to the decoder only through an input that carries its
    // device; without one the decoder is not asked and the operator is told.
    void droppedChannelNeedsADecoderInput_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<bool>("shown");
        QTest::newRow("device with an input") << "D1001" << true;
        QTest::newRow("device without an input") << "D1002" << false;
    }

    void droppedChannelNeedsADecoderInput()
    {
        QFETCH(QString, device);
        QFETCH(bool, shown);
        OrgFixture org;
        QVERIFY(startWithOneInput());
        CScreenFrame *screen = editScreen();
        CChildFrame *cell = screen->cells().at(1);
        FancyMessageBox::instance()->setText(QString());
        cell->setChannel(device, 0);
        bool answer = false;
        screen->onSetMatrixChannelConfig(cell, answer);
        QCOMPARE(answer, shown);
        QCOMPARE(FancyMessageBox::instance()->text().contains(CInitLanguage::text("The decoder has no input for this channel")),
                 !shown);
    }

    // A channel dropped on a window that the decoder does not show (no input for its device, or
    // the decoder refuses the change) leaves the window showing what it showed before.
    void refusedDropKeepsTheSource_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("told");
        QTest::newRow("shown") << "D1001C01" << false << "D1001" << "";
        QTest::newRow("no input") << "D1002C01" << false << "D1004" << "The decoder has no input for this channel";
        QTest::newRow("refused") << "D1001C01" << true << "D1004" << "Failed";
    }

    void refusedDropKeepsTheSource()
    {
        QFETCH(QString, channel);
        QFETCH(bool, refused);
        QFETCH(QString, shown);
        QFETCH(QString, told);
        OrgFixture org;
        QVERIFY(startWithOneInput());
        CScreenFrame *screen = editScreen();
        CChildFrame *cell = screen->cells().at(1);
        cell->setChannel(QStringLiteral("D1004"), 0);
        cell->setSecondText(QStringLiteral("704*576"));
        FancyMessageBox::instance()->setText(QString());
        if (refused)
            m_wall.decoder()->dropConnections(); // the decoder's answers stop: every command fails
        const std::unique_ptr<QMimeData> mime = itemViewDrag({{KindChannel, channel}});
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        // Straight to the cell, as the drag's target window hands it over.
        static_cast<QObject *>(cell)->event(&drop);
        QVERIFY(drop.isAccepted());
        QVERIFY(waitForDecoderCalls(60000));
        if (told.isEmpty())
            QCOMPARE(notice(), QString());
        else
            QTRY_VERIFY(notice().contains(tr_(qPrintable(told))));
        QTRY_COMPARE(cell->sourceDeviceId(), shown);
        QCOMPARE(cell->secondText(), QStringLiteral("704*576"));
    }

    // Two channels dropped on a window in turn while the decoder stops answering: both
    // refusals come after the second drop, and the window ends showing what the decoder shows
    // (the source from before both), not the first channel dropped.
    void refusedDropsAnsweredLateKeepTheDecodersSource()
    {
        OrgFixture org;
        QVERIFY(startWithOneInput());
        CScreenFrame *screen = editScreen();
        CChildFrame *cell = screen->cells().at(1);
        cell->setChannel(QStringLiteral("D1004"), 0);
        cell->setSecondText(QStringLiteral("704*576"));
        FancyMessageBox::instance()->setText(QString());
        m_wall.decoder()->dropConnections(); // the decoder's answers stop: every command fails
        for (const char *channel : {"D1001C01", "D1001C02"}) {
            const std::unique_ptr<QMimeData> mime = itemViewDrag({{KindChannel, QString::fromLatin1(channel)}});
            QDropEvent drop(QPointF(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
            static_cast<QObject *>(cell)->event(&drop);
            QVERIFY(drop.isAccepted());
        }
        QCOMPARE(cell->channel(), 1); // as asked, until the decoder answers
        QVERIFY(waitForDecoderCalls(60000));
        QTRY_VERIFY(notice().contains(tr_("Failed")));
        QCoreApplication::processEvents();
        QCOMPARE(cell->sourceDeviceId(), QStringLiteral("D1004"));
        QCOMPARE(cell->channel(), 0);
        QCOMPARE(cell->secondText(), QStringLiteral("704*576"));
    }

    void saveWindowsWritesTheFile()
    {
        QVERIFY(start(1, 1, WallFixture::evenScreens(1, 1, {2})));
        CScreenFrame *screen = editScreen();
        m_wall.decoder()->removeFile(1);
        QCOMPARE(screen->saveWindows(), 0);
        // The decoder holds the window file again, with the screen split in four.
        QVERIFY(m_wall.decoder()->hasFile(1));
        QVERIFY(QByteArray::fromStdString(m_wall.decoder()->fileText(1)).contains("210"));
        HdScreen *stored = CMatrixSdkConnect::instance()->FindScreen(kViewWallId, 1);
        QCOMPARE(int(stored->st), 2);
        int n = 0;
        for (HdWindow *w = stored->windows; w; w = w->next, ++n)
            QCOMPARE(w->x2 - w->x1, 210.0);
        QCOMPARE(n, 4);
        auto *other = new CScreenFrame(kViewWallId, m_view.data(), 9);
        other->setScreenId(9);
        QCOMPARE(other->saveWindows(), -1);
    }

    // A window file whose screens are not numbered from 1 (a scheme left its first screen out):
    // each screen of the view keeps its id, and saving one screen's windows edits that screen.
    void screensKeepTheirIds()
    {
        QVERIFY(start(1, 2, WallFixture::evenScreens(1, 2, {1, 1})));
        // Screens 2 and 3 of a row of three.
        HdCanvas *c = WallFixture::canvas(1, 3, WallFixture::evenScreens(1, 3, {1, 1, 2}));
        HdScreen *first = c->screens;
        c->screens = first->next;
        first->next = nullptr;
        std::free(first->windows);
        std::free(first);
        uint32_t info[6];
        HdSocket s = 0;
        QCOMPARE(NetworkHdLogin("admin", "", info, viewWallIp(), &s), 0);
        const int written = NetworkHdWindowConfigFile(c, s);
        NetworkHdLogout(s);
        WallFixture::freeCanvas(c);
        QCOMPARE(written, 0);
        QVERIFY(m_view->loadScreens());
        const QList<CScreenFrame *> screens = m_view->screens();
        QCOMPARE(screens.size(), 2);
        QCOMPARE(screens.at(0)->screenId(), 2);
        QCOMPARE(screens.at(1)->screenId(), 3);

        QCOMPARE(screens.at(1)->saveWindows(), 0);
        QCOMPARE(WallFixture::decoderWindows(viewWallIp()), (QList<int>{1, 4}));
    }

    void wallMaximiseHidesOtherScreens()
    {
        QVERIFY(start(1, 2, WallFixture::evenScreens(1, 2, {2, 2})));
        m_view->show();
        const QList<CScreenFrame *> screens = m_view->screens();
        CChildFrame *cell = screens.at(0)->cells().at(1);
        screens.at(1)->onCurrentWndChanged(screens.at(1)->cells().at(0));
        screens.at(1)->onChildDoubleClicked(screens.at(1)->cells().at(0), true);
        screens.at(0)->onCurrentWndChanged(cell);
        cell->maximumButton()->setChecked(true);
        QVERIFY(m_view->isWallMaximum());
        QVERIFY(screens.at(1)->isHidden());
        QVERIFY(cell->isZoomedByView());
        QVERIFY(screens.at(0)->cells().at(0)->isHidden());
        // The screen a double click had enlarged got its grid back before it was hidden.
        QVERIFY(!screens.at(1)->cells().at(1)->isHidden());
        cell->maximumButton()->setChecked(false);
        QVERIFY(!screens.at(1)->isHidden());
        QVERIFY(!screens.at(0)->cells().at(0)->isHidden());

        // A wall loaded again while enlarged shows every window: it is not enlarged any more.
        m_view->findWindow(3)->maximumButton()->setChecked(true);
        QVERIFY(m_view->isWallMaximum());
        QVERIFY(waitForDecoderCalls(60000));
        QVERIFY(m_view->loadScreens());
        QVERIFY(!m_view->isWallMaximum());
    }
};

QTEST_MAIN(TestWallView)
#include "tst_wallview.moc"
