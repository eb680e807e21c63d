#include "cparalletabbar.h"

#include <QButtonGroup>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include "doubleclickguard.h"
#include "skinlook.h"
#include "videotypes.h"

CParalleButton::CParalleButton(QWidget *parent)
    : QToolButton(parent)
{
    QFont f = font();
    f.setPointSize(12);
    f.setFamily(QStringLiteral("Helvetica Neue"));
    setFont(f);
    setFocusPolicy(Qt::NoFocus);
}

QPolygon CParalleButton::shape() const
{
    const int w = width();
    const int h = height();
    return QPolygon({QPoint(slant(), 0), QPoint(0, h), QPoint(w - slant(), h), QPoint(w, 0)});
}

void CParalleButton::setTabText(const QString &text)
{
    setText(text);
    fitToHeight(height());
}

void CParalleButton::fitToHeight(int h)
{
    const QFontMetrics fm(font());
    const int extra = h - fm.height();
    if (extra >= 0)
        resize(fm.horizontalAdvance(text()) + extra + 25, h);
}

void CParalleButton::resizeTab(int w, int h)
{
    if (h == height())
        resize(w, h);
    else
        fitToHeight(h);
}

void CParalleButton::resizeEvent(QResizeEvent *e)
{
    QToolButton::resizeEvent(e);
    setMask(QRegion(shape(), Qt::OddEvenFill));
}

void CParalleButton::paintEvent(QPaintEvent *e)
{
    QToolButton::paintEvent(e);
    QPainter p(this);
    p.setPen(QColor(Qt::gray));
    p.drawLine(slant(), 0, 0, height());
}

void CParalleButton::mouseReleaseEvent(QMouseEvent *e)
{
    QToolButton::mouseReleaseEvent(e);
    if (e->button() == Qt::RightButton)
        emit RClicked(m_index);
}

CParalleTabBar::CParalleTabBar(QWidget *parent)
    : QFrame(parent)
{
    videoshared::initResources();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    m_close = new QToolButton(this);
    m_close->setFixedSize(17, 16);
    m_close->setIcon(closeMarkIcon(style()));
    // No padding: a skin's button padding would leave the small buttons no room for their icons.
    m_close->setStyleSheet(QStringLiteral(
        "QToolButton{border:0px; border-radius:0px; background:transparent; padding:0px;}"
        "QToolButton:hover,QToolButton:pressed{border:1px solid blue; background:rgba(82,89,210,160);}"));
    m_prev = new QToolButton(this);
    m_prev->setFixedWidth(15);
    m_prev->setIcon(QIcon(QStringLiteral(":/arrowLeft.png")));
    m_prev->setStyleSheet(QStringLiteral("border-radius:0px; padding:0px;"));
    m_prev->hide();
    m_next = new QToolButton(this);
    m_next->setFixedWidth(15);
    m_next->setIcon(QIcon(QStringLiteral(":/arrowRight.png")));
    m_next->setStyleSheet(QStringLiteral("border-radius:0px; padding:0px;"));
    m_next->hide();
    connect(m_group, SIGNAL(buttonClicked(int)), this, SIGNAL(clicked(int)));
    connect(m_close, SIGNAL(clicked()), this, SIGNAL(closedClicked()));
    // The next page comes under the mark: a double-click closes the page under its first press.
    DoubleClickGuard::install(m_close);
    connect(m_prev, SIGNAL(clicked()), this, SLOT(onPreOne()));
    connect(m_next, SIGNAL(clicked()), this, SLOT(onNxtOne()));
}

void CParalleTabBar::addTab(const QString &text)
{
    auto *b = new CParalleButton(this);
    b->setTabText(text);
    b->setCheckable(true);
    const int index = int(m_tabs.size());
    m_group->addButton(b, index);
    b->resizeTab(b->width(), height());
    b->move(m_nextX, 0);
    b->setTabIndex(index);
    m_tabs.append(b);
    // Shown where it fits the room: none stands under the arrows or the close mark.
    b->setVisible(index == m_first || fitsRoom(m_nextX, b));
    const int step = b->width() - CParalleButton::slant();
    m_total += step;
    m_nextX += step;
    m_close->raise();
    if (m_room < m_total) {
        m_prev->raise();
        m_next->raise();
        m_prev->show();
        m_next->show();
    }
    connect(b, SIGNAL(RClicked(int)), this, SIGNAL(RClicked(int)));
}

void CParalleTabBar::removeTab(int index)
{
    if (index < 0 || index >= m_tabs.size())
        return;
    CParalleButton *b = m_tabs.takeAt(index);
    const int step = b->width() - CParalleButton::slant();
    m_total -= step;
    m_nextX -= step;
    m_group->removeButton(b);
    delete b;
    if (m_first > m_tabs.size() - 1) {
        // The removed tab was the only one shown: the new last tab takes its place.
        m_first = qMax(0, int(m_tabs.size()) - 1);
        if (!m_tabs.isEmpty() && m_tabs.at(m_first)->isHidden()) {
            CParalleButton *last = m_tabs.at(m_first);
            m_nextX += last->width() - CParalleButton::slant();
            last->show();
            layoutTabs();
        }
    }
    while (m_room >= m_nextX) {
        onPreOne();
        if (m_room >= m_total) {
            m_prev->hide();
            m_next->hide();
            break;
        }
        if (m_first == 0)
            break;
    }
}

bool CParalleTabBar::setCurrentIndex(int index)
{
    if (index < 0 || index >= m_tabs.size())
        return false;
    m_tabs.at(index)->setChecked(true);
    m_close->setVisible(index != 0);
    // The current page's tab in sight: the close mark closes that page.
    while (index < m_first && m_first > 0)
        onPreOne();
    while (index > m_first && !m_tabs.at(index)->isVisibleTo(this) && m_room < m_nextX)
        onNxtOne();
    return true;
}

bool CParalleTabBar::fitsRoom(int x, const CParalleButton *tab) const
{
    return x + tab->width() - CParalleButton::slant() <= m_room;
}

void CParalleTabBar::onPreOne()
{
    if (m_first == 0)
        return;
    --m_first;
    CParalleButton *b = m_tabs.at(m_first);
    m_nextX += b->width() - CParalleButton::slant();
    b->show();
    layoutTabs();
}

void CParalleTabBar::onNxtOne()
{
    if (m_room >= m_nextX || m_first >= m_tabs.size() - 1)
        return;
    CParalleButton *b = m_tabs.at(m_first);
    b->hide();
    m_nextX -= b->width() - CParalleButton::slant();
    ++m_first;
    layoutTabs();
}

void CParalleTabBar::layoutTabs()
{
    int x = 0;
    for (int i = m_first; i < m_tabs.size(); ++i) {
        CParalleButton *b = m_tabs.at(i);
        b->move(x, 0);
        b->resizeTab(b->width(), height());
        // The first shown tab always; the others where they end within the room, clear of the
        // arrows and the close mark.
        b->setVisible(i == m_first || fitsRoom(x, b));
        x += b->width() - CParalleButton::slant();
    }
}

void CParalleTabBar::resizeEvent(QResizeEvent *e)
{
    QFrame::resizeEvent(e);
    m_room = width() - 70;
    // Room left by a wider bar goes to the tabs scrolled out at the left, so none of them is
    // left hidden with the arrows gone.
    while (m_first > 0 && m_nextX + m_tabs.at(m_first - 1)->width() - CParalleButton::slant() <= m_room) {
        --m_first;
        m_tabs.at(m_first)->show();
        m_nextX += m_tabs.at(m_first)->width() - CParalleButton::slant();
    }
    layoutTabs();
    const int cx = width() - m_close->width() - 6;
    m_close->move(cx, (height() - m_close->height()) / 2);
    m_prev->setFixedHeight(height());
    m_next->setFixedHeight(height());
    // Side by side, clear of each other and of the close mark.
    m_next->move(cx - m_next->width() - 2, 0);
    m_prev->move(m_next->x() - m_prev->width(), 0);
    const bool arrows = m_room < m_total;
    m_prev->setVisible(arrows);
    m_next->setVisible(arrows);
    if (arrows) {
        m_prev->raise();
        m_next->raise();
    }
}

CWndTabBar::CWndTabBar(QWidget *parent)
    : CParalleTabBar(parent)
{
    // 24 px, or a whole line of the tabs' font where that is higher (their 12 points on a screen
    // of 144 DPI): a tab fits itself to the bar's height only when its line fits in it.
    setFixedHeight(qMax(24, QFontMetrics(CParalleButton(this).font(), this).height()));
}
