#pragma once
// Memory for large working sets that are built and dropped as a whole (a parsed organisation of
// a large fleet). Blocks are backed by huge pages where the system offers them, and released
// blocks are kept for the next user, so a reload touches no fresh pages.
#include <cstddef>

namespace platform {

// Size of every bulk block.
constexpr size_t BulkBlockBytes = size_t(4) << 20;

// A block of BulkBlockBytes, 2 MB aligned; throws std::bad_alloc when there is no memory.
void *takeBulkBlock();
// Gives a block back; up to a bound of them are kept for reuse, the rest go to the system.
void giveBulkBlock(void *block);

// Keeps freed heap memory in the process (up to a large bound) instead of handing it back to the
// system after every big free: the next large load then reuses pages that are already mapped.
void keepFreedHeap();

// Starts the program image again with the C library's heap on transparent huge pages (a large
// organisation is about 300 MB of small allocations, and on virtual machines the page faults of
// 4 KB pages cost more than building it). Returns at once when the heap already is, when the
// system has no transparent huge pages, or when the restart fails. Call first thing in main.
void restartWithHugePageHeap(char **argv);
// Whether this process runs with the heap on huge pages.
bool heapOnHugePages();

} // namespace platform
