#pragma once
// The TV-wall side of the playback window. The playback window owns the local grid; the wall
// side, installed by whoever builds the wall view, owns the wall's view and its one-row time
// line and plays the window's choices onto the wall. Without one the window stays local.
#include <QDateTime>
#include <QList>
#include <QModelIndex>

class QStandardItemModel;
class QWidget;
class CTimePanel;

class CPlaybackWallSide
{
public:
    virtual ~CPlaybackWallSide() = default;

    // The wall view and its time line; the window puts them into its right-hand column.
    virtual QWidget *wallView() = 0;
    virtual CTimePanel *wallTimeLine() = 0;

    // Reads the matrix device list and loads the wall's screens. False when the device list
    // cannot be read: the window then stays local.
    virtual bool enterWall() = 0;
    // Stops every wall playback (switch back to local, hide, close).
    virtual void closeAllWallPlayback() = 0;
    // The window is shown again in TV-wall mode.
    virtual void reloadWall() = 0;

    // The window's jobs in TV-wall mode.
    virtual void playCheckedFiles(QStandardItemModel *results, int source, int recordType) = 0;
    virtual void playByTime(const QList<QModelIndex> &channels, const QDateTime &begin,
                            const QDateTime &end, int source, int recordType) = 0;
    virtual void command(int command) = 0;
    // A record range found by a search, for the wall time line.
    virtual void addRecordTime(const QDateTime &begin, const QDateTime &end) = 0;
};
