#include "sidebar.h"

#include <QAction>
#include <QPainter>
#include <QPropertyAnimation>

#include "ccolorcontrolwidget.h"
#include "cptzctrlpanel.h"

namespace {
SideBar *g_sideBar = nullptr;
CColorControlWidget *g_colorPanel = nullptr;
CPtzCtrlPanel *g_ptzPanel = nullptr;
constexpr int kRowHeight = 60;
constexpr int kExpandedWidth = 40;
constexpr int kCollapsedWidth = 12;
} // namespace

SideBar::SideBar(QWidget *parent)
    : QFrame(parent, Qt::FramelessWindowHint | Qt::Tool)
{
    setObjectName(QStringLiteral("SideBar"));
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowOpacity(0.9);
    m_fade = new QPropertyAnimation(this, "fader");
    m_fade->setParent(nullptr);
    m_fade->setDuration(1000);
    m_fade->setEndValue(0.0f);
    connect(m_fade, SIGNAL(finished()), this, SLOT(onAnimationFinished()));
    if (!g_colorPanel)
        g_colorPanel = new CColorControlWidget(this);
    if (!g_ptzPanel)
        g_ptzPanel = new CPtzCtrlPanel(this);
}

SideBar::~SideBar()
{
    delete m_fade;
    if (g_sideBar == this) {
        g_sideBar = nullptr;
        g_colorPanel = nullptr;
        g_ptzPanel = nullptr;
    }
}

SideBar *SideBar::instance() { return g_sideBar; }
CColorControlWidget *SideBar::colorPanel() { return g_colorPanel; }
CPtzCtrlPanel *SideBar::ptzPanel() { return g_ptzPanel; }

SideBar *SideBar::create()
{
    if (!g_sideBar)
        g_sideBar = new SideBar(nullptr);
    return g_sideBar;
}

void SideBar::attachTo(QWidget *w)
{
    raise();
    if (w != m_anchor)
        m_anchor = w;
}

void SideBar::updatePosition()
{
    if (!m_anchor)
        return;
    const QSize s = sizeHint();
    const QPoint topRight = m_anchor->mapToGlobal(QPoint(m_anchor->width(), 0));
    setGeometry(topRight.x() - s.width(), topRight.y() + (m_anchor->height() - s.height()) / 2, s.width(),
                s.height());
}

void SideBar::setCollapsed(bool collapse, bool animated)
{
    if (collapse == m_collapsed)
        return;
    m_collapsed = collapse;
    if (animated && collapse) {
        m_fade->stop();
        m_fade->start();
    } else {
        setFader(1.0f);
    }
    updatePosition();
}

void SideBar::setPinned(bool pin)
{
    if (pin == m_pinned)
        return;
    m_pinned = pin;
    show();
}

bool SideBar::isCollapsed() const
{
    return m_pinned ? false : m_collapsed;
}

void SideBar::setShowing(bool on)
{
    if (on == m_showing)
        return;
    m_showing = on;
    update();
}

QAction *SideBar::addAction(const QString &text, const QIcon &icon)
{
    auto *a = new QAction(icon, text, this);
    addAction(a);
    return a;
}

void SideBar::addAction(QAction *a)
{
    a->setCheckable(true);
    m_actions.append(a);
    update();
}

QAction *SideBar::actionAt(const QPoint &p) const
{
    const int row = p.y() / kRowHeight;
    if (p.y() < 0 || row >= m_actions.size())
        return nullptr;
    return m_actions.at(row);
}

void SideBar::setFader(float f)
{
    m_fader = f;
    update();
}

QSize SideBar::sizeHint() const
{
    const int h = int(m_actions.size()) * kRowHeight;
    if (isCollapsed())
        return QSize(kCollapsedWidth, m_anchor && m_anchor->height() < h ? m_anchor->height() : h);
    return QSize(kExpandedWidth, h);
}

QSize SideBar::minimumSizeHint() const
{
    return sizeHint();
}

void SideBar::onAnimationFinished(bool)
{
    updatePosition();
}

void SideBar::onColorContral(bool bShow)
{
    if (g_colorPanel)
        g_colorPanel->setVisible(bShow);
}

void SideBar::onPTZContral(bool bShow)
{
    if (g_ptzPanel)
        g_ptzPanel->setVisible(bShow);
}

void SideBar::paintEvent(QPaintEvent *)
{
    if (!m_showing)
        return;
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, int(m_fader * 200)));
}
