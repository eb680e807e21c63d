#pragma once
// The playback window against the demo server: a facade logged in, a small record catalogue
// for today, and helpers to tick channels and result rows the way the operator does. Today is
// clienttest::today(): a test class using these holds a clienttest::RunDay, so that today stays
// the day its catalogue was made for when the run passes midnight.
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QScopedPointer>
#include <QTemporaryDir>

class CPlayBackPanel;
class CTimeAxle;
class CPlayWndInfo;
class QModelIndex;

namespace panelfixture {

using Range = QPair<QDateTime, QDateTime>;

// Logs in; false when the login failed. Call from initTestCase.
bool logIn(QTemporaryDir &dir);
void logOut();
// Five one-minute recordings of the channel today (platform source), 08:00, 08:10, ... 08:40.
QList<Range> setTodayCatalogue(const QString &channelId);
// The channel's catalogue of these recordings, all one file; those at the positions given end in
// fields no clock has (hour 25 of today).
void setCatalogueWithUnreadableEnds(const QString &channelId, const QList<Range> &ranges, const QList<int> &unreadable);
// Ticks a channel of the search page's tree as a click does.
bool tickChannel(CPlayBackPanel *panel, const QString &channelId, bool on = true);
// Ticks a result row as a click on its check box does.
void tickRow(CPlayBackPanel *panel, int row, bool on = true);
// Searches today on the search page for the ticked channels.
void searchToday(CPlayBackPanel *panel);
CPlayWndInfo *record(CPlayBackPanel *panel, int window);
// Stops every playback and waits until the windows are idle.
bool stopAll(CPlayBackPanel *panel);
// The horizontal extents of the hour labels the axle paints, left to right: runs of columns with
// text pixels above the tick lines, joined across the small gaps between a label's characters.
QList<QPair<int, int>> timeLabelRuns(CTimeAxle *axle);

} // namespace panelfixture
