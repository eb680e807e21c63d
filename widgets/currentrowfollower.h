#pragma once
// Keeps a view's highlight on its current row and tells the owner of every change of that row,
// whatever made it: a press of any mouse button, a drag, the keys, a row removed, the model
// emptied. An owner that acts on "the chosen row" takes it from here, never from clicks.
#include <QObject>
#include <QPersistentModelIndex>

class QAbstractItemView;

class CurrentRowFollower : public QObject
{
    Q_OBJECT
public:
    // Follows the view's model and selection model as they are now, until the view's destruction
    // begins (a view that empties its own model as it goes tells nothing through the follower).
    explicit CurrentRowFollower(QAbstractItemView *view);

    // Column 0 of the current row, or invalid for none.
    QModelIndex currentRow() const { return m_row; }

signals:
    void currentRowChanged(const QModelIndex &current, const QModelIndex &previous);
    // A left click (press and release) on the row that was current before the press: an owner
    // that takes a row up anew at a click (fetches it again, centres it again) takes it here.
    void currentRowClickedAgain(const QModelIndex &current);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow(const QModelIndex &current);
    void keepHighlight();

    QAbstractItemView *m_view;
    // The view's viewport, kept apart: events reach it while the view itself is half destroyed.
    QObject *m_viewport = nullptr;
    QPersistentModelIndex m_row;
    bool m_highlighting = false;
    bool m_pressOnCurrent = false;
    // m_row was a row when it was last set (it may have gone since).
    bool m_told = false;
};
