#pragma once
// Tree of the organisation (or any model with node types under role 260) behind its own
// pattern filter. Screens feed it through setModel and connect a FilterWidget's
// filterChanged to searchActived. The highlighted row is always the current row. A name
// longer than the tree is wide ends in an ellipsis and shows whole as its row's tip.
#include <QPair>
#include <QPersistentModelIndex>
#include <QSet>
#include <QString>
#include <QTreeView>

class CMyFilterProxyModel;
class CurrentRowFollower;
class QTimer;

class CMyFilterTreeView : public QTreeView
{
    Q_OBJECT
public:
    explicit CMyFilterTreeView(QWidget *parent = nullptr);
    ~CMyFilterTreeView() override;

    // The model becomes the source of the internal proxy; the view shows the proxy.
    void setModel(QAbstractItemModel *model) override;
    QSize sizeHint() const override;
    // The width that shows every name of the model whole at its depth, with the frame and a
    // vertical scroll bar; collapsed rows count too.
    int namesWidth() const;

    CMyFilterProxyModel *filterProxy() const { return m_proxy; }
    // Tells the owner however the highlighted (current) row moves.
    CurrentRowFollower *rows() const { return m_rows; }

    // Hides (or shows again) every row; clears the pattern either way.
    void setHideAll(bool hide);
    // Selects, expands to and scrolls to the row of a source-model index, and takes the focus
    // unless told not to.
    void setCurrentSourceIndex(const QModelIndex &sourceIndex, bool takeFocus = true);

    // The row a context menu is built for, which its entries act on: found again by its id and
    // kind when the organisation took it out and put it back while the menu stood (the current
    // row moves then); none when it is gone.
    void setMenuRow(const QModelIndex &row);
    QModelIndex menuRow() const;

signals:
    // The names' width may have changed (rows came, went or were renamed): sent once for a
    // burst of changes, and only while the view is shown; `width` is namesWidth().
    void namesWidthChanged(int width);
    // A right press on a row, which is the current row by then; a press below the rows sends none.
    void rightClicked(const QModelIndex &index);
    void addDevice(const QString &id);
    void channelChanged(const QModelIndex &index);

public slots:
    // Opens the top-level rows not opened here before (the organisation sent again): a row the
    // operator folded stays folded. A search, and the rows shown again (setHideAll), open every
    // top-level row.
    void expand();
    void expand(const QModelIndex &index);
    void patternChanged(const QString &pattern);
    void searchActived(const QString &text);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void scrollRowToTop(const QModelIndex &index);
    void expandTopRows(bool all);

    CMyFilterProxyModel *m_proxy;
    CurrentRowFollower *m_rows = nullptr;
    QTimer *m_namesWidthDue;
    // The nodes (kind and id) of the top-level rows opened here, taken from the rows' data so
    // that nothing here refers into a model.
    QSet<QPair<int, QString>> m_topRowsOpened;
    QPersistentModelIndex m_menuRow;
    QPair<int, QString> m_menuNode{-1, QString()};
};
