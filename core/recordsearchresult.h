#pragma once
// One result of the last record search; the facade owns the list.
#include <QString>
#include <cstdint>

struct RecordSearchResult
{
    QString channelId;
    int32_t begin[6] = {0, 0, 0, 0, 0, 0};
    int32_t end[6] = {0, 0, 0, 0, 0, 0};
    int64_t size = 0;
};
