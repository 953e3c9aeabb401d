#include "platform/random.h"

#include <atomic>

namespace {
// Atomic only so that a stray call from a worker thread is not a data race.
std::atomic<uint32_t> state{1};
}  // namespace

void random_seed(uint32_t seed) { state.store(seed, std::memory_order_relaxed); }

int random_next() {
  uint32_t next = state.load(std::memory_order_relaxed) * 214013u + 2531011u;
  state.store(next, std::memory_order_relaxed);
  return static_cast<int>((next >> 16) & 0x7fff);
}

float random_signed_unit() { return 1.0f - 2.0f * static_cast<float>(random_next()) / static_cast<float>(random_max); }
