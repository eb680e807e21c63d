#pragma once
// Small helpers shared by the live view's sources.
#include <QList>
#include <QSet>
#include <QString>

#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "cplaywndinfo.h"
#include "cvideownd.h"

class CPlayWndInfo;

// The fluency level a new live stream plays at until a level is set for it.
constexpr int kStreamStartFluency = 1;

// The registry's record of a play window; none for a null handle.
inline CPlayWndInfo *playWndRecord(void *hWnd)
{
    return hWnd ? CGlobalRegistry::instance()->getPlayWndInfo(hWnd) : nullptr;
}

// A window that waits to reopen: in its reconnect countdown, watching for its offline device, or
// closed by the server link's loss until its return.
inline bool waitsToReopen(const CPlayWndInfo *rec)
{
    return rec && (rec->isReconnecting() || rec->isOfflineWatching() || rec->m_pOfflineEntry || rec->keptForReopen());
}

// The channel a window plays, counts down for or waits for (its device, the server link);
// empty for a free window.
inline QString windowChannel(const CPlayWndInfo *rec)
{
    if (!rec || (!rec->inUse() && !rec->keptForReopen()))
        return QString();
    const QString shown = rec->purpose().channelId;
    return shown.isEmpty() ? rec->waitedChannel() : shown;
}

// The windows of a grid in use (playing, in their countdown or waiting for their device or the
// server link); with channels given, only those of these channels.
inline QList<void *> windowsInUse(const CVideoWnd *grid, const QSet<QString> *channels = nullptr)
{
    QList<void *> out;
    if (!grid)
        return out;
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    for (int i = 0; i < grid->GetWndCount(); ++i) {
        void *h = grid->GetWndHandle(i);
        const QString channel = windowChannel(registry->findPlayWndInfo(h));
        if (!channel.isEmpty() && (!channels || channels->contains(channel)))
            out << h;
    }
    return out;
}
