#include "registrylinks.h"

#include <QDebug>

namespace registrylinks {

CChannel *findChannel(const QString &) { return nullptr; }
void addPlayWnd(CChannel *, int, void *) {}
void removePlayWnd(CChannel *, int) {}
ChannelVideoAdjust *videoAdjust(CChannel *) { return nullptr; }
void setAdjustStream(ChannelVideoAdjust *, int) {}
void setPlayback(CChannel *, int, void *, PlaySegmentList *) {}

void writeLog(const QString &line) { qDebug().noquote() << line; }

void connectRecord(CPlayWndInfo *) {}
void reopen(void *, const QString &, int, int, const QString &) {}

} // namespace registrylinks
