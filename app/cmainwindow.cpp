#include "cmainwindow.h"

#include <QScopeGuard>

#include "calarmconfigpanel.h"
#include "calarmlinkvideodlg.h"
#include "cclient.h"
#include "ccontralpanel.h"
#include "doubleclickguard.h"
#include "cdeccofingpanel.h"
#include "cdevicetree.h"
#include "cmyfiltertreeview.h"
#include "cdevicealarm.h"
#include "cdevicepicture.h"
#include "cdisplaybox.h"
#include "cfloatingframe.h"
#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "clocalconfigpanel.h"
#include "cmaintabbar.h"
#include "cmatrixdevice.h"
#include "cmatrixsdkconnect.h"
#include "cmodifypwdlg.h"
#include "cmonitorpanel.h"
#include "cnvddevicehandle.h"
#include "cplaybackpanel.h"
#include "ctourplangroup.h"
#include "ctourtaskmanagepanel.h"
#include "cvideownd.h"
#include "decodercall.h"
#include "cwallsideadapter.h"
#include "fancymessagebox.h"
#include "modalseam.h"
#include "programend.h"
#include "screenplace.h"
#include "skincolors.h"
#include "textroom.h"
#include "clock.h"
#include "applog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QStackedLayout>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeView>
#include <QPointer>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <functional>

Q_LOGGING_CATEGORY(lcApp, "client.app")

namespace {

// The main window's form: the size it opens with on a screen of 96 DPI.
const QSize kMainForm(1100, 750);

// A page of the control panel asks the main window for no more room than the window's form
// gives it; where its letters need more (120 or 144 DPI) it scrolls instead of making the window
// grow. Within the form it asks for what it needs, as the page itself.
class PageScroll : public QScrollArea
{
public:
    explicit PageScroll(QWidget *page)
    {
        setObjectName(QStringLiteral("PageScroll"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setWidget(page);
        viewport()->setAutoFillBackground(false);
    }

    QSize minimumSizeHint() const override
    {
        const QSize page = widget()->minimumSizeHint().expandedTo(widget()->minimumSize());
        const QSize room = roomInForm();
        if (room.isEmpty())
            return page;
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        QSize bounded = page;
        // A scroll bar along one side takes its room from the other.
        if (page.width() > room.width())
            bounded = QSize(room.width(), qMin(page.height() + bar, qMax(room.height(), page.height())));
        if (bounded.height() > room.height())
            bounded = QSize(qMin(bounded.width() + bar, qMax(room.width(), bounded.width())), room.height());
        return bounded;
    }
    QSize sizeHint() const override { return minimumSizeHint(); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == window() && (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            && roomInForm() != m_room) {
            m_room = roomInForm();
            updateGeometry();
        }
        return QScrollArea::eventFilter(watched, event);
    }

    void watchWindow() { window()->installEventFilter(this); }

private:
    // The pages' room when the window stands at its form: the form less what the window puts
    // around its pages, once it is laid out.
    QSize roomInForm() const
    {
        const QWidget *frame = parentWidget();
        if (!frame || !window()->isVisible())
            return QSize();
        return kMainForm - (window()->size() - frame->contentsRect().size());
    }

    QSize m_room;
};

QRect availableGeometryOf(QWidget *w)
{
    QScreen *screen = w->window()->windowHandle() ? w->window()->windowHandle()->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen->availableGeometry();
}

// The width the names of a tree's rows need, their indentation and icons included; rows not
// expanded yet count too (the tree expands as the organisation arrives).
int namesWidth(QTreeView *view)
{
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.font = view->font();
    option.fontMetrics = view->fontMetrics();
    const int icon = view->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view);
    option.decorationSize = view->iconSize().isValid() ? view->iconSize() : QSize(icon, icon);
    option.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
    QAbstractItemModel *model = view->model();
    int widest = 0;
    std::function<void(const QModelIndex &, int)> walk = [&](const QModelIndex &parent, int depth) {
        for (int r = 0; model && r < model->rowCount(parent); ++r) {
            const QModelIndex index = model->index(r, 0, parent);
            if (view->isRowHidden(r, parent))
                continue;
            const int indent = view->indentation() * (depth + (view->rootIsDecorated() ? 1 : 0));
            widest = qMax(widest, indent + view->itemDelegate(index)->sizeHint(option, index).width());
            walk(index, depth + 1);
        }
    };
    walk(view->rootIndex(), 0);
    return widest;
}

// The device tree's dock is wide enough for the names it shows (with a larger font, a screen
// of 120 or 144 DPI, its usual width cuts them), up to half as wide again: a longer name ends
// in an ellipsis and shows whole as its row's tip, and the grid keeps its room.
void fitDeviceTreeDock(CMonitorPanel *panel)
{
    const int usual = 250; // the dock's width in the page's form
    QTreeView *view = panel->deviceTree() ? panel->deviceTree()->view() : nullptr;
    QWidget *dock = panel->deviceTreeDock();
    if (!view || !dock)
        return;
    view->ensurePolished();
    const int scrollBar = view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
    const int need = boundedNamesWidth(view, usual, namesWidth(view) + 2 * view->frameWidth() + scrollBar + 4);
    if (need <= dock->minimumWidth())
        return;
    dock->setMinimumWidth(qMin(need, dock->maximumWidth()));
    panel->onAjustDeviceTree(dock->minimumWidth(), 1);
}
} // namespace

std::function<void(int)> CMainTitleBar::sleeper = [](int ms) { QThread::msleep(ulong(ms)); };

CMainTitleBar::CMainTitleBar(QWidget *window)
    : CTitleBar(window)
{
    m_btnConvert = new QToolButton(this);
    m_btnConvert->setObjectName(QStringLiteral("SysMin"));
    m_btnConvert->setAutoRaise(true);
    connect(m_btnConvert, &QToolButton::clicked, this, &CMainTitleBar::onConvert);
    // A double-click switches the view once: its second press does not switch it back, nor
    // act on what the switch put under the cursor.
    DoubleClickGuard::install(m_btnConvert);
    m_maximized = false;
    setSkinPath(CInitLanguage::instance()->skinPath());
}

void CMainTitleBar::setSkinPath(const QString &)
{
    setObjectName(QStringLiteral("DlgTitleBar"));
    m_btnConvert->setFixedSize(m_buttonSize);
    m_btnConvert->setIcon(QIcon(QStringLiteral(":/release/skin/Pellmark/icon/convert.png")));
    m_btnConvert->setIconSize(QSize(80, 100));
    m_btnConvert->hide();
    m_btnMin->setFixedSize(m_buttonSize);
    m_btnMin->setIcon(QIcon(QStringLiteral(":/release/skin/Pellmark/icon/minimum.png")));
    m_btnMin->setIconSize(QSize(50, 80));
    m_btnMax->setFixedSize(m_buttonSize);
    m_btnMax->setIcon(QIcon(QStringLiteral(":/release/skin/Pellmark/icon/maximum.png")));
    m_btnMax->setIconSize(QSize(50, 80));
    m_btnMax->setCheckable(true);
    m_btnClose->setFixedSize(m_buttonSize);
    m_btnClose->setIcon(QIcon(QStringLiteral(":/release/skin/Pellmark/icon/close.png")));
    m_btnClose->setIconSize(QSize(50, 80));
    m_tvWallTime = 0;
}

void CMainTitleBar::onMinimal()
{
    if (m_window)
        m_window->showMinimized();
}

void CMainTitleBar::onMaxNormal(bool)
{
    if (!m_window)
        return;
    if (m_maximized) {
        m_window->setGeometry(m_normalGeometry);
        m_btnMax->setIcon(QIcon(QStringLiteral(":/release/skin/Pellmark/icon/maximum.png")));
    } else {
        m_normalGeometry = m_window->geometry();
        m_window->setGeometry(availableGeometryOf(m_window));
        m_btnMax->setIcon(QIcon(QStringLiteral(":/release/skin/Pellmark/icon/normal.png")));
    }
    m_maximized = !m_maximized;
    m_btnMax->setChecked(m_maximized);
}

void CMainTitleBar::onClose()
{
    quit();
}

bool CMainTitleBar::closeWaits() const
{
    // 64-bit ticks from the process clock: no wrap to take care of.
    return m_tvWallOpened && platform::clock()->tickMs() - m_tvWallTime < 3000;
}

bool CMainTitleBar::quit()
{
    // A close that comes while the quit works (the window manager's, which its waits for
    // decoder work take, or the full-screen grid's) is this quit: nothing is asked, waited for
    // or closed twice.
    if (m_quitting)
        return false;
    m_quitting = true;
    const auto done = qScopeGuard([this] {
        m_quitting = false;
        m_restartAtEnd = false;
    });
    if (auto *main = qobject_cast<CMainWindow *>(controlledWindow())) {
        // In compact mode the main window is hidden and the grid stays on top of every box: the
        // main window comes back before anything is asked, with the page a question concerns.
        if (main->isCompactMode()
            && (main->quitAsks() || closeWaits() || !CClient::instance()->unfinishedDownloads().isEmpty()))
            main->slot_convert();
        if (!main->mayQuit())
            return false;
    }
    if (!mayEndDownloads())
        return false;
    m_delayShutdown = closeWaits();
    if (m_delayShutdown) {
        ModalSeam::messageBox(QMessageBox::Information, CInitLanguage::instance()->translate(QStringLiteral("System.Prompt")),
                              CInitLanguage::instance()->translate(QStringLiteral("Tip.The system will shut down after 3 seconds!")),
                              QMessageBox::Ok, this);
        sleeper(3000);
    }
    // The work handed to the decoders goes first (ProgramEnd's first step, finishHandedWork).
    const bool restart = m_restartAtEnd;
    ProgramEnd::closeAllWindows();
    if (restart)
        QCoreApplication::exit(CLocalConfigPanel::RestartCode);
    return true;
}

bool CMainTitleBar::restartAtQuitEnd()
{
    if (!m_quitting)
        return false;
    m_restartAtEnd = true;
    return true;
}

bool CMainTitleBar::mayEndDownloads()
{
    const QStringList names = CClient::instance()->unfinishedDownloads();
    if (names.isEmpty())
        return true;
    // Named briefly: the first few files, then how many there are in all.
    constexpr int kNamed = 5;
    QString listed = names.mid(0, kNamed).join(QStringLiteral(", "));
    if (names.size() > kNamed)
        listed += QStringLiteral(", ") + QChar(0x2026);
    CInitLanguage *language = CInitLanguage::instance();
    const int answer = ModalSeam::messageBox(
        QMessageBox::Question, language->translate(QStringLiteral("System.Prompt")),
        language->translate(QStringLiteral("Tip.Downloads ended at quit")).arg(QString::number(names.size()), listed),
        QMessageBox::Ok | QMessageBox::Cancel, this, QMessageBox::Cancel);
    return answer == QMessageBox::Ok;
}

void CMainTitleBar::finishHandedWork()
{
    // Decoder tasks the screens have queued (tour steps, a window's video removed, a scheme)
    // are carried out first, for a while; those left are told, not dropped without a word.
    CNvdDeviceHandle *worker = CNvdDeviceHandle::instance();
    const QList<CNvdDeviceHandle::TaskNote> left = worker->finishQueued(kDecoderTasksWaitMs);
    if (!left.isEmpty()) {
        QStringList decoders;
        for (const CNvdDeviceHandle::TaskNote &task : left) {
            const CMatrixDevice *device = CMatrixSdkConnect::instance()->GetDevice(task.deviceId);
            const QString name = device ? device->GetTitle() : task.deviceId;
            if (!decoders.contains(name))
                decoders << name;
        }
        ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::instance()->translate(QStringLiteral("System.Prompt")),
                              CInitLanguage::instance()
                                  ->translate(QStringLiteral("Tip.Decoder tasks not run"))
                                  .arg(QString::number(left.size()), decoders.join(QStringLiteral(", "))),
                              QMessageBox::Ok, this);
    }
    // The tasks left will not run: the calls given to the decoders after them go now. Those
    // queued for the decoders (a stream stopped, a window's video changed) are carried out
    // too, for a while; then the calls still under way are cut short, so that nothing waits
    // for a decoder that does not answer.
    worker->stop();
    if (!finishDecoderCalls(kDecoderTasksWaitMs))
        qCWarning(lcApp) << "decoder calls still under way at the quit are cut short";
    CMatrixSdkConnect::instance()->closeConnections();
}

void CMainTitleBar::onConvert()
{
    emit sig_convert();
}

void CMainTitleBar::resizeEvent(QResizeEvent *)
{
    // Buttons of the bar's height where the bar is lower than they are.
    const QSize size(m_buttonSize.width(), qMin(m_buttonSize.height(), qMax(1, height())));
    const int y = (height() - size.height()) / 2;
    int x = width();
    for (QToolButton *b : {m_btnClose, m_btnMax, m_btnMin, m_btnConvert}) {
        b->setFixedSize(size);
        x -= size.width();
        b->move(x, y);
    }
}

CMainLogo::CMainLogo(QWidget *mainWindow, QWidget *parent)
    : QLabel(parent), m_mainWindow(mainWindow)
{
}

void CMainLogo::setYielding()
{
    m_yielding = true;
    setSizePolicy(QSizePolicy::Maximum, sizePolicy().verticalPolicy());
    setMinimumWidth(1);
}

void CMainLogo::paintEvent(QPaintEvent *event)
{
    if (m_yielding && width() < pixmap(Qt::ReturnByValue).width())
        return;
    QLabel::paintEvent(event);
}

// The logo drags the window as its title bar does: a maximised window is restored first.
void CMainLogo::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (auto *main = qobject_cast<CMainWindow *>(m_mainWindow)) {
        main->titleBar()->dragStart(event->globalPos());
        return;
    }
    m_dragging = true;
    m_pressPos = event->globalPos();
    m_windowPos = m_mainWindow->pos();
}

void CMainLogo::mouseMoveEvent(QMouseEvent *event)
{
    if (auto *main = qobject_cast<CMainWindow *>(m_mainWindow))
        main->titleBar()->dragTo(event->globalPos());
    else if (m_dragging)
        m_mainWindow->move(m_windowPos + (event->globalPos() - m_pressPos));
}

void CMainLogo::mouseReleaseEvent(QMouseEvent *event)
{
    if (auto *main = qobject_cast<CMainWindow *>(m_mainWindow))
        main->titleBar()->dragEnd();
    m_dragging = false;
    m_pressPos = QPoint(0, 0);
    QLabel::mouseReleaseEvent(event);
}

CMainWindow::CMainWindow(QWidget *parent)
    : QFrame(parent)
{
    CGlobalRegistry::registerObject(QStringLiteral("MainWindow"), this);
    // A restart the program decides ends it as the close button does; within a quit that runs
    // (a setting applied at its question), that quit ends the program with the restart, unless
    // a later question keeps this instance: the caller ends nothing itself.
    ProgramEnd::setQuit([this] { return !m_titleBar->restartAtQuitEnd() && m_titleBar->quit(); });

    m_mainLayout = new QVBoxLayout(this);
    m_mainLayout->setContentsMargins(0, 0, 0, 0);
    m_mainLayout->setSpacing(0);

    m_titleBar = new CMainTitleBar(this);
    m_titleBar->setObjectName(QStringLiteral("DlgTitleBar"));
    // Whichever way the program ends (the quit, a restart after the settings or the server's
    // word), the work handed to the decoders is carried out or told before the windows close.
    ProgramEnd::setFirstStep([bar = QPointer<CMainTitleBar>(m_titleBar)] {
        if (bar)
            bar->finishHandedWork();
    });
    m_titleBar->setFixedHeight(25);
    m_titleBar->setBackgroundColor(titleColor());
    m_titleBar->setMinimumWidth(120);

    const QPixmap logo(CInitLanguage::instance()->skinPath() + QStringLiteral("/icon/logo.png"));
    if (!logo.isNull()) {
        m_logo = new CMainLogo(this, this);
        m_logo->setPixmap(logo);
    }

    m_tabBar = new CMainTabBar(this);
    QFont f = m_tabBar->font();
    f.setFamily(QStringLiteral("SimHei"));
    m_tabBar->setFont(f);
    m_tabBar->addTab(CInitLanguage::instance()->translate(QStringLiteral("ViewCtrl.RealPlay")));
    m_tabBar->addTab(CInitLanguage::instance()->translate(QStringLiteral("ViewCtrl.Playback")));
    m_tabBar->addTab(CInitLanguage::instance()->translate(QStringLiteral("ViewCtrl.DevicePicture")));
    m_tabBar->addTab(CInitLanguage::instance()->translate(QStringLiteral("ViewCtrl.DeviceAlarm")));
    if (CClient::instance()->localSettings().ShowControlPanel) {
        m_tabBar->addTab(CInitLanguage::instance()->translate(QStringLiteral("ViewCtrl.ControlPanel")));
        CGlobalRegistry::registerObject(QStringLiteral("MainTabBar"), m_tabBar);
    }

    m_pagesFrame = new QFrame;
    m_pages = new QStackedLayout(m_pagesFrame);
    m_monitorPanel = new CMonitorPanel(this);
    fitDeviceTreeDock(m_monitorPanel);
    // Again at each change of the organisation: a new or renamed device may need more room.
    connect(CClient::instance(), &CClient::expand, m_monitorPanel,
            [panel = m_monitorPanel] { fitDeviceTreeDock(panel); });
    m_pages->addWidget(m_monitorPanel);
    m_playback = new CPlayBackPanel(this);
    m_playback->setWallSide(new CWallSideAdapter(m_playback));
    m_picture = new CDevicePicture(this);
    m_alarmRecord = new CDeviceAlarm(this);
    m_controlPanel = new CContralPanel(this);
    m_pages->addWidget(m_controlPanel);
    m_tabBar->setCurrentIndex(0);
    m_pages->setCurrentIndex(0);

    auto *titleBarLayout = new QVBoxLayout;
    titleBarLayout->setContentsMargins(5, 0, 10, 23);
    titleBarLayout->addWidget(m_titleBar);

    m_titleFrame = new CFloatingFrame(this, 0, QSize(0, 0));
    m_titleFrame->setWindowFlags(Qt::FramelessWindowHint);

    CMainLogo *titlePicture = nullptr;
    const QPixmap title(CInitLanguage::instance()->skinPath() + QStringLiteral("/icon/title.png"));
    if (!title.isNull()) {
        titlePicture = new CMainLogo(this, m_titleFrame);
        titlePicture->setPixmap(title);
        // Nine tabs fill a window of 1100 pixels: the title picture leaves them its place.
        titlePicture->setYielding();
    }

    auto *titleRow = new QHBoxLayout(m_titleFrame);
    titleRow->setSpacing(3);
    const QMargins rowMargins = titleRow->contentsMargins();
    titleRow->setContentsMargins(3, rowMargins.top(), 3, rowMargins.bottom());
    if (m_logo)
        titleRow->addWidget(m_logo);
    titleRow->addWidget(m_tabBar);
    if (titlePicture)
        titleRow->addWidget(titlePicture);
    titleRow->addLayout(titleBarLayout);
    m_mainLayout->addWidget(m_titleFrame);
    m_mainLayout->addWidget(m_pagesFrame);
    m_pagesFrame->setParent(this);

    connect(m_tabBar, &CMainTabBar::tabChanged, this, &CMainWindow::switchPanel);
    // The tour page tells of the edits it leaves unsaved when its tab is closed, not at every
    // switch of pages.
    connect(m_tabBar, &CMainTabBar::tabClosed, this, [this](int id) {
        CTourTaskManagePanel *tour = m_controlPanel ? m_controlPanel->tourPanel() : nullptr;
        QWidget *page = m_pages->widget(id - 3);
        if (tour && page && page->isAncestorOf(tour))
            tour->onNotifySave(id);
    });
    connect(m_monitorPanel, &CMonitorPanel::sig_KeyPressEvent, this, &CMainWindow::slot_KeyPressEvent);

    initGeometry();

    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(CInitLanguage::instance()->translate(QStringLiteral("Top.Client")));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);

    // The alarm linkage window: a frameless window of its own in front of this one.
    m_alarmLink = new CAlarmLinkVideoDlg(this);

    m_monitorPanel->displayBox()->videoWnd()->installEventFilter(this);
    // Recordings end while the language and the message boxes are still there.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        CClient::instance()->endRunningRecordings();
        SavePreview();
    });
    connect(CClient::instance(), &CClient::savePreview, this, &CMainWindow::SavePreview);
    connect(CClient::instance(), &CClient::restorePreview, this, &CMainWindow::restorePreview);
    if (QObject *alarms = CGlobalRegistry::findObject(QStringLiteral("AlarmManager")))
        connect(alarms, SIGNAL(alarmLog(int)), this, SLOT(onAlarm(int)));
    connect(m_titleBar, &CMainTitleBar::sig_convert, this, &CMainWindow::slot_convert);
    connect(m_titleFrame, &CFloatingFrame::sig_KeyPressEvent, this, &CMainWindow::slot_KeyPressEvent);
    connect(m_controlPanel, &CContralPanel::TVWalltime, this, &CMainWindow::getTVWallTime);
}

CMainWindow::~CMainWindow()
{
    ProgramEnd::setFirstStep({});
    ProgramEnd::setQuit({});
    // The title frame floats without a parent in compact mode.
    if (!m_titleFrame->parent())
        delete m_titleFrame;
    // The playback window is top-level, without a parent.
    delete m_playback;
}

void CMainWindow::initGeometry()
{
    // The form's 1100 x 750, grown with the font (120 or 144 DPI) so that every page has its room, as far
    // as the screen allows; a screen smaller than the form itself bounds nothing.
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize size = fontScaledSize(this, kMainForm);
    resize(size);
    CTitleBar::setSharedNormalRect(QRect(QPoint(), size));
    move(qMax(avail.left(), avail.left() + (avail.width() - size.width()) / 2),
         qMax(avail.top(), avail.top() + (avail.height() - size.height()) / 2));
}

int CMainWindow::currentPage() const
{
    return m_pages->currentIndex();
}

bool CMainWindow::quitAsks() const
{
    CLocalConfigPanel *local = m_controlPanel ? m_controlPanel->localConfigPanel() : nullptr;
    CAlarmConfigPanel *alarm = m_controlPanel ? m_controlPanel->alarmConfigPanel() : nullptr;
    CTourTaskManagePanel *tour = m_controlPanel ? m_controlPanel->tourPanel() : nullptr;
    CDecCofingPanel *wall = m_controlPanel ? m_controlPanel->tvWallPanel() : nullptr;
    const auto *plans = qobject_cast<const CTourPlanGroup *>(CGlobalRegistry::instance()->m_tourPlanGroup);
    return (local && local->hasUnappliedEdits())
           || (alarm && (alarm->hasUnappliedEdits() || alarm->isArming()))
           || (tour && tour->hasUnsavedWork()) || (wall && wall->hasUnsavedWork())
           || (plans && plans->hasUnsavedEdits());
}

bool CMainWindow::mayQuit()
{
    // Each page with edits asks in turn; the first one not settled is shown and the quit stops.
    auto settled = [this](auto *page) {
        if (page && !page->settleEditsBeforeQuit()) {
            setCurrentPanel(page);
            return false;
        }
        return true;
    };
    // The scheduled tours dialog asks over itself, shown.
    auto *plans = qobject_cast<CTourPlanGroup *>(CGlobalRegistry::instance()->m_tourPlanGroup);
    return !m_controlPanel
           || (settled(m_controlPanel->localConfigPanel()) && settled(m_controlPanel->alarmConfigPanel())
               && settled(m_controlPanel->tourPanel()) && settled(m_controlPanel->tvWallPanel())
               && (!plans || plans->settleEditsBeforeQuit()));
}

void CMainWindow::closeEvent(QCloseEvent *event)
{
    // Closed from outside the program (the window manager's close, Alt+F4): the title bar's
    // close, which settles edits not applied, stops the decoder work and closes every window.
    // Within that close, a restart's, or a close by code, the window just goes.
    if (event->spontaneous() && !ProgramEnd::closing() && !m_titleBar->quit()) {
        event->ignore();
        return;
    }
    QFrame::closeEvent(event);
}

bool CMainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The window system's close of the full-screen grid in compact mode (Alt+F4): the title
    // bar's close, once this event is over (leaving compact mode takes the grid's window).
    if (event->type() == QEvent::Close && m_compact && event->spontaneous() && !ProgramEnd::closing()
        && watched == m_monitorPanel->displayBox()->videoWnd()) {
        event->ignore();
        QMetaObject::invokeMethod(m_titleBar, [bar = m_titleBar] { bar->quit(); }, Qt::QueuedConnection);
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

int CMainWindow::addPanel(const QString &tabName, QWidget *widget)
{
    if (!widget || tabName.isEmpty())
        return -1;
    const int id = m_tabBar->addTab(tabName, true);
    auto *scroll = new PageScroll(widget);
    m_pages->addWidget(scroll);
    scroll->watchWindow();
    return id;
}

void CMainWindow::setCurrentPanel(QWidget *widget)
{
    if (!widget)
        return;
    // A panel stands in its scroll area.
    QWidget *holder = widget->parentWidget() ? widget->parentWidget()->parentWidget() : nullptr;
    const int page = qMax(m_pages->indexOf(widget), m_pages->indexOf(holder));
    m_pages->setCurrentIndex(page);
    m_tabBar->setCurrentIndex(page + 3);
    m_currentTab = page + 3;
}

void CMainWindow::switchPanel(int index)
{
    if (index == m_currentTab)
        return;
    if (index == 0) {
        m_pages->setCurrentIndex(0);
        m_monitorPanel->setupLayouts(0);
        m_currentTab = 0;
        return;
    }
    if (index >= 1 && index <= 3) {
        QWidget *window = nullptr;
        CTitleBar *bar = nullptr;
        if (index == 1) {
            if (!m_playback) {
                m_playback = new CPlayBackPanel(this);
                m_playback->setWallSide(new CWallSideAdapter(m_playback));
            }
            window = m_playback;
            bar = m_playback->titleBar();
        } else if (index == 2) {
            if (!m_picture)
                m_picture = new CDevicePicture(this);
            window = m_picture;
            bar = m_picture->titleBar();
        } else {
            if (!m_alarmRecord)
                m_alarmRecord = new CDeviceAlarm(this);
            window = m_alarmRecord;
            bar = m_alarmRecord->titleBar();
        }
        m_tabBar->setCurrentIndex(m_currentTab);
        window->setGeometry(geometry());
        bar->syncWithWindow();
        window->show();
        return;
    }
    if (index == 4) {
        if (!m_controlPanel) {
            m_controlPanel = new CContralPanel(this);
            m_pages->addWidget(m_controlPanel);
        }
        m_pages->setCurrentIndex(1);
        m_controlPanel->setMainRect(geometry());
        m_currentTab = 4;
        return;
    }
    m_pages->setCurrentIndex(index - 3);
    m_currentTab = index;
}

void CMainWindow::showNormaled()
{
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
}

void CMainWindow::onModifyPw()
{
    CModifyPWDlg dlg;
    ModalSeam::exec(&dlg);
}

void CMainWindow::slot_convert()
{
    if (m_compact) {
        if (leaveConvertMode())
            m_compact = false;
    } else if (enterConvertMode()) {
        m_compact = true;
    }
}

bool CMainWindow::enterConvertMode()
{
    const int count = m_monitorPanel->wndCount();
    if (count == 9 || count == 25) {
        FancyMessageBox::showMessage(CInitLanguage::instance()->translate(QStringLiteral("current window mode can't change to multi screen")));
        return false;
    }
    hide();
    m_mainLayout->removeWidget(m_titleFrame);
    m_tabBar->setEnabled(false);
    m_titleBar->minButton()->setEnabled(false);
    m_titleBar->maxButton()->setEnabled(false);
    m_monitorPanel->enterCompactMode();
    return true;
}

bool CMainWindow::leaveConvertMode()
{
    show();
    m_titleFrame->setMinimumHeight(100);
    m_titleFrame->setFloating(false);
    m_titleFrame->setParent(this);
    m_titleFrame->setWindowFlags(Qt::Widget | Qt::FramelessWindowHint);
    rebuildMainLayout();
    m_titleFrame->show();
    m_tabBar->setEnabled(true);
    m_titleBar->minButton()->setEnabled(true);
    m_titleBar->maxButton()->setEnabled(true);
    m_monitorPanel->leaveCompactMode();
    return true;
}

void CMainWindow::rebuildMainLayout()
{
    m_mainLayout->removeWidget(m_titleFrame);
    m_mainLayout->removeWidget(m_pagesFrame);
    m_mainLayout->addWidget(m_titleFrame);
    m_mainLayout->addWidget(m_pagesFrame);
}

void CMainWindow::showTitleFrameFloating()
{
    m_titleFrame->setParent(nullptr);
    m_titleFrame->setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // At the top of the screen the main window is on, below a panel there.
    m_titleFrame->move(placeAlongEdge(freeAreaOf(this), m_titleFrame->size(), Qt::TopEdge));
    m_titleFrame->show();
}

void CMainWindow::slot_KeyPressEvent(int key)
{
    if (!m_compact)
        return;
    switch (key) {
    case Qt::Key_C:
        m_monitorPanel->displayBox()->showToolBarFloating();
        break;
    case Qt::Key_D:
        m_monitorPanel->showDeviceTreeFloating();
        break;
    case Qt::Key_T:
        showTitleFrameFloating();
        break;
    case Qt::Key_Escape:
        slot_convert();
        break;
    default:
        break;
    }
}

void CMainWindow::getTVWallTime(qint64 tick)
{
    m_titleBar->setTVWallTime(tick);
    qCDebug(lcApp) << "TVWallopentime = " << tick;
}

void CMainWindow::moveEvent(QMoveEvent *event)
{
    QFrame::moveEvent(event);
    emit wndMoved(pos());
}

void CMainWindow::changeEvent(QEvent *event)
{
    // A maximise asked by the system (window manager) goes to the title bar's own
    // maximise instead, like the title bar's button.
    if (event->type() == QEvent::WindowStateChange && !m_restoringState
        && (windowState() & Qt::WindowMaximized)) {
        m_restoringState = true;
        setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
        m_titleBar->onMaxNormal(false);
        m_restoringState = false;
        return;
    }
    QFrame::changeEvent(event);
}
