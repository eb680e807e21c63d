#pragma once
// One queued download (or picture) task of the download queue.
#include <QModelIndex>
#include <QString>
#include <cstdint>

struct PlaybackTask
{
    int32_t begin[6] = {0, 0, 0, 0, 0, 0}; // year, month, day, hour, minute, second
    int32_t end[6] = {0, 0, 0, 0, 0, 0};
    int source = 0;
    int recordType = 0;
    int handle = 0;
    int id = 0;
    QModelIndex modelIndex;
    QString channelId;
    bool picture = false;
    bool hasWindow = false; // a picture task for a play window: no progress row
    void *window = nullptr;
    QString extraText;
    int state = 0; // 0 waiting, 1 running, 3 finished
};
