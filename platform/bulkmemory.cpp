#include "bulkmemory.h"

#include <cstdint>
#include <malloc.h>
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

void keepFreedHeap()
{
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
}

} // namespace platform
