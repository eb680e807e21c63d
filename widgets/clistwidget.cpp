#include "clistwidget.h"
#include "textroom.h"

#include "cinitlanguage.h"
#include "doubleclickguard.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>

CListDelegate::CListDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QString CListDelegate::closeIconPath(bool selected)
{
    return CInitLanguage::instance()->skinPath()
        + (selected ? QStringLiteral("/icon/closebutton.png")
                    : QStringLiteral("/icon/darkclosebutton.png"));
}

void CListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const
{
    const bool hovered = option.state & QStyle::State_MouseOver;
    if (hovered) {
        if (!(QApplication::mouseButtons() & Qt::LeftButton))
            m_pressed = QPersistentModelIndex();
        painter->fillRect(option.rect, index == QModelIndex(m_pressed) ? option.palette.dark()
                                                                       : option.palette.alternateBase());
    }
    QStyledItemDelegate::paint(painter, option, index);
    const QModelIndex first = index.sibling(index.row(), 0);
    if (first.data(CListWidget::FixedRowRole).toUInt() != 0 || index.column() != m_closeColumn
        || !hovered)
        return;
    const QIcon icon(closeIconPath(option.state & QStyle::State_Selected));
    const int side = option.rect.height();
    const QRect square(option.rect.right() + 1 - side, option.rect.top(), side, side);
    icon.paint(painter, square, Qt::AlignRight | Qt::AlignVCenter, QIcon::Normal, QIcon::Off);
}

QSize CListDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    // 18 px rows, taller as far as the letters are (120 or 144 DPI).
    s.setHeight(option.widget ? fontScaled(option.widget, 18) : 18);
    return s;
}

CListWidget::CListWidget(QWidget *parent)
    : QTreeWidget(parent)
    , m_delegate(new CListDelegate(this))
{
    setColumnCount(2);
    viewport()->setAttribute(Qt::WA_Hover);
    setItemDelegate(m_delegate);
    setIndentation(0);
    setTextElideMode(Qt::ElideMiddle);
    // A name cut to the row ends in an ellipsis and shows whole as the row's tip.
    tipCutTexts(this);
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setHeaderHidden(true);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::Stretch);
    header()->setSectionResizeMode(1, QHeaderView::Fixed);
    header()->resizeSection(1, 16);
    setContextMenuPolicy(Qt::CustomContextMenu);
    installEventFilter(this);
    setUniformRowHeights(true);
    connect(this, &QAbstractItemView::clicked, this, &CListWidget::handleClicked);
    connect(this, &QAbstractItemView::pressed, this, &CListWidget::handlePressed);
    connect(this, &QAbstractItemView::doubleClicked, this, &CListWidget::handleDoubleClicked);
    // A double-click on a close mark closes the row under its first press only.
    DoubleClickGuard::install(this, [this](const QModelIndex &at) {
        return at.isValid() && at.column() == m_delegate->closeColumn() && !isFixedRow(at);
    });
    // Every row goes (clear()): no row is current any more.
    connect(model(), &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        if (m_current.isValid())
            changeCurrent(QModelIndex());
    });
}

CListWidget::~CListWidget()
{
    // The rows go with the model after this: nobody is told of it.
    disconnect(model(), nullptr, this, nullptr);
}

QTreeWidgetItem *CListWidget::addItem(const QString &text, const QVariant &value)
{
    auto *item = new QTreeWidgetItem(this);
    item->setText(0, text);
    item->setData(0, ValueRole, value);
    return item;
}

void CListWidget::removeRow(const QModelIndex &index)
{
    const int row = index.row();
    const bool wasCurrent = m_current.isValid() && m_current.row() == row;
    if (row >= 0 && row < topLevelItemCount()) {
        // The row that takes the place becomes current below, not the one the view picks.
        m_removing = true;
        delete takeTopLevelItem(row);
        m_removing = false;
    }
    // Another row went (or none): the current row stays current and highlighted, wherever it
    // moved.
    if (!wasCurrent) {
        showCurrent();
        return;
    }
    const int n = topLevelItemCount();
    if (n == 0)
        setCurrentRow(-1);
    else
        setCurrentRow(qBound(0, row, n - 1));
}

QModelIndex CListWidget::indexFromItem(const QTreeWidgetItem *item, int column) const
{
    return QTreeWidget::indexFromItem(item, column);
}

bool CListWidget::isFixedRow(const QModelIndex &index)
{
    return index.sibling(index.row(), 0).data(FixedRowRole).toUInt() != 0;
}

void CListWidget::setCurrentItemText(const QString &text)
{
    if (!m_current.isValid())
        return;
    if (QTreeWidgetItem *item = itemFromIndex(m_current))
        item->setText(0, text);
}

void CListWidget::showCurrent()
{
    m_syncing = true;
    if (m_current.isValid()) {
        selectionModel()->setCurrentIndex(m_current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
        // No row is current: none is highlighted, and Enter and Delete act on none.
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
    }
    m_syncing = false;
}

void CListWidget::changeCurrent(const QModelIndex &row, bool always)
{
    const QModelIndex previous = m_current;
    m_current = row;
    showCurrent();
    if (row == previous && !always)
        return;
    emit currentRowChanged(row, previous);
    emit currentRowChanged(row.isValid() ? row.row() : -1, previous.isValid() ? previous.row() : -1);
}

void CListWidget::setCurrentRow(int row)
{
    if (QTreeWidgetItem *item = (row >= 0 ? topLevelItem(row) : nullptr)) {
        const QModelIndex index = QTreeWidget::indexFromItem(item, 0);
        // A fixed row is never current: asked for one, no row is.
        changeCurrent(isFixedRow(index) ? QModelIndex() : index, true);
        scrollTo(currentIndex(), QAbstractItemView::EnsureVisible);
        return;
    }
    if (row == -1)
        changeCurrent(QModelIndex(), true);
}

void CListWidget::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTreeWidget::currentChanged(current, previous);
    if (m_syncing || m_removing)
        return;
    if (m_focusing && !m_current.isValid()) {
        // Taking the focus chooses no row: the keys or the mouse do.
        showCurrent();
        return;
    }
    const QModelIndex row = current.isValid() ? current.sibling(current.row(), 0) : QModelIndex();
    // A press on a fixed row or on a close mark leaves the current row, and its highlight, as
    // they are.
    if (row.isValid() && (isFixedRow(row) || current.column() != 0)) {
        showCurrent();
        return;
    }
    changeCurrent(row);
}

QItemSelectionModel::SelectionFlags CListWidget::selectionCommand(const QModelIndex &index, const QEvent *event) const
{
    if (index.isValid() && (isFixedRow(index) || index.column() != 0))
        return QItemSelectionModel::NoUpdate;
    const QItemSelectionModel::SelectionFlags command = QTreeWidget::selectionCommand(index, event);
    // Control-click on the highlighted row would take the highlight off the current row.
    if (command & QItemSelectionModel::Deselect)
        return QItemSelectionModel::NoUpdate;
    return command;
}

void CListWidget::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    // The current row removed by the owner: no row is current, rather than a neighbour the
    // owner did not choose (it may be removing that one too).
    if (!m_removing && m_current.isValid() && !parent.isValid() && m_current.row() >= start && m_current.row() <= end)
        changeCurrent(QModelIndex());
    QTreeWidget::rowsAboutToBeRemoved(parent, start, end);
}

QModelIndex CListWidget::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex to = QTreeWidget::moveCursor(cursorAction, modifiers);
    if (!to.isValid() || !isFixedRow(to))
        return to;
    // The keys stop at the nearest row that can be current, on the way back from a fixed row.
    const int from = currentIndex().isValid() ? currentIndex().row() : -1;
    const int step = to.row() > from ? -1 : 1;
    for (int r = to.row() + step; r >= 0 && r < topLevelItemCount(); r += step) {
        const QModelIndex candidate = model()->index(r, 0);
        if (!isFixedRow(candidate))
            return candidate;
        if (r == from)
            break;
    }
    return currentIndex();
}

void CListWidget::focusInEvent(QFocusEvent *event)
{
    m_focusing = true;
    QTreeWidget::focusInEvent(event);
    m_focusing = false;
}

void CListWidget::activateItem(const QModelIndex &index)
{
    const QModelIndex row = index.isValid() ? index.sibling(index.row(), 0) : QModelIndex();
    if (row.isValid() && !isFixedRow(row))
        changeCurrent(row);
    emit activted(index);
}

void CListWidget::closeItem(const QModelIndex &index)
{
    emit closed(index);
}

void CListWidget::handleClicked(const QModelIndex &index)
{
    if (index.column() == m_delegate->closeColumn()) {
        closeItem(index);
        const QPoint global = QCursor::pos();
        QMouseEvent move(QEvent::MouseMove, viewport()->mapFromGlobal(global), global,
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &move);
        return;
    }
    // Column 0: the press made the row current already.
    if (index.column() == 0 && !isFixedRow(index))
        changeCurrent(index);
}

void CListWidget::handlePressed(const QModelIndex &index)
{
    if (index.column() == 0)
        activateItem(index);
    else if (index.column() == m_delegate->closeColumn())
        m_delegate->setPressedIndex(index);
}

void CListWidget::handleDoubleClicked(const QModelIndex &)
{
}

bool CListWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        const QModelIndex cur = currentIndex();
        // A key of the numeric keypad is the same key: only real modifiers stop it.
        if (cur.isValid() && (ke->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            switch (ke->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                activateItem(cur);
                return true;
            case Qt::Key_Delete:
            case Qt::Key_Backspace:
                closeItem(cur);
                return false;
            default:
                break;
            }
        }
    }
    return QTreeWidget::eventFilter(watched, event);
}
