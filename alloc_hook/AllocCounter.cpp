/*
 * Replaces the global operator new and delete forms defined here with versions that allocate
 * through malloc or aligned_alloc and release through free, counting each allocation and each
 * non-null free in thread-local tallies. CountingScope records both tallies when it is built, and
 * allocations() and frees() return how far they have moved since, so a scope sees only work done
 * on its own thread.
 */
#include "AllocCounter.h"

#include <cstdlib>
#include <new>

namespace {
thread_local std::size_t tAllocs = 0;
thread_local std::size_t tFrees = 0;

void* countedAlloc(std::size_t size, std::size_t align) {
    // Counted before the allocation is tried, so a request that then throws still counts.
    ++tAllocs;
    // A zero-byte request becomes one byte, so malloc is not asked for zero bytes.
    if (size == 0) size = 1;
    // aligned_alloc needs a size that is a multiple of the alignment: 10 bytes at 64 rounds to (10
    // + 63) / 64 * 64 = 64. The plain forms pass 0 and take malloc.
    void* p = align > alignof(std::max_align_t) ? std::aligned_alloc(align, (size + align - 1) / align * align)
                                                : std::malloc(size);
    if (!p) throw std::bad_alloc();
    return p;
}
void countedFree(void* p) {
    // Deleting null is not counted as a free.
    if (!p) return;
    ++tFrees;
    std::free(p);
}
} // namespace

void* operator new(std::size_t n) { return countedAlloc(n, 0); }
void* operator new[](std::size_t n) { return countedAlloc(n, 0); }
void* operator new(std::size_t n, std::align_val_t a) { return countedAlloc(n, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return countedAlloc(n, static_cast<std::size_t>(a)); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try { return countedAlloc(n, 0); } catch (...) { return nullptr; }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    try { return countedAlloc(n, 0); } catch (...) { return nullptr; }
}
void operator delete(void* p) noexcept { countedFree(p); }
void operator delete[](void* p) noexcept { countedFree(p); }
void operator delete(void* p, std::size_t) noexcept { countedFree(p); }
void operator delete[](void* p, std::size_t) noexcept { countedFree(p); }
void operator delete(void* p, std::align_val_t) noexcept { countedFree(p); }
void operator delete[](void* p, std::align_val_t) noexcept { countedFree(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { countedFree(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { countedFree(p); }

namespace alloc_hook {
CountingScope::CountingScope() : allocStart(tAllocs), freeStart(tFrees) {}
CountingScope::~CountingScope() = default;
// Counts only this thread's allocations since construction.
std::size_t CountingScope::allocations() const { return tAllocs - allocStart; }
std::size_t CountingScope::frees() const { return tFrees - freeStart; }
} // namespace alloc_hook
