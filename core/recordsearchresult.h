#pragma once
// One result of the last record search: a copy of the SDK's result record. The facade owns
// the list of them.
#include <QDateTime>
#include <QString>
#include <cstring>

#include "corsett.h"
#include "sdktime.h"

struct RecordSearchResult
{
    P_Client_RecordInfo record;

    RecordSearchResult() { std::memset(&record, 0, sizeof record); }
    explicit RecordSearchResult(const P_Client_RecordInfo &info) : record(info) {}

    static QDateTime timeOf(const int32_t v[6]) { return joinTime(v); }
    QDateTime begin() const { return timeOf(record.nBegin); }
    // In the hour the clock repeats, the end is the moment that keeps it at or after the begin.
    QDateTime end() const { return joinTimes(record.nBegin, record.nEnd).second; }
    // The text up to its terminator, never past the field.
    QString text() const
    {
        return QString::fromUtf8(record.szText, int(qstrnlen(record.szText, sizeof record.szText)));
    }
    qint64 sizeKb() const { return record.nSizeKb; }
};

static_assert(sizeof(P_Client_RecordInfo) == 392, "result record size");
