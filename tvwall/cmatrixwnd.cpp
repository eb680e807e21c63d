#include "cmatrixwnd.h"

#include <QGridLayout>
#include <QPainter>
#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>

#include "bramlin.h"
#include "cchildframe.h"
#include "cmatrixsdkconnect.h"
#include "cscreenframe.h"
#include "cinitlanguage.h"
#include "decodercall.h"
#include "fancymessagebox.h"
#include "tvwalllog.h"

CMatrixWnd::CMatrixWnd(QWidget *parent)
    : QFrame(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_layout = new QGridLayout(this);
}

CMatrixWnd::~CMatrixWnd() = default;

void CMatrixWnd::clearScreens()
{
    m_current = nullptr;
    const QList<CScreenFrame *> old = m_screens;
    m_screens.clear();
    qDeleteAll(old);
}

void CMatrixWnd::clearWall()
{
    clearScreens();
    m_rows = 0;
    m_columns = 0;
    layoutScreens();
    update();
}

bool CMatrixWnd::loadScreens()
{
    // The wait for the decoder runs a local event loop that still delivers the worker's reports:
    // a read asked for then runs after the one under way, never inside it, where the older
    // answer of the read around it would come last and stay on show.
    if (m_loading) {
        m_reloadQueued = true;
        return true;
    }
    const QPointer<CMatrixWnd> self(this);
    m_loading = true;
    bool loaded = false;
    do {
        m_reloadQueued = false;
        loaded = loadScreensOnce();
    } while (self && m_reloadQueued);
    if (self)
        m_loading = false;
    return loaded;
}

bool CMatrixWnd::loadScreensOnce()
{
    CMatrixSdkConnect *registry = CMatrixSdkConnect::instance();
    // The decoder is read off the GUI thread; the wall keeps painting meanwhile.
    const QString id = m_deviceId;
    int deviceInfo = 0;
    const QPointer<CMatrixWnd> self(this);
    HdCanvasCopy canvas = awaitDecoderCall(id, [registry, &id, &deviceInfo] {
        HdCanvasCopy read = registry->GetWindowConfigCopy(id);
        if (read) {
            registry->UpdateWindowsState(id);
            deviceInfo = registry->GetDeviceInfo(id);
        }
        return read;
    });
    if (!canvas || !self)
        return false;
    clearScreens();
    // New screens show every window: nothing is enlarged over the wall any more.
    m_maximised = false;
    m_rows = canvas->rows;
    m_columns = canvas->cols;
    for (const HdScreen *s = canvas->screens; s; s = s->next) {
        auto *screen = new CScreenFrame(m_deviceId, this, int(s->id), deviceInfo);
        screen->setScreenId(int(s->id));
        m_screens.append(screen);
        screen->createWindows(s->windows, s, 2);
    }
    m_current = m_screens.value(0);
    if (registry->IsSingleScreen(m_deviceId))
        for (int i = 1; i < m_screens.size(); ++i)
            m_screens.at(i)->hide();
    layoutScreens();
    qCDebug(lcTvWall) << "wall of" << m_deviceId << m_rows << "x" << m_columns << "screens" << m_screens.size();
    return true;
}

void CMatrixWnd::layoutScreens()
{
    delete m_layout;
    m_layout = new QGridLayout(this);
    m_layout->setContentsMargins(2, 2, 2, 2);
    m_layout->setSpacing(1);
    for (int i = 0; i < m_rows; ++i) {
        for (int j = 0; j < m_columns; ++j) {
            const int k = j + i * m_columns;
            if (k >= m_screens.size())
                return;
            // A screen keeps the id the window file gives it: the decoder's commands and the
            // saved windows find their screen by it, also when screens were left out of the file.
            m_layout->addWidget(m_screens.at(k), i, j, 1, 1);
        }
    }
}

CChildFrame *CMatrixWnd::currentWindow() const
{
    return m_current ? m_current->currentChild() : nullptr;
}

CChildFrame *CMatrixWnd::findWindow(int number) const
{
    for (CScreenFrame *s : m_screens)
        if (CChildFrame *c = s->findWindow(number))
            return c;
    return nullptr;
}

void CMatrixWnd::onCurrentScreenChanged(CScreenFrame *screen)
{
    m_current = screen;
    emit ActiveWnd(screen ? screen->currentChild() : nullptr);
}

void CMatrixWnd::onShowModeChanged(bool on, CChildFrame *, CScreenFrame *screen)
{
    m_maximised = on;
    m_current = screen;
    setMaximum(on);
}

void CMatrixWnd::onScreenDoubleClicked(CScreenFrame *, bool)
{
}

void CMatrixWnd::onRemoveAllVideo()
{
}

void CMatrixWnd::notifyWallZoom(bool on)
{
    if (!m_current)
        return;
    CChildFrame *cell = m_current->currentChild();
    const QString id = m_deviceId;
    const int screen = m_current->screenId();
    const int window = cell ? cell->windowId() : 0;
    const QString failed = CInitLanguage::text(LANGKEY("Failed"));
    const QPointer<CMatrixWnd> self(this);
    const QPointer<CScreenFrame> target(m_current);
    const QPointer<CChildFrame> targetCell(cell);
    const quint64 asked = ++m_wallZoomAsked;
    queueDecoderCall(id, [=] {
        const bool done = CMatrixSdkConnect::instance()->DoubleClickWall(id, screen, window, on) == 0;
        if (!done)
            FancyMessageBox::showMessage(failed);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, target, targetCell, on, asked, done] {
                if (self)
                    self->wallZoomAnswered(target, targetCell, on, asked, done);
            },
            Qt::QueuedConnection);
    });
}

void CMatrixWnd::wallZoomAnswered(CScreenFrame *screen, CChildFrame *cell, bool on, quint64 asked, bool done)
{
    if (done) {
        m_decoderWallScreen = on ? screen : nullptr;
        m_decoderWallCell = on ? cell : nullptr;
    }
    // Taken, or the operator asked again since (that answer decides): nothing to undo.
    if (done || asked != m_wallZoomAsked)
        return;
    // The decoder kept its wall: the view goes back to showing what the decoder shows, which is
    // not the step before this one when that step was refused too.
    CScreenFrame *shown = m_decoderWallScreen && m_screens.contains(m_decoderWallScreen) ? m_decoderWallScreen.data()
                                                                                      : nullptr;
    CChildFrame *shownCell = shown ? m_decoderWallCell.data() : nullptr;
    if (!shown) {
        if (!m_maximised)
            return;
        if (CChildFrame *enlarged = m_current ? m_current->currentChild() : nullptr) {
            const QSignalBlocker quiet(enlarged->maximumButton());
            enlarged->maximumButton()->setChecked(false);
        }
        m_maximised = false;
        showMaximum(false);
        return;
    }
    // Enlarged already, or the window the decoder enlarged is no longer its screen's current
    // one: left as it is.
    if (m_maximised || !shownCell || shown->currentChild() != shownCell)
        return;
    m_current = shown;
    {
        const QSignalBlocker quiet(shownCell->maximumButton());
        shownCell->maximumButton()->setChecked(true);
    }
    m_maximised = true;
    showMaximum(true);
}

void CMatrixWnd::setMaximum(bool on)
{
    m_maximised = on;
    notifyWallZoom(on);
    showMaximum(on);
}

void CMatrixWnd::showMaximum(bool on)
{
    for (CScreenFrame *s : qAsConst(m_screens)) {
        if (s == m_current) {
            s->setShowMode(s->currentChild(), on);
        } else if (on) {
            if (s->isMaximum())
                s->showChild(s->currentChild(), false, false);
            s->hide();
        } else {
            s->show();
        }
    }
}

void CMatrixWnd::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(Qt::black);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    if (m_screens.isEmpty() && !m_notice.isEmpty()) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect().adjusted(10, 10, -10, -10), Qt::AlignCenter | Qt::TextWordWrap, m_notice);
    }
}

void CMatrixWnd::setNotice(const QString &text)
{
    m_notice = text;
    update();
}
