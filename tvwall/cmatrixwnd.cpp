#include "cmatrixwnd.h"

#include <QGridLayout>
#include <QPainter>

#include "bramlin.h"
#include "cchildframe.h"
#include "cmatrixsdkconnect.h"
#include "cscreenframe.h"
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

bool CMatrixWnd::loadScreens()
{
    CMatrixSdkConnect *registry = CMatrixSdkConnect::instance();
    const HdCanvasCopy canvas = registry->GetWindowConfigCopy(m_deviceId);
    if (!canvas)
        return false;
    clearScreens();
    registry->UpdateWindowsState(m_deviceId);
    m_rows = canvas->rows;
    m_columns = canvas->cols;
    for (const HdScreen *s = canvas->screens; s; s = s->next) {
        auto *screen = new CScreenFrame(m_deviceId, this, int(s->id));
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
            m_layout->addWidget(m_screens.at(k), i, j, 1, 1);
            m_screens.at(k)->setScreenId(k + 1);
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
    CMatrixSdkConnect::instance()->DoubleClickWall(m_deviceId, m_current->screenId(), cell ? cell->windowId() : 0, on);
}

void CMatrixWnd::setMaximum(bool on)
{
    notifyWallZoom(on);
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
