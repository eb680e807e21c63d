#include "ctabletree.h"

#include <QApplication>
#include <QCursor>
#include <QDropEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>

#include "cinitlanguage.h"
#include "currentrowfollower.h"
#include "doubleclickguard.h"
#include "textroom.h"

CTableTreeDelegate::CTableTreeDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

void CTableTreeDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const bool closable = index.sibling(index.row(), 0).data(CTableTree::ClosableRole).toUInt() != 0;
    const bool hovered = option.state & QStyle::State_MouseOver;
    if (closable && hovered)
        painter->fillRect(option.rect, option.palette.alternateBase());
    QStyledItemDelegate::paint(painter, option, index);
    if (closable && (hovered || m_markShown) && index.column() == closeColumn()) {
        const bool selected = option.state & QStyle::State_Selected;
        const QIcon icon(CInitLanguage::instance()->skinPath()
                         + (selected || m_markShown ? QStringLiteral("/icon/closebutton.png")
                                                    : QStringLiteral("/icon/darkclosebutton.png")));
        const int h = option.rect.height();
        // A mark always shown stands at the column's start: a stretched last column may reach
        // past the view.
        const QRect square(m_markShown ? option.rect.left() + 2 : option.rect.right() + 1 - h, option.rect.top(), h, h);
        icon.paint(painter, square, (m_markShown ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter, QIcon::Normal,
                   QIcon::Off);
    }
    painter->save();
    QPen pen = painter->pen();
    pen.setColor(Qt::gray);
    painter->setPen(pen);
    painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    painter->restore();
}

QSize CTableTreeDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // 18 px for the letters of a 96 DPI screen, higher as they draw larger (120 or 144 DPI).
    size.setHeight(option.widget ? fontScaled(option.widget, 18) : 18);
    return size;
}

CTableTree::CTableTree(QWidget *parent)
    : QTreeWidget(parent)
{
    QFont f = font();
    f.setPointSize(9);
    header()->setFont(f);
    setFont(f);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    viewport()->setAttribute(Qt::WA_Hover);
    setTextElideMode(Qt::ElideMiddle);
    setFrameStyle(0);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    header()->setStretchLastSection(false);
    header()->setDefaultAlignment(Qt::AlignCenter);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setUniformRowHeights(true);
    setItemDelegate(new CTableTreeDelegate(this));
    connect(this, &QTreeWidget::clicked, this, &CTableTree::handleClicked);
    // The highlighted row is the current row, which the owners' editors change: also when the
    // keyboard focus makes the first row current, or a control-click would take the highlight off.
    new CurrentRowFollower(this);
    // A double-click on a close mark closes the row under its first press only.
    DoubleClickGuard::install(this, [](const QModelIndex &at) {
        return at.isValid() && at.column() == CloseColumn && at.sibling(at.row(), 0).data(ClosableRole).toInt() != 0;
    });
    // A name its column cuts shows whole as the cell's tool tip.
    tipCutTexts(this);
}

int CTableTree::closeMarkSide() const
{
    return fontScaled(this, 18);
}

void CTableTree::setCloseMarkShown(bool shown)
{
    if (auto *d = qobject_cast<CTableTreeDelegate *>(itemDelegate()))
        d->setCloseMarkShown(shown);
    viewport()->update();
}

void CTableTree::setHeaders(const QStringList &labels, int column)
{
    setHeaderLabels(labels);
    if (column < 0 || column >= labels.size())
        return;
    setColumnWidths({100, 200, 200, 150, 75});
    header()->setSectionResizeMode(columnCount() - 1, QHeaderView::Fixed);
    header()->setStretchLastSection(true);
}

void CTableTree::setColumnWidths(const QList<int> &widths)
{
    header()->ensurePolished();
    for (int i = 0; i < widths.size() && i < columnCount(); ++i)
        setColumnWidth(i, qMax(fontScaled(this, widths.at(i)), header()->sectionSizeHint(i)));
}

QTreeWidgetItem *CTableTree::addItem(const QStringList &texts, const QVariant &value)
{
    auto *item = new QTreeWidgetItem(texts);
    item->setData(0, ValueRole, value);
    addTopLevelItem(item);
    return item;
}

void CTableTree::setSharedColumns(const QList<int> &columns, int lastWidth)
{
    m_shared = columns;
    m_lastWidth = lastWidth;
    m_formWidths.clear();
    for (int c = 0; c + 1 < columnCount(); ++c)
        m_formWidths << columnWidth(c);
    shareRoom();
}

void CTableTree::shareRoom()
{
    const int last = columnCount() - 1;
    if (m_shared.isEmpty() || last < 0)
        return;
    // The other columns at their form's widths; where the view is too narrow for those and the
    // shared titles, as wide as their titles and texts need.
    int titles = 0;
    for (int c : qAsConst(m_shared))
        titles += header()->sectionSizeHint(c);
    int form = m_lastWidth;
    for (int c = 0; c < last; ++c)
        if (!m_shared.contains(c) && !isColumnHidden(c))
            form += m_formWidths.value(c, columnWidth(c));
    const bool narrow = form + titles > viewport()->width();
    // Never narrower than every column's title and text, beside a vertical scroll bar too.
    int least = m_lastWidth + titles + 2 * frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    for (int c = 0; c < last; ++c)
        if (!m_shared.contains(c) && !isColumnHidden(c))
            least += qMax(header()->sectionSizeHint(c), sizeHintForColumn(c));
    if (minimumWidth() < least)
        setMinimumWidth(least);
    int fixed = m_lastWidth;
    for (int c = 0; c < last; ++c) {
        if (m_shared.contains(c) || isColumnHidden(c))
            continue;
        const int width = narrow ? qMax(header()->sectionSizeHint(c), sizeHintForColumn(c)) : m_formWidths.value(c, columnWidth(c));
        if (width != columnWidth(c))
            setColumnWidth(c, width);
        fixed += width;
    }
    // Each its title's width, and an even share of what is left; the last shared column takes
    // what rounding left.
    const int extra = qMax(0, viewport()->width() - fixed - titles);
    int left = extra;
    for (int i = 0; i < m_shared.size(); ++i) {
        const int c = m_shared.at(i);
        if (c < 0 || c >= last)
            continue;
        const int share = i + 1 == m_shared.size() ? left : extra / m_shared.size();
        left -= share;
        setColumnWidth(c, header()->sectionSizeHint(c) + share);
    }
}

void CTableTree::resizeEvent(QResizeEvent *event)
{
    QTreeWidget::resizeEvent(event);
    shareRoom();
}

void CTableTree::setItemVisible(int row, bool visible)
{
    QTreeWidgetItem *item = topLevelItem(row);
    if (!item)
        return;
    item->setHidden(!visible);
    if (visible)
        return;
    // A hidden row is no current row (nor a row under it): the next shown row takes its place,
    // else the last shown one above, else none.
    bool inside = false;
    for (QTreeWidgetItem *c = currentItem(); c && !inside; c = c->parent())
        inside = c == item;
    if (!inside)
        return;
    QTreeWidgetItem *shown = nullptr;
    for (int r = row + 1; r < topLevelItemCount() && !shown; ++r)
        if (!topLevelItem(r)->isHidden())
            shown = topLevelItem(r);
    for (int r = row - 1; r >= 0 && !shown; --r)
        if (!topLevelItem(r)->isHidden())
            shown = topLevelItem(r);
    if (shown)
        setCurrentItem(shown);
    else
        setCurrentIndex(QModelIndex());
}

int CTableTree::clearItems()
{
    int count = 0;
    while (QTreeWidgetItem *item = takeTopLevelItem(0)) {
        delete item;
        ++count;
    }
    return count;
}

void CTableTree::handleClicked(const QModelIndex &index)
{
    if (index.column() != CloseColumn)
        return;
    if (index.sibling(index.row(), 0).data(ClosableRole).toInt() != 0)
        emit closed(itemFromIndex(index));
    // The hover state follows at once, also when the owner removed the row.
    const QPoint global = QCursor::pos();
    QMouseEvent move(QEvent::MouseMove, viewport()->mapFromGlobal(global), global, Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(viewport(), &move);
}

void CTableTree::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    const int across = horizontalScrollBar()->value();
    QTreeWidget::scrollTo(index, hint);
    horizontalScrollBar()->setValue(across);
}

bool CTableTree::remove(QTreeWidgetItem *)
{
    return true;
}

void CTableTree::dragEnterEvent(QDragEnterEvent *event)
{
    event->ignore();
}

void CTableTree::dragMoveEvent(QDragMoveEvent *event)
{
    event->ignore();
}

void CTableTree::dropEvent(QDropEvent *event)
{
    event->ignore();
}

void CTableTree::drawRow(QPainter *painter, const QStyleOptionViewItem &options, const QModelIndex &index) const
{
    QTreeWidget::drawRow(painter, options, index);
    painter->save();
    const QColor grid = QColor::fromRgb(QRgb(style()->styleHint(QStyle::SH_Table_GridLineColor, &options, this)));
    painter->setPen(QPen(grid, 1));
    painter->drawLine(options.rect.left(), options.rect.bottom(), options.rect.right(), options.rect.bottom());
    painter->restore();
}
