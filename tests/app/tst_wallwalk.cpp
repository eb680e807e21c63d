// The TV wall screens that need the demo decoder, opened as the operator opens them against the
// demo server under the shipped skin and language files, in English and in Chinese, with vehicles
// and cameras of long names, and read from
// their grabbed pictures with the same measure as every other screen: the page with the decoder
// placed, the wall decoder's display box split in four and with a channel dropped on it, its
// digital channels and one source's dialog, the decoder's window tour and its wall view, the new
// scheme's name dialog, and the decoder's window split dialog with the rows and columns one
// window is split into (the dialogs at the size they open with and at their form's). Texts
// the screens draw themselves (the scene's boxes, the wall cells) are read as well.
#include <QtTest>
#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTextCodec>
#include <QTreeWidget>
#include <functional>
#include <memory>

#include "cchildframe.h"
#include "cclient.h"
#include "ccontralpanel.h"
#include "cdeccofingpanel.h"
#include "cdecoderdisplaybox.h"
#include "cdevicemanager.h"
#include "cdigichannelcfgpanel.h"
#include "decoderchannelrecords.h"
#include "cmainwindow.h"
#include "cmatrixdevice.h"
#include "cmatrixsdkconnect.h"
#include "cmatrixtourconfigpanel.h"
#include "cmatrixwnd.h"
#include "cmonitortoolbar.h"
#include "cmyfiltertreeview.h"
#include "cnode.h"
#include "cnvddevicehandle.h"
#include "corsett.h"
#include "corsett_control.h"
#include "cinputdialog.h"
#include "cscreenframe.h"
#include "csplitdialog.h"
#include "csplitwnd.h"
#include "ctabletree.h"
#include "ctvwalltreeview.h"
#include "cvideownd.h"
#include "modalruns.h"
#include "modalseam.h"
#include "qsubwidget.h"
#include "qtvwallscene.h"
#include "scenedrag.h"
#include "screenwalk.h"
#include "testpaths.h"

namespace {

// A text a screen draws itself, in `shot` coordinates: it is a text of the screen's language,
// fits its room and stands out from the pixels drawn behind it.
void paintedText(QStringList *faults, const clienttest::ScreenMeasure &measure, const QImage &shot,
                 const QString &where, const QString &text, const QRect &room, const QFont &font, int flags)
{
    if (text.trimmed().isEmpty())
        return;
    const QString line = QStringLiteral("%1 \"%2\": ").arg(where, text);
    const QString lang = measure.languageFault(text);
    if (!lang.isEmpty())
        *faults << line + lang;
    const QRect need = QFontMetrics(font).boundingRect(room, flags, text);
    if (need.width() > room.width() + 1 || need.height() > room.height() + 2)
        *faults << line + QStringLiteral("cut: needs %1x%2, has %3x%4")
                              .arg(need.width()).arg(need.height()).arg(room.width()).arg(room.height());
    const double ratio = clienttest::drawnTextContrast(shot, (need & room).adjusted(-2, -2, 2, 2));
    if (ratio < 4.5)
        *faults << line + QStringLiteral("contrast %1:1 (needs 4.5:1)").arg(ratio, 0, 'f', 1);
}

} // namespace

class TestWallWalk : public QObject
{
    Q_OBJECT

    clienttest::ScreenWalk m_walk;
    std::unique_ptr<CMainWindow> m_main;
    std::unique_ptr<CMatrixWnd> m_wall;
    // Runs while a dialog run through the modal seam is open; its answer.
    std::function<void(QDialog *)> m_inDialog;
    int m_dialogAnswer = QDialog::Rejected;

    void read(QWidget *w, const QString &what)
    {
        m_walk.readWindow(w, what);
    }

    void closeAll()
    {
        CClient::instance()->onCloseVideoAll();
        m_wall.reset();
        m_main.reset();
    }

    // The TV wall page of the main window.
    CDecCofingPanel *wallPage()
    {
        if (!m_main) {
            m_main.reset(new CMainWindow);
            m_main->resize(1400, 850);
            m_main->show();
            if (!QTest::qWaitForWindowExposed(m_main.get()))
                m_walk.fault("the main window was not shown");
        }
        m_main->switchPanel(4);
        m_main->controlPanel()->onSwitchPanel(CContralPanel::TVWallItem);
        return m_main->controlPanel()->tvWallPanel();
    }

    // The page with the demo decoder of the device list placed on the scheme and saved.
    CDecCofingPanel *wallPlaced()
    {
        CDecCofingPanel *page = wallPage();
        if (page->scene()->box(QStringLiteral("9")))
            return page;
        page->m_btnModify->click();
        QStandardItemModel *list = page->deviceList()->model();
        const QModelIndexList rows = list->match(list->index(0, 0), CTVWallTreeView::IdRole, QStringLiteral("9"), 1,
                                                 Qt::MatchExactly | Qt::MatchRecursive);
        if (rows.size() != 1) {
            m_walk.fault("the demo decoder is not in the device list");
            return page;
        }
        std::unique_ptr<QMimeData> mime(list->mimeData({rows.first()}));
        if (!clienttest::sceneDrop(page->scene(), mime.get(), QPointF(420, 60)))
            m_walk.fault("the demo decoder could not be placed");
        page->m_btnSave->click();
        return page;
    }

    // The wall decoder's display box, opened by a double click on its box, mirrored and split
    // in four, its device tree open.
    CDecoderDisplayBox *displaySplit()
    {
        CDecCofingPanel *page = wallPlaced();
        CDecoderItem *box = page->scene()->box(QStringLiteral("X9001"));
        if (!box) {
            m_walk.fault("the wall decoder is not on the scheme");
            return nullptr;
        }
        QTest::mouseDClick(page->view->viewport(), Qt::LeftButton, {},
                           page->view->mapFromScene(box->sceneBoundingRect().center()));
        if (!QTest::qWaitFor([page] { return page->displayBox() && page->displayBox()->isVisible(); }, clienttest::kWalkEventLimitMs)) {
            m_walk.fault("the display box did not open");
            return nullptr;
        }
        CDecoderDisplayBox *display = page->displayBox();
        if (!display->syncCheckBox()->isChecked())
            QTest::mouseClick(display->syncCheckBox(), Qt::LeftButton);
        if (QAbstractButton *four = display->toolBar()->splitGroup()->button(4))
            QTest::mouseClick(four, Qt::LeftButton);
        if (display->windowCount() != 4)
            m_walk.fault("the box was not split in four");
        display->deviceTree()->expandAll();
        return display;
    }

    // Runs `open`, which opens a menu with exec(): the menu is read while it is open, then closed.
    void readMenu(const QString &what, const std::function<void()> &open)
    {
        bool seen = false;
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            poll.stop();
            read(menu, m_walk.screen + ": " + what);
            seen = true;
            menu->close();
        });
        poll.start();
        open();
        if (!seen)
            m_walk.fault("the " + what + " did not open");
    }

    // The decoder's digital channels, the second one showing the source dropped on it.
    CDigiChannelCfgPanel *digitalChannels()
    {
        CDecCofingPanel *page = wallPlaced();
        clienttest::runMenuEntry(CDecCofingPanel::ChannelConfigCode, [&] { page->onShowDecRightMenu(QStringLiteral("X9001"), 1); });
        CDigiChannelCfgPanel *channels = page->channelDialog();
        if (!channels || !QTest::qWaitFor([channels] { return channels->isVisible(); }, clienttest::kWalkEventLimitMs)) {
            m_walk.fault("the digital channel dialog did not open");
            return nullptr;
        }
        channels->m_cmbChannel->setCurrentIndex(1);
        return channels;
    }

    // A channel of the box's tree dropped on the box's second window.
    void dropOnSecondWindow(CDecoderDisplayBox *display)
    {
        QAbstractItemModel *tree = display->deviceTree()->model();
        const QModelIndexList front = tree->match(tree->index(0, 0), NodeIdRole, QStringLiteral("D1001C01"), 1,
                                                  Qt::MatchExactly | Qt::MatchRecursive);
        if (front.size() != 1) {
            m_walk.fault("the box's tree has no channel D1001C01");
            return;
        }
        std::unique_ptr<QMimeData> mime(tree->mimeData({front.first()}));
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        display->onWindowDrop(display->videoGrid()->GetWndHandle(1), &drop);
        if (!drop.isAccepted())
            m_walk.fault("the drop was refused");
        display->deviceTree()->scrollTo(front.first());
    }

    // The boxes of the page's scene: their titles drawn inside them.
    void readSceneBoxes(CDecCofingPanel *page)
    {
        QGraphicsView *view = page->view;
        const QImage shot = view->viewport()->grab().toImage();
        int boxes = 0;
        for (QGraphicsItem *item : page->scene()->items()) {
            if (item->type() != CDecoderItem::Type)
                continue;
            auto *box = static_cast<CDecoderItem *>(item);
            const QRect room = view->mapFromScene(box->mapRectToScene(box->titleRect())).boundingRect();
            if (!view->viewport()->rect().contains(room))
                continue;
            ++boxes;
            const QFont font = view->viewport()->font();
            // A title shorter than the box's: cut with an ellipsis, whole as the box's tip.
            if (box->shownTitle(font) != box->title()
                && (!box->shownTitle(font).endsWith(QChar(0x2026)) || box->toolTip() != box->title()))
                m_walk.fault("scene box \"" + box->title() + "\" is cut with no ellipsis or tip");
            // What is drawn before the ellipsis: the device's name, cut where it fits.
            QString drawn = box->shownTitle(font);
            if (drawn != box->title()) {
                drawn.chop(1);
                m_walk.measure->allowData(drawn);
            }
            paintedText(&m_walk.faults, *m_walk.measure, shot, m_walk.screen + ": scene box", drawn, room,
                        box->titleFont(view->viewport()->font()), Qt::AlignCenter | Qt::TextWordWrap);
        }
        if (boxes == 0)
            m_walk.fault("no box of the scene was read");
    }

    // The wall view's cells: window numbers and sources.
    void readWallCells(CMatrixWnd *view)
    {
        const QImage shot = view->grab().toImage();
        for (CScreenFrame *screen : view->screens())
            for (CChildFrame *cell : screen->cells()) {
                if (!cell->isVisible())
                    continue;
                const QPoint at = cell->mapTo(view, QPoint());
                for (const CChildFrame::Caption &c : cell->captions())
                    paintedText(&m_walk.faults, *m_walk.measure, shot, m_walk.screen + QStringLiteral(": cell %1").arg(cell->windowId()),
                                c.text, c.rect.translated(at), c.font, c.flags);
            }
    }

    // The messages the grid's windows show over their picture ("Bus 101:2" on a window playing
    // on the wall), drawn by each window's message layer.
    void readWindowMessages(QWidget *top)
    {
        const QImage shot = top->grab().toImage();
        for (QSubWidget *surface : top->findChildren<QSubWidget *>()) {
            QWidget *layer = surface->findChild<QWidget *>(QStringLiteral("VideoMessageLayer"));
            if (!layer || !layer->isVisible() || surface->messageText().isEmpty())
                continue;
            QFont font = layer->font();
            font.setPointSize(12);
            font.setWeight(63);
            paintedText(&m_walk.faults, *m_walk.measure, shot, m_walk.screen + ": window message", surface->messageText(),
                        QRect(layer->mapTo(top, QPoint()), layer->size()), font, Qt::AlignCenter);
        }
    }

    // A dialog read at the size it opens with and at its form's size (which it keeps, or the
    // least its larger letters need), keeping the size it was read at.
    void readAtFormSize(QDialog *d, const QSize &form)
    {
        const QSize opened = d->size();
        QTest::qWait(50);
        read(d, m_walk.screen + QStringLiteral(" (opening)"));
        if (d->size() != opened)
            m_walk.fault(QStringLiteral("%1x%2 grew by itself to %3x%4").arg(opened.width()).arg(opened.height())
                             .arg(d->width()).arg(d->height()));
        d->resize(form);
        QCoreApplication::processEvents();
        const QSize given = d->size();
        QTest::qWait(50);
        read(d, m_walk.screen + QStringLiteral(" (form)"));
        if (d->size() != given)
            m_walk.fault(QStringLiteral("%1x%2 grew by itself to %3x%4").arg(given.width()).arg(given.height())
                             .arg(d->width()).arg(d->height()));
    }

    // The registered decoder's title and the server's scheme given long names, known to the
    // measure as data; returns what gives them their own back.
    std::function<void()> giveLongWallNames()
    {
        const QString title = QStringLiteral("North depot wall decoder in the dispatch hall, second floor");
        const QString scheme = QString::fromUtf8("北部车场调度大厅 夜班 全部线路 监控方案");
        CMatrixDevice *decoder = CMatrixSdkConnect::instance()->GetDevice(QStringLiteral("9"));
        const QString ownTitle = decoder ? decoder->GetTitle() : QString();
        if (decoder)
            decoder->SetTitle(title);
        else
            m_walk.fault("the registered decoder is missing");
        const QByteArray programs = CorsettControl::document(6);
        QByteArray renamed = programs;
        // Texts of the server's documents are GB18030.
        renamed.replace("name=\"Control room\"", "name=\"" + QTextCodec::codecForName("GB18030")->fromUnicode(scheme) + "\"");
        if (renamed == programs)
            m_walk.fault("the server's scheme is missing");
        P_Client_SetServerDocument(6, renamed.constData(), renamed.size());
        if (m_walk.measure) {
            m_walk.measure->allowData(title);
            m_walk.measure->allowData(scheme);
        }
        return [ownTitle, programs] {
            if (CMatrixDevice *d = CMatrixSdkConnect::instance()->GetDevice(QStringLiteral("9")))
                d->SetTitle(ownTitle);
            P_Client_SetServerDocument(6, programs.constData(), programs.size());
        };
    }

    // Opens the screen and reads it.
    void open(const QString &screen)
    {
        if (screen == "wall-new-scheme") {
            // The scheme bar's New asks the new scheme's name; the operator types a long one.
            CDecCofingPanel *page = wallPage();
            const QString name = QStringLiteral("Northern depot night shift wall, every bus of line 1 and the yard");
            m_walk.measure->allowData(name);
            bool seen = false;
            m_inDialog = [&](QDialog *d) {
                if (!qobject_cast<CInputDialog *>(d))
                    return;
                seen = true;
                if (auto *edit = d->findChild<QLineEdit *>())
                    edit->setText(name);
                readAtFormSize(d, QSize(180, 85));
            };
            page->m_btnNew->click();
            m_inDialog = nullptr;
            if (!seen)
                m_walk.fault("the new scheme's name was not asked");
            return;
        }
        if (screen == "wall-split-dialog") {
            // The decoder's window split dialog, and the dialog its window's "Split window" asks
            // rows and columns with (no screen of the program opens the first).
            wallPlaced();
            if (!QTest::qWaitFor([] { return CMatrixSdkConnect::instance()->GetWindowConfig(QStringLiteral("9")) != nullptr; },
                                 clienttest::kWalkEventLimitMs)) {
                m_walk.fault("the decoder's wall was not read");
                return;
            }
            CSplitWnd wnd;
            wnd.setDeviceId(QStringLiteral("9"));
            wnd.resize(900, 650);
            wnd.show();
            if (!QTest::qWaitForWindowExposed(&wnd))
                m_walk.fault("the split dialog was not shown");
            wnd.loadScreens();
            if (!QTest::qWaitFor([&] { return !wnd.screens().isEmpty() && !wnd.screens().first()->cells().isEmpty(); }, 20000)) {
                m_walk.fault("the decoder's windows were not loaded");
                return;
            }
            wnd.deviceTree()->expandAll();
            QTest::qWait(100);
            read(&wnd, screen);
            bool seen = false;
            m_inDialog = [&](QDialog *d) {
                if (!qobject_cast<CSplitDialog *>(d))
                    return;
                seen = true;
                readAtFormSize(d, QSize(176, 96));
            };
            // "Split window" chosen from the window's menu, as by the keyboard.
            QTimer choose;
            choose.setInterval(10);
            connect(&choose, &QTimer::timeout, [&] {
                auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                if (!menu)
                    return;
                choose.stop();
                for (QAction *a : menu->actions())
                    if (!a->isSeparator() && a->data().toInt() == 0)
                        menu->setActiveAction(a);
                QTest::keyClick(menu, Qt::Key_Return);
            });
            choose.start();
            wnd.screens().first()->cells().first()->showContextMenu(2);
            m_inDialog = nullptr;
            if (!seen)
                m_walk.fault("the window's split was not asked");
            return;
        }
        if (screen == "wall-page") {
            CDecCofingPanel *page = wallPlaced();
            QTest::qWait(100);
            read(m_main.get(), screen);
            readSceneBoxes(page);
            return;
        }
        if (screen == "wall-split") {
            if (CDecoderDisplayBox *display = displaySplit()) {
                QTest::qWait(100);
                read(display, screen);
                display->hide();
            }
            return;
        }
        if (screen == "wall-drop") {
            if (CDecoderDisplayBox *display = displaySplit()) {
                dropOnSecondWindow(display);
                QTest::qWait(100);
                read(display, screen);
                readWindowMessages(display);
                display->hide();
            }
            return;
        }
        if (screen == "wall-digital") {
            if (CDigiChannelCfgPanel *channels = digitalChannels()) {
                QTest::qWait(50);
                read(channels, screen);
                // A channel that tours ten sources: two-digit numbers and long addresses.
                if (CDevice *device = CDeviceManager::getDevice(QStringLiteral("D1001"))) {
                    DigitalChannelConfig *third = channels->record(2);
                    for (int i = 0; i < 10; ++i)
                        fillDecoderEntry(third->entries[i], device, i % 4);
                    third->entryCount = 10;
                    channels->m_cmbChannel->setCurrentIndex(2);
                    QTest::qWait(50);
                    if (channels->m_channelList->topLevelItemCount() < 10)
                        m_walk.fault("the ten sources are not listed");
                    read(channels, screen + QStringLiteral(" (ten sources)"));
                }
                channels->hide();
            }
            return;
        }
        if (screen == "wall-remote") {
            CDigiChannelCfgPanel *channels = digitalChannels();
            if (!channels)
                return;
            if (channels->m_channelList->topLevelItemCount() == 0) {
                m_walk.faults << screen + ": the second digital channel has no source";
                return;
            }
            m_inDialog = [this](QDialog *d) {
                if (d->objectName() != QLatin1String("CRemoteChannelCfgPanel"))
                    return;
                QTest::qWait(50);
                read(d, m_walk.screen);
            };
            emit channels->m_channelList->itemDoubleClicked(channels->m_channelList->topLevelItem(0), 1);
            m_inDialog = nullptr;
            channels->hide();
            return;
        }
        if (screen == "wall-tour") {
            CDecCofingPanel *page = wallPlaced();
            // Steps of a vehicle and a camera with long names, as fleets name them.
            CDevice *device = CDeviceManager::getDevice(QStringLiteral("D1001"));
            CChannel *front = CDeviceManager::getChannel(QStringLiteral("D1001C01"));
            if (!device || !front) {
                m_walk.fault("the demo's first vehicle is missing");
                return;
            }
            const QString names[] = {device->name(), front->name()};
            device->setName(QStringLiteral("Bus 101 Northern Depot City Line 1 Night Service"));
            front->setName(QStringLiteral("Front camera above the windscreen"));
            const auto restore = qScopeGuard([&] {
                device->setName(names[0]);
                front->setName(names[1]);
            });
            if (!QTest::qWaitFor([] { return CMatrixSdkConnect::instance()->GetWindowConfig(QStringLiteral("9")) != nullptr; }, clienttest::kWalkEventLimitMs))
                m_walk.faults << screen + ": the decoder's wall was not read";
            m_inDialog = [this](QDialog *d) {
                auto *tour = qobject_cast<CMatrixTourConfigPanel *>(d);
                if (!tour)
                    return;
                QStandardItemModel *m = tour->windowModel();
                tour->windowTree()->expandAll();
                const QModelIndex screenRow = m->index(1, 0);
                if (m->rowCount(screenRow) > 1) {
                    const QModelIndex second = m->index(1, 0, screenRow);
                    tour->windowTree()->setCurrentIndex(second);
                    tour->onWindowClick(second);
                    QAbstractItemModel *tree = tour->deviceTree()->model();
                    const QModelIndexList channel = tree->match(tree->index(0, 0), NodeIdRole, QStringLiteral("D1001C01"), 1,
                                                                Qt::MatchExactly | Qt::MatchRecursive);
                    tour->deviceTree()->expandAll();
                    if (!channel.isEmpty() && tour->tourTable()->topLevelItemCount() == 0)
                        emit tour->deviceTree()->doubleClicked(channel.first());
                }
                QTest::qWait(50);
                read(tour, m_walk.screen);
                // Its columns within the table: the step numbers never scroll out of sight, nor
                // the remove column.
                CTableTree *table = tour->tourTable();
                if (table->horizontalScrollBar()->isVisible())
                    m_walk.fault("the tour table scrolls sideways");
                const QModelIndex step = table->model()->index(0, 0);
                for (int c = 0; step.isValid() && c < table->columnCount(); ++c) {
                    const QRect cell = table->visualRect(step.sibling(0, c));
                    if (cell.left() < 0 || cell.left() + 16 > table->viewport()->width())
                        m_walk.fault(QStringLiteral("tour column %1 stands at %2..%3 in a table of %4 px")
                                         .arg(c).arg(cell.left()).arg(cell.right()).arg(table->viewport()->width()));
                }
                if (!step.isValid())
                    m_walk.fault("the window tours no step");
            };
            clienttest::runMenuEntry(CDecCofingPanel::TourCode, [&] { page->onShowDecRightMenu(QStringLiteral("9"), 1); });
            m_inDialog = nullptr;
            return;
        }
        if (screen == "wall-menus") {
            CDecCofingPanel *page = wallPlaced();
            QStandardItemModel *list = page->deviceList()->model();
            const QModelIndexList rows = list->match(list->index(0, 0), CTVWallTreeView::IdRole, QStringLiteral("9"), 1,
                                                     Qt::MatchExactly | Qt::MatchRecursive);
            if (!rows.isEmpty())
                readMenu("device list menu", [&] { page->deviceList()->onDeviceTreeRightClicked(rows.first()); });
            readMenu("scene box menu", [&] { page->onShowDecRightMenu(QStringLiteral("9"), 1); });
            if (CDecoderDisplayBox *display = displaySplit()) {
                void *first = display->videoGrid()->GetWndHandle(0);
                readMenu("display box window menu", [&] { display->onRightMenu(first); });
                display->hide();
            }
            CMatrixWnd wall;
            wall.setDeviceId(QStringLiteral("9"));
            if (wall.loadScreens() && !wall.screens().isEmpty() && !wall.screens().first()->cells().isEmpty()) {
                wall.resize(900, 700);
                wall.show();
                CChildFrame *cell = wall.screens().first()->cells().first();
                cell->setChannel(QStringLiteral("D1001"), 0);
                readMenu("wall cell menu", [&] { cell->showContextMenu(2); });
            }
            return;
        }
        if (screen == "matrix-wall") {
            m_wall.reset(new CMatrixWnd);
            m_wall->setDeviceId(QStringLiteral("9"));
            if (!m_wall->loadScreens()) {
                m_walk.faults << screen + ": the decoder's wall was not loaded";
                return;
            }
            // Sources of both languages' names, long and short, on most windows.
            const QStringList sources{"D1001", "D1002", "D1003", "D2001", "D2002", "D3003"};
            int i = 0;
            for (CScreenFrame *s : m_wall->screens())
                for (CChildFrame *cell : s->cells())
                    if (cell->windowId() % 3 != 0)
                        cell->setChannel(sources.at(i++ % sources.size()), cell->windowId() % 2);
            m_wall->resize(900, 700);
            m_wall->show();
            if (!QTest::qWaitForWindowExposed(m_wall.get()))
                m_walk.faults << screen + ": the wall view was not shown";
            QTest::qWait(100);
            read(m_wall.get(), screen);
            readWallCells(m_wall.get());
            m_wall.reset();
            return;
        }
    }

private slots:
    void initTestCase()
    {
        ModalSeam::setAnswerer([this](const ModalRequest &r) {
            if (r.kind == ModalRequest::Dialog && m_inDialog)
                for (QDialog *d : clienttest::seamDialogs(r)) {
                    d->show();
                    // The size it is shown with: whatever it does by itself after that is growth.
                    const QSize given = d->size();
                    if (QTest::qWaitForWindowExposed(d)) {
                        QCoreApplication::sendPostedEvents();
                        QTest::qWait(50);
                        if (d->size() != given)
                            m_walk.fault(QStringLiteral("%1x%2 grew by itself to %3x%4")
                                             .arg(given.width()).arg(given.height()).arg(d->width()).arg(d->height()));
                        m_inDialog(d);
                    }
                    d->hide();
                    return int(QDialog::Rejected);
                }
            return int(QMessageBox::Ok);
        });
        m_walk.language.data = clienttest::DemoData::TestCopy;
        m_walk.language.close = [this] {
            closeAll();
            CMatrixSdkConnect::release();
            CNvdDeviceHandle::release();
        };
        m_walk.language.loggedIn = [] {
            CMatrixSdkConnect::instance()->start();
            return CMatrixSdkConnect::instance()->GetIp(QStringLiteral("9")) == QLatin1String(clienttest::kDemoDecoderIp);
        };
        QVERIFY(m_walk.loadTexts());
    }
    void cleanupTestCase()
    {
        closeAll();
        CMatrixSdkConnect::release();
        CNvdDeviceHandle::release();
        m_walk.language.end();
    }

    void everyWallScreenIsReadable_data()
    {
        const char *const screens[] = {"wall-page", "wall-split",  "wall-drop",  "wall-digital",
                                       "wall-remote", "wall-tour", "wall-menus", "matrix-wall",
                                       "wall-new-scheme", "wall-split-dialog"};
        clienttest::addWalkRows(screens);
    }
    void everyWallScreenIsReadable()
    {
        QFETCH(QString, screen);
        QVERIFY(m_walk.start());
        // Long names of vehicles and cameras on every screen, and of the wall's own: the
        // organisation's decoder and its digital channels, the registered decoder's title and
        // the server's scheme.
        const auto names = qScopeGuard([restore = m_walk.giveLongNames()] { restore(); });
        const auto wallNames = qScopeGuard([restore = giveLongWallNames()] { restore(); });
        open(screen);
        m_walk.stop();
        QVERIFY2(m_walk.read > 0 || !m_walk.faults.isEmpty(), "no window of the screen was read");
        QVERIFY2(m_walk.faults.isEmpty(), qPrintable(m_walk.report()));
    }
};

QTEST_MAIN(TestWallWalk)
#include "tst_wallwalk.moc"
