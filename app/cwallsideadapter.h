#pragma once
// The playback window's TV-wall side: the wall view of the matrix device with its one-row time
// line, and the wall playback behind them.
#include <QObject>
#include <QPointer>

#include "cplaybackwallside.h"

class CPlayBackPanel;
class CTimePanel;
class CWallPlayback;

class CWallSideAdapter : public QObject, public CPlaybackWallSide
{
    Q_OBJECT
public:
    explicit CWallSideAdapter(CPlayBackPanel *window);
    ~CWallSideAdapter() override;

    QWidget *wallView() override;
    CTimePanel *wallTimeLine() override;
    bool enterWall() override;
    void closeAllWallPlayback() override;
    void reloadWall() override;
    void playCheckedFiles(QStandardItemModel *results, int source, int recordType) override;
    void playByTime(const QList<QModelIndex> &channels, const QDateTime &begin, const QDateTime &end, int source,
                    int recordType) override;
    void command(int command) override;
    void addRecordTime(const QDateTime &begin, const QDateTime &end) override;

    CWallPlayback *playback() const { return m_playback; }

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    CWallPlayback *m_playback;
    // The window owns the time line once it places it, and may delete it before this object.
    QPointer<CTimePanel> m_timeLine;
    int m_timer = 0;
};
