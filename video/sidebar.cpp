/*
 * Keeps one shared side bar of checkable rows (PTZ first, colour second) on the right edge of one
 * video surface at a time. It also places the two shared panels those rows open. create() makes
 * the bar, and attachTo() makes it a child of a surface, moves it and puts event filters on the
 * surface and its ancestors up to the window, so that moving, resizing, showing, hiding or
 * reparenting any of them places the panels again. The bar is shown only when setVisible asked for
 * it, the pointer has entered and it stands on its anchor. Leaving fades it and then collapses it
 * to a narrow strip.
 */
#include "sidebar.h"

#include <QAction>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPropertyAnimation>

#include "ccolorcontrolwidget.h"
#include "cinitlanguage.h"
#include "skincolors.h"
#include "cptzctrlpanel.h"

namespace {
// The one bar create() hands out; the destructor clears it so a later create() makes a new one.
SideBar *g_sideBar = nullptr;
// A panel lives in the window of the surface it is shown on; should that window take it along,
// the pointer clears rather than dangles.
QPointer<CColorControlWidget> g_colorPanel;
QPointer<CPtzCtrlPanel> g_ptzPanel;
// paintEvent splits each row into a 40-pixel icon area and a 15-pixel text line below it.
constexpr int kRowHeight = 60;
constexpr int kExpandedWidth = 40;
// Collapsed, only the arrow icon is drawn, so the strip needs no more width.
constexpr int kCollapsedWidth = 12;
// How long the fade from full opacity to transparent runs before the bar collapses.
constexpr int kFadeMs = 1000;

// Room left and right of the widest row text.
constexpr int kTextMargin = 5;

// Used both to measure in expandedWidth and to paint, so the measured width matches the drawn
// text.
QFont rowFont(const QFont &base)
{
    QFont f = base;
    f.setFamily(QStringLiteral("Helvetica Neue"));
    return f;
}

QColor grey(int v, int alpha)
{
    return QColor(v, v, v, alpha);
}
} // namespace

// The panels are made only when none exist, so every bar shares them. Their events come to this
// bar so that an operator's close can uncheck the row. The PTZ row is added first and the colour
// row second; placePanels and eventFilter rely on that order.
SideBar::SideBar(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("SideBar"));
    // Without a QObject parent: the bar keeps it for its own life and deletes it itself.
    m_fade = new QPropertyAnimation;
    m_fade->setTargetObject(this);
    m_fade->setPropertyName("fader");
    m_fade->setDuration(kFadeMs);
    m_fade->setEndValue(0.0f);
    connect(m_fade, SIGNAL(finished()), this, SLOT(onAnimationFinished()));

    // With no rows yet this size has zero height; updatePosition sizes the bar again when it is
    // attached.
    resize(sizeHint());
    setMouseTracking(true);
    // A window of its own over the surface's native video frame; it paints itself opaquely,
    // since nothing below it can show through without a compositor.
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);

    if (!g_colorPanel) {
        g_colorPanel = new CColorControlWidget(this);
        g_colorPanel->installEventFilter(this);
        g_colorPanel->hide();
    }
    if (!g_ptzPanel) {
        g_ptzPanel = new CPtzCtrlPanel(this);
        g_ptzPanel->installEventFilter(this);
        g_ptzPanel->hide();
    }

    CInitLanguage *lang = CInitLanguage::instance();
    QAction *ptz = addAction(lang->translate(QStringLiteral("Title.PTZ")), QIcon());
    connect(ptz, SIGNAL(toggled(bool)), this, SLOT(onPTZContral(bool)));
    QAction *color = addAction(lang->translate(QStringLiteral("Title.ColorTitle")), QIcon());
    connect(color, SIGNAL(toggled(bool)), this, SLOT(onColorContral(bool)));
}

// The fade targets this bar, so it is stopped before it is deleted. Filters are taken off the
// anchors that still exist, and shared panels that still have this bar as parent stop being handed
// out.
SideBar::~SideBar()
{
    m_fade->stop();
    delete m_fade;
    for (const QPointer<QWidget> &w : qAsConst(m_tracked))
        if (w)
            w->removeEventFilter(this);
    if (g_colorPanel && g_colorPanel->parent() == this)
        g_colorPanel = nullptr;
    if (g_ptzPanel && g_ptzPanel->parent() == this)
        g_ptzPanel = nullptr;
    if (g_sideBar == this)
        g_sideBar = nullptr;
}

SideBar *SideBar::instance() { return g_sideBar; }
CColorControlWidget *SideBar::colorPanel() { return g_colorPanel; }
CPtzCtrlPanel *SideBar::ptzPanel() { return g_ptzPanel; }

// Made without a parent; attachTo gives it one.
SideBar *SideBar::create()
{
    if (!g_sideBar)
        g_sideBar = new SideBar(nullptr);
    return g_sideBar;
}

// m_reparenting makes a setVisible reached while the parent changes leave m_inUse and the panels
// alone. raise() runs even for the same anchor, so the bar stays above its siblings.
void SideBar::attachTo(QWidget *w)
{
    if (w != m_anchor) {
        m_anchor = w;
        // Standing on the surface as its child, the bar goes away with its page or window.
        m_reparenting = true;
        setParent(w);
        m_reparenting = false;
        if (w)
            updatePosition();
        applyVisibility();
        trackAnchor();
        placePanels();
        emit anchorChanged(w);
    }
    raise();
}

// The QPointer list skips widgets already destroyed when the filters are taken off. The chain
// stops at the first window, since the panels live in that window.
void SideBar::trackAnchor()
{
    for (const QPointer<QWidget> &w : qAsConst(m_tracked))
        if (w)
            w->removeEventFilter(this);
    m_tracked.clear();
    for (QWidget *w = m_anchor; w; w = w->parentWidget()) {
        w->installEventFilter(this);
        m_tracked.append(w);
        if (w->isWindow())
            break;
    }
}

// A host exists only while the bar is a child of its anchor. Example: anchor 800x600, two rows
// (height 120), expanded width 40 gives (760, 240) in the anchor, mapped into the window; the PTZ
// panel goes to its left and the colour panel 60 pixels lower.
void SideBar::placePanels()
{
    // The panels stand in the window of the surface the bar stands on, left of where the
    // expanded bar is, so that the bar's collapsing does not move them.
    QWidget *host = m_anchor && parentWidget() == m_anchor ? m_anchor->window() : nullptr;
    const bool seen = host && m_inUse && m_anchor->isVisibleTo(host);
    QPoint barTopLeft;
    if (host) {
        const int h = int(m_actions.size()) * kRowHeight;
        const QPoint inAnchor(qMax(0, m_anchor->width() - expandedWidth()), qMax(0, m_anchor->height() - h) / 2);
        barTopLeft = m_anchor->mapTo(host, inAnchor);
    }
    placePanel(g_ptzPanel, m_ptzOpen && seen, host, barTopLeft);
    placePanel(g_colorPanel, m_colorOpen && seen, host, barTopLeft + QPoint(0, kRowHeight));
}

// With no host the panel goes back under the bar and hides. m_placingPanels makes eventFilter
// ignore the hide and show this causes.
void SideBar::placePanel(QWidget *panel, bool open, QWidget *host, QPoint barTopLeft)
{
    if (!panel)
        return;
    m_placingPanels = true;
    QWidget *owner = host ? host : this;
    if (panel->parentWidget() != owner) {
        panel->setParent(owner);
        if (host) // over the native video frames of the window
            panel->setAttribute(Qt::WA_NativeWindow);
    }
    if (open) {
        // Example: bar left at 760 and a panel 200 wide gives x 560. The position is then clamped
        // into the host; a panel wider than the host lands at 0.
        QPoint p(barTopLeft.x() - panel->width(), barTopLeft.y());
        p.setX(qMax(0, qMin(p.x(), host->width() - panel->width())));
        p.setY(qMax(0, qMin(p.y(), host->height() - panel->height())));
        panel->move(p);
        panel->show();
    } else {
        panel->hide();
    }
    // Last among the window's children: above the video, and taken out before the surfaces
    // when the window goes.
    panel->raise();
    m_placingPanels = false;
}

// m_inUse records what was asked; applyVisibility adds the other conditions.
void SideBar::setVisible(bool visible)
{
    if (!m_reparenting)
        m_inUse = visible;
    applyVisibility();
    if (!m_reparenting)
        placePanels();
}

void SideBar::applyVisibility()
{
    QFrame::setVisible(m_inUse && m_showing && m_anchor && parentWidget() == m_anchor);
}

// Right-aligned and vertically centred in the anchor, in global coordinates when the bar is not
// the anchor's child.
void SideBar::updatePosition()
{
    if (!m_anchor)
        return;
    const QSize s = sizeHint();
    resize(s);
    const int x = qMax(0, m_anchor->width() - s.width());
    const int y = qMax(0, m_anchor->height() - s.height()) / 2;
    const QPoint target = parentWidget() == m_anchor ? QPoint(x, y) : m_anchor->mapToGlobal(QPoint(x, y));
    if (pos() != target)
        move(target);
}

// A pinned bar always expands. An animated collapse only starts the fade; onAnimationFinished sets
// the flag once the fade ends. A collapse that is not animated stops the fade and restores full
// opacity before setting the flag.
void SideBar::setCollapsed(bool collapse, bool animated)
{
    if (m_pinned)
        collapse = false;
    if (collapse && m_collapsed)
        return;
    if (!animated) {
        m_fade->stop();
        setFader(1.0f);
    } else if (collapse) {
        // The flag changes when the fade has run out.
        m_fade->start();
        return;
    }
    m_collapsed = collapse;
    onAnimationFinished(false);
}

// show() goes through setVisible(true), so a pinned bar is also marked in use.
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
    applyVisibility();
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
    if (!a)
        return;
    // Each row is checkable: a press flips it, and for the first two rows the toggled signal opens
    // or closes their panel.
    a->setCheckable(true);
    m_actions.append(a);
    update();
}

// Centres the rows vertically. Example: two rows in height 200 give 100 - 60 = 40.
int SideBar::rowsTop(int height) const
{
    return height / 2 - (int(m_actions.size()) * kRowHeight) / 2;
}

// Null for points above or below the rows.
QAction *SideBar::actionAt(const QPoint &p) const
{
    int y = rowsTop(height());
    for (QAction *a : m_actions) {
        if (QRect(0, y, width(), kRowHeight).contains(p))
            return a;
        y += kRowHeight;
    }
    return nullptr;
}

void SideBar::setFader(float f)
{
    m_fader = f;
    update();
}

// Collapsed, the strip is no taller than the anchor when the anchor is shorter than the rows.
QSize SideBar::sizeHint() const
{
    const int h = int(m_actions.size()) * kRowHeight;
    if (isCollapsed())
        return QSize(kCollapsedWidth, m_anchor && m_anchor->height() < h ? m_anchor->height() : h);
    return QSize(expandedWidth(), h);
}

// Example: a row text 48 pixels wide needs 48 + 2 * 5 = 58, which beats 40.
int SideBar::expandedWidth() const
{
    // Wide enough for the widest row text under the skin's font, never narrower than 40.
    const QFontMetrics metrics(rowFont(font()));
    int w = kExpandedWidth;
    for (QAction *a : m_actions)
        w = qMax(w, metrics.horizontalAdvance(a->text()) + 2 * kTextMargin);
    return w;
}

QSize SideBar::minimumSizeHint() const
{
    return sizeHint();
}

// Called with bAuto false from setCollapsed, after the flag is set. Otherwise it collapses only if
// the fade ran all the way to 0, through one nested pass here. It then restores opacity and
// resizes and moves the bar for its new width.
void SideBar::onAnimationFinished(bool bAuto)
{
    if (bAuto)
        setCollapsed(m_fader == 0.0f, false);
    setFader(1.0f);
    resize(sizeHint());
    updatePosition();
    update();
}

void SideBar::onPTZContral(bool bShow)
{
    m_ptzOpen = bShow;
    placePanels();
}

void SideBar::onColorContral(bool bShow)
{
    m_colorOpen = bShow;
    placePanels();
}

// Moving over the bar expands it at once, entering starts painting and leaving fades it unless
// pinned.
bool SideBar::event(QEvent *e)
{
    switch (e->type()) {
    case QEvent::MouseMove:
        setCollapsed(false, false);
        return true;
    case QEvent::Enter:
        setShowing(true);
        return true;
    case QEvent::Leave:
        if (!m_pinned)
            setCollapsed(true, true);
        // Leaving across the right edge stops the painting at once.
        if (QCursor::pos().x() >= mapToGlobal(QPoint(width() - 1, 0)).x())
            setShowing(false);
        return true;
    default:
        return QFrame::event(e);
    }
}

// A panel hidden on its own (isHidden is true, unlike when its window hides) outside placePanels
// unchecks its row. setChecked(false) emits toggled, which runs placePanels with the panel closed.
bool SideBar::eventFilter(QObject *watched, QEvent *e)
{
    const QEvent::Type type = e->type();
    const bool isPanel = watched == g_ptzPanel || watched == g_colorPanel;
    if (isPanel && type == QEvent::Hide && !m_placingPanels
        && static_cast<QWidget *>(watched)->isHidden()) {
        // Closed by the operator (not hidden with its window or by the bar): the row clears.
        const int row = watched == g_ptzPanel ? 0 : 1;
        (row == 0 ? m_ptzOpen : m_colorOpen) = false;
        if (row < m_actions.size())
            m_actions.at(row)->setChecked(false);
    } else if (!isPanel && !m_placingPanels) {
        switch (type) {
        case QEvent::ParentChange:
            trackAnchor();
            placePanels();
            break;
        case QEvent::Move:
            if (static_cast<QWidget *>(watched)->isWindow())
                break; // the panels move with their window
            Q_FALLTHROUGH();
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            placePanels();
            break;
        default:
            break;
        }
    }
    return QFrame::eventFilter(watched, e);
}

// Flipping the check emits toggled first, so the panel opens or closes before itemPressed goes
// out.
void SideBar::mousePressEvent(QMouseEvent *e)
{
    if (QAction *a = actionAt(e->pos())) {
        a->setChecked(!a->isChecked());
        emit itemPressed(a);
    }
    update();
}

void SideBar::mouseReleaseEvent(QMouseEvent *e)
{
    if (QAction *a = actionAt(e->pos()))
        emit itemClicked(a);
    update();
}

// Alpha follows the fade: a fader of 0.5 gives 100 out of 200 for the fill, lines and texts.
// Collapsed, only the background and the arrow at mid-height are drawn.
void SideBar::paintEvent(QPaintEvent *event)
{
    if (!m_showing)
        return;
    QPainter p(this);
    p.fillRect(event->rect(), skinColor(SkinCtrlBack));
    if (isCollapsed()) {
        p.drawPixmap(QPoint(1, int(height() / 2.0)),
                     QPixmap(CInitLanguage::instance()->skinPath() + QStringLiteral("/icon/arrow_left.png")));
        return;
    }
    p.setFont(rowFont(p.font()));
    const int alpha = int(m_fader * 200);
    const QRect r = event->rect();
    const int W = r.width();
    const int H = r.height();
    // The skin's control colour under the rows, so that their light texts read.
    QColor back = skinColor(SkinCtrlBack);
    back.setAlpha(alpha);
    p.fillRect(r, back);
    p.setPen(grey(125, alpha));
    p.drawLine(r.topRight(), r.bottomRight());
    // The same centring as rowsTop, but taken from the height of the painted rectangle.
    int y = H / 2 - (int(m_actions.size()) * kRowHeight) / 2;
    for (int i = 0; i < m_actions.size(); ++i) {
        QAction *a = m_actions.at(i);
        const QRect row(0, y, W, kRowHeight);
        if (a->isChecked()) {
            p.fillRect(row, grey(19, alpha));
            p.setPen(grey(9, alpha));
            p.drawLine(row.topLeft(), row.topRight());
        }
        if (i == m_actions.size() - 1) {
            p.setPen(grey(15, alpha));
            p.drawLine(0, row.bottom() - 1, W, row.bottom() - 1);
            p.setPen(grey(55, alpha));
            p.drawLine(row.bottomLeft(), row.bottomRight());
        }
        if (!a->isChecked()) {
            p.setPen(grey(15, alpha));
            p.drawLine(row.topLeft(), row.topRight());
            p.setPen(grey(55, alpha));
            p.drawLine(0, row.top() + 1, W, row.top() + 1);
        }
        // The icon fills the top 40 pixels of the row, and the text sits in the 15 pixels below
        // it.
        a->icon().paint(&p, QRect(0, y, W, 40), Qt::AlignCenter, QIcon::Normal, QIcon::Off);
        p.setPen(a->isChecked() ? QColor(255, 255, 255, alpha) : QColor(217, 217, 217, alpha));
        p.drawText(QRect(0, y + 40, W, 15), Qt::AlignCenter, a->text());
        y += kRowHeight;
    }
}
