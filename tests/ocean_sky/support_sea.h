#pragma once
// Helpers of the sea tests: the world values the sea reads, set to known
// ones around each test and put back afterwards, and a wait for the worker.
#include <gtest/gtest.h>

#include <functional>

#include "wait_for.h"

class gfx_device;

// Wind 5 m/s toward north, water level 0, no origin offset, waves on,
// caustics off, not paused, a 20 ms frame step; a null device (recording
// off) for the sea's buffers when the program has none.
class sea_world_test : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  gfx_device* own_device = nullptr;
};

// Waits for the worker: `done` polled every millisecond.
inline bool wait_until(const std::function<bool()>& done) { return wait_for(done, nullptr, wait_for_seconds, 1); }
