#include "platform/page_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

// With AddressSanitizer the blocks come from its heap, page-aligned, rather
// than straight from the system: LeakSanitizer scans only its own heap and
// the program's stacks and globals, so a block outside it would hide every
// leak of what a block holds, and a block nobody frees would never show.
#if defined(__SANITIZE_ADDRESS__)
#define PAGE_MEMORY_FROM_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PAGE_MEMORY_FROM_HEAP 1
#endif
#endif

namespace {

uintptr_t page_size() {
  static const uintptr_t size = [] {
    const long s = sysconf(_SC_PAGESIZE);
    return s > 0 ? static_cast<uintptr_t>(s) : uintptr_t{4096};
  }();
  return size;
}

}  // namespace

void* page_memory_allocate(size_t bytes) {
  if (bytes == 0) return nullptr;
#ifdef PAGE_MEMORY_FROM_HEAP
  const uintptr_t page = page_size();
  if (bytes > SIZE_MAX - page) return nullptr;
  const size_t whole = (bytes + page - 1) & ~(page - 1);
  void* block = std::aligned_alloc(page, whole);
  // The sanitizer fills the start of a new block; handing the pages back
  // makes them read zero and cost nothing until written, as fresh pages do.
  if (block && madvise(block, whole, MADV_DONTNEED) != 0) std::memset(block, 0, whole);
  return block;
#else
  void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return block == MAP_FAILED ? nullptr : block;
#endif
}

void page_memory_free(void* block, size_t bytes) {
#ifdef PAGE_MEMORY_FROM_HEAP
  // The sanitizer holds a freed block back for a while to catch late use:
  // its pages are handed back now, as unmapping would.
  if (block && bytes > 0) {
    const uintptr_t page = page_size();
    madvise(block, (bytes + page - 1) & ~(page - 1), MADV_DONTNEED);
  }
  std::free(block);
#else
  if (block && bytes > 0) munmap(block, bytes);
#endif
}

void page_memory_zero(void* data, size_t bytes) {
  if (!data || bytes == 0) return;
  const uintptr_t start = reinterpret_cast<uintptr_t>(data), end = start + bytes;
  const uintptr_t page = page_size();
  const uintptr_t first = (start + page - 1) & ~(page - 1), last = end & ~(page - 1);
  if (first >= last) {
    std::memset(data, 0, bytes);
    return;
  }
  std::memset(data, 0, first - start);
  std::memset(reinterpret_cast<void*>(last), 0, end - last);
  // An anonymous private page dropped this way reads back as zeros.
  if (madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED) != 0)
    std::memset(reinterpret_cast<void*>(first), 0, last - first);
}
