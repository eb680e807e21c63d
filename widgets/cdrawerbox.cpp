/*
 * Builds an accordion in which each header button sits in one vertical layout directly above its
 * page, and every page starts hidden. A left press on a header emits pressed, which the box routes
 * into setCurrentItem. In single-open mode that unchecks and hides the open header and page, then
 * checks and shows the new one; in multi-open mode each header toggles on its own.
 */
#include "cdrawerbox.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>

CDrawerBoxItem::CDrawerBoxItem(const QString &text, QWidget *page)
    : CMyToolButton(text, nullptr)
{
    setPageWidget(page);
    setAttribute(Qt::WA_Hover);
    setCheckable(true);
    setFixedHeight(25);
    setObjectName(QStringLiteral("DrawerBoxItem"));
    setStyleSheet(QStringLiteral("border-radius:0px;"));
}

void CDrawerBoxItem::paintEvent(QPaintEvent *)
{
    const QBrush &button = palette().button();
    // A solid button brush gives the base colour, and any other brush falls back to a light grey.
    // The header is drawn as a slight top-to-bottom gradient with a light top edge and a dark
    // bottom edge.
    const QColor base = button.style() == Qt::SolidPattern ? button.color() : QColor(230, 230, 230);
    QPainter p(this);
    const QRect r = rect();
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, base.lighter(102));
    g.setColorAt(1, base.darker(106));
    p.setPen(Qt::NoPen);
    p.fillRect(r, g);
    p.setPen(base.lighter(130));
    p.drawLine(r.topLeft(), r.topRight());
    p.setPen(base.darker(150));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    // The text is inset 18 pixels on the left and 4 on the right.
    const QRect textRect(r.left() + 18, r.top(), r.width() - 22, r.height());
    style()->drawItemText(&p, textRect, m_alignment, palette(), isEnabled(), text(), QPalette::ButtonText);
}

void CDrawerBoxItem::mousePressEvent(QMouseEvent *event)
{
    // The base handler is not called, so the button's own press handling is skipped and its check
    // state follows setCurrentItem.
    if (event->button() == Qt::LeftButton)
        emit pressed(this);
}

CDrawerBox::CDrawerBox(QWidget *parent)
    : QFrame(parent)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setAlignment(Qt::AlignTop);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

CDrawerBoxItem *CDrawerBox::addItem(const QString &text, QWidget *page)
{
    auto *item = new CDrawerBoxItem(text, page);
    addItem(item);
    return item;
}

void CDrawerBox::addItem(CDrawerBoxItem *item)
{
    if (!item)
        return;
    QWidget *page = item->pageWidget();
    item->setAlignment(m_itemAlignment);
    item->setPageWidget(page);
    m_layout->addWidget(item);
    m_items.append(item);
    if (page) {
        // The key is the item count after appending, which is the item's position plus one. The
        // page goes into the layout right after its header.
        m_pages.insert(m_items.size(), page);
        m_layout->addWidget(page);
        page->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        page->hide();
    }
    connect(item, &CDrawerBoxItem::pressed, this,
            static_cast<void (CDrawerBox::*)(CDrawerBoxItem *)>(&CDrawerBox::setCurrentItem));
}

void CDrawerBox::removeItem(CDrawerBoxItem *item)
{
    if (!item || !m_items.contains(item))
        return;
    m_layout->removeWidget(item);
    m_items.removeOne(item);
    if (QWidget *page = item->pageWidget()) {
        // The page stays the drawer's child, out of the layout and out of sight.
        m_layout->removeWidget(page);
        page->hide();
        for (auto it = m_pages.begin(); it != m_pages.end(); ++it) {
            if (it.value() == page) {
                m_pages.erase(it);
                break;
            }
        }
    }
    // Removing the open item leaves no item open. The header is deleted, but its page is not.
    if (m_currentItem == item) {
        m_currentItem = nullptr;
        m_currentPage = nullptr;
    }
    delete item;
}

int CDrawerBox::currentIndex() const
{
    return m_items.indexOf(m_currentItem);
}

void CDrawerBox::setAlignment(Qt::Alignment alignment)
{
    m_layout->setAlignment(alignment);
}

void CDrawerBox::setSizeConstraint(QLayout::SizeConstraint constraint)
{
    m_layout->setSizeConstraint(constraint);
}

QSize CDrawerBox::sizeHint() const
{
    return QSize(200, 200);
}

void CDrawerBox::setCurrentItem(int index)
{
    // An out-of-range index does nothing; a negative index unchecks the open header in single-open
    // mode.
    if (index >= 0) {
        if (index < m_items.size())
            setCurrentItem(m_items.at(index));
        return;
    }
    if (!m_multiOpen && m_currentItem)
        m_currentItem->setChecked(false);
}

void CDrawerBox::setCurrentItem(CDrawerBoxItem *item)
{
    if (!item)
        return;
    if (m_multiOpen) {
        // Multi-open mode toggles only this header and its page, and it emits no change signals.
        item->setChecked(!item->isChecked());
        if (QWidget *page = item->pageWidget())
            page->setVisible(item->isChecked());
        return;
    }
    // The changing signals carry the old item and its position, which are null and -1 when nothing
    // is open. Pressing the open header again unchecks and hides it, then reopens it, and both
    // pairs of signals are still emitted.
    emit currentItemChanging(m_currentItem);
    emit currentItemChanging(currentIndex());
    if (m_currentItem)
        m_currentItem->setChecked(false);
    if (m_currentPage)
        m_currentPage->hide();
    m_currentItem = item;
    const int pos = m_items.indexOf(item);
    // The page bound to the pressed header: keys in m_pages are not renumbered on removal.
    m_currentPage = item->pageWidget();
    item->setChecked(true);
    if (m_currentPage)
        m_currentPage->show();
    emit currentItemChanged(item);
    emit currentItemChanged(pos);
}
