// Under the shipped skin, logged in to the demo server: the device trees, the video grids, the
// PTZ preset list, the side bar, the tab bar's close marks, the login dialog and the step and
// scroll arrows show what they mean, measured from the pixels the real widgets draw.
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QToolButton>
#include <QAbstractProxyModel>
#include <QtTest>
#include <memory>

#include "cbroadcastdlg.h"
#include "cclient.h"
#include "cdecoderdisplaybox.h"
#include "cdevicemanager.h"
#include "cdevicepictureoption.h"
#include "cdevicetree.h"
#include "cdisplaybox.h"
#include "cemapdisplay.h"
#include "cinitlanguage.h"
#include "clogindlg.h"
#include "cmaintabbar.h"
#include "cmyfilterproxymodel.h"
#include "cmyfiltertreeview.h"
#include "cnode.h"
#include "corsett.h"
#include "cptzextendpanel.h"
#include "cvideownd.h"
#include "cvideowidget.h"
#include "demologin.h"
#include "modalseam.h"
#include "qsubwidget.h"
#include "sampledcolours.h"
#include "screenmeasure.h"
#include "shippedskin.h"
#include "sidebar.h"

namespace {

enum Tree { LiveTree, BroadcastTree, DecoderBoxTree, PictureQueryTree };

// Pixels that stand out from `background`: part of a text, a mark or an edge.
bool standsOut(QRgb pixel, QRgb background)
{
    return clienttest::contrastRatio(pixel, background) > 1.5;
}

// The rectangle a row's text is drawn in: it ends at the last column that stands out from the
// row and is as wide as the text, so the icon and the check box before it stay outside.
QRect rowTextRect(const QImage &image, const QRect &row, const QString &text, const QFontMetrics &fm)
{
    const QRect r = row & image.rect();
    const QRgb background = clienttest::backgroundColour(image, r);
    int end = -1;
    for (int x = r.right(); x >= r.left() && end < 0; --x)
        for (int y = r.top(); y <= r.bottom(); ++y)
            if (standsOut(image.pixel(x, y), background)) {
                end = x;
                break;
            }
    const int width = fm.horizontalAdvance(text) - 2;
    return QRect(end - width + 1, r.top(), width, r.height());
}

// A widget that owns a device tree, and that tree.
struct TreeHost
{
    std::unique_ptr<QWidget> widget;
    CMyFilterTreeView *view = nullptr;
    int slot = SlotLive;
};

TreeHost makeTree(Tree tree)
{
    TreeHost h;
    switch (tree) {
    case LiveTree: {
        auto *t = new CDeviceTree;
        h.widget.reset(t);
        h.view = t->view();
        h.slot = SlotLive;
        break;
    }
    case BroadcastTree: {
        auto *d = new CBroadcastDlg;
        h.widget.reset(d);
        h.view = d->deviceTree();
        h.slot = SlotBroadcast;
        break;
    }
    case DecoderBoxTree: {
        auto *b = new CDecoderDisplayBox;
        h.widget.reset(b);
        h.view = b->deviceTree();
        h.slot = SlotLive;
        break;
    }
    case PictureQueryTree: {
        auto *o = new CDevicePictureOption(nullptr);
        h.widget.reset(o);
        h.view = o->treeView();
        h.slot = SlotPlayback;
        break;
    }
    }
    return h;
}

// The left and right end of what the side bar draws in a row's text band, less its right edge.
QPair<int, int> drawnColumns(const QImage &image, const QRect &band)
{
    const QRgb background = clienttest::backgroundColour(image, band);
    int first = -1, last = -1;
    for (int x = band.left(); x <= band.right(); ++x)
        for (int y = band.top(); y <= band.bottom(); ++y)
            if (standsOut(image.pixel(x, y), background)) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return {first, last};
}

} // namespace

class TestSkinLook : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
        QVERIFY(clienttest::applyShippedSkin());
        QVERIFY(clienttest::initLanguageFolder(m_dir.path(), QStringLiteral("English")));
        CVideoWnd::SetLanguageFile(CInitLanguage::instance()->languageFile());
        CVideoWnd::SetSkinPath(CInitLanguage::instance()->skinPath());
        QVERIFY(clienttest::logInToDemo());
    }
    void cleanupTestCase()
    {
        CClient::instance()->onCloseVideoAll();
        CClient::release();
        CInitLanguage::release();
        ModalSeam::setAnswerer({});
    }

    // Device names read on the dark tree: online ones fully, offline ones dimmed but readable,
    // and the two apart.
    void deviceNames_data()
    {
        QTest::addColumn<int>("tree");
        QTest::addColumn<QString>("online");
        QTest::addColumn<QString>("offline");
        QTest::newRow("live devices") << int(LiveTree) << "D1001" << "D2003";
        QTest::newRow("live channels") << int(LiveTree) << "D1001C01" << "D2003C01";
        QTest::newRow("broadcast devices") << int(BroadcastTree) << "D1001" << "D2003";
        QTest::newRow("decoder box devices") << int(DecoderBoxTree) << "D1001" << "D2003";
        QTest::newRow("picture query devices") << int(PictureQueryTree) << "D1001" << "D2003";
    }
    void deviceNames()
    {
        QFETCH(int, tree);
        QFETCH(QString, online);
        QFETCH(QString, offline);
        TreeHost host = makeTree(Tree(tree));
        host.widget->resize(420, 900);
        host.widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.widget.get()));
        CMyFilterTreeView *view = host.view;
        view->expandAll();
        view->clearSelection();
        QCoreApplication::processEvents();

        QMap<QString, double> ratio;
        QMap<QString, QRgb> colour;
        for (const QString &id : {online, offline}) {
            CNode *node = id.contains(QLatin1Char('C')) ? static_cast<CNode *>(CDeviceManager::getChannel(id))
                                                         : static_cast<CNode *>(CDeviceManager::getDevice(id));
            QVERIFY2(node && node->item(host.slot), qPrintable(id));
            // Through every proxy between the node's model and the view (a query window's own
            // ticks sit under the filter).
            QModelIndex row = node->item(host.slot)->index();
            QList<QAbstractProxyModel *> proxies;
            for (auto *p = qobject_cast<QAbstractProxyModel *>(view->model()); p;
                 p = qobject_cast<QAbstractProxyModel *>(p->sourceModel()))
                proxies.prepend(p);
            for (QAbstractProxyModel *p : qAsConst(proxies))
                row = p->mapFromSource(row);
            QVERIFY(row.isValid());
            view->scrollTo(row);
            QCoreApplication::processEvents();
            const QImage image = view->viewport()->grab().toImage();
            const QRect text = rowTextRect(image, view->visualRect(row), row.data().toString(),
                                           view->fontMetrics());
            ratio[id] = clienttest::textContrastRatio(image, text);
            colour[id] = clienttest::textColour(image, text);
        }
        const QString seen = QStringLiteral("online %1, offline %2").arg(ratio[online]).arg(ratio[offline]);
        QVERIFY2(ratio[online] >= 4.5, qPrintable(seen));
        QVERIFY2(ratio[offline] >= 3.0, qPrintable(seen));
        // Dimmed: an offline name stands out less than an online one, in a colour of its own.
        QVERIFY2(ratio[offline] < ratio[online], qPrintable(seen));
        QVERIFY(clienttest::contrastRatio(colour[online], colour[offline]) > 1.3);
    }

    // Every window of a grid shows as a cell, with or without video: its edge stands out from
    // its inside.
    void gridCells_data()
    {
        QTest::addColumn<bool>("decoderBox");
        QTest::addColumn<int>("windows");
        QTest::newRow("live 4") << false << 4;
        QTest::newRow("live 9") << false << 9;
        QTest::newRow("decoder box 4") << true << 4;
        QTest::newRow("decoder box 9") << true << 9;
    }
    void gridCells()
    {
        QFETCH(bool, decoderBox);
        QFETCH(int, windows);
        QScopedPointer<QWidget> box;
        CVideoWnd *grid = nullptr;
        if (decoderBox) {
            auto *b = new CDecoderDisplayBox;
            grid = b->videoGrid();
            box.reset(b);
        } else {
            auto *b = new CDisplayBox;
            grid = b->videoWnd();
            box.reset(b);
        }
        box->resize(900, 700);
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.data()));
        grid->SetShowWndNum(windows);
        QCoreApplication::processEvents();
        QCOMPARE(grid->GetPageWndCount(grid->GetCurrentPage()), windows);

        const QImage image = grid->grab().toImage();
        for (int i = 0; i < windows; ++i) {
            CVideoWidget *w = grid->GetVideoWidget(grid->GetWndHandle(i));
            QVERIFY(w && w->isVisible());
            const QRect cell(w->mapTo(grid, QPoint(0, 0)), w->size());
            // Its edge stands out 3:1 from what it holds, as a control's edge must.
            QVERIFY2(clienttest::cellFrameShown(image.convertToFormat(QImage::Format_RGB32), cell),
                     qPrintable(QStringLiteral("window %1 shows no frame").arg(i)));
        }
    }

    // The camera's presets stand out in the PTZ panel's list, and every row reads.
    void presetRows()
    {
        const QString camera = QStringLiteral("D1001C01");
        for (int n = 1; n <= 8; ++n)
            P_Client_PtzControl(camera.toLatin1().constData(), n == 5 ? 15 : 16, n, 0, 0, 0);
        CDisplayBox box;
        box.resize(900, 700);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        void *hWnd = box.videoWnd()->GetWndHandle(0);
        CClient::instance()->onOpenVideo(hWnd, camera, 1, 1, QString());
        box.onActiveWnd(hWnd);
        QComboBox *presets = box.ptzExtendPanel()->m_cmbPreset;
        presets->setCurrentIndex(0);
        presets->showPopup();
        QAbstractItemView *list = presets->view();
        QVERIFY(QTest::qWaitForWindowExposed(list->window()));
        const QImage image = list->viewport()->grab().toImage();
        QMap<int, QRgb> colour;
        for (int n : {4, 5, 6}) {
            const QModelIndex row = list->model()->index(n - 1, 0);
            const QRect text = rowTextRect(image, list->visualRect(row), row.data().toString(),
                                           list->fontMetrics());
            const double ratio = clienttest::textContrastRatio(image, text);
            QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("preset %1: %2").arg(n).arg(ratio)));
            colour[n] = clienttest::textColour(image, text);
        }
        presets->hidePopup();
        CClient::instance()->onCloseVideo(hWnd);
        // Plain rows alike, the preset's row in a colour of its own.
        auto distance = [](QRgb a, QRgb b) {
            return qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
        };
        QVERIFY(distance(colour[4], colour[6]) < 30);
        QVERIFY2(distance(colour[5], colour[4]) > 90, qPrintable(QString::number(distance(colour[5], colour[4]))));
    }

    // The expanded side bar keeps room around its row texts ("Colour" the widest), and they read.
    void sideBarTexts()
    {
        CDisplayBox box;
        box.resize(900, 700);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        SideBar *bar = SideBar::instance();
        QVERIFY(bar);
        bar->attachTo(box.videoWnd()->GetSubWidget(box.videoWnd()->GetWndHandle(0)));
        bar->setPinned(true);
        bar->setShowing(true);
        bar->setFader(1.0f);
        bar->show();
        bar->updatePosition();
        QCoreApplication::processEvents();
        const QImage image = bar->grab().toImage();
        for (QAction *a : bar->barActions()) {
            int top = 0;
            while (top < bar->height() && bar->actionAt(QPoint(1, top)) != a)
                ++top;
            QVERIFY(top < bar->height());
            // Text band of the row, without the bar's right edge line.
            const QRect band(0, top + 40, bar->width() - 1, 15);
            const QPair<int, int> drawn = drawnColumns(image, band);
            QVERIFY2(drawn.first >= 2 && drawn.second <= band.right() - 2,
                     qPrintable(QStringLiteral("%1: %2..%3 of %4").arg(a->text()).arg(drawn.first)
                                    .arg(drawn.second).arg(bar->width())));
            const double ratio = clienttest::textContrastRatio(image, band);
            QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1: %2").arg(a->text()).arg(ratio)));
        }
        bar->setPinned(false);
    }

    // The e-map camera pop-up's cruise editor button shows its picture, as the live panel's does.
    void cruiseButtonIcon()
    {
        CEMapDisplay popup;
        popup.resize(580, 320);
        popup.show();
        QVERIFY(QTest::qWaitForWindowExposed(&popup));
        QToolButton *config = popup.m_extenWidget->m_btnConfig;
        QVERIFY(config->isVisible());
        QVERIFY2(clienttest::iconPixels(config) >= 4, qPrintable(QString::number(clienttest::iconPixels(config))));
    }

    // A closable tab of the main window shows its close mark without the mouse over it.
    void tabCloseMark()
    {
        QWidget window;
        CMainTabBar bar(&window);
        const int fixed = bar.addTab(QStringLiteral("Live"), false);
        const int closable = bar.addTab(QStringLiteral("Tour"), true);
        window.resize(400, 90);
        bar.resize(400, 90);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!bar.tab(fixed)->closeButton()->isVisible());
        QToolButton *close = bar.tab(closable)->closeButton();
        QVERIFY(close->isVisible());
        const QImage image = bar.tab(closable)->grab().toImage();
        const double ratio = clienttest::textContrastRatio(image, close->geometry());
        QVERIFY2(ratio >= 3.0, qPrintable(QString::number(ratio)));
    }

    // The login dialog's saved-users button shows its 30 x 30 picture, and the address row lines
    // up with the rows below it.
    void loginRows()
    {
        CLoginDlg dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        auto *userBtn = dlg.findChild<QToolButton *>(QStringLiteral("userBtn"));
        auto *address = dlg.findChild<QLineEdit *>(QStringLiteral("servaddrLE"));
        QVERIFY(userBtn && address);
        const QImage image = userBtn->grab().toImage();
        const QRgb background = clienttest::backgroundColour(image, image.rect());
        QRect drawn;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (standsOut(image.pixel(x, y), background))
                    drawn |= QRect(x, y, 1, 1);
        QVERIFY2(drawn.width() >= 20 && drawn.height() >= 16,
                 qPrintable(QStringLiteral("%1 x %2").arg(drawn.width()).arg(drawn.height())));

        auto left = [&](QWidget *w) { return w->mapTo(&dlg, QPoint(0, 0)).x(); };
        auto right = [&](QWidget *w) { return w->mapTo(&dlg, QPoint(w->width() - 1, 0)).x(); };
        for (const char *name : {"portLE", "usernameLE", "passwordLE"}) {
            auto *field = dlg.findChild<QLineEdit *>(QLatin1String(name));
            QVERIFY(field);
            QCOMPARE(left(address), left(field));
            QVERIFY2(qAbs(right(userBtn) - right(field)) <= 1, name);
        }
        QVERIFY(right(address) < left(userBtn));
    }

    // Spin and time boxes show their step arrows, scroll bars their arrow boxes.
    void stepArrows()
    {
        CDevicePictureOption page(nullptr);
        page.resize(300, 300);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.treeView()->expandAll();
        QCoreApplication::processEvents();
        for (QAbstractSpinBox *box : {static_cast<QAbstractSpinBox *>(page.dateEdit()),
                                      static_cast<QAbstractSpinBox *>(page.beginTimeEdit()),
                                      static_cast<QAbstractSpinBox *>(page.endTimeEdit())}) {
            QVERIFY(box->isVisible());
            const QImage image = box->grab().toImage();
            // The buttons sit at the right end; each half holds one arrow.
            const int w = 15;
            for (const QRect &half : {QRect(image.width() - w - 1, 1, w, image.height() / 2 - 1),
                                      QRect(image.width() - w - 1, image.height() / 2, w, image.height() / 2 - 1)}) {
                const double ratio = clienttest::textContrastRatio(image, half);
                QVERIFY2(ratio >= 3.0, qPrintable(QStringLiteral("%1: %2").arg(box->objectName()).arg(ratio)));
            }
        }
        QScrollBar *bar = page.treeView()->verticalScrollBar();
        QVERIFY(bar->isVisible());
        bar->setValue(bar->maximum()); // the handle at the bottom, the groove below the top box
        const QImage image = bar->grab().toImage();
        const int side = image.width();
        const QRgb groove = image.pixel(side / 2, side + 3);
        for (const QRect &end : {QRect(0, 0, side, side), QRect(0, image.height() - side, side, side)}) {
            const double arrow = clienttest::textContrastRatio(image, end);
            QVERIFY2(arrow >= 3.0, qPrintable(QString::number(arrow)));
            // The box is drawn in the bar's own colours, not as a light patch on it.
            const double box = clienttest::contrastRatio(clienttest::backgroundColour(image, end), groove);
            QVERIFY2(box < 3.0, qPrintable(QString::number(box)));
        }
    }
};

QTEST_MAIN(TestSkinLook)
#include "tst_skinlook.moc"
