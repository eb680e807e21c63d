/*
 * Shows one decoder screen as a square grid of CChildFrame cells, m_grid units on a side, each
 * placed by a grid rectangle. createWindows builds the cells from the device's window list, scaled
 * to grid units, and layoutCells lays them out in a fresh QGridLayout. Zooming, changing a source,
 * removing a video, splitting and merging change the cells at once and queue the decoder's work.
 * Answers come back on the GUI thread through queued calls that put a cell back when the decoder
 * refused. saveWindows writes the cells back as the screen's windows, and a mouse drag selects the
 * cells a rectangle touches.
 */
#include "cscreenframe.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <cstdlib>
#include <memory>

#include "bramlin.h"
#include "cchildframe.h"
#include "cdevicemanager.h"
#include "cinitlanguage.h"
#include "cmatrixsdkconnect.h"
#include "cnode.h"
#include "decodercall.h"
#include "fancymessagebox.h"
#include "tvwalllog.h"
#include "wallviewtasks.h"

namespace {

// QRect's right() and bottom() are inclusive (left + width - 1), so edges that meet count as
// touching: a rectangle at 0 with width 10 has right 9 and touches a band starting at 9, but not
// one starting at 10.
bool touches(const QRect &a, int left, int top, int right, int bottom)
{
    return a.left() <= right && a.right() >= left && a.top() <= bottom && a.bottom() >= top;
}

} // namespace

CScreenFrame::CScreenFrame(const QString &matrixDeviceId, QWidget *parent, int screenIndex, int deviceInfo)
    : QFrame(parent)
    , m_screenId(screenIndex)
    , m_matrixDeviceId(matrixDeviceId)
{
    setContentsMargins(0, 0, 0, 0);
    newLayout();
    // A negative deviceInfo means the caller does not know it, so the constructor waits for the
    // device's answer before it can size the grid.
    m_deviceInfo = deviceInfo >= 0 ? deviceInfo : awaitDecoderCall(matrixDeviceId, [&matrixDeviceId] {
        return CMatrixSdkConnect::instance()->GetDeviceInfo(matrixDeviceId);
    });
    // Every cell position and span below is in these units.
    m_grid = m_deviceInfo != 0 ? 36 : 48;
    // The frame starts as one cell covering the whole grid, numbered screenIndex * 100 (screen 2
    // gives window 200).
    auto *cell = new CChildFrame(this, 0);
    cell->setMatrixDeviceId(matrixDeviceId);
    cell->setGridRect(0, 0, m_grid, m_grid);
    cell->setWindowId(screenIndex * 100);
    m_cells.prepend(cell);
    m_current = cell;
    layoutCells();
    // String-based connections: the parent needs slots with exactly these signatures, or Qt
    // reports the connection as failed at run time.
    if (parent) {
        connect(this, SIGNAL(currentScreenChaned(CScreenFrame*)), parent, SLOT(onCurrentScreenChanged(CScreenFrame*)));
        connect(this, SIGNAL(showModeChanged(bool,CChildFrame*,CScreenFrame*)), parent,
                SLOT(onShowModeChanged(bool,CChildFrame*,CScreenFrame*)));
        connect(this, SIGNAL(sig_DoubleClicked(CScreenFrame*,bool)), parent, SLOT(onScreenDoubleClicked(CScreenFrame*,bool)));
        connect(this, SIGNAL(sig_removeAllVideo()), parent, SLOT(onRemoveAllVideo()));
    }
}

CScreenFrame::~CScreenFrame() = default;

void CScreenFrame::newLayout()
{
    // A widget takes only one layout, so the old one goes first; deleting a layout leaves its
    // widgets alone, as they are children of the frame.
    delete m_layout;
    m_layout = new QGridLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

void CScreenFrame::layoutCells()
{
    newLayout();
    // Every grid unit weighs the same, so empty grid lines keep their share of the screen.
    for (int i = 0; i < m_grid; ++i) {
        m_layout->setRowStretch(i, 1);
        m_layout->setColumnStretch(i, 1);
    }
    for (CChildFrame *c : qAsConst(m_cells)) {
        int r, col, rs, cs;
        c->gridRect(r, col, rs, cs);
        // A window narrower than one grid unit truncates to a span of 0 in createWindows; it is
        // raised to 1 so the cell still gets a place.
        m_layout->addWidget(c, r, col, qMax(1, rs), qMax(1, cs));
    }
}

void CScreenFrame::clearCells()
{
    m_selected.clear();
    m_current = nullptr;
    // m_cells is emptied before the cells are deleted, so while deletion runs the list holds no
    // pointer to a cell being freed.
    const QList<CChildFrame *> old = m_cells;
    m_cells.clear();
    qDeleteAll(old);
}

void CScreenFrame::createWindows(const HdWindow *first, const HdScreen *screen, int viewMode)
{
    m_viewMode = viewMode;
    clearCells();
    newLayout();
    // With no screen the frame is left with no cells and no current cell.
    if (!screen)
        return;
    // At least 1, so a screen with no width or height does not divide by zero.
    const int w = qMax(1, int(screen->x2 - screen->x1));
    const int h = qMax(1, int(screen->y2 - screen->y1));
    CMatrixSdkConnect *registry = CMatrixSdkConnect::instance();
    for (const HdWindow *win = first; win; win = win->next) {
        auto *cell = new CChildFrame(this, viewMode);
        cell->setMatrixDeviceId(m_matrixDeviceId);
        // Device coordinates become grid units relative to the screen's corner, truncated: with a
        // 48 grid, a screen from 0 to 1920 and a window from 960 to 1920 give column 24 and span
        // 24.
        const int row = int(double(m_grid) * (win->y1 - screen->y1) / h);
        const int column = int(double(m_grid) * (win->x1 - screen->x1) / w);
        const int rowSpan = int(double(m_grid) * (win->y2 - win->y1) / h);
        const int columnSpan = int(double(m_grid) * (win->x2 - win->x1) / w);
        cell->setGridRect(row, column, rowSpan, columnSpan);
        cell->setWindowId(int(win->id));
        QString source, resolution;
        int channel = 0;
        // Multi-channel sources report channels one higher than the cell keeps them; changeChannel
        // adds the 1 back.
        if (registry->GetWindowVideo(m_matrixDeviceId, source, channel, resolution, int(win->id))) {
            CDevice *device = CDeviceManager::getDevice(source);
            if (device && !device->isSingleChannel())
                channel -= 1;
            cell->setChannel(source, channel);
            cell->setSecondText(resolution);
        }
        m_cells.append(cell);
    }
    layoutCells();
}

CChildFrame *CScreenFrame::findWindow(int number) const
{
    for (CChildFrame *c : m_cells)
        if (c->windowId() == number)
            return c;
    return nullptr;
}

void CScreenFrame::setShowMode(CChildFrame *cell, bool on)
{
    if (!cell)
        return;
    cell->setZoomedByView(on);
    // Only the frame's own view changes: the decoder is not told.
    showChild(cell, on, false);
}

void CScreenFrame::showChild(CChildFrame *cell, bool maximise, bool tellDecoder)
{
    if (!cell)
        return;
    if (maximise) {
        // Maximised, the cell sits alone in a new 1x1 layout and the other cells are hidden;
        // restoring shows all of them and rebuilds the grid.
        for (CChildFrame *c : qAsConst(m_cells))
            if (c != cell)
                c->hide();
        newLayout();
        m_layout->addWidget(cell, 0, 0, 1, 1);
        cell->show();
    } else {
        for (CChildFrame *c : qAsConst(m_cells))
            c->show();
        layoutCells();
    }
    CMatrixSdkConnect *registry = CMatrixSdkConnect::instance();
    // Copied into locals so the queued call uses values, not members of a frame that may be gone
    // when it runs.
    const QString id = m_matrixDeviceId;
    const int screenId = m_screenId;
    const int window = cell->windowId();
    // In the device's order, without waiting: the notice is shown from the call's thread.
    const bool restream = m_viewMode == 2;
    const QString cellDevice = cell->matrixDeviceId();
    const QString failed = CInitLanguage::text(LANGKEY("Failed"));
    const QPointer<CChildFrame> target(cell);
    const QPointer<CScreenFrame> self(this);
    // The stream request number is taken now, so streamLost can match the refusal to this request.
    const quint64 request = restream ? cell->nextStreamRequest() : 0;
    // Each zoom told to the decoder gets a new number; zoomAnswered undoes only the latest one.
    const quint64 asked = tellDecoder ? ++m_zoomAsked : 0;
    queueDecoderCall(id, [=] {
        if (tellDecoder) {
            const bool done = registry->DoubleClickScreen(id, screenId, window, maximise) == 0;
            if (!done)
                FancyMessageBox::showMessage(failed);
            // The answer goes to the GUI thread through the application object; the QPointer drops
            // it if the frame was deleted in the meantime.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, target, maximise, asked, done] {
                    if (self)
                        self->zoomAnswered(target, maximise, asked, done);
                },
                Qt::QueuedConnection);
            // A refused zoom does not restart the stream.
            if (!done)
                return;
        }
        if (restream) {
            // In view mode 2 the window's stream is stopped and asked for again; a nonzero result
            // goes back to the cell.
            registry->StopStream(cellDevice, window);
            const int requested = registry->SendStreamRequest(cellDevice, window);
            // A recording that plays there reaches the decoder no more: told, and held.
            if (requested != 0)
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [target, requested, request] {
                        if (target)
                            target->streamLost(requested, request);
                    },
                    Qt::QueuedConnection);
        }
    });
}

void CScreenFrame::zoomAnswered(CChildFrame *cell, bool maximise, quint64 asked, bool done)
{
    // m_decoderZoomed keeps the last cell the decoder accepted as maximised, or null after an
    // accepted restore.
    if (done)
        m_decoderZoomed = maximise ? cell : nullptr;
    // Taken, or the operator asked again since (that answer decides): nothing to undo.
    if (done || asked != m_zoomAsked)
        return;
    // The decoder kept its layout: the screen goes back to showing what the decoder shows, which
    // is not the step before this one when that step was refused too.
    CChildFrame *shown = m_decoderZoomed && m_cells.contains(m_decoderZoomed) ? m_decoderZoomed.data() : nullptr;
    // Example: the operator maximises A (accepted), then maximises B (refused): the screen returns
    // to A maximised; with no accepted zoom it restores all cells around the refused cell.
    CChildFrame *target = shown ? shown : cell;
    if (!target || !m_cells.contains(target))
        return;
    for (CChildFrame *c : qAsConst(m_cells))
        c->setZoomed(c == shown);
    m_maximised = shown != nullptr;
    // tellDecoder is false, so undoing sends no new call.
    showChild(target, m_maximised, false);
}

void CScreenFrame::restoreShowMode()
{
    // The decoder is told as well, through the current cell.
    if (m_maximised)
        showChild(m_current, false, true);
}

void CScreenFrame::onChildDoubleClicked(CChildFrame *cell, bool on)
{
    // A single cell already fills the screen: there is nothing to zoom.
    if (m_cells.size() <= 1)
        return;
    m_maximised = on;
    showChild(cell, on, true);
    emit sig_DoubleClicked(this, on);
}

void CScreenFrame::onCurrentWndChanged(CChildFrame *cell)
{
    m_current = cell;
    emit currentScreenChaned(this);
}

void CScreenFrame::onShowModeChanged(bool on, CChildFrame *cell)
{
    m_current = cell;
    emit showModeChanged(on, cell, this);
}

void CScreenFrame::onGetSelectedWndCount(int &count)
{
    // The count comes back through the reference argument.
    count = m_selected.size();
}

void CScreenFrame::onGetWndCount(int &count)
{
    count = m_cells.size();
}

void CScreenFrame::onRemoveVideo(CChildFrame *cell)
{
    if (!cell)
        return;
    // The cell's old source is kept before the cell is cleared, so a refusal can show it again.
    const QString device = m_matrixDeviceId;
    const int window = cell->windowId();
    const QString source = cell->sourceDeviceId();
    const int channel = cell->channel();
    const QString second = cell->secondText();
    const QString failed = CInitLanguage::text(LANGKEY("Failed"));
    const QPointer<CChildFrame> target(cell);
    WallTask task{device, 4, window, 0, 0, {}};
    // The decoder's answer to this removal: a refusal is told and the window shows its video again.
    task.answered = [=](bool done) {
        if (done)
            return;
        FancyMessageBox::showMessage(failed);
        // Only an empty cell gets its video back: a source set since the removal wins.
        if (target && target->sourceDeviceId().isEmpty()) {
            target->setChannel(source, channel);
            target->setSecondText(second);
            target->update();
        }
    };
    queueWallTask(task);
    // The cell clears at once, before the decoder has answered.
    cell->setChannel(QString(), 0);
    cell->setSecondText(QString());
    cell->update();
}

void CScreenFrame::onRemoveScreenVideo()
{
    // Touring cells are skipped; each other cell queues its own removal.
    for (CChildFrame *c : qAsConst(m_cells))
        if (!c->isTouring())
            onRemoveVideo(c);
    update();
}

bool CScreenFrame::noneTouring() const
{
    for (CChildFrame *c : m_selected)
        if (c->isTouring())
            return false;
    return true;
}

void CScreenFrame::onSplitChildFrame(CChildFrame *cell, int rows, int columns)
{
    if (!cell || rows < 1 || columns < 1)
        return;
    if (cell->isTouring()) {
        FancyMessageBox::showMessage(CInitLanguage::text(LANGKEY("the window is touring, can't split window")));
        return;
    }
    // The cell is replaced by rows * columns cells: splitting one of 10 cells 2 by 3 gives 15.
    if (m_cells.size() + rows * columns - 1 > windowLimit()) {
        FancyMessageBox::showMessage(CInitLanguage::text(LANGKEY("the windows more than screen max windows")));
        return;
    }
    int r, c, rs, cs;
    cell->gridRect(r, c, rs, cs);
    // The spans must divide evenly: a 24 by 24 cell splits 2 by 3, but not 3 by 5, as 24 % 5 is 4.
    // The cells change only when the screen is rebuilt after the kind 7 task.
    if (rs < 2 || cs < 2 || rs % rows != 0 || cs % columns != 0) {
        FancyMessageBox::showMessage(CInitLanguage::text(LANGKEY("row span or column span not enough")));
        return;
    }
    queueWallTask(WallTask{m_matrixDeviceId, 7, cell->windowId(), rows, columns, {}});
}

void CScreenFrame::onMerge(CChildFrame *cell)
{
    if (m_selected.size() < 2 || !m_selected.contains(cell))
        return;
    if (!noneTouring()) {
        FancyMessageBox::showMessage(CInitLanguage::text(LANGKEY("some windows are touring, can't merge")));
        return;
    }
    int minRow = m_grid, minColumn = m_grid;
    int maxRow = -1, maxRowSpan = 0, maxColumn = -1, maxColumnSpan = 0;
    int topLeft = 100000, bottomRight = 0;
    const QList<CChildFrame *> selected = m_selected;
    // Merged cells leave the selection and the screen before they go, so nothing can reach
    // them until the screen is rebuilt from the window file.
    m_selected.clear();
    // The extremes are kept as the pass goes, in reverse selection order; topLeft and bottomRight
    // stay 100000 and 0 when no cell matches.
    for (int i = selected.size() - 1; i >= 0; --i) {
        CChildFrame *c = selected.at(i);
        int r, col, rs, cs;
        c->gridRect(r, col, rs, cs);
        minRow = qMin(minRow, r);
        minColumn = qMin(minColumn, col);
        if (r > maxRow) {
            maxRow = r;
            maxRowSpan = rs;
        }
        if (col > maxColumn) {
            maxColumn = col;
            maxColumnSpan = cs;
        }
        if (r == minRow && col == minColumn)
            topLeft = c->windowId();
        if (r + rs == maxRow + maxRowSpan && col + cs == maxColumn + maxColumnSpan)
            bottomRight = c->windowId();
        // Every selected cell but the clicked one leaves the list, hides, and is deleted once
        // control returns to the event loop.
        if (c != cell) {
            m_cells.removeAll(c);
            if (m_current == c)
                m_current = cell;
            c->hide();
            c->deleteLater();
        } else {
            c->setSelected(false);
        }
    }
    queueWallTask(WallTask{m_matrixDeviceId, 8, topLeft, bottomRight, 0, {}});
}

void CScreenFrame::onSetMatrixChannelConfig(CChildFrame *cell, bool &answer)
{
    changeChannel(cell, answer);
}

void CScreenFrame::changeChannel(CChildFrame *cell, bool &answer)
{
    if (!cell)
        return;
    CDevice *device = CDeviceManager::getDevice(cell->sourceDeviceId());
    if (!device)
        return;
    // Undoes createWindows' decrement for multi-channel sources.
    const int channel = cell->channel() + (device->isSingleChannel() ? 0 : 1);
    CMatrixSdkConnect *registry = CMatrixSdkConnect::instance();
    const int input = registry->GetInputIdByUrl(m_matrixDeviceId, cell->sourceDeviceId());
    // An input id below 1 means no input carries the device; answer is left untouched.
    if (input < 1) {
        // No input of the decoder carries the device: the window would be left without video
        // while the cell showed the source. The decoder is not asked, and the operator is told.
        FancyMessageBox::showMessage(CInitLanguage::text(LANGKEY("Device:")) + device->name() + QLatin1Char(' ')
                                     + CInitLanguage::text(LANGKEY("The decoder has no input for this channel")));
        return;
    }
    const QString id = m_matrixDeviceId;
    const int window = cell->windowId();
    const CChildFrame::Source shown = cell->source();
    const QString failed = CInitLanguage::text(LANGKEY("Failed"));
    const QPointer<CChildFrame> target(cell);
    // The cell marks its source as asked before the call is queued; sourceAnswered gets the source
    // shown before.
    cell->sourceAsked();
    queueDecoderCall(id, [=] {
        const bool done = registry->VideoChange(id, input, channel, window);
        if (!done)
            FancyMessageBox::showMessage(failed);
        // Refused, the decoder kept the video it showed: so does the cell, unless it was changed since.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [target, shown, done] {
                if (target)
                    target->sourceAnswered(shown, done);
            },
            Qt::QueuedConnection);
    });
    // Set once the call is queued, before the decoder's result is known.
    answer = true;
}

int CScreenFrame::saveWindows()
{
    CMatrixSdkConnect *registry = CMatrixSdkConnect::instance();
    // The device's screen is edited under its lock: the worker and a re-login rebuild it.
    const int found = registry->EditScreen(m_matrixDeviceId, m_screenId, [this](HdScreen *screen) {
        // The old list is freed with free() and the new nodes come from calloc, so the screen's
        // list is kept in C allocation.
        HdWindow *old = screen->windows;
        screen->windows = nullptr;
        while (old) {
            HdWindow *next = old->next;
            std::free(old);
            old = next;
        }
        // One cell gives state 0, more give 2.
        screen->st = m_cells.size() == 1 ? 0 : 2;
        // With a 48 grid and a screen from 0 to 1920 the unit is 40: a cell at column 24 spanning
        // 24 runs from 960 to 1920.
        const double unitX = (screen->x2 - screen->x1) / m_grid;
        const double unitY = (screen->y2 - screen->y1) / m_grid;
        HdWindow **link = &screen->windows;
        for (CChildFrame *c : qAsConst(m_cells)) {
            auto *w = static_cast<HdWindow *>(std::calloc(1, sizeof(HdWindow)));
            // If an allocation fails the list ends with the windows linked so far.
            if (!w)
                break;
            int r, col, rs, cs;
            c->gridRect(r, col, rs, cs);
            w->id = uint32_t(c->windowId());
            w->num = uint32_t(c->windowId());
            w->x1 = screen->x1 + col * unitX;
            w->y1 = screen->y1 + r * unitY;
            w->x2 = w->x1 + cs * unitX;
            w->y2 = w->y1 + rs * unitY;
            *link = w;
            link = &w->next;
        }
    });
    // Without the screen nothing is saved and -1 is returned.
    if (found < 0)
        return -1;
    const QString id = m_matrixDeviceId;
    // The lambda captures by reference, which holds because the call is awaited here.
    return awaitDecoderCall(id, [&] { return registry->SaveWindowConfig(id); });
}

void CScreenFrame::updateWindowTexts(const HdWindowStateNode *first)
{
    for (const HdWindowStateNode *n = first; n; n = n->next) {
        if (CChildFrame *c = findWindow(int(n->window))) {
            // The resolution field need not end in a NUL: its length is bounded by the field size.
            // Windows with no cell are skipped.
            c->setSecondText(QString::fromLatin1(n->resolution, int(qstrnlen(n->resolution, sizeof n->resolution))));
            c->update();
        }
    }
}

void CScreenFrame::clearSelection()
{
    for (CChildFrame *c : qAsConst(m_selected))
        c->setSelected(false);
    m_selected.clear();
}

void CScreenFrame::selectByRect(const QPointF &current)
{
    m_currentPoint = current;
    int left = int(qMin(m_pressPoint.x(), current.x()));
    int right = int(qMax(m_pressPoint.x(), current.x()));
    int top = int(qMin(m_pressPoint.y(), current.y()));
    int bottom = int(qMax(m_pressPoint.y(), current.y()));
    bool grown = true;
    // Growing the rectangle can make it touch further cells, so it grows until a pass adds
    // nothing; hidden cells are left out.
    while (grown) {
        grown = false;
        for (CChildFrame *c : qAsConst(m_cells)) {
            if (c->isHidden())
                continue;
            const QRect g = c->geometry();
            if (!touches(g, left, top, right, bottom))
                continue;
            if (g.left() < left || g.right() > right || g.top() < top || g.bottom() > bottom) {
                left = qMin(left, g.left());
                right = qMax(right, g.right());
                top = qMin(top, g.top());
                bottom = qMax(bottom, g.bottom());
                grown = true;
            }
        }
    }
    const QRect band(left, top, right - left, bottom - top);
    for (CChildFrame *c : qAsConst(m_cells)) {
        const bool hit = !c->isHidden() && touches(c->geometry(), band.left(), band.top(), band.right(), band.bottom());
        c->setSelected(hit);
        if (hit && !m_selected.contains(c))
            m_selected.append(c);
        else if (!hit)
            m_selected.removeAll(c);
    }
    // A merge needs at least two cells, so a drag over one cell selects none.
    if (m_selected.size() == 1)
        clearSelection();
    update();
}

void CScreenFrame::mousePressEvent(QMouseEvent *event)
{
    // The drag rectangle is drawn only after a move sets the current point.
    m_pressPoint = event->localPos();
    clearSelection();
    m_dragging = true;
}

void CScreenFrame::mouseMoveEvent(QMouseEvent *event)
{
    // Only view mode 0 selects, and only while a button is held.
    if (event->buttons() == Qt::NoButton || m_viewMode != 0)
        return;
    selectByRect(event->localPos());
}

void CScreenFrame::mouseReleaseEvent(QMouseEvent *)
{
    m_dragging = false;
    m_currentPoint = QPointF(0, 0);
    update();
}

void CScreenFrame::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    // A current point with x or y at 0 counts as unset, as the release resets it; a drag that
    // reaches the frame's edge at 0 draws no rectangle.
    if (!m_dragging || m_maximised || m_currentPoint.x() == 0 || m_currentPoint.y() == 0)
        return;
    QPainter painter(this);
    painter.setPen(QColor(255, 0, 0));
    painter.drawRect(int(m_pressPoint.x()), int(m_pressPoint.y()), int(m_currentPoint.x() - m_pressPoint.x()),
                     int(m_currentPoint.y() - m_pressPoint.y()));
}
