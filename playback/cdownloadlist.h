#pragma once
// The download list of the playback window: a table over the facade's download model whose
// progress column is painted as a status text, and its delete menu.
#include <QDateTime>
#include <QFrame>
#include <QList>
#include <QModelIndex>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>

class QMenu;
class QAction;
class QVBoxLayout;

class CTableView : public QTableView
{
    Q_OBJECT
public:
    using QTableView::QTableView;
};

class CDownloadListDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // The status text of a progress value.
    static QString progressText(int value);
};

namespace downloadlist {

// Sets the list up over the facade's download model.
void setUp(CTableView *view, const QFont &font);
// The column-0 indexes of source by ascending row; equal rows keep their order of arrival.
void selectedDownloadItemSort(const QList<QModelIndex> &source, QList<QModelIndex> &dest);
// Deletes the rows top down, each named by its row minus the rows already taken out; how many.
int deleteRows(const QModelIndexList &selected);
// Runs the one-action delete menu at the cursor; true when "delete" was chosen.
bool execDeleteMenu(QWidget *parent, bool enabled);
// Tests answer the menu instead of a person: the chooser gets the menu and returns the action.
using MenuChooser = std::function<QAction *(QMenu &)>;
void setMenuChooser(MenuChooser chooser);
// Runs a menu at the cursor, or hands it to the test's chooser; the chosen action or null.
QAction *execMenu(QMenu &menu);

} // namespace downloadlist

// The row chosen in the result list for a download.
struct PlaybackFileItem
{
    QString channelId;
    QDateTime begin;
    QDateTime end;
    QString fileName;

    bool operator==(const PlaybackFileItem &o) const
    {
        return channelId == o.channelId && begin == o.begin && end == o.end && fileName == o.fileName;
    }
    bool operator!=(const PlaybackFileItem &o) const { return !(*this == o); }
};

// The state of a file playback in one local play window.
struct FilePlaybackState
{
    void *window = nullptr;
    QString channelId;
    QList<QPair<QDateTime, QDateTime>> ranges;
    int source = 0;
    int recordType = 0;
    qint64 lastPosition = 0; // seconds since 1970
    int unchangedCount = 0;
    int stallState = 0; // this window's own: another window's stall or play leaves it be
};

// A frame whose height the operator changes by dragging a thin handle along its top edge.
class CBottomFrame : public QFrame
{
    Q_OBJECT
public:
    explicit CBottomFrame(QWidget *parent = nullptr);

    QVBoxLayout *contentLayout() const { return m_layout; }
    QFrame *handle() const { return m_handle; }
    bool isDragging() const { return m_dragging; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QVBoxLayout *m_layout = nullptr;
    QFrame *m_handle = nullptr;
    bool m_dragging = false;
    int m_pressGlobalY = 0;
    QRect m_pressGeometry;
};
