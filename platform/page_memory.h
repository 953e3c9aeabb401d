#pragma once
// Whole pages taken straight from the system for large records that are
// mostly zero, in place of VirtualAlloc and MEM_RESET: a block arrives
// zero-filled, and a page of it takes memory only once something is written
// into it, so the untouched tail of a fixed-capacity list costs nothing.
//
// In the AddressSanitizer build the blocks are taken from the sanitizer's
// heap instead (page-aligned, still zero and untouched), so that the leak
// check sees both what a block holds and a block nobody gave back.
//
// Any thread; the calls keep no state of their own.
#include <cstddef>

// `bytes` of zero-filled pages; nullptr when the system refuses them.
void* page_memory_allocate(size_t bytes);
// Gives back a block of page_memory_allocate of that size; nullptr is
// ignored.
void page_memory_free(void* block, size_t bytes);
// Sets `bytes` from `data` to zero, where the range lies inside a block of
// page_memory_allocate. The whole pages within the range are handed back
// rather than written: they read as zero and cost nothing until written
// again. The partial pages at either end are written.
void page_memory_zero(void* data, size_t bytes);
