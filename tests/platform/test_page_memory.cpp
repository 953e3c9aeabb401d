// Zero-filled pages from the system: a block costs memory only where it has
// been written, and zeroing a range hands its whole pages back while the
// bytes just outside the range keep their values.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

#if defined(__SANITIZE_ADDRESS__)
#define PAGE_MEMORY_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PAGE_MEMORY_LEAK_CHECKED 1
#endif
#endif

#ifdef PAGE_MEMORY_LEAK_CHECKED
#include <fcntl.h>
#include <sanitizer/lsan_interface.h>

namespace {

// The leak check's verdict on the whole process, its report (when it finds
// something) kept out of the test's output.
bool leak_check_finds_leaks() {
  fflush(stderr);
  const int saved = dup(2), null = open("/dev/null", O_WRONLY);
  dup2(null, 2);
  const bool found = __lsan_do_recoverable_leak_check() != 0;
  dup2(saved, 2);
  close(null);
  close(saved);
  return found;
}

// A block holding a heap block, reached only through `held_block`; then an
// empty block whose address is kept only scrambled, where the leak check
// cannot see it. Made in functions of their own so that no register or
// stack slot of the test still holds the addresses.
void* held_block = nullptr;
uintptr_t hidden_block = 0;
constexpr uintptr_t address_mask = 0x5A5A5A5A5A5A5A5Au;

__attribute__((noinline)) void make_held_block(size_t bytes) {
  held_block = page_memory_allocate(bytes);
  *static_cast<void**>(held_block) = std::malloc(100);
}

__attribute__((noinline)) void make_hidden_block(size_t bytes) {
  hidden_block = reinterpret_cast<uintptr_t>(page_memory_allocate(bytes)) ^ address_mask;
}

__attribute__((noinline)) void free_blocks(size_t bytes) {
  std::free(*static_cast<void**>(held_block));
  page_memory_free(held_block, bytes);
  page_memory_free(reinterpret_cast<void*>(hidden_block ^ address_mask), bytes);
  held_block = nullptr;
  hidden_block = 0;
}

}  // namespace

// Under the leak check a block is part of the heap it scans: what a block
// that is still held keeps is no leak, and a block nobody holds any more is
// one (a vehicle lives in such a block).
TEST(page_memory, leak_check_sees_into_blocks_and_sees_a_block_let_go) {
  const size_t bytes = 64 * page();
  ASSERT_FALSE(leak_check_finds_leaks()) << "the program leaked before this test";
  make_held_block(bytes);
  EXPECT_FALSE(leak_check_finds_leaks());
  make_hidden_block(bytes);
  EXPECT_TRUE(leak_check_finds_leaks());
  free_blocks(bytes);
  EXPECT_FALSE(leak_check_finds_leaks());
}
#else
TEST(page_memory, leak_check_sees_into_blocks_and_sees_a_block_let_go) {
  GTEST_SKIP() << "only the AddressSanitizer build has a leak check";
}
#endif
