#pragma once
// Table of channels built on a tree widget: six fixed columns, grid lines, 18-pixel rows (higher
// where the screen draws its letters larger) and a close column (5) in which a row marked
// closable shows a close mark while hovered and reports a click through closed(). The owner
// removes rows; child rows are painted like any other. The highlighted row is always the current
// row.
#include <QStyledItemDelegate>
#include <QTreeWidget>

class CTableTreeDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit CTableTreeDelegate(QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    virtual int closeColumn() const { return 5; }
    // Closable rows show their mark (the light one) whether hovered or not.
    void setCloseMarkShown(bool shown) { m_markShown = shown; }

private:
    bool m_markShown = false;
};

class CTableTree : public QTreeWidget
{
    Q_OBJECT
public:
    static constexpr int ValueRole = Qt::UserRole + 1;
    static constexpr int ClosableRole = Qt::UserRole + 101;
    static constexpr int CloseColumn = 5;

    explicit CTableTree(QWidget *parent = nullptr);

    // Labels; with a column inside the labels also the widths of columns 0..4.
    void setHeaders(const QStringList &labels, int column);
    // Widths of the first columns as a form gives them for a 96 DPI screen: grown as far as the
    // letters draw larger on this one, and never narrower than a column's title.
    void setColumnWidths(const QList<int> &widths);
    // Closable rows show their close mark at all times, not only while hovered.
    void setCloseMarkShown(bool shown);
    // The side of the square a row's close mark takes in the close column: the row's height.
    int closeMarkSide() const;
    // A row added keeps the columns' widths: a text its column cuts ends in an ellipsis and shows
    // whole as the cell's tool tip.
    QTreeWidgetItem *addItem(const QStringList &texts, const QVariant &value);
    // The columns (names) that share what the view's width leaves beside the others, the last
    // one kept at lastWidth; each at least as wide as its title. The others keep the widths they
    // have now, or only what their titles and texts need where the view is too narrow for that.
    // Followed at every change of the view's width, so that no column goes behind a sideways
    // scroll bar while the titles fit.
    void setSharedColumns(const QList<int> &columns, int lastWidth);
    // A current row hidden (or under a hidden row) hands its place to the next shown row, else
    // the last shown one above, else none.
    void setItemVisible(int row, bool visible);
    int clearItems();
    int itemCount() const { return topLevelItemCount(); }

signals:
    void closed(QTreeWidgetItem *item);

public slots:
    void handleClicked(const QModelIndex &index);
    virtual bool remove(QTreeWidgetItem *item);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void drawRow(QPainter *painter, const QStyleOptionViewItem &options, const QModelIndex &index) const override;
    void resizeEvent(QResizeEvent *event) override;

public:
    // Rows are chosen whole: going to a row scrolls up or down only, never sideways (a click on
    // the close column would otherwise hide the first columns).
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

private:
    void shareRoom();

    QList<int> m_shared;
    QList<int> m_formWidths;
    int m_lastWidth = 0;
};
