/*
 * Replaces the global new and delete operators with ones built on malloc and free that count
 * requests in one shared atomic. Each new adds one before it allocates and throws std::bad_alloc
 * on failure. Deletes leave the count alone, so a caller compares allocationCount before and after
 * the code it measures.
 */
#include "tests/support/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Relaxed order is enough: the number orders no other memory.
std::atomic<size_t> g_allocations{0};

void* counted(size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // Zero bytes become one, because operator new must not return null.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void* countedAligned(size_t size, std::align_val_t align) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    const size_t a = static_cast<size_t>(align);
    // The size is rounded up to a multiple of the alignment: 20 bytes at 16 become 32.
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}
}  // namespace

namespace cats::testing {
size_t allocationCount() {
    return g_allocations.load(std::memory_order_relaxed);
}
}  // namespace cats::testing

// The replacements pair malloc with free themselves; GCC cannot see that across the calls.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(size_t size) {
    return counted(size);
}
void* operator new[](size_t size) {
    return counted(size);
}
void* operator new(size_t size, std::align_val_t align) {
    return countedAligned(size, align);
}
void* operator new[](size_t size, std::align_val_t align) {
    return countedAligned(size, align);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t, std::align_val_t) noexcept {
    std::free(p);
}
