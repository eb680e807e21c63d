// Every screen of the program, opened as the operator opens it against the demo server under the
// shipped skin and language files, in English and in Chinese, with vehicles and cameras of long
// names, and read from its grabbed picture:
// each text fits its box and stands out from what is drawn behind it (a selected row's too), no
// language key and no text of the other language shows, check boxes, spin boxes, close marks and
// hints show their state, no light strip or panel stands on the dark skin, no control is cut or
// empty, and texts keep clear of their buttons' edges, their neighbours and their column's line;
// a window or dialog keeps the size it was shown with.
// The screens of the main window (and of the playback window, which takes its geometry) are read
// at the sizes an operator meets: as the window opens, the smallest it allows, maximised on
// screens of 1920x1080 and 1366x768, and at its form's 1100x750 (what it opens with on a screen
// just larger than that, whatever the screen's DPI).
#include <QtTest>
#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QScrollBar>
#include <QTabBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTimeEdit>
#include <QToolButton>

#include "calarmconfigpanel.h"
#include "calarmdefinedpanel.h"
#include "calarmlinkpanel.h"
#include "calarmmanager.h"
#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "cnoticebar.h"
#include "calarmlinkvideodlg.h"
#include "cbroadcastdlg.h"
#include "cclient.h"
#include "savedlogins.h"
#include "cclientprivate.h"
#include "ccolorcontrolwidget.h"
#include "ccontralpanel.h"
#include "cdeccofingpanel.h"
#include "cdecoderdisplaybox.h"
#include "cdevicealarm.h"
#include "cdevicealarmoption.h"
#include "cdevicepicture.h"
#include "cdevicepictureoption.h"
#include "clistwidgetuse.h"
#include "cdevicemanager.h"
#include "cdevicetree.h"
#include "cdisplaybox.h"
#include "cemapdlg.h"
#include "chelpbox.h"
#include "clanguagedlg.h"
#include "clocalconfigpanel.h"
#include "clogindlg.h"
#include "cloginfodlg.h"
#include "cmatrixdeviceeditdlg.h"
#include "cmainwindow.h"
#include "cmaintabbar.h"
#include "cmonitorpanel.h"
#include "cmonitortoolbar.h"
#include "cmyfilterproxymodel.h"
#include "cmyfiltertreeview.h"
#include "qsubwidget.h"
#include "corsett.h"
#include "corsett_control.h"
#include "coutputmodeconfig.h"
#include "coverplayosdwidget.h"
#include "cplaybackoption.h"
#include "cmytabwidget.h"
#include "cnode.h"
#include "cplaybackpanel.h"
#include "csearchresultpanel.h"
#include "cptzctrlpanel.h"
#include "cptzextendpanel.h"
#include "ctourplangroup.h"
#include "ctourtasklist.h"
#include "ctoolpanel.h"
#include "ctourtaskmanagepanel.h"
#include "ctabletree.h"
#include "cuserlist.h"
#include "cvideownd.h"
#include "cvideowidget.h"
#include "cwndmonitortoolbar.h"
#include "modalruns.h"
#include "modalseam.h"
#include "screenwalk.h"
#include "sidebar.h"
#include "testpaths.h"
#include "modelrows.h"
#include "xmlmonitorscheme.h"

namespace {

using clienttest::findRow;

// The walk of the test running, read by the menu runners as well.
clienttest::ScreenWalk *g_walk = nullptr;

QAction *measureMenu(QMenu *menu)
{
    menu->popup(QPoint(200, 200));
    if (QTest::qWaitForWindowExposed(menu) && g_walk && g_walk->measure)
        g_walk->readWindow(menu, g_walk->screen);
    menu->hide();
    return nullptr;
}

// The message of a window's surface, laid out for the window as it is now: the layer has the
// window's size and the text's pixels stand whole and centred in it. Empty when it does.
QString messageFault(QSubWidget *surface)
{
    QWidget *layer = surface ? surface->findChild<QWidget *>(QStringLiteral("VideoMessageLayer")) : nullptr;
    if (!layer || surface->messageText().isEmpty())
        return QStringLiteral("the window shows no message");
    if (!layer->isVisible())
        return QStringLiteral("the message is hidden (its window %1)")
            .arg(surface->isVisible() ? QStringLiteral("shows") : QStringLiteral("is hidden"));
    if (layer->geometry() != surface->rect())
        return QStringLiteral("the message stands at %1,%2 %3x%4 in a window of %5x%6")
            .arg(layer->x()).arg(layer->y()).arg(layer->width()).arg(layer->height())
            .arg(surface->width()).arg(surface->height());
    const QRect ink = layer->mask().boundingRect();
    const QPoint off = ink.center() - layer->rect().center();
    if (ink.isEmpty() || !layer->rect().adjusted(1, 1, -1, -1).contains(ink) || qAbs(off.x()) > 6 || qAbs(off.y()) > 6)
        return QStringLiteral("\"%1\" at %2,%3 %4x%5 in a window of %6x%7 (whole and centred)")
            .arg(surface->messageText()).arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())
            .arg(layer->width()).arg(layer->height());
    return QString();
}

} // namespace

class TestScreenWalk : public QObject
{
    Q_OBJECT

    QTemporaryDir m_records;
    clienttest::ScreenWalk m_walk;
    std::unique_ptr<CMainWindow> m_main;
    QList<QPointer<QWidget>> m_owned;
    // Runs while a dialog run through the modal seam is open.
    std::function<void(QDialog *)> m_inDialog;
    // The answer m_inDialog's dialog gets, when not 0 (the walk's own answer).
    int m_dialogAnswer = 0;
    // Runs for a message box asked of the modal seam.
    std::function<void(const ModalRequest &)> m_inMessageBox;
    // The row's size, and where the main window stood as it opened.
    QString m_size;
    QRect m_opened;
    // The main window's size as the program made it, before it was shown.
    QSize m_given;

    // The window at the row's size: as it opened, the smallest it allows, or the whole of a
    // screen of that size (what the title bar's maximise gives it there).
    void placeAtSize(QWidget *w, const QRect &opened)
    {
        // The main window is maximised by its title bar's button (its picture changes too).
        const bool full = m_size == QLatin1String("1920x1080") || m_size == QLatin1String("1366x768");
        if (m_main && w == m_main.get() && m_main->titleBar()->maxButton()->isChecked() != full)
            m_main->titleBar()->maxButton()->click();
        if (m_size == QLatin1String("smallest")) {
            // A page's layout may ask for more once it is shown: placed again after it settles.
            w->resize(1, 1);
            QCoreApplication::processEvents();
            w->resize(1, 1);
        } else if (m_size == QLatin1String("1920x1080")) {
            w->setGeometry(0, 0, 1920, 1080);
        } else if (m_size == QLatin1String("1366x768")) {
            w->setGeometry(0, 0, 1366, 768);
        } else if (m_size == QLatin1String("1100x750")) {
            w->setGeometry(0, 0, 1100, 750);
        } else if (opened.isValid() && w->geometry() != opened) {
            w->setGeometry(opened);
        }
    }

    // A slow machine lays a page out over several turns of the event loop: the window is read
    // once two looks at its widgets' places, a little apart, agree (at most two seconds).
    static void waitForSettledLayout(QWidget *window)
    {
        const auto places = [window] {
            QList<QRect> out;
            for (const QWidget *w : window->findChildren<QWidget *>())
                out << (w->isVisible() ? QRect(w->mapTo(window, QPoint()), w->size()) : QRect());
            return out;
        };
        QList<QRect> before = places();
        for (int i = 0; i < 20; ++i) {
            QTest::qWait(100);
            const QList<QRect> now = places();
            if (now == before)
                return;
            before = now;
        }
    }

    void closeAll()
    {
        if (SideBar *bar = SideBar::instance()) {
            bar->setPinned(false);
            for (QAction *a : bar->barActions())
                a->setChecked(false);
        }
        CClient::instance()->onCloseVideoAll();
        for (const QPointer<QWidget> &w : qAsConst(m_owned))
            delete w.data();
        m_owned.clear();
        m_main.reset();
        // The bar and its panels are made again in the next language.
        delete SideBar::instance();
    }

    CMainWindow *mainWindow()
    {
        if (!m_main) {
            m_main.reset(new CMainWindow);
            m_given = m_main->size();
            m_main->show();
            exposed(m_main.get());
            m_opened = m_main->geometry();
        }
        placeAtSize(m_main.get(), m_opened);
        m_main->raise();
        return m_main.get();
    }

    static void exposed(QWidget *w)
    {
        if (!QTest::qWaitForWindowExposed(w))
            g_walk->fault(QString::fromLatin1(w->metaObject()->className()) + " was not shown");
    }

    template <class T>
    T *owned(T *w)
    {
        m_owned << w;
        return w;
    }

    // A window of its own, shown at the size the program gives it.
    QWidget *shown(QWidget *w)
    {
        if (!m_owned.contains(w))
            m_owned << w;
        w->show();
        m_shownWith = qMakePair(QPointer<QWidget>(w), w->size());
        exposed(w);
        return w;
    }
    // The window shown last and the size it was shown with: whatever it does by itself after
    // that (its layout's requests, its exposure) is growth.
    QPair<QPointer<QWidget>, QSize> m_shownWith;
    static void grownFaults(QWidget *w, const QSize &given, const QString &what)
    {
        if (w->size() != given)
            g_walk->fault(QStringLiteral("%1: %2x%3 grew by itself to %4x%5")
                              .arg(what).arg(given.width()).arg(given.height()).arg(w->width()).arg(w->height()));
    }

    // The main window with one of its tabs in front.
    CMainWindow *mainTab(int index)
    {
        CMainWindow *w = mainWindow();
        w->switchPanel(index);
        return w;
    }

    // The playback tab with Bus 101 Front ticked on its search page and the tree open.
    CPlayBackPanel *playbackWithFrontTicked()
    {
        CPlayBackPanel *panel = mainTab(1)->playbackWindow();
        CPlaybackOption *page = panel->optionPage();
        QAbstractItemModel *tree = page->m_tree->model();
        const QModelIndex channel = findRow(tree, QStringLiteral("D1001C01"));
        tree->setData(channel, Qt::Checked, Qt::CheckStateRole);
        page->onClickTree(channel);
        page->m_tree->expandAll();
        return panel;
    }

    QWidget *controlPage(int item)
    {
        CMainWindow *w = mainWindow();
        w->switchPanel(4);
        w->controlPanel()->onSwitchPanel(item);
        return w;
    }

    // The dialog the trigger runs through the modal seam, measured while it is open.
    void measureDialog(const std::function<void()> &trigger)
    {
        bool seen = false;
        m_inDialog = [&](QDialog *d) {
            d->show();
            const QSize given = d->size();
            exposed(d);
            QCoreApplication::sendPostedEvents();
            QTest::qWait(50);
            grownFaults(d, given, g_walk->screen);
            g_walk->readWindow(d, g_walk->screen);
            d->hide();
            seen = true;
        };
        trigger();
        m_inDialog = nullptr;
        if (!seen)
            g_walk->fault("the dialog did not open");
    }

    // The live page with the demo's first camera playing in its first window.
    CDisplayBox *livePlaying()
    {
        CMainWindow *w = mainTab(0);
        CDisplayBox *box = w->monitorPanel()->displayBox();
        CVideoWnd *grid = box->videoWnd();
        void *hWnd = grid->GetWndHandle(0);
        if (CorsettControl::streams().isEmpty())
            CClient::instance()->onOpenVideo(hWnd, QStringLiteral("D1001C01"), 1, 1, QString());
        box->onActiveWnd(hWnd);
        SideBar *bar = SideBar::instance();
        bar->show();
        bar->attachTo(grid->GetSubWidget(hWnd));
        bar->setPinned(true);
        bar->updatePosition();
        return box;
    }

    // The first two tour tasks named as long as the server lets a name be (63 bytes), in English
    // and in Chinese; their own names come back at the row's end.
    void longTaskNames()
    {
        QTextCodec *gb = QTextCodec::codecForName("GB18030");
        XMLMonitorScheme *scheme = CClient::instance()->monitorScheme();
        const QByteArray names[] = {QByteArray("Northern depot night shift, every bus of line 1 and the yard"),
                                    gb->fromUnicode(QString::fromUtf8("北部车场夜班巡检一号线全部公交车辆与停车场"))};
        QList<QPair<int, QByteArray>> back;
        for (int i = 0; i < 2 && i < scheme->TaskCount(); ++i) {
            MonitorTask *task = scheme->TaskAt(i);
            back << qMakePair(task->Id(), QByteArray(task->Name()));
            task->SetName(names[i].constData());
            g_walk->measure->allowData(gb->toUnicode(task->Name()));
        }
        m_restoreNames = [back, rest = std::move(m_restoreNames)] {
            for (const auto &b : back)
                if (MonitorTask *task = CClient::instance()->monitorScheme()->FindTaskById(b.first))
                    task->SetName(b.second.constData());
            if (rest)
                rest();
        };
    }
    // Names the screens show for the rest of the row, given back at its end.
    std::function<void()> m_restoreNames;

    // Vehicles and cameras with long names, once per row; their own names come back at its end.
    void longNames()
    {
        if (!m_restoreNames)
            m_restoreNames = g_walk->giveLongNames();
    }

    // Every alarm type of every channel row of the alarm page, and the linkage editor when it
    // is open, in sight across the list: nothing behind a sideways scroll bar or the upright one.
    static void alarmListFaults(CAlarmConfigPanel *page, bool smallest)
    {
        CAlarmDefinedPanel *list = page->form().m_definedTable;
        const int shown = list->viewport()->width();
        if (list->horizontalScrollBar()->isVisible())
            g_walk->fault(QStringLiteral("the alarm page's channel list needs %1 px in a list of %2")
                              .arg(list->widget()->minimumSizeHint().width()).arg(shown));
        const auto inSight = [list, shown](QWidget *w, const QString &what) {
            const QRect at(w->mapTo(list->viewport(), QPoint()), w->size());
            if (w->isVisible() && (at.left() < 0 || at.right() >= shown))
                g_walk->fault(QStringLiteral("%1 stands at %2..%3 in a list of %4 px").arg(what).arg(at.left()).arg(at.right()).arg(shown));
        };
        for (CAlarmChnlDefinedUint *row : list->rows())
            for (int type : row->unitTypes())
                inSight(row->unit(type), QStringLiteral("\"%1\" of \"%2\"").arg(row->unit(type)->label()->text(), row->text()));
        inSight(list->linkPanel(), QStringLiteral("the linkage editor"));
        // Each policy's Delete whole in sight beside its other columns (in a window made as
        // small as it goes, scrolled to).
        QTableWidget *policies = list->linkPanel()->table();
        for (int row = 0; list->linkPanel()->isVisible() && row < policies->rowCount(); ++row)
            if (auto *remove = qobject_cast<QAbstractButton *>(policies->cellWidget(row, 5))) {
                const QRect at(remove->mapTo(policies->viewport(), QPoint()), remove->size());
                const int need = remove->fontMetrics().horizontalAdvance(remove->text());
                // Its word, drawn in the middle of the button, whole and in sight.
                const int left = at.center().x() - need / 2;
                const bool scrolled = smallest && policies->horizontalScrollBar()->isVisible();
                if (((left < 0 || left + need > policies->viewport()->width()) && !scrolled) || at.width() < need)
                    g_walk->fault(QStringLiteral("\"%1\" of a policy stands at %2..%3 (it needs %4 px) in a table of %5 px")
                                      .arg(remove->text()).arg(at.left()).arg(at.right()).arg(need)
                                      .arg(policies->viewport()->width()));
            }
    }

    // Opens the screen; returns the window to read, or nullptr when the screen read itself
    // (menus and dialogs run through the modal seam).
    QWidget *open(const QString &screen)
    {
        if (screen == "login")
            return shown(new CLoginDlg);
        // The login's own dialogs, opened by its buttons at the size the login gives them.
        if (screen == "saved-users" || screen == "language-dialog") {
            if (screen == "saved-users") {
                // Servers saved under long names: a host name of many labels, and two servers
                // of one IPv6 address, listed with their ports.
                const SavedLogins saved(CInitLanguage::instance()->appPath());
                QFile file(saved.userConfigPath());
                const bool existed = file.open(QIODevice::ReadOnly);
                const QByteArray before = existed ? file.readAll() : QByteArray();
                file.close();
                for (const auto &server : {qMakePair(QStringLiteral("surveillance-centre.northern-depot.city-transport.example.org"), QStringLiteral("9000")),
                                           qMakePair(QStringLiteral("2001:db8:1234:5678:9abc:def0:1234:5678"), QStringLiteral("9000")),
                                           qMakePair(QStringLiteral("2001:db8:1234:5678:9abc:def0:1234:5678"), QStringLiteral("19000"))}) {
                    SavedLogin entry;
                    entry.userName = QStringLiteral("dispatcher");
                    entry.check = true;
                    entry.serverIP = server.first;
                    entry.serverPort = server.second;
                    if (!saved.rememberLogin(server.first, entry))
                        g_walk->fault("a long-named server was not saved");
                }
                m_restoreNames = [path = saved.userConfigPath(), existed, before, rest = std::move(m_restoreNames)] {
                    QFile back(path);
                    if (!existed)
                        back.remove();
                    else if (back.open(QIODevice::WriteOnly | QIODevice::Truncate))
                        back.write(before);
                    if (rest)
                        rest();
                };
            }
            auto *login = static_cast<CLoginDlg *>(shown(new CLoginDlg));
            const char *button = screen == "saved-users" ? "userBtn" : "languageBtn";
            measureDialog([login, button] { login->findChild<QToolButton *>(QLatin1String(button))->click(); });
            return nullptr;
        }
        if (screen == "main-window") {
            // Every name of the device tree shown.
            CMainWindow *w = mainTab(0);
            w->monitorPanel()->deviceTree()->view()->expandAll();
            // The tabs of the five views keep their names on one line, as at 96 DPI.
            for (CMainTab *tab : w->findChildren<CMainTab *>())
                if (tab->button()->text().contains(QLatin1Char('\n')) && !tab->isClosable())
                    g_walk->fault(QStringLiteral("the tab \"%1\" breaks its name").arg(tab->button()->text()));
            return w;
        }
        if (screen == "live-playing") {
            livePlaying();
            if (!QTest::qWaitFor([] { return !CorsettControl::streams().isEmpty()
                                             && CorsettControl::streams().first().framesDrawn > 2; }, clienttest::kWalkEventLimitMs))
                g_walk->faults << screen + ": the camera's pictures did not come";
            return m_main.get();
        }
        if (screen == "device-tree-menu") {
            CMainWindow *w = mainTab(0);
            CMyFilterTreeView *view = w->monitorPanel()->deviceTree()->view();
            view->expandAll();
            // An offline device's menu shows the entries it cannot offer dimmed.
            for (const char *id : {"D1001", "D1001C01", "D2003"}) {
                const QModelIndex source = findRow(view->filterProxy()->sourceModel(), QString::fromLatin1(id));
                w->monitorPanel()->deviceTree()->onRightClicked(view->filterProxy()->mapFromSource(source));
            }
            return nullptr;
        }
        if (screen == "video-window-menu") {
            CDisplayBox *box = livePlaying();
            box->onRightClicked(box->videoWnd()->GetWndHandle(0));
            box->onRightClicked(box->videoWnd()->GetWndHandle(1));
            return nullptr;
        }
        if (screen == "ptz-panel") {
            livePlaying();
            SideBar::instance()->barActions().at(1)->setChecked(false);
            SideBar::instance()->barActions().at(0)->setChecked(true);
            CPtzCtrlPanel *ptz = SideBar::ptzPanel();
            exposed(ptz);
            g_walk->faults += g_walk->measure->measure(ptz->extendPanel(), g_walk->screen + " (extension)");
            if (ptz->extendPanel()->width() != ptz->width())
                g_walk->faults << screen + QStringLiteral(": the extension is %1 px wide under a panel of %2")
                                               .arg(ptz->extendPanel()->width()).arg(ptz->width());
            return ptz;
        }
        if (screen == "cruise-dialog") {
            // The PTZ extension's cruise editor, opened by its button over the playing camera.
            open(QStringLiteral("ptz-panel"));
            auto *extension = qobject_cast<CPTZExtendPanel *>(SideBar::ptzPanel()->extendPanel());
            if (!extension) {
                g_walk->fault("the PTZ panel has no extension");
                return nullptr;
            }
            measureDialog([extension] { extension->m_btnConfig->click(); });
            return nullptr;
        }
        if (screen == "colour-panel") {
            livePlaying();
            SideBar::instance()->barActions().at(0)->setChecked(false);
            SideBar::instance()->barActions().at(1)->setChecked(true);
            exposed(SideBar::colorPanel());
            return SideBar::colorPanel();
        }
        if (screen == "broadcast-dialog") {
            CDisplayBox *box = livePlaying();
            box->broadcast(true);
            CBroadcastDlg *dlg = box->broadcastDlg();
            exposed(dlg);
            dlg->deviceTree()->expandAll();
            QAbstractItemModel *m = dlg->deviceTree()->model();
            const QModelIndex device = findRow(m, QStringLiteral("D1001"));
            if (device.isValid())
                m->setData(device, Qt::Checked, Qt::CheckStateRole);
            // An audio file of a long name played to them, chosen through Browse.
            for (QComboBox *types : dlg->findChildren<QComboBox *>()) {
                const int audio = types->findText(CInitLanguage::text("Broadcast.PlayAudio"));
                if (audio >= 0)
                    types->setCurrentIndex(audio);
            }
            const QString song = m_records.path() + QStringLiteral("/Announcement to every bus of the northern depot, night shift of line 1.pcm");
            QFile file(song);
            if (file.open(QIODevice::WriteOnly))
                file.write(QByteArray(1600, '\0'));
            file.close();
            g_walk->measure->allowData(song);
            m_inDialog = [song](QDialog *d) {
                if (auto *chooser = qobject_cast<QFileDialog *>(d))
                    chooser->selectFile(song);
            };
            m_dialogAnswer = QDialog::Accepted;
            dlg->onBrowse();
            m_inDialog = nullptr;
            m_dialogAnswer = 0;
            if (dlg->fileField()->text() != song || !dlg->fileField()->isVisible())
                g_walk->fault(QStringLiteral("the audio file shown is \"%1\"").arg(dlg->fileField()->text()));
            return dlg;
        }
        if (screen == "log-window") {
            // With lines in it: more system notices than the window shows, the last one longer
            // than the notice bar.
            CDisplayBox *box = mainTab(0)->monitorPanel()->displayBox();
            QStringList texts;
            for (int i = 0; i < 30; ++i)
                texts << QStringLiteral("Bus 101 online") << QStringLiteral("Bus 101 offline");
            texts << QStringLiteral("Bus 101: the recording of Front stopped because the disk is full, "
                                    "the next one starts when room is made");
            for (const QString &text : qAsConst(texts)) {
                AlarmLogRecord *record = CGlobalRegistry::instance()->newLogRecord();
                record->clear();
                record->type = -1;
                record->deviceId = QStringLiteral("D1001");
                record->text = text;
                record->time = QDateTime::currentDateTime();
                emit CClient::instance()->sysLog(record->id, text);
            }
            m_main->raise();
            QTest::qWait(100);
            g_walk->readWindow(box->noticeBar(), screen + QStringLiteral(" (notice bar)"));
            // Opened as the operator opens it: a double click on the live page's notice bar.
            QTest::mouseDClick(box->noticeBar(), Qt::LeftButton, {}, QPoint(20, box->noticeBar()->height() / 2));
            CLogInfoDlg *log = box->logInfoDlg();
            if (!QTest::qWaitFor([log] { return log->isVisible(); }, clienttest::kWalkEventLimitMs))
                g_walk->fault("the notice bar did not open the log window");
            exposed(log);
            // The system page, where the notices are.
            if (auto *pages = log->findChild<QButtonGroup *>())
                if (QAbstractButton *system = pages->button(4))
                    system->click();
            if (m_size == QLatin1String("smallest"))
                placeAtSize(log, QRect());
            return log;
        }
        if (screen == "playback") {
            CPlayBackPanel *panel = playbackWithFrontTicked();
            CPlaybackOption *page = panel->optionPage();
            page->m_dateEdit->setDate(QDate::currentDate());
            page->m_btnSearch->click();
            exposed(panel);
            return panel;
        }
        if (screen == "playback-search") {
            // The search page as the operator fills it: a channel ticked, before the search.
            CPlayBackPanel *panel = playbackWithFrontTicked();
            panel->leftPanel()->setCurrentIndex(0);
            exposed(panel);
            return panel;
        }
        if (screen == "playback-downloads") {
            // Ranges of the search downloaded into the test's own folder.
            CPlayBackPanel *panel = static_cast<CPlayBackPanel *>(open(QStringLiteral("playback")));
            CClient::instance()->localSettings().RecordPath = m_records.path();
            // Twelve of them, their files named after the long vehicle and camera names: more
            // rows than the list shows at once at 144 DPI.
            QTableView *table = panel->resultPanel()->m_searchResultTable;
            for (int row = 0; row < qMin(12, table->model()->rowCount()); ++row) {
                const QModelIndex range = table->model()->index(row, 0);
                table->model()->setData(range, Qt::Checked, Qt::CheckStateRole);
                emit table->clicked(range);
            }
            CorsettControl::setDownloadPace(50, 25);
            panel->resultPanel()->m_btnDownLoad->click();
            panel->leftPanel()->setCurrentIndex(2);
            if (!QTest::qWaitFor([&] { return panel->downloadList()->model()->rowCount() >= 12; }, clienttest::kWalkEventLimitMs))
                g_walk->faults << screen + QStringLiteral(": %1 downloads listed of 12").arg(panel->downloadList()->model()->rowCount());
            return panel;
        }
        if (screen == "pictures") {
            // A morning's pictures of the long-named camera, their thumbnails downloaded.
            CMainWindow *w = mainTab(2);
            exposed(w->pictureWindow());
            CClient::instance()->localSettings().PicPath = m_records.path();
            CDevicePictureOption *option = w->pictureWindow()->optionPanel();
            option->treeView()->expandAll();
            QAbstractItemModel *m = option->treeView()->model();
            const QModelIndex ch = findRow(m, QStringLiteral("D1001C01"));
            m->setData(ch, Qt::Checked, Qt::CheckStateRole);
            option->onClickTree(ch);
            option->sourceBox()->setCurrentIndex(1);
            option->dateEdit()->setDate(QDate::currentDate().addDays(-1));
            option->beginTimeEdit()->setTime(QTime(7, 0));
            option->endTimeEdit()->setTime(QTime(11, 0));
            option->onSearched();
            QListWidget *list = w->pictureWindow()->pictureList()->listView();
            if (!QTest::qWaitFor([list] { return list->count() == 9 && !list->item(8)->icon().isNull(); },
                                 clienttest::kWalkEventLimitMs))
                g_walk->faults << screen + QStringLiteral(": %1 pictures shown of 9").arg(list->count());
            return w->pictureWindow()->window();
        }
        if (screen == "pictures-local") {
            // The local folder's pictures under the program's own long names: device, camera and
            // times joined by "_".
            CMainWindow *w = mainTab(2);
            exposed(w->pictureWindow());
            const QString folder = m_records.path() + QStringLiteral("/local-pictures");
            QDir().mkpath(folder);
            const QStringList names{
                QStringLiteral("Bus 101 Northern Depot City Line 1 Night Service_Front camera above the windscreen_20261216101010_20261216101010.jpg"),
                QString::fromUtf8("公交 102 北部车场 城市二号线 夜班服务_前挡风玻璃上方的前方摄像机_20261216101010.jpg"),
                QStringLiteral("Depot yard domes over the northern gate_Yard dome above the washing bay and fuel pumps.jpg"),
            };
            QImage picture(320, 180, QImage::Format_RGB32);
            picture.fill(Qt::darkCyan);
            for (const QString &name : names) {
                picture.save(folder + QLatin1Char('/') + name, "JPG");
                g_walk->measure->allowData(name);
            }
            const QString before = CClient::instance()->localSettings().PicPath;
            CClient::instance()->localSettings().PicPath = folder;
            m_restoreNames = [before, rest = std::move(m_restoreNames)] {
                CClient::instance()->localSettings().PicPath = before;
                if (rest)
                    rest();
            };
            CDevicePictureOption *option = w->pictureWindow()->optionPanel();
            option->sourceBox()->setCurrentIndex(option->sourceBox()->findData(CDevicePictureOption::Local));
            option->onSearched();
            QListWidget *list = w->pictureWindow()->pictureList()->listView();
            if (!QTest::qWaitFor([list, n = names.size()] { return list->count() == n && !list->item(n - 1)->icon().isNull(); },
                                 clienttest::kWalkEventLimitMs))
                g_walk->faults << screen + QStringLiteral(": %1 pictures shown of %2").arg(list->count()).arg(names.size());
            return w->pictureWindow()->window();
        }
        if (screen == "alarms") {
            CMainWindow *w = mainTab(3);
            CDeviceAlarm *window = w->alarmRecordWindow();
            CDeviceAlarmOption *option = window->optionPanel();
            option->treeView()->expandAll();
            QAbstractItemModel *m = option->treeView()->model();
            const QModelIndex ch = findRow(m, QStringLiteral("D1001C01"));
            m->setData(ch, Qt::Checked, Qt::CheckStateRole);
            option->onClickTree(ch);
            option->dateEdit()->setDate(QDate::currentDate().addDays(-2));
            option->onSearched();
            return window->window();
        }
        if (screen == "control-panel") {
            CMainWindow *w = mainTab(4);
            QCoreApplication::processEvents();
            // Each item's title above its icon and its tip below it, none written over the icon.
            for (CToolPanelItem *item : w->findChildren<CToolPanelItem *>()) {
                QRect icon(QPoint(), item->iconSize());
                icon.moveCenter(item->rect().center());
                for (QLabel *text : item->findChildren<QLabel *>())
                    if (text->isVisible() && !text->text().isEmpty() && text->geometry().intersects(icon))
                        g_walk->fault(QStringLiteral("\"%1\" is written over its item's icon").arg(text->text()));
                // The lines they break into at 96 DPI: a title on one, a tip on three at most
                // (in a window made as small as it goes they may take more).
                for (QLabel *text : m_size == QLatin1String("smallest") ? QList<QLabel *>() : item->findChildren<QLabel *>()) {
                    const QFontMetrics fm(text->font());
                    const int lines = fm.boundingRect(QRect(0, 0, text->width(), 100000), Qt::TextWordWrap, text->text()).height()
                                      / fm.lineSpacing();
                    const int most = text->objectName() == QLatin1String("titleLB") ? 1 : 3;
                    if (!text->text().isEmpty() && lines > most)
                        g_walk->fault(QStringLiteral("\"%1\" takes %2 lines in its item of %3 px")
                                          .arg(text->text()).arg(lines).arg(item->width()));
                }
            }
            return w;
        }
        if (screen == "alarm-settings") {
            // The server's alarm documents: devices that alarms link to show in their own colour.
            CClient::instance()->loadAlarmConfigs();
            // Sound files of long names in a folder of a long name.
            const QMap<int, QString> sounds = CClient::instance()->alarmSounds();
            for (auto it = sounds.cbegin(); it != sounds.cend(); ++it) {
                const QString file = QStringLiteral("/home/operator/Alarm sounds of the northern depot/"
                                                    "Alarm %1 heard in the dispatch hall.wav").arg(it.key());
                CClient::instance()->setAlarmSound(it.key(), file);
                g_walk->measure->allowData(file);
            }
            m_restoreNames = [sounds, rest = std::move(m_restoreNames)] {
                for (auto it = sounds.cbegin(); it != sounds.cend(); ++it)
                    CClient::instance()->setAlarmSound(it.key(), it.value());
                if (rest)
                    rest();
            };
            QWidget *w = controlPage(CContralPanel::AlarmItem);
            CAlarmConfigPanel *page = m_main->controlPanel()->alarmConfigPanel();
            // The field shows the sound of the alarm type chosen.
            if (QComboBox *types = page->findChild<QComboBox *>(QStringLiteral("m_cmbAlarmType"))) {
                const int shown = types->currentIndex();
                types->setCurrentIndex(shown == 0 && types->count() > 1 ? 1 : 0);
                types->setCurrentIndex(shown);
            }
            if (auto *sound = page->findChild<QLineEdit *>(QStringLiteral("m_leMusicPath")); sound && !sound->text().endsWith(".wav"))
                g_walk->fault(QStringLiteral("the alarm page shows the sound \"%1\"").arg(sound->text()));
            page->tree()->expandAll();
            const QModelIndex device = findRow(page->tree()->model(), QStringLiteral("D1001"));
            page->tree()->setCurrentIndex(device);
            page->onTreePressed(device);
            waitForSettledLayout(w);
            alarmListFaults(page, m_size == QLatin1String("smallest"));
            return w;
        }
        if (screen == "alarm-editors") {
            // The device's first channel pressed: its linkage editor opens under it.
            QWidget *w = open(QStringLiteral("alarm-settings"));
            CAlarmDefinedPanel *defined = m_main->controlPanel()->alarmConfigPanel()->form().m_definedTable;
            const QList<CAlarmChnlDefinedUint *> rows = defined->rows();
            if (rows.isEmpty()) {
                g_walk->fault("the device shows no channel to configure");
                return w;
            }
            QTest::mouseClick(rows.first(), Qt::LeftButton, {}, QPoint(10, 10));
            if (!QTest::qWaitFor([defined] { return defined->linkPanel()->isVisible(); }, clienttest::kWalkEventLimitMs))
                g_walk->fault("the linkage editor did not open");
            defined->linkPanel()->deviceTree()->expandToDepth(1);
            // Where the letters leave the camera id and name less room than their titles, the
            // titles end in an ellipsis and show whole as their tips.
            g_walk->measure->allowElision(QStringLiteral("m_linkList"));
            QTableWidget *policies = defined->linkPanel()->table();
            for (int c = 0; c <= 1; ++c)
                if (QTableWidgetItem *title = policies->horizontalHeaderItem(c))
                    if (policies->columnWidth(c) < policies->horizontalHeader()->sectionSizeHint(c) && title->toolTip() != title->text())
                        g_walk->fault(QStringLiteral("the cut title \"%1\" shows no tip").arg(title->text()));
            waitForSettledLayout(w);
            alarmListFaults(m_main->controlPanel()->alarmConfigPanel(), m_size == QLatin1String("smallest"));
            // The serial output's dialog of the same page.
            measureDialog([this] { m_main->controlPanel()->alarmConfigPanel()->on_btnCom_clicked(); });
            return w;
        }
        if (screen == "alarm-video") {
            // An alarm linked to video, raised while a window plays: the main window's own
            // alarm video window comes up over it.
            livePlaying();
            CClient::instance()->loadAlarmConfigs();
            CClient::instance()->localSettings().AlarmVideo = true;
            auto *manager = qobject_cast<CAlarmManager *>(CGlobalRegistry::findObject(QStringLiteral("AlarmManager")));
            auto *dlg = m_main->findChild<CAlarmLinkVideoDlg *>();
            if (!manager || !dlg) {
                g_walk->fault("no alarm manager or alarm video window");
                return m_main.get();
            }
            emit manager->alarmLinkVideo(QStringLiteral("D1001C01"), 3, true);
            CClient::instance()->localSettings().AlarmVideo = false;
            if (!QTest::qWaitFor([dlg] { return dlg->isVisible(); }, clienttest::kWalkEventLimitMs))
                g_walk->fault("the alarm video window did not come up");
            exposed(dlg);
            return dlg;
        }
        if (screen == "tour") {
            // With the tour tasks in its list, as the live page loads them when the program starts,
            // the first two named as long as a name may be (after the page's first show, which
            // reads the tasks again).
            CClient::instance()->loadMonitorProject();
            QWidget *w = controlPage(CContralPanel::TourItem);
            QCoreApplication::processEvents();
            longTaskNames();
            // The page's list follows the scheme read again: the long names now, its own names
            // at the row's end.
            emit CClient::instance()->monitorSchemeLoaded();
            m_restoreNames = [rest = std::move(m_restoreNames)] {
                if (rest)
                    rest();
                emit CClient::instance()->monitorSchemeLoaded();
            };
            // Rows and tabs of a height fixed for smaller letters run into each other or cut
            // their text at the bottom, which the pictures' text checks let pass.
            auto *page = w->findChild<CTourTaskManagePanel *>();
            if (auto *tasks = page ? page->findChild<CTourTaskList *>() : nullptr) {
                const QModelIndex first = tasks->model()->index(0, 0);
                if (!first.isValid())
                    g_walk->fault("the tour task list is empty");
                else if (tasks->visualRect(first).height() < tasks->fontMetrics().height())
                    g_walk->fault(QStringLiteral("tour task rows are %1 px high for letters of %2 px")
                                      .arg(tasks->visualRect(first).height()).arg(tasks->fontMetrics().height()));
            }
            for (QTabBar *tabs : page ? page->findChildren<QTabBar *>() : QList<QTabBar *>())
                if (tabs->isVisible() && tabs->count() > 0 && tabs->tabRect(0).height() > tabs->height())
                    g_walk->fault(QStringLiteral("the tour's window tabs need %1 px in a bar of %2")
                                      .arg(tabs->tabRect(0).height()).arg(tabs->height()));
            // The first task's channels, every window open under "All windows": each row as
            // high as a line of its letters, each name and stream read whole.
            if (page && page->taskList()->model()->rowCount() > 0) {
                page->taskList()->setCurrentRow(0);
                page->tabBar()->setCurrentIndex(0);
                CTableTree *table = page->planList();
                table->expandAll();
                QCoreApplication::processEvents();
                QModelIndex row = table->model()->index(0, 0, table->model()->index(0, 0));
                if (!row.isValid())
                    g_walk->fault("the first tour task lists no channel in its first window");
                else if (table->visualRect(row).height() < table->fontMetrics().height())
                    g_walk->fault(QStringLiteral("tour channel rows are %1 px high for letters of %2 px")
                                      .arg(table->visualRect(row).height()).arg(table->fontMetrics().height()));
                // Every column in sight, the delete column whole, nothing behind a sideways bar.
                const QRect shown = table->viewport()->rect();
                for (int c = 0; row.isValid() && c < table->columnCount(); ++c) {
                    const QRect cell = table->visualRect(row.sibling(row.row(), c));
                    const int need = c == CTableTree::CloseColumn
                                         ? table->fontMetrics().horizontalAdvance(row.sibling(row.row(), c).data().toString())
                                         : 1;
                    if (cell.left() < shown.left() || cell.left() + qMax(need, 1) > shown.right() + 1
                        || (c == CTableTree::CloseColumn && cell.width() < need))
                        g_walk->fault(QStringLiteral("tour column %1 stands at %2..%3 in a table of %4 px")
                                          .arg(c).arg(cell.left()).arg(cell.right()).arg(shown.width()));
                }
                // Read once the view has laid out its columns for the window's size: a bar that
                // shows for a moment while it does so scrolls nothing.
                QScrollBar *sideways = table->horizontalScrollBar();
                if (!QTest::qWaitFor([sideways] { return !sideways->isVisible(); }, clienttest::kWalkEventLimitMs))
                    g_walk->fault("the tour's window table scrolls sideways");
            }
            // Windows enough for the tab strip to scroll: its scroll buttons show their arrows.
            if (QTabBar *tabs = page ? page->tabBar() : nullptr) {
                const int before = tabs->count();
                QList<QToolButton *> scrolls;
                for (int i = 0; i < 64 && scrolls.isEmpty(); ++i) {
                    tabs->addTab(QStringLiteral("%1 %2").arg(CInitLanguage::text("Monitor.Window")).arg(before + i));
                    QCoreApplication::processEvents();
                    for (QToolButton *b : tabs->findChildren<QToolButton *>())
                        if (b->isVisible() && b->arrowType() != Qt::NoArrow)
                            scrolls << b;
                }
                if (scrolls.isEmpty())
                    g_walk->fault("the tour's window tabs show no scroll buttons");
                for (QToolButton *b : qAsConst(scrolls)) {
                    const QImage shot = b->grab().toImage().convertToFormat(QImage::Format_RGB32);
                    const double ratio = clienttest::drawnTextContrast(shot, shot.rect().adjusted(1, 1, -1, -1));
                    if (ratio < 3)
                        g_walk->fault(QStringLiteral("a scroll button of the window tabs (%1x%2) shows no arrow (%3:1)")
                                          .arg(b->width()).arg(b->height()).arg(ratio, 0, 'f', 1));
                }
                while (tabs->count() > before)
                    tabs->removeTab(tabs->count() - 1);
            }
            return w;
        }
        if (screen == "tour-plan-dialog") {
            // The tour tasks, as the live page loads them when the program starts.
            CClient::instance()->loadMonitorProject();
            longTaskNames();
            auto *dialog = owned(new CTourPlanGroup);
            dialog->updateTaskNames();
            shown(dialog);
            // As it opens with no time window listed: its empty list does not scroll sideways.
            waitForSettledLayout(dialog);
            g_walk->readWindow(dialog, g_walk->screen + QStringLiteral(" (no time windows)"));
            // Two time windows of the first plan, listed as the operator adds them (not saved).
            auto *plan = dialog->findChild<QComboBox *>(QStringLiteral("tourPlan"));
            auto *start = dialog->findChild<QTimeEdit *>(QStringLiteral("startTime"));
            auto *end = dialog->findChild<QTimeEdit *>(QStringLiteral("endTime"));
            auto *add = dialog->findChild<QAbstractButton *>(QStringLiteral("addTimeTask"));
            auto *list = dialog->findChild<QTableView *>(QStringLiteral("timePlanList"));
            if (!plan || plan->count() == 0 || !start || !end || !add || !list) {
                g_walk->fault("no plan to add time windows to");
                return dialog;
            }
            for (int hour : {6, 7}) {
                start->setTime(QTime(hour, 0));
                end->setTime(QTime(hour, 30));
                add->click();
            }
            // However small the operator makes it, its list shows two rows under its header.
            placeAtSize(dialog, QRect());
            QCoreApplication::processEvents();
            if (list->model()->rowCount() < 2)
                g_walk->fault("the time windows were not listed");
            else if (list->rowViewportPosition(1) < 0
                     || list->rowViewportPosition(1) + list->rowHeight(1) > list->viewport()->height())
                g_walk->fault(QStringLiteral("at %1x%2 the list shows %3 px, less than its first two rows")
                                  .arg(dialog->width()).arg(dialog->height()).arg(list->viewport()->height()));
            return dialog;
        }
        if (screen == "tvwall") {
            // As many schemes as the page lets an operator make, one of a long name.
            QTextCodec *gb = QTextCodec::codecForName("GB18030");
            QStringList names{QStringLiteral("Control room"), QString::fromUtf8("北部车场调度大厅 夜班 全部线路 监控方案")};
            for (int i = 3; i <= 10; ++i)
                names << QStringLiteral("Line %1 night").arg(i);
            QByteArray schemes = "<?xml version=\"1.0\" encoding=\"GB18030\" ?>\n<PPRPROGRAM>\n";
            for (int i = 0; i < names.size(); ++i) {
                schemes += "<PROGRAM id=\"" + QByteArray::number(i + 1) + "\" name=\"" + gb->fromUnicode(names.at(i)) + "\" used=\""
                           + (i == 0 ? "1" : "0") + "\">\n<WND devID=\"X9001\" left=\"40\" top=\"30\" right=\"239\" bottom=\"149\" />\n</PROGRAM>\n";
                g_walk->measure->allowData(names.at(i));
            }
            schemes += "<GLOBAL index=\"11\" />\n</PPRPROGRAM>\n";
            const QByteArray before = CorsettControl::document(6);
            P_Client_SetServerDocument(6, schemes.constData(), schemes.size());
            m_restoreNames = [before, rest = std::move(m_restoreNames)] {
                P_Client_SetServerDocument(6, before.constData(), before.size());
                if (rest)
                    rest();
            };
            QWidget *w = controlPage(CContralPanel::TVWallItem);
            CDecCofingPanel *page = m_main->controlPanel()->tvWallPanel();
            if (page->schemeButtons().size() != names.size())
                g_walk->fault(QStringLiteral("%1 schemes shown of %2").arg(page->schemeButtons().size()).arg(names.size()));
            // The page's own buttons in the window, whatever the number of schemes (in a window
            // made as small as it goes, the page may scroll).
            waitForSettledLayout(w);
            for (QAbstractButton *b : {static_cast<QAbstractButton *>(page->m_btnNew), static_cast<QAbstractButton *>(page->m_btnModify),
                                       static_cast<QAbstractButton *>(page->m_btnDelete)})
                if (b->isVisible() && m_size != QLatin1String("smallest")
                    && !w->rect().contains(QRect(b->mapTo(w, QPoint()), b->size())))
                    g_walk->fault(QStringLiteral("\"%1\" stands at %2..%3 in a window of %4 px")
                                      .arg(b->text()).arg(b->mapTo(w, QPoint()).x()).arg(b->mapTo(w, QPoint()).x() + b->width() - 1).arg(w->width()));
            return w;
        }
        if (screen == "e-map")
            return controlPage(CContralPanel::MapItem);
        if (screen == "local-settings") {
            // Folders chosen deep in the operator's archive (as long as the page takes them).
            LocalSettings &settings = CClient::instance()->localSettings();
            const QString pictures = settings.PicPath;
            const QString records = settings.RecordPath;
            settings.PicPath = QStringLiteral("/home/operator/Surveillance archive of the northern depot/"
                                              "Snapshots taken by the dispatchers on duty");
            settings.RecordPath = QString::fromUtf8("/home/operator/北部车场监控资料/调度员手动录像/夜班与周末");
            g_walk->measure->allowData(settings.PicPath);
            g_walk->measure->allowData(settings.RecordPath);
            m_restoreNames = [pictures, records, rest = std::move(m_restoreNames)] {
                CClient::instance()->localSettings().PicPath = pictures;
                CClient::instance()->localSettings().RecordPath = records;
                if (rest)
                    rest();
            };
            QWidget *w = controlPage(CContralPanel::LocalConfigItem);
            m_main->controlPanel()->localConfigPanel()->initSettings();
            return w;
        }
        if (screen == "password-dialog") {
            mainWindow();
            measureDialog([this] { m_main->onModifyPw(); });
            return nullptr;
        }
        if (screen == "local-password-dialog") {
            // The same dialog opened by the local settings page's own button.
            controlPage(CContralPanel::LocalConfigItem);
            CLocalConfigPanel *page = m_main->controlPanel()->localConfigPanel();
            measureDialog([page] { QTest::mouseClick(page->m_btnModifyPW, Qt::LeftButton); });
            return nullptr;
        }
        if (screen == "help-box")
            return shown(new CHelpBox);
        if (screen == "alarm-linkage-window") {
            CClient::instance()->loadAlarmConfigs();
            CClient::instance()->localSettings().AlarmVideo = true;
            auto *dlg = owned(new CAlarmLinkVideoDlg);
            dlg->resize(900, 640);
            dlg->pushOneAlarmVideo("D1001C01", 3, true);
            // A second alarm waits for the window (one whose linkage shows no camera of its
            // own): the fields under the video name its long-named vehicle and camera.
            dlg->pushOneAlarmVideo("D1002C01", 1, false);
            if (dlg->nextSourceField()->text().isEmpty())
                g_walk->fault("no alarm waits for the window");
            exposed(dlg);
            CClient::instance()->localSettings().AlarmVideo = false;
            return dlg;
        }
        if (screen == "decoder-display-box") {
            auto *box = owned(new CDecoderDisplayBox);
            box->resize(850, 650);
            box->setDecoder(QStringLiteral("D2004"));
            box->show();
            exposed(box);
            box->deviceTree()->expandAll();
            return box;
        }
        if (screen == "emap-dialog") {
            auto *dlg = owned(new CEMapDlg);
            if (!QTest::qWaitFor([&] { return dlg->treeModel()->rowCount() > 0; }, clienttest::kWalkEventLimitMs))
                g_walk->faults << screen + ": the map tree stayed empty";
            dlg->resize(1100, 700);
            return shown(dlg);
        }
        if (screen == "monitor-toolbar") {
            auto *bar = owned(new CWndMonitorToolBar);
            bar->resize(700, 25);
            return shown(bar);
        }
        if (screen == "tvwall-device-dialog") {
            auto *dlg = owned(new CMatrixDeviceEditDlg);
            dlg->setTitle(QStringLiteral("Decoder X9001"));
            dlg->setIp(QString::fromLatin1(clienttest::kShippedDecoderIp));
            dlg->setUser(QStringLiteral("admin"));
            dlg->setPassword(QStringLiteral("pw"));
            dlg->setRow(2);
            dlg->setColumn(2);
            dlg->setVender(0);
            return shown(dlg);
        }
        if (screen == "live-nine-windows" || screen == "live-second-page") {
            // Three channels in nine windows, the second closed again: playing and empty cells.
            CDisplayBox *box = livePlaying();
            for (QAction *a : SideBar::instance()->barActions())
                a->setChecked(false);
            CVideoWnd *grid = box->videoWnd();
            CClient::instance()->onOpenVideo(grid->GetWndHandle(1), QStringLiteral("D1002C02"), 1, 1, QString());
            CClient::instance()->onOpenVideo(grid->GetWndHandle(2), QStringLiteral("D2001C01"), 1, 1, QString());
            if (QAbstractButton *nine = box->toolBar()->splitGroup()->button(9))
                nine->click();
            box->onCloseVideo(grid->GetWndHandle(1));
            if (screen == "live-second-page") {
                // A second page of windows: the page tabs with their close mark.
                CClient::instance()->localSettings().MultiPage = true;
                grid->SetActiveWnd(grid->GetWndCount() - 1, false);
                grid->ActiveNext(true);
                CClient::instance()->localSettings().MultiPage = false;
                if (grid->GetPageCount() != 2)
                    g_walk->faults << screen + ": no second page";
            }
            // Every window of the page shows as a cell, playing or empty.
            QTest::qWait(100);
            const QImage shot = m_main->grab().toImage();
            const int first = grid->GetPageCount() > 1 ? grid->GetWndCount() - grid->GetPageWndCount(1) : 0;
            for (int i = first; i < grid->GetWndCount() && i < first + 9; ++i) {
                QWidget *cell = grid->FindWndOnCurrentPage(grid->GetWndHandle(i));
                if (cell && !clienttest::cellFrameShown(shot, QRect(cell->mapTo(m_main.get(), QPoint()), cell->size())))
                    g_walk->faults << screen + QStringLiteral(": window %1 shows no frame").arg(i + 1);
            }
            g_walk->faults += clienttest::iconButtonFaults(m_main.get(), shot.convertToFormat(QImage::Format_RGB32), screen);
            return m_main.get();
        }
        if (screen == "playing-elsewhere") {
            // One camera shown a second way: its live window says so, and the message stays whole
            // and centred in that window at 16, 1 and 4 windows. A camera no other screen opens,
            // so that no window of an earlier screen closing reopens it.
            const QString camera = QStringLiteral("D1003C01");
            CClient::instance()->onCloseVideoAll();
            if (!QTest::qWaitFor([] { return CorsettControl::streams().isEmpty(); }, 10000))
                g_walk->fault("the windows did not close");
            CDisplayBox *box = mainTab(0)->monitorPanel()->displayBox();
            CVideoWnd *grid = box->videoWnd();
            // The first page of windows, as the live page opens.
            while (grid->GetPageCount() > 1) {
                grid->SetCurrentPage(grid->GetPageCount() - 1);
                grid->onCloseTab();
            }
            grid->SetCurrentPage(0);
            // Each window's stream opened to its end, so that no state of its own replaces the text.
            auto flowing = [](void *h) {
                for (const CorsettControl::StreamInfo &s : CorsettControl::streams())
                    if (!s.playback && s.window == quintptr(h))
                        return s.state == 0 && s.framesDrawn + s.framesDelivered > 0;
                return false;
            };
            void *first = grid->GetWndHandle(0);
            CClient::instance()->onOpenVideo(first, camera, 1, 1, QString());
            if (!QTest::qWaitFor([&] { return flowing(first); }, 20000))
                g_walk->fault("the first window's pictures did not come");
            // The map's display box shows the camera as well, as the e-map opens it there.
            auto *map = owned(new CDisplayBox(nullptr, true));
            CClient::instance()->onOpenVideo(map->videoWnd()->GetWndHandle(0), camera, 1, 5, QString());
            QSubWidget *surface = grid->GetSubWidget(first);
            const QString elsewhere = CInitLanguage::instance()->translate(QStringLiteral("Play in other windows"));
            if (!QTest::qWaitFor([&] { return surface->messageText() == elsewhere; }, 20000))
                g_walk->fault("the first window does not say that its channel plays elsewhere");
            for (int windows : {4, 16, 1, 4}) {
                if (QAbstractButton *split = box->toolBar()->splitGroup()->button(windows))
                    split->click();
                // The windows lay out again after the split: the message is read once they have.
                QString fault;
                (void)QTest::qWaitFor([&] { return (fault = messageFault(surface)).isEmpty(); }, 10000);
                if (!fault.isEmpty())
                    g_walk->fault(QStringLiteral("%1 windows: ").arg(windows) + fault);
            }
            return m_main.get();
        }
        if (screen == "message-box") {
            // Local Settings' Apply refused (no record length): its box over the busy page, read
            // as the operator sees the two together.
            CMainWindow *w = static_cast<CMainWindow *>(controlPage(CContralPanel::LocalConfigItem));
            CLocalConfigPanel *page = w->controlPanel()->localConfigPanel();
            QTest::qWait(100);
            bool seen = false;
            m_inMessageBox = [&](const ModalRequest &r) {
                std::unique_ptr<QMessageBox> box(ModalSeam::makeMessageBox(r));
                box->show();
                exposed(box.get());
                box->move(w->geometry().center() - box->rect().center());
                QTest::qWait(50);
                const QImage page = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
                QImage shot = page;
                const QRect at(box->geometry().topLeft() - w->geometry().topLeft(), box->size());
                {
                    QPainter p(&shot);
                    p.drawPixmap(at.topLeft(), box->grab());
                }
                g_walk->faults += clienttest::boxOverPageFaults(page, shot, at, g_walk->screen);
                g_walk->readWindow(box.get(), g_walk->screen + " (box)");
                seen = true;
            };
            const QString length = page->m_leRecordLength->text();
            page->m_leRecordLength->clear();
            page->m_btnApply->click();
            m_inMessageBox = nullptr;
            page->m_leRecordLength->setText(length);
            if (!seen)
                g_walk->fault("Apply showed no box");
            return nullptr;
        }
        if (screen == "osd-config") {
            auto *page = owned(new COutputModeConfig);
            page->resize(800, 380);
            shown(page);
            page->setDevice(QStringLiteral("D1004"), 3);
            if (!QTest::qWaitFor([page] { return !page->isBusy(); }, clienttest::kWalkEventLimitMs))
                g_walk->faults << screen + ": the page's fetch did not end";
            return page;
        }
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        ModalSeam::setAnswerer([this](const ModalRequest &r) {
            if (r.kind == ModalRequest::Dialog && m_inDialog) {
                for (QDialog *d : clienttest::seamDialogs(r))
                    m_inDialog(d);
                if (m_dialogAnswer != 0)
                    return m_dialogAnswer;
            }
            if (r.kind == ModalRequest::MessageBox && m_inMessageBox)
                m_inMessageBox(r);
            return int(QMessageBox::Ok);
        });
        CDeviceTree::setMenuRunner(measureMenu);
        CDisplayBox::setMenuRunner(measureMenu);
        // As the program starts: the client makes the alarm manager that raises alarm videos.
        CClientPrivate::setAlarmManagerMaker(CAlarmManager::make);
        g_walk = &m_walk;
        m_walk.language.close = [this] { closeAll(); };
        QVERIFY(m_walk.loadTexts());
    }
    void cleanupTestCase()
    {
        closeAll();
        CDeviceTree::setMenuRunner(nullptr);
        CDisplayBox::setMenuRunner(nullptr);
        m_walk.language.end();
        CClientPrivate::setAlarmManagerMaker(nullptr);
    }

    // The windows a screen opened of its own close with it.
    void cleanup()
    {
        if (m_restoreNames)
            std::exchange(m_restoreNames, nullptr)();
        // The main window's own alarm video window stays, hidden.
        if (m_main)
            if (auto *dlg = m_main->findChild<CAlarmLinkVideoDlg *>())
                dlg->hide();
        for (const QPointer<QWidget> &w : qAsConst(m_owned))
            delete w.data();
        m_owned.clear();
    }

    void everyScreenIsReadable_data()
    {
        const char *const screens[] = {
            "login", "saved-users", "language-dialog", "main-window", "live-playing", "device-tree-menu",
            "video-window-menu", "ptz-panel", "cruise-dialog", "colour-panel", "broadcast-dialog", "log-window", "playback", "playback-search", "playback-downloads",
            "pictures", "pictures-local", "alarms", "control-panel", "alarm-settings", "alarm-editors", "tour", "tour-plan-dialog", "tvwall",
            "local-settings", "password-dialog", "local-password-dialog", "help-box", "alarm-linkage-window", "alarm-video",
            "decoder-display-box", "emap-dialog", "monitor-toolbar", "tvwall-device-dialog", "osd-config",
            "live-nine-windows", "live-second-page", "playing-elsewhere", "message-box",
        };
        // Screens of the main window and the playback window, and the log window that the
        // operator may shrink.
        const QSet<QString> sized{"main-window", "live-playing", "playback", "pictures", "pictures-local", "alarms", "control-panel",
                                  "alarm-settings", "alarm-editors", "tour", "tvwall", "local-settings",
                                  "live-nine-windows", "log-window", "tour-plan-dialog"};
        // Screens read on screens of both sizes, where the window's size decides nothing else.
        const QSet<QString> onScreens{"device-tree-menu", "playing-elsewhere", "message-box"};
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("size");
        for (const QString &language : {clienttest::walkEnglish, clienttest::walkChinese})
            for (const char *screen : screens) {
                QStringList sizes{"opening"};
                if (sized.contains(QLatin1String(screen)))
                    sizes << (screen == QLatin1String("log-window") ? QStringList{"smallest"}
                                                                    : QStringList{"smallest", "1920x1080", "1366x768", "1100x750"});
                if (onScreens.contains(QLatin1String(screen)))
                    sizes << QStringList{"1920x1080", "1366x768"};
                for (const QString &size : qAsConst(sizes))
                    QTest::addRow("%s %s %s", screen, qPrintable(size),
                                  language == clienttest::walkEnglish ? "English" : "Chinese")
                        << QString::fromLatin1(screen) << language << size;
            }
    }
    void everyScreenIsReadable()
    {
        QFETCH(QString, screen);
        QFETCH(QString, size);
        m_size = size;
        QVERIFY(g_walk->start());
        // Long names of vehicles and cameras on every screen.
        longNames();
        // The OSD page's preview shows what the device draws over its video: white title boxes.
        g_walk->measure->allowPicture(QStringLiteral("Video"));
        m_shownWith = {};
        QWidget *window = open(screen);
        // Walked with the long names, whatever the screen read as it opened.
        g_walk->checkLongNames();
        if (window) {
            // The main window made as small as it goes is placed again once its page is shown
            // (the page may ask for more); at every other size it stays as it was placed before
            // the page was opened, so that a window that grows by itself is seen. The playback
            // window stands at the size it was given.
            if (m_main && window == m_main.get()) {
                if (size == QLatin1String("smallest"))
                    placeAtSize(m_main.get(), m_opened);
            } else if (window->isWindow() && window->inherits("CPlayBackPanel") && size != QLatin1String("opening"))
                placeAtSize(window, QRect());
            waitForSettledLayout(window);
            // The main window keeps the size the program or the operator gave it: a page that
            // needs more makes it grow by itself, or beyond the screen.
            if (m_main && window == m_main.get()) {
                const QSize want = size == QLatin1String("opening")     ? m_given
                                   : size == QLatin1String("1920x1080") ? QSize(1920, 1080)
                                   : size == QLatin1String("1366x768")  ? QSize(1366, 768)
                                   : size == QLatin1String("1100x750")  ? QSize(1100, 750)
                                                                        : m_main->size();
                if (m_main->size() != want)
                    g_walk->fault(QStringLiteral("the main window is %1x%2 where it was given %3x%4")
                                      .arg(m_main->width()).arg(m_main->height()).arg(want.width()).arg(want.height()));
            }
            if (m_shownWith.first == window && size == QLatin1String("opening"))
                grownFaults(window, m_shownWith.second, screen + ' ' + size);
            g_walk->readWindow(window, screen + ' ' + size);
        }
        g_walk->stop();
        m_size.clear();
        QVERIFY2(g_walk->read > 0, "no window of the screen was read");
        QVERIFY2(g_walk->faults.isEmpty(), qPrintable(g_walk->report()));
    }
};

QTEST_MAIN(TestScreenWalk)
#include "tst_screenwalk.moc"
