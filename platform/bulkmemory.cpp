/*
 * Hands out 4 MB blocks aligned to 2 MB, taking a returned one from a mutex-guarded spare list
 * before mapping new memory. It also tunes the C library heap: keepFreedHeap raises its trim and
 * mmap thresholds, and restartWithHugePageHeap executes the program again with the hugetlb tunable
 * added to GLIBC_TUNABLES.
 */
#include "bulkmemory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <string>
#include <unistd.h>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <vector>

namespace platform {

namespace {

constexpr size_t HugePage = size_t(2) << 20;
constexpr size_t KeptBlocks = 64; // 256 MB

std::mutex g_lock;
std::vector<void *> g_spare;

void *mapAligned()
{
    // One huge page extra is mapped so that a 2 MB boundary falls within its first 2 MB; a map
    // starting 1 MB past a boundary loses 1 MB at the front and 1 MB at the back.
    const size_t span = BulkBlockBytes + HugePage;
    void *raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + HugePage - 1) & ~(uintptr_t(HugePage) - 1);
    if (aligned > start)
        munmap(raw, aligned - start);
    const uintptr_t end = start + span, blockEnd = aligned + BulkBlockBytes;
    if (end > blockEnd)
        munmap(reinterpret_cast<void *>(blockEnd), end - blockEnd);
    void *block = reinterpret_cast<void *>(aligned);
    madvise(block, BulkBlockBytes, MADV_HUGEPAGE); // advice only: fine when refused
    return block;
}

} // namespace

void *takeBulkBlock()
{
    {
        std::lock_guard<std::mutex> hold(g_lock);
        if (!g_spare.empty()) {
            void *block = g_spare.back();
            g_spare.pop_back();
            return block;
        }
    }
    return mapAligned();
}

void giveBulkBlock(void *block)
{
    if (!block)
        return;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        if (g_spare.size() < KeptBlocks) {
            g_spare.push_back(block);
            return;
        }
    }
    munmap(block, BulkBlockBytes);
}

namespace {
const char kHugeHeapTunable[] = "glibc.malloc.hugetlb=";

bool transparentHugePagesOffered()
{
    std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string line;
    // The active mode is the bracketed word, as in "always [madvise] never"; an unreadable file
    // counts as not offered.
    return std::getline(in, line) && line.find("[never]") == std::string::npos;
}
} // namespace

bool heapOnHugePages()
{
    const char *tunables = std::getenv("GLIBC_TUNABLES");
    return tunables && std::strstr(tunables, "glibc.malloc.hugetlb=1");
}

void restartWithHugePageHeap(char **argv)
{
    const char *tunables = std::getenv("GLIBC_TUNABLES");
    // Already set either way (also by whoever started us): never restart twice.
    if ((tunables && std::strstr(tunables, kHugeHeapTunable)) || !argv || !argv[0])
        return;
    if (!transparentHugePagesOffered())
        return;
    // Other tunables are kept: "glibc.malloc.arena_max=2" becomes
    // "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1".
    std::string value = tunables && *tunables ? std::string(tunables) + ":" : std::string();
    value += kHugeHeapTunable;
    value += "1";
    if (setenv("GLIBC_TUNABLES", value.c_str(), 1) != 0)
        return;
    // The new image finds the tunable set and returns early from this call, so the restart happens
    // once.
    execv("/proc/self/exe", argv);
    // Still here: the restart failed; run on as we are.
}

void keepFreedHeap()
{
    // Free memory at the top of the heap below 256 MB stays mapped, and requests under 32 MB come
    // from the heap instead of mappings of their own that a free would unmap.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
}

} // namespace platform
