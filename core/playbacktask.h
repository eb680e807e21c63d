#pragma once
// One queued download (or picture) task of the download queue. The facade's task map owns it;
// the registry's download map refers to it by its handle while it runs.
#include <QModelIndex>
#include <QString>
#include <cstdint>

struct PlaybackTask
{
    enum State { Waiting = 0, Running = 1, Finished = 3 };
    // Kind under which the registry keeps a download (a playback's segment list is kind 2).
    static constexpr int DownloadKind = 3;
    // Progress cell of a finished download whose MP4 conversion runs.
    static constexpr int ConvertingProgress = -3;

    int32_t begin[6] = {0, 0, 0, 0, 0, 0}; // year, month, day, hour, minute, second
    int32_t end[6] = {0, 0, 0, 0, 0, 0};
    int source = 0;
    int recordType = 0;
    int handle = 0;
    int id = 0;
    QModelIndex modelIndex;
    QString channelId;
    bool picture = false;
    // A video kept as MP4 as well: the storage format when the task was queued, which its row
    // names and its conversion follows whatever the settings say later.
    bool mp4 = false;
    bool hasWindow = false; // a picture task for a play window: no progress row
    void *window = nullptr;
    QString extraText;
    QString file; // the file a task without a window downloads to
    int state = Waiting;
    // Finished without its file: the start was refused or the download failed. Its name is
    // free for a download of the range asked for again.
    bool failed = false;
    int kind = DownloadKind;
    // Set when the download is being stopped: its late progress reports are dropped.
    bool stopped = false;
};
