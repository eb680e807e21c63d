#pragma once
// A control that removes or changes the chosen entry acts once per double-click, on the entry
// under the first press. Qt turns the second press of a double-click that no one takes into a
// press on whatever lies under the cursor then, and its release acts again: on the entry that
// has taken the removed one's place.
#include <QObject>
#include <QPersistentModelIndex>
#include <functional>

class QAbstractItemView;
class QWidget;

class DoubleClickGuard : public QObject
{
    Q_OBJECT
public:
    // A button (or any control): the second press and release of a double-click on it do
    // nothing, on it or on whatever its first click put under the cursor.
    static void install(QWidget *control);
    // An item view whose cells `acts` names act at a click (close marks): a double-click whose
    // first press was on such a cell acts at its first click only.
    static void install(QAbstractItemView *view, std::function<bool(const QModelIndex &)> acts);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    DoubleClickGuard(QWidget *watched, QAbstractItemView *view, std::function<bool(const QModelIndex &)> acts);

    QWidget *m_watched;
    QAbstractItemView *m_view;
    std::function<bool(const QModelIndex &)> m_acts;
    // The view's last press was on a cell that acts at a click.
    bool m_armed = false;
    // The second press was taken: its release is too.
    bool m_takeRelease = false;
};
