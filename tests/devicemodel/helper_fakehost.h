/*
 * Answers each host query from public fields a test sets beforehand, and records each notification
 * so the test can compare them afterwards. Most notifications become a text line in calls, with
 * window handles written as their numeric value; removed channels are kept as pointers in removed.
 */
#pragma once
// A host for the organisation tree that tests script and inspect.
#include "devicemodelhost.h"

#include <QHash>
#include <QSet>
#include <QStringList>

struct FakeModelHost : CDeviceModelHost
{
    QHash<QString, int> online;     // device id -> state (absent: 1)
    bool oldServer = false;
    int fluency = 5;
    QStringList calls;              // "reconnect:<id>", "disconnect:<id>", "exception:<wnd>:<text>", ...
    QHash<int, LivePlayRecord> byHandle;
    QHash<WndHandle, LivePlayRecord> byWindow;
    QList<CChannel *> removed;

    int deviceOnlineState(const QString &id) override { return online.value(id, 1); }
    bool isOldServer() const override { return oldServer; }
    int defaultFluency() const override { return fluency; }
    void reconnectedChannel(const QString &id) override { calls << "reconnect:" + id; }
    void disconnectChannel(const QString &id) override { calls << "disconnect:" + id; }
    void videoException(WndHandle wnd, const QString &text) override
    {
        calls << QStringLiteral("exception:%1:%2").arg(quintptr(wnd)).arg(text);
    }
    // Writes to *r only when the handle is known; otherwise r is left untouched and false is
    // returned.
    bool liveRecordOfHandle(int h, LivePlayRecord *r) override
    {
        if (!byHandle.contains(h))
            return false;
        *r = byHandle.value(h);
        return true;
    }
    bool liveRecordOfWindow(WndHandle w, LivePlayRecord *r) override
    {
        if (!byWindow.contains(w))
            return false;
        *r = byWindow.value(w);
        return true;
    }
    void reopenVideo(WndHandle w, const QString &id, int stream, int sub, const QString &reason) override
    {
        // Logs window, id, stream, sub and reason joined by colons; window 0x30 reopened for F1
        // gives "reopen:48:F1:1:2:reconnect".
        calls << QStringLiteral("reopen:%1:%2:%3:%4:%5").arg(quintptr(w)).arg(id).arg(stream).arg(sub).arg(reason);
    }
    void channelRemoved(CChannel *c) override { removed << c; }
};
