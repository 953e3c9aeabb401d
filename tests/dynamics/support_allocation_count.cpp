/*
 * Replaces the global allocation operators with malloc and free, counting each request and showing
 * each non-null block to an optional observer before it is freed. The array forms of new forward
 * to the single forms, so one request is counted once.
 */
#include "support_allocation_count.h"

#include <cstdlib>
#include <new>

namespace {
long allocation_count = 0;
void (*free_observer)(const void*, void*) = nullptr;
void* free_observer_context = nullptr;

void release(void* p) {
  // The observer runs while the block is still allocated, so it may read its memory.
  if (p && free_observer) free_observer(p, free_observer_context);
  std::free(p);
}
}  // namespace

long allocations_made() { return allocation_count; }

void watch_frees(void (*observer)(const void* block, void* context), void* context) {
  free_observer = observer;
  free_observer_context = context;
}

// Every unaligned form, so that no block is made by one allocator and freed
// by another (a sanitizer's runtime brings its own).
void* operator new(std::size_t size) {
  ++allocation_count;
  // malloc(0) may return null, which the next line would take for exhausted memory, so a zero size
  // asks for one byte.
  void* p = std::malloc(size ? size : 1);
  if (!p) std::abort();
  return p;
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  ++allocation_count;
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
