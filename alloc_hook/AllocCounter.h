// Counts calls to the global allocator while a counting scope is active on
// the current thread: the real-time tests prove that processing allocates
// nothing by wrapping it in a scope and checking the count stays 0, and the
// visualiser benchmark proves the same of drawing.
#pragma once

#include <cstddef>

namespace alloc_hook {

class CountingScope {
public:
    CountingScope();
    ~CountingScope();
    CountingScope(const CountingScope&) = delete;
    CountingScope& operator=(const CountingScope&) = delete;
    // Allocations and frees made on this thread since the scope began.
    std::size_t allocations() const;
    std::size_t frees() const;

private:
    std::size_t allocStart, freeStart;
};

} // namespace alloc_hook
