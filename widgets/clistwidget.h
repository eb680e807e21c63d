#pragma once
// One-level list of named rows with a close mark on the row under the mouse. The list only
// reports activation, closing and current-row changes; the owner removes rows. The highlighted
// row is always the current row, whatever moves it (a press of any button, a drag, the keys, a
// row removed); fixed rows and close marks never take the highlight.
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <QTreeWidget>

class CListDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit CListDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    void setPressedIndex(const QModelIndex &index) { m_pressed = index; }
    QModelIndex pressedIndex() const { return m_pressed; }
    int closeColumn() const { return m_closeColumn; }

    // The close-mark picture for a row (selected rows get the light one).
    static QString closeIconPath(bool selected);

private:
    mutable QPersistentModelIndex m_pressed;
    int m_closeColumn = 1;
};

class CListWidget : public QTreeWidget
{
    Q_OBJECT
public:
    // Column-0 roles: the owner's value, and the flag of a fixed row (no close mark,
    // never made current by a click).
    static constexpr int ValueRole = Qt::UserRole + 1;
    static constexpr int FixedRowRole = Qt::UserRole + 50;

    explicit CListWidget(QWidget *parent = nullptr);
    ~CListWidget() override;

    QTreeWidgetItem *addItem(const QString &text, const QVariant &value = QVariant());
    // Deletes the row. The current row deleted, the row that takes its place (else the last)
    // becomes current; another row deleted, the current row stays current.
    void removeRow(const QModelIndex &index);
    QModelIndex indexFromItem(const QTreeWidgetItem *item, int column = 0) const;
    QModelIndex currentRowIndex() const { return m_current; }
    CListDelegate *listDelegate() const { return m_delegate; }

    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event = nullptr) const override;
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;
    void focusInEvent(QFocusEvent *event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

signals:
    void activted(const QModelIndex &index);
    void closed(const QModelIndex &index);
    void currentRowChanged(const QModelIndex &current, const QModelIndex &previous);
    void currentRowChanged(int currentRow, int previouseRow);

public slots:
    virtual void activateItem(const QModelIndex &index);
    virtual void closeItem(const QModelIndex &index);
    void setCurrentItemText(const QString &text);
    void setCurrentRow(int row);
    void handleClicked(const QModelIndex &index);
    void handlePressed(const QModelIndex &index);
    void handleDoubleClicked(const QModelIndex &index);

private:
    static bool isFixedRow(const QModelIndex &index);
    // Makes the row of `row` (column 0, or invalid for none) the current row, highlights it and
    // tells the owner when it is another row (or always, when `always`).
    void changeCurrent(const QModelIndex &row, bool always = false);
    // The view's current index and highlight back on the current row.
    void showCurrent();

    CListDelegate *m_delegate;
    QPersistentModelIndex m_current;
    bool m_syncing = false;
    bool m_removing = false;
    bool m_focusing = false;
};
