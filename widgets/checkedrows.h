#pragma once
// The rows of a model whose check box is set, in the order they were set, whatever set them: a
// click, Space, the program, another view of the same model. A limit keeps at most that many:
// with a limit of one a new tick takes the place of the old one, which is cleared; above one, a
// tick past the limit is cleared again and reported.
#include <QList>
#include <QObject>
#include <QPersistentModelIndex>
#include <QStringList>

#include <functional>

class QAbstractItemModel;
class QAbstractItemView;

class CheckedRows : public QObject
{
    Q_OBJECT
public:
    // Watches the boxes of `column` in `model`; the rows ticked now are taken in model order.
    CheckedRows(QAbstractItemModel *model, QObject *parent, int column = 0);

    // The rows that count (others are neither listed nor limited); every row by default.
    void setAccepts(std::function<bool(const QModelIndex &)> accepts);
    // The limit, asked at each new tick; 0 or less for none.
    void setLimit(std::function<int()> limit);
    // What names a row's record (a channel's id): a ticked row the model takes out and puts back
    // takes its place in the tick order again. Without it, a row put back comes last.
    void setKey(std::function<QString(const QModelIndex &)> key);

    // Space (or Select) on the view's current row ticks or clears the row's box whichever cell of
    // the row is current: the view alone does it only when the box's own cell is current.
    void tickWithSpace(QAbstractItemView *view);

    // The ticked rows, first ticked first.
    QList<QModelIndex> rows() const;
    void uncheckAll();
    // The list taken anew from the model (ticks in model order).
    void rescan();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // A row's tick was set or cleared, and it stands (not one cleared again at once).
    void toggled(const QModelIndex &index, bool checked);
    // A tick past the limit was cleared again. A box a slot asks stands once the model's
    // change is over.
    void refused(const QModelIndex &index);

private:
    void onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QVector<int> &roles);
    void onRowsInserted(const QModelIndex &parent, int first, int last);
    void take(const QModelIndex &index);
    void scan(const QModelIndex &parent, int first, int last);
    bool isChecked(const QModelIndex &index) const;
    void prune();
    QString keyOf(const QModelIndex &index) const;
    void place(const QModelIndex &index);

    QAbstractItemModel *m_model;
    int m_column;
    std::function<bool(const QModelIndex &)> m_accepts;
    std::function<int()> m_limit;
    std::function<QString(const QModelIndex &)> m_key;
    QList<QPersistentModelIndex> m_rows;
    // The keys of the ticks in tick order, kept for a row the model has taken out for now.
    QStringList m_order;
    QList<QAbstractItemView *> m_spaceViews;
};
