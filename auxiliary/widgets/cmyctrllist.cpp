/*
 * A scrolling list of checkable entries, kept in three places that must stay in step. The content
 * widget's layout shows them, m_items gives their order and indexes, and an exclusive button group
 * decides which one is checked. The current entry is read from the group's checked button, while
 * m_current caches its index so the old entry can be unchecked. Clicking an entry's close cross
 * emits close, which removeItem turns into removeItemAt. There, receivers of preItemRemove may
 * veto; otherwise the entry is detached, deleted later and reported, and another entry is made
 * current.
 */
#include "cmyctrllist.h"

#include "auxwidgetimages.h"

#include <QButtonGroup>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// Transparent entries with left-aligned text indented 22 pixels, and a background picture with
// white text when hovered or checked.
const char kItemStyle[] =
    "QToolButton{border:0px;background:rgba(255,255,255,0);text-align:left;padding-left:22px;}"
    "QToolButton:hover,:checked{background-image:url(:/resources/images/button_blue_100X25.png);"
    "color:white;}";
}

CMyListItem::CMyListItem(const QString &text, QWidget *parent)
    : CMyToolButton(text, parent)
{
    setUp();
    setMaximumWidth(209);
    setFixedHeight(26);
}

CMyListItem::CMyListItem(QWidget *parent)
    : CMyToolButton(QString(), parent)
{
    setUp();
}

void CMyListItem::setUp()
{
    initAuxWidgetImages();
    setCheckable(true);
    // Mouse tracking lets mouseMoveEvent see moves with no button pressed, so the cross lights up
    // on hover.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet(QString::fromLatin1(kItemStyle));
}

void CMyListItem::setData(int key, const QVariant &value)
{
    m_data.insert(key, value);
}

QVariant CMyListItem::data(int key) const
{
    return m_data.value(key);
}

void CMyListItem::mousePressEvent(QMouseEvent *event)
{
    // A press on the cross is kept from the base button, so it neither toggles nor clicks the
    // entry.
    if (m_closeRect.contains(event->pos())) {
        m_pressed = true;
        update(m_closeRect);
        return;
    }
    CMyToolButton::mousePressEvent(event);
}

void CMyListItem::mouseReleaseEvent(QMouseEvent *event)
{
    // The entry closes only if the pointer is still on the cross at release; moving off it first
    // cancels the close.
    if (m_pressed && m_hovered) {
        emit close(this); // the receiver may destroy this item
        return;
    }
    m_pressed = false;
    CMyToolButton::mouseReleaseEvent(event);
}

void CMyListItem::mouseMoveEvent(QMouseEvent *event)
{
    m_hovered = m_closeRect.contains(event->pos());
    update();
}

void CMyListItem::leaveEvent(QEvent *event)
{
    // The mouse is off the cross once it leaves the entry: no highlight stays behind.
    if (m_hovered) {
        m_hovered = false;
        update(m_closeRect.adjusted(-3, -3, 2, 2));
    }
    CMyToolButton::leaveEvent(event);
}

void CMyListItem::paintEvent(QPaintEvent *event)
{
    CMyToolButton::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.save();
    // While pressed, the cross is drawn with a 2-pixel pen; save and restore keep that pen away
    // from the highlight that follows.
    if (m_pressed) {
        QPen pen = painter.pen();
        pen.setWidth(2);
        painter.setPen(pen);
    }
    painter.drawLine(m_closeRect.topLeft(), m_closeRect.bottomRight());
    painter.drawLine(m_closeRect.topRight(), m_closeRect.bottomLeft());
    painter.restore();
    if (m_hovered) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 190, 0, 70));
        // Example: at width 200 the cross is at (180,8), 10x10, and its highlight at (177,5),
        // 15x15.
        painter.drawRoundedRect(m_closeRect.adjusted(-3, -3, 2, 2), 3, 3);
    }
}

void CMyListItem::resizeEvent(QResizeEvent *event)
{
    CMyToolButton::resizeEvent(event);
    // In a 26-pixel-high entry this leaves 8 pixels above and below the cross.
    m_closeRect = QRect(width() - 20, 8, 10, 10);
}

CMyCtrlList::CMyCtrlList(QWidget *parent)
    : QScrollArea(parent)
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("widget"));
    content->setStyleSheet(QStringLiteral("QWidget#widget{background:rgba(255,255,255,0);}"));
    setWidget(content);
    setWidgetResizable(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setStyleSheet(QStringLiteral("QScrollArea{border:1px solid #cccccc;}"));

    m_layout = new QVBoxLayout(content);
    m_layout->setAlignment(Qt::AlignTop);
    // SetMinimumSize makes the content widget grow with its entries, so the scroll area scrolls
    // once they outgrow it.
    m_layout->setSizeConstraint(QLayout::SetMinimumSize);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(1);

    m_group = new QButtonGroup(this);
    // With an exclusive group, checking one entry unchecks the others, so currentItem can read the
    // current entry from the group.
    m_group->setExclusive(true);
    connect(m_group, &QButtonGroup::idClicked, this, &CMyCtrlList::buttonClicked);
}

CMyCtrlList::~CMyCtrlList() = default;

CMyListItem *CMyCtrlList::addItem(const QString &text)
{
    auto *item = new CMyListItem(text, this);
    addItem(item);
    return item;
}

int CMyCtrlList::addItem(CMyListItem *item)
{
    if (!item)
        return -1;
    // addButton without an id assigns one automatically, and buttonClicked maps that id back to
    // the entry.
    m_layout->addWidget(item);
    m_items.append(item);
    m_group->addButton(item);
    connect(item, &CMyListItem::close, this, &CMyCtrlList::removeItem);
    return m_items.size() - 1;
}

void CMyCtrlList::detach(CMyListItem *item)
{
    m_layout->removeWidget(item);
    m_group->removeButton(item);
    disconnect(item, &CMyListItem::close, this, &CMyCtrlList::removeItem);
}

void CMyCtrlList::afterRemoval(int index, bool wasCurrent)
{
    if (wasCurrent)
        emit currentItemRemoved(index);
}

void CMyCtrlList::removeItemAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    bool accept = true;
    emit preItemRemove(index, &accept);
    if (!accept)
        return;
    CMyListItem *item = m_items.at(index);
    // The current entry is read before detach, because detach takes the entry out of the group
    // that currentItem asks.
    CMyListItem *current = currentItem();
    const bool wasCurrent = current == item;
    detach(item);
    m_items.removeAt(index);
    // The item may be the sender of close(): it goes once the signal has returned.
    item->hide();
    item->deleteLater();
    afterRemoval(index, wasCurrent);
    emit itemRemoved(index);
    // Example: entries A B C D with C current. Removing B keeps C current, now at index 1;
    // removing C instead makes D current at index 2.
    setCurrentIndex(nextCurrent(index, wasCurrent ? nullptr : current));
}

int CMyCtrlList::nextCurrent(int removedIndex, CMyListItem *current) const
{
    // Another entry that was current stays current (at its new place); the removed current
    // entry's place goes to the entry after it, or to the new last one.
    if (current && m_items.contains(current))
        return m_items.indexOf(current);
    // Removing the current last entry of A B C makes B current. If the list is now empty,
    // setCurrentIndex reports no current entry whatever this returns.
    return removedIndex < m_items.size() ? removedIndex : removedIndex - 1;
}

void CMyCtrlList::removeItem(CMyListItem *item)
{
    const int index = m_items.indexOf(item);
    if (index >= 0)
        removeItemAt(index);
}

CMyListItem *CMyCtrlList::takeItem(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    CMyListItem *item = m_items.takeAt(index);
    detach(item);
    item->hide();
    // The stored index follows the current entry to its new place (none when it was taken).
    m_current = currentIndex();
    return item;
}

int CMyCtrlList::erase(int index)
{
    if (index < 0 || index >= m_items.size())
        return index;
    CMyListItem *item = m_items.at(index);
    CMyListItem *current = currentItem();
    const bool wasCurrent = current == item;
    detach(item);
    m_items.removeAt(index);
    item->hide();
    afterRemoval(index, wasCurrent);
    // Unlike removeItemAt, this has no veto, no itemRemoved and no deletion.
    setCurrentIndex(nextCurrent(index, wasCurrent ? nullptr : current));
    return index;
}

void CMyCtrlList::clear()
{
    // Iterates over a copy after emptying m_items; entries are deleted at once, not later, and no
    // signals are sent.
    const QList<CMyListItem *> items = m_items;
    m_items.clear();
    for (CMyListItem *item : items) {
        detach(item);
        delete item;
    }
    m_current = -1;
}

void CMyCtrlList::setCurrentIndex(int index)
{
    if (m_items.isEmpty()) {
        emit currentItemChanged(static_cast<CMyListItem *>(nullptr));
        emit currentItemChanged(-1);
        return;
    }
    // Out-of-range indexes are clamped: with three entries, -1 becomes 0 and 7 becomes 2. Both
    // signals are sent even when the index is unchanged.
    index = qBound(0, index, m_items.size() - 1);
    if (m_current >= 0 && m_current < m_items.size())
        m_items.at(m_current)->setChecked(false);
    CMyListItem *item = m_items.at(index);
    item->setChecked(true);
    m_current = index;
    emit currentItemChanged(item);
    emit currentItemChanged(index);
}

void CMyCtrlList::setCurrentItem(CMyListItem *item, bool notify)
{
    // The entry need not belong to this list, in which case m_current becomes -1. A null entry
    // changes nothing but is still reported when notify is set.
    if (item) {
        if (m_current >= 0 && m_current < m_items.size())
            m_items.at(m_current)->setChecked(false);
        item->setChecked(true);
        m_current = currentIndex();
    }
    if (notify) {
        emit currentItemChanged(item);
        emit currentItemChanged(m_current);
    }
}

CMyListItem *CMyCtrlList::currentItem() const
{
    return qobject_cast<CMyListItem *>(m_group->checkedButton());
}

int CMyCtrlList::currentIndex() const
{
    return m_items.indexOf(currentItem());
}

CMyListItem *CMyCtrlList::item(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

int CMyCtrlList::indexOf(QWidget *widget) const
{
    // addItem refuses null entries, so any widget that is not an entry gives -1.
    return m_items.indexOf(qobject_cast<CMyListItem *>(widget));
}

void CMyCtrlList::buttonClicked(int id)
{
    auto *item = qobject_cast<CMyListItem *>(m_group->button(id));
    const int index = m_items.indexOf(item);
    // A click on the current entry, or on a button not in m_items, is ignored.
    if (index < 0 || index == m_current)
        return;
    emit itemClicked(item);
    emit itemClicked(index);
    setCurrentIndex(index);
}
