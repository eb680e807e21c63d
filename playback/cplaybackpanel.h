#pragma once
// The playback and download window, a top-level window laid over the main window: search
// options, results and downloads on the left; the grid of four play windows, the control bar
// and the time line on the right. It turns the operator's choices into the facade's playback,
// search, download, sound, snapshot and recording operations and shows what the facade
// reports. In TV-wall mode the right-hand side belongs to the installed wall side.
#include <QDateTime>
#include <QFrame>
#include <QList>
#include <QMap>
#include <QPair>
#include <QModelIndex>
#include <QPoint>
#include <QPointer>
#include <QStringList>

#include "cdownloadlist.h"

class QAction;
class QHBoxLayout;
class QStackedWidget;
class QStandardItemModel;
class QVBoxLayout;
class CBottomFrame;
class CClient;
class CLogoTitle;
class CPlayBackBar;
class CPlaybackLeftPanel;
class CPlaybackOption;
class CPlaybackWallSide;
class CPlayWndInfo;
class CSearchResultPanel;
class CTimePanel;
class CVideoWnd;

// The red outline of the zoom rectangle being dragged, laid over a play window.
class CZoomRectOverlay : public QWidget
{
    Q_OBJECT
public:
    explicit CZoomRectOverlay(QWidget *parent);
    // Shows the outline with corners p1 and p2 (parent coordinates); equal corners hide it.
    void setCorners(const QPoint &p1, const QPoint &p2);
    QRect outline() const { return m_outline; }

private:
    QRect m_outline;
};

class CPlayBackPanel : public QFrame
{
    Q_OBJECT
public:
    // The main window is remembered, not made the parent: the window is top-level.
    explicit CPlayBackPanel(QWidget *mainWindow = nullptr);
    ~CPlayBackPanel() override;

    CLogoTitle *titleBar() const { return m_titleBar; }
    QWidget *mainWindow() const { return m_mainWindow; }
    CPlaybackLeftPanel *leftPanel() const { return m_leftPanel; }
    CPlaybackOption *optionPage() const { return m_option; }
    CSearchResultPanel *resultPanel() const { return m_result; }
    CTableView *downloadList() const { return m_downloadList; }
    CVideoWnd *grid() const { return m_grid; }
    CPlayBackBar *controlBar() const { return m_bar; }
    CTimePanel *timeLine() const { return m_timeLine; }
    CBottomFrame *bottomDrawer() const { return m_bottom; }
    QFrame *bottomBar() const { return m_bottomBar; }

    // The TV-wall side, set in local mode; without one the window stays local. The side is not
    // owned, but its view and time line become the window's children once shown.
    void setWallSide(CPlaybackWallSide *wall);
    int location() const { return m_nLocation; }

    int source() const { return m_nSource; }
    int recordType() const { return m_nRecType; }
    bool isAllSelected() const { return m_bSelectAll; }
    QList<PlaybackFileItem> downloadItems() const { return m_downloadItems; }
    QList<PlaybackFileItem> checkedItems() const { return m_checkedItems; }
    QMap<void *, FilePlaybackState> filePlaybacks() const { return m_filePlaybacks; }
    // The file watch's state of a window: 0, 9999 (standing near its end), 99999 (standing).
    int stallState(void *hWnd) const { return m_filePlaybacks.value(hWnd).stallState; }
    CZoomRectOverlay *zoomOverlay(void *hWnd) const { return m_zoomOverlays.value(hWnd); }

    // The text a failure code shows on a play window; empty for 0.
    static QString failureText(int code);
    // The speed caption of a speed step: "x2", "1/4", ... or empty.
    static QString speedText(int step);

    void playCheckedFiles();
    void playByTimeInGrid(QList<QModelIndex> &channels, const QDateTime &begin, const QDateTime &end,
                          int source, int type);
    void showSpeed(int row, int step);
    void checkFileProgress(int row, const QDateTime &position);

signals:
    void MatrixPlaybackEnd(long handle, int code);

public slots:
    void onSearched(QDate date, int source, int type, QStringList texts, bool found);
    void onSelectAll();
    void onResultTableClicked(const QModelIndex &index);
    void cleanSelection();
    void onPlay();
    void onPlayByTime(QList<QModelIndex> &channels, QDateTime begin, QDateTime end, int source, int type);
    void onCommanded(int command);
    void onDownloadByTime(QList<QModelIndex> &channels, QDateTime begin, QDateTime end, int source, int type);
    void onDownload();
    void onMultyPlay(bool on);
    void onTabTriggered(int page);
    void onLocationChanged(int location);

    void onDownloadRightClicked(QPoint pos, QModelIndexList indexes);
    void onDownloadRightClicked(QPoint pos);
    static void selectedDownloadItemSort(QList<QModelIndex> source, QList<QModelIndex> &dest);

    void onClosePlay(void *hWnd);
    void onClosePlay();
    void onCloseAll();
    void onCapture();
    void onRecord(bool on);
    void onSound(bool on);
    void onVolume(int volume);
    void onSetPlayPos(int row, QDateTime time);
    void onCommanded(int command, int value);
    void onLocalCommanded(int command);
    void onLocalRange(void *hWnd, bool on);
    void onLocalRange(void *hWnd, QPoint p1, QPoint p2, int width, int height);
    void onRectanglePoint(void *hWnd, QPoint p1, QPoint p2);
    void onRightClicked(void *hWnd);
    void onMenuTriggered(QAction *action);
    void onActiveWnd(void *hWnd);
    // The facade's time-line reports: taken only for a window of this page's grid, on that
    // window's own row (other views number their windows from 0 as well).
    void updateTimes(QDateTime begin, QDateTime end, int row, void *hWnd);
    void clearTimes(int row, void *hWnd);
    void clearTimes();
    void onPlayTimes(QDateTime begin, QDateTime end, int row, void *hWnd);
    void onClearPlayTimes(int row, void *hWnd);
    void onClearPlayTimes(int row);
    void onClearPlayTimes();
    void onPlayPicture(void *hWnd);
    void onStopPicture(void *hWnd);
    void onPlayPlayed(void *hWnd);
    void onPlayBackClosed(QString channelId, void *hWnd);
    void onPlayFailed(void *hWnd, int code);
    void onPlayBackProcess(int row, QDateTime position, void *hWnd);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void buildBottom();
    void connectAll();
    void stopEverything();
    QString resolveChannel(const QModelIndex &index) const;
    // A ticked row by what finds it again: its id and kind.
    using ChannelPick = QPair<QString, int>;
    static QList<ChannelPick> picksOf(const QList<QModelIndex> &rows);
    PlaybackFileItem itemOfRow(const QModelIndex &index) const;
    QStandardItemModel *resultModel() const;
    // The chosen rows become the result rows ticked now (a new page, a key press on a check
    // box), in the order ticked.
    void takeTicksFromModel();
    // The record of a window of this page's grid; null for any other window.
    CPlayWndInfo *record(void *hWnd) const;
    CPlayWndInfo *activeRecord() const;
    // The time-line row of a window of this page's grid; -1 for any other window.
    int ownRow(void *hWnd) const;
    void closeActiveOrAll();
    // Stops every window; false (told) when one refused to stop.
    bool closeAllWindows();
    // Turns a window's playback sound off; false (told) when the SDK refuses.
    bool closeSoundOf(void *hWnd);
    void restoreVolume(CPlayWndInfo *info);
    void swapColumn(QWidget *grid, QWidget *line, bool local);

    QWidget *m_mainWindow = nullptr;
    // The facade may be gone when the program deletes the main window at exit.
    QPointer<CClient> m_client;
    CLogoTitle *m_titleBar = nullptr;
    QVBoxLayout *m_mainLayout = nullptr;
    QVBoxLayout *m_column = nullptr;
    CPlaybackLeftPanel *m_leftPanel = nullptr;
    CPlaybackOption *m_option = nullptr;
    CSearchResultPanel *m_result = nullptr;
    CTableView *m_downloadList = nullptr;
    CVideoWnd *m_grid = nullptr;
    CPlayBackBar *m_bar = nullptr;
    CTimePanel *m_timeLine = nullptr;
    QFrame *m_bottomBar = nullptr;
    CBottomFrame *m_bottom = nullptr;
    QStackedWidget *m_bottomStack = nullptr;
    CPlaybackWallSide *m_wall = nullptr;
    QList<void *> m_ownHandles;
    QMap<void *, CZoomRectOverlay *> m_zoomOverlays;

    int m_nSource = 0;
    int m_nRecType = 0;
    bool m_bSelectAll = false;
    QStringList m_searchTexts; // the header of the last search by file
    QList<PlaybackFileItem> m_downloadItems;
    QList<PlaybackFileItem> m_checkedItems;
    int m_nBottomTab = 0;
    int m_nLocation = 0;
    QMap<void *, FilePlaybackState> m_filePlaybacks;
};
