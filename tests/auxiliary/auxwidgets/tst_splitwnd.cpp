// The window split dialog of a decoder against the decoder stand-in: screens from the window
// file, reloads after splits and merges, the wall's enlarged window, window texts, the device
// tree's menu and the title bar.
#include "bramlin.h"
#include "cchildframe.h"
#include "cclient.h"
#include "cinitlanguage.h"
#include "cmatrixsdkconnect.h"
#include "cmyfiltertreeview.h"
#include "cnode.h"
#include "cnvddevice.h"
#include "cnvddevicehandle.h"
#include "corsett_control.h"
#include "cscreenframe.h"
#include "csplitwnd.h"
#include "decodercall.h"
#include "fancymessagebox.h"
#include "helper_wallfixture.h"
#include "modalseam.h"
#include "textroom.h"
#include "wallviewtasks.h"

#include <QApplication>
#include <QGridLayout>
#include <QMenu>
#include <QPointer>
#include <QScopeGuard>
#include <QSemaphore>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <atomic>
#include <thread>

using Screens = QList<WallFixture::Screen>;

namespace {

const char *const kIp = "127.0.0.171";
const QString kId = QStringLiteral("SW1");

// A parent that offers the slot the title bar's close button signals.
class Panel : public QWidget
{
    Q_OBJECT
public:
    int closedCount = 0;
public slots:
    void onMatrixWndClosed() { ++closedCount; }
};

class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Every cell of the screen is shown: no cell is enlarged over it.
bool gridShown(const CScreenFrame *s)
{
    for (CChildFrame *c : s->cells())
        if (c->isHidden())
            return false;
    return true;
}

QList<int> screenIds(const CSplitWnd &w)
{
    QList<int> ids;
    for (CScreenFrame *s : w.screens())
        ids << s->screenId();
    return ids;
}

} // namespace

class TestSplitWnd : public QObject
{
    Q_OBJECT

    WallFixture m_wall;
    QScopedPointer<QTemporaryDir> m_dir;
    QPointer<CSplitWnd> m_wnd;

    bool start(int rows, int columns, const Screens &screens)
    {
        if (!m_wall.setUp(kIp, kId, rows, columns, screens))
            return false;
        m_wnd = new CSplitWnd;
        m_wnd->setDeviceId(kId);
        m_wnd->resize(1100, 700);
        m_wnd->loadScreens();
        return true;
    }

    // Writes the canvas as the decoder's window file behind the dialog's back, then frees it.
    static int writeToDecoder(HdCanvas *canvas)
    {
        uint32_t info[6] = {};
        HdSocket socket = 0;
        int written = NetworkHdLogin("admin", "", info, kIp, &socket);
        if (written == 0) {
            written = NetworkHdWindowConfigFile(canvas, socket);
            NetworkHdLogout(socket);
        }
        WallFixture::freeCanvas(canvas);
        return written;
    }

private slots:
    void initTestCase()
    {
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
        m_dir.reset(new QTemporaryDir);
        QDir(m_dir->path()).mkpath(QStringLiteral("Language"));
        CInitLanguage::instance()->init(m_dir->path());
    }

    void cleanupTestCase() { CNvdDeviceHandle::release(); }

    // Each test starts with no box asked, whichever ran before it (or none).
    void init() { ModalSeam::clearRequests(); }

    void cleanup()
    {
        delete m_wnd;
        m_wall.tearDown();
        CMatrixSdkConnect::release();
        CMatrixDialogTitle::setHelpBoxMaker(nullptr);
        ModalSeam::clearRequests();
    }

    void layoutFromWindowFile_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("screens");
        QTest::addColumn<QList<int>>("cells"); // screen number at (r, c) row by row, 0 empty
        QTest::newRow("2 x 2, four screens") << 2 << 2 << 4 << QList<int>{1, 2, 3, 4};
        QTest::newRow("2 x 2, three screens") << 2 << 2 << 3 << QList<int>{1, 2, 3, 0};
        QTest::newRow("1 x 3") << 1 << 3 << 3 << QList<int>{1, 2, 3};
    }

    void layoutFromWindowFile()
    {
        QFETCH(int, rows);
        QFETCH(int, columns);
        QFETCH(int, screens);
        QFETCH(QList<int>, cells);
        Screens layout = WallFixture::evenScreens(rows, columns, {2, 1, 3, 2});
        layout = layout.mid(0, screens);
        QVERIFY(start(rows, columns, layout));
        QCOMPARE(m_wnd->rows(), rows);
        QCOMPARE(m_wnd->columns(), columns);
        QCOMPARE(m_wnd->screens().size(), screens);
        QCOMPARE(m_wnd->currentScreen(), m_wnd->screens().first());
        QGridLayout *grid = m_wnd->screenGrid();
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                const int expected = cells.at(r * columns + c);
                QLayoutItem *item = grid->itemAtPosition(r, c);
                if (!expected) {
                    QVERIFY(!item);
                    continue;
                }
                auto *screen = qobject_cast<CScreenFrame *>(item->widget());
                QVERIFY(screen);
                QCOMPARE(screen->screenId(), expected);
                QCOMPARE(screen->viewMode(), 0);
                // the windows of the file's screen, split 2, 1, 3, 2 a side
                const int split = QList<int>{2, 1, 3, 2}.at(expected - 1);
                QCOMPARE(screen->cells().size(), split * split);
            }
        }
        QCOMPARE(grid->contentsMargins(), QMargins(2, 2, 2, 2));
        QCOMPARE(grid->spacing(), 1);
    }

    // A screen in state 1 makes the wall one screen: only the first is shown.
    void singleScreen()
    {
        QVERIFY(start(1, 2, WallFixture::evenScreens(1, 2, {1, 1})));
        QVERIFY(!m_wnd->screens().at(1)->isHidden());
        HdCanvas *c = WallFixture::canvas(1, 2, WallFixture::evenScreens(1, 2, {1, 1}));
        c->screens->next->st = 1;
        QCOMPARE(writeToDecoder(c), 0);
        m_wnd->loadScreens();
        QCOMPARE(m_wnd->screens().size(), 2);
        QVERIFY(!m_wnd->screens().at(0)->isHidden());
        QVERIFY(m_wnd->screens().at(1)->isHidden());
    }

    // A window file that lists its screens out of number order: each screen keeps the number the
    // file gave it, and saving writes each screen's windows back to that screen.
    void screensKeepTheirNumbers()
    {
        QVERIFY(start(1, 2, WallFixture::evenScreens(1, 2, {1, 1})));
        HdCanvas *c = WallFixture::canvas(1, 2, WallFixture::evenScreens(1, 2, {2, 1}));
        c->screens->id = 2;
        c->screens->next->id = 1;
        QCOMPARE(writeToDecoder(c), 0);
        m_wnd->loadScreens();
        QCOMPARE(screenIds(*m_wnd), QList<int>({2, 1}));
        const QList<int> before = WallFixture::decoderWindows(kIp);
        QCOMPARE(before, QList<int>({4, 1}));
        m_wnd->saveScreens();
        QVERIFY(waitForDecoderCalls());
        QCOMPARE(WallFixture::decoderWindows(kIp), before);
    }

    // No canvas for the id: no screens, and the operator is told the wall could not be read,
    // apart from a web matrix, which has no windows.
    void unreadDecoder_data()
    {
        QTest::addColumn<int>("vender"); // -1: not registered
        QTest::addColumn<bool>("told");
        QTest::newRow("not registered") << -1 << true;
        QTest::newRow("decoder that is not logged in") << 0 << true;
        QTest::newRow("web matrix") << 1 << false;
    }
    void unreadDecoder()
    {
        QFETCH(int, vender);
        QFETCH(bool, told);
        FancyMessageBox::instance()->setText(QString());
        const QString id = QStringLiteral("none");
        if (vender >= 0)
            QVERIFY(CMatrixSdkConnect::instance()->AddDevice(id, QStringLiteral("Unread"), QStringLiteral("127.0.0.172"),
                                                             QStringLiteral("admin"), QString(), 1, 1, vender, 8088));
        CSplitWnd w;
        w.setDeviceId(id);
        w.loadScreens();
        QVERIFY(w.screens().isEmpty());
        QCOMPARE(w.currentScreen(), nullptr);
        QVERIFY(ModalSeam::requests().isEmpty());
        QCOMPARE(FancyMessageBox::instance()->text(),
                 told ? CInitLanguage::text(LANGKEY("Get device config failed, please check device is online")) : QString());
    }

    void splitOrMergeResult()
    {
        QVERIFY(start(1, 2, WallFixture::evenScreens(1, 2, {2, 2})));
        const QList<CScreenFrame *> before = m_wnd->screens();
        QList<QPointer<CScreenFrame>> watched;
        for (CScreenFrame *s : before)
            watched << s;
        m_wnd->onScreenDoubleClicked(before.at(1), false);
        m_wnd->onCurrentScreenChanged(before.at(1));

        // A refused merge or split: the layout the decoder kept comes back whole, and the
        // refusal is told.
        FancyMessageBox::instance()->setText(QString());
        emit CNvdDeviceHandle::instance()->sig_WindowConfigChanged(-1);
        QCOMPARE(FancyMessageBox::instance()->text(), QStringLiteral("%1 (-1)").arg(CInitLanguage::text(LANGKEY("Failed"))));
        QCOMPARE(m_wnd->screens().size(), 2);
        for (const QPointer<CScreenFrame> &old : watched)
            QVERIFY(old.isNull());
        QCOMPARE(screenIds(*m_wnd), QList<int>({1, 2}));

        const QList<CScreenFrame *> refused = m_wnd->screens();
        watched.clear();
        for (CScreenFrame *s : refused)
            watched << s;
        FancyMessageBox::instance()->setText(QString());
        emit CNvdDeviceHandle::instance()->sig_WindowConfigChanged(0);
        QCOMPARE(FancyMessageBox::instance()->text(), QString());
        QCOMPARE(m_wnd->screens().size(), 2);
        for (const QPointer<CScreenFrame> &old : watched)
            QVERIFY(old.isNull());
        QCOMPARE(m_wnd->currentScreen(), m_wnd->screens().first());
        QCOMPARE(screenIds(*m_wnd), QList<int>({1, 2}));
    }

    void localSplit()
    {
        QVERIFY(start(1, 1, WallFixture::evenScreens(1, 1, {2})));
        waitForDecoderCalls(); // zooms and restores reach the decoder off the GUI thread
        m_wall.decoder()->clearRequests();
        m_wnd->setScreenSplit(2, 2);
        const QList<CScreenFrame *> first = m_wnd->screens();
        QCOMPARE(first.size(), 4);
        QCOMPARE(screenIds(*m_wnd), QList<int>({1, 2, 3, 4}));
        QCOMPARE(m_wnd->currentScreen(), first.first());
        m_wnd->setScreenSplit(2, 2);
        QCOMPARE(m_wnd->screens(), first);
        // Screen frames ask the decoder's device information; nothing else goes out.
        const size_t asked = m_wall.decoder()->requestCount();
        m_wnd->setScreenSplit(0, 0);
        QVERIFY(m_wnd->screens().isEmpty());
        QCOMPARE(m_wnd->currentScreen(), nullptr);
        waitForDecoderCalls();
        QCOMPARE(m_wall.decoder()->requestCount(), asked);
    }

    void wallShowModeAndClose()
    {
        QVERIFY(start(2, 2, WallFixture::evenScreens(2, 2, {2, 2, 2, 2})));
        m_wnd->show();
        const QList<CScreenFrame *> screens = m_wnd->screens();
        CScreenFrame *chosen = screens.at(2);
        // another screen shows a cell enlarged by a double click
        screens.at(0)->onCurrentWndChanged(screens.at(0)->cells().at(1));
        screens.at(0)->onChildDoubleClicked(screens.at(0)->cells().at(1), true);
        chosen->onCurrentWndChanged(chosen->cells().at(3));
        QCOMPARE(m_wnd->currentScreen(), chosen);
        QVERIFY(!gridShown(screens.at(0)));
        waitForDecoderCalls();
        m_wall.decoder()->clearRequests();

        m_wnd->onShowModeChanged(true, chosen->currentChild(), chosen);
        QVERIFY(m_wnd->isShowMode());
        QCOMPARE(m_wnd->currentScreen(), chosen);
        for (CScreenFrame *s : screens)
            QCOMPARE(s->isVisible(), s == chosen);
        QVERIFY(chosen->currentChild()->isZoomedByView());
        QVERIFY(!gridShown(chosen));
        QVERIFY(gridShown(screens.at(0))); // restored before it was hidden
        waitForDecoderCalls();
        QVERIFY(m_wall.decoder()->requestCount() > 0); // the decoder was told to enlarge

        waitForDecoderCalls();

        m_wall.decoder()->clearRequests();
        QSignalSpy closed(m_wnd->titleBar(), &CMatrixDialogTitle::closed);
        QTest::mouseClick(m_wnd->titleBar()->closeButton(), Qt::LeftButton);
        QCOMPARE(closed.count(), 1);
        QVERIFY(!m_wnd->isVisible());
        QVERIFY(!m_wnd->isShowMode());
        QVERIFY(!chosen->currentChild()->isZoomedByView());
        for (CScreenFrame *s : screens) {
            QVERIFY(!s->isHidden());
            QVERIFY(gridShown(s));
        }
        waitForDecoderCalls();
        QVERIFY(m_wall.decoder()->requestCount() > 0); // and to restore
        QVERIFY(m_wnd); // hidden, not deleted
    }

    void closeWithoutEnlargedCell()
    {
        QVERIFY(start(1, 2, WallFixture::evenScreens(1, 2, {2, 2})));
        waitForDecoderCalls();
        m_wall.decoder()->clearRequests();
        m_wnd->onClosed();
        waitForDecoderCalls();
        QCOMPARE(m_wall.decoder()->requestCount(), size_t(0));

        // A cell a double click enlarged is restored, and the decoder told.
        CScreenFrame *s = m_wnd->screens().at(1);
        s->onCurrentWndChanged(s->cells().at(3));
        s->onChildDoubleClicked(s->cells().at(3), true);
        waitForDecoderCalls();
        m_wall.decoder()->clearRequests();
        m_wnd->onClosed();
        QVERIFY(gridShown(s));
        waitForDecoderCalls();
        QVERIFY(m_wall.decoder()->requestCount() > 0);
    }

    void doubleClickRestoresOtherScreens()
    {
        QVERIFY(start(1, 3, WallFixture::evenScreens(1, 3, {2, 2, 2})));
        const QList<CScreenFrame *> s = m_wnd->screens();
        for (int i = 0; i < 3; ++i)
            s.at(i)->onCurrentWndChanged(s.at(i)->cells().at(i));
        s.at(0)->onChildDoubleClicked(s.at(0)->cells().at(0), true);
        // the real double click on another screen reaches the dialog
        s.at(1)->onChildDoubleClicked(s.at(1)->cells().at(1), true);
        QVERIFY(gridShown(s.at(0)));
        QVERIFY(!gridShown(s.at(1)));

        s.at(2)->onChildDoubleClicked(s.at(2)->cells().at(2), true);
        s.at(1)->showChild(s.at(1)->cells().at(1), true, false);
        waitForDecoderCalls();
        m_wall.decoder()->clearRequests();
        m_wnd->onScreenDoubleClicked(s.at(2), false);
        QVERIFY(!gridShown(s.at(1)));
        m_wnd->onScreenDoubleClicked(s.at(2), true);
        QVERIFY(gridShown(s.at(1)));
        QVERIFY(!gridShown(s.at(2)));
        waitForDecoderCalls();
        QCOMPARE(m_wall.decoder()->requestCount(), size_t(0));
    }

    void windowTexts()
    {
        QVERIFY(start(1, 2, WallFixture::evenScreens(1, 2, {2, 1})));
        m_wnd->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_wnd));
        QList<CChildFrame *> cells;
        for (CScreenFrame *s : m_wnd->screens())
            cells << s->cells();
        for (CChildFrame *c : cells)
            c->setSecondText(QStringLiteral("old"));
        PaintCounter counter;
        m_wnd->installEventFilter(&counter);
        QApplication::processEvents();
        counter.paints = 0;

        m_wnd->onUpdateWindowState(QStringLiteral("SW2"));
        QApplication::processEvents();
        QCOMPARE(counter.paints, 0);
        for (CChildFrame *c : cells)
            QCOMPARE(c->secondText(), QStringLiteral("old"));

        // The decoder's keep-alive reports through the registry's signal.
        emit CMatrixSdkConnect::instance()->Sig_UpdateWindowState(kId);
        QTRY_VERIFY(counter.paints > 0);
        const HdWindowStateNode *states = CMatrixSdkConnect::instance()->GetWindowsStateList(kId);
        QVERIFY(states);
        int updated = 0;
        for (const HdWindowStateNode *n = states; n; n = n->next) {
            for (CChildFrame *c : cells) {
                if (c->windowId() == int(n->window)) {
                    QCOMPARE(c->secondText(), QString::fromLatin1(n->resolution));
                    ++updated;
                }
            }
        }
        QCOMPARE(updated, cells.size());
    }

    void removeAllVideo()
    {
        QVERIFY(start(1, 2, WallFixture::evenScreens(1, 2, {2, 1})));
        m_wall.tasks.clear();
        for (CScreenFrame *s : m_wnd->screens())
            for (CChildFrame *c : s->cells())
                c->setChannel(QStringLiteral("100200"), 1);
        m_wnd->onRemoveAllVideo();
        QCOMPARE(m_wall.tasks.size(), 5);
        for (CScreenFrame *s : m_wnd->screens())
            for (CChildFrame *c : s->cells())
                QVERIFY(c->sourceDeviceId().isEmpty());
    }

    void treeMenu_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("menu");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("argument");
        QTest::newRow("department") << int(KindDepartment) << true << "P_Client_GetDepartment" << "0012";
        QTest::newRow("device") << int(KindDevice) << true << "P_Client_GetChannels" << "DEV-31";
        QTest::newRow("channel") << int(KindChannel) << false << "" << "";
    }

    void treeMenu()
    {
        QFETCH(int, kind);
        QFETCH(bool, menu);
        QFETCH(QString, call);
        QFETCH(QString, argument);
        QStandardItemModel *model = CClient::instance()->liveTreeModel();
        QVERIFY(model);
        auto *row = new QStandardItem(QStringLiteral("node"));
        row->setData(kind, NodeKindRole);
        row->setData(QStringLiteral("DEV-31"), NodeIdRole);
        row->setData(QStringLiteral("0012"), NodeCodingRole);
        model->appendRow(row);
        CSplitWnd w;
        CMyFilterTreeView *tree = w.deviceTree();
        QCOMPARE(tree->width(), 175);
        const QModelIndex index = tree->model()->index(tree->model()->rowCount() - 1, 0);
        tree->setCurrentIndex(index);
        CorsettControl::clearCalls();
        bool shown = false;
        QTimer::singleShot(0, this, [&] {
            auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            shown = popup;
            if (!popup)
                return;
            QCOMPARE(popup->actions().size(), 1);
            QCOMPARE(popup->actions().at(0)->text(), CInitLanguage::instance()->translate("expand"));
            popup->actions().at(0)->trigger();
            popup->close();
        });
        w.onDeviceTreeRightClicked(index);
        QApplication::processEvents();
        QCOMPARE(shown, menu);
        model->removeRow(model->rowCount() - 1);
        if (!menu)
            return;
        const QList<CorsettControl::Call> calls = CorsettControl::calls(call);
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.at(0).args.value(0), argument);
    }

    // The device tree follows long vehicle and camera names up to half as wide again as its
    // form's 175 px (grown with the letters at larger fonts), where the windows keep their room:
    // a camera under its vehicle keeps room for its name.
    void longNamesWidenTheTree()
    {
        QStandardItemModel *model = CClient::instance()->liveTreeModel();
        QVERIFY(model);
        auto *device = new QStandardItem(QStringLiteral("Bus 101 Northern Depot City Line 1 Night Service"));
        device->setData(int(KindDevice), NodeKindRole);
        device->setData(QStringLiteral("DEV-41"), NodeIdRole);
        auto *camera = new QStandardItem(QStringLiteral("Rear door camera looking into the cabin"));
        camera->setData(int(KindChannel), NodeKindRole);
        camera->setData(QStringLiteral("DEV-41C1"), NodeIdRole);
        device->appendRow(camera);
        model->appendRow(device);
        const auto removed = qScopeGuard([model] { model->removeRow(model->rowCount() - 1); });
        CSplitWnd w;
        w.resize(1300, 700);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        CMyFilterTreeView *tree = w.deviceTree();
        tree->expandAll();
        const int most = boundedNamesWidth(tree, 175, 100000);
        QTRY_VERIFY2(tree->width() > 175, qPrintable(QString::number(tree->width())));
        QVERIFY2(tree->width() <= most, qPrintable(QStringLiteral("%1 of at most %2").arg(tree->width()).arg(most)));
        // The screens keep their room beside it.
        QVERIFY(w.screenArea()->width() >= 800);
    }

    void titleBar()
    {
        Panel panel;
        auto *w = new CSplitWnd(&panel);
        QPointer<CSplitWnd> guard(w);
        CMatrixDialogTitle *title = w->titleBar();
        QCOMPARE(title->height(), 25);
        QCOMPARE(title->objectName(), QStringLiteral("DlgTitleBar"));
        QCOMPARE(title->helpButton()->objectName(), QStringLiteral("SysMin"));
        QVERIFY(!title->helpButton()->icon().isNull());
        QVERIFY(w->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(w->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(w->screenArea()->minimumWidth(), 800);
        w->resize(1000, 600);
        w->show();
        QTRY_COMPARE(title->width(), 1000);
        // The buttons take the bar's 25 px, not cut by it.
        QCOMPARE(title->closeButton()->geometry(), QRect(970, 0, 30, 25));
        QCOMPARE(title->maxButton()->geometry(), QRect(940, 0, 30, 25));
        QCOMPARE(title->helpButton()->geometry(), QRect(910, 0, 30, 25));
        QCOMPARE(title->minButton()->size(), QSize(30, 25));

        // Help: without a maker nothing; with one the box runs through the modal seam.
        QTest::mouseClick(title->helpButton(), Qt::LeftButton);
        QVERIFY(ModalSeam::requests().isEmpty());
        CMatrixDialogTitle::setHelpBoxMaker([]() -> QDialog * {
            auto *d = new QDialog;
            d->setObjectName(QStringLiteral("HelpProbe"));
            return d;
        });
        QTest::mouseClick(title->helpButton(), Qt::LeftButton);
        QCOMPARE(ModalSeam::requests().size(), 1);
        QCOMPARE(ModalSeam::requests().at(0).objectName, QStringLiteral("HelpProbe"));

        // Maximise and back.
        const QRect normal = w->geometry();
        title->onMaxNormal();
        QVERIFY(title->isMaximized());
        QVERIFY(title->maxButton()->isChecked());
        title->onMaxNormal();
        QVERIFY(!title->isMaximized());
        QCOMPARE(w->geometry(), normal);

        QTest::mouseClick(title->closeButton(), Qt::LeftButton);
        QCOMPARE(panel.closedCount, 1);
        QVERIFY(!w->isVisible());
        QVERIFY(guard);
        w->close();
        QTRY_VERIFY(guard.isNull());
    }

    // The worker's answer to an earlier split or merge rebuilds the screens while a window's
    // menu or its split dialog stands: the window they were opened on is gone when they close,
    // and nothing is asked of it (they stood on it, and went with it). The menu of a press of
    // the right button, as the operator opens it, stands once the press is over: nothing of the
    // press is handed on from the window that went (under valgrind, the press went on through
    // the freed window).
    void windowRebuiltUnderItsMenuOrDialog_data()
    {
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<bool>("pressed");
        QTest::newRow("split dialog") << true << false;
        QTest::newRow("window menu") << false << false;
        QTest::newRow("window menu of a right press") << false << true;
    }

    void windowRebuiltUnderItsMenuOrDialog()
    {
        QFETCH(bool, dialog);
        QFETCH(bool, pressed);
        QVERIFY(start(1, 1, WallFixture::evenScreens(1, 1, {2})));
        if (pressed) {
            m_wnd->show();
            QVERIFY(QTest::qWaitForWindowExposed(m_wnd));
        }
        QPointer<CChildFrame> cell = m_wnd->screens().first()->cells().first();
        QList<WallTask> tasks;
        setWallTaskSink([&tasks](const WallTask &t) { tasks << t; });
        const auto answerArrives = [] { emit CNvdDeviceHandle::instance()->sig_WindowConfigChanged(0); };
        bool rebuilt = false;
        if (dialog) {
            ModalSeam::setAnswerer([&](const ModalRequest &r) {
                if (r.kind != ModalRequest::Dialog)
                    return int(QMessageBox::Ok);
                answerArrives();
                rebuilt = cell.isNull();
                return int(QDialog::Accepted);
            });
            cell->runAction(0);
        } else {
            QTimer choose;
            choose.setInterval(10);
            connect(&choose, &QTimer::timeout, [&] {
                QPointer<QMenu> menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                if (!menu)
                    return;
                choose.stop();
                answerArrives();
                rebuilt = cell.isNull();
                if (menu)
                    menu->close();
            });
            choose.start();
            if (pressed) {
                // Delivered as the window system delivers it, with no event loop run after it.
                const QPoint at = cell->mapTo(m_wnd, cell->rect().center());
                const QPoint global = m_wnd->mapToGlobal(at);
                qt_handleMouseEvent(m_wnd->windowHandle(), at, global, Qt::RightButton, Qt::RightButton,
                                    QEvent::MouseButtonPress, Qt::NoModifier, ++QTest::lastMouseTimestamp);
                // The press is over before its menu stands.
                QVERIFY(choose.isActive());
                QTRY_VERIFY(!choose.isActive());
                qt_handleMouseEvent(m_wnd->windowHandle(), at, global, Qt::NoButton, Qt::RightButton,
                                    QEvent::MouseButtonRelease, Qt::NoModifier, ++QTest::lastMouseTimestamp);
            } else {
                cell->showContextMenu(2);
            }
        }
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
        setWallTaskSink({});
        QVERIFY(rebuilt);
        QVERIFY(tasks.isEmpty());
        QCOMPARE(m_wnd->screens().size(), 1);
        QCOMPARE(m_wnd->screens().first()->cells().size(), 4);
    }

    // A split reported while a load waits for the decoder: the reload runs after the load, not
    // inside it, so the wall keeps one frame per screen and ends with the split's layout (a
    // nested reload would be overtaken by the older answer of the load around it).
    void reloadWhileWaiting()
    {
        QVERIFY(start(2, 2, WallFixture::evenScreens(2, 2, {2, 2, 1, 1})));
        QCOMPARE(m_wnd->screens().size(), 4);
        HdCanvas *split = WallFixture::canvas(2, 2, WallFixture::evenScreens(2, 2, {3, 3, 3, 3}));
        // Hold the decoder's lane, so that the next load waits in its event loop.
        QSemaphore gate;
        queueDecoderCall(kId, [&gate] { gate.acquire(); });
        int reloads = 0;
        std::atomic<int> written{-1};
        QTimer::singleShot(0, m_wnd, [&] {
            ++reloads;
            // The split reaches the decoder after the load has read the layout, then the worker
        // reports it.
            queueDecoderCall(kId, [split, &written] {
                uint32_t info[6] = {};
                HdSocket socket = 0;
                if (NetworkHdLogin("admin", "", info, kIp, &socket) == 0) {
                    written = NetworkHdWindowConfigFile(split, socket);
                    NetworkHdLogout(socket);
                }
            });
            gate.release();
            emit CNvdDeviceHandle::instance()->sig_WindowConfigChanged(0);
        });
        m_wnd->loadScreens();
        QVERIFY(waitForDecoderCalls(30000));
        WallFixture::freeCanvas(split);
        QCOMPARE(reloads, 1);
        QCOMPARE(written.load(), 0);
        QCOMPARE(m_wnd->screens().size(), 4);
        QCOMPARE(m_wnd->findChildren<CScreenFrame *>().size(), 4);
        QCOMPARE(screenIds(*m_wnd), QList<int>({1, 2, 3, 4}));
        QCOMPARE(m_wnd->currentScreen(), m_wnd->screens().first());
        QList<int> cells;
        for (CScreenFrame *s : m_wnd->screens())
            cells << s->cells().size();
        QCOMPARE(cells, QList<int>({9, 9, 9, 9}));
    }

    // The keep-alive thread frees and rebuilds the decoder's canvas while the dialog loads: the
    // dialog works on its own copy.
    void loadWhileCanvasIsRebuilt()
    {
        QVERIFY(start(2, 2, WallFixture::evenScreens(2, 2, {2, 2, 1, 1})));
        auto *device = static_cast<CNvdDevice *>(CMatrixSdkConnect::instance()->GetDevice(kId));
        std::atomic<bool> stop{false};
        std::thread rebuild([&] {
            HdCanvas *c = WallFixture::canvas(2, 2, WallFixture::evenScreens(2, 2, {3, 3, 3, 3}));
            while (!stop) {
                device->CopyCanvas(nullptr);
                device->CopyCanvas(c);
            }
            WallFixture::freeCanvas(c);
        });
        // Each load sees one whole canvas: the decoder's, the rebuilt one, or the emptied one.
        const QList<QList<int>> whole{{4, 4, 1, 1}, {9, 9, 9, 9}, {}};
        for (int i = 0; i < 20; ++i) {
            m_wnd->loadScreens();
            QList<int> cells;
            for (CScreenFrame *s : m_wnd->screens())
                cells << s->cells().size();
            QVERIFY2(whole.contains(cells), qPrintable(QStringLiteral("%1 screens").arg(cells.size())));
        }
        stop = true;
        rebuild.join();
    }
};

QTEST_MAIN(TestSplitWnd)
#include "tst_splitwnd.moc"
