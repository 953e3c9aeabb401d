// Zero-filled pages from the system: a block costs memory only where it has
// been written, and zeroing a range hands its whole pages back while the
// bytes just outside the range keep their values.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/page_memory.h"

namespace {

size_t page() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }

// Resident pages of a page-aligned block, counted without reading it.
int resident(const void* block, size_t bytes) {
  std::vector<unsigned char> in((bytes + page() - 1) / page());
  if (mincore(const_cast<void*>(block), bytes, in.data()) != 0) return -1;
  int n = 0;
  for (unsigned char c : in) n += c & 1;
  return n;
}

}  // namespace

TEST(page_memory, a_block_holds_no_memory_until_written_and_reads_zero) {
  const size_t bytes = 64 * page();
  auto* block = static_cast<unsigned char*>(page_memory_allocate(bytes));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(resident(block, bytes), 0);
  block[5 * page() + 3] = 7;
  EXPECT_EQ(resident(block, bytes), 1);
  for (size_t i = 0; i < bytes; i += 97) EXPECT_EQ(block[i] != 0, i == 5 * page() + 3) << i;
  page_memory_free(block, bytes);
  EXPECT_EQ(page_memory_allocate(0), nullptr);
  page_memory_free(nullptr, bytes);
}

TEST(page_memory, zeroing_hands_back_whole_pages_and_writes_only_the_partial_ends) {
  const size_t bytes = 16 * page();
  struct range {
    size_t from, length;
    int pages_left;  // of the 16, all written before
  };
  const range cases[] = {
      {0, 16 * page(), 0},                    // the whole block
      {page() / 2, 10 * page(), 7},           // partial pages at both ends
      {3 * page(), 4 * page(), 12},           // aligned both ends
      {page() + 100, 200, 16},                // inside one page: written
      {2 * page() - 8, page(), 16},           // straddles two pages, holds neither whole
      {2 * page() - 8, page() + 16, 15},      // holds the one page between its ends
  };
  for (const range& c : cases) {
    auto* block = static_cast<unsigned char*>(page_memory_allocate(bytes));
    ASSERT_NE(block, nullptr);
    std::memset(block, 0xc3, bytes);
    page_memory_zero(block + c.from, c.length);
    EXPECT_EQ(resident(block, bytes), c.pages_left) << c.from << " + " << c.length;
    for (size_t i = 0; i < bytes; ++i) {
      const bool inside = i >= c.from && i < c.from + c.length;
      if (block[i] != (inside ? 0 : 0xc3)) {
        ADD_FAILURE() << "byte " << i << " of " << c.from << " + " << c.length;
        break;
      }
    }
    page_memory_free(block, bytes);
  }
}
