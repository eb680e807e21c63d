#pragma once
// One read of a device configuration block. A read counts only when the SDK answers more than 0
// and, where it says how many bytes it gave, gives at least the bytes the block needs: a short or
// empty answer would leave the rest of the buffer as it was, stale or zero.
#include <QString>

struct ConfigRead
{
    int result = 0;      // the SDK's answer
    int returned = 0;    // the bytes it says it gave (the buffer's size when it says nothing)
    bool whole = false;  // result > 0 and the block's bytes all given
};

// Reads into buffer (size bytes, the size passed to the SDK); needed is how many of them the
// block must fill (size unless the SDK is asked for more than the block holds).
ConfigRead readConfigBlock(const QString &deviceId, int channel, int command, void *buffer, int size,
                           int needed = -1, int last = 0);
