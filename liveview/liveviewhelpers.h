#pragma once
// Small helpers shared by the live view's sources.
#include <QString>

#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "cplaywndinfo.h"

class CPlayWndInfo;

// The fluency level a new live stream plays at until a level is set for it.
constexpr int kStreamStartFluency = 1;

// The registry's record of a play window; none for a null handle.
inline CPlayWndInfo *playWndRecord(void *hWnd)
{
    return hWnd ? CGlobalRegistry::instance()->getPlayWndInfo(hWnd) : nullptr;
}

// A window that waits to reopen: in its reconnect countdown, or watching for its offline device.
inline bool waitsToReopen(const CPlayWndInfo *rec)
{
    return rec && (rec->isReconnecting() || rec->isOfflineWatching() || rec->m_pOfflineEntry);
}

// Some window waits for the offline device of a channel; an empty id: of any channel.
inline bool windowWaitsForChannel(const QString &channelId = QString())
{
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    for (const OfflineReconnectEntry *entry : registry->pendingReconnects()) {
        if (!channelId.isEmpty() && entry->channelId != channelId)
            continue;
        const CPlayWndInfo *rec = registry->getPlayWndInfo(entry->wnd);
        if (rec && rec->m_pOfflineEntry == entry)
            return true;
    }
    return false;
}
