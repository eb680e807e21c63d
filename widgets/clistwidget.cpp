#include "clistwidget.h"

#include "cinitlanguage.h"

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
    s.setHeight(18);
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
    if (row >= 0 && row < topLevelItemCount())
        delete takeTopLevelItem(row);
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

void CListWidget::setCurrentRow(int row)
{
    if (QTreeWidgetItem *item = (row >= 0 ? topLevelItem(row) : nullptr)) {
        const QModelIndex previous = m_current;
        clearSelection();
        m_current = QTreeWidget::indexFromItem(item, 0);
        // The view's own current index follows, so Enter and Delete act on this row and the
        // view scrolls to it.
        selectionModel()->setCurrentIndex(m_current, QItemSelectionModel::ClearAndSelect
                                                         | QItemSelectionModel::Rows);
        scrollTo(currentIndex(), QAbstractItemView::EnsureVisible);
        emit currentRowChanged(QModelIndex(m_current), previous);
        emit currentRowChanged(row, previous.isValid() ? previous.row() : -1);
        return;
    }
    if (row == -1) {
        // No row is current any more: a later setCurrentItemText must not rename the old one.
        const QModelIndex previous = m_current;
        m_current = QPersistentModelIndex();
        clearSelection();
        emit currentRowChanged(QModelIndex(), previous);
        emit currentRowChanged(-1, previous.isValid() ? previous.row() : -1);
    }
}

void CListWidget::activateItem(const QModelIndex &index)
{
    selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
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
    if (index.column() != 0)
        return;
    const QModelIndex previous = m_current;
    if (index == previous || isFixedRow(index))
        return;
    emit currentRowChanged(index, previous);
    emit currentRowChanged(index.row(), previous.isValid() ? previous.row() : -1);
    m_current = index;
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
