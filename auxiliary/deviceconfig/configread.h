#pragma once
// One read of a device configuration block. A read counts only by what the SDK says it gave: an
// answer above 0 other than "as before" (2), with at least the bytes the block needs. A short,
// empty or "as before" answer leaves the buffer as it was, stale or zero, so nothing of it is used.
#include <QString>

struct ConfigRead
{
    enum { AsBefore = 2 }; // the device's block is unchanged since it was last read: no bytes come

    int result = 0;        // the SDK's answer
    int returned = 0;      // the bytes it says it gave (0 when it says nothing)
    bool whole = false;    // read afresh: result > 0, not "as before", the block's bytes all given
    bool asBefore = false; // result 2: whatever was read from the device before stands
};

// Reads into buffer (size bytes, the size passed to the SDK); needed is how many of them the
// block must fill (size unless the SDK is asked for more than the block holds).
ConfigRead readConfigBlock(const QString &deviceId, int channel, int command, void *buffer, int size,
                           int needed = -1, int last = 0);
