/*
 * Builds the split dialog of one decoder and its title bar. The title bar puts help, maximise and
 * close at its right edge and runs a help dialog from a maker shared by every title bar. The
 * dialog owns a list of screen frames. loadScreens fills it from the decoder's window
 * configuration, and setScreenSplit fills it with empty frames. layoutScreens then places the list
 * row by row into a fresh grid. Show-mode, double-click and close signals are spread across the
 * frames. The device tree's context menu loads departments or channels through the client.
 */
#include "csplitwnd.h"

#include <QAction>
#include <QCursor>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "auxwidgetimages.h"
#include "auxwidgetslog.h"
#include "bramlin.h"
#include "cchildframe.h"
#include "cclient.h"
#include "cinitlanguage.h"
#include "cmatrixsdkconnect.h"
#include "cmyfiltertreeview.h"
#include "cnode.h"
#include "cnvddevicehandle.h"
#include "cscreenframe.h"
#include "decodercall.h"
#include "fancymessagebox.h"
#include "modalseam.h"
#include "skincolors.h"
#include "textroom.h"

namespace {

const char kIconHelp[] = ":/release/skin/Pellmark/icon/help.png";
const char kIconMin[] = ":/release/skin/Pellmark/icon/minimum.png";
const char kIconMax[] = ":/release/skin/Pellmark/icon/maximum.png";
const char kIconClose[] = ":/release/skin/Pellmark/icon/close.png";

// Context-menu codes of the device tree.
enum TreeAction { ExpandDepartment = 11, LoadDeviceChannels = 12 };

// Shared by every title bar. It stays null until setHelpBoxMaker runs, and until then the help
// button does nothing.
CMatrixDialogTitle::HelpBoxMaker g_helpBoxMaker = nullptr;

} // namespace

// ---- Title bar ----

CMatrixDialogTitle::CMatrixDialogTitle(QWidget *window)
    : CDialogTitle(window)
{
    initAuxWidgetImages();
    m_btnMin->show();
    // The help button must exist before setSkinPath runs, because setSkinPath sizes every button
    // in its table and gives each one its icon.
    m_help = new QToolButton(this);
    m_help->setObjectName(QStringLiteral("SysMin"));
    m_help->setAutoRaise(true);
    connect(m_help, &QToolButton::clicked, this, &CMatrixDialogTitle::onHelp);
    setSkinPath(CInitLanguage::instance()->skinPath());
    m_maximized = false;
}

void CMatrixDialogTitle::setHelpBoxMaker(HelpBoxMaker maker)
{
    g_helpBoxMaker = maker;
}

// The path is ignored: the icons come from fixed resource paths. Running this again, as the dialog
// does after construction, only sets the same sizes and icons again.
void CMatrixDialogTitle::setSkinPath(const QString &)
{
    setObjectName(QStringLiteral("DlgTitleBar"));
    const struct {
        QToolButton *button;
        const char *icon;
    } buttons[] = {{m_help, kIconHelp}, {m_btnMin, kIconMin}, {m_btnMax, kIconMax}, {m_btnClose, kIconClose}};
    for (const auto &b : buttons) {
        b.button->setFixedSize(30, 30);
        b.button->setIcon(QIcon(QLatin1String(b.icon)));
    }
    // The maximise button is made checkable.
    m_btnMax->setCheckable(true);
}

void CMatrixDialogTitle::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Buttons no higher than the bar: a bar lower than their 30 px does not cut them.
    for (QToolButton *b : {m_help, m_btnMin, m_btnMax, m_btnClose})
        b->setFixedSize(30, qMin(30, qMax(1, height())));
    const int w = m_btnClose->width();
    const int h = m_btnClose->height();
    // The buttons are centred vertically and laid out from the right. For example, with the
    // dialog's 25 px bar, each button is 30x25 and y is (25-25)/2 = 0. Close sits at width-30,
    // maximise at width-60 and help at width-90.
    const int y = (height() - h) / 2;
    m_btnClose->move(width() - w, y);
    m_btnMax->move(width() - 2 * w, y);
    m_help->move(width() - 3 * w, y);
}

void CMatrixDialogTitle::onHelp()
{
    if (!g_helpBoxMaker)
        return;
    // The maker returns a new dialog or null. The box is deleted here once ModalSeam::exec
    // returns, so each press builds a fresh one.
    QDialog *box = g_helpBoxMaker();
    if (!box)
        return;
    ModalSeam::exec(box);
    delete box;
}

// ---- Dialog ----

namespace {
// The device tree's width in the form.
constexpr int kTreeWidth = 175;
} // namespace

// The grid made here is replaced on every layoutScreens. The tree shows the client's live model
// and is drag-only, so channels can leave it but nothing can be dropped onto it.
CSplitWnd::CSplitWnd(QWidget *parent)
    : QDialog(parent)
{
    m_screenArea = new QFrame(this);
    m_screenArea->setMinimumWidth(800);
    m_grid = new QGridLayout(m_screenArea);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(1);

    m_tree = new CMyFilterTreeView(this);
    m_tree->setModel(CClient::instance()->liveTreeModel());
    m_tree->setFixedWidth(kTreeWidth);
    m_tree->setDragEnabled(true);
    m_tree->setDragDropMode(QAbstractItemView::DragOnly);
    m_tree->setUniformRowHeights(true);

    m_title = new CMatrixDialogTitle(this);
    m_title->setSkinPath(CInitLanguage::instance()->skinPath());
    m_title->setBackgroundColor(titleColor());
    m_title->setTitle(CInitLanguage::instance()->translate(QString()));
    m_title->setFixedHeight(25);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(2, 0, 0, 0);
    body->setSpacing(2);
    body->addWidget(m_tree);
    body->addWidget(m_screenArea);
    // Stretch on index 1 gives all spare width to the screen area. The tree keeps its fixed width.
    body->setStretch(1, 1);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_title);
    outer->addLayout(body);

    connect(m_tree, &CMyFilterTreeView::rightClicked, this, &CSplitWnd::onDeviceTreeRightClicked);
    connect(m_tree, &CMyFilterTreeView::namesWidthChanged, this, &CSplitWnd::fitTreeWidth);
    // The title bar's closed signal reaches onClosed here. With a parent, it also reaches the
    // parent's onMatrixWndClosed through a string-based connect, which Qt checks only at run time.
    connect(m_title, &CMatrixDialogTitle::closed, this, &CSplitWnd::onClosed);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    // Closing deletes the dialog, and the destructor deletes the screens.
    setAttribute(Qt::WA_DeleteOnClose);
    if (parent)
        connect(m_title, SIGNAL(closed()), parent, SLOT(onMatrixWndClosed()));
    connect(CMatrixSdkConnect::instance(), &CMatrixSdkConnect::Sig_UpdateWindowState, this,
            &CSplitWnd::onUpdateWindowState);
    connect(CNvdDeviceHandle::instance(), &CNvdDeviceHandle::sig_WindowConfigChanged, this,
            &CSplitWnd::onWindowConfigChanged);
}

CSplitWnd::~CSplitWnd()
{
    clearScreens();
}

void CSplitWnd::clearScreens()
{
    // m_current is cleared and the list emptied before any frame is deleted. That way, nothing
    // that reads the members during the deletes finds a freed frame.
    m_current = nullptr;
    const QList<CScreenFrame *> old = m_screens;
    m_screens.clear();
    qDeleteAll(old);
}

// Several requests during one wait fold into a single rerun. For example, if loads B and C both
// arrive while load A waits, both only set m_reloadQueued, and the loop runs loadScreensOnce
// exactly once more after A.
void CSplitWnd::loadScreens()
{
    // The wait for the decoder runs a local event loop that still delivers reload requests: one
    // arriving then is run after the current load, never inside it.
    if (m_loading) {
        m_reloadQueued = true;
        return;
    }
    m_loading = true;
    do {
        m_reloadQueued = false;
        loadScreensOnce();
    } while (m_reloadQueued);
    m_loading = false;
}

void CSplitWnd::loadScreensOnce()
{
    CMatrixSdkConnect *registry = CMatrixSdkConnect::instance();
    // Our own copy: the keep-alive thread may free and rebuild the device's canvas meanwhile.
    // Read off the GUI thread, which keeps painting.
    const QString id = m_deviceId;
    // deviceInfo stays 0 unless the configuration was read.
    int deviceInfo = 0;
    // The task reads the configuration and, only when that succeeds, refreshes the window state
    // and device info. awaitDecoderCall waits for the result, which is why capturing id and
    // deviceInfo by reference is sound.
    const HdCanvasCopy canvas = awaitDecoderCall(id, [registry, &id, &deviceInfo] {
        HdCanvasCopy read = registry->GetWindowConfigCopy(id);
        if (read) {
            registry->UpdateWindowsState(id);
            deviceInfo = registry->GetDeviceInfo(id);
        }
        return read;
    });
    // Built from scratch once the answer is in, whatever ran during the wait.
    clearScreens();
    if (!canvas) {
        // Not a wall without screens: the decoder did not give its windows. A web matrix has none.
        const CMatrixDevice *device = registry->GetDevice(id);
        if (!device || !device->IsWebMatrix())
            FancyMessageBox::showMessage(
                CInitLanguage::text(LANGKEY("Get device config failed, please check device is online")));
        return;
    }
    m_rows = canvas->rows;
    m_columns = canvas->cols;
    // The canvas screens form a list linked through next. Each frame takes its number from the
    // file, and its windows are built from the screen's own window list.
    for (const HdScreen *s = canvas->screens; s; s = s->next) {
        auto *screen = new CScreenFrame(m_deviceId, this, 0, deviceInfo);
        screen->setScreenId(int(s->id));
        m_screens.append(screen);
        screen->createWindows(s->windows, s, 0);
    }
    // value(0) gives null when the canvas had no screens.
    m_current = m_screens.value(0);
    // On a single-screen device, only the first frame stays visible. The others are hidden but
    // still added to the grid.
    if (registry->IsSingleScreen(m_deviceId)) {
        for (int i = 1; i < m_screens.size(); ++i)
            m_screens.at(i)->hide();
    }
    layoutScreens();
    qCDebug(lcAuxWidgets) << "split dialog of" << m_deviceId << m_rows << "x" << m_columns << "screens"
                          << m_screens.size();
}

void CSplitWnd::layoutScreens()
{
    // Deleting the old layout leaves its widgets in place as children of the screen area. It must
    // go first, because a widget can hold only one layout.
    delete m_grid;
    m_grid = new QGridLayout(m_screenArea);
    m_grid->setContentsMargins(2, 2, 2, 2);
    m_grid->setSpacing(1);
    for (int r = 0; r < m_rows; ++r) {
        for (int c = 0; c < m_columns; ++c) {
            // Screens fill the grid row by row. For example, with 2 rows, 3 columns and 5 screens,
            // positions 0 to 4 are placed and cell (1,2), position 5, stays empty.
            const int position = r * m_columns + c;
            if (position >= m_screens.size())
                continue;
            // Each screen keeps its number (the window file's, or its place in a local split):
            // the decoder's requests and the saved windows go to the screen of that number.
            m_grid->addWidget(m_screens.at(position), r, c, 1, 1);
        }
    }
}

void CSplitWnd::setScreenSplit(int rows, int columns)
{
    // Asking for the current split keeps the existing frames and their windows.
    if (rows == m_rows && columns == m_columns)
        return;
    clearScreens();
    // Frames are numbered 1 to rows*columns. A product of zero or less leaves the list empty and
    // m_current null.
    for (int i = 0; i < rows * columns; ++i)
        m_screens.append(new CScreenFrame(m_deviceId, this, i + 1));
    m_current = m_screens.value(0);
    m_rows = rows;
    m_columns = columns;
    layoutScreens();
}

void CSplitWnd::saveScreens()
{
    for (CScreenFrame *s : qAsConst(m_screens))
        s->saveWindows();
}

void CSplitWnd::doubleClickWall(bool zoom)
{
    if (!m_current)
        return;
    CChildFrame *cell = m_current->currentChild();
    const QString id = m_deviceId;
    const int screen = m_current->screenId();
    // Window 0 is sent when the current screen has no current child.
    const int window = cell ? cell->windowId() : 0;
    // The values are copied into the task, so it never reads the dialog's members.
    queueDecoderCall(id, [id, screen, window, zoom] {
        CMatrixSdkConnect::instance()->DoubleClickWall(id, screen, window, zoom);
    });
}

void CSplitWnd::onScreenStateChanged(bool show)
{
    doubleClickWall(show);
    // When show is true, the current screen enters show mode, and every other screen first has its
    // maximised child shown normally, then is hidden. When show is false, the others are shown
    // again.
    for (CScreenFrame *s : qAsConst(m_screens)) {
        if (s == m_current) {
            s->setShowMode(s->currentChild(), show);
        } else if (show) {
            if (s->isMaximum())
                s->showChild(s->currentChild(), false, false);
            s->hide();
        } else {
            s->show();
        }
    }
}

void CSplitWnd::onCurrentScreenChanged(CScreenFrame *screen)
{
    m_current = screen;
}

void CSplitWnd::onShowModeChanged(bool show, CChildFrame *, CScreenFrame *screen)
{
    // The mode and the screen are recorded before the change spreads, because onScreenStateChanged
    // acts on m_current.
    m_showMode = show;
    m_current = screen;
    onScreenStateChanged(show);
}

void CSplitWnd::onClosed()
{
    // While in show mode, the close button only leaves that mode, and the dialog stays open.
    if (m_showMode) {
        m_showMode = false;
        onScreenStateChanged(false);
        return;
    }
    for (CScreenFrame *s : qAsConst(m_screens))
        s->restoreShowMode();
}

void CSplitWnd::onScreenDoubleClicked(CScreenFrame *screen, bool single)
{
    // Only a single double-click acts. Every other maximised screen has its current child shown
    // with both flags false, and the clicked screen is left as it is.
    if (!single)
        return;
    for (CScreenFrame *s : qAsConst(m_screens)) {
        if (s != screen && s->isMaximum())
            s->showChild(s->currentChild(), false, false);
    }
}

void CSplitWnd::onRemoveAllVideo()
{
    for (CScreenFrame *s : qAsConst(m_screens))
        s->onRemoveScreenVideo();
}

void CSplitWnd::onUpdateWindowState(QString id)
{
    // Updates for other devices are ignored.
    if (id != m_deviceId)
        return;
    // A copy: the decoder task worker may replace the device's list meanwhile.
    const HdWindowStateCopy states = awaitDecoderCall(id, [&id] { return CMatrixSdkConnect::instance()->GetWindowsStateCopy(id); });
    for (CScreenFrame *s : qAsConst(m_screens))
        s->updateWindowTexts(states.get());
    update();
}

void CSplitWnd::onWindowConfigChanged(int result)
{
    // A merge takes its cells off the screen before the decoder answers: a refusal reloads the
    // layout the decoder kept, so no hole stays where the merged cells were.
    if (result != 0)
        FancyMessageBox::showMessage(QStringLiteral("%1 (%2)").arg(CInitLanguage::text(LANGKEY("Failed"))).arg(result));
    loadScreens();
}

void CSplitWnd::onDeviceTreeRightClicked(QModelIndex index)
{
    const int kind = index.data(NodeKindRole).toInt();
    // Only department and device rows get a menu. The action's data picks which load runs when it
    // is triggered.
    if (kind != KindDepartment && kind != KindDevice)
        return;
    // The row is stored before the menu opens so that onDeviceTreeTriggered can read it back.
    m_tree->setMenuRow(index);
    QMenu menu(this);
    menu.addAction(CInitLanguage::instance()->translate(LANGKEY("expand")))
        ->setData(kind == KindDepartment ? ExpandDepartment : LoadDeviceChannels);
    connect(&menu, &QMenu::triggered, this, &CSplitWnd::onDeviceTreeTriggered);
    menu.exec(QCursor::pos());
}

void CSplitWnd::onDeviceTreeTriggered(QAction *action)
{
    if (!action)
        return;
    const QModelIndex index = m_tree->menuRow();
    // The stored row can be invalid, for example after the model has changed, and then nothing is
    // done.
    if (!index.isValid())
        return;
    switch (action->data().toInt()) {
    case ExpandDepartment: {
        const QString coding = index.data(NodeCodingRole).toString();
        // A department is expanded and then loaded by its coding. A device has its channels loaded
        // by its id.
        m_tree->expand(index);
        CClient::instance()->loadDepartment(coding);
        break;
    }
    case LoadDeviceChannels:
        CClient::instance()->loadChannels(index.data(NodeIdRole).toString());
        break;
    default:
        break;
    }
}

void CSplitWnd::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QColor(0, 0, 0, 255));
    painter.setBrush(Qt::NoBrush);
    // Shrinking the rect by 1 keeps the right and bottom edges inside the widget. For an 800x600
    // dialog, the border runs from (0,0) to (799,599).
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CSplitWnd::showEvent(QShowEvent *event)
{
    // The width is fitted before the base show, so the first visible frame already has it.
    fitTreeWidth(m_tree->namesWidth());
    QDialog::showEvent(event);
}

void CSplitWnd::fitTreeWidth(int names)
{
    // kTreeWidth is passed as the bound alongside the width the names ask for.
    m_tree->setFixedWidth(boundedNamesWidth(m_tree, kTreeWidth, names));
}
