/*
 * Keeps an ordered list of the model rows whose box in one column is ticked, using persistent
 * indexes and following the model's change, insert, remove, reset and layout signals. An optional
 * accepts filter limits which rows count, and an optional limit caps how many rows may be ticked.
 * An optional key names each row, and the place of that name in m_order keeps tick order across
 * resets and re-inserts. Ticks beyond the limit are undone through the model and reported by
 * toggled or refused.
 */
#include "checkedrows.h"

#include "modalseam.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QKeyEvent>

#include <algorithm>

CheckedRows::CheckedRows(QAbstractItemModel *model, QObject *parent, int column)
    : QObject(parent)
    , m_model(model)
    , m_column(column)
{
    connect(model, &QAbstractItemModel::dataChanged, this, &CheckedRows::onDataChanged);
    connect(model, &QAbstractItemModel::rowsInserted, this, &CheckedRows::onRowsInserted);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &CheckedRows::prune);
    connect(model, &QAbstractItemModel::modelReset, this, &CheckedRows::rescan);
    connect(model, &QAbstractItemModel::layoutChanged, this, &CheckedRows::prune);
    rescan();
}

void CheckedRows::setAccepts(std::function<bool(const QModelIndex &)> accepts)
{
    m_accepts = std::move(accepts);
    rescan();
}

// There is no rescan here, so ticks already over a new limit stay until they are unticked.
void CheckedRows::setLimit(std::function<int()> limit)
{
    m_limit = std::move(limit);
}

void CheckedRows::setKey(std::function<QString(const QModelIndex &)> key)
{
    m_key = std::move(key);
    m_order.clear();
    for (const QModelIndex &i : rows())
        m_order << keyOf(i);
}

QString CheckedRows::keyOf(const QModelIndex &index) const
{
    return m_key ? m_key(index) : QString();
}

void CheckedRows::place(const QModelIndex &index)
{
    const QString key = keyOf(index);
    // A new key or an empty key goes to the end, and an empty key is never added to m_order.
    const int at = key.isEmpty() ? -1 : m_order.indexOf(key);
    if (at < 0) {
        if (!key.isEmpty())
            m_order << key;
        m_rows << index;
        return;
    }
    // A known key is inserted after every row that ranks before it, and rows whose key is unknown
    // rank -1, so they are passed over too. With m_order [a,b,c] and rows [a,c], placing b stops
    // at c and gives [a,b,c].
    int r = 0;
    while (r < m_rows.size() && m_order.indexOf(keyOf(m_rows.at(r))) < at)
        ++r;
    m_rows.insert(r, index);
}

void CheckedRows::tickWithSpace(QAbstractItemView *view)
{
    if (!view || m_spaceViews.contains(view))
        return;
    m_spaceViews << view;
    view->installEventFilter(this);
    connect(view, &QObject::destroyed, this, [this, view] { m_spaceViews.removeAll(view); });
}

bool CheckedRows::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto *view = qobject_cast<QAbstractItemView *>(watched);
    const auto *key = static_cast<QKeyEvent *>(event);
    // Only Space or Select with no modifier other than keypad, on a registered view of this model,
    // is handled; a key press in the check column itself goes on to the view.
    if (!view || !m_spaceViews.contains(view) || view->model() != m_model
        || (key->key() != Qt::Key_Space && key->key() != Qt::Key_Select)
        || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return QObject::eventFilter(watched, event);
    const QModelIndex current = view->currentIndex();
    if (!current.isValid() || current.column() == m_column)
        return QObject::eventFilter(watched, event);
    const QModelIndex box = current.sibling(current.row(), m_column);
    const Qt::ItemFlags flags = m_model->flags(box);
    if (!(flags & Qt::ItemIsUserCheckable) || !(flags & Qt::ItemIsEnabled))
        return QObject::eventFilter(watched, event);
    // The toggle goes through the model, so the dataChanged it raises updates the list through
    // take, and the key press is consumed.
    m_model->setData(box, isChecked(box) ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    return true;
}

QList<QModelIndex> CheckedRows::rows() const
{
    QList<QModelIndex> out;
    for (const QPersistentModelIndex &i : m_rows)
        if (i.isValid())
            out << i;
    return out;
}

void CheckedRows::prune()
{
    for (int i = m_rows.size() - 1; i >= 0; --i)
        if (!m_rows.at(i).isValid())
            m_rows.removeAt(i);
}

bool CheckedRows::isChecked(const QModelIndex &index) const
{
    return index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

void CheckedRows::uncheckAll()
{
    // The list is cleared before unchecking, so the dataChanged raised by each setData finds the
    // row already gone, and each row is reported only once.
    const QList<QPersistentModelIndex> ticked = m_rows;
    m_rows.clear();
    m_order.clear();
    for (const QPersistentModelIndex &i : ticked)
        if (i.isValid()) {
            m_model->setData(i, Qt::Unchecked, Qt::CheckStateRole);
            emit toggled(i, false);
        }
}

void CheckedRows::rescan()
{
    m_rows.clear();
    scan(QModelIndex(), 0, m_model->rowCount() - 1);
    // Rows ticked before keep their tick order; rows met for the first time follow.
    if (m_key) {
        // Rows whose key is known sort by its position, and the others get m_order.size() and keep
        // their scan order after them. With m_order [b,a] and a scan of [a,c,b], the result is
        // [b,a,c], and m_order is rebuilt from it, which drops keys that are no longer ticked.
        auto rank = [this](const QPersistentModelIndex &i) {
            const int at = m_order.indexOf(keyOf(i));
            return at < 0 ? m_order.size() : at;
        };
        std::stable_sort(m_rows.begin(), m_rows.end(),
                         [&rank](const QPersistentModelIndex &a, const QPersistentModelIndex &b) { return rank(a) < rank(b); });
        m_order.clear();
        for (const QPersistentModelIndex &i : qAsConst(m_rows))
            m_order << keyOf(i);
    }
}

void CheckedRows::scan(const QModelIndex &parent, int first, int last)
{
    for (int r = first; r <= last; ++r) {
        const QModelIndex index = m_model->index(r, m_column, parent);
        if (!index.isValid())
            continue;
        if (isChecked(index) && (!m_accepts || m_accepts(index)))
            m_rows << index;
        // Children are found under the column-0 sibling and are walked even when this row is not
        // ticked or is rejected.
        const QModelIndex head = index.sibling(r, 0);
        if (m_model->rowCount(head) > 0)
            scan(head, 0, m_model->rowCount(head) - 1);
    }
}

void CheckedRows::onRowsInserted(const QModelIndex &parent, int first, int last)
{
    // Rows that come in ticked (a filter showing them again, a row filled before it is added).
    QList<QPersistentModelIndex> before = m_rows;
    m_rows.clear();
    scan(parent, first, last);
    const QList<QPersistentModelIndex> added = m_rows;
    m_rows = before;
    prune();
    // A row that comes back ticked (the organisation sent again) after other ticks filled the
    // limit is cleared: the ticks made since stand.
    const int limit = m_limit ? m_limit() : 0;
    for (const QPersistentModelIndex &i : added) {
        if (m_rows.contains(i))
            continue;
        // The count grows as rows are placed. With a limit of 3, two existing ticks and two rows
        // arriving ticked, the first arrival is placed and the second is unchecked. Rows placed
        // here emit no toggled.
        if (limit <= 0 || m_rows.size() < limit) {
            place(i);
            continue;
        }
        m_order.removeAll(keyOf(i));
        m_model->setData(i, Qt::Unchecked, Qt::CheckStateRole);
        emit toggled(i, false);
    }
}

void CheckedRows::onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QVector<int> &roles)
{
    // An empty role list means any role may have changed.
    if (!topLeft.isValid() || (!roles.isEmpty() && !roles.contains(Qt::CheckStateRole)))
        return;
    if (m_column < topLeft.column() || m_column > bottomRight.column())
        return;
    for (int r = topLeft.row(); r <= bottomRight.row(); ++r)
        take(topLeft.sibling(r, m_column));
}

void CheckedRows::take(const QModelIndex &index)
{
    if (!index.isValid() || (m_accepts && !m_accepts(index)))
        return;
    // Pruning first makes the limit count only live rows.
    prune();
    const bool checked = isChecked(index);
    const int at = m_rows.indexOf(QPersistentModelIndex(index));
    if (at >= 0) {
        if (!checked) {
            m_rows.removeAt(at);
            m_order.removeAll(keyOf(index));
            emit toggled(index, false);
        }
        return;
    }
    if (!checked)
        return;
    const QString key = keyOf(index);
    const int limit = m_limit ? m_limit() : 0;
    if (limit <= 0 || m_rows.size() < limit) {
        m_rows << index;
        if (!key.isEmpty()) {
            m_order.removeAll(key);
            m_order << key;
        }
        emit toggled(index, true);
        return;
    }
    if (limit == 1) {
        // With a limit of 1, the new row replaces the old one before the old one is unchecked, so
        // the nested dataChanged for the old row finds it gone and take returns early.
        const QPersistentModelIndex earlier = m_rows.first();
        m_rows[0] = index;
        m_order.clear();
        if (!key.isEmpty())
            m_order << key;
        if (earlier.isValid()) {
            m_model->setData(earlier, Qt::Unchecked, Qt::CheckStateRole);
            emit toggled(earlier, false);
        }
        emit toggled(index, true);
        return;
    }
    // Unchecking the new row triggers a nested take that finds it unlisted and unchecked, so only
    // refused reports it.
    m_model->setData(index, Qt::Unchecked, Qt::CheckStateRole);
    // The box its owner tells it with stands once the model's change is over, told once: an
    // organisation that came in while it stood inside the change freed rows the view and the
    // model's other watchers go on reading.
    const ModalSeam::Hold boxes;
    emit refused(index);
}
