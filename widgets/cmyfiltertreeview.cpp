#include "cmyfiltertreeview.h"

#include "cmyfilterproxymodel.h"
#include "currentrowfollower.h"
#include "textroom.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTimer>

#include <functional>

CMyFilterTreeView::CMyFilterTreeView(QWidget *parent)
    : QTreeView(parent)
    , m_proxy(new CMyFilterProxyModel(this))
    , m_namesWidthDue(new QTimer(this))
{
    QTreeView::setModel(m_proxy);
    // The highlighted row is the current row that the presses, Enter and the keys act on: also
    // where the keyboard focus makes the first row current or a control-click takes the highlight.
    m_rows = new CurrentRowFollower(this);
    // Measuring walks every row: once after a burst of changes (a loaded organisation inserts
    // row by row, states change often), never while hidden (screens measure when shown).
    m_namesWidthDue->setSingleShot(true);
    m_namesWidthDue->setInterval(0);
    connect(m_namesWidthDue, &QTimer::timeout, this, [this] {
        if (isVisible())
            emit namesWidthChanged(namesWidth());
    });
    auto due = [this] {
        if (isVisible() && !m_namesWidthDue->isActive())
            m_namesWidthDue->start();
    };
    connect(m_proxy, &QAbstractItemModel::rowsInserted, this, due);
    connect(m_proxy, &QAbstractItemModel::rowsRemoved, this, due);
    connect(m_proxy, &QAbstractItemModel::modelReset, this, due);
    connect(m_proxy, &QAbstractItemModel::layoutChanged, this, due);
    connect(m_proxy, &QAbstractItemModel::dataChanged, this, due);
    setHeaderHidden(true);
    setAutoScroll(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    QFont f = font();
    f.setPointSize(10);
    setFont(f);
    // Its one column is as wide as the tree: a longer name ends in an ellipsis at the tree's
    // edge and shows whole as its row's tip; nothing scrolls sideways.
    header()->setStretchLastSection(true);
    setTextElideMode(Qt::ElideRight);
    tipCutTexts(this);
    // A current row folded away with its branch would stay current, and highlighted, out of
    // sight (the keys and a right press below the rows would start from it): the folded row
    // takes its place.
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex &index) {
        for (QModelIndex p = currentIndex().parent(); p.isValid(); p = p.parent())
            if (p == index) {
                setCurrentIndex(index);
                return;
            }
    });
}

CMyFilterTreeView::~CMyFilterTreeView()
{
    // Nothing is followed while the view lets go of the proxy and the proxy goes.
    delete m_rows;
    // The view lets go of the proxy before the proxy goes.
    QTreeView::setModel(nullptr);
    delete m_proxy;
}

void CMyFilterTreeView::setModel(QAbstractItemModel *model)
{
    m_topRowsOpened.clear();
    m_proxy->setSourceModel(model);
}

QSize CMyFilterTreeView::sizeHint() const
{
    QSize s = QAbstractScrollArea::sizeHint();
    s.setWidth(200);
    return s;
}

int CMyFilterTreeView::namesWidth() const
{
    QAbstractItemModel *m = model();
    if (!m)
        return 0;
    QStyleOptionViewItem option;
    option.initFrom(this);
    option.font = font();
    const int small = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    option.decorationSize = iconSize().isValid() ? iconSize() : QSize(small, small);
    option.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
    int widest = 0;
    std::function<void(const QModelIndex &, int)> walk = [&](const QModelIndex &parent, int depth) {
        for (int r = 0; r < m->rowCount(parent); ++r) {
            const QModelIndex i = m->index(r, 0, parent);
            const int need = itemDelegate(i)->sizeHint(option, i).width();
            widest = qMax(widest, (depth + (rootIsDecorated() ? 1 : 0)) * indentation() + need + 4);
            walk(i, depth + 1);
        }
    };
    walk(rootIndex(), 0);
    return widest + 2 * frameWidth() + verticalScrollBar()->sizeHint().width() + 2;
}

void CMyFilterTreeView::patternChanged(const QString &pattern)
{
    // The operator's text as typed: brackets, dots and bars are characters of a name.
    m_proxy->setFilterRegExp(QRegExp(pattern, Qt::CaseInsensitive, QRegExp::FixedString));
}

void CMyFilterTreeView::searchActived(const QString &text)
{
    patternChanged(text);
    expandTopRows(true);
}

void CMyFilterTreeView::expand()
{
    expandTopRows(false);
}

namespace {
QPair<int, QString> nodeOf(const QModelIndex &index)
{
    return {CMyFilterProxyModel::nodeType(index), index.data(CMyFilterProxyModel::NodeIdRole).toString()};
}
} // namespace

void CMyFilterTreeView::expandTopRows(bool all)
{
    // A node no longer at the top is forgotten: when it comes back, it is new.
    QSet<QPair<int, QString>> present;
    if (const QAbstractItemModel *source = m_proxy->sourceModel())
        for (int i = 0; i < source->rowCount(); ++i)
            present.insert(nodeOf(source->index(i, 0)));
    m_topRowsOpened.intersect(present);
    QAbstractItemModel *m = model();
    const int n = m->rowCount();
    for (int i = 0; i < n; ++i) {
        const QModelIndex idx = m->index(i, 0);
        const QPair<int, QString> node = nodeOf(idx);
        // A row without an id cannot be known again: it is opened every time.
        const bool first = node.second.isEmpty() || !m_topRowsOpened.contains(node);
        if (!node.second.isEmpty())
            m_topRowsOpened.insert(node);
        if ((all || first) && !isExpanded(idx))
            QTreeView::expand(idx);
    }
}

void CMyFilterTreeView::expand(const QModelIndex &index)
{
    if (!index.isValid() || isExpanded(index))
        return;
    QTreeView::expand(index);
    QTreeView::collapse(index);
}

void CMyFilterTreeView::setHideAll(bool hide)
{
    m_proxy->setHideAll(hide);
    patternChanged(QString());
    expandTopRows(true);
}

void CMyFilterTreeView::setCurrentSourceIndex(const QModelIndex &sourceIndex, bool takeFocus)
{
    const QModelIndex idx = m_proxy->mapFromSource(sourceIndex);
    if (!idx.isValid())
        return;
    if (idx.parent().isValid())
        QTreeView::expand(idx.parent());
    setCurrentIndex(idx);
    scrollRowToTop(idx);
    if (takeFocus)
        setFocus(Qt::MouseFocusReason);
}

void CMyFilterTreeView::scrollRowToTop(const QModelIndex &index)
{
    if (index.model() != model() || index.row() < 0 || index.column() < 0)
        return;
    executeDelayedItemsLayout();
    updateGeometries();
    if (state() == NoState && itemsExpandable()) {
        for (QModelIndex p = index.parent(); p.isValid(); p = p.parent()) {
            if (!isExpanded(p))
                QTreeView::expand(p);
        }
    }
    // Position of the row among the visible rows.
    int pos = -1;
    {
        int i = 0;
        const QModelIndex target = index.sibling(index.row(), 0);
        for (QModelIndex r = model()->index(0, 0); r.isValid(); r = indexBelow(r), ++i) {
            if (r == target) {
                pos = i;
                break;
            }
        }
    }
    if (pos < 0)
        return;
    QScrollBar *vbar = verticalScrollBar();
    if (verticalScrollMode() == ScrollPerItem) {
        if (pos < vbar->value() || pos >= vbar->value() + vbar->pageStep())
            vbar->setValue(pos);
    } else {
        const QRect vr = visualRect(index);
        const QRect rect(columnViewportPosition(index.column()), vr.top(),
                         columnWidth(index.column()), vr.height());
        const QRect area = viewport()->rect();
        if (rect.isEmpty()) {
            // nothing to show
        } else if (area.contains(rect)) {
            viewport()->update(rect);
        } else if (rect.top() < area.top() || area.height() < rect.height()) {
            vbar->setValue(vbar->value() + rect.top());
        } else if (rect.bottom() > area.bottom()) {
            vbar->setValue(vbar->value() + rect.bottom() - area.height());
        }
    }
    int depth = 0;
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
        ++depth;
    horizontalScrollBar()->setValue(header()->sectionPosition(index.column())
                                    + indentation() * depth);
}

void CMyFilterTreeView::setMenuRow(const QModelIndex &row)
{
    const QModelIndex head = row.isValid() ? row.sibling(row.row(), 0) : QModelIndex();
    m_menuRow = head;
    m_menuNode = qMakePair(head.isValid() ? head.data(CMyFilterProxyModel::NodeTypeRole).toInt() : -1,
                           head.isValid() ? head.data(CMyFilterProxyModel::NodeIdRole).toString() : QString());
}

QModelIndex CMyFilterTreeView::menuRow() const
{
    auto isNode = [this](const QModelIndex &i) {
        return i.isValid() && i.data(CMyFilterProxyModel::NodeTypeRole).toInt() == m_menuNode.first
               && i.data(CMyFilterProxyModel::NodeIdRole).toString() == m_menuNode.second;
    };
    if (isNode(m_menuRow))
        return m_menuRow;
    if (m_menuNode.second.isEmpty() || !model() || model()->rowCount() == 0)
        return QModelIndex();
    const QModelIndexList found = model()->match(model()->index(0, 0), CMyFilterProxyModel::NodeIdRole,
                                                 m_menuNode.second, -1, Qt::MatchExactly | Qt::MatchRecursive);
    for (const QModelIndex &i : found)
        if (isNode(i))
            return i;
    return QModelIndex();
}

void CMyFilterTreeView::mousePressEvent(QMouseEvent *event)
{
    QTreeView::mousePressEvent(event);
    bool onRow = false;
    if (event->button() == Qt::RightButton) {
        // A press on a row's arrow leaves the current row where it was: the row pressed is the
        // one the menu is for, so it becomes the current, highlighted row first.
        const QModelIndex at = indexAt(event->pos());
        const QModelIndex row = at.isValid() ? at.sibling(at.row(), 0) : QModelIndex();
        const QModelIndex was = currentIndex();
        onRow = row.isValid() && (row.flags() & Qt::ItemIsEnabled);
        if (onRow && (!was.isValid() || was.sibling(was.row(), 0) != row))
            setCurrentIndex(row);
    }
    const QModelIndex cur = currentIndex();
    if (event->button() == Qt::RightButton) {
        // No row under the press (below the rows): no row's menu.
        if (onRow && cur.isValid())
            emit rightClicked(cur);
    } else if (event->button() == Qt::LeftButton) {
        if (cur.isValid())
            emit channelChanged(cur);
    }
}

void CMyFilterTreeView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTreeView::mouseDoubleClickEvent(event);
}
