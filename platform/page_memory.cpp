#include "platform/page_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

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
  void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return block == MAP_FAILED ? nullptr : block;
}

void page_memory_free(void* block, size_t bytes) {
  if (block && bytes > 0) munmap(block, bytes);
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
