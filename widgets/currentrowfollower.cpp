#include "currentrowfollower.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QMouseEvent>

CurrentRowFollower::CurrentRowFollower(QAbstractItemView *view)
    : QObject(view)
    , m_view(view)
{
    QItemSelectionModel *selection = view->selectionModel();
    connect(selection, &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { follow(current); });
    connect(selection, &QItemSelectionModel::selectionChanged, this, [this] { keepHighlight(); });
    // A reset tells the selection model nothing it passes on: no row is current afterwards.
    connect(view->model(), &QAbstractItemModel::modelAboutToBeReset, this, [this] { follow(QModelIndex()); });
    // Nor does the removal of a row above the current one in a tree (a device and its channels,
    // a filter hiding a whole branch): the current row is gone without a word.
    connect(view->model(), &QAbstractItemModel::rowsRemoved, this, [this] {
        if (m_told && !m_row.isValid())
            follow(m_view ? m_view->currentIndex() : QModelIndex());
    });
    // A view empties its own model after its view part is gone: from its destruction on, nothing
    // is followed and nothing told.
    connect(view, &QObject::destroyed, this, [this] { m_view = nullptr; });
    // The view tells a click after the press has made its row current: whether that row was
    // current already is taken at the press.
    m_viewport = view->viewport();
    m_viewport->installEventFilter(this);
    connect(view, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        const bool again = m_pressOnCurrent;
        m_pressOnCurrent = false;
        if (again && m_view && index.isValid() && index.sibling(index.row(), 0) == QModelIndex(m_row))
            emit currentRowClickedAgain(m_row);
    });
    m_row = view->currentIndex().isValid() ? view->currentIndex().sibling(view->currentIndex().row(), 0) : QModelIndex();
    m_told = m_row.isValid();
}

bool CurrentRowFollower::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && watched == m_viewport && m_view) {
        const auto *press = static_cast<QMouseEvent *>(event);
        const QModelIndex at = m_view->indexAt(press->pos());
        m_pressOnCurrent = press->button() == Qt::LeftButton && at.isValid() && m_row.isValid()
            && at.sibling(at.row(), 0) == QModelIndex(m_row);
    }
    return QObject::eventFilter(watched, event);
}

void CurrentRowFollower::follow(const QModelIndex &current)
{
    if (!m_view)
        return;
    const QModelIndex row = current.isValid() ? current.sibling(current.row(), 0) : QModelIndex();
    // A row told and gone since is a change even to none.
    if (QPersistentModelIndex(row) == m_row && (row.isValid() || !m_told))
        return;
    const QModelIndex previous = m_row;
    m_row = row;
    m_told = row.isValid();
    keepHighlight();
    emit currentRowChanged(row, previous);
}

void CurrentRowFollower::keepHighlight()
{
    QItemSelectionModel *selection = m_view ? m_view->selectionModel() : nullptr;
    if (m_highlighting || !selection)
        return;
    m_highlighting = true;
    if (m_row.isValid()) {
        // Only the current row is highlighted (a control-click would take it off).
        const QModelIndexList rows = selection->selectedRows(0);
        if (rows.size() != 1 || rows.first() != m_row)
            selection->select(m_row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else if (selection->hasSelection()) {
        selection->clearSelection();
    }
    m_highlighting = false;
}
